#include "engine/MembershipRecord.h"

#include "engine/PlanPortLookup.h"
#include "engine/WaitClock.h"

#include <algorithm>
#include <numeric>
#include <queue>
#include <set>

namespace {

constexpr std::uint16_t kMembershipIpv4Type = 0x0800;
constexpr std::uint16_t kMembershipVlanTagType = 0x8100;
// The VLAN an untagged or priority-tagged frame belongs to: 802.1Q's default port VLAN.
constexpr std::uint16_t kMembershipDefaultVlan = 1;
constexpr std::uint8_t kMembershipIgmpProtocol = 2;
constexpr std::uint8_t kMembershipV1Report = 0x12;
constexpr std::uint8_t kMembershipV2Report = 0x16;
constexpr std::uint8_t kMembershipLeave = 0x17;
constexpr std::uint8_t kMembershipV3Report = 0x22;

std::uint16_t membershipBe16(const std::uint8_t *at)
{
    return static_cast<std::uint16_t>(at[0] << 8 | at[1]);
}

std::uint32_t membershipBe32(const std::uint8_t *at)
{
    return std::uint32_t(at[0]) << 24 | std::uint32_t(at[1]) << 16 | std::uint32_t(at[2]) << 8 | at[3];
}

// A run of consecutive groups of a VLAN: the VLAN, the first group and the last.
using MembershipGroupRun = std::tuple<std::uint16_t, std::uint32_t, std::uint32_t>;

// Adds a group of a VLAN to the runs, as the next group of the last run when it is.
void addMembershipGroup(std::vector<MembershipGroupRun> &runs, std::uint16_t vlan, std::uint32_t group)
{
    if (!runs.empty()) {
        auto &[lastVlan, first, last] = runs.back();
        if (lastVlan == vlan && last != UINT32_MAX && group == last + 1) {
            last = group;
            return;
        }
    }
    runs.emplace_back(vlan, group, group);
}

// How many distinct groups of a VLAN the runs hold, however they overlap.
std::size_t membershipDistinctGroups(std::vector<MembershipGroupRun> &runs)
{
    std::sort(runs.begin(), runs.end());
    std::size_t distinct = 0;
    // Each VLAN's groups below `covered` are counted.
    std::optional<std::uint16_t> vlan;
    std::uint64_t covered = 0;
    for (const auto &[runVlan, first, last] : runs) {
        if (runVlan != vlan) {
            vlan = runVlan;
            covered = 0;
        }
        const std::uint64_t from = std::max<std::uint64_t>(first, covered);
        const std::uint64_t end = std::uint64_t(last) + 1;
        if (end > from) {
            distinct += std::size_t(end - from);
            covered = end;
        }
    }
    return distinct;
}

} // namespace

// Looks up the IGMPv1 holds of the groups of memberships taken in the record's order: a port's consecutive
// memberships are mostly consecutive groups of its VLAN, so the hold after the last one found is looked
// at first.
class MembershipRecord::IgmpV1Walk
{
public:
    explicit IgmpV1Walk(const IgmpV1Holds &holds) : m_holds(holds), m_last(holds.end()) {}
    // The group's hold, or the end of the holds.
    IgmpV1Holds::const_iterator find(const GroupKey &group)
    {
        const auto next = m_last == m_holds.end() ? m_last : std::next(m_last);
        m_last = next != m_holds.end() && next->first == group ? next : m_holds.find(group);
        return m_last;
    }
    IgmpV1Holds::const_iterator end() const { return m_holds.end(); }

private:
    const IgmpV1Holds &m_holds;
    IgmpV1Holds::const_iterator m_last;
};

template <typename Take> void MembershipRecord::forEachHeld(Take take)
{
    dropExpired();
    const std::chrono::milliseconds now = WaitClock::timeLine();
    IgmpV1Walk holds(m_lastIgmpV1Report);
    for (const auto &[key, held] : m_memberships) {
        const auto hold = holds.find(groupKeyOf(held.membership));
        take(held, hold == holds.end() || now >= hold->second + kMembershipInterval);
    }
}

template <typename Counted>
std::vector<std::size_t> MembershipRecord::groupsByMemberships(Counted counted) const
{
    std::vector<std::size_t> groups;
    const auto add = [&groups](std::size_t memberships) {
        if (groups.size() <= memberships)
            groups.resize(memberships + 1);
        ++groups[memberships];
    };
    // Ports in VLANs of their own, as the pages set them, give each group's memberships one after the other
    // in the record's order.
    std::optional<GroupKey> group;
    std::size_t memberships = 0;
    bool inOrder = true;
    for (const auto &[key, held] : m_memberships) {
        if (!counted(held))
            continue;
        const GroupKey next = groupKeyOf(held.membership);
        if (group && next < *group) {
            inOrder = false;
            break;
        }
        if (group && next == *group) {
            ++memberships;
            continue;
        }
        if (group)
            add(memberships);
        group = next;
        memberships = 1;
    }
    if (inOrder) {
        if (group)
            add(memberships);
        return groups;
    }
    // Otherwise the ports are merged by group: a port's memberships come by group, each in one VLAN.
    groups.clear();
    using Range = std::pair<std::map<Key, Held>::const_iterator, std::map<Key, Held>::const_iterator>;
    std::vector<Range> ports;
    for (auto at = m_memberships.begin(); at != m_memberships.end();) {
        const auto [cid, bid, pid, first] = at->first;
        const auto end = m_memberships.upper_bound({cid, bid, pid, UINT32_MAX});
        ports.emplace_back(at, end);
        at = end;
    }
    const auto nextCounted = [&counted](Range &range) {
        while (range.first != range.second && !counted(range.first->second))
            ++range.first;
        return range.first != range.second;
    };
    using ByGroup = std::pair<std::uint32_t, std::uint16_t>;
    const auto byGroup = [](const Range &range) {
        return ByGroup(range.first->second.membership.Group, range.first->second.membership.Vlan());
    };
    using Next = std::pair<ByGroup, std::size_t>; // a port's next membership, and the port
    std::priority_queue<Next, std::vector<Next>, std::greater<>> next;
    for (std::size_t port = 0; port < ports.size(); ++port) {
        if (nextCounted(ports[port]))
            next.emplace(byGroup(ports[port]), port);
    }
    std::optional<ByGroup> merged;
    while (!next.empty()) {
        const auto [membershipGroup, port] = next.top();
        next.pop();
        if (merged == membershipGroup) {
            ++memberships;
        } else {
            if (merged)
                add(memberships);
            merged = membershipGroup;
            memberships = 1;
        }
        ++ports[port].first;
        if (nextCounted(ports[port]))
            next.emplace(byGroup(ports[port]), port);
    }
    if (merged)
        add(memberships);
    return groups;
}

template <typename Visit> void MembershipRecord::forEachMembershipOfGroup(const GroupKey &group, Visit visit)
{
    for (auto port = m_memberships.begin(); port != m_memberships.end();) {
        const auto [cid, bid, pid, first] = port->first;
        port = m_memberships.upper_bound({cid, bid, pid, UINT32_MAX});
        if (const auto found = m_memberships.find({cid, bid, pid, group.second});
            found != m_memberships.end() && groupKeyOf(found->second.membership) == group)
            visit(found);
    }
}

std::uint16_t MembershipRecord::Membership::Vlan() const
{
    const std::uint16_t vlan = TagControl & 0x0FFF;
    return Tagged && vlan != 0 ? vlan : kMembershipDefaultVlan;
}

void MembershipRecord::NoteSent(UtPortId port, const std::uint8_t *frame, std::size_t length, bool unanswered)
{
    dropExpired();
    Membership membership;
    membership.Port = port;
    std::size_t at = 12;
    if (length >= at + 4 && membershipBe16(frame + at) == kMembershipVlanTagType) {
        membership.Tagged = true;
        membership.TagControl = membershipBe16(frame + at + 2);
        at += 4;
    }
    if (length < at + 2 + 20 || membershipBe16(frame + at) != kMembershipIpv4Type)
        return;
    const std::uint8_t *ip = frame + at + 2;
    const std::size_t ipRoom = length - at - 2;
    const std::size_t headerLength = std::size_t(ip[0] & 0x0F) * 4;
    const std::size_t totalLength = std::min<std::size_t>(membershipBe16(ip + 2), ipRoom);
    if ((ip[0] >> 4) != 4 || ip[9] != kMembershipIgmpProtocol || headerLength < 20 ||
        totalLength < headerLength + 8)
        return;
    const std::uint8_t *igmp = ip + headerLength;
    const std::size_t igmpLength = totalLength - headerLength;

    membership.LastReport = WaitClock::timeLine();
    membership.ManyGroupJoin = m_inManyGroupJoin;
    membership.Unconfirmed = unanswered;
    switch (igmp[0]) {
    case kMembershipV1Report:
    case kMembershipV2Report:
        membership.Group = membershipBe32(igmp + 4);
        membership.Version = igmp[0] == kMembershipV1Report ? 1 : 2;
        if (membership.Version == 1) {
            m_lastIgmpV1Report[groupKeyOf(membership)] = membership.LastReport;
            noteTimeOut(membership.LastReport);
        }
        join(membership);
        break;
    case kMembershipLeave:
        membership.Group = membershipBe32(igmp + 4);
        leave(membership, unanswered);
        break;
    case kMembershipV3Report: {
        membership.Version = 3;
        const std::uint16_t records = membershipBe16(igmp + 6);
        std::size_t next = 8;
        for (std::uint16_t r = 0; r < records && next + 8 <= igmpLength; ++r) {
            const std::uint8_t *record = igmp + next;
            const std::uint8_t type = record[0];
            const std::size_t sources = membershipBe16(record + 2);
            const std::size_t recordLength = 8 + 4 * sources + 4 * std::size_t(record[1]);
            if (next + recordLength > igmpLength)
                break;
            next += recordLength;
            membership.Group = membershipBe32(record + 4);
            membership.Sources.clear();
            for (std::size_t s = 0; s < sources; ++s)
                membership.Sources.push_back(membershipBe32(record + 8 + 4 * s));
            std::sort(membership.Sources.begin(), membership.Sources.end());
            membership.Sources.erase(std::unique(membership.Sources.begin(), membership.Sources.end()),
                                     membership.Sources.end());
            // Records 1 and 3 admit only their sources (none: the port leaves), 2 and 4 all but theirs,
            // and all of them while an IGMPv1 report holds the group; the program sends no other record.
            if (type == 1 || type == 3) {
                membership.Include = true;
                if (membership.Sources.empty())
                    leave(membership, unanswered);
                else
                    join(membership);
            } else if (type == 2 || type == 4) {
                membership.Include = false;
                if (heldByIgmpV1(groupKeyOf(membership)))
                    membership.Sources.clear();
                join(membership);
            }
        }
        break;
    }
    default:
        break;
    }
}

void MembershipRecord::join(Membership membership)
{
    const auto [found, added] = m_memberships.try_emplace(keyOf(membership.Port, membership.Group));
    Held &held = found->second;
    // A membership a report outside a many-group join made or refreshed is taken as the device took it.
    if (!added && !held.membership.ManyGroupJoin)
        membership.ManyGroupJoin = false;
    // An unanswered report leaves a membership held before as sure as it was.
    if (!added && membership.Unconfirmed)
        membership.Unconfirmed = held.membership.Unconfirmed;
    held.manyGroupJoin = m_inManyGroupJoin ? m_manyGroupJoins : 0;
    if (m_inManyGroupJoin && m_lastJoinGroups.insert(groupKeyOf(membership)).second)
        ++m_groupsReported[m_manyGroupJoins];
    noteTimeOut(membership.LastReport);
    if (membership.Version == 1)
        held.igmpV1Report = membership.LastReport;
    held.reportBefore = added ? std::nullopt : std::optional(held.membership.LastReport);
    held.membership = std::move(membership);
}

void MembershipRecord::leave(const Membership &membership, bool unanswered)
{
    if (heldByIgmpV1(groupKeyOf(membership)))
        return;
    const auto found = m_memberships.find(keyOf(membership.Port, membership.Group));
    if (found == m_memberships.end())
        return;
    // A leave that may not have gone out may not have ended the membership.
    if (unanswered)
        found->second.membership.Unconfirmed = true;
    else
        m_memberships.erase(found);
}

void MembershipRecord::NoteJoinMeasured(UtPortId port, std::uint32_t group, std::chrono::milliseconds sent)
{
    dropExpired();
    const auto found = m_memberships.find(keyOf(port, group));
    if (found == m_memberships.end())
        return;
    const Held &held = found->second;
    const GroupKey groupKey = groupKeyOf(held.membership);
    // The port's last report before the join, whose time-out the device would have kept the membership to.
    const std::optional<std::chrono::milliseconds> reportBefore =
        held.membership.LastReport < sent                ? std::optional(held.membership.LastReport)
        : held.reportBefore && *held.reportBefore < sent ? held.reportBefore
                                                         : std::nullopt;
    if (reportBefore && *reportBefore + kMembershipInterval - sent > kMembershipInterval / 2) {
        // No device times a membership out that much early: it lost them all.
        forEachMembershipOfGroup(groupKey, [this, sent](auto membership) {
            if (membership->second.membership.LastReport < sent)
                m_memberships.erase(membership);
        });
        forgetIgmpV1Reports(groupKey, sent);
        return;
    }
    if (!held.igmpV1Report || *held.igmpV1Report >= sent)
        return;
    // The device would have kept the membership that the port's IGMPv1 report made at least as long as any
    // IGMPv1 report of the group sent with it or before holds the group: none of them does.
    forgetIgmpV1Reports(groupKey, *held.igmpV1Report + std::chrono::milliseconds(1));
}

void MembershipRecord::NoteLeaveMeasured(UtPortId port, std::uint32_t group, std::chrono::milliseconds sent)
{
    dropExpired();
    const auto found = m_memberships.find(keyOf(port, group));
    if (found == m_memberships.end())
        return;
    const GroupKey groupKey = groupKeyOf(found->second.membership);
    m_memberships.erase(found);
    forgetIgmpV1Reports(groupKey, sent);
}

void MembershipRecord::forgetIgmpV1Reports(const GroupKey &group, std::chrono::milliseconds before)
{
    forEachMembershipOfGroup(group, [before](auto membership) {
        std::optional<std::chrono::milliseconds> &igmpV1Report = membership->second.igmpV1Report;
        if (igmpV1Report && *igmpV1Report < before)
            igmpV1Report.reset();
    });
    if (const auto hold = m_lastIgmpV1Report.find(group);
        hold != m_lastIgmpV1Report.end() && hold->second < before)
        m_lastIgmpV1Report.erase(hold);
}

void MembershipRecord::BeginManyGroupJoins()
{
    // The groups of the joins that hold nothing any more bound nothing. A join's memberships mostly come
    // one after the other.
    std::set<std::uint64_t> holding;
    for (const auto &[key, held] : m_memberships) {
        if (holding.empty() || *holding.rbegin() != held.manyGroupJoin)
            holding.insert(held.manyGroupJoin);
    }
    std::erase_if(m_groupsReported, [&holding](const auto &join) { return !holding.contains(join.first); });
    m_lastJoinGroups.clear();
    ++m_manyGroupJoins;
    m_inManyGroupJoin = true;
}

void MembershipRecord::NoteEveryGroupForwarded()
{
    dropExpired();
    const std::vector<std::size_t> reported = groupsByMemberships([this](const Held &held) {
        return held.manyGroupJoin != 0 && held.manyGroupJoin == m_manyGroupJoins;
    });
    m_groupsShownHeld =
        std::max(m_groupsShownHeld, std::accumulate(reported.begin(), reported.end(), std::size_t(0)));
}

bool MembershipRecord::heldByIgmpV1(const GroupKey &group) const
{
    const auto found = m_lastIgmpV1Report.find(group);
    return found != m_lastIgmpV1Report.end() && WaitClock::timeLine() < found->second + kMembershipInterval;
}

void MembershipRecord::noteTimeOut(std::chrono::milliseconds at)
{
    m_nothingTimesOutBefore = std::min(m_nothingTimesOutBefore, at + kMembershipInterval);
}

void MembershipRecord::dropExpired()
{
    const std::chrono::milliseconds now = WaitClock::timeLine();
    if (now < m_nothingTimesOutBefore)
        return;
    m_nothingTimesOutBefore = std::chrono::milliseconds::max();
    std::erase_if(m_memberships, [now](const auto &entry) {
        return now >= entry.second.membership.LastReport + kMembershipInterval;
    });
    std::erase_if(m_lastIgmpV1Report,
                  [now](const auto &entry) { return now >= entry.second + kMembershipInterval; });
    for (const auto &[key, held] : m_memberships)
        noteTimeOut(held.membership.LastReport);
    for (const auto &[group, lastReport] : m_lastIgmpV1Report)
        noteTimeOut(lastReport);
}

bool MembershipRecord::IsEmpty()
{
    dropExpired();
    return m_memberships.empty();
}

std::vector<MembershipRecord::Membership> MembershipRecord::Memberships()
{
    dropExpired();
    std::vector<Membership> all;
    all.reserve(m_memberships.size());
    for (const auto &[key, held] : m_memberships)
        all.push_back(held.membership);
    return all;
}

void MembershipRecord::ForEachMembership(const std::function<void(const Membership &, bool canLeave)> &take)
{
    forEachHeld([&take](const Held &held, bool canLeave) { take(held.membership, canLeave); });
}

MembershipsLeft MembershipRecord::Left()
{
    MembershipsLeft left;
    // The many-group joins that hold memberships, and how many groups each of them reported beyond what a
    // trial showed the device holding: as many of its groups may be ones the device ignored.
    std::set<std::uint64_t> manyGroupJoins;
    std::vector<UtPortId> ports;
    forEachHeld([&](const Held &held, bool canLeave) {
        const Membership &membership = held.membership;
        ++left.Count;
        if (membership.Unconfirmed) {
            ++left.Unanswered;
        } else if (membership.ManyGroupJoin) {
            manyGroupJoins.insert(held.manyGroupJoin);
        } else {
            ++left.Sure;
        }
        if (!canLeave)
            ++left.WithoutLeave;
        if (ports.empty() || !(ports.back() == membership.Port))
            ports.push_back(membership.Port);
    });
    std::size_t mayBeIgnored = 0;
    for (const std::uint64_t join : manyGroupJoins) {
        const auto reported = m_groupsReported.find(join);
        const std::size_t groups = reported == m_groupsReported.end() ? 0 : reported->second;
        mayBeIgnored += groups - std::min(groups, m_groupsShownHeld);
    }
    const std::vector<std::size_t> groups = groupsByMemberships(
        [](const Held &held) { return !held.membership.Unconfirmed && held.membership.ManyGroupJoin; });
    // The device surely holds the rest of these groups, no more than a trial showed it holding, and at
    // least the memberships of those with the fewest.
    const std::size_t distinct = std::accumulate(groups.begin(), groups.end(), std::size_t(0));
    std::size_t sureGroups = std::min(distinct - std::min(distinct, mayBeIgnored), m_groupsShownHeld);
    for (std::size_t memberships = 1; memberships < groups.size() && sureGroups > 0; ++memberships) {
        const std::size_t taken = std::min(sureGroups, groups[memberships]);
        left.Sure += taken * memberships;
        sureGroups -= taken;
    }
    for (const UtPortId &port : ports)
        left.Ports << TestPlanSupport::portText(port);
    return left;
}

std::optional<std::chrono::milliseconds> MembershipRecord::HeldUntil(UtPortId port, std::uint32_t group)
{
    dropExpired();
    const auto found = m_memberships.find(keyOf(port, group));
    if (found == m_memberships.end())
        return std::nullopt;
    return found->second.membership.LastReport + kMembershipInterval;
}

std::optional<std::chrono::milliseconds> MembershipRecord::LeavesIgnoredUntil(UtPortId port,
                                                                              std::uint32_t group)
{
    dropExpired();
    const auto found = m_memberships.find(keyOf(port, group));
    if (found == m_memberships.end())
        return std::nullopt;
    const auto lastIgmpV1Report = m_lastIgmpV1Report.find(groupKeyOf(found->second.membership));
    if (lastIgmpV1Report == m_lastIgmpV1Report.end())
        return std::nullopt;
    return lastIgmpV1Report->second + kMembershipInterval;
}

namespace {

// Where the waits' time line stood against the system's clock when the program's clock was first read.
struct MembershipClockAnchor
{
    std::chrono::milliseconds clockTime;
    std::chrono::milliseconds timeLine;
};

const MembershipClockAnchor &membershipClockAnchor()
{
    static const MembershipClockAnchor anchor{std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  std::chrono::system_clock::now().time_since_epoch()),
                                              WaitClock::timeLine()};
    return anchor;
}

} // namespace

std::chrono::milliseconds MembershipRecord::ClockTimeOf(std::chrono::milliseconds timeLine)
{
    const MembershipClockAnchor &anchor = membershipClockAnchor();
    return anchor.clockTime + (timeLine - anchor.timeLine);
}

std::chrono::milliseconds MembershipRecord::TimeLineOf(std::chrono::milliseconds clockTime)
{
    const MembershipClockAnchor &anchor = membershipClockAnchor();
    return anchor.timeLine + (clockTime - anchor.clockTime);
}

void MembershipRecord::KeepMemberships(const std::function<void(const Membership &)> &take)
{
    dropExpired();
    // A time on the time line and its clock time are one offset apart.
    const std::chrono::milliseconds clockOffset = ClockTimeOf(std::chrono::milliseconds(0));
    Membership kept;
    for (const auto &[key, held] : m_memberships) {
        kept = held.membership;
        kept.LastReport += clockOffset;
        take(kept);
    }
}

void MembershipRecord::KeepIgmpV1Groups(const std::function<void(const IgmpV1Group &)> &take)
{
    dropExpired();
    const std::chrono::milliseconds clockOffset = ClockTimeOf(std::chrono::milliseconds(0));
    for (const auto &[group, lastReport] : m_lastIgmpV1Report)
        take({group.first, group.second, lastReport + clockOffset});
}

MembershipRecord::Kept MembershipRecord::Keep()
{
    dropExpired();
    Kept kept;
    kept.Memberships.reserve(m_memberships.size());
    KeepMemberships([&kept](const Membership &membership) { kept.Memberships.push_back(membership); });
    kept.IgmpV1Groups.reserve(m_lastIgmpV1Report.size());
    KeepIgmpV1Groups([&kept](const IgmpV1Group &group) { kept.IgmpV1Groups.push_back(group); });
    return kept;
}

void MembershipRecord::Restore(const Kept &kept)
{
    Restoring restoring(*this);
    for (const Membership &membership : kept.Memberships)
        restoring.Take(membership);
    for (const IgmpV1Group &group : kept.IgmpV1Groups)
        restoring.Take(group);
    restoring.End();
}

MembershipRecord::Restoring::Restoring(MembershipRecord &record)
    : m_record(record), m_timeLineOffset(TimeLineOf(std::chrono::milliseconds(0)))
{
    m_record.m_memberships.clear();
    m_record.m_lastIgmpV1Report.clear();
    m_record.m_groupsReported.clear();
    m_record.m_lastJoinGroups.clear();
    m_record.m_groupsShownHeld = 0;
    m_record.m_inManyGroupJoin = false;
    m_record.m_nothingTimesOutBefore = std::chrono::milliseconds::max();
    // None of the kept join's groups a trial showed held, and no report adds to them: only how many they
    // are is taken.
    m_keptJoin = ++m_record.m_manyGroupJoins;
}

void MembershipRecord::Restoring::Take(const Membership &membership)
{
    // In Keep's order, each entry goes in at the end.
    Held &held = m_record.m_memberships
                     .try_emplace(m_record.m_memberships.end(), keyOf(membership.Port, membership.Group))
                     ->second;
    held.membership = membership;
    held.membership.LastReport += m_timeLineOffset;
    if (membership.ManyGroupJoin) {
        held.manyGroupJoin = m_keptJoin;
        addMembershipGroup(m_keptJoinGroups, membership.Vlan(), membership.Group);
    }
    m_record.noteTimeOut(held.membership.LastReport);
}

void MembershipRecord::Restoring::Take(const IgmpV1Group &group)
{
    const std::chrono::milliseconds lastReport = group.LastReport + m_timeLineOffset;
    m_record.m_lastIgmpV1Report.insert_or_assign(m_record.m_lastIgmpV1Report.end(), {group.Vlan, group.Group},
                                                 lastReport);
    m_record.noteTimeOut(lastReport);
}

void MembershipRecord::Restoring::End()
{
    if (!m_keptJoinGroups.empty())
        m_record.m_groupsReported[m_keptJoin] = membershipDistinctGroups(m_keptJoinGroups);
    // Which ports' reports hold a group was not kept: any whose membership of it was may have sent one, no
    // later than the membership's last report and the group's last IGMPv1 report.
    IgmpV1Walk holds(m_record.m_lastIgmpV1Report);
    for (auto &[key, held] : m_record.m_memberships) {
        if (const auto hold = holds.find(groupKeyOf(held.membership)); hold != holds.end())
            held.igmpV1Report = std::min(held.membership.LastReport, hold->second);
    }
    m_record.dropExpired();
}
