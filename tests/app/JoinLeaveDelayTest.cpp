// Join/Leave runs from the main window against the chassis simulator in simulated time: the delays the
// result page shows are the simulated device's, wherever its time stamp counter stands, and only those
// its captures could have seen.
#include "MainWindowSimulator.h"
#include "MainWindowTest.h"
#include "app/LogDlg.h"
#include "app/MMStatusBar.h"
#include "app/PairOnePages.h"
#include "common/SlowCaptureStarts.h"
#include "controls/widgets/NumEdit.h"
#include "engine/EngineHost.h"
#include "engine/LanguageText.h"
#include "engine/Session.h"
#include "platform/kvapi/KvAPI.h"
#include "testpages/DlgCapacity.h"
#include "testpages/DlgJoinLeave.h"

#include <QComboBox>
#include <QLabel>
#include <QScopeGuard>
#include <QTableWidget>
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

    // A run to its end; the closing message may go on to tell what IGMPv1 leaves joined on the device.
    void run()
    {
        const qsizetype messages = prompter.messages().size();
        view->OnRunTest();
        const QStringList closing = prompter.messages().mid(messages);
        ASSERT_EQ(closing.size(), 1) << logText();
        ASSERT_TRUE(closing[0].startsWith(QStringLiteral("Test Finished!"))) << logText();
    }
    static void chooseVersion(QComboBox *versions, int version)
    {
        const int index = versions->findText(QStringLiteral("v%1").arg(version));
        ASSERT_GE(index, 0);
        versions->setCurrentIndex(index);
    }
    // What the page shows as each measurement of a run ends: the measurement, each port's delay and the
    // average.
    QStringList readingsOfARun()
    {
        const CDlgJoinLeave &page = *view->JoinLeavePage;
        QStringList readings;
        EngineHost &host = EngineHost::instance();
        const auto restoreLog = qScopeGuard([&host, shown = host.appendLog] { host.appendLog = shown; });
        host.appendLog = [&, shown = host.appendLog](const QString &line) {
            for (const bool join : {true, false}) {
                if (!line.startsWith(join ? QStringLiteral("* Finish Join")
                                          : QStringLiteral("* Finish Leave")))
                    continue;
                const int column = join ? CDlgJoinLeave::kJoinColumn : CDlgJoinLeave::kLeaveColumn;
                QStringList reading{join ? QStringLiteral("join") : QStringLiteral("leave")};
                for (const int row : {1, 2})
                    reading << page.ResultGrid->item(row, column)->text().trimmed();
                reading << (join ? joinAverage() : leaveAverage());
                readings << reading.join(u'|');
            }
            if (shown)
                shown(line);
        };
        run();
        return readings;
    }
    std::string logText() const { return view->LogDlg->text().toStdString(); }
    QString joinAverage() const { return view->JoinLeavePage->JoinAverageLabel->text(); }
    QString leaveAverage() const { return view->JoinLeavePage->LeaveAverageLabel->text(); }

    MainWindowSimulator simulator;
};

} // namespace

// A join or a leave goes out just before the stamp counter wraps and its frame comes just after: the delay
// reads as it does away from the wrap, not n/a.
TEST_F(JoinLeaveDelayTest, ADelayAcrossTheStampWrapReadsAsAnyOther)
{
    view->JoinLeavePage->Trials.Edit->setText("2");
    simulator.server->setMembershipDelays(1ms, 2ms);
    struct Case
    {
        bool join;
        // The status shown just before the measurement's reports, after the counter's last clear: the
        // second trial's joins count on from the clear before the first trial's leaves, each trial's
        // leaves from the clear just before them.
        const char *before;
    };
    for (const Case c :
         {Case{true, "* Join Group from Host Port..."}, Case{false, "* Join Group from All Ports..."}}) {
        SCOPED_TRACE(c.join ? "join" : "leave");
        // The second trial's stamps of the first host, and the ticks the counter moves on once the status
        // shows in the second trial (none in the first run).
        UtDelayStamp stamps{};
        std::uint64_t moved = 0;
        int shown = 0;
        int arrived = 0;
        EngineHost &host = EngineHost::instance();
        const auto restoreStatus =
            qScopeGuard([&host, status = host.setStatusText] { host.setStatusText = status; });
        host.setStatusText = [&, status = host.setStatusText](const QString &text) {
            if (text == QLatin1String(c.before) && ++shown == 2 && moved != 0)
                simulator.server->advanceTime(std::chrono::nanoseconds(moved * kNanosecondsPerTick));
            if (status)
                status(text);
        };
        view->ReportDlg->TimeStampsArrived = [&](bool join) {
            if (join == c.join && ++arrived == 2)
                stamps = g_Session.DelayStamps[1];
        };
        const auto restoreStamps = qScopeGuard([this] { view->ReportDlg->TimeStampsArrived = nullptr; });

        const QStringList away = readingsOfARun();
        ASSERT_EQ(away.size(), 4);
        ASSERT_EQ(away[c.join ? 2 : 3],
                  c.join ? "join|1.00 ms|1.00 ms|1.00 ms" : "leave|2.00 ms|2.00 ms|2.00 ms")
            << logText();
        ASSERT_LT(stamps.TxStamp, stamps.RxStamp);

        // The same run, the counter moved on so that the report's stamp falls half the delay before the
        // wrap.
        moved = kStampWrap - stamps.TxStamp - (stamps.RxStamp - stamps.TxStamp) / 2;
        shown = arrived = 0;
        const QStringList across = readingsOfARun();
        ASSERT_GT(stamps.TxStamp, stamps.RxStamp) << "the stamps straddle the wrap";
        EXPECT_EQ(across.join(u'\n').toStdString(), away.join(u'\n').toStdString()) << logText();
    }
}

// Three trials of both measurements on a device that joins in 1 ms and leaves in 2 ms. At IGMPv2 and v3
// each trial reads the device's delays. IGMPv1 has no leave: its memberships stay to the device's time-out,
// so each leave's capture sees the traffic flow to its end, and from the second trial on each join finds
// its group forwarded already, its first frame ahead of the join. Neither is a delay: "n/a", out of the
// average, in the log too.
TEST_F(JoinLeaveDelayTest, ShowsOnlyTheDelaysItsCapturesCouldSee)
{
    CDlgJoinLeave &page = *view->JoinLeavePage;
    page.Trials.Edit->setText("3");
    simulator.server->setMembershipDelays(1ms, 2ms);
    const QString measured = QStringLiteral("join|1.00 ms|1.00 ms|1.00 ms");
    const QString left = QStringLiteral("leave|2.00 ms|2.00 ms|2.00 ms");
    const QString joinSeenBefore = QStringLiteral("join|n/a|n/a|N/A");
    const QString stillFlowing = QStringLiteral("leave|n/a|n/a|N/A");
    for (const int version : {2, 3, 1}) {
        SCOPED_TRACE(version);
        ASSERT_NO_FATAL_FAILURE(chooseVersion(page.IgmpVersionCombo, version));
        view->LogDlg->ClearLog();
        const QStringList readings = readingsOfARun();
        const QStringList expected = version == 1
                                         ? QStringList{measured,     stillFlowing,   joinSeenBefore,
                                                       stillFlowing, joinSeenBefore, stillFlowing}
                                         : QStringList{measured, left, measured, left, measured, left};
        EXPECT_EQ(readings.join(u'\n').toStdString(), expected.join(u'\n').toStdString()) << logText();
        if (version == 1) {
            const QStringList lines = view->LogDlg->text().split(u'\n');
            EXPECT_EQ(lines.filter(QStringLiteral("* Average Join Group Delay  :   N/A  ")).size(), 2);
            EXPECT_EQ(lines.filter(QStringLiteral("* Average Leave Group Delay  :   N/A  ")).size(), 3);
            EXPECT_EQ(
                lines.filter(QRegularExpression(QStringLiteral("^\\* \\(  1, 2,[23]\\)       --      n/a$")))
                    .size(),
                4)
                << logText();
            EXPECT_EQ(
                lines
                    .filter(QRegularExpression(QStringLiteral(
                        "^\\* \\(  1, 2,[23]\\)       --      n/a, ,TX : [0-9A-F]+   ,  RX:  [0-9A-F]+ $")))
                    .size(),
                6)
                << logText();
        }
    }
}

// IGMPv1 Capacity, then Join/Leave on the same groups: the earlier test's memberships hold them, so the
// first trial's joins find them forwarded already and measure nothing.
TEST_F(JoinLeaveDelayTest, AfterAnIgmpV1TestOnItsGroupsMeasuresNoJoin)
{
    CDlgCapacity &capacity = *view->CapacityPage;
    capacity.InitialGroups.Edit->setText("10");
    capacity.GroupStep.Edit->setText("10");
    capacity.MaxGroups.Edit->setText("10");
    ASSERT_NO_FATAL_FAILURE(chooseVersion(capacity.IgmpVersionCombo, 1));
    ASSERT_NO_FATAL_FAILURE(chooseVersion(view->JoinLeavePage->IgmpVersionCombo, 1));
    view->TestSelected[TestCapacity] = 1;
    const QStringList readings = readingsOfARun();
    EXPECT_EQ(readings.join(u'\n').toStdString(), "join|n/a|n/a|N/A\nleave|n/a|n/a|N/A") << logText();
    EXPECT_EQ(capacity.CapacityLabel->text(), "10") << logText();
}

// Pair 1 with the simulated chassis's other eleven ports as hosts: the capture starts take 1.2 s. Two
// seconds' delay after the start would send the joins after 3 s of traffic: Run refuses it and names the
// least duration, which then measures. At a delay of 1 s the joins go out 2.2 s into 3 s of traffic; IGMPv1
// has no leave, and each leave's last frame is the traffic's own end, which tells no delay.
TEST_F(JoinLeaveDelayTest, ElevenHostsReadOnlyWhatTheTrafficLetsThemMeasure)
{
    ASSERT_NO_FATAL_FAILURE(MainWindowSimulator::hostsOnPairOne(app->TestPlan, 11));
    CDlgJoinLeave &page = *view->JoinLeavePage;
    page.FillPairGrid();
    simulator.server->setMembershipDelays(1ms, 2ms);
    const auto cells = [&page](int column) {
        QStringList texts;
        for (int row = 1; row < page.ResultGrid->rowCount(); ++row)
            texts << page.ResultGrid->item(row, column)->text().trimmed();
        return texts.join(u'|').toStdString();
    };
    const auto each = [](const char *text) {
        return QStringList(11, QString::fromLatin1(text)).join(u'|').toStdString();
    };

    page.DelayAfterJoin.Edit->setText("2");
    page.TestDuration.Edit->setText("3");
    const qsizetype messages = prompter.messages().size();
    view->OnRunTest();
    EXPECT_EQ(
        prompter.messages().mid(messages),
        QStringList{languageText("TestPage_Refused_Join_Leave") +
                    "Test Duration is 3: the joins might not go out before the traffic ends, as they "
                    "wait for Delay Time after Source Join (2) and then for the captures of the 12 test "
                    "ports to start, and the traffic must run 500 ms past them. Allowing 120 ms for each "
                    "test port's capture start, Test Duration must be at least 4."});
    page.TestDuration.Edit->setText("4");
    ASSERT_NO_FATAL_FAILURE(run());
    ASSERT_EQ(page.ResultGrid->rowCount(), 12);
    EXPECT_EQ(cells(CDlgJoinLeave::kJoinColumn), each("1.00 ms")) << logText();
    EXPECT_EQ(cells(CDlgJoinLeave::kLeaveColumn), each("2.00 ms")) << logText();

    page.DelayAfterJoin.Edit->setText("1");
    page.TestDuration.Edit->setText("3");
    ASSERT_NO_FATAL_FAILURE(chooseVersion(page.IgmpVersionCombo, 1));
    ASSERT_NO_FATAL_FAILURE(run());
    EXPECT_EQ(cells(CDlgJoinLeave::kJoinColumn), each("1.00 ms")) << logText();
    EXPECT_EQ(cells(CDlgJoinLeave::kLeaveColumn), each("n/a")) << logText();
    EXPECT_EQ(leaveAverage(), "N/A") << logText();
}

// Capture starts 380 ms slower than their pauses (a busy machine) send the joins of pair 1 (three test
// ports) 2.44 s into a 2-second traffic: every join reads n/a, and the run's end says why, as the trial's log
// did: the closing message under "Test Finished!" and the status line name the joins, when they went out
// against the traffic's end, and the duration that sends joins this late within the traffic, 0.5-0.6 s
// before its end. The leaves, on time, read the device's.
TEST_F(JoinLeaveDelayTest, TellsWhenTheJoinsWentOutAfterTheTraffic)
{
    CDlgJoinLeave &page = *view->JoinLeavePage;
    page.DelayAfterJoin.Edit->setText("1");
    page.TestDuration.Edit->setText("2");
    simulator.server->setMembershipDelays(1ms, 2ms);
    const SlowCaptureStarts slow(simulator.clock, app->TestPlan, 380ms, {.joins = true});
    const qsizetype messages = prompter.messages().size();
    view->OnRunTest();
    const QStringList closing = prompter.messages().mid(messages);
    ASSERT_EQ(closing.size(), 1) << logText();
    static const QRegularExpression note(QStringLiteral(
        "^Join delay: the joins went out 2\\.4\\d s after the traffic started, after its 2 s had ended, and "
        "read n/a\\. A Test Duration of 3 s sends joins this late 5[1-6]\\d ms before its traffic ends; a "
        "device "
        "slower than that needs a longer one\\.$"));
    const QStringList box = closing[0].split(u'\n');
    ASSERT_EQ(box.size(), 2) << closing[0].toStdString();
    EXPECT_EQ(box[0], "Test Finished!");
    EXPECT_TRUE(note.match(box[1]).hasMatch()) << box[1].toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Joins n/a: sent 2\\.4\\d s into 2 s of traffic\\. Test "
                                                  "Duration 3 s sends them in time\\.$"))
                    .match(frame->StatusBar->PaneText(0))
                    .hasMatch())
        << frame->StatusBar->PaneText(0).toStdString();
    const QStringList lines = view->LogDlg->text().split(u'\n');
    EXPECT_EQ(lines.filter(QStringLiteral("* Join delay: the joins went out 2.4")).size(), 1) << logText();
    EXPECT_EQ(joinAverage(), "N/A") << logText();
    EXPECT_EQ(leaveAverage(), "2.00 ms") << logText();
}
