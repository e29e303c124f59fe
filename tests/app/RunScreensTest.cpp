// What the screens and the reports show of a run, inside the main frame in hardware mode against the
// chassis simulator in simulated time: what an earlier run or set-up left goes when a run starts and on
// File > New, and a stopped test says so in the PDF report.
#include "MainWindowSimulator.h"
#include "MainWindowTest.h"
#include "app/PairOnePages.h"
#include "app/ToolBarDlg.h"
#include "common/PdfReadBack.h"
#include "controls/widgets/ButtonST.h"
#include "engine/EngineUtils.h"
#include "platform/chart/ChartViewer.h"
#include "platform/chart/XYChart.h"
#include "ports/BoardInfo.h"
#include "reports/CounterLog.h"
#include "reports/DlgButton.h"
#include "reports/MyPropSheet.h"
#include "reports/ReportAggregate.h"
#include "reports/ReportFilter.h"
#include "reports/ReportLatency.h"
#include "reports/ReportMixClass.h"
#include "reports/ReportPage.h"
#include "reports/ReportScale.h"
#include "run/TestReportDlg.h"

#include <QLabel>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Pair 1 sends from (2,1) to (2,2) and (2,3) on the Mixed Class, Capacity, Join/Leave and Source Filter
// pages, Capacity watching (2,4); the group tests' trials take a few seconds, Mixed Class's 30.
class RunScreensTest : public MainWindowTest, public testing::WithParamInterface<const char *>
{
protected:
    RunScreensTest() : MainWindowTest({.languageFile = GetParam(), .shown = false}) {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(simulator.start({}, app->TestPlan));
        PairOnePages::simulatorPagesRunPairOne(*view, {"10", "10", "20", "2", "2"});
    }
    void TearDown() override { simulator.stop(frame); }

    // Runs the ticked tests to their end, or to a Stop at `stopAt` when given.
    void run(std::initializer_list<int> tests, std::chrono::milliseconds stopAt = 0ms)
    {
        std::fill(std::begin(view->TestSelected), std::end(view->TestSelected), std::uint8_t(0));
        for (int test : tests)
            view->TestSelected[test] = 1;
        if (stopAt > 0ms)
            simulator.clock.callAfter(stopAt, [this] { frame->ToolBar->Stop->click(); });
        frame->ToolBar->OnRunTest();
        ASSERT_EQ(view->RunActive, 0);
    }

    // A run of Capacity, Join/Leave and Source Filter left its results on every page.
    void runTheGroupTests()
    {
        ASSERT_NO_FATAL_FAILURE(run({TestCapacity, TestJoinLeave, TestSourceFilter}));
        ASSERT_GT(view->CapacityPage->ResultGrid->rowCount(), 0);
        ASSERT_NE(view->CapacityPage->CapacityLabel->text(), QStringLiteral("0"));
        ASSERT_NE(view->JoinLeavePage->JoinAverageLabel->text(), QStringLiteral("n/a"));
        ASSERT_EQ(reportNodes(), QStringList{text("Tree_Report_Source_Filter")});
        ASSERT_EQ(view->ReportDlg->PdfBar->ResultsReady, 1);
    }

    static QString text(const char *key) { return g_LangMag.GetString(QString::fromLatin1(key)); }

    // The result pages the Report node lists.
    QStringList reportNodes() const
    {
        QStringList names;
        const QTreeWidgetItem *report = view->TreeItem(TreeNode::Report);
        for (int child = 0; report && child < report->childCount(); ++child)
            names << report->child(child)->text(0);
        return names;
    }

    // The pages of a test that did not run in the last run show no result.
    void expectNoCapacityResult() const
    {
        EXPECT_EQ(view->CapacityPage->ResultGrid->rowCount(), 0);
        EXPECT_EQ(view->CapacityPage->CapacityLabel->text().toStdString(), "0");
    }

    MainWindowSimulator simulator;
};

} // namespace

// A run start clears the earlier run: a Join/Leave run stopped before it measured anything shows no
// average of the run before, and neither the Capacity results nor the Source Filter report of the run
// before remain.
TEST_P(RunScreensTest, ARunStartClearsWhatTheRunBeforeShowed)
{
    ASSERT_NO_FATAL_FAILURE(runTheGroupTests());
    ASSERT_NO_FATAL_FAILURE(run({TestJoinLeave}, 500ms)); // stopped while the links are checked

    const QString stoppedNothing = ReportPage::EndText(QStringLiteral("n/a"), ResultEnd::Stopped);
    for (const QLabel *average :
         {view->JoinLeavePage->JoinAverageLabel, view->JoinLeavePage->LeaveAverageLabel})
        EXPECT_EQ(average->text().toStdString(), stoppedNothing.toStdString());
    expectNoCapacityResult();
    EXPECT_TRUE(reportNodes().isEmpty()) << reportNodes().join(u'|').toStdString();
    EXPECT_EQ(view->ReportDlg->Results.Ran, (std::array<std::uint8_t, 7>{0, 0, 0, 0, 0, 1, 0}));
}

// File > New and File > Open each clear every result of the earlier set-up: the Report node lists no
// result page, no export bar is offered, the report window's result tabs are closed and the Capacity and
// Join/Leave pages show nothing of it.
TEST_P(RunScreensTest, ANewOrOpenedSetUpClearsTheEarlierSetUpsResults)
{
    const QString saved = folder.path() + QStringLiteral("/setup.xml");
    const struct
    {
        const char *name;
        std::function<void()> command;
    } commands[] = {// The opened file holds the same set-up: the next command finds it still runs.
                    {"File > Open", [this, &saved] { ASSERT_TRUE(view->LoadConfigurationFrom(saved)); }},
                    {"File > New", [this] { view->OnCommand(CMainFormView::ID_NEW_TEST); }}};
    view->SetReservationRunner([](CBoardInfo &) { return 1; });
    for (const auto &command : commands) {
        SCOPED_TRACE(command.name);
        ASSERT_NO_FATAL_FAILURE(runTheGroupTests());
        ASSERT_EQ(view->SaveConfigurationTo(saved, {}).error, 0);
        prompter.queueAnswer(IDYES);
        command.command();

        EXPECT_TRUE(reportNodes().isEmpty()) << reportNodes().join(u'|').toStdString();
        EXPECT_FALSE(view->ReportDlg->Results.AnyRan());
        for (int tab = 0; tab < CTestReportDlg::kCounterPage; ++tab)
            EXPECT_TRUE(view->ReportDlg->PropSheet->IsPageLocked(tab)) << tab;
        view->ShowCounterReportPage();
        for (const CDlgButton *bar : {view->ReportDlg->ExcelBar, view->ReportDlg->PdfBar}) {
            EXPECT_EQ(bar->ResultsReady, 0);
            EXPECT_TRUE(bar->isHidden());
        }
        EXPECT_EQ(view->ReportDlg->CounterPage->LastRow, 0u);
        expectNoCapacityResult();
        EXPECT_EQ(view->JoinLeavePage->ResultGrid->rowCount(), 0);
        for (const QLabel *average :
             {view->JoinLeavePage->JoinAverageLabel, view->JoinLeavePage->LeaveAverageLabel})
            EXPECT_EQ(average->text().toStdString(), "n/a");
    }
}

// A stopped Mixed Class run and a stopped Source Filter run, each saved through the report window's
// "Export to PDF": the test's section title says that it was stopped.
TEST_P(RunScreensTest, AStoppedTestSaysSoInThePdfReport)
{
    view->SourceFilterPage->DurationEdit->setText("30");
    const struct
    {
        int test;
        const char *titleKey;
    } stops[] = {{TestMixClass, "PdfReport_Section_Mix_Class"},
                 {TestSourceFilter, "PdfReport_Section_Filter"}};
    for (const auto &stop : stops) {
        SCOPED_TRACE(stop.titleKey);
        ASSERT_NO_FATAL_FAILURE(run({stop.test}, 20s));
        ASSERT_EQ(view->ReportDlg->Results.End[std::size_t(stop.test)], ResultEnd::Stopped);
        const QString file = folder.path() + QString::fromLatin1(stop.titleKey) + QStringLiteral(".pdf");
        prompter.queueFileName(file);
        view->ReportDlg->PdfBar->Button->click();
        ASSERT_EQ(prompter.messages().last().toStdString(), text("Report_Save_Complete").toStdString());
        QString words;
        for (const PdfWord &word : readPdfBack(file).Words)
            words += word.Text;
        const QString title = ReportPage::EndText(text(stop.titleKey), ResultEnd::Stopped).remove(u' ');
        EXPECT_TRUE(words.contains(title)) << title.toStdString() << " in " << words.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, RunScreensTest, testing::Values("LangEng.lng", "LangChs.lng"));

namespace {

// The results of a run in Chinese, the program then switched to English through the Language menu.
class LanguageSwitchAfterARunTest : public RunScreensTest
{
protected:
    // Each text with a Chinese character in it, with where it stands.
    static void addChinese(QStringList &found, const QString &where, const QString &text)
    {
        static const QRegularExpression chinese(QStringLiteral("[\\x{3000}-\\x{9FFF}\\x{FF00}-\\x{FFEF}]"));
        if (text.contains(chinese))
            found << where + QStringLiteral(": ") + text;
    }
    static void addChinese(QStringList &found, const QString &where, const QTableWidget &grid)
    {
        for (int column = 0; column < grid.columnCount(); ++column) {
            addChinese(found, where, grid.model()->headerData(column, Qt::Horizontal).toString());
            for (int row = 0; row < grid.rowCount(); ++row)
                addChinese(found, where, grid.item(row, column) ? grid.item(row, column)->text() : QString());
        }
    }
    // A result page's grid and its bar labels, which the chart on show shows.
    static void addChinese(QStringList &found, const QString &where, const ReportPage &page)
    {
        for (int row = 0; row < page.Grid->GetRowCount(); ++row) {
            for (int column = 0; column < page.Grid->GetColumnCount(); ++column)
                addChinese(found, where, page.Cell(row, column));
        }
        for (const QString &bar : page.BarLabels)
            addChinese(found, where + QStringLiteral(" bar"), bar);
        // The chart is drawn again once its viewer's hold time after the last drawing is over.
        if (page.Viewer->GetChart()) {
            EXPECT_TRUE(QTest::qWaitFor([&] {
                return page.Viewer->GetChart()->xAxis().labels() == page.BarLabels;
            })) << where.toStdString();
        }
    }
};

} // namespace

// After Chinese then English, every result grid and heading is in English, and so is the PDF report
// exported then: the Capacity and Join/Leave grids, the report grids' titles and column titles, the charts'
// bar labels, and the "none" marks of a Mixed Class run stopped before any rate passed, and the "stopped"
// marks.
TEST_P(LanguageSwitchAfterARunTest, EveryResultIsRelabelledAndTheReportIsInOneLanguage)
{
    const struct
    {
        const char *name;
        std::function<void()> run;
    } runs[] = {{"group tests", [this] { ASSERT_NO_FATAL_FAILURE(runTheGroupTests()); }},
                {"stopped Mixed Class", [this] { ASSERT_NO_FATAL_FAILURE(run({TestMixClass}, 20s)); }},
                {"stopped Join/Leave", [this] { ASSERT_NO_FATAL_FAILURE(run({TestJoinLeave}, 500ms)); }}};
    for (const auto &ran : runs) {
        SCOPED_TRACE(ran.name);
        frame->commandAction(CMainFrame::ID_LANGUAGE_CHINESE)->trigger();
        ASSERT_NO_FATAL_FAILURE(ran.run());
        frame->commandAction(CMainFrame::ID_LANGUAGE_ENGLISH)->trigger();

        QStringList chinese;
        addChinese(chinese, QStringLiteral("Capacity"), *view->CapacityPage->ResultGrid);
        addChinese(chinese, QStringLiteral("Join/Leave"), *view->JoinLeavePage->ResultGrid);
        for (const QLabel *result : {view->CapacityPage->CapacityLabel, view->JoinLeavePage->JoinAverageLabel,
                                     view->JoinLeavePage->LeaveAverageLabel})
            addChinese(chinese, QStringLiteral("result label"), result->text());
        CTestReportDlg *report = view->ReportDlg;
        for (const ReportPage *page :
             {static_cast<ReportPage *>(report->MixClassPage),
              static_cast<ReportPage *>(report->AggregatePage), static_cast<ReportPage *>(report->ScalePage),
              static_cast<ReportPage *>(report->LatencyPage), static_cast<ReportPage *>(report->FilterPage)})
            addChinese(chinese, QStringLiteral("report page %1").arg(int(page->Index())), *page);
        const QString pdf =
            folder.path() + QString::fromLatin1(ran.name).remove(u'/') + QStringLiteral(".pdf");
        prompter.queueFileName(pdf);
        report->PdfBar->Button->click();
        ASSERT_EQ(prompter.messages().last().toStdString(), text("Report_Save_Complete").toStdString());
        for (const PdfWord &word : readPdfBack(pdf).Words)
            addChinese(chinese, QStringLiteral("PDF page %1").arg(word.Page + 1), word.Text);
        EXPECT_TRUE(chinese.isEmpty()) << chinese.join(u'\n').toStdString();
    }
    EXPECT_EQ(view->JoinLeavePage->JoinAverageLabel->text().toStdString(), "n/a (stopped)");
}

INSTANTIATE_TEST_SUITE_P(FromChinese, LanguageSwitchAfterARunTest, testing::Values("LangChs.lng"));
