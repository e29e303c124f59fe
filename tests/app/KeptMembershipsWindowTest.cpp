// The memberships file's read at the first Run after a restart and its save at a run's end, inside the
// main frame against the chassis simulator, each held under way until the test lets it go: meanwhile the
// window answers (the test's own timer runs), the busy dialog names the step in the language on show, a
// Run and a Reconnect are refused as during a run, a Stop stops nothing, and the step's outcome is whole
// once it ends: the read's memberships warned of, the save's file holding the run's memberships, even when
// the program quits (as on SIGTERM) while the save is under way.
#include "RunEndFixture.h"
#include "app/ProgInfoDlg.h"
#include "engine/MembershipFile.h"
#include "engine/MembershipRecord.h"

#include <QFile>
#include <QLabel>
#include <QThread>
#include <QTimer>
#include <condition_variable>
#include <mutex>

namespace {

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

class KeptMembershipsWindowTest : public RunEndFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(RunEndFixture::SetUp());
        ASSERT_EQ(app->CheckManagementCard(), 1);
        ASSERT_FALSE(ChassisIdentity(g_Session).isEmpty());
        setShortRuns();
    }
    QByteArray keptBytes() const
    {
        QFile file(MembershipFilePath(folder.path()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    MembershipRecord &record() { return view->ReportDlg->Plan().Joined; }
    // A run of the Join/Leave test at IGMPv1 from the tool bar; once the step is held under way and the
    // busy dialog shows, `meanwhile` acts, then the step is let go. What the window showed meanwhile.
    WhileHeld runHolding(HeldStep &step, const std::function<void()> &meanwhile)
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
        EXPECT_NO_FATAL_FAILURE(chooseVersion(TestJoinLeave, 1));
        bar->OnRunTest();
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

TEST_P(KeptMembershipsWindowTest, TheReadAtTheFirstRunShowsItsStepWhileTheWindowAnswers)
{
    bar->OnRunTest();
    ASSERT_EQ(view->Run.End, RunEnd::Finished) << logText();
    ASSERT_TRUE(keptBytes().contains("Membership1=")) << keptBytes().toStdString();
    // The program started anew.
    record() = MembershipRecord();
    HeldStep read;
    view->KeptFileSteps.read = [&read](const QString &path, const QString &chassis, MembershipRecord &into) {
        read.hold();
        return ReadKeptMemberships(path, chassis, into);
    };
    const qsizetype shown = prompter.messages().size();
    const WhileHeld seen = runHolding(read, nullptr);
    expectRefusedAsDuringARun(seen, "Busy_Reading_Memberships");
    EXPECT_EQ(view->Run.End, RunEnd::Finished) << logText();
    // The read took the file whole: the run was warned of what the first one left.
    const QStringList messages = prompter.messages().mid(shown + seen.messages.size());
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.front().startsWith(text("Note_Earlier_IgmpV1_Memberships").section(u'%', 0, 0)))
        << messages.join(u'|').toStdString();
}

TEST_P(KeptMembershipsWindowTest, TheSaveAtTheRunsEndShowsItsStepAndEndsWholeThoughTheProgramQuits)
{
    HeldStep save;
    view->KeptFileSteps.save = [&save](const QString &path, MembershipRecord &from) {
        save.hold();
        return SaveKeptMemberships(path, from);
    };
    const WhileHeld seen = runHolding(save, [this] { frame->CloseDownWithoutAsking(); });
    expectRefusedAsDuringARun(seen, "Busy_Saving_Memberships");
    // The run's end went on once the save had ended: the file holds what the run left, each membership
    // the record holds read back from it.
    KeptMembershipsByChassis kept;
    ASSERT_FALSE(ReadMembershipFile(keptBytes(), kept)) << keptBytes().toStdString();
    const MembershipRecord::Kept &held = kept[ChassisIdentity(g_Session)];
    EXPECT_EQ(held.Memberships.size(), record().Memberships().size());
    EXPECT_GT(held.Memberships.size(), 0u);
    EXPECT_GT(view->ReportDlg->Results.LeftOnDevice.WithoutLeave, 0u) << logText();
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, KeptMembershipsWindowTest,
                         testing::Values(RunEndCase{TestJoinLeave, 1, "LangEng.lng"},
                                         RunEndCase{TestJoinLeave, 1, "LangChs.lng"}));
