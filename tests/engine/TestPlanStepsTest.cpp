// The test plan's hardware steps as the hardware library sees them: the calls, their order, the
// blocks byte for byte, the pauses in virtual time, failures, Stop and refused parameters.
#include "TestPlanFixture.h"
#include "app/LangMag.h"
#include "common/TestFiles.h"

#include <cstring>

using namespace std::chrono_literals;

namespace {

// Reads back the server's recorded calls. Each helper filters by operation and port, keeps call
// order, and decodes the block that follows a 4-byte prefix of the arguments.
class TestPlanSteps : public TestPlanFixture
{
protected:
    // Holds the four fields of one StartTxPkt block that the tests compare: the entry range, the
    // frame count and Final.
    struct Start
    {
        uint16_t first, last;
        uint64_t count;
        uint16_t final;
        bool operator==(const Start &) const = default;
    };
    std::vector<Start> startsOf(uint8_t card, uint8_t port) const
    {
        std::vector<Start> starts;
        for (const RecordedCall &call : server->calls(Op::Kv_TQModule_StartTxPkt)) {
            if (call.isPort(Chassis, card, port)) {
                const auto block = call.block<UtTxStartBlock>(4);
                starts.push_back({block.FirstEntry, block.LastEntry, block.FrameCount, block.Final});
            }
        }
        return starts;
    }
    std::vector<UtTxEntry> entriesOf(uint8_t card, uint8_t port) const
    {
        std::vector<UtTxEntry> entries;
        for (const RecordedCall &call : server->calls(Op::Kv_TQModule_FillTxPkt_AddEntry)) {
            if (call.isPort(Chassis, card, port))
                entries.push_back(call.block<UtTxEntry>(4));
        }
        return entries;
    }
    std::vector<Op> ops() const
    {
        std::vector<Op> found;
        for (const RecordedCall &call : server->calls())
            found.push_back(call.op);
        return found;
    }
    size_t count(Op op) const { return server->calls(op).size(); }
    // Replaces the server's answer. The named operation answers 0, which the plan treats as
    // failure, on the given port, or on every port when card is 0. Every other call answers 1.
    // This overrides any answer set before.
    void failOp(Op op, uint8_t card = 0, uint8_t port = 0)
    {
        server->setAnswer([=](const RecordedCall &call) {
            return call.op == op && (card == 0 || call.isPort(Chassis, card, port)) ? 0 : 1;
        });
    }
};

} // namespace

TEST_F(TestPlanSteps, LinkCheckLogsTheDownPortsOnlyWhenAsked)
{
    // Link status answers 0 for (2,2) and (3,2), so those two ports are the ones reported down.
    server->setAnswer([](const RecordedCall &call) {
        return call.op == Op::Kv_TQModule_LinkStatus &&
                       (call.isPort(Chassis, 2, 2) || call.isPort(Chassis, 3, 2))
                   ? 0
                   : 1;
    });
    // With argument 0 the result is still 0, but nothing is logged. With 1, both down ports are
    // logged in walk order. Five ports are checked per call, ten calls over both runs.
    EXPECT_EQ(plan.CheckLinkStates(0), 0);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(plan.CheckLinkStates(1), 0);
    EXPECT_EQ(
        log, (QStringList{"(1, 2, 2) Check link States failed!\n", "(1, 3, 2) Check link States failed!\n"}));
    EXPECT_EQ(count(Op::Kv_TQModule_LinkStatus), 10u);

    // LogLinkStates returns 0 while a port's speed code is 255, and 1 once it is 11 again.
    g_Session.PortHwInfo[5].SpeedMedia = 255;
    EXPECT_EQ(plan.LogLinkStates(), 0);
    g_Session.PortHwInfo[5].SpeedMedia = 11;
    EXPECT_EQ(plan.LogLinkStates(), 1);

    server->clear();
    // A pending stop makes both checks return 0 before any library call.
    run.RequestStop();
    EXPECT_EQ(plan.CheckLinkStates(1), 0);
    EXPECT_EQ(plan.LogLinkStates(), 0);
    EXPECT_TRUE(server->calls().empty());

    // With the stop cleared and no source or host ports, there is nothing to check, and both
    // return 1.
    run.StopRequested = 0;
    plan.SourcePorts.clear();
    plan.HostPorts.clear();
    EXPECT_EQ(plan.CheckLinkStates(1), 1);
    EXPECT_EQ(plan.LogLinkStates(), 1);
}

TEST_F(TestPlanSteps, PortGroupHoldsEveryTestPort)
{
    ASSERT_EQ(SetupPortGroup(plan, 1), 1);
    const auto calls = server->calls(Op::Kv_SetupGroup);
    ASSERT_EQ(calls.size(), 1u);
    const auto group = calls[0].block<KvGroupBlock>(0);
    EXPECT_EQ(v(group.Ports.Chassis), 1u);
    EXPECT_EQ(v(group.Ports.Mask[0]), 0x00000307u); // card 2 ports 1-3, card 3 ports 1-2
    EXPECT_EQ(v(group.Flag), 1);
}

TEST_F(TestPlanSteps, ArpReplyTables)
{
    UtPortRecord &record = g_Session.Ports[1];
    // The port flag and unicast VLAN state pick the mode word and entry count: flag 1 → 0x8801,
    // flag 2 → 0x8081, flags 0 and 7 → 0xFFFF. A unicast VLAN adds a second entry.
    const struct
    {
        uint8_t flag;
        uint8_t uniVlan;
        uint16_t mode;
        uint16_t entries;
    } cases[] = {{1, 0, 0x8801, 1}, {2, 1, 0x8081, 2}, {0, 0, 0xFFFF, 1}, {7, 0, 0xFFFF, 1}};
    for (const auto &c : cases) {
        record.Flag = c.flag;
        record.UniVLanState = c.uniVlan;
        record.UniVLanPriority = 5;
        record.UniVLanID = 100;
        server->clear();
        ASSERT_EQ(plan.StartAutoArpReply(), 1);
        const auto calls = server->calls(Op::Kv_TQModule_StartAutoARPReply);
        ASSERT_EQ(calls.size(), 5u);
        // There is one call per test port, with the sources (2,1) and (3,1) first, so calls[2] is
        // (2,2), the record of Ports[1]. Its table follows a 4-byte prefix and is 3724 bytes long.
        const std::vector<uint8_t> table(calls[2].arguments.begin() + 4, calls[2].arguments.end());
        ASSERT_EQ(table.size(), 3724u);
        std::vector<uint8_t> head = hexBytes("0100 0202 01010001 0000");
        head.push_back(uint8_t(c.entries));
        head.push_back(0);
        // Byte 10 of the 12-byte head is the entry count.
        EXPECT_EQ(std::vector<uint8_t>(table.begin(), table.begin() + 12), head);
        // Entry 1: MAC, no tag, IP, gateway, prefix 24.
        EXPECT_EQ(std::vector<uint8_t>(table.begin() + 12, table.begin() + 34),
                  hexBytes("0A3F5C010202 FFFFFFFF FFFFFFFF C0A80202 C0A80101"));
        EXPECT_EQ(table[12 + 54], 24);
        // The mode word is little-endian: low byte at 126, high byte at 127.
        EXPECT_EQ(table[126] | table[127] << 8, c.mode);
        // Byte 76 starts the tag 8100A064 (priority 5, ID 100) when the unicast VLAN is on, and is
        // 0xFF otherwise.
        EXPECT_EQ(table[76], c.uniVlan ? 0x81 : 0xFF);
        if (c.uniVlan) {
            EXPECT_EQ(std::vector<uint8_t>(table.begin() + 76, table.begin() + 80), hexBytes("8100A064"));
        }
        EXPECT_EQ(table[200], 0xFF);
    }
    // A refused table for (2,1) makes the step return 0, but the walk still reaches all five
    // ports.
    failOp(Op::Kv_TQModule_StartAutoARPReply, 2, 1);
    server->clear();
    EXPECT_EQ(plan.StartAutoArpReply(), 0);
    EXPECT_EQ(count(Op::Kv_TQModule_StartAutoARPReply), 5u) << "the walk goes on";
}

TEST_F(TestPlanSteps, LearningFramesPerPort)
{
    // Port (2,2) gets a unicast VLAN tag, which its second learning frame must carry.
    g_Session.Ports[1].UniVLanState = 1;
    g_Session.Ports[1].UniVLanPriority = 5;
    g_Session.Ports[1].UniVLanID = 100;
    ASSERT_EQ(plan.SendLearningFrames(), 1);
    // Each of the five ports starts after a 500 ms pause, so virtual time reaches 2500 ms.
    EXPECT_EQ(clock.now(), 2500ms) << "500 ms before each of five starts";
    const auto first = entriesOf(2, 1);
    // Each port gets two entries, numbered 0 and 1. On an untagged port the second frame has
    // 0xFFFF at offsets 12-13, just before the IP header. On (2,2) the tag sits there instead and
    // 0xFFFF moves to 16-17.
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(v(first[0].EntryNumber), 0u);
    EXPECT_EQ(v(first[0].Word40), 1);
    EXPECT_EQ(v(first[1].EntryNumber), 1u);
    EXPECT_EQ(v(first[1].Word40), 0);
    EXPECT_EQ(first[1].Frame[12], 0xFF);
    EXPECT_EQ(first[1].Frame[13], 0xFF);
    EXPECT_EQ(first[1].Frame[14], 0x45);
    const auto tagged = entriesOf(2, 2);
    ASSERT_EQ(tagged.size(), 2u);
    EXPECT_EQ(std::vector<uint8_t>(tagged[1].Frame + 12, tagged[1].Frame + 18), hexBytes("8100A064FFFF"));
    // Both entries go out in one start of ten frames, with Final 1.
    EXPECT_EQ(startsOf(2, 1), (std::vector<Start>{{0, 1, 10, 1}}));
    const auto configs = server->calls(Op::Kv_TQModule_FillTxPkt_TxConfig);
    ASSERT_EQ(configs.size(), 5u);
    EXPECT_EQ(configs[0].arguments[4 + 13], 0);
    EXPECT_EQ(configs[0].arguments[4 + 12], 0xFF);

    // A refused entry ends the step at once.
    server->clear();
    // With AddEntry refused on (2,2), the step returns 0 at once, after only the two sources had
    // started.
    failOp(Op::Kv_TQModule_FillTxPkt_AddEntry, 2, 2);
    EXPECT_EQ(plan.SendLearningFrames(), 0);
    EXPECT_EQ(count(Op::Kv_TQModule_StartTxPkt), 2u) << "the sources (2,1) and (3,1) came first";
}

TEST_F(TestPlanSteps, StreamCounterTable)
{
    // Each pair in use sets two counter bits, pair i at bits 2i and 2i+1. Pairs 0-2 give 0x3F,
    // pairs 0-4 give 0x3FF (bytes FF 03), and pairs 0 and 2 give 0x33. Under the source-filter
    // test only pair 0's two bits are set, whatever pairs are in use. The same bits appear at
    // offsets 8 and 72.
    const struct
    {
        std::vector<int> pairsInUse;
        uint32_t testType;
        std::vector<uint8_t> bits;
    } cases[] = {
        {{0, 1, 2}, TestMixClass, {0x3F, 0}},
        {{0, 1, 2, 3, 4}, TestAggregate, {0xFF, 0x03}},
        {{0, 2}, TestLatency, {0x33, 0}},
        {{0, 1, 2, 3, 4, 5, 6, 7}, TestSourceFilter, {0x03, 0}},
    };
    for (const auto &c : cases) {
        // Every pair's Status is cleared first, so only the row's own pairs count.
        for (auto &pair : plan.TestPairs)
            pair.Status = 0;
        for (int i : c.pairsInUse)
            plan.TestPairs[i].Status = 1;
        plan.TestType = c.testType;
        server->clear();
        log.clear();
        ASSERT_EQ(SetStreamCounters(plan, 1), 1);
        const auto calls = server->calls(Op::Kv_TQSetStreamCounter);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].u32(0), 1u);
        const std::vector<uint8_t> table(calls[0].arguments.begin() + 4, calls[0].arguments.end());
        ASSERT_EQ(table.size(), 654u);
        EXPECT_EQ(table[0], 100);
        EXPECT_EQ(std::vector<uint8_t>(table.begin() + 8, table.begin() + 10), c.bits);
        EXPECT_EQ(std::vector<uint8_t>(table.begin() + 72, table.begin() + 74), c.bits);
        EXPECT_EQ(table[648], 14);
        EXPECT_EQ(log, QStringList{"Done!\n"});
    }
    // A refused SetStreamCounter logs "Failed!" and then the localized failure text.
    failOp(Op::Kv_TQSetStreamCounter);
    log.clear();
    EXPECT_EQ(SetStreamCounters(plan, 1), 0);
    EXPECT_EQ(log, (QStringList{"Failed!\n",
                                "* " + EngineHost::instance().text("Stat_Start_Counter_Fail") + "\n"}));
}

TEST_F(TestPlanSteps, ClearAllCountersStopsAtTheFirstFailure)
{
    // Each row fails one operation on (2,3). Each expected call count is a multiple of five, so
    // the failing operation still reaches all five ports, and no later operation is called.
    const struct
    {
        Op failing;
        const char *statusKey;
        size_t callsBefore; // calls made up to and including the failing operation
    } cases[] = {
        {Op::Kv_TQModule_StopCounterStatistics, "Stat_Stop_Trigger_Fail", 5},
        {Op::Kv_TQModule_StopStreamCounter, "Stat_Stop_Stream_Fail", 10},
        {Op::Kv_TQModule_ClearCounterStatistics, "Stat_Clear_Counter_Fail", 15},
        {Op::Kv_TQModule_ClearAllStreamCounter, "Stat_Clear_Stream_Fail", 20},
    };
    // The English language file is loaded so that the status line has real text. The previous file
    // is restored after the loop.
    const QString savedLanguage = g_LangMag.GetLangFile();
    g_LangMag.SetLangFile(sourceLanguageFile(QStringLiteral("LangEng.lng")));
    EngineHost::instance().languageText = [](const QString &key) { return g_LangMag.GetString(key); };
    for (const auto &c : cases) {
        server->clear();
        log.clear();
        status.clear();
        failOp(c.failing, 2, 3);
        EXPECT_EQ(plan.ClearAllCounters(), 0);
        EXPECT_EQ(server->calls().size(), c.callsBefore);
        // The status list gets exactly the translated failure, and the log holds the step line,
        // "Failed! " and then that text.
        EXPECT_EQ(status, QStringList{g_LangMag.GetString(QString::fromLatin1(c.statusKey))});
        EXPECT_FALSE(status[0].isEmpty());
        // The failure in the chosen language follows the step's own line.
        EXPECT_EQ(log,
                  (QStringList{"* Clear counter for all ports ...", "Failed! \n", "* " + status[0] + "\n"}));
    }
    g_LangMag.SetLangFile(savedLanguage);
    server->setAnswer(nullptr);
    server->clear();
    log.clear();
    // A successful clear also zeroes MaxLatencyTicks; port 2 is set to 99 to show it.
    g_Session.PortStates[2].MaxLatencyTicks = 99;
    EXPECT_EQ(plan.ClearAllCounters(), 1);
    EXPECT_EQ(log.last(), "Done! \n");
    EXPECT_EQ(v(g_Session.PortStates[2].MaxLatencyTicks), 0u) << "no stale largest latency";

    // A pending stop still logs the step line, then returns 0 without any library call.
    run.RequestStop();
    server->clear();
    log.clear();
    EXPECT_EQ(plan.ClearAllCounters(), 0);
    EXPECT_EQ(log, QStringList{"* Clear counter for all ports ..."});
    EXPECT_TRUE(server->calls().empty());
}

// The address line of a group past 250 is logged once per group and pair of a walk, not once per port.
TEST_F(TestPlanSteps, GroupAddressLineOncePerGroupAndPair)
{
    // Collects only the address log lines, the ones containing "-idx".
    const auto lines = [this] { return log.filter("-idx").join("").toStdString(); };
    ASSERT_EQ(plan.SendJoinAll(253), 1);
    const std::string walk = lines();
    EXPECT_EQ(walk, "bf 239,1,1,1 -- af 239,1,1,252   -idx 251 \n"
                    "bf 225,0,0,250 -- af 225,0,1,245   -idx 251 \n"
                    "bf 239,1,1,1 -- af 239,1,1,253   -idx 252 \n"
                    "bf 225,0,0,250 -- af 225,0,1,246   -idx 252 \n");
    // Each walk logs its own.
    log.clear();
    // A second join walk and then a leave walk each log the same four lines again.
    ASSERT_EQ(plan.SendJoinAll(253), 1);
    ASSERT_EQ(plan.SendLeaveAll(253), 1);
    EXPECT_EQ(lines(), walk + walk);
}

TEST_F(TestPlanSteps, JoinAllInBatchesOf32)
{
    // HostPorts[1] is (2,3), and Monitor keeps it out of every batch.
    plan.HostPorts[1].Monitor = 1; // (2,3) takes no part in the batches
    // 70 groups split into batches of 32, 32 and 6. Each batch has its own global stop and start,
    // and each port's start sends its whole batch once with Final 1.
    ASSERT_EQ(plan.SendJoinAll(70), 1);
    EXPECT_EQ(count(Op::Kv_QMC4_GlobalCmd_StopTx), 3u);
    EXPECT_EQ(count(Op::Kv_QMC4_GlobalCmd_StartTx), 3u);
    const std::vector<Start> batches{{0, 31, 32, 1}, {0, 31, 32, 1}, {0, 5, 6, 1}};
    EXPECT_EQ(startsOf(2, 1), batches);
    EXPECT_EQ(startsOf(3, 2), batches);
    EXPECT_TRUE(startsOf(2, 3).empty());
    const auto entries = entriesOf(2, 2);
    ASSERT_EQ(entries.size(), 70u);
    // Entry 33 is the second of the second batch and entry 69 the sixth of the third, which is why
    // they expect 2 and 6.
    EXPECT_EQ(v(entries[33].Word40), 2);
    EXPECT_EQ(v(entries[33].StreamNumber), 1);
    EXPECT_EQ(v(entries[69].Word40), 6);
    // Group 69 of pair 1 (239.1.1.1 + 69).
    EXPECT_EQ(std::vector<uint8_t>(entries[69].Frame + 30, entries[69].Frame + 34), hexBytes("EF010146"));
    const auto starts = server->calls(Op::Kv_QMC4_GlobalCmd_StartTx);
    // In the global start mask, card c port p is bit (c − 2) × 4 + p − 1. So (2,1)-(2,3) are bits
    // 0-2 and (3,1)-(3,2) bits 4-5, giving 0x37, with the next word 0.
    EXPECT_EQ(starts[0].u32(2), 0x37u);
    EXPECT_EQ(starts[0].u32(6), 0u);

    // Leaves: armed, started by the global command, then the leave line and 5 s.
    server->clear();
    log.clear();
    const auto before = clock.now();
    // The leaves arm each port with a start of entries 0-2 and Final 0, log the leave line, and
    // wait at least 5 s.
    ASSERT_EQ(plan.SendLeaveAll(3), 1);
    EXPECT_EQ(startsOf(2, 1), (std::vector<Start>{{0, 2, 3, 0}}));
    EXPECT_EQ(log, QStringList{"* Leave Group...\n\n"});
    EXPECT_GE(clock.now() - before, 5000ms);

    // No group: nothing at all.
    server->clear();
    log.clear();
    // Zero groups return 1 with neither calls nor log lines.
    EXPECT_EQ(plan.SendJoinAll(0), 1);
    EXPECT_EQ(plan.SendLeaveAll(0), 1);
    EXPECT_TRUE(server->calls().empty());
    EXPECT_TRUE(log.isEmpty());

    // More groups than a step handles are refused.
    EXPECT_EQ(plan.SendJoinAll(kMaxGroupCount + 1), 0);
    EXPECT_EQ(plan.SendJoinNic(kMaxGroupCount + 1), 0);
    EXPECT_TRUE(server->calls().empty());
}

TEST_F(TestPlanSteps, JoinAggregateTakesTheFirstClientsOfEachPair)
{
    // Pair 1 gets a third host (2,4).
    g_Session.Ports[3].HostPair = 1;
    // Ports[3] is (2,4). Inserting it third in HostPorts makes it the third host of pair 1.
    plan.HostPorts.insert(plan.HostPorts.begin() + 2, testPortOf(3));
    // With 2, each pair contributes its first two hosts, so (2,4) gets no entry. Hosts are filled
    // before sources, and the whole step sits between one global stop and one global start.
    ASSERT_EQ(plan.SendJoinAggregate(2), 1);
    std::vector<std::pair<int, int>> order;
    for (const RecordedCall &call : server->calls(Op::Kv_TQModule_FillTxPkt_AddEntry))
        order.push_back({call.arguments[2], call.arguments[3]});
    EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{2, 2}, {2, 3}, {3, 2}, {2, 1}, {3, 1}}));
    // (2,2) starts its single entry for five frames with Final 0, left for the global start.
    EXPECT_EQ(startsOf(2, 2), (std::vector<Start>{{0, 0, 5, 0}}));
    const auto all = ops();
    EXPECT_EQ(all.front(), Op::Kv_QMC4_GlobalCmd_StopTx);
    EXPECT_EQ(all.back(), Op::Kv_QMC4_GlobalCmd_StartTx);

    server->clear();
    // callAfter 0 ms with WaitPumping(0) delivers the stop before the step runs, so the step
    // returns 0 without a global start.
    clock.callAfter(0ms, [&] { run.RequestStop(); });
    WaitPumping(0);
    EXPECT_EQ(plan.SendJoinAggregate(2), 0);
    EXPECT_EQ(count(Op::Kv_QMC4_GlobalCmd_StartTx), 0u);
}

TEST_F(TestPlanSteps, LeavePerPortByTableOrAsSourceFilterReports)
{
    plan.IgmpVersion = 3;
    plan.TestType = TestMixClass;
    const auto before = clock.now();
    ASSERT_EQ(plan.SendLeavePerPort(), 1);
    // Each port's pause, then its one leave's burst on the wire (2 ms), then the wait after them all.
    EXPECT_EQ(clock.now() - before, 5 * (500ms + 2ms) + 200ms);
    EXPECT_EQ(count(Op::Kv_TQModule_StartTxPkt), 5u);
    EXPECT_EQ(startsOf(2, 2), (std::vector<Start>{{0, 0, 1, 1}}));
    EXPECT_EQ(entriesOf(2, 2)[0].Frame[14 + 20 + 8], 3) << "CHANGE_TO_INCLUDE";

    server->clear();
    // Under the source-filter test the leaves go out in NIC mode: one send per port and no
    // transmit start.
    plan.TestType = TestSourceFilter;
    filterHosts = {{"(  1, 2,2) - QM-M13", {{"225.1.1.1", 2, {"10.0.0.1"}}}}};
    ASSERT_EQ(plan.SendLeavePerPort(), 1);
    EXPECT_EQ(count(Op::Kv_TQModule_StartTxPkt), 0u);
    const auto sends = server->calls(Op::Kv_TQModule_NICModeSend);
    ASSERT_EQ(sends.size(), 5u);
    const auto block = std::make_unique<UtNicSendBlock>(sends[0].block<UtNicSendBlock>(4));
    EXPECT_EQ(block->Port.BID, 2);
    EXPECT_EQ(block->Port.PID, 2);
    EXPECT_EQ(v(block->FrameLength), 60);
    EXPECT_EQ(block->Frame[34], 0x22);
    EXPECT_EQ(std::vector<uint8_t>(block->Frame + 38, block->Frame + 50),
              hexBytes("00000001 03000000 E1010101"));
    EXPECT_EQ(block->Frame[34 + 8], 3);
    EXPECT_EQ(block->Frame[34 + 10] << 8 | block->Frame[34 + 11], 0) << "no sources";
    EXPECT_EQ(block->Frame[64], 0xFF) << "64 bytes copied";
}

TEST_F(TestPlanSteps, RateGivesGapAndFrameCount)
{
    // Gap is in bit times. A 64-byte frame with 8 bytes of preamble and 12 of gap takes 84 bytes,
    // 672 bits. At 50 % it takes 1344 bits, and less the 576 bits of frame and preamble that
    // leaves 768. TxFrameCount is ChartScale × rate / 100 × 10: 1488095 × 0.5 × 10 = 7440475, and
    // 8127 × 0.1 × 10 = 8127.
    const struct
    {
        uint32_t frameSize;
        uint16_t media;
        double rate;
        uint32_t gap;
        uint64_t frames;
        uint64_t maxFps;
    } cases[] = {
        {64, 11, 100, 96, 14880950, 1488095},
        {64, 11, 50, 768, 7440475, 1488095},
        {64, 255, 100, 96, 148800, 14880},    // unknown speed: 10 Mb/s
        {1518, 7, 10, 8 * 13854, 8127, 8127}, // 100 Mb/s: F = 812.7, 15,380.7 - 1,526 bytes
    };
    for (const auto &c : cases) {
        g_Session.PortHwInfo[0].SpeedMedia = c.media;
        server->clear();
        UtTxEntry entry;
        std::memset(&entry, 0xFF, sizeof entry);
        plan.BuildFrameTemplate(entry, 0);
        ASSERT_EQ(plan.FillSourceStreams(entry, c.frameSize, 0, c.rate), 1);
        const auto entries = entriesOf(2, 1);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(v(entries[0].Gap), c.gap) << c.frameSize << " " << c.rate;
        // The entry's FrameLength is the requested size less four bytes.
        EXPECT_EQ(v(entries[0].FrameLength), c.frameSize - 4);
        // Source streams are numbered from 100.
        EXPECT_EQ(v(entries[0].StreamNumber), 100);
        EXPECT_EQ(plan.TxFrameCount, c.frames);
        EXPECT_EQ(plan.ChartScale, c.maxFps);
    }
    // A rate of 0 % sends nothing and divides by nothing.
    server->clear();
    UtTxEntry entry{};
    EXPECT_EQ(plan.FillSourceStreams(entry, 64, 0, 0), 0);
    EXPECT_EQ(plan.FillTestPairStreams(entry, 64, 0, 0, 0), 0);
    EXPECT_EQ(plan.TxFrameCount, 0u);
    EXPECT_TRUE(server->calls().empty());
    // Frame sizes outside the range are refused.
    EXPECT_EQ(plan.FillSourceStreams(entry, 63, 0, 100), 0);
    EXPECT_EQ(plan.FillSourceStreams(entry, kMaxFrameSize + 1, 0, 100), 0);
    // 20 bytes is below the frame range for pair traffic as well.
    EXPECT_EQ(plan.StartTestPairTraffic(20), 0);
    EXPECT_EQ(plan.FillCapacityStreams(64, kMaxGroupCount + 1), 0);
    EXPECT_TRUE(server->calls().empty());
}

TEST_F(TestPlanSteps, MixedClassTrafficOfTheSelectedPairs)
{
    plan.TestType = TestMixClass;
    plan.CurrentRate = 100;
    // Pair 0 gets the unicast destination (1,2,4). That adds stream 101 as entry 1, addressed to
    // the MAC ending 01 02 04, just as each port's MAC ends in its chassis, card and port.
    plan.TestPairs[0].UniCid = 1;
    plan.TestPairs[0].UniBid = 2;
    plan.TestPairs[0].UniPid = 4;
    ASSERT_EQ(plan.StartTestPairTraffic(64), 1);
    const auto entries = entriesOf(2, 1);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(v(entries[0].StreamNumber), 100);
    EXPECT_EQ(v(entries[1].StreamNumber), 101);
    EXPECT_EQ(v(entries[1].EntryNumber), 1u);
    EXPECT_EQ(std::vector<uint8_t>(entries[1].Frame, entries[1].Frame + 14),
              hexBytes("0A3F5C010204 0A3F5C010201 FFFF"));
    // At 100 % port 0 gets 14880950 frames, as in the rate test. Final 0 leaves the start to the
    // global command, whose mask 0x11 holds only the sources (2,1) and (3,1), bits 0 and 4.
    EXPECT_EQ(startsOf(2, 1), (std::vector<Start>{{0, 1, 14880950, 0}}));
    EXPECT_EQ(entriesOf(3, 1).size(), 2u);
    EXPECT_EQ(v(plan.SourcePorts[0].TxFrames), 14880950u);
    EXPECT_EQ(log[0], "* Source Port of Test Pair - 0 (   1,  2, 1) Transmit packet  ==>   14880950\n");
    EXPECT_EQ(ops().back(), Op::Kv_QMC4_GlobalCmd_StartTx);
    EXPECT_EQ(server->calls(Op::Kv_QMC4_GlobalCmd_StartTx)[0].u32(2), 0x11u);

    // No selected pair: no entry, but the global start with every source.
    server->clear();
    // With no pair selected nothing is filled, yet the global start still goes out.
    std::fill(std::begin(plan.PairSelected), std::end(plan.PairSelected), 0);
    ASSERT_EQ(plan.StartTestPairTraffic(64), 1);
    EXPECT_EQ(ops(), std::vector<Op>{Op::Kv_QMC4_GlobalCmd_StartTx});

    // Stop during the pause: 0 and no global start.
    server->clear();
    plan.PairSelected[0] = 1;
    // A stop 100 ms in, during the step's pause, makes it return 0 before the global start.
    clock.callAfter(100ms, [&] { run.RequestStop(); });
    EXPECT_EQ(plan.StartTestPairTraffic(64), 0);
    EXPECT_EQ(count(Op::Kv_QMC4_GlobalCmd_StartTx), 0u);
}

TEST_F(TestPlanSteps, GlobalCommandFormByController)
{
    plan.SourcePorts.push_back(testPortOf(0));
    // (10,1) is bit (10 − 2) × 4 = 32, so PortMask needs 64 bits: 0x100000011.
    plan.SourcePorts.back().Id = {Chassis, 10, 1}; // bit 32
    EXPECT_EQ(CIGMPTestPlan::PortMask(plan.SourcePorts), 0x100000011ull);
    // The model character picks the command family. '0' takes the QMC4 stop with high word 1 at
    // offset 6; '1' the QMC2 stop, whose arguments end after the low word at 6 bytes; '_' the QMC6
    // stop with high word 0. Every form starts with the 16-bit value 1 and the low word 0x11.
    const struct
    {
        char model;
        Op stop;
        size_t highAt; // 0: no high word
        uint32_t high;
    } cases[] = {{'0', Op::Kv_QMC4_GlobalCmd_StopTx, 6, 1},
                 {'1', Op::Kv_QMC2_GlobalCmd_StopTx, 0, 0},
                 {'_', Op::Kv_QMC6_GlobalCmd_StopTx, 6, 0}};
    for (const auto &c : cases) {
        g_Session.Controller.Model = uint8_t(c.model);
        server->clear();
        EXPECT_EQ(plan.StopAllTx(), 1);
        const auto calls = server->calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].op, c.stop);
        EXPECT_EQ(calls[0].u16(0), 1);
        EXPECT_EQ(calls[0].u32(2), 0x11u);
        if (c.highAt)
            EXPECT_EQ(calls[0].u32(c.highAt), c.high);
        else
            EXPECT_EQ(calls[0].arguments.size(), 6u);
    }
    // A controller of no known family takes no stop: the ports were not stopped.
    g_Session.Controller.Model = '3';
    server->clear();
    EXPECT_EQ(plan.StopAllTx(), 0);
    EXPECT_TRUE(server->calls().empty());
}

TEST_F(TestPlanSteps, ScaleGroupAndCapacityStreams)
{
    plan.TestType = TestScale;
    plan.ScaleTrial = 3;
    plan.CurrentRate = 50;
    std::fill(std::begin(plan.PairSelected) + 1, std::end(plan.PairSelected), 0);
    ASSERT_EQ(plan.StartTestPairTraffic(64), 1);
    const auto groupEntries = entriesOf(2, 1);
    ASSERT_EQ(groupEntries.size(), 3u);
    EXPECT_EQ(v(groupEntries[2].EntryNumber), 2u);
    EXPECT_EQ(v(groupEntries[2].Word40), 3);
    EXPECT_EQ(groupEntries[2].Frame[22], 1) << "TTL 1";
    EXPECT_EQ(groupEntries[2].Frame[33], 3) << "239.1.1.3";
    EXPECT_EQ(startsOf(2, 1), (std::vector<Start>{{0, 2, 7440475, 0}}));

    server->clear();
    // ScaleTrial 0 means no group, so the step returns 0 and starts nothing.
    plan.ScaleTrial = 0;
    EXPECT_EQ(plan.StartTestPairTraffic(64), 0) << "no group is refused";
    EXPECT_TRUE(startsOf(2, 1).empty());

    server->clear();
    // Capacity streams batch like the joins: 70 frames in batches of 32, 32 and 6, each at gap 96,
    // and TxFrames records the 70 frames sent.
    ASSERT_EQ(plan.FillCapacityStreams(64, 70), 1);
    EXPECT_EQ(startsOf(2, 1), (std::vector<Start>{{0, 31, 32, 1}, {0, 31, 32, 1}, {0, 5, 6, 1}}));
    const auto bursts = entriesOf(2, 1);
    ASSERT_EQ(bursts.size(), 70u);
    EXPECT_EQ(v(bursts[0].Gap), 96u);
    EXPECT_EQ(v(plan.SourcePorts[0].TxFrames), 70u) << "the frames actually sent";
}

TEST_F(TestPlanSteps, SourceFilterTrafficStartsTheEntryItBuilt)
{
    plan.TestType = TestSourceFilter;
    plan.CurrentRate = 100;
    filterGroups = {"225.1.1.1", "225.1.1.2"};
    ASSERT_EQ(plan.StartSourcePortTraffic(64, 1), 1);
    EXPECT_EQ(entriesOf(2, 1).size(), 1u);
    EXPECT_EQ(startsOf(2, 1), (std::vector<Start>{{0, 0, 14880950, 0}}));
    const UtTxEntry entry = entriesOf(2, 1)[0];
    EXPECT_EQ(std::vector<uint8_t>(entry.Frame + 30, entry.Frame + 38), hexBytes("E1010102 E1FB1E9E"));
    EXPECT_EQ(v(entry.Frame[22]), 0x0A);
    EXPECT_EQ(log[0], "* Source Port (   1,  2, 1) Transmit packet  ==>   14880950\n");

    server->clear();
    // Index 5 lies past the two groups, so nothing is built.
    EXPECT_EQ(plan.StartSourcePortTraffic(64, 5), 0) << "no such group";
    EXPECT_TRUE(entriesOf(2, 1).empty());
}

TEST_F(TestPlanSteps, CaptureBlocksAndStops)
{
    g_Session.Ports[5].ModuleType = 0x37;
    plan.HostPorts[2].TYPE = 0x37;
    g_Session.DelayStamps[1] = {0, 10, 20, 3};
    // Capture starts after a 500 ms pause, takes one call per port (five in all), and clears the
    // stale RxStamp of DelayStamps[1].
    ASSERT_EQ(plan.StartRxCapture(1), 1);
    EXPECT_EQ(clock.now(), 500ms);
    EXPECT_EQ(v(g_Session.DelayStamps[1].RxStamp), 0u) << "stale stamp cleared";
    const auto captures = server->calls(Op::Kv_TQModule_StartRxCapture);
    ASSERT_EQ(captures.size(), 5u);
    const auto host = captures[0].block<UtRxCaptureBlock>(4);
    EXPECT_EQ(host.Port.BID, 2);
    EXPECT_EQ(host.Port.PID, 2);
    EXPECT_EQ(v(host.MacFilter), 0x5E010101u) << "the pair's group 239.1.1.1";
    EXPECT_EQ(v(host.Word132), 0x80000000u);
    EXPECT_EQ(v(host.Flags), 0x84000000u);
    EXPECT_EQ(v(host.Word160), 0);
    EXPECT_EQ(host.Reserved4[0], 0xFF);
    const auto newer = captures[2].block<UtRxCaptureBlock>(4);
    EXPECT_EQ(v(newer.MacFilter), 0x5E0000FAu) << "pair 2 group 225.0.0.250";
    EXPECT_EQ(v(newer.Flags), 0x80100000u);

    server->clear();
    // StopRxCapture(1) stops one port with the Latest form and the other four with the plain one.
    // With 0, all five take the plain form.
    ASSERT_EQ(plan.StopRxCapture(1), 1);
    EXPECT_EQ(count(Op::Kv_TQModule_StopRxCaptureLatest), 1u);
    EXPECT_EQ(count(Op::Kv_TQModule_StopRxCapture), 4u);
    server->clear();
    ASSERT_EQ(plan.StopRxCapture(0), 1);
    EXPECT_EQ(count(Op::Kv_TQModule_StopRxCapture), 5u);
    // A refused StopRxCaptureNext on (2,1) makes it return 0.
    failOp(Op::Kv_TQModule_StopRxCaptureNext, 2, 1);
    EXPECT_EQ(plan.StopRxCaptureNext(), 0);
}

TEST_F(TestPlanSteps, ClearTimestampsMask)
{
    // (9,4) is bit (9 − 2) × 4 + 3 = 31, so the 32-bit mask 0x80000037 holds it beside the five
    // ports. (10,1), bit 32, is left out, and the next word stays 0.
    plan.SourcePorts.push_back(testPortOf(0));
    plan.SourcePorts.back().Id = {Chassis, 9, 4}; // bit 31
    plan.SourcePorts.push_back(testPortOf(0));
    plan.SourcePorts.back().Id = {Chassis, 10, 1}; // bit 32: not in a 32-bit mask
    g_Session.DelayStamps[0] = {0, 5, 6, 0};
    ASSERT_EQ(plan.ClearTimestamps(), 1);
    const auto calls = server->calls(Op::Kv_QMC4_GlobalCmd_ClearTS);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].u32(2), 0x80000037u);
    EXPECT_EQ(calls[0].u32(6), 0u);
    EXPECT_EQ(v(g_Session.DelayStamps[0].TxStamp), 0u);

    // Model '2' gives 0. Model '1' with a pending stop gives 0 before any call.
    g_Session.Controller.Model = '2';
    EXPECT_EQ(plan.ClearTimestamps(), 0);
    server->clear();
    g_Session.Controller.Model = '1';
    run.RequestStop();
    EXPECT_EQ(plan.ClearTimestamps(), 0);
    EXPECT_TRUE(server->calls().empty());
}

TEST_F(TestPlanSteps, TimestampedJoinsAndLeaves)
{
    // Each host's join is a five-call NIC sequence: set mode, configure, set the capture number,
    // send, then read the timestamp. Three hosts make fifteen calls, and DelayStamps[1].TxStamp is
    // cleared first.
    g_Session.DelayStamps[1].TxStamp = 1234;
    ASSERT_EQ(plan.SendTimestampedJoinsFromHosts(), 1);
    EXPECT_EQ(v(g_Session.DelayStamps[1].TxStamp), 0u);
    EXPECT_EQ(ops(), (std::vector<Op>{Op::Kv_TQModule_NICModeSet, Op::Kv_TQModule_FillTxPkt_TxConfig,
                                      Op::Kv_TQModule_NICModeSetTimestampCaptureNo,
                                      Op::Kv_TQModule_NICModeSend, Op::Kv_TQModule_NICModeGetTimestampCap,
                                      Op::Kv_TQModule_NICModeSet, Op::Kv_TQModule_FillTxPkt_TxConfig,
                                      Op::Kv_TQModule_NICModeSetTimestampCaptureNo,
                                      Op::Kv_TQModule_NICModeSend, Op::Kv_TQModule_NICModeGetTimestampCap,
                                      Op::Kv_TQModule_NICModeSet, Op::Kv_TQModule_FillTxPkt_TxConfig,
                                      Op::Kv_TQModule_NICModeSetTimestampCaptureNo,
                                      Op::Kv_TQModule_NICModeSend, Op::Kv_TQModule_NICModeGetTimestampCap}));
    const auto settings = server->calls(Op::Kv_TQModule_NICModeSet)[0].block<UtNicModeSettings>(4);
    EXPECT_EQ(v(settings.Word6), 16);
    EXPECT_EQ(v(settings.Word8), 96u);
    // The first settings block belongs to (2,2), whose MAC ends in 2.
    EXPECT_EQ(settings.PortMac[5], 2);
    EXPECT_EQ(server->calls(Op::Kv_TQModule_NICModeSetTimestampCaptureNo)[0].u32(4), 1u);

    server->clear();
    // A pending stop keeps the leaves from making any call.
    run.RequestStop();
    EXPECT_EQ(plan.SendTimestampedLeavesFromHosts(), 0);
    EXPECT_TRUE(server->calls().empty());
}
