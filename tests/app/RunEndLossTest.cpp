// A run that loses the chassis, inside the main frame against the chassis simulator in simulated time: at
// every wait of the test, after its measurement, and after a Stop or in the run's closing clean-up, where
// what ended the run first is its end.
#include "RunEndFixture.h"

#include <QRegularExpression>

namespace {

using namespace std::chrono_literals;

using LossAtEveryWaitTest = RunEndFixture;
using LossAfterMeasurementTest = RunEndFixture;
using RunEndOrderTest = RunEndFixture;
using RecordsLeavesLossTest = RunEndFixture;
using LostJoinOrLeaveAnswerTest = RunEndFixture;

} // namespace

// The chassis goes at each wait of the test in turn, the next test ticked too, in short runs, and a Stop
// follows once the program has heard of the loss, or none: every time the run is told as lost (the
// closing message, the status line and the log's last line), the test's result says that the loss cut it
// short and its testing interval ends once (or, after its last judged measurement, the loss is told as
// coming after it and the result is whole), the log names the ticked tests that ran no step, nothing after
// the loss is written as a result, what the log, the closing message and the status line say the device
// keeps is what times out there, and the window takes input again. Reconnect makes the next attempt.
TEST_P(LossAtEveryWaitTest, IsToldAsLostAndWritesNoResultAfterIt)
{
    const int test = GetParam().test;
    const TestWaits waits = shortRunsWithTheNextTest();
    ASSERT_GT(waits.all, 0);
    app->ServerAddress = QStringLiteral("127.0.0.1");
    const QString stopTaken = QStringLiteral("* Stop test, please wait ...");
    for (const bool thenStop : {false, true}) {
        for (int dropAt = 1; dropAt <= waits.all; ++dropAt) {
            SCOPED_TRACE(testing::Message() << "Loss at wait " << dropAt << " of " << waits.all
                                            << (thenStop ? ", then a Stop" : ""));
            view->LogDlg->ClearLog();
            statuses.clear();
            const qsizetype messages = prompter.messages().size();
            qsizetype linesBeforeLoss = -1;
            qsizetype statusesBeforeLoss = -1;
            int wait = 0;
            clock.beforeWait = [&](bool) {
                if (view->Run.CurrentTest != test || ++wait != dropAt)
                    return;
                linesBeforeLoss = logLines().size();
                statusesBeforeLoss = statuses.size();
                simulator.server->dropClients();
                // The wait hears of the loss first, then handles the events: the Stop among them.
                if (thenStop)
                    QMetaObject::invokeMethod(bar->Stop, &QAbstractButton::click, Qt::QueuedConnection);
            };
            bar->OnRunTest();
            clock.beforeWait = nullptr;
            ASSERT_GE(linesBeforeLoss, 0) << logText();
            ASSERT_EQ(view->RunActive, 0);
            ASSERT_EQ(logLines().contains(stopTaken), thenStop) << logText();
            // A loss after the test's last judgement finds it complete, and is told as coming after it.
            const bool complete = dropAt > waits.beforeLastJudgement;
            const QString lost = complete ? text("Stat_Connection_Lost_After_Test").arg(testName(test))
                                          : text("Stat_Connection_Lost");

            const LeftOnDevice left = expectToldWhatTimesOut();
            EXPECT_EQ(prompter.messages().mid(messages).join(u'|').toStdString(),
                      left.box(lost).toStdString())
                << logText();
            EXPECT_EQ(statusBarText().toStdString(), left.status(lost).toStdString());
            ASSERT_FALSE(logLines().isEmpty());
            EXPECT_EQ(logLines().last().toStdString(), ("* " + lost).toStdString()) << logText();
            expectCutShortAt(dropAt, waits, ResultEnd::ConnectionLost);
            expectNoResultFrom(linesBeforeLoss, statusesBeforeLoss);
            EXPECT_TRUE(frame->isEnabled());
            ASSERT_NO_FATAL_FAILURE(reconnect());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryTestEachVersion, LossAtEveryWaitTest,
                         testing::ValuesIn(everyTestEachVersion()));

// The chassis goes away in the wait that follows a test's measurement (its counters read, or the leave
// delays' time stamps collected): nothing that came in after the loss is judged, averaged or logged as a
// result, and the run is told as lost, with what times out on the device.
TEST_P(LossAfterMeasurementTest, WritesNoResultAfterTheLoss)
{
    const int test = GetParam().test;
    setTrialSeconds("1", "2");
    // The chassis goes in the wait after the counters are asked for; Join/Leave's in its leave measurement.
    bool measured = false;
    view->ReportDlg->CountersRead = [&measured] { measured = true; };
    EngineHost::instance().setStatusText =
        [&, shown = EngineHost::instance().setStatusText](const QString &text) {
            if (text == QStringLiteral("* Leave Group from all Client Ports..."))
                measured = true;
            shown(text);
        };
    qsizetype linesBeforeLoss = -1;
    qsizetype statusesBeforeLoss = -1;
    clock.beforeWait = [&](bool) {
        if (!measured || linesBeforeLoss >= 0)
            return;
        linesBeforeLoss = logLines().size();
        statusesBeforeLoss = statuses.size();
        simulator.server->dropClients();
    };
    bar->OnRunTest();
    clock.beforeWait = nullptr;
    ASSERT_GE(linesBeforeLoss, 0) << logText();
    const LeftOnDevice left = expectToldWhatTimesOut();
    const QString lost = text("Stat_Connection_Lost");
    EXPECT_EQ(prompter.messages().join(u'|').toStdString(), left.box(lost).toStdString()) << logText();
    EXPECT_EQ(statusBarText().toStdString(), left.status(lost).toStdString());
    expectNoResultFrom(linesBeforeLoss, statusesBeforeLoss);
    EXPECT_EQ(view->ReportDlg->Results.End[std::size_t(test)], ResultEnd::ConnectionLost);
}

INSTANTIATE_TEST_SUITE_P(EveryTestEachVersion, LossAfterMeasurementTest,
                         testing::ValuesIn(everyTestEachVersion()));

// A Stop at each wait of the test, the next test ticked too, and the chassis lost at the first wait after
// it: what ended the run first is its end. It is told as a stop, the stopped result is marked (whole once
// the test had judged its last measurement) and its testing interval ends, the ticked tests that ran no
// step are named as not run, and what the log and the status line say the device keeps is what times out
// there. Reconnect makes the next attempt.
TEST_P(RunEndOrderTest, ALossAfterAStopIsToldAsAStop)
{
    const int test = GetParam().test;
    const TestWaits waits = shortRunsWithTheNextTest();
    ASSERT_GT(waits.all, 0);
    app->ServerAddress = QStringLiteral("127.0.0.1");
    for (int stopAt = 1; stopAt <= waits.all; ++stopAt) {
        SCOPED_TRACE(testing::Message() << "Stop at wait " << stopAt << " of " << waits.all);
        view->LogDlg->ClearLog();
        const qsizetype messages = prompter.messages().size();
        int wait = 0;
        bool dropped = false;
        clock.beforeWait = [&](bool) {
            if (view->Run.End == RunEnd::Stopped && !dropped) {
                dropped = true;
                simulator.server->dropClients();
            } else if (view->Run.CurrentTest == test && ++wait == stopAt) {
                bar->Stop->click();
            }
        };
        bar->OnRunTest();
        clock.beforeWait = nullptr;
        ASSERT_TRUE(dropped) << logText();

        EXPECT_EQ(prompter.messages().mid(messages).join(u'|').toStdString(), "");
        const LeftOnDevice left = expectToldWhatTimesOut();
        EXPECT_EQ(statusBarText().toStdString(), left.status(text("Stat_Test_Stopped")).toStdString());
        ASSERT_FALSE(logLines().isEmpty());
        EXPECT_EQ(logLines().last(), "* " + text("Stat_Test_Stopped")) << logText();
        expectCutShortAt(stopAt, waits, ResultEnd::Stopped);
        ASSERT_NO_FATAL_FAILURE(reconnect());
    }
}

// A Stop at each wait of the test at which the record of memberships holds some, the first after each
// change of what it holds, the next test ticked too, and the chassis lost as the leaves of what the record
// holds begin ("Leaving the memberships still held on the device: N"), so that none of them goes out: the run
// is told as a stop, and what the log and the status line say the device keeps is what times out there. (How
// a Stop at any wait ends the test is StopAtEveryWaitTest's.)
TEST_P(RecordsLeavesLossTest, AfterAStopIsToldAsAStop)
{
    const int test = GetParam().test;
    const TestWaits waits = shortRunsWithTheNextTest();
    ASSERT_GT(waits.all, 0);
    app->ServerAddress = QStringLiteral("127.0.0.1");
    // The chassis goes as the line is logged, before the leaves' first call.
    const QRegularExpression leaving("^\\* " + patternOf("Log_Leaving_Memberships", {"\\d+"}) + "\n?$");
    bool dropInTheLeaves = false;
    EngineHost::instance().appendLog = [&, shown = EngineHost::instance().appendLog](const QString &line) {
        if (shown)
            shown(line);
        if (dropInTheLeaves && leaving.match(line).hasMatch()) {
            dropInTheLeaves = false;
            simulator.server->dropClients();
        }
    };
    int lossesInTheLeaves = 0;
    ASSERT_FALSE(waits.recordChanged.empty()) << "the record held nothing at any wait";
    for (const int stopAt : waits.recordChanged) {
        SCOPED_TRACE(testing::Message() << "Stop at wait " << stopAt << " of " << waits.all);
        view->LogDlg->ClearLog();
        const qsizetype messages = prompter.messages().size();
        int wait = 0;
        clock.beforeWait = [&](bool) {
            if (view->Run.CurrentTest == test && ++wait == stopAt)
                bar->Stop->click();
        };
        dropInTheLeaves = true;
        bar->OnRunTest();
        clock.beforeWait = nullptr;
        const bool dropped = !dropInTheLeaves;
        dropInTheLeaves = false;

        EXPECT_EQ(prompter.messages().mid(messages).join(u'|').toStdString(), "");
        const LeftOnDevice left = expectToldWhatTimesOut();
        EXPECT_EQ(statusBarText().toStdString(), left.status(text("Stat_Test_Stopped")).toStdString());
        ASSERT_FALSE(logLines().isEmpty());
        EXPECT_EQ(logLines().last(), "* " + text("Stat_Test_Stopped")) << logText();
        if (!dropped)
            continue;
        // None of the leaves went out.
        ++lossesInTheLeaves;
        EXPECT_GT(left.count, 0) << logText();
        ASSERT_NO_FATAL_FAILURE(reconnect());
    }
    EXPECT_GT(lossesInTheLeaves, 0) << "no Stop found the record holding memberships";
}

// Every test ran to its end and the chassis goes at each wait of the run's closing clean-up in turn: the
// tests finished, and the connection was lost after them; each test had left what it joined, so nothing
// times out on the device but what IGMPv1 reports made, which the closing message and the status line
// tell. No test is named as not run and no result is marked as cut short. Reconnect makes the next
// attempt.
TEST_P(RunEndOrderTest, ALossInTheClosingCleanUpLeavesTheTestsFinished)
{
    const int test = GetParam().test;
    setShortRuns();
    const int waits = waitsOfAWholeRun([this](bool) { return inClosingCleanUp(); });
    ASSERT_GT(waits, 0);
    app->ServerAddress = QStringLiteral("127.0.0.1");
    const QString finished = text("Note_Finished_Connection_Lost");
    for (int dropAt = 1; dropAt <= waits; ++dropAt) {
        SCOPED_TRACE(testing::Message() << "Loss at closing wait " << dropAt << " of " << waits);
        view->LogDlg->ClearLog();
        const qsizetype messages = prompter.messages().size();
        int wait = 0;
        clock.beforeWait = [&](bool) {
            if (inClosingCleanUp() && ++wait == dropAt)
                simulator.server->dropClients();
        };
        bar->OnRunTest();
        clock.beforeWait = nullptr;
        ASSERT_GE(wait, dropAt) << logText();

        const LeftOnDevice left = expectOnlyIgmpV1Left();
        const QString box = prompter.messages().mid(messages).join(u'|');
        EXPECT_TRUE(matchesAround(box, left.box(QStringLiteral("\x01")), withReasonsOfNa(finished)))
            << box.toStdString() << logText();
        EXPECT_EQ(statusBarText().toStdString(), left.status(finished).toStdString());
        ASSERT_FALSE(logLines().isEmpty());
        EXPECT_EQ(logLines().last().toStdString(), ("* " + finished).toStdString()) << logText();
        EXPECT_TRUE(notRunLines().isEmpty()) << logText();
        expectResultEnd(test, ResultEnd::Whole);
        ASSERT_NO_FATAL_FAILURE(reconnect());
    }
}

INSTANTIATE_TEST_SUITE_P(EveryTestEachVersion, RunEndOrderTest, testing::ValuesIn(everyTestEachVersion()));

// With IGMPv1 the record sends no leave: the device would ignore it.
INSTANTIATE_TEST_SUITE_P(EveryTestEachLeavingVersion, RecordsLeavesLossTest, [] {
    std::vector<RunEndCase> cases = everyTestEachVersion();
    std::erase_if(cases, [](const RunEndCase &c) { return c.version == 1; });
    return testing::ValuesIn(cases);
}());

namespace {

// Capacity from 40 to 80 groups against a device whose group table holds 60 groups: the 80-group step's
// joins go past it, and the device ignores the reports of the groups it has no room for.
class CapacityPastTheTableTest : public RunEndFixture
{
protected:
    CapacityPastTheTableTest() { simulatorConfig.device.groupTableSize = 60; }
};

} // namespace

// The run to its end, then the chassis lost at every third wait of the test in turn (the three versions
// between them at every wait): every time, what the program says stays on the device is what times out
// there, exactly until the device ignores a report, and after that never less, in words that say it is
// the most that can stay, and what it says stays for sure does. Reconnect makes the next attempt.
TEST_P(CapacityPastTheTableTest, SaysNoMoreStaysThanCan)
{
    setShortRuns();
    const TestWaits waits = waitsOfTheTest();
    ASSERT_GT(waits.all, 0);
    app->ServerAddress = QStringLiteral("127.0.0.1");
    for (int dropAt = GetParam().version; dropAt <= waits.all; dropAt += 3) {
        SCOPED_TRACE(testing::Message() << "Loss at wait " << dropAt << " of " << waits.all);
        view->LogDlg->ClearLog();
        const qsizetype messages = prompter.messages().size();
        int wait = 0;
        clock.beforeWait = [&](bool) {
            if (view->Run.CurrentTest == TestCapacity && ++wait == dropAt)
                simulator.server->dropClients();
        };
        bar->OnRunTest();
        clock.beforeWait = nullptr;
        ASSERT_GE(wait, dropAt) << logText();
        const LeftOnDevice left = expectToldWhatTimesOut();
        const QString lost = dropAt > waits.beforeLastJudgement
                                 ? text("Stat_Connection_Lost_After_Test").arg(testName(TestCapacity))
                                 : text("Stat_Connection_Lost");
        EXPECT_EQ(prompter.messages().mid(messages).join(u'|').toStdString(), left.box(lost).toStdString())
            << logText();
        EXPECT_EQ(statusBarText().toStdString(), left.status(lost).toStdString());
        ASSERT_NO_FATAL_FAILURE(reconnect());
    }
}

INSTANTIATE_TEST_SUITE_P(EachVersion, CapacityPastTheTableTest,
                         testing::Values(RunEndCase{TestCapacity, 1, "LangChs.lng"},
                                         RunEndCase{TestCapacity, 2, "LangEng.lng"},
                                         RunEndCase{TestCapacity, 3, "LangChs.lng"}));

// The chassis goes right after it took the request that starts a join or a leave, before its answer: the
// join or the leave went out, though the program cannot know it. The run is told as lost (after the test,
// once the test had judged as many results as a run to its end does), and what it says stays is an upper
// bound, in the closing message, the status line and the log, that holds what times out on the device.
TEST_P(LostJoinOrLeaveAnswerTest, IsToldAsWhatMayStay)
{
    const RunEndCase &lost = GetParam();
    setShortRuns();
    app->ServerAddress = QStringLiteral("127.0.0.1");
    qsizetype messages = prompter.messages().size();
    bar->OnRunTest();
    expectToldFinished(messages);
    const qsizetype judgedInAWholeRun = judgements();
    ASSERT_GT(judgedInAWholeRun, 0) << logText();
    statuses.clear();
    view->LogDlg->ClearLog();

    messages = prompter.messages().size();
    bool armed = false;
    EngineHost::instance().setStatusText =
        [&, shown = EngineHost::instance().setStatusText](const QString &status) {
            if (!armed && status == text(lost.lostAfterStatus))
                armed = simulator.server->dropAfterCall(lost.lostCall, lost.lostNth);
            shown(status);
        };
    answerLost = true;
    bar->OnRunTest();
    ASSERT_TRUE(armed) << logText();
    ASSERT_EQ(frame->ConnectionLost, 1) << logText();
    const LeftOnDevice left = expectToldWhatTimesOut();
    EXPECT_TRUE(left.upperBound) << logText();
    EXPECT_GE(view->ReportDlg->Results.LeftOnDevice.Unanswered, 1u);
    const QString told = judgements() == judgedInAWholeRun
                             ? text("Stat_Connection_Lost_After_Test").arg(testName(lost.test))
                             : text("Stat_Connection_Lost");
    EXPECT_EQ(prompter.messages().mid(messages).join(u'|').toStdString(), left.box(told).toStdString());
    EXPECT_EQ(statusBarText().toStdString(), left.status(told).toStdString());
}

// Each way a test's joins or leaves go out: a port's table start (the joins of one group, and of many, and
// the per-port leaves), the global start of the reports armed in the tables (Aggregate's joins, the
// many-group leaves), a single frame (Source Filter's reports and leaves) and a time-stamped single frame
// (Join/Leave's).
INSTANTIATE_TEST_SUITE_P(
    EveryTestsJoinsAndLeaves, LostJoinOrLeaveAnswerTest,
    testing::Values(
        // The first port's join.
        RunEndCase{TestMixClass, 2, "LangEng.lng", "Stat_Send_Join", "Kv_TQModule_StartTxPkt", 1},
        RunEndCase{TestMixClass, 1, "LangChs.lng", "Stat_Send_Join", "Kv_TQModule_StartTxPkt", 1},
        // The joins of the client and the source.
        RunEndCase{TestAggregate, 2, "LangEng.lng", "Stat_Send_Join", "Kv_QMC4_GlobalCmd_StartTx", 1},
        // The leaves of the 20 groups.
        RunEndCase{TestScale, 3, "LangChs.lng", "Stat_Judgement_result", "Kv_QMC4_GlobalCmd_StartTx", 1},
        // The second host's join; the source's leave.
        RunEndCase{TestLatency, 2, "LangEng.lng", "Stat_Send_Join", "Kv_TQModule_StartTxPkt", 2},
        RunEndCase{TestLatency, 3, "LangChs.lng", "Stat_Judgement_result", "Kv_TQModule_StartTxPkt", 1},
        // The first port's joins of the 40 groups.
        RunEndCase{TestCapacity, 3, "LangChs.lng", "Stat_Send_Join", "Kv_TQModule_StartTxPkt", 1},
        // The source's time-stamped join; the first host's time-stamped leave, after the three joins.
        RunEndCase{TestJoinLeave, 1, "LangEng.lng", "Stat_Send_Learning", "Kv_TQModule_NICModeSend", 1},
        RunEndCase{TestJoinLeave, 3, "LangChs.lng", "Stat_Send_Learning", "Kv_TQModule_NICModeSend", 4},
        // The host's report; its leave.
        RunEndCase{TestSourceFilter, 3, "LangEng.lng", "Stat_Send_Join", "Kv_TQModule_NICModeSend", 1},
        RunEndCase{TestSourceFilter, 3, "LangChs.lng", "Stat_Send_Leave", "Kv_TQModule_NICModeSend", 1}));
