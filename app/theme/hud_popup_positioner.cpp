/*
 * Swaps the positioner of each popup in a layer for one that keeps the popup within the layer's
 * visible part. adoptAll() makes the swap and placeAll() has the open popups placed again, both
 * through StagePositioner::reposition(). That settles the size first, then the position asked for,
 * then flips and fits it or lays it along an edge for a drawer, and last writes the result to the
 * popup item. It reaches into Qt's private classes, which carry no compatibility promise between
 * Qt versions.
 */
#include "hud_popup_positioner.h"

#include <QQuickWindow>
#include <QScopedValueRollback>
#include <QtQuickTemplates2/private/qquickdrawer_p.h>
#include <QtQuickTemplates2/private/qquickoverlay_p_p.h>
#include <QtQuickTemplates2/private/qquickpopup_p_p.h>
#include <QtQuickTemplates2/private/qquickpopupanchors_p.h>
#include <QtQuickTemplates2/private/qquickpopuppositioner_p_p.h>
#include <cmath>

namespace {

// One axis of a popup inside the visible span [low, high): pushed in, and cut to the span when longer.
void fitSpan(qreal &start, qreal &length, qreal low, qreal high)
{
    // The length is cut first so that, with low <= high, the clamp below gets a valid range. In a
    // span of 0 to 100, start 80 with length 50 moves to 50; length 150 becomes 100 and starts at
    // 0.
    if (length > high - low)
        length = std::max<qreal>(0, high - low);
    start = std::clamp(start, low, high - length);
}

class StagePositioner final : public QQuickPopupPositioner
{
public:
    explicit StagePositioner(QQuickPopup *popup) : QQuickPopupPositioner(popup) {}

    void reposition() override
    {
        QQuickItem *popupItem = m_popup->popupItem();
        QQuickItem *layer = popupItem->parentItem();
        if (!popupItem->isVisible() || !layer || m_positioning)
            return;
        const QRectF visible = HudPopupPositioner::visibleRect(layer);
        // With nothing of the layer on screen there is nowhere to fit the popup, so it keeps its
        // last place and size.
        if (visible.isEmpty())
            return;
        // Resizing the popup below comes back here through its geometry.
        QScopedValueRollback busy(m_positioning, true);
        QQuickPopupPrivate *p = QQuickPopupPrivate::get(m_popup);
        // wanted() compares the item's current size with the last one set here, so it must run
        // before the item is resized below.
        QRectF rect = askedRect(wanted(p), layer, visible);
        if (auto *drawer = qobject_cast<QQuickDrawer *>(m_popup)) {
            rect = drawerRect(drawer, rect.size(), visible);
        } else {
            const QMarginsF margins = p->getMargins();
            // A negative margin counts as none, so it cannot push the bounds past the visible
            // part.
            const QRectF bounds = visible.marginsRemoved(QMarginsF(std::max<qreal>(0, margins.left()), std::max<qreal>(0, margins.top()),
                                                                   std::max<qreal>(0, margins.right()), std::max<qreal>(0, margins.bottom())));
            // Flipping comes before fitting: once pushed in, the popup would no longer stick out
            // and the other side would not be tried.
            flip(p, layer, bounds, rect);
            qreal x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
            fitSpan(x, w, bounds.left(), bounds.right());
            fitSpan(y, h, bounds.top(), bounds.bottom());
            rect = QRectF(x, y, w, h);
        }

        popupItem->setPosition(rect.topLeft());
        // The item is placed in the layer's coordinates, while the popup reports its x and y
        // relative to its parent item. The private fields are written directly, so the change
        // signals have to be sent by hand.
        const QPointF effective = m_parentItem ? m_parentItem->mapFromItem(layer, rect.topLeft()) : rect.topLeft();
        if (!qFuzzyCompare(p->effectiveX, effective.x())) {
            p->effectiveX = effective.x();
            emit m_popup->xChanged();
        }
        if (!qFuzzyCompare(p->effectiveY, effective.y())) {
            p->effectiveY = effective.y();
            emit m_popup->yChanged();
        }
        if (!qFuzzyCompare(popupItem->width(), rect.width()))
            popupItem->setWidth(rect.width());
        if (!qFuzzyCompare(popupItem->height(), rect.height()))
            popupItem->setHeight(rect.height());
        // Lets the next wanted() tell a size set here from one set elsewhere.
        m_placedSize = rect.size();
    }

private:
    // The size the popup asks for: its implicit size, or the size it was given. A size it was given
    // and that was cut here is remembered, so the popup grows back when there is room again.
    QSizeF wanted(const QQuickPopupPrivate *p)
    {
        const QQuickItem *popupItem = m_popup->popupItem();
        const QSizeF now = popupItem->size();
        // A size that differs from the last placed one came from outside and becomes the given
        // size. A popup given 600 and cut to 400 still reads 400 next time, so 600 is kept and
        // used again once there is room.
        if (!qFuzzyCompare(now.width(), m_placedSize.width()))
            m_givenSize.setWidth(now.width());
        if (!qFuzzyCompare(now.height(), m_placedSize.height()))
            m_givenSize.setHeight(now.height());
        const qreal iw = popupItem->implicitWidth(), ih = popupItem->implicitHeight();
        // The implicit size counts only where the popup has no explicit one and the implicit one
        // is above zero; each axis is decided separately.
        return {!p->hasWidth && iw > 0 ? iw : m_givenSize.width(), !p->hasHeight && ih > 0 ? ih : m_givenSize.height()};
    }

    // Where the popup asks to be, in the layer's coordinates.
    QRectF askedRect(QSizeF size, QQuickItem *layer, const QRectF &visible) const
    {
        const QQuickPopupPrivate *p = QQuickPopupPrivate::get(m_popup);
        QRectF rect(QPointF(), size);
        const QQuickItem *centre = p->anchors ? p->anchors->centerIn() : nullptr;
        if (centre == layer) {
            // Centred on the layer: on the part of it that can be seen.
            rect.moveCenter(visible.center());
        } else if (centre) {
            // The centre is mapped as a point, so it stays right when that item is scaled
            // differently from the layer.
            rect.moveCenter(centre->mapToItem(layer, QPointF(centre->width() / 2, centre->height() / 2)));
        } else if (m_parentItem) {
            rect.moveTopLeft(m_parentItem->mapToItem(layer, QPointF(p->x, p->y)));
        } else {
            rect.moveTopLeft(QPointF(p->x, p->y));
        }
        rect.moveTopLeft(QPointF(std::round(rect.x()), std::round(rect.y())));
        return rect;
    }

    // Menus and lists open on the other side of their control when that shows more of them.
    void flip(const QQuickPopupPrivate *p, QQuickItem *layer, const QRectF &bounds, QRectF &rect) const
    {
        // Without a parent item, or when centred on something, the popup has no opposite side to
        // open on.
        if (!m_parentItem || (p->anchors && p->anchors->centerIn()))
            return;
        const auto shown = [&](const QRectF &r, bool vertical) {
            const QRectF in = r.intersected(bounds);
            return vertical ? in.height() : in.width();
        };
        if (p->allowVerticalFlip && (rect.top() < bounds.top() || rect.bottom() > bounds.bottom())) {
            // Mirrors the offset across the parent item. For a control 40 high with a list 200
            // high at y 40, this gives 40 - 40 - 200 = -200, so the list ends at the control's
            // top.
            const QPointF at = m_parentItem->mapToItem(layer, QPointF(p->x, m_parentItem->height() - p->y - rect.height()));
            const QRectF flipped(QPointF(rect.x(), at.y()), rect.size());
            // A tie keeps the side that was asked for. The flipped side may still be too short;
            // fitSpan() then deals with the rest.
            if (shown(flipped, true) > shown(rect, true))
                rect = flipped;
        }
        // Works on the result of the vertical flip and changes only x, so a popup in a corner can
        // flip both ways.
        if (p->allowHorizontalFlip && (rect.left() < bounds.left() || rect.right() > bounds.right())) {
            const QPointF at = m_parentItem->mapToItem(layer, QPointF(m_parentItem->width() - p->x - rect.width(), p->y));
            const QRectF flipped(QPointF(at.x(), rect.y()), rect.size());
            if (shown(flipped, false) > shown(rect, false))
                rect = flipped;
        }
    }

    // A drawer slides in from an edge of the visible part and spans it along that edge.
    static QRectF drawerRect(const QQuickDrawer *drawer, QSizeF size, const QRectF &visible)
    {
        const qreal position = drawer->position();
        QRectF rect(visible.topLeft(), size);
        switch (drawer->edge()) {
        case Qt::TopEdge:
        case Qt::BottomEdge:
            rect.setLeft(visible.left());
            rect.setWidth(visible.width());
            rect.setHeight(std::min(size.height(), visible.height()));
            // `position` runs from 0 (closed) to 1 (open). A bottom drawer 300 high with the
            // visible bottom at 800 has its top at 800 when closed, 650 halfway and 500 when open.
            rect.moveTop(drawer->edge() == Qt::TopEdge ? visible.top() - (1 - position) * rect.height()
                                                        : visible.bottom() - position * rect.height());
            break;
        case Qt::LeftEdge:
        case Qt::RightEdge:
            rect.setHeight(visible.height());
            rect.setWidth(std::min(size.width(), visible.width()));
            rect.moveLeft(drawer->edge() == Qt::LeftEdge ? visible.left() - (1 - position) * rect.width()
                                                         : visible.right() - position * rect.width());
            break;
        }
        return rect;
    }

    // No real size is negative, so the first size seen counts as given.
    QSizeF m_placedSize{-1, -1};
    QSizeF m_givenSize;
};

QList<QQuickPopup *> popupsOf(QQuickItem *overlay)
{
    auto *layer = qobject_cast<QQuickOverlay *>(overlay);
    // Anything but a Qt overlay, null included, gives an empty list, and the callers' loops then
    // do nothing.
    return layer ? QQuickOverlayPrivate::get(layer)->allPopups : QList<QQuickPopup *>();
}

} // namespace

namespace HudPopupPositioner {

void adoptAll(QQuickItem *overlay)
{
    for (QQuickPopup *popup : popupsOf(overlay)) {
        QQuickPopupPrivate *p = QQuickPopupPrivate::get(popup);
        // A popup adopted earlier keeps its positioner and with it the remembered given size, so
        // repeated calls are harmless to it.
        if (dynamic_cast<StagePositioner *>(p->positioner))
            continue;
        // The popup holds a single positioner through this pointer, so the old one is deleted
        // before its place is taken.
        delete p->positioner;
        p->positioner = new StagePositioner(popup);
        // A new positioner knows no parent item yet; askedRect() and flip() measure from it.
        p->positioner->setParentItem(p->parentItem);
    }
}

void placeAll(QQuickItem *overlay)
{
    for (QQuickPopup *popup : popupsOf(overlay))
        if (QQuickPopupPrivate *p = QQuickPopupPrivate::get(popup); popup->isVisible() && p->positioner)
            p->positioner->reposition();
}

QRectF visibleRect(const QQuickItem *layer)
{
    QRectF rect;
    // Without a window the rectangle stays empty, and reposition() then leaves the popup alone.
    // Mapping into the layer undoes zoom and pan: at twofold magnification a window of 1000×800
    // spans 500×400 here.
    if (const QQuickWindow *window = layer->window())
        rect = window->contentItem()->mapRectToItem(layer, QRectF(QPointF(), window->size()));
    // Starts at the parent, so the layer's own clipping does not count.
    for (const QQuickItem *item = layer->parentItem(); item; item = item->parentItem())
        if (item->clip())
            rect &= item->mapRectToItem(layer, QRectF(QPointF(), item->size()));
    return rect;
}

} // namespace HudPopupPositioner
