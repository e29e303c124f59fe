// The record of what the program has joined on the device: the reports and leaves of the plan's own
// builders read as the device reads them, the IGMPv3 records with their sources, only what the chassis
// accepted to send noted, through the plan's join and leave steps and the leaves of what the record holds;
// the groups an IGMPv1 report holds, the membership time-out, and what the many-group joins may not have
// made.
#include "TestPlanFixture.h"
#include "engine/WaitClock.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <numeric>
#include <set>
#include <thread>
#include <tuple>

using namespace std::chrono_literals;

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
        record.NoteSent(g_Session.Ports[portIndex].Id(), frame.data(), frame.size());
    }
    // The virtual clock moves on to `at` after `base`.
    void advanceTo(std::chrono::milliseconds base, std::chrono::seconds at)
    {
        if (base + at > clock.now())
            WaitPumping(base + at - clock.now());
    }
    // "card,port group vN [+|-sources]" of every membership, in the record's order.
    static QStringList described(MembershipRecord &record)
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
// ends the membership (of another group than one an IGMPv1 report holds); a tagged frame with the
// router-alert option reads the same, and frames that carry no IGMP message change nothing.
TEST_F(MembershipRecordTest, ReportsJoinAndLeavesEnd)
{
    MembershipRecord record;
    note(record, 1, igmpFrame(0));
    note(record, 1, igmpFrame(0));
    plan.IgmpVersion = 1;
    note(record, 2, igmpFrame(0, 2));
    note(record, 0, igmpFrame(0, 0, 0));
    EXPECT_EQ(described(record), (QStringList{"2,1 239.1.1.1 v1", "2,2 239.1.1.1 v2", "2,3 239.1.1.1 v1"}));
    EXPECT_EQ(record.Left().Count, 3u);
    EXPECT_EQ(record.Left().Ports, (QStringList{"(  1, 2,1)", "(  1, 2,2)", "(  1, 2,3)"}));

    plan.IgmpVersion = 2;
    UtPortRecord &tagged = g_Session.Ports[5];
    tagged.VLanState = 1;
    tagged.VLanID = 100;
    g_Session.RouterAlert = 1;
    const std::vector<uint8_t> join = igmpFrame(0, 5);
    ASSERT_EQ(checkFrame(join.data(), join.size()).tagged, true);
    note(record, 5, join);
    EXPECT_EQ(described(record), (QStringList{"2,1 239.1.1.1 v1", "2,2 239.1.1.1 v2", "2,3 239.1.1.1 v1",
                                              "3,2 225.0.0.250 v2"}));
    note(record, 5, igmpFrame(1, 5));

    UtTxEntry data;
    std::memset(&data, 0xFF, sizeof data);
    ASSERT_TRUE(plan.BuildFrameTemplate(data, 0));
    note(record, 0, frameOf(data));
    ASSERT_TRUE(plan.BuildMulticastDataFrame(data, 64, 0, 0));
    note(record, 0, frameOf(data));
    note(record, 0, std::vector<uint8_t>(10, 0));
    EXPECT_EQ(described(record), (QStringList{"2,1 239.1.1.1 v1", "2,2 239.1.1.1 v2", "2,3 239.1.1.1 v1"}));
}

// A report or leave the chassis did not answer for (the connection broke after the request) may or may not
// have gone out: a membership it may have made or ended counts, but not as sure; a membership held before
// stays as sure as it was through an unanswered report; an answered report makes it sure again.
TEST_F(MembershipRecordTest, WhatAnUnansweredReportOrLeaveMayHaveDone)
{
    const auto unanswered = [](MembershipRecord &record, uint8_t portIndex,
                               const std::vector<uint8_t> &frame) {
        record.NoteSent(g_Session.Ports[portIndex].Id(), frame.data(), frame.size(), true);
    };
    const auto counts = [](MembershipRecord &record) {
        const MembershipsLeft left = record.Left();
        return std::tuple{left.Count, left.Sure, left.Unanswered};
    };
    MembershipRecord record;
    unanswered(record, 1, igmpFrame(0));
    EXPECT_EQ(described(record), QStringList{"2,2 239.1.1.1 v2"});
    EXPECT_EQ(counts(record), std::tuple(1u, 0u, 1u));
    EXPECT_TRUE(record.Left().IsUpperBound());
    note(record, 1, igmpFrame(0));
    EXPECT_EQ(counts(record), std::tuple(1u, 1u, 0u));
    unanswered(record, 1, igmpFrame(0));
    EXPECT_EQ(counts(record), std::tuple(1u, 1u, 0u));

    // A leave that may have gone out leaves the membership unsure; an answered one ends it.
    unanswered(record, 1, igmpFrame(1));
    EXPECT_EQ(counts(record), std::tuple(1u, 0u, 1u));
    note(record, 1, igmpFrame(1));
    EXPECT_TRUE(record.IsEmpty());
    unanswered(record, 1, igmpFrame(1));
    EXPECT_TRUE(record.IsEmpty());

    // An unanswered IGMPv1 report may hold its group: leaves of it are not sent for the membership interval.
    plan.IgmpVersion = 1;
    unanswered(record, 2, igmpFrame(0, 2));
    ASSERT_EQ(record.Memberships().size(), 1u);
    EXPECT_EQ(record.Left().WithoutLeave, 1u);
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
    EXPECT_EQ(joined.Left().Count, 12u) << described(joined).join(u'\n').toStdString();
    EXPECT_TRUE(described(joined).filter("2,2 ").isEmpty());
    // The leaves go out with the global start: refused, every membership stays.
    refuseAll(Op::Kv_QMC4_GlobalCmd_StartTx);
    plan.SendLeaveAll(3);
    EXPECT_EQ(joined.Left().Count, 12u);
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
    joined = MembershipRecord();

    // Single frames: a send or a mode set refused at a port joins nothing there and ends the joins; only
    // the reports before it joined.
    for (const Op refused : {Op::Kv_TQModule_NICModeSend, Op::Kv_TQModule_NICModeSet}) {
        refuse(refused, 2, 3);
        server->clear();
        EXPECT_EQ(plan.SendJoinNic(2), 0);
        EXPECT_EQ(described(joined),
                  (QStringList{"2,1 239.1.1.1 v2", "2,2 239.1.1.1 v2", "3,1 225.0.0.250 v2"}));
        EXPECT_TRUE(callsTo(Op::Kv_TQModule_NICModeSend, 3, 2).empty());
        answerAll();
        joined = MembershipRecord();
    }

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
// a global stop of the test ports; a leave the chassis refuses keeps its membership, as do all of a port
// whose single-frame mode it refuses (none of their leaves is sent), and a second attempt leaves them.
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
    ASSERT_EQ(joined.Left().Count, 10u);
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
    ASSERT_EQ(plan.SendJoinAll(2), 1);
    server->clear();
    refuse(Op::Kv_TQModule_NICModeSet, 2, 2);
    EXPECT_EQ(plan.LeaveRecordedMemberships(), 0);
    EXPECT_EQ(described(joined), (QStringList{"2,2 239.1.1.1 v2", "2,2 239.1.1.2 v2"}));
    EXPECT_TRUE(callsTo(Op::Kv_TQModule_NICModeSend, 2, 2).empty());

    answerAll();
    log.clear();
    EXPECT_EQ(plan.LeaveRecordedMemberships(), 1);
    EXPECT_TRUE(joined.IsEmpty());
}

namespace {

// What a step of the IGMPv1 table sends from a port, built by the plan.
enum class Sent
{
    V1Report,
    V2Report,
    V2Leave,
    V3NoSource,      // IGMPv3 CHANGE_TO_INCLUDE of no source: a leave
    V3ExcludeSource, // IGMPv3 EXCLUDE of 10.0.0.3, from the Source Filter host (2,2)
    // A Join/Leave trial's report whose delay it measured: the device forwarded the group to the port only
    // after the report, or stopped after the leave.
    V1ReportMeasured,
    V2ReportMeasured,
    V2LeaveMeasured,
    // The program restarts: the record is kept past its end and read back.
    Restart,
};

struct HeldStep
{
    int second;
    uint8_t portIndex;
    Sent sent;
};

struct HeldCase
{
    const char *what;
    // The VLAN whose tag (2,2) sends with; 0 untagged.
    uint16_t taggedVlanOf22;
    std::vector<HeldStep> steps;
    int readAt;
    QStringList held;
    uint32_t withoutLeave;
};

} // namespace

// A group an IGMPv1 report holds takes no leave of any port (an IGMPv2 leave, an IGMPv3 record of no
// source) for the membership interval after that report, and reads an IGMPv3 EXCLUDE record as excluding
// no source; another VLAN's group is another group, an untagged port's VLAN is 1. A membership lasts 260 s
// after its last report, and the record drops it when read. A join measured long before the record's
// time-out of the port's membership shows that the device lost what the record held of the group, every
// port's; shortly before it, that no IGMPv1 report of the group sent with the port's last one or before
// holds it any more (a later one of another port still may; of a group kept past a restart, each port whose
// membership was kept may have sent one as late as its last report and the group's last IGMPv1 report). A
// leave measured shows that none before it does and that the port's membership has ended, not another's.
TEST_F(MembershipRecordTest, GroupsAnIgmpV1ReportHoldsAndTheTimeOut)
{
    using enum Sent;
    const std::vector<HeldCase> cases = {
        {"a leave while an IGMPv1 report holds the group",
         0,
         {{0, 1, V1Report}, {10, 1, V2Leave}},
         20,
         {"2,2 239.1.1.1 v1"},
         1},
        {"the IGMPv1 membership times out after 260 s", 0, {{0, 1, V1Report}, {10, 1, V2Leave}}, 260, {}, 0},
        {"a leave 260 s after the IGMPv1 report",
         0,
         {{0, 1, V1Report}, {200, 1, V2Report}, {260, 1, V2Leave}},
         261,
         {},
         0},
        {"a leave 259 s after the IGMPv1 report",
         0,
         {{0, 1, V1Report}, {200, 1, V2Report}, {259, 1, V2Leave}},
         261,
         {"2,2 239.1.1.1 v2"},
         0},
        {"the leave of another port's IGMPv2 membership of the group",
         0,
         {{0, 1, V1Report}, {5, 2, V2Report}, {10, 2, V2Leave}},
         20,
         {"2,2 239.1.1.1 v1", "2,3 239.1.1.1 v2"},
         2},
        {"an IGMPv1 report of the group in another VLAN",
         100,
         {{0, 1, V1Report}, {5, 2, V2Report}, {10, 2, V2Leave}},
         20,
         {"2,2 239.1.1.1 v1"},
         1},
        {"an IGMPv1 report tagged with VLAN 1, the untagged ports' VLAN",
         1,
         {{0, 1, V1Report}, {5, 2, V2Report}, {10, 2, V2Leave}},
         20,
         {"2,2 239.1.1.1 v1", "2,3 239.1.1.1 v2"},
         2},
        {"an IGMPv3 record of no source while held",
         0,
         {{0, 1, V1Report}, {5, 1, V3NoSource}},
         20,
         {"2,2 239.1.1.1 v1"},
         1},
        {"an IGMPv3 record of no source otherwise", 0, {{0, 1, V2Report}, {5, 1, V3NoSource}}, 20, {}, 0},
        {"an IGMPv3 EXCLUDE record while held",
         0,
         {{0, 1, V1Report}, {5, 1, V3ExcludeSource}},
         20,
         {"2,2 239.1.1.1 v3"},
         1},
        {"an IGMPv3 EXCLUDE record otherwise",
         0,
         {{0, 1, V2Report}, {5, 1, V3ExcludeSource}},
         20,
         {"2,2 239.1.1.1 v3 -10.0.0.3"},
         0},
        {"259 s after the last report",
         0,
         {{0, 1, V2Report}, {100, 1, V2Report}},
         359,
         {"2,2 239.1.1.1 v2"},
         0},
        {"260 s after the last report", 0, {{0, 1, V2Report}, {100, 1, V2Report}}, 360, {}, 0},
        {"a join measured at the port of an earlier IGMPv1 report",
         0,
         {{0, 1, V1Report}, {100, 1, V2ReportMeasured}, {110, 1, V2Leave}},
         120,
         {},
         0},
        {"a join measured at another port than the IGMPv1 report's",
         0,
         {{0, 1, V1Report}, {100, 2, V2ReportMeasured}, {110, 2, V2Leave}},
         120,
         {"2,2 239.1.1.1 v1", "2,3 239.1.1.1 v2"},
         2},
        {"a join measured at the port of an IGMPv1 report after another port's",
         0,
         {{0, 2, V1Report},
          {5, 1, V1Report},
          {100, 1, V2ReportMeasured},
          {110, 1, V2Leave},
          {111, 2, V2Leave}},
         120,
         {},
         0},
        {"a join measured long before the time-out at the port of an IGMPv1 report before another port's",
         0,
         {{0, 1, V1Report}, {5, 2, V1Report}, {100, 1, V2ReportMeasured}, {110, 1, V2Leave}},
         120,
         {},
         0},
        {"a join measured shortly before the time-out at the port of an IGMPv1 report before another port's",
         0,
         {{0, 1, V1Report}, {5, 2, V1Report}, {200, 1, V2ReportMeasured}, {210, 1, V2Leave}},
         220,
         {"2,2 239.1.1.1 v2", "2,3 239.1.1.1 v1"},
         2},
        {"a join measured long before the time-out at the port of an IGMPv2 report, another port's IGMPv1 "
         "report before it",
         0,
         {{0, 2, V1Report}, {5, 1, V2Report}, {100, 1, V2ReportMeasured}, {110, 1, V2Leave}},
         120,
         {},
         0},
        {"a leave measured that the port's IGMPv1 report had the record take as ignored, another port's "
         "membership beside it",
         0,
         {{0, 1, V1Report}, {5, 2, V2Report}, {100, 1, V2LeaveMeasured}},
         120,
         {"2,3 239.1.1.1 v2"},
         0},
        {"an IGMPv1 report whose own join was measured",
         0,
         {{0, 1, V1Report}, {100, 1, V1ReportMeasured}, {110, 1, V2Leave}},
         120,
         {"2,2 239.1.1.1 v1"},
         1},
        {"a leave measured while IGMPv1 reports of two ports held the group",
         0,
         {{0, 1, V1Report},
          {5, 2, V1Report},
          {100, 2, V2Report},
          {110, 1, V2LeaveMeasured},
          {111, 2, V2Leave}},
         120,
         {},
         0},
        {"after a restart, a join measured at the port of the group's last IGMPv1 report",
         0,
         {{0, 2, V1Report},
          {5, 1, V1Report},
          {10, 1, Restart},
          {100, 1, V2ReportMeasured},
          {110, 1, V2Leave},
          {111, 2, V2Leave}},
         120,
         {},
         0},
        {"after a restart, a join measured at the port of an IGMPv1 report before the group's last",
         0,
         {{0, 1, V1Report},
          {5, 2, V1Report},
          {10, 1, Restart},
          {100, 1, V2ReportMeasured},
          {110, 1, V2Leave}},
         120,
         {},
         0},
        {"after a restart, a join measured at a port whose IGMPv2 report followed the group's last IGMPv1 "
         "one",
         0,
         {{0, 1, V1Report},
          {5, 2, V1Report},
          {6, 1, V2Report},
          {10, 1, Restart},
          {100, 1, V2ReportMeasured},
          {110, 1, V2Leave}},
         120,
         {},
         0},
    };
    const auto sentFrame = [this](Sent sent, uint8_t portIndex) {
        plan.TestType = TestMixClass;
        switch (sent) {
        case V1Report:
        case V1ReportMeasured:
            plan.IgmpVersion = 1;
            return igmpFrame(0, portIndex);
        case V2Report:
        case V2ReportMeasured:
            plan.IgmpVersion = 2;
            return igmpFrame(0, portIndex);
        case V2Leave:
        case V2LeaveMeasured:
            plan.IgmpVersion = 2;
            return igmpFrame(1, portIndex);
        case V3NoSource:
            plan.IgmpVersion = 3;
            return igmpFrame(1, portIndex);
        case V3ExcludeSource:
            plan.IgmpVersion = 3;
            plan.TestType = TestSourceFilter;
            filterHosts = {{"(  1, 2,2) - QM-M13", {{"239.1.1.1", 2, {"10.0.0.3"}}}}};
            return igmpFrame(0, portIndex);
        case Restart:
            break;
        }
        return std::vector<uint8_t>();
    };
    for (const HeldCase &c : cases) {
        SCOPED_TRACE(c.what);
        g_Session.Ports[1].VLanState = c.taggedVlanOf22 != 0 ? 1 : 0;
        g_Session.Ports[1].VLanID = c.taggedVlanOf22;
        MembershipRecord record;
        const std::chrono::milliseconds base = clock.now();
        for (const HeldStep &step : c.steps) {
            advanceTo(base, std::chrono::seconds(step.second));
            if (step.sent == Restart) {
                const MembershipRecord::Kept kept = record.Keep();
                record = MembershipRecord();
                record.Restore(kept);
                continue;
            }
            const std::chrono::milliseconds sentAt = WaitClock::timeLine();
            note(record, step.portIndex, sentFrame(step.sent, step.portIndex));
            const UtPortId port = g_Session.Ports[step.portIndex].Id();
            if (step.sent == V1ReportMeasured || step.sent == V2ReportMeasured)
                record.NoteJoinMeasured(port, 0xEF010101, sentAt);
            else if (step.sent == V2LeaveMeasured)
                record.NoteLeaveMeasured(port, 0xEF010101, sentAt);
        }
        advanceTo(base, std::chrono::seconds(c.readAt));
        EXPECT_EQ(described(record).join(u'|').toStdString(), c.held.join(u'|').toStdString());
        const MembershipsLeft left = record.Left();
        EXPECT_EQ(left.Count, uint32_t(c.held.size()));
        EXPECT_EQ(left.Sure, left.Count);
        EXPECT_EQ(left.WithoutLeave, c.withoutLeave);
    }
}

// A many-group join that reports the groups of the join before it again counts them as its own: each of
// two joins holding memberships reported a group more than a trial showed the device forwarding, which the
// device may have ignored.
TEST_F(MembershipRecordTest, AManyGroupJoinOfTheLastJoinsGroupsCountsThem)
{
    plan.TestType = TestMixClass;
    plan.IgmpVersion = 2;
    MembershipRecord record;
    // The port's report of its base group, 239.1.1.1, and of the groups after it.
    const auto manyGroupJoin = [&](uint8_t portIndex, uint32_t groups) {
        const std::vector<uint8_t> base = igmpFrame(0, portIndex);
        const std::array<uint8_t, 4> baseGroup{239, 1, 1, 1};
        record.BeginManyGroupJoins();
        for (uint32_t group = 0; group < groups; ++group) {
            std::vector<uint8_t> frame = base;
            const auto next = [&frame, &baseGroup](std::vector<uint8_t>::iterator from) {
                return std::search(from, frame.end(), baseGroup.begin(), baseGroup.end());
            };
            for (auto at = next(frame.begin()); at != frame.end(); at = next(at + 4))
                at[3] = uint8_t(1 + group);
            note(record, portIndex, frame);
        }
        record.EndManyGroupJoins();
    };
    manyGroupJoin(1, 3);
    record.NoteEveryGroupForwarded();
    manyGroupJoin(1, 4);
    manyGroupJoin(2, 4);
    const MembershipsLeft left = record.Left();
    EXPECT_EQ(left.Count, 8u);
    EXPECT_EQ(left.Sure, 4u);
}

// Of the groups the many-group joins of Scaled Group and Capacity make, as many are sure as the most
// distinct groups a trial showed the device forwarding every group of (the groups of the last many-group
// join before it); which of them the device holds is unknown, so the sure memberships are those of the
// groups with the fewest, and what is told of the others is an upper bound. Other tests' joins, and a
// report outside a many-group join, are taken as the device took them. Pair 1 joins from three ports,
// pair 2 from two: five memberships for each group index.
TEST_F(MembershipRecordTest, WhatTheManyGroupJoinsMayNotHaveMade)
{
    struct SureCase
    {
        const char *what;
        std::function<void(CIGMPTestPlan &)> steps;
        uint32_t count;
        uint32_t sure;
    };
    const auto test = [](int type) {
        return [type](CIGMPTestPlan &plan) { plan.TestType = uint32_t(type); };
    };
    const auto then = [](std::initializer_list<std::function<void(CIGMPTestPlan &)>> steps) {
        return [all = std::vector(steps)](CIGMPTestPlan &plan) {
            for (const auto &step : all)
                step(plan);
        };
    };
    const auto joinAll = [](uint32_t groups) {
        return [groups](CIGMPTestPlan &plan) { plan.SendJoinAll(groups); };
    };
    const auto forwarded = [](CIGMPTestPlan &plan) { plan.Joined.NoteEveryGroupForwarded(); };
    const std::vector<SureCase> cases = {
        {"Capacity's joins before any trial", then({test(TestCapacity), joinAll(3)}), 15, 0},
        {"more groups than a trial showed", then({test(TestCapacity), joinAll(3), forwarded, joinAll(5)}), 25,
         13},
        {"fewer groups than a trial showed",
         then({test(TestCapacity), joinAll(5), forwarded, [](CIGMPTestPlan &plan) { plan.SendLeaveAll(5); },
               joinAll(3)}),
         15, 15},
        {"a trial of the last join's groups only",
         then({test(TestCapacity), joinAll(5), joinAll(2), forwarded}), 25, 8},
        {"Scaled Group's single-frame joins",
         then({test(TestScale), [](CIGMPTestPlan &plan) { plan.SendJoinNic(2); }, forwarded, joinAll(3)}), 15,
         9},
        {"Mixed Class's joins", then({test(TestMixClass), joinAll(3)}), 15, 15},
        {"a report outside a many-group join",
         then({test(TestCapacity), joinAll(1), test(TestMixClass),
               [](CIGMPTestPlan &plan) { plan.SendJoinPerPort(); }}),
         5, 5},
    };
    for (const SureCase &c : cases) {
        SCOPED_TRACE(c.what);
        plan.Joined = MembershipRecord();
        c.steps(plan);
        const MembershipsLeft left = plan.Joined.Left();
        EXPECT_EQ(left.Count, c.count);
        EXPECT_EQ(left.Sure, c.sure);
        EXPECT_EQ(left.IsUpperBound(), c.sure < c.count);
    }
}

// The record's leaves send none that the device would ignore: the memberships of a group an IGMPv1 report
// holds are logged as staying until the device's membership time-out, on their ports, and stay on record;
// the others are left. The step succeeds: nothing was refused.
TEST_F(MembershipRecordTest, LeavesNoneOfTheGroupsAnIgmpV1ReportHolds)
{
    EngineHost::instance().languageText = [](const QString &key) {
        return key + QStringLiteral(" %1|%2|%3");
    };
    MembershipRecord &joined = plan.Joined;
    plan.IgmpVersion = 1;
    note(joined, 1, igmpFrame(0, 1));
    plan.IgmpVersion = 2;
    note(joined, 2, igmpFrame(0, 2));
    note(joined, 5, igmpFrame(0, 5));
    server->clear();
    EXPECT_EQ(plan.LeaveRecordedMemberships(), 1);
    EXPECT_EQ(log.join(QString()).toStdString(),
              "* Log_Memberships_Without_Leave 2|(  1, 2,2), (  1, 2,3)|%3\n"
              "* Log_Leaving_Memberships 1|%2|%3\n");
    const std::vector<RecordedCall> sent = server->calls(Op::Kv_TQModule_NICModeSend);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].isPort(Chassis, 3, 2));
    EXPECT_EQ(described(joined), (QStringList{"2,2 239.1.1.1 v1", "2,3 239.1.1.1 v2"}));

    // Once the IGMPv1 report is 260 s old, what a later report refreshed is left.
    WaitPumping(200s);
    note(joined, 2, igmpFrame(0, 2));
    WaitPumping(60s);
    log.clear();
    EXPECT_EQ(plan.LeaveRecordedMemberships(), 1);
    EXPECT_EQ(log.join(QString()).toStdString(), "* Log_Leaving_Memberships 1|%2|%3\n");
    EXPECT_TRUE(joined.IsEmpty()) << described(joined).join(u'\n').toStdString();
}

// The leaves' walk through the record runs off the window's thread: the record reads the time on a thread
// of its own.
TEST_F(MembershipRecordTest, TheLeavesWalkTheRecordOffTheWindowThread)
{
    // A virtual clock that notes each thread it is read on.
    class ThreadNotingClock : public VirtualWaitClock
    {
    public:
        std::chrono::milliseconds now() const override
        {
            const std::lock_guard lock(m_lock);
            m_threads.insert(std::this_thread::get_id());
            return VirtualWaitClock::now();
        }
        std::set<std::thread::id> threads() const
        {
            const std::lock_guard lock(m_lock);
            return m_threads;
        }

    private:
        mutable std::mutex m_lock;
        mutable std::set<std::thread::id> m_threads;
    };
    plan.IgmpVersion = 2;
    note(plan.Joined, 1, igmpFrame(0, 1));
    const ThreadNotingClock noting;
    EXPECT_EQ(plan.LeaveRecordedMemberships(), 1);
    EXPECT_TRUE(plan.Joined.IsEmpty());
    std::set<std::thread::id> others = noting.threads();
    others.erase(std::this_thread::get_id());
    EXPECT_FALSE(others.empty()) << "the walk read the time on the window's thread only";
}

// A membership is left from its port's record as the session tables hold it at the time of leaving (a
// Reconnect rebuilds them in another order), in the VLAN its report went to whatever the port's settings
// are now.
TEST_F(MembershipRecordTest, LeavesFromThePortsRecordNowAndInTheReportsVlan)
{
    MembershipRecord &joined = plan.Joined;
    UtPortRecord &host = g_Session.Ports[1];
    host.VLanState = 1;
    host.VLanID = 100;
    note(joined, 1, igmpFrame(0, 1));
    host.VLanState = 0;
    std::rotate(g_Session.Ports.begin(), g_Session.Ports.begin() + 1, g_Session.Ports.end());
    ASSERT_TRUE(g_Session.Ports[0].BID == 2 && g_Session.Ports[0].PID == 2);
    server->clear();
    EXPECT_EQ(plan.LeaveRecordedMemberships(), 1);
    const std::vector<RecordedCall> sent = server->calls(Op::Kv_TQModule_NICModeSend);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].isPort(Chassis, 2, 2));
    const auto block = sent[0].block<UtNicSendBlock>(4);
    const CheckedFrame leave = checkFrame(block.Frame, block.FrameLength);
    EXPECT_EQ(leave.error, "");
    EXPECT_EQ(leave.igmpType, 0x17);
    EXPECT_TRUE(leave.tagged);
    EXPECT_EQ(leave.tagControl & 0x0FFF, 100);
    EXPECT_EQ(std::vector<uint8_t>(block.Frame + 6, block.Frame + 12),
              std::vector<uint8_t>(g_Session.Ports[0].MAC, g_Session.Ports[0].MAC + 6));
    EXPECT_TRUE(joined.IsEmpty());
}

// What many-group joins left, kept past a restart, is one join's, and each of its distinct groups counts
// once however the ports' runs of groups overlap: two untagged ports in the same groups of VLAN 1, another
// in every other one of them, and a tagged port in VLAN 5, whose groups are others. Once the tagged port's
// memberships have timed out, a trial shows the device forwarding the 4 groups left of the join's 6: as
// many as 2 of them may be ones the device ignored, so the memberships of the 2 with the fewest are sure.
TEST_F(MembershipRecordTest, AKeptManyGroupJoinCountsEachGroupOnce)
{
    const std::chrono::milliseconds now = MembershipRecord::ClockTimeOf(WaitClock::timeLine());
    MembershipRecord::Kept kept;
    const auto joined = [&kept](uint8_t port, uint16_t vlan, std::chrono::milliseconds at,
                                std::initializer_list<uint32_t> groups) {
        for (const uint32_t group : groups) {
            MembershipRecord::Membership membership;
            membership.Port = {1, 2, port};
            membership.Tagged = vlan != 1;
            membership.TagControl = vlan;
            membership.Group = 0xE1000000 + group;
            membership.Version = 2;
            membership.LastReport = at;
            membership.ManyGroupJoin = true;
            kept.Memberships.push_back(membership);
        }
    };
    joined(1, 1, now, {0, 1, 2, 3});
    joined(2, 1, now, {0, 1, 2, 3});
    joined(3, 5, now - 250s, {0, 1});
    joined(4, 1, now, {1, 3});
    MembershipRecord record;
    record.Restore(kept);
    WaitPumping(10s);
    record.NoteEveryGroupForwarded();
    const MembershipsLeft left = record.Left();
    EXPECT_EQ(left.Count, 10u);
    EXPECT_EQ(left.Sure, 4u);
}

// What stays surely after many-group joins rests on how many memberships each group (in its VLAN) has,
// counted without a copy of the record whatever order its ports and VLANs give the groups in: a first join
// shown forwarded whole, then a second one of the same memberships and more, whose new groups the device
// may have ignored. The sure memberships are then those of the first join's count of groups with the
// fewest, counted here apart.
TEST(MembershipRecordGroupCounts, TheSureCountHoldsWhateverOrderThePortsAndVlansGive)
{
    struct Joined
    {
        uint8_t port;
        uint16_t vlan;
        uint32_t firstGroup;
        uint32_t lastGroup;
    };
    struct CountCase
    {
        const char *what;
        std::vector<Joined> first;
        std::vector<Joined> more;
    };
    const std::vector<CountCase> cases = {
        {"each port in a VLAN of its own, one sharing its neighbour's last group",
         {{1, 11, 0, 5}, {2, 11, 5, 7}, {3, 13, 0, 5}, {4, 14, 0, 5}},
         {{4, 14, 6, 9}}},
        {"every port in one VLAN, with groups of their own sizes",
         {{1, 1, 0, 9}, {2, 1, 0, 4}, {3, 1, 5, 7}},
         {{4, 1, 0, 2}, {4, 1, 12, 13}}},
        {"a port's groups in turns of two VLANs",
         {{1, 1, 0, 0}, {1, 2, 1, 1}, {1, 1, 2, 2}, {1, 2, 3, 3}, {2, 2, 0, 1}, {2, 1, 2, 2}},
         {{3, 1, 0, 3}}},
        {"VLANs in order, then one out of it", {{1, 5, 0, 3}, {2, 6, 0, 3}, {3, 5, 2, 6}}, {{4, 6, 3, 8}}},
    };
    // An IGMPv2 report of the group, tagged with the VLAN.
    const auto report = [](uint16_t vlan, uint32_t group) {
        std::vector<uint8_t> frame(12, 0);
        const uint8_t tag[] = {0x81, 0x00, uint8_t(vlan >> 8), uint8_t(vlan), 0x08, 0x00};
        const uint8_t ip[] = {0x45, 0, 0, 28, 0, 0, 0, 0, 1, 2, 0, 0, 192, 168, 1, 2, 224, 0, 0, 22};
        const uint8_t igmp[] = {
            0x16, 0, 0, 0, uint8_t(group >> 24), uint8_t(group >> 16), uint8_t(group >> 8), uint8_t(group)};
        frame.insert(frame.end(), std::begin(tag), std::end(tag));
        frame.insert(frame.end(), std::begin(ip), std::end(ip));
        frame.insert(frame.end(), std::begin(igmp), std::end(igmp));
        return frame;
    };
    for (const CountCase &c : cases) {
        SCOPED_TRACE(c.what);
        MembershipRecord record;
        std::map<std::pair<uint16_t, uint32_t>, uint32_t> memberships;
        const auto join = [&](const std::vector<Joined> &joined) {
            record.BeginManyGroupJoins();
            for (const Joined &j : joined) {
                for (uint32_t group = 0xE1000000 + j.firstGroup; group <= 0xE1000000 + j.lastGroup; ++group) {
                    const std::vector<uint8_t> frame = report(j.vlan, group);
                    record.NoteSent({1, 2, j.port}, frame.data(), frame.size());
                    ++memberships[{j.vlan, group}];
                }
            }
            record.EndManyGroupJoins();
        };
        join(c.first);
        record.NoteEveryGroupForwarded();
        const std::size_t shownHeld = memberships.size();
        memberships.clear();
        std::vector<Joined> again = c.first;
        again.insert(again.end(), c.more.begin(), c.more.end());
        join(again);
        std::vector<uint32_t> counts;
        uint32_t all = 0;
        for (const auto &[group, count] : memberships) {
            counts.push_back(count);
            all += count;
        }
        std::sort(counts.begin(), counts.end());
        const MembershipsLeft left = record.Left();
        EXPECT_EQ(left.Count, all);
        EXPECT_EQ(left.Sure, std::accumulate(counts.begin(), counts.begin() + std::ptrdiff_t(shownHeld), 0u));
    }
}
