// The record of what a run has joined on the device: the reports and leaves of the plan's own builders
// read as the device reads them, the IGMPv3 records with their sources, and only what the chassis accepted
// to send noted, through the plan's join and leave steps and the leaves of what the record holds.
#include "TestPlanFixture.h"

#include <cstring>

namespace {

class MembershipRecordTest : public TestPlanFixture
{
protected:
    // The frame plan.BuildIgmpFrame makes for the port (index), as a host of its pair, its base group.
    std::vector<uint8_t> igmpFrame(uint32_t message, uint8_t portIndex = 1, uint32_t side = 1)
    {
        UtTxEntry entry;
        std::memset(&entry, 0, sizeof entry);
        EXPECT_TRUE(plan.BuildFrameTemplate(entry, portIndex));
        EXPECT_TRUE(plan.BuildIgmpFrame(entry, message, side, portIndex, 0, 0));
        return frameOf(entry);
    }
    void note(MembershipRecord &record, uint8_t portIndex, const std::vector<uint8_t> &frame)
    {
        record.NoteSent(g_Session.Ports[portIndex].Id(), portIndex, frame.data(), frame.size());
    }
    // "card,port group vN [+|-sources]" of every membership, in the record's order.
    static QStringList described(const MembershipRecord &record)
    {
        QStringList lines;
        for (const MembershipRecord::Membership &m : record.Memberships()) {
            QString line =
                QString::asprintf("%d,%d %d.%d.%d.%d v%d", m.Port.BID, m.Port.PID, m.Group >> 24,
                                  (m.Group >> 16) & 0xFF, (m.Group >> 8) & 0xFF, m.Group & 0xFF, m.Version);
            if (m.Version == 3 && (m.Include || !m.Sources.empty())) {
                QStringList sources;
                for (const uint32_t source : m.Sources)
                    sources << QString::asprintf("%d.%d.%d.%d", source >> 24, (source >> 16) & 0xFF,
                                                 (source >> 8) & 0xFF, source & 0xFF);
                line += (m.Include ? " +" : " -") + sources.join(u',');
            }
            lines << line;
        }
        return lines;
    }
    // The calls of one kind to a port.
    std::vector<RecordedCall> callsTo(Op op, uint8_t card, uint8_t port) const
    {
        std::vector<RecordedCall> found;
        for (const RecordedCall &call : server->calls(op)) {
            if (call.isPort(Chassis, card, port))
                found.push_back(call);
        }
        return found;
    }
    // The chassis refuses every call of the kind to the port, answers the others.
    void refuse(Op op, uint8_t card, uint8_t port)
    {
        server->setAnswer([=](const RecordedCall &call) {
            return call.op == op && call.isPort(Chassis, card, port) ? 0 : 1;
        });
    }
    void refuseAll(Op op)
    {
        server->setAnswer([=](const RecordedCall &call) { return call.op == op ? 0 : 1; });
    }
    void answerAll()
    {
        server->setAnswer([](const RecordedCall &) { return 1; });
    }
};

} // namespace

// Reports of versions 1 and 2 join the port to their group, a second report changes nothing, a leave
// ends the membership; a tagged frame with the router-alert option reads the same, and frames that carry
// no IGMP message change nothing.
TEST_F(MembershipRecordTest, ReportsJoinAndLeavesEnd)
{
    MembershipRecord record;
    note(record, 1, igmpFrame(0));
    note(record, 1, igmpFrame(0));
    plan.IgmpVersion = 1;
    note(record, 2, igmpFrame(0, 2));
    note(record, 0, igmpFrame(0, 0, 0));
    EXPECT_EQ(described(record), (QStringList{"2,1 239.1.1.1 v1", "2,2 239.1.1.1 v2", "2,3 239.1.1.1 v1"}));
    EXPECT_EQ(record.Count(), 3u);
    EXPECT_EQ(record.Ports().size(), 3u);

    // The v2 leave of the version-1 member (the transmit-table leaves of any version).
    note(record, 2, igmpFrame(1, 2));
    plan.IgmpVersion = 2;
    note(record, 1, igmpFrame(1));
    EXPECT_EQ(described(record), QStringList{"2,1 239.1.1.1 v1"});

    UtPortRecord &tagged = g_Session.Ports[5];
    tagged.VLanState = 1;
    tagged.VLanID = 100;
    g_Session.RouterAlert = 1;
    const std::vector<uint8_t> join = igmpFrame(0, 5);
    ASSERT_EQ(checkFrame(join.data(), join.size()).tagged, true);
    note(record, 5, join);
    EXPECT_EQ(described(record), (QStringList{"2,1 239.1.1.1 v1", "3,2 225.0.0.250 v2"}));
    note(record, 5, igmpFrame(1, 5));

    UtTxEntry data;
    std::memset(&data, 0xFF, sizeof data);
    ASSERT_TRUE(plan.BuildFrameTemplate(data, 0));
    note(record, 0, frameOf(data));
    ASSERT_TRUE(plan.BuildMulticastDataFrame(data, 64, 0, 0));
    note(record, 0, frameOf(data));
    note(record, 0, std::vector<uint8_t>(10, 0));
    EXPECT_EQ(described(record), QStringList{"2,1 239.1.1.1 v1"});

    record.Clear();
    EXPECT_TRUE(record.IsEmpty());
}

// An IGMPv3 report joins each group of its records with the record's sources: an INCLUDE record admits
// them, an EXCLUDE record all but them, and a record that admits no source (the leaves of both kinds of
// report, or an INCLUDE list of no valid address) ends the membership.
TEST_F(MembershipRecordTest, IgmpV3RecordsKeepTheirSources)
{
    plan.IgmpVersion = 3;
    plan.TestType = TestSourceFilter;
    filterHosts = {{"(  1, 2,2) - QM-M13",
                    {{"225.1.1.1", 1, {"10.0.0.2", "10.0.0.1", "10.0.0.1"}},
                     {"225.1.1.2", 2, {"10.0.0.3"}},
                     {"225.1.1.3", 2, {}},
                     {"225.1.1.4", 1, {"no address"}}}}};
    MembershipRecord record;
    note(record, 1, igmpFrame(0));
    EXPECT_EQ(described(record), (QStringList{"2,2 225.1.1.1 v3 +10.0.0.1,10.0.0.2",
                                              "2,2 225.1.1.2 v3 -10.0.0.3", "2,2 225.1.1.3 v3"}));
    // A second report with other sources replaces the filter.
    filterHosts[0].Groups[0].Sources = {"10.0.0.9"};
    note(record, 1, igmpFrame(0));
    EXPECT_EQ(described(record).first(), "2,2 225.1.1.1 v3 +10.0.0.9");
    note(record, 1, igmpFrame(1));
    EXPECT_TRUE(record.IsEmpty()) << described(record).join(u'\n').toStdString();

    // Outside the Source Filter test: EXCLUDE of no source to the pair's group, and its leave.
    plan.TestType = TestMixClass;
    note(record, 2, igmpFrame(0, 2));
    EXPECT_EQ(described(record), QStringList{"2,3 239.1.1.1 v3"});
    note(record, 2, igmpFrame(1, 2));
    EXPECT_TRUE(record.IsEmpty());
}

// The plan notes a report or leave only once the chassis accepted to send it: a refused start or single
// frame leaves the port's record as it was, and the armed leaves and Aggregate joins count once the global
// start that sends them is accepted.
TEST_F(MembershipRecordTest, OnlyWhatTheChassisAcceptedIsNoted)
{
    MembershipRecord &joined = plan.Joined;
    // Batches: host (2,2)'s starts are refused, so none of its three groups joins.
    refuse(Op::Kv_TQModule_StartTxPkt, 2, 2);
    EXPECT_EQ(plan.SendJoinAll(3), 0);
    EXPECT_EQ(joined.Count(), 12u) << described(joined).join(u'\n').toStdString();
    EXPECT_TRUE(described(joined).filter("2,2 ").isEmpty());
    // The leaves go out with the global start: refused, every membership stays.
    refuseAll(Op::Kv_QMC4_GlobalCmd_StartTx);
    plan.SendLeaveAll(3);
    EXPECT_EQ(joined.Count(), 12u);
    answerAll();
    ASSERT_EQ(plan.SendLeaveAll(3), 1);
    EXPECT_TRUE(joined.IsEmpty()) << described(joined).join(u'\n').toStdString();

    // A refused added entry is no report either.
    refuse(Op::Kv_TQModule_FillTxPkt_AddEntry, 3, 1);
    plan.SendJoinPerPort();
    EXPECT_EQ(described(joined), (QStringList{"2,1 239.1.1.1 v2", "2,2 239.1.1.1 v2", "2,3 239.1.1.1 v2",
                                              "3,2 225.0.0.250 v2"}));
    refuse(Op::Kv_TQModule_StartTxPkt, 2, 3);
    EXPECT_EQ(plan.SendLeavePerPort(), 0);
    EXPECT_EQ(described(joined), QStringList{"2,3 239.1.1.1 v2"});
    answerAll();
    joined.Clear();

    // Single frames: a refused send joins nothing.
    refuse(Op::Kv_TQModule_NICModeSend, 2, 1);
    plan.SendJoinNic(2);
    EXPECT_EQ(joined.Count(), 8u);
    EXPECT_TRUE(described(joined).filter("2,1 ").isEmpty());
    answerAll();
    joined.Clear();

    // Aggregate: the joins are armed, and count only once the global start is accepted.
    refuseAll(Op::Kv_QMC4_GlobalCmd_StartTx);
    plan.SendJoinAggregate(1);
    EXPECT_TRUE(joined.IsEmpty());
    answerAll();
    ASSERT_EQ(plan.SendJoinAggregate(1), 1);
    EXPECT_EQ(described(joined), (QStringList{"2,1 239.1.1.1 v2", "2,2 239.1.1.1 v2", "3,1 225.0.0.250 v2",
                                              "3,2 225.0.0.250 v2"}));
}

// What the record holds is left one single frame each, in the version of the report that made it, after
// a global stop of the test ports; a leave the chassis refuses keeps its membership, and a second attempt
// leaves it.
TEST_F(MembershipRecordTest, LeavingWhatTheRecordHolds)
{
    EngineHost::instance().languageText = [](const QString &key) {
        return key == QStringLiteral("Log_Leaving_Memberships") ? QStringLiteral("Leaving %1.") : key;
    };
    MembershipRecord &joined = plan.Joined;
    EXPECT_EQ(plan.LeaveRecordedMemberships(), 1);
    EXPECT_TRUE(server->calls().empty()) << "nothing to leave, nothing sent";
    EXPECT_TRUE(log.isEmpty());

    ASSERT_EQ(plan.SendJoinAll(2), 1);
    plan.IgmpVersion = 3;
    note(joined, 5, igmpFrame(0, 5));
    plan.IgmpVersion = 2;
    ASSERT_EQ(joined.Count(), 10u);
    server->clear();
    refuse(Op::Kv_TQModule_NICModeSend, 2, 2);
    EXPECT_EQ(plan.LeaveRecordedMemberships(), 0);
    EXPECT_EQ(described(joined), (QStringList{"2,2 239.1.1.1 v2", "2,2 239.1.1.2 v2"}));
    EXPECT_EQ(log.join(QString()), "* Leaving 10.\n");
    const std::vector<RecordedCall> calls = server->calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().op, Op::Kv_QMC4_GlobalCmd_StopTx);
    EXPECT_EQ(callsTo(Op::Kv_TQModule_NICModeSet, 2, 2).size(), 1u) << "once per port";
    // The leaves as sent: a version-2 leave to the group, and the IGMPv3 report's CHANGE_TO_INCLUDE of no
    // source.
    const auto frameSent = [](const RecordedCall &call) {
        const auto block = call.block<UtNicSendBlock>(4);
        return std::vector<uint8_t>(block.Frame, block.Frame + block.FrameLength);
    };
    const std::vector<RecordedCall> toHost = callsTo(Op::Kv_TQModule_NICModeSend, 2, 3);
    ASSERT_EQ(toHost.size(), 2u);
    const std::vector<uint8_t> v2Leave = frameSent(toHost[1]);
    const CheckedFrame checkedV2 = checkFrame(v2Leave.data(), v2Leave.size());
    EXPECT_EQ(checkedV2.error, "");
    EXPECT_EQ(checkedV2.igmpType, 0x17);
    EXPECT_EQ(std::vector<uint8_t>(v2Leave.begin() + 38, v2Leave.begin() + 42), hexBytes("EF010102"));
    const std::vector<RecordedCall> toPair2Host = callsTo(Op::Kv_TQModule_NICModeSend, 3, 2);
    ASSERT_EQ(toPair2Host.size(), 2u);
    const std::vector<uint8_t> v3Leave = frameSent(toPair2Host[0]);
    EXPECT_EQ(checkFrame(v3Leave.data(), v3Leave.size()).igmpRecords, 1u);
    EXPECT_EQ(std::vector<uint8_t>(v3Leave.begin() + 42, v3Leave.begin() + 50),
              hexBytes("03000000 E10000FA"));

    answerAll();
    log.clear();
    EXPECT_EQ(plan.LeaveRecordedMemberships(), 1);
    EXPECT_TRUE(joined.IsEmpty());
}
