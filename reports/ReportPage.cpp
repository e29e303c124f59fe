/*
 * Provides the widget the result pages build on: a chart viewer with a horizontal scroll bar, zoom
 * toggles and two buttons above a report grid. Subclasses supply CountBars, ResizeSeries,
 * FormatBarLabel, FillReportGrid and MakeChart. InitChartViewPort sizes the series and labels from
 * the bar count, and each view-port change then redraws through DrawChart, which asks MakeChart
 * for the bars in view. Cells and bar labels written from a language key keep their composing
 * function in m_languageCells and m_barLabelTexts, so SetLanguageText can rewrite them; the grid
 * helpers build a report top-down from beginReportGrid to alignTable.
 */
#include "reports/ReportPage.h"

#include "controls/grid/UGCell.h"
#include "controls/grid/UGCellType.h"
#include "controls/grid/UGCtrl.h"
#include "controls/grid/UGDataSource.h"
#include "controls/grid/UGGrid.h"
#include "controls/grid/UGGridInfo.h"
#include "controls/widgets/ButtonST.h"
#include "engine/EngineHost.h"
#include "engine/IGMPTestPlan.h"
#include "engine/LanguageText.h"
#include "engine/Session.h"
#include "platform/chart/ChartViewer.h"
#include "ports/PortCheckGrid.h"
#include "reports/ChartSettingOpener.h"

#include <QDateTime>
#include <QGroupBox>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>
#include <cmath>
#include <cstdarg>

namespace {

// Each tall button shares its spot in layOut with a toggle, which is one pixel shorter.
constexpr int kButtonWidth = 95;
constexpr int kTallButtonHeight = 25;
constexpr int kToggleHeight = 24;
constexpr int kImageSize = 18;
// Beside its text a cell needs room for its right border and the grid line.
constexpr int kTitleBorderWidth = 2;
// What no page shows: the empty entry list of a page without a run state or a list of its own.
const std::vector<UtPairFrame> kNoEntries;

// "yyyy/mm/dd hh:mm:ss" as the report headers print a local time.
QString reportTime(const QDateTime &time)
{
    // The year prints as it is and every other field with two digits, all from the local time
    // given.
    const QDate date = time.date();
    const QTime clock = time.time();
    return QString::asprintf("%u/%02u/%02u %02u:%02u:%02u", unsigned(date.year()), unsigned(date.month()),
                             unsigned(date.day()), unsigned(clock.hour()), unsigned(clock.minute()),
                             unsigned(clock.second()));
}

// The magnifier of the zoom toggles, on white (their transparent colour).
QImage magnifierImage(bool zoomIn)
{
    // The image is opaque; the toggles treat its white as transparent because it is assigned with
    // 0xFFFFFF.
    QImage image(kImageSize, kImageSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x20, 0x40, 0x80), 2));
    painter.drawEllipse(QRectF(2, 2, 10, 10));
    painter.drawLine(QPointF(11, 11), QPointF(16, 16));
    // This bar makes a minus; zoom-in adds the vertical one for a plus.
    painter.drawLine(QPointF(4.5, 7), QPointF(9.5, 7));
    if (zoomIn)
        painter.drawLine(QPointF(7, 4.5), QPointF(7, 9.5));
    return image;
}

// The Setting button's gear and the Redraw button's circular arrow.
QPixmap buttonIcon(bool setting)
{
    QPixmap pixmap(kImageSize, kImageSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x30, 0x30, 0x30), 2));
    if (setting) {
        for (int tooth = 0; tooth < 8; ++tooth) {
            // Eight teeth at 45° steps, each from radius 5 to 8 around the centre (9,9).
            const double angle = tooth * M_PI / 4;
            painter.drawLine(QPointF(9 + 5 * std::cos(angle), 9 + 5 * std::sin(angle)),
                             QPointF(9 + 8 * std::cos(angle), 9 + 8 * std::sin(angle)));
        }
        painter.drawEllipse(QRectF(4, 4, 10, 10));
    } else {
        // Qt arcs are in sixteenths of a degree: a 300° arc from 60°, with the two lines as its
        // arrow head.
        painter.drawArc(QRectF(3, 3, 12, 12), 60 * 16, 300 * 16);
        painter.drawLine(QPointF(15, 3), QPointF(15, 8));
        painter.drawLine(QPointF(15, 8), QPointF(10, 8));
    }
    return pixmap;
}

} // namespace

ReportPage::ReportPage(PageIndex index, QWidget *parent)
    : QWidget(parent), GroupBox(new QGroupBox(this)), Viewer(new ChartViewer(this)),
      ChartPlaceholder(new QWidget(this)), Grid(new CUGCtrl(this)), PairSel(new CPairSel(this)),
      ScrollBar(new QScrollBar(Qt::Horizontal, this)), SettingButton(new CButtonST(this)),
      RedrawButton(new CButtonST(this)), ZoomIn(new CButtonST(this)), ZoomOut(new CButtonST(this)),
      m_index(index)
{
    // Lowered so the group box stays behind the other children created over it.
    GroupBox->lower();
    Grid->InitAttachedWindow(this);
    // The result grid is a report: a drag does not move its current cell.
    Grid->GridWindow()->m_dragSelection = 0;
    PairSel->InitAttachedWindow(this);
    PairSel->hide();
    ChartPlaceholder->hide();

    SettingButton->AssignStateIcons(buttonIcon(true));
    RedrawButton->AssignStateIcons(buttonIcon(false));
    SettingButton->hide();
    RedrawButton->hide();
    // The toggles' normal and focus backgrounds take the page's own colour.
    const COLORREF face = toColorRef(backgroundColor());
    for (CButtonST *toggle : {ZoomIn, ZoomOut}) {
        toggle->SetCheckMode(true);
        toggle->AssignSlotColor(CButtonST::BkNormal, face);
        toggle->AssignSlotColor(CButtonST::BkFocus, face);
        toggle->AssignStateBitmaps(magnifierImage(toggle == ZoomIn), 0xFFFFFF);
        toggle->AssignAlignment(0);
    }

    ScrollBar->setRange(0, 0);
    ScrollBar->setEnabled(false);
    // Every value change, a drag included, moves the view port at once.
    connect(ScrollBar, &QScrollBar::valueChanged, this, [this] { OnHScroll(false); });
    // The end of a drag or of a step, after the move itself.
    connect(ScrollBar, &QScrollBar::sliderReleased, this,
            [this] { QTimer::singleShot(0, this, [this] { OnHScroll(true); }); });
    // Clicks on the arrows or the track also end a scroll; the deferred call lets the value change
    // run first.
    connect(ScrollBar, &QScrollBar::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderMove)
            QTimer::singleShot(0, this, [this] { OnHScroll(true); });
    });
    // Direct, so the page redraws inside the viewer's own UpdateViewPort call.
    connect(Viewer, &ChartViewer::viewPortChanged, this, &ReportPage::OnViewPortChanged,
            Qt::DirectConnection);
    connect(ZoomIn, &CButtonST::clicked, this, &ReportPage::OnZoomIn);
    connect(ZoomOut, &CButtonST::clicked, this, &ReportPage::OnZoomOut);
    connect(SettingButton, &CButtonST::clicked, this, &ReportPage::OnSetting);
    // Redraw does nothing of its own.
    SetLanguageText();
}

ReportPage::~ReportPage() = default;

void ReportPage::SetLanguageText()
{
    ZoomIn->setText(text("ResultPage_Zoom_In"));
    ZoomOut->setText(text("ResultPage_Zoom_Out"));
    SettingButton->setText(text("ResultPage_Setting"));
    RedrawButton->setText(text("ResultPage_Redraw"));
    // Each stored bar composer runs again; bars written without one keep their text.
    for (std::size_t bar = 0; bar < m_barLabelTexts.size() && bar < std::size_t(BarLabels.size()); ++bar) {
        if (m_barLabelTexts[bar])
            BarLabels[qsizetype(bar)] = m_barLabelTexts[bar]();
    }
    // The chart is redrawn only when there are bars and ChartBusy is clear.
    if (!ChartBusy && BarCount > 0)
        UpdateViewPort(); // the chart's titles and bar labels
    if (m_languageCells.empty())
        return;
    for (const auto &[cell, compose] : m_languageCells) {
        const auto [column, row] = cell;
        Grid->SetCellText(column, row, compose());
        // A column title may need a wider column in the new language, and the test interval widens
        // the last column.
        if (row == kColumnTitleRow)
            widenToShowText(column, row, column);
        else if (row == kTestIntervalRow)
            widenToShowTestInterval();
    }
    Grid->RepaintAllParts();
}

QString ReportPage::text(const char *key)
{
    return languageText(key);
}

QString ReportPage::EndText(const QString &result, ResultEnd end)
{
    switch (end) {
    case ResultEnd::Stopped:
        // Each end mark's text takes the result in place of its %s.
        return text("Result_Stopped").replace(QStringLiteral("%s"), result);
    case ResultEnd::ConnectionLost:
        return text("Result_Connection_Lost").replace(QStringLiteral("%s"), result);
    case ResultEnd::Failed:
        return text("Result_Failed").replace(QStringLiteral("%s"), result);
    // A whole run shows the result unchanged.
    case ResultEnd::Whole:
        break;
    }
    return result;
}

QString ReportPage::format(const char *key, ...)
{
    // The language text is the printf pattern, so the arguments must match its conversions in
    // number and type.
    const QByteArray pattern = text(key).toUtf8();
    va_list arguments;
    va_start(arguments, key);
    const QString result = QString::vasprintf(pattern.constData(), arguments);
    va_end(arguments);
    return result;
}

void ReportPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOut();
    // The chart takes the new size.
    if (!ChartBusy && Viewer->GetChart())
        Viewer->UpdateViewPort(true, false);
}

void ReportPage::layOut()
{
    const QRect g = rect();
    GroupBox->setGeometry(g);
    const int right = g.x() + g.width();
    const int bottom = g.y() + g.height();
    // Setting and Redraw share their spots with Zoom In and Zoom Out.
    SettingButton->setGeometry(right - 195, g.y() + 10, kButtonWidth, kTallButtonHeight);
    ZoomIn->setGeometry(right - 195, g.y() + 10, kButtonWidth, kToggleHeight);
    RedrawButton->setGeometry(right - 98, g.y() + 10, kButtonWidth, kTallButtonHeight);
    ZoomOut->setGeometry(right - 98, g.y() + 10, kButtonWidth, kToggleHeight);
    // The scroll bar ends 200 pixels before the right edge, clear of the buttons; no width goes
    // below 0.
    ScrollBar->setGeometry(g.x() + 3, g.y() + 12, qMax(0, right - 200), 20);
    // Example: an 800 × 500 page at the origin gets a chart at (3,35) of 794 × 300, three fifths
    // of its height, and a grid from y 336, 164 pixels high.
    const QRect chart(g.x() + 3, g.y() + 35, qMax(0, right - 3 - (g.x() + 3)), 3 * (bottom - g.y()) / 5);
    ChartPlaceholder->setGeometry(chart);
    Viewer->setGeometry(chart);
    const int gridTop = chart.y() + chart.height() + 1;
    Grid->setGeometry(g.x(), gridTop, g.width(), qMax(0, bottom - gridTop));
}

QColor ReportPage::backgroundColor() const
{
    return palette().window().color();
}

const std::vector<UtPairFrame> &ReportPage::entries() const
{
    // Pages from FilterPage on, and any page before a run state exists, get no entries; the static
    // empty list keeps the returned reference valid.
    if (!g_RunState || m_index >= FilterPage)
        return kNoEntries;
    // The rate pages' indexes are their tests' indexes.
    return g_RunState->PairFrameLists[std::size_t(m_index)];
}

int ReportPage::hostsOfEntries() const
{
    if (!m_plan)
        return 0;
    int bars = 0;
    for (const UtPairFrame &entry : entries()) {
        // PairNo is 1-based; a PairNo of 0 wraps to the largest size_t and fails the bound, so it
        // adds nothing.
        const std::size_t pair = std::size_t(entry.PairNo) - 1;
        // Each entry of a known pair adds its pair's num_of_destmember.
        if (pair < m_plan->TestPairs.size())
            bars += m_plan->TestPairs[pair].num_of_destmember;
    }
    return bars;
}

void ReportPage::InitChartViewPort()
{
    // The series and labels are sized here, before FormatBarLabel fills them and before the viewer
    // draws.
    BarCount = CountBars();
    ResizeSeries(BarCount);
    // Every bar starts with an empty label and no composer, so no label of an earlier run remains.
    BarLabels = QStringList();
    for (int bar = 0; bar < BarCount; ++bar)
        BarLabels << QString();
    m_barLabelTexts.assign(std::size_t(BarCount), nullptr);
    BarsInView = BarCount > kMaxBarsInView ? kMaxBarsInView : BarCount;
    // With no bar the whole (empty) chart is in view.
    const double width = BarCount > 0 ? BarsInView / BarCount : 1.0;
    Viewer->setZoomInWidthLimit(width);
    Viewer->setViewPortWidth(width);
    Viewer->setViewPortLeft(0);
    // Clearing ChartBusy lets scrolling and relabelling act on the new chart.
    ChartBusy = false;
    FormatBarLabel();
    Viewer->UpdateViewPort(true, false);
}

void ReportPage::ScrollViewPort(std::uint32_t step)
{
    const double bars = BarCount;
    // The view port's fractions become bar numbers, rounded to the nearest bar.
    const auto left = std::int64_t(Viewer->getViewPortLeft() * bars + 0.5);
    const auto right = left + std::int64_t(Viewer->getViewPortWidth() * bars + 0.5);
    const std::int64_t stepStart = std::int64_t(step) * ReceiverTotal;
    // The view jumps only when it starts before the step's first bar and ends before the step's
    // last: with ReceiverTotal 4 and step 3 the step starts at bar 12, and a view from bar 5 to
    // bar 10 of 40 moves its left to 12 / 40 = 0.3.
    if (BarCount > 0 && left < stepStart && right < stepStart + std::int64_t(ReceiverTotal)) {
        Viewer->setViewPortLeft(double(stepStart) / bars);
        Viewer->UpdateViewPort(false, false);
    }
}

void ReportPage::UpdateViewPort()
{
    Viewer->UpdateViewPort(true, true);
}

void ReportPage::setScrollInfo()
{
    const double width = Viewer->getViewPortWidth();
    // The page step is the view port's share of kScrollRange, rounded up: a width of 0.25 takes a
    // quarter of it.
    const int page = int(std::ceil(width * kScrollRange));
    // Blocked so setting the range and value fires no valueChanged that would move the view port
    // back.
    const QSignalBlocker quiet(ScrollBar);
    // Qt's maximum leaves out the page.
    ScrollBar->setRange(0, kScrollRange - page);
    ScrollBar->setPageStep(page);
    // An arrow click moves a tenth of a page, at least 1.
    ScrollBar->setSingleStep(page > 10 ? page / 10 : 1);
    ScrollBar->setValue(int(Viewer->getViewPortLeft() * kScrollRange + 0.5));
}

void ReportPage::OnViewPortChanged()
{
    // The scroll bar works only while part of the chart is hidden.
    const bool partial = Viewer->getViewPortWidth() < 1.0;
    ScrollBar->setEnabled(partial);
    if (partial)
        setScrollInfo();
    if (Viewer->NeedUpdateChart())
        DrawChart();
    // An image map is set only when the viewer has no handler yet.
    if (Viewer->NeedUpdateImageMap() && !Viewer->GetImageMapHandler()) {
        if (XYChart *chart = Viewer->GetChart())
            Viewer->SetImageMap(chart->imageMap(QString::fromLatin1(kBarTip)));
    }
}

void ReportPage::OnHScroll(bool endScroll)
{
    // Scroll events during a chart rebuild are dropped.
    if (ChartBusy)
        return;
    if (endScroll) {
        // The end of a scroll only updates the viewer with the flags false and true; the position
        // was already taken by the live moves.
        Viewer->UpdateViewPort(false, true);
        return;
    }
    Viewer->setViewPortLeft(double(ScrollBar->value()) / kScrollRange);
    Viewer->UpdateViewPort(true, false);
}

void ReportPage::OnZoomIn()
{
    // The two zoom toggles exclude each other; unchecking either returns the mouse to its default
    // use.
    if (ZoomIn->GetCheck()) {
        ZoomOut->SetCheck(0);
        Viewer->SetMouseUsage(ChartViewer::MouseUsageZoomIn);
    } else {
        Viewer->SetMouseUsage(ChartViewer::MouseUsageDefault);
    }
}

void ReportPage::OnZoomOut()
{
    if (ZoomOut->GetCheck()) {
        ZoomIn->SetCheck(0);
        Viewer->SetMouseUsage(ChartViewer::MouseUsageZoomOut);
    } else {
        Viewer->SetMouseUsage(ChartViewer::MouseUsageDefault);
    }
}

void ReportPage::OnSetting()
{
    // The cast rests on the static_assert at the end of the file, which keeps the page indexes
    // equal to the opener's.
    ChartSettingOpener::OnSetting(ChartSettingOpener::Page(m_index), FirstStep, this);
}

void ReportPage::StampTestTime(ResultEnd end)
{
    QString interval;
    // The interval cell already holds the start time and " -", so the end time is appended to it.
    Grid->GetCellTextTo(ValueColumn, kTestIntervalRow, interval);
    interval += reportTime(QDateTime::currentDateTime());
    // The cell becomes a language cell, so its end mark follows the language.
    writeLanguageText(ValueColumn, kTestIntervalRow, [interval, end] { return EndText(interval, end); });
    widenToShowTestInterval();
    Grid->RepaintAllParts();
}

void ReportPage::SetCell(int row, int column, const QString &text)
{
    // Cells outside the grid are ignored.
    if (row < 0 || column < 0 || row >= Grid->GetRowCount() || column >= Grid->GetColumnCount())
        return;
    // A plain figure drops any language binding, so a later change of language no longer rewrites
    // the cell.
    m_languageCells.erase({column, row});
    Grid->SetCellText(column, row, text);
    Grid->RepaintCell(column, row);
}

QString ReportPage::Cell(int row, int column) const
{
    QString text;
    if (row >= 0 && column >= 0 && row < Grid->GetRowCount() && column < Grid->GetColumnCount())
        Grid->GetCellTextTo(column, row, text);
    return text;
}

void ReportPage::MarkResultCell(int row, int column, ResultEnd end)
{
    if (row < 0 || column < 0 || row >= Grid->GetRowCount() || column >= Grid->GetColumnCount())
        return;
    // A label ("NA") goes on following the language under its mark.
    const auto language = m_languageCells.find({column, row});
    // Otherwise the cell's current text is frozen into the composer.
    std::function<QString()> result =
        language != m_languageCells.end()
            ? language->second
            : std::function<QString()>([figure = Cell(row, column)] { return figure; });
    writeLanguageText(column, row, [result, end] { return EndText(result(), end); });
    // The marked text can be longer than the figure, so its column widens to show it.
    widenToShowText(column, row, column);
    Grid->RepaintAllParts();
}

ReportPage::KeptCell ReportPage::KeepCell(int row, int column) const
{
    // The snapshot holds both the shown text and any composer, so RestoreCell can put a language
    // label back as a label.
    const auto language = m_languageCells.find({column, row});
    return {row, column, Cell(row, column),
            language != m_languageCells.end() ? language->second : std::function<QString()>()};
}

void ReportPage::RestoreCell(const KeptCell &kept)
{
    // A cell without a composer comes back as plain text, which also drops any binding written
    // since.
    if (!kept.compose) {
        SetCell(kept.row, kept.column, kept.text);
        return;
    }
    if (kept.row < 0 || kept.column < 0 || kept.row >= Grid->GetRowCount() ||
        kept.column >= Grid->GetColumnCount())
        return;
    writeLanguageText(kept.column, kept.row, kept.compose);
    Grid->RepaintCell(kept.column, kept.row);
}

// ---- Charts ----

QStringList ReportPage::barLabels(int first, int count) const
{
    QStringList labels;
    // Bars past BarLabels get empty labels, so the list has one entry per bar asked for.
    for (int bar = first; bar < first + count; ++bar)
        labels << (bar < BarLabels.size() ? BarLabels[bar] : QString());
    return labels;
}

void ReportPage::setBarLabel(int bar, std::function<QString()> compose)
{
    // A bar outside either list is ignored, and its composer is not run.
    if (bar < 0 || bar >= BarLabels.size() || std::size_t(bar) >= m_barLabelTexts.size())
        return;
    // The composer runs now for the current language and is kept for SetLanguageText.
    BarLabels[bar] = compose();
    m_barLabelTexts[std::size_t(bar)] = std::move(compose);
}

QStringList ReportPage::axisLabels(int first, int count) const
{
    // Every step-th bar is labelled; the float 0.8 is the chart's own rounding. At least every bar
    // when fewer bars are shown than fit the view.
    const double inView = BarsInView > 0 ? BarsInView : 1.0;
    const int step = qMax(1, int(count / inView + 0.8f));
    QStringList labels = barLabels(first, count);
    // Example: 60 bars shown with 20 in view give int(3 + 0.8) = 3, so bars 0, 3, 6 and so on keep
    // their labels and the rest show "-"; 10 bars give int(0.5 + 0.8) = 1.
    for (int bar = 0; bar < labels.size(); ++bar) {
        if (bar % step != 0)
            labels[bar] = QStringLiteral("-");
    }
    return labels;
}

std::vector<double> ReportPage::slice(const std::vector<double> &series, int first, int count)
{
    std::vector<double> values;
    // Bars outside the series give 0.0, so the data set has one value per bar asked for.
    for (int bar = first; bar < first + count; ++bar)
        values.push_back(bar >= 0 && std::size_t(bar) < series.size() ? series[std::size_t(bar)] : 0.0);
    return values;
}

std::unique_ptr<XYChart> ReportPage::chartFrame(int width, int height, int plotWidthLess, int legendX,
                                                const char *titleKey, const char *yTitleKey) const
{
    auto chart =
        std::make_unique<XYChart>(width, height, ChartColor::kBackground, ChartColor::kTransparent, 0);
    chart->setBackground(ChartColor::linearGradient(0, 0, 0, height, 0xE1F3F6, 0xD2D6DF),
                         ChartColor::kTransparent, 1);
    // The page's own background colour outside the rounded corners.
    chart->setRoundedFrame(ChartColor(int(backgroundColor().rgb() & 0xFFFFFF)), 10);
    const ChartColor grid = ChartColor::dashLine(0xAAAAAA, 0x0202);
    // The plot area starts at (70,40); its width is the chart width less plotWidthLess and its
    // height the chart height less 120.
    chart->setPlotArea(70, 40, width - plotWidthLess, height - 120,
                       ChartColor::linearGradient(70, 40, 60, height - 80, 0xB3C3D9, 0xDFE8F2),
                       ChartColor::kNone, ChartColor::kTransparent, grid, grid);
    chart
        ->addTitle(text(titleKey), QStringLiteral("timesbi.ttf"), 15, ChartColor::kText,
                   ChartColor::kTransparent, ChartColor::kTransparent)
        .setBackground(0xCAD3E1, 0x000000, ChartEffect::glassEffect(3, 8, 5));
    chart->xAxis().setTitle(text("ResultPage_Axis_Rx_Ports"), QString(), 8);
    chart->yAxis().setTitle(text(yTitleKey), QString(), 8);
    chart->xAxis().setWidth(2);
    chart->yAxis().setWidth(2);
    chart->yAxis().setMargin(20, 0);
    chart->xAxis().setTickOffset(0.5);
    // The legend sits at legendX, 50 pixels down.
    addLegend(*chart, legendX);
    return chart;
}

LegendBox &ReportPage::addLegend(XYChart &chart, int x)
{
    LegendBox &legend = chart.addLegend(x, 50, 0, QStringLiteral("arialbi.ttf"), 8);
    legend.setAlignment(TextBox::Top);
    // Each key shows its data group's and data set's names.
    legend.setText(QStringLiteral("{dataGroupName} {dataSetName}"));
    legend.setBackground(ChartColor::kTransparent, ChartColor::kTransparent);
    return legend;
}

BoxWhiskerLayer &ReportPage::addMarkers(XYChart &chart, const std::vector<double> &values, bool asMaximum,
                                        ChartColor color, int lineWidth, const char *tipKey)
{
    // The values go in the third argument when asMaximum, else in the fourth, with every other
    // series empty.
    BoxWhiskerLayer &layer =
        asMaximum ? chart.addBoxWhiskerLayer({}, {}, values, {}, {}, ChartColor::kTransparent, color, color)
                  : chart.addBoxWhiskerLayer({}, {}, {}, values, {}, ChartColor::kTransparent, color, color);
    layer.setLineWidth(lineWidth);
    layer.setDataGap(0.1);
    // Each marker's tip is the key's text in a title attribute of the image map.
    layer.setHTMLImageMap(QStringLiteral("title='%1'").arg(text(tipKey)));
    return layer;
}

QString ReportPage::portText(const UtPortId &id)
{
    // Port ids print as "(CID,BID,PID)".
    return QString::asprintf("(%d,%d,%d)", int(id.CID), int(id.BID), int(id.PID));
}

QString ReportPage::groupText(std::uint8_t pair) const
{
    // pair is 1-based; 0, a pair past the plan's list or a page without a plan give an empty text.
    if (!m_plan || pair == 0 || pair > m_plan->TestPairs.size())
        return QString();
    const std::uint8_t *ip = m_plan->TestPairs[pair - 1].GroupIP;
    // The four GroupIP bytes print in dotted form.
    return QString::asprintf("%d.%d.%d.%d", ip[0], ip[1], ip[2], ip[3]);
}

void ReportPage::DrawChart()
{
    const int bars = BarCount;
    // Example: 40 bars, a left of 0.25 and a width of 0.5 give first 10 and count 20; count is
    // trimmed so first + count never passes the bar count.
    const int first = qBound(0, int(Viewer->getViewPortLeft() * bars + 0.5), bars);
    int count = int(Viewer->getViewPortWidth() * bars + 0.5);
    if (first + count > bars)
        count = bars - first;
    // A page that was never shown has had no resize event yet.
    layOut();
    const QSize size = ChartPlaceholder->size();
    // Sizes are held at 1 pixel or more and the count at 0 or more.
    Viewer->SetChart(MakeChart(first, qMax(0, count), qMax(1, size.width()), qMax(1, size.height()), true));
}

QImage ReportPage::MakeChartImage(int width) const
{
    // An export image takes every bar at 280 pixels high, with no caption and no label field.
    return MakeChart(0, BarCount, qMax(1, width), 280, false)->render();
}

QByteArray ReportPage::MakeChartImageData() const
{
    // JPEG bytes of the whole chart at 800 × 280.
    return MakeChart(0, BarCount, 800, 280, false)->encode(XYChart::Jpeg);
}

// ---- Grid ----

void ReportPage::beginReportGrid(int rows, int columns, int defaultColumnWidth,
                                 const std::vector<std::pair<int, int>> &columnWidths)
{
    CUGGridInfo *sheet = Grid->CurrentSheet();
    sheet->m_defColWidth = defaultColumnWidth;
    sheet->m_defRowHeight = 20;
    // A negative row count, from a table too large to lay out, keeps the grid's current row count.
    if (rows >= 0)
        Grid->SetRowCount(rows);
    Grid->SetColumnCount(columns);
    for (const auto &[column, width] : columnWidths)
        Grid->ChangeColumnWidth(column, width);
    // Nothing of an earlier run survives.
    sheet->m_dataSource->ClearAllCells();
    // ChartFrameSize goes back to -1 with the cells.
    ChartFrameSize = -1;
    // The old cells' language bindings would otherwise rewrite the new table.
    m_languageCells.clear();
    // The loops start at -1 to take in the headings; every row above kColumnTitleRow gets the
    // header border and the white pen.
    for (int column = -1; column < columns; ++column) {
        for (int row = -1; row < kColumnTitleRow; ++row)
            setBorder(column, row, kHeaderBorder, &WhitePen);
    }
    Grid->SetSideHeadingWidth(0);
    Grid->SetTopHeadingHeight(0);
}

void ReportPage::setBorder(int column, int row, std::uint16_t style, const QPen *pen)
{
    CUGCell cell;
    // Read, change and write back, so the cell keeps its text and other properties.
    Grid->ReadCell(column, row, &cell);
    cell.m_borderStyle = style;
    cell.m_properties |= CellProp::BorderStyle;
    if (pen) {
        cell.m_borderPen = pen;
        cell.m_properties |= CellProp::BorderPen;
    }
    Grid->WriteCell(column, row, &cell);
}

void ReportPage::writeText(int column, int row, const QString &text, int lastRow)
{
    // Empty text leaves the cell's content as it is.
    if (!text.isEmpty())
        Grid->SetCellText(column, row, text);
    // A lastRow not greater than row writes a single cell.
    if (lastRow > row)
        Grid->JoinCellRange(column, row, column, lastRow);
}

void ReportPage::writeLanguageText(int column, int row, std::function<QString()> compose, int lastRow)
{
    writeText(column, row, compose(), lastRow);
    // The composer is kept after its first run so SetLanguageText can compose the cell again.
    m_languageCells[{column, row}] = std::move(compose);
}

void ReportPage::writeLabel(int column, int row, const char *key, int lastRow)
{
    // The key pointer is captured, so it must stay valid as long as the cell keeps its binding.
    writeLanguageText(
        column, row, [key] { return text(key); }, lastRow);
}

void ReportPage::writeHeaderRows(const char *titleKey, int valueColumn)
{
    const int last = Grid->GetColumnCount() - 1;
    const CIGMPTestPlan *testPlan = m_plan;
    writeLabel(0, 0, titleKey);
    // The title joins across every column and is centred; row 1 is a 10-pixel spacer joined the
    // same way.
    Grid->JoinCellRange(0, 0, last, 0);
    Grid->SetCellAlignment(0, 0, kAlignCentreBoth);
    Grid->ChangeRowHeight(1, 10);
    Grid->JoinCellRange(0, 1, last, 1);

    ValueColumn = valueColumn;
    // Without a plan the test time and frame size show 0.
    const unsigned seconds = testPlan ? testPlan->TestDuration : 0;
    // The values are in label order; the interval's value ends in " -" so StampTestTime can append
    // the end time.
    const QString values[] = {
        EngineHost::instance().testerName(),
        EngineHost::instance().dutName(),
        reportTime(QDateTime::currentDateTime()) + QStringLiteral(" -"),
        QString(), // the test time, in the language's words
        QString::asprintf("%u", unsigned(testPlan ? testPlan->FrameSize : 0)),
        // The plan keeps no load rate of its own until the first trial writes one.
        QString::asprintf("%u", 0u),
    };
    const char *const labels[] = {"ResultPage_Tester_Name",      "ResultPage_Device_Name",
                                  "ResultPage_Testing_Interval", "ResultPage_Test_Time",
                                  "ResultPage_Frame_Size",       "ResultPage_Load_Rate"};
    for (int i = 0; i < 6; ++i) {
        // Labels fill rows 2 to 7, joined from column 0 to valueColumn − 1 and right-aligned;
        // values join from valueColumn to the last column, left-aligned.
        const int row = 2 + i;
        writeLabel(0, row, labels[i]);
        writeText(valueColumn, row, values[i]);
        Grid->SetCellAlignment(0, row, kAlignRight);
        Grid->SetCellAlignment(valueColumn, row, kAlignLeft);
        Grid->JoinCellRange(0, row, valueColumn - 1, row);
        Grid->JoinCellRange(valueColumn, row, last, row);
    }
    // The test time is a language cell of its own, so its word for seconds follows the language.
    writeLanguageText(valueColumn, kTestTimeRow, [seconds] { return format("ResultPage_Secs", seconds); });
    // Rows 8 to 10 hold a rule of 151 '=', the summary label and a rule of 160 '-'.
    writeText(0, 8, QString(151, QLatin1Char('=')));
    Grid->JoinCellRange(0, 8, last, 8);
    writeLabel(0, 9, "ResultPage_Summary");
    Grid->JoinCellRange(0, 9, last, 9);
    writeText(0, 10, QString(160, QLatin1Char('-')));
    Grid->JoinCellRange(0, 10, last, 10);
    for (int column = 0; column <= last; ++column)
        Grid->SetCellAlignment(column, 10, kAlignLeft);
}

void ReportPage::writeColumnTitles(const std::vector<const char *> &titleKeys)
{
    // Only as many columns as there are keys get titles.
    for (int column = 0; column < int(titleKeys.size()); ++column) {
        writeLabel(column, kColumnTitleRow, titleKeys[std::size_t(column)]);
        setBorder(column, kColumnTitleRow, kTitleBorder, nullptr);
        // A title wider than its column widens the column: a centred title would lose both ends.
        widenToShowText(column, kColumnTitleRow, column);
    }
}

void ReportPage::widenToShowText(int column, int row, int lastColumn)
{
    CUGCell cell;
    // The cell type measures the composite cell, with the properties the cell inherits.
    Grid->GetCellComposite(column, row, &cell);
    QSize needed;
    Grid->GetCellTypeOfCell(column, row)->MeasureContent(&needed, &cell);
    int shown = 0;
    for (int c = column; c <= lastColumn; ++c)
        shown += Grid->GetColumnWidth(c);
    // Example: text needing 90 pixels plus the 2 of kTitleBorderWidth against 85 shown widens the
    // last column by 7; enough room changes nothing.
    const int missing = needed.width() + kTitleBorderWidth - shown;
    if (missing > 0)
        Grid->ChangeColumnWidth(lastColumn, Grid->GetColumnWidth(lastColumn) + missing);
}

void ReportPage::widenToShowTestInterval()
{
    // The end and its mark, the last words of the text, show whatever the language: the value cell
    // reaches to the last column, which widens to take it.
    if (ValueColumn >= 0 && ValueColumn < Grid->GetColumnCount())
        widenToShowText(ValueColumn, kTestIntervalRow, Grid->GetColumnCount() - 1);
}

void ReportPage::alignTable(int firstRow, int lastRow)
{
    for (int row = firstRow; row <= lastRow; ++row) {
        // Every column of each row from firstRow to lastRow is centred both ways; a lastRow below
        // firstRow changes nothing.
        for (int column = 0; column < Grid->GetColumnCount(); ++column)
            Grid->SetCellAlignment(column, row, kAlignCentreBoth);
    }
}

// OnSetting casts a page index to the opener's page type, which these equal values allow.
static_assert(int(ReportPage::MixClassPage) == ChartSettingOpener::MixClass &&
              int(ReportPage::FilterPage) == ChartSettingOpener::Filter &&
              int(ReportPage::PageCount) == ChartSettingOpener::PageCount);

#include "moc_ReportPage.cpp"
