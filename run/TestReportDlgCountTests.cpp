// The Aggregate and Scale Group procedures: the halving rate search over a growing client or group count.
#include "run/TestReportDlg.h"

#include "engine/EngineUtils.h"
#include "engine/IGMPTestPlan.h"
#include "engine/PlanHostCalls.h"
#include "engine/RateSearch.h"
#include "engine/TrialJudge.h"
#include "reports/CounterLog.h"
#include "reports/ReportAggregate.h"
#include "reports/ReportScale.h"
#include "run/ProcedureSupport.h"

using namespace std::chrono_literals;

using ProcedureSupport::recordsPutBack;
using ProcedureSupport::trialLine;
using TestPlanSupport::demoMode;
using TestPlanSupport::failureStatus;
using TestPlanSupport::log;
using TestPlanSupport::status;

// Runs the shared prologue with its learning status, then steps the client count from
// InitialClients to MaxClients one at a time. For each count it sends the aggregate joins, waits,
// and runs the count trials. Under IGMPv2 or v3 it then sends the leaves and moves the report row
// down. Any failure or Stop returns false.
bool CTestReportDlg::PerformAggregateTest()
{
    CIGMPTestPlan &plan = Plan();
    PrologueOptions start;
    start.learningStatus = true;
    if (!startProcedure(TestAggregate, start))
        return false;

    // A u8 count: the loop variable is wider so that a maximum of 255 ends.
    for (unsigned clients = plan.InitialClients; clients <= plan.MaxClients; ++clients) {
        const auto count = std::uint8_t(clients);
        // The plan keeps the client count under test so the aggregate calls and pages that follow
        // can read it.
        plan.AggregateTrial = count;
        status("Stat_Send_Join");
        if (!plan.SendJoinAggregate(count)) {
            failureStatus("Stat_Send_Join_Fail");
            return false;
        }
        waitAfterJoin();
        if (!runCountTrials(true, count))
            return false;
        // Only the trials of the last client count end the step, so stepJudged runs once per run,
        // after that count's trials.
        if (clients == plan.MaxClients)
            stepJudged();
        // IGMPv1 has no leave message, so only versions 2 and 3 send leaves; under v1 the joins
        // from one count stay in place while the next count runs.
        if ((plan.IgmpVersion == 2 || plan.IgmpVersion == 3) && !plan.SendLeaveAggregate(count)) {
            failureStatus("Stat_Send_Leave_Fail");
            return false;
        }
        // Each count fills one report row per source port, so the next count starts below them;
        // with 3 source ports, row 10 becomes 13.
        setReportRow(reportRow() + std::uint32_t(plan.SourcePorts.size()));
    }
    // A Stop or a lost chassis after the last measurement, as the leaves went out: the test is not told
    // complete.
    if (stopped())
        return false;
    log(QStringLiteral("* Aggregate Test Complete...\n\n"));
    TxStopTimer.start(1000);
    WaitPumpingAbortable(1s);
    return true;
}

// Follows the Aggregate procedure's shape over group counts, stepping by one from InitialGroups to
// MaxGroups. It waits a fixed 1 s after the joins and always sends leaves, whatever the IGMP
// version. It also pauses 10 ms before the next count's joins.
bool CTestReportDlg::PerformScaleGroupTest()
{
    CIGMPTestPlan &plan = Plan();
    PrologueOptions start;
    start.learningStatus = true;
    if (!startProcedure(TestScale, start))
        return false;

    // 64-bit so that a maximum of 2^32 - 1 ends.
    for (std::uint64_t groups = plan.InitialGroups; groups <= plan.MaxGroups; ++groups) {
        const auto count = std::uint32_t(groups);
        if (stopped())
            return false;
        plan.ScaleTrial = std::uint8_t(count);
        status("Stat_Send_Join");
        if (!plan.SendJoinAll(count)) {
            failureStatus("Stat_Send_Join_Fail");
            return false;
        }
        WaitPumpingAbortable(1s);
        if (!runCountTrials(false, count))
            return false;
        if (groups == plan.MaxGroups)
            stepJudged();
        if (!plan.SendLeaveAll(count)) {
            failureStatus("Stat_Send_Leave_Fail");
            return false;
        }
        setReportRow(reportRow() + std::uint32_t(plan.SourcePorts.size()));
        WaitPumpingAbortable(10ms);
    }
    // A Stop or a lost chassis after the last measurement, as the leaves went out: the test is not told
    // complete.
    if (stopped())
        return false;
    log(QStringLiteral("* Scale Group Forwarding Test Complete...\n\n"));
    TxStopTimer.start(1000);
    WaitPumpingAbortable(1s);
    return true;
}

// Builds one RepetitionSteps bundle for the current count and hands it to runRepetitions for each
// of the plan's trials. It returns false as soon as a Stop arrives or a repetition fails.
bool CTestReportDlg::runCountTrials(bool aggregate, std::uint32_t count)
{
    CIGMPTestPlan &plan = Plan();
    // Both page pointers are cast to the shared ReportCountPage base, so one code path serves
    // either procedure.
    ReportCountPage *page = aggregate ? static_cast<ReportCountPage *>(AggregatePage) : ScalePage;
    page->CurrentCount = count;
    const RepetitionSteps steps{
        .page = page,
        .passedRateColumn = ReportCountPage::kPassedRateColumn,
        .chartStep = page->StepOf(frameSizeIndex(), count),
        .searchTexts = &RateSearch::kAggregateTexts,
        .counters = aggregate ? UtResultSet::Aggregate : UtResultSet::ScaleGroup,
        .refreshJoins =
            [&plan, aggregate, count] {
                // A repetition refreshes the joins through the NIC senders, and a nonzero return
                // counts as success; the aggregate sender takes the count narrowed back to u8.
                return (aggregate ? plan.SendJoinNicAggregate(std::uint8_t(count))
                                  : plan.SendJoinNic(count)) != 0;
            },
        .readAndJudge = [this, aggregate] { return readCountCounters(aggregate); },
        .keepRecords = [page] { return recordsPutBack(page); },
    };
    // Trials are counted from zero here, and the log shows them from one.
    for (std::uint32_t trial = 0; trial < plan.NumberOfTrials; ++trial) {
        if (stopped())
            return false;
        if (aggregate)
            plan.TrialClients = count;
        log(QStringLiteral("* \n"));
        if (aggregate) {
            log(QString::asprintf(
                "* ===============        Current Client - %d, Max. Client %d         ===============\n",
                int(count), int(plan.MaxClients)));
        } else {
            log(QString::asprintf(
                "* ===============        Current Groups - %u, Max. Groups %u         ===============\n",
                count, plan.MaxGroups));
        }
        log(trialLine(trial + 1, plan.FrameSize));
        if (!runRepetitions(trial, steps))
            return false;
    }
    return true;
}

// Stops the group counters, reads them and waits 500 ms for them to arrive, then fills the counter
// rows and host counters and lets PrintAndJudge give the verdict. A Stop seen at any of its three
// checks gives Stopped; a failed stop or read gives Unread.
TrialJudge::Verdict CTestReportDlg::readCountCounters(bool aggregate)
{
    CIGMPTestPlan &plan = Plan();
    if (stopped())
        return TrialJudge::Verdict::Stopped;
    if (!plan.StopGroupCounters(1))
        return TrialJudge::Verdict::Unread;
    if (stopped())
        return TrialJudge::Verdict::Stopped;
    status("Stat_Read_Counter");
    if (!ReadCounters())
        return TrialJudge::Verdict::Unread;
    WaitPumpingAbortable(500ms);
    // A Stop or a lost chassis while the counters came in: what arrived is no result.
    if (stopped())
        return TrialJudge::Verdict::Stopped;
    // The branches differ only in when the judgement status appears: after the rows are updated
    // for Aggregate, before them for Scale.
    if (aggregate) {
        CounterPage->UpdateCounterRows(plan);
        TrialJudge::CollectHostCounters(plan, plan.FrameSize);
        status("Stat_Judgement_result");
    } else {
        status("Stat_Judgement_result");
        CounterPage->UpdateCounterRows(plan);
        TrialJudge::CollectHostCounters(plan, plan.FrameSize);
    }
    // PrintAndJudge gets stopped() as a callback so it can see a Stop while it prints.
    const TrialJudge::Verdict verdict =
        TrialJudge::PrintAndJudge(aggregate ? TrialJudge::Variant::Aggregate : TrialJudge::Variant::Scale,
                                  plan, [this] { return stopped(); });
    // Every host received every frame of every group: the device holds each group the joins reported.
    if (!aggregate && verdict == TrialJudge::Verdict::Pass)
        plan.Joined.NoteEveryGroupForwarded();
    return verdict;
}
