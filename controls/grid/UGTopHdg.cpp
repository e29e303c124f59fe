/*
 * Draws the grid's column heading band, maps points to heading cells, and runs the mouse-driven
 * sizing of columns and heading rows. Heading rows use negative numbers: row -1 is the one next to
 * the cells, and lower numbers stack upward. Each row's height is held in
 * m_GI->m_topHdgRowHeights, indexed by -1 - row. GetCellRect is the base geometry; blockRect
 * widens it to joined blocks, and both hit testing and painting are built on it. Sizing is armed
 * by trackSizingCursor, driven by dragTo and finished by endDrag, with m_kind choosing column (0)
 * or heading row (1).
 */
#include "controls/grid/UGTopHdg.h"

#include "controls/grid/GridPaint.h"
#include "controls/grid/UGCtrl.h"
#include "controls/grid/UGGrid.h"
#include "controls/grid/UGGridInfo.h"

#include <QPainter>
#include <algorithm>

CUGTopHdg::CUGTopHdg(CUGCtrl *ctrl) : GridHeading(ctrl, CUGCtrl::SectionTopHeading) {}

// Returns 0 with the cell's rect, or 1 when the row is not a heading row. The top edge is the sum
// of the heights of all rows above it. With heights {20, 15}, row -2 (index 1) spans 0..15 and row
// -1 (index 0) spans 15..35. Left and right come from the control's column edges.
int CUGTopHdg::GetCellRect(int col, int row, UgRect *rect) const
{
    const int index = -1 - row;
    if (!m_GI || index < 0 || index >= int(m_GI->m_topHdgRowHeights.size()))
        return 1;
    int top = 0;
    for (int i = int(m_GI->m_topHdgRowHeights.size()) - 1; i > index; --i)
        top += m_GI->m_topHdgRowHeights[std::size_t(i)];
    rect->top = top;
    rect->bottom = top + m_GI->m_topHdgRowHeights[std::size_t(index)];
    rect->left = rect->right = 0;
    m_ctrl->ColumnEdges(col, &rect->left, &rect->right);
    return 0;
}

// Rewrites *col and *row to the origin of the joined block when there is one, and sets rect to
// span origin through last cell. If the cell is not joined, this is just the cell's own rect.
// Returns false when either corner has no rect.
bool CUGTopHdg::blockRect(int *col, int *row, UgRect *rect) const
{
    int lastCol = *col, lastRow = *row;
    if (m_ctrl->FindJoinedBlock(col, row, &lastCol, &lastRow) != 0)
        return GetCellRect(*col, *row, rect) == 0;
    UgRect last;
    // The block's last row is capped at -1 so a join reaching into the cell rows is clipped at the
    // heading's bottom.
    if (GetCellRect(*col, *row, rect) != 0 || GetCellRect(lastCol, std::min(lastRow, -1), &last) != 0)
        return false;
    rect->right = std::max(rect->right, last.right);
    rect->bottom = std::max(rect->bottom, last.bottom);
    return true;
}

// Returns 0 and the hit cell, moved to its joined block's origin. Returns 1 with col and row left
// at -1 when the point falls outside every heading row or visible column.
int CUGTopHdg::GetCellFromPoint(int x, int y, int *col, int *row, UgRect *rect) const
{
    *col = *row = -1;
    if (!m_GI)
        return 1;
    int hitRow = 0;
    int top = 0;
    // Rows are walked top to bottom: from the highest index to index 0, accumulating heights.
    // hitRow stays 0, which is never a heading row, when y is past them all.
    for (int index = m_GI->m_topHdgRowCount - 1; index >= 0; --index) {
        const int height = m_GI->m_topHdgRowHeights[std::size_t(index)];
        if (y >= top && y < top + height) {
            hitRow = -1 - index;
            break;
        }
        top += height;
    }
    int hitCol = -1;
    for (int c = 0; c < m_GI->m_colCount && hitRow < 0; ++c) {
        int left = 0, right = 0;
        // Unlocked columns scrolled off to the left of m_leftCol are not on screen and cannot be
        // hit.
        if (c >= m_GI->m_lockedColCount && c < m_GI->m_leftCol)
            continue;
        // The search stops at a column with no edges or one starting beyond the visible grid
        // width.
        if (!m_ctrl->ColumnEdges(c, &left, &right) || left > m_GI->m_gridWidth)
            break;
        if (x >= left && x < right) {
            hitCol = c;
            break;
        }
    }
    if (hitRow >= 0 || hitCol < 0)
        return 1;
    *col = hitCol;
    *row = hitRow;
    UgRect block;
    // Called for its side effect on col and row as well as the rect, so a click anywhere in a
    // joined block reports the block's origin.
    blockRect(col, row, &block);
    if (rect)
        *rect = block;
    return 0;
}

// Makes the topmost heading row take up whatever the total heading height leaves after the others.
// With heights {20, 15} and a total of 50, others is 20 and the last row becomes 30. A negative
// remainder becomes 0.
void CUGTopHdg::FitLastRowToHeight()
{
    if (!m_GI || m_GI->m_topHdgRowHeights.empty())
        return;
    int others = 0;
    for (std::size_t i = 0; i + 1 < m_GI->m_topHdgRowHeights.size(); ++i)
        others += m_GI->m_topHdgRowHeights[i];
    const int height = std::max(0, m_GI->m_topHdgHeight - others);
    int &last = m_GI->m_topHdgRowHeights.back();
    // A height above kMaxHeadingSize is not stored, but the heading still repaints.
    if (height != last && height <= CUGCtrl::kMaxHeadingSize)
        last = height;
    repaint();
}

void CUGTopHdg::paintEvent(QPaintEvent *)
{
    if (!readyToPaint())
        return;
    QPainter painter(this);
    preparePainter(painter);
    m_drawnJoins.clear();
    const int width = m_GI->m_gridWidth;
    int rightmost = 0;
    CUGCell cell;
    // Rows are painted top to bottom, -m_topHdgRowCount through -1.
    for (int row = -m_GI->m_topHdgRowCount; row <= -1; ++row) {
        // Locked columns come first, then the step jumps to m_leftCol. With 2 locked columns and
        // m_leftCol 5, the order is 0, 1, 5, 6, …; with none locked it starts at m_leftCol.
        for (int col = m_GI->m_lockedColCount > 0 ? 0 : m_GI->m_leftCol; col < m_GI->m_colCount;
             col = col + 1 == m_GI->m_lockedColCount ? std::max(m_GI->m_leftCol, col + 1) : col + 1) {
            UgRect rect;
            if (GetCellRect(col, row, &rect) != 0)
                continue;
            rightmost = std::max(rightmost, rect.right);
            int drawCol = col, drawRow = row;
            m_ctrl->GetCellComposite(col, row, &cell);
            // A joined block is drawn once, from its origin's cell, over the whole block rect.
            // m_drawnJoins records the origins already drawn during this paint.
            if (cell.IsJoined() && m_GI->m_joining) {
                blockRect(&drawCol, &drawRow, &rect);
                const UgCellPos origin{drawCol, drawRow};
                // Later cells of an already-drawn block are skipped, though one reaching past the
                // visible width still ends the row.
                if (std::find(m_drawnJoins.begin(), m_drawnJoins.end(), origin) != m_drawnJoins.end()) {
                    if (rect.right > width)
                        break;
                    continue;
                }
                m_drawnJoins.push_back(origin);
                m_ctrl->GetCellComposite(drawCol, drawRow, &cell);
            }
            // Hidden (zero-width) columns are not drawn.
            if (rect.width() > 0) {
                painter.save();
                m_ctrl->CellTypeOf(cell)->Draw(&painter, &rect, drawCol, drawRow, &cell, 0, 0);
                painter.restore();
            }
            // The first cell extending beyond the grid width ends this row; further columns are
            // off screen.
            if (rect.right > width)
                break;
        }
    }
    m_drawnJoins.clear();
    // The strip to the right of the last column is filled with the heading's default background.
    if (rightmost < this->width())
        GridPaint::fillRect(painter, UgRect{rightmost, 0, this->width(), this->height()},
                            m_ctrl->GetDefaultBackColor(CUGCtrl::SectionTopHeading));
}

// ---- Sizing ----

void CUGTopHdg::trackSizingCursor(QPoint point)
{
    // Checks column right borders first, accumulating widths in the same locked-then-scrolled
    // order as painting. A pointer within kBorderReach of a border arms a column resize.
    int x = 0;
    for (int col = m_GI->m_lockedColCount > 0 ? 0 : m_GI->m_leftCol; col < m_GI->m_colCount;
         col = col + 1 == m_GI->m_lockedColCount ? std::max(m_GI->m_leftCol, col + 1) : col + 1) {
        x += m_GI->m_columns[std::size_t(col)].width;
        if (point.x() > x - kBorderReach && point.x() < x + kBorderReach) {
            // A hidden column right of the border is the one sized, so it can be pulled open.
            int sized = col;
            if (col + 1 < m_GI->m_colCount && m_GI->m_columns[std::size_t(col + 1)].width == 0)
                sized = col + 1;
            // If the hook refuses the column, the column search ends and heading-row borders are
            // still tried.
            if (m_ctrl->HookMaySizeColumn(sized)) {
                m_armed = 1;
                m_kind = 0;
                m_index = sized;
                m_initial = m_GI->m_columns[std::size_t(sized)].width;
                m_start = point.x();
                setCursor(m_GI->m_sizeWECursor);
                return;
            }
            break;
        }
        if (x > m_GI->m_gridWidth)
            break;
    }
    // Row borders are found from the bottom edge upward: index 0's border is the heading's bottom,
    // then each row's height is subtracted. The border under a row sizes that row.
    int y = m_GI->m_topHdgHeight;
    for (int index = 0; index < m_GI->m_topHdgRowCount; ++index) {
        if (point.y() > y - kBorderReach && point.y() < y + kBorderReach) {
            if (m_ctrl->HookMaySizeTopHeading()) {
                m_armed = 1;
                m_kind = 1;
                m_index = index;
                m_initial = m_GI->m_topHdgRowHeights[std::size_t(index)];
                m_start = point.y();
                m_initialTotal = m_GI->m_topHdgHeight;
                setCursor(m_GI->m_sizeNSCursor);
                return;
            }
            break;
        }
        y -= m_GI->m_topHdgRowHeights[std::size_t(index)];
    }
    // Nothing under the pointer: a previously armed state is dropped and the arrow cursor comes
    // back.
    if (m_armed) {
        m_armed = 0;
        setCursor(m_GI->m_arrowCursor);
    }
}

void CUGTopHdg::dragTo(QPoint point)
{
    if (m_kind == 0) {
        // x is held at or above m_start - m_initial, so the width never goes below 0. With an
        // initial width of 80 and a start of 200, a pointer at 150 gives 30, and one at 100 is
        // held to 120, giving 0.
        const int x = std::max(point.x(), m_start - m_initial);
        int width = m_initial - m_start + x;
        // Each cell type in the visible rows, then the hook, may change the proposed width before
        // it is applied.
        for (int row = m_GI->m_topRow; row < std::min(m_GI->m_bottomVisibleRow, m_GI->m_rowCount); ++row)
            m_ctrl->GetCellTypeOfCell(m_index, row)->OnColumnSizing(m_index, row, &width);
        m_ctrl->HookColumnSizing(m_index, &width);
        m_ctrl->ChangeColumnWidth(m_index, width);
        // In sizing mode 1, the heading is refit and the grid shows a thin tracking line at the
        // pointer instead of repainting everything.
        if (m_GI->m_userSizingMode == 1) {
            FitLastRowToHeight();
            m_ctrl->GridWindow()->SetTrackingRect(UgRect{x - 1, 0, x + 1, m_GI->m_gridHeight});
        } else {
            m_ctrl->RepaintAllParts();
        }
        return;
    }
    // Both the row height and the heading total move by the pointer's travel since m_start,
    // floored at 0. The hook sees the total and can reject it by not returning 1.
    m_GI->m_topHdgRowHeights[std::size_t(m_index)] = std::max(0, m_initial - m_start + point.y());
    int total = std::max(0, m_initialTotal - m_start + point.y());
    if (m_ctrl->HookTopHeadingSizing(&total) == 1) {
        // The dragged row has its height already; the other rows keep theirs.
        m_GI->m_topHdgHeight = std::clamp(total, 0, CUGCtrl::kMaxHeadingSize);
        m_ctrl->LayOutChildWindows();
    }
}

// Edges are refreshed first so the width read back is current. Visible rows' cell types and the
// hook may adjust the final width, which is applied only if it changed.
void CUGTopHdg::reportColumnSized(int col)
{
    m_ctrl->UpdateVisibleEdges();
    int width = m_ctrl->GetColumnWidth(col);
    for (int row = m_GI->m_topRow; row < std::min(m_GI->m_bottomVisibleRow, m_GI->m_rowCount); ++row)
        m_ctrl->GetCellTypeOfCell(col, row)->OnColumnSized(col, row, &width);
    m_ctrl->HookColumnSized(col, &width);
    if (width != m_ctrl->GetColumnWidth(col))
        m_ctrl->ChangeColumnWidth(col, width);
}

// Finishes either kind of drag, reporting the column's or the heading's final size, then clears
// the grid's tracking line, which is set to all -1, repaints the grid and lays out the child
// windows again.
void CUGTopHdg::endDrag()
{
    if (m_kind == 0)
        reportColumnSized(m_index);
    else
        m_ctrl->HookTopHeadingSized(&m_GI->m_topHdgHeight);
    m_inProgress = 0;
    m_ctrl->GridWindow()->SetTrackingRect(UgRect{-1, -1, -1, -1});
    m_ctrl->GridWindow()->update();
    m_ctrl->LayOutChildWindows();
}

// ---- Hooks ----

void CUGTopHdg::hookLeftButton(int col, int row, int down, UgRect *rect, QPoint *point, int processed)
{
    // Each hook below forwards unchanged to the control's top-heading variant.
    m_ctrl->HookTopHeadingLeftButton(col, row, down, rect, point, processed);
}

void CUGTopHdg::hookRightButton(int col, int row, int down, UgRect *rect, QPoint *point, int processed)
{
    m_ctrl->HookTopHeadingRightButton(col, row, down, rect, point, processed);
}

void CUGTopHdg::hookDoubleClick(int col, int row, UgRect *rect, QPoint *point, int processed)
{
    m_ctrl->HookTopHeadingDoubleClick(col, row, rect, point, processed);
}

// Handles a double click on a column border only; returns false for a heading-row border. With
// best fit on, the column is fitted to its content, the cursor state is rechecked at the point,
// and the new width is reported. The click counts as handled either way.
bool CUGTopHdg::doubleClickOnBorder(QPoint point)
{
    if (m_kind != 0)
        return false;
    if (m_GI->m_bestFit) {
        const int col = m_index;
        m_ctrl->FitColumnsToContent(col, col, 20, 1);
        trackSizingCursor(point);
        reportColumnSized(col);
    }
    m_inProgress = 0;
    return true;
}

#include "moc_UGTopHdg.cpp"
