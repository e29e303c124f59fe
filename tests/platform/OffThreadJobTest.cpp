// A job off the starting thread: while it is held under way the starting thread's event loop runs (a
// timer of its own fires), WaitFor tells it has not ended, and what the job wrote is read once it has, in
// WhenEnded's call from that loop or after Wait; WhenEnded given after the end runs at once. Run under
// ThreadSanitizer too.
#include "platform/OffThreadJob.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Holds the job where it is until the test lets it go.
class Latch
{
public:
    void wait()
    {
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [this] { return m_open; });
    }
    void open()
    {
        {
            std::lock_guard lock(m_lock);
            m_open = true;
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = false;
};

TEST(OffThreadJob, TheStartingThreadsLoopRunsWhileTheJobIsUnderWayAndLearnsOfItsEnd)
{
    Latch letGo;
    std::vector<int> written;
    OffThreadJob job([&] {
        letGo.wait();
        written.assign(100'000, 7);
    });
    EXPECT_FALSE(job.WaitFor(0ms));
    QEventLoop loop;
    std::vector<int> readAtTheEnd;
    bool ticked = false;
    // The loop's own timer fires while the job is held; it lets the job go.
    QTimer::singleShot(0, [&] {
        ticked = true;
        job.WhenEnded([&] {
            readAtTheEnd = written;
            loop.quit();
        });
        letGo.open();
    });
    loop.exec();
    EXPECT_TRUE(ticked);
    EXPECT_EQ(readAtTheEnd, std::vector<int>(100'000, 7));
    EXPECT_TRUE(job.WaitFor(0ms));
}

TEST(OffThreadJob, WhenEndedAfterTheEndRunsAtOnce)
{
    int written = 0;
    OffThreadJob job([&] { written = 42; });
    EXPECT_TRUE(job.WaitFor(std::chrono::hours(1)));
    int read = 0;
    job.WhenEnded([&] { read = written; });
    EXPECT_EQ(read, 42);
    // The end's event, still to come, tells nothing more.
    int calls = 0;
    job.WhenEnded([&] { ++calls; });
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
}

TEST(OffThreadJob, WaitReturnsOnceTheJobHasEnded)
{
    Latch letGo;
    bool done = false;
    OffThreadJob job([&] {
        letGo.wait();
        done = true;
    });
    letGo.open();
    job.Wait();
    EXPECT_TRUE(done);
}

} // namespace
