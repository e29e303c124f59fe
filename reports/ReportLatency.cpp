/*
 * Reports the latency test, whose steps are the rates of each frame-size row from its initial to
 * its maximum rate. FillReportGrid lays out one table row per frame row, rate and host port, and
 * ResultRow gives the row of a step and host index in that layout. CollectResults copies the
 * current step's latency figures from the host ports into the matching records and resets the
 * plan's ChartScale from them. BuildChartArrays rounds them into the four series, taking the
 * store-and-forward average through CompensatedLatency, and MakeChart draws the two averages as
 * bars and the maximum and minimum as markers.
 */
#include "reports/ReportLatency.h"

#include "controls/grid/UGCtrl.h"
#include "engine/EngineUtils.h"
#include "engine/IGMPTestPlan.h"
#include "engine/LatencyRates.h"
#include "engine/Session.h"

#include <climits>

CReportLatency::CReportLatency(QWidget *parent) : ReportPage(LatencyPage, parent) {}

void CReportLatency::ResizeSeries(int count)
{
    for (std::vector<double> *series : {&AvgCtData, &AvgSfData, &MaxData, &MinData})
        series->assign(std::size_t(count), 0.0);
}

// Rounds half up to two places, then truncates toward zero: 1.236 becomes 1.241 × 100 = 124.1,
// then 124, then 1.24. Values whose hundredfold does not fit in 32 bits are outside its range.
double CReportLatency::TwoDecimals(double value)
{
    return std::int32_t((value + 0.005) * 100) / 100.0;
}

// The callback keeps every rate forEachRate hands it, in the order given, and returns true each
// time.
std::vector<double> CReportLatency::RowRates(const UtCustomFrame &row, double rateStep)
{
    std::vector<double> rates;
    forEachRate(row.InitialRate, rateStep, row.MaxRate, [&rates](std::uint32_t, double rate) {
        rates.push_back(rate);
        return true;
    });
    return rates;
}

int CReportLatency::ResultRow(std::uint32_t step, std::size_t hostIndex) const
{
    const std::uint64_t hosts = plan() ? plan()->HostPorts.size() : 0;
    // Example: with 4 host ports, step 2 and host index 1 give kFirstResultRow + 9.
    const std::uint64_t row = kFirstResultRow + std::uint64_t(step) * hosts + hostIndex;
    // A row past the grid's reach is no row: SetCell drops it.
    return row <= std::uint64_t(INT_MAX) ? int(row) : -1;
}

void CReportLatency::FillReportGrid()
{
    const CIGMPTestPlan *testPlan = plan();
    // In the Latency test MinRate holds the rate step; each frame-size row has its own initial and end rate.
    std::vector<std::vector<double>> rowRates;
    // steps counts the rate steps over all frame rows; the result-row total is that times the
    // host-port count.
    std::uint64_t steps = 0;
    for (const UtCustomFrame &frame : FrameRows) {
        rowRates.push_back(testPlan ? RowRates(frame, testPlan->MinRate) : std::vector<double>{});
        steps += rowRates.back().size();
    }
    const std::uint64_t hosts = testPlan ? testPlan->HostPorts.size() : 0;
    const std::uint64_t wanted = hosts * steps + kFirstResultRow;
    const int rows = wanted <= std::uint64_t(INT_MAX) ? int(wanted) : -1;
    beginReportGrid(rows, 9, 85, {{0, 100}, {1, 60}, {2, 80}, {3, 60}, {4, 80}, {5, 90}, {7, 130}, {8, 130}});
    writeHeaderRows("ResultPage_Grid_Title_Latency", 5);
    writeColumnTitles({"ResultPage_Col_Frame_Size", "ResultPage_Col_Rate", "ResultPage_Col_Rx_Port",
                       "ResultPage_Col_Test_Pair", "ResultPage_Col_Tx_Port", "ResultPage_Col_Group_Address",
                       "ResultPage_Col_IGMP_Version", "ResultPage_Col_CT", "ResultPage_Col_SF"});
    // The header and titles are still drawn when no result row can be.
    if (rows < 0 || hosts == 0 || steps == 0) {
        Grid->RepaintAllParts();
        return;
    }
    int row = kFirstResultRow;
    for (std::size_t frameRow = 0; frameRow < FrameRows.size(); ++frameRow) {
        const std::vector<double> &rates = rowRates[frameRow];
        // A row without a rate has no block.
        if (rates.empty())
            continue;
        // The frame size joins over all its rates and hosts: 3 rates and 4 hosts make 12 rows.
        writeText(0, row, QString::asprintf("%d", int(FrameRows[frameRow].FrameSize)),
                  row + int(hosts * rates.size()) - 1);
        for (const double rate : rates) {
            // Each rate joins over one row per host port.
            writeText(1, row, QString::asprintf("%.2f", rate), row + int(hosts) - 1);
            for (const UtTestPort &host : testPlan->HostPorts) {
                const UtPortRecord *record = g_Session.RecordOf(host);
                // A host port without a session record is taken as pair 0.
                const std::uint8_t pair = record ? record->HostPair : 0;
                writeText(2, row, portText(host.Id));
                writeText(3, row, QString::asprintf("%d", int(pair)));
                // The pair's first source port; none leaves the cell empty.
                for (const UtTestPort &source : testPlan->SourcePorts) {
                    const UtPortRecord *sourceRecord = g_Session.RecordOf(source);
                    if (sourceRecord && sourceRecord->SourcePair == pair) {
                        writeText(4, row, portText(source.Id));
                        break;
                    }
                }
                writeText(5, row, groupText(pair));
                writeText(6, row, QString::asprintf("V%d", int(testPlan->IgmpVersion)));
                for (int column = 0; column < 9; ++column)
                    setBorder(column, row, kDataBorder, nullptr);
                ++row;
            }
        }
    }
    alignTable(kColumnTitleRow, rows - 1);
    // Column 0 then gets kAlignCentre in place of the kAlignCentreBoth that alignTable gave it.
    for (int tableRow = kColumnTitleRow; tableRow < rows; ++tableRow)
        Grid->SetCellAlignment(0, tableRow, kAlignCentre);
    Grid->RepaintAllParts();
}

void CReportLatency::CollectResults()
{
    if (!plan())
        return;
    CIGMPTestPlan &testPlan = *plan();
    // The chart's scale: a tenth above the largest latency of the step.
    testPlan.ChartScale = 0;
    // Records of other steps keep their values.
    for (UtLatencyResult &result : Records) {
        if (result.Step != CurrentStep)
            continue;
        std::uint32_t slot = 0;
        for (const UtTestPort &host : testPlan.HostPorts) {
            if (!IsHostOfPair(host, result.PairNo) || slot >= result.HostCount)
                continue;
            result.MaxLatency[slot] = host.LatencyMax;
            // A zero LatencyCount leaves the sum itself as the average.
            result.AvgLatency[slot] =
                host.LatencyCount ? host.LatencySum / host.LatencyCount : host.LatencySum;
            result.MinLatency[slot] = host.LatencyMin;
            ++slot;
            // The scale follows the largest maximum seen: maxima of 50 and 80 leave 80 + 8 = 88.
            // Because of the reset above, a step with no matching host leaves ChartScale at 0.
            if (double(testPlan.ChartScale) < host.LatencyMax)
                testPlan.ChartScale = std::uint64_t(host.LatencyMax + host.LatencyMax / 10);
        }
    }
}

void CReportLatency::BuildChartArrays()
{
    if (!plan())
        return;
    const CIGMPTestPlan &testPlan = *plan();
    std::size_t bar = 0;
    for (const UtLatencyResult &result : Records) {
        // The pair's host ports in host-port order give each bar's compensation.
        std::vector<const UtTestPort *> hosts;
        for (const UtTestPort &host : testPlan.HostPorts) {
            if (IsHostOfPair(host, result.PairNo))
                hosts.push_back(&host);
        }
        for (std::uint32_t slot = 0; slot < result.HostCount && bar < AvgCtData.size(); ++slot, ++bar) {
            const double average = result.AvgLatency[slot];
            AvgCtData[bar] = TwoDecimals(average);
            // Slots past the pair's host ports fall back to the uncompensated average.
            AvgSfData[bar] = slot < hosts.size() ? TwoDecimals(CompensatedLatency(*hosts[slot], average))
                                                 : TwoDecimals(average);
            // Every series goes through TwoDecimals, so the chart shows at most two decimal
            // places.
            MaxData[bar] = TwoDecimals(result.MaxLatency[slot]);
            MinData[bar] = TwoDecimals(result.MinLatency[slot]);
        }
    }
}

void CReportLatency::FormatBarLabel()
{
    if (!plan())
        return;
    const std::vector<UtPairFrame> &steps = entries();
    int bar = 0;
    // No range check here: each paired entry labels every host port of its pair.
    for (std::size_t i = 0; i < steps.size() && i < Records.size(); ++i) {
        for (const UtTestPort &host : plan()->HostPorts) {
            if (!IsHostOfPair(host, steps[i].PairNo) || bar >= BarLabels.size())
                continue;
            const UtPortId id = host.Id;
            const int frameSize = steps[i].FrameSize;
            const int pairNo = steps[i].PairNo;
            // The record's rate is captured by value, so a later relabelling uses the rate of that
            // record.
            setBarLabel(bar++, [id, frameSize, pairNo, rate = Records[i].Rate] {
                return format("ResultPage_Label_Latency", int(id.CID), int(id.BID), int(id.PID), frameSize,
                              pairNo, rate);
            });
        }
    }
}

std::unique_ptr<XYChart> CReportLatency::MakeChart(int first, int count, int width, int height,
                                                   bool onScreen) const
{
    // The plot width is the chart width less 160, and the legend with its extra keys sits at width
    // − 50.
    std::unique_ptr<XYChart> chart = chartFrame(
        width, height, 160, width - 50, "ResultPage_Chart_Title_Latency", "ResultPage_Axis_Rx_Latency");
    chart->xAxis().setLabels(axisLabels(first, count)).setFontAngle(30);
    BarLayer &bars = chart->addBarLayer(4);
    bars.addDataSet(slice(AvgCtData, first, count), 0xFF8080, text("ResultPage_Set_Avg_CT"));
    bars.addDataSet(slice(AvgSfData, first, count), 0xC20061, text("ResultPage_Set_Avg_SF"));
    bars.setBorderColor(ChartColor::kTransparent, ChartEffect::softLighting(8, 4));
    addMarkers(*chart, slice(MaxData, first, count), true, 0x00AA00, 3, "ResultPage_Tip_Max_Latency");
    // false puts these values in the minimum slot of addMarkers, the maxima above in the maximum
    // slot.
    addMarkers(*chart, slice(MinData, first, count), false, 0x3D9EFF, 2, "ResultPage_Tip_Min_Latency");
    // The legend names the two markers in colours of their own.
    LegendBox &legend = addLegend(*chart, width - 50);
    legend.addKey(text("ResultPage_Key_Max_Latency"), 0x72220E, 2);
    legend.addKey(text("ResultPage_Key_Min_Latency"), 0x3D9EFF, 2);
    if (onScreen)
        chart->addExtraField(barLabels(first, count));
    return chart;
}

#include "moc_ReportLatency.cpp"
