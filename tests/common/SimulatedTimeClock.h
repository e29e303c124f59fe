// Virtual waits that move the simulator's time along: a pause of the engine passes on both sides, so
// long trials against the simulated chassis run in no real time. A call to the server after each move
// lets every message it sent in that time (counters, time stamps) arrive before the wait ends.
//
// The simulator charges each request its round trip in simulated time; the clock counts that time too,
// so that the program and the chassis agree on the time as they do in real time: a span the program
// reads between two calls holds what the chassis counted between them, to the millisecond below.
//
// The simulator may also be served on the test's own thread (serveOnThisThread): every call then
// serves it in place of waking the simulator's thread and waiting for it, so that a test of thousands
// of calls takes the same time however loaded the machine is.
#pragma once

#include "common/ServerRoundTrip.h"
#include "engine/VirtualWaitClock.h"
#include "kvserver/KvServer.h"
#include "platform/kvapi/KvClient.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <algorithm>
#include <functional>
#include <memory>

class SimulatedTimeClock : public VirtualWaitClock
{
public:
    ~SimulatedTimeClock() override { endServing(); }

    std::chrono::milliseconds now() const override
    {
        return VirtualWaitClock::now() + uncountedRequestTime();
    }

    void pump(std::chrono::milliseconds duration, bool abortable) override
    {
        countRequestTime();
        if (beforeWait)
            beforeWait(abortable);
        // What the server sent meanwhile (time passed outside the waits) arrives in this wait.
        if (m_server)
            serverRoundTrip();
        VirtualWaitClock::pump(duration, abortable);
    }

    // The simulator whose time the waits move and whose requests' time the clock counts from now on;
    // null for none, the clock then running on its own from where it stands.
    void setServer(KvServer *server)
    {
        countRequestTime();
        m_server = server;
        m_requestTimeCounted = server ? server->timeInRequests() : std::chrono::nanoseconds::zero();
    }

    // Moves the time on by `duration` on both sides outside any wait, as a step of the program that takes
    // that long does.
    void passOutsideWaits(std::chrono::milliseconds duration)
    {
        if (m_server)
            m_server->advanceTime(duration);
        passBetweenWaits(duration);
    }

    // Serves `simulator` (listening, not started) on this thread until endServing: while a call waits
    // for its reply, and from the event loop when test control posts a command to it.
    void serveOnThisThread(KvServer &simulator)
    {
        // In slices of at most 50 ms: a call whose connection the simulator closed finds out between
        // them, as it would at once from a server in a process of its own.
        KvClient::instance().setServeWhileWaiting([&simulator](std::chrono::milliseconds left) {
            simulator.serveRound(int(std::min(left, std::chrono::milliseconds(50)).count()));
        });
        m_commands = std::make_unique<QSocketNotifier>(simulator.commandDescriptor(), QSocketNotifier::Read);
        QObject::connect(m_commands.get(), &QSocketNotifier::activated,
                         [&simulator] { simulator.serveRound(0); });
    }
    // Before the served simulator goes.
    void endServing()
    {
        m_commands.reset();
        KvClient::instance().setServeWhileWaiting({});
    }

    // Told as each wait begins, whether a Stop may cut it short: tests act at a chosen wait.
    std::function<void(bool abortable)> beforeWait;

protected:
    // The server's time moves with the wait's, step by step: an action within the wait finds the chassis at
    // its own time, and a wait a Stop cut short has moved the chassis no further than the program.
    void passWithinWait(std::chrono::milliseconds elapsed) override
    {
        countRequestTime();
        if (m_server) {
            m_server->advanceTime(elapsed);
            serverRoundTrip();
        }
        VirtualWaitClock::passWithinWait(elapsed);
        // What the chassis sent in that time arrives before the wait goes on or ends.
        QCoreApplication::processEvents();
    }

private:
    // The whole milliseconds the server's requests took that the virtual time does not hold yet.
    std::chrono::milliseconds uncountedRequestTime() const
    {
        if (!m_server)
            return std::chrono::milliseconds::zero();
        return std::chrono::floor<std::chrono::milliseconds>(m_server->timeInRequests() -
                                                             m_requestTimeCounted);
    }
    void countRequestTime()
    {
        const std::chrono::milliseconds uncounted = uncountedRequestTime();
        passBetweenWaits(uncounted);
        m_requestTimeCounted += uncounted;
    }

    KvServer *m_server = nullptr;
    std::chrono::nanoseconds m_requestTimeCounted{0};
    std::unique_ptr<QSocketNotifier> m_commands;
};
