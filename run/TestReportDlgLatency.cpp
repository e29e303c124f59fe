// The Latency procedure: one rate of one frame size, with the per-host latency lines and result cells.
#include "run/TestReportDlg.h"

#include "engine/EngineUtils.h"
#include "engine/IGMPTestPlan.h"
#include "engine/PlanHostCalls.h"
#include "engine/PlanPortLookup.h"
#include "engine/Session.h"
#include "engine/TrialJudge.h"
#include "reports/CounterLog.h"
#include "reports/ReportLatency.h"
#include "run/ProcedureSupport.h"

using namespace std::chrono_literals;

using ProcedureSupport::dashLine;
using ProcedureSupport::recordsPutBack;
using ProcedureSupport::sourceOfPair;
using ProcedureSupport::trialLine;
using TestPlanSupport::demoMode;
using TestPlanSupport::failureStatus;
using TestPlanSupport::log;
using TestPlanSupport::portText;
using TestPlanSupport::status;

// Runs the latency procedure at one rate. It joins once, then each trial clears the counters,
// starts the pair traffic, refreshes the latency columns every second, reads the counters, and
// fills the latency table and cells. Any failure or Stop returns false; true comes only after
// every trial and, for IGMPv2 or v3, the leaves.
bool CTestReportDlg::PerformLatencyTest(double rate)
{
    CIGMPTestPlan &plan = Plan();
    // Learning reports its status, waits 1000 ms after learning and 100 ms between steps, and a
    // failed step is logged.
    PrologueOptions start;
    start.learningLine = "* Start learning procedure for all ports.";
    start.learningStatus = true;
    start.waitAfterLearningMs = 1000;
    start.pauseBetweenStepsMs = 100;
    start.logsFailedStep = true;
    if (!startProcedure(TestLatency, start))
        return false;
    log(QStringLiteral("* Start Join Group for all ports."));
    status("Stat_Send_Join");
    // The joins go out once, before the first trial; the trials only refresh them.
    if (!plan.SendJoinPerPort()) {
        failureStatus("Stat_Send_Join_Fail", QStringLiteral("Join Group Fail"));
        return false;
    }
    WaitPumpingAbortable(100ms);

    for (std::uint32_t trial = 0; trial < plan.NumberOfTrials; ++trial) {
        if (stopped())
            return false;
        // A trial cut short puts back the figures of the rate's trials before it, which the run's end
        // marks, and the chart.
        TrialKeeper keeper(*this);
        // Each host has two cells kept, measured and compensated, in the current step's rows.
        for (const ResultCell &cell : latencyCells())
            keeper.keepCell(cell.page, cell.row, cell.column, true);
        keepChart(keeper, LatencyPage, LatencyPage->CurrentStep, recordsPutBack(LatencyPage));
        log(QStringLiteral("* \n"));
        log(trialLine(trial + 1, plan.FrameSize));
        TrialSeconds = 0;
        // The rate is set again in every trial, so each trial of this call sends at the same rate.
        plan.CurrentRate = rate;
        // One repetition per trial, lasting TestDuration seconds, gives the block of rows whose
        // range is recorded at the trial's end.
        CounterPage->InsertTrialRows(plan, QString(), trial, 1, plan.TestDuration);
        status("Stat_Clear_Counter");
        if (!plan.ClearAllCounters()) {
            failureStatus("Stat_Clear_Counter_Fail", QStringLiteral("ReSetAllCounterState Fail"));
            return false;
        }
        if (!SetStreamCounters(plan, 1)) {
            log(QStringLiteral("SetAllStreamCounterGroup"));
            return false;
        }
        WaitPumpingAbortable(20ms);
        status("Stat_Fill_AddEntty");
        // A failed start also clears the plan's port lists before returning.
        if (!plan.StartTestPairTraffic(plan.FrameSize)) {
            failureStatus(trafficStartFailureKey(), QStringLiteral("FillAddEntry_Multicast Fail"));
            plan.ClearPortLists();
            return false;
        }
        if (!startTrialCounters())
            return false;
        // Every return inside the seconds loop stops this timer first, and so does the normal exit
        // below, so it never runs past the trial.
        LatencyTimer.start(1000);
        for (std::uint32_t second = 0; second < plan.TestDuration; ++second) {
            if (stopped()) {
                LatencyTimer.stop();
                return false;
            }
            WaitPumpingAbortable(1s);
            // Joins are refreshed every fifth second, but never at second 0: with TestDuration 12
            // that is at seconds 5 and 10.
            if (second != 0 && second % 5 == 0 && !plan.SendJoinNicLatency()) {
                LatencyTimer.stop();
                failureStatus("Stat_Send_Join_Fail", QStringLiteral("Join Group Fail"));
                return false;
            }
            TickTestProgress();
            // The callback is optional and is called only when one is set.
            if (LatencySamplesArrived)
                LatencySamplesArrived();
            CounterPage->UpdateLatencyColumns(plan);
        }
        LatencyTimer.stop();
        WaitPumpingAbortable(500ms);
        if (stopped())
            return false;
        if (!plan.StopGroupCounters(1) || stopped())
            return false;
        status("Stat_Read_Counter");
        if (!ReadCounters())
            return false;
        WaitPumpingAbortable(1s);
        // A Stop or a lost chassis while the counters came in: what arrived is no result.
        if (stopped())
            return false;
        status("Stat_Judgement_result");
        CounterPage->UpdateCounterRows(plan);
        CounterPage->UpdateLatencyColumns(plan);
        TrialJudge::CollectHostCounters(plan, plan.FrameSize);
        // The table shows what arrived; the latency figures are the result, there is no verdict.
        if (TrialJudge::PrintAndJudge(TrialJudge::Variant::Scale, plan, [this] { return stopped(); }) ==
            TrialJudge::Verdict::Stopped)
            return false;
        printLatencyTable();
        log(QStringLiteral("* \n"));
        LatencyPage->CollectResults();
        LatencyPage->BuildChartArrays();
        showJudgedRate(LatencyPage, rate);
        showTrialOnChart(LatencyPage, LatencyPage->CurrentStep);
        log(QStringLiteral("* Forwarding Latency Test Complete...\n\n"));
        // The rows from FirstRow to LastRow are recorded under the frame size, and the next
        // trial's rows begin just after them.
        Results.Counters[UtResultSet::Latency].push_back(
            {plan.FrameSize, CounterPage->FirstRow, CounterPage->LastRow});
        CounterPage->FirstRow = CounterPage->LastRow + 1;
        // Reached only by a trial that ran to its end; every earlier return leaves the keeper
        // unfinished.
        keeper.finish();
    }
    stepJudged();

    // Leaves are sent only for IGMP versions 2 and 3; other versions return true without them.
    if ((plan.IgmpVersion == 2 || plan.IgmpVersion == 3) && !plan.LeaveGroups()) {
        failureStatus("Stat_Send_Leave_Fail", QStringLiteral("Send Leave Fail"));
        return false;
    }
    return true;
}

// Two cells per host, e.g. three hosts give six cells, all in the current step's rows.
std::vector<CTestReportDlg::ResultCell> CTestReportDlg::latencyCells() const
{
    std::vector<ResultCell> cells;
    for (std::size_t hostIndex = 0; hostIndex < Plan().HostPorts.size(); ++hostIndex) {
        const int row = LatencyPage->ResultRow(LatencyPage->CurrentStep, hostIndex);
        for (const int column : {CReportLatency::kMeasuredColumn, CReportLatency::kCompensatedColumn})
            cells.push_back({LatencyPage, row, column});
    }
    return cells;
}

void CTestReportDlg::printLatencyTable()
{
    const CIGMPTestPlan &plan = Plan();
    log(dashLine());
    log(QStringLiteral(
        "* Tx Port            RxPort               RxPkts             Avg. Latency           Max. "
        "Latency          Min. Latency       \n"));
    log(dashLine());
    // Only pairs marked 1 are printed, and under each pair only its own hosts.
    for (std::size_t index = 0; index < kMaxTestPairs; ++index) {
        if (plan.PairSelected[index] != 1)
            continue;
        // Pair numbers start at 1: index 0 is pair 1.
        const auto pair = std::uint8_t(index + 1);
        const UtTestPort *source = sourceOfPair(plan, pair);
        // A pair without a source is printed with a default port id.
        const UtPortId sourceId = source ? source->Id : UtPortId{};
        for (std::size_t hostIndex = 0; hostIndex < plan.HostPorts.size(); ++hostIndex) {
            const UtTestPort &host = plan.HostPorts[hostIndex];
            if (!IsHostOfPair(host, pair))
                continue;
            // The figures are those of every trial of the rate so far: the runner clears them per rate.
            const double average = host.LatencyCount ? host.LatencySum / host.LatencyCount : 0;
            const double max = host.LatencyMax;
            const double min = host.LatencyMin;
            const int row = LatencyPage->ResultRow(LatencyPage->CurrentStep, hostIndex);
            // The cells read max/min/average, for example "12.00/3.50/7.50", while the log line
            // lists average, max, min.
            writeResultCell(LatencyPage, row, CReportLatency::kMeasuredColumn,
                            QString::asprintf("%.2f/%.2f/%.2f", max, min, average));
            writeResultCell(LatencyPage, row, CReportLatency::kCompensatedColumn,
                            QString::asprintf("%.2f/%.2f/%.2f", CompensatedLatency(host, max),
                                              CompensatedLatency(host, min),
                                              CompensatedLatency(host, average)));
            log(QStringLiteral("*   ") + portText(sourceId) + QStringLiteral("     ") + portText(host.Id) +
                QString::asprintf(" %14llu", static_cast<unsigned long long>(host.RxMulticast)) +
                QString::asprintf("%20.2f          %20.2f       %20.2f\n", average, max, min));
        }
    }
}
