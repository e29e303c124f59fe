/*
 * Copies the hosts' receive counters from the session into the plan, then prints the per-pair
 * counter table through the engine log and judges it. CollectHostCounters has to run first,
 * because PrintAndJudge reads only the hosts' RxMulticast and RxUnicast and the sources' TxFrames.
 * A source and its hosts are matched to a pair through the session's port record: SourcePair for a
 * source, HostPair for a host. The variant picks each host's expected count and the row layout,
 * and the stop callback can end the table with no verdict.
 */
#include "engine/TrialJudge.h"

#include "engine/EngineHost.h"
#include "engine/IGMPTestPlan.h"
#include "engine/Session.h"

namespace {

// Table headings: the Mixed Class one adds a unicast column, and the Aggregate and Scale variants
// share the group heading.
const char *const kMixedClassHeader =
    "* Tx Port             RxPort             TxPkts     Expect RxPkts         "
    "RxPkts(Multicast)          RxPkts(Unicast)  \n";
const char *const kGroupHeader = "* Tx Port             RxPort             TxPkts     Expect RxPkts         "
                                 "RxPkts(Multicast)        \n";

// Index of a tested port in the session's per-port arrays, -1 when it has none.
int sessionIndexOf(const UtTestPort &port)
{
    // A port the session cannot index, or whose index falls past the state arrays, counts as
    // absent, so callers skip it instead of reading out of range.
    const int index = LookupPortIndex(port.Id.CID, g_Session.PortIndex, port.Id.BID, port.Id.PID);
    return index >= 0 && std::size_t(index) < g_Session.PortStates.size() ? index : -1;
}

// The pair a port's session record gives it: SourcePair when read as a source, HostPair when read
// as a host. It is 0 when there is no record, and since pairs count from 1, 0 matches no pair.
std::uint8_t recordPair(const UtTestPort &port, bool source)
{
    const UtPortRecord *record = g_Session.RecordOf(port);
    if (!record)
        return 0;
    return source ? record->SourcePair : record->HostPair;
}

// The pattern takes three %d fields; each id part is widened to int so the variadic call gets the
// type %d reads.
QString portId(const char *format, const UtPortId &id)
{
    return QString::asprintf(format, int(id.CID), int(id.BID), int(id.PID));
}

} // namespace

const char *const TrialJudge::kSeparator =
    "* ----------------------------------------------------------------------------------------------------"
    "------------------------------------------------\n";

// The frame-size argument is not used. A host the session cannot index keeps the counters it had.
// RxValid is every received packet less oversize and undersize ones, e.g. 1000 - 3 - 2 = 995.
void TrialJudge::CollectHostCounters(CIGMPTestPlan &plan, std::uint16_t)
{
    for (UtTestPort &host : plan.HostPorts) {
        const int index = sessionIndexOf(host);
        if (index < 0)
            continue;
        const UtPortState &state = g_Session.PortStates[std::size_t(index)];
        const UtPortCounters &counters = g_Session.PortCounters[std::size_t(index)];
        host.RxMulticast = state.RxCountA;
        host.RxUnicast = state.RxCountB;
        host.RxTotal = state.RxCountA + state.RxCountB;
        host.RxValid = counters.RxPackets - counters.Oversize - counters.Undersize;
    }
}

TrialJudge::Verdict TrialJudge::PrintAndJudge(Variant variant, const CIGMPTestPlan &plan,
                                              const std::function<bool()> &stopped)
{
    const EngineHost &host = EngineHost::instance();
    const bool mixed = variant == Variant::MixedClass;
    host.log(kSeparator);
    host.log(mixed ? kMixedClassHeader : kGroupHeader);
    host.log(kSeparator);
    // pass only ever turns false. Mixed Class still prints every pair after a failure, while the
    // other variants stop after the failing pair's rows.
    bool pass = true;
    // Pairs run 1..kMaxTestPairs and PairSelected is 0-based, so pair 1 reads entry 0.
    for (std::uint8_t pair = 1; pair <= kMaxTestPairs; ++pair) {
        if (plan.PairSelected[pair - 1] != 1)
            continue;
        if (stopped())
            return Verdict::Stopped;
        // A pair that sent nothing (no source, or a rate too low to give a frame) proves no throughput:
        // its hosts are listed against 0 and the run fails.
        UtPortId sourceId{0, 0, 0};
        std::uint64_t tx = 0;
        // The first source whose record names this pair supplies the id and frame count. With
        // none, the row shows source (0,0,0).
        for (const UtTestPort &source : plan.SourcePorts) {
            if (recordPair(source, true) == pair) {
                sourceId = source.Id;
                tx = source.TxFrames;
                break;
            }
        }
        if (tx == 0)
            pass = false;
        // Mixed Class hosts expect half the frames, rounded up: tx = 1001 gives (1001 + 1) / 2 =
        // 501. The other variants expect all of tx.
        const std::uint64_t expected = mixed ? (tx + 1) / 2 : tx;
        // TestPairs may hold fewer entries than there are pairs; without an entry for this pair,
        // no host counts as the unicast port.
        const UtTestPair *testPair = pair <= plan.TestPairs.size() ? &plan.TestPairs[pair - 1] : nullptr;
        // Counts the hosts of this pair already checked as joined, for the Aggregate quota below.
        std::uint32_t examined = 0;
        for (const UtTestPort &port : plan.HostPorts) {
            if (recordPair(port, false) != pair)
                continue;
            if (stopped())
                return Verdict::Stopped;
            const std::uint64_t multicast = port.RxMulticast;
            const std::uint64_t unicast = port.RxUnicast;
            // The row stays whole: its failure notes follow it, each on a line of its own.
            QString row = portId("*   (%3d,%2d,%d)", sourceId) + portId("     (%3d,%2d,%d)", port.Id) +
                          QString::asprintf(" %14llu", static_cast<unsigned long long>(tx));
            QString notes;
            const QString hostId = portId("* (%3d,%2d,%d)", port.Id);
            if (mixed) {
                if (multicast != expected) {
                    notes += hostId + QString::asprintf(" failed due to multicast packet loss %lld\n",
                                                        static_cast<long long>(expected - multicast));
                    pass = false;
                }
                // The unicast port is the host whose id equals the pair's UniCid/UniBid/UniPid;
                // only that host must have multicast plus unicast equal to tx.
                const bool unicastPort = testPair && testPair->UniCid == port.Id.CID &&
                                         testPair->UniBid == port.Id.BID && testPair->UniPid == port.Id.PID;
                if (unicastPort && unicast + multicast != tx) {
                    notes += hostId + QString::asprintf(" failed due to  unicast packet loss %lld\n",
                                                        static_cast<long long>(tx - unicast - expected));
                    pass = false;
                }
                // The Expect column shows the full tx for a host flagged to receive the unicast
                // stream too, and the half otherwise.
                row += QString::asprintf("%14llu          %14llu          %25llu \n",
                                         static_cast<unsigned long long>(port.Flag ? tx : expected),
                                         static_cast<unsigned long long>(multicast),
                                         static_cast<unsigned long long>(unicast));
            } else if (variant == Variant::Scale || examined < plan.AggregateTrial) {
                if (multicast != tx) {
                    notes += hostId + QString::asprintf(" failed, when check multicast ==> %llu \n",
                                                        static_cast<unsigned long long>(multicast));
                    pass = false;
                }
                row += QString::asprintf("%14llu          %14llu   \n", static_cast<unsigned long long>(tx),
                                         static_cast<unsigned long long>(multicast));
                ++examined;
            } else {
                // A host beyond the Aggregate quota never joined, so any multicast frame it got
                // fails the run; its Expect column shows 0.
                if (multicast != 0) {
                    notes += hostId + QString::asprintf(
                                          " failed, received multicast pkt without join group ==> %llu.\n",
                                          static_cast<unsigned long long>(multicast));
                    pass = false;
                }
                row += QString::asprintf("%14llu                %14llu   \n", 0ULL,
                                         static_cast<unsigned long long>(multicast));
            }
            host.log(row + notes);
        }
        // Mixed Class closes each pair with a separator and prints no final one. Aggregate
        // separates pairs with a bare "*" line, and Scale prints nothing between pairs.
        if (mixed)
            host.log(kSeparator);
        else if (variant == Variant::Aggregate)
            host.log("*\n");
        if (!mixed && !pass)
            break;
    }
    if (!mixed)
        host.log(kSeparator);
    return pass ? Verdict::Pass : Verdict::Fail;
}
