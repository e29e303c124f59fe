/*
 * Reports the source-filter test: one bar and one table row per group address and host port. The
 * group addresses come from the engine host's source-filter list on each call, so the bar count,
 * the table and the labels follow that list as it stands at the time. CollectResults copies one
 * group's host counters and a reference frame count into Records[group]. BuildChartArrays flattens
 * the records into the total, multicast and reference series, and MakeChart draws the total and
 * multicast bars with the reference as markers.
 */
#include "reports/ReportFilter.h"

#include "controls/grid/UGCtrl.h"
#include "engine/EngineHost.h"
#include "engine/EngineUtils.h"
#include "engine/IGMPTestPlan.h"
#include "ports/PortCheckGrid.h"

#include <climits>

namespace {

// The pair selector's row parameter: a check box.
constexpr int kGroupRowStyle = 0x1000;

} // namespace

CReportFilter::CReportFilter(QWidget *parent) : ReportPage(FilterPage, parent) {}

QStringList CReportFilter::groups()
{
    return EngineHost::instance().sourceFilterGroups();
}

// Cuts a label before its first dash, dropping the dash and the character before it: "(1,2,3) -x"
// has its dash at 8 and gives "(1,2,3)". A label with no dash, or one that starts with a dash,
// comes back whole.
QString CReportFilter::RxPortText(const QString &label)
{
    const qsizetype dash = label.indexOf(QLatin1Char('-'));
    return dash > 0 ? label.left(dash - 1) : label;
}

void CReportFilter::ResizeSeries(int count)
{
    for (std::vector<double> *series : {&TotalData, &MulticastData, &ReferenceData})
        series->assign(std::size_t(count), 0.0);
}

int CReportFilter::CountBars() const
{
    // Example: 3 groups and 4 host ports give 12 bars; a product past INT_MAX gives no bars.
    const std::uint64_t bars = std::uint64_t(groups().size()) * (plan() ? plan()->HostPorts.size() : 0);
    return bars <= std::uint64_t(INT_MAX) ? int(bars) : 0;
}

void CReportFilter::FillReportGrid()
{
    const CIGMPTestPlan *testPlan = plan();
    const QStringList groupTexts = groups();
    const int hosts = testPlan ? int(testPlan->HostPorts.size()) : 0;
    // Each group takes one row per host port, so the group's shared cells join over hosts rows.
    const int rows = int(groupTexts.size()) * hosts + kFirstResultRow;
    beginReportGrid(rows, 6, 150, {{0, 100}, {1, 100}, {2, 120}, {3, 100}, {5, 100}});
    writeHeaderRows("ResultPage_Grid_Title_Filter", 3);
    writeColumnTitles({"ResultPage_Col_Group_Index", "ResultPage_Col_Group_Address",
                       "ResultPage_Col_Source_Port_Number", "ResultPage_Col_IGMP_Version",
                       "ResultPage_Col_Rx_Port", "ResultPage_Col_Test_Result"});
    // With no host port the loop is skipped and the table has only its header.
    for (int group = 0; group < groupTexts.size() && hosts > 0; ++group) {
        const int first = kFirstResultRow + group * hosts;
        const int last = first + hosts - 1;
        writeText(0, first, QString::asprintf("%d", group + 1), last);
        writeText(1, first, groupTexts[group], last);
        // The source-port column shows how many source ports the plan has, the same figure for
        // every group.
        writeText(2, first, QString::asprintf("%d", int(testPlan->SourcePorts.size())), last);
        writeText(3, first, QString::asprintf("V%d", int(testPlan->IgmpVersion)), last);
        writeLabel(kVerdictColumn, first, "ResultPage_Not_Available", last);
        for (int host = 0; host < hosts; ++host) {
            const UtTestPort &port = testPlan->HostPorts[std::size_t(host)];
            QString label;
            // The label FormatPortLabel makes is used when it succeeds; otherwise the bare
            // "(CID,BID,PID)" text.
            if (!FormatPortLabel({port.Id, port.TYPE}, label))
                label = portText(port.Id);
            writeText(4, first + host, RxPortText(label));
            for (int column = 0; column < 6; ++column)
                setBorder(column, first + host, kDataBorder, nullptr);
        }
    }
    alignTable(kColumnTitleRow, rows - 1);
    Grid->RepaintAllParts();
}

void CReportFilter::AddGroupRow(std::uint32_t group)
{
    // The selector gets a row only where one fits: at the top while the page has no group, else at the
    // row after the groups, which lies past the end of the emptied selector.
    const int count = int(groups().size());
    PairSel->AddRow(count == 0 ? 0 : count, format("ResultPage_Group_Row", unsigned(group)),
                    count == 0 ? 1 : 0, nullptr, kGroupRowStyle);
}

void CReportFilter::CollectResults(std::uint32_t group)
{
    // A group index past the records is ignored.
    if (!plan() || group >= Records.size())
        return;
    const CIGMPTestPlan &testPlan = *plan();
    UtSourceFilterResult &result = Records[group];
    // The frames the sources together send at the run's load during the test.
    const double sent = testPlan.MaxRate / 100 * double(testPlan.ChartScale) * double(testPlan.TestDuration) *
                        double(testPlan.SourcePorts.size());
    // Example: a MaxRate of 50, a ChartScale of 1000, 10 seconds and 2 sources give 50 / 100 ×
    // 1000 × 10 × 2 = 10000 frames. A product of zero or less, such as with a zero duration, gives
    // 0.
    const auto reference = sent > 0 ? std::uint64_t(sent) : 0;
    // Host ports and the record's slots are matched by position, up to the fewer of the two; the
    // counters are copied as totals, not rates.
    for (std::size_t host = 0; host < testPlan.HostPorts.size() && host < result.HostCount; ++host) {
        result.RxTotal[host] = testPlan.HostPorts[host].RxTotal;
        result.RxMulticast[host] = testPlan.HostPorts[host].RxMulticast;
        result.RxReference[host] = reference;
    }
}

void CReportFilter::BuildChartArrays()
{
    std::size_t bar = 0;
    for (const UtSourceFilterResult &result : Records) {
        // Bars run record by record, each adding HostCount bars, up to the series size.
        for (std::uint32_t host = 0; host < result.HostCount && bar < TotalData.size(); ++host, ++bar) {
            TotalData[bar] = double(result.RxTotal[host]);
            MulticastData[bar] = double(result.RxMulticast[host]);
            ReferenceData[bar] = double(result.RxReference[host]);
        }
    }
}

void CReportFilter::FormatBarLabel()
{
    if (!plan())
        return;
    int bar = 0;
    for (const QString &group : groups()) {
        for (const UtTestPort &host : plan()->HostPorts) {
            // Labelling stops outright at the first bar without a label slot.
            if (bar >= BarLabels.size())
                return;
            const UtPortId id = host.Id;
            const int frameSize = plan()->FrameSize;
            // The address is copied to Latin-1 bytes inside the composer, so the composer holds no
            // reference to the group list.
            setBarLabel(bar++, [id, frameSize, address = group.toLatin1()] {
                return format("ResultPage_Label_Filter", int(id.CID), int(id.BID), int(id.PID), frameSize,
                              address.constData());
            });
        }
    }
}

std::unique_ptr<XYChart> CReportFilter::MakeChart(int first, int count, int width, int height,
                                                  bool onScreen) const
{
    std::unique_ptr<XYChart> chart = chartFrame(
        width, height, 150, width - 37, "ResultPage_Chart_Title_Filter", "ResultPage_Axis_Rx_Packets");
    chart->xAxis().setLabels(axisLabels(first, count)).setFontAngle(25);
    BarLayer &bars = chart->addBarLayer(4);
    bars.addDataSet(slice(TotalData, first, count), 0xFF8080, text("ResultPage_Set_Total"));
    bars.addDataSet(slice(MulticastData, first, count), 0xC20061, text("ResultPage_Set_Multicast"));
    bars.setBorderColor(ChartColor::kTransparent, ChartEffect::softLighting(8, 4));
    addMarkers(*chart, slice(ReferenceData, first, count), true, 0x00AA00, 3, "ResultPage_Tip_Expected");
    if (onScreen)
        chart->addExtraField(barLabels(first, count));
    return chart;
}

#include "moc_ReportFilter.cpp"
