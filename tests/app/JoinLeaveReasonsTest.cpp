// Join/Leave runs from the main window against the chassis simulator in simulated time, one a reason that
// a reading is n/a: each cell that reads n/a has its reason told with its port in the trial's log, and the
// run's end (the closing message and the status line) tells each measurement's reasons, every cause that
// fits, and for reports sent after the traffic the duration that sends them within it, in either language.
// What a run measured is what it says the device keeps.
#include "MainWindowSimulator.h"
#include "MainWindowTest.h"
#include "app/LogDlg.h"
#include "app/MMStatusBar.h"
#include "app/PairOnePages.h"
#include "common/SlowCaptureStarts.h"
#include "controls/widgets/NumEdit.h"
#include "engine/EngineHost.h"
#include "engine/LanguageText.h"
#include "engine/MembershipRecord.h"
#include "engine/MembershipsLeft.h"
#include "engine/PlanPortLookup.h"
#include "engine/Session.h"
#include "engine/WaitClock.h"
#include "kvserver/SimConfig.h"
#include "platform/kvapi/KvAPI.h"
#include "testpages/DlgJoinLeave.h"

#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTime>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace {

using namespace std::chrono_literals;

// A language text as a pattern, its arguments patterns of their own.
QString textPattern(const char *key, const QStringList &args = {})
{
    QString pattern = QRegularExpression::escape(languageText(key));
    for (qsizetype n = 0; n < args.size(); ++n)
        pattern.replace(QStringLiteral("\\%%1").arg(n + 1), args[n]);
    return pattern;
}

// A figure the texts tell, captured.
const QString kNumber = QStringLiteral("(\\d+)");
const QString kClock = QStringLiteral("(\\d\\d:\\d\\d:\\d\\d)");

// What the run's end tells of one reason: its note (the log's and the closing message's) and its phrase in
// the status line, each a pattern, with what its captured figures must hold.
struct Told
{
    QString note;
    QString phrase;
    std::function<void(const QStringList &figures)> check;
};

// Seconds from now, on the program's clock, to a clock time the texts tell, within a day.
int secondsUntil(const QString &clock)
{
    const QTime now =
        QDateTime::fromMSecsSinceEpoch(MembershipRecord::ClockTimeOf(WaitClock::timeLine()).count())
            .toLocalTime()
            .time();
    const int seconds = now.secsTo(QTime::fromString(clock, QStringLiteral("HH:mm:ss")));
    return seconds < -3600 ? seconds + 86400 : seconds;
}

// The group forwarded ahead of the joins, until when the record tells or, where it has let the memberships
// go by the run's end, without a time: the trial's log tells the one, the run's end the other.
Told forwardedAheadTold()
{
    const QString timed = textPattern("Note_Joins_Forwarded_Ahead", {kClock});
    // Both notes end in the same full stop, kept outside the alternatives so that what follows is joined to
    // it as the language joins sentences.
    const QString stop = timed.right(2);
    return {QStringLiteral("(?:%1|%2)%3")
                .arg(timed.chopped(2), textPattern("Note_Joins_Forwarded_Ahead_Held").chopped(2), stop),
            QStringLiteral("(?:%1|%2)")
                .arg(textPattern("Stat_NA_Forwarded_Ahead", {kClock}),
                     textPattern("Stat_NA_Forwarded_Ahead_Held")),
            {}};
}

std::function<void(const QStringList &)> clockWithin(int fromSeconds, int toSeconds)
{
    return [=](const QStringList &figures) {
        ASSERT_EQ(figures.size(), 1);
        const int ahead = secondsUntil(figures[0]);
        EXPECT_GT(ahead, fromSeconds) << figures[0].toStdString();
        EXPECT_LE(ahead, toSeconds) << figures[0].toStdString();
    };
}

// The clock time told is `until` on the waits' time line, to the second.
std::function<void(const QStringList &)> clockAt(std::chrono::milliseconds until)
{
    return [=](const QStringList &figures) {
        const auto ahead = std::chrono::duration_cast<std::chrono::seconds>(until - WaitClock::timeLine());
        clockWithin(int(ahead.count()) - 2, int(ahead.count()) + 1)(figures);
    };
}

std::function<void(const QStringList &)> numberWithin(int from, int to)
{
    return [=](const QStringList &figures) {
        ASSERT_EQ(figures.size(), 1);
        EXPECT_GE(figures[0].toInt(), from);
        EXPECT_LT(figures[0].toInt(), to);
    };
}

// When, on the waits' time line, the last run's leaves went out: the status that announces them shows.
// `then` runs as it shows.
class LeavesGoingOut
{
public:
    explicit LeavesGoingOut(std::function<void()> then = {}) : m_shown(EngineHost::instance().setStatusText)
    {
        EngineHost::instance().setStatusText = [this, then = std::move(then)](const QString &text) {
            if (text == QLatin1String("* Leave Group from all Client Ports...")) {
                at = WaitClock::timeLine();
                if (then)
                    then();
            }
            if (m_shown)
                m_shown(text);
        };
    }
    ~LeavesGoingOut() { EngineHost::instance().setStatusText = m_shown; }
    LeavesGoingOut(const LeavesGoingOut &) = delete;
    LeavesGoingOut &operator=(const LeavesGoingOut &) = delete;

    std::chrono::milliseconds at{0};

private:
    std::function<void(const QString &)> m_shown;
};

class JoinLeaveReasonsTest : public MainWindowTest, public testing::WithParamInterface<const char *>
{
protected:
    JoinLeaveReasonsTest() : MainWindowTest({.languageFile = GetParam(), .shown = false}) {}

    void TearDown() override { simulator.stop(frame); }

    // The simulator with `config`, pair 1 (two hosts) on the Join/Leave page: 1 s after the start, 2 s of
    // traffic, one trial.
    void start(const SimConfig &config)
    {
        ASSERT_NO_FATAL_FAILURE(simulator.start(config, app->TestPlan));
        PairOnePages::simulatorPagesRunPairOne(*view, {"100", "100", "1000", "2", "2"});
        view->TestSelected[TestJoinLeave] = 1;
        page().DelayAfterJoin.Edit->setText("1");
    }
    // Pair 1 takes `hosts` hosts of the simulated chassis's ports.
    void hostsOnPairOne(std::size_t hosts)
    {
        ASSERT_NO_FATAL_FAILURE(MainWindowSimulator::hostsOnPairOne(app->TestPlan, hosts));
        page().FillPairGrid();
    }
    void chooseVersion(int version)
    {
        const int index = page().IgmpVersionCombo->findText(QStringLiteral("v%1").arg(version));
        ASSERT_GE(index, 0);
        page().IgmpVersionCombo->setCurrentIndex(index);
    }
    // A run to its end, with its closing message; `warned` when Run warns first of memberships an earlier
    // IGMPv1 run left in its groups.
    QString run(bool warned = false)
    {
        view->LogDlg->ClearLog();
        const qsizetype messages = prompter.messages().size();
        view->OnRunTest();
        const QStringList shown = prompter.messages().mid(messages);
        EXPECT_EQ(shown.size(), warned ? 2 : 1) << logText();
        if (warned) {
            EXPECT_TRUE(shown.value(0).startsWith(
                languageText("Note_Earlier_IgmpV1_Memberships").section(u'%', 0, 0)))
                << shown.value(0).toStdString();
        }
        return shown.value(shown.size() - 1);
    }
    // Each host's cell of a column.
    QStringList cells(int column)
    {
        QStringList texts;
        for (int row = 1; row < page().ResultGrid->rowCount(); ++row)
            texts << page().ResultGrid->item(row, column)->text().trimmed();
        return texts;
    }
    // The ports of the hosts whose cell of a column reads n/a, as the log writes them.
    QString naHostPorts(int column)
    {
        const QStringList texts = cells(column);
        QStringList ports;
        for (std::size_t host = 0; host < app->TestPlan.HostPorts.size(); ++host) {
            if (texts.value(qsizetype(host)) == QLatin1String("n/a"))
                ports << TestPlanSupport::portText(app->TestPlan.HostPorts[host].Id);
        }
        return joinNames(ports);
    }
    // Capture starts slowed alike so that the last join goes out `before` to `before` + 2 ms ahead of the
    // 2 s traffic's end (three of them): where the joins go out unslowed, a run that sends them late tells.
    void joinsJustBeforeTheTrafficEnds(std::optional<SlowCaptureStarts> &slow,
                                       std::chrono::milliseconds before)
    {
        constexpr std::chrono::milliseconds kLate{380};
        std::chrono::milliseconds unslowed{0};
        {
            const SlowCaptureStarts late(simulator.clock, app->TestPlan, kLate, {.joins = true});
            run();
            const UtReportsAfterTraffic &after = view->ReportDlg->Results.JoinsUnmeasured.AfterTraffic;
            ASSERT_EQ(after.Trials, 1u) << logText();
            unslowed = after.LastOut - 3 * kLate;
        }
        slow.emplace(simulator.clock, app->TestPlan, (2000ms - unslowed - before) / 3,
                     SlowCaptureStarts::Measurements{.joins = true});
    }
    // Pair 1 keeps the first `hosts` of the hosts it has.
    void fewerHostsOnPairOne(std::size_t hosts)
    {
        for (std::size_t record = hosts + 1; record < g_Session.Ports.size(); ++record)
            g_Session.Ports[record].HostPair = 0;
        ASSERT_NO_FATAL_FAILURE(hostsOnPairOne(hosts));
    }
    // The device starts afresh, its memberships gone, and so does the program's record of them.
    void afresh()
    {
        simulator.server->advanceTime(MembershipRecord::kMembershipInterval + 1s);
        record() = MembershipRecord();
    }
    // The latest end, on the waits' time line, of an IGMPv1 report's hold on a group the record holds.
    std::chrono::milliseconds holdEnd()
    {
        std::chrono::milliseconds end{0};
        for (const MembershipRecord::Membership &membership : record().Memberships())
            end = std::max(end, record().LeavesIgnoredUntil(membership.Port, membership.Group).value_or(0ms));
        return end;
    }
    CDlgJoinLeave &page() { return *view->JoinLeavePage; }
    MembershipRecord &record() { return view->ReportDlg->Plan().Joined; }
    std::string logText() const { return view->LogDlg->text().toStdString(); }

    // The run's end and its log tell the reasons of the joins' n/a, then the leaves', each in one note: the
    // closing message under "Test Finished!", before what stays on the device; the status line in their
    // phrases, with the duration that sends the reports within the traffic (`inTime`, as patterns) where they
    // went out after it; the log with the hosts that read n/a.
    void expectTold(const QString &closing, const std::vector<Told> &joins, const std::vector<Told> &leaves,
                    const QStringList &inTime = {})
    {
        const MembershipsLeft left = view->ReportDlg->Results.LeftOnDevice;
        QStringList notes{QRegularExpression::escape(languageText("Note_Test_Finished"))};
        QString status;
        std::vector<std::pair<const Told *, int>> all; // each with its column
        for (const bool join : {true, false}) {
            QStringList phrases;
            for (const Told &told : join ? joins : leaves) {
                notes << told.note;
                phrases << told.phrase;
                all.emplace_back(&told, join ? CDlgJoinLeave::kJoinColumn : CDlgJoinLeave::kLeaveColumn);
            }
            if (!phrases.isEmpty())
                status = joinSentences(
                    status, textPattern(join ? "Stat_Joins_NA" : "Stat_Leaves_NA", {joinNames(phrases)}));
        }
        if (!inTime.isEmpty())
            status = joinSentences(status, textPattern("Stat_Duration_Reports_In_Time", inTime));
        const QStringList around = StatusWithMembershipsLeft(QStringLiteral("\x01"), left).split(u'\x01');
        status = QRegularExpression::escape(around.value(0)) + status +
                 QRegularExpression::escape(around.value(1));
        if (!left.IsEmpty())
            notes << QRegularExpression::escape(MembershipsLeftText(left));

        const QStringList box = closing.split(u'\n');
        ASSERT_EQ(box.size(), notes.size()) << closing.toStdString();
        const QStringList log = view->LogDlg->text().split(u'\n');
        for (qsizetype line = 0; line < box.size(); ++line) {
            const QRegularExpressionMatch match =
                QRegularExpression(u'^' + notes[line] + u'$').match(box[line]);
            ASSERT_TRUE(match.hasMatch()) << box[line].toStdString() << "\n  " << notes[line].toStdString();
            if (line == 0 || std::size_t(line) > all.size())
                continue;
            const auto [told, column] = all[std::size_t(line - 1)];
            if (told->check)
                told->check(match.capturedTexts().mid(1));
            const QString ports =
                QRegularExpression::escape(languageText("Log_Delays_NA_Ports").arg(naHostPorts(column)));
            const QRegularExpression logged(QStringLiteral("^\\* ") + joinSentences(notes[line], ports) +
                                            u'$');
            EXPECT_EQ(log.filter(logged).size(), 1) << logText() << "\n  " << logged.pattern().toStdString();
        }
        const QString shown = frame->StatusBar->PaneText(0);
        EXPECT_TRUE(QRegularExpression(u'^' + status + u'$').match(shown).hasMatch())
            << shown.toStdString() << "\n  " << status.toStdString();
    }

    MainWindowSimulator simulator;
};

const QString kJoined = QStringLiteral("1.00 ms");
const QString kLeft = QStringLiteral("2.00 ms");
const QStringList kEachNa{QStringLiteral("n/a"), QStringLiteral("n/a")};

// A device whose leaves take 1,700 to 1,900 ms forwards past the 999 ms the leaves' capture runs after them
// (a second of the 2 s traffic): every leave reads n/a. No leave of the group measured, so the run cannot
// tell such a device from one that ignored the leaves (an IGMPv1 report it has no record of), and names
// both.
TEST_P(JoinLeaveReasonsTest, ASlowerDeviceThanTheTrafficLeft)
{
    ASSERT_NO_FATAL_FAILURE(start({}));
    for (const std::chrono::milliseconds leave : {1700ms, 1900ms}) {
        SCOPED_TRACE(leave.count());
        simulator.server->setMembershipDelays(1ms, leave);
        const QString closing = run();
        EXPECT_EQ(cells(CDlgJoinLeave::kJoinColumn), QStringList(2, kJoined)) << logText();
        EXPECT_EQ(cells(CDlgJoinLeave::kLeaveColumn), kEachNa) << logText();
        expectTold(closing, {},
                   {{textPattern("Note_Leaves_Device_Slower_Or_Ignored", {kNumber}),
                     textPattern("Stat_NA_Device_Slower_Or_Ignored", {kNumber}),
                     numberWithin(900, int(leave.count()))}});
    }
}

// The shipped "realistic" device leaves in 2 s; with eleven hosts at the least duration (3 s) the leaves go
// out 1.2 s into their traffic, which ends 1.8 s later with the device still forwarding.
TEST_P(JoinLeaveReasonsTest, TheRealisticDeviceWithElevenHostsAtTheLeast)
{
    SimConfig config;
    ASSERT_TRUE(simDeviceProfile("realistic", config.device));
    ASSERT_NO_FATAL_FAILURE(start(config));
    ASSERT_NO_FATAL_FAILURE(hostsOnPairOne(11));
    page().TestDuration.Edit->setText("3");
    const QString closing = run();
    for (const QString &joined : cells(CDlgJoinLeave::kJoinColumn))
        EXPECT_TRUE(joined.endsWith(QStringLiteral(" ms"))) << logText();
    EXPECT_EQ(cells(CDlgJoinLeave::kLeaveColumn), QStringList(11, QStringLiteral("n/a"))) << logText();
    expectTold(closing, {},
               {{textPattern("Note_Leaves_Device_Slower_Or_Ignored", {kNumber}),
                 textPattern("Stat_NA_Device_Slower_Or_Ignored", {kNumber}), numberWithin(1000, 2000)}});
}

// Capture starts 380 ms slower than their pauses send the joins 2.4 s into 2 s of traffic: the least
// duration that sends joins as late within the traffic is named, with the 0.51-0.6 s they then leave of it.
TEST_P(JoinLeaveReasonsTest, JoinsSentAfterTheTraffic)
{
    ASSERT_NO_FATAL_FAILURE(start({}));
    simulator.server->setMembershipDelays(1ms, 2ms);
    const SlowCaptureStarts slow(simulator.clock, app->TestPlan, 380ms, {.joins = true});
    const QString closing = run();
    EXPECT_EQ(cells(CDlgJoinLeave::kJoinColumn), kEachNa) << logText();
    EXPECT_EQ(cells(CDlgJoinLeave::kLeaveColumn), QStringList(2, kLeft)) << logText();
    const QString out = QStringLiteral("2\\.4\\d");
    expectTold(closing,
               {{textPattern("Note_Joins_After_Traffic", {out, "2", "3", kNumber}),
                 textPattern("Stat_NA_After_Traffic", {out, "2"}), numberWithin(510, 601)}},
               {}, {QStringLiteral("3")});
}

// Joins that go out a few milliseconds before the traffic's earliest end, to a device that joins in 20 ms,
// see no frame: the traffic ended before the device's delay, or the device ignored the joins, told with the
// few milliseconds it ran after them.
TEST_P(JoinLeaveReasonsTest, JoinsSentJustBeforeTheTrafficEnds)
{
    ASSERT_NO_FATAL_FAILURE(start({}));
    simulator.server->setMembershipDelays(20ms, 2ms);
    std::optional<SlowCaptureStarts> slow;
    ASSERT_NO_FATAL_FAILURE(joinsJustBeforeTheTrafficEnds(slow, 4ms));
    const QString closing = run();
    EXPECT_EQ(cells(CDlgJoinLeave::kJoinColumn), kEachNa) << logText();
    EXPECT_EQ(cells(CDlgJoinLeave::kLeaveColumn), QStringList(2, kLeft)) << logText();
    expectTold(closing,
               {{textPattern("Note_Joins_Device_Slower_Or_Ignored", {kNumber}),
                 textPattern("Stat_NA_Device_Slower_Or_Ignored", {kNumber}), numberWithin(1, 20)}},
               {});
}

// The same joins to a device whose join delay falls between what the traffic ran after the one and after
// the other, which went out a little later: the device forwards the group to the first in time, and so
// forwards that group; the second's n/a is told as a slower device alone. (The delay is found by halving:
// every run's timing is the same.)
TEST_P(JoinLeaveReasonsTest, OnlyASlowerDeviceWhereAnotherJoinOfTheGroupMeasured)
{
    ASSERT_NO_FATAL_FAILURE(start({}));
    std::optional<SlowCaptureStarts> slow;
    ASSERT_NO_FATAL_FAILURE(joinsJustBeforeTheTrafficEnds(slow, 4ms));
    std::chrono::nanoseconds measured = 1ms;
    std::chrono::nanoseconds unmeasured = 20ms;
    QString closing;
    for (int halving = 0; halving < 24 && cells(CDlgJoinLeave::kJoinColumn).count(QStringLiteral("n/a")) != 1;
         ++halving) {
        const std::chrono::nanoseconds delay = (measured + unmeasured) / 2;
        simulator.server->setMembershipDelays(delay, 2ms);
        closing = run();
        (cells(CDlgJoinLeave::kJoinColumn).contains(QStringLiteral("n/a")) ? unmeasured : measured) = delay;
    }
    ASSERT_EQ(cells(CDlgJoinLeave::kJoinColumn).count(QStringLiteral("n/a")), 1) << logText();
    expectTold(closing,
               {{textPattern("Note_Joins_Device_Slower", {kNumber}),
                 textPattern("Stat_NA_Device_Slower", {kNumber}), numberWithin(1, 20)}},
               {});
}

// IGMPv1 has no leave: each leave reads n/a, and no duration is offered.
TEST_P(JoinLeaveReasonsTest, IgmpV1HasNoLeave)
{
    ASSERT_NO_FATAL_FAILURE(start({}));
    simulator.server->setMembershipDelays(1ms, 2ms);
    ASSERT_NO_FATAL_FAILURE(chooseVersion(1));
    const QString closing = run();
    EXPECT_EQ(cells(CDlgJoinLeave::kJoinColumn), QStringList(2, kJoined)) << logText();
    EXPECT_EQ(cells(CDlgJoinLeave::kLeaveColumn), kEachNa) << logText();
    expectTold(closing, {}, {{textPattern("Note_Leaves_IgmpV1"), textPattern("Stat_NA_IgmpV1"), {}}});
}

// Joins sent after the traffic and an IGMPv1 run's leaves: the status line names the duration that sends
// the joins within the traffic with them; no duration would measure the leaves.
TEST_P(JoinLeaveReasonsTest, JoinsSentAfterTheTrafficAndIgmpV1Leaves)
{
    ASSERT_NO_FATAL_FAILURE(start({}));
    simulator.server->setMembershipDelays(1ms, 2ms);
    ASSERT_NO_FATAL_FAILURE(chooseVersion(1));
    const SlowCaptureStarts slow(simulator.clock, app->TestPlan, 380ms, {.joins = true});
    const QString closing = run();
    EXPECT_EQ(cells(CDlgJoinLeave::kJoinColumn), kEachNa) << logText();
    EXPECT_EQ(cells(CDlgJoinLeave::kLeaveColumn), kEachNa) << logText();
    const QString out = QStringLiteral("2\\.4\\d");
    expectTold(closing,
               {{textPattern("Note_Joins_After_Traffic", {out, "2", "3", kNumber}),
                 textPattern("Stat_NA_After_Traffic_In_Time", {"3"}), numberWithin(510, 601)}},
               {{textPattern("Note_Leaves_IgmpV1"), textPattern("Stat_NA_IgmpV1"), {}}});
}

// An IGMPv1 run leaves its memberships to the device's time-out (260 s). A second IGMPv1 run 38 s later
// finds the group forwarded to the hosts before their joins, held until the time-out of what the device
// held before them, the first run's (not 260 s after the joins the run itself sent); an IGMPv2 run 3 min
// later as well, held until the second run's time-out, and the device ignores its leaves while the IGMPv1
// reports of the run before hold the group, some 80 s more. No duration is offered, not even where the
// reports went out after the traffic: none would measure them.
TEST_P(JoinLeaveReasonsTest, MembershipsOfAnEarlierIgmpV1Run)
{
    ASSERT_NO_FATAL_FAILURE(start({}));
    simulator.server->setMembershipDelays(1ms, 2ms);
    ASSERT_NO_FATAL_FAILURE(chooseVersion(1));
    run();
    ASSERT_EQ(cells(CDlgJoinLeave::kJoinColumn), QStringList(2, kJoined)) << logText();
    struct Case
    {
        const char *name;
        int version;
        std::chrono::seconds later;
        // Capture starts slowed so that both measurements' reports go out after their traffic.
        bool late;
    };
    for (const Case c : {Case{"IGMPv1 again", 1, 38s, false}, Case{"IGMPv2", 2, 180s, false},
                         Case{"IGMPv2, its reports late", 2, 0s, true}}) {
        SCOPED_TRACE(c.name);
        simulator.clock.passOutsideWaits(c.later);
        ASSERT_NO_FATAL_FAILURE(chooseVersion(c.version));
        std::chrono::milliseconds heldBefore{0};
        for (const MembershipRecord::Membership &membership : record().Memberships())
            heldBefore =
                std::max(heldBefore, record().HeldUntil(membership.Port, membership.Group).value_or(0ms));
        std::optional<SlowCaptureStarts> slow;
        if (c.late)
            slow.emplace(simulator.clock, app->TestPlan, 1000ms, SlowCaptureStarts::Measurements{true, true});
        const QString closing = run(true);
        EXPECT_EQ(cells(CDlgJoinLeave::kJoinColumn), kEachNa) << logText();
        EXPECT_EQ(cells(CDlgJoinLeave::kLeaveColumn), kEachNa) << logText();
        const Told heldAhead{textPattern("Note_Joins_Forwarded_Ahead", {kClock}),
                             textPattern("Stat_NA_Forwarded_Ahead", {kClock}), clockAt(heldBefore)};
        const Told leaves = c.version == 1
                                ? Told{textPattern("Note_Leaves_IgmpV1"), textPattern("Stat_NA_IgmpV1"), {}}
                                : Told{textPattern("Note_Leaves_Ignored", {kClock}),
                                       textPattern("Stat_NA_Leaves_Ignored", {kClock}), clockWithin(0, 80)};
        expectTold(closing, {heldAhead}, {leaves});
    }
}

// Both measurements late: the closing message names the duration that sends each within its traffic, the
// status line the larger, which sends both: the leaves' where they go out later into their traffic (joins
// 2.44 s, 3 s; leaves 3.3 s, 4 s), the joins' where they do (joins 4.3 s, 5 s).
TEST_P(JoinLeaveReasonsTest, BothMeasurementsSentAfterTheTraffic)
{
    ASSERT_NO_FATAL_FAILURE(start({}));
    simulator.server->setMembershipDelays(1ms, 2ms);
    struct Case
    {
        std::chrono::milliseconds slowerJoins;
        QString joinsOut;
        const char *joinsDuration;
        const char *statusDuration;
    };
    for (const Case &c : {Case{380ms, QStringLiteral("2\\.4\\d"), "3", "4"},
                          Case{1000ms, QStringLiteral("4\\.3\\d"), "5", "5"}}) {
        SCOPED_TRACE(c.slowerJoins.count());
        const SlowCaptureStarts slowJoins(simulator.clock, app->TestPlan, c.slowerJoins, {.joins = true});
        const SlowCaptureStarts slowLeaves(simulator.clock, app->TestPlan, 1000ms, {.leaves = true});
        const QString closing = run();
        EXPECT_EQ(cells(CDlgJoinLeave::kJoinColumn), kEachNa) << logText();
        EXPECT_EQ(cells(CDlgJoinLeave::kLeaveColumn), kEachNa) << logText();
        const QString leavesOut = QStringLiteral("3\\.3\\d");
        expectTold(closing,
                   {{textPattern("Note_Joins_After_Traffic", {c.joinsOut, "2", c.joinsDuration, kNumber}),
                     textPattern("Stat_NA_After_Traffic_Brief"), numberWithin(510, 701)}},
                   {{textPattern("Note_Leaves_After_Traffic", {leavesOut, "2", "4", kNumber}),
                     textPattern("Stat_NA_After_Traffic_Brief"), numberWithin(610, 701)}},
                   {QString::fromLatin1(c.statusDuration)});
    }
}

// An IGMPv1 run's reports hold the group for 260 s. An IGMPv2 run whose leaves go out half a second before
// that hold ends sees it end while their capture runs: the device ignored the leaves as they came in, and
// the run says so (the hold over by its end), not that a slower device or a longer duration is to blame.
TEST_P(JoinLeaveReasonsTest, AnIgmpV1HoldEndingWhileTheLeavesAreCaptured)
{
    ASSERT_NO_FATAL_FAILURE(start({}));
    simulator.server->setMembershipDelays(1ms, 2ms);
    ASSERT_NO_FATAL_FAILURE(chooseVersion(1));
    const LeavesGoingOut leaves;
    const std::chrono::milliseconds firstStart = WaitClock::timeLine();
    run();
    const std::chrono::milliseconds leavesAfterStart = leaves.at - firstStart;
    std::chrono::milliseconds holdEnd{0};
    for (const MembershipRecord::Membership &membership : record().Memberships())
        holdEnd =
            std::max(holdEnd, record().LeavesIgnoredUntil(membership.Port, membership.Group).value_or(0ms));
    ASSERT_GT(holdEnd, leaves.at) << logText();
    simulator.clock.passOutsideWaits(holdEnd - 500ms - leavesAfterStart - WaitClock::timeLine());
    ASSERT_NO_FATAL_FAILURE(chooseVersion(2));
    const QString closing = run(true);
    // The leaves' capture runs a second after them.
    EXPECT_LT(leaves.at, holdEnd) << logText();
    EXPECT_GT(leaves.at + 1s, holdEnd) << logText();
    EXPECT_EQ(cells(CDlgJoinLeave::kJoinColumn), kEachNa) << logText();
    EXPECT_EQ(cells(CDlgJoinLeave::kLeaveColumn), kEachNa) << logText();
    expectTold(closing, {forwardedAheadTold()},
               {{textPattern("Note_Leaves_Ignored_Held"), textPattern("Stat_NA_Leaves_Ignored_Held"), {}}});
}

// As the run: 18 hosts on 19 ports, capture starts 120 ms slower than their pauses, a device whose
// leaves take 1,900 ms. At the least duration, 4 s, the leaves go out 4.18 s into their traffic, after it:
// the run names 5 s, which sends leaves this late 0.8 s before the traffic ends, and that a slower device
// needs more. Run again at 5 s the leaves go out within the traffic that long before its end: this device
// is slower, and is told so with the same span, while one whose leaves take 2 ms measures at every port.
TEST_P(JoinLeaveReasonsTest, TheDurationNamedForLateLeaves)
{
    SimConfig config;
    config.modules = {{2, 53, 4}, {3, 55, 4}, {4, 88, 4}, {5, 53, 4}, {6, 55, 4}};
    ASSERT_NO_FATAL_FAILURE(start(config));
    ASSERT_NO_FATAL_FAILURE(hostsOnPairOne(18));
    simulator.server->setMembershipDelays(1ms, 1900ms);
    page().TestDuration.Edit->setText("4");
    const SlowCaptureStarts slow(simulator.clock, app->TestPlan, 120ms, {.leaves = true});
    const QStringList joined(18, kJoined);
    const QStringList eachNa(18, QStringLiteral("n/a"));
    const QString firstClosing = run();
    EXPECT_EQ(cells(CDlgJoinLeave::kJoinColumn), joined) << logText();
    EXPECT_EQ(cells(CDlgJoinLeave::kLeaveColumn), eachNa) << logText();
    int beforeEnd = 0;
    const auto namedDuration = [&beforeEnd](const QStringList &figures) {
        ASSERT_EQ(figures.size(), 2);
        EXPECT_EQ(figures[0], QStringLiteral("5"));
        beforeEnd = figures[1].toInt();
        EXPECT_GT(beforeEnd, 800);
        EXPECT_LE(beforeEnd, 820);
    };
    ASSERT_NO_FATAL_FAILURE(expectTold(
        firstClosing, {},
        {{textPattern("Note_Leaves_After_Traffic", {QStringLiteral("4\\.1\\d"), "4", kNumber, kNumber}),
          textPattern("Stat_NA_After_Traffic", {QStringLiteral("4\\.1\\d"), "4"}), namedDuration}},
        {QStringLiteral("5")}));
    ASSERT_GT(beforeEnd, 0);

    page().TestDuration.Edit->setText("5");
    simulator.server->setMembershipDelays(1ms, 2ms);
    EXPECT_EQ(run(), languageText("Note_Test_Finished"));
    EXPECT_EQ(cells(CDlgJoinLeave::kLeaveColumn), QStringList(18, kLeft)) << logText();
    simulator.server->setMembershipDelays(1ms, 1900ms);
    const QString closing = run();
    EXPECT_EQ(cells(CDlgJoinLeave::kJoinColumn), joined) << logText();
    EXPECT_EQ(cells(CDlgJoinLeave::kLeaveColumn), eachNa) << logText();
    // The span the traffic surely ran after the leaves is short of the one named by the clock's step.
    expectTold(closing, {},
               {{textPattern("Note_Leaves_Device_Slower_Or_Ignored", {kNumber}),
                 textPattern("Stat_NA_Device_Slower_Or_Ignored", {kNumber}),
                 numberWithin(beforeEnd - 2, beforeEnd + 1)}});
}

// A device whose group table is full ignores every join: no frame comes, which the run cannot tell from a
// device slower than the traffic after the joins, and names both, in the closing message and on the status
// line, with the leaves measured too (no frame of the group came to them) or not.
TEST_P(JoinLeaveReasonsTest, AFullGroupTable)
{
    SimConfig config;
    config.device.groupTableSize = 0;
    ASSERT_NO_FATAL_FAILURE(start(config));
    for (const bool leavesToo : {true, false}) {
        SCOPED_TRACE(leavesToo);
        page().MeasureLeaveCheck->setChecked(leavesToo);
        const QString closing = run();
        EXPECT_EQ(cells(CDlgJoinLeave::kJoinColumn), kEachNa) << logText();
        const Told joins{textPattern("Note_Joins_Device_Slower_Or_Ignored", {kNumber}),
                         leavesToo ? textPattern("Stat_NA_Device_Slower_Or_Ignored_Brief")
                                   : textPattern("Stat_NA_Device_Slower_Or_Ignored", {kNumber}),
                         numberWithin(600, 700)};
        std::vector<Told> leaves;
        if (leavesToo)
            leaves.push_back({textPattern("Note_Leaves_No_Frame"), textPattern("Stat_NA_No_Frame"), {}});
        expectTold(closing, {joins}, leaves);
    }
}

// An IGMPv1 run's reports hold the group on the device, but the program has lost its record of them (as when
// its file was replaced): an IGMPv2 run finds the group forwarded ahead of its joins, and the device ignores
// its leaves and still forwards as the traffic ends. The run cannot tell that from a device slower than the
// traffic after the leaves, and names both, with the joins measured too or not.
TEST_P(JoinLeaveReasonsTest, LeavesIgnoredUnderAnUnrecordedIgmpV1Report)
{
    ASSERT_NO_FATAL_FAILURE(start({}));
    simulator.server->setMembershipDelays(1ms, 2ms);
    for (const bool joinsToo : {true, false}) {
        SCOPED_TRACE(joinsToo);
        ASSERT_NO_FATAL_FAILURE(chooseVersion(1));
        page().MeasureJoinCheck->setChecked(true);
        run();
        record() = MembershipRecord();
        ASSERT_NO_FATAL_FAILURE(chooseVersion(2));
        page().MeasureJoinCheck->setChecked(joinsToo);
        const QString closing = run();
        EXPECT_EQ(cells(CDlgJoinLeave::kLeaveColumn), kEachNa) << logText();
        std::vector<Told> joins;
        if (joinsToo)
            joins.push_back(forwardedAheadTold());
        expectTold(closing, joins,
                   {{textPattern("Note_Leaves_Device_Slower_Or_Ignored", {kNumber}),
                     joinsToo ? textPattern("Stat_NA_Device_Slower_Or_Ignored_Brief")
                              : textPattern("Stat_NA_Device_Slower_Or_Ignored", {kNumber}),
                     numberWithin(900, 1000)}});
    }
}

// The record keeps an IGMPv1 run's memberships to their time-out, but the device starts afresh, its
// memberships gone (as when the chassis server restarts with the program). A run on the group is warned of
// them, yet its joins measure, so no IGMPv1 report of the earlier run holds the group: at IGMPv2 its leaves
// measure, or, from a device slower than the traffic after them, are not told as ignored. Its leaves
// measured alone show that as well. The run names as staying nothing it saw leave: nothing at IGMPv2, and
// at IGMPv1 the memberships its own reports made, which no leave ends.
TEST_P(JoinLeaveReasonsTest, ADeviceThatStartsAfresh)
{
    ASSERT_NO_FATAL_FAILURE(start({}));
    struct Case
    {
        int version;
        std::chrono::milliseconds leave;
        bool joins;
    };
    for (const Case c :
         {Case{2, 2ms, true}, Case{2, 1900ms, true}, Case{2, 2ms, false}, Case{1, 2ms, true}}) {
        SCOPED_TRACE(testing::Message() << "IGMPv" << c.version << ", leaves in " << c.leave.count() << " ms"
                                        << (c.joins ? "" : ", measured alone"));
        simulator.server->setMembershipDelays(1ms, 2ms);
        ASSERT_NO_FATAL_FAILURE(chooseVersion(1));
        page().MeasureJoinCheck->setChecked(true);
        run();
        const MembershipsLeft kept = view->ReportDlg->Results.LeftOnDevice;
        ASSERT_GT(kept.WithoutLeave, 0u) << logText();
        simulator.server->advanceTime(MembershipRecord::kMembershipInterval + 1s);
        simulator.server->setMembershipDelays(1ms, c.leave);
        ASSERT_NO_FATAL_FAILURE(chooseVersion(c.version));
        page().MeasureJoinCheck->setChecked(c.joins);
        const QString closing = run(true);
        if (c.joins) {
            EXPECT_EQ(cells(CDlgJoinLeave::kJoinColumn), QStringList(2, kJoined)) << logText();
        }
        const MembershipsLeft &left = view->ReportDlg->Results.LeftOnDevice;
        if (c.version == 1) {
            EXPECT_EQ(cells(CDlgJoinLeave::kLeaveColumn), kEachNa) << logText();
            expectTold(closing, {}, {{textPattern("Note_Leaves_IgmpV1"), textPattern("Stat_NA_IgmpV1"), {}}});
            EXPECT_EQ(left.Ports, kept.Ports);
            EXPECT_EQ(left.WithoutLeave, kept.WithoutLeave);
            EXPECT_EQ(left.Count, left.WithoutLeave);
            continue;
        }
        EXPECT_TRUE(left.IsEmpty()) << MembershipsLeftText(left).toStdString();
        if (c.leave == 2ms) {
            EXPECT_EQ(cells(CDlgJoinLeave::kLeaveColumn), QStringList(2, kLeft)) << logText();
            EXPECT_EQ(closing, languageText("Note_Test_Finished")) << logText();
            continue;
        }
        EXPECT_EQ(cells(CDlgJoinLeave::kLeaveColumn), kEachNa) << logText();
        expectTold(closing, {},
                   {{textPattern("Note_Leaves_Device_Slower_Or_Ignored", {kNumber}),
                     textPattern("Stat_NA_Device_Slower_Or_Ignored", {kNumber}), numberWithin(900, 1000)}});
    }
}

// An IGMPv1 run's reports hold the group for 260 s, and the hold ends while an IGMPv2 or IGMPv3 run's
// leaves go out, after its joins found the group forwarded ahead of them: the device ignores the leaves
// sent before the hold's end and takes those after it, which measure. The leaves that read n/a are told
// ignored under IGMPv1 (the hold over by the run's end), not a device slower than the traffic after them
// because other ports' leaves of the group measured.
TEST_P(JoinLeaveReasonsTest, AnIgmpV1HoldEndingBetweenTheLeaves)
{
    SimConfig config;
    config.modules.clear();
    for (std::uint8_t slot = 2; slot < 14; ++slot)
        config.modules.push_back({slot, std::uint8_t(slot % 2 == 0 ? 53 : 55), 4});
    ASSERT_NO_FATAL_FAILURE(start(config));
    ASSERT_NO_FATAL_FAILURE(hostsOnPairOne(41));
    page().TestDuration.Edit->setText("8");
    simulator.server->setMembershipDelays(1ms, 2ms);
    for (const int version : {2, 3}) {
        SCOPED_TRACE(version);
        afresh();
        ASSERT_NO_FATAL_FAILURE(chooseVersion(1));
        std::chrono::milliseconds leavesAfterStart{0};
        {
            const LeavesGoingOut leaves;
            const std::chrono::milliseconds start = WaitClock::timeLine();
            run();
            leavesAfterStart = leaves.at - start;
        }
        const std::chrono::milliseconds end = holdEnd();
        ASSERT_GT(end, WaitClock::timeLine()) << logText();
        // The joins go out within the hold, the leaves 0.1 ms apart from 4 ms before its end on the record's
        // time line, which notes a report as its send is answered, a little after the device took it: the
        // hold ends between them.
        simulator.clock.passOutsideWaits(end - 300ms - leavesAfterStart - WaitClock::timeLine());
        const LeavesGoingOut leaves([this, end] {
            ASSERT_LT(WaitClock::timeLine(), end - 4ms);
            simulator.clock.passOutsideWaits(end - 4ms - WaitClock::timeLine());
        });
        ASSERT_NO_FATAL_FAILURE(chooseVersion(version));
        const QString closing = run(true);
        const QStringList left = cells(CDlgJoinLeave::kLeaveColumn);
        EXPECT_GT(left.count(QStringLiteral("n/a")), 0) << logText();
        EXPECT_GT(left.count(kLeft), 0) << logText();
        EXPECT_EQ(left.count(QStringLiteral("n/a")) + left.count(kLeft), 41) << logText();
        expectTold(
            closing, {forwardedAheadTold()},
            {{textPattern("Note_Leaves_Ignored_Held"), textPattern("Stat_NA_Leaves_Ignored_Held"), {}}});
    }
}

// Leaves sent after the traffic name the least duration that sends them within it, and the leave delay it
// then surely reads. Run at that duration, their leaves as late, a device of that delay measures at every
// port, and one a millisecond slower reads n/a, told slower than the same figure. (The capture starts,
// slowed by each amount, send the leaves at other times into the traffic.)
TEST_P(JoinLeaveReasonsTest, TheLeaveDelayTheNamedDurationSurelyReads)
{
    SimConfig config;
    config.modules = {{2, 53, 4}, {3, 55, 4}, {4, 88, 4}, {5, 53, 4}, {6, 55, 4}};
    ASSERT_NO_FATAL_FAILURE(start(config));
    ASSERT_NO_FATAL_FAILURE(hostsOnPairOne(18));
    const QString out = QStringLiteral("4\\.\\d\\d");
    for (const std::chrono::milliseconds slower : {120ms, 125ms, 133ms}) {
        SCOPED_TRACE(slower.count());
        const SlowCaptureStarts slow(simulator.clock, app->TestPlan, slower, {.leaves = true});
        page().TestDuration.Edit->setText("4");
        simulator.server->setMembershipDelays(1ms, 1900ms);
        std::chrono::milliseconds read{0};
        ASSERT_NO_FATAL_FAILURE(
            expectTold(run(), {},
                       {{textPattern("Note_Leaves_After_Traffic", {out, "4", "5", kNumber}),
                         textPattern("Stat_NA_After_Traffic", {out, "4"}),
                         [&read](const QStringList &figures) {
                             ASSERT_EQ(figures.size(), 1);
                             read = std::chrono::milliseconds(figures[0].toInt());
                         }}},
                       {QStringLiteral("5")}));
        ASSERT_GT(read, 400ms);

        page().TestDuration.Edit->setText("5");
        simulator.server->setMembershipDelays(1ms, read);
        EXPECT_EQ(run(), languageText("Note_Test_Finished")) << logText();
        EXPECT_EQ(cells(CDlgJoinLeave::kLeaveColumn),
                  QStringList(18, QStringLiteral("%1.00 ms").arg(read.count())))
            << logText();
        simulator.server->setMembershipDelays(1ms, read + 1ms);
        const QString figure = QString::number(read.count());
        expectTold(run(), {},
                   {{textPattern("Note_Leaves_Device_Slower_Or_Ignored", {figure}),
                     textPattern("Stat_NA_Device_Slower_Or_Ignored", {figure}),
                     {}}});
    }
}

// An IGMPv1 run of six hosts, the device then restarted, an IGMPv2 run of three of them: their joins
// measure, long before the record's time-out of the memberships the first run made, so the device lost what
// the record held of the group, the other three hosts' memberships too, whose reports went out after
// theirs. The leaves measure, or from a device slower than the 3 s traffic after them are told so, not
// ignored under IGMPv1; the run names nothing as staying, and the record keeps nothing.
TEST_P(JoinLeaveReasonsTest, ADeviceRestartedBeforeARunOfFewerHosts)
{
    ASSERT_NO_FATAL_FAILURE(start({}));
    page().TestDuration.Edit->setText("3");
    for (const std::chrono::milliseconds leave : {2ms, 4000ms}) {
        SCOPED_TRACE(leave.count());
        afresh();
        ASSERT_NO_FATAL_FAILURE(hostsOnPairOne(6));
        simulator.server->setMembershipDelays(1ms, 2ms);
        ASSERT_NO_FATAL_FAILURE(chooseVersion(1));
        run();
        ASSERT_EQ(view->ReportDlg->Results.LeftOnDevice.WithoutLeave, 7u) << logText();
        simulator.server->advanceTime(MembershipRecord::kMembershipInterval + 1s);
        ASSERT_NO_FATAL_FAILURE(fewerHostsOnPairOne(3));
        simulator.server->setMembershipDelays(1ms, leave);
        ASSERT_NO_FATAL_FAILURE(chooseVersion(2));
        const QString closing = run(true);
        EXPECT_EQ(cells(CDlgJoinLeave::kJoinColumn), QStringList(3, kJoined)) << logText();
        if (leave == 2ms) {
            EXPECT_EQ(cells(CDlgJoinLeave::kLeaveColumn), QStringList(3, kLeft)) << logText();
            EXPECT_EQ(closing, languageText("Note_Test_Finished")) << logText();
        } else {
            EXPECT_EQ(cells(CDlgJoinLeave::kLeaveColumn), QStringList(3, QStringLiteral("n/a"))) << logText();
            expectTold(
                closing, {},
                {{textPattern("Note_Leaves_Device_Slower_Or_Ignored", {kNumber}),
                  textPattern("Stat_NA_Device_Slower_Or_Ignored", {kNumber}), numberWithin(1000, 3000)}});
        }
        EXPECT_TRUE(view->ReportDlg->Results.LeftOnDevice.IsEmpty())
            << MembershipsLeftText(view->ReportDlg->Results.LeftOnDevice).toStdString();
        EXPECT_TRUE(record().IsEmpty());
    }
}

// An IGMPv1 run, the device then restarted, an IGMPv2 run of the leaves alone: nothing in it measures what
// the device holds (a device whose leaves take 1,900 ms still forwards as the traffic ends, and leaves sent
// after the traffic read nothing), and the program's record alone has an IGMPv1 report holding the group.
// The run tells that hold as the record's, and the other cause that fits: the slower device, or the late
// leaves with the duration that sends them within the traffic.
TEST_P(JoinLeaveReasonsTest, LeavesAloneAfterARestart)
{
    ASSERT_NO_FATAL_FAILURE(start({}));
    for (const bool late : {false, true}) {
        SCOPED_TRACE(late ? "sent after the traffic" : "still forwarded as the traffic ended");
        afresh();
        simulator.server->setMembershipDelays(1ms, 2ms);
        ASSERT_NO_FATAL_FAILURE(chooseVersion(1));
        page().MeasureJoinCheck->setChecked(true);
        run();
        simulator.server->advanceTime(MembershipRecord::kMembershipInterval + 1s);
        simulator.server->setMembershipDelays(1ms, 1900ms);
        ASSERT_NO_FATAL_FAILURE(chooseVersion(2));
        page().MeasureJoinCheck->setChecked(false);
        std::optional<SlowCaptureStarts> slow;
        if (late)
            slow.emplace(simulator.clock, app->TestPlan, 1000ms,
                         SlowCaptureStarts::Measurements{.leaves = true});
        const QString closing = run(true);
        EXPECT_EQ(cells(CDlgJoinLeave::kLeaveColumn), kEachNa) << logText();
        const QString hold = textPattern("Note_Leaves_Recorded_Hold", {kClock});
        const QString holdPhrase = textPattern("Stat_NA_Recorded_Hold", {kClock});
        const QString leavesOut = QStringLiteral("3\\.3\\d");
        const auto figures = [late](const QStringList &figures) {
            ASSERT_EQ(figures.size(), 2);
            clockWithin(0, 260)(figures.mid(0, 1));
            if (late)
                numberWithin(600, 700)(figures.mid(1));
            else
                numberWithin(900, 1000)(figures.mid(1));
        };
        if (late) {
            expectTold(
                closing, {},
                {{joinSentences(
                      hold, textPattern("Note_Leaves_Recorded_Hold_Late", {leavesOut, "2", "4", kNumber})),
                  textPattern("Stat_NA_Either", {holdPhrase, textPattern("Stat_NA_After_Traffic_Brief")}),
                  figures}},
                {QStringLiteral("4")});
        } else {
            expectTold(
                closing, {},
                {{joinSentences(hold, textPattern("Note_Leaves_Recorded_Hold_Slower", {kNumber})),
                  textPattern("Stat_NA_Either", {holdPhrase, textPattern("Stat_NA_Device_Slower_Brief")}),
                  figures}});
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, JoinLeaveReasonsTest, testing::Values("LangEng.lng", "LangChs.lng"),
                         [](const testing::TestParamInfo<const char *> &info) {
                             return QString::fromLatin1(info.param).chopped(4).toStdString();
                         });

} // namespace
