/*
 * A port-list grid whose set-up reapplies m_colCount, when not negative, after the base set-up.
 */
#include "controls/grid/KvAvlGrid.h"

CKvAvlGrid::CKvAvlGrid(QWidget *parent) : CKvPortlistGrid(parent) {}

void CKvAvlGrid::HookSetUpGrid()
{
    CKvPortlistGrid::HookSetUpGrid();
    if (m_colCount >= 0)
        SetColumnCount(m_colCount);
}

#include "moc_KvAvlGrid.cpp"
