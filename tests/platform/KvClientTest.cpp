// The hardware library's transport: results, timeouts, and the order and thread of server messages.
#include "platform/kvapi/KvClient.h"
#include "common/EventDeadline.h"
#include "common/LoopbackListener.h"
#include "common/TestFiles.h"
#include "kvserver/KvServer.h"
#include "platform/kvapi/KvAPI.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <arpa/inet.h>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <memory>
#include <netinet/in.h>
#include <semaphore>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

struct Received
{
    uint16_t code;
    uint16_t linkCode; // of the first entry of a link status list
    bool onMainThread;
    uint32_t length;
};
std::vector<Received> g_received;
uint16_t g_resultInsideCallback = 0xFFFF;

void recordMessage(const uint8_t *message, uint32_t length)
{
    ASSERT_GE(length, 2u);
    const uint16_t code = KvProtocol::readBigEndian16(message);
    const uint16_t linkCode =
        code == KvProtocol::MsgLinkStatus && length >= 26 ? KvProtocol::readBigEndian16(message + 24) : 0;
    g_received.push_back({code, linkCode, QThread::currentThread() == qApp->thread(), length});
    // The inventory's handler asks for link status from inside the callback.
    if (code == KvProtocol::MsgInventory)
        g_resultInsideCallback = Kv_TQModule_LinkStatus(1, 2, 1);
}

class KvClientTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_received.clear();
        g_resultInsideCallback = 0xFFFF;
        Kv_SYS_Init(recordMessage, 0xFF);
    }
    void TearDown() override
    {
        Kv_SYS_TerminateProcess();
        KvClient::instance().setBrokenCallback(nullptr);
        KvClient::instance().setServerPort(0);
        KvClient::instance().setReplyTimeout(KvClient::DefaultReplyTimeout);
        server.reset();
        Kv_SYS_Init(nullptr, 0xFF);
    }

    void startServer()
    {
        server = std::make_unique<KvServer>();
        std::string error;
        ASSERT_TRUE(server->listen(0, "127.0.0.1", error)) << error;
        server->start();
        KvClient::instance().setServerPort(server->port());
    }

    static uint16_t connect()
    {
        const char address[32] = "127.0.0.1";
        return Kv_SYS_ConnectToServer(address);
    }

    std::unique_ptr<KvServer> server;
};

// A socket that accepts connections (the kernel does) but never answers.
class SilentServer
{
public:
    SilentServer()
    {
        const LoopbackListener listener = listenOnLoopback(4);
        m_fd = listener.fd;
        port = listener.port;
    }
    ~SilentServer() { close(); }
    // Closing the listener resets the connections it never accepted.
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    uint16_t port = 0;

private:
    int m_fd;
};

// A loopback port with nobody listening on it.
uint16_t freePort()
{
    SilentServer probe;
    return probe.port;
}

} // namespace

TEST_F(KvClientTest, MessagesArriveOnTheMainThreadInServerOrderAndCallsWorkInside)
{
    startServer();
    ASSERT_EQ(connect(), 1);
    EXPECT_TRUE(g_received.empty()) << "messages wait for the event loop";
    ASSERT_TRUE(QTest::qWaitFor([] { return g_received.size() >= 2; }, kEventDeadlineMs));
    EXPECT_EQ(g_received[0].code, KvProtocol::MsgInventory);
    EXPECT_EQ(g_received[1].code, KvProtocol::MsgLinkStatus); // answer of the call made inside
    EXPECT_EQ(g_resultInsideCallback, 1);
    for (const Received &received : g_received)
        EXPECT_TRUE(received.onMainThread);

    // A burst keeps its order: the link of one port goes down and up again ten times. The first burst
    // is read between calls, the second by the call that follows it.
    for (const bool callFollows : {false, true}) {
        g_received.clear();
        for (int i = 0; i < 20; ++i)
            server->setLinkUp(2, 1, i % 2 == 1);
        if (callFollows) {
            EXPECT_EQ(Kv_TQModule_LinkStatus(1, 2, 1), 1);
        }
        const size_t expected = callFollows ? 21 : 20;
        ASSERT_TRUE(QTest::qWaitFor([&] { return g_received.size() >= expected; }, kEventDeadlineMs));
        ASSERT_EQ(g_received.size(), expected);
        // The call's own answer comes last: the link is up by then.
        for (size_t i = 0; i < g_received.size(); ++i)
            EXPECT_EQ(g_received[i].linkCode, i % 2 == 0 && i < 20 ? 255 : 11) << callFollows << " " << i;
    }
}

TEST_F(KvClientTest, CallsFromAnotherThreadWhileTheMainThreadReadsMessages)
{
    startServer();
    ASSERT_EQ(connect(), 1);
    constexpr int Calls = 50;
    std::atomic<int> answered{0};
    std::atomic<bool> done{false};
    std::thread caller([&] {
        for (int i = 0; i < Calls; ++i)
            answered += Kv_TQModule_LinkStatus(1, 2, 1);
        done = true;
    });
    // Another port's link flaps meanwhile, so messages come between the calls and during them.
    for (int i = 0; i < 20; ++i)
        server->setLinkUp(2, 2, i % 2 == 1);
    const bool finished = QTest::qWaitFor([&] { return done.load(); }, kEventDeadlineMs);
    caller.join();
    ASSERT_TRUE(finished);
    EXPECT_EQ(answered, Calls);
    // The inventory with the answer of the call inside it, one answer a call, and the flaps.
    const size_t expected = 2 + Calls + 20;
    ASSERT_TRUE(QTest::qWaitFor([&] { return g_received.size() >= expected; }, kEventDeadlineMs));
    EXPECT_EQ(g_received.size(), expected);
    for (const Received &received : g_received)
        EXPECT_TRUE(received.onMainThread);
}

namespace {

// A server that answers the greeting, then sends a message larger than one read in pieces, then a
// frame longer than the protocol allows.
class PiecewiseServer
{
public:
    static constexpr uint32_t MessageLength = 20000;

    PiecewiseServer()
    {
        const LoopbackListener listener = listenOnLoopback(1);
        m_listener = listener.fd;
        port = listener.port;
        m_thread = std::thread([this] { serve(); });
    }
    ~PiecewiseServer()
    {
        sendOversizedFrame();
        // Ends the wait for a connection or for the client to close it.
        ::shutdown(m_listener, SHUT_RDWR);
        if (m_peer >= 0)
            ::shutdown(m_peer, SHUT_RDWR);
        m_thread.join();
        if (m_peer >= 0)
            ::close(m_peer);
        ::close(m_listener);
    }
    void sendOversizedFrame() { m_oversized.release(); }

    uint16_t port = 0;

private:
    void serve()
    {
        const int peer = ::accept(m_listener, nullptr, nullptr);
        if (peer < 0)
            return;
        m_peer = peer;
        uint8_t hello[14];
        size_t got = 0;
        while (got < sizeof hello) {
            const ssize_t part = ::recv(peer, hello + got, sizeof hello - got, 0);
            if (part <= 0)
                break;
            got += static_cast<size_t>(part);
        }
        std::vector<uint8_t> out;
        KvProtocol::Writer(out).u32(7).u8(uint8_t(KvProtocol::FrameKind::Reply)).bytes(hello + 6, 4).u16(1);
        KvProtocol::Writer(out).u32(1 + MessageLength).u8(uint8_t(KvProtocol::FrameKind::Message));
        std::vector<uint8_t> message(MessageLength, 0);
        KvProtocol::writeBigEndian16(message.data(), KvProtocol::MsgClientCount);
        out.insert(out.end(), message.begin(), message.end());
        // The reply with the message's first bytes, then the rest of it a little later.
        const size_t firstPart = 7 + 4 + 3;
        ::send(peer, out.data(), firstPart, MSG_NOSIGNAL);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ::send(peer, out.data() + firstPart, out.size() - firstPart, MSG_NOSIGNAL);
        m_oversized.acquire();
        std::vector<uint8_t> oversized;
        KvProtocol::Writer(oversized)
            .u32(KvProtocol::MaxFrameSize + 1)
            .u8(uint8_t(KvProtocol::FrameKind::Message));
        ::send(peer, oversized.data(), oversized.size(), MSG_NOSIGNAL);
        // Holds the connection open until the client closes it or the test ends.
        uint8_t rest[64];
        while (::recv(peer, rest, sizeof rest, 0) > 0) {
        }
    }

    int m_listener = -1;
    std::atomic<int> m_peer{-1};
    std::thread m_thread;
    std::counting_semaphore<2> m_oversized{0};
};

} // namespace

TEST_F(KvClientTest, FramesSplitAcrossReadsArriveWholeAndAnOversizedFrameBreaksTheConnection)
{
    PiecewiseServer piecewise;
    KvClient::instance().setServerPort(piecewise.port);
    ASSERT_EQ(connect(), 1);
    ASSERT_TRUE(QTest::qWaitFor([] { return !g_received.empty(); }, kEventDeadlineMs));
    EXPECT_EQ(g_received[0].code, KvProtocol::MsgClientCount);
    EXPECT_EQ(g_received[0].length, PiecewiseServer::MessageLength);
    EXPECT_TRUE(KvClient::instance().isConnected());
    piecewise.sendOversizedFrame();
    EXPECT_TRUE(QTest::qWaitFor([] { return !KvClient::instance().isConnected(); }, kEventDeadlineMs));
    EXPECT_EQ(g_received.size(), 1u);
}

// At once: before the reply timeout, a long one that no machine is slow enough to reach, so not by it.
TEST_F(KvClientTest, NoServerGivesZeroAtOnce)
{
    KvClient::instance().setServerPort(freePort());
    KvClient::instance().setReplyTimeout(kPatientReplyTimeout);
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(Kv_SYS_QueryNumOfClient(), 0); // not connected
    EXPECT_EQ(connect(), 0);                 // refused
    const char badAddress[32] = "not an address";
    EXPECT_EQ(Kv_SYS_ConnectToServer(badAddress), 0);
    EXPECT_LT(elapsed.elapsed(), kPatientReplyTimeout.count());
    EXPECT_EQ(Kv_SYS_TerminateProcess(), 1);
    EXPECT_EQ(Kv_SYS_TerminateProcess(), 1); // harmless twice
}

// The call gives up when its reply timeout has passed, not before.
TEST_F(KvClientTest, ServerThatNeverAnswersTimesOut)
{
    SilentServer silent;
    KvClient::instance().setServerPort(silent.port);
    KvClient::instance().setReplyTimeout(std::chrono::milliseconds(200));
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(connect(), 0); // the greeting is never answered
    EXPECT_GE(elapsed.elapsed(), 190);
    EXPECT_TRUE(KvClient::instance().lastCallTimedOut());
    EXPECT_FALSE(KvClient::instance().isConnected());
}

// The connection's end ends the greeting's call, not its reply timeout.
TEST_F(KvClientTest, ServerDyingDuringACallEndsItAtOnce)
{
    const LoopbackListener listener = listenOnLoopback(1);
    ASSERT_GE(listener.fd, 0);
    KvClient::instance().setServerPort(listener.port);
    KvClient::instance().setReplyTimeout(kPatientReplyTimeout);
    // The server takes the greeting's request, then ends without answering it.
    std::thread dying([&] {
        const int peer = ::accept(listener.fd, nullptr, nullptr);
        uint8_t request[14];
        ::recv(peer, request, sizeof request, MSG_WAITALL);
        ::close(peer);
    });
    EXPECT_EQ(connect(), 0);
    EXPECT_TRUE(KvClient::instance().lastCallUnanswered()) << "the request went out";
    EXPECT_FALSE(KvClient::instance().lastCallTimedOut());
    dying.join();
    ::close(listener.fd);
}

TEST_F(KvClientTest, CallWaitingWhenTheServerDiesReturnsZero)
{
    startServer();
    ASSERT_EQ(connect(), 1);
    server->dropClients();
    EXPECT_TRUE(QTest::qWaitFor([] { return !KvClient::instance().isConnected(); }, kEventDeadlineMs));
    EXPECT_EQ(Kv_TQModule_LinkStatus(1, 2, 1), 0);
    ASSERT_EQ(connect(), 1); // a new connection works
    EXPECT_EQ(Kv_TQModule_LinkStatus(1, 2, 1), 1);
}

// A call whose request the server took, its answer lost with the connection, may have been done; an answered
// call, or one made once the server had closed the connection (before the client noticed), is in no doubt.
TEST_F(KvClientTest, TellsACallWhoseAnswerWasLostWithTheConnection)
{
    startServer();
    ASSERT_EQ(connect(), 1);
    EXPECT_EQ(Kv_TQModule_LinkStatus(1, 2, 1), 1);
    EXPECT_FALSE(KvClient::instance().lastCallUnanswered());
    ASSERT_TRUE(server->dropAfterCall("Kv_TQModule_LinkStatus", 1));
    EXPECT_EQ(Kv_TQModule_LinkStatus(1, 2, 1), 0);
    EXPECT_TRUE(KvClient::instance().lastCallUnanswered());

    ASSERT_EQ(connect(), 1);
    server->dropClients();
    // The server closes the connection; no event is handled here, so the client has not noticed it yet.
    for (QDeadlineTimer deadline(kEventDeadlineMs); server->clientCount() != 0 && !deadline.hasExpired();)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(server->clientCount(), 0);
    EXPECT_EQ(Kv_TQModule_LinkStatus(1, 2, 1), 0);
    EXPECT_FALSE(KvClient::instance().lastCallUnanswered());
}

TEST_F(KvClientTest, TerminateServerEndsTheServer)
{
    startServer();
    ASSERT_EQ(connect(), 1);
    EXPECT_EQ(Kv_SYS_TerminateServer(), 1);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !server->isRunning(); }, kEventDeadlineMs));
    EXPECT_EQ(Kv_SYS_QueryNumOfClient(), 0);
}

TEST_F(KvClientTest, BlocksOfWrongSizeOrUnknownPortsFail)
{
    startServer();
    ASSERT_EQ(connect(), 1);
    EXPECT_EQ(KvClient::instance().call(KvProtocol::Op::Kv_SetupGroup, std::vector<uint8_t>(20)), 0);
    EXPECT_EQ(Kv_TQModule_BoardStatus(1, 15, 1), 0);
    EXPECT_EQ(Kv_TQModule_BoardStatus(2, 2, 1), 0);
    UtPortSet unknown{1, {0, 0, 0, 0x80000000u}};
    EXPECT_EQ(Kv_LockPortStatus(unknown), 0);
    KvGroupBlock group{};
    group.Ports.Chassis = 1;
    group.Flag = 1;
    EXPECT_EQ(Kv_SetupGroup(group), 1);
    EXPECT_EQ(Kv_QMC4_GlobalCmd_ClearTS(1, 0xF, 0), 1);
    EXPECT_EQ(Kv_QMC2_GlobalCmd_ClearTS(1, 0xF), 0); // another controller family
}

TEST_F(KvClientTest, ServerProgramOnLoopback)
{
    const uint16_t port = freePort();
    QProcess program;
    program.setProgram(besideTestProgram(QStringLiteral("KvServerAP")));
    program.setArguments({QStringLiteral("--port"), QString::number(port)});
    program.setChildProcessModifier([] {});
    program.start();
    ASSERT_TRUE(program.waitForStarted(kEventDeadlineMs));
    ASSERT_TRUE(program.waitForReadyRead(kEventDeadlineMs)) << "the server announces its port";
    KvClient::instance().setServerPort(port);
    EXPECT_EQ(connect(), 1);
    EXPECT_TRUE(QTest::qWaitFor([] { return !g_received.empty(); }, kEventDeadlineMs));
    EXPECT_EQ(Kv_SYS_TerminateServer(), 1);
    EXPECT_TRUE(program.waitForFinished(kEventDeadlineMs));
    EXPECT_EQ(program.exitCode(), 0);
}

TEST_F(KvClientTest, ServerProgramKilledThenStartedAgain)
{
    const uint16_t port = freePort();
    KvClient::instance().setServerPort(port);
    KvClient::instance().setReplyTimeout(kPatientReplyTimeout);
    auto startProgram = [port](QProcess &program) {
        program.start(besideTestProgram(QStringLiteral("KvServerAP")),
                      {QStringLiteral("--port"), QString::number(port)});
        return program.waitForStarted(kEventDeadlineMs) && program.waitForReadyRead(kEventDeadlineMs);
    };
    QProcess first;
    ASSERT_TRUE(startProgram(first));
    ASSERT_EQ(connect(), 1);
    first.kill();
    ASSERT_TRUE(first.waitForFinished(kEventDeadlineMs));
    EXPECT_EQ(Kv_SYS_QueryNumOfClient(), 0);
    EXPECT_FALSE(KvClient::instance().lastCallTimedOut()) << "the connection's end, not the reply timeout";

    QProcess second;
    ASSERT_TRUE(startProgram(second));
    EXPECT_EQ(connect(), 1);
    EXPECT_EQ(Kv_SYS_QueryNumOfClient(), 1);
    Kv_SYS_TerminateServer();
    EXPECT_TRUE(second.waitForFinished(kEventDeadlineMs));
}

TEST_F(KvClientTest, ServerPortVariableThatNamesNoPortIsNotReplacedByTheDefault)
{
    const struct
    {
        const char *text;
        uint16_t port;
    } cases[] = {{"6000", 6000}, {"notanumber", 0}, {"-1", 0}, {"0", 0}, {"70000", 0}, {"5168x", 0}, {"", 0}};
    for (const auto &each : cases) {
        qputenv("KV_SERVER_PORT", each.text);
        EXPECT_EQ(KvClient::instance().serverPort(), each.port) << each.text;
    }
    qputenv("KV_SERVER_PORT", "notanumber");
    EXPECT_EQ(connect(), 0);
    qunsetenv("KV_SERVER_PORT");
    EXPECT_EQ(KvClient::instance().serverPort(), KvProtocol::DefaultPort);
}

namespace {

// A server that answers the greeting, may send bytes of its own, answers the requests that follow as
// scripted, and holds the connection until the client ends it.
class ScriptedServer
{
public:
    using Answer = std::function<std::vector<uint8_t>(uint32_t sequence)>;
    struct Script
    {
        // Sent when sendEarly() asks, after the greeting, made from the sequence number the next request
        // will carry.
        Answer early = {};
        bool closeAfterEarly = false; // then the server ends its side of the connection
        // One for each request after the greeting, made from its sequence number; an empty one answers
        // nothing.
        std::vector<Answer> answers = {};
    };

    explicit ScriptedServer(Script script) : m_script(std::move(script))
    {
        const LoopbackListener listener = listenOnLoopback(1);
        m_listener = listener.fd;
        port = listener.port;
        m_thread = std::thread([this] { serve(); });
    }
    ~ScriptedServer()
    {
        m_sendEarly.release(); // in case the test ended before it asked
        ::shutdown(m_listener, SHUT_RDWR);
        if (m_peer >= 0)
            ::shutdown(m_peer, SHUT_RDWR);
        m_thread.join();
        if (m_peer >= 0)
            ::close(m_peer);
        ::close(m_listener);
    }
    // True once the client ended the connection.
    bool clientEnded() const { return m_clientEnded; }
    // Has the server send its early bytes; true once the client's side has received them.
    bool sendEarly()
    {
        m_sendEarly.release();
        return m_earlyReceived.try_acquire_for(std::chrono::milliseconds(kEventDeadlineMs));
    }

    uint16_t port = 0;

private:
    bool readAll(uint8_t *data, size_t size) const
    {
        while (size > 0) {
            const ssize_t part = ::recv(m_peer, data, size, 0);
            if (part <= 0)
                return false;
            data += part;
            size -= static_cast<size_t>(part);
        }
        return true;
    }
    // The sequence number of the next request, 0 when the connection ends first.
    uint32_t readRequest() const
    {
        uint8_t length[4];
        if (!readAll(length, 4))
            return 0;
        std::vector<uint8_t> body(KvProtocol::Reader(length, 4).u32());
        if (body.size() < 6 || !readAll(body.data(), body.size()))
            return 0;
        return KvProtocol::Reader(body.data() + 2, 4).u32();
    }
    void send(const std::vector<uint8_t> &bytes) const
    {
        ::send(m_peer, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
    // Waits until the client's side has acknowledged all that was sent, the end of this side included.
    void waitUntilReceived() const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventDeadlineMs);
        int unacknowledged = 0;
        while (::ioctl(m_peer, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged > 0 &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void serve()
    {
        m_peer = ::accept(m_listener, nullptr, nullptr);
        if (m_peer < 0)
            return;
        const uint32_t greeting = readRequest();
        std::vector<uint8_t> reply;
        KvProtocol::Writer(reply).u32(7).u8(uint8_t(KvProtocol::FrameKind::Reply)).u32(greeting).u16(1);
        send(reply);
        if (m_script.early) {
            m_sendEarly.acquire();
            send(m_script.early(greeting + 1));
            if (m_script.closeAfterEarly)
                ::shutdown(m_peer, SHUT_WR);
            waitUntilReceived();
            m_earlyReceived.release();
        }
        for (const Answer &answer : m_script.answers) {
            const uint32_t sequence = readRequest();
            if (sequence == 0)
                break;
            if (answer && !m_script.closeAfterEarly)
                send(answer(sequence));
        }
        uint8_t rest[64];
        while (::recv(m_peer, rest, sizeof rest, 0) > 0) {
        }
        m_clientEnded = true;
    }

    Script m_script;
    std::counting_semaphore<2> m_sendEarly{0};
    std::binary_semaphore m_earlyReceived{0};
    int m_listener = -1;
    std::atomic<int> m_peer{-1};
    std::atomic<bool> m_clientEnded{false};
    std::thread m_thread;
};

std::vector<uint8_t> serverFrame(KvProtocol::FrameKind kind, const std::vector<uint8_t> &body)
{
    std::vector<uint8_t> frame;
    KvProtocol::Writer(frame)
        .u32(uint32_t(1 + body.size()))
        .u8(uint8_t(kind))
        .bytes(body.data(), body.size());
    return frame;
}

std::vector<uint8_t> replyBody(uint32_t sequence, uint16_t result)
{
    std::vector<uint8_t> body;
    KvProtocol::Writer(body).u32(sequence).u16(result);
    return body;
}

} // namespace

TEST_F(KvClientTest, MalformedAnswerOrFloodEndsTheConnectionAndTheCallAtOnce)
{
    using KvProtocol::FrameKind;
    // The flood is made once, in place: copying tens of megabytes costs a slow build more than the client's
    // reading of them does.
    std::vector<uint8_t> flood;
    {
        std::vector<uint8_t> message(60'000, 0);
        KvProtocol::writeBigEndian16(message.data(), KvProtocol::MsgPortCounters);
        const std::vector<uint8_t> one = serverFrame(FrameKind::Message, message);
        const size_t frames = KvClient::MaxQueuedBytes / one.size() + 2;
        flood.reserve(frames * one.size() + 64); // and the reply
        for (size_t frame = 0; frame < frames; ++frame)
            flood.insert(flood.end(), one.begin(), one.end());
    }
    const struct
    {
        const char *name;
        ScriptedServer::Answer answer;
    } cases[] = {
        {"frame of an unknown kind",
         [](uint32_t) {
             return serverFrame(FrameKind(3), {0, 1, 2, 3, 4, 5});
         }},
        {"reply too short",
         [](uint32_t) {
             return serverFrame(FrameKind::Reply, {1, 0, 0});
         }},
        {"reply to a request never sent",
         [](uint32_t sequence) { return serverFrame(FrameKind::Reply, replyBody(sequence + 5, 1)); }},
        {"message without a code", [](uint32_t) { return serverFrame(FrameKind::Message, {0x01}); }},
        {"messages beyond the queue's bound, then the reply",
         [&flood](uint32_t sequence) { // the case's one call takes the flood
             const std::vector<uint8_t> reply = serverFrame(FrameKind::Reply, replyBody(sequence, 1));
             flood.insert(flood.end(), reply.begin(), reply.end());
             return std::move(flood);
         }},
    };
    for (const auto &each : cases) {
        ScriptedServer scripted({.answers = {each.answer}});
        KvClient::instance().setServerPort(scripted.port);
        KvClient::instance().setReplyTimeout(std::chrono::milliseconds(kEventDeadlineMs));
        ASSERT_EQ(connect(), 1) << each.name;
        EXPECT_EQ(Kv_TQModule_LinkStatus(1, 2, 1), 0) << each.name;
        EXPECT_FALSE(KvClient::instance().lastCallTimedOut()) << each.name << ": ended by the reply timeout";
        EXPECT_FALSE(KvClient::instance().isConnected()) << each.name;
        EXPECT_TRUE(QTest::qWaitFor([&] { return scripted.clientEnded(); }, kEventDeadlineMs)) << each.name;
        Kv_SYS_TerminateProcess();
    }
}

// An answer is taken once, and only for a request that went out: any other breaks the connection, and the
// loss is told. A call reads what came before it first, so that a close is acted on after the messages
// that came before it. A frame left half sent when a call gives up breaks the connection: the stream is
// out of step.
TEST_F(KvClientTest, TakesOnlyAnswersToItsOwnRequestsOnceAndReadsWhatCameBeforeACall)
{
    using KvProtocol::FrameKind;
    const auto reply = [](uint32_t sequence, uint16_t result) {
        return serverFrame(FrameKind::Reply, replyBody(sequence, result));
    };
    const auto answer = [reply](uint16_t result) -> ScriptedServer::Answer {
        return [reply, result](uint32_t sequence) { return reply(sequence, result); };
    };
    const auto joined = [](std::vector<uint8_t> first, const std::vector<uint8_t> &second) {
        first.insert(first.end(), second.begin(), second.end());
        return first;
    };
    std::vector<uint8_t> clientCount(4, 0);
    KvProtocol::writeBigEndian16(clientCount.data(), KvProtocol::MsgClientCount);
    struct Call
    {
        bool givesUp; // after a short reply timeout, not waiting for the server
        uint16_t result;
        bool unanswered;
    };
    const struct
    {
        const char *name;
        ScriptedServer::Script script;
        std::vector<Call> calls;
        bool lost;       // the connection breaks, which is told once
        size_t messages; // delivered
    } cases[] = {
        {"two answers to one call in one read",
         {.answers = {[&](uint32_t sequence) { return joined(reply(sequence, 11), reply(sequence, 99)); }}},
         {{false, 11, false}},
         true,
         0},
        {"an answer numbered for the next call, before that call",
         {.early = answer(66), .answers = {answer(12)}},
         {{false, 0, false}},
         true,
         0},
        {"the greeting's answer again, before the next call",
         {.early = [&](uint32_t next) { return reply(next - 1, 1); }, .answers = {answer(12)}},
         {{false, 0, false}},
         true,
         0},
        {"a message, then the server's close, before a call",
         {.early = [&](uint32_t) { return serverFrame(FrameKind::Message, clientCount); },
          .closeAfterEarly = true},
         {{false, 0, false}},
         true,
         1},
        {"half a frame that never ends, then the answer to the next call",
         {.early =
              [&](uint32_t next) {
                  std::vector<uint8_t> half = reply(next, 1);
                  half.resize(5);
                  return half;
              },
          .answers = {{}, answer(12)}},
         {{true, 0, true}, {false, 0, false}},
         true,
         0},
        {"an answer after its call gave up, with the next call's",
         {.answers = {{},
                      [&](uint32_t sequence) {
                          return joined(reply(sequence - 1, 11), reply(sequence, 12));
                      }}},
         {{true, 0, true}, {false, 12, false}},
         false,
         0},
    };
    constexpr std::chrono::milliseconds waitsForTheServer{kEventDeadlineMs};
    for (const auto &each : cases) {
        g_received.clear();
        int told = 0;
        KvClient::instance().setBrokenCallback([&told] { ++told; });
        ScriptedServer scripted(each.script);
        KvClient::instance().setServerPort(scripted.port);
        KvClient::instance().setReplyTimeout(waitsForTheServer);
        ASSERT_EQ(connect(), 1) << each.name;
        // No event is handled until the calls: they are the first to read what the server sent.
        if (each.script.early) {
            ASSERT_TRUE(scripted.sendEarly()) << each.name;
        }
        for (const Call &call : each.calls) {
            KvClient::instance().setReplyTimeout(call.givesUp ? std::chrono::milliseconds(200)
                                                              : waitsForTheServer);
            EXPECT_EQ(Kv_TQModule_LinkStatus(1, 2, 1), call.result) << each.name;
            EXPECT_EQ(KvClient::instance().lastCallUnanswered(), call.unanswered) << each.name;
        }
        EXPECT_EQ(KvClient::instance().isConnected(), !each.lost) << each.name;
        EXPECT_EQ(told, each.lost ? 1 : 0) << each.name;
        if (each.messages > 0) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return g_received.size() >= each.messages; }, kEventDeadlineMs))
                << each.name;
        }
        EXPECT_EQ(g_received.size(), each.messages) << each.name;
        Kv_SYS_TerminateProcess();
        KvClient::instance().setBrokenCallback(nullptr);
    }
}
