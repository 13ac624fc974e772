/*
 * Keeps the scale and offset of zoomed content within an area item and turns them into a matrix.
 * Wheel, gesture, zoom steps, panning and focus moves all end in setTransform(), which clamps both
 * values; followTransform() then hands the resulting scale to HudZoom. Input arrives through an
 * event filter on the area's window, which watchWindow() moves along when that window changes.
 * Without an area the offset stays at zero.
 */
#include "velk_zoom.h"

#include "hud_zoom.h"
#include "theme/hud_popup_positioner.h"

#include <QNativeGestureEvent>
#include <QQuickWindow>
#include <QWheelEvent>
#include <cmath>

namespace {

// One wheel notch (120) or one key press zooms by this much.
constexpr qreal kStep = 1.25;

} // namespace

VelkZoomState::VelkZoomState(QObject *parent) : QObject(parent) {}

VelkZoomState::~VelkZoomState()
{
    // The magnification is not kept: the next zoom layer starts at 100%.
    HudZoom::instance()->setScale(1);
}

void VelkZoomState::setMaxScale(qreal maxScale)
{
    maxScale = std::max<qreal>(1, maxScale);
    if (qFuzzyCompare(maxScale, m_maxScale))
        return;
    m_maxScale = maxScale;
    emit maxScaleChanged();
    // The offset shrinks in the same ratio, which keeps the content at the area's top left corner
    // unless the clamping moves it: scale 4 with offset -300 becomes scale 2 with -150, content
    // point 75 both times.
    if (m_scale > m_maxScale)
        setTransform(m_maxScale, m_offset * (m_maxScale / m_scale));
}

void VelkZoomState::setArea(QQuickItem *area)
{
    if (area == m_area)
        return;
    if (m_area)
        disconnect(m_area, nullptr, this, nullptr);
    m_area = area;
    if (m_area) {
        connect(m_area, &QQuickItem::windowChanged, this, &VelkZoomState::watchWindow);
        // A new size may leave the offset out of bounds.
        const auto resized = [this] {
            setTransform(m_scale, m_offset);
            emit shownAreaChanged();
        };
        connect(m_area, &QQuickItem::widthChanged, this, resized);
        connect(m_area, &QQuickItem::heightChanged, this, resized);
    }
    // Called directly because windowChanged reports only later changes; null takes the filter off
    // the old window.
    watchWindow(m_area ? m_area->window() : nullptr);
    emit areaChanged();
    emit shownAreaChanged();
}

void VelkZoomState::setStage(QQuickItem *stage)
{
    if (stage == m_stage)
        return;
    m_stage = stage;
    emit stageChanged();
    emit shownAreaChanged();
}

void VelkZoomState::watchWindow(QQuickWindow *window)
{
    if (window == m_window)
        return;
    if (m_window) {
        m_window->removeEventFilter(this);
        disconnect(m_focusWatch);
    }
    m_window = window;
    emit shownAreaChanged();
    if (m_window) {
        m_window->installEventFilter(this);
        m_focusWatch = connect(m_window, &QQuickWindow::activeFocusItemChanged, this, &VelkZoomState::showFocusItem);
    }
}

QString VelkZoomState::badgeText() const
{
    return levelText() + QStringLiteral("  →  100%");
}

QString VelkZoomState::levelText() const
{
    return QString::number(qRound(m_shownScale * 100)) + u'%';
}

QRectF VelkZoomState::shownArea() const
{
    if (!m_stage)
        return {};
    // The same part the popups are placed in.
    const QRectF shown = HudPopupPositioner::visibleRect(m_stage);
    // Nothing is on screen before there is a window: then all of it.
    return shown.isEmpty() ? QRectF(0, 0, m_stage->width(), m_stage->height()) : shown;
}

void VelkZoomState::setTransform(qreal scale, QPointF offset)
{
    scale = std::clamp<qreal>(scale, 1, m_maxScale);
    // The content always covers the area: no gap at any edge.
    const qreal width = m_area ? m_area->width() : 0;
    const qreal height = m_area ? m_area->height() : 0;
    // The lower bound is where the right edges meet, 0 where the left ones do: an area 400 wide at
    // scale 2 allows -400 to 0, and at scale 1 only 0 is left.
    offset.setX(std::clamp<qreal>(offset.x(), width - width * scale, 0));
    offset.setY(std::clamp<qreal>(offset.y(), height - height * scale, 0));
    if (qFuzzyCompare(scale, m_scale) && offset == m_offset)
        return;
    m_scale = scale;
    m_offset = offset;
    QMatrix4x4 matrix;
    // QMatrix4x4 applies the later call first, so points are scaled and then moved, and the offset
    // counts in the area's units.
    matrix.translate(float(offset.x()), float(offset.y()));
    matrix.scale(float(scale), float(scale));
    m_transform = matrix;
    emit transformChanged();
    emit shownAreaChanged();
    followTransform();
}

void VelkZoomState::followTransform()
{
    // The largest scale on any axis; changes of a hundredth or less are not shown.
    const qreal largest = std::max({std::abs(m_transform(0, 0)), std::abs(m_transform(1, 1)), std::abs(m_transform(2, 2))});
    // Compared with the last scale shown, not the last step, so small steps add up: from 1.00,
    // 1.006 is skipped but 1.012 is passed on.
    if (std::abs(largest - m_shownScale) <= 0.01)
        return;
    m_shownScale = largest;
    emit shownScaleChanged();
    HudZoom::instance()->setScale(largest);
}

void VelkZoomState::zoomBy(qreal factor, QPointF centre)
{
    // Written as a negation so that NaN is refused along with zero and negative factors.
    if (!(factor > 0))
        return;
    // Clamped before the offset is worked out; otherwise zooming on at a limit would shift the
    // content.
    const qreal scale = std::clamp<qreal>(m_scale * factor, 1, m_maxScale);
    // The content point under the centre stays under it.
    const QPointF content = (centre - m_offset) / m_scale;
    // With scale 1, offset 0 and centre 100, a factor of 1.25 gives the offset 100 - 125 = -25,
    // and content point 100 lands on 125 - 25 = 100 again.
    setTransform(scale, centre - content * scale);
}

void VelkZoomState::zoomIn()
{
    if (m_area)
        zoomBy(kStep, QPointF(m_area->width() / 2, m_area->height() / 2));
}

void VelkZoomState::zoomOut()
{
    // The reciprocal, so one step out undoes one step in: 1.25 * 0.8 = 1.
    if (m_area)
        zoomBy(1 / kStep, QPointF(m_area->width() / 2, m_area->height() / 2));
}

void VelkZoomState::panBy(qreal dx, qreal dy)
{
    if (panEnabled())
        setTransform(m_scale, m_offset + QPointF(dx, dy));
}

void VelkZoomState::reset() { setTransform(1, QPointF()); }

bool VelkZoomState::eventFilter(QObject *watched, QEvent *event)
{
    // Returning false lets the event go on to the window; true consumes it.
    if (watched != m_window || !m_area || !m_area->isVisible())
        return false;
    if (event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (!(wheel->modifiers() & Qt::ControlModifier))
            return false;
        const QPointF at = m_area->mapFromScene(wheel->position());
        if (!m_area->contains(at))
            return false;
        const int delta = wheel->angleDelta().y() != 0 ? wheel->angleDelta().y() : wheel->angleDelta().x();
        // The exponent counts notches: 120 zooms by 1.25, -120 by 0.8, and two events of 60
        // multiply to the same 1.25 as one full notch.
        if (delta != 0)
            zoomBy(std::pow(kStep, delta / 120.0), at);
        return true;
    }
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() != Qt::ZoomNativeGesture)
            return false;
        const QPointF at = m_area->mapFromScene(gesture->position());
        if (!m_area->contains(at))
            return false;
        // The gesture reports the change in scale, so 0.1 zooms by 1.1.
        zoomBy(1 + gesture->value(), at);
        return true;
    }
    return false;
}

void VelkZoomState::showFocusItem()
{
    // Moving through the controls with the keyboard while zoomed: bring the focused one into view.
    if (!panEnabled() || !m_window || !m_area || !m_stage)
        return;
    QQuickItem *item = m_window->activeFocusItem();
    if (!item || !m_stage->isAncestorOf(item))
        return;
    // The mapping includes the transforms in between, so the rectangle compares directly with the
    // area's size and its overhang can be added to the offset.
    const QRectF shown = item->mapRectToItem(m_area, QRectF(0, 0, item->width(), item->height()));
    QPointF move;
    const qreal width = m_area->width(), height = m_area->height();
    // An item wider than the area cannot fit and is left alone on this axis. Otherwise it moves
    // just inside the edge with a margin of 8: a left edge at -30 moves by 38. Near the content's
    // border setTransform() may cut that margin.
    if (shown.width() <= width) {
        if (shown.left() < 0)
            move.setX(-shown.left() + 8);
        else if (shown.right() > width)
            move.setX(width - shown.right() - 8);
    }
    if (shown.height() <= height) {
        if (shown.top() < 0)
            move.setY(-shown.top() + 8);
        else if (shown.bottom() > height)
            move.setY(height - shown.bottom() - 8);
    }
    if (!move.isNull())
        setTransform(m_scale, m_offset + move);
}
