// The session against the simulated chassis: the hardware library talks to an in-process server on
// loopback and the server's messages land in g_Session through KvEventCallback.
#include "common/EventDeadline.h"
#include "common/KvWireClient.h"
#include "common/SimulatorConnection.h"
#include "engine/EventCallback.h"
#include "engine/Session.h"
#include "kvserver/KvServer.h"
#include "platform/kvapi/KvAPI.h"
#include "platform/kvapi/KvClient.h"

#include <QTest>
#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

using KvProtocol::Op;

namespace {

// Each test starts from reset session tables and owns at most one simulator through server.
// TearDown disconnects from it whether the test passed or not.
class HardwareSessionTest : public testing::Test
{
protected:
    // Clears g_Session, so port counts, locks and eeprom data from an earlier test cannot satisfy
    // this test's checks.
    void SetUp() override { g_Session.resetTables(); }
    void TearDown() override { disconnectFromSimulator(server); }

    // Starts the simulator and connects, waiting for the inventory and every port's link code.
    void connect(const SimConfig &config = {})
    {
        // A fatal failure here returns from connect only, so the calling test goes on with
        // whatever state was reached.
        ASSERT_NO_FATAL_FAILURE(startSimulatorServer(server, config));
        ASSERT_NO_FATAL_FAILURE(connectToServerPort(server->port(), kEveryPort));
    }

    // Maps (card, port) pairs to mask bits. Cards start at 2, each 32-bit mask word covers four
    // cards of eight bits, and port 1 is the lowest bit. For example, (2,1) sets bit 0 of Mask[0],
    // (3,2) sets bit 9 of Mask[0], and (6,1) sets bit 0 of Mask[1].
    static UtPortSet portSet(std::initializer_list<std::pair<int, int>> ports)
    {
        UtPortSet set{1, {}};
        for (auto [card, port] : ports)
            set.Mask[(card - 2) / 4] |= 1u << (((card - 2) % 4) * 8 + port - 1);
        return set;
    }

    std::unique_ptr<KvServer> server;
};

} // namespace

// The default simulator gives 12 port records, from (1,2,1) at index 0 to (1,4,4) at index 11, so
// that is three cards of four ports each. Card 9 has no module, so its link status reads 0.
TEST_F(HardwareSessionTest, InventoryAndLinkCodesLandInTheSession)
{
    connect();
    EXPECT_EQ(g_Session.PortCount, 12);
    EXPECT_EQ(g_Session.InventoryReady, 1);
    EXPECT_EQ(g_Session.Controller.Model, '0');
    EXPECT_EQ(LookupPortIndex(1, g_Session.PortIndex, 2, 1), 0);
    EXPECT_EQ(LookupPortIndex(1, g_Session.PortIndex, 4, 4), 11);
    EXPECT_EQ(g_Session.PortTable[8].TYPE, 88);
    EXPECT_EQ(g_Session.PortHwInfo[0].SpeedMedia, 11);  // 1G module
    EXPECT_EQ(g_Session.PortHwInfo[11].SpeedMedia, 13); // 10G module
    EXPECT_EQ(g_Session.Ports[11].SpeedMedia, 13);
    // The library's link result: non-zero only while the link is up.
    EXPECT_EQ(Kv_TQModule_LinkStatus(1, 2, 1), 1);
    EXPECT_EQ(Kv_TQModule_LinkStatus(1, 9, 1), 0);
}

// Port (3,2) is record 5, since card 3's ports follow card 2's four. The link change arrives as an
// event, so qWaitFor runs the event loop until SpeedMedia turns to 255 while the link is down and
// back to 11 once it is up.
TEST_F(HardwareSessionTest, LinkChangeReachesTheSession)
{
    connect();
    server->setLinkUp(3, 2, false);
    EXPECT_TRUE(QTest::qWaitFor([] { return g_Session.PortHwInfo[5].SpeedMedia == 255; }, kEventDeadlineMs));
    EXPECT_EQ(Kv_TQModule_LinkStatus(1, 3, 2), 0);
    server->setLinkUp(3, 2, true);
    EXPECT_TRUE(QTest::qWaitFor([] { return g_Session.PortHwInfo[5].SpeedMedia == 11; }, kEventDeadlineMs));
}

// Our lock of (2,1) and (2,2) arrives as events that set PortAddr[0] and [1]. A second client on
// the raw wire protocol then tries to lock ports.
TEST_F(HardwareSessionTest, TwoClientsSeeEachOthersLocks)
{
    connect();
    ASSERT_NE(Kv_LockPortStatus(portSet({{2, 1}, {2, 2}})), 0);
    EXPECT_TRUE(
        QTest::qWaitFor([] { return g_Session.PortAddr[0].Status != 0 && g_Session.PortAddr[1].Status != 0; },
                        kEventDeadlineMs));

    KvWireClient other(server->port());
    ASSERT_EQ(other.hello(), 1);
    auto inventory = other.message(0x80FE);
    ASSERT_TRUE(inventory);
    EXPECT_EQ((*inventory)[22 + 6 + 5], 1) << "port (1,2,1) is reported locked";
    // A set that holds a port of another client is refused as a whole.
    std::vector<uint8_t> set;
    const UtPortSet conflicting = portSet({{2, 2}, {2, 3}});
    KvProtocol::Writer(set).bytes(&conflicting, sizeof conflicting);
    // The conflicting set holds (2,2), so nothing in it is locked, not even (2,3). That is why the
    // lock of (2,3) alone still succeeds next.
    EXPECT_EQ(other.call(Op::Kv_LockPortStatus, set), 0);
    const UtPortSet free = portSet({{2, 3}});
    set.clear();
    KvProtocol::Writer(set).bytes(&free, sizeof free);
    EXPECT_EQ(other.call(Op::Kv_LockPortStatus, set), 1);
    // This reads the other client's own lock status, so the next 0x0E00 it sees is the one our
    // unlock sends.
    ASSERT_TRUE(other.message(0x0E00)) << "its own lock";
    EXPECT_TRUE(QTest::qWaitFor([] { return g_Session.PortAddr[2].Status != 0; }, kEventDeadlineMs));

    // Our unlock reaches the other client before our call returns.
    ASSERT_NE(Kv_UnLockPortStatus(portSet({{2, 1}, {2, 2}})), 0);
    // A zero wait only finds a message that is already queued. This proves the server delivered
    // the unlock before Kv_UnLockPortStatus returned.
    auto status = other.message(0x0E00, std::chrono::milliseconds(0));
    ASSERT_TRUE(status) << "0x0E00 already there";
    EXPECT_EQ(KvProtocol::readBigEndian16(status->data() + 24), 0);
    EXPECT_TRUE(QTest::qWaitFor([] { return g_Session.PortAddr[0].Status == 0; }, kEventDeadlineMs));
}

// The call returns 1 as soon as it is sent. The count of two clients, us and other, lands in
// g_Session only when the event loop runs.
TEST_F(HardwareSessionTest, ClientCountArrives)
{
    connect();
    KvWireClient other(server->port());
    ASSERT_EQ(other.hello(), 1);
    ASSERT_EQ(Kv_SYS_QueryNumOfClient(), 1);
    EXPECT_EQ(g_Session.ClientCount, 0) << "the answer comes after the call, through the event loop";
    EXPECT_TRUE(QTest::qWaitFor([] { return g_Session.ClientCount == 2; }, kEventDeadlineMs));
}

// The library names its own version before, while and after it is connected to a server, which has a
// version of its own.
TEST_F(HardwareSessionTest, TheLibraryNamesItsOwnVersionConnectedOrNot)
{
    // The buffer is filled with x's first, so a call that wrote nothing, or wrote only part of the
    // version, would not equal the library's version.
    const auto version = [] {
        char text[11] = "xxxxxxxxxx";
        EXPECT_EQ(Kv_SYS_GetVerNum(text), 1);
        return std::string(text);
    };
    const std::string own(KvProtocol::LibraryVersion);
    EXPECT_EQ(version(), own);
    SimConfig config;
    config.versionText = "9.8.7";
    connect(config);
    EXPECT_EQ(version(), own);
    // This ends the connection, so the third reading is taken after the library is disconnected.
    Kv_SYS_TerminateProcess();
    EXPECT_EQ(version(), own);
}

// Each controller model answers only its own family's BoardStatus call. Since SetUp and TearDown
// run once per test, each round resets the tables and drops its server itself before the next
// model starts.
TEST_F(HardwareSessionTest, ControllerStatusAndEepromOfEachModel)
{
    const struct
    {
        char model;
        uint16_t (*status)(uint16_t, uint8_t, uint8_t);
    } models[] = {{'0', Kv_QMC4_BoardStatus}, {'1', Kv_QMC2_BoardStatus}, {'_', Kv_QMC6_BoardStatus}};
    for (const auto &model : models) {
        SCOPED_TRACE(model.model);
        g_Session.resetTables();
        SimConfig config;
        config.controller = model.model;
        connect(config);
        const UtPortId card = g_Session.Controller.Id;
        EXPECT_EQ(g_Session.Controller.Model, model.model);
        // Only the family of the card answers.
        EXPECT_EQ(Kv_QMC1_BoardStatus(card.CID, card.BID, card.PID), 0);
        ASSERT_EQ(model.status(card.CID, card.BID, card.PID), 1);
        EXPECT_TRUE(QTest::qWaitFor([] { return g_Session.ControllerVersionSeen == 1; }, kEventDeadlineMs));
        EXPECT_NE(g_Session.ControllerVersion.Word68, 0xFF);

        // Cleared before the eeprom reads, so the waits below see this model's arrival and not an
        // earlier round's.
        g_Session.ControllerEepromArrived = 0;
        if (model.model == '0') {
            EXPECT_EQ(Kv_QMC2_93C56_Read(card.CID, card.BID, card.PID), 0);
            ASSERT_EQ(Kv_QMC4_93C56_Read(card.CID, card.BID, card.PID, 1), 1);
            ASSERT_EQ(Kv_QMC4_93C56_Read(card.CID, card.BID, card.PID, 0), 1);
            EXPECT_TRUE(QTest::qWaitFor([] { return g_Session.ChassisEeprom[2].ModelName[0] != 0; },
                                        kEventDeadlineMs));
            EXPECT_STREQ(g_Session.ChassisEeprom[1].ModelName, "QM-C4");
            EXPECT_STREQ(g_Session.ChassisEeprom[2].ModelName, "QM-H4");
            EXPECT_EQ(g_Session.EepromArrived, 1);
        } else if (model.model == '1') {
            EXPECT_EQ(Kv_QMC1_93C56_Read(card.CID, card.BID, card.PID), 0);
            ASSERT_EQ(Kv_QMC2_93C56_Read(card.CID, card.BID, card.PID), 1);
            EXPECT_TRUE(
                QTest::qWaitFor([] { return g_Session.ControllerEepromArrived == 1; }, kEventDeadlineMs));
            EXPECT_STREQ(g_Session.ChassisEeprom[0].ModelName, "QM-C2");
        } else {
            ASSERT_EQ(Kv_QMC6_93C56_Read(card.CID, card.BID, card.PID, 0), 1);
            EXPECT_TRUE(
                QTest::qWaitFor([] { return g_Session.ControllerEepromArrived == 1; }, kEventDeadlineMs));
            EXPECT_STREQ(g_Session.ChassisEeprom[0].ModelName, "QM-C6");
        }
        Kv_SYS_TerminateProcess();
        server.reset();
    }
}

// With outdatedFirmware set, reading the board status and eeprom of (1,3,1) fills that port's
// eeprom, firmware flag and board version.
TEST_F(HardwareSessionTest, ModuleVersionsAndEepromFillPortRecords)
{
    SimConfig config;
    config.outdatedFirmware = true;
    connect(config);
    ASSERT_EQ(Kv_TQModule_BoardStatus(1, 3, 1), 1);
    ASSERT_EQ(Kv_TQModule_93C56_Read(1, 3, 1), 1);
    const int index = LookupPortIndex(1, g_Session.PortIndex, 3, 1);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return g_Session.PortEeprom[index].ModelName[0] != 0; }, kEventDeadlineMs));
    EXPECT_STREQ(g_Session.PortEeprom[index].ModelName, "QM-M08");
    EXPECT_EQ(std::string(g_Session.PortEeprom[index].ManufactureDate, 12).size(), 12u);
    EXPECT_EQ(g_Session.FirmwareOutdated[index], 1);
    EXPECT_EQ(g_Session.BoardVersions[index].Id.BID, 3);
}

// MediaType on (1,2,1) is refused until the port is locked. After that, each accepted change shows
// up in PortHwInfo[0] through the event loop.
TEST_F(HardwareSessionTest, PortChangingCallsNeedTheLock)
{
    connect();
    EXPECT_EQ(Kv_TQModule_MediaType(1, 2, 1, 3, 0), 0);
    ASSERT_NE(Kv_LockPortStatus(portSet({{2, 1}})), 0);
    EXPECT_EQ(Kv_TQModule_MediaType(1, 2, 1, 3, 0), 1);
    EXPECT_TRUE(QTest::qWaitFor([] { return g_Session.PortHwInfo[0].SpeedMedia == 3; }, kEventDeadlineMs));
    KvMediaChangeBlock change{};
    change.Media = 9;
    change.Word6 = 0x20;
    change.Role = 1;
    EXPECT_EQ(Kv_TQModule_MediaTypeChange(1, 2, 1, change, 0), 1);
    EXPECT_TRUE(QTest::qWaitFor([] { return g_Session.PortHwInfo[0].SpeedMedia == 9; }, kEventDeadlineMs));
    KvPortConfigBlock config;
    // The block is all 0xFF bytes except the port and SfpMode that the test sets.
    std::memset(&config, 0xFF, sizeof config);
    config.Port = {1, 2, 1};
    config.SfpMode = 1;
    EXPECT_EQ(Kv_TQModule_PortConfig(1, 2, 1, config), 1);
}

// The server fails the second call of Kv_TQModule_LinkStatus on (2,1), and only that one, so the
// calls read 1, 0 and 1. It refuses a fault for a call name it does not know, and its log records
// the failed call's 0.
TEST_F(HardwareSessionTest, InjectedFaultFailsOneCall)
{
    connect();
    ASSERT_TRUE(server->failCall("Kv_TQModule_LinkStatus", 2, 1, 2));
    EXPECT_EQ(Kv_TQModule_LinkStatus(1, 2, 1), 1);
    EXPECT_EQ(Kv_TQModule_LinkStatus(1, 2, 1), 0);
    EXPECT_EQ(Kv_TQModule_LinkStatus(1, 2, 1), 1);
    EXPECT_FALSE(server->failCall("Kv_NoSuchCall", 0, 0, 1));
    const auto log = server->callLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "client 1 Kv_TQModule_LinkStatus -> 0"), log.end());
}

// Once the server is gone, calls return 0 instead of blocking. Reconnecting after a reset refills
// the same 12 port records.
TEST_F(HardwareSessionTest, ServerGoneThenANewConnectionWorks)
{
    connect();
    server.reset(); // the server dies
    EXPECT_EQ(Kv_SYS_QueryNumOfClient(), 0);
    EXPECT_EQ(Kv_TQModule_LinkStatus(1, 2, 1), 0);
    g_Session.resetTables();
    connect();
    EXPECT_EQ(g_Session.PortCount, 12);
}

// The tests against the simulator take an answer that a loaded machine delays past the library's own
// reply timeout as the answer it is: here the simulator, served on the test's thread, starts serving the
// call only after that long.
TEST_F(HardwareSessionTest, AnAnswerLaterThanTheLibrarysReplyTimeoutIsStillAnswered)
{
    // startLockedSimulator leaves the server to be served only from the callback below, which the
    // library calls with the time it has left to wait for a reply.
    SimulatedTimeClock clock;
    ASSERT_NO_FATAL_FAILURE(startLockedSimulator(server, {}, &clock));
    bool delayed = false;
    // The first wait sleeps 500 ms past the library's reply timeout without serving the call.
    // Later waits serve the server in rounds of at most 50 ms. The 1 from the call shows the late
    // answer was still taken.
    KvClient::instance().setServeWhileWaiting([&](std::chrono::milliseconds left) {
        if (!delayed) {
            delayed = true;
            std::this_thread::sleep_for(KvClient::DefaultReplyTimeout + std::chrono::milliseconds(500));
            return;
        }
        server->serveRound(int(std::min(left, std::chrono::milliseconds(50)).count()));
    });
    EXPECT_EQ(Kv_TQModule_LinkStatus(1, 2, 1), 1);
    EXPECT_TRUE(delayed);
}
