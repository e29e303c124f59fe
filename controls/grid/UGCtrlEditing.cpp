// Repainting the grid's parts, in-place editing of a cell and the pop-up menu.
#include "controls/grid/UGCnrBtn.h"
#include "controls/grid/UGCtrl.h"
#include "controls/grid/UGDataSource.h"
#include "controls/grid/UGEditBase.h"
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
#include <algorithm>
#include <cmath>
#include <numeric>

void CUGCtrl::RepaintAllParts()
{
    // Nothing repaints while auto-redraw is off, while there is no current sheet, or while the
    // sheet's created flag is unset, so a program can batch many changes and repaint once
    // afterwards.
    if (!m_autoRedraw || !m_GI || !m_GI->m_createdFlag)
        return;
    m_grid->update();
    m_cornerButton->update();
    m_vScroll->Update();
    m_hScroll->Update();
    m_hint->update();
    m_tab->update();
    // The headings' repaint fits their outermost row and column to the heading size.
    m_topHdg->FitLastRowToHeight();
    m_sideHdg->FitLastColumnToWidth();
}

int CUGCtrl::RepaintCell(int col, int row)
{
    // A negative column is tested first, so the corner cell (-1, -1) repaints the side heading. A
    // heading always repaints whole; a grid cell is queued in the redraw list as a one-cell range.
    if (col < 0) {
        m_sideHdg->update();
    } else if (row < 0) {
        m_topHdg->update();
    } else {
        m_grid->m_redrawList.AddRange(col, row, col, row);
        m_grid->RepaintPending();
    }
    return 0;
}

int CUGCtrl::RepaintRow(int row)
{
    // The row is queued from column 0 to the last column of the current sheet, so every cell in it
    // repaints, not just the visible part.
    m_grid->m_redrawList.AddRange(0, row, m_GI->m_colCount - 1, row);
    m_grid->RepaintPending();
    return 0;
}

int CUGCtrl::SelectWholeRows()
{
    m_GI->m_highlightRow = 1;
    CUGMultiSelect *selection = m_GI->m_multiSelect.get();
    // Only the cell-block bit is swapped for the whole-row bit; every other selection-mode bit is
    // kept.
    const int mode = (selection->GetSelectMode() & ~CUGMultiSelect::kCellBlocks) | CUGMultiSelect::kWholeRows;
    selection->SetSelectMode(mode);
    m_GI->m_wholeRowSelect = 1;
    return 0;
}

void CUGCtrl::SetTrackingWindow(QWidget *window)
{
    m_trackingWindow = window;
}

void CUGCtrl::PlaceTrackingWindow()
{
    if (!m_trackingWindow)
        return;
    // The tracking window stands right of the grid, top-aligned with it, in its parent's coordinates.
    const QWidget *parent = m_trackingWindow->parentWidget();
    // A tracking window with no parent is a top-level window, so its position stays in global
    // coordinates.
    const QPoint topRight =
        parent ? parent->mapFromGlobal(mapToGlobal(QPoint(width(), 0))) : mapToGlobal(QPoint(width(), 0));
    UgRect oldRect = fromQRect(m_trackingWindow->geometry());
    UgRect newRect{topRight.x(), topRight.y(), topRight.x() + oldRect.width(),
                   topRight.y() + oldRect.height()};
    // The hook sees the old and new rectangles and may change the new one before it is applied. By
    // default the window keeps its size and only moves.
    HookTrackingWindowMoved(&oldRect, &newRect);
    m_trackingWindow->setGeometry(toQRect(newRect));
    m_trackingWindow->update();
}

// ---- In-place editing ----

int CUGCtrl::BeginCellEdit(int col, int row)
{
    // A second edit cannot start while one is open; it returns 1 and leaves the open edit as it
    // is.
    if (m_editing)
        return 1;
    // The flag is raised before the moves and hooks below run, so any BeginCellEdit they call
    // returns 1.
    m_editing = 1;
    // Every refusal below ends the edit before it began.
    auto refuse = [this](int code) {
        m_editing = 0;
        return code;
    };

    m_editCol = col;
    m_editRow = row;
    CUGMultiSelect *selection = m_GI->m_multiSelect.get();
    int left = 0, top = 0, right = 0, bottom = 0;
    // The range is read before the selection is cleared, so the old highlight can still be queued
    // for repaint. A selection that was exactly the cell being edited needs no repaint.
    const bool hadSelection = selection->GetTotalRange(&left, &top, &right, &bottom) == 0;
    selection->ClearAll();
    // The reported cell falls back to the current cell, now that no selection remains.
    m_GI->m_reportedCol = m_GI->m_currentCol;
    m_GI->m_reportedRow = m_GI->m_currentRow;
    if (hadSelection && (left != right || top != bottom || left != col || top != row)) {
        m_grid->m_redrawList.AddRange(left, top, right, bottom);
        m_grid->RepaintPending();
    }

    // A heading cell is never current; it is edited where it stands.
    const bool headingCell = col < 0 || row < 0;
    if (!headingCell && (col != m_GI->m_currentCol || row != m_GI->m_currentRow)) {
        // A move refused by a hook or the data source ends with 2. Every other refusal below ends
        // with 1.
        if (MoveCurrentCellTo(col, row) != 0)
            return refuse(2);
    }

    CUGCell cell;
    GetCellComposite(col, row, &cell);
    CUGCellType *cellType = GetCellTypeOfCell(col, row);
    if (!cellType->CanStartEdit(col, row, &cell))
        return refuse(1);

    UgRect rect;
    QWidget *parent = m_grid;
    if (col < 0) {
        m_sideHdg->GetCellRect(col, row, &rect);
        parent = m_sideHdg;
    } else if (row < 0) {
        m_topHdg->GetCellRect(col, row, &rect);
        parent = m_topHdg;
    } else {
        int cellCol = col, cellRow = row;
        GetCellRect(&cellCol, &cellRow, &rect);
    }
    --rect.right;
    --rect.bottom;
    cellType->AdjustEditArea(&rect);

    // Read-only is checked only after the cell type has had its CanStartEdit and AdjustEditArea
    // calls.
    if (cell.IsReadOnly())
        return refuse(1);

    // A cell with an edit mask takes the sheet's masked editor; any other cell takes the plain
    // editor. A sheet without that editor refuses the edit.
    QWidget *editor = cell.Has(CellProp::EditMask) ? m_GI->m_maskedEditCtrl : m_GI->m_editCtrl;
    if (!editor)
        return refuse(1);
    // The data source and the hook may each swap the editor through the pointer, or clear it to
    // refuse. A refusal repaints the cell.
    if (!m_GI->m_dataSource->MayStartEdit(col, row, &editor) || !HookMayStartEdit(col, row, &editor) ||
        !editor) {
        RepaintCell(col, row);
        return refuse(1);
    }

    const QString *shown = cell.GetDisplayText();
    // The text goes through the editor's user property, so any editor whose user property is a
    // string works. An editor without a user property starts with its old text.
    if (const QMetaProperty text = editor->metaObject()->userProperty(); text.isValid())
        text.write(editor, shown ? *shown : QString());
    // The cell's own font wins only when the cell has the font property and the pointer is set.
    // Otherwise the sheet default is used, and with neither the editor keeps its font.
    if (const QFont *font = cell.Has(CellProp::Font) && cell.m_font ? cell.m_font : m_GI->m_defFont)
        editor->setFont(*font);
    // Shown before it takes the focus: a hidden widget cannot take it.
    editor->setParent(parent);
    editor->setGeometry(toQRect(rect));
    editor->show();
    editor->setFocus();
    m_activeEditor = editor;
    return 0;
}

int CUGCtrl::EndCellEdit(int cancelled, const QString &editedText, int endKey, int nextCol, int nextRow)
{
    QString text = editedText;
    // A call with no edit open is handled as a cancel, so nothing is written and no next edit
    // begins.
    if (!m_editing)
        cancelled = 1;
    const int col = m_editCol;
    const int row = m_editRow;
    QWidget *editor = m_activeEditor;
    // If the data source answers anything but 1, or the hook answers 0, the result is 0 and the
    // edit stays open: the editor is still shown and the flag still set.
    if (m_GI->m_dataSource->MayFinishEdit(col, row, editor, text, cancelled) != 1 ||
        !HookEditFinished(col, row, editor, text, cancelled))
        return 0;
    if (editor)
        editor->hide();

    if (!cancelled && m_editing) {
        // The stored cell is read first, so its other properties survive and only the text and its
        // data type change.
        m_cell.ResetAllFields();
        ReadCell(col, row, &m_cell);
        const std::uint16_t dataType = m_cell.Has(CellProp::DataType) ? m_cell.m_dataType : CellData::Text;
        m_cell.AssignText(text);
        // Number, date and currency cells pass the new text through ChangeDataType. Any other
        // non-text type is only marked on the cell again.
        if (dataType == CellData::Number || dataType == CellData::Date || dataType == CellData::Currency) {
            m_cell.ChangeDataType(dataType);
        } else if (dataType != CellData::Text) {
            m_cell.m_dataType = dataType;
            m_cell.m_properties |= CellProp::DataType;
        }
        WriteCell(col, row, &m_cell);

        // A text wider than its column may run on into an empty neighbour.
        if (m_GI->m_overflow && col >= 0 && col < m_GI->m_colCount - 1 && editor) {
            CUGCell next;
            GetCellComposite(col + 1, row, &next);
            const QString *nextText = next.GetDisplayText();
            if (QFontMetrics(editor->font()).horizontalAdvance(text) > GetColumnWidth(col) &&
                (!nextText || nextText->isEmpty()))
                RepaintAllParts();
        }
    }

    const bool wasEditing = m_editing != 0;
    // The flag drops before the next BeginCellEdit, which would otherwise refuse the call as a
    // second edit.
    m_editing = 0;
    m_activeEditor = nullptr;
    // Only an edit ended by a key, in an editor on the cell area, moves on; heading edits never
    // do.
    if (wasEditing && endKey != 0 && editor && editor->parentWidget() == m_grid && m_GI->m_colCount > 0 &&
        m_GI->m_rowCount > 0) {
        int lastCol = 0, lastRow = 0;
        int originCol = nextCol, originRow = nextRow;
        // Moving on skips the rest of a joined block.
        if (FindJoinedBlock(&originCol, &originRow, &lastCol, &lastRow) == 0 &&
            (originCol != nextCol || originRow != nextRow)) {
            if (nextCol > col)
                nextCol = lastCol + 1;
            if (nextRow > row)
                nextRow = lastRow + 1;
        }
        // Moves wrap around: with 10 columns, a next column of 10 becomes 0 and -1 becomes 9. Rows
        // wrap the same way.
        if (nextCol < 0)
            nextCol = m_GI->m_colCount - 1;
        else if (nextCol > m_GI->m_colCount - 1)
            nextCol = 0;
        if (nextRow < 0)
            nextRow = m_GI->m_rowCount - 1;
        else if (nextRow > m_GI->m_rowCount - 1)
            nextRow = 0;
        // The next edit begins only when the data source answers exactly 1 and the hook agrees.
        // The result is 1 whether or not the next edit starts.
        if (m_GI->m_dataSource->MayMoveEditOn(col, row, &nextCol, &nextRow) == 1 &&
            HookEditMoveOn(col, row, &nextCol, &nextRow)) {
            BeginCellEdit(nextCol, nextRow);
            return 1;
        }
    }
    RepaintCell(col, row);
    return 1;
}

void CUGCtrl::AcceptCellEdit()
{
    // Only editors derived from CUGEditBase can be accepted this way; for any other editor this
    // does nothing.
    if (auto *editor = qobject_cast<CUGEditBase *>(m_activeEditor.data()); editor && m_editing)
        editor->acceptEdit();
}

// ---- Pop-up menu ----

int CUGCtrl::ShowPopupMenu(int col, int row, int section, QPoint *globalPoint)
{
    if (!m_GI->m_menuOn)
        return 1;
    if (!HookMayShowMenu(col, row, section))
        return 2;
    // On the sheet tabs the column and row are kept as given. Elsewhere a joined cell reports its
    // block's origin.
    if (section != SectionTabs)
        MoveToJoinOrigin(&col, &row);
    // The position is kept for OnCommand, which runs after the user picks an item.
    m_menuCol = col;
    m_menuRow = row;
    m_menuSection = section;
    // An empty menu cannot be shown.
    if (m_menu->actions().isEmpty())
        return 3;
    m_menu->popup(globalPoint ? *globalPoint : QPoint());
    return 0;
}

void CUGCtrl::OnCommand(int commandId)
{
    // Command numbers below kFirstMenuCommand are not passed to the hook.
    if (commandId >= kFirstMenuCommand)
        HookMenuCommand(m_menuCol, m_menuRow, m_menuSection, commandId);
}
