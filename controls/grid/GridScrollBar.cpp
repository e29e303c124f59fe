/*
 * A scroll bar that turns Qt slider actions into grid scroll codes for OnScroll. OnScroll focuses
 * the grid, scrolls through scrollView with m_selectKeyState set to 4 only for that call, then
 * repaints the side heading. While the thumb is dragged, a hint beside it shows the thumbTip text;
 * on release the hint hides and the grid scrolls to the final position. A right click opens the
 * grid's menu, and the wheel is passed on to the grid window.
 */
#include "controls/grid/GridScrollBar.h"

#include "controls/grid/UGCtrl.h"
#include "controls/grid/UGGrid.h"
#include "controls/grid/UGGridInfo.h"
#include "controls/grid/UGHint.h"
#include "controls/grid/UGSideHdg.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>

GridScrollBar::GridScrollBar(Qt::Orientation orientation, CUGCtrl *ctrl, int section)
    : QScrollBar(orientation, ctrl), m_ctrl(ctrl), m_section(section)
{
    // Clicks on the bar leave keyboard focus with the grid.
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractSlider::actionTriggered, this, &GridScrollBar::onAction);
    connect(this, &QAbstractSlider::sliderReleased, this, [this] {
        hideThumbTip();
        OnScroll(StepThumbPosition, sliderPosition());
    });
}

void GridScrollBar::onAction(int action)
{
    switch (action) {
    case SliderSingleStepSub:
        OnScroll(StepLineBack, 0);
        break;
    case SliderSingleStepAdd:
        OnScroll(StepLineForward, 0);
        break;
    case SliderPageStepSub:
        OnScroll(StepPageBack, 0);
        break;
    case SliderPageStepAdd:
        OnScroll(StepPageForward, 0);
        break;
    case SliderToMinimum:
        OnScroll(StepToStart, 0);
        break;
    case SliderToMaximum:
        OnScroll(StepToEnd, 0);
        break;
    case SliderMove:
        // A thumb drag scrolls the grid as it moves; the return skips the resync below, so the
        // thumb stays where it is dragged.
        if (isSliderDown()) {
            OnScroll(StepThumbTrack, sliderPosition());
            showThumbTip();
        }
        return;
    default:
        return;
    }
    // The bar shows where the grid went, not where the action alone would have put it.
    if (m_GI)
        setSliderPosition(viewPosition());
}

void GridScrollBar::OnScroll(int code, int position)
{
    if (!m_GI)
        return;
    CUGGrid *grid = m_ctrl->GridWindow();
    if (!grid->hasFocus())
        grid->setFocus(Qt::OtherFocusReason);
    // The state is 4 only while scrollView runs and is reset to 0 right after.
    m_GI->m_selectKeyState = 4;
    scrollView(code, position);
    m_GI->m_selectKeyState = 0;
    m_ctrl->SideHeadingWindow()->update();
}

void GridScrollBar::showThumbTip()
{
    QString text;
    // No hint without grid info, when thumbTip reports nothing, or when its text is empty.
    if (!m_GI || !thumbTip(&text) || text.isEmpty()) {
        hideThumbTip();
        return;
    }
    // Beside the thumb, on the cells' side of the bar: left of a vertical bar, above a horizontal one.
    QStyleOptionSlider option;
    initStyleOption(&option);
    // Both set to the live slider position so the rect found is the thumb where it is being
    // dragged now.
    option.sliderPosition = sliderPosition();
    option.sliderValue = sliderPosition();
    const QRect thumb =
        style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    const QPoint centre = mapTo(m_ctrl, thumb.center());
    CUGHint *hint = m_ctrl->HintWindow();
    hint->SetText(text);
    if (orientation() == Qt::Vertical) {
        hint->SetAlignment(2 | 32);
        hint->MoveHint(mapTo(m_ctrl, QPoint(0, 0)).x(), centre.y());
    } else {
        hint->SetAlignment(4 | 16);
        hint->MoveHint(centre.x(), mapTo(m_ctrl, QPoint(0, 0)).y());
    }
}

void GridScrollBar::hideThumbTip()
{
    m_ctrl->HintWindow()->hide();
}

void GridScrollBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton && m_GI && m_GI->m_menuOn) {
        QPoint global = event->globalPosition().toPoint();
        // The menu gets the grid's reported cell; the bar still handles the press normally
        // afterwards.
        m_ctrl->ShowPopupMenu(m_GI->m_reportedCol, m_GI->m_reportedRow, m_section, &global);
    }
    QScrollBar::mousePressEvent(event);
}

void GridScrollBar::wheelEvent(QWheelEvent *event)
{
    // The wheel scrolls the grid as it does over the cells.
    QApplication::sendEvent(m_ctrl->GridWindow(), event);
}

#include "moc_GridScrollBar.cpp"
