/*
 * A parameter dialog whose only own setting is the Dynamic kind.
 */
#include "testpages/DynamicDlg.h"

CDynamicDlg::CDynamicDlg(QWidget *parent) : CParameterDlg(Kind::Dynamic, parent) {}

#include "moc_DynamicDlg.cpp"
