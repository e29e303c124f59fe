// Frames the simulator records for the engineer: read back with a reader of the capture format
// written here, apart from the simulator's writer.
#include "SimTestKit.h"
#include "common/CaptureReadBack.h"
#include "common/EventDeadline.h"
#include "common/FileSizeLimit.h"
#include "common/LoopbackListener.h"
#include "common/TestFiles.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <netinet/in.h>
#include <set>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

using namespace SimTestKit;
using namespace CaptureReadBack;

namespace {

// A loopback port nobody listens on.
uint16_t freePort()
{
    const LoopbackListener listener = listenOnLoopback(1);
    ::close(listener.fd);
    return listener.port;
}

// Starts the server program recording into the capture file, connects to it, patient with its answers,
// and locks port 2/1.
void startRecordingProgram(QProcess &program, const QString &capture, const QStringList &moreArguments = {})
{
    const uint16_t port = freePort();
    program.start(besideTestProgram(QStringLiteral("KvServerAP")),
                  QStringList{QStringLiteral("--port"), QString::number(port), QStringLiteral("--pcap"),
                              capture, QStringLiteral("--time-scale"), QStringLiteral("0")} +
                      moreArguments);
    ASSERT_TRUE(program.waitForStarted(kEventDeadlineMs));
    ASSERT_TRUE(program.waitForReadyRead(kEventDeadlineMs)) << program.readAllStandardError().toStdString();
    Kv_SYS_Init(nullptr, 0xFF);
    KvClient::instance().setServerPort(port);
    KvClient::instance().setReplyTimeout(kPatientReplyTimeout);
    const char address[32] = "127.0.0.1";
    ASSERT_EQ(Kv_SYS_ConnectToServer(address), 1);
    ASSERT_EQ(Kv_LockPortStatus({1, {1, 0, 0, 0}}), 1);
}

class SimRecordingTest : public SimFixture
{
protected:
    static constexpr uint32_t Group = 0xEF010101; // 239.1.1.1

    // The host (2,2) joins the group, and the device forwards it from then on.
    Bytes joinHost()
    {
        const Bytes join = igmpV2(0x16, portMac(2, 2), ip(10, 0, 0, 2), Group);
        EXPECT_EQ(sendNic({2, 2}, join), 1);
        advance(10 * Ms);
        return join;
    }

    // Starts the simulator recording into a FIFO made in `folder`, which the test holds open for reading
    // (without waiting for a writer) and reads as it chooses: the reading end, or -1 when it cannot be had.
    int startRecordingIntoFifo(const QTemporaryDir &folder, const QString &name)
    {
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        EXPECT_EQ(::mkfifo(path.constData(), 0600), 0);
        const int reader = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        SimConfig config;
        config.pcapFile = path.toStdString();
        start(config);
        return reader;
    }

    // Waits until the capture file holds everything recorded so far, however far behind a busy machine left
    // its writer: the host (2,3) joins another group, and the writer keeps the order of the frames, so once
    // that join is the file's last frame, every frame recorded before it is in the file too.
    void waitUntilWritten(const QString &path)
    {
        const Bytes marker = igmpV2(0x16, portMac(2, 3), ip(10, 0, 0, 3), ip(239, 9, 9, 9));
        ASSERT_EQ(sendNic({2, 3}, marker), 1);
        const auto holdsMarker = [&] {
            const Capture written = readCapture(path);
            return written.valid && !written.packets.empty() && written.packets.back().data == marker;
        };
        for (QDeadlineTimer deadline(kEventDeadlineMs); !holdsMarker();) {
            ASSERT_FALSE(deadline.hasExpired()) << "the recorded frames never reached the file";
            QTest::qWait(100);
        }
    }

    // A join the host (2,1) sends through the server program: one recorded frame.
    static Bytes programJoin() { return igmpV2(0x16, portMac(2, 1), ip(10, 0, 0, 1), ip(239, 1, 1, 1)); }

    // Asks the server program to end, and waits until it has.
    static void endRecordingProgram(QProcess &program)
    {
        EXPECT_EQ(Kv_SYS_TerminateServer(), 1);
        ASSERT_TRUE(program.waitForFinished(kEventDeadlineMs));
    }

    // The source (2,1) sends the group 100-byte frames, counted rather than one by one.
    void sendCountedData(uint64_t frames)
    {
        ASSERT_TRUE(addEntry({2, 1}, multicastData(portMac(2, 1), ip(10, 0, 0, 1), Group, 100), 96, 100));
        ASSERT_EQ(startTx({2, 1}, 0, 0, frames, 1), 1);
        advance(200 * Ms);
    }
};

} // namespace

TEST_F(SimRecordingTest, SentAndDeliveredFramesLandInTheCaptureFile)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("wire.pcapng");
    SimConfig config;
    config.pcapFile = path.toStdString();
    config.pcapFrameLimit = 20;
    start(config);
    const Port source{2, 1};
    const Bytes join = joinHost();
    const Bytes data = multicastData(portMac(2, 1), ip(10, 0, 0, 1), Group, 100);
    ASSERT_TRUE(addEntry(source, data, 96, 100));
    ASSERT_EQ(startTx(source, 0, 0, 3, 1), 1); // sent frame by frame
    advance(1 * Ms);
    ASSERT_NO_FATAL_FAILURE(sendCountedData(100'000));
    EXPECT_TRUE(logHas("capture file limit of 20 frames reached"));
    TearDown(); // the server closes the file

    const Capture capture = readCapture(path);
    ASSERT_TRUE(capture.valid);
    ASSERT_EQ(capture.interfaces.size(), 12u);
    EXPECT_EQ(capture.interfaces[1], "port 2/2");
    ASSERT_EQ(capture.packets.size(), 20u);
    // The join leaves the host and goes nowhere else (no router port).
    EXPECT_EQ(capture.packets[0].interface, 1u);
    EXPECT_EQ(capture.packets[0].flags, 2u);
    EXPECT_EQ(capture.packets[0].data, join);
    // Each data frame: sent by the source, then delivered to the host a little later.
    for (size_t i = 1; i + 1 < capture.packets.size(); i += 2) {
        SCOPED_TRACE(i);
        const Packet &sent = capture.packets[i], &delivered = capture.packets[i + 1];
        EXPECT_EQ(sent.interface, 0u);
        EXPECT_EQ(sent.flags, 2u);
        EXPECT_EQ(delivered.interface, 1u);
        EXPECT_EQ(delivered.flags, 1u);
        EXPECT_EQ(sent.data, data);
        EXPECT_EQ(delivered.data, data);
        EXPECT_GT(delivered.nanoseconds, sent.nanoseconds);
        EXPECT_GE(sent.nanoseconds, 10'000'000u);
    }
}

// A device that forwards 64-byte multicast at 60 % of the line rate drops frames spread through a counted
// run, not at its end: the capture file delivers every frame while the host's queue fills (its 64 KiB,
// 0.4 of a frame more each frame: 2,560 frames), then 3 of every 5 frames sent, the run's last among them,
// and as many as the host counts.
TEST_F(SimRecordingTest, AnOverloadedDeviceDeliversFramesSpreadThroughTheRun)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("overload.pcapng");
    SimConfig config;
    config.pcapFile = path.toStdString();
    config.device.smallFrameForwardingPercent = 60;
    start(config);
    joinHost();
    const Port source{2, 1}, host{2, 2};
    const Bytes data = multicastData(portMac(2, 1), ip(10, 0, 0, 1), Group, 64);
    ASSERT_TRUE(addEntry(source, data, 96, 100));
    constexpr uint64_t Sent = 10'000; // at line rate, counted
    ASSERT_EQ(startTx(source, 0, 0, Sent, 1), 1);
    advance(20 * Ms);
    const uint64_t counted = streams(host).rx.at(0);
    ASSERT_NO_FATAL_FAILURE(waitUntilWritten(path));
    TearDown(); // the server closes the file

    const Capture capture = readCapture(path);
    ASSERT_TRUE(capture.valid);
    // Each frame sent, and whether the host's copy follows it, a fixed latency later.
    std::vector<bool> delivered;
    std::set<uint64_t> latencies;
    uint64_t sentAt = 0;
    for (const Packet &packet : capture.packets) {
        if (packet.data != data)
            continue;
        if (packet.interface == 0 && packet.flags == 2) {
            delivered.push_back(false);
            sentAt = packet.nanoseconds;
        } else {
            ASSERT_EQ(packet.interface, 1u);
            ASSERT_FALSE(delivered.empty() || delivered.back()) << "a copy follows its own frame";
            delivered.back() = true;
            latencies.insert(packet.nanoseconds - sentAt);
        }
    }
    ASSERT_EQ(delivered.size(), Sent);
    EXPECT_EQ(uint64_t(std::count(delivered.begin(), delivered.end(), true)), counted);
    constexpr uint64_t Whole = 2560;
    EXPECT_EQ(counted, Whole + (Sent - Whole) * 60 / 100);
    EXPECT_EQ(latencies.size(), 1u);
    EXPECT_EQ(std::count(delivered.begin(), delivered.begin() + Whole, true), long(Whole));
    for (size_t from = Whole; from + 5 <= delivered.size(); ++from)
        ASSERT_EQ(std::count(delivered.begin() + long(from), delivered.begin() + long(from + 5), true), 3)
            << "frames " << from << " to " << from + 4;
    EXPECT_TRUE(delivered.back());
}

namespace {

struct RecordedCutCase
{
    const char *name;
    int64_t step;       // nanoseconds of simulated time; 0: one stretch
    uint64_t sent;      // at line rate
    uint64_t delivered; // 60 % forwarded and the 1,024 frames the queue holds, a thousandth of them lost
};

class RecordedCuts : public SimRecordingTest, public testing::WithParamInterface<RecordedCutCase>
{
};

void PrintTo(const RecordedCutCase &c, std::ostream *out)
{
    *out << c.name;
}

} // namespace

// A device that forwards 64-byte multicast at 60 % of the line rate and loses a frame in a thousand: however
// the time is cut, and also for a run short enough to go frame by frame, the capture file delivers the host
// exactly the frames its counters count, and the capture's first frame is the file's first copy delivered.
TEST_P(RecordedCuts, TheCaptureFileDeliversWhatTheCountersCount)
{
    const RecordedCutCase &c = GetParam();
    QTemporaryDir folder;
    const QString path = folder.filePath("lossy.pcapng");
    SimConfig config;
    config.pcapFile = path.toStdString();
    config.device.smallFrameForwardingPercent = 60;
    config.device.lossPpm = 1000;
    start(config);
    joinHost();
    const Port source{2, 1}, host{2, 2};
    // Two entries that count alike: one flow, whose delivered frames the entries share.
    const Bytes first = multicastData(portMac(2, 1), ip(10, 0, 0, 1), Group, 64, 0x40);
    const Bytes second = multicastData(portMac(2, 1), ip(10, 0, 0, 1), Group, 64, 0x41);
    ASSERT_TRUE(addEntry(source, first, 96, 100));
    ASSERT_TRUE(addEntry(source, second, 96, 100));
    UtRxCaptureBlock block;
    std::memset(&block, 0xFF, sizeof block);
    block.Port = {1, host.card, host.port};
    block.MacFilter = 0x5E010101; // the group's address
    block.Flags = 0x00100000;     // the first frame
    ASSERT_EQ(Kv_TQModule_StartRxCapture(1, host.card, host.port, block), 1);
    // The host's stamps count from a request before the run's start.
    ASSERT_EQ(Kv_QMC4_GlobalCmd_ClearTS(1, 1u << 1, 0), 1);
    ASSERT_EQ(startTx(source, 0, 1, c.sent, 1), 1);
    advanceInSteps(15 * Ms, c.step);
    discardMessages();
    ASSERT_EQ(Kv_TQModule_StopRxCapture(1, host.card, host.port), 1);
    const auto stamp = message(KvProtocol::MsgRxTimestamp, host);
    ASSERT_TRUE(stamp);
    const uint64_t counted = streams(host).rx.at(0);
    ASSERT_NO_FATAL_FAILURE(waitUntilWritten(path));
    TearDown(); // the server closes the file

    const Capture capture = readCapture(path);
    ASSERT_TRUE(capture.valid);
    std::optional<uint64_t> runStart, firstDelivered;
    uint64_t sent = 0, delivered = 0;
    for (const Packet &packet : capture.packets) {
        if (packet.data != first && packet.data != second)
            continue;
        if (packet.interface == 0 && packet.flags == 2) {
            ++sent;
            runStart = runStart.value_or(packet.nanoseconds);
        } else {
            ASSERT_EQ(packet.interface, 1u);
            ++delivered;
            firstDelivered = firstDelivered.value_or(packet.nanoseconds);
        }
    }
    EXPECT_EQ(sent, c.sent);
    EXPECT_EQ(delivered, counted);
    EXPECT_NEAR(double(counted), double(c.delivered), 1);
    ASSERT_TRUE(runStart && firstDelivered);
    EXPECT_EQ(KvProtocol::readBigEndian16(stamp->data() + 26), 1);
    const uint64_t sinceClear = *firstDelivered - *runStart + SimChassis::RequestTime / 1000;
    EXPECT_EQ(KvProtocol::readBigEndian32(stamp->data() + 36), sinceClear / 40);
}

INSTANTIATE_TEST_SUITE_P(SimRecording, RecordedCuts,
                         testing::Values(RecordedCutCase{"InOneStretch", 0, 20'000, 13'011},
                                         RecordedCutCase{"InStepsOfTwoFrames", 1344, 20'000, 13'011},
                                         RecordedCutCase{"In5usSteps", 5000, 20'000, 13'011},
                                         RecordedCutCase{"SentFrameByFrame", 0, 4'096, 3'479}),
                         [](const testing::TestParamInfo<RecordedCutCase> &info) {
                             return std::string(info.param.name);
                         });

// Time moves with the requests: frames still to come when the last request was served are sent and
// recorded once the client leaves or the server shuts down, as a run's last leaves are.
TEST_F(SimRecordingTest, FramesDueWhenTheClientLeavesAreRecorded)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("leaves.pcapng");
    SimConfig config;
    config.pcapFile = path.toStdString();
    config.timeScale = 1;
    start(config, true);
    const Port host{2, 2};
    const Bytes leave = igmpV2(0x17, portMac(2, 2), ip(10, 0, 0, 2), ip(239, 1, 1, 1));
    ASSERT_TRUE(addEntry(host, leave, 10'000'000, 101)); // about 10 ms apart
    ASSERT_EQ(startTx(host, 0, 0, 3, 1), 1);
    QThread::msleep(100);
    TearDown(); // the client leaves without another request, then the server ends

    const Capture capture = readCapture(path);
    ASSERT_TRUE(capture.valid);
    const auto leaves =
        std::count_if(capture.packets.begin(), capture.packets.end(), [&](const Packet &packet) {
            return packet.flags == 2 && packet.interface == 1 && packet.data == leave;
        });
    EXPECT_EQ(leaves, 3);
}

TEST_F(SimRecordingTest, ServerProgramRecordsWhenAskedOnItsCommandLine)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("program.pcapng");
    QProcess program;
    ASSERT_NO_FATAL_FAILURE(startRecordingProgram(program, path));
    const Bytes join = programJoin();
    ASSERT_EQ(sendNic({2, 1}, join), 1);
    ASSERT_NO_FATAL_FAILURE(endRecordingProgram(program));

    const Capture capture = readCapture(path);
    ASSERT_TRUE(capture.valid);
    ASSERT_EQ(capture.packets.size(), 1u);
    EXPECT_EQ(capture.packets[0].data, join);
    EXPECT_EQ(capture.packets[0].interface, 0u);
}

// A disk that fills during a run: one line names the file and the reason, nothing more is recorded, the
// file keeps its whole frames, and the server serves on.
TEST_F(SimRecordingTest, AFullDiskStopsTheCaptureAfterItsLastWholeFrame)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("full.pcapng");
    constexpr qint64 Room = 16 * 1024; // the header and about a hundred frames
    const FileSizeLimit limit(Room);
    SimConfig config;
    config.pcapFile = path.toStdString();
    start(config);
    const Bytes join = joinHost();
    ASSERT_NO_FATAL_FAILURE(sendCountedData(100'000));
    const std::string stopped = "capture stopped: cannot write " + path.toStdString() + ": File too large";
    // The capture's writer meets the full disk after the answer: it is told within about a second.
    ASSERT_TRUE(QTest::qWaitFor([&] { return logLinesWith(stopped) > 0; }, kEventDeadlineMs));
    ASSERT_EQ(sendNic({2, 2}, join), 1);
    advance(10 * Ms);
    EXPECT_TRUE(logHas("NICModeSend -> 1"));
    EXPECT_EQ(logLinesWith(stopped), 1);
    TearDown();

    const Capture capture = readCapture(path);
    EXPECT_TRUE(capture.valid) << "the file ends within a frame";
    EXPECT_GT(capture.packets.size(), 10u);
    EXPECT_LE(QFileInfo(path).size(), Room);
}

// A request that makes many frames due is answered however slowly the capture file takes them: here a
// FIFO that the test reads only after the answer, so that the capture's writer waits on it all that time
// and an answer that waited for the file would never come. The file then gets every frame, unless the
// machine was so slow that the writer waited longer than a capture file is given: then the file was given
// up, told once, and what reached it is the capture's beginning.
TEST_F(SimRecordingTest, ARequestIsAnsweredWhileTheCaptureWaitsForItsFile)
{
    QTemporaryDir folder;
    const int reader = startRecordingIntoFifo(folder, QStringLiteral("slow.fifo"));
    ASSERT_GE(reader, 0);
    const Bytes join = joinHost();
    constexpr uint64_t Frames = 20'000; // each sent and delivered: megabytes, where the FIFO holds 64 KiB
    ASSERT_NO_FATAL_FAILURE(sendCountedData(Frames));
    std::this_thread::sleep_for(std::chrono::seconds(7));

    QByteArray written;
    std::promise<void> firstRead;
    std::thread drain([&] {
        ::fcntl(reader, F_SETFL, ::fcntl(reader, F_GETFL) & ~O_NONBLOCK);
        char chunk[65536];
        bool first = true;
        for (ssize_t got; (got = ::read(reader, chunk, sizeof chunk)) != 0;) {
            if (got > 0)
                written.append(chunk, got);
            else if (errno != EINTR)
                break;
            if (std::exchange(first, false))
                firstRead.set_value();
        }
        if (first)
            firstRead.set_value();
    });
    // Once the full FIFO is read from, the writer no longer waits: whether it gave the file up is settled.
    firstRead.get_future().wait();
    const long givenUp = logLinesWith("capture stopped");
    TearDown(); // the server closes the file once every frame is in it
    drain.join();
    ::close(reader);
    const QString copy = folder.filePath("slow.pcapng");
    QFile file(copy);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(written) == written.size());
    file.close();
    const Capture capture = readCapture(copy);
    ASSERT_FALSE(capture.packets.empty());
    EXPECT_EQ(capture.packets.front().data, join);
    if (givenUp) {
        EXPECT_EQ(givenUp, 1);
        EXPECT_LT(capture.packets.size(), 1 + 2 * Frames);
        return;
    }
    ASSERT_TRUE(capture.valid);
    ASSERT_EQ(capture.packets.size(), 1 + 2 * Frames);
    EXPECT_EQ(capture.packets.back().flags, 1u) << "the last frame delivered";
}

// Frames longer than a pipe takes whole or not at all (PIPE_BUF) go into a FIFO only while it surely has
// room for all of each: a FIFO whose reader holds it open and reads nothing until the server has ended
// then holds whole frames alone, to its end, and as many as surely fit: a pipe of 64 KiB is sixteen pages,
// the header and the join take one each, and each frame of 16,100 bytes four.
TEST_F(SimRecordingTest, AGivenUpFifoHoldsWholeFramesLongerThanAPipeTakesAtOnce)
{
    if (::sysconf(_SC_PAGESIZE) != 4096)
        GTEST_SKIP() << "a pipe's pages here are not of 4 KiB";
    QTemporaryDir folder;
    const int reader = startRecordingIntoFifo(folder, QStringLiteral("long.fifo"));
    ASSERT_GE(reader, 0);
    ASSERT_EQ(::fcntl(reader, F_SETPIPE_SZ, 64 * 1024), 64 * 1024);
    const Bytes join = joinHost();
    const Bytes data = multicastData(portMac(2, 1), ip(10, 0, 0, 1), Group, 16'100);
    ASSERT_TRUE(addEntry({2, 1}, data, 96, 100));
    ASSERT_EQ(startTx({2, 1}, 0, 0, 100, 1), 1);
    advance(200 * Ms);
    TearDown(); // the capture is given up within the time it is given at the end

    const QByteArray written = readToTheEnd(reader);
    ::close(reader);
    const Capture capture = parseCapture(written);
    EXPECT_TRUE(capture.valid) << "a block cut short after " << capture.packets.size() << " frames";
    ASSERT_EQ(capture.packets.size(), 1u + 3u);
    EXPECT_EQ(capture.packets.front().data, join);
    EXPECT_EQ(capture.packets.back().data.size(), data.size());
}

// Under a file size limit the capture's writes past it fail, as on a full disk: the system's signal for
// them (SIGXFSZ) does not end the server, which goes on serving and ends when asked. The frames still
// buffered then go out last: their failure is told on standard error without --verbose, and the file
// keeps its whole frames.
TEST_F(SimRecordingTest, ServerProgramOutlivesAFileSizeLimitOnItsCapture)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("limited.pcapng");
    constexpr rlim_t kLimit = 4096;
    QProcess program;
    program.setChildProcessModifier([] {
        rlimit limit = {};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = kLimit;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    ASSERT_NO_FATAL_FAILURE(startRecordingProgram(program, path));
    const Bytes join = programJoin();
    // Some ten times the limit of recorded frames.
    for (int frame = 0; frame < 400; ++frame)
        ASSERT_EQ(sendNic({2, 1}, join), 1) << frame;
    ASSERT_NO_FATAL_FAILURE(endRecordingProgram(program));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_LE(QFileInfo(path).size(), qint64(kLimit));
    const QString told = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_EQ(told.count(QStringLiteral("capture stopped: cannot write ") + path +
                         QStringLiteral(": File too large")),
              1)
        << told.toStdString();
    const Capture capture = readCapture(path);
    EXPECT_TRUE(capture.valid) << "the file ends within a frame";
    EXPECT_GT(capture.packets.size(), 0u);
}

namespace {

// Runs the server program to its end with the arguments; false when it does not end by itself (a server
// that serves) before the deadline of a wait for an event.
bool runServerProgramToItsEnd(QProcess &program, const QStringList &arguments)
{
    program.start(besideTestProgram(QStringLiteral("KvServerAP")), arguments);
    return program.waitForFinished(kEventDeadlineMs);
}

QByteArray recordedBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeWholeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

} // namespace

// A server that cannot listen (its port is taken) ends before it touches the capture file it was given.
TEST_F(SimRecordingTest, AServerThatCannotListenLeavesItsCaptureFileAlone)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("keep.pcapng");
    const QByteArray kept(4000, 'k');
    ASSERT_NO_FATAL_FAILURE(writeWholeFile(path, kept));
    const LoopbackListener taken = listenOnLoopback(1);
    ASSERT_GE(taken.fd, 0);
    QProcess program;
    ASSERT_TRUE(runServerProgramToItsEnd(
        program, {QStringLiteral("--port"), QString::number(taken.port), QStringLiteral("--pcap"), path}));
    ::close(taken.fd);
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_TRUE(program.readAllStandardError().contains("cannot listen: Address already in use"));
    EXPECT_EQ(recordedBytes(path), kept);
}

// A second server given the capture file a running one records to is refused, and the running one's
// recording stays whole: its frames before and after the refusal are all read back.
TEST_F(SimRecordingTest, ACaptureFileAnotherServerRecordsToIsRefusedAndKeptWhole)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("live.pcapng");
    QProcess recording;
    ASSERT_NO_FATAL_FAILURE(startRecordingProgram(recording, path));
    const Bytes join = programJoin();
    ASSERT_EQ(sendNic({2, 1}, join), 1);

    QProcess second;
    ASSERT_TRUE(runServerProgramToItsEnd(
        second, {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--pcap"), path}))
        << "the second server started";
    EXPECT_EQ(second.exitCode(), 2);
    EXPECT_TRUE(second.readAllStandardError().contains(
        (QStringLiteral("cannot write ") + path + QStringLiteral(": another process records to it"))
            .toUtf8()));

    ASSERT_EQ(sendNic({2, 1}, join), 1);
    ASSERT_NO_FATAL_FAILURE(endRecordingProgram(recording));
    const Capture capture = readCapture(path);
    EXPECT_TRUE(capture.valid);
    EXPECT_EQ(capture.packets.size(), 2u);
}

// A FIFO that nobody reads is refused at once instead of holding the server before it serves.
TEST_F(SimRecordingTest, ACaptureFifoThatNobodyReadsIsRefused)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("wire.fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    QProcess program;
    ASSERT_TRUE(runServerProgramToItsEnd(
        program, {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--pcap"), path}))
        << "the server waits for a reader";
    EXPECT_EQ(program.exitCode(), 2);
    EXPECT_TRUE(program.readAllStandardError().contains("a FIFO that no process reads"));
}

// The frame limit is told once on standard error without --verbose, when it is reached (at once for a
// limit of 0), and the file holds that many frames.
TEST_F(SimRecordingTest, ServerProgramTellsOnceThatTheCaptureReachedItsFrameLimit)
{
    struct Case
    {
        unsigned limit;
        size_t recorded;
    };
    for (const Case &limited : {Case{3, 3}, Case{0, 0}, Case{8, 5}}) {
        SCOPED_TRACE(limited.limit);
        QTemporaryDir folder;
        const QString path = folder.filePath("limited.pcapng"), ini = folder.filePath("sim.ini");
        ASSERT_NO_FATAL_FAILURE(
            writeWholeFile(ini, "[Chassis]\nPcapFrameLimit=" + QByteArray::number(limited.limit) + "\n"));
        QProcess program;
        ASSERT_NO_FATAL_FAILURE(startRecordingProgram(program, path, {QStringLiteral("--config"), ini}));
        const Bytes join = programJoin();
        for (int frame = 0; frame < 5; ++frame)
            ASSERT_EQ(sendNic({2, 1}, join), 1);
        ASSERT_NO_FATAL_FAILURE(endRecordingProgram(program));
        const QString told = QString::fromLocal8Bit(program.readAllStandardError());
        const QString limitReached =
            QStringLiteral("capture file limit of %1 frames reached").arg(limited.limit);
        EXPECT_EQ(told.count(limitReached), limited.recorded == 5 ? 0 : 1) << told.toStdString();
        const Capture capture = readCapture(path);
        EXPECT_TRUE(capture.valid);
        EXPECT_EQ(capture.packets.size(), limited.recorded);
    }
}

// Every signal that ends the server unless handled ends it as a terminate request does: the capture holds
// every frame recorded before it came.
TEST_F(SimRecordingTest, ServerProgramEndedByASignalKeepsItsWholeCapture)
{
    for (const int signal : {SIGHUP, SIGINT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGPROF, SIGRTMIN}) {
        SCOPED_TRACE(::strsignal(signal));
        QTemporaryDir folder;
        const QString path = folder.filePath("signalled.pcapng");
        QProcess program;
        ASSERT_NO_FATAL_FAILURE(startRecordingProgram(program, path));
        const Bytes join = programJoin();
        for (int frame = 0; frame < 100; ++frame)
            ASSERT_EQ(sendNic({2, 1}, join), 1);
        ASSERT_EQ(::kill(pid_t(program.processId()), signal), 0);
        ASSERT_TRUE(program.waitForFinished(kEventDeadlineMs));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        const Capture capture = readCapture(path);
        EXPECT_TRUE(capture.valid);
        EXPECT_EQ(capture.packets.size(), 100u);
    }
}

// The frames recorded reach the file within about a second while the server serves on, so that a server
// killed without a chance to close its capture (SIGKILL) that keeps up with its recording loses at most
// that second.
TEST_F(SimRecordingTest, RecordedFramesReachTheFileWhileTheServerServesOn)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("killed.pcapng");
    QProcess program;
    ASSERT_NO_FATAL_FAILURE(startRecordingProgram(program, path));
    const Bytes join = programJoin();
    for (int frame = 0; frame < 100; ++frame)
        ASSERT_EQ(sendNic({2, 1}, join), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return readCapture(path).packets.size() == 100; }, kEventDeadlineMs))
        << readCapture(path).packets.size() << " frames in the file";
    program.kill();
    ASSERT_TRUE(program.waitForFinished(kEventDeadlineMs));
    const Capture capture = readCapture(path);
    EXPECT_TRUE(capture.valid);
    EXPECT_EQ(capture.packets.size(), 100u);
}
