/*
 * A small fixed-size wait dialog whose bar shows no real progress: a 100 ms timer steps it by one
 * and wraps it past 100 back to 0, so the bar refills about every ten seconds until the dialog
 * goes.
 */
#include "app/DlgWaitProgress.h"

#include "app/LangMag.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

CDlgWaitProgress::CDlgWaitProgress()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_progress(new QProgressBar(this))
{
    setFixedSize(222, 75);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(g_LangMag.GetString(QStringLiteral("Wait_Stop_Test")), this));
    layout->addWidget(m_progress);
    connect(&m_stepTimer, &QTimer::timeout, this, &CDlgWaitProgress::OnTimer);
    m_stepTimer.start(100);
}

void CDlgWaitProgress::OnTimer()
{
    const int next = m_progress->value() + 1;
    // At 100 the next value, 101, is past the maximum, so the bar drops to 0.
    m_progress->setValue(next > m_progress->maximum() ? m_progress->minimum() : next);
}

#include "moc_DlgWaitProgress.cpp"
