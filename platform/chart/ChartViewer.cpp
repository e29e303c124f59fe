/*
 * Shows a chart rendered once into an image and turns mouse input on its plot area into scrolling,
 * zooming and clicks. A left press inside the plot area, when the mouse usage is not the default,
 * starts a press that mouseMoveEvent follows through plotAreaDrag and mouseReleaseEvent ends with
 * a zoom, a scroll update or a clicked() signal. Viewport changes go through UpdateViewPort, which
 * emits viewPortChanged at most once per update interval and replays the merged deferred request
 * when the hold timer fires. Hot spots from the image map drive the tooltip text and the
 * pointing-hand cursor, both kept in step on each move and tooltip event.
 */
#include "platform/chart/ChartViewer.h"

#include "platform/chart/ChartCursors.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

// Mouse tracking lets moves with no pressed button reach mouseMoveEvent, which keeps hot spot tips
// and the cursor up to date.
ChartViewer::ChartViewer(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
    // Single-shot: UpdateViewPort restarts the timer after each emit, so no repeat is needed.
    m_holdTimer.setSingleShot(true);
    connect(&m_holdTimer, &QTimer::timeout, this, &ChartViewer::onHoldTimer);
}

ChartViewer::~ChartViewer() = default;

void ChartViewer::SetChart(std::unique_ptr<XYChart> chart)
{
    m_chart = std::move(chart);
    // Rendering happens once here and paintEvent only draws the image; a null chart leaves an
    // empty image and an empty plot area.
    m_image = m_chart ? m_chart->render() : QImage();
    setChartMetrics(m_chart ? m_chart->plotArea() : QRect());
    // Hot spots of the previous image map belong to the old chart, so they are dropped.
    ClearImageMap();
    update();
}

void ChartViewer::SetImageMap(std::vector<HotSpot> spots)
{
    // An empty list leaves no handler, so updateHotSpot sees spot 0 everywhere.
    m_imageMap = spots.empty() ? nullptr : std::make_unique<ImageMapHandler>(std::move(spots));
    // -1 matches no spot, not even 0, so the next move counts as a change and sets the tooltip and
    // clickable state afresh.
    m_currentHotSpot = -1;
    m_isClickable = false;
}

void ChartViewer::ClearImageMap()
{
    SetImageMap({});
}

void ChartViewer::SetSelectionBorderColor(QColor color)
{
    m_selectionBorderColor = color;
    // The border only needs repainting while the selection is on show.
    if (m_selectionShown)
        update();
}

void ChartViewer::SetZoomInRatio(double ratio)
{
    // A ratio of zero or below is ignored and the previous one stays.
    if (ratio > 0)
        m_zoomInRatio = ratio;
}

void ChartViewer::SetZoomOutRatio(double ratio)
{
    if (ratio > 0)
        m_zoomOutRatio = ratio;
}

void ChartViewer::UpdateViewPort(bool needUpdateChart, bool needUpdateImageMap)
{
    // The OR keeps a pending chart update, so a later request for the image map alone cannot drop
    // it, while the image map flag takes the latest value.
    m_needUpdateChart = m_needUpdateChart || needUpdateChart;
    m_needUpdateImageMap = needUpdateImageMap;
    // While the hold timer runs the request is only recorded and onHoldTimer replays it: with an
    // interval of 100 ms, calls at 0, 30 and 60 ms give one emit at 0 and one merged emit at 100.
    if (m_holdTimerActive)
        return;
    validateViewPort();
    emit viewPortChanged();
    m_needUpdateChart = false;
    m_needUpdateImageMap = false;
    // An interval of 0 or less turns the throttle off and every call emits at once.
    if (m_updateInterval > 0) {
        m_holdTimerActive = true;
        m_holdTimer.start(m_updateInterval);
    }
}

void ChartViewer::onHoldTimer()
{
    // Cleared first, since UpdateViewPort returns at once while the flag is set.
    m_holdTimerActive = false;
    if (m_needUpdateChart || m_needUpdateImageMap)
        UpdateViewPort(m_needUpdateChart, m_needUpdateImageMap);
}

bool ChartViewer::isDrag(int direction, QPoint point) const
{
    // Direction 0 checks only x, 1 only y, any other both: with m_minimumDrag 5, a press at
    // (10,10) and direction 0, the point (12,40) is no drag yet.
    return (direction != 1 && qAbs(point.x() - m_press.x()) >= m_minimumDrag) ||
           (direction != 0 && qAbs(point.y() - m_press.y()) >= m_minimumDrag);
}

void ChartViewer::setSelection(QPoint from, QPoint to)
{
    QRect rect = QRect(from, to).normalized();
    // Zoom direction 0 stretches the selection over the full height of the plot area, 1 over its
    // full width; any other keeps the dragged rectangle.
    if (m_zoomDirection == 0)
        rect = QRect(rect.left(), getPlotAreaTop(), rect.width(), getPlotAreaHeight());
    else if (m_zoomDirection == 1)
        rect = QRect(getPlotAreaLeft(), rect.top(), getPlotAreaWidth(), rect.height());
    m_selection = rect;
    update();
}

void ChartViewer::showSelection(bool show)
{
    if (m_selectionShown != show) {
        m_selectionShown = show;
        update();
    }
}

void ChartViewer::plotAreaDrag(QPoint point)
{
    if (m_mouseUsage == MouseUsageScroll) {
        // Once the threshold is passed the drag keeps scrolling until release, even if the pointer
        // comes back near the press point; the offsets are from the press point, not from the last
        // move.
        if (m_isDragScrolling || isDrag(m_scrollDirection, point)) {
            m_isDragScrolling = true;
            setCursor(m_scrollDirection == 0   ? GetHorizontalScrollCursor()
                      : m_scrollDirection == 1 ? GetVerticalScrollCursor()
                                               : GetScrollCursor());
            if (dragTo(m_scrollDirection, point.x() - m_press.x(), point.y() - m_press.y()))
                UpdateViewPort(true, false);
        }
    } else if (m_mouseUsage == MouseUsageZoomIn) {
        // The selection only shows past the threshold and is hidden again when the pointer comes
        // back within it or zooming in is not possible.
        if (canZoomIn(m_zoomDirection) && isDrag(m_zoomDirection, point)) {
            setSelection(m_press, point);
            showSelection(true);
        } else {
            showSelection(false);
        }
    }
}

void ChartViewer::updateHotSpot(QPoint point, bool buttonDown)
{
    // While a button or modifier is held no tip is shown, and m_currentHotSpot is left as it was.
    if (buttonDown) {
        m_toolTip.clear();
        QToolTip::hideText();
        return;
    }
    const int spot = m_imageMap ? m_imageMap->getHotSpot(point) : 0;
    // Nothing changes while the pointer stays on the same spot; 0 stands for no spot.
    if (spot == m_currentHotSpot)
        return;
    m_currentHotSpot = spot;
    if (spot == 0) {
        m_toolTip = m_defaultToolTip;
        m_isClickable = false;
    } else {
        const HotSpot *hot = m_imageMap->hotSpot(spot);
        // A hot spot with a non-empty path makes updateCursor show a pointing hand.
        m_isClickable = !hot->path.isEmpty();
        m_toolTip = hot->title;
    }
    // A tip on show follows the pointer to the next hot spot.
    if (QToolTip::isVisible()) {
        if (m_toolTip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(mapToGlobal(point), m_toolTip, this);
    }
}

void ChartViewer::updateCursor()
{
    // The scroll cursor set by plotAreaDrag stays for the whole drag.
    if (m_isDragScrolling)
        return;
    // The zoom cursors, shown only on the plot area, take precedence over the hand of a clickable
    // hot spot.
    if (m_isOnPlotArea && m_mouseUsage == MouseUsageZoomIn)
        setCursor(canZoomIn(m_zoomDirection) ? GetZoomInCursor() : GetNoZoomCursor());
    else if (m_isOnPlotArea && m_mouseUsage == MouseUsageZoomOut)
        setCursor(canZoomOut(m_zoomDirection) ? GetZoomOutCursor() : GetNoZoomCursor());
    else if (m_isClickable)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void ChartViewer::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    // During a plot-area press the pointer counts as on the plot area even outside it, so the zoom
    // cursor stays.
    m_isOnPlotArea = m_isPlotAreaMouseDown || inPlotArea(point.x(), point.y());
    if (m_isPlotAreaMouseDown)
        plotAreaDrag(point);
    updateHotSpot(point, event->buttons() != Qt::NoButton || event->modifiers() != Qt::NoModifier);
    updateCursor();
    QWidget::mouseMoveEvent(event);
}

void ChartViewer::mousePressEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    // Only a left press inside the plot area with a mouse usage other than the default starts a
    // plot-area press; any other press goes to QWidget.
    if (event->button() != Qt::LeftButton || m_mouseUsage == MouseUsageDefault ||
        !inPlotArea(point.x(), point.y())) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_isPlotAreaMouseDown = true;
    m_isOnPlotArea = true;
    m_press = point;
    // startDrag runs before any plotAreaDrag, which measures from m_press.
    startDrag();
    updateHotSpot(point, true);
    event->accept();
}

void ChartViewer::mouseReleaseEvent(QMouseEvent *event)
{
    // A release whose press did not start in the plot area goes to QWidget.
    if (event->button() != Qt::LeftButton || !m_isPlotAreaMouseDown) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    m_isPlotAreaMouseDown = false;
    showSelection(false);
    bool changed = false;
    if (m_mouseUsage == MouseUsageZoomIn) {
        if (canZoomIn(m_zoomDirection)) {
            // A drag past the threshold zooms to the dragged rectangle; a plain click zooms in at
            // the point by m_zoomInRatio.
            changed = isDrag(m_zoomDirection, point)
                          ? zoomTo(m_zoomDirection, m_press.x(), m_press.y(), point.x(), point.y())
                          : zoomAt(m_zoomDirection, point.x(), point.y(), m_zoomInRatio);
        }
    } else if (m_mouseUsage == MouseUsageZoomOut) {
        if (canZoomOut(m_zoomDirection))
            changed = zoomAt(m_zoomDirection, point.x(), point.y(), m_zoomOutRatio);
    } else if (m_isDragScrolling) {
        // The chart was already updated during the drag, so only the image map is asked for.
        UpdateViewPort(false, true);
    } else {
        // Any other release that did not scroll counts as a click.
        emit clicked();
    }
    // Reset before updateCursor, which keeps the scroll cursor while this is set.
    m_isDragScrolling = false;
    if (changed)
        UpdateViewPort(true, true);
    // The pointer may have left the plot area during the press.
    m_isOnPlotArea = inPlotArea(point.x(), point.y());
    updateCursor();
    event->accept();
}

void ChartViewer::leaveEvent(QEvent *event)
{
    // During a press the plot-area state stays, so the drag goes on outside the widget.
    if (!m_isPlotAreaMouseDown)
        m_isOnPlotArea = false;
    QWidget::leaveEvent(event);
}

bool ChartViewer::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        // The hot spot is looked up at the help position before the tip is shown; during a
        // plot-area press the tip is cleared instead.
        updateHotSpot(help->pos(), m_isPlotAreaMouseDown);
        if (m_toolTip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), m_toolTip, this);
        // Returning true consumes the event so QWidget does not show a tip of its own.
        return true;
    }
    return QWidget::event(event);
}

void ChartViewer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!m_image.isNull())
        painter.drawImage(0, 0, m_image);
    if (m_selectionShown && !m_selection.isEmpty()) {
        const int b = m_selectionBorderWidth;
        const QRect r = m_selection;
        painter.fillRect(QRect(r.left(), r.top(), r.width(), b), m_selectionBorderColor);
        painter.fillRect(QRect(r.left(), r.top(), b, r.height()), m_selectionBorderColor);
        // QRect's bottom and right are inclusive, hence the + 1: with top 10, height 50 and b 2,
        // bottom is 59 and the band covers rows 58 and 59.
        painter.fillRect(QRect(r.left(), r.bottom() - b + 1, r.width(), b), m_selectionBorderColor);
        painter.fillRect(QRect(r.right() - b + 1, r.top(), b, r.height()), m_selectionBorderColor);
    }
}

#include "moc_ChartViewer.cpp"
