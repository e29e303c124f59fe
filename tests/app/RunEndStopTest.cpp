// A run the user stops, inside the main frame against the chassis simulator in simulated time: at every
// wait of the test, in the run's closing clean-up, in the middle of a trial, and with the chassis lost at
// the same moment.
#include "RunEndFixture.h"
#include "app/ShellArt.h"
#include "common/PdfReadBack.h"
#include "common/XlsReadBack.h"
#include "reports/CounterLog.h"
#include "reports/ReportMixClass.h"

#include <QJsonDocument>
#include <functional>
#include <utility>

namespace {

using namespace std::chrono_literals;

using StopAtEveryWaitTest = RunEndFixture;
using RunAfterAStopInTheClosingCleanUpTest = RunEndFixture;
using StopInTheClosingCleanUpTest = RunEndFixture;
using StopWithLostChassisTest = RunEndFixture;
using StoppedRunTest = RunEndFixture;
using StopThenRefusedClosingLeaveTest = RunEndFixture;

} // namespace

// A Stop at each wait of the test (the waits that take no Stop too), the next test ticked too, in one-second
// trials: every one is told as a stop (no "Test Finished!", the status line and the log's last line say
// so), the result says it was stopped and its testing interval ends once (whole, once the test had judged
// its last measurement), the log names the ticked tests that ran no step, nothing after the Stop is written
// as a result, and nothing the test joined is left on the device to time out but what IGMPv1 reports made,
// which the log and the status line tell.
TEST_P(StopAtEveryWaitTest, IsToldAsAStopAndLeavesNothingButIgmpV1Joined)
{
    const int test = GetParam().test;
    const TestWaits waits = shortRunsWithTheNextTest();
    ASSERT_GT(waits.all, 0);

    for (int stopAt = 1; stopAt <= waits.all; ++stopAt) {
        SCOPED_TRACE(testing::Message() << "Stop at wait " << stopAt << " of " << waits.all);
        view->LogDlg->ClearLog();
        statuses.clear();
        const qsizetype messages = prompter.messages().size();
        qsizetype linesBeforeStop = -1;
        qsizetype statusesBeforeStop = -1;
        int wait = 0;
        clock.beforeWait = [&](bool) {
            if (view->Run.CurrentTest == test && ++wait == stopAt) {
                linesBeforeStop = logLines().size();
                statusesBeforeStop = statuses.size();
                bar->Stop->click();
            }
        };
        bar->OnRunTest();
        clock.beforeWait = nullptr;
        ASSERT_GE(linesBeforeStop, 0) << logText();
        ASSERT_EQ(view->RunActive, 0);
        EXPECT_EQ(prompter.messages().mid(messages).join(u'|').toStdString(), "");
        EXPECT_FALSE(statuses.contains(text("Stat_Finshed")));
        expectNoResultFrom(linesBeforeStop, statusesBeforeStop);
        ASSERT_FALSE(logLines().isEmpty());
        EXPECT_EQ(logLines().last(), "* " + text("Stat_Test_Stopped")) << logText();
        expectCutShortAt(stopAt, waits, ResultEnd::Stopped);
        const LeftOnDevice left = expectOnlyIgmpV1Left();
        EXPECT_EQ(statusBarText().toStdString(), left.status(text("Stat_Test_Stopped")).toStdString());
    }
}

INSTANTIATE_TEST_SUITE_P(EveryTestEachVersion, StopAtEveryWaitTest,
                         testing::ValuesIn(everyTestEachVersion()));

// A Stop at each wait of the run's closing clean-up, once its one test has ended: the run is told as
// finished, as a run with no Stop is, the result is not marked, and the clean-up's leaves go out whole:
// nothing stays on the device but what IGMPv1 reports made, as the run with no Stop tells.
TEST_P(StopInTheClosingCleanUpTest, IsToldAsFinishedAndLeavesNothingButIgmpV1Joined)
{
    const int test = GetParam().test;
    setShortRuns();
    int waits = 0;
    clock.beforeWait = [&](bool) {
        if (view->RunActive && view->Run.CurrentTest < 0)
            ++waits;
    };
    bar->OnRunTest();
    ASSERT_GT(waits, 0);
    const QString finishedStatus = statusBarText();
    const QString finishedLastLine = logLines().last();
    expectToldFinished(0);
    const QString finished = prompter.messages().join(u'|');

    for (int stopAt = 1; stopAt <= waits; ++stopAt) {
        SCOPED_TRACE(testing::Message() << "Stop at closing wait " << stopAt << " of " << waits);
        view->LogDlg->ClearLog();
        const qsizetype messages = prompter.messages().size();
        int wait = 0;
        clock.beforeWait = [&](bool) {
            if (view->RunActive && view->Run.CurrentTest < 0 && ++wait == stopAt)
                bar->Stop->click();
        };
        bar->OnRunTest();
        clock.beforeWait = nullptr;
        ASSERT_EQ(view->RunActive, 0);
        EXPECT_EQ(prompter.messages().mid(messages).join(u'|').toStdString(), finished.toStdString());
        EXPECT_EQ(statusBarText().toStdString(), finishedStatus.toStdString());
        EXPECT_EQ(logLines().last().toStdString(), finishedLastLine.toStdString()) << logText();
        EXPECT_EQ(view->ReportDlg->Results.End[std::size_t(test)], ResultEnd::Whole);
        expectOnlyIgmpV1Left();
    }
}

INSTANTIATE_TEST_SUITE_P(EveryTestEachVersion, StopInTheClosingCleanUpTest,
                         testing::ValuesIn(everyTestEachVersion()));

// A Stop while Capacity joins 4000 groups, the chassis lost at the same moment: the Stop is taken first
// (the program hears of the loss at its next call), so the run is told as stopped; the leaves are not
// tried against a chassis that is gone, the log and the status line say which memberships the device keeps
// (those that time out there), and the run ends within a few seconds.
TEST_P(StopWithLostChassisTest, SendsNoLeavesAndEndsWithinSeconds)
{
    const std::chrono::milliseconds ending = capacityOf4000GroupsEndingAfter([this] {
        simulator.server->dropClients();
        bar->Stop->click();
    });
    EXPECT_LE(ending, 3s) << logText();
    EXPECT_EQ(view->Run.End, RunEnd::Stopped);
    EXPECT_EQ(prompter.messages().join(u'|').toStdString(), "");
    EXPECT_EQ(frame->ConnectionLost, 1);
    EXPECT_TRUE(leavingLines().isEmpty()) << logText();
    expectToldWhatTimesOut();
}

// The program quits (as on SIGTERM) at the same moment: it lets go of the server at once, and the run
// does not wait for leaves it can no longer send.
TEST_P(StopWithLostChassisTest, QuittingEndsTheRunWithinSeconds)
{
    const std::chrono::milliseconds ending =
        capacityOf4000GroupsEndingAfter([this] { frame->CloseDownWithoutAsking(); });
    EXPECT_LE(ending, 3s) << logText();
    EXPECT_TRUE(leavingLines().isEmpty()) << logText();
}

INSTANTIATE_TEST_SUITE_P(Capacity, StopWithLostChassisTest,
                         testing::Values(RunEndCase{TestCapacity, 2, "LangChs.lng"}));

// A Stop at the test's second wait, then the chassis refuses the first leave of the run's closing clean-up:
// the box and the status line tell the Stop first, and so do the .xls and PDF reports' notes, the Stop
// before the failed leave, though Capacity and Join/Leave have no result sheet of their own that says
// they were stopped.
TEST_P(StopThenRefusedClosingLeaveTest, EveryOutputNamesTheStopBeforeTheLeave)
{
    const int test = GetParam().test;
    setShortRuns();
    int waits = 0;
    bool refused = false;
    clock.beforeWait = [&](bool) {
        if (view->Run.CurrentTest == test && ++waits == 2)
            bar->Stop->click();
        if (inClosingCleanUp() && !refused) {
            refused = true;
            EXPECT_TRUE(simulator.server->failCall("Kv_TQModule_StartTxPkt", 2, 1, 1));
        }
    };
    bar->OnRunTest();
    clock.beforeWait = nullptr;
    ASSERT_TRUE(refused) << logText();
    ASSERT_EQ(view->Run.End, RunEnd::Stopped) << logText();

    const QString stopped = text("Stat_Test_Stopped");
    const QString failure = text("Stat_Send_Leave_Fail");
    const QString closing = prompter.messages().join(u'|');
    EXPECT_TRUE(closing.startsWith(stopped + u'\n' + failure)) << closing.toStdString();
    EXPECT_TRUE(statusBarText().startsWith(stopped)) << statusBarText().toStdString();
    expectReportsHold(sentences(stopped, failure));
}

INSTANTIATE_TEST_SUITE_P(CapacityAndJoinLeave, StopThenRefusedClosingLeaveTest,
                         testing::Values(RunEndCase{TestCapacity, 2, "LangEng.lng"},
                                         RunEndCase{TestCapacity, 3, "LangChs.lng"},
                                         RunEndCase{TestJoinLeave, 2, "LangChs.lng"},
                                         RunEndCase{TestJoinLeave, 3, "LangEng.lng"}));

// A Stop in the middle of a trial: no step it cut short is told as a failure, the run ends as stopped,
// the stopped result says so, and every membership the trial made is left: none of them times out on the
// device afterwards but what IGMPv1 reports made, which the log and the status line tell.
TEST_P(StoppedRunTest, AStoppedTrialSaysSoAndLeavesWhatItJoined)
{
    const int test = GetParam().test;
    // Capacity stops while its second step's joins go out, the others 20 seconds into the run.
    const QString secondJoin = QStringLiteral("Number of  Group 200  joined");
    EngineHost::instance().appendLog = [this, test, secondJoin,
                                        shown = EngineHost::instance().appendLog](const QString &line) {
        if (test == TestCapacity && line.contains(secondJoin))
            clock.callAfter(20ms, [this] { bar->Stop->click(); });
        if (shown)
            shown(line);
    };
    if (test != TestCapacity)
        clock.callAt(20s, [this] { bar->Stop->click(); });
    bar->OnRunTest();
    ASSERT_EQ(view->RunActive, 0);

    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(u'|').toStdString();
    const qsizetype stop = statuses.indexOf(text("Wait_Stop_Test"));
    ASSERT_GE(stop, 0);
    for (const QString &failure : failureTexts())
        EXPECT_FALSE(statuses.mid(stop).contains(failure)) << failure.toStdString();
    EXPECT_FALSE(statuses.mid(stop).contains(text("Stat_Finshed")));
    EXPECT_EQ(logLines().last(), "* " + text("Stat_Test_Stopped"));
    // What the stopped test held joined is left once, as it ends; with IGMPv1, which has no leave, it
    // stays, as the run's closing note alone says.
    EXPECT_EQ(leavingLines().size(), GetParam().version == 1 ? 0 : 1) << logText();
    EXPECT_TRUE(withoutLeaveLines().isEmpty()) << logText();

    // The result on screen and in the reports says that it was stopped: the capacity as the PDF report
    // shows it, the testing interval of a result page as the spreadsheet copies it.
    const QString stopped = text("Result_Stopped");
    const QString file = folder.path() + QStringLiteral("report");
    if (test == TestCapacity) {
        const QString capacity = view->CapacityPage->CapacityLabel->text();
        EXPECT_EQ(capacity.toStdString(), QString(stopped).replace("%s", "100").toStdString());
        ASSERT_TRUE(view->ReportDlg->CounterPage->SavePdfReport(file));
        QString pdfText;
        for (const PdfWord &word : readPdfBack(file).Words)
            pdfText += word.Text;
        EXPECT_TRUE(pdfText.contains(QString(capacity).remove(u' '))) << pdfText.toStdString();
    } else if (test == TestMixClass || test == TestSourceFilter) {
        ReportPage *page = test == TestMixClass ? static_cast<ReportPage *>(view->ReportDlg->MixClassPage)
                                                : static_cast<ReportPage *>(view->ReportDlg->FilterPage);
        // The testing interval ends with the time of the Stop, and says that the test was stopped.
        const QString time = QStringLiteral("\\d+/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d");
        const QRegularExpression expected(QStringLiteral("^") +
                                          QRegularExpression::escape(stopped).replace(
                                              QStringLiteral("\\%s"), time + QStringLiteral(" -") + time) +
                                          QStringLiteral("$"));
        const QString interval = page->Cell(ReportPage::kTestIntervalRow, page->ValueColumn);
        EXPECT_TRUE(expected.match(interval).hasMatch()) << interval.toStdString();
        ASSERT_TRUE(view->ReportDlg->CounterPage->SaveExcelReport(file));
        const QString book = QString::fromUtf8(QJsonDocument(readXlsBack(file)).toJson());
        EXPECT_TRUE(book.contains(interval)) << book.left(2000).toStdString();
        if (test == TestMixClass) {
            // The counter rows of the stopped trial hold counts of part of it: their verdict row says that it
            // has none, as it was stopped, on screen and in the spreadsheet.
            const CCounterLog &counters = *view->ReportDlg->CounterPage;
            const QString noVerdict = ReportPage::EndText(text("Counter_Trial_Unjudged"), ResultEnd::Stopped);
            EXPECT_EQ(counters.CellText(int(counters.LastRow), CCounterLog::ColPort).toStdString(),
                      noVerdict.toStdString());
            EXPECT_TRUE(book.contains(noVerdict)) << book.left(2000).toStdString();
        }
    }

    const LeftOnDevice left = expectOnlyIgmpV1Left();
    EXPECT_EQ(statusBarText().toStdString(), left.status(text("Stat_Test_Stopped")).toStdString());
}

INSTANTIATE_TEST_SUITE_P(EveryTestEachVersion, StoppedRunTest, testing::ValuesIn(everyTestEachVersion()));

// A Stop at the first wait of the run's closing clean-up, and Run pressed right after it, at each later wait
// of the clean-up and while the closing message is up: Run keeps its running look until the run has ended,
// and each press starts nothing and says why. Once the run has ended, Run is ready and starts the next run.
TEST_P(RunAfterAStopInTheClosingCleanUpTest, IsRefusedWithItsReasonUntilTheRunHasEndedThenRuns)
{
    struct RunPressingPrompter : ScriptedPrompter
    {
        std::function<void()> atClosingMessage;
        int messageBox(const QString &message, unsigned type, const QString &caption) override
        {
            const int answer = ScriptedPrompter::messageBox(message, type, caption);
            if (message == text("Note_Test_Finished") && atClosingMessage)
                std::exchange(atClosingMessage, nullptr)();
            return answer;
        }
    } pressing;
    setShortRuns();
    QList<bool> runningLookAtPresses;
    const auto pressRun = [&] {
        runningLookAtPresses << (bar->RunPicture == ShellArt::RunRunningPicture);
        bar->Run->click();
    };
    bool stopped = false;
    clock.beforeWait = [&](bool) {
        if (!inClosingCleanUp())
            return;
        if (!std::exchange(stopped, true))
            bar->Stop->click();
        pressRun();
    };
    pressing.atClosingMessage = pressRun;
    bar->Run->click();
    clock.beforeWait = nullptr;
    ASSERT_TRUE(stopped) << logText();
    const qsizetype presses = runningLookAtPresses.size();
    EXPECT_EQ(runningLookAtPresses, QList<bool>(presses, true));
    QStringList expected(presses - 1, text("Note_Run_Still_Ending"));
    expected << text("Note_Test_Finished") << text("Note_Run_Still_Ending");
    EXPECT_EQ(pressing.messages().join(u'|').toStdString(), expected.join(u'|').toStdString()) << logText();
    EXPECT_EQ(statuses.count(QStringLiteral("Start Testing...")), 1);

    EXPECT_EQ(bar->RunPicture, ShellArt::RunIdlePicture);
    bar->Run->click();
    EXPECT_EQ(statuses.count(QStringLiteral("Start Testing...")), 2);
    EXPECT_EQ(pressing.messages().mid(presses + 1).join(u'|').toStdString(),
              text("Note_Test_Finished").toStdString())
        << logText();
    EXPECT_EQ(bar->RunPicture, ShellArt::RunIdlePicture);
}

INSTANTIATE_TEST_SUITE_P(MixedClassBothLanguages, RunAfterAStopInTheClosingCleanUpTest,
                         testing::Values(RunEndCase{TestMixClass, 2, "LangEng.lng"},
                                         RunEndCase{TestMixClass, 2, "LangChs.lng"}));
