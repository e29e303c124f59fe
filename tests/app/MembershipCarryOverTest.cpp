// What stays on the device at the end of a run and from one run to the next, inside the main frame in
// hardware mode against the chassis simulator in simulated time: IGMPv1 memberships, which no leave ends,
// a Capacity run past the device's group table, and what an earlier run could not leave (a refused leave,
// a lost chassis), which the next run leaves before its first test. What the program says stays is
// checked against what times out on the simulated device.
#include "MainWindowSimulator.h"
#include "MainWindowTest.h"
#include "app/LogDlg.h"
#include "app/MMStatusBar.h"
#include "app/PairOnePages.h"
#include "app/ToolBarDlg.h"
#include "common/PdfReadBack.h"
#include "common/XlsReadBack.h"
#include "controls/widgets/ButtonST.h"
#include "engine/EngineHost.h"
#include "engine/EngineUtils.h"
#include "kvserver/SimChassis.h"
#include "reports/CounterLog.h"
#include "run/TestReportDlg.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <set>

namespace {

using namespace std::chrono_literals;

// How an IGMPv1 Mixed Class run ends.
enum class V1RunEnd
{
    Finished,
    Stopped,
    Lost,
};

struct V1RunEndCase
{
    V1RunEnd end;
    const char *language;
};

void PrintTo(const V1RunEndCase &c, std::ostream *out)
{
    static const char *const ends[] = {"finished", "stopped", "lost"};
    *out << ends[int(c.end)] << ", " << c.language;
}

// Pair 1 sends from (2,1) to (2,2) and (2,3) on every page (Capacity watching (2,4)), the rate pages with one
// trial of 30 seconds at 100 % of one frame size, in the language file given; no test ticked.
class MembershipCarryOverTest : public MainWindowTest
{
protected:
    explicit MembershipCarryOverTest(const char *language)
        : MainWindowTest({.languageFile = language, .shown = false})
    {
    }

    void SetUp() override
    {
        bar = frame->ToolBar;
        ASSERT_NO_FATAL_FAILURE(simulator.start({}, app->TestPlan));
        EngineHost &host = EngineHost::instance();
        host.setStatusText = [this, shown = host.setStatusText](const QString &text) {
            if (onStatus)
                onStatus(text);
            if (shown)
                shown(text);
        };
        host.appendLog = [this, shown = host.appendLog](const QString &line) {
            if (onLogLine)
                onLogLine(line);
            if (shown)
                shown(line);
        };
        PairOnePages::simulatorPagesRunPairOne(*view, {"100", "100", "1000", "30", "30"});
        for (CRateTestPage *page : PairOnePages::ratePages(*view)) {
            page->PairChecked[1] = 1;
            page->TrialsField.edit->setText("1");
            page->DelayAfterJoinField.edit->setText("1");
            page->FrameStartField.edit->setText("64");
            page->FrameStopField.edit->setText("64");
            page->InitialRateField.edit->setText("100");
            page->MaxRateField.edit->setText("100");
            page->DurationField.edit->setText("30");
        }
        view->AggregatePage->MaxClientsField.edit->setText("2");
        view->ScalePage->InitialGroupsField.edit->setText("20");
        view->ScalePage->MaxGroupsField.edit->setText("20");
    }
    void TearDown() override { simulator.stop(frame); }

    // Only `test` ticked, its page at IGMP version `version`.
    void runOnly(int test, int version)
    {
        std::fill(std::begin(view->TestSelected), std::end(view->TestSelected), 0);
        tick(test, version);
    }
    void tick(int test, int version)
    {
        view->TestSelected[test] = 1;
        QComboBox *versions = test == TestCapacity
                                  ? view->CapacityPage->IgmpVersionCombo
                                  : PairOnePages::ratePages(*view)[std::size_t(test)]->IgmpVersionCombo;
        versions->setCurrentIndex(version - 1);
    }

    // The memberships that time out on the device once its membership time-out has passed: "(card,port)
    // group" each. Time passes a second at a time, so that the simulator's log keeps every line of thousands
    // of memberships timing out.
    QStringList membershipsTimingOut()
    {
        static const QRegularExpression member(
            QStringLiteral("membership of (\\(\\d+,\\d+\\)) in (\\S+) timed out"));
        QStringList timedOut;
        for (int second = 0; second < 300; ++second) {
            const std::uint64_t mark = simulator.server->loggedLineCount();
            WaitPumping(1s);
            std::vector<std::string> lines;
            EXPECT_TRUE(simulator.server->callLogSince(mark, lines)) << "more lines than the simulator keeps";
            for (const std::string &line : lines) {
                const QRegularExpressionMatch match = member.match(QString::fromStdString(line));
                if (match.hasMatch())
                    timedOut << match.captured(1) + u' ' + match.captured(2);
            }
        }
        timedOut.sort();
        return timedOut;
    }
    // The ports of such memberships, as the program writes them.
    static QStringList portsOf(const QStringList &timedOut)
    {
        std::set<QString> ports;
        static const QRegularExpression port(QStringLiteral("^\\((\\d+),(\\d+)\\)"));
        for (const QString &membership : timedOut) {
            const QRegularExpressionMatch match = port.match(membership);
            ports.insert(
                QString::asprintf("(%3d,%2d,%d)", 1, match.captured(1).toInt(), match.captured(2).toInt()));
        }
        return QStringList(ports.begin(), ports.end());
    }
    // The note that tells `count` memberships on `ports` stay on the device, all of them in groups an IGMPv1
    // report holds when `igmpV1`.
    static QString exactNote(qsizetype count, const QStringList &ports, bool igmpV1)
    {
        QString note = text("Note_Memberships_Left").arg(count).arg(ports.join(QStringLiteral(", ")));
        if (igmpV1)
            note = sentences(note, text("Note_Memberships_Without_Leave").arg(count).arg(260));
        return note;
    }
    // Told each log line: once the line that opens the record's leaves (of the key) is written, the
    // chassis refuses the `nth` single frame they send.
    std::function<void(const QString &)> refusingLeave(const char *leavingKey, unsigned nth)
    {
        const QString opening = "* " + text(leavingKey).section(QStringLiteral("%1"), 0, 0);
        return [this, opening, nth](const QString &line) {
            if (line.startsWith(opening)) {
                EXPECT_TRUE(simulator.server->failCall("Kv_TQModule_NICModeSend", SimChassis::AnyPort,
                                                       SimChassis::AnyPort, nth));
            }
        };
    }

    static QString text(const char *key) { return g_LangMag.GetString(QString::fromLatin1(key)); }
    QStringList logLines() const { return view->LogDlg->text().split(u'\n', Qt::SkipEmptyParts); }
    std::string logText() const { return view->LogDlg->text().toStdString(); }
    QString statusBarText() const { return frame->StatusBar->PaneText(0); }
    // The messages shown since the last nextRun.
    QString closingMessages() const { return prompter.messages().mid(firstMessage).join(u'|'); }
    // The next run's log, messages and results stand alone.
    void nextRun()
    {
        view->LogDlg->ClearLog();
        firstMessage = prompter.messages().size();
    }
    const MembershipsLeft &toldLeft() const { return view->ReportDlg->Results.LeftOnDevice; }

    MainWindowSimulator simulator;
    SimulatedTimeClock &clock = simulator.clock;
    CToolBarDlg *bar = nullptr;
    std::function<void(const QString &)> onStatus;
    std::function<void(const QString &)> onLogLine;
    qsizetype firstMessage = 0;
};

class IgmpV1RunEndTest : public MembershipCarryOverTest, public testing::WithParamInterface<V1RunEndCase>
{
protected:
    IgmpV1RunEndTest() : MembershipCarryOverTest(GetParam().language) {}
};

// Runs in the language file of the parameter.
class CarryOverTest : public MembershipCarryOverTest, public testing::WithParamInterface<const char *>
{
protected:
    CarryOverTest() : MembershipCarryOverTest(GetParam()) {}
};

using MixedVersionRunTest = CarryOverTest;
using GroupTablePastItsSizeTest = CarryOverTest;
using EarlierRunsTest = CarryOverTest;

} // namespace

// An IGMPv1 Mixed Class run, finished, stopped or with the chassis lost in its trial: its memberships of
// the pair's group stay on the device whatever the program sends, so the run sends them no leave, and the
// log, the closing message (none after a Stop), the status line and both reports say that the three of
// them stay on their ports until the device's time-out, because IGMPv1 has no leave; exactly those time
// out there. A finished run is told as finished, not as a failure.
TEST_P(IgmpV1RunEndTest, SaysWhatStaysAndWhy)
{
    const V1RunEnd end = GetParam().end;
    runOnly(TestMixClass, 1);
    if (end == V1RunEnd::Stopped)
        clock.callAt(10s, [this] { bar->Stop->click(); });
    if (end == V1RunEnd::Lost)
        clock.callAt(10s, [this] { simulator.server->dropClients(); });
    bar->OnRunTest();
    ASSERT_EQ(view->RunActive, 0);

    const QStringList ports = {"(  1, 2,1)", "(  1, 2,2)", "(  1, 2,3)"};
    const QString note = exactNote(3, ports, true);
    EXPECT_EQ(toldLeft().Count, 3u);
    EXPECT_EQ(toldLeft().Sure, 3u);
    EXPECT_EQ(toldLeft().WithoutLeave, 3u);
    EXPECT_TRUE(logLines().contains("* " + note)) << logText();
    // The note names the memberships no leave can end: no line before it repeats them.
    const QString withoutLeave = "* " + text("Log_Memberships_Without_Leave").arg(3).arg(ports.join(", "));
    EXPECT_FALSE(logLines().contains(withoutLeave)) << logText();
    // Why they stay is told once, by the note; in Chinese its sentences follow one another without a
    // blank, and what stays reads right for any count.
    const bool chinese = QLatin1String(GetParam().language) == u"LangChs.lng";
    EXPECT_EQ(view->LogDlg->text().count(chinese ? QStringLiteral("IGMPv1 没有离开报文")
                                                 : QStringLiteral("IGMPv1 has no leave")),
              1)
        << logText();
    if (chinese) {
        EXPECT_EQ(
            note.toStdString(),
            "设备上仍有 3 个组成员关系（端口 (  1, 2,1), (  1, 2,2), (  1, 2,3)），直至设备的成员关系超时"
            "将其清除。其中 3 个无法离开：IGMPv1 没有离开报文，设备对由 IGMPv1 报告加入的组忽略离开报文。"
            "这类组成员关系将保留至设备的成员关系超时，按默认值取最后一次报告后 260 秒。");
    }
    const QString endText = end == V1RunEnd::Finished  ? text("Stat_Finshed")
                            : end == V1RunEnd::Stopped ? text("Stat_Test_Stopped")
                                                       : text("Stat_Connection_Lost");
    EXPECT_EQ(statusBarText().toStdString(),
              text("Stat_Memberships_Left_Without_Leave").arg(endText, QStringLiteral("3")).toStdString());
    // All three are IGMPv1's: the Chinese status line tags what stays with IGMPv1, as the English one does,
    // and does not say that it merely includes some.
    if (chinese) {
        EXPECT_TRUE(
            statusBarText().endsWith(QStringLiteral("3 个组成员关系仍留在设备上（IGMPv1），直至超时。")))
            << statusBarText().toStdString();
    }
    const QString box = end == V1RunEnd::Finished  ? text("Note_Test_Finished") + u'\n' + note
                        : end == V1RunEnd::Stopped ? QString()
                                                   : text("Stat_Connection_Lost") + u'\n' + note;
    EXPECT_EQ(closingMessages().toStdString(), box.toStdString()) << logText();
    EXPECT_EQ(view->Run.End, end == V1RunEnd::Finished  ? RunEnd::Finished
                             : end == V1RunEnd::Stopped ? RunEnd::Stopped
                                                        : RunEnd::ConnectionLost);
    EXPECT_TRUE(view->Run.EndFailureKey.isEmpty()) << view->Run.EndFailureKey.toStdString();
    expectReportsHold(note);

    const QStringList timedOut = membershipsTimingOut();
    EXPECT_EQ(timedOut.size(), 3) << timedOut.join(u'\n').toStdString();
    EXPECT_EQ(portsOf(timedOut), ports);
}

INSTANTIATE_TEST_SUITE_P(EveryEndBothLanguages, IgmpV1RunEndTest,
                         testing::Values(V1RunEndCase{V1RunEnd::Finished, "LangEng.lng"},
                                         V1RunEndCase{V1RunEnd::Finished, "LangChs.lng"},
                                         V1RunEndCase{V1RunEnd::Stopped, "LangEng.lng"},
                                         V1RunEndCase{V1RunEnd::Stopped, "LangChs.lng"},
                                         V1RunEndCase{V1RunEnd::Lost, "LangEng.lng"},
                                         V1RunEndCase{V1RunEnd::Lost, "LangChs.lng"}));

// Mixed Class at IGMPv1, then Aggregate at IGMPv2 on the same group in one run: the device ignores
// Aggregate's leaves and the closing clean-up's while the IGMPv1 report holds the group, so the run, told
// as finished, says the three memberships stay, and exactly those time out.
TEST_P(MixedVersionRunTest, IgmpV2LeavesOfAGroupAnIgmpV1ReportHolds)
{
    runOnly(TestMixClass, 1);
    tick(TestAggregate, 2);
    // Both hosts are clients from the first step: the IGMPv1 memberships of the hosts are no fault of it.
    view->AggregatePage->InitialClientsField.edit->setText("2");
    bar->OnRunTest();
    ASSERT_EQ(view->RunActive, 0);
    EXPECT_EQ(view->Run.End, RunEnd::Finished);
    const QStringList ports = {"(  1, 2,1)", "(  1, 2,2)", "(  1, 2,3)"};
    const QString note = exactNote(3, ports, true);
    EXPECT_EQ(closingMessages().toStdString(), (text("Note_Test_Finished") + u'\n' + note).toStdString())
        << logText();
    // What no leave can end is logged as Mixed Class ends, a test following it; at the run's end the note
    // alone names it.
    const QString withoutLeave = "* " + text("Log_Memberships_Without_Leave").arg(3).arg(ports.join(", "));
    EXPECT_EQ(logLines().count(withoutLeave), 1) << logText();
    const QStringList timedOut = membershipsTimingOut();
    EXPECT_EQ(timedOut.size(), 3) << timedOut.join(u'\n').toStdString();
    EXPECT_EQ(portsOf(timedOut), ports);
}

INSTANTIATE_TEST_SUITE_P(English, MixedVersionRunTest, testing::Values("LangEng.lng"));

// Capacity from 4000 to 4100 groups against the device's table of 4096, the chassis lost once the 4100
// groups' joins went out: the step of 4000 showed the device holding 4000 groups, so of the 12,300
// memberships the joins made only 12,000 are sure, and what is said is an upper bound that holds the
// 12,288 that time out.
TEST_P(GroupTablePastItsSizeTest, CapacityNeverClaimsMoreThanStays)
{
    runOnly(TestCapacity, 2);
    CDlgCapacity *capacity = view->CapacityPage;
    capacity->InitialGroups.Edit->setText("4000");
    capacity->GroupStep.Edit->setText("100");
    capacity->MaxGroups.Edit->setText("4100");
    bool joinsOf4100 = false;
    onLogLine = [&](const QString &line) {
        joinsOf4100 = joinsOf4100 || line.contains("Number of  Group 4100  joined");
    };
    onStatus = [&](const QString &status) {
        if (joinsOf4100 && status == text("Stat_Clear_Counter"))
            simulator.server->dropClients();
    };
    bar->OnRunTest();
    ASSERT_TRUE(joinsOf4100) << logText();
    EXPECT_EQ(view->Run.End, RunEnd::ConnectionLost);

    const QStringList ports = {"(  1, 2,1)", "(  1, 2,2)", "(  1, 2,3)"};
    EXPECT_EQ(toldLeft().Count, 12300u);
    EXPECT_EQ(toldLeft().Sure, 12000u);
    const QString note = sentences(text("Note_Memberships_Left_Up_To").arg(12300).arg(ports.join(", ")),
                                   text("Note_Memberships_Sure").arg(12000));
    EXPECT_TRUE(logLines().contains("* " + note)) << logText();
    EXPECT_EQ(closingMessages().toStdString(), (text("Stat_Connection_Lost") + u'\n' + note).toStdString());
    EXPECT_EQ(statusBarText().toStdString(),
              text("Stat_Memberships_Left")
                  .arg(text("Stat_Connection_Lost"), text("Stat_Up_To").arg(12300))
                  .toStdString());
    // In Chinese as the closing message has it: "最多" before the count of what stays, and no blank
    // between two sentences.
    EXPECT_EQ(statusBarText().toStdString(),
              "与机箱的连接已断开，测试未完成。最多 12300 个组成员关系仍留在设备上，直至超时。");
    EXPECT_TRUE(note.endsWith(QStringLiteral("（组表已满）。其中 12000 个确定仍在。"))) << note.toStdString();
    const QStringList timedOut = membershipsTimingOut();
    EXPECT_EQ(timedOut.size(), 12288);
    EXPECT_EQ(portsOf(timedOut), ports);
}

INSTANTIATE_TEST_SUITE_P(Chinese, GroupTablePastItsSizeTest, testing::Values("LangChs.lng"));

// A Scaled Group run stopped in its second trial, the chassis refusing one leave of the record's: the run
// says the one membership stays. The next run, on the same connection, leaves it before its first test; a
// refused leave there fails that run before its first test, told as the leave's failure, and it still says
// the membership stays. The run after leaves it, and nothing is left on the device to time out.
TEST_P(EarlierRunsTest, ARefusedLeaveIsLeftBeforeTheNextRunsFirstTest)
{
    runOnly(TestScale, 2);
    view->ScalePage->TrialsField.edit->setText("2");
    const QString secondTrial = QString::asprintf("Test Trail - %d,", 2);
    // The record's leaves after the Stop: the fifth is refused.
    const auto refuseTheFifth = refusingLeave("Log_Leaving_Memberships", 5);
    onLogLine = [&](const QString &line) {
        refuseTheFifth(line);
        if (line.contains(secondTrial))
            clock.callAfter(10s, [this] { bar->Stop->click(); });
    };
    bar->OnRunTest();
    onLogLine = nullptr;
    ASSERT_EQ(view->Run.End, RunEnd::Stopped) << logText();
    EXPECT_TRUE(logLines().contains("* " + text("Log_Leaving_Memberships").arg(60))) << logText();
    ASSERT_EQ(toldLeft().Count, 1u) << logText();
    EXPECT_EQ(toldLeft().Sure, 1u);
    const QStringList stayingPorts = toldLeft().Ports;
    ASSERT_EQ(stayingPorts.size(), 1);
    const QString note = exactNote(1, stayingPorts, false);
    EXPECT_TRUE(logLines().contains("* " + note)) << logText();
    EXPECT_FALSE(note.contains(u'%'));

    // The next run's leave before its first test is refused.
    nextRun();
    runOnly(TestMixClass, 2);
    onLogLine = refusingLeave("Log_Leaving_Earlier_Memberships", 1);
    bar->OnRunTest();
    onLogLine = nullptr;
    const QString failure = text("Stat_Send_Leave_Fail");
    EXPECT_EQ(view->Run.End, RunEnd::Failed);
    EXPECT_EQ(closingMessages().toStdString(),
              (text("Note_Failed_Before_Tests") + u'\n' + failure + u'\n' + note).toStdString());
    EXPECT_EQ(statusBarText().toStdString(),
              text("Stat_Memberships_Left").arg(failure, QStringLiteral("1")).toStdString());
    QStringList lines = logLines();
    EXPECT_TRUE(lines.contains("* " + text("Log_Leaving_Earlier_Memberships").arg(1))) << logText();
    EXPECT_TRUE(lines.contains("* " + failure)) << logText();
    EXPECT_TRUE(lines.contains("* " + text("Log_Tests_Not_Run").arg(text("Tree_Mix_Class")))) << logText();
    EXPECT_FALSE(lines.contains("* Start Mixed Class Test")) << logText();
    EXPECT_FALSE(view->ReportDlg->Results.AnyRan());

    // The run after leaves it first, then runs its test, and tells nothing of memberships.
    nextRun();
    bar->OnRunTest();
    lines = logLines();
    const qsizetype leaving = lines.indexOf("* " + text("Log_Leaving_Earlier_Memberships").arg(1));
    EXPECT_GE(leaving, 0) << logText();
    EXPECT_LT(leaving, lines.indexOf("* Start Mixed Class Test")) << logText();
    EXPECT_EQ(closingMessages().toStdString(), text("Note_Test_Finished").toStdString()) << logText();
    EXPECT_TRUE(toldLeft().IsEmpty());
    EXPECT_EQ(membershipsTimingOut().join(u'\n').toStdString(), "");
}

// A Mixed Class run loses the chassis in its trial and says its three memberships stay; Reconnect comes
// within the device's time-out, and the next run leaves them before its first test, so that nothing is
// left on the device to time out, and tells nothing of memberships.
TEST_P(EarlierRunsTest, WhatALostConnectionLeftIsLeftAfterReconnect)
{
    runOnly(TestMixClass, 2);
    clock.callAt(10s, [this] { simulator.server->dropClients(); });
    bar->OnRunTest();
    ASSERT_EQ(view->Run.End, RunEnd::ConnectionLost);
    ASSERT_EQ(toldLeft().Count, 3u);
    app->ServerAddress = QStringLiteral("127.0.0.1");
    bar->OnReconnect();
    ASSERT_EQ(frame->ConnectionLost, 0) << closingMessages().toStdString();

    nextRun();
    bar->OnRunTest();
    const QStringList lines = logLines();
    const qsizetype leaving = lines.indexOf("* " + text("Log_Leaving_Earlier_Memberships").arg(3));
    EXPECT_GE(leaving, 0) << logText();
    EXPECT_LT(leaving, lines.indexOf("* Start Mixed Class Test")) << logText();
    EXPECT_EQ(closingMessages().toStdString(), text("Note_Test_Finished").toStdString()) << logText();
    EXPECT_TRUE(toldLeft().IsEmpty());
    EXPECT_EQ(membershipsTimingOut().join(u'\n').toStdString(), "");
}

// The same with Reconnect once the device's time-out has passed: what timed out there is dropped from the
// record without a word, and the next run leaves nothing before its test.
TEST_P(EarlierRunsTest, WhatTimedOutIsDroppedSilently)
{
    runOnly(TestMixClass, 2);
    clock.callAt(10s, [this] { simulator.server->dropClients(); });
    bar->OnRunTest();
    ASSERT_EQ(toldLeft().Count, 3u);
    ASSERT_EQ(membershipsTimingOut().size(), 3);
    app->ServerAddress = QStringLiteral("127.0.0.1");
    bar->OnReconnect();
    ASSERT_EQ(frame->ConnectionLost, 0) << closingMessages().toStdString();

    nextRun();
    bar->OnRunTest();
    const QString leaving =
        "* " + text("Log_Leaving_Earlier_Memberships").section(QStringLiteral("%1"), 0, 0);
    EXPECT_TRUE(logLines().filter(QRegularExpression("^" + QRegularExpression::escape(leaving))).isEmpty())
        << logText();
    EXPECT_EQ(closingMessages().toStdString(), text("Note_Test_Finished").toStdString()) << logText();
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, EarlierRunsTest, testing::Values("LangEng.lng", "LangChs.lng"));
