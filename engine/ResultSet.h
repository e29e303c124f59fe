// Which tests of the last run ran, and for the throughput, latency and filter tests the counter-page
// rows of each result, which the report writers read.
#pragma once

#include "engine/DelayReasons.h"
#include "engine/MembershipsLeft.h"

#include <QStringList>
#include <array>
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
        JoinsUnmeasured = {};
        LeavesUnmeasured = {};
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
    // The Join/Leave readings of n/a over the run's trials, by the reason that decided them, which the run's
    // end tells.
    UtUnmeasuredDelays JoinsUnmeasured;
    UtUnmeasuredDelays LeavesUnmeasured;
};
