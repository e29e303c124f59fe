/*
 * Gives the Standard parameter dialog, which is the shared parameter dialog opened with the
 * Standard kind.
 */
#include "testpages/StandardDlg.h"

CStandardDlg::CStandardDlg(QWidget *parent) : CParameterDlg(Kind::Standard, parent) {}

#include "moc_StandardDlg.cpp"
