/*
 * A parameter dialog whose only own setting is the MaxThroughput kind.
 */
#include "testpages/MaxThroughputDlg.h"

CMaxThroughputDlg::CMaxThroughputDlg(QWidget *parent) : CParameterDlg(Kind::MaxThroughput, parent) {}

#include "moc_MaxThroughputDlg.cpp"
