// The counter table after a trial and its judgement, on the plan fixture's two pairs: pair 1 source
// (2,1) with hosts (2,2) and (2,3); pair 2 source (3,1) with host (3,2).
#include "engine/TrialJudge.h"
#include "TestPlanFixture.h"

namespace {

using Variant = TrialJudge::Variant;
using Verdict = TrialJudge::Verdict;

// Fixture that loads the plan's transmit counts and the session's per-host receive counts, then
// runs the judge with an optional stop after a set number of polls.
class TrialJudgeTest : public TestPlanFixture
{
protected:
    // Frames sent by the pairs' sources and received by each host (session index, multicast, unicast).
    void counts(uint64_t tx1, uint64_t tx2, std::vector<std::array<uint64_t, 3>> received)
    {
        // Index 0 is pair 1's source and index 1 is pair 2's source.
        plan.SourcePorts[0].TxFrames = tx1;
        plan.SourcePorts[1].TxFrames = tx2;
        // Session index 1 is host (2,2), 2 is host (2,3) and 5 is host (3,2); indices not listed
        // keep the counts they already had.
        for (const auto &[index, multicast, unicast] : received) {
            g_Session.PortStates[index].RxCountA = multicast;
            g_Session.PortStates[index].RxCountB = unicast;
        }
        // Copies the session counts into the plan's host ports before any judgement reads them.
        TrialJudge::CollectHostCounters(plan, 64);
    }

    Verdict judge(Variant variant)
    {
        log.clear();
        // The stop check reports true on the poll whose number reaches stopAfter, counting from 0;
        // with stopAfter at -1 it never stops. polls is not reset between calls.
        return TrialJudge::PrintAndJudge(variant, plan,
                                         [this] { return stopAfter >= 0 && polls++ >= stopAfter; });
    }

    // Index of the first poll that reports a stop; -1 means no stop.
    int stopAfter = -1;
    int polls = 0;
};

} // namespace

// Session index 1 feeds the first host port; RxTotal is multicast plus unicast.
TEST_F(TrialJudgeTest, CollectsTheHostsCounters)
{
    g_Session.PortCounters[1].RxPackets = 100;
    g_Session.PortCounters[1].Oversize = 3;
    g_Session.PortCounters[1].Undersize = 2;
    counts(0, 0, {{1, 40, 7}});
    const UtTestPort &host = plan.HostPorts[0];
    EXPECT_EQ(v(host.RxMulticast), 40u);
    EXPECT_EQ(v(host.RxUnicast), 7u);
    EXPECT_EQ(v(host.RxTotal), 47u);
    // 100 received less 3 oversize and 2 undersize gives 95 valid frames.
    EXPECT_EQ(v(host.RxValid), 95u);
}

TEST_F(TrialJudgeTest, VerdictsOfTheVariants)
{
    struct Case
    {
        const char *name;
        Variant variant;
        uint8_t aggregateTrial;
        uint64_t tx1, tx2;
        std::vector<std::array<uint64_t, 3>> received;
        Verdict verdict;
        int rows; // host rows printed
    };
    // In the mixed-class cases pair 1 sent 7 frames, so each of its hosts expects 4, and pair 2
    // sent 2, so its host expects 1. In the scale cases each host expects every frame its source
    // sent.
    const Case cases[] = {
        {"MC: every host gets half, rounded up",
         Variant::MixedClass,
         0,
         7,
         2,
         {{1, 4, 0}, {2, 4, 0}, {5, 1, 0}},
         Verdict::Pass,
         3},
        {"MC: one frame too many fails",
         Variant::MixedClass,
         0,
         7,
         2,
         {{1, 5, 0}, {2, 4, 0}, {5, 1, 0}},
         Verdict::Fail,
         3},
        {"MC: a failing pair 1 still prints pair 2",
         Variant::MixedClass,
         0,
         7,
         2,
         {{1, 0, 0}, {2, 0, 0}, {5, 1, 0}},
         Verdict::Fail,
         3},
        {"Scale: every host gets every frame",
         Variant::Scale,
         0,
         7,
         2,
         {{1, 7, 0}, {2, 7, 0}, {5, 2, 0}},
         Verdict::Pass,
         3},
        {"Scale: a failing pair 1 ends the table",
         Variant::Scale,
         0,
         7,
         2,
         {{1, 6, 0}, {2, 7, 0}, {5, 2, 0}},
         Verdict::Fail,
         2},
        {"Aggregate: client 1 joined, client 2 not",
         Variant::Aggregate,
         1,
         7,
         2,
         {{1, 7, 0}, {2, 0, 0}, {5, 2, 0}},
         Verdict::Pass,
         3},
        {"Aggregate: frames at a client that did not join",
         Variant::Aggregate,
         1,
         7,
         2,
         {{1, 7, 0}, {2, 3, 0}, {5, 2, 0}},
         Verdict::Fail,
         2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the counts are loaded, so that each case's judgement uses its own aggregate
        // setting.
        plan.AggregateTrial = c.aggregateTrial;
        counts(c.tx1, c.tx2, c.received);
        EXPECT_EQ(judge(c.variant), c.verdict);
        // Host rows are the log lines that start "*   ("; on a mismatch the whole log is printed.
        EXPECT_EQ(log.filter(QStringLiteral("*   (")).size(), c.rows) << log.join("").toStdString();
    }
}

TEST_F(TrialJudgeTest, MixedClassTableText)
{
    // Pair 2 is deselected, so only pair 1's two hosts appear in the table.
    plan.PairSelected[1] = 0;
    plan.TestPairs[0].UniCid = Chassis;
    plan.TestPairs[0].UniBid = 2;
    plan.TestPairs[0].UniPid = 3;
    plan.HostPorts[1].Flag = 1;
    counts(7, 0, {{1, 3, 0}, {2, 4, 2}});
    EXPECT_EQ(judge(Variant::MixedClass), Verdict::Fail);
    // The separator is 151 characters long: 148 columns plus 2 more characters and a newline.
    const QString separator = QString::fromLatin1(TrialJudge::kSeparator);
    EXPECT_EQ(separator.size(), 2 + 148 + 1);
    // Host (2,2) expects 4 and gets 3 multicast, a multicast loss of 1. Host (2,3) is listed
    // against 7 and gets 4 multicast and 2 unicast, and the missing frame is reported as unicast
    // loss.
    const QStringList expected = {
        separator,
        "* Tx Port             RxPort             TxPkts     Expect RxPkts         RxPkts(Multicast)         "
        " "
        "RxPkts(Unicast)  \n",
        separator,
        "*   (  1, 2,1)     (  1, 2,2)              7             4                       3                 "
        "                 0 \n"
        "* (  1, 2,2) failed due to multicast packet loss 1\n",
        "*   (  1, 2,1)     (  1, 2,3)              7             7                       4                 "
        "                 2 \n"
        "* (  1, 2,3) failed due to  unicast packet loss 1\n",
        separator};
    // Joining with "|" makes a difference in how the entries are split show up in the failure
    // message.
    EXPECT_EQ(log.join(QStringLiteral("|")).toStdString(), expected.join(QStringLiteral("|")).toStdString());
}

TEST_F(TrialJudgeTest, AggregateLineOfAClientWithoutJoin)
{
    // Only pair 1 is judged, and its first host is the one that joined.
    plan.PairSelected[1] = 0;
    plan.AggregateTrial = 1;
    counts(7, 0, {{1, 7, 0}, {2, 5, 0}});
    EXPECT_EQ(judge(Variant::Aggregate), Verdict::Fail);
    // Entries 0 to 2 are the separator, the header and the separator; the host rows follow at 3
    // and 4.
    ASSERT_EQ(log.size(), 7);
    EXPECT_EQ(log[3].toStdString(),
              "*   (  1, 2,1)     (  1, 2,2)              7             7                       7   \n");
    // The host that did not join expects 0, gets 5 and fails with that count.
    EXPECT_EQ(log[4].toStdString(),
              "*   (  1, 2,1)     (  1, 2,3)              7             0                             5   \n"
              "* (  1, 2,3) failed, received multicast pkt without join group ==> 5.\n");
    EXPECT_EQ(log[5].toStdString(), "*\n");
}

TEST_F(TrialJudgeTest, StopBeforeTheSecondHostKeepsTheFirstRow)
{
    counts(7, 2, {{1, 4, 0}, {2, 4, 0}, {5, 1, 0}});
    stopAfter = 2; // pair 1, host 1 pass; host 2 sees the stop
    EXPECT_EQ(judge(Variant::MixedClass), Verdict::Stopped);
    EXPECT_EQ(log.filter(QStringLiteral("*   (")).size(), 1);
}

// A pair that sent nothing proves no throughput, whether it has no source or its rate gave no frame;
// its hosts are still listed against 0.
TEST_F(TrialJudgeTest, PairThatSentNothingFails)
{
    // Only pair 2 is judged, and its source is loaded with 0 sent frames.
    plan.PairSelected[0] = 0;
    for (Variant variant : {Variant::Scale, Variant::MixedClass}) {
        counts(7, 0, {{5, 0, 0}}); // pair 2's source sent 0 frames
        EXPECT_EQ(judge(variant), Verdict::Fail);
        // The host row stays in the table, and its TxPkts column shows 0.
        EXPECT_TRUE(log[3].startsWith("*   (  1, 3,1)     (  1, 3,2)              0"))
            << log[3].toStdString();
    }
    plan.SourcePorts.pop_back(); // pair 2 has no source any more
    EXPECT_EQ(judge(Variant::Scale), Verdict::Fail);
    // With no source port, the transmit column shows (0,0,0).
    EXPECT_TRUE(log[3].startsWith("*   (  0, 0,0)     (  1, 3,2)              0")) << log[3].toStdString();
}
