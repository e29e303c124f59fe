// The hardware library connected to a chassis simulator on loopback, for the tests that run the engine
// against it.
#pragma once

#include "common/EventDeadline.h"
#include "common/SimulatedTimeClock.h"
#include "engine/EngineHost.h"
#include "engine/Session.h"
#include "kvserver/KvServer.h"
#include "platform/kvapi/KvClient.h"

#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <string>

// The link state to wait for on connecting: of every port record.
constexpr int kEveryPort = -1;

// Connects to a server listening on loopback `port`, patient with its answers, and waits until its inventory
// and the link state of port record `linkedPort` (or of every port record) have arrived.
inline void connectToServerPort(std::uint16_t port, int linkedPort)
{
    KvClient::instance().setServerPort(port);
    KvClient::instance().setReplyTimeout(kPatientReplyTimeout);
    const char address[32] = "127.0.0.1";
    ASSERT_EQ(Kv_SYS_ConnectToServer(address), 1);
    ASSERT_TRUE(QTest::qWaitFor([] { return g_Session.InventoryReceived == 1; }, kEventDeadlineMs));
    const auto linked = [](int record) { return (g_Session.PortHwInfo[record].SpeedMedia & 0xFF) != 0; };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (linkedPort != kEveryPort)
                return g_Session.PortCount > linkedPort && linked(linkedPort);
            for (int record = 0; record < g_Session.PortCount; ++record) {
                if (!linked(record))
                    return false;
            }
            return true;
        },
        3000));
}

inline void connectToSimulator(const KvServer &server, int linkedPort)
{
    connectToServerPort(server.port(), linkedPort);
}

// Connects to a server listening on loopback `port` and locks the ports of cards 1 to 4 of chassis 1.
inline void connectAndLockPorts(std::uint16_t port)
{
    ASSERT_NO_FATAL_FAILURE(connectToServerPort(port, 4));
    ASSERT_NE(Kv_LockPortStatus({1, {0x0F0F, 0, 0, 0}}), 0);
}

// A simulator with `config` listening on a free loopback port, not yet serving.
inline void listenSimulatorServer(std::unique_ptr<KvServer> &server, const SimConfig &config)
{
    server = std::make_unique<KvServer>(config);
    std::string error;
    ASSERT_TRUE(server->listen(0, "127.0.0.1", error)) << error;
}

// Starts a simulator with `config` on a free loopback port, serving on a thread of its own.
inline void startSimulatorServer(std::unique_ptr<KvServer> &server, const SimConfig &config)
{
    ASSERT_NO_FATAL_FAILURE(listenSimulatorServer(server, config));
    server->start();
}

// Starts a simulator with `config` on a free loopback port, connects and locks the ports of cards 1 to
// 4 of chassis 1. With a clock, the simulator is served on this thread and the clock moves its time;
// the clock's endServing comes before disconnectFromSimulator.
inline void startLockedSimulator(std::unique_ptr<KvServer> &server, const SimConfig &config,
                                 SimulatedTimeClock *clock)
{
    if (clock) {
        ASSERT_NO_FATAL_FAILURE(listenSimulatorServer(server, config));
        clock->setServer(server.get());
        clock->serveOnThisThread(*server);
    } else {
        ASSERT_NO_FATAL_FAILURE(startSimulatorServer(server, config));
    }
    ASSERT_NO_FATAL_FAILURE(connectAndLockPorts(server->port()));
}

// Ends the connection, stops the simulator and clears what the test set up in the engine.
inline void disconnectFromSimulator(std::unique_ptr<KvServer> &server)
{
    Kv_SYS_TerminateProcess();
    KvClient::instance().setServerPort(0);
    KvClient::instance().setReplyTimeout(KvClient::DefaultReplyTimeout);
    server.reset();
    EngineHost::instance().reset();
    g_Session.resetTables();
}
