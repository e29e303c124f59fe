// A run whose chassis refuses a call or stops answering, inside the main frame against the chassis
// simulator in simulated time: each kind of call refused, a failed step and what follows it, the closing
// clean-up's leave refused, and a Run refused after a run that finished.
#include "RunEndFixture.h"
#include "app/ShellArt.h"
#include "common/CounterCallTexts.h"
#include "common/PdfReadBack.h"
#include "common/ServerProgram.h"
#include "common/XlsReadBack.h"
#include "controls/grid/UGCtrl.h"
#include "controls/widgets/PictureEx.h"
#include "controls/widgets/StaticEx.h"
#include "controls/widgets/TransparentImage.h"
#include "reports/CounterLog.h"
#include "reports/ReportFilter.h"
#include "reports/ReportLatency.h"
#include "reports/ReportMixClass.h"

#include <QJsonDocument>
#include <QScopeGuard>
#include <QSet>
#include <cstring>

namespace {

using namespace std::chrono_literals;

using RefusedCallTest = RunEndFixture;
using RefusedClosingLeaveTest = RunEndFixture;
using RefusedRunTest = RunEndFixture;
using UnansweringChassisTest = RunEndFixture;

} // namespace

// The chassis refuses one call of a run: of each kind of call the run makes, its first, its middle one and
// its last. The connection stays up, so however the run then ends (a failed step, a failed leave, or on to
// its end where the procedure does not read the answer), nothing the run joined times out on the device but
// what IGMPv1 reports made, and what is said to remain there is what times out.
TEST_P(RefusedCallTest, LeavesNothingButIgmpV1Joined)
{
    const int test = GetParam().test;
    setShortRuns();
    const std::map<std::string, unsigned> calls = callsOfAWholeRun();
    ASSERT_FALSE(calls.empty());
    for (const auto &[call, count] : calls) {
        for (const unsigned nth : std::set<unsigned>{1, (count + 1) / 2, count}) {
            SCOPED_TRACE(testing::Message() << call << " refused at call " << nth << " of " << count);
            const qsizetype messages = prompter.messages().size();
            EXPECT_TRUE(runRefusing(call, nth)) << "no refusal";
            // A refused counter call fails its test: the closing message names the test and the step (what
            // stays on the device may follow), the status line the step, and the result is marked failed.
            if (const char *failureKey = counterCallFailureKey(call)) {
                const QString failure = text(failureKey);
                const QString closing = prompter.messages().mid(messages).join(u'|');
                EXPECT_TRUE(
                    closing.startsWith(text("Note_Test_Step_Failed").arg(testName(test)) + u'\n' + failure))
                    << closing.toStdString() << "\n"
                    << logText();
                EXPECT_TRUE(statusBarText().startsWith(failure)) << statusBarText().toStdString();
                expectResultEnd(test, ResultEnd::Failed);
            }
            expectOnlyIgmpV1Left();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryTestEachVersion, RefusedCallTest, testing::ValuesIn(everyTestEachVersion()));

// Each test ran to its end and the chassis refuses the first leave of the run's closing clean-up: the run
// is told as the tests finished and a step after them failed, naming the leave (never as finished whole),
// the results stay whole, and nothing the run joined times out on the device (each test had left its own
// groups). Source Filter's clean-up leaves by single frames (RefusedSingleFrameTest refuses them); with
// IGMPv1, which has no leave, the clean-up sends none.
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
    EXPECT_EQ(logLines().last().toStdString(),
              ("* " + sentences(text("Note_Closing_Step_Failed"), failure)).toStdString());
    expectResultEnd(test, ResultEnd::Whole);
    EXPECT_EQ(expectToldWhatTimesOut().note.toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(EveryTableLeavingTestEachLeavingVersion, RefusedClosingLeaveTest, [] {
    std::vector<RunEndCase> cases = everyTestEachVersion();
    std::erase_if(cases, [](const RunEndCase &c) { return c.test == TestSourceFilter || c.version == 1; });
    return testing::ValuesIn(cases);
}());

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

class FailedStepTest : public RunEndFixture
{
protected:
    // The closing message of a run that ended on the step: the test and the step named.
    static QString failureMessage(const FailingStep &step)
    {
        return text("Note_Test_Step_Failed").arg(testName(step.test)) + "\n" + text(step.failureKey);
    }
    // A run in which the chassis refuses the step: it ends told as failed in it, by the closing message and
    // the status line, and the step's test's result is marked failed.
    void runFailingAt(const FailingStep &step)
    {
        view->LogDlg->ClearLog();
        const qsizetype messages = prompter.messages().size();
        ASSERT_TRUE(simulator.server->failCall(step.call, 0, 0, step.nth));
        bar->OnRunTest();
        ASSERT_EQ(view->RunActive, 0);
        EXPECT_EQ(prompter.messages().mid(messages).join(u'|').toStdString(),
                  failureMessage(step).toStdString())
            << logText();
        // The log tells the message on one line, its sentences joined as the language joins them; in
        // Chinese, the test's name and the sentence it starts stand without a blank between.
        EXPECT_TRUE(logLines().contains(
            "* " + sentences(text("Note_Test_Step_Failed").arg(testName(step.test)), text(step.failureKey))))
            << logText();
        if (QLatin1String(GetParam().language) == u"LangChs.lng") {
            EXPECT_TRUE(failureMessage(step).startsWith(testName(step.test) + QStringLiteral("未完成：")))
                << failureMessage(step).toStdString();
        }
        EXPECT_EQ(statusBarText().toStdString(), text(step.failureKey).toStdString());
        expectResultEnd(step.test, ResultEnd::Failed);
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
                         testing::Values(RunEndCase{TestCapacity, 2, "LangEng.lng"},
                                         RunEndCase{TestCapacity, 2, "LangChs.lng"}));

// A call the chassis refuses ends the test on a failed step: Capacity's at its 200-group step after the
// 100-group step passed, Mixed Class's and Scale Group's as their trial starts. The result says so on
// screen (and the spreadsheet copies Mixed Class's) and in the PDF report's title, the closing message
// names the test and the step, and nothing the test joined is left on the device to time out.
TEST_P(FailedStepTest, TheResultAndTheClosingMessageSayWhichStepFailed)
{
    for (const FailingStep &step : kFailingSteps) {
        SCOPED_TRACE(step.test);
        runOnly(step.test);
        ASSERT_NO_FATAL_FAILURE(runFailingAt(step));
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
        const auto failed = [this] { return view->Run.Active && !view->Run.FailedStepKey.isEmpty(); };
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

// The chassis server stops answering (its process stopped) as Capacity sends its learning frames: the step
// that found no answer is told in the log as well as on the status line, in the chosen language, and the
// run ends.
TEST_P(UnansweringChassisTest, CapacityWritesTheFailedStepToTheLog)
{
    ServerProgram program;
    Kv_SYS_TerminateProcess();
    clock.setServer(nullptr); // the program's time runs on its own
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
                         testing::Values(RunEndCase{TestCapacity, 2, "LangEng.lng"},
                                         RunEndCase{TestCapacity, 2, "LangChs.lng"}));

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
    // The words of the page's grid outside its figure cells (the rates under test among them, a rate cut
    // short apart from its mark).
    static QSet<QString> wordsBesideTheFigures(const ResultView &result)
    {
        const ReportPage &page = *result.page;
        QSet<QString> words;
        for (int row = 0; row < page.Grid->GetRowCount(); ++row) {
            for (int column = 0; column < page.Grid->GetColumnCount(); ++column) {
                if (row >= ReportPage::kFirstResultRow &&
                    std::find(result.columns.begin(), result.columns.end(), column) != result.columns.end())
                    continue;
                // A mark stands apart from what it marks, in either language's brackets.
                static const QRegularExpression apart(QStringLiteral("[\\s()\\x{FF08}\\x{FF09}]+"));
                for (const QString &word : page.Cell(row, column).split(apart, Qt::SkipEmptyParts))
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
// test, a label ("NA") marked failed, the chart shows nothing, and no figure that a whole run shows stands
// in the PDF report.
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
        ASSERT_NO_FATAL_FAILURE(runFailingAt(step));

        // The counter rows of the trial hold counts of part of it: their verdict row says that it has none,
        // as the step failed, on screen and in the spreadsheet.
        const CCounterLog &counters = *view->ReportDlg->CounterPage;
        const QString noVerdict = ReportPage::EndText(text("Counter_Trial_Unjudged"), ResultEnd::Failed);
        EXPECT_EQ(counters.CellText(int(counters.LastRow), CCounterLog::ColPort).toStdString(),
                  noVerdict.toStdString());
        QStringList markedLayout;
        for (const QString &cell : laidOut)
            markedLayout << (cell.isEmpty() ? cell : ReportPage::EndText(cell, ResultEnd::Failed));
        const ResultView result = resultView(step.test);
        EXPECT_EQ(figureCells(step.test), markedLayout);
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
        EXPECT_EQ(saved, markedLayout);
        EXPECT_TRUE(QJsonDocument(readXlsBack(file)).toJson().contains(noVerdict.toUtf8()));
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
                         testing::Values(RunEndCase{TestMixClass, 2, "LangEng.lng"},
                                         RunEndCase{TestMixClass, 2, "LangChs.lng"}));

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
                         testing::Values(RunEndCase{TestMixClass, 2, "LangEng.lng"},
                                         RunEndCase{TestMixClass, 2, "LangChs.lng"}));
