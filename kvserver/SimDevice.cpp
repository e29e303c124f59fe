/*
 * Simulates a VLAN-aware switch with IGMP snooping: receive learns unicast source addresses, hands
 * IGMP frames to takeIgmp and asks forwardTargets for the egress ports of everything else.
 * Membership changes are never applied when they arrive; schedule queues each one in m_changes at
 * its arrival time plus a join or leave delay, and applyChanges, driven by the caller through
 * nextChangeTime, applies the due changes and then the due timeouts held in m_expiries. The group
 * table, the timeout index, the per-group IGMPv1 timers and the waiting-report times must move
 * together, so removals go through removeMember and forgetExpiry. Every change that can alter
 * forwarding bumps m_version.
 */
#include "kvserver/SimDevice.h"

#include <algorithm>

namespace {

bool isMulticastAddress(uint32_t address)
{
    return (address >> 28) == 0xE;
}

bool isLinkLocalGroup(uint32_t address)
{
    // Only 224.0.0.x passes: 0xE00000xx shifted right by 8 is 0xE00000.
    return (address >> 8) == 0xE00000; // 224.0.0.0/24 is always flooded
}

bool isLeaveRecord(uint8_t type, const std::vector<uint32_t> &sources)
{
    // An IS_IN or TO_IN record with an empty source list admits no source, so it ends the
    // membership just as an IGMPv2 leave does.
    return (type == 1 || type == 3) && sources.empty();
}

constexpr uint8_t IgmpV1Report = 0x12, IgmpV2Report = 0x16, IgmpV2Leave = 0x17, IgmpV3Report = 0x22;
constexpr uint8_t BlockRecord = 6;

// "IGMPv2 leave" (record 0), "IGMPv3 TO_EX record", ... for the log.
std::string deviceChangeName(uint8_t record, bool sourceless)
{
    // Callers pass record 0 for an IGMPv2 leave or 1..6 for an IGMPv3 record, which indexes
    // recordNames at record - 1.
    if (record == 0)
        return "IGMPv2 leave";
    static const char *const recordNames[] = {"IS_IN", "IS_EX", "TO_IN", "TO_EX", "ALLOW", "BLOCK"};
    return std::string("IGMPv3 ") + recordNames[record - 1] + " record" +
           (sourceless ? " with no source" : "");
}

} // namespace

// Seeding the generator from the profile makes the join jitter the same on every run with the same
// seed.
SimDevice::SimDevice(SimDeviceProfile profile, std::vector<std::string> portNames, Log log)
    : m_profile(std::move(profile)), m_portNames(std::move(portNames)), m_log(std::move(log)),
      m_random(m_profile.seed)
{
}

void SimDevice::log(const std::string &line) const
{
    if (m_log)
        m_log("device: " + line);
}

uint64_t SimDevice::addressKey(uint16_t vlan, const std::array<uint8_t, 6> &mac)
{
    // The VLAN goes above the 48 MAC bits, for example VLAN 1 with MAC 00:11:22:33:44:55 gives
    // 0x0001001122334455, so one MAC in two VLANs gives two keys.
    uint64_t key = vlan;
    for (uint8_t byte : mac)
        key = key << 8 | byte;
    return key;
}

void SimDevice::receive(const SimFrame &frame, const std::string &error, size_t ingress, int64_t t,
                        std::vector<size_t> &egress)
{
    // egress is cleared first so a dropped frame leaves no ports from an earlier call.
    egress.clear();
    if (!error.empty()) {
        log("dropped a malformed frame from " + m_portNames[ingress] + ": " + error);
        return;
    }
    // The low bit of the first byte marks a group address; only unicast sources are learned.
    if (!(frame.src[0] & 1)) {
        const auto [learned, added] =
            m_addresses.try_emplace(addressKey(vlanOf(frame), frame.src), Learned{ingress, t});
        // A refresh from the same port only updates the time seen; a new address or one that moved
        // changes unicast forwarding, so only those bump the version.
        if (added || learned->second.port != ingress)
            ++m_version; // unicast to this address goes elsewhere from now on
        learned->second = {ingress, t};
    }
    if (frame.igmp) {
        takeIgmp(frame, ingress, t);
        // IGMP frames are taken in here and never also forwarded.
        return; // reports go to no tester port: there is no multicast router port
    }
    forwardTargets(frame, ingress, t, egress);
}

void SimDevice::flood(size_t ingress, std::vector<size_t> &egress) const
{
    // Every port but the one the frame came in on.
    for (size_t port = 0; port < m_portNames.size(); ++port) {
        if (port != ingress)
            egress.push_back(port);
    }
}

bool SimDevice::admits(const Membership &membership, uint32_t source) const
{
    // Without source filtering every membership admits every source. Include admits only the
    // listed sources, Exclude all but them; the default Exclude with no sources admits all.
    if (!m_profile.sourceFiltering)
        return true;
    const bool listed = membership.sources.count(source) != 0;
    return membership.mode == Mode::Include ? listed : !listed;
}

void SimDevice::setSourceDropped(uint32_t source, bool dropped)
{
    // insert and erase report whether the set changed, so repeating a call neither logs nor bumps
    // the version.
    const bool changed =
        dropped ? m_droppedSources.insert(source).second : m_droppedSources.erase(source) != 0;
    if (!changed)
        return;
    log(std::string(dropped ? "drops" : "forwards again") + " multicast from " + simIpText(source));
    ++m_version;
}

void SimDevice::setMembershipDelays(int64_t join, int64_t leave)
{
    m_profile.joinDelay = join;
    m_profile.leaveDelay = leave;
    // Picoseconds divided by 1'000'000 give microseconds, truncated: 5'000'000'000 ps logs as 5000
    // us.
    log("join delay " + std::to_string(join / 1'000'000) + " us, leave delay " +
        std::to_string(leave / 1'000'000) + " us from now on");
}

void SimDevice::forwardTargets(const SimFrame &frame, size_t ingress, int64_t t,
                               std::vector<size_t> &egress) const
{
    egress.clear();
    if (frame.igmp)
        return;
    // IPv4 multicast is snooped only when both the IP destination and the MAC destination are
    // multicast; anything else falls through to the layer-2 rules below.
    if (frame.ipv4 && isMulticastAddress(frame.ipDestination) && frame.isMulticast()) {
        // Link-local groups are flooded before the dropped-source check, so a dropped source still
        // reaches them.
        if (isLinkLocalGroup(frame.ipDestination))
            return flood(ingress, egress);
        // The dropped-source check comes before the group lookup, so it also stops unregistered
        // flooding.
        if (m_droppedSources.count(frame.ipSource) != 0)
            return;
        const auto group = m_groups.find({vlanOf(frame), frame.ipDestination});
        if (group == m_groups.end()) {
            if (m_profile.floodUnregistered)
                flood(ingress, egress);
            return;
        }
        for (const auto &[port, membership] : group->second) {
            // A membership forwards only while t is strictly before its expiry; one expiring
            // exactly at t has already ended here, even if applyChanges has not yet removed it.
            if (port != ingress && t < membership.expires && admits(membership, frame.ipSource))
                egress.push_back(port);
        }
        return;
    }
    if (frame.isMulticast())
        return flood(ingress, egress); // broadcast and other multicast
    const auto known = m_addresses.find(addressKey(vlanOf(frame), frame.dst));
    // An address last seen more than macAging ago is treated as unknown and flooded; one aged
    // exactly macAging is still used.
    if (known == m_addresses.end() || t - known->second.seen > m_profile.macAging)
        return flood(ingress, egress);
    // A destination learned on the ingress port gets no egress: the frame is filtered.
    if (known->second.port != ingress)
        egress.push_back(known->second.port);
}

void SimDevice::takeIgmp(const SimFrame &frame, size_t ingress, int64_t t)
{
    const uint16_t vlan = vlanOf(frame);
    switch (frame.igmpType) {
    case IgmpV1Report:
    case IgmpV2Report:
        // An IGMPv1 or IGMPv2 report is taken as IS_EX with no sources (record 2), a join for
        // every source; a leave is record 0.
        schedule(t, {vlan, frame.igmpGroup}, ingress, frame.igmpType, 2, {});
        break;
    case IgmpV2Leave:
        schedule(t, {vlan, frame.igmpGroup}, ingress, frame.igmpType, 0, {});
        break;
    case IgmpV3Report:
        for (const SimIgmpRecord &record : frame.records) {
            // Only record types 1..6 have a meaning here; others are logged and skipped while the
            // remaining records of the report are still taken.
            if (record.type < 1 || record.type > BlockRecord) {
                log("ignored IGMPv3 record type " + std::to_string(record.type) + " from " +
                    m_portNames[ingress]);
                continue;
            }
            schedule(t, {vlan, record.group}, ingress, frame.igmpType, record.type, record.sources);
        }
        break;
    default:
        break; // queries and other messages change nothing
    }
}

bool SimDevice::isLeave(const Change &change)
{
    return change.record == 0 || isLeaveRecord(change.record, change.sources);
}

void SimDevice::schedule(int64_t t, GroupKey key, size_t port, uint8_t message, uint8_t record,
                         std::vector<uint32_t> sources)
{
    // Reports for non-multicast or link-local groups are logged and dropped, so the group table
    // holds neither.
    if (!isMulticastAddress(key.second) || isLinkLocalGroup(key.second)) {
        log("ignored a report for " + simIpText(key.second) + " from " + m_portNames[port]);
        return;
    }
    // With filtering off a BLOCK is dropped, an empty IS_IN or TO_IN stays a leave, and every
    // other record becomes IS_EX with no sources.
    if (!m_profile.sourceFiltering && record >= 1 && record <= 6) {
        // Without source filtering a record either joins the whole group or leaves it.
        if (record == BlockRecord)
            return;
        if (!isLeaveRecord(record, sources)) {
            record = 2;
            sources.clear();
        }
    }
    // A leave gets no immediate effect here; it acts only when applied after its delay.
    const bool leave = record == 0 || isLeaveRecord(record, sources);
    const auto group = m_groups.find(key);
    Membership *current = nullptr;
    if (group != m_groups.end()) {
        const auto found = group->second.find(port);
        if (found != group->second.end())
            current = &found->second;
    }
    if (!leave) {
        // A report refreshes the membership at once (and an IGMPv1 report the group's IGMPv1-host-present
        // timer with it) and cancels a leave still waiting.
        if (current) {
            // The refresh happens now, not after the join delay, so a host that keeps reporting
            // never times out while its report waits.
            setExpiry(key, port, *current, t + m_profile.membershipTimeout);
            if (message == IgmpV1Report)
                restartOlderHostTimer(key, t + m_profile.membershipTimeout);
        }
        // A report cancels this port's leaves for the group still waiting; the walk stops as soon
        // as no leave is left in the queue.
        for (auto change = m_changes.begin(); m_waitingLeaves > 0 && change != m_changes.end();) {
            const bool waitingLeave =
                isLeave(change->second) && change->second.key == key && change->second.port == port;
            if (waitingLeave)
                --m_waitingLeaves;
            // erase returns the next element, so the iterator stays valid whether or not an entry
            // was removed.
            change = waitingLeave ? m_changes.erase(change) : std::next(change);
        }
        // Sorting and removing duplicates lets the list be compared with the sorted std::set of
        // the membership.
        std::sort(sources.begin(), sources.end());
        sources.erase(std::unique(sources.begin(), sources.end()), sources.end());
        // An IS_EX or TO_EX naming exactly the sources an Exclude membership already has changes
        // nothing beyond the refresh above, so no change is queued.
        const bool same =
            current && (record == 2 || record == 4) && current->mode == Mode::Exclude &&
            std::equal(current->sources.begin(), current->sources.end(), sources.begin(), sources.end());
        if (same)
            return;
    }
    int64_t delay = m_profile.joinDelay;
    if (leave) {
        // Without fast leave a leave waits the whole last-member query time, for example an
        // interval of 1 s and a count of 2 wait 2 s.
        delay = m_profile.fastLeave ? m_profile.leaveDelay
                                    : m_profile.lastMemberQueryInterval * m_profile.lastMemberQueryCount;
    } else if (m_profile.joinJitter > 0) {
        // The jitter is uniform in [-joinJitter, joinJitter] and the sum is clamped at zero, so a
        // join never takes effect before it arrived.
        std::uniform_int_distribution<int64_t> jitter(-m_profile.joinJitter, m_profile.joinJitter);
        delay = std::max<int64_t>(0, delay + jitter(m_random));
    }
    int64_t at = t + delay;
    if (leave) {
        // Changes of one membership take effect in the order they came in: a leave that overtakes a
        // report still waiting would leave a membership the host has left. One at the same moment is
        // applied after the report.
        const auto report = m_reportsWaitUntil.find({key, port});
        // multimap::insert puts an element after those with an equal key, so a leave pushed to the
        // same moment as a report is applied after it.
        if (report != m_reportsWaitUntil.end())
            at = std::max(at, report->second);
        // m_waitingLeaves counts leaves in m_changes so that a report can skip the scan when none
        // is waiting.
        ++m_waitingLeaves;
    } else {
        int64_t &until = m_reportsWaitUntil[{key, port}];
        // operator[] starts a new entry at 0, so max keeps the latest moment among all waiting
        // reports of this group and port.
        until = std::max(until, at);
    }
    m_changes.insert({at, {at, key, port, message, record, std::move(sources)}});
}

int64_t SimDevice::nextChangeTime() const
{
    // INT64_MAX stands for no waiting change or timeout, and the min picks the earlier of the two
    // queues.
    const int64_t change = m_changes.empty() ? INT64_MAX : m_changes.begin()->first;
    return std::min(change, m_expiries.empty() ? INT64_MAX : std::get<0>(*m_expiries.begin()));
}

void SimDevice::setExpiry(const GroupKey &key, size_t port, Membership &membership, int64_t expires)
{
    // The index is keyed by the old expiry, so it must be erased before membership.expires is
    // overwritten, or the stale entry would time the membership out early.
    forgetExpiry(key, port, membership);
    membership.expires = expires;
    m_expiries.emplace(expires, key, port);
}

void SimDevice::forgetExpiry(const GroupKey &key, size_t port, const Membership &membership)
{
    // Must be called while membership.expires still holds the value that was indexed.
    m_expiries.erase({membership.expires, key, port});
}

void SimDevice::applyChanges(int64_t t)
{
    while (!m_changes.empty() && m_changes.begin()->first <= t) {
        // The change is moved out and erased before apply, which may call schedule-free helpers
        // but must not see it in the queue.
        Change change = std::move(m_changes.begin()->second);
        m_changes.erase(m_changes.begin());
        if (isLeave(change)) {
            --m_waitingLeaves;
        } else if (const auto report = m_reportsWaitUntil.find({change.key, change.port});
                   report != m_reportsWaitUntil.end() && report->second <= change.at) {
            m_reportsWaitUntil.erase(report);
        }
        apply(std::move(change));
    }
    // Changes due at t are applied before timeouts due at t, so a join applied at t refreshes its
    // expiry before the old one is checked.
    while (!m_expiries.empty() && std::get<0>(*m_expiries.begin()) <= t) {
        const auto [expires, key, port] = *m_expiries.begin();
        // The index entry is erased here, so removeMember is called without forgetExpiry.
        m_expiries.erase(m_expiries.begin());
        const auto group = m_groups.find(key);
        log("membership of " + m_portNames[port] + " in " + simIpText(key.second) + " timed out");
        removeMember(group, port);
        ++m_version;
    }
}

void SimDevice::removeMember(std::map<GroupKey, Members>::iterator group, size_t port)
{
    group->second.erase(port);
    // The group's IGMPv1 timer goes with its last member, keeping m_olderHostPresentUntil only for
    // groups in the table.
    if (group->second.empty()) {
        m_olderHostPresentUntil.erase(group->first);
        m_groups.erase(group);
    }
}

void SimDevice::restartOlderHostTimer(const GroupKey &key, int64_t until)
{
    // operator[] creates a missing timer at 0; max means a restart only ever extends it.
    int64_t &timer = m_olderHostPresentUntil[key];
    timer = std::max(timer, until);
}

bool SimDevice::takeWhileOlderHostPresent(Change &change) const
{
    const std::string message =
        deviceChangeName(change.record, change.sources.empty()) + " from " + m_portNames[change.port];
    const std::string reason = "IGMPv1 host present in " + simIpText(change.key.second) + ": ";
    // Leaves and BLOCK would end or narrow memberships, so they are refused; a sourceless IS_EX,
    // TO_EX or ALLOW passes unchanged.
    if (isLeave(change) || change.record == BlockRecord) {
        log(reason + message + " ignored");
        return false;
    }
    if (!change.sources.empty()) {
        log(reason + message + " taken for all sources");
        change.record = 2; // IS_EX({}): the whole group, as an IGMPv1 report joins it
        change.sources.clear();
    }
    return true;
}

void SimDevice::apply(Change change)
{
    auto group = m_groups.find(change.key);
    const auto olderHost = m_olderHostPresentUntil.find(change.key);
    // The timer is compared with the moment the change takes effect, not when it arrived; the
    // change may be rewritten to IS_EX with no sources before the cases below.
    if (olderHost != m_olderHostPresentUntil.end() && change.at < olderHost->second &&
        !takeWhileOlderHostPresent(change))
        return;
    if (isLeave(change)) {
        if (group == m_groups.end())
            return;
        const auto member = group->second.find(change.port);
        if (member == group->second.end())
            return;
        forgetExpiry(change.key, change.port, member->second);
        removeMember(group, change.port);
        ++m_version;
        return;
    }
    // Only a new group counts against groupTableSize, so members joining an existing group are
    // never refused.
    if (group == m_groups.end()) {
        // A record that admits no source makes no entry, so a full table refuses only real joins.
        if (change.record == BlockRecord || (change.record == 5 && change.sources.empty()))
            return;
        if (m_groups.size() >= m_profile.groupTableSize) {
            log("group table full (" + std::to_string(m_profile.groupTableSize) + " entries): " +
                simIpText(change.key.second) + " from " + m_portNames[change.port] + " ignored");
            return;
        }
        group = m_groups.emplace(change.key, Members{}).first;
    }
    // The IGMPv1 timer starts only after the table check, so a refused join leaves no timer
    // behind.
    if (change.message == IgmpV1Report)
        restartOlderHostTimer(change.key, change.at + m_profile.membershipTimeout);
    auto &members = group->second;
    const bool existed = members.count(change.port) != 0;
    // A BLOCK names sources to stop, so it creates no membership for a port without one.
    if (change.record == BlockRecord && !existed)
        return;
    // operator[] creates a new membership as Exclude with no sources; ALLOW below switches a new
    // one to Include.
    Membership &membership = members[change.port];
    const std::set<uint32_t> listed(change.sources.begin(), change.sources.end());
    switch (change.record) {
    case 1:
    case 3:
        membership.mode = Mode::Include;
        membership.sources = listed;
        break;
    case 2:
    case 4:
        membership.mode = Mode::Exclude;
        membership.sources = listed;
        break;
    // For example Exclude{A} plus ALLOW{A} becomes Exclude{}, and Include{B} plus ALLOW{A} becomes
    // Include{A,B}.
    case 5: // ALLOW: more sources admitted
        if (!existed)
            membership.mode = Mode::Include;
        for (uint32_t source : listed) {
            if (membership.mode == Mode::Include)
                membership.sources.insert(source);
            else
                membership.sources.erase(source);
        }
        break;
    // For example Include{A,B} with BLOCK{A} becomes Include{B}; Exclude{} with BLOCK{A} becomes
    // Exclude{A}.
    case 6: // BLOCK: fewer sources admitted
        for (uint32_t source : listed) {
            if (membership.mode == Mode::Include)
                membership.sources.erase(source);
            else
                membership.sources.insert(source);
        }
        break;
    default:
        break;
    }
    // An Include membership with no sources admits nothing, so it is removed with its timeout
    // rather than kept.
    if (membership.mode == Mode::Include && membership.sources.empty()) {
        forgetExpiry(change.key, change.port, membership);
        removeMember(group, change.port);
    } else {
        setExpiry(change.key, change.port, membership, change.at + m_profile.membershipTimeout);
    }
    // The version is bumped for every applied change, even one that leaves forwarding as it was.
    ++m_version;
}
