// What the test plan and the procedures ask of the program around them: demo mode, the stop
// request, the log and the status line.
#pragma once

#include "engine/EngineHost.h"
#include "engine/RunState.h"
#include "engine/Session.h"
#include "engine/WaitClock.h"
#include "platform/kvapi/KvClient.h"

namespace TestPlanSupport {

inline bool demoMode()
{
    return EngineHost::instance().isDemoMode();
}

// Per-port hardware calls are skipped with the demo inventory, and always in demo mode.
inline bool hardwareSkipped()
{
    return g_Session.DemoHardware != 0 || demoMode();
}

inline bool stopRequested()
{
    return WaitClock::stopRequested();
}

// True once a run has no connection to the chassis (lost, or closed as the program quits): nothing more
// is sent to it, the leaves included, and nothing waits for what would have been sent.
inline bool chassisGone()
{
    return g_RunState && g_RunState->Active && !hardwareSkipped() &&
           (g_RunState->ConnectionLost() || !KvClient::instance().isConnected());
}

inline void log(const QString &text)
{
    EngineHost::instance().log(text);
}

// The status line shows the language text of the key, or the text as it stands.
inline void status(const char *key)
{
    EngineHost::instance().showStatus(QString::fromLatin1(key));
}

// A failed step: its text, in the chosen language, as a line of the log, and on the run's record for the
// closing message. The status line shows it unless it follows a failure on record (a step that fails
// because of that one, as the joins a refused mode set kept from going out): the status line keeps naming
// what came first. A step that a Stop cut short has not failed: all is left to the Stop.
inline void failureStatus(const char *key)
{
    if (stopRequested())
        return;
    const bool followsAFailure = g_RunState && g_RunState->Active && g_RunState->FailureOnRecord();
    if (g_RunState)
        g_RunState->RecordFailedStep(QString::fromLatin1(key));
    if (!followsAFailure)
        status(key);
    log(QStringLiteral("* ") + EngineHost::instance().text(QString::fromLatin1(key)) + QLatin1Char('\n'));
}

// A failed step that writes a line of its own before its failure; neither when a Stop cut it short.
inline void failureStatus(const char *key, const QString &stepLine)
{
    if (stopRequested())
        return;
    log(stepLine);
    failureStatus(key);
}

inline void statusText(const char *text)
{
    EngineHost::instance().showStatusText(QString::fromLatin1(text));
}

} // namespace TestPlanSupport
