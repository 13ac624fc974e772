/*
 * Draws a card's frame as two parts, an opaque fill and an outline with soft edges, built from
 * coloured triangles. The setters and changes of size, zoom detail, window or pixel ratio all lead
 * to changed(), which sets m_dirty and asks for an update; updatePaintNode() then turns the state
 * into a HudCardLook and rebuilds the mesh of the item's part. Both meshes are made of rings from
 * loop(). The software renderer instead paints fill and border together in the Fill part.
 */
#include "hud_card_frame.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGRenderNode>
#include <QSGRendererInterface>
#include <QSGVertexColorMaterial>
#include <algorithm>
#include <cmath>

#include "hud_theme.h"
#include "software_painter.h"
#include "hud_zoom.h"

namespace {

// The rounded rectangle `inset` inside `size`, `steps` + 1 points per corner, clockwise from the
// top-left corner's left end. Every inset has its points at the same angles, so loops pair up.
QList<QPointF> loop(const QSizeF &size, qreal radius, qreal inset, int steps)
{
    // While the inset is smaller than the radius, the corner's centre stays put and only the arc
    // shrinks: radius 8, inset 2 gives an arc of 6 around (8, 8). Past that the arc is 0 and the
    // centre moves in with the inset, so the corner is sharp, its points coincide and their number
    // stays the same.
    const qreal corner = std::max(radius, inset);
    // A negative inset, as the outline's outer ring has, makes the arc larger than the radius.
    const qreal r = corner - inset;
    const qreal w = size.width(), h = size.height();
    const QPointF centres[4] = {{corner, corner}, {w - corner, corner}, {w - corner, h - corner}, {corner, h - corner}};
    QList<QPointF> points;
    points.reserve(4 * (steps + 1));
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i <= steps; ++i) {
            // Each corner turns a quarter circle. With y pointing down, the first one runs from
            // its left end (angle π) to its top end (1.5 π), and the next corner carries on from
            // that angle.
            const qreal angle = M_PI * (1 + k / 2.0 + i / (2.0 * steps));
            points.append(centres[k] + QPointF(r * std::cos(angle), r * std::sin(angle)));
        }
    }
    return points;
}

// The material expects premultiplied colours, so red, green and blue are scaled by alpha and alpha
// itself is not: a channel of 200 at alpha 0.3 is stored as 60.
void setPoint(QSGGeometry::ColoredPoint2D &point, const QPointF &at, const QColor &colour)
{
    const qreal a = colour.alphaF();
    point.set(float(at.x()), float(at.y()), uchar(std::lround(colour.red() * a)), uchar(std::lround(colour.green() * a)),
              uchar(std::lround(colour.blue() * a)), uchar(colour.alpha()));
}

qreal fitRadius(const QSizeF &size, qreal radius)
{
    // More than half the shorter side would make opposite corners overlap: a card of 100 × 40 gets
    // at most 20. A negative radius becomes 0.
    return std::clamp<qreal>(radius, 0, std::min(size.width(), size.height()) / 2);
}

// Renderers without custom geometry (the software one) paint the whole frame instead, with the fill;
// nothing needs batching there, so the outline part draws nothing.
class PaintedFrameNode : public QSGRenderNode
{
public:
    explicit PaintedFrameNode(QQuickWindow *window) : m_window(window) {}

    QSizeF size;
    qreal radius = 0;
    HudCardLook look;

    // One unit larger on each side than the card, leaving room for the smoothed edge.
    QRectF rect() const override { return QRectF(QPointF(0, 0), size).adjusted(-1, -1, 1, 1); }
    StateFlags changedStates() const override { return {}; }
    RenderingFlags flags() const override { return BoundedRectRendering; }
    void render(const RenderState *state) override
    {
        QPainter *painter = softwarePainter(m_window);
        if (!painter)
            return;
        painter->save();
        if (const QRegion *clip = state->clipRegion(); clip && !clip->isEmpty())
            painter->setClipRegion(*clip, Qt::ReplaceClip); // before the transform
        painter->setTransform(matrix()->toTransform());
        painter->setOpacity(inheritedOpacity());
        painter->setRenderHint(QPainter::Antialiasing);
        // The whole frame under the content, as filled rounded rectangles (much cheaper to paint than
        // a stroked outline): the border over what is behind the card, then the fill inside it.
        const qreal r = fitRadius(size, radius), width = look.borderWidth;
        const QRectF box(QPointF(0, 0), size);
        painter->setPen(Qt::NoPen);
        painter->setBrush(look.border);
        painter->drawRoundedRect(box, r, r);
        // The inner corner's radius is smaller by the border width, which keeps the border equally
        // wide around the bend; it stops at 0 when the border is wider than the radius.
        painter->setBrush(look.fill);
        painter->drawRoundedRect(box.adjusted(width, width, -width, -width), std::max<qreal>(0, r - width),
                                 std::max<qreal>(0, r - width));
        painter->restore();
    }

private:
    QQuickWindow *m_window;
};

} // namespace

// Picks the fewest segments per quarter circle that stay within a quarter of a pixel of the true
// arc. Radius 12 with a fringe of 1 is 12 pixels, an angle of about 0.41 per segment, so 4
// segments.
int HudCardFrame::arcSteps(qreal radius, qreal fringe)
{
    const qreal pixels = radius / std::max<qreal>(fringe, 1e-3);
    // So small a corner needs no bend, and the return keeps the argument of acos() below from
    // going under 0.
    if (pixels <= 0.25)
        return 1;
    // A chord of angle a strays r (1 - cos(a / 2)) from the arc.
    const qreal angle = 2 * std::acos(1 - 0.25 / pixels);
    // The limit of 16 also bounds the point count of both meshes, whose indices are 16-bit.
    return std::clamp(int(std::ceil(M_PI / 2 / angle)), 1, 16);
}

HudCardLook hudCardLook(bool down, bool hovered, bool focused)
{
    // Built at the first call and kept for the whole run.
    static const HudPalette palette = buildHudTheme(true);
    HudCardLook look;
    // Being pressed only affects the fill, hover and focus only the border. Focus also doubles the
    // border's width, so a focused card still differs from a hovered one.
    look.fill = down ? over(withAlpha(palette.accent, 0.08), palette.surface)
                     : over(withAlpha(palette.surface, 0.92), palette.background);
    look.border = focused || hovered ? palette.accent : withAlpha(palette.accent, 0.30);
    look.borderWidth = focused ? 2 : 1;
    return look;
}

void HudCardFrame::fillGeometry(QSGGeometry *geometry, const QSizeF &size, qreal radius, qreal fringe,
                                const HudCardLook &look)
{
    if (size.isEmpty()) {
        geometry->allocate(0, 0);
        return;
    }
    // Must match the clamp in outlineGeometry(), as the two parts share an edge. For a border at
    // least one fringe wide, the fill ends exactly at the outline's innermost ring.
    radius = fitRadius(size, radius);
    // Up to the outline's inner edge: a fan from the middle.
    const QList<QPointF> edge = loop(size, radius, look.borderWidth + fringe / 2, arcSteps(radius, fringe));
    const int n = int(edge.size());
    geometry->setDrawingMode(QSGGeometry::DrawTriangles);
    // One middle point plus the ring, and one triangle per ring point: 4 segments per corner give
    // 20 ring points, so 21 points and 60 indices.
    geometry->allocate(n + 1, n * 3);
    QSGGeometry::ColoredPoint2D *points = geometry->vertexDataAsColoredPoint2D();
    setPoint(points[0], QPointF(size.width() / 2, size.height() / 2), look.fill);
    for (int i = 0; i < n; ++i)
        setPoint(points[i + 1], edge[i], look.fill);
    quint16 *index = geometry->indexDataAsUShort();
    // The remainder joins the last ring point to the first and closes the fan.
    for (int i = 0; i < n; ++i) {
        *index++ = 0;
        *index++ = quint16(1 + i);
        *index++ = quint16(1 + (i + 1) % n);
    }
    geometry->markVertexDataDirty();
    geometry->markIndexDataDirty();
}

void HudCardFrame::outlineGeometry(QSGGeometry *geometry, const QSizeF &size, qreal radius, qreal fringe,
                                   const HudCardLook &look)
{
    if (size.isEmpty()) {
        geometry->allocate(0, 0);
        return;
    }
    radius = fitRadius(size, radius);
    // From outside the edge (clear) in to the fill: the edge's fringe, the border, the border's inner
    // fringe. A border one pixel wide is all fringes: no band of its own.
    const qreal border = std::max(look.borderWidth, fringe);
    struct Ring
    {
        qreal inset;
        QColor colour;
    };
    // With a fringe of 1, a border of 2 gives rings at -0.5, 0.5, 1.5 and 2.5, and a border of 1
    // only those at -0.5, 0.5 and 1.5. Colours blend between neighbouring rings, which is what
    // smooths the edges without multisampling.
    QList<Ring> rings{{-fringe / 2, Qt::transparent}, {fringe / 2, look.border}};
    // The small margin keeps rounding errors from adding a band of practically no width.
    if (border - fringe / 2 > fringe / 2 + 1e-6)
        rings.append({border - fringe / 2, look.border});
    // Ends in the fill's colour, so the outline passes into the fill without a seam.
    rings.append({border + fringe / 2, look.fill});
    const int steps = arcSteps(radius, fringe);
    QList<QList<QPointF>> loops;
    for (const Ring &ring : rings)
        loops.append(loop(size, radius, ring.inset, steps));
    const int n = int(loops[0].size()), count = int(rings.size());
    geometry->setDrawingMode(QSGGeometry::DrawTriangles);
    // A band of two triangles per point lies between each pair of neighbouring rings: 20 points on
    // 4 rings make 80 points and 20 × 6 × 3 = 360 indices.
    geometry->allocate(n * count, n * 6 * (count - 1));
    QSGGeometry::ColoredPoint2D *points = geometry->vertexDataAsColoredPoint2D();
    for (int r = 0; r < count; ++r)
        for (int i = 0; i < n; ++i)
            setPoint(points[r * n + i], loops[r][i], rings[r].colour);
    quint16 *index = geometry->indexDataAsUShort();
    for (int r = 0; r + 1 < count; ++r) {
        for (int i = 0; i < n; ++i) {
            // Rings are stored one after another with equal lengths, so the matching point on the
            // next ring inward is always n further on.
            const auto outer = quint16(r * n + i), outerNext = quint16(r * n + (i + 1) % n);
            const auto inner = quint16(outer + n), innerNext = quint16(outerNext + n);
            for (quint16 v : {outer, outerNext, inner, outerNext, innerNext, inner})
                *index++ = v;
        }
    }
    geometry->markVertexDataDirty();
    geometry->markIndexDataDirty();
}

HudCardFrame::HudCardFrame(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
    // The fringe is one drawn pixel wide, so a new zoom detail calls for a new mesh although the
    // item itself hasn't changed.
    connect(HudZoom::instance(), &HudZoom::detailChanged, this, &HudCardFrame::changed);
}

// Unlike changed(), this is for properties: it emits the signal too, and does nothing if the value
// is equal.
template <typename T> void HudCardFrame::change(T &field, const T &value)
{
    if (field == value)
        return;
    field = value;
    emit lookChanged();
    changed();
}

void HudCardFrame::changed()
{
    m_dirty = true;
    update();
}

void HudCardFrame::setPart(Part part) { change(m_part, part); }
void HudCardFrame::setRadius(qreal radius) { change(m_radius, radius); }
void HudCardFrame::setDown(bool down) { change(m_down, down); }
void HudCardFrame::setHovered(bool hovered) { change(m_hovered, hovered); }
void HudCardFrame::setFocused(bool focused) { change(m_focused, focused); }

void HudCardFrame::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        changed();
}

void HudCardFrame::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    // Another window or pixel ratio changes how many units one pixel takes, and with it the
    // fringe.
    if (change == ItemDevicePixelRatioHasChanged || change == ItemSceneChange)
        changed();
}

QSGNode *HudCardFrame::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    if (width() <= 0 || height() <= 0) {
        delete old;
        return nullptr;
    }
    if (!QSGRendererInterface::isApiRhiBased(window()->rendererInterface()->graphicsApi())) {
        // The Fill part already paints the border here; a node for the outline would be redundant.
        if (m_part == Outline) {
            delete old;
            return nullptr;
        }
        auto *painted = static_cast<PaintedFrameNode *>(old);
        if (!painted)
            painted = new PaintedFrameNode(window());
        // Refreshed on every call, without asking m_dirty, as copying these few values is cheap.
        painted->size = size();
        painted->radius = m_radius;
        painted->look = hudCardLook(m_down, m_hovered, m_focused);
        painted->markDirty(QSGNode::DirtyMaterial);
        m_dirty = false;
        return painted;
    }
    auto *node = static_cast<QSGGeometryNode *>(old);
    if (!node) {
        node = new QSGGeometryNode;
        auto *geometry =
            new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0, 0, QSGGeometry::UnsignedShortType);
        node->setGeometry(geometry);
        node->setFlag(QSGNode::OwnsGeometry);
        node->setMaterial(new QSGVertexColorMaterial);
        node->setFlag(QSGNode::OwnsMaterial);
        // The new geometry is empty and has to be filled whatever the flag said before.
        m_dirty = true;
    }
    if (m_dirty) {
        // One pixel as drawn: on the screen's pixel ratio, at the zoom's detail step.
        const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
        // In the item's units: a pixel ratio of 2 at detail 1 gives 0.5. Higher detail makes the
        // fringe thinner, so edges stay sharp when magnified.
        const qreal fringe = 1 / (ratio * HudZoom::instance()->detail());
        const HudCardLook look = hudCardLook(m_down, m_hovered, m_focused);
        if (m_part == Fill)
            fillGeometry(node->geometry(), size(), m_radius, fringe, look);
        else
            outlineGeometry(node->geometry(), size(), m_radius, fringe, look);
        // The fill is opaque: no blending, and it hides what lies under it.
        node->material()->setFlag(QSGMaterial::Blending, m_part == Outline);
        // The material is marked as well because blending depends on the part, which can change on
        // an existing node. The outline needs blending for its clear outer ring.
        node->markDirty(QSGNode::DirtyGeometry | QSGNode::DirtyMaterial);
        m_dirty = false;
    }
    return node;
}
