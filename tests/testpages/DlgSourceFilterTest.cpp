// The Source Filter page: its group list, the port moves with their refusals, the address settings
// and tree, the check before a run and the copy into the test plan, and what the engine reads of it.
#include "PageFixture.h"
#include "common/PortGridRows.h"

#include "controls/grid/KvAvlGrid.h"
#include "controls/grid/MyCug.h"
#include "controls/widgets/NumEdit.h"
#include "controls/widgets/NumSpinCtrl.h"
#include "platform/ScriptedPrompter.h"
#include "ports/Ipv4Edit.h"
#include "run/TestReportDlg.h"
#include "testpages/DlgSourceFilter.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Each test builds its own fixture, so ports, page and prompter start fresh. The members are
// destroyed in reverse order, so the page goes before the prompter that records its messages.
class DlgSourceFilterTest : public testing::Test, public PageFixture
{
protected:
    // Four locked ports (1,2,1) .. (1,2,4), then the page.
    DlgSourceFilterTest()
    {
        // The ports are added before the page is built, so its available grids start with all four
        // rows in port order.
        for (std::uint8_t port = 1; port <= 4; ++port)
            addPort(1, 2, port, 0, 0);
        page = std::make_unique<CDlgSourceFilter>();
    }

    // Port numbers here are 1-based, so port 1 names the first locked label.
    QString label(int port) const { return CDlgSourceFilter::LockedPortLabels().at(port - 1); }
    // Ticks the rows of the ports in a grid.
    void tick(CKvAvlGrid *grid, std::initializer_list<int> ports)
    {
        // Rows are found by label on every call because moves remove and reorder rows. After port
        // 1 becomes a source, port 2 is no longer in row 1 of the host grid.
        for (int port : ports)
            grid->SetRowChecked(int(rowNames(grid).indexOf(label(port))), 1);
    }
    // Port 1 as source, ports 2 and 3 as hosts.
    void selectPorts()
    {
        // Port 1 leaves both available grids here, so the host ticks that follow must go by label.
        tick(page->SourceAvailableGrid, {1});
        page->OnAddSourcePorts();
        tick(page->HostAvailableGrid, {2, 3});
        page->OnAddHostPorts();
    }
    QTreeWidgetItem *groupItem(int host, int group) const
    {
        // The tree has three levels: a host at top level, its groups as children, and each group's
        // source addresses as grandchildren.
        return page->AddressTree->topLevelItem(host)->child(group);
    }
    QStringList childTexts(const QTreeWidgetItem *item) const
    {
        QStringList texts;
        // Only column 0 is read; a group without sources holds a single "Null" child.
        for (int i = 0; i < item->childCount(); ++i)
            texts << item->child(i)->text(0);
        return texts;
    }

    // The prompter collects the messages the page shows, in order, for tests to compare.
    ScriptedPrompter prompter;
    std::unique_ptr<CDlgSourceFilter> page;
};

} // namespace

TEST(SourceFilterGroups, AddressesCarryIntoTheHigherOctets)
{
    const struct
    {
        std::uint32_t first;
        int count;
        QStringList groups;
    } cases[] = {
        {0xE0000101, 2, {"224.0.1.1", "224.0.1.2"}},
        {0xE00001FE, 3, {"224.0.1.254", "224.0.1.255", "224.0.2.0"}},
        {0xE000FFFF, 2, {"224.0.255.255", "224.1.0.0"}},
        // Past 239 the first octet wraps to 224 and the third octet steps once more.
        {0xEFFFFFFF, 2, {"239.255.255.255", "224.0.1.0"}},
        {0xE0000101, 0, {}},
    };
    // Streaming the first address names the failing case in the output.
    for (const auto &c : cases)
        EXPECT_EQ(CDlgSourceFilter::GroupAddressesOf(c.first, c.count), c.groups) << c.first;
}

TEST_F(DlgSourceFilterTest, GroupListIsInTextOrderAndFollowsEveryCountChange)
{
    // With the default initial address and count, the page lists two groups from 224.0.1.1.
    EXPECT_EQ(page->GroupList.Items(), (QStringList{"224.0.1.1", "224.0.1.2"}));
    // The engine reads the same list the page holds, not a copy taken at start.
    EXPECT_EQ(EngineHost::instance().sourceFilterGroups(), page->GroupList.Items());
    page->GroupAddressCtrl->setText(QStringLiteral("224.0.1.250"));
    page->GroupCountEdit->selectAll();
    QTest::keyClicks(page->GroupCountEdit, QStringLiteral("10")); // typed: waits for the field to be left
    EXPECT_EQ(page->GroupCount(), 2u);
    page->OnGroupCountChanged();
    EXPECT_EQ(page->GroupList.Items(),
              (QStringList{"224.0.1.250", "224.0.1.251", "224.0.1.252", "224.0.1.253", "224.0.1.254",
                           "224.0.1.255", "224.0.2.0", "224.0.2.1", "224.0.2.2", "224.0.2.3"}));
    // A spin click counts at once, whatever the other fields hold.
    page->DurationEdit->clear();
    // SetValue only positions the spin; the following DeltaPos click is what writes 9 into the
    // field and rebuilds the list.
    page->GroupCountSpin->SetValue(10);
    page->GroupCountSpin->DeltaPos(-1);
    EXPECT_EQ(page->GroupCountEdit->text(), "9");
    EXPECT_EQ(page->GroupCount(), 9u);
    // A count change keeps the initial address, so the list still starts at 224.0.1.250.
    EXPECT_EQ(page->GroupList.At(0), "224.0.1.250");
}

// The three expected messages come in call order. Adding all sources finds no host, so it reports
// the host side. Adding every host row, and then adding all hosts, each report the empty source
// side.
TEST_F(DlgSourceFilterTest, MovesAreRefusedOnlyWhenEveryRowIsTickedAndTheOtherSideIsEmpty)
{
    // A move-all counts as every row ticked, so with no host selected it is refused.
    page->OnAddAllSourcePorts();
    page->OnAddSourcePorts(); // no row ticked: not every row is, so nothing is refused or moved
    tick(page->HostAvailableGrid, {1, 2, 3, 4});
    page->OnAddHostPorts();
    page->OnAddAllHostPorts();
    EXPECT_EQ(prompter.messages(), (QStringList{"The Host Port is N/A, Please Set Host Port!",
                                                "The Source Port is N/A, Please Set Source Port!",
                                                "The Source Port is N/A, Please Set Source Port!"}));
    // A refused move leaves all four ports available and none selected.
    EXPECT_EQ(rowNames(page->SourceAvailableGrid).size(), 4);
    EXPECT_EQ(page->SelectedSourceList.Count(), 0);

    // Some rows ticked move even with the other side empty; both available lists lose them.
    tick(page->SourceAvailableGrid, {3, 1});
    page->OnAddSourcePorts();
    EXPECT_EQ(rowNames(page->SelectedSourceGrid), (QStringList{label(1), label(3)}));
    EXPECT_EQ(page->SelectedSourceList.Items(), (QStringList{label(1), label(3)}));
    EXPECT_EQ(rowNames(page->SourceAvailableGrid), (QStringList{label(2), label(4)}));
    EXPECT_EQ(rowNames(page->HostAvailableGrid), (QStringList{label(2), label(4)}));
    // The source side is no longer empty, so adding all hosts goes through. RecordCount then
    // matches the two hosts.
    page->OnAddAllHostPorts();
    EXPECT_EQ(page->SelectedHostList.Items(), (QStringList{label(2), label(4)}));
    EXPECT_EQ(page->RecordCount(), 2u);
    // A port selected on either side leaves both available grids, so hosts 2 and 4 empty the
    // source grid.
    EXPECT_TRUE(rowNames(page->SourceAvailableGrid).isEmpty());

    // Returning one source takes exactly its label out of the list.
    tick(page->SelectedSourceGrid, {3});
    // A returned source reappears in both available grids.
    page->OnRemoveSourcePorts();
    EXPECT_EQ(page->SelectedSourceList.Items(), QStringList{label(1)});
    EXPECT_EQ(rowNames(page->SourceAvailableGrid), QStringList{label(3)});
    EXPECT_EQ(rowNames(page->HostAvailableGrid), QStringList{label(3)});
    page->OnRemoveAllHostPorts();
    page->OnRemoveAllSourcePorts();
    // Returning everything restores the original port order in both available grids.
    EXPECT_EQ(rowNames(page->SourceAvailableGrid), (QStringList{label(1), label(2), label(3), label(4)}));
    EXPECT_EQ(rowNames(page->HostAvailableGrid), rowNames(page->SourceAvailableGrid));
    EXPECT_EQ(page->SelectedHostList.Count() + page->SelectedSourceList.Count(), 0);
}

TEST_F(DlgSourceFilterTest, HostRecordsOutliveTheirReturnUntilTheGroupCountChanges)
{
    selectPorts();
    // One settings record is made per selected host, each holding one group per entry of the group
    // list.
    ASSERT_EQ(page->AddressSettings.size(), 2u);
    const UtFilterHost &first = page->AddressSettings[0];
    EXPECT_EQ(first.PortLabel, label(2));
    ASSERT_EQ(first.Groups.size(), 2u);
    EXPECT_EQ(first.Groups[1].GroupAddress, "224.0.1.2");
    // Mode 1 is Include and Mode 2 Exclude, as the tree text shows.
    EXPECT_EQ(first.Groups[1].Mode, 1u);
    ASSERT_EQ(page->AddressTree->topLevelItemCount(), 2);
    EXPECT_TRUE(page->AddressTree->topLevelItem(0)->isExpanded());
    EXPECT_EQ(groupItem(0, 0)->text(0), "Group:224.0.1.1 - (Filter Mode:Include)");
    // A group with no sources shows a single "Null" child.
    EXPECT_EQ(childTexts(groupItem(0, 1)), QStringList{"Null"});

    // The record is edited directly, so the tree shows it only after the host returns and the tree
    // is rebuilt.
    page->AddressSettings[0].Groups[1] = {"224.0.1.2", 2, {"10.0.0.1"}};
    tick(page->SelectedHostGrid, {2});
    page->OnRemoveHostPorts();
    // Removing a host takes it off the tree, but its record remains.
    EXPECT_EQ(page->AddressTree->topLevelItemCount(), 1);
    tick(page->HostAvailableGrid, {2});
    page->OnAddHostPorts();
    // Re-adding host 2 reuses its old record, so the Exclude mode and source come back and no
    // third record is made.
    ASSERT_EQ(page->AddressSettings.size(), 2u);
    EXPECT_EQ(groupItem(0, 1)->text(0), "Group:224.0.1.2 - (Filter Mode:Exclude)");
    EXPECT_EQ(childTexts(groupItem(0, 1)), QStringList{"10.0.0.1"});

    // Leaving the count field in range, changed or not, drops every setting and returns the hosts.
    page->OnGroupCountChanged();
    EXPECT_TRUE(page->AddressSettings.empty());
    EXPECT_EQ(page->SelectedHostList.Count(), 0);
    EXPECT_EQ(page->AddressTree->topLevelItemCount(), 0);
    // The reset touches hosts only; the source selection stays.
    EXPECT_EQ(page->SelectedSourceList.Count(), 1);
    // A new initial address names new groups: the same.
    tick(page->HostAvailableGrid, {2});
    page->OnAddHostPorts();
    page->GroupAddressCtrl->setText(QStringLiteral("225.1.1.1"));
    // Finishing an edit of the initial address runs the same reset and restarts the list at the
    // new address.
    emit page->GroupAddressCtrl->editingFinished();
    EXPECT_TRUE(page->AddressSettings.empty());
    EXPECT_EQ(page->GroupList.At(0), "225.1.1.1");
}

TEST_F(DlgSourceFilterTest, SetModeAndDeleteWorkOnTheGroupOfTheSelectedItem)
{
    selectPorts();
    page->AddressSettings[1].Groups[0].Sources = QStringList{"10.0.0.1", "10.0.0.2"};
    // Sources written straight into the record appear in the tree only after this rebuild.
    page->RefreshAddressTree();
    QTreeWidgetItem *source = groupItem(1, 0)->child(1);
    page->AddressTree->setCurrentItem(source);
    EXPECT_TRUE(page->FilterTypeList->isEnabled());
    page->FilterTypeList->setCurrentIndex(1);
    // Index 1 of the mode list is Exclude. Setting it from a source item changes only that item's
    // parent group; the next three checks confirm the sibling group and the other host keep
    // Include.
    page->OnSetFilterMode();
    EXPECT_EQ(groupItem(1, 0)->text(0), "Group:224.0.1.1 - (Filter Mode:Exclude)");
    EXPECT_EQ(page->AddressSettings[1].Groups[0].Mode, 2u);
    EXPECT_EQ(page->AddressSettings[1].Groups[1].Mode, 1u);
    EXPECT_EQ(page->AddressSettings[0].Groups[0].Mode, 1u);

    // A host item shows its first group's mode and locks the choice.
    page->AddressTree->setCurrentItem(page->AddressTree->topLevelItem(0));
    // Host 1's first group is Include, so index 0 is shown.
    EXPECT_EQ(page->FilterTypeList->currentIndex(), 0);
    EXPECT_FALSE(page->SetButton->isEnabled());
    page->AddressTree->setCurrentItem(groupItem(1, 0));
    EXPECT_EQ(page->FilterTypeList->currentIndex(), 1);

    // Deleting works on the selected source item, so a fresh source is selected before each
    // delete.
    page->AddressTree->setCurrentItem(groupItem(1, 0)->child(0));
    page->OnDeleteAddress();
    EXPECT_EQ(childTexts(groupItem(1, 0)), QStringList{"10.0.0.2"});
    EXPECT_EQ(page->AddressSettings[1].Groups[0].Sources, QStringList{"10.0.0.2"});
    page->AddressTree->setCurrentItem(groupItem(1, 0)->child(0));
    page->OnDeleteAddress();
    // Deleting the last source brings back the "Null" placeholder and leaves the list empty.
    EXPECT_EQ(childTexts(groupItem(1, 0)), QStringList{"Null"});
    EXPECT_TRUE(page->AddressSettings[1].Groups[0].Sources.isEmpty());
}

TEST_F(DlgSourceFilterTest, MenuCommandsFollowTheLevelOfTheItem)
{
    selectPorts();
    using State = std::vector<bool>;
    // The three states are for the menu commands; no item and a host item both disable all of
    // them.
    EXPECT_EQ(CDlgSourceFilter::MenuStateOf(nullptr), (State{false, false, false}));
    EXPECT_EQ(CDlgSourceFilter::MenuStateOf(page->AddressTree->topLevelItem(0)),
              (State{false, false, false}));
    // A group item enables only the first command; a source item enables all three.
    EXPECT_EQ(CDlgSourceFilter::MenuStateOf(groupItem(0, 0)), (State{true, false, false}));
    EXPECT_EQ(CDlgSourceFilter::MenuStateOf(groupItem(0, 0)->child(0)), (State{true, true, true}));
    // Spaces around "Group:", the address and the mode are trimmed away, and only the address is
    // kept.
    EXPECT_EQ(CDlgSourceFilter::ExtractGroupText(" Group: 224.0.1.9 - (Filter Mode: Exclude )"), "224.0.1.9");
    EXPECT_EQ(CDlgSourceFilter::ExtractFilterModeText("Group:224.0.1.9 - (Filter Mode: Exclude )"),
              "Exclude");
}

TEST_F(DlgSourceFilterTest, CheckFieldsJudgesEachFieldAndFocusesTheFirstBadOne)
{
    // The page must be shown and active, or the hasFocus checks below could not pass.
    page->show();
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    selectPorts();
    // Port 1 as source, two hosts and all default fields make a page that can run.
    EXPECT_TRUE(page->CheckFieldsValid());
    const struct
    {
        // A pointer to member picks, for each case, which field of the page gets the text.
        CNumEdit *CDlgSourceFilter::*edit;
        const char *text;
        const char *reason; // empty: the page can run
    } cases[] = {
        {&CDlgSourceFilter::DelayEdit, "0",
         "Delay Time after Test Start is 0: it must lie between 1 and 300."},
        {&CDlgSourceFilter::DelayEdit, "300", ""},
        {&CDlgSourceFilter::TrialsEdit, "100", ""},
        {&CDlgSourceFilter::TrialsEdit, "+2", ""},
        {&CDlgSourceFilter::TrialsEdit, "101", "Number of Trails is 101: it must lie between 1 and 100."},
        {&CDlgSourceFilter::TrialsEdit, "2x", "Number of Trails is 2x: it must lie between 1 and 100."},
        {&CDlgSourceFilter::DurationEdit, "30001",
         "Test Duration is 30001: it must lie between 1 and 30000."},
        {&CDlgSourceFilter::GroupCountEdit, "11", "Number of Groups is 11: it must lie between 1 and 10."},
        {&CDlgSourceFilter::DurationEdit, "", "Test Duration is empty: it must lie between 1 and 30000."},
        {&CDlgSourceFilter::GroupCountEdit, " ", "Number of Groups is empty: it must lie between 1 and 10."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // ->* resolves the member pointer on this test's page.
        CNumEdit *edit = page.get()->*c.edit;
        // The old text is put back after each case, so every case judges one bad field alone.
        const QString before = edit->text();
        edit->setText(QString::fromLatin1(c.text));
        page->GroupCountEdit->setModified(true);
        // An empty reason means the check must pass; any other reason means it must fail with
        // exactly that text.
        EXPECT_EQ(page->CheckFieldsValid(), *c.reason == '\0');
        EXPECT_EQ(page->RefusalReason().toStdString(), c.reason);
        // Only a refusal moves focus, and it moves to the refused field.
        if (*c.reason) {
            EXPECT_TRUE(edit->hasFocus());
        }
        edit->setText(before);
    }
    page->GroupAddressCtrl->setText(QStringLiteral("240.0.0.1"));
    EXPECT_FALSE(page->CheckFieldsValid());
    EXPECT_EQ(page->RefusalReason(),
              "Initial Group Address is 240.0.0.1: it must lie between 224.0.0.0 and 239.255.255.255.");
    EXPECT_TRUE(page->GroupAddressCtrl->hasFocus());
    page->GroupAddressCtrl->setText(QStringLiteral("239.0.0.1"));
    page->OnAddAllHostPorts(); // leaving the group count field returned them
    EXPECT_TRUE(page->CheckFieldsValid());
    page->OnRemoveAllHostPorts();
    // No host selected is itself a refusal, with the same message the moves show.
    EXPECT_FALSE(page->CheckFieldsValid());
    EXPECT_EQ(page->RefusalReason(), "The Host Port is N/A, Please Set Host Port!");
    page->OnAddAllHostPorts();
    page->SelectedSourceGrid->SetRowChecked(0, 1);
    // The only source is removed, so the source side is now empty.
    page->OnRemoveSourcePorts();
    EXPECT_FALSE(page->CheckFieldsValid());
    EXPECT_EQ(page->RefusalReason(), "The Source Port is N/A, Please Set Source Port!");
}

// Every group, the first to the last, must be a multicast address: groups that run past 239.255.255.255
// are refused naming the last one, in the language on show.
TEST_F(DlgSourceFilterTest, CheckFieldsRefusesGroupsThatRunPastTheMulticastRange)
{
    selectPorts();
    const struct
    {
        const char *language;
        const char *first;
        const char *count;
        QString reason; // empty: the page can run
    } cases[] = {
        {"LangEng.lng", "239.255.255.250", "10",
         "Initial Group Address is 239.255.255.250 and Number of Groups is 10: the last group, 240.0.0.3, "
         "lies "
         "past 239.255.255.255."},
        {"LangEng.lng", "239.255.255.255", "2",
         "Initial Group Address is 239.255.255.255 and Number of Groups is 2: the last group, 240.0.0.0, "
         "lies "
         "past 239.255.255.255."},
        {"LangEng.lng", "239.255.255.246", "10", ""},
        {"LangEng.lng", "223.255.255.255", "2",
         "Initial Group Address is 223.255.255.255: it must lie between 224.0.0.0 and 239.255.255.255."},
        {"LangChs.lng", "239.255.255.250", "10",
         QStringLiteral("起始组地址为 239.255.255.250，组数为 10：最后一个组 240.0.0.3 超出了 "
                        "239.255.255.255。")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.first + " x" + c.count);
        // The language file is set for each case. SetLanguageText then reapplies the texts so the
        // refusal comes in that language.
        g_LangMag.SetLangFile(QStringLiteral(KV_SOURCE_DIR "/resources/Language/") +
                              QLatin1String(c.language));
        page->SetLanguageText();
        page->GroupAddressCtrl->setText(QLatin1String(c.first));
        page->GroupCountEdit->setText(QLatin1String(c.count));
        // Hosts go back when the group range changes, so each case reselects them before checking.
        page->OnAddAllHostPorts(); // a new group range returns the hosts
        EXPECT_EQ(page->CheckFieldsValid(), c.reason.isEmpty());
        EXPECT_EQ(page->RefusalReason().toStdString(), c.reason.toStdString());
    }
}

TEST_F(DlgSourceFilterTest, ApplyWritesRatesPortsAndStreamValuesThatTheReportWindowRestores)
{
    // Port 1 starts with its own stream values, so the test can see them saved and later restored.
    g_Session.Ports[0].StreamNumber = 7;
    g_Session.Ports[0].StreamItemA = 5;
    tick(page->SourceAvailableGrid, {1, 2, 4});
    page->OnAddSourcePorts();
    tick(page->HostAvailableGrid, {3});
    page->OnAddHostPorts();
    page->DurationEdit->setText(QStringLiteral("30"));
    QStringList log;
    // The lambda captures the log by reference; each log line the apply writes is appended in
    // order.
    EngineHost::instance().appendLog = [&log](const QString &text) { log << text; };
    page->ApplyToTestConfig(plan);
    EXPECT_EQ(log, (QStringList{"* Configuration Test Parameter... \n",
                                "* Test Duration :   30 secs,      Test Trails :  1 times\n"}));
    // The initial, lowest and highest rates are all written with the same value.
    EXPECT_EQ(plan.InitialRate, 16.0);
    EXPECT_EQ(plan.MinRate, 16.0);
    EXPECT_EQ(plan.MaxRate, 16.0);
    EXPECT_EQ(plan.FilterParams.V3GroupCount, 2u);
    EXPECT_EQ(plan.FilterParams.V3GroupAddress[2], 1);
    ASSERT_EQ(plan.SourcePorts.size(), 3u);
    // Sources 1, 2 and 4 are copied in port order, so the third is port 4.
    EXPECT_EQ(int(plan.SourcePorts[2].Id.PID), 4);
    ASSERT_EQ(plan.HostPorts.size(), 1u);
    // PortIndex is 0-based, so host port 3 appears as 2.
    EXPECT_EQ(int(plan.HostPorts[0].PortIndex), 2);
    // One save is kept per port before the apply overwrites each port's stream values.
    ASSERT_EQ(g_Session.PortSaves.size(), 4u);
    EXPECT_EQ(int(g_Session.PortSaves[0].StreamNumber), 7);
    EXPECT_EQ(int(g_Session.PortSaves[0].StreamItemA), 5);
    // Every port, not just the selected ones, gets the test's stream values.
    for (const UtPortRecord &record : g_Session.Ports) {
        EXPECT_EQ(int(record.StreamItemA), 0);
        EXPECT_EQ(int(record.StreamItemB), 1);
        EXPECT_EQ(int(record.StreamNumber), 100);
    }
    // A second apply before the values went back keeps the ports' own values, not the test's set-up.
    page->ApplyToTestConfig(plan);
    // A second apply adds no saves and leaves the first ones as they were. That is why the restore
    // below brings back 7 and 5, not the test's values.
    ASSERT_EQ(g_Session.PortSaves.size(), 4u);
    CTestReportDlg report;
    // Restoring writes the saved values back to the ports and empties the save list.
    report.RestorePortMedia();
    EXPECT_EQ(int(g_Session.Ports[0].StreamNumber), 7);
    EXPECT_EQ(int(g_Session.Ports[0].StreamItemA), 5);
    EXPECT_TRUE(g_Session.PortSaves.empty());
}

// The pairs an earlier test selected take no part: the test selects none.
TEST_F(DlgSourceFilterTest, ApplyClearsThePairSelection)
{
    // Every pair is marked selected first, so the check below proves the apply clears each one.
    std::fill(std::begin(plan.PairSelected), std::end(plan.PairSelected), std::uint8_t(1));
    tick(page->SourceAvailableGrid, {1});
    page->OnAddSourcePorts();
    tick(page->HostAvailableGrid, {2});
    page->OnAddHostPorts();
    page->ApplyToTestConfig(plan);
    EXPECT_TRUE(std::all_of(std::begin(plan.PairSelected), std::end(plan.PairSelected),
                            [](std::uint8_t selected) { return selected == 0; }));
}

TEST_F(DlgSourceFilterTest, EngineReadsThePageUntilItGoes)
{
    selectPorts();
    EngineHost::instance().reset(); // a test's reset keeps the page wired
    // The engine sees two hosts and two groups because it reads the live page.
    EXPECT_EQ(EngineHost::instance().sourceFilterHosts().size(), 2u);
    EXPECT_EQ(EngineHost::instance().sourceFilterGroups().size(), 2);
    // Once the page is destroyed, the engine reads empty hosts and groups.
    page.reset();
    EXPECT_TRUE(EngineHost::instance().sourceFilterHosts().empty());
    EXPECT_TRUE(EngineHost::instance().sourceFilterGroups().isEmpty());
}

// Leaving the group count as it was keeps the hosts, modes and sources; a new count resets them.
TEST_F(DlgSourceFilterTest, LeavingTheGroupCountResetsTheSetUpOnlyWhenItChanged)
{
    selectPorts();
    page->AddHostPort(label(2), QStringLiteral("10.0.0.9"));
    page->RemoveAddress(label(3), QStringLiteral("224.0.1.2"), {}, false, CDlgSourceFilter::kExcludeMode,
                        true);
    const auto leaveCountField = [this] {
        // sendEvent delivers the focus-out at once, so the checks right after see its effect.
        QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(page->GroupCountEdit, &leave);
    };
    // The count is unchanged, so both hosts, the added source and the Exclude mode all stay.
    leaveCountField();
    EXPECT_EQ(page->SelectedHostList.Count(), 2);
    ASSERT_EQ(page->AddressSettings.size(), 2u);
    EXPECT_EQ(page->AddressSettings[0].Groups[0].Sources, QStringList{"10.0.0.9"});
    EXPECT_EQ(page->AddressSettings[1].Groups[1].Mode, CDlgSourceFilter::kExcludeMode);

    page->GroupCountEdit->setText(QStringLiteral("3"));
    // The new count 3 resets the hosts and settings when the field is left.
    leaveCountField();
    EXPECT_EQ(page->SelectedHostList.Count(), 0);
    EXPECT_TRUE(page->AddressSettings.empty());
    EXPECT_EQ(page->GroupCount(), 3u);
}

// Every row of the port grid shows the initial group address and the number of groups, and follows them.
TEST_F(DlgSourceFilterTest, EveryPortRowShowsTheGroupAddressAndCount)
{
    // The group address and count sit in two neighbouring columns, starting at the group column of
    // the page's column layout.
    const auto groupCells = [this] {
        const CTestPageBase::Columns columns = page->GetColumns();
        QStringList cells;
        for (int row = 0; row < 4; ++row) {
            QString address, count;
            page->PortGrid->GetCellTextTo(columns.group, row, address);
            page->PortGrid->GetCellTextTo(columns.group + 1, row, count);
            cells << address + " x" + count;
        }
        return cells;
    };
    EXPECT_EQ(groupCells(), QStringList(4, QStringLiteral("224.0.1.1 x2")));
    // A single spin click updates the count in all four rows at once.
    page->GroupCountSpin->DeltaPos(1);
    EXPECT_EQ(groupCells(), QStringList(4, QStringLiteral("224.0.1.1 x3")));
}
