/*
 * Shows and edits the physical settings of the session's ports in a grid, and applies them to the
 * hardware or, in demo mode, to the session only. FillPortGrid rebuilds the grid from g_Session:
 * an all-ports row at row 0, then one row per listed port, with cells made editable according to
 * each port's link state and module type. CollectPortSettings reads the rows back into
 * UTPortInfoCfg records, and OnApply sends them on. Below the grid, two number boxes hold the
 * auto-negotiation wait and timeout; their change handlers reject values out of range. A
 * router-alert box writes g_Session.RouterAlert.
 */
#include "ports/PortInfoConfig.h"
#include "engine/LanguageText.h"
#include "ports/PortTables.h"

#include "controls/grid/MyCug.h"
#include "controls/grid/UGDataSource.h"
#include "controls/grid/UGGridInfo.h"
#include "controls/widgets/NumEdit.h"
#include "controls/widgets/NumSpinCtrl.h"
#include "engine/EngineHost.h"
#include "engine/EngineUtils.h"
#include "engine/Session.h"
#include "platform/NumberText.h"
#include "platform/Prompter.h"
#include "ports/DlgPortCfgSet.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <cstring>

using namespace std::chrono_literals;

namespace {

// Alignment value given to centred cells: the headings and the alias column.
constexpr unsigned short kCentred = 4 | 32;
// Module type whose rows let the user change the media column.
constexpr std::uint8_t kTypeQmM08 = 55;
// Module types from kTypeSfpFirst to kTypeSfpLast, both included, count as SFP modules in
// isSfpModule.
constexpr std::uint8_t kTypeSfpFirst = 147;
constexpr std::uint8_t kTypeSfpLast = 148;
// Bit of SpeedMedia that makes the media column read "Fiber"; the low byte of SpeedMedia holds the
// media code.
constexpr std::uint16_t kFibreBit = 0x8000;
// The heading row of one-line titles.
constexpr int kSettingsMinHeadingHeight = 30;

bool isSfpModule(std::uint8_t type)
{
    return type >= kTypeSfpFirst && type <= kTypeSfpLast;
}

// Returns the shown text of a cell; the side heading is column -1.
QString cellText(MyCug *grid, int col, int row)
{
    QString shown;
    grid->GetCellTextTo(col, row, shown);
    return shown;
}

// Turns the cell into a drop list whose choices are the newline-separated lines of choices, then
// shows value.
void setDropList(MyCug *grid, int col, int row, const QString &choices, const QString &value)
{
    grid->MakeCellDropList(col, row);
    grid->SetCellLabel(col, row, choices);
    grid->SetCellText(col, row, value);
}

// Editability and colour are set apart: a cell may be read-only but not greyed (the model column),
// or editable and greyed.
void setEditable(MyCug *grid, int col, int row, bool editable, bool grey)
{
    grid->SetCellReadOnly(col, row, editable ? 0 : 1);
    grid->SetCellBackColor(col, row, grey ? MyCug::kDisabledBackColor : MyCug::kEnabledBackColor);
    grid->SetCellTextColor(col, row, grey ? MyCug::kDisabledTextColor : MyCug::kEnabledTextColor);
}

} // namespace

// m_runPortCfgSet runs the per-column dialog modally; it is held as a callable so the way the
// dialog is run can be replaced.
CPortInfoConfig::CPortInfoConfig(QWidget *parent)
    : QWidget(parent), m_runPortCfgSet([](CDlgPortCfgSet &dialog) { return dialog.exec(); })
{
    // The grid must exist before OnInitDialog, since SetLanguageText and FillPortGrid both use
    // SettingsGrid.
    AttachSettingsGrid(new MyCug(this));
    SettingsGrid->SetGridKind(MyCug::PhysicalSettings);
    m_waitGroup = new QGroupBox(this);
    m_minWaitLabel = new QLabel(m_waitGroup);
    m_mediaTimeoutLabel = new QLabel(m_waitGroup);
    MinWaitEdit = new CNumEdit(m_waitGroup);
    MediaTimeoutEdit = new CNumEdit(m_waitGroup);
    MinWaitSpin = new CNumSpinCtrl(m_waitGroup);
    MediaTimeoutSpin = new CNumSpinCtrl(m_waitGroup);
    RouterAlertBox = new QCheckBox(this);
    ApplyButton = new QPushButton(this);
    DefaultButton = new QPushButton(this);

    auto *waits = new QHBoxLayout(m_waitGroup);
    waits->addWidget(m_minWaitLabel);
    waits->addWidget(MinWaitEdit);
    waits->addWidget(MinWaitSpin);
    waits->addSpacing(10);
    waits->addWidget(m_mediaTimeoutLabel);
    waits->addWidget(MediaTimeoutEdit);
    waits->addWidget(MediaTimeoutSpin);
    // Three characters hold any value up to the timeout's limit of 20.
    for (CNumEdit *edit : {MinWaitEdit, MediaTimeoutEdit}) {
        edit->setMaxLength(3);
        edit->setFixedWidth(40);
    }
    auto *controls = new QHBoxLayout;
    controls->setSpacing(10);
    controls->addWidget(RouterAlertBox);
    controls->addStretch();
    controls->addWidget(ApplyButton);
    controls->addWidget(DefaultButton);
    auto *page = new QVBoxLayout(this);
    page->setSpacing(10);
    page->addWidget(SettingsGrid, 1);
    page->addWidget(m_waitGroup, 0, Qt::AlignLeft);
    page->addLayout(controls);

    // Connections are made before OnInitDialog, so the initial texts it sets reach the change
    // handlers.
    connect(ApplyButton, &QPushButton::clicked, this, &CPortInfoConfig::OnApply);
    connect(DefaultButton, &QPushButton::clicked, this, &CPortInfoConfig::OnDefault);
    connect(RouterAlertBox, &QCheckBox::toggled, this, &CPortInfoConfig::OnRouterAlert);
    connect(MinWaitEdit, &QLineEdit::textChanged, this, &CPortInfoConfig::OnMinWaitTimeChanged);
    connect(MediaTimeoutEdit, &QLineEdit::textChanged, this, &CPortInfoConfig::OnMediaTimeoutChanged);
    OnInitDialog();
}

void CPortInfoConfig::OnInitDialog()
{
    SetLanguageText();
    // Previous valid values, restored when a handler rejects a new text.
    MinWaitTime = 4;
    MediaChangeTimeout = 8;
    // The texts pass through the change handlers like typed text.
    MinWaitEdit->setText(QStringLiteral("5"));
    // The timeout is checked against the wait box's text, so it is set after the wait box.
    MediaTimeoutEdit->setText(QStringLiteral("15"));
    for (CNumSpinCtrl *spin : {MinWaitSpin, MediaTimeoutSpin}) {
        spin->SetDecimals(0);
        spin->SetRangeAndStep(1, 20, 1);
    }
    // The spin controls step their buddy edits between 1 and 20, in steps of 1 with no decimals.
    MinWaitSpin->SetBuddy(MinWaitEdit);
    MediaTimeoutSpin->SetBuddy(MediaTimeoutEdit);
    SettingsGrid->InitAttachedWindow(this);
    FillPortGrid();
    // The box is checked before the session flag is set; setChecked only emits toggled when the
    // state changes.
    RouterAlertBox->setChecked(true);
    g_Session.RouterAlert = 1;
}

void CPortInfoConfig::SetLanguageText()
{
    m_waitGroup->setTitle(languageText("PortDlg_Auto_Negotiation"));
    m_minWaitLabel->setText(languageText("PortDlg_Min_Wait"));
    m_mediaTimeoutLabel->setText(languageText("PortDlg_Media_Timeout"));
    RouterAlertBox->setText(languageText("PortDlg_Router_Alert"));
    ApplyButton->setText(languageText("PortDlg_Apply"));
    DefaultButton->setText(languageText("PortDlg_Default"));
    // Headings are written only once the grid has columns, so a language change before the first
    // fill does nothing.
    if (SettingsGrid && SettingsGrid->GetColumnCount() > 0)
        fillHeadings();
}

// Calls made before the event loop runs again are merged: m_refillPending lets only one zero-delay
// refill through.
void CPortInfoConfig::RequestPortGridRefresh()
{
    if (m_refillPending)
        return;
    m_refillPending = true;
    QTimer::singleShot(0, this, [this] {
        m_refillPending = false;
        FillPortGrid();
    });
}

void CPortInfoConfig::ClearRowFlags()
{
    // One flag per port row; row 0, the all-ports row, has none. std::max keeps the size at zero
    // when the grid has no rows.
    RowFlags.assign(std::size_t(std::max(SettingsGrid->GetRowCount() - 1, 0)), false);
}

// Writes the side headings (column -1) and top headings (row -1) with a bold 14-pixel Arial font,
// centred and word-wrapped.
void CPortInfoConfig::fillHeadings()
{
    UgLogFont logFont;
    logFont.height = 14;
    logFont.weight = 500;
    logFont.faceName = QStringLiteral("Arial");
    const int fontIndex = SettingsGrid->FindOrAddFont(logFont);
    // When no font index is found, the heading cells keep their own font.
    const QFont *font = fontIndex >= 0 ? SettingsGrid->GetFont(fontIndex) : nullptr;
    const auto heading = [&](int col, int row, const QString &title, bool top) {
        CUGCell cell;
        SettingsGrid->ReadCell(col, row, &cell);
        cell.m_alignment = kCentred;
        cell.m_cellTypeParam = CUGCellType::kParamWordBreak;
        cell.m_properties |= CellProp::Alignment | CellProp::CellTypeParam;
        if (font) {
            cell.m_font = font;
            cell.m_properties |= CellProp::Font;
        }
        // Only cells of the top row get the heading background; for the side column this is the
        // corner cell alone.
        if (top) {
            cell.m_backColor = kHeadingBackColor;
            cell.m_properties |= CellProp::BackColor;
        }
        // A null title leaves the cell's text as it was, so side headings keep the port ids
        // fillPortRow wrote.
        if (!title.isNull())
            cell.AssignText(title);
        SettingsGrid->WriteCell(col, row, &cell);
    };
    for (int row = -1; row < SettingsGrid->GetRowCount(); ++row)
        heading(-1, row, QString(), row == -1);
    // Column col takes title col + 1; title 0 belongs to the corner cell.
    for (int col = 0; col < ColumnCount; ++col)
        heading(col, -1, PortSettingTitle(col + 1), true);
    heading(-1, -1, PortSettingTitle(0), true);
    SettingsGrid->ChangeColumnWidth(ColSfpMode, 100);
    // Every choice of the drop lists shows whole beside its button ("Shadow Mode" is the widest); the
    // titles wrap within their columns, and the heading row is as tall as the tallest needs.
    SettingsGrid->WidenColumnsToDropListChoices();
    SettingsGrid->FitTopHeadings(kSettingsMinHeadingHeight);
}

// Row 0 applies one choice to every port: its drop lists start empty, and model, alias and flow
// control are read-only and greyed.
void CPortInfoConfig::fillAllPortsRow()
{
    MyCug *grid = SettingsGrid;
    for (int col : {int(ColModel), int(ColAlias), int(ColFlowControl)})
        setEditable(grid, col, 0, false, true);
    setDropList(grid, ColSpeed, 0, QStringLiteral("10M\n100M\n1G\n10G\n"), QString());
    setDropList(grid, ColDuplex, 0, QStringLiteral("Full\nHalf\n"), QString());
    setDropList(grid, ColNegotiation, 0, QStringLiteral("Auto\nForce\n"), QString());
    setDropList(grid, ColMedia, 0, QStringLiteral("Copper\nFiber\n"), QString());
    setDropList(grid, ColMasterSlave, 0, QStringLiteral("Master\nSlave\n"), QString());
    setDropList(grid, ColSfpMode, 0, QStringLiteral("Normal Mode\nShadow Mode\n"), QString());
}

// The media code is the low byte of the port's SpeedMedia; kLinkDownMediaCode there means the link
// is down.
void CPortInfoConfig::fillPortRow(int row, int portIndex)
{
    MyCug *grid = SettingsGrid;
    const UtSession &session = g_Session;
    const UtPortTableEntry &entry = session.PortTable[portIndex];
    const UtPortHwInfo &info = session.PortHwInfo[std::size_t(portIndex)];
    const std::uint8_t type = entry.TYPE;
    const std::uint16_t link = info.SpeedMedia;
    const std::uint8_t code = std::uint8_t(link & 0xFF);
    const bool up = code != kLinkDownMediaCode;

    // The side heading shows "(CID,BID,PID)"; CollectPortSettings parses it back with the model
    // text to find the port.
    grid->SetCellText(-1, row, QString::asprintf("(%u,%u,%u)", entry.Id.CID, entry.Id.BID, entry.Id.PID));
    // Module types below 52 show no model name.
    grid->SetCellText(ColModel, row, type >= 52 ? ModuleTypeToModelName(type) : QString());
    grid->SetCellText(ColAlias, row, QString());
    grid->SetCellAlignment(ColAlias, row, kCentred);
    QString speed, duplex, negotiation;
    MediaCodeToText(code, speed, duplex, negotiation);
    // The speed choices depend on the module type and link word; the shown speed, duplex and
    // negotiation come from the media code.
    setDropList(grid, ColSpeed, row, SpeedChoiceListOfPort(type, link), speed);
    setDropList(grid, ColDuplex, row, QStringLiteral("Full\nHalf\n"), duplex);
    setDropList(grid, ColFlowControl, row, QStringLiteral("Off\n"), QStringLiteral("Off"));
    setDropList(grid, ColNegotiation, row, QStringLiteral("Auto\nForce\n"), negotiation);
    setDropList(grid, ColMedia, row, QStringLiteral("Copper\nFiber\n"),
                (link & kFibreBit) ? QStringLiteral("Fiber") : QStringLiteral("Copper"));
    setDropList(grid, ColMasterSlave, row, QStringLiteral("Master\nSlave\n"),
                info.Setting2 ? QStringLiteral("Slave") : QStringLiteral("Master"));
    setDropList(grid, ColSfpMode, row, QStringLiteral("Normal Mode\nShadow Mode\n"),
                info.Setting1 ? QStringLiteral("Shadow Mode") : QStringLiteral("Normal Mode"));

    // With the link down, every column but model and SFP mode is greyed and, but for SFP mode,
    // read-only.
    const bool grey = !up;
    setEditable(grid, ColModel, row, false, false);
    setEditable(grid, ColSpeed, row, up, grey);
    // Duplex is fixed at 1G and 10G; for example a port shown at "1G" gets a read-only duplex cell
    // even with its link up.
    setEditable(grid, ColDuplex, row, up && speed != u"1G" && speed != u"10G", grey);
    setEditable(grid, ColFlowControl, row, false, grey);
    setEditable(grid, ColNegotiation, row, up, grey);
    setEditable(grid, ColMedia, row, up && type == kTypeQmM08, grey);
    // Master/slave can only be chosen while the port's media code is 9.
    setEditable(grid, ColMasterSlave, row, up && code == 9, grey);
    // SFP mode depends on the module type only: editable on SFP modules whatever the link, and
    // never greyed.
    setEditable(grid, ColSfpMode, row, isSfpModule(type), false);
}

// Rebuilds the whole grid from g_Session; edits not yet applied are lost.
void CPortInfoConfig::FillPortGrid()
{
    const UtSession &session = g_Session;
    std::vector<int> listed;
    for (int i = 0; i < session.PortCount; ++i) {
        const UtPortId &id = session.PortTable[i].Id;
        // A port is listed only if its id resolves, its LockedFlags entry is 1, and PortHwInfo has
        // an entry at its table position.
        if (LookupPortIndex(id.CID, session.PortIndex, id.BID, id.PID) < 0)
            continue;
        if (std::size_t(i) < session.LockedFlags.size() && session.LockedFlags[std::size_t(i)] == 1 &&
            std::size_t(i) < session.PortHwInfo.size())
            listed.push_back(i);
    }
    MyCug *grid = SettingsGrid;
    CUGGridInfo *sheet = grid->CurrentSheet();
    sheet->m_defColWidth = 70;
    sheet->m_defRowHeight = 20;
    // Cells of an earlier fill keep nothing.
    sheet->m_dataSource->ClearAllCells();
    grid->SetColumnCount(ColumnCount);
    // One extra row for the all-ports row at row 0; for example three listed ports give four rows.
    grid->SetRowCount(int(listed.size()) + 1);
    grid->SetSideHeadingWidth(80);
    fillAllPortsRow();
    for (std::size_t i = 0; i < listed.size(); ++i)
        fillPortRow(int(i) + 1, listed[i]);
    // The column widths follow the drop lists just filled.
    fillHeadings();
    // The grid is repainted only after headings and widths are final.
    grid->RepaintAllParts();
    ++FillGeneration;
    // Row flags are reset after SetRowCount, so their size follows the new row count.
    ClearRowFlags();
}

// Reads every port row into one setting, skipping rows whose heading or model text no longer names
// a known port.
std::vector<UTPortInfoCfg> CPortInfoConfig::CollectPortSettings()
{
    std::vector<UTPortInfoCfg> settings;
    MyCug *grid = SettingsGrid;
    UtSession &session = g_Session;
    for (int row = 1; row < grid->GetRowCount(); ++row) {
        UtPortKey key{};
        if (!ParsePortIdText(cellText(grid, -1, row), cellText(grid, ColModel, row), key))
            continue;
        const int index = LookupPortIndex(key.Id.CID, session.PortIndex, key.Id.BID, key.Id.PID);
        if (index < 0 || std::size_t(index) >= session.PortHwInfo.size())
            continue;
        UTPortInfoCfg setting{};
        setting.CID = key.Id.CID;
        setting.BID = key.Id.BID;
        setting.PID = key.Id.PID;
        setting.ModuleType = key.TYPE;
        setting.MediaCode = ParseMediaText(cellText(grid, ColSpeed, row), cellText(grid, ColDuplex, row),
                                           cellText(grid, ColNegotiation, row));
        setting.FiberMode = cellText(grid, ColMedia, row) == u"Fiber" ? 1 : 0;
        setting.SlaveMode = cellText(grid, ColMasterSlave, row) == u"Slave" ? 1 : 0;
        setting.ShadowMode = cellText(grid, ColSfpMode, row) == u"Shadow Mode" ? 1 : 0;
        // The shadow and slave choices are also written into the session, so a later refill shows
        // them.
        UtPortHwInfo &info = session.PortHwInfo[std::size_t(index)];
        info.Setting1 = setting.ShadowMode;
        info.Setting2 = setting.SlaveMode;
        settings.push_back(setting);
    }
    return settings;
}

void CPortInfoConfig::OnApply()
{
    const std::vector<UTPortInfoCfg> settings = CollectPortSettings();
    // In demo mode no hardware call is made; the session's link words change instead.
    if (EngineHost::instance().isDemoMode())
        applyInDemo(settings);
    else
        applyToHardware(settings);
}

// Each port drops its link, and after a second comes back with its new setting.
void CPortInfoConfig::applyInDemo(const std::vector<UTPortInfoCfg> &settings)
{
    // Replaces only the low byte of both link words, so the fibre bit survives; for example 0x8003
    // with code 0x07 becomes 0x8007.
    const auto setLink = [this](const UTPortInfoCfg &setting, std::uint8_t code) {
        UtSession &session = g_Session;
        const std::int32_t record = FindPortRecordIndex(setting.CID, setting.BID, setting.PID);
        const int index = LookupPortIndex(setting.CID, session.PortIndex, setting.BID, setting.PID);
        // A row without a valid media code keeps its link.
        if (setting.MediaCode == kUnknownMediaCode || record < 0 ||
            std::size_t(record) >= session.Ports.size() || index < 0 ||
            std::size_t(index) >= session.PortHwInfo.size())
            return;
        UtPortHwInfo &info = session.PortHwInfo[std::size_t(index)];
        info.SpeedMedia = std::uint16_t((info.SpeedMedia & 0xFF00) | code);
        UtPortRecord &port = session.Ports[std::size_t(record)];
        port.SpeedMedia = std::uint16_t((port.SpeedMedia & 0xFF00) | code);
        // Each change waits 100 ms, handling events, and refills the grid, so the user sees every
        // port change in turn.
        WaitPumping(100ms);
        FillPortGrid();
    };
    for (const UTPortInfoCfg &setting : settings)
        setLink(setting, kLinkDownMediaCode);
    // All ports stay down for one second before the second pass brings them back with their chosen
    // codes.
    WaitPumping(1s);
    for (const UTPortInfoCfg &setting : settings)
        setLink(setting, std::uint8_t(setting.MediaCode & 0xFF));
}

void CPortInfoConfig::applyToHardware(const std::vector<UTPortInfoCfg> &settings)
{
    for (const UTPortInfoCfg &setting : settings) {
        // SFP ports take only the shadow mode; other settings of theirs are not sent.
        if (isSfpModule(setting.ModuleType)) {
            KvPortConfigBlock block;
            // Every byte of the block starts as 0xFF; only the port id and SFP mode are then
            // filled in.
            std::memset(&block, 0xFF, sizeof block);
            block.Port = {setting.CID, setting.BID, setting.PID};
            block.SfpMode = setting.ShadowMode;
            Kv_TQModule_PortConfig(setting.CID, setting.BID, setting.PID, block);
        } else if (setting.MediaCode == 9) {
            KvMediaChangeBlock block{};
            block.Media = setting.MediaCode;
            block.Word6 = 0x0020;
            block.Role = setting.SlaveMode ? 2 : 1;
            Kv_TQModule_MediaTypeChange(setting.CID, setting.BID, setting.PID, block, setting.FiberMode);
        } else if (setting.MediaCode != kUnknownMediaCode) {
            // A row whose media code is unknown sends nothing.
            Kv_TQModule_MediaType(setting.CID, setting.BID, setting.PID, std::uint8_t(setting.MediaCode),
                                  setting.FiberMode);
        }
    }
}

void CPortInfoConfig::OnDefault()
{
    MyCug *grid = SettingsGrid;
    for (int row = 1; row < grid->GetRowCount(); ++row) {
        // The default speed is the first line of the type's speed choices; for "A\nB\n" that is
        // "A". With no newline, left(-1) gives the whole list.
        const QString choices = SpeedChoiceList(ModelNameToModuleType(cellText(grid, ColModel, row)));
        grid->SetCellText(ColSpeed, row, choices.left(choices.indexOf(u'\n')));
        grid->SetCellText(ColDuplex, row, QStringLiteral("Full"));
        grid->SetCellText(ColNegotiation, row, QStringLiteral("Auto"));
    }
    grid->RepaintAllParts();
    // Defaults are applied at once; media, master/slave and SFP mode keep their shown values.
    OnApply();
}

void CPortInfoConfig::OnRouterAlert(bool checked)
{
    g_Session.RouterAlert = checked ? 1 : 0;
}

void CPortInfoConfig::OnMinWaitTimeChanged()
{
    const int wait = toIntPrefix(MinWaitEdit->text());
    const int timeout = toIntPrefix(MediaTimeoutEdit->text());
    // While the timeout box reads as 0, the wait is not checked.
    if (timeout == 0)
        return;
    // The wait must be at least 1 and below the timeout: with a timeout of 15, 14 is taken and 15
    // is rejected.
    if (wait >= 1 && wait < timeout) {
        MinWaitTime = wait;
        return;
    }
    {
        // The blocker keeps the restoring setText from running this handler again.
        const QSignalBlocker blocker(MinWaitEdit);
        MinWaitEdit->setText(formatUInt(unsigned(MinWaitTime)));
    }
    Prompter::current().messageBox(fillPlaceholders(languageText("MSG_RANGE_OF_Waitetime"), {formatInt(1)}));
}

void CPortInfoConfig::OnMediaTimeoutChanged()
{
    const int timeout = toIntPrefix(MediaTimeoutEdit->text());
    const int wait = toIntPrefix(MinWaitEdit->text());
    // The timeout must be at most 20 and above the wait: with a wait of 5, 6 is taken and 5 or 21
    // is rejected.
    if (timeout <= 20 && timeout > wait) {
        MediaChangeTimeout = timeout;
        return;
    }
    {
        const QSignalBlocker blocker(MediaTimeoutEdit);
        MediaTimeoutEdit->setText(formatUInt(unsigned(MediaChangeTimeout)));
    }
    Prompter::current().messageBox(
        fillPlaceholders(languageText("MSG_RANGE_OF_MEDIA_TIMEOUT"), {formatInt(20)}));
}

void CPortInfoConfig::AttachSettingsGrid(MyCug *grid)
{
    SettingsGrid = grid;
    // The grid calls this runner with a column and value; the dialog may change both before they
    // are applied to the checked ports.
    grid->SetAllPortsRunner([this](int col, const QString &value) {
        CDlgPortCfgSet dialog(this);
        dialog.Owner = this;
        dialog.Column = col;
        dialog.Value = value;
        // Nothing is applied unless the dialog is accepted.
        if (m_runPortCfgSet(dialog) == QDialog::Accepted)
            dialog.ApplyToCheckedPorts(dialog.Value, dialog.Column);
    });
}

#include "moc_PortInfoConfig.cpp"
