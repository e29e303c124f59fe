// A chassis call that the Join/Leave delays rest on, refused, against the simulated chassis in simulated
// time: the time-stamped joins and leaves, the receive captures and the joins of the leave measurement,
// each at its first and at its last call within its step, in both languages. The step fails with its own
// text on the run's record, the status line and the log, and the trial it belongs to shows no delay.
#include "common/SimulatorProcedureTest.h"
#include "common/TestFiles.h"
#include "engine/EngineHost.h"
#include "engine/IGMPTestPlan.h"
#include "engine/RunState.h"
#include "kvserver/KvServer.h"
#include "run/TestReportDlg.h"
#include "testpages/DlgJoinLeave.h"

#include <QLabel>
#include <QTableWidget>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// A call the procedure makes in the step that the status text opens (until the next status text), and the
// key of the text that tells its refusal.
struct DelayCall
{
    const char *step;
    const char *call;
    const char *failureKey;
};

constexpr const char *kSourceJoins = "* Join Group from Host Port...";
constexpr const char *kTrafficAndCapture = "* Send packet from Host Port...";
constexpr const char *kHostJoins = "* Join Group from Client Port...";
constexpr const char *kCaptureStops = "* Collect Data of Time Stamp...";
constexpr const char *kJoinsBeforeLeaves = "* Join Group from All Ports...";
constexpr const char *kHostLeaves = "* Leave Group from all Client Ports...";

constexpr DelayCall kDelayCalls[] = {
    {kSourceJoins, "Kv_TQModule_NICModeSetTimestampCaptureNo", "Stat_Send_Timestamp_Fail"},
    {kSourceJoins, "Kv_TQModule_NICModeSend", "Stat_Send_Join_Fail"},
    {kSourceJoins, "Kv_TQModule_NICModeGetTimestampCap", "Stat_Send_Timestamp_Fail"},
    {kTrafficAndCapture, "Kv_TQModule_StartRxCapture", "Stat_Start_Capture_Fail"},
    {kHostJoins, "Kv_TQModule_NICModeSetTimestampCaptureNo", "Stat_Send_Timestamp_Fail"},
    {kHostJoins, "Kv_TQModule_NICModeSend", "Stat_Send_Join_Fail"},
    {kHostJoins, "Kv_TQModule_NICModeGetTimestampCap", "Stat_Send_Timestamp_Fail"},
    {kCaptureStops, "Kv_TQModule_StopRxCapture", "Stat_Stop_Capture_Fail"},
    {kCaptureStops, "Kv_TQModule_StopRxCaptureNext", "Stat_Stop_Capture_Fail"},
    {kJoinsBeforeLeaves, "Kv_TQModule_FillTxPkt_AddEntry", "Stat_Send_Join_Fail"},
    {kJoinsBeforeLeaves, "Kv_TQModule_StartTxPkt", "Stat_Send_Join_Fail"},
    {kHostLeaves, "Kv_TQModule_NICModeSetTimestampCaptureNo", "Stat_Send_Timestamp_Fail"},
    {kHostLeaves, "Kv_TQModule_NICModeSend", "Stat_Send_Leave_Fail"},
    {kHostLeaves, "Kv_TQModule_NICModeGetTimestampCap", "Stat_Send_Timestamp_Fail"},
};

// One trial measuring both delays, pair 1 with the hosts (2,2) and (2,3).
class RefusedDelayCallTest : public SimulatorProcedureTest, public testing::WithParamInterface<const char *>
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startEngineOnSimulator());
        g_LangMag.SetLangFile(sourceLanguageFile(QString::fromLatin1(GetParam())));
        EngineHost::instance().setStatusText = [this](const QString &text) {
            statuses.push_back({server->loggedLineCount(), text});
            // The figures as each measurement starts: what the measurements before it showed.
            if (text == QLatin1String(kSourceJoins) ||
                text == QLatin1String("* Start Group Leave Delay Test"))
                figuresAtMeasurementStarts << figures();
        };
        planPairOne({1, 2});
        planJoinLeave();
        page.emplace();
    }

    // One run of the test, its page cleared first as a run does. False once the procedure returned false.
    bool runTest()
    {
        page->ClearResults();
        figuresAtMeasurementStarts.clear();
        statuses.clear();
        log.clear();
        run.BeginRun();
        run.BeginTest(TestJoinLeave);
        return report.PerformJoinLeaveDelayTest();
    }

    // The run's end after the test: its clean-up, and the memberships left that the record still holds.
    void endRun()
    {
        report.FinishTest();
        plan.LeaveRecordedMemberships();
        run.EndRun();
    }

    // The delay cells of the page's grid and its two averages.
    QStringList figures() const
    {
        QStringList shown;
        for (int row = 0; row < page->ResultGrid->rowCount(); ++row) {
            for (const int column : {CDlgJoinLeave::kJoinColumn, CDlgJoinLeave::kLeaveColumn}) {
                const QTableWidgetItem *cell = page->ResultGrid->item(row, column);
                shown << (cell ? cell->text() : QString());
            }
        }
        return shown << page->JoinAverageLabel->text() << page->LeaveAverageLabel->text();
    }

    // The status text shown last before the simulator logged line `line`.
    QString stepOf(std::uint64_t line) const
    {
        QString step;
        for (const auto &[logged, text] : statuses) {
            if (logged > line)
                break;
            step = text;
        }
        return step;
    }

    struct ServedCall
    {
        std::string call;
        bool refused;
        QString step;
    };
    // The calls the simulator served since `mark`, each with the step that made it.
    std::vector<ServedCall> callsSince(std::uint64_t mark) const
    {
        std::vector<std::string> lines;
        EXPECT_TRUE(server->callLogSince(mark, lines)) << "more lines than the simulator keeps";
        std::vector<ServedCall> served;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            for (const DelayCall &delayCall : kDelayCalls) {
                if (lines[i].find(std::string(" ") + delayCall.call + " -> ") == std::string::npos)
                    continue;
                served.push_back({delayCall.call, lines[i].ends_with(" -> 0"), stepOf(mark + i)});
                break;
            }
        }
        return served;
    }

    std::vector<std::pair<std::uint64_t, QString>> statuses;
    QList<QStringList> figuresAtMeasurementStarts;
    std::optional<CDlgJoinLeave> page;
};

} // namespace

TEST_P(RefusedDelayCallTest, FailsItsStepAndShowsNoDelayOfItsMeasurement)
{
    // A whole run: both measurements show delays, and the calls each step makes.
    const std::uint64_t wholeRun = server->loggedLineCount();
    ASSERT_TRUE(runTest()) << logText();
    endRun();
    const std::vector<ServedCall> whole = callsSince(wholeRun);
    ASSERT_EQ(figuresAtMeasurementStarts.size(), 2);
    EXPECT_NE(figuresAtMeasurementStarts[1], figuresAtMeasurementStarts[0]) << "the joins show no delay";
    EXPECT_NE(figures(), figuresAtMeasurementStarts[1]) << "the leaves show no delay";

    for (const DelayCall &delayCall : kDelayCalls) {
        // The calls of this kind the run makes, counted from its start, that the step makes.
        std::vector<unsigned> ofTheStep;
        unsigned nth = 0;
        for (const ServedCall &served : whole) {
            EXPECT_FALSE(served.refused);
            if (served.call != delayCall.call)
                continue;
            ++nth;
            if (served.step == QLatin1String(delayCall.step))
                ofTheStep.push_back(nth);
        }
        ASSERT_FALSE(ofTheStep.empty()) << delayCall.call << " is not called in " << delayCall.step;
        const QString failure = EngineHost::instance().text(QString::fromLatin1(delayCall.failureKey));
        for (const unsigned refused : std::set<unsigned>{ofTheStep.front(), ofTheStep.back()}) {
            SCOPED_TRACE(testing::Message()
                         << delayCall.call << " refused at call " << refused << " in " << delayCall.step);
            const std::uint64_t mark = server->loggedLineCount();
            ASSERT_TRUE(server->failCall(delayCall.call, SimChassis::AnyPort, SimChassis::AnyPort, refused));
            EXPECT_FALSE(runTest()) << logText();
            // The refused call comes first; a call of its step that rests on it (a start of a table
            // that took no entry) may be refused after it.
            std::vector<std::string> refusedCalls;
            for (const ServedCall &served : callsSince(mark)) {
                if (served.refused) {
                    refusedCalls.push_back(served.call);
                    EXPECT_EQ(served.step.toStdString(), delayCall.step);
                }
            }
            ASSERT_FALSE(refusedCalls.empty());
            ASSERT_EQ(refusedCalls.front(), delayCall.call);

            EXPECT_EQ(EngineHost::instance().text(run.FailedStepKey).toStdString(), failure.toStdString());
            ASSERT_FALSE(statuses.empty());
            EXPECT_EQ(statuses.back().second.toStdString(), failure.toStdString());
            // The failure is the last the test says: no delay table follows it.
            ASSERT_FALSE(log.isEmpty());
            EXPECT_EQ(log.back().toStdString(), ("* " + failure + "\n").toStdString()) << logText();
            // The trial was cut short: the page shows what the trials before it left, here the page as
            // laid out, though a measurement of the trial came before the refused one.
            ASSERT_FALSE(figuresAtMeasurementStarts.isEmpty());
            EXPECT_EQ(figures(), figuresAtMeasurementStarts.front());
            endRun();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, RefusedDelayCallTest, testing::Values("LangEng.lng", "LangChs.lng"));
