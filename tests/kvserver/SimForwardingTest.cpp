// The simulator's forwarding of trials through the hardware library: what each host counts at full
// rate, behind a slower port, at the device's forwarding limit and through its egress queue, however
// the simulated time is cut.
#include "SimTrafficFixture.h"

using namespace SimTestKit;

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
    if (c.secondGroup) {
        const auto at = [](int64_t after, const char *none) {
            return after > 0 ? std::to_string(after / Ms) + " ms" : std::string(none);
        };
        *out << ", two groups, host A on the second from "
             << at(c.secondGroup->hostAJoinsAfter, "before the run") << " to "
             << at(c.secondGroup->hostALeavesAfter, "the end");
    }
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
