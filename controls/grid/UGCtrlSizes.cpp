// The grid's counts and sizes: rows and columns, their widths and heights, the headings, the locked
// rows and columns, column moves and fitting.
#include "controls/grid/UGCnrBtn.h"
#include "controls/grid/UGCtrl.h"
#include "controls/grid/UGDataSource.h"
#include "controls/grid/UGGrid.h"
#include "controls/grid/UGGridInfo.h"
#include "controls/grid/UGHScroll.h"
#include "controls/grid/UGHint.h"
#include "controls/grid/UGMultiSelect.h"
#include "controls/grid/UGSideHdg.h"
#include "controls/grid/UGTab.h"
#include "controls/grid/UGTopHdg.h"
#include "controls/grid/UGVScroll.h"

#include <QFontMetrics>
#include <QMenu>
#include <QMetaProperty>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace {

// Casting to unsigned turns a negative size into a huge one, so one comparison rejects both
// negatives and sizes over kMaxHeadingSize: -1 fails and 0 passes.
bool exceedsHeadingLimit(int size)
{
    return unsigned(size) > unsigned(CUGCtrl::kMaxHeadingSize);
}

} // namespace

int CUGCtrl::GetRowCount() const
{
    return m_GI->m_rowCount;
}

int CUGCtrl::GetColumnCount() const
{
    return m_GI->m_colCount;
}

// Returns 1 for a negative count and 0 otherwise. Shrinking to or below the locked rows first cuts
// the lock to rows - 1; for example, 3 locked rows and a new count of 2 leave 1 locked. The top,
// current and reported rows are then pulled back inside the new count, and the locked band's
// height is recomputed.
int CUGCtrl::SetRowCount(int rows)
{
    if (rows < 0)
        return 1;
    if (rows > 0 && rows <= m_GI->m_lockedRowCount)
        SetLockedRowCount(rows - 1);
    // Swapping with an empty vector releases the stored heights' memory as well as their contents.
    // From then on every row's height is m_defRowHeight.
    if (rows > kUniformRowsAbove && !m_GI->m_uniformRowHeight) {
        // Above this many rows every row shares the default height, for good.
        std::vector<int>().swap(m_GI->m_rowHeights);
        m_GI->m_uniformRowHeight = 1;
    }
    m_GI->m_rowCount = rows;
    // Only in per-row mode: growing the vector gives new rows the default height, and shrinking it
    // drops the heights of removed rows.
    if (!m_GI->m_uniformRowHeight)
        m_GI->m_rowHeights.resize(std::size_t(rows), m_GI->m_defRowHeight);

    const int oldTopRow = m_GI->m_topRow;
    // The view is moved only when UpdateMaxTopRow actually changed the top row.
    UpdateMaxTopRow();
    if (m_GI->m_topRow != oldTopRow)
        ApplyCellMove();
    if (m_GI->m_currentRow >= rows) {
        m_GI->m_currentRow = rows - 1;
        m_GI->m_reportedRow = rows - 1;
        m_GI->m_prevReportedRow = rows - 1;
    }
    if (m_GI->m_reportedRow >= rows)
        m_GI->m_reportedRow = rows - 1;
    RecalcLockedRowsHeight();
    // A grid that had no current row, such as one just emptied, gets row 0 once rows exist again.
    if (m_GI->m_currentRow < 0 && rows > 0)
        MoveCurrentRowTo(0);
    RepaintAllParts();
    return 0;
}

// Follows the same sequence as SetRowCount, but for columns. Returns 1 for a count outside
// 0..kMaxColumns.
int CUGCtrl::SetColumnCount(int columns)
{
    if (columns > kMaxColumns || columns < 0)
        return 1;
    if (columns > 0 && columns <= m_GI->m_lockedColCount)
        SetLockedColumnCount(columns - 1);
    const int oldCount = m_GI->m_colCount;
    m_GI->m_columns.resize(std::size_t(columns));
    // Only columns past the old count are initialised. Each gets the default width, the grid's
    // data source and its own index as its store column, so growing from 3 to 5 columns maps
    // columns 3 and 4 to store columns 3 and 4. Existing records, including moved ones, keep their
    // mapping.
    for (int col = oldCount; col < columns; ++col) {
        UgColumnRecord &record = m_GI->m_columns[std::size_t(col)];
        record.width = m_GI->m_defColWidth;
        record.dataSource = m_GI->m_dataSource;
        // The column keeps the grid default cell as it is now; later changes to it do not reach it.
        record.defaultCell = std::make_unique<CUGCell>(*m_GI->m_gridDefaultCell);
        record.dataSourceCol = col;
    }
    m_GI->m_colCount = columns;

    const int oldLeftCol = m_GI->m_leftCol;
    UpdateMaxLeftColumn();
    if (m_GI->m_leftCol != oldLeftCol)
        ApplyCellMove();
    if (m_GI->m_currentCol >= columns) {
        m_GI->m_currentCol = columns - 1;
        m_GI->m_reportedCol = columns - 1;
        m_GI->m_prevReportedCol = columns - 1;
    }
    if (m_GI->m_reportedCol >= columns)
        m_GI->m_reportedCol = columns - 1;
    RecalcLockedColumnsWidth();
    if (m_GI->m_currentCol < 0 && columns > 0)
        MoveCurrentColumnTo(0);
    RepaintAllParts();
    return 0;
}

// Lets each cell type in the visible part of the column adjust the new width through the pointer,
// in row order, each seeing the previous one's value. Before the grid is created nothing is asked.
// The last row is capped at the last data row.
void CUGCtrl::tellColumnSized(int col, int *width)
{
    if (!m_GI->m_createdFlag)
        return;
    UpdateVisibleEdges();
    const int lastRow = std::min(m_GI->m_bottomVisibleRow, m_GI->m_rowCount - 1);
    for (int row = m_GI->m_topRow; row <= lastRow; ++row)
        GetCellTypeOfCell(col, row)->OnColumnSized(col, row, width);
}

// Does what tellColumnSized does, but across the visible columns of one row.
void CUGCtrl::tellRowSized(int row, int *height)
{
    if (!m_GI->m_createdFlag)
        return;
    UpdateVisibleEdges();
    const int lastCol = std::min(m_GI->m_rightVisibleCol, m_GI->m_colCount - 1);
    for (int col = m_GI->m_leftCol; col <= lastCol; ++col)
        GetCellTypeOfCell(col, row)->OnRowSized(col, row, height);
}

// Numbers from -1 down to -m_sideHdgColCount address side heading columns and go to
// SetSideHeadingColumnWidth. Any other column outside 0..count-1 returns 1. A negative width is
// raised to 0 before the cell types and the hook see it, and again afterwards, because either may
// lower it.
int CUGCtrl::ChangeColumnWidth(int col, int width)
{
    if (col < 0 && col >= -m_GI->m_sideHdgColCount)
        return SetSideHeadingColumnWidth(col, width);
    if (col < 0 || col >= m_GI->m_colCount)
        return 1;
    width = std::max(0, width);
    tellColumnSized(col, &width);
    HookColumnSized(col, &width);
    m_GI->m_columns[std::size_t(col)].width = std::max(0, width);
    // The locked band's width is a cached sum, so only a change inside the locked columns needs it
    // recomputed.
    if (col < m_GI->m_lockedColCount)
        RecalcLockedColumnsWidth();
    return 0;
}

// Mirrors ChangeColumnWidth for rows; heading rows are numbered -1 to -m_topHdgRowCount.
int CUGCtrl::ChangeRowHeight(int row, int height)
{
    if (row < 0 && row >= -m_GI->m_topHdgRowCount)
        return SetTopHeadingRowHeight(row, height);
    if (row < 0 || row >= m_GI->m_rowCount)
        return 1;
    height = std::max(0, height);
    tellRowSized(row, &height);
    HookRowSized(row, &height);
    height = std::max(0, height);
    // In uniform mode there is only one height, so changing any row resizes every row.
    if (m_GI->m_uniformRowHeight)
        m_GI->m_defRowHeight = height;
    else
        m_GI->m_rowHeights[std::size_t(row)] = height;
    if (row < m_GI->m_lockedRowCount)
        RecalcLockedRowsHeight();
    return 0;
}

// Side heading column -1 is index 0 of m_sideHdgColWidths, -2 is index 1, and so on. Numbers out
// of range on either side read as width 0.
int CUGCtrl::GetColumnWidth(int col) const
{
    if (col < 0) {
        const int index = -1 - col;
        return index < int(m_GI->m_sideHdgColWidths.size()) ? m_GI->m_sideHdgColWidths[std::size_t(index)]
                                                            : 0;
    }
    return col < m_GI->m_colCount ? m_GI->m_columns[std::size_t(col)].width : 0;
}

int CUGCtrl::GetRowHeight(int row) const
{
    if (row < 0 || row >= m_GI->m_rowCount)
        return 0;
    return m_GI->m_uniformRowHeight ? m_GI->m_defRowHeight : m_GI->m_rowHeights[std::size_t(row)];
}

// The data source opens the row first. If that fails, its code is returned and the grid is left
// untouched.
int CUGCtrl::InsertRowAt(int row)
{
    // Row numbers below 0 are the heading rows; they are never shifted into the data rows.
    if (row > m_GI->m_rowCount || row < 0)
        return 1;
    const int result = m_GI->m_dataSource->OpenRowAt(row);
    if (result != 0)
        return result;
    // The default height is inserted at the new row's place so later rows keep their heights.
    // SetRowCount's resize then finds the vector already one longer and adds nothing.
    if (!m_GI->m_uniformRowHeight)
        m_GI->m_rowHeights.insert(m_GI->m_rowHeights.begin() + row, m_GI->m_defRowHeight);
    SetRowCount(m_GI->m_rowCount + 1);
    return 0;
}

// Scales each part by total/sum, rounding half up; for example, {10, 30} scaled to 60 gives {15,
// 45}. Each part is rounded on its own, so the parts need not add up to total: {1, 1, 1} scaled to
// 10 gives {3, 3, 3}. With no positive sum, {0, 0, 0} scaled to 10 gives {3, 3, 4}.
void CUGCtrl::rescaleHeading(std::vector<int> &sizes, int total)
{
    const long long sum = std::accumulate(sizes.begin(), sizes.end(), 0LL);
    if (sizes.empty())
        return;
    if (sum <= 0) {
        // Nothing to scale from: share equally, the remainder to the part farthest from the cells.
        const int share = total / int(sizes.size());
        std::fill(sizes.begin(), sizes.end(), share);
        sizes.back() += total - share * int(sizes.size());
        return;
    }
    const double factor = double(total) / double(sum);
    for (int &size : sizes)
        size = int(std::trunc(size * factor + 0.5));
}

// Returns 1 when height is negative or over kMaxHeadingSize. Otherwise the heading rows are
// rescaled to the new height before the child windows are laid out again.
int CUGCtrl::SetTopHeadingHeight(int height)
{
    if (exceedsHeadingLimit(height))
        return 1;
    rescaleHeading(m_GI->m_topHdgRowHeights, height);
    m_GI->m_topHdgHeight = height;
    LayOutChildWindows();
    return 0;
}

// Does what SetTopHeadingHeight does, but for the side heading columns.
int CUGCtrl::SetSideHeadingWidth(int width)
{
    if (exceedsHeadingLimit(width))
        return 1;
    rescaleHeading(m_GI->m_sideHdgColWidths, width);
    m_GI->m_sideHdgWidth = width;
    LayOutChildWindows();
    return 0;
}

// Heading row -1 is index 0. Returns 1 for a number outside the heading rows and 2 for a bad
// height. With a single heading row the total height follows it; with more, m_topHdgHeight is left
// unchanged. Nothing is laid out here.
int CUGCtrl::SetTopHeadingRowHeight(int row, int height)
{
    const int index = -1 - row;
    if (index < 0 || index >= m_GI->m_topHdgRowCount)
        return 1;
    if (exceedsHeadingLimit(height))
        return 2;
    if (m_GI->m_topHdgRowHeights[std::size_t(index)] != height) {
        m_GI->m_topHdgRowHeights[std::size_t(index)] = height;
        if (m_GI->m_topHdgRowCount < 2)
            m_GI->m_topHdgHeight = height;
    }
    return 0;
}

// Side-heading counterpart of SetTopHeadingRowHeight, returning the same codes.
int CUGCtrl::SetSideHeadingColumnWidth(int col, int width)
{
    const int index = -1 - col;
    if (index < 0 || index >= m_GI->m_sideHdgColCount)
        return 1;
    if (exceedsHeadingLimit(width))
        return 2;
    if (m_GI->m_sideHdgColWidths[std::size_t(index)] != width) {
        m_GI->m_sideHdgColWidths[std::size_t(index)] = width;
        if (m_GI->m_sideHdgColCount < 2)
            m_GI->m_sideHdgWidth = width;
    }
    return 0;
}

// The second bound stops the sum at the last column when the lock exceeds the column count.
void CUGCtrl::RecalcLockedColumnsWidth()
{
    int width = 0;
    for (int col = 0; col < m_GI->m_lockedColCount && col < m_GI->m_colCount; ++col)
        width += m_GI->m_columns[std::size_t(col)].width;
    m_GI->m_lockedColsWidth = width;
}

void CUGCtrl::RecalcLockedRowsHeight()
{
    int height = 0;
    for (int row = 0; row < m_GI->m_lockedRowCount && row < m_GI->m_rowCount; ++row)
        height += GetRowHeight(row);
    m_GI->m_lockedRowsHeight = height;
}

// Accepts 0 up to the column count and returns 1 otherwise. Changing the lock scrolls back so the
// first unlocked column becomes the left column (locking 2 columns makes column 2 the left one),
// then the largest left column is recomputed.
int CUGCtrl::SetLockedColumnCount(int count)
{
    if (count < 0 || count > m_GI->m_colCount)
        return 1;
    if (count != m_GI->m_lockedColCount) {
        m_GI->m_lockedColCount = count;
        RecalcLockedColumnsWidth();
        m_GI->m_leftCol = m_GI->m_prevLeftCol = count;
        UpdateMaxLeftColumn();
    }
    return 0;
}

// Row counterpart of SetLockedColumnCount.
int CUGCtrl::SetLockedRowCount(int count)
{
    if (count < 0 || count > m_GI->m_rowCount)
        return 1;
    if (count != m_GI->m_lockedRowCount) {
        m_GI->m_lockedRowCount = count;
        RecalcLockedRowsHeight();
        m_GI->m_topRow = m_GI->m_prevTopRow = count;
        UpdateMaxTopRow();
    }
    return 0;
}

// to is a gap between columns, from 0 (before the first) up to the count (after the last).
// Dropping a column into the gap on either side of it changes nothing and returns 0. For example,
// with 5 columns, moving from 1 to 4 removes column 1 and reinserts it at index 3, just before the
// old column 4. The hook receives the gap number, not the final index.
int CUGCtrl::MoveColumn(int from, int to)
{
    if (from < 0 || from >= m_GI->m_colCount || to < 0 || to > m_GI->m_colCount)
        return 1;
    if (to == from || to == from + 1)
        return 0;
    // The record carries its store column along, so the stored cells follow the column.
    const int target = from < to ? to - 1 : to;
    UgColumnRecord record = std::move(m_GI->m_columns[std::size_t(from)]);
    m_GI->m_columns.erase(m_GI->m_columns.begin() + from);
    m_GI->m_columns.insert(m_GI->m_columns.begin() + target, std::move(record));
    // The moved column may enter or leave the locked band, so the band's width is recomputed.
    RecalcLockedColumnsWidth();
    HookColumnMoved(from, to);
    return 0;
}

// Returns 1 unless 0 <= firstCol <= lastCol < count. The created flag is forced on for the call,
// which lets tellColumnSized reach the cell types, and is restored before returning.
int CUGCtrl::FitColumnsToWidth(int firstCol, int lastCol)
{
    const int wasCreated = m_GI->m_createdFlag;
    if (!wasCreated) {
        m_GI->m_createdFlag = 1;
        LayOutChildWindows();
    }
    int result = 1;
    if (firstCol >= 0 && firstCol <= lastCol && lastCol < m_GI->m_colCount) {
        const int clientWidth = m_GI->m_gridWidth;
        long long sum = 0;
        for (int col = firstCol; col <= lastCol; ++col)
            sum += m_GI->m_columns[std::size_t(col)].width;
        const int count = lastCol - firstCol + 1;
        int used = 0;
        // Each column but the last is scaled by clientWidth/sum and truncated; the last column
        // takes what is left, so the range fills the width exactly. For example, {50, 50, 100}
        // fitted to 400 becomes {100, 100, 200}. used reads back the stored width, so a width
        // changed by the hook or a cell type is counted as stored.
        for (int col = firstCol; col < lastCol; ++col) {
            // Columns of no width at all are spread equally.
            const int width = sum > 0 ? int(std::trunc(m_GI->m_columns[std::size_t(col)].width *
                                                       (float(clientWidth) / float(sum))))
                                      : clientWidth / count;
            ChangeColumnWidth(col, width);
            used += m_GI->m_columns[std::size_t(col)].width;
        }
        ChangeColumnWidth(lastCol, std::max(0, clientWidth - used));
        result = 0;
    }
    m_GI->m_createdFlag = wasCreated;
    if (result == 0)
        RepaintAllParts();
    return result;
}

void CUGCtrl::FitTopHeadings(int minimumHeight)
{
    int height = minimumHeight;
    // Starting at -1 includes the first side heading column in the fit.
    for (int col = -1; col < GetColumnCount(); ++col) {
        CUGCell cell;
        GetCellComposite(col, -1, &cell);
        const QString *title = cell.GetDisplayText();
        if (!title || title->isEmpty())
            continue;
        const QFontMetrics metrics(cell.Has(CellProp::Font) && cell.m_font ? *cell.m_font : font());
        // The widest piece of the title that no line break may split.
        int widest = 0;
        // The title is split at line-break opportunities. toNextBoundary returns -1 after the last
        // piece, which ends the loop. For "Unit price" the widest piece is the wider of "Unit" and
        // "price", because trimming drops the space.
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, *title);
        for (qsizetype from = 0, to = breaks.toNextBoundary(); to > 0;
             from = to, to = breaks.toNextBoundary())
            widest = std::max(widest, metrics.horizontalAdvance(title->mid(from, to - from).trimmed()));
        // This only widens; a column already wide enough keeps its width.
        if (GetColumnWidth(col) < widest + 2 * CUGCellType::kTextMargin)
            ChangeColumnWidth(col, widest + 2 * CUGCellType::kTextMargin);
        // Each title's height is measured wrapped at the column width less one, plus 2. The
        // tallest title, but at least minimumHeight, becomes the heading height.
        const QRect place(0, 0, GetColumnWidth(col) - 1, kMaxHeadingSize);
        height = std::max(height, metrics.boundingRect(place, Qt::TextWordWrap, *title).height() + 2);
    }
    SetTopHeadingHeight(height);
}

void CUGCtrl::WidenColumnsToDropListChoices()
{
    // The rows of a column repeat a few cells (the same choices, text and font on every port), and
    // measuring text is slow: each distinct cell of a column is measured once.
    struct Measured
    {
        const CUGDropListType *type;
        const QFont *font;
        QString choices;
        QString text;
    };
    std::vector<Measured> measured;
    for (int col = 0; col < m_GI->m_colCount; ++col) {
        int needed = 0;
        measured.clear();
        for (int row = 0; row < m_GI->m_rowCount; ++row) {
            CUGCell cell;
            GetCellComposite(col, row, &cell);
            auto *type = dynamic_cast<CUGDropListType *>(CellTypeOf(cell));
            if (!type)
                continue;
            const QString *text = cell.GetDisplayText();
            // The font is compared by pointer, not by value, so equal fonts held in different
            // objects are measured separately.
            Measured key{type, cell.Has(CellProp::Font) ? cell.m_font : nullptr,
                         cell.Has(CellProp::Label) ? cell.m_label : QString(), text ? *text : QString()};
            const auto same = [&key](const Measured &seen) {
                return seen.type == key.type && seen.font == key.font && seen.choices == key.choices &&
                       seen.text == key.text;
            };
            if (std::any_of(measured.begin(), measured.end(), same))
                continue;
            measured.push_back(std::move(key));
            needed = std::max(needed, type->WidthShowingEveryChoice(&cell));
        }
        // Columns only widen here. A column with no drop-list cell keeps its width, because needed
        // stays 0.
        if (needed > GetColumnWidth(col))
            ChangeColumnWidth(col, needed);
    }
}

// Returns 1 for a first column below the side headings, 2 for a last column past the grid, and 3
// for an empty range. Rows are taken in this order: heading rows when bit 1 of flags is set, then
// every locked row, then rows from the top row on, with the whole list cut to rowsToExamine.
// Example: rowsToExamine 6, one heading row, 2 locked rows and top row 10 give -1, 0, 1, 10, 11,
// 12.
int CUGCtrl::FitColumnsToContent(int firstCol, int lastCol, int rowsToExamine, int flags)
{
    if (firstCol < -m_GI->m_sideHdgColCount)
        return 1;
    if (lastCol >= m_GI->m_colCount)
        return 2;
    if (lastCol < firstCol)
        return 3;

    std::vector<int> rows;
    if (flags & 1) {
        for (int row = -m_GI->m_topHdgRowCount; row < 0; ++row)
            rows.push_back(row);
    }
    for (int row = 0; row < m_GI->m_lockedRowCount; ++row)
        rows.push_back(row);
    for (int row = std::max(m_GI->m_topRow, m_GI->m_lockedRowCount); row < m_GI->m_rowCount; ++row) {
        if (int(rows.size()) >= rowsToExamine)
            break;
        rows.push_back(row);
    }
    if (int(rows.size()) > rowsToExamine)
        rows.resize(std::size_t(std::max(0, rowsToExamine)));

    // Each width starts at 3, so a column whose cells measure smaller still gets 3 + 2 = 5.
    std::vector<int> widths(std::size_t(lastCol - firstCol + 1), 3);
    CUGCell cell;
    for (int row : rows) {
        for (int col = firstCol; col <= lastCol; ++col) {
            GetCellComposite(col, row, &cell);
            if (cell.IsJoined())
                continue;
            QSize size;
            // A cell type index below 1, or no cell type at all, falls back to the normal type.
            CUGCellType *cellType = cell.Has(CellProp::CellType) && cell.m_cellTypeIndex >= 1
                                        ? GetCellTypeByIndex(cell.m_cellTypeIndex)
                                        : &m_normalType;
            cellType->MeasureContent(&size, &cell);
            int &width = widths[std::size_t(col - firstCol)];
            width = std::max(width, size.width());
        }
    }

    // Before the grid width is known, 300 is assumed. The vertical scroll bar's width is taken off
    // and no column may be wider than the rest; for example, a 500-wide grid with a 17-wide bar
    // caps widths at 483.
    const int available = (m_GI->m_gridWidth > 0 ? m_GI->m_gridWidth : 300) - m_GI->m_vScrollWidth;
    bool sideHeadingChanged = false;
    for (int col = firstCol; col <= lastCol; ++col) {
        const int width = std::min(widths[std::size_t(col - firstCol)] + 2, available);
        ChangeColumnWidth(col, width);
        sideHeadingChanged = sideHeadingChanged || col < 0;
    }
    // Widths given to side heading columns change only the per-column sizes, so the total side
    // heading width is set to their sum. The rescale inside SetSideHeadingWidth then has a factor
    // of 1 and leaves them unchanged.
    if (sideHeadingChanged) {
        SetSideHeadingWidth(
            std::accumulate(m_GI->m_sideHdgColWidths.begin(), m_GI->m_sideHdgColWidths.end(), 0));
    }
    LayOutChildWindows();
    return 0;
}
