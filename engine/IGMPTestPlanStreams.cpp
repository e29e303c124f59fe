// Data streams of the source ports and the traffic start and stop.
#include "engine/IGMPTestPlan.h"

#include "engine/PeriodicEventPump.h"
#include "engine/PlanHostCalls.h"
#include "engine/PlanLineRates.h"
#include "engine/PlanPortLookup.h"
#include "engine/PlanWireFormat.h"
#include "engine/WaitClock.h"

#include <cinttypes>
#include <cmath>
#include <cstring>

using namespace std::chrono_literals;

using namespace TestPlanSupport;

namespace {

// Used as the Gap of an entry at 100% and for capacity bursts; applyRate replaces it below 100%
// with a gap in the same bit units, e.g. 96 bit times is 12 bytes.
constexpr std::uint32_t kFullRateGap = 96; // bit times
// Most entries a capacity burst loads before it starts the table and waits for those frames to go
// out.
constexpr std::uint32_t kBurstEntries = 32;

// The transmit-table calls of the stream builders; none with the demo inventory or in demo mode.
// False when the chassis refused the entry: the stream would go without that frame.
bool addEntry(const UtTxEntry &entry)
{
    // With the hardware skipped this reports success, so callers go on as if the chassis had taken
    // the entry.
    return hardwareSkipped() ||
           Kv_TQModule_FillTxPkt_AddEntry(entry.Port.CID, entry.Port.BID, entry.Port.PID, entry) != 0;
}

// False when the chassis refused the stream's transmit configuration: the stream would send otherwise.
bool dataTxConfigTaken(const UtTxEntry &entry)
{
    return hardwareSkipped() ||
           Kv_TQModule_FillTxPkt_TxConfig(entry.Port.CID, entry.Port.BID, entry.Port.PID, txConfig(0)) != 0;
}

// Returns the chassis result, with 0 meaning the start was refused; returns 1 without a call when
// the hardware is skipped, so callers count a skipped start as started.
std::uint16_t startTable(const UtPortId &id, std::uint16_t first, std::uint16_t last, std::uint64_t count,
                         std::uint16_t final)
{
    if (hardwareSkipped())
        return 1;
    return Kv_TQModule_StartTxPkt(id.CID, id.BID, id.PID, startBlock(id, first, last, count, final));
}

} // namespace

// Sets Gap, FrameLength and TxFrameCount on entry and ChartScale for the port, or returns false.
// TxFrameCount is cleared first, so a false return leaves it at 0. Callers use that 0 to tell a
// rate that sends nothing from a stream the chassis refused.
bool CIGMPTestPlan::applyRate(UtTxEntry &entry, std::uint32_t frameSize, std::uint16_t portIndex, double rate)
{
    TxFrameCount = 0;
    if (frameSize < kMinFrameSize || frameSize > kMaxFrameSize || portIndex >= g_Session.Ports.size())
        return false;
    const std::uint64_t line = lineRateOfPort(g_Session.Ports[portIndex].Id());
    const std::uint64_t maxFps = fullLoadFps(line, frameSize);
    // ChartScale is the full-load frame rate and is set before the rate is checked, so it is
    // updated even when no stream is built.
    ChartScale = maxFps;
    // The negated comparison also rejects NaN, which would pass a plain rate <= 0 test.
    if (!(rate > 0) || !std::isfinite(rate)) {
        log(QString::asprintf("* A rate of %.2f%% sends no frames; stream not started.\n", rate));
        return false;
    }
    double fps = static_cast<double>(maxFps);
    std::uint64_t gap = kFullRateGap;
    if (rate < 100) {
        fps = rate / 100 * static_cast<double>(maxFps);
        // The 8 added to frameSize is taken from the slot along with the frame, e.g. line/fps =
        // 250 and frameSize 64 give gapBytes = 250 - 72 = 178 and a gap of 1424 bits.
        const double gapBytes = std::floor(static_cast<double>(line) / fps - (frameSize + 8));
        // The clamp keeps a very low rate within the 32-bit Gap field.
        gap = static_cast<std::uint64_t>(std::min(gapBytes * 8, double(UINT32_MAX)));
    }
    entry.Gap = static_cast<std::uint32_t>(gap);
    // FrameLength is 4 less than the frame size, e.g. 60 for a 64-byte frame.
    entry.FrameLength = static_cast<std::uint16_t>(frameSize - 4);
    // Truncated toward zero, e.g. 1000.5 fps for 10 s gives 10005 frames; a tiny rate or a zero
    // TestDuration gives 0.
    TxFrameCount = static_cast<std::uint64_t>(fps * TestDuration);
    if (TxFrameCount == 0) {
        log(QString::asprintf("* A rate of %.2f%% for %u s sends no frames; stream not started.\n", rate,
                              TestDuration));
        return false;
    }
    return true;
}

// Builds two entries: entry 0 is the multicast frame from the template on stream StreamNumber, and
// entry 1 is a unicast frame on the next stream number. Returns 1 only when both entries and the
// transmit configuration are taken. The caller then starts table positions 0 to 1.
std::uint16_t CIGMPTestPlan::FillTestPairStreams(UtTxEntry entry, std::uint32_t frameSize,
                                                 std::uint8_t pairIndex, std::uint16_t portIndex, double rate)
{
    if (!applyRate(entry, frameSize, portIndex, rate))
        return 0;
    // TxFrameCount is cleared so the caller, which fails the start only when TxFrameCount > 0,
    // treats a bad pair index like a rate that sends nothing.
    if (pairIndex >= TestPairs.size()) {
        TxFrameCount = 0;
        return 0;
    }
    const UtPortRecord &record = g_Session.Ports[portIndex];
    const UtTestPair &pair = TestPairs[pairIndex];
    entry.EntryNumber = 0;
    entry.Word40 = 1;
    entry.StreamNumber = record.StreamNumber;
    if (!addEntry(entry))
        return 0;

    // The same entry is reused, so every field not rewritten here keeps the multicast entry's
    // value.
    entry.EntryNumber = 1;
    entry.Word40 = 0;
    entry.StreamNumber = static_cast<std::uint16_t>(record.StreamNumber + 1);
    // A fixed three-byte prefix followed by the low byte of UniCid, UniBid and UniPid of the pair.
    const std::uint8_t destination[6] = {
        0x0A, 0x3F, 0x5C, static_cast<std::uint8_t>(pair.UniCid & 0xFF), pair.UniBid, pair.UniPid};
    // Keeps the same prefix and takes the last three bytes of the port's MAC.
    const std::uint8_t source[6] = {0x0A, 0x3F, 0x5C, record.MAC[3], record.MAC[4], record.MAC[5]};
    std::memcpy(entry.Frame, destination, 6);
    std::memcpy(entry.Frame + 6, source, 6);
    // A tagged frame puts its 4-byte tag at offset 12, which moves the 0xFFFF field from offset 12
    // to offset 16.
    if (unicastTagged(record)) {
        putTag(entry.Frame + 12, record.UniVLanPriority, record.UniCFI, record.UniVLanID);
        putBe16(entry.Frame + 16, 0xFFFF);
    } else {
        putBe16(entry.Frame + 12, 0xFFFF);
    }
    // && binds before ?:, and the configuration is sent only if the second entry was taken.
    return addEntry(entry) && dataTxConfigTaken(entry) ? 1 : 0;
}

// A single entry 0 on the port's stream. The caller starts the table over that one position.
std::uint16_t CIGMPTestPlan::FillSourceStreams(UtTxEntry entry, std::uint32_t frameSize,
                                               std::uint16_t portIndex, double rate)
{
    if (!applyRate(entry, frameSize, portIndex, rate))
        return 0;
    entry.EntryNumber = 0;
    entry.Word40 = 0;
    entry.StreamNumber = g_Session.Ports[portIndex].StreamNumber;
    return addEntry(entry) && dataTxConfigTaken(entry) ? 1 : 0;
}

// Shared by the scale and capacity builders. It takes group number groupIndex of pair pairIndex +
// 1, writes the data frame, and stores it as entry number groupIndex with Word40 = groupIndex + 1.
// Returns false if any step fails.
bool CIGMPTestPlan::addGroupEntry(UtTxEntry &entry, std::uint32_t frameSize, std::uint8_t pairIndex,
                                  std::uint16_t portIndex, std::uint32_t groupIndex, std::uint16_t stream)
{
    std::uint8_t group[4];
    if (!NextGroupAddress(group, static_cast<std::uint8_t>(pairIndex + 1), groupIndex, 1) ||
        !writeDataFrame(entry, frameSize, group, 1, false, portIndex))
        return false;
    entry.EntryNumber = groupIndex;
    entry.Word40 = static_cast<std::uint16_t>(groupIndex + 1);
    entry.StreamNumber = stream;
    return addEntry(entry);
}

std::uint16_t CIGMPTestPlan::FillGroupStreams(UtTxEntry entry, std::uint32_t frameSize,
                                              std::uint8_t pairIndex, std::uint16_t portIndex, double rate)
{
    if (!applyRate(entry, frameSize, portIndex, rate))
        return 0;
    // ScaleTrial is the number of groups in the current scale trial, with one entry per group.
    const std::uint32_t groups = ScaleTrial;
    if (groups == 0) {
        log(QStringLiteral("* No group to send to; stream not started.\n"));
        return 0;
    }
    // Unlike the other builders, this one sends the configuration before the entries and starts
    // its own table.
    if (!dataTxConfigTaken(entry))
        return 0;
    const std::uint16_t stream = g_Session.Ports[portIndex].StreamNumber;
    for (std::uint32_t g = 0; g < groups; ++g) {
        if (!addGroupEntry(entry, frameSize, pairIndex, portIndex, g, stream))
            return 0;
    }
    // Starts positions 0 to groups - 1 with the total TxFrameCount, e.g. 10 groups use positions 0
    // to 9; the != 0 turns the chassis result into 1 or 0.
    return startTable(g_Session.Ports[portIndex].Id(), 0, static_cast<std::uint16_t>(groups - 1),
                      TxFrameCount, 0) != 0;
}

// Sends one frame to each group at full rate in bursts of up to kBurstEntries frames, each started
// and waited out before the next. It checks its own ranges because FillCapacityStreams is not its
// only possible caller. Returns 1 only if every burst started.
std::uint16_t CIGMPTestPlan::FillCapacityGroupBursts(UtTxEntry entry, std::uint32_t frameSize,
                                                     std::uint8_t pairIndex, std::uint16_t portIndex,
                                                     std::uint32_t groups)
{
    if (frameSize < kMinFrameSize || frameSize > kMaxFrameSize || groups > kMaxGroupCount ||
        portIndex >= g_Session.Ports.size())
        return 0;
    // No rate is applied here: every burst runs at the full-rate gap.
    entry.Gap = kFullRateGap;
    entry.FrameLength = static_cast<std::uint16_t>(frameSize - 4);
    // One frame to each group.
    TxFrameCount = groups;
    if (!dataTxConfigTaken(entry))
        return 0;
    const UtPortId id = g_Session.Ports[portIndex].Id();
    const std::uint16_t stream = g_Session.Ports[portIndex].StreamNumber;
    std::uint32_t index = 0;
    // One call per group: thousands at the largest sizes.
    PeriodicEventPump letEventsThrough;
    // Example: 70 groups give bursts of 32, 32 and 6 frames, since index counts 0 to 31, resets,
    // and the last group ends a short burst.
    for (std::uint32_t g = 0; g < groups; ++g) {
        letEventsThrough();
        if (!addGroupEntry(entry, frameSize, pairIndex, portIndex, g, stream))
            return 0;
        // The last group always ends a burst, so the frames of a final short burst are still sent.
        if (index == kBurstEntries - 1 || g == groups - 1) {
            // A refused burst leaves its groups without their frame: the count would rest on it.
            if (startTable(id, 0, static_cast<std::uint16_t>(index), index + 1, 1) == 0)
                return 0;
            // A new start would replace the burst: it goes out whole before the next block, and the
            // last one before the counters are read.
            if (!hardwareSkipped())
                WaitPumpingAbortable(burstMilliseconds(entry, index + 1));
            // index restarts at 0 after a burst, and each burst starts table positions 0 to index.
            index = 0;
        } else {
            ++index;
        }
    }
    return 1;
}

// Copies the count of the last fill to every source port with this record's Id. It must run before
// the next fill, because applyRate resets TxFrameCount.
void CIGMPTestPlan::copyTxFrameCount(const UtPortRecord &record)
{
    for (UtTestPort &source : SourcePorts) {
        if (source.Id == record.Id())
            source.TxFrames = TxFrameCount;
    }
}

// Builds and sends capacity bursts from every source port of each selected pair. A port that fails
// sets the result to 0 but does not stop the other ports. A failed port's TxFrames is left
// unchanged.
std::uint16_t CIGMPTestPlan::FillCapacityStreams(std::uint32_t frameSize, std::uint32_t groups)
{
    // Demo mode reports success without building anything.
    if (demoMode())
        return 1;
    if (frameSize < kMinFrameSize || frameSize > kMaxFrameSize || groups > kMaxGroupCount) {
        log(QString::asprintf("* Frame size %u or %u groups out of range; no burst built.\n", frameSize,
                              groups));
        return 0;
    }
    std::uint16_t result = 1;
    for (std::uint8_t k = 0; k < kMaxTestPairs; ++k) {
        if (PairSelected[k] != 1)
            continue;
        for (std::size_t r = 0; r < g_Session.Ports.size(); ++r) {
            const UtPortRecord &record = g_Session.Ports[r];
            // SourcePair is 1-based while k is 0-based. With the demo inventory, every port is
            // skipped.
            if (record.SourcePair != k + 1 || g_Session.DemoHardware)
                continue;
            UtTxEntry entry;
            if (!buildDataEntry(entry, r, frameSize, k) ||
                !FillCapacityGroupBursts(entry, frameSize, k, static_cast<std::uint16_t>(r), groups)) {
                result = 0;
                continue;
            }
            copyTxFrameCount(record);
        }
    }
    return result;
}

bool CIGMPTestPlan::trafficFrameSizeUsable(std::uint32_t frameSize) const
{
    if (frameSize >= kMinFrameSize && frameSize <= kMaxFrameSize)
        return true;
    log(QString::asprintf("* Frame size %u is outside %u-%u; traffic not started.\n", frameSize,
                          kMinFrameSize, kMaxFrameSize));
    return false;
}

bool CIGMPTestPlan::buildDataEntry(UtTxEntry &entry, std::size_t recordIndex, std::uint32_t frameSize,
                                   std::uint8_t pairIndex) const
{
    // Fills every byte with 0xFF, so fields that the two builders do not set stay all ones.
    std::memset(&entry, 0xFF, sizeof entry);
    const auto portIndex = static_cast<std::uint16_t>(recordIndex);
    // The cast on the line above is used only after this range check, because && short-circuits.
    return recordIndex <= UINT16_MAX && BuildFrameTemplate(entry, portIndex) &&
           BuildMulticastDataFrame(entry, frameSize, pairIndex, portIndex);
}

// Starts every source port with one global call, after the streams are built. TrafficStartRefused
// becomes true only when the streams were all built and the global start was refused. This keeps a
// chassis refusal apart from earlier failures.
std::uint16_t CIGMPTestPlan::startSourcePorts(std::uint16_t result)
{
    TrafficStartRefused = false;
    if (stopRequested())
        return 0;
    // The time is taken before the start call, so it marks when traffic was asked for, not when it
    // began.
    TrafficStartAsked = WaitClock::timeLine();
    if (GlobalStartTx(PortMask(SourcePorts)) == 0) {
        TrafficStartRefused = result != 0;
        return 0;
    }
    return result;
}

// Builds and starts each selected pair's source streams according to TestType, then starts all
// source ports together. A stop request returns 0 at any pair or port. Failures set the result to
// 0, but the loop goes on to the other ports.
std::uint16_t CIGMPTestPlan::StartTestPairTraffic(std::uint32_t frameSize)
{
    if (demoMode()) {
        TrafficStartAsked = WaitClock::timeLine();
        return 1;
    }
    if (!trafficFrameSizeUsable(frameSize))
        return 0;
    std::uint16_t result = 1;
    for (std::uint8_t s = 0; s < kMaxTestPairs; ++s) {
        if (stopRequested())
            return 0;
        if (PairSelected[s] != 1)
            continue;
        for (std::size_t r = 0; r < g_Session.Ports.size(); ++r) {
            if (stopRequested())
                return 0;
            // The record is copied by value.
            const UtPortRecord record = g_Session.Ports[r];
            if (record.SourcePair != s + 1 || g_Session.DemoHardware)
                continue;
            const auto portIndex = static_cast<std::uint16_t>(r);
            UtTxEntry entry;
            if (!buildDataEntry(entry, r, frameSize, s)) {
                result = 0;
                continue;
            }
            const UtPortId id = record.Id();
            const auto logTransmit = [&] {
                log(QString::asprintf(
                    "* Source Port of Test Pair - %d ( %3d, %2d, %d) Transmit packet  ==>   %" PRIu64 "\n", s,
                    id.CID, id.BID, id.PID, TxFrameCount));
            };
            switch (TestType) {
            case TestMixClass:
                // Mix-class runs use the two-entry table, started over positions 0 to 1.
                if (FillTestPairStreams(entry, frameSize, s, portIndex, CurrentRate)) {
                    WaitPumpingAbortable(500ms);
                    logTransmit();
                    if (startTable(id, 0, 1, TxFrameCount, 0) == 0)
                        result = 0;
                } else if (TxFrameCount > 0) {
                    // Frames to send, and a stream the chassis did not take.
                    result = 0;
                }
                break;
            case TestScale:
                // The scale builder starts its own table, so only a failure with frames to send
                // counts.
                if (!FillGroupStreams(entry, frameSize, s, portIndex, CurrentRate) && TxFrameCount > 0)
                    result = 0;
                break;
            default:
                // Runs for every test type other than mix class and scale, each with a one-entry
                // table; only aggregate runs log the count.
                if (FillSourceStreams(entry, frameSize, portIndex, CurrentRate)) {
                    WaitPumpingAbortable(500ms);
                    if (TestType == TestAggregate)
                        logTransmit();
                    if (startTable(id, 0, 0, TxFrameCount, 0) == 0)
                        result = 0;
                } else if (TxFrameCount > 0) {
                    result = 0;
                }
                break;
            }
            // Recorded even after a failure, so a rate that sends nothing leaves the source port
            // at 0.
            copyTxFrameCount(record);
        }
    }
    return startSourcePorts(result);
}

// Like StartTestPairTraffic, but walks the source port list and builds the pair's streams only in
// source-filter runs. SourceFilterGroup is set before the demo check, so demo runs record it too.
std::uint16_t CIGMPTestPlan::StartSourcePortTraffic(std::uint32_t frameSize, std::uint8_t pairNumber)
{
    SourceFilterGroup = pairNumber;
    if (demoMode()) {
        TrafficStartAsked = WaitClock::timeLine();
        return 1;
    }
    if (!trafficFrameSizeUsable(frameSize))
        return 0;
    std::uint16_t result = 1;
    for (UtTestPort &source : SourcePorts) {
        if (stopRequested())
            return 0;
        for (std::size_t r = 0; r < g_Session.Ports.size(); ++r) {
            if (stopRequested())
                return 0;
            if (g_Session.Ports[r].Id() != source.Id || g_Session.DemoHardware)
                continue;
            const auto portIndex = static_cast<std::uint16_t>(r);
            UtTxEntry entry;
            if (!buildDataEntry(entry, r, frameSize, pairNumber)) {
                result = 0;
                continue;
            }
            // One entry is built, so the table starts that one entry only.
            if (TestType == TestSourceFilter && FillSourceStreams(entry, frameSize, portIndex, CurrentRate)) {
                WaitPumpingAbortable(500ms);
                log(QString::asprintf("* Source Port ( %3d, %2d, %d) Transmit packet  ==>   %" PRIu64 "\n",
                                      source.Id.CID, source.Id.BID, source.Id.PID, TxFrameCount));
                if (startTable(source.Id, 0, 0, TxFrameCount, 0) == 0)
                    result = 0;
            } else if (TestType == TestSourceFilter && TxFrameCount > 0) {
                // In source-filter runs, a failed build counts only when there were frames to
                // send.
                result = 0;
            }
            // In source-filter runs, this is the count the fill just set, or 0 after a rejected
            // rate.
            source.TxFrames = TxFrameCount;
        }
    }
    return startSourcePorts(result);
}

// Returns 1 when the global stop for all source ports is accepted.
std::uint16_t CIGMPTestPlan::StopAllTx()
{
    return GlobalStopTx(PortMask(SourcePorts)) != 0 ? 1 : 0;
}
