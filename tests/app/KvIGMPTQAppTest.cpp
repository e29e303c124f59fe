// The start-up sequence, branch by branch, with the machine and the server played by the test and the
// waits passing in virtual time.
#include "ShellTestSupport.h"
#include "common/EncodedText.h"
#include "common/FifoGuard.h"

#include "app/KvIGMPTQApp.h"
#include "app/LangMag.h"
#include "app/LogDlg.h"
#include "app/MainFormView.h"
#include "app/MainFrame.h"
#include "engine/VirtualWaitClock.h"
#include "platform/IniFile.h"
#include "platform/ScriptedPrompter.h"
#include "platform/SingleInstanceLock.h"

#include <QDir>
#include <QFileInfo>
#include <csignal>
#include <optional>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The demo question exactly as the prompter records it; several tests compare recorded messages
// with it verbatim, so its wording and its line break must match what start-up shows after the
// server cannot be started, reached or waited for.
const QString kDemoQuestion = QStringLiteral("Can't connect to server\nDo you want to run in Demo mode?");

// Each test gets a fresh CKvIGMPTQApp built on FakeServices rooted in a temporary program folder,
// with a virtual clock, a scripted prompter and a fake link beside it. Tests that loop over cases
// build their own app, and often their own prompter, link or clock. The checks then read those
// local objects rather than the fixture's, because that is where the tests expect the calls and
// messages to land.
class StartupTest : public testing::Test
{
protected:
    // Members are built in declaration order before this body runs, so the folder already exists
    // when its path is handed to the services.
    StartupTest()
    {
        // The raw pointer is taken before ownership moves into the app, because `owned` is empty
        // after the move. Tests set the fake's fields through `services` after construction;
        // InitInstance is expected to read them only when it runs.
        auto owned = std::make_unique<FakeServices>(folder.path());
        services = owned.get();
        app = std::make_unique<CKvIGMPTQApp>(std::move(owned));
    }

    // The server answers: inventory after 300 ms, board status after 100 ms, EEPROM on the nth read.
    void playServer(char model = '0', int eepromOnRead = 1)
    {
        // The counter is reset so that a second call in one test counts EEPROM reads from zero
        // again. The count is compared after the increment, so eepromOnRead 1 answers the first
        // read, 3 answers the third, and 0 never matches.
        eepromReads = 0;
        // The callback captures the model and read number by value, and `this` for the counter.
        // Each answer is scheduled on the virtual clock rather than set at once, so the app's
        // waits see the flag only after that much virtual time has passed.
        link.onCall = [this, model, eepromOnRead](const QString &call) {
            if (call == QStringLiteral("ConnectToServer")) {
                // Model '0' is stored as its character code; the tests expect '0' to be named
                // QM-C4 and '1' QM-C2, and the BoardStatus and EEPROM calls to carry the matching
                // QMC prefix.
                clock.callAfter(300ms, [model] {
                    g_Session.InventoryReady = 1;
                    g_Session.Controller.Model = std::uint8_t(model);
                });
            } else if (call.endsWith(QStringLiteral("BoardStatus"))) {
                clock.callAfter(100ms, [] { g_Session.ControllerVersionSeen = 1; });
            } else if (call.endsWith(QStringLiteral("93C56_Read")) && ++eepromReads == eepromOnRead) {
                clock.callAfter(100ms, [] { g_Session.ControllerEepromArrived = 1; });
            }
        };
    }

    // Counts the recorded waits of exactly this length on the fixture's clock. For example, 100
    // waits of 200 ms means start-up spent its whole 20-second virtual wait polling.
    int countWaits(std::chrono::milliseconds length) const
    {
        return int(std::count(clock.waits().begin(), clock.waits().end(), length));
    }

    // Declared first so it is built before, and destroyed after, every other member, the app
    // included.
    ShellGlobalsGuard guard;
    TempProgramFolder folder;
    VirtualWaitClock clock;
    ScriptedPrompter prompter;
    FakeLink link;
    // Non-owning; the object it points to is owned by `app` and lives as long as the app does.
    FakeServices *services = nullptr;
    // Destroyed before the fakes declared above it, since members are destroyed in reverse order.
    std::unique_ptr<CKvIGMPTQApp> app;
    int eepromReads = 0;
};

} // namespace

namespace {

// Raises SIGTERM when start-up reaches the named step, and lets the event loop run once, as the step's
// dialog would.
class SignalledServices : public FakeServices
{
public:
    using FakeServices::FakeServices;
    // The step at which to raise the signal: "dialog", "start" or "select". The "card" step is
    // raised by the test's own link callback. A null string never matches a step, so the default
    // raises nothing.
    QString signalAt;

    // The base fake runs first, so the call and its answer are recorded and start-up receives a
    // normal result. The signal then arrives while start-up is still inside this step.
    int showConnectDialog(std::uint8_t *answer, bool chinese) override
    {
        const int choice = FakeServices::showConnectDialog(answer, chinese);
        signalAtStep(QStringLiteral("dialog"));
        return choice;
    }
    // As above: the launch is recorded and its result returned, so the server counts as started
    // before the signal comes, and stopping it becomes start-up's job.
    LaunchResult startServer(const QString &address) override
    {
        const LaunchResult result = FakeServices::startServer(address);
        signalAtStep(QStringLiteral("start"));
        return result;
    }
    // The choice is made and recorded first; the test then expects no view command to follow the
    // signal.
    int runSelectConfig(QWidget *parent) override
    {
        const int choice = FakeServices::runSelectConfig(parent);
        signalAtStep(QStringLiteral("select"));
        return choice;
    }
    // Raises the signal only at the named step. It then runs the queued events once, as the step's
    // dialog would have, before the step returns to start-up.
    void signalAtStep(const QString &step)
    {
        if (step != signalAt)
            return;
        ::raise(SIGTERM);
        QCoreApplication::processEvents();
    }
};

} // namespace

// SIGTERM at any step of start-up ends it there: nothing more is asked or opened, the server that
// start-up started is stopped, the connection is closed, and the program ends.
TEST_F(StartupTest, TerminationSignalAtAnyStepEndsTheStartupAndTheServerItStarted)
{
    // "dialog" comes before any server is started. "start" and "card" come after this start-up
    // started one, which must be stopped. At "select", the main frame closes down instead of a
    // direct stop.
    const struct
    {
        const char *step;
        bool stopsStartedServer; // else the main frame closes down, as it would later
    } cases[] = {
        {"dialog", false},
        {"start", true},
        {"card", true},
        {"select", false},
    };
    // Each case starts from reset globals and an empty call list. It has its own prompter, so the
    // check that no message was shown covers only that case.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.step);
        ShellGlobalsGuard::resetGlobals();
        link.calls.clear();
        ScriptedPrompter answers;
        auto owned = std::make_unique<SignalledServices>(folder.path());
        SignalledServices *fake = owned.get();
        fake->signalAt = QLatin1String(c.step);
        // Gives the start-up choice an answer, so that reaching the choice is not a cancel.
        fake->selectConfig = 1;
        CKvIGMPTQApp other(std::move(owned));
        // playServer installs the model-'0' script. Its callback is copied into `played` so the
        // wrapper can run it first and then raise the signal when the QMC4 board status is asked
        // for.
        playServer('0');
        const auto played = link.onCall;
        // Captures by reference the loop's locals, which outlive every call made during this
        // iteration's InitInstance. The next iteration replaces the callback through playServer.
        link.onCall = [&](const QString &call) {
            played(call);
            if (call == QStringLiteral("QMC4_BoardStatus"))
                fake->signalAtStep(QStringLiteral("card"));
        };
        // Start-up fails at every step once the signal has come.
        EXPECT_FALSE(other.InitInstance());
        EXPECT_TRUE(answers.messages().isEmpty()) << answers.messages().join(u'|').toStdString();
        EXPECT_EQ(fake->calls.contains(QStringLiteral("stop")), c.stopsStartedServer);
        // The choice is made only when the signal comes at the choice itself; any earlier signal
        // ends start-up before it.
        EXPECT_EQ(fake->calls.contains(QStringLiteral("select")), c.step == std::string_view("select"));
        // Not even the choice made at "select" sends its open or new command.
        EXPECT_TRUE(fake->viewCommands.isEmpty());
        // In every case the link's last call is TerminateProcess, even at "dialog", where no
        // server was started.
        EXPECT_EQ(link.calls.last(), QStringLiteral("TerminateProcess"));
        // QueryNumOfClient is reached only after the card check passes, so only the "select" case
        // sees it.
        EXPECT_EQ(link.calls.contains(QStringLiteral("QueryNumOfClient")),
                  c.step == std::string_view("select"));
    }
}

// The packet-capture check comes first: not even the instance lock is tried, so the services
// record no call at all.
TEST_F(StartupTest, MissingPacketCaptureLibraryEndsBeforeAnythingElse)
{
    services->pcap = false;
    EXPECT_FALSE(app->InitInstance());
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("Please install WinPcap first!")});
    EXPECT_EQ(prompter.prompts().first().type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_TRUE(services->calls.isEmpty());
}

// Only the lock is tried. The refusal comes before the server dialog, and no main frame is built.
TEST_F(StartupTest, SecondInstanceIsToldAndEndsBeforeTheServerChoice)
{
    services->lockResult = SingleInstanceLock::Result::HeldByAnother;
    EXPECT_FALSE(app->InitInstance());
    EXPECT_EQ(prompter.messages(), QStringList{g_LangMag.GetString(QStringLiteral("Note_Run_Only_One"))});
    EXPECT_EQ(services->calls, QStringList{QStringLiteral("lock")});
    EXPECT_EQ(app->MainFrame(), nullptr);
}

// The real lock, in the user's runtime folder: only a lock held by another instance means "already
// running"; a lock file that cannot be opened is reported as what it is.
TEST_F(StartupTest, InstanceLockTellsAHeldLockFromABrokenOne)
{
    // XDG_RUNTIME_DIR is pointed at a temporary folder, so the real lock file is made there and
    // not in the user's own runtime folder; the path check proves it.
    QTemporaryDir runtime;
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const QString path = SingleInstanceLock::lockFilePath(name);
    EXPECT_TRUE(path.startsWith(runtime.path() + u'/')) << path.toStdString();
    // Clearing the fake's set result leaves the app to use the real SingleInstanceLock.
    services->lockResult.reset();
    {
        // The lock is held only inside this block; the start-up in the block must be refused, and
        // leaving the block releases the lock for the next attempt.
        SingleInstanceLock other;
        ASSERT_EQ(other.tryLock(name), SingleInstanceLock::Result::Locked);
        EXPECT_FALSE(app->InitInstance());
    }
    // A folder is put where the lock file belongs, so opening it fails with "Is a directory". That
    // is a broken lock, not one held by another instance.
    QFile::remove(path);
    ASSERT_TRUE(QDir().mkpath(path)); // a folder where the lock file belongs: it cannot be opened
    EXPECT_FALSE(app->InitInstance());
    // The saved value is put back. When it was empty, the variable is removed rather than left set
    // to an empty value, so a variable that was set but empty is unset too.
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
    if (savedRuntime.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");

    // One message per InitInstance: the held lock gets the usual "only one" text, and the folder
    // gets the lock-failure text with the path and the system's reason.
    const QStringList messages = prompter.messages();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0], g_LangMag.GetString(QStringLiteral("Note_Run_Only_One")));
    EXPECT_EQ(messages[1],
              g_LangMag.GetString(QStringLiteral("Note_Instance_Lock_Fail")).arg(path + ": Is a directory"));
    EXPECT_FALSE(services->calls.contains(QStringLiteral("dialog")));
}

// dialogResult -1 cancels the server dialog: no message is shown, the link is never called, and no
// process check is made.
TEST_F(StartupTest, CancelEndsSilentlyWithoutAnyServerCall)
{
    services->dialogResult = -1;
    EXPECT_FALSE(app->InitInstance());
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_TRUE(link.calls.isEmpty()) << link.calls.join(u',').toStdString();
    EXPECT_FALSE(services->calls.contains(QStringLiteral("process")));
}

// dialogResult 0 picks demo mode. TesterName is cleared so that start-up fills in the default
// name; choice 2 is given to the start-up choice.
TEST_F(StartupTest, DemoChoiceGivesEightLockedPortsDefaultNamesAndTheStartupChoice)
{
    services->dialogResult = 0;
    services->selectConfig = 2;
    app->TesterName.clear();
    ASSERT_TRUE(app->InitInstance());
    EXPECT_EQ(app->DemoMode, 1u);
    EXPECT_EQ(g_ServerOnThisMachine, 0);
    EXPECT_TRUE(link.calls.isEmpty()) << link.calls.join(u',').toStdString();
    EXPECT_EQ(g_Session.PortCount, 8);
    EXPECT_EQ(g_Session.LockCount, 8);
    // In demo mode, eight ports are all locked and spread over three boards.
    EXPECT_EQ(g_Session.BoardCount, 3); // cards 2, 3 and 4 have a port 1
    EXPECT_EQ(std::count(g_Session.LockedFlags.begin(), g_Session.LockedFlags.end(), 1), 8);
    EXPECT_EQ(app->TesterName, QStringLiteral("New Tester"));
    EXPECT_EQ(app->DutName, QStringLiteral("New DUT_Device"));
    ASSERT_NE(app->MainFrame(), nullptr);
    EXPECT_EQ(g_MainFrame, app->MainFrame());
    EXPECT_TRUE(app->MainFrame()->isVisible());
    EXPECT_EQ(app->ConfigCommandsOff, 0);
    EXPECT_EQ(services->calls.last(), QStringLiteral("select"));
    // The log window waits, hidden, centred on the frame where start-up has placed it.
    const CLogDlg *log = app->MainFrame()->View()->LogDlg;
    EXPECT_FALSE(log->isVisible());
    EXPECT_NE(app->MainFrame()->frameGeometry().topLeft(), QPoint(0, 0));
    EXPECT_LE((log->frameGeometry().center() - app->MainFrame()->frameGeometry().center()).manhattanLength(),
              16);
}

// Each choice gets a fresh demo start-up. Choice 1 sends command 32797, choice 2 sends 32799, and
// a cancelled choice (-1) sends none.
TEST_F(StartupTest, StartupChoiceSendsOpenOrNewOrNothing)
{
    const std::pair<int, QList<int>> cases[] = {{1, {32797}}, {2, {32799}}, {-1, {}}};
    for (const auto &[choice, commands] : cases) {
        ShellGlobalsGuard::resetGlobals();
        auto owned = std::make_unique<FakeServices>(folder.path());
        FakeServices *fake = owned.get();
        owned->dialogResult = 0;
        owned->selectConfig = choice;
        CKvIGMPTQApp demo(std::move(owned));
        ASSERT_TRUE(demo.InitInstance());
        EXPECT_EQ(fake->viewCommands, commands) << choice;
    }
}

// Hardware mode with no server running. The lock, the dialog, the process check and the start come
// in that order, followed by one 2000 ms wait after the server is up, then exactly the connect,
// board-status and EEPROM calls.
TEST_F(StartupTest, LoopbackServerIsStartedWaitedForAndConnectedInHardwareMode)
{
    playServer('0');
    services->selectConfig = 1;
    ASSERT_TRUE(app->InitInstance());
    EXPECT_EQ(services->calls.mid(0, 4), (QStringList{QStringLiteral("lock"), QStringLiteral("dialog"),
                                                      QStringLiteral("process"), QStringLiteral("start")}));
    EXPECT_EQ(app->DemoMode, 0u);
    EXPECT_EQ(app->ServerIsLoopback, 1u);
    EXPECT_EQ(app->ServerAddress, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(services->startAddress, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(link.connectedTo, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(g_ServerOnThisMachine, 1);
    EXPECT_EQ(countWaits(2000ms), 1); // once the server is up
    EXPECT_EQ(g_Session.ChassisModelName, QStringLiteral("QM-C4"));
    EXPECT_EQ(link.calls, (QStringList{QStringLiteral("ConnectToServer"), QStringLiteral("QMC4_BoardStatus"),
                                       QStringLiteral("QMC4_93C56_Read")}));
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_EQ(app->MainFrame()->ConnectionState(), CMainFrame::Connection::Connected);
}

TEST_F(StartupTest, OwnAddressIsLocalAndARemoteServerIsNeverLookedFor)
{
    const struct
    {
        std::uint8_t address[4];
        bool local;
    } cases[] = {{{10, 1, 2, 3}, true}, {{10, 9, 9, 9}, false}};
    for (const auto &c : cases) {
        ShellGlobalsGuard::resetGlobals();
        auto owned = std::make_unique<FakeServices>(folder.path());
        FakeServices *fake = owned.get();
        std::copy(std::begin(c.address), std::end(c.address), fake->address);
        fake->processRunning = true;
        CKvIGMPTQApp other(std::move(owned));
        playServer('1');
        ASSERT_TRUE(other.InitInstance());
        EXPECT_EQ(other.ServerIsLoopback, 0u);
        EXPECT_EQ(fake->calls.contains(QStringLiteral("process")), c.local);
        EXPECT_FALSE(fake->calls.contains(QStringLiteral("start"))); // it was already running
        EXPECT_EQ(g_ServerOnThisMachine, c.local ? 1 : 0);
        EXPECT_EQ(other.DemoMode, 0u);
        EXPECT_EQ(g_Session.ChassisModelName, QStringLiteral("QM-C2"));
    }
}

// A server started here listens at the chosen address of this host; when it cannot be reached
// afterwards it is stopped again, while a server that ran before is left alone.
TEST_F(StartupTest, ServerStartedForAnOwnAddressListensThereAndStopsWhenUnreachable)
{
    // IDOK acknowledges the connect-failure notice and IDYES accepts demo mode. connectResult 0
    // makes every connect fail, so the server this start-up launched is stopped, while one found
    // running is left alone.
    for (const bool runningBefore : {false, true}) {
        ShellGlobalsGuard::resetGlobals();
        ScriptedPrompter answers;
        answers.queueAnswer(IDOK);
        answers.queueAnswer(IDYES);
        FakeLink failing;
        failing.connectResult = 0;
        auto owned = std::make_unique<FakeServices>(folder.path());
        FakeServices *fake = owned.get();
        const std::uint8_t own[4] = {10, 1, 2, 3};
        std::copy(std::begin(own), std::end(own), fake->address);
        fake->processRunning = runningBefore;
        CKvIGMPTQApp other(std::move(owned));
        ASSERT_TRUE(other.InitInstance());
        EXPECT_EQ(failing.connectedTo, QStringLiteral("10.1.2.3"));
        EXPECT_EQ(fake->calls.contains(QStringLiteral("start")), !runningBefore) << runningBefore;
        EXPECT_EQ(fake->startAddress, runningBefore ? QString() : QStringLiteral("10.1.2.3"));
        EXPECT_EQ(fake->calls.contains(QStringLiteral("stop")), !runningBefore) << runningBefore;
        EXPECT_EQ(other.DemoMode, 1u);
    }
}

// Each launch failure shows its own text, then the demo question. Before asking, start-up still
// waits its full 100 polls of 200 ms on the local clock, which is the clock the test reads. The
// link is never used.
TEST_F(StartupTest, ServerStartFailureShowsItsTextThenAsksAfterTheWholeWait)
{
    const std::pair<LaunchResult, QString> cases[] = {
        {LaunchResult::OutOfResources, QStringLiteral("The system is out of memory or resources.")},
        {LaunchResult::FileNotFound, QStringLiteral("ERROR_FILE_NOT_FOUND")},
        {LaunchResult::PathNotFound, QStringLiteral("ERROR_PATH_NOT_FOUND")},
        {LaunchResult::BadFormat, QStringLiteral("ERROR_BAD_FORMAT")},
    };
    for (const auto &[launch, text] : cases) {
        ShellGlobalsGuard::resetGlobals();
        ScriptedPrompter answers;
        answers.queueAnswer(IDOK);
        answers.queueAnswer(IDYES);
        auto owned = std::make_unique<FakeServices>(folder.path());
        owned->launch = launch;
        VirtualWaitClock passes;
        CKvIGMPTQApp other(std::move(owned));
        ASSERT_TRUE(other.InitInstance());
        EXPECT_EQ(answers.messages(), (QStringList{text, kDemoQuestion}));
        // 100 waits of 200 ms make the 20 seconds of virtual time spent before asking.
        EXPECT_EQ(std::count(passes.waits().begin(), passes.waits().end(), 200ms), 100);
        EXPECT_EQ(other.DemoMode, 1u);
        EXPECT_EQ(g_Session.PortCount, 8);
        EXPECT_EQ(g_ServerOnThisMachine, 1);
    }
    EXPECT_TRUE(link.calls.isEmpty()) << link.calls.join(u',').toStdString();
}

// The server's window never appears, so the whole wait is spent. IDNO refuses demo mode, and
// start-up ends after terminating the server.
TEST_F(StartupTest, ServerThatNeverComesUpAndNoDemoTerminatesAndEnds)
{
    services->windowExists = false;
    prompter.queueAnswer(IDNO);
    EXPECT_FALSE(app->InitInstance());
    EXPECT_EQ(prompter.messages(), QStringList{kDemoQuestion});
    EXPECT_EQ(link.calls, QStringList{QStringLiteral("TerminateProcess")});
    EXPECT_EQ(countWaits(200ms), 100);
}

// The first answer acknowledges the connect-failure notice; the second answers the demo question.
// Yes goes on in demo mode with only the connect attempt made. No also sends TerminateProcess and
// fails start-up.
TEST_F(StartupTest, ConnectFailureThenDemoOrEnd)
{
    for (const int answer : {IDYES, IDNO}) {
        ShellGlobalsGuard::resetGlobals();
        ScriptedPrompter answers;
        answers.queueAnswer(IDOK);
        answers.queueAnswer(answer);
        FakeLink failing;
        failing.connectResult = 0;
        auto owned = std::make_unique<FakeServices>(folder.path());
        owned->processRunning = true;
        CKvIGMPTQApp other(std::move(owned));
        EXPECT_EQ(other.InitInstance(), answer == IDYES);
        EXPECT_EQ(
            answers.messages(),
            (QStringList{g_LangMag.GetString(QStringLiteral("Note_Connect_Server_Fail")), kDemoQuestion}));
        EXPECT_EQ(answers.prompts().first().type, MB_OK | MB_ICONEXCLAMATION);
        if (answer == IDYES) {
            EXPECT_EQ(other.DemoMode, 1u);
            EXPECT_EQ(failing.calls, QStringList{QStringLiteral("ConnectToServer")});
        } else {
            EXPECT_EQ(failing.calls,
                      (QStringList{QStringLiteral("ConnectToServer"), QStringLiteral("TerminateProcess")}));
        }
    }
}

// Without playServer the inventory flag is never set: start-up polls 100 times at 100 ms, asks,
// and on IDNO ends without sending TerminateProcess.
TEST_F(StartupTest, InventoryThatNeverArrivesAsksAndNoEndsWithoutTerminating)
{
    services->processRunning = true;
    prompter.queueAnswer(IDNO);
    EXPECT_FALSE(app->InitInstance());
    EXPECT_EQ(prompter.messages(), QStringList{g_LangMag.GetString(QStringLiteral("Note_No_Active_Port"))});
    EXPECT_EQ(countWaits(100ms), 100);
    EXPECT_EQ(link.calls, QStringList{QStringLiteral("ConnectToServer")});
}

// Calls CheckManagementCard directly, with a controller placed in the session by hand. The result
// is 1 to go on, 0 for demo and -1 to end. When the EEPROM never answers, start-up reads it five
// times before asking.
TEST_F(StartupTest, ManagementCardPaths)
{
    const QString noPort = g_LangMag.GetString(QStringLiteral("Note_No_Active_Port"));
    const struct
    {
        const char *name;
        bool statusArrives;
        bool inactiveCard;
        int eepromOnRead; // 0: never
        int answer;
        std::int32_t result;
        QStringList messages;
        int reads;
    } cases[] = {
        {"no status, demo", false, false, 1, IDYES, 0, {noPort}, 0},
        {"no status, end", false, false, 1, IDNO, -1, {noPort}, 0},
        {"inactive card goes on", true, true, 1, IDOK, 1, {QStringLiteral("No active management card!")}, 1},
        {"EEPROM on the third try", true, false, 3, IDOK, 1, {}, 3},
        {"EEPROM never, demo", true, false, 0, IDYES, 0, {noPort}, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ShellGlobalsGuard::resetGlobals();
        // Each case sets the controller itself, because no server script fills the session; the
        // tests expect this controller to be named QM-C6 and to use the QMC6 calls.
        g_Session.Controller = {{1, 1, 1}, '_', 0};
        if (c.inactiveCard)
            g_Session.ControllerVersion.Word68 = 0xFF;
        ScriptedPrompter answers;
        answers.queueAnswer(c.answer);
        FakeLink card;
        int reads = 0;
        VirtualWaitClock time;
        // Answers are scheduled on the case's own clock. eepromOnRead 0 never equals the counter,
        // which is at least 1 after the increment.
        card.onCall = [&](const QString &call) {
            if (call == QStringLiteral("QMC6_BoardStatus") && c.statusArrives)
                time.callAfter(100ms, [] { g_Session.ControllerVersionSeen = 1; });
            if (call == QStringLiteral("QMC6_93C56_Read") && ++reads == c.eepromOnRead)
                time.callAfter(100ms, [] { g_Session.ControllerEepromArrived = 1; });
        };
        EXPECT_EQ(app->CheckManagementCard(), c.result);
        EXPECT_EQ(answers.messages(), c.messages);
        EXPECT_EQ(card.calls.count(QStringLiteral("QMC6_93C56_Read")), c.reads);
        // The model name is set only when the EEPROM was read at least once.
        if (c.reads > 0) {
            EXPECT_EQ(g_Session.ChassisModelName, QStringLiteral("QM-C6"));
        }
    }
}

// For models 2 and 3, no board status is asked for, so the card check goes to the demo question;
// IDYES goes on in demo mode, with configuration commands off and no start-up choice.
TEST_F(StartupTest, ControllerOfModelTwoOrThreeShowsNoStartupChoice)
{
    for (const char model : {'2', '3'}) {
        ShellGlobalsGuard::resetGlobals();
        ScriptedPrompter answers;
        answers.queueAnswer(IDYES); // no board status for these models: go on in demo mode
        auto owned = std::make_unique<FakeServices>(folder.path());
        FakeServices *fake = owned.get();
        owned->processRunning = true;
        CKvIGMPTQApp other(std::move(owned));
        playServer(model);
        ASSERT_TRUE(other.InitInstance());
        EXPECT_EQ(other.DemoMode, 1u);
        EXPECT_EQ(other.ConfigCommandsOff, 1);
        EXPECT_FALSE(fake->calls.contains(QStringLiteral("select")));
        EXPECT_EQ(link.calls.filter(QStringLiteral("BoardStatus")).size(), 0);
    }
}

// The language file named in Setting.ini, taken only from the program's Language folder: a file that
// cannot be used gives way to the English file and the user is told once, naming the file and why (each
// cause in its own words: a file in UTF-16 or UTF-32, with a byte-order mark or without, holding NUL
// bytes, or most of whose texts hold bytes that are not UTF-8 among them); a file that lacks texts shows
// those in English; texts too long to be taken whole and lines holding bytes that are not UTF-8 are named,
// in the language on show when its file reads whole, else in English. Lines may end in a carriage return
// alone.
TEST_F(StartupTest, LanguageSettingSelectsTheFileOrFallsBackToEnglishWithANotice)
{
    // The shipped English file, read on its own, supplies the reference text for Menu_File used by
    // the fallback checks.
    CLangMag shipped;
    shipped.SetLangFile(QStringLiteral(KV_SOURCE_DIR "/resources/Language/LangEng.lng"));
    const QString english = shipped.GetString(QStringLiteral("Menu_File"));
    ASSERT_FALSE(english.isEmpty());
    // The English file with every text taken out, each key left in place.
    QByteArray everyKeyEmpty;
    QFile englishFile(shipped.GetLangFile());
    ASSERT_TRUE(englishFile.open(QIODevice::ReadOnly));
    // Each line holding '=' is cut just after its first '=', dropping the value and any carriage
    // return. For example, "Menu_File=X\r" becomes "Menu_File=". Lines without '=' are kept as
    // they are.
    for (const QByteArray &line : englishFile.readAll().split('\n'))
        everyKeyEmpty += (line.contains('=') ? line.left(line.indexOf('=') + 1) : line) + '\n';
    // Sound texts behind 16 MB of comment, and two texts of 1024 characters beside one of 1023.
    const QByteArray tooLarge =
        QByteArray(IniFile::kMaxFileSize, ';') + "\n[STRINGS]\nMenu_Help=X\nMenu_File=Y\n";
    // Two texts of 1024 characters and one of 1023: only the two longer ones are named as cut, so
    // 1023 characters are taken whole.
    const QByteArray tooLong = "[STRINGS]\nMenu_Help=" + QByteArray(1024, 'h') +
                               "\nNote_Run_Only_One=" + QByteArray(1023, 'n') +
                               "\nLong_Text=" + QByteArray(1024, 'f') + "\n";
    const QString someTexts = QStringLiteral("[STRINGS]\r\nMenu_Help=X\r\n");
    QFile shippedChinese(QStringLiteral(KV_SOURCE_DIR "/resources/Language/LangChs.lng"));
    ASSERT_TRUE(shippedChinese.open(QIODevice::ReadOnly));
    const QByteArray chineseBytes = shippedChinese.readAll();
    // A byte that is not UTF-8 is added in a comment line at the end; every text of the file still
    // reads.
    const QByteArray chineseWithLatin1 = chineseBytes + "; caf\xE9\r\n";
    // Re-encoding the Chinese file in GB18030 leaves most of its texts not UTF-8, so the file as a
    // whole is refused.
    const QByteArray chineseInGb18030 = QStringEncoder("GB18030")(QString::fromUtf8(chineseBytes));
    struct Case
    {
        const char *name;
        QByteArray settings;
        std::optional<QByteArray> chineseFile; // none: the file as shipped
        std::uint32_t chinese;
        const char *notice; // part of the one message; nullptr: none
    };
    const Case cases[] = {
        {"Chinese", "[Language]\nSelLangFile=LangChs.lng\n", std::nullopt, 1, nullptr},
        {"no setting", "[Other]\n", std::nullopt, 0, nullptr},
        {"name in another case", "[Language]\nSelLangFile=langchs.lng\n", std::nullopt, 0, "does not exist"},
        {"path out of the folder", "[Language]\nSelLangFile=../../../../../etc/passwd\n", std::nullopt, 0,
         "not a file of the folder"},
        {"empty file", "[Language]\nSelLangFile=LangChs.lng\n", QByteArray(), 0, "holds no text"},
        {"random bytes", "[Language]\nSelLangFile=LangChs.lng\n", QByteArray("\x8f\x01\xfe=\x00\xc3[\n", 8),
         0, "holds NUL bytes, which UTF-8 text never holds"},
        {"texts missing", "[Language]\nSelLangFile=LangChs.lng\n", QByteArray("[STRINGS]\nMenu_Help=X\n"), 1,
         "lacks"},
        {"texts empty", "[Language]\nSelLangFile=LangChs.lng\n",
         QByteArray("[STRINGS]\nMenu_Help=X\nMenu_File=\n"), 1, "lacks"},
        {"every text empty", "[Language]\nSelLangFile=LangChs.lng\n", everyKeyEmpty, 0, "holds no text"},
        {"over 16 MB", "[Language]\nSelLangFile=LangChs.lng\n", tooLarge, 0,
         "holds more than 16777216 bytes (16 MB)"},
        {"lines ended by CR alone", "[Language]\nSelLangFile=LangChs.lng\n",
         QByteArray("[STRINGS]\rMenu_Help=X\r"), 1, "lacks"},
        {"lines ended by CR alone but the last", "[Language]\nSelLangFile=LangChs.lng\n",
         QByteArray("[STRINGS]\rMenu_Help=X\rNote_Run_Only_One=Y\n"), 1, "lacks"},
        {"UTF-16", "[Language]\nSelLangFile=LangChs.lng\n", QByteArray("\xFF\xFE[\0S\0]\0\n\0", 10), 0,
         "in UTF-16"},
        {"UTF-16 without a mark", "[Language]\nSelLangFile=LangChs.lng\n",
         encodedText(someTexts, QStringConverter::Utf16LE, false), 0, "in UTF-16"},
        {"UTF-32 without a mark", "[Language]\nSelLangFile=LangChs.lng\n",
         encodedText(someTexts, QStringConverter::Utf32BE, false), 0, "in UTF-32"},
        {"bytes not UTF-8 in a few texts", "[Language]\nSelLangFile=LangChs.lng\n",
         QByteArray(
             "[STRINGS]\nMenu_Help=caf\xE9\n; \xFF\xFE\nA=1\nB=\xC3\nC=\xE4\xB8\nD=\x80\nE=2\nF=3\nG=4\n"),
         1,
         "holds bytes that are not UTF-8 text, on these lines: 2, 3, 5 ... (2). A text holding them shows "
         "\"\xEF\xBF\xBD\" in their place."},
        {"bytes not UTF-8 in most texts: the Chinese file saved in GB18030",
         "[Language]\nSelLangFile=LangChs.lng\n", chineseInGb18030, 0,
         "most of its texts hold bytes that are not UTF-8 text and would not read, on these lines: "},
        {"bytes not UTF-8 in a comment of the Chinese file, told in English, which reads whole",
         "[Language]\nSelLangFile=LangChs.lng\n", chineseWithLatin1, 1,
         "holds bytes that are not UTF-8 text, on these lines: "},
        {"bytes not UTF-8 in the section's name", "[Language]\nSelLangFile=LangChs.lng\n",
         QByteArray("\xEF\xBB\xBF\xFF[STRINGS]\nMenu_Help=X\n"), 0,
         "the file holds no text, and bytes that are not UTF-8 text stand on these of its lines: 1."},
        {"every text on a line that may be lines run together", "[Language]\nSelLangFile=LangChs.lng\n",
         QByteArray("[STRINGS]\nMenu_Help=X\rMenu_File=Y\n"), 0,
         "the file holds no text that can be read, and a carriage return or a line feed stands inside these "
         "of "
         "its lines: 2."},
        {"texts too long", "[Language]\nSelLangFile=LangChs.lng\n", tooLong, 1,
         "longer than 1023 characters, which are cut to their first 1023: Menu_Help, Long_Text."},
    };
    // Each case gets its own program folder with its own Setting.ini. LangChs.lng is overwritten
    // only when the case gives bytes. dialogResult -1 ends start-up at the server dialog, whose
    // recorded name shows which language was chosen.
    for (const Case &c : cases) {
        TempProgramFolder own(c.settings);
        const QString folder = own.path() + QStringLiteral("Language/");
        if (c.chineseFile) {
            QFile file(folder + QStringLiteral("LangChs.lng"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(*c.chineseFile);
        }
        const qsizetype shown = prompter.messages().size();
        auto owned = std::make_unique<FakeServices>(own.path());
        FakeServices *fake = owned.get();
        owned->dialogResult = -1;
        CKvIGMPTQApp other(std::move(owned));
        EXPECT_FALSE(other.InitInstance()) << c.name;
        EXPECT_EQ(other.LanguageIsChinese, c.chinese) << c.name;
        EXPECT_EQ(fake->calls.last(),
                  c.chinese ? QStringLiteral("dialog(chinese)") : QStringLiteral("dialog"))
            << c.name;
        const QStringList messages = prompter.messages().mid(shown);
        if (c.notice) {
            ASSERT_EQ(messages.size(), 1) << c.name;
            EXPECT_TRUE(messages[0].contains(QString::fromUtf8(c.notice)))
                << c.name << messages[0].toStdString();
            // The notice must name the file by its full path in the case's Language folder.
            EXPECT_TRUE(messages[0].contains(folder)) << c.name;
        } else {
            EXPECT_TRUE(messages.isEmpty()) << c.name;
        }
        // English Menu_File is expected when the Chinese file was not chosen, or when the chosen
        // file has no Menu_File key at all. An empty "Menu_File=" still holds the key, so that
        // case is not checked here.
        if (!c.chinese || (c.chineseFile && !c.chineseFile->contains("Menu_File="))) {
            EXPECT_EQ(g_LangMag.GetString(QStringLiteral("Menu_File")), english) << c.name;
        }
        // Whatever happened to the chosen file, the English fallback leaves this text non-empty.
        EXPECT_FALSE(g_LangMag.GetString(QStringLiteral("Note_Run_Only_One")).isEmpty()) << c.name;
    }
}

// An English file that cannot be used gives way to another usable file of the folder, here the Chinese
// one, whatever Setting.ini says or lacks: start-up goes on in Chinese, names in Chinese each file passed
// over and why, and leaves Setting.ini as it was.
TEST_F(StartupTest, AnUnusableEnglishFileGivesWayToAnotherUsableFile)
{
    const QString shippedChinese = QStringLiteral(KV_SOURCE_DIR "/resources/Language/LangChs.lng");
    // Reads a text straight from the shipped Chinese file, with the same 1024-character buffer the
    // program uses, to build the expected Chinese messages.
    const auto chineseText = [&shippedChinese](const char *key) {
        return IniFile::getString(shippedChinese, u"STRINGS", QString::fromLatin1(key), QString(), 1024);
    };
    QFile shippedEnglish(QStringLiteral(KV_SOURCE_DIR "/resources/Language/LangEng.lng"));
    ASSERT_TRUE(shippedEnglish.open(QIODevice::ReadOnly));
    // A byte that is not UTF-8 at the end of every text.
    QByteArray everyTextNotUtf8;
    QList<qsizetype> linesNotUtf8;
    const QList<QByteArray> englishLines = shippedEnglish.readAll().split('\n');
    // Every uncommented line holding '=' gets 0xFF inserted before its last byte, and its number
    // is recorded counting from 1. The last piece gets no line feed back, so the file ends as the
    // shipped one does.
    for (qsizetype at = 0; at < englishLines.size(); ++at) {
        QByteArray line = englishLines[at];
        if (line.contains('=') && !line.startsWith(';')) {
            line.insert(line.size() - 1, '\xFF');
            linesNotUtf8 << at + 1;
        }
        everyTextNotUtf8 += line + (at + 1 < englishLines.size() ? "\n" : "");
    }
    struct Fault
    {
        const char *name;
        std::optional<QByteArray> englishFile; // none: no such file
        QString reason;
    };
    const Fault faults[] = {
        {"empty", QByteArray(), chineseText("Lang_Reason_No_Text")},
        {"missing", std::nullopt, chineseText("Lang_Reason_Not_Found")},
        {"UTF-16",
         encodedText(QStringLiteral("[STRINGS]\r\nMenu_File=&File\r\n"), QStringConverter::Utf16LE, true),
         chineseText("Lang_Reason_Utf16")},
        {"a byte not UTF-8 in every text", everyTextNotUtf8,
         chineseText("Lang_Reason_Mostly_Not_Utf8").arg(CLangMag::LineNumberList(linesNotUtf8))},
    };
    // Setting.ini names English with CRLF endings; names a German file that does not exist; has a
    // Language section without the file setting; or is absent. Every fault is tried with every
    // state.
    const std::optional<QByteArray> settingsStates[] = {
        "[Language]\r\nSelLangFile=LangEng.lng\r\n",
        "[Language]\nSelLangFile=LangDeu.lng\n",
        "[Language]\nAutoClear=1\n[Other]\nPath=x\n",
        std::nullopt,
    };
    for (const Fault &fault : faults) {
        for (const std::optional<QByteArray> &settings : settingsStates) {
            SCOPED_TRACE(std::string(fault.name) + " / " +
                         (settings ? settings->constData() : "no Setting.ini"));
            // A missing Setting.ini is made by writing an empty one and then removing it.
            TempProgramFolder own(settings.value_or(QByteArray()));
            if (!settings) {
                ASSERT_TRUE(QFile::remove(own.settingsPath()));
            }
            const QString english = own.languageFile("LangEng.lng");
            // The shipped English file is removed first, so the "missing" fault simply leaves it
            // absent.
            ASSERT_TRUE(QFile::remove(english));
            if (fault.englishFile) {
                QFile file(english);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(*fault.englishFile);
            }
            const qsizetype shown = prompter.messages().size();
            auto owned = std::make_unique<FakeServices>(own.path());
            FakeServices *fake = owned.get();
            owned->dialogResult = -1;
            CKvIGMPTQApp other(std::move(owned));
            EXPECT_FALSE(other.InitInstance());
            // value() gives an empty string instead of failing when nothing was recorded.
            EXPECT_EQ(fake->calls.value(fake->calls.size() - 1).toStdString(), "dialog(chinese)");
            EXPECT_EQ(other.LanguageIsChinese, 1u);
            EXPECT_EQ(g_LangMag.GetString(QStringLiteral("Menu_File")).toStdString(),
                      chineseText("Menu_File").toStdString());
            // The expected parts in order: the German file refused, if named; the English file
            // refused with its reason; the Chinese file shown. They make up one message, so the
            // recorded messages joined by '|' must equal the parts joined by line feeds.
            QStringList expected;
            if (settings && settings->contains("LangDeu.lng"))
                expected << chineseText("Lang_File_Refused")
                                .arg(own.languageFile("LangDeu.lng"), chineseText("Lang_Reason_Not_Found"));
            expected << chineseText("Lang_File_Refused").arg(english, fault.reason)
                     << chineseText("Lang_File_Other_Shown").arg(own.languageFile("LangChs.lng"));
            EXPECT_EQ(prompter.messages().mid(shown).join(u'|').toStdString(),
                      expected.join(u'\n').toStdString());
            // Start-up must not write Setting.ini: its bytes stay the same, and an absent file
            // stays absent.
            QFile written(own.settingsPath());
            if (settings) {
                ASSERT_TRUE(written.open(QIODevice::ReadOnly));
                EXPECT_EQ(written.readAll(), *settings);
            } else {
                EXPECT_FALSE(written.exists());
            }
        }
    }
}

// A language file that lacks texts names one of them, as the English file spells its key, in words for
// one text or for several, in the language it is told in. The program's texts that the English file lacks
// (the file shown lacking them too) are shown empty, and are told so, naming the English file.
TEST_F(StartupTest, ALanguageFileLackingTextsNamesOneAsTheEnglishFileSpellsIt)
{
    const QString shippedFolder = QStringLiteral(KV_SOURCE_DIR "/resources/Language/");
    // Drops every line starting with one of the keys followed by '='. The final chopped(1) removes
    // the line feed added after the last piece, so "a\nb" comes back as "a\nb".
    const auto withoutLines = [&shippedFolder](const char *name, const QList<QByteArray> &keys) {
        QFile file(shippedFolder + QLatin1String(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray kept;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (std::ranges::none_of(keys,
                                     [&line](const QByteArray &key) { return line.startsWith(key + '='); }))
                kept += line + '\n';
        }
        return kept.chopped(1);
    };
    const QByteArray english = withoutLines("LangEng.lng", {});
    const QByteArray chinese = withoutLines("LangChs.lng", {});
    // When the Chinese file lacks English keys, the texts are shown in English. When the English
    // file lacks the program's keys, they are shown empty. In the second case, Chinese is selected
    // but holds English texts, so its notice is in English. In the last case, both files lack the
    // key: the notice names the English file and is in Chinese.
    const struct
    {
        const char *selected;
        QByteArray englishFile;
        QByteArray chineseFile;
        const char *named;  // the file the notice names
        const char *notice; // %1: the file
    } cases[] = {
        {"LangChs.lng", english, withoutLines("LangChs.lng", {"Status_Ready"}), "LangChs.lng",
         "语言文件 %1 缺少 1 条英文文本（Status_Ready）：该文本以英文显示。"},
        {"LangChs.lng", english, withoutLines("LangEng.lng", {"Status_Ready"}), "LangChs.lng",
         "The language file %1 lacks one of the English texts, Status_Ready: it is shown in English."},
        {"LangChs.lng", english, withoutLines("LangEng.lng", {"Status_Ready", "SysInfo_Agent"}),
         "LangChs.lng",
         "The language file %1 lacks 2 of the English texts (among them Status_Ready): they are shown in "
         "English."},
        {"LangEng.lng", withoutLines("LangEng.lng", {"Status_Ready"}), chinese, "LangEng.lng",
         "The language file %1 lacks one of the program's texts, Status_Ready: it is shown empty."},
        {"LangEng.lng", withoutLines("LangEng.lng", {"Status_Ready", "SysInfo_Agent"}), chinese,
         "LangEng.lng",
         "The language file %1 lacks 2 of the program's texts (among them Status_Ready): they are shown "
         "empty."},
        {"LangChs.lng", withoutLines("LangEng.lng", {"Status_Ready"}),
         withoutLines("LangChs.lng", {"Status_Ready"}), "LangEng.lng",
         "语言文件 %1 缺少 1 条程序文本（Status_Ready）：该文本显示为空。"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.notice);
        TempProgramFolder own("[Language]\nSelLangFile=" + QByteArray(c.selected) + '\n');
        // Both files are written for every case, so each case depends only on its own bytes; the
        // write must take the whole buffer.
        for (const auto &[name, bytes] :
             {std::pair{"LangEng.lng", c.englishFile}, {"LangChs.lng", c.chineseFile}}) {
            QFile file(own.languageFile(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(file.write(bytes), bytes.size());
        }
        const qsizetype shown = prompter.messages().size();
        auto owned = std::make_unique<FakeServices>(own.path());
        owned->dialogResult = -1;
        CKvIGMPTQApp other(std::move(owned));
        EXPECT_FALSE(other.InitInstance());
        EXPECT_EQ(prompter.messages().mid(shown).join(u'|').toStdString(),
                  QString::fromUtf8(c.notice).arg(own.languageFile(c.named)).toStdString());
        // A file lacking texts is still the file in use.
        EXPECT_EQ(g_LangMag.GetLangFile(), own.languageFile(c.selected));
    }
}

// A line of Setting.ini or of a language file that holds a carriage return or a line feed between its
// text, of the kind that does not end the file's lines, may be lines run together: however many such
// bytes a value holds, the file's lines end as its first line ends, the line is named by file and number
// (in the language selected, whose file reads whole), and no setting, header or text is read from it.
TEST_F(StartupTest, LinesRunTogetherAreNamedAndNotRead)
{
    QFile shippedChinese(QStringLiteral(KV_SOURCE_DIR "/resources/Language/LangChs.lng"));
    ASSERT_TRUE(shippedChinese.open(QIODevice::ReadOnly));
    const QByteArray chinese = shippedChinese.readAll();
    // The insertion below counts on the file starting with this exact header line.
    ASSERT_TRUE(chinese.startsWith("[STRINGS]\r\n"));
    // Its lines ending in LF and in a carriage return alone by turns, the first in LF.
    QByteArray alternating;
    bool carriageReturn = false;
    // Each non-empty piece loses its last byte and is ended in LF and CR by turns, the first in
    // LF. The turn flips for empty pieces too, so blank lines shift the pattern.
    for (const QByteArray &line : chinese.split('\n')) {
        if (!line.isEmpty())
            alternating += line.chopped(1) + (carriageReturn ? "\r" : "\n");
        carriageReturn = !carriageReturn;
    }
    // A value of 691 carriage returns alone, more than the file has line ends, hiding a text of its own
    // before the file's own.
    QByteArray injected = chinese;
    injected.insert(int(qstrlen("[STRINGS]\r\n")),
                    "About_Note=x" + QByteArray(690, '\r') + "\rMenu_Exit=INJECTED\r\n");
    const QByteArray selected = "[Language]\nSelLangFile=LangChs.lng\n";
    // The shipped file with all its line ends made LF, or made CR.
    const QByteArray chineseInLf = QByteArray(chinese).replace("\r\n", "\n");
    const QByteArray chineseInCr = QByteArray(chinese).replace("\r\n", "\r");
    struct Case
    {
        const char *name;
        QByteArray settings;
        std::optional<QByteArray> chineseFile; // none: the file as shipped
        std::uint32_t chinese;
        const char *settingsLines; // the lines of Setting.ini named; nullptr: none
        const char *chineseLines;  // the lines of LangChs.lng named; nullptr: none
    };
    // `settingsLines` and `chineseLines` are the numbers expected in the notices. When
    // Setting.ini's SelLangFile line is run together, Chinese is not chosen; when a later line is,
    // it still is. A SelLangFile hidden in a value is never read.
    const Case cases[] = {
        {"a header run into a setting",
         "[Language]\nSelLangFile=LangChs.lng\r[Other]\nPath=x\r",
         {},
         0,
         "2",
         nullptr},
        {"CR and LF by turns in Setting.ini",
         "[Language]\rSelLangFile=LangChs.lng\n[Other]\rPath=x\n",
         {},
         0,
         "2",
         nullptr},
        {"five CRs in a value of four LF lines",
         "[Language]\nSelLangFile=LangChs.lng\nNote=a\rb\rc\rd\re\rf\n[Other]\nPath=x",
         {},
         1,
         "3",
         nullptr},
        {"a setting hidden in a value",
         "[Language]\nSelLangFile=LangChs.lng\nNote=1\rSelLangFile=LangEng.lng\r\r\r\r\n",
         {},
         1,
         "3",
         nullptr},
        {"a text hidden in a value of 691 CRs", selected, injected, 1, nullptr, "2"},
        // Every line of it but the first runs two of its lines together, but a few texts stand on lines of
        // their own: the English texts stand in for the others.
        {"CR and LF by turns in the language file", selected, alternating, 1, nullptr, nullptr},
        // A carriage return before the first line of text, after a byte-order mark or blanks, ends a blank
        // line: the files' lines end in LF as their first lines of text do, and they read whole.
        {"a byte-order mark and a CR before Setting.ini's LF lines",
         "\xEF\xBB\xBF\r[Language]\nSelLangFile=LangChs.lng\n[Other]\nPath=x\n",
         {},
         1,
         nullptr,
         nullptr},
        {"blanks and a CR before Setting.ini's LF lines",
         " \t\r[Language]\nSelLangFile=LangChs.lng\n",
         {},
         1,
         nullptr,
         nullptr},
        {"a byte-order mark and a CR before the language file's LF lines", selected,
         "\xEF\xBB\xBF\r" + chineseInLf, 1, nullptr, nullptr},
        {"blanks and a CR before the language file's LF lines", selected, " \t\r" + chineseInLf, 1, nullptr,
         nullptr},
        // So does a line holding only a blank beyond tab and space: its line end decides nothing either.
        {"a form feed's line before Setting.ini's CR lines",
         "\f\n[Language]\rSelLangFile=LangChs.lng\r[Other]\rPath=x\r",
         {},
         1,
         nullptr,
         nullptr},
        {"an ideographic space's line before Setting.ini's CR lines",
         "\xE3\x80\x80\r\n[Language]\rSelLangFile=LangChs.lng\r",
         {},
         1,
         nullptr,
         nullptr},
        {"a form feed's line before the language file's CR lines", selected, "\f\n" + chineseInCr, 1, nullptr,
         nullptr},
        {"an ideographic space's line before the language file's CR lines", selected,
         "\xE3\x80\x80\n" + chineseInCr, 1, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempProgramFolder own(c.settings);
        const QString languageFolder = own.path() + QStringLiteral("Language/");
        const QString chineseFile = languageFolder + QStringLiteral("LangChs.lng");
        if (c.chineseFile) {
            QFile file(chineseFile);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(*c.chineseFile);
        }
        const qsizetype shown = prompter.messages().size();
        auto owned = std::make_unique<FakeServices>(own.path());
        owned->dialogResult = -1;
        CKvIGMPTQApp other(std::move(owned));
        EXPECT_FALSE(other.InitInstance());
        EXPECT_EQ(other.LanguageIsChinese, c.chinese);
        QStringList expected;
        // The language-file notice comes before the Setting.ini notice. Both are built from texts
        // in the language now shown.
        if (c.chineseLines)
            expected << g_LangMag.GetString(QStringLiteral("Lang_File_Lines_Run_Together"))
                            .arg(chineseFile, QLatin1String(c.chineseLines));
        if (c.settingsLines)
            expected << g_LangMag.GetString(QStringLiteral("Setting_Lines_Run_Together"))
                            .arg(own.settingsPath(), QLatin1String(c.settingsLines));
        const QStringList messages = prompter.messages().mid(shown);
        if (c.chineseFile == alternating) {
            // The lines of the file as written that run together in pairs, the first line standing alone.
            const QList<QByteArray> written = chinese.split('\n');
            qsizetype pairs = 0;
            for (qsizetype line = 1; line + 1 < written.size(); line += 2)
                pairs += written[line].size() > 1 && written[line + 1].size() > 1;
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages[0].split(u'\n').contains(
                g_LangMag.GetString(QStringLiteral("Lang_File_Lines_Run_Together"))
                    .arg(chineseFile, QStringLiteral("2, 3, 4 ... (%1)").arg(pairs - 3))))
                << messages[0].toStdString();
        } else {
            EXPECT_EQ(messages, expected);
        }
        // Menu_Exit stays Chinese only when Chinese is chosen and the file is not the alternating
        // one; there, Menu_Exit's line is run together, and the English text stands in for it.
        const bool chineseTexts = c.chinese && c.chineseFile != alternating;
        EXPECT_EQ(g_LangMag.GetString(QStringLiteral("Menu_Exit")),
                  IniFile::getString(chineseTexts
                                         ? QStringLiteral(KV_SOURCE_DIR "/resources/Language/LangChs.lng")
                                         : QStringLiteral(KV_SOURCE_DIR "/resources/Language/LangEng.lng"),
                                     u"STRINGS", u"Menu_Exit", QString(), 1024));
    }
}

// A chosen language file that is a FIFO or a folder is never waited on: it gives way to the English
// file, and the notice says what it is.
TEST_F(StartupTest, ALanguageFileThatIsNoRegularFileGivesWayWithoutWaiting)
{
    for (const bool isFifo : {true, false}) {
        SCOPED_TRACE(isFifo ? "FIFO" : "folder");
        TempProgramFolder own("[Language]\nSelLangFile=LangChs.lng\n");
        const QString chinese = own.languageFile("LangChs.lng");
        // The shipped file is removed so a FIFO or a folder can take its path.
        ASSERT_TRUE(QFile::remove(chinese));
        std::optional<FifoGuard> fifo;
        if (isFifo)
            fifo.emplace(chinese);
        else
            ASSERT_TRUE(QDir().mkdir(chinese));
        const qsizetype shown = prompter.messages().size();
        auto owned = std::make_unique<FakeServices>(own.path());
        owned->dialogResult = -1;
        CKvIGMPTQApp other(std::move(owned));
        EXPECT_FALSE(other.InitInstance());
        EXPECT_EQ(other.LanguageIsChinese, 0u);
        const QStringList messages = prompter.messages().mid(shown);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0], "The language file " + chinese + " cannot be used: " +
                                   (isFifo ? "it is not a regular file but a pipe, a device or a socket"
                                           : "it is a folder") +
                                   ".\nThe English texts are shown.");
        // readerWaited must stay false, showing the FIFO was never opened in a way that waits for
        // a writer.
        if (fifo) {
            EXPECT_FALSE(fifo->readerWaited());
        }
    }
}

// A Setting.ini that is there but cannot be read is told once with its reason (one that holds no UTF-8
// text too, with or without a byte-order mark), a FIFO without waiting for a writer; start-up goes on to
// the server choice with the default settings.
TEST_F(StartupTest, ASettingsFileThatCannotBeReadIsToldAndTheDefaultsHold)
{
    enum class Kind
    {
        Fifo,
        Device,
        Folder,
        // A symbolic link naming itself, which the expected reason calls a loop.
        LinkToItself,
        Bytes
    };
    const QString chineseSetting = QStringLiteral("[Language]\r\nSelLangFile=LangChs.lng\r\n");
    const struct
    {
        Kind kind;
        const char *reason;
        QByteArray bytes;
    } cases[] = {
        {Kind::Fifo, "It is not a regular file but a pipe, a device or a socket.", {}},
        {Kind::Device, "It is not a regular file but a pipe, a device or a socket.", {}},
        {Kind::Folder, "A folder has this name.", {}},
        {Kind::LinkToItself, "The path's symbolic links run in a loop or are too many.", {}},
        {Kind::Bytes, "The file is in UTF-16: only UTF-8 text can be read and written.",
         QByteArray("\xFF\xFE[\0L\0]\0\n\0", 10)},
        {Kind::Bytes, "The file is in UTF-16: only UTF-8 text can be read and written.",
         encodedText(chineseSetting, QStringConverter::Utf16LE, false)},
        {Kind::Bytes, "The file is in UTF-32: only UTF-8 text can be read and written.",
         encodedText(chineseSetting, QStringConverter::Utf32LE, false)},
        {Kind::Bytes,
         "The file holds NUL bytes, which UTF-8 text never holds: it is no text file, or its text is in "
         "another encoding.",
         QByteArray("[Language]\nSelLangFile=LangChs.lng\0\n", 36)},
    };
    // Each case replaces Setting.ini with a FIFO, a folder, a link, or unreadable bytes. The one
    // notice must give the common sentence and then the case's reason.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reason);
        TempProgramFolder own;
        const QString settings = own.settingsPath();
        ASSERT_TRUE(QFile::remove(settings));
        std::optional<FifoGuard> fifo;
        if (c.kind == Kind::Fifo) {
            fifo.emplace(settings);
        } else if (c.kind == Kind::Folder) {
            ASSERT_TRUE(QDir().mkdir(settings));
        } else if (c.kind == Kind::Bytes) {
            QFile file(settings);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.bytes);
        } else {
            // The Device case links Setting.ini to /dev/zero; the LinkToItself case links it to
            // its own path.
            ASSERT_TRUE(
                QFile::link(c.kind == Kind::Device ? QStringLiteral("/dev/zero") : settings, settings));
        }
        const qsizetype shown = prompter.messages().size();
        auto owned = std::make_unique<FakeServices>(own.path());
        FakeServices *fake = owned.get();
        owned->dialogResult = -1;
        CKvIGMPTQApp other(std::move(owned));
        EXPECT_FALSE(other.InitInstance());
        // Start-up still reaches the server dialog, in English, as the default settings give.
        EXPECT_EQ(fake->calls.last(), QStringLiteral("dialog"));
        EXPECT_EQ(prompter.messages().mid(shown).join(u'|').toStdString(),
                  std::string("Setting.ini could not be read: the default settings hold.\n") + c.reason);
        EXPECT_EQ(other.LanguageIsChinese, 0u);
        if (fifo) {
            EXPECT_FALSE(fifo->readerWaited());
        }
    }
}

TEST_F(StartupTest, NoUsableLanguageFileStopsTheStartWithAPlainMessage)
{
    TempProgramFolder own;
    const QString folder = own.path() + QStringLiteral("Language/");
    // With the Chinese file removed and the English one emptied, no language file can be used.
    // Start-up stops with one message naming the Language folder, before the server dialog in
    // either language.
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("LangChs.lng")));
    QFile file(folder + QStringLiteral("LangEng.lng"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)); // empty
    file.close();
    auto owned = std::make_unique<FakeServices>(own.path());
    FakeServices *fake = owned.get();
    CKvIGMPTQApp other(std::move(owned));
    EXPECT_FALSE(other.InitInstance());
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages()[0].contains(folder)) << prompter.messages()[0].toStdString();
    EXPECT_FALSE(fake->calls.contains(QStringLiteral("dialog")));
    EXPECT_FALSE(fake->calls.contains(QStringLiteral("dialog(chinese)")));
}
