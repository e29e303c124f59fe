// The counter page's figures after runs through the main window against the chassis simulator in
// simulated time: what each port row says was sent and received adds up, as the page shows it and as
// the workbook reads back, and a result cut short states the load it ran at.
#include "MainWindowSimulator.h"
#include "MainWindowTest.h"
#include "app/LogDlg.h"
#include "app/PairOnePages.h"
#include "app/ToolBarDlg.h"
#include "common/XlsReadBack.h"
#include "controls/widgets/ButtonST.h"
#include "controls/widgets/SkinListCtrl.h"
#include "engine/EngineHost.h"
#include "reports/CounterLog.h"
#include "reports/ReportAggregate.h"
#include "reports/ReportFilter.h"
#include "reports/ReportLatency.h"
#include "reports/ReportMixClass.h"
#include "reports/ReportPage.h"
#include "reports/ReportScale.h"
#include "run/TestReportDlg.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Pair 1 sends 64-byte frames from (2,1) to (2,2) and (2,3) in one trial of 30 seconds at a fixed rate
// (10 % on the Latency page, 100 % on the others), long enough for the hosts to repeat their joins.
class CounterFiguresTest : public MainWindowTest, public testing::WithParamInterface<int>
{
protected:
    CounterFiguresTest() : MainWindowTest({.shown = false}) {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(simulator.start({}, app->TestPlan));
        PairOnePages::simulatorPagesRunPairOne(*view, {"100", "100", "1000", "30", "30"});
        for (CRateTestPage *page : PairOnePages::ratePages(*view)) {
            const char *rate = page == view->LatencyPage ? "10" : "100";
            page->PairChecked[1] = 1;
            page->TrialsField.edit->setText("1");
            page->DelayAfterJoinField.edit->setText("1");
            page->FrameStartField.edit->setText("64");
            page->FrameStopField.edit->setText("64");
            page->InitialRateField.edit->setText(rate);
            page->MaxRateField.edit->setText(rate);
            page->DurationField.edit->setText("30");
        }
        view->AggregatePage->MaxClientsField.edit->setText("2");
        view->ScalePage->InitialGroupsField.edit->setText("20");
        view->ScalePage->MaxGroupsField.edit->setText("20");
        view->TestSelected[GetParam()] = 1;
    }
    void TearDown() override { simulator.stop(frame); }

    CCounterLog &counters() const { return *view->ReportDlg->CounterPage; }
    ReportPage *resultPage() const
    {
        CTestReportDlg &report = *view->ReportDlg;
        ReportPage *const pages[TestCount] = {
            report.MixClassPage, report.AggregatePage, report.ScalePage, report.LatencyPage, nullptr, nullptr,
            report.FilterPage};
        return pages[GetParam()];
    }
    std::uint64_t count(int row, int column) const
    {
        return counters().CellText(row, column).trimmed().toULongLong();
    }
    // The rows of the counter page that show a port's counters.
    std::vector<int> portRows() const
    {
        static const QRegularExpression port(QStringLiteral("^\\(\\s*\\d+,\\s*\\d+,\\d+\\)$"));
        std::vector<int> rows;
        for (int row = 0; row < counters().RowCount(); ++row) {
            if (port.match(counters().CellText(row, CCounterLog::ColPort)).hasMatch())
                rows.push_back(row);
        }
        return rows;
    }
    // The run saved as a workbook and read back.
    QJsonObject savedWorkbook()
    {
        const QString path = folder.path() + QStringLiteral("/report.xls");
        EXPECT_TRUE(counters().SaveExcelReport(path));
        return readXlsBack(path);
    }
    std::string logText() const { return view->LogDlg->text().toStdString(); }
    // Runs the test, which `end` cuts short while its trial runs: the rate of the trial, as its source
    // row on the counter page shows it, is the result's, marked with what cut it short.
    void expectRateOfAResultCutShort(ResultEnd end)
    {
        frame->ToolBar->OnRunTest();
        ASSERT_EQ(view->ReportDlg->Results.End[std::size_t(GetParam())], end) << logText();
        const std::vector<int> rows = portRows();
        ASSERT_FALSE(rows.empty()) << logText();
        const std::string rate = counters().CellText(rows.front(), CCounterLog::ColPercent).toStdString();
        ASSERT_GT(std::stod(rate), 0);
        ReportPage *page = resultPage();
        const std::string marked = ReportPage::EndText(QString::fromStdString(rate), end).toStdString();
        EXPECT_EQ(page->Cell(ReportPage::kRateRow, page->ValueColumn).toStdString(), marked);
        const QJsonObject sheet =
            xlsSheetWithCell(savedWorkbook(), ReportPage::kRateRow, 0, page->Cell(ReportPage::kRateRow, 0));
        EXPECT_EQ(xlsCell(sheet, ReportPage::kRateRow, page->ValueColumn).at(3).toString().toStdString(),
                  marked);
    }

    MainWindowSimulator simulator;
};

enum CounterColumn
{
    TxPacket = CCounterLog::ColTxPacket,
    TxByte,
    RxPacket,
    RxByte
};

} // namespace

// Every port row counts frames and bytes alike: a source shows the 64-byte frames of its trial, as the
// log's table says it sent them, and whatever else it sent (the Source Filter sources send IGMP reports too)
// as frames of 64 to 1,522 bytes; a host that sent its joins shows them as packets too; each block
// says the one repetition it ran. The workbook shows the same figures.
TEST_P(CounterFiguresTest, EveryPortRowAddsUp)
{
    frame->ToolBar->OnRunTest();
    ASSERT_EQ(view->ReportDlg->Results.End[std::size_t(GetParam())], ResultEnd::Whole) << logText();
    // The first row of the log's tables of the trial: the source, perhaps a host, the frames the source
    // sent.
    static const QRegularExpression transmitted(
        QStringLiteral("\\(  1, 2,1\\)\\s+(?:\\(\\s*\\d+,\\s*\\d+,\\d+\\)\\s+)?(\\d+)"));
    const QRegularExpressionMatch logged = transmitted.match(view->LogDlg->text());
    ASSERT_TRUE(logged.hasMatch()) << logText();
    const std::uint64_t trialFrames = logged.captured(1).toULongLong();

    const std::vector<int> rows = portRows();
    ASSERT_GE(rows.size(), 2u) << logText();
    bool hostSent = false;
    for (const int row : rows) {
        SCOPED_TRACE(counters().CellText(row, CCounterLog::ColPort).toStdString());
        for (const auto &[packets, bytes] : {std::pair{TxPacket, TxByte}, std::pair{RxPacket, RxByte}}) {
            // Frames of 64 to 1,522 bytes, with their check sequence.
            EXPECT_GE(count(row, bytes), 64 * count(row, packets));
            EXPECT_LE(count(row, bytes), 1522 * count(row, packets));
        }
        if (counters().CellText(row, CCounterLog::ColAlias) == QLatin1String("Source Port")) {
            ASSERT_GE(count(row, TxPacket), trialFrames);
            const std::uint64_t otherFrames = count(row, TxPacket) - trialFrames;
            const std::uint64_t otherBytes = count(row, TxByte) - 64 * trialFrames;
            EXPECT_GE(otherBytes, 64 * otherFrames);
            EXPECT_LE(otherBytes, 1522 * otherFrames);
        } else {
            hostSent = hostSent || count(row, TxPacket) > 0;
        }
    }
    // The hosts joined again while the trial ran.
    EXPECT_TRUE(hostSent);
    for (int row = 0; row < counters().RowCount(); ++row) {
        const QString text = counters().CellText(row, CCounterLog::ColPort);
        if (text.startsWith(QLatin1String("Benchmark:"))) {
            EXPECT_TRUE(text.contains(QLatin1String("  Repetition:1  "))) << text.toStdString();
        }
    }

    const QJsonObject sheet =
        xlsSheetWithCell(savedWorkbook(), 0, TxPacket, counters().List->GetColumnCaption(TxPacket));
    for (const int row : rows) {
        for (const int column : {TxPacket, TxByte, RxPacket, RxByte})
            EXPECT_EQ(xlsCell(sheet, row + 1, column).at(3).toDouble(), double(count(row, column)))
                << row << "," << column;
    }
}

// A Stop 20 seconds into the trial, or the chassis lost then: the result's "Load Rate%:" states the rate
// the trial ran at, marked, on the page and in the workbook.
TEST_P(CounterFiguresTest, AStoppedResultStatesTheRateItRanAt)
{
    simulator.clock.callAt(20s, [this] { frame->ToolBar->Stop->click(); });
    expectRateOfAResultCutShort(ResultEnd::Stopped);
}

TEST_P(CounterFiguresTest, AResultCutShortByALostChassisStatesTheRateItRanAt)
{
    simulator.clock.callAt(20s, [this] { simulator.server->dropClients(); });
    expectRateOfAResultCutShort(ResultEnd::ConnectionLost);
}

using LoadRateTest = CounterFiguresTest;

// Latency at 10 % then 20 %, and Source Filter's two groups at the rate its one source takes (half the
// line), one trial each, the second measurement cut short by a Stop. While the run goes on, "Load Rate%"
// names the rate of the last judgement ("0", as laid out, before the first), not the rate of the
// measurement under way; after the cut it names the rate of the chart's last figures, the first
// measurement's.
TEST_P(LoadRateTest, NamesTheRateOfTheLastJudgement)
{
    const bool latency = GetParam() == TestLatency;
    view->LatencyPage->MaxRateField.edit->setText("20");
    view->LatencyPage->MinRateField.edit->setText("10"); // the rate step
    for (CRateTestPage *page : PairOnePages::ratePages(*view))
        page->DurationField.edit->setText("2");
    view->SourceFilterPage->DurationEdit->setText("2");
    const QStringList rates = latency ? QStringList{"10.00", "20.00"} : QStringList{"50.00", "50.00"};
    // The log line that follows each judgement with nothing waited for in between.
    const QString judgementLine =
        latency ? QStringLiteral("* Forwarding Latency Test Complete") : QStringLiteral("* Result : ");
    ReportPage *page = resultPage();

    qsizetype judged = 0;
    qsizetype measurements = 0;
    EngineHost &host = EngineHost::instance();
    const auto restoreLog = qScopeGuard([&host, shown = host.appendLog] { host.appendLog = shown; });
    host.appendLog = [&, shown = host.appendLog](const QString &line) {
        judged += line.startsWith(judgementLine) ? 1 : 0;
        measurements += line.contains(QLatin1String("Test Trail - ")) ? 1 : 0;
        if (shown)
            shown(line);
    };
    // "Load Rate%" at each wait once a measurement has started, where it names other than the last judged
    // rate.
    QStringList wrong;
    int waits = 0;
    bool stopped = false;
    simulator.clock.beforeWait = [&](bool abortable) {
        if (measurements == 0 || stopped)
            return;
        ++waits;
        const QString expected =
            judged == 0 ? QStringLiteral("0") : rates[std::min(judged, rates.size()) - 1];
        if (const QString shown = page->Cell(ReportPage::kRateRow, page->ValueColumn); shown != expected)
            wrong << QString::number(judged) + u':' + shown;
        if (abortable && measurements == 2) {
            stopped = true;
            frame->ToolBar->Stop->click();
        }
    };
    frame->ToolBar->OnRunTest();
    simulator.clock.beforeWait = nullptr;
    ASSERT_TRUE(stopped) << logText();
    ASSERT_EQ(view->ReportDlg->Results.End[std::size_t(GetParam())], ResultEnd::Stopped) << logText();
    ASSERT_EQ(judged, 1) << logText();
    EXPECT_GT(waits, 2);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u' ').toStdString();
    EXPECT_EQ(page->Cell(ReportPage::kRateRow, page->ValueColumn).toStdString(), rates[0].toStdString());
}

INSTANTIATE_TEST_SUITE_P(LatencyAndSourceFilter, LoadRateTest,
                         testing::Values(TestLatency, TestSourceFilter));

INSTANTIATE_TEST_SUITE_P(RateTests, CounterFiguresTest,
                         testing::Values(TestMixClass, TestAggregate, TestScale, TestLatency,
                                         TestSourceFilter));
