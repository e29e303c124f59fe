/*
 * Shows the hardware of the chassis in a grid: one row per module, then rows for the controller
 * and the chassis boards, with outdated and lite marks and their legends. ReadBoardInfo asks the
 * controller and modules for their data, except in demo mode, and then waits. FillHardwareInfo or
 * FillDemoInfo turns the shared g_Session into a Table of Rows, and fill writes it into the grid
 * after prepareGrid has cleared and styled it. Each Row carries a side heading, one text per
 * column and grey, outdated and lite flags; the Table's legend flags decide which legends fill
 * shows, and resizeEvent lays the widgets out by hand.
 */
#include "ports/ModuleInfodlg.h"

#include "controls/grid/MyCug.h"
#include "controls/grid/UGCell.h"
#include "controls/grid/UGDataSource.h"
#include "controls/grid/UGGridInfo.h"
#include "engine/EngineHost.h"
#include "engine/EngineUtils.h"
#include "engine/HardwareInfo.h"
#include "engine/LanguageText.h"
#include "engine/Session.h"
#include "platform/Prompter.h"
#include "ports/PortArt.h"
#include "ports/PortTables.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <algorithm>

namespace {

// Together with kControllerPollMs, bounds each wait for a controller EEPROM answer to 10 polls of
// 200 ms, about two seconds.
constexpr int kControllerPolls = 10;
// The heading row of the module table is never lower than this.
constexpr int kMinHeadingHeight = 25;
constexpr std::uint32_t kControllerPollMs = 200;

bool moduleDemoMode()
{
    return EngineHost::instance().isDemoMode();
}

// The model names of the module window: the codes 0x34 to 0x94 of the model table.
QString moduleName(std::uint8_t type)
{
    // Any other code gives an empty name cell, which fill then leaves unwritten.
    return type >= 0x34 && type <= 0x94 ? ModuleTypeToModelName(type) : QString();
}

// Counts the port table entries with PID 1, the entries both tables turn into module rows; the
// count sizes the grid before any row is built.
int moduleCount(const UtSession &session)
{
    int count = 0;
    for (std::uint16_t i = 0; i < session.PortCount; ++i)
        count += session.PortTable[i].Id.PID == 1 ? 1 : 0;
    return count;
}

bool hasControllerRows(std::uint8_t model)
{
    return IsKnownControllerModel(model);
}

// Marks a module row outdated or lite by its session flags.
void markModule(CModuleInfodlg::Row &row, bool outdated, bool lite)
{
    // The mark text is appended straight after the firmware version, with no space between.
    if (outdated) {
        row.grey = true;
        row.outdatedMark = true;
        row.cells[CModuleInfodlg::FirmwareColumn] += QStringLiteral("(Outdated)");
    }
    // A lite module is greyed, but its firmware text is left as it is.
    if (lite) {
        row.grey = true;
        row.liteMark = true;
    }
}

} // namespace

CModuleInfodlg::CModuleInfodlg(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(EngineHost::instance().text(QStringLiteral("ModuleInfo_Title")));
    resize(980, 520);
    m_group = new QGroupBox(this);
    m_grid = new MyCug(this);
    m_grid->InitAttachedWindow(this);
    m_ok = new QPushButton(EngineHost::instance().text(QStringLiteral("ModuleInfo_BT_OK")), this);
    m_ok->resize(90, 28);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    // Esc closes the window wherever the focus is: the grid keeps every other key for itself.
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QDialog::reject, Qt::WidgetWithChildrenShortcut);
    // The pixmaps are members because fill hands the grid pointers to them, so they must outlive
    // the grid's use of them.
    m_outdatedBitmap = QPixmap::fromImage(PortArt::treeBitmap(PortArt::OutdatedModulePicture));
    m_liteBitmap = QPixmap::fromImage(PortArt::treeBitmap(PortArt::LiteModulePicture));
    // Both legends start hidden; fill shows each one only when some row carries its mark.
    const auto legend = [this](QLabel *&icon, QLabel *&label, const QPixmap &bitmap, const char *key) {
        icon = new QLabel(this);
        icon->setPixmap(bitmap);
        label = new QLabel(languageText(key), this);
        icon->hide();
        label->hide();
    };
    legend(m_outdatedIcon, m_outdatedText, m_outdatedBitmap, "Reserved_Note_Outdated");
    legend(m_liteIcon, m_liteText, m_liteBitmap, "Reserved_Note_Lite");
    // A running test only draws a notice; the dialog is still built.
    if (EngineHost::instance().isTestRunning())
        Prompter::current().notice(EngineHost::instance().text(QStringLiteral("Note_System_Runing")));
}

void CModuleInfodlg::ReadBoardInfo()
{
    // Demo mode skips the hardware reads but still waits kModuleProbeWaitMs, so both paths pause
    // the same time before a fill.
    if (!moduleDemoMode()) {
        readController();
        ProbeModules(g_Session);
    }
    WaitPumping(kModuleProbeWaitMs);
}

// Sends board-status and EEPROM-read requests to the controller at Controller.Id and records a
// chassis model name for each read that returns true. For a C2 controller both the C1 and the C2
// reads are tried; when both succeed the name ends as QM-C2, since it is written last.
void CModuleInfodlg::readController()
{
    UtSession &session = g_Session;
    const UtPortId &at = session.Controller.Id;
    const auto waitForAnswer = [&] {
        // Returns as soon as EepromArrived is nonzero, or after 10 polls, whichever comes first.
        for (int poll = 0; poll < kControllerPolls && session.EepromArrived == 0; ++poll)
            WaitPumping(kControllerPollMs);
    };
    switch (ControllerModel(session.Controller.Model)) {
    case ControllerModel::C2:
        Kv_QMC1_BoardStatus(at.CID, at.BID, at.PID);
        if (Kv_QMC1_93C56_Read(at.CID, at.BID, at.PID))
            session.ChassisModelName = QStringLiteral("QM-C1");
        Kv_QMC2_BoardStatus(at.CID, at.BID, at.PID);
        if (Kv_QMC2_93C56_Read(at.CID, at.BID, at.PID))
            session.ChassisModelName = QStringLiteral("QM-C2");
        break;
    case ControllerModel::C6:
        Kv_QMC6_BoardStatus(at.CID, at.BID, at.PID);
        if (Kv_QMC6_93C56_Read(at.CID, at.BID, at.PID, 0))
            session.ChassisModelName = QStringLiteral("QM-C6");
        break;
    case ControllerModel::C4:
        // Cleared once before both C4 reads, so the waits below only end early on an answer that
        // arrives after this point.
        session.EepromArrived = 0;
        Kv_QMC4_BoardStatus(at.CID, at.BID, at.PID);
        if (Kv_QMC4_93C56_Read(at.CID, at.BID, at.PID, 1))
            waitForAnswer();
        // The flag is not cleared in between: an answer to the first read ends this wait at once.
        if (Kv_QMC4_93C56_Read(at.CID, at.BID, at.PID, 0)) {
            waitForAnswer();
            // The C4 name is set whenever the second read returns true, whether or not the wait
            // saw an answer.
            session.ChassisModelName = QStringLiteral("QM-C4");
        }
        break;
    default:
        break; // a controller this window does not read
    }
}

// Builds the real table from the session: one row per module found through its PID 1 entry, then,
// for a known controller model, a controller row and one chassis row, or two for layout B. The row
// count is fixed up front: 4 modules with a layout B controller give 4 + 3 = 7 grid rows. Module
// entries whose lookup fails are skipped, so fewer rows may be built than rowCount, and the last
// grid rows then stay empty.
CModuleInfodlg::Table CModuleInfodlg::HardwareTable(const UtSession &session)
{
    Table table;
    table.sorted = true;
    const std::uint8_t model = session.Controller.Model;
    const int extraRows = !IsKnownControllerModel(model) ? 0 : IsLayoutB(model) ? 3 : 2;
    table.rowCount = moduleCount(session) + extraRows;

    for (std::uint16_t i = 0; i < session.PortCount; ++i) {
        const UtPortTableEntry &entry = session.PortTable[i];
        if (entry.Id.PID != 1)
            continue;
        // The looked-up index, not i, addresses the per-port arrays (BoardVersions, PortAddr,
        // PortEeprom, FirmwareOutdated); an index outside the port table drops the module.
        const int index = LookupPortIndex(entry.Id.CID, session.PortIndex, entry.Id.BID, 1);
        if (index < 0 || index >= session.PortCount)
            continue;
        const UtModuleInfo info = ModuleInfoOf(session.BoardVersions[index]);
        Row row;
        row.heading = QString::number(entry.Id.BID);
        row.cells = {moduleName(entry.TYPE),
                     FormatVersion(info.Firmware),
                     FormatVersion(info.Fpga),
                     FormatVersion(info.Prom),
                     QStringLiteral("v%1").arg(info.Hardware),
                     session.PortAddr[index].Status != 0 ? QStringLiteral("Locked")
                                                         : QStringLiteral("Unlocked"),
                     AnsiToCString(session.PortEeprom[index].SerialNumber),
                     FormatMac(info.MAC, u"")};
        markModule(row, session.FirmwareOutdated[index] == 1, IsLiteModuleType(entry.TYPE));
        // Either legend shows if any single row needs it.
        table.outdatedLegend = table.outdatedLegend || row.outdatedMark;
        table.liteLegend = table.liteLegend || row.liteMark;
        table.rows.push_back(row);
    }
    // The same test as extraRows, so a table without controller rows also reserved no grid rows
    // for them.
    if (!hasControllerRows(model))
        return table;

    const UtSystemInfo info = SystemInfoOf(session);
    Row controller;
    // The controller row is headed by its slot number, so the sort by heading number orders it by
    // slot like a module.
    controller.heading = QString::number(info.ControllerSlot);
    controller.cells = {info.ModelText,
                        FormatVersion(info.Hardware),
                        kHardwareFieldNotAvailable,
                        FormatVersion(info.Further),
                        kHardwareFieldNotAvailable,
                        kHardwareFieldNotAvailable,
                        info.ControllerSerial,
                        kHardwareFieldNotAvailable};
    controller.liteMark = IsLiteControllerModel(model);
    table.liteLegend = table.liteLegend || controller.liteMark;
    table.rows.push_back(controller);

    Row chassis;
    // Chassis rows get no heading; the name cell is filled in below by layout.
    chassis.cells = {QString(),
                     kHardwareFieldNotAvailable,
                     FormatVersion(info.Firmware),
                     kHardwareFieldNotAvailable,
                     QString::asprintf("MP%02u", info.Pcb),
                     kHardwareFieldNotAvailable,
                     info.ChassisSerial,
                     kHardwareFieldNotAvailable};
    if (IsLayoutB(model)) {
        chassis.cells[NameColumn] = QStringLiteral("QM-H4");
        table.rows.push_back(chassis);
        Row second;
        // The layout B second board shows only its name and ThirdSerial; every other cell reads as
        // not available.
        second.cells.fill(kHardwareFieldNotAvailable);
        second.cells[NameColumn] = QStringLiteral("QM-H5");
        second.cells[SerialColumn] = info.ThirdSerial;
        table.rows.push_back(second);
    } else {
        // Otherwise a single chassis board, named by controller: QM-H3 for a C6 controller, QM-H2
        // for any other known model.
        chassis.cells[NameColumn] =
            ControllerModel(model) == ControllerModel::C6 ? QStringLiteral("QM-H3") : QStringLiteral("QM-H2");
        table.rows.push_back(chassis);
    }
    return table;
}

// Builds a fixed sample table for demo mode from the session's port table alone: module rows, then
// a controller row headed 1 and a chassis row headed Chassis. Unlike HardwareTable, it leaves
// sorted as the Table starts.
CModuleInfodlg::Table CModuleInfodlg::DemoTable(const UtSession &session)
{
    Table table;
    // One row per module: every module gets a row, reserved or not.
    table.rowCount = moduleCount(session) + 2;
    const QString version = FormatVersion({0, 1, 0});
    for (std::uint16_t i = 0; i < session.PortCount; ++i) {
        const UtPortTableEntry &entry = session.PortTable[i];
        if (entry.Id.PID != 1)
            continue;
        QString name;
        // Only these three type codes get a model name in demo mode; other modules show an empty
        // name cell.
        if (entry.TYPE == 0x35 || entry.TYPE == 0x37 || entry.TYPE == 0x39)
            name = ModuleTypeToModelName(entry.TYPE);
        Row row;
        row.heading = QString::number(entry.Id.BID);
        row.cells = {name,
                     version,
                     kHardwareFieldNotAvailable,
                     version,
                     kHardwareFieldNotAvailable,
                     QStringLiteral("Lock"),
                     kHardwareFieldNotAvailable,
                     kHardwareFieldNotAvailable};
        // Here the port table position i indexes FirmwareOutdated, bounded by its size, rather
        // than a looked-up port index.
        const bool outdated = i < session.FirmwareOutdated.size() && session.FirmwareOutdated[i] == 1;
        // In demo mode only type 0x39 counts as lite.
        markModule(row, outdated, entry.TYPE == 0x39);
        table.outdatedLegend = table.outdatedLegend || row.outdatedMark;
        table.liteLegend = table.liteLegend || row.liteMark;
        table.rows.push_back(row);
    }
    Row controller;
    controller.heading = QStringLiteral("1");
    controller.cells.fill(kHardwareFieldNotAvailable);
    controller.cells[NameColumn] = QStringLiteral("QM-C2");
    controller.cells[FirmwareColumn] = version;
    const std::uint8_t model = session.Controller.Model;
    // The lite mark still follows the session's real controller model, though the row is named
    // QM-C2.
    controller.liteMark = IsLiteControllerModel(model);
    table.liteLegend = table.liteLegend || controller.liteMark;
    table.rows.push_back(controller);

    Row chassis;
    chassis.heading = QStringLiteral("Chassis");
    chassis.cells.fill(kHardwareFieldNotAvailable);
    chassis.cells[NameColumn] = QStringLiteral("QM-H1");
    chassis.cells[FpgaColumn] = version;
    chassis.cells[HardwareColumn] = QStringLiteral("MP01");
    table.rows.push_back(chassis);
    return table;
}

void CModuleInfodlg::FillDemoInfo()
{
    fill(DemoTable(g_Session));
}

void CModuleInfodlg::FillHardwareInfo()
{
    fill(HardwareTable(g_Session));
}

// Clears the grid, sets the fixed cell sizes and the row and column counts, then styles the
// headings: column -1 is the side heading and row -1 the top heading.
void CModuleInfodlg::prepareGrid(int rows)
{
    // A refill keeps nothing of the last one: its rows were sorted, and a cell left empty now would show
    // another module's text, colour or mark.
    m_grid->CurrentSheet()->m_dataSource->ClearAllCells();
    m_grid->CurrentSheet()->m_defColWidth = 105;
    m_grid->CurrentSheet()->m_defRowHeight = 20;
    m_grid->SetRowCount(rows);
    m_grid->SetColumnCount(ColumnCount);
    m_grid->SetSideHeadingWidth(60);
    UgLogFont logFont;
    logFont.height = 14;
    logFont.weight = 500;
    logFont.faceName = QStringLiteral("Arial");
    const QFont *font = m_grid->GetFont(m_grid->FindOrAddFont(logFont));
    // Reads the cell first so that only the font is added and the cell's other properties stay as
    // they were written.
    const auto styleHeading = [this, font](int col, int row, unsigned short alignment) {
        CUGCell cell;
        m_grid->ReadCell(col, row, &cell);
        cell.m_font = font;
        cell.m_properties |= CellProp::Font;
        m_grid->WriteCell(col, row, &cell);
        m_grid->SetCellAlignment(col, row, alignment);
        m_grid->SetCellTypeParam(col, row, 2);
        m_grid->SetCellBackColor(col, row, HeadingBackColor);
    };
    for (int row = 0; row < rows; ++row)
        styleHeading(-1, row, 1);
    // Starting at -1 includes the corner cell where both headings meet.
    for (int col = -1; col < ColumnCount; ++col)
        styleHeading(col, -1, 4);
    // The headings wrap within their columns; the heading row is as tall as the tallest needs.
    for (int col = -1; col < ColumnCount; ++col) {
        // Titles are numbered from 0 for the corner, hence col + 1; an empty title leaves that
        // heading blank.
        const QString title = ModuleInfoTitle(col + 1);
        if (!title.isEmpty())
            m_grid->SetCellText(col, -1, title);
    }
    // Must come after the titles are written, as it sizes the heading row to them.
    m_grid->FitTopHeadings(kMinHeadingHeight);
}

// Writes a Table into the grid: texts, grey colour and marks row by row, then the legends, the
// optional sort by heading number, and one repaint.
void CModuleInfodlg::fill(const Table &table)
{
    prepareGrid(table.rowCount);
    // Rows past rowCount are dropped, since the grid has no row for them; grid rows past the built
    // rows stay empty.
    for (std::size_t r = 0; r < table.rows.size() && int(r) < table.rowCount; ++r) {
        const Row &row = table.rows[r];
        const int at = int(r);
        // Empty texts are not written, so such cells keep the empty state prepareGrid cleared them
        // to.
        if (!row.heading.isEmpty())
            m_grid->SetCellText(-1, at, row.heading);
        for (int col = 0; col < ColumnCount; ++col) {
            if (!row.cells[std::size_t(col)].isEmpty())
                m_grid->SetCellText(col, at, row.cells[std::size_t(col)]);
        }
        if (row.grey) {
            // The grey colour covers the side heading too, starting from column -1.
            for (int col = -1; col < ColumnCount; ++col)
                m_grid->SetCellTextColor(col, at, GreyText);
        }
        if (row.outdatedMark)
            m_grid->SetCellBitmap(FirmwareColumn, at, &m_outdatedBitmap);
        if (row.liteMark)
            m_grid->SetCellBitmap(NameColumn, at, &m_liteBitmap);
    }
    m_liteIcon->setVisible(table.liteLegend);
    m_liteText->setVisible(table.liteLegend);
    m_outdatedIcon->setVisible(table.outdatedLegend);
    m_outdatedText->setVisible(table.outdatedLegend);
    // The sort comes after every row is written, so it reorders finished rows.
    if (table.sorted)
        m_grid->SortRowsByHeadingNumber();
    m_grid->RepaintAllParts();
}

// isHidden reports whether fill hid the legend even while the dialog itself is off screen, where
// isVisible would answer false.
bool CModuleInfodlg::IsLiteLegendShown() const
{
    return !m_liteText->isHidden();
}

bool CModuleInfodlg::IsOutdatedLegendShown() const
{
    return !m_outdatedText->isHidden();
}

// Places every child by hand: the grid fills the width with 10 px margins, from y 20 down to 70 px
// plus the button height above the bottom. At 980 by 520 with a 28 px high OK button, the grid
// ends at y 421, the button sits at x 874, y 441, and each legend text gets 814 px.
void CModuleInfodlg::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    const QRect area = rect();
    m_group->setGeometry(area);
    const int top = 20;
    const int bottom = area.bottom() - m_ok->height() - 70;
    m_grid->setGeometry(
        QRect(QPoint(area.left() + 10, top), QPoint(area.right() - 10, std::max(top, bottom))));
    const int below = m_grid->geometry().bottom();
    m_ok->move(area.right() - m_ok->width() - 15, below + 20);
    const int legendWidth = std::max(0, m_ok->x() - 60);
    m_outdatedIcon->setGeometry(15, below + 10, 16, 16);
    m_outdatedText->setGeometry(36, below + 10, legendWidth, 18);
    m_liteIcon->setGeometry(15, below + 36, 16, 16);
    m_liteText->setGeometry(36, below + 36, legendWidth, 18);
}

#include "moc_ModuleInfodlg.cpp"
