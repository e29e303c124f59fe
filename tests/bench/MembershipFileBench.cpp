// The memberships file (Memberships.ini) over what runs of the largest layout the pages accept leave on the
// device (tests/common/LargestKeptMemberships.h): the program's save at a run's end (SaveKeptMemberships,
// which reads the file there first and takes what the record keeps) and its read before a run after a
// restart (ReadKeptMemberships into a new record), each timed with the peak memory it takes beyond the
// record it saves (the new record it fills included), and the file's size; and, of these, the file's own
// part: its bytes made of what is kept (MembershipFileBytes) and read back (ReadMembershipFile).
#include "BenchMemory.h"

#include "common/LargestKeptMemberships.h"
#include "engine/MembershipFile.h"
#include "engine/VirtualWaitClock.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <optional>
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

KeptMembershipsByChassis keptOf(const KeptLayout &layout)
{
    KeptMembershipsByChassis kept;
    kept[kBenchChassis] = layout.kept(MembershipRecord::ClockTimeOf(WaitClock::timeLine()));
    return kept;
}

// A run's end keeps what the record holds: the file there read, then written anew.
void BM_MembershipFileSave(benchmark::State &state, const KeptLayout *layout, const QString &path)
{
    MembershipRecord record;
    record.Restore(keptOf(*layout)[kBenchChassis]);
    record.Chassis = kBenchChassis;
    bool taken = true;
    const PeakMemory peak;
    for (auto _ : state) {
        if (!SaveKeptMemberships(path, record, taken).isEmpty())
            state.SkipWithError("not saved");
    }
    state.counters["peak_MB"] = peak.megabytes();
    state.counters["file_MB"] = double(QFileInfo(path).size()) / (1024 * 1024);
}

// The first run after a restart reads the file into its new record (the record the read before it filled
// is let go untimed).
void BM_MembershipFileRead(benchmark::State &state, const KeptLayout *layout, const QString &path)
{
    {
        MembershipRecord record;
        record.Restore(keptOf(*layout)[kBenchChassis]);
        record.Chassis = kBenchChassis;
        bool taken = true;
        if (!SaveKeptMemberships(path, record, taken).isEmpty())
            state.SkipWithError("not saved");
    }
    std::optional<MembershipRecord> restarted;
    const PeakMemory peak;
    for (auto _ : state) {
        state.PauseTiming();
        restarted.emplace();
        state.ResumeTiming();
        bool taken = false;
        if (!ReadKeptMemberships(path, kBenchChassis, *restarted, taken).isEmpty())
            state.SkipWithError("not read");
    }
    state.counters["peak_MB"] = peak.megabytes();
    state.counters["memberships"] = double(restarted->Memberships().size());
}

// The file's bytes made of what is kept.
void BM_MembershipFileBytes(benchmark::State &state, const KeptLayout *layout)
{
    const KeptMembershipsByChassis kept = keptOf(*layout);
    for (auto _ : state)
        benchmark::DoNotOptimize(MembershipFileBytes(kept));
}

// The file's bytes read back into what is kept.
void BM_MembershipFileParse(benchmark::State &state, const KeptLayout *layout)
{
    const QByteArray bytes = MembershipFileBytes(keptOf(*layout));
    for (auto _ : state) {
        KeptMembershipsByChassis kept;
        if (ReadMembershipFile(bytes, kept))
            state.SkipWithError("not read");
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // The memberships stay within the device's time-out however long the benchmarks take.
    const VirtualWaitClock clock;
    const QTemporaryDir folder;
    for (const KeptLayout &layout : kKeptLayouts) {
        const QString path = folder.filePath(QString::fromLatin1(layout.name) + QStringLiteral(".ini"));
        const auto named = [&layout](const char *benchmark) {
            return std::string(benchmark) + "/" + layout.name;
        };
        benchmark::RegisterBenchmark(named("BM_MembershipFileSave").c_str(), BM_MembershipFileSave, &layout,
                                     path)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        benchmark::RegisterBenchmark(named("BM_MembershipFileRead").c_str(), BM_MembershipFileRead, &layout,
                                     path)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        benchmark::RegisterBenchmark(named("BM_MembershipFileBytes").c_str(), BM_MembershipFileBytes, &layout)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        benchmark::RegisterBenchmark(named("BM_MembershipFileParse").c_str(), BM_MembershipFileParse, &layout)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
