// What runs of the largest layout the pages accept leave joined on the device, as the memberships file keeps
// it: IGMPv1 Group Capacity at its most groups on every port a run may use, each port in a VLAN of its own,
// and IGMPv3 Source Filter at its most groups and sources on every host port.
#pragma once

#include "engine/IGMPTestPlan.h"
#include "engine/MembershipRecord.h"
#include "engine/SessionRecords.h"

#include <chrono>
#include <cstdint>

namespace LargestKeptMemberships {

// The ports a run may use, 16 on each of 40 cards, their index from 0.
inline UtPortId portOf(int index)
{
    return {1, std::uint8_t(1 + index / 16), std::uint8_t(1 + index % 16)};
}

// How the last reports of a port's groups fall: a batch of 32 groups a time, as the Capacity test's joins
// go out, or each group a time of its own.
enum class LastReports
{
    ByBatch,
    EachGroup,
};

// Each of `ports` ports (all a run may use unless fewer are given) a member of each of the Capacity page's
// most groups from its pair's first group (pairs of 80 ports), reported at IGMPv1 by a many-group join,
// tagged with a VLAN of its own, so that the device keeps each of these groups in each port's VLAN too.
// Every report went out within the device's time-out before `now` (a clock time).
inline MembershipRecord::Kept capacityAtIgmpV1(std::chrono::milliseconds now, LastReports lastReports,
                                               int ports = kMaxTestPorts)
{
    MembershipRecord::Kept kept;
    kept.Memberships.reserve(std::size_t(ports) * kMaxGroupCount);
    kept.IgmpV1Groups.reserve(std::size_t(ports) * kMaxGroupCount);
    const std::chrono::milliseconds first =
        now - MembershipRecord::kMembershipInterval + std::chrono::seconds(5);
    for (int port = 0; port < ports; ++port) {
        MembershipRecord::Membership membership;
        membership.Port = portOf(port);
        membership.Tagged = true;
        membership.TagControl = std::uint16_t(2 + port);
        membership.Version = 1;
        membership.ManyGroupJoin = true;
        const std::uint32_t firstGroup = 0xE1000000 + std::uint32_t(port / 80) * 0x10000; // 225.x.0.0
        for (std::uint32_t group = 0; group < kMaxGroupCount; ++group) {
            membership.Group = firstGroup + group;
            const std::uint32_t step = lastReports == LastReports::ByBatch ? group / 32 : group;
            membership.LastReport = first + std::chrono::milliseconds(step * 30 + std::uint32_t(port));
            kept.Memberships.push_back(membership);
        }
    }
    // The device keys them by VLAN, then group.
    for (const MembershipRecord::Membership &membership : kept.Memberships)
        kept.IgmpV1Groups.push_back({membership.Vlan(), membership.Group, membership.LastReport});
    return kept;
}

// Every host port (all but each of the eight pairs' source) joined to each of the Source Filter page's ten
// groups by IGMPv3 records of ten sources each, in turn admitting only them and all but them, each report
// at a time of its own.
inline MembershipRecord::Kept sourceFilter(std::chrono::milliseconds now)
{
    MembershipRecord::Kept kept;
    std::chrono::milliseconds at = now - std::chrono::seconds(200);
    for (int port = 8; port < kMaxTestPorts; ++port) {
        for (std::uint32_t group = 0; group < 10; ++group) {
            MembershipRecord::Membership membership;
            membership.Port = portOf(port);
            membership.Group = 0xE8010100 + group; // 232.1.1.0 on, as the page steps
            membership.Version = 3;
            membership.Include = group % 2 == 0;
            for (std::uint32_t source = 0; source < 10; ++source)
                membership.Sources.push_back(0xC0A80001 + group * 256 + source);
            membership.LastReport = at;
            at += std::chrono::milliseconds(17);
            kept.Memberships.push_back(membership);
        }
    }
    return kept;
}

} // namespace LargestKeptMemberships
