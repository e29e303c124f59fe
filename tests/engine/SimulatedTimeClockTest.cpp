// The tests' simulated time against the chassis simulator: whatever the waits and the requests between
// them, the program's clock and the chassis's agree to the millisecond, as read from a transmit time stamp
// the chassis takes on the wire.
#include "common/ServerRoundTrip.h"
#include "common/SimulatorPlanTest.h"
#include "engine/EngineUtils.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

class SimulatedTimeAgainstTheChassis : public SimulatorPlanTest
{
protected:
    // Pair 1 with one host, (2,2); the chassis's stamps count from now.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startEngineOnSimulator());
        planPairOne({1});
        ASSERT_EQ(plan.ClearTimestamps(), 1);
        clearedAt = clock->now();
    }

    // Sends a time-stamped join from the host, and tells the program's time it went out at.
    std::chrono::milliseconds sendStampedJoin()
    {
        EXPECT_TRUE(plan.SendJoinTimestamped(plan.HostPorts[0], 1)) << logText();
        return clock->now();
    }

    // The chassis's time of the last stamped join since the stamps were cleared, once its stamp has come.
    static std::chrono::microseconds chassisTimeOfTheJoin()
    {
        const UtDelayStamp &stamp = g_Session.DelayStamps[1];
        EXPECT_TRUE(QTest::qWaitFor([&stamp] { return stamp.TxStamp != 0; }, kEventDeadlineMs));
        return std::chrono::microseconds(std::int64_t(stamp.TxStamp) * 40 / 1000);
    }

    // Whether the program's time `at` and the chassis's time of the last stamped join are the same to the
    // millisecond: the program counts whole milliseconds, the chassis 40 ns ticks.
    void expectTheChassisAgrees(std::chrono::milliseconds at)
    {
        const std::chrono::microseconds chassis = chassisTimeOfTheJoin();
        const std::chrono::microseconds program = at - clearedAt;
        EXPECT_LT(std::chrono::abs(chassis - program), 1ms)
            << "chassis " << chassis.count() << " us, program " << program.count() << " us";
    }

    std::chrono::milliseconds clearedAt{0};
};

} // namespace

// 150 requests since the last wait take 3 ms of the chassis's time; an action asked for 7 ms after that
// runs 7 ms on, by the program's time and by the chassis's, though the wait that runs it goes on past it.
TEST_F(SimulatedTimeAgainstTheChassis, AnActionRunsWhenAskedAfterRequestsBetweenWaits)
{
    for (int request = 0; request < 150; ++request)
        ASSERT_EQ(serverRoundTrip(), 1);
    const std::chrono::milliseconds askedAt = clock->now();
    std::optional<std::chrono::milliseconds> ranAt;
    clock->callAfter(7ms, [&] { ranAt = sendStampedJoin(); });
    WaitPumping(20);
    ASSERT_TRUE(ranAt);
    EXPECT_EQ(*ranAt - askedAt, 7ms);
    expectTheChassisAgrees(*ranAt);
}

// A Stop 500 ms into an abortable wait of 3 s ends it there on both sides, and they stay together after.
TEST_F(SimulatedTimeAgainstTheChassis, AStopEndsAnAbortableWaitOnBothSidesAtOnce)
{
    const std::chrono::milliseconds start = clock->now();
    clock->callAfter(500ms, [this] { run.RequestStop(); });
    WaitPumpingAbortable(3000);
    EXPECT_EQ(clock->now() - start, 500ms);
    expectTheChassisAgrees(sendStampedJoin());

    WaitPumping(1000);
    expectTheChassisAgrees(sendStampedJoin());
}
