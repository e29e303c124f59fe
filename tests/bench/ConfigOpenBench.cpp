// File > Open of a large configuration: the main view's whole load (reading the file, the parse, every
// section's reader and the refill of the pages) of a file whose first pair lists N host entries, up to a
// file at the readers' 16 MB limit. The time per entry should stay flat as N grows: the load is linear
// in the file's size. A ratio compares the largest file's open with one second, the most the window may
// stand still.
#include "BenchRatio.h"
#include "common/ProgramFolder.h"
#include "common/TestPlanPorts.h"

#include "app/KvIGMPTQApp.h"
#include "app/LangMag.h"
#include "app/MainFormView.h"
#include "app/MainFrame.h"
#include "engine/EngineUtils.h"
#include "engine/Session.h"
#include "platform/ScriptedPrompter.h"
#include "platform/XmlDocument.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

namespace {

// The readers' limit on a configuration file.
constexpr qsizetype kMaxConfigBytes = 16 * 1024 * 1024;
// The host entries of a file just within that limit.
constexpr int kLargestEntries = 150'000;

// The main window on the reserved ports; its reservation dialog answers "reserved" at once.
struct Program
{
    Program()
    {
        folder = programFolder.path() + QLatin1Char('/');
        makeProgramFolder(folder);
        g_LangMag.SetLangFile(folder + QStringLiteral("Language/LangEng.lng"));
        reserveCardTwoPorts();
        frame = std::make_unique<CMainFrame>(folder);
        view = frame->View();
        view->SetReservationRunner([](CBoardInfo &) { return 1; });
        const QString path = folder + QStringLiteral("fresh.xml");
        if (!view->SaveConfigurationTo(path, {2026, 3, 2, 9, 14, 5, 7, 0}) ||
            !XmlDocument::ReadTextFile(path, freshSetUp))
            throw std::runtime_error("the fresh set-up could not be saved and read");
    }

    // The fresh window's set-up as saved, with the stretch from `first` to the end of `last` replaced.
    QString writeFile(const QString &first, const QString &last, const QString &replacement)
    {
        QString text = freshSetUp;
        const qsizetype start = text.indexOf(first);
        const qsizetype end = text.indexOf(last, start);
        if (start < 0 || end < 0)
            throw std::runtime_error("the saved set-up lacks " + first.toStdString());
        text.replace(start, end + last.size() - start, replacement);
        const QString path = folder + QStringLiteral("large.xml");
        if (!XmlDocument::WriteTextFile(path, text) || QFile(path).size() > kMaxConfigBytes)
            throw std::runtime_error("the large file could not be written within the limit");
        return path;
    }

    // File > Open of the file, answered "Yes"; false when it did not load.
    bool open(const QString &path)
    {
        prompter.queueAnswer(IDYES);
        return view->LoadConfigurationFrom(path);
    }

    ScriptedPrompter prompter;
    CKvIGMPTQApp app;
    QTemporaryDir programFolder;
    QString folder;
    std::unique_ptr<CMainFrame> frame;
    CMainFormView *view = nullptr;
    QString freshSetUp;
};

Program &program()
{
    static Program instance;
    return instance;
}

// Opens the file again and again; the figures per entry of the `entries` it was made with.
void measureOpens(benchmark::State &state, const QString &path, int entries)
{
    for (auto _ : state) {
        if (!program().open(path))
            state.SkipWithError("the file did not load");
    }
    state.SetComplexityN(entries);
    state.counters["bytes"] = double(QFile(path).size());
    state.counters["ns_per_entry"] = benchmark::Counter(
        double(entries), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One pair with a source and N host entries: every fourth names a host of the chassis, the others ports
// it does not have.
void BM_ConfigOpenHostEntries(benchmark::State &state)
{
    const int entries = int(state.range(0));
    QString pairs = QStringLiteral("<PortPairConfig>\r\n<PairCount>1</PairCount>\r\n<PairSettings>\r\n"
                                   "<Pair1>\r\n<PairID>1</PairID>\r\n<Status>1</Status>\r\n"
                                   "<SourcePortConfig>\r\n<SourcePort1>\r\n<CID>1</CID>\r\n<BID>2</BID>\r\n"
                                   "<PID>1</PID>\r\n</SourcePort1>\r\n</SourcePortConfig>\r\n"
                                   "<DesPortConfig>\r\n");
    for (int k = 1; k <= entries; ++k)
        pairs += QStringLiteral("<DesPort%1>\r\n<CID>1</CID>\r\n<BID>%2</BID>\r\n<PID>%3</PID>\r\n"
                                "<Select_state>2</Select_state>\r\n</DesPort%1>\r\n")
                     .arg(k)
                     .arg(k % 4 == 0 ? 2 : 9)
                     .arg(k % 3 + 2);
    pairs += QStringLiteral("</DesPortConfig>\r\n</Pair1>\r\n</PairSettings>\r\n</PortPairConfig>\r\n");
    measureOpens(state, program().writeFile("<PortPairConfig>", "</PortPairConfig>\r\n", pairs), entries);
}
BENCHMARK(BM_ConfigOpenHostEntries)
    ->Arg(20'000)
    ->Arg(60'000)
    ->Arg(kLargestEntries)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// A page section with N port blocks: the chassis's ports again and again, and ports it does not have.
void BM_ConfigOpenPortBlocks(benchmark::State &state)
{
    const int blocks = int(state.range(0));
    QString section = QStringLiteral("<CapacityConfig>\r\n<isSelected>1</isSelected>\r\n");
    for (int k = 1; k <= blocks; ++k)
        section +=
            QStringLiteral("<AvailablePortSettings%1>\r\n<ModuleName>(  1, %2,%3) - QM-M13</ModuleName>"
                           "\r\n<VLanState>1</VLanState>\r\n<VLanID>%4</VLanID>\r\n"
                           "</AvailablePortSettings%1>\r\n")
                .arg(k)
                .arg(k % 2 == 0 ? 2 : 7)
                .arg(k % 4 + 1)
                .arg(k % 4000);
    section += QStringLiteral("</CapacityConfig>\r\n");
    measureOpens(state, program().writeFile("<CapacityConfig>", "</CapacityConfig>\r\n", section), blocks);
}
BENCHMARK(BM_ConfigOpenPortBlocks)
    ->Arg(20'000)
    ->Arg(60'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The Source Filter section's address settings for N hosts, each named once, of one group with one
// source each.
void BM_ConfigOpenFilterHosts(benchmark::State &state)
{
    const int hosts = int(state.range(0));
    QString settings = QStringLiteral("<SourceAddressSettings>\r\n");
    for (int k = 1; k <= hosts; ++k)
        settings +=
            QStringLiteral("<HostPort%1 HostPort=\"(%2, %3,%4) - QM-M13\">\r\n"
                           "<GroupAddress1 GroupAddress=\"224.0.1.1\">\r\n<FilterType>1</FilterType>\r\n"
                           "<SourceAddrNumber>1</SourceAddrNumber>\r\n<SourceAddr1>10.0.0.%5</SourceAddr1>"
                           "\r\n</GroupAddress1>\r\n</HostPort%1>\r\n")
                .arg(k)
                .arg(k / 4096 + 1)
                .arg(k / 64 % 64)
                .arg(k % 64)
                .arg(k % 250);
    settings += QStringLiteral("</SourceAddressSettings>\r\n");
    measureOpens(state, program().writeFile("<SourceAddressSettings/>", "\r\n", settings), hosts);
}
BENCHMARK(BM_ConfigOpenFilterHosts)
    ->Arg(20'000)
    ->Arg(60'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The console table, keeping the time of the largest file's open.
class LargestOpenReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (!run.error_occurred && run.run_type == Run::RT_Iteration &&
                run.run_name.args == std::to_string(kLargestEntries))
                largestSeconds = run.GetAdjustedRealTime() / 1e3; // the benchmark counts milliseconds
        }
    }

    double largestSeconds = -1;
};

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = argc > 0 ? 1 : 0; // the benchmark flags are not Qt's
    QApplication application(qtArgc, argv);
    benchmark::Initialize(&argc, argv);
    LargestOpenReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (reporter.largestSeconds >= 0)
        BenchRatio::print("File > Open of a 16 MB configuration / 1 s", "1 s, the window standing still",
                          reporter.largestSeconds, 1.0);
    return 0;
}
