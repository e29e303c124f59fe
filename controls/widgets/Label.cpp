/*
 * Static text label painted by hand, with chainable setters that each store a setting and repaint.
 * Background is a solid colour, a horizontal gradient cut into bands by gradientBands, or nothing
 * when transparent. Text is drawn with m_font either rotated about the centre or aligned by
 * labelTextFlags from a static-control style word, with an optional shadow copy. A timer toggles
 * m_flashPhase for blinking. A left click can notify the parent or open a web or mail link through
 * m_open.
 */
#include "Label.h"

#include "platform/SysColor.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int flashIntervalMs = 500;
constexpr int maxFaceLength = 31;
} // namespace

// Splits rect into at most 100 vertical bands stepping from one colour to the other. A width of
// 250 gives 100 bands of 2 px, the last taking the remaining 52 px. An empty or zero-width rect
// gives no bands.
QList<GradientBand> gradientBands(const QRect &rect, COLORREF from, COLORREF to)
{
    QList<GradientBand> bands;
    const int width = rect.width();
    const int count = width < 100 ? width : 100;
    if (count <= 0)
        return bands;
    const int bandWidth = width / count;
    const int fromChannels[3] = {GetRValue(from), GetGValue(from), GetBValue(from)};
    const int toChannels[3] = {GetRValue(to), GetGValue(to), GetBValue(to)};
    int accumulators[3];
    int steps[3];
    for (int c = 0; c < 3; ++c) {
        // Channels are held with 8 fractional bits so small steps add up. From 0 to 255 over 100
        // bands, the step is 652 and the last band gets 99 × 652 / 256 = 252, just short of the
        // end colour.
        accumulators[c] = fromChannels[c] * 256;
        steps[c] = (toChannels[c] - fromChannels[c]) * 256 / count;
    }
    int left = rect.left();
    const int right = rect.left() + width; // exclusive
    for (int k = 0; k < count; ++k) {
        // The last band absorbs the remainder of the integer division so the bands reach the right
        // edge.
        const int bandRight = k == count - 1 ? right : left + bandWidth;
        bands.append({QRect(left, rect.top(), bandRight - left, rect.height()),
                      RGB(accumulators[0] / 256, accumulators[1] / 256, accumulators[2] / 256)});
        for (int c = 0; c < 3; ++c)
            accumulators[c] += steps[c];
        left = bandRight;
    }
    return bands;
}

// With the centre-image style, multi-line text (containing CRLF) is only centred horizontally.
// Single-line text is centred both ways. Otherwise the low five style bits choose the alignment
// and whether to wrap.
int labelTextFlags(unsigned style, const QString &text)
{
    if (style & SS_CENTERIMAGE) {
        if (text.contains(QStringLiteral("\r\n")))
            return Qt::AlignHCenter;
        return Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine;
    }
    int flags = 0;
    switch (style & 0x1F) {
    case SS_CENTER:
        flags = Qt::AlignHCenter | Qt::TextWordWrap;
        break;
    case SS_RIGHT:
        flags = Qt::AlignRight | Qt::TextWordWrap;
        break;
    case SS_LEFTNOWORDWRAP:
        flags = Qt::AlignLeft;
        break;
    default:
        flags = Qt::AlignLeft | Qt::TextWordWrap;
        break;
    }
    // Tabs are expanded only when the text has one.
    if (text.contains(QLatin1Char('\t')))
        flags |= Qt::TextExpandTabs;
    return flags;
}

// m_open defaults to handing URLs to the desktop's registered handler.
CLabel::CLabel(const QString &text, QWidget *parent)
    : QFrame(parent), m_text(text), m_textColor(sysColor(SysColor::WindowText)),
      m_defaultBrush(sysColor(SysColor::BtnFace)), m_font(font()),
      m_open([](const QUrl &url) { return QDesktopServices::openUrl(url); })
{
    // Each tick flips the blink phase and repaints.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_flashPhase = !m_flashPhase;
        RefreshLabel();
    });
}

// A transparent label also asks its parent to repaint the area underneath, so the background shown
// through it is current.
void CLabel::RefreshLabel()
{
    update();
    if (m_transparent && parentWidget())
        parentWidget()->update(geometry());
}

// A gradient clears the chosen brush; only a solid colour is stored in m_chosenBrush, which the
// painter falls back from to m_defaultBrush.
CLabel &CLabel::ChangeBackColor(COLORREF color, COLORREF endColor, bool gradient)
{
    m_backColor = color;
    m_gradientEnd = endColor;
    m_gradient = gradient;
    m_chosenBrush.reset();
    if (!gradient)
        m_chosenBrush = color;
    RefreshLabel();
    return *this;
}

CLabel &CLabel::ChangeTextColor(COLORREF color)
{
    m_textColor = color;
    RefreshLabel();
    return *this;
}

CLabel &CLabel::ChangeText(const QString &text)
{
    m_text = text;
    RefreshLabel();
    return *this;
}

// Edits the label's own m_font copy, which is what paintEvent draws with; the widget font is not
// changed.
CLabel &CLabel::rebuildFont(const std::function<void(QFont &)> &change)
{
    change(m_font);
    RefreshLabel();
    return *this;
}

CLabel &CLabel::UseBoldFont(bool bold)
{
    return rebuildFont([bold](QFont &font) { font.setWeight(bold ? QFont::Bold : QFont::Normal); });
}

// The character set is left to the font matcher.
CLabel &CLabel::UseFontFace(const QString &face, unsigned char)
{
    // Family names are cut to 31 characters.
    return rebuildFont([face](QFont &font) { font.setFamily(face.left(maxFaceLength)); });
}

CLabel &CLabel::UseUnderline(bool underline)
{
    return rebuildFont([underline](QFont &font) { font.setUnderline(underline); });
}

CLabel &CLabel::UseItalic(bool italic)
{
    return rebuildFont([italic](QFont &font) { font.setItalic(italic); });
}

CLabel &CLabel::UseStrikeOut(bool strikeOut)
{
    return rebuildFont([strikeOut](QFont &font) { font.setStrikeOut(strikeOut); });
}

CLabel &CLabel::UseFontPointSize(int points)
{
    return rebuildFont([points](QFont &font) { font.setPointSize(points); });
}

CLabel &CLabel::UseLogFont(const QFont &newFont)
{
    return rebuildFont([newFont](QFont &font) { font = newFont; });
}

CLabel &CLabel::RotateText(int degrees, bool rotated)
{
    m_degrees = degrees;
    m_rotated = rotated;
    RefreshLabel();
    return *this;
}

// Sunken takes precedence over the plain border.
void CLabel::updateFrame()
{
    if (m_sunken)
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
    else if (m_border)
        setFrameStyle(QFrame::Box | QFrame::Plain);
    else
        setFrameStyle(QFrame::NoFrame);
}

CLabel &CLabel::ShowSunkenEdge(bool show)
{
    m_sunken = show;
    updateFrame();
    return *this;
}

CLabel &CLabel::ShowBorder(bool show)
{
    m_border = show;
    updateFrame();
    return *this;
}

CLabel &CLabel::MakeTransparent(bool transparent)
{
    m_transparent = transparent;
    RefreshLabel();
    return *this;
}

// Any running timer is stopped first, so text and background blinking cannot both run. Turning
// blinking off resets the kind only for text.
void CLabel::startFlash(FlashKind kind, bool on)
{
    m_timer.stop();
    if (!on) {
        if (kind == FlashText)
            m_flashKind = NoFlash;
        return;
    }
    // Each cycle starts in the off phase.
    m_flashPhase = false;
    m_flashKind = kind;
    m_timer.start(flashIntervalMs);
}

CLabel &CLabel::BlinkText(bool blink)
{
    startFlash(FlashText, blink);
    return *this;
}

// A flashing background only repaints every tick; nothing in its look changes.
CLabel &CLabel::BlinkBackground(bool blink)
{
    startFlash(FlashBackground, blink);
    return *this;
}

// Web and mail links share m_linkKind, so the last call wins; turning either off clears both.
CLabel &CLabel::MakeHyperlink(bool on, bool notifyParent)
{
    m_linkKind = on ? WebLink : NoLink;
    m_notifyParent = notifyParent;
    return *this;
}

CLabel &CLabel::MakeMailLink(bool on, bool notifyParent)
{
    m_linkKind = on ? MailLink : NoLink;
    m_notifyParent = notifyParent;
    return *this;
}

CLabel &CLabel::UseLinkCursor(const QCursor &cursor)
{
    setCursor(cursor);
    return *this;
}

CLabel &CLabel::SetShadowValues(bool shadow, unsigned direction)
{
    m_shadow = shadow;
    m_shadowDirection = direction;
    RefreshLabel();
    return *this;
}

CLabel &CLabel::ChangeSecondColor(COLORREF color)
{
    m_secondColor = color;
    RefreshLabel();
    return *this;
}

CLabel &CLabel::ChangeLinkTarget(const QString &target)
{
    m_linkTarget = target;
    return *this;
}

void CLabel::SetStaticStyle(unsigned style)
{
    m_style = style;
    RefreshLabel();
}

void CLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect client = contentsRect();
    // Transparent labels paint no background at all.
    if (!m_transparent) {
        if (m_gradient) {
            for (const GradientBand &band : gradientBands(client, m_backColor, m_gradientEnd))
                painter.fillRect(band.rect, fromColorRef(band.color));
        } else {
            painter.fillRect(client, fromColorRef(m_chosenBrush.value_or(m_defaultBrush)));
        }
    }
    COLORREF textColor = m_textColor;
    // In the off phase, blinking text takes the chosen background colour and blends in; it is 0
    // (black) when no solid colour was chosen.
    if (m_flashKind == FlashText && !m_flashPhase)
        textColor = m_chosenBrush.value_or(0);
    painter.setFont(m_font);
    painter.setPen(fromColorRef(textColor));
    // Rotation is about the centre of the contents rect. The angle is negated because Qt turns
    // clockwise for positive angles, so positive degrees turn the text anticlockwise. The baseline
    // starts at the centre.
    if (m_rotated) {
        painter.save();
        painter.translate(client.left() + client.width() / 2, client.top() + client.height() / 2);
        painter.rotate(-m_degrees);
        painter.drawText(QPoint(0, 0), m_text);
        painter.restore();
    } else {
        const int flags = labelTextFlags(m_style, m_text);
        // CRLF pairs become single newlines so Qt breaks each line once.
        const QString text = QString(m_text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        painter.drawText(client, flags, text);
        // The shadow is drawn after the text, 1 px up-left for direction 0 and down-right
        // otherwise.
        if (m_shadow) {
            painter.setPen(fromColorRef(m_secondColor));
            const int shift = m_shadowDirection == 0 ? -1 : 1;
            painter.drawText(client.translated(shift, shift), flags, text);
        }
    }
    drawFrame(&painter);
}

// Left button only. Parent notification takes priority over opening a link. A web link opens
// m_linkTarget, or the text when no target is set; a mail link always uses the text.
void CLabel::mousePressEvent(QMouseEvent *event)
{
    QFrame::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    if (m_notifyParent)
        emit linkNotify(m_controlId, NotifyCode);
    else if (m_linkKind == WebLink)
        m_open(QUrl::fromUserInput(m_linkTarget.isEmpty() ? m_text : m_linkTarget));
    else if (m_linkKind == MailLink)
        m_open(QUrl(QStringLiteral("mailto:") + m_text));
}

#include "moc_Label.cpp"
