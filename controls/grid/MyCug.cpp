/*
 * Adds port-grid behaviour to CUGCtrl: which cells open for typing, what a drop-list choice
 * changes in its row, row swapping and sorting by side-heading number, and per-cell read-only and
 * label access. The grid kind in m_kind picks the column numbers for every rule, so the owner's
 * SetGridKind decides what each hook does. Cell changes go through the base class's
 * read-change-write setters and data sources. A choice in the all-ports row of the
 * physical-settings grid reaches the owner's runner only after the drop list has closed.
 */
#include "controls/grid/MyCug.h"

#include "controls/grid/GridPaint.h"
#include "controls/grid/PortRowRules.h"
#include "controls/grid/UGDataSource.h"
#include "controls/grid/UGGridInfo.h"
#include "engine/EngineUtils.h"
#include "platform/NumberText.h"

#include <QTimer>
#include <algorithm>
#include <vector>

namespace {

// Columns of the speed, duplex and negotiation texts that make a row's media code.
constexpr int kMediaColumns[] = {15, 16, 17};
// The same three texts on a MixClassPorts grid; GetLinkModeCode picks between the two arrays by
// grid kind.
constexpr int kMixClassMediaColumns[] = {19, 20, 21};

// Texts by code unit; a missing text sorts after a present one. Two missing texts are equal only for
// text cells.
int compareTexts(CUGCell *a, CUGCell *b, bool missingTextsEqual)
{
    // Only a cell carrying the Text property counts as having text; for any other cell the display
    // text is not consulted.
    const QString *textA = a->Has(CellProp::Text) ? a->GetDisplayText() : nullptr;
    const QString *textB = b->Has(CellProp::Text) ? b->GetDisplayText() : nullptr;
    if (!textA && !textB && missingTextsEqual)
        return 0;
    if (!textA)
        return 1;
    if (!textB)
        return -1;
    // The comparison is case-sensitive, and its sign is folded to -1, 0 or 1.
    const int result = QString::compare(*textA, *textB, Qt::CaseSensitive);
    return result > 0 ? 1 : (result < 0 ? -1 : 0);
}

} // namespace

MyCug::MyCug(QWidget *parent) : CUGCtrl(parent) {}

MyCug::~MyCug() = default;

void MyCug::ClearAllText()
{
    // An edit left open (a menu command does not end it) would otherwise write its text into the
    // refilled grid, on whatever row then stands there.
    AcceptCellEdit();
    // With no rows or columns the loops do nothing. Each SetCellText reads the stored cell,
    // replaces only its text and writes it back, so colours and read-only flags stay.
    const int rows = GetRowCount();
    const int cols = GetColumnCount();
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < cols; ++col)
            SetCellText(col, row, QString());
    }
}

int MyCug::GetLinkModeCode(int row)
{
    // Example: on a MixClassPorts grid the texts come from columns 19, 20 and 21; on any other
    // kind they come from 15, 16 and 17.
    const int *cols = m_kind == MixClassPorts ? kMixClassMediaColumns : kMediaColumns;
    QString speed, duplex, negotiation;
    GetCellTextTo(cols[0], row, speed);
    GetCellTextTo(cols[1], row, duplex);
    GetCellTextTo(cols[2], row, negotiation);
    return ParseMediaText(speed, duplex, negotiation);
}

void MyCug::swapRows(int first, int second)
{
    CUGGridInfo *sheet = CurrentSheet();
    // Starts at the negative side-heading columns so the heading texts move with their rows. Those
    // columns are stored under their own negative number, body columns under their data-source
    // column.
    for (int col = -sheet->m_sideHdgColCount; col < sheet->m_colCount; ++col) {
        CUGDataSource *source = DataSourceOfColumn(col);
        const int storeCol = col < 0 ? col : sheet->m_columns[std::size_t(col)].dataSourceCol;
        CUGCell cellA, cellB;
        cellA.m_properties = 0;
        cellB.m_properties = 0;
        // LoadCell returns 0 when the store holds the cell. Both cells are loaded before either is
        // stored, so the second load still sees the old contents.
        const bool hasA = source->LoadCell(storeCol, first, &cellA) == 0;
        const bool hasB = source->LoadCell(storeCol, second, &cellB) == 0;
        // A cell only one of the rows has leaves nothing behind in the other.
        if (hasB)
            source->StoreCell(storeCol, first, &cellB);
        else
            source->ClearCellAt(storeCol, first);
        if (hasA)
            source->StoreCell(storeCol, second, &cellA);
        else
            source->ClearCellAt(storeCol, second);
    }
}

void MyCug::SortRowsByHeadingNumber()
{
    const int rows = GetRowCount();
    // Headings are read once and swapped alongside the rows, so each pass compares the moved texts
    // without reloading cells. A negative row count gives an empty list.
    std::vector<QString> headings(std::size_t(std::max(rows, 0)));
    for (int row = 0; row < rows; ++row)
        GetCellTextTo(-1, row, headings[std::size_t(row)]);
    // Selection sort: each pass finds the smallest number at or below row i and swaps it up.
    // Example: headings 3, 1, empty, 2 become 1, 3, empty, 2 after the first pass and 1, 2, empty,
    // 3 after the second.
    for (int i = 0; i < rows; ++i) {
        int minRow = i;
        int minValue = toIntPrefix(headings[std::size_t(i)]);
        for (int row = i + 1; row < rows; ++row) {
            const QString &heading = headings[std::size_t(row)];
            // An empty heading is never chosen as a minimum, so such rows are not pulled upward.
            if (heading.isEmpty())
                continue;
            const int value = toIntPrefix(heading);
            if (value < minValue) {
                minValue = value;
                minRow = row;
            }
        }
        if (minRow != i) {
            swapRows(i, minRow);
            std::swap(headings[std::size_t(i)], headings[std::size_t(minRow)]);
        }
    }
    // Rows were swapped in the data sources directly, so the whole grid is repainted once at the
    // end.
    RepaintAllParts();
}

void MyCug::SetCellReadOnly(int col, int row, int readOnly)
{
    CUGCell cell;
    // ReadCell clears the property flags first, so the written cell holds what the store had plus
    // the read-only flag. Any non-zero readOnly counts as 1.
    ReadCell(col, row, &cell);
    cell.m_readOnly = readOnly != 0 ? 1 : 0;
    cell.m_properties |= CellProp::ReadOnly;
    WriteCell(col, row, &cell);
}

int MyCug::IsCellReadOnly(int col, int row)
{
    CUGCell cell;
    // A cell the store cannot load counts as writable.
    if (ReadCell(col, row, &cell) != 0)
        return 0;
    return cell.IsReadOnly() ? 1 : 0;
}

QString MyCug::GetCellLabel(int col, int row)
{
    CUGCell cell;
    // Gives an empty string both for an unreadable cell and for one without a label.
    if (ReadCell(col, row, &cell) != 0 || !cell.Has(CellProp::Label))
        return QString();
    return cell.m_label;
}

bool MyCug::isVlanColumn(int col) const
{
    // On a PhysicalSettings grid neither test matches; opensForTyping handles that kind by column
    // 1 alone.
    if (m_kind == MixClassPorts)
        return col == 8 || col == 12;
    return m_kind == Other && col == 8;
}

bool MyCug::isAddressColumn(int col) const
{
    if (m_kind == MixClassPorts)
        return col >= 15 && col <= 17;
    return m_kind == Other && col >= 11 && col <= 13;
}

bool MyCug::opensForTyping(int col, int row)
{
    if (m_kind == PhysicalSettings)
        return col == 1;
    QString first;
    // A row whose column 0 text is empty lists no port, so none of its cells opens.
    GetCellTextTo(0, row, first);
    return !first.isEmpty() && (isVlanColumn(col) || isAddressColumn(col));
}

void MyCug::HookCellDoubleClick(int col, int row, UgRect *, QPoint *, int)
{
    if (opensForTyping(col, row))
        BeginCellEdit(col, row);
}

int MyCug::HookEditMoveOn(int, int, int *newCol, int *newRow)
{
    // Tab, Enter and the arrows end the edit rather than open a cell that takes no typing: a port
    // label, a link or group cell or a drop list would otherwise take any text.
    return opensForTyping(*newCol, *newRow) ? 1 : 0;
}

void MyCug::setCellsEnabled(int firstCol, int row, bool enabled)
{
    // Acts on the three columns after the chooser: a choice in column 7 changes 8, 9 and 10.
    // Disabled cells get the grey colours and become read-only.
    for (int col = firstCol; col < firstCol + 3; ++col) {
        SetCellBackColor(col, row, enabled ? kEnabledBackColor : kDisabledBackColor);
        SetCellTextColor(col, row, enabled ? kEnabledTextColor : kDisabledTextColor);
        SetCellReadOnly(col, row, enabled ? 0 : 1);
    }
}

// The runner (a modal dialog) runs after the drop list has closed, never inside its choice handler.
void MyCug::runAllPorts(int col, const QString &value)
{
    // A zero-delay timer runs the lambda from the event loop. With this as context it is dropped
    // if the grid goes first. The value is copied, and the runner is looked up only when the timer
    // fires.
    QTimer::singleShot(0, this, [this, col, value] {
        if (m_runAllPorts)
            m_runAllPorts(col, value);
    });
}

int MyCug::HookCellTypeEvent(int, int col, int row, int message, qint64 parameter)
{
    // Other messages, and a choice with no value, are passed on with 1.
    if (message != kDropListChoice || !parameter)
        return 1;
    // The parameter carries the address of the chosen text, which is copied at once.
    const QString value = *reinterpret_cast<const QString *>(parameter);
    if (m_kind == PhysicalSettings) {
        if (row == 0) {
            // Only these all-ports columns reach the runner, and only they return 0; a choice
            // elsewhere in row 0 just stays in the cell.
            static constexpr int kAllPortsColumns[] = {2, 3, 5, 6, 7, 8};
            if (std::find(std::begin(kAllPortsColumns), std::end(kAllPortsColumns), col) ==
                std::end(kAllPortsColumns))
                return 1;
            runAllPorts(col, value);
            return 0;
        }
        // In any other row of the physical-settings grid, ApplyPortRowRules adjusts the rest of
        // the row before it is repainted.
        ApplyPortRowRules(*this, row, col, value);
        RepaintRow(row);
        return 1;
    }
    // Column 7, and on a MixClassPorts grid also column 11, switches the three cells after it. Any
    // choice other than Enable or Disable leaves them as they are.
    if (col == 7 || (m_kind == MixClassPorts && col == 11)) {
        if (value == u"Enable")
            setCellsEnabled(col + 1, row, true);
        else if (value == u"Disable")
            setCellsEnabled(col + 1, row, false);
    }
    RepaintRow(row);
    return 1;
}

int MyCug::CompareCellsForSort(CUGCell *a, CUGCell *b, int flags)
{
    if (!a)
        return b ? 1 : 0;
    if (!b)
        return -1;
    // The bit of value 2 swaps the operands, which reverses the order.
    if (flags & 2)
        std::swap(a, b);
    // The first cell's type decides for both, and a cell without a data type counts as text.
    const int type = a->Has(CellProp::DataType) ? a->m_dataType : CellData::Text;
    if (type == CellData::Number || type == CellData::Check || type == CellData::Currency) {
        const double numberA = a->GetNumber();
        const double numberB = b->GetNumber();
        return numberA < numberB ? -1 : (numberA > numberB ? 1 : 0);
    }
    // Two cells without text compare equal only when they are text cells; for other types a
    // missing first text sorts after.
    return compareTexts(a, b, type == CellData::Text);
}

COLORREF MyCug::GetDefaultBackColor(int)
{
    return 0xFFFFFF;
}

void MyCug::DrawFocusFrame(QPainter *painter, UgRect *rect)
{
    UgRect frame = *rect;
    --frame.right;
    --frame.bottom;
    GridPaint::drawFocusRect(*painter, frame);
}

// Overridden to do nothing when the focus leaves.
void MyCug::HookFocusLost(int, QWidget *) {}

#include "moc_MyCug.cpp"
