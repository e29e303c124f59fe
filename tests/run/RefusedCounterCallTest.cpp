// A counter call the chassis refuses, against the simulated chassis in simulated time: each call on the
// test group's counter reports (started, stopped, read), at its first and at its last call, in every test
// that makes it and in both languages. The step fails with its own text on the run's record, the status line
// and the log, and nothing of the trial it belongs to is judged or shown as a result.
#include "common/CounterCallTexts.h"
#include "common/SimulatorProcedureTest.h"
#include "controls/grid/UGCtrl.h"
#include "engine/EngineHost.h"
#include "engine/IGMPTestPlan.h"
#include "engine/RunState.h"
#include "engine/Session.h"
#include "kvserver/KvServer.h"
#include "reports/ReportCountPage.h"
#include "reports/ReportFilter.h"
#include "reports/ReportLatency.h"
#include "reports/ReportMixClass.h"
#include "run/TestReportDlg.h"
#include "testpages/DlgCapacity.h"

#include <QLabel>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>

namespace {

struct RefusalCase
{
    int test;
    const char *language;
};

void PrintTo(const RefusalCase &c, std::ostream *out)
{
    *out << "test " << c.test << ", " << c.language;
}

// Every test that reads counters (Join/Leave measures by time stamps and makes none of these calls), in
// both languages.
std::vector<RefusalCase> everyCountingTestBothLanguages()
{
    std::vector<RefusalCase> cases;
    for (const int test :
         {TestMixClass, TestAggregate, TestScale, TestLatency, TestCapacity, TestSourceFilter}) {
        cases.push_back({test, "LangEng.lng"});
        cases.push_back({test, "LangChs.lng"});
    }
    return cases;
}

// The test of the case over two measurements, each of which makes every counter call of the test once and
// writes results of its own: two frame sizes (Mixed Class), two client or group counts (Aggregate, Scale
// Group, Capacity), two rates (Latency) or two groups (Source Filter). Pair 1 sends from (2,1); Source
// Filter adds the source (3,1).
class RefusedCounterCallTest : public SimulatorProcedureTest, public testing::WithParamInterface<RefusalCase>
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startEngineOnSimulator());
        g_LangMag.SetLangFile(sourceLanguageFile(QString::fromLatin1(GetParam().language)));
        // The figures as each trial starts: what the trials before it showed.
        EngineHost::instance().setStatusText = [this](const QString &text) {
            statuses << text;
            if (text == EngineHost::instance().text(QStringLiteral("Stat_Clear_Counter")))
                figuresAtTrialStarts << figures();
        };
        const int test = GetParam().test;
        planPairOne(test == TestMixClass ? std::vector<std::uint8_t>{1, 2, 3}
                                         : std::vector<std::uint8_t>{1, 2},
                    test == TestMixClass ? UnicastPort::Record3 : UnicastPort::None);
        plan.TestType = std::uint32_t(test);
        plan.InitialRate = 100;
        plan.MinRate = 10;
        plan.MaxRate = 100;
        plan.Resolution = 1;
        if (test == TestSourceFilter) {
            UtPortRecord &second = g_Session.Ports[4]; // (3,1)
            second.SourcePair = 2;
            second.StreamNumber = 100; // the Source Filter test counts every source in one stream
            plan.SourcePorts.push_back(testPortOf(4));
            filterGroups = {QStringLiteral("239.2.2.2"), QStringLiteral("239.2.2.3")};
            filterHosts = {{QStringLiteral("(  1, 2,2) - QM-M13"),
                            {{filterGroups[0], 1, {addressOf(0)}}, {filterGroups[1], 1, {addressOf(4)}}}},
                           {QStringLiteral("(  1, 2,3) - QM-M13"),
                            {{filterGroups[0], 2, {addressOf(0)}}, {filterGroups[1], 1, {addressOf(4)}}}}};
            plan.IgmpVersion = 3;
            plan.InitialRate = 10;
        } else if (test == TestLatency) {
            // Rates 10 and 50: the step in MinRate.
            plan.InitialRate = 10;
            plan.MinRate = 40;
            plan.MaxRate = 50;
        } else if (test == TestCapacity) {
            capacityPage.emplace();
            plan.InitialGroups = 10;
            plan.GroupStep = 10;
            plan.MaxGroups = 20;
        }
        plan.InitialClients = 1;
        plan.MaxClients = 2;
        if (test == TestScale) {
            plan.InitialGroups = 1;
            plan.MaxGroups = 2;
        }
    }

    // The address of a port record, as the filter settings write it.
    static QString addressOf(std::size_t record)
    {
        std::uint8_t bytes[4];
        std::memcpy(bytes, &g_Session.Ports[record].IPAddress, 4);
        return QString::asprintf("%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
    }

    ReportPage *resultPage() const
    {
        switch (GetParam().test) {
        case TestMixClass:
            return report.MixClassPage;
        case TestAggregate:
            return report.AggregatePage;
        case TestScale:
            return report.ScalePage;
        case TestLatency:
            return report.LatencyPage;
        case TestSourceFilter:
            return report.FilterPage;
        default:
            return nullptr;
        }
    }

    // The test's result pages as the runner lays them out, then its measurements as the runner makes them,
    // in one run. False once a procedure returned false.
    bool runTest()
    {
        const int test = GetParam().test;
        report.Results.ClearResultRecord();
        figuresAtTrialStarts.clear();
        statuses.clear();
        log.clear();
        run.BeginRun();
        run.BeginTest(test);
        run.ReportRow = ReportPage::kFirstResultRow;
        if (ReportPage *page = resultPage()) {
            layOut(page);
            if (test == TestMixClass) {
                page->FrameRows.push_back(page->FrameRows.front());
                page->FrameRows.back().FrameSize = 128;
                page->FillReportGrid();
            }
        }
        bool completed = true;
        switch (test) {
        case TestMixClass:
            for (std::uint32_t row = 0; row < 2 && completed; ++row) {
                plan.FrameSize = report.MixClassPage->FrameRows[row].FrameSize;
                run.FrameSizeIndex = row;
                run.ReportRow = ReportPage::kFirstResultRow + row;
                completed = report.PerformMixedClassTest();
            }
            break;
        case TestAggregate:
            completed = report.PerformAggregateTest();
            break;
        case TestScale:
            completed = report.PerformScaleGroupTest();
            break;
        case TestLatency:
            for (std::uint32_t step = 0; step < 2 && completed; ++step) {
                const double rate = step == 0 ? 10 : 50;
                report.LatencyPage->CurrentRate = rate;
                report.LatencyPage->CurrentStep = step;
                for (UtTestPort &host : plan.HostPorts)
                    host.LatencyMin = host.LatencyMax = host.LatencySum = host.LatencyCount = 0;
                completed = report.PerformLatencyTest(rate);
            }
            break;
        case TestCapacity:
            completed = report.PerformCapacityTest(64);
            break;
        case TestSourceFilter: {
            CReportFilter &page = *report.FilterPage;
            page.Records.clear();
            for (std::uint32_t group = 0; group < 2; ++group)
                page.Records.emplace_back(plan.FrameSize, group, std::uint32_t(plan.HostPorts.size()));
            completed = report.PerformSourceFilterTest();
            break;
        }
        }
        return completed;
    }

    // The run's end after a test: its clean-up, and the memberships left that the record still holds.
    void endRun()
    {
        report.FinishTest();
        plan.LeaveRecordedMemberships();
        run.EndRun();
    }

    // What the test's result shows: its result cells (the passed rates, the latencies, the group verdicts)
    // or its capacity, and the results it recorded for the counter page and the reports.
    QStringList figures() const
    {
        if (GetParam().test == TestCapacity)
            return {capacityPage->CapacityLabel->text()};
        const ReportPage *page = resultPage();
        QStringList shown;
        for (int row = ReportPage::kFirstResultRow; row < page->Grid->GetRowCount(); ++row) {
            switch (GetParam().test) {
            case TestMixClass:
                shown << page->Cell(row, CReportMixClass::kPassedRateColumn);
                break;
            case TestLatency:
                shown << page->Cell(row, CReportLatency::kMeasuredColumn)
                      << page->Cell(row, CReportLatency::kCompensatedColumn);
                break;
            case TestSourceFilter:
                shown << page->Cell(row, CReportFilter::kVerdictColumn);
                break;
            default:
                shown << page->Cell(row, ReportCountPage::kPassedRateColumn);
                break;
            }
        }
        for (const auto &counters : report.Results.Counters)
            shown << QString::number(counters.size());
        shown << QString::number(report.Results.Filter.size());
        return shown;
    }

    // How many times each counter call was served since `mark`, and whether one was refused.
    struct ServedCounterCalls
    {
        std::map<std::string, unsigned> counts;
        std::set<std::string> refused;
    };
    ServedCounterCalls counterCallsSince(std::uint64_t mark) const
    {
        std::vector<std::string> lines;
        EXPECT_TRUE(server->callLogSince(mark, lines)) << "more lines than the simulator keeps";
        ServedCounterCalls served;
        for (const std::string &line : lines) {
            for (const CounterCallText &call : kCounterCallTexts) {
                if (line.find(std::string(" ") + call.call + " -> ") == std::string::npos)
                    continue;
                ++served.counts[call.call];
                if (line.ends_with(" -> 0"))
                    served.refused.insert(call.call);
            }
        }
        return served;
    }

    QStringList statuses;
    QList<QStringList> figuresAtTrialStarts;
    std::optional<CDlgCapacity> capacityPage;
};

} // namespace

TEST_P(RefusedCounterCallTest, FailsItsStepAndShowsNothingOfTheTrial)
{
    // A whole run: every trial shows results, and the counter calls it makes.
    const std::uint64_t wholeRun = server->loggedLineCount();
    ASSERT_TRUE(runTest()) << logText();
    endRun();
    const ServedCounterCalls whole = counterCallsSince(wholeRun);
    ASSERT_TRUE(whole.refused.empty());
    ASSERT_GE(figuresAtTrialStarts.size(), 2);
    EXPECT_NE(figuresAtTrialStarts.back(), figuresAtTrialStarts.front()) << "the first trial shows nothing";
    EXPECT_NE(figures(), figuresAtTrialStarts.back()) << "the last trial shows nothing";

    for (const CounterCallText &call : kCounterCallTexts) {
        const auto made = whole.counts.find(call.call);
        if (made == whole.counts.end())
            continue;
        const QString failure = EngineHost::instance().text(QString::fromLatin1(call.failureKey));
        for (const unsigned nth : std::set<unsigned>{1, made->second}) {
            SCOPED_TRACE(testing::Message()
                         << call.call << " refused at call " << nth << " of " << made->second);
            const std::uint64_t mark = server->loggedLineCount();
            ASSERT_TRUE(server->failCall(call.call, SimChassis::AnyPort, SimChassis::AnyPort, nth));
            EXPECT_FALSE(runTest()) << logText();
            ASSERT_EQ(counterCallsSince(mark).refused, std::set<std::string>{call.call});

            EXPECT_EQ(EngineHost::instance().text(run.FailedStepKey).toStdString(), failure.toStdString());
            ASSERT_FALSE(statuses.isEmpty());
            EXPECT_EQ(statuses.back().toStdString(), failure.toStdString());
            // The failure is the last the test says: no counter table, verdict or completion follows it.
            ASSERT_FALSE(log.isEmpty());
            EXPECT_EQ(log.back().toStdString(), ("* " + failure + "\n").toStdString()) << logText();
            // The results are those of the trials before the refused one.
            ASSERT_FALSE(figuresAtTrialStarts.isEmpty());
            EXPECT_EQ(figures(), figuresAtTrialStarts.back());
            endRun();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryCountingTestBothLanguages, RefusedCounterCallTest,
                         testing::ValuesIn(everyCountingTestBothLanguages()));
