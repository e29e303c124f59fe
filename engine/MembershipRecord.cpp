#include "engine/MembershipRecord.h"

#include "engine/LanguageText.h"

#include <algorithm>

namespace {

constexpr std::uint16_t kMembershipIpv4Type = 0x0800;
constexpr std::uint16_t kMembershipVlanTagType = 0x8100;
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

} // namespace

void MembershipRecord::NoteSent(UtPortId port, std::uint16_t portIndex, const std::uint8_t *frame,
                                std::size_t length)
{
    std::size_t at = 12;
    if (length >= at + 2 && membershipBe16(frame + at) == kMembershipVlanTagType)
        at += 4;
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

    Membership membership;
    membership.Port = port;
    membership.PortIndex = portIndex;
    switch (igmp[0]) {
    case kMembershipV1Report:
    case kMembershipV2Report:
        membership.Group = membershipBe32(igmp + 4);
        membership.Version = igmp[0] == kMembershipV1Report ? 1 : 2;
        join(membership);
        break;
    case kMembershipLeave:
        leave(port, membershipBe32(igmp + 4));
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
            // Records 1 and 3 admit only their sources (none: the port leaves), 2 and 4 all but theirs;
            // the program sends no other record.
            if (type == 1 || type == 3) {
                membership.Include = true;
                if (membership.Sources.empty())
                    leave(port, membership.Group);
                else
                    join(membership);
            } else if (type == 2 || type == 4) {
                membership.Include = false;
                join(membership);
            }
        }
        break;
    }
    default:
        break;
    }
}

void MembershipRecord::join(const Membership &membership)
{
    m_memberships[keyOf(membership.Port, membership.Group)] = membership;
}

void MembershipRecord::leave(UtPortId port, std::uint32_t group)
{
    m_memberships.erase(keyOf(port, group));
}

std::vector<MembershipRecord::Membership> MembershipRecord::Memberships() const
{
    std::vector<Membership> all;
    all.reserve(m_memberships.size());
    for (const auto &[key, membership] : m_memberships)
        all.push_back(membership);
    return all;
}

std::vector<UtPortId> MembershipRecord::Ports() const
{
    std::vector<UtPortId> ports;
    for (const auto &[key, membership] : m_memberships) {
        if (ports.empty() || !(ports.back() == membership.Port))
            ports.push_back(membership.Port);
    }
    return ports;
}

QString MembershipsLeftText(std::size_t count, const QStringList &ports)
{
    return languageText("Note_Memberships_Left").arg(count).arg(ports.join(QStringLiteral(", ")));
}

QString StatusWithMembershipsLeft(const QString &status, std::size_t count)
{
    if (count == 0)
        return status;
    return languageText("Stat_Memberships_Left").arg(status, QString::number(count));
}
