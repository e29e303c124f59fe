// What an IGMPv1 Join/Leave run leaves on the device, as the next run meets it, inside the main frame
// against the chassis simulator in simulated time: in the same program and after a restart (a new record,
// read back from the file the program keeps beside it), the next run is warned before it starts, logs that
// those memberships cannot be left, and says at its end, in its closing message and its reports, that they
// stay, as they do on the device; once they have timed out nothing is said; a file the program cannot take
// is named, taken for nothing and kept as it was; a file the run's end cannot save is told where it says
// what stays, as what a restart will not know. The file's read and save, each held under way, leave the
// window answering and name themselves in the busy dialog, and nothing of the window reaches the record or
// the file before they end.
#include "RunEndFixture.h"
#include "app/ProgInfoDlg.h"
#include "engine/MembershipFile.h"
#include "engine/MembershipRecord.h"
#include "engine/WaitClock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <condition_variable>
#include <mutex>

namespace {

using namespace std::chrono_literals;

class KeptMembershipsTest : public RunEndFixture
{
protected:
    // The chassis known by its management card's MAC address and serial number, as start-up reads them.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(RunEndFixture::SetUp());
        ASSERT_EQ(app->CheckManagementCard(), 1);
        ASSERT_FALSE(ChassisIdentity(g_Session).isEmpty());
        setShortRuns();
    }
    QString keptFile() const { return MembershipFilePath(folder.path()); }
    MembershipRecord &record() { return view->ReportDlg->Plan().Joined; }
    // A program started anew: its record holds nothing until a run reads the file.
    void restart() { record() = MembershipRecord(); }
    QByteArray keptBytes() const
    {
        QFile file(keptFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void writeKept(const QByteArray &bytes) const
    {
        QFile file(keptFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // A run of the Join/Leave test at IGMPv1, told as finished with memberships that no leave ends.
    void runAtIgmpV1()
    {
        ASSERT_NO_FATAL_FAILURE(chooseVersion(TestJoinLeave, 1));
        bar->OnRunTest();
        ASSERT_EQ(view->Run.End, RunEnd::Finished) << logText();
        ASSERT_GT(view->ReportDlg->Results.LeftOnDevice.WithoutLeave, 0u) << logText();
    }
    // The next run at the case's version, its log and messages its own. The messages it shows.
    QStringList runNext()
    {
        EXPECT_NO_FATAL_FAILURE(chooseVersion(TestJoinLeave, GetParam().version));
        view->LogDlg->ClearLog();
        const qsizetype messages = prompter.messages().size();
        bar->OnRunTest();
        EXPECT_EQ(view->Run.End, RunEnd::Finished) << logText();
        return prompter.messages().mid(messages);
    }
    // The warning of the memberships of the IGMPv1 run, as the record holds them now: their ports and the
    // clock time (hours and minutes) the last of them times out at, the next minute when it falls within one.
    QString warningOfHeld()
    {
        QStringList ports;
        std::chrono::milliseconds until{0};
        for (const MembershipRecord::Membership &membership : record().Memberships()) {
            ports << QString::asprintf("(%3d,%2d,%d)", membership.Port.CID, membership.Port.BID,
                                       membership.Port.PID);
            until = std::max(until, *record().HeldUntil(membership.Port, membership.Group));
        }
        ports.removeDuplicates();
        QDateTime at =
            QDateTime::fromMSecsSinceEpoch(MembershipRecord::ClockTimeOf(until).count()).toLocalTime();
        if (at.time().second() != 0 || at.time().msec() != 0)
            at = at.addMSecs(60'000 - at.time().second() * 1000 - at.time().msec());
        return text("Note_Earlier_IgmpV1_Memberships")
            .arg(ports.join(QStringLiteral(", ")), at.toString(QStringLiteral("HH:mm")));
    }
    // The lines that name memberships no leave can end before the test starts: those the run met.
    QStringList withoutLeaveBeforeTheTest() const
    {
        const QStringList lines = logLines();
        return lines.mid(0, lines.indexOf(QStringLiteral("* Start Group Join/Leave Delay Test")))
            .filter(QRegularExpression("^\\* " + patternOf("Log_Memberships_Without_Leave", {"\\d+", ".+"}) +
                                       "$"));
    }

    // The second run, after `pause`, in the same program or after a restart: it is warned of the IGMPv1
    // run's memberships, logs that they cannot be left, and says at its end, in its closing message and
    // its reports, that they stay, as exactly they do on the device.
    void expectHeldByTheIgmpV1Run(std::chrono::seconds pause, bool restarted)
    {
        ASSERT_NO_FATAL_FAILURE(runAtIgmpV1());
        const QStringList portsOfV1 = view->ReportDlg->Results.LeftOnDevice.Ports;
        WaitPumping(pause);
        const QString warning = warningOfHeld();
        if (restarted) {
            restart();
            ASSERT_TRUE(record().IsEmpty());
        }
        groupsHeldByIgmpV1 = true;
        const QStringList messages = runNext();
        ASSERT_FALSE(messages.isEmpty());
        EXPECT_EQ(messages.front().toStdString(), warning.toStdString());
        EXPECT_TRUE(logLines().contains("* " + warning)) << logText();
        EXPECT_EQ(withoutLeaveBeforeTheTest().size(), 1) << logText();
        const LeftOnDevice left = expectOnlyIgmpV1Left();
        EXPECT_EQ(view->ReportDlg->Results.LeftOnDevice.Ports, portsOfV1);
        ASSERT_FALSE(left.note.isEmpty());
        EXPECT_TRUE(messages.back().startsWith(text("Note_Test_Finished"))) << messages.back().toStdString();
        EXPECT_TRUE(messages.back().endsWith(u'\n' + left.note)) << messages.back().toStdString();
        expectReportsHold(left.note);
    }
};

// The first step of the file off the window's thread, held where it starts until the test lets it go. A
// step on that thread is not held (nothing could let it go there), nor is another one.
class HeldStep
{
public:
    void hold()
    {
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            return;
        std::unique_lock lock(m_lock);
        if (m_held)
            return;
        m_held = true;
        m_changed.wait(lock, [this] { return m_letGo; });
    }
    bool held()
    {
        std::lock_guard lock(m_lock);
        return m_held;
    }
    void letGo()
    {
        {
            std::lock_guard lock(m_lock);
            m_letGo = true;
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_letGo = false;
};

// What the window showed and did while the step was held.
struct WhileHeld
{
    bool seen = false;
    QString busyText;
    QStringList messages;
    bool stopRequested = false;
};

// The file's read at the first Run after a restart, or its save at a run's end, held under way.
class KeptMembershipsStepTest : public KeptMembershipsTest
{
protected:
    // Runs `run`; once the step is held under way and the busy dialog shows, a Run and a Reconnect from the
    // tool bar and a Stop are tried, `meanwhile` acts, and the step is let go. What the window showed.
    WhileHeld runHolding(HeldStep &step, const std::function<void()> &run,
                         const std::function<void()> &meanwhile)
    {
        WhileHeld seen;
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!step.held() || !g_ProgInfoDlg || !g_ProgInfoDlg->isVisible())
                return;
            watch.stop();
            seen.seen = true;
            seen.busyText = g_ProgInfoDlg->textLabel()->text();
            const qsizetype shown = prompter.messages().size();
            bar->OnRunTest();
            bar->OnReconnect();
            view->OnStopTest();
            seen.messages = prompter.messages().mid(shown);
            seen.stopRequested = view->Run.StopRequested;
            if (meanwhile)
                meanwhile();
            step.letGo();
        });
        watch.start();
        run();
        return seen;
    }
    void expectRefusedAsDuringARun(const WhileHeld &seen, const char *busyKey)
    {
        ASSERT_TRUE(seen.seen) << "the busy dialog never showed while the step was under way";
        EXPECT_EQ(seen.busyText.toStdString(), text(busyKey).toStdString());
        EXPECT_EQ(seen.messages, QStringList(2, text("Note_System_Runing")));
        EXPECT_FALSE(seen.stopRequested);
    }
};

} // namespace

// Within the device's time-out, a second run on the same group in the same program (38 s later at IGMPv1,
// 3 min later at IGMPv2).
TEST_P(KeptMembershipsTest, TheNextRunInTheSameProgram)
{
    expectHeldByTheIgmpV1Run(GetParam().version == 1 ? 38s : 180s, false);
}

// The same with the program restarted between the two runs: the record is read back from the file.
TEST_P(KeptMembershipsTest, TheNextRunAfterARestart)
{
    expectHeldByTheIgmpV1Run(GetParam().version == 1 ? 38s : 180s, true);
}

// Once the IGMPv1 run's memberships have timed out on the device, the next run after a restart is warned of
// nothing, finds nothing it cannot leave, and says nothing stays; the file keeps nothing more.
TEST_P(KeptMembershipsTest, NothingStaysOnceTheyTimedOut)
{
    ASSERT_NO_FATAL_FAILURE(runAtIgmpV1());
    ASSERT_FALSE(membershipsTimingOut().isEmpty());
    ASSERT_TRUE(keptBytes().contains("Membership1=")) << keptBytes().toStdString();
    restart();
    groupsHeldByIgmpV1 = GetParam().version == 1;
    const QStringList messages = runNext();
    EXPECT_EQ(messages.size(), 1) << messages.join(u'|').toStdString();
    EXPECT_TRUE(withoutLeaveBeforeTheTest().isEmpty()) << logText();
    expectOnlyIgmpV1Left();
    if (GetParam().version != 1) {
        EXPECT_FALSE(keptBytes().contains("Membership1=")) << keptBytes().toStdString();
    }
}

// What the file keeps of another chassis: the run after a restart takes none of it (no warning, nothing met
// that cannot be left), and the file keeps every entry of it.
TEST_P(KeptMembershipsTest, AnotherChassisTakesNoneOfIt)
{
    ASSERT_NO_FATAL_FAILURE(runAtIgmpV1());
    QByteArray other = keptBytes();
    ASSERT_TRUE(other.contains("Membership1=")) << other.toStdString();
    other.replace(ChassisIdentity(g_Session).toLatin1(), "CS9999@0000000000AA");
    ASSERT_NO_FATAL_FAILURE(writeKept(other));
    restart();
    const QStringList messages = runNext();
    EXPECT_EQ(messages.size(), 1) << messages.join(u'|').toStdString();
    EXPECT_TRUE(withoutLeaveBeforeTheTest().isEmpty()) << logText();
    // Each entry as it was, whatever its number now.
    const QByteArray after = keptBytes();
    for (const QByteArray &line : other.split('\n')) {
        if (line.startsWith("Membership") || line.startsWith("IgmpV1Group")) {
            EXPECT_TRUE(after.contains(line.mid(line.indexOf('=')) + '\n')) << line.toStdString() << " in\n"
                                                                            << after.toStdString();
        }
    }
}

// The warning names the minute the IGMPv1 run's memberships time out in, never one before their time-out:
// each case after a restart, with the file the run kept moved so that the last of them times out on a
// minute or past it.
TEST_P(KeptMembershipsTest, TheWarningNamesNoMinuteBeforeTheTimeOut)
{
    ASSERT_NO_FATAL_FAILURE(runAtIgmpV1());
    const QStringList ports = view->ReportDlg->Results.LeftOnDevice.Ports;
    KeptMembershipsByChassis kept;
    ASSERT_FALSE(ReadMembershipFile(keptBytes(), kept));
    MembershipRecord::Kept &held = kept[ChassisIdentity(g_Session)];
    ASSERT_FALSE(held.Memberships.empty());
    std::chrono::milliseconds timeOut{0};
    for (const MembershipRecord::Membership &membership : held.Memberships)
        timeOut = std::max(timeOut, membership.LastReport + MembershipRecord::kMembershipInterval);
    // Two minutes before the last time-out's: the reports move back, as a report time later than the
    // program's clock would be taken as now.
    const std::chrono::milliseconds minute = std::chrono::floor<std::chrono::minutes>(timeOut) - 2min;
    const struct
    {
        std::chrono::milliseconds pastTheMinute;
        bool nextMinute;
    } cases[] = {{0ms, false}, {1ms, true}, {59s, true}, {59'999ms, true}};
    groupsHeldByIgmpV1 = true;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pastTheMinute.count());
        KeptMembershipsByChassis moved = kept;
        const std::chrono::milliseconds shift = minute + c.pastTheMinute - timeOut;
        for (MembershipRecord::Membership &membership : moved[ChassisIdentity(g_Session)].Memberships)
            membership.LastReport += shift;
        for (MembershipRecord::IgmpV1Group &group : moved[ChassisIdentity(g_Session)].IgmpV1Groups)
            group.LastReport += shift;
        ASSERT_NO_FATAL_FAILURE(writeKept(MembershipFileBytes(moved)));
        restart();
        const QStringList messages = runNext();
        ASSERT_FALSE(messages.isEmpty());
        const QDateTime told = QDateTime::fromMSecsSinceEpoch((minute + (c.nextMinute ? 60s : 0s)).count());
        EXPECT_EQ(
            messages.front().toStdString(),
            text("Note_Earlier_IgmpV1_Memberships")
                .arg(ports.join(QStringLiteral(", ")), told.toLocalTime().toString(QStringLiteral("HH:mm")))
                .toStdString());
    }
}

// A save at the run's end that fails (the file a link names in a folder that does not exist) is told where
// the run says what stays: in its closing message and its log, with the file and why, in the language's
// words, as what a restart will not know, and in its status line.
TEST_P(KeptMembershipsTest, ASaveThatFailsIsToldWithWhatStays)
{
    const QString gone = QDir(folder.path()).filePath(QStringLiteral("gone/Memberships.ini"));
    ASSERT_TRUE(QFile::link(gone, keptFile()));
    whatStaysNotKept = sentences(
        text("Kept_Memberships_Not_Written").arg(keptFile(), text("File_Reason_Not_Found").chopped(1)),
        text("Kept_Memberships_Run_Not_Kept"));
    const qsizetype messages = prompter.messages().size();
    ASSERT_NO_FATAL_FAILURE(runAtIgmpV1());
    ASSERT_EQ(prompter.messages().size(), messages + 1);
    groupsHeldByIgmpV1 = true;
    const LeftOnDevice left = expectOnlyIgmpV1Left();
    const QString box = prompter.messages().back();
    EXPECT_TRUE(box.startsWith(text("Note_Test_Finished")) && box.endsWith(left.box(QString())))
        << box.toStdString();
    EXPECT_EQ(logLines().filter(whatStaysNotKept).size(), 1) << logText();
    EXPECT_FALSE(QFileInfo::exists(gone));
}

// A file the program did not write, or no longer can take (each case in turn, after a restart): the run
// names it in a message before it starts and in its log (why it cannot be read in the language's words),
// takes nothing from it, leaves it as it was, and logs that what it leaves is not kept.
TEST_P(KeptMembershipsTest, AFileItCannotTakeIsToldAndKeptAsItWas)
{
    ASSERT_NO_FATAL_FAILURE(runAtIgmpV1());
    ASSERT_FALSE(membershipsTimingOut().isEmpty());
    const QByteArray kept = keptBytes();
    ASSERT_TRUE(kept.contains("\nMembership1=")) << kept.toStdString();
    // The line of the first membership, which the case misnumbers.
    const qsizetype firstEntry = kept.left(kept.indexOf("\nMembership1=")).count('\n') + 2;
    QByteArray badLine = kept;
    badLine.replace("Membership1=", "Membership2=");
    const QString path = keptFile();
    const struct
    {
        QByteArray bytes;
        QString fault;
    } cases[] = {
        {"[Language]\r\nSelLangFile=LangEng.lng\r\n", text("Kept_Memberships_Foreign").arg(path)},
        {badLine, text("Kept_Memberships_Bad_Line").arg(path).arg(firstEntry)},
        {QByteArray("[Memberships]\nFormat=1\n\0\n", 25),
         text("Kept_Memberships_Unreadable").arg(path, text("File_Reason_Nul_Bytes").chopped(1))},
    };
    groupsHeldByIgmpV1 = GetParam().version == 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        ASSERT_NO_FATAL_FAILURE(writeKept(c.bytes));
        restart();
        whatStaysNotKept = sentences(c.fault, text("Kept_Memberships_Run_Not_Kept"));
        const QStringList messages = runNext();
        ASSERT_EQ(messages.size(), 2) << messages.join(u'|').toStdString();
        const QString told = messages.front();
        EXPECT_EQ(told.toStdString(), sentences(c.fault, text("Kept_Memberships_Not_Known")).toStdString());
        EXPECT_TRUE(logLines().contains("* " + told)) << logText();
        EXPECT_TRUE(withoutLeaveBeforeTheTest().isEmpty()) << logText();
        const LeftOnDevice left = expectOnlyIgmpV1Left();
        EXPECT_TRUE(messages.back().endsWith(left.box(QString()))) << messages.back().toStdString();
        EXPECT_EQ(keptBytes(), c.bytes);
        EXPECT_EQ(logLines().filter(whatStaysNotKept).size(), 1) << logText();
    }
}

// A file refused at a run after a restart and mended while the program runs is read at the next run, which
// is warned of the IGMPv1 run's memberships, logs that they cannot be left and says at its end that they
// stay, as they do on the device; the file then keeps them and what it keeps of another chassis.
TEST_P(KeptMembershipsTest, AFileMendedWhileTheProgramRunsIsReadAtTheNextRun)
{
    ASSERT_NO_FATAL_FAILURE(runAtIgmpV1());
    const QByteArray chassis = ChassisIdentity(g_Session).toLatin1();
    QByteArray mended = keptBytes();
    const qsizetype firstEntry = mended.left(mended.indexOf("\nMembership1=")).count('\n') + 2;
    ASSERT_GT(firstEntry, 1) << mended.toStdString();
    // An IGMPv1 group another chassis keeps, after this chassis's.
    const QByteArray other =
        "=CS9999@0000000000AA 1 239.9.9.9 " +
        QByteArray::number(qint64(MembershipRecord::ClockTimeOf(WaitClock::timeLine()).count())) + "\n";
    mended += "IgmpV1Group" + QByteArray::number(mended.count("\nIgmpV1Group") + 1) + other;
    QByteArray refused = mended;
    refused.replace("Membership1=", "Membership2=");
    ASSERT_NO_FATAL_FAILURE(writeKept(refused));
    restart();
    const QString fault = text("Kept_Memberships_Bad_Line").arg(keptFile()).arg(firstEntry);
    whatStaysNotKept = sentences(fault, text("Kept_Memberships_Run_Not_Kept"));
    QStringList messages = runNext();
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.front().toStdString(),
              sentences(fault, text("Kept_Memberships_Not_Known")).toStdString());

    ASSERT_NO_FATAL_FAILURE(writeKept(mended));
    whatStaysNotKept.clear();
    groupsHeldByIgmpV1 = true;
    messages = runNext();
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(QRegularExpression("^" + patternOf("Note_Earlier_IgmpV1_Memberships", {".+", ".+"}) + "$")
                    .match(messages.front())
                    .hasMatch())
        << messages.join(u'|').toStdString();
    EXPECT_EQ(withoutLeaveBeforeTheTest().size(), 1) << logText();
    const QByteArray kept = keptBytes();
    EXPECT_TRUE(kept.contains("Membership1=" + chassis + ' ')) << kept.toStdString();
    EXPECT_TRUE(kept.contains(other)) << kept.toStdString();
    const LeftOnDevice left = expectOnlyIgmpV1Left();
    EXPECT_TRUE(messages.back().endsWith(u'\n' + left.note)) << messages.back().toStdString();
}

INSTANTIATE_TEST_SUITE_P(AtIgmpV1AndV2BothLanguages, KeptMembershipsTest,
                         testing::Values(RunEndCase{TestJoinLeave, 1, "LangEng.lng"},
                                         RunEndCase{TestJoinLeave, 2, "LangChs.lng"},
                                         RunEndCase{TestJoinLeave, 2, "LangEng.lng"}));

// The read at the first Run after a restart, held under way: the busy dialog names it while the window
// answers, a Run and a Reconnect are refused as during a run, a Stop stops nothing, and once it ends the
// run is warned of what the IGMPv1 run left, as the read took it whole.
TEST_P(KeptMembershipsStepTest, TheReadAtTheFirstRunShowsItsStepWhileTheWindowAnswers)
{
    ASSERT_NO_FATAL_FAILURE(runAtIgmpV1());
    const QString warning = warningOfHeld();
    restart();
    HeldStep read;
    view->KeptFileSteps.read = [&read](const QString &path, const QString &chassis, MembershipRecord &into,
                                       bool &taken) {
        read.hold();
        return ReadKeptMemberships(path, chassis, into, taken);
    };
    QStringList messages;
    const WhileHeld seen = runHolding(
        read, [&] { messages = runNext(); }, nullptr);
    expectRefusedAsDuringARun(seen, "Busy_Reading_Memberships");
    ASSERT_GT(messages.size(), seen.messages.size());
    EXPECT_EQ(messages.at(seen.messages.size()).toStdString(), warning.toStdString());
}

// The save at the IGMPv1 run's end, held under way: the same while it is, and the program quits (as on
// SIGTERM) meanwhile; the run's end goes on once the save has ended, the file holding what the run left.
TEST_P(KeptMembershipsStepTest, TheSaveAtTheRunsEndShowsItsStepAndEndsWholeThoughTheProgramQuits)
{
    HeldStep save;
    view->KeptFileSteps.save = [&save](const QString &path, MembershipRecord &from, bool &taken) {
        save.hold();
        return SaveKeptMemberships(path, from, taken);
    };
    const WhileHeld seen = runHolding(
        save, [this] { ASSERT_NO_FATAL_FAILURE(runAtIgmpV1()); },
        [this] { frame->CloseDownWithoutAsking(); });
    expectRefusedAsDuringARun(seen, "Busy_Saving_Memberships");
    KeptMembershipsByChassis kept;
    ASSERT_FALSE(ReadMembershipFile(keptBytes(), kept)) << keptBytes().toStdString();
    const std::size_t held = kept[ChassisIdentity(g_Session)].Memberships.size();
    EXPECT_EQ(held, record().Memberships().size());
    EXPECT_GT(held, 0u);
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, KeptMembershipsStepTest,
                         testing::Values(RunEndCase{TestJoinLeave, 1, "LangEng.lng"},
                                         RunEndCase{TestJoinLeave, 2, "LangChs.lng"}));
