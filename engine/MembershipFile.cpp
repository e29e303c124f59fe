#include "engine/MembershipFile.h"

#include "engine/HardwareInfo.h"
#include "engine/LanguageText.h"
#include "engine/WaitClock.h"
#include "platform/FileRead.h"

#include <QByteArrayList>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

namespace {

constexpr const char *kMembershipFileHeader =
    "; What runs of the program left joined on the device under test of each chassis, kept until the\n"
    "; device's membership time-out drops it. Written by the program, which refuses any line it would\n"
    "; not write. A line holds a run of consecutive groups (first-last) alike but for their last reports,\n"
    "; given in the groups' order: each time once for the groups that share it (time*groups). Times in\n"
    "; milliseconds since 1970 UTC.\n";
constexpr const char *kMembershipFileSection = "[Memberships]";
// Format 1 holds one group a line; format 2, which the program writes, a run of them.
constexpr const char *kMembershipFileFormatOfGroups = "Format=1";
constexpr const char *kMembershipFileFormat = "Format=2";
constexpr const char *kMembershipKey = "Membership";
constexpr const char *kIgmpV1GroupKey = "IgmpV1Group";
constexpr const char *kManyGroupFlag = "many-group";
constexpr const char *kUnconfirmedFlag = "unconfirmed";
// The largest time taken: far beyond any clock's, and exact in every integer type the fields pass through.
constexpr qint64 kMembershipFileMaxTime = qint64(1) << 53;
constexpr std::uint32_t kMembershipFileLastGroup = 0xEFFFFFFF; // 239.255.255.255
// The most groups a line holds: the most the pages accept a port.
constexpr qint64 kMembershipFileLineGroups = kMaxGroupCount;

// The pieces of `text` between the separators, when there are as many as `pieces` holds.
bool membershipFileFields(QByteArrayView text, char separator, std::span<QByteArrayView> pieces)
{
    qsizetype start = 0;
    for (QByteArrayView &piece : pieces) {
        const bool last = &piece == &pieces.back();
        const qsizetype end = last ? text.size() : text.indexOf(separator, start);
        if (end < 0)
            return false;
        piece = text.sliced(start, end - start);
        start = end + 1;
    }
    return !pieces.back().contains(separator);
}

// Each piece of `text` between the separators in turn to `take`, until it takes none: false then. A list
// of any length is read so without holding its pieces.
template <typename Take> bool membershipFileEach(QByteArrayView text, char separator, Take take)
{
    for (qsizetype start = 0;;) {
        const qsizetype end = text.indexOf(separator, start);
        if (!take(text.sliced(start, (end < 0 ? text.size() : end) - start)))
            return false;
        if (end < 0)
            return true;
        start = end + 1;
    }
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
    QByteArrayView parts[4];
    if (!membershipFileFields(text, '.', parts))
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

// What one line of the file holds: a run of consecutive groups alike but for their last reports.
struct MembershipFileLine
{
    QByteArray chassis;
    std::uint32_t firstGroup = 0;
    std::uint32_t lastGroup = 0;
    // The last reports in the groups' order, each with how many groups share it.
    std::vector<std::pair<std::chrono::milliseconds, qint64>> lastReports;

    qint64 groups() const { return qint64(lastGroup) - firstGroup + 1; }
};

bool membershipFileHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// A chassis identity as ChassisIdentity makes it: the serial number (trimmed, no longer than its record
// holds) percent-encoded as QUrl encodes it, '@' and the MAC address in twelve upper-case hex digits; no
// serial number only with a known MAC address. The record holds the serial number in as many bytes as its
// field has, read as UTF-8, where each byte that is none reads as one U+FFFD.
bool membershipFileChassis(QByteArrayView text)
{
    const qsizetype at = text.indexOf('@');
    if (at < 0)
        return false;
    const QByteArrayView encoded = text.first(at);
    const QByteArrayView mac = text.sliced(at + 1);
    if (mac.size() != 12 || !std::all_of(mac.begin(), mac.end(), membershipFileHexDigit))
        return false;
    const QByteArray decoded = QByteArray::fromPercentEncoding(encoded.toByteArray());
    const QString serial = QString::fromUtf8(decoded);
    const qsizetype recordBytes = decoded.size() - 2 * serial.count(QChar::ReplacementCharacter);
    if (recordBytes > qsizetype(sizeof(UtEepromRecord::SerialNumber)) || serial.contains(QChar(0)) ||
        serial != serial.trimmed() || QUrl::toPercentEncoding(serial) != encoded)
        return false;
    return !serial.isEmpty() || mac != "000000000000";
}

// The chassis of a line, one that ChassisIdentity makes. `known` is the last found so, which the lines
// after it mostly name again.
bool membershipFileLineChassis(QByteArrayView text, QByteArray &known, MembershipFileLine &line)
{
    line.chassis = text.toByteArray();
    if (!known.isEmpty() && line.chassis == known)
        return true;
    if (!membershipFileChassis(text))
        return false;
    known = line.chassis;
    return true;
}

// What a membership weighs against the most entries a file holds: itself, and each of its sources, which
// each of its groups holds again.
qint64 membershipFileWeight(const MembershipRecord::Membership &membership)
{
    return 1 + qint64(membership.Sources.size());
}

// What a file weighs of an IGMPv1 group: itself.
qint64 membershipFileWeight(const MembershipRecord::IgmpV1Group &)
{
    return 1;
}

// The entries a file holds, weighed as above, against the most it may hold (kMaxMembershipFileEntries).
class MembershipFileEntries
{
public:
    // Counts `groups` groups of `entry` more: false, counting none, where the file would hold too many.
    template <typename Entry> bool add(const Entry &entry, qint64 groups = 1)
    {
        const qint64 weight = groups * membershipFileWeight(entry);
        m_fits = m_fits && weight <= kMaxMembershipFileEntries - m_count;
        if (m_fits)
            m_count += weight;
        return m_fits;
    }
    // Whether the file holds no more than it may.
    bool fits() const { return m_fits; }
    bool empty() const { return m_count == 0; }

private:
    qint64 m_count = 0;
    bool m_fits = true;
};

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

// The groups of a line: one, or where the format holds runs, "first-last" with the last above the first,
// no more of them than a line holds.
bool membershipFileGroups(QByteArrayView text, bool runs, MembershipFileLine &line)
{
    const qsizetype dash = runs ? text.indexOf('-') : -1;
    if (dash < 0) {
        const bool group =
            membershipFileAddress(text, line.firstGroup) && membershipFileMulticast(line.firstGroup);
        line.lastGroup = line.firstGroup;
        return group;
    }
    return membershipFileAddress(text.first(dash), line.firstGroup) &&
           membershipFileAddress(text.sliced(dash + 1), line.lastGroup) &&
           membershipFileMulticast(line.firstGroup) && membershipFileMulticast(line.lastGroup) &&
           line.lastGroup > line.firstGroup && line.groups() <= kMembershipFileLineGroups;
}

// The last reports of a line's groups in their order: one time, or where the format holds runs, times
// separated by commas, each "time" for one group or "time*n" for n groups (2 or more) that share it, each
// other than the one before it; as many groups in all as the line has.
bool membershipFileLastReports(QByteArrayView text, bool runs, MembershipFileLine &line)
{
    line.lastReports.clear();
    const qint64 groups = line.groups();
    qint64 counted = 0;
    const auto take = [&](QByteArrayView item) {
        const qsizetype star = runs ? item.indexOf('*') : -1;
        std::chrono::milliseconds time{0};
        qint64 count = 1;
        if (!membershipFileTime(star < 0 ? item : item.first(star), time) ||
            (star >= 0 && (!membershipFileNumber(item.sliced(star + 1), groups, count) || count < 2)) ||
            (!line.lastReports.empty() && line.lastReports.back().first == time) || count > groups - counted)
            return false;
        counted += count;
        line.lastReports.emplace_back(time, count);
        return true;
    };
    return (runs ? membershipFileEach(text, ',', take) : take(text)) && counted == groups;
}

// The run of groups of a line among those taken so far of its port or VLAN: false when it names one of
// them again.
bool membershipFileNewRun(std::map<std::uint32_t, std::uint32_t> &taken, const MembershipFileLine &line)
{
    const auto after = taken.upper_bound(line.lastGroup);
    if (after != taken.begin() && std::prev(after)->second >= line.firstGroup)
        return false;
    taken.emplace_hint(after, line.firstGroup, line.lastGroup);
    return true;
}

// Each group of the line in turn with its last report, as `entry` (its other fields those of every group
// of the line) to `take`.
template <typename Entry>
void membershipFileExpand(const MembershipFileLine &line, Entry entry,
                          const std::function<void(const Entry &)> &take)
{
    entry.Group = line.firstGroup;
    for (const auto &[time, count] : line.lastReports) {
        entry.LastReport = time;
        for (qint64 n = 0; n < count; ++n, ++entry.Group)
            take(entry);
    }
}

// Where the entries of a chassis go as its lines are read.
struct MembershipFileTaking
{
    std::function<void(const MembershipRecord::Membership &)> membership;
    std::function<void(const MembershipRecord::IgmpV1Group &)> igmpV1Group;
};
// Where the entries of a chassis go; none for a chassis whose entries are not taken.
using MembershipFileTakingOf = std::function<const MembershipFileTaking *(const QString &chassis)>;

// chassis port tag groups version filter sources last-reports flags
bool membershipFileMembership(QByteArrayView value, bool runs, QByteArray &knownChassis,
                              MembershipFileLine &line, MembershipRecord::Membership &membership)
{
    QByteArrayView fields[9];
    if (!membershipFileFields(value, ' ', fields) ||
        !membershipFileLineChassis(fields[0], knownChassis, line))
        return false;
    QByteArrayView port[3];
    qint64 number[3] = {};
    if (!membershipFileFields(fields[1], '/', port) || !membershipFileNumber(port[0], 0xFFFF, number[0]) ||
        !membershipFileNumber(port[1], 0xFF, number[1]) || !membershipFileNumber(port[2], 0xFF, number[2]))
        return false;
    membership.Port = {std::uint16_t(number[0]), std::uint8_t(number[1]), std::uint8_t(number[2])};
    qint64 tag = 0;
    membership.Tagged = fields[2] != "-";
    if (membership.Tagged && !membershipFileNumber(fields[2], 0xFFFF, tag))
        return false;
    membership.TagControl = std::uint16_t(tag);
    if (!membershipFileGroups(fields[3], runs, line))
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
        // In ascending order, each once, as the record keeps them, no more than a report carries.
        if (fields[6] != "-" && !membershipFileEach(fields[6], ',', [&membership](QByteArrayView source) {
                std::uint32_t address = 0;
                if (!membershipFileAddress(source, address) ||
                    (!membership.Sources.empty() && address <= membership.Sources.back()) ||
                    membership.Sources.size() >= std::size_t(kMaxFilterSources))
                    return false;
                membership.Sources.push_back(address);
                return true;
            }))
            return false;
        // A record that admits no source is a leave: it holds no membership.
        if (membership.Include && membership.Sources.empty())
            return false;
    }
    if (!membershipFileLastReports(fields[7], runs, line))
        return false;
    // The flags in their order, each once.
    return fields[8] == "-" || membershipFileEach(fields[8], ',', [&membership](QByteArrayView flag) {
               if (flag == kManyGroupFlag && !membership.ManyGroupJoin && !membership.Unconfirmed)
                   membership.ManyGroupJoin = true;
               else if (flag == kUnconfirmedFlag && !membership.Unconfirmed)
                   membership.Unconfirmed = true;
               else
                   return false;
               return true;
           });
}

// chassis VLAN groups last-reports
bool membershipFileIgmpV1Group(QByteArrayView value, bool runs, QByteArray &knownChassis,
                               MembershipFileLine &line, MembershipRecord::IgmpV1Group &group)
{
    QByteArrayView fields[4];
    if (!membershipFileFields(value, ' ', fields) ||
        !membershipFileLineChassis(fields[0], knownChassis, line))
        return false;
    qint64 vlan = 0;
    if (!membershipFileNumber(fields[1], 4095, vlan) || vlan == 0)
        return false;
    group.Vlan = std::uint16_t(vlan);
    return membershipFileGroups(fields[2], runs, line) && membershipFileLastReports(fields[3], runs, line);
}

// Whether a line of the groups from `firstGroup` to `lastGroup` has room for the group after them.
bool membershipFileLineHasRoom(std::uint32_t firstGroup, std::uint32_t lastGroup)
{
    return lastGroup < kMembershipFileLastGroup &&
           qint64(lastGroup) - firstGroup + 1 < kMembershipFileLineGroups;
}

// Whether `next` goes on with a line that `line` starts and whose last group is `lastGroup`: its group the
// next one, every other field but its last report written alike, and the line not yet full.
bool membershipFileLineGoesOn(const MembershipRecord::Membership &line, std::uint32_t lastGroup,
                              const MembershipRecord::Membership &next)
{
    return membershipFileLineHasRoom(line.Group, lastGroup) && next.Group == lastGroup + 1 &&
           next.Port == line.Port && next.Tagged == line.Tagged &&
           (!next.Tagged || next.TagControl == line.TagControl) && next.Version == line.Version &&
           (next.Version < 3 || next.Include == line.Include) && next.Sources == line.Sources &&
           next.ManyGroupJoin == line.ManyGroupJoin && next.Unconfirmed == line.Unconfirmed;
}

bool membershipFileLineGoesOn(const MembershipRecord::IgmpV1Group &line, std::uint32_t lastGroup,
                              const MembershipRecord::IgmpV1Group &next)
{
    return membershipFileLineHasRoom(line.Group, lastGroup) && next.Group == lastGroup + 1 &&
           next.Vlan == line.Vlan;
}

// Appends the decimal digits of `number`.
void membershipFileAppendNumber(QByteArray &bytes, qint64 number)
{
    char digits[20];
    bytes.append(digits, std::to_chars(std::begin(digits), std::end(digits), number).ptr - digits);
}

// Writes the entries it is given one at a time, in the file's order, as lines: each run of them that goes on
// is a line after its key, numbered on from `number`. `lineText` writes a line's fields from its first entry,
// its groups and its last reports, as the file writes them.
template <typename Entry> class MembershipFileLineWriter
{
public:
    using LineText = std::function<QByteArray(const Entry &first, const QByteArray &groups,
                                              const QByteArray &lastReports)>;

    MembershipFileLineWriter(const char *key, qint64 &number, QByteArray &bytes, LineText lineText)
        : m_key(key), m_number(number), m_bytes(bytes), m_lineText(std::move(lineText))
    {
    }

    void add(const Entry &entry)
    {
        if (m_first && membershipFileLineGoesOn(*m_first, m_lastGroup, entry)) {
            m_lastGroup = entry.Group;
            if (entry.LastReport == m_lastReport) {
                ++m_sharedBy;
                return;
            }
            appendLastReport();
            m_lastReports += ',';
        } else {
            end();
            m_first = entry;
            m_lastGroup = entry.Group;
        }
        m_lastReport = entry.LastReport;
        m_sharedBy = 1;
    }

    // Writes the line of the entries given since the last one written.
    void end()
    {
        if (!m_first)
            return;
        appendLastReport();
        QByteArray groups = membershipFileAddressText(m_first->Group);
        if (m_lastGroup != m_first->Group)
            groups += '-' + membershipFileAddressText(m_lastGroup);
        m_bytes +=
            m_key + QByteArray::number(++m_number) + '=' + m_lineText(*m_first, groups, m_lastReports) + '\n';
        m_first.reset();
        m_lastReports.clear();
    }

private:
    // Each last report once, with how many groups in turn share it when more than one do.
    void appendLastReport()
    {
        membershipFileAppendNumber(m_lastReports, qint64(m_lastReport.count()));
        if (m_sharedBy > 1) {
            m_lastReports += '*';
            membershipFileAppendNumber(m_lastReports, m_sharedBy);
        }
    }

    const char *m_key;
    qint64 &m_number;
    QByteArray &m_bytes;
    LineText m_lineText;
    std::optional<Entry> m_first;
    std::uint32_t m_lastGroup = 0;
    QByteArray m_lastReports;
    std::chrono::milliseconds m_lastReport{0};
    qint64 m_sharedBy = 0;
};

// Why the file could not be read or saved, as the texts tell it after a colon: in the language's words
// where they have it, without their full stop.
QString membershipFileFailureReason(const SaveResult &result)
{
    QString reason = EngineHost::instance().saveFailureReason(result);
    if (reason.endsWith(u'.') || reason.endsWith(u'\u3002'))
        reason.chop(1);
    return reason;
}

// The bytes of the file at `path` given to `take`, or the text of why they cannot be taken (empty when
// taken, or when there is no file: nothing is read then).
QString readMembershipFileAt(const QString &path,
                             const std::function<MembershipFileFault(const QByteArray &bytes)> &take)
{
    QByteArray bytes;
    const SaveResult read = readWholeTextFile(path, kMaxMembershipFileSize, bytes);
    if (read.error == ENOENT)
        return QString();
    if (!read)
        return languageText("Kept_Memberships_Unreadable").arg(path, membershipFileFailureReason(read));
    const MembershipFileFault fault = take(bytes);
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

// The program's clock now, as the file's times are.
std::chrono::milliseconds membershipFileNow()
{
    return MembershipRecord::ClockTimeOf(WaitClock::timeLine());
}

// An entry as it is kept at `now` (a clock time): a report time later than the clock (set back since) taken
// as now, so that it times out no later than the device's time-out from now.
template <typename Entry> Entry membershipFileAsOf(Entry entry, std::chrono::milliseconds now)
{
    entry.LastReport = std::min(entry.LastReport, now);
    return entry;
}

// What is kept as it is kept at `now`: what has timed out by then dropped.
void settleKept(MembershipRecord::Kept &kept, std::chrono::milliseconds now)
{
    const auto timedOut = [now](const auto &entry) {
        return now >= entry.LastReport + MembershipRecord::kMembershipInterval;
    };
    for (MembershipRecord::Membership &membership : kept.Memberships)
        membership = membershipFileAsOf(std::move(membership), now);
    for (MembershipRecord::IgmpV1Group &group : kept.IgmpV1Groups)
        group = membershipFileAsOf(group, now);
    std::erase_if(kept.Memberships, timedOut);
    std::erase_if(kept.IgmpV1Groups, timedOut);
}

// The lines of a chassis's entries of a kind, each counted in `entries`: those it holds, or with a
// record, those that `keep` gives of it (what has timed out left out), taken as the file is written so that
// they are never copied whole.
template <typename Entry>
void membershipFileChassisLines(const std::vector<Entry> &held,
                                void (MembershipRecord::*keep)(const std::function<void(const Entry &)> &),
                                MembershipRecord *record, MembershipFileLineWriter<Entry> &lines,
                                MembershipFileEntries &entries)
{
    const auto take = [&lines, &entries](const Entry &entry) {
        entries.add(entry);
        lines.add(entry);
    };
    if (record != nullptr) {
        (record->*keep)(take);
    } else {
        std::for_each(held.begin(), held.end(), take);
    }
    lines.end();
}

// The file's bytes for what is kept, but for the chassis of `record`, whose entries are taken
// from the record; `entries` counts them all, as each weighs against the most a file holds.
QByteArray membershipFileBytesOf(const KeptMembershipsByChassis &kept, MembershipRecord *record,
                                 MembershipFileEntries &entries)
{
    QByteArray bytes =
        QByteArray(kMembershipFileHeader) + kMembershipFileSection + '\n' + kMembershipFileFormat + '\n';
    // The record for its own chassis, none for the others.
    const auto recordOf = [record](const QString &chassis) -> MembershipRecord * {
        return record != nullptr && chassis == record->Chassis ? record : nullptr;
    };
    qint64 memberships = 0;
    for (const auto &[name, held] : kept) {
        using Membership = MembershipRecord::Membership;
        const QByteArray chassis = name.toLatin1();
        MembershipFileLineWriter<Membership> lines(
            kMembershipKey, memberships, bytes,
            [&chassis](const Membership &membership, const QByteArray &groups,
                       const QByteArray &lastReports) {
                QByteArrayList sources;
                for (const std::uint32_t source : membership.Sources)
                    sources << membershipFileAddressText(source);
                QByteArrayList flags;
                if (membership.ManyGroupJoin)
                    flags << kManyGroupFlag;
                if (membership.Unconfirmed)
                    flags << kUnconfirmedFlag;
                const QByteArrayList fields = {
                    chassis,
                    QByteArray::number(membership.Port.CID) + '/' + QByteArray::number(membership.Port.BID) +
                        '/' + QByteArray::number(membership.Port.PID),
                    membership.Tagged ? QByteArray::number(membership.TagControl) : QByteArray("-"),
                    groups,
                    QByteArray::number(membership.Version),
                    membership.Version < 3 ? QByteArray("-")
                                           : QByteArray(membership.Include ? "include" : "exclude"),
                    sources.isEmpty() ? QByteArray("-") : sources.join(','),
                    lastReports,
                    flags.isEmpty() ? QByteArray("-") : flags.join(','),
                };
                return fields.join(' ');
            });
        membershipFileChassisLines(held.Memberships, &MembershipRecord::KeepMemberships, recordOf(name),
                                   lines, entries);
    }
    qint64 igmpV1Groups = 0;
    for (const auto &[name, held] : kept) {
        using IgmpV1Group = MembershipRecord::IgmpV1Group;
        const QByteArray chassis = name.toLatin1();
        MembershipFileLineWriter<IgmpV1Group> lines(
            kIgmpV1GroupKey, igmpV1Groups, bytes,
            [&chassis](const IgmpV1Group &group, const QByteArray &groups, const QByteArray &lastReports) {
                return QByteArrayList{chassis, QByteArray::number(group.Vlan), groups, lastReports}.join(' ');
            });
        membershipFileChassisLines(held.IgmpV1Groups, &MembershipRecord::KeepIgmpV1Groups, recordOf(name),
                                   lines, entries);
    }
    return bytes;
}

// Each entry of the file's bytes to where `takingOf` sends those of its chassis, line by line, or the
// fault that keeps them from being taken (what was taken before it is then not to be taken either).
MembershipFileFault membershipFileRead(const QByteArray &bytes, const MembershipFileTakingOf &takingOf)
{
    enum class Expect
    {
        Section,
        Format,
        Entries,
    } expect = Expect::Section;
    // Whether the file's format holds runs of groups (format 2) or one group a line (format 1).
    bool runs = false;
    qint64 memberships = 0;
    qint64 igmpV1Groups = 0;
    MembershipFileEntries entries;
    // What each entry names once: a chassis's membership of a port and group, its IGMPv1 group of a VLAN;
    // the runs of groups taken of each port or VLAN.
    std::map<std::tuple<QByteArray, std::uint16_t, std::uint8_t, std::uint8_t>,
             std::map<std::uint32_t, std::uint32_t>>
        portGroups;
    std::map<std::pair<QByteArray, std::uint16_t>, std::map<std::uint32_t, std::uint32_t>> vlanGroups;
    QByteArray knownChassis;
    qsizetype number = 0;
    for (qsizetype start = 0; start < bytes.size();) {
        const qsizetype end = bytes.indexOf('\n', start);
        ++number;
        const MembershipFileFault bad = expect == Expect::Entries
                                            ? MembershipFileFault{MembershipFileFault::Kind::BadLine, number}
                                            : MembershipFileFault{MembershipFileFault::Kind::Foreign, 0};
        // The program ends every line it writes: a line without its line feed was cut short.
        if (end < 0)
            return bad;
        const QByteArrayView text = QByteArrayView(bytes).sliced(start, end - start);
        start = end + 1;
        if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c <= '~'; }))
            return bad;
        if (text.isEmpty() || text.front() == ';')
            continue;
        if (expect == Expect::Section && text == kMembershipFileSection) {
            expect = Expect::Format;
            continue;
        }
        if (expect == Expect::Format &&
            (text == kMembershipFileFormatOfGroups || text == kMembershipFileFormat)) {
            expect = Expect::Entries;
            runs = text == kMembershipFileFormat;
            continue;
        }
        MembershipFileLine line;
        QByteArrayView value;
        bool taken = false;
        if (expect == Expect::Entries && igmpV1Groups == 0 &&
            membershipFileKey(text, kMembershipKey, memberships + 1, value)) {
            MembershipRecord::Membership membership;
            const UtPortId &port = membership.Port;
            taken = membershipFileMembership(value, runs, knownChassis, line, membership) &&
                    entries.add(membership, line.groups()) &&
                    membershipFileNewRun(portGroups[{line.chassis, port.CID, port.BID, port.PID}], line);
            if (taken) {
                ++memberships;
                if (const MembershipFileTaking *taking = takingOf(QString::fromLatin1(line.chassis)))
                    membershipFileExpand(line, std::move(membership), taking->membership);
            }
        } else if (expect == Expect::Entries &&
                   membershipFileKey(text, kIgmpV1GroupKey, igmpV1Groups + 1, value)) {
            MembershipRecord::IgmpV1Group group;
            taken = membershipFileIgmpV1Group(value, runs, knownChassis, line, group) &&
                    entries.add(group, line.groups()) &&
                    membershipFileNewRun(vlanGroups[{line.chassis, group.Vlan}], line);
            if (taken) {
                ++igmpV1Groups;
                if (const MembershipFileTaking *taking = takingOf(QString::fromLatin1(line.chassis)))
                    membershipFileExpand(line, group, taking->igmpV1Group);
            }
        }
        if (!taken)
            return bad;
    }
    // A file of the program's has at least its section and its format.
    if (expect != Expect::Entries)
        return {MembershipFileFault::Kind::Foreign, 0};
    return {};
}

// ReadKeptMemberships, with the text of why the file cannot be taken alone (empty when taken).
QString takeKeptMemberships(const QString &path, const QString &chassis, MembershipRecord &record,
                            bool &taken)
{
    // What this program's runs left on the chassis before the file was taken is not in the file: it stays,
    // and as the later, outranks what the file keeps of the same membership.
    const bool ownStays = record.Chassis == chassis && !taken;
    if (!ownStays)
        record.Restore({});
    record.Chassis = chassis;
    const std::chrono::milliseconds now = membershipFileNow();
    const QString fault = readMembershipFileAt(path, [&](const QByteArray &bytes) {
        // The record changes only once the file is known to be taken whole where it holds what stays.
        if (ownStays) {
            if (const MembershipFileFault fault =
                    membershipFileRead(bytes, [](const QString &) { return nullptr; }))
                return fault;
        }
        const MembershipRecord::Kept own = ownStays ? record.Keep() : MembershipRecord::Kept{};
        // What the file keeps for the chassis goes into the record line by line, never held whole.
        MembershipRecord::Restoring restoring(record);
        const MembershipFileTaking taking = {[&](const MembershipRecord::Membership &membership) {
                                                 restoring.Take(membershipFileAsOf(membership, now));
                                             },
                                             [&](const MembershipRecord::IgmpV1Group &group) {
                                                 restoring.Take(membershipFileAsOf(group, now));
                                             }};
        const MembershipFileFault fault = membershipFileRead(
            bytes, [&](const QString &named) { return named == chassis ? &taking : nullptr; });
        for (const MembershipRecord::Membership &membership : own.Memberships)
            restoring.Take(membership);
        for (const MembershipRecord::IgmpV1Group &group : own.IgmpV1Groups)
            restoring.Take(group);
        restoring.End();
        return fault;
    });
    taken = fault.isEmpty();
    // Of a file not taken, nothing stays in the record.
    if (!taken && !ownStays)
        record.Restore({});
    return fault;
}

} // namespace

MembershipFileFault ReadMembershipFile(const QByteArray &bytes, KeptMembershipsByChassis &kept,
                                       const MembershipFileChassisPick &takes)
{
    kept.clear();
    std::map<QString, MembershipFileTaking> takings;
    const MembershipFileFault fault =
        membershipFileRead(bytes, [&](const QString &chassis) -> const MembershipFileTaking * {
            if (takes && !takes(chassis))
                return nullptr;
            const auto [taking, added] = takings.try_emplace(chassis);
            if (added) {
                MembershipRecord::Kept &into = kept[chassis];
                taking->second = {[&into](const MembershipRecord::Membership &membership) {
                                      into.Memberships.push_back(membership);
                                  },
                                  [&into](const MembershipRecord::IgmpV1Group &group) {
                                      into.IgmpV1Groups.push_back(group);
                                  }};
            }
            return &taking->second;
        });
    if (fault)
        kept.clear();
    return fault;
}

QByteArray MembershipFileBytes(const KeptMembershipsByChassis &kept)
{
    MembershipFileEntries entries;
    return membershipFileBytesOf(kept, nullptr, entries);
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

QString ReadKeptMemberships(const QString &path, const QString &chassis, MembershipRecord &record,
                            bool &taken)
{
    const QString fault = takeKeptMemberships(path, chassis, record, taken);
    return fault.isEmpty() ? QString() : joinSentences(fault, languageText("Kept_Memberships_Not_Known"));
}

QString SaveKeptMemberships(const QString &path, MembershipRecord &record, bool &taken)
{
    if (!taken) {
        if (const QString fault = takeKeptMemberships(path, record.Chassis, record, taken); !fault.isEmpty())
            return joinSentences(fault, languageText("Kept_Memberships_Run_Not_Kept"));
    }
    KeptMembershipsByChassis kept;
    // What the file keeps for the record's chassis is replaced whole.
    const MembershipFileChassisPick others = [&record](const QString &named) {
        return named != record.Chassis;
    };
    if (const QString fault = readMembershipFileAt(
            path, [&](const QByteArray &bytes) { return ReadMembershipFile(bytes, kept, others); });
        !fault.isEmpty())
        return joinSentences(fault, languageText("Kept_Memberships_Run_Not_Kept"));
    const std::chrono::milliseconds now = membershipFileNow();
    for (auto &[chassis, held] : kept)
        settleKept(held, now);
    // What the record holds stands in for what the file kept for its chassis.
    kept[record.Chassis] = {};
    MembershipFileEntries entries;
    const QByteArray bytes = membershipFileBytesOf(kept, &record, entries);
    // No file is made for nothing to keep.
    if (entries.empty() && !QFileInfo::exists(path))
        return QString();
    // A file the reader would refuse for its size is not written.
    const SaveResult saved = !entries.fits() || bytes.size() > kMaxMembershipFileSize
                                 ? SaveResult{EFBIG}
                                 : saveFileWhole(path, bytes);
    if (!saved)
        return joinSentences(
            languageText("Kept_Memberships_Not_Written").arg(path, membershipFileFailureReason(saved)),
            languageText("Kept_Memberships_Run_Not_Kept"));
    return QString();
}
