// Steps run off the window's thread: the window's thread waits for a step a moment and then shows the busy
// dialog with the step's text until it ends. Steps one after the other, with the window's thread doing its
// own work between them and handling no event, share one moment: the window never stands still for the
// sum of them.
#include "engine/EngineHost.h"

#include <QEventLoop>
#include <QStringList>

#include <chrono>
#include <gtest/gtest.h>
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

    QStringList shown;
};

TEST_F(OffTheWindowThreadTest, StepsOneAfterTheOtherShareOneMoment)
{
    EngineHost &host = EngineHost::instance();
    host.runOffTheWindowThread("First_Step", 1, [] {});
    // The window's thread works on without handling an event for most of the moment, then waits for a step
    // that takes most of a moment of its own: together they are longer than one.
    std::this_thread::sleep_for(150ms);
    host.runOffTheWindowThread("Second_Step", 1, [] { std::this_thread::sleep_for(150ms); });
    EXPECT_TRUE(shown.contains(QStringLiteral("Second_Step"))) << shown.join(QLatin1Char(',')).toStdString();
}

} // namespace
