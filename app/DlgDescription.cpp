/*
 * Shows a page with six test entries listed on the left and, on the right, the chosen entry's
 * picture, its objective text and a go button. Row i of the list is labelled from kEntryKeys[i],
 * and its objective comes from kObjectiveKeys[i]. The rows are added empty and named by
 * SetLanguageText. Picking a row calls ShowObjective, which takes the picture from the main view.
 * The go button does not use the list: it acts on the main view's navigation tree node. It opens a
 * test page, the report page, the system information page or the port configuration page, or, for
 * the root, shows this page.
 */
#include "app/DlgDescription.h"

#include "app/KvIGMPTQApp.h"
#include "app/MainFormView.h"
#include "app/ShellArt.h"
#include "controls/widgets/ButtonST.h"
#include "engine/LanguageText.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Language keys of the list's entries and of their objectives, in list order.
const char *const kEntryKeys[CDlgDescription::kEntryCount] = {"Panel_Mix_Class",   "Panel_Aggregate",
                                                              "Panel_Scale_Group", "Panel_Latency",
                                                              "Panel_Capacity",    "Panel_Join_Leave"};
// Must keep the same length and order as kEntryKeys, because both tables are read with the same
// row index.
const char *const kObjectiveKeys[CDlgDescription::kEntryCount] = {
    "Panel_Objective_Mix_Class", "Panel_Objective_Aggregate", "Panel_Objective_Scale_Group",
    "Panel_Objective_Latency",   "Panel_Objective_Capacity",  "Panel_Objective_Join_Leave"};

} // namespace

CDlgDescription::CDlgDescription(CMainFormView *view)
    : QWidget(view), PanelBox(new QGroupBox(this)), DescriptionBox(new QGroupBox(this)),
      TestList(new QListWidget(PanelBox)), Picture(new QLabel(DescriptionBox)),
      Objective(new QLabel(DescriptionBox)), GoButton(new CButtonST(this)), m_view(view)
{
    Objective->setTextFormat(Qt::PlainText);
    Objective->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Objective->setWordWrap(true);
    // A fixed 190 by 128 box, so pictures of other sizes do not move the objective text.
    Picture->setFixedSize(190, 128);

    auto *panel = new QVBoxLayout(PanelBox);
    panel->addWidget(TestList);
    auto *description = new QVBoxLayout(DescriptionBox);
    description->addWidget(Picture);
    description->addWidget(Objective, 1);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(GoButton);
    description->addLayout(buttonRow);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(PanelBox, 1);
    // A 1:3 stretch gives the list about a quarter of the width and the description the rest.
    layout->addWidget(DescriptionBox, 3);

    connect(TestList, &QListWidget::currentRowChanged, this, [this] { OnSelectTest(); });
    connect(GoButton, &CButtonST::clicked, this, [this] { OnGoToTest(); });
    // Runs after the connections are made. It blocks the list's signals itself, so filling the
    // rows does not fire OnSelectTest.
    OnInitDialog();
}

void CDlgDescription::OnInitDialog()
{
    GoButton->setFixedSize(32, 32);
    GoButton->AssignStateBitmaps(ShellArt::bitmap(ShellArt::DescriptionArrowPicture), RGB(255, 255, 255));
    GoButton->LightenBackColor();
    // The blocker lives until the end of the function, so neither adding rows nor relabelling them
    // reaches OnSelectTest.
    const QSignalBlocker quiet(TestList);
    for (int i = 0; i < kEntryCount; ++i)
        TestList->addItem(QString());
    SetLanguageText();
}

void CDlgDescription::SetLanguageText()
{
    PanelBox->setTitle(languageText("Panel_Test_Panel"));
    DescriptionBox->setTitle(languageText("Panel_Test_Description"));
    for (int i = 0; i < kEntryCount; ++i)
        TestList->item(i)->setText(languageText(kEntryKeys[i]));
    // currentRow is -1 until a row is chosen; until then the objective is left as it is.
    if (TestList->currentRow() >= 0)
        Objective->setText(ObjectiveText(TestList->currentRow()));
}

QString CDlgDescription::ObjectiveText(int index)
{
    // An index outside 0..5, such as -1 or 6, gives an empty text.
    return index >= 0 && index < kEntryCount ? languageText(kObjectiveKeys[index]) : QString();
}

void CDlgDescription::OnSelectTest()
{
    ShowObjective(TestList->currentRow());
}

void CDlgDescription::ShowObjective(int index)
{
    // Rows outside 0..5 are ignored, so callers may pass any index.
    if (index < 0 || index >= kEntryCount)
        return;
    {
        // Blocked so that moving the row does not call OnSelectTest, which would call
        // ShowObjective again. The scope ends the block right after the call.
        const QSignalBlocker quiet(TestList);
        TestList->setCurrentRow(index);
    }
    Picture->hide();
    Picture->setPixmap(QPixmap::fromImage(m_view->TestPictureImage(index)));
    Picture->show();
    Objective->setText(ObjectiveText(index));
}

void CDlgDescription::OnGoToTest()
{
    QTreeWidgetItem *item = m_view->NavTree ? m_view->NavTree->currentItem() : nullptr;
    const TreeNode node = CMainFormView::NodeOf(item);
    // Compares the node with each test's node from TestMixClass to TestJoinLeave. A match while a
    // test runs (g_IsRunning nonzero) does nothing at all.
    for (int test = TestMixClass; test <= TestJoinLeave; ++test) {
        if (node != CMainFormView::TestNode(test))
            continue;
        if (g_IsRunning)
            return;
        // The page brings its test's description and picture with it.
        m_view->ShowTestPage(test);
        // Sets the tree's current item back to the one that was read before the page changed.
        m_view->NavTree->setCurrentItem(item);
        return;
    }
    switch (node) {
    case TreeNode::Report:
        m_view->ShowReportPage();
        break;
    case TreeNode::Root:
        // Hides the other pages and shows this one only when it is not already shown. The default
        // description is set either way.
        if (!m_view->IsPageShown(this)) {
            m_view->HideAllPages();
            show();
        }
        m_view->setDefaultDescription();
        break;
    case TreeNode::SystemInfo:
        m_view->ShowSystemInfoPage();
        m_view->setDefaultDescription();
        break;
    case TreeNode::PortConfig:
        m_view->ShowPortConfigPage();
        break;
    default:
        break;
    }
}
