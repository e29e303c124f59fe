/*
 * Holds the frame that every test page builds on: a configuration box on top, and below it a grid
 * of test pairs (absent on the Source Filter layout) beside a grid of port information whose
 * columns depend on the layout. Ticking pairs fills the port grid with every port that serves a
 * ticked pair; the cells show each port's entry in PortSettingsList, which is kept index for index
 * with g_Session.Ports. Cell edits go back through storeRow, and a typed text that does not fit is
 * remembered by port and column so it stays on show. Before a run, checkPortCells refuses such
 * texts, and ApplyPairsAndPorts copies the ticked pairs, the source and host ports, and the row
 * settings into the test plan and the port records. The class also supplies refusal texts,
 * result-grid helpers and the maps from the list choices.
 */
#include "testpages/TestPageBase.h"

#include "controls/grid/MyCug.h"
#include "controls/grid/UGGridInfo.h"
#include "controls/widgets/NumEdit.h"
#include "engine/EngineHost.h"
#include "engine/EngineUtils.h"
#include "engine/IGMPTestPlan.h"
#include "engine/LanguageText.h"
#include "engine/Session.h"
#include "platform/NumberText.h"
#include "ports/PortCheckGrid.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned short kPageCentred = 0x24;
constexpr COLORREF kDisabledBack = RGB(230, 230, 230);
constexpr COLORREF kDisabledText = RGB(170, 170, 170);
constexpr COLORREF kEnabledBack = RGB(255, 255, 255);
constexpr COLORREF kEnabledText = RGB(0, 0, 0);
// Drop-list choices are given one per line, each ending in a newline.
const QString kFlagChoices = QStringLiteral("Enable\nDisable\n");
const QString kPriorityChoices = QStringLiteral("0\n1\n2\n3\n4\n5\n6\n7\n");

// Column titles of the 20-column layout; the Mixed Class layout inserts kUnicastTitleKeys after
// "VLan Priority".
constexpr const char *kTitleKeys[20] = {
    "TestPage_Col_Module",  "TestPage_Col_Add_Times", "TestPage_Col_Max_UL",    "TestPage_Col_Cur_UL",
    "TestPage_Col_Max_DL",  "TestPage_Col_Protocol",  "TestPage_Col_MAC",       "TestPage_Col_VLAN_Enable",
    "TestPage_Col_VLAN_ID", "TestPage_Col_CFI",       "TestPage_Col_VLAN_Prio", "TestPage_Col_IP",
    "TestPage_Col_Gateway", "TestPage_Col_Mask",      "TestPage_Col_Link",      "TestPage_Col_Speed",
    "TestPage_Col_Duplex",  "TestPage_Col_Auto_Neg",  "TestPage_Col_Group_IP",  "TestPage_Col_Group_Count"};
constexpr const char *kUnicastTitleKeys[4] = {"TestPage_Col_Uni_VLAN_Enable", "TestPage_Col_Uni_VLAN_ID",
                                              "TestPage_Col_Uni_CFI", "TestPage_Col_Uni_VLAN_Prio"};
// Column from which the Mixed Class titles use the unicast keys; later columns take kTitleKeys
// shifted back by four.
constexpr int kFirstUnicastTitle = 11;

// Status texts of the link codes 0 to 13, blanks as the grid has always shown them.
constexpr const char *kLinkStatus[14] = {
    "10M/Half/Force",    "10M/Full/Force",     "100M/Half/Force",    "100M/Full/Force",   "10M/Half/Auto",
    "10M / Full / Auto", "100M / Half / Auto", "100M / Full / Auto", "1G / Half / Force", "1G / Full / Force",
    "1G / Half / Auto",  "1G / Full / Auto",   "10G / Full / Force", "10G / Full / Auto"};
// Highest code that kLinkStatus can index.
constexpr std::uint8_t kLastLinkCode = 13;

// Fills the four placeholders of an order refusal with the field name, the trimmed value, the
// other field's name and its trimmed value, in that order.
QString orderRefusal(const char *key, const QLabel *field, const QString &value, const QLabel *other,
                     const QString &otherValue)
{
    return languageText(key).arg(CTestPageBase::FieldName(field), value.trimmed(),
                                 CTestPageBase::FieldName(other), otherValue.trimmed());
}

// The nominal speed of a module whose link is down.
QString nominalSpeed(std::uint8_t moduleType)
{
    // Module types not listed here give an empty string, and the speed cell is then left as it
    // was.
    switch (moduleType) {
    case 0x42:
    case 0x43:
    case 0x44:
        return QStringLiteral("100M");
    case 0x34:
    case 0x35:
    case 0x36:
    case 0x37:
        return QStringLiteral("1G");
    case 0x54:
    case 0x58:
    case 0x59:
    case 0x93:
    case 0x94:
        return QStringLiteral("10G");
    default:
        return QString();
    }
}

// The module type of a port in the inventory table, 0xFF when absent.
std::uint8_t tableModuleType(const UtPortRecord &record)
{
    // Only the first kMaxTestPorts entries are read, even when the session counts more.
    const std::size_t count = std::min<std::size_t>(g_Session.PortCount, kMaxTestPorts);
    for (std::size_t i = 0; i < count; ++i) {
        const UtPortId &id = g_Session.PortTable[i].Id;
        if (id == record.Id())
            return g_Session.PortTable[i].TYPE;
    }
    return 0xFF;
}

// The pair number a pair-grid label ends with; 0 when it ends with no digit 1 to 8.
int pairNumberOf(const QString &label)
{
    // Only the last character is read, so "Test Pair 3" gives 3.
    if (label.isEmpty())
        return 0;
    const int number = label.back().digitValue();
    return number >= 1 && number <= int(kMaxTestPairs) ? number : 0;
}

// The test pairs of the application's plan (none before it exists).
const std::vector<UtTestPair> &testPairs()
{
    // The static empty vector keeps the returned reference valid when no plan exists yet.
    static const std::vector<UtTestPair> none;
    const CIGMPTestPlan *plan = EngineHost::instance().testPlan();
    return plan ? plan->TestPairs : none;
}

} // namespace

// Every later method relies on the widgets built here. PairBox and PairGrid stay null on the
// Source Filter layout, which is why the pair methods test PairGrid first.
CTestPageBase::CTestPageBase(PortLayout layout, QWidget *parent)
    : QWidget(parent), m_layout(layout), m_columns(ColumnsOf(layout))
{
    auto *pageLayout = new QVBoxLayout(this);
    ConfigBox = new QGroupBox(this);
    ConfigBox->setObjectName(QStringLiteral("ctl1293"));
    pageLayout->addWidget(ConfigBox);
    auto *lower = new QHBoxLayout;
    pageLayout->addLayout(lower, 1);

    if (layout != PortLayout::SourceFilter) {
        PairBox = new QGroupBox(this);
        PairBox->setObjectName(QStringLiteral("ctl1271"));
        auto *pairLayout = new QVBoxLayout(PairBox);
        PairGrid = new CGroupPortCheck(PairBox);
        PairGrid->setObjectName(QStringLiteral("ctl1269"));
        PairGrid->setMinimumWidth(160);
        pairLayout->addWidget(PairGrid);
        lower->addWidget(PairBox);
    }

    PortBox = new QGroupBox(this);
    PortBox->setObjectName(QStringLiteral("ctl1272"));
    auto *portLayout = new QVBoxLayout(PortBox);
    auto *categories = new QHBoxLayout;
    CategoryLabel = new QLabel(PortBox);
    categories->addWidget(CategoryLabel);
    m_categories = new QButtonGroup(this);
    const auto addCategory = [&](QRadioButton *&button, int id, void (CTestPageBase::*handler)()) {
        button = new QRadioButton(PortBox);
        button->setObjectName(QStringLiteral("ctl%1").arg(id));
        m_categories->addButton(button, id);
        categories->addWidget(button);
        connect(button, &QRadioButton::clicked, this, handler);
    };
    addCategory(CategoryAll, 1311, &CTestPageBase::OnCategoryAll);
    addCategory(CategoryBasic, 1312, &CTestPageBase::OnCategoryBasic);
    addCategory(CategoryProtocol, 1313, &CTestPageBase::OnCategoryProtocol);
    addCategory(CategoryIgmpSetting, 1314, &CTestPageBase::OnCategoryIgmpSetting);
    categories->addStretch(1);
    portLayout->addLayout(categories);
    PortGrid = new MyCug(PortBox);
    // The port grid's object name and grid kind differ only between Mixed Class and the other
    // layouts.
    PortGrid->setObjectName(layout == PortLayout::MixClass ? QStringLiteral("ctl1545")
                                                           : QStringLiteral("ctl1270"));
    PortGrid->SetGridKind(layout == PortLayout::MixClass ? MyCug::MixClassPorts : MyCug::Other);
    portLayout->addWidget(PortGrid, 1);
    lower->addWidget(PortBox, 1);

    // The common start: grids attached, pairs listed, the port settings taken, the port grid laid out.
    if (PairGrid) {
        PairGrid->InitAttachedWindow(this);
        PairGrid->CurrentSheet()->m_menuOn = 0; // checks change only through the check box
        PairGrid->ChangeColumnWidth(0, 154);
    }
    PortGrid->InitAttachedWindow(this);
    FillPairGrid();
    SnapshotPortSettings();
    InitPortInfoGrid();
    // Qualified, so the base texts are set here; a derived page's own texts are not reached from
    // the constructor.
    CTestPageBase::SetLanguageText();
}

CTestPageBase::~CTestPageBase() = default;

// Removes trailing ASCII colons, full-width colons and spaces after collapsing whitespace, so
// "Duration (s):" becomes "Duration (s)" for use inside a refusal sentence.
QString CTestPageBase::FieldName(const QLabel *label)
{
    QString name = label->text().simplified();
    while (name.endsWith(u':') || name.endsWith(u'\uFF1A') || name.endsWith(u' '))
        name.chop(1);
    return name;
}

QString CTestPageBase::RangeRefusal(const QLabel *field, const QString &value, const QString &minimum,
                                    const QString &maximum)
{
    const QString shown = value.trimmed();
    // An empty or blank value gets its own text, which names only the field and its range.
    if (shown.isEmpty())
        return languageText("TestPage_Refuse_Empty").arg(FieldName(field), minimum, maximum);
    return languageText("TestPage_Refuse_Range").arg(FieldName(field), shown, minimum, maximum);
}

QString CTestPageBase::AboveRefusal(const QLabel *field, const QString &value, const QLabel *other,
                                    const QString &otherValue)
{
    return orderRefusal("TestPage_Refuse_Above", field, value, other, otherValue);
}

QString CTestPageBase::NotBelowRefusal(const QLabel *field, const QString &value, const QLabel *other,
                                       const QString &otherValue)
{
    return orderRefusal("TestPage_Refuse_Not_Below", field, value, other, otherValue);
}

QString CTestPageBase::AddressRefusal(const QLabel *field, const QString &value)
{
    return languageText("TestPage_Refuse_Address").arg(FieldName(field), value.trimmed());
}

QString CTestPageBase::LastGroupRefusal(const QLabel *groupField, const QString &group,
                                        const QLabel *countField, const QString &count,
                                        const QString &lastGroup)
{
    // orderRefusal fills four placeholders; the extra arg puts the last group into the next one.
    return orderRefusal("TestPage_Refuse_Last_Group", groupField, group, countField, count).arg(lastGroup);
}

QString CTestPageBase::PortLabelOf(const UtPortRecord &record)
{
    QString label;
    FormatPortLabel({{record.CID, record.BID, record.PID}, tableModuleType(record)}, label);
    return label;
}

// In the Mixed Class layout there are 24 columns: the unicast tag at 11, the addresses at 15, the
// link at 18 and the group at 22. The other layouts have 20 columns with no unicast tag (-1), the
// addresses at 11, the link at 14 and the group at 18. These values match the title tables above.
CTestPageBase::Columns CTestPageBase::ColumnsOf(PortLayout layout)
{
    if (layout == PortLayout::MixClass)
        return {24, 11, 15, 18, 22};
    return {20, -1, 11, 14, 18};
}

void CTestPageBase::ensurePortSettings()
{
    // Appends settings only for ports added since the last call; existing entries, and the edits
    // in them, are kept.
    for (std::size_t i = PortSettingsList.size(); i < g_Session.Ports.size(); ++i)
        PortSettingsList.push_back(PortSettingsOf(g_Session.Ports[i]));
}

void CTestPageBase::RememberFieldDefaults()
{
    // Records one value per control in SectionFields order. RestoreDefaults pairs the values by
    // index, so that order must not change between the two calls.
    m_fieldDefaults.clear();
    for (const SectionField &field : SectionFields()) {
        if (auto *edit = qobject_cast<QLineEdit *>(field.control))
            m_fieldDefaults.emplace_back(edit->text());
        else if (auto *combo = qobject_cast<QComboBox *>(field.control))
            m_fieldDefaults.emplace_back(combo->currentIndex());
        else if (auto *check = qobject_cast<QCheckBox *>(field.control))
            m_fieldDefaults.emplace_back(check->isChecked());
        else
            m_fieldDefaults.emplace_back();
    }
}

void CTestPageBase::RestoreDefaults()
{
    const std::vector<SectionField> fields = SectionFields();
    for (std::size_t i = 0; i < fields.size() && i < m_fieldDefaults.size(); ++i) {
        // Signals are blocked so that resetting a control does not run its change handlers halfway
        // through the restore.
        const QSignalBlocker blocker(fields[i].control);
        if (auto *edit = qobject_cast<QLineEdit *>(fields[i].control))
            edit->setText(m_fieldDefaults[i].toString());
        else if (auto *combo = qobject_cast<QComboBox *>(fields[i].control))
            combo->setCurrentIndex(m_fieldDefaults[i].toInt());
        else if (auto *check = qobject_cast<QCheckBox *>(fields[i].control))
            check->setChecked(m_fieldDefaults[i].toBool());
    }
    // Clears the pair ticks and the remembered bad texts, and rebuilds every port's settings from
    // a record made anew from just its id, module type and link code, so earlier grid edits are
    // dropped.
    PairChecked.fill(0);
    m_untakenCellTexts.clear();
    PortSettingsList.clear();
    for (const UtPortRecord &record : g_Session.Ports)
        PortSettingsList.push_back(
            PortSettingsOf(MakePortRecord(record.Id(), record.ModuleType, record.SpeedMedia)));
}

void CTestPageBase::SnapshotPortSettings()
{
    ensurePortSettings();
}

// Lists the grid cells that take typed text: the VLAN ID (enable column +1) and priority (+3), the
// same pair for the unicast tag when the layout has one, and the three address columns. The flag
// columns at +0 and +2 are drop lists and are read separately.
std::vector<CTestPageBase::TypedCell> CTestPageBase::typedCells() const
{
    const auto number = [](int column, int maximum, void (*store)(UtPortProtocolSettings &, int)) {
        return TypedCell{column, maximum, nullptr, store};
    };
    std::vector<TypedCell> cells = {
        number(kVlanEnableColumn + 1, kMaxVLanId,
               [](UtPortProtocolSettings &settings, int value) { settings.VLanID = std::uint16_t(value); }),
        number(kVlanEnableColumn + 3, kMaxVLanPriority, [](UtPortProtocolSettings &settings, int value) {
            settings.VLanPriority = std::uint8_t(value);
        })};
    if (m_columns.unicast >= 0) {
        cells.push_back(
            number(m_columns.unicast + 1, kMaxVLanId, [](UtPortProtocolSettings &settings, int value) {
                settings.UniVLanID = std::uint16_t(value);
            }));
        cells.push_back(
            number(m_columns.unicast + 3, kMaxVLanPriority, [](UtPortProtocolSettings &settings, int value) {
                settings.UniVLanPriority = std::uint8_t(value);
            }));
    }
    cells.push_back({m_columns.address, 0, &UtPortProtocolSettings::IPAddress, nullptr});
    cells.push_back({m_columns.address + 1, 0, &UtPortProtocolSettings::GatewayIP, nullptr});
    cells.push_back({m_columns.address + 2, 0, &UtPortProtocolSettings::Mask, nullptr});
    return cells;
}

bool CTestPageBase::TypedCell::storeText(const QString &text, UtPortProtocolSettings &settings) const
{
    if (address) {
        std::uint32_t value = 0;
        if (!ParseIpv4Text(QStringView(text).trimmed(), value))
            return false;
        BytesOfAddress(value, settings.*address);
        return true;
    }
    if (!NumEditConfig::holdsWholeNumber(text, 0, maximum))
        return false;
    storeNumber(settings, toIntPrefix(text));
    return true;
}

void CTestPageBase::storeRow(int row, std::size_t portIndex, UtPortProtocolSettings &settings)
{
    QString cell;
    const auto read = [&](int col) -> const QString & {
        cell.clear();
        PortGrid->GetCellTextTo(col, row, cell);
        return cell;
    };
    // The flag drop lists are read straight into the settings; only the typed cells below can be
    // refused.
    settings.VLanState = FlagOfText(read(kVlanEnableColumn));
    settings.CFI = FlagOfText(read(kVlanEnableColumn + 2));
    if (m_columns.unicast >= 0) {
        settings.UniVLanState = FlagOfText(read(m_columns.unicast));
        settings.UniCFI = FlagOfText(read(m_columns.unicast + 2));
    }
    // A typed value only when it fits its setting; any other text stays on show for Run to refuse.
    for (const TypedCell &typed : typedCells()) {
        const QString &text = read(typed.column);
        // Keyed by port index and column, so a bad text follows its port even when the port moves
        // to another grid row.
        const std::pair key{portIndex, typed.column};
        if (typed.storeText(text, settings))
            m_untakenCellTexts.erase(key);
        else
            m_untakenCellTexts[key] = text;
    }
}

// Stops at the first cell that does not fit. The refusal gives the row counted from 1, the port
// label, the column title (read from heading row -1) and the text; number cells also give the
// range 0 to the maximum.
bool CTestPageBase::checkPortCells()
{
    for (const PortRow &row : InventoryPortRows()) {
        for (const TypedCell &typed : typedCells()) {
            QString text;
            PortGrid->GetCellTextTo(typed.column, row.row, text);
            // Only the check matters here, so the text is stored into a scratch copy.
            UtPortProtocolSettings unused{};
            if (typed.storeText(text, unused))
                continue;
            QString title;
            PortGrid->GetCellTextTo(typed.column, -1, title);
            const QString rowText = formatInt(row.row + 1);
            if (typed.address)
                return refuse(languageText("TestPage_Refuse_Port_Address")
                                  .arg(rowText, row.label.trimmed(), title.simplified(), text.trimmed()));
            return refuse(languageText("TestPage_Refuse_Port_Cell")
                              .arg(rowText, row.label.trimmed(), title.simplified(), text.trimmed(),
                                   formatInt(0), formatInt(typed.maximum)));
        }
    }
    return true;
}

bool CTestPageBase::checkPairTicked() const
{
    // Returns true on the first ticked row. With no pair grid, or no ticked row, the result is the
    // refusal.
    for (int row = 0; PairGrid && row < PairGrid->GetRowCount(); ++row) {
        if (IsRowChecked(PairGrid, row))
            return true;
    }
    return refuse(languageText("TestPage_Refuse_No_Pair"));
}

bool CTestPageBase::checkGroupRanges(const QLabel *countField, const QString &countText,
                                     std::uint32_t largestCount) const
{
    const std::vector<UtTestPair> &pairs = testPairs();
    // Only ticked rows count, and only when they carry a pair number that exists in the plan.
    for (int row = 0; PairGrid && row < PairGrid->GetRowCount(); ++row) {
        QString label;
        PairGrid->GetRowText(row, label);
        const int n = pairNumberOf(label);
        if (n == 0 || std::size_t(n) > pairs.size() || !IsRowChecked(PairGrid, row))
            continue;
        const std::uint8_t(&first)[4] = pairs[std::size_t(n - 1)].GroupIP;
        if (IsMulticastGroupRange(first, largestCount))
            continue;
        // The last group as the count reaches it, never folded back into 32 bits.
        const std::uint64_t last = std::uint64_t(AddressOfBytes(first)) + std::max(largestCount, 1u) - 1;
        const QString lastText = QStringLiteral("%1.%2.%3.%4")
                                     .arg(last >> 24)
                                     .arg(last >> 16 & 0xFF)
                                     .arg(last >> 8 & 0xFF)
                                     .arg(last & 0xFF);
        return refuse(
            languageText("TestPage_Refuse_Group_Range")
                .arg(FieldName(countField), countText.trimmed(), formatInt(n), DottedText(first), lastText));
    }
    return true;
}

// Copies what the grid shows back into PortSettingsList for each listed port, so the texts survive
// a refill of the grid.
void CTestPageBase::StorePortSettings()
{
    ensurePortSettings();
    // A cell edit a menu command left open is part of what the grid shows.
    PortGrid->AcceptCellEdit();
    const int rows = PortGrid->GetRowCount();
    for (int row = 0; row < rows; ++row) {
        QString label;
        PortGrid->GetCellTextTo(0, row, label);
        // Rows are filled from the top, so the first empty label ends the list.
        if (label.isEmpty())
            return;
        UtPortKey key{};
        if (!ParsePortLabel(label, key))
            continue;
        // Every port record with the row's id gets the row's cells.
        for (std::size_t j = 0; j < g_Session.Ports.size(); ++j) {
            const UtPortRecord &record = g_Session.Ports[j];
            if (record.Id() == key.Id)
                storeRow(row, j, PortSettingsList[j]);
        }
    }
}

bool CTestPageBase::InitPortInfoGrid()
{
    // Sizes the sheet, colours the headings and sets default widths. The first six columns are
    // widened on the non-Mixed Class layouts. The category is set to All, and the hidden columns
    // get zero width.
    CUGGridInfo *sheet = PortGrid->CurrentSheet();
    sheet->m_defColWidth = 80;
    sheet->m_defRowHeight = 20;
    PortGrid->SetRowCount(kPortRows);
    PortGrid->SetColumnCount(m_columns.count);
    for (int col = -1; col < m_columns.count; ++col) {
        PortGrid->SetCellBackColor(col, -1, kHeadingColor);
        PortGrid->ChangeColumnWidth(col, kColumnWidth);
    }
    if (m_layout != PortLayout::MixClass) {
        constexpr int kFirstWidths[] = {125, 90, 115, 135, 115, 135};
        for (int col = 0; col < 6; ++col)
            PortGrid->ChangeColumnWidth(col, kFirstWidths[col]);
    }
    sheet->m_userSizingMode = 0;
    PortGrid->SetSideHeadingWidth(0);
    CategoryAll->setChecked(true);
    // Columns 1 to 4 (the add count and the three rate limits) start hidden.
    for (int col = 1; col <= 4; ++col)
        PortGrid->ChangeColumnWidth(col, 0);
    // The group count column starts hidden on every layout except Source Filter.
    if (m_layout != PortLayout::SourceFilter)
        PortGrid->ChangeColumnWidth(m_columns.group + 1, 0);
    // Makes the three address cells editable on the first ten rows.
    for (int row = 0; row < 10; ++row) {
        for (int col = m_columns.address; col < m_columns.address + 3; ++col)
            PortGrid->SetCellReadOnly(col, row, 0);
    }
    return true;
}

int CTestPageBase::FindPortInfoRow(const QString &label)
{
    // Returns the row whose first cell equals the label exactly, or -1 if none does.
    const int rows = PortGrid->GetRowCount();
    for (int row = 0; row < rows; ++row) {
        QString shown;
        PortGrid->GetCellTextTo(0, row, shown);
        if (shown == label)
            return row;
    }
    return -1;
}

int CTestPageBase::AddPortInfoRow(const QString &label)
{
    // Uses the first row with an empty label, so the rows stay packed from the top.
    const int rows = PortGrid->GetRowCount();
    int row = 0;
    for (; row < rows; ++row) {
        QString shown;
        PortGrid->GetCellTextTo(0, row, shown);
        if (shown.isEmpty())
            break;
    }
    // More ports than rows: the grid grows rather than lose a port.
    if (row == rows)
        PortGrid->SetRowCount(rows + 1);
    PortGrid->SetCellText(0, row, label);
    // A new row starts with an add count of 1, which FillPortInfoGrid raises each time another
    // ticked pair lists the same port.
    PortGrid->SetCellText(kAddTimesColumn, row, QStringLiteral("1"));
    PortGrid->SetCellAlignment(kAddTimesColumn, row, kPageCentred);
    return row;
}

// Each call clears the grid and lists the ports of every ticked pair, in pair-grid order, while
// also recording each listed pair's tick in PairChecked by pair number. The pairIndex argument
// only chooses the group shown on a row reached a second time.
void CTestPageBase::FillPortInfoGrid(int pairIndex)
{
    ensurePortSettings();
    PortGrid->ClearAllText();
    const int pairRows = PairGrid ? PairGrid->GetRowCount() : 0;
    for (int r = 0; r < pairRows; ++r) {
        QString label;
        PairGrid->GetRowText(r, label);
        const int n = pairNumberOf(label);
        if (n == 0)
            continue;
        if (!IsRowChecked(PairGrid, r)) {
            PairChecked[std::size_t(n)] = 0;
            continue;
        }
        PairChecked[std::size_t(n)] = 1;
        for (std::size_t i = 0; i < g_Session.Ports.size(); ++i) {
            const UtPortRecord &record = g_Session.Ports[i];
            // A port is listed for a pair when it is that pair's source or its host.
            if (record.SourcePair != n && record.HostPair != n)
                continue;
            const QString portLabel = PortLabelOf(record);
            const int row = FindPortInfoRow(portLabel);
            if (row < 0) {
                // A new row shows the group of its own pair.
                SetPortInfoRow(AddPortInfoRow(portLabel), i, n - 1);
                continue;
            }
            // A port already listed gets one more on its add count. For example, "1" becomes "2".
            QString times;
            PortGrid->GetCellTextTo(kAddTimesColumn, row, times);
            PortGrid->SetCellText(kAddTimesColumn, row, formatInt(toIntPrefix(times) + 1));
            PortGrid->SetCellAlignment(kAddTimesColumn, row, kPageCentred);
            SetPortInfoRow(row, i, pairIndex);
        }
    }
    PortGrid->RepaintAllParts();
}

void CTestPageBase::setTagCells(int firstCol, int row, std::uint8_t state, std::uint16_t id, std::uint8_t cfi,
                                std::uint8_t priority)
{
    // State 1 means tagged. Otherwise the ID, CFI and priority cells are greyed and made
    // read-only, although their values are still written.
    const bool enabled = state == 1;
    for (int col = firstCol + 1; col <= firstCol + 3; ++col) {
        PortGrid->SetCellBackColor(col, row, enabled ? kEnabledBack : kDisabledBack);
        PortGrid->SetCellTextColor(col, row, enabled ? kEnabledText : kDisabledText);
        PortGrid->SetCellReadOnly(col, row, enabled ? 0 : 1);
    }
    PortGrid->RepaintRow(row);
    const auto dropList = [&](int col, const QString &value, const QString &choices) {
        PortGrid->SetCellText(col, row, value);
        PortGrid->MakeCellDropList(col, row);
        PortGrid->SetCellLabel(col, row, choices);
        PortGrid->SetCellTypeParam(col, row, kDropListParam);
    };
    dropList(firstCol, FlagText(state), kFlagChoices);
    PortGrid->SetCellText(firstCol + 1, row, formatInt(id));
    dropList(firstCol + 2, FlagText(cfi), kFlagChoices);
    dropList(firstCol + 3, formatInt(priority), kPriorityChoices);
}

void CTestPageBase::setLinkCells(int row, std::uint8_t linkCode, std::uint8_t moduleType)
{
    const int col = m_columns.link;
    // Link-down shows only a status and the module's nominal speed. Duplex and negotiation are
    // left as they are.
    if (linkCode == kLinkDownMediaCode) {
        PortGrid->SetCellText(col, row, QStringLiteral("LinkDown"));
        const QString speed = nominalSpeed(moduleType);
        if (!speed.isEmpty())
            PortGrid->SetCellText(col + 1, row, speed);
        return;
    }
    // Codes beyond the status table leave all four link cells untouched.
    if (linkCode > kLastLinkCode)
        return;
    QString speed, duplex, negotiation;
    MediaCodeToText(linkCode, speed, duplex, negotiation);
    PortGrid->SetCellText(col, row, QString::fromLatin1(kLinkStatus[linkCode]));
    PortGrid->SetCellText(col + 1, row, speed);
    PortGrid->SetCellText(col + 2, row, duplex);
    PortGrid->SetCellText(col + 3, row, negotiation);
}

// Leaves both strings untouched for a negative or unknown pair index, for example the -1 passed
// for a label with no pair number.
void CTestPageBase::groupTexts(int pairIndex, QString &address, QString &count)
{
    const std::vector<UtTestPair> &pairs = testPairs();
    if (pairIndex < 0 || std::size_t(pairIndex) >= pairs.size())
        return;
    const UtTestPair &pair = pairs[std::size_t(pairIndex)];
    address = DottedText(pair.GroupIP);
    count = formatInt(pair.NumofGroup);
}

void CTestPageBase::SetPortInfoRow(int row, std::size_t portIndex, int pairIndex)
{
    ensurePortSettings();
    // Does nothing for an unknown port or a row outside the grid.
    if (portIndex >= g_Session.Ports.size() || row < 0 || row >= PortGrid->GetRowCount())
        return;
    const UtPortRecord &record = g_Session.Ports[portIndex];
    const UtPortProtocolSettings &settings = PortSettingsList[portIndex];
    const std::uint8_t *mac = record.MAC;
    PortGrid->SetCellText(
        kMacColumn, row,
        QString::asprintf("%02X-%02X-%02X-%02X-%02X-%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]));
    setTagCells(kVlanEnableColumn, row, settings.VLanState, settings.VLanID, settings.CFI,
                settings.VLanPriority);
    if (m_columns.unicast >= 0)
        setTagCells(m_columns.unicast, row, settings.UniVLanState, settings.UniVLanID, settings.UniCFI,
                    settings.UniVLanPriority);
    PortGrid->SetCellText(m_columns.address, row, DottedText(settings.IPAddress));
    PortGrid->SetCellText(m_columns.address + 1, row, DottedText(settings.GatewayIP));
    PortGrid->SetCellText(m_columns.address + 2, row, DottedText(settings.Mask));
    // Written after the stored values so that a refused text replaces them. Starting from
    // (portIndex, 0) walks every remembered column of this port in column order.
    for (auto kept = m_untakenCellTexts.lower_bound({portIndex, 0});
         kept != m_untakenCellTexts.end() && kept->first.first == portIndex; ++kept)
        PortGrid->SetCellText(kept->first.second, row, kept->second);
    // The link code is the low byte of SpeedMedia.
    setLinkCells(row, std::uint8_t(record.SpeedMedia & 0xFF), record.ModuleType);
    QString address, count;
    groupTexts(pairIndex, address, count);
    PortGrid->SetCellText(m_columns.group, row, address);
    PortGrid->SetCellText(m_columns.group + 1, row, count);
    // Every column from the MAC on is centred; the label and add-count columns are handled
    // elsewhere.
    for (int col = kMacColumn; col < m_columns.count; ++col)
        PortGrid->SetCellAlignment(col, row, kPageCentred);
}

QString CTestPageBase::ResultPairLabel(int pair)
{
    // Pair 3, for example, is labelled with the language text followed by " -3".
    return languageText("Result_Test_Pair") + QString::asprintf(" -%d", pair);
}

namespace {

// The role of a result grid's cell that holds the pair whose heading row it starts.
constexpr int kResultPairRole = Qt::UserRole + 1;

} // namespace

// Stores the pair number in a data role, so the label can be rebuilt in another language without
// parsing the text.
QTableWidgetItem *CTestPageBase::ResultPairItem(int pair)
{
    auto *item = new QTableWidgetItem(ResultPairLabel(pair));
    item->setData(kResultPairRole, pair);
    return item;
}

void CTestPageBase::RelabelResultPairRows(QTableWidget &grid)
{
    // Only cells that carry the pair role are relabelled; other rows keep their text.
    for (int row = 0; row < grid.rowCount(); ++row) {
        QTableWidgetItem *item = grid.item(row, 0);
        if (const QVariant pair = item ? item->data(kResultPairRole) : QVariant(); pair.isValid())
            item->setText(ResultPairLabel(pair.toInt()));
    }
}

void CTestPageBase::FillPairGrid()
{
    if (!PairGrid)
        return;
    // Rebuilds the pair grid from the plan and refills the port grid for each ticked pair.
    DeleteAllRows(PairGrid);
    // Nothing flagged lists nothing: a grid left from before would otherwise be stored over the
    // port settings later.
    PortGrid->ClearAllText();
    beforePairGridFill();
    const std::vector<UtTestPair> &pairs = testPairs();
    const std::size_t count = std::min(pairs.size(), kMaxTestPairs);
    int rowCounter = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Only pairs with status 1 are listed. Because of this, row numbers can differ from pair
        // numbers, and the rest of the class reads the pair number from the row label.
        if (pairs[i].Status != 1)
            continue;
        // PairChecked is indexed by pair number, which starts at 1.
        const bool checked = PairChecked[i + 1] != 0;
        PairGrid->AddRow(rowCounter,
                         fillPlaceholders(languageText("PortDlg_Test_Pair"), {formatInt(int(i) + 1)}),
                         checked ? 1 : 0, nullptr, kPairCheckStyle);
        if (checked) {
            onCheckedPairRow(rowCounter);
            // At this point only the rows added so far exist, so each call lists the ports of the
            // ticked pairs up to this one. The last call lists them all.
            FillPortInfoGrid(int(i));
        }
        ++rowCounter;
    }
    afterPairGridFill();
    PortGrid->RepaintAllParts();
}

void CTestPageBase::FillPortInfoGridForCheckedPairs()
{
    if (!PairGrid)
        return;
    // The port grid ends up showing the last ticked pair's group on ports shared between pairs.
    for (int row = 0; row < PairGrid->GetRowCount(); ++row) {
        QString label;
        PairGrid->GetRowText(row, label);
        const int n = pairNumberOf(label);
        if (n > 0 && IsRowChecked(PairGrid, row))
            FillPortInfoGrid(n - 1);
    }
}

void CTestPageBase::FillPortInfoGridForPairRow(int row)
{
    QString label;
    PairGrid->GetRowText(row, label);
    // A label with no pair number passes -1, and the rows then get no group text.
    FillPortInfoGrid(pairNumberOf(label) - 1);
}

void CTestPageBase::setColumnWidths(std::initializer_list<std::pair<int, int>> shown, bool all)
{
    // Column 0 is given its width back only when all is set; otherwise it keeps its current width.
    if (all)
        PortGrid->ChangeColumnWidth(0, kColumnWidth);
    // Every other column is hidden first, and then the listed ranges are shown.
    for (int col = 1; col < m_columns.count; ++col)
        PortGrid->ChangeColumnWidth(col, 0);
    // The protocol column gets the narrower protocol width on the non-Mixed Class layouts.
    const int protocolWidth = m_layout == PortLayout::MixClass ? kColumnWidth : kProtocolWidth;
    for (const auto &[first, last] : shown) {
        for (int col = first; col <= last; ++col)
            PortGrid->ChangeColumnWidth(col, col == kProtocolColumn ? protocolWidth : kColumnWidth);
    }
    PortGrid->RepaintAllParts();
}

void CTestPageBase::OnCategoryAll()
{
    // The group count column is part of All only on the Source Filter layout.
    const int last = m_layout == PortLayout::SourceFilter ? m_columns.group + 1 : m_columns.group;
    setColumnWidths({{kProtocolColumn, last}}, true);
}

void CTestPageBase::OnCategoryBasic()
{
    setColumnWidths({{m_columns.link, m_columns.link + 3}}, false);
}

void CTestPageBase::OnCategoryProtocol()
{
    setColumnWidths({{kProtocolColumn, m_columns.address + 2}}, false);
}

void CTestPageBase::OnCategoryIgmpSetting()
{
    // The group count column is shown here on every layout except Standard.
    const bool withCount = m_layout != PortLayout::Standard;
    setColumnWidths({{m_columns.group, withCount ? m_columns.group + 1 : m_columns.group}}, false);
}

void CTestPageBase::SetLanguageText()
{
    ConfigBox->setTitle(languageText("TestPage_Test_Configuration"));
    if (PairBox)
        PairBox->setTitle(languageText(m_pairBoxKey));
    PortBox->setTitle(languageText("TestPage_Port_Information"));
    CategoryLabel->setText(languageText("TestPage_Categories"));
    CategoryAll->setText(languageText("TestPage_Category_All"));
    CategoryBasic->setText(languageText("TestPage_Category_Basic"));
    CategoryProtocol->setText(languageText("TestPage_Category_Protocol"));
    CategoryIgmpSetting->setText(languageText("TestPage_Category_IGMP"));
    // In the Mixed Class layout, columns 11 to 14 take the unicast titles and column 15 onward
    // takes kTitleKeys four places back. For example, column 15 gets the IP title.
    for (int col = 0; col < m_columns.count; ++col) {
        const char *key = nullptr;
        if (m_columns.unicast < 0 || col < kFirstUnicastTitle)
            key = kTitleKeys[col];
        else if (col < kFirstUnicastTitle + 4)
            key = kUnicastTitleKeys[col - kFirstUnicastTitle];
        else
            key = kTitleKeys[col - 4];
        PortGrid->SetCellText(col, -1, languageText(key));
    }
    PortGrid->RepaintAllParts();
}

// Maps a payload list index to its pattern code. Any other index gives 0.
std::uint8_t CTestPageBase::PayloadPatternOfIndex(int index)
{
    constexpr std::uint8_t kPatterns[] = {14, 4, 6, 9, 15};
    return index >= 0 && index < int(std::size(kPatterns)) ? kPatterns[index] : 0;
}

// Indices 0 to 2 give versions 1 to 3. Any other index gives version 2, the same choice as the
// list's default.
std::uint8_t CTestPageBase::IgmpVersionOfIndex(int index)
{
    return index >= 0 && index <= 2 ? std::uint8_t(index + 1) : 2;
}

int CTestPageBase::PairNumberOfLabel(const QString &label)
{
    return pairNumberOf(label);
}

UtTestPort CTestPageBase::TestPortOfRow(int row, const UtPortKey &key, std::size_t portIndex)
{
    UtTestPort port{};
    port.Id = key.Id;
    port.TYPE = key.TYPE;
    port.PortIndex = std::uint16_t(portIndex);
    // The link mode is read from the row's cells in the grid, not from the port record.
    port.SpeedMedia = std::uint16_t(PortGrid->GetLinkModeCode(row));
    return port;
}

void CTestPageBase::ApplyPairsAndPorts(CIGMPTestPlan &plan, std::vector<UtTestPort> *hostList)
{
    // PairSelected is indexed from 0 by pair, while PairChecked is indexed by pair number.
    std::memset(plan.PairSelected, 0, sizeof plan.PairSelected);
    const int pairRows = PairGrid ? PairGrid->GetRowCount() : 0;
    for (int r = 0; r < pairRows; ++r) {
        QString label;
        PairGrid->GetRowText(r, label);
        const int n = pairNumberOf(label);
        if (n > 0 && IsRowChecked(PairGrid, r)) {
            plan.PairSelected[n - 1] = 1;
            PairChecked[std::size_t(n)] = 1;
        }
    }
    // Both port lists, and the optional host list, are rebuilt from nothing on each call.
    plan.SourcePorts.clear();
    plan.HostPorts.clear();
    if (hostList)
        hostList->clear();
    for (const PortRow &row : InventoryPortRows()) {
        const UtPortKey &key = row.key;
        UtPortRecord &record = g_Session.Ports[row.index];
        // A port that is both a source and a host is listed only as a source.
        if (record.SourcePair > 0) {
            plan.SourcePorts.push_back(TestPortOfRow(row.row, key, row.index));
        } else if (record.HostPair > 0) {
            UtTestPort port = TestPortOfRow(row.row, key, row.index);
            // The Flag marks the host that is its pair's unicast port. It is set only on layouts
            // with unicast columns and only when the pair exists in the plan.
            if (m_columns.unicast >= 0 && record.HostPair <= plan.TestPairs.size()) {
                const UtTestPair &pair = plan.TestPairs[record.HostPair - 1u];
                port.Flag =
                    pair.UniCid == key.Id.CID && pair.UniBid == key.Id.BID && pair.UniPid == key.Id.PID;
            }
            plan.HostPorts.push_back(port);
            if (hostList)
                hostList->push_back(port);
        }
        // Every listed row's cells go into its port record, whatever the port's role.
        WriteRowSettings(row.row, row.index);
    }
}

void CTestPageBase::AddIgmpVersionRow(QGridLayout *grid, int row, const QString &comboName, QLabel *&label,
                                      QComboBox *&combo)
{
    label = new QLabel(ConfigBox);
    combo = new QComboBox(ConfigBox);
    combo->setObjectName(comboName);
    combo->addItems({QStringLiteral("v1"), QStringLiteral("v2"), QStringLiteral("v3")});
    // Index 1 (v2) is the default, which matches IgmpVersionOfIndex for an unknown index.
    combo->setCurrentIndex(1);
    grid->addWidget(label, row, 0);
    grid->addWidget(combo, row, 1, 1, 2);
}

void CTestPageBase::StyleResultLabel(QLabel *label, const QColor &colour, int pixelSize, QFont::Weight weight)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    // If the named font is missing, the style hint lets the system pick a sans-serif font.
    QFont font(QStringLiteral("Microsoft Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
}

// Takes the configuration box out of the page's top-level layout and puts it into a new top row
// beside a result box. This relies on that layout being the QVBoxLayout that the constructor made.
// The returned column lets the caller add more widgets below the result box.
QVBoxLayout *CTestPageBase::AddResultBesideConfig(QGroupBox *&box, QTableWidget *&grid, int columns)
{
    auto *pageLayout = qobject_cast<QVBoxLayout *>(layout());
    pageLayout->removeWidget(ConfigBox);
    auto *top = new QHBoxLayout;
    top->addWidget(ConfigBox);
    auto *results = new QVBoxLayout;
    box = new QGroupBox(this);
    box->setObjectName(QStringLiteral("ctl1275"));
    auto *boxLayout = new QVBoxLayout(box);
    grid = new QTableWidget(1, columns, box);
    grid->setObjectName(QStringLiteral("ctl1277"));
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Every column fits its title and its texts on one line, and the grid keeps the width to show all
    // columns beside a vertical scroll bar.
    grid->setWordWrap(false);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Its height follows the configuration box beside it, with the titles and three rows at least:
    // more rows scroll.
    grid->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    grid->setMinimumHeight(grid->horizontalHeader()->sizeHint().height() +
                           3 * grid->verticalHeader()->defaultSectionSize() + 2 * grid->frameWidth());
    // Each resize of a column recomputes the minimum width from the header length, the frame and
    // the scroll bar.
    connect(grid->horizontalHeader(), &QHeaderView::sectionResized, grid, [grid] {
        grid->setMinimumWidth(grid->horizontalHeader()->length() + 2 * grid->frameWidth() +
                              grid->verticalScrollBar()->sizeHint().width());
    });
    boxLayout->addWidget(grid);
    results->addWidget(box, 1);
    top->addLayout(results, 1);
    pageLayout->insertLayout(0, top);
    return results;
}

std::vector<CTestPageBase::PortRow> CTestPageBase::InventoryPortRows(int maxRows)
{
    std::vector<PortRow> rows;
    // A negative maxRows means every grid row.
    const int count = maxRows < 0 ? PortGrid->GetRowCount() : std::min(maxRows, PortGrid->GetRowCount());
    for (int row = 0; row < count; ++row) {
        QString label;
        PortGrid->GetCellTextTo(0, row, label);
        // The first empty label ends the list; rows with an unparsable label or a port not found
        // in the session are skipped.
        if (label.isEmpty())
            break;
        UtPortKey key{};
        if (!ParsePortLabel(label, key))
            continue;
        const std::int32_t index = FindPortRecordIndex(key.Id.CID, key.Id.BID, key.Id.PID);
        if (index < 0 || std::size_t(index) >= g_Session.Ports.size())
            continue;
        rows.push_back({row, label, key, std::size_t(index)});
    }
    return rows;
}

std::size_t CTestPageBase::TestPortCount()
{
    std::size_t count = 0;
    for (const PortRow &row : InventoryPortRows()) {
        const UtPortRecord &record = g_Session.Ports[row.index];
        // Only ports that are a source or a host of some pair count.
        if (record.SourcePair > 0 || record.HostPair > 0)
            ++count;
    }
    return count;
}

void CTestPageBase::WriteRowSettings(int row, std::size_t portIndex)
{
    UtPortRecord &record = g_Session.Ports[portIndex];
    // Starts from the record's own settings, so a cell refused by storeRow leaves the record's
    // value unchanged.
    UtPortProtocolSettings settings = PortSettingsOf(record);
    storeRow(row, portIndex, settings);
    std::memcpy(&record.IPAddress, settings.IPAddress, 4);
    std::memcpy(&record.GatewayIP, settings.GatewayIP, 4);
    std::memcpy(&record.Mask, settings.Mask, 4);
    record.VLanState = settings.VLanState;
    record.VLanID = settings.VLanID;
    record.CFI = settings.CFI;
    record.VLanPriority = settings.VLanPriority;
    // The unicast tag is copied only on layouts that show it.
    if (m_columns.unicast >= 0) {
        record.UniVLanState = settings.UniVLanState;
        record.UniVLanID = settings.UniVLanID;
        record.UniCFI = settings.UniCFI;
        record.UniVLanPriority = settings.UniVLanPriority;
    }
}

#include "moc_TestPageBase.cpp"
