// IGMP joins and leaves of the test ports: through the transmit table or as single frames.
#include "engine/IGMPTestPlan.h"

#include "engine/LanguageText.h"
#include "engine/PeriodicEventPump.h"
#include "engine/PlanHostCalls.h"
#include "engine/PlanLineRates.h"
#include "engine/PlanPortLookup.h"
#include "engine/PlanWireFormat.h"
#include "engine/WaitClock.h"
#include "platform/kvapi/KvClient.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>

using namespace std::chrono_literals;

using namespace TestPlanSupport;

namespace {

constexpr std::uint32_t kJoin = 0;
constexpr std::uint32_t kLeave = 1;
constexpr std::uint32_t kBatchEntries = 32;

UtNicModeSettings nicSettings(const UtPortId &port, const UtPortRecord &record)
{
    UtNicModeSettings settings{};
    settings.Port = {port.CID, port.BID, port.PID};
    settings.Word6 = 16;
    settings.Word8 = 96;
    std::memset(settings.DestMac, 0xFF, 6);
    std::memcpy(settings.PortMac, record.MAC, 6);
    return settings;
}

// The port set to send single frames; false when the chassis refused (or did not answer).
bool setNicMode(const UtPortId &port, const UtPortRecord &record)
{
    return Kv_TQModule_NICModeSet(port.CID, port.BID, port.PID, nicSettings(port, record)) != 0;
}

// A host that the batch senders and the per-port leaves pass over: the Capacity monitor port.
bool excludedHost(const UtTestPort &port)
{
    return port.Monitor != 0;
}

// The table bursts a sender started, which nothing may cut short: a stop of all traffic (the next batch's,
// or the one that follows a stopped test) or a new start on the port before a burst has ended keeps its
// last frames from going out, while the record holds them as sent. The sender waits for the last burst's
// end before it returns, on every way out, a Stop or not: a burst takes milliseconds. A chassis that is
// gone cannot stop them any more: what it started runs on there, and nothing waits for it.
class StartedTableBursts
{
public:
    StartedTableBursts() = default;
    StartedTableBursts(const StartedTableBursts &) = delete;
    StartedTableBursts &operator=(const StartedTableBursts &) = delete;
    ~StartedTableBursts() { waitForTheirEnd(); }

    // A burst the chassis accepted to start just now.
    void started(std::uint32_t burstMs)
    {
        m_end = std::max(m_end, WaitClock::current().now() + std::chrono::milliseconds(burstMs));
    }
    void waitForTheirEnd() const
    {
        const std::chrono::milliseconds left = m_end - WaitClock::current().now();
        if (left.count() > 0 && !chassisGone())
            WaitPumping(static_cast<std::uint32_t>(left.count()));
    }

private:
    std::chrono::milliseconds m_end{0};
};

void logLeaveAndWait()
{
    if (chassisGone())
        return;
    log(QStringLiteral("* Leave Group...\n\n"));
    WaitPumpingAbortable(5s);
}

} // namespace

bool CIGMPTestPlan::buildIgmpEntry(UtTxEntry &entry, const UtTestPort &port, std::uint32_t message,
                                   std::uint32_t side, std::uint8_t step, std::uint32_t groupIndex) const
{
    std::memset(&entry, 0, sizeof entry);
    if (!recordOf(port) || !BuildFrameTemplate(entry, port.PortIndex))
        return false;
    return BuildIgmpFrame(entry, message, side, port.PortIndex, step, groupIndex);
}

void CIGMPTestPlan::noteSent(const UtTestPort &port, const std::uint8_t *frame, std::size_t length)
{
    Joined.NoteSent(port.Id, frame, length);
}

void CIGMPTestPlan::noteIfUnanswered(const UtPortId &port, const std::uint8_t *frame, std::size_t length)
{
    if (KvClient::instance().lastCallUnanswered())
        Joined.NoteSent(port, frame, length, true);
}

std::uint16_t CIGMPTestPlan::sendIgmpByTable(const UtTestPort &port, std::uint32_t message,
                                             std::uint32_t side, std::uint32_t pauseMs,
                                             const StartWords &start, std::vector<ArmedReport> *armed)
{
    if (hardwareSkipped())
        return 1;
    UtTxEntry entry;
    if (!buildIgmpEntry(entry, port, message, side, 0, 0) || !igmpTxConfigTaken(entry))
        return 0;
    const UtPortId &id = port.Id;
    const bool added = Kv_TQModule_FillTxPkt_AddEntry(id.CID, id.BID, id.PID, entry) != 0;
    if (pauseMs)
        WaitPumpingAbortable(pauseMs);
    // A Stop makes no further membership; the leaves still go out.
    if (message == kJoin && stopRequested())
        return 0;
    const bool started =
        Kv_TQModule_StartTxPkt(id.CID, id.BID, id.PID,
                               startBlock(id, start.first, start.last, start.count, start.final)) != 0;
    const std::size_t length = std::min<std::size_t>(entry.FrameLength, sizeof entry.Frame);
    if (added && !started && start.final != 0)
        noteIfUnanswered(id, entry.Frame, length);
    if (added && started) {
        const std::uint32_t burstMs = burstMilliseconds(entry, start.count);
        if (start.final != 0) {
            noteSent(port, entry.Frame, length);
            StartedTableBursts burst;
            burst.started(burstMs);
            burst.waitForTheirEnd();
        } else if (armed) {
            armed->push_back({&port, std::vector<std::uint8_t>(entry.Frame, entry.Frame + length), burstMs});
        }
    }
    return added && started ? 1 : 0;
}

bool CIGMPTestPlan::startArmedReports(const std::vector<ArmedReport> &armed)
{
    if (GlobalStartTx(AllTestPortsMask()) == 0) {
        for (const ArmedReport &report : armed)
            noteIfUnanswered(report.port->Id, report.frame.data(), report.frame.size());
        // The refused reports would stay armed on the chassis, and a later global start (the next
        // traffic) would send them unrecorded: they are disarmed. (Without any, the ports may still
        // send the joins they started.)
        if (!armed.empty())
            GlobalStopTx(AllTestPortsMask());
        return false;
    }
    StartedTableBursts bursts;
    for (const ArmedReport &report : armed) {
        noteSent(*report.port, report.frame.data(), report.frame.size());
        bursts.started(report.burstMs);
    }
    return true;
}

bool CIGMPTestPlan::sendNicFrame(const UtPortId &port, const UtTxEntry &entry, std::uint32_t copyBytes)
{
    UtNicSendBlock block;
    std::memset(&block, 0xFF, sizeof block);
    block.Port = {port.CID, port.BID, port.PID};
    block.FrameLength = entry.FrameLength;
    // Never fewer bytes than the frame holds (a Source Filter report may outgrow the usual copy).
    const std::size_t copied = std::max<std::size_t>(copyBytes, entry.FrameLength + 4u);
    std::memcpy(block.Frame, entry.Frame, std::min(copied, sizeof block.Frame));
    if (Kv_TQModule_NICModeSend(port.CID, port.BID, port.PID, block) == 0) {
        noteIfUnanswered(port, block.Frame, std::min<std::size_t>(block.FrameLength, sizeof block.Frame));
        return false;
    }
    Joined.NoteSent(port, block.Frame, std::min<std::size_t>(block.FrameLength, sizeof block.Frame));
    return true;
}

bool CIGMPTestPlan::sendIgmpByNic(const UtTestPort &port, std::uint32_t message, std::uint32_t side,
                                  std::uint8_t step, std::uint32_t groupIndex, std::uint32_t copyBytes)
{
    // A port without a frame to send (logged as it was built) sends none, and nothing was refused.
    const UtPortRecord *record = recordOf(port);
    UtTxEntry entry;
    if (hardwareSkipped() || !record || !buildIgmpEntry(entry, port, message, side, step, groupIndex))
        return true;
    // A frame whose transmit configuration the chassis refused is not sent: told by the caller, as a
    // refused join or leave.
    if (!igmpTxConfigTaken(entry))
        return false;
    // A chassis that refused the mode may send the frame otherwise, or not at all: none is sent.
    if (!setNicMode(port.Id, *record)) {
        failureStatus("Stat_Set_Nic_Mode_Fail");
        return false;
    }
    return sendNicFrame(port.Id, entry, copyBytes);
}

std::uint16_t CIGMPTestPlan::SendJoinPerPort()
{
    if (demoMode())
        return 1;
    std::uint16_t result = 1;
    for (const UtTestPort &port : HostPorts)
        result &= sendIgmpByTable(port, kJoin, AsHost, 500, {0, 0, 5, 1});
    for (const UtTestPort &port : SourcePorts)
        result &= sendIgmpByTable(port, kJoin, AsSource, 500, {0, 0, 5, 1});
    return result;
}

std::uint16_t CIGMPTestPlan::SendJoinNicLatency()
{
    if (demoMode())
        return 1;
    for (const auto &[list, side] : {std::pair{&HostPorts, AsHost}, std::pair{&SourcePorts, AsSource}}) {
        for (const UtTestPort &port : *list) {
            if (!sendIgmpByNic(port, kJoin, side, 0, 0, 64))
                return 0;
        }
    }
    return 1;
}

// The first `clients` hosts (list order) of each source's pair, source by source: the members of an
// Aggregate step, whom its joins make members and its leaves take out again.
static std::vector<const UtTestPort *> aggregateClients(const CIGMPTestPlan &plan, std::uint8_t clients)
{
    std::vector<const UtTestPort *> members;
    for (const UtTestPort &source : plan.SourcePorts) {
        const UtPortRecord *sourceRecord = g_Session.RecordOf(source);
        if (!sourceRecord)
            continue;
        const std::uint8_t pair = sourceRecord->SourcePair;
        unsigned joined = 0;
        for (const UtTestPort &host : plan.HostPorts) {
            if (joined >= clients)
                break;
            if (!IsHostOfPair(host, pair))
                continue;
            ++joined;
            members.push_back(&host);
        }
    }
    return members;
}

// Joins of the step's clients, then of the sources; false once a Stop came or a join ended them.
static bool forEachAggregateJoin(const CIGMPTestPlan &plan, std::uint8_t clients,
                                 const std::function<bool(const UtTestPort &, std::uint32_t)> &join)
{
    for (const UtTestPort *host : aggregateClients(plan, clients)) {
        if (stopRequested() || !join(*host, 1))
            return false;
    }
    for (const UtTestPort &source : plan.SourcePorts) {
        if (stopRequested() || !join(source, 0))
            return false;
    }
    return true;
}

std::uint16_t CIGMPTestPlan::SendJoinAggregate(std::uint8_t clients)
{
    if (demoMode())
        return 1;
    // A chassis that refused the stop may still send a table started before: a frame added to it now
    // could go out unrecorded, so none is.
    if (GlobalStopTx(AllTestPortsMask()) == 0)
        return 0;
    std::uint16_t result = 1;
    std::vector<ArmedReport> armed;
    const bool completed =
        forEachAggregateJoin(*this, clients, [&](const UtTestPort &port, std::uint32_t side) {
            result &= sendIgmpByTable(port, kJoin, side, 0, {0, 0, 5, 0}, &armed);
            return true;
        });
    if (!completed || !startArmedReports(armed))
        return 0;
    return result;
}

std::uint16_t CIGMPTestPlan::SendJoinNicAggregate(std::uint8_t clients)
{
    if (demoMode())
        return 1;
    const bool completed =
        forEachAggregateJoin(*this, clients, [&](const UtTestPort &port, std::uint32_t side) {
            return sendIgmpByNic(port, kJoin, side, 0, 0, 64);
        });
    return completed ? 1 : 0;
}

std::uint16_t CIGMPTestPlan::manyGroupJoins(const std::function<std::uint16_t()> &send)
{
    // Only Scaled Group and Capacity join more groups than a device's table may hold.
    const bool mayOverflow = TestType == TestScale || TestType == TestCapacity;
    if (mayOverflow)
        Joined.BeginManyGroupJoins();
    const std::uint16_t result = send();
    if (mayOverflow)
        Joined.EndManyGroupJoins();
    return result;
}

std::uint16_t CIGMPTestPlan::SendJoinNic(std::uint32_t groups)
{
    return manyGroupJoins([this, groups] { return sendJoinsByNic(groups); });
}

std::uint16_t CIGMPTestPlan::sendJoinsByNic(std::uint32_t groups)
{
    if (demoMode())
        return 1;
    if (groups > kMaxGroupCount) {
        log(QString::asprintf("* %u groups are more than %u, no join sent.\n", groups, kMaxGroupCount));
        return 0;
    }
    for (std::uint32_t g = 0; g < groups; ++g) {
        if (stopRequested())
            return 0;
        for (const auto &[list, side] : {std::pair{&SourcePorts, AsSource}, std::pair{&HostPorts, AsHost}}) {
            for (const UtTestPort &port : *list) {
                if (stopRequested() || !sendIgmpByNic(port, kJoin, side, 1, g, 64))
                    return 0;
            }
        }
    }
    return 1;
}

std::uint16_t CIGMPTestPlan::sendBatches(std::uint32_t groups, std::uint32_t message, bool stoppable)
{
    if (groups > kMaxGroupCount) {
        log(QString::asprintf("* %u groups are more than %u, nothing sent.\n", groups, kMaxGroupCount));
        return 0;
    }
    std::uint16_t result = 1;
    std::uint32_t k = 0;
    const auto pause = [stoppable](std::uint32_t ms) {
        stoppable ? WaitPumpingAbortable(ms) : WaitPumping(ms);
    };
    // The batch's frames each port's table took, noted once the port's start is accepted: the joins go
    // out at their start, the leaves are armed for the global start and noted when it is accepted.
    std::map<const UtTestPort *, std::vector<std::vector<std::uint8_t>>> added;
    std::vector<ArmedReport> armed;
    // Every burst is out before the next batch's global stop, and before any return: a Stop ends the
    // joins between two ports' starts, never inside a burst.
    StartedTableBursts bursts;
    // A batch is thousands of calls at the largest sizes.
    PeriodicEventPump letEventsThrough;
    for (std::uint32_t g = 0; g < groups; ++g) {
        if ((stoppable && stopRequested()) || chassisGone())
            return 0;
        // A chassis that refused the batch's opening stop may still send a table started before: a frame
        // added to it now could go out unrecorded, so none is.
        if (k == 0 && GlobalStopTx(AllTestPortsMask()) == 0)
            return 0;
        const bool batchEnds = k == kBatchEntries - 1 || g == groups - 1;
        for (const auto &[list, side] : {std::pair{&SourcePorts, AsSource}, std::pair{&HostPorts, AsHost}}) {
            for (const UtTestPort &port : *list) {
                letEventsThrough();
                if (stoppable && stopRequested())
                    return 0;
                if ((side == AsHost && excludedHost(port)) || hardwareSkipped())
                    continue;
                UtTxEntry entry;
                if (!buildIgmpEntry(entry, port, message, side, 1, g) || !igmpTxConfigTaken(entry)) {
                    result = 0;
                    continue;
                }
                entry.Word40 = static_cast<std::uint16_t>(k + 1);
                entry.StreamNumber = static_cast<std::uint16_t>(k);
                const UtPortId &id = port.Id;
                if (Kv_TQModule_FillTxPkt_AddEntry(id.CID, id.BID, id.PID, entry) == 0)
                    result = 0;
                else
                    added[&port].emplace_back(
                        entry.Frame,
                        entry.Frame + std::min<std::size_t>(entry.FrameLength, sizeof entry.Frame));
                if (batchEnds) {
                    pause(50);
                    if (stoppable && stopRequested())
                        return 0;
                    const std::uint16_t final = message == kJoin ? 1 : 0;
                    const std::uint32_t burstMs = burstMilliseconds(entry, k + 1);
                    if (Kv_TQModule_StartTxPkt(
                            id.CID, id.BID, id.PID,
                            startBlock(id, 0, static_cast<std::uint16_t>(k), k + 1, final)) == 0) {
                        result = 0;
                        if (final != 0)
                            for (const std::vector<std::uint8_t> &frame : added[&port])
                                noteIfUnanswered(id, frame.data(), frame.size());
                    } else {
                        if (final != 0)
                            bursts.started(burstMs);
                        for (std::vector<std::uint8_t> &frame : added[&port]) {
                            if (final != 0)
                                noteSent(port, frame.data(), frame.size());
                            else
                                armed.push_back({&port, std::move(frame), burstMs});
                        }
                    }
                    added.erase(&port);
                }
            }
        }
        if (batchEnds) {
            if (!startArmedReports(armed))
                result = 0;
            armed.clear();
            added.clear(); // a port that built no frame at the batch's end started nothing
            // The next batch opens with a global stop and the caller goes on to its traffic: the reports
            // of this batch are all sent first.
            bursts.waitForTheirEnd();
            k = 0;
        } else {
            ++k;
        }
    }
    return result;
}

std::uint16_t CIGMPTestPlan::SendJoinAll(std::uint32_t groups)
{
    return manyGroupJoins([this, groups] { return sendBatches(groups, kJoin, true); });
}

std::uint16_t CIGMPTestPlan::SendLeaveAll(std::uint32_t groups)
{
    const std::uint16_t result = sendBatches(groups, kLeave, false);
    if (groups == 0 || groups > kMaxGroupCount)
        return result;
    logLeaveAndWait();
    return result;
}

std::uint16_t CIGMPTestPlan::SendV3ReportNic(std::uint32_t operation)
{
    if (demoMode())
        return 1;
    const std::uint32_t copyBytes = operation == kJoin ? std::max<std::uint32_t>(V3ReportSize, 64) : 64;
    std::uint16_t result = 1;
    for (const auto *list : {&HostPorts, &SourcePorts}) {
        for (const UtTestPort &port : *list) {
            // The leaves go out whole after a Stop too (no membership of a test outlives it), but not to
            // a chassis that is gone.
            if ((operation == kJoin && stopRequested()) || chassisGone())
                return 0;
            if (sendIgmpByNic(port, operation, AsHost, 0, 0, copyBytes))
                continue;
            // A refused report ends the joins there; the other ports' leaves still go out.
            if (operation == kJoin)
                return 0;
            result = 0;
        }
    }
    return result;
}

bool CIGMPTestPlan::sendTimestamped(const UtTestPort &port, std::uint32_t message, std::uint32_t side)
{
    const UtPortRecord *record = recordOf(port);
    if (!record || hardwareSkipped())
        return true;
    // A new measurement of the port: no stamp of an earlier one may stand in for its answer.
    const int hw = hardwareIndex(port.Id);
    if (hw >= 0 && static_cast<std::size_t>(hw) < g_Session.DelayStamps.size())
        g_Session.DelayStamps[hw].TxStamp = 0;
    const UtPortId &id = port.Id;
    if (!setNicMode(id, *record)) {
        failureStatus("Stat_Set_Nic_Mode_Fail");
        return false;
    }
    UtNicSendBlock block;
    std::memset(&block, 0xFF, sizeof block);
    block.Port = {id.CID, id.BID, id.PID};
    block.FrameLength = 60;
    UtTxEntry entry;
    if (!buildIgmpEntry(entry, port, message, side, 0, 0))
        return true;
    if (!igmpTxConfigTaken(entry)) {
        failureStatus(message == kJoin ? "Stat_Send_Join_Fail" : "Stat_Send_Leave_Fail");
        return false;
    }
    std::memcpy(block.Frame, entry.Frame, 504);
    // The delays are measured from these messages' transmit time stamps: a message or a stamp the chassis
    // refused is a failed step, and no delay is measured without it.
    if (Kv_TQModule_NICModeSetTimestampCaptureNo(id.CID, id.BID, id.PID, 1) == 0) {
        failureStatus("Stat_Send_Timestamp_Fail");
        return false;
    }
    if (Kv_TQModule_NICModeSend(id.CID, id.BID, id.PID, block) == 0) {
        noteIfUnanswered(id, block.Frame, block.FrameLength);
        failureStatus(message == kJoin ? "Stat_Send_Join_Fail" : "Stat_Send_Leave_Fail");
        return false;
    }
    noteSent(port, block.Frame, block.FrameLength);
    if (Kv_TQModule_NICModeGetTimestampCap(id.CID, id.BID, id.PID) == 0) {
        failureStatus("Stat_Send_Timestamp_Fail");
        return false;
    }
    return true;
}

bool CIGMPTestPlan::SendJoinTimestamped(const UtTestPort &port, std::uint32_t list)
{
    return sendTimestamped(port, kJoin, list == 0 ? AsSource : AsHost);
}

bool CIGMPTestPlan::SendLeaveTimestamped(const UtTestPort &port)
{
    return sendTimestamped(port, kLeave, AsHost);
}

std::uint16_t CIGMPTestPlan::SendTimestampedJoinsFromSources()
{
    if (demoMode())
        return 1;
    for (const UtTestPort &port : SourcePorts) {
        if (!SendJoinTimestamped(port, 0))
            return 0;
    }
    return 1;
}

std::uint16_t CIGMPTestPlan::SendTimestampedJoinsFromHosts()
{
    if (demoMode())
        return 1;
    for (const UtTestPort &port : HostPorts) {
        if (!SendJoinTimestamped(port, 1))
            return 0;
    }
    return 1;
}

std::uint16_t CIGMPTestPlan::SendTimestampedLeavesFromHosts()
{
    if (demoMode())
        return 1;
    for (const UtTestPort &port : HostPorts) {
        if (stopRequested() || !SendLeaveTimestamped(port))
            return 0;
    }
    return 1;
}

std::uint16_t CIGMPTestPlan::SendLeavePerPort()
{
    if (IgmpVersion == 3 && TestType == TestSourceFilter)
        return SendV3ReportNic(kLeave);
    if (demoMode())
        return 1;
    if (chassisGone())
        return 0;
    const std::uint32_t pause = IgmpVersion == 3 ? 500 : 50;
    std::uint16_t result = 1;
    for (const UtTestPort &port : SourcePorts)
        result &= sendIgmpByTable(port, kLeave, AsSource, pause, {0, 0, 1, 1});
    for (const UtTestPort &port : HostPorts) {
        if (!excludedHost(port))
            result &= sendIgmpByTable(port, kLeave, AsHost, pause, {0, 0, 1, 1});
    }
    WaitPumpingAbortable(200ms);
    return result;
}

std::uint16_t CIGMPTestPlan::LeaveGroups()
{
    if (SendLeavePerPort() == 0)
        return 0;
    logLeaveAndWait();
    return 1;
}

std::uint16_t CIGMPTestPlan::SendLeaveAggregate(std::uint8_t clients)
{
    if (demoMode())
        return 1;
    if (chassisGone())
        return 0;
    // Every port the step's joins made a member leaves: each source, and the clients of every pair.
    std::uint16_t result = 1;
    for (const UtTestPort &source : SourcePorts)
        result &= sendIgmpByTable(source, kLeave, AsSource, 50, {0, 0, 1, 1});
    for (const UtTestPort *host : aggregateClients(*this, clients))
        result &= sendIgmpByTable(*host, kLeave, AsHost, 50, {0, 0, 1, 1});
    WaitPumpingAbortable(200ms);
    logLeaveAndWait();
    return result;
}

std::uint16_t CIGMPTestPlan::LeaveRecordedMemberships(KeptMemberships kept)
{
    return leaveRecordedMemberships("Log_Leaving_Memberships", kept);
}

std::uint16_t CIGMPTestPlan::LeaveEarlierRunsMemberships()
{
    return leaveRecordedMemberships("Log_Leaving_Earlier_Memberships", KeptMemberships::Logged);
}

std::uint16_t CIGMPTestPlan::leaveRecordedMemberships(const char *leavingKey, KeptMemberships kept)
{
    if (hardwareSkipped())
        return 1;
    // Millions of memberships may be held, most of them without a leave (IGMPv1): only those to leave are
    // copied.
    bool anyHeld = false;
    std::vector<MembershipRecord::Membership> toLeave;
    std::vector<UtPortId> portsWithoutLeave;
    std::size_t withoutLeave = 0;
    EngineHost::instance().runOffTheWindowThread(
        "Busy_Checking_Memberships", MembershipRecord::kWalkBusySeconds, [&] {
            Joined.ForEachMembership([&](const MembershipRecord::Membership &membership, bool canLeave) {
                anyHeld = true;
                if (canLeave) {
                    toLeave.push_back(membership);
                    return;
                }
                // The device would ignore the leave: none is sent.
                ++withoutLeave;
                if (portsWithoutLeave.empty() || !(portsWithoutLeave.back() == membership.Port))
                    portsWithoutLeave.push_back(membership.Port);
            });
        });
    if (!anyHeld)
        return 1;
    if (chassisGone())
        return 0;
    if (withoutLeave > 0 && kept == KeptMemberships::Logged) {
        QStringList ports;
        for (const UtPortId &port : portsWithoutLeave)
            ports << portText(port);
        // Why they stay, and until when, is told with what the run leaves on the device.
        log(QStringLiteral("* ") +
            languageText("Log_Memberships_Without_Leave")
                .arg(withoutLeave)
                .arg(ports.join(QStringLiteral(", "))) +
            QLatin1Char('\n'));
    }
    if (toLeave.empty())
        return 1;
    log(QStringLiteral("* ") + languageText(leavingKey).arg(toLeave.size()) + QLatin1Char('\n'));
    // No frame of a table started before goes out after the leaves: a join still on its way would make
    // its membership again: where the chassis refused the stop, no leave is sent and the memberships stay
    // on record.
    if (GlobalStopTx(AllTestPortsMask()) == 0)
        return 0;
    std::uint16_t result = 1;
    // Thousands of memberships are thousands of calls.
    PeriodicEventPump letEventsThrough;
    // The port last set to send single frames, and whether the chassis took the mode: a port whose mode it
    // refused sends no leave, and its memberships stay on record.
    std::optional<UtPortId> modePort;
    bool modeSet = false;
    for (const MembershipRecord::Membership &membership : toLeave) {
        letEventsThrough();
        if (chassisGone())
            return 0;
        const UtPortId &id = membership.Port;
        // The port's record now: a Reconnect rebuilds the session's tables.
        const std::int32_t portIndex = FindPortRecordIndex(id.CID, id.BID, id.PID);
        UtTxEntry entry;
        if (!buildLeaveEntry(entry, membership, std::uint16_t(portIndex)) || !igmpTxConfigTaken(entry)) {
            result = 0;
            continue;
        }
        if (!modePort || !(*modePort == id)) {
            modePort = id;
            modeSet = setNicMode(id, g_Session.Ports[portIndex]);
        }
        if (!modeSet || !sendNicFrame(id, entry, 64))
            result = 0;
    }
    return result;
}
