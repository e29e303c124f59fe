// The main view: its first show, the layout of its controls and pages at two sizes, the elapsed time,
// the navigation tree in both languages, ticks, page switches, the refusals during a run, the tab and the
// description page.
#include "MainWindowTest.h"

#include "app/DialogUnits.h"
#include "app/DlgDescription.h"
#include "app/KvIGMPTQApp.h"
#include "app/LogDlg.h"
#include "app/LogoDlg.h"
#include "app/MMStatusBar.h"
#include "app/MainFormView.h"
#include "app/MainFrame.h"
#include "common/EventDeadline.h"
#include "controls/widgets/ButtonST.h"
#include "controls/widgets/SplitterControl.h"
#include "controls/widgets/StaticEx.h"
#include "controls/widgets/TransparentImage.h"
#include "platform/ScriptedPrompter.h"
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

#include <QDateTime>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

namespace {

// Looks the key up in the language manager when called, so an expected string always follows
// whichever language file is loaded at that moment; after a switch to LangChs.lng the same key
// yields the Chinese text.
QString text(const char *key)
{
    return g_LangMag.GetString(QString::fromLatin1(key));
}

// The view inside the main frame, in English, on screen.
class MainFormViewTest : public MainWindowTest
{
protected:
    // Every test here builds the shared main-window fixture with the fakeLink option; view, frame,
    // folder and prompter used below come from that base.
    MainFormViewTest() : MainWindowTest({.fakeLink = true}) {}

    // Clicks go to this tree's viewport, not the tree itself, because QTreeWidget takes its mouse
    // events there.
    QTreeWidget *tree() const { return view->NavTree; }

    // A left click on the middle of a node's row, as the user gives it.
    void clickNode(TreeNode node)
    {
        // ASSERT_NE in a void helper returns only from the helper, so a node that is not in the
        // tree ends the click but not the calling test, which then fails on its own checks.
        QTreeWidgetItem *item = view->TreeItem(node);
        ASSERT_NE(item, nullptr);
        // Scrolling first matters: visualItemRect gives viewport coordinates, and for a row
        // scrolled out of sight the click would land outside the viewport or on another row.
        tree()->scrollToItem(item);
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualItemRect(item).center());
    }

    // A left click on a node's check box.
    void clickCheckBox(TreeNode node)
    {
        QTreeWidgetItem *item = view->TreeItem(node);
        ASSERT_NE(item, nullptr);
        tree()->scrollToItem(item);
        // Builds the same kind of style option the tree paints a checkable row with, so the style
        // reports where it draws the check indicator; a click at that box's centre toggles the
        // check instead of acting as a label click.
        QStyleOptionViewItem option;
        option.initFrom(tree());
        option.rect = tree()->visualItemRect(item);
        // Both features are set so the indicator rectangle is computed for a row that has a check
        // box and text, as the tree's rows do.
        option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        option.text = item->text(0);
        const QRect box =
            tree()->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tree());
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, box.center());
    }

    // The pages shown inside the view.
    QList<QWidget *> shownPages() const
    {
        // Keeps the order of allPages; the tests compare against one-element lists, so each check
        // also proves that exactly one page is shown.
        QList<QWidget *> shown;
        for (QWidget *page : allPages())
            if (view->IsPageShown(page))
                shown << page;
        return shown;
    }

    QList<QWidget *> allPages() const
    {
        // Sixteen pages, all direct children of the view; TabCtrl is not among them, so its
        // visibility is checked separately with IsPageShown.
        return {view->PortConfigPage, view->StandardPage,  view->LogoPage,         view->SysInfoPage,
                view->PortInfoPage,   view->ReportDlg,     view->DynamicPage,      view->MaxThroughputPage,
                view->MixClassPage,   view->AggregatePage, view->ScalePage,        view->LatencyPage,
                view->CapacityPage,   view->JoinLeavePage, view->SourceFilterPage, view->DescriptionPage};
    }

    // The children of a node as (id, text) pairs.
    static QList<std::pair<TreeNode, QString>> childrenOf(const QTreeWidgetItem *item)
    {
        // A null item gives an empty list because the loop condition tests it first; this lets a
        // check on a node that TreeItem cannot find pass as "no children" instead of crashing.
        QList<std::pair<TreeNode, QString>> children;
        for (int i = 0; item && i < item->childCount(); ++i)
            children.append({CMainFormView::NodeOf(item->child(i)), item->child(i)->text(0)});
        return children;
    }

    // Pane 0 of the frame's status bar, where the view writes its ready message.
    QString status() const { return frame->StatusBar->PaneText(0); }
};

TEST_F(MainFormViewTest, FirstShowIsTheStartPageWithTheRootSelected)
{
    // On first show only the start page is visible and the tab control is hidden.
    EXPECT_EQ(shownPages(), QList<QWidget *>{view->LogoPage});
    // Every page is parented to the view itself, which the layout and IsPageShown checks below
    // rely on.
    for (QWidget *page : allPages())
        EXPECT_EQ(page->parentWidget(), view);
    EXPECT_FALSE(view->IsPageShown(view->TabCtrl));
    EXPECT_FALSE(view->LogDlg->isVisible());
    EXPECT_EQ(view->LogDlg->size(), QSize(694, 440));
    EXPECT_EQ(view->LogDlg->textLimit(), 10'000'000);
    EXPECT_TRUE(view->Banner->GetText().isEmpty());
    EXPECT_EQ(tree()->currentItem(), view->TreeItem(TreeNode::Root));
    EXPECT_EQ(view->CurrentTreeItem, view->TreeItem(TreeNode::Root));
    EXPECT_EQ(view->ElapsedValue->GetText(), QStringLiteral("00:00:00"));
    EXPECT_EQ(view->ElapsedValue->GetTextColor(), RGB(34, 139, 34));
    EXPECT_EQ(view->DescriptionTitle->GetTextColor(), RGB(160, 82, 13));
    EXPECT_EQ(view->DescriptionTitle->GetText(), text("Des_IGMP_Des"));
    EXPECT_EQ(view->DescriptionText->toPlainText(), text("Des_IGMP_TQ"));
    EXPECT_TRUE(view->DescriptionText->isReadOnly());
    EXPECT_EQ(view->TitleLabel->GetText(), QStringLiteral("Tavrix-IGMP-TQ"));
    EXPECT_EQ(view->TestPicture->GetBitmap(), view->TestPictureImage(0));
    EXPECT_EQ(view->TestPicture->size(), QSize(190, 128));
    // Minimum and maximum are both 240, so the splitter bar has a single legal position; the
    // splitter test depends on this.
    EXPECT_EQ(view->Splitter->GetMinimum(), 240);
    EXPECT_EQ(view->Splitter->GetMaximum(), 240);
    EXPECT_EQ(view->BannerFont.pixelSize(), 24);
    EXPECT_EQ(view->ElapsedFont.pixelSize(), 35);
    EXPECT_EQ(g_ReportDlg, view->ReportDlg);
    // No test starts ticked, and no run is active or waiting.
    for (const std::uint8_t selected : view->TestSelected)
        EXPECT_EQ(selected, 0);
    EXPECT_EQ(view->Run.StopRequested, 0u);
    EXPECT_EQ(view->RunActive, 0);
    EXPECT_EQ(view->Run.Active, false);
    EXPECT_EQ(view->WaitDialog, nullptr);
    EXPECT_EQ(view->StartTime.Seconds, 0);
    // The seven test pages' tab.
    ASSERT_EQ(view->TabCtrl->count(), TestCount);
    EXPECT_EQ(view->TabCtrl->tabText(TestSourceFilter), text("Tree_Source_Filter"));
}

// Every control and page at two sizes of the view, as the layout table gives them.
TEST(MainFormViewLayout, PlacesEveryControlAndPageFromTheSize)
{
    // Built on a bare host widget without the main frame, so only the view's own layout is
    // exercised; the host is larger than both sizes tried.
    ShellGlobalsGuard guard;
    QWidget host;
    auto *view = new CMainFormView(&host);
    host.resize(1600, 1000);
    host.show();
    view->OnInitialUpdate();
    view->CreatePages();
    // Two sizes show which rectangles are fixed and which track W and H. At 1000 x 700 the
    // description frame sits at y 446 with height 249, ending 5 pixels above the bottom; the tab
    // control is 768 x 668 at (232, 32) and the pages inside it 758 x 638 at (237, 57).
    for (const QSize size : {QSize(1000, 700), QSize(1400, 900)}) {
        SCOPED_TRACE(size.width());
        view->resize(size);
        const int W = size.width();
        const int H = size.height();
        // Title 228 x 32, description frame 249 high, elapsed frame 59 high, picture 190 x 128, button 21
        // x 19.
        const std::pair<QWidget *, QRect> expected[] = {
            {view->TitleLabel, QRect(0, 0, 228, 32)},
            {view->DescriptionFrame, QRect(0, H - 254, 228, 249)},
            {view->DescriptionTitle, QRect(10, H - 234, 217, 17)},
            {view->DescriptionText, QRect(10, H - 212, 208, 80)},
            {view->TestPicture, QRect(3, H - 133, 190, 128)},
            {view->ApplyButton, QRect(199, H - 29, 21, 19)},
            {view->ElapsedFrame, QRect(0, H - 314, 228, 59)},
            {view->ElapsedValue, QRect(98, H - 299, 120, 34)},
            {view->ElapsedCaption, QRect(7, H - 296, 55, 31)},
            {view->Separator, QRect(67, H - 299, 2, 39)},
            {view->NavTree, QRect(0, 37, 228, H - 352)},
            {view->Splitter, QRect(228, 0, 5, H)},
            {view->Banner, QRect(230, 0, W - 230, 32)},
            {view->LogoPage, QRect(232, 37, W - 232, H - 37)},
            {view->SysInfoPage, QRect(232, 37, W - 232, H - 37)},
            {view->PortInfoPage, QRect(232, 37, W - 232, H - 37)},
            {view->PortConfigPage, QRect(232, 37, W - 232, H - 37)},
            {view->TabCtrl, QRect(232, 32, W - 232, H - 32)},
            {view->StandardPage, QRect(237, 57, W - 242, H - 62)},
            {view->DynamicPage, QRect(237, 57, W - 242, H - 62)},
            {view->MaxThroughputPage, QRect(237, 57, W - 242, H - 62)},
            {view->MixClassPage, QRect(237, 57, W - 242, H - 62)},
            {view->SourceFilterPage, QRect(237, 57, W - 242, H - 62)},
            {view->DescriptionPage, QRect(237, 57, W - 242, H - 62)},
            {view->ReportDlg, QRect(232, 37, W - 232, H - 37)},
        };
        // The class name in the failure message tells which widget is misplaced, since the loop
        // checks them all in one place.
        for (const auto &[widget, rect] : expected)
            EXPECT_EQ(widget->geometry(), rect) << widget->metaObject()->className();
        // The tree ends one pixel above the elapsed-time box.
        EXPECT_EQ(view->NavTree->geometry().bottom() + 2, view->ElapsedFrame->geometry().top());
    }
}

// No explicit CreatePages before OnInitialUpdate here, yet the report and Mixed Class pages
// already exist, so OnInitialUpdate creates them; a second CreatePages must then add no child,
// keep every pointer and leave every geometry alone.
TEST(MainFormViewLayout, SecondCreatePagesCreatesAndMovesNothing)
{
    ShellGlobalsGuard guard;
    QWidget host;
    auto *view = new CMainFormView(&host);
    host.show();
    view->OnInitialUpdate();
    view->resize(1000, 700);
    const QWidget *report = view->ReportDlg;
    const QWidget *mixClass = view->MixClassPage;
    const QRect reportPlace = report->geometry();
    const QRect mixPlace = mixClass->geometry();
    // Counting all QObject children catches any extra page, layout or timer a repeated call would
    // create.
    const int children = view->children().size();
    view->CreatePages();
    EXPECT_EQ(view->children().size(), children);
    EXPECT_EQ(view->ReportDlg, report);
    EXPECT_EQ(view->MixClassPage, mixClass);
    EXPECT_EQ(report->geometry(), reportPlace);
    EXPECT_EQ(mixClass->geometry(), mixPlace);
}

// A drag of the splitter moves the boundary between the left column and the right area.
TEST(MainFormViewLayout, SplitterMoveShiftsTheColumnBoundary)
{
    ShellGlobalsGuard guard;
    QWidget host;
    auto *view = new CMainFormView(&host);
    host.resize(1200, 800);
    host.show();
    view->OnInitialUpdate();
    view->resize(1000, 700);
    const QRect title = view->TitleLabel->geometry();
    const QRect banner = view->Banner->geometry();
    const QRect report = view->ReportDlg->geometry();
    const QRect scale = view->ScalePage->geometry();
    // The bar's range is one position (240), so any drag ends there.
    const QPoint bar = view->Splitter->rect().center();
    QTest::mousePress(view->Splitter, Qt::LeftButton, {}, bar);
    QTest::mouseMove(view->Splitter, bar + QPoint(30, 0));
    QTest::mouseRelease(view->Splitter, Qt::LeftButton, {}, bar + QPoint(30, 0));
    // The bar's centre starts at 228 + Thickness / 2 and ends at 240; the title widens by the
    // difference, while the banner and report page move their left edges right by it.
    const int delta = 240 - (228 + CSplitterControl::Thickness / 2);
    EXPECT_EQ(view->TitleLabel->geometry(), title.adjusted(0, 0, delta, 0));
    EXPECT_EQ(view->Banner->geometry(), banner.adjusted(delta, 0, 0, 0));
    EXPECT_EQ(view->ReportDlg->geometry(), report.adjusted(delta, 0, 0, 0));
    EXPECT_EQ(view->ScalePage->geometry(), scale); // not among the windows that follow the bar
    // LayoutPages re-applies the table layout, so the drag's offset is not kept: the title returns
    // to its 228-pixel width.
    view->LayoutPages();
    EXPECT_EQ(view->TitleLabel->geometry(), title);
}

TEST(MainFormViewLayout, DialogUnitsBecomePixelsEdgeByEdge)
{
    // X uses a factor of 1.5 (152 → 228); Y uses 1.625, so 20 → 32.5, rounded away from zero to 33
    // and to −33 for −20.
    EXPECT_EQ(DialogUnits::toPixelsX(152), 228);
    EXPECT_EQ(DialogUnits::toPixelsY(20), 33); // 32.5 rounds up
    // Converting a rectangle edge by edge differs from converting its size: top 4 → 6.5 → 7 and
    // bottom 24 → 39 give height 32, one less than toPixelsY(20); left 8 → 12 and right 160 → 240
    // give width 228.
    EXPECT_EQ(DialogUnits::toPixelsY(-20), -33);
    // The title's rectangle: its edges at 6.5 and 39 pixels make it 32 high.
    EXPECT_EQ(DialogUnits::toPixels(QRect(8, 4, 152, 20)), QRect(12, 7, 228, 32));
}

// Hours wrap at a day: 25 h 3 min shows as 01:03:00, and a negative count, as from a start time in
// the future, shows zero.
TEST(MainFormViewElapsed, ShowsHoursOfTheDayMinutesAndSeconds)
{
    const struct
    {
        std::int64_t seconds;
        const char *text;
    } cases[] = {{0, "00:00:00"},
                 {59, "00:00:59"},
                 {3600 + 61, "01:01:01"},
                 {86399, "23:59:59"},
                 {25 * 3600 + 180, "01:03:00"},
                 {-5, "00:00:00"}};
    for (const auto &c : cases)
        EXPECT_EQ(CMainFormView::ElapsedText(c.seconds), QLatin1String(c.text)) << c.seconds;
}

TEST_F(MainFormViewTest, ElapsedTimerShowsTheTimeSinceTheStartWhileRunning)
{
    // A start 25 hours and 3 minutes ago, used to prove that the timer handler wraps the hours as
    // ElapsedText does.
    view->StartTime.Seconds = QDateTime::currentSecsSinceEpoch() - (25 * 3600 + 3 * 60);
    // An unknown timer id must leave the display untouched, so it still shows the initial
    // 00:00:00.
    view->OnTimer(7); // another timer: nothing
    EXPECT_EQ(view->ElapsedValue->GetText(), QStringLiteral("00:00:00"));
    view->OnTimer(CMainFormView::kElapsedTimerId);
    // Only the prefix is checked because a second may pass between setting StartTime and the tick.
    EXPECT_TRUE(view->ElapsedValue->GetText().startsWith(QStringLiteral("01:03:0")));

    // Run control starts timer 2; the value follows once a second (a loaded machine may take its time to
    // the first tick, so the minute is what is checked).
    view->StartTime.Seconds = QDateTime::currentSecsSinceEpoch() - 3 * 60;
    // The timer is already set to one second but started only here; the test drives it directly to
    // stand in for run control.
    EXPECT_EQ(view->ElapsedTimer.interval(), 1000);
    view->ElapsedTimer.start();
    // qWaitFor keeps the event loop running so the real timer can fire, and gives up after
    // kEventDeadlineMs.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->ElapsedValue->GetText().startsWith(u"00:03:"); },
                                kEventDeadlineMs));
    // Stopped so it does not keep ticking into the fixture's teardown.
    view->ElapsedTimer.stop();
}

TEST_F(MainFormViewTest, TreeIsBuiltInBothLanguagesWithChecksOnTheTestsOnly)
{
    // Each pass loads a language and rebuilds the tree; text() reads the same file, so the
    // expected labels change with it, while the root's title is the same in both.
    for (const char *file : {"LangEng.lng", "LangChs.lng"}) {
        SCOPED_TRACE(file);
        g_LangMag.SetLangFile(folder.languageFile(file));
        view->BuildTree();
        ASSERT_EQ(tree()->topLevelItemCount(), 1);
        const QTreeWidgetItem *root = tree()->topLevelItem(0);
        EXPECT_EQ(root->text(0), QStringLiteral("Tavrix-IGMP-TQ"));
        using Children = QList<std::pair<TreeNode, QString>>;
        EXPECT_EQ(childrenOf(root), (Children{{TreeNode::SystemInfo, text("Tree_System_Info")},
                                              {TreeNode::PortInfo, text("Tree_Port_Info_Config")},
                                              {TreeNode::PortConfig, text("Tree_Port_Config")},
                                              {TreeNode::TestConfig, text("Tree_Test_Config")},
                                              {TreeNode::Report, text("Tree_Report")}}));
        EXPECT_EQ(childrenOf(view->TreeItem(TreeNode::TestConfig)),
                  (Children{{TreeNode::ForwardThroughput, text("Tree_Forward_Throughput")},
                            {TreeNode::Latency, text("Tree_Latency")},
                            {TreeNode::Capacity, text("Tree_Capacity")},
                            {TreeNode::JoinLeave, text("Tree_Join_Leave")},
                            {TreeNode::SourceFilter, text("Tree_Source_Filter")}}));
        EXPECT_EQ(childrenOf(view->TreeItem(TreeNode::ForwardThroughput)),
                  (Children{{TreeNode::MixClass, text("Tree_Mix_Class")},
                            {TreeNode::Aggregate, text("Tree_Aggregate_Group")},
                            {TreeNode::Scale, text("Tree_Scaled_Group")}}));
        EXPECT_TRUE(childrenOf(view->TreeItem(TreeNode::Report)).isEmpty());
        for (QTreeWidgetItemIterator it(tree()); *it; ++it) {
            const TreeNode node = CMainFormView::NodeOf(*it);
            // Relies on the TreeNode enumerators from MixClass to SourceFilter being exactly the
            // seven test nodes; reordering the enum would change what this checks.
            const bool isTest = node >= TreeNode::MixClass && node <= TreeNode::SourceFilter;
            EXPECT_EQ((*it)->data(0, Qt::CheckStateRole).isValid(), isTest) << int(node);
            EXPECT_EQ((*it)->flags().testFlag(Qt::ItemIsUserCheckable), isTest) << int(node);
            // Every non-test node starts expanded; expansion of the test leaves is not checked.
            if (!isTest) {
                EXPECT_TRUE((*it)->isExpanded()) << int(node);
            }
        }
    }
}

TEST_F(MainFormViewTest, TicksSelectTestsAndLeaveThePageOnShow)
{
    // The port page is shown first so that any page switch caused by the tick would be seen.
    view->ShowPortConfigPage();
    // A click on the check box changes TestSelected and the check state, but neither the shown
    // page nor CurrentTreeItem, which stays on the root.
    clickCheckBox(TreeNode::Latency);
    EXPECT_EQ(view->TestSelected[TestLatency], 1);
    EXPECT_EQ(view->TreeItem(TreeNode::Latency)->checkState(0), Qt::Checked);
    EXPECT_EQ(shownPages(), QList<QWidget *>{view->PortConfigPage});
    EXPECT_EQ(view->CurrentTreeItem, view->TreeItem(TreeNode::Root));

    // A label click after the tick is a label click again.
    clickNode(TreeNode::Latency);
    EXPECT_EQ(shownPages(), QList<QWidget *>{view->LatencyPage});

    // BuildTree takes each check state from TestSelected, so the tick survives the rebuild; the
    // untick below then still finds a checked box.
    view->BuildTree(); // a rebuilt tree keeps the tick
    EXPECT_EQ(view->TreeItem(TreeNode::Latency)->checkState(0), Qt::Checked);
    // Unticking likewise leaves the Latency page on show.
    clickCheckBox(TreeNode::Latency);
    EXPECT_EQ(view->TestSelected[TestLatency], 0);
    EXPECT_EQ(shownPages(), QList<QWidget *>{view->LatencyPage});
    // Space on the selected node ticks as well.
    tree()->setCurrentItem(view->TreeItem(TreeNode::Capacity));
    // Space on the current row goes through the same path as a check-box click and sets
    // TestSelected.
    QTest::keyClick(tree(), Qt::Key_Space);
    EXPECT_EQ(view->TestSelected[TestCapacity], 1);
    // None of these ticks or clicks may raise a prompt.
    EXPECT_TRUE(prompter.messages().isEmpty());
}

// The report node lists the result pages the last run opened, whatever is ticked now; the ticks stay.
TEST_F(MainFormViewTest, ReportNodesListTheResultPagesOfTheLastRun)
{
    // Open result pages on the report's property sheet decide the report nodes: as the cases show,
    // page 0 is Mixed Class, 1 Aggregate, 2 Scale, 3 Latency and 4 Source Filter, and pages from
    // kCounterPage on are left out.
    CMyPropSheet *sheet = view->ReportDlg->PropSheet;
    const struct
    {
        std::array<std::uint8_t, TestCount> selected;
        QList<int> openPages;
        QList<TreeNode> reportNodes;
    } cases[] = {
        {{1, 1, 1, 1, 1, 1, 1}, {}, {}},
        {{0, 0, 0, 0, 1, 1, 0},
         {0, 1, 2, 3, 4},
         {TreeNode::ReportMixClass, TreeNode::ReportAggregate, TreeNode::ReportScale, TreeNode::ReportLatency,
          TreeNode::ReportSourceFilter}},
        {{1, 0, 0, 0, 0, 0, 0}, {1, 4}, {TreeNode::ReportAggregate, TreeNode::ReportSourceFilter}},
    };
    for (const auto &c : cases) {
        // TestSelected is a plain array, filled here straight from the case before the rebuild
        // reads it.
        std::copy(c.selected.begin(), c.selected.end(), view->TestSelected);
        for (int page = 0; page < CTestReportDlg::kCounterPage; ++page) {
            if (c.openPages.contains(page))
                sheet->UnlockPage(page);
            else
                sheet->LockPage(page);
        }
        view->BuildTree();
        QList<TreeNode> nodes;
        for (const auto &[node, label] : childrenOf(view->TreeItem(TreeNode::Report))) {
            nodes << node;
            EXPECT_FALSE(label.isEmpty());
        }
        EXPECT_EQ(nodes, c.reportNodes);
        for (int test = 0; test < TestCount; ++test)
            EXPECT_EQ(view->TreeItem(CMainFormView::TestNode(test))->checkState(0),
                      c.selected[test] ? Qt::Checked : Qt::Unchecked);
    }
    // After the last case the Latency report node is absent, and TreeItem returns nullptr for a
    // node that is not in the tree.
    EXPECT_EQ(view->TreeItem(TreeNode::ReportLatency), nullptr);
    // A language change with nothing run lists no report, in the new language too.
    for (int page = 0; page < CTestReportDlg::kCounterPage; ++page)
        sheet->LockPage(page);
    // All result pages locked again so the rebuild after the language change starts with nothing
    // run.
    g_LangMag.SetLangFile(folder.languageFile("LangChs.lng"));
    view->OnLanguageChanged();
    EXPECT_TRUE(childrenOf(view->TreeItem(TreeNode::Report)).isEmpty());
}

// A run as run control drives it: the run-time tree at the start, refusals meanwhile, the configuration
// tree with its report nodes at the end.
TEST_F(MainFormViewTest, DuringARunOnlyTheReportAnswersAndReportNodesStayAfterIt)
{
    // Three ticks and two open result pages: the run tree below must list only the open pages, not
    // the ticks.
    view->TestSelected[TestMixClass] = 1;
    view->TestSelected[TestLatency] = 1;
    view->TestSelected[TestCapacity] = 1;
    // The runners of Mixed Class and Latency have opened their result pages.
    view->ReportDlg->PropSheet->UnlockPage(0);
    view->ReportDlg->PropSheet->UnlockPage(3);
    // The Aggregate page is shown first so the reset below can be seen moving CurrentTreeItem back
    // to the root.
    clickNode(TreeNode::Aggregate);
    ASSERT_EQ(shownPages(), QList<QWidget *>{view->AggregatePage});

    // ResetReportTree builds the run-time tree: the port information node is dropped, no row has a
    // check box, and the report lists the open result pages.
    view->ResetReportTree();
    g_IsRunning = 1;
    const QTreeWidgetItem *root = tree()->topLevelItem(0);
    using Children = QList<std::pair<TreeNode, QString>>;
    EXPECT_EQ(childrenOf(root), (Children{{TreeNode::SystemInfo, text("Tree_System_Info")},
                                          {TreeNode::PortConfig, text("Tree_Port_Config")},
                                          {TreeNode::TestConfig, text("Tree_Test_Config")},
                                          {TreeNode::Report, text("Tree_Report")}}));
    EXPECT_EQ(childrenOf(view->TreeItem(TreeNode::Report)),
              (Children{{TreeNode::ReportMixClass, text("Tree_Report_Mix_Class")},
                        {TreeNode::ReportLatency, text("Tree_Report_Latency")}}));
    EXPECT_EQ(view->CurrentTreeItem, root);
    for (QTreeWidgetItemIterator it(tree()); *it; ++it)
        EXPECT_FALSE((*it)->data(0, Qt::CheckStateRole).isValid());

    // Once the report page shows, clicks on the other nodes leave it on show, raise no prompt and
    // keep g_IsRunning as set.
    view->ShowTestReportPage();
    for (TreeNode node : {TreeNode::Root, TreeNode::SystemInfo, TreeNode::PortConfig, TreeNode::TestConfig}) {
        clickNode(node);
        EXPECT_EQ(shownPages(), QList<QWidget *>{view->ReportDlg}) << int(node);
    }
    EXPECT_EQ(g_IsRunning, 1u);
    EXPECT_TRUE(prompter.messages().isEmpty());

    // A report sub-node selects its page on the sheet: index 3 for Latency, 0 for Mixed Class.
    clickNode(TreeNode::ReportLatency);
    EXPECT_EQ(view->ReportDlg->PropSheet->GetActiveIndex(), 3);
    EXPECT_EQ(view->Banner->GetText(), u' ' + text("Tab_Test_Report"));
    clickNode(TreeNode::ReportMixClass);
    EXPECT_EQ(view->ReportDlg->PropSheet->GetActiveIndex(), 0);
    EXPECT_EQ(shownPages(), QList<QWidget *>{view->ReportDlg});

    // Each menu command during a run gives exactly one refusal message and leaves the report page
    // on show.
    const QString refusal = text("Note_System_Runing");
    for (int command :
         {CMainFormView::ID_PORT_SETTING, CMainFormView::ID_TRAFFIC_SETTING, CMainFormView::ID_COUNTER_REPORT,
          CMainFormView::ID_PORT_INFO, CMainFormView::ID_APPLY}) {
        const qsizetype before = prompter.messages().size();
        frame->OnCommand(command);
        EXPECT_EQ(prompter.messages().mid(before), QStringList{refusal}) << command;
        EXPECT_EQ(shownPages(), QList<QWidget *>{view->ReportDlg}) << command;
    }
    // Direct Show calls and a tab change are refused as well, one message each, three in total.
    const qsizetype before = prompter.messages().size();
    view->ShowSystemInfoPage();
    view->ShowSourceFilterPage();
    view->OnTabSelChange(0);
    EXPECT_EQ(prompter.messages().mid(before), (QStringList{refusal, refusal, refusal}));
    EXPECT_EQ(shownPages(), QList<QWidget *>{view->ReportDlg});

    // The end of the run: the configuration tree comes back with the report nodes of the tests that ran.
    g_IsRunning = 0;
    view->BuildTree();
    EXPECT_EQ(childrenOf(view->TreeItem(TreeNode::Report)),
              (Children{{TreeNode::ReportMixClass, text("Tree_Report_Mix_Class")},
                        {TreeNode::ReportLatency, text("Tree_Report_Latency")}}));
    EXPECT_EQ(view->TreeItem(TreeNode::Capacity)->checkState(0), Qt::Checked);
}

TEST_F(MainFormViewTest, NodeClicksShowTheirPageBannerAndDescription)
{
    const struct
    {
        TreeNode node;
        QWidget *page;
        const char *banner;
        const char *title;
        const char *description;
        // The tab index each node must select; test configuration and forward throughput both land
        // on the Mixed Class page at tab 0.
        int tab; // -1: the tab is hidden
    } cases[] = {
        {TreeNode::PortConfig, view->PortConfigPage, "Tab_Port_Config", "Des_IGMP_Des", "Des_IGMP_TQ", -1},
        {TreeNode::PortInfo, view->PortInfoPage, "Tree_Port_Info_Config", "Des_IGMP_Des", "Des_IGMP_TQ", -1},
        {TreeNode::SystemInfo, view->SysInfoPage, "Tree_System_Info", "Des_IGMP_Des", "Des_IGMP_TQ", -1},
        {TreeNode::Report, view->ReportDlg, "Tab_Test_Report", "Des_IGMP_Des", "Des_IGMP_TQ", -1},
        {TreeNode::MixClass, view->MixClassPage, "Tree_Test_Config", "Tree_Mix_Class", "Des_Mixed_Class_Des",
         0},
        {TreeNode::Aggregate, view->AggregatePage, "Tree_Test_Config", "Tree_Aggregate_Group",
         "Des_Agg_Multicast_Des", 1},
        {TreeNode::Scale, view->ScalePage, "Tree_Test_Config", "Tree_Scaled_Group", "Des_Scale_Group_Des", 2},
        {TreeNode::Latency, view->LatencyPage, "Tree_Test_Config", "Tree_Latency", "Des_Latency_Test_Des", 3},
        {TreeNode::Capacity, view->CapacityPage, "Tree_Test_Config", "Tree_Capacity",
         "Des_Group_Capacity_Des", 4},
        {TreeNode::JoinLeave, view->JoinLeavePage, "Tree_Test_Config", "Des_IGMP_Des_JoinLeave",
         "Des_Latency_Des", 5},
        {TreeNode::SourceFilter, view->SourceFilterPage, "Tree_Test_Config", "Tree_Source_Filter",
         "Des_Source_Filter_Des", 6},
        {TreeNode::TestConfig, view->MixClassPage, "Tree_Test_Config", "Des_IGMP_Des", "Des_IGMP_TQ", 0},
        {TreeNode::ForwardThroughput, view->MixClassPage, "Tree_Test_Config", "Des_Forward_Throughput",
         "Des_Throughput_Des", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.node));
        // Clicks run in table order, so each case also checks that the previous node's page,
        // banner and description are replaced.
        clickNode(c.node);
        EXPECT_EQ(shownPages(), QList<QWidget *>{c.page});
        // The banner text is always the key's text preceded by one space.
        EXPECT_EQ(view->Banner->GetText(), u' ' + text(c.banner));
        EXPECT_EQ(view->DescriptionTitle->GetText(), text(c.title));
        EXPECT_EQ(view->DescriptionText->toPlainText(), text(c.description));
        EXPECT_EQ(view->IsPageShown(view->TabCtrl), c.tab >= 0);
        if (c.tab >= 0) {
            EXPECT_EQ(view->TabCtrl->currentIndex(), c.tab);
        }
        EXPECT_EQ(view->CurrentTreeItem, view->TreeItem(c.node));
        // Every node click leaves the status bar at the ready message.
        EXPECT_EQ(status(), text("Status_Ready"));
    }
    // Test nodes show their picture; Source Filter has none.
    clickNode(TreeNode::Capacity);
    EXPECT_EQ(view->TestPicture->GetBitmap(), view->TestPictureImage(TestCapacity));
    EXPECT_TRUE(view->TestPicture->isVisibleTo(view));
    clickNode(TreeNode::SourceFilter);
    EXPECT_FALSE(view->TestPicture->isVisibleTo(view));

    // The root returns to the start page and clears the banner.
    clickNode(TreeNode::Root);
    EXPECT_EQ(shownPages(), QList<QWidget *>{view->LogoPage});
    EXPECT_TRUE(view->Banner->GetText().isEmpty());
    EXPECT_TRUE(prompter.messages().isEmpty());
}

// With no language file every text is empty; a click still acts on its own node only.
TEST_F(MainFormViewTest, ClicksActOnTheNodeEvenWithoutLanguageTexts)
{
    // A file that does not exist leaves every key empty, so all tree labels are equal and the
    // shown page proves that a click is matched to its node, not to its text.
    g_LangMag.SetLangFile(folder.path() + QStringLiteral("Language/Missing.lng"));
    view->BuildTree();
    clickNode(TreeNode::Latency);
    EXPECT_EQ(shownPages(), QList<QWidget *>{view->LatencyPage});
    // The tab follows the node's test index as well.
    EXPECT_EQ(view->TabCtrl->currentIndex(), TestLatency);
    clickNode(TreeNode::PortInfo);
    EXPECT_EQ(shownPages(), QList<QWidget *>{view->PortInfoPage});
}

// The traffic command steps to the next test page in tree order, wrapping from Source Filter to
// Mixed Class; from a non-test node or no node it starts at Mixed Class.
TEST_F(MainFormViewTest, TrafficCommandStepsThroughTheTestPages)
{
    const struct
    {
        TreeNode selected;
        QWidget *page;
        TreeNode shown;
    } cases[] = {
        {TreeNode::MixClass, view->AggregatePage, TreeNode::Aggregate},
        {TreeNode::Aggregate, view->ScalePage, TreeNode::Scale},
        {TreeNode::Scale, view->LatencyPage, TreeNode::Latency},
        {TreeNode::Latency, view->CapacityPage, TreeNode::Capacity},
        {TreeNode::Capacity, view->JoinLeavePage, TreeNode::JoinLeave},
        {TreeNode::JoinLeave, view->SourceFilterPage, TreeNode::SourceFilter},
        {TreeNode::SourceFilter, view->MixClassPage, TreeNode::MixClass},
        {TreeNode::Report, view->MixClassPage, TreeNode::MixClass},
        {TreeNode::None, view->MixClassPage, TreeNode::MixClass},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.selected));
        tree()->setCurrentItem(view->TreeItem(c.selected));
        frame->OnCommand(CMainFormView::ID_TRAFFIC_SETTING);
        EXPECT_EQ(shownPages(), QList<QWidget *>{c.page});
        // The tree's current item moves with the page, so the next command steps on from the page
        // just shown.
        EXPECT_EQ(CMainFormView::NodeOf(tree()->currentItem()), c.shown);
    }
    QAction traffic;
    // On a test page the traffic action is both checked and enabled.
    view->OnUpdateTrafficSetting(&traffic);
    EXPECT_TRUE(traffic.isChecked());
    EXPECT_TRUE(traffic.isEnabled());

    frame->OnCommand(CMainFormView::ID_PORT_SETTING);
    EXPECT_EQ(shownPages(), QList<QWidget *>{view->PortConfigPage});
    EXPECT_EQ(CMainFormView::NodeOf(tree()->currentItem()), TreeNode::PortConfig);
    QAction port;
    // After the port command the port action is checked and the traffic action no longer is.
    view->OnUpdatePortSetting(&port);
    view->OnUpdateTrafficSetting(&traffic);
    EXPECT_TRUE(port.isChecked());
    EXPECT_FALSE(traffic.isChecked());
    // During a run the port action is disabled; g_IsRunning is cleared again so the commands below
    // are not refused.
    g_IsRunning = 1;
    view->OnUpdatePortSetting(&port);
    EXPECT_FALSE(port.isEnabled());
    g_IsRunning = 0;

    frame->OnCommand(CMainFormView::ID_COUNTER_REPORT);
    EXPECT_EQ(shownPages(), QList<QWidget *>{view->ReportDlg});
    EXPECT_EQ(CMainFormView::NodeOf(tree()->currentItem()), TreeNode::Report);
    frame->OnCommand(CMainFormView::ID_PORT_INFO);
    EXPECT_EQ(shownPages(), QList<QWidget *>{view->PortInfoPage});
    // The home command returns to the start page.
    frame->OnCommand(CMainFormView::ID_HOME_PAGE);
    EXPECT_EQ(shownPages(), QList<QWidget *>{view->LogoPage});
}

TEST_F(MainFormViewTest, TabItemsShowTheirTestPage)
{
    // Starting on the Latency page, a tab change shows the chosen test's page and clears the
    // tree's current item, since no node is clicked.
    view->ShowLatencyPage();
    view->TabCtrl->setCurrentIndex(TestCapacity);
    EXPECT_EQ(shownPages(), QList<QWidget *>{view->CapacityPage});
    EXPECT_EQ(tree()->currentItem(), nullptr);
    view->TabCtrl->setCurrentIndex(0);
    EXPECT_EQ(shownPages(), QList<QWidget *>{view->MixClassPage});
    // The tab path sets the same banner and status as a node click.
    EXPECT_EQ(view->Banner->GetText(), u' ' + text("Tree_Test_Config"));
    EXPECT_EQ(status(), text("Status_Ready"));
}

// The tick is set and the tree rebuilt before the switch so the relabelled tree has a checked node
// to keep.
TEST_F(MainFormViewTest, LanguageChangeReturnsHomeAndRelabelsKeepingTheTicks)
{
    view->TestSelected[TestScale] = 1;
    view->BuildTree();
    clickNode(TreeNode::Scale);
    view->LogDlg->show();
    g_LangMag.SetLangFile(folder.languageFile("LangChs.lng"));
    // Relabelling the menus also resets the view: home page, log dialog hidden, banner cleared and
    // the root current.
    frame->RelabelMenus();
    EXPECT_EQ(shownPages(), QList<QWidget *>{view->LogoPage});
    EXPECT_FALSE(view->LogDlg->isVisible());
    EXPECT_TRUE(view->Banner->GetText().isEmpty());
    EXPECT_EQ(view->TreeItem(TreeNode::Scale)->text(0), text("Tree_Scaled_Group"));
    EXPECT_EQ(view->TreeItem(TreeNode::Scale)->checkState(0), Qt::Checked);
    EXPECT_EQ(view->TestSelected[TestScale], 1);
    EXPECT_EQ(tree()->currentItem(), view->TreeItem(TreeNode::Root));
    // Each tab takes the text of its test's tree node, so both follow the new language together.
    for (int test = 0; test < TestCount; ++test)
        EXPECT_EQ(view->TabCtrl->tabText(test), view->TreeItem(CMainFormView::TestNode(test))->text(0));
    EXPECT_EQ(view->ElapsedCaption->text(), text("Tree_Elapsed_Time"));
    // Guards against a Chinese file that repeats the English label, which would let the relabel
    // checks pass without any change.
    EXPECT_NE(text("Tree_Scaled_Group"), QStringLiteral("Scaled Group"));
}

// The description box shows a picture with its text: the start page's description, however it is
// reached from a test page, comes with the start page's picture in the language on show.
TEST_F(MainFormViewTest, DescriptionPictureGoesWithItsText)
{
    // The start description's picture is TestPictureImage(TestMixClass), the same image the first
    // show uses.
    const auto expectStartDescription = [this] {
        EXPECT_EQ(view->DescriptionTitle->GetText(), text("Des_IGMP_Des"));
        EXPECT_EQ(view->DescriptionText->toPlainText(), text("Des_IGMP_TQ"));
        EXPECT_EQ(view->TestPicture->GetBitmap(), view->TestPictureImage(TestMixClass));
        EXPECT_TRUE(view->TestPicture->isVisibleTo(view));
    };
    expectStartDescription();
    const char *language = "LangChs.lng";
    // Latency has a picture and Source Filter hides it, so both ways into a non-test node must
    // bring back the start picture and make it visible.
    for (const TreeNode test : {TreeNode::Latency, TreeNode::SourceFilter}) {
        for (const TreeNode other :
             {TreeNode::Report, TreeNode::PortConfig, TreeNode::SystemInfo, TreeNode::Root}) {
            SCOPED_TRACE(int(other));
            clickNode(test);
            clickNode(other);
            expectStartDescription();
        }
        clickNode(test);
        // Switching language while a test page is on show also returns the start description; the
        // first pass loads Chinese and the second goes back to English.
        g_LangMag.SetLangFile(folder.languageFile(language));
        frame->RelabelMenus();
        expectStartDescription();
        language = "LangEng.lng";
    }
}

TEST_F(MainFormViewTest, HomePageHidesTheDescriptionPageToo)
{
    // From the start page the apply button shows the description page, which the home command must
    // hide along with the tab.
    view->OnApplyButton();
    ASSERT_EQ(shownPages(), QList<QWidget *>{view->DescriptionPage});
    view->OnShowHomePage();
    EXPECT_EQ(shownPages(), QList<QWidget *>{view->LogoPage});
    EXPECT_FALSE(view->IsPageShown(view->TabCtrl));
}

TEST_F(MainFormViewTest, DescriptionPageShowsEachObjectiveAndItsPicture)
{
    CDlgDescription *page = view->DescriptionPage;
    // ASSERT so the item(5) call below never reads past the end of a shorter list.
    ASSERT_EQ(page->TestList->count(), CDlgDescription::kEntryCount);
    // The entry text is a literal, not a language key, so it does not change with the language
    // file.
    EXPECT_EQ(page->TestList->item(5)->text(), QStringLiteral("Join/Leave Delay"));
    page->TestList->setCurrentRow(5);
    EXPECT_EQ(page->Objective->text(), CDlgDescription::ObjectiveText(5));
    EXPECT_TRUE(
        page->Objective->text().startsWith(QStringLiteral("Objective:\n    To determine the time duration")));
    // Converted to ARGB32 first so the pixels compare in the same format as TestPictureImage
    // gives.
    EXPECT_EQ(page->Picture->pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
              view->TestPictureImage(5));
    // ShowObjective moves the list selection too, so the row and the text agree.
    page->ShowObjective(1);
    EXPECT_EQ(page->TestList->currentRow(), 1);
    EXPECT_EQ(page->Objective->text(), CDlgDescription::ObjectiveText(1));
    // An index with no entry leaves both the selected row and the text as they were.
    for (int index : {6, -1}) { // no entry for Source Filter, nothing else either
        page->ShowObjective(index);
        EXPECT_EQ(page->TestList->currentRow(), 1);
        EXPECT_EQ(page->Objective->text(), CDlgDescription::ObjectiveText(1));
    }
}

TEST_F(MainFormViewTest, ApplyShowsTheDescriptionThenOpensTheSelectedTestsPage)
{
    const struct
    {
        TreeNode node;
        QWidget *page;
        int test;
    } cases[] = {
        {TreeNode::MixClass, view->MixClassPage, TestMixClass},
        {TreeNode::Aggregate, view->AggregatePage, TestAggregate},
        {TreeNode::Scale, view->ScalePage, TestScale},
        {TreeNode::Latency, view->LatencyPage, TestLatency},
        {TreeNode::Capacity, view->CapacityPage, TestCapacity},
        {TreeNode::JoinLeave, view->JoinLeavePage, TestJoinLeave},
    };
    // Each case starts from home so the first press of the apply button shows the description with
    // the tab, and the second opens the current node's test page with its picture.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.test);
        view->OnShowHomePage();
        tree()->setCurrentItem(view->TreeItem(c.node));
        QTest::mouseClick(view->ApplyButton, Qt::LeftButton);
        EXPECT_EQ(shownPages(), QList<QWidget *>{view->DescriptionPage});
        EXPECT_TRUE(view->IsPageShown(view->TabCtrl));
        EXPECT_EQ(view->Banner->GetText(), u' ' + text("Tree_Test_Config"));
        QTest::mouseClick(view->ApplyButton, Qt::LeftButton);
        EXPECT_EQ(shownPages(), QList<QWidget *>{c.page});
        EXPECT_EQ(view->TestPicture->GetBitmap(), view->TestPictureImage(c.test));
        EXPECT_EQ(tree()->currentItem(), view->TreeItem(c.node));
        EXPECT_EQ(status(), text("Status_Ready"));
    }
    // The objective shown follows the tab's item.
    view->OnShowHomePage();
    view->ShowLatencyPage();
    // HideAllPages leaves no page on show, so this press acts as a first press and shows the
    // description, whose objective comes from the tab's current test.
    view->HideAllPages();
    view->OnApplyButton();
    EXPECT_EQ(view->DescriptionPage->Objective->text(), CDlgDescription::ObjectiveText(TestLatency));
    EXPECT_TRUE(prompter.messages().isEmpty());
}

TEST_F(MainFormViewTest, DescriptionButtonLeadsToTheOtherNodesPages)
{
    const struct
    {
        TreeNode node;
        QWidget *page;
    } cases[] = {
        {TreeNode::Report, view->ReportDlg},          {TreeNode::SystemInfo, view->SysInfoPage},
        {TreeNode::PortConfig, view->PortConfigPage}, {TreeNode::Root, view->DescriptionPage},
        {TreeNode::PortInfo, view->DescriptionPage}, // not one of its nodes: nothing happens
    };
    // Each round starts from the description page and ends at home, so every case gets the same
    // first press.
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.node));
        view->OnApplyButton();
        ASSERT_EQ(shownPages(), QList<QWidget *>{view->DescriptionPage});
        // The title is overwritten so the go button's reset to the start description can be seen
        // for the root and system information.
        view->DescriptionTitle->SetText(QStringLiteral("other"));
        tree()->setCurrentItem(view->TreeItem(c.node));
        QTest::mouseClick(view->DescriptionPage->GoButton, Qt::LeftButton);
        EXPECT_EQ(shownPages(), QList<QWidget *>{c.page});
        // Only these two nodes are checked for the reset; the report and port pages are not.
        if (c.node == TreeNode::Root || c.node == TreeNode::SystemInfo) {
            EXPECT_EQ(view->DescriptionTitle->GetText(), text("Des_IGMP_Des"));
        }
        view->OnShowHomePage();
    }
}

TEST_F(MainFormViewTest, DuringARunTheDescriptionLeavesTestPagesClosed)
{
    view->OnApplyButton();
    ASSERT_EQ(shownPages(), QList<QWidget *>{view->DescriptionPage});
    // During a run the go button quietly leaves the description on show with no prompt, while the
    // apply button gives the single refusal message.
    g_IsRunning = 1;
    tree()->setCurrentItem(view->TreeItem(TreeNode::Latency));
    view->DescriptionPage->OnGoToTest();
    EXPECT_EQ(shownPages(), QList<QWidget *>{view->DescriptionPage});
    EXPECT_TRUE(prompter.messages().isEmpty());
    view->OnApplyButton();
    EXPECT_EQ(prompter.messages(), QStringList{text("Note_System_Runing")});
    EXPECT_EQ(shownPages(), QList<QWidget *>{view->DescriptionPage});
}

} // namespace
