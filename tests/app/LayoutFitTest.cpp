// The main view's texts fit their places in both languages, measured with the real fonts: every item of the
// navigation tree, the title and banner, the description title and text, the banner beside the tab strip,
// the result tables' column titles, the module table's and the frame-size editor's headings, the report
// window's tabs beside the export bars, every control of the seven test pages, the Group Capacity and
// Join/Leave result grids, the choices of Port Information's drop lists and the busy dialog's texts.
#include "MainWindowTest.h"
#include "PairOnePages.h"

#include "app/KvIGMPTQApp.h"
#include "app/MMStatusBar.h"
#include "app/MainFormView.h"
#include "app/MainFrame.h"
#include "app/ProgInfoDlg.h"
#include "controls/grid/KvAvlGrid.h"
#include "controls/grid/MyCug.h"
#include "controls/grid/UGCell.h"
#include "controls/grid/UGCellType.h"
#include "controls/grid/UGDropListType.h"
#include "controls/grid/UGGridInfo.h"
#include "controls/widgets/StaticEx.h"
#include "engine/LanguageText.h"
#include "engine/MembershipsLeft.h"
#include "platform/ScriptedPrompter.h"
#include "ports/Ipv4Edit.h"
#include "ports/ModuleInfodlg.h"
#include "ports/PortInfoConfig.h"
#include "reports/DlgButton.h"
#include "reports/MyPropSheet.h"
#include "reports/ReportPage.h"
#include "run/TestReportDlg.h"
#include "testpages/CustomFrame.h"
#include "testpages/DlgCapacity.h"
#include "testpages/DlgJoinLeave.h"
#include "testpages/DlgSourceFilter.h"
#include "testpages/PacketCustomGrid.h"
#include "testpages/PacketCustomPage.h"

#include <QAction>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

namespace {

// What a label's text inks: the label drawn without and with its text, compared.
QRect inkedRect(CStaticEx *label)
{
    const QString text = label->GetText();
    label->SetText(QString());
    const QImage bare = label->grab().toImage();
    label->SetText(text);
    const QImage drawn = label->grab().toImage();
    QRect ink;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            if (drawn.pixel(x, y) != bare.pixel(x, y))
                ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

// Whether a layout places the widget, directly or through a nested layout.
bool layoutHolds(QLayout *layout, const QWidget *widget)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == widget || (item->layout() && layoutHolds(item->layout(), widget)))
            return true;
    }
    return false;
}

// What a page draws cut or crowded: a control its layout placed smaller than it needs (a label's
// one-line text, a list's set width), outside its parent, or over another control of the same parent;
// and a label whose text breaks onto a second line in a one-line row.
QStringList crowdedControls(QWidget *page)
{
    QApplication::sendPostedEvents();
    QStringList faults;
    const auto name = [](const QWidget *widget) {
        const auto *label = qobject_cast<const QLabel *>(widget);
        const QString text = label ? label->text() : widget->objectName();
        return QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') + text;
    };
    std::vector<QWidget *> placed;
    for (QWidget *widget : page->findChildren<QWidget *>()) {
        QWidget *parent = widget->parentWidget();
        if (widget->isVisibleTo(page) && parent->layout() && layoutHolds(parent->layout(), widget))
            placed.push_back(widget);
    }
    for (QWidget *widget : placed) {
        const QSize needed = QWidgetItem(widget).minimumSize();
        if (widget->width() < needed.width() || widget->height() < needed.height())
            faults << name(widget) + QStringLiteral(" squeezed");
        if (!widget->parentWidget()->rect().contains(widget->geometry()))
            faults << name(widget) + QStringLiteral(" outside its parent");
        const auto *label = qobject_cast<const QLabel *>(widget);
        if (label && label->text().contains(QLatin1Char('\n')))
            faults << name(widget) + QStringLiteral(" on two lines");
        for (QWidget *other : placed) {
            if (other < widget && other->parentWidget() == widget->parentWidget() &&
                other->geometry().intersects(widget->geometry()))
                faults << name(widget) + QStringLiteral(" over ") + name(other);
        }
    }
    return faults;
}

// What a result grid cannot show whole: a column title or a cell text wider than its column (or
// wrapped), or a column beyond the grid's visible width.
QStringList cutGridTexts(QTableWidget *grid)
{
    QApplication::sendPostedEvents();
    QStringList faults;
    const int margin = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
    QHeaderView *header = grid->horizontalHeader();
    for (int column = 0; column < grid->columnCount(); ++column) {
        const int width = grid->columnWidth(column);
        const QString title = grid->horizontalHeaderItem(column)->text();
        QStyleOptionHeader option;
        option.initFrom(header);
        option.text = title;
        option.section = column;
        const int titleNeeds =
            header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header).width();
        if (titleNeeds > width)
            faults << QStringLiteral("title ") + title;
        for (int row = 0; row < grid->rowCount(); ++row) {
            const QTableWidgetItem *item = grid->item(row, column);
            if (item && QFontMetrics(grid->font()).horizontalAdvance(item->text()) + margin > width)
                faults << QStringLiteral("cell ") + item->text();
        }
        if (grid->columnViewportPosition(column) < 0 ||
            grid->columnViewportPosition(column) + width > grid->viewport()->width())
            faults << QStringLiteral("column beyond the grid ") + title;
    }
    return faults;
}

// What a tree cannot show whole: an item whose text is wider than its place, or reaches past the
// tree's visible width.
QStringList cutTreeItems(QTreeWidget *tree)
{
    QApplication::sendPostedEvents();
    QStringList faults;
    const int margin = tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        QTreeWidgetItem *item = *it;
        tree->scrollToItem(item);
        QStyleOptionViewItem option;
        option.initFrom(tree);
        option.rect = tree->visualItemRect(item);
        option.font = tree->font();
        option.text = item->text(0);
        option.features = QStyleOptionViewItem::HasDisplay;
        if (item->data(0, Qt::CheckStateRole).isValid())
            option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect textRect = tree->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, tree);
        const int needed = QFontMetrics(tree->font()).horizontalAdvance(item->text(0)) + 2 * margin;
        if (needed > textRect.width() || textRect.left() + needed > tree->viewport()->width())
            faults << item->text(0);
    }
    return faults;
}

// What a grid's top headings cannot show whole: a title that, wrapped within its column in its font,
// is taller than the heading row or has a word wider than the column.
QStringList cutHeadings(CUGCtrl *grid)
{
    QStringList faults;
    const int height = grid->CurrentSheet()->m_topHdgHeight;
    for (int column = -1; column < grid->GetColumnCount(); ++column) {
        CUGCell cell;
        grid->GetCellComposite(column, -1, &cell);
        const QString *title = cell.GetDisplayText();
        if (!title || title->isEmpty())
            continue;
        const QFont font = cell.Has(CellProp::Font) && cell.m_font ? *cell.m_font : grid->font();
        const QRect place(0, 0, grid->GetColumnWidth(column) - 1, 1000);
        const QRect needed = QFontMetrics(font).boundingRect(place, Qt::TextWordWrap, *title);
        if (needed.height() > height || needed.width() > place.width())
            faults << *title;
    }
    return faults;
}

// What a grid's drop lists cannot show whole: a choice (or the text shown) wider than the place the list
// button leaves it in its column; and a grid without a drop list, which the check would pass unseen.
QStringList cutDropListChoices(CUGCtrl *grid)
{
    QStringList faults;
    bool anyDropList = false;
    for (int row = 0; row < grid->GetRowCount(); ++row) {
        for (int column = 0; column < grid->GetColumnCount(); ++column) {
            CUGCell cell;
            grid->GetCellComposite(column, row, &cell);
            auto *type = dynamic_cast<CUGDropListType *>(grid->GetCellTypeOfCell(column, row));
            if (!type || !cell.Has(CellProp::Label))
                continue;
            anyDropList = true;
            QStringList shown = CUGDropListType::Choices(cell.m_label);
            if (const QString *text = cell.GetDisplayText())
                shown << *text;
            UgRect place{0, 0, grid->GetColumnWidth(column), grid->GetRowHeight(row)};
            type->AdjustEditArea(&place);
            const QFont font = cell.Has(CellProp::Font) && cell.m_font ? *cell.m_font : grid->font();
            for (const QString &choice : shown) {
                if (QFontMetrics(font).horizontalAdvance(choice) + 2 * CUGCellType::kTextMargin >
                    place.width())
                    faults << QStringLiteral("column %1: ").arg(column) + choice;
            }
        }
    }
    if (!anyDropList)
        faults << QStringLiteral("no drop list");
    faults.removeDuplicates();
    return faults;
}

// The main frame on screen in the language file of the parameter.
class LayoutFitTest : public MainWindowTest, public testing::WithParamInterface<const char *>
{
protected:
    LayoutFitTest() : MainWindowTest({.languageFile = GetParam(), .fakeLink = true}) {}
};

} // namespace

TEST_P(LayoutFitTest, TreeItemsShowTheirWholeText)
{
    view->NavTree->expandAll();
    const QStringList faults = cutTreeItems(view->NavTree);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("; ")).toStdString();
}

TEST_P(LayoutFitTest, TitleBannerAndDescriptionFit)
{
    // The banner names the page on show.
    QTreeWidgetItem *portConfig = view->TreeItem(TreeNode::PortConfig);
    ASSERT_NE(portConfig, nullptr);
    QTest::mouseClick(view->NavTree->viewport(), Qt::LeftButton, {},
                      view->NavTree->visualItemRect(portConfig).center());
    for (CStaticEx *label : {view->TitleLabel, view->Banner}) {
        ASSERT_FALSE(label->GetText().isEmpty());
        const QRect ink = inkedRect(label);
        EXPECT_GE(ink.left(), 3) << label->GetText().toStdString();
        EXPECT_LE(ink.right(), label->width() - 4) << label->GetText().toStdString();
    }
    view->OnShowHomePage();
    // The description title wraps inside its place; the text shows every line whole.
    CStaticEx *title = view->DescriptionTitle;
    const QRect needed = QFontMetrics(title->font())
                             .boundingRect(title->contentsRect(),
                                           Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, title->GetText());
    EXPECT_LE(needed.height(), title->contentsRect().height()) << title->GetText().toStdString();
    QTextEdit *text = view->DescriptionText;
    EXPECT_LE(text->document()->size().height(), text->viewport()->height());
}

// The tab strip of the test pages leaves the banner's page title readable.
TEST_P(LayoutFitTest, TabStripLeavesTheBannerTitleClear)
{
    QTreeWidgetItem *testConfig = view->TreeItem(TreeNode::TestConfig);
    ASSERT_NE(testConfig, nullptr);
    QTest::mouseClick(view->NavTree->viewport(), Qt::LeftButton, {},
                      view->NavTree->visualItemRect(testConfig).center());
    ASSERT_TRUE(view->TabCtrl->isVisible());
    ASSERT_FALSE(view->Banner->GetText().trimmed().isEmpty());
    const QRect text = inkedRect(view->Banner).translated(view->Banner->pos());
    ASSERT_FALSE(text.isEmpty());
    for (int tab = 0; tab < view->TabCtrl->count(); ++tab) {
        const QRect onView = view->TabCtrl->tabRect(tab).translated(view->TabCtrl->pos());
        EXPECT_FALSE(onView.intersects(text)) << view->TabCtrl->tabText(tab).toStdString();
    }
}

// Every result page's summary table shows its column titles whole.
TEST_P(LayoutFitTest, ResultTablesShowTheirColumnTitlesWhole)
{
    view->ShowReportPage();
    CTestReportDlg *report = view->ReportDlg;
    for (int index = 0; index < CTestReportDlg::kCounterPage; ++index) {
        auto *page = static_cast<ReportPage *>(report->PropSheet->widget(index));
        page->FillReportGrid();
        CUGCtrl *grid = page->Grid;
        for (int column = 0; column < grid->GetColumnCount(); ++column) {
            CUGCell cell;
            grid->GetCellComposite(column, ReportPage::kColumnTitleRow, &cell);
            const QString *title = cell.GetDisplayText();
            if (!title || title->isEmpty())
                continue;
            const QFont font = cell.Has(CellProp::Font) && cell.m_font ? *cell.m_font : grid->font();
            const int needed = QFontMetrics(font).horizontalAdvance(*title) + 2 * CUGCellType::kTextMargin;
            EXPECT_LE(needed, grid->GetColumnWidth(column)) << index << ": " << title->toStdString();
        }
    }
}

// The testing interval of every result page shows whole with the mark of a test cut short: the text
// within the cells it spans.
TEST_P(LayoutFitTest, ResultPagesShowTheMarkedTestingIntervalWhole)
{
    view->ShowReportPage();
    CTestReportDlg *report = view->ReportDlg;
    for (const ResultEnd end : {ResultEnd::Stopped, ResultEnd::ConnectionLost}) {
        for (int index = 0; index < CTestReportDlg::kCounterPage; ++index) {
            auto *page = static_cast<ReportPage *>(report->PropSheet->widget(index));
            page->FillReportGrid();
            page->StampTestTime(end);
            CUGCtrl *grid = page->Grid;
            CUGCell cell;
            grid->GetCellComposite(page->ValueColumn, ReportPage::kTestIntervalRow, &cell);
            const QString *interval = cell.GetDisplayText();
            ASSERT_TRUE(interval && interval->endsWith(ReportPage::EndText(QString(), end)));
            const QFont font = cell.Has(CellProp::Font) && cell.m_font ? *cell.m_font : grid->font();
            int spanned = 0;
            for (int column = page->ValueColumn; column < grid->GetColumnCount(); ++column)
                spanned += grid->GetColumnWidth(column);
            EXPECT_LE(QFontMetrics(font).horizontalAdvance(*interval) + 2 * CUGCellType::kTextMargin, spanned)
                << index << ": " << interval->toStdString();
        }
    }
}

// Module Information and Port Information show their two-line headings whole.
TEST_P(LayoutFitTest, ModuleAndPortInformationHeadingsFit)
{
    CModuleInfodlg window;
    window.FillDemoInfo();
    QStringList faults = cutHeadings(window.Grid());
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("; ")).toStdString();

    g_Session.BuildDemoInventory();
    std::fill(g_Session.LockedFlags.begin(), g_Session.LockedFlags.end(), std::uint8_t(1));
    view->ShowPortInfoPage();
    view->PortInfoPage->FillPortGrid();
    faults = cutHeadings(view->PortInfoPage->SettingsGrid);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("; ")).toStdString();
}

// The frame-size editor of the four rate pages shows its two-line headings whole, the Latency page's
// "Step" heading among them.
TEST_P(LayoutFitTest, FrameSizeEditorHeadingsFit)
{
    std::vector<UtCustomFrame> table{{50, 10, 100, 1, 64}};
    for (const std::uint32_t kind : {1u, 4u}) {
        CPacketCustomPage editor(table, kind);
        const QStringList faults = cutHeadings(editor.Grid);
        EXPECT_TRUE(faults.isEmpty()) << kind << ": " << faults.join(QStringLiteral("; ")).toStdString();
    }
}

// Port Information's drop lists show every choice whole beside their list buttons ("Normal Mode" and
// "Shadow Mode" among them), in the language the page was made in and after a switch to the other.
TEST_P(LayoutFitTest, PortInformationDropListsShowEveryChoiceWhole)
{
    g_Session.BuildDemoInventory();
    std::fill(g_Session.LockedFlags.begin(), g_Session.LockedFlags.end(), std::uint8_t(1));
    view->ShowPortInfoPage();
    view->PortInfoPage->FillPortGrid();
    MyCug *grid = view->PortInfoPage->SettingsGrid;
    ASSERT_GT(grid->GetRowCount(), 1);
    QStringList faults = cutDropListChoices(grid);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("; ")).toStdString();

    const bool chinese = QLatin1String(GetParam()) == "LangChs.lng";
    frame->commandAction(chinese ? CMainFrame::ID_LANGUAGE_ENGLISH : CMainFrame::ID_LANGUAGE_CHINESE)
        ->trigger();
    faults = cutDropListChoices(grid);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("; ")).toStdString();
}

// The drop lists of every test page's port grid (VLAN enable, CFI, priority) show their choices whole too.
TEST_P(LayoutFitTest, TestPagePortGridDropListsShowEveryChoiceWhole)
{
    PairOnePages::readyEveryPage(*view, app->TestPlan);
    for (int test = 0; test < TestCount; ++test) {
        view->ShowTestPage(test);
        MyCug *grid = view->TestPage(test)->PortGrid;
        ASSERT_GT(grid->GetRowCount(), 0) << test;
        const QStringList faults = cutDropListChoices(grid);
        EXPECT_TRUE(faults.isEmpty()) << test << ": " << faults.join(QStringLiteral("; ")).toStdString();
    }
}

// The Source Filter page's address tree shows its entries whole: every host port, its groups at the
// longest address in either filter mode, and their sources.
TEST_P(LayoutFitTest, SourceFilterAddressTreeShowsItsEntriesWhole)
{
    g_Session.BuildDemoInventory();
    std::fill(g_Session.LockedFlags.begin(), g_Session.LockedFlags.end(), std::uint8_t(1));
    CDlgSourceFilter *page = view->SourceFilterPage;
    view->ShowSourceFilterPage();
    page->InitPortLists();
    page->GroupAddressCtrl->setText(QStringLiteral("239.255.255.254"));
    emit page->GroupAddressCtrl->editingFinished();
    page->SourceAvailableGrid->SetRowChecked(0, 1);
    page->OnAddSourcePorts();
    page->OnAddAllHostPorts();
    QTreeWidget *tree = page->AddressTree;
    ASSERT_GT(tree->topLevelItemCount(), 0);
    ASSERT_GT(tree->topLevelItem(0)->childCount(), 1);
    tree->setCurrentItem(tree->topLevelItem(0)->child(1));
    page->FilterTypeList->setCurrentIndex(1);
    page->SetButton->click();
    const QStringList faults = cutTreeItems(tree);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("; ")).toStdString();
    // The initial group address above it shows whole too: its text inside the frame and the two-pixel
    // margins of the line edit.
    QLineEdit *address = page->GroupAddressCtrl;
    const int frame = address->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, address);
    EXPECT_LE(address->fontMetrics().horizontalAdvance(address->text()),
              address->contentsRect().width() - 2 * frame - 2 * 2)
        << address->text().toStdString();
}

// The export bars never cover a tab of the report window, however narrow it is.
TEST_P(LayoutFitTest, ExportBarsLeaveTheReportTabsClear)
{
    view->ShowReportPage();
    CTestReportDlg *report = view->ReportDlg;
    report->ExcelBar->show();
    report->PdfBar->show();
    ASSERT_TRUE(report->PropSheet->isVisible());
    QTabBar *tabs = report->PropSheet->tabBar();
    for (int width : {1200, 900, 760, 668, 600}) {
        report->resize(width, report->height());
        report->Relayout();
        const QRect strip(tabs->mapTo(report, QPoint(0, 0)), tabs->size());
        for (int tab = 0; tab < tabs->count(); ++tab) {
            const QRect shown =
                QRect(tabs->mapTo(report, tabs->tabRect(tab).topLeft()), tabs->tabRect(tab).size())
                    .intersected(strip);
            for (const QWidget *bar :
                 {static_cast<QWidget *>(report->ExcelBar), static_cast<QWidget *>(report->PdfBar)})
                EXPECT_FALSE(shown.intersects(bar->geometry()))
                    << width << " " << tabs->tabText(tab).toStdString();
        }
    }
}

// Every test page draws its controls whole, none over another, with the demo ports listed.
TEST_P(LayoutFitTest, TestPagesDrawEveryControlWhole)
{
    g_Session.BuildDemoInventory();
    std::fill(g_Session.LockedFlags.begin(), g_Session.LockedFlags.end(), std::uint8_t(1));
    view->SourceFilterPage->InitPortLists();
    for (int test = 0; test < TestCount; ++test) {
        view->ShowTestPage(test);
        const QStringList faults = crowdedControls(view->TestPage(test));
        EXPECT_TRUE(faults.isEmpty()) << test << ": " << faults.join(QStringLiteral("; ")).toStdString();
    }
}

// The Group Capacity and Join/Leave result grids show their titles, the monitor row and the delays whole.
TEST_P(LayoutFitTest, CapacityAndJoinLeaveResultGridsShowTheirTextsWhole)
{
    // Pair 1: the first demo port sends, the second receives and is the monitor port.
    g_Session.BuildDemoInventory();
    g_Session.Ports[0].SourcePair = 1;
    g_Session.Ports[1].HostPair = 1;
    g_Session.PortStates[1].RxCountA = 4294967295u;
    CIGMPTestPlan plan;
    UtTestPort source{};
    source.Id = g_Session.PortTable[0].Id;
    source.PortIndex = 0;
    plan.SourcePorts.push_back(source);
    UtTestPort monitor{};
    monitor.Id = g_Session.PortTable[1].Id;
    monitor.PortIndex = 1;
    monitor.Monitor = 1;
    plan.HostPorts.push_back(monitor);

    view->ShowCapacityPage();
    view->CapacityPage->LayOutResults(plan);
    view->CapacityPage->ShowResults(plan);
    QStringList faults = cutGridTexts(view->CapacityPage->ResultGrid);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("; ")).toStdString();

    view->ShowJoinLeavePage();
    view->JoinLeavePage->ShowResults(plan);
    for (const int column : {CDlgJoinLeave::kJoinColumn, CDlgJoinLeave::kLeaveColumn})
        view->JoinLeavePage->SetDelayCell(1, column, QStringLiteral("9999.99 ms "));
    faults = cutGridTexts(view->JoinLeavePage->ResultGrid);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("; ")).toStdString();
}

// The status line a run ends with shows whole at the window's default size, followed by the short form of
// what stays joined on the device: every end a run is told with (a loss, after a test's last measurement or
// not, a Stop, a failed step, a loss in the closing clean-up, finished, finished with Join/Leave reports out
// after their traffic, or with other reasons of readings that are n/a, a device slower or one that may have
// ignored the reports among them), each test named, with a count of five digits, exact or an upper bound,
// with IGMPv1 memberships among them or not, kept past a restart or not.
TEST_P(LayoutFitTest, RunEndStatusWithWhatStaysJoinedShowsWhole)
{
    ASSERT_EQ(frame->size(), frame->minimumSize());
    QStringList ends = failureTexts();
    ends << languageText("Stat_Connection_Lost") << languageText("Stat_Test_Stopped")
         << languageText("Note_Finished_Connection_Lost") << languageText("Stat_Finshed");
    // Join/Leave readings of n/a, at the page's longest duration: reports out after their traffic (the
    // joins', the leaves', both, and the duration that sends them within the traffic), a device
    // slower than the traffic after them or one that may have ignored them, memberships held ahead of the
    // joins and leaves ignored or none in IGMPv1, leaves ignored by the program's record alone.
    const auto joins = [](const QString &phrase) { return languageText("Stat_Joins_NA").arg(phrase); };
    const auto leaves = [](const QString &phrase) { return languageText("Stat_Leaves_NA").arg(phrase); };
    const QString late =
        languageText("Stat_NA_After_Traffic").arg(QStringLiteral("299.98-300.01"), QStringLiteral("300"));
    const QString inTime = languageText("Stat_Duration_Reports_In_Time").arg(301);
    const QString clock = QStringLiteral("23:59:59");
    const QString held = languageText("Stat_NA_Forwarded_Ahead").arg(clock);
    const QString slower = languageText("Stat_NA_Device_Slower").arg(QStringLiteral("298999-299999"));
    const QString slowerOrIgnored =
        languageText("Stat_NA_Device_Slower_Or_Ignored").arg(QStringLiteral("298999-299999"));
    const QString lateBrief = languageText("Stat_NA_After_Traffic_Brief");
    const QString slowerBrief = languageText("Stat_NA_Device_Slower_Brief");
    const QString slowerOrIgnoredBrief = languageText("Stat_NA_Device_Slower_Or_Ignored_Brief");
    const QString lateInTime = languageText("Stat_NA_After_Traffic_In_Time").arg(301);
    ends << joinSentences(joins(late), inTime) << joinSentences(leaves(late), inTime) << joins(slower)
         << leaves(slower) << joins(slowerOrIgnored) << leaves(slowerOrIgnored)
         << joinSentences(joinSentences(joins(lateBrief), leaves(lateBrief)), inTime)
         << joinSentences(joinSentences(joins(lateBrief), leaves(slowerBrief)), inTime)
         << joinSentences(joins(slowerBrief), leaves(slowerBrief))
         << joinSentences(joins(slowerOrIgnoredBrief), leaves(slowerOrIgnoredBrief))
         << joinSentences(joins(lateInTime), leaves(slowerOrIgnoredBrief))
         << joinSentences(joins(held), leaves(languageText("Stat_NA_Leaves_Ignored").arg(clock)))
         << joinSentences(joins(held), leaves(languageText("Stat_NA_IgmpV1")))
         << joinSentences(joins(lateInTime), leaves(languageText("Stat_NA_IgmpV1")))
         << joinSentences(joins(held), leaves(lateInTime));
    // Leaves the program's record alone has ignored, with the other cause that fits them.
    const auto recordedHoldOr = [&clock](const QString &phrase) {
        return languageText("Stat_NA_Either").arg(languageText("Stat_NA_Recorded_Hold").arg(clock), phrase);
    };
    ends << joinSentences(leaves(recordedHoldOr(lateBrief)), inTime) << leaves(recordedHoldOr(slowerBrief))
         << joinSentences(
                joinSentences(joins(lateBrief), leaves(languageText("Stat_NA_Recorded_Hold_Or_Late_Brief"))),
                inTime)
         << joinSentences(joins(slowerOrIgnoredBrief),
                          leaves(languageText("Stat_NA_Recorded_Hold_Or_Slower_Brief")))
         << joinSentences(joins(held),
                          leaves(languageText("Stat_NA_Recorded_Hold_Or_Late_In_Time").arg(301)));
    for (const char *test : {"Tree_Mix_Class", "Tree_Aggregate_Group", "Tree_Scaled_Group", "Tree_Latency",
                             "Tree_Capacity", "Tree_Join_Leave", "Tree_Source_Filter"}) {
        for (const char *end :
             {"Stat_Connection_Lost_After_Test", "Note_Test_Step_Failed", "Note_Step_Failed_After_Test"})
            ends << languageText(end).arg(languageText(test));
    }
    QLabel *pane = frame->StatusBar->MessagePane();
    QStringList cut;
    const MembershipsLeft exact{.Count = 99999, .Sure = 99999, .WithoutLeave = 0, .Ports = {}};
    const MembershipsLeft upperBound{.Count = 99999, .Sure = 0, .WithoutLeave = 0, .Ports = {}};
    const MembershipsLeft upperBoundWithoutLeave{
        .Count = 99999, .Sure = 0, .WithoutLeave = 99999, .Ports = {}};
    for (const QString &end : ends) {
        for (const MembershipsLeft &left : {exact, upperBound, upperBoundWithoutLeave}) {
            for (const bool kept : {true, false}) {
                const QString status = StatusWithMembershipsLeft(end, left, kept);
                frame->StatusBar->SetPaneText(0, status);
                QApplication::sendPostedEvents();
                if (QFontMetrics(pane->font()).horizontalAdvance(status) > pane->contentsRect().width() ||
                    pane->geometry().right() >= frame->StatusBar->ConnectionPane()->geometry().left() ||
                    frame->size() != frame->minimumSize())
                    cut << status;
            }
        }
    }
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
}

// The busy dialog shows the text of each long step it names whole on its one line: the program's own, the
// memberships file's read and save among them.
TEST_P(LayoutFitTest, BusyDialogShowsEveryStepWhole)
{
    CProgInfoDlg dialog(frame.get());
    dialog.show();
    QStringList cut;
    for (const char *key :
         {"Busy_Terminating", "Busy_Detecting_System", "Busy_Saving_Files", "Busy_Reading_Memberships",
          "Busy_Saving_Memberships", "Busy_Checking_Memberships"}) {
        const QString text = languageText(key);
        EXPECT_FALSE(text.isEmpty()) << key;
        dialog.SetText(text);
        QApplication::sendPostedEvents();
        const QLabel *label = dialog.textLabel();
        if (QFontMetrics(label->font()).horizontalAdvance(text) > label->contentsRect().width())
            cut << text;
    }
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, LayoutFitTest, testing::Values("LangEng.lng", "LangChs.lng"));
