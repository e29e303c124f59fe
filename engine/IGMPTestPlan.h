// The IGMP test plan: the parameters and port lists of the running test, and every hardware step the
// test procedures share (link checks, port groups, learning frames and ARP replies, joins and leaves,
// counters, data streams, traffic, capture and time stamps, and the counters of demo mode).
//
// Steps return 1 when done and 0 when a hardware call failed, the user stopped or a parameter was out
// of range. They walk the source ports, then the host ports, unless they say otherwise. In demo mode
// no step calls the hardware library.
#pragma once

#include "engine/BaseTestPlan.h"
#include "engine/MembershipRecord.h"
#include "engine/SessionRecords.h"
#include "engine/TestIndex.h"
#include "engine/TestPlanRecords.h"
#include "platform/kvapi/KvAPI.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

// Frame sizes the streams accept (bytes with the frame check sequence). A transmit entry carries the
// length; its frame area holds the headers, and the payload is the pattern.
constexpr std::uint32_t kMinFrameSize = 64;
constexpr std::uint32_t kMaxFrameSize = 16100;
// Most groups one join or traffic step handles (the Capacity page's limit).
constexpr std::uint32_t kMaxGroupCount = 8000;
constexpr std::size_t kMaxTestPairs = 8;

class CIGMPTestPlan : public CBaseTestPlan
{
public:
    CIGMPTestPlan();
    ~CIGMPTestPlan();
    CIGMPTestPlan(const CIGMPTestPlan &) = delete;
    CIGMPTestPlan &operator=(const CIGMPTestPlan &) = delete;

    // Port lists and reservation. A test's procedure fills the lists from its tested ports: list 2 the
    // host (receiving) ports, list 3 the source ports that are not also hosts, each port once; list 1
    // stays empty. The live charts show lists 2 and 3.
    void FillPortLists();
    std::uint16_t ClearPortLists();
    std::uint16_t ReservePorts() override;
    std::uint16_t ReleasePorts() override;

    // Link checks: 1 when every test port has link.
    std::uint16_t CheckLinkStates(std::uint8_t logFlag);
    std::uint16_t LogLinkStates();

    // Automatic ARP replies and learning frames.
    std::uint16_t StartAutoArpReply();
    std::uint16_t SendLearningFrames();

    // Counters.
    std::uint16_t ClearPortCounters();
    std::uint16_t ClearAllStreamCounters();
    std::uint16_t StopStreamCounters();
    std::uint16_t StopCounterStatistics();
    std::uint16_t ClearAllCounters();
    // The reports of the test group's counters (selector 1): the port counters' statistics and the group
    // streams' counters started (every second), stopped (both) and read (both). A call the chassis
    // refuses is a failed step, told with its own text, and ends the step there: counts that were not
    // started, stopped or read when the trial needed are of another span of time.
    std::uint16_t StartGroupCounterStatistics(std::uint32_t selector);
    std::uint16_t StartGroupStreamCounters(std::uint32_t selector);
    std::uint16_t StopGroupCounters(std::uint32_t selector);
    std::uint16_t ReadGroupCounters(std::uint32_t selector);

    // Joins and leaves. The single-frame joins (the Nic senders) end with 0 at the first port whose join
    // the chassis refused: a refused mode set is a failed step told here with its own text, a refused
    // frame is told by the caller as a refused join.
    std::uint16_t SendJoinPerPort();
    std::uint16_t SendJoinNicLatency();
    std::uint16_t SendJoinAggregate(std::uint8_t clients);
    std::uint16_t SendJoinNicAggregate(std::uint8_t clients);
    std::uint16_t SendJoinNic(std::uint32_t groups);
    std::uint16_t SendJoinAll(std::uint32_t groups);
    // The Source Filter reports of every port: joins (operation 0) end at a Stop, leaves go out whole (0
    // when the chassis refused one).
    std::uint16_t SendV3ReportNic(std::uint32_t operation);
    // The time-stamped joins and leaves of the Join/Leave delay test, one single frame each. A mode set, a
    // frame or a transmit time stamp the chassis refused is a failed step, told with its own text: the
    // senders end there with false (0), as the leaves do at a Stop.
    bool SendJoinTimestamped(const UtTestPort &port, std::uint32_t list);
    bool SendLeaveTimestamped(const UtTestPort &port);
    std::uint16_t SendTimestampedJoinsFromSources();
    std::uint16_t SendTimestampedJoinsFromHosts();
    std::uint16_t SendTimestampedLeavesFromHosts();
    std::uint16_t SendLeavePerPort();
    std::uint16_t LeaveGroups();
    std::uint16_t SendLeaveAggregate(std::uint8_t clients);
    // The leaves of the first `groups` groups from every port, in batches that take no Stop.
    std::uint16_t SendLeaveAll(std::uint32_t groups);
    // Leaves every membership the record still holds, one single frame each, and takes no Stop: what a
    // test that ended otherwise than by its own leaves (a Stop, a failed step, a link down) left joined.
    // Sends no leave that the device would ignore (the group of an IGMPv1 report) and logs that those
    // stay, unless the run's closing note, which names them, comes next. 1 when the chassis accepted every
    // leave sent (the record then holds only what cannot be left); 0 when it refused one, or a port's
    // single-frame mode (whose memberships then get no leave), each staying on record, or is gone.
    enum class KeptMemberships
    {
        Logged,
        ToldByTheRunEnd,
    };
    std::uint16_t LeaveRecordedMemberships(KeptMemberships kept = KeptMemberships::Logged);
    // The same before a run's first test, of what earlier runs left on the device, logged as theirs.
    std::uint16_t LeaveEarlierRunsMemberships();

    // Traffic.
    std::uint16_t StartTestPairTraffic(std::uint32_t frameSize);
    std::uint16_t StartSourcePortTraffic(std::uint32_t frameSize, std::uint8_t pairNumber);
    // Whether the last of the two starts above failed because the chassis refused the global start of
    // streams it had all taken (0 then too): no stream may have started, and none is measured.
    bool TrafficStartRefused = false;
    // When, on the waits' time line, the last of the two starts above asked the chassis to start the
    // source ports together (in demo mode, when it was called): their traffic started no earlier.
    std::chrono::milliseconds TrafficStartAsked{0};
    // The global stop of the source ports; 0 when the chassis refused it, and they may still send.
    std::uint16_t StopAllTx();

    // Receive capture and time stamps (phase 0 join, 1 leave). The capture start pauses after each port
    // of both lists.
    static constexpr std::chrono::milliseconds kCaptureStartPause{100};
    std::uint16_t StartRxCapture(std::uint8_t phase);
    // What the capture starts take beyond their pauses, as the least Join/Leave duration counts them: each
    // port's call and a late wake-up from its pause, and for the whole measurement the traffic start, the
    // reports' sending and the scheduling of a busy machine.
    static constexpr std::chrono::milliseconds kCaptureStartMargin{20};
    static constexpr std::chrono::milliseconds kReportsMargin{500};
    // The shortest Join/Leave test duration, in whole seconds, whose traffic still flows when the measured
    // reports go out: the joins go out after the delay after the start and the capture start of every
    // test port (its pause and its margin), the leaves after the capture starts alone (their traffic starts
    // anew), and the traffic runs on the margin of the whole measurement past them.
    static std::uint32_t LeastJoinLeaveDuration(std::uint32_t delayAfterStart, std::size_t testPorts,
                                                bool measuresJoin);
    // The shortest duration, in whole seconds, whose traffic runs on that margin past reports that went out
    // `reportsOut` after its start.
    static std::uint32_t DurationOutlasting(std::chrono::milliseconds reportsOut);
    std::uint16_t StopRxCapture(std::uint8_t phase);
    std::uint16_t StopRxCaptureNext();
    std::uint16_t ClearTimestamps();

    // Demo mode: counters as if the sources had sent for the seconds at the current rate.
    void SimulateCounters(std::int32_t seconds);

    // Frames. The builders return false, and build nothing, when the port index or the pair number
    // does not name a port record or a test pair (the fault is logged).
    bool BuildFrameTemplate(UtTxEntry &entry, std::uint16_t portIndex) const;
    bool BuildIgmpFrame(UtTxEntry &entry, std::uint32_t message, std::uint32_t side, std::uint16_t portIndex,
                        std::uint8_t step, std::uint32_t groupIndex) const;
    // The data frame to pair pairIndex's group (0-based; in the Source Filter test the group list item),
    // on a template already in the entry.
    bool BuildMulticastDataFrame(UtTxEntry &entry, std::uint32_t frameSize, std::uint8_t pairIndex,
                                 std::uint16_t portIndex) const;
    // The group address of a pair (1-based), stepped by the group index when step is 1.
    bool NextGroupAddress(std::uint8_t out[4], std::uint8_t pairNumber, std::uint32_t groupIndex,
                          std::uint8_t step) const;
    // The number (1-based) of the first selected pair whose unicast port the port is; 0 for none.
    std::uint8_t PairOfUnicastPort(const UtPortId &id) const;
    // The address groupIndex groups after base (a.b.c.d): the index's low three bytes added to d, c and b
    // with their carries; a first octet carried past 239 wraps to 224 and bumps the third octet once more.
    static void StepGroupAddress(const std::uint8_t base[4], std::uint32_t groupIndex, std::uint8_t out[4]);

    // Streams: the rate step (gap, frame count) and the entries. Each returns 0, adding no entry, when
    // the frame size is out of range or the rate gives no frames (TxFrameCount 0), and 0 with frames to
    // send when the chassis refused the stream's transmit configuration.
    std::uint16_t FillTestPairStreams(UtTxEntry entry, std::uint32_t frameSize, std::uint8_t pairIndex,
                                      std::uint16_t portIndex, double rate);
    std::uint16_t FillSourceStreams(UtTxEntry entry, std::uint32_t frameSize, std::uint16_t portIndex,
                                    double rate);
    std::uint16_t FillGroupStreams(UtTxEntry entry, std::uint32_t frameSize, std::uint8_t pairIndex,
                                   std::uint16_t portIndex, double rate);
    std::uint16_t FillCapacityStreams(std::uint32_t frameSize, std::uint32_t groups);
    std::uint16_t FillCapacityGroupBursts(UtTxEntry entry, std::uint32_t frameSize, std::uint8_t pairIndex,
                                          std::uint16_t portIndex, std::uint32_t groups);

    // Chassis-wide port mask of a port list (card b, port p: bit b * 4 + p - 9) and the global
    // commands of the controller's family over it; none in demo mode.
    static std::uint64_t PortMask(const std::vector<UtTestPort> &ports);
    std::uint64_t AllTestPortsMask() const;
    // The global start's result: 1 when the chassis accepted it (always without hardware calls).
    static std::uint16_t GlobalStartTx(std::uint64_t mask);
    // The global stop's result likewise: 0 when the chassis refused it, and the ports may still send.
    static std::uint16_t GlobalStopTx(std::uint64_t mask);

    // What the program has joined on the device: every report and leave the chassis accepted to send,
    // kept from one run to the next until left or timed out.
    MembershipRecord Joined;
    // Whether Joined holds what the memberships file keeps of its chassis: until it does, the file is read
    // again before each run, and nothing the file keeps of the chassis is written over.
    bool KeptFileTaken = false;

    std::array<std::vector<KV_PROJECT_PORT_T>, 3> PortLists;
    std::uint16_t FrameSize = 0;
    std::uint8_t RandomizeFlag = 1;
    std::uint32_t RunValueA = 0;
    std::uint32_t RunValueB = 0;
    std::uint32_t TestDuration = 0;
    std::uint32_t NumberOfTrials = 0;
    std::uint32_t DelayAfterStart = 0;
    std::uint32_t TestType = 0;
    double InitialRate = 0;
    double MaxRate = 0;
    double MinRate = 0;
    double Resolution = 0;
    double CurrentRate = 0;
    std::uint32_t TrialClients = 0;
    std::uint32_t DelayAfterJoin = 0;
    std::uint64_t TxFrameCount = 0;
    std::uint64_t ChartScale = 0;
    // The entry of the Source Filter group list the sources send to now (StartSourcePortTraffic).
    std::uint8_t SourceFilterGroup = 0;
    std::uint8_t PayloadPattern = 0;
    std::uint8_t IgmpVersion = 0;
    std::uint8_t InitialClients = 0;
    std::uint8_t MaxClients = 0;
    std::uint32_t InitialGroups = 0;
    std::uint32_t MaxGroups = 0;
    std::uint32_t GroupStep = 0;
    std::uint8_t MeasureFlags = 0;
    std::vector<UtTestPair> TestPairs;
    std::vector<UtTestPort> SourcePorts;
    std::vector<UtTestPort> HostPorts;
    std::uint8_t PairSelected[kMaxTestPairs] = {};
    std::uint8_t ScaleTrial = 0;
    std::uint8_t AggregateTrial = 0;
    UtFilterParams FilterParams;
    std::uint32_t V3ReportSize = 0;

    // The random source of the demo counters (0 .. RAND_MAX); tests set their own.
    std::function<int()> Random;

private:
    // The group index whose address NextGroupAddress last logged, per pair (1-based number - 1): the
    // same line for the next port of a walk over the groups is left out.
    mutable std::array<std::uint32_t, kMaxTestPairs> m_tracedGroupIndex{};

    enum PortSide : std::uint32_t
    {
        AsSource = 0,
        AsHost = 1,
    };
    struct StartWords
    {
        std::uint16_t first;
        std::uint16_t last;
        std::uint64_t count;
        std::uint16_t final;
    };

    // The port record of a tested port, null (and logged) when its index names none.
    const UtPortRecord *recordOf(const UtTestPort &port) const;
    // A zeroed entry with the port's template and IGMP frame.
    bool buildIgmpEntry(UtTxEntry &entry, const UtTestPort &port, std::uint32_t message, std::uint32_t side,
                        std::uint8_t step, std::uint32_t groupIndex) const;
    // A report armed for the global start (the final word 0) that the chassis accepted: the port's frame,
    // which goes out, and is noted in the record, once a global start over the port is accepted, and the
    // milliseconds the port's burst then takes.
    struct ArmedReport
    {
        const UtTestPort *port;
        std::vector<std::uint8_t> frame;
        std::uint32_t burstMs;
    };
    // One port on the transmit-table path: entry, pause, start. 0 when a call failed, or when a Stop came
    // before a join's start (then none is sent). A report the chassis started is noted in the record at
    // once, and its burst has ended on return; one it armed goes to `armed`.
    std::uint16_t sendIgmpByTable(const UtTestPort &port, std::uint32_t message, std::uint32_t side,
                                  std::uint32_t pauseMs, const StartWords &start,
                                  std::vector<ArmedReport> *armed = nullptr);
    // The global start over every test port; the armed reports go out with it and are noted when the
    // chassis accepts it, and their bursts have ended on return.
    // False when the chassis refused the start: no armed report went out, and those armed are disarmed.
    bool startArmedReports(const std::vector<ArmedReport> &armed);
    // One port on the single-frame path: the port set to single-frame mode, then the frame sent (nothing
    // with the demo inventory or in demo mode, or when no frame was built). False when the chassis refused
    // the mode (a failed step, told here; no frame is sent) or the frame (told by the caller, as a refused
    // join or leave).
    bool sendIgmpByNic(const UtTestPort &port, std::uint32_t message, std::uint32_t side, std::uint8_t step,
                       std::uint32_t groupIndex, std::uint32_t copyBytes);
    // The entry's frame sent at once from the port in single-frame mode, with at least `copyBytes` bytes
    // of the frame area copied; noted in the record when the chassis accepts it. False when it refused.
    bool sendNicFrame(const UtPortId &port, const UtTxEntry &entry, std::uint32_t copyBytes);
    // A frame the chassis accepted to send from the port, noted in the record.
    void noteSent(const UtTestPort &port, const std::uint8_t *frame, std::size_t length);
    // The call that was to send the frame from the port failed: when the chassis did not answer it (the
    // connection broke after the request), the frame may have gone out all the same, and the record notes it
    // so. To be called right after the failed call.
    void noteIfUnanswered(const UtPortId &port, const std::uint8_t *frame, std::size_t length);
    // The leave of a recorded membership, in the IGMP version and the VLAN of its last report, on the
    // template of port record `portIndex`; false (logged) when the index names no port record.
    bool buildLeaveEntry(UtTxEntry &entry, const MembershipRecord::Membership &membership,
                         std::uint16_t portIndex) const;
    // LeaveRecordedMemberships, the leaves logged with the text of `leavingKey`.
    std::uint16_t leaveRecordedMemberships(const char *leavingKey, KeptMemberships kept);
    // The joins `send` makes, noted as one many-group join in the tests whose joins may fill the
    // device's group table.
    std::uint16_t manyGroupJoins(const std::function<std::uint16_t()> &send);
    std::uint16_t sendJoinsByNic(std::uint32_t groups);
    // The IGMP message (report, leave or Source Filter report of the port) to the group, in the version
    // given, into an entry that holds the port's template.
    bool writeIgmpMessage(UtTxEntry &entry, const UtPortRecord &record, std::uint32_t message,
                          std::uint8_t version, const std::uint8_t group[4], bool sourceFilter) const;
    // The transmit configuration of the entry's port for its IGMP frame, sent once the frame is built:
    // false when the chassis refused it (the frame may then go out otherwise, or not at all, and none is
    // sent); true without hardware calls.
    bool igmpTxConfigTaken(const UtTxEntry &entry) const;
    std::uint16_t sendBatches(std::uint32_t groups, std::uint32_t message, bool stoppable);
    bool sendTimestamped(const UtTestPort &port, std::uint32_t message, std::uint32_t side);
    // The Source Filter report of a port into the frame at the IGMP offset; its IGMP length.
    std::size_t writeFilterReport(std::uint8_t *igmp, std::size_t room, const UtPortRecord &record,
                                  std::uint32_t message) const;
    bool writeDataFrame(UtTxEntry &entry, std::uint32_t frameSize, const std::uint8_t group[4],
                        std::uint8_t ttl, bool sourceFilterPorts, std::uint16_t portIndex) const;
    // Entry `groupIndex` of a port's stream table: the data frame to that group of the pair, added to the
    // table.
    bool addGroupEntry(UtTxEntry &entry, std::uint32_t frameSize, std::uint8_t pairIndex,
                       std::uint16_t portIndex, std::uint32_t groupIndex, std::uint16_t stream);
    // False (logged) when a data stream cannot have frames of this size.
    bool trafficFrameSizeUsable(std::uint32_t frameSize) const;
    // The data frame of pair `pairIndex` (0-based) sent from port record `recordIndex`, on an entry filled
    // with 0xFF; false when it cannot be built.
    bool buildDataEntry(UtTxEntry &entry, std::size_t recordIndex, std::uint32_t frameSize,
                        std::uint8_t pairIndex) const;
    // Starts the source ports' transmission together unless Stop was asked for; `result`, or 0 on Stop or
    // when the chassis refused the start (TrafficStartRefused, where the streams were all taken).
    std::uint16_t startSourcePorts(std::uint16_t result);
    // Gap and frame count of a stream; false (nothing to send) when the rate or frame size is unusable.
    bool applyRate(UtTxEntry &entry, std::uint32_t frameSize, std::uint16_t portIndex, double rate);
    // What the visit of one test port tells the walk over the test ports.
    enum class PortVisit
    {
        Next,   // go on with the next port
        Failed, // the walk's result becomes 0; go on with the next port
        Abort,  // end the walk with 0 now
    };
    struct PortWalkChecks
    {
        bool stopBeforeEachList = true; // also test the stop flag before each port list
        bool demoEndsWalk = true;       // in demo mode, end with 1 before the first port's hardware call
        std::uint32_t pauseAfterListMs = 0;
    };
    // Visits the source ports, then the host ports, testing the stop flag before each port (0 when set).
    // 1 unless a visit failed.
    std::uint16_t walkTestPorts(const PortWalkChecks &checks,
                                const std::function<PortVisit(const UtTestPort &)> &visit);
    std::uint16_t perPortCall(std::uint16_t (*call)(std::uint16_t, std::uint8_t, std::uint8_t),
                              std::uint32_t pauseMs, bool pauseAfterList);
    void copyTxFrameCount(const UtPortRecord &record);
    std::uint32_t pairGroupMacFilter(const UtTestPort &port, PortSide side, bool &ok) const;
};

// Tells the hardware the ports of the test group (sources and hosts of the plan).
std::uint16_t SetupPortGroup(CIGMPTestPlan &plan, std::uint8_t flag);
// The table of counted streams.
std::uint16_t SetStreamCounters(CIGMPTestPlan &plan, std::uint32_t selector);

// Multicast MAC of an IPv4 group: 01:00:5E, second octet AND 0x7F, third, fourth.
void GroupIpToMac(std::uint8_t mac[6], const std::uint8_t address[4]);
// "a.b.c.d" into a << 24 | b << 16 | c << 8 | d; each part read as a decimal integer from its start.
// False when the text is not four parts of 0-255 (the value is then built from what was read).
bool ParseIpv4Text(QStringView text, std::uint32_t &value);
// Leading one bits of a port record's subnet mask; -1 when the mask has no zero bit or the index
// names no record.
std::int8_t SubnetPrefixLength(std::uint16_t portIndex);
