/*
 * Provides an up-down arrow control that steps the number in a buddy CNumEdit. The value lives
 * only in the buddy's text. GetValue parses it, DeltaPos computes the stepped value with SpinMath
 * and writes it back formatted, and then DeltaPos moves the control's own integer position within
 * 0..m_range. SetRangeAndStep recomputes that range and re-derives the position from the buddy's
 * value; SetBuddy calls it so the position follows a new buddy. Clicks on either half, held
 * auto-repeat, and Up or Down keys in the buddy all go through DeltaPos.
 */
#include "NumSpinCtrl.h"

#include "NumEdit.h"
#include "platform/NumberText.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <charconv>
#include <cmath>

namespace {
constexpr int maxIntegerRange = 32767;
// Hold time before repeating starts; after that, repeats come every repeatIntervalMs.
constexpr int repeatDelayMs = 400;
constexpr int repeatIntervalMs = 100;

// printf's "%g" and "%.{precision}e", in the C locale.
QString formatGeneral(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString formatScientific(double value, int precision)
{
    char buffer[400];
    // Precision is clamped to 0..60, so even the widest double's text fits the buffer.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific,
                                      std::clamp(precision, 0, 60));
    return QString::fromLatin1(buffer, result.ptr - buffer);
}
} // namespace

// Counts whole steps between the bounds, truncated and capped. 0..10 by 0.3 gives 33.33, so 33;
// 0..1 by 1e-6 gives 1e6, which is capped to 32767.
int SpinMath::integerRange(double minimum, double maximum, double step)
{
    const double steps = std::fabs((maximum - minimum) / step);
    return steps > maxIntegerRange ? maxIntegerRange : static_cast<int>(steps);
}

// Maps the value linearly onto 0..range, rounding to nearest, and pins values outside the bounds
// to the ends. Example: 2.5 in 0..10 with range 33 gives 8.25 + 0.5, so 8. The caller must keep
// the bounds unequal.
int SpinMath::position(double value, double minimum, double maximum, int range)
{
    if (value < minimum)
        return 0;
    if (value > maximum)
        return range;
    return static_cast<int>((value - minimum) / (maximum - minimum) * range + 0.5);
}

// Adds delta steps, then tests only the bound it moved toward, allowing a 1e-9 tolerance that
// scales with large values. So 0.2 + 0.1 = 0.30000000000000004 is returned as is for a maximum of
// 0.3. Past the bound, the result wraps to the other bound or stops at the one crossed.
double SpinMath::stepValue(double value, int delta, double step, double minimum, double maximum, bool wrap)
{
    const double next = value + delta * step;
    if (delta < 0) {
        const double tolerance = std::max(1e-9, std::fabs(std::max(next, minimum) * 1e-9));
        if (minimum - next <= tolerance)
            return next;
        return wrap ? maximum : minimum;
    }
    const double tolerance = std::max(1e-9, std::fabs(std::max(next, maximum) * 1e-9));
    if (next - maximum <= tolerance)
        return next;
    return wrap ? minimum : maximum;
}

// A negative precision returns %g unchanged. Otherwise %g's choice of form picks scientific or
// fixed with precision digits, and trim strips trailing zeros and a bare dot from the mantissa
// only. Example: 2.5 at precision 3 gives "2.500", trimmed to "2.5"; 1e-7 gives "1.000e-07",
// trimmed to "1e-07".
QString SpinMath::format(double value, int precision, bool trim)
{
    const QString general = formatGeneral(value);
    if (precision < 0)
        return general;
    const bool exponent = general.contains(QLatin1Char('e'));
    QString text = exponent ? formatScientific(value, precision) : formatFixed(value, precision);
    if (!trim)
        return text;
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    QString mantissa = e < 0 ? text : text.left(e);
    const QString tail = e < 0 ? QString() : text.mid(e);
    // Without a dot there are no fraction zeros; stopping here keeps the zeros of a number such as
    // "100".
    if (!mantissa.contains(QLatin1Char('.')))
        return text;
    while (mantissa.endsWith(QLatin1Char('0')))
        mantissa.chop(1);
    if (mantissa.endsWith(QLatin1Char('.')))
        mantissa.chop(1);
    return mantissa + tail;
}

CNumSpinCtrl::CNumSpinCtrl(QWidget *parent) : QWidget(parent)
{
    m_repeat.setSingleShot(false);
    // The first tick comes repeatDelayMs after the press; each tick then switches to the faster
    // interval and steps in the held direction.
    connect(&m_repeat, &QTimer::timeout, this, [this] {
        m_repeat.setInterval(repeatIntervalMs);
        DeltaPos(m_heldDelta);
    });
}

void CNumSpinCtrl::SetBuddy(CNumEdit *buddy)
{
    // The old buddy is no longer filtered or watched before the new one is taken.
    if (m_buddy) {
        m_buddy->removeEventFilter(this);
        disconnect(m_buddy, &QObject::destroyed, this, nullptr);
    }
    m_buddy = buddy;
    if (m_buddy) {
        m_buddy->installEventFilter(this);
        // Clears the pointer when the buddy dies, so GetValue reads 0 and SetBuddyValue does
        // nothing.
        connect(m_buddy, &QObject::destroyed, this, [this] { m_buddy = nullptr; });
    }
    SetRangeAndStep(m_minimum, m_maximum, m_step);
}

void CNumSpinCtrl::SetRangeAndStep(double minimum, double maximum, double step)
{
    m_minimum = minimum;
    m_maximum = maximum;
    m_step = step;
    // A zero step would divide by zero in integerRange, so the bounds are stored but the range and
    // position keep their old values.
    if (step == 0)
        return;
    m_range = SpinMath::integerRange(minimum, maximum, step);
    m_position = std::clamp(m_position, 0, m_range);
    SetValue(GetValue());
}

void CNumSpinCtrl::SetValue(double value)
{
    // Equal bounds would divide by zero in position, so the position is left as it is.
    if (m_minimum == m_maximum)
        return;
    m_position = SpinMath::position(value, m_minimum, m_maximum, m_range);
}

void CNumSpinCtrl::SetBuddyValue(double value)
{
    if (m_buddy)
        m_buddy->setText(SpinMath::format(value, m_precision, m_trim));
}

double CNumSpinCtrl::GetValue() const
{
    // Only the first 255 characters are parsed; with no buddy the value reads as 0.
    return m_buddy ? toDoublePrefix(m_buddy->text().left(255)) : 0.0;
}

void CNumSpinCtrl::DeltaPos(int delta)
{
    SetBuddyValue(SpinMath::stepValue(GetValue(), delta, m_step, m_minimum, m_maximum, m_wrap));
    // The control then moves its own position, as an up-down control does.
    const int next = m_position + delta;
    if (next > m_range)
        m_position = m_wrap ? 0 : m_range;
    else if (next < 0)
        m_position = m_wrap ? m_range : 0;
    else
        m_position = next;
}

QSize CNumSpinCtrl::sizeHint() const
{
    return QSize(16, 22);
}

void CNumSpinCtrl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    const int half = height() / 2;
    const QRect halves[2] = {QRect(0, 0, width(), half), QRect(0, half, width(), height() - half)};
    const QStyle::PrimitiveElement arrows[2] = {QStyle::PE_IndicatorSpinUp, QStyle::PE_IndicatorSpinDown};
    for (int i = 0; i < 2; ++i) {
        option.rect = halves[i];
        option.state &= ~QStyle::State_Sunken;
        if (m_heldDelta == (i == 0 ? 1 : -1))
            option.state |= QStyle::State_Sunken;
        style()->drawPrimitive(QStyle::PE_PanelButtonTool, &option, &painter, this);
        style()->drawPrimitive(arrows[i], &option, &painter, this);
    }
}

void CNumSpinCtrl::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !isEnabled())
        return;
    // The upper half steps up and the lower half steps down; m_heldDelta also tells paintEvent
    // which half to draw sunken.
    m_heldDelta = event->position().y() < height() / 2 ? 1 : -1;
    DeltaPos(m_heldDelta);
    m_repeat.start(repeatDelayMs);
    update();
}

void CNumSpinCtrl::mouseReleaseEvent(QMouseEvent *)
{
    m_repeat.stop();
    m_heldDelta = 0;
    update();
}

// Up and Down in the buddy step the value as the arrows do.
bool CNumSpinCtrl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_buddy && event->type() == QEvent::KeyPress && isEnabled()) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            DeltaPos(key == Qt::Key_Up ? 1 : -1);
            // Returning true swallows the key, so the buddy does not also receive it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

#include "moc_NumSpinCtrl.cpp"
