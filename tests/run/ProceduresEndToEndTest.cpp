// The procedures after Mixed Class against the simulated chassis and device, in simulated time: each
// benchmark recovers what the device is configured to do.
#include "common/PdfReadBack.h"
#include "common/SimulatorProcedureTest.h"
#include "common/SlowCaptureStarts.h"
#include "common/XlsReadBack.h"
#include "controls/grid/UGCtrl.h"
#include "controls/widgets/SkinListCtrl.h"
#include "engine/EngineHost.h"
#include "engine/IGMPTestPlan.h"
#include "engine/PlanPortLookup.h"
#include "engine/RunState.h"
#include "engine/Session.h"
#include "kvserver/KvServer.h"
#include "platform/kvapi/KvAPI.h"
#include "ports/ModuleInfodlg.h"
#include "reports/CounterLog.h"
#include "reports/ReportAggregate.h"
#include "reports/ReportFilter.h"
#include "reports/ReportLatency.h"
#include "reports/ReportSources.h"
#include "run/TestReportDlg.h"
#include "testpages/DlgCapacity.h"
#include "testpages/DlgJoinLeave.h"

#include <QLabel>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <numeric>
#include <string>

using namespace std::chrono_literals;

namespace {

class ProceduresEndToEnd : public SimulatorProcedureTest
{
protected:
    // Pair 1: source (2,1); hosts (2,2) and (2,3); more ports by record index.
    void start(SimConfig config = {}, const std::vector<std::uint8_t> &hosts = {1, 2})
    {
        ASSERT_NO_FATAL_FAILURE(startEngineOnSimulator(std::move(config)));
        planPairOne(hosts);
    }

    // Source Filter with the sources (2,1) and (3,1) and the hosts (2,2) and (2,3).
    void setUpSourceFilter(const QStringList &groups, std::vector<UtFilterHost> hosts)
    {
        UtPortRecord &second = g_Session.Ports[4]; // (3,1)
        second.SourcePair = 2;
        second.StreamNumber = 100; // the Source Filter test counts every source in one stream
        plan.SourcePorts.push_back(testPortOf(4));
        filterGroups = groups;
        filterHosts = std::move(hosts);
        plan.TestType = TestSourceFilter;
        plan.IgmpVersion = 3;
        plan.InitialRate = 10;
        plan.DelayAfterJoin = 1;
        plan.TestDuration = 1;
        // The page as the runner leaves it: the grid, one record per group, the chart's bars.
        CReportFilter &page = *report.FilterPage;
        layOut(&page);
        page.Records.clear();
        const auto hostCount = std::uint32_t(plan.HostPorts.size());
        for (std::uint32_t group = 0; group < std::uint32_t(groups.size()); ++group)
            page.Records.emplace_back(plan.FrameSize, group, hostCount);
        page.ReceiverTotal = hostCount;
        page.InitChartViewPort();
    }

    // The address of a port record, as the filter settings write it.
    static QString addressOf(std::size_t record)
    {
        std::uint8_t bytes[4];
        std::memcpy(bytes, &g_Session.Ports[record].IPAddress, 4);
        return QString::asprintf("%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
    }

    static std::uint32_t hostOrderAddressOf(std::size_t record)
    {
        std::uint8_t bytes[4];
        std::memcpy(bytes, &g_Session.Ports[record].IPAddress, 4);
        return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 |
               bytes[3];
    }

    // Both reports of the run, read back; the module window is made when a writer first asks for it, as
    // the main frame makes it when it has none.
    struct Exported
    {
        QJsonObject xls;
        PdfReadBack pdf;
    };
    Exported exportReports()
    {
        std::unique_ptr<CModuleInfodlg> modules;
        ReportSources::instance().moduleInfoWindow = [&modules](QWidget *) {
            if (!modules)
                modules = std::make_unique<CModuleInfodlg>();
            return modules.get();
        };
        QTemporaryDir folder;
        const QString xls = folder.filePath(QStringLiteral("report.xls"));
        const QString pdf = folder.filePath(QStringLiteral("report.pdf"));
        EXPECT_TRUE(report.CounterPage->SaveExcelReport(xls));
        EXPECT_TRUE(report.CounterPage->SavePdfReport(pdf));
        ReportSources::instance().moduleInfoWindow = nullptr;

        return {readXlsBack(xls), readPdfBack(pdf)};
    }
};

} // namespace

// A device that forwards 64-byte multicast at 60 % of line rate: both searches settle just below it.
TEST_F(ProceduresEndToEnd, AggregateAndScaleFindTheForwardingLimit)
{
    SimConfig config;
    config.device.smallFrameForwardingPercent = 60;
    start(config);
    plan.InitialRate = 100;
    plan.MinRate = 10;
    plan.MaxRate = 100;
    plan.Resolution = 2;

    plan.TestType = TestAggregate;
    plan.InitialClients = 1;
    plan.MaxClients = 2;
    layOut(report.AggregatePage);
    ASSERT_TRUE(report.PerformAggregateTest()) << logText();
    ASSERT_EQ(report.Results.Counters[UtResultSet::Aggregate].size(), 2u);
    for (const int row : {12, 13}) {
        const double passed = report.AggregatePage->Cell(row, CReportAggregate::kPassedRateColumn).toDouble();
        EXPECT_LE(passed, 60.0);
        EXPECT_GE(passed, 60.0 - plan.Resolution) << logText();
    }

    log.clear();
    plan.TestType = TestScale;
    plan.InitialGroups = 2;
    plan.MaxGroups = 2;
    ASSERT_TRUE(report.PerformScaleGroupTest()) << logText();
    const QList<double> passed = passedRates();
    ASSERT_FALSE(passed.isEmpty()) << logText();
    const double best = *std::max_element(passed.begin(), passed.end());
    EXPECT_LE(best, 60.0);
    EXPECT_GE(best, 60.0 - plan.Resolution) << logText();
}

// The compensated latency is the device's own at each rate: its base latency, the frame's serialisation
// and its queueing, which grows with the load. No rate's figures hold a latency of the rate before.
TEST_F(ProceduresEndToEnd, LatencyReportsTheDeviceLatencyAtEveryRate)
{
    SimConfig config;
    config.device.baseLatency = 3'000'000;      // 3 us
    config.device.queueingLatency = 20'000'000; // 20 us at full load, in proportion to the load squared
    start(config);
    plan.TestType = TestLatency;
    plan.TestDuration = 2;
    const auto deviceUs = [](double rate) {
        return 3.0 + 68 * 8 / 1000.0 + 20 * (rate / 100) * (rate / 100); // 64 bytes and the check sequence
    };
    // Rates 10, 50 and 90: the step in MinRate, the end rate in MaxRate.
    plan.InitialRate = 10;
    plan.MinRate = 40;
    plan.MaxRate = 90;
    layOut(report.LatencyPage);
    int row = 12;
    report.LatencyPage->CurrentStep = 0;
    // Falling, as a frame size's first rate follows the last of the size before: a figure left from the
    // rate before would stand above this rate's own.
    for (const double rate : {90.0, 50.0, 10.0}) {
        SCOPED_TRACE(rate);
        for (UtTestPort &host : plan.HostPorts)
            host.LatencyMin = host.LatencyMax = host.LatencySum = host.LatencyCount = 0;
        ASSERT_TRUE(report.PerformLatencyTest(rate)) << logText();
        ++report.LatencyPage->CurrentStep;
        for (std::size_t h = 0; h < plan.HostPorts.size(); ++h, ++row) {
            const QStringList values =
                report.LatencyPage->Cell(row, CReportLatency::kCompensatedColumn).split('/');
            ASSERT_EQ(values.size(), 3) << logText();
            for (const QString &value : values)
                EXPECT_NEAR(value.toDouble(), deviceUs(rate), 0.1);
        }
    }
}

// A table of 20 groups: the capacity is 20, and the leaves go out for the count that failed.
TEST_F(ProceduresEndToEnd, CapacityFindsTheGroupTableSize)
{
    SimConfig config;
    config.device.groupTableSize = 20;
    start(config);
    CDlgCapacity page;
    // (2,4) watches: it joins nothing and must receive nothing.
    UtTestPort monitor = testPortOf(3);
    monitor.Monitor = 1;
    plan.HostPorts.push_back(monitor);
    plan.TestType = TestCapacity;
    plan.InitialGroups = 10;
    plan.GroupStep = 5;
    plan.MaxGroups = 40;
    ASSERT_TRUE(report.PerformCapacityTest(64)) << logText();
    EXPECT_EQ(page.CapacityLabel->text(), "20") << logText();
    EXPECT_TRUE(log.contains("============     Number of  Group 25  Leave in trail - 1 ===========\n"));
    EXPECT_TRUE(log.contains("* (  1, 2,4)       --      0\t\t==>Mornitor Port\n")) << logText();
}

// Capacity probes each group with one frame, in bursts at line rate that fit the egress's queue: it reads
// the device's group table whatever the device's forwarding limit, and against each shipped profile (the
// faulty one floods the groups beyond its table, which the monitor port sees).
TEST_F(ProceduresEndToEnd, CapacityReadsTheGroupTableWhateverTheForwardingLimit)
{
    struct Case
    {
        const char *device;
        const char *profile; // null: a table of 20 at the limit
        unsigned percent;
        std::uint32_t initial, step, max;
        const char *capacity;
    };
    const Case cases[] = {
        {"1 % limit", nullptr, 1, 10, 5, 40, "20"},
        {"60 % limit", nullptr, 60, 10, 5, 40, "20"},
        {"90 % limit", nullptr, 90, 10, 5, 40, "20"},
        {"100 % limit", nullptr, 100, 10, 5, 40, "20"},
        {"ideal profile, 4,096 groups", "ideal", 0, 40, 40, 80, "80"},
        {"realistic profile, 40 and 80 groups", "realistic", 0, 40, 40, 80, "80"},
        {"realistic profile, across its table of 512", "realistic", 0, 504, 8, 520, "512"},
        {"faulty profile, across its table of 128", "faulty", 0, 120, 8, 136, "128"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.device);
        SimConfig config;
        if (c.profile) {
            ASSERT_TRUE(simDeviceProfile(c.profile, config.device));
        } else {
            config.device.groupTableSize = 20;
            config.device.smallFrameForwardingPercent = c.percent;
        }
        start(config);
        CDlgCapacity page;
        UtTestPort monitor = testPortOf(3);
        monitor.Monitor = 1;
        plan.HostPorts.push_back(monitor);
        plan.TestType = TestCapacity;
        plan.InitialGroups = c.initial;
        plan.GroupStep = c.step;
        plan.MaxGroups = c.max;
        ASSERT_TRUE(report.PerformCapacityTest(64)) << logText();
        EXPECT_EQ(page.CapacityLabel->text(), c.capacity) << logText();
        stopSimulator();
    }
}

TEST_F(ProceduresEndToEnd, JoinLeaveMeasuresTheConfiguredDelays)
{
    SimConfig config;
    config.device.joinDelay = 3'000'000'000;  // 3 ms
    config.device.leaveDelay = 2'000'000'000; // 2 ms
    start(config);
    CDlgJoinLeave page;
    planJoinLeave();
    plan.NumberOfTrials = 2;
    ASSERT_TRUE(report.PerformJoinLeaveDelayTest()) << logText();
    EXPECT_NEAR(averageMs(page.JoinAverageLabel), 3.0, 0.011) << logText();
    EXPECT_NEAR(averageMs(page.LeaveAverageLabel), 2.0, 0.011) << logText();
    EXPECT_EQ(log.filter("* Average Join Group Delay").size(), 2);
}

// A device that cannot forward all of the traffic drops frames throughout: each host's join and leave
// read as the device's own, whatever its forwarding limit, in both versions that leave.
TEST_F(ProceduresEndToEnd, JoinLeaveReadsTheDelaysWhateverTheForwardingLimit)
{
    for (const std::uint8_t version : {2, 3}) {
        for (const unsigned percent : {30u, 60u, 90u}) {
            SCOPED_TRACE(testing::Message() << "IGMPv" << int(version) << ", " << percent << " %");
            SimConfig config;
            config.device.joinDelay = 7'000'000'000;   // 7 ms
            config.device.leaveDelay = 11'000'000'000; // 11 ms
            config.device.smallFrameForwardingPercent = percent;
            start(config);
            planJoinLeave();
            plan.IgmpVersion = version;
            plan.CurrentRate = 100;
            // Each host's delay from its own stamps, in milliseconds.
            std::vector<double> joins, leaves;
            report.TimeStampsArrived = [&](bool join) {
                for (const UtTestPort &host : plan.HostPorts) {
                    const UtDelayStamp stamp =
                        g_Session.DelayStamps[std::size_t(TestPlanSupport::hardwareIndex(host.Id))];
                    (join ? joins : leaves)
                        .push_back(std::uint32_t(stamp.RxStamp - stamp.TxStamp) * 0.04 / 1000);
                }
            };
            ASSERT_TRUE(report.PerformJoinLeaveDelayTest()) << logText();
            report.TimeStampsArrived = nullptr;
            ASSERT_EQ(joins.size(), 2u);
            ASSERT_EQ(leaves.size(), 2u);
            for (size_t host = 0; host < 2; ++host) {
                EXPECT_NEAR(joins[host], 7.0, 0.01) << "host " << host;
                EXPECT_NEAR(leaves[host], 11.0, 0.01) << "host " << host;
            }
            stopSimulator();
        }
    }
}

// The leave measurement's traffic lasts the test's duration from its start, and the leaves go out after
// the capture start of every test port, 100 ms each: with eleven hosts, 1.2 s into 3 s of traffic. A
// last frame at the traffic's own end (an IGMPv1 membership no leave ends, a leave slower than what is
// left of the traffic) tells no leave: "n/a", out of the average, in the log too. A leave shorter than
// the traffic reads as ever, with eleven hosts as with two. From eighteen hosts on, the chassis calls
// between the traffic's start and the leaves add up to milliseconds, which the waits' clock counts as
// the chassis does: the traffic's end still reads as no leave, the joins as their delay until they go
// out after the traffic (53 ports: 6.3 s into 6 s).
TEST_F(ProceduresEndToEnd, JoinLeaveTellsNoLeaveFromTheTrafficsOwnEnd)
{
    struct Case
    {
        const char *name;
        std::uint8_t hosts, version;
        std::int64_t leaveMs;
        std::uint32_t duration;
        const char *join, *leave; // each host's cells
    };
    const Case cases[] = {
        {"eleven hosts, IGMPv1", 11, 1, 11, 3, "7.00 ms ", "n/a"},
        {"eleven hosts, a leave longer than the traffic left", 11, 2, 1900, 3, "7.00 ms ", "n/a"},
        {"eleven hosts, a leave within the traffic left", 11, 2, 1700, 3, "7.00 ms ", "1700.00 ms"},
        {"two hosts, the same long leave", 2, 2, 1900, 3, "7.00 ms ", "1900.00 ms"},
        {"eighteen hosts, a leave longer than the traffic left", 18, 2, 1700, 3, "7.00 ms ", "n/a"},
        {"eighteen hosts, IGMPv1, 6 s", 18, 1, 11, 6, "7.00 ms ", "n/a"},
        {"fifty-two hosts, the joins after the traffic", 52, 2, 1900, 6, "n/a", "n/a"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SimConfig config;
        config.device.joinDelay = 7'000'000'000; // 7 ms
        config.device.leaveDelay = c.leaveMs * 1'000'000'000;
        // Four ports a card from slot 2 on, enough for the source and the hosts, three cards at the least.
        config.modules.clear();
        UtPortSet cards{1, {0, 0, 0, 0}};
        for (int card = 0; card < std::max(3, c.hosts / 4 + 1); ++card) {
            config.modules.push_back({std::uint8_t(2 + card), 53, 4});
            cards.Mask[card / 4] |= 0x0Fu << (8 * (card % 4));
        }
        std::vector<std::uint8_t> hosts(c.hosts);
        std::iota(hosts.begin(), hosts.end(), std::uint8_t(1));
        start(config, hosts);
        ASSERT_NE(Kv_LockPortStatus(cards), 0);
        CDlgJoinLeave page;
        planJoinLeave();
        plan.CurrentRate = 100;
        plan.IgmpVersion = c.version;
        plan.TestDuration = c.duration;
        ASSERT_TRUE(report.PerformJoinLeaveDelayTest()) << logText();
        for (int row = 1; row <= c.hosts; ++row) {
            EXPECT_EQ(page.ResultGrid->item(row, CDlgJoinLeave::kJoinColumn)->text(), c.join) << row;
            EXPECT_EQ(page.ResultGrid->item(row, CDlgJoinLeave::kLeaveColumn)->text(), c.leave) << row;
        }
        const bool measured = QLatin1String(c.leave) != QLatin1String("n/a");
        EXPECT_EQ(page.LeaveAverageLabel->text(), measured ? QString(c.leave) : QStringLiteral("N/A"));
        EXPECT_EQ(log.contains(QStringLiteral("* Average Leave Group Delay  :   N/A  \n")), !measured);
        static const QRegularExpression notSeen(QStringLiteral(
            "^\\* \\(  1,[ 1][0-9],[1-4]\\)       --      n/a, ,TX : [0-9A-F]+   ,  RX:  [0-9A-F]+ \n$"));
        EXPECT_EQ(log.filter(notSeen).size(), measured ? 0 : c.hosts) << logText();
        stopSimulator();
    }
}

namespace {

// Join/Leave on pairs of the given host counts, each pair's source on the next port record and its hosts on
// the records after it, over as many cards of four ports as they take: both measurements at full load, one
// trial, the device joining in 7 ms and leaving in 11 ms. Returns the page that shows the delays.
class JoinLeavePairs : public ProceduresEndToEnd
{
protected:
    enum class Time
    {
        Simulated,
        Real
    };
    void layOutPairs(const std::vector<std::uint8_t> &hostCounts, std::uint32_t duration,
                     Time time = Time::Simulated)
    {
        std::size_t ports = 0;
        for (const std::uint8_t hosts : hostCounts)
            ports += hosts + 1u;
        SimConfig config;
        config.modules.clear();
        for (std::uint8_t card = 2; std::size_t(card - 2) * 4 < ports; ++card)
            config.modules.push_back({card, std::uint8_t(card % 2 ? 55 : 53), 4});
        config.device.joinDelay = 7'000'000'000;   // 7 ms
        config.device.leaveDelay = 11'000'000'000; // 11 ms
        installEngineHooks();
        if (time == Time::Real)
            ASSERT_NO_FATAL_FAILURE(startSimulatorInRealTime(config));
        else
            ASSERT_NO_FATAL_FAILURE(startSimulator(config));
        // Four cards to a word of the mask, one byte each from card 2 on.
        UtPortSet lock{1, {0, 0, 0, 0}};
        for (std::size_t card = 0; card < config.modules.size(); ++card)
            lock.Mask[card / 4] |= 0x0Fu << (8 * (card % 4));
        ASSERT_NE(Kv_LockPortStatus(lock), 0);
        plan.SourcePorts.clear();
        plan.HostPorts.clear();
        plan.TestPairs.clear();
        std::uint8_t first = 0;
        for (std::uint8_t n = 1; n <= hostCounts.size(); ++n) {
            const std::uint8_t hosts = hostCounts[n - 1];
            const UtPortRecord &source = g_Session.Ports[first];
            plan.TestPairs.push_back(pairOf({.id = n,
                                             .hosts = hosts,
                                             .source = {source.CID, source.BID, source.PID},
                                             .group = {239, 1, n, 1}}));
            plan.PairSelected[n - 1] = 1;
            for (std::uint8_t side = 0; side <= hosts; ++side) {
                UtPortRecord &record = g_Session.Ports[first + side];
                (side == 0 ? record.SourcePair : record.HostPair) = n;
                record.StreamNumber = std::uint16_t(100 + first + side);
                (side == 0 ? plan.SourcePorts : plan.HostPorts)
                    .push_back(testPortOf(std::uint8_t(first + side)));
            }
            first = std::uint8_t(first + hosts + 1);
        }
        plan.IgmpVersion = 2;
        plan.NumberOfTrials = 1;
        report.SetPlan(&plan);
        run.ReportRow = ReportPage::kFirstResultRow;
        planJoinLeave();
        plan.CurrentRate = 100;
        plan.TestDuration = duration;
    }

    // Each host's cell of a column, the pairs' heading rows left out.
    static QStringList hostCells(const CDlgJoinLeave &page, int column)
    {
        QStringList cells;
        for (int row = 0; row < page.ResultGrid->rowCount(); ++row) {
            const QTableWidgetItem *item = page.ResultGrid->item(row, column);
            if (item && item->text().trimmed().endsWith(QStringLiteral("ms")))
                cells << item->text().trimmed();
            else if (item && item->text() == QStringLiteral("n/a"))
                cells << item->text();
        }
        return cells;
    }

    static QStringList each(std::size_t hosts, const char *text)
    {
        return QStringList(qsizetype(hosts), QString::fromLatin1(text));
    }
};

std::size_t hostTotal(const std::vector<std::uint8_t> &hostCounts)
{
    return std::accumulate(hostCounts.begin(), hostCounts.end(), std::size_t(0));
}

// In real time, at the least duration Run takes, every port reads the device's delays: the capture starts
// take what they take on this machine, which the least leaves room for. At a load average of 23-40 they took
// 103 ms a port, and the joins went out 2.94 s (19 ports) and 6.25 s (49 ports) into the traffic, past the
// 6 s that a least without margins named for 49 ports.
class JoinLeaveAtTheLeastInRealTime : public JoinLeavePairs,
                                      public testing::WithParamInterface<std::vector<std::uint8_t>>
{
};

} // namespace

// The joins go out after the delay after the start (1 s here) and the capture start of every test port,
// the leaves after the capture starts alone. The least duration Run takes allows each capture start its
// 100 ms pause and 20 ms more (the call and a late wake-up on a busy machine), and the traffic half a second
// past the reports: 4 s for 18 hosts on 19 ports (3.28 s to the joins), 8 s for 41 hosts on 49 ports
// (6.88 s) and 5 s for 16 hosts on 24 ports (3.88 s). Capture starts that take all of it leave every port
// reading the device's delays.
TEST_F(JoinLeavePairs, MeasuresEveryPortAtTheLeastDuration)
{
    constexpr std::chrono::milliseconds kBusyCaptureStart = 20ms; // beyond the pause
    struct Layout
    {
        const char *name;
        std::vector<std::uint8_t> hostCounts;
        std::uint32_t least; // seconds
    };
    const Layout layouts[] = {
        {"one pair of 18 hosts", {18}, 4},
        {"eight pairs, 41 hosts", {5, 5, 5, 5, 5, 5, 5, 6}, 8},
        {"eight pairs of two hosts", std::vector<std::uint8_t>(8, 2), 5},
    };
    for (const Layout &layout : layouts) {
        const std::size_t hosts = hostTotal(layout.hostCounts);
        SCOPED_TRACE(layout.name);
        const std::uint32_t least =
            CIGMPTestPlan::LeastJoinLeaveDuration(1, hosts + layout.hostCounts.size(), true);
        EXPECT_EQ(least, layout.least);
        ASSERT_NO_FATAL_FAILURE(layOutPairs(layout.hostCounts, least));
        CDlgJoinLeave page;
        const SlowCaptureStarts slow(*clock, plan, kBusyCaptureStart, {.joins = true, .leaves = true});
        ASSERT_TRUE(report.PerformJoinLeaveDelayTest()) << logText();
        EXPECT_EQ(hostCells(page, CDlgJoinLeave::kJoinColumn), each(hosts, "7.00 ms")) << logText();
        EXPECT_EQ(hostCells(page, CDlgJoinLeave::kLeaveColumn), each(hosts, "11.00 ms")) << logText();
        EXPECT_EQ(log.filter(QStringLiteral("after the traffic started")).size(), 0) << logText();
        EXPECT_FALSE(report.Results.JoinsUnmeasured.Any() || report.Results.LeavesUnmeasured.Any());
        stopSimulator();
    }
}

// In real time the capture starts take what the machine gives them: at the least duration Run takes, an
// ordinary machine measures every port (18 hosts on 19 ports: the joins about 2.9 s into 4 s of traffic; 41
// hosts on 49 ports: 6.3 s into 8 s). A machine too busy for the least's margin must still show no figure
// the device did not give: the reports it sent after the traffic read n/a, and the run says so.
TEST_P(JoinLeaveAtTheLeastInRealTime, MeasuresEveryPortOrTellsWhyNot)
{
    const std::vector<std::uint8_t> &hostCounts = GetParam();
    const std::size_t hosts = hostTotal(hostCounts);
    const std::uint32_t least = CIGMPTestPlan::LeastJoinLeaveDuration(1, hosts + hostCounts.size(), true);
    ASSERT_NO_FATAL_FAILURE(layOutPairs(hostCounts, least, Time::Real));
    CDlgJoinLeave page;
    ASSERT_TRUE(report.PerformJoinLeaveDelayTest()) << logText();
    const auto expectMeasuredOrTold = [&](int column, const char *delay, const UtReportsAfterTraffic &late) {
        const QStringList cells = hostCells(page, column);
        if (late.Trials == 0) {
            EXPECT_EQ(cells, each(hosts, delay)) << logText();
            return;
        }
        std::cout << "The capture starts outran the least's margin: " << logText();
        EXPECT_EQ(cells.size(), qsizetype(hosts)) << logText();
        EXPECT_TRUE(cells.contains(QStringLiteral("n/a"))) << logText();
        for (const QString &cell : cells)
            EXPECT_TRUE(cell == QLatin1String(delay) || cell == QLatin1String("n/a")) << logText();
    };
    expectMeasuredOrTold(CDlgJoinLeave::kJoinColumn, "7.00 ms", report.Results.JoinsUnmeasured.AfterTraffic);
    expectMeasuredOrTold(CDlgJoinLeave::kLeaveColumn, "11.00 ms",
                         report.Results.LeavesUnmeasured.AfterTraffic);
}

INSTANTIATE_TEST_SUITE_P(Layouts, JoinLeaveAtTheLeastInRealTime,
                         testing::Values(std::vector<std::uint8_t>{18},
                                         std::vector<std::uint8_t>{5, 5, 5, 5, 5, 5, 5, 6}),
                         [](const testing::TestParamInfo<std::vector<std::uint8_t>> &info) {
                             return std::to_string(hostTotal(info.param)) + "HostsOn" +
                                    std::to_string(hostTotal(info.param) + info.param.size()) + "Ports";
                         });

// Capture starts slower than the least allows (a busy machine) send the measured reports after the traffic
// has ended: every delay of that measurement reads n/a, and the trial's log tells which reports went out
// when against the traffic's end, and the duration that sends them within it, how long before its end (for
// leaves, the leave delay it then surely reads); the run's end is told it too.
// Eight pairs of two hosts at the least, 5 s: each capture start 100 ms slower puts the joins 5.8 s into
// the traffic, 150 ms slower the leaves 6 s into theirs.
TEST_F(JoinLeavePairs, TellsWhyReportsAfterTheTrafficMeasureNothing)
{
    struct Case
    {
        bool joins;
        std::chrono::milliseconds slower;
        const char *line; // the log's, as a pattern
    };
    const Case cases[] = {
        {true, 100ms,
         "^\\* Join delay: the joins went out 5\\.8\\d s after the traffic started, after its 5 s had ended, "
         "and read n/a\\. A Test Duration of 7 s sends joins this late 1[12]\\d\\d ms before its traffic "
         "ends; a device slower than that needs a longer one\\. Ports: \\(.+\\)\\.\n$"},
        {false, 150ms,
         "^\\* Leave delay: the leaves went out 6\\.0\\d s after the traffic started, after its 5 s had "
         "ended, and read n/a\\. A Test Duration of 7 s sends leaves this late within its traffic and surely "
         "reads a leave delay of 9\\d\\d ms; a device slower than that needs a longer one\\. Ports: "
         "\\(.+\\)\\.\n$"},
    };
    const std::vector<std::uint8_t> hostCounts(8, 2);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.joins ? "joins" : "leaves");
        ASSERT_NO_FATAL_FAILURE(layOutPairs(hostCounts, 5));
        ASSERT_EQ(CIGMPTestPlan::LeastJoinLeaveDuration(1, 24, true), 5u);
        CDlgJoinLeave page;
        const SlowCaptureStarts slow(*clock, plan, c.slower, {.joins = c.joins, .leaves = !c.joins});
        ASSERT_TRUE(report.PerformJoinLeaveDelayTest()) << logText();
        EXPECT_EQ(hostCells(page, CDlgJoinLeave::kJoinColumn), each(16, c.joins ? "n/a" : "7.00 ms"))
            << logText();
        EXPECT_EQ(hostCells(page, CDlgJoinLeave::kLeaveColumn), each(16, c.joins ? "11.00 ms" : "n/a"))
            << logText();
        EXPECT_EQ(log.filter(QRegularExpression(QString::fromLatin1(c.line))).size(), 1) << logText();
        EXPECT_EQ(log.filter(QStringLiteral("after the traffic started")).size(), 1) << logText();
        const UtReportsAfterTraffic &late =
            (c.joins ? report.Results.JoinsUnmeasured : report.Results.LeavesUnmeasured).AfterTraffic;
        EXPECT_EQ(late.Trials, 1u);
        EXPECT_EQ(late.Duration, 5u);
        EXPECT_FALSE((c.joins ? report.Results.LeavesUnmeasured : report.Results.JoinsUnmeasured).Any());
        report.Results.ClearResultRecord();
        stopSimulator();
    }
}

// Two sources to one group; (2,2) admits only (2,1), (2,3) excludes it. A device without source filtering
// forwards both sources to both hosts.
TEST_F(ProceduresEndToEnd, SourceFilterVerdictFollowsTheDevice)
{
    for (const bool filtering : {true, false}) {
        SCOPED_TRACE(filtering);
        SimConfig config;
        config.device.sourceFiltering = filtering;
        report.Results.ClearResultRecord();
        start(config);
        setUpSourceFilter({"239.2.2.2"}, {{"(  1, 2,2) - QM-M13", {{"239.2.2.2", 1, {"192.168.2.1"}}}},
                                          {"(  1, 2,3) - QM-M13", {{"239.2.2.2", 2, {"192.168.2.1"}}}}});
        ASSERT_TRUE(report.PerformSourceFilterTest()) << logText();
        ASSERT_EQ(report.Results.Filter.size(), 1u);
        EXPECT_EQ(report.Results.Filter[0].Texts.front(),
                  filtering ? "Group 239.2.2.2 Test Result: Pass" : "Group 239.2.2.2 Test Result: Failed")
            << logText();
        EXPECT_EQ(report.FilterPage->Cell(12, CReportFilter::kVerdictColumn), filtering ? "Pass" : "Fail");
        stopSimulator();
    }
}

namespace {

// The words of the PDF on the line of the first word with this text (same page, overlapping heights).
QStringList pdfLineOf(const PdfReadBack &pdf, const QString &text)
{
    const PdfWord *anchor = pdf.find(text);
    QStringList line;
    for (const PdfWord &word : pdf.Words) {
        if (anchor && word.Page == anchor->Page && word.Top < anchor->Bottom && word.Bottom > anchor->Top)
            line << word.Text;
    }
    return line;
}

} // namespace

// Three trials, and the device drops the source (2,1) in the second only. The group that needs (2,1)
// fails for good: the grid, the log and both reports say so; its counts are those of the last trial.
// Each trial's block on the counter page gives that trial's own verdict. The group that needs only
// (3,1) passes every trial.
TEST_F(ProceduresEndToEnd, SourceFilterGroupPassesOnlyWhenItPassedEveryTrial)
{
    start();
    const QString first = addressOf(0);
    const QString second = addressOf(4);
    setUpSourceFilter({"239.2.2.2", "239.2.2.3"},
                      {{"(  1, 2,2) - QM-M13", {{"239.2.2.2", 1, {first}}, {"239.2.2.3", 1, {second}}}},
                       {"(  1, 2,3) - QM-M13", {{"239.2.2.2", 2, {first}}, {"239.2.2.3", 1, {second}}}}});
    plan.NumberOfTrials = 3;
    const std::uint32_t dropped = hostOrderAddressOf(0);
    EngineHost::instance().appendLog = [this, dropped](const QString &text) {
        log << text;
        if (text.contains(QStringLiteral("Test Trail - 2,")))
            server->setSourceDropped(dropped, true);
        else if (text.contains(QStringLiteral("Test Trail - 3,")))
            server->setSourceDropped(dropped, false);
    };
    ASSERT_TRUE(report.PerformSourceFilterTest()) << logText();

    // One block per (trial, group) on the counter page, with the trial's own verdict in its last row.
    const QString pass = QStringLiteral("Pass");
    const QString failed = QStringLiteral("Failed");
    const QStringList verdicts{pass, pass, failed, pass, pass, pass};
    ASSERT_EQ(report.Results.Filter.size(), std::size_t(verdicts.size()));
    for (int block = 0; block < verdicts.size(); ++block) {
        SCOPED_TRACE(block);
        const UtV3FilterCounterResult &result = report.Results.Filter[std::size_t(block)];
        const QString line =
            QStringLiteral("Group %1 Test Result: %2")
                .arg(block % 2 == 0 ? QStringLiteral("239.2.2.2") : QStringLiteral("239.2.2.3"),
                     verdicts[block]);
        EXPECT_EQ(result.Texts.front(), line) << logText();
        EXPECT_EQ(report.CounterPage->List->GetItemText(int(result.LastRow), 0), line);
        EXPECT_EQ(report.CounterPage->RowColor(int(result.LastRow)),
                  verdicts[block] == pass ? CTestReportDlg::kPassColor : CTestReportDlg::kFailColor);
        // A block lists its own trial's failures only.
        EXPECT_EQ(result.Texts.size() > 1, verdicts[block] == failed) << result.Texts.join("").toStdString();
    }
    EXPECT_TRUE(report.Results.Filter[2].Texts.join("").contains(" failed due to multicast packet loss"));
    // The log's verdicts cover the trials so far.
    EXPECT_EQ(log.count(QStringLiteral("Pass!\n")), 4) << logText();
    EXPECT_EQ(log.count(QStringLiteral("* Group 239.2.2.2 failed in trial 2 \n")), 1) << logText();

    // Group 1 owns rows 12 and 13, group 2 rows 14 and 15; nothing is written past them.
    const CReportFilter &page = *report.FilterPage;
    EXPECT_EQ(page.Cell(12, CReportFilter::kVerdictColumn), "Fail");
    EXPECT_EQ(page.Cell(14, CReportFilter::kVerdictColumn), "Pass");
    EXPECT_EQ(page.Grid->GetRowCount(), 16);
    // The last trial's counts in group 1: (2,2) got all of (2,1) again, (2,3) all of (3,1).
    const std::uint64_t sent = plan.SourcePorts[0].TxFrames;
    ASSERT_GT(sent, 0u);
    EXPECT_EQ(std::uint64_t{page.Records[0].RxMulticast[0]}, sent); // a packed record: read by value
    EXPECT_EQ(std::uint64_t{page.Records[0].RxMulticast[1]}, std::uint64_t{plan.SourcePorts[1].TxFrames});
    EXPECT_EQ(page.MulticastData[0], double(sent));

    const Exported reports = exportReports();
    const QJsonObject sheet = xlsSheetWithCell(reports.xls, ReportPage::kColumnTitleRow,
                                               CReportFilter::kVerdictColumn, QStringLiteral("Test Result"));
    EXPECT_EQ(xlsCell(sheet, 12, CReportFilter::kVerdictColumn).at(3).toString(), "Fail");
    EXPECT_EQ(xlsCell(sheet, 14, CReportFilter::kVerdictColumn).at(3).toString(), "Pass");
    EXPECT_TRUE(pdfLineOf(reports.pdf, QStringLiteral("239.2.2.2")).contains(QStringLiteral("Fail")));
    EXPECT_FALSE(pdfLineOf(reports.pdf, QStringLiteral("239.2.2.2")).contains(QStringLiteral("Pass")));
    EXPECT_TRUE(pdfLineOf(reports.pdf, QStringLiteral("239.2.2.3")).contains(QStringLiteral("Pass")));
}

// Join/Leave, then Source Filter on the same group in one run: the sources of Join/Leave joined the
// group too, and left it, so the source port receives nothing of the other source's traffic.
TEST_F(ProceduresEndToEnd, JoinLeaveLeavesEveryMembershipBeforeTheNextTest)
{
    start();
    CDlgJoinLeave page;
    planJoinLeave();
    plan.IgmpVersion = 3;
    ASSERT_TRUE(report.PerformJoinLeaveDelayTest()) << logText();

    const QString first = addressOf(0);
    const QString second = addressOf(4);
    setUpSourceFilter({"239.1.1.1"}, {{"(  1, 2,2) - QM-M13", {{"239.1.1.1", 1, {first, second}}}},
                                      {"(  1, 2,3) - QM-M13", {{"239.1.1.1", 1, {first, second}}}}});
    ASSERT_TRUE(report.PerformSourceFilterTest()) << logText();
    EXPECT_EQ(report.Results.Filter.back().Texts.front(), "Group 239.1.1.1 Test Result: Pass") << logText();
    const int source = LookupPortIndex(1, g_Session.PortIndex, 2, 1);
    ASSERT_GE(source, 0);
    EXPECT_GT(std::uint64_t{plan.SourcePorts[1].TxFrames}, 0u);
    EXPECT_EQ(std::uint64_t{g_Session.PortStates[std::size_t(source)].RxCountA}, 0u) << logText();
}

// The reports after a run, with no module window opened before: the controller's row of slot 1 is the
// chassis' own in both, and no module's model or serial turns up in another row.
TEST_F(ProceduresEndToEnd, ReportsShowTheChassisAsItReportsItself)
{
    start();
    setUpSourceFilter({"239.2.2.2"}, {{"(  1, 2,2) - QM-M13", {{"239.2.2.2", 1, {addressOf(0)}}}}});
    ASSERT_TRUE(report.PerformSourceFilterTest()) << logText();

    const Exported reports = exportReports();
    const QJsonArray sheets = reports.xls[QStringLiteral("sheets")].toArray();
    ASSERT_FALSE(sheets.isEmpty());
    const QJsonObject chassis = sheets[0].toObject();
    EXPECT_EQ(xlsCell(chassis, 1, 0).at(3).toString(), "1");
    EXPECT_EQ(xlsCell(chassis, 1, 1).at(3).toString(), "QM-C4");
    EXPECT_EQ(xlsCell(chassis, 1, 7).at(3).toString(), "CB1001");
    EXPECT_EQ(xlsCell(chassis, 4, 7).at(3).toString(), "SN0010401");
    EXPECT_TRUE(pdfLineOf(reports.pdf, QStringLiteral("CB1001")).contains(QStringLiteral("QM-C4")));
    EXPECT_EQ(std::count_if(reports.pdf.Words.begin(), reports.pdf.Words.end(),
                            [](const PdfWord &word) { return word.Text == QStringLiteral("SN0010401"); }),
              1);
}
