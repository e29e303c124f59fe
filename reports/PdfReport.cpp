// The PDF test report: a title page with the tests that ran and the start time, one section per test
// that ran (its chart and result table, or its result lines and table), the counter log, and the
// chassis, system and port information. Every page carries the watermark. The document is built in
// memory and written whole at the end.
#include "engine/LanguageText.h"
#include "reports/CounterLog.h"

#include "controls/grid/MyCug.h"
#include "controls/widgets/SkinListCtrl.h"
#include "engine/EngineHost.h"
#include "engine/EngineUtils.h"
#include "platform/pdf/PdfDocument.h"
#include "ports/ModuleInfodlg.h"
#include "ports/PortInfoConfig.h"
#include "ports/SysInfoDlg.h"
#include "reports/PdfTable.h"
#include "reports/ReportAggregate.h"
#include "reports/ReportFilter.h"
#include "reports/ReportLatency.h"
#include "reports/ReportMixClass.h"
#include "reports/ReportScale.h"
#include "reports/ReportSources.h"
#include "testpages/DlgCapacity.h"
#include "testpages/DlgJoinLeave.h"

#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QTableWidget>
#include <algorithm>
#include <array>
#include <cerrno>

namespace {

// Margins and steps of the layout, in points.
constexpr float kPdfMargin = 15;
// A section title is centred in the box from 35 to 57 points down the page, and the section's body
// starts at 75, below that box.
constexpr float kPdfSectionTitleTop = 35;
constexpr float kPdfSectionTitleBottom = 57;
constexpr float kPdfSectionBodyTop = 75;
constexpr float kPdfHeadingHeight = 16;
// A heading's box is 16 points tall and the next line starts 19 points below it, leaving 3 points
// of gap.
constexpr float kPdfHeadingStep = 19;
constexpr float kPdfLineStep = 24;
// Only the cursor's advance past the chart. The chart's drawn height is whatever the image gives.
constexpr float kPdfChartStep = 290;
// The Capacity and Join/Leave tables are this wide, centred.
constexpr int kPdfCentredTableWidth = 812;
// Fourteen counter columns of 58 points make 812 points, the same width as the centred tables.
constexpr int kPdfCounterColumnWidth = 58;
constexpr int kPdfCounterColumns = 14;
// The counter table's last column shows this list column.
constexpr int kPdfCounterLastListColumn = 17;
// The page is 72 units an inch; a picture without a resolution of its own is taken as 96 dots an inch.
constexpr double kPdfUnitsPerInch = 72;
// A picture whose dots-per-metre is zero or unset is scaled as if it had 96 dots an inch.
constexpr double kPdfDefaultImageDpi = 96;

// A language text with one "%s" or "%d" filled in.
QString pdfFormat(const char *key, const QString &value)
{
    // Only the first '%' is used. It and the character after it are replaced by the value, so
    // "Test %d" with "3" gives "Test 3". With no '%', or a '%' as the last character, the value is
    // appended to the text instead.
    QString pattern = languageText(key);
    const qsizetype at = pattern.indexOf(u'%');
    return at >= 0 && at + 1 < pattern.size() ? pattern.replace(at, 2, value) : pattern + value;
}

// The watermark when the program folder has no picture of its own: the product name, large, pale and
// slanted across a page-sized transparent picture of 96 dots an inch.
QImage pdfDrawnWatermark()
{
    // At 96 dots an inch, 1123 by 794 dots scales to about 842 by 595 points in makeWatermark.
    QImage image(1123, 794, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // 96 / 0.0254 is 3779.5, which rounds to 3780. makeWatermark reads this back as about 96.01
    // dots an inch, giving a scale of about 0.75.
    const int dotsPerMetre = int(kPdfDefaultImageDpi / 0.0254 + 0.5);
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Drawing happens around the picture's centre. The text rectangle centred on the origin
    // therefore lands mid-page, and the rotation turns it about that point.
    painter.translate(image.width() / 2.0, image.height() / 2.0);
    painter.rotate(-30);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setBold(true);
    font.setPixelSize(110);
    painter.setFont(font);
    // An alpha of 18 out of 255 keeps the mark faint under the report's text.
    painter.setPen(QColor(0, 0, 0, 18));
    painter.drawText(QRectF(-700, -100, 1400, 200), Qt::AlignCenter, QStringLiteral("Tavrix-IGMP-TQ"));
    return image;
}

// Builds one report per instance. Every section draws into the same document, reuses the one table
// and moves the shared vertical cursor m_y.
class PdfReportWriter
{
public:
    // Only a reference is kept, so the counter page must outlive the writer.
    explicit PdfReportWriter(CCounterLog &counterPage) : m_counterPage(counterPage) {}

    SaveResult write(const QString &path)
    {
        // The && chain fixes the page order and stops at the first step that fails. setUp must run
        // first, because every later step uses its font ids, page size and watermark template.
        const bool composed = setUp() && titlePage() && resultSections() && counterSection() &&
                              chassisSection() && systemSection() && portSection();
        // A report that could not be drawn is not written at all.
        const SaveResult written = composed ? m_doc.SaveToFile(path) : SaveResult{EIO};
        // The table's cells are freed whatever the outcome, after the last section has drawn.
        m_table.FreeCells();
        return written;
    }

private:
    bool setUp()
    {
        // Bold and regular are used for titles and tables. The Unicode font is used only for the
        // run-end note and the system table.
        m_bold = m_doc.AddFont(QStringLiteral("Arial"), true);
        m_regular = m_doc.AddFont(QStringLiteral("Arial"), false);
        m_unicode = m_doc.AddFont(QStringLiteral("Arial Unicode MS"), false);
        // The page size is read once. Every later x position and column width is derived from
        // these two values.
        m_width = m_doc.GetPageWidth();
        m_height = m_doc.GetPageHeight();
        return makeWatermark();
    }

    // The picture "watermark_h.png" of the program folder at its own size in inches, else the drawn one.
    bool makeWatermark()
    {
        // The template id is taken before the picture is loaded, so m_watermark is set even if
        // drawing it fails.
        m_watermark = m_doc.AddTemplate();
        const QString file = GetAppDirectory() + QStringLiteral("watermark_h.png");
        const QImage picture = QFileInfo::exists(file) ? QImage(file) : QImage();
        const QImage image = picture.isNull() ? pdfDrawnWatermark() : picture;
        const int imageId = m_doc.AddImage(image);
        // A picture of 3780 dots a metre gives 96.01 dots an inch and a scale of about 0.75. A
        // 1123-dot width then becomes about 842 points, the picture's own size in inches.
        const double dpi = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() * 0.0254 : kPdfDefaultImageDpi;
        const double scale = kPdfUnitsPerInch / dpi;
        const bool drawn =
            m_doc.BeginTemplate(m_watermark) &&
            m_doc.DrawImage(imageId, 0, 0, float(image.width() * scale), float(image.height() * scale));
        // EndTemplate runs even when BeginTemplate or DrawImage failed. The result of those two
        // calls alone decides success.
        m_doc.EndTemplate();
        return drawn;
    }

    bool titlePage()
    {
        // The position of each key is the test number passed to ran(), so this order must follow
        // the test numbering.
        static constexpr std::array<const char *, 7> kContentKeys{
            "PdfReport_Content_Mix_Class", "PdfReport_Content_Aggregate", "PdfReport_Content_Scale",
            "PdfReport_Content_Latency",   "PdfReport_Content_Capacity",  "PdfReport_Content_Join_Leave",
            "PdfReport_Content_Filter"};
        // The title block starts a fifth of the page across and a quarter of the page down.
        float x = float(m_width / 5);
        float y = float(m_height / 4);
        if (!m_doc.SetFont(m_bold, 25))
            return false;
        m_doc.DrawText(x, y, languageText("PdfReport_Title"));
        y += 50;
        if (!m_doc.SetFont(m_bold, 20))
            return false;
        m_doc.DrawText(x, y, languageText("PdfReport_Test_Content"));
        y += 30;
        if (!m_doc.SetFont(m_bold, 15))
            return false;
        // Only tests that ran are numbered. If tests 0 and 3 ran, they are listed as 1 and 2.
        int number = 1;
        for (std::size_t test = 0; test < kContentKeys.size(); ++test) {
            if (!ran(int(test)))
                continue;
            m_doc.DrawText(x + 20, y, pdfFormat(kContentKeys[test], QString::number(number++)));
            y += 25;
        }
        y += 15;
        if (!m_doc.SetFont(m_bold, 20))
            return false;
        // The time follows the label after a few blanks.
        const QString label = languageText("PdfReport_Test_Time") + QStringLiteral("    ");
        m_doc.DrawText(x, y, label);
        // The label's width is truncated to whole points before the time is placed after it.
        const float labelWidth = float(int(m_doc.GetTextWidth(label)));
        const ReportSources &sources = ReportSources::instance();
        // runStartTime is an optional callable. When it is unset, the time is invalid and every
        // field prints as zero: "0000/00/00  -  00:00:00".
        const QDateTime start = sources.runStartTime ? sources.runStartTime() : QDateTime();
        const QDate date = start.date();
        const QTime time = start.time();
        if (!m_doc.SetFont(m_bold, 15))
            return false;
        m_doc.DrawText(x + labelWidth, y + 5,
                       QString::asprintf("%04d/%02d/%02d  -  %02d:%02d:%02d",
                                         date.isValid() ? date.year() : 0, date.isValid() ? date.month() : 0,
                                         date.isValid() ? date.day() : 0, time.isValid() ? time.hour() : 0,
                                         time.isValid() ? time.minute() : 0,
                                         time.isValid() ? time.second() : 0));
        // Under the time, the steps of the run that failed and what it left joined on the device.
        const QString runEndNote = m_counterPage.ResultPages().runEndNote();
        // The note is drawn only when it is not empty, in a 60-point box starting 40 points below
        // the time line. A failed font change or box draw fails the whole report.
        if (!runEndNote.isEmpty() && (!m_doc.SetFont(m_unicode, 13) ||
                                      !m_doc.DrawTextBox(x, y + 40, float(m_width) - kPdfMargin, y + 100,
                                                         PdfDocument::AlignLeft, true, runEndNote)))
            return false;
        // Placed after the text, as on every other page where the page's first drawing is the mark.
        return m_doc.PlaceTemplate(0, m_watermark);
    }

    // A test number counts as run only if the counter page's result pages say so.
    bool ran(int test) const { return m_counterPage.ResultPages().ran(test); }

    bool sectionPage(const char *titleKey) { return sectionPage(languageText(titleKey)); }

    // A test's section: its title says when the test was stopped or cut short by a lost chassis.
    bool testSectionPage(const char *titleKey, int test)
    {
        // EndText builds the title from the test's title text and the end state recorded for that
        // test.
        return sectionPage(
            ReportPage::EndText(languageText(titleKey), m_counterPage.ResultPages().end(test)));
    }

    bool sectionPage(const QString &title)
    {
        // Each section opens a new page and stamps the watermark on it before the title is drawn.
        // Any failed step fails the section.
        if (!m_doc.AddPage() || !m_doc.PlaceTemplate(m_doc.GetCurrentPage(), m_watermark) ||
            !m_doc.SetFont(m_bold, 20) ||
            !m_doc.DrawTextBox(0, kPdfSectionTitleTop, float(m_width), kPdfSectionTitleBottom,
                               PdfDocument::AlignCentre, false, title))
            return false;
        // Every section's body starts at the same height below its title.
        m_y = kPdfSectionBodyTop;
        return true;
    }

    // A centred line in the current font.
    bool heading(const char *key)
    {
        // The box spans from the left margin to the full page width, and the text is centred
        // within that span.
        if (!m_doc.DrawTextBox(kPdfMargin, m_y, float(m_width), m_y + kPdfHeadingHeight,
                               PdfDocument::AlignCentre, false, languageText(key)))
            return false;
        m_y += kPdfHeadingStep;
        return true;
    }

    bool drawTable()
    {
        QPointF end;
        // The table reports where it ended. The cursor follows it, so anything drawn after the
        // table sits below it.
        if (!m_table.Draw(end))
            return false;
        m_y = float(end.y());
        return true;
    }

    void setColumnWidths(int width)
    {
        // Every column gets the same width, and a negative width is clamped to zero.
        std::fill(m_table.ColumnWidths.begin(), m_table.ColumnWidths.end(), std::max(0, width));
    }

    // Column 0 of the Capacity and Join/Leave tables: ports right, test rows left, the rest centred.
    static int firstColumnAlignment(const QString &text)
    {
        // The '(' test comes first, so text containing both '(' and "Test" is right-aligned.
        if (text.contains(u'('))
            return PdfDocument::AlignRight;
        if (text.contains(QStringLiteral("Test")))
            return PdfDocument::AlignLeft;
        return PdfDocument::AlignCentre;
    }

    bool resultSections()
    {
        const ReportResultPages &report = m_counterPage.ResultPages();
        // Each test's section is added only if that test ran. A section that fails stops the
        // remaining ones.
        return (!ran(TestMixClass) ||
                resultSection(*report.MixClass, TestMixClass, "PdfReport_Section_Mix_Class")) &&
               (!ran(TestAggregate) ||
                resultSection(*report.Aggregate, TestAggregate, "PdfReport_Section_Aggregate")) &&
               (!ran(TestScale) || resultSection(*report.Scale, TestScale, "PdfReport_Section_Scale")) &&
               (!ran(TestLatency) ||
                resultSection(*report.Latency, TestLatency, "PdfReport_Section_Latency")) &&
               (!ran(TestCapacity) || capacitySection()) && (!ran(TestJoinLeave) || joinLeaveSection()) &&
               (!ran(TestSourceFilter) ||
                resultSection(*report.Filter, TestSourceFilter, "PdfReport_Section_Filter"));
    }

    // The page's chart over the whole width, then its result table from the column titles on, with the
    // grid's joined blocks merged.
    bool resultSection(const ReportPage &page, int test, const char *titleKey)
    {
        if (!testSectionPage(titleKey, test) || !m_doc.SetFont(m_regular, 14) ||
            !heading("PdfReport_Chart_Report"))
            return false;
        // The chart is rendered to the page width less both margins. A negative id means the image
        // could not be added.
        const int chartId = m_doc.AddImage(page.MakeChartImage(m_width - 2 * int(kPdfMargin)));
        if (chartId < 0 || !m_doc.DrawImageAt(chartId, kPdfMargin, m_y))
            return false;
        m_y += kPdfChartStep;
        if (!heading("PdfReport_Result") || !m_doc.SetFont(m_regular, 7))
            return false;

        CUGCtrl &grid = *page.Grid;
        const int columns = grid.GetColumnCount();
        // The grid's header rows are not copied. If the grid has no more rows than that, the table
        // has no rows and no header row is set.
        const int rows = grid.GetRowCount() - PdfTable::kGridHeaderRows;
        m_table.Create(&m_doc, {kPdfMargin, m_y}, columns, rows, m_regular, 12, m_bold, 15, m_watermark);
        // The guard keeps an empty grid from dividing by zero. Otherwise the width less margins is
        // shared equally.
        if (columns > 0)
            setColumnWidths((m_width - 2 * int(kPdfMargin)) / columns);
        // The first copied grid row becomes the table's header row.
        if (rows > 0)
            m_table.SetHeaderRow(0);
        for (int r = PdfTable::kGridHeaderRows; r < grid.GetRowCount(); ++r) {
            for (int c = 0; c < columns; ++c) {
                int firstColumn = c, firstRow = r, lastColumn = c, lastRow = r;
                // A return of 0 means the cell lies in a joined block, and the four values now
                // hold the block's corners. Only the block's top-left cell merges the block and
                // writes its text. The other cells of the block are skipped.
                if (grid.FindJoinedBlock(&firstColumn, &firstRow, &lastColumn, &lastRow) == 0) {
                    if (firstColumn != c || firstRow != r)
                        continue;
                    m_table.MergeCells(c, r, lastRow, lastColumn, true);
                }
                QString text;
                grid.GetCellTextTo(c, r, text);
                // Grid row kGridHeaderRows maps to table row 0.
                m_table.SetCellText(r - PdfTable::kGridHeaderRows, c, text, PdfDocument::AlignCentre);
            }
        }
        return drawTable();
    }

    // A two-level table of a test page's result grid: the headings, then one row per grid row.
    bool pageGridTable(const QTableWidget &grid, int columnWidth)
    {
        const int columns = grid.columnCount();
        // The table starts at half of what is left of the page beside 812 points. Integer division
        // makes an 842-point page start at 15.
        m_table.Create(&m_doc, {float((m_width - kPdfCentredTableWidth) / 2), m_y}, columns,
                       grid.rowCount() + 1, m_regular, 17, m_bold, 20, m_watermark);
        // Every column gets the width the caller passes in.
        setColumnWidths(columnWidth);
        m_table.SetHeaderRow(0);
        for (int c = 0; c < columns; ++c) {
            const QTableWidgetItem *title = grid.horizontalHeaderItem(c);
            // Row 0 holds the grid's column titles. A column without a header item gets an empty
            // title.
            m_table.SetCellText(0, c, title ? title->text() : QString(), PdfDocument::AlignCentre);
        }
        for (int r = 0; r < grid.rowCount(); ++r) {
            for (int c = 0; c < columns; ++c) {
                const QTableWidgetItem *item = grid.item(r, c);
                const QString text = item ? item->text() : QString();
                // Grid row r maps to table row r + 1, below the titles.
                m_table.SetCellText(r + 1, c, text,
                                    c == 0 ? firstColumnAlignment(text) : PdfDocument::AlignCentre);
            }
        }
        return drawTable();
    }

    bool capacitySection()
    {
        // The cast gives null when there is no capacity page. The section is still drawn, with an
        // empty result text and no table.
        const auto *capacity = dynamic_cast<const CDlgCapacity *>(EngineHost::instance().capacityPage);
        if (!testSectionPage("PdfReport_Section_Capacity", TestCapacity) || !m_doc.SetFont(m_regular, 14))
            return false;
        m_doc.DrawText(
            kPdfMargin, m_y,
            pdfFormat("PdfReport_Last_Pass", capacity ? capacity->CapacityLabel->text() : QString()));
        m_y += kPdfLineStep;
        if (!heading("PdfReport_Result_Report") || !m_doc.SetFont(m_regular, 14))
            return false;
        // Each column is 406 points, half the centred width, so a two-column grid spans exactly
        // 812.
        return !capacity || pageGridTable(*capacity->ResultGrid, kPdfCentredTableWidth / 2);
    }

    bool joinLeaveSection()
    {
        // As with Capacity, a missing page leaves both averages empty and the section without a
        // table.
        const auto *joinLeave = dynamic_cast<const CDlgJoinLeave *>(EngineHost::instance().joinLeavePage);
        if (!testSectionPage("PdfReport_Section_Join_Leave", TestJoinLeave) || !m_doc.SetFont(m_regular, 14))
            return false;
        m_doc.DrawText(
            kPdfMargin, m_y,
            pdfFormat("PdfReport_Join_Average", joinLeave ? joinLeave->JoinAverageLabel->text() : QString()));
        m_y += kPdfLineStep;
        m_doc.DrawText(kPdfMargin, m_y,
                       pdfFormat("PdfReport_Leave_Average",
                                 joinLeave ? joinLeave->LeaveAverageLabel->text() : QString()));
        m_y += kPdfLineStep;
        if (!heading("PdfReport_Result_Report") || !m_doc.SetFont(m_regular, 14))
            return false;
        if (!joinLeave)
            return true;
        // At least one column is assumed, so a grid with no columns cannot cause a division by
        // zero.
        const int columns = std::max(1, joinLeave->ResultGrid->columnCount());
        return pageGridTable(*joinLeave->ResultGrid, (m_width - 2 * int(kPdfMargin)) / columns);
    }

    // The counter log: a trial header runs across its row, a latency caption row is a header row.
    bool counterSection()
    {
        if (!sectionPage("PdfReport_Section_Counter") || !m_doc.SetFont(m_regular, 7))
            return false;
        const CSkinListCtrl &list = *m_counterPage.List;
        const int items = list.GetItemCount();
        // Row 0 holds the column captions, so there is one table row per list item plus one.
        m_table.Create(&m_doc, {kPdfMargin, m_y}, kPdfCounterColumns, items + 1, m_regular, 7, m_bold, 10,
                       m_watermark);
        setColumnWidths(kPdfCounterColumnWidth);
        m_table.SetHeaderRow(0);
        // Table columns 0 to 12 show the same list columns. The last table column shows list
        // column 17, so list columns 13 to 16 are left out.
        const auto listColumn = [](int column) {
            return column == kPdfCounterColumns - 1 ? kPdfCounterLastListColumn : column;
        };
        for (int c = 0; c < kPdfCounterColumns; ++c)
            m_table.SetCellText(0, c, list.GetColumnCaption(listColumn(c)), PdfDocument::AlignCentre);
        for (int i = 0; i < items; ++i) {
            const int row = i + 1;
            const UtListRowStyle *style = list.Style(i);
            // A styled header row is merged into one cell. It shows only its first list column,
            // left-aligned.
            if (style && style->HeaderRow) {
                m_table.MergeRow(row);
                m_table.SetCellText(row, 0, list.GetItemText(i, 0), PdfDocument::AlignLeft);
                continue;
            }
            // A row whose list column 3 contains "Max" counts as a latency caption and is marked
            // as a header row.
            const bool captionRow = list.GetItemText(i, 3).contains(QStringLiteral("Max"));
            if (captionRow)
                m_table.SetHeaderRow(row);
            for (int c = 0; c < kPdfCounterColumns; ++c) {
                const QString text = list.GetItemText(i, listColumn(c));
                int alignment = PdfDocument::AlignRight;
                // Port names containing '(' stay right-aligned in column 0, and other column-0
                // text is left-aligned. Columns 3 to 5 of a caption row are centred, and
                // everything else is right-aligned.
                if (c == 0 && !text.contains(u'('))
                    alignment = PdfDocument::AlignLeft;
                else if (captionRow && c >= 3 && c <= 5)
                    alignment = PdfDocument::AlignCentre;
                m_table.SetCellText(row, c, text, alignment);
            }
        }
        return drawTable();
    }

    // A grid with its headings: the heading row is the table's header row, the side headings its first
    // column; grid rows from firstRow on follow.
    bool headedGridTable(CUGCtrl &grid, int firstRow)
    {
        // One extra column holds the side headings, and one extra row holds the heading row.
        const int columns = grid.GetColumnCount() + 1;
        const int rows = std::max(0, grid.GetRowCount() - firstRow) + 1;
        m_table.Create(&m_doc, {kPdfMargin, m_y}, columns, rows, m_regular, 12, m_bold, 15, m_watermark);
        // Every column shares the width, the side headings' column included.
        setColumnWidths((m_width - 2 * int(kPdfMargin)) / columns);
        m_table.SetHeaderRow(0);
        // Row -1 and column -1 are read as the grid's heading row and side headings. They land in
        // table row 0 and column 0. With firstRow 1, grid row 1 becomes table row 1.
        for (int r = -1; r < grid.GetRowCount(); ++r) {
            if (r >= 0 && r < firstRow)
                continue;
            // Grid rows before firstRow are skipped above, so numbering restarts right after the
            // heading row.
            const int row = r < 0 ? 0 : r - firstRow + 1;
            for (int c = -1; c < grid.GetColumnCount(); ++c) {
                QString text;
                grid.GetCellTextTo(c, r, text);
                m_table.SetCellText(row, c + 1, text, PdfDocument::AlignCentre);
            }
        }
        return drawTable();
    }

    bool chassisSection()
    {
        if (!sectionPage("PdfReport_Section_Chassis"))
            return false;
        // Without module information, the chassis page keeps only its title and the report goes
        // on.
        CModuleInfodlg *modules = ReportSources::instance().readModuleInfo(&m_counterPage);
        if (!modules)
            return true;
        return m_doc.SetFont(m_regular, 12) && headedGridTable(*modules->Grid(), 0);
    }

    bool systemSection()
    {
        if (!sectionPage("PdfReport_Section_System") || !m_doc.SetFont(m_unicode, 15))
            return false;
        const ReportSources &sources = ReportSources::instance();
        const CSysInfoDlg *system = sources.systemInfoPage ? sources.systemInfoPage() : nullptr;
        // The table always has FieldCount rows of two columns, a label and a value. With no system
        // page it is drawn with empty cells.
        m_table.Create(&m_doc, {kPdfMargin, m_y}, 2, CSysInfoDlg::FieldCount, m_unicode, 15, m_unicode, 20,
                       m_watermark);
        setColumnWidths((m_width - 2 * int(kPdfMargin)) / 2);
        // Checking system in the loop condition leaves every cell empty when there is no system
        // page.
        for (int field = 0; system && field < CSysInfoDlg::FieldCount; ++field) {
            m_table.SetCellText(field, 0, system->labelText(field), PdfDocument::AlignLeft);
            m_table.SetCellText(field, 1, system->valueText(field), PdfDocument::AlignLeft);
        }
        return drawTable();
    }

    // The port settings grid without its all-ports row.
    bool portSection()
    {
        if (!sectionPage("PdfReport_Section_Port") || !m_doc.SetFont(m_regular, 12))
            return false;
        const ReportSources &sources = ReportSources::instance();
        CPortInfoConfig *ports = sources.portInfoPage ? sources.portInfoPage() : nullptr;
        // firstRow 1 drops grid row 0. A missing port page or settings grid leaves the page with
        // only its title.
        return !ports || !ports->SettingsGrid || headedGridTable(*ports->SettingsGrid, 1);
    }

    CCounterLog &m_counterPage;
    PdfDocument m_doc;
    PdfTable m_table;
    int m_bold = 0;
    int m_regular = 0;
    int m_unicode = 0;
    // Stays -1 until makeWatermark creates the template.
    int m_watermark = -1;
    int m_width = 0;
    int m_height = 0;
    // The vertical cursor. Each section page resets it to the body top, and headings, text lines
    // and tables push it down.
    float m_y = 0;
};

} // namespace

// A new writer is built on each call, so no document, table or cursor state carries from one save
// to the next.
SaveResult CCounterLog::SavePdfReport(const QString &path)
{
    return PdfReportWriter(*this).write(path);
}
