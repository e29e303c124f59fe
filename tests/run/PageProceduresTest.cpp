// The Group Capacity, Join/Leave delay and Source Filter procedures in virtual time against the
// recording server, with their test pages showing the results.
#include "RecordedProcedureTest.h"
#include "reports/CounterLog.h"
#include "reports/ReportFilter.h"
#include "run/TestReportDlg.h"
#include "testpages/DlgCapacity.h"
#include "testpages/DlgJoinLeave.h"

#include <QLabel>
#include <QTableWidget>

namespace {

using namespace std::chrono_literals;

// Group Capacity against the recording server, with the device's counters coming from two hooks:
// the log hook keeps the count of the latest join line, and the counters hook gives each host that
// many frames, capped at tableSize, or monitorFrames on a monitor port.
class CapacityProcedureTest : public RecordedProcedureTest
{
protected:
    void SetUp() override
    {
        RecordedProcedureTest::SetUp();
        page = std::make_unique<CDlgCapacity>();
        plan.TestType = TestCapacity;
        // Counts tried: 10, then 30; the next, 50, is above MaxGroups 45, so a run where every
        // step passes ends at 30.
        plan.InitialGroups = 10;
        plan.GroupStep = 20;
        plan.MaxGroups = 45;
        // The counters the device leaves: the hosts get one frame per joined group up to the table size.
        EngineHost::instance().appendLog = [this](const QString &text) {
            log << text;
            unsigned groups = 0, trial = 0;
            // Only a join line fills both numbers and sets joined; any other line, the leave line
            // among them, matches fewer and leaves joined as it was.
            if (std::sscanf(text.toLatin1().constData(),
                            "============     Number of  Group %u  joined in trail - %u", &groups,
                            &trial) == 2)
                joined = groups;
        };
        report.CountersRead = [this] {
            // Each read sets every host's RxCountA, so a step passes while its count fits the
            // table: with table 20, the step of 30 gets 20 frames and fails.
            for (const UtTestPort &host : plan.HostPorts)
                g_Session.PortStates[host.PortIndex].RxCountA =
                    host.Monitor ? monitorFrames : std::min(joined, tableSize);
        };
    }

    std::unique_ptr<CDlgCapacity> page;
    uint32_t joined = 0;
    // 1000 is above every count tried, so by default every step passes.
    uint32_t tableSize = 1000;
    // Frames the monitor port receives: 0 lets a step pass, while the third case below shows a
    // single frame failing it.
    uint64_t monitorFrames = 0;
};

} // namespace

TEST_F(CapacityProcedureTest, StepsUpToTheMaximumAndLeavesTheLastCountRun)
{
    // The frame size given here goes into the plan, as the next check shows.
    ASSERT_TRUE(report.PerformCapacityTest(128));
    EXPECT_EQ(plan.FrameSize, 128);
    EXPECT_EQ(report.Results.Ran[TestCapacity], 1);
    EXPECT_EQ(log.filter("joined in trail").size(), 2);
    EXPECT_TRUE(log.contains("============     Number of  Group 10  joined in trail - 1 ===========\n"));
    EXPECT_TRUE(log.contains("============     Number of  Group 30  joined in trail - 1 ===========\n"));
    EXPECT_TRUE(log.contains("============     Number of  Group 30  Leave in trail - 1 ===========\n"));
    // A host's log row shows the count of the last passing step.
    EXPECT_TRUE(log.contains("* (  1, 2,2)       --      30\n"));
    EXPECT_EQ(log.back(), "* Finish Group Capacity Test ...\n");
    EXPECT_EQ(page->CapacityLabel->text(), "30");
    // The page's grid: pair 1 with its two hosts, then pair 2 with its host.
    EXPECT_EQ(page->ResultGrid->item(0, 0)->text(), "Test Pair -1");
    EXPECT_EQ(page->ResultGrid->item(1, 0)->text(), "(  1, 2,2)");
    // The grid's count cell ends with a space.
    EXPECT_EQ(page->ResultGrid->item(1, 1)->text(), "30 ");
    // Row 3, because pair 1's title and its two hosts take rows 0 to 2.
    EXPECT_EQ(page->ResultGrid->item(3, 0)->text(), "Test Pair -2");
    EXPECT_TRUE(report.Results.Counters[UtResultSet::MixedClass].empty());
    EXPECT_FALSE(report.TxStopTimer.isActive());
}

TEST_F(CapacityProcedureTest, FirstFailingStepEndsTheTrialAndKeepsTheLabel)
{
    struct Case
    {
        const char *name;
        uint32_t tableSize;
        uint64_t monitorFrames;
        const char *label;
        const char *leaveLine;
    };
    // Each case ends the trial at its first failing step: the label keeps the last passing count,
    // or n/a if none passed, and the leave line names the failing count. Table 20: 10 passes, 30
    // gets 20 frames and fails, so the label reads 10 and the leave is at 30.
    const Case cases[] = {
        {"the table holds 20 groups", 20, 0, "10", "Number of  Group 30  Leave"},
        {"the first step fails", 5, 0, "n/a", "Number of  Group 10  Leave"},
        {"one frame on the monitor port", 1000, 1, "n/a", "Number of  Group 10  Leave"},
    };
    // Makes (2,3) the monitor port, so its counters come from monitorFrames instead of the joined
    // count.
    plan.HostPorts[1].Monitor = 1; // (2,3)
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case, so the check after the loop sees only the last case's log.
        log.clear();
        tableSize = c.tableSize;
        monitorFrames = c.monitorFrames;
        ASSERT_TRUE(report.PerformCapacityTest(64));
        EXPECT_EQ(page->CapacityLabel->text(), c.label);
        EXPECT_EQ(log.filter(c.leaveLine).size(), 1) << log.join("").toStdString();
    }
    // From the last case: the monitor port's one frame, marked as the monitor port.
    EXPECT_TRUE(log.contains("* (  1, 2,3)       --      1\t\t==>Mornitor Port\n"));
}

// A run the chassis refuses after the previous one passed: the label and the grid both show the refused
// run, with no count of the run before.
TEST_F(CapacityProcedureTest, RefusedRunClearsTheLabelAndTheGridTogether)
{
    ASSERT_TRUE(report.PerformCapacityTest(64));
    ASSERT_EQ(page->CapacityLabel->text(), "30");
    ASSERT_EQ(page->ResultGrid->item(1, 1)->text(), "30 ");

    // From here the server answers 0 to the auto ARP reply call and 1 to every other call, and the
    // second run fails.
    server->setAnswer(
        [](const RecordedCall &call) { return call.op == Op::Kv_TQModule_StartAutoARPReply ? 0 : 1; });
    EXPECT_FALSE(report.PerformCapacityTest(64));
    EXPECT_EQ(page->CapacityLabel->text(), "n/a");
    EXPECT_EQ(page->ResultGrid->item(0, 0)->text(), "Test Pair -1");
    EXPECT_EQ(page->ResultGrid->item(1, 0)->text(), "(  1, 2,2)");
    // Rows 1, 2 and 4 are the three hosts' count cells; row 3 is pair 2's title.
    for (const int row : {1, 2, 4})
        EXPECT_EQ(page->ResultGrid->item(row, 1)->text(), "") << row;
}

TEST_F(CapacityProcedureTest, EmptyRangeOrNoTrials)
{
    // 50 is above the maximum 45, so no count is tried: no join, a leave line with count 0, and no
    // capacity.
    plan.InitialGroups = 50;
    ASSERT_TRUE(report.PerformCapacityTest(64));
    EXPECT_TRUE(log.filter("joined in trail").isEmpty());
    EXPECT_TRUE(log.contains("============     Number of  Group 0  Leave in trail - 1 ===========\n"));
    EXPECT_EQ(page->CapacityLabel->text(), "n/a");

    log.clear();
    // With no trials not even the leave runs, yet the finish line is still logged.
    plan.NumberOfTrials = 0;
    ASSERT_TRUE(report.PerformCapacityTest(64));
    EXPECT_TRUE(log.filter("in trail").isEmpty());
    EXPECT_EQ(log.back(), "* Finish Group Capacity Test ...\n");
}

// A step of 0 (the page refuses it) runs the first count once instead of for ever.
TEST_F(CapacityProcedureTest, StepZeroRunsOneCount)
{
    plan.GroupStep = 0;
    // The first count, 10, is taken once and the trial stops there.
    ASSERT_TRUE(report.PerformCapacityTest(64));
    EXPECT_EQ(log.filter("joined in trail").size(), 1);
    EXPECT_EQ(page->CapacityLabel->text(), "10");
}

TEST_F(CapacityProcedureTest, DemoCountersPassEveryStep)
{
    // In demo mode the counters hook is dropped and the counters are made up, one frame per group
    // at the last step of 30.
    demo = true;
    report.CountersRead = nullptr;
    plan.HostPorts[1].Monitor = 1;
    ASSERT_TRUE(report.PerformCapacityTest(64));
    EXPECT_EQ(page->CapacityLabel->text(), "30");
    const UtPortCounters &host = g_Session.PortCounters[1];
    EXPECT_EQ(v(host.Bucket64), 30u);
    EXPECT_EQ(v(host.NormalSize), 30u);
    // Each counted frame adds 68 bytes: 30 frames make 2040.
    EXPECT_EQ(v(host.RxBytes), 68u * 30);
    // PortStates[2] is (2,3), made the monitor port above, and it receives nothing.
    EXPECT_EQ(v(g_Session.PortStates[2].RxCountA), 0u) << "the monitor port";
    EXPECT_EQ(v(g_Session.PortCounters[0].TxPackets), 30u) << "a source";
}

namespace {

// Join/Leave delay with both measurements (MeasureFlags 1 measures only the join, 0 neither), a
// 4-second duration whose first second is the delay after the start, and each host's stamps
// written by the TimeStampsArrived hook whenever a measurement's stamps arrive.
class JoinLeaveProcedureTest : public RecordedProcedureTest
{
protected:
    void SetUp() override
    {
        RecordedProcedureTest::SetUp();
        page = std::make_unique<CDlgJoinLeave>();
        plan.TestType = TestJoinLeave;
        plan.MeasureFlags = 3;
        plan.TestDuration = 4;
        plan.DelayAfterStart = 1;
        report.TimeStampsArrived = [this](bool join) { setStamps(join ? joinDelaysUs : leaveDelaysUs); };
    }

    // Stamps of the hosts (port indexes 1, 2, 5) with these delays in microseconds (0: no answer).
    void setStamps(const std::vector<double> &delaysUs)
    {
        const uint8_t hosts[] = {1, 2, 5};
        for (size_t i = 0; i < std::size(hosts); ++i) {
            UtDelayStamp &stamp = g_Session.DelayStamps[hosts[i]];
            stamp.TxStamp = 1000;
            // Stamps count 40 ns ticks from a Tx of 1000, rounded to the nearest tick: 1004 us is
            // 25100 ticks, Rx 26100; 2000 us gives Rx 51000, hex C738; a delay of 0 leaves Rx
            // equal to Tx.
            stamp.RxStamp = uint32_t(1000 + delaysUs[i] / 0.04 + 0.5);
        }
    }

    std::unique_ptr<CDlgJoinLeave> page;
    std::vector<double> joinDelaysUs = {1004, 1006, 1009};
    // The middle host's 0 is its missing leave; the other two average 2500 us, shown as 2.50 ms.
    std::vector<double> leaveDelaysUs = {2000, 0, 3000};
};

} // namespace

TEST_F(JoinLeaveProcedureTest, DelaysOfBothMeasurements)
{
    ASSERT_TRUE(report.PerformJoinLeaveDelayTest());
    EXPECT_EQ(plan.FrameSize, 64);
    EXPECT_EQ(report.Results.Ran[TestJoinLeave], 1);
    EXPECT_EQ(status.front(), key("Check_Link"));
    // Truncated, not rounded: 1.0063 ms.
    EXPECT_EQ(page->JoinAverageLabel->text(), "1.00 ms");
    EXPECT_TRUE(log.contains("* Average Join Group Delay  :   1.00  ms \n"));
    // The cells of 1006 and 1009 us both show 1.01, so each host's cell rounds where the average
    // cuts; join cells end with a space, leave cells do not.
    EXPECT_EQ(page->ResultGrid->item(1, 1)->text(), "1.00 ms ");
    EXPECT_EQ(page->ResultGrid->item(2, 1)->text(), "1.01 ms ");
    EXPECT_EQ(page->ResultGrid->item(4, 1)->text(), "1.01 ms ");
    // The leave without an answer shows n/a and stays out of the average.
    EXPECT_EQ(page->ResultGrid->item(2, 2)->text(), "n/a");
    EXPECT_EQ(page->ResultGrid->item(1, 2)->text(), "2.00 ms");
    EXPECT_EQ(page->LeaveAverageLabel->text(), "2.50 ms");
    // The unanswered leave logs its stamps in hex: Tx and Rx both 1000.
    EXPECT_TRUE(log.contains("* (  1, 2,3)       --      n/a, ,TX : 3E8   ,  RX:  3E8 \n"));
    // Rx 51000, hex C738, lies 50000 ticks, 2000 us, after Tx.
    EXPECT_TRUE(log.contains("* (  1, 2,2)       --      2.00 ms ,TX : 3E8   ,  RX:  C738\n"));
    EXPECT_EQ(log.filter("Test Trail - 1").size(), 1);
    // Then every port leaves, the sources too, which the leave measurement left joined.
    EXPECT_EQ(log.mid(log.size() - 2),
              (QStringList{"* Finish Leave Group Delay Test...\n", "* Leave Group...\n\n"}));
    // Join: the delay after the start, then three one-second waits; leave: one wait of three seconds.
    const auto &waits = clock.waits();
    // The join's waits last one second each, so only these two last three seconds.
    EXPECT_EQ(std::count(waits.begin(), waits.end(), 3000ms), 2) << "the leave wait and the pause after it";
}

// A delay reads as the stamps' difference modulo the 32-bit counter's wrap, where the capture could have
// seen it, and as "n/a", out of the average, where it could not: a first frame ahead of its join (a group
// forwarded already), a last frame at the capture's end (traffic still flowing), also in a capture that
// runs longer than the counter takes to wrap.
TEST_F(JoinLeaveProcedureTest, ShowsADelayOnlyWhereTheCaptureCouldSeeIt)
{
    // At 40 ns a tick the 32-bit counter wraps after about 171.8 s, so the 300-second cases
    // capture past a wrap while the 4-second ones do not.
    constexpr uint32_t kMs = 25'000; // 40 ns ticks
    // 12500 ticks below the wrap: adding kMs carries Rx past it to 12499, and Rx minus Tx modulo
    // 2^32 is still 25000, 1.00 ms.
    constexpr uint32_t kNearTheWrap = UINT32_MAX - kMs / 2;
    struct Case
    {
        const char *name;
        bool join;
        uint32_t duration; // seconds, the first of them before the capture
        uint32_t tx;
        uint32_t rx;
        const char *shown;
    };
    // With a 4-second duration the capture runs 3000 ms after its first second: a leave whose Rx
    // is 2990 ms past Tx shows, one 3000 ms past is the capture's end and reads n/a; the
    // 300-second counterpart puts Rx 299 s past Tx, taken modulo 2^32.
    const Case cases[] = {
        {"a join across the wrap", true, 4, kNearTheWrap, kNearTheWrap + kMs, "1.00 ms "},
        {"a join's first frame a tick ahead of it", true, 4, 5 * kMs, 5 * kMs - 1, "n/a"},
        {"a join's first frame 100 ms ahead of it, the capture longer than the wrap", true, 300, 200 * kMs,
         100 * kMs, "n/a"},
        {"a join, the capture longer than the wrap", true, 300, 200 * kMs, 201 * kMs, "1.00 ms "},
        {"a leave across the wrap", false, 4, kNearTheWrap, kNearTheWrap + kMs, "1.00 ms"},
        {"a leave that ended well before the capture", false, 4, kMs, 2991 * kMs, "2990.00 ms"},
        {"a leave's last frame as the capture stopped", false, 4, kMs, 3001 * kMs, "n/a"},
        {"a leave's last frame as the capture stopped, the capture longer than the wrap", false, 300, kMs,
         uint32_t(kMs + 299'000 * std::uint64_t(kMs)), "n/a"},
        {"a leave, the capture longer than the wrap", false, 300, 200 * kMs, 201 * kMs, "1.00 ms"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        plan.TestDuration = c.duration;
        // Both measurements get the usual stamps; in the measurement this case tests, every host's
        // stamps are then replaced by the case's Tx and Rx.
        report.TimeStampsArrived = [&](bool join) {
            setStamps(join ? joinDelaysUs : leaveDelaysUs);
            if (join == c.join) {
                for (const uint8_t host : {1, 2, 5})
                    g_Session.DelayStamps[host] = {0, c.tx, c.rx, 0};
            }
        };
        ASSERT_TRUE(report.PerformJoinLeaveDelayTest());
        const int column = c.join ? CDlgJoinLeave::kJoinColumn : CDlgJoinLeave::kLeaveColumn;
        EXPECT_EQ(page->ResultGrid->item(1, column)->text(), c.shown);
        const QLabel *average = c.join ? page->JoinAverageLabel : page->LeaveAverageLabel;
        // The average label reads N/A in capitals where the cell reads n/a, and drops the join
        // cell's trailing space.
        EXPECT_EQ(average->text(), c.shown == QStringLiteral("n/a") ? "N/A" : QString(c.shown).trimmed());
        // An unseen join logs only n/a; an unseen leave adds its stamps in upper-case hex.
        const QString notSeen =
            c.join
                ? QStringLiteral("* (  1, 2,2)       --      n/a\n")
                : QString::asprintf("* (  1, 2,2)       --      n/a, ,TX : %X   ,  RX:  %X \n", c.tx, c.rx);
        EXPECT_EQ(log.contains(notSeen), c.shown == QStringLiteral("n/a")) << log.join("").toStdString();
        // The other measurement reads as ever.
        EXPECT_EQ(page->ResultGrid->item(1, c.join ? CDlgJoinLeave::kLeaveColumn : CDlgJoinLeave::kJoinColumn)
                      ->text(),
                  c.join ? "2.00 ms" : "1.00 ms ");
    }
}

TEST_F(JoinLeaveProcedureTest, NoValidDelayShowsNA)
{
    // Every join stamp then has Rx equal to Tx, so no join delay is valid; flags 1 leaves the
    // leave unmeasured.
    joinDelaysUs = {0, 0, 0};
    plan.MeasureFlags = 1;
    ASSERT_TRUE(report.PerformJoinLeaveDelayTest());
    EXPECT_EQ(page->JoinAverageLabel->text(), "N/A");
    EXPECT_TRUE(log.contains("* Average Join Group Delay  :   N/A  \n"));
    EXPECT_TRUE(log.contains("* (  1, 2,2)       --      n/a\n"));
    // The unmeasured leave's label reads lower-case n/a, unlike the N/A of a measurement with no
    // valid delay.
    EXPECT_EQ(page->LeaveAverageLabel->text(), "n/a") << "the leave is not measured";
}

TEST_F(JoinLeaveProcedureTest, NoMeasurementLeavesAndWaits)
{
    plan.MeasureFlags = 0;
    // Without a measurement, version 2 still sends the Leave Group and version 1 does not; the
    // start status of the leave test shows either way.
    for (const uint8_t version : {2, 1}) {
        SCOPED_TRACE(int(version));
        plan.IgmpVersion = version;
        log.clear();
        status.clear();
        ASSERT_TRUE(report.PerformJoinLeaveDelayTest());
        EXPECT_EQ(log.filter("* Leave Group...").size(), version == 2 ? 1 : 0);
        EXPECT_TRUE(status.contains("* Start Group Leave Delay Test"));
        EXPECT_TRUE(log.filter("Test Trail").isEmpty());
    }
    const auto &waits = clock.waits();
    // One three-second wait per run, 4 s less the 1 s delay, for each of the loop's two runs.
    EXPECT_EQ(std::count(waits.begin(), waits.end(), 3000ms), 2) << "the duration after the delay";
}

// A delay after the start above the duration waits nothing instead of some 2^32 seconds.
TEST_F(JoinLeaveProcedureTest, DelayAboveTheDurationWaitsNothing)
{
    plan.DelayAfterStart = 6;
    ASSERT_TRUE(report.PerformJoinLeaveDelayTest());
    // A wait of some 2^32 seconds in virtual time would leave the clock far past 30 s.
    EXPECT_LT(clock.now(), 30000ms);
}

TEST_F(JoinLeaveProcedureTest, StopDuringTheJoinWaitEndsTheTest)
{
    plan.TestDuration = 60;
    // Stop at 10 s of a 60-second duration: the test must end within the next two seconds and log
    // no average.
    clock.callAt(10000ms, [this] { run.RequestStop(); });
    EXPECT_FALSE(report.PerformJoinLeaveDelayTest());
    EXPECT_LT(clock.now(), 12000ms);
    EXPECT_TRUE(log.filter("Average").isEmpty());
}

TEST_F(JoinLeaveProcedureTest, DemoModeMakesUpTheStamps)
{
    demo = true;
    report.TimeStampsArrived = nullptr;
    int draw = 0;
    // 5250 ticks at 40 ns make 210 us.
    plan.Random = [&draw] { return (draw++ % 2) * 250; }; // tx 40000, rx 45250: 0.21 ms
    ASSERT_TRUE(report.PerformJoinLeaveDelayTest());
    EXPECT_EQ(page->JoinAverageLabel->text(), "0.21 ms");
    EXPECT_EQ(page->LeaveAverageLabel->text(), "0.61 ms");
}

namespace {

// Source Filter on IGMPv3 at 25 %: the counters hook gives host index 1 every frame the first
// source sent, index 2 every frame of the second, and index 5 strayFrames, whatever the group, so
// each host's filter decides whether those counts pass.
class SourceFilterProcedureTest : public RecordedProcedureTest
{
protected:
    void SetUp() override
    {
        RecordedProcedureTest::SetUp();
        plan.TestType = TestSourceFilter;
        plan.IgmpVersion = 3;
        plan.InitialRate = 25;
        setIp(g_Session.Ports[0].IPAddress, {10, 0, 0, 1});
        setIp(g_Session.Ports[4].IPAddress, {10, 0, 0, 5});
        filterGroups = {"232.1.1.1"};
        // (2,2) takes only 10.0.0.1, (2,3) everything but 10.0.0.1, (3,2) has no settings.
        filterHosts = {{"(  1, 2,2) - 53", {{"232.1.1.1", 1, {"10.0.0.1"}}}},
                       {"(  1, 2,3) - 53", {{"232.1.1.1", 2, {"10.0.0.1"}}}}};
        report.CountersRead = [this] {
            const uint64_t a = plan.SourcePorts[0].TxFrames;
            const uint64_t b = plan.SourcePorts[1].TxFrames;
            g_Session.PortStates[1].RxCountA = a;
            g_Session.PortStates[2].RxCountA = b;
            g_Session.PortStates[5].RxCountA = strayFrames;
        };
    }
    uint64_t strayFrames = 0;
};

} // namespace

TEST_F(SourceFilterProcedureTest, IsSourceExpectedByFilterMode)
{
    const UtTestPort &a = plan.SourcePorts[0];
    const UtTestPort &b = plan.SourcePorts[1];
    const UtTestPort &include = plan.HostPorts[0];
    const UtTestPort &exclude = plan.HostPorts[1];
    const UtTestPort &none = plan.HostPorts[2];
    // Include expects only a listed source, exclude only an unlisted one; a host or group with no
    // entry expects no source.
    EXPECT_TRUE(report.IsSourceExpected(a, include, "232.1.1.1"));
    EXPECT_FALSE(report.IsSourceExpected(b, include, "232.1.1.1"));
    EXPECT_FALSE(report.IsSourceExpected(a, exclude, "232.1.1.1"));
    EXPECT_TRUE(report.IsSourceExpected(b, exclude, "232.1.1.1"));
    EXPECT_FALSE(report.IsSourceExpected(a, none, "232.1.1.1")) << "no host entry";
    EXPECT_FALSE(report.IsSourceExpected(b, exclude, "232.1.1.2")) << "no group entry";
}

TEST_F(SourceFilterProcedureTest, GroupVerdictsTextsAndCells)
{
    filterGroups = {"232.1.1.1", "232.1.1.2"};
    // Seven stray frames on (3,2), which expects nothing, fail the first group.
    strayFrames = 7;
    report.FilterPage->FillReportGrid();
    ASSERT_TRUE(report.PerformSourceFilterTest());
    EXPECT_EQ(report.Results.Ran[TestSourceFilter], 1);
    EXPECT_EQ(plan.CurrentRate, 25.0);
    ASSERT_EQ(report.Results.Filter.size(), 2u);
    const UtV3FilterCounterResult &first = report.Results.Filter[0];
    ASSERT_EQ(first.Texts.size(), 2);
    EXPECT_EQ(first.Texts[0], "Group 232.1.1.1 Test Result: Failed");
    EXPECT_EQ(first.Texts[1], "* (  1, 3,2) failed to receive multicast pkt accidentally ==> 7 \n");
    // Header, group, both sources, the three hosts, then the verdict row.
    EXPECT_EQ(first.FirstRow, 0u);
    // Row 0 the header, 1 the group, 2 and 3 the sources, 4 to 6 the hosts, 7 the verdict; the
    // second group starts at 8.
    EXPECT_EQ(first.LastRow, 7u);
    EXPECT_EQ(report.CounterPage->CellText(1, 0), "Group - 232.1.1.1");
    EXPECT_EQ(report.CounterPage->CellText(7, 0), "Group 232.1.1.1 Test Result: Failed");
    EXPECT_EQ(report.CounterPage->RowColor(7), CTestReportDlg::kFailColor);
    // The second group has no settings: every host expects nothing, two got frames.
    const UtV3FilterCounterResult &second = report.Results.Filter[1];
    EXPECT_EQ(second.FirstRow, 8u);
    EXPECT_EQ(second.Texts.size(), 4);
    EXPECT_EQ(report.FilterPage->Cell(12, CReportFilter::kVerdictColumn), "Fail");
    EXPECT_EQ(report.FilterPage->Cell(15, CReportFilter::kVerdictColumn), "Fail");
    EXPECT_EQ(report.FilterPage->Cell(ReportPage::kRateRow, report.FilterPage->ValueColumn), "25.00");
    EXPECT_EQ(run.ReportRow, 15u) << "the last group's first row";
    EXPECT_EQ(log.filter("Rx Port         Expect RxPkts     RxPkts(Multicast)").size(), 2)
        << "one heading per group";
    EXPECT_EQ(log.back(), "* IGMP V3 Filter Test Complete...\n\n");
    // The traffic's stop timer is still running after this procedure, where Group Capacity leaves
    // it stopped.
    EXPECT_TRUE(report.TxStopTimer.isActive());
}

TEST_F(SourceFilterProcedureTest, PassingGroup)
{
    // With an empty include list, (3,2) expects nothing and, with no stray frames, gets nothing,
    // so every host of the group passes.
    filterHosts.push_back({"(  1, 3,2) - 53", {{"232.1.1.1", 1, {}}}}); // an include list naming no source
    report.FilterPage->FillReportGrid();
    ASSERT_TRUE(report.PerformSourceFilterTest());
    ASSERT_EQ(report.Results.Filter.size(), 1u);
    EXPECT_EQ(report.Results.Filter[0].Texts, QStringList{"Group 232.1.1.1 Test Result: Pass"});
    EXPECT_EQ(report.CounterPage->RowColor(7), CTestReportDlg::kPassColor);
    EXPECT_TRUE(log.contains("Pass!\n"));
    EXPECT_EQ(report.FilterPage->Cell(12, CReportFilter::kVerdictColumn), "Pass");
}

TEST_F(SourceFilterProcedureTest, EmptyGroupListStillLeaves)
{
    filterGroups.clear();
    std::vector<size_t> calls;
    // Even with no group the procedure still makes calls to the server, and version 3 makes more
    // of them than version 1.
    for (const uint8_t version : {3, 1}) {
        plan.IgmpVersion = version;
        server->clear();
        ASSERT_TRUE(report.PerformSourceFilterTest());
        calls.push_back(server->calls().size());
    }
    EXPECT_TRUE(report.Results.Filter.empty());
    EXPECT_GT(calls[0], calls[1]);
}

// The Source Filter page's stream settings go back when the procedure ends, normally or not, without
// waiting for timer 2: a run that starts within the test's duration finds the ports' own values.
TEST_F(SourceFilterProcedureTest, StreamSettingsGoBackWhenTheProcedureEnds)
{
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop);
        UtPortRecord &record = g_Session.Ports[0];
        // One saved entry for record 0 holding 7, 8 and 900: whether the run passes or starts with
        // a stop already requested, the record gets those values back and the saves are emptied.
        g_Session.PortSaves = {{0, 7, 8, 900}};
        record.StreamItemA = 0;
        record.StreamItemB = 1;
        record.StreamNumber = 100;
        run.StopRequested = stop ? 1 : 0;
        EXPECT_EQ(report.PerformSourceFilterTest(), !stop);
        EXPECT_TRUE(g_Session.PortSaves.empty());
        EXPECT_EQ(int(record.StreamItemA), 7);
        EXPECT_EQ(int(record.StreamItemB), 8);
        EXPECT_EQ(int(record.StreamNumber), 900);
    }
}
