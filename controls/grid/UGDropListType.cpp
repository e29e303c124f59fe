/*
 * Implements the drop-list cell type, which draws the cell's text beside a button and opens a list
 * of the label's choices on a press of that button, Return or Ctrl+Down. The chosen text is
 * written back into the cell. The list widget is made on first use and reused; it reports back
 * through MakeChoice when a choice is made and through ListClosed when it closes. m_listCol and
 * m_listRow hold the cell whose list is open, -1 when none is, and -2 after a list closed without
 * a choice until the next press. m_closedByPressCol and m_closedByPressRow let a press on the
 * button that itself closed the list be told apart from one that should open it.
 */
#include "controls/grid/UGDropListType.h"

#include "controls/grid/GridKeys.h"
#include "controls/grid/GridPaint.h"
#include "controls/grid/UGCell.h"
#include "controls/grid/UGCtrl.h"
#include "controls/grid/UGGrid.h"
#include "controls/grid/UGGridInfo.h"
#include "controls/grid/UGLstBox.h"
#include "controls/grid/UGStyleLayer.h"
#include "platform/SysColor.h"

#include <QApplication>
#include <QPainter>
#include <QTimer>

CUGDropListType::CUGDropListType() : m_buttonWidth(kScrollBarSize)
{
    // Its cells never let their text run on into the neighbours.
    m_mayOverflow = 0;
}

CUGDropListType::~CUGDropListType()
{
    // m_list is a QPointer, which reads null once the widget has been destroyed elsewhere, so such
    // a widget is not deleted a second time.
    delete m_list;
}

CUGLstBox *CUGDropListType::ListBox() const
{
    return m_list;
}

QString CUGDropListType::GetTypeName() const
{
    return QStringLiteral("DropList");
}

QUuid CUGDropListType::GetTypeId() const
{
    return QUuid(0x1a6e0c21, 0x4f0b, 0x4d6a, 0x9b, 0x31, 0x27, 0x52, 0x0e, 0x5c, 0x10, 0x01);
}

// Narrows the editing area by the button plus one pixel, so an editor opened in the cell leaves
// the button uncovered.
int CUGDropListType::AdjustEditArea(UgRect *rect)
{
    rect->right -= m_buttonWidth + 1;
    return 0;
}

// Examples: "a\nb\n" gives a and b; "a\nb" gives only a; an empty label gives no choices.
QStringList CUGDropListType::Choices(const QString &label)
{
    QStringList pieces = label.split(u'\n');
    // The piece after the last line feed is not ended by one.
    pieces.removeLast();
    return pieces;
}

// Measures the widest of the current text and every choice in the cell's font. The label is split
// the same way the list splits it, so the width covers what the list will show.
int CUGDropListType::WidthShowingEveryChoice(CUGCell *cell) const
{
    QStringList shown = cell->Has(CellProp::Label) ? Choices(cell->m_label) : QStringList();
    if (const QString *text = cell->GetDisplayText())
        shown << *text;
    const QFontMetrics metrics(fontOf(cell));
    int widest = 0;
    for (const QString &text : std::as_const(shown))
        widest = std::max(widest, metrics.horizontalAdvance(text));
    // The place AdjustEditArea leaves beside the button, and the grid line.
    return widest + 2 * kTextMargin + m_buttonWidth + 1;
}

void CUGDropListType::repaintCell(int col, int row)
{
    Owner()->RepaintCell(col, row);
}

// With multi-selection on, a press with Shift or Ctrl returns 1 at once and leaves the list alone.
// A press on the button closes the list if this cell's list is open, or if the list was closed by
// this very press taking its focus. Otherwise it records the button area for OnMouseMove, draws
// the button pressed and opens the list. A release only ends the pressed look.
int CUGDropListType::OnLeftButton(int col, int row, int down, UgRect *rect, QPoint *point)
{
    const CUGGridInfo *info = sheet();
    if (info->m_multiSelectFlag &&
        (QApplication::keyboardModifiers() & (Qt::ShiftModifier | Qt::ControlModifier)))
        return 1;
    if (down) {
        if (point && point->x() > rect->right - m_buttonWidth) {
            const bool closedByThisPress = m_closedByPressCol == col && m_closedByPressRow == row;
            m_closedByPressCol = m_closedByPressRow = -1;
            if ((m_listCol == col && m_listRow == row) || closedByThisPress) {
                if (m_list)
                    m_list->Close();
                m_listCol = m_listRow = -1;
                return 0;
            }
            m_buttonRect = UgRect{rect->right - m_buttonWidth, rect->top, rect->right, rect->bottom};
            m_pressed = 1;
            m_listCol = col;
            m_listRow = row;
            repaintCell(col, row);
            OpenList(col, row);
            return 1;
        }
        // After a list closed without a choice, the first press away from the button resets the
        // state to no list.
        if (m_listCol == -2)
            m_listCol = m_listRow = -1;
        return 0;
    }
    if (m_pressed) {
        m_pressed = 0;
        repaintCell(col, row);
        return 1;
    }
    return 0;
}

// Only a double click on the button counts, and it is handled as a press there, so a quick second
// press on the button still toggles the list.
int CUGDropListType::OnDoubleClick(int col, int row, UgRect *rect, QPoint *point)
{
    if (point && point->x() > rect->right - m_buttonWidth)
        return OnLeftButton(col, row, 1, rect, point);
    return 0;
}

// Return, or Ctrl with Down, opens the list. The key is set to 0 so whatever handles it next sees
// no key.
int CUGDropListType::OnKeyDown(int col, int row, int *key)
{
    const bool control = QApplication::keyboardModifiers() & Qt::ControlModifier;
    if (*key == GridKeys::Return || (*key == GridKeys::Down && control)) {
        OpenList(col, row);
        *key = 0;
        return 1;
    }
    return 0;
}

// Returns 1 for Return and Down, the keys that can open the list in OnKeyDown, whatever the cell.
int CUGDropListType::OnCharacter(int, int, int *key)
{
    return *key == GridKeys::Return || *key == GridKeys::Down ? 1 : 0;
}

// Without the left button held, returns 1 at once. With it held, the button looks pressed only
// while the pointer is inside the area saved at the press, and the cell is repainted only when
// that changes.
int CUGDropListType::OnMouseMove(int col, int row, QPoint *point, unsigned int keyFlags)
{
    if (!(keyFlags & GridKeys::LButton))
        return 1;
    const int pressed = point && toQRect(m_buttonRect).contains(*point) ? 1 : 0;
    if (pressed != m_pressed) {
        m_pressed = pressed;
        repaintCell(col, row);
    }
    return 0;
}

// Leaving the cell closes its list and forgets which cell it belonged to.
void CUGDropListType::OnCurrentCellLeft(int, int, CUGCell *)
{
    if (m_list)
        m_list->Close();
    m_listCol = m_listRow = -1;
}

// The list belongs to the grid's reported current cell, which may differ from col and row, and
// that cell is recorded before the hook is asked. The hook receives the choices through a pointer,
// may change them, and returns 0 to keep the list closed.
void CUGDropListType::OpenList(int col, int row)
{
    if (m_list && m_list->m_open)
        return;
    CUGCtrl *ctrl = Owner();
    CUGCell cell;
    ctrl->GetCellComposite(col, row, &cell);
    if (cell.IsReadOnly())
        return;
    const CUGGridInfo *info = sheet();
    m_listCol = info->m_reportedCol;
    m_listRow = info->m_reportedRow;
    QStringList choices = Choices(cell.Has(CellProp::Label) ? cell.m_label : QString());
    if (NotifyGrid(col, row, kMessageOpening, reinterpret_cast<qint64>(&choices)) == 0)
        return;

    const QFont font = fontOf(&cell);
    const int itemHeight = std::max(1, QFontMetrics(font).height());
    UgRect cellRect;
    int cellCol = col, cellRow = row;
    ctrl->GetCellRect(&cellCol, &cellRow, &cellRect);
    // At most kMaxVisibleItems rows are shown, plus 6 pixels; for example, 20 choices with a
    // 16-pixel line give 15 * 16 + 6 = 246.
    const int height = itemHeight * std::min(int(choices.size()), kMaxVisibleItems) + 6;
    // The list starts 10 pixels right of the cell's left edge, just below the cell, and is as wide
    // as the cell. In a 300-high grid, a list at top 200 that is 246 high ends at 445, so it moves
    // up by 146 to top 54. It is never moved above 0 or left of 0.
    QRect area(cellRect.left + 10, cellRect.bottom, cellRect.width(), height);
    // Kept inside the cell area.
    if (area.bottom() >= info->m_gridHeight)
        area.moveTop(std::max(0, area.top() - (area.bottom() + 1 - info->m_gridHeight)));
    if (area.right() >= info->m_gridWidth)
        area.moveLeft(std::max(0, area.left() - (area.right() + 1 - info->m_gridWidth)));

    // The widget is made once and reused for every cell of this type; each opening refills it.
    if (!m_list)
        m_list = new CUGLstBox(ctrl, this, ctrl->GridWindow());
    m_list->clear();
    m_list->setFont(font);
    m_list->addItems(choices);
    // Each item gets the line height used for the list's size above, so the choices fill it
    // exactly.
    for (int i = 0; i < m_list->count(); ++i)
        m_list->item(i)->setSizeHint(QSize(0, itemHeight));
    m_list->setGeometry(area);
    m_list->show();
    m_list->raise();
    m_list->setFocus(Qt::OtherFocusReason);
    m_pressed = 0;
}

void CUGDropListType::ListClosed(bool choiceMade, bool byMousePress)
{
    if (!choiceMade) {
        // The press takes the focus before the grid hands it on; when it lands on this list's own
        // button, it only closes the list. The mark lasts until the press has been handled.
        if (byMousePress && m_listCol >= 0) {
            m_closedByPressCol = m_listCol;
            m_closedByPressRow = m_listRow;
            QTimer::singleShot(0, Owner(), [this] { m_closedByPressCol = m_closedByPressRow = -1; });
        }
        // -2 marks a list that closed without a choice; OnLeftButton turns it back to -1 on the
        // next press away from the button.
        m_listCol = m_listRow = -2;
    }
    Owner()->GridWindow()->update();
}

// The choice goes to the cell the list was opened for. The hook hears the index first, then may
// rewrite the text or return 0 to refuse it. The text is written over the cell's own stored data
// rather than the composite and marked as text, and an empty choice clears the text property.
// Read-only cells and a list with no cell store nothing, but the list still ends and focus returns
// to the grid.
void CUGDropListType::MakeChoice(int index, const QString &chosen)
{
    CUGCtrl *ctrl = Owner();
    const int col = m_listCol;
    const int row = m_listRow;
    CUGCell cell;
    ctrl->GetCellComposite(col, row, &cell);
    if (!cell.IsReadOnly() && col >= 0 && row >= 0) {
        QString text = chosen;
        NotifyGrid(col, row, kMessageChosenIndex, index);
        if (NotifyGrid(col, row, kMessageChoosing, reinterpret_cast<qint64>(&text)) != 0) {
            CUGCell stored;
            ctrl->ReadCell(col, row, &stored);
            stored.AssignText(text);
            stored.m_dataType = CellData::Text;
            stored.m_properties |= CellProp::DataType;
            if (text.isEmpty())
                stored.m_properties &= ~CellProp::Text;
            ctrl->WriteCell(col, row, &stored);
            NotifyGrid(col, row, kMessageChosen, reinterpret_cast<qint64>(&text));
            repaintCell(col, row);
        }
    }
    if (m_list)
        m_list->m_open = 0;
    m_listCol = m_listRow = -1;
    if (!ctrl->GridWindow()->hasFocus())
        ctrl->GridWindow()->setFocus(Qt::OtherFocusReason);
}

// When the kParamButtonOnCurrent bit is set, the button shows only on the reported current cell;
// otherwise it shows on every cell.
bool CUGDropListType::showsButton(int col, int row, CUGCell *cell) const
{
    if (!(paramOf(cell) & kParamButtonOnCurrent))
        return true;
    const CUGGridInfo *info = sheet();
    return col == info->m_reportedCol && row == info->m_reportedRow;
}

// A cell that does not show the button, or is too narrow to hold more than it, draws as a plain
// cell. Otherwise the text is drawn beside the button, which looks pressed only on the current
// cell. When the style layer draws the button itself, nothing more is drawn.
void CUGDropListType::Draw(QPainter *painter, UgRect *rect, int col, int row, CUGCell *cell, int selected,
                           int current)
{
    if (!showsButton(col, row, cell) || rect->width() <= m_buttonWidth) {
        CUGCellType::Draw(painter, rect, col, row, cell, selected, current);
        return;
    }
    UgRect textRect = *rect;
    textRect.right -= m_buttonWidth;
    CUGCellType::Draw(painter, &textRect, col, row, cell, selected, current);

    UgRect button{rect->right - m_buttonWidth, rect->top, rect->right, rect->bottom};
    const bool pressedHere = m_pressed && col == sheet()->m_reportedCol && row == sheet()->m_reportedRow;
    if (CUGStyleLayer::DrawBackground(painter, CUGStyleLayer::ElementDropButton,
                                      pressedHere ? CUGStyleLayer::StatePressed : CUGStyleLayer::StateNormal,
                                      button, nullptr))
        return;
    GridPaint::fillRect(*painter, button, sysColor(SysColor::BtnFace));
    CUGCell edge;
    edge.m_properties = CellProp::BorderStyle;
    edge.m_borderStyle = pressedHere ? 0x2000 : 0x1000;
    UgRect inner;
    DrawBorder(painter, &button, &inner, &edge);
    // A downward triangle of three lines, 5, 3 and 1 pixels wide.
    const bool readOnly = cell->IsReadOnly();
    const int centerX = button.left + button.width() / 2;
    const int centerY = button.top + button.height() / 2 - 1;
    const QPen pen = GridPaint::makePen(readOnly ? 0x00808080 : sysColor(SysColor::BtnText));
    const QPen shadow = GridPaint::makePen(sysColor(SysColor::BtnHighlight));
    // half runs 2, 1, 0, so each line is one row lower and narrower on both sides. Read-only cells
    // get each line in gray over a highlight copy one pixel to the right and below.
    for (int line = 0; line < 3; ++line) {
        const int half = 2 - line;
        if (readOnly)
            GridPaint::drawLine(*painter, shadow, centerX - half + 1, centerY + line + 1, centerX + half + 2,
                                centerY + line + 1);
        GridPaint::drawLine(*painter, pen, centerX - half, centerY + line, centerX + half + 1,
                            centerY + line);
    }
}

// The button's width is added only when every cell shows the button; no room is reserved for a
// button shown only on the current cell.
void CUGDropListType::MeasureContent(QSize *size, CUGCell *cell)
{
    CUGCellType::MeasureContent(size, cell);
    if (!(paramOf(cell) & kParamButtonOnCurrent))
        size->rwidth() += m_buttonWidth;
}
