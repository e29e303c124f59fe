// Steps run off the window's thread: the window's thread waits for a step a moment and then shows the busy
// dialog with the step's text until it ends. Steps one after the other, with the window's thread doing its
// own work between them and handling no event, share one moment: the window never stands still for the
// sum of them.
#include "engine/EngineHost.h"

#include <QEventLoop>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

class OffTheWindowThreadTest : public testing::Test
{
protected:
    // The busy dialog: its text noted, and its loop run until the step's end closes it.
    void SetUp() override
    {
        EngineHost &host = EngineHost::instance();
        host.busyDialog = [this](const QString &text, std::uint32_t, std::function<void()> job) {
            shown << text;
            {
                const std::lock_guard lock(m_lock);
                m_dialogShown = true;
            }
            m_dialogShownChanged.notify_all();
            QEventLoop loop;
            bool closed = false;
            EngineHost::instance().busyDialogClose = [&loop, &closed] {
                closed = true;
                loop.quit();
            };
            job();
            if (!closed)
                loop.exec();
        };
    }
    void TearDown() override { EngineHost::instance().reset(); }
    // A step that ends once the dialog shows, or after `longest`: whether the dialog showed first.
    bool endsOnTheDialogOrAfter(std::chrono::milliseconds longest)
    {
        std::unique_lock lock(m_lock);
        return m_dialogShownChanged.wait_for(lock, longest, [this] { return m_dialogShown; });
    }

    QStringList shown;

private:
    std::mutex m_lock;
    std::condition_variable m_dialogShownChanged;
    bool m_dialogShown = false;
};

TEST_F(OffTheWindowThreadTest, StepsOneAfterTheOtherShareOneMoment)
{
    EngineHost &host = EngineHost::instance();
    host.runOffTheWindowThread("First_Step", 1, [] {});
    // The window's thread works on past the moment without handling an event. The step that follows then
    // shows the dialog at once, before it ends: it ends on the dialog, or after most of a moment of its
    // own, when a step that took a whole moment for itself has shown none.
    std::this_thread::sleep_for(250ms);
    bool dialogFirst = false;
    host.runOffTheWindowThread("Second_Step", 1, [&] { dialogFirst = endsOnTheDialogOrAfter(180ms); });
    EXPECT_TRUE(dialogFirst) << shown.join(QLatin1Char(',')).toStdString();
}

} // namespace
