// The PDF test report read back with pdftotext and rendered with pdftoppm: the contents list counts only
// the tests that ran, each section shows its title, chart heading and table, the counter log keeps its
// trial bands, the port table leaves out the all-ports row, and every table stays inside its page.
#include "common/EnglishTexts.h"
#include "common/PdfReadBack.h"
#include "controls/grid/MyCug.h"
#include "controls/widgets/SkinListCtrl.h"
#include "engine/EngineHost.h"
#include "ports/ModuleInfodlg.h"
#include "ports/PortInfoConfig.h"
#include "ports/SysInfoDlg.h"
#include "reports/CounterLog.h"
#include "reports/ReportAggregate.h"
#include "reports/ReportFilter.h"
#include "reports/ReportLatency.h"
#include "reports/ReportMixClass.h"
#include "reports/ReportScale.h"
#include "reports/ReportSources.h"
#include "run/TestReportDlg.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>

namespace {

// The words of one page as lines, top to bottom: a word within 6 units of a line's top joins that
// line; the words of a line go left to right.
QStringList pageLines(const PdfReadBack &read, int page)
{
    // Pointers rather than copies are sorted and grouped; they stay valid because `read` outlives
    // this call.
    std::vector<const PdfWord *> words;
    for (const PdfWord &word : read.Words)
        if (word.Page == page)
            words.push_back(&word);
    // A stable sort by Top keeps words with equal tops in their read order, and the grouping below
    // needs the words top to bottom.
    std::stable_sort(words.begin(), words.end(),
                     [](const PdfWord *a, const PdfWord *b) { return a->Top < b->Top; });
    std::vector<std::vector<const PdfWord *>> lines;
    for (const PdfWord *word : words) {
        // Each word is compared with the first word of the current line, not with the previous
        // word, so a line cannot drift down the page. With tops 100, 104 and 107, the lines are
        // {100, 104} and {107}, because 107 - 100 > 6.
        if (lines.empty() || word->Top - lines.back().front()->Top > 6)
            lines.emplace_back();
        lines.back().push_back(word);
    }
    QStringList texts;
    for (std::vector<const PdfWord *> &line : lines) {
        // Words are reordered by Left within a line, so small differences in top do not scramble
        // the reading order.
        std::stable_sort(line.begin(), line.end(),
                         [](const PdfWord *a, const PdfWord *b) { return a->Left < b->Left; });
        QStringList parts;
        for (const PdfWord *word : line)
            parts << word->Text;
        // Words join with single spaces, so every expected line in these tests has its runs of
        // blanks collapsed to one.
        texts << parts.join(u' ');
    }
    return texts;
}

// The page whose lines hold this line, or -1.
int pageOfLine(const PdfReadBack &read, const QString &line)
{
    // Lines are rebuilt page by page, and only whole-line equality counts. If a line repeats, the
    // earliest page is returned.
    for (int page = 0; page < read.Pages; ++page)
        if (pageLines(read, page).contains(line))
            return page;
    return -1;
}

class PdfReportTest : public testing::Test
{
protected:
    // The engine and report-source hooks get fixed answers: demo mode on, a fixed run start time,
    // and this fixture's own dialogs as the module, system and port pages.
    PdfReportTest()
    {
        EngineHost::instance().demoMode = [] { return true; };
        ReportSources &sources = ReportSources::instance();
        // The title page's "Test Time:" line is formatted from this fixed value.
        sources.runStartTime = [] { return QDateTime(QDate(2026, 12, 11), QTime(9, 8, 7)); };
        // The module dialog is made on the first request with that caller's parent; every later
        // request gets the same pointer.
        sources.moduleInfoWindow = [this](QWidget *parent) {
            if (!modules)
                modules = new CModuleInfodlg(parent);
            return modules;
        };
        sources.systemInfoPage = [this] { return &system; };
        sources.portInfoPage = [this] { return &ports; };
        system.ShowNotConnectedValues();
        fillPortGrid();
    }
    // Resetting both singletons drops the hooks that capture `this`, so they cannot reach a
    // destroyed fixture in the next test.
    ~PdfReportTest() override
    {
        ReportSources::instance().reset();
        EngineHost::instance().reset();
    }

    // Two ports below the all-ports row.
    void fillPortGrid()
    {
        // Row and column -1 address the grid's headers: (-1,-1) is the corner, (c,-1) holds the
        // column titles and (-1,r) holds the row labels.
        MyCug &grid = *ports.SettingsGrid;
        grid.SetColumnCount(2);
        grid.SetRowCount(3);
        grid.SetCellText(-1, -1, QStringLiteral("Port"));
        grid.SetCellText(0, -1, QStringLiteral("Speed"));
        grid.SetCellText(1, -1, QStringLiteral("Duplex"));
        // Row 0 is the all-ports row and has its own speed text, so the report can be checked to
        // leave out both "AllPorts" and "AnySpeed".
        const QStringList rows{"AllPorts", "(1,2,1)", "(1,2,2)"};
        for (int row = 0; row < rows.size(); ++row) {
            grid.SetCellText(-1, row, rows[row]);
            grid.SetCellText(0, row, row == 0 ? QStringLiteral("AnySpeed") : QStringLiteral("1G"));
            grid.SetCellText(1, row, QStringLiteral("Full"));
        }
    }

    // Grid rows 0 to 10 of a report header, the column titles in row 11 and `rows` result rows.
    static void fillResultGrid(ReportPage &page, const QStringList &titles, const QList<QStringList> &rows)
    {
        // Rows 0 to 10 form the report header, and only row 0 gets text, so the PDF can be checked
        // never to show it. Titles go in row 11 and results from row 12 on, so an empty `rows`
        // still leaves 12 grid rows.
        CUGCtrl &grid = *page.Grid;
        grid.SetColumnCount(int(titles.size()));
        grid.SetRowCount(12 + int(rows.size()));
        grid.SetCellText(0, 0, QStringLiteral("HeaderRowText"));
        for (int c = 0; c < titles.size(); ++c)
            grid.SetCellText(c, 11, titles[c]);
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c)
                grid.SetCellText(c, 12 + r, rows[r][c]);
    }

    // A trial band, a latency caption row and `ports` port rows.
    void fillCounterList(int ports)
    {
        CSkinListCtrl &list = *report.CounterPage->List;
        // The list is cleared first, so a second call replaces the rows instead of appending to
        // them.
        list.RemoveAllRows();
        list.InsertRow(0, QStringLiteral("Benchmark:Latency Test Trial:1  Repetition:1  Duration:10 sec."));
        // Row 0 is styled as a header row; the counter page then shows it as the trial band.
        list.Style(0)->HeaderRow = 1;
        list.InsertRow(1, QString());
        list.SetItemTexts(
            1, 3,
            {QStringLiteral("Max Latency"), QStringLiteral("Min Latency"), QStringLiteral("Avg Latency")});
        for (int port = 0; port < ports; ++port) {
            // The label keeps its padding in the list; after the read-back joins words, it reads
            // "( 1, 2,1)". The returned row index is used for the cells below.
            const int row = list.InsertRow(2 + port, QStringLiteral("(  1, 2,%1)").arg(port + 1));
            list.SetItemText(row, 6, QStringLiteral("TxCount%1").arg(port));
            list.SetItemText(row, 17, QStringLiteral("Vlan%1").arg(port));
            // Column 13 falls outside the columns the counter table shows (0 to 12 and 17), so
            // "NotShown" must never reach the PDF.
            list.SetItemText(row, 13, QStringLiteral("NotShown"));
        }
        // The closing "Pass" row goes right after the last port row, at row 2 + ports.
        list.InsertRow(2 + ports, QStringLiteral("Pass"));
    }

    PdfReadBack save(const QString &name)
    {
        const QString file = dir.filePath(name);
        // EXPECT rather than ASSERT, so a failed save is still read back and the later checks
        // report what is missing.
        EXPECT_TRUE(report.CounterPage->SavePdfReport(file));
        return readPdfBack(file);
    }

    // English texts from before the pages are made, so that they carry them.
    struct Texts
    {
        // Members are built in declaration order, so this runs before `report`, `system` and
        // `ports` exist. Those pages therefore pick up the English texts.
        Texts()
        {
            EngineHost::instance().reset();
            english.install();
        }
        EnglishTexts english;
    } texts;
    // Every PDF and rendered PNG goes here and is removed with the fixture.
    QTemporaryDir dir;
    CTestReportDlg report;
    CModuleInfodlg *modules = nullptr;
    CSysInfoDlg system;
    CPortInfoConfig ports;
};

TEST_F(PdfReportTest, ContentsCountOnlyTheTestsThatRanAndEachSectionFollows)
{
    // Only two tests are marked as run; the contents page must list exactly these two, numbered 1
    // and 2.
    report.Results.Ran[TestLatency] = 1;
    report.Results.Ran[TestSourceFilter] = 1;
    fillResultGrid(*report.LatencyPage, {"Frame Size", "Rx Port", "CT (Max/Min/Avg)"},
                   {{"64", "(1,2,2)", "1.00/0.50/0.75"}, {"", "(1,2,3)", "2.00/1.50/1.75"}});
    // Column 0's rows 12 and 13 become one block, so the frame size "64" appears once for both
    // result rows.
    report.LatencyPage->Grid->JoinCellRange(0, 12, 0, 13);
    // The filter grid gets titles but no result row.
    fillResultGrid(*report.FilterPage, {"Group Index", "Test Result"}, {});
    fillCounterList(3);

    const PdfReadBack read = save(QStringLiteral("report.pdf"));
    // Seven pages: the title page, latency, filter, counter, chassis, system and port.
    ASSERT_EQ(read.Pages, 7);
    const QStringList title = pageLines(read, 0);
    EXPECT_EQ(title, QStringList({"Tavrix-IGMP-TQ Test Report", "Test Content:", "1. Latency Test",
                                  "2. IGMP v3 Source Filter Test", "Test Time: 2026/12/11 - 09:08:07"}));

    const QStringList sections{"Tavrix-IGMP-TQ Latency Test Result by per Frame Size",
                               "Tavrix-IGMP-TQ IGMPv3 Source Filter Test Result",
                               "Tavrix-IGMP-TQ Counter Report",
                               "Chassis Information",
                               "System Information",
                               "Port Information"};
    // Section i is expected as a whole line on page i + 1, right after the title page.
    for (int section = 0; section < sections.size(); ++section)
        EXPECT_EQ(pageOfLine(read, sections[section]), section + 1) << sections[section].toStdString();

    // The latency table: titles, the merged frame size once, the results; none of the report header.
    const QStringList latency = pageLines(read, 1);
    EXPECT_TRUE(latency.contains("Chart Report"));
    EXPECT_TRUE(latency.contains("Result"));
    EXPECT_TRUE(latency.contains("Frame Size Rx Port CT (Max/Min/Avg)"));
    EXPECT_TRUE(latency.contains("(1,2,2) 1.00/0.50/0.75"));
    EXPECT_TRUE(latency.contains("(1,2,3) 2.00/1.50/1.75"));
    EXPECT_EQ(read.find("HeaderRowText"), nullptr);
    const PdfWord *merged = read.find("64");
    const PdfWord *first = read.find("1.00/0.50/0.75");
    const PdfWord *second = read.find("2.00/1.50/1.75");
    ASSERT_TRUE(merged && first && second);
    // The joined cell's vertical centre must lie within 3 units of the middle of the span from the
    // first row's top to the second row's bottom.
    EXPECT_NEAR((merged->Top + merged->Bottom) / 2, (first->Top + second->Bottom) / 2, 3)
        << "a joined block is one cell over its rows";

    // The filter grid holds no result row: its table shows its column titles only.
    const QStringList filter = pageLines(read, 2);
    // With no result rows, the title row is the last line of the filter page.
    EXPECT_EQ(filter.last(), "Group Index Test Result");

    const QStringList counter = pageLines(read, 3);
    EXPECT_TRUE(counter.contains("Benchmark:Latency Test Trial:1 Repetition:1 Duration:10 sec."));
    EXPECT_TRUE(counter.contains(
        "Port Alias Packet Size Frame Gap Percent(%) Rate Tx Packet Tx Byte Rx Packet Rx Byte "
        "Good Packet Unicast Packet Multicast Packet VLAN Packet"));
    EXPECT_TRUE(counter.contains("Max Latency Min Latency Avg Latency"));
    // The padded port label comes back with its blanks collapsed. Column 6 and column 17 share the
    // label's line.
    EXPECT_TRUE(counter.contains("( 1, 2,1) TxCount0 Vlan0"));
    EXPECT_TRUE(counter.contains("Pass"));
    EXPECT_EQ(read.find("NotShown"), nullptr) << "the table shows list columns 0 to 12 and 17";

    EXPECT_TRUE(pageLines(read, 4).join('\n').contains("QM-H1"));
    EXPECT_TRUE(pageLines(read, 4).join('\n').contains("Module Name"));
    // The model label and its value are read as one line, joined by the single space that
    // pageLines inserts.
    EXPECT_TRUE(pageLines(read, 5).contains(system.labelText(CSysInfoDlg::Model) + u' ' +
                                            system.valueText(CSysInfoDlg::Model)));
    const QStringList portPage = pageLines(read, 6);
    EXPECT_TRUE(portPage.contains("Port Speed Duplex"));
    EXPECT_TRUE(portPage.contains("(1,2,2) 1G Full"));
    EXPECT_EQ(read.find("AllPorts"), nullptr) << "the all-ports row is left out";
    EXPECT_EQ(read.find("AnySpeed"), nullptr);

    // Every page renders, and the watermark shows below the system table.
    QProcess render;
    // At 72 dpi one pixel is one PDF unit. pdftoppm names its files page-N.png, numbering from 1.
    render.start(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
                  dir.filePath("report.pdf"), dir.filePath("page")});
    ASSERT_TRUE(render.waitForFinished(60000) && render.exitCode() == 0);
    for (int page = 1; page <= read.Pages; ++page)
        EXPECT_FALSE(QImage(dir.filePath(QStringLiteral("page-%1.png").arg(page))).isNull()) << page;
    // page-6.png is the sixth page, which is index 5 in the read-back: the system page.
    const QImage systemPage(dir.filePath(QStringLiteral("page-6.png")));
    int marked = 0;
    // Any pixel with gray below 250 (anything not near-white) from y = 300 down is counted as
    // marked. More than 1000 such pixels is taken as the watermark.
    for (int y = 300; y < systemPage.height(); ++y)
        for (int x = 0; x < systemPage.width(); ++x)
            marked += qGray(systemPage.pixel(x, y)) < 250;
    EXPECT_GT(marked, 1000);
}

TEST_F(PdfReportTest, WithNoTestRunTheTimeFollowsTheContentsHeading)
{
    const PdfReadBack read = save(QStringLiteral("empty.pdf"));
    // With no test run there are no result sections, only the five fixed pages.
    EXPECT_EQ(read.Pages, 5) << "title, counter, chassis, system and port";
    const PdfWord *content = read.find("Content:");
    const PdfWord *time = read.find("Time:");
    ASSERT_TRUE(content && time);
    // With no test lines between them, the time line sits about 45 units below the contents
    // heading, give or take 3.
    EXPECT_NEAR(time->Top - content->Top, 45, 3);
}

// Long lists and wide texts break into pages and narrow their columns: every word stays on its page
// inside the 15-unit margins.
TEST_F(PdfReportTest, LongCounterListsBreakIntoPagesAndEveryTableFitsItsPage)
{
    // The baseline has three port rows and no test run, so it gives the page count that the later
    // additions are measured against.
    fillCounterList(3);
    const int shortPages = save(QStringLiteral("short.pdf")).Pages;
    // A second call replaces the three ports with 140, which pushes the list onto further pages.
    fillCounterList(140);
    CSkinListCtrl &list = *report.CounterPage->List;
    // Row 5 is port 4 (row 2 + 3), and column 6 is its Tx count, shown on the page. The long text
    // makes that column wider than usual.
    list.SetItemText(5, 6,
                     QStringLiteral("AVeryLongCounterTextThatWidensItsColumnWellPastTheFiftyEightUnits"));
    // Marking Mixed Class as run adds one section page, so the total grows by 1 + 2.
    report.Results.Ran[TestMixClass] = 1;
    fillResultGrid(
        *report.MixClassPage, {"Frame Size", "Resolution", "Version", "Pair", "Tx Port", "Rx Port"},
        {{"1518", "1.00", "V2", "1", "(1,2,1)", "AnExtremelyLongReceivePortDescriptionWiderThanTheColumn"}});

    const PdfReadBack read = save(QStringLiteral("long.pdf"));
    EXPECT_EQ(read.Pages, shortPages + 1 + 2) << "a Mixed Class section and two more counter pages";
    const int firstCounterPage = pageOfLine(read, "Tavrix-IGMP-TQ Counter Report");
    const PdfWord *last = read.find("TxCount139");
    ASSERT_TRUE(last);
    // The last port, index 139, must be two pages after the counter report's first page.
    EXPECT_EQ(last->Page, firstCounterPage + 2);
    EXPECT_TRUE(read.find("AVeryLongCounterTextThatWidensItsColumnWellPastTheFiftyEightUnits"));
    for (const PdfWord &word : read.Words) {
        // 14 is checked rather than 15, which allows one unit below the 15-unit margin.
        EXPECT_GE(word.Left, 14) << word.Text.toStdString();
        EXPECT_LE(word.Right, read.PageWidth - 14) << word.Text.toStdString();
        EXPECT_LE(word.Bottom, read.PageHeight) << word.Text.toStdString();
    }
}

TEST_F(PdfReportTest, AFileThatCannotBeWrittenFailsAndLeavesNothing)
{
    // The "missing" subdirectory is never created, so the file cannot be opened for writing.
    const QString file = dir.filePath(QStringLiteral("missing/report.pdf"));
    EXPECT_FALSE(report.CounterPage->SavePdfReport(file));
    // A failed save leaves no partial file behind.
    EXPECT_FALSE(QFile::exists(file));
}

// A test that was stopped, or cut short by a lost chassis, says so in its section's title in the chosen
// language; a test run to its end keeps the plain title. Every test ran, ending as the table gives.
TEST_F(PdfReportTest, EachCutShortTestSaysSoInItsSectionTitle)
{
    // The keys are in section order: index t is the title on page t + 1.
    static const char *const kTitleKeys[] = {"PdfReport_Section_Mix_Class", "PdfReport_Section_Aggregate",
                                             "PdfReport_Section_Scale",     "PdfReport_Section_Latency",
                                             "PdfReport_Section_Capacity",  "PdfReport_Section_Join_Leave",
                                             "PdfReport_Section_Filter"};
    // Assigned below to Results.End in the same order as the keys, so ends[t] decides the title on
    // page t + 1.
    const std::array<ResultEnd, 7> ends{
        ResultEnd::Stopped, ResultEnd::ConnectionLost, ResultEnd::Whole,  ResultEnd::ConnectionLost,
        ResultEnd::Stopped, ResultEnd::ConnectionLost, ResultEnd::Stopped};
    // Only five pages get a grid; the capacity and join/leave sections get none, yet their titles
    // are still checked.
    for (ReportPage *page :
         {static_cast<ReportPage *>(report.MixClassPage), static_cast<ReportPage *>(report.AggregatePage),
          static_cast<ReportPage *>(report.ScalePage), static_cast<ReportPage *>(report.LatencyPage),
          static_cast<ReportPage *>(report.FilterPage)})
        fillResultGrid(*page, {"Frame Size"}, {{"64"}});
    report.Results.Ran.fill(1);
    report.Results.End = ends;
    for (const char *language : {"LangEng.lng", "LangChs.lng"}) {
        SCOPED_TRACE(language);
        // The language changes before each save, and the same file name is overwritten for both
        // languages.
        g_LangMag.SetLangFile(sourceLanguageFile(QString::fromLatin1(language)));
        const PdfReadBack read = save(QStringLiteral("ends.pdf"));
        // Section page 1 + test: its title is the page's first line (blanks aside, as words split it).
        for (int test = 0; test < 7; ++test) {
            const QString plain = g_LangMag.GetString(QString::fromLatin1(kTitleKeys[test]));
            // A stopped or connection-lost test takes the matching result text with "%s" replaced
            // by the plain title; a whole run keeps the plain title.
            const QString expected = ends[std::size_t(test)] == ResultEnd::Stopped
                                         ? g_LangMag.GetString("Result_Stopped").replace("%s", plain)
                                     : ends[std::size_t(test)] == ResultEnd::ConnectionLost
                                         ? g_LangMag.GetString("Result_Connection_Lost").replace("%s", plain)
                                         : plain;
            const QStringList lines = pageLines(read, test + 1);
            ASSERT_FALSE(lines.isEmpty()) << test;
            // Blanks are removed on both sides, because read-back word splits change the spacing
            // and can differ between languages.
            EXPECT_EQ(QString(lines.first()).remove(u' ').toStdString(),
                      QString(expected).remove(u' ').toStdString());
        }
    }
}

} // namespace
