/*
 * Builds the main window from the kMenu table, and turns each menu action's stored command id into
 * a call through OnCommand; ids it does not handle itself go to the view. A language switch
 * relabels the menus, the tool bar, the view and the status bar. The status line (pane 0) and the
 * connection pane (pane 1) both take their state from ConnectionState(), which combines
 * g_App->DemoMode, ConnectionLost and g_Session.InventoryReady. Reconnection and close-down work
 * through HardwareLink and g_Session. The confirmed close-down runs inside g_ProgressBar's busy
 * dialog, and its job sets m_closeApproved so that the ignored close event can then be accepted.
 */
#include "app/MainFrame.h"

#include "app/AppSettings.h"
#include "app/HardwareLink.h"
#include "app/KvIGMPTQApp.h"
#include "app/LangMag.h"
#include "app/MMStatusBar.h"
#include "app/MainFormView.h"
#include "app/ProgressInfoBar.h"
#include "app/ShellArt.h"
#include "app/ToolBarDlg.h"
#include "controls/widgets/ButtonST.h"
#include "engine/EngineUtils.h"
#include "engine/PortSet.h"
#include "engine/Session.h"
#include "platform/Prompter.h"
#include "ports/ModuleInfodlg.h"
#include "reports/DlgButton.h"
#include "run/TestReportDlg.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMenuBar>
#include <QScreen>
#include <QToolBar>
#include <QUrl>
#include <cstring>

using namespace std::chrono_literals;

// Set by the constructor; the destructor clears it only while it still points at that frame.
CMainFrame *g_MainFrame = nullptr;

namespace {

const QString kTitle = QStringLiteral("Tavrix-IGMP-TQ");
const QString kEnglishFile = QStringLiteral("LangEng.lng");
const QString kChineseFile = QStringLiteral("LangChs.lng");
const QUrl kWebSite(QStringLiteral("https://www.corvane.example/"));

// The menu in table order: a popup (command 0) and its entries, each with its language key.
struct MenuEntry
{
    // Each nonzero entry is added to the popup opened by the nearest zero entry above it, so the
    // table must begin with a popup entry, or buildMenu has no menu to add to.
    int command; // 0: a popup title
    const char *key;
};
const MenuEntry kMenu[] = {
    {0, "Menu_File"},
    {CMainFrame::ID_NEW_TEST, "Menu_New_Test"},
    {CMainFrame::ID_SAVE_CONFIG, "Menu_Save_Config"},
    {CMainFrame::ID_OPEN_CONFIG, "Menu_Open_Config"},
    {CMainFrame::ID_APP_EXIT, "Menu_Exit"},
    {0, "Menu_View"},
    {CMainFrame::ID_MODULE_INFO, "Menu_Module_Info"},
    {0, "Menu_Setting"},
    {CMainFrame::ID_PORT_SETTING, "Menu_Port_Setting"},
    {CMainFrame::ID_TRAFFIC_SETTING, "Menu_Traffic_Setting"},
    {0, "Menu_Language"},
    {CMainFrame::ID_LANGUAGE_ENGLISH, "Menu_English"},
    {CMainFrame::ID_LANGUAGE_CHINESE, "Menu_Chinese"},
    {0, "Menu_Help"},
    {CMainFrame::ID_APP_ABOUT, "Menu_About"},
    {CMainFrame::ID_WEB_LINK, "Menu_Corvane"},
    {CMainFrame::ID_SYSTEM_REQUIREMENTS, "Menu_System_Requirements"},
};

// Looks the key up in the current language, so the text follows whichever language file g_LangMag
// has loaded.
QString menuText(const char *key)
{
    return g_LangMag.GetString(QString::fromLatin1(key));
}

} // namespace

// m_view is given SettingsPath, which is declared before m_view in the class, so the path is
// already built when the view is made.
CMainFrame::CMainFrame(const QString &appDirectory, QWidget *parent)
    : QMainWindow(parent), DialogBar(new QToolBar(this)), ToolBar(nullptr), StatusBar(new MMStatusBar(this)),
      SettingsPath(appDirectory + QStringLiteral("Setting.ini")), m_appDirectory(appDirectory),
      m_view(new CMainFormView(this, SettingsPath))
{
    g_MainFrame = this;
    setWindowTitle(kTitle);
    setMinimumSize(1024, 768);
    // The largest size is the screen size, but never below the minimum; on an 800x600 screen the
    // maximum stays 1024x768.
    if (const QScreen *screen = this->screen())
        setMaximumSize(screen->size().expandedTo(minimumSize()));
    resize(1000, 700);

    // buildMenu ends with UpdateMenuStates, which asks m_view about actions, so the view must
    // already exist, as it does from the initialiser list.
    buildMenu();
    // The tool bar sits in a fixed bar at the top.
    DialogBar->setMovable(false);
    DialogBar->setFloatable(false);
    DialogBar->toggleViewAction()->setVisible(false);
    DialogBar->setContextMenuPolicy(Qt::PreventContextMenu);
    // The tool bar must exist before RelabelMenus runs, because that method relabels its buttons.
    ToolBar = new CToolBarDlg(DialogBar);
    DialogBar->addWidget(ToolBar);
    addToolBar(Qt::TopToolBarArea, DialogBar);

    StatusIcon = ShellArt::icon(ShellArt::ConnectedIcon);
    // Pane 0 carries the status line with no icon, and pane 1 is the connection pane;
    // UpdateConnectionPane later replaces its icon with one that matches the state.
    StatusBar->SetPanes({QIcon(), StatusIcon});
    StatusBar->setMinimumHeight(21);
    setStatusBar(StatusBar);
    UpdateConnectionPane();
    setCentralWidget(m_view);
    // Runs after setCentralWidget, so the view is already in the frame when it initialises.
    m_view->OnInitialUpdate();
}

CMainFrame::~CMainFrame()
{
    deleteModuleWindow();
    if (g_MainFrame == this)
        g_MainFrame = nullptr;
}

void CMainFrame::buildMenu()
{
    QMenu *popup = nullptr;
    // A zero command opens a new popup. Every other entry becomes an action whose data holds its
    // command id, which commandAction later searches for.
    for (const MenuEntry &entry : kMenu) {
        if (entry.command == 0) {
            popup = menuBar()->addMenu(menuText(entry.key));
            // Each popup refreshes the enabled and checked states just before it opens, so they
            // follow the run and the language without being pushed.
            connect(popup, &QMenu::aboutToShow, this, &CMainFrame::UpdateMenuStates);
            continue;
        }
        QAction *action = popup->addAction(menuText(entry.key));
        action->setData(entry.command);
        if (entry.command == ID_LANGUAGE_ENGLISH || entry.command == ID_LANGUAGE_CHINESE)
            action->setCheckable(true);
        const int command = entry.command;
        // The id is copied into the lambda, so each action sends its own command even after the
        // loop variable has moved on.
        connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
    }
    UpdateMenuStates();
}

// Searches every popup's actions in menu order and returns the first action whose data equals the
// command, or null when no entry carries that id, which callers check.
QAction *CMainFrame::commandAction(int command) const
{
    for (QAction *popup : menuBar()->actions())
        for (QAction *action : popup->menu()->actions())
            if (action->data().toInt() == command)
                return action;
    return nullptr;
}

// Only the module information, language, web link, about, system requirements and exit commands
// are handled here; everything else, including ID_RELABEL_VIEW and the configuration and setting
// commands, goes to the view.
void CMainFrame::OnCommand(int command)
{
    switch (command) {
    case ID_MODULE_INFO:
        OnModuleInformation();
        break;
    case ID_LANGUAGE_ENGLISH:
        OnLanguageEnglish();
        break;
    case ID_LANGUAGE_CHINESE:
        OnLanguageChinese();
        break;
    case ID_WEB_LINK:
        OnWebLink();
        break;
    case ID_APP_ABOUT:
        if (g_App)
            g_App->OnAppAbout();
        break;
    case ID_SYSTEM_REQUIREMENTS:
        if (g_App)
            g_App->OnSystemRequirements();
        break;
    case ID_APP_EXIT:
        // This goes through closeEvent, so Exit gets the same checks and question as the window's
        // close button.
        close();
        break;
    default:
        m_view->OnCommand(command);
        break;
    }
}

void CMainFrame::RelabelMenus()
{
    // Popups are counted by their order in the menu bar: File gets position 0, View 1, and so on,
    // which matches the order in which buildMenu added them.
    int position = -1;
    for (const MenuEntry &entry : kMenu) {
        if (entry.command == 0)
            g_LangMag.SetMenuTextByPosition(menuBar(), QString::fromLatin1(entry.key), ++position);
        else
            g_LangMag.SetMenuTextByCommand(menuBar(), QString::fromLatin1(entry.key), entry.command);
    }
    menuBar()->update();
    ToolBar->RelabelButtons();
    // ID_RELABEL_VIEW has no case in OnCommand, so it falls through to the view.
    OnCommand(ID_RELABEL_VIEW);
    UpdateConnectionPane();
}

// Demo mode outranks everything, then a lost connection, then the inventory flag; with DemoMode
// set and ConnectionLost at 1 the state is still Demo.
CMainFrame::Connection CMainFrame::ConnectionState() const
{
    if (g_App && g_App->DemoMode)
        return Connection::Demo;
    if (ConnectionLost == 1)
        return Connection::Lost;
    return g_Session.InventoryReady == 1 ? Connection::Connected : Connection::Unconnected;
}

void CMainFrame::UpdateConnectionPane()
{
    // Demo mode has no server: the pane names the mode instead of a connection.
    const Connection state = ConnectionState();
    // Only Connected gets the connected icon; Demo, Lost and Unconnected all show the
    // not-connected icon.
    StatusIcon =
        ShellArt::icon(state == Connection::Connected ? ShellArt::ConnectedIcon : ShellArt::NotConnectedIcon);
    StatusBar->SetPanes({QIcon(), StatusIcon});
    // Lost and Unconnected share the same pane text; ShowIdleStatus tells the loss apart on pane
    // 0.
    const QString key = state == Connection::Demo        ? QStringLiteral("Status_Demo")
                        : state == Connection::Connected ? QStringLiteral("Status_Connected")
                                                         : QStringLiteral("Status_UnConnect");
    StatusBar->SetPaneText(1, g_LangMag.GetString(key));
}

void CMainFrame::ShowIdleStatus()
{
    const QString key = ConnectionState() == Connection::Lost ? QStringLiteral("Status_Connection_Lost")
                                                              : QStringLiteral("Status_Ready");
    StatusBar->SetPaneText(0, g_LangMag.GetString(key));
}

void CMainFrame::OnConnectionLost()
{
    // In demo mode or during close-down a broken link is not reported, since no reconnect is
    // wanted.
    if (Closing || (g_App && g_App->DemoMode))
        return;
    // Recorded before the flag is set, so the idle status line is rewritten only on the first
    // report of a loss.
    const bool newlyLost = ConnectionLost == 0;
    ConnectionLost = 1;
    // Not during a run or a reconnect: the end of the run offers it (the tool bar's return to idle).
    const bool runActive = CToolBarDlg::IsRunActive();
    // Reconnect stays disabled while a run is active or a reconnect is already under way.
    ToolBar->Reconnect->setEnabled(!runActive && !ToolBar->Reconnecting);
    UpdateConnectionPane();
    // A run tells the loss on the status line as it ends; an idle program tells it at once.
    if (newlyLost && !runActive)
        ShowIdleStatus();
}

bool CMainFrame::ReconnectToServer()
{
    // Nothing is lost, or there is no server: reports success without touching the link.
    if (ConnectionLost == 0 || !g_App || g_App->DemoMode)
        return true;
    HardwareLink &link = HardwareLink::current();
    link.TerminateProcess(); // the broken connection goes first
    UtSession &session = g_Session;
    // Cleared so that the wait below sees the inventory of the new connection, not the old one.
    session.InventoryReady = 0;
    char address[32] = {};
    // The address is cut to 31 bytes so that the last byte of the zeroed 32-byte buffer stays a
    // terminator; a 40-character address keeps only its first 31.
    const QByteArray narrow = g_App->ServerAddress.toLatin1().left(sizeof address - 1);
    std::memcpy(address, narrow.constData(), std::size_t(narrow.size()));
    bool ready = link.ConnectToServer(address) != 0;
    // The server sends its inventory to every new client.
    for (int pass = 0; ready && pass < 100 && session.InventoryReady != 1; ++pass)
        WaitPumping(100ms);
    ready = ready && session.InventoryReady == 1;
    // ConnectionLost stays 1 here, so the user can try Reconnect again.
    if (!ready) {
        link.TerminateProcess();
        Prompter::current().messageBox(g_LangMag.GetString(QStringLiteral("Note_Connect_Server_Fail")),
                                       MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // The server let go of this program's ports with the old connection: take them again, or hold none.
    const PortSetBuilder sets = BuildLockedPortSets(session);
    bool refused = false;
    for (const auto &[chassis, entry] : sets.Sets())
        refused = LockPortSet(entry.Set) == 0 || refused;
    if (refused) {
        // All or nothing: one refusal releases every set and clears the session's lock
        // bookkeeping, so the session never records ports it does not hold.
        for (const auto &[chassis, entry] : sets.Sets())
            ReleasePortSet(entry.Set);
        std::fill(session.LockedFlags.begin(), session.LockedFlags.end(), std::uint8_t(0));
        session.LockCount = 0;
        session.BoardCount = 0;
        Prompter::current().messageBox(g_LangMag.GetString(QStringLiteral("Reserved_Note_Failed")), MB_OK);
    }
    // Cleared even when the ports were refused, because the connection itself is back.
    ConnectionLost = 0;
    UpdateConnectionPane();
    // The status line said the connection was lost: it now says the connection is back.
    StatusBar->SetPaneText(0, g_LangMag.GetString(QStringLiteral("Status_Connected")));
    return true;
}

void CMainFrame::UpdateMenuStates()
{
    if (QAction *action = commandAction(ID_PORT_SETTING))
        m_view->OnUpdatePortSetting(action);
    if (QAction *action = commandAction(ID_TRAFFIC_SETTING))
        m_view->OnUpdateTrafficSetting(action);
    for (const int command : {ID_OPEN_CONFIG, ID_SAVE_CONFIG, ID_NEW_TEST}) {
        if (QAction *action = commandAction(command))
            m_view->OnUpdateConfigurationCommands(action);
    }
    // g_IsRunning at 0 means no run is active; module information and the language switch are only
    // offered then.
    const bool idle = g_IsRunning == 0;
    const QString languageFolder = m_appDirectory + QStringLiteral("Language/");
    if (QAction *action = commandAction(ID_MODULE_INFO))
        action->setEnabled(idle);
    if (QAction *action = commandAction(ID_LANGUAGE_ENGLISH)) {
        action->setEnabled(idle);
        // Compared as full paths, so a language file loaded from another folder leaves both
        // language entries unchecked.
        action->setChecked(g_LangMag.GetLangFile() == languageFolder + kEnglishFile);
    }
    if (QAction *action = commandAction(ID_LANGUAGE_CHINESE)) {
        action->setEnabled(idle);
        action->setChecked(g_LangMag.GetLangFile() == languageFolder + kChineseFile);
    }
}

void CMainFrame::WriteSetting(const QString &section, const QString &key, const QString &value)
{
    // The SaveResult tests as false on failure and is then passed on, so its reason reaches the
    // user.
    if (const SaveResult saved = writeSetting(SettingsPath, section, key, value); !saved)
        reportSettingNotSaved(saved);
}

void CMainFrame::CenterWindow()
{
    if (const QScreen *screen = this->screen()) {
        // The whole frame, title bar included, is centred on the screen's available area; the log
        // window is then centred on the new position.
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    if (m_view)
        m_view->CenterLogOnFrame();
}

void CMainFrame::switchLanguage(const QString &fileName)
{
    const QString folder = m_appDirectory + QStringLiteral("Language/");
    QString problem;
    // On a hard failure the user is told and the current language, the setting and the labels all
    // stay as they were.
    if (!g_LangMag.SelectLanguage(folder, fileName, problem)) {
        Prompter::current().messageBox(CLangMag::NoLanguageText(folder), MB_OK | MB_ICONERROR);
        return;
    }
    if (!problem.isEmpty())
        Prompter::current().messageBox(problem, MB_OK | MB_ICONEXCLAMATION);
    // The setting names the file shown, so a file that gave way is not complained of at every start.
    WriteSetting(QStringLiteral("Language"), QStringLiteral("SelLangFile"),
                 QFileInfo(g_LangMag.GetLangFile()).fileName());
    // Labels first, then the states, so the check mark moves to the language just loaded.
    RelabelMenus();
    UpdateMenuStates();
}

void CMainFrame::OnLanguageEnglish()
{
    switchLanguage(kEnglishFile);
}

void CMainFrame::OnLanguageChinese()
{
    switchLanguage(kChineseFile);
}

void CMainFrame::OnWebLink()
{
    QDesktopServices::openUrl(kWebSite);
}

void CMainFrame::OnRunProgress()
{
    if (g_ProgressBar)
        g_ProgressBar->RunDialog(this);
}

void CMainFrame::deleteModuleWindow()
{
    // The QPointer is null once the window has gone, and deleting null does nothing, so this can
    // be called repeatedly.
    delete ModuleInfoDlg.data();
}

void CMainFrame::OnModuleInformation()
{
    // Module detection is refused while a run is active.
    if (g_IsRunning == 1) {
        Prompter::current().notice(g_LangMag.GetString(QStringLiteral("Note_System_Runing")));
        return;
    }
    if (!g_ProgressBar)
        return;
    // The job is set before Start, so the busy dialog has something to run once its loop is going.
    g_ProgressBar->Notify = [this] { OnShowModuleInfo(); };
    g_ProgressBar->SetText(g_LangMag.GetString(QStringLiteral("Busy_Detecting_System")));
    g_ProgressBar->Count = 3;
    g_ProgressBar->Start();
}

// Runs as the busy dialog's job. Any earlier module window is replaced, demo mode waits two
// seconds to imitate detection, and the busy dialog is closed before the new window is shown.
void CMainFrame::OnShowModuleInfo()
{
    deleteModuleWindow();
    auto *window = new CModuleInfodlg(this);
    ModuleInfoDlg = window;
    const bool demo = g_App && g_App->DemoMode;
    if (demo)
        WaitPumping(2s);
    window->ReadBoardInfo();
    if (demo)
        window->FillDemoInfo();
    else
        window->FillHardwareInfo();
    if (g_ProgressBar)
        g_ProgressBar->CloseDialog();
    window->show();
}

void CMainFrame::closeEvent(QCloseEvent *event)
{
    if (m_closeApproved) {
        event->accept();
        return;
    }
    // The event is ignored by default; it is accepted only once m_closeApproved is set, here or by
    // the release job.
    event->ignore();
    Prompter &prompter = Prompter::current();
    if (g_IsRunning == 1) {
        prompter.notice(g_LangMag.GetString(QStringLiteral("Note_System_Runing")));
        return;
    }
    if (prompter.messageBox(g_LangMag.GetString(QStringLiteral("Note_Close_Client")),
                            MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    Closing = 1;
    deleteModuleWindow();
    // With no application object, no busy dialog or demo mode, there is nothing to release, so the
    // frame closes at once.
    if (!g_App || g_App->DemoMode || !g_ProgressBar) {
        // Demo mode: nothing to release and no server to talk to.
        m_closeApproved = true;
        event->accept();
        return;
    }
    const std::uint16_t locked = g_Session.LockCount;
    g_ProgressBar->Notify = [this] { OnReleasePorts(); };
    g_ProgressBar->SetText(g_LangMag.GetString(QStringLiteral("Busy_Terminating")));
    // With no locked ports the count is 10; otherwise it is one and a half times the lock count,
    // rounded down, so 5 locked ports give 7 and 1 gives 1.
    g_ProgressBar->Count = locked == 0 ? 10 : locked * 3u / 2u;
    // The job runs inside the busy dialog's loop; the frame closes once that loop has ended.
    g_ProgressBar->Start();
    // Set by releasePortsAndServer when the job has run; if it was not set, the event stays
    // ignored and the frame stays open.
    if (m_closeApproved)
        event->accept();
}

void CMainFrame::OnReleasePorts()
{
    releasePortsAndServer(true);
}

void CMainFrame::CloseDownWithoutAsking()
{
    // A second call after the close-down has been approved does nothing.
    if (m_closeApproved)
        return;
    Closing = 1;
    deleteModuleWindow();
    // A run still going stops at its next wait; the ports and the server go now.
    if (m_view->RunActive)
        m_view->RequestStop();
    // Demo mode holds no ports and has no server, so only the quit remains.
    if (g_App && !g_App->DemoMode)
        releasePortsAndServer(false);
    m_closeApproved = true;
    QCoreApplication::quit();
}

void CMainFrame::releasePortsAndServer(bool askAboutServer)
{
    HardwareLink &link = HardwareLink::current();
    UtSession &session = g_Session;
    link.QueryNumOfClient();

    // One unlock per chassis: a port set carries the ports of one chassis only.
    const PortSetBuilder sets = BuildLockedPortSets(session);
    // One unlock is sent for each chassis's set.
    if (!(g_App && g_App->DemoMode))
        for (const auto &[chassis, entry] : sets.Sets())
            link.UnLockPortStatus(entry.Set);

    // The client count comes back as a server message: wait briefly for the fresh answer.
    session.ClientCount = 0;
    link.QueryNumOfClient();
    for (int pass = 0; pass < 10 && session.ClientCount == 0; ++pass)
        WaitPumping(50ms);

    if (g_ProgressBar)
        g_ProgressBar->CloseDialog();
    // Only a server on this machine is considered for stopping.
    if (g_ServerOnThisMachine == 1)
        stopServerIfOnlyClient(askAboutServer);
    link.TerminateProcess();
    // Marks the close-down as done for closeEvent and CloseDownWithoutAsking.
    m_closeApproved = true;
}

std::uint8_t CMainFrame::AskTerminateServer()
{
    return stopServerIfOnlyClient(true);
}

std::uint8_t CMainFrame::stopServerIfOnlyClient(bool ask)
{
    const UtSession &session = g_Session;
    // The server is stopped only when its inventory has arrived and this program is its only
    // client.
    if (session.InventoryReceived == 0 || session.ClientCount != 1)
        return 0;
    // Unasked (the program ends on a signal), only a server that this program started goes: one that
    // somebody else started stays for them.
    if (!ask && !(g_App && g_App->StartedTheServer()))
        return 0;
    if (ask && Prompter::current().messageBox(g_LangMag.GetString(QStringLiteral("Note_Close_Kvserver")),
                                              MB_YESNO | MB_ICONQUESTION) != IDYES)
        return 0;
    HardwareLink &link = HardwareLink::current();
    link.TerminateServer();
    // Gives the server a second to act on the stop before this program's connection is ended.
    WaitPumping(1s);
    link.TerminateProcess();
    return 1;
}

void CMainFrame::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const auto *change = static_cast<QWindowStateChangeEvent *>(event);
    // Acts only on a change from minimised back to shown.
    if (change->oldState().testFlag(Qt::WindowMinimized) && !isMinimized()) {
        // Back from the task bar: the export bars stay hidden until the report window follows the
        // frame again.
        CTestReportDlg *report = reportWindow();
        if (report) {
            report->ExcelBar->hide();
            report->PdfBar->hide();
            report->PdfBar->update();
        }
        // Restoring is 1 only for these 250 ms, while events are being pumped.
        Restoring = 1;
        WaitPumping(250ms);
        Restoring = 0;
        // Fetched again, because the report window may have closed during the pumped wait.
        if ((report = reportWindow()))
            report->ShowWithFrame();
    }
}

CTestReportDlg *CMainFrame::reportWindow() const
{
    return m_view ? m_view->ReportDlg : nullptr;
}

void CMainFrame::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    if (CTestReportDlg *report = reportWindow())
        report->AlignToFrame();
}

void CMainFrame::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    CTestReportDlg *report = reportWindow();
    // Starting the timer restarts it if it is already running, so a burst of resizes leads to one
    // relayout 5 ms after the last of them.
    if (report && report->isVisible())
        report->RelayoutTimer.start(5);
}

#include "moc_MainFrame.cpp"
