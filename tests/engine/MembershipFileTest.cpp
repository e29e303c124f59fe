// The file that keeps what runs left joined on the device past the program's end: what a record holds
// reads back whole into a new record, for the chassis it was made on alone, until the device's time-out
// drops it; every line the program would not write is refused, and a file refused is never written over.
#include "engine/MembershipFile.h"
#include "common/LargestKeptMemberships.h"
#include "engine/VirtualWaitClock.h"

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
    ASSERT_EQ(SaveKeptMemberships(path(), made).toStdString(), "");

    MembershipRecord restarted;
    ASSERT_EQ(ReadKeptMemberships(path(), made.Chassis, restarted).toStdString(), "");
    EXPECT_EQ(restarted.Chassis, made.Chassis);
    EXPECT_EQ(keptFieldsOf(restarted), keptFieldsOf(made));
    EXPECT_EQ(restarted.Memberships().size(), 6u);
    const MembershipsLeft left = restarted.Left();
    EXPECT_EQ(left.Count, 6u);
    EXPECT_EQ(left.Sure, 4u);
    EXPECT_EQ(left.Unanswered, 1u);
    EXPECT_EQ(left.WithoutLeave, 3u); // the three memberships of the group in VLAN 1: port 2's is in VLAN 100
    EXPECT_FALSE(restarted.CanLeave(restarted.Memberships().front()));
    const std::chrono::milliseconds now = WaitClock::timeLine();
    EXPECT_EQ(restarted.HeldUntil({1, 2, 1}, kKeptGroup), now + 260s);
    EXPECT_EQ(restarted.LeavesIgnoredUntil({1, 2, 1}, kKeptGroup), now + 260s);
    EXPECT_EQ(restarted.LeavesIgnoredUntil({1, 2, 2}, kKeptGroup), std::nullopt);
    EXPECT_EQ(restarted.HeldUntil({1, 2, 5}, kKeptGroup), std::nullopt);

    MembershipRecord other;
    ASSERT_EQ(ReadKeptMemberships(path(), QStringLiteral("CS1002@00A0B1C2D3E5"), other).toStdString(), "");
    EXPECT_TRUE(other.IsEmpty());
    MembershipRecord otherHeld = heldRecord(other.Chassis);
    ASSERT_EQ(SaveKeptMemberships(path(), otherHeld).toStdString(), "");
    MembershipRecord again;
    ASSERT_EQ(ReadKeptMemberships(path(), made.Chassis, again).toStdString(), "");
    EXPECT_EQ(keptFieldsOf(again), keptFieldsOf(made));

    // Port 4's unanswered membership, the oldest, has timed out 260 s after its report; the others not.
    WaitPumping(255s);
    MembershipRecord later;
    ASSERT_EQ(ReadKeptMemberships(path(), made.Chassis, later).toStdString(), "");
    EXPECT_EQ(later.Memberships().size(), 5u);
    WaitPumping(5s);
    ASSERT_EQ(ReadKeptMemberships(path(), made.Chassis, later).toStdString(), "");
    EXPECT_TRUE(later.IsEmpty());
    ASSERT_EQ(SaveKeptMemberships(path(), later).toStdString(), "");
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
        {head + v1.chopped(1), Kind::None, 0},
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
            EXPECT_FALSE(ReadKeptMemberships(path(), record.Chassis, record).isEmpty());
            EXPECT_TRUE(record.IsEmpty());
            MembershipRecord held = heldRecord(record.Chassis);
            EXPECT_FALSE(SaveKeptMemberships(path(), held).isEmpty());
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
        ASSERT_EQ(SaveKeptMemberships(path(), made).toStdString(), "");
        MembershipRecord restarted;
        ASSERT_EQ(ReadKeptMemberships(path(), made.Chassis, restarted).toStdString(), "");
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
    ASSERT_EQ(SaveKeptMemberships(path(), other).toStdString(), "");
    kept[other.Chassis] = other.Keep();
    EXPECT_TRUE(bytes() == MembershipFileBytes(kept));
    MembershipRecord next;
    EXPECT_EQ(ReadKeptMemberships(path(), other.Chassis, next).toStdString(), "");
    EXPECT_TRUE(keepTheSame(next, other));
}
