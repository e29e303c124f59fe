/*
 * Fills the report window's counter list, a 26-column widget that logs each trial as a block of
 * rows. InsertTrialRows writes a block from FirstRow on and stores, in each port's session record,
 * the row that shows that port. UpdateCounterRows and UpdateLatencyColumns later find their rows
 * through those records and write in the port tables' counts and latency samples, so a block must
 * be written before either is called. MarkUnjudgedTrial and SetRowResult put a verdict spanning
 * the row at LastRow. ResetCounterLog and OnClear both empty the list, but only ResetCounterLog
 * sets the row indices back to 0.
 */
#include "reports/CounterLog.h"

#include "controls/widgets/ButtonST.h"
#include "controls/widgets/SkinListCtrl.h"
#include "engine/EngineHost.h"
#include "engine/EngineUtils.h"
#include "engine/IGMPTestPlan.h"
#include "engine/Session.h"
#include "reports/CounterDlg.h"
#include "reports/ReportPage.h"

#include <QVBoxLayout>
#include <algorithm>
#include <array>

namespace {

// One list column: key is the language-text key of its title, looked up through EngineHost, and
// width goes to InsertColumns.
struct CounterColumn
{
    const char *key;
    int width;
};

// Entry k is column k, so this order must agree with the Column enum and with the 20 counts
// UpdateCounterRow writes from column 6 (Tx Packet) to column 25 (Over Size).
const std::array<CounterColumn, CCounterLog::kColumnCount> kCounterColumns{{
    {"CounterLog_Port", 100},
    {"CounterLog_Alias", 150},
    {"CounterLog_Packet_Size", 80},
    {"CounterLog_Frame_Gap", 80},
    {"CounterLog_Percent", 80},
    {"CounterLog_Rate", 100},
    {"CounterLog_Tx_Packet", 120},
    {"CounterLog_Tx_Byte", 120},
    {"CounterLog_Rx_Packet", 120},
    {"CounterLog_Rx_Byte", 120},
    {"CounterLog_Good_Packet", 120},
    {"CounterLog_Unicast_Packet", 120},
    {"CounterLog_Multicast_Packet", 120},
    {"CounterLog_IPv4_Packet", 120},
    {"CounterLog_Collision", 120},
    {"CounterLog_CRC_Error", 110},
    {"CounterLog_Pause_Packet", 110},
    {"CounterLog_VLAN_Packet", 110},
    {"CounterLog_Under_Size", 110},
    {"CounterLog_Size_64", 110},
    {"CounterLog_Size_65_127", 150},
    {"CounterLog_Size_128_255", 150},
    {"CounterLog_Size_256_511", 150},
    {"CounterLog_Size_512_1023", 150},
    {"CounterLog_Size_1024_1522", 150},
    {"CounterLog_Over_Size", 120},
}};

// The block header by the running test (the plan's test type); none for a test without a block.
QString counterHeaderFormat(std::uint32_t testType)
{
    // %1, %2 and %3 take trial, repetition and duration; InsertTrialRows fills them only when the
    // text is not empty.
    switch (testType) {
    case TestMixClass:
        return QStringLiteral("Benchmark:Mixed Class Throughput  Trial:%1  Repetition:%2  Duration:%3 sec.");
    case TestAggregate:
        return QStringLiteral(
            "Benchmark:Aggregate Multicast Throughput  Trial:%1  Repetition:%2  Duration:%3 sec.");
    case TestScale:
        return QStringLiteral("Benchmark:Scale Group Throughput  Trial:%1  Repetition:%2  Duration:%3 sec.");
    case TestLatency:
        return QStringLiteral("Benchmark:Latency Test Trial:%1  Repetition:%2  Duration:%3 sec.");
    case TestCapacity:
        return QStringLiteral("Benchmark:Capacity Test  Trial:%1  Repetition:%2  Duration:%3 sec.");
    case TestSourceFilter:
        return QStringLiteral(
            "Benchmark:IGMP V3 Source Filter Test  Trial:%1  Repetition:%2  Duration:%3 sec.");
    default:
        return QString();
    }
}

QString counterPortText(std::uint16_t chassis, std::uint8_t card, std::uint8_t port)
{
    // The fields are padded to 3, 2 and 1 characters so the port texts line up: chassis 1, card 2,
    // port 3 give "(  1, 2,3)".
    return QString::asprintf("(%3d,%2d,%d)", int(chassis), int(card), int(port));
}

int counterHardwareIndex(std::uint16_t chassis, std::uint8_t card, std::uint8_t port)
{
    // Maps the chassis, card and port to an index in the session's per-port counter and state
    // tables through the session's PortIndex; callers treat a negative or too large result as no
    // entry.
    return LookupPortIndex(chassis, g_Session.PortIndex, card, port);
}

// A count as decimal digits, with the trailing blank of the columns that carry one.
QString counterCountText(std::uint64_t value, bool blank)
{
    // qulonglong keeps the full 64-bit range; 1234 with blank set gives "1234 ".
    QString text = QString::number(qulonglong(value));
    if (blank)
        text += u' ';
    return text;
}

} // namespace

CCounterLog::CCounterLog(QWidget *parent)
    : QWidget(parent), SaveButton(new CButtonST(this)), ClearButton(new CButtonST(this)),
      List(new CSkinListCtrl(this))
{
    // Both buttons take their images from CCounterDlg and start hidden.
    SaveButton->AssignStateBitmaps(CCounterDlg::ButtonBitmap(CCounterDlg::kSaveBitmap), 0xFFFFFF);
    ClearButton->AssignStateBitmaps(CCounterDlg::ButtonBitmap(CCounterDlg::kClearBitmap), 0xFFFFFF);
    for (CButtonST *button : {SaveButton, ClearButton}) {
        button->LightenBackColor();
        button->hide();
    }
    // Of the two buttons, the constructor connects only Clear, which empties the list through
    // OnClear.
    connect(ClearButton, &QPushButton::clicked, this, &CCounterLog::OnClear);
    // The list alone fills the page.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(List);
    // The columns must exist before ResetCounterLog inserts the empty rows.
    InitColumns();
    ResetCounterLog();
}

void CCounterLog::InitColumns()
{
    QList<CSkinListCtrl::NewColumn> columns;
    for (const CounterColumn &c : kCounterColumns)
        columns.append({EngineHost::instance().text(QString::fromLatin1(c.key)), Qt::AlignLeft, c.width});
    List->InsertColumns(0, columns);
}

void CCounterLog::SetLanguageText()
{
    const EngineHost &host = EngineHost::instance();
    // Captions are looked up again by key, so a language change needs no stored text.
    for (int column = 0; column < kColumnCount; ++column) {
        List->SetColumnCaption(column,
                               host.text(QString::fromLatin1(kCounterColumns[std::size_t(column)].key)));
    }
    // The unjudged verdict row also carries language text; the range check covers a list that was
    // emptied or shortened after MarkUnjudgedTrial wrote it.
    if (m_unjudgedRow >= 0 && m_unjudgedRow < List->GetItemCount()) {
        List->SetItemText(m_unjudgedRow, ColPort, unjudgedText());
        List->RefreshRow(m_unjudgedRow);
    }
    SaveButton->setText(host.text(QStringLiteral("CounterDlg_Save")));
    ClearButton->setText(host.text(QStringLiteral("CounterDlg_Clear")));
}

void CCounterLog::ResetCounterLog()
{
    // With both indices at 0, the next InsertTrialRows starts at the top and overwrites the empty
    // rows through putRow.
    FirstRow = 0;
    LastRow = 0;
    m_unjudgedRow = -1;
    List->RemoveAllRows();
    for (int row = 0; row < kEmptyRows; ++row)
        List->InsertRow(row, QString());
}

// An existing row has only column 0 replaced, and its other cells keep what they held; past the
// end, empty rows fill the gap. With 28 rows, putRow(30, t) inserts empty rows 28 and 29, then row
// 30 holding t.
int CCounterLog::putRow(int row, const QString &text)
{
    if (row < List->GetItemCount()) {
        List->SetItemText(row, ColPort, text);
        return row;
    }
    while (List->GetItemCount() < row)
        List->InsertRow(List->GetItemCount(), QString());
    return List->InsertRow(row, text);
}

void CCounterLog::ensureRow(int row)
{
    // Used where a row's cells are set afterwards by SetItemTexts or a verdict, so any text the
    // row already holds stays.
    if (row >= List->GetItemCount())
        putRow(row, QString());
}

void CCounterLog::setStyle(int row, std::uint32_t textFormat, std::uint8_t headerRow,
                           std::uint32_t highlightMask)
{
    // A row without a style object is left unstyled and is not refreshed.
    if (UtListRowStyle *style = List->Style(row)) {
        style->TextFormat = textFormat;
        style->HeaderRow = headerRow;
        style->HighlightMask = highlightMask;
        List->RefreshRow(row);
    }
}

void CCounterLog::writeRateCells(int row, const CIGMPTestPlan &plan, const UtPortId &port, bool withFrameSize)
{
    std::int32_t packetsPerSecond = 0;
    std::int32_t gapBits = 0;
    // Both outputs start at 0 and are set by ComputeFrameGap from the plan and this port.
    ComputeFrameGap(plan, port.CID, port.BID, port.PID, packetsPerSecond, gapBits);
    if (withFrameSize)
        List->SetItemText(row, ColPacketSize, QString::number(plan.FrameSize));
    // Three cells from ColFrameGap on: the gap, the plan's current rate with two decimals as the
    // load, and packets per second, in columns 3, 4 and 5.
    List->SetItemTexts(row, ColFrameGap,
                       {QString::number(gapBits), QString::asprintf("%.2f", plan.CurrentRate),
                        QString::number(packetsPerSecond)});
}

// Block layout: a header, then a group row in Source Filter, then for each source port a Test Pair
// row (other tests only), the source row, a latency label row in Latency, and the rows of that
// pair's hosts. Source Filter adds its host ports after all sources. Example: trial 0, repetition
// 2, duration 30 give "Trial:1  Repetition:2  Duration:30".
void CCounterLog::InsertTrialRows(const CIGMPTestPlan &plan, const QString &caption, std::uint32_t trial,
                                  std::uint32_t repetition, std::uint32_t duration)
{
    const bool sourceFilter = plan.TestType == TestSourceFilter;
    const bool latency = plan.TestType == TestLatency;
    int row = int(FirstRow);

    QString header = counterHeaderFormat(plan.TestType);
    if (!header.isEmpty())
        header = header.arg(qulonglong(trial) + 1).arg(repetition).arg(duration);
    putRow(row, header);
    // A header row is a band whatever its text.
    setStyle(row++, 0, 1, 0);
    if (sourceFilter) {
        putRow(row, QStringLiteral("Group - %1").arg(caption));
        setStyle(row++, 0, 1, 0);
    }

    for (const UtTestPort &source : plan.SourcePorts) {
        const UtPortRecord *sourceRecord = g_Session.RecordOf(source);
        // A source with no session record counts as pair 0.
        const std::uint8_t pair = sourceRecord ? sourceRecord->SourcePair : 0;
        if (!sourceFilter)
            putRow(row++, QStringLiteral("Test Pair - %1").arg(pair));

        putRow(row, counterPortText(source.Id.CID, source.Id.BID, source.Id.PID));
        setStyle(row, kAlignRight, 0, 0);
        // The row is stored in the port's record so UpdateCounterRow can find it later.
        if (sourceRecord)
            g_Session.Ports[source.PortIndex].CounterRow = std::uint32_t(row);
        List->SetItemText(row, ColAlias, QStringLiteral("Source Port"));
        writeRateCells(row++, plan, source.Id, true);

        if (latency) {
            // The label row sits under the source row; the host rows below take their latency
            // values in the highlighted columns 3 to 5, since mask 0x38 is bits 3, 4 and 5.
            ensureRow(row);
            setStyle(row, kAlignCentre, 0, kLatencyCells);
            List->SetItemTexts(row++, ColFrameGap,
                               {QStringLiteral("Max Latency"), QStringLiteral("Min Latency"),
                                QStringLiteral("Avg Latency")});
        }
        // A source without a record has no pair, and pair 0 would take every port that hosts none.
        if (sourceFilter || pair == 0)
            continue;
        // Pair numbers start at 1, so pair n is TestPairs[n - 1]; a pair past the list has no
        // entry, and no host gets the Unicast Port alias.
        const UtTestPair *testPair = pair <= plan.TestPairs.size() ? &plan.TestPairs[pair - 1] : nullptr;
        for (UtPortRecord &host : g_Session.Ports) {
            // Hosts come from all session port records, not from the plan, so every record that
            // IsHostOfPair accepts gets a row.
            if (!IsHostOfPair(host, pair))
                continue;
            putRow(row, counterPortText(host.CID, host.BID, host.PID));
            host.CounterRow = std::uint32_t(row);
            const bool unicastPort = testPair && testPair->UniCid == host.CID &&
                                     testPair->UniBid == host.BID && testPair->UniPid == host.PID;
            if (plan.TestType == TestMixClass && unicastPort)
                List->SetItemText(row, ColAlias, QStringLiteral("Unicast Port"));
            List->SetItemText(row, ColPacketSize, QStringLiteral("n/a"));
            if (latency) {
                // Latency host rows leave columns 3 to 5 to UpdateLatencyColumns.
                setStyle(row, kAlignRight, 0, kLatencyCells);
            } else {
                setStyle(row, kAlignRight, 0, 0);
                // A host row shows the gap and rate of its source port, without a frame size.
                writeRateCells(row, plan, source.Id, false);
            }
            ++row;
        }
    }

    if (sourceFilter) {
        for (const UtTestPort &host : plan.HostPorts) {
            putRow(row, counterPortText(host.Id.CID, host.Id.BID, host.Id.PID));
            setStyle(row, kAlignRight, 0, 0);
            List->SetItemTexts(row, ColAlias, {QStringLiteral("Host Port"), QStringLiteral("n/a")});
            // As with sources, only a host with a session record gets its row written back.
            if (g_Session.RecordOf(host))
                g_Session.Ports[host.PortIndex].CounterRow = std::uint32_t(row);
            writeRateCells(row++, plan, host.Id, false);
        }
    }

    // LastRow marks the row after the block, which takes the verdict; ensureRow creates it so that
    // row can be read and written.
    LastRow = std::uint32_t(row);
    ensureRow(row);
}

// Walks the ports in the same order and with the same pair test as InsertTrialRows, so it must run
// after that call has set each record's CounterRow.
void CCounterLog::UpdateCounterRows(const CIGMPTestPlan &plan)
{
    const bool sourceFilter = plan.TestType == TestSourceFilter;
    for (const UtTestPort &source : plan.SourcePorts) {
        // The hardware index picks the counter tables, and the record index picks the row.
        UpdateCounterRow(counterHardwareIndex(source.Id.CID, source.Id.BID, source.Id.PID), source.PortIndex);
        const UtPortRecord *sourceRecord = g_Session.RecordOf(source);
        if (sourceFilter || !sourceRecord || sourceRecord->SourcePair == 0)
            continue;
        for (std::size_t index = 0; index < g_Session.Ports.size(); ++index) {
            const UtPortRecord &host = g_Session.Ports[index];
            if (IsHostOfPair(host, sourceRecord->SourcePair))
                UpdateCounterRow(counterHardwareIndex(host.CID, host.BID, host.PID), index);
        }
    }
    if (sourceFilter) {
        for (const UtTestPort &host : plan.HostPorts)
            UpdateCounterRow(counterHardwareIndex(host.Id.CID, host.Id.BID, host.Id.PID), host.PortIndex);
    }
}

void CCounterLog::UpdateCounterRow(int hardwareIndex, std::size_t recordIndex)
{
    // Returns without writing when either table or the record list lacks the index, including the
    // negative index of an unknown port.
    if (hardwareIndex < 0 || std::size_t(hardwareIndex) >= g_Session.PortCounters.size() ||
        std::size_t(hardwareIndex) >= g_Session.PortStates.size() || recordIndex >= g_Session.Ports.size())
        return;
    const UtPortCounters &cnt = g_Session.PortCounters[std::size_t(hardwareIndex)];
    const UtPortState &st = g_Session.PortStates[std::size_t(hardwareIndex)];
    // Tx Packet and Tx Byte come from the one port record: every frame the port sent, the IGMP reports
    // of a host among them, read at the same moment. The stream counts hold only the streams that have
    // a counter of their own, and arrive in a reading of their own.
    List->SetItemTexts(int(g_Session.Ports[recordIndex].CounterRow), ColTxPacket,
                       {
                           counterCountText(cnt.TxPackets, true),
                           counterCountText(cnt.TxBytes, false),
                           counterCountText(cnt.Undersize + cnt.Oversize + cnt.NormalSize, true),
                           counterCountText(cnt.RxBytes, false),
                           counterCountText(st.RxCountA + st.RxCountB, true),
                           counterCountText(st.RxCountB, false),
                           counterCountText(st.RxCountA, false),
                           counterCountText(cnt.Ipv4Frames, false),
                           counterCountText(cnt.Collisions, true),
                           counterCountText(cnt.CrcErrors, false),
                           counterCountText(cnt.PauseFrames, true),
                           counterCountText(cnt.VlanFrames, false),
                           counterCountText(cnt.Undersize, false),
                           counterCountText(cnt.Bucket64, true),
                           counterCountText(cnt.Bucket65To127, false),
                           counterCountText(cnt.Bucket128To255, true),
                           counterCountText(cnt.Bucket256To511, false),
                           counterCountText(cnt.Bucket512To1023, true),
                           counterCountText(cnt.Bucket1024To1522, false),
                           counterCountText(cnt.Oversize, true),
                       });
}

void CCounterLog::UpdateLatencyColumns(CIGMPTestPlan &plan)
{
    // Host ports come from the plan and their totals are written back into it, so maximum,
    // minimum, sum and count build up over successive calls.
    for (UtTestPort &host : plan.HostPorts) {
        const int index = counterHardwareIndex(host.Id.CID, host.Id.BID, host.Id.PID);
        if (index < 0 || std::size_t(index) >= g_Session.PortStates.size())
            continue;
        // The stored maximum in ticks, scaled by 0.04.
        const double sample = g_Session.PortStates[std::size_t(index)].MaxLatencyTicks * 0.04;
        // Only a sample above the module's own latency is one: a reading of 0 ticks is no measurement.
        if (!(sample - LatencyCompensation(host.SpeedMedia, host.Id.PID, host.TYPE) > 0))
            continue;
        // A maximum or minimum of 0 means no sample yet: a first accepted sample of 12.5 sets both
        // to 12.5, and a later 9.0 lowers only the minimum.
        if (sample > host.LatencyMax || host.LatencyMax == 0)
            host.LatencyMax = sample;
        if (sample < host.LatencyMin || host.LatencyMin == 0)
            host.LatencyMin = sample;
        // The count is at least 1 from here on, so the average below never divides by 0.
        host.LatencySum += sample;
        ++host.LatencyCount;
        // The row is found by matching the port id among the session records, not by the plan's
        // PortIndex; a host without a record keeps its totals but shows nothing.
        const auto record = std::find_if(g_Session.Ports.begin(), g_Session.Ports.end(),
                                         [&](const UtPortRecord &r) { return r.Id() == host.Id; });
        if (record == g_Session.Ports.end())
            continue;
        List->SetItemTexts(int(record->CounterRow), ColFrameGap,
                           {QString::asprintf("%.2f ", host.LatencyMax),
                            QString::asprintf("%.2f ", host.LatencyMin),
                            QString::asprintf("%.2f ", host.LatencySum / host.LatencyCount)});
    }
}

// FirstRow and LastRow are kept, so a block written after a clear starts at its old row, and
// putRow fills the rows above it with empty ones.
void CCounterLog::OnClear()
{
    m_unjudgedRow = -1;
    List->RemoveAllRows();
}

void CCounterLog::SetRowResult(int row, const QString &text, COLORREF color)
{
    // A row without a style object gets neither text nor colour.
    if (UtListRowStyle *style = List->Style(row)) {
        List->SetItemText(row, ColPort, text);
        style->TextColor = color;
        // The verdict is the row's only text: it runs across the row, so that a long one (a Source
        // Filter group's) shows whole.
        List->SpanRow(row);
        List->RefreshRow(row);
    }
}

void CCounterLog::MarkUnjudgedTrial(ResultEnd end, COLORREF color)
{
    // InsertTrialRows leaves LastRow past FirstRow; a judged block moves FirstRow past it.
    if (LastRow <= FirstRow || !CellText(int(LastRow), ColPort).isEmpty())
        return;
    // Reached only when the row after the block is still empty in column 0, so no verdict has been
    // written; the row and the end are kept so SetLanguageText can rewrite the text in another
    // language.
    m_unjudgedRow = int(LastRow);
    m_unjudgedEnd = end;
    SetRowResult(m_unjudgedRow, unjudgedText(), color);
}

QString CCounterLog::unjudgedText() const
{
    // EndText adds how the test ended to the translated label.
    return ReportPage::EndText(EngineHost::instance().text(QStringLiteral("Counter_Trial_Unjudged")),
                               m_unjudgedEnd);
}

QString CCounterLog::CellText(int row, int column) const
{
    return List->GetItemText(row, column);
}

COLORREF CCounterLog::RowColor(int row) const
{
    return RowStyle(row).TextColor;
}

UtListRowStyle CCounterLog::RowStyle(int row) const
{
    // The cast picks the const Style overload; a row without a style yields a default-constructed
    // style, mask and colour included.
    const UtListRowStyle *style = static_cast<const CSkinListCtrl *>(List)->Style(row);
    return style ? *style : UtListRowStyle{};
}

int CCounterLog::RowCount() const
{
    return List->GetItemCount();
}

void CCounterLog::SetResultPages(const ReportResultPages &pages)
{
    // Kept by assignment; ResultPages hands back this member to the report writers.
    m_resultPages = pages;
}

const ReportResultPages &CCounterLog::ResultPages() const
{
    return m_resultPages;
}
