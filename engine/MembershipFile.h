// The file beside the program (Memberships.ini) that keeps what runs left joined on the device under test,
// chassis by chassis, past the program's end: a run after a restart then knows what stays on the device
// until its membership time-out, IGMPv1 memberships that no leave ends among them. Each entry names the
// chassis it was made on, so another chassis takes none of them.
//
// The program writes the file whole (saveFileWhole) and reads back every field of every line: a line it
// would not write, a file of something else or one it cannot read is named and nothing of it is taken,
// and the file is then never written over, so that nothing it holds is lost. A line holds a run of
// consecutive groups of a port (or a VLAN) alike but for their last reports, so that what thousands of
// groups leave on hundreds of ports takes a line a port.
#pragma once

#include "engine/IGMPTestPlan.h"
#include "engine/MembershipRecord.h"
#include "engine/Session.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <map>

// What the file keeps, by chassis (ChassisIdentity).
using KeptMembershipsByChassis = std::map<QString, MembershipRecord::Kept>;

// Why the file's bytes were not taken: nothing wrong, a file of something else (its first lines are not the
// program's), or a line the program would not write (its number, from 1).
struct MembershipFileFault
{
    enum class Kind
    {
        None,
        Foreign,
        BadLine,
    };
    Kind kind = Kind::None;
    qsizetype line = 0;

    explicit operator bool() const { return kind != Kind::None; }
};

// A run of the largest layout leaves at most a membership of every port in each group of its pair and,
// at IGMPv1, each of these groups in each port's own VLAN: 2 x 640 x 8,000 entries, about 10 million (the
// Source Filter page's ten groups a port of ten sources each aside). The file holds twice that, for what
// earlier runs and other chassis left, a membership counting once more for each of its sources; the
// program writes no more, and a file that holds more is refused.
constexpr qint64 kMaxMembershipFileEntries = 4 * qint64(kMaxTestPorts) * kMaxGroupCount;
// Largest file read: the largest layout's file is 5.3 MB, and 137 MB were each of its groups' last report
// at a time of its own (about 14 bytes an entry). The program writes no larger file.
constexpr qint64 kMaxMembershipFileSize = 256 * 1024 * 1024;

// What the file's bytes keep for the chassis that `takes` picks (every chassis when none) read into `kept`
// (emptied first), or the fault that keeps them from being taken (`kept` then empty): every line is read
// whatever its chassis.
using MembershipFileChassisPick = std::function<bool(const QString &chassis)>;
MembershipFileFault ReadMembershipFile(const QByteArray &bytes, KeptMembershipsByChassis &kept,
                                       const MembershipFileChassisPick &takes = {});
// The file that holds `kept`, as ReadMembershipFile reads it back.
QByteArray MembershipFileBytes(const KeptMembershipsByChassis &kept);

// The chassis the session is connected to, as the file names it: its serial number and its MAC address;
// empty when the session knows neither.
QString ChassisIdentity(const UtSession &session);

// The file in the program folder `folder` (ending in '/').
QString MembershipFilePath(const QString &folder);
// Replaces what the record holds by what the file at `path` keeps for `chassis` (nothing when there is no
// file), and ties the record to the chassis. When the file cannot be taken, the record holds nothing and
// the text says why, in the current language, and that what earlier runs left is not known; else empty.
QString ReadKeptMemberships(const QString &path, const QString &chassis, MembershipRecord &record);
// Keeps what the record holds for its chassis in the file at `path`, with what the file keeps for every
// other chassis (what has timed out dropped). Empty when done; else the text of why nothing was written,
// in the current language: the file as it was cannot be taken, or the save failed (a file larger than
// the program reads among the reasons).
QString SaveKeptMemberships(const QString &path, MembershipRecord &record);
