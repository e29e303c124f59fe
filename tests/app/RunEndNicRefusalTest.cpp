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

    // How many calls of an operation a run to its end makes, and how many of them before the test
    // judged its last measurement.
    struct Calls
    {
        unsigned all = 0;
        unsigned beforeLastJudgement = 0;
    };
    // The mode sets and the sends of a run to its end, told as finished.
    std::map<std::string, Calls> singleFrameCallsOfAWholeRun()
    {
        const std::uint64_t start = simulator.server->loggedLineCount();
        std::uint64_t lastJudgement = start;
        EngineHost &host = EngineHost::instance();
        const auto shownStatus = host.setStatusText;
        const auto shownLog = host.appendLog;
        host.setStatusText = [&](const QString &status) {
            if (status == text("Stat_Judgement_result"))
                lastJudgement = simulator.server->loggedLineCount();
            shownStatus(status);
        };
        host.appendLog = [&](const QString &line) {
            static const QRegularExpression delays(
                QStringLiteral("^\\* Finish (Join|Leave) Group Delay Test"));
            if (delays.match(line).hasMatch())
                lastJudgement = simulator.server->loggedLineCount();
            if (shownLog)
                shownLog(line);
        };
        const qsizetype messages = prompter.messages().size();
        bar->OnRunTest();
        host.setStatusText = shownStatus;
        host.appendLog = shownLog;
        expectToldFinished(messages);
        std::map<std::string, Calls> calls;
        const std::vector<std::string> lines = callsSince(start);
        for (std::size_t at = 0; at < lines.size(); ++at) {
            const auto call = servedCall(lines[at]);
            if (!call || (call->first != kModeSet && call->first != kSend))
                continue;
            Calls &counted = calls[call->first];
            ++counted.all;
            if (start + at < lastJudgement)
                ++counted.beforeLastJudgement;
        }
        return calls;
    }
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
    const std::map<std::string, Calls> calls = singleFrameCallsOfAWholeRun();
    ASSERT_EQ(calls.size(), 2u) << logText();
    const QString testStepFailed = text("Note_Test_Step_Failed").arg(testName(test));
    for (const auto &[call, count] : calls) {
        std::set<unsigned> refused{1, (count.all + 1) / 2, count.all};
        if (count.beforeLastJudgement < count.all)
            refused.insert(count.beforeLastJudgement + 1);
        for (const unsigned nth : refused) {
            SCOPED_TRACE(testing::Message() << call << " refused at call " << nth << " of " << count.all);
            statuses.clear();
            const qsizetype messages = prompter.messages().size();
            ASSERT_TRUE(runRefusing(call, nth)) << "no refusal";

            const bool inTheTest = nth <= count.beforeLastJudgement;
            QStringList failures;
            if (call == kModeSet)
                failures << text("Stat_Set_Nic_Mode_Fail");
            if (call == kSend && inTheTest)
                failures << text("Stat_Send_Join_Fail");
            if (call == kSend && (!inTheTest || test == TestJoinLeave))
                failures << text("Stat_Send_Leave_Fail");
            const QString closing = prompter.messages().mid(messages).join(u'|');
            const auto told = std::find_if(failures.begin(), failures.end(), [&](const QString &failure) {
                const QStringList ends =
                    inTheTest ? QStringList{testStepFailed}
                              : QStringList{text("Note_Step_Failed_After_Test").arg(testName(test)),
                                            text("Note_Closing_Step_Failed")};
                return std::any_of(ends.begin(), ends.end(), [&](const QString &end) {
                    return closing.startsWith(end + u'\n' + failure);
                });
            });
            if (told == failures.end()) {
                ADD_FAILURE() << "not told as a failed step: " << closing.toStdString() << "\n" << logText();
                continue;
            }
            EXPECT_TRUE(statusBarText().startsWith(*told)) << statusBarText().toStdString();
            const qsizetype failedAt = logLines().indexOf("* " + *told);
            EXPECT_GE(failedAt, 0) << logText();
            expectResultEnd(test, inTheTest ? ResultEnd::Failed : ResultEnd::Whole);
            // The reports name the step too.
            if (nth == 1)
                expectReportsHold(*told);

            // Nothing is judged, shown as a result or told complete from the refusal on, and the status line
            // names no failure that followed from it.
            const qsizetype statusFailedAt = statuses.indexOf(*told);
            EXPECT_GE(statusFailedAt, 0);
            QStringList laterFailures = failureTexts();
            laterFailures.removeAll(*told);
            for (const QString &status : statuses.mid(std::max<qsizetype>(statusFailedAt, 0))) {
                EXPECT_NE(status, text("Stat_Judgement_result"));
                EXPECT_NE(status, text("Stat_Finshed"));
                EXPECT_FALSE(laterFailures.contains(status)) << status.toStdString();
            }
            for (const QString &line : logLines().mid(std::max<qsizetype>(failedAt, 0))) {
                for (const char *result :
                     {"Result", "RxPort", "Tx Port", "Average", "Pass", "Finish", "Complete"})
                    EXPECT_FALSE(line.contains(QLatin1String(result))) << line.toStdString() << "\n"
                                                                       << logText();
            }
            expectOnlyIgmpV1Left();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachSingleFrameTestEachVersion, RefusedSingleFrameTest,
                         testing::ValuesIn(singleFrameTests()));
