// A Stop while Capacity's joins go out through the transmit table, batch by batch, and the chassis lost once
// the leaves of what the run joined have begun: what the program then says stays on the device is what
// the device took, so what times out there. Through the main frame in hardware mode against the chassis
// simulator in simulated time.
#include "MainWindowSimulator.h"
#include "MainWindowTest.h"
#include "app/LogDlg.h"
#include "app/MMStatusBar.h"
#include "app/PairOnePages.h"
#include "app/ToolBarDlg.h"
#include "controls/widgets/ButtonST.h"
#include "engine/EngineHost.h"
#include "engine/EngineUtils.h"
#include "platform/kvapi/KvClient.h"

#include <QRegularExpression>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Capacity alone, from 40 to 80 groups in steps of 40, pair 1 sending from (1,2,1) to (1,2,2) and (1,2,3),
// (1,2,4) watching: the 80-group step's joins go out in three batches of up to 32 groups on each port.
class StoppedJoinBatchTest : public MainWindowTest
{
protected:
    StoppedJoinBatchTest() : MainWindowTest({.shown = false}) {}

    void SetUp() override
    {
        bar = frame->ToolBar;
        ASSERT_NO_FATAL_FAILURE(simulator.start({}, app->TestPlan));
        PairOnePages::simulatorPagesRunPairOne(*view, {"40", "40", "80", "2", "1"});
        view->TestSelected[TestCapacity] = 1;
        app->ServerAddress = QStringLiteral("127.0.0.1");
        EngineHost &host = EngineHost::instance();
        host.appendLog = [this, shown = host.appendLog](const QString &line) {
            if (line.contains(QStringLiteral("Number of  Group 80  joined")))
                inSecondStepJoins = true;
            if (line.contains(leavingText))
                leavingLogged = true;
            if (shown)
                shown(line);
        };
        host.setStatusText = [this, shown = host.setStatusText](const QString &status) {
            if (status == text("Stat_Clear_Counter"))
                inSecondStepJoins = false;
            if (shown)
                shown(status);
        };
        // Each call served: the test sees which ones, right as the chassis answers them.
        KvClient::instance().setServeWhileWaiting([this](std::chrono::milliseconds left) {
            simulator.server->serveRound(int(std::min(left, 50ms).count()));
            std::vector<std::string> served;
            ASSERT_TRUE(simulator.server->callLogSince(servedMark, served));
            servedMark = simulator.server->loggedLineCount();
            for (const std::string &line : served) {
                if (afterCall)
                    afterCall(line);
            }
        });
    }
    void TearDown() override { simulator.stop(frame); }

    // The waits and the table starts of the 80-group step's joins in a run to its end.
    struct StepCalls
    {
        int waits = 0;
        int starts = 0;
    };
    StepCalls callsOfTheSecondStepJoins()
    {
        StepCalls calls;
        clock.beforeWait = [&](bool) { calls.waits += inSecondStepJoins; };
        afterCall = [&](const std::string &line) { calls.starts += inSecondStepJoins && isTableStart(line); };
        bar->OnRunTest();
        clock.beforeWait = nullptr;
        afterCall = nullptr;
        EXPECT_EQ(prompter.messages().join(u'|').toStdString(), text("Note_Test_Finished").toStdString())
            << logText();
        EXPECT_EQ(membershipsTimingOut().join(u'\n').toStdString(), "");
        return calls;
    }
    static bool isTableStart(const std::string &line)
    {
        return line.find(" Kv_TQModule_StartTxPkt -> 1") != std::string::npos;
    }
    // Once the leaves of what the run holds have begun, the chassis goes after their stop of all traffic:
    // the next call finds it gone.
    void loseTheChassisOnceTheLeavesBegin(const std::string &line)
    {
        if (leavingLogged && !dropped && line.find("GlobalCmd_StopTx -> 1") != std::string::npos) {
            dropped = true;
            simulator.server->dropClients();
        }
    }
    // The device's membership time-out passes: the memberships that time out meanwhile.
    QStringList membershipsTimingOut()
    {
        const std::uint64_t mark = simulator.server->loggedLineCount();
        WaitPumping(300s);
        std::vector<std::string> lines;
        EXPECT_TRUE(simulator.server->callLogSince(mark, lines));
        servedMark = simulator.server->loggedLineCount();
        QStringList timedOut;
        for (const std::string &line : lines) {
            if (line.find("timed out") != std::string::npos)
                timedOut << QString::fromStdString(line);
        }
        return timedOut;
    }
    // The program's words for the memberships of the simulator's lines that time out.
    static QString leftTextOf(const QStringList &timedOut)
    {
        const QStringList texts = portsOfMembershipsTimingOut(timedOut);
        return text("Note_Memberships_Left").arg(timedOut.size()).arg(texts.join(QStringLiteral(", ")));
    }
    // The log and the status line say that exactly the memberships that time out stay.
    void expectToldWhatTimesOut()
    {
        const QStringList timedOut = membershipsTimingOut();
        const QStringList told = logLines().filter(QRegularExpression(
            "^" + QRegularExpression::escape(
                      "* " + text("Note_Memberships_Left").section(QStringLiteral("%1"), 0, 0))));
        EXPECT_EQ(told.join(u'\n').toStdString(),
                  timedOut.isEmpty() ? std::string() : ("* " + leftTextOf(timedOut)).toStdString())
            << logText();
        const QString stopped = text("Stat_Test_Stopped");
        EXPECT_EQ(statusBarText().toStdString(),
                  (timedOut.isEmpty()
                       ? stopped
                       : text("Stat_Memberships_Left").arg(stopped, QString::number(timedOut.size())))
                      .toStdString());
    }

    static QString text(const char *key) { return g_LangMag.GetString(QString::fromLatin1(key)); }
    QStringList logLines() const { return view->LogDlg->text().split(u'\n', Qt::SkipEmptyParts); }
    QString statusBarText() const { return frame->StatusBar->PaneText(0); }
    std::string logText() const { return view->LogDlg->text().toStdString(); }

    MainWindowSimulator simulator;
    SimulatedTimeClock &clock = simulator.clock;
    CToolBarDlg *bar = nullptr;
    const QString leavingText = text("Log_Leaving_Memberships").section(QStringLiteral("%1"), 0, 0);
    bool inSecondStepJoins = false;
    bool leavingLogged = false;
    bool dropped = false;
    std::uint64_t servedMark = 0;
    std::function<void(const std::string &)> afterCall;
};

} // namespace

// The Stop comes at each wait of the step's joins, or right as the chassis accepts each start of a
// port's batch (as the window takes it between two calls), and the chassis goes as the leaves begin: the
// frames of a batch that went out are told as staying, and none that did not.
TEST_F(StoppedJoinBatchTest, TellsOnlyTheJoinsThatWentOut)
{
    const StepCalls calls = callsOfTheSecondStepJoins();
    ASSERT_GT(calls.waits, 0);
    ASSERT_GT(calls.starts, 0);
    const struct
    {
        const char *when;
        bool atWait;
        int count;
    } stops[] = {{"wait", true, calls.waits}, {"table start", false, calls.starts}};
    for (const auto &stop : stops) {
        for (int stopAt = 1; stopAt <= stop.count; ++stopAt) {
            SCOPED_TRACE(testing::Message()
                         << "Stop at " << stop.when << " " << stopAt << " of " << stop.count);
            view->LogDlg->ClearLog();
            inSecondStepJoins = leavingLogged = dropped = false;
            int seen = 0;
            clock.beforeWait = [&](bool) {
                if (stop.atWait && inSecondStepJoins && ++seen == stopAt)
                    bar->Stop->click();
            };
            afterCall = [&](const std::string &line) {
                if (!stop.atWait && inSecondStepJoins && isTableStart(line) && ++seen == stopAt)
                    bar->Stop->click();
                loseTheChassisOnceTheLeavesBegin(line);
            };
            bar->OnRunTest();
            clock.beforeWait = nullptr;
            afterCall = nullptr;
            ASSERT_GE(seen, stopAt) << logText();
            ASSERT_TRUE(dropped) << logText();
            expectToldWhatTimesOut();
            bar->OnReconnect();
            ASSERT_EQ(frame->ConnectionLost, 0) << prompter.messages().join(u'|').toStdString();
        }
    }
}
