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
    for (const auto &[call, count] : calls) {
        for (const unsigned nth : callsToRefuse(count)) {
            SCOPED_TRACE(testing::Message() << call << " refused at call " << nth << " of " << count.all);
            statuses.clear();
            const qsizetype messages = prompter.messages().size();
            ASSERT_TRUE(runRefusing(call, nth)) << "no refusal";

            const bool inTheTest = nth <= count.beforeLastJudgement;
            QStringList failures;
            if (call == kModeSet)
                failures << "Stat_Set_Nic_Mode_Fail";
            if (call == kSend && inTheTest)
                failures << "Stat_Send_Join_Fail";
            if (call == kSend && (!inTheTest || test == TestJoinLeave))
                failures << "Stat_Send_Leave_Fail";
            expectToldAsFailedStep(inTheTest, failures, messages, nth == 1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachSingleFrameTestEachVersion, RefusedSingleFrameTest,
                         testing::ValuesIn(singleFrameTests()));
