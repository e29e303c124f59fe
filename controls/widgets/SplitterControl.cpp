/*
 * A draggable bar that lies between panes of its parent and reports how far it was dragged.
 * CreateBar places it in the parent, picks its orientation from the rectangle's shape and
 * collapses its range to its own centre line, so SetRange must follow for a drag to go anywhere. A
 * left press starts a drag at the centre line. Each move clamps the pointer to the range and
 * redraws a three-pixel overlay of tracking lines on the parent. Release hides the overlay, moves
 * the bar by the distance and emits moved.
 */
#include "SplitterControl.h"

#include "platform/SysColor.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr COLORREF trackingColor = 0xC8C8C8;
constexpr COLORREF barFill = 0xDCDCC8;
} // namespace

// Two 1-pixel lines one pixel either side of the tracked position, drawn over the parent's children.
class SplitterTrackingLines : public QWidget
{
public:
    SplitterTrackingLines(QWidget *parent, bool vertical) : QWidget(parent), m_vertical(vertical)
    {
        // The overlay is raised over the parent's children, so it must not take clicks from the
        // widgets under it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QColor color = fromColorRef(trackingColor);
        if (m_vertical) {
            // Columns 0 and 2 of the three-pixel-wide overlay are painted; column 1, the tracked
            // position itself, stays clear.
            painter.fillRect(0, 0, 1, height(), color);
            painter.fillRect(2, 0, 1, height(), color);
        } else {
            painter.fillRect(0, 0, width(), 1, color);
            painter.fillRect(0, 2, width(), 1, color);
        }
    }

private:
    bool m_vertical;
};

CSplitterControl::CSplitterControl(QWidget *parent) : QWidget(parent) {}

CSplitterControl::~CSplitterControl()
{
    // The overlay belongs to the parent, not to the bar, so the bar deletes it itself.
    delete m_lines.data();
}

void CSplitterControl::CreateBar(const QRect &rect, QWidget *parent)
{
    setParent(parent);
    // A 4×300 rectangle gives a vertical bar dragged sideways; a square gives a horizontal one.
    m_orientation = rect.width() < rect.height() ? Vertical : Horizontal;
    QRect bar = rect;
    if (m_orientation == Vertical) {
        bar.setWidth(Thickness);
        setCursor(Qt::SizeHorCursor);
    } else {
        bar.setHeight(Thickness);
        setCursor(Qt::SizeVerCursor);
    }
    setGeometry(bar);
    // Until SetRange widens this, every move clamps back to the start and release moves by 0.
    m_minimum = m_maximum = centreLine();
    show();
}

void CSplitterControl::SetRange(int minimum, int maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
}

const QWidget *CSplitterControl::TrackingLines() const
{
    return m_dragging ? m_lines : nullptr;
}

int CSplitterControl::centreLine() const
{
    // For example, a bar at left 100 and 6 wide has its centre line at 103.
    return m_orientation == Vertical ? geometry().left() + width() / 2 : geometry().top() + height() / 2;
}

void CSplitterControl::ResizeHorizontally(QWidget *window, int delta, int side)
{
    if (!window || !window->parentWidget() || (side != 1 && side != 2))
        return;
    QRect rect = window->geometry();
    // Either side grows the window for a positive delta: side 1 pushes the right edge out, side 2
    // pulls the left edge back.
    if (side == 1)
        rect.setRight(rect.right() + delta);
    else
        rect.setLeft(rect.left() - delta);
    window->setGeometry(rect);
}

void CSplitterControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect frame = rect();
    // Light top and left edges with shadowed bottom and right ones give a raised look; the inside
    // is then filled and outlined.
    painter.setPen(fromColorRef(sysColor(SysColor::BtnHighlight)));
    painter.drawLine(frame.topLeft(), frame.topRight());
    painter.drawLine(frame.topLeft(), frame.bottomLeft());
    painter.setPen(fromColorRef(sysColor(SysColor::BtnShadow)));
    painter.drawLine(frame.bottomLeft(), frame.bottomRight());
    painter.drawLine(frame.topRight(), frame.bottomRight());
    const QRect inner = frame.adjusted(1, 1, -1, -1);
    painter.fillRect(inner, fromColorRef(barFill));
    painter.setPen(fromColorRef(trackingColor));
    // A one-pixel pen outline covers one pixel past the right and bottom, hence the -1.
    painter.drawRect(inner.adjusted(0, 0, -1, -1));
}

void CSplitterControl::showTrackingLines()
{
    QWidget *parent = parentWidget();
    if (!parent)
        return;
    if (!m_lines)
        m_lines = new SplitterTrackingLines(parent, m_orientation == Vertical);
    const int position = m_orientation == Vertical ? m_x : m_y;
    if (m_orientation == Vertical)
        m_lines->setGeometry(position - 1, geometry().top(), 3, height());
    else
        m_lines->setGeometry(geometry().left(), position - 1, width(), 3);
    // Raised on each call so panes shown or raised since then cannot cover the lines.
    m_lines->raise();
    m_lines->show();
}

void CSplitterControl::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    // The drag starts from the centre line, not the pointer, so a press and release with no move
    // moves the bar by 0.
    const int line = centreLine();
    if (m_orientation == Vertical)
        m_x = line;
    else
        m_y = line;
    m_pressPosition = line;
    showTrackingLines();
}

void CSplitterControl::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    // Parent coordinates are the ones the range and the geometry use; both axes are clamped, and
    // only the one for the orientation is read.
    const QPoint point = mapToParent(event->position().toPoint());
    m_x = qMax(m_minimum, qMin(m_maximum, point.x()));
    m_y = qMax(m_minimum, qMin(m_maximum, point.y()));
    showTrackingLines();
}

void CSplitterControl::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    if (m_lines)
        m_lines->hide();
    // Pressed at 103 and dragged to 150 gives a delta of 47: the bar moves 47 right and moved(47)
    // is emitted.
    const int delta = (m_orientation == Vertical ? m_x : m_y) - m_pressPosition;
    move(m_orientation == Vertical ? pos() + QPoint(delta, 0) : pos() + QPoint(0, delta));
    if (parentWidget())
        emit moved(delta);
}

#include "moc_SplitterControl.cpp"
