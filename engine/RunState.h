// The state of a test run that the user interface decides and the engine reads: how the run ends (set
// where the Stop, the loss of the chassis or the failing step happens, with the signal that wakes the
// abortable waits), the result row and the frame-size row the runner is on, and the (pair, frame size)
// steps of each test. The main view holds the one record and shows it; the engine finds it through
// g_RunState.
#pragma once

#include "engine/TestIndex.h"

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#pragma pack(push, 1)
// One (pair, frame size) step of a test, as the result pages read it.
struct UtPairFrame
{
    std::uint16_t PairNo;
    std::uint16_t FrameSize;
    std::uint8_t Used;
};
#pragma pack(pop)
static_assert(sizeof(UtPairFrame) == 5);

// How a run ended: run to its end, stopped by the user, the chassis lost, a step that failed, or a port
// link found down.
enum class RunEnd : std::uint8_t
{
    Finished = 0,
    Stopped,
    ConnectionLost,
    Failed,
    LinkDown
};

class RunState : public QObject
{
    Q_OBJECT

public:
    RunState();
    ~RunState() override;
    RunState(const RunState &) = delete;
    RunState &operator=(const RunState &) = delete;

    // A run starts: nothing has ended it yet and no test runs.
    void BeginRun();
    // The run is over: its end stays on record for the closing code and the next run's start.
    void EndRun();
    // The user's Stop: while a test of a run runs and nothing ended the run yet, ends it as stopped in that
    // test. Sets the stop flag and wakes every abortable wait at once.
    void RequestStop();
    // The connection to the chassis broke: during a run, notes that the chassis is gone and wakes the
    // waits as a Stop does. It ends the run as lost in the running test unless something ended it first:
    // a Stop, a failed step, or every test having ended (the closing clean-up lost the chassis).
    void RecordConnectionLost();
    // A step of the running test failed, with the language key of the text it was told by: the first one
    // is kept, for the closing message and the reports to name it. Once every test has ended, it is a
    // failure of the run's end.
    void RecordFailedStep(const QString &key);
    // A step that ends the run failed (the chassis refused a leave of what the tests had joined, or of the
    // closing clean-up), whatever ended the run: the first one is kept, for the closing message to name.
    void RecordEndFailure(const QString &key);
    // Whether a failure that the next failed step would come after is on record: a failed step of the
    // tests, or once every test has ended, a failure of the run's end.
    bool FailureOnRecord() const { return TestsEnded ? !EndFailureKey.isEmpty() : !FailedStepKey.isEmpty(); }
    // A step of the running test failed, a link down among them: the run ends so unless a Stop or the
    // loss of the chassis ended it first.
    void RecordFailure(bool linkDown);
    // A step before the run's first test failed, with the key of the text it was told by: the run ends as
    // failed in no test, unless the loss of the chassis ended it first.
    void RecordFailureBeforeTests(const QString &key);
    // Every test of the run has ended: what follows is the run's closing clean-up.
    void EndTests();
    // The runner starts test `test`: it has judged no measurement yet.
    void BeginTest(int test);
    // The procedure has judged the last measurement of its step: on the runner's last step the test is
    // complete, and what follows (its leaves, a pause) can end the run but not cut the test short.
    void RecordStepJudged();

    // The chassis was lost during the run, whatever ended it.
    bool ConnectionLost() const { return ChassisLost; }

    // True from BeginRun to EndRun.
    bool Active = false;
    // The test the runner is on, -1 before the first and after the last.
    int CurrentTest = -1;
    // The runner is on the last step (frame size, rate or entry) of its test.
    bool LastStep = false;
    // The test the runner is on, or the last one it was on, has judged its last measurement.
    bool TestComplete = false;
    // How the run ended, and in which test (-1: none, as when it finished or failed before its first test).
    RunEnd End = RunEnd::Finished;
    int EndTest = -1;
    // True once the chassis was lost during the run, and once every test of the run has ended.
    bool ChassisLost = false;
    bool TestsEnded = false;
    // The language key of the text of the first step of the run that failed; empty while none did.
    QString FailedStepKey;
    // The language key of the text of the first step that failed in ending the run; empty while none did.
    QString EndFailureKey;
    // 1 once the run was stopped or the chassis lost: the waits end and no further step starts. Cleared
    // at Run and after the run.
    std::uint32_t StopRequested = 0;
    // The result-page row of the step the runner is on.
    std::uint32_t ReportRow = 0;
    // The frame-size row of the step the runner is on.
    std::uint32_t FrameSizeIndex = 0;
    // Per test, the (pair, frame size) steps its runner builds.
    std::array<std::vector<UtPairFrame>, TestCount> PairFrameLists;

signals:
    void stopRequested();
};

// The one run state; null while none exists.
extern RunState *g_RunState;

// Held while a result grid cell is written, because chart code reads the same grid under it.
extern std::recursive_mutex g_ChartLock;
