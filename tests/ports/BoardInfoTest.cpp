// The reservation dialog against the chassis simulator: the tree it builds from the inventory and the
// server's locks, its clicks and group boxes, Lock, Cancel and the presets of a loaded configuration.
#include "ports/BoardInfo.h"
#include "common/EventDeadline.h"
#include "common/KvWireClient.h"
#include "controls/widgets/TreeCtrlEx.h"
#include "engine/PortSet.h"
#include "engine/RecordingKvServer.h"
#include "ports/PortsFixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTreeWidgetItem>

using KvProtocol::Op;

namespace {

// Chassis 3: slot 2 QM-M08, slot 5 a lite QM-M10, slot 6 an outdated QM-M05, slot 7 QM-M05, slot 9 QM-M13.
SimConfig reservationChassis()
{
    SimConfig config;
    config.chassis = 3;
    config.modules = {{2, 55, 4}, {5, 57, 2}, {6, 66, 2, true}, {7, 66, 4}, {9, 53, 2}};
    return config;
}

std::vector<uint8_t> setBytes(std::initializer_list<std::pair<int, int>> ports)
{
    UtPortSet set{};
    for (auto [card, port] : ports)
        EnterPortSet(set, {3, std::uint8_t(card), std::uint8_t(port)});
    const auto bytes = PortSetBytes(set);
    return {bytes.begin(), bytes.end()};
}

QTreeWidgetItem *child(QTreeWidgetItem *parent, int number)
{
    for (int i = 0; parent && i < parent->childCount(); ++i) {
        if (CBoardInfo::ItemNumber(parent->child(i)->text(0)) == number)
            return parent->child(i);
    }
    return nullptr;
}

QList<int> numbers(QTreeWidgetItem *parent)
{
    QList<int> found;
    for (int i = 0; parent && i < parent->childCount(); ++i)
        found << CBoardInfo::ItemNumber(parent->child(i)->text(0));
    return found;
}

int state(QTreeWidgetItem *item)
{
    return CTreeCtrlEx::GetStateImage(item);
}

QTreeWidgetItem *board(CBoardInfo &dialog, int slot)
{
    return child(dialog.ChassisItem(), slot);
}

QTreeWidgetItem *port(CBoardInfo &dialog, int slot, int number)
{
    return child(board(dialog, slot), number);
}

// Clicks a check box the way the tree does: toggle, then the dialog's handler.
void click(CBoardInfo &dialog, QTreeWidgetItem *item)
{
    // ASSERT inside a void helper only returns from the helper, so a null item fails the test but
    // the caller goes on to its next line.
    ASSERT_NE(item, nullptr);
    const int now = state(item);
    // Items at Prohibited or above, and items whose data is 1 (the fixed presets), get neither a
    // toggle nor a handler call, so a refused click leaves the state exactly as it was.
    if (now >= CTreeCtrlEx::Prohibited || CTreeCtrlEx::GetItemData(item) == 1)
        return;
    // Only Checked flips to Unchecked; any other state below Prohibited, Unchecked among them,
    // becomes Checked before the handler reads it.
    CTreeCtrlEx::SetStateImage(item,
                               now == CTreeCtrlEx::Checked ? CTreeCtrlEx::Unchecked : CTreeCtrlEx::Checked);
    dialog.OnTreeClick(item);
}

} // namespace

class BoardInfoTest : public PortsTest
{
protected:
    void SetUp() override
    {
        // Each test starts on the reservation chassis with a second wire client connected to the
        // same server, standing for another program.
        connect(reservationChassis());
        other = std::make_unique<KvWireClient>(server->port());
        ASSERT_EQ(other->hello(), 1);
    }

    // Another program locks ports; this program hears of it.
    void lockElsewhere(std::initializer_list<std::pair<int, int>> ports)
    {
        ASSERT_EQ(other->call(Op::Kv_LockPortStatus, setBytes(ports)), 1);
        for (auto [card, port] : ports) {
            // Waits, port by port, until this program's session records the lock in PortAddr, so
            // the dialog built next already sees it; a lock the event never reports fails within
            // kEventDeadlineMs.
            const int index = indexOf(std::uint8_t(card), std::uint8_t(port));
            ASSERT_TRUE(
                QTest::qWaitFor([index] { return g_Session.PortAddr[index].Status != 0; }, kEventDeadlineMs));
        }
    }

    // Probes the server: a successful lock by the other client is undone at once, so the probe
    // leaves no lock behind; false means the ports are held, in these tests by this program.
    bool lockableElsewhere(std::initializer_list<std::pair<int, int>> ports)
    {
        const bool locked = other->call(Op::Kv_LockPortStatus, setBytes(ports)) == 1;
        if (locked)
            other->call(Op::Kv_UnLockPortStatus, setBytes(ports));
        return locked;
    }

    std::unique_ptr<KvWireClient> other;
};

TEST_F(BoardInfoTest, TheTreeShowsWhatThisProgramMayReserve)
{
    // Port 4 of slot 2 and both ports of slot 9 go elsewhere, so slot 9 loses every port and
    // vanishes from the tree while slot 2 keeps ports 1 to 3.
    lockElsewhere({{2, 4}, {9, 1}, {9, 2}});
    CBoardInfo dialog;
    ASSERT_TRUE(dialog.OnInitDialog());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Reserved Config"));
    ASSERT_EQ(dialog.RootItem()->childCount(), 1);
    EXPECT_EQ(dialog.ChassisItem()->text(0), QStringLiteral("Chassis(3)"));
    EXPECT_EQ(numbers(dialog.ChassisItem()), (QList<int>{2, 5, 6, 7})) << "slot 9 is held elsewhere";
    EXPECT_EQ(board(dialog, 2)->text(0), QStringLiteral("Board(2)-QM-M08"));
    EXPECT_EQ(numbers(board(dialog, 2)), (QList<int>{1, 2, 3})) << "port 4 is held elsewhere";
    // The lite board in slot 5 and its ports show LockedHere, and the outdated board in slot 6
    // shows Prohibited; each raises its own note, checked below.
    EXPECT_EQ(state(board(dialog, 5)), CTreeCtrlEx::LockedHere);
    EXPECT_EQ(state(port(dialog, 5, 2)), CTreeCtrlEx::LockedHere);
    EXPECT_EQ(state(board(dialog, 6)), CTreeCtrlEx::Prohibited) << "the probe found old firmware";
    EXPECT_EQ(state(port(dialog, 6, 1)), CTreeCtrlEx::Prohibited);
    EXPECT_EQ(state(port(dialog, 7, 4)), CTreeCtrlEx::Unchecked);
    EXPECT_TRUE(dialog.IsLiteNoteShown());
    EXPECT_TRUE(dialog.IsOutdatedNoteShown());
    EXPECT_EQ(dialog.SelectedCountText(), QStringLiteral("0"));
    EXPECT_EQ(dialog.TesterNameEdit()->text(), QStringLiteral("New Tester"));
    EXPECT_EQ(dialog.TesterNameEdit()->maxLength(), 32);

    // A lock taken elsewhere while no dialog is open shows at the next opening.
    lockElsewhere({{7, 1}});
    // A fresh dialog rebuilds its tree from the session, so slot 7 now starts at port 2.
    CBoardInfo again;
    ASSERT_TRUE(again.OnInitDialog());
    EXPECT_EQ(numbers(board(again, 7)), (QList<int>{2, 3, 4}));
}

TEST_F(BoardInfoTest, ClicksSetTheFlagsAndLockReservesThemOnTheServer)
{
    CBoardInfo dialog;
    ASSERT_TRUE(dialog.OnInitDialog());
    dialog.show();
    // One real click on a port's check box.
    QTreeWidgetItem *first = port(dialog, 2, 1);
    // The item must be scrolled into the viewport before its state icon's rectangle is taken, or
    // the click could land outside the visible rows.
    dialog.Tree()->scrollToItem(first);
    const QPoint box = dialog.Tree()->StateIconRect(first).center();
    QTest::mouseClick(dialog.Tree()->viewport(), Qt::LeftButton, {}, box);
    EXPECT_EQ(state(first), CTreeCtrlEx::Checked);
    // The session flag is set by the click itself, before any Lock.
    EXPECT_EQ(g_Session.LockedFlags[indexOf(2, 1)], 1);
    click(dialog, port(dialog, 2, 2));
    click(dialog, port(dialog, 7, 3));
    click(dialog, port(dialog, 5, 1)); // lite: refused
    // The count is 3: ports 2/1, 2/2 and 7/3, while the refused lite port adds nothing.
    EXPECT_EQ(dialog.SelectedCountText(), QStringLiteral("3"));
    EXPECT_TRUE(dialog.GroupBox(3)->isChecked()) << "QM-M08";
    EXPECT_TRUE(dialog.GroupBox(0)->isChecked()) << "QM-M05";
    // Unchecking 7/3 removes the only checked port of its model, so group box 0 clears; the next
    // click restores it so that Lock takes three ports.
    click(dialog, port(dialog, 7, 3));
    EXPECT_FALSE(dialog.GroupBox(0)->isChecked()) << "its last port was unchecked";
    EXPECT_EQ(g_Session.LockedFlags[indexOf(7, 3)], 0);
    click(dialog, port(dialog, 7, 3));

    dialog.TesterNameEdit()->setText(QStringLiteral("Bench 4"));
    dialog.OnLock();
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("The selected ports have been reserved successfully.")});
    // Three ports are locked, and the test also expects a board count of 1.
    EXPECT_EQ(g_Session.LockCount, 3);
    EXPECT_EQ(g_Session.BoardCount, 1);
    EXPECT_EQ(dialog.TesterName, QStringLiteral("Bench 4"));
    // The reserved ports cannot be taken by the other client, while 2/3, which was never checked,
    // still can.
    EXPECT_FALSE(lockableElsewhere({{2, 1}}));
    EXPECT_FALSE(lockableElsewhere({{7, 3}}));
    EXPECT_TRUE(lockableElsewhere({{2, 3}}));
}

TEST_F(BoardInfoTest, LockWithNothingCheckedKeepsTheDialogOpen)
{
    CBoardInfo dialog;
    ASSERT_TRUE(dialog.OnInitDialog());
    // A sentinel result: if it is still -1 after OnLock, OnLock did not end the dialog with a
    // result.
    dialog.setResult(-1);
    dialog.OnLock();
    EXPECT_EQ(dialog.result(), -1);
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("No port is selected. Please select at least one port.")});
    EXPECT_TRUE(dialog.TesterNameEdit()->isEnabled());
}

TEST_F(BoardInfoTest, ARefusedLockLeavesNothingReserved)
{
    CBoardInfo dialog;
    ASSERT_TRUE(dialog.OnInitDialog());
    // Clicking the board checks all four of slot 7's ports.
    click(dialog, board(dialog, 7));
    EXPECT_EQ(dialog.SelectedCountText(), QStringLiteral("4"));
    // One port of the checked set is taken after the tree was built, so the server refuses the
    // whole lock.
    lockElsewhere({{7, 4}}); // taken while the dialog is open
    dialog.OnLock();
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(prompter.messages().last(), QStringLiteral("Reserving the selected ports failed!"));
    EXPECT_EQ(std::count(g_Session.LockedFlags.begin(), g_Session.LockedFlags.end(), 1), 0);
    EXPECT_EQ(g_Session.LockCount, 0);
    EXPECT_EQ(g_Session.BoardCount, 0);
    // The other three ports of slot 7 were not left locked by a partial reservation.
    EXPECT_TRUE(lockableElsewhere({{7, 1}, {7, 2}, {7, 3}}));
}

TEST_F(BoardInfoTest, OpeningReleasesOurPortsAndCancelTakesThemBack)
{
    {
        // The first dialog reserves 2/1 and 2/2 and is destroyed at the closing brace, leaving
        // both ports locked by this program.
        CBoardInfo dialog;
        ASSERT_TRUE(dialog.OnInitDialog());
        click(dialog, port(dialog, 2, 1));
        click(dialog, port(dialog, 2, 2));
        dialog.OnLock();
        ASSERT_EQ(dialog.result(), 1);
    }
    CBoardInfo dialog;
    // Opening a dialog unlocks this program's ports on the server and clears their flags, so the
    // tree offers them again.
    ASSERT_TRUE(dialog.OnInitDialog());
    EXPECT_EQ(numbers(board(dialog, 2)), (QList<int>{1, 2, 3, 4})) << "our own ports are offered again";
    EXPECT_EQ(std::count(g_Session.LockedFlags.begin(), g_Session.LockedFlags.end(), 1), 0);
    // lockableElsewhere unlocks again after its successful probe, so the port is free for Cancel
    // to lock again.
    EXPECT_TRUE(lockableElsewhere({{2, 1}})) << "released at opening";
    // reject ends with result 0 and locks the ports released at opening once more, restoring their
    // flags.
    dialog.reject();
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(g_Session.LockedFlags[indexOf(2, 1)], 1);
    EXPECT_EQ(g_Session.LockedFlags[indexOf(2, 2)], 1);
    EXPECT_FALSE(lockableElsewhere({{2, 1}})) << "locked again on Cancel";
    EXPECT_FALSE(lockableElsewhere({{2, 2}}));
}

TEST_F(BoardInfoTest, CancelThatCannotLockAgainHoldsNothing)
{
    {
        CBoardInfo dialog;
        // Reserves 2/1 and then drops the dialog.
        ASSERT_TRUE(dialog.OnInitDialog());
        click(dialog, port(dialog, 2, 1));
        dialog.OnLock();
    }
    CBoardInfo dialog;
    ASSERT_TRUE(dialog.OnInitDialog());
    // Another program takes 2/1 between the opening, which released it, and Cancel, which tries to
    // lock it again.
    lockElsewhere({{2, 1}});
    dialog.OnCancel();
    EXPECT_EQ(prompter.messages().last(), QStringLiteral("Reserving the selected ports failed!"));
    // The failed re-lock leaves no flag set and no lock count, rather than a half-restored
    // reservation.
    EXPECT_EQ(std::count(g_Session.LockedFlags.begin(), g_Session.LockedFlags.end(), 1), 0);
    EXPECT_EQ(g_Session.LockCount, 0);
}

TEST_F(BoardInfoTest, GroupSelectionTakesEveryPortOfTheModelItMay)
{
    CBoardInfo dialog;
    ASSERT_TRUE(dialog.OnInitDialog());
    QCheckBox *m05 = dialog.GroupBox(0);
    // Group box 0 is the QM-M05 box, the model of slots 6 and 7.
    m05->click();
    EXPECT_EQ(state(board(dialog, 7)), CTreeCtrlEx::Checked);
    EXPECT_EQ(state(port(dialog, 7, 4)), CTreeCtrlEx::Checked);
    // Slot 6 is outdated and stays Prohibited, but the group still goes on to slot 7, so its 4
    // ports are selected.
    EXPECT_EQ(state(board(dialog, 6)), CTreeCtrlEx::Prohibited)
        << "the outdated board is skipped, not the end";
    EXPECT_EQ(dialog.SelectedCountText(), QStringLiteral("4"));
    EXPECT_EQ(g_Session.LockedFlags[indexOf(7, 4)], 1);
    EXPECT_EQ(g_Session.LockedFlags[indexOf(6, 1)], 0);
    // A second click clears every port the first click set.
    m05->click();
    EXPECT_EQ(dialog.SelectedCountText(), QStringLiteral("0"));
    EXPECT_EQ(g_Session.LockedFlags[indexOf(7, 4)], 0);
}

TEST_F(BoardInfoTest, PresetPortsAreCheckedAndFixed)
{
    CBoardInfo dialog;
    // PresetFromConfig with PresetPorts stands for a loaded configuration: each entry gives
    // chassis, slot and port, then the type code, and the tester name is shown as given.
    dialog.PresetFromConfig = 1;
    dialog.PresetPorts = {{{3, 2, 1}, 55, 0}, {{3, 2, 2}, 55, 0}};
    dialog.TesterName = QStringLiteral("From file");
    ASSERT_TRUE(dialog.OnInitDialog());
    EXPECT_EQ(dialog.TesterNameEdit()->text(), QStringLiteral("From file"));
    QTreeWidgetItem *fixed = port(dialog, 2, 1);
    EXPECT_EQ(state(fixed), CTreeCtrlEx::Checked);
    // Data 1 marks an item as fixed, and the mark spreads to the port's board and to the chassis.
    EXPECT_EQ(CTreeCtrlEx::GetItemData(fixed), 1);
    EXPECT_EQ(fixed->foreground(0).color(), fromColorRef(CBoardInfo::FixedColor));
    EXPECT_EQ(CTreeCtrlEx::GetItemData(board(dialog, 2)), 1);
    EXPECT_EQ(CTreeCtrlEx::GetItemData(dialog.ChassisItem()), 1);
    // The click helper refuses fixed items, so the state must stay Checked.
    click(dialog, fixed);
    EXPECT_EQ(state(fixed), CTreeCtrlEx::Checked) << "a fixed port refuses clicks";
    EXPECT_TRUE(dialog.GroupBox(3)->isChecked());
    // The QM-M08 group box shows the presets as checked but is disabled, so they cannot be cleared
    // through it.
    EXPECT_FALSE(dialog.GroupBox(3)->isEnabled());
    EXPECT_EQ(dialog.SelectedCountText(), QStringLiteral("2"));
    EXPECT_EQ(g_Session.LockedFlags[indexOf(2, 2)], 1);
}

// A configuration file's ports: a board whose ports are all preset shows ticked, a board with some or
// none does not, and neither does the chassis while a board stays unticked.
TEST_F(BoardInfoTest, BoardsWithEveryPortPresetShowTicked)
{
    CBoardInfo dialog;
    dialog.PresetFromConfig = 1;
    dialog.PresetPorts = {{{3, 2, 1}, 55, 0}, {{3, 2, 2}, 55, 0}, {{3, 2, 3}, 55, 0},
                          {{3, 2, 4}, 55, 0}, {{3, 9, 1}, 53, 0}, {{3, 7, 1}, 66, 0}};
    ASSERT_TRUE(dialog.OnInitDialog());
    // Board 2 has all four ports preset and is ticked; board 9 has 1 of 2 and board 7 has 1 of 4,
    // so neither is ticked, and so neither is the chassis.
    EXPECT_EQ(state(board(dialog, 2)), CTreeCtrlEx::Checked);
    EXPECT_EQ(state(board(dialog, 9)), CTreeCtrlEx::Unchecked) << "one of its two ports";
    EXPECT_EQ(state(board(dialog, 7)), CTreeCtrlEx::Unchecked);
    EXPECT_EQ(state(dialog.ChassisItem()), CTreeCtrlEx::Unchecked);
}

TEST_F(BoardInfoTest, APresetPortMissingFromTheTreeEndsTheDialog)
{
    // Port 2/4 is held elsewhere and is absent from the tree, yet the preset asks for it.
    lockElsewhere({{2, 4}});
    CBoardInfo dialog;
    dialog.PresetFromConfig = 1;
    dialog.PresetPorts = {{{3, 2, 1}, 55, 0}, {{3, 2, 4}, 55, 0}};
    // exec runs OnInitDialog itself, and the mismatch ends the dialog with 0 and a single message.
    EXPECT_EQ(dialog.exec(), 0);
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("Configuration file doesn't match with current connection!")});
    EXPECT_EQ(std::count(g_Session.LockedFlags.begin(), g_Session.LockedFlags.end(), 1), 0)
        << "the presets found so far are not left marked";
}

TEST_F(BoardInfoTest, ChassisClickTakesEveryBoardThatMayBeReservedAndChineseTextsWork)
{
    // The Chinese language file changes the window title, but ItemNumber still reads 3 from the
    // chassis label.
    useLanguage("LangChs.lng");
    CBoardInfo dialog;
    ASSERT_TRUE(dialog.OnInitDialog());
    EXPECT_NE(dialog.windowTitle(), QStringLiteral("Reserved Config"));
    EXPECT_EQ(CBoardInfo::ItemNumber(dialog.ChassisItem()->text(0)), 3);
    // Clicking the chassis checks slots 2, 7 and 9, giving 4 + 4 + 2 = 10 ports, while the lite
    // slot 5 keeps LockedHere.
    click(dialog, dialog.ChassisItem());
    EXPECT_EQ(dialog.SelectedCountText(), QStringLiteral("10"))
        << "slots 2, 7 and 9; not the lite or outdated";
    EXPECT_EQ(state(board(dialog, 5)), CTreeCtrlEx::LockedHere);
}

// The opening against a server whose unlock keeps failing, and the demo flags.
class BoardInfoCallsTest : public PortsTest
{
protected:
    // Chassis 3: slot 2 with two ports and slot 4 with one, the first two flagged as reserved here.
    void fillInventory()
    {
        // Builds the session tables by hand, without a simulator: three port rows, plus PortIndex
        // entries mapping chassis 3, board and port to each row.
        g_Session.resetTables();
        const UtPortTableEntry entries[] = {{{3, 2, 1}, 55, 0}, {{3, 2, 2}, 55, 0}, {{3, 4, 1}, 53, 0}};
        g_Session.PortCount = 3;
        for (int i = 0; i < 3; ++i) {
            g_Session.PortTable[i] = entries[i];
            g_Session.PortIndex[3][entries[i].Id.BID][entries[i].Id.PID] = std::int16_t(i);
        }
        g_Session.allocatePortArrays(3);
        // Rows 0 and 1 (slot 2, ports 1 and 2) count as reserved by this program, so opening the
        // dialog tries to release them.
        g_Session.LockedFlags = {1, 1, 0};
    }
};

TEST_F(BoardInfoCallsTest, ReleaseRetriesSevenTimesThenProbesEachModule)
{
    RecordingKvServer recorder;
    // Every unlock is answered 0 and every other call 1, so the release at opening keeps failing.
    recorder.setAnswer([](const RecordedCall &call) { return call.op == Op::Kv_UnLockPortStatus ? 0 : 1; });
    fillInventory();
    recorder.clear();
    CBoardInfo dialog;
    ASSERT_TRUE(dialog.OnInitDialog());
    const auto unlocks = recorder.calls(Op::Kv_UnLockPortStatus);
    // The release is tried seven times and then given up; the test also pins the 32-bit words at
    // offsets 0 and 4 of the first unlock.
    ASSERT_EQ(unlocks.size(), 7u);
    EXPECT_EQ(unlocks.front().u32(0), 3u);
    EXPECT_EQ(unlocks.front().u32(4), 0x3u);
    QList<Op> probes;
    for (const RecordedCall &call : recorder.calls()) {
        if (call.op != Op::Kv_UnLockPortStatus)
            probes << call.op;
    }
    // After the retries, each module (slot 2, then slot 4) gets a 93C56 read and then a board
    // status request; the second read addresses port 3/4/1.
    EXPECT_EQ(probes, (QList<Op>{Op::Kv_TQModule_93C56_Read, Op::Kv_TQModule_BoardStatus,
                                 Op::Kv_TQModule_93C56_Read, Op::Kv_TQModule_BoardStatus}));
    EXPECT_TRUE(recorder.calls(Op::Kv_TQModule_93C56_Read)[1].isPort(3, 4, 1));
    // Lock refused: one unlock of the same 20 bytes.
    recorder.setAnswer([](const RecordedCall &) { return 0; });
    click(dialog, port(dialog, 2, 1));
    recorder.clear();
    dialog.OnLock();
    const auto calls = recorder.calls();
    ASSERT_GE(calls.size(), 3u);
    // A refused lock is followed, as the last call, by an unlock carrying exactly the lock's 20
    // bytes.
    EXPECT_EQ(calls[calls.size() - 2].op, Op::Kv_LockPortStatus);
    EXPECT_EQ(calls.back().op, Op::Kv_UnLockPortStatus);
    EXPECT_EQ(calls.back().arguments, calls[calls.size() - 2].arguments);
    EXPECT_EQ(calls.back().arguments.size(), 20u);
}

TEST_F(BoardInfoCallsTest, DemoModeReservesWithoutTheLibrary)
{
    RecordingKvServer recorder;
    app.DemoMode = 1;
    g_Session.BuildDemoInventory();
    // InitReservedPorts runs before the recorder is cleared, so only the dialog's own calls are
    // counted.
    app.InitReservedPorts();
    recorder.clear();
    CBoardInfo dialog;
    ASSERT_TRUE(dialog.OnInitDialog());
    EXPECT_EQ(std::count(g_Session.LockedFlags.begin(), g_Session.LockedFlags.end(), 1), 0);
    // A chassis click followed by Lock reserves every port of the demo inventory, and the recorder
    // must see no call at all.
    click(dialog, dialog.ChassisItem());
    dialog.OnLock();
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_EQ(g_Session.LockCount, g_Session.PortCount);
    EXPECT_TRUE(recorder.calls().empty()) << "no call in demo mode";
}
