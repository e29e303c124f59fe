// How a run ends when the chassis goes away, inside the main frame against the chassis simulator: in
// simulated time and in real time, and Reconnect while a run is on and after it.
#include "RunEndFixture.h"
#include "common/PdfReadBack.h"
#include "common/XlsReadBack.h"
#include "reports/CounterLog.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QScopeGuard>

namespace {

using namespace std::chrono_literals;

using RunEndTest = RunEndFixture;
using RealTimeLossTest = RunEndFixture;
using ReconnectTest = RunEndFixture;
using ReconnectAfterLossTest = RunEndFixture;

} // namespace

// The chassis goes away 8 seconds into a run of long trials, the next test ticked too: within 2 seconds
// the run ends with a message that the connection was lost and the test did not finish, the status bar
// and the log say the same, nothing read after the loss is judged a failure, the result says it was cut
// short, the log names the test that did not run, and Reconnect is offered. The log, the closing message,
// the status line and both reports say what the run left joined on the device: what times out there.
TEST_P(RunEndTest, ALostChassisEndsTheRunUnfinishedWithinTwoSeconds)
{
    const int test = GetParam().test;
    setTrialSeconds("3000", "300");
    if (nextTest() >= 0)
        view->TestSelected[nextTest()] = 1;
    qsizetype linesBeforeLoss = -1;
    qsizetype statusesBeforeLoss = -1;
    clock.callAt(8s, [&] {
        linesBeforeLoss = logLines().size();
        statusesBeforeLoss = statuses.size();
        simulator.server->dropClients();
    });
    bar->OnRunTest();
    ASSERT_GE(linesBeforeLoss, 0) << "the run ended before the chassis went away\n" << logText();
    EXPECT_LE(clock.now(), 10s) << logText();

    const QString lost = text("Stat_Connection_Lost");
    const LeftOnDevice left = expectToldWhatTimesOut();
    EXPECT_GT(left.count, 0) << "the test had joined its groups\n" << logText();
    EXPECT_EQ(prompter.messages().join(u'|').toStdString(), left.box(lost).toStdString()) << logText();
    EXPECT_EQ(statusBarText().toStdString(), left.status(lost).toStdString());
    const QStringList failures = failureTexts();
    for (const QString &status : statuses.mid(statusesBeforeLoss)) {
        EXPECT_FALSE(failures.contains(status)) << status.toStdString();
        EXPECT_NE(status, text("Stat_Finshed"));
    }
    const QStringList afterLoss = logLines().mid(linesBeforeLoss);
    for (const QString &failure : failures)
        EXPECT_FALSE(afterLoss.contains("* " + failure)) << failure.toStdString() << "\n" << logText();
    ASSERT_FALSE(afterLoss.isEmpty());
    EXPECT_EQ(afterLoss.last().toStdString(), ("* " + lost).toStdString());
    const QString file = folder.path() + QStringLiteral("report");
    ASSERT_TRUE(view->ReportDlg->CounterPage->SaveExcelReport(file));
    const QString book = QString::fromUtf8(QJsonDocument(readXlsBack(file)).toJson());
    EXPECT_TRUE(book.contains(left.note)) << left.note.toStdString() << " in\n"
                                          << book.left(2000).toStdString();
    ASSERT_TRUE(view->ReportDlg->CounterPage->SavePdfReport(file));
    QString pdfText;
    for (const PdfWord &word : readPdfBack(file).Words)
        pdfText += word.Text;
    EXPECT_TRUE(pdfText.contains(QString(left.note).remove(u' '))) << left.note.toStdString() << " in\n"
                                                                   << pdfText.toStdString();
    if (nextTest() >= 0) {
        EXPECT_TRUE(afterLoss.contains(notRunLine())) << logText();
    }
    EXPECT_EQ(view->ReportDlg->Results.End[std::size_t(test)], ResultEnd::ConnectionLost);
    if (test == TestCapacity) {
        // The count it reached says that it is no capacity.
        const QString capacity = view->CapacityPage->CapacityLabel->text();
        EXPECT_TRUE(capacity.endsWith(text("Result_Connection_Lost").remove(QStringLiteral("%s"))))
            << capacity.toStdString();
    }
    EXPECT_EQ(frame->ConnectionLost, 1);
    EXPECT_EQ(frame->StatusBar->PaneText(1).toStdString(), text("Status_UnConnect").toStdString());
    EXPECT_TRUE(bar->Reconnect->isEnabled());
    EXPECT_EQ(view->RunActive, 0);
}

// The same in real time, where the program hears of the broken connection from the socket between its
// calls and no wait of the clock calls the server: the run of long trials passes its first 8 seconds in
// simulated time, then the chassis goes away and the real clock takes over; the run ends as lost within
// 2 seconds of the drop.
TEST_P(RealTimeLossTest, EndsTheRunWithinTwoSecondsOfTheDrop)
{
    setTrialSeconds("3000", "300");
    const auto simulatedAgain = qScopeGuard([this] { WaitClock::install(&clock); });
    QElapsedTimer sinceDrop;
    clock.callAt(8s, [&] {
        WaitClock::install(nullptr);
        simulator.server->dropClients();
        sinceDrop.start();
    });
    bar->OnRunTest();
    ASSERT_TRUE(sinceDrop.isValid()) << "the run ended before the chassis went away\n" << logText();
    EXPECT_LT(sinceDrop.elapsed(), 2000) << logText();
    WaitClock::install(&clock);
    const LeftOnDevice left = expectToldWhatTimesOut();
    const QString lost = text("Stat_Connection_Lost");
    EXPECT_EQ(prompter.messages().join(u'|').toStdString(), left.box(lost).toStdString()) << logText();
    EXPECT_EQ(statusBarText().toStdString(), left.status(lost).toStdString());
}

INSTANTIATE_TEST_SUITE_P(EveryTestEachVersion, RealTimeLossTest, testing::ValuesIn(everyTestEachVersion()));

INSTANTIATE_TEST_SUITE_P(EveryTestEachVersion, RunEndTest, testing::ValuesIn(everyTestEachVersion()));

// The connection is told lost during a run: Reconnect is not offered until the run has ended, and pressed
// all the same it is refused as the other buttons are; the run goes on to its end.
TEST_P(ReconnectTest, IsRefusedWhileARunIsActive)
{
    bool offeredDuringTheRun = true;
    clock.callAt(3s, [&] {
        frame->OnConnectionLost();
        offeredDuringTheRun = bar->Reconnect->isEnabled();
        bar->OnReconnect();
    });
    bar->OnRunTest();
    EXPECT_FALSE(offeredDuringTheRun);
    EXPECT_EQ(prompter.messages().join(u'|').toStdString(),
              (text("Note_System_Runing") + "|Test Finished!").toStdString())
        << logText();
    EXPECT_EQ(g_Reconnected, 0u);
    EXPECT_TRUE(bar->Reconnect->isEnabled()) << "offered once the run has ended";
}

// While Reconnect waits for the server's inventory, neither a second Reconnect nor Run starts; Run says
// why.
TEST_P(ReconnectTest, OneReconnectAtATimeAndNoRunDuringIt)
{
    FakeLink link;
    frame->OnConnectionLost();
    ASSERT_TRUE(bar->Reconnect->isEnabled());
    bool offeredDuringTheWait = true;
    clock.callAfter(1s, [&] {
        offeredDuringTheWait = bar->Reconnect->isEnabled();
        bar->OnReconnect();
        bar->OnRunTest();
    });
    bar->OnReconnect(); // no inventory comes: it gives up after its wait
    EXPECT_FALSE(offeredDuringTheWait);
    EXPECT_EQ(link.calls.count(QStringLiteral("ConnectToServer")), 1);
    EXPECT_EQ(prompter.messages().join(u'|').toStdString(),
              (text("Note_Run_While_Reconnecting") + u'|' + text("Note_Connect_Server_Fail")).toStdString());
    EXPECT_TRUE(logLines().filter(QStringLiteral("Start Testing")).isEmpty());
    EXPECT_TRUE(bar->Reconnect->isEnabled()) << "on offer again after the failed attempt";
}

INSTANTIATE_TEST_SUITE_P(MixedClassRun, ReconnectTest,
                         testing::Values(RunEndCase{TestMixClass, 2, "LangEng.lng"}));

// Reconnect after a run that lost the chassis: the status line no longer says the connection was lost
// but, as the connection pane does, that it is connected.
TEST_P(ReconnectAfterLossTest, TheStatusLineSaysConnected)
{
    clock.callAt(3s, [this] { simulator.server->dropClients(); });
    bar->OnRunTest();
    ASSERT_TRUE(statusBarText().startsWith(text("Stat_Connection_Lost"))) << statusBarText().toStdString();
    app->ServerAddress = QStringLiteral("127.0.0.1");
    bar->OnReconnect();
    ASSERT_EQ(frame->ConnectionLost, 0) << prompter.messages().join(u'|').toStdString();
    const QString connected = text("Status_Connected");
    EXPECT_EQ(frame->StatusBar->PaneText(1).toStdString(), connected.toStdString());
    EXPECT_EQ(statusBarText().toStdString(), connected.toStdString());
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, ReconnectAfterLossTest,
                         testing::Values(RunEndCase{TestMixClass, 2, "LangEng.lng"},
                                         RunEndCase{TestMixClass, 2, "LangChs.lng"}));
