// What a capture keeps in memory while its file falls behind, with the simulator served on a thread of the
// test's own process: a long frame waits as its head and its length, and a capture given up for its memory
// stops after whole frames while the server serves on.
#include "SimTestKit.h"
#include "common/CaptureReadBack.h"
#include "common/EventDeadline.h"

#include <QFile>
#include <QTemporaryDir>
#include <condition_variable>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace SimTestKit;
using namespace CaptureReadBack;

namespace {

constexpr uint32_t MemoryTestGroup = 0xEF010101; // 239.1.1.1, which nobody joins
constexpr size_t LongFrameSize = 16'100;         // on the wire

// Reads a FIFO on a thread of its own to its end: a trickle (4 KiB each tenth of a second, so the writer
// always sees it read something) until told to read as fast as it can. It counts the frames port 2/1 sent
// in the whole blocks it got, and keeps those blocks when asked to.
class CaptureFifoReader
{
public:
    // Makes the FIFO and opens it, before the server does, its pipe of 64 KiB: one that the system makes
    // smaller (its user holds many pipes) is refused.
    explicit CaptureFifoReader(const QString &path, bool keep = false)
        : m_path(path),
          m_fd(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0
                   ? ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)
                   : -1),
          m_keep(keep)
    {
        if (m_fd >= 0 && ::fcntl(m_fd, F_SETPIPE_SZ, 64 * 1024) != 64 * 1024) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~CaptureFifoReader()
    {
        readFast();
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }

    const QString &path() const { return m_path; }
    int fd() const { return m_fd; }

    // Starts reading, once the server has opened the FIFO (before that, a read would find its end).
    void start() { m_thread = std::thread(&CaptureFifoReader::readToTheEnd, this); }

    void readFast()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_fast = true;
        }
        m_changed.notify_all();
    }

    // Waits until the reader has `frames` frames or has found the FIFO's end; false when neither came by
    // the deadline of a wait for an event.
    bool waitFor(size_t frames)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(kEventDeadlineMs),
                                  [&] { return m_frames >= frames || m_ended; });
    }

    // Once the FIFO has ended: the frames got, and whether they came in whole blocks to its end.
    size_t framesAtTheEnd()
    {
        m_thread.join();
        return m_frames;
    }
    bool endedOnAWholeBlock() const { return m_whole && m_pending.empty(); }
    // Once the FIFO has ended, the whole blocks kept. Each read's blocks are kept apart until then: one
    // array grown read by read copies all it holds at each growth, which on a loaded machine keeps the
    // reader from reading for seconds.
    QByteArray kept() const
    {
        QByteArray all;
        for (const QByteArray &piece : m_kept)
            all.append(piece);
        return all;
    }

private:
    void readToTheEnd()
    {
        std::vector<uint8_t> chunk(64 * 1024);
        for (;;) {
            bool fast = false;
            {
                std::unique_lock lock(m_mutex);
                fast = m_changed.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_fast; });
            }
            pollfd readable = {m_fd, POLLIN, 0};
            ::poll(&readable, 1, fast ? kEventDeadlineMs : 0);
            const ssize_t got = ::read(m_fd, chunk.data(), fast ? chunk.size() : 4096);
            if (got < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            {
                const std::lock_guard lock(m_mutex);
                if (got <= 0)
                    m_ended = true;
                else
                    take(chunk.data(), size_t(got));
            }
            m_changed.notify_all();
            if (got <= 0)
                return;
        }
    }

    void take(const uint8_t *bytes, size_t size)
    {
        m_pending.insert(m_pending.end(), bytes, bytes + size);
        size_t at = 0;
        while (at + 8 <= m_pending.size()) {
            const uint32_t length = le32(m_pending, at + 4);
            if (length < 12 || length % 4) {
                m_whole = false;
                break;
            }
            if (at + length > m_pending.size())
                break;
            m_frames += le32(m_pending, at) == 6 && le32(m_pending, at + 8) == 0 ? 1 : 0;
            at += length;
        }
        if (m_keep)
            m_kept.emplace_back(reinterpret_cast<const char *>(m_pending.data()), qsizetype(at));
        m_pending.erase(m_pending.begin(), m_pending.begin() + long(at));
    }

    const QString m_path;
    int m_fd;
    const bool m_keep;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_fast = false;
    bool m_ended = false;
    bool m_whole = true;
    size_t m_frames = 0;
    Bytes m_pending; // the start of a block not whole yet
    std::vector<QByteArray> m_kept;
    std::thread m_thread;
};

class SimCaptureMemoryTest : public SimFixture
{
protected:
    // Starts the simulator recording into the reader's FIFO, then the reader.
    void startRecordingInto(CaptureFifoReader &reader)
    {
        ASSERT_GE(reader.fd(), 0);
        SimConfig config;
        config.pcapFile = reader.path().toStdString();
        start(config);
        reader.start();
    }

    // A long multicast frame from 2/1, its head (the first 2 KiB an entry holds) made distinct by `mark`.
    static Bytes longFrame(uint16_t mark)
    {
        Bytes frame = multicastData(portMac(2, 1), ip(10, 0, 0, 1), MemoryTestGroup, LongFrameSize);
        frame[100] = uint8_t(mark >> 8);
        frame[101] = uint8_t(mark);
        return frame;
    }

    // 2/1 sends one pass over a table of `entries` long frames, alike or each its own, to a group nobody
    // joins, and the job ends: the capture then holds its frames alone. The frames recorded.
    void sendOnePassOfLongFrames(size_t entries, bool distinct)
    {
        for (size_t entry = 0; entry < entries; ++entry)
            ASSERT_TRUE(addEntry({2, 1}, longFrame(distinct ? uint16_t(entry) : 0), 96, 100));
        ASSERT_EQ(startTx({2, 1}, 0, uint16_t(entries - 1), entries, 1), 1);
        advance(1'000 * Ms);
    }
};

// The frames of a long entry reach the file whole: the head the entry holds, then zeros to the frame's
// length, whether sent one by one or counted, whichever frames share a head, and a short frame that ends in
// zeros as well.
TEST_F(SimCaptureMemoryTest, EachFrameReachesTheFileAsItsHeadAndZerosToItsLength)
{
    QTemporaryDir folder;
    CaptureFifoReader reader(folder.filePath("heads.fifo"), true);
    reader.readFast();
    ASSERT_NO_FATAL_FAILURE(startRecordingInto(reader));
    const Mac host = portMac(2, 2);
    // Two long frames alike in the 2 KiB the entry holds and of different lengths.
    Bytes longest = unicastData(host, portMac(2, 1), LongFrameSize);
    std::fill(longest.begin() + 2048, longest.end(), 0);
    Bytes shorter = unicastData(host, portMac(2, 1), 10'000);
    std::fill(shorter.begin() + 2048, shorter.end(), 0);
    Bytes zeros = multicastData(portMac(2, 1), ip(10, 0, 0, 1), MemoryTestGroup, 100);
    std::fill(zeros.begin() + 42, zeros.end(), 0);
    const std::map<size_t, Bytes> bySize = {
        {longest.size(), longest}, {shorter.size(), shorter}, {zeros.size(), zeros}};
    for (const Bytes &frame : {longest, shorter, zeros})
        ASSERT_TRUE(addEntry({2, 1}, frame, 96, 100));
    ASSERT_EQ(startTx({2, 1}, 0, 2, 3, 1), 1); // sent frame by frame
    advance(1 * Ms);
    // Counted: the short frames, alike, share a head.
    constexpr uint16_t Entries = 40;
    for (const Bytes &frame : {longest, shorter})
        ASSERT_TRUE(addEntry({2, 1}, frame, 96, 100));
    for (uint16_t entry = 2; entry < Entries; ++entry)
        ASSERT_TRUE(addEntry({2, 1}, zeros, 96, 100));
    constexpr uint64_t Counted = SimTraffic::FrameByFrameLimit + 1;
    ASSERT_EQ(startTx({2, 1}, 0, Entries - 1, Counted, 1), 1);
    advance(1'000 * Ms);
    EXPECT_TRUE(reader.waitFor(3 + Counted));
    TearDown(); // the server closes the FIFO

    reader.framesAtTheEnd();
    const Capture capture = parseCapture(reader.kept());
    ASSERT_TRUE(capture.valid);
    size_t sent = 0;
    for (const Packet &packet : capture.packets) {
        if (packet.interface != 0)
            continue;
        ++sent;
        const auto frame = bySize.find(packet.data.size());
        ASSERT_NE(frame, bySize.end()) << "frame " << sent << " of " << packet.data.size() << " bytes";
        ASSERT_EQ(packet.data, frame->second) << "frame " << sent;
    }
    EXPECT_EQ(sent, 3 + Counted);
}

struct LongTable
{
    const char *name;
    size_t jobs;
    size_t entries; // each job's, all sent once
    bool distinct;  // the entries' heads: each its own, or all alike
};

// A reader that keeps reading gets every long frame of jobs that hand all their frames to the capture at
// once, far faster than it reads (hundreds of megabytes where it takes a trickle), when what waits for the
// writer, each frame's record and its head, stays within the capture's 16 MiB: their lengths do not count.
TEST_F(SimCaptureMemoryTest, LongFramesWaitAsTheirHeads)
{
    const LongTable tables[] = {
        {"TablesOfOneFrame", 3, SimTraffic::MaxPendingEntries, false},      // some 200 MB, 3 heads
        {"ATableOfDistinctFrames", 1, SimTraffic::MaxPendingEntries, true}, // some 66 MB, 9 MiB of heads
    };
    for (const LongTable &row : tables) {
        SCOPED_TRACE(row.name);
        QTemporaryDir folder;
        CaptureFifoReader reader(folder.filePath("long.fifo"));
        ASSERT_NO_FATAL_FAILURE(startRecordingInto(reader));
        for (size_t job = 0; job < row.jobs; ++job)
            ASSERT_NO_FATAL_FAILURE(sendOnePassOfLongFrames(row.entries, row.distinct));
        EXPECT_EQ(serverRoundTrip(), 1);
        const size_t recorded = row.jobs * row.entries;
        reader.readFast();
        EXPECT_TRUE(reader.waitFor(recorded));
        EXPECT_FALSE(logHas("capture stopped"));
        TearDown(); // the server closes the FIFO
        EXPECT_EQ(reader.framesAtTheEnd(), recorded);
        EXPECT_TRUE(reader.endedOnAWholeBlock());
    }
}

// Past the capture's 16 MiB (two tables of distinct long frames, some 19 MiB of heads), the capture is
// given up while its writer waits to write to a reader that takes a trickle: the server answers, tells it
// once, and the reader gets whole blocks to the FIFO's end.
TEST_F(SimCaptureMemoryTest, AGiveUpForMemoryWhileTheWriterWritesEndsOnAWholeFrame)
{
    QTemporaryDir folder;
    CaptureFifoReader reader(folder.filePath("given-up.fifo"));
    ASSERT_NO_FATAL_FAILURE(startRecordingInto(reader));
    for (int job = 0; job < 2; ++job)
        ASSERT_NO_FATAL_FAILURE(sendOnePassOfLongFrames(SimTraffic::MaxPendingEntries, true));
    const std::string told = "capture stopped: cannot write " + reader.path().toStdString() +
                             ": it fell so far behind that the frames waiting for it took 16 MiB of memory";
    // The give-up is told once the server next looks at its capture, about a second on.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventDeadlineMs);
    while (!logHas(told) && std::chrono::steady_clock::now() < deadline) {
        EXPECT_EQ(serverRoundTrip(), 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(logLinesWith("capture stopped"), 1);
    ASSERT_TRUE(addEntry({2, 1}, longFrame(0), 96, 100)); // the server serves on
    EXPECT_EQ(serverRoundTrip(), 1);
    reader.readFast();
    TearDown();
    EXPECT_LT(reader.framesAtTheEnd(), 2 * SimTraffic::MaxPendingEntries);
    EXPECT_TRUE(reader.endedOnAWholeBlock());
}

} // namespace
