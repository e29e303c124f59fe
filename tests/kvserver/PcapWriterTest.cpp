// The capture writer on a FIFO, in this process: how it counts the room its pipe has left.
#include "kvserver/PcapWriter.h"
#include "common/EventDeadline.h"

#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Whether the pipe that `writing` writes to is full: it takes no more.
bool pcapTestPipeIsFull(int writing)
{
    pollfd room = {writing, POLLOUT, 0};
    return ::poll(&room, 1, 0) == 0;
}

} // namespace

// The writer counts each write as taking slots of its own, where the system puts a write's first bytes in
// the last slot when they fit there: frames of a little more than a page, then frames of most of a page,
// fill the pipe with more writes than it has slots. However many it counts, the slots it keeps count of
// stay within the pipe's.
TEST(PcapWriterPipeTest, TheSlotsCountedStayWithinThePipesWhenWritesShareThem)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("capture.fifo");
    const QByteArray name = QFile::encodeName(path);
    ASSERT_EQ(::mkfifo(name.constData(), 0600), 0);
    const int reading = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reading, 0);
    const int pipeSlots = ::fcntl(reading, F_GETPIPE_SZ) / int(::sysconf(_SC_PAGESIZE));
    ASSERT_GT(pipeSlots, 0);
    {
        PcapWriter writer;
        std::string error;
        ASSERT_TRUE(writer.open(name.toStdString(), {"port"}, error)) << error;
        const std::vector<uint8_t> pageAndABit(4096, 0xA5), mostOfAPage(2956, 0x5A);
        for (int frame = 0; frame < 7; ++frame)
            ASSERT_TRUE(writer.write(0, 0, PcapWriter::Sent, pageAndABit.data(), pageAndABit.size(),
                                     pageAndABit.size(), error));
        for (int frame = 0; frame < 10; ++frame)
            ASSERT_TRUE(writer.write(0, 0, PcapWriter::Sent, mostOfAPage.data(), mostOfAPage.size(),
                                     mostOfAPage.size(), error));
        // The frames go in as the writer closes, until the pipe is full and it waits for a reader that
        // reads nothing; once it is full, the writer is given up.
        std::thread closing([&writer] {
            std::string ignored;
            writer.close(ignored);
        });
        const int writing = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(writing, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventDeadlineMs);
        while (writing >= 0 && !pcapTestPipeIsFull(writing) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(writing >= 0 && pcapTestPipeIsFull(writing));
        writer.stop();
        closing.join();
        if (writing >= 0)
            ::close(writing);
        EXPECT_LE(writer.pipeSlotsCounted(), size_t(pipeSlots));
    }
    ::close(reading);
}
