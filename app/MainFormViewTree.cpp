// The navigation tree and the page switches: the tree's nodes carry their id, and every click, command
// and tab change acts on the id, never on a node's text.
#include "app/MainFormView.h"

#include "app/DlgDescription.h"
#include "app/KvIGMPTQApp.h"
#include "app/LogDlg.h"
#include "app/LogoDlg.h"
#include "app/MainFrame.h"
#include "app/TextFit.h"
#include "controls/widgets/StaticEx.h"
#include "controls/widgets/TransparentImage.h"
#include "engine/LanguageText.h"
#include "platform/Prompter.h"
#include "ports/PortConfig.h"
#include "ports/PortInfoConfig.h"
#include "ports/SysInfoDlg.h"
#include "reports/MyPropSheet.h"
#include "run/TestReportDlg.h"
#include "testpages/DlgAggregate.h"
#include "testpages/DlgCapacity.h"
#include "testpages/DlgJoinLeave.h"
#include "testpages/DlgLatency.h"
#include "testpages/DlgMixClass.h"
#include "testpages/DlgScale.h"
#include "testpages/DlgSourceFilter.h"
#include "testpages/DynamicDlg.h"
#include "testpages/MaxThroughputDlg.h"
#include "testpages/StandardDlg.h"

#include <QAction>
#include <QLabel>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

const QString kRootName = QStringLiteral("Tavrix-IGMP-TQ");
// The narrowest step of the tree's levels that still shows where each level starts.
constexpr int kMinTreeIndentation = 12;
// The test whose picture the start page's description shows, as do the other descriptions of no test.
constexpr int kStartPageTestPicture = TestMixClass;

// Per test: its node and key, its report node and key (none for Capacity and Join/Leave), and the
// description its node shows.
struct TestNodeInfo
{
    TreeNode node;
    const char *key;
    TreeNode reportNode;
    const char *reportKey;
    const char *titleKey;
    const char *textKey;
};
const TestNodeInfo kTests[TestCount] = {
    {TreeNode::MixClass, "Tree_Mix_Class", TreeNode::ReportMixClass, "Tree_Report_Mix_Class",
     "Tree_Mix_Class", "Des_Mixed_Class_Des"},
    {TreeNode::Aggregate, "Tree_Aggregate_Group", TreeNode::ReportAggregate, "Tree_Report_Aggregate_Group",
     "Tree_Aggregate_Group", "Des_Agg_Multicast_Des"},
    {TreeNode::Scale, "Tree_Scaled_Group", TreeNode::ReportScale, "Tree_Report_Scaled_Group",
     "Tree_Scaled_Group", "Des_Scale_Group_Des"},
    {TreeNode::Latency, "Tree_Latency", TreeNode::ReportLatency, "Tree_Report_Latency", "Tree_Latency",
     "Des_Latency_Test_Des"},
    {TreeNode::Capacity, "Tree_Capacity", TreeNode::None, nullptr, "Tree_Capacity", "Des_Group_Capacity_Des"},
    {TreeNode::JoinLeave, "Tree_Join_Leave", TreeNode::None, nullptr, "Des_IGMP_Des_JoinLeave",
     "Des_Latency_Des"},
    {TreeNode::SourceFilter, "Tree_Source_Filter", TreeNode::ReportSourceFilter, "Tree_Report_Source_Filter",
     "Tree_Source_Filter", "Des_Source_Filter_Des"},
};

// The report window's result pages of the report nodes: Mixed Class, Aggregate, Scale, Latency, Filter.
int resultPageOf(TreeNode node)
{
    switch (node) {
    case TreeNode::ReportMixClass:
        return 0;
    case TreeNode::ReportAggregate:
        return 1;
    case TreeNode::ReportScale:
        return 2;
    case TreeNode::ReportLatency:
        return 3;
    case TreeNode::ReportSourceFilter:
        return 4;
    default:
        return -1;
    }
}

// Searches kTests linearly for the node and returns its test number, or -1 for any node that is no
// test (root, report nodes, None).
int testOfNode(TreeNode node)
{
    for (int test = 0; test < TestCount; ++test)
        if (kTests[test].node == node)
            return test;
    return -1;
}

} // namespace

// Maps a test number to its tree id, giving TreeNode::None for any number outside 0..TestCount-1
// instead of indexing past kTests.
TreeNode CMainFormView::TestNode(int test)
{
    return test >= 0 && test < TestCount ? kTests[test].node : TreeNode::None;
}

TreeNode CMainFormView::NodeOf(const QTreeWidgetItem *item)
{
    // A null item gives TreeNode::None, so callers can pass currentItem() without checking it
    // first.
    return item ? static_cast<TreeNode>(item->data(0, Qt::UserRole).toInt()) : TreeNode::None;
}

// Walks every node of the tree, expanded or not, and returns the first one carrying the id. It
// returns null when the tree does not exist yet or no node has that id.
QTreeWidgetItem *CMainFormView::TreeItem(TreeNode node) const
{
    if (!NavTree)
        return nullptr;
    for (QTreeWidgetItemIterator it(NavTree); *it; ++it)
        if (NodeOf(*it) == node)
            return *it;
    return nullptr;
}

// Makes a node whose id sits in column 0 under Qt::UserRole, where NodeOf reads it back; a null
// parent makes it a top-level node. The check box flag is cleared here, and only the test nodes
// get it back in BuildTree.
QTreeWidgetItem *CMainFormView::addNode(QTreeWidgetItem *parent, TreeNode node, const QString &text)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(NavTree);
    item->setText(0, text);
    item->setData(0, Qt::UserRole, static_cast<int>(node));
    item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
    return item;
}

void CMainFormView::insertReportNodes(QTreeWidgetItem *report)
{
    // Without a report window there is no page lock to consult, so no report node is added.
    if (!report || !ReportDlg)
        return;
    // What ran: the result pages open in the report window. The tests run in the order of the nodes,
    // so a node added as its test starts comes after those of the tests before it.
    for (int test = 0; test < TestCount; ++test) {
        const TreeNode node = kTests[test].reportNode;
        const int page = resultPageOf(node);
        // Capacity and Join/Leave carry TreeNode::None, for which resultPageOf gives -1, so they
        // never get a node. The TreeItem check keeps a second call from adding a node that is
        // already there, so this can run again as tests finish.
        if (page >= 0 && !ReportDlg->PropSheet->IsPageLocked(page) && !TreeItem(node))
            addNode(report, node, languageText(kTests[test].reportKey));
    }
}

void CMainFormView::BuildTree()
{
    if (!NavTree)
        return;
    // The tree sends no signals while it is rebuilt, so setting the check states below is not
    // taken for a tick by the user.
    const QSignalBlocker quiet(NavTree);
    // The texts are fitted once to the finished tree, not after every node.
    m_treeRebuilding = true;
    NavTree->clear();
    // The item it pointed to is deleted by clear(), so it must not be compared against the new
    // nodes.
    m_checkToggled = nullptr;
    QTreeWidgetItem *root = addNode(nullptr, TreeNode::Root, kRootName);
    // The test configuration, forward throughput and report slots are filled in later, because
    // their nodes have to be added after the port nodes to keep the tree's order.
    QTreeWidgetItem *expanded[] = {
        root,
        addNode(root, TreeNode::SystemInfo, languageText("Tree_System_Info")),
        addNode(root, TreeNode::PortInfo, languageText("Tree_Port_Info_Config")),
        addNode(root, TreeNode::PortConfig, languageText("Tree_Port_Config")),
        nullptr, // test configuration
        nullptr, // forward throughput
        nullptr, // report
    };
    QTreeWidgetItem *testConfig = expanded[4] =
        addNode(root, TreeNode::TestConfig, languageText("Tree_Test_Config"));
    QTreeWidgetItem *forward = expanded[5] =
        addNode(testConfig, TreeNode::ForwardThroughput, languageText("Tree_Forward_Throughput"));
    // Indexed by test number like kTests: Mixed Class, Aggregate and Scale hang under forward
    // throughput, the other four directly under test configuration.
    QTreeWidgetItem *parents[TestCount] = {forward,    forward,    forward,   testConfig,
                                           testConfig, testConfig, testConfig};
    // In the order of insertion: Latency, Capacity and Join/Leave come before the three under forward
    // throughput, Source Filter last.
    for (int test : {TestLatency, TestCapacity, TestJoinLeave, TestMixClass, TestAggregate, TestScale,
                     TestSourceFilter}) {
        QTreeWidgetItem *item = addNode(parents[test], kTests[test].node, languageText(kTests[test].key));
        // Only test nodes are checkable; their ticks mirror TestSelected and flow back through
        // OnTreeCheckChanged.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, TestSelected[test] ? Qt::Checked : Qt::Unchecked);
    }
    expanded[6] = addNode(root, TreeNode::Report, languageText("Tree_Report"));
    insertReportNodes(expanded[6]);
    // Expands the root and the six nodes that have children; every slot is filled by now, so no
    // null is expanded.
    for (QTreeWidgetItem *item : expanded)
        item->setExpanded(true);
    NavTree->scrollToTop();
    // The old current item died with clear(), so the root stands in until the next click.
    CurrentTreeItem = root;
    m_treeRebuilding = false;
    fitTreeTexts();
}

void CMainFormView::ResetReportTree()
{
    if (!NavTree)
        return;
    const QSignalBlocker quiet(NavTree);
    m_treeRebuilding = true;
    NavTree->clear();
    m_checkToggled = nullptr;
    // A shorter tree than BuildTree's: no port information node and no test nodes, only the report
    // branch with what has run.
    QTreeWidgetItem *root = addNode(nullptr, TreeNode::Root, kRootName);
    addNode(root, TreeNode::SystemInfo, languageText("Tree_System_Info"));
    addNode(root, TreeNode::PortConfig, languageText("Tree_Port_Config"));
    addNode(root, TreeNode::TestConfig, languageText("Tree_Test_Config"));
    insertReportNodes(addNode(root, TreeNode::Report, languageText("Tree_Report")));
    NavTree->expandAll();
    // The node last clicked is gone with the old tree.
    CurrentTreeItem = root;
    m_treeRebuilding = false;
    fitTreeTexts();
}

void CMainFormView::storePortSettings(int test)
{
    // TestPage may give no page for the number, in which case nothing is stored.
    if (auto *page = TestPage(test))
        page->StorePortSettings();
}

void CMainFormView::OnTreeCheckChanged(QTreeWidgetItem *item)
{
    const int test = testOfNode(NodeOf(item));
    if (test < 0)
        return;
    // Compared as 0 or 1 with TestSelected, which holds the same form.
    const std::uint8_t ticked = item->checkState(0) == Qt::Checked ? 1 : 0;
    if (ticked == TestSelected[test])
        return; // the node changed otherwise (its text)
    // The visible page's port settings are saved before the selection changes, so what was typed
    // there is not lost.
    storePortSettings(VisibleTestPage());
    TestSelected[test] = ticked;
    // Remembered so that the click that follows the tick does not also switch pages in
    // OnTreeClick.
    m_checkToggled = item;
}

void CMainFormView::OnTreeClick(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // Clears the remembered item in all cases; when it is this item, the click only ticked the box
    // and changes no page.
    if (std::exchange(m_checkToggled, nullptr) == item)
        return; // the click ticked the check box
    // Set even when the click is refused below because a test is running.
    CurrentTreeItem = item;
    const TreeNode node = NodeOf(item);
    if (const int test = testOfNode(node); test >= 0) {
        if (g_IsRunning)
            return;
        ShowTestPage(test);
        return;
    }
    // Report result nodes open their page even while a test runs, as does the Report node below;
    // every other node is refused then.
    if (const int page = resultPageOf(node); page >= 0) {
        ReportDlg->PropSheet->SetActivePage(page);
        ShowReportPage();
        setDefaultDescription();
        return;
    }
    if (node != TreeNode::Report && g_IsRunning)
        return;
    switch (node) {
    case TreeNode::PortConfig:
        ShowPortConfigPage();
        break;
    case TreeNode::PortInfo:
        ShowPortInfoPage();
        break;
    case TreeNode::TestConfig:
    case TreeNode::ForwardThroughput:
        ShowMixedClassPage();
        break;
    case TreeNode::Report:
        ShowReportPage();
        break;
    case TreeNode::Root:
        OnShowHomePage();
        break;
    case TreeNode::SystemInfo:
        ShowSystemInfoPage();
        break;
    // Any other node, such as a report node of no result page, changes neither the page nor the
    // description.
    default:
        return;
    }
    if (node == TreeNode::ForwardThroughput)
        setDescription("Des_Forward_Throughput", "Des_Throughput_Des", kStartPageTestPicture);
    else
        setDefaultDescription();
}

void CMainFormView::setDescription(const char *titleKey, const char *textKey, int pictureTest)
{
    DescriptionTitle->SetText(languageText(titleKey));
    DescriptionText->setPlainText(languageText(textKey));
    fitDescription();
    const QImage &picture = TestPictureImage(pictureTest);
    // With no picture for the test the old one is hidden rather than left on show.
    if (picture.isNull()) {
        TestPicture->hide();
        return;
    }
    // Hidden while it changes, so that no trace of the last picture stays on screen.
    TestPicture->hide();
    TestPicture->SetBitmap(picture);
    TestPicture->show();
}

void CMainFormView::fitDescription()
{
    // The title's font is the largest TextFit gives for which the word-wrapped title, laid out in
    // the label's content rectangle, is no taller than that rectangle.
    const QRect titleRoom = DescriptionTitle->contentsRect();
    const QString title = DescriptionTitle->GetText();
    DescriptionTitle->setFont(TextFit::shrunkToFit(font(), [&](const QFont &candidate) {
        return QFontMetrics(candidate)
                   .boundingRect(titleRoom, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, title)
                   .height() <= titleRoom.height();
    }));
    // Laid out apart from the editor, which may not have its size yet.
    const int frame = 2 * DescriptionText->frameWidth();
    const QSize room(DescriptionText->width() - frame, DescriptionText->height() - frame);
    const QString body = DescriptionText->toPlainText();
    // A scratch document with the editor's margin and the room's width measures the text's height
    // for each candidate font.
    DescriptionText->setFont(TextFit::shrunkToFit(font(), [&](const QFont &candidate) {
        QTextDocument document;
        document.setDocumentMargin(DescriptionText->document()->documentMargin());
        document.setDefaultFont(candidate);
        document.setPlainText(body);
        document.setTextWidth(room.width());
        return document.size().height() <= room.height();
    }));
}

void CMainFormView::fitTreeTexts()
{
    QStyle *style = NavTree->style();
    // Width left for texts: the tree's width less both frame edges and a scroll bar's width, so
    // the texts still fit once a vertical scroll bar appears.
    const int room = NavTree->width() - 2 * NavTree->frameWidth() -
                     style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, NavTree);
    // Starts from the style's own indentation each time, so an earlier narrowing does not stick.
    NavTree->resetIndentation();
    const int fullIndentation = NavTree->indentation();
    const auto fits = [&](const QFont &font, int indentation) {
        QStyleOptionViewItem option;
        option.initFrom(NavTree);
        option.font = font;
        option.fontMetrics = QFontMetrics(font);
        for (QTreeWidgetItemIterator it(NavTree); *it; ++it) {
            // A node's depth counts itself and each ancestor, so the root is 1 and a test under
            // forward throughput (forward, test configuration, root) is 4; with indentation 20 and
            // a text hint of 150, that node needs 80 + 150 = 230 pixels.
            int depth = 1; // the root's own decoration
            for (const QTreeWidgetItem *parent = (*it)->parent(); parent; parent = parent->parent())
                ++depth;
            const QSize hint = NavTree->itemDelegate()->sizeHint(option, NavTree->indexFromItem(*it));
            if (depth * indentation + hint.width() > room)
                return false;
        }
        return true;
    };
    // Narrows the indentation in steps of 4 before touching the font; with a full indentation of
    // 20 it tries 20, 16 and 12 with the view's own font.
    for (int indentation = fullIndentation; indentation >= kMinTreeIndentation; indentation -= 4) {
        if (fits(font(), indentation)) {
            NavTree->setIndentation(indentation);
            NavTree->setFont(font());
            return;
        }
    }
    // When even the narrowest indentation does not fit, the indentation stays at the minimum and
    // only the font shrinks.
    NavTree->setIndentation(kMinTreeIndentation);
    NavTree->setFont(TextFit::shrunkToFit(
        font(), [&](const QFont &candidate) { return fits(candidate, kMinTreeIndentation); }));
}

void CMainFormView::setDefaultDescription()
{
    setDescription("Des_IGMP_Des", "Des_IGMP_TQ", kStartPageTestPicture);
}

bool CMainFormView::refusedWhileRunning(bool tellUser) const
{
    // Refuses only while a test runs; the notice is shown just when tellUser is set.
    if (!g_IsRunning)
        return false;
    if (tellUser)
        Prompter::current().notice(languageText("Note_System_Runing"));
    return true;
}

void CMainFormView::setBanner(const char *key)
{
    // The banner text starts with a space; OnUpdatePortSetting and OnUpdateTrafficSetting strip
    // spaces before comparing it.
    Banner->SetText(u' ' + languageText(key));
}

void CMainFormView::showIdleStatus() const
{
    if (g_MainFrame)
        g_MainFrame->ShowIdleStatus();
}

void CMainFormView::selectNode(TreeNode node)
{
    if (QTreeWidgetItem *item = TreeItem(node))
        NavTree->setCurrentItem(item);
}

void CMainFormView::selectTab(int index)
{
    // Blocked so that moving the tab strip from code does not call OnTabSelChange and show a page
    // a second time.
    const QSignalBlocker quiet(TabCtrl);
    TabCtrl->setCurrentIndex(index);
}

void CMainFormView::fillTabItems()
{
    const QSignalBlocker quiet(TabCtrl);
    // Tabs are added in kTests order, so tab index and test number are the same; OnTabSelChange
    // relies on this.
    while (TabCtrl->count() > 0)
        TabCtrl->removeTab(0);
    for (const TestNodeInfo &test : kTests)
        TabCtrl->addTab(languageText(test.key));
}

void CMainFormView::ShowPortConfigPage()
{
    if (refusedWhileRunning(true))
        return;
    setBanner("Tab_Port_Config");
    if (!IsPageShown(PortConfigPage)) {
        HideAllPages();
        PortConfigPage->show();
    }
    selectNode(TreeNode::PortConfig);
    NavTree->setFocus();
    showIdleStatus();
}

void CMainFormView::ShowPortInfoPage()
{
    if (refusedWhileRunning(true))
        return;
    setBanner("Tree_Port_Info_Config");
    if (!IsPageShown(PortInfoPage)) {
        HideAllPages();
        PortInfoPage->show();
    }
    selectNode(TreeNode::PortInfo);
    NavTree->setFocus();
    showIdleStatus();
}

void CMainFormView::prepareTestPage(int test)
{
    // Runs only when a test page is newly shown. Mixed Class stores its port settings before its
    // grid is refilled, in the same way as Source Filter.
    switch (test) {
    case TestMixClass:
        MixClassPage->StorePortSettings();
        MixClassPage->FillPairGrid();
        break;
    case TestAggregate:
        AggregatePage->FillPairGrid();
        break;
    case TestScale:
        ScalePage->FillPairGrid();
        break;
    case TestLatency:
        LatencyPage->FillPairGrid();
        break;
    case TestCapacity:
        CapacityPage->FillPairGrid();
        break;
    case TestJoinLeave:
        JoinLeavePage->FillPairGrid();
        break;
    case TestSourceFilter:
        // Lists the locked ports, keeping what was typed into the grid.
        SourceFilterPage->StorePortSettings();
        SourceFilterPage->FillPortInfoGrid();
        break;
    default:
        break;
    }
}

void CMainFormView::showTestPageOf(int test)
{
    if (refusedWhileRunning(true))
        return;
    setBanner("Tree_Test_Config");
    QWidget *page = TestPage(test);
    // The page is prepared only when it changes; an already shown page keeps its grid as it is,
    // while its description and the status bar are refreshed below.
    if (!IsPageShown(page)) {
        HideAllPages();
        TabCtrl->show();
        selectTab(test);
        page->show();
        prepareTestPage(test);
    }
    showTestDescription(test);
    showIdleStatus();
}

void CMainFormView::showTestDescription(int test)
{
    setDescription(kTests[test].titleKey, kTests[test].textKey, test);
}

void CMainFormView::ShowTestPage(int test)
{
    // Numbers outside the test range are ignored, so a tab or node of no test shows nothing.
    if (test >= 0 && test < TestCount)
        showTestPageOf(test);
}

void CMainFormView::ShowMixedClassPage()
{
    showTestPageOf(TestMixClass);
}

void CMainFormView::ShowAggregatePage()
{
    showTestPageOf(TestAggregate);
}

void CMainFormView::ShowScalePage()
{
    showTestPageOf(TestScale);
}

void CMainFormView::ShowLatencyPage()
{
    showTestPageOf(TestLatency);
}

void CMainFormView::ShowCapacityPage()
{
    showTestPageOf(TestCapacity);
}

void CMainFormView::ShowJoinLeavePage()
{
    showTestPageOf(TestJoinLeave);
}

void CMainFormView::ShowSourceFilterPage()
{
    showTestPageOf(TestSourceFilter);
}

void CMainFormView::ShowSystemInfoPage()
{
    if (refusedWhileRunning(true))
        return;
    setBanner("Tree_System_Info");
    if (!IsPageShown(SysInfoPage)) {
        HideAllPages();
        SysInfoPage->show();
    }
    showIdleStatus();
}

// Not refused while a test runs, unlike the other pages, so results can be watched during a run.
void CMainFormView::ShowReportPage()
{
    setBanner("Tab_Test_Report");
    if (!IsPageShown(ReportDlg)) {
        HideAllPages();
        ReportDlg->show();
    }
    showIdleStatus();
}

void CMainFormView::ShowTestReportPage()
{
    setBanner("Tab_Test_Report");
    // Hides and shows every time, even when the report is already on show, then repaints the view.
    HideAllPages();
    ReportDlg->show();
    update();
    showIdleStatus();
}

void CMainFormView::ShowCounterReportPage()
{
    if (refusedWhileRunning(true))
        return;
    ShowReportPage();
    selectNode(TreeNode::Report);
    NavTree->setFocus();
    showIdleStatus();
}

void CMainFormView::ShowNextTestPage()
{
    if (refusedWhileRunning(true))
        return;
    const int current = testOfNode(NodeOf(NavTree->currentItem()));
    // Moves to the next test in number order; past Source Filter, or when the current node is no
    // test (testOfNode gives -1), it goes back to Mixed Class.
    const int next = current >= TestMixClass && current < TestSourceFilter ? current + 1 : TestMixClass;
    ShowTestPage(next);
    selectNode(kTests[next].node);
    NavTree->setFocus();
    showIdleStatus();
}

void CMainFormView::OnShowHomePage()
{
    if (Banner) {
        Banner->SetText(QString());
        // Every page goes, the description page too, so that the start page is the one on show.
        HideAllPages();
        LogDlg->hide();
        LogoPage->show();
    }
    // g_IsRunning is cleared whether or not the banner exists yet.
    g_IsRunning = 0;
}

void CMainFormView::OnLanguageChanged()
{
    if (!NavTree)
        return;
    // The pages are relabelled first; BuildTree then makes the nodes from the new texts, and the
    // tabs are refilled last, while their signals are blocked.
    relabelWindows();
    OnShowHomePage();
    setDefaultDescription();
    PortConfigPage->SetLanguageText();
    PortInfoPage->SetLanguageText();
    SysInfoPage->SetLanguageText();
    StandardPage->SetLanguageText();
    DynamicPage->SetLanguageText();
    MaxThroughputPage->SetLanguageText();
    MixClassPage->SetLanguageText();
    AggregatePage->SetLanguageText();
    ScalePage->SetLanguageText();
    LatencyPage->SetLanguageText();
    CapacityPage->SetLanguageText();
    JoinLeavePage->SetLanguageText();
    SourceFilterPage->SetLanguageText();
    BuildTree();
    // BuildTree blocked the tree's signals, so the root is selected here as a separate step.
    NavTree->setCurrentItem(TreeItem(TreeNode::Root));
    NavTree->setFocus();
    fillTabItems();
}

void CMainFormView::OnTabSelChange(int index)
{
    // A tab change is tied to no node, so the tree shows no selection.
    NavTree->setCurrentItem(nullptr);
    NavTree->clearSelection();
    // Other tabs go through ShowTestPage, which fills the page's grid when it appears; tab 0 shows
    // the Mixed Class page here without prepareTestPage.
    if (index != 0) {
        // The strip and the page stay in step: another item shows its test's page.
        ShowTestPage(index);
        return;
    }
    if (refusedWhileRunning(true))
        return;
    if (!IsPageShown(MixClassPage)) {
        setBanner("Tree_Test_Config");
        HideAllPages();
        TabCtrl->show();
        selectTab(0);
        MixClassPage->show();
    }
    showTestDescription(TestMixClass);
    NavTree->setFocus();
    showIdleStatus();
}

void CMainFormView::OnUpdatePortSetting(QAction *action) const
{
    action->setEnabled(!g_IsRunning);
    action->setCheckable(true);
    // Checked only when the banner, with its spaces removed, equals the fixed string; a missing
    // banner leaves the action unchecked.
    action->setChecked(Banner && Banner->GetText().remove(u' ') == QStringLiteral("PortConfig"));
}

void CMainFormView::OnUpdateTrafficSetting(QAction *action) const
{
    action->setEnabled(!g_IsRunning);
    action->setCheckable(true);
    action->setChecked(Banner && Banner->GetText().remove(u' ') == QStringLiteral("TrafficConfig"));
}

void CMainFormView::OnApplyButton()
{
    if (refusedWhileRunning(true))
        return;
    setBanner("Tree_Test_Config");
    TabCtrl->update();
    // The first press shows the objective of the test on the current tab; a press while the
    // description page is on show calls its OnGoToTest instead.
    if (!IsPageShown(DescriptionPage)) {
        HideAllPages();
        TabCtrl->show();
        DescriptionPage->ShowObjective(TabCtrl->currentIndex());
        DescriptionPage->show();
    } else {
        DescriptionPage->OnGoToTest();
    }
    showIdleStatus();
}

void CMainFormView::OnCommand(int command)
{
    // Listeners hear every command, even the ones that arrive before the tree exists.
    emit commandReceived(command);
    if (!NavTree)
        return; // no window yet
    switch (command) {
    case ID_PORT_SETTING:
        ShowPortConfigPage();
        break;
    case ID_COUNTER_REPORT:
        ShowCounterReportPage();
        break;
    case ID_TRAFFIC_SETTING:
        ShowNextTestPage();
        break;
    case ID_LANGUAGE_CHANGED:
        OnLanguageChanged();
        break;
    case ID_PORT_INFO:
        ShowPortInfoPage();
        break;
    case ID_HOME_PAGE:
        OnShowHomePage();
        break;
    case ID_APPLY:
        OnApplyButton();
        break;
    case ID_SAVE_CONFIG:
    // Two command ids each lead to saving and to loading, so either menu entry works.
    case ID_SAVE_CONFIGURATION:
        SaveConfiguration();
        break;
    case ID_LOAD_CONFIG:
    case ID_OPEN_CONFIGURATION:
        LoadConfiguration();
        break;
    case ID_NEW_TEST:
        OnNewTestingConfiguration();
        break;
    case WM_SHOW_RESERVATION:
        OnShowReservation();
        break;
    case ID_RUN_TEST:
        OnRunTest();
        break;
    case ID_STOP_TEST:
        OnStopTest();
        break;
    case ID_FINISHED_RUN:
        OnFinishedRun();
        break;
    case ID_TEST_FINISHED:
        OnTestFinished();
        break;
    default:
        break;
    }
}
