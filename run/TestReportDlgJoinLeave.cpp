// The Join/Leave delay procedure: the delay from each join or leave to the first or last frame.
#include "run/TestReportDlg.h"

#include "engine/EngineHost.h"
#include "engine/EngineUtils.h"
#include "engine/IGMPTestPlan.h"
#include "engine/PlanHostCalls.h"
#include "engine/PlanPortLookup.h"
#include "engine/Session.h"
#include "engine/TestPageHooks.h"
#include "engine/WaitClock.h"
#include "run/ProcedureSupport.h"

#include <algorithm>
#include <cmath>

using namespace std::chrono_literals;

using ProcedureSupport::dashLine;
using ProcedureSupport::millisecondsOf;
using ProcedureSupport::secondsAfterStart;
using TestPlanSupport::demoMode;
using TestPlanSupport::failureStatus;
using TestPlanSupport::log;
using TestPlanSupport::portText;
using TestPlanSupport::status;
using TestPlanSupport::statusText;

namespace {

// The waits' clock counts whole milliseconds: a span read on it may have lasted up to a step more or less.
constexpr std::chrono::milliseconds kClockStep{1};
// Traffic that still flows reaches a capture within this of its end: the test's 64-byte frames at full
// load follow one another within 67.2 us even at 10 Mbit/s.
constexpr std::chrono::milliseconds kFrameGapBound{1};

// The time stamps count 40 ns ticks on a 32-bit counter, which wraps every 171.8 s.
constexpr std::int64_t kStampWrap = std::int64_t(1) << 32;
constexpr std::int64_t kNanosecondsPerTick = 40;

std::int64_t ticksOf(std::chrono::milliseconds span)
{
    return std::chrono::nanoseconds(span).count() / kNanosecondsPerTick;
}

} // namespace

bool CTestReportDlg::PerformJoinLeaveDelayTest()
{
    CIGMPTestPlan &plan = Plan();
    JoinLeavePageHooks *page = EngineHost::instance().joinLeavePage;
    TxStopTimer.stop();
    Results.Ran[TestJoinLeave] = 1;
    plan.FillPortLists();
    plan.FrameSize = 64;
    if (!checkLinks(kLinkCheckLine, "Check_Link"))
        return false;
    if (!learnWithPortGroup(QStringLiteral("* Start learning procedure of all ports.")))
        return false;
    if (page)
        page->ShowResults(plan);
    statusText("* Start Join Delay Test");
    if (demoMode())
        WaitPumpingAbortable(1s);

    const bool skipped = TestPlanSupport::hardwareSkipped();
    const std::uint32_t seconds = secondsAfterStart(plan);
    const bool sendsLeaves = plan.IgmpVersion == 2 || plan.IgmpVersion == 3;
    for (std::uint32_t trial = 0; trial < plan.NumberOfTrials; ++trial) {
        if (stopped())
            return false;
        // The page follows each measurement. A trial cut short puts back every delay and average the
        // trials before it left (the page as laid out, "n/a", in the first), for the run's end to mark.
        TrialKeeper keeper(*this);
        if (page)
            keeper.onCut([page, kept = page->DelaysShown()] { page->ShowDelays(kept); });
        if (plan.MeasureFlags & 1) {
            log(QString::asprintf(
                "* ===============             Test Trail - %d            ===============\n",
                int(trial + 1)));
            log(QStringLiteral("* Join Group from Host Port...\n"));
            statusText("* Join Group from Host Port...");
            // Each chassis call the delays rest on is a step: the senders tell their own refusal.
            if (!plan.SendTimestampedJoinsFromSources())
                return false;
            log(QStringLiteral("* Send packet from Host Port...\n"));
            statusText("* Send packet from Host Port...");
            if (!plan.StartTestPairTraffic(64)) {
                failureStatus(trafficStartFailureKey());
                return false;
            }
            WaitPumpingAbortable(millisecondsOf(plan.DelayAfterStart));
            const std::chrono::milliseconds captureStart = WaitClock::timeLine();
            if (!plan.StartRxCapture(0)) {
                failureStatus("Stat_Start_Capture_Fail");
                return false;
            }
            statusText("* Join Group from Client Port...");
            const std::chrono::milliseconds joinsSending = WaitClock::timeLine();
            if (!plan.SendTimestampedJoinsFromHosts())
                return false;
            const std::chrono::milliseconds joinsSent = WaitClock::timeLine();
            for (std::uint32_t second = 0; second < seconds; ++second) {
                if (stopped())
                    return false;
                WaitPumpingAbortable(1s);
            }
            statusText("* Collect Data of Time Stamp...");
            if (!plan.StopRxCapture(0) || !plan.StopRxCaptureNext()) {
                failureStatus("Stat_Stop_Capture_Fail");
                return false;
            }
            // The capture keeps its first frame, which came after its start and before its stop.
            const std::chrono::milliseconds ranAfter = WaitClock::timeLine() - joinsSending + kClockStep;
            const CaptureReach reach{joinsSent - captureStart + kClockStep, ranAfter, ranAfter};
            WaitPumpingAbortable(1s);
            // A Stop or a lost chassis while the time stamps came in: no delay is measured.
            if (stopped())
                return false;
            if (TimeStampsArrived)
                TimeStampsArrived(true);
            if (skipped && page)
                page->FillSyntheticDelayStamps(plan, 1);
            log(QStringLiteral("* Result :  \n\n"));
            log(dashLine());
            log(QStringLiteral("* RxPort              Join delay                \n"));
            log(dashLine());
            printDelayTable(true, reach);
            log(QStringLiteral("* Finish Join Group Delay Test...\n"));
        }
        statusText("* Start Group Leave Delay Test");
        if (plan.MeasureFlags & 2) {
            if (!demoMode() && !plan.ClearTimestamps()) {
                failureStatus("Stat_Send_Multicast_Fail");
                return false;
            }
            statusText("* Join Group from All Ports...");
            log(QStringLiteral("* Join Group from All Ports...\n"));
            if (!plan.SendJoinAll(1)) {
                failureStatus("Stat_Send_Join_Fail");
                return false;
            }
            log(QStringLiteral("* Send packet from Host Port...\n"));
            statusText("* Send packet from Host Port...");
            if (!plan.StartTestPairTraffic(64)) {
                failureStatus(trafficStartFailureKey());
                plan.ClearPortLists();
                return false;
            }
            const std::chrono::milliseconds captureStart = WaitClock::timeLine();
            if (!plan.StartRxCapture(1)) {
                failureStatus("Stat_Start_Capture_Fail");
                return false;
            }
            log(QStringLiteral("* Leave Group from all Client Ports...\n"));
            statusText("* Leave Group from all Client Ports...");
            const std::chrono::milliseconds leavesSending = WaitClock::timeLine();
            if (!plan.SendTimestampedLeavesFromHosts())
                return false;
            const std::chrono::milliseconds leavesSent = WaitClock::timeLine();
            // The traffic is a count of frames that lasts the test's duration from its start, which the
            // capture starts take their share of.
            const std::chrono::milliseconds surelyFlowed =
                plan.TrafficStartAsked + std::chrono::seconds(plan.TestDuration) - leavesSent - kClockStep;
            WaitPumpingAbortable(millisecondsOf(seconds));
            statusText("* Collect Data of Time Stamp...");
            const std::chrono::milliseconds surelyRan = WaitClock::timeLine() - leavesSent - kClockStep;
            if (!plan.StopRxCapture(1)) {
                failureStatus("Stat_Stop_Capture_Fail");
                return false;
            }
            // The capture keeps its last frame. One at the capture's end tells only that the traffic still
            // flowed when it stopped (a membership no leave ends, a leave slower than the capture), and one
            // at the traffic's own end only that the traffic ran out first: a delay is one that ends a
            // frame gap before the least time both the capture and the traffic surely ran after the leaves.
            const CaptureReach reach{leavesSent - captureStart + kClockStep,
                                     WaitClock::timeLine() - leavesSending + kClockStep,
                                     std::min(surelyRan, surelyFlowed) - kFrameGapBound};
            WaitPumpingAbortable(3s);
            if (stopped())
                return false;
            if (TimeStampsArrived)
                TimeStampsArrived(false);
            if (skipped && page)
                page->FillSyntheticDelayStamps(plan, 0);
            log(QStringLiteral("* Result :  \n\n"));
            log(dashLine());
            log(QStringLiteral("* RxPort              Leave Delay                \n"));
            log(dashLine());
            printDelayTable(false, reach);
            log(QStringLiteral("* Finish Leave Group Delay Test...\n"));
        }
        keeper.finish();
        if (trial + 1 == plan.NumberOfTrials)
            stepJudged();
        // The trial ends with no membership left, the sources' included: the leave measurement leaves
        // only the hosts, and the next test must not receive on a port this one joined.
        if (sendsLeaves && !plan.SendLeaveAll(1)) {
            failureStatus("Stat_Send_Leave_Fail");
            return false;
        }
        if (!(plan.MeasureFlags & 2))
            WaitPumpingAbortable(millisecondsOf(seconds));
    }
    return true;
}

void CTestReportDlg::printDelayTable(bool join, const CaptureReach &reach)
{
    const CIGMPTestPlan &plan = Plan();
    JoinLeavePageHooks *page = EngineHost::instance().joinLeavePage;
    const int column = join ? JoinLeavePageHooks::kJoinColumn : JoinLeavePageHooks::kLeaveColumn;
    // Whether a difference of the stamps, in ticks modulo the counter's wrap, is a delay the capture could
    // have seen. Each reading of it within the capture's reach (the difference give or take whole wraps:
    // a capture may run longer than the counter takes to wrap) must tell the same. One ahead of the
    // report (a group forwarded before the report went out) or one past the longest delay the capture
    // tells (traffic still flowing at its end) is no delay. Of readings that are all delays, the shortest
    // is taken.
    const std::int64_t before = ticksOf(reach.before);
    const std::int64_t after = ticksOf(reach.after);
    const std::int64_t longest = ticksOf(reach.longest);
    const auto seen = [&](std::int64_t ticks) {
        if (ticks == 0 || ticks > longest || ticks - kStampWrap > -before)
            return false;
        for (std::int64_t reading = ticks + kStampWrap; reading <= after; reading += kStampWrap) {
            if (reading > longest)
                return false;
        }
        return true;
    };
    double sum = 0;
    double count = 0;
    int row = 0;
    for (const UtTestPort &source : plan.SourcePorts) {
        const UtPortRecord *sourceRecord = g_Session.RecordOf(source);
        const std::uint8_t pair = sourceRecord ? sourceRecord->SourcePair : 0;
        ++row; // the pair's heading row
        for (const UtPortRecord &record : g_Session.Ports) {
            if (!IsHostOfPair(record, pair))
                continue;
            const int index = LookupPortIndex(record.CID, g_Session.PortIndex, record.BID, record.PID);
            const UtDelayStamp stamp = index >= 0 && std::size_t(index) < g_Session.DelayStamps.size()
                                           ? g_Session.DelayStamps[std::size_t(index)]
                                           : UtDelayStamp{};
            const std::uint32_t tx = stamp.TxStamp;
            const std::uint32_t rx = stamp.RxStamp;
            // The delay is the stamps' difference modulo the counter's wrap, which reads right across
            // it. A stamp of 0 is one that never came.
            const std::int64_t ticks = std::uint32_t(rx - tx);
            const bool measured = tx != 0 && rx != 0 && seen(ticks);
            const double delay = double(ticks) * 0.04 / 1000;
            const QString port = portText({record.CID, record.BID, record.PID});
            QString cell;
            if (measured) {
                cell = QString::asprintf(join ? "%.2f ms " : "%.2f ms", delay);
                sum += delay;
                count += 1;
                log(QStringLiteral("* ") + port +
                    QString::asprintf("       --      %.2f ms ,TX : %X   ,  RX:  %X\n", delay, tx, rx));
            } else {
                cell = QStringLiteral("n/a");
                log(QStringLiteral("* ") + port +
                    (join ? QStringLiteral("       --      n/a\n")
                          : QString::asprintf("       --      n/a, ,TX : %X   ,  RX:  %X \n", tx, rx)));
            }
            if (page)
                page->SetDelayCell(row, column, cell);
            ++row;
        }
    }
    const char *name = join ? "Join" : "Leave";
    log(dashLine());
    if (count > 0) {
        const double average = std::trunc(sum / count * 100) / 100;
        if (page)
            page->SetAverageText(column, QString::asprintf("%.2f ms", average));
        log(QString::asprintf("* Average %s Group Delay  :   %.2f  ms \n", name, average));
    } else {
        if (page)
            page->SetAverageText(column, QStringLiteral("N/A"));
        log(QString::asprintf("* Average %s Group Delay  :   N/A  \n", name));
    }
}
