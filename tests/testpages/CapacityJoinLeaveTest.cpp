// The Group Capacity and Join/Leave pages: their checks before a run, the copy into the test plan and
// the Capacity monitor-port list.
#include "PageFixture.h"

#include "controls/widgets/NumEdit.h"
#include "platform/ScriptedPrompter.h"
#include "testpages/DlgCapacity.h"
#include "testpages/DlgJoinLeave.h"

#include <QCheckBox>
#include <QComboBox>
#include <gtest/gtest.h>
#include <string>

namespace {

// Port order in the session is (1,2,1), (1,2,2), then (1,2,3) if asked, then (1,10,1) and (1,3,1);
// the monitor tests index LockedFlags by this order.
struct GroupPages : PageFixture
{
    // Pair 1: source (1,2,1), hosts (1,2,2) and, when asked, (1,2,3); (1,10,1) and (1,3,1) in no pair.
    explicit GroupPages(bool thirdHost = false)
    {
        lock(1, 2, 1, 1, 0);
        lock(1, 2, 2, 0, 1);
        if (thirdHost)
            lock(1, 2, 3, 0, 1);
        lock(1, 10, 1, 0, 0);
        lock(1, 3, 1, 0, 0);
        usePairs({1});
    }
    // Adds a port and records its session index under chassis, card and port, so lookups by that
    // triple find it.
    void lock(std::uint16_t chassis, std::uint8_t card, std::uint8_t port, std::uint8_t source,
              std::uint8_t host)
    {
        addPort(chassis, card, port, source, host);
        // The new port is the last one added, at PortCount - 1.
        g_Session.PortIndex[chassis][card][port] = std::int16_t(g_Session.PortCount - 1);
    }
    // The grid is refilled after ticking so the page's pair state takes the new tick.
    template <typename Page> void tickPairOne(Page &page)
    {
        page.PairChecked[1] = 1;
        page.FillPairGrid();
    }
    // Collects messages, so the checks below can show that a refusal pops up nothing.
    ScriptedPrompter prompter;
};

} // namespace

// The list leaves out the source (1,2,1) and sorts by text, so "(1, 10, 1)" comes before "(1, 2,
// 2)" because '1' sorts before '2'.
TEST(CapacityPage, MonitorListHoldsLockedNonSourcePortsInTextOrderAndKeepsTheChoice)
{
    GroupPages s;
    CDlgCapacity page;
    QStringList entries;
    for (int i = 0; i < page.MonitorCombo->count(); ++i)
        entries << page.MonitorCombo->itemText(i);
    EXPECT_EQ(entries, (QStringList{"(1, 10, 1)", "(1, 2, 2)", "(1, 3, 1)"}));
    EXPECT_EQ(page.MonitorCombo->currentIndex(), 0);

    // (1,3,1) is chosen, then the source is unlocked and cleared; since it is not locked it stays
    // out of the list, which keeps three entries and the choice.
    page.MonitorCombo->setCurrentIndex(2);
    g_Session.LockedFlags[0] = 0;
    g_Session.Ports[0].SourcePair = 0; // (1,2,1) is no source any more, but not locked either
    page.FillPairGrid();
    EXPECT_EQ(page.MonitorCombo->count(), 3);
    EXPECT_EQ(page.MonitorCombo->currentText(), "(1, 3, 1)");
    // The chosen port gone: the first entry.
    g_Session.LockedFlags[3] = 0;
    page.FillMonitorPortCombo();
    EXPECT_EQ(page.MonitorCombo->currentText(), "(1, 10, 1)");
}

// Every refusal names what stops the run; the view shows it after the test's own line.
TEST(CapacityPage, ChecksBeforeARun)
{
    struct Case
    {
        const char *name;
        bool thirdHost, tick;
        const char *monitor;
        const char *initial, *step, *frameSize;
        const char *reason; // empty: the page can run
    };
    // The messages show Max Groups at 110 in a fresh page. A monitor in no pair may run, a monitor
    // that is the only host leaves no other receive port while a third host makes it runnable, and
    // a leading plus sign is read as a number.
    const Case cases[] = {
        {"monitor of no pair", false, true, "(1, 3, 1)", "100", "10", "64", ""},
        {"initial above maximum", false, true, "(1, 3, 1)", "200", "10", "64",
         "Number of Initial Groups is 200 but Number of Max Groups is 110: Number of Initial Groups must not "
         "be above Number of Max Groups."},
        {"no pair ticked", false, false, "(1, 3, 1)", "100", "10", "64",
         "No pair is ticked: tick at least one pair of the pair list."},
        {"monitor and one port more", false, true, "(1, 2, 2)", "100", "10", "64",
         "There's no other Rx port except the monitoring port."},
        {"monitor and two ports more", true, true, "(1, 2, 2)", "100", "10", "64", ""},
        {"group step 0 from a file", false, true, "(1, 3, 1)", "100", "0", "64",
         "Group Increase Step is 0: it must lie between 1 and 8000."},
        {"frame size beyond the range", false, true, "(1, 3, 1)", "100", "10", "70000",
         "Frame Size(byte) is 70000: it must lie between 64 and 16100."},
        {"frame size below the streams' minimum", false, true, "(1, 3, 1)", "100", "10", "60",
         "Frame Size(byte) is 60: it must lie between 64 and 16100."},
        {"text that is no number", false, true, "(1, 3, 1)", "1x", "10", "64",
         "Number of Initial Groups is 1x: it must lie between 1 and 8000."},
        {"an empty field", false, true, "(1, 3, 1)", "", "10", "64",
         "Number of Initial Groups is empty: it must lie between 1 and 8000."},
        {"a sign as a file may write it", false, true, "(1, 3, 1)", "+100", "10", "64", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GroupPages s(c.thirdHost);
        CDlgCapacity page;
        if (c.tick)
            s.tickPairOne(page);
        page.MonitorCombo->setCurrentIndex(page.MonitorCombo->findText(c.monitor));
        page.InitialGroups.Edit->setText(c.initial);
        page.GroupStep.Edit->setText(c.step);
        page.FrameSize.Edit->setText(c.frameSize);
        // A case may run exactly when its reason is empty, and the reason text must match either
        // way.
        EXPECT_EQ(page.CheckFieldsValid(), *c.reason == '\0');
        EXPECT_EQ(page.RefusalReason().toStdString(), c.reason);
        // Refusals only return their reason; no message box is shown.
        EXPECT_EQ(s.prompter.messages(), QStringList{});
    }

    // Every locked port a source: nothing to watch with.
    GroupPages s;
    // Each port that was no source becomes a source of pair 2, so no port qualifies for the
    // monitor list.
    for (UtPortRecord &record : g_Session.Ports)
        record.SourcePair = record.SourcePair ? record.SourcePair : 2;
    CDlgCapacity page;
    s.tickPairOne(page);
    EXPECT_EQ(page.MonitorCombo->count(), 0);
    EXPECT_FALSE(page.CheckFieldsValid());
    EXPECT_EQ(page.RefusalReason(), "No monitor port is chosen: the Monitor Port Select list holds no port.");
}

TEST(CapacityPage, ApplyFlagsTheMonitorAmongTheHostsOrAddsIt)
{
    // The same settings are applied once with a host as monitor and once with the port of no pair.
    for (const bool monitorIsHost : {true, false}) {
        GroupPages s(true);
        CDlgCapacity page;
        s.tickPairOne(page);
        page.MonitorCombo->setCurrentIndex(
            page.MonitorCombo->findText(monitorIsHost ? "(1, 2, 2)" : "(1, 3, 1)"));
        page.Trials.Edit->setText("3");
        page.DelayAfterStart.Edit->setText("7");
        page.FrameSize.Edit->setText("128");
        page.InitialGroups.Edit->setText("5");
        page.GroupStep.Edit->setText("2");
        page.MaxGroups.Edit->setText("9");
        page.IgmpVersionCombo->setCurrentIndex(2);
        // The run list holds just the frame size, the duration stays 0 for this page, and combo
        // index 2 gives IGMP version 3.
        page.ApplyToTestConfig(s.plan);
        EXPECT_EQ(page.RunList, std::vector<std::uint32_t>{128});
        EXPECT_EQ(s.plan.NumberOfTrials, 3u);
        EXPECT_EQ(s.plan.DelayAfterStart, 7u);
        EXPECT_EQ(s.plan.TestDuration, 0u);
        EXPECT_EQ(s.plan.IgmpVersion, 3);
        EXPECT_EQ(s.plan.InitialGroups, 5u);
        EXPECT_EQ(s.plan.GroupStep, 2u);
        EXPECT_EQ(s.plan.MaxGroups, 9u);
        EXPECT_EQ(s.plan.PairSelected[0], 1);
        ASSERT_EQ(s.plan.SourcePorts.size(), 1u);
        // A monitor that is a host is flagged in place among two hosts; any other monitor is
        // appended as a third.
        ASSERT_EQ(s.plan.HostPorts.size(), monitorIsHost ? 2u : 3u);
        int monitors = 0;
        for (const UtTestPort &host : s.plan.HostPorts)
            monitors += host.Monitor;
        // Exactly one host port carries the monitor flag.
        EXPECT_EQ(monitors, 1);
        const UtTestPort &monitor = monitorIsHost ? s.plan.HostPorts[0] : s.plan.HostPorts[2];
        EXPECT_EQ(monitor.Monitor, 1);
        // The appended (1,3,1) takes card 3, session index 4 and TYPE 0, while the host (1,2,2)
        // keeps index 1 and TYPE 53.
        EXPECT_EQ(monitor.Id.BID, monitorIsHost ? 2 : 3);
        EXPECT_EQ(int(monitor.PortIndex), monitorIsHost ? 1 : 4);
        EXPECT_EQ(monitor.TYPE, monitorIsHost ? 53 : 0);
    }
}

TEST(JoinLeavePage, ChecksApplyAndTheLastMeasureBox)
{
    GroupPages s;
    CDlgJoinLeave page;
    EXPECT_FALSE(page.CheckFieldsValid());
    EXPECT_EQ(page.RefusalReason(), "No pair is ticked: tick at least one pair of the pair list.");
    s.tickPairOne(page);
    EXPECT_TRUE(page.CheckFieldsValid());
    // A duration of 0 is refused.
    page.TestDuration.Edit->setText("0");
    EXPECT_FALSE(page.CheckFieldsValid());
    page.TestDuration.Edit->setText("20");

    // Unticking the last ticked box is undone at once.
    page.MeasureJoinCheck->click();
    EXPECT_FALSE(page.MeasureJoinCheck->isChecked());
    page.MeasureLeaveCheck->click();
    EXPECT_TRUE(page.MeasureLeaveCheck->isChecked());
    // Both unticked another way: no run.
    page.MeasureLeaveCheck->setChecked(false);
    EXPECT_FALSE(page.CheckFieldsValid());
    EXPECT_EQ(
        page.RefusalReason(),
        "Neither Enable Measure Join Delay nor Enable Measure Leave Delay is ticked: tick at least one.");
    page.MeasureLeaveCheck->setChecked(true);

    page.DelayAfterJoin.Edit->setText("3");
    page.IgmpVersionCombo->setCurrentIndex(0);
    // The delay after join goes to DelayAfterStart, combo index 0 gives version 1, and with only
    // leave ticked MeasureFlags is 2.
    page.ApplyToTestConfig(s.plan);
    EXPECT_EQ(s.plan.TestDuration, 20u);
    EXPECT_EQ(s.plan.DelayAfterStart, 3u);
    EXPECT_EQ(s.plan.NumberOfTrials, 1u);
    EXPECT_EQ(s.plan.CurrentRate, 100.0);
    EXPECT_EQ(s.plan.IgmpVersion, 1);
    EXPECT_EQ(s.plan.MeasureFlags, 2);
    EXPECT_EQ(page.RunList, std::vector<std::uint32_t>{64});
    EXPECT_EQ(s.plan.HostPorts.size(), 1u);
}

// The traffic lasts the test's duration; the joins go out after the delay after the start and the capture
// start of every test port (120 ms allowed for each), the leaves after the capture start alone, and the
// traffic must run 500 ms past them. A duration whose traffic ends first is refused, naming the least one
// and what it allows; only the ticked pairs' ports count.
TEST(JoinLeavePage, RefusesADurationWhoseTrafficEndsBeforeTheReports)
{
    struct Case
    {
        const char *name;
        int pairs, hostsEach, ticked;
        bool join;
        const char *delay, *duration;
        const char *reason; // empty: the page can run
    };
    // The least allows 120 ms for each port's capture start (the 100 ms pause and a margin), and the
    // traffic must run on 500 ms past them.
    const auto joins = [](const char *duration, const char *delay, const char *ports, const char *least) {
        return std::string("Test Duration is ") + duration +
               ": the joins might not go out before the traffic ends, as they wait for Delay Time after "
               "Source Join (" +
               delay + ") and then for the captures of the " + ports +
               " test ports to start, and the traffic must run 500 ms past them. Allowing 120 ms for each "
               "test port's capture start, Test Duration must be at least " +
               least + ".";
    };
    // The cases agree with least = delay + 0.12 s per port + 0.5 s, rounded up: eight pairs of a
    // source and two hosts make 24 ports, 1 + 2.88 + 0.5 = 4.38, so 5.
    const std::string fourTimes = joins("4", "1", "24", "5");
    // Twelve ports with a 2 s delay: 2 + 1.44 + 0.5 = 3.94, so 4; with a 1 s delay 2.94 fits in 3.
    const std::string eleven = joins("3", "2", "12", "4");
    // Ten ports: 1 + 1.2 + 0.5 = 2.7, so 3; nineteen ports give 1 + 2.28 + 0.5 = 3.78, so 4.
    const std::string tenPorts = joins("2", "1", "10", "3");
    const std::string eighteen = joins("3", "1", "19", "4");
    // Leaves skip the delay: 2.88 + 0.5 = 3.38, so 4.
    const std::string leaves = "Test Duration is 3: the leaves might not go out before the traffic ends, as "
                               "they wait for the captures of the 24 test ports to start, and the traffic "
                               "must run 500 ms past them. Allowing 120 ms for each test port's capture "
                               "start, Test Duration must be at least 4.";
    const Case cases[] = {
        {"eight pairs of two hosts", 8, 2, 8, true, "1", "4", fourTimes.c_str()},
        {"eight pairs of two hosts, the least duration", 8, 2, 8, true, "1", "5", ""},
        {"eight pairs of two hosts, leaves only", 8, 2, 8, false, "1", "3", leaves.c_str()},
        {"eight pairs of two hosts, leaves only, the least duration", 8, 2, 8, false, "1", "4", ""},
        {"eight pairs of two hosts, pair 1 ticked alone", 8, 2, 1, true, "1", "2", ""},
        {"eleven hosts", 1, 11, 1, true, "1", "3", ""},
        {"eleven hosts, two seconds' delay", 1, 11, 1, true, "2", "3", eleven.c_str()},
        {"reports due as the traffic ends", 1, 9, 1, true, "1", "2", tenPorts.c_str()},
        {"reports due as the traffic ends, a second more", 1, 9, 1, true, "1", "3", ""},
        {"eighteen hosts, the pauses alone ending 0.1 s before the traffic", 1, 18, 1, true, "1", "3",
         eighteen.c_str()},
        {"eighteen hosts, the least duration", 1, 18, 1, true, "1", "4", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each pair its source, then its hosts, four ports to a card from card 2.
        PageFixture s;
        // next numbers every port across pairs, so next 5 lands on card 3, port 2.
        int next = 0;
        for (int pair = 1; pair <= c.pairs; ++pair) {
            for (int port = 0; port <= c.hostsEach; ++port, ++next) {
                const auto id = std::uint8_t(pair);
                const UtPortId at{1, std::uint8_t(2 + next / 4), std::uint8_t(1 + next % 4)};
                // The first port of each pair is its source and the rest are its hosts, all tagged
                // with the pair number.
                s.addPort(at.CID, at.BID, at.PID, port == 0 ? id : 0, port == 0 ? 0 : id);
                g_Session.PortIndex[at.CID][at.BID][at.PID] = std::int16_t(g_Session.PortCount - 1);
            }
            s.usePairs({pair});
        }
        CDlgJoinLeave page;
        // Only ticked pairs count: pair 1 alone is 3 ports, 1 + 0.36 + 0.5 = 1.86, so 2 s
        // suffices.
        for (int pair = 1; pair <= c.ticked; ++pair)
            page.PairChecked[std::size_t(pair)] = 1;
        page.FillPairGrid();
        page.MeasureJoinCheck->setChecked(c.join);
        page.DelayAfterJoin.Edit->setText(c.delay);
        page.TestDuration.Edit->setText(c.duration);
        EXPECT_EQ(page.CheckFieldsValid(), *c.reason == '\0');
        EXPECT_EQ(page.RefusalReason().toStdString(), c.reason);
    }
}
