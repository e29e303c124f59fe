/*
 * Runs a modal dialog for reserving tester ports. It builds a chassis, board and port tree from
 * the session's port table, and each ticked port sets its `LockedFlags` entry. Lock then asks the
 * server to lock those ports, one set per chassis. On opening it releases the earlier locks and
 * saves the prior flags together with their port ids, so that Cancel or a preset mismatch can
 * restore and lock them again. Shared state lives in `g_Session`, and tree clicks reach the dialog
 * through `g_CurrentBoardInfo`. `exec()` must run `OnInitDialog` before the modal loop.
 */
#include "ports/BoardInfo.h"

#include "controls/widgets/TreeCtrlEx.h"
#include "engine/EngineHost.h"
#include "engine/EngineUtils.h"
#include "engine/HardwareInfo.h"
#include "engine/LanguageText.h"
#include "engine/PortSet.h"
#include "engine/Session.h"
#include "platform/Prompter.h"
#include "ports/PortArt.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

// Set by the constructor and used by the tree's click callback. With two dialogs alive, clicks
// reach the one built most recently. The destructor clears it only while it still points at
// itself.
CBoardInfo *g_CurrentBoardInfo = nullptr;

namespace {

// One Group Selection entry: `model` is matched against the model part of each board's text by
// `boardModel`.
struct GroupModel
{
    const char *model;
    std::uint8_t type;
};

// The Group Selection boxes in dialog order.
constexpr GroupModel kGroupModels[CBoardInfo::GroupBoxCount] = {
    {"QM-M05", 0x42}, {"QM-M06", 0x43}, {"QM-M07", 0x44}, {"QM-M08", 0x37},
    {"QM-M09", 0x36}, {"QM-M11", 0x34}, {"QM-M13", 0x35}, {"QM-M24", 0x59},
    {"QM-M18", 0x58}, {"QM-M19", 0x54}, {"QM-M22", 0x93}, {"QM-M23", 0x94},
};

// Maximum length of the tester and DUT name edits.
constexpr int kNameLength = 32;

// Normal images of the tree levels: active devices, chassis, board, port.
constexpr int kLevelPictures[] = {PortArt::ActiveDevicesPicture, PortArt::ChassisPicture,
                                  PortArt::BoardPicture, PortArt::PortPicture};

// Shows the localized text of `key` in a box with only an OK button.
void message(const char *key)
{
    Prompter::current().messageBox(languageText(key), MB_OK);
}

// Reads the level that `addItem` stored under `LevelRole`; an item without one gives 0.
int level(const QTreeWidgetItem *item)
{
    return item->data(0, CBoardInfo::LevelRole).toInt();
}

// The model of a board item: its text from the first "QM" on; empty when it names none.
QString boardModel(const QTreeWidgetItem *board)
{
    const QString text = board->text(0);
    // For a text such as "X(3)-QM-M05", `at` is 5 and the result is "QM-M05". A board whose model
    // buffer stayed empty ends in "-" and gives an empty string, which matches no group box.
    const qsizetype at = text.indexOf(QStringLiteral("QM"));
    return at < 0 ? QString() : text.mid(at);
}

// The engine host's demo flag gates only module probing; the lock and release calls check
// `g_Session.DemoHardware` instead.
bool boardDemoMode()
{
    return EngineHost::instance().isDemoMode();
}

} // namespace

CBoardInfo::CBoardInfo(QWidget *parent) : QDialog(parent)
{
    g_CurrentBoardInfo = this;
    resize(700, 520);

    m_tree = new CTreeCtrlEx(this);
    m_tree->setRootIsDecorated(true);
    // The callback goes through the global rather than capturing `this`, and does nothing once no
    // dialog is registered.
    m_tree->SetClickCallback([](QTreeWidgetItem *item) {
        if (g_CurrentBoardInfo)
            g_CurrentBoardInfo->OnTreeClick(item);
    });

    m_testerGroup = new QGroupBox(this);
    m_testerLabel = new QLabel(m_testerGroup);
    m_dutLabel = new QLabel(m_testerGroup);
    m_testerEdit = new QLineEdit(m_testerGroup);
    m_dutEdit = new QLineEdit(m_testerGroup);
    m_testerEdit->setMaxLength(kNameLength);
    m_dutEdit->setMaxLength(kNameLength);
    auto *names = new QGridLayout(m_testerGroup);
    names->addWidget(m_testerLabel, 0, 0);
    names->addWidget(m_testerEdit, 0, 1);
    names->addWidget(m_dutLabel, 1, 0);
    names->addWidget(m_dutEdit, 1, 1);

    m_groupSelection = new QGroupBox(this);
    auto *boxes = new QGridLayout(m_groupSelection);
    // Boxes are laid out three per row, so box 4 sits at row 1, column 1. Each box passes its own
    // index so `OnGroupSelection` reads the matching `kGroupModels` entry. `clicked` fires only on
    // user action, not on the `setChecked` calls of `SyncGroupBoxes`, so syncing never re-enters.
    for (int box = 0; box < GroupBoxCount; ++box) {
        m_groupBoxes[box] = new QCheckBox(QString::fromLatin1(kGroupModels[box].model), m_groupSelection);
        boxes->addWidget(m_groupBoxes[box], box / 3, box % 3);
        connect(m_groupBoxes[box], &QCheckBox::clicked, this, [this, box] { OnGroupSelection(box); });
    }

    m_countLabel = new QLabel(this);
    m_countEdit = new QLineEdit(this);
    // Read-only; only `UpdateSelectedCount` writes it.
    m_countEdit->setReadOnly(true);
    m_countEdit->setMaximumWidth(60);
    auto *count = new QHBoxLayout;
    count->addWidget(m_countLabel);
    count->addWidget(m_countEdit);
    count->addStretch();

    // Builds one legend row (icon at the top, wrapping text beside it) and stores both labels in
    // the members passed by reference.
    const auto legend = [this](QLabel *&icon, QLabel *&label, int picture) {
        icon = new QLabel(this);
        icon->setPixmap(QPixmap::fromImage(PortArt::treeBitmap(picture)));
        label = new QLabel(this);
        label->setWordWrap(true);
        auto *row = new QHBoxLayout;
        row->addWidget(icon, 0, Qt::AlignTop);
        row->addWidget(label, 1);
        return row;
    };
    QHBoxLayout *outdatedRow = legend(m_outdatedIcon, m_outdatedText, 298);
    QHBoxLayout *liteRow = legend(m_liteIcon, m_liteText, 302);

    m_lockButton = new QPushButton(this);
    m_cancelButton = new QPushButton(this);
    m_cancelButton->hide(); // laid out hidden: the window's close button and Esc cancel
    for (QPushButton *button : {m_lockButton, m_cancelButton}) {
        // No default button, so Enter presses neither; `accept` is emptied as well.
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(m_lockButton, &QPushButton::clicked, this, &CBoardInfo::OnLock);
    connect(m_cancelButton, &QPushButton::clicked, this, &CBoardInfo::OnCancel);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_lockButton);
    buttons->addWidget(m_cancelButton);

    auto *right = new QVBoxLayout;
    right->addWidget(m_testerGroup);
    right->addWidget(m_groupSelection);
    right->addLayout(count);
    right->addLayout(outdatedRow);
    right->addLayout(liteRow);
    right->addStretch();
    right->addLayout(buttons);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_tree, 1);
    layout->addLayout(right, 1);

    // Legend rows start hidden; `buildTree` shows each only when a lite or outdated board is
    // listed.
    for (QLabel *label : {m_outdatedIcon, m_outdatedText, m_liteIcon, m_liteText})
        label->hide();
}

CBoardInfo::~CBoardInfo()
{
    if (g_CurrentBoardInfo == this)
        g_CurrentBoardInfo = nullptr;
}

// If initialization fails, it has already called `done(0)`, so the dialog is never shown and that
// result is returned.
int CBoardInfo::exec()
{
    if (!OnInitDialog())
        return result();
    return QDialog::exec();
}

void CBoardInfo::setLanguageText()
{
    setWindowTitle(languageText("Reserved_Dlg_Name"));
    m_testerGroup->setTitle(languageText("Reserved_Tester_Info"));
    m_testerLabel->setText(languageText("Reserved_Tester_Name"));
    m_dutLabel->setText(languageText("Reserved_DUT_Name"));
    m_lockButton->setText(languageText("Reserved_BT_Lock"));
    m_cancelButton->setText(languageText("Reserved_BT_Cancle"));
    m_groupSelection->setTitle(languageText("Reserved_Group_Selection"));
    m_countLabel->setText(languageText("Reserved_Selected_Count"));
    m_outdatedText->setText(languageText("Reserved_Note_Outdated"));
    m_liteText->setText(languageText("Reserved_Note_Lite"));
}

// The order matters. Earlier locks are released before modules are probed. `BoardTable` is filled
// before `buildTree`. The saved flags are taken before `buildTree`, because it uses them to keep
// offering this program's own ports. `LockedFlags` is cleared afterwards, so Lock reserves only
// the ports ticked in this dialog or by the preset.
bool CBoardInfo::OnInitDialog()
{
    UtSession &session = g_Session;
    m_opened = true;
    setLanguageText();
    releaseEarlierLocks();
    if (!boardDemoMode())
        ProbeModules(session);
    // The wait runs even in demo mode, when no probe was sent.
    WaitPumping(kModuleProbeWaitMs);
    fillBoardTable();

    // The flags of the opening, kept with their ports; the tree still lists the ports they name.
    const std::uint16_t count =
        static_cast<std::uint16_t>(std::min<std::size_t>(session.PortCount, session.LockedFlags.size()));
    // For example, a `PortCount` of 10 with 8 flags saves only the first 8 flags.
    SavedLockedFlags.assign(session.LockedFlags.begin(), session.LockedFlags.begin() + count);
    m_savedPorts.clear();
    // Each saved id pairs with the flag at the same position, so `restoreSavedReservation` finds
    // the port by id rather than by index.
    for (std::uint16_t i = 0; i < count; ++i)
        m_savedPorts.push_back(session.PortTable[i].Id);
    buildTree();

    m_testerEdit->setText(TesterName);
    m_dutEdit->setText(DutName);
    std::fill(session.LockedFlags.begin(), session.LockedFlags.end(), std::uint8_t(0));

    // With a preset, every preset port must appear in the tree. If one is missing, the earlier
    // reservation is put back and the dialog closes with 0.
    if (PresetFromConfig == 1 && !RefreshTreeChecks()) {
        Prompter::current().messageBox(languageText("Reserved_Note_Mismatch"), MB_OK);
        restoreSavedReservation();
        finish(0);
        return false;
    }
    UpdateSelectedCount();
    SyncGroupBoxes();
    return true;
}

// Unlocks on the server each set that `BuildLockedPortSets` builds from the session; nothing is
// sent on demo hardware.
void CBoardInfo::releaseEarlierLocks()
{
    if (g_Session.DemoHardware)
        return;
    const PortSetBuilder sets = BuildLockedPortSets(g_Session);
    for (const auto &[chassis, entry] : sets.Sets())
        ReleasePortSet(entry.Set);
}

// Counts the ports of each board slot. Slots of 32 and above and ports missing from the index are
// skipped. Ports at BID 3 numbered 1 to 4 give `BoardTable[3] = {3, 4}`, and a slot left at 0
// means no port was counted.
void CBoardInfo::fillBoardTable()
{
    const UtSession &session = g_Session;
    std::fill(std::begin(BoardTable), std::end(BoardTable), BoardSlot{});
    for (std::uint16_t i = 0; i < session.PortCount; ++i) {
        const UtPortId &id = session.PortTable[i].Id;
        if (id.BID >= 32 || LookupPortIndex(id.CID, session.PortIndex, id.BID, id.PID) < 0)
            continue;
        BoardTable[id.BID].Slot = id.BID;
        ++BoardTable[id.BID].Count;
    }
}

// A null parent makes a top-level item. The level is stored for `level()`, and the icon is scaled
// to 16 by 16.
QTreeWidgetItem *CBoardInfo::addItem(QTreeWidgetItem *parent, Level itemLevel, const QString &itemText,
                                     int icon)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
    item->setText(0, itemText);
    item->setData(0, LevelRole, int(itemLevel));
    item->setIcon(0, QIcon(QPixmap::fromImage(PortArt::treeBitmap(icon)).scaled(16, 16)));
    return item;
}

// Only the chassis of the first port-table entry is shown. Board slots run from 1 to 31, and a
// board is listed only if its port 1 is in the index. The type of port 1 gives the model name and
// the board's state, which its ports inherit.
void CBoardInfo::buildTree()
{
    const UtSession &session = g_Session;
    m_tree->clear();
    m_chassis = nullptr;
    m_root = addItem(nullptr, RootLevel, languageText("Reserved_Active_Port"), kLevelPictures[0]);
    CTreeCtrlEx::SetStateImage(m_root, CTreeCtrlEx::NoState);
    bool anyLite = false, anyOutdated = false;
    if (session.PortCount > 0) {
        m_chassisNumber = session.PortTable[0].Id.CID;
        m_chassis =
            addItem(m_root, ChassisLevel,
                    QStringLiteral("%1(%2)").arg(languageText("Reserved_Chassis")).arg(m_chassisNumber),
                    kLevelPictures[1]);
        CTreeCtrlEx::SetStateImage(m_chassis, CTreeCtrlEx::Unchecked);
        for (int slot = 1; slot < 32; ++slot) {
            const BoardSlot &entry = BoardTable[slot];
            const int first = LookupPortIndex(m_chassisNumber, session.PortIndex, std::uint8_t(slot), 1);
            if (entry.Slot == 0 || entry.Count == 0 || first < 0)
                continue;
            const std::uint8_t type = session.PortTable[first].TYPE;
            char model[16] = {};
            // Within this range the index passed is `type - 52`, from 0 to 96; outside it the
            // model stays empty and the label ends in "-".
            if (type >= 0x34 && type <= 0x94)
                ModuleTypeToModelNameA(type - 52, model, sizeof model);
            QTreeWidgetItem *board = addItem(m_chassis, BoardLevel,
                                             QStringLiteral("%1(%2)-%3")
                                                 .arg(languageText("Reserved_Board"))
                                                 .arg(slot)
                                                 .arg(QString::fromLatin1(model)),
                                             kLevelPictures[2]);
            int state = CTreeCtrlEx::Unchecked;
            // A lite board and its ports show `LockedHere` and an outdated one `Prohibited`;
            // `OnTreeClick` ignores both because they are above `Checked`.
            if (IsLiteModuleType(type)) {
                state = CTreeCtrlEx::LockedHere;
                anyLite = true;
            } else if (first < int(session.FirmwareOutdated.size()) && session.FirmwareOutdated[first] == 1) {
                state = CTreeCtrlEx::Prohibited;
                anyOutdated = true;
            }
            CTreeCtrlEx::SetStateImage(board, state);
            m_tree->AssignItemTextColor(board, ItemColor);
            // Port numbers are taken as 1 to `Count`: a board with 3 counted ports is asked for
            // ports 1, 2 and 3 only.
            for (int p = 1; p <= entry.Count; ++p) {
                const int index =
                    LookupPortIndex(m_chassisNumber, session.PortIndex, std::uint8_t(slot), std::uint8_t(p));
                if (index < 0 || index >= session.PortCount)
                    continue;
                // Ports another client holds are not offered; this program's own ports of the opening
                // are, whatever lock state the server reported last.
                const bool ownedHere = index < int(SavedLockedFlags.size()) && SavedLockedFlags[index] == 1;
                if (session.PortAddr[index].Status != 0 && !ownedHere)
                    continue;
                QTreeWidgetItem *port = addItem(
                    board, PortLevel, QStringLiteral("%1(%2)").arg(languageText("Reserved_Port")).arg(p),
                    kLevelPictures[3]);
                CTreeCtrlEx::SetStateImage(port, state);
                m_tree->AssignItemTextColor(port, ItemColor);
            }
            // A board with no port listed is removed, so it never shows empty or takes part in
            // group selection.
            if (board->childCount() == 0)
                delete board;
        }
    }
    m_liteIcon->setVisible(anyLite);
    m_liteText->setVisible(anyLite);
    m_outdatedIcon->setVisible(anyOutdated);
    m_outdatedText->setVisible(anyOutdated);
    m_root->setExpanded(true);
    if (m_chassis)
        m_chassis->setExpanded(true);
    m_tree->scrollToTop();
}

// Ticks each preset port, found by walking the numbers in the item texts from chassis to board to
// port. It returns false at the first missing port, leaving the earlier presets ticked, which the
// caller then undoes. Ticked presets and their board and chassis are fixed so clicks cannot change
// them.
bool CBoardInfo::RefreshTreeChecks()
{
    UtSession &session = g_Session;
    const auto childWithNumber = [](QTreeWidgetItem *parent, int number) -> QTreeWidgetItem * {
        for (int i = 0; parent && i < parent->childCount(); ++i) {
            if (ItemNumber(parent->child(i)->text(0)) == number)
                return parent->child(i);
        }
        return nullptr;
    };
    for (const UtPortTableEntry &preset : PresetPorts) {
        QTreeWidgetItem *chassis = childWithNumber(m_root, preset.Id.CID);
        QTreeWidgetItem *board = childWithNumber(chassis, preset.Id.BID);
        if (board)
            board->setExpanded(true);
        QTreeWidgetItem *port = childWithNumber(board, preset.Id.PID);
        if (!port)
            return false;
        CTreeCtrlEx::SetStateImage(port, CTreeCtrlEx::Checked);
        fixItem(port);
        const int index = LookupPortIndex(preset.Id.CID, session.PortIndex, preset.Id.BID, preset.Id.PID);
        if (index >= 0 && index < int(session.LockedFlags.size()))
            session.LockedFlags[index] = 1;
        fixItem(board);
        fixItem(chassis);
    }
    // A board whose ports are all ticked shows ticked, and so does a chassis whose boards all are.
    const auto allChildrenChecked = [](const QTreeWidgetItem *item) {
        for (int i = 0; i < item->childCount(); ++i) {
            if (CTreeCtrlEx::GetStateImage(item->child(i)) != CTreeCtrlEx::Checked)
                return false;
        }
        // An item with no children does not count as all ticked.
        return item->childCount() > 0;
    };
    for (int b = 0; m_chassis && b < m_chassis->childCount(); ++b) {
        QTreeWidgetItem *board = m_chassis->child(b);
        // Only unchecked boards are promoted, so lite and outdated boards keep their images and
        // keep the chassis from showing ticked.
        if (CTreeCtrlEx::GetStateImage(board) == CTreeCtrlEx::Unchecked && allChildrenChecked(board))
            CTreeCtrlEx::SetStateImage(board, CTreeCtrlEx::Checked);
    }
    if (m_chassis && allChildrenChecked(m_chassis))
        CTreeCtrlEx::SetStateImage(m_chassis, CTreeCtrlEx::Checked);
    return true;
}

// Item data 1 marks an item as fixed: `OnTreeClick` ignores it and `SyncGroupBoxes` disables the
// group box of its model.
void CBoardInfo::fixItem(QTreeWidgetItem *item)
{
    CTreeCtrlEx::SetItemData(item, 1);
    m_tree->AssignItemTextColor(item, FixedColor);
}

// The index comes from the chassis, the slot and the number in the port's text. If the lookup
// fails, neither the image nor the flag changes, so the two stay in step.
void CBoardInfo::setPortChecked(QTreeWidgetItem *port, std::uint16_t chassis, std::uint8_t slot, bool checked)
{
    UtSession &session = g_Session;
    const int index =
        LookupPortIndex(chassis, session.PortIndex, slot, std::uint8_t(ItemNumber(port->text(0))));
    if (index < 0 || index >= int(session.LockedFlags.size()))
        return;
    CTreeCtrlEx::SetStateImage(port, checked ? CTreeCtrlEx::Checked : CTreeCtrlEx::Unchecked);
    session.LockedFlags[index] = checked ? 1 : 0;
}

void CBoardInfo::setBoardChecked(QTreeWidgetItem *board, bool checked)
{
    // The chassis number is read from the board's parent text, so a board must sit under a chassis
    // item.
    const std::uint16_t chassis = std::uint16_t(ItemNumber(board->parent()->text(0)));
    const std::uint8_t slot = std::uint8_t(ItemNumber(board->text(0)));
    CTreeCtrlEx::SetStateImage(board, checked ? CTreeCtrlEx::Checked : CTreeCtrlEx::Unchecked);
    for (int i = 0; i < board->childCount(); ++i)
        setPortChecked(board->child(i), chassis, slot, checked);
}

// Applies the clicked item's current state image down the tree, writing the matching flags, then
// refreshes the count and the group boxes. Fixed items and states above `Checked` are ignored;
// root clicks fall to the default case.
void CBoardInfo::OnTreeClick(QTreeWidgetItem *item)
{
    if (!item || CTreeCtrlEx::GetItemData(item) == 1 ||
        CTreeCtrlEx::GetStateImage(item) > CTreeCtrlEx::Checked)
        return;
    const bool checked = CTreeCtrlEx::GetStateImage(item) == CTreeCtrlEx::Checked;
    switch (level(item)) {
    case BoardLevel:
        setBoardChecked(item, checked);
        break;
    case PortLevel: {
        QTreeWidgetItem *board = item->parent();
        const std::uint16_t chassis = std::uint16_t(ItemNumber(board->parent()->text(0)));
        const std::uint8_t slot = std::uint8_t(ItemNumber(board->text(0)));
        // A port missing from the index is left alone, and so are the count and group boxes.
        if (LookupPortIndex(chassis, g_Session.PortIndex, slot, std::uint8_t(ItemNumber(item->text(0)))) < 0)
            return;
        setPortChecked(item, chassis, slot, checked);
        break;
    }
    case ChassisLevel:
        for (int i = 0; i < item->childCount(); ++i) {
            QTreeWidgetItem *board = item->child(i);
            // Boards that are lite or outdated are skipped when the whole chassis is ticked.
            if (CTreeCtrlEx::GetStateImage(board) <= CTreeCtrlEx::Checked)
                setBoardChecked(board, checked);
        }
        break;
    default:
        break;
    }
    UpdateSelectedCount();
    SyncGroupBoxes();
}

// Ticks or unticks every eligible board of the box's model. `SyncGroupBoxes` then sets the box
// from the ports themselves, so ticking a model with no eligible ports puts the box back to
// unchecked.
void CBoardInfo::OnGroupSelection(int box)
{
    if (box < 0 || box >= GroupBoxCount || !m_chassis)
        return;
    const bool checked = m_groupBoxes[box]->isChecked();
    const QString model = QString::fromLatin1(kGroupModels[box].model);
    for (int i = 0; i < m_chassis->childCount(); ++i) {
        QTreeWidgetItem *board = m_chassis->child(i);
        // Boards of another model, of no known model, or whose ports cannot be reserved stay as they are.
        if (boardModel(board) != model || CTreeCtrlEx::GetStateImage(board) >= CTreeCtrlEx::Prohibited)
            continue;
        setBoardChecked(board, checked);
    }
    UpdateSelectedCount();
    SyncGroupBoxes();
}

// Counts ticked port items only: two boards with 4 and 2 ticked ports show 6.
void CBoardInfo::UpdateSelectedCount()
{
    int count = 0;
    for (int b = 0; m_chassis && b < m_chassis->childCount(); ++b) {
        const QTreeWidgetItem *board = m_chassis->child(b);
        for (int p = 0; p < board->childCount(); ++p)
            count += CTreeCtrlEx::GetStateImage(board->child(p)) == CTreeCtrlEx::Checked ? 1 : 0;
    }
    m_countEdit->setText(QString::number(count));
}

// A box is ticked when any listed port of its model is ticked, and disabled when any of those
// ports is fixed by the preset.
void CBoardInfo::SyncGroupBoxes()
{
    for (int box = 0; box < GroupBoxCount; ++box) {
        const QString model = QString::fromLatin1(kGroupModels[box].model);
        bool anyChecked = false, anyFixed = false;
        for (int b = 0; m_chassis && b < m_chassis->childCount(); ++b) {
            const QTreeWidgetItem *board = m_chassis->child(b);
            if (boardModel(board) != model)
                continue;
            for (int p = 0; p < board->childCount(); ++p) {
                anyChecked =
                    anyChecked || CTreeCtrlEx::GetStateImage(board->child(p)) == CTreeCtrlEx::Checked;
                anyFixed = anyFixed || CTreeCtrlEx::GetItemData(board->child(p)) == 1;
            }
        }
        m_groupBoxes[box]->setChecked(anyChecked);
        m_groupBoxes[box]->setEnabled(!anyFixed);
    }
}

void CBoardInfo::setControlsEnabled(bool enabled)
{
    // The group boxes are not among these and stay usable while a lock is in progress.
    for (QWidget *control :
         std::initializer_list<QWidget *>{m_tree, m_testerEdit, m_dutEdit, m_lockButton, m_cancelButton})
        control->setEnabled(enabled);
}

// Gathers the flagged ports into per-chassis sets and locks each set on the server, stopping at
// the first refusal. `modules` counts the ports numbered 1 for which `Enter` returns true. The
// names are stored in both outcomes, and the dialog closes with 1 on success or 0 on failure.
void CBoardInfo::OnLock()
{
    UtSession &session = g_Session;
    setControlsEnabled(false);
    PortSetBuilder sets;
    std::uint16_t modules = 0;
    // Only indexes below both the port count and the flag count are read.
    for (std::uint16_t i = 0; i < session.PortCount && i < session.LockedFlags.size(); ++i) {
        if (session.LockedFlags[i] != 1)
            continue;
        const UtPortId &id = session.PortTable[i].Id;
        if (!session.DemoHardware)
            Kv_TQModule_LinkStatus(id.CID, id.BID, id.PID);
        if (sets.Enter(id) && id.PID == 1)
            ++modules;
    }
    // With no port ticked, the dialog stays open for another try.
    if (sets.IsEmpty()) {
        message("Reserved_Note_Fail");
        setControlsEnabled(true);
        return;
    }
    int result = 1;
    if (!session.DemoHardware) {
        std::vector<UtPortSet> locked;
        for (const auto &[chassis, entry] : sets.Sets()) {
            if (LockPortSet(entry.Set) == 0) {
                result = 0;
                break;
            }
            locked.push_back(entry.Set);
        }
        if (result == 0) {
            // No part of the reservation stays: the sets locked before the refusal are released too.
            for (const UtPortSet &set : locked)
                Kv_UnLockPortStatus(set);
        }
    }
    message(result ? "Reserved_Note_Success" : "Reserved_Note_Failed");
    if (result) {
        // On success the session records the module and set counts; on failure all flags are
        // cleared.
        session.BoardCount = modules;
        session.LockCount = sets.Count();
    } else {
        std::fill(session.LockedFlags.begin(), session.LockedFlags.end(), std::uint8_t(0));
        session.BoardCount = 0;
        session.LockCount = 0;
    }
    TesterName = m_testerEdit->text();
    DutName = m_dutEdit->text();
    NamesTaken = 1;
    setControlsEnabled(true);
    finish(result);
}

void CBoardInfo::OnCancel()
{
    // `m_opened` is set only by `OnInitDialog`, so a cancel before it leaves the session
    // untouched.
    if (m_opened)
        restoreSavedReservation();
    finish(0);
}

// Rebuilds `LockedFlags` from the flags saved at opening, matched by port id, then locks them
// again on the server. Every set is tried, because the call is placed before `||`. If any is
// refused, all sets are unlocked and the session holds nothing.
void CBoardInfo::restoreSavedReservation()
{
    UtSession &session = g_Session;
    std::fill(session.LockedFlags.begin(), session.LockedFlags.end(), std::uint8_t(0));
    for (std::size_t i = 0; i < SavedLockedFlags.size() && i < m_savedPorts.size(); ++i) {
        const UtPortId &id = m_savedPorts[i];
        const int index = LookupPortIndex(id.CID, session.PortIndex, id.BID, id.PID);
        if (SavedLockedFlags[i] == 1 && index >= 0 && index < int(session.LockedFlags.size()))
            session.LockedFlags[index] = 1;
    }
    if (session.DemoHardware)
        return;
    // The opening released these ports on the server: take them again, or hold none.
    const PortSetBuilder sets = BuildLockedPortSets(session);
    bool refused = false;
    for (const auto &[chassis, entry] : sets.Sets())
        refused = LockPortSet(entry.Set) == 0 || refused;
    if (refused) {
        message("Reserved_Note_Failed");
        for (const auto &[chassis, entry] : sets.Sets())
            Kv_UnLockPortStatus(entry.Set);
        std::fill(session.LockedFlags.begin(), session.LockedFlags.end(), std::uint8_t(0));
        session.LockCount = 0;
        session.BoardCount = 0;
    }
}

void CBoardInfo::finish(int result)
{
    done(result);
}

// Esc and the window's close button go through `OnCancel`, so the saved reservation is restored.
void CBoardInfo::reject()
{
    OnCancel();
}

void CBoardInfo::accept()
{
    // Enter does nothing: only Lock ends the dialog with a reservation.
}

// Reads at most three digits after the last "(". "Board(12)-QM-M05" gives 12, "(1234)" gives 123,
// and text with no "(" or no digits gives 0. Without a ")" the rest of the text is read.
int CBoardInfo::ItemNumber(const QString &itemText)
{
    const qsizetype open = itemText.lastIndexOf(u'(');
    if (open < 0)
        return 0;
    const qsizetype close = itemText.indexOf(u')', open);
    const QString digits = itemText.mid(open + 1, (close < 0 ? itemText.size() : close) - open - 1).left(3);
    return digits.toInt();
}

QString CBoardInfo::SelectedCountText() const
{
    return m_countEdit->text();
}

bool CBoardInfo::IsLiteNoteShown() const
{
    // `isHidden` reflects `setVisible` even while the dialog itself is not shown, which
    // `isVisible` would not.
    return !m_liteText->isHidden();
}

bool CBoardInfo::IsOutdatedNoteShown() const
{
    return !m_outdatedText->isHidden();
}

#include "moc_BoardInfo.cpp"
