// The leaves of what a stopped test left joined, inside the main frame against the chassis simulator in
// simulated time, when the chassis refuses the global stop of transmission that comes before them.
#include "RunEndFixture.h"

namespace {

using namespace std::chrono_literals;

class RefusedStopBeforeRecordedLeavesTest : public RunEndFixture
{
protected:
    static constexpr const char *kGlobalStop = "Kv_QMC4_GlobalCmd_StopTx";

    // Mixed Class is stopped while its traffic runs; once the log opens the leaves of what the test left
    // joined, the chassis refuses the next `refused` global stops. The run is told that the Stop came
    // first and that the leaves failed, by the box, the status line, the log and the reports. Gives back
    // the global stops served from the leaves on, whether the chassis took each.
    std::vector<bool> stopRunRefusingGlobalStops(unsigned refused)
    {
        const QString leaving = "* " + text("Log_Leaving_Memberships").section(QStringLiteral("%1"), 0, 0);
        std::uint64_t leavesOpened = 0;
        EngineHost &host = EngineHost::instance();
        const auto shown = host.appendLog;
        host.appendLog = [&](const QString &line) {
            if (line.startsWith(leaving)) {
                leavesOpened = simulator.server->loggedLineCount();
                for (unsigned refusal = 0; refusal < refused; ++refusal)
                    EXPECT_TRUE(
                        simulator.server->failCall(kGlobalStop, SimChassis::AnyPort, SimChassis::AnyPort, 1));
            }
            if (shown)
                shown(line);
        };
        clock.callAt(20s, [this] { bar->Stop->click(); });
        bar->OnRunTest();
        host.appendLog = shown;
        EXPECT_EQ(view->RunActive, 0);
        EXPECT_EQ(view->Run.End, RunEnd::Stopped) << logText();
        EXPECT_EQ(leavingLines().size(), 1) << logText();
        std::vector<bool> stops;
        for (const std::string &line : callsSince(leavesOpened)) {
            if (const auto call = servedCall(line); call && call->first == kGlobalStop)
                stops.push_back(call->second);
        }

        const QString stopped = text("Stat_Test_Stopped");
        const QString failure = text("Stat_Send_Leave_Fail");
        const LeftOnDevice left = expectToldWhatTimesOut();
        EXPECT_EQ(prompter.messages().join(u'|').toStdString(),
                  left.box(stopped + u'\n' + failure).toStdString());
        EXPECT_EQ(statusBarText().toStdString(), left.status(stopped).toStdString());
        const QStringList lines = logLines();
        EXPECT_GT(lines.indexOf("* " + failure), lines.indexOf(leavingLines().value(0))) << logText();
        expectResultEnd(TestMixClass, ResultEnd::Stopped);
        expectReportsHold(sentences(stopped, failure));
        return stops;
    }
    // The memberships the run says stay on the device, by port.
    std::string portsLeft() const
    {
        return view->ReportDlg->Results.LeftOnDevice.Ports.join(u' ').toStdString();
    }
};

} // namespace

// The chassis refuses every global stop from the leaves on: no leave is sent, as a frame of a table still
// going out could join again what it left. The three memberships of the pair stay on record, named as
// staying on their ports, and exactly they time out on the device.
TEST_P(RefusedStopBeforeRecordedLeavesTest, EveryStopRefusedKeepsTheMembershipsOnRecord)
{
    // More refusals than the run's end makes global stops.
    const std::vector<bool> stops = stopRunRefusingGlobalStops(8);
    ASSERT_FALSE(stops.empty());
    EXPECT_EQ(stops, std::vector<bool>(stops.size(), false));
    EXPECT_EQ(toldLeft().count, 3) << logText();
    EXPECT_EQ(portsLeft(), "(  1, 2,1) (  1, 2,2) (  1, 2,3)");
}

// The chassis refuses that one global stop: the record's leaves fail, and the run's closing clean-up, whose
// stop the chassis takes, leaves the test's groups: nothing stays on the device, and none is said to.
TEST_P(RefusedStopBeforeRecordedLeavesTest, OneStopRefusedLeavesTheRestToTheClosingCleanUp)
{
    const std::vector<bool> stops = stopRunRefusingGlobalStops(1);
    ASSERT_GT(stops.size(), 1u);
    EXPECT_FALSE(stops.front());
    EXPECT_TRUE(stops.back());
    EXPECT_EQ(toldLeft().count, 0) << logText();
}

INSTANTIATE_TEST_SUITE_P(MixedClassIgmpV2AndV3, RefusedStopBeforeRecordedLeavesTest,
                         testing::Values(RunEndCase{TestMixClass, 2, "LangEng.lng"},
                                         RunEndCase{TestMixClass, 3, "LangChs.lng"}));
