// Run control of the main view: Run, the page validation, the test sequencer, the seven runners, Stop
// and the end of a run.
#include "app/DlgWaitProgress.h"
#include "app/HardwareLink.h"
#include "app/KvIGMPTQApp.h"
#include "app/MainFormView.h"
#include "app/MainFrame.h"
#include "app/ToolBarDlg.h"
#include "engine/EngineHost.h"
#include "engine/EngineUtils.h"
#include "engine/IGMPTestPlan.h"
#include "engine/LanguageText.h"
#include "engine/MembershipFile.h"
#include "engine/MembershipRecord.h"
#include "engine/PlanHostCalls.h"
#include "engine/PlanPortLookup.h"
#include "engine/Session.h"
#include "platform/NumberText.h"
#include "platform/Prompter.h"
#include "ports/PortCheckGrid.h"
#include "ports/PortInfoConfig.h"
#include "reports/CounterLog.h"
#include "reports/DlgButton.h"
#include "reports/MyPropSheet.h"
#include "reports/ReportAggregate.h"
#include "reports/ReportFilter.h"
#include "reports/ReportLatency.h"
#include "reports/ReportMixClass.h"
#include "reports/ReportScale.h"
#include "run/TestReportDlg.h"
#include "testpages/DlgAggregate.h"
#include "testpages/DlgCapacity.h"
#include "testpages/DlgJoinLeave.h"
#include "testpages/DlgLatency.h"
#include "testpages/DlgMixClass.h"
#include "testpages/DlgScale.h"
#include "testpages/DlgSourceFilter.h"

#include <QDateTime>
#include <QTableWidget>
#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <set>

using namespace std::chrono_literals;

namespace {

constexpr int kHeaderWidth = 69;
// The Filter result page's tab in the report sheet.
constexpr int kFilterTab = 4;
// The property of a result label marked as cut short that holds its result without the mark, and the
// data role of a result grid cell that does.
constexpr const char *kUnmarkedResult = "unmarkedResult";
constexpr int kUnmarkedResultRole = Qt::UserRole + 2;

// The cells of the given columns of a test page's result grid that hold a result: none of a pair's
// heading row.
std::vector<QTableWidgetItem *> resultItems(const QTableWidget &grid, std::initializer_list<int> columns)
{
    std::vector<QTableWidgetItem *> results;
    for (int row = 0; row < grid.rowCount(); ++row) {
        for (const int column : columns) {
            if (QTableWidgetItem *result = grid.item(row, column);
                result && !result->text().trimmed().isEmpty())
                results.push_back(result);
        }
    }
    return results;
}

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

// The test's name, as the navigation tree shows it.
QString testName(int test)
{
    static const char *const names[TestCount] = {
        "Tree_Mix_Class", "Tree_Aggregate_Group", "Tree_Scaled_Group", "Tree_Latency",
        "Tree_Capacity",  "Tree_Join_Leave",      "Tree_Source_Filter"};
    return languageText(names[test]);
}

// The report window's test number (1 for Mixed Class) names Mixed Class, Aggregate or Scale Group.
bool isThroughputTestNo(std::uint32_t testNo)
{
    return testNo >= TestMixClass + 1 && testNo <= TestScale + 1;
}

void setStatus(const QString &text)
{
    EngineHost::instance().showStatusText(text);
}

// The host ports of a test pair (0-based).
std::uint32_t receiverCount(const CIGMPTestPlan &plan, std::size_t pair)
{
    return pair < plan.TestPairs.size() ? plan.TestPairs[pair].num_of_destmember : 0;
}

// The file in the program folder that keeps what runs left joined on the device past the program's end;
// none for a view without its frame.
QString keptMembershipsPath()
{
    return g_MainFrame ? MembershipFilePath(g_MainFrame->AppDirectory()) : QString();
}

// Before a run on a chassis the record is not of yet (the first run, or one after a Reconnect to another
// chassis), or whose file it has not taken (`taken`): what the file keeps of earlier runs on this
// chassis's device goes into it. The text of a file that cannot be taken, else empty.
QString readKeptMemberships(MembershipRecord &record, bool &taken)
{
    const QString path = keptMembershipsPath();
    const QString chassis = ChassisIdentity(g_Session);
    if (path.isEmpty() || chassis.isEmpty() || EngineHost::instance().isDemoMode() ||
        (record.Chassis == chassis && taken))
        return QString();
    return ReadKeptMemberships(path, chassis, record, taken);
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
    QStringList ports;
    std::chrono::milliseconds heldUntil{0};
    for (const MembershipRecord::Membership &membership : record.Memberships()) {
        if (!groups.contains(membership.Group) || record.CanLeave(membership))
            continue;
        const QString port = TestPlanSupport::portText(membership.Port);
        if (!ports.contains(port))
            ports << port;
        heldUntil =
            std::max(heldUntil, record.HeldUntil(membership.Port, membership.Group).value_or(heldUntil));
    }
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
    if (const QString unread = readKeptMemberships(joined, ReportDlg->Plan().KeptFileTaken);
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

void CMainFormView::logTestsNotRun()
{
    QStringList notRun;
    for (int test = 0; test < TestCount; ++test) {
        if (TestSelected[test] && !ReportDlg->Results.Ran[std::size_t(test)])
            notRun << testName(test);
    }
    if (!notRun.isEmpty())
        AppendLog(this, QStringLiteral("* ") + languageText("Log_Tests_Not_Run").arg(joinNames(notRun)) +
                            QLatin1Char('\n'));
}

bool CMainFormView::chassisConnectionLost() const
{
    return !EngineHost::instance().isDemoMode() && g_Session.InventoryReceived == 1 &&
           !HardwareLink::current().IsConnected();
}

void CMainFormView::markResultEnd(int test, ResultEnd end)
{
    ReportDlg->Results.End[std::size_t(test)] = end;
    switch (test) {
    case TestCapacity:
    case TestJoinLeave:
        for (QLabel *result : resultEndLabels(test)) {
            // The result without its mark, to be marked again in another language.
            result->setProperty(kUnmarkedResult, result->text());
            result->setText(ReportPage::EndText(result->text(), end));
        }
        if (end != ResultEnd::Whole) {
            for (QTableWidgetItem *result : resultEndItems(test)) {
                const QString unmarked = result->text().trimmed();
                result->setData(kUnmarkedResultRole, unmarked);
                result->setText(ReportPage::EndText(unmarked, end));
            }
        }
        break;
    default: {
        ReportPage *const pages[TestCount] = {ReportDlg->MixClassPage,
                                              ReportDlg->AggregatePage,
                                              ReportDlg->ScalePage,
                                              ReportDlg->LatencyPage,
                                              nullptr,
                                              nullptr,
                                              ReportDlg->FilterPage};
        pages[test]->StampTestTime(end);
        break;
    }
    }
}

std::vector<QLabel *> CMainFormView::resultEndLabels(int test) const
{
    if (test == TestCapacity)
        return {CapacityPage->CapacityLabel};
    if (test == TestJoinLeave)
        return {JoinLeavePage->JoinAverageLabel, JoinLeavePage->LeaveAverageLabel};
    return {};
}

std::vector<QTableWidgetItem *> CMainFormView::resultEndItems(int test) const
{
    if (test == TestCapacity)
        return resultItems(*CapacityPage->ResultGrid, {1});
    if (test == TestJoinLeave)
        return resultItems(*JoinLeavePage->ResultGrid,
                           {CDlgJoinLeave::kJoinColumn, CDlgJoinLeave::kLeaveColumn});
    return {};
}

void CMainFormView::relabelResultEnds()
{
    for (const int test : {TestCapacity, TestJoinLeave}) {
        const ResultEnd end = ReportDlg->Results.End[std::size_t(test)];
        if (end == ResultEnd::Whole)
            continue;
        for (QLabel *result : resultEndLabels(test))
            result->setText(ReportPage::EndText(result->property(kUnmarkedResult).toString(), end));
        for (QTableWidgetItem *result : resultEndItems(test)) {
            if (const QVariant unmarked = result->data(kUnmarkedResultRole); unmarked.isValid())
                result->setText(ReportPage::EndText(unmarked.toString(), end));
        }
    }
}

void CMainFormView::closeWaitDialog()
{
    if (!WaitDialog)
        return;
    delete WaitDialog;
    WaitDialog = nullptr;
    if (g_MainFrame)
        g_MainFrame->setEnabled(true);
}

void CMainFormView::OnStopTest()
{
    // Once the run's tests are over nothing is left to stop: its closing clean-up runs whole and the
    // run is told as it ended.
    if (RunActive != 1 || Run.CurrentTest < 0 || !ReportDlg || !ReportDlg->HasPlan())
        return;
    storePortSettings(VisibleTestPage());
    if (g_MainFrame)
        g_MainFrame->setEnabled(false);
    // A top-level window: disabling the frame must not disable it.
    if (!WaitDialog)
        WaitDialog = new CDlgWaitProgress();
    WaitDialog->show();
    AppendLog(this, QStringLiteral("* Stop test, please wait ...\n"));
    EngineHost::instance().showStatus(QStringLiteral("Wait_Stop_Test"));
    StopTest();
    RequestStop();
}

void CMainFormView::StopTest()
{
    BuildTree();
    g_IsRunning = 0;
    ElapsedTimer.stop();
    ReportDlg->StopRunTimers();
    LayoutPages();
}

void CMainFormView::clearStoppedTest()
{
    CIGMPTestPlan &plan = ReportDlg->Plan();
    plan.ClearAllCounters();
    if (!EngineHost::instance().isDemoMode())
        plan.StopAllTx();
    if (isThroughputTestNo(ReportDlg->CurrentTestNo)) {
        ReportDlg->TimerSeconds = 1;
        if (!g_Session.PortStates.empty())
            ResetPortCounters();
    }
    plan.ClearPortLists();
    ReportDlg->RestorePortMedia();
}

void CMainFormView::ResetPortCounters()
{
    for (std::size_t port = 0; port < g_Session.PortCount && port < g_Session.PortStates.size(); ++port) {
        UtPortState &state = g_Session.PortStates[port];
        state.MaxLatencyTicks = 0;
        std::memset(state.LatencyWords, 0, sizeof state.LatencyWords);
        state.LatencyFlag = 0;
    }
}

void CMainFormView::OnTestFinished()
{
    if (!ReportDlg || !ReportDlg->HasPlan())
        return;
    // The run is over: its elapsed time stands still while the closing messages wait for the user.
    ElapsedTimer.stop();
    if (EngineHost::instance().isDemoMode())
        ReportDlg->Plan().SimulateCounters(std::int32_t(ReportDlg->TimerSeconds));
    ReportDlg->CounterPage->ClearButton->setEnabled(true);
    ReportDlg->FinishTest();
    if (PortInfoPage)
        PortInfoPage->FillPortGrid();
    // A connection that broke unnoticed (with no one told) is on the run's record too.
    if (chassisConnectionLost())
        Run.RecordConnectionLost();
    tellRunEnd();
    const bool showBars = ReportDlg->Results.AnyRan();
    const bool testPageVisible = VisibleTestPage() >= 0;
    for (CDlgButton *bar : {ReportDlg->ExcelBar, ReportDlg->PdfBar}) {
        bar->ResultsReady = showBars ? 1 : 0;
        bar->setVisible(showBars && !testPageVisible);
    }
    sendToFrame(ID_FINISHED_RUN);
}

void CMainFormView::tellRunEnd()
{
    const auto logLine = [this](const QString &text) {
        AppendLog(this, QStringLiteral("* ") + text + QLatin1Char('\n'));
    };
    // What ended the run first is its end: the result of the test it ended in is marked so, and a chassis
    // lost afterwards (in the leaves after a Stop, or in the closing clean-up) is told beside it. A test
    // that had judged its last measurement is complete: its result is stamped whole, and what ended the
    // run after it is told for what it is.
    const int endTest = Run.EndTest;
    const bool endTestRan = endTest >= 0 && ReportDlg->Results.Ran[std::size_t(endTest)];
    const bool endTestComplete = endTestRan && Run.TestComplete;
    // A test cut short may have a trial whose counter rows hold counts of part of it, with no verdict:
    // the verdict row says so, and so does the result row whose figure an earlier trial left.
    const auto markEndTest = [&](ResultEnd cutShort) {
        if (!endTestRan)
            return;
        markResultEnd(endTest, endTestComplete ? ResultEnd::Whole : cutShort);
        if (!endTestComplete) {
            ReportDlg->CounterPage->MarkUnjudgedTrial(cutShort, CTestReportDlg::kFailColor);
            ReportDlg->MarkCutTrial(cutShort);
        }
    };
    if (Run.End != RunEnd::Finished)
        logTestsNotRun();
    QString notKept;
    const MembershipsLeft left = membershipsLeftOnDevice(notKept);
    const QString leftOnDevice = MembershipsLeftText(left);
    // What stays on the device, and, when the file that keeps it past the program's end was not written,
    // that a restart will not know of it and why.
    const QString whatStays = notKept.isEmpty() || leftOnDevice.isEmpty()
                                  ? leftOnDevice
                                  : leftOnDevice + QLatin1Char('\n') + notKept;
    // The steps that failed, as the closing message and the reports name them.
    const QString failedStep =
        Run.FailedStepKey.isEmpty() ? QString() : EngineHost::instance().text(Run.FailedStepKey);
    const QString endFailure =
        Run.EndFailureKey.isEmpty() ? QString() : EngineHost::instance().text(Run.EndFailureKey);
    QStringList &runEndKeys = ReportDlg->Results.RunEndKeys;
    runEndKeys.clear();
    for (const QString &key : {Run.FailedStepKey, Run.EndFailureKey}) {
        if (!key.isEmpty())
            runEndKeys << key;
    }
    if (!leftOnDevice.isEmpty())
        logLine(leftOnDevice);
    if (!notKept.isEmpty())
        logLine(notKept);
    QString closingMessage;
    // What the status line says of the run's end; empty where it already says it.
    QString status;
    switch (Run.End) {
    case RunEnd::ConnectionLost:
        markEndTest(ResultEnd::ConnectionLost);
        closingMessage = endTestComplete
                             ? languageText("Stat_Connection_Lost_After_Test").arg(testName(endTest))
                             : languageText("Stat_Connection_Lost");
        logLine(closingMessage);
        status = closingMessage;
        break;
    case RunEnd::Stopped:
        markEndTest(ResultEnd::Stopped);
        status = languageText("Stat_Test_Stopped");
        logLine(status);
        // A stop is told by no box, unless a step of ending the run failed: the box, and the reports as
        // well, then name the Stop before that step.
        if (!endFailure.isEmpty()) {
            closingMessage = status;
            runEndKeys.prepend(QStringLiteral("Stat_Test_Stopped"));
        }
        break;
    case RunEnd::LinkDown:
        // The link check told which ports are down; the status line names it.
        markEndTest(ResultEnd::Failed);
        closingMessage = languageText("Note_Link_Down_Stop");
        status = failedStep;
        break;
    case RunEnd::Failed: {
        markEndTest(ResultEnd::Failed);
        // The message names the test (or that none ran) and the step that failed; the status line names
        // the step.
        QString failure = endTest < 0 ? languageText("Note_Failed_Before_Tests")
                                      : languageText(endTestComplete ? "Note_Step_Failed_After_Test"
                                                                     : "Note_Test_Step_Failed")
                                            .arg(testName(endTest));
        if (!failedStep.isEmpty())
            failure += QLatin1Char('\n') + failedStep;
        status = failedStep.isEmpty() ? failure : failedStep;
        logLine(sentencesOnOneLine(failure));
        closingMessage = failure;
        break;
    }
    case RunEnd::Finished:
        if (!endFailure.isEmpty()) {
            // The tests finished; a step after them failed, the status line names it.
            closingMessage = languageText("Note_Closing_Step_Failed") + QLatin1Char('\n') + endFailure;
            status = endFailure;
            logLine(sentencesOnOneLine(closingMessage));
        } else if (Run.ChassisLost) {
            closingMessage = languageText("Note_Finished_Connection_Lost");
            logLine(closingMessage);
            status = closingMessage;
        } else {
            closingMessage = languageText("Note_Test_Finished");
            // Finished, with Join/Leave delays that read n/a, or with memberships that no leave could end
            // (IGMPv1): the status line tells them, the reasons of the n/a first.
            const UtResultSet &results = ReportDlg->Results;
            status = UnmeasuredDelaysStatus(results.JoinsUnmeasured, results.LeavesUnmeasured,
                                            ReportDlg->Plan().Joined);
            if (status.isEmpty() && !left.IsEmpty())
                status = languageText("Stat_Finshed");
        }
        break;
    }
    // The closing message tells why Join/Leave delays read n/a, whatever ended the run.
    if (!closingMessage.isEmpty()) {
        for (const bool join : {true, false}) {
            for (const QString &note : UnmeasuredDelayNotes(
                     join, join ? ReportDlg->Results.JoinsUnmeasured : ReportDlg->Results.LeavesUnmeasured,
                     ReportDlg->Plan().Joined))
                closingMessage += QLatin1Char('\n') + note;
        }
    }
    // The status line ends with how many memberships stay on the device, as the log and the closing
    // message do with the whole of it.
    if (!status.isEmpty())
        EngineHost::instance().showStatusText(StatusWithMembershipsLeft(status, left, notKept.isEmpty()));
    // A run that ended otherwise names after its end the step of ending it that failed.
    if (Run.End != RunEnd::Finished && !endFailure.isEmpty())
        closingMessage += QLatin1Char('\n') + endFailure;
    if (!closingMessage.isEmpty() && !whatStays.isEmpty())
        closingMessage += QLatin1Char('\n') + whatStays;
    if (Run.ChassisLost && g_MainFrame)
        g_MainFrame->OnConnectionLost();
    // A Stop given while the run ended is over by now: its wait dialog goes before the closing message.
    closeWaitDialog();
    if (!closingMessage.isEmpty())
        Prompter::current().messageBox(closingMessage, Run.End == RunEnd::ConnectionLost || Run.ChassisLost
                                                           ? MB_OK | MB_ICONEXCLAMATION
                                                           : MB_OK);
}

MembershipsLeft CMainFormView::membershipsLeftOnDevice(QString &notKept)
{
    MembershipRecord &joined = ReportDlg->Plan().Joined;
    ReportDlg->Results.LeftOnDevice = joined.Left();
    // What stays is kept past the program's end for the chassis the run read it of.
    const QString path = keptMembershipsPath();
    notKept = path.isEmpty() || joined.Chassis.isEmpty()
                  ? QString()
                  : SaveKeptMemberships(path, joined, ReportDlg->Plan().KeptFileTaken);
    return ReportDlg->Results.LeftOnDevice;
}

void CMainFormView::OnFinishedRun()
{
    if (g_MainFrame && g_MainFrame->ToolBar)
        g_MainFrame->ToolBar->ReturnToIdle();
    ElapsedTimer.stop();
    BuildTree();
    g_IsRunning = 0;
    RunActive = 0;
    if (g_MainFrame)
        g_MainFrame->UpdateMenuStates();
}

// ---- Runners ----

void CMainFormView::beginRunner(int test)
{
    g_IsRunning = 1;
    if (g_MainFrame)
        g_MainFrame->UpdateMenuStates();
    ReportDlg->TimerSeconds = 1;
    ReportDlg->CurrentTestNo = std::uint32_t(test + 1);
    Run.BeginTest(test);
    CIGMPTestPlan &plan = ReportDlg->Plan();
    plan.TestType = std::uint32_t(test);
    plan.RunValueA = std::uint32_t(toIntPrefix(RunValueTextA));
    plan.RunValueB = std::uint32_t(toIntPrefix(RunValueTextB));
    ElapsedTimer.start(1000);
    // The pages' validation, or the test before, took its time: the window answers before this one.
    WaitPumping(0ms);
}

void CMainFormView::prepareResultPage(int test, int tab, ReportPage *page,
                                      const std::vector<UtCustomFrame> &rows)
{
    ReportDlg->PropSheet->UnlockPage(tab);
    insertReportNodes(TreeItem(TreeNode::Report));
    // No redraw of the chart while its records are rebuilt; InitChartViewPort ends the lock.
    page->ChartBusy = true;
    page->FrameRows = rows;
    page->FillReportGrid();
    ShowTestReportPage();
    Run.ReportRow = ReportPage::kFirstResultRow;
    ReportDlg->PropSheet->SetActivePage(tab);
    Run.PairFrameLists[std::size_t(test)].clear();
    // The chart follows the running step, but for Source Filter.
    if (test != TestSourceFilter)
        page->FirstStep = 1;
    page->ReceiverTotal = 0;
}

void CMainFormView::stampWholeResult(ReportPage *page)
{
    // A Stop or a loss in the test's last wait ended it all the same: the end of the run stamps it, once.
    if (Run.End == RunEnd::Finished)
        page->StampTestTime();
}

std::uint8_t CMainFormView::failRunner()
{
    Run.RecordFailure(ReportDlg->LinkState == CTestReportDlg::kLinkDown);
    return 0;
}

void CMainFormView::applyFrameRow(const UtCustomFrame &row, bool withMinRate)
{
    CIGMPTestPlan &plan = ReportDlg->Plan();
    plan.FrameSize = row.FrameSize;
    plan.InitialRate = row.InitialRate;
    if (withMinRate)
        plan.MinRate = row.MinRate;
    plan.MaxRate = row.MaxRate;
    plan.Resolution = row.Resolution;
}

void CMainFormView::writeFrameSizeCell(ReportPage *page, std::uint16_t frameSize)
{
    std::lock_guard<std::recursive_mutex> lock(g_ChartLock);
    page->SetCell(ReportPage::kFrameSizeRow, page->ValueColumn, QString::number(frameSize));
}

template <typename AddRecord>
bool CMainFormView::buildPairSteps(int test, const std::vector<UtCustomFrame> &rows, std::uint32_t firstStep,
                                   std::uint32_t lastStep, ReportPage *page, bool stopChecks,
                                   AddRecord addRecord)
{
    const CIGMPTestPlan &plan = ReportDlg->Plan();
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (stopChecks && Run.StopRequested)
            return false;
        for (std::uint32_t step = firstStep; step <= lastStep; ++step) {
            for (std::size_t pair = 0; pair < kMaxTestPairs; ++pair) {
                if (stopChecks && Run.StopRequested)
                    return false;
                if (plan.PairSelected[pair] != 1)
                    continue;
                Run.PairFrameLists[std::size_t(test)].push_back(
                    {std::uint16_t(pair + 1), rows[row].FrameSize, 1});
                addRecord(rows[row].FrameSize, std::uint8_t(pair + 1), receiverCount(plan, pair), step);
                if (row == 0 && step == firstStep)
                    page->ReceiverTotal += receiverCount(plan, pair);
            }
        }
    }
    return true;
}

std::uint8_t CMainFormView::runFrameRows(const std::vector<UtCustomFrame> &rows, ReportPage *page,
                                         bool withMinRate, const std::function<bool(std::size_t)> &procedure)
{
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (Run.StopRequested)
            return 0;
        // The result page's set-up, or the last row's bookkeeping, took its time: let events through.
        WaitPumping(0ms);
        Run.FrameSizeIndex = std::uint32_t(row);
        Run.LastStep = row + 1 == rows.size();
        applyFrameRow(rows[row], withMinRate);
        writeFrameSizeCell(page, rows[row].FrameSize);
        if (!procedure(row))
            return failRunner();
    }
    stampWholeResult(page);
    return 1;
}

std::uint8_t CMainFormView::RunMixedClassTest()
{
    AppendLog(this, QStringLiteral("* Start Mixed Class Test\n"));
    beginRunner(TestMixClass);
    if (Run.StopRequested)
        return 0;
    CIGMPTestPlan &plan = ReportDlg->Plan();
    MixClassPage->ApplyToTestConfig(plan);
    CReportMixClass *page = ReportDlg->MixClassPage;
    const auto &rows = MixClassPage->FrameRows;
    prepareResultPage(TestMixClass, TestMixClass, page, rows);
    page->Records.clear();
    if (!buildPairSteps(TestMixClass, rows, 0, 0, page, true,
                        [page](std::uint16_t frameSize, std::uint8_t pair, std::uint32_t hosts,
                               std::uint32_t) { page->Records.emplace_back(frameSize, pair, hosts); }))
        return 0;
    page->InitChartViewPort();
    return runFrameRows(rows, page, true, [this, &plan](std::size_t) {
        if (!ReportDlg->PerformMixedClassTest())
            return false;
        Run.ReportRow += std::uint32_t(plan.SourcePorts.size());
        return true;
    });
}

std::uint8_t CMainFormView::RunAggregateTest()
{
    AppendLog(this, QStringLiteral("* Start Aggregate Test\n"));
    beginRunner(TestAggregate);
    CIGMPTestPlan &plan = ReportDlg->Plan();
    AggregatePage->ApplyToTestConfig(plan);
    if (Run.StopRequested)
        return 0;
    CReportAggregate *page = ReportDlg->AggregatePage;
    const auto &rows = AggregatePage->FrameRows;
    prepareResultPage(TestAggregate, TestAggregate, page, rows);
    page->Records.clear();
    buildPairSteps(
        TestAggregate, rows, plan.InitialClients, plan.MaxClients, page, false,
        [page](std::uint16_t frameSize, std::uint8_t pair, std::uint32_t hosts, std::uint32_t clients) {
            page->Records.emplace_back(frameSize, pair, hosts, clients);
        });
    page->InitChartViewPort();
    return runFrameRows(rows, page, true, [this](std::size_t) { return ReportDlg->PerformAggregateTest(); });
}

std::uint8_t CMainFormView::RunScaleGroupTest()
{
    AppendLog(this, QStringLiteral("* Start Scale Group Forwarding Test\n"));
    beginRunner(TestScale);
    CIGMPTestPlan &plan = ReportDlg->Plan();
    ScalePage->ApplyToTestConfig(plan);
    if (Run.StopRequested)
        return 0;
    CReportScale *page = ReportDlg->ScalePage;
    const auto &rows = ScalePage->FrameRows;
    prepareResultPage(TestScale, TestScale, page, rows);
    page->Records.clear();
    buildPairSteps(
        TestScale, rows, plan.InitialGroups, plan.MaxGroups, page, false,
        [page](std::uint16_t frameSize, std::uint8_t pair, std::uint32_t hosts, std::uint32_t groups) {
            page->Records.emplace_back(frameSize, pair, hosts, groups);
        });
    page->InitChartViewPort();
    return runFrameRows(rows, page, true, [this, &rows](std::size_t row) {
        AppendLog(this, QString::asprintf("Excute the frame size %d \n", int(rows[row].FrameSize)));
        return ReportDlg->PerformScaleGroupTest();
    });
}

std::uint8_t CMainFormView::RunLatencyTest()
{
    AppendLog(this, QStringLiteral("* Start Multicast Forwarding Latency Test\n"));
    if (Run.StopRequested)
        return 0;
    beginRunner(TestLatency);
    CIGMPTestPlan &plan = ReportDlg->Plan();
    LatencyPage->ApplyToTestConfig(plan);
    CReportLatency *page = ReportDlg->LatencyPage;
    const auto &rows = LatencyPage->FrameRows;
    prepareResultPage(TestLatency, TestLatency, page, rows);
    page->Records.clear();
    // MinRate holds the page's rate step; each row runs from its own initial rate to its own end rate.
    std::uint32_t step = 0;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        for (const double rate : CReportLatency::RowRates(rows[row], plan.MinRate)) {
            for (std::size_t pair = 0; pair < kMaxTestPairs; ++pair) {
                if (plan.PairSelected[pair] != 1)
                    continue;
                Run.PairFrameLists[TestLatency].push_back({std::uint16_t(pair + 1), rows[row].FrameSize, 1});
                page->Records.emplace_back(rows[row].FrameSize, std::uint8_t(pair + 1),
                                           receiverCount(plan, pair), rate, step);
                if (step == 0)
                    page->ReceiverTotal += receiverCount(plan, pair);
            }
            ++step;
        }
    }
    page->InitChartViewPort();
    // The steps are counted again in the same order, so that each call meets its records and grid rows.
    step = 0;
    return runFrameRows(rows, page, false, [this, &plan, &rows, &step, page](std::size_t row) {
        const std::vector<double> rates = CReportLatency::RowRates(rows[row], plan.MinRate);
        const bool lastRow = Run.LastStep;
        for (std::size_t r = 0; r < rates.size(); ++r) {
            const double rate = rates[r];
            Run.LastStep = lastRow && r + 1 == rates.size();
            page->CurrentRate = rate;
            page->CurrentStep = step++;
            for (UtTestPort &host : plan.HostPorts) {
                host.LatencyMin = 0;
                host.LatencyMax = 0;
                host.LatencySum = 0;
                host.LatencyCount = 0;
            }
            if (!ReportDlg->PerformLatencyTest(rate))
                return false;
        }
        return true;
    });
}

std::uint8_t CMainFormView::runEntries(const std::vector<std::uint32_t> &entries,
                                       const std::function<bool(std::uint32_t)> &procedure)
{
    const CIGMPTestPlan &plan = ReportDlg->Plan();
    for (std::size_t at = 0; at < entries.size(); ++at) {
        const std::uint32_t entry = entries[at];
        if (Run.StopRequested)
            return 0;
        Run.LastStep = at + 1 == entries.size();
        WaitPumping(0ms); // the window answers between entries
        // Capacity and Join/Leave share one list of (pair, entry) steps.
        std::vector<UtPairFrame> &steps = Run.PairFrameLists[TestCapacity];
        steps.clear();
        for (std::size_t pair = 0; pair < kMaxTestPairs; ++pair) {
            if (plan.PairSelected[pair] == 1)
                steps.push_back({std::uint16_t(pair + 1), std::uint16_t(entry), 1});
        }
        if (!procedure(entry))
            return failRunner();
    }
    return 1;
}

std::uint8_t CMainFormView::RunCapacityTest()
{
    AppendLog(this, QStringLiteral("* Start Group Capacity Test\n"));
    if (Run.StopRequested)
        return 0;
    beginRunner(TestCapacity);
    CapacityPage->ApplyToTestConfig(ReportDlg->Plan());
    return runEntries(CapacityPage->RunList,
                      [this](std::uint32_t frameSize) { return ReportDlg->PerformCapacityTest(frameSize); });
}

std::uint8_t CMainFormView::RunJoinLeaveTest()
{
    AppendLog(this, QStringLiteral("* Start Group Join/Leave Delay Test\n"));
    beginRunner(TestJoinLeave);
    if (Run.StopRequested)
        return 0;
    JoinLeavePage->ApplyToTestConfig(ReportDlg->Plan());
    return runEntries(JoinLeavePage->RunList,
                      [this](std::uint32_t) { return ReportDlg->PerformJoinLeaveDelayTest(); });
}

std::uint8_t CMainFormView::RunSourceFilterTest()
{
    AppendLog(this, QStringLiteral("* Start IGMP V3 Source Filter Test\n"));
    beginRunner(TestSourceFilter);
    CIGMPTestPlan &plan = ReportDlg->Plan();
    SourceFilterPage->ApplyToTestConfig(plan);
    if (Run.StopRequested)
        return 0;
    CReportFilter *page = ReportDlg->FilterPage;
    prepareResultPage(TestSourceFilter, kFilterTab, page, {});
    page->Records.clear();
    DeleteAllRows(page->PairSel);
    // One record per group of the procedure's list, one slot per host port of the test.
    const auto groups = std::uint32_t(EngineHost::instance().sourceFilterGroups().size());
    const auto hosts = std::uint32_t(plan.HostPorts.size());
    for (std::uint32_t group = 0; group < groups; ++group) {
        page->Records.emplace_back(plan.FrameSize, group, hosts);
        page->AddGroupRow(group);
    }
    // The view follows the group under measurement: a group's bars are the host ports.
    page->ReceiverTotal = hosts;
    page->InitChartViewPort();
    WaitPumping(0ms); // the window answers before the procedure starts
    Run.LastStep = true;
    if (!ReportDlg->PerformSourceFilterTest())
        return failRunner();
    stampWholeResult(page);
    return 1;
}
