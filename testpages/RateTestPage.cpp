/*
 * Builds a rate test page on the shared test page base: a configuration box of number fields in
 * three columns (timing, rates, frame sizes), IGMP version and payload lists, and a custom-frame
 * choice. Every number field is kept in m_numberFields with its label key, and that list drives
 * relabeling and the range checks. Before a run, CheckFieldsValid checks pairs, ports, ranges and
 * rate order, and then the frame rows, taken either from the custom table or from the start, stop
 * and step fields. LogRateParameters logs the rates and fills FrameRows the same way. The rateStep
 * shape turns the minimum rate into a step rate and drops the resolution field.
 */
#include "testpages/RateTestPage.h"

#include "controls/grid/MyCug.h"
#include "controls/widgets/NumEdit.h"
#include "controls/widgets/NumSpinCtrl.h"
#include "engine/EngineHost.h"
#include "engine/EngineUtils.h"
#include "engine/IGMPTestPlan.h"
#include "engine/LanguageText.h"
#include "engine/Session.h"
#include "platform/NumberText.h"
#include "testpages/CustomFrame.h"
#include "testpages/PacketCustomPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace {

// Decimals shown in the rate fields, also used to print their bounds in range refusals.
constexpr int kRateDecimals = 2;
// Items of the two lists: a language key, or a name that reads the same in every language.
struct ChoiceItem
{
    const char *key;
    const char *name;
};
// Version and payload are read back by list index through IgmpVersionOfIndex and
// PayloadPatternOfIndex, so the order of these items is their meaning.
constexpr ChoiceItem kVersionItems[] = {{nullptr, "v1"}, {nullptr, "v2"}, {nullptr, "v3"}};
constexpr ChoiceItem kPayloadItems[] = {{"TestPage_Payload_Random", nullptr},
                                        {"TestPage_Payload_Increase", nullptr},
                                        {nullptr, "0x55AA"},
                                        {nullptr, "0x00FF"},
                                        {"TestPage_Payload_All_1", nullptr},
                                        {"TestPage_Payload_All_0", nullptr}};
// Index of "v2", the default version.
constexpr int kVersion2 = 1;

template <std::size_t N> void fillCombo(QComboBox *combo, const ChoiceItem (&items)[N])
{
    for (std::size_t i = 0; i < N; ++i) {
        const QString text = items[i].key ? languageText(items[i].key) : QString::fromLatin1(items[i].name);
        // Existing items are rewritten in place, so a relabel keeps the count and the current
        // selection; only the first fill adds items.
        if (int(i) < combo->count())
            combo->setItemText(int(i), text);
        else
            combo->addItem(text);
    }
}

} // namespace

CRateTestPage::CRateTestPage(const Shape &shape, QWidget *parent)
    : CTestPageBase(shape.layout, parent), RunEditor([](CPacketCustomPage &editor) { return editor.exec(); }),
      m_shape(shape)
{
    SetPairBoxKey("TestPage_Source_Pair");
    ConfigLayout = new QGridLayout(ConfigBox);

    // Each column has its own row counter in m_nextRow, so fields stack per column: column 0 holds
    // timing, column 1 the rates, and column 2 the frame sizes and lists.
    DurationField = addField(0, shape.rateStep ? "TestPage_Rate_Duration_Secs" : "TestPage_Rate_Duration",
                             {.minimum = 1, .maximum = 300000, .initial = 10});
    TrialsField = addField(0, "TestPage_Rate_Trials", {.minimum = 1, .maximum = 5, .initial = 1});
    DelayAfterStartField =
        addField(0, "TestPage_Rate_Delay_Start", {.minimum = 1, .maximum = 300, .initial = 10});
    DelayAfterJoinField = addField(0, "TestPage_Rate_Delay_Join",
                                   {.minimum = 1, .maximum = 300, .initial = double(shape.delayAfterJoin)});

    InitialRateField = addRateField(1, "Defualt_Initrate", 50);
    InitialRateField.label->setObjectName(QStringLiteral("ctl1218"));
    MinRateField = addRateField(1, shape.rateStep ? "TestPage_Rate_Step" : "TestPage_Rate_Min", 10);
    MaxRateField = addRateField(1, "TestPage_Rate_Max", 100);
    // With rateStep the middle rate is a step and ResolutionField is left unset; SectionFields
    // tests its edit to tell.
    if (!shape.rateStep)
        ResolutionField = addRateField(1, "TestPage_Rate_Resolution", 0.01);

    // All three frame fields share one range and start at kMinFrameSize, the step field included.
    constexpr NumberFieldShape frameSize{
        .minimum = kMinCustomFrameSize, .maximum = kMaxCustomFrameSize, .initial = kMinFrameSize};
    FrameStartField = addField(2, "TestPage_Frame_Start", frameSize);
    FrameStopField = addField(2, "TestPage_Frame_Stop", frameSize);
    FrameStepField = addField(2, "TestPage_Frame_Step", frameSize);

    const auto addChoice = [this](QLabel *&label, QComboBox *&combo) {
        // Takes the next row of column 2, so the lists sit under the frame-size fields; each combo
        // spans grid columns 7 and 8.
        const int row = m_nextRow[2]++;
        label = new QLabel(ConfigBox);
        combo = new QComboBox(ConfigBox);
        combo->setEditable(false);
        ConfigLayout->addWidget(label, row, 6);
        ConfigLayout->addWidget(combo, row, 7, 1, 2);
    };
    addChoice(IgmpVersionLabel, IgmpVersionCombo);
    addChoice(PayloadLabel, PayloadCombo);
    fillCombo(IgmpVersionCombo, kVersionItems);
    IgmpVersionCombo->setCurrentIndex(kVersion2);
    fillCombo(PayloadCombo, kPayloadItems);
    PayloadCombo->setCurrentIndex(0);

    CustomCheck = new QCheckBox(ConfigBox);
    CustomCheck->setObjectName(QStringLiteral("ctl1300"));
    EditButton = new QPushButton(ConfigBox);
    EditButton->setObjectName(QStringLiteral("ctl1047"));
    const int customRow = m_nextRow[2]++;
    ConfigLayout->addWidget(CustomCheck, customRow, 6);
    ConfigLayout->addWidget(EditButton, customRow, 7, 1, 2);
    connect(EditButton, &QPushButton::clicked, this, &CRateTestPage::OnEditCustom);
    ConfigLayout->setColumnStretch(9, 1);

    // No pair starts ticked; checkPortRows accepts a port only when its pair's entry is 1.
    PairChecked.fill(0);
    InitCustomFrameTable();
    CRateTestPage::SetLanguageText();
}

CRateTestPage::NumberField CRateTestPage::addField(int column, const char *labelKey, NumberFieldShape shape)
{
    // Each field column spans three grid columns, so column 1 starts at grid column 3 and column 2
    // at grid column 6.
    shape.row = m_nextRow[column]++;
    shape.column = column * 3;
    shape.editWidth = kNumberEditWidth;
    // The label key is kept with the field so that SetLanguageText can relabel it later.
    const NumberField field{AddNumberField(ConfigLayout, ConfigBox, shape), labelKey};
    field.label->setText(languageText(labelKey));
    m_numberFields.push_back(field);
    return field;
}

CRateTestPage::NumberField CRateTestPage::addRateField(int column, const char *labelKey, double value)
{
    return addField(
        column, labelKey,
        {.minimum = kLowestRate, .maximum = kHighestRate, .initial = value, .decimals = kRateDecimals});
}

int CRateTestPage::intOf(const NumberField &field)
{
    // Reads the leading integer of the text; rateOf reads it as a double.
    return toIntPrefix(field.edit->text());
}

double CRateTestPage::rateOf(const NumberField &field)
{
    return toDoublePrefix(field.edit->text());
}

void CRateTestPage::InitCustomFrameTable()
{
    CustomFrameTable = DefaultCustomFrames();
}

void CRateTestPage::OnEditCustom()
{
    CPacketCustomPage editor(CustomFrameTable, m_shape.kind, this);
    RunEditor(editor);
}

void CRateTestPage::SetLanguageText()
{
    CTestPageBase::SetLanguageText();
    for (const NumberField &field : m_numberFields)
        field.label->setText(languageText(field.labelKey));
    IgmpVersionLabel->setText(languageText("TestPage_IGMP_Version"));
    // The text breaks its line for a narrower place; here it stands on one row beside its list.
    PayloadLabel->setText(languageText("TestPage_Frame_Payload").remove(u'\n'));
    // Refilled in place, so the chosen version and payload stay selected.
    fillCombo(IgmpVersionCombo, kVersionItems);
    fillCombo(PayloadCombo, kPayloadItems);
    CustomCheck->setText(languageText("TestPage_Custom"));
    EditButton->setText(languageText("TestPage_Edit"));
}

void CRateTestPage::RestoreDefaults()
{
    CTestPageBase::RestoreDefaults();
    InitCustomFrameTable();
}

std::vector<CTestPageBase::SectionField> CRateTestPage::SectionFields()
{
    // Pairs each setting's key with the control that holds it; rateStep changes the key of the
    // middle rate field.
    std::vector<SectionField> fields = {
        {"TestDuration", DurationField.edit},
        {"NumberOfTrails", TrialsField.edit},
        {"DelayAfterStart", DelayAfterStartField.edit},
        {"FrameStartFrom", FrameStartField.edit},
        {"FrameEnd", FrameStopField.edit},
        {"FrameStep", FrameStepField.edit},
        {"FramePayload", PayloadCombo},
        {"InitialRate", InitialRateField.edit},
        {m_shape.rateStep ? "RateStep" : "MinRate", MinRateField.edit},
        {"MaxRate", MaxRateField.edit},
    };
    if (ResolutionField.edit)
        fields.push_back({"Resolution", ResolutionField.edit});
    fields.push_back({"IGMPVer", IgmpVersionCombo});
    fields.push_back({"DelayTimeAfterJoin", DelayAfterJoinField.edit});
    fields.push_back({"SelectedCustom", CustomCheck});
    return fields;
}

std::vector<UtCustomFrame> CRateTestPage::FrameRowsOfFields() const
{
    std::vector<UtCustomFrame> rows;
    const qint64 start = intOf(FrameStartField);
    const qint64 stop = intOf(FrameStopField);
    const qint64 step = intOf(FrameStepField);
    // A step below 1 would never reach the stop size.
    if (step < 1 || start < 1)
        return rows;
    // Step mode has no resolution field, so its rows carry 0 there.
    const double resolution = m_shape.rateStep ? 0.0 : rateOf(ResolutionField);
    const auto append = [&](qint64 size) {
        rows.push_back({rateOf(InitialRateField), rateOf(MinRateField), rateOf(MaxRateField), resolution,
                        std::uint16_t(size)});
    };
    // Steps from start to stop and adds stop itself when a step jumps past it: start 64, stop 100
    // and step 20 give 64, 84 and 100. A start above stop gives no rows.
    for (qint64 size = start; size <= stop; size += step) {
        append(size);
        if (size < stop && size + step > stop)
            append(stop);
    }
    return rows;
}

void CRateTestPage::LogRateParameters()
{
    FrameRows.clear();
    // With the custom choice ticked, the custom table is used as it is and nothing is logged.
    if (CustomCheck->isChecked()) {
        FrameRows = CustomFrameTable;
        return;
    }
    const EngineHost &host = EngineHost::instance();
    if (m_shape.rateStep)
        host.log(QString::asprintf("* Initial Rate:   %.2f%%   Step Rate: %.2f %%   Maximum Rate:  %.2f%%\n",
                                   rateOf(InitialRateField), rateOf(MinRateField), rateOf(MaxRateField)));
    else
        host.log(QString::asprintf("* Initial Rate:   %.2f%%   Minimum Rate: %.2f %%   Maximum Rate:  %.2f%% "
                                   "  Rate Resoultion: %.2f%%\n",
                                   rateOf(InitialRateField), rateOf(MinRateField), rateOf(MaxRateField),
                                   rateOf(ResolutionField)));
    host.log(QStringLiteral("* \n"));
    // Built between the two log lines so the second can report how many frame sizes will be
    // tested.
    FrameRows = FrameRowsOfFields();
    host.log(QString::asprintf("* Frame Length Start:   %dkb   Frame Length Stop:  %d kb   Frame Length "
                               "Step:  %d   Total Tested Frame : %d\n",
                               intOf(FrameStartField), intOf(FrameStopField), intOf(FrameStepField),
                               int(FrameRows.size())));
}

bool CRateTestPage::checkPortRows()
{
    const int rows = PortGrid->GetRowCount();
    for (int row = 0; row < rows; ++row) {
        QString label;
        PortGrid->GetCellTextTo(0, row, label);
        if (label.isEmpty())
            return row > 0 || refuse(languageText("TestPage_Refuse_No_Port"));
        UtPortKey key{};
        // Rows whose label does not parse, or whose port has no record, are passed over.
        if (!ParsePortLabel(label, key))
            continue;
        const std::int32_t index = FindPortRecordIndex(key.Id.CID, key.Id.BID, key.Id.PID);
        if (index < 0 || std::size_t(index) >= g_Session.Ports.size())
            continue;
        const UtPortRecord &record = g_Session.Ports[std::size_t(index)];
        // A source port's pair wins; otherwise the host pair is used.
        const std::uint8_t pair = record.SourcePair > 0 ? record.SourcePair : record.HostPair;
        // Pair 0, a pair past the end of PairChecked, or an unticked pair refuses the run, naming
        // the port and its pair.
        if (pair == 0 || pair >= PairChecked.size() || PairChecked[pair] != 1)
            return refuse(languageText("TestPage_Refuse_Port_Pair").arg(label.trimmed(), formatInt(pair)));
    }
    return true;
}

QString CRateTestPage::rangeRefusal(const NumberField &field)
{
    const NumEditConfig &config = field.edit->config();
    const auto bound = [&](double value) {
        return config.floatMode ? formatFixed(value, kRateDecimals) : formatInt(int(value));
    };
    return RangeRefusal(field.label, field.edit->text(), bound(config.minimum), bound(config.maximum));
}

QString CRateTestPage::aboveRefusal(const NumberField &field, const NumberField &other)
{
    return AboveRefusal(field.label, field.edit->text(), other.label, other.edit->text());
}

bool CRateTestPage::CheckFieldsValid()
{
    // The port grid is refilled from the ticked pairs before the port checks read it.
    clearRefusal();
    FillPortInfoGridForCheckedPairs();
    if (!checkPairTicked() || !checkPortRows() || !checkPortCells())
        return false;
    // Fields are checked in creation order, and the first one out of range is the one reported.
    for (const NumberField &field : m_numberFields) {
        if (!field.edit->config().holdsInRange(field.edit->text()))
            return refuse(rangeRefusal(field));
    }
    if (intOf(FrameStartField) > intOf(FrameStopField))
        return refuse(aboveRefusal(FrameStartField, FrameStopField));
    if (!countsValid())
        return false;
    if (!CustomCheck->isChecked()) {
        // The rate fields in the order a run steps through them.
        if (!m_shape.rateStep && rateOf(MinRateField) > rateOf(InitialRateField))
            return refuse(aboveRefusal(MinRateField, InitialRateField));
        if (rateOf(InitialRateField) > rateOf(MaxRateField))
            return refuse(aboveRefusal(InitialRateField, MaxRateField));
    }
    // The rows checked are the ones a run uses: the custom table when it is ticked, otherwise rows
    // built from the fields.
    return CheckFrameRows(CustomCheck->isChecked() ? CustomFrameTable : FrameRowsOfFields());
}

void CRateTestPage::applyTiming(CIGMPTestPlan &plan) const
{
    plan.TestDuration = std::uint32_t(intOf(DurationField));
    plan.NumberOfTrials = std::uint32_t(intOf(TrialsField));
}

void CRateTestPage::applyPayloadAndVersion(CIGMPTestPlan &plan) const
{
    plan.PayloadPattern = PayloadPatternOfIndex(PayloadCombo->currentIndex());
    plan.IgmpVersion = IgmpVersionOfIndex(IgmpVersionCombo->currentIndex());
}

void CRateTestPage::ApplyRatePage(CIGMPTestPlan &plan)
{
    ApplyPairsAndPorts(plan, &HostPortList);
}

bool CRateTestPage::CheckFrameRows(const std::vector<UtCustomFrame> &rows) const
{
    // Row numbers in refusals are 1-based, and the first failing row ends the check.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const UtCustomFrame &row = rows[i];
        if (row.FrameSize < kMinFrameSize)
            return refuse(languageText("TestPage_Frame_Too_Small")
                              .arg(i + 1)
                              .arg(int(row.FrameSize))
                              .arg(kMinFrameSize));
        // Whether a row is usable also depends on rateStep.
        if (!IsUsableFrameRow(row, m_shape.rateStep))
            return refuse(languageText("TestPage_Refuse_Frame_Row").arg(i + 1).arg(int(row.FrameSize)));
    }
    return true;
}

#include "moc_RateTestPage.cpp"
