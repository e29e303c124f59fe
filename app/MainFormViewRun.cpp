// Run control of the main view: Run, the page validation, what the run is told before it starts of what
// earlier runs left on the device, and the test sequencer.
#include "app/KeptMembershipsFile.h"
#include "app/KvIGMPTQApp.h"
#include "app/MainFormView.h"
#include "app/MainFrame.h"
#include "app/ToolBarDlg.h"
#include "controls/widgets/ButtonST.h"
#include "engine/EngineHost.h"
#include "engine/IGMPTestPlan.h"
#include "engine/LanguageText.h"
#include "engine/MembershipRecord.h"
#include "engine/PlanHostCalls.h"
#include "engine/PlanPortLookup.h"
#include "engine/Session.h"
#include "platform/Prompter.h"
#include "reports/CounterLog.h"
#include "run/TestReportDlg.h"
#include "testpages/DlgJoinLeave.h"

#include <QDateTime>
#include <algorithm>
#include <cstring>
#include <functional>
#include <set>

namespace {

constexpr int kHeaderWidth = 69;

// What the view runs of each test, in test order: the status key shown while it runs, the message key
// of a page that refuses its fields, and the runner.
struct TestRun
{
    const char *startKey;
    const char *refusedPageKey;
    std::uint8_t (CMainFormView::*runner)();
};
constexpr TestRun kTestRuns[TestCount] = {
    {"Stat_Start_Mixclass", "TestPage_Refused_Mix_Class", &CMainFormView::RunMixedClassTest},
    {"Stat_Start_Aggregate", "TestPage_Refused_Aggregate", &CMainFormView::RunAggregateTest},
    {"Stat_Start_Scale", "TestPage_Refused_Scale", &CMainFormView::RunScaleGroupTest},
    {"Stat_Start_Latency", "TestPage_Refused_Latency", &CMainFormView::RunLatencyTest},
    {"Stat_Start_Capacity", "TestPage_Refused_Capacity", &CMainFormView::RunCapacityTest},
    {"Stat_Start_JoinLeave", "TestPage_Refused_Join_Leave", &CMainFormView::RunJoinLeaveTest},
    {"Stat_Start_SourceFilter", "TestPage_Refused_Source_Filter", &CMainFormView::RunSourceFilterTest},
};
void setStatus(const QString &text)
{
    EngineHost::instance().showStatusText(text);
}
// The warning of memberships that an earlier IGMPv1 run left on the device in the groups of the ticked
// Join/Leave test's pairs: unless the device has started afresh since, it ignores their leaves, and as the
// groups already reach their ports, the joins and leaves there may read n/a until they time out. Empty when
// there are none.
QString earlierIgmpV1MembershipsWarning(MembershipRecord &record, const CIGMPTestPlan &plan,
                                        const CDlgJoinLeave &page)
{
    std::set<std::uint32_t> groups;
    for (std::size_t pair = 1; pair <= plan.TestPairs.size() && pair < page.PairChecked.size(); ++pair) {
        const UtTestPair &testPair = plan.TestPairs[pair - 1];
        if (page.PairChecked[pair] && testPair.Status == 1)
            groups.insert(std::uint32_t(testPair.GroupIP[0]) << 24 |
                          std::uint32_t(testPair.GroupIP[1]) << 16 | std::uint32_t(testPair.GroupIP[2]) << 8 |
                          testPair.GroupIP[3]);
    }
    std::chrono::milliseconds heldUntil{0};
    // The walk takes long at the largest layouts: off the window's thread, as the record's other ones.
    std::vector<UtPortId> portsHeld;
    EngineHost::instance().runOffTheWindowThread(
        "Busy_Checking_Memberships", MembershipRecord::kWalkBusySeconds, [&] {
            record.ForEachMembership([&](const MembershipRecord::Membership &membership, bool canLeave) {
                if (canLeave || !groups.contains(membership.Group))
                    return;
                // A port's memberships come one after the other.
                if (portsHeld.empty() || !(portsHeld.back() == membership.Port))
                    portsHeld.push_back(membership.Port);
                heldUntil =
                    std::max(heldUntil, membership.LastReport + MembershipRecord::kMembershipInterval);
            });
        });
    QStringList ports;
    for (const UtPortId &port : portsHeld)
        ports << TestPlanSupport::portText(port);
    if (ports.isEmpty())
        return QString();
    // The minute told is never before the time-out: one within a minute is told as that minute's end.
    constexpr qint64 kMinute = 60'000;
    const qint64 timeOut = MembershipRecord::ClockTimeOf(heldUntil).count();
    const QDateTime until =
        QDateTime::fromMSecsSinceEpoch((timeOut + kMinute - 1) / kMinute * kMinute).toLocalTime();
    return languageText("Note_Earlier_IgmpV1_Memberships")
        .arg(ports.join(QStringLiteral(", ")), until.toString(QStringLiteral("HH:mm")));
}

} // namespace

QStringList CMainFormView::RunLogHeader(const UtLocalTime &start)
{
    const QString stars(kHeaderWidth, QLatin1Char('*'));
    QStringList lines = {stars,
                         QStringLiteral("*               Test Log"),
                         stars,
                         QStringLiteral("* Program    : Tavrix-IGMP-TQ"),
                         QStringLiteral("* Version    : v1.0b016"),
                         QStringLiteral("* Instruments: Halverns Series."),
                         stars,
                         QString::asprintf("*Test Start  :     %d/%d/%d  -  %d:%d:%d", start.Year,
                                           start.Month, start.Day, start.Hour, start.Minute, start.Second)};
    for (QString &line : lines)
        line = line.leftJustified(kHeaderWidth) + QLatin1Char('\n');
    return lines;
}

void CMainFormView::sendToFrame(int command)
{
    if (g_MainFrame)
        g_MainFrame->OnCommand(command);
    else
        OnCommand(command);
}

void CMainFormView::OnRunTest()
{
    if (RunActive || !ReportDlg || !ReportDlg->HasPlan())
        return; // one run at a time, and only once the pages and the plan exist
    // A refused Run leaves what the earlier run shows as it was: its time, its log, its elapsed time, the
    // idle tool bar and the status line.
    if (chassisConnectionLost()) {
        Prompter::current().messageBox(languageText("Note_Run_Connection_Lost"), MB_OK | MB_ICONEXCLAMATION);
        refuseRun();
        return;
    }
    Run.BeginRun();
    storePortSettings(VisibleTestPage());
    if (!ValidateSelectedTests()) {
        refuseRun();
        return;
    }
    // What the run is told before it starts of what earlier runs left on the device, logged once it starts.
    QStringList beforeRun;
    MembershipRecord &joined = ReportDlg->Plan().Joined;
    // The run is on from the file's read: the window handles events while it takes long, and no other Run
    // nor a Reconnect starts meanwhile.
    RunActive = 1;
    if (const QString unread = readKeptMemberships(KeptFileSteps, joined, ReportDlg->Plan().KeptFileTaken);
        !unread.isEmpty())
        beforeRun << unread;
    if (TestSelected[TestJoinLeave]) {
        if (const QString held = earlierIgmpV1MembershipsWarning(joined, ReportDlg->Plan(), *JoinLeavePage);
            !held.isEmpty())
            beforeRun << held;
    }
    for (const QString &warning : beforeRun)
        Prompter::current().messageBox(warning, MB_OK | MB_ICONEXCLAMATION);
    if (g_MainFrame && g_MainFrame->ToolBar)
        g_MainFrame->ToolBar->ShowRunning();
    const QDateTime now = QDateTime::currentDateTime();
    StartTime.Seconds = now.toSecsSinceEpoch();
    const QDate date = now.date();
    const QTime time = now.time();
    StartTime.Local = {std::uint16_t(date.year()),          std::uint16_t(date.month()),
                       std::uint16_t(date.dayOfWeek() % 7), std::uint16_t(date.day()),
                       std::uint16_t(time.hour()),          std::uint16_t(time.minute()),
                       std::uint16_t(time.second()),        std::uint16_t(time.msec())};
    // The elapsed time of this run starts from zero, whatever the last run left on show.
    OnTimer(kElapsedTimerId);
    for (const QString &line : RunLogHeader(StartTime.Local))
        AppendLog(this, line);
    AppendLog(this, QStringLiteral("UI Field valid is not check currently\n"));
    for (const QString &warning : beforeRun)
        AppendLog(this, QStringLiteral("* ") + warning + QLatin1Char('\n'));
    setStatus(QStringLiteral("Start Testing..."));
    StartTest();
}

void CMainFormView::refuseRun()
{
    g_IsRunning = 0;
    Run.EndRun();
    sendToFrame(ID_FINISHED_RUN);
}

void CMainFormView::StartTest()
{
    // The result pages of the last run close before the run-time tree lists what is open.
    clearEarlierRun();
    ResetReportTree();
    RunActive = 1;
    ReportDlg->CounterPage->ClearButton->setEnabled(false);
    ReportDlg->LinkState = 0;
    RunSelectedTests();
    RunActive = 0;
    Run.EndRun();
}

bool CMainFormView::ValidateSelectedTests()
{
    bool valid = true;
    for (int test = 0; test < TestCount; ++test) {
        if (!TestSelected[test])
            continue;
        // The pair grid is refilled first (the Source Filter page has none).
        CTestPageBase *page = TestPage(test);
        page->FillPairGrid();
        if (!page->CheckFieldsValid()) {
            // The page's reason, when it gave one, follows the test's message.
            Prompter::current().messageBox(
                languageText(kTestRuns[test].refusedPageKey) + page->RefusalReason(), MB_OK);
            valid = false;
        }
    }
    return valid;
}

void CMainFormView::RunSelectedTests()
{
    if (EngineHost::instance().isDemoMode()) {
        // The demo inventory's ports start every run from zero.
        for (std::size_t port = 0; port < UtSession::kDemoPortCount; ++port) {
            if (port < g_Session.PortCounters.size())
                std::memset(&g_Session.PortCounters[port], 0, sizeof(UtPortCounters));
            if (port < g_Session.PortStates.size())
                std::memset(&g_Session.PortStates[port], 0, sizeof(UtPortState));
        }
    }
    leaveWhatEarlierRunsLeft();
    for (int test = 0; test < TestCount; ++test) {
        // Once the run is stopped, the chassis lost or a test failed, no further test starts.
        if (!TestSelected[test] || Run.End != RunEnd::Finished)
            continue;
        const TestRun &run = kTestRuns[test];
        EngineHost::instance().showStatus(QString::fromLatin1(run.startKey));
        const bool finished = std::invoke(run.runner, this) != 0;
        const bool testFollows =
            Run.End == RunEnd::Finished && std::any_of(TestSelected + test + 1, TestSelected + TestCount,
                                                       [](auto ticked) { return ticked != 0; });
        leaveWhatTheTestHolds(testFollows);
        // A test that ended otherwise leaves the status line to the end of the run.
        if (finished && Run.End == RunEnd::Finished)
            EngineHost::instance().showStatus(QStringLiteral("Stat_Finshed"));
    }
    Run.EndTests();
    // The stopped test has taken the Stop and its memberships are left by now; nothing is cleared on a
    // chassis that is gone.
    if (Run.End == RunEnd::Stopped && !chassisConnectionLost())
        clearStoppedTest();
    sendToFrame(ID_TEST_FINISHED);
    closeWaitDialog();
}

void CMainFormView::leaveWhatEarlierRunsLeft()
{
    if (ReportDlg->Plan().LeaveEarlierRunsMemberships() != 0 || TestPlanSupport::chassisGone())
        return;
    // The chassis refused a leave: its membership stays on the device, and would skew what the tests
    // measure of its group.
    const QString failure = languageText("Stat_Send_Leave_Fail");
    Run.RecordFailureBeforeTests(QStringLiteral("Stat_Send_Leave_Fail"));
    EngineHost::instance().showStatusText(failure);
    AppendLog(this, QStringLiteral("* ") + failure + QLatin1Char('\n'));
}

void CMainFormView::leaveWhatTheTestHolds(bool testFollows)
{
    using Kept = CIGMPTestPlan::KeptMemberships;
    if (ReportDlg->Plan().LeaveRecordedMemberships(testFollows ? Kept::Logged : Kept::ToldByTheRunEnd) != 0 ||
        TestPlanSupport::chassisGone())
        return;
    // The chassis refused a leave: its membership stays on the device.
    const QString failure = languageText("Stat_Send_Leave_Fail");
    Run.RecordEndFailure(QStringLiteral("Stat_Send_Leave_Fail"));
    EngineHost::instance().showStatusText(failure);
    AppendLog(this, QStringLiteral("* ") + failure + QLatin1Char('\n'));
}
