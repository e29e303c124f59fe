/*
 * Builds one of three parameter panels, Standard, Dynamic or Max Throughput, as the Kind given to
 * the constructor selects, with group boxes for IGMP, traffic, load and acceptance settings. Each
 * number row is recorded in m_numberFields with its start value, bounds and a check method.
 * Editing a row's text runs that check through onTextChanged, and the m_checking flag stops the
 * check's own rewrites from starting another check. The constructor ends in OnInitDialog, which
 * sets the language texts and then the start values through InitControls; OnReset repeats
 * InitControls. The min and max rate checks keep the minimum below the maximum by restoring
 * LastMinRate or LastMaxRate.
 */
#include "testpages/ParameterDlg.h"

#include "controls/widgets/NumEdit.h"
#include "controls/widgets/NumSpinCtrl.h"
#include "engine/EngineHost.h"
#include "engine/LanguageText.h"
#include "platform/NumberText.h"
#include "ports/Ipv4Edit.h"
#include "testpages/PageNumberField.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

constexpr std::uint32_t kGroupStart = 0xE0000101; // 224.0.1.1
// Start values of the minimum and maximum rate rows, in percent; they also seed LastMinRate and
// LastMaxRate, the values the rate checks fall back to.
constexpr std::uint32_t kStartMinRate = 10;
constexpr std::uint32_t kStartMaxRate = 80;
// Upper bound of every load-rate row, and the value maxRateChanged writes when a larger maximum is
// typed.
constexpr int kMaxRatePercent = 100;
// The combo shows these versions in case-insensitive sorted order of their translated texts, so an
// index alone does not say which version it is.
constexpr const char *kParamVersionKeys[] = {"ParamDlg_Version_1", "ParamDlg_Version_2",
                                             "ParamDlg_Version_3"};
// The payload patterns offered: every pattern but "User define". The hexadecimal ones are names in
// every language; "Random" is a word and comes from the language file.
constexpr const char *kPayloadNames[] = {"0x00", "0x55", "0xAA", "0x55AA", "0x5A5A", nullptr, "0xFFFF"};

// Inserts the text at its case-insensitive sorted place, as a sorted combo box does.
void addSorted(QComboBox *combo, const QString &text)
{
    // Walks past every item that sorts before or equal to the new text, so an equal text lands
    // after the existing one; e.g. with "a" and "c" present, "B" stops at index 1 and the list
    // becomes a, B, c.
    int at = 0;
    while (at < combo->count() && QString::compare(combo->itemText(at), text, Qt::CaseInsensitive) <= 0)
        ++at;
    combo->insertItem(at, text);
}

void fillPayloads(QComboBox *combo)
{
    // The null entry takes the translated Random word, so its index in the sorted list depends on
    // the language.
    for (const char *name : kPayloadNames)
        addSorted(combo, name ? QString::fromLatin1(name) : languageText("ParamDlg_Payload_Random"));
}

void setControlText(QWidget *control, const QString &text)
{
    // Picks the setter by widget type: a group box gets a title, a label or any button, push or
    // radio, gets its text; a control of another type, or a null one, is left as it is.
    if (auto *box = qobject_cast<QGroupBox *>(control))
        box->setTitle(text);
    else if (auto *label = qobject_cast<QLabel *>(control))
        label->setText(text);
    else if (auto *button = qobject_cast<QAbstractButton *>(control))
        button->setText(text);
}

} // namespace

CParameterDlg::CParameterDlg(Kind kind, QWidget *parent) : QWidget(parent), m_kind(kind)
{
    // Every kind but Standard has a minimum and a maximum rate row and the Random and MaxMin load
    // buttons.
    const bool rateRange = kind != Kind::Standard;
    const auto box = [this](QGroupBox *&target) {
        target = new QGroupBox(this);
        return new QGridLayout(target);
    };
    // The label is parented to the field's own parent, so it sits in the same group box as its
    // field.
    const auto row = [](QGridLayout *grid, QLabel *&label, QWidget *field, int at) {
        label = new QLabel(field->parentWidget());
        grid->addWidget(label, at, 0);
        grid->addWidget(field, at, 1);
    };
    // A number row: the edit takes digits up to the typed length and the page checks every change.
    const auto numberRow = [this](QGroupBox *parentBox, QGridLayout *grid, QLabel *&label, CNumEdit *&edit,
                                  NumberFieldShape shape, int length, NumberCheck check) {
        // Every row gets the same edit width and has rangeOnEdit off; its bounds are kept by the
        // check stored with it in m_numberFields.
        shape.editWidth = kNumberEditWidth;
        shape.rangeOnEdit = false;
        const NumberFieldControls field = AddNumberField(grid, parentBox, shape);
        label = field.label;
        edit = field.edit;
        // A spin may write a longer value than can be typed.
        edit->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("\\d{0,%1}").arg(length)), edit));
        Spins.push_back(field.spin);
        // InitControls writes the start values from this entry, and onTextChanged finds the check
        // by the edit pointer.
        m_numberFields.push_back(
            {edit, field.spin, int(shape.initial), int(shape.minimum), int(shape.maximum), check});
    };
    // Max Throughput leaves its two loss rows unchecked; the other kinds fill an emptied loss row
    // with 1 and clamp the rest to 0..1000.
    const NumberCheck lossCheck =
        kind == Kind::MaxThroughput ? &CParameterDlg::noCheck : &CParameterDlg::lossToRange;

    QGridLayout *igmp = box(IgmpBox);
    VersionCombo = new QComboBox(IgmpBox);
    row(igmp, VersionLabel, VersionCombo, 0);
    GroupAddress = new Ipv4Edit(IgmpBox);
    row(igmp, GroupLabel, GroupAddress, 1);
    numberRow(IgmpBox, igmp, JoinLeaveLabel, JoinLeaveEdit,
              {.row = 2, .minimum = 5, .maximum = 50, .initial = 10}, 3, &CParameterDlg::clampToRange);

    QGridLayout *traffic = box(TrafficBox);
    // The shortest test time is 1 on the Standard page and 10 on the others.
    numberRow(TrafficBox, traffic, TestTimeLabel, TestTimeEdit,
              {.row = 0, .minimum = kind == Kind::Standard ? 1.0 : 10.0, .maximum = 1000, .initial = 10}, 3,
              &CParameterDlg::clampToRange);
    numberRow(TrafficBox, traffic, PacketLengthLabel, PacketLengthEdit,
              {.row = 1, .minimum = 60, .maximum = 1514, .initial = 64}, 4, &CParameterDlg::clampToRange);
    PayloadCombo = new QComboBox(TrafficBox);
    row(traffic, PayloadLabel, PayloadCombo, 2);

    QGridLayout *load = box(LoadBox);
    // Counts the load box's rows so each kind's rows stack without gaps: Standard has only the
    // load rate, Dynamic has min, max and the buttons, and Max Throughput has initial, min, max
    // and the buttons.
    int loadRow = 0;
    if (kind == Kind::Standard)
        numberRow(LoadBox, load, LoadRateLabel, LoadRateEdit,
                  {.row = loadRow++, .minimum = 1, .maximum = kMaxRatePercent, .initial = 10}, 3,
                  &CParameterDlg::clampToRange);
    if (kind == Kind::MaxThroughput)
        numberRow(LoadBox, load, InitialRateLabel, InitialRateEdit,
                  {.row = loadRow++, .minimum = 1, .maximum = kMaxRatePercent, .initial = 50}, 3,
                  &CParameterDlg::clampToRange);
    if (rateRange) {
        // The min and max rows use checks that compare the two edits with each other instead of
        // clamping each one to its own range.
        numberRow(LoadBox, load, MinRateLabel, MinRateEdit,
                  {.row = loadRow++, .minimum = 1, .maximum = kMaxRatePercent, .initial = kStartMinRate}, 3,
                  &CParameterDlg::minRateChanged);
        numberRow(LoadBox, load, MaxRateLabel, MaxRateEdit,
                  {.row = loadRow++, .minimum = 1, .maximum = kMaxRatePercent, .initial = kStartMaxRate}, 3,
                  &CParameterDlg::maxRateChanged);
        RandomButton = new QRadioButton(LoadBox);
        MaxMinButton = new QRadioButton(LoadBox);
        load->addWidget(RandomButton, loadRow, 0);
        load->addWidget(MaxMinButton, loadRow, 1);
        // LoadMode is 1 for Random and 0 for MaxMin.
        connect(RandomButton, &QRadioButton::clicked, this, [this] { LoadMode = 1; });
        connect(MaxMinButton, &QRadioButton::clicked, this, [this] { LoadMode = 0; });
    }

    QGridLayout *accept = box(AcceptBox);
    numberRow(AcceptBox, accept, HostLossLabel, HostLossEdit,
              {.row = 0, .minimum = 0, .maximum = 1000, .initial = 10}, 4, lossCheck);
    numberRow(AcceptBox, accept, NonIgmpLossLabel, NonIgmpLossEdit,
              {.row = 1, .minimum = 0, .maximum = 1000, .initial = 10}, 4, lossCheck);

    ResetButton = new QPushButton(this);
    connect(ResetButton, &QPushButton::clicked, this, &CParameterDlg::OnReset);
    // Two columns of group boxes, with the reset button under the right one; the stretch on the
    // empty fourth row keeps the boxes at the top when the dialog grows.
    auto *columns = new QGridLayout(this);
    columns->addWidget(IgmpBox, 0, 0);
    columns->addWidget(TrafficBox, 0, 1);
    columns->addWidget(LoadBox, 1, 0);
    columns->addWidget(AcceptBox, 1, 1);
    columns->addWidget(ResetButton, 2, 1, Qt::AlignRight);
    columns->setRowStretch(3, 1);

    const QSize sizes[] = {{587, 397}, {590, 346}, {630, 405}};
    // The kind's integer value indexes this three-entry table, so it must be 0, 1 or 2.
    resize(sizes[int(kind)]);
    // Connected only after every row exists; each lambda captures its own edit so that
    // onTextChanged can find the matching entry.
    for (const NumberField &field : m_numberFields)
        connect(field.edit, &QLineEdit::textChanged, this,
                [this, edit = field.edit] { onTextChanged(edit); });
    OnInitDialog();
}

void CParameterDlg::OnInitDialog()
{
    if (m_kind != Kind::Standard) {
        LastMinRate = kStartMinRate;
        LastMaxRate = kStartMaxRate;
    }
    // Texts come first: on this first call the combos are still empty, so SetLanguageText skips
    // refilling them and InitControls fills them.
    SetLanguageText();
    InitControls();
}

void CParameterDlg::SetLanguageText()
{
    struct Keyed
    {
        const char *key;
        QWidget *control;
    };
    std::vector<Keyed> keys;
    // Pairs the nine shared keys with the shared controls by position, so each kind's key list
    // must keep this order.
    const auto common = [&](const char *const(&names)[9]) {
        QWidget *const controls[] = {IgmpBox,           VersionLabel, GroupLabel,
                                     JoinLeaveLabel,    TrafficBox,   TestTimeLabel,
                                     PacketLengthLabel, PayloadLabel, LoadBox};
        for (int i = 0; i < 9; ++i)
            keys.push_back({names[i], controls[i]});
    };
    switch (m_kind) {
    case Kind::Standard:
        common({"StandardDlg_IGMP_Field", "StandardDlg_IGMP_Version", "StandardDlg_Group_Adreess",
                "StandardDlg_Join_Leave", "StandardDlg_Traffic_Field", "StandardDlg_Test_Time",
                "StandardDlg_Packet_Len", "StandardDlg_Packet_Payload", "StandardDlg_Load_Field"});
        keys.insert(keys.end(), {{"StandardDlg_Load_Rate", LoadRateLabel},
                                 {"StandardDlg_Accept_Field", AcceptBox},
                                 {"StandardDlg_Host_Lost", HostLossLabel},
                                 {"StandardDlg_NonIGMP_Lost", NonIgmpLossLabel},
                                 {"StandardDlg_BT_Reset", ResetButton}});
        break;
    case Kind::Dynamic:
        common({"DynamicDlg_IGMP_Field", "DynamicDlg_IGMP_Version", "DynamicDlg_Group_Adreess",
                "DynamicDlg_Join_Leave", "DynamicDlg_Traffic_Field", "DynamicDlg_Test_Time",
                "DynamicDlg_Packet_Len", "DynamicDlg_Packet_Payload", "DynamicDlg_Load_Field"});
        keys.insert(keys.end(), {{"DynamicDlg_Min_Rate", MinRateLabel},
                                 {"DynamicDlg_Max_Rate", MaxRateLabel},
                                 {"DynamicDlg_Load_Random", RandomButton},
                                 {"DynamicDlg_Load_MaxMin", MaxMinButton},
                                 {"DynamicDlg_Accept_Field", AcceptBox},
                                 {"DynamicDlg_Host_Lost", HostLossLabel},
                                 {"DynamicDlg_NonIGMP_Lost", NonIgmpLossLabel},
                                 {"DynamicDlg_BT_Reset", ResetButton}});
        break;
    case Kind::MaxThroughput:
        common({"MaxDlg_IGMP_Field", "MaxDlg_IGMP_Version", "MaxDlg_Group_Adreess", "MaxDlg_Join_Leave",
                "MaxDlg_Traffic_Field", "MaxDlg_Test_Time", "MaxDlg_Packet_Len", "MaxDlg_Packet_Payload",
                "MaxDlg_Load_Field"});
        keys.insert(keys.end(), {{"MaxDlg_Init_Rate", InitialRateLabel},
                                 {"MaxDlg_Min_Rate", MinRateLabel},
                                 {"MaxDlg_Max_Rate", MaxRateLabel},
                                 {"MaxDlg_Load_Random", RandomButton},
                                 {"MaxDlg_Load_MaxMin", MaxMinButton},
                                 {"MaxDlgDlg_BT_Reset", ResetButton},
                                 {"MaxDlg_Accept_Field", AcceptBox},
                                 {"MaxDlg_Host_Lost", HostLossLabel},
                                 {"MaxDlg_NonIGMP_Lost", NonIgmpLossLabel}});
        break;
    }
    for (const Keyed &entry : keys)
        setControlText(entry.control, languageText(entry.key));
    // The choice lists are names too: refilled in the new language, keeping the choice.
    if (VersionCombo->count() > 0) {
        const int version = VersionCombo->currentIndex();
        const int payload = PayloadCombo->currentIndex();
        VersionCombo->clear();
        PayloadCombo->clear();
        for (const char *key : kParamVersionKeys)
            addSorted(VersionCombo, languageText(key));
        fillPayloads(PayloadCombo);
        VersionCombo->setCurrentIndex(version);
        PayloadCombo->setCurrentIndex(payload);
    }
}

void CParameterDlg::InitControls()
{
    VersionCombo->clear();
    for (const char *key : kParamVersionKeys)
        addSorted(VersionCombo, languageText(key));
    // Looked up by text, because sorting puts version 2 at whatever index its translation sorts
    // to; the Random payload below is found the same way.
    VersionCombo->setCurrentIndex(VersionCombo->findText(languageText("ParamDlg_Version_2")));
    PayloadCombo->clear();
    fillPayloads(PayloadCombo);
    PayloadCombo->setCurrentIndex(PayloadCombo->findText(languageText("ParamDlg_Payload_Random")));
    GroupAddress->setAddress(kGroupStart);
    // The start values are written whole: a check between two of them would judge a half-reset pair
    // of rates.
    m_checking = true;
    for (const NumberField &field : m_numberFields) {
        // Writes both the edit and its spin so that the two agree on the start value.
        field.edit->setText(formatInt(field.start));
        field.spin->SetValue(field.start);
    }
    m_checking = false;
    // This runs for the kinds whose constructor made the rate rows: it resets their fallback rates
    // and selects Random, matching LoadMode 1.
    if (MinRateEdit) {
        LastMinRate = kStartMinRate;
        LastMaxRate = kStartMaxRate;
        RandomButton->setChecked(true);
        LoadMode = 1;
    }
}

void CParameterDlg::OnReset()
{
    InitControls();
}

void CParameterDlg::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter && event->key() != Qt::Key_Escape) {
        QWidget::keyPressEvent(event);
        return;
    }
    // The Dynamic and Max Throughput pages close on Enter and Escape; the Standard page ignores both.
    if (m_kind != Kind::Standard)
        hide();
    // The key is accepted on every kind, so Enter and Escape do not pass on to the parent widget.
    event->accept();
}

void CParameterDlg::onTextChanged(CNumEdit *edit)
{
    // A check writes to the edit, which emits textChanged again; the flag makes that nested call
    // return at once.
    if (m_checking)
        return;
    m_checking = true;
    // Runs the matching entry's check through the member pointer, with that row's bounds.
    for (const NumberField &field : m_numberFields) {
        if (field.edit == edit)
            (this->*field.check)(edit, field.minimum, field.maximum);
    }
    m_checking = false;
}

void CParameterDlg::writeNumber(CNumEdit *edit, std::uint32_t value)
{
    edit->setText(formatUInt(value));
}

void CParameterDlg::clampToRange(CNumEdit *edit, int minimum, int maximum)
{
    // Only values outside the bounds are rewritten; e.g. on join/leave (5..50), typing "3" becomes
    // "5" and "70" becomes "50". Because every keystroke is checked, a partial value below the
    // minimum is replaced at once.
    const int value = toIntPrefix(edit->text());
    if (value < minimum)
        writeNumber(edit, std::uint32_t(minimum));
    else if (value > maximum)
        writeNumber(edit, std::uint32_t(maximum));
}

void CParameterDlg::lossToRange(CNumEdit *edit, int minimum, int maximum)
{
    // An emptied loss row is set to 1 at once; any other text is clamped to the row's bounds.
    if (edit->text().isEmpty())
        edit->setText(QStringLiteral("1"));
    else
        clampToRange(edit, minimum, maximum);
}

// Ignores the edit and bounds it is passed and compares the two rate edits directly.
void CParameterDlg::minRateChanged(CNumEdit *, int, int)
{
    const int minimum = toIntPrefix(MinRateEdit->text());
    const int maximum = toIntPrefix(MaxRateEdit->text());
    // A maximum read as 0 skips the check.
    if (maximum == 0)
        return;
    // A minimum not below the maximum is replaced by the last accepted one; e.g. with max 80 and
    // last min 10, typing 90 restores 10.
    if (minimum >= maximum) {
        writeNumber(MinRateEdit, LastMinRate);
    } else if (minimum < 1) {
        LastMinRate = 1;
        writeNumber(MinRateEdit, 1);
    } else {
        // An accepted value becomes the fallback for the next refusal.
        LastMinRate = std::uint32_t(minimum);
    }
}

void CParameterDlg::maxRateChanged(CNumEdit *, int, int)
{
    const int maximum = toIntPrefix(MaxRateEdit->text());
    const int minimum = toIntPrefix(MinRateEdit->text());
    // A maximum not above the minimum restores the last accepted maximum; e.g. with min 10 and
    // last max 80, typing 5 writes back 80.
    if (maximum <= minimum) {
        writeNumber(MaxRateEdit, LastMaxRate);
    } else if (maximum > kMaxRatePercent) {
        LastMaxRate = kMaxRatePercent;
        writeNumber(MaxRateEdit, kMaxRatePercent);
    } else {
        LastMaxRate = std::uint32_t(maximum);
    }
}

#include "moc_ParameterDlg.cpp"
