// The simulator's traffic through the hardware library: trials forwarded by snooping, egress limits,
// the group table, join and leave stamps, IGMPv3 source filtering and the transmit model.
#include "SimTestKit.h"
#include "engine/EventCallback.h"

#include <cmath>

using namespace SimTestKit;

namespace {

constexpr Port Source{2, 1}, HostA{2, 2}, HostB{2, 3}, HostC{2, 4};
constexpr double GigabitBytes = 125'000'000;
const uint32_t Group = ip(239, 1, 1, 1);
// The 64-byte frames an egress queue of the default size holds: an egress offered more than it forwards
// passes them on top of its share, once its queue has filled.
const uint64_t QueueFrames = SimDeviceProfile{}.egressQueueBytes / 64;

uint32_t portIp(Port port)
{
    return ip(192, 168, port.card, port.port);
}

Mac macOf(Port port)
{
    return portMac(port.card, port.port);
}

// Bit of a port in the global commands' mask.
uint32_t maskOf(Port port)
{
    return 1u << (port.card * 4 + port.port - 9);
}

Bytes broadcastFrom(Port port)
{
    Bytes frame(60, 0);
    std::fill_n(frame.begin(), 6, 0xFF);
    const Mac mac = macOf(port);
    std::copy(mac.begin(), mac.end(), frame.begin() + 6);
    put16(frame, 12, 0xFFFF);
    return frame;
}

class SimTrafficTest : public SimFixture
{
protected:
    // Hosts announce their addresses and join the group; the joins take effect; counters start at 0.
    void joinHosts(const std::vector<Port> &hosts, uint32_t group = Group)
    {
        for (Port host : hosts) {
            ASSERT_EQ(sendNic(host, broadcastFrom(host)), 1);
            ASSERT_EQ(sendNic(host, igmpV2(0x16, macOf(host), portIp(host), group)), 1);
        }
        advance(10 * Ms);
        clearCounters();
    }

    static void clearCounters()
    {
        for (Port port : {Source, HostA, HostB, HostC}) {
            ASSERT_EQ(Kv_TQModule_ClearCounterStatistics(1, port.card, port.port), 1);
            ASSERT_EQ(Kv_TQModule_ClearAllStreamCounter(1, port.card, port.port), 1);
        }
    }

    // The Mixed Class streams of the source (multicast to the group, unicast to HostC), armed and started
    // by the global command, then the trial's time.
    uint64_t runMixedClass(size_t frameSize, double rate, double seconds)
    {
        const Pacing p = pacing(GigabitBytes, frameSize, rate, seconds);
        const Mac mac = macOf(Source);
        EXPECT_TRUE(addEntry(Source, multicastData(mac, portIp(Source), Group, frameSize), p.gap, 100));
        EXPECT_TRUE(addEntry(Source, unicastData(macOf(HostC), mac, frameSize), p.gap, 101));
        EXPECT_EQ(startTx(Source, 0, 1, p.count, 0), 1);
        EXPECT_EQ(Kv_QMC4_GlobalCmd_StartTx(1, maskOf(Source), 0), 1);
        advance(int64_t(seconds * 1000 + 10) * Ms);
        return p.count;
    }

    static UtPortCounters portCounters(Port port)
    {
        discardMessages();
        EXPECT_EQ(Kv_TQReadCounterStatistics(1), 1);
        UtPortCounters counters{};
        const auto m = message(KvProtocol::MsgPortCounters, port);
        EXPECT_TRUE(m && m->size() == 20 + 1372);
        if (m)
            ConvertPortCounters(m->data() + 20, counters);
        return counters;
    }
};

} // namespace

namespace {

class MixedClassFrameSizes : public SimTrafficTest, public testing::WithParamInterface<size_t>
{
};

} // namespace

TEST_P(MixedClassFrameSizes, MixedClassAtFullRateGivesEveryHostExactlyWhatTheSourceSent)
{
    // 64 bytes for one second is an odd frame count, 512 bytes an even one.
    const size_t frameSize = GetParam();
    SCOPED_TRACE(frameSize);
    start();
    joinHosts({HostA, HostB, HostC});
    const uint64_t count = runMixedClass(frameSize, 100, 1.0);
    const uint64_t multicast = (count + 1) / 2, unicast = count / 2;
    const StreamCounts source = streams(Source);
    EXPECT_EQ(source.tx.at(0), multicast);
    EXPECT_EQ(source.tx.at(1), unicast);
    for (Port host : {HostA, HostB, HostC}) {
        const StreamCounts counts = streams(host);
        EXPECT_EQ(counts.rx.at(0), multicast);
        EXPECT_EQ(counts.rx.at(1), host.port == HostC.port ? unicast : 0u);
    }
    // The unicast host takes the whole line rate; its port counters say so in the app's decoding.
    const UtPortCounters c = portCounters(HostC);
    EXPECT_EQ(uint64_t(c.RxPackets), count);
    EXPECT_EQ(uint64_t(c.RxBytes), count * frameSize);
    EXPECT_EQ(uint64_t(c.MulticastRx), multicast);
    EXPECT_EQ(uint64_t(c.UnicastRx), unicast);
    EXPECT_EQ(uint64_t(portCounters(Source).TxPackets), count);
}

INSTANTIATE_TEST_SUITE_P(SimTraffic, MixedClassFrameSizes, testing::Values(size_t{64}, size_t{512}));

namespace {

struct SlowHostCase
{
    double rate;
    bool loses;
};

class SlowHostRates : public SimTrafficTest, public testing::WithParamInterface<SlowHostCase>
{
};

} // namespace

TEST_P(SlowHostRates, SlowHostBehindGigabitSourceLosesAtHalfRateOnly)
{
    const SlowHostCase &c = GetParam();
    SCOPED_TRACE(c.rate);
    start();
    ASSERT_EQ(Kv_TQModule_MediaType(1, HostB.card, HostB.port, 7, 0), 1); // 100 Mb/s
    joinHosts({HostA, HostB, HostC});
    const size_t frameSize = 512;
    const uint64_t count = runMixedClass(frameSize, c.rate, 1.0);
    const uint64_t multicast = (count + 1) / 2;
    EXPECT_EQ(streams(HostA).rx.at(0), multicast);
    const uint64_t slow = streams(HostB).rx.at(0);
    if (c.loses) {
        // Offered: half the frames at (size + 20) bytes each against 12.5 MB/s.
        const double offered = double(multicast) * (frameSize + 20);
        EXPECT_NEAR(double(slow), double(multicast) * 12'500'000 / offered, multicast * 0.01);
    } else {
        EXPECT_EQ(slow, multicast);
    }
}

INSTANTIATE_TEST_SUITE_P(SimTraffic, SlowHostRates,
                         testing::Values(SlowHostCase{50, true}, SlowHostCase{15, false}));

namespace {

struct LimitCase
{
    unsigned percent;
    uint64_t frames; // at line rate; 0: a second's
    unsigned queueBytes = SimDeviceProfile{}.egressQueueBytes;
    int64_t hostBJoinsAfter = 0; // nanoseconds into the run, whole milliseconds; 0: host B joins before it
    // Two groups sent in turn, host B joined to both before the run and host A to the second only: from
    // `hostAJoinsAfter` into the run (0: before it) until `hostALeavesAfter` (0: to the end). Whole
    // milliseconds. Host A's egress is offered half the line rate, which a limit of 50 % or more passes.
    struct SecondGroup
    {
        int64_t hostAJoinsAfter = 0;
        int64_t hostALeavesAfter = 0;
    };
    std::optional<SecondGroup> secondGroup = std::nullopt;
};

class ForwardingLimits : public SimTrafficTest, public testing::WithParamInterface<LimitCase>
{
};

void PrintTo(const LimitCase &c, std::ostream *out)
{
    *out << c.percent << " % of " << (c.frames == 0 ? std::string("a second") : std::to_string(c.frames))
         << ", a queue of " << c.queueBytes << " bytes";
    if (c.hostBJoinsAfter > 0)
        *out << ", host B joining after " << c.hostBJoinsAfter / Ms << " ms";
    if (c.secondGroup)
        *out << ", two groups, host A on the second from " << c.secondGroup->hostAJoinsAfter / Ms << " ms to "
             << c.secondGroup->hostALeavesAfter / Ms << " ms";
}

// The frames of a run at line rate, one each 672 ns from its start, sent before a membership change
// that arrives `after` into the run (two requests later: the check that the time moved on, and the
// message's own) takes effect, a device delay later.
uint64_t framesBeforeChange(int64_t after, int64_t requestsBefore, int64_t delayPs)
{
    const int64_t changedPs = after * 1000 + requestsBefore * SimChassis::RequestTime + delayPs;
    return uint64_t((changedPs + 672'000 - 1) / 672'000);
}

} // namespace

// A device that forwards 64-byte multicast at a share of the line rate. Without a queue each host counts
// exactly that share, rounded down, of the frames of a run, whether the simulator counts them in one
// stretch or sends a short run frame by frame. With one, a run the queue takes passes whole, and a longer
// one gives the share and the frames the queue holds on top, to a frame where the queue fills. A host
// that joins during the run counts the same of the frames sent once its membership is in effect: its
// egress meets the load from then on. A host that another host's join or leave parts the frames of from
// one another counts them as if nothing had happened: its egress meets the same load.
TEST_P(ForwardingLimits, EachHostCountsTheLimitsShareOfTheFramesSent)
{
    const LimitCase &c = GetParam();
    SimConfig config;
    config.device.smallFrameForwardingPercent = c.percent;
    config.device.egressQueueBytes = c.queueBytes;
    start(config);
    const uint32_t OtherGroup = ip(239, 1, 1, 2);
    if (c.secondGroup) {
        joinHosts({HostB});
        joinHosts({HostB}, OtherGroup);
        if (c.secondGroup->hostAJoinsAfter == 0)
            joinHosts({HostA}, OtherGroup);
    } else {
        joinHosts(c.hostBJoinsAfter > 0 ? std::vector<Port>{HostA} : std::vector<Port>{HostA, HostB});
    }
    const Pacing p = pacing(GigabitBytes, 64, 100, 1.0);
    const uint64_t frames = c.frames == 0 ? p.count : c.frames;
    ASSERT_TRUE(addEntry(Source, multicastData(macOf(Source), portIp(Source), Group, 64), p.gap, 100));
    if (c.secondGroup) {
        ASSERT_TRUE(
            addEntry(Source, multicastData(macOf(Source), portIp(Source), OtherGroup, 64), p.gap, 100));
    }
    ASSERT_EQ(startTx(Source, 0, c.secondGroup ? 1 : 0, frames, 1), 1);
    uint64_t offeredToA = frames, offeredToB = frames;
    if (c.hostBJoinsAfter > 0) {
        advance(c.hostBJoinsAfter);
        ASSERT_EQ(sendNic(HostB, igmpV2(0x16, macOf(HostB), portIp(HostB), Group)), 1);
        // The device forwards to host B a join delay after the report. The frames sent before then are
        // not host B's.
        offeredToB -= framesBeforeChange(c.hostBJoinsAfter, 2, config.device.joinDelay);
    }
    if (c.secondGroup) {
        // Host A's frames: those of the second group, every other frame from the second on, sent while
        // its membership is in effect.
        const auto secondGroupsBefore = [](uint64_t sent) { return sent / 2; };
        const int64_t joins = c.secondGroup->hostAJoinsAfter, leaves = c.secondGroup->hostALeavesAfter;
        uint64_t from = 0, to = frames;
        if (joins > 0) {
            advance(joins);
            ASSERT_EQ(sendNic(HostA, igmpV2(0x16, macOf(HostA), portIp(HostA), OtherGroup)), 1);
            from = framesBeforeChange(joins, 2, config.device.joinDelay);
        }
        if (leaves > 0) {
            advance(leaves - joins);
            ASSERT_EQ(sendNic(HostA, igmpV2(0x17, macOf(HostA), portIp(HostA), OtherGroup)), 1);
            // Two requests more since the run's start when host A joined during it.
            to = framesBeforeChange(leaves, joins > 0 ? 4 : 2, config.device.leaveDelay);
        }
        offeredToA = secondGroupsBefore(std::min(to, frames)) - secondGroupsBefore(from);
    }
    advance(1010 * Ms);
    const StreamCounts sent = streams(Source);
    EXPECT_EQ(sent.tx.at(0) + (c.secondGroup ? sent.tx.at(1) : 0), frames);
    // Until the queue is full every frame offered passes: its Q frames of 64 bytes fill it at 1 - share
    // of a frame each, so Q / (1 - share) of them pass. From then on the share of the rest passes:
    // together Q and the share of all the frames offered, exactly where Q / (1 - share) is whole (2,560
    // at 60 %), the share rounded down as a host counts whole frames.
    const auto limited = [&](uint64_t offered) {
        return std::min(offered, offered * c.percent / 100 + c.queueBytes / 64);
    };
    const bool fillsInWholeFrames =
        c.percent < 100 && uint64_t(c.queueBytes / 64) * 100 % (100 - c.percent) == 0;
    for (Port host : {HostA, HostB}) {
        const uint64_t offered = host.port == HostB.port ? offeredToB : offeredToA;
        const uint64_t expected = host.port == HostA.port && c.secondGroup ? offered : limited(offered);
        const double within = expected == offered || fillsInWholeFrames ? 0 : 1;
        EXPECT_NEAR(double(streams(host).rx.at(0)), double(expected), within);
        EXPECT_NEAR(double(portCounters(host).RxPackets), double(expected), within);
    }
}

INSTANTIATE_TEST_SUITE_P(
    SimTraffic, ForwardingLimits,
    testing::Values(LimitCase{30, 0}, LimitCase{60, 0}, LimitCase{90, 0}, LimitCase{60, 0, 0},
                    LimitCase{60, SimTraffic::FrameByFrameLimit},
                    LimitCase{60, SimTraffic::FrameByFrameLimit + 1},
                    LimitCase{75, SimTraffic::FrameByFrameLimit, 0},
                    LimitCase{75, SimTraffic::FrameByFrameLimit + 1, 0}, LimitCase{60, 40, 0},
                    LimitCase{60, 40}, LimitCase{30, 11}, LimitCase{30, 11, 0}, LimitCase{90, 999},
                    LimitCase{90, 999, 0}, LimitCase{1, 1000}, LimitCase{1, 1100},
                    LimitCase{60, 0, SimDeviceProfile{}.egressQueueBytes, 500 * Ms},
                    LimitCase{60, SimTraffic::FrameByFrameLimit, 0, Ms},
                    LimitCase{60, 0, SimDeviceProfile{}.egressQueueBytes, 0, {{500 * Ms}}},
                    LimitCase{60, 0, SimDeviceProfile{}.egressQueueBytes, 0, {{0, 0}}},
                    LimitCase{60, 0, SimDeviceProfile{}.egressQueueBytes, 0, {{300 * Ms, 700 * Ms}}},
                    // A frame more than a second's: host B's share then ends 0.6 of a frame past a whole
                    // one, which it reaches only with what both groups' frames carried when host A left.
                    LimitCase{60, 1'488'096, SimDeviceProfile{}.egressQueueBytes, 0, {{0, 500 * Ms}}}));

// As the Capacity test probes a device, one frame to each of 40 groups at line rate, in a burst of 32 and
// one of 8, to two hosts joined to every group: the bursts fit the egress's queue and pass whole at every
// forwarding limit.
TEST_F(SimTrafficTest, ABurstWithinTheQueuePassesWholeAtEveryLimit)
{
    constexpr uint32_t Groups = 40, Burst = 32;
    for (unsigned percent = 1; percent <= 100; ++percent) {
        SCOPED_TRACE(testing::Message() << percent << " %");
        SimConfig config;
        config.device.smallFrameForwardingPercent = percent;
        start(config);
        for (Port host : {HostA, HostB}) {
            for (uint32_t g = 0; g < Groups; ++g)
                ASSERT_EQ(sendNic(host, igmpV2(0x16, macOf(host), portIp(host), Group + g)), 1);
        }
        advance(10 * Ms);
        clearCounters();
        for (uint32_t from = 0; from < Groups; from += Burst) {
            const uint32_t burst = std::min(Burst, Groups - from);
            for (uint32_t g = from; g < from + burst; ++g)
                ASSERT_TRUE(
                    addEntry(Source, multicastData(macOf(Source), portIp(Source), Group + g, 64), 96, 100));
            ASSERT_EQ(startTx(Source, 0, uint16_t(burst - 1), burst, 1), 1);
            advance(2 * Ms);
        }
        for (Port host : {HostA, HostB})
            EXPECT_EQ(uint64_t(portCounters(host).RxPackets), Groups);
        TearDown();
    }
}

// An egress at half its rate drains its queue between bursts: a burst of 2,000 frames at line rate,
// which fills 1,000 frames of it, passes whole again 3 ms later, while the same burst right behind it
// finds room for 24 more frames only (48 offered while they queue) and the share beyond them.
TEST_F(SimTrafficTest, AnEgressTakesWhatItsQueueHasRoomFor)
{
    SimConfig config;
    config.device.smallFrameForwardingPercent = 50;
    start(config);
    joinHosts({HostA});
    const Bytes data = multicastData(macOf(Source), portIp(Source), Group, 64);
    constexpr uint64_t Burst = 2000;
    const auto sendBurst = [&](int64_t wait) {
        clearCounters();
        EXPECT_TRUE(addEntry(Source, data, 96, 100));
        EXPECT_EQ(startTx(Source, 0, 0, Burst, 1), 1);
        advance(wait);
        return streams(HostA).rx.at(0);
    };
    EXPECT_EQ(sendBurst(3 * Ms), Burst);
    EXPECT_EQ(sendBurst(3 * Ms), Burst);
    // The next burst starts as this one ends: what the queue still holds of it stays.
    clearCounters();
    ASSERT_TRUE(addEntry(Source, data, 96, 100));
    ASSERT_EQ(startTx(Source, 0, 0, Burst, 1), 1);
    advance(int64_t(Burst) * 672'000 / 1000 - 3 * SimChassis::RequestTime / 1000);
    ASSERT_TRUE(addEntry(Source, data, 96, 100));
    ASSERT_EQ(startTx(Source, 0, 0, Burst, 1), 1);
    advance(5 * Ms);
    EXPECT_NEAR(double(streams(HostA).rx.at(0)), double(Burst + 2 * 24 + (Burst - 2 * 24) / 2), 1);
}

// The device's queueing latency grows with the load on an egress: the frames of a job short enough to go
// one by one meet it as those of a counted job do, well above the latency of an idle egress.
TEST_F(SimTrafficTest, AShortJobsFramesMeetTheQueueingLatencyOfTheirLoad)
{
    SimConfig config;
    config.device.baseLatency = 3'000'000;      // 3 us
    config.device.queueingLatency = 20'000'000; // 20 us at full load, in proportion to the load squared
    start(config);
    joinHosts({HostA});
    const uint32_t gap = pacing(GigabitBytes, 64, 90, 1.0).gap;
    const auto latencyTicks = [&](uint64_t frames) {
        clearCounters();
        EXPECT_TRUE(addEntry(Source, multicastData(macOf(Source), portIp(Source), Group, 64), gap, 100));
        EXPECT_EQ(startTx(Source, 0, 0, frames, 1), 1);
        advance(20 * Ms);
        const StreamCounts counts = streams(HostA);
        EXPECT_EQ(counts.rx.at(0), frames);
        return counts.latency.at(0);
    };
    const uint32_t shortJob = latencyTicks(1000);
    const uint32_t countedJob = latencyTicks(SimTraffic::FrameByFrameLimit + 1);
    EXPECT_EQ(shortJob, countedJob);
    // 3 us, the frame's 544 ns and the receiving module's 0.2 us, and 20 us times 0.9 squared.
    EXPECT_GE(shortJob, uint32_t((3'000 + 544 + 200 + 16'000) / 40));
}

namespace {

// Traffic that a device does not deliver whole.
enum class CutTraffic
{
    LimitedShare,          // 14,880 frames of 64 bytes at line rate to a host behind a 60 % forwarding limit
    SharedFromHalfway,     // the same, and from 5 ms on 7,440 frames of a second source to the host too
    ShortJobFromHalfway,   // the same with 3,720 frames of the second source, sent frame by frame
    LongFramesFromHalfway, // the same with 42 frames of 1,518 bytes of the second source, frame by frame
    MixedClass,            // a second of Mixed Class streams at line rate, host C overloaded at a 60 % limit
    Loss,                  // 372,024 frames at 50 % through the faulty profile's 10 ppm loss
    ShortJobLoss,          // 4,096 frames at line rate, sent frame by frame, through a loss of 1,000 ppm
};

// What goes on beside the traffic.
enum class CutBeside
{
    Nothing,
    FrameByFrameBurst, // another port sends frame by frame to another host, stepping the simulator at
                       // each of its frames
    OthersJoin,        // another host joins 50 other groups through the run, changing the forwarding
};

struct CutCase
{
    const char *name;
    CutTraffic traffic;
    int64_t step; // nanoseconds of simulated time; 0: one stretch
    CutBeside beside = CutBeside::Nothing;
};

class TimeCuts : public SimTrafficTest, public testing::WithParamInterface<CutCase>
{
};

void PrintTo(const CutCase &c, std::ostream *out)
{
    *out << c.name;
}

constexpr int64_t TimeCutFrameNs = 672; // nanoseconds of a 64-byte frame at line rate

} // namespace

// However the simulated time is cut into steps, the device delivers what it delivers when the run is
// counted in one stretch, within a frame per flow: the fraction of a frame forwarded or lost is carried
// from step to step, also across a change of the share the host gets, and the egress's queue fills at
// the same moment.
TEST_P(TimeCuts, ADeviceDeliversTheSameCountHoweverItsTimeIsCut)
{
    const CutCase &c = GetParam();
    SimConfig config;
    if (c.traffic == CutTraffic::Loss)
        ASSERT_TRUE(simDeviceProfile("faulty", config.device));
    else if (c.traffic == CutTraffic::ShortJobLoss)
        config.device.lossPpm = 1000;
    else
        config.device.smallFrameForwardingPercent = 60;
    start(config);
    joinHosts(c.traffic == CutTraffic::MixedClass ? std::vector<Port>{HostA, HostB, HostC}
                                                  : std::vector<Port>{HostA});
    const Bytes data = multicastData(macOf(Source), portIp(Source), Group, 64);
    uint64_t expected = 0;
    double withinFrames = 1;        // a frame for each flow the count is taken from
    uint64_t secondSourceSends = 0; // from 5 ms on, to the host too
    size_t secondSourceFrameSize = 64;
    uint64_t secondSourceGets = 0;
    int64_t length = 11 * Ms;
    uint32_t mask = maskOf(Source);
    switch (c.traffic) {
    case CutTraffic::LimitedShare:
    case CutTraffic::SharedFromHalfway:
    case CutTraffic::ShortJobFromHalfway:
    case CutTraffic::LongFramesFromHalfway:
        ASSERT_TRUE(addEntry(Source, data, 96, 100));
        ASSERT_EQ(startTx(Source, 0, 0, 14'880, 0), 1);
        // 7,530 frames at 60 %, then 7,350 at 30 % while the second source, started three requests after
        // 5 ms, sends as fast; its last 90 frames at 60 % again. A short second job: 3,720 frames of each
        // at 30 %, and the first source's other 3,630 at 60 %. The host's queue fills within the first
        // 2 ms and stays full to the end: the frames it holds come on top.
        expected = 8'928 + QueueFrames;
        if (c.traffic == CutTraffic::SharedFromHalfway) {
            expected = 6'723 + QueueFrames;
            secondSourceSends = 7'440;
            secondSourceGets = 2'259;
        } else if (c.traffic == CutTraffic::ShortJobFromHalfway) {
            expected = 7'812 + QueueFrames;
            secondSourceSends = 3'720;
            secondSourceGets = 1'116;
        } else if (c.traffic == CutTraffic::LongFramesFromHalfway) {
            // The long frames last 42 x 12,304 ns at line rate, to the end of the last one: exactly 769
            // of the first source's frame times of 672 ns, wherever they start. Meanwhile the host's egress
            // is offered its line rate of 64-byte frames, which take it 1 / 60 % = 5/3 of the time to
            // forward, and its line rate of long frames, which take it the whole time: it forwards 3/8 of
            // each source's frames. The first source's other frames meet 3/5. In fortieths, as the
            // fractions are carried from frame to frame, rounded down once; the queue's frames on top.
            secondSourceSends = 42;
            secondSourceFrameSize = 1518;
            constexpr uint64_t During = 769;
            expected = ((14'880 - During) * 24 + During * 15) / 40 + QueueFrames;
            secondSourceGets = 42 * 3 / 8;
            withinFrames = 0;
        }
        break;
    case CutTraffic::MixedClass: {
        const Pacing p = pacing(GigabitBytes, 64, 100, 1.0);
        ASSERT_TRUE(addEntry(Source, data, p.gap, 100));
        ASSERT_TRUE(addEntry(Source, unicastData(macOf(HostC), macOf(Source), 64), p.gap, 101));
        ASSERT_EQ(startTx(Source, 0, 1, p.count, 0), 1);
        expected = 1'116'070 + QueueFrames;
        withinFrames = 2;
        length = 1010 * Ms;
        break;
    }
    case CutTraffic::Loss:
        ASSERT_TRUE(addEntry(Source, data, pacing(GigabitBytes, 64, 50, 1.0).gap, 100));
        ASSERT_EQ(startTx(Source, 0, 0, 372'024, 0), 1);
        expected = 372'024 - 3;
        length = 510 * Ms;
        break;
    case CutTraffic::ShortJobLoss:
        ASSERT_TRUE(addEntry(Source, data, 96, 100));
        ASSERT_EQ(startTx(Source, 0, 0, SimTraffic::FrameByFrameLimit, 0), 1);
        expected = SimTraffic::FrameByFrameLimit - 4;
        length = 5 * Ms;
        break;
    }
    if (c.beside == CutBeside::FrameByFrameBurst) {
        // 4,096 unicast frames to host C through the run: they share no egress with the group's.
        ASSERT_EQ(sendNic(HostC, broadcastFrom(HostC)), 1);
        ASSERT_TRUE(addEntry(HostB, unicastData(macOf(HostC), macOf(HostB), 64), 1800, 101));
        ASSERT_EQ(startTx(HostB, 0, 0, SimTraffic::FrameByFrameLimit, 0), 1);
        mask |= maskOf(HostB);
    }
    ASSERT_EQ(Kv_QMC4_GlobalCmd_StartTx(1, mask, 0), 1);
    if (secondSourceSends > 0) {
        advanceInSteps(5 * Ms, c.step);
        constexpr Port SecondSource{3, 1};
        ASSERT_TRUE(addEntry(
            SecondSource,
            multicastData(macOf(SecondSource), portIp(SecondSource), Group, secondSourceFrameSize), 96, 102));
        ASSERT_EQ(startTx(SecondSource, 0, 0, secondSourceSends, 1), 1);
        length -= 5 * Ms;
    }
    if (c.beside == CutBeside::OthersJoin) {
        // Each join changes the device's forwarding, which the run's frames are looked up in anew; what
        // the host's egress carries, forwarded and lost, goes on.
        for (uint8_t other = 1; other <= 50; ++other) {
            advanceInSteps(length / 100, c.step);
            ASSERT_EQ(sendNic(HostB, igmpV2(0x16, macOf(HostB), portIp(HostB), ip(239, 2, 2, other))), 1);
        }
    }
    advanceInSteps(length, c.step);
    const uint64_t delivered = c.traffic == CutTraffic::MixedClass ? uint64_t(portCounters(HostC).RxPackets)
                                                                   : streams(HostA).rx.at(0);
    EXPECT_NEAR(double(delivered), double(expected), withinFrames);
    if (secondSourceSends > 0) {
        EXPECT_NEAR(double(streams(HostA).rx.at(2)), double(secondSourceGets), withinFrames);
    }
    if (c.beside == CutBeside::FrameByFrameBurst) {
        EXPECT_EQ(streams(HostC).rx.at(1), SimTraffic::FrameByFrameLimit);
    }
}

INSTANTIATE_TEST_SUITE_P(
    SimTraffic, TimeCuts,
    testing::Values(CutCase{"LimitedShareInOneStretch", CutTraffic::LimitedShare, 0},
                    CutCase{"LimitedShareIn1msSteps", CutTraffic::LimitedShare, Ms},
                    CutCase{"LimitedShareIn100usSteps", CutTraffic::LimitedShare, 100'000},
                    CutCase{"LimitedShareIn2usSteps", CutTraffic::LimitedShare, 2'000},
                    CutCase{"LimitedShareInStepsOfOneFrame", CutTraffic::LimitedShare, TimeCutFrameNs},
                    CutCase{"LimitedShareInStepsOfHalfAFrame", CutTraffic::LimitedShare, TimeCutFrameNs / 2},
                    CutCase{"LimitedShareBesideAFrameByFrameBurst", CutTraffic::LimitedShare, 0,
                            CutBeside::FrameByFrameBurst},
                    CutCase{"ShareChangedHalfwayInOneStretchEach", CutTraffic::SharedFromHalfway, 0},
                    CutCase{"ShareChangedHalfwayIn2usSteps", CutTraffic::SharedFromHalfway, 2'000},
                    CutCase{"ShortJobSharesFromHalfway", CutTraffic::ShortJobFromHalfway, 0},
                    CutCase{"ShortJobSharesFromHalfwayIn2us", CutTraffic::ShortJobFromHalfway, 2'000},
                    CutCase{"LongFramesShareFromHalfway", CutTraffic::LongFramesFromHalfway, 0},
                    CutCase{"LongFramesShareFromHalfwayIn2us", CutTraffic::LongFramesFromHalfway, 2'000},
                    CutCase{"LimitedShareWhileOthersJoin", CutTraffic::LimitedShare, 0,
                            CutBeside::OthersJoin},
                    CutCase{"LimitedShareIn2usStepsWhileOthersJoin", CutTraffic::LimitedShare, 2'000,
                            CutBeside::OthersJoin},
                    CutCase{"MixedClassInOneStretch", CutTraffic::MixedClass, 0},
                    CutCase{"MixedClassIn1msSteps", CutTraffic::MixedClass, Ms},
                    CutCase{"LossInOneStretch", CutTraffic::Loss, 0},
                    CutCase{"LossInTenSteps", CutTraffic::Loss, 51 * Ms},
                    CutCase{"LossIn1msSteps", CutTraffic::Loss, Ms},
                    CutCase{"LossIn1msStepsWhileOthersJoin", CutTraffic::Loss, Ms, CutBeside::OthersJoin},
                    CutCase{"ShortJobLoss", CutTraffic::ShortJobLoss, 0},
                    CutCase{"ShortJobLossIn1usSteps", CutTraffic::ShortJobLoss, 1'000}),
    [](const testing::TestParamInfo<CutCase> &info) { return std::string(info.param.name); });

TEST_F(SimTrafficTest, GroupBeyondTheTableReachesNoPort)
{
    SimConfig config;
    config.device.groupTableSize = 100;
    start(config);
    std::vector<Bytes> groups;
    for (int g = 1; g <= 101; ++g) {
        ASSERT_EQ(sendNic(HostA, igmpV2(0x16, macOf(HostA), portIp(HostA), ip(239, 1, 1, g))), 1);
        groups.push_back(multicastData(macOf(Source), portIp(Source), ip(239, 1, 1, g), 128, 1));
    }
    advance(10 * Ms);
    clearCounters();
    EXPECT_TRUE(logHas("group table full (100 entries): 239.1.1.101"));
    // One frame per group in turn, as the group streams send them.
    for (const Bytes &frame : groups)
        ASSERT_TRUE(addEntry(Source, frame, 96, 100));
    const uint64_t rounds = 1000;
    ASSERT_EQ(startTx(Source, 0, 100, 101 * rounds, 1), 1);
    advance(200 * Ms); // 101,000 frames of 148 wire bytes take 120 ms
    EXPECT_EQ(streams(HostA).rx.at(0), 100 * rounds);
    for (Port other : {HostB, HostC})
        EXPECT_EQ(streams(other).rx.at(0), 0u);
    // Only the 101st group's frames: nobody receives one.
    clearCounters();
    ASSERT_TRUE(addEntry(Source, groups.back(), 96, 100));
    ASSERT_EQ(startTx(Source, 0, 0, 5000, 1), 1);
    advance(10 * Ms);
    for (Port host : {HostA, HostB, HostC})
        EXPECT_EQ(uint64_t(portCounters(host).RxPackets), 0u);
}

namespace {

struct LeaveCase
{
    bool fastLeave;
    double leaveMs; // fast leave: the leave delay; otherwise two unanswered 1 s queries
    unsigned forwardingPercent = 100;
};

class LeaveModes : public SimTrafficTest, public testing::WithParamInterface<LeaveCase>
{
};

} // namespace

TEST_P(LeaveModes, JoinAndLeaveStampsGiveTheConfiguredDelays)
{
    const LeaveCase &c = GetParam();
    SCOPED_TRACE(testing::Message() << c.fastLeave << ", " << c.forwardingPercent << " %");
    SimConfig config;
    config.device.joinDelay = 3 * Ms * 1000; // picoseconds
    config.device.leaveDelay = 7 * Ms * 1000;
    config.device.fastLeave = c.fastLeave;
    config.device.lastMemberQueryInterval = 1000 * Ms * 1000;
    config.device.lastMemberQueryCount = 2;
    config.device.smallFrameForwardingPercent = c.forwardingPercent;
    start(config);
    // The source streams at line rate from before the join to after the leave.
    ASSERT_TRUE(addEntry(Source, multicastData(macOf(Source), portIp(Source), Group, 64), 96, 100));
    ASSERT_EQ(startTx(Source, 0, 0, 10'000'000, 1), 1);
    ASSERT_EQ(Kv_QMC4_GlobalCmd_ClearTS(1, maskOf(Source) | maskOf(HostA), 0), 1);

    const auto delayMs = [&](uint8_t igmpType, uint32_t flags, int64_t wait) {
        UtRxCaptureBlock capture;
        std::memset(&capture, 0xFF, sizeof capture);
        capture.Port = {1, HostA.card, HostA.port};
        capture.MacFilter = 0x5E010101;
        capture.Flags = flags;
        EXPECT_EQ(Kv_TQModule_StartRxCapture(1, HostA.card, HostA.port, capture), 1);
        EXPECT_EQ(Kv_TQModule_NICModeSetTimestampCaptureNo(1, HostA.card, HostA.port, 1), 1);
        EXPECT_EQ(sendNic(HostA, igmpV2(igmpType, macOf(HostA), portIp(HostA), Group)), 1);
        discardMessages();
        EXPECT_EQ(Kv_TQModule_NICModeGetTimestampCap(1, HostA.card, HostA.port), 1);
        const auto tx = message(KvProtocol::MsgTxTimestamp, HostA);
        advance(wait);
        EXPECT_EQ(Kv_TQModule_StopRxCapture(1, HostA.card, HostA.port), 1);
        const auto rx = message(KvProtocol::MsgRxTimestamp, HostA);
        EXPECT_TRUE(tx && rx);
        if (!tx || !rx)
            return -1.0;
        EXPECT_EQ(KvProtocol::readBigEndian16(rx->data() + 26), 1);
        const double ticks = double(KvProtocol::readBigEndian32(rx->data() + 36)) -
                             KvProtocol::readBigEndian32(tx->data() + 28);
        return ticks * 0.04 / 1000;
    };
    // First frame after the join; latest frame before the leave, also where the device cannot forward
    // the whole line rate and drops frames. The device adds microseconds.
    EXPECT_NEAR(delayMs(0x16, 0x00100000, 20 * Ms), 3.0, 0.005);
    EXPECT_NEAR(delayMs(0x17, 0x80100000, 2100 * Ms), c.leaveMs, 0.005);
    // A capture that matched nothing still answers, with stamp 0.
    EXPECT_EQ(Kv_TQModule_StartRxCapture(1, HostB.card, HostB.port, UtRxCaptureBlock{}), 1);
    EXPECT_EQ(Kv_TQModule_StopRxCapture(1, HostB.card, HostB.port), 1);
    const auto none = message(KvProtocol::MsgRxTimestamp, HostB);
    ASSERT_TRUE(none);
    EXPECT_EQ(KvProtocol::readBigEndian32(none->data() + 36), 0u);
}

INSTANTIATE_TEST_SUITE_P(SimTraffic, LeaveModes,
                         testing::Values(LeaveCase{true, 7.0}, LeaveCase{false, 2000.0},
                                         LeaveCase{true, 7.0, 60}, LeaveCase{false, 2000.0, 60}));

namespace {

// Frames each source sends in the source filtering cases.
constexpr uint64_t FromFirstSource = 3000, FromSecondSource = 5000;

struct FilterCase
{
    bool sourceFiltering;
    uint64_t includeGets, excludeGets; // frames of both sources together
};

class SourceFilterModes : public SimTrafficTest, public testing::WithParamInterface<FilterCase>
{
};

} // namespace

TEST_P(SourceFilterModes, Igmpv3FilterDeliversExactlyTheAdmittedSources)
{
    constexpr Port SecondSource{3, 1};
    const uint32_t s1 = portIp(Source), s2 = portIp(SecondSource);
    const FilterCase &c = GetParam();
    SCOPED_TRACE(c.sourceFiltering);
    SimConfig config;
    config.device.sourceFiltering = c.sourceFiltering;
    start(config);
    ASSERT_EQ(sendNic(HostA, igmpV3(macOf(HostA), portIp(HostA), {{1, Group, {s1}}})), 1); // INCLUDE {S1}
    ASSERT_EQ(sendNic(HostB, igmpV3(macOf(HostB), portIp(HostB), {{2, Group, {s1}}})), 1); // EXCLUDE {S1}
    ASSERT_EQ(sendNic(HostC, igmpV3(macOf(HostC), portIp(HostC), {{4, Group, {}}, {6, Group, {s2}}})), 1);
    advance(10 * Ms);
    // Each source at 40 % of the line rate: a host that admits both still takes all they send.
    const uint32_t gap = pacing(GigabitBytes, 128, 40, 1.0).gap;
    ASSERT_TRUE(addEntry(Source, multicastData(macOf(Source), s1, Group, 128, 10), gap, 100));
    ASSERT_EQ(startTx(Source, 0, 0, FromFirstSource, 0), 1);
    ASSERT_TRUE(addEntry(SecondSource, multicastData(macOf(SecondSource), s2, Group, 128, 10), gap, 102));
    ASSERT_EQ(startTx(SecondSource, 0, 0, FromSecondSource, 0), 1);
    ASSERT_EQ(Kv_QMC4_GlobalCmd_StartTx(1, maskOf(Source) | maskOf(SecondSource), 0), 1);
    advance(100 * Ms);
    const auto total = [](const StreamCounts &counts) { return counts.rx.at(0) + counts.rx.at(2); };
    EXPECT_EQ(total(streams(HostA)), c.includeGets);
    EXPECT_EQ(total(streams(HostB)), c.excludeGets);
    // Excluding {} then blocking S2 leaves only S1 (or everything without source filtering).
    EXPECT_EQ(total(streams(HostC)),
              c.sourceFiltering ? FromFirstSource : FromFirstSource + FromSecondSource);
    // TO_IN {} leaves: nothing more arrives.
    ASSERT_EQ(sendNic(HostA, igmpV3(macOf(HostA), portIp(HostA), {{3, Group, {}}})), 1);
    advance(10 * Ms);
    clearCounters();
    ASSERT_TRUE(addEntry(Source, multicastData(macOf(Source), s1, Group, 128, 10), 96, 100));
    ASSERT_EQ(startTx(Source, 0, 0, FromFirstSource, 1), 1);
    advance(100 * Ms);
    EXPECT_EQ(streams(HostA).rx.at(0), 0u);
}

INSTANTIATE_TEST_SUITE_P(SimTraffic, SourceFilterModes,
                         testing::Values(FilterCase{true, FromFirstSource, FromSecondSource},
                                         FilterCase{false, FromFirstSource + FromSecondSource,
                                                    FromFirstSource + FromSecondSource}));

TEST_F(SimTrafficTest, MalformedFramesAreDroppedAndLogged)
{
    start();
    const Bytes good = igmpV2(0x16, macOf(HostA), portIp(HostA), Group);
    struct Case
    {
        const char *why;
        size_t offset;
        uint8_t value;
        bool headerChecksumRedone;
    };
    const Case cases[] = {
        {"IPv4 header checksum", 14 + 10, 0x00, false},    // checksum byte changed
        {"IPv4 total length", 14 + 3, 0x60, true},         // beyond the frame
        {"IGMP checksum", 14 + 20 + 2, 0x00, false},       // message checksum changed
        {"IPv4 version or header length", 14, 0x44, true}, // header shorter than 20 bytes
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Bytes bad = good;
        bad[c.offset] = bad[c.offset] == c.value ? uint8_t(c.value + 1) : c.value;
        if (c.headerChecksumRedone) {
            put16(bad, 14 + 10, 0);
            put16(bad, 14 + 10, checksum(bad, 14, 20));
        }
        ASSERT_EQ(sendNic(HostA, bad), 1);
        EXPECT_TRUE(logHas(std::string("dropped a malformed frame from (2,2): ") + c.why));
    }
    // An IGMPv3 report announcing more records than it carries.
    Bytes v3 = igmpV3(macOf(HostA), portIp(HostA), {{2, Group, {}}});
    put16(v3, 38 + 6, 2);
    put16(v3, 38 + 2, 0);
    put16(v3, 38 + 2, checksum(v3, 38, 16));
    ASSERT_EQ(sendNic(HostA, v3), 1);
    EXPECT_TRUE(logHas("IGMPv3 record past the message"));
    // None of them joined: the source's frames reach nobody. A sound report draws no drop line.
    advance(10 * Ms);
    ASSERT_TRUE(addEntry(Source, multicastData(macOf(Source), portIp(Source), Group, 64), 96, 100));
    ASSERT_EQ(startTx(Source, 0, 0, 1000, 1), 1);
    advance(10 * Ms);
    EXPECT_EQ(streams(HostA).rx.at(0), 0u);
    const size_t drops = server->callLog().size();
    ASSERT_EQ(sendNic(HostB, igmpV2(0x16, macOf(HostB), portIp(HostB), Group)), 1);
    for (size_t i = drops; i < server->callLog().size(); ++i)
        EXPECT_EQ(server->callLog()[i].find("dropped"), std::string::npos);
}

TEST_F(SimTrafficTest, TransmitModelFollowsTheCallSites)
{
    start();
    joinHosts({HostA});
    const Bytes data = multicastData(macOf(Source), portIp(Source), Group, 64);
    // A burst started at once is not sent again by a later global start.
    ASSERT_TRUE(addEntry(Source, data, 96, 100));
    ASSERT_EQ(startTx(Source, 0, 0, 5, 1), 1);
    advance(1 * Ms);
    ASSERT_EQ(Kv_QMC4_GlobalCmd_StartTx(1, maskOf(Source), 0), 1);
    advance(1 * Ms);
    EXPECT_EQ(streams(HostA).rx.at(0), 5u);

    // A start names the most recent entries: the leftover of an earlier batch is not sent.
    clearCounters();
    Bytes stale = data;
    ASSERT_TRUE(addEntry(Source, stale, 96, 7));
    ASSERT_TRUE(addEntry(Source, data, 96, 100));
    ASSERT_EQ(startTx(Source, 0, 0, 3, 1), 1);
    advance(1 * Ms);
    EXPECT_EQ(streams(HostA).rx.at(0), 3u);
    EXPECT_EQ(uint64_t(portCounters(HostA).RxPackets), 3u);

    // Entries beyond those added: refused and logged.
    ASSERT_TRUE(addEntry(Source, data, 96, 100));
    EXPECT_EQ(startTx(Source, 0, 1, 10, 1), 0);
    EXPECT_TRUE(logHas("start of entries 0..1 with 1 entries added refused"));

    // A single frame during a running job leaves its count intact; a stop ends it. Four requests
    // (two time checks, the frame and the stop) come on top of the 0.2 ms.
    clearCounters();
    ASSERT_TRUE(addEntry(Source, data, 96, 100));
    ASSERT_EQ(startTx(Source, 0, 0, 1'000'000, 1), 1);
    advance(100'000); // 0.1 ms: 148 frames of 672 ns
    ASSERT_EQ(sendNic(Source, broadcastFrom(Source)), 1);
    advance(100'000);
    ASSERT_EQ(Kv_QMC4_GlobalCmd_StopTx(1, maskOf(Source), 0), 1);
    advance(10 * Ms);
    const uint64_t beforeStop = (200'000'000 + 4 * SimChassis::RequestTime - 1) / 672'000 + 1;
    EXPECT_EQ(streams(Source).tx.at(0), beforeStop); // frames sent before the stop: 0, 672 ns, ...
    EXPECT_EQ(uint64_t(portCounters(Source).TxPackets), beforeStop + 1);

    // An absurd gap (the 0xFF pre-fill) is paced at 1 ms and logged.
    clearCounters();
    ASSERT_TRUE(addEntry(Source, data, 0xFFFFFFFF, 100));
    ASSERT_EQ(startTx(Source, 0, 0, 10, 1), 1);
    advance(4 * Ms + Ms / 2);
    EXPECT_EQ(streams(HostA).rx.at(0), 5u); // at 0, 1, ... 4 ms
    EXPECT_TRUE(logHas("gap of 4294967295 bit times paced at 1 ms"));
}

// A burst goes out at its gap from the moment it is started; a stop, or a new start on the port, halts
// only the frames not yet due. Each request takes its round trip's time, and frames may be longer than
// the entry's frame area.
TEST_F(SimTrafficTest, BurstsRunFromTheirStartAndAStopHaltsOnlyWhatIsNotYetDue)
{
    start();
    joinHosts({HostA});
    const auto framesBefore = [](int64_t ps, int64_t wirePs) { return uint64_t((ps - 1) / wirePs + 1); };
    struct Case
    {
        size_t frameSize;
        uint64_t burst;
    };
    for (const Case c : {Case{64, 1000}, Case{9000, 5}, Case{16100, 3}}) {
        SCOPED_TRACE(c.frameSize);
        const Bytes data = multicastData(macOf(Source), portIp(Source), Group, c.frameSize);
        const int64_t wirePs = int64_t(c.frameSize + 20) * 8 * 1000;
        // Stopped by the very next request.
        clearCounters();
        ASSERT_TRUE(addEntry(Source, data, 96, 100));
        ASSERT_EQ(startTx(Source, 0, 0, c.burst, 1), 1);
        ASSERT_EQ(Kv_QMC4_GlobalCmd_StopTx(1, maskOf(Source), 0), 1);
        advance(100 * Ms);
        const uint64_t due = framesBefore(SimChassis::RequestTime, wirePs);
        EXPECT_EQ(streams(HostA).rx.at(0), due);
        EXPECT_EQ(uint64_t(portCounters(HostA).RxBytes), due * c.frameSize);
        // Left alone, the whole burst.
        clearCounters();
        ASSERT_TRUE(addEntry(Source, data, 96, 100));
        ASSERT_EQ(startTx(Source, 0, 0, c.burst, 1), 1);
        advance(100 * Ms);
        EXPECT_EQ(streams(HostA).rx.at(0), c.burst);
    }
    // A new start two requests after the first (its entry and itself) takes the port over.
    clearCounters();
    const Bytes data = multicastData(macOf(Source), portIp(Source), Group, 64);
    ASSERT_TRUE(addEntry(Source, data, 96, 100));
    ASSERT_EQ(startTx(Source, 0, 0, 1000, 1), 1);
    ASSERT_TRUE(addEntry(Source, data, 96, 100));
    ASSERT_EQ(startTx(Source, 0, 0, 2, 1), 1);
    advance(10 * Ms);
    EXPECT_EQ(streams(HostA).rx.at(0), framesBefore(2 * SimChassis::RequestTime, 672'000) + 2);
}

namespace {

class ArpReplyModes : public SimTrafficTest, public testing::WithParamInterface<uint16_t>
{
};

} // namespace

TEST_P(ArpReplyModes, PortsAnswerArpRequestsFromTheirTable)
{
    const uint16_t mode = GetParam();
    SCOPED_TRACE(mode);
    start();
    auto table = std::make_unique<KvArpReplyTable>();
    std::memset(table.get(), 0xFF, sizeof *table);
    table->Port = {1, HostA.card, HostA.port};
    table->EntryCount = 1;
    const Mac mac = macOf(HostA);
    std::copy(mac.begin(), mac.end(), table->Entry1.MAC);
    const uint8_t address[4] = {10, 0, 0, 2};
    std::copy_n(address, 4, table->Entry1.IPAddress);
    table->ReplyMode = mode;
    ASSERT_EQ(Kv_TQModule_StartAutoARPReply(1, HostA.card, HostA.port, *table), 1);
    clearCounters();
    // A broadcast request from the source for 10.0.0.2.
    Bytes request(60, 0);
    std::fill_n(request.begin(), 6, 0xFF);
    const Mac asking = macOf(Source);
    std::copy(asking.begin(), asking.end(), request.begin() + 6);
    const uint8_t arp[] = {0x08, 0x06, 0, 1, 0x08, 0, 6, 4, 0, 1};
    std::copy(std::begin(arp), std::end(arp), request.begin() + 12);
    std::copy(asking.begin(), asking.end(), request.begin() + 22);
    put32(request, 28, ip(10, 0, 0, 1));
    put32(request, 38, ip(10, 0, 0, 2));
    ASSERT_EQ(sendNic(Source, request), 1);
    const UtPortCounters answered = portCounters(Source);
    EXPECT_EQ(uint64_t(answered.UnicastRx), mode == 0xFFFF ? 0u : 1u);
    EXPECT_EQ(uint64_t(portCounters(HostA).TxPackets), mode == 0xFFFF ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(SimTraffic, ArpReplyModes,
                         testing::Values(uint16_t(0x8801), uint16_t(0x8081), uint16_t(0xFFFF)));

TEST_F(SimTrafficTest, PeriodicReportsFollowSimulatedTimeUntilStopped)
{
    start();
    ASSERT_EQ(Kv_StartCounterStatistics(1, 1), 1);
    ASSERT_EQ(Kv_TQStartStreamCounter(1, 1), 1);
    discardMessages();
    advance(1000 * Ms);
    EXPECT_TRUE(message(KvProtocol::MsgPortCounters, HostC));
    EXPECT_TRUE(message(KvProtocol::MsgStreamStatistics, HostC));
    ASSERT_EQ(Kv_StopCounterStatistics(1), 1);
    ASSERT_EQ(Kv_TQStopStreamCounter(1), 1);
    discardMessages(); // the reports sent before the stop
    advance(3000 * Ms);
    QCoreApplication::processEvents();
    for (const Bytes &m : s_messages) {
        const uint16_t code = KvProtocol::readBigEndian16(m.data());
        EXPECT_TRUE(code != KvProtocol::MsgPortCounters && code != KvProtocol::MsgStreamStatistics);
    }
    // A group that was never set up is refused.
    EXPECT_EQ(Kv_TQReadCounterStatistics(2), 0);
}

TEST_F(SimTrafficTest, ScaledRealTimeSendsReportsWithoutBeingAsked)
{
    SimConfig config;
    config.timeScale = 100; // a simulated second every 10 ms
    start(config, true);
    discardMessages();
    ASSERT_EQ(Kv_StartCounterStatistics(1, 1), 1);
    EXPECT_TRUE(message(KvProtocol::MsgPortCounters, HostC));
    EXPECT_TRUE(message(KvProtocol::MsgPortCounters, HostC)); // and the next second's
}

// Scaled time runs at the pace of real time while a port transmits, so a job lasts as long as the
// program's real-time waits expect, and at the scale again once it stopped.
TEST_F(SimTrafficTest, ScaledTimeKeepsRealPaceWhileAPortTransmits)
{
    SimConfig config;
    config.timeScale = 10;
    start(config, true);
    const Pacing p = pacing(GigabitBytes, 64, 100, 3600); // an hour at line rate
    ASSERT_TRUE(addEntry(Source, multicastData(macOf(Source), portIp(Source), Group, 64), p.gap, 100));
    QElapsedTimer sending;
    sending.start();
    ASSERT_EQ(startTx(Source, 0, 0, p.count, 1), 1);
    QThread::msleep(50);
    const auto sent = uint64_t(portCounters(Source).TxPackets);
    const double framesPerMs = double(p.count) / 3'600'000;
    EXPECT_GT(sent, 0u);
    EXPECT_LE(double(sent), framesPerMs * double(sending.elapsed() + 1)) << "sent in scaled time";
    ASSERT_EQ(Kv_QMC4_GlobalCmd_StopTx(1, maskOf(Source), 0), 1);

    // Idle again: two stamps of frames sent at least 20 ms apart lie 200 simulated ms apart.
    const auto stampOfNextFrame = [] {
        EXPECT_EQ(Kv_TQModule_NICModeSetTimestampCaptureNo(1, HostB.card, HostB.port, 1), 1);
        EXPECT_EQ(sendNic(HostB, broadcastFrom(HostB)), 1);
        discardMessages();
        EXPECT_EQ(Kv_TQModule_NICModeGetTimestampCap(1, HostB.card, HostB.port), 1);
        const auto stamp = message(KvProtocol::MsgTxTimestamp, HostB);
        return stamp ? KvProtocol::readBigEndian32(stamp->data() + 28) : 0u;
    };
    const uint32_t before = stampOfNextFrame();
    QThread::msleep(20);
    const uint32_t ticks = stampOfNextFrame() - before;
    EXPECT_GE(double(ticks) * 40e-9, 0.2);
}

// Time that would pass the end of the clock's range stops there, idle, and traffic still runs at the
// pace of real time.
TEST_F(SimTrafficTest, ScaledTimeAtTheEndOfItsRangeStillCarriesTraffic)
{
    SimConfig config;
    config.timeScale = 1'000'000;
    start(config, true);
    advance(INT64_MAX / 1000 - 1000 * Ms); // a simulated second before the end of the range
    QThread::msleep(10);                   // 10,000 simulated seconds
    joinHosts({HostA});
    ASSERT_TRUE(addEntry(Source, multicastData(macOf(Source), portIp(Source), Group, 64), 96, 100));
    ASSERT_EQ(startTx(Source, 0, 0, 1'000'000'000, 1), 1);
    QThread::msleep(20);
    EXPECT_GT(streams(HostA).rx.at(0), 0u);
}

namespace {

struct ProfileCase
{
    const char *profile;
    double joinedShare;  // of the frames sent
    bool floodsUnjoined; // unregistered groups reach every port
};

class DeviceProfiles : public SimTrafficTest, public testing::WithParamInterface<ProfileCase>
{
};

} // namespace

TEST_P(DeviceProfiles, ProfilesShapeWhatAHostReceives)
{
    const ProfileCase &c = GetParam();
    SCOPED_TRACE(c.profile);
    SimConfig config;
    ASSERT_TRUE(simDeviceProfile(c.profile, config.device));
    start(config);
    joinHosts({HostA});
    const Pacing p = pacing(GigabitBytes, 64, 100, 1.0);
    ASSERT_TRUE(addEntry(Source, multicastData(macOf(Source), portIp(Source), Group, 64), p.gap, 100));
    ASSERT_EQ(startTx(Source, 0, 0, p.count, 1), 1);
    advance(1010 * Ms);
    // 64-byte multicast at 90 % of line rate in the realistic profile, and the frames its queue holds;
    // 10 frames a million lost in the faulty one.
    const uint64_t lost = c.floodsUnjoined ? p.count * 10 / 1'000'000 : 0;
    const double queued = c.joinedShare < 1 ? double(QueueFrames) : 0;
    EXPECT_NEAR(double(streams(HostA).rx.at(0)), double(p.count - lost) * c.joinedShare + queued, 1.0);
    EXPECT_EQ(streams(HostB).rx.at(0), 0u); // a registered group goes to its members only
    // A group nobody joined: dropped, or flooded by the faulty profile.
    clearCounters();
    ASSERT_TRUE(
        addEntry(Source, multicastData(macOf(Source), portIp(Source), ip(239, 9, 9, 9), 64), 96, 100));
    ASSERT_EQ(startTx(Source, 0, 0, 1000, 1), 1);
    advance(10 * Ms);
    EXPECT_EQ(streams(HostB).rx.at(0), c.floodsUnjoined ? 1000u : 0u);
}

INSTANTIATE_TEST_SUITE_P(SimTraffic, DeviceProfiles,
                         testing::Values(ProfileCase{"ideal", 1.0, false},
                                         ProfileCase{"realistic", 0.9, false},
                                         ProfileCase{"faulty", 1.0, true}));
