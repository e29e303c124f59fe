// The "PortPairConfig" section: its exact text, a round trip, and files the loader must survive.
#include "FakePages.h"
#include "PortSessionFixture.h"

#include "controls/grid/KvAvlGrid.h"
#include "controls/grid/KvSelGrid.h"
#include "engine/IGMPTestPlan.h"
#include "platform/ConfigFieldReader.h"
#include "platform/XmlDocument.h"
#include "ports/Ipv4Edit.h"
#include "ports/PortConfig.h"

#include <QComboBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A root element holding only an empty SystemConfig. A save appends PortPairConfig after
// SystemConfig, as the first test's expected text shows. A load of this text finds no pair
// section, so that section is reported as missing and the pairs keep their defaults.
const QString kShell =
    QStringLiteral("<Tavrix-IGMP-TQ_Config>\r\n<SystemConfig/>\r\n</Tavrix-IGMP-TQ_Config>\r\n");

// Produces the same text FormatPortLabel gives for chassis 1 and the given card and port. The
// tests use it as a key to pick the source combo entry and the available-grid rows.
QString xmlPortLabel(std::uint8_t card, std::uint8_t port)
{
    QString text;
    FormatPortLabel({{1, card, port}, 53}, text);
    return text;
}

// A PortSession with a CPortConfig page bound to its own plan. Each test or case builds a fresh
// one, so notes and plan start clean. The temporary directory and its config.xml go away with the
// fixture.
struct XmlPage : PortSession
{
    // The plan must be attached before setPair, save or load, because pair() and every check read
    // plan.TestPairs.
    XmlPage() { page.SetPlan(&plan); }

    QString file(const QString &text)
    {
        // Every call writes the same config.xml in the directory. A second file() replaces the
        // first, which is why the first test reads path before it writes other.
        const QString path = dir.filePath(QStringLiteral("config.xml"));
        EXPECT_TRUE(XmlDocument::WriteTextFile(path, text));
        return path;
    }
    QString read(const QString &path)
    {
        QString text;
        XmlDocument::ReadTextFile(path, text);
        return text;
    }
    // The section appended to the file's root and the file written back, as the whole save does it in
    // memory.
    bool save(const QString &path)
    {
        QString text;
        XmlDocument xml;
        // A missing file or text that does not parse fails here, before anything is written. The
        // missing.xml check relies on this.
        if (!XmlDocument::ReadTextFile(path, text) || !xml.ParseText(text))
            return false;
        // Stepping into the first element puts the new section inside the root. With <Other/> as
        // that element, SaveXml returns false and the file keeps its text, as the first test
        // checks.
        if (xml.FindElement())
            xml.EnterElement();
        // The short-circuit means the file is rewritten only when SaveXml succeeds. A refused save
        // never touches the disk.
        return page.SaveXml(xml) &&
               XmlDocument::WriteTextFile(path, QString::fromStdU16String(xml.GetDocText()));
    }
    // The section read from the file, parsed once as the loader does; the refused values (notes holds
    // the others).
    QStringList load(const QString &path)
    {
        XmlDocument xml;
        EXPECT_TRUE(xml.ParseText(read(path)));
        // Cleared before every load, so the missing, dropped and repeated lists the tests inspect
        // come from this load alone.
        notes = {};
        page.LoadXml(xml, notes);
        return notes.refused;
    }
    // Acts as a user would for pair tab+1. It selects the tab and picks the source by its label,
    // then calls the change handler directly. It ticks each host row found by its label key, moves
    // the hosts over with OnAddHosts and stores the pair into the plan with OnSet.
    void setPair(int tab, const QString &source, const QStringList &hosts)
    {
        page.TabCtrl->setCurrentIndex(tab);
        page.SourceCombo->setCurrentIndex(page.SourceCombo->findText(source));
        page.OnSourceComboChange();
        for (const QString &host : hosts)
            page.AvailableGrid->SetRowChecked(page.AvailableGrid->FindRowByKey(host), 1);
        page.OnAddHosts();
        page.OnSet();
    }
    // Pair numbers are 1-based, like <PairN> and PairID in the file, so pair(8) is the last of the
    // plan's eight entries.
    const UtTestPair &pair(int number) const { return plan.TestPairs[std::size_t(number - 1)]; }

    QTemporaryDir dir;
    FakePages pages;
    CIGMPTestPlan plan;
    // Declared after plan, so it is destroyed before the plan it was given in the constructor.
    CPortConfig page;
    ConfigLoadNotes notes;
};

// For example, pairXml(2, "<PairID>2</PairID>") gives
// "<Pair2>\r\n<PairID>2</PairID><SourcePortConfig/>\r\n<DesPortConfig/>\r\n</Pair2>\r\n". The
// two-string arg fills %2 and %3 in one pass, so text inside fields is not substituted again.
QString pairXml(int number, const QString &fields,
                const QString &ports = "<SourcePortConfig/>\r\n<DesPortConfig/>\r\n")
{
    return QString("<Pair%1>\r\n%2%3</Pair%1>\r\n").arg(number).arg(fields, ports);
}

// The count is written as given, so it can disagree with the pairs that follow. That is how the
// refusal cases are built. There is no SystemConfig here.
QString section(int count, const QString &pairs)
{
    return "<Tavrix-IGMP-TQ_Config>\r\n<PortPairConfig>\r\n<PairCount>" + QString::number(count) +
           "</PairCount>\r\n<PairSettings>\r\n" + pairs +
           "</PairSettings>\r\n</PortPairConfig>\r\n"
           "</Tavrix-IGMP-TQ_Config>\r\n";
}

} // namespace

TEST(PortConfigXml, DefaultPairIsWrittenAfterTheSections)
{
    XmlPage p;
    const QString path = p.file(kShell);
    ASSERT_TRUE(p.save(path));
    // Pair 1's defaults as written. GroupIP is the group's four bytes read as one little-endian
    // signed 32-bit number: 16842976 is 0x010100E0, that is 224.0.1.1. Unused fields appear as
    // their zero or all-ones values.
    const QString expected =
        "<Tavrix-IGMP-TQ_Config>\r\n<SystemConfig/>\r\n<PortPairConfig>\r\n<PairCount>1</PairCount>\r\n"
        "<PairSettings>\r\n<Pair1>\r\n<PairID>1</PairID>\r\n<Status>0</Status>\r\n"
        "<num_of_destmember>0</num_of_destmember>\r\n<Src_Cid>0</Src_Cid>\r\n<Src_Bid>0</Src_Bid>\r\n"
        "<Src_Pid>0</Src_Pid>\r\n<mediatype>0</mediatype>\r\n<GroupIP>16842976</GroupIP>\r\n"
        "<NumofGroup>1</NumofGroup>\r\n<UniCid>65535</UniCid>\r\n<UniBid>255</UniBid>\r\n<UniPid>255</"
        "UniPid>\r\n"
        "<SourcePortConfig/>\r\n<DesPortConfig/>\r\n</Pair1>\r\n</PairSettings>\r\n</PortPairConfig>\r\n"
        "</Tavrix-IGMP-TQ_Config>\r\n";
    // Compared as std::string so that a mismatch prints both texts in full.
    EXPECT_EQ(p.read(path).toStdString(), expected.toStdString());

    // A file without the root, or none at all, is not written.
    const QString other = p.file("<Other/>\r\n");
    EXPECT_FALSE(p.save(other));
    EXPECT_EQ(p.read(other), "<Other/>\r\n");
    // The file was never created, so the read inside save fails.
    EXPECT_FALSE(p.save(p.dir.filePath("missing.xml")));
}

TEST(PortConfigXml, PairsAndPortsComeBack)
{
    XmlPage p;
    p.setPair(0, xmlPortLabel(2, 1), {xmlPortLabel(2, 2)});
    p.page.TabCtrl->setCurrentIndex(1);
    p.page.GroupAddress->setText(QStringLiteral("239.255.255.250"));
    p.setPair(1, xmlPortLabel(2, 3), {xmlPortLabel(3, 1), xmlPortLabel(3, 2)});
    p.setPair(2, xmlPortLabel(3, 3), {xmlPortLabel(3, 4)});
    const QString path = p.file(kShell);
    ASSERT_TRUE(p.save(path));
    const QString saved = p.read(path);
    EXPECT_TRUE(saved.contains("<GroupIP>-83886097</GroupIP>"));
    // Pair 2's second host is (1,3,2). Hosts are written with Select_state 2, while sources carry
    // 1 in the files the later tests build.
    EXPECT_TRUE(saved.contains("<DesPort2>\r\n<CID>1</CID>\r\n<BID>3</BID>\r\n<PID>2</PID>\r\n"
                               "<Select_state>2</Select_state>\r\n</DesPort2>"));
    const std::vector<UtTestPair> pairs = p.plan.TestPairs;
    // g_Session is global and shared with the next fixture, so its port records are copied here to
    // compare after the fresh editor loads.
    const std::vector<UtPortRecord> records = g_Session.Ports;

    // A fresh editor on the same session reads it all back, stream fields included.
    XmlPage q;
    EXPECT_EQ(q.load(path), QStringList());
    EXPECT_TRUE(q.prompter.messages().isEmpty());
    EXPECT_EQ(q.page.PairCount(), 3);
    EXPECT_EQ(q.page.TabCtrl->tabText(2), "Test Pair 3");
    // The plan always holds eight pairs, whatever the count. Pairs 4 to 8 must come back byte for
    // byte as their defaults too.
    ASSERT_EQ(q.plan.TestPairs.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(std::memcmp(&q.plan.TestPairs[i], &pairs[i], sizeof(UtTestPair)), 0) << i;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const UtPortRecord &record = g_Session.Ports[i];
        EXPECT_EQ(record.SourcePair, records[i].SourcePair) << i;
        EXPECT_EQ(record.HostPair, records[i].HostPair) << i;
        EXPECT_EQ(record.Select_state, records[i].Select_state) << i;
        EXPECT_EQ(record.StreamItemA, records[i].StreamItemA) << i;
        EXPECT_EQ(record.StreamItemB, records[i].StreamItemB) << i;
        EXPECT_EQ(record.StreamNumber, records[i].StreamNumber) << i;
    }
    // Two absolute stream numbers are pinned, so the loop above cannot pass with both sides
    // equally wrong.
    EXPECT_EQ(PortSession::record(3, 2).StreamNumber, 103);
    EXPECT_EQ(PortSession::record(3, 3).StreamNumber, 104);
}

// Odd files load what they hold; what they lack within the pair count is named as missing, and port
// entries that name no port of the chassis as dropped.
TEST(PortConfigXml, LoaderSurvivesOddFilesAndNamesWhatItCannotTake)
{
    // %1 is the PairID and %2 the source's PID. Pair N therefore has source (1,2,N), and with the
    // ports below, host (1,3,N).
    const QString fields = "<PairID>%1</PairID><Status>1</Status><num_of_destmember>1</num_of_destmember>"
                           "<Src_Cid>1</Src_Cid><Src_Bid>2</Src_Bid><Src_Pid>%2</Src_Pid>";
    const QString ports = "<SourcePortConfig><SourcePort1><CID>1</CID><BID>2</BID><PID>%1</PID>"
                          "<Select_state>1</Select_state></SourcePort1></SourcePortConfig>"
                          "<DesPortConfig><DesPort1><CID>1</CID><BID>3</BID><PID>%1</PID>"
                          "<Select_state>2</Select_state></DesPort1></DesPortConfig>";
    // Each status field is the Status expected on pairs 1 to 3 after the load. The three lists are
    // compared in full against the notes.
    struct Case
    {
        const char *name;
        QString text;
        int pairCount;
        int status1, status2, status3;
        QStringList refused;
        QStringList missing = {};
        QStringList dropped = {};
    };
    // "PairCount 12" asks for more pairs than the plan's eight, so it is refused and no pair is
    // read. "PairID beyond the pairs" refuses 300, but pair 1 is still read with its own id. In
    // "ports outside the inventory" every port is dropped: card 300, board 20 and a DesPort2
    // without BID. Its receiver count of 1 is then refused because no host is left.
    const Case cases[] = {
        {"no section", kShell, 1, 0, 0, 0, {}, {"PortPairConfig"}},
        {"Status before PairID",
         section(1, "<Pair1><Status>1</Status><PairID>1</PairID></Pair1>"),
         1,
         0,
         0,
         0,
         {}},
        {"three pairs",
         section(3, pairXml(1, fields.arg(1).arg(1), ports.arg(1)) +
                        pairXml(2, fields.arg(2).arg(2), ports.arg(2)) +
                        pairXml(3, fields.arg(3).arg(3), ports.arg(3))),
         3,
         1,
         1,
         1,
         {}},
        {"Pair2 missing",
         section(3, pairXml(1, fields.arg(1).arg(1), ports.arg(1)) +
                        pairXml(3, fields.arg(3).arg(3), ports.arg(3))),
         3,
         1,
         0,
         1,
         {},
         {"PortPairConfig/PairSettings/Pair2"}},
        {"PairCount 12",
         section(12, pairXml(1, fields.arg(1).arg(1), ports.arg(1))),
         1,
         0,
         0,
         0,
         {"PortPairConfig/PairCount = 12"}},
        {"PairID beyond the pairs",
         section(1, pairXml(1, fields.arg(300).arg(1), ports.arg(1))),
         1,
         1,
         0,
         0,
         {"PortPairConfig/PairSettings/Pair1/PairID = 300"}},
        {"ports outside the inventory",
         section(1,
                 pairXml(1, fields.arg(1).arg(1),
                         "<SourcePortConfig><SourcePort1><CID>300</CID><BID>2</BID><PID>1</PID></SourcePort1>"
                         "</SourcePortConfig><DesPortConfig><DesPort1><CID>1</CID><BID>20</BID><PID>1</PID>"
                         "</DesPort1><DesPort2><CID>1</CID><PID>2</PID></DesPort2></DesPortConfig>")),
         1,
         1,
         0,
         0,
         {"PortPairConfig/PairSettings/Pair1/num_of_destmember = 1"},
         {},
         {"PortPairConfig/PairSettings/Pair1/SourcePortConfig/SourcePort1",
          "PortPairConfig/PairSettings/Pair1/DesPortConfig/DesPort1",
          "PortPairConfig/PairSettings/Pair1/DesPortConfig/DesPort2"}},
    };
    for (const Case &c : cases) {
        XmlPage p;
        EXPECT_EQ(p.load(p.file(c.text)), c.refused) << c.name;
        EXPECT_EQ(p.notes.missing, c.missing) << c.name;
        EXPECT_EQ(p.notes.dropped, c.dropped) << c.name;
        EXPECT_TRUE(p.notes.repeated.isEmpty()) << c.name;
        EXPECT_TRUE(p.prompter.messages().isEmpty()) << c.name;
        EXPECT_EQ(p.page.PairCount(), c.pairCount) << c.name;
        // In every case pair 1 keeps id 1 and pair 8 keeps id 8, even when the file names another
        // PairID.
        EXPECT_EQ(p.pair(1).PairID, 1) << c.name;
        // Pair 1 is stored again from the controls: a pair without hosts on the page stays as read.
        EXPECT_EQ(p.pair(1).Status, c.status1) << c.name;
        EXPECT_EQ(p.pair(2).Status, c.status2) << c.name;
        EXPECT_EQ(p.pair(3).Status, c.status3) << c.name;
        EXPECT_EQ(p.pair(8).PairID, 8) << c.name;
        // Only the cases that load pair 3 link source (1,2,3) to pair 3 and give host (1,3,3) its
        // stream values.
        if (c.status3) {
            EXPECT_EQ(PortSession::record(2, 3).SourcePair, 3) << c.name;
            EXPECT_EQ(PortSession::record(3, 3).StreamNumber, 105) << c.name;
            EXPECT_EQ(PortSession::record(3, 3).StreamItemA, 4) << c.name;
        }
        // With pair 1 inactive, or with every port of the file dropped, no port record is left
        // selected.
        if (c.status1 == 0 || c.text.contains("<CID>300")) {
            for (const UtPortRecord &record : g_Session.Ports)
                EXPECT_EQ(record.Select_state, 0) << c.name;
        }
    }
}

// A group range that is not wholly multicast, a port id with letters after its number and a receiver
// count other than the hosts the pair was given (ports the chassis has, each once) are named; the pair
// keeps a sound value.
TEST(PortConfigXml, GroupsPortIdsAndReceiverCountsAreChecked)
{
    // Host N is (1,3,N). twoHosts gives pair 2 the receivers (1,3,1) and (1,3,2) and no source.
    const QString host = "<DesPort%1><CID>1</CID><BID>3</BID><PID>%1</PID></DesPort%1>";
    const QString twoHosts =
        "<SourcePortConfig/><DesPortConfig>" + host.arg(1) + host.arg(2) + "</DesPortConfig>";
    const struct
    {
        const char *name;
        QString fields;
        QString ports;
        QStringList refused;
        std::uint8_t firstGroup[4];
        int groups;
        int receivers;
    } cases[] = {
        {"a unicast group",
         "<num_of_destmember>2</num_of_destmember><GroupIP>16777226</GroupIP><NumofGroup>4</NumofGroup>",
         twoHosts,
         {"PortPairConfig/PairSettings/Pair2/GroupIP = 16777226"},
         {224, 0, 2, 1},
         4,
         2},
        {"groups past 239.255.255.255",
         "<num_of_destmember>2</num_of_destmember><GroupIP>-83886097</GroupIP><NumofGroup>7</NumofGroup>",
         twoHosts,
         {"PortPairConfig/PairSettings/Pair2/NumofGroup = 7"},
         {239, 255, 255, 250},
         1,
         2},
        {"the last group 239.255.255.255",
         "<num_of_destmember>2</num_of_destmember><GroupIP>-83886097</GroupIP><NumofGroup>6</NumofGroup>",
         twoHosts,
         {},
         {239, 255, 255, 250},
         6,
         2},
        {"more receivers than hosts",
         "<num_of_destmember>5</num_of_destmember>",
         twoHosts,
         {"PortPairConfig/PairSettings/Pair2/num_of_destmember = 5"},
         {224, 0, 2, 1},
         1,
         2},
        {"a host the chassis does not have",
         "<num_of_destmember>2</num_of_destmember>",
         "<DesPortConfig>" + host.arg(1) + "<DesPort2><CID>1</CID><BID>5</BID><PID>2</PID></DesPort2>" +
             "</DesPortConfig>",
         {"PortPairConfig/PairSettings/Pair2/num_of_destmember = 2"},
         {224, 0, 2, 1},
         1,
         1},
        {"the same host twice",
         "<num_of_destmember>2</num_of_destmember>",
         "<DesPortConfig>" + host.arg(1) + "<DesPort2><CID>1</CID><BID>3</BID><PID>1</PID></DesPort2>" +
             "</DesPortConfig>",
         {"PortPairConfig/PairSettings/Pair2/num_of_destmember = 2"},
         {224, 0, 2, 1},
         1,
         1},
        {"a host id with letters",
         "<num_of_destmember>2</num_of_destmember>",
         "<DesPortConfig>" + host.arg(1) + "<DesPort2><CID>1abc</CID><BID>3</BID><PID>2</PID></DesPort2>" +
             "</DesPortConfig>",
         {"PortPairConfig/PairSettings/Pair2/DesPortConfig/DesPort2/CID = 1abc",
          "PortPairConfig/PairSettings/Pair2/num_of_destmember = 2"},
         {224, 0, 2, 1},
         1,
         1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        XmlPage p;
        // Pair 1 carries only its id, so every check is on pair 2, the second of two counted
        // pairs.
        const QString text =
            section(2, pairXml(1, "<PairID>1</PairID>") +
                           pairXml(2, "<PairID>2</PairID><Status>1</Status>" + c.fields, c.ports));
        EXPECT_EQ(p.load(p.file(text)), c.refused);
        const UtTestPair &second = p.pair(2);
        EXPECT_EQ(std::memcmp(second.GroupIP, c.firstGroup, 4), 0)
            << int(second.GroupIP[0]) << "." << int(second.GroupIP[1]) << "." << int(second.GroupIP[2]) << "."
            << int(second.GroupIP[3]);
        EXPECT_EQ(second.NumofGroup, c.groups);
        EXPECT_EQ(second.num_of_destmember, c.receivers);
        // Whatever is refused, the first host (1,3,1) is always linked to pair 2.
        EXPECT_EQ(PortSession::record(3, 1).HostPair, 2);
    }
}

// A value beyond its field's range is never cut into another value: the pair keeps its own.
TEST(PortConfigXml, GroupCountsAndTagsOutsideTheirRangesAreRefused)
{
    // 65536 and 100000 are above 65535, and -1, 0 and "abc" are not valid counts. Each is refused,
    // and pair 1 keeps 1 group.
    const char *counts[] = {"100000", "-1", "0", "65536", "abc"};
    for (const char *count : counts) {
        XmlPage p;
        const QString text = section(
            1, pairXml(1, QStringLiteral("<PairID>1</PairID><NumofGroup>%1</NumofGroup><UniBid>256</UniBid>")
                              .arg(QLatin1String(count))));
        EXPECT_EQ(p.load(p.file(text)),
                  QStringList({"PortPairConfig/PairSettings/Pair1/NumofGroup = " + QLatin1String(count),
                               "PortPairConfig/PairSettings/Pair1/UniBid = 256"}))
            << count;
        EXPECT_EQ(p.pair(1).NumofGroup, 1) << count;
        // 256 does not fit a byte, so UniBid keeps 0xFF rather than a truncated value.
        EXPECT_EQ(p.pair(1).UniBid, 0xFF) << count;
    }
    XmlPage p;
    // 256 is accepted here, which shows NumofGroup is wider than a byte.
    EXPECT_EQ(p.load(p.file(section(1, pairXml(1, "<NumofGroup>256</NumofGroup>")))), QStringList());
    EXPECT_EQ(p.pair(1).NumofGroup, 256);
}

// A pair count that is refused, or that the file's numbered pairs lie beyond, is named and every pair
// stays as it was, as the message says: none is reset and none of the file's is read.
TEST(PortConfigXml, APairCountThatCannotBeTakenLeavesThePairs)
{
    const QString pair1 =
        pairXml(1, "<PairID>1</PairID><Status>1</Status><num_of_destmember>1</num_of_destmember>",
                "<SourcePortConfig><SourcePort1><CID>1</CID><BID>2</BID><PID>3</PID>"
                "</SourcePort1></SourcePortConfig><DesPortConfig><DesPort1><CID>1</CID>"
                "<BID>3</BID><PID>1</PID></DesPort1></DesPortConfig>");
    const QString pair2 = pairXml(2, "<PairID>2</PairID>");
    // The count element is passed in whole, so a case can leave it out.
    const auto file = [](const QString &count, const QString &pairs) {
        return "<Tavrix-IGMP-TQ_Config><PortPairConfig>" + count + "<PairSettings>" + pairs +
               "</PairSettings></PortPairConfig></Tavrix-IGMP-TQ_Config>";
    };
    const struct
    {
        const char *name;
        QString text;
        QStringList refused;
    } cases[] = {
        {"-1", file("<PairCount>-1</PairCount>", pair1), {"PortPairConfig/PairCount = -1"}},
        {"abc", file("<PairCount>abc</PairCount>", pair1), {"PortPairConfig/PairCount = abc"}},
        {"1000000", file("<PairCount>1000000</PairCount>", pair1), {"PortPairConfig/PairCount = 1000000"}},
        {"4294967296",
         file("<PairCount>4294967296</PairCount>", pair1),
         {"PortPairConfig/PairCount = 4294967296"}},
        {"0 with Pair1", file("<PairCount>0</PairCount>", pair1), {"PortPairConfig/PairCount = 0"}},
        {"1 with Pair2", file("<PairCount>1</PairCount>", pair1 + pair2), {"PortPairConfig/PairCount = 1"}},
        {"no count with Pair1", file("", pair1), {"PortPairConfig/PairSettings/Pair1"}},
        {"no count with Pair99999999999",
         file("", "<Pair99999999999><PairID>1</PairID></Pair99999999999>"),
         {"PortPairConfig/PairSettings/Pair99999999999"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        XmlPage p;
        // The editor's own state is pair 1 from (1,2,1) to (1,2,2) and pair 2 from (1,2,4) to
        // (1,3,2). Every assertion below checks that this state survives the refused load.
        p.setPair(0, xmlPortLabel(2, 1), {xmlPortLabel(2, 2)});
        p.setPair(1, xmlPortLabel(2, 4), {xmlPortLabel(3, 2)});
        ASSERT_EQ(p.pair(2).Status, 1);
        const std::vector<UtTestPair> pairs = p.plan.TestPairs;
        // Joined into one string so that a difference in order or count prints readably.
        EXPECT_EQ(p.load(p.file(c.text)).join(u'|').toStdString(), c.refused.join(u'|').toStdString());
        for (std::size_t i = 0; i < pairs.size(); ++i)
            EXPECT_EQ(std::memcmp(&p.plan.TestPairs[i], &pairs[i], sizeof(UtTestPair)), 0) << i;
        EXPECT_EQ(p.page.PairCount(), 2);
        EXPECT_EQ(PortSession::record(2, 1).SourcePair, 1);
        EXPECT_EQ(PortSession::record(2, 2).HostPair, 1);
        EXPECT_EQ(PortSession::record(3, 2).HostPair, 2);
        EXPECT_EQ(PortSession::record(2, 3).SourcePair, 0); // the file's pair 1 is not read
        EXPECT_EQ(PortSession::record(3, 1).HostPair, 0);
    }
    // The same pair under a count that holds it is read.
    XmlPage p;
    EXPECT_EQ(p.load(p.file(file("<PairCount>1</PairCount>", pair1))), QStringList());
    EXPECT_EQ(PortSession::record(2, 3).SourcePair, 1);
    EXPECT_EQ(PortSession::record(3, 1).HostPair, 1);
}
