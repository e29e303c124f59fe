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
// program writes no more, and a file that holds more is refused. A line holds at most the groups the pages
// accept a port (kMaxGroupCount), a membership at most the sources a Source Filter group holds
// (kMaxFilterSources).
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
// Takes what the file at `path` keeps for `chassis` into the record (nothing when there is no file), ties
// the record to the chassis and sets `taken`. The record then holds what the file keeps, report times
// later than the program's clock taken as now, and of what it held before, only what this program's runs
// left on the chassis while the file was not taken (`taken` false), which outranks the file's. When the
// file cannot be taken, `taken` is false, the record holds only what it held of the chassis so, and the
// text says why, in the current language, and that what earlier runs left is not known; else empty.
QString ReadKeptMemberships(const QString &path, const QString &chassis, MembershipRecord &record,
                            bool &taken);
// Keeps what the record holds for its chassis in the file at `path`, with what the file keeps for every
// other chassis (what has timed out dropped, report times later than the program's clock taken as now).
// A record that has not taken the file (`taken`) takes it first, so that nothing the file keeps of its
// chassis is written over. Empty when done; else the text of why nothing was written, in the current
// language: the file as it was cannot be taken, or the save failed (a file larger than the program reads
// among the reasons).
QString SaveKeptMemberships(const QString &path, MembershipRecord &record, bool &taken);
