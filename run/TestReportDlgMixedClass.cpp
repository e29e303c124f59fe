// The Mixed Class throughput procedure: joins, the mixed multicast and unicast traffic, and the judgement
// of every class.
#include "run/TestReportDlg.h"

#include "engine/EngineUtils.h"
#include "engine/IGMPTestPlan.h"
#include "engine/PlanHostCalls.h"
#include "engine/RateSearch.h"
#include "engine/TrialJudge.h"
#include "reports/CounterLog.h"
#include "reports/ReportMixClass.h"
#include "run/ProcedureSupport.h"

using namespace std::chrono_literals;

using ProcedureSupport::recordsPutBack;
using ProcedureSupport::trialLine;
using TestPlanSupport::failureStatus;
using TestPlanSupport::log;
using TestPlanSupport::status;

// Runs the mixed class procedure: a link check, joins to all ports, then per trial a rate search
// driven by the steps below, and finally leaves and the stop timer.
bool CTestReportDlg::PerformMixedClassTest()
{
    CIGMPTestPlan &plan = Plan();
    PrologueOptions start;
    start.linkCheckLine = "* Checking link status of all ports...";
    start.waitAfterLearningMs = 1000;
    if (!startProcedure(TestMixClass, start))
        return false;
    log(QStringLiteral("* Start Join Group of all ports ..."));
    status("Stat_Send_Join");
    if (!plan.SendJoinAll(1)) {
        failureStatus("Stat_Send_Join_Fail");
        return false;
    }
    log(QStringLiteral("Done!\n"));
    waitAfterJoin();

    // The steps feed runRepetitions: refreshJoins counts as a success when SendJoinNic returns
    // nonzero; readAndJudge stops the counters, reads them and judges with the MixedClass variant;
    // keepRecords copies the page pointer so that it can put the records back.
    const RepetitionSteps steps{
        .page = MixClassPage,
        .passedRateColumn = CReportMixClass::kPassedRateColumn,
        .chartStep = frameSizeIndex(),
        .searchTexts = &RateSearch::kMixedClassTexts,
        .counters = UtResultSet::MixedClass,
        .refreshJoins = [&plan] { return plan.SendJoinNic(1) != 0; },
        .readAndJudge =
            [this, &plan] {
                // A failed stop or read returns Unread before any row is updated.
                if (!plan.StopGroupCounters(1) || !ReadCounters())
                    return TrialJudge::Verdict::Unread;
                status("Stat_Print_Counter");
                WaitPumpingAbortable(500ms);
                // A Stop or a lost chassis while the counters came in: what arrived is no result.
                if (stopped())
                    return TrialJudge::Verdict::Stopped;
                CounterPage->UpdateCounterRows(plan);
                TrialJudge::CollectHostCounters(plan, plan.FrameSize);
                status("Stat_Judgement_result");
                return TrialJudge::PrintAndJudge(TrialJudge::Variant::MixedClass, plan,
                                                 [this] { return stopped(); });
            },
        .keepRecords = [page = MixClassPage] { return recordsPutBack(page); },
    };
    for (std::uint32_t trial = 0; trial < plan.NumberOfTrials; ++trial) {
        if (stopped())
            return false;
        log(QStringLiteral("* \n"));
        log(trialLine(trial + 1, plan.FrameSize));
        // When runRepetitions fails, the procedure ends at once with no leaves.
        if (!runRepetitions(trial, steps))
            return false;
    }
    stepJudged();

    // This status is shown for every IGMP version, even though leaves go out only for versions 2
    // and 3.
    status("Stat_Send_Leave");
    if ((plan.IgmpVersion == 2 || plan.IgmpVersion == 3) && !plan.LeaveGroups()) {
        failureStatus("Stat_Send_Leave_Fail");
        return false;
    }
    // A Stop or a lost chassis after the last measurement, as the leaves went out: the test is not told
    // complete.
    if (stopped())
        return false;
    // The stop timer starts only on this successful path, once the last Stop check has passed.
    TxStopTimer.start(1000);
    log(QStringLiteral("* Mixclass throughput Test Complete...\n\n"));
    return true;
}
