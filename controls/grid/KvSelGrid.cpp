/*
 * A port-list grid with a fourth column, between name and key, holding a drop list of the speeds a
 * port type offers.
 */
#include "controls/grid/KvSelGrid.h"

CKvSelGrid::CKvSelGrid(QWidget *parent) : CKvPortlistGrid(parent) {}

QString CKvSelGrid::SpeedChoices(int portTypeCode)
{
    // Choices are separated by newlines; codes 1, 2 and 4 have their own lists, and any other code
    // gets 100M and 10M.
    switch (portTypeCode) {
    case 1:
        return QStringLiteral("1G\n 100M\n  10M\n");
    case 2:
        return QStringLiteral("1G\n");
    case 4:
        return QStringLiteral("10G\n");
    default:
        return QStringLiteral("100M\n 10M\n");
    }
}

int CKvSelGrid::AddCheckRow(int row, const QString &text, int checked, const QFont *font, int value)
{
    return CKvPortlistGrid::AddCheckRow(row, text, checked, font, value);
}

int CKvSelGrid::SetRowSpeedChoices(int row, int portTypeCode, const QString &current)
{
    CUGCell cell;
    // The label carries the choices and the text the current one; an empty current leaves Text
    // unflagged, so GetRowSpeed then returns 0.
    cell.m_properties = CellProp::CellType | CellProp::Label | CellProp::DataType;
    cell.m_cellTypeIndex = CellTypeDropList;
    cell.m_label = SpeedChoices(portTypeCode);
    cell.m_dataType = CellData::Text;
    if (!current.isEmpty()) {
        cell.m_text = current;
        cell.m_properties |= CellProp::Text;
    }
    if (WriteCell(m_speedCol, row, &cell) != 0 || RepaintCell(m_speedCol, row) != 0)
        return 0;
    return 1;
}

int CKvSelGrid::GetRowSpeed(int row, QString &text)
{
    CUGCell cell;
    if (ReadCell(m_speedCol, row, &cell) != 0 || !cell.Has(CellProp::Text))
        return 0;
    text = cell.m_text;
    return 1;
}

void CKvSelGrid::HookSetUpGrid()
{
    // The base set-up runs first; its three-column layout is then replaced, and the speed column
    // is given 60 pixels.
    CKvPortlistGrid::HookSetUpGrid();
    m_colCount = 4;
    m_nameCol = 0;
    m_speedCol = 1;
    m_keyCol = 2;
    m_modelCol = 3;
    SetColumnCount(m_colCount);
    ChangeColumnWidth(m_nameCol, 140);
    ChangeColumnWidth(m_keyCol, 0);
    ChangeColumnWidth(m_modelCol, 0);
    ChangeColumnWidth(m_speedCol, 60);
}

#include "moc_KvSelGrid.cpp"
