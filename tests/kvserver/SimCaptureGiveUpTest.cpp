// What a capture's give-up leaves behind, with the recorder in this process: the thread that hands frames
// over (the one that serves) frees none of what waited when the capture is given up for its memory, and
// never waits for the writer while the writer frees a record it is done with; a given-up FIFO keeps no part
// of the capture for a reader that opens it once its reader has closed it.
#include "common/EventDeadline.h"
#include "kvserver/PcapRecorder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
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

// Waits until the pipe that `fd` reads holds at least `bytes`; false when it does not by the deadline of a
// wait for an event.
bool pcapTestWaitUntilThePipeHolds(int fd, int bytes)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventDeadlineMs);
    int held = 0;
    while (::ioctl(fd, FIONREAD, &held) == 0 && held < bytes) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return held >= bytes;
}

// A FIFO given up with frames in its pipe: its reader reads two of them and a part of the next one, and
// closes it. The writer then drops what is left there and counts those frames among the frames not
// written: a reader that opens the FIFO next finds nothing of the old capture, not the rest of that frame.
TEST_F(SimCaptureGiveUpTest, WhatAGivenUpFifosReaderLeftIsDroppedWhenItClosesIt)
{
    const QByteArray fifo = QFile::encodeName(path("capture.fifo"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    const int reading = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reading, 0);
    ASSERT_NO_FATAL_FAILURE(startRecording("capture.fifo"));
    // Frames of 1,514 bytes, twice what the pipe holds and more than the writer buffers: it fills the
    // pipe and waits for room, and two frames that count as half the capture's memory each give it up
    // meanwhile.
    const int pipeBytes = ::fcntl(reading, F_GETPIPE_SZ);
    for (int frame = 0; frame < (2 * pipeBytes + 64 * 1024) / 1'514; ++frame)
        record(frame, {std::make_shared<const std::vector<uint8_t>>(64, 0xA5), 1'514, 64});
    ASSERT_TRUE(pcapTestWaitUntilThePipeHolds(reading, pipeBytes / 2));
    for (int frame = 0; frame < 2; ++frame)
        record(0, m_heads.frame(PcapRecorder::MaxQueuedBytes / 2));
    // The writer closes its end as it gives the FIFO up, its frames left in the pipe.
    pollfd givenUp = {reading, 0, 0};
    ASSERT_EQ(::poll(&givenUp, 1, kEventDeadlineMs), 1);
    ASSERT_TRUE(givenUp.revents & POLLHUP);
    int packets = 0;
    while (packets < 2) {
        const uint32_t type = pcapTestReadBlock(reading);
        ASSERT_NE(type, 0u);
        packets += type == 6 ? 1 : 0;
    }
    char part[100];
    ASSERT_EQ(::read(reading, part, sizeof part), ssize_t(sizeof part));
    // The test's own writing end tells when the pipe has no reader left, and keeps what it holds.
    const int writing = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writing, 0);
    ::close(reading);
    pollfd noReader = {writing, 0, 0};
    EXPECT_EQ(::poll(&noReader, 1, kEventDeadlineMs), 1);
    EXPECT_TRUE(noReader.revents & POLLERR);
    int held = -1;
    EXPECT_EQ(::ioctl(writing, FIONREAD, &held), 0);
    EXPECT_EQ(held, 0);
    ::close(writing);
    std::string error;
    EXPECT_FALSE(m_recorder.close(error));
    EXPECT_EQ(m_recorder.framesWritten(), 2u);
}

} // namespace
