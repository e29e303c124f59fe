/*
 * Runs the report window's side of a test run and lays out the window. The constructor builds the
 * sheet's six pages, locks the five result pages, wires the timers and export bars, and registers
 * the window as g_ReportDlg. startProcedure is the shared start of a procedure, and runRepetitions
 * drives one throughput trial through the rate search. During a trial, a TrialKeeper puts result
 * cells and charts back when the trial is cut short, leaving them for MarkCutTrial to mark at the
 * run's end. FinishTest cleans up after each run, and SaveReport writes the counter page's report
 * inside a busy dialog.
 */
#include "run/TestReportDlg.h"

#include "engine/EngineHost.h"
#include "engine/EngineUtils.h"
#include "engine/IGMPTestPlan.h"
#include "engine/PlanHostCalls.h"
#include "engine/RateSearch.h"
#include "engine/RunState.h"
#include "engine/Session.h"
#include "engine/TrialJudge.h"
#include "platform/Prompter.h"
#include "reports/CounterDlg.h"
#include "reports/CounterLog.h"
#include "reports/DlgButton.h"
#include "reports/MyPropSheet.h"
#include "reports/ReportAggregate.h"
#include "reports/ReportDynamicDlg.h"
#include "reports/ReportFile.h"
#include "reports/ReportFilter.h"
#include "reports/ReportLatency.h"
#include "reports/ReportMaxThroughputDlg.h"
#include "reports/ReportMixClass.h"
#include "reports/ReportScale.h"
#include "reports/ReportStandard.h"

#include <QDateTime>
#include <mutex>

using namespace std::chrono_literals;

namespace {

// An empty corner of the report's tab row that keeps the tabs clear of the export bars; the sheet
// lays its tab row out from the corner's size hint.
class TabRowReserve : public QWidget
{
public:
    using QWidget::QWidget;
    // The width the tab row leaves free at its right, set by AlignToFrame from where the Excel bar
    // starts.
    int reserved = 0;
    QSize sizeHint() const override { return {reserved, 1}; }
};

} // namespace

// Set as the constructor ends, and cleared by the destructor only while it still points at that
// window.
CTestReportDlg *g_ReportDlg = nullptr;

using TestPlanSupport::failureStatus;
using TestPlanSupport::log;
using TestPlanSupport::status;

CTestReportDlg::CTestReportDlg(QWidget *parent)
    : QWidget(parent), PropSheet(new CMyPropSheet(this)), MixClassPage(new CReportMixClass(PropSheet)),
      AggregatePage(new CReportAggregate(PropSheet)), ScalePage(new CReportScale(PropSheet)),
      LatencyPage(new CReportLatency(PropSheet)), FilterPage(new CReportFilter(PropSheet)),
      CounterPage(new CCounterLog(PropSheet)), CounterDlg(new CCounterDlg(this)),
      ExcelBar(new CDlgButton(0, this)), PdfBar(new CDlgButton(1, this)),
      StandardChart(new CReportStandard(this)), DynamicChart(new CReportDynamicDlg(this)),
      MaxThroughputChart(new CReportMaxThroughputDlg(this))
{
    // The add order gives the tab indices: the five result pages at 0 to 4 and the counter page at
    // 5, which kCounterPage and the lock loop below rely on.
    PropSheet->addTab(MixClassPage, QStringLiteral("Mixed Class"));
    PropSheet->addTab(AggregatePage, QStringLiteral("Aggregate"));
    PropSheet->addTab(ScalePage, QStringLiteral("Scale"));
    PropSheet->addTab(LatencyPage, QStringLiteral("Latency"));
    PropSheet->addTab(FilterPage, QStringLiteral("Filter"));
    PropSheet->addTab(CounterPage, QStringLiteral("Counter"));
    // The counter page is the one open at start, since it is the only page left unlocked.
    PropSheet->SetActivePage(kCounterPage);
    // Tabs that do not fit beside the export bars scroll.
    PropSheet->setUsesScrollButtons(true);
    CounterDlg->hide();
    // No result page can be opened before its test has run.
    for (int page = 0; page < kCounterPage; ++page)
        PropSheet->LockPage(page);
    // Both bars reach SaveReport, whose kind is 0 for the spreadsheet and 1 for the PDF, the
    // numbers the bars are built with.
    for (CDlgButton *bar : {ExcelBar, PdfBar})
        connect(bar, &CDlgButton::ExportClicked, this, &CTestReportDlg::SaveReport);

    // TxStopTimer and JoinWaitTimer count seconds in their slots, so the one-second interval is
    // the unit of TimerSeconds and TrialSeconds.
    for (QTimer *timer : {&TxStopTimer, &LatencyTimer, &JoinWaitTimer})
        timer->setInterval(1000);
    // Single-shot with a short interval: each resize event restarts it, so a burst of resizes ends
    // in one Relayout.
    RelayoutTimer.setSingleShot(true);
    RelayoutTimer.setInterval(5);
    connect(&TxStopTimer, &QTimer::timeout, this, &CTestReportDlg::OnTxStopTimer);
    connect(&LatencyTimer, &QTimer::timeout, this, &CTestReportDlg::OnLatencyTimer);
    connect(&JoinWaitTimer, &QTimer::timeout, this, &CTestReportDlg::OnJoinWaitTimer);
    connect(&RelayoutTimer, &QTimer::timeout, this, &CTestReportDlg::Relayout);
    // The counter page gets the result set and the five result pages, which its spreadsheet and
    // PDF writers read.
    CounterPage->SetResultPages({&Results, MixClassPage, AggregatePage, ScalePage, LatencyPage, FilterPage});
    // Published last, once every page and timer exists.
    g_ReportDlg = this;
}

CTestReportDlg::~CTestReportDlg()
{
    // The result records are cleared while the child pages that show them still exist; Qt deletes
    // the children after this body.
    Results.ClearResultRecord();
    if (g_ReportDlg == this)
        g_ReportDlg = nullptr;
}

CIGMPTestPlan &CTestReportDlg::Plan() const
{
    // Dereferences the plan without a check, so it must not be called before SetPlan or after a
    // null plan was set.
    return *m_plan;
}

void CTestReportDlg::SetPlan(CIGMPTestPlan *plan)
{
    m_plan = plan;
    // The five result pages and the three live charts share the plan; the counter page and the
    // counter dialog are not given it here.
    for (ReportPage *page : {static_cast<ReportPage *>(MixClassPage),
                             static_cast<ReportPage *>(AggregatePage), static_cast<ReportPage *>(ScalePage),
                             static_cast<ReportPage *>(LatencyPage), static_cast<ReportPage *>(FilterPage)})
        page->SetPlan(plan);
    for (CReportLiveChart *chart :
         std::initializer_list<CReportLiveChart *>{StandardChart, DynamicChart, MaxThroughputChart})
        chart->SetPlan(plan);
}

bool CTestReportDlg::HasPlan() const
{
    return m_plan != nullptr;
}

bool CTestReportDlg::stopped() const
{
    // With no run state nothing counts as stopped, so the procedures and helpers carry on.
    return g_RunState && g_RunState->StopRequested != 0;
}

void CTestReportDlg::stepJudged()
{
    if (g_RunState)
        g_RunState->RecordStepJudged();
}

std::uint32_t CTestReportDlg::reportRow() const
{
    // Without a run state, the result rows start at the page's first result row.
    return g_RunState ? g_RunState->ReportRow : std::uint32_t(ReportPage::kFirstResultRow);
}

void CTestReportDlg::setReportRow(std::uint32_t row)
{
    if (g_RunState)
        g_RunState->ReportRow = row;
}

std::uint32_t CTestReportDlg::frameSizeIndex() const
{
    return g_RunState ? g_RunState->FrameSizeIndex : 0;
}

// The first CheckLinkStates(0) decides the path. When it fails, only the second look is tried, and
// its success returns true at once. When it succeeds, the link states are logged after a second
// and re-checked up to ten times at half-second steps, giving a slow link about six seconds to
// come up.
bool CTestReportDlg::checkLinks(const char *logLine, const char *statusKey)
{
    CIGMPTestPlan &plan = Plan();
    log(QString::fromLatin1(logLine));
    status(statusKey);
    if (!plan.CheckLinkStates(0)) {
        // A second look logs the ports that are down.
        if (stopped() || !plan.CheckLinkStates(1)) {
            failureStatus("Stat_Check_Link_Fail");
            return false;
        }
        return true;
    }
    WaitPumpingAbortable(1s);
    status("Stat_Check_Link");
    bool up = plan.LogLinkStates() != 0;
    for (int retry = 0; !up && retry < 10; ++retry) {
        // Stop ends the run as a stop, not as a link down.
        if (stopped())
            return false;
        plan.CheckLinkStates(0);
        WaitPumpingAbortable(500ms);
        up = plan.LogLinkStates() != 0;
    }
    if (stopped())
        return false;
    if (!up) {
        failureStatus("Stat_Check_Link_Fail");
        log(QStringLiteral("* Detect the link down ports ."));
        // Only this path sets LinkState to kLinkDown; the failed looks above leave it as it was.
        LinkState = kLinkDown;
        return false;
    }
    log(QStringLiteral("Success!\n"));
    return true;
}

bool CTestReportDlg::startProcedure(std::uint32_t testType, const PrologueOptions &options)
{
    CIGMPTestPlan &plan = Plan();
    // pause waits only when the options set a pause; with the default of 0 the steps run back to
    // back.
    const auto pause = [&options] {
        if (options.pauseBetweenStepsMs != 0)
            WaitPumpingAbortable(options.pauseBetweenStepsMs);
    };
    // fail always returns false, so each failed step ends the procedure in one return; with
    // logsFailedStep the step's log line goes into the failure status too.
    const auto fail = [&options](const char *logLine, const char *statusKey) {
        if (options.logsFailedStep)
            failureStatus(statusKey, QString::fromLatin1(logLine));
        else
            failureStatus(statusKey);
        return false;
    };
    // A timer 2 left from an earlier step would stop this test's traffic.
    TxStopTimer.stop();
    // The test is marked as ran before the link check, so a test ended by its link check still
    // counts as ran for the result pages and the export bars.
    Results.Ran[testType] = 1;
    plan.FillPortLists();
    // A Stop pressed before the start ends the procedure without a link check; checkLinks gets
    // only the log line and keeps its default status key.
    if (stopped() || !checkLinks(options.linkCheckLine))
        return false;
    pause();
    if (!SetupPortGroup(plan, 1))
        return fail("SetupGroup Fail", "Stat_Set_Media_Fail");
    if (options.settleAfterPortGroup)
        WaitPumpingAbortable(2s);
    if (!EngineHost::instance().isDemoMode() && !plan.ClearTimestamps())
        return fail("SendSysTimeStamp Fail", "Stat_Send_Multicast_Fail");
    pause();
    log(QString::fromLatin1(options.learningLine));
    if (!plan.StartAutoArpReply())
        return fail("SetARPAutoReply Fail", "Stat_Set_Media_Fail");
    log(QStringLiteral("."));
    if (options.learningStatus)
        status("Stat_Send_Learning");
    pause();
    if (!plan.SendLearningFrames())
        return fail("SendPkt_Learning Fail", "Stat_Send_Learning_Fail");
    log(QStringLiteral(". Done!\n"));
    // The wait after the learning frames, 100 ms by default, comes before the procedure's first
    // trial.
    WaitPumpingAbortable(options.waitAfterLearningMs);
    return true;
}

// Unlike startProcedure, this does no link check, no test mark and no time-stamp clear, and a
// refused port group and a refused ARP start report the same key.
bool CTestReportDlg::learnWithPortGroup(const QString &learningLine)
{
    CIGMPTestPlan &plan = Plan();
    if (!SetupPortGroup(plan, 1)) {
        failureStatus("Stat_Set_Media_Fail");
        return false;
    }
    if (!plan.StartAutoArpReply()) {
        failureStatus("Stat_Set_Media_Fail");
        return false;
    }
    log(learningLine);
    status("Stat_Send_Learning");
    if (EngineHost::instance().isDemoMode())
        WaitPumpingAbortable(1s);
    if (!plan.SendLearningFrames()) {
        failureStatus("Stat_Send_Learning_Fail");
        return false;
    }
    log(QStringLiteral(". Done!\n"));
    WaitPumpingAbortable(100ms);
    return true;
}

CTestReportDlg::TrialKeeper::TrialKeeper(CTestReportDlg &report) : m_report(report)
{
    // Each new keeper empties the list of cells to mark, so cells left by an earlier trial's cut
    // do not carry over.
    m_report.m_cutTrialCells.clear();
}

CTestReportDlg::TrialKeeper::~TrialKeeper()
{
    // Runs only on what finish and finishPart left. Cells are restored first, then the put-backs
    // in the order they were registered, so a put-back that rewrites a cell, such as keepChart's
    // load rate, comes after the restores. Marked cells and each put-back's marked cells go to the
    // report's list for MarkCutTrial.
    for (const KeptCell &kept : m_cells) {
        kept.page->RestoreCell(kept.cell);
        if (kept.marked)
            m_report.m_cutTrialCells.push_back({kept.page, kept.cell.row, kept.cell.column});
    }
    for (const PutBack &kept : m_putBacks) {
        kept.putBack();
        m_report.m_cutTrialCells.insert(m_report.m_cutTrialCells.end(), kept.marked.begin(),
                                        kept.marked.end());
    }
}

void CTestReportDlg::TrialKeeper::keepCell(ReportPage *page, int row, int column, bool marked, int part)
{
    // What KeepCell returns now is what RestoreCell gets back on a cut.
    m_cells.push_back({page, page->KeepCell(row, column), marked, part});
}

void CTestReportDlg::TrialKeeper::onCut(std::function<void()> putBack, std::vector<ResultCell> marked,
                                        int part)
{
    m_putBacks.push_back({std::move(putBack), std::move(marked), part});
}

void CTestReportDlg::TrialKeeper::finishPart(int part)
{
    // Removes only the entries of this part; kWholeTrial entries stay until finish or the
    // destructor.
    std::erase_if(m_cells, [part](const KeptCell &kept) { return kept.part == part; });
    std::erase_if(m_putBacks, [part](const PutBack &kept) { return kept.part == part; });
}

void CTestReportDlg::TrialKeeper::finish()
{
    m_cells.clear();
    m_putBacks.clear();
}

void CTestReportDlg::keepChart(TrialKeeper &keeper, ReportPage *page, std::uint32_t chartStep,
                               std::function<void()> restoreRecords)
{
    // Registered first, under the whole trial. On a cut, the records come back before the chart is
    // rebuilt and scrolled to the trial's step; a null restoreRecords skips only the records.
    keeper.onCut([this, page, chartStep, restoreRecords = std::move(restoreRecords)] {
        if (restoreRecords)
            restoreRecords();
        page->BuildChartArrays();
        showTrialOnChart(page, chartStep);
    });
    const ResultCell loadRate{page, ReportPage::kRateRow, page->ValueColumn};
    // When the chart's last figures are of the frame size under test, the load-rate cell shown
    // with them is kept as it stands and not marked. Otherwise, say a chart last built for 64-byte
    // frames while this trial runs 128-byte ones, the cut writes the rate of the cut repetition
    // and marks the cell.
    if (page->ChartFrameSize == int(Plan().FrameSize)) {
        keeper.keepCell(page, loadRate.row, loadRate.column, false, TrialKeeper::kLoadRate);
        return;
    }
    // No figures of this frame size are left on the chart: the result states the rate the trial was cut
    // short at, marked so as not to read as a judged rate.
    keeper.onCut([this, page] { showJudgedRate(page, Plan().CurrentRate); }, {loadRate},
                 TrialKeeper::kLoadRate);
}

bool CTestReportDlg::runRepetitions(std::uint32_t trial, const RepetitionSteps &steps)
{
    CIGMPTestPlan &plan = Plan();
    ReportPage *page = steps.page;
    RateSearch search(plan.InitialRate, plan.MinRate, plan.MaxRate, plan.Resolution);
    // The page follows each judged repetition. A trial cut short puts back what the trials before it left:
    // the row's passed rate ("NA" when none passed), marked, the chart's figures and the load rate.
    const int row = int(reportRow());
    // From here on, any return before finish() makes the keeper put back the passed-rate cell, the
    // chart records and the load rate.
    TrialKeeper keeper(*this);
    keeper.keepCell(page, row, steps.passedRateColumn, true);
    keepChart(keeper, page, steps.chartStep, steps.keepRecords());
    bool goOn = true;
    // The repetition number starts at 1 for the counter page's trial rows and rises until the
    // search ends.
    for (std::uint32_t repetition = 1; goOn; ++repetition) {
        if (stopped())
            return false;
        TrialSeconds = 0;
        // The plan's current rate is also what a cut's load-rate put-back writes, so it is set
        // before the traffic starts.
        plan.CurrentRate = search.current();
        CounterPage->InsertTrialRows(plan, QString(), trial, repetition, plan.TestDuration);
        if (!resetTrialCounters())
            return false;
        status("Stat_Fill_Addentry");
        if (!plan.StartTestPairTraffic(plan.FrameSize)) {
            failureStatus(trafficStartFailureKey());
            return false;
        }
        if (!startTrialCounters())
            return false;
        // One pass per second of TestDuration: with a duration of 12, the joins are refreshed at
        // loop seconds 5 and 10, never at second 0.
        for (std::uint32_t second = 0; second < plan.TestDuration; ++second) {
            if (stopped())
                return false;
            WaitPumpingAbortable(1s);
            if (second != 0 && second % 5 == 0 && !steps.refreshJoins()) {
                failureStatus("Stat_Send_Join_Fail");
                return false;
            }
            TickTestProgress();
        }
        const TrialJudge::Verdict verdict = steps.readAndJudge();
        // Stopped and Unread end the run without a verdict on the counter page; any verdict other
        // than Pass shows as Failed.
        if (verdict == TrialJudge::Verdict::Stopped || verdict == TrialJudge::Verdict::Unread)
            return false;
        const bool pass = verdict == TrialJudge::Verdict::Pass;
        log(QStringLiteral("* Result : \n"));
        CounterPage->SetRowResult(int(CounterPage->LastRow),
                                  pass ? QStringLiteral("Pass") : QStringLiteral("Failed"),
                                  pass ? kPassColor : kFailColor);
        // The page's results and chart are rebuilt before the rate is shown, so the load rate and
        // the chart show the same repetition.
        page->CollectResults();
        page->BuildChartArrays();
        showJudgedRate(page, search.current());
        showTrialOnChart(page, steps.chartStep);
        // Only a pass writes the row's passed rate, so a row whose repetitions all failed keeps
        // what it held.
        if (pass)
            writeResultCell(page, row, steps.passedRateColumn, QString::asprintf("%.2f", search.current()));
        QString line;
        // The search takes this repetition's verdict and returns the log line; once it stops, the
        // counter rows are stored against the frame size for the report.
        goOn = search.step(pass, *steps.searchTexts, &line) == RateSearch::Step::Continue;
        log(line);
        if (!goOn)
            Results.Counters[steps.counters].push_back(
                {plan.FrameSize, CounterPage->FirstRow, CounterPage->LastRow});
        // FirstRow moves past each repetition's rows, so the range stored when the search stops
        // spans only the last repetition's rows.
        CounterPage->FirstRow = CounterPage->LastRow + 1;
    }
    // Reached only when the search has ended, so nothing is put back.
    keeper.finish();
    return true;
}

void CTestReportDlg::MarkCutTrial(ResultEnd end)
{
    // A cell that no trial wrote holds no result to mark.
    for (const ResultCell &cell : m_cutTrialCells) {
        if (!cell.page->Cell(cell.row, cell.column).isEmpty())
            cell.page->MarkResultCell(cell.row, cell.column, end);
    }
    // Emptied, so a second call marks nothing.
    m_cutTrialCells.clear();
}

void CTestReportDlg::writeResultCell(ReportPage *page, int row, int column, const QString &text)
{
    // The recursive mutex lets a caller that already holds g_ChartLock write a cell without
    // deadlocking.
    std::lock_guard<std::recursive_mutex> lock(g_ChartLock);
    page->SetCell(row, column, text);
}

void CTestReportDlg::showJudgedRate(ReportPage *page, double rate)
{
    writeResultCell(page, ReportPage::kRateRow, page->ValueColumn, QString::asprintf("%.2f", rate));
    // The frame size is stored with the rate so that keepChart can tell whether the chart's last
    // figures belong to the frame size under test.
    page->ChartFrameSize = Plan().FrameSize;
}

void CTestReportDlg::showTrialOnChart(ReportPage *page, std::uint32_t step)
{
    // ChartBusy makes Relayout skip this page's view-port update while the scroll and redraw run.
    page->ChartBusy = true;
    page->ScrollViewPort(step);
    page->UpdateViewPort();
    page->ChartBusy = false;
}

void CTestReportDlg::waitAfterJoin()
{
    // TrialSeconds restarts, so OnJoinWaitTimer's status counts the wait from 1; a DelayAfterJoin
    // of 3 waits 3000 ms, about three timer ticks.
    TrialSeconds = 0;
    JoinWaitTimer.start(1000);
    WaitPumpingAbortable(Plan().DelayAfterJoin * 1000);
    JoinWaitTimer.stop();
}

const char *CTestReportDlg::trafficStartFailureKey() const
{
    return Plan().TrafficStartRefused ? "Stat_Send_Multicast_Fail" : "Stat_Fill_AddEntty_Fail";
}

bool CTestReportDlg::FinishTest()
{
    CIGMPTestPlan &plan = Plan();
    // Nothing is left to clean up on a chassis that is gone, and nothing waits for it.
    if (TestPlanSupport::chassisGone()) {
        plan.ClearPortLists();
        return false;
    }
    // The clean-up runs whole after a Stop too: the steps would skip the leaves while the flag is set.
    std::uint32_t *stopFlag = g_RunState ? &g_RunState->StopRequested : nullptr;
    // The previous value is put back at the end, so the caller still sees the Stop after the
    // clean-up.
    const std::uint32_t stopWas = stopFlag ? *stopFlag : 0;
    if (stopFlag)
        *stopFlag = 0;
    // A run that ended before its Source Filter procedure could put the page's stream settings back.
    RestorePortMedia();
    bool done = true;
    // Leaves go out only once the traffic has stopped; IGMP version 1 has no leave message, so
    // version 1 skips them.
    if (!plan.StopAllTx()) {
        // The traffic may go on after the run; no leave is sent while it may.
        if (!TestPlanSupport::chassisGone())
            failureStatus("Stat_Stop_Tx_Fail");
        plan.ClearPortLists();
        done = false;
    } else if (plan.IgmpVersion != 1 && !plan.LeaveGroups()) {
        // A leave the chassis refused; none is sent to a chassis that went meanwhile.
        if (!TestPlanSupport::chassisGone())
            failureStatus("Stat_Send_Leave_Fail");
        plan.ClearPortLists();
        done = false;
    } else {
        // The counter stops and clears run only when the traffic stopped and any leaves went out.
        plan.StopStreamCounters();
        plan.StopCounterStatistics();
        plan.ClearPortCounters();
        plan.ClearAllStreamCounters();
    }
    if (stopFlag)
        *stopFlag = stopWas;
    return done;
}

void CTestReportDlg::TickTestProgress()
{
    // A stopped run neither counts the second nor updates the counter page.
    if (stopped())
        return;
    ++TrialSeconds;
    EngineHost::instance().showStatusText(QString::asprintf("Perform testing ...%d sec", int(TrialSeconds)));
    // In demo mode the counters are simulated from the trial's seconds so far.
    if (EngineHost::instance().isDemoMode())
        Plan().SimulateCounters(TrialSeconds);
    CounterPage->UpdateCounterRows(Plan());
}

bool CTestReportDlg::resetTrialCounters()
{
    CIGMPTestPlan &plan = Plan();
    status("Stat_Clear_Counter");
    // Each refused step returns false; the status line still names the step that failed.
    if (!plan.ClearAllCounters())
        return false;
    status("Stat_Start_Counter");
    if (!SetStreamCounters(plan, 1))
        return false;
    WaitPumpingAbortable(20ms);
    return true;
}

bool CTestReportDlg::startTrialCounters()
{
    CIGMPTestPlan &plan = Plan();
    // A Stop skips the calls: the procedure's next stop test ends the trial.
    if (!stopped() && !plan.StartGroupCounterStatistics(1))
        return false;
    if (!stopped() && !plan.StartGroupStreamCounters(1))
        return false;
    return true;
}

bool CTestReportDlg::ReadCounters()
{
    // CountersRead runs only after the chassis took the request, and may be empty.
    if (!Plan().ReadGroupCounters(1))
        return false;
    if (CountersRead)
        CountersRead();
    return true;
}

void CTestReportDlg::RestorePortMedia()
{
    for (const UtPortSaveEntry &saved : g_Session.PortSaves) {
        // Entries whose port index is past the session's ports are skipped; the saves are cleared
        // afterwards, so a second call changes nothing.
        if (saved.PortIndex >= g_Session.Ports.size())
            continue;
        UtPortRecord &record = g_Session.Ports[saved.PortIndex];
        record.StreamItemA = saved.StreamItemA;
        record.StreamItemB = saved.StreamItemB;
        record.StreamNumber = saved.StreamNumber;
    }
    g_Session.PortSaves.clear();
}

void CTestReportDlg::StopRunTimers()
{
    TxStopTimer.stop();
    LatencyTimer.stop();
    JoinWaitTimer.stop();
}

void CTestReportDlg::OnTxStopTimer()
{
    // With TestDuration 10 and TimerSeconds at 10, that tick raises it to 11. The next tick stops
    // the timer and the traffic, then puts back the saved port settings.
    if (TimerSeconds > Plan().TestDuration) {
        TxStopTimer.stop();
        Plan().StopAllTx();
        RestorePortMedia();
    } else {
        ++TimerSeconds;
    }
}

void CTestReportDlg::OnJoinWaitTimer()
{
    ++TrialSeconds;
    EngineHost::instance().showStatusText(
        QString::asprintf("Waiting time after Join group ... %d Secs", int(TrialSeconds)));
}

void CTestReportDlg::OnLatencyTimer()
{
    // Refreshes the counter page's latency columns once a second while the timer runs.
    CounterPage->UpdateLatencyColumns(Plan());
}

void CTestReportDlg::Relayout()
{
    const int w = width();
    const int h = height();
    // With a window of 800 by 600, the sheet is 790 by 575 at (5, 15) and each page is 770 by 550;
    // qMax keeps sizes at zero when the window is smaller than the margins.
    PropSheet->setGeometry(5, 15, qMax(0, w - 10), qMax(0, h - 25));
    // The pages at (5, 20) of the sheet, whatever their own parent inside it.
    const QRect pageArea(5, 20, qMax(0, w - 30), qMax(0, h - 50));
    for (int index = 0; index < PropSheet->count(); ++index) {
        QWidget *page = PropSheet->widget(index);
        // The page area is in sheet coordinates; translating it by the page parent's offset inside
        // the sheet puts every page in the same place, whatever widget holds it.
        page->setGeometry(pageArea.translated(-page->parentWidget()->mapTo(PropSheet, QPoint())));
    }
    // The bars and the corner width depend on the new width, so they are placed after the sheet's
    // geometry.
    AlignToFrame();
    // Repaints the top strip where the export bars sit.
    update(0, 0, w, 25);
    if (QWidget *active = PropSheet->currentWidget()) {
        active->raise();
        active->update();
    }
    for (ReportPage *page : {static_cast<ReportPage *>(MixClassPage),
                             static_cast<ReportPage *>(AggregatePage), static_cast<ReportPage *>(ScalePage),
                             static_cast<ReportPage *>(LatencyPage), static_cast<ReportPage *>(FilterPage)}) {
        // A page whose chart showTrialOnChart is scrolling is left alone.
        if (!page->ChartBusy)
            page->UpdateViewPort();
    }
}

void CTestReportDlg::AlignToFrame()
{
    for (CDlgButton *bar : {PdfBar, ExcelBar})
        bar->adjustSize();
    // With a window 800 wide, a PDF bar 60 wide sits at x 720 and an Excel bar 70 wide at x 640,
    // both at y 10; the Excel bar takes the PDF bar's height.
    PdfBar->move(width() - 20 - PdfBar->width(), 10);
    ExcelBar->setFixedHeight(PdfBar->height());
    ExcelBar->move(PdfBar->x() - 10 - ExcelBar->width(), 10);
    PdfBar->raise();
    ExcelBar->raise();
    // The tab row keeps clear of the bars: an empty corner as wide as they reach; tabs that do not fit
    // beside it scroll.
    auto *corner = static_cast<TabRowReserve *>(PropSheet->cornerWidget(Qt::TopRightCorner));
    // The corner is made once; later calls reuse it and change only its width.
    if (!corner)
        corner = new TabRowReserve(PropSheet);
    // The corner reaches from the Excel bar to the sheet's right edge: with the sheet at x 5 and
    // 790 wide and the Excel bar at 640, that is 155 pixels; qMax holds it at zero when the bar
    // lies right of that edge.
    corner->reserved = qMax(0, PropSheet->x() + PropSheet->width() - ExcelBar->x());
    // Setting the corner lays the tab row out again with its new width.
    PropSheet->setCornerWidget(corner, Qt::TopRightCorner);
}

bool CTestReportDlg::ExportBarVisible(bool windowShown, bool anyRan, bool testPageVisible, bool resultsReady)
{
    // All four must hold; any one false hides the bar.
    return windowShown && anyRan && !testPageVisible && resultsReady;
}

void CTestReportDlg::ShowWithFrame()
{
    const bool testPageVisible = EngineHost::instance().isTestPageShown();
    for (CDlgButton *bar : {ExcelBar, PdfBar})
        bar->setVisible(
            ExportBarVisible(isVisible(), Results.AnyRan(), testPageVisible, bar->ResultsReady != 0));
}

void CTestReportDlg::SaveReport(int kind)
{
    const EngineHost &host = EngineHost::instance();
    const QString folder = ReportFile::folder();
    // The folder is created before the dialog proposes a name in it.
    CreateDirectoryTree(folder);
    const QString proposed = folder + ReportFile::proposedName(host.testerName(), host.dutName(), kind,
                                                               QDateTime::currentDateTime());
    const QString path = Prompter::current().saveFileName(
        QString(), proposed, host.text(ReportFile::filterKey(kind)), ReportFile::extension(kind));
    // With no path chosen, nothing is saved and ReportPath keeps its last value.
    if (path.isEmpty())
        return;
    // ReportPath is set before the busy dialog runs the writers, which read it.
    ReportPath = path;
    host.runBusyDialog(host.text(QStringLiteral("Busy_Saving_Files")), 3, [this, kind] {
        // Any kind other than kPdf writes the spreadsheet.
        if (kind == ReportFile::kPdf)
            OnSavePdfReport();
        else
            OnSaveExcelReport();
    });
}

void CTestReportDlg::OnSaveExcelReport()
{
    finishSave(CounterPage->SaveExcelReport(ReportPath));
}

void CTestReportDlg::OnSavePdfReport()
{
    finishSave(CounterPage->SavePdfReport(ReportPath));
}

void CTestReportDlg::finishSave(const SaveResult &saved)
{
    // Uses WaitPumping, not the abortable wait of the procedures, so a Stop does not shorten it.
    WaitPumping(1s);
    const EngineHost &host = EngineHost::instance();
    host.closeBusyDialog();
    // A failed save gets the failure text built from the save result.
    Prompter::current().messageBox(saved ? host.text(QStringLiteral("Report_Save_Complete"))
                                         : host.saveFailureText(QStringLiteral("Report_Save_Fail"), saved),
                                   MB_OK);
}

void CTestReportDlg::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Each resize restarts the single-shot timer, so the layout runs once, 5 ms after the last
    // resize.
    RelayoutTimer.start();
}

void CTestReportDlg::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each showing of the window decides the export bars again.
    ShowWithFrame();
}

void CTestReportDlg::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Hidden along with the window; ShowWithFrame decides them again when it is shown.
    ExcelBar->hide();
    PdfBar->hide();
}
