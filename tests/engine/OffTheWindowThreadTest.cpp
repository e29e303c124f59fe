// Steps run off the window's thread: the window's thread waits for a step a moment and then shows the busy
// dialog with the step's text until it ends. Steps one after the other, with the window's thread doing its
// own work between them and handling no event, share one moment: the window never stands still for the
// sum of them.
#include "common/NotingBusyDialog.h"
#include "engine/EngineHost.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace std::chrono_literals;

class OffTheWindowThreadTest : public testing::Test
{
protected:
    void TearDown() override { EngineHost::instance().reset(); }

    NotingBusyDialog dialog;
};

TEST_F(OffTheWindowThreadTest, StepsOneAfterTheOtherShareOneMoment)
{
    EngineHost &host = EngineHost::instance();
    host.runOffTheWindowThread("First_Step", 1, [] {});
    // The window's thread works on without handling an event for most of the moment, then waits for a step
    // that takes most of a moment of its own: together they are longer than one.
    std::this_thread::sleep_for(150ms);
    host.runOffTheWindowThread("Second_Step", 1, [] { std::this_thread::sleep_for(150ms); });
    EXPECT_TRUE(dialog.shown.contains(QStringLiteral("Second_Step")))
        << dialog.shown.join(QLatin1Char(',')).toStdString();
}

} // namespace
