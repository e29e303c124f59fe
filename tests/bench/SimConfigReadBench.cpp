// The server's configuration reader (loadSimConfig) over a file of N sections, and over one section of N
// keys, up to a million lines (10 MB, within the reader's 16 MiB limit). The reader reads the whole file
// before it refuses the unknown names at their first line, so the time per line should stay flat as N
// grows: the reader's time is linear in the file's size. A ratio compares the time per line of the
// largest file with the smallest one's.
#include "BenchRatio.h"
#include "common/NumberedLines.h"

#include "kvserver/SimConfig.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <utility>

namespace {

constexpr int kFewestLines = 10'000;
constexpr int kMostLines = 1'000'000;
// A reader linear in the file's size keeps its time per line, but for the caches that a hundred times
// the lines outgrow; one whose time grows with the square of the size would take a hundred times as long.
constexpr double kGrowthGoal = 3.0;

// Writes the configuration file of numberedLines(first, before, after, lines).
std::string writeNumberedLines(const QTemporaryDir &folder, const QByteArray &first, const char *before,
                               const char *after, int lines)
{
    const QByteArray text = numberedLines(first, before, after, lines);
    const QString path = folder.filePath(QStringLiteral("sim.ini"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        throw std::runtime_error("the configuration file could not be written");
    return QFile::encodeName(path).toStdString();
}

// Reads the file again and again, each time refused for the reason given; the time per line of `lines`.
void measureReads(benchmark::State &state, const std::string &path, const std::string &reason, int lines)
{
    for (auto _ : state) {
        SimConfig config;
        std::string error;
        if (loadSimConfig(path, config, error) || error.find(reason) == std::string::npos)
            state.SkipWithError(("not refused as expected: " + error).c_str());
    }
    state.SetComplexityN(lines);
    state.counters["ns_per_line"] = benchmark::Counter(
        double(lines), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_SimConfigReadSections(benchmark::State &state)
{
    const QTemporaryDir folder;
    const int lines = int(state.range(0));
    measureReads(state, writeNumberedLines(folder, {}, "[S", "]\n", lines),
                 "section [S0] at line 1 is unknown", lines);
}
BENCHMARK(BM_SimConfigReadSections)
    ->RangeMultiplier(10)
    ->Range(kFewestLines, kMostLines)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_SimConfigReadKeys(benchmark::State &state)
{
    const QTemporaryDir folder;
    const int lines = int(state.range(0));
    measureReads(state, writeNumberedLines(folder, "[Chassis]\n", "K", "=1\n", lines),
                 "key K0 in [Chassis] at line 2 is unknown", lines);
}
BENCHMARK(BM_SimConfigReadKeys)
    ->RangeMultiplier(10)
    ->Range(kFewestLines, kMostLines)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The console table, keeping each benchmark's time per line at the fewest and the most lines (the
// median when repeated).
class GrowthReporter : public benchmark::ConsoleReporter
{
public:
    // Colours only on a terminal, as the default reporter does.
    GrowthReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            const auto perLine = run.counters.find("ns_per_line");
            // A median, when the runs are repeated, follows its repetitions and replaces them.
            if (run.error_occurred || (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") ||
                perLine == run.counters.end())
                continue;
            std::pair<double, double> &figures = m_perLine[run.run_name.function_name];
            if (run.run_name.args == std::to_string(kFewestLines))
                figures.first = perLine->second.value;
            if (run.run_name.args == std::to_string(kMostLines))
                figures.second = perLine->second.value;
        }
    }

    // One ratio line for each benchmark that ran at both sizes.
    void printRatios() const
    {
        for (const auto &[name, figures] : m_perLine) {
            if (figures.first > 0 && figures.second > 0)
                BenchRatio::print(name + ": time per line at 1,000,000 lines", "at 10,000 lines",
                                  figures.second / figures.first, kGrowthGoal);
        }
    }

private:
    std::map<std::string, std::pair<double, double>> m_perLine; // fewest, most
};

} // namespace

int main(int argc, char *argv[])
{
    benchmark::Initialize(&argc, argv);
    GrowthReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.printRatios();
    return 0;
}
