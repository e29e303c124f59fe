// The file that keeps what runs left joined on the device past the program's end: what a record holds
// reads back whole into a new record, for the chassis it was made on alone, until the device's time-out
// drops it; every line the program would not write is refused, and a file refused is never written over.
#include "engine/MembershipFile.h"
#include "common/FileSizeLimit.h"
#include "common/LargestKeptMemberships.h"
#include "engine/VirtualWaitClock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

constexpr std::uint32_t kKeptGroup = 0xEF010101; // 239.1.1.1

// Every field of every membership and IGMPv1 group of a record, one line each.
QStringList keptFieldsOf(MembershipRecord &record)
{
    QStringList lines;
    const MembershipRecord::Kept kept = record.Keep();
    for (const MembershipRecord::Membership &m : kept.Memberships) {
        QStringList sources;
        for (const std::uint32_t source : m.Sources)
            sources << QString::number(source, 16);
        lines << QString::asprintf("%d/%d/%d tag %d %04x group %08x v%d %s ", m.Port.CID, m.Port.BID,
                                   m.Port.PID, m.Tagged, m.TagControl, m.Group, m.Version,
                                   m.Include ? "include" : "exclude") +
                     sources.join(u',') +
                     QString::asprintf(" at %lld many %d unconfirmed %d", qint64(m.LastReport.count()),
                                       m.ManyGroupJoin, m.Unconfirmed);
    }
    for (const MembershipRecord::IgmpV1Group &group : kept.IgmpV1Groups)
        lines << QString::asprintf("IGMPv1 VLAN %d group %08x at %lld", group.Vlan, group.Group,
                                   qint64(group.LastReport.count()));
    return lines;
}

// Whether two records keep the same, every field of every entry.
bool keepTheSame(MembershipRecord &one, MembershipRecord &other)
{
    const auto fields = [](const MembershipRecord::Membership &m) {
        return std::tie(m.Port.CID, m.Port.BID, m.Port.PID, m.Tagged, m.TagControl, m.Group, m.Version,
                        m.Include, m.Sources, m.LastReport, m.ManyGroupJoin, m.Unconfirmed);
    };
    const auto groupFields = [](const MembershipRecord::IgmpV1Group &g) {
        return std::tie(g.Vlan, g.Group, g.LastReport);
    };
    const MembershipRecord::Kept a = one.Keep();
    const MembershipRecord::Kept b = other.Keep();
    return std::equal(a.Memberships.begin(), a.Memberships.end(), b.Memberships.begin(), b.Memberships.end(),
                      [&](const auto &x, const auto &y) { return fields(x) == fields(y); }) &&
           std::equal(a.IgmpV1Groups.begin(), a.IgmpV1Groups.end(), b.IgmpV1Groups.begin(),
                      b.IgmpV1Groups.end(),
                      [&](const auto &x, const auto &y) { return groupFields(x) == groupFields(y); });
}

MembershipRecord::Membership keptMembership(std::uint8_t port, std::uint8_t version,
                                            std::chrono::milliseconds at)
{
    MembershipRecord::Membership membership;
    membership.Port = {1, 2, port};
    membership.Group = kKeptGroup;
    membership.Version = version;
    membership.LastReport = at;
    return membership;
}

// A file of the program's of `lines` (each ended), its entries of `chassis` at `at`: as many entries as a
// file may hold (memberships of the most groups a line holds, on 232 ports with the most sources a report
// carries and on 8 ports with none), and after them `more`.
QByteArray fileAtTheEntryBound(const QByteArray &chassis, std::chrono::milliseconds at,
                               const QByteArray &more)
{
    QByteArray sources;
    for (int source = 1; source <= kMaxFilterSources; ++source)
        sources += (source == 1 ? "10.0.0." : ",10.0.0.") + QByteArray::number(source);
    const QByteArray time = QByteArray::number(qint64(at.count()));
    QByteArray bytes = "; kept\n[Memberships]\nFormat=2\n";
    for (int port = 0; port < 240; ++port) {
        bytes += "Membership" + QByteArray::number(port + 1) + '=' + chassis + " 1/" +
                 QByteArray::number(1 + port / 16) + '/' + QByteArray::number(1 + port % 16) +
                 " - 224.0.0.0-224.0.31.63 " + (port < 232 ? "3 exclude " + sources : QByteArray("2 - -")) +
                 ' ' + time + "*8000 -\n";
    }
    return bytes + more;
}

class MembershipFileTest : public testing::Test
{
protected:
    QString path() const { return dir.filePath(QStringLiteral("Memberships.ini")); }
    QByteArray bytes() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A record of `chassis` that holds, made now on the program's clock: port 1's IGMPv1 membership, port
    // 2's tagged IGMPv2 one, port 3's IGMPv3 ones of two groups (admitting two sources, and all but one), a
    // many-group join's and one the chassis did not answer for, with the IGMPv1 report holding the group.
    MembershipRecord heldRecord(const QString &chassis)
    {
        const std::chrono::milliseconds now = MembershipRecord::ClockTimeOf(WaitClock::timeLine());
        MembershipRecord::Kept kept;
        kept.Memberships.push_back(keptMembership(1, 1, now));
        MembershipRecord::Membership tagged = keptMembership(2, 2, now - 1000ms);
        tagged.Tagged = true;
        tagged.TagControl = 0x2064;
        kept.Memberships.push_back(tagged);
        MembershipRecord::Membership include = keptMembership(3, 3, now - 2000ms);
        include.Include = true;
        include.Sources = {0x0A000001, 0xC0A80201};
        kept.Memberships.push_back(include);
        MembershipRecord::Membership exclude = keptMembership(3, 3, now - 3000ms);
        exclude.Group = kKeptGroup + 1;
        exclude.Sources = {0x0A000009};
        kept.Memberships.push_back(exclude);
        MembershipRecord::Membership many = keptMembership(4, 2, now - 4000ms);
        many.ManyGroupJoin = true;
        kept.Memberships.push_back(many);
        MembershipRecord::Membership unconfirmed = keptMembership(4, 2, now - 5000ms);
        unconfirmed.Group = kKeptGroup + 2;
        unconfirmed.Unconfirmed = true;
        kept.Memberships.push_back(unconfirmed);
        kept.IgmpV1Groups.push_back({1, kKeptGroup, now});
        MembershipRecord record;
        record.Restore(kept);
        record.Chassis = chassis;
        return record;
    }

    VirtualWaitClock clock;
    QTemporaryDir dir;
    // Whether the records hold what the file keeps of their chassis: those made here hold their own.
    bool taken = true;
};

} // namespace

// What a record holds is saved and read back whole into a new record (a restart), for the chassis it was
// made on: its IGMPv1 group still takes no leave, and what is told of it is what was told before, but the
// many-group join's membership, which is no longer sure. Another chassis takes none of it, and keeping its
// own keeps the first one's. Once the device's time-out has passed, nothing is read back and the next save
// drops it.
TEST_F(MembershipFileTest, WhatARecordHoldsReadsBackForItsChassisUntilItTimesOut)
{
    MembershipRecord made = heldRecord(QStringLiteral("CS1001@00A0B1C2D3E4"));
    ASSERT_EQ(SaveKeptMemberships(path(), made, taken).toStdString(), "");

    MembershipRecord restarted;
    ASSERT_EQ(ReadKeptMemberships(path(), made.Chassis, restarted, taken).toStdString(), "");
    EXPECT_EQ(restarted.Chassis, made.Chassis);
    EXPECT_EQ(keptFieldsOf(restarted), keptFieldsOf(made));
    EXPECT_EQ(restarted.Memberships().size(), 6u);
    const MembershipsLeft left = restarted.Left();
    EXPECT_EQ(left.Count, 6u);
    EXPECT_EQ(left.Sure, 4u);
    EXPECT_EQ(left.Unanswered, 1u);
    EXPECT_EQ(left.WithoutLeave, 3u); // the three memberships of the group in VLAN 1: port 2's is in VLAN 100
    std::vector<bool> canLeave;
    restarted.ForEachMembership([&canLeave](const auto &, bool can) { canLeave.push_back(can); });
    EXPECT_FALSE(canLeave.front());
    const std::chrono::milliseconds now = WaitClock::timeLine();
    EXPECT_EQ(restarted.HeldUntil({1, 2, 1}, kKeptGroup), now + 260s);
    EXPECT_EQ(restarted.LeavesIgnoredUntil({1, 2, 1}, kKeptGroup), now + 260s);
    EXPECT_EQ(restarted.LeavesIgnoredUntil({1, 2, 2}, kKeptGroup), std::nullopt);
    EXPECT_EQ(restarted.HeldUntil({1, 2, 5}, kKeptGroup), std::nullopt);

    MembershipRecord other;
    ASSERT_EQ(ReadKeptMemberships(path(), QStringLiteral("CS1002@00A0B1C2D3E5"), other, taken).toStdString(),
              "");
    EXPECT_TRUE(other.IsEmpty());
    MembershipRecord otherHeld = heldRecord(other.Chassis);
    ASSERT_EQ(SaveKeptMemberships(path(), otherHeld, taken).toStdString(), "");
    MembershipRecord again;
    ASSERT_EQ(ReadKeptMemberships(path(), made.Chassis, again, taken).toStdString(), "");
    EXPECT_EQ(keptFieldsOf(again), keptFieldsOf(made));

    // Port 4's unanswered membership, the oldest, has timed out 260 s after its report; the others not.
    WaitPumping(255s);
    MembershipRecord later;
    ASSERT_EQ(ReadKeptMemberships(path(), made.Chassis, later, taken).toStdString(), "");
    EXPECT_EQ(later.Memberships().size(), 5u);
    WaitPumping(5s);
    ASSERT_EQ(ReadKeptMemberships(path(), made.Chassis, later, taken).toStdString(), "");
    EXPECT_TRUE(later.IsEmpty());
    ASSERT_EQ(SaveKeptMemberships(path(), later, taken).toStdString(), "");
    EXPECT_FALSE(bytes().contains("Membership1=")) << bytes().toStdString();
}

// Every line the program would not write is refused, a file of something else as such, and a record read
// from it holds nothing; the file is then never written over.
TEST_F(MembershipFileTest, RefusesEveryLineItWouldNotWrite)
{
    const QByteArray head = "; kept\n[Memberships]\nFormat=1\n";
    const QByteArray v1 = "Membership1=CS1001@00A0B1C2D3E4 1/2/1 - 239.1.1.1 1 - - 1765749600000 -\n";
    const QByteArray group = "IgmpV1Group1=CS1001@00A0B1C2D3E4 1 239.1.1.1 1765749600000\n";
    // A file of runs of groups, and its lines.
    const QByteArray runs = "; kept\n[Memberships]\nFormat=2\n";
    const auto run = [](const QByteArray &groups, const QByteArray &lastReports, int number = 1) {
        return "Membership" + QByteArray::number(number) + "=CS1001@00A0B1C2D3E4 1/2/1 - " + groups +
               " 1 - - " + lastReports + " -\n";
    };
    const auto v1Run = [](const QByteArray &groups, const QByteArray &lastReports, int number = 1) {
        return "IgmpV1Group" + QByteArray::number(number) + "=CS1001@00A0B1C2D3E4 1 " + groups + " " +
               lastReports + "\n";
    };
    // The membership of v1 of a chassis, and its IGMPv1 group.
    const auto ofChassis = [&head](const QByteArray &chassis) {
        return head + "Membership1=" + chassis + " 1/2/1 - 239.1.1.1 1 - - 1765749600000 -\n";
    };
    const auto v1OfChassis = [&head](const QByteArray &chassis) {
        return head + "IgmpV1Group1=" + chassis + " 1 239.1.1.1 1765749600000\n";
    };
    using Kind = MembershipFileFault::Kind;
    const struct
    {
        QByteArray bytes;
        Kind kind;
        qsizetype line;
    } cases[] = {
        {head + v1 + group, Kind::None, 0},
        // The program ends every line it writes: a last line cut anywhere, inside a time or between two
        // flags, is refused.
        {head + v1.chopped(1), Kind::BadLine, 4},
        {head + group.chopped(1), Kind::BadLine, 4},
        {head + group.chopped(4), Kind::BadLine, 4},
        {head + group.chopped(12), Kind::BadLine, 4},
        {head + "Membership1=CS1001@00A0B1C2D3E4 1/2/1 - 239.1.1.1 1 - - 1765749600000 many-group",
         Kind::BadLine, 4},
        {"[Memberships]\nFormat=2", Kind::Foreign, 0},
        {"", Kind::Foreign, 0},
        {"[Language]\nSelLangFile=LangEng.lng\n", Kind::Foreign, 0},
        {"[Memberships]\nFormat=3\n" + v1, Kind::Foreign, 0},
        {"[memberships]\nFormat=1\n", Kind::Foreign, 0},
        {"[Memberships]\r\nFormat=1\r\n", Kind::Foreign, 0},
        {head + "Membership1=CS1001@00A0B1C2D3E4 1/2/1 - 239.1.1.1 1 - - 1765749600000\n", Kind::BadLine, 4},
        {head + "Membership1=CS1001@00A0B1C2D3E4 1/2/1 - 239.1.1.1 1 - -  1765749600000 -\n", Kind::BadLine,
         4},
        // The chassis as ChassisIdentity names it: a serial number or none, a MAC address or none, not both
        // unknown; percent-encoded UTF-8 as QUrl encodes it, trimmed, at most 20 characters.
        {ofChassis("@00A0B1C2D3E4"), Kind::None, 0},
        {ofChassis("CS1001@000000000000"), Kind::None, 0},
        {ofChassis("CS%201001@00A0B1C2D3E4"), Kind::None, 0},
        {ofChassis("%E4%B8%AD1001-._~@00A0B1C2D3E4"), Kind::None, 0},
        {ofChassis("ABCDEFGHIJKLMNOPQRST@00A0B1C2D3E4"), Kind::None, 0},
        {ofChassis("x"), Kind::BadLine, 4},
        {ofChassis("@@"), Kind::BadLine, 4},
        {ofChassis("@"), Kind::BadLine, 4},
        {ofChassis("a@"), Kind::BadLine, 4},
        {ofChassis("@b"), Kind::BadLine, 4},
        {ofChassis("@000000000000"), Kind::BadLine, 4},
        {ofChassis("CS1001@@00A0B1C2D3E4"), Kind::BadLine, 4},
        {ofChassis("CS1/001@00"), Kind::BadLine, 4},
        {ofChassis("CS1001@00a0b1c2d3e4"), Kind::BadLine, 4},
        {ofChassis("CS1001@00A0B1C2D3E"), Kind::BadLine, 4},
        {ofChassis("CS1001@00A0B1C2D3E4F"), Kind::BadLine, 4},
        {ofChassis("CS%2F1001@00A0B1C2D3E4"), Kind::None, 0},
        {ofChassis("%43S1001@00A0B1C2D3E4"), Kind::BadLine, 4},
        {ofChassis("%e4%b8%ad@00A0B1C2D3E4"), Kind::BadLine, 4},
        {ofChassis("%20CS1001@00A0B1C2D3E4"), Kind::BadLine, 4},
        {ofChassis("CS1001%20@00A0B1C2D3E4"), Kind::BadLine, 4},
        {ofChassis("%C3@00A0B1C2D3E4"), Kind::BadLine, 4},
        {ofChassis("%00CS1001@00A0B1C2D3E4"), Kind::BadLine, 4},
        {ofChassis("%4@00A0B1C2D3E4"), Kind::BadLine, 4},
        {ofChassis("ABCDEFGHIJKLMNOPQRSTU@00A0B1C2D3E4"), Kind::BadLine, 4},
        // The record holds a serial number in 20 bytes, read as UTF-8 (each byte that is none as U+FFFD).
        {ofChassis(QByteArray("%C3%A9").repeated(10) + "@00A0B1C2D3E4"), Kind::None, 0},
        {ofChassis(QByteArray("%C3%A9").repeated(11) + "@00A0B1C2D3E4"), Kind::BadLine, 4},
        {ofChassis(QByteArray("%C3%A9").repeated(20) + "@00A0B1C2D3E4"), Kind::BadLine, 4},
        {ofChassis(QByteArray("%F0%9F%98%80").repeated(5) + "@00A0B1C2D3E4"), Kind::None, 0},
        {ofChassis(QByteArray("%F0%9F%98%80").repeated(6) + "@00A0B1C2D3E4"), Kind::BadLine, 4},
        {ofChassis(QByteArray("%F0%9F%98%80").repeated(10) + "@00A0B1C2D3E4"), Kind::BadLine, 4},
        {ofChassis(QByteArray("%EF%BF%BD").repeated(20) + "@00A0B1C2D3E4"), Kind::None, 0},
        {v1OfChassis("@@"), Kind::BadLine, 4},
        {v1OfChassis("x"), Kind::BadLine, 4},
        // Runs of consecutive groups: their last reports in order, each time once with how many share it.
        {runs + run("239.1.1.1-239.1.1.3", "1765749600000*2,1765749600050") +
             run("239.1.1.4", "1765749600000", 2) +
             v1Run("239.1.1.1-239.1.1.3", "1765749600000,1765749600050*2"),
         Kind::None, 0},
        {runs + v1 + group, Kind::None, 0},
        {runs + run("239.255.255.254-239.255.255.255", "1765749600000*2"), Kind::None, 0},
        {head + run("239.1.1.1-239.1.1.2", "1765749600000*2"), Kind::BadLine, 4},
        {head + run("239.1.1.1", "1765749600000*1"), Kind::BadLine, 4},
        {head + v1Run("239.1.1.1-239.1.1.2", "1765749600000*2"), Kind::BadLine, 4},
        {runs + run("239.1.1.2-239.1.1.1", "1765749600000*2"), Kind::BadLine, 4},
        {runs + run("239.1.1.1-239.1.1.1", "1765749600000"), Kind::BadLine, 4},
        {runs + run("239.255.255.255-240.0.0.0", "1765749600000*2"), Kind::BadLine, 4},
        {runs + run("223.255.255.255-224.0.0.0", "1765749600000*2"), Kind::BadLine, 4},
        {runs + run("239.1.1.1-239.1.1.3", "1765749600000*2"), Kind::BadLine, 4},
        {runs + run("239.1.1.1-239.1.1.3", "1765749600000*4"), Kind::BadLine, 4},
        {runs + run("239.1.1.1-239.1.1.3", "1765749600000*2,1765749600050*1"), Kind::BadLine, 4},
        {runs + run("239.1.1.1-239.1.1.2", "1765749600000,1765749600000"), Kind::BadLine, 4},
        {runs + run("239.1.1.1-239.1.1.2", "1765749600000*02"), Kind::BadLine, 4},
        {runs + run("239.1.1.1-239.1.1.2", "1765749600000*0,1765749600050*2"), Kind::BadLine, 4},
        {runs + run("239.1.1.1-239.1.1.2", "1765749600000,"), Kind::BadLine, 4},
        {runs + run("239.1.1.1-239.1.1.2", "1765749600000*"), Kind::BadLine, 4},
        {runs + run("239.1.1.1-239.1.1.3", "1765749600000*3") + run("239.1.1.3", "1765749600000", 2),
         Kind::BadLine, 5},
        {runs + run("239.1.1.3", "1765749600000") + run("239.1.1.1-239.1.1.3", "1765749600000*3", 2),
         Kind::BadLine, 5},
        {runs + v1Run("239.1.1.1-239.1.1.3", "1765749600000*3") + v1Run("239.1.1.2", "1765749600000", 2),
         Kind::BadLine, 5},
        // A line holds at most the groups the pages accept a port, a membership at most the sources of a
        // report.
        {runs + run("239.1.0.0-239.1.31.63", "1765749600000*8000") +
             v1Run("239.1.0.0-239.1.31.63", "1765749600000*8000"),
         Kind::None, 0},
        {runs + run("239.1.0.0-239.1.31.64", "1765749600000*8001"), Kind::BadLine, 4},
        {runs + v1Run("239.1.0.0-239.1.31.64", "1765749600000*8001"), Kind::BadLine, 4},
        {runs + "Membership1=CS1001@00A0B1C2D3E4 1/2/1 - 239.1.1.1 3 include "
                "10.0.0.1,10.0.0.2,10.0.0.3,10.0.0.4,10.0.0.5,10.0.0.6,10.0.0.7,10.0.0.8,10.0.0.9,10.0.0.10 "
                "1765749600000 -\n",
         Kind::None, 0},
        {runs + "Membership1=CS1001@00A0B1C2D3E4 1/2/1 - 239.1.1.1 3 include "
                "10.0.0.1,10.0.0.2,10.0.0.3,10.0.0.4,10.0.0.5,10.0.0.6,10.0.0.7,10.0.0.8,10.0.0.9,10.0.0.10,"
                "10.0.0.11 1765749600000 -\n",
         Kind::BadLine, 4},
        // More memberships than the program writes, each source of a membership counting as one more.
        {runs + run("224.0.0.0-239.255.255.255", "1765749600000*268435456"), Kind::BadLine, 4},
        {runs + "Membership1=CS1001@00A0B1C2D3E4 1/2/1 - 224.0.0.0-224.156.64.0 3 exclude 10.0.0.1 "
                "1765749600000*10240001 -\n",
         Kind::BadLine, 4},
        {head + "Membership1=CS1001@00A0B1C2D3E4 1/2 - 239.1.1.1 1 - - 1765749600000 -\n", Kind::BadLine, 4},
        {head + "Membership1=CS1001@00A0B1C2D3E4 1/256/1 - 239.1.1.1 1 - - 1765749600000 -\n", Kind::BadLine,
         4},
        {head + "Membership1=CS1001@00A0B1C2D3E4 01/2/1 - 239.1.1.1 1 - - 1765749600000 -\n", Kind::BadLine,
         4},
        {head + "Membership1=CS1001@00A0B1C2D3E4 1/2/1 65536 239.1.1.1 1 - - 1765749600000 -\n",
         Kind::BadLine, 4},
        {head + "Membership1=CS1001@00A0B1C2D3E4 1/2/1 - 10.1.1.1 1 - - 1765749600000 -\n", Kind::BadLine, 4},
        {head + "Membership1=CS1001@00A0B1C2D3E4 1/2/1 - 239.1.1.256 1 - - 1765749600000 -\n", Kind::BadLine,
         4},
        {head + "Membership1=CS1001@00A0B1C2D3E4 1/2/1 - 239.1.1 1 - - 1765749600000 -\n", Kind::BadLine, 4},
        {head + "Membership1=CS1001@00A0B1C2D3E4 1/2/1 - 239.1.1.1 4 - - 1765749600000 -\n", Kind::BadLine,
         4},
        {head + "Membership1=CS1001@00A0B1C2D3E4 1/2/1 - 239.1.1.1 1 include - 1765749600000 -\n",
         Kind::BadLine, 4},
        {head + "Membership1=CS1001@00A0B1C2D3E4 1/2/1 - 239.1.1.1 3 - - 1765749600000 -\n", Kind::BadLine,
         4},
        {head + "Membership1=CS1001@00A0B1C2D3E4 1/2/1 - 239.1.1.1 3 include - 1765749600000 -\n",
         Kind::BadLine, 4},
        {head + "Membership1=CS1001@00A0B1C2D3E4 1/2/1 - 239.1.1.1 3 exclude 10.0.0.2,10.0.0.1 1765749600000 "
                "-\n",
         Kind::BadLine, 4},
        {head + "Membership1=CS1001@00A0B1C2D3E4 1/2/1 - 239.1.1.1 1 - - 0 -\n", Kind::BadLine, 4},
        {head + "Membership1=CS1001@00A0B1C2D3E4 1/2/1 - 239.1.1.1 1 - - 9007199254740993 -\n", Kind::BadLine,
         4},
        {head +
             "Membership1=CS1001@00A0B1C2D3E4 1/2/1 - 239.1.1.1 1 - - 1765749600000 unconfirmed,many-group\n",
         Kind::BadLine, 4},
        {head +
             "Membership1=CS1001@00A0B1C2D3E4 1/2/1 - 239.1.1.1 1 - - 1765749600000 many-group,many-group\n",
         Kind::BadLine, 4},
        {head + v1 + v1, Kind::BadLine, 5},
        {head + v1 + "Membership2=CS1001@00A0B1C2D3E4 1/2/1 - 239.1.1.1 2 - - 1765749600000 -\n",
         Kind::BadLine, 5},
        {head + v1.sliced(0, 10) + '2' + v1.sliced(11), Kind::BadLine, 4},
        {head + group + v1, Kind::BadLine, 5},
        {head + "IgmpV1Group1=CS1001@00A0B1C2D3E4 0 239.1.1.1 1765749600000\n", Kind::BadLine, 4},
        {head + "IgmpV1Group1=CS1001@00A0B1C2D3E4 4096 239.1.1.1 1765749600000\n", Kind::BadLine, 4},
        {head + v1.chopped(1) + "\r\n", Kind::BadLine, 4},
        {head + v1 + "Format=1\n", Kind::BadLine, 5},
        {head + "Membership1=CS1001@00A0B1C2D3E4 1/2/1 - 239.1.1.1 1 - - 1765749600000 -\xC3\xA9\n",
         Kind::BadLine, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        KeptMembershipsByChassis kept;
        const MembershipFileFault fault = ReadMembershipFile(c.bytes, kept);
        EXPECT_EQ(fault.kind, c.kind);
        EXPECT_EQ(fault.line, c.line);
        EXPECT_EQ(kept.empty(), c.kind != Kind::None);
        if (c.kind != Kind::None) {
            QFile file(path());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(c.bytes);
            file.close();
            MembershipRecord record = heldRecord(QStringLiteral("CS1001@00A0B1C2D3E4"));
            taken = true;
            EXPECT_FALSE(ReadKeptMemberships(path(), record.Chassis, record, taken).isEmpty());
            EXPECT_TRUE(record.IsEmpty());
            MembershipRecord held = heldRecord(record.Chassis);
            EXPECT_FALSE(SaveKeptMemberships(path(), held, taken).isEmpty());
            EXPECT_EQ(bytes(), c.bytes);
        }
    }
}

// What runs leave is saved and read back whole into a new record (a restart): IGMPv1 Capacity at its most
// groups on 30 ports, each in a VLAN of its own, and IGMPv3 Source Filter at its most groups and sources on
// every port, each report at a time of its own.
TEST_F(MembershipFileTest, WhatRunsLeaveReadsBackWhole)
{
    using namespace LargestKeptMemberships;
    const std::chrono::milliseconds now = MembershipRecord::ClockTimeOf(WaitClock::timeLine());
    const struct
    {
        const char *layout;
        MembershipRecord::Kept kept;
    } cases[] = {
        {"Capacity on 30 ports", capacityAtIgmpV1(now, LastReports::ByBatch, 30)},
        {"Source Filter", sourceFilter(now)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.layout);
        MembershipRecord made;
        made.Restore(c.kept);
        made.Chassis = QStringLiteral("CS1001@00A0B1C2D3E4");
        ASSERT_EQ(made.Left().Count, c.kept.Memberships.size());
        ASSERT_EQ(SaveKeptMemberships(path(), made, taken).toStdString(), "");
        MembershipRecord restarted;
        ASSERT_EQ(ReadKeptMemberships(path(), made.Chassis, restarted, taken).toStdString(), "");
        EXPECT_TRUE(keepTheSame(restarted, made));
    }
}

// What a run of the largest layout the pages accept leaves (IGMPv1 Capacity at its most groups on every
// port, each in a VLAN of its own), as the program writes it, is read whole when a run on another chassis
// keeps its own beside it, and written back as it was; the next run takes the file.
TEST_F(MembershipFileTest, TheLargestLayoutIsKeptWhole)
{
    const QString largest = QStringLiteral("CS1001@00A0B1C2D3E4");
    KeptMembershipsByChassis kept;
    kept[largest] = LargestKeptMemberships::capacityAtIgmpV1(
        MembershipRecord::ClockTimeOf(WaitClock::timeLine()), LargestKeptMemberships::LastReports::ByBatch);
    {
        QFile file(path());
        const QByteArray written = MembershipFileBytes(kept);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(written), written.size());
    }
    MembershipRecord other = heldRecord(QStringLiteral("CS1002@00A0B1C2D3E5"));
    ASSERT_EQ(SaveKeptMemberships(path(), other, taken).toStdString(), "");
    kept[other.Chassis] = other.Keep();
    EXPECT_TRUE(bytes() == MembershipFileBytes(kept));
    MembershipRecord next;
    EXPECT_EQ(ReadKeptMemberships(path(), other.Chassis, next, taken).toStdString(), "");
    EXPECT_TRUE(keepTheSame(next, other));
}

// The file holds as many entries as it may, each source of a membership counting as one more, and not one
// more, of either kind.
TEST_F(MembershipFileTest, TheEntryBoundIsExact)
{
    const QByteArray chassis = "CS1001@00A0B1C2D3E4";
    const QByteArray time = "1765749600000";
    using Kind = MembershipFileFault::Kind;
    const struct
    {
        const char *more;
        QByteArray bytes;
        Kind kind;
    } cases[] = {
        {"none", fileAtTheEntryBound(chassis, 1765749600000ms, ""), Kind::None},
        {"a membership",
         fileAtTheEntryBound(chassis, 1765749600000ms,
                             "Membership241=" + chassis + " 1/16/1 - 224.0.0.0 2 - - " + time + " -\n"),
         Kind::BadLine},
        {"an IGMPv1 group",
         fileAtTheEntryBound(chassis, 1765749600000ms,
                             "IgmpV1Group1=" + chassis + " 1 224.0.0.0 " + time + "\n"),
         Kind::BadLine},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.more);
        KeptMembershipsByChassis kept;
        const MembershipFileFault fault =
            ReadMembershipFile(c.bytes, kept, [](const QString &) { return false; });
        EXPECT_EQ(fault.kind, c.kind);
        EXPECT_EQ(fault.line, c.kind == Kind::None ? 0 : 244);
    }
}

// The save writes no file the read would refuse: what another chassis keeps at the most entries a file
// holds is written back with a record of nothing, and with one membership more nothing is written.
TEST_F(MembershipFileTest, TheSaveWritesNoFileBeyondTheEntryBound)
{
    const std::chrono::milliseconds now = MembershipRecord::ClockTimeOf(WaitClock::timeLine());
    const QByteArray full = fileAtTheEntryBound("CS1002@00A0B1C2D3E5", now, "");
    for (const bool oneMore : {false, true}) {
        SCOPED_TRACE(oneMore);
        {
            QFile file(path());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(file.write(full), full.size());
        }
        MembershipRecord record;
        if (oneMore)
            record.Restore({{keptMembership(1, 2, now)}, {}});
        record.Chassis = QStringLiteral("CS1001@00A0B1C2D3E4");
        EXPECT_EQ(SaveKeptMemberships(path(), record, taken).isEmpty(), !oneMore);
        KeptMembershipsByChassis kept;
        EXPECT_FALSE(ReadMembershipFile(bytes(), kept, [](const QString &) { return false; }));
        if (oneMore) {
            EXPECT_TRUE(bytes() == full);
        }
    }
}

// Consecutive groups of a port, or of a VLAN, that differ in any field but their last reports are kept
// apart: each reads back as it was.
TEST_F(MembershipFileTest, NeighbouringGroupsThatDifferReadBackApart)
{
    const std::chrono::milliseconds now = MembershipRecord::ClockTimeOf(WaitClock::timeLine());
    using Membership = MembershipRecord::Membership;
    // The first group's membership and the next group's, alike unless the case makes them differ.
    const auto pair = [now](const std::function<void(Membership & first, Membership & next)> &differ) {
        Membership first = keptMembership(1, 2, now);
        Membership next = first;
        ++next.Group;
        differ(first, next);
        return MembershipRecord::Kept{{first, next}, {}};
    };
    const struct
    {
        const char *differ;
        MembershipRecord::Kept kept;
    } cases[] = {
        {"port", pair([](Membership &, Membership &next) { next.Port.PID = 2; })},
        {"tag", pair([](Membership &, Membership &next) {
             next.Tagged = true;
             next.TagControl = 1;
         })},
        {"VLAN", pair([](Membership &first, Membership &next) {
             first.Tagged = next.Tagged = true;
             first.TagControl = 2;
             next.TagControl = 3;
         })},
        {"version", pair([](Membership &, Membership &next) { next.Version = 1; })},
        {"filter", pair([](Membership &first, Membership &next) {
             first.Version = next.Version = 3;
             first.Include = true;
             first.Sources = next.Sources = {0x0A000001};
         })},
        {"sources", pair([](Membership &first, Membership &next) {
             first.Version = next.Version = 3;
             first.Include = next.Include = true;
             first.Sources = {0x0A000001};
             next.Sources = {0x0A000002};
         })},
        {"many-group", pair([](Membership &, Membership &next) { next.ManyGroupJoin = true; })},
        {"unconfirmed", pair([](Membership &, Membership &next) { next.Unconfirmed = true; })},
        {"IGMPv1 group's VLAN", {{}, {{2, kKeptGroup, now}, {3, kKeptGroup + 1, now}}}},
        {"Source Filter", LargestKeptMemberships::sourceFilter(now)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.differ);
        MembershipRecord made;
        made.Restore(c.kept);
        made.Chassis = QStringLiteral("CS1001@00A0B1C2D3E4");
        ASSERT_EQ(SaveKeptMemberships(path(), made, taken).toStdString(), "");
        MembershipRecord restarted;
        ASSERT_EQ(ReadKeptMemberships(path(), made.Chassis, restarted, taken).toStdString(), "");
        EXPECT_EQ(keptFieldsOf(restarted), keptFieldsOf(made));
    }
}

// A report time later than the program's clock (set back since) is taken as now: what it holds times out
// the device's time-out from now, and the file then keeps it at now, of the chassis read and of another.
TEST_F(MembershipFileTest, ReportTimesLaterThanTheClockAreTakenAsNow)
{
    const std::chrono::milliseconds now = MembershipRecord::ClockTimeOf(WaitClock::timeLine());
    for (const std::chrono::milliseconds later :
         {now + 1ms, now + std::chrono::milliseconds(std::chrono::days(365 * 5)),
          std::chrono::milliseconds(qint64(1) << 53)}) {
        SCOPED_TRACE(later.count());
        KeptMembershipsByChassis kept;
        MembershipRecord::Kept held = {{keptMembership(1, 1, later)}, {{1, kKeptGroup, later}}};
        kept[QStringLiteral("CS1001@00A0B1C2D3E4")] = held;
        kept[QStringLiteral("CS1002@00A0B1C2D3E5")] = held;
        {
            QFile file(path());
            const QByteArray written = MembershipFileBytes(kept);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(file.write(written), written.size());
        }
        MembershipRecord record;
        ASSERT_EQ(
            ReadKeptMemberships(path(), QStringLiteral("CS1001@00A0B1C2D3E4"), record, taken).toStdString(),
            "");
        EXPECT_EQ(record.HeldUntil({1, 2, 1}, kKeptGroup), WaitClock::timeLine() + 260s);
        EXPECT_EQ(record.LeavesIgnoredUntil({1, 2, 1}, kKeptGroup), WaitClock::timeLine() + 260s);
        ASSERT_EQ(SaveKeptMemberships(path(), record, taken).toStdString(), "");
        held = {{keptMembership(1, 1, now)}, {{1, kKeptGroup, now}}};
        kept[QStringLiteral("CS1001@00A0B1C2D3E4")] = held;
        kept[QStringLiteral("CS1002@00A0B1C2D3E5")] = held;
        EXPECT_EQ(bytes().toStdString(), MembershipFileBytes(kept).toStdString());
    }
}

// A file refused at a run and mended while the program runs loses nothing of the chassis: taken at the
// next run or, mended during one, at its save, it goes into the record with what this program's runs left
// meanwhile (the later of a membership of both), and the file then keeps both, and another chassis's.
TEST_F(MembershipFileTest, AMendedFileLosesNothingOfTheChassis)
{
    const QString chassis = QStringLiteral("CS1001@00A0B1C2D3E4");
    const std::chrono::milliseconds now = MembershipRecord::ClockTimeOf(WaitClock::timeLine());
    KeptMembershipsByChassis mended;
    for (std::uint8_t port = 1; port <= 20; ++port)
        mended[chassis].Memberships.push_back(keptMembership(port, 2, now - 10s));
    mended[QStringLiteral("CS1002@00A0B1C2D3E5")].Memberships.push_back(keptMembership(1, 2, now - 10s));
    // What this program's runs left meanwhile: port 20's membership again, and port 21's.
    const MembershipRecord::Kept meanwhile = {{keptMembership(20, 2, now), keptMembership(21, 2, now)}, {}};
    KeptMembershipsByChassis expected = mended;
    expected[chassis].Memberships.back() = meanwhile.Memberships[0];
    expected[chassis].Memberships.push_back(meanwhile.Memberships[1]);
    QByteArray refused = MembershipFileBytes(mended);
    refused.replace("Membership2=", "Membership3=");
    for (const bool readAgain : {true, false}) {
        SCOPED_TRACE(readAgain);
        const auto write = [this](const QByteArray &bytes) {
            QFile file(path());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(file.write(bytes), bytes.size());
        };
        ASSERT_NO_FATAL_FAILURE(write(refused));
        MembershipRecord record;
        taken = false;
        EXPECT_FALSE(ReadKeptMemberships(path(), chassis, record, taken).isEmpty());
        EXPECT_FALSE(taken);
        EXPECT_TRUE(record.IsEmpty());
        record.Restore(meanwhile);
        ASSERT_NO_FATAL_FAILURE(write(MembershipFileBytes(mended)));
        if (readAgain) {
            ASSERT_EQ(ReadKeptMemberships(path(), chassis, record, taken).toStdString(), "");
            EXPECT_TRUE(taken);
        }
        ASSERT_EQ(SaveKeptMemberships(path(), record, taken).toStdString(), "");
        EXPECT_EQ(bytes().toStdString(), MembershipFileBytes(expected).toStdString());
        EXPECT_EQ(record.Memberships().size(), 21u);
    }
}

// A save that fails as on a full disk (a file size limit below the new file, or below the old one too)
// says so and leaves the file byte for byte as it was, with nothing beside it.
TEST_F(MembershipFileTest, ASaveThatFailsLeavesTheFileAsItWas)
{
    MembershipRecord other = heldRecord(QStringLiteral("CS1002@00A0B1C2D3E5"));
    ASSERT_EQ(SaveKeptMemberships(path(), other, taken).toStdString(), "");
    const QByteArray old = bytes();
    MembershipRecord record;
    record.Restore(
        LargestKeptMemberships::sourceFilter(MembershipRecord::ClockTimeOf(WaitClock::timeLine())));
    record.Chassis = QStringLiteral("CS1001@00A0B1C2D3E4");
    for (const rlim_t limit : {rlim_t(old.size() / 2), rlim_t(old.size() + 100)}) {
        SCOPED_TRACE(limit);
        QString told;
        {
            const FileSizeLimit sizeLimit(limit);
            told = SaveKeptMemberships(path(), record, taken);
        }
        EXPECT_FALSE(told.isEmpty());
        EXPECT_TRUE(bytes() == old);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Memberships.ini"});
    }
}
