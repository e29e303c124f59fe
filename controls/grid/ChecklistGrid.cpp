/*
 * A grid control whose column 0 holds one check box per row, with a caption as the cell's label
 * and an integer value in its cell-type parameter. Check state is stored as the text "1" or "0"
 * with a check data type. Every read goes through readCheckCell, which loads straight from the
 * column's data source and refuses rows outside the row count; every write goes through WriteCell
 * on column 0. The grid's pop-up menu applies check, uncheck or invert to every selected row.
 * HookSetUpGrid runs SetUpChecklistSheet and turns on keeping column 0 as wide as the cell area on
 * resize.
 */
#include "controls/grid/ChecklistGrid.h"

#include "controls/grid/UGStyleLayer.h"

#include "controls/grid/UGCnrBtn.h"
#include "controls/grid/UGDataSource.h"
#include "controls/grid/UGGrid.h"
#include "controls/grid/UGGridInfo.h"
#include "controls/grid/UGMultiSelect.h"
#include "controls/grid/UGSideHdg.h"
#include "controls/grid/UGTopHdg.h"

#include <set>

namespace {
// The two texts a check cell stores; IsRowChecked reads them back through GetBoolValue.
const QString kChecked = QStringLiteral("1");
const QString kUnchecked = QStringLiteral("0");

// The flags are ORed in, so a cell loaded first keeps its label, type, parameter and font when
// written back.
void setCheckText(CUGCell &cell, bool checked)
{
    cell.AssignText(checked ? kChecked : kUnchecked);
    cell.m_dataType = CellData::Check;
    cell.m_properties |= CellProp::Text | CellProp::DataType;
}
} // namespace

CChecklistGrid::CChecklistGrid(QWidget *parent) : CUGCtrl(parent) {}

// Maps view column 0 to its store column and loads from that column's data source; properties are
// cleared first so only what the store holds is flagged. With 3 rows, row 3 is refused even though
// the store holds a cell there.
bool CChecklistGrid::readCheckCell(int row, CUGCell *cell)
{
    // The store may hold a cell past the last row (the one rows are opened at); it is no row.
    if (GetColumnCount() < 1 || row < 0 || row >= GetRowCount())
        return false;
    cell->m_properties = 0;
    const int storeCol = CurrentSheet()->m_columns[0].dataSourceCol;
    return DataSourceOfColumn(0)->LoadCell(storeCol, row, cell) == 0;
}

CChecklistGrid::~CChecklistGrid()
{
    CUGStyleLayer::CloseThemes();
}

bool CChecklistGrid::writeCheckCell(int row, CUGCell *cell)
{
    // WriteCell returns 0 on success; this turns that into true.
    return WriteCell(0, row, cell) == 0;
}

// A row that cannot be read counts as unchecked.
int CChecklistGrid::IsRowChecked(int row)
{
    CUGCell cell;
    return readCheckCell(row, &cell) ? cell.GetBoolValue() : 0;
}

// Reads the existing cell first so its label, type and value survive the write. Any nonzero
// checked counts as checked. Returns 0 on a failed read or write, else 1.
int CChecklistGrid::SetRowChecked(int row, int checked)
{
    CUGCell cell;
    if (!readCheckCell(row, &cell))
        return 0;
    setCheckText(cell, checked != 0);
    return writeCheckCell(row, &cell) ? 1 : 0;
}

// An unreadable row reads as unchecked, so this asks to check it; SetRowChecked then fails on the
// same read and returns 0.
int CChecklistGrid::ToggleRowCheck(int row)
{
    return SetRowChecked(row, IsRowChecked(row) ? 0 : 1);
}

// The row is opened in the store first; a nonzero InsertRowAt stops here. The cell is then written
// whole: caption as label, check-box type, value as type parameter, and the font only when one is
// given. Returns 1 only if insert, write and repaint all succeed.
int CChecklistGrid::AddCheckRow(int row, const QString &text, int checked, const QFont *font, int value)
{
    if (InsertRowAt(row) != 0)
        return 0;
    CUGCell cell;
    cell.m_properties = CellProp::Label | CellProp::CellType | CellProp::CellTypeParam;
    cell.m_label = text;
    cell.m_cellTypeIndex = CellTypeCheckBox;
    cell.m_cellTypeParam = value;
    if (font) {
        cell.m_font = font;
        cell.m_properties |= CellProp::Font;
    }
    setCheckText(cell, checked != 0);
    if (WriteCell(0, row, &cell) != 0 || RepaintCell(0, row) != 0)
        return 0;
    return 1;
}

// The store row is deleted before the row count shrinks by one, so view and store stay in step.
// Out of range or a failed delete returns 0 with the count unchanged; the grid repaints only when
// redraw is nonzero.
int CChecklistGrid::RemoveRow(int row, int redraw)
{
    if (row < 0 || row >= GetRowCount())
        return 0;
    if (CurrentSheet()->m_dataSource->DeleteRowAt(row) != 0)
        return 0;
    SetRowCount(GetRowCount() - 1);
    if (redraw)
        RepaintAllParts();
    return 1;
}

int CChecklistGrid::SetRowValue(int row, int value)
{
    CUGCell cell;
    if (!readCheckCell(row, &cell))
        return 0;
    // The row's value is kept as column 0's cell-type parameter, beside the check text.
    cell.m_cellTypeParam = value;
    cell.m_properties |= CellProp::CellTypeParam;
    return writeCheckCell(row, &cell) ? 1 : 0;
}

// -1 marks an unreadable row. A readable row with no parameter reads as 0, the same as a stored 0.
int CChecklistGrid::GetRowValue(int row)
{
    CUGCell cell;
    if (!readCheckCell(row, &cell))
        return -1;
    return cell.Has(CellProp::CellTypeParam) ? cell.m_cellTypeParam : 0;
}

int CChecklistGrid::SetListColumnWidth(int width)
{
    return ChangeColumnWidth(0, width);
}

// -1 when the grid has no columns.
int CChecklistGrid::GetFirstColumnWidth()
{
    return GetColumnCount() < 1 ? -1 : GetColumnWidth(0);
}

// Nonzero makes resizeEvent keep column 0 as wide as the cell area.
void CChecklistGrid::SetTag(int fit)
{
    m_fit = fit;
}

int CChecklistGrid::GetTag()
{
    return m_fit;
}

// One pass per selected row that writes only its check cell, however many of its cells are
// selected.
void CChecklistGrid::ApplyCheckToSelection(int action)
{
    // EnumFirstCell and EnumNextCell return 0 while a cell is found; done holds the rows already
    // written.
    CUGMultiSelect *selection = CurrentSheet()->m_multiSelect.get();
    std::set<int> done;
    int col = 0, row = 0;
    for (int found = selection->EnumFirstCell(&col, &row); found == 0;
         found = selection->EnumNextCell(&col, &row)) {
        if (!done.insert(row).second)
            continue;
        CUGCell cell;
        // A failed read or write ends the whole pass, so rows after it keep their state.
        if (!readCheckCell(row, &cell))
            return;
        // Check sets every row, uncheck clears every row, invert flips each: a row reading 1
        // becomes 0 and one reading 0 becomes 1.
        const bool checked = action == ActionCheck || (action == ActionInvert && cell.GetBoolValue() == 0);
        setCheckText(cell, checked);
        if (!writeCheckCell(row, &cell))
            return;
        RepaintCell(0, row);
    }
}

// Static, so it can set up any CUGCtrl as a checklist: two columns, no rows, no grid lines and no
// headings.
void CChecklistGrid::SetUpChecklistSheet(CUGCtrl &grid, bool windowToolTips)
{
    grid.SetColumnCount(2);
    grid.SetRowCount(0);
    // Stores a cell at the end row, so rows can be opened there.
    grid.SetCellText(0, 0, QString());
    CUGGridInfo *sheet = grid.CurrentSheet();
    sheet->m_gridLines = 0;
    grid.SetSideHeadingWidth(0);
    grid.SetTopHeadingHeight(0);
    sheet->m_currentCellMode = CUGGridInfo::CurrentCellHighlighted;
    sheet->m_multiSelectFlag = 1;
    // Selection follows the sheet's row highlighting: whole rows when it is set, cell blocks
    // otherwise.
    sheet->m_multiSelect->SetSelectMode(sheet->m_highlightRow ? CUGMultiSelect::kWholeRows
                                                              : CUGMultiSelect::kCellBlocks);
    sheet->m_menuOn = 1;
    // Sheet tool tips are always on; windowToolTips decides only whether each part window shows
    // them.
    sheet->m_toolTips = 1;
    grid.GridWindow()->EnableToolTips(windowToolTips);
    grid.TopHeadingWindow()->EnableToolTips(windowToolTips);
    grid.SideHeadingWindow()->EnableToolTips(windowToolTips);
    grid.CornerButtonWindow()->EnableToolTips(windowToolTips);
}

void CChecklistGrid::HookSetUpGrid()
{
    SetUpChecklistSheet(*this, true);
    SetTag(1);
}

void CChecklistGrid::HookMenuCommand(int, int, int section, int commandId)
{
    // Only commands raised over the cell area act; those from headings and other sections are
    // ignored.
    if (section != SectionGrid)
        return;
    switch (commandId) {
    case kCommandCheck:
        ApplyCheckToSelection(ActionCheck);
        break;
    case kCommandUncheck:
        ApplyCheckToSelection(ActionUncheck);
        break;
    case kCommandInvert:
        ApplyCheckToSelection(ActionInvert);
        break;
    default:
        break;
    }
}

// Answers 1 with empty text for every cell and section.
int CChecklistGrid::HookTipText(int, int, int, QString *)
{
    return 1;
}

void CChecklistGrid::resizeEvent(QResizeEvent *event)
{
    CUGCtrl::resizeEvent(event);
    // The cell area's width, so that a vertical scroll bar does not push column 0 past the edge; the
    // layout runs again, since the old width may have called for a horizontal scroll bar.
    if (m_fit && GetColumnCount() > 0) {
        // A cell area 300 pixels wide gives column 0 a width of 299.
        const int fitted = CurrentSheet()->m_gridWidth - 1;
        if (fitted != GetColumnWidth(0)) {
            ChangeColumnWidth(0, fitted);
            // The second layout runs only when the width actually changed, so a resize does not
            // repeat itself.
            CUGCtrl::resizeEvent(event);
        }
    }
}

#include "moc_ChecklistGrid.cpp"
