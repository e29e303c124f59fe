// A trial of a rate search cut short, inside the main frame against the chassis simulator in simulated
// time: the figures of its search never stand in the result row as a trial's result.
#include "RunEndFixture.h"
#include "common/PdfReadBack.h"
#include "common/XlsReadBack.h"
#include "reports/CounterLog.h"
#include "reports/ReportAggregate.h"
#include "reports/ReportMixClass.h"
#include "reports/ReportScale.h"
#include "testpages/DlgAggregate.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

using CutTrialRowTest = RunEndFixture;

// Each search steps through 50, 75, 87.5 and 100 %, and passes each: four repetitions a trial.
constexpr int kRepetitions = 4;

} // namespace

// Two trials of one row, each search passing at every rate, cut by a Stop or a loss of the chassis in a
// repetition of the first trial, and in each repetition of the second. Where the first trial finished, the
// row keeps its figure, marked with what cut the second short, and the chart keeps its figures: on screen,
// in the spreadsheet and in the PDF report. Where it did not, the row shows no passed rate and the chart
// nothing.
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

    for (const ResultEnd end : {ResultEnd::Stopped, ResultEnd::ConnectionLost}) {
        for (const auto &[trial, repetition] : {std::pair{1, 3}, {2, 1}, {2, 2}, {2, 3}, {2, 4}}) {
            SCOPED_TRACE(testing::Message() << (end == ResultEnd::Stopped ? "Stop" : "Loss") << " in trial "
                                            << trial << ", repetition " << repetition);
            statuses.clear();
            view->LogDlg->ClearLog();
            // The row and the chart as the first trial left them, once the second has started.
            QString finishedFigure;
            std::vector<double> finishedChart;
            bool cut = false;
            clock.beforeWait = [&](bool abortable) {
                const qsizetype started = statuses.count(text("Stat_Fill_Addentry"));
                if (started == kRepetitions + 1 && finishedFigure.isEmpty()) {
                    finishedFigure = page->Cell(row, column);
                    finishedChart = chart();
                }
                if (cut || !abortable || started != (trial - 1) * kRepetitions + repetition)
                    return;
                cut = true;
                if (end == ResultEnd::Stopped)
                    bar->Stop->click();
                else
                    simulator.server->dropClients();
            };
            bar->OnRunTest();
            clock.beforeWait = nullptr;
            ASSERT_TRUE(cut) << logText();
            ASSERT_EQ(view->RunActive, 0);
            ASSERT_EQ(report.Results.End[std::size_t(test)], end) << logText();
            // The passed rate as it should stand: the first trial's, marked, or none.
            QString expected = text("ResultPage_NA");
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
