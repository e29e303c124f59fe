// What the program tells of the memberships left on the device under test, from its record: how many at
// most, how many of them surely, how many no leave can end (IGMPv1), and on which ports; and its texts.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

struct MembershipsLeft
{
    // Every membership the record holds: what stays on the device at most.
    std::uint32_t Count = 0;
    // Those of them the device surely took; fewer than Count when a many-group join may have met a full
    // group table or the chassis did not answer for a report or leave, and Count is then an upper bound.
    std::uint32_t Sure = 0;
    // Those of them whose report, or a leave since, the chassis did not answer for: not among Sure.
    std::uint32_t Unanswered = 0;
    // Those of them in a group that an IGMPv1 report holds: the device ignores their leaves, so they stay
    // until its membership time-out.
    std::uint32_t WithoutLeave = 0;
    // The ports that hold them, their log texts in port order.
    QStringList Ports;

    bool IsEmpty() const { return Count == 0; }
    bool IsUpperBound() const { return Sure < Count; }
};

// What is left on the device, in the current language: how many memberships (up to how many, and how
// many surely, when the count is an upper bound), on which ports, until the device's membership time-out
// drops them, and why those of a group an IGMPv1 report holds stay; empty when nothing is left.
QString MembershipsLeftText(const MembershipsLeft &left);
// The status line that tells how a run ended, followed by the short form of what is left on the device
// (how many memberships, up to how many, whether IGMPv1 keeps them, and, when it is not kept past the
// program's end, that a restart will not know of it); the status alone when nothing is.
QString StatusWithMembershipsLeft(const QString &status, const MembershipsLeft &left,
                                  bool keptPastRestart = true);
