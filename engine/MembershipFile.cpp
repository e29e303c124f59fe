#include "engine/MembershipFile.h"

#include "engine/HardwareInfo.h"
#include "engine/LanguageText.h"
#include "engine/WaitClock.h"
#include "platform/FileRead.h"

#include <QByteArrayList>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <limits>
#include <set>
#include <tuple>

namespace {

constexpr const char *kMembershipFileHeader =
    "; What runs of the program left joined on the device under test of each chassis, kept until the\n"
    "; device's membership time-out drops it. Written by the program, which refuses any line it would\n"
    "; not write. Times in milliseconds since 1970 UTC.\n";
constexpr const char *kMembershipFileSection = "[Memberships]";
constexpr const char *kMembershipFileFormat = "Format=1";
constexpr const char *kMembershipKey = "Membership";
constexpr const char *kIgmpV1GroupKey = "IgmpV1Group";
constexpr const char *kManyGroupFlag = "many-group";
constexpr const char *kUnconfirmedFlag = "unconfirmed";
// The largest time taken: far beyond any clock's, and exact in every integer type the fields pass through.
constexpr qint64 kMembershipFileMaxTime = qint64(1) << 53;

// The pieces of `text` between the separators.
QList<QByteArrayView> membershipFileSplit(QByteArrayView text, char separator)
{
    QList<QByteArrayView> pieces;
    qsizetype start = 0;
    for (qsizetype at = 0; at <= text.size(); ++at) {
        if (at == text.size() || text[at] == separator) {
            pieces << text.sliced(start, at - start);
            start = at + 1;
        }
    }
    return pieces;
}

// A decimal number as the file writes it: digits only, no leading zero, at most `max`.
bool membershipFileNumber(QByteArrayView text, qint64 max, qint64 &value)
{
    if (text.isEmpty() || text.size() > 18 || (text.size() > 1 && text.front() == '0'))
        return false;
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return value <= max;
}

// A dotted IPv4 address as the file writes it.
bool membershipFileAddress(QByteArrayView text, std::uint32_t &address)
{
    const QList<QByteArrayView> parts = membershipFileSplit(text, '.');
    if (parts.size() != 4)
        return false;
    address = 0;
    for (const QByteArrayView part : parts) {
        qint64 octet = 0;
        if (!membershipFileNumber(part, 255, octet))
            return false;
        address = address << 8 | std::uint32_t(octet);
    }
    return true;
}

QByteArray membershipFileAddressText(std::uint32_t address)
{
    return QByteArray::number(address >> 24) + '.' + QByteArray::number((address >> 16) & 0xFF) + '.' +
           QByteArray::number((address >> 8) & 0xFF) + '.' + QByteArray::number(address & 0xFF);
}

bool membershipFileMulticast(std::uint32_t group)
{
    return (group >> 28) == 0xE;
}

// A chassis identity as ChassisIdentity makes it: percent-encoded text and '@'.
bool membershipFileChassis(QByteArrayView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '%' ||
               c == '.' || c == '_' || c == '-' || c == '~' || c == '@';
    });
}

// "Membership<n>=" or "IgmpV1Group<n>=" with n the next number of its kind: the value after it.
bool membershipFileKey(QByteArrayView line, const char *key, qint64 number, QByteArrayView &value)
{
    const QByteArray expected = QByteArray(key) + QByteArray::number(number) + '=';
    if (!line.startsWith(expected))
        return false;
    value = line.sliced(expected.size());
    return true;
}

bool membershipFileTime(QByteArrayView text, std::chrono::milliseconds &time)
{
    qint64 value = 0;
    if (!membershipFileNumber(text, kMembershipFileMaxTime, value) || value == 0)
        return false;
    time = std::chrono::milliseconds(value);
    return true;
}

// chassis port tag group version filter sources last-report flags
bool membershipFileMembership(QByteArrayView value, QByteArray &chassis,
                              MembershipRecord::Membership &membership)
{
    const QList<QByteArrayView> fields = membershipFileSplit(value, ' ');
    if (fields.size() != 9 || !membershipFileChassis(fields[0]))
        return false;
    chassis = fields[0].toByteArray();
    const QList<QByteArrayView> port = membershipFileSplit(fields[1], '/');
    qint64 number[3] = {};
    if (port.size() != 3 || !membershipFileNumber(port[0], 0xFFFF, number[0]) ||
        !membershipFileNumber(port[1], 0xFF, number[1]) || !membershipFileNumber(port[2], 0xFF, number[2]))
        return false;
    membership.Port = {std::uint16_t(number[0]), std::uint8_t(number[1]), std::uint8_t(number[2])};
    qint64 tag = 0;
    membership.Tagged = fields[2] != "-";
    if (membership.Tagged && !membershipFileNumber(fields[2], 0xFFFF, tag))
        return false;
    membership.TagControl = std::uint16_t(tag);
    if (!membershipFileAddress(fields[3], membership.Group) || !membershipFileMulticast(membership.Group))
        return false;
    qint64 version = 0;
    if (!membershipFileNumber(fields[4], 3, version) || version == 0)
        return false;
    membership.Version = std::uint8_t(version);
    if (version < 3) {
        if (fields[5] != "-" || fields[6] != "-")
            return false;
    } else {
        if (fields[5] != "include" && fields[5] != "exclude")
            return false;
        membership.Include = fields[5] == "include";
        if (fields[6] != "-") {
            for (const QByteArrayView source : membershipFileSplit(fields[6], ',')) {
                std::uint32_t address = 0;
                // In ascending order, each once, as the record keeps them.
                if (!membershipFileAddress(source, address) ||
                    (!membership.Sources.empty() && address <= membership.Sources.back()))
                    return false;
                membership.Sources.push_back(address);
            }
        }
        // A record that admits no source is a leave: it holds no membership.
        if (membership.Include && membership.Sources.empty())
            return false;
    }
    if (!membershipFileTime(fields[7], membership.LastReport))
        return false;
    if (fields[8] != "-") {
        const QList<QByteArrayView> flags = membershipFileSplit(fields[8], ',');
        // The flags in their order, each once.
        qsizetype next = 0;
        membership.ManyGroupJoin = next < flags.size() && flags[next] == kManyGroupFlag;
        next += membership.ManyGroupJoin ? 1 : 0;
        membership.Unconfirmed = next < flags.size() && flags[next] == kUnconfirmedFlag;
        next += membership.Unconfirmed ? 1 : 0;
        if (next == 0 || next != flags.size())
            return false;
    }
    return true;
}

// chassis VLAN group last-report
bool membershipFileIgmpV1Group(QByteArrayView value, QByteArray &chassis,
                               MembershipRecord::IgmpV1Group &group)
{
    const QList<QByteArrayView> fields = membershipFileSplit(value, ' ');
    if (fields.size() != 4 || !membershipFileChassis(fields[0]))
        return false;
    chassis = fields[0].toByteArray();
    qint64 vlan = 0;
    if (!membershipFileNumber(fields[1], 4095, vlan) || vlan == 0)
        return false;
    group.Vlan = std::uint16_t(vlan);
    return membershipFileAddress(fields[2], group.Group) && membershipFileMulticast(group.Group) &&
           membershipFileTime(fields[3], group.LastReport);
}

QByteArray membershipFileTimeText(std::chrono::milliseconds time)
{
    return QByteArray::number(qint64(time.count()));
}

// What the file at `path` keeps, or the text of why it cannot be taken (empty when taken, or absent).
QString readMembershipFileAt(const QString &path, KeptMembershipsByChassis &kept)
{
    kept.clear();
    QByteArray bytes;
    const SaveResult read = readWholeTextFile(path, kMaxMembershipFileSize, bytes);
    if (read.error == ENOENT)
        return QString();
    if (!read)
        return languageText("Kept_Memberships_Unreadable").arg(path, read.reason());
    const MembershipFileFault fault = ReadMembershipFile(bytes, kept);
    switch (fault.kind) {
    case MembershipFileFault::Kind::None:
        return QString();
    case MembershipFileFault::Kind::Foreign:
        return languageText("Kept_Memberships_Foreign").arg(path);
    case MembershipFileFault::Kind::BadLine:
        break;
    }
    return languageText("Kept_Memberships_Bad_Line").arg(path).arg(fault.line);
}

// Drops what has timed out, now, from what is kept.
void dropTimedOutKept(MembershipRecord::Kept &kept)
{
    const std::chrono::milliseconds now = MembershipRecord::ClockTimeOf(WaitClock::timeLine());
    std::erase_if(kept.Memberships, [now](const MembershipRecord::Membership &membership) {
        return now >= membership.LastReport + MembershipRecord::kMembershipInterval;
    });
    std::erase_if(kept.IgmpV1Groups, [now](const MembershipRecord::IgmpV1Group &group) {
        return now >= group.LastReport + MembershipRecord::kMembershipInterval;
    });
}

} // namespace

MembershipFileFault ReadMembershipFile(const QByteArray &bytes, KeptMembershipsByChassis &kept)
{
    kept.clear();
    QList<QByteArrayView> lines = membershipFileSplit(bytes, '\n');
    // The last line ends in a line feed: nothing follows it.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    enum class Expect
    {
        Section,
        Format,
        Entries,
    } expect = Expect::Section;
    qint64 memberships = 0;
    qint64 igmpV1Groups = 0;
    // What each entry names once: a chassis's membership of a port and group, its IGMPv1 group of a VLAN.
    std::set<std::tuple<QByteArray, std::uint16_t, std::uint8_t, std::uint8_t, std::uint32_t>> portGroups;
    std::set<std::tuple<QByteArray, std::uint16_t, std::uint32_t>> vlanGroups;
    for (qsizetype at = 0; at < lines.size(); ++at) {
        const QByteArrayView line = lines[at];
        const MembershipFileFault bad = expect == Expect::Entries
                                            ? MembershipFileFault{MembershipFileFault::Kind::BadLine, at + 1}
                                            : MembershipFileFault{MembershipFileFault::Kind::Foreign, 0};
        if (!std::all_of(line.begin(), line.end(), [](char c) { return c >= ' ' && c <= '~'; })) {
            kept.clear();
            return bad;
        }
        if (line.isEmpty() || line.front() == ';')
            continue;
        QByteArray chassis;
        QByteArrayView value;
        if (expect == Expect::Section && line == kMembershipFileSection) {
            expect = Expect::Format;
        } else if (expect == Expect::Format && line == kMembershipFileFormat) {
            expect = Expect::Entries;
        } else if (expect == Expect::Entries && igmpV1Groups == 0 &&
                   membershipFileKey(line, kMembershipKey, memberships + 1, value)) {
            MembershipRecord::Membership membership;
            if (!membershipFileMembership(value, chassis, membership) ||
                !portGroups
                     .insert({chassis, membership.Port.CID, membership.Port.BID, membership.Port.PID,
                              membership.Group})
                     .second) {
                kept.clear();
                return bad;
            }
            ++memberships;
            kept[QString::fromLatin1(chassis)].Memberships.push_back(std::move(membership));
        } else if (expect == Expect::Entries &&
                   membershipFileKey(line, kIgmpV1GroupKey, igmpV1Groups + 1, value)) {
            MembershipRecord::IgmpV1Group group;
            if (!membershipFileIgmpV1Group(value, chassis, group) ||
                !vlanGroups.insert({chassis, group.Vlan, group.Group}).second) {
                kept.clear();
                return bad;
            }
            ++igmpV1Groups;
            kept[QString::fromLatin1(chassis)].IgmpV1Groups.push_back(group);
        } else {
            kept.clear();
            return bad;
        }
    }
    // A file of the program's has at least its section and its format.
    if (expect != Expect::Entries)
        return {MembershipFileFault::Kind::Foreign, 0};
    return {};
}

QByteArray MembershipFileBytes(const KeptMembershipsByChassis &kept)
{
    QByteArray bytes =
        QByteArray(kMembershipFileHeader) + kMembershipFileSection + '\n' + kMembershipFileFormat + '\n';
    qint64 memberships = 0;
    for (const auto &[chassis, held] : kept) {
        for (const MembershipRecord::Membership &membership : held.Memberships) {
            QByteArrayList sources;
            for (const std::uint32_t source : membership.Sources)
                sources << membershipFileAddressText(source);
            QByteArrayList flags;
            if (membership.ManyGroupJoin)
                flags << kManyGroupFlag;
            if (membership.Unconfirmed)
                flags << kUnconfirmedFlag;
            const QByteArrayList fields = {
                chassis.toLatin1(),
                QByteArray::number(membership.Port.CID) + '/' + QByteArray::number(membership.Port.BID) +
                    '/' + QByteArray::number(membership.Port.PID),
                membership.Tagged ? QByteArray::number(membership.TagControl) : QByteArray("-"),
                membershipFileAddressText(membership.Group),
                QByteArray::number(membership.Version),
                membership.Version < 3 ? QByteArray("-")
                                       : QByteArray(membership.Include ? "include" : "exclude"),
                sources.isEmpty() ? QByteArray("-") : sources.join(','),
                membershipFileTimeText(membership.LastReport),
                flags.isEmpty() ? QByteArray("-") : flags.join(','),
            };
            bytes += kMembershipKey + QByteArray::number(++memberships) + '=' + fields.join(' ') + '\n';
        }
    }
    qint64 igmpV1Groups = 0;
    for (const auto &[chassis, held] : kept) {
        for (const MembershipRecord::IgmpV1Group &group : held.IgmpV1Groups) {
            const QByteArrayList fields = {chassis.toLatin1(), QByteArray::number(group.Vlan),
                                           membershipFileAddressText(group.Group),
                                           membershipFileTimeText(group.LastReport)};
            bytes += kIgmpV1GroupKey + QByteArray::number(++igmpV1Groups) + '=' + fields.join(' ') + '\n';
        }
    }
    return bytes;
}

QString ChassisIdentity(const UtSession &session)
{
    const UtSystemInfo info = SystemInfoOf(session);
    const bool macKnown =
        std::any_of(std::begin(info.MAC), std::end(info.MAC), [](std::uint8_t b) { return b != 0; });
    const QString serial = info.ChassisSerial.trimmed();
    if (!macKnown && serial.isEmpty())
        return QString();
    return QString::fromLatin1(QUrl::toPercentEncoding(serial)) + u'@' + FormatMac(info.MAC, u"");
}

QString MembershipFilePath(const QString &folder)
{
    return folder + QStringLiteral("Memberships.ini");
}

QString ReadKeptMemberships(const QString &path, const QString &chassis, MembershipRecord &record)
{
    KeptMembershipsByChassis kept;
    const QString fault = readMembershipFileAt(path, kept);
    record.Restore(kept[chassis]);
    record.Chassis = chassis;
    if (fault.isEmpty())
        return QString();
    return joinSentences(fault, languageText("Kept_Memberships_Not_Known"));
}

QString SaveKeptMemberships(const QString &path, MembershipRecord &record)
{
    KeptMembershipsByChassis kept;
    if (const QString fault = readMembershipFileAt(path, kept); !fault.isEmpty())
        return joinSentences(fault, languageText("Kept_Memberships_Run_Not_Kept"));
    kept[record.Chassis] = record.Keep();
    for (auto &[chassis, held] : kept)
        dropTimedOutKept(held);
    std::erase_if(kept, [](const auto &entry) {
        return entry.second.Memberships.empty() && entry.second.IgmpV1Groups.empty();
    });
    // No file is made for nothing to keep.
    if (kept.empty() && !QFileInfo::exists(path))
        return QString();
    if (const SaveResult saved = saveFileWhole(path, MembershipFileBytes(kept)); !saved)
        return joinSentences(languageText("Kept_Memberships_Not_Written").arg(path, saved.reason()),
                             languageText("Kept_Memberships_Run_Not_Kept"));
    return QString();
}
