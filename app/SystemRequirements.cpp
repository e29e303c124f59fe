/*
 * A modal dialog that lists the system requirement lines as language text, followed by a read-only
 * table of the module versions. The table has one row per entry of g_ModuleVersionTable: the model
 * name is the side heading, and the FPGA, firmware and PROM versions fill the three columns. The
 * heading colours are given as COLORREF values, turned into colour names for a style sheet, and a
 * label on the corner button names the side headings.
 */
#include "app/SystemRequirements.h"

#include "engine/LanguageText.h"
#include "engine/ModuleVersionTable.h"
#include "platform/ColorRef.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// The column colour is used both for the horizontal headings and for the corner, as %1 in the
// style sheet below.
const COLORREF kColumnHeadingColor = RGB(0xC0, 0xD8, 0xF0);
const COLORREF kSideHeadingColor = RGB(0xE0, 0xE0, 0xE0);

} // namespace

CSystemRequirements::CSystemRequirements(QWidget *parent) : QDialog(parent), m_table(new QTableWidget(this))
{
    setWindowTitle(languageText("SysReq_Title"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    for (const char *key : {"SysReq_Platform", "SysReq_Windows", "SysReq_Processor", "SysReq_Memory_XP",
                            "SysReq_Memory_Vista", "SysReq_Disk", "SysReq_Instrument"})
        layout->addWidget(new QLabel(languageText(key), this));
    layout->addWidget(m_table, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    FillTable();
    resize(340, 520);
}

void CSystemRequirements::FillTable()
{
    QFont font(QStringLiteral("Sans Serif"));
    font.setPixelSize(11);
    font.setStyleStrategy(QFont::PreferAntialias);
    m_table->setFont(font);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setColumnCount(3);
    // One row for each version entry; an empty version table leaves the table with only its
    // headings.
    m_table->setRowCount(int(g_ModuleVersionTable.size()));
    m_table->setCornerButtonEnabled(false);
    m_table->setStyleSheet(
        QStringLiteral("QHeaderView::section:horizontal { background-color: %1; }"
                       "QHeaderView::section:vertical { background-color: %2; }"
                       "QTableCornerButton::section { background-color: %1; }")
            .arg(fromColorRef(kColumnHeadingColor).name(), fromColorRef(kSideHeadingColor).name()));
    m_table->setHorizontalHeaderLabels(
        {languageText("SysReq_FPGA"), languageText("SysReq_Firmware"), languageText("SysReq_PROM")});
    // The corner names what the side headings list; the label lives on the corner button, so it
    // follows the corner's size.
    if (auto *cornerButton = m_table->findChild<QAbstractButton *>()) {
        auto *corner = new QLabel(languageText("SysReq_Module_Name"), cornerButton);
        corner->setObjectName(QStringLiteral("corner"));
        corner->setFont(font);
        corner->setAlignment(Qt::AlignCenter);
        auto *cornerLayout = new QVBoxLayout(cornerButton);
        cornerLayout->setContentsMargins(0, 0, 0, 0);
        cornerLayout->addWidget(corner);
        // The side headings are made at least as wide as the corner label, plus a 4-pixel margin,
        // so the label is not cut off.
        m_table->verticalHeader()->setMinimumWidth(corner->sizeHint().width() + 4);
    }
    for (int column = 0; column < 3; ++column)
        m_table->setColumnWidth(column, 60);
    for (int row = 0; row < int(g_ModuleVersionTable.size()); ++row) {
        const UtModuleVersion &versions = g_ModuleVersionTable[size_t(row)];
        m_table->setVerticalHeaderItem(row, new QTableWidgetItem(versions.Model));
        // The order must match the headings set above: FPGA, firmware, PROM.
        const QString texts[] = {versions.Fpga, versions.Firmware, versions.Prom};
        for (int column = 0; column < 3; ++column)
            m_table->setItem(row, column, new QTableWidgetItem(texts[column]));
    }
}

#include "moc_SystemRequirements.cpp"
