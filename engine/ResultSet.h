// Which tests of the last run ran, and for the throughput, latency and filter tests the counter-page
// rows of each result, which the report writers read.
#pragma once

#include "engine/MembershipsLeft.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

// The counter-page rows of one frame size's result.
struct UtCounterResult
{
    std::uint32_t FrameSize = 0;
    std::uint32_t FirstRow = 0;
    std::uint32_t LastRow = 0;
};

// The counter-page rows of one Source Filter group, with its texts.
struct UtV3FilterCounterResult
{
    std::uint32_t FirstRow = 0;
    std::uint32_t LastRow = 0;
    QStringList Texts;
};

// How a test's result ended: run to its end, cut short by the user's Stop, by the loss of the chassis, or
// by a step of it that failed.
enum class ResultEnd : std::uint8_t
{
    Whole = 0,
    Stopped,
    ConnectionLost,
    Failed
};

// Join/Leave measurements (the joins, or the leaves) whose reports went out after their traffic had ended,
// so that some or all of their delays read n/a: in how many trials, and when their reports went out after
// the traffic's start, from the earliest to the latest.
struct UtReportsAfterTraffic
{
    std::uint32_t Trials = 0;
    std::chrono::milliseconds FirstOut{0};
    std::chrono::milliseconds LastOut{0};
    // The test's duration, in seconds.
    std::uint32_t Duration = 0;

    void Add(const UtReportsAfterTraffic &trial)
    {
        FirstOut = Trials == 0 ? trial.FirstOut : std::min(FirstOut, trial.FirstOut);
        LastOut = Trials == 0 ? trial.LastOut : std::max(LastOut, trial.LastOut);
        Duration = trial.Duration;
        Trials += trial.Trials;
    }
};

class UtResultSet
{
public:
    // Indexes of Counters: Mixed Class, Aggregate, Scale Group, Latency.
    enum CounterKind
    {
        MixedClass = 0,
        Aggregate,
        ScaleGroup,
        Latency,
        CounterKinds
    };

    // Nothing ran, no results.
    void ClearResultRecord()
    {
        Ran.fill(0);
        End.fill(ResultEnd::Whole);
        for (auto &results : Counters)
            results.clear();
        Filter.clear();
        LeftOnDevice = {};
        RunEndKeys.clear();
        JoinsAfterTraffic = {};
        LeavesAfterTraffic = {};
    }
    bool AnyRan() const
    {
        for (std::uint8_t ran : Ran) {
            if (ran)
                return true;
        }
        return false;
    }

    // Per test in run order: 1 once its procedure started.
    std::array<std::uint8_t, 7> Ran{};
    // Per test in run order: how its result ended; the pages and the reports mark a result cut short.
    std::array<ResultEnd, 7> End{};
    std::array<std::vector<UtCounterResult>, CounterKinds> Counters;
    std::vector<UtV3FilterCounterResult> Filter;
    // What stays joined on the device at the run's end, its leaves not sent (the chassis lost, or the
    // device would ignore them) or refused; empty when nothing does.
    MembershipsLeft LeftOnDevice;
    // The language keys of what the reports say of the run's end, as its closing message says it: the Stop
    // when a step of ending the run failed after it, the step that failed in the tests, then the first one
    // of ending the run that failed.
    QStringList RunEndKeys;
    // The Join/Leave measurements whose reports went out after their traffic had ended, which the run's end
    // tells.
    UtReportsAfterTraffic JoinsAfterTraffic;
    UtReportsAfterTraffic LeavesAfterTraffic;
};
