// The Join/Leave delay procedure: the delay from each join or leave to the first or last frame.
#include "run/TestReportDlg.h"

#include "engine/EngineHost.h"
#include "engine/EngineUtils.h"
#include "engine/IGMPTestPlan.h"
#include "engine/LanguageText.h"
#include "engine/PlanHostCalls.h"
#include "engine/PlanPortLookup.h"
#include "engine/Session.h"
#include "engine/TestPageHooks.h"
#include "engine/WaitClock.h"
#include "run/ProcedureSupport.h"

#include <algorithm>
#include <cmath>
#include <set>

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

// A leave measured that went out while the record held its group under an IGMPv1 report, this long or
// more before that hold ended, shows the device held the group under none: the record's and the device's
// times of a report differ by far less.
constexpr std::chrono::milliseconds kHoldOutlastingLeaves = 1s;

// The traffic of a Join/Leave measurement is a count of frames that lasts the test's duration from its
// start, which came no earlier than it was asked.
std::chrono::milliseconds joinLeaveTrafficEnd(const CIGMPTestPlan &plan)
{
    return plan.TrafficStartAsked + std::chrono::seconds(plan.TestDuration);
}

// The group a Join/Leave host of the pair reports, host order; 0 for a pair the plan does not hold.
std::uint32_t joinLeavePairGroup(const CIGMPTestPlan &plan, std::uint8_t pair)
{
    if (pair < 1 || pair > plan.TestPairs.size())
        return 0;
    const std::uint8_t *group = plan.TestPairs[pair - 1].GroupIP;
    return std::uint32_t(group[0]) << 24 | std::uint32_t(group[1]) << 16 | std::uint32_t(group[2]) << 8 |
           group[3];
}

// The hosts whose membership of their pair's group the record holds, until when: the device forwards the
// group to them before their joins go out, to the membership's time-out. With `leavesIgnored`, only those
// whose group an IGMPv1 report holds, to the hold's end: the device ignores their leaves.
std::vector<UtHeldMembership> joinLeaveHostsHeld(CIGMPTestPlan &plan, bool leavesIgnored)
{
    std::vector<UtHeldMembership> hosts;
    for (const UtTestPort &host : plan.HostPorts) {
        const UtPortRecord *record = g_Session.RecordOf(host);
        const std::uint32_t group = joinLeavePairGroup(plan, record ? record->HostPair : 0);
        const std::optional<std::chrono::milliseconds> until =
            leavesIgnored ? plan.Joined.LeavesIgnoredUntil(host.Id, group)
                          : plan.Joined.HeldUntil(host.Id, group);
        if (until)
            hosts.push_back({host.Id, group, *until});
    }
    return hosts;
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
        // What the trial's joins saw the device hold, for its leaves.
        std::set<std::uint32_t> groupsForwardedAhead;
        if (page)
            keeper.onCut([page, kept = page->DelaysShown()] { page->ShowDelays(kept); });
        if (plan.MeasureFlags & 1) {
            log(QString::asprintf(
                "* ===============             Test Trail - %d            ===============\n",
                int(trial + 1)));
            log(QStringLiteral("* Join Group from Host Port...\n"));
            statusText("* Join Group from Host Port...");
            RecordedHosts recorded;
            recorded.reportsSince = WaitClock::timeLine();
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
            DelayCapture::Steps steps{.trafficEnd = joinLeaveTrafficEnd(plan)};
            steps.captureStarting = WaitClock::timeLine();
            if (!plan.StartRxCapture(0)) {
                failureStatus("Stat_Start_Capture_Fail");
                return false;
            }
            statusText("* Join Group from Client Port...");
            recorded.held = joinLeaveHostsHeld(plan, false);
            steps.reportsSending = WaitClock::timeLine();
            if (!plan.SendTimestampedJoinsFromHosts())
                return false;
            steps.reportsSent = WaitClock::timeLine();
            for (std::uint32_t second = 0; second < seconds; ++second) {
                if (stopped())
                    return false;
                WaitPumpingAbortable(1s);
            }
            statusText("* Collect Data of Time Stamp...");
            steps.captureStopping = WaitClock::timeLine();
            if (!plan.StopRxCapture(0) || !plan.StopRxCaptureNext()) {
                failureStatus("Stat_Stop_Capture_Fail");
                return false;
            }
            steps.captureStopped = WaitClock::timeLine();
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
            const UnmeasuredTrial joins = printDelayTable(true, steps, recorded);
            groupsForwardedAhead = joins.groupsForwardedAhead;
            tellUnmeasuredDelays(true, joins);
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
            DelayCapture::Steps steps{.trafficEnd = joinLeaveTrafficEnd(plan)};
            steps.captureStarting = WaitClock::timeLine();
            if (!plan.StartRxCapture(1)) {
                failureStatus("Stat_Start_Capture_Fail");
                return false;
            }
            log(QStringLiteral("* Leave Group from all Client Ports...\n"));
            statusText("* Leave Group from all Client Ports...");
            // Whether the device takes a leave is decided as it comes in: an IGMPv1 hold that ends while
            // the capture runs, or while the leaves go out, still had the leaves before its end ignored.
            const RecordedHosts recorded{.held = joinLeaveHostsHeld(plan, true),
                                         .reportsSince = WaitClock::timeLine(),
                                         .groupsHeldSeen = groupsForwardedAhead};
            steps.reportsSending = recorded.reportsSince;
            if (!plan.SendTimestampedLeavesFromHosts())
                return false;
            steps.reportsSent = WaitClock::timeLine();
            WaitPumpingAbortable(millisecondsOf(seconds));
            statusText("* Collect Data of Time Stamp...");
            steps.captureStopping = WaitClock::timeLine();
            if (!plan.StopRxCapture(1)) {
                failureStatus("Stat_Stop_Capture_Fail");
                return false;
            }
            steps.captureStopped = WaitClock::timeLine();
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
            tellUnmeasuredDelays(false, printDelayTable(false, steps, recorded));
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

CTestReportDlg::UnmeasuredTrial CTestReportDlg::printDelayTable(bool join, const DelayCapture::Steps &steps,
                                                                const RecordedHosts &recorded)
{
    CIGMPTestPlan &plan = Plan();
    JoinLeavePageHooks *page = EngineHost::instance().joinLeavePage;
    const int column = join ? JoinLeavePageHooks::kJoinColumn : JoinLeavePageHooks::kLeaveColumn;
    const DelayCapture::Kept kept = join ? DelayCapture::Kept::FirstFrame : DelayCapture::Kept::LastFrame;
    // Each host's reading, in the page's rows: the pair's heading row, then its hosts.
    struct HostReading
    {
        int row = 0;
        UtPortId id;
        std::uint32_t group = 0;
        UtDelayStamp stamp;
        DelayCapture::Result reading;
    };
    std::vector<HostReading> readings;
    const auto recordedHost = [&recorded](UtPortId id, std::uint32_t group) {
        const auto found =
            std::find_if(recorded.held.begin(), recorded.held.end(), [&](const UtHeldMembership &host) {
                return host.Port == id && host.Group == group;
            });
        return found == recorded.held.end() ? nullptr : &*found;
    };
    // The groups of the delays measured: the device forwards them (a join) or takes their leaves (a leave).
    std::set<std::uint32_t> groupsMeasured;
    // The groups of leaves measured that the record had the device ignore, its hold lasting well past them.
    std::set<std::uint32_t> holdsMeasuredAway;
    UnmeasuredTrial trial;
    int row = 0;
    for (const UtTestPort &source : plan.SourcePorts) {
        const UtPortRecord *sourceRecord = g_Session.RecordOf(source);
        const std::uint8_t pair = sourceRecord ? sourceRecord->SourcePair : 0;
        const std::uint32_t group = joinLeavePairGroup(plan, pair);
        ++row; // the pair's heading row
        for (const UtPortRecord &record : g_Session.Ports) {
            if (!IsHostOfPair(record, pair))
                continue;
            const int index = LookupPortIndex(record.CID, g_Session.PortIndex, record.BID, record.PID);
            const UtDelayStamp stamp = index >= 0 && std::size_t(index) < g_Session.DelayStamps.size()
                                           ? g_Session.DelayStamps[std::size_t(index)]
                                           : UtDelayStamp{};
            const HostReading host{.row = row++,
                                   .id = {record.CID, record.BID, record.PID},
                                   .group = group,
                                   .stamp = stamp,
                                   .reading = DelayCapture::read(kept, steps, stamp.TxStamp, stamp.RxStamp)};
            readings.push_back(host);
            if (join && host.reading.reading == DelayCapture::Reading::AheadOfReport)
                trial.groupsForwardedAhead.insert(group);
            if (host.reading.reading != DelayCapture::Reading::Delay)
                continue;
            // The record keeps what was measured.
            groupsMeasured.insert(group);
            if (const UtHeldMembership *held = recordedHost(host.id, group);
                !join && held && held->Until - steps.reportsSent > kHoldOutlastingLeaves)
                holdsMeasuredAway.insert(group);
            if (join)
                plan.Joined.NoteJoinMeasured(host.id, group, recorded.reportsSince);
            else
                plan.Joined.NoteLeaveMeasured(host.id, group, steps.reportsSending);
        }
    }
    double sum = 0;
    double count = 0;
    for (const HostReading &host : readings) {
        const std::uint32_t tx = host.stamp.TxStamp;
        const std::uint32_t rx = host.stamp.RxStamp;
        const QString port = portText(host.id);
        QString cell;
        if (host.reading.reading == DelayCapture::Reading::Delay) {
            const double delay = double(host.reading.ticks) * 0.04 / 1000;
            cell = QString::asprintf(join ? "%.2f ms " : "%.2f ms", delay);
            sum += delay;
            count += 1;
            log(QStringLiteral("* ") + port +
                QString::asprintf("       --      %.2f ms ,TX : %X   ,  RX:  %X\n", delay, tx, rx));
        } else {
            const UtHeldMembership *held = recordedHost(host.id, host.group);
            const UtDelayReason reason =
                DelayReasonOf(kept, host.reading.reading, steps,
                              {.IgmpV1 = plan.IgmpVersion == 1,
                               .HeldBeforeJoin = join && held,
                               .LeaveIgnored = !join && held,
                               .GroupHeldSeen = recorded.groupsHeldSeen.contains(host.group),
                               .GroupMeasured = groupsMeasured.contains(host.group),
                               .HoldMeasuredAway = holdsMeasuredAway.contains(host.group)});
            ++trial.delays.count(reason);
            trial.ports[std::size_t(reason)] << port;
            if (held && (reason == UtDelayReason::ForwardedAhead || reason == UtDelayReason::LeaveIgnored ||
                         reason == UtDelayReason::RecordedHoldOrLate ||
                         reason == UtDelayReason::RecordedHoldOrSlower))
                trial.delays.Held.push_back(*held);
            cell = QStringLiteral("n/a");
            log(QStringLiteral("* ") + port +
                (join ? QStringLiteral("       --      n/a\n")
                      : QString::asprintf("       --      n/a, ,TX : %X   ,  RX:  %X \n", tx, rx)));
        }
        if (page)
            page->SetDelayCell(host.row, column, cell);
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
    if (trial.delays.Late() != 0)
        trial.delays.AfterTraffic = {.Trials = 1,
                                     .FirstOut = steps.reportsSending - plan.TrafficStartAsked,
                                     .LastOut = steps.reportsSent - plan.TrafficStartAsked,
                                     .Duration = plan.TestDuration};
    if (trial.delays.Slower() != 0)
        trial.delays.SlowerLeast = trial.delays.SlowerMost = DelayCapture::slowerThan(kept, steps);
    return trial;
}

void CTestReportDlg::tellUnmeasuredDelays(bool join, const UnmeasuredTrial &trial)
{
    CIGMPTestPlan &plan = Plan();
    const QStringList notes = UnmeasuredDelayNotes(join, trial.delays, plan.Joined);
    qsizetype note = 0;
    for (std::size_t reason = 0; reason < kDelayReasons; ++reason) {
        if (trial.ports[reason].isEmpty())
            continue;
        log(QStringLiteral("* ") +
            joinSentences(notes[note++],
                          languageText("Log_Delays_NA_Ports").arg(joinNames(trial.ports[reason]))) +
            QLatin1Char('\n'));
    }
    (join ? Results.JoinsUnmeasured : Results.LeavesUnmeasured).Add(trial.delays);
}
