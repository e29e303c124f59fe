// What the program has joined on the device under test, as the device keeps it: every membership whose
// IGMP report the chassis accepted to send (the port, its VLAN, the group and, for an IGMPv3 report, its
// filter mode and sources), until a leave the device takes ends it or the device's membership time-out
// drops it. The test plan notes each report and leave as the chassis accepts it; what the record still
// holds at the end of a test is left, and what cannot be left (or after a loss) is what the device keeps.
//
// The device is modelled as RFC 2236 section 5 and RFC 3376 section 7.3.2 have it: a group (in its VLAN)
// for which an IGMPv1 report went out within the membership interval takes no leave (an IGMPv2 leave, an
// IGMPv3 record that admits no source), and reads an IGMPv3 EXCLUDE record as excluding no source. A
// membership lasts the membership interval after its last report. The program cannot read the device's
// own interval: the RFCs' default stands for it. Times are on the waits' time line (WaitClock).
//
// A device may take fewer reports than it was sent (a full group table): of the groups a many-group join
// reported, all but as many as a judged trial has shown the device forwarding every group of may have
// been ignored. So of the groups the many-group joins hold, those beyond what each join may have had
// ignored are sure to be held, never more than the trial showed (which of them, the record cannot tell,
// so it counts the ones with the fewest memberships), and what is told of the others is an upper bound.
//
// What a Join/Leave trial measured overrides what the record inferred. A join measured shows that the
// device held no membership of the group at the port before it went out. Long before the record's time-out
// of it, that shows the device lost what the record holds of the group (as a restart of the device loses
// it all), not only at that port. Otherwise a conforming device keeps the membership an IGMPv1 report made
// at least as long as any IGMPv1 report of the group sent with it or before holds the group, so none of
// those holds it any more. A leave measured shows that the device no longer holds
// the membership and took a leave of the group, so no IGMPv1 report of it before then holds it. Of a group
// kept past a restart, each port whose membership of it was kept is taken as having sent an IGMPv1 report
// as late as it may have.
//
// A report or leave whose start the chassis did not answer (the connection broke after the request) may or
// may not have gone out: the membership it may have made or ended is held, as unsure.
#pragma once

#include "engine/MembershipsLeft.h"
#include "platform/kvapi/KvAPI.h"

#include <QString>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

class MembershipRecord
{
public:
    // The RFCs' default membership interval: robustness 2 times the query interval of 125 s, plus the
    // query response interval of 10 s. It is also how long a group stays in IGMPv1 compatibility after
    // its last IGMPv1 report.
    static constexpr std::chrono::seconds kMembershipInterval{260};

    struct Membership
    {
        UtPortId Port{};
        // The 802.1Q tag control of its report, when the report was tagged: its VLAN, and the tag its
        // leave carries.
        bool Tagged = false;
        std::uint16_t TagControl = 0;
        // The group, host order.
        std::uint32_t Group = 0;
        // The IGMP version of its last report: 1, 2 or 3.
        std::uint8_t Version = 0;
        // IGMPv3: true when only the sources are admitted, false when all but them are.
        bool Include = false;
        std::vector<std::uint32_t> Sources;
        // When its last report went out, on the waits' time line.
        std::chrono::milliseconds LastReport{0};
        // Made by a many-group join (and refreshed by none other since): the device may not have taken it.
        bool ManyGroupJoin = false;
        // Made by a report, or ended perhaps by a leave, that the chassis did not answer for (the connection
        // broke after the request): it may or may not be held.
        bool Unconfirmed = false;

        // The VLAN the device keeps it in: the tag's, or the port's default VLAN (1) for an untagged or
        // priority-tagged report.
        std::uint16_t Vlan() const;
    };

    // The chassis accepted to send `frame` (an Ethernet frame of `length` bytes) from the port, now: an
    // IGMP report or leave in it changes the memberships as the device takes it in. A report joins its
    // group (or refreshes the membership); a leave, and an IGMPv3 record that admits no source, ends it
    // unless an IGMPv1 report holds the group. Any other frame changes nothing.
    // `unanswered`: the chassis did not answer whether it sent the frame; a report may then have joined and
    // a leave may have ended the membership, and what the record holds of them is unsure (an IGMPv1 report
    // is taken as sent, so that no leave is skipped for too short a time).
    void NoteSent(UtPortId port, const std::uint8_t *frame, std::size_t length, bool unanswered = false);

    // The reports noted until EndManyGroupJoins are one many-group join: each of its groups beyond the most
    // that a trial has shown the device holding may not have been taken.
    void BeginManyGroupJoins();
    void EndManyGroupJoins() { m_inManyGroupJoin = false; }
    // A judged trial has shown the device forwarding every group of the last many-group join: it holds
    // at least as many distinct groups as that join reported.
    void NoteEveryGroupForwarded();

    // A join of the port's group that went out at `sent` or later was measured: the device held no
    // membership of the group there before. Where the record's membership there before `sent` would have
    // lasted more than half the membership interval past `sent`, the device lost what the record holds of
    // the group: no membership of it last reported before `sent` is held, and no IGMPv1 report of it before
    // `sent` holds it. Otherwise no IGMPv1 report of the group that went out with the port's last one before
    // `sent`, or before it, holds the group.
    void NoteJoinMeasured(UtPortId port, std::uint32_t group, std::chrono::milliseconds sent);
    // A leave of the port's group that went out at `sent` or later was measured: the device no longer holds
    // the membership, and no IGMPv1 report of the group before `sent` holds it, as the device took a leave.
    void NoteLeaveMeasured(UtPortId port, std::uint32_t group, std::chrono::milliseconds sent);

    // What follows drops the memberships that have timed out first.
    bool IsEmpty();
    // Every membership, by port, then group.
    std::vector<Membership> Memberships();
    // Each membership in that order, without a copy of them all, and whether a leave the device takes can
    // end it now: not while an IGMPv1 report holds its group. `take` must not change the record.
    void ForEachMembership(const std::function<void(const Membership &, bool canLeave)> &take);
    // The seconds a busy dialog's bar takes to fill for a walk through the record: about what one takes at
    // the largest layout (5.12 million memberships) on a busy machine.
    static constexpr std::uint32_t kWalkBusySeconds = 1;
    // How many memberships are held, how many of them surely, how many no leave can end, and where.
    MembershipsLeft Left();

    // Until when, on the waits' time line, the device keeps the port's membership of the group (its time-out
    // after the last report); none when the record holds no such membership.
    std::optional<std::chrono::milliseconds> HeldUntil(UtPortId port, std::uint32_t group);
    // Until when, on the waits' time line, an IGMPv1 report holds the group of the port's membership, so
    // that the device ignores its leaves; none when the record holds no such membership or no IGMPv1
    // report holds its group.
    std::optional<std::chrono::milliseconds> LeavesIgnoredUntil(UtPortId port, std::uint32_t group);

    // The program's own clock, which times the device's membership time-out past a restart: the waits'
    // time line set once against the system's clock (at its first use), in milliseconds since 1970 UTC.
    static std::chrono::milliseconds ClockTimeOf(std::chrono::milliseconds timeLine);
    static std::chrono::milliseconds TimeLineOf(std::chrono::milliseconds clockTime);

    // What the record holds, as it is kept past the program's end: every membership, and the last IGMPv1
    // report of each group whose IGMPv1 compatibility still runs. Its times are clock times (ClockTimeOf).
    struct IgmpV1Group
    {
        std::uint16_t Vlan = 0;
        std::uint32_t Group = 0;
        std::chrono::milliseconds LastReport{0};
    };
    struct Kept
    {
        std::vector<Membership> Memberships;
        std::vector<IgmpV1Group> IgmpV1Groups;
    };
    Kept Keep();
    // What Keep gives, one entry at a time in its order, without a copy of it all.
    void KeepMemberships(const std::function<void(const Membership &)> &take);
    void KeepIgmpV1Groups(const std::function<void(const IgmpV1Group &)> &take);
    // Replaces all the record holds by what was kept; what has timed out since is dropped. Of the kept
    // memberships of many-group joins none is taken as sure: what a trial showed the device holding is
    // not kept.
    void Restore(const Kept &kept);
    // Restore, with what was kept given entry by entry (best in the order Keep gives it), so that it is
    // never held whole: the record holds nothing else from the start, and all of it once End is called.
    class Restoring
    {
    public:
        explicit Restoring(MembershipRecord &record);
        void Take(const Membership &membership);
        void Take(const IgmpV1Group &group);
        void End();

    private:
        MembershipRecord &m_record;
        // The kept memberships of many-group joins are one join's.
        std::uint64_t m_keptJoin = 0;
        // Its groups, as runs of consecutive groups of a VLAN (the VLAN, the first group and the last).
        std::vector<std::tuple<std::uint16_t, std::uint32_t, std::uint32_t>> m_keptJoinGroups;
        // A clock time and its time on the time line are one offset apart.
        std::chrono::milliseconds m_timeLineOffset{0};
    };
    // The chassis whose device the record is of (ChassisIdentity); empty until a run names it.
    QString Chassis;

private:
    using Key = std::tuple<std::uint16_t, std::uint8_t, std::uint8_t, std::uint32_t>;
    using GroupKey = std::pair<std::uint16_t, std::uint32_t>; // (VLAN, group), as the device keys them
    struct Held
    {
        Membership membership;
        // The many-group join that last reported it; 0 for none.
        std::uint64_t manyGroupJoin = 0;
        // When the port's last IGMPv1 report of the group that may hold it went out (kept past a restart:
        // as late as it may have); none when no such report may.
        std::optional<std::chrono::milliseconds> igmpV1Report;
        // When the port's report before its last went out; none when its last made the membership.
        std::optional<std::chrono::milliseconds> reportBefore;
    };
    static Key keyOf(UtPortId port, std::uint32_t group) { return {port.CID, port.BID, port.PID, group}; }
    static GroupKey groupKeyOf(const Membership &membership) { return {membership.Vlan(), membership.Group}; }
    using IgmpV1Holds = std::map<GroupKey, std::chrono::milliseconds>;
    class IgmpV1Walk;
    void join(Membership membership);
    void leave(const Membership &membership, bool unanswered);
    bool heldByIgmpV1(const GroupKey &group) const;
    // How many groups (in their VLANs) have each number of the memberships `counted` takes (at [n], those
    // with n), without a copy of the memberships.
    template <typename Counted> std::vector<std::size_t> groupsByMemberships(Counted counted) const;
    // Each held membership in the record's order, and whether a leave can end it now.
    template <typename Take> void forEachHeld(Take take);
    // `visit` takes each membership of the group in turn (by port), and may erase it: one lookup a port
    // finds them, where a walk through the record would take all of its memberships.
    template <typename Visit> void forEachMembershipOfGroup(const GroupKey &group, Visit visit);
    // The IGMPv1 reports of the group that went out before `before` hold it no more.
    void forgetIgmpV1Reports(const GroupKey &group, std::chrono::milliseconds before);
    // A membership or an IGMPv1 compatibility noted at `at` times out at `at` plus the interval.
    void noteTimeOut(std::chrono::milliseconds at);
    void dropExpired();

    std::map<Key, Held> m_memberships;
    // The last IGMPv1 report of each group whose IGMPv1 compatibility still runs.
    IgmpV1Holds m_lastIgmpV1Report;
    std::uint64_t m_manyGroupJoins = 0;
    bool m_inManyGroupJoin = false;
    // The most distinct groups a judged trial has shown the device holding.
    std::size_t m_groupsShownHeld = 0;
    // How many distinct groups each many-group join that still holds a membership reported.
    std::map<std::uint64_t, std::size_t> m_groupsReported;
    // The distinct groups the last many-group join reported: only its count grows.
    std::set<GroupKey> m_lastJoinGroups;
    // Nothing held times out before it, so that reading the record walks it only when something may have
    // (thousands of joins are noted one by one).
    std::chrono::milliseconds m_nothingTimesOutBefore = std::chrono::milliseconds::max();
};
