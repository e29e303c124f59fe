/*
 * A dialog that adds or edits one IPv4 source address under a group of the owning source-filter
 * dialog. OnInitDialog sets the texts for the add or edit mode and shows Address. OnApply turns
 * the typed address into dotted text and finds the group from the owner's tree selection. It then
 * updates the owner's group record through AddSourceAddress, and only when that reports Added does
 * it mirror the change in the tree and close.
 */
#include "testpages/DlgAddressEdit.h"

#include "engine/EngineHost.h"
#include "engine/LanguageText.h"
#include "platform/Prompter.h"
#include "ports/Ipv4Edit.h"
#include "testpages/DlgSourceFilter.h"
#include "testpages/PortSettings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QTreeWidgetItem *sourceItem(QTreeWidgetItem *group, const QString &text)
{
    auto *item = new QTreeWidgetItem(group, {text});
    // Stores SourceLevel as the new row's level in column 0's Qt::UserRole.
    item->setData(0, Qt::UserRole, CDlgSourceFilter::SourceLevel);
    return item;
}

} // namespace

CDlgAddressEdit::CDlgAddressEdit(CDlgSourceFilter *owner, std::uint32_t mode, QWidget *parent)
    : QDialog(parent), Mode(mode), Owner(owner)
{
    m_addressLabel = new QLabel(this);
    AddressCtrl = new Ipv4Edit(this);
    ApplyButton = new QPushButton(this);
    CancelButton = new QPushButton(this);
    auto *fields = new QHBoxLayout;
    fields->addWidget(m_addressLabel);
    fields->addWidget(AddressCtrl, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ApplyButton);
    buttons->addWidget(CancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    resize(306, 101);
    ApplyButton->setDefault(true);
    connect(ApplyButton, &QPushButton::clicked, this, &CDlgAddressEdit::OnApply);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    OnInitDialog();
}

void CDlgAddressEdit::OnInitDialog()
{
    setWindowTitle(languageText(Mode == kEditMode ? "AddressEdit_Title_Edit" : "AddressEdit_Title_Add"));
    m_addressLabel->setText(languageText("AddressEdit_Source_Address"));
    ApplyButton->setText(languageText("AddressEdit_Apply"));
    CancelButton->setText(languageText("AddressEdit_Cancel"));
    AddressCtrl->setAddress(Address);
}

void CDlgAddressEdit::OnApply()
{
    // Without an owner nothing can be updated, and the dialog stays open.
    if (!Owner)
        return;
    const std::optional<std::uint32_t> typed = AddressCtrl->address();
    // An unreadable address keeps the dialog open, with the focus back in the editor.
    if (!typed) {
        Prompter::current().messageBox(CTestPageBase::AddressRefusal(m_addressLabel, AddressCtrl->text()));
        AddressCtrl->setFocus();
        return;
    }
    Address = *typed;
    std::uint8_t bytes[4];
    // The stored and shown forms both come from this dotted text, so the Sources list and the tree
    // text compare equal.
    BytesOfAddress(Address, bytes);
    const QString address = DottedText(bytes);
    QTreeWidgetItem *selected = Owner->AddressTree->currentItem();
    // No selection counts as a host row, which names no group; a source row's group is its parent.
    const int level = selected ? CDlgSourceFilter::LevelOf(selected) : CDlgSourceFilter::HostLevel;
    QTreeWidgetItem *group = level == CDlgSourceFilter::GroupLevel    ? selected
                             : level == CDlgSourceFilter::SourceLevel ? selected->parent()
                                                                      : nullptr;
    // Without a group, or with a group that has no row above it, the dialog closes with nothing
    // changed.
    if (!group || !group->parent()) {
        accept();
        return;
    }
    const QString host = group->parent()->text(0);
    const QString groupAddress = CDlgSourceFilter::ExtractGroupText(group->text(0));
    const QString edited = level == CDlgSourceFilter::SourceLevel ? selected->text(0) : QString();
    const int result = AddSourceAddress(host, groupAddress, address, edited);
    if (result == Duplicate)
        Prompter::current().messageBox(languageText("AddressEdit_Exists"));
    // A duplicate is reported here; any result other than Added keeps the dialog open for another
    // address.
    if (result != Added)
        return;
    QTreeWidgetItem *first = group->childCount() > 0 ? group->child(0) : nullptr;
    // A first row holding the placeholder text is overwritten rather than joined by a second row;
    // edit mode on a source row renames that row in place.
    if (first && first->text(0) == CDlgSourceFilter::NullText())
        first->setText(0, address);
    else if (level == CDlgSourceFilter::SourceLevel && Mode == kEditMode)
        selected->setText(0, address);
    else
        sourceItem(group, address);
    accept();
}

int CDlgAddressEdit::AddSourceAddress(const QString &host, const QString &group, const QString &address,
                                      const QString &edited)
{
    if (!Owner)
        return NotAdded;
    UtFilterGroup *entry = Owner->findGroup(host, group);
    if (!entry)
        return NotAdded;
    // An empty list takes the address in either mode, with no limit check.
    if (entry->Sources.isEmpty()) {
        entry->Sources << address;
        return Added;
    }
    if (entry->Sources.contains(address))
        return Duplicate;
    // Edit mode replaces the edited entry in place, so the count does not grow; an edited text not
    // found in the list gives NotAdded.
    if (Mode == kEditMode) {
        const qsizetype at = entry->Sources.indexOf(edited);
        if (at < 0)
            return NotAdded;
        entry->Sources[at] = address;
        return Added;
    }
    // The limit message is shown here, so OnApply only sees NotAdded.
    if (entry->Sources.size() >= CDlgSourceFilter::kMaxSources) {
        Prompter::current().messageBox(languageText("AddressEdit_Max_Sources"));
        return NotAdded;
    }
    entry->Sources << address;
    return Added;
}

#include "moc_DlgAddressEdit.cpp"
