// How a run ends, inside the main frame in hardware mode against the chassis simulator in simulated time:
// the set-up the run-end tests share (pair 1 on every page, the ticked test under test, in one language)
// and what they read back: the log, the status line, the closing message, the results, and the
// memberships that time out on the simulated device.
#pragma once

#include "MainWindowSimulator.h"
#include "MainWindowTest.h"
#include "app/LogDlg.h"
#include "app/MMStatusBar.h"
#include "app/PairOnePages.h"
#include "app/ToolBarDlg.h"
#include "controls/widgets/ButtonST.h"
#include "engine/EngineHost.h"
#include "engine/EngineUtils.h"
#include "engine/MembershipsLeft.h"
#include "reports/ReportAggregate.h"
#include "reports/ReportFilter.h"
#include "reports/ReportLatency.h"
#include "reports/ReportMixClass.h"
#include "reports/ReportPage.h"
#include "reports/ReportScale.h"
#include "run/TestReportDlg.h"
#include "testpages/DlgSourceFilter.h"

#include <QComboBox>
#include <QLabel>
#include <QRegularExpression>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

struct RunEndCase
{
    int test;
    // The IGMP version chosen on the test's page.
    int version;
    const char *language;
    // A case whose run loses an answer: once the status of the language key `lostAfterStatus` shows, the
    // connection goes with the answer to the `lostNth` call of `lostCall` (KvServer::dropAfterCall). None in
    // the other cases.
    const char *lostAfterStatus = nullptr;
    const char *lostCall = nullptr;
    unsigned lostNth = 0;
    // The controller of the simulated chassis (its character, as SimConfig holds it); 0 for the usual one.
    char controller = 0;
};

inline void PrintTo(const RunEndCase &c, std::ostream *out)
{
    *out << "test " << c.test << ", IGMPv" << c.version << ", " << c.language;
    if (c.lostCall)
        *out << ", answer lost: " << c.lostCall << " " << c.lostNth << " after " << c.lostAfterStatus;
    if (c.controller)
        *out << ", controller " << c.controller;
}

// Each IGMP version that each test's page offers (v1 to v3 in its version box; Source Filter sends IGMPv3
// alone), in one language and the next version in the other, so that each test and each version meet both
// languages; Source Filter's one version in both.
inline std::vector<RunEndCase> everyTestEachVersion()
{
    const char *const languages[] = {"LangEng.lng", "LangChs.lng"};
    std::vector<RunEndCase> cases;
    for (int test = 0; test < TestCount; ++test) {
        if (test == TestSourceFilter) {
            for (const char *language : languages)
                cases.push_back({test, 3, language});
            continue;
        }
        for (int version = 1; version <= 3; ++version)
            cases.push_back({test, version, languages[(test + version) % 2]});
    }
    return cases;
}

// Pair 1 sends from (2,1) to (2,2) and (2,3); every page runs it, Capacity watching (2,4), the rate pages
// with one trial at a fixed rate of one frame size. The status texts of the run are recorded as the status
// bar shows them.
class RunEndFixture : public MainWindowTest, public testing::WithParamInterface<RunEndCase>
{
protected:
    RunEndFixture() : MainWindowTest({.languageFile = GetParam().language, .shown = false})
    {
        if (GetParam().controller)
            simulatorConfig.controller = GetParam().controller;
    }

    void SetUp() override
    {
        bar = frame->ToolBar;
        ASSERT_NO_FATAL_FAILURE(simulator.start(simulatorConfig, app->TestPlan));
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
        ASSERT_NO_FATAL_FAILURE(chooseVersion(GetParam().test, GetParam().version));
    }
    // The test's page sends IGMP of `version`, chosen in its version box as a user would.
    void chooseVersion(int test, int version)
    {
        QComboBox *versions = nullptr;
        if (test == TestCapacity)
            versions = view->CapacityPage->IgmpVersionCombo;
        else if (test == TestJoinLeave)
            versions = view->JoinLeavePage->IgmpVersionCombo;
        else if (test != TestSourceFilter)
            versions = PairOnePages::ratePages(*view)[std::size_t(test)]->IgmpVersionCombo;
        if (!versions) {
            ASSERT_EQ(version, 3) << "Source Filter sends IGMPv3";
            return;
        }
        const int index = versions->findText(QStringLiteral("v%1").arg(version));
        ASSERT_GE(index, 0) << "the page offers no IGMPv" << version;
        versions->setCurrentIndex(index);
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
        // A Chinese list takes "、" between its names.
        const bool chinese = QString::fromLatin1(GetParam().language) == u"LangChs.lng";
        return {
            "* " +
            text("Log_Tests_Not_Run").arg(names.join(chinese ? QStringLiteral("、") : QStringLiteral(", ")))};
    }
    // The log lines of the leaves of what the record held at the end of a test.
    QStringList leavingLines() const
    {
        return logLines().filter(
            QRegularExpression("^\\* " + patternOf("Log_Leaving_Memberships", {"\\d+"}) + "$"));
    }
    // The log lines that tell what the record held at the end of a test that no leave can end (IGMPv1).
    QStringList withoutLeaveLines() const
    {
        return logLines().filter(
            QRegularExpression("^\\* " + patternOf("Log_Memberships_Without_Leave", {"\\d+", ".+"}) + "$"));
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
    // Cuts the run short as `end` names it: the user's Stop, the chassis lost, or (a failed step) the
    // chassis refusing the next start of the traffic.
    void cutRunShort(ResultEnd end)
    {
        if (end == ResultEnd::Stopped)
            bar->Stop->click();
        else if (end == ResultEnd::Failed)
            EXPECT_TRUE(simulator.server->failCall("Kv_QMC4_GlobalCmd_StartTx", SimChassis::AnyPort,
                                                   SimChassis::AnyPort, 1));
        else
            simulator.server->dropClients();
    }
    // Runs the ticked tests and cuts the run short as `end` names it at the first wait a Stop may cut once
    // `cutDue` holds. `cut` tells whether the run was cut (set beforehand, it was cut already).
    void runCutOnceDue(const bool &cutDue, bool &cut, ResultEnd end)
    {
        clock.beforeWait = [&](bool abortable) {
            if (cut || !abortable || !cutDue)
                return;
            cut = true;
            cutRunShort(end);
        };
        bar->OnRunTest();
        clock.beforeWait = nullptr;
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
        const qsizetype messages = prompter.messages().size();
        bar->OnRunTest();
        clock.beforeWait = nullptr;
        expectToldFinished(messages);
        view->LogDlg->ClearLog();
        return waits;
    }
    // How many results the statuses recorded and the log tell as judged: the judgement's statuses, and the
    // ends of join or leave delay measurements.
    qsizetype judgements() const
    {
        static const QRegularExpression delays(QStringLiteral("^\\* Finish (Join|Leave) Group Delay Test"));
        return statuses.count(text("Stat_Judgement_result")) + logLines().filter(delays).size();
    }
    // The waits of the test under test in a run to its end (told as finished), how many of them come
    // before it judges its last measurement (a Stop or a loss at a later wait ends the run after the test
    // is complete), and those at which the record of memberships holds some, each the first since the
    // count it holds changed (1 for the first wait).
    struct TestWaits
    {
        int all = 0;
        int beforeLastJudgement = 0;
        std::vector<int> recordChanged;
    };
    TestWaits waitsOfTheTest()
    {
        const int test = GetParam().test;
        TestWaits waits;
        std::size_t held = 0;
        qsizetype judged = judgements();
        const qsizetype messages = prompter.messages().size();
        clock.beforeWait = [&](bool) {
            if (view->Run.CurrentTest != test)
                return;
            ++waits.all;
            if (const std::size_t now = view->ReportDlg->Plan().Joined.Memberships().size(); now != held) {
                held = now;
                if (held != 0)
                    waits.recordChanged.push_back(waits.all);
            }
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
        expectToldFinished(messages);
        EXPECT_GT(waits.beforeLastJudgement, 0) << logText();
        view->LogDlg->ClearLog();
        return waits;
    }
    // Short runs (setShortRuns) with the ticked test after the one under test too: the waits of the test
    // under test, counted before that test is ticked.
    TestWaits shortRunsWithTheNextTest()
    {
        setShortRuns();
        const TestWaits waits = waitsOfTheTest();
        if (nextTest() >= 0)
            view->TestSelected[nextTest()] = 1;
        return waits;
    }
    // A run of short runs with the next test ticked (shortRunsWithTheNextTest) was cut short at the test's
    // wait `cutAt`: only a cut at the runner's first wait comes before the test has run a step, and one
    // after its last judgement finds it complete, its result whole; otherwise the result is marked `cut`.
    // The ticked tests that ran no step are named as not run.
    void expectCutShortAt(int cutAt, const TestWaits &waits, ResultEnd cut) const
    {
        const int test = GetParam().test;
        const bool ran = view->ReportDlg->Results.Ran[std::size_t(test)];
        EXPECT_TRUE(ran || cutAt == 1);
        EXPECT_EQ(notRunLines(), notRunLinesWhen(ran)) << logText();
        if (ran)
            expectResultEnd(test, cutAt > waits.beforeLastJudgement ? ResultEnd::Whole : cut);
        else
            EXPECT_EQ(view->ReportDlg->Results.End[std::size_t(test)], ResultEnd::Whole);
    }
    // The test loses the answer to a call on purpose (dropAfterCall): what the run left may be unsure.
    bool answerLost = false;
    // IGMPv1 reports hold the groups of the test under test on the device, so that no leave ends their
    // memberships: its page sends IGMPv1, or the case ran it at IGMPv1 within the device's time-out.
    bool groupsHeldByIgmpV1 = GetParam().version == 1;
    // Why the file that keeps what runs leave past the program's end was not written at the last run's end,
    // as the run tells it; empty when it was.
    QString whatStaysNotKept;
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
                clock.callAfter(std::chrono::milliseconds(20), [&] {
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
    // Runs the page's tests with the nth next call of `call` refused, the log cleared first; whether the
    // run met that refusal.
    bool runRefusing(const std::string &call, unsigned nth)
    {
        view->LogDlg->ClearLog();
        const std::uint64_t mark = simulator.server->loggedLineCount();
        EXPECT_TRUE(simulator.server->failCall(call, SimChassis::AnyPort, SimChassis::AnyPort, nth));
        bar->OnRunTest();
        EXPECT_EQ(view->RunActive, 0);
        const std::vector<std::string> served = callsSince(mark);
        return std::any_of(served.begin(), served.end(), [&](const std::string &line) {
            return servedCall(line) == std::pair{call, false};
        });
    }
    // The kinds of chassis call a run to its end (told as finished) makes, and how many of each; not the
    // clock's own call after each wait.
    std::map<std::string, unsigned> callsOfAWholeRun()
    {
        const std::uint64_t mark = simulator.server->loggedLineCount();
        const qsizetype messages = prompter.messages().size();
        bar->OnRunTest();
        std::map<std::string, unsigned> calls;
        for (const std::string &line : callsSince(mark)) {
            if (const auto call = servedCall(line); call && call->first != "Kv_SYS_GetVerNum")
                ++calls[call->first];
        }
        expectToldFinished(messages);
        return calls;
    }
    // How many calls of a kind a run to its end makes, and how many of them before the test judged its
    // last measurement.
    struct JudgedCalls
    {
        unsigned all = 0;
        unsigned beforeLastJudgement = 0;
    };
    // The calls of the kinds given that a run to its end (told as finished) makes.
    std::map<std::string, JudgedCalls> judgedCallsOfAWholeRun(const std::set<std::string> &kinds)
    {
        const std::uint64_t start = simulator.server->loggedLineCount();
        std::uint64_t lastJudgement = start;
        EngineHost &host = EngineHost::instance();
        const auto shownStatus = host.setStatusText;
        const auto shownLog = host.appendLog;
        host.setStatusText = [&](const QString &status) {
            if (status == text("Stat_Judgement_result"))
                lastJudgement = simulator.server->loggedLineCount();
            shownStatus(status);
        };
        host.appendLog = [&](const QString &line) {
            static const QRegularExpression delays(
                QStringLiteral("^\\* Finish (Join|Leave) Group Delay Test"));
            if (delays.match(line).hasMatch())
                lastJudgement = simulator.server->loggedLineCount();
            if (shownLog)
                shownLog(line);
        };
        const qsizetype messages = prompter.messages().size();
        bar->OnRunTest();
        host.setStatusText = shownStatus;
        host.appendLog = shownLog;
        expectToldFinished(messages);
        std::map<std::string, JudgedCalls> calls;
        const std::vector<std::string> lines = callsSince(start);
        for (std::size_t at = 0; at < lines.size(); ++at) {
            const auto call = servedCall(lines[at]);
            if (!call || !kinds.contains(call->first))
                continue;
            JudgedCalls &counted = calls[call->first];
            ++counted.all;
            if (start + at < lastJudgement)
                ++counted.beforeLastJudgement;
        }
        return calls;
    }
    // The calls of a kind to refuse in turn: its first, a middle and its last, and its first after the
    // test's last judgement.
    static std::set<unsigned> callsToRefuse(const JudgedCalls &count)
    {
        std::set<unsigned> refused{1, (count.all + 1) / 2, count.all};
        if (count.beforeLastJudgement < count.all)
            refused.insert(count.beforeLastJudgement + 1);
        return refused;
    }
    // Runs the page's tests once for each call of `calls` refused in turn at the calls `toRefuse` picks of
    // its count, and checks that each run was told as a failed step with one of the texts whose keys
    // `failuresOf(call, inTheTest)` gives (expectToldAsFailedStep), the reports checked at a first call
    // when `reportsAtFirst`.
    template <typename Pick, typename Failures>
    void expectEachRefusalToldAsFailedStep(const std::map<std::string, JudgedCalls> &calls, Pick toRefuse,
                                           Failures failuresOf, bool reportsAtFirst)
    {
        for (const auto &[call, count] : calls) {
            for (const unsigned nth : toRefuse(count)) {
                SCOPED_TRACE(testing::Message() << call << " refused at call " << nth << " of " << count.all);
                statuses.clear();
                const qsizetype messages = prompter.messages().size();
                ASSERT_TRUE(runRefusing(call, nth)) << "no refusal";
                const bool inTheTest = nth <= count.beforeLastJudgement;
                expectToldAsFailedStep(inTheTest, failuresOf(call, inTheTest), messages,
                                       reportsAtFirst && nth == 1);
            }
        }
    }
    // A run whose chassis refused a call (`inTheTest`: before the test judged its last measurement) ended
    // there, told as a failed step with one of the texts of `failures`, whose keys they are (the closing
    // message after `messagesBefore`, the status line and the log), never as finished: in the test, which is
    // marked failed, or after it (its result whole). Nothing is judged from the refusal on, and what is said
    // to stay on the device is what times out there. The reports name the step too when `inReports`.
    void expectToldAsFailedStep(bool inTheTest, const QStringList &failureKeys, qsizetype messagesBefore,
                                bool inReports)
    {
        const int test = GetParam().test;
        QStringList failures;
        for (const QString &key : failureKeys)
            failures << text(key.toLatin1().constData());
        const QString closing = prompter.messages().mid(messagesBefore).join(u'|');
        const auto told = std::find_if(failures.begin(), failures.end(), [&](const QString &failure) {
            const QStringList ends =
                inTheTest ? QStringList{text("Note_Test_Step_Failed").arg(testName(test))}
                          : QStringList{text("Note_Step_Failed_After_Test").arg(testName(test)),
                                        text("Note_Closing_Step_Failed")};
            return std::any_of(ends.begin(), ends.end(),
                               [&](const QString &end) { return closing.startsWith(end + u'\n' + failure); });
        });
        if (told == failures.end()) {
            ADD_FAILURE() << "not told as a failed step of " << failureKeys.join(u' ').toStdString() << ": "
                          << closing.toStdString() << "\n"
                          << logText();
            return;
        }
        EXPECT_TRUE(statusBarText().startsWith(*told)) << statusBarText().toStdString();
        const qsizetype failedAt = logLines().indexOf("* " + *told);
        EXPECT_GE(failedAt, 0) << logText();
        expectResultEnd(test, inTheTest ? ResultEnd::Failed : ResultEnd::Whole);
        if (inReports)
            expectReportsHold(*told);

        // Nothing is judged, shown as a result or told complete from the refusal on, and the status line
        // names no failure that followed from it.
        const qsizetype statusFailedAt = statuses.indexOf(*told);
        EXPECT_GE(statusFailedAt, 0);
        QStringList laterFailures = failureTexts();
        laterFailures.removeAll(*told);
        for (const QString &status : statuses.mid(std::max<qsizetype>(statusFailedAt, 0))) {
            EXPECT_NE(status, text("Stat_Judgement_result"));
            EXPECT_NE(status, text("Stat_Finshed"));
            EXPECT_FALSE(laterFailures.contains(status)) << status.toStdString();
        }
        for (const QString &line : logLines().mid(std::max<qsizetype>(failedAt, 0))) {
            for (const char *result :
                 {"Result", "RxPort", "Tx Port", "Average", "Pass", "Finish", "Complete"})
                EXPECT_FALSE(line.contains(QLatin1String(result))) << line.toStdString() << "\n" << logText();
        }
        expectOnlyIgmpV1Left();
    }
    // The device's membership time-out passes: the memberships that time out meanwhile, the ones a run
    // left joined, one log line each.
    QStringList membershipsTimingOut()
    {
        const std::uint64_t mark = simulator.server->loggedLineCount();
        WaitPumping(std::chrono::seconds(300));
        QStringList timedOut;
        for (const std::string &line : callsSince(mark)) {
            if (line.find("timed out") != std::string::npos)
                timedOut << QString::fromStdString(line);
        }
        deviceLinesChecked = simulator.server->loggedLineCount();
        return timedOut;
    }
    // Whether the device ignored a report in the lines logged since `mark` (its group table full): it then
    // keeps fewer memberships than the chassis sent reports for.
    bool deviceIgnoredReports(std::uint64_t mark) const
    {
        const std::vector<std::string> lines = callsSince(mark);
        return std::any_of(lines.begin(), lines.end(), [](const std::string &line) {
            return line.find("group table full") != std::string::npos;
        });
    }
    // The log lines that tell what the run left joined on the device: exactly, or up to a count.
    QStringList leftLines() const
    {
        const auto opening = [](const char *key) {
            return QRegularExpression::escape("* " + text(key).section(QStringLiteral("%1"), 0, 0));
        };
        return logLines().filter(QRegularExpression("^(" + opening("Note_Memberships_Left") + "|" +
                                                    opening("Note_Memberships_Left_Up_To") + ")"));
    }
    // What the program says a run left joined on the device: how many memberships, whether as an upper
    // bound, whether IGMPv1 keeps some, and the text that tells them in the log and the closing message;
    // empty and 0 for none.
    struct LeftOnDevice
    {
        QString note;
        qsizetype count = 0;
        bool upperBound = false;
        bool withoutLeave = false;
        // Why what the run left is not kept past the program's end (whatStaysNotKept); empty when it is.
        QString notKept;

        // The closing message of a run that ended so, with what the run left.
        QString box(const QString &message) const
        {
            if (note.isEmpty())
                return message;
            return notKept.isEmpty() ? message + u'\n' + note : message + u'\n' + note + u'\n' + notKept;
        }
        // The status line of a run that ended so, with the short form of what the run left.
        QString status(const QString &end) const
        {
            return count == 0 ? end : text(statusKey()).arg(end, counted());
        }
        // The pattern of the status line of a run that ended in any way, with the short form of what the
        // run left (for a run that left something).
        QString statusPattern() const
        {
            return "^" + patternOf(statusKey(), {".+", QRegularExpression::escape(counted())}) + "$";
        }
        const char *statusKey() const
        {
            if (!notKept.isEmpty())
                return withoutLeave ? "Stat_Memberships_Left_Without_Leave_Not_Saved"
                                    : "Stat_Memberships_Left_Not_Saved";
            return withoutLeave ? "Stat_Memberships_Left_Without_Leave" : "Stat_Memberships_Left";
        }
        QString counted() const
        {
            return upperBound ? text("Stat_Up_To").arg(count) : QString::number(count);
        }
    };
    // What the last run says stays on the device, as its results hold it (which the reports read), in
    // the language's words.
    LeftOnDevice toldLeft() const
    {
        const MembershipsLeft &told = view->ReportDlg->Results.LeftOnDevice;
        LeftOnDevice left{QString(), qsizetype(told.Count), told.Sure<told.Count, told.WithoutLeave> 0,
                          QString()};
        if (left.count == 0)
            return left;
        left.notKept = whatStaysNotKept;
        const QString ports = told.Ports.join(QStringLiteral(", "));
        const char *key = !left.upperBound      ? "Note_Memberships_Left"
                          : told.Unanswered > 0 ? "Note_Memberships_Left_Up_To_Unanswered"
                                                : "Note_Memberships_Left_Up_To";
        left.note = text(key).arg(left.count).arg(ports);
        if (left.upperBound && told.Sure > 0)
            left.note = sentences(left.note, text("Note_Memberships_Sure").arg(told.Sure));
        if (left.withoutLeave)
            left.note =
                sentences(left.note, text("Note_Memberships_Without_Leave").arg(told.WithoutLeave).arg(260));
        return left;
    }
    // The device's membership time-out passes after a run: what the run says stays on the device (the
    // count and the ports of its results, the log's line, the status line's short form; no line and
    // nothing of memberships when nothing stays) is true of what times out there, and exactly it where
    // the device took every report; IGMPv1 keeps (no leave ends it) all of it where IGMPv1 reports hold the
    // test's groups (groupsHeldByIgmpV1), and none of it elsewhere.
    // Gives it back, for the closing message and the status line that the run's end tells.
    LeftOnDevice expectToldWhatTimesOut()
    {
        // The device takes a report only after its delay, which a run cut short may leave to pass in the
        // time-out: whether it ignored one is known once the time-out has passed.
        const std::uint64_t sinceLastTimeOut = deviceLinesChecked;
        const QStringList timedOut = membershipsTimingOut();
        const bool ignoredReports = deviceIgnoredReports(sinceLastTimeOut);
        const LeftOnDevice left = toldLeft();
        const MembershipsLeft &told = view->ReportDlg->Results.LeftOnDevice;
        EXPECT_EQ(leftLines().join(u'\n').toStdString(),
                  left.note.isEmpty() ? std::string() : ("* " + left.note).toStdString())
            << logText();
        if (left.count != 0) {
            EXPECT_TRUE(QRegularExpression(left.statusPattern()).match(statusBarText()).hasMatch())
                << statusBarText().toStdString() << " ends otherwise than "
                << left.status("...").toStdString();
        } else {
            for (const char *key :
                 {"Stat_Memberships_Left", "Stat_Memberships_Left_Without_Leave",
                  "Stat_Memberships_Left_Not_Saved", "Stat_Memberships_Left_Without_Leave_Not_Saved"})
                EXPECT_FALSE(
                    QRegularExpression(patternOf(key, {".+", ".+"})).match(statusBarText()).hasMatch())
                    << statusBarText().toStdString();
        }
        EXPECT_EQ(told.WithoutLeave, groupsHeldByIgmpV1 ? told.Count : 0) << logText();
        // What is said is true: an exact count is what times out, an upper bound never less, and what is
        // said to stay for sure does.
        const QStringList portsLeft = portsOfMembershipsTimingOut(timedOut);
        if (left.upperBound) {
            EXPECT_GE(left.count, timedOut.size()) << logText();
            EXPECT_LE(told.Sure, timedOut.size()) << logText();
            for (const QString &port : portsLeft)
                EXPECT_TRUE(told.Ports.contains(port)) << port.toStdString() << " not said\n" << logText();
        } else {
            EXPECT_EQ(left.count, timedOut.size()) << logText();
            EXPECT_EQ(told.Ports.join(u' ').toStdString(), portsLeft.join(u' ').toStdString());
        }
        // A loss staged between calls comes before the next request: no call is left unanswered, unless the
        // test lost an answer on purpose.
        if (!answerLost) {
            EXPECT_EQ(told.Unanswered, 0u) << logText();
        }
        // Where the device took every report and every call was answered, the count is exact, though only
        // the many-group joins of Scaled Group and Capacity, which may meet a full table, cannot know it and
        // may give it as an upper bound.
        if (!ignoredReports && !answerLost) {
            EXPECT_EQ(left.count, timedOut.size()) << logText();
            EXPECT_EQ(told.Ports.join(u' ').toStdString(), portsLeft.join(u' ').toStdString());
            if (GetParam().test != TestScale && GetParam().test != TestCapacity) {
                EXPECT_FALSE(left.upperBound) << logText();
            }
        }
        return left;
    }
    // A run on a chassis that answered to its end leaves nothing joined on the device but what IGMPv1
    // reports hold, which no leave ends: what the program says stays is what times out, and where no IGMPv1
    // report holds the test's groups nothing does.
    LeftOnDevice expectOnlyIgmpV1Left()
    {
        const LeftOnDevice left = expectToldWhatTimesOut();
        if (!groupsHeldByIgmpV1) {
            EXPECT_EQ(left.count, 0) << logText();
        }
        return left;
    }
    // Why the readings of a Join/Leave run that finished its tests are n/a, as patterns of the closing
    // message's notes (`status` false) or of the status line's sentences: an IGMPv1 run has no leave; a later
    // run on groups that IGMPv1 reports hold finds them reaching the hosts ahead of its joins and its leaves
    // ignored, each until a time.
    QStringList reasonsOfNa(bool status) const
    {
        const QString clock = QStringLiteral("\\d\\d:\\d\\d:\\d\\d");
        if (GetParam().test != TestJoinLeave)
            return {};
        if (GetParam().version == 1)
            return {status ? patternOf("Stat_Leaves_NA", {patternOf("Stat_NA_IgmpV1", {})})
                           : patternOf("Note_Leaves_IgmpV1", {})};
        if (!groupsHeldByIgmpV1)
            return {};
        if (status)
            return {patternOf("Stat_Joins_NA", {patternOf("Stat_NA_Forwarded_Ahead", {clock})}),
                    patternOf("Stat_Leaves_NA", {patternOf("Stat_NA_Leaves_Ignored", {clock})})};
        return {patternOf("Note_Joins_Forwarded_Ahead", {clock}), patternOf("Note_Leaves_Ignored", {clock})};
    }
    // The pattern of a closing message that tells how the run ended, then why its readings are n/a.
    QString withReasonsOfNa(const QString &message) const
    {
        return (QStringList{QRegularExpression::escape(message)} + reasonsOfNa(false)).join(u'\n');
    }
    // Whether `text` is `form` with what matches `middle` in place of its "\x01".
    static bool matchesAround(const QString &text, const QString &form, const QString &middle)
    {
        const QStringList parts = form.split(u'\x01');
        return QRegularExpression(u'^' + QRegularExpression::escape(parts.value(0)) + middle +
                                  QRegularExpression::escape(parts.value(1)) + u'$')
            .match(text)
            .hasMatch();
    }
    // A run told as finished, by the closing message after `messagesBefore`, with what it left on the
    // device: only what IGMPv1 reports made (expectOnlyIgmpV1Left), which the status line tells too, after
    // why the readings are n/a where they are.
    void expectToldFinished(qsizetype messagesBefore)
    {
        const LeftOnDevice left = expectOnlyIgmpV1Left();
        const QString box = prompter.messages().mid(messagesBefore).join(u'|');
        EXPECT_TRUE(
            matchesAround(box, left.box(QStringLiteral("\x01")), withReasonsOfNa(text("Note_Test_Finished"))))
            << box.toStdString() << logText();
        if (left.count != 0) {
            QString finished;
            for (const QString &reason : reasonsOfNa(true))
                finished = finished.isEmpty() ? reason : sentences(finished, reason);
            if (finished.isEmpty())
                finished = QRegularExpression::escape(text("Stat_Finshed"));
            EXPECT_TRUE(matchesAround(statusBarText(), left.status(QStringLiteral("\x01")), finished))
                << statusBarText().toStdString();
        }
    }
    void TearDown() override { simulator.stop(frame); }

    static QString text(const char *key) { return g_LangMag.GetString(QString::fromLatin1(key)); }
    QStringList logLines() const { return view->LogDlg->text().split(u'\n', Qt::SkipEmptyParts); }
    QString statusBarText() const { return frame->StatusBar->PaneText(0); }
    std::string logText() const { return view->LogDlg->text().toStdString(); }

    // The simulator's inventory and device profile, which a fixture of its own may change before SetUp.
    SimConfig simulatorConfig;
    MainWindowSimulator simulator;
    // The simulator's log up to the end of the last time-out.
    std::uint64_t deviceLinesChecked = 0;
    SimulatedTimeClock &clock = simulator.clock;
    CToolBarDlg *bar = nullptr;
    QStringList statuses;
};
