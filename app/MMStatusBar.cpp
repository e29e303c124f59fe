/*
 * A status bar with two panes: a stretching message label, and a permanent connection pane that
 * holds an optional icon beside a text label. SetPanes and SetPaneText change the connection pane,
 * then fitConnectionPane recomputes its minimum width. An event filter on that pane turns a
 * left-button release into paneCommand with the connection pane's id.
 */
#include "app/MMStatusBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>

namespace {
// The connection pane's initial text; its trailing blanks set the pane's least width.
const QString kConnectionPaneText = QStringLiteral("ConnectStatus   ");
} // namespace

MMStatusBar::MMStatusBar(QWidget *parent)
    : QStatusBar(parent), m_message(new QLabel(this)), m_connection(new QWidget(this)),
      m_connectionIcon(new QLabel(m_connection)),
      m_connectionText(new QLabel(kConnectionPaneText, m_connection))
{
    setSizeGripEnabled(false);
    auto *layout = new QHBoxLayout(m_connection);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(2);
    layout->addWidget(m_connectionIcon);
    layout->addWidget(m_connectionText, 1);
    m_connectionIcon->hide();
    addWidget(m_message, 1);
    addPermanentWidget(m_connection);
    m_connection->installEventFilter(this);
    fitConnectionPane();
}

int MMStatusBar::SetPanes(const std::array<QIcon, kPaneCount> &icons)
{
    m_icons = icons;
    // Only the connection pane's icon is drawn. Icon 0 is kept only so PaneIcon can return it.
    const QIcon &icon = m_icons[1];
    if (icon.isNull()) {
        m_connectionIcon->clear();
        m_connectionIcon->hide();
    } else {
        const int side = style()->pixelMetric(QStyle::PM_SmallIconSize);
        m_connectionIcon->setPixmap(icon.pixmap(QSize(side, side)));
        m_connectionIcon->show();
    }
    fitConnectionPane();
    // The result is 1 whatever the icons are.
    return 1;
}

void MMStatusBar::SetPaneText(int pane, const QString &text)
{
    // Pane numbers other than 0 and 1 are ignored, and PaneText answers an empty string for them.
    if (pane == 0) {
        m_message->setText(text);
    } else if (pane == 1) {
        m_connectionText->setText(text);
        fitConnectionPane();
    }
}

QString MMStatusBar::PaneText(int pane) const
{
    return pane == 0 ? m_message->text() : pane == 1 ? m_connectionText->text() : QString();
}

void MMStatusBar::fitConnectionPane()
{
    // As wide as its text, and never narrower than the initial text; plus the icon when one is shown.
    const QFontMetrics metrics(m_connectionText->font());
    // For example, a text 90 px wide, an initial text 100 px wide and a 16 px icon give a minimum
    // of 100 + 16 + 8 = 124. The extra 8 covers the layout's margins and spacing.
    int width = std::max(metrics.horizontalAdvance(m_connectionText->text()),
                         metrics.horizontalAdvance(kConnectionPaneText));
    if (!m_icons[1].isNull())
        width += style()->pixelMetric(QStyle::PM_SmallIconSize);
    m_connection->setMinimumWidth(width + 8);
}

bool MMStatusBar::eventFilter(QObject *watched, QEvent *event)
{
    // The type is tested before the cast, so the cast only applies to mouse releases.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && watched == m_connection)
        emit paneCommand(kConnectionPaneId);
    // The event is passed on, not consumed, so the pane still gets its own handling.
    return QStatusBar::eventFilter(watched, event);
}

#include "moc_MMStatusBar.cpp"
