// How a run ends, inside the main frame in hardware mode against the chassis simulator in simulated time: a
// chassis lost mid-run, the user's Stop, and Reconnect while a run is on.
#include "MainWindowSimulator.h"
#include "MainWindowTest.h"
#include "app/LogDlg.h"
#include "app/MMStatusBar.h"
#include "app/PairOnePages.h"
#include "app/ShellArt.h"
#include "app/ToolBarDlg.h"
#include "common/CounterCallTexts.h"
#include "common/PdfReadBack.h"
#include "common/ServerProgram.h"
#include "common/XlsReadBack.h"
#include "controls/grid/UGCtrl.h"
#include "controls/widgets/ButtonST.h"
#include "engine/EngineHost.h"
#include "engine/EngineUtils.h"
#include "reports/CounterLog.h"
#include "reports/ReportFilter.h"
#include "reports/ReportLatency.h"
#include "reports/ReportMixClass.h"
#include "reports/ReportPage.h"
#include "run/TestReportDlg.h"
#include "testpages/DlgSourceFilter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct RunEndCase
{
    int test;
    const char *language;
};

void PrintTo(const RunEndCase &c, std::ostream *out)
{
    *out << "test " << c.test << ", " << c.language;
}

// The seven tests, each in both languages.
std::vector<RunEndCase> everyTestBothLanguages()
{
    std::vector<RunEndCase> cases;
    for (int test = 0; test < TestCount; ++test) {
        cases.push_back({test, "LangEng.lng"});
        cases.push_back({test, "LangChs.lng"});
    }
    return cases;
}

// Pair 1 sends from (2,1) to (2,2) and (2,3); every page runs it, Capacity watching (2,4), the rate pages
// with one trial at a fixed rate of one frame size. The status texts of the run are recorded as the status
// bar shows them.
class RunEndTest : public MainWindowTest, public testing::WithParamInterface<RunEndCase>
{
protected:
    RunEndTest() : MainWindowTest({.languageFile = GetParam().language, .shown = false}) {}

    void SetUp() override
    {
        bar = frame->ToolBar;
        ASSERT_NO_FATAL_FAILURE(simulator.start({}, app->TestPlan));
        EngineHost &host = EngineHost::instance();
        host.setStatusText = [this, shown = host.setStatusText](const QString &text) {
            statuses << text;
            if (shown)
                shown(text);
        };
        // The program's reservation of the simulator's ports that the simulator locked, and its pair 1 on
        // every page.
        PairOnePages::simulatorPagesRunPairOne(*view, {"100", "100", "1000", "30", "30"});
        for (CRateTestPage *page : PairOnePages::ratePages(*view)) {
            const bool latency = page == view->LatencyPage;
            page->PairChecked[1] = 1;
            page->TrialsField.edit->setText("1");
            page->DelayAfterJoinField.edit->setText("1");
            page->FrameStartField.edit->setText("64");
            page->FrameStopField.edit->setText("64");
            page->InitialRateField.edit->setText(latency ? "10" : "100");
            page->MaxRateField.edit->setText(latency ? "10" : "100");
        }
        view->AggregatePage->MaxClientsField.edit->setText("2");
        view->ScalePage->InitialGroupsField.edit->setText("20");
        view->ScalePage->MaxGroupsField.edit->setText("20");
        setTrialSeconds("30", "30");
        // The Source Filter host joins both groups by IGMPv3 records with sources: the first group admits
        // the source alone, the second every source but another one.
        const QStringList filterGroups = EngineHost::instance().sourceFilterGroups();
        ASSERT_EQ(filterGroups.size(), 2);
        view->SourceFilterPage->AddressSettings = {{QString::asprintf("(%3d,%2d,%d) - QM-M13", 1, 2, 2),
                                                    {{filterGroups[0], 1, {QStringLiteral("192.168.2.1")}},
                                                     {filterGroups[1], 2, {QStringLiteral("10.0.0.9")}}}}};
        view->TestSelected[GetParam().test] = 1;
    }
    // The trials of the rate pages and Source Filter, and Join/Leave's (1 to 300, above its delay of 1).
    void setTrialSeconds(const char *seconds, const char *joinLeaveSeconds)
    {
        for (CRateTestPage *page : PairOnePages::ratePages(*view))
            page->DurationField.edit->setText(seconds);
        view->JoinLeavePage->TestDuration.Edit->setText(joinLeaveSeconds);
        view->SourceFilterPage->DurationEdit->setText(seconds);
    }
    // Runs short enough to run once for each of their waits: one-second trials, Capacity in two steps
    // whose joins and leaves go out in more than one batch.
    void setShortRuns()
    {
        setTrialSeconds("1", "2");
        CDlgCapacity *capacity = view->CapacityPage;
        capacity->InitialGroups.Edit->setText("40");
        capacity->GroupStep.Edit->setText("40");
        capacity->MaxGroups.Edit->setText("80");
    }
    // The ticked test after the one under test, which a run that ends in it never starts; -1 for the last.
    static int nextTest() { return GetParam().test + 1 < TestCount ? GetParam().test + 1 : -1; }
    static QString testName(int test)
    {
        static const char *const names[TestCount] = {
            "Tree_Mix_Class", "Tree_Aggregate_Group", "Tree_Scaled_Group", "Tree_Latency",
            "Tree_Capacity",  "Tree_Join_Leave",      "Tree_Source_Filter"};
        return text(names[test]);
    }
    // The log line that names the ticked test after the one under test as not run.
    static QString notRunLine() { return "* " + text("Log_Tests_Not_Run").arg(testName(nextTest())); }
    // The log lines that should name the ticked tests that ran no step, once the run ended in the test
    // under test: the test itself when it had not run, and the ticked test after it.
    static QStringList notRunLinesWhen(bool testRan)
    {
        QStringList names;
        if (!testRan)
            names << testName(GetParam().test);
        if (nextTest() >= 0)
            names << testName(nextTest());
        if (names.isEmpty())
            return {};
        return {"* " + text("Log_Tests_Not_Run").arg(names.join(QStringLiteral(", ")))};
    }
    // The log lines of the leaves of what the record held at the end of a test.
    QStringList leavingLines() const
    {
        return logLines().filter(
            QRegularExpression("^\\* " + patternOf("Log_Leaving_Memberships", {"\\d+"}) + "$"));
    }
    // The pattern of a text of the language, its placeholders %1, %2... matched by the patterns given.
    static QString patternOf(const char *key, const QStringList &arguments)
    {
        QString pattern = QRegularExpression::escape(text(key));
        for (qsizetype at = 0; at < arguments.size(); ++at)
            pattern.replace(QRegularExpression::escape(u'%' + QString::number(at + 1)), arguments[at]);
        return pattern;
    }
    // The log lines that name tests as not run.
    QStringList notRunLines() const
    {
        return logLines().filter(QRegularExpression(
            "^" + QRegularExpression::escape("* " +
                                             text("Log_Tests_Not_Run").section(QStringLiteral("%1"), 0, 0))));
    }
    // The text of the test's result that says how it ended: the testing interval of its result page, the
    // capacity, or the join average.
    QString resultText(int test) const
    {
        if (test == TestCapacity)
            return view->CapacityPage->CapacityLabel->text();
        if (test == TestJoinLeave)
            return view->JoinLeavePage->JoinAverageLabel->text();
        const ReportPage *pages[TestCount] = {view->ReportDlg->MixClassPage,
                                              view->ReportDlg->AggregatePage,
                                              view->ReportDlg->ScalePage,
                                              view->ReportDlg->LatencyPage,
                                              nullptr,
                                              nullptr,
                                              view->ReportDlg->FilterPage};
        return pages[test]->Cell(ReportPage::kTestIntervalRow, pages[test]->ValueColumn);
    }
    // The test's result is marked as it ended, and a testing interval holds its start and one end.
    void expectResultEnd(int test, ResultEnd end) const
    {
        EXPECT_EQ(view->ReportDlg->Results.End[std::size_t(test)], end);
        const QString result = resultText(test);
        for (const ResultEnd mark : {ResultEnd::Stopped, ResultEnd::ConnectionLost, ResultEnd::Failed})
            EXPECT_EQ(result.endsWith(ReportPage::EndText(QString(), mark)), mark == end)
                << result.toStdString();
        if (test != TestCapacity && test != TestJoinLeave) {
            const QRegularExpression stamp(QStringLiteral("\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d"));
            EXPECT_EQ(result.count(stamp), 2) << result.toStdString();
        }
    }
    // The waits of a run to its end that `counted` picks, told whether a Stop may cut each short.
    int waitsOfAWholeRun(const std::function<bool(bool abortable)> &counted)
    {
        int waits = 0;
        clock.beforeWait = [&](bool abortable) {
            if (counted(abortable))
                ++waits;
        };
        bar->OnRunTest();
        clock.beforeWait = nullptr;
        EXPECT_EQ(prompter.messages().join(u'|').toStdString(), text("Note_Test_Finished").toStdString())
            << logText();
        view->LogDlg->ClearLog();
        return waits;
    }
    // The waits of the test under test in a run to its end (told as finished), and how many of them come
    // before it judges its last measurement: a Stop or a loss at a later wait ends the run after the
    // test is complete.
    struct TestWaits
    {
        int all = 0;
        int beforeLastJudgement = 0;
    };
    TestWaits waitsOfTheTest()
    {
        const int test = GetParam().test;
        // A result judged: the judgement's status, or the end of a join or leave delay measurement.
        const auto judgements = [this] {
            static const QRegularExpression delays(
                QStringLiteral("^\\* Finish (Join|Leave) Group Delay Test"));
            return statuses.count(text("Stat_Judgement_result")) + logLines().filter(delays).size();
        };
        TestWaits waits;
        qsizetype judged = judgements();
        clock.beforeWait = [&](bool) {
            if (view->Run.CurrentTest != test)
                return;
            ++waits.all;
            if (const qsizetype now = judgements(); now != judged) {
                judged = now;
                waits.beforeLastJudgement = waits.all - 1;
            }
        };
        bar->OnRunTest();
        clock.beforeWait = nullptr;
        // A judgement after the test's last wait.
        if (judgements() != judged)
            waits.beforeLastJudgement = waits.all;
        EXPECT_EQ(prompter.messages().join(u'|').toStdString(), text("Note_Test_Finished").toStdString())
            << logText();
        EXPECT_GT(waits.beforeLastJudgement, 0) << logText();
        view->LogDlg->ClearLog();
        return waits;
    }
    // Reconnect after a run that lost the chassis, once what it left on the device has timed out
    // (expectToldWhatTimesOut): the next run meets the device as the whole run did and makes the same waits.
    void reconnect()
    {
        ASSERT_EQ(frame->ConnectionLost, 1);
        bar->OnReconnect();
        ASSERT_EQ(frame->ConnectionLost, 0) << prompter.messages().join(u'|').toStdString();
    }
    // The run's tests are over and its closing clean-up runs.
    bool inClosingCleanUp() const { return view->Run.Active && view->Run.TestsEnded; }
    // Nothing from the log line `first` and the status `firstStatus` on is a result: no table of counters
    // or delays, no verdict, no average, no test told finished, no failed step.
    void expectNoResultFrom(qsizetype first, qsizetype firstStatus) const
    {
        const QStringList failures = failureTexts();
        for (const QString &status : statuses.mid(firstStatus)) {
            EXPECT_FALSE(failures.contains(status)) << status.toStdString();
            EXPECT_NE(status, text("Stat_Judgement_result"));
            EXPECT_NE(status, text("Stat_Finshed"));
        }
        for (const QString &line : logLines().mid(first)) {
            for (const char *result : {"Result", "RxPort", "Tx Port", "Average", "n/a", "Pass", "Fail",
                                       "failed", "Finish", "Complete"})
                EXPECT_FALSE(line.contains(QLatin1String(result))) << line.toStdString() << "\n" << logText();
            for (const QString &failure : failures)
                EXPECT_NE(line, "* " + failure) << logText();
        }
    }
    // Capacity joins 4000 groups and `action` comes while they go out: the time from it to the run's end.
    std::chrono::milliseconds capacityOf4000GroupsEndingAfter(const std::function<void()> &action)
    {
        CDlgCapacity *capacity = view->CapacityPage;
        capacity->InitialGroups.Edit->setText("4000");
        capacity->MaxGroups.Edit->setText("4000");
        std::chrono::milliseconds actedAt{-1};
        EngineHost::instance().appendLog = [&,
                                            shown = EngineHost::instance().appendLog](const QString &line) {
            if (line.contains(QStringLiteral("Number of  Group 4000  joined")))
                clock.callAfter(20ms, [&] {
                    actedAt = clock.now();
                    action();
                });
            if (shown)
                shown(line);
        };
        bar->OnRunTest();
        EXPECT_GE(actedAt.count(), 0) << logText();
        return clock.now() - actedAt;
    }
    // The calls the simulator served since `mark` (its logged line count), one line each.
    std::vector<std::string> callsSince(std::uint64_t mark) const
    {
        std::vector<std::string> lines;
        EXPECT_TRUE(simulator.server->callLogSince(mark, lines)) << "more lines than the simulator keeps";
        return lines;
    }
    // The operation of a served call's line ("client <id> <operation> -> <result>"), and whether the
    // chassis answered it (a result other than 0).
    static std::optional<std::pair<std::string, bool>> servedCall(const std::string &line)
    {
        const std::size_t operation = line.find(' ', 7) + 1;
        const std::size_t arrow = line.find(" -> ");
        if (line.rfind("client ", 0) != 0 || operation == 0 || arrow == std::string::npos ||
            arrow < operation)
            return std::nullopt;
        return std::pair{line.substr(operation, arrow - operation), line.substr(arrow + 4) != "0"};
    }
    // The kinds of chassis call a run to its end (told as finished) makes, and how many of each; not the
    // clock's own call after each wait.
    std::map<std::string, unsigned> callsOfAWholeRun()
    {
        const std::uint64_t mark = simulator.server->loggedLineCount();
        bar->OnRunTest();
        EXPECT_EQ(prompter.messages().join(u'|').toStdString(), text("Note_Test_Finished").toStdString())
            << logText();
        std::map<std::string, unsigned> calls;
        for (const std::string &line : callsSince(mark)) {
            if (const auto call = servedCall(line); call && call->first != "Kv_SYS_GetVerNum")
                ++calls[call->first];
        }
        return calls;
    }
    // The device's membership time-out passes: the memberships that time out meanwhile, the ones a run
    // left joined, one log line each.
    QStringList membershipsTimingOut()
    {
        const std::uint64_t mark = simulator.server->loggedLineCount();
        WaitPumping(300s);
        QStringList timedOut;
        for (const std::string &line : callsSince(mark)) {
            if (line.find("timed out") != std::string::npos)
                timedOut << QString::fromStdString(line);
        }
        return timedOut;
    }
    // The text that tells the memberships left on the device, in the program's words, of the simulator's
    // lines of the ones that time out; empty for none.
    static QString leftTextOf(const QStringList &timedOut)
    {
        if (timedOut.isEmpty())
            return QString();
        static const QRegularExpression member(QStringLiteral("membership of \\((\\d+),(\\d+)\\) in"));
        std::set<std::pair<int, int>> ports;
        for (const QString &line : timedOut) {
            const QRegularExpressionMatch match = member.match(line);
            EXPECT_TRUE(match.hasMatch()) << line.toStdString();
            ports.insert({match.captured(1).toInt(), match.captured(2).toInt()});
        }
        QStringList texts;
        for (const auto &[card, port] : ports)
            texts << QString::asprintf("(%3d,%2d,%d)", 1, card, port);
        return text("Note_Memberships_Left").arg(timedOut.size()).arg(texts.join(QStringLiteral(", ")));
    }
    // The log lines that tell what the run left joined on the device.
    QStringList leftLines() const
    {
        return logLines().filter(QRegularExpression(
            "^" + QRegularExpression::escape(
                      "* " + text("Note_Memberships_Left").section(QStringLiteral("%1"), 0, 0))));
    }
    // What a run left joined on the device, told as the memberships that time out there: the text of the
    // log and the closing message, and their count, which the status line's short form gives; empty and 0
    // for none.
    struct LeftOnDevice
    {
        QString note;
        qsizetype count = 0;

        // The closing message of a run that ended so, with what the run left.
        QString box(const QString &message) const
        {
            return note.isEmpty() ? message : message + u'\n' + note;
        }
        // The status line of a run that ended so, with what the run left.
        QString status(const QString &end) const
        {
            return count == 0 ? end : text("Stat_Memberships_Left").arg(end, QString::number(count));
        }
    };
    // The device's membership time-out passes after a run: what the log told the run left joined on the
    // device is what times out there (no line when nothing does), and so is the count the status line
    // ends with (nothing of memberships when nothing does). Gives it back, for the closing message and the
    // status line that the run's end tells.
    LeftOnDevice expectToldWhatTimesOut()
    {
        const QStringList timedOut = membershipsTimingOut();
        const LeftOnDevice left{leftTextOf(timedOut), timedOut.size()};
        EXPECT_EQ(leftLines().join(u'\n').toStdString(),
                  left.note.isEmpty() ? std::string() : ("* " + left.note).toStdString())
            << logText();
        const QRegularExpression shortForm("^" + patternOf("Stat_Memberships_Left", {".+", "(\\d+)"}) + "$");
        const QRegularExpressionMatch counted = shortForm.match(statusBarText());
        EXPECT_EQ(counted.hasMatch() ? counted.captured(1).toLongLong() : 0, left.count)
            << statusBarText().toStdString();
        return left;
    }
    void TearDown() override { simulator.stop(frame); }

    static QString text(const char *key) { return g_LangMag.GetString(QString::fromLatin1(key)); }
    QStringList logLines() const { return view->LogDlg->text().split(u'\n', Qt::SkipEmptyParts); }
    QString statusBarText() const { return frame->StatusBar->PaneText(0); }
    std::string logText() const { return view->LogDlg->text().toStdString(); }

    MainWindowSimulator simulator;
    SimulatedTimeClock &clock = simulator.clock;
    CToolBarDlg *bar = nullptr;
    QStringList statuses;
};

// The same set-up for every way a run ends: a Stop, a loss, a failed step, a refused Run, Reconnect.
using StoppedRunTest = RunEndTest;
using StopAtEveryWaitTest = RunEndTest;
using StopInTheClosingCleanUpTest = RunEndTest;
using RunAfterAStopInTheClosingCleanUpTest = RunEndTest;
using StopWithLostChassisTest = RunEndTest;
using LossAfterMeasurementTest = RunEndTest;
using RealTimeLossTest = RunEndTest;
using ReconnectTest = RunEndTest;
using ReconnectAfterLossTest = RunEndTest;
using UnansweringChassisTest = RunEndTest;
using RunEndOrderTest = RunEndTest;
using LossAtEveryWaitTest = RunEndTest;
using RefusedRunTest = RunEndTest;
using RefusedClosingLeaveTest = RunEndTest;
using RefusedCallTest = RunEndTest;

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

INSTANTIATE_TEST_SUITE_P(EveryTestBothLanguages, RealTimeLossTest,
                         testing::ValuesIn(everyTestBothLanguages()));

INSTANTIATE_TEST_SUITE_P(EveryTestBothLanguages, RunEndTest, testing::ValuesIn(everyTestBothLanguages()));

// A Stop at each wait of the test (the waits that take no Stop too), the next test ticked too, in one-second
// trials: every one is told as a stop (no "Test Finished!", the status line and the log's last line say
// so), the result says it was stopped and its testing interval ends once (whole, once the test had judged
// its last measurement), the log names the ticked tests that ran no step, nothing after the Stop is written
// as a result, and nothing the test joined is left on the device to time out.
TEST_P(StopAtEveryWaitTest, IsToldAsAStopAndLeavesNothingJoined)
{
    const int test = GetParam().test;
    setShortRuns();
    const TestWaits waits = waitsOfTheTest();
    ASSERT_GT(waits.all, 0);
    EXPECT_EQ(membershipsTimingOut().join(u'\n').toStdString(), "") << logText();
    if (nextTest() >= 0)
        view->TestSelected[nextTest()] = 1;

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
        EXPECT_EQ(statusBarText().toStdString(), text("Stat_Test_Stopped").toStdString());
        EXPECT_FALSE(statuses.contains(text("Stat_Finshed")));
        expectNoResultFrom(linesBeforeStop, statusesBeforeStop);
        ASSERT_FALSE(logLines().isEmpty());
        EXPECT_EQ(logLines().last(), "* " + text("Stat_Test_Stopped")) << logText();
        // Only a Stop at the runner's first wait comes before the test has run a step; one after its last
        // judgement finds it complete.
        const bool ran = view->ReportDlg->Results.Ran[std::size_t(test)];
        EXPECT_TRUE(ran || stopAt == 1);
        EXPECT_EQ(notRunLines(), notRunLinesWhen(ran)) << logText();
        if (ran)
            expectResultEnd(test, stopAt > waits.beforeLastJudgement ? ResultEnd::Whole : ResultEnd::Stopped);
        else
            EXPECT_EQ(view->ReportDlg->Results.End[std::size_t(test)], ResultEnd::Whole);
        EXPECT_EQ(membershipsTimingOut().join(u'\n').toStdString(), "") << logText();
    }
}

INSTANTIATE_TEST_SUITE_P(EveryTestBothLanguages, StopAtEveryWaitTest,
                         testing::ValuesIn(everyTestBothLanguages()));

// The chassis refuses one call of a run: of each kind of call the run makes, its first and its last. The
// connection stays up, so however the run then ends (a failed step, a failed leave, or on to its end where
// the procedure does not read the answer), nothing the run joined times out on the device, and nothing is
// said to remain there. A refused counter call fails its test: the closing message names the test and the
// step, the status line the step, and the result is marked failed.
TEST_P(RefusedCallTest, LeavesNothingJoined)
{
    const int test = GetParam().test;
    setShortRuns();
    const std::map<std::string, unsigned> calls = callsOfAWholeRun();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(membershipsTimingOut().join(u'\n').toStdString(), "") << logText();
    for (const auto &[call, count] : calls) {
        for (const unsigned nth : std::set<unsigned>{1, count}) {
            SCOPED_TRACE(testing::Message() << call << " refused at call " << nth << " of " << count);
            view->LogDlg->ClearLog();
            const qsizetype messages = prompter.messages().size();
            const std::uint64_t mark = simulator.server->loggedLineCount();
            ASSERT_TRUE(simulator.server->failCall(call, SimChassis::AnyPort, SimChassis::AnyPort, nth));
            bar->OnRunTest();
            ASSERT_EQ(view->RunActive, 0);
            const std::vector<std::string> served = callsSince(mark);
            EXPECT_TRUE(std::any_of(served.begin(), served.end(), [&](const std::string &line) {
                return servedCall(line) == std::pair{call, false};
            })) << "no refusal";
            if (const char *failureKey = counterCallFailureKey(call)) {
                const QString failure = text(failureKey);
                EXPECT_EQ(prompter.messages().mid(messages).join(u'|').toStdString(),
                          (text("Note_Test_Step_Failed").arg(testName(test)) + u'\n' + failure).toStdString())
                    << logText();
                EXPECT_EQ(statusBarText().toStdString(), failure.toStdString());
                expectResultEnd(test, ResultEnd::Failed);
            }
            EXPECT_EQ(expectToldWhatTimesOut().note.toStdString(), "");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryTestBothLanguages, RefusedCallTest,
                         testing::ValuesIn(everyTestBothLanguages()));

// A Stop at each wait of the run's closing clean-up, once its one test has ended: the run is told as
// finished, as a run with no Stop is, the result is not marked, and the clean-up's leaves go out whole.
TEST_P(StopInTheClosingCleanUpTest, IsToldAsFinishedAndLeavesNothingJoined)
{
    const int test = GetParam().test;
    setShortRuns();
    int waits = 0;
    clock.beforeWait = [&](bool) {
        if (view->RunActive && view->Run.CurrentTest < 0)
            ++waits;
    };
    bar->OnRunTest();
    const QString finished = text("Note_Test_Finished");
    ASSERT_EQ(prompter.messages().join(u'|').toStdString(), finished.toStdString()) << logText();
    ASSERT_GT(waits, 0);
    const QString finishedStatus = statusBarText();
    const QString finishedLastLine = logLines().last();
    EXPECT_EQ(membershipsTimingOut().join(u'\n').toStdString(), "") << logText();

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
        EXPECT_EQ(membershipsTimingOut().join(u'\n').toStdString(), "") << logText();
    }
}

INSTANTIATE_TEST_SUITE_P(EveryTestBothLanguages, StopInTheClosingCleanUpTest,
                         testing::ValuesIn(everyTestBothLanguages()));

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
                         testing::Values(RunEndCase{TestMixClass, "LangEng.lng"},
                                         RunEndCase{TestMixClass, "LangChs.lng"}));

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
                         testing::Values(RunEndCase{TestCapacity, "LangChs.lng"}));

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

INSTANTIATE_TEST_SUITE_P(EveryTestBothLanguages, LossAfterMeasurementTest,
                         testing::ValuesIn(everyTestBothLanguages()));

// A Stop in the middle of a trial: no step it cut short is told as a failure, the run ends as stopped,
// the stopped result says so, and every membership the trial made is left: none of them times out on the
// device afterwards.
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
    EXPECT_EQ(statusBarText().toStdString(), text("Stat_Test_Stopped").toStdString());
    const qsizetype stop = statuses.indexOf(text("Wait_Stop_Test"));
    ASSERT_GE(stop, 0);
    for (const QString &failure : failureTexts())
        EXPECT_FALSE(statuses.mid(stop).contains(failure)) << failure.toStdString();
    EXPECT_FALSE(statuses.mid(stop).contains(text("Stat_Finshed")));
    EXPECT_EQ(logLines().last(), "* " + text("Stat_Test_Stopped"));
    // What the stopped test held joined is left once, as it ends.
    EXPECT_EQ(leavingLines().size(), 1) << logText();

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
    }

    EXPECT_EQ(membershipsTimingOut().join(u'\n').toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(EveryTestBothLanguages, StoppedRunTest, testing::ValuesIn(everyTestBothLanguages()));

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
                         testing::Values(RunEndCase{TestMixClass, "LangEng.lng"}));

namespace {

// A call the chassis refuses, made to fail in a run of one test.
struct FailingStep
{
    int test;
    const char *call;
    unsigned nth;
    const char *failureKey;
    const char *pdfTitleKey;
};

// Capacity's at its 200-group step after the 100-group step passed, Mixed Class's and Scale Group's as
// their trial starts, each after its joins.
constexpr FailingStep kFailingSteps[] = {
    {TestCapacity, "Kv_TQSetStreamCounter", 2, "Stat_Start_Counter_Fail", "PdfReport_Section_Capacity"},
    {TestMixClass, "Kv_TQSetStreamCounter", 1, "Stat_Start_Counter_Fail", "PdfReport_Section_Mix_Class"},
    {TestScale, "Kv_TQSetStreamCounter", 1, "Stat_Start_Counter_Fail", "PdfReport_Section_Scale"},
};

class FailedStepTest : public RunEndTest
{
protected:
    // The closing message of a run that ended on the step: the test and the step named.
    static QString failureMessage(const FailingStep &step)
    {
        return text("Note_Test_Step_Failed").arg(testName(step.test)) + "\n" + text(step.failureKey);
    }
    // Only the step's test ticked, Capacity up to its 200-group step.
    void runOnly(int test)
    {
        std::fill(std::begin(view->TestSelected), std::end(view->TestSelected), std::uint8_t(0));
        view->TestSelected[test] = 1;
        view->CapacityPage->MaxGroups.Edit->setText("200");
    }
};

} // namespace

// A step that fails is told in the log as well as on the status line, in the chosen language: one run
// for each step made to fail while Capacity prepares its ports and its counters.
TEST_P(FailedStepTest, IsWrittenToTheLogAsWellAsTheStatusLine)
{
    const struct
    {
        const char *call;
        std::uint8_t card, port;
        const char *failureKey;
    } steps[] = {
        {"Kv_TQModule_StartAutoARPReply", 2, 1, "Stat_Set_Media_Fail"},
        {"Kv_TQSetStreamCounter", 0, 0, "Stat_Start_Counter_Fail"},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.call);
        view->LogDlg->ClearLog();
        statuses.clear();
        ASSERT_TRUE(simulator.server->failCall(step.call, step.card, step.port, 1));
        bar->OnRunTest();
        ASSERT_EQ(view->RunActive, 0);
        const QString failure = text(step.failureKey);
        EXPECT_TRUE(statuses.contains(failure));
        EXPECT_TRUE(logLines().contains(QStringLiteral("* ") + failure)) << logText();
        EXPECT_FALSE(logText().find("Failed!\nDone!") != std::string::npos) << logText();
    }
}

INSTANTIATE_TEST_SUITE_P(Capacity, FailedStepTest,
                         testing::Values(RunEndCase{TestCapacity, "LangEng.lng"},
                                         RunEndCase{TestCapacity, "LangChs.lng"}));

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
                         testing::Values(RunEndCase{TestMixClass, "LangEng.lng"},
                                         RunEndCase{TestMixClass, "LangChs.lng"}));

// The chassis server stops answering (its process stopped) as Capacity sends its learning frames: the step
// that found no answer is told in the log as well as on the status line, in the chosen language, and the
// run ends.
TEST_P(UnansweringChassisTest, CapacityWritesTheFailedStepToTheLog)
{
    ServerProgram program;
    Kv_SYS_TerminateProcess();
    clock.server = nullptr; // the program's time runs on its own
    ASSERT_NO_FATAL_FAILURE(connectAndLockPorts(program.port()));
    KvClient::instance().setReplyTimeout(300ms);
    const auto restoreTimeout =
        qScopeGuard([] { KvClient::instance().setReplyTimeout(KvClient::DefaultReplyTimeout); });
    qsizetype linesBeforePause = -1;
    EngineHost::instance().appendLog = [&, shown = EngineHost::instance().appendLog](const QString &line) {
        if (linesBeforePause < 0 && line.contains(QStringLiteral("Start learning procedure"))) {
            linesBeforePause = logLines().size();
            program.pause();
        }
        if (shown)
            shown(line);
    };
    bar->OnRunTest();
    program.resume();
    ASSERT_GE(linesBeforePause, 0) << logText();
    EXPECT_EQ(view->RunActive, 0);
    const QStringList afterPause = logLines().mid(linesBeforePause);
    QStringList toldFailures;
    for (const char *failure : {"Stat_Set_Media_Fail", "Stat_Send_Learning_Fail", "Stat_Send_Join_Fail",
                                "Stat_Send_Leave_Fail", "Stat_Clear_Counter_Fail", "Stat_Start_Counter_Fail",
                                "Stat_Send_Multicast_Fail", "Stat_Check_Link_Fail"}) {
        if (statuses.contains(text(failure)) && afterPause.contains("* " + text(failure)))
            toldFailures << failure;
    }
    EXPECT_FALSE(toldFailures.isEmpty()) << logText();
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, UnansweringChassisTest,
                         testing::Values(RunEndCase{TestCapacity, "LangEng.lng"},
                                         RunEndCase{TestCapacity, "LangChs.lng"}));

// A Stop at each wait of the test, the next test ticked too, and the chassis lost at the first wait after
// it: what ended the run first is its end. It is told as a stop, the stopped result is marked (whole once
// the test had judged its last measurement) and its testing interval ends, the ticked tests that ran no
// step are named as not run, and what the log and the status line say the device keeps is what times out
// there. Reconnect makes the next attempt.
TEST_P(RunEndOrderTest, ALossAfterAStopIsToldAsAStop)
{
    const int test = GetParam().test;
    setShortRuns();
    const TestWaits waits = waitsOfTheTest();
    ASSERT_GT(waits.all, 0);
    if (nextTest() >= 0)
        view->TestSelected[nextTest()] = 1;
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
        // Only a Stop at the runner's first wait comes before the test has run a step; one after its last
        // judgement finds it complete.
        const bool ran = view->ReportDlg->Results.Ran[std::size_t(test)];
        EXPECT_TRUE(ran || stopAt == 1);
        EXPECT_EQ(notRunLines(), notRunLinesWhen(ran)) << logText();
        if (ran)
            expectResultEnd(test, stopAt > waits.beforeLastJudgement ? ResultEnd::Whole : ResultEnd::Stopped);
        ASSERT_NO_FATAL_FAILURE(reconnect());
    }
}

// Every test ran to its end and the chassis goes at each wait of the run's closing clean-up in turn: the
// tests finished, and the connection was lost after them; each test had left what it joined, so nothing is
// said of leaves and nothing times out on the device. No test is named as not run and no result is marked
// as cut short. Reconnect makes the next attempt.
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

        EXPECT_EQ(prompter.messages().mid(messages).join(u'|').toStdString(), finished.toStdString())
            << logText();
        EXPECT_EQ(statusBarText().toStdString(), finished.toStdString());
        ASSERT_FALSE(logLines().isEmpty());
        EXPECT_EQ(logLines().last().toStdString(), ("* " + finished).toStdString()) << logText();
        EXPECT_EQ(expectToldWhatTimesOut().note.toStdString(), "");
        EXPECT_TRUE(notRunLines().isEmpty()) << logText();
        expectResultEnd(test, ResultEnd::Whole);
        ASSERT_NO_FATAL_FAILURE(reconnect());
    }
}

INSTANTIATE_TEST_SUITE_P(EveryTestBothLanguages, RunEndOrderTest,
                         testing::ValuesIn(everyTestBothLanguages()));

// Each test ran to its end and the chassis refuses the first leave of the run's closing clean-up: the run
// is told as the tests finished and a step after them failed, naming the leave (never as finished whole),
// the results stay whole, and nothing the run joined times out on the device (each test had left its own
// groups). Source Filter's clean-up leaves by single frames, whose answers it does not read.
TEST_P(RefusedClosingLeaveTest, IsToldAsAFailureOfTheRunsEnd)
{
    const int test = GetParam().test;
    setShortRuns();
    bool refused = false;
    clock.beforeWait = [&](bool) {
        if (inClosingCleanUp() && !refused) {
            refused = true;
            EXPECT_TRUE(simulator.server->failCall("Kv_TQModule_StartTxPkt", 2, 1, 1));
        }
    };
    bar->OnRunTest();
    clock.beforeWait = nullptr;
    ASSERT_TRUE(refused) << logText();

    const QString failure = text("Stat_Send_Leave_Fail");
    const QString message = text("Note_Closing_Step_Failed") + u'\n' + failure;
    EXPECT_EQ(prompter.messages().join(u'|').toStdString(), message.toStdString()) << logText();
    EXPECT_EQ(statusBarText().toStdString(), failure.toStdString());
    ASSERT_FALSE(logLines().isEmpty());
    EXPECT_EQ(logLines().last().toStdString(), ("* " + QString(message).replace(u'\n', u' ')).toStdString());
    expectResultEnd(test, ResultEnd::Whole);
    EXPECT_EQ(expectToldWhatTimesOut().note.toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(EveryTableLeavingTestBothLanguages, RefusedClosingLeaveTest, [] {
    std::vector<RunEndCase> cases = everyTestBothLanguages();
    std::erase_if(cases, [](const RunEndCase &c) { return c.test == TestSourceFilter; });
    return testing::ValuesIn(cases);
}());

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
    setShortRuns();
    const TestWaits waits = waitsOfTheTest();
    ASSERT_GT(waits.all, 0);
    if (nextTest() >= 0)
        view->TestSelected[nextTest()] = 1;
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
            // Only a loss at the runner's first wait comes before the test has run a step; one after its
            // last judgement finds it complete, and is told as coming after it.
            const bool ran = view->ReportDlg->Results.Ran[std::size_t(test)];
            EXPECT_TRUE(ran || dropAt == 1);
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
            EXPECT_EQ(notRunLines(), notRunLinesWhen(ran)) << logText();
            if (ran)
                expectResultEnd(test, complete ? ResultEnd::Whole : ResultEnd::ConnectionLost);
            else
                EXPECT_EQ(view->ReportDlg->Results.End[std::size_t(test)], ResultEnd::Whole);
            expectNoResultFrom(linesBeforeLoss, statusesBeforeLoss);
            EXPECT_TRUE(frame->isEnabled());
            ASSERT_NO_FATAL_FAILURE(reconnect());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryTestBothLanguages, LossAtEveryWaitTest,
                         testing::ValuesIn(everyTestBothLanguages()));

// A call the chassis refuses ends the test on a failed step: Capacity's at its 200-group step after the
// 100-group step passed, Mixed Class's and Scale Group's as their trial starts. The result says so on
// screen (and the spreadsheet copies Mixed Class's) and in the PDF report's title, the closing message
// names the test and the step, and nothing the test joined is left on the device to time out.
TEST_P(FailedStepTest, TheResultAndTheClosingMessageSayWhichStepFailed)
{
    for (const FailingStep &step : kFailingSteps) {
        SCOPED_TRACE(step.test);
        runOnly(step.test);
        view->LogDlg->ClearLog();
        const qsizetype messages = prompter.messages().size();
        ASSERT_TRUE(simulator.server->failCall(step.call, 0, 0, step.nth));
        bar->OnRunTest();
        ASSERT_EQ(view->RunActive, 0);

        EXPECT_EQ(prompter.messages().mid(messages).join(u'|').toStdString(),
                  failureMessage(step).toStdString())
            << logText();
        EXPECT_EQ(statusBarText().toStdString(), text(step.failureKey).toStdString());
        expectResultEnd(step.test, ResultEnd::Failed);
        if (step.test == TestCapacity) {
            EXPECT_EQ(resultText(step.test).toStdString(),
                      ReportPage::EndText(QStringLiteral("100"), ResultEnd::Failed).toStdString());
        }
        const QString file = folder.path() + QStringLiteral("report");
        if (step.test == TestMixClass) {
            // The spreadsheet copies the testing interval.
            ASSERT_TRUE(view->ReportDlg->CounterPage->SaveExcelReport(file));
            const QString book = QString::fromUtf8(QJsonDocument(readXlsBack(file)).toJson());
            EXPECT_TRUE(book.contains(resultText(step.test))) << book.left(2000).toStdString();
        }
        ASSERT_TRUE(view->ReportDlg->CounterPage->SavePdfReport(file));
        QString words;
        for (const PdfWord &word : readPdfBack(file).Words)
            words += word.Text;
        const QString title = ReportPage::EndText(text(step.pdfTitleKey), ResultEnd::Failed).remove(u' ');
        EXPECT_TRUE(words.contains(title)) << title.toStdString() << " in " << words.toStdString();
        EXPECT_EQ(membershipsTimingOut().join(u'\n').toStdString(), "") << logText();
    }
}

// A step fails and a Stop or the loss of the chassis follows at each wait after it in turn (the waits of
// the run's closing clean-up): the run is told as the failure, which came first, with the test and the
// step named and the result marked as failed; the failed test's memberships were left as it ended, so
// nothing is said of them and nothing times out on the device. Reconnect makes the next attempt.
TEST_P(FailedStepTest, AStopOrALossAfterTheFailureIsToldAsTheFailure)
{
    app->ServerAddress = QStringLiteral("127.0.0.1");
    for (const FailingStep &step : kFailingSteps) {
        SCOPED_TRACE(step.test);
        runOnly(step.test);
        const auto failed = [this] { return view->Run.Active && !view->Run.FailedStep.isEmpty(); };
        int waits = 0;
        clock.beforeWait = [&](bool) { waits += failed(); };
        ASSERT_TRUE(simulator.server->failCall(step.call, 0, 0, step.nth));
        bar->OnRunTest();
        ASSERT_GT(waits, 0) << logText();
        for (const bool loss : {false, true}) {
            for (int actAt = 1; actAt <= waits; ++actAt) {
                SCOPED_TRACE(testing::Message()
                             << (loss ? "Loss" : "Stop") << " at wait " << actAt << " of " << waits);
                view->LogDlg->ClearLog();
                const qsizetype messages = prompter.messages().size();
                int wait = 0;
                clock.beforeWait = [&](bool) {
                    if (!failed() || ++wait != actAt)
                        return;
                    if (loss)
                        simulator.server->dropClients();
                    else
                        bar->Stop->click();
                };
                ASSERT_TRUE(simulator.server->failCall(step.call, 0, 0, step.nth));
                bar->OnRunTest();
                clock.beforeWait = nullptr;
                ASSERT_GE(wait, actAt) << logText();

                EXPECT_EQ(prompter.messages().mid(messages).join(u'|').toStdString(),
                          failureMessage(step).toStdString())
                    << logText();
                EXPECT_EQ(statusBarText().toStdString(), text(step.failureKey).toStdString());
                expectResultEnd(step.test, ResultEnd::Failed);
                // The failed test's memberships were left as it ended, before the Stop or the loss.
                EXPECT_EQ(expectToldWhatTimesOut().note.toStdString(), "");
                EXPECT_EQ(frame->ConnectionLost, loss ? 1 : 0);
                if (loss) {
                    ASSERT_NO_FATAL_FAILURE(reconnect());
                }
            }
        }
    }
}

namespace {

// A counter call refused in a trial whose result shows figures of its own: Mixed Class's group stream
// counters started, Latency's counter statistics read, Source Filter's counter statistics stopped.
constexpr FailingStep kFailingCounterCalls[] = {
    {TestMixClass, "Kv_TQStartStreamCounter", 1, "Stat_Start_Stream_Fail", "PdfReport_Section_Mix_Class"},
    {TestLatency, "Kv_TQReadCounterStatistics", 1, "Stat_Read_Trigger_Fail", "PdfReport_Section_Latency"},
    {TestSourceFilter, "Kv_StopCounterStatistics", 1, "Stat_Stop_Trigger_Fail", "PdfReport_Section_Filter"},
};

class FailedCounterCallTest : public FailedStepTest
{
protected:
    // The result page of a test, the columns where its trials' figures stand and the series of its chart.
    struct ResultView
    {
        ReportPage *page;
        std::vector<int> columns;
        const std::vector<double> &chart;
    };
    ResultView resultView(int test) const
    {
        CTestReportDlg &report = *view->ReportDlg;
        if (test == TestLatency)
            return {report.LatencyPage,
                    {CReportLatency::kMeasuredColumn, CReportLatency::kCompensatedColumn},
                    report.LatencyPage->AvgCtData};
        if (test == TestSourceFilter)
            return {report.FilterPage, {CReportFilter::kVerdictColumn}, report.FilterPage->MulticastData};
        return {
            report.MixClassPage, {CReportMixClass::kPassedRateColumn}, report.MixClassPage->MulticastData};
    }
    // The texts of the figure cells, row by row.
    QStringList figureCells(int test) const
    {
        const ResultView result = resultView(test);
        QStringList cells;
        for (int row = ReportPage::kFirstResultRow; row < result.page->Grid->GetRowCount(); ++row) {
            for (const int column : result.columns)
                cells << result.page->Cell(row, column);
        }
        return cells;
    }
    // The words of the page's grid outside its figure cells (the rates under test among them).
    static QSet<QString> wordsBesideTheFigures(const ResultView &result)
    {
        const ReportPage &page = *result.page;
        QSet<QString> words;
        for (int row = 0; row < page.Grid->GetRowCount(); ++row) {
            for (int column = 0; column < page.Grid->GetColumnCount(); ++column) {
                if (row >= ReportPage::kFirstResultRow &&
                    std::find(result.columns.begin(), result.columns.end(), column) != result.columns.end())
                    continue;
                for (const QString &word : page.Cell(row, column).split(u' ', Qt::SkipEmptyParts))
                    words.insert(word);
            }
        }
        return words;
    }
};

} // namespace

// A counter call refused in a trial: the run is told as failed in that step (the closing message, the status
// line, the result marked failed on screen and in the PDF report's title), and no figure of the trial is
// shown: the result page's figure cells and the spreadsheet's copy of them stand as laid out before the
// test, the chart shows nothing, and no figure that a whole run shows stands in the PDF report.
TEST_P(FailedCounterCallTest, NoFigureOfTheTrialIsShownOrSaved)
{
    setShortRuns();
    const auto shown = EngineHost::instance().setStatusText;
    for (const FailingStep &step : kFailingCounterCalls) {
        SCOPED_TRACE(step.call);
        runOnly(step.test);
        // The figure cells as the runner laid the page out, once the test has started.
        QStringList laidOut;
        EngineHost::instance().setStatusText = [&](const QString &text) {
            if (laidOut.isEmpty() && view->Run.CurrentTest == step.test &&
                view->ReportDlg->Results.Ran[std::size_t(step.test)])
                laidOut = figureCells(step.test);
            shown(text);
        };
        const auto restoreStatus = qScopeGuard([&] { EngineHost::instance().setStatusText = shown; });
        const qsizetype wholeMessages = prompter.messages().size();
        bar->OnRunTest();
        ASSERT_EQ(prompter.messages().mid(wholeMessages).join(u'|').toStdString(),
                  text("Note_Test_Finished").toStdString())
            << logText();
        const QStringList whole = figureCells(step.test);
        ASSERT_FALSE(laidOut.isEmpty());
        ASSERT_NE(whole, laidOut) << "a whole run shows figures";

        laidOut.clear();
        view->LogDlg->ClearLog();
        const qsizetype messages = prompter.messages().size();
        ASSERT_TRUE(simulator.server->failCall(step.call, 0, 0, step.nth));
        bar->OnRunTest();
        ASSERT_EQ(view->RunActive, 0);
        EXPECT_EQ(prompter.messages().mid(messages).join(u'|').toStdString(),
                  failureMessage(step).toStdString())
            << logText();
        EXPECT_EQ(statusBarText().toStdString(), text(step.failureKey).toStdString());
        expectResultEnd(step.test, ResultEnd::Failed);

        const ResultView result = resultView(step.test);
        EXPECT_EQ(figureCells(step.test), laidOut);
        EXPECT_TRUE(
            std::all_of(result.chart.begin(), result.chart.end(), [](double value) { return value == 0; }));
        const QString file = folder.path() + QStringLiteral("report");
        ASSERT_TRUE(view->ReportDlg->CounterPage->SaveExcelReport(file));
        const int titleColumn = result.columns.front();
        const QJsonObject sheet =
            xlsSheetWithCell(readXlsBack(file), ReportPage::kColumnTitleRow, titleColumn,
                             result.page->Cell(ReportPage::kColumnTitleRow, titleColumn));
        ASSERT_FALSE(sheet.isEmpty());
        QStringList saved;
        for (int row = ReportPage::kFirstResultRow; row < result.page->Grid->GetRowCount(); ++row) {
            for (const int column : result.columns)
                saved << xlsCell(sheet, row, column).at(3).toString();
        }
        EXPECT_EQ(saved, laidOut);
        ASSERT_TRUE(view->ReportDlg->CounterPage->SavePdfReport(file));
        const PdfReadBack pdf = readPdfBack(file);
        QString words;
        for (const PdfWord &word : pdf.Words)
            words += word.Text;
        const QString title = ReportPage::EndText(text(step.pdfTitleKey), ResultEnd::Failed).remove(u' ');
        EXPECT_TRUE(words.contains(title)) << title.toStdString() << " in " << words.toStdString();
        // A figure that the page shows beside its figure cells (a rate under test) is no sign of the trial's.
        const QSet<QString> besideTheFigures = wordsBesideTheFigures(result);
        for (const QString &figure : whole) {
            for (const QString &word : figure.split(u' ', Qt::SkipEmptyParts)) {
                if (!besideTheFigures.contains(word)) {
                    EXPECT_EQ(pdf.find(word), nullptr) << word.toStdString();
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, FailedCounterCallTest,
                         testing::Values(RunEndCase{TestMixClass, "LangEng.lng"},
                                         RunEndCase{TestMixClass, "LangChs.lng"}));

// A Run refused (a page refuses its fields, or the chassis is already lost) after a run that finished
// changes nothing that run shows: its start time, its log and its elapsed time stay. The lost chassis is
// told at once, before anything is sent, with what to do.
TEST_P(RefusedRunTest, ChangesNothingTheEarlierRunShows)
{
    // The tool bar as each message box finds it, the box answered by the test's prompter.
    struct ToolBarProbe : ScriptedPrompter
    {
        ToolBarProbe(ScriptedPrompter &answers, const CToolBarDlg &bar) : answers(answers), bar(bar) {}
        int messageBox(const QString &text, unsigned type, const QString &caption) override
        {
            running << (bar.RunPicture != ShellArt::RunIdlePicture || bar.Stop->isEnabled() ||
                        !bar.Indicator->isHidden() || bar.IdlePicture->isHidden() || !bar.Load->isEnabled());
            return answers.messageBox(text, type, caption);
        }
        ScriptedPrompter &answers;
        const CToolBarDlg &bar;
        QList<bool> running;
    };
    setTrialSeconds("1", "2");
    bar->OnRunTest();
    ASSERT_EQ(prompter.messages().join(u'|').toStdString(), text("Note_Test_Finished").toStdString());
    CRateTestPage *page = view->MixClassPage;
    const struct
    {
        const char *name;
        std::function<void()> refuse;
        QString message;
    } refusals[] = {
        {"a page refuses", [page] { page->FrameStartField.edit->setText("128"); },
         text("TestPage_Refused_Mix_Class")},
        {"the chassis is lost",
         [this, page] {
             page->FrameStartField.edit->setText("64");
             simulator.server->dropClients();
             WaitPumping(1s); // the program hears of it
         },
         text("Note_Run_Connection_Lost")},
    };
    for (const auto &refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        refusal.refuse();
        // The earlier run's start, a day before.
        view->StartTime.Seconds -= 86400;
        view->StartTime.Local.Day = 1;
        view->OnTimer(CMainFormView::kElapsedTimerId);
        const UtRunStartTime start = view->StartTime;
        const QString log = view->LogDlg->text();
        const QString elapsed = view->ElapsedValue->GetText();
        const QString status = statusBarText();
        const qsizetype messages = prompter.messages().size();
        const std::chrono::milliseconds pressedAt = clock.now();

        {
            ToolBarProbe probe(prompter, *bar);
            bar->OnRunTest();
            EXPECT_EQ(probe.running, QList<bool>{false}) << "the tool bar while the refusal is shown";
        }
        EXPECT_EQ(view->RunActive, 0);
        ASSERT_EQ(prompter.messages().size(), messages + 1);
        EXPECT_TRUE(prompter.messages().last().startsWith(refusal.message))
            << prompter.messages().last().toStdString();
        EXPECT_EQ(clock.now(), pressedAt);
        EXPECT_EQ(view->StartTime.Seconds, start.Seconds);
        EXPECT_EQ(std::memcmp(&view->StartTime.Local, &start.Local, sizeof start.Local), 0);
        EXPECT_EQ(view->LogDlg->text().toStdString(), log.toStdString());
        EXPECT_EQ(view->ElapsedValue->GetText().toStdString(), elapsed.toStdString());
        EXPECT_EQ(view->ReportDlg->Results.Ran[TestMixClass], 1);
        EXPECT_EQ(statusBarText().toStdString(), status.toStdString());
        EXPECT_EQ(bar->RunPicture, ShellArt::RunIdlePicture);
        EXPECT_FALSE(bar->Stop->isEnabled());
        EXPECT_TRUE(bar->Indicator->isHidden());
    }
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, RefusedRunTest,
                         testing::Values(RunEndCase{TestMixClass, "LangEng.lng"},
                                         RunEndCase{TestMixClass, "LangChs.lng"}));
