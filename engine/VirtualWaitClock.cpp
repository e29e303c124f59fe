#include "engine/VirtualWaitClock.h"

#include <QCoreApplication>

VirtualWaitClock::VirtualWaitClock() : m_previous(WaitClock::install(this)) {}

VirtualWaitClock::~VirtualWaitClock()
{
    WaitClock::install(m_previous);
}

std::chrono::milliseconds VirtualWaitClock::now() const
{
    return m_now;
}

void VirtualWaitClock::pump(std::chrono::milliseconds duration, bool abortable)
{
    m_waits.push_back(duration);
    const auto deadline = now() + std::max(duration, std::chrono::milliseconds::zero());
    QCoreApplication::processEvents();
    // An action may itself wait (and so move time on, or run later actions): take them one by one. A
    // Stop ends the wait where it came, the time moved no further.
    while (!(abortable && stopRequested()) && !m_actions.empty() && m_actions.begin()->first <= deadline) {
        auto next = m_actions.extract(m_actions.begin());
        passWithinWaitTo(next.key());
        next.mapped()();
        QCoreApplication::processEvents();
    }
    if (abortable && stopRequested())
        return;
    passWithinWaitTo(deadline);
}

void VirtualWaitClock::passWithinWaitTo(std::chrono::milliseconds when)
{
    const std::chrono::milliseconds from = now();
    if (when <= from)
        return;
    passWithinWait(when - from);
}

void VirtualWaitClock::passWithinWait(std::chrono::milliseconds elapsed)
{
    m_now += elapsed;
}

void VirtualWaitClock::passBetweenWaits(std::chrono::milliseconds elapsed)
{
    m_now += std::max(elapsed, std::chrono::milliseconds::zero());
}

void VirtualWaitClock::callAt(std::chrono::milliseconds when, std::function<void()> action)
{
    m_actions.emplace(when, std::move(action));
}

void VirtualWaitClock::callAfter(std::chrono::milliseconds delay, std::function<void()> action)
{
    callAt(now() + delay, std::move(action));
}
