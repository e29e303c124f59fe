// The server's side of the protocol, spoken directly over a socket.
#include "kvserver/KvServer.h"
#include "common/CaptureReadBack.h"
#include "common/EventDeadline.h"
#include "common/KvWireClient.h"
#include "kvserver/SimTraffic.h"
#include "platform/kvapi/KvAPI.h"

#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <gtest/gtest.h>

using KvProtocol::Op;

namespace {

// Fixture that owns one server per test; each test calls start() first, and that sets `server`
// before any client connects.
class KvServerTest : public testing::Test
{
protected:
    // Builds the server from the config, listens on loopback and then starts serving. Port 0 lets
    // the system pick a free port, so clients must connect through server->port().
    void start(SimConfig config = {})
    {
        server = std::make_unique<KvServer>(config);
        std::string error;
        ASSERT_TRUE(server->listen(0, "127.0.0.1", error)) << error;
        server->start();
    }

    // Serialises the set as its raw in-memory bytes, in the layout a per-set call takes as its
    // argument.
    static std::vector<uint8_t> bytesOf(const UtPortSet &set)
    {
        std::vector<uint8_t> bytes;
        KvProtocol::Writer(bytes).bytes(&set, sizeof set);
        return bytes;
    }

    std::unique_ptr<KvServer> server;
};

} // namespace

TEST_F(KvServerTest, RequestsBeforeTheGreetingAndUnknownOperationsFail)
{
    start();
    KvWireClient client(server->port());
    ASSERT_TRUE(client.connected());
    // Before a Hello, every call returns 0.
    EXPECT_EQ(client.call(Op::Kv_SYS_QueryNumOfClient), 0);
    std::vector<uint8_t> wrongVersion;
    KvProtocol::Writer(wrongVersion).u32(99);
    // A Hello carrying version 99 is refused and leaves the client uncounted, so a later Hello on
    // the same connection can still succeed.
    EXPECT_EQ(client.call(Op::Hello, wrongVersion), 0);
    EXPECT_EQ(server->clientCount(), 0);
    ASSERT_EQ(client.hello(), 1);
    EXPECT_EQ(server->clientCount(), 1);
    // An operation number the server does not know is refused without closing the client: the next
    // call is still served.
    EXPECT_EQ(client.call(static_cast<Op>(999)), 0);
    EXPECT_EQ(client.call(Op::Kv_TQModule_LinkStatus, {1, 0, 2}), 0); // one byte short
    // The same call with exactly four argument bytes succeeds, so the refusal on the line before
    // comes from the length alone.
    EXPECT_EQ(client.call(Op::Kv_TQModule_LinkStatus, {1, 0, 2, 1}), 1);
}

TEST_F(KvServerTest, MalformedFrameClosesOnlyThatClient)
{
    start();
    KvWireClient good(server->port());
    ASSERT_EQ(good.hello(), 1);
    const std::vector<std::vector<uint8_t>> bad = {
        {3, 0, 0, 0, 1, 2, 3},                      // shorter than an operation and a sequence
        {0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 0, 0}, // longer than any frame
    };
    // Each bad client connects afresh and is destroyed at the end of its loop pass, so one frame's
    // close cannot hide the other's.
    for (const auto &frame : bad) {
        KvWireClient client(server->port());
        ASSERT_TRUE(client.sendRaw(frame));
        EXPECT_TRUE(client.closedByServer());
    }
    // The count is still 1: the good client kept its connection, and neither bad client was ever
    // counted.
    EXPECT_EQ(good.call(Op::Kv_SYS_QueryNumOfClient), 1);
}

TEST_F(KvServerTest, PortSetBitsNameCardsAndPorts)
{
    SimConfig config;
    config.modules = {{2, 53, 4}, {6, 55, 4}, {13, 88, 2}};
    start(config);
    KvWireClient client(server->port());
    ASSERT_EQ(client.hello(), 1);
    // Card 6 port 3 is bit 2 of the second word; card 13 port 2 is bit 25 of the third.
    UtPortSet set{1, {0, 1u << 2, 1u << 25, 0}};
    ASSERT_EQ(client.call(Op::Kv_LockPortStatus, bytesOf(set)), 1);
    // One 0x0E00 message arrives per newly locked port, in the order of the set's bits. Bytes 22
    // and 23 of each message hold its card and port.
    auto first = client.message(0x0E00), second = client.message(0x0E00);
    ASSERT_TRUE(first && second);
    EXPECT_EQ((*first)[22], 6);
    EXPECT_EQ((*first)[23], 3);
    EXPECT_EQ((*second)[22], 13);
    EXPECT_EQ((*second)[23], 2);
    // Locking again changes nothing and tells nobody; a port that does not exist fails the set.
    ASSERT_EQ(client.call(Op::Kv_LockPortStatus, bytesOf(set)), 1);
    // The 50 ms wait bounds the check that no message arrives.
    EXPECT_FALSE(client.message(0x0E00, std::chrono::milliseconds(50)));
    set.Mask[2] |= 1u << 26; // card 13 port 3
    // A set with one port missing from the inventory fails the whole call, including the ports
    // that were already locked.
    EXPECT_EQ(client.call(Op::Kv_LockPortStatus, bytesOf(set)), 0);
    set.Chassis = 2;
    // A set whose chassis is 2 is refused here as well.
    EXPECT_EQ(client.call(Op::Kv_UnLockPortStatus, bytesOf(set)), 0);
}

TEST_F(KvServerTest, LeavingClientsLocksAreFreed)
{
    start();
    KvWireClient stays(server->port());
    ASSERT_EQ(stays.hello(), 1);
    {
        KvWireClient leaves(server->port());
        ASSERT_EQ(leaves.hello(), 1);
        // Bit 0 of the first word names card 2 port 1.
        ASSERT_EQ(leaves.call(Op::Kv_LockPortStatus, bytesOf({1, {1, 0, 0, 0}})), 1);
        auto locked = stays.message(0x0E00);
        ASSERT_TRUE(locked);
        // The big-endian field at offset 24 reads 0x0100 while the port is locked and 0 once it is
        // free.
        EXPECT_EQ(KvProtocol::readBigEndian16(locked->data() + 24), 0x0100);
    }
    // `leaves` was destroyed at the end of the block. Its disconnect frees its lock, and the
    // remaining client is told so.
    auto freed = stays.message(0x0E00);
    ASSERT_TRUE(freed);
    EXPECT_EQ(KvProtocol::readBigEndian16(freed->data() + 24), 0);
    // The port is free again, so another client's lock succeeds.
    EXPECT_EQ(stays.call(Op::Kv_LockPortStatus, bytesOf({1, {1, 0, 0, 0}})), 1);
}

TEST_F(KvServerTest, ClientsBeyondTheLimitAndClientsThatNeverGreetAreClosed)
{
    start();
    // The greeting timeout is shortened so that the silent client below is closed within the test.
    server->setHelloTimeout(std::chrono::milliseconds(200));
    std::vector<std::unique_ptr<KvWireClient>> clients;
    for (size_t i = 0; i < KvServer::MaxClients; ++i) {
        clients.push_back(std::make_unique<KvWireClient>(server->port()));
        ASSERT_EQ(clients.back()->hello(), 1) << i;
    }
    // Every slot is taken, so this connection is closed and the client count stays at MaxClients.
    KvWireClient extra(server->port());
    EXPECT_TRUE(extra.closedByServer());
    // Dropping one greeted client frees one slot. The wait lets the server notice the disconnect
    // before the silent client arrives.
    clients.pop_back();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->clientCount() == int(KvServer::MaxClients) - 1; },
                                kEventDeadlineMs));
    KvWireClient silent(server->port());
    // The silent client takes the freed slot and is closed only because it never greets.
    EXPECT_TRUE(silent.closedByServer());
    EXPECT_EQ(clients.front()->call(Op::Kv_SYS_QueryNumOfClient), 1);

    const std::vector<std::string> log = server->callLog();
    const auto logged = [&](const std::string &text) {
        return std::any_of(log.begin(), log.end(),
                           [&](const std::string &line) { return line.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(logged("client refused: 64 clients are connected already"));
    EXPECT_TRUE(logged("closed: no greeting within 200 ms"));
}

TEST_F(KvServerTest, CallLogSinceAMarkHoldsTheCallsServedAfterIt)
{
    start();
    KvWireClient client(server->port());
    ASSERT_EQ(client.hello(), 1);
    ASSERT_EQ(client.call(Op::Kv_SYS_QueryNumOfClient), 1);
    // The mark is the number of log lines so far. Only calls served after it appear in
    // callLogSince.
    const uint64_t mark = server->loggedLineCount();
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(client.call(Op::Kv_SYS_QueryNumOfClient), 1);

    // The "left over" entry shows that callLogSince replaces the vector's contents rather than
    // appending to them.
    std::vector<std::string> lines{"left over"};
    EXPECT_TRUE(server->callLogSince(mark, lines));
    ASSERT_EQ(lines.size(), 3u);
    for (const std::string &line : lines)
        EXPECT_NE(line.find("QueryNumOfClient"), std::string::npos) << line;
    // A mark at the current count yields an empty vector and still returns true.
    EXPECT_TRUE(server->callLogSince(server->loggedLineCount(), lines));
    EXPECT_TRUE(lines.empty());
}

namespace {

// The arguments of a per-port call: the port (chassis 1), then the call's block as its bytes.
template <typename Block> std::vector<uint8_t> portArguments(uint8_t card, uint8_t port, const Block &block)
{
    std::vector<uint8_t> bytes;
    // Layout: chassis as u16 (always 1), card and port as u8, then the block's raw bytes.
    KvProtocol::Writer(bytes).u16(1).u8(card).u8(port).bytes(&block, sizeof block);
    return bytes;
}

std::vector<uint8_t> entryOfPort21()
{
    auto entry = std::make_unique<UtTxEntry>();
    // The whole entry is zeroed so that every field not set below, padding included, goes out as
    // zero.
    std::memset(entry.get(), 0, sizeof *entry);
    entry->Port = {1, 2, 1};
    entry->Gap = 96;
    entry->FrameLength = 60;
    // The frame's first 60 bytes match FrameLength.
    std::memset(entry->Frame, 0x55, 60);
    return portArguments(2, 1, *entry);
}

} // namespace

// A client that fills a port's transmit table to its limit and arms a job, then leaves, leaves neither
// behind: the next client fills the table afresh, and a global start sends nothing of the old job.
TEST_F(KvServerTest, ALeavingClientsTransmitTableAndArmedJobAreDropped)
{
    QTemporaryDir folder;
    const QString capture = folder.filePath("wire.pcapng");
    SimConfig config;
    config.timeScale = 0;
    config.pcapFile = capture.toStdString();
    start(config);
    // The lock set for card 2 port 1, the port the entry names.
    const std::vector<uint8_t> port21 = bytesOf({1, {1, 0, 0, 0}});
    const std::vector<uint8_t> entry = entryOfPort21();
    {
        KvWireClient leaves(server->port());
        ASSERT_EQ(leaves.hello(), 1);
        ASSERT_EQ(leaves.call(Op::Kv_LockPortStatus, port21), 1);
        ASSERT_EQ(leaves.call(Op::Kv_TQModule_FillTxPkt_AddEntry, entry), 1);
        const UtTxStartBlock armed{{1, 2, 1}, 0, 0, 5, 0, 0, 0};
        ASSERT_EQ(leaves.call(Op::Kv_TQModule_StartTxPkt, portArguments(2, 1, armed)), 1);
        // The first entry plus MaxPendingEntries more means the next add overflows the table.
        for (size_t added = 0; added < SimTraffic::MaxPendingEntries; ++added)
            ASSERT_EQ(leaves.call(Op::Kv_TQModule_FillTxPkt_AddEntry, entry), 1) << added;
        ASSERT_EQ(leaves.call(Op::Kv_TQModule_FillTxPkt_AddEntry, entry), 0) << "the table is full";
    }
    // Waits until the server has dropped the leaving client, so its table and job are cleared
    // before `next` arrives.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->clientCount() == 0; }, kEventDeadlineMs));

    KvWireClient next(server->port());
    ASSERT_EQ(next.hello(), 1);
    ASSERT_EQ(next.call(Op::Kv_LockPortStatus, port21), 1);
    // Accepting an entry on this line shows the table was emptied.
    EXPECT_EQ(next.call(Op::Kv_TQModule_FillTxPkt_AddEntry, entry), 1);
    std::vector<uint8_t> mask;
    KvProtocol::Writer(mask).u16(1).u32(1).u32(0); // port 2/1
    ASSERT_EQ(next.call(Op::Kv_QMC4_GlobalCmd_StartTx, mask), 1);
    // Time is moved on explicitly by 10 ms, and the next call is only served once that has
    // happened.
    server->advanceTime(std::chrono::milliseconds(10));
    ASSERT_EQ(next.call(Op::Kv_SYS_QueryNumOfClient), 1); // the time moved on before it was served
    // Destroying the server ends the capture, so the file can be read back whole.
    server.reset();

    const CaptureReadBack::Capture recorded = CaptureReadBack::readCapture(capture);
    ASSERT_TRUE(recorded.valid);
    EXPECT_TRUE(recorded.packets.empty()) << recorded.packets.size() << " frames of the armed job sent";
}
