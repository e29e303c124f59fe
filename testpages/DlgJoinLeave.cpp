/*
 * Builds the Join/Leave delay test page. On the left are number fields for trials, delay after
 * join and test duration, an IGMP version row and two measure boxes; beside them are a result grid
 * and two average labels. The page registers itself in EngineHost as joinLeavePage. Its
 * JoinLeavePageHooks overrides lay out the result rows, write made-up delay stamps into the
 * session, and read or write the shown delays and averages. All of them work on the same grid and
 * labels. CheckFieldsValid guards the settings that ApplyToTestConfig copies into the plan.
 */
#include "testpages/DlgJoinLeave.h"

#include "controls/widgets/NumEdit.h"
#include "engine/EngineHost.h"
#include "engine/IGMPTestPlan.h"
#include "engine/LanguageText.h"
#include "engine/Session.h"
#include "platform/NumberText.h"
#include "ports/PortCheckGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>
#include <utility>

namespace {

} // namespace

// The fields come before the result widgets, and both come before the texts. SetLanguageText
// labels widgets of both kinds, and createResultWidgets ends with ClearResults on the grid and
// labels it has just made.
CDlgJoinLeave::CDlgJoinLeave(QWidget *parent) : CTestPageBase(PortLayout::Standard, parent)
{
    createFields();
    createResultWidgets();
    // The engine host keeps a plain pointer to this page, and the destructor clears it again.
    EngineHost::instance().joinLeavePage = this;
    SetLanguageText();
}

CDlgJoinLeave::~CDlgJoinLeave()
{
    // Clears the pointer only while it still names this page, so a newer page that has registered
    // itself stays registered.
    if (EngineHost::instance().joinLeavePage == this)
        EngineHost::instance().joinLeavePage = nullptr;
}

// Lays the settings out in rows 0 to 5 of a grid on ConfigBox. The measure boxes span three
// columns, and column 3 takes the spare width.
void CDlgJoinLeave::createFields()
{
    auto *grid = new QGridLayout(ConfigBox);
    Trials.Create(grid, {.row = 0, .minimum = 1, .maximum = 5, .initial = 1, .editId = 1455, .spinId = 1462});
    DelayAfterJoin.Create(
        grid, {.row = 1, .minimum = 1, .maximum = 300, .initial = 1, .editId = 1456, .spinId = 1461});
    TestDuration.Create(
        grid, {.row = 2, .minimum = 1, .maximum = 300, .initial = 5, .editId = 1457, .spinId = 1460});
    AddIgmpVersionRow(grid, 3, QStringLiteral("ctl1463"), IgmpVersionLabel, IgmpVersionCombo);
    MeasureJoinCheck = new QCheckBox(ConfigBox);
    MeasureJoinCheck->setObjectName(QStringLiteral("ctl1454"));
    // Both delays are measured by default. The click handlers below keep at least one box ticked.
    MeasureJoinCheck->setChecked(true);
    grid->addWidget(MeasureJoinCheck, 4, 0, 1, 3);
    MeasureLeaveCheck = new QCheckBox(ConfigBox);
    MeasureLeaveCheck->setObjectName(QStringLiteral("ctl1453"));
    MeasureLeaveCheck->setChecked(true);
    grid->addWidget(MeasureLeaveCheck, 5, 0, 1, 3);
    connect(MeasureJoinCheck, &QCheckBox::clicked, this, &CDlgJoinLeave::OnEnableMeasureJoin);
    connect(MeasureLeaveCheck, &QCheckBox::clicked, this, &CDlgJoinLeave::OnEnableMeasureLeave);
    // Parented to ConfigBox but kept out of the grid and hidden. It still gets a text in
    // SetLanguageText and has no section key.
    SendLeaveCheck = new QCheckBox(ConfigBox);
    SendLeaveCheck->setObjectName(QStringLiteral("ctl1315"));
    SendLeaveCheck->hide();
    grid->setColumnStretch(3, 1);
}

void CDlgJoinLeave::createResultWidgets()
{
    // The result grid, and the two averages below it, stand beside the configuration box.
    QVBoxLayout *results = AddResultBesideConfig(ResultBox, ResultGrid, 3);
    AverageBox = new QGroupBox(this);
    AverageBox->setObjectName(QStringLiteral("ctl1273"));
    auto *averages = new QGridLayout(AverageBox);
    JoinAverageCaption = new QLabel(AverageBox);
    LeaveAverageCaption = new QLabel(AverageBox);
    JoinAverageLabel = new QLabel(AverageBox);
    JoinAverageLabel->setObjectName(QStringLiteral("ctl1477"));
    LeaveAverageLabel = new QLabel(AverageBox);
    LeaveAverageLabel->setObjectName(QStringLiteral("ctl1478"));
    StyleResultLabel(JoinAverageLabel, QColor(0, 128, 0), 20, QFont::DemiBold);
    StyleResultLabel(LeaveAverageLabel, QColor(250, 25, 25), 20, QFont::DemiBold);
    averages->addWidget(JoinAverageCaption, 0, 0);
    averages->addWidget(JoinAverageLabel, 0, 1);
    averages->addWidget(LeaveAverageCaption, 1, 0);
    averages->addWidget(LeaveAverageLabel, 1, 1);
    results->addWidget(AverageBox);
    // Starts with an empty grid and both averages reading n/a.
    ClearResults();
}

void CDlgJoinLeave::SetLanguageText()
{
    CTestPageBase::SetLanguageText();
    // Returns early while the result grid does not exist yet, as during construction before
    // createResultWidgets has run. The base texts are set either way.
    if (!ResultGrid)
        return;
    Trials.Label->setText(languageText("JoinLeave_Trials"));
    DelayAfterJoin.Label->setText(languageText("JoinLeave_Delay_After_Join"));
    TestDuration.Label->setText(languageText("JoinLeave_Test_Duration"));
    IgmpVersionLabel->setText(languageText("JoinLeave_IGMP_Version"));
    MeasureJoinCheck->setText(languageText("JoinLeave_Measure_Join"));
    MeasureLeaveCheck->setText(languageText("JoinLeave_Measure_Leave"));
    SendLeaveCheck->setText(languageText("JoinLeave_Send_Leave"));
    ResultBox->setTitle(languageText("JoinLeave_Result"));
    AverageBox->setTitle(languageText("JoinLeave_Average_Delay"));
    JoinAverageCaption->setText(languageText("JoinLeave_Join_Average"));
    LeaveAverageCaption->setText(languageText("JoinLeave_Leave_Average"));
    ResultGrid->setHorizontalHeaderLabels({languageText("Result_Test_Pair"),
                                           languageText("JoinLeave_Result_Join"),
                                           languageText("JoinLeave_Result_Leave")});
    // Rows already in the grid get their pair labels in the new language as well.
    RelabelResultPairRows(*ResultGrid);
}

// Pairs each section key, spelled as it stands, with the widget that holds its value.
std::vector<CTestPageBase::SectionField> CDlgJoinLeave::SectionFields()
{
    return {{"NumberOfTrails", Trials.Edit},
            {"DelayAfterJoin", DelayAfterJoin.Edit},
            {"TestDuration", TestDuration.Edit},
            {"IGMPVer", IgmpVersionCombo},
            {"EnableMeasureJoinDelay", MeasureJoinCheck},
            {"EnableMeasureLeaveDelay", MeasureLeaveCheck}};
}

bool CDlgJoinLeave::CheckFieldsValid()
{
    // Checks run in a fixed order and stop at the first refusal: ranges, delay below duration, a
    // ticked pair, a delay to measure, a duration long enough for the reports, and last the port
    // cells.
    clearRefusal();
    // Each number field is checked against its own range first, so the comparisons below work on
    // values from 1 to 300. With a delay of 5 and a duration of 5 the next check refuses.
    for (const PageNumberField *field : {&Trials, &DelayAfterJoin, &TestDuration}) {
        if (!field->IsInRange())
            return refuse(field->RangeRefusal());
    }
    // The capture runs from the delay to the end of the test: at or past the end it captures nothing.
    if (DelayAfterJoin.Value() >= TestDuration.Value())
        return refuse(NotBelowRefusal(DelayAfterJoin.Label, DelayAfterJoin.Edit->text(), TestDuration.Label,
                                      TestDuration.Edit->text()));
    if (!checkPairTicked())
        return false;
    // The click handlers re-tick the last box, so this refusal covers only states set without a
    // click.
    if (!MeasureJoinCheck->isChecked() && !MeasureLeaveCheck->isChecked())
        return refuse(languageText("JoinLeave_Refuse_No_Measure")
                          .arg(MeasureJoinCheck->text().trimmed(), MeasureLeaveCheck->text().trimmed()));
    if (!checkReportsWithinTraffic())
        return false;
    return checkPortCells();
}

// Asks the plan for the least duration, given the delay, the number of test ports and whether
// joins are measured. A shorter duration is refused with a message naming the field, its text, the
// port count, the per-port capture start (pause plus margin), the reports margin and that least
// value. The join message also names the delay.
bool CDlgJoinLeave::checkReportsWithinTraffic()
{
    // The traffic lasts the test's duration from its start; the reports measured go out only after the
    // capture of every test port has started, the joins also after the delay after the start, and the
    // traffic must run on past them.
    const bool join = MeasureJoinCheck->isChecked();
    const std::size_t ports = TestPortCount();
    const std::uint32_t least =
        CIGMPTestPlan::LeastJoinLeaveDuration(std::uint32_t(DelayAfterJoin.Value()), ports, join);
    // A duration equal to the least passes.
    if (std::uint32_t(TestDuration.Value()) >= least)
        return true;
    const QString perPort =
        formatInt(int((CIGMPTestPlan::kCaptureStartPause + CIGMPTestPlan::kCaptureStartMargin).count()));
    const QString margin = formatInt(int(CIGMPTestPlan::kReportsMargin.count()));
    const QString duration = FieldName(TestDuration.Label);
    const QString shown = TestDuration.Edit->text().trimmed();
    if (join)
        return refuse(languageText("JoinLeave_Refuse_Join_Duration")
                          .arg(duration, shown, FieldName(DelayAfterJoin.Label),
                               DelayAfterJoin.Edit->text().trimmed(), formatInt(int(ports)), perPort, margin,
                               formatInt(int(least))));
    return refuse(languageText("JoinLeave_Refuse_Leave_Duration")
                      .arg(duration, shown, formatInt(int(ports)), perPort, margin, formatInt(int(least))));
}

void CDlgJoinLeave::OnEnableMeasureJoin()
{
    if (!MeasureJoinCheck->isChecked() && !MeasureLeaveCheck->isChecked())
        MeasureJoinCheck->setChecked(true);
}

void CDlgJoinLeave::OnEnableMeasureLeave()
{
    if (!MeasureJoinCheck->isChecked() && !MeasureLeaveCheck->isChecked())
        MeasureLeaveCheck->setChecked(true);
}

void CDlgJoinLeave::ApplyToTestConfig(CIGMPTestPlan &plan)
{
    ApplyPairsAndPorts(plan, nullptr);
    // The rate is fixed at 100, and the search rates, resolution and payload pattern at 0, so none
    // of them come from this page.
    plan.CurrentRate = 100.0;
    plan.NumberOfTrials = std::uint32_t(Trials.Value());
    plan.TestDuration = std::uint32_t(TestDuration.Value());
    // The page's delay after join goes into the plan's DelayAfterStart.
    plan.DelayAfterStart = std::uint32_t(DelayAfterJoin.Value());
    // The frame size list is set on the page, not on the plan.
    RunList = {64};
    plan.InitialRate = 0.0;
    plan.MinRate = 0.0;
    plan.MaxRate = 0.0;
    plan.Resolution = 0.0;
    plan.PayloadPattern = 0;
    plan.IgmpVersion = IgmpVersionOfIndex(IgmpVersionCombo->currentIndex());
    // Bit 1 marks join and bit 2 marks leave: both ticked give 3, only leave gives 2.
    plan.MeasureFlags =
        std::uint8_t((MeasureJoinCheck->isChecked() ? 1 : 0) | (MeasureLeaveCheck->isChecked() ? 2 : 0));
}

void CDlgJoinLeave::ClearResults()
{
    // clearContents drops the items, and setRowCount(0) then drops the rows themselves.
    ResultGrid->clearContents();
    ResultGrid->setRowCount(0);
    for (QLabel *average : {JoinAverageLabel, LeaveAverageLabel})
        average->setText(QStringLiteral("n/a"));
}

void CDlgJoinLeave::ShowResults(const CIGMPTestPlan &plan)
{
    ResultGrid->clearContents();
    // Sizes the grid for one row per source and per host. Each source then writes a pair heading
    // row, followed by one row per session port whose HostPair equals that pair, in session order,
    // with n/a in both delay columns. More matching ports than planned hosts grow the grid row by
    // row.
    ResultGrid->setRowCount(int(plan.SourcePorts.size() + plan.HostPorts.size()));
    int row = 0;
    for (const UtTestPort &source : plan.SourcePorts) {
        // A source whose PortIndex lies outside the session's ports counts as pair 0.
        const std::uint8_t pair =
            source.PortIndex < g_Session.Ports.size() ? g_Session.Ports[source.PortIndex].SourcePair : 0;
        if (row >= ResultGrid->rowCount())
            ResultGrid->setRowCount(row + 1);
        ResultGrid->setItem(row++, 0, ResultPairItem(pair));
        // The procedure writes the delays in the same order: the inventory's ports of the pair.
        for (const UtPortRecord &record : g_Session.Ports) {
            if (record.HostPair != pair)
                continue;
            if (row >= ResultGrid->rowCount())
                ResultGrid->setRowCount(row + 1);
            auto *name = new QTableWidgetItem(
                QString::asprintf("(%3d,%2d,%1d)", int(record.CID), int(record.BID), int(record.PID)));
            name->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            ResultGrid->setItem(row, 0, name);
            for (const int column : {kJoinColumn, kLeaveColumn}) {
                auto *cell = new QTableWidgetItem(QStringLiteral("n/a"));
                cell->setTextAlignment(Qt::AlignCenter);
                ResultGrid->setItem(row, column, cell);
            }
            ++row;
        }
    }
    ResultGrid->viewport()->update();
}

bool CDlgJoinLeave::FillSyntheticDelayStamps(const CIGMPTestPlan &plan, std::uint8_t kind)
{
    // Kind 1 gives transmit stamps of 40000 to 40499 and receive stamps of 45000 to 45499; any
    // other kind gives 140000 to 140499 and 155000 to 155499, for non-negative draws. With kind 1
    // and draws 123 and 456, a port gets 40123 and 45456, a gap of 5333.
    const std::uint32_t txBase = kind == 1 ? 40000 : 140000;
    const std::uint32_t rxBase = kind == 1 ? 45000 : 155000;
    for (const UtTestPort &host : plan.HostPorts) {
        // A host whose port is not found, or whose index lies past DelayStamps, is skipped before
        // any draw. It therefore does not shift the random sequence for later hosts.
        const int index = LookupPortIndex(host.Id.CID, g_Session.PortIndex, host.Id.BID, host.Id.PID);
        if (index < 0 || std::size_t(index) >= g_Session.DelayStamps.size())
            continue;
        UtDelayStamp &stamp = g_Session.DelayStamps[std::size_t(index)];
        const int first = plan.Random();
        const int second = plan.Random();
        stamp.TxStamp = std::uint32_t(first % 500) + txBase;
        stamp.RxStamp = std::uint32_t(second % 500) + rxBase;
    }
    // Returns true whatever was skipped.
    return true;
}

void CDlgJoinLeave::SetDelayCell(int row, int column, const QString &text)
{
    // Negative rows and columns, and columns past the grid, are ignored. A row past the end grows
    // the grid to hold it.
    if (row < 0 || column < 0 || column >= ResultGrid->columnCount())
        return;
    if (row >= ResultGrid->rowCount())
        ResultGrid->setRowCount(row + 1);
    auto *cell = new QTableWidgetItem(text);
    cell->setTextAlignment(Qt::AlignCenter);
    ResultGrid->setItem(row, column, cell);
}

// Any column other than kJoinColumn writes the leave average.
void CDlgJoinLeave::SetAverageText(int column, const QString &text)
{
    (column == kJoinColumn ? JoinAverageLabel : LeaveAverageLabel)->setText(text);
}

JoinLeavePageHooks::ShownDelays CDlgJoinLeave::DelaysShown() const
{
    // Reads every row, pair heading rows included, so the lists line up with the grid rows. A
    // missing cell gives an empty string.
    ShownDelays shown{{}, {}, JoinAverageLabel->text(), LeaveAverageLabel->text()};
    for (int row = 0; row < ResultGrid->rowCount(); ++row) {
        for (auto [column, cells] : {std::pair{kJoinColumn, &shown.join}, {kLeaveColumn, &shown.leave}}) {
            const QTableWidgetItem *cell = ResultGrid->item(row, column);
            *cells << (cell ? cell->text() : QString());
        }
    }
    return shown;
}

void CDlgJoinLeave::ShowDelays(const ShownDelays &shown)
{
    // Rows follow the join list's length, and a shorter leave list yields empty strings past its
    // end. Empty texts leave the cell as it is, so a snapshot from DelaysShown writes back only
    // the cells that held text. Both averages are always written.
    for (qsizetype row = 0; row < shown.join.size(); ++row) {
        for (auto [column, cells] : {std::pair{kJoinColumn, &shown.join}, {kLeaveColumn, &shown.leave}}) {
            if (!cells->value(row).isEmpty())
                SetDelayCell(int(row), column, cells->value(row));
        }
    }
    SetAverageText(kJoinColumn, shown.joinAverage);
    SetAverageText(kLeaveColumn, shown.leaveAverage);
}

#include "moc_DlgJoinLeave.cpp"
