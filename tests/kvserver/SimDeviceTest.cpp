// The simulated device's group memberships: they time out on their own, and an IGMPv1 host keeps its group
// from being left.
#include "kvserver/SimDevice.h"

#include <ctime>
#include <gtest/gtest.h>

namespace {

SimFrame deviceIgmpFrame(uint8_t type, uint32_t group, uint16_t vlan = 0)
{
    SimFrame igmp;
    igmp.src = {0x00, 0x10, 0x94, 0x00, 0x00, 0x02};
    igmp.tagged = vlan != 0;
    igmp.vlan = vlan;
    igmp.ipv4 = true;
    igmp.igmp = true;
    igmp.igmpType = type;
    igmp.igmpGroup = group;
    return igmp;
}

SimFrame deviceJoinFrame(uint32_t group)
{
    return deviceIgmpFrame(0x16, group);
}

// An IGMPv3 report of one record.
SimFrame deviceV3Frame(uint8_t record, uint32_t group, std::vector<uint32_t> sources, uint16_t vlan = 0)
{
    SimFrame report = deviceIgmpFrame(0x22, 0, vlan);
    report.records.push_back({record, group, std::move(sources)});
    return report;
}

SimFrame deviceMulticastFrame(uint32_t group, uint32_t source = 0x0A000001, uint16_t vlan = 0)
{
    SimFrame data;
    data.dst = {0x01, 0x00, 0x5E, uint8_t(group >> 16 & 0x7F), uint8_t(group >> 8), uint8_t(group)};
    data.src = {0x00, 0x10, 0x94, 0x00, 0x00, 0x01};
    data.tagged = vlan != 0;
    data.vlan = vlan;
    data.ipv4 = true;
    data.ipSource = source;
    data.ipDestination = group;
    return data;
}

} // namespace

TEST(SimDeviceTest, ManyMembershipsTimeOutOneAtATimeCheaply)
{
    constexpr uint32_t Groups = 30000, FirstGroup = 0xE8000000;
    constexpr int64_t Ms = 1'000'000'000;
    SimDeviceProfile profile;
    profile.groupTableSize = Groups;
    SimDevice device(profile, {"(2,1)", "(2,2)"}, nullptr);
    std::vector<size_t> egress;
    // The joins, a pass over the groups, give this build's and this machine's pace: the changes cost a
    // few such passes, where a walk over every group at each change costs dozens.
    const std::clock_t joinsStarted = std::clock();
    for (uint32_t i = 0; i < Groups; ++i)
        device.receive(deviceJoinFrame(FirstGroup + i), {}, 1, int64_t(i) * Ms, egress);
    const double joins = double(std::clock() - joinsStarted);

    // Time moves from one change to the next, as the traffic does when nothing else is due: every join
    // takes effect, then every membership times out at a moment of its own.
    const std::clock_t started = std::clock();
    int64_t now = 0;
    size_t steps = 0;
    for (int64_t next = device.nextChangeTime(); next != INT64_MAX; next = device.nextChangeTime()) {
        now = next;
        device.applyChanges(now);
        if (++steps == Groups) {
            device.forwardTargets(deviceMulticastFrame(FirstGroup + Groups - 1), 0, now, egress);
            EXPECT_EQ(egress, std::vector<size_t>{1}) << "the last join has taken effect";
        }
    }
    const double changes = double(std::clock() - started);
    EXPECT_EQ(steps, 2 * size_t(Groups));
    EXPECT_EQ(now, int64_t(Groups - 1) * Ms + profile.joinDelay + profile.membershipTimeout);
    device.forwardTargets(deviceMulticastFrame(FirstGroup), 0, now, egress);
    EXPECT_TRUE(egress.empty());
    EXPECT_LT(changes, 20 * joins)
        << "each timeout is found without a walk over every group: the changes took "
        << changes / CLOCKS_PER_SEC << " s of processor time, the joins " << joins / CLOCKS_PER_SEC << " s";
}

namespace {

constexpr int64_t DeviceSecond = 1'000'000'000'000;
constexpr uint32_t DeviceGroup = 0xEF010101, DeviceGroup2 = 0xEF010102,
                   DeviceGroup3 = 0xEF010103; // 239.1.1.x
constexpr uint32_t DeviceSource1 = 0x0A000001, DeviceSource2 = 0x0A000002;
enum : uint8_t
{
    V1Report = 0x12,
    V2Report = 0x16,
    V2Leave = 0x17,
    IsIn = 1,
    IsEx,
    ToIn,
    ToEx,
    Allow,
    Block,
};

// At `at`, the device takes an IGMP frame from `port`, or a data frame from port 0 must reach `reached`.
struct DeviceEvent
{
    int64_t at;
    size_t port;
    SimFrame frame;
    std::vector<size_t> reached;
};

DeviceEvent deviceTakes(int64_t at, size_t port, SimFrame igmp)
{
    return {at, port, std::move(igmp), {}};
}

DeviceEvent dataReaches(int64_t at, SimFrame data, std::vector<size_t> ports)
{
    return {at, 0, std::move(data), std::move(ports)};
}

// Moves the device's time from change to change up to each event, and has it take the event's IGMP frame or
// checks where its data frame goes.
void replayDeviceEvents(SimDevice &device, const std::vector<DeviceEvent> &events)
{
    std::vector<size_t> egress;
    for (const DeviceEvent &event : events) {
        for (int64_t next = device.nextChangeTime(); next <= event.at; next = device.nextChangeTime())
            device.applyChanges(next);
        if (event.frame.igmp) {
            device.receive(event.frame, {}, event.port, event.at, egress);
            continue;
        }
        device.forwardTargets(event.frame, event.port, event.at, egress);
        EXPECT_EQ(egress, event.reached)
            << "at " << event.at * 1000 / DeviceSecond << " ms from " << simIpText(event.frame.ipSource)
            << " in VLAN " << event.frame.vlan;
    }
}

struct OlderHostCase
{
    const char *name;
    std::vector<DeviceEvent> events; // in time order
    // Every line the device logs, but its time-outs.
    std::vector<std::string> logged;
    unsigned groupTableSize = SimDeviceProfile{}.groupTableSize;
};

std::string olderHostCaseName(const testing::TestParamInfo<OlderHostCase> &info)
{
    return info.param.name;
}

void PrintTo(const OlderHostCase &c, std::ostream *out)
{
    *out << c.name;
}

const std::string kV1LeaveIgnored = "IGMPv1 host present in 239.1.1.1: IGMPv2 leave from (2,2) ignored";

// Ports (2,2), (2,3) and (2,4) are hosts 1 to 3; data comes from (2,1). The profile's membership interval
// is 260 s, and reports and leaves take 1 ms to take effect.
const OlderHostCase kOlderHostCases[] = {
    {"V2LeaveIgnoredTheMembershipTimesOutAtItsOwnTime",
     {deviceTakes(0, 1, deviceIgmpFrame(V1Report, DeviceGroup)),
      deviceTakes(100 * DeviceSecond, 1, deviceIgmpFrame(V2Report, DeviceGroup)),
      deviceTakes(200 * DeviceSecond, 1, deviceIgmpFrame(V2Leave, DeviceGroup)),
      dataReaches(359 * DeviceSecond, deviceMulticastFrame(DeviceGroup), {1}),
      dataReaches(361 * DeviceSecond, deviceMulticastFrame(DeviceGroup), {})},
     {kV1LeaveIgnored}},
    {"V2LeaveAfterTheTimerRanOutIsTaken",
     {deviceTakes(0, 1, deviceIgmpFrame(V1Report, DeviceGroup)),
      deviceTakes(100 * DeviceSecond, 1, deviceIgmpFrame(V2Report, DeviceGroup)),
      deviceTakes(300 * DeviceSecond, 1, deviceIgmpFrame(V2Leave, DeviceGroup)),
      dataReaches(300 * DeviceSecond, deviceMulticastFrame(DeviceGroup), {1}),
      dataReaches(301 * DeviceSecond, deviceMulticastFrame(DeviceGroup), {})},
     {}},
    {"AnotherV1ReportRestartsTheTimer",
     {deviceTakes(0, 1, deviceIgmpFrame(V1Report, DeviceGroup)),
      deviceTakes(200 * DeviceSecond, 1, deviceIgmpFrame(V1Report, DeviceGroup)),
      deviceTakes(300 * DeviceSecond, 1, deviceIgmpFrame(V2Leave, DeviceGroup)),
      dataReaches(459 * DeviceSecond, deviceMulticastFrame(DeviceGroup), {1}),
      dataReaches(461 * DeviceSecond, deviceMulticastFrame(DeviceGroup), {})},
     {kV1LeaveIgnored}},
    {"V2MemberOnAnotherPortCannotLeaveEither",
     {deviceTakes(0, 2, deviceIgmpFrame(V2Report, DeviceGroup)),
      deviceTakes(1 * DeviceSecond, 1, deviceIgmpFrame(V1Report, DeviceGroup)),
      deviceTakes(10 * DeviceSecond, 2, deviceIgmpFrame(V2Leave, DeviceGroup)),
      dataReaches(20 * DeviceSecond, deviceMulticastFrame(DeviceGroup), {1, 2}),
      dataReaches(260 * DeviceSecond + DeviceSecond / 2, deviceMulticastFrame(DeviceGroup), {1})},
     {"IGMPv1 host present in 239.1.1.1: IGMPv2 leave from (2,3) ignored"}},
    {"V3RecordsThatWouldLeaveOrBlockAreIgnored",
     {deviceTakes(0, 1, deviceIgmpFrame(V1Report, DeviceGroup)),
      deviceTakes(0, 2, deviceV3Frame(ToEx, DeviceGroup, {})),
      deviceTakes(10 * DeviceSecond, 2, deviceV3Frame(Block, DeviceGroup, {DeviceSource1})),
      deviceTakes(11 * DeviceSecond, 2, deviceV3Frame(ToIn, DeviceGroup, {})),
      deviceTakes(12 * DeviceSecond, 1, deviceV3Frame(IsIn, DeviceGroup, {})),
      dataReaches(20 * DeviceSecond, deviceMulticastFrame(DeviceGroup, DeviceSource1), {1, 2})},
     {"IGMPv1 host present in 239.1.1.1: IGMPv3 BLOCK record from (2,3) ignored",
      "IGMPv1 host present in 239.1.1.1: IGMPv3 TO_IN record with no source from (2,3) ignored",
      "IGMPv1 host present in 239.1.1.1: IGMPv3 IS_IN record with no source from (2,2) ignored"}},
    {"ExcludeRecordsJoinForAllSources",
     {deviceTakes(0, 1, deviceIgmpFrame(V1Report, DeviceGroup)),
      deviceTakes(1 * DeviceSecond, 2, deviceV3Frame(ToEx, DeviceGroup, {DeviceSource1})),
      deviceTakes(1 * DeviceSecond, 3, deviceV3Frame(IsEx, DeviceGroup, {DeviceSource1})),
      dataReaches(2 * DeviceSecond, deviceMulticastFrame(DeviceGroup, DeviceSource1), {1, 2, 3})},
     {"IGMPv1 host present in 239.1.1.1: IGMPv3 TO_EX record from (2,3) taken for all sources",
      "IGMPv1 host present in 239.1.1.1: IGMPv3 IS_EX record from (2,4) taken for all sources"}},
    {"VlansKeptApart",
     {deviceTakes(0, 1, deviceIgmpFrame(V1Report, DeviceGroup, 10)),
      deviceTakes(1 * DeviceSecond, 2, deviceIgmpFrame(V2Report, DeviceGroup, 20)),
      deviceTakes(1 * DeviceSecond, 3, deviceV3Frame(ToEx, DeviceGroup, {DeviceSource1}, 20)),
      deviceTakes(10 * DeviceSecond, 2, deviceIgmpFrame(V2Leave, DeviceGroup, 20)),
      dataReaches(11 * DeviceSecond, deviceMulticastFrame(DeviceGroup, DeviceSource1, 20), {}),
      dataReaches(11 * DeviceSecond, deviceMulticastFrame(DeviceGroup, DeviceSource2, 20), {3}),
      dataReaches(11 * DeviceSecond, deviceMulticastFrame(DeviceGroup, DeviceSource1, 10), {1})},
     {}},
    // A report the full table refused leaves no IGMPv1 host behind, and a record that joins nothing is
    // no report the table refuses.
    {"FullTableRefusalLeavesNoV1Host",
     {deviceTakes(0, 1, deviceIgmpFrame(V2Report, DeviceGroup)),
      deviceTakes(1 * DeviceSecond, 2, deviceIgmpFrame(V1Report, DeviceGroup2)),
      deviceTakes(1 * DeviceSecond, 3, deviceV3Frame(Allow, DeviceGroup3, {})),
      deviceTakes(10 * DeviceSecond, 1, deviceIgmpFrame(V2Leave, DeviceGroup)),
      deviceTakes(20 * DeviceSecond, 3, deviceV3Frame(ToEx, DeviceGroup2, {DeviceSource1})),
      dataReaches(30 * DeviceSecond, deviceMulticastFrame(DeviceGroup2, DeviceSource1), {}),
      dataReaches(30 * DeviceSecond, deviceMulticastFrame(DeviceGroup2, DeviceSource2), {3}),
      deviceTakes(40 * DeviceSecond, 3, deviceIgmpFrame(V2Leave, DeviceGroup2)),
      dataReaches(41 * DeviceSecond, deviceMulticastFrame(DeviceGroup2, DeviceSource2), {})},
     {"group table full (1 entries): 239.1.1.2 from (2,3) ignored"},
     1},
};

class SimDeviceOlderHostTest : public testing::TestWithParam<OlderHostCase>
{
};

} // namespace

// While an IGMPv1 host is present in a group the device keeps the group's memberships whatever asks to
// end or narrow them, and logs each message it ignores; once the timer has run out, leaves are taken again.
TEST_P(SimDeviceOlderHostTest, KeepsTheGroupWhileAnIgmpV1HostIsPresent)
{
    const OlderHostCase &c = GetParam();
    SimDeviceProfile profile;
    profile.groupTableSize = c.groupTableSize;
    std::vector<std::string> logged;
    SimDevice device(profile, {"(2,1)", "(2,2)", "(2,3)", "(2,4)"}, [&logged](const std::string &line) {
        if (line.find("timed out") == std::string::npos)
            logged.push_back(line.substr(line.find(": ") + 2));
    });
    replayDeviceEvents(device, c.events);
    EXPECT_EQ(logged, c.logged);
}

INSTANTIATE_TEST_SUITE_P(SimDevice, SimDeviceOlderHostTest, testing::ValuesIn(kOlderHostCases),
                         olderHostCaseName);

namespace {

constexpr int64_t DeviceMs = DeviceSecond / 1000;

struct ChangeOrderCase
{
    const char *name;
    std::vector<DeviceEvent> events; // in time order
};

void PrintTo(const ChangeOrderCase &c, std::ostream *out)
{
    *out << c.name;
}

// A device that takes 20 ms to act on a report and 1 ms on a leave.
const ChangeOrderCase kChangeOrderCases[] = {
    {"ALeaveDoesNotOvertakeAWaitingReport",
     {deviceTakes(0, 1, deviceIgmpFrame(V2Report, DeviceGroup)),
      deviceTakes(1 * DeviceMs, 1, deviceIgmpFrame(V2Leave, DeviceGroup)),
      dataReaches(10 * DeviceMs, deviceMulticastFrame(DeviceGroup), {}),
      dataReaches(50 * DeviceMs, deviceMulticastFrame(DeviceGroup), {})}},
    {"AnIgmpV3RecordThatLeavesFollowsTheOneThatJoined",
     {deviceTakes(0, 1, deviceV3Frame(ToEx, DeviceGroup, {})),
      deviceTakes(1 * DeviceMs, 1, deviceV3Frame(ToIn, DeviceGroup, {})),
      dataReaches(50 * DeviceMs, deviceMulticastFrame(DeviceGroup), {})}},
    {"AReportAfterTheLeaveJoinsAgain",
     {deviceTakes(0, 1, deviceIgmpFrame(V2Report, DeviceGroup)),
      deviceTakes(1 * DeviceMs, 1, deviceIgmpFrame(V2Leave, DeviceGroup)),
      deviceTakes(2 * DeviceMs, 1, deviceIgmpFrame(V2Report, DeviceGroup)),
      dataReaches(50 * DeviceMs, deviceMulticastFrame(DeviceGroup), {1})}},
    {"EachPortAndGroupKeepsItsOwnOrder",
     {deviceTakes(0, 1, deviceIgmpFrame(V2Report, DeviceGroup)),
      deviceTakes(0, 2, deviceIgmpFrame(V2Report, DeviceGroup)),
      deviceTakes(0, 1, deviceIgmpFrame(V2Report, DeviceGroup2)),
      deviceTakes(1 * DeviceMs, 1, deviceIgmpFrame(V2Leave, DeviceGroup)),
      dataReaches(50 * DeviceMs, deviceMulticastFrame(DeviceGroup), {2}),
      dataReaches(50 * DeviceMs, deviceMulticastFrame(DeviceGroup2), {1})}},
    {"ALeaveAfterTheReportTookEffectTakesItsOwnDelay",
     {deviceTakes(0, 1, deviceIgmpFrame(V2Report, DeviceGroup)),
      dataReaches(30 * DeviceMs, deviceMulticastFrame(DeviceGroup), {1}),
      deviceTakes(40 * DeviceMs, 1, deviceIgmpFrame(V2Leave, DeviceGroup)),
      dataReaches(42 * DeviceMs, deviceMulticastFrame(DeviceGroup), {})}},
};

class SimDeviceChangeOrderTest : public testing::TestWithParam<ChangeOrderCase>
{
};

} // namespace

// Reports and leaves of one membership take effect in the order they came in, however the device's join
// and leave delays compare: what the host said last is what stays.
TEST_P(SimDeviceChangeOrderTest, ChangesOfAMembershipTakeEffectInTheirOrder)
{
    SimDeviceProfile profile;
    profile.joinDelay = 20 * DeviceMs;
    profile.leaveDelay = 1 * DeviceMs;
    SimDevice device(profile, {"(2,1)", "(2,2)", "(2,3)"}, nullptr);
    replayDeviceEvents(device, GetParam().events);
}

INSTANTIATE_TEST_SUITE_P(SimDevice, SimDeviceChangeOrderTest, testing::ValuesIn(kChangeOrderCases),
                         [](const testing::TestParamInfo<ChangeOrderCase> &info) { return info.param.name; });
