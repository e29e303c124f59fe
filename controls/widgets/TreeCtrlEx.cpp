/*
 * A tree of items that carry a state image, an integer datum and a colour flag in column 0's data
 * roles. Its delegate draws the state image ahead of each item's content from a list indexed by
 * state. A left press on an item's state icon flips Checked and Unchecked unless the item is
 * locked. The item is remembered by persistent index, and on release m_callback gets it once the
 * base handling is done.
 */
#include "TreeCtrlEx.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

constexpr int stateGap = 3;

// Entry 0 is empty for items without a state; the loop then appends one image for each value from
// Unchecked through LockedHere in order, and the delegate looks up an image by the state's value.
QList<QPixmap> drawnStateImages()
{
    const int side = CTreeCtrlEx::StateImageWidth;
    QList<QPixmap> images;
    images.append(QPixmap());
    for (int state = CTreeCtrlEx::Unchecked; state <= CTreeCtrlEx::LockedHere; ++state) {
        QPixmap image(side, side);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // The box is one pixel short of the side so that its one-pixel outline stays inside the
        // pixmap.
        const QRect box(0, 0, side - 1, side - 1);
        if (state == CTreeCtrlEx::Prohibited) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(fromColorRef(RGB(200, 0, 0)), 2));
            painter.drawEllipse(QRectF(box).adjusted(1, 1, -1, -1));
            // Prohibited is a red circle crossed by a diagonal instead of a box.
            painter.drawLine(QPointF(3, 3), QPointF(side - 4, side - 4));
        } else {
            painter.fillRect(
                box, fromColorRef(state == CTreeCtrlEx::Greyed ? RGB(212, 208, 200) : RGB(255, 255, 255)));
            painter.setPen(fromColorRef(RGB(28, 81, 128)));
            painter.drawRect(box);
            painter.setPen(QPen(fromColorRef(RGB(33, 161, 33)), 2));
            if (state == CTreeCtrlEx::Checked) {
                painter.drawLine(3, 6, 5, 9);
                painter.drawLine(5, 9, 9, 3);
            } else if (state == CTreeCtrlEx::LockedHere) {
                painter.setPen(QPen(fromColorRef(RGB(0, 0, 160)), 2));
                painter.drawLine(4, 3, 4, 9);
                painter.drawLine(4, 9, 9, 9);
            }
        }
        images.append(image);
    }
    return images;
}

// Paints the item's state image before its icon and text, and shows a selected item with a colour
// record in its own colours while the tree lacks the focus.
class CheckTreeDelegate : public QStyledItemDelegate
{
public:
    explicit CheckTreeDelegate(CTreeCtrlEx *tree) : QStyledItemDelegate(tree), m_tree(tree) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem rest(option);
        const int state = index.data(CTreeCtrlEx::StateImageRole).toInt();
        if (state > 0) {
            const QList<QPixmap> &images = m_tree->StateImages();
            // A state past the list's end draws nothing, though the content below still shifts
            // right.
            if (state < images.size()) {
                const QPixmap &image = images.at(state);
                painter->drawPixmap(option.rect.left(),
                                    option.rect.top() + (option.rect.height() - image.height()) / 2, image);
            }
            // The icon, text and selection all start after the state image and the gap, matching
            // the width added in sizeHint.
            rest.rect.setLeft(option.rect.left() + CTreeCtrlEx::StateImageWidth + stateGap);
        }
        // Without the focus, an item with its own colour record is drawn in its colours on the window
        // background; the others keep the tree's look of an inactive selection.
        if (!m_tree->hasFocus() && index.data(CTreeCtrlEx::ColorRecordRole).toBool())
            rest.state &= ~QStyle::State_Selected;
        QStyledItemDelegate::paint(painter, rest, index);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (index.data(CTreeCtrlEx::StateImageRole).toInt() > 0)
            size.rwidth() += CTreeCtrlEx::StateImageWidth + stateGap;
        // Rows are at least 16 pixels high, so the state images fit even in an empty row.
        return size.expandedTo(QSize(0, 16));
    }

private:
    CTreeCtrlEx *m_tree;
};

} // namespace

CTreeCtrlEx::CTreeCtrlEx(QWidget *parent) : QTreeWidget(parent), m_stateImages(drawnStateImages())
{
    setHeaderHidden(true);
    setItemDelegate(new CheckTreeDelegate(this));
}

void CTreeCtrlEx::SetStateImage(QTreeWidgetItem *item, int state)
{
    item->setData(0, StateImageRole, state);
}

int CTreeCtrlEx::GetStateImage(const QTreeWidgetItem *item)
{
    return item->data(0, StateImageRole).toInt();
}

void CTreeCtrlEx::SetItemData(QTreeWidgetItem *item, int data)
{
    item->setData(0, ItemDataRole, data);
}

int CTreeCtrlEx::GetItemData(const QTreeWidgetItem *item)
{
    return item->data(0, ItemDataRole).toInt();
}

void CTreeCtrlEx::AssignItemTextColor(QTreeWidgetItem *item, COLORREF color)
{
    if (!item)
        return;
    // The flag stays set even when the colour is reset, and the delegate then drops the unfocused
    // highlight for it.
    item->setData(0, ColorRecordRole, true);
    if (color == SystemTextColor)
        item->setData(0, Qt::ForegroundRole, QVariant());
    else
        item->setForeground(0, fromColorRef(color));
}

bool CTreeCtrlEx::HasCheckedStateImage(const QTreeWidgetItem *item) const
{
    return item && GetStateImage(item) == Checked;
}

void CTreeCtrlEx::SetStateImages(const QList<QPixmap> &images)
{
    m_stateImages = images;
    viewport()->update();
}

QRect CTreeCtrlEx::StateIconRect(const QTreeWidgetItem *item) const
{
    // With no state there is no icon rectangle, so a press can never hit one.
    if (!item || GetStateImage(item) == NoState)
        return QRect();
    const QRect rect = visualItemRect(item);
    // This is the leading strip where the delegate draws the image, the full row high.
    return QRect(rect.left(), rect.top(), StateImageWidth, rect.height());
}

void CTreeCtrlEx::mousePressEvent(QMouseEvent *event)
{
    // Cleared on every press, so a release only reports a toggle made by the press just before it.
    m_pressedOnState = QPersistentModelIndex();
    QTreeWidgetItem *item = itemAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && item &&
        StateIconRect(item).contains(event->position().toPoint())) {
        const int state = GetStateImage(item);
        // A check that cannot change ignores the press entirely: no selection, no click.
        if (state >= Prohibited || GetItemData(item) == 1)
            return;
        setCurrentItem(item);
        // Checked turns to Unchecked; any other state that gets this far turns to Checked.
        SetStateImage(item, state == Checked ? Unchecked : Checked);
        m_pressedOnState = QPersistentModelIndex(indexFromItem(item));
    }
    // The base press still runs after a toggle, so the item is selected and the click goes
    // through.
    QTreeWidget::mousePressEvent(event);
}

// The owner hears of a check click on the button's release, after the toggle.
void CTreeCtrlEx::mouseReleaseEvent(QMouseEvent *event)
{
    QTreeWidget::mouseReleaseEvent(event);
    // If the item was removed between press and release, the persistent index is invalid and no
    // callback is made.
    QTreeWidgetItem *item = m_pressedOnState.isValid() ? itemFromIndex(m_pressedOnState) : nullptr;
    m_pressedOnState = QPersistentModelIndex();
    if (item && m_callback)
        m_callback(item);
}

#include "moc_TreeCtrlEx.cpp"
