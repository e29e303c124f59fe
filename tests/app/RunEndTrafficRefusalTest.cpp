// A traffic call that the chassis refuses, inside the main frame against the chassis simulator in simulated
// time: the global start and stop of transmission, whichever controller family gives them, and the
// transmit configuration of a stream or an IGMP frame.
#include "RunEndFixture.h"

namespace {

class RefusedTrafficCallTest : public RunEndFixture
{
protected:
    static constexpr const char *kTxConfig = "Kv_TQModule_FillTxPkt_TxConfig";

    // The global command of the simulated chassis's controller family ("StartTx" or "StopTx").
    std::string globalCommand(const char *command) const
    {
        const char *family = simulatorConfig.controller == '1'   ? "Kv_QMC2_GlobalCmd_"
                             : simulatorConfig.controller == '_' ? "Kv_QMC6_GlobalCmd_"
                                                                 : "Kv_QMC4_GlobalCmd_";
        return family + std::string(command);
    }
};

} // namespace

// The chassis refuses the global start, the global stop or a transmit configuration at its first, a middle
// and its last call of a run, and at its first after the test's last judgement. The run ends there, told
// as a failed step, never as finished: a start of the trial's traffic as the multicast traffic not sent, of
// reports armed for it as their joins or leaves; a stop before joins or leaves as theirs, the closing
// clean-up's as the traffic not stopped; the configuration of a stream as the traffic not loaded, of an IGMP
// frame as its join or leave. Nothing is judged from the refusal on, and what is said to stay on the
// device is what times out there.
TEST_P(RefusedTrafficCallTest, IsAFailedStepAndNoResultRestsOnIt)
{
    setShortRuns();
    const std::string start = globalCommand("StartTx");
    const std::string stop = globalCommand("StopTx");
    const std::map<std::string, QStringList> failures = {
        {start, {"Stat_Send_Multicast_Fail", "Stat_Send_Join_Fail", "Stat_Send_Leave_Fail"}},
        {stop, {"Stat_Send_Join_Fail", "Stat_Send_Leave_Fail", "Stat_Stop_Tx_Fail"}},
        {kTxConfig,
         {"Stat_Send_Learning_Fail", "Stat_Fill_AddEntty_Fail", "Stat_Send_Join_Fail",
          "Stat_Send_Leave_Fail"}},
    };
    const std::map<std::string, JudgedCalls> calls = judgedCallsOfAWholeRun({start, stop, kTxConfig});
    ASSERT_EQ(calls.size(), failures.size()) << logText();
    expectEachRefusalToldAsFailedStep(
        calls, callsToRefuse, [&failures](const std::string &call, bool) { return failures.at(call); }, true);
}

// The same for a transmit-table entry and a table's start, whether they carry a stream's frames, a burst of
// Capacity's or a learning, join or leave frame: a refused one is told as the step it belonged to. These
// calls of one run serve several steps in turn, so every one is refused, or, where a run makes hundreds
// (a Capacity run's group entries), about thirty spread evenly over the run, its last and its first after
// the last judgement among them.
TEST_P(RefusedTrafficCallTest, ARefusedTableEntryOrStartIsAFailedStep)
{
    const auto everyOrSpread = [](const JudgedCalls &count) {
        const unsigned step = (count.all + 29) / 30;
        std::set<unsigned> refused = callsToRefuse(count);
        for (unsigned nth = 1; nth <= count.all; nth += step)
            refused.insert(nth);
        return refused;
    };
    setShortRuns();
    const QStringList failures = {"Stat_Send_Learning_Fail", "Stat_Fill_AddEntty_Fail",
                                  "Stat_Send_Multicast_Fail", "Stat_Send_Join_Fail", "Stat_Send_Leave_Fail"};
    const std::set<std::string> kinds = {"Kv_TQModule_FillTxPkt_AddEntry", "Kv_TQModule_StartTxPkt"};
    const std::map<std::string, JudgedCalls> calls = judgedCallsOfAWholeRun(kinds);
    ASSERT_FALSE(calls.empty()) << logText();
    expectEachRefusalToldAsFailedStep(
        calls, everyOrSpread, [&failures](const std::string &, bool) { return failures; }, false);
}

INSTANTIATE_TEST_SUITE_P(EveryTestEachVersion, RefusedTrafficCallTest,
                         testing::ValuesIn(everyTestEachVersion()));

INSTANTIATE_TEST_SUITE_P(
    OtherControllers, RefusedTrafficCallTest,
    testing::Values(
        RunEndCase{.test = TestAggregate, .version = 2, .language = "LangEng.lng", .controller = '1'},
        RunEndCase{.test = TestCapacity, .version = 3, .language = "LangChs.lng", .controller = '_'}));
