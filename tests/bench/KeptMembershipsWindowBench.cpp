// How long the window goes without handling events while the memberships file (Memberships.ini) is read
// at the first Run on a chassis and saved at a run's end, at the largest layout the pages accept
// (tests/common/LargestKeptMemberships.h, IGMPv1 Group Capacity on every port, each report batch at its own
// time): the tool bar's Run of a run that ticks no test, in the main frame, so that what it does is the
// file's read (the record not yet of the chassis) and its save. A timer ticking every 5 ms finds the
// longest time its events waited (still_ms). The waits pass in virtual time, so the memberships stay
// within the device's time-out however long the benchmark takes.
#include "EventGapMeter.h"

#include "common/LargestKeptMemberships.h"
#include "common/ProgramFolder.h"

#include "app/KvIGMPTQApp.h"
#include "app/LangMag.h"
#include "app/MainFormView.h"
#include "app/MainFrame.h"
#include "engine/MembershipFile.h"
#include "engine/Session.h"
#include "engine/VirtualWaitClock.h"
#include "platform/ScriptedPrompter.h"
#include "run/TestReportDlg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// The main frame of a program whose folder holds the largest layout's file for the chassis it is
// connected to (known by its controller's MAC address alone).
class Window
{
public:
    Window()
    {
        const QString folder = m_programFolder.path() + QLatin1Char('/');
        makeProgramFolder(folder);
        g_LangMag.SetLangFile(folder + QStringLiteral("Language/LangEng.lng"));
        const std::uint8_t mac[6] = {0x00, 0xA0, 0xB1, 0xC2, 0xD3, 0xE4};
        std::copy(std::begin(mac), std::end(mac), g_Session.ControllerVersion.MAC);
        m_frame = std::make_unique<CMainFrame>(folder);
        m_frame->show();
        MembershipRecord record;
        record.Restore(
            LargestKeptMemberships::capacityAtIgmpV1(MembershipRecord::ClockTimeOf(WaitClock::timeLine()),
                                                     LargestKeptMemberships::LastReports::ByBatch));
        record.Chassis = ChassisIdentity(g_Session);
        bool taken = true;
        m_saved = SaveKeptMemberships(MembershipFilePath(folder), record, taken).isEmpty();
    }
    bool saved() const { return m_saved; }
    CMainFormView &view() const { return *m_frame->View(); }
    MembershipRecord &record() const { return view().ReportDlg->Plan().Joined; }
    // A Run of no test: the tool bar's Run, its one message the closing one of a finished run (with what
    // stays on the device).
    bool run()
    {
        const qsizetype shown = m_prompter.messages().size();
        view().OnRunTest();
        const QStringList messages = m_prompter.messages().mid(shown);
        return messages.size() == 1 && messages.front().startsWith(QStringLiteral("Test Finished!"));
    }

private:
    ScriptedPrompter m_prompter;
    CKvIGMPTQApp m_app;
    QTemporaryDir m_programFolder;
    std::unique_ptr<CMainFrame> m_frame;
    bool m_saved = false;
};

// A Run on the chassis: the first one (the record the program has just made, not yet of the chassis) reads
// the file and saves it at its end; a later one (the record already of the chassis) only saves it.
void BM_RunOnTheChassis(benchmark::State &state, Window *window, bool first)
{
    EventGapMeter meter;
    double longest = 0;
    for (auto _ : state) {
        if (first) {
            state.PauseTiming();
            window->record() = MembershipRecord();
            state.ResumeTiming();
        }
        meter.start();
        const bool finished = window->run();
        longest = std::max(longest, meter.stopAndGetLongestMs());
        if (!finished) {
            state.SkipWithError("the run did not finish as asked");
            break;
        }
    }
    state.counters["still_ms"] = longest;
    state.counters["memberships"] = double(window->record().Memberships().size());
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = argc > 0 ? 1 : 0; // the benchmark flags are not Qt's
    QApplication application(qtArgc, argv);
    const VirtualWaitClock clock;
    Window window;
    if (!window.saved())
        return 1;
    for (const bool first : {true, false}) {
        benchmark::RegisterBenchmark(first ? "BM_FirstRunReadsAndSaves/CapacityAtIgmpV1"
                                           : "BM_LaterRunSaves/CapacityAtIgmpV1",
                                     BM_RunOnTheChassis, &window, first)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
