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

// The traffic of a Join/Leave measurement is a count of frames that lasts the test's duration from its
// start, which came no earlier than it was asked.
std::chrono::milliseconds joinLeaveTrafficEnd(const CIGMPTestPlan &plan)
{
    return plan.TrafficStartAsked + std::chrono::seconds(plan.TestDuration);
}

// Seconds on the waits' clock, as the notes tell them.
QString reportSecondsText(std::chrono::milliseconds span)
{
    return QString::number(double(span.count()) / 1000, 'f', 2);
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
            DelayCapture::Steps steps{.trafficEnd = joinLeaveTrafficEnd(plan)};
            steps.captureStarting = WaitClock::timeLine();
            if (!plan.StartRxCapture(0)) {
                failureStatus("Stat_Start_Capture_Fail");
                return false;
            }
            statusText("* Join Group from Client Port...");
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
            tellReportsAfterTraffic(true, steps, printDelayTable(true, steps));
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
            steps.reportsSending = WaitClock::timeLine();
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
            tellReportsAfterTraffic(false, steps, printDelayTable(false, steps));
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

int CTestReportDlg::printDelayTable(bool join, const DelayCapture::Steps &steps)
{
    const CIGMPTestPlan &plan = Plan();
    JoinLeavePageHooks *page = EngineHost::instance().joinLeavePage;
    const int column = join ? JoinLeavePageHooks::kJoinColumn : JoinLeavePageHooks::kLeaveColumn;
    const DelayCapture::Kept kept = join ? DelayCapture::Kept::FirstFrame : DelayCapture::Kept::LastFrame;
    int unmeasured = 0;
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
            const DelayCapture::Result reading = DelayCapture::read(kept, steps, tx, rx);
            const bool measured = reading.reading == DelayCapture::Reading::Delay;
            const double delay = double(reading.ticks) * 0.04 / 1000;
            const QString port = portText({record.CID, record.BID, record.PID});
            QString cell;
            if (measured) {
                cell = QString::asprintf(join ? "%.2f ms " : "%.2f ms", delay);
                sum += delay;
                count += 1;
                log(QStringLiteral("* ") + port +
                    QString::asprintf("       --      %.2f ms ,TX : %X   ,  RX:  %X\n", delay, tx, rx));
            } else {
                ++unmeasured;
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
    return unmeasured;
}

void CTestReportDlg::tellReportsAfterTraffic(bool join, const DelayCapture::Steps &steps, int unmeasured)
{
    if (unmeasured == 0 || !DelayCapture::reportsAfterTraffic(steps))
        return;
    const CIGMPTestPlan &plan = Plan();
    const UtReportsAfterTraffic trial{.Trials = 1,
                                      .FirstOut = steps.reportsSending - plan.TrafficStartAsked,
                                      .LastOut = steps.reportsSent - plan.TrafficStartAsked,
                                      .Duration = plan.TestDuration};
    log(QStringLiteral("* ") + ReportsAfterTrafficNote(join, trial, NoteForm::Full) + QLatin1Char('\n'));
    (join ? Results.JoinsAfterTraffic : Results.LeavesAfterTraffic).Add(trial);
}

QString CTestReportDlg::ReportsAfterTrafficNote(bool join, const UtReportsAfterTraffic &late, NoteForm form)
{
    const char *key = form == NoteForm::Full
                          ? (join ? "Note_Joins_After_Traffic" : "Note_Leaves_After_Traffic")
                          : (join ? "Stat_Joins_After_Traffic" : "Stat_Leaves_After_Traffic");
    const QString first = reportSecondsText(late.FirstOut);
    const QString last = reportSecondsText(late.LastOut);
    return EngineHost::instance()
        .text(QString::fromLatin1(key))
        .arg(first == last ? first : first + QLatin1Char('-') + last, QString::number(late.Duration),
             QString::number(CIGMPTestPlan::DurationOutlasting(late.LastOut)));
}
