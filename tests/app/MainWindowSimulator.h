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

    // Pair 1 takes the simulated chassis's other eleven ports as hosts as well; the pages then fill their
    // pair grids anew.
    static void elevenHostsOnPairOne(CIGMPTestPlan &plan)
    {
        for (std::size_t record = 3; record < g_Session.Ports.size(); ++record) {
            g_Session.Ports[record].HostPair = 1;
            g_Session.Ports[record].StreamNumber = 101;
        }
        ASSERT_EQ(g_Session.Ports.size(), 12u);
        ASSERT_NE(Kv_LockPortStatus({1, {0x0F0F0F, 0, 0, 0}}), 0) << "cards 2 to 4";
        plan.TestPairs[0].num_of_destmember = 11;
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
