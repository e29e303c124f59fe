// The seven runners of the main view: each opens its result page, lays out its records and runs the
// test's procedure step by step until the run ends otherwise.
#include "app/KvIGMPTQApp.h"
#include "app/MainFormView.h"
#include "app/MainFrame.h"
#include "engine/EngineHost.h"
#include "engine/EngineUtils.h"
#include "engine/IGMPTestPlan.h"
#include "engine/RunState.h"
#include "platform/NumberText.h"
#include "ports/PortCheckGrid.h"
#include "reports/MyPropSheet.h"
#include "reports/ReportAggregate.h"
#include "reports/ReportFilter.h"
#include "reports/ReportLatency.h"
#include "reports/ReportMixClass.h"
#include "reports/ReportScale.h"
#include "run/TestReportDlg.h"
#include "testpages/DlgAggregate.h"
#include "testpages/DlgCapacity.h"
#include "testpages/DlgJoinLeave.h"
#include "testpages/DlgLatency.h"
#include "testpages/DlgMixClass.h"
#include "testpages/DlgScale.h"
#include "testpages/DlgSourceFilter.h"

#include <functional>
#include <mutex>

using namespace std::chrono_literals;

namespace {

// The Filter result page's tab in the report sheet.
constexpr int kFilterTab = 4;

// The host ports of a test pair (0-based).
std::uint32_t receiverCount(const CIGMPTestPlan &plan, std::size_t pair)
{
    // Returns 0 for a pair index past the end of TestPairs, so such a pair adds no receivers to a
    // record or to ReceiverTotal; the index is 0-based, while records and step lists carry pair +
    // 1.
    return pair < plan.TestPairs.size() ? plan.TestPairs[pair].num_of_destmember : 0;
}

} // namespace

// Each runner calls this before anything else. It flags the run as running, sets the report's
// 1-based test number (Mixed Class, test 0, becomes 1), tells Run which test began, and starts the
// elapsed timer ticking every 1000 ms. The test number is what clearStoppedTest checks to decide
// whether a throughput test was cut short.
void CMainFormView::beginRunner(int test)
{
    g_IsRunning = 1;
    if (g_MainFrame)
        g_MainFrame->UpdateMenuStates();
    // The report's seconds count restarts at 1 for each test, not for each run.
    ReportDlg->TimerSeconds = 1;
    ReportDlg->CurrentTestNo = std::uint32_t(test + 1);
    Run.BeginTest(test);
    CIGMPTestPlan &plan = ReportDlg->Plan();
    plan.TestType = std::uint32_t(test);
    // toIntPrefix reads the run value texts into the plan for this test.
    plan.RunValueA = std::uint32_t(toIntPrefix(RunValueTextA));
    plan.RunValueB = std::uint32_t(toIntPrefix(RunValueTextB));
    ElapsedTimer.start(1000);
    // The pages' validation, or the test before, took its time: the window answers before this one.
    WaitPumping(0ms);
}

// Sets up the report tab for a test that has a chart. The frame rows are given to the page before
// its grid is filled. The test's pair frame list is emptied because the record-building code that
// follows only appends to it.
void CMainFormView::prepareResultPage(int test, int tab, ReportPage *page,
                                      const std::vector<UtCustomFrame> &rows)
{
    ReportDlg->PropSheet->UnlockPage(tab);
    insertReportNodes(TreeItem(TreeNode::Report));
    // No redraw of the chart while its records are rebuilt; InitChartViewPort ends the lock.
    page->ChartBusy = true;
    page->FrameRows = rows;
    page->FillReportGrid();
    ShowTestReportPage();
    // The result row restarts for every test; Mixed Class then moves it on by the number of source
    // ports after each frame row.
    Run.ReportRow = ReportPage::kFirstResultRow;
    ReportDlg->PropSheet->SetActivePage(tab);
    Run.PairFrameLists[std::size_t(test)].clear();
    // The chart follows the running step, but for Source Filter.
    if (test != TestSourceFilter)
        page->FirstStep = 1;
    // Reset here because the building loops add to it, and only over the first step.
    page->ReceiverTotal = 0;
}

// Called only after every frame row, or the single Source Filter procedure, has returned true.
void CMainFormView::stampWholeResult(ReportPage *page)
{
    // A Stop or a loss in the test's last wait ended it all the same: the end of the run stamps it, once.
    if (Run.End == RunEnd::Finished)
        page->StampTestTime();
}

// Records the failure and passes whether the report saw the link down, so the end of the run can
// tell a link-down failure from any other. It returns 0 so a runner can return its result
// directly, and RunSelectedTests reads 0 as a test that did not finish.
std::uint8_t CMainFormView::failRunner()
{
    Run.RecordFailure(ReportDlg->LinkState == CTestReportDlg::kLinkDown);
    return 0;
}

// Copied into the plan before each procedure call. MinRate is left alone when withMinRate is
// false, because for Latency it holds the page's rate step.
void CMainFormView::applyFrameRow(const UtCustomFrame &row, bool withMinRate)
{
    CIGMPTestPlan &plan = ReportDlg->Plan();
    plan.FrameSize = row.FrameSize;
    plan.InitialRate = row.InitialRate;
    if (withMinRate)
        plan.MinRate = row.MinRate;
    plan.MaxRate = row.MaxRate;
    plan.Resolution = row.Resolution;
}

void CMainFormView::writeFrameSizeCell(ReportPage *page, std::uint16_t frameSize)
{
    // The frame-size cell is written while holding the recursive g_ChartLock, so a thread that
    // already holds the lock can take it again here.
    std::lock_guard<std::recursive_mutex> lock(g_ChartLock);
    page->SetCell(ReportPage::kFrameSizeRow, page->ValueColumn, QString::number(frameSize));
}

// For each frame row, each step from firstStep to lastStep inclusive, and each selected pair, this
// appends one step and one record. For example, 2 rows, steps 1..3 and 2 pairs give 12 records,
// while ReceiverTotal counts the 2 pairs only once. If firstStep > lastStep, no records are built
// and ReceiverTotal stays 0. When stopChecks is false, the result is always true.
template <typename AddRecord>
bool CMainFormView::buildPairSteps(int test, const std::vector<UtCustomFrame> &rows, std::uint32_t firstStep,
                                   std::uint32_t lastStep, ReportPage *page, bool stopChecks,
                                   AddRecord addRecord)
{
    const CIGMPTestPlan &plan = ReportDlg->Plan();
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (stopChecks && Run.StopRequested)
            return false;
        for (std::uint32_t step = firstStep; step <= lastStep; ++step) {
            for (std::size_t pair = 0; pair < kMaxTestPairs; ++pair) {
                if (stopChecks && Run.StopRequested)
                    return false;
                // Only a pair flagged exactly 1 takes part.
                if (plan.PairSelected[pair] != 1)
                    continue;
                Run.PairFrameLists[std::size_t(test)].push_back(
                    {std::uint16_t(pair + 1), rows[row].FrameSize, 1});
                addRecord(rows[row].FrameSize, std::uint8_t(pair + 1), receiverCount(plan, pair), step);
                if (row == 0 && step == firstStep)
                    page->ReceiverTotal += receiverCount(plan, pair);
            }
        }
    }
    return true;
}

// A stop returns 0 without recording a failure, and a procedure that fails goes through
// failRunner. With no rows at all, the result is stamped whole and 1 is returned.
std::uint8_t CMainFormView::runFrameRows(const std::vector<UtCustomFrame> &rows, ReportPage *page,
                                         bool withMinRate, const std::function<bool(std::size_t)> &procedure)
{
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (Run.StopRequested)
            return 0;
        // The result page's set-up, or the last row's bookkeeping, took its time: let events through.
        WaitPumping(0ms);
        Run.FrameSizeIndex = std::uint32_t(row);
        // With 3 rows, LastStep is true only for row index 2; Latency narrows it further to the
        // last rate of that row.
        Run.LastStep = row + 1 == rows.size();
        applyFrameRow(rows[row], withMinRate);
        writeFrameSizeCell(page, rows[row].FrameSize);
        if (!procedure(row))
            return failRunner();
    }
    stampWholeResult(page);
    return 1;
}

std::uint8_t CMainFormView::RunMixedClassTest()
{
    AppendLog(this, QStringLiteral("* Start Mixed Class Test\n"));
    beginRunner(TestMixClass);
    if (Run.StopRequested)
        return 0;
    CIGMPTestPlan &plan = ReportDlg->Plan();
    MixClassPage->ApplyToTestConfig(plan);
    CReportMixClass *page = ReportDlg->MixClassPage;
    const auto &rows = MixClassPage->FrameRows;
    prepareResultPage(TestMixClass, TestMixClass, page, rows);
    page->Records.clear();
    // Steps 0..0 give one record per row and selected pair. Stop checks are on, so a stop during
    // the build returns 0 before the chart's lock is ended.
    if (!buildPairSteps(TestMixClass, rows, 0, 0, page, true,
                        [page](std::uint16_t frameSize, std::uint8_t pair, std::uint32_t hosts,
                               std::uint32_t) { page->Records.emplace_back(frameSize, pair, hosts); }))
        return 0;
    page->InitChartViewPort();
    // After each row, ReportRow moves on by the source port count; with 4 source ports the rows
    // start at kFirstResultRow, +4, +8 and so on.
    return runFrameRows(rows, page, true, [this, &plan](std::size_t) {
        if (!ReportDlg->PerformMixedClassTest())
            return false;
        Run.ReportRow += std::uint32_t(plan.SourcePorts.size());
        return true;
    });
}

std::uint8_t CMainFormView::RunAggregateTest()
{
    AppendLog(this, QStringLiteral("* Start Aggregate Test\n"));
    beginRunner(TestAggregate);
    CIGMPTestPlan &plan = ReportDlg->Plan();
    AggregatePage->ApplyToTestConfig(plan);
    if (Run.StopRequested)
        return 0;
    CReportAggregate *page = ReportDlg->AggregatePage;
    const auto &rows = AggregatePage->FrameRows;
    prepareResultPage(TestAggregate, TestAggregate, page, rows);
    page->Records.clear();
    // The clients run from InitialClients to MaxClients: with 1 to 4 clients, 2 pairs and 1 row,
    // that gives 8 records. Stop checks are off here, so the returned value is always true and
    // goes unused.
    buildPairSteps(
        TestAggregate, rows, plan.InitialClients, plan.MaxClients, page, false,
        [page](std::uint16_t frameSize, std::uint8_t pair, std::uint32_t hosts, std::uint32_t clients) {
            page->Records.emplace_back(frameSize, pair, hosts, clients);
        });
    page->InitChartViewPort();
    return runFrameRows(rows, page, true, [this](std::size_t) { return ReportDlg->PerformAggregateTest(); });
}

std::uint8_t CMainFormView::RunScaleGroupTest()
{
    AppendLog(this, QStringLiteral("* Start Scale Group Forwarding Test\n"));
    beginRunner(TestScale);
    CIGMPTestPlan &plan = ReportDlg->Plan();
    ScalePage->ApplyToTestConfig(plan);
    if (Run.StopRequested)
        return 0;
    CReportScale *page = ReportDlg->ScalePage;
    const auto &rows = ScalePage->FrameRows;
    prepareResultPage(TestScale, TestScale, page, rows);
    page->Records.clear();
    // Built in the same way as Aggregate, with the group count from InitialGroups to MaxGroups as
    // the step.
    buildPairSteps(
        TestScale, rows, plan.InitialGroups, plan.MaxGroups, page, false,
        [page](std::uint16_t frameSize, std::uint8_t pair, std::uint32_t hosts, std::uint32_t groups) {
            page->Records.emplace_back(frameSize, pair, hosts, groups);
        });
    page->InitChartViewPort();
    return runFrameRows(rows, page, true, [this, &rows](std::size_t row) {
        AppendLog(this, QString::asprintf("Excute the frame size %d \n", int(rows[row].FrameSize)));
        return ReportDlg->PerformScaleGroupTest();
    });
}

std::uint8_t CMainFormView::RunLatencyTest()
{
    AppendLog(this, QStringLiteral("* Start Multicast Forwarding Latency Test\n"));
    // This stop check comes before beginRunner, so a stopped run never calls Run.BeginTest for
    // this test.
    if (Run.StopRequested)
        return 0;
    beginRunner(TestLatency);
    CIGMPTestPlan &plan = ReportDlg->Plan();
    LatencyPage->ApplyToTestConfig(plan);
    CReportLatency *page = ReportDlg->LatencyPage;
    const auto &rows = LatencyPage->FrameRows;
    prepareResultPage(TestLatency, TestLatency, page, rows);
    page->Records.clear();
    // MinRate holds the page's rate step; each row runs from its own initial rate to its own end rate.
    std::uint32_t step = 0;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        for (const double rate : CReportLatency::RowRates(rows[row], plan.MinRate)) {
            for (std::size_t pair = 0; pair < kMaxTestPairs; ++pair) {
                if (plan.PairSelected[pair] != 1)
                    continue;
                Run.PairFrameLists[TestLatency].push_back({std::uint16_t(pair + 1), rows[row].FrameSize, 1});
                page->Records.emplace_back(rows[row].FrameSize, std::uint8_t(pair + 1),
                                           receiverCount(plan, pair), rate, step);
                if (step == 0)
                    page->ReceiverTotal += receiverCount(plan, pair);
            }
            ++step;
        }
    }
    page->InitChartViewPort();
    // The steps are counted again in the same order, so that each call meets its records and grid rows.
    step = 0;
    // withMinRate is false because MinRate is the rate step. step is captured by reference, so
    // CurrentStep walks through the numbers that the records were given above.
    return runFrameRows(rows, page, false, [this, &plan, &rows, &step, page](std::size_t row) {
        const std::vector<double> rates = CReportLatency::RowRates(rows[row], plan.MinRate);
        const bool lastRow = Run.LastStep;
        for (std::size_t r = 0; r < rates.size(); ++r) {
            const double rate = rates[r];
            // If the last row's rates are {10, 20, 30}, LastStep is true only at 30.
            Run.LastStep = lastRow && r + 1 == rates.size();
            page->CurrentRate = rate;
            page->CurrentStep = step++;
            // The host latency statistics are zeroed before each rate, so each measurement gathers
            // only its own samples.
            for (UtTestPort &host : plan.HostPorts) {
                host.LatencyMin = 0;
                host.LatencyMax = 0;
                host.LatencySum = 0;
                host.LatencyCount = 0;
            }
            if (!ReportDlg->PerformLatencyTest(rate))
                return false;
        }
        return true;
    });
}

// Before each entry, the shared step list is rebuilt with one step per selected pair, carrying
// that entry. A stop returns 0, and a procedure that fails goes through failRunner. With an empty
// list the result is 1 and nothing is stamped.
std::uint8_t CMainFormView::runEntries(const std::vector<std::uint32_t> &entries,
                                       const std::function<bool(std::uint32_t)> &procedure)
{
    const CIGMPTestPlan &plan = ReportDlg->Plan();
    for (std::size_t at = 0; at < entries.size(); ++at) {
        const std::uint32_t entry = entries[at];
        if (Run.StopRequested)
            return 0;
        Run.LastStep = at + 1 == entries.size();
        WaitPumping(0ms); // the window answers between entries
        // Capacity and Join/Leave share one list of (pair, entry) steps.
        std::vector<UtPairFrame> &steps = Run.PairFrameLists[TestCapacity];
        steps.clear();
        for (std::size_t pair = 0; pair < kMaxTestPairs; ++pair) {
            if (plan.PairSelected[pair] == 1)
                steps.push_back({std::uint16_t(pair + 1), std::uint16_t(entry), 1});
        }
        if (!procedure(entry))
            return failRunner();
    }
    return 1;
}

std::uint8_t CMainFormView::RunCapacityTest()
{
    AppendLog(this, QStringLiteral("* Start Group Capacity Test\n"));
    // This check also comes before beginRunner.
    if (Run.StopRequested)
        return 0;
    beginRunner(TestCapacity);
    CapacityPage->ApplyToTestConfig(ReportDlg->Plan());
    // Each entry reaches PerformCapacityTest as its frame size.
    return runEntries(CapacityPage->RunList,
                      [this](std::uint32_t frameSize) { return ReportDlg->PerformCapacityTest(frameSize); });
}

std::uint8_t CMainFormView::RunJoinLeaveTest()
{
    AppendLog(this, QStringLiteral("* Start Group Join/Leave Delay Test\n"));
    beginRunner(TestJoinLeave);
    if (Run.StopRequested)
        return 0;
    JoinLeavePage->ApplyToTestConfig(ReportDlg->Plan());
    // The entry's value goes unused; the number of entries sets how many times the procedure runs,
    // and each entry's value reaches only the rebuilt step list.
    return runEntries(JoinLeavePage->RunList,
                      [this](std::uint32_t) { return ReportDlg->PerformJoinLeaveDelayTest(); });
}

std::uint8_t CMainFormView::RunSourceFilterTest()
{
    AppendLog(this, QStringLiteral("* Start IGMP V3 Source Filter Test\n"));
    beginRunner(TestSourceFilter);
    CIGMPTestPlan &plan = ReportDlg->Plan();
    SourceFilterPage->ApplyToTestConfig(plan);
    if (Run.StopRequested)
        return 0;
    CReportFilter *page = ReportDlg->FilterPage;
    // The Filter page sits at tab 4 rather than at its test index, and it has no frame rows.
    prepareResultPage(TestSourceFilter, kFilterTab, page, {});
    page->Records.clear();
    // The pair selection grid is emptied before a row is added for each group.
    DeleteAllRows(page->PairSel);
    // One record per group of the procedure's list, one slot per host port of the test.
    const auto groups = std::uint32_t(EngineHost::instance().sourceFilterGroups().size());
    const auto hosts = std::uint32_t(plan.HostPorts.size());
    for (std::uint32_t group = 0; group < groups; ++group) {
        // The frame size is the one ApplyToTestConfig put in the plan.
        page->Records.emplace_back(plan.FrameSize, group, hosts);
        page->AddGroupRow(group);
    }
    // The view follows the group under measurement: a group's bars are the host ports.
    page->ReceiverTotal = hosts;
    page->InitChartViewPort();
    WaitPumping(0ms); // the window answers before the procedure starts
    // The single procedure call is both the first step and the last.
    Run.LastStep = true;
    if (!ReportDlg->PerformSourceFilterTest())
        return failRunner();
    stampWholeResult(page);
    return 1;
}
