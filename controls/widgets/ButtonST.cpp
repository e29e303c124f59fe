/*
 * Owner-drawn push button with a flat look that lights up under the pointer. Colours live in
 * m_colors slots: a background and a text colour for each of the normal, hot and focused states.
 * paintEvent draws, in order, the background, a 3D border, an optional icon or bitmap placed by
 * PlaceImage, and the caption in whatever area the image leaves. Hover state (m_hot) is set by
 * trackHover from enter and move events and cleared on leave, focus loss, deactivation and
 * disabling.
 */
#include "ButtonST.h"

#include "ColorKey.h"
#include "platform/SysColor.h"

#include <QApplication>
#include <QEnterEvent>
#include <QPainter>
#include <QStyleOption>
#include <algorithm>

namespace {
constexpr int imageMargin = 3;
// Captions wrap, centre horizontally and show an ampersand mnemonic as an underlined letter.
constexpr int textFlags = Qt::TextWordWrap | Qt::AlignHCenter | Qt::TextShowMnemonic;

// A 3D frame on the rectangle's outer pixels: top and left in one colour, right and bottom in the other.
void draw3dRect(QPainter &painter, const QRect &rect, COLORREF topLeft, COLORREF bottomRight)
{
    painter.setPen(fromColorRef(topLeft));
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
    painter.setPen(fromColorRef(bottomRight));
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.drawLine(rect.topRight(), rect.bottomRight());
}

// Gets the disabled rendering of a pixmap from the widget's current style.
QPixmap disabledLook(const QPixmap &pixmap, const QWidget *widget)
{
    QStyleOption option;
    option.initFrom(widget);
    return widget->style()->generatedIconPixmap(QIcon::Disabled, pixmap, &option);
}
} // namespace

// Returns the image rect and the rect left for the caption. Alignment 0 puts the image at the
// left, or centres it when there is no caption; any other alignment puts it on top. For a 100x30
// item at 0,0 and a 16x16 image with a caption and alignment 0, the image goes to 3,7 and the
// caption starts at x 19.
ButtonPlacement PlaceImage(const QRect &item, int width, int height, int alignment, bool hasCaption,
                           bool pressed, bool checkMode)
{
    ButtonPlacement placement{QRect(item.topLeft(), QSize(width, height)), item};
    int left = item.left();
    int top = item.top();
    if (alignment == 0) {
        if (hasCaption) {
            left += imageMargin;
            placement.caption.setLeft(placement.caption.left() + width + imageMargin);
        } else {
            left += (item.width() - width) / 2;
        }
        top += (item.height() - height) / 2;
    } else {
        left += (item.width() - width) / 2;
        if (hasCaption) {
            // Placed 3 px from the top; the caption starts below the image's height.
            top = imageMargin;
            placement.caption.setTop(placement.caption.top() + height);
        } else {
            top += (item.height() - height) / 2;
        }
    }
    // A pressed ordinary button nudges the image 1 px down-right, but a check-mode button does
    // not.
    if (pressed && !checkMode) {
        ++left;
        ++top;
    }
    placement.image.moveTo(left, top);
    return placement;
}

// Adds the same step to all three channels, so the colour's channel differences are kept. The step
// is 30, cut down to the room left in the brightest channel: (200, 240, 100) gets 15 and becomes
// (215, 255, 115).
COLORREF LightenedColor(COLORREF color)
{
    const int channels[3] = {GetRValue(color), GetGValue(color), GetBValue(color)};
    int step = 30;
    for (int channel : channels)
        step = std::min(step, channel + 30 > 255 ? 255 - channel : 30);
    return RGB(channels[0] + step, channels[1] + step, channels[2] + step);
}

CButtonST::CButtonST(QWidget *parent) : CButtonST(QString(), parent) {}

CButtonST::CButtonST(const QString &caption, QWidget *parent) : QPushButton(caption, parent)
{
    resetColors();
    // Mouse tracking delivers move events with no button held, which hover detection needs.
    setMouseTracking(true);
    // The button takes the focus when clicked, before the owner's handler runs.
    connect(this, &QAbstractButton::clicked, this, [this] { setFocus(Qt::MouseFocusReason); });
}

// Even slots get the button face colour and odd slots the button text colour. This overwrites any
// colour set through AssignSlotColor or LightenBackColor.
void CButtonST::resetColors()
{
    const COLORREF face = sysColor(SysColor::BtnFace);
    const COLORREF text = sysColor(SysColor::BtnText);
    for (int slot = 0; slot < SlotCount; ++slot)
        m_colors[slot] = slot % 2 == 0 ? face : text;
}

void CButtonST::releaseImage()
{
    m_icon = QPixmap();
    m_bitmap = QImage();
}

// Only the first pixmap is used. It replaces any bitmap, and the call always returns 0.
unsigned CButtonST::AssignStateIcons(const QPixmap &icon, const QPixmap &)
{
    releaseImage();
    m_icon = icon;
    update();
    return 0;
}

// A null bitmap just clears the image. Returns 2, with the previous image already released, when
// colour-keying fails; otherwise 0. The second image is not used.
unsigned CButtonST::AssignStateBitmaps(const QImage &bitmap, COLORREF transparent, const QImage &)
{
    releaseImage();
    if (bitmap.isNull()) {
        update();
        return 0;
    }
    QImage masked = withColorKeyedOut(bitmap, transparent);
    if (masked.isNull())
        return 2;
    m_bitmap = masked;
    update();
    return 0;
}

unsigned CButtonST::LightenBackColor()
{
    m_colors[BkHot] = LightenedColor(m_colors[BkHot]);
    update();
    return 0;
}

void CButtonST::AssignSlotColor(int slot, COLORREF color)
{
    if (slot < 0 || slot >= SlotCount)
        return;
    m_colors[slot] = color;
    update();
}

void CButtonST::AssignAlignment(int alignment)
{
    m_alignment = alignment;
    update();
}

void CButtonST::SetCheckMode(bool checkMode)
{
    m_checkMode = checkMode;
    setCheckable(checkMode);
    update();
}

// Ignored outside check mode; values 1 and 2 check the button, and anything else unchecks it.
void CButtonST::SetCheck(int check)
{
    if (!m_checkMode)
        return;
    setChecked(check == 1 || check == 2);
    update();
}

// Down while pressed, or checked in check mode; drives the sunken border, the hot colours and the
// 1 px offset.
bool CButtonST::isPressedLook() const
{
    return isDown() || (m_checkMode && isChecked());
}

void CButtonST::setHot(bool hot)
{
    if (m_hot == hot)
        return;
    m_hot = hot;
    update();
}

// A drag that enters the button with the left button held does not light it; the pointer must be
// over this very button, not over a window that covers it.
void CButtonST::trackHover(const QPoint &localPos, bool leftHeld)
{
    // While the left button is held, a button that is not already lit stays unlit. One that is lit
    // can still go dark.
    if (leftHeld && !m_hot)
        return;
    const bool over = rect().contains(localPos) && QApplication::widgetAt(mapToGlobal(localPos)) == this;
    setHot(over);
}

void CButtonST::enterEvent(QEnterEvent *event)
{
    QPushButton::enterEvent(event);
    trackHover(event->position().toPoint(), QGuiApplication::mouseButtons() & Qt::LeftButton);
}

void CButtonST::mouseMoveEvent(QMouseEvent *event)
{
    QPushButton::mouseMoveEvent(event);
    trackHover(event->position().toPoint(), event->buttons() & Qt::LeftButton);
}

void CButtonST::leaveEvent(QEvent *event)
{
    QPushButton::leaveEvent(event);
    setHot(false);
}

void CButtonST::focusOutEvent(QFocusEvent *event)
{
    QPushButton::focusOutEvent(event);
    setHot(false);
}

// Qt moves the focus off a button that is disabled only when the button had it, so the caret of an
// edit the user is typing in stays where it is.
void CButtonST::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    switch (event->type()) {
    // Losing activation or becoming disabled turns off the hover look.
    case QEvent::ActivationChange:
        if (!isActiveWindow())
            setHot(false);
        break;
    case QEvent::EnabledChange:
        if (!isEnabled())
            setHot(false);
        break;
    // A palette change reloads system colours into every slot.
    case QEvent::PaletteChange:
        resetColors();
        update();
        break;
    default:
        break;
    }
}

void CButtonST::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect item = rect();
    PaintBackground(painter, item);
    PaintBorder(painter, item);
    const QString caption = text();
    QRect captionRect = item;
    // The icon takes precedence; a bitmap is only drawn when no icon is set. Either one narrows
    // captionRect.
    if (!m_icon.isNull())
        PaintIcon(painter, !caption.isEmpty(), item, captionRect);
    else if (!m_bitmap.isNull())
        PaintBitmap(painter, !caption.isEmpty(), item, captionRect);
    if (!caption.isEmpty())
        PaintCaption(painter, caption, captionRect);
}

// Hot or pressed wins over focus, which wins over normal; PaintCaption chooses text colours the
// same way.
void CButtonST::PaintBackground(QPainter &painter, const QRect &item)
{
    COLORREF color = m_colors[BkNormal];
    if (m_hot || isPressedLook())
        color = m_colors[BkHot];
    else if (hasFocus())
        color = m_colors[BkFocus];
    painter.fillRect(item, fromColorRef(color));
}

// Pressed draws a sunken frame (shadow on top-left); hot draws a raised one; otherwise there is no
// border.
void CButtonST::PaintBorder(QPainter &painter, const QRect &item)
{
    const COLORREF shadow = sysColor(SysColor::BtnShadow);
    const COLORREF highlight = sysColor(SysColor::BtnHighlight);
    if (isPressedLook())
        draw3dRect(painter, item, shadow, highlight);
    else if (m_hot)
        draw3dRect(painter, item, highlight, shadow);
}

void CButtonST::PaintIcon(QPainter &painter, bool hasCaption, const QRect &item, QRect &caption)
{
    const ButtonPlacement placement = PlaceImage(item, m_icon.width(), m_icon.height(), m_alignment,
                                                 hasCaption, isPressedLook(), m_checkMode);
    caption = placement.caption;
    painter.drawPixmap(placement.image.topLeft(), isEnabled() ? m_icon : disabledLook(m_icon, this));
}

void CButtonST::PaintBitmap(QPainter &painter, bool hasCaption, const QRect &item, QRect &caption)
{
    const ButtonPlacement placement = PlaceImage(item, m_bitmap.width(), m_bitmap.height(), m_alignment,
                                                 hasCaption, isPressedLook(), m_checkMode);
    caption = placement.caption;
    if (isEnabled()) {
        painter.drawImage(placement.image.topLeft(), m_bitmap);
        return;
    }
    // Disabled: the bitmap composed on white, then embossed.
    QPixmap work(m_bitmap.size());
    // Transparent parts are filled with white before the style greys the image, so they come out
    // light rather than dark.
    work.fill(Qt::white);
    QPainter composer(&work);
    composer.drawImage(0, 0, m_bitmap);
    composer.end();
    painter.drawPixmap(placement.image.topLeft(), disabledLook(work, this));
}

// Centres the measured text block inside the caption rect. The rect moves 1 px when pressed
// outside check mode.
void CButtonST::PaintCaption(QPainter &painter, const QString &text, QRect caption)
{
    if (isPressedLook() && !m_checkMode)
        caption.translate(1, 1);
    const QRect box = caption;
    QRect measured = painter.fontMetrics().boundingRect(caption, textFlags, text);
    measured.moveTopLeft(caption.topLeft());
    measured.translate((box.width() - measured.width()) / 2, (box.height() - measured.height()) / 2);
    // Disabled text is etched: a highlight copy offset 1 px, then the shadow copy drawn over it.
    if (!isEnabled()) {
        painter.setPen(fromColorRef(sysColor(SysColor::BtnHighlight)));
        painter.drawText(measured.translated(1, 1), textFlags, text);
        painter.setPen(fromColorRef(sysColor(SysColor::BtnShadow)));
        painter.drawText(measured, textFlags, text);
        return;
    }
    COLORREF color = m_colors[FgNormal];
    if (m_hot || isPressedLook())
        color = m_colors[FgHot];
    else if (hasFocus())
        color = m_colors[FgFocus];
    painter.setPen(fromColorRef(color));
    painter.drawText(measured, textFlags, text);
}

#include "moc_ButtonST.cpp"
