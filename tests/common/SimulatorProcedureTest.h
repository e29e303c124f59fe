// A procedure of the report window against the chassis simulator: the plan of SimulatorPlanTest run
// by a report window, from the first result row on.
#pragma once

#include "common/ReportPageLayout.h"
#include "common/SimulatorPlanTest.h"
#include "reports/ReportSources.h"
#include "run/TestReportDlg.h"

#include <QLabel>

class SimulatorProcedureTest : public SimulatorPlanTest
{
protected:
    // SimulatorPlanTest::planPairOne, given to the report window.
    void planPairOne(const std::vector<std::uint8_t> &hosts, UnicastPort unicast = UnicastPort::None)
    {
        SimulatorPlanTest::planPairOne(hosts, unicast);
        report.SetPlan(&plan);
        run.ReportRow = ReportPage::kFirstResultRow;
    }

    // The page's grid laid out for the plan, as the runner leaves it.
    void layOut(ReportPage *page) { layOutForPlan(*page, plan); }

    // Join/Leave measuring both delays: 10 % of line rate for 3 s, the hosts joining 1 s after the start.
    void planJoinLeave()
    {
        plan.TestType = TestJoinLeave;
        plan.MeasureFlags = 3;
        plan.CurrentRate = 10;
        plan.TestDuration = 3;
        plan.DelayAfterStart = 1;
    }

    // The milliseconds an average label of the Join/Leave page shows ("1.00 ms").
    static double averageMs(const QLabel *label) { return label->text().chopped(3).toDouble(); }

    void TearDown() override
    {
        ReportSources::instance().reset();
        SimulatorPlanTest::TearDown();
    }

    CTestReportDlg report;
};
