// Virtual waits that move the simulator's time along: a pause of the engine passes on both sides, so
// long trials against the simulated chassis run in no real time. A call to the server after each move
// lets every message it sent in that time (counters, time stamps) arrive before the wait ends.
//
// The simulator may also be served on the test's own thread (serveOnThisThread): every call then
// serves it in place of waking the simulator's thread and waiting for it, so that a test of thousands
// of calls takes the same time however loaded the machine is.
#pragma once

#include "common/ServerRoundTrip.h"
#include "engine/VirtualWaitClock.h"
#include "kvserver/KvServer.h"
#include "platform/kvapi/KvClient.h"

#include <QSocketNotifier>
#include <algorithm>
#include <functional>
#include <memory>

class SimulatedTimeClock : public VirtualWaitClock
{
public:
    ~SimulatedTimeClock() override { endServing(); }

    void pump(std::chrono::milliseconds duration, bool abortable) override
    {
        if (beforeWait)
            beforeWait(abortable);
        if (server) {
            server->advanceTime(duration);
            serverRoundTrip();
        }
        VirtualWaitClock::pump(duration, abortable);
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

    KvServer *server = nullptr;
    // Told as each wait begins, whether a Stop may cut it short: tests act at a chosen wait.
    std::function<void(bool abortable)> beforeWait;

private:
    std::unique_ptr<QSocketNotifier> m_commands;
};
