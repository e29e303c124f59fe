// The server program recording into a FIFO or a file at the pace it takes the frames: a file that takes
// them, however slowly, keeps every frame, a FIFO that takes nothing is given up, and neither holds the
// answers or the server's end; what a capture lacks is told when the server ends.
#include "SimTestKit.h"
#include "common/CaptureReadBack.h"
#include "common/EventDeadline.h"
#include "common/ServerProgram.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace SimTestKit;
using namespace CaptureReadBack;

namespace {

class CaptureStallServerProgramTest : public SimFixture
{
protected:
    static constexpr uint32_t Group = 0xEF010101; // 239.1.1.1

    // The server program recording into `capture` at the time scale, its standard error kept in the
    // test's folder; the client connected to it, patient with its answers, with ports 2/1 and 2/2 locked
    // and counting their streams.
    std::unique_ptr<ServerProgram> startRecording(const QString &capture, const char *timeScale = "0")
    {
        auto program = std::make_unique<ServerProgram>(
            std::vector<std::string>{"--pcap", capture.toStdString(), "--time-scale", timeScale},
            errorFile());
        s_messages.clear();
        Kv_SYS_Init(collect, 0xFF);
        KvClient::instance().setServerPort(program->port());
        KvClient::instance().setReplyTimeout(kPatientReplyTimeout);
        const char address[32] = "127.0.0.1";
        EXPECT_EQ(Kv_SYS_ConnectToServer(address), 1);
        const UtPortSet ports{1, {3, 0, 0, 0}};
        EXPECT_EQ(Kv_LockPortStatus(ports), 1);
        countStreams(ports);
        return program;
    }

    std::string errorFile() const { return m_folder.filePath("stderr.txt").toStdString(); }

    // What the server program wrote to its standard error.
    QByteArray told() const
    {
        QFile file(QString::fromStdString(errorFile()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Waits until the server program has told the text on its standard error; false when it has not by the
    // deadline of a wait for an event.
    bool waitUntilTold(const QByteArray &text) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventDeadlineMs);
        while (!told().contains(text)) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    // Checks what the server told of the capture: that it stopped for the reason, once, and how many of
    // the frames recorded the file lacks; or, with no reason, that it stopped and lacks nothing.
    void expectToldOf(const QString &capture, const char *reason, size_t recorded, size_t inTheFile) const
    {
        const QString told = QString::fromUtf8(this->told());
        const QString stopped = "capture stopped: cannot write " + capture + ": ";
        const QRegularExpressionMatch lacking =
            QRegularExpression("capture " + QRegularExpression::escape(capture) +
                               ": (\\d+) of the (\\d+) frames recorded not written\n")
                .match(told);
        if (!reason) {
            EXPECT_FALSE(told.contains("capture")) << told.toStdString();
            EXPECT_EQ(inTheFile, recorded);
            return;
        }
        EXPECT_EQ(told.count(stopped), 1) << told.toStdString();
        EXPECT_TRUE(told.contains(stopped + reason)) << told.toStdString();
        ASSERT_TRUE(lacking.hasMatch()) << told.toStdString();
        EXPECT_EQ(lacking.captured(1).toULongLong(), recorded - inTheFile);
        EXPECT_EQ(lacking.captured(2).toULongLong(), recorded);
        EXPECT_LT(inTheFile, recorded);
    }

    // A FIFO in the test's folder.
    QString makeFifo(const char *name) const
    {
        const QString path = m_folder.filePath(name);
        EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        return path;
    }

    // The bytes a FIFO's pipe holds, not read yet.
    static int heldInPipe(int fd)
    {
        int held = 0;
        return ::ioctl(fd, FIONREAD, &held) == 0 ? held : -1;
    }

    // Waits until the FIFO's pipe holds at least `bytes`; false when it does not by the deadline of a
    // wait for an event.
    static bool waitUntilThePipeHolds(int fd, int bytes)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventDeadlineMs);
        while (heldInPipe(fd) < bytes) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    // A join from the host 2/1, padded to the longest frame it can send (1514 bytes): one recorded frame
    // a call, forwarded nowhere.
    static Bytes longJoin()
    {
        Bytes frame = igmpV2(0x16, portMac(2, 1), ip(10, 0, 0, 1), ip(239, 1, 1, 1));
        frame.resize(1514);
        return frame;
    }
    // Its block in the capture: the packet block's fields, the frame, its direction and the block's end.
    static constexpr int LongJoinBlockBytes = 28 + 1516 + 12 + 4;

    // Starts 2/1 sending the group `frames` frames of `size` bytes on the wire at line rate (a start takes
    // the entries added since the last one).
    static void startSending(uint64_t frames, size_t size)
    {
        EXPECT_TRUE(addEntry({2, 1}, multicastData(portMac(2, 1), ip(10, 0, 0, 1), Group, size), 96, 100));
        EXPECT_EQ(startTx({2, 1}, 0, 0, frames, 1), 1);
    }

    // The host 2/2 joins the group, and 2/1 sends it one frame of `size` bytes at a time until the device
    // forwards one to 2/2: the membership is then in effect, however long the device takes to join and
    // however soon the calls follow each other. The frames recorded: the join, each frame sent and the
    // one delivered; 0 when none was forwarded by the deadline of a wait for an event.
    static size_t joinAndWaitUntilForwarded(size_t size)
    {
        EXPECT_EQ(sendNic({2, 2}, igmpV2(0x16, portMac(2, 2), ip(10, 0, 0, 2), Group)), 1);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventDeadlineMs);
        for (uint64_t sent = 1; std::chrono::steady_clock::now() < deadline; ++sent) {
            startSending(1, size);
            // Each reading is a call, which moves the server's time on to the frame.
            while (streams({2, 1}).tx[0] < sent) {
                if (std::chrono::steady_clock::now() >= deadline)
                    return 0;
            }
            if (streams({2, 2}).rx[0] > 0)
                return 1 + sent + 1;
        }
        return 0;
    }

    // Once the device forwards the group from 2/1 to 2/2, 2/1 sends it `frames` frames of `size` bytes,
    // each delivered to 2/2, and a call after their end hands all of them to the capture at once: the
    // frames recorded.
    static size_t sendABurst(uint64_t frames, size_t size)
    {
        const size_t recordedBefore = joinAndWaitUntilForwarded(size);
        EXPECT_GT(recordedBefore, 0u) << "the device never forwarded the group";
        startSending(frames, size);
        const double seconds = double(frames * (size + 20) * 8) / 1e9;
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds) + std::chrono::milliseconds(100));
        EXPECT_EQ(serverRoundTrip(), 1);
        return recordedBefore + 2 * frames;
    }

    // Ends the program with the signal; true when it ended of itself, with exit code 0.
    static ::testing::AssertionResult endsCleanlyOn(ServerProgram &program, int signal)
    {
        const std::optional<int> status = program.endOn(signal);
        if (!status)
            return ::testing::AssertionFailure() << "still running after the event deadline";
        if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
            return ::testing::AssertionFailure() << "wait status " << *status;
        return ::testing::AssertionSuccess();
    }

    QTemporaryDir m_folder;
};

// What reads the FIFO, in steps of a fixed size: while the test calls, a step each ten calls; while the
// server ends, a step each tenth of a second (only that it goes on matters: a busy machine that slows it
// changes no outcome); once the server has ended, the rest, to the FIFO's end.
struct FifoReader
{
    // The frames recorded each step: a step of 4 KiB reads a quarter of what they make.
    static constexpr size_t CallsPerStep = 10;

    FifoReader(const QString &path, size_t stepBytes)
        : fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)), step(stepBytes)
    {
    }
    ~FifoReader()
    {
        if (fd >= 0)
            ::close(fd);
    }

    // Reads at most a step of what the FIFO holds now.
    void readStep()
    {
        QByteArray some(int(step), Qt::Uninitialized);
        const ssize_t got = step ? ::read(fd, some.data(), step) : 0;
        if (got > 0)
            read.append(some.constData(), got);
    }

    // While `ending` lives, a thread reads a step a tenth of a second.
    class Ending
    {
    public:
        explicit Ending(FifoReader &reader)
            : m_thread([this, &reader] {
                  std::unique_lock lock(m_mutex);
                  while (!m_wake.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_ended; }))
                      reader.readStep();
              })
        {
        }
        ~Ending()
        {
            {
                const std::lock_guard lock(m_mutex);
                m_ended = true;
            }
            m_wake.notify_all();
            m_thread.join();
        }

    private:
        std::mutex m_mutex;
        std::condition_variable m_wake;
        bool m_ended = false;
        std::thread m_thread;
    };

    // Reads what the FIFO still holds, to its end (its writer has closed it).
    void readToTheEnd() { read.append(CaptureReadBack::readToTheEnd(fd)); }

    const int fd;
    const size_t step;
    QByteArray read;
};

// Reads a FIFO on a thread of its own to its end (its writer closes it), at most `chunk` bytes a read and,
// with a `pause`, that long after each read: a reader that reads steadily at its own pace. It counts the
// frames of the whole blocks it has got. What it reads is kept a read at a time and put together once the
// FIFO has ended: growing one array of tens of megabytes would copy it all at each growth, which takes
// seconds on a busy machine, and the reader would read nothing meanwhile.
class FifoReadingThread
{
public:
    // Opens the FIFO, before the server does.
    FifoReadingThread(const QString &path, size_t chunk, std::chrono::milliseconds pause = {})
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)),
          m_chunk(chunk), m_pause(pause)
    {
    }
    ~FifoReadingThread()
    {
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }

    int fd() const { return m_fd; }

    // Starts reading, once the server has opened the FIFO (before that, a read would find its end).
    void start() { m_thread = std::thread(&FifoReadingThread::readToTheEnd, this); }

    // Waits until the reader has `frames` frames or has found the FIFO's end; false when neither came by
    // the deadline of a wait for an event.
    bool waitFor(size_t frames)
    {
        std::unique_lock lock(m_mutex);
        return m_grown.wait_for(lock, std::chrono::milliseconds(kEventDeadlineMs),
                                [&] { return m_frames >= frames || m_ended; });
    }

    // What it read, once the FIFO has ended.
    QByteArray read()
    {
        m_thread.join();
        qsizetype size = 0;
        for (const QByteArray &piece : m_reads)
            size += piece.size();
        QByteArray all;
        all.reserve(size);
        for (const QByteArray &piece : m_reads)
            all.append(piece);
        return all;
    }

private:
    void readToTheEnd()
    {
        ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
        for (;;) {
            QByteArray chunk(qsizetype(m_chunk), Qt::Uninitialized);
            const ssize_t got = ::read(m_fd, chunk.data(), m_chunk);
            if (got < 0 && errno == EINTR)
                continue;
            const size_t frames = got > 0 ? countFrames(chunk.constData(), size_t(got)) : 0;
            if (got > 0) {
                chunk.truncate(qsizetype(got));
                m_reads.push_back(std::move(chunk));
            }
            {
                const std::lock_guard lock(m_mutex);
                m_frames += frames;
                m_ended = got <= 0;
            }
            m_grown.notify_all();
            if (got <= 0)
                return;
            std::this_thread::sleep_for(m_pause);
        }
    }

    // The frames of the blocks that the bytes read make whole.
    size_t countFrames(const char *bytes, size_t size)
    {
        m_unparsed.insert(m_unparsed.end(), bytes, bytes + size);
        size_t at = 0, frames = 0;
        while (at + 12 <= m_unparsed.size()) {
            const uint32_t length = le32(m_unparsed, at + 4);
            if (length < 12 || at + length > m_unparsed.size())
                break;
            frames += le32(m_unparsed, at) == 6 ? 1 : 0;
            at += length;
        }
        m_unparsed.erase(m_unparsed.begin(), m_unparsed.begin() + long(at));
        return frames;
    }

    const int m_fd;
    const size_t m_chunk;
    const std::chrono::milliseconds m_pause;
    std::mutex m_mutex;
    std::condition_variable m_grown;
    size_t m_frames = 0; // of the whole blocks read
    bool m_ended = false;
    // The reader's own until it has ended.
    std::vector<QByteArray> m_reads; // each read's bytes
    Bytes m_unparsed;                // the start of a block not whole yet
    std::thread m_thread;
};

struct Stall
{
    const char *name;
    size_t stepBytes;        // 0: the reader holds the FIFO open and reads nothing until the end
    size_t calls;            // each records one frame of 1514 bytes
    size_t callsOnceGivenUp; // made once the server has told that it gave the FIFO up
    int signal;
    const char *reason; // why the FIFO was given up; empty: either reason that may come first
};

// Every call is answered; the capture is given up, during the run or at the end, and told once on
// standard error, and when the server ends, how many of the frames recorded (those after the give-up
// among them) it lacks; the signal ends the server within the time its capture is given at the end; and
// the reader then finds whole blocks in the FIFO, to its end. A reader that reads, however slowly, is
// given up at the end only.
TEST_F(CaptureStallServerProgramTest, AFifoThatIsNoLongerReadIsGivenUpAndTheServerServesAndEnds)
{
    const char *const tookNothing = "it took nothing for 5 s while frames waited for it";
    const char *const notAtTheEnd =
        "the frames waiting for it were not written within the 5 s it is given at the end";
    const Stall stalls[] = {
        {"PastWhatTheFifoHolds", 0, 100, 50, SIGHUP, tookNothing},
        {"PastWhatMayWaitForTheWriter", 0, PcapRecorder::MaxQueuedBytes / 1514 + 1000, 0, SIGTERM, ""},
        {"ReadATrickle", 410, 1000, 0, SIGINT, notAtTheEnd},
        // Far more than the FIFO takes at this pace in the time given at the end.
        {"ReadSteadilyButSlowly", 4096, 6000, 0, SIGTERM, notAtTheEnd},
    };
    const Bytes join = longJoin();
    for (const Stall &stall : stalls) {
        SCOPED_TRACE(stall.name);
        const QString path = makeFifo(stall.name);
        FifoReader reader(path, stall.stepBytes);
        ASSERT_GE(reader.fd, 0);
        const std::unique_ptr<ServerProgram> program = startRecording(path);
        size_t answered = 0;
        while (answered < stall.calls && sendNic({2, 1}, join) == 1) {
            if (++answered % FifoReader::CallsPerStep == 0)
                reader.readStep();
        }
        EXPECT_EQ(answered, stall.calls);
        if (stall.callsOnceGivenUp > 0) {
            EXPECT_TRUE(waitUntilTold("capture stopped")) << told().toStdString();
            for (size_t call = 0; call < stall.callsOnceGivenUp; ++call)
                answered += sendNic({2, 1}, join) == 1 ? 1 : 0;
            EXPECT_EQ(answered, stall.calls + stall.callsOnceGivenUp);
        }
        {
            const FifoReader::Ending readingOn(reader);
            EXPECT_TRUE(endsCleanlyOn(*program, stall.signal));
        }
        reader.readToTheEnd();
        const Capture capture = parseCapture(reader.read);
        EXPECT_TRUE(capture.valid) << "a block cut short after " << capture.packets.size() << " frames";
        for (const Packet &packet : capture.packets)
            ASSERT_EQ(packet.data, join);
        expectToldOf(path, stall.reason, answered, capture.packets.size());
        Kv_SYS_TerminateProcess();
    }
}

struct CaptureOfNewFrames
{
    const char *name;
    size_t jobs; // each sent whole before the next one starts
    size_t entries;
    uint64_t frames; // of each job
};

// What waits for the writer, each record and each distinct head (the 2 KiB that a long entry holds), counts
// against the capture's memory, and past 16 MiB of it the capture is given up, whether a job's frames go
// out one by one or as a counted run. The reader here takes a trickle: it is slow, not stalled. The server
// serves and ends, and tells what the FIFO lacks.
TEST_F(CaptureStallServerProgramTest, WhatWaitsPastTheMemoryBoundIsGivenUp)
{
    constexpr size_t Size = 16'100;
    const CaptureOfNewFrames rows[] = {
        {"BurstsOfNewEntries", 160, 64, 64},          // some 23 MiB, 64 frames at a time
        {"CountedRunsOverLongTables", 2, 4096, 4097}, // some 19 MiB
    };
    for (const CaptureOfNewFrames &row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = makeFifo(row.name);
        FifoReader reader(path, 64);
        ASSERT_GE(reader.fd, 0);
        const std::unique_ptr<ServerProgram> program = startRecording(path, "1");
        Bytes frame = multicastData(portMac(2, 1), ip(10, 0, 0, 1), Group, Size);
        size_t recorded = 0;
        uint16_t mark = 0;
        {
            const FifoReader::Ending trickle(reader);
            for (size_t job = 0; job < row.jobs; ++job) {
                // Each entry its own head.
                for (size_t entry = 0; entry < row.entries; ++entry, ++mark) {
                    frame[100] = uint8_t(mark >> 8);
                    frame[101] = uint8_t(mark);
                    ASSERT_TRUE(addEntry({2, 1}, frame, 96, 100));
                }
                ASSERT_EQ(startTx({2, 1}, 0, uint16_t(row.entries - 1), row.frames, 1), 1);
                recorded += row.frames;
                // The server's clock keeps the wire's pace: the job has ended before the next one starts.
                const double seconds = double(row.frames * (Size + 20) * 8) / 1e9;
                std::this_thread::sleep_for(std::chrono::duration<double>(seconds) +
                                            std::chrono::milliseconds(1));
            }
            // A call after the last job's end lets it go.
            EXPECT_EQ(serverRoundTrip(), 1);
            EXPECT_TRUE(waitUntilTold("capture stopped")) << told().toStdString();
        }
        EXPECT_TRUE(endsCleanlyOn(*program, SIGTERM));
        reader.readToTheEnd();
        const Capture capture = parseCapture(reader.read);
        EXPECT_TRUE(capture.valid) << "a block cut short after " << capture.packets.size() << " frames";
        expectToldOf(path, "it fell so far behind that the frames waiting for it took 16 MiB of memory",
                     recorded, capture.packets.size());
        Kv_SYS_TerminateProcess();
    }
}

struct FifoReaderThatCloses
{
    const char *name;
    int calls;          // each records one frame, all of them before the reader reads
    int framesRead;     // whole, of the frames in its pipe, and a part of the next one
    bool givenUpFirst;  // it then reads nothing until the capture is given up, and only then closes
    size_t framesAfter; // recorded once it has closed the FIFO
};

// A reader that closes its FIFO while frames wait in its pipe never gets them: as the server ends, it
// tells that many of the frames recorded not written, with those recorded after the FIFO was closed. Once
// the capture has given the FIFO up, what the pipe held then was left to its reader and counts as written.
TEST_F(CaptureStallServerProgramTest, AFifoClosedWithFramesInItsPipeIsToldTheFramesItsReaderLacks)
{
    const FifoReaderThatCloses rows[] = {
        {"NothingReadNothingAfter", 20, 0, false, 0},
        {"SomeReadSomeAfter", 20, 5, false, 10},
        // Some 150 KB, where the pipe holds 64 KiB: the writer waits for room until it gives the FIFO up.
        {"GivenUpThenClosed", 100, 5, true, 10},
    };
    const Bytes join = longJoin();
    for (const FifoReaderThatCloses &row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = makeFifo(row.name);
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const std::unique_ptr<ServerProgram> program = startRecording(path);
        // The header goes in at once, whole.
        ASSERT_TRUE(waitUntilThePipeHolds(fd, 1));
        QByteArray read(heldInPipe(fd), Qt::Uninitialized);
        ASSERT_EQ(::read(fd, read.data(), size_t(read.size())), read.size());
        for (int call = 0; call < row.calls; ++call)
            ASSERT_EQ(sendNic({2, 1}, join), 1);
        ASSERT_TRUE(waitUntilThePipeHolds(fd, std::min(row.calls, 20) * LongJoinBlockBytes));
        QByteArray some(row.framesRead * LongJoinBlockBytes + 100, Qt::Uninitialized);
        ASSERT_EQ(::read(fd, some.data(), size_t(some.size())), some.size());
        read.append(some);
        // Frames left in the pipe for a reader when the writer gives it up count as written: the server
        // holds nothing of the FIFO after, and cannot see that its reader closes it without reading them.
        size_t leftToTheReader = 0;
        if (row.givenUpFirst) {
            // The writer closes its end as it gives the FIFO up, the frames it wrote left in the pipe: the
            // rest of the one read a part of, and whole ones.
            pollfd givenUp = {fd, 0, 0};
            ASSERT_EQ(::poll(&givenUp, 1, kEventDeadlineMs), 1);
            ASSERT_TRUE(givenUp.revents & POLLHUP);
            const int rest = LongJoinBlockBytes - 100;
            ASSERT_GE(heldInPipe(fd), rest);
            ASSERT_EQ((heldInPipe(fd) - rest) % LongJoinBlockBytes, 0);
            leftToTheReader = 1 + size_t(heldInPipe(fd) - rest) / LongJoinBlockBytes;
        }
        ::close(fd);
        for (size_t call = 0; call < row.framesAfter; ++call)
            ASSERT_EQ(sendNic({2, 1}, join), 1);
        EXPECT_TRUE(endsCleanlyOn(*program, SIGTERM));
        const Capture capture = parseCapture(read);
        ASSERT_EQ(capture.packets.size(), size_t(row.framesRead));
        const QString told = QString::fromUtf8(this->told());
        const size_t recorded = size_t(row.calls) + row.framesAfter;
        EXPECT_TRUE(told.contains(QString("capture %1: %2 of the %3 frames recorded not written\n")
                                      .arg(path)
                                      .arg(recorded - capture.packets.size() - leftToTheReader)
                                      .arg(recorded)))
            << told.toStdString();
        const QString stopped = "capture stopped: cannot write " + path + ": ";
        EXPECT_EQ(told.count(stopped), row.givenUpFirst || row.framesAfter > 0 ? 1 : 0) << told.toStdString();
        EXPECT_EQ(told.count(stopped + (row.givenUpFirst ? "it took nothing for 5 s" : "Broken pipe")),
                  row.givenUpFirst || row.framesAfter > 0 ? 1 : 0)
            << told.toStdString();
        Kv_SYS_TerminateProcess();
    }
}

// The line between a slow reader and a stalled one lies 5 s after its last read, however the writer's
// waits fall: a reader that reads a little of its full pipe, less than frees room, and then nothing is
// given up 5 s after that read (the writer closes the FIFO then), not when the writer next finds it.
TEST_F(CaptureStallServerProgramTest, AReaderIsGivenUpFiveSecondsAfterItsLastRead)
{
    const QString path = makeFifo("idle.fifo");
    FifoReader reader(path, 100);
    ASSERT_GE(reader.fd, 0);
    const std::unique_ptr<ServerProgram> program = startRecording(path);
    const Bytes join = longJoin();
    constexpr size_t Calls = 100; // some 150 KB, where the pipe holds 64 KiB
    for (size_t call = 0; call < Calls; ++call)
        ASSERT_EQ(sendNic({2, 1}, join), 1);
    // Its pages filled with pieces of two frames each: the writer waits for room.
    ASSERT_TRUE(waitUntilThePipeHolds(reader.fd, 14 * 2 * LongJoinBlockBytes));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    reader.readStep();
    ASSERT_EQ(reader.read.size(), 100);
    const auto lastRead = std::chrono::steady_clock::now();
    pollfd closed = {reader.fd, 0, 0};
    ASSERT_EQ(::poll(&closed, 1, kEventDeadlineMs), 1);
    EXPECT_TRUE(closed.revents & POLLHUP);
    const auto idle = std::chrono::steady_clock::now() - lastRead;
    EXPECT_GE(idle, std::chrono::milliseconds(4'900));
    EXPECT_LT(idle, std::chrono::seconds(7)) << "given up only when the writer next looked";
    EXPECT_TRUE(endsCleanlyOn(*program, SIGTERM));
    reader.readToTheEnd();
    const Capture capture = parseCapture(reader.read);
    EXPECT_TRUE(capture.valid);
    expectToldOf(path, "it took nothing for 5 s while frames waited for it", Calls, capture.packets.size());
}

// A reader that keeps up with the recording, however a busy machine delays it, gets every frame: the
// calls wait for it each forty frames, so that it is at most about twice what the writer buffers behind.
TEST_F(CaptureStallServerProgramTest, AReaderThatKeepsUpGetsTheWholeCapture)
{
    const QString path = makeFifo("keeps-up.fifo");
    FifoReadingThread reader(path, 16 * 1024);
    ASSERT_GE(reader.fd(), 0);
    const std::unique_ptr<ServerProgram> program = startRecording(path);
    reader.start();
    constexpr size_t Calls = 2000, CallsPerWait = 40; // some 3 MB, where the FIFO holds 64 KiB
    const Bytes join = longJoin();
    size_t answered = 0;
    while (answered < Calls && sendNic({2, 1}, join) == 1) {
        if (++answered % CallsPerWait == 0 && answered > 2 * CallsPerWait &&
            !reader.waitFor(answered - 2 * CallsPerWait)) {
            ADD_FAILURE() << "the reader fell behind after " << answered << " frames";
            break;
        }
    }
    EXPECT_EQ(answered, Calls);
    EXPECT_TRUE(endsCleanlyOn(*program, SIGTERM)); // the reader then reads the end of the file
    const Capture capture = parseCapture(reader.read());
    EXPECT_TRUE(capture.valid);
    ASSERT_EQ(capture.packets.size(), Calls);
    EXPECT_EQ(capture.packets.back().data, join);
    expectToldOf(path, nullptr, Calls, capture.packets.size());
}

struct LongFramesReader
{
    const char *name;
    int pipeBytes;      // 0: the pipe as the system makes it (64 KiB)
    const char *reason; // none: it gets every frame
};

// Frames longer than a pipe takes whole or not at all (16,100 bytes on the wire, written a block at a
// time once the pipe surely has room for all of it) reach a reader that reads as fast as it can: every
// one of them, whatever the burst's size, unless a block cannot fit in its pipe at all.
TEST_F(CaptureStallServerProgramTest, AFifoReadAsFastAsItsReaderCanGetsEveryLongFrame)
{
    const LongFramesReader readers[] = {
        {"APipeOfTheSystem", 0, nullptr},
        {"APipeOfOnePage", 4096, "a frame of 16140 bytes does not fit in its pipe of 4096 bytes"},
    };
    for (const LongFramesReader &row : readers) {
        SCOPED_TRACE(row.name);
        const QString path = makeFifo(row.name);
        FifoReadingThread reader(path, 64 * 1024);
        ASSERT_GE(reader.fd(), 0);
        if (row.pipeBytes > 0) {
            ::fcntl(reader.fd(), F_SETPIPE_SZ, row.pipeBytes);
            ASSERT_EQ(::fcntl(reader.fd(), F_GETPIPE_SZ), row.pipeBytes);
        }
        const std::unique_ptr<ServerProgram> program = startRecording(path, "1");
        reader.start();
        const size_t recorded = sendABurst(1500, 16'100); // some 48 MB at once
        EXPECT_TRUE(reader.waitFor(recorded));
        EXPECT_TRUE(endsCleanlyOn(*program, SIGTERM));
        const Capture capture = parseCapture(reader.read());
        EXPECT_TRUE(capture.valid) << "a block cut short after " << capture.packets.size() << " frames";
        expectToldOf(path, row.reason, recorded, capture.packets.size());
        Kv_SYS_TerminateProcess();
    }
}

// A reader that reads steadily, though more slowly than a burst comes (about 1 MB/s, where the burst
// makes 8 MB at once), gets every frame while the server serves on, however long it takes.
TEST_F(CaptureStallServerProgramTest, AReaderSlowerThanABurstButSteadyGetsEveryFrame)
{
    const QString path = makeFifo("steady.fifo");
    FifoReadingThread reader(path, 16 * 1024, std::chrono::milliseconds(16));
    ASSERT_GE(reader.fd(), 0);
    const std::unique_ptr<ServerProgram> program = startRecording(path, "1");
    reader.start();
    const size_t recorded = sendABurst(38'000, 64);
    EXPECT_TRUE(reader.waitFor(recorded));
    EXPECT_TRUE(endsCleanlyOn(*program, SIGTERM));
    const Capture capture = parseCapture(reader.read());
    EXPECT_TRUE(capture.valid);
    expectToldOf(path, nullptr, recorded, capture.packets.size());
}

// A regular file keeps every frame of a burst of the longest frames, some 48 MB handed to the writer at
// once, however long a busy machine takes to write them.
TEST_F(CaptureStallServerProgramTest, ARegularFileKeepsEveryLongFrameOfABurst)
{
    const QString path = m_folder.filePath("long.pcapng");
    const std::unique_ptr<ServerProgram> program = startRecording(path, "1");
    constexpr uint64_t Frames = 1500;
    const size_t recorded = sendABurst(Frames, 16'100);
    // Every frame but the join is a long one, and the header and the join take less than one of those
    // blocks: the file holds them all once it holds that many long blocks' bytes. Only its size is
    // looked at while it grows; the frames are read once the server has ended.
    constexpr qint64 LongBlockBytes = 28 + 16'096 + 16;
    const qint64 allLongBlocks = qint64(recorded - 1) * LongBlockBytes;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventDeadlineMs);
    while (!told().contains("capture") && std::chrono::steady_clock::now() < deadline &&
           QFileInfo(path).size() < allLongBlocks)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(QFileInfo(path).size(), allLongBlocks) << told().toStdString();
    EXPECT_TRUE(endsCleanlyOn(*program, SIGTERM));
    const Capture capture = readCapture(path);
    EXPECT_TRUE(capture.valid);
    expectToldOf(path, nullptr, recorded, capture.packets.size());
}

} // namespace
