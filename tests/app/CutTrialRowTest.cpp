// A trial cut short, inside the main frame against the chassis simulator in simulated time: the result
// page follows each judged repetition of a rate search, yet the figures of a trial cut short never stand
// as a trial's result; a result an earlier trial left is marked with what cut the later one short.
#include "RunEndFixture.h"
#include "common/PdfReadBack.h"
#include "common/XlsReadBack.h"
#include "controls/widgets/NumEdit.h"
#include "reports/CounterLog.h"
#include "reports/ReportAggregate.h"
#include "reports/ReportFilter.h"
#include "reports/ReportLatency.h"
#include "reports/ReportMixClass.h"
#include "reports/ReportScale.h"
#include "testpages/DlgAggregate.h"
#include "testpages/DlgCapacity.h"

#include <QScopeGuard>
#include <QTableWidget>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

using CutTrialRowTest = RunEndFixture;
using CutTrialResultTest = RunEndFixture;

// Each search steps through 50, 75, 87.5 and 100 %, and passes each: four repetitions a trial.
constexpr int kRepetitions = 4;
const char *const kRepetitionRates[kRepetitions] = {"50.00", "75.00", "87.50", "100.00"};

// The words of a PDF report run together.
QString pdfText(const QString &file)
{
    QString words;
    for (const PdfWord &word : readPdfBack(file).Words)
        words += word.Text;
    return words;
}

// Capacity's grid rows that hold a received count: the port, and the count.
std::vector<std::pair<QString, QString>> capacityCounts(const QTableWidget &grid)
{
    std::vector<std::pair<QString, QString>> counts;
    for (int row = 0; row < grid.rowCount(); ++row) {
        if (const QTableWidgetItem *count = grid.item(row, 1); count && !count->text().trimmed().isEmpty())
            counts.emplace_back(grid.item(row, 0)->text(), count->text().trimmed());
    }
    return counts;
}

// The PDF's table of Capacity's grid, column by column: the ports, then their counts, as the screen shows
// them, without blanks.
QString capacityTableText(const QTableWidget &grid)
{
    QString ports;
    QString counts;
    for (const auto &[port, count] : capacityCounts(grid)) {
        ports += port;
        counts += count;
    }
    return QString(ports + counts).remove(u' ');
}

} // namespace

// Two trials of one row, each search passing at every rate, cut by a Stop, a loss of the chassis or a
// refused start of the traffic in a repetition of the first trial, and in each repetition of the second.
// Each judged repetition before the cut moves the row's passed rate, "Load Rate%" and the chart to its own;
// while a repetition runs, "Load Rate%" names the one judged before it ("0" before the first). Where the
// first trial finished, the row keeps its figure, marked with what cut the second short, the chart its
// figures and "Load Rate%" the rate they are of: on screen, in the spreadsheet and in the PDF report. Where
// it did not, the row shows no passed rate, marked, the chart nothing and "Load Rate%" the rate cut short,
// marked.
TEST_P(CutTrialRowTest, ShowsOnlyAFinishedTrialsFigure)
{
    const int test = GetParam().test;
    setShortRuns();
    CRateTestPage *testPage = PairOnePages::ratePages(*view)[std::size_t(test)];
    testPage->TrialsField.edit->setText("2");
    testPage->InitialRateField.edit->setText("50");
    testPage->MinRateField.edit->setText("10");
    testPage->MaxRateField.edit->setText("100");
    testPage->ResolutionField.edit->setText("20");
    view->AggregatePage->InitialClientsField.edit->setText("1");
    view->AggregatePage->MaxClientsField.edit->setText("1");
    app->ServerAddress = QStringLiteral("127.0.0.1");

    CTestReportDlg &report = *view->ReportDlg;
    ReportPage *page = test == TestMixClass    ? static_cast<ReportPage *>(report.MixClassPage)
                       : test == TestAggregate ? static_cast<ReportPage *>(report.AggregatePage)
                                               : static_cast<ReportPage *>(report.ScalePage);
    const int column =
        test == TestMixClass ? CReportMixClass::kPassedRateColumn : ReportCountPage::kPassedRateColumn;
    const int row = ReportPage::kFirstResultRow;
    // Every value of the chart's series.
    const auto chart = [&report, test] {
        if (test == TestAggregate)
            return report.AggregatePage->MeasuredData;
        if (test == TestScale)
            return report.ScalePage->MeasuredData;
        const CReportMixClass &mixed = *report.MixClassPage;
        std::vector<double> values = mixed.TotalData;
        values.insert(values.end(), mixed.MulticastData.begin(), mixed.MulticastData.end());
        values.insert(values.end(), mixed.UnicastData.begin(), mixed.UnicastData.end());
        return values;
    };
    // What the page showed as each repetition's judgement was logged.
    struct Judged
    {
        QString rate;
        QString passedRate;
        QString loadRate;
        std::vector<double> chart;
    };
    std::vector<Judged> judged;
    EngineHost &host = EngineHost::instance();
    const auto restoreLog = qScopeGuard([&host, shown = host.appendLog] { host.appendLog = shown; });
    host.appendLog = [&, shown = host.appendLog](const QString &line) {
        static const QRegularExpression tried(QStringLiteral("^\\* Current rate (\\d+\\.\\d\\d), "));
        if (const QRegularExpressionMatch match = tried.match(line); match.hasMatch())
            judged.push_back({match.captured(1), page->Cell(row, column),
                              page->Cell(ReportPage::kRateRow, page->ValueColumn), chart()});
        if (shown)
            shown(line);
    };

    const char *const endNames[] = {"Whole", "Stop", "Loss", "Refusal"};
    for (const ResultEnd end : {ResultEnd::Stopped, ResultEnd::ConnectionLost, ResultEnd::Failed}) {
        for (const auto &[trial, repetition] : {std::pair{1, 3}, {2, 1}, {2, 2}, {2, 3}, {2, 4}}) {
            SCOPED_TRACE(testing::Message()
                         << endNames[int(end)] << " in trial " << trial << ", repetition " << repetition);
            statuses.clear();
            view->LogDlg->ClearLog();
            judged.clear();
            // The row and the chart as the first trial left them, once the second has started.
            QString finishedFigure;
            std::vector<double> finishedChart;
            // "Load Rate%" while a repetition ran, where it named other than the last judged one.
            QStringList rateWhileRunning;
            const int cutAt = (trial - 1) * kRepetitions + repetition;
            bool cut = false;
            clock.beforeWait = [&](bool abortable) {
                const qsizetype started = statuses.count(text("Stat_Fill_Addentry"));
                if (started == kRepetitions + 1 && finishedFigure.isEmpty()) {
                    finishedFigure = page->Cell(row, column);
                    finishedChart = chart();
                }
                if (const QString shown = page->Cell(ReportPage::kRateRow, page->ValueColumn);
                    started > 0 && !cut &&
                    shown != (judged.empty() ? QStringLiteral("0") : judged.back().rate))
                    rateWhileRunning << QString::number(started) + u':' + shown;
                // The chassis refuses the start of the traffic of the repetition cut, armed once the one
                // before is judged.
                if (cut || !abortable ||
                    (end == ResultEnd::Failed ? judged.size() != std::size_t(cutAt - 1) : started != cutAt))
                    return;
                cut = true;
                cutRunShort(end);
            };
            bar->OnRunTest();
            clock.beforeWait = nullptr;
            ASSERT_TRUE(cut) << logText();
            ASSERT_EQ(view->RunActive, 0);
            ASSERT_EQ(report.Results.End[std::size_t(test)], end) << logText();
            // Every repetition before the cut was judged, and moved the page as it was.
            ASSERT_EQ(judged.size(), std::size_t(cutAt - 1)) << logText();
            EXPECT_TRUE(rateWhileRunning.isEmpty()) << rateWhileRunning.join(u' ').toStdString();
            for (std::size_t at = 0; at < judged.size(); ++at) {
                SCOPED_TRACE(testing::Message() << "judged repetition " << at + 1);
                EXPECT_EQ(judged[at].rate.toStdString(), kRepetitionRates[at % kRepetitions]);
                EXPECT_EQ(judged[at].passedRate.toStdString(), judged[at].rate.toStdString());
                EXPECT_EQ(judged[at].loadRate.toStdString(), judged[at].rate.toStdString());
                if (at == 0) {
                    EXPECT_TRUE(std::any_of(judged[at].chart.begin(), judged[at].chart.end(),
                                            [](double value) { return value != 0; }));
                } else {
                    EXPECT_NE(judged[at].chart, judged[at - 1].chart);
                }
            }
            // "Load Rate%" is of the figures on the chart: the finished trial's last repetition, or, marked,
            // the one cut short when none finished.
            const QString loadRate =
                trial == 2 ? QString::fromLatin1(kRepetitionRates[kRepetitions - 1])
                           : ReportPage::EndText(QString::fromLatin1(kRepetitionRates[repetition - 1]), end);
            EXPECT_EQ(page->Cell(ReportPage::kRateRow, page->ValueColumn).toStdString(),
                      loadRate.toStdString());
            // The passed rate as it should stand: the first trial's, or none, marked.
            QString expected = ReportPage::EndText(text("ResultPage_NA"), end);
            if (trial == 2) {
                ASSERT_EQ(finishedFigure.toStdString(), "100.00") << logText();
                ASSERT_TRUE(std::any_of(finishedChart.begin(), finishedChart.end(),
                                        [](double value) { return value != 0; }));
                expected = ReportPage::EndText(finishedFigure, end);
                EXPECT_EQ(chart(), finishedChart);
            } else {
                const std::vector<double> values = chart();
                EXPECT_TRUE(
                    std::all_of(values.begin(), values.end(), [](double value) { return value == 0; }));
            }
            EXPECT_EQ(page->Cell(row, column).toStdString(), expected.toStdString());

            const QString file = folder.path() + QStringLiteral("report");
            ASSERT_TRUE(report.CounterPage->SaveExcelReport(file));
            const QJsonObject sheet = xlsSheetWithCell(readXlsBack(file), ReportPage::kColumnTitleRow, column,
                                                       page->Cell(ReportPage::kColumnTitleRow, column));
            ASSERT_FALSE(sheet.isEmpty());
            EXPECT_EQ(xlsCell(sheet, row, column).at(3).toString().toStdString(), expected.toStdString());
            EXPECT_EQ(xlsCell(sheet, ReportPage::kRateRow, page->ValueColumn).at(3).toString().toStdString(),
                      loadRate.toStdString());
            // In the PDF report's table the passed rate stands in the row of the group address, right of it.
            ASSERT_TRUE(report.CounterPage->SavePdfReport(file));
            const PdfReadBack pdf = readPdfBack(file);
            const PdfWord *group = pdf.find(page->Cell(row, column - 1));
            ASSERT_NE(group, nullptr);
            QString passed;
            for (const PdfWord &word : pdf.Words) {
                if (word.Page == group->Page && word.Left > group->Right && word.Top < group->Bottom &&
                    word.Bottom > group->Top)
                    passed += word.Text;
            }
            EXPECT_EQ(passed.toStdString(), QString(expected).remove(u' ').toStdString());

            if (end == ResultEnd::ConnectionLost) {
                ASSERT_NO_FATAL_FAILURE(reconnect());
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(RateSearchTests, CutTrialRowTest,
                         testing::Values(RunEndCase{TestMixClass, 2, "LangEng.lng"},
                                         RunEndCase{TestAggregate, 3, "LangChs.lng"},
                                         RunEndCase{TestScale, 2, "LangEng.lng"}));

// Two trials, the second cut by a Stop or a loss of the chassis once it has started: Capacity after its
// 40-group step passed, Latency in its traffic, Source Filter in each group. The result the first trial
// left (Capacity's 80 with the counts of its step in the grid, Latency's figures, each group's verdict)
// stands, marked with what cut the second short, on screen, in the spreadsheet and in the PDF report
// (Capacity has no sheet of its own); a Source Filter group whose second trial had finished stays
// unmarked.
TEST_P(CutTrialResultTest, MarksTheResultAFinishedTrialLeft)
{
    const int test = GetParam().test;
    setShortRuns();
    view->CapacityPage->Trials.Edit->setText("2");
    view->LatencyPage->TrialsField.edit->setText("2");
    view->SourceFilterPage->TrialsEdit->setText("2");
    app->ServerAddress = QStringLiteral("127.0.0.1");
    CTestReportDlg &report = *view->ReportDlg;
    ReportPage *page =
        test == TestLatency ? static_cast<ReportPage *>(report.LatencyPage) : report.FilterPage;
    // The log line after which the second trial is cut; Source Filter's name the group.
    QStringList cutLines;
    if (test == TestCapacity)
        cutLines << QStringLiteral("Number of  Group 80  joined in trail - 2");
    else if (test == TestLatency)
        cutLines << QStringLiteral("Test Trail - 2,");
    for (const QString &group : EngineHost::instance().sourceFilterGroups()) {
        if (test == TestSourceFilter)
            cutLines << QStringLiteral("Test Trail - 2, Frame Size 64 bytes, Group:") + group;
    }
    // The result cells a trial wrote: Latency's two figures of each host, each group's verdict.
    const auto writtenCells = [&] {
        std::vector<std::pair<int, int>> cells;
        for (int row = ReportPage::kFirstResultRow; row < page->Grid->GetRowCount(); ++row) {
            if (test == TestLatency) {
                for (const int column :
                     {CReportLatency::kMeasuredColumn, CReportLatency::kCompensatedColumn}) {
                    if (!page->Cell(row, column).isEmpty())
                        cells.emplace_back(row, column);
                }
            } else if (const QString verdict = page->Cell(row, CReportFilter::kVerdictColumn);
                       verdict == u"Pass" || verdict == u"Fail") {
                cells.emplace_back(row, CReportFilter::kVerdictColumn);
            }
        }
        return cells;
    };
    std::vector<std::pair<int, int>> cells;
    const auto result = [&] {
        QStringList shown;
        if (test == TestCapacity) {
            shown << view->CapacityPage->CapacityLabel->text();
            for (const auto &[port, count] : capacityCounts(*view->CapacityPage->ResultGrid))
                shown << count;
        }
        for (const auto &[row, column] : cells)
            shown << page->Cell(row, column);
        return shown;
    };

    EngineHost &host = EngineHost::instance();
    const std::function<void(const QString &)> shownLog = host.appendLog;
    const auto restoreLog = qScopeGuard([&host, shownLog] { host.appendLog = shownLog; });
    for (const ResultEnd end : {ResultEnd::Stopped, ResultEnd::ConnectionLost}) {
        for (qsizetype cutAt = 0; cutAt < cutLines.size(); ++cutAt) {
            SCOPED_TRACE(testing::Message() << (end == ResultEnd::Stopped ? "Stop" : "Loss") << " after "
                                            << cutLines[cutAt].toStdString());
            view->LogDlg->ClearLog();
            // The result as the first trial left it, once the cut trial has started (Capacity's trial, whose
            // label follows its steps), and the cut at the first wait after the cut line.
            QStringList finished;
            bool cutDue = false;
            bool cut = false;
            host.appendLog = [&](const QString &line) {
                if (finished.isEmpty() &&
                    line.contains(test == TestCapacity ? QStringLiteral("Test Trail - 2,")
                                                       : cutLines[cutAt])) {
                    if (test != TestCapacity)
                        cells = writtenCells();
                    finished = result();
                }
                cutDue = cutDue || line.contains(cutLines[cutAt]);
                if (shownLog)
                    shownLog(line);
            };
            runCutOnceDue(cutDue, cut, end);
            ASSERT_TRUE(cut) << logText();
            ASSERT_EQ(view->RunActive, 0);
            ASSERT_EQ(report.Results.End[std::size_t(test)], end) << logText();

            // The cut trial's result: the first trial's, marked; the other group's as it was.
            if (test == TestCapacity) {
                // The label, the two hosts' counts of the 80-group step and the monitor's none.
                ASSERT_EQ(finished.join(u'|').toStdString(), "80|80|80|0") << logText();
            } else {
                ASSERT_FALSE(cells.empty()) << logText();
                ASSERT_TRUE(test != TestSourceFilter || cells.size() == std::size_t(cutLines.size()));
            }
            // Every result the cut trial would have judged again: Source Filter's groups from the one cut on.
            QStringList expected;
            for (qsizetype at = 0; at < finished.size(); ++at) {
                const bool cutRow = test != TestSourceFilter || at >= cutAt;
                expected << (cutRow ? ReportPage::EndText(finished[at], end) : finished[at]);
            }
            EXPECT_EQ(result().join(u'|').toStdString(), expected.join(u'|').toStdString());

            const QString file = folder.path() + QStringLiteral("report");
            if (test != TestCapacity) {
                ASSERT_TRUE(report.CounterPage->SaveExcelReport(file));
                const int titleColumn = cells.front().second;
                const QJsonObject sheet =
                    xlsSheetWithCell(readXlsBack(file), ReportPage::kColumnTitleRow, titleColumn,
                                     page->Cell(ReportPage::kColumnTitleRow, titleColumn));
                ASSERT_FALSE(sheet.isEmpty());
                for (std::size_t at = 0; at < cells.size(); ++at) {
                    const auto [row, column] = cells[at];
                    EXPECT_EQ(xlsCell(sheet, row, column).at(3).toString().toStdString(),
                              expected[qsizetype(at)].toStdString());
                }
            }
            ASSERT_TRUE(report.CounterPage->SavePdfReport(file));
            const QString pdf = pdfText(file);
            for (const QString &shown : expected)
                EXPECT_TRUE(pdf.contains(QString(shown).remove(u' ')))
                    << shown.toStdString() << " in " << pdf.toStdString();
            const QString table = capacityTableText(*view->CapacityPage->ResultGrid);
            EXPECT_TRUE(pdf.contains(table)) << table.toStdString() << " in " << pdf.toStdString();

            if (end == ResultEnd::ConnectionLost) {
                ASSERT_NO_FATAL_FAILURE(reconnect());
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(OtherTests, CutTrialResultTest,
                         testing::Values(RunEndCase{TestLatency, 2, "LangChs.lng"},
                                         RunEndCase{TestCapacity, 3, "LangEng.lng"},
                                         RunEndCase{TestSourceFilter, 3, "LangEng.lng"}));

using CutFrameSizeTest = RunEndFixture;

// Two frame sizes of one trial each, each search passing at every rate, the second size cut in its third
// repetition by a Stop, a loss of the chassis or a refused start of its traffic. The chart keeps no figure
// of the second size, so "Load Rate%" states the rate cut short, marked as the second size's "NA" is; the
// first size's passed rate stands unmarked. On screen and in the spreadsheet.
TEST_P(CutFrameSizeTest, StatesTheRateCutShortWhereTheChartHasNoFigureOfTheSize)
{
    setShortRuns();
    CRateTestPage *testPage = PairOnePages::ratePages(*view)[std::size_t(GetParam().test)];
    testPage->InitialRateField.edit->setText("50");
    testPage->MinRateField.edit->setText("10");
    testPage->MaxRateField.edit->setText("100");
    testPage->ResolutionField.edit->setText("20");
    testPage->FrameStopField.edit->setText("128");
    testPage->FrameStepField.edit->setText("64");
    app->ServerAddress = QStringLiteral("127.0.0.1");
    CTestReportDlg &report = *view->ReportDlg;
    ReportPage *page = report.MixClassPage;
    const int column = CReportMixClass::kPassedRateColumn;
    const int firstRow = ReportPage::kFirstResultRow;
    const int secondRow = firstRow + 1;
    static const QRegularExpression judgement(QStringLiteral("^\\* Current rate "));
    const int cutAt = kRepetitions + 3;

    const char *const endNames[] = {"Whole", "Stop", "Loss", "Refusal"};
    for (const ResultEnd end : {ResultEnd::Stopped, ResultEnd::ConnectionLost, ResultEnd::Failed}) {
        SCOPED_TRACE(endNames[int(end)]);
        statuses.clear();
        view->LogDlg->ClearLog();
        bool cut = false;
        clock.beforeWait = [&](bool abortable) {
            const qsizetype started = statuses.count(text("Stat_Fill_Addentry"));
            const qsizetype judged = logLines().filter(judgement).size();
            if (cut || !abortable || (end == ResultEnd::Failed ? judged != cutAt - 1 : started != cutAt))
                return;
            cut = true;
            cutRunShort(end);
        };
        bar->OnRunTest();
        clock.beforeWait = nullptr;
        ASSERT_TRUE(cut) << logText();
        ASSERT_EQ(report.Results.End[std::size_t(GetParam().test)], end) << logText();
        ASSERT_EQ(page->Cell(secondRow, 0).toStdString(), "128");

        const QString loadRate = ReportPage::EndText(QString::fromLatin1(kRepetitionRates[2]), end);
        const QString secondSize = ReportPage::EndText(text("ResultPage_NA"), end);
        EXPECT_EQ(page->Cell(ReportPage::kRateRow, page->ValueColumn).toStdString(), loadRate.toStdString());
        EXPECT_EQ(page->Cell(firstRow, column).toStdString(), kRepetitionRates[kRepetitions - 1]);
        EXPECT_EQ(page->Cell(secondRow, column).toStdString(), secondSize.toStdString());

        const QString file = folder.path() + QStringLiteral("report");
        ASSERT_TRUE(report.CounterPage->SaveExcelReport(file));
        const QJsonObject sheet = xlsSheetWithCell(readXlsBack(file), ReportPage::kColumnTitleRow, column,
                                                   page->Cell(ReportPage::kColumnTitleRow, column));
        ASSERT_FALSE(sheet.isEmpty());
        EXPECT_EQ(xlsCell(sheet, ReportPage::kRateRow, page->ValueColumn).at(3).toString().toStdString(),
                  loadRate.toStdString());
        EXPECT_EQ(xlsCell(sheet, firstRow, column).at(3).toString().toStdString(),
                  kRepetitionRates[kRepetitions - 1]);
        EXPECT_EQ(xlsCell(sheet, secondRow, column).at(3).toString().toStdString(), secondSize.toStdString());

        if (end == ResultEnd::ConnectionLost) {
            ASSERT_NO_FATAL_FAILURE(reconnect());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(MixedClass, CutFrameSizeTest,
                         testing::Values(RunEndCase{TestMixClass, 3, "LangChs.lng"}));

namespace {

// Capacity from 20 by 20 to 60 groups in two trials against a device whose group table holds 50: each
// trial passes 40 groups and fails at 60, of which the hosts get 50.
class CapacityFailedStepTest : public RunEndFixture
{
protected:
    CapacityFailedStepTest() { simulatorConfig.device.groupTableSize = 50; }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(RunEndFixture::SetUp());
        setShortRuns();
        CDlgCapacity *page = view->CapacityPage;
        page->Trials.Edit->setText("2");
        page->InitialGroups.Edit->setText("20");
        page->GroupStep.Edit->setText("20");
        page->MaxGroups.Edit->setText("60");
        app->ServerAddress = QStringLiteral("127.0.0.1");
    }
    // Runs Capacity, cut short as `end` says after the log line that holds `cutLine`: a Stop or a loss of
    // the chassis at the first wait a Stop may cut, a refusal at the source's next burst; a whole run
    // without one.
    void runCutAfter(const char *cutLine, ResultEnd end)
    {
        view->LogDlg->ClearLog();
        EngineHost &host = EngineHost::instance();
        const auto restoreLog = qScopeGuard([&host, shown = host.appendLog] { host.appendLog = shown; });
        bool cutDue = false;
        bool cut = false;
        host.appendLog = [&, shown = host.appendLog](const QString &line) {
            if (!cutDue && cutLine && line.contains(QLatin1String(cutLine))) {
                cutDue = true;
                if (end == ResultEnd::Failed)
                    cut = simulator.server->failCall("Kv_TQModule_StartTxPkt", 2, 1, 1);
            }
            if (shown)
                shown(line);
        };
        runCutOnceDue(cutDue, cut, end);
        ASSERT_EQ(cut, cutLine != nullptr) << logText();
        ASSERT_EQ(view->RunActive, 0);
        ASSERT_EQ(view->ReportDlg->Results.End[TestCapacity], end) << logText();
    }
    // What the page shows: the label, then each grid row's count.
    QStringList shown() const
    {
        QStringList texts{view->CapacityPage->CapacityLabel->text()};
        for (const auto &[port, count] : capacityCounts(*view->CapacityPage->ResultGrid))
            texts << count;
        return texts;
    }
    // The counter page's rows that tell of a trial without a verdict, in the language shown: "row:text".
    QStringList unjudgedRows() const
    {
        const CCounterLog &counters = *view->ReportDlg->CounterPage;
        QStringList rows;
        for (int row = 0; row < counters.RowCount(); ++row) {
            if (const QString cell = counters.CellText(row, CCounterLog::ColPort);
                cell.contains(text("Counter_Trial_Unjudged")))
                rows << QString::number(row) + u':' + cell;
        }
        return rows;
    }
    // The workbook's cells that tell of a trial without a verdict, in the language shown, as read back:
    // "sheet:row:text".
    QStringList savedUnjudgedCells() const
    {
        const QString file = folder.path() + QStringLiteral("report");
        EXPECT_TRUE(view->ReportDlg->CounterPage->SaveExcelReport(file));
        QStringList cells;
        for (const QJsonValue &sheet : readXlsBack(file)[QStringLiteral("sheets")].toArray()) {
            for (const QJsonValue &cell : sheet[QStringLiteral("cells")].toArray()) {
                const QJsonArray fields = cell.toArray();
                if (const QString saved = fields[3].toString();
                    saved.contains(text("Counter_Trial_Unjudged")))
                    cells << sheet[QStringLiteral("name")].toString() + u':' +
                                 QString::number(fields[0].toInt()) + u':' + saved;
            }
        }
        return cells;
    }
    // The finished trial as it reads: the label "40" over the counts of the failed 60-group step, the two
    // hosts' 50 and the monitor's none, marked as `end` says in the language shown.
    static QStringList finishedTrial(ResultEnd end)
    {
        QStringList texts;
        for (const char *figure : {"40", "50", "50", "0"})
            texts << ReportPage::EndText(QLatin1String(figure), end);
        return texts;
    }
};

} // namespace

// A finished trial reads the same whether the run went on to its end or was cut short later: in the first
// trial's leaves, as the second starts, after its 20-group step passed, and in its failing 60-group step,
// by a Stop or a loss of the chassis. The label and the grid stand as the first trial left them, the grid
// at the counts of its failed step, marked, on screen and in the PDF report.
TEST_P(CapacityFailedStepTest, ShowsAFinishedTrialAsItEnded)
{
    ASSERT_NO_FATAL_FAILURE(runCutAfter(nullptr, ResultEnd::Whole));
    EXPECT_EQ(shown().join(u'|').toStdString(), finishedTrial(ResultEnd::Whole).join(u'|').toStdString());

    const char *const endNames[] = {"Whole", "Stop", "Loss"};
    for (const ResultEnd end : {ResultEnd::Stopped, ResultEnd::ConnectionLost}) {
        for (const char *cutLine :
             {"Number of  Group 60  Leave in trail - 1", "Test Trail - 2,",
              "Number of  Group 40  joined in trail - 2", "Number of  Group 60  joined in trail - 2"}) {
            SCOPED_TRACE(testing::Message() << endNames[int(end)] << " after " << cutLine);
            ASSERT_NO_FATAL_FAILURE(runCutAfter(cutLine, end));
            const QStringList expected = finishedTrial(end);
            EXPECT_EQ(shown().join(u'|').toStdString(), expected.join(u'|').toStdString());

            const QString file = folder.path() + QStringLiteral("report");
            ASSERT_TRUE(view->ReportDlg->CounterPage->SavePdfReport(file));
            const QString pdf = pdfText(file);
            const QString lastPass = text("PdfReport_Last_Pass").replace(QStringLiteral("%s"), expected[0]);
            EXPECT_TRUE(pdf.contains(QString(lastPass).remove(u' '))) << pdf.toStdString();
            const QString table = capacityTableText(*view->CapacityPage->ResultGrid);
            EXPECT_TRUE(pdf.contains(table)) << table.toStdString() << " in " << pdf.toStdString();

            if (end == ResultEnd::ConnectionLost) {
                // What the lost run left joined times out before the next run fills the device's table.
                membershipsTimingOut();
                ASSERT_NO_FATAL_FAILURE(reconnect());
            }
        }
    }
}

// A Stop in the second trial, then a switch to Chinese: the label and every count of the grid carry the
// Chinese mark.
TEST_P(CapacityFailedStepTest, MarksTheGridInTheLanguageSwitchedTo)
{
    ASSERT_NO_FATAL_FAILURE(runCutAfter("Number of  Group 40  joined in trail - 2", ResultEnd::Stopped));
    const QStringList english = finishedTrial(ResultEnd::Stopped);
    ASSERT_EQ(shown().join(u'|').toStdString(), english.join(u'|').toStdString());
    frame->OnLanguageChinese();
    const QStringList chinese = finishedTrial(ResultEnd::Stopped);
    ASSERT_NE(chinese, english);
    EXPECT_EQ(shown().join(u'|').toStdString(), chinese.join(u'|').toStdString());
}

// The counter page holds one Capacity block for all the trials, its counts those of the last step read. A run
// cut short before the last trial's search ended (by a Stop, a loss of the chassis or a refused burst; in
// the first trial before any step showed or after one did, or in the second after its first step showed)
// leaves counts of a trial cut short there: the row after the block says that it has no verdict and how the
// run ended, on screen and in the workbook's counter sheet, and again in the language switched to. A first
// trial cut before any step showed leaves the grid's counts empty, unmarked, and the label "n/a", marked. A
// whole run's block is unmarked.
TEST_P(CapacityFailedStepTest, MarksItsCounterBlockWhenCut)
{
    ASSERT_NO_FATAL_FAILURE(runCutAfter(nullptr, ResultEnd::Whole));
    EXPECT_EQ(unjudgedRows().join(u'|').toStdString(), "");
    EXPECT_EQ(savedUnjudgedCells().join(u'|').toStdString(), "");

    const CCounterLog &counters = *view->ReportDlg->CounterPage;
    const char *const beforeAnyStep = "Number of  Group 20  joined in trail - 1";
    const char *const endNames[] = {"Whole", "Stop", "Loss", "Refusal"};
    for (const ResultEnd end : {ResultEnd::Stopped, ResultEnd::ConnectionLost, ResultEnd::Failed}) {
        for (const char *cutLine : {beforeAnyStep, "Number of  Group 40  joined in trail - 1",
                                    "Number of  Group 40  joined in trail - 2"}) {
            SCOPED_TRACE(testing::Message() << endNames[int(end)] << " after " << cutLine);
            ASSERT_NO_FATAL_FAILURE(runCutAfter(cutLine, end));
            // The one block keeps its heading; the row after it (LastRow) carries the mark.
            QStringList headings;
            for (int row = 0; row < counters.RowCount(); ++row) {
                if (const QString cell = counters.CellText(row, CCounterLog::ColPort);
                    cell.startsWith(u"Benchmark:"))
                    headings << cell;
            }
            EXPECT_EQ(headings.join(u'|').toStdString(),
                      "Benchmark:Capacity Test  Trial:1  Repetition:0  Duration:0 sec.");
            for (const bool switched : {false, true}) {
                SCOPED_TRACE(switched ? "after a switch of language" : "in the language of the run");
                if (switched)
                    frame->OnLanguageChinese();
                const QString mark = ReportPage::EndText(text("Counter_Trial_Unjudged"), end);
                const int row = int(counters.LastRow);
                EXPECT_EQ(unjudgedRows().join(u'|').toStdString(),
                          (QString::number(row) + u':' + mark).toStdString());
                const QString sheet =
                    text("XlsReport_Sheet_Counter").replace(QStringLiteral("%d"), QStringLiteral("1"));
                EXPECT_EQ(savedUnjudgedCells().join(u'|').toStdString(),
                          (sheet + u':' + QString::number(row + 1) + u':' + mark).toStdString());
                if (cutLine == beforeAnyStep) {
                    EXPECT_EQ(shown().join(u'|').toStdString(),
                              ReportPage::EndText(QStringLiteral("n/a"), end).toStdString());
                }
            }
            frame->OnLanguageEnglish();

            if (end == ResultEnd::ConnectionLost) {
                membershipsTimingOut();
                ASSERT_NO_FATAL_FAILURE(reconnect());
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Capacity, CapacityFailedStepTest,
                         testing::Values(RunEndCase{TestCapacity, 2, "LangEng.lng"}));
