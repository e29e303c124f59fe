// Who frees what a capture holds, with the recorder in this process: the thread that hands frames over
// (the one that serves) frees none of what waited when the capture is given up for its memory, and never
// waits for the writer while the writer frees a record it is done with.
#include "common/EventDeadline.h"
#include "kvserver/PcapRecorder.h"

#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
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
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        std::string error;
        ASSERT_TRUE(
            m_recorder.open(QDir(m_folder.path()).filePath("capture.pcapng").toStdString(), {"port"}, error))
            << error;
    }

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

} // namespace
