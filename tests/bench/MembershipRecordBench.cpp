// The record of what the program has joined on the device, at the largest layout the pages accept (IGMPv1
// Group Capacity at its most groups on every port, tests/common/LargestKeptMemberships.h): what stays on
// the device counted at a run's end (Left), a walk through every membership as the leaves and the run's
// warnings take it (ForEachMembership), a Capacity trial that showed every group forwarded
// (NoteEveryGroupForwarded), and a Join/Leave join measured in a group the record holds on every port
// (NoteJoinMeasured, which ends the group's IGMPv1 holds).
#include "BenchMemory.h"

#include "common/LargestKeptMemberships.h"
#include "engine/MembershipRecord.h"
#include "engine/VirtualWaitClock.h"

#include <benchmark/benchmark.h>

namespace {

using namespace std::chrono_literals;

MembershipRecord largestRecord()
{
    MembershipRecord record;
    record.Restore(LargestKeptMemberships::capacityAtIgmpV1(
        MembershipRecord::ClockTimeOf(WaitClock::timeLine()), LargestKeptMemberships::LastReports::ByBatch));
    return record;
}

void BM_Left(benchmark::State &state, MembershipRecord *record)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(record->Left());
}

void BM_ForEachMembership(benchmark::State &state, MembershipRecord *record)
{
    for (auto _ : state) {
        std::size_t withoutLeave = 0;
        record->ForEachMembership([&withoutLeave](const MembershipRecord::Membership &, bool canLeave) {
            withoutLeave += canLeave ? 0 : 1;
        });
        benchmark::DoNotOptimize(withoutLeave);
    }
}

void BM_NoteEveryGroupForwarded(benchmark::State &state, MembershipRecord *record)
{
    const PeakMemory peak;
    for (auto _ : state)
        record->NoteEveryGroupForwarded();
    state.counters["more_MB"] = peak.megabytes();
}

// Each measured join is of another port and group, as a Join/Leave trial measures its hosts' joins.
void BM_NoteJoinMeasured(benchmark::State &state, MembershipRecord *record)
{
    std::uint32_t group = 0;
    int port = 0;
    for (auto _ : state) {
        record->NoteJoinMeasured(LargestKeptMemberships::portOf(port), 0xE1000000 + group,
                                 WaitClock::timeLine());
        group = (group + 1) % kMaxGroupCount;
        port = (port + 1) % 80; // the ports of the first 80, whose groups start at 225.0.0.0
    }
}

} // namespace

int main(int argc, char *argv[])
{
    const VirtualWaitClock clock;
    MembershipRecord record = largestRecord();
    benchmark::RegisterBenchmark("BM_Left/CapacityAtIgmpV1", BM_Left, &record)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ForEachMembership/CapacityAtIgmpV1", BM_ForEachMembership, &record)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_NoteEveryGroupForwarded/CapacityAtIgmpV1", BM_NoteEveryGroupForwarded,
                                 &record)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_NoteJoinMeasured/CapacityAtIgmpV1", BM_NoteJoinMeasured, &record)
        ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
