// The end of a run: Stop, the marks of a result cut short, what stays on the device and the closing
// message.
#include "app/DlgWaitProgress.h"
#include "app/HardwareLink.h"
#include "app/KeptMembershipsFile.h"
#include "app/KvIGMPTQApp.h"
#include "app/MainFormView.h"
#include "app/MainFrame.h"
#include "app/ToolBarDlg.h"
#include "controls/widgets/ButtonST.h"
#include "engine/DelayReasons.h"
#include "engine/EngineHost.h"
#include "engine/IGMPTestPlan.h"
#include "engine/LanguageText.h"
#include "engine/MembershipRecord.h"
#include "engine/MembershipsLeft.h"
#include "engine/Session.h"
#include "platform/Prompter.h"
#include "ports/PortInfoConfig.h"
#include "reports/CounterLog.h"
#include "reports/DlgButton.h"
#include "reports/ReportAggregate.h"
#include "reports/ReportFilter.h"
#include "reports/ReportLatency.h"
#include "reports/ReportMixClass.h"
#include "reports/ReportScale.h"
#include "run/TestReportDlg.h"
#include "testpages/DlgCapacity.h"
#include "testpages/DlgJoinLeave.h"

#include <QLabel>
#include <QTableWidget>
#include <cstring>
#include <initializer_list>

namespace {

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

} // namespace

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
    MembershipsLeft &left = ReportDlg->Results.LeftOnDevice;
    // What stays is kept past the program's end for the chassis the run read it of. A file not taken
    // before (mended during the run) is taken by the save, so what stays is told after it.
    const QString path = keptMembershipsPath();
    if (path.isEmpty() || joined.Chassis.isEmpty()) {
        notKept.clear();
        left = joined.Left();
    } else {
        notKept = saveKeptMemberships(KeptFileSteps, path, joined, ReportDlg->Plan().KeptFileTaken, left);
    }
    return left;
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
