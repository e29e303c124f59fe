// Stand-ins for the server and the machine, and a temporary program folder, for the tests of start-up,
// the main frame and the tool bar.
#pragma once

#include "app/HardwareLink.h"
#include "app/KvIGMPTQApp.h"
#include "app/LangMag.h"
#include "app/MainFormView.h"
#include "app/StartupServices.h"
#include "engine/Session.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <optional>
#include <vector>

// Records every hardware call; onCall lets a test play the server's answers (session flags).
class FakeLink : public HardwareLink
{
public:
    // The fake is the installed hardware link for exactly its lifetime: the constructor installs
    // it and keeps the link it replaced, and the destructor puts that one back. Copying is deleted
    // because a copy would restore the same previous link a second time.
    FakeLink() : m_previous(HardwareLink::install(this)) {}
    ~FakeLink() override { HardwareLink::install(m_previous); }
    FakeLink(const FakeLink &) = delete;
    FakeLink &operator=(const FakeLink &) = delete;

    // Each override except IsConnected goes through record, so this list holds the call names in
    // the order they happened.
    QStringList calls;
    std::vector<UtPortSet> unlocked;
    // Zero makes ConnectToServer return failure and leave connected false; any other value counts
    // as connected and is returned as it is.
    std::uint16_t connectResult = 1;
    // Returned by all three 93C56 reads, so one value makes every EEPROM read succeed or fail
    // alike.
    std::uint16_t eepromResult = 1;
    // Runs after the name has been appended to calls, so a handler already sees its own call
    // there; it may change session flags the way the server's answer would.
    std::function<void(const QString &)> onCall;

    std::uint16_t ConnectToServer(const char address[32]) override
    {
        connectedTo = QString::fromLatin1(address, qstrnlen(address, 32));
        connected = connectResult != 0;
        return record(QStringLiteral("ConnectToServer"), connectResult);
    }
    std::uint16_t TerminateProcess() override
    {
        connected = false;
        return record(QStringLiteral("TerminateProcess"));
    }
    // Not a call to the server: the state the last connect or close left, as the real link keeps it.
    bool IsConnected() override { return connected; }
    std::uint16_t TerminateServer() override { return record(QStringLiteral("TerminateServer")); }
    std::uint16_t QueryNumOfClient() override { return record(QStringLiteral("QueryNumOfClient")); }
    std::uint16_t GetVerNum(char *buffer) override
    {
        // qstrcpy does no bounds check, so the caller's buffer must hold at least six bytes: five
        // characters and the terminator.
        qstrcpy(buffer, "2.0.1");
        return record(QStringLiteral("GetVerNum"));
    }
    std::uint16_t UnLockPortStatus(UtPortSet ports) override
    {
        // Keeps each unlocked port set in call order, so a test can check which ports were
        // released.
        unlocked.push_back(ports);
        return record(QStringLiteral("UnLockPortStatus"));
    }
    std::uint16_t QMC2_BoardStatus(std::uint16_t, std::uint8_t, std::uint8_t) override
    {
        return record(QStringLiteral("QMC2_BoardStatus"));
    }
    std::uint16_t QMC4_BoardStatus(std::uint16_t, std::uint8_t, std::uint8_t) override
    {
        return record(QStringLiteral("QMC4_BoardStatus"));
    }
    std::uint16_t QMC6_BoardStatus(std::uint16_t, std::uint8_t, std::uint8_t) override
    {
        return record(QStringLiteral("QMC6_BoardStatus"));
    }
    std::uint16_t QMC2_93C56_Read(std::uint16_t, std::uint8_t, std::uint8_t) override
    {
        return record(QStringLiteral("QMC2_93C56_Read"), eepromResult);
    }
    std::uint16_t QMC4_93C56_Read(std::uint16_t, std::uint8_t, std::uint8_t, std::uint32_t) override
    {
        return record(QStringLiteral("QMC4_93C56_Read"), eepromResult);
    }
    std::uint16_t QMC6_93C56_Read(std::uint16_t, std::uint8_t, std::uint8_t, std::uint32_t) override
    {
        return record(QStringLiteral("QMC6_93C56_Read"), eepromResult);
    }

    QString connectedTo;
    bool connected = false;

private:
    // Calls that give no result of their own get 1, the same value connect and the EEPROM reads
    // return by default.
    std::uint16_t record(const QString &name, std::uint16_t result = 1)
    {
        calls << name;
        if (onCall)
            onCall(name);
        return result;
    }

    HardwareLink *m_previous;
};

// A program folder of its own: Setting.ini and copies of the two language files.
class TempProgramFolder
{
public:
    // Creates the Language subfolder and copies both language files into it from the source tree's
    // resources, then writes the settings. The default settings select the English file.
    explicit TempProgramFolder(const QByteArray &settings = "[Language]\nSelLangFile=LangEng.lng\n")
    {
        QDir(m_dir.path()).mkdir(QStringLiteral("Language"));
        for (const char *name : {"LangEng.lng", "LangChs.lng"})
            QFile::copy(QStringLiteral(KV_SOURCE_DIR "/resources/Language/") + QLatin1String(name),
                        m_dir.filePath(QStringLiteral("Language/") + QLatin1String(name)));
        QFile file(settingsPath());
        file.open(QIODevice::WriteOnly);
        file.write(settings);
    }
    // The trailing slash lets callers append file names directly, as languageFile does.
    QString path() const { return m_dir.path() + u'/'; }
    QString settingsPath() const { return m_dir.filePath(QStringLiteral("Setting.ini")); }
    QString languageFile(const char *name) const
    {
        return path() + QStringLiteral("Language/") + QLatin1String(name);
    }

private:
    // QTemporaryDir removes the folder and everything in it when the object is destroyed.
    QTemporaryDir m_dir;
};

// Every start-up question of the machine answered by the test.
class FakeServices : public StartupServices
{
public:
    explicit FakeServices(QString directory) : directory(std::move(directory)) {}

    QString directory;
    bool pcap = true;
    // Empty: the real lock of the executable's name.
    std::optional<SingleInstanceLock::Result> lockResult = SingleInstanceLock::Result::Locked;
    int dialogResult = 1;
    // Copied into bytes 4 to 7 of the dialog's answer.
    std::uint8_t address[4] = {127, 0, 0, 1};
    QStringList addresses{QStringLiteral("127.0.0.1"), QStringLiteral("10.1.2.3")};
    bool processRunning = false;
    LaunchResult launch = LaunchResult::Started;
    bool windowExists = true;
    int selectConfig = -1;
    QStringList calls;

    QString appDirectory() override { return directory; }
    bool packetCaptureInstalled() override { return pcap; }
    SingleInstanceLock::Result lockSingleInstance(QString *error) override
    {
        calls << QStringLiteral("lock");
        return lockResult ? *lockResult : StartupServices::lockSingleInstance(error);
    }
    // The answer must have room for at least nine bytes. Byte 0 counts the entries, bytes 4 to 7
    // carry the address and byte 8 is set, and dialogResult is returned whatever was written.
    int showConnectDialog(std::uint8_t *answer, bool chinese) override
    {
        calls << (chinese ? QStringLiteral("dialog(chinese)") : QStringLiteral("dialog"));
        answer[0] = 1; // one entry, chosen
        std::copy(std::begin(address), std::end(address), answer + 4);
        answer[8] = 1;
        return dialogResult;
    }
    QStringList localAddresses() override { return addresses; }
    bool serverProcessRunning() override
    {
        calls << QStringLiteral("process");
        return processRunning;
    }
    LaunchResult startServer(const QString &address) override
    {
        calls << QStringLiteral("start");
        startAddress = address;
        // The process counts as running only when the launch result is Started, so later calls to
        // serverProcessRunning and serverStarted report the outcome of this launch.
        processRunning = launch == LaunchResult::Started;
        started = processRunning;
        return launch;
    }
    bool serverWindowExists(const QString &) override { return windowExists; }
    void stopStartedServer() override
    {
        // started is cleared here, so "stop" is recorded at most once per successful start.
        if (started)
            calls << QStringLiteral("stop");
        started = false;
    }
    bool serverStarted() const override { return started; }
    QString startAddress;
    bool started = false;
    // Also starts recording the commands the view receives from here on.
    int runSelectConfig(QWidget *) override
    {
        calls << QStringLiteral("select");
        // g_MainView may not exist yet; then no view commands are recorded. The reservation runner
        // returns 0 for every board.
        if (g_MainView) {
            QObject::connect(g_MainView, &CMainFormView::commandReceived, g_MainView,
                             [this](int command) { viewCommands << command; });
            g_MainView->SetReservationRunner([](CBoardInfo &) { return 0; });
        }
        return selectConfig;
    }
    QList<int> viewCommands;
};

// Puts the session, the language and the globals the shell reads back as a test found them.
struct ShellGlobalsGuard
{
    // The member initializer runs before the body, so the language file a test started with is
    // captured before anything is reset, and the destructor can restore it.
    ShellGlobalsGuard() : language(g_LangMag.GetLangFile())
    {
        resetGlobals();
        // Stops Qt from quitting the application when a test closes the last window, such as the
        // main frame.
        QApplication::setQuitOnLastWindowClosed(false);
    }
    ~ShellGlobalsGuard()
    {
        resetGlobals();
        g_LangMag.SetLangFile(language);
    }
    // Called on both construction and destruction, so each test starts and ends with empty session
    // tables and cleared running, reconnect and local-server flags.
    static void resetGlobals()
    {
        g_Session.resetTables();
        g_IsRunning = 0;
        g_Reconnected = 0;
        g_ServerOnThisMachine = 0;
    }
    QString language;
};
