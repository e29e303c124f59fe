/*
 * Hosts a spreadsheet-like grid built from child widgets (cell area, headings, corner button,
 * sheet tabs, scroll bars, hint and two editors) around one or more CUGGridInfo sheets. m_GI
 * points at the current sheet, and nearly every method reads column counts, data sources and
 * defaults through it, so switching sheets changes what all of them see. A cell is read through
 * its column's data source under its store column, then layered with column or heading defaults,
 * hooks, formats and style cells; setters read the stored cell, change one field and write it
 * back. The constructor builds the children and one sheet. InitAttachedWindow then sets fonts,
 * runs the setup hooks and marks the sheets created, which paintEvent and SetCurrentSheet wait
 * for.
 */
#include "controls/grid/UGCtrl.h"

#include "controls/grid/GridPaint.h"
#include "controls/grid/UGCellFormat.h"
#include "controls/grid/UGCnrBtn.h"
#include "controls/grid/UGDataSource.h"
#include "controls/grid/UGEdit.h"
#include "controls/grid/UGGrid.h"
#include "controls/grid/UGGridInfo.h"
#include "controls/grid/UGHScroll.h"
#include "controls/grid/UGHint.h"
#include "controls/grid/UGMaskedEdit.h"
#include "controls/grid/UGMem.h"
#include "controls/grid/UGMultiSelect.h"
#include "controls/grid/UGSideHdg.h"
#include "controls/grid/UGTab.h"
#include "controls/grid/UGTopHdg.h"
#include "controls/grid/UGVScroll.h"
#include "platform/SysColor.h"

#include <QAction>
#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

UgLogFont logFontOf(const QFont &font)
{
    UgLogFont logFont;
    // A pixel size is used when set; otherwise points convert at 96 per inch. For example, 9
    // points give lround(9 * 96 / 72) = 12 pixels, stored as -12.
    const int pixels =
        font.pixelSize() > 0 ? font.pixelSize() : int(std::lround(font.pointSizeF() * 96.0 / 72.0));
    logFont.height = -pixels;
    logFont.weight = font.weight();
    logFont.italic = font.italic() ? 1 : 0;
    logFont.underline = font.underline() ? 1 : 0;
    logFont.strikeOut = font.strikeOut() ? 1 : 0;
    logFont.faceName = font.family();
    return logFont;
}

std::unique_ptr<QFont> fontOf(const UgLogFont &logFont)
{
    auto font = std::make_unique<QFont>();
    if (!logFont.faceName.isEmpty())
        font->setFamily(logFont.faceName);
    // A zero height keeps QFont's default size, and the sign of the height is dropped.
    if (logFont.height != 0)
        font->setPixelSize(std::abs(logFont.height));
    // Font weights use the same 100-900 scale.
    font->setWeight(QFont::Weight(std::clamp(logFont.weight > 0 ? logFont.weight : 400, 1, 1000)));
    font->setItalic(logFont.italic != 0);
    font->setUnderline(logFont.underline != 0);
    font->setStrikeOut(logFont.strikeOut != 0);
    return font;
}

} // namespace

CUGCtrl::CUGCtrl(QWidget *parent)
    : QWidget(parent), m_threeDLightPen(GridPaint::makePen(sysColor(SysColor::BtnHighlight))),
      m_threeDDarkPen(GridPaint::makePen(sysColor(SysColor::BtnShadow))),
      m_modifierSource([] { return QGuiApplication::keyboardModifiers(); })
{
    AddCellType(&m_normalType);
    AddCellType(&m_dropListType);
    AddCellType(&m_checkBoxType);
    AddCellType(&m_arrowType);

    m_menu = new QMenu(this);
    // A chosen action hands the command id stored by AppendMenuItem to OnCommand.
    connect(m_menu, &QMenu::triggered, this, [this](QAction *action) { OnCommand(action->data().toInt()); });

    // The children must exist first, because SetSheetCount hands the new sheet to each of them.
    createChildWindows();
    SetSheetCount(1);
}

CUGCtrl::~CUGCtrl()
{
    // The child windows read the sheets; they go before the sheets do.
    qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
}

void CUGCtrl::createChildWindows()
{
    m_grid = new CUGGrid(this);
    m_topHdg = new CUGTopHdg(this);
    m_sideHdg = new CUGSideHdg(this);
    m_cornerButton = new CUGCnrBtn(this);
    m_tab = new CUGTab(this);
    m_vScroll = new CUGVScroll(this);
    m_hScroll = new CUGHScroll(this);
    m_hint = new CUGHint(this);
    m_edit = new CUGEdit(this, m_grid);
    m_maskedEdit = new CUGMaskedEdit(this, m_grid);
    // Each part starts with no size until LayOutChildWindows places it; the hint and the editors
    // are not in this list.
    for (QWidget *child : std::initializer_list<QWidget *>{m_grid, m_topHdg, m_sideHdg, m_cornerButton, m_tab,
                                                           m_vScroll, m_hScroll})
        child->setGeometry(QRect());
    // The grid takes the focus for its cell area, which wants every key.
    setFocusProxy(m_grid);
}

// The hint and editors are not given the sheet here; instead each sheet points at the editors from
// setUpNewSheet.
void CUGCtrl::handSheetToChildren(CUGGridInfo *sheet)
{
    m_grid->SetSheet(sheet);
    m_topHdg->SetSheet(sheet);
    m_sideHdg->SetSheet(sheet);
    m_cornerButton->SetSheet(sheet);
    m_tab->SetSheet(sheet);
    m_vScroll->SetSheet(sheet);
    m_hScroll->SetSheet(sheet);
}

void CUGCtrl::setUpNewSheet(CUGGridInfo *sheet)
{
    // Every sheet shares the control's one text editor and one masked editor, and its default
    // store and selection report to this control.
    sheet->m_defDataSource->SetOwner(this);
    sheet->m_multiSelect->SetOwner(this);
    sheet->m_editCtrl = m_edit;
    sheet->m_maskedEditCtrl = m_maskedEdit;
}

int CUGCtrl::InitAttachedWindow(QWidget *dialog)
{
    // Clicks give the focus to the cell area from its own handlers.
    setFocusPolicy(Qt::TabFocus);
    if (dialog) {
        UgLogFont logFont = logFontOf(dialog->font());
        const int index = FindOrAddFont(logFont);
        // If the font cannot be stored, the sheet keeps its default fonts and no heading font is
        // made.
        if (index >= 0) {
            m_GI->m_defFont = GetFont(index);
            // Headings are drawn bolder than the cells.
            logFont.weight += 200;
            // Example: a dialog font of weight 400 gives headings of weight 600, found or added as
            // a separate entry.
            const int headingIndex = FindOrAddFont(logFont);
            if (headingIndex >= 0) {
                m_GI->m_hdgDefaultCell->m_font = GetFont(headingIndex);
                m_GI->m_hdgDefaultCell->m_properties |= CellProp::Font;
            }
        }
    }
    // The setup hooks run before the sheets are marked created, so a SetCurrentSheet call from
    // them does not take the focus and nothing is painted half set up.
    HookSetUpGrid();
    HookSetUpSheet(0);
    for (const std::unique_ptr<CUGGridInfo> &sheet : m_sheets)
        sheet->m_createdFlag = 1;
    LayOutChildWindows();
    return 1;
}

int CUGCtrl::AttachToPlaceholder(QWidget *placeholder)
{
    // The grid takes the placeholder's parent, place and object name, and the placeholder is
    // hidden rather than deleted. Fonts come from the placeholder's top-level window.
    setParent(placeholder->parentWidget());
    setGeometry(placeholder->geometry());
    setObjectName(placeholder->objectName());
    placeholder->hide();
    show();
    return InitAttachedWindow(placeholder->window());
}

int CUGCtrl::FindOrAddFont(const UgLogFont &logFont)
{
    UgLogFont key = logFont;
    // A face name of kFaceNameSize characters or more is dropped, so the font keeps QFont's
    // default family and the key matches other such requests.
    if (key.faceName.size() >= UgLogFont::kFaceNameSize)
        key.faceName.clear();
    for (int i = 0; i < m_fontList.GetMaxCount(); ++i) {
        // An equal description already in use is shared: its use count grows and its index is
        // returned.
        if (m_fontList.IsInUse(i) && m_fontDescriptions[std::size_t(i)] == key) {
            m_fontList.AddUse(i);
            return i;
        }
    }
    std::unique_ptr<QFont> font = fontOf(key);
    // The list holds only the raw pointer, while m_fonts owns the QFont. If the list takes no
    // more, the unique_ptr frees the font and -1 is returned.
    const int index = m_fontList.AddPointer(font.get());
    if (index < 0)
        return -1;
    // The owner and description vectors grow to reach the new index, so they stay parallel to the
    // list's slots.
    if (std::size_t(index) >= m_fonts.size()) {
        m_fonts.resize(std::size_t(index) + 1);
        m_fontDescriptions.resize(std::size_t(index) + 1);
    }
    m_fonts[std::size_t(index)] = std::move(font);
    m_fontDescriptions[std::size_t(index)] = key;
    return index;
}

const QFont *CUGCtrl::GetFont(int index) const
{
    return static_cast<const QFont *>(m_fontList.GetPointer(index));
}

int CUGCtrl::FontUseCount(int index) const
{
    return m_fontList.GetUseCount(index);
}

int CUGCtrl::SetSheetCount(int count)
{
    // No sheet at all would leave the grid without a current sheet.
    if (count > kMaxSheets || count < 1)
        return 1;
    // The current sheet is kept only if its number survives the new count. Example: shrinking to 2
    // sheets while sheet 2 is current drops it, and sheet 0 becomes current at the end.
    CUGGridInfo *previous = m_currentSheetNumber < count ? m_GI : nullptr;
    if (!previous)
        m_GI = nullptr;
    while (int(m_sheets.size()) > count)
        m_sheets.pop_back();
    // If sheet 0 is already marked created the grid is attached, so new sheets count as created at
    // once.
    const bool attached = !m_sheets.empty() && m_sheets.front()->m_createdFlag;
    while (int(m_sheets.size()) < count) {
        const int number = int(m_sheets.size());
        m_sheets.push_back(std::make_unique<CUGGridInfo>());
        CUGGridInfo *sheet = m_sheets.back().get();
        setUpNewSheet(sheet);
        // Each new sheet is made current for a moment so HookSetUpSheet works on it through m_GI.
        m_GI = sheet;
        handSheetToChildren(sheet);
        HookSetUpSheet(number);
        // Sheet 0 is set up by InitAttachedWindow; later sheets of an attached grid are ready now.
        if (attached)
            sheet->m_createdFlag = 1;
    }
    if (previous) {
        m_GI = previous;
        handSheetToChildren(previous);
    } else {
        m_currentSheetNumber = 0;
        m_GI = nullptr;
        // m_GI is cleared first so SetCurrentSheet copies no tab width from a sheet that may be
        // gone.
        SetCurrentSheet(0);
    }
    return 0;
}

int CUGCtrl::SetCurrentSheet(int sheet)
{
    // An out-of-range number returns 1 and leaves the current sheet alone.
    if (sheet < 0 || sheet >= int(m_sheets.size()))
        return 1;
    // A sheet that is not set up yet belongs to a grid still being built or attached: taking the focus
    // then would make the grid the first stop of its dialog.
    if (m_sheets[std::size_t(sheet)]->m_createdFlag)
        m_grid->setFocus();
    CUGGridInfo *previous = m_GI;
    m_GI = m_sheets[std::size_t(sheet)].get();
    // The tab width is carried over from the sheet left behind, so the tab strip keeps its size
    // across sheets.
    if (previous && previous != m_GI)
        m_GI->m_tabWidth = previous->m_tabWidth;
    handSheetToChildren(m_GI);
    m_GI->m_prevTopRow = -1;
    m_GI->m_prevLeftCol = -1;
    m_currentSheetNumber = sheet;
    LayOutChildWindows();
    return 0;
}

QScrollBar *CUGCtrl::GetScrollBarCtrl(Qt::Orientation bar) const
{
    if (bar == Qt::Vertical)
        return m_vScroll;
    return m_hScroll;
}

int CUGCtrl::AddCellType(CUGCellType *cellType)
{
    const int index = m_cellTypeList.AddPointer(cellType);
    // A type the list could not take gets no owner, and the negative index is returned.
    if (index >= 0)
        cellType->SetOwner(this, index);
    return index;
}

qint64 CUGCtrl::SendCellTypeMessage(int index, qint64 value)
{
    // An index with no type behind it reaches the normal type through GetCellTypeByIndex.
    return GetCellTypeByIndex(index)->OnUserMessage(value);
}

void CUGCtrl::SetModifierSource(std::function<Qt::KeyboardModifiers()> source)
{
    m_modifierSource = std::move(source);
}

int CUGCtrl::AppendMenuItem(int commandId, const QString &text)
{
    QAction *action = m_menu->addAction(text);
    action->setData(commandId);
    return 0;
}

void CUGCtrl::resizeEvent(QResizeEvent *)
{
    m_autoRedraw = 0;
    LayOutChildWindows();
    m_autoRedraw = 1;
}

void CUGCtrl::paintEvent(QPaintEvent *)
{
    if (!m_GI || !m_GI->m_createdFlag)
        return;
    // The square where the two scroll bars meet.
    QPainter painter(this);
    // The filled square runs from the vertical bar's left edge and the horizontal bar's top edge
    // to the widget's bottom-right corner.
    const UgRect corner{m_GI->m_vScrollRect.left, m_GI->m_hScrollRect.top, width(), height()};
    GridPaint::fillRect(painter, corner, sysColor(SysColor::BtnFace));
}

void CUGCtrl::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // Focus given to the control is passed on to the cell area.
    m_grid->setFocus();
    m_grid->update();
}

void CUGCtrl::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange) {
        // Every registered cell type is told of the change, heading defaults take the new
        // button-face colour and the 3D pens are remade.
        for (int i = 0; i < m_cellTypeList.GetMaxCount(); ++i) {
            if (auto *cellType = static_cast<CUGCellType *>(m_cellTypeList.GetPointer(i)))
                cellType->OnSysColorChange();
        }
        for (const std::unique_ptr<CUGGridInfo> &sheet : m_sheets)
            sheet->m_hdgDefaultCell->m_backColor = sysColor(SysColor::BtnFace);
        m_threeDLightPen = GridPaint::makePen(sysColor(SysColor::BtnHighlight));
        m_threeDDarkPen = GridPaint::makePen(sysColor(SysColor::BtnShadow));
    }
    QWidget::changeEvent(event);
}

// ---- Store and selection owner ----

int CUGCtrl::storeColumnCount() const
{
    return m_GI->m_colCount;
}

int CUGCtrl::storeRowCount() const
{
    return m_GI->m_rowCount;
}

int CUGCtrl::gridColumnOfStoreColumn(int storeCol) const
{
    // A linear search that returns -1 when no grid column maps to the store column.
    for (int col = 0; col < m_GI->m_colCount; ++col) {
        if (m_GI->m_columns[std::size_t(col)].dataSourceCol == storeCol)
            return col;
    }
    return -1;
}

void CUGCtrl::shiftStoreColumns(int from, int delta)
{
    // Example: with from 3 and delta 1, columns stored at 3 and 4 move to 4 and 5, while those
    // below 3 stay.
    for (UgColumnRecord &record : m_GI->m_columns) {
        if (record.dataSourceCol >= from)
            record.dataSourceCol += delta;
    }
}

int CUGCtrl::compareForSort(CUGCell *a, CUGCell *b, int flags)
{
    // Goes through the virtual CompareCellsForSort, so a subclass's order governs the store's
    // sort.
    return CompareCellsForSort(a, b, flags);
}

void CUGCtrl::selectionChanged(int right, int top, int left, int bottom, int blockCount)
{
    HookSelectionChanged(right, top, left, bottom, blockCount);
}

CUGRedrawList *CUGCtrl::selectionRedrawList()
{
    return &m_grid->m_redrawList;
}

int CUGCtrl::selectionColumnCount() const
{
    return m_GI->m_colCount;
}

void CUGCtrl::reportedCell(int *col, int *row) const
{
    *col = m_GI->m_reportedCol;
    *row = m_GI->m_reportedRow;
}

Qt::KeyboardModifiers CUGCtrl::selectionModifiers() const
{
    return m_modifierSource();
}

// ---- Cell access ----

CUGDataSource *CUGCtrl::DataSourceOfColumn(int col) const
{
    // Headings and columns without a store of their own use the sheet's data source.
    if (col >= 0 && col < m_GI->m_colCount) {
        if (CUGDataSource *own = m_GI->m_columns[std::size_t(col)].dataSource)
            return own;
    }
    return m_GI->m_dataSource;
}

int CUGCtrl::storeColumnOf(int col) const
{
    if (col >= 0 && col < m_GI->m_colCount)
        return m_GI->m_columns[std::size_t(col)].dataSourceCol;
    return col;
}

int CUGCtrl::ReadCell(int col, int row, CUGCell *cell)
{
    // Only columns at or past the count are refused; heading columns and any row go to the store.
    // Properties are cleared first so the cell holds only what the store loads, and the store's
    // result is returned, which is 0 when it has the cell.
    if (col >= m_GI->m_colCount)
        return 1;
    cell->m_properties = 0;
    return DataSourceOfColumn(col)->LoadCell(storeColumnOf(col), row, cell);
}

int CUGCtrl::WriteCell(int col, int row, CUGCell *cell)
{
    // A cell may be written one row past the end: it shows once the row count grows.
    if (col < -m_GI->m_sideHdgColCount || col >= m_GI->m_colCount || row < -m_GI->m_topHdgRowCount ||
        row > m_GI->m_rowCount)
        return 1;
    // The write hook sees the cell before it is stored.
    HookCellWrite(col, row, cell);
    DataSourceOfColumn(col)->StoreCell(storeColumnOf(col), row, cell);
    return 0;
}

int CUGCtrl::GetCellComposite(int col, int row, CUGCell *cell)
{
    cell->m_properties = 0;
    // A cell is a heading cell when its column or row is negative, or its column lies past the
    // last.
    const bool heading = col < 0 || row < 0 || col >= m_GI->m_colCount;
    if (!heading) {
        if (const CUGCell *columnDefault = m_GI->m_columns[std::size_t(col)].defaultCell.get())
            cell->MergeFrom(*columnDefault);
    } else {
        cell->MergeFrom(*m_GI->m_hdgDefaultCell);
        // The outermost top heading row is checked first, so a cell that is also in the outermost
        // side column gets the top-row style.
        if (row == -m_GI->m_topHdgRowCount) {
            cell->m_themeStyle = 32;
            cell->m_properties |= CellProp::ThemeStyle;
        } else if (col == -m_GI->m_sideHdgColCount) {
            cell->m_themeStyle = 64;
            cell->m_properties |= CellProp::ThemeStyle;
        }
    }
    // Rows past the end show only their column's or heading's defaults.
    if (row >= m_GI->m_rowCount)
        return 0;
    const int storeCol = storeColumnOf(col);
    // Stored values are loaded over the defaults. Then the read hook, the cell's format and its
    // style cell are applied, in that order.
    DataSourceOfColumn(col)->LoadCell(storeCol, row, cell);
    HookCellRead(storeCol, row, cell);
    if (cell->Has(CellProp::Format) && cell->m_format)
        cell->m_format->ApplyFormat(cell);
    if (cell->Has(CellProp::StyleCell) && cell->m_styleCell)
        cell->MergeFrom(*cell->m_styleCell);
    return 0;
}

int CUGCtrl::GetCellTextTo(int col, int row, QString &text)
{
    // Uses the shared m_cell, so any later access overwrites what was read; a cell without display
    // text gives an empty string.
    GetCellComposite(col, row, &m_cell);
    const QString *shown = m_cell.GetDisplayText();
    text = shown ? *shown : QString();
    return 0;
}

std::optional<QString> CUGCtrl::GetCellTextPtr(int col, int row)
{
    // Unlike GetCellTextTo, a cell without display text gives nullopt rather than an empty string.
    GetCellComposite(col, row, &m_cell);
    if (const QString *shown = m_cell.GetDisplayText())
        return *shown;
    return std::nullopt;
}

template <typename Change> int CUGCtrl::changeStoredCell(int col, int row, Change change)
{
    // Only the stored cell is changed: column defaults and hook values are not copied into it.
    m_cell.ResetAllFields();
    ReadCell(col, row, &m_cell);
    change(m_cell);
    WriteCell(col, row, &m_cell);
    return 0;
}

int CUGCtrl::SetCellText(int col, int row, const QString &text)
{
    return changeStoredCell(col, row, [&](CUGCell &cell) { cell.AssignText(text); });
}

int CUGCtrl::SetCellNumber(int col, int row, double number)
{
    return changeStoredCell(col, row, [&](CUGCell &cell) { cell.SetNumber(number); });
}

int CUGCtrl::SetCellLabel(int col, int row, const QString &label)
{
    return changeStoredCell(col, row, [&](CUGCell &cell) {
        cell.m_label = label;
        cell.m_properties |= CellProp::Label;
    });
}

int CUGCtrl::SetCellTextColor(int col, int row, COLORREF color)
{
    return changeStoredCell(col, row, [&](CUGCell &cell) {
        cell.m_textColor = color;
        cell.m_properties |= CellProp::TextColor;
    });
}

int CUGCtrl::SetCellBackColor(int col, int row, COLORREF color)
{
    return changeStoredCell(col, row, [&](CUGCell &cell) {
        cell.m_backColor = color;
        cell.m_properties |= CellProp::BackColor;
    });
}

int CUGCtrl::SetCellBitmap(int col, int row, const QPixmap *bitmap)
{
    return changeStoredCell(col, row, [&](CUGCell &cell) {
        cell.m_bitmap = bitmap;
        // A null bitmap removes the property instead of storing it.
        if (bitmap)
            cell.m_properties |= CellProp::Bitmap;
        else
            cell.m_properties &= ~CellProp::Bitmap;
    });
}

int CUGCtrl::SetCellAlignment(int col, int row, unsigned short alignment)
{
    return changeStoredCell(col, row, [&](CUGCell &cell) {
        cell.m_alignment = alignment;
        cell.m_properties |= CellProp::Alignment;
    });
}

int CUGCtrl::MakeCellDropList(int col, int row)
{
    return changeStoredCell(col, row, [&](CUGCell &cell) {
        cell.m_cellTypeIndex = CellTypeDropList;
        cell.m_properties |= CellProp::CellType;
    });
}

int CUGCtrl::SetCellTypeParam(int col, int row, unsigned int param)
{
    return changeStoredCell(col, row, [&](CUGCell &cell) {
        cell.m_cellTypeParam = int(param);
        cell.m_properties |= CellProp::CellTypeParam;
    });
}

int CUGCtrl::JoinCellRange(int firstCol, int firstRow, int lastCol, int lastRow)
{
    // The range must be ordered and lie inside the sheet, headings included; otherwise 1 is
    // returned and nothing changes.
    if (firstCol > lastCol || firstRow > lastRow || lastCol >= m_GI->m_colCount ||
        lastRow >= m_GI->m_rowCount || firstCol < -m_GI->m_sideHdgColCount ||
        firstRow < -m_GI->m_topHdgRowCount)
        return 1;
    // Each cell records the offset back to the first cell. Example: joining columns 2 to 4 of rows
    // 1 to 2 gives cell (4,2) offsets -2 and -1. The first cell is written here too and then
    // rewritten below.
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int col = firstCol; col <= lastCol; ++col) {
            ReadCell(col, row, &m_cell);
            m_cell.m_properties |= CellProp::Join;
            m_cell.m_joinOrigin = 0;
            m_cell.m_joinRowOffset = firstRow - row;
            m_cell.m_joinColOffset = firstCol - col;
            WriteCell(col, row, &m_cell);
        }
    }
    // The first cell becomes the origin and holds the offsets forward to the last cell, 2 and 1 in
    // the example.
    ReadCell(firstCol, firstRow, &m_cell);
    m_cell.m_properties |= CellProp::Join;
    m_cell.m_joinOrigin = 1;
    m_cell.m_joinRowOffset = lastRow - firstRow;
    m_cell.m_joinColOffset = lastCol - firstCol;
    WriteCell(firstCol, firstRow, &m_cell);
    return 0;
}

int CUGCtrl::joinOrigin(int *col, int *row, CUGCell *originCell)
{
    // Returns 1 when joining is off and 2 when the cell is not joined, leaving col and row
    // unchanged in both cases.
    if (!m_GI->m_joining)
        return 1;
    CUGCell own;
    CUGCell *cell = originCell ? originCell : &own;
    GetCellComposite(*col, *row, cell);
    if (!cell->IsJoined())
        return 2;
    // A member cell moves col and row by its stored offsets onto the origin, while the origin
    // itself stays put.
    if (!cell->m_joinOrigin) {
        *col += cell->m_joinColOffset;
        *row += cell->m_joinRowOffset;
        // The caller's cell is reloaded at the origin, since it still holds the member's values.
        if (originCell)
            GetCellComposite(*col, *row, originCell);
    }
    return 0;
}

int CUGCtrl::FindJoinedBlock(int *col, int *row, int *lastCol, int *lastRow)
{
    CUGCell cell;
    const int result = joinOrigin(col, row, &cell);
    // Errors from joinOrigin pass through. On success the cell is the origin, whose offsets reach
    // the last cell.
    if (result != 0)
        return result;
    *lastCol = *col + cell.m_joinColOffset;
    *lastRow = *row + cell.m_joinRowOffset;
    return 0;
}

int CUGCtrl::MoveToJoinOrigin(int *col, int *row)
{
    return joinOrigin(col, row, nullptr);
}

CUGCellType *CUGCtrl::GetCellTypeByIndex(int index) const
{
    // An empty index falls back to the normal type, so a type is returned in every case.
    if (auto *cellType = static_cast<CUGCellType *>(m_cellTypeList.GetPointer(index)))
        return cellType;
    return const_cast<CUGCellType *>(&m_normalType);
}

CUGCellType *CUGCtrl::GetCellTypeOfCell(int col, int row)
{
    CUGCell cell;
    GetCellComposite(col, row, &cell);
    return CellTypeOf(cell);
}

CUGCellType *CUGCtrl::CellTypeOf(const CUGCell &cell) const
{
    if (cell.Has(CellProp::CellType) && cell.m_cellTypeIndex >= 1)
        return GetCellTypeByIndex(cell.m_cellTypeIndex);
    return const_cast<CUGCellType *>(&m_normalType);
}

int CUGCtrl::SelectRange(int firstCol, int firstRow, int lastCol, int lastRow)
{
    CUGMultiSelect *selection = m_GI->m_multiSelect.get();
    // Blocks are recorded only in the cell-block or whole-row modes, but the current cell moves to
    // the last corner in every mode.
    if (selection->GetSelectMode() & (CUGMultiSelect::kCellBlocks | CUGMultiSelect::kWholeRows)) {
        selection->StartBlock(firstCol, firstRow);
        selection->EndBlock(lastCol, lastRow);
    }
    m_GI->m_currentCol = lastCol;
    m_GI->m_currentRow = lastRow;
    m_grid->m_redrawList.AddRange(firstCol, firstRow, lastCol, lastRow);
    m_grid->RepaintPending();
    return 0;
}

int CUGCtrl::PasteText(const QString &text)
{
    const int startCol = m_GI->m_currentCol;
    const int startRow = m_GI->m_currentRow;
    // Nothing is pasted while the current cell is a heading.
    if (startCol < 0 || startRow < 0)
        return 0;
    int col = startCol;
    int row = startRow;
    int lastCol = startCol;
    int lastRow = startRow;
    auto writeField = [&](const QString &field) {
        // The extents grow even for fields past the grid's edges; those fields are skipped, and
        // the selection below clamps the extents.
        lastCol = std::max(lastCol, col);
        lastRow = std::max(lastRow, row);
        if (col > m_GI->m_colCount - 1 || row > m_GI->m_rowCount - 1)
            return;
        GetCellComposite(col, row, &m_scratchCell);
        // Cells marked read-only by their stored or default properties are skipped. A written cell
        // keeps its other stored properties.
        if (m_scratchCell.Has(CellProp::ReadOnly) && m_scratchCell.m_readOnly == 1)
            return;
        m_cell.ResetAllFields();
        ReadCell(col, row, &m_cell);
        m_cell.AssignText(field);
        WriteCell(col, row, &m_cell);
    };

    QString field;
    bool endedWithLineBreak = false;
    // A tab moves one column right, and CR, LF or CR LF go to the next row at the start column.
    // Example: a, tab, b, CR LF, c pasted at (2,5) writes a at (2,5), b at (3,5) and c at (2,6),
    // giving extents 3 and 6.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        endedWithLineBreak = false;
        if (ch == u'\t') {
            writeField(field);
            field.clear();
            ++col;
        } else if (ch == u'\r' || ch == u'\n') {
            writeField(field);
            field.clear();
            if (ch == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            col = startCol;
            ++row;
            endedWithLineBreak = true;
        } else {
            field += ch;
        }
    }
    // A closing line break ends the last row; it does not start a new one.
    if (!endedWithLineBreak)
        writeField(field);

    // The old selection is dropped so that only the pasted block is selected.
    m_GI->m_multiSelect->ClearAll();
    // The selection stays inside the grid even when the text reached past its edges.
    SelectRange(startCol, startRow, std::min(lastCol, m_GI->m_colCount - 1),
                std::min(lastRow, m_GI->m_rowCount - 1));
    RepaintAllParts();
    return 0;
}

int CUGCtrl::CompareCellsForSort(CUGCell *a, CUGCell *b, int flags)
{
    if (!a)
        return b ? 1 : 0;
    if (!b)
        return -1;
    // The bit of value 2 swaps the operands, reversing the order.
    if (flags & 2)
        std::swap(a, b);
    // The first cell's data type decides: numbers, checks and currency compare by value, and
    // everything else compares by text.
    if (a->Has(CellProp::DataType) &&
        (a->m_dataType == CellData::Number || a->m_dataType == CellData::Check ||
         a->m_dataType == CellData::Currency)) {
        const double numberA = a->GetNumber();
        const double numberB = b->GetNumber();
        return numberA > numberB ? 1 : (numberA < numberB ? -1 : 0);
    }
    // A missing first text sorts after, even when the second is missing too.
    const QString *textA = a->GetDisplayText();
    if (!textA)
        return 1;
    const QString *textB = b->GetDisplayText();
    if (!textB)
        return -1;
    const int result = QString::compare(*textA, *textB, Qt::CaseSensitive);
    return result > 0 ? 1 : (result < 0 ? -1 : 0);
}

// ---- Find and replace ----

bool CUGCtrl::findNext(const QString &text, int flags)
{
    // The search runs in the sheet's data source on store columns, starting from the current cell.
    // The found column is mapped back to a grid column, or used as it stands if none maps.
    int col = storeColumnOf(m_GI->m_currentCol);
    int row = m_GI->m_currentRow;
    if (m_GI->m_dataSource->FindNextText(text, &col, &row, flags) != 0)
        return false;
    const int gridCol = gridColumnOfStoreColumn(col);
    return MoveCurrentCellTo(gridCol >= 0 ? gridCol : col, row) == 0;
}

int CUGCtrl::OnFindReplace(const UgFindRequest &request)
{
    // A closing dialog only repaints and returns 1.
    if (request.closing) {
        update();
        return 1;
    }
    // Each unchecked option turns on its opposite flag: no match case ignores case, no whole word
    // allows partial matches, and searching up sets backwards.
    const int flags =
        (request.matchCase ? 0 : CUGMem::kFindIgnoreCase) | (request.wholeWord ? 0 : CUGMem::kFindPartial) |
        (request.searchDown ? 0 : CUGMem::kFindBackwards) | (m_findAllColumns ? CUGMem::kFindAllColumns : 0);
    auto replaceCurrent = [&] {
        SetCellText(m_GI->m_currentCol, m_GI->m_currentRow, request.replaceText);
        RepaintCell(m_GI->m_currentCol, m_GI->m_currentRow);
    };
    // Replace acts on the current cell before the next match is sought; with no find text, nothing
    // more happens.
    if (request.replaceCurrent || request.replaceAll)
        replaceCurrent();
    if (request.findText.isEmpty())
        return 0;

    bool found = findNext(request.findText, flags);
    if (request.replaceAll) {
        // One pass over the grid at most: a replacement that still holds the text is found
        // again, and the search would never fail.
        const int firstCol = m_GI->m_currentCol;
        const int firstRow = m_GI->m_currentRow;
        // Example: a 5 by 4 grid allows at most 20 replacements, and reaching the first match
        // again also ends the loop.
        const qint64 limit = qint64(m_GI->m_colCount) * m_GI->m_rowCount;
        for (qint64 replaced = 0; found && replaced < limit; ++replaced) {
            replaceCurrent();
            found = findNext(request.findText, flags);
            if (found && m_GI->m_currentCol == firstCol && m_GI->m_currentRow == firstRow)
                return 0;
        }
    }
    if (!found) {
        // The notice opens without blocking and deletes itself when closed. Its parent is the find
        // dialog when there is one.
        auto *box = new QMessageBox(QMessageBox::Information, QStringLiteral("Not Found"),
                                    QStringLiteral("Item not found"), QMessageBox::Ok,
                                    request.dialog ? request.dialog : this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    }
    return 0;
}

#include "moc_UGCtrl.cpp"
