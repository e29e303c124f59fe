// The memberships file (Memberships.ini) over what runs of the largest layout the pages accept leave on the
// device (tests/common/LargestKeptMemberships.h): the program's save at a run's end (SaveKeptMemberships,
// which reads the file there first) and its read before a run after a restart (ReadKeptMemberships into a
// new record), each timed, with the file's size and the peak memory each takes beyond the record it saves
// or fills.
#include "BenchMemory.h"

#include "common/LargestKeptMemberships.h"
#include "engine/MembershipFile.h"
#include "engine/VirtualWaitClock.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <string>

namespace {

const QString kBenchChassis = QStringLiteral("CS1001@00A0B1C2D3E4");

struct KeptLayout
{
    const char *name;
    MembershipRecord::Kept (*kept)(std::chrono::milliseconds now);
};

const KeptLayout kKeptLayouts[] = {
    {"CapacityAtIgmpV1",
     [](std::chrono::milliseconds now) {
         return LargestKeptMemberships::capacityAtIgmpV1(now, LargestKeptMemberships::LastReports::ByBatch);
     }},
    {"CapacityAtIgmpV1EachReportApart",
     [](std::chrono::milliseconds now) {
         return LargestKeptMemberships::capacityAtIgmpV1(now, LargestKeptMemberships::LastReports::EachGroup);
     }},
    {"SourceFilter", LargestKeptMemberships::sourceFilter},
};

// A record of the layout's memberships, made now.
MembershipRecord recordOf(const KeptLayout &layout)
{
    MembershipRecord record;
    record.Restore(layout.kept(MembershipRecord::ClockTimeOf(WaitClock::timeLine())));
    record.Chassis = kBenchChassis;
    return record;
}

// A run's end keeps what the record holds: the file there read, then written anew.
void BM_MembershipFileSave(benchmark::State &state, const KeptLayout *layout, const QString &path)
{
    MembershipRecord record = recordOf(*layout);
    const PeakMemory peak;
    for (auto _ : state) {
        if (!SaveKeptMemberships(path, record).isEmpty())
            state.SkipWithError("not saved");
    }
    state.counters["peak_MB"] = peak.megabytes();
    state.counters["file_MB"] = double(QFileInfo(path).size()) / (1024 * 1024);
}

// The first run after a restart reads the file into its new record.
void BM_MembershipFileRead(benchmark::State &state, const KeptLayout *layout, const QString &path)
{
    {
        MembershipRecord record = recordOf(*layout);
        if (!SaveKeptMemberships(path, record).isEmpty())
            state.SkipWithError("not saved");
    }
    std::size_t memberships = 0;
    const PeakMemory peak;
    for (auto _ : state) {
        MembershipRecord restarted;
        if (!ReadKeptMemberships(path, kBenchChassis, restarted).isEmpty())
            state.SkipWithError("not read");
        memberships = restarted.Left().Count;
    }
    state.counters["peak_MB"] = peak.megabytes();
    state.counters["memberships"] = double(memberships);
}

} // namespace

int main(int argc, char *argv[])
{
    // The memberships stay within the device's time-out however long the benchmarks take.
    const VirtualWaitClock clock;
    const QTemporaryDir folder;
    for (const KeptLayout &layout : kKeptLayouts) {
        const QString path = folder.filePath(QString::fromLatin1(layout.name) + QStringLiteral(".ini"));
        benchmark::RegisterBenchmark((std::string("BM_MembershipFileSave/") + layout.name).c_str(),
                                     BM_MembershipFileSave, &layout, path)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        benchmark::RegisterBenchmark((std::string("BM_MembershipFileRead/") + layout.name).c_str(),
                                     BM_MembershipFileRead, &layout, path)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
