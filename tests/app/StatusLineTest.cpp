// The status line and the connection pane tell one connection state: inside the main frame in hardware
// mode against the chassis simulator, a connection lost while the program is idle, after a Reconnect
// among others, a page chosen and the language switched while it is lost, and Reconnect; and demo mode,
// which has no connection to tell.
#include "MainWindowSimulator.h"
#include "MainWindowTest.h"
#include "app/MMStatusBar.h"
#include "app/ToolBarDlg.h"
#include "common/EventDeadline.h"
#include "engine/LanguageText.h"

#include <QAction>
#include <QDeadlineTimer>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// The status line, then the connection pane.
std::string panesOf(const CMainFrame &frame)
{
    return (frame.StatusBar->PaneText(0) + QStringLiteral(" | ") + frame.StatusBar->PaneText(1))
        .toStdString();
}

// What the two panes say in the language shown: the texts of the two keys.
std::string panesSaying(const char *statusKey, const char *paneKey)
{
    return (languageText(statusKey) + QStringLiteral(" | ") + languageText(paneKey)).toStdString();
}

class StatusLineTest : public MainWindowTest, public testing::WithParamInterface<const char *>
{
protected:
    StatusLineTest() : MainWindowTest({.languageFile = GetParam(), .shown = false}) {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(simulator.start({}, app->TestPlan));
        app->ServerAddress = QStringLiteral("127.0.0.1");
    }
    void TearDown() override { simulator.stop(frame); }

    // The simulator drops the program's connection while nothing runs; the frame hears of it from the
    // event loop.
    void loseConnectionWhileIdle()
    {
        simulator.server->dropClients();
        QDeadlineTimer deadline(kEventDeadlineMs);
        while (frame->ConnectionLost == 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        ASSERT_EQ(frame->ConnectionLost, 1);
    }
    void reconnect()
    {
        frame->ToolBar->OnReconnect();
        ASSERT_EQ(frame->ConnectionLost, 0) << prompter.messages().join(u'|').toStdString();
    }

    MainWindowSimulator simulator;
};

class DemoStatusLineTest : public MainWindowTest
{
protected:
    DemoStatusLineTest() : MainWindowTest({.demo = true, .shown = false}) {}
};

} // namespace

TEST_P(StatusLineTest, FollowsTheConnectionWhileIdle)
{
    ASSERT_NO_FATAL_FAILURE(loseConnectionWhileIdle());
    EXPECT_EQ(panesOf(*frame), panesSaying("Status_Connection_Lost", "Status_UnConnect"));
    ASSERT_NO_FATAL_FAILURE(reconnect());
    EXPECT_EQ(panesOf(*frame), panesSaying("Status_Connected", "Status_Connected"));

    // Lost again after the Reconnect: the status line no longer says connected.
    ASSERT_NO_FATAL_FAILURE(loseConnectionWhileIdle());
    EXPECT_EQ(panesOf(*frame), panesSaying("Status_Connection_Lost", "Status_UnConnect"));
    // Neither a page chosen nor the other language makes it ready while the connection is lost.
    view->ShowPortInfoPage();
    EXPECT_EQ(panesOf(*frame), panesSaying("Status_Connection_Lost", "Status_UnConnect"));
    const bool chinese = std::strcmp(GetParam(), "LangChs.lng") == 0;
    frame->commandAction(chinese ? CMainFrame::ID_LANGUAGE_ENGLISH : CMainFrame::ID_LANGUAGE_CHINESE)
        ->trigger();
    ASSERT_NE(g_LangMag.GetLangFile(), folder.languageFile(GetParam()));
    EXPECT_EQ(panesOf(*frame), panesSaying("Status_Connection_Lost", "Status_UnConnect"));

    ASSERT_NO_FATAL_FAILURE(reconnect());
    EXPECT_EQ(panesOf(*frame), panesSaying("Status_Connected", "Status_Connected"));
    view->ShowPortInfoPage();
    EXPECT_EQ(panesOf(*frame), panesSaying("Status_Ready", "Status_Connected"));
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, StatusLineTest, testing::Values("LangEng.lng", "LangChs.lng"));

// Demo mode is ready on every page and in either language, and names the mode where a connection would
// stand.
TEST_F(DemoStatusLineTest, IsReadyBesideTheDemoPane)
{
    for (const int command : {CMainFrame::ID_LANGUAGE_CHINESE, CMainFrame::ID_LANGUAGE_ENGLISH}) {
        frame->commandAction(command)->trigger();
        view->ShowPortInfoPage();
        EXPECT_EQ(panesOf(*frame), panesSaying("Status_Ready", "Status_Demo"));
    }
}
