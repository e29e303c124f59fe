// Capture starts of a Join/Leave run slower than their pauses, as a busy machine makes them: while it
// lives, each capture start of the chosen measurements takes `extra` more, on the program's waits and on
// the simulator alike. It follows the procedure by its status texts and the plan's traffic start (set it
// up after the engine's hooks).
#pragma once

#include "common/SimulatedTimeClock.h"
#include "engine/EngineHost.h"
#include "engine/IGMPTestPlan.h"

#include <QString>
#include <chrono>
#include <functional>
#include <utility>

class SlowCaptureStarts
{
public:
    struct Measurements
    {
        bool joins = false;
        bool leaves = false;
    };

    SlowCaptureStarts(SimulatedTimeClock &clock, const CIGMPTestPlan &plan, std::chrono::milliseconds extra,
                      Measurements slowed)
        : m_clock(clock), m_shownStatus(EngineHost::instance().setStatusText), m_waiting(clock.beforeWait)
    {
        EngineHost::instance().setStatusText = [this, &plan, slowed](const QString &text) {
            // Each measurement announces its joins, then its traffic, whose start is followed by the capture
            // starts and their pauses; the joins' traffic first waits the delay after the start. The
            // measured reports end them.
            if (text == QLatin1String("* Join Group from Host Port..."))
                m_joins = true;
            else if (text == QLatin1String("* Join Group from All Ports..."))
                m_joins = false;
            else if (text == QLatin1String("* Send packet from Host Port...")) {
                m_starting = m_joins ? slowed.joins : slowed.leaves;
                m_delayFirst = m_joins;
                m_startAskedBefore = plan.TrafficStartAsked;
            } else if (text == QLatin1String("* Join Group from Client Port...") ||
                       text == QLatin1String("* Leave Group from all Client Ports..."))
                m_starting = false;
            if (m_shownStatus)
                m_shownStatus(text);
        };
        clock.beforeWait = [this, &plan, extra](bool abortable) {
            if (m_starting && plan.TrafficStartAsked != m_startAskedBefore &&
                !std::exchange(m_delayFirst, false)) {
                m_clock.passOutsideWaits(extra);
            }
            if (m_waiting)
                m_waiting(abortable);
        };
    }
    ~SlowCaptureStarts()
    {
        EngineHost::instance().setStatusText = m_shownStatus;
        m_clock.beforeWait = m_waiting;
    }
    SlowCaptureStarts(const SlowCaptureStarts &) = delete;
    SlowCaptureStarts &operator=(const SlowCaptureStarts &) = delete;

private:
    SimulatedTimeClock &m_clock;
    std::function<void(const QString &)> m_shownStatus;
    std::function<void(bool)> m_waiting;
    bool m_joins = false;
    bool m_starting = false;
    bool m_delayFirst = false;
    std::chrono::milliseconds m_startAskedBefore{0};
};
