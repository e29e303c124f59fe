/*
 * Reports a test that steps through a range of counts, from firstCount() to lastCount() as a
 * subclass gives them, for each frame-size row and source port. FillReportGrid lays out one table
 * row per frame row, count and source port. CollectResults writes the current count's receive
 * rates into the matching records from the host ports' counters. BuildChartArrays then flattens
 * those records into MeasuredData and ExpectedData, which ResizeSeries must first size to the bar
 * count, and MakeChart draws a slice of them with FormatBarLabel's labels. The Style passed in
 * holds the subclass's text keys and layout numbers.
 */
#include "reports/ReportCountPage.h"

#include "controls/grid/UGCtrl.h"
#include "engine/IGMPTestPlan.h"
#include "engine/Session.h"

#include <algorithm>
#include <climits>

ReportCountPage::ReportCountPage(PageIndex index, const Style &style, QWidget *parent)
    : ReportPage(index, parent), m_style(style)
{
}

// Both series get one zeroed entry per bar; BuildChartArrays writes only up to this size, so bars
// beyond it keep 0.
void ReportCountPage::ResizeSeries(int count)
{
    MeasuredData.assign(std::size_t(count), 0.0);
    ExpectedData.assign(std::size_t(count), 0.0);
}

void ReportCountPage::FillReportGrid()
{
    const CIGMPTestPlan *testPlan = plan();
    const std::uint64_t sources = testPlan ? testPlan->SourcePorts.size() : 0;
    const std::uint32_t first = firstCount();
    const std::uint32_t last = lastCount();
    // An inverted range gives no counts. With first 1 and last 4 there are 4 counts; the sum is
    // done in 64 bits, so even the range 0 to UINT32_MAX does not wrap.
    const std::uint64_t counts = last >= first ? std::uint64_t(last) - first + 1 : 0;
    // Example: 2 source ports, 3 frame rows and 4 counts want 2 × 3 × 4 = 24 result rows below the
    // kFirstResultRow header rows.
    const std::uint64_t wanted = sources * FrameRows.size() * counts + kFirstResultRow;
    // A table past the grid's reach is not laid out.
    const int rows = wanted <= std::uint64_t(INT_MAX) ? int(wanted) : -1;
    beginReportGrid(rows, 8, 85, {{0, m_style.firstColumnWidth}, {6, 100}, {7, 120}});
    writeHeaderRows(m_style.gridTitleKey, 4);
    writeColumnTitles({"ResultPage_Col_Frame_Size", "ResultPage_Col_Resolution",
                       "ResultPage_Col_IGMP_Version", m_style.countTitleKey, "ResultPage_Col_Test_Pair",
                       "ResultPage_Col_Tx_Port", m_style.groupTitleKey, "ResultPage_Col_Last_Pass_Rate"});
    // The header and column titles are still drawn when no result row can be, so the page shows an
    // empty table.
    if (rows < 0 || sources == 0 || counts == 0) {
        Grid->RepaintAllParts();
        return;
    }
    int row = kFirstResultRow;
    for (const UtCustomFrame &frame : FrameRows) {
        // The frame row's first three columns join over all its count and source rows: with 2
        // sources and 4 counts, 8 rows.
        const int frameLast = row + int(sources * counts) - 1;
        writeText(0, row, QString::asprintf("%d", int(frame.FrameSize)), frameLast);
        writeText(1, row, QString::asprintf("%.2f", frame.Resolution), frameLast);
        writeText(2, row, QString::asprintf("V%d", int(testPlan->IgmpVersion)), frameLast);
        for (std::uint64_t count = first; count <= last; ++count) {
            // The count cell and the pass-rate label span one row per source port.
            const int countLast = row + int(sources) - 1;
            writeText(3, row, QString::asprintf("%llu", static_cast<unsigned long long>(count)), countLast);
            // The pass-rate cell is a language label, so it follows a change of language until a
            // result is written over it.
            writeLabel(kPassedRateColumn, row, "ResultPage_NA", countLast);
            for (const UtTestPort &source : testPlan->SourcePorts) {
                const UtPortRecord *record = g_Session.RecordOf(source);
                // A source port without a session record shows pair 0, for which groupText gives
                // an empty address.
                const std::uint8_t pair = record ? record->SourcePair : 0;
                writeText(4, row, QString::asprintf("%d", int(pair)));
                writeText(5, row, portText(source.Id));
                writeText(6, row, groupText(pair));
                for (int column = 0; column < 8; ++column)
                    setBorder(column, row, kDataBorder, nullptr);
                ++row;
            }
        }
    }
    alignTable(kColumnTitleRow, rows - 1);
    Grid->RepaintAllParts();
}

// Numbers the steps frame row by frame row: with counts 1 to 10, frame row 2 and count 4 give 2 ×
// 10 + 3 = 23. An empty range or a count below the first gives 0, and a step past UINT32_MAX is
// held at UINT32_MAX.
std::uint32_t ReportCountPage::StepOf(std::uint32_t frameRow, std::uint32_t count) const
{
    const std::uint32_t first = firstCount();
    const std::uint32_t last = lastCount();
    if (last < first || count < first)
        return 0;
    const std::uint64_t step = std::uint64_t(frameRow) * (std::uint64_t(last) - first + 1) + (count - first);
    return std::uint32_t(std::min<std::uint64_t>(step, UINT32_MAX));
}

void ReportCountPage::CollectResults()
{
    if (!plan())
        return;
    const CIGMPTestPlan &testPlan = *plan();
    const std::uint64_t seconds = testPlan.TestDuration;
    // What the source sends at the row's maximum load.
    const auto expected = std::uint64_t(testPlan.MaxRate / 100 * double(testPlan.ChartScale));
    for (UtAggregateResult &result : Records) {
        // Only the records of the plan's current frame size and of CurrentCount are filled; the
        // others keep their values.
        if (result.FrameSize != testPlan.FrameSize || result.StepCount != CurrentCount)
            continue;
        // slot numbers the pair's host ports in host-port order and stops at the record's
        // HostCount, so a record never gets more rates than it holds.
        std::uint32_t slot = 0;
        for (const UtTestPort &host : testPlan.HostPorts) {
            if (!IsHostOfPair(host, result.PairNo) || slot >= result.HostCount)
                continue;
            // Rates are whole frames per second of the test duration; a zero duration gives 0
            // instead of a division by zero.
            result.RxRate[slot] = seconds ? host.RxTotal / seconds : 0;
            // Every slot gets the same truncated expected rate: a MaxRate of 50 and a ChartScale
            // of 1000 give 500.
            result.ExpectedRate[slot] = expected;
            ++slot;
        }
    }
}

void ReportCountPage::BuildChartArrays()
{
    // Bars follow record order and, within a record, slot order; the series size caps the total.
    std::size_t bar = 0;
    for (const UtAggregateResult &result : Records) {
        for (std::uint32_t slot = 0; slot < result.HostCount && bar < MeasuredData.size(); ++slot, ++bar) {
            MeasuredData[bar] = double(result.RxRate[slot]);
            ExpectedData[bar] = double(result.ExpectedRate[slot]);
        }
    }
}

void ReportCountPage::FormatBarLabel()
{
    if (!plan())
        return;
    const std::vector<UtPairFrame> &steps = entries();
    int bar = 0;
    // entries() and Records are paired by index, only as far as the shorter of the two reaches.
    for (std::size_t i = 0; i < steps.size() && i < Records.size(); ++i) {
        // Only a count of the test's range has bars of its own.
        const std::uint32_t count = Records[i].StepCount;
        if (count < firstCount() || count > lastCount())
            continue;
        for (const UtTestPort &host : plan()->HostPorts) {
            // bar grows only for a host port of the entry's pair, so label numbers follow the
            // slots.
            if (!IsHostOfPair(host, steps[i].PairNo) || bar >= BarLabels.size())
                continue;
            const UtPortId id = host.Id;
            const int frameSize = steps[i].FrameSize;
            const int pairNo = steps[i].PairNo;
            // The composer captures plain values, not the record, and is kept so SetLanguageText
            // can rebuild the label in a new language.
            setBarLabel(bar++, [key = m_style.labelKey, id, frameSize, pairNo, count] {
                return format(key, int(id.CID), int(id.BID), int(id.PID), frameSize, pairNo, int(count));
            });
        }
    }
}

std::unique_ptr<XYChart> ReportCountPage::MakeChart(int first, int count, int width, int height,
                                                    bool onScreen) const
{
    std::unique_ptr<XYChart> chart =
        chartFrame(width, height, 150, width - 37, m_style.chartTitleKey, "ResultPage_Axis_Rx_Packets");
    chart->xAxis().setLabels(axisLabels(first, count)).setFontAngle(m_style.labelAngle);
    BarLayer &bars = chart->addBarLayer(4);
    bars.addDataSet(slice(MeasuredData, first, count), 0xFF8080, text("ResultPage_Set_Total"));
    bars.setBorderColor(ChartColor::kTransparent, ChartEffect::softLighting(8, 4));
    if (onScreen) {
        // A count of 0 or 1 takes the singular caption.
        const char *captionKey = CurrentCount <= 1 ? m_style.singularCaptionKey : m_style.captionKey;
        TextBox &caption = chart->addText(width / 2, 80,
                                          QStringLiteral("<*font=arialbd.ttf,size=10,color=000000*>") +
                                              format(captionKey, int(CurrentCount)),
                                          QString(), 8, ChartColor::kText, TextBox::TopLeft);
        caption.setAlignment(TextBox::TopRight);
    }
    addMarkers(*chart, slice(ExpectedData, first, count), true, 0x00AA00, 3, "ResultPage_Tip_Expected");
    // Bar labels go in an extra field only for the on-screen chart; exported images have none.
    if (onScreen)
        chart->addExtraField(barLabels(first, count));
    return chart;
}

#include "moc_ReportCountPage.cpp"
