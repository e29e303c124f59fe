// The chassis simulator under the main window, in simulated time: the main view runs in hardware mode
// against it, with pair 1 of its inventory (source on port record 0, hosts on records 1 and 2) in the
// application's plan.
#pragma once

#include "app/MainFrame.h"
#include "common/SimulatedTimeClock.h"
#include "common/SimulatorConnection.h"
#include "common/TestPlanPorts.h"
#include "engine/IGMPTestPlan.h"
#include "engine/Session.h"
#include "kvserver/KvServer.h"
#include "platform/kvapi/KvAPI.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <utility>

struct MainWindowSimulator
{
    // Starts a simulator of `config`, locks its ports and puts pair 1 in `plan`; the pages choose what
    // runs.
    void start(SimConfig config, CIGMPTestPlan &plan)
    {
        config.timeScale = 0;
        ASSERT_NO_FATAL_FAILURE(startLockedSimulator(server, config, &clock));
        // Only the port records' pairs and streams: the pages make the plan's ports.
        CIGMPTestPlan records;
        addPairOnePorts(records, {0, 1, 2});
        plan.TestPairs.resize(std::max<std::size_t>(plan.TestPairs.size(), 1));
        plan.TestPairs[0] = pairOf({.hosts = 2});
    }

    // Pair 1 takes `hosts` hosts: its two and the port records after them, each of their cards locked; the
    // pages then fill their pair grids anew.
    static void hostsOnPairOne(CIGMPTestPlan &plan, std::size_t hosts)
    {
        ASSERT_LT(hosts, g_Session.Ports.size());
        // Four cards to a word of the mask, one byte each from card 2 on.
        UtPortSet lock{1, {0, 0, 0, 0}};
        for (std::size_t record = 0; record <= hosts; ++record) {
            UtPortRecord &port = g_Session.Ports[record];
            if (record > 2) {
                port.HostPair = 1;
                port.StreamNumber = 101;
            }
            const std::size_t card = port.BID - 2u;
            lock.Mask[card / 4] |= 0x0Fu << (8 * (card % 4));
        }
        ASSERT_NE(Kv_LockPortStatus(lock), 0);
        plan.TestPairs[0].num_of_destmember = std::uint8_t(hosts);
    }

    // Closes the frame while the simulator still answers, then stops it.
    void stop(std::unique_ptr<CMainFrame> &frame)
    {
        clock.setServer(nullptr);
        frame.reset();
        clock.endServing();
        if (server)
            disconnectFromSimulator(server);
    }

    SimulatedTimeClock clock;
    std::unique_ptr<KvServer> server;
};

// The ports of the simulator's lines of the memberships that time out ("membership of (card,port) in ..."),
// in port order, as the program writes a port.
inline QStringList portsOfMembershipsTimingOut(const QStringList &timedOut)
{
    static const QRegularExpression member(QStringLiteral("membership of \\((\\d+),(\\d+)\\) in"));
    std::set<std::pair<int, int>> ports;
    for (const QString &line : timedOut) {
        const QRegularExpressionMatch match = member.match(line);
        EXPECT_TRUE(match.hasMatch()) << line.toStdString();
        ports.insert({match.captured(1).toInt(), match.captured(2).toInt()});
    }
    QStringList texts;
    for (const auto &[card, port] : ports)
        texts << QString::asprintf("(%3d,%2d,%d)", 1, card, port);
    return texts;
}
