// Join/Leave against the simulator at several time scales: the delays measured are the device's own
// however fast simulated time runs against the program's waits. Scale 0 runs the simulator in this
// process, its time moved by the waits; the others run the server program in real time.
#include "common/ServerProgram.h"
#include "common/SimulatorProcedureTest.h"
#include "engine/IGMPTestPlan.h"
#include "run/TestReportDlg.h"
#include "testpages/DlgJoinLeave.h"

#include <QLabel>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>

namespace {

struct ScaleCase
{
    const char *scale;
    // Above about 500 the device's 260 s membership time-out passes within the program's half-second
    // pause between the leave measurement's joins and its traffic: the device forwards nothing to
    // leave.
    bool membershipsOutliveThePause;
};

void PrintTo(const ScaleCase &c, std::ostream *os)
{
    *os << "--time-scale " << c.scale;
}

class JoinLeaveAtTimeScale : public SimulatorProcedureTest, public testing::WithParamInterface<ScaleCase>
{
};

} // namespace

TEST_P(JoinLeaveAtTimeScale, MeasuresTheDeviceDelays)
{
    const ScaleCase &c = GetParam();
    std::unique_ptr<ServerProgram> program;
    if (std::string(c.scale) == "0") {
        ASSERT_NO_FATAL_FAILURE(startEngineOnSimulator());
    } else {
        installEngineHooks();
        program = std::make_unique<ServerProgram>(std::vector<std::string>{"--time-scale", c.scale});
        ASSERT_NO_FATAL_FAILURE(connectAndLockPorts(program->port()));
    }
    planPairOne({1, 2});
    CDlgJoinLeave page;
    planJoinLeave();
    plan.TestDuration = 6; // in real time, the traffic outlasts the joins and leaves by seconds under load
    const bool done = report.PerformJoinLeaveDelayTest();
    if (program)
        disconnectFromSimulator(server); // while the server program still runs
    else
        stopSimulator();
    ASSERT_TRUE(done) << logText();
    // The device's default profile: 1 ms to forward after a join, 1 ms to stop after a leave; the
    // frames of 10 % of line rate come every 6.7 us.
    EXPECT_NEAR(averageMs(page.JoinAverageLabel), 1.0, 0.011) << logText();
    if (c.membershipsOutliveThePause)
        EXPECT_NEAR(averageMs(page.LeaveAverageLabel), 1.0, 0.011) << logText();
    else
        EXPECT_EQ(page.LeaveAverageLabel->text(), "N/A") << logText();
}

INSTANTIATE_TEST_SUITE_P(Scales, JoinLeaveAtTimeScale,
                         testing::Values(ScaleCase{"0", true}, ScaleCase{"1", true}, ScaleCase{"3", true},
                                         ScaleCase{"20", true}, ScaleCase{"100", true},
                                         ScaleCase{"1000", false}),
                         [](const testing::TestParamInfo<ScaleCase> &info) {
                             return std::string("x") + info.param.scale;
                         });
