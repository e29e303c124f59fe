// How a run ends on groups that an earlier run's IGMPv1 reports still hold on the device, inside the main
// frame against the chassis simulator in simulated time: no leave ends their memberships there, whatever
// the later run sends.
#include "RunEndFixture.h"
#include "reports/ReportAggregate.h"
#include "reports/ReportFilter.h"
#include "reports/ReportLatency.h"
#include "reports/ReportMixClass.h"
#include "reports/ReportScale.h"

#include <QLabel>

namespace {

using AfterAnIgmpV1RunTest = RunEndFixture;

} // namespace

// The test runs at IGMPv1, then at a later version on the same groups within the device's time-out: the
// device ignores the later run's leaves, its own and the closing clean-up's, while the IGMPv1 reports hold
// the groups. So the later run, told as finished, says that its memberships stay, every one of them for
// want of a leave, and exactly those time out on the device.
TEST_P(AfterAnIgmpV1RunTest, SaysItsLeavesEndedNothing)
{
    const int test = GetParam().test;
    setShortRuns();
    ASSERT_NO_FATAL_FAILURE(chooseVersion(test, 1));
    bar->OnRunTest();
    ASSERT_EQ(view->Run.End, RunEnd::Finished) << logText();
    ASSERT_GT(view->ReportDlg->Results.LeftOnDevice.WithoutLeave, 0u) << logText();

    ASSERT_NO_FATAL_FAILURE(chooseVersion(test, GetParam().version));
    view->LogDlg->ClearLog();
    qsizetype messages = prompter.messages().size();
    groupsHeldByIgmpV1 = true;
    bar->OnRunTest();
    // The Join/Leave test is warned before it starts of the memberships in its group.
    if (test == TestJoinLeave) {
        ASSERT_GT(prompter.messages().size(), messages);
        EXPECT_TRUE(prompter.messages()[messages].startsWith(
            text("Note_Earlier_IgmpV1_Memberships").section(QStringLiteral("%1"), 0, 0)));
        ++messages;
    }
    expectToldFinished(messages);
    EXPECT_GT(view->ReportDlg->Results.LeftOnDevice.Count, 0u) << logText();
}

// Every test whose page offers a version that has leaves, at each such version.
INSTANTIATE_TEST_SUITE_P(EveryTestEachLeavingVersion, AfterAnIgmpV1RunTest, [] {
    std::vector<RunEndCase> cases = everyTestEachVersion();
    std::erase_if(cases, [](const RunEndCase &c) { return c.test == TestSourceFilter || c.version == 1; });
    return testing::ValuesIn(cases);
}());
