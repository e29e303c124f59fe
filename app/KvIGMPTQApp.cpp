/*
 * Holds the application's start-up and the global state that the engine, reports and windows read.
 * The constructor points the engine host's and report sources' callbacks at the globals g_App,
 * g_MainFrame, g_MainView and g_ProgressBar, and turns a broken server connection into a recorded
 * loss plus a queued frame notice. InitInstance then runs start-up in order: termination signals;
 * language and settings; the packet-capture check; the single-instance lock; the connection
 * dialog; a local server start; the connection; the inventory wait; the management card check; and
 * finally the frame and the configuration choice. Every prompt and pause goes through
 * startupMessage and startupWait, which stop once a termination signal has set m_endRequested.
 * Each step therefore checks that flag and leaves through endStartupOnSignal or a false return.
 */
#include "app/KvIGMPTQApp.h"

#include "app/AboutDlg.h"
#include "app/AppSettings.h"
#include "app/HardwareLink.h"
#include "app/LangMag.h"
#include "app/MMStatusBar.h"
#include "app/MainFormView.h"
#include "app/MainFrame.h"
#include "app/ProgressInfoBar.h"
#include "app/StartupServices.h"
#include "app/SystemRequirements.h"
#include "app/TerminationSignals.h"
#include "engine/EngineHost.h"
#include "engine/EngineUtils.h"
#include "engine/HardwareInfo.h"
#include "engine/RunState.h"
#include "engine/Session.h"
#include "platform/Prompter.h"
#include "platform/ServerConnectDialog.h"
#include "platform/kvapi/KvClient.h"
#include "ports/ModuleInfodlg.h"
#include "reports/ReportSources.h"

#include <QApplication>
#include <QDialog>
#include <cstring>

using namespace std::chrono_literals;

// Set by the constructor and cleared by the destructor only while it still points at that object.
CKvIGMPTQApp *g_App = nullptr;
// Nonzero while a test runs; read by the engine's testRunning callback and by the description
// page's go button.
std::uint32_t g_IsRunning = 0;
std::uint32_t g_Reconnected = 0;
// Set by InitInstance to 1 when the chosen server address is a loopback or local address.
std::uint8_t g_ServerOnThisMachine = 0;

namespace {

const QString kDemoQuestion = QStringLiteral("Can't connect to server\nDo you want to run in Demo mode?");
// 100 passes of 200 ms each let a local server take up to about 20 seconds to appear.
constexpr int kServerWaitPasses = 100;
// 100 passes of 100 ms each give the inventory up to about 10 seconds.
constexpr int kInventoryWaitPasses = 100;
// Each EEPROM try waits 1 second, so five tries take up to about 5 seconds.
constexpr int kEepromTries = 5;

// Started, and any value not listed, gives an empty text.
QString launchFailureText(LaunchResult result)
{
    switch (result) {
    case LaunchResult::OutOfResources:
        return QStringLiteral("The system is out of memory or resources.");
    case LaunchResult::FileNotFound:
        return QStringLiteral("ERROR_FILE_NOT_FOUND");
    case LaunchResult::PathNotFound:
        return QStringLiteral("ERROR_PATH_NOT_FOUND");
    case LaunchResult::BadFormat:
        return QStringLiteral("ERROR_BAD_FORMAT");
    case LaunchResult::Started:
        break;
    }
    return QString();
}

// The address of the first entry marked as chosen, empty when none is.
QString chosenAddress(const KvConnectAnswer &answer)
{
    // Count is held to 0..the array's size, so a negative count reads nothing and an oversized
    // count reads no further than the last entry.
    const int count = std::clamp<int>(answer.Count, 0, int(std::size(answer.Entries)));
    for (int i = 0; i < count; ++i) {
        const KvConnectAnswerEntry &entry = answer.Entries[i];
        if (entry.Chosen == 1)
            return QString::asprintf("%d.%d.%d.%d", entry.Address[0], entry.Address[1], entry.Address[2],
                                     entry.Address[3]);
    }
    return QString();
}

// What the engine tells the user goes to the main view's log and the frame's status line, in the
// chosen language; it asks the application for the mode and the view for the page on show.
void installEngineSinks()
{
    EngineHost &host = EngineHost::instance();
    // Each callback reads the globals when it is called, so they return defaults, such as false,
    // empty or null, while there is no application, frame or view.
    host.demoMode = [] { return g_App && g_App->DemoMode != 0; };
    host.testRunning = [] { return g_IsRunning != 0; };
    host.appendLog = [](const QString &text) { CMainFormView::AppendLog(g_MainView, text); };
    host.appendReservationLog = host.appendLog;
    host.setStatusText = [](const QString &text) {
        if (g_MainFrame && g_MainFrame->StatusBar)
            g_MainFrame->StatusBar->SetPaneText(0, text);
    };
    host.languageText = [](const QString &key) { return g_LangMag.GetString(key); };
    host.testPageShown = [] { return g_MainView && g_MainView->VisibleTestPage() >= 0; };
    host.planSource = [] { return g_App ? &g_App->TestPlan : nullptr; };
    host.testerNameSource = [] { return g_App ? g_App->TesterName : QString(); };
    host.dutNameSource = [] { return g_App ? g_App->DutName : QString(); };
    // Saving a report runs the writer inside the frame's busy dialog.
    host.busyDialog = [](const QString &text, std::uint32_t seconds, std::function<void()> job) {
        if (!g_ProgressBar || !g_MainFrame) {
            job();
            return;
        }
        g_ProgressBar->Notify = std::move(job);
        g_ProgressBar->SetText(text);
        g_ProgressBar->Count = seconds;
        g_ProgressBar->Start();
    };
    host.busyDialogClose = [] {
        if (g_ProgressBar)
            g_ProgressBar->CloseDialog();
    };
}

// The report writers read the run's start time, the frame's module window and the view's pages.
void installReportSources()
{
    ReportSources &sources = ReportSources::instance();
    // Builds a QDateTime from the view's local start fields; without a view, the result is a null
    // QDateTime.
    sources.runStartTime = [] {
        if (!g_MainView)
            return QDateTime();
        const UtLocalTime &local = g_MainView->StartTime.Local;
        return QDateTime(QDate(local.Year, local.Month, local.Day),
                         QTime(local.Hour, local.Minute, local.Second));
    };
    sources.moduleInfoWindow = [](QWidget *parent) -> CModuleInfodlg * {
        if (!g_MainFrame)
            return nullptr;
        // Created on first use with the given parent and kept on the frame, so later calls return
        // the same window.
        if (!g_MainFrame->ModuleInfoDlg)
            g_MainFrame->ModuleInfoDlg = new CModuleInfodlg(parent);
        return g_MainFrame->ModuleInfoDlg.data();
    };
    sources.systemInfoPage = [] { return g_MainView ? g_MainView->SysInfoPage : nullptr; };
    sources.portInfoPage = [] { return g_MainView ? g_MainView->PortInfoPage : nullptr; };
}

// The management-card calls of each controller family that start-up reads; a lite card has none.
struct ManagementCardFamily
{
    ControllerModel model;
    std::uint16_t (*boardStatus)(HardwareLink &, std::uint16_t, std::uint8_t, std::uint8_t);
    std::uint16_t (*readEeprom)(HardwareLink &, std::uint16_t, std::uint8_t, std::uint8_t);
    const char *chassisModelName;
};

// Looked up by controller model. C2's EEPROM read takes no fourth argument, while C4 and C6 pass
// 0. A model not in the table has no calls, but CheckManagementCard still waits for answers.
const ManagementCardFamily kManagementCardFamilies[] = {
    {ControllerModel::C4,
     [](HardwareLink &link, std::uint16_t chassis, std::uint8_t card, std::uint8_t port) {
         return link.QMC4_BoardStatus(chassis, card, port);
     },
     [](HardwareLink &link, std::uint16_t chassis, std::uint8_t card, std::uint8_t port) {
         return link.QMC4_93C56_Read(chassis, card, port, 0);
     },
     "QM-C4"},
    {ControllerModel::C2,
     [](HardwareLink &link, std::uint16_t chassis, std::uint8_t card, std::uint8_t port) {
         return link.QMC2_BoardStatus(chassis, card, port);
     },
     [](HardwareLink &link, std::uint16_t chassis, std::uint8_t card, std::uint8_t port) {
         return link.QMC2_93C56_Read(chassis, card, port);
     },
     "QM-C2"},
    {ControllerModel::C6,
     [](HardwareLink &link, std::uint16_t chassis, std::uint8_t card, std::uint8_t port) {
         return link.QMC6_BoardStatus(chassis, card, port);
     },
     [](HardwareLink &link, std::uint16_t chassis, std::uint8_t card, std::uint8_t port) {
         return link.QMC6_93C56_Read(chassis, card, port, 0);
     },
     "QM-C6"},
};

const ManagementCardFamily *managementCardFamily(std::uint8_t model)
{
    for (const ManagementCardFamily &family : kManagementCardFamilies) {
        if (family.model == ControllerModel(model))
            return &family;
    }
    return nullptr;
}

} // namespace

CKvIGMPTQApp::CKvIGMPTQApp(std::unique_ptr<StartupServices> services)
    : m_services(services ? std::move(services) : std::make_unique<StartupServices>())
{
    g_App = this;
    installEngineSinks();
    installReportSources();
    // A broken server connection ends a run at once, as a Stop does, and is told to the frame from the
    // event loop, after the client's call. Demo mode has no connection to break.
    KvClient::instance().setBrokenCallback([] {
        if (g_RunState)
            g_RunState->RecordConnectionLost();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [] {
                if (g_MainFrame)
                    g_MainFrame->OnConnectionLost();
            },
            Qt::QueuedConnection);
    });
}

CKvIGMPTQApp::~CKvIGMPTQApp()
{
    // The signal handler and the broken-connection callback are removed before the frame is
    // destroyed, so neither can reach it while it goes.
    m_terminationSignals.reset();
    KvClient::instance().setBrokenCallback(nullptr);
    m_mainFrame.reset();
    // The globals and the shared host and report callbacks are cleared only when this object is
    // still g_App.
    if (g_App == this) {
        g_App = nullptr;
        EngineHost::instance().reset();
        ReportSources::instance().reset();
    }
}

bool CKvIGMPTQApp::askDemoMode()
{
    // True only for Yes. After an end request, startupMessage returns IDCANCEL, which counts as
    // No.
    return startupMessage(kDemoQuestion, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

bool CKvIGMPTQApp::startLocalServer(const QString &address, bool &demoChosen)
{
    demoChosen = false;
    // A server that runs but does not listen at the chosen address cannot be reached there.
    if (!m_services->serverProcessRunning() || !m_services->serverWindowExists(address)) {
        const LaunchResult launched = m_services->startServer(address);
        if (launched != LaunchResult::Started) {
            startupMessage(launchFailureText(launched), MB_OK | MB_ICONEXCLAMATION);
            DemoMode = 1;
        }
    }
    // The wait runs even after a failed start: a server started by someone else still counts.
    for (int pass = 0; pass < kServerWaitPasses; ++pass) {
        // Once the process and its window are both seen, 2 more seconds pass, and the result is
        // whether start-up was not ended meanwhile.
        if (m_services->serverProcessRunning() && m_services->serverWindowExists(address))
            return startupWait(2s);
        if (!startupWait(200ms))
            return false;
    }
    // Reached after every pass has failed. The server that start-up launched is stopped, and the
    // user is asked about demo mode.
    m_services->stopStartedServer();
    demoChosen = askDemoMode();
    return false;
}

int CKvIGMPTQApp::startupMessage(const QString &text, unsigned type)
{
    // After an end request, no box is shown and IDCANCEL is returned, so any Yes check reads as
    // No.
    return m_endRequested ? IDCANCEL : Prompter::current().messageBox(text, type);
}

bool CKvIGMPTQApp::startupWait(std::chrono::milliseconds duration)
{
    // Waits only while no end has been requested. The return value is false once one has been
    // requested, including one that arrived during the wait.
    if (!m_endRequested)
        WaitPumping(duration);
    return !m_endRequested;
}

void CKvIGMPTQApp::onTerminationSignal()
{
    // After start-up has finished, a signal closes the frame without asking. Before then, it sets
    // the flag and rejects each visible modal dialog so that the pending prompt returns.
    if (m_started) {
        if (g_MainFrame)
            g_MainFrame->CloseDownWithoutAsking();
        return;
    }
    m_endRequested = true;
    // The dialog or question that start-up waits on is closed, so that start-up sees the request now.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(window);
        if (dialog && dialog->isVisible() && dialog->isModal())
            dialog->reject();
    }
}

bool CKvIGMPTQApp::endStartupOnSignal()
{
    // With a frame, the frame is closed. Without one, the server that start-up launched is stopped
    // and the link's process ended. The result is always false, which InitInstance returns.
    if (m_mainFrame) {
        m_mainFrame->CloseDownWithoutAsking();
    } else {
        m_services->stopStartedServer();
        HardwareLink::current().TerminateProcess();
    }
    return false;
}

bool CKvIGMPTQApp::InitInstance()
{
    // SIGTERM and SIGINT from the first moment: during start-up they end it at its next step, and the
    // server it started with it.
    m_terminationSignals.reset();
    // The old handler is dropped before the new one is made, so only one is ever installed.
    m_terminationSignals = std::make_unique<TerminationSignals>([this](int) { onTerminationSignal(); });

    // Settings and language.
    const QString appDirectory = m_services->appDirectory();
    const QString settingsPath = appDirectory + QStringLiteral("Setting.ini");
    // The 101-char buffer allows a language name of up to 100 characters; a missing key gives an
    // empty name.
    const QString languageName = readSetting(settingsPath, u"Language", u"SelLangFile", QString(), 101);
    const QString languageFolder = appDirectory + QStringLiteral("Language/");
    QString languageProblem;
    // When no language can be selected, start-up stops. A problem text from a selection that did
    // succeed is only shown as a warning.
    if (!g_LangMag.SelectLanguage(languageFolder, languageName, languageProblem)) {
        startupMessage(CLangMag::NoLanguageText(languageFolder) +
                           QStringLiteral("\nTavrix-IGMP-TQ cannot start."),
                       MB_OK | MB_ICONSTOP);
        return false;
    }
    if (!languageProblem.isEmpty())
        startupMessage(languageProblem, MB_OK | MB_ICONEXCLAMATION);
    // A settings file that is there but cannot be read, or some of whose lines cannot, is told once the
    // language's texts are known.
    QList<qsizetype> settingsLinesRunTogether;
    // An unreadable file and run-together lines each give their own message. Because of the else,
    // at most one of them is shown.
    if (const SaveResult settings = checkSettingsFile(settingsPath, settingsLinesRunTogether); !settings)
        startupMessage(EngineHost::instance().saveFailureText(QStringLiteral("Setting_Read_Fail"), settings),
                       MB_OK | MB_ICONEXCLAMATION);
    else if (!settingsLinesRunTogether.isEmpty())
        startupMessage(g_LangMag.GetString(QStringLiteral("Setting_Lines_Run_Together"))
                           .arg(settingsPath, CLangMag::LineNumberList(settingsLinesRunTogether)),
                       MB_OK | MB_ICONEXCLAMATION);
    if (m_endRequested)
        return false;
    // Set to 1 only when the selected file is LangChs.lng in the language folder.
    LanguageIsChinese = g_LangMag.GetLangFile() == languageFolder + QStringLiteral("LangChs.lng") ? 1 : 0;

    // Start-up cannot go on without the packet-capture driver.
    if (!m_services->packetCaptureInstalled()) {
        startupMessage(QStringLiteral("Please install WinPcap first!"), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    QString lockError;
    // Only Locked goes on; another running copy or a failed lock ends start-up with its own
    // message.
    switch (m_services->lockSingleInstance(&lockError)) {
    case SingleInstanceLock::Result::Locked:
        break;
    case SingleInstanceLock::Result::HeldByAnother:
        startupMessage(g_LangMag.GetString(QStringLiteral("Note_Run_Only_One")), MB_OK | MB_ICONEXCLAMATION);
        return false;
    case SingleInstanceLock::Result::Failed:
        startupMessage(g_LangMag.GetString(QStringLiteral("Note_Instance_Lock_Fail")).arg(lockError),
                       MB_OK | MB_ICONEXCLAMATION);
        return false;
    }

    // The server: chosen in the connection dialog, started when it is local, then connected.
    bool serverIsLocal = false;
    const ChassisConnection connection = connectToChassis(serverIsLocal);
    if (m_endRequested)
        return endStartupOnSignal();
    if (connection == ChassisConnection::Quit)
        return false;
    // Connected gives 0 and Demo gives 1; Quit has already returned.
    DemoMode = connection == ChassisConnection::Connected ? 0 : 1;
    g_ServerOnThisMachine = serverIsLocal ? 1 : 0;

    // Here DemoMode is 0 or 1, so in demo mode both the demo inventory and the reserved ports are
    // set up, in that order.
    if (DemoMode == 1)
        g_Session.BuildDemoInventory();
    if (DemoMode != 0)
        InitReservedPorts();

    // The main frame with its view, in the chosen language: building and relabelling every page reads
    // each text from the language file once.
    {
        // The label pass covers both the frame's construction and RelabelMenus, and ends when the
        // block closes.
        const CLangMag::LabelPass labelPass(g_LangMag);
        m_mainFrame = std::make_unique<CMainFrame>(appDirectory);
        // Set right after construction, so the engine's status and busy callbacks can reach the
        // frame from here on.
        g_MainFrame = m_mainFrame.get();
        m_mainFrame->RelabelMenus();
    }
    // A connection that broke during start-up was told while there was no frame to tell: the frame
    // reads the link as it stands, so that it shows the loss, and offers Reconnect, from its first showing.
    if (DemoMode == 0 && !HardwareLink::current().IsConnected())
        m_mainFrame->OnConnectionLost();
    m_mainFrame->CenterWindow();
    m_mainFrame->show();

    // The start-up choice, unless the controller keeps the configuration commands off.
    const std::uint8_t model = g_Session.Controller.Model;
    // A lite controller turns the configuration commands off and skips the choice dialog.
    // Otherwise, 1 opens a configuration, 2 starts a new test, and any other value does nothing.
    if (IsLiteControllerModel(model)) {
        ConfigCommandsOff = 1;
    } else {
        ConfigCommandsOff = 0;
        const int selected = m_services->runSelectConfig(m_mainFrame.get());
        if (m_endRequested)
            return endStartupOnSignal();
        if (selected == 1)
            m_mainFrame->OnCommand(CMainFrame::ID_OPEN_CONFIG);
        else if (selected == 2)
            m_mainFrame->OnCommand(CMainFrame::ID_NEW_TEST);
    }
    if (m_endRequested)
        return endStartupOnSignal();
    // Set only here: a signal before this point ends start-up, while one after it closes the
    // frame.
    m_started = true;
    return true;
}

CKvIGMPTQApp::ChassisConnection CKvIGMPTQApp::connectToChassis(bool &serverIsLocal)
{
    serverIsLocal = false;
    // Cleared before the dialog, so a Demo or Quit choice leaves no loopback flag set.
    ServerIsLoopback = 0;
    KvConnectAnswer answer = {};
    // The answer is passed as raw bytes. A choice of -1 quits, 1 connects, and any other value
    // chooses demo mode.
    const int choice =
        m_services->showConnectDialog(reinterpret_cast<std::uint8_t *>(&answer), LanguageIsChinese);
    if (choice == -1 || m_endRequested)
        return ChassisConnection::Quit;
    if (choice != 1)
        return ChassisConnection::Demo;

    HardwareLink &link = HardwareLink::current();
    ServerAddress = chosenAddress(answer);
    ServerIsLoopback = ServerAddress == QStringLiteral("127.0.0.1") ? 1 : 0;
    char address[32] = {};
    const QByteArray narrow = ServerAddress.toLatin1();
    std::memcpy(address, narrow.constData(), std::min<size_t>(size_t(narrow.size()), sizeof address - 1));

    CollectLocalAddresses();
    // The server is local if the address is the loopback or one of this machine's own addresses.
    serverIsLocal = ServerIsLoopback == 1 || LocalAddresses.contains(ServerAddress);
    bool demoChosen = false;
    // After a failed local start, demo mode follows only when the user chose it and no end was
    // requested; otherwise the link's process is ended.
    if (serverIsLocal && !startLocalServer(ServerAddress, demoChosen)) {
        if (demoChosen && !m_endRequested)
            return ChassisConnection::Demo;
        link.TerminateProcess();
        return ChassisConnection::Quit;
    }
    const std::uint16_t connected = link.ConnectToServer(address);
    if (m_endRequested)
        return ChassisConnection::Quit;
    // A return of 0 from ConnectToServer is a failed connection.
    if (connected == 0) {
        // A server that this start-up launched and cannot reach is of no use to anyone.
        m_services->stopStartedServer();
        ShowConnectFailure();
        if (askDemoMode())
            return ChassisConnection::Demo;
        link.TerminateProcess();
        return ChassisConnection::Quit;
    }
    // Waits in 100 ms steps until InventoryReady equals 1, or until about 10 seconds have passed.
    for (int pass = 0; pass < kInventoryWaitPasses && g_Session.InventoryReady != 1; ++pass) {
        if (!startupWait(100ms))
            return ChassisConnection::Quit;
    }
    // Without an inventory, the user chooses between demo mode (Yes) and quitting.
    if (g_Session.InventoryReady != 1)
        return startupMessage(g_LangMag.GetString(QStringLiteral("Note_No_Active_Port")),
                              MB_YESNO | MB_ICONQUESTION) == IDYES
                   ? ChassisConnection::Demo
                   : ChassisConnection::Quit;
    // -1 quits, 1 is a real connection, and 0 means the user chose demo mode.
    const std::int32_t card = CheckManagementCard();
    if (card == -1 || m_endRequested)
        return ChassisConnection::Quit;
    return card == 1 ? ChassisConnection::Connected : ChassisConnection::Demo;
}

std::int32_t CKvIGMPTQApp::CheckManagementCard()
{
    UtSession &session = g_Session;
    HardwareLink &link = HardwareLink::current();
    const UtControllerId controller = session.Controller;
    const auto [chassis, card, port] = controller.Id;
    const auto askDemo = [this] {
        return startupMessage(g_LangMag.GetString(QStringLiteral("Note_No_Active_Port")),
                              MB_YESNO | MB_ICONQUESTION) == IDYES
                   ? 0
                   : -1;
    };

    // The flag is cleared before the status request, so only an answer that arrives after this
    // call counts.
    session.ControllerVersionSeen = 0;
    const ManagementCardFamily *family = managementCardFamily(controller.Model);
    if (family)
        family->boardStatus(link, chassis, card, port);
    if (!startupWait(1s))
        return -1;
    if (!session.ControllerVersionSeen)
        return askDemo();
    // 0xFF in Word68 is reported, but start-up goes on.
    if (session.ControllerVersion.Word68 == 0xFF)
        startupMessage(QStringLiteral("No active management card!"), MB_OK);

    // Each try clears the arrival flag, sends the read, and waits 1 second. The chassis model name
    // is set whenever the read call returns nonzero, and the loop stops once the EEPROM has
    // arrived.
    for (int attempt = 0; attempt < kEepromTries; ++attempt) {
        session.ControllerEepromArrived = 0;
        if (family && family->readEeprom(link, chassis, card, port))
            session.ChassisModelName = QString::fromLatin1(family->chassisModelName);
        if (!startupWait(1s))
            return -1;
        if (session.ControllerEepromArrived)
            break;
    }
    // A further 200 ms before the last check, for an answer still on its way.
    if (!startupWait(200ms))
        return -1;
    if (!session.ControllerEepromArrived)
        return askDemo();
    return 1;
}

int CKvIGMPTQApp::CollectLocalAddresses()
{
    LocalAddresses = m_services->localAddresses();
    return 0;
}

int CKvIGMPTQApp::ShowConnectFailure()
{
    startupMessage(g_LangMag.GetString(QStringLiteral("Note_Connect_Server_Fail")),
                   MB_OK | MB_ICONEXCLAMATION);
    return 0;
}

void CKvIGMPTQApp::InitReservedPorts()
{
    UtSession &session = g_Session;
    // The flags only grow to PortCount; a longer vector keeps its extra entries.
    if (session.LockedFlags.size() < session.PortCount)
        session.LockedFlags.resize(session.PortCount);
    std::uint16_t boards = 0;
    // Every port is locked, and the boards are counted as the ports whose PID equals 1.
    for (std::uint16_t i = 0; i < session.PortCount; ++i) {
        session.LockedFlags[i] = 1;
        if (session.PortTable[i].Id.PID == 1)
            ++boards;
    }
    session.LockCount = session.PortCount;
    session.BoardCount = boards;
    // Default names for the tester and the device, used in demo mode.
    TesterName = QStringLiteral("New Tester");
    DutName = QStringLiteral("New DUT_Device");
}

void CKvIGMPTQApp::OnAppAbout()
{
    // Modal with the frame as its parent; exec returns when the dialog closes.
    CAboutDlg dialog(m_mainFrame.get());
    dialog.exec();
}

void CKvIGMPTQApp::OnSystemRequirements()
{
    CSystemRequirements dialog(m_mainFrame.get());
    dialog.exec();
}
