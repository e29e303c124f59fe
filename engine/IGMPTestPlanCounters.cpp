// Counter control: stopping, clearing and arming the port and stream counters of the test ports.
#include "engine/IGMPTestPlan.h"

#include "engine/PlanHostCalls.h"
#include "engine/PlanPortLookup.h"

using namespace TestPlanSupport;

std::uint16_t CIGMPTestPlan::perPortCall(std::uint16_t (*call)(std::uint16_t, std::uint8_t, std::uint8_t),
                                         std::uint32_t pauseMs, bool pauseAfterList)
{
    // With pauseAfterList the pause goes to walkTestPorts as pauseAfterListMs and each port's own
    // wait is skipped. Without it, pauseAfterListMs is 0 and every port waits pauseMs after its
    // call. A pause is never taken both ways.
    return walkTestPorts({.pauseAfterListMs = pauseAfterList ? pauseMs : 0}, [&](const UtTestPort &port) {
        // A host call that answers 0 is a refused port. Its wait below still runs before the walk
        // is told Failed.
        const bool failed = call(port.Id.CID, port.Id.BID, port.Id.PID) == 0;
        if (pauseMs && !pauseAfterList)
            WaitPumpingAbortable(pauseMs);
        return failed ? PortVisit::Failed : PortVisit::Next;
    });
}

std::uint16_t CIGMPTestPlan::ClearPortCounters()
{
    // A pauseMs of 0 leaves both pause branches idle, so the ports are cleared back to back.
    return perPortCall(Kv_TQModule_ClearCounterStatistics, 0, false);
}

std::uint16_t CIGMPTestPlan::ClearAllStreamCounters()
{
    // A new count starts: the largest latency seen so far belongs to the one before.
    for (const auto *list : {&SourcePorts, &HostPorts}) {
        for (const UtTestPort &port : *list) {
            // hardwareIndex may be negative. Only ports with an entry in PortStates get their
            // maximum reset, so a port without one is passed over instead of written out of range.
            const int hw = hardwareIndex(port.Id);
            if (hw >= 0 && static_cast<std::size_t>(hw) < g_Session.PortStates.size())
                g_Session.PortStates[hw].MaxLatencyTicks = 0;
        }
    }
    // This is the one caller with pauseAfterList true. The 10 ms are waited once after the whole
    // list, while the stop calls below wait 10 ms after every port.
    return perPortCall(Kv_TQModule_ClearAllStreamCounter, 10, true);
}

std::uint16_t CIGMPTestPlan::StopStreamCounters()
{
    return perPortCall(Kv_TQModule_StopStreamCounter, 10, false);
}

std::uint16_t CIGMPTestPlan::StopCounterStatistics()
{
    return perPortCall(Kv_TQModule_StopCounterStatistics, 10, false);
}

std::uint16_t CIGMPTestPlan::ClearAllCounters()
{
    log(QStringLiteral("* Clear counter for all ports ..."));
    // A Stop before the first step leaves every counter as it is and answers 0, like a refused
    // step.
    if (stopRequested())
        return 0;
    // The steps run in table order. The first one that answers 0 sets its own failure text and
    // ends the sequence, so no later step runs. For example, a refused stream stop means no
    // counter is cleared.
    const struct
    {
        std::uint16_t (CIGMPTestPlan::*operation)();
        const char *failureKey;
    } steps[] = {
        {&CIGMPTestPlan::StopCounterStatistics, "Stat_Stop_Trigger_Fail"},
        {&CIGMPTestPlan::StopStreamCounters, "Stat_Stop_Stream_Fail"},
        {&CIGMPTestPlan::ClearPortCounters, "Stat_Clear_Counter_Fail"},
        {&CIGMPTestPlan::ClearAllStreamCounters, "Stat_Clear_Stream_Fail"},
    };
    for (const auto &step : steps) {
        if ((this->*step.operation)() == 0) {
            failureStatus(step.failureKey, QStringLiteral("Failed! \n"));
            return 0;
        }
    }
    log(QStringLiteral("Done! \n"));
    return 1;
}

// In demo mode no host call is made and 1 is returned. Otherwise one counter table is built from
// the plan and handed to the chassis in a single call.
std::uint16_t SetStreamCounters(CIGMPTestPlan &plan, std::uint32_t selector)
{
    if (demoMode())
        return 1;
    KvStreamCounterTable table{};
    table.BaseStream = 100;
    table.Byte648 = 14;
    if (plan.TestType == TestSourceFilter) {
        // Source Filter enables only counter items 0 and 1, whatever the pairs are.
        table.EnableBits[0] = 3;
    } else {
        // Counter items 2i and 2i + 1 belong to pair i.
        for (std::size_t i = 0; i < plan.TestPairs.size() && i < kMaxTestPairs; ++i) {
            // A Stop while the table is built returns 0 without sending it and without a failure
            // text.
            if (stopRequested())
                return 0;
            if (plan.TestPairs[i].Status == 1)
                table.EnableBits[i / 4] |= static_cast<std::uint8_t>(3u << (2 * (i % 4)));
        }
    }
    // The copy is taken only after every pair's bits are set, so both arrays match.
    std::copy(std::begin(table.EnableBits), std::end(table.EnableBits), table.EnableBitsCopy);
    const std::uint16_t result = Kv_TQSetStreamCounter(selector, table);
    if (result == 0) {
        failureStatus("Stat_Start_Counter_Fail", QStringLiteral("Failed!\n"));
        return 0;
    }
    log(QStringLiteral("Done!\n"));
    return result;
}

std::uint16_t CIGMPTestPlan::StartGroupStreamCounters(std::uint32_t selector)
{
    if (demoMode())
        return 1;
    log(QStringLiteral("* Start Group Stream Counter Report ..."));
    const std::uint16_t result = Kv_TQStartStreamCounter(selector, 1);
    if (result == 0) {
        failureStatus("Stat_Start_Stream_Fail", QStringLiteral("Failed!\n"));
        return 0;
    }
    log(QStringLiteral("Done!\n"));
    return result;
}

namespace {

// One call on the counter reports of the test group. Refused, it is a failed step told by its own text: a
// trial whose counters were not started, stopped or read when it needed would be judged on counts of
// another span of time.
struct GroupCounterCall
{
    std::uint16_t (*call)(std::uint32_t selector);
    const char *failureKey;
};

// Fixes the second argument at 1 so the call fits the one-argument GroupCounterCall.
std::uint16_t startCounterStatisticsEverySecond(std::uint32_t selector)
{
    return Kv_StartCounterStatistics(selector, 1);
}

// Calls run in list order and stop at the first 0, so a refused first call means the second is
// never tried. Demo mode answers 1 with no call. Here failureStatus gets only its key, with no
// trailing text.
std::uint16_t runGroupCounterCalls(std::initializer_list<GroupCounterCall> calls, std::uint32_t selector)
{
    if (demoMode())
        return 1;
    for (const GroupCounterCall &step : calls) {
        if (step.call(selector) == 0) {
            failureStatus(step.failureKey);
            return 0;
        }
    }
    return 1;
}

} // namespace

std::uint16_t CIGMPTestPlan::StartGroupCounterStatistics(std::uint32_t selector)
{
    return runGroupCounterCalls({{startCounterStatisticsEverySecond, "Stat_Start_Trigger_Fail"}}, selector);
}

std::uint16_t CIGMPTestPlan::StopGroupCounters(std::uint32_t selector)
{
    // Statistics are stopped before the stream counters. If the first stop is refused, no stream
    // stop is attempted.
    return runGroupCounterCalls({{Kv_StopCounterStatistics, "Stat_Stop_Trigger_Fail"},
                                 {Kv_TQStopStreamCounter, "Stat_Stop_Stream_Fail"}},
                                selector);
}

std::uint16_t CIGMPTestPlan::ReadGroupCounters(std::uint32_t selector)
{
    return runGroupCounterCalls({{Kv_TQReadCounterStatistics, "Stat_Read_Trigger_Fail"},
                                 {Kv_TQReadStreamCounter, "Stat_Read_Stream_Fail"}},
                                selector);
}
