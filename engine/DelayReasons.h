// Why Join/Leave readings are n/a: the one reason that decided each, what a measurement's n/a readings hold
// over a trial or a run, and how the log, the closing message and the status line tell them.
#pragma once

#include "engine/DelayCapture.h"
#include "platform/kvapi/KvAPI.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class MembershipRecord;

// Join/Leave measurements (the joins, or the leaves) whose reports went out after their traffic had ended,
// so that some or all of their delays read n/a: in how many trials, and when their reports went out after
// the traffic's start, from the earliest to the latest.
struct UtReportsAfterTraffic
{
    std::uint32_t Trials = 0;
    std::chrono::milliseconds FirstOut{0};
    std::chrono::milliseconds LastOut{0};
    // The test's duration, in seconds.
    std::uint32_t Duration = 0;

    void Add(const UtReportsAfterTraffic &trial)
    {
        FirstOut = Trials == 0 ? trial.FirstOut : std::min(FirstOut, trial.FirstOut);
        LastOut = Trials == 0 ? trial.LastOut : std::max(LastOut, trial.LastOut);
        Duration = trial.Duration;
        Trials += trial.Trials;
    }
};

// What decided that a reading is n/a. Those that no longer traffic would change come first.
enum class UtDelayReason : std::uint8_t
{
    // An IGMPv1 host has no leave to send: the device keeps the membership to its time-out.
    IgmpV1HasNoLeave,
    // The device ignores the leave: an IGMPv1 report holds the group.
    LeaveIgnored,
    // The program's record alone has an IGMPv1 report holding the group as the leave went out (the device
    // may have lost it since), and the leave also went out after the traffic had ended, or the device still
    // forwarded as the traffic or its capture ended.
    RecordedHoldOrLate,
    RecordedHoldOrSlower,
    // The group reached the port before its join went out: the device still held a membership of it.
    ForwardedAhead,
    // The chassis told no send time of the report.
    NoReportStamp,
    // The reports went out after the traffic had ended.
    ReportsAfterTraffic,
    // The device still had not forwarded (a join) or still forwarded (a leave) when the traffic or its
    // capture ended, though another port's report of the group measured it forwarding that group (a join)
    // or taking its leaves (a leave): its delay is longer than the traffic after the reports.
    DeviceSlower,
    // The same with no other port's report of the group measured: the device may as well have ignored the
    // reports, a join for want of room in its group table, a leave under an IGMPv1 report the program has
    // no record of, and no traffic would then measure them.
    DeviceSlowerOrIgnored,
    // No frame of the group came while the capture ran (a leave's).
    NoFrame,
    // The group stopped reaching the port before its leave went out.
    StoppedAhead,
};
inline constexpr std::size_t kDelayReasons = 11;

// What the program's record of the memberships, and the trial's other readings, tell of a port's report.
struct UtRecordedReport
{
    // The run is at IGMPv1: its hosts have no leave.
    bool IgmpV1 = false;
    // The device held the port's membership of the group when its join went out.
    bool HeldBeforeJoin = false;
    // The record had an IGMPv1 report holding the group as the leaves began to go out: the device ignored
    // the port's leave, unless the hold ended before it went out or the device lost what the record holds.
    bool LeaveIgnored = false;
    // The trial saw the device forward the group to ports before their joins went out: it still held
    // memberships of the group, as the record has it.
    bool GroupHeldSeen = false;
    // Another port's report of the group was measured in the same trial: the device forwards the group (a
    // join), or takes its leaves (a leave).
    bool GroupMeasured = false;
    // Of them, a leave that went out while the record held the group under an IGMPv1 report, long before
    // that hold ended: the device holds the group under none, whatever the record has.
    bool HoldMeasuredAway = false;
};

// The reason of a reading that is no delay: the first that holds, in the order of the reasons. A leave of
// an IGMPv1 run, and a join whose group the port held already, read n/a whatever the capture kept; so does
// a leave sent while the record held its group under an IGMPv1 report where the device was seen holding
// the group, whatever a leave sent after that hold measured. Where the record is the only ground, the
// late reports or the slower device the capture tells fit as well, and both are told; where a leave
// measured that the record had as ignored, the record is not.
UtDelayReason DelayReasonOf(DelayCapture::Kept kept, DelayCapture::Reading reading,
                            const DelayCapture::Steps &steps, const UtRecordedReport &recorded);

// A port's membership of a group whose n/a readings the run tells, and until when on the waits' time line
// it held as the record had it when it mattered: the membership the device held before the port's join
// went out (its time-out), or the IGMPv1 report's hold on the group as the port's leave went out.
struct UtHeldMembership
{
    UtPortId Port{};
    std::uint32_t Group = 0;
    std::chrono::milliseconds Until{0};
};

// The n/a readings of one measurement (the joins, or the leaves), of a trial or gathered over a run's
// trials, by the reason that decided them.
struct UtUnmeasuredDelays
{
    // How many readings each reason decided.
    std::array<std::uint32_t, kDelayReasons> Readings{};
    // When the reports that went out after the traffic did.
    UtReportsAfterTraffic AfterTraffic;
    // Where the device was slower (or ignored the reports): the least and the most the traffic and its
    // capture surely ran after the reports, over the trials.
    std::chrono::milliseconds SlowerLeast{0};
    std::chrono::milliseconds SlowerMost{0};
    // The memberships whose time the run tells: of the ports the group reached ahead of their joins, or
    // whose leaves the device ignored (or, by the record, may have).
    std::vector<UtHeldMembership> Held;

    std::uint32_t &count(UtDelayReason reason) { return Readings[std::size_t(reason)]; }
    std::uint32_t count(UtDelayReason reason) const { return Readings[std::size_t(reason)]; }
    bool Any() const;
    // How many readings a device slower than the traffic after the reports decided, or may have.
    std::uint32_t Slower() const;
    // How many readings reports sent after the traffic decided, or may have.
    std::uint32_t Late() const;
    void Add(const UtUnmeasuredDelays &trial);
};

// What is told of a measurement's n/a readings, one note a reason in the order of the reasons, in full (the
// trial's log and the closing message): what decided them, every cause that fits them, and for reports
// sent after the traffic the least Test Duration that sends them within it and how long before its end a
// leave's delay is then surely read, which a device slower than that needs more than; a longer duration is
// said to measure only a device the run saw forwarding the group. How long the memberships held stay is
// told as the record had it when they mattered, while the record still holds them and that time is ahead.
QStringList UnmeasuredDelayNotes(bool join, const UtUnmeasuredDelays &unmeasured, MembershipRecord &record);
// The status line's short form of both measurements' reasons (where both read n/a, without the figures of
// their traffic, which the closing message tells), and the Test Duration that sends every measurement's
// reports that went out after the traffic within it; empty when nothing reads n/a.
QString UnmeasuredDelaysStatus(const UtUnmeasuredDelays &joins, const UtUnmeasuredDelays &leaves,
                               MembershipRecord &record);
