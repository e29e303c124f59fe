// What a capture's give-up leaves behind, with the recorder in this process: the thread that hands frames
// over (the one that serves) frees none of what waited when the capture is given up for its memory, and
// never waits for the writer while the writer frees a record it is done with; the recorder holds no end of
// a FIFO it has given up: the frames left there stay for the processes that hold it, no part of them
// reaches a reader that opens it once none does, and what another recording writes there is never taken.
#include "common/CaptureReadBack.h"
#include "common/EventDeadline.h"
#include "common/FifoGuard.h"
#include "kvserver/PcapRecorder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Frames whose heads tell which thread freed them. The freeing of a held-back head, once under way, waits
// until it is let go: the thread that frees it stops there.
class HeadFreeing
{
public:
    // A frame of 64 bytes that counts as `footprint` bytes of memory; none but the capture holds its head.
    PcapRecorder::SharedFrame frame(size_t footprint, bool heldBack = false)
    {
        auto *bytes = new std::vector<uint8_t>(64, 0xA5);
        PcapRecorder::Head head(bytes, [this, heldBack](const std::vector<uint8_t> *freed) {
            noteFreeing(heldBack);
            delete freed;
        });
        return {std::move(head), 64, footprint};
    }

    // Waits until a held-back head's freeing is under way; false when it did not come by the deadline.
    bool waitUntilHeldBack()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(kEventDeadlineMs),
                                  [this] { return m_heldBack; });
    }
    void letGo()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_letGo = true;
        }
        m_changed.notify_all();
    }
    // Whether the held-back freeing was let go before its deadline: it was not when the thread that lets it
    // go waited for the thread that frees.
    bool letGoInTime() const
    {
        const std::lock_guard lock(m_mutex);
        return m_letGoInTime;
    }
    size_t freed() const
    {
        const std::lock_guard lock(m_mutex);
        return m_freers.size();
    }
    size_t freedOn(std::thread::id thread) const
    {
        const std::lock_guard lock(m_mutex);
        return size_t(std::count(m_freers.begin(), m_freers.end(), thread));
    }

private:
    void noteFreeing(bool heldBack)
    {
        std::unique_lock lock(m_mutex);
        m_freers.push_back(std::this_thread::get_id());
        if (!heldBack)
            return;
        m_heldBack = true;
        m_changed.notify_all();
        m_letGoInTime =
            m_changed.wait_for(lock, std::chrono::milliseconds(kEventDeadlineMs), [this] { return m_letGo; });
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::thread::id> m_freers;
    bool m_heldBack = false;
    bool m_letGo = false;
    bool m_letGoInTime = false;
};

class SimCaptureGiveUpTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }

    // Starts recording into the file `name` in the test's folder.
    void startRecording(const char *name)
    {
        std::string error;
        ASSERT_TRUE(m_recorder.open(path(name).toStdString(), {"port"}, error)) << error;
    }
    QString path(const char *name) const { return QDir(m_folder.path()).filePath(name); }

    // Hands a frame over, sent at `nanoseconds`.
    void record(int64_t nanoseconds, PcapRecorder::SharedFrame frame)
    {
        m_recorder.record(0, nanoseconds * 1000, PcapWriter::Sent, std::move(frame));
    }

    QTemporaryDir m_folder;
    HeadFreeing m_heads;
    PcapRecorder m_recorder;
};

// The writer frees a record it has written without the lock that the thread handing frames over takes: a
// frame is handed over while the writer is in the middle of freeing the one before.
TEST_F(SimCaptureGiveUpTest, FramesAreHandedOverWhileTheWriterFreesARecord)
{
    ASSERT_NO_FATAL_FAILURE(startRecording("capture.pcapng"));
    record(0, m_heads.frame(64, true));
    ASSERT_TRUE(m_heads.waitUntilHeldBack());
    record(1, m_heads.frame(64));
    m_heads.letGo();
    std::string error;
    EXPECT_TRUE(m_recorder.close(error)) << error;
    EXPECT_TRUE(m_heads.letGoInTime());
    EXPECT_EQ(m_recorder.framesWritten(), 2u);
    EXPECT_EQ(m_heads.freedOn(std::this_thread::get_id()), 0u);
}

// Given up for its memory while the writer is busy, the capture leaves what waited to the writer: the
// thread that hands frames over frees neither what waited nor the frame that took it past the bound.
TEST_F(SimCaptureGiveUpTest, AGiveUpForMemoryLeavesWhatWaitedToTheWriterToFree)
{
    ASSERT_NO_FATAL_FAILURE(startRecording("capture.pcapng"));
    record(0, m_heads.frame(64, true));
    ASSERT_TRUE(m_heads.waitUntilHeldBack()); // the writer is busy
    const size_t half = PcapRecorder::MaxQueuedBytes / 2;
    record(1, m_heads.frame(half)); // waits, within the bound
    record(2, m_heads.frame(half)); // past it: the capture is given up
    EXPECT_EQ(m_heads.freed(), 1u);
    m_heads.letGo();
    std::string error;
    EXPECT_FALSE(m_recorder.close(error));
    EXPECT_NE(error.find("took 16 MiB of memory"), std::string::npos) << error;
    EXPECT_TRUE(m_heads.letGoInTime());
    EXPECT_EQ(m_heads.freed(), 3u);
    EXPECT_EQ(m_heads.freedOn(std::this_thread::get_id()), 0u);
}

// Reads one block of a capture from a pipe that holds it whole; its type, or 0 when it cannot.
uint32_t pcapTestReadBlock(int fd)
{
    uint32_t head[2] = {};
    if (::read(fd, head, sizeof head) != ssize_t(sizeof head) || head[1] < sizeof head)
        return 0;
    std::vector<uint8_t> rest(head[1] - sizeof head);
    return ::read(fd, rest.data(), rest.size()) == ssize_t(rest.size()) ? head[0] : 0;
}

// The bytes that the pipe `fd` is an end of holds, not read yet; -1 when it cannot tell.
int pcapTestHeld(int fd)
{
    int held = 0;
    return ::ioctl(fd, FIONREAD, &held) == 0 ? held : -1;
}

// Waits until `done` says so; false when it does not by the deadline of a wait for an event.
bool pcapTestWaitUntil(const std::function<bool()> &done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventDeadlineMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The descriptors of this process open on the FIFO `path`, but for `ours`, each with how it was opened
// (O_RDONLY, O_WRONLY or O_RDWR).
std::vector<std::pair<int, int>> pcapTestOtherEnds(const QByteArray &path, const std::vector<int> &ours)
{
    struct stat fifo = {};
    if (::stat(path.constData(), &fifo) != 0)
        return {{-1, -1}};
    std::vector<std::pair<int, int>> ends;
    std::error_code error;
    for (auto entry = std::filesystem::directory_iterator("/proc/self/fd", error);
         !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        const std::string name = entry->path().filename();
        const int fd = std::stoi(name);
        struct stat opened = {};
        if (std::find(ours.begin(), ours.end(), fd) != ours.end() ||
            ::stat(entry->path().c_str(), &opened) != 0 || opened.st_dev != fifo.st_dev ||
            opened.st_ino != fifo.st_ino)
            continue;
        std::ifstream info("/proc/self/fdinfo/" + name);
        std::string field;
        int flags = -1;
        while (info >> field && field != "flags:") {
        }
        info >> std::oct >> flags;
        ends.emplace_back(fd, flags < 0 ? -1 : flags & O_ACCMODE);
    }
    return ends;
}

// The frames a FIFO's pipe holds whole from its start, left there: a copy of its bytes is read.
size_t pcapTestFramesHeld(int fd)
{
    int copy[2];
    if (::pipe2(copy, O_NONBLOCK | O_CLOEXEC) != 0)
        return 0;
    const int held = pcapTestHeld(fd);
    QByteArray bytes;
    if (held > 0 && ::fcntl(copy[1], F_SETPIPE_SZ, held) >= held &&
        ::tee(fd, copy[1], size_t(held), SPLICE_F_NONBLOCK) == held) {
        bytes.resize(held);
        if (::read(copy[0], bytes.data(), size_t(held)) != held)
            bytes.clear();
    }
    ::close(copy[0]);
    ::close(copy[1]);
    return CaptureReadBack::parseCapture(bytes).packets.size();
}

// A FIFO that a reader opens before a recorder records into it, until the recording is given up with
// frames left in its pipe.
class GivenUpFifo
{
public:
    // `readerMode` is how its reader opens it: O_RDONLY, or O_RDWR (a writer of it too).
    explicit GivenUpFifo(const QString &path, int readerMode = O_RDONLY)
        : m_path(QFile::encodeName(path)), m_readerMode(readerMode)
    {
    }
    ~GivenUpFifo()
    {
        if (reading >= 0)
            ::close(reading);
    }

    // Frames of 1,514 bytes, twice what the pipe holds and more than the writer buffers: it fills the pipe
    // and waits for room, and two frames that count as half the capture's memory each give it up
    // meanwhile. The writer closes its end as it gives the FIFO up; the reader has read nothing.
    void giveUp(PcapRecorder &recorder)
    {
        ASSERT_EQ(::mkfifo(m_path.constData(), 0600), 0);
        reading = ::open(m_path.constData(), m_readerMode | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reading, 0);
        std::string error;
        ASSERT_TRUE(recorder.open(m_path.toStdString(), {"port"}, error)) << error;
        const int pipeBytes = ::fcntl(reading, F_GETPIPE_SZ);
        for (int frame = 0; frame < (2 * pipeBytes + 64 * 1024) / 1'514; ++frame)
            recorder.record(0, frame * 1000, PcapWriter::Sent,
                            {std::make_shared<const std::vector<uint8_t>>(64, 0xA5), 1'514, 64});
        ASSERT_TRUE(pcapTestWaitUntil([&] { return pcapTestHeld(reading) >= pipeBytes / 2; }));
        for (int frame = 0; frame < 2; ++frame)
            recorder.record(0, 0, PcapWriter::Sent,
                            {std::make_shared<const std::vector<uint8_t>>(64, 0x5A), 64,
                             PcapRecorder::MaxQueuedBytes / 2});
        ASSERT_TRUE(pcapTestWaitUntil([&] {
            const auto ends = otherEnds({reading});
            return std::none_of(ends.begin(), ends.end(), [](auto end) { return end.second != O_RDONLY; });
        })) << "the writing end is kept";
    }

    // Another descriptor of the FIFO, as another process opens it, without waiting for a writer.
    int openToRead() const { return ::open(m_path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); }
    int openToWrite() const { return ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); }
    // Opens it for reading as a reader that waits for a writer does.
    int openToReadOnceWritten() const { return ::open(m_path.constData(), O_RDONLY | O_CLOEXEC); }
    // The descriptors of this process open on it but for `ours`, as pcapTestOtherEnds.
    std::vector<std::pair<int, int>> otherEnds(const std::vector<int> &ours) const
    {
        return pcapTestOtherEnds(m_path, ours);
    }

    int reading = -1; // its reader's descriptor

private:
    const QByteArray m_path;
    const int m_readerMode;
};

struct GivenUpFifoVisit
{
    const char *name;
    int readerMode;          // how its reader opened it
    bool anotherReaderLooks; // a second reader opens the FIFO and closes it, reading nothing
    // The reader then reads these frames, and a part of the next one after any, and closes it; -1: all.
    int framesRead;
};

// A FIFO given up with frames in its pipe keeps them while its reader holds it: it reads every one of
// them, the last whole, and then its end, whoever else opens the FIFO and closes it meanwhile. Once it has
// closed the FIFO, a reader that opens it at once finds nothing of the old capture, not the rest of a frame
// the first read a part of, whether the first also held it for writing or not. The frames left in the pipe
// at the give-up count as written, its reader's to read: the recorder cannot see whether it reads them.
TEST_F(SimCaptureGiveUpTest, AGivenUpFifosFramesStayWhileAReaderHoldsIt)
{
    const GivenUpFifoVisit visits[] = {
        {"ItsReaderLeaves", O_RDONLY, false, 2},
        {"AnotherReaderLooks", O_RDONLY, true, -1},
        {"AnotherReaderLooksThenItsReaderLeaves", O_RDONLY, true, 2},
        {"ItsReadWriteReaderLeaves", O_RDWR, false, 2},
        {"ItsReadWriteReaderLeavesAtAFrame", O_RDWR, false, 0},
    };
    for (const GivenUpFifoVisit &visit : visits) {
        SCOPED_TRACE(visit.name);
        GivenUpFifo fifo(path(visit.name), visit.readerMode);
        PcapRecorder recorder;
        ASSERT_NO_FATAL_FAILURE(fifo.giveUp(recorder));
        const int left = pcapTestHeld(fifo.reading);
        const size_t framesLeft = pcapTestFramesHeld(fifo.reading);
        EXPECT_GT(framesLeft, 2u);
        if (visit.anotherReaderLooks) {
            const int looking = fifo.openToRead();
            ASSERT_GE(looking, 0);
            ::close(looking);
        }
        std::string error;
        if (visit.framesRead < 0) {
            EXPECT_FALSE(recorder.close(error));
            const QByteArray read = CaptureReadBack::readToTheEnd(fifo.reading);
            EXPECT_EQ(read.size(), left);
            const CaptureReadBack::Capture capture = CaptureReadBack::parseCapture(read);
            EXPECT_TRUE(capture.valid) << "a block cut short after " << capture.packets.size() << " frames";
            EXPECT_EQ(capture.packets.size(), framesLeft);
            EXPECT_EQ(recorder.framesWritten(), framesLeft);
            continue;
        }
        int packets = 0;
        while (packets < visit.framesRead) {
            const uint32_t type = pcapTestReadBlock(fifo.reading);
            ASSERT_NE(type, 0u);
            packets += type == 6 ? 1 : 0;
        }
        char part[100];
        if (visit.framesRead > 0) {
            ASSERT_EQ(::read(fifo.reading, part, sizeof part), ssize_t(sizeof part));
        }
        ::close(fifo.reading);
        fifo.reading = -1;
        const int next = fifo.openToRead();
        ASSERT_GE(next, 0);
        EXPECT_EQ(CaptureReadBack::readWhatIsThere(next).size(), 0) << "the old capture's rest";
        ::close(next);
        EXPECT_FALSE(recorder.close(error));
        EXPECT_EQ(recorder.framesWritten(), framesLeft);
    }
}

// A reader whose open waits for a writer of the FIFO once the recording has given it up is not let in,
// however others open the FIFO and close it: the recorder holds no end of it, and the reader that held it
// reads every frame left there, the last whole, and then its end. A writer that opens the FIFO after that
// lets the waiting reader in to nothing of the old capture.
TEST_F(SimCaptureGiveUpTest, AReaderWaitingToOpenAGivenUpFifoIsNotLetInToItsFrames)
{
    GivenUpFifo fifo(path("waiting.fifo"));
    PcapRecorder recorder;
    ASSERT_NO_FATAL_FAILURE(fifo.giveUp(recorder));
    const int left = pcapTestHeld(fifo.reading);
    std::atomic<pid_t> waiter = 0;
    std::atomic<int> waiting = -1;
    std::thread opening([&] {
        waiter = pid_t(::syscall(SYS_gettid));
        waiting = fifo.openToReadOnceWritten();
    });
    const auto letIn = [&] { return waiting.load() >= 0; };
    ASSERT_TRUE(pcapTestWaitUntil([&] {
        return letIn() || (waiter != 0 &&
                           FifoGuard::waitsForAFifoPeer("/proc/self/task/" + std::to_string(waiter.load())));
    }));
    const int looking = fifo.openToRead();
    ASSERT_GE(looking, 0);
    ::close(looking);
    // A recorder that held an end of the FIFO would let the waiting reader in as it looked at that close.
    EXPECT_TRUE(pcapTestWaitUntil([&] { return letIn() || fifo.otherEnds({fifo.reading}).empty(); }));
    EXPECT_FALSE(letIn()) << "let in while the first reader held the old capture's rest";
    EXPECT_TRUE(fifo.otherEnds({fifo.reading, waiting.load()}).empty())
        << "the recorder holds an end of the FIFO";
    const QByteArray read = CaptureReadBack::readToTheEnd(fifo.reading);
    EXPECT_EQ(read.size(), left);
    const CaptureReadBack::Capture capture = CaptureReadBack::parseCapture(read);
    EXPECT_TRUE(capture.valid) << "a block cut short after " << capture.packets.size() << " frames";
    ::close(fifo.reading);
    fifo.reading = -1;
    const int writing = ::open(QFile::encodeName(path("waiting.fifo")).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writing, 0);
    ::close(writing);
    opening.join();
    ASSERT_GE(waiting, 0);
    EXPECT_EQ(CaptureReadBack::readToTheEnd(waiting).size(), 0) << "the old capture's rest";
    ::close(waiting);
    std::string error;
    EXPECT_FALSE(recorder.close(error));
    EXPECT_EQ(recorder.framesWritten(), capture.packets.size());
}

struct SecondRecordingReader
{
    const char *name;
    bool aNewReaderTakesOver; // it opens the FIFO and the first reader closes it; else another looks and goes
};

// A second recording into a FIFO given up while its reader holds it, once that reader has read what the
// first left there: what the second writes reaches a reader whole, its section header first, whether the
// first reader reads on (another looking in and going meanwhile) or a new one takes over from it. The
// first recording's frames, all read, count as written.
TEST_F(SimCaptureGiveUpTest, ASecondRecordingIntoAGivenUpFifoReachesAReaderWhole)
{
    const SecondRecordingReader readers[] = {{"ItsReaderReadsOn", false}, {"ANewReaderTakesOver", true}};
    constexpr size_t Frames = 20;
    const std::vector<uint8_t> head(64, 0x3C);
    for (const SecondRecordingReader &row : readers) {
        SCOPED_TRACE(row.name);
        GivenUpFifo fifo(path(row.name));
        PcapRecorder first;
        ASSERT_NO_FATAL_FAILURE(fifo.giveUp(first));
        const QByteArray firstRead = CaptureReadBack::readToTheEnd(fifo.reading);
        PcapRecorder second;
        std::string error;
        ASSERT_TRUE(second.open(path(row.name).toStdString(), {"second"}, error)) << error;
        for (size_t frame = 0; frame < Frames; ++frame)
            second.record(0, int64_t(frame) * 1000, PcapWriter::Sent,
                          {std::make_shared<const std::vector<uint8_t>>(head), head.size(), head.size()});
        EXPECT_TRUE(second.close(error)) << error;
        EXPECT_EQ(second.framesWritten(), Frames);
        int other = fifo.openToRead();
        ASSERT_GE(other, 0);
        if (row.aNewReaderTakesOver)
            std::swap(fifo.reading, other);
        ::close(other);
        EXPECT_FALSE(first.close(error));
        const CaptureReadBack::Capture secondCapture =
            CaptureReadBack::parseCapture(CaptureReadBack::readToTheEnd(fifo.reading));
        EXPECT_TRUE(secondCapture.valid);
        EXPECT_EQ(secondCapture.interfaces, std::vector<std::string>{"second"});
        ASSERT_EQ(secondCapture.packets.size(), Frames);
        EXPECT_EQ(secondCapture.packets.back().data, head);
        const CaptureReadBack::Capture firstCapture = CaptureReadBack::parseCapture(firstRead);
        EXPECT_TRUE(firstCapture.valid);
        EXPECT_EQ(first.framesWritten(), firstCapture.packets.size());
    }
}

} // namespace
