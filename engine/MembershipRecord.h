// What a run has joined on the device under test: every membership whose IGMP report the chassis accepted
// to send (the port, the group and, for an IGMPv3 report, its filter mode and sources), until the chassis
// accepted to send its leave. The test plan notes each report and leave as the chassis accepts it; what
// the record still holds at the end of a test is left, and after a loss it is what the device keeps until
// its membership time-out drops it.
#pragma once

#include "platform/kvapi/KvAPI.h"

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

class MembershipRecord
{
public:
    struct Membership
    {
        UtPortId Port{};
        // The port's record in the session tables, whose addresses its leave is sent from.
        std::uint16_t PortIndex = 0;
        // The group, host order.
        std::uint32_t Group = 0;
        // The IGMP version of the report that made it: 1, 2 or 3.
        std::uint8_t Version = 0;
        // IGMPv3: true when only the sources are admitted, false when all but them are.
        bool Include = false;
        std::vector<std::uint32_t> Sources;
    };

    // The chassis accepted to send `frame` (an Ethernet frame of `length` bytes) from the port: an IGMP
    // report or leave in it changes the memberships as the device takes it in. A report joins its group
    // (or refreshes the membership); a leave, and an IGMPv3 record that admits no source, ends it. Any
    // other frame changes nothing.
    void NoteSent(UtPortId port, std::uint16_t portIndex, const std::uint8_t *frame, std::size_t length);
    void Clear() { m_memberships.clear(); }

    bool IsEmpty() const { return m_memberships.empty(); }
    std::size_t Count() const { return m_memberships.size(); }
    // Every membership, by port, then group.
    std::vector<Membership> Memberships() const;
    // The ports that hold a membership, in port order.
    std::vector<UtPortId> Ports() const;

private:
    using Key = std::tuple<std::uint16_t, std::uint8_t, std::uint8_t, std::uint32_t>;
    static Key keyOf(UtPortId port, std::uint32_t group) { return {port.CID, port.BID, port.PID, group}; }
    void join(const Membership &membership);
    void leave(UtPortId port, std::uint32_t group);

    std::map<Key, Membership> m_memberships;
};

// What a run left joined on the device, in the current language: how many memberships, on which ports
// (their log texts), until the device's membership time-out drops them.
QString MembershipsLeftText(std::size_t count, const QStringList &ports);
// The status line that tells how a run ended, followed by the short form of what the run left joined on
// the device (how many memberships stay until the device's time-out drops them); the status alone when
// the run left nothing.
QString StatusWithMembershipsLeft(const QString &status, std::size_t count);
