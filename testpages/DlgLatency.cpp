/*
 * Latency test page built on the shared rate page. It fills the plan from the rate page, the
 * timing and the logged rate parameters, then from the chosen payload pattern, IGMP version and
 * three rate fields.
 */
#include "testpages/DlgLatency.h"

#include "engine/IGMPTestPlan.h"

#include <QComboBox>

CDlgLatency::CDlgLatency(QWidget *parent) : CRateTestPage({PortLayout::Standard, 4, true, 1}, parent) {}

void CDlgLatency::ApplyToTestConfig(CIGMPTestPlan &plan)
{
    ApplyRatePage(plan);
    applyTiming(plan);
    LogRateParameters();
    plan.PayloadPattern = PayloadPatternOfIndex(PayloadCombo->currentIndex());
    plan.InitialRate = rateOf(InitialRateField);
    plan.MinRate = rateOf(MinRateField);
    plan.MaxRate = rateOf(MaxRateField);
    // Resolution is always 0 for this test.
    plan.Resolution = 0;
    plan.IgmpVersion = IgmpVersionOfIndex(IgmpVersionCombo->currentIndex());
}

#include "moc_DlgLatency.cpp"
