// What the user types on the test pages is what runs, driven as the user drives the main frame: port-grid
// edits survive every way out of a page and reach the frames of the run, Run refuses a page with a message
// that names the field and the rule, the description follows the page on show, and a stopped run says so.
#include "MainWindowSimulator.h"
#include "MainWindowTest.h"
#include "app/KvIGMPTQApp.h"
#include "app/LogDlg.h"
#include "app/MMStatusBar.h"
#include "app/MainFormView.h"
#include "app/MainFrame.h"
#include "app/PairOnePages.h"
#include "app/ToolBarDlg.h"
#include "common/CaptureReadBack.h"
#include "controls/grid/MyCug.h"
#include "controls/grid/UGDropListType.h"
#include "controls/grid/UGGrid.h"
#include "controls/grid/UGLstBox.h"
#include "controls/grid/UgRect.h"
#include "controls/widgets/ButtonST.h"
#include "controls/widgets/NumEdit.h"
#include "controls/widgets/StaticEx.h"
#include "controls/widgets/TransparentImage.h"
#include "engine/EngineHost.h"
#include "engine/VirtualWaitClock.h"
#include "kvserver/KvServer.h"
#include "platform/ConfigFieldReader.h"
#include "platform/ScriptedPrompter.h"
#include "platform/XmlDocument.h"
#include "ports/BoardInfo.h"
#include "ports/Ipv4Edit.h"
#include "ports/PortConfig.h"
#include "testpages/DlgAddressEdit.h"
#include "testpages/DlgAggregate.h"
#include "testpages/DlgCapacity.h"
#include "testpages/DlgJoinLeave.h"
#include "testpages/DlgLatency.h"
#include "testpages/DlgMixClass.h"
#include "testpages/DlgScale.h"
#include "testpages/DlgSourceFilter.h"
#include "testpages/PortSettings.h"
#include "testpages/StandardDlg.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QtEndian>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Columns of the port grid of the Aggregate, Scale, Latency, Capacity and Join/Leave pages.
constexpr int kVlanEnableColumn = 7;
constexpr int kVlanIdColumn = 8;
constexpr int kAddressColumn = 11;

// The main frame on screen, in English, with the application's plan; demo mode unless a test says
// otherwise.
class PageEntryTest : public MainWindowTest
{
protected:
    PageEntryTest() : MainWindowTest({.demo = true})
    {
        bar = frame->ToolBar;
        CIGMPTestPlan &plan = app->TestPlan;
        plan.NumberOfTrials = 1;
        plan.TestDuration = 2;
        plan.IgmpVersion = 2;
    }
    ~PageEntryTest() override { EngineHost::instance().reset(); }

    void clickNode(TreeNode node)
    {
        QTreeWidget *tree = view->NavTree;
        QTreeWidgetItem *item = view->TreeItem(node);
        ASSERT_NE(item, nullptr);
        tree->scrollToItem(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    }
    void clickTab(int index)
    {
        QTest::mouseClick(view->TabCtrl, Qt::LeftButton, {}, view->TabCtrl->tabRect(index).center());
    }
    static void click(QWidget *button) { QTest::mouseClick(button, Qt::LeftButton); }
    static QString key(const char *name) { return g_LangMag.GetString(QString::fromLatin1(name)); }
    // The row of the port grid that lists port record `index`.
    static int rowOfPort(const CTestPageBase &page, std::size_t index)
    {
        const QString label = CTestPageBase::PortLabelOf(g_Session.Ports[index]);
        for (int row = 0; row < page.PortGrid->GetRowCount(); ++row) {
            QString shown;
            page.PortGrid->GetCellTextTo(0, row, shown);
            if (shown == label)
                return row;
        }
        return -1;
    }
    static QString cell(const CTestPageBase &page, int col, int row)
    {
        QString shown;
        page.PortGrid->GetCellTextTo(col, row, shown);
        return shown;
    }
    // Opens the grid's own editor on a port-grid cell with a double-click and types over its text,
    // leaving the edit open.
    static void startTyping(const CTestPageBase &page, int col, int row, const QString &text)
    {
        MyCug *grid = page.PortGrid;
        // The editor starts each edit afresh when it takes the focus, as it does in the active window.
        grid->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(grid->window()));
        ASSERT_EQ(grid->MoveCurrentCellTo(col, row), 0);
        int rectCol = col, rectRow = row;
        UgRect rect;
        ASSERT_EQ(grid->GetCellRect(&rectCol, &rectRow, &rect), 0);
        QTest::mouseDClick(grid->GridWindow(), Qt::LeftButton, {},
                           QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2));
        QWidget *editor = grid->ActiveEditor();
        ASSERT_NE(editor, nullptr) << "no editor opened on column " << col;
        QTest::keySequence(editor, QKeySequence::SelectAll);
        QTest::keyClicks(editor, text);
    }
    // Types into a port-grid cell as the user does: the grid's own editor, then Return.
    static void typeIntoCell(const CTestPageBase &page, int col, int row, const QString &text)
    {
        ASSERT_NO_FATAL_FAILURE(startTyping(page, col, row, text));
        MyCug *grid = page.PortGrid;
        QTest::keyClick(grid->ActiveEditor(), Qt::Key_Return);
        // Return moves the editing on to the next cell, where Escape ends it.
        if (grid->IsEditing())
            QTest::keyClick(grid->ActiveEditor(), Qt::Key_Escape);
        ASSERT_FALSE(grid->IsEditing());
    }
    // Chooses a command of the menu bar as the user does: its menu pops up, which leaves a cell edit
    // open, and Return takes the command.
    void chooseFromMenu(int command)
    {
        QAction *action = frame->commandAction(command);
        ASSERT_NE(action, nullptr);
        QMenu *menu = nullptr;
        for (QAction *top : frame->menuBar()->actions()) {
            if (top->menu() && top->menu()->actions().contains(action))
                menu = top->menu();
        }
        ASSERT_NE(menu, nullptr);
        menu->popup(frame->mapToGlobal(QPoint(10, 10)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        menu->setActiveAction(action);
        QTest::keyClick(menu, Qt::Key_Return);
    }
    // Chooses a value in a port-grid cell's drop list as the user does: Return on the cell opens the
    // list, Return takes the value.
    static void chooseInCell(const CTestPageBase &page, int col, int row, const QString &value)
    {
        MyCug *grid = page.PortGrid;
        ASSERT_EQ(grid->MoveCurrentCellTo(col, row), 0);
        QTest::keyClick(grid->GridWindow(), Qt::Key_Return);
        auto *type = static_cast<CUGDropListType *>(grid->GetCellTypeByIndex(CUGCtrl::CellTypeDropList));
        CUGLstBox *list = type->ListBox();
        ASSERT_TRUE(list && list->isVisible()) << "no drop list on column " << col;
        const QList<QListWidgetItem *> found = list->findItems(value, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << value.toStdString();
        list->setCurrentItem(found.first());
        QTest::keyClick(list, Qt::Key_Return);
        ASSERT_EQ(cell(page, col, row), value);
    }
    // The messages a press of Run adds, joined by '|'.
    std::string runMessages()
    {
        const qsizetype before = prompter.messages().size();
        click(bar->Run);
        return prompter.messages().mid(before).join(u'|').toStdString();
    }
    QString statusText() const { return frame->StatusBar->PaneText(0); }

    CToolBarDlg *bar = nullptr;
};

class PageEntryInDemoModeTest : public PageEntryTest
{
protected:
    VirtualWaitClock clock;
};

} // namespace

// Each way out of a page, then back through the tree: the grid shows what was typed before leaving.
TEST_F(PageEntryInDemoModeTest, PortGridEditsSurviveEveryWayOutOfThePage)
{
    PairOnePages::readyRatePages(*view, app->TestPlan);
    const std::pair<const char *, std::function<void()>> ways[] = {
        {"tree", [&] { clickNode(TreeNode::PortConfig); }},
        {"tool bar Pairing", [&] { click(bar->Pairing); }},
        {"tool bar Report", [&] { click(bar->Report); }},
        {"tool bar Test Config", [&] { click(bar->TestConfig); }},
        {"tab strip", [&] { clickTab(TestLatency); }},
        {"description page", [&] { click(view->ApplyButton); }},
        {"language switch", [&] { frame->commandAction(CMainFrame::ID_LANGUAGE_CHINESE)->trigger(); }},
    };
    CDlgAggregate *page = view->AggregatePage;
    int vlan = 100;
    for (const auto &[name, leave] : ways) {
        SCOPED_TRACE(name);
        ASSERT_NO_FATAL_FAILURE(clickNode(TreeNode::Aggregate));
        ASSERT_TRUE(view->IsPageShown(page));
        const int row = rowOfPort(*page, 0);
        ASSERT_GE(row, 0);
        page->PortGrid->SetCellText(kVlanIdColumn, row, QString::number(++vlan));
        leave();
        EXPECT_FALSE(view->IsPageShown(page));
        ASSERT_NO_FATAL_FAILURE(clickNode(TreeNode::Aggregate));
        EXPECT_EQ(cell(*page, kVlanIdColumn, rowOfPort(*page, 0)), QString::number(vlan));
    }
}

// Run pressed while another page shows keeps the grids of the pages that are not on show.
TEST_F(PageEntryInDemoModeTest, RunFromAnotherPageKeepsTheEditsOfEverySelectedPage)
{
    PairOnePages::readyEveryPage(*view, app->TestPlan);
    for (int test : {TestAggregate, TestCapacity})
        view->TestSelected[test] = 1;
    view->CapacityPage->InitialGroups.Edit->setText(QStringLiteral("1"));
    view->CapacityPage->MaxGroups.Edit->setText(QStringLiteral("2"));
    view->CapacityPage->GroupStep.Edit->setText(QStringLiteral("1"));
    for (TreeNode node : {TreeNode::Aggregate, TreeNode::Capacity}) {
        ASSERT_NO_FATAL_FAILURE(clickNode(node));
        const auto *page = static_cast<CTestPageBase *>(
            view->TestPage(node == TreeNode::Aggregate ? TestAggregate : TestCapacity));
        page->PortGrid->SetCellText(kAddressColumn, rowOfPort(*page, 0),
                                    node == TreeNode::Aggregate ? "10.1.1.1" : "10.2.2.2");
    }
    click(bar->Pairing);
    click(bar->Run);
    EXPECT_EQ(prompter.messages(), QStringList{"Test Finished!"});
    // Capacity ran last: its address is in the port record, and the Aggregate page's grid kept its own.
    EXPECT_EQ(g_Session.Ports[0].IPAddress, qFromBigEndian<std::uint32_t>(0x0A020202));
    EXPECT_EQ(cell(*view->AggregatePage, kAddressColumn, rowOfPort(*view->AggregatePage, 0)), "10.1.1.1");
}

// Each page refused at Run names the field, its value and the rule after the test's own message, and
// the status bar returns to its idle text.
TEST_F(PageEntryInDemoModeTest, RefusalsNameTheFieldItsValueAndTheRule)
{
    PairOnePages::readyEveryPage(*view, app->TestPlan);
    struct Case
    {
        int test;
        std::vector<std::pair<CNumEdit *, const char *>> edits;
        const char *reason;
    };
    const Case cases[] = {
        {TestMixClass,
         {{view->MixClassPage->InitialRateField.edit, "50"}, {view->MixClassPage->MinRateField.edit, "60"}},
         "Min Rate (%) is 60 but Initial Rate (%) is 50: Min Rate (%) must not be above Initial Rate (%)."},
        {TestAggregate,
         {{view->AggregatePage->MaxRateField.edit, "90"}},
         "Initial Rate (%) is 100 but Max Rate (%) is 90: Initial Rate (%) must not be above Max Rate (%)."},
        {TestAggregate,
         {{view->AggregatePage->TrialsField.edit, "6"}},
         "Number of Trails is 6: it must lie between 1 and 5."},
        {TestAggregate,
         {{view->AggregatePage->ResolutionField.edit, "0"}},
         "Resolution (%) is 0: it must lie between 0.01 and 100.00."},
        {TestScale,
         {{view->ScalePage->InitialGroupsField.edit, "5"}, {view->ScalePage->MaxGroupsField.edit, "3"}},
         "Number of Initial Group is 5 but Number of Max Group is 3: Number of Initial Group must not be "
         "above "
         "Number of Max Group."},
        {TestLatency,
         {{view->LatencyPage->InitialRateField.edit, "40"}, {view->LatencyPage->MaxRateField.edit, "30"}},
         "Initial Rate (%) is 40 but Max Rate (%) is 30: Initial Rate (%) must not be above Max Rate (%)."},
        {TestCapacity,
         {{view->CapacityPage->FrameSize.Edit, "62"}},
         "Frame Size(byte) is 62: it must lie between 64 and 16100."},
        {TestJoinLeave,
         {{view->JoinLeavePage->DelayAfterJoin.Edit, "5"}, {view->JoinLeavePage->TestDuration.Edit, "5"}},
         "Delay Time after Source Join is 5 but Test Duration is 5: Delay Time after Source Join must be "
         "below "
         "Test Duration."},
    };
    const char *const names[TestCount] = {
        "Mixed Class",          "Aggregate", "Scale", "Latency", "Group Capacity", "Join/Leave",
        "IGMP V3 Source Filter"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reason);
        std::fill(std::begin(view->TestSelected), std::end(view->TestSelected), std::uint8_t(0));
        view->TestSelected[c.test] = 1;
        QStringList kept;
        for (const auto &[edit, value] : c.edits) {
            kept << edit->text();
            edit->setText(QString::fromLatin1(value));
        }
        const qsizetype before = prompter.messages().size();
        click(bar->Run);
        EXPECT_EQ(prompter.messages().mid(before).join(u'|').toStdString(),
                  QStringLiteral("Configuration of %1 Test is not setting correctly\n%2")
                      .arg(QLatin1String(names[c.test]), QLatin1String(c.reason))
                      .toStdString());
        EXPECT_EQ(statusText(), key("Status_Ready"));
        EXPECT_EQ(view->RunActive, 0);
        // The Join/Leave case stays spoiled for the check in the other language below.
        if (c.test != TestJoinLeave)
            for (qsizetype i = 0; i < kept.size(); ++i)
                c.edits[std::size_t(i)].first->setText(kept[i]);
    }
    // The Capacity field keeps typing to the sizes the check takes.
    EXPECT_EQ(view->CapacityPage->FrameSize.Edit->config().minimum, 64);

    // The rule in the other language.
    frame->commandAction(CMainFrame::ID_LANGUAGE_CHINESE)->trigger();
    const qsizetype before = prompter.messages().size();
    click(bar->Run);
    ASSERT_EQ(prompter.messages().size(), before + 1);
    EXPECT_TRUE(prompter.messages().last().contains(QStringLiteral("必须小于")))
        << prompter.messages().last().toStdString();
}

// A refusal that is no number range names what stops the run too: a VLAN id typed into the port grid
// and left there, no ticked pair, an emptied field. The whole message is in the language on show, the
// labels without their colons.
TEST_F(PageEntryInDemoModeTest, RefusalsNameTheCellThePairAndTheEmptyFieldInEachLanguage)
{
    PairOnePages::readyEveryPage(*view, app->TestPlan);
    struct Case
    {
        const char *languageFile;
        int test;
        std::function<void()> spoil;
        QString message;
    };
    const QString port = CTestPageBase::PortLabelOf(g_Session.Ports[0]).trimmed();
    const Case cases[] = {
        {"LangEng.lng", TestAggregate,
         [&] {
             ASSERT_NO_FATAL_FAILURE(clickNode(TreeNode::Aggregate));
             view->AggregatePage->PortGrid->SetCellText(kVlanIdColumn, rowOfPort(*view->AggregatePage, 0),
                                                        "70000");
             clickNode(TreeNode::PortConfig); // the page stores its grid on the way out
         },
         "Configuration of Aggregate Test is not setting correctly\nRow 1, port " + port +
             ": VLAN ID is 70000, but it must lie between 0 and 4095."},
        {"LangEng.lng", TestCapacity, [&] { view->CapacityPage->PairChecked[1] = 0; },
         "Configuration of Group Capacity Test is not setting correctly\n"
         "No pair is ticked: tick at least one pair of the pair list."},
        {"LangEng.lng", TestSourceFilter, [&] { view->SourceFilterPage->DurationEdit->clear(); },
         "Configuration of IGMP V3 Source Filter Test is not setting correctly\n"
         "Test Duration is empty: it must lie between 1 and 30000."},
        {"LangChs.lng", TestLatency,
         [&] {
             view->LatencyPage->InitialRateField.edit->setText("40");
             view->LatencyPage->MaxRateField.edit->setText("30");
         },
         QStringLiteral("时延测试的配置不正确。\n"
                        "初始速率（%）为 40，而最大速率（%）为 30：初始速率（%）不能大于最大速率（%）。")},
        {"LangChs.lng", TestCapacity, [&] { view->CapacityPage->PairChecked[1] = 0; },
         QStringLiteral("组容量测试的配置不正确。\n未勾选任何测试对：请在测试对列表中至少勾选一个。")},
    };
    bool chinese = false;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        if (!chinese && QLatin1String(c.languageFile) == "LangChs.lng") {
            frame->commandAction(CMainFrame::ID_LANGUAGE_CHINESE)->trigger();
            chinese = true;
        }
        std::fill(std::begin(view->TestSelected), std::end(view->TestSelected), std::uint8_t(0));
        view->TestSelected[c.test] = 1;
        ASSERT_NO_FATAL_FAILURE(c.spoil());
        const qsizetype before = prompter.messages().size();
        click(bar->Run);
        EXPECT_EQ(prompter.messages().mid(before).join(u'|').toStdString(), c.message.toStdString());
        EXPECT_EQ(view->RunActive, 0);
    }
    // The typed id stays on show for the user to mend; nothing was cut into another id.
    EXPECT_EQ(cell(*view->AggregatePage, kVlanIdColumn, rowOfPort(*view->AggregatePage, 0)), "70000");
    EXPECT_EQ(std::uint16_t{g_Session.Ports[0].VLanID}, 0);
}

// What is typed in a port grid's own editor stays as typed, fit or not: Run refuses an unfit VLAN id or
// address by row, port, column and value, in the language on show, and no setting takes a value cut or
// folded from it. A fit value typed the same way runs.
TEST_F(PageEntryInDemoModeTest, TypedPortCellsStayAsTypedAndAreRefusedAtRun)
{
    PairOnePages::readyRatePages(*view, app->TestPlan);
    const QString port = CTestPageBase::PortLabelOf(g_Session.Ports[0]).trimmed();
    struct Case
    {
        int test;
        int column;
        QString typed;
        QString message;
    };
    const auto address = [&](int test, int column, const char *title, const QString &typed) {
        return Case{
            test, column, typed,
            QStringLiteral("Configuration of %1 Test is not setting correctly\nRow 1, port %2: %3 is "
                           "\"%4\", but it must be an IPv4 address a.b.c.d with each part from 0 to "
                           "255.")
                .arg(test == TestMixClass ? "Mixed Class" : "Aggregate", port, QLatin1String(title), typed)};
    };
    const auto vlan = [&](int test, int column, const char *title, const QString &typed) {
        return Case{
            test, column, typed,
            QStringLiteral("Configuration of %1 Test is not setting correctly\nRow 1, port %2: %3 is "
                           "%4, but it must lie between 0 and 4095.")
                .arg(test == TestMixClass ? "Mixed Class" : "Aggregate", port, QLatin1String(title), typed)};
    };
    std::vector<Case> cases;
    for (const char *typed : {"300.9.8.7", "abc", "10.9.8", "-1.2.3.4"}) {
        cases.push_back(address(TestAggregate, kAddressColumn, "IP Address", typed));
        cases.push_back(address(TestAggregate, kAddressColumn + 1, "Gateway IP", typed));
        cases.push_back(address(TestAggregate, kAddressColumn + 2, "Mask", typed));
    }
    for (const char *typed : {"70000", "4096", "99999999999", "-5"})
        cases.push_back(vlan(TestAggregate, kVlanIdColumn, "VLAN ID", typed));
    // The Mixed Class grid: the unicast tag's id and the addresses four columns further on.
    cases.push_back(vlan(TestMixClass, 12, "Unicast VLAN ID", "4096"));
    cases.push_back(address(TestMixClass, 17, "Mask", "255.255.255.256"));

    // The tags enabled, which opens their ids for typing; leaving the pages stores them.
    ASSERT_NO_FATAL_FAILURE(clickNode(TreeNode::Aggregate));
    ASSERT_NO_FATAL_FAILURE(chooseInCell(*view->AggregatePage, kVlanEnableColumn, 0, "Enable"));
    ASSERT_NO_FATAL_FAILURE(clickNode(TreeNode::MixClass));
    ASSERT_NO_FATAL_FAILURE(chooseInCell(*view->MixClassPage, 11, 0, "Enable"));
    ASSERT_NO_FATAL_FAILURE(clickNode(TreeNode::PortConfig));

    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("column %1: %2").arg(c.column).arg(c.typed).toStdString());
        std::fill(std::begin(view->TestSelected), std::end(view->TestSelected), std::uint8_t(0));
        view->TestSelected[c.test] = 1;
        const auto *page = static_cast<CTestPageBase *>(view->TestPage(c.test));
        ASSERT_NO_FATAL_FAILURE(clickNode(c.test == TestMixClass ? TreeNode::MixClass : TreeNode::Aggregate));
        const int row = rowOfPort(*page, 0);
        ASSERT_EQ(row, 0);
        const QString before = cell(*page, c.column, row);
        const UtPortProtocolSettings settings = page->PortSettingsList[0];
        ASSERT_NO_FATAL_FAILURE(typeIntoCell(*page, c.column, row, c.typed));
        EXPECT_EQ(cell(*page, c.column, row), c.typed);
        EXPECT_EQ(runMessages(), c.message.toStdString());
        EXPECT_EQ(view->RunActive, 0);
        // Still on show for the user to mend, and no setting took another value in its place.
        EXPECT_EQ(cell(*page, c.column, row), c.typed);
        EXPECT_EQ(std::memcmp(&page->PortSettingsList[0], &settings, sizeof settings), 0);
        ASSERT_NO_FATAL_FAILURE(typeIntoCell(*page, c.column, row, before));
    }

    frame->commandAction(CMainFrame::ID_LANGUAGE_CHINESE)->trigger();
    std::fill(std::begin(view->TestSelected), std::end(view->TestSelected), std::uint8_t(0));
    view->TestSelected[TestAggregate] = 1;
    CDlgAggregate *page = view->AggregatePage;
    ASSERT_NO_FATAL_FAILURE(clickNode(TreeNode::Aggregate));
    const std::pair<int, const char *> chinese[] = {
        {kAddressColumn + 1,
         "第 1 行，端口 %1：网关 IP为“10.9.8”，但必须是 a.b.c.d 形式的 IPv4 地址，每部分在 0 "
         "到 255 之间。"},
        {kVlanIdColumn, "第 1 行，端口 %1：VLAN 标识为 70000，但必须在 0 到 4095 之间。"},
    };
    for (const auto &[column, reason] : chinese) {
        const QString before = cell(*page, column, 0);
        ASSERT_NO_FATAL_FAILURE(typeIntoCell(*page, column, 0, column == kVlanIdColumn ? "70000" : "10.9.8"));
        EXPECT_EQ(runMessages(),
                  (QStringLiteral("聚合组播测试的配置不正确。\n") + QString::fromUtf8(reason).arg(port))
                      .toStdString());
        ASSERT_NO_FATAL_FAILURE(typeIntoCell(*page, column, 0, before));
    }

    // Fit values typed the same way run, and the run takes them.
    frame->commandAction(CMainFrame::ID_LANGUAGE_ENGLISH)->trigger();
    ASSERT_NO_FATAL_FAILURE(clickNode(TreeNode::Aggregate));
    ASSERT_NO_FATAL_FAILURE(typeIntoCell(*page, kAddressColumn, 0, " 10.9.8.7"));
    ASSERT_NO_FATAL_FAILURE(typeIntoCell(*page, kVlanIdColumn, 0, "123"));
    EXPECT_EQ(runMessages(), "Test Finished!");
    EXPECT_EQ(g_Session.Ports[0].IPAddress, qFromBigEndian<std::uint32_t>(0x0A090807));
    EXPECT_EQ(std::uint16_t{g_Session.Ports[0].VLanID}, 123);
}

// Every address field keeps what is typed in it when it is left: Set, Apply or Run refuses a text that is
// no address a.b.c.d, naming the field and the text as typed in the language on show, and nothing takes
// another address in its place. An address typed the same way is taken.
TEST_F(PageEntryInDemoModeTest, TypedAddressesStayAsTypedAndAreRefusedWhereTaken)
{
    PairOnePages::readyEveryPage(*view, app->TestPlan);
    std::fill(std::begin(view->TestSelected), std::end(view->TestSelected), std::uint8_t(0));
    view->TestSelected[TestSourceFilter] = 1;
    CPortConfig *ports = view->PortConfigPage;
    CDlgSourceFilter *filter = view->SourceFilterPage;

    // Types over the field's text as the user does and leaves the field with Tab; the text stays.
    const auto typeAndLeave = [](QLineEdit *field, const QString &typed) {
        field->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(field->window()));
        field->setFocus(Qt::MouseFocusReason);
        QTest::keySequence(field, QKeySequence::SelectAll);
        QTest::keyClicks(field, typed);
        QTest::keyClick(field, Qt::Key_Tab);
        EXPECT_FALSE(field->hasFocus());
        EXPECT_EQ(field->text().toStdString(), typed.toStdString());
    };
    const auto messagesOf = [&](const std::function<void()> &press) {
        const qsizetype before = prompter.messages().size();
        press();
        return prompter.messages().mid(before).join(u'|').toStdString();
    };
    // The sources of the first host's first group; none once a new first group took the hosts away.
    const auto firstSources = [&] {
        const std::vector<UtFilterHost> &hosts = filter->AddressSettings;
        return hosts.empty() || hosts[0].Groups.empty() ? QString() : hosts[0].Groups[0].Sources.join(u',');
    };
    struct Field
    {
        const char *name;
        // Shows the field, types the text into it, leaves it and presses the button that takes it; the
        // messages this adds.
        std::function<std::string(const QString &typed)> enter;
        // The address the field's page holds.
        std::function<QString()> stored;
        // The refusal in each language, %1 the typed text; none for a field that nothing takes.
        QString english;
        QString chinese;
    };
    const QString addressRule =
        QStringLiteral("\"%1\", but it must be an IPv4 address a.b.c.d with each part from 0 to 255.");
    const QString chineseRule =
        QStringLiteral("“%1”，但必须是 a.b.c.d 形式的 IPv4 地址，每部分在 0 到 255 之间。");
    const Field fields[] = {
        {"Port Config, initial group address",
         [&](const QString &typed) {
             clickNode(TreeNode::PortConfig);
             ports->SelectTestPair(0);
             typeAndLeave(ports->GroupAddress, typed);
             return messagesOf([&] { click(ports->SetButton); });
         },
         [&] { return DottedText(app->TestPlan.TestPairs[0].GroupIP); },
         "Initial Group Address is " + addressRule, QStringLiteral("初始组地址为") + chineseRule},
        {"Source Filter, source address editor",
         [&](const QString &typed) {
             clickNode(TreeNode::SourceFilter);
             QTreeWidgetItem *host = filter->AddressTree->topLevelItem(0);
             if (!host || host->childCount() == 0) {
                 ADD_FAILURE() << "no group of a host port to add a source to";
                 return std::string();
             }
             filter->AddressTree->setCurrentItem(host->child(0));
             filter->RunAddressEditor = [&](CDlgAddressEdit &editor) {
                 editor.show();
                 typeAndLeave(editor.AddressCtrl, typed);
                 click(editor.ApplyButton);
                 return editor.result();
             };
             return messagesOf([&] { filter->OnAddAddress(); });
         },
         firstSources, "Source Address is " + addressRule, QStringLiteral("源地址为") + chineseRule},
        {"Source Filter, initial group address",
         [&](const QString &typed) {
             clickNode(TreeNode::SourceFilter);
             typeAndLeave(filter->GroupAddressCtrl, typed);
             return runMessages();
         },
         [&] { return filter->GroupList.At(0) + u' ' + firstSources(); },
         "Configuration of IGMP V3 Source Filter Test is not setting correctly\nInitial Group Address is " +
             addressRule,
         QStringLiteral("IGMP V3 源过滤测试的配置不正确。\n起始组地址为") + chineseRule},
        // No tree node shows a parameter page and no button takes its field: shown here, the field only
        // keeps what is typed.
        {"Standard parameters, group address",
         [&](const QString &typed) {
             view->HideAllPages();
             view->StandardPage->show();
             typeAndLeave(view->StandardPage->GroupAddress, typed);
             return std::string();
         },
         [] { return QString(); }, QString(), QString()},
    };
    const char *const unfit[] = {"239.300.1.1", "224.0.1", "300.9.8.7", "239.1.1", "10.9.8", "10", "abc"};
    for (const bool chinese : {false, true}) {
        if (chinese)
            frame->commandAction(CMainFrame::ID_LANGUAGE_CHINESE)->trigger();
        for (const Field &field : fields) {
            const QString before = field.stored();
            for (const char *typed : unfit) {
                SCOPED_TRACE(std::string(field.name) + ": " + typed + (chinese ? " (Chinese)" : ""));
                const QString rule = chinese ? field.chinese : field.english;
                EXPECT_EQ(field.enter(QString::fromLatin1(typed)),
                          rule.isEmpty() ? std::string() : rule.arg(QLatin1String(typed)).toStdString());
                EXPECT_EQ(field.stored().toStdString(), before.toStdString());
            }
        }
    }

    // Addresses typed with spaces either side are taken as the addresses they name.
    frame->commandAction(CMainFrame::ID_LANGUAGE_ENGLISH)->trigger();
    EXPECT_EQ(fields[0].enter(QStringLiteral(" 239.1.2.3 ")), "");
    EXPECT_EQ(fields[0].stored(), "239.1.2.3");
    EXPECT_EQ(fields[1].enter(QStringLiteral(" 10.1.2.3")), "");
    EXPECT_EQ(firstSources(), "10.1.2.3");
    // A new first group names other groups: the page's ports go with the old ones and are chosen again.
    typeAndLeave(filter->GroupAddressCtrl, QStringLiteral("225.9.8.7 "));
    EXPECT_EQ(filter->GroupList.At(0), "225.9.8.7");
    PairOnePages::sourceFilterRunsPairOne(*view);
    EXPECT_EQ(runMessages(), "Test Finished!");
    EXPECT_EQ(DottedText(app->TestPlan.FilterParams.V3GroupAddress), "225.9.8.7");
}

// A save writes what the grid shows: a typed id or address that fits no setting goes into the file as
// typed, never as the value its setting kept, and the page's reader names it when the file is opened.
TEST_F(PageEntryInDemoModeTest, ASaveWritesTypedCellsAsShownForTheOpenToName)
{
    PairOnePages::readyRatePages(*view, app->TestPlan);
    ASSERT_NO_FATAL_FAILURE(clickNode(TreeNode::Aggregate));
    CDlgAggregate *page = view->AggregatePage;
    ASSERT_NO_FATAL_FAILURE(chooseInCell(*page, kVlanEnableColumn, 0, "Enable"));
    ASSERT_NO_FATAL_FAILURE(typeIntoCell(*page, kVlanIdColumn, 0, "70000"));
    ASSERT_NO_FATAL_FAILURE(typeIntoCell(*page, kAddressColumn, 0, "300.9.8.7"));
    ASSERT_NO_FATAL_FAILURE(typeIntoCell(*page, kAddressColumn + 2, 0, "255.255.255.0"));
    QTemporaryDir dir;
    const QString path = dir.filePath("typed.xml");
    prompter.queueFileName(path);
    view->OnCommand(CMainFormView::ID_SAVE_CONFIGURATION);
    ASSERT_EQ(prompter.messages().last(), key("Note_Save_Ok"));

    QString text;
    ASSERT_TRUE(XmlDocument::ReadTextFile(path, text));
    const QString section = text.section("<AggregatedConfig>", 1).section("</AggregatedConfig>", 0, 0);
    EXPECT_TRUE(section.contains("<VLanID>70000</VLanID>")) << section.toStdString();
    EXPECT_TRUE(section.contains("<IPAddress>300.9.8.7</IPAddress>"));
    EXPECT_TRUE(section.contains("<Mask>16777215</Mask>")); // a fit address as its number

    XmlDocument xml;
    ASSERT_TRUE(xml.ParseText(text));
    bool selected = false;
    ConfigLoadNotes notes;
    CTestPageBase::LoadXml(*page, "AggregatedConfig", xml, selected, notes);
    EXPECT_EQ(notes.refused, (QStringList{"AggregatedConfig/AvailablePortSettings1/VLanID = 70000",
                                          "AggregatedConfig/AvailablePortSettings1/IPAddress = 300.9.8.7"}));
}

// A menu leaves a cell edit open. File > Save writes what the editor shows, and File > Open ends the edit
// before the grid takes the file's values: no edit typed before the open lands on the loaded grid.
TEST_F(PageEntryInDemoModeTest, AnEditLeftOpenByAMenuIsSavedAndEndedByAnOpen)
{
    PairOnePages::readyRatePages(*view, app->TestPlan);
    ASSERT_NO_FATAL_FAILURE(clickNode(TreeNode::Aggregate));
    CDlgAggregate *page = view->AggregatePage;
    MyCug *grid = page->PortGrid;
    ASSERT_NO_FATAL_FAILURE(chooseInCell(*page, kVlanEnableColumn, 0, "Enable"));
    QTemporaryDir dir;
    const QString path = dir.filePath("open-edit.xml");

    ASSERT_NO_FATAL_FAILURE(startTyping(*page, kVlanIdColumn, 0, "70000"));
    prompter.queueFileName(path);
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(CMainFrame::ID_SAVE_CONFIG));
    ASSERT_EQ(prompter.messages().last(), key("Note_Save_Ok"));
    EXPECT_FALSE(grid->IsEditing());
    EXPECT_EQ(cell(*page, kVlanIdColumn, 0), "70000");
    QString text;
    ASSERT_TRUE(XmlDocument::ReadTextFile(path, text));
    EXPECT_TRUE(text.section("<AggregatedConfig>", 1).contains("<VLanID>70000</VLanID>"));

    // The open names the unfit id; the edit typed before it is gone with the grid it was typed in.
    ASSERT_NO_FATAL_FAILURE(startTyping(*page, kVlanIdColumn, 0, "5"));
    prompter.queueFileName(path);
    prompter.queueAnswer(IDYES);
    view->SetReservationRunner([](CBoardInfo &) { return 1; });
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(CMainFrame::ID_OPEN_CONFIG));
    EXPECT_TRUE(prompter.messages().last().contains("AggregatedConfig/AvailablePortSettings1/VLanID = 70000"))
        << prompter.messages().last().toStdString();
    EXPECT_FALSE(grid->IsEditing());
}

// Run refuses a test whose groups would leave 224.0.0.0-239.255.255.255, from pair 1's first group to the
// largest count the page joins, named by the page, the count's field and the last group, in the
// language on show. Counts that stay in the range run.
TEST_F(PageEntryInDemoModeTest, GroupsPastTheMulticastRangeAreRefusedAtRun)
{
    PairOnePages::readyEveryPage(*view, app->TestPlan);
    // As Port Config's Set or a configuration file leaves pair 1 with one group at the top of the range.
    const std::uint8_t nearTheTop[4] = {239, 255, 255, 250};
    std::copy(std::begin(nearTheTop), std::end(nearTheTop), app->TestPlan.TestPairs[0].GroupIP);

    CDlgCapacity *capacity = view->CapacityPage;
    CDlgScale *scale = view->ScalePage;
    const struct
    {
        int test;
        std::vector<std::pair<QLineEdit *, const char *>> counts;
        const char *message; // empty: the run goes ahead
    } cases[] = {
        {TestCapacity,
         {{capacity->InitialGroups.Edit, "100"},
          {capacity->GroupStep.Edit, "10"},
          {capacity->MaxGroups.Edit, "110"}},
         "Configuration of Group Capacity Test is not setting correctly\nNumber of Max Groups is 110: the "
         "groups "
         "of test pair 1 would run from 239.255.255.250 to 240.0.0.103, but every group must lie between "
         "224.0.0.0 and 239.255.255.255."},
        // The search reaches 7 groups of a maximum of 8, one past the range.
        {TestCapacity,
         {{capacity->InitialGroups.Edit, "2"},
          {capacity->GroupStep.Edit, "5"},
          {capacity->MaxGroups.Edit, "8"}},
         "Configuration of Group Capacity Test is not setting correctly\nNumber of Max Groups is 8: the "
         "groups "
         "of test pair 1 would run from 239.255.255.250 to 240.0.0.0, but every group must lie between "
         "224.0.0.0 and 239.255.255.255."},
        {TestScale,
         {{scale->InitialGroupsField.edit, "1"}, {scale->MaxGroupsField.edit, "10"}},
         "Configuration of Scale Test is not setting correctly\nNumber of Max Group is 10: the groups of "
         "test "
         "pair 1 would run from 239.255.255.250 to 240.0.0.3, but every group must lie between 224.0.0.0 and "
         "239.255.255.255."},
        // Up to 6 groups, the last 239.255.255.255.
        {TestCapacity,
         {{capacity->InitialGroups.Edit, "1"},
          {capacity->GroupStep.Edit, "5"},
          {capacity->MaxGroups.Edit, "8"}},
         ""},
        {TestScale, {{scale->InitialGroupsField.edit, "6"}, {scale->MaxGroupsField.edit, "6"}}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        std::fill(std::begin(view->TestSelected), std::end(view->TestSelected), std::uint8_t(0));
        view->TestSelected[c.test] = 1;
        for (const auto &[edit, value] : c.counts)
            edit->setText(QString::fromLatin1(value));
        EXPECT_EQ(runMessages(), *c.message ? c.message : "Test Finished!");
    }

    frame->commandAction(CMainFrame::ID_LANGUAGE_CHINESE)->trigger();
    scale->MaxGroupsField.edit->setText("32");
    std::fill(std::begin(view->TestSelected), std::end(view->TestSelected), std::uint8_t(0));
    view->TestSelected[TestScale] = 1;
    EXPECT_EQ(runMessages(),
              QStringLiteral("组规模扩展测试的配置不正确。\n最大组播组数量为 32：测试对 1 的组将从 "
                             "239.255.255.250 排到 240.0.0.25，但每个组都必须在 224.0.0.0 到 "
                             "239.255.255.255 之间。")
                  .toStdString());
}

TEST_F(PageEntryInDemoModeTest, TheDescriptionFollowsThePageOnShow)
{
    const auto title = [&] { return view->DescriptionTitle->GetText(); };
    ASSERT_NO_FATAL_FAILURE(clickNode(TreeNode::Aggregate));
    EXPECT_EQ(title(), key("Tree_Aggregate_Group"));
    click(bar->TestConfig); // the test after the tree's current one
    ASSERT_TRUE(view->IsPageShown(view->ScalePage));
    EXPECT_EQ(title(), key("Tree_Scaled_Group"));
    clickTab(TestLatency);
    EXPECT_EQ(title(), key("Tree_Latency"));
    clickTab(TestSourceFilter);
    EXPECT_EQ(title(), key("Tree_Source_Filter"));
    EXPECT_TRUE(view->TestPicture->isHidden()) << "Source Filter has no picture";
    clickTab(TestMixClass);
    EXPECT_EQ(title(), key("Tree_Mix_Class"));
    EXPECT_FALSE(view->TestPicture->isHidden());
}

TEST_F(PageEntryInDemoModeTest, AStoppedRunSaysSoInTheLogAndTheStatusBar)
{
    PairOnePages::readyRatePages(*view, app->TestPlan);
    view->TestSelected[TestMixClass] = 1;
    view->MixClassPage->DurationField.edit->setText("60");
    QString statusWhileStopping;
    clock.callAt(10s, [&] {
        click(bar->Stop);
        statusWhileStopping = statusText();
    });
    click(bar->Run);
    EXPECT_EQ(statusWhileStopping, key("Wait_Stop_Test"));
    const QStringList lines = view->LogDlg->text().split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last(), "* " + key("Stat_Test_Stopped"));
    EXPECT_EQ(lines.filter("* " + key("Stat_Test_Stopped")).size(), 1);
    EXPECT_EQ(statusText(), key("Stat_Test_Stopped"));
    EXPECT_EQ(view->RunActive, 0);
}

namespace {

// The same frame in hardware mode against the chassis simulator in simulated time, recording every
// frame: pair 1 has its source on port record 0 and hosts on records 1 and 2.
class PageEntryOnTheSimulatorTest : public PageEntryTest
{
protected:
    void SetUp() override
    {
        app->DemoMode = 0;
        SimConfig config;
        config.pcapFile = capturePath().toStdString();
        config.pcapFrameLimit = 2000;
        ASSERT_NO_FATAL_FAILURE(simulator.start(config, app->TestPlan));
        CDlgAggregate *page = view->AggregatePage;
        page->PairChecked[1] = 1;
        for (CRateTestPage::NumberField *field : {&page->DurationField, &page->DelayAfterJoinField})
            field->edit->setText("1");
        for (CRateTestPage::NumberField *field :
             {&page->InitialRateField, &page->MinRateField, &page->MaxRateField})
            field->edit->setText("100");
        page->ResolutionField.edit->setText("1");
    }
    void TearDown() override { simulator.stop(frame); }
    QString capturePath() const { return captureFolder.filePath(QStringLiteral("run.pcapng")); }

    QTemporaryDir captureFolder;
    MainWindowSimulator simulator;
};

} // namespace

// Edited on the page, left for the pairing page, run from there: the source's frames on the wire carry the
// edited VLAN tag and address.
TEST_F(PageEntryOnTheSimulatorTest, TheRunsFramesCarryTheEditedAddressAndVlanTag)
{
    ASSERT_NO_FATAL_FAILURE(clickNode(TreeNode::Aggregate));
    CDlgAggregate *page = view->AggregatePage;
    const int row = rowOfPort(*page, 0);
    ASSERT_GE(row, 0);
    page->PortGrid->SetCellText(kVlanEnableColumn, row, "Enable");
    page->PortGrid->SetCellText(kVlanIdColumn, row, "123");
    page->PortGrid->SetCellText(kAddressColumn, row, "10.9.8.7");
    click(bar->Pairing);
    ASSERT_TRUE(view->IsPageShown(view->PortConfigPage));
    view->TestSelected[TestAggregate] = 1;
    click(bar->Run);
    EXPECT_EQ(prompter.messages(), QStringList{"Test Finished!"}) << view->LogDlg->text().toStdString();
    const UtPortRecord source = g_Session.Ports[0];
    simulator.stop(frame); // the recording closes with the server

    const CaptureReadBack::Capture capture = CaptureReadBack::readCapture(capturePath());
    ASSERT_TRUE(capture.valid);
    const std::string name = QStringLiteral("port %1/%2").arg(source.BID).arg(source.PID).toStdString();
    const auto at = std::find(capture.interfaces.begin(), capture.interfaces.end(), name);
    ASSERT_NE(at, capture.interfaces.end()) << name;
    const auto sourceInterface = std::uint32_t(at - capture.interfaces.begin());
    // The source's group traffic (to 01-00-5E-...): every frame tagged with the edited VLAN and sent from
    // the edited address.
    int groupFrames = 0;
    for (const CaptureReadBack::Packet &packet : capture.packets) {
        const CaptureReadBack::Bytes &b = packet.data;
        if (packet.interface != sourceInterface || packet.flags != 2 || b.size() < 34 || b[0] != 0x01 ||
            b[1] != 0x00 || b[2] != 0x5E)
            continue;
        ++groupFrames;
        ASSERT_EQ(b[12] << 8 | b[13], 0x8100) << "group frame " << groupFrames << " carries no VLAN tag";
        EXPECT_EQ((b[14] << 8 | b[15]) & 0x0FFF, 123);
        ASSERT_EQ(b[16] << 8 | b[17], 0x0800);
        EXPECT_EQ(QString::asprintf("%d.%d.%d.%d", b[30], b[31], b[32], b[33]), "10.9.8.7");
    }
    EXPECT_GT(groupFrames, 0);
}
