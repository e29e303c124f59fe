/*
 * Keeps one run's state: the current test, how the run ended, which test it ended in, and the
 * first failure keys. The single live instance is reached through g_RunState. BeginRun resets it,
 * BeginTest and EndTests mark the tests, and each Record call sets End only while it is still
 * Finished, so the first cause of the end is the one kept.
 */
#include "engine/RunState.h"

RunState *g_RunState = nullptr;
std::recursive_mutex g_ChartLock;

RunState::RunState()
{
    // Each new instance replaces the published one; the destructor clears g_RunState only while it
    // still points here, so a newer instance stays published.
    g_RunState = this;
}

RunState::~RunState()
{
    if (g_RunState == this)
        g_RunState = nullptr;
}

void RunState::BeginRun()
{
    Active = true;
    CurrentTest = -1;
    LastStep = false;
    TestComplete = false;
    End = RunEnd::Finished;
    EndTest = -1;
    ChassisLost = false;
    TestsEnded = false;
    FailedStepKey.clear();
    EndFailureKey.clear();
    StopRequested = 0;
}

void RunState::EndRun()
{
    Active = false;
    StopRequested = 0;
}

void RunState::RequestStop()
{
    // Once every test has ended, the run is complete whatever comes.
    if (Active && End == RunEnd::Finished && CurrentTest >= 0) {
        End = RunEnd::Stopped;
        EndTest = CurrentTest;
    }
    StopRequested = 1;
    emit stopRequested();
}

void RunState::RecordConnectionLost()
{
    // A loss is recorded once per active run; a second report of it changes nothing.
    if (!Active || ChassisLost)
        return;
    ChassisLost = true;
    // A step that fails as the chassis goes away is told after it: the loss comes first.
    if (End == RunEnd::Finished && !TestsEnded) {
        End = RunEnd::ConnectionLost;
        EndTest = CurrentTest;
    }
    StopRequested = 1;
    emit stopRequested();
}

void RunState::RecordFailedStep(const QString &key)
{
    // Once the tests have ended, a failed step belongs to ending the run; during a test, only the
    // first failed step is kept, and only while nothing else has ended the run.
    if (Active && TestsEnded)
        RecordEndFailure(key);
    else if (Active && End == RunEnd::Finished && CurrentTest >= 0 && FailedStepKey.isEmpty())
        FailedStepKey = key;
}

void RunState::RecordEndFailure(const QString &key)
{
    if (Active && EndFailureKey.isEmpty())
        EndFailureKey = key;
}

void RunState::RecordFailure(bool linkDown)
{
    // Only the first end cause counts; linkDown chooses between the two failure kinds.
    if (Active && End == RunEnd::Finished && CurrentTest >= 0) {
        End = linkDown ? RunEnd::LinkDown : RunEnd::Failed;
        EndTest = CurrentTest;
    }
}

void RunState::RecordFailureBeforeTests(const QString &key)
{
    // Applies only before any test starts: EndTest -1 tells that no test was running.
    if (Active && End == RunEnd::Finished && CurrentTest < 0 && !TestsEnded) {
        End = RunEnd::Failed;
        EndTest = -1;
        FailedStepKey = key;
    }
}

void RunState::BeginTest(int test)
{
    CurrentTest = test;
    LastStep = false;
    TestComplete = false;
}

void RunState::RecordStepJudged()
{
    // A test counts as complete only when its last step has been judged and nothing has ended the
    // run.
    if (Active && CurrentTest >= 0 && LastStep && End == RunEnd::Finished)
        TestComplete = true;
}

void RunState::EndTests()
{
    CurrentTest = -1;
    TestsEnded = true;
}

#include "moc_RunState.cpp"
