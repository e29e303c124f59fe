/*
 * Mouse and tool-tip handling for a grid heading window. Each event finds the cell under the
 * pointer, gives it first to that cell's type and then to the matching hook together with the
 * type's result. A left press while m_armed is set starts a drag that mouse moves carry and the
 * left release ends; without a drag, moves only update the sizing cursor. Every mouse handler
 * accepts its event and does nothing until m_GI is set.
 */
#include "controls/grid/GridHeading.h"

#include "controls/grid/GridToolTip.h"
#include "controls/grid/UGCtrl.h"
#include "controls/grid/UGGridInfo.h"

#include <QHelpEvent>
#include <QMouseEvent>

bool GridHeading::event(QEvent *event)
{
    // Only tool-tip events are handled here; all others go to QWidget.
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    auto *help = static_cast<QHelpEvent *>(event);
    int col = -1, row = -1;
    UgRect rect;
    // With tool tips off or no cell under the pointer, the tip is shown with result 0, empty text
    // and an empty rect.
    if (!m_toolTips || GetCellFromPoint(help->pos().x(), help->pos().y(), &col, &row, &rect) != 0) {
        GridToolTip::show(this, help, 0, QString(), QRect());
        return true;
    }
    QString text;
    const int result = m_ctrl->HookTipText(col, row, m_section, &text);
    GridToolTip::show(this, help, result, text, toQRect(rect));
    // True either way, so the tool-tip event is always consumed here.
    return true;
}

void GridHeading::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_GI)
        return;
    if (m_inProgress) {
        dragTo(event->position().toPoint());
        return;
    }
    // The sizing cursor is tracked only while the left button is up and user sizing is enabled.
    if (!(event->buttons() & Qt::LeftButton) && m_GI->m_userSizingMode > 0)
        trackSizingCursor(event->position().toPoint());
}

void GridHeading::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_GI)
        return;
    // Focus moves to the grid window before the press is handled.
    focusGrid();
    QPoint point = event->position().toPoint();
    int col = -1, row = -1;
    UgRect rect;
    const bool onCell = GetCellFromPoint(point.x(), point.y(), &col, &row, &rect) == 0;
    if (event->button() == Qt::LeftButton) {
        // A left press on an armed border starts the drag and skips the cell entirely.
        if (m_armed) {
            m_inProgress = 1;
            return;
        }
        if (onCell) {
            // The 1 marks a press; the release handlers pass 0.
            const int handled = m_ctrl->GetCellTypeOfCell(col, row)->OnLeftButton(col, row, 1, &rect, &point);
            hookLeftButton(col, row, 1, &rect, &point, handled);
        }
    } else if (event->button() == Qt::RightButton) {
        if (onCell) {
            const int handled =
                m_ctrl->GetCellTypeOfCell(col, row)->OnRightButton(col, row, 1, &rect, &point);
            hookRightButton(col, row, 1, &rect, &point, handled);
        }
        // The menu is offered even when no cell is under the pointer, with column and row then -1.
        popUpMenu(col, row, point);
    }
}

void GridHeading::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_GI)
        return;
    // Releasing the left button ends a drag with no cell handling; other releases off any cell are
    // ignored.
    if (event->button() == Qt::LeftButton && m_inProgress) {
        endDrag();
        return;
    }
    QPoint point = event->position().toPoint();
    int col = -1, row = -1;
    UgRect rect;
    if (GetCellFromPoint(point.x(), point.y(), &col, &row, &rect) != 0)
        return;
    CUGCellType *type = m_ctrl->GetCellTypeOfCell(col, row);
    if (event->button() == Qt::LeftButton)
        hookLeftButton(col, row, 0, &rect, &point, type->OnLeftButton(col, row, 0, &rect, &point));
    else if (event->button() == Qt::RightButton)
        hookRightButton(col, row, 0, &rect, &point, type->OnRightButton(col, row, 0, &rect, &point));
}

void GridHeading::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_GI || event->button() != Qt::LeftButton)
        return;
    QPoint point = event->position().toPoint();
    // A double click on an armed border goes to doubleClickOnBorder; only when that returns false
    // does it reach the cell.
    if (m_armed && doubleClickOnBorder(point))
        return;
    int col = -1, row = -1;
    UgRect rect;
    if (GetCellFromPoint(point.x(), point.y(), &col, &row, &rect) != 0)
        return;
    const int handled = m_ctrl->GetCellTypeOfCell(col, row)->OnDoubleClick(col, row, &rect, &point);
    hookDoubleClick(col, row, &rect, &point, handled);
}

#include "moc_GridHeading.cpp"
