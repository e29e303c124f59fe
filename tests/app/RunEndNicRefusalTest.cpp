// A single-frame step that the chassis refuses, inside the main frame against the chassis simulator in
// simulated time: the port's single-frame mode or the frame itself, in each test that sends single frames
// (Source Filter's reports and leaves, the joins that Mixed Class, Aggregate, Scaled Group and Latency
// repeat in their trials, Join/Leave's time-stamped joins and leaves).
#include "RunEndFixture.h"

namespace {

class RefusedSingleFrameTest : public RunEndFixture
{
protected:
    static constexpr const char *kModeSet = "Kv_TQModule_NICModeSet";
    static constexpr const char *kSend = "Kv_TQModule_NICModeSend";
};

// Each test that sends single frames, in each IGMP version its page offers, the languages alternating.
std::vector<RunEndCase> singleFrameTests()
{
    std::vector<RunEndCase> cases = everyTestEachVersion();
    std::erase_if(cases, [](const RunEndCase &c) { return c.test == TestCapacity; });
    return cases;
}

} // namespace

// The chassis refuses the port's single-frame mode, or the frame, at its first, a middle and its last call
// of a run whose trials are long enough for one repeated join, and at its first after the test's last
// judgement. The run ends there, told as a failed step
// with the step's own text (the closing message, the status line and the log), never as finished: in the
// test, which is marked failed, when the test had more to judge, or after it (Source Filter's leaves, the
// clean-up's), its result whole. Nothing is judged from the refusal on, and what is said to stay on the
// device is what times out there.
TEST_P(RefusedSingleFrameTest, IsAFailedStepAndNoResultRestsOnIt)
{
    const int test = GetParam().test;
    setTrialSeconds("6", "2");
    const std::map<std::string, JudgedCalls> calls = judgedCallsOfAWholeRun({kModeSet, kSend});
    ASSERT_EQ(calls.size(), 2u) << logText();
    expectEachRefusalToldAsFailedStep(
        calls, callsToRefuse,
        [test](const std::string &call, bool inTheTest) {
            QStringList failures;
            if (call == kModeSet)
                failures << "Stat_Set_Nic_Mode_Fail";
            if (call == kSend && inTheTest)
                failures << "Stat_Send_Join_Fail";
            if (call == kSend && (!inTheTest || test == TestJoinLeave))
                failures << "Stat_Send_Leave_Fail";
            return failures;
        },
        true);
}

INSTANTIATE_TEST_SUITE_P(EachSingleFrameTestEachVersion, RefusedSingleFrameTest,
                         testing::ValuesIn(singleFrameTests()));

namespace {

using RefusedLeavingModeTest = RunEndFixture;

} // namespace

// The test fails after its joins (the chassis refuses to start its group stream counters), and then refuses
// the single-frame mode of the first port whose memberships the program leaves as the test ends: none of
// that port's leaves is sent, and the leave is told as failed after the test's own failure, in the log and
// on the run's record that the reports read; what is said to stay on the device is what times out there.
TEST_P(RefusedLeavingModeTest, SendsNoneOfThatPortsLeavesAndTellsTheFailure)
{
    setShortRuns();
    const auto any = SimChassis::AnyPort;
    ASSERT_TRUE(simulator.server->failCall("Kv_TQStartStreamCounter", any, any, 1));
    // The short trials repeat no join: the first mode set is the first of the leaves.
    ASSERT_TRUE(simulator.server->failCall("Kv_TQModule_NICModeSet", any, any, 1));
    const qsizetype messages = prompter.messages().size();
    bar->OnRunTest();
    ASSERT_EQ(view->RunActive, 0);

    const QString testFailure = text("Stat_Start_Stream_Fail");
    const QString closing = prompter.messages().mid(messages).join(u'|');
    EXPECT_TRUE(closing.startsWith(text("Note_Test_Step_Failed").arg(testName(GetParam().test)) + u'\n' +
                                   testFailure))
        << closing.toStdString();
    EXPECT_TRUE(statusBarText().startsWith(testFailure)) << statusBarText().toStdString();
    const QStringList lines = logLines();
    const qsizetype leaving =
        lines.indexOf(QRegularExpression("^\\* " + patternOf("Log_Leaving_Memberships", {"\\d+"}) + "$"));
    EXPECT_GE(leaving, 0) << logText();
    EXPECT_GT(lines.indexOf("* " + text("Stat_Send_Leave_Fail")), leaving) << logText();
    EXPECT_EQ(view->ReportDlg->Results.RunEndKeys,
              (QStringList{"Stat_Start_Stream_Fail", "Stat_Send_Leave_Fail"}));
    expectToldWhatTimesOut();
}

INSTANTIATE_TEST_SUITE_P(MixedClassBothLanguages, RefusedLeavingModeTest,
                         testing::Values(RunEndCase{TestMixClass, 2, "LangEng.lng"},
                                         RunEndCase{TestMixClass, 3, "LangChs.lng"}));
