// Join/Leave runs from the main window against the chassis simulator in simulated time: the delays the
// result page shows are the simulated device's, wherever its time stamp counter stands.
#include "MainWindowSimulator.h"
#include "MainWindowTest.h"
#include "app/LogDlg.h"
#include "app/PairOnePages.h"
#include "engine/EngineHost.h"
#include "engine/Session.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// The chassis time stamps count 40 ns ticks on 32 bits.
constexpr std::uint64_t kStampWrap = std::uint64_t(1) << 32;
constexpr std::int64_t kNanosecondsPerTick = 40;

class JoinLeaveDelayTest : public MainWindowTest
{
protected:
    JoinLeaveDelayTest() : MainWindowTest({.shown = false}) {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(simulator.start({}, app->TestPlan));
        PairOnePages::simulatorPagesRunPairOne(*view, {"100", "100", "1000", "2", "2"});
        view->TestSelected[TestJoinLeave] = 1;
    }
    void TearDown() override { simulator.stop(frame); }

    void run()
    {
        const qsizetype messages = prompter.messages().size();
        view->OnRunTest();
        ASSERT_EQ(prompter.messages().mid(messages), QStringList{"Test Finished!"}) << logText();
    }
    std::string logText() const { return view->LogDlg->text().toStdString(); }
    QString joinAverage() const { return view->JoinLeavePage->JoinAverageLabel->text(); }
    QString leaveAverage() const { return view->JoinLeavePage->LeaveAverageLabel->text(); }

    MainWindowSimulator simulator;
};

} // namespace

// The leave goes out just before the stamp counter wraps and its last frame comes just after: the leave
// delay reads as it does away from the wrap, not n/a.
TEST_F(JoinLeaveDelayTest, ALeaveDelayAcrossTheStampWrapReadsAsAnyOther)
{
    // A run away from the wrap: the stamps of the first host's leave, counted from the clear just before
    // the leave measurement.
    ASSERT_NO_FATAL_FAILURE(run());
    const QString joinDelay = joinAverage();
    const QString leaveDelay = leaveAverage();
    ASSERT_TRUE(leaveDelay.endsWith(QStringLiteral(" ms"))) << leaveDelay.toStdString() << "\n" << logText();
    const UtDelayStamp away = g_Session.DelayStamps[1];
    ASSERT_LT(away.TxStamp, away.RxStamp);

    // The same run, the counter moved on after that clear (before the leave measurement's traffic starts)
    // so that the leave's stamp falls half the delay before the wrap.
    const std::uint64_t ticksToWrap = kStampWrap - away.TxStamp - (away.RxStamp - away.TxStamp) / 2;
    EngineHost &host = EngineHost::instance();
    host.setStatusText = [&, shown = host.setStatusText](const QString &text) {
        if (text == QStringLiteral("* Join Group from All Ports..."))
            simulator.server->advanceTime(std::chrono::nanoseconds(ticksToWrap * kNanosecondsPerTick));
        if (shown)
            shown(text);
    };
    ASSERT_NO_FATAL_FAILURE(run());
    const UtDelayStamp across = g_Session.DelayStamps[1];
    ASSERT_GT(across.TxStamp, across.RxStamp) << "the stamps straddle the wrap";
    EXPECT_EQ(joinAverage().toStdString(), joinDelay.toStdString());
    EXPECT_EQ(leaveAverage().toStdString(), leaveDelay.toStdString()) << logText();
}
