/*
 * Builds the Group Capacity page and serves the engine's capacity hooks. The constructor lays out
 * the number fields, the IGMP version and monitor lists and the result grid, then registers the
 * page as EngineHost's capacityPage. CheckFieldsValid and ApplyToTestConfig turn the fields into a
 * test plan with one monitor host. During a run, LayOutResults, ShowResults and
 * CheckGroupStepPassed read the session's port states into the plan and the grid, and
 * FillSyntheticCounters writes the counters a passing step would show. Port records, states and
 * counters all come from the shared g_Session.
 */
#include "testpages/DlgCapacity.h"

#include "controls/grid/MyCug.h"
#include "controls/widgets/NumEdit.h"
#include "engine/EngineHost.h"
#include "engine/EngineUtils.h"
#include "engine/IGMPTestPlan.h"
#include "engine/LanguageText.h"
#include "engine/PlanDemoCounters.h"
#include "engine/PlanPortLookup.h"
#include "engine/Session.h"
#include "ports/PortCheckGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The monitor list's text as a port; false when the list is empty.
bool monitorPort(const QComboBox *combo, UtPortKey &key)
{
    return ParsePortIdText(combo->currentText(), QString(), key);
}

// The multicast frames a port received, -1 when it has no counter record.
std::int64_t multicastReceived(const UtPortId &id)
{
    // The port's received multicast count is its state record's RxCountA, found by its hardware
    // index.
    const int index = TestPlanSupport::hardwareIndex(id);
    if (index < 0 || std::size_t(index) >= g_Session.PortStates.size())
        return -1;
    return std::int64_t(g_Session.PortStates[std::size_t(index)].RxCountA);
}

} // namespace

CDlgCapacity::CDlgCapacity(QWidget *parent) : CTestPageBase(PortLayout::Standard, parent)
{
    // Both builders must run before FillMonitorPortCombo and SetLanguageText, which use
    // MonitorCombo and the result widgets.
    createFields();
    createResultWidgets();
    // The destructor clears this entry only while it still points at this page.
    EngineHost::instance().capacityPage = this;
    FillMonitorPortCombo();
    SetLanguageText();
}

CDlgCapacity::~CDlgCapacity()
{
    if (EngineHost::instance().capacityPage == this)
        EngineHost::instance().capacityPage = nullptr;
}

void CDlgCapacity::createFields()
{
    // Rows 0 to 5 hold the number fields, row 6 the IGMP version and row 7 the monitor list;
    // column 3 takes the spare width.
    auto *grid = new QGridLayout(ConfigBox);
    Trials.Create(grid, {.row = 0, .minimum = 1, .maximum = 5, .initial = 1, .editId = 1473, .spinId = 1474});
    DelayAfterStart.Create(
        grid, {.row = 1, .minimum = 1, .maximum = 300, .initial = 10, .editId = 1475, .spinId = 1476});
    FrameSize.Create(grid, {.row = 2,
                            .minimum = kMinFrameSize,
                            .maximum = kMaxFrameSize,
                            .initial = 64,
                            .editId = 1471,
                            .spinId = 1472});
    InitialGroups.Create(
        grid,
        {.row = 3, .minimum = 1, .maximum = kMaxGroupCount, .initial = 100, .editId = 1478, .spinId = 1479});
    GroupStep.Create(
        grid,
        {.row = 4, .minimum = 1, .maximum = kMaxGroupCount, .initial = 10, .editId = 1481, .spinId = 1482});
    MaxGroups.Create(
        grid,
        {.row = 5, .minimum = 1, .maximum = kMaxGroupCount, .initial = 110, .editId = 1483, .spinId = 1484});
    AddIgmpVersionRow(grid, 6, QStringLiteral("ctl1469"), IgmpVersionLabel, IgmpVersionCombo);
    MonitorLabel = new QLabel(ConfigBox);
    MonitorCombo = new QComboBox(ConfigBox);
    MonitorCombo->setObjectName(QStringLiteral("ctl1146"));
    grid->addWidget(MonitorLabel, 7, 0);
    grid->addWidget(MonitorCombo, 7, 1, 1, 2);
    // Created for its text and object name only; it is not put in the grid.
    SendLeaveCheck = new QCheckBox(ConfigBox);
    SendLeaveCheck->setObjectName(QStringLiteral("ctl1315"));
    SendLeaveCheck->hide();
    grid->setColumnStretch(3, 1);
}

void CDlgCapacity::createResultWidgets()
{
    // The result grid, and the last passing count below it, stand beside the configuration box.
    QVBoxLayout *results = AddResultBesideConfig(ResultBox, ResultGrid, 2);
    LastPassBox = new QGroupBox(this);
    LastPassBox->setObjectName(QStringLiteral("ctl1273"));
    auto *lastLayout = new QVBoxLayout(LastPassBox);
    CapacityLabel = new QLabel(LastPassBox);
    CapacityLabel->setObjectName(QStringLiteral("ctl1465"));
    CapacityLabel->setAlignment(Qt::AlignCenter);
    StyleResultLabel(CapacityLabel, QColor(0, 128, 0), 32, QFont::Medium);
    lastLayout->addWidget(CapacityLabel);
    results->addWidget(LastPassBox);
    // Leaves the grid empty and the capacity label at "0" before any run.
    ClearResults();
}

void CDlgCapacity::SetLanguageText()
{
    CTestPageBase::SetLanguageText();
    // Until createResultWidgets has run, the result widgets are null, so only the base texts are
    // set.
    if (!ResultGrid)
        return;
    Trials.Label->setText(languageText("Capacity_Trials"));
    DelayAfterStart.Label->setText(languageText("Capacity_Delay_After_Start"));
    FrameSize.Label->setText(languageText("Capacity_Frame_Size"));
    InitialGroups.Label->setText(languageText("Capacity_Initial_Groups"));
    GroupStep.Label->setText(languageText("Capacity_Group_Step"));
    MaxGroups.Label->setText(languageText("Capacity_Max_Groups"));
    IgmpVersionLabel->setText(languageText("Capacity_IGMP_Version"));
    MonitorLabel->setText(languageText("Capacity_Monitor_Port"));
    SendLeaveCheck->setText(languageText("Capacity_Send_Leave"));
    ResultBox->setTitle(languageText("Capacity_Result"));
    LastPassBox->setTitle(languageText("Capacity_Last_Pass"));
    ResultGrid->setHorizontalHeaderLabels(
        {languageText("Result_Test_Pair"), languageText("Capacity_Result_Groups")});
    RelabelResultPairRows(*ResultGrid);
}

std::vector<CTestPageBase::SectionField> CDlgCapacity::SectionFields()
{
    return {{"NumberOfTrails", Trials.Edit},      {"DelayAfterStart", DelayAfterStart.Edit},
            {"FrameSize", FrameSize.Edit},        {"NumberOfIniGroup", InitialGroups.Edit},
            {"MaxNumberOfGroup", MaxGroups.Edit}, {"GroupStep", GroupStep.Edit},
            {"IGMPVer", IgmpVersionCombo}};
}

bool CDlgCapacity::CheckFieldsValid()
{
    clearRefusal();
    // A loaded file may hold any text; a step of 0 would never end the group search, and the streams
    // take no frame below the engine's minimum.
    for (const PageNumberField *field :
         {&Trials, &DelayAfterStart, &FrameSize, &InitialGroups, &GroupStep, &MaxGroups}) {
        if (!field->IsInRange())
            return refuse(field->RangeRefusal());
    }
    if (InitialGroups.Value() > MaxGroups.Value())
        return refuse(AboveRefusal(InitialGroups.Label, InitialGroups.Edit->text(), MaxGroups.Label,
                                   MaxGroups.Edit->text()));
    if (!checkPairTicked())
        return false;
    // The largest count the group search reaches: the initial count and whole steps up to the maximum.
    const auto initial = std::uint32_t(InitialGroups.Value());
    const auto step = std::uint32_t(GroupStep.Value());
    // Only whole steps count: initial 100, step 10 and maximum 115 give 100 + 15 / 10 * 10 = 110.
    // The checks above keep the step at least 1 and the subtraction from going below 0.
    const std::uint32_t largest = initial + (std::uint32_t(MaxGroups.Value()) - initial) / step * step;
    // The group ranges are checked against the count the search can reach, not the typed maximum.
    if (!checkGroupRanges(MaxGroups.Label, MaxGroups.Edit->text(), largest))
        return false;
    // Every locked port a source: no port can watch for stray traffic.
    UtPortKey monitor{};
    if (!monitorPort(MonitorCombo, monitor))
        return refuse(languageText("Capacity_Refuse_No_Monitor"));
    int rows = 0;
    bool monitorShown = false;
    // Counts the labelled port rows down to the first empty label, and notes whether the monitor
    // is one of them.
    for (; rows < PortGrid->GetRowCount(); ++rows) {
        QString label;
        PortGrid->GetCellTextTo(0, rows, label);
        if (label.isEmpty())
            break;
        UtPortKey key{};
        if (ParsePortLabel(label, key) && key.Id == monitor.Id)
            monitorShown = true;
    }
    // At most two labelled rows with the monitor among them is refused with the no-other-receiver
    // message.
    if (monitorShown && rows <= 2)
        return refuse(languageText("Capacity_No_Other_Rx"));
    return checkPortCells();
}

void CDlgCapacity::ApplyToTestConfig(CIGMPTestPlan &plan)
{
    ApplyPairsAndPorts(plan, nullptr);
    // The page has no duration, rate or payload fields, so these are zeroed; the search runs over
    // group counts.
    plan.TestDuration = 0;
    plan.NumberOfTrials = std::uint32_t(Trials.Value());
    plan.DelayAfterStart = std::uint32_t(DelayAfterStart.Value());
    // Replaced, not appended: one run at the typed frame size.
    RunList = {std::uint32_t(FrameSize.Value())};
    plan.InitialRate = 0.0;
    plan.MinRate = 0.0;
    plan.MaxRate = 0.0;
    plan.Resolution = 0.0;
    plan.PayloadPattern = 0;
    plan.IgmpVersion = IgmpVersionOfIndex(IgmpVersionCombo->currentIndex());
    plan.InitialGroups = std::uint32_t(InitialGroups.Value());
    plan.GroupStep = std::uint32_t(GroupStep.Value());
    plan.MaxGroups = std::uint32_t(MaxGroups.Value());

    UtPortKey monitor{};
    // With no monitor listed, the plan carries no monitor flag.
    if (!monitorPort(MonitorCombo, monitor))
        return;
    // A monitor that is already a host of a pair is flagged in place, and nothing is added.
    for (UtTestPort &host : plan.HostPorts) {
        if (host.Id == monitor.Id) {
            host.Monitor = 1;
            return;
        }
    }
    // A monitor of no pair joins the hosts only to be watched.
    const std::int32_t index = FindPortRecordIndex(monitor.Id.CID, monitor.Id.BID, monitor.Id.PID);
    // A monitor with no session port record is left out of the plan.
    if (index < 0 || std::size_t(index) >= g_Session.Ports.size())
        return;
    UtTestPort port{};
    port.Id = monitor.Id;
    port.PortIndex = std::uint16_t(index);
    port.Monitor = 1;
    plan.HostPorts.push_back(port);
}

void CDlgCapacity::afterPairGridFill()
{
    // Refilled after the pair grid is filled; skipped while the combo does not exist yet.
    if (MonitorCombo)
        FillMonitorPortCombo();
}

void CDlgCapacity::FillMonitorPortCombo()
{
    const QString chosen = MonitorCombo->currentText();
    const bool hadChoice = MonitorCombo->currentIndex() >= 0;
    MonitorCombo->clear();
    for (const UtPortRecord &record : g_Session.Ports) {
        const int table = LookupPortIndex(record.CID, g_Session.PortIndex, record.BID, record.PID);
        // Only locked ports that source no pair are offered; ports without a locked-flag entry are
        // skipped.
        if (table < 0 || std::size_t(table) >= g_Session.LockedFlags.size() ||
            g_Session.LockedFlags[std::size_t(table)] != 1 || record.SourcePair != 0)
            continue;
        const QString text =
            QString::asprintf("(%d, %d, %d)", int(record.CID), int(record.BID), int(record.PID));
        // Kept in text order: "(1, 10, 1)" before "(1, 2, 1)".
        int at = 0;
        // Each item is inserted before the first item that compares greater, ignoring case; equal
        // texts go after those already listed.
        while (at < MonitorCombo->count() &&
               QString::compare(MonitorCombo->itemText(at), text, Qt::CaseInsensitive) <= 0)
            ++at;
        MonitorCombo->insertItem(at, text);
    }
    // The earlier choice is found again by text, ignoring case. Failing that, the first item is
    // chosen, or none when the list is empty.
    const int again = hadChoice ? MonitorCombo->findText(chosen, Qt::MatchFixedString) : -1;
    MonitorCombo->setCurrentIndex(again >= 0 ? again : (MonitorCombo->count() > 0 ? 0 : -1));
    MonitorCombo->update();
}

void CDlgCapacity::ClearResults()
{
    ResultGrid->clearContents();
    ResultGrid->setRowCount(0);
    CapacityLabel->setText(QStringLiteral("0"));
}

void CDlgCapacity::LayOutResults(const CIGMPTestPlan &plan)
{
    // Before the run, the label reads "n/a" and the count cells stay empty.
    CapacityLabel->setText(QStringLiteral("n/a"));
    fillResultGrid(plan, false);
}

void CDlgCapacity::ShowResults(CIGMPTestPlan &plan)
{
    for (UtTestPort &host : plan.HostPorts) {
        // Copies the session's counts into the plan, where CheckGroupStepPassed reads them; a host
        // with no counter record keeps its earlier value.
        const std::int64_t received = multicastReceived(host.Id);
        if (received >= 0)
            host.RxMulticast = std::uint64_t(received);
    }
    fillResultGrid(plan, true);
}

void CDlgCapacity::fillResultGrid(const CIGMPTestPlan &plan, bool withCounts)
{
    ResultGrid->clearContents();
    // A first guess of one row per port; hostRow adds rows when, for example, a host is listed
    // under two sources of the same pair.
    ResultGrid->setRowCount(int(plan.SourcePorts.size() + plan.HostPorts.size()));
    int row = 0;
    // One host's row: its label and, once read, its received frames.
    const auto hostRow = [&](const UtTestPort &host) {
        // Padded widths keep the labels aligned in the right-aligned column, as in "(  1, 2,1)".
        const QString label = QString::asprintf(host.Monitor ? "Monitor:(%3d,%2d,%1d)" : "(%3d,%2d,%1d)",
                                                int(host.Id.CID), int(host.Id.BID), int(host.Id.PID));
        auto *name = new QTableWidgetItem(label);
        name->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto *count = new QTableWidgetItem(withCounts ? QString::number(host.RxMulticast) + QLatin1Char(' ')
                                                      : QString());
        count->setTextAlignment(Qt::AlignCenter);
        for (QTableWidgetItem *item : {name, count})
            item->setForeground(host.Monitor ? QColor(255, 0, 0) : QColor(0, 0, 0));
        if (row >= ResultGrid->rowCount())
            ResultGrid->setRowCount(row + 1);
        ResultGrid->setItem(row, 0, name);
        ResultGrid->setItem(row, 1, count);
        ++row;
    };
    bool monitorShown = false;
    for (const UtTestPort &source : plan.SourcePorts) {
        // A source outside the port table counts as pair 0, so hosts whose HostPair is 0 are
        // listed under it.
        const std::uint8_t pair =
            source.PortIndex < g_Session.Ports.size() ? g_Session.Ports[source.PortIndex].SourcePair : 0;
        ResultGrid->setItem(row++, 0, ResultPairItem(pair));
        for (const UtTestPort &host : plan.HostPorts) {
            if (host.PortIndex < g_Session.Ports.size() && g_Session.Ports[host.PortIndex].HostPair == pair) {
                monitorShown = monitorShown || host.Monitor;
                hostRow(host);
            }
        }
    }
    // A monitor not shown under any pair is appended at the end, still in red.
    if (!monitorShown) {
        for (const UtTestPort &host : plan.HostPorts) {
            if (host.Monitor)
                hostRow(host);
        }
    }
    ResultGrid->viewport()->update();
}

bool CDlgCapacity::CheckGroupStepPassed(const CIGMPTestPlan &plan, std::uint32_t groups)
{
    for (std::size_t index = 0; index < kMaxTestPairs; ++index) {
        // Index i of PairSelected is pair i + 1.
        if (plan.PairSelected[index] != 1)
            continue;
        const auto pair = std::uint8_t(index + 1);
        for (const UtTestPort &host : plan.HostPorts) {
            // The monitor must have received nothing, and each host of the pair exactly `groups`
            // frames; one mismatch fails the step and leaves the label as it was.
            if (host.Monitor) {
                if (host.RxMulticast != 0)
                    return false;
            } else if (host.PortIndex < g_Session.Ports.size() &&
                       g_Session.Ports[host.PortIndex].HostPair == pair && host.RxMulticast != groups) {
                return false;
            }
        }
    }
    // Only a passing count reaches the label, so it keeps the last count that passed; with no pair
    // selected nothing is checked and the step passes.
    CapacityLabel->setText(QString::number(groups));
    return true;
}

CapacityPageHooks::ShownResult CDlgCapacity::ResultShown() const
{
    // Captures the label and every row's count text, so ShowResultAgain can put them back.
    ShownResult shown{CapacityLabel->text(), {}};
    for (int row = 0; row < ResultGrid->rowCount(); ++row) {
        const QTableWidgetItem *count = ResultGrid->item(row, 1);
        shown.counts << (count ? count->text() : QString());
    }
    return shown;
}

void CDlgCapacity::ShowResultAgain(const ShownResult &result)
{
    CapacityLabel->setText(result.capacity);
    // Only rows now in the grid are restored: extra saved counts are dropped, rows past the saved
    // ones are emptied, and rows without a count cell are skipped.
    for (int row = 0; row < ResultGrid->rowCount(); ++row) {
        if (QTableWidgetItem *count = ResultGrid->item(row, 1))
            count->setText(row < result.counts.size() ? result.counts[row] : QString());
    }
    ResultGrid->viewport()->update();
}

bool CDlgCapacity::FillSyntheticCounters(const CIGMPTestPlan &plan, std::uint32_t groups)
{
    // Writes counters as a passing step would leave them. ShowResults reads RxCountA back, giving
    // each non-monitor host `groups` and the monitor 0, as CheckGroupStepPassed asks.
    for (const auto *ports : {&plan.SourcePorts, &plan.HostPorts}) {
        const bool sources = ports == &plan.SourcePorts;
        for (const UtTestPort &port : *ports) {
            const int index = TestPlanSupport::hardwareIndex(port.Id);
            // Ports with no hardware index, or outside either session table, are skipped.
            if (index < 0 || std::size_t(index) >= g_Session.PortCounters.size() ||
                std::size_t(index) >= g_Session.PortStates.size())
                continue;
            UtPortCounters &counters = g_Session.PortCounters[std::size_t(index)];
            UtPortState &state = g_Session.PortStates[std::size_t(index)];
            TestPlanSupport::clearReceiveSide(counters, state);
            if (sources) {
                counters.TxPackets = groups;
                state.TxCountA = groups;
                state.TxCountB = 0;
                // With frame size 64 and 100 groups, this gives (64 + 4) * 100 = 6800 bytes.
                counters.TxBytes = (plan.FrameSize + 4ull) * groups;
                continue;
            }
            counters.TxPackets = counters.TxBytes = 0;
            state.TxCountA = state.TxCountB = 0;
            const std::uint64_t received = port.Monitor ? 0 : groups;
            counters.MulticastRx = state.RxCountA = counters.RxPackets = received;
            TestPlanSupport::setReceivedSizes(counters, plan.FrameSize, received);
        }
    }
    return true;
}

#include "moc_DlgCapacity.cpp"
