/*
 * Paints a background of gradient, two glows and grid lines, from one colour model used by two
 * renderers. The setters and a change of size set m_dirty and ask for an update; updatePaintNode()
 * then picks the triangle mesh or the painted node, and that branch rebuilds its contents only
 * while m_dirty is set. Both branches take colours from HudBackdrop::at() and line positions from
 * hudGeometry(), so they show the same design. Coordinates are the item's own, so moving the item
 * needs no rebuild.
 */
#include "hud_background.h"

#include <QImage>
#include <QQuickWindow>
#include <QSGFlatColorMaterial>
#include <QSGGeometryNode>
#include <QPainter>
#include <QSGRenderNode>
#include <QSGRendererInterface>
#include <QSGVertexColorMaterial>
#include <algorithm>
#include <cmath>
#include <limits>

#include "hud_theme.h"
#include "software_painter.h"

namespace {

constexpr qreal kGrid = 36;

// Points at `step` from 0, the far edge and the `extra` ones inside, in order.
QList<qreal> stops(qreal length, qreal step, std::initializer_list<qreal> extra)
{
    QList<qreal> at;
    // For length 200, step 96 and an extra at 16 the result is 0, 16, 96, 192, 200. The last gap
    // may be shorter than a step.
    for (qreal v = 0; v < length; v += step)
        at.append(v);
    at.append(length);
    // Extras on or beyond an edge are dropped: the edges are in the list already, and points
    // outside would widen the mesh past the item.
    for (qreal v : extra)
        if (v > 0 && v < length)
            at.append(v);
    std::sort(at.begin(), at.end());
    // unique() only removes neighbours, hence the sort before it. A repeated stop would make a
    // strip of triangles with no width.
    at.erase(std::unique(at.begin(), at.end()), at.end());
    return at;
}

// What renderers without custom geometry (the software one) draw: the picture of the glows stretched
// over the item, and the grid lines, painted in one go.
class PaintedBackdropNode : public QSGRenderNode
{
public:
    explicit PaintedBackdropNode(QQuickWindow *window) : m_window(window) {}

    QImage picture;
    QSizeF size;
    QList<QLineF> lines;
    QColor lineColour;

    QRectF rect() const override { return QRectF(QPointF(0, 0), size); }
    StateFlags changedStates() const override { return {}; }
    // The opaque flag rests on the picture having no alpha channel and being stretched over the
    // whole of rect().
    RenderingFlags flags() const override { return BoundedRectRendering | OpaqueRendering; }
    void render(const RenderState *state) override
    {
        QPainter *painter = softwarePainter(m_window);
        if (!painter)
            return;
        painter->save();
        painter->setOpacity(inheritedOpacity());
        // The glows change by a level or two over a point's square at most: stretched without
        // filtering they look the same, at a fraction of the cost.
        painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter->setPen(QPen(lineColour, 1));
        // Fetched once, as paint() may run once per clip rectangle and has to set it again each
        // time.
        const QTransform transform = matrix()->toTransform();
        const auto paint = [&] {
            painter->setTransform(transform);
            painter->drawImage(rect(), picture);
            painter->drawLines(lines);
        };
        // Clipped to a many-sided region, Qt's raster engine paints lines very slowly: one rectangle
        // of it at a time instead (clips are given before the transform, in the window's pixels).
        const QRegion *clip = state->clipRegion();
        if (clip && !clip->isEmpty()) {
            for (const QRect &part : *clip) {
                // The previous round left the item's transform set, and the clip rectangle is in
                // window pixels.
                painter->resetTransform();
                // Replaces the clip of the previous part. Intersecting with it would leave nothing
                // to draw, since the rectangles of a region don't overlap.
                painter->setClipRect(part, Qt::ReplaceClip);
                paint();
            }
        } else {
            paint();
        }
        painter->restore();
    }

private:
    QQuickWindow *m_window;
};

} // namespace

// For 1000 × 600 the first glow has radius 550 around (80, 12) and the second radius 495 around
// (950, 552). A width of 100 gets vertical lines at 0, 36 and 72; an empty size gets no lines in
// the empty direction.
HudGeometry hudGeometry(const QSizeF &size)
{
    HudGeometry g;
    const qreal w = size.width(), h = size.height();
    for (qreal x = 0; x < w; x += kGrid)
        g.verticalXs.append(x);
    for (qreal y = 0; y < h; y += kGrid)
        g.horizontalYs.append(y);
    g.firstRadius = 0.55 * std::max(w, h);
    g.firstCentre = QPointF(0.08 * w, 0.02 * h);
    g.secondRadius = 0.9 * g.firstRadius;
    g.secondCentre = QPointF(0.95 * w, 0.92 * h);
    return g;
}

// The bottom colour is mixed once here, while the glows keep their alpha for at() to blend by
// distance. The dark variant has stronger glows and white lines; the light one takes its lines
// from the accent.
HudBackdrop::HudBackdrop(const QSizeF &size, const QColor &accent, const QColor &second, const QColor &background,
                         bool dark)
    : m_size(size), m_geometry(hudGeometry(size)), m_top(background),
      m_bottom(over(withAlpha(accent, dark ? 0.05 : 0.04), background)),
      m_firstGlow(withAlpha(accent, dark ? 0.16 : 0.07)), m_secondGlow(withAlpha(second, dark ? 0.12 : 0.05)),
      m_line(dark ? withAlpha(Qt::white, 0.035) : withAlpha(accent, 0.05))
{
}

QRgb HudBackdrop::at(const QPointF &point) const
{
    // A height of zero would divide by zero, so it takes the top colour. Points above or below the
    // area are held to the nearest end of the gradient.
    const qreal t = m_size.height() > 0 ? std::clamp(point.y() / m_size.height(), 0.0, 1.0) : 0.0;
    qreal r = m_top.redF() + (m_bottom.redF() - m_top.redF()) * t;
    qreal g = m_top.greenF() + (m_bottom.greenF() - m_top.greenF()) * t;
    qreal b = m_top.blueF() + (m_bottom.blueF() - m_top.blueF()) * t;
    auto glow = [&](const QPointF &centre, qreal radius, const QColor &colour) {
        if (radius <= 0)
            return;
        const qreal distance = std::hypot(point.x() - centre.x(), point.y() - centre.y());
        if (distance >= radius)
            return;
        // The alpha falls linearly from the centre: a glow of alpha 0.16 counts 0.08 at half its
        // radius and nothing at the radius itself, so it has no visible rim.
        const qreal a = colour.alphaF() * (1 - distance / radius);
        r = colour.redF() * a + r * (1 - a);
        g = colour.greenF() * a + g * (1 - a);
        b = colour.blueF() * a + b * (1 - a);
    };
    glow(m_geometry.firstCentre, m_geometry.firstRadius, m_firstGlow);
    // Blended over the result of the first glow; swapping the two calls would change the colours
    // where they overlap.
    glow(m_geometry.secondCentre, m_geometry.secondRadius, m_secondGlow);
    auto level = [](qreal v) { return int(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return qRgb(level(r), level(g), level(b));
}

void hudBackdropMesh(const HudBackdrop &backdrop, QSGGeometry *geometry)
{
    const QSizeF size = backdrop.size();
    // An empty geometry replaces whatever the node held before, so no old mesh stays on screen.
    if (size.isEmpty()) {
        geometry->allocate(0, 0);
        return;
    }
    // 16-bit indices: a huge area gets its points further apart.
    qreal step = kHudMeshStep;
    // Doubles the spacing until the estimated point count fits. At 3840 × 2160 the estimate is 42
    // × 24.5 = 1029 and the step stays 96; at 96000 × 96000 it takes two doublings, to 384, where
    // 252 × 252 = 63504 is below 65535.
    while ((size.width() / step + 2) * (size.height() / step + 2) > std::numeric_limits<quint16>::max())
        step *= 2;
    const HudGeometry &g = backdrop.geometry();
    // Lines through the centres put a point exactly on the peak of each glow that lies inside the
    // area; without them interpolation would cut the peak off.
    const QList<qreal> xs = stops(size.width(), step, {g.firstCentre.x(), g.secondCentre.x()});
    const QList<qreal> ys = stops(size.height(), step, {g.firstCentre.y(), g.secondCentre.y()});
    const int columns = int(xs.size()), rows = int(ys.size());
    geometry->setDrawingMode(QSGGeometry::DrawTriangles);
    // Two triangles, so six indices, per cell. For 1000 × 600 there are 14 columns and 10 rows:
    // 140 points and 13 × 9 × 6 = 702 indices.
    geometry->allocate(columns * rows, (columns - 1) * (rows - 1) * 6);
    QSGGeometry::ColoredPoint2D *point = geometry->vertexDataAsColoredPoint2D();
    // Points go in row by row; the index arithmetic below depends on this order.
    for (qreal y : ys) {
        for (qreal x : xs) {
            const QRgb c = backdrop.at(QPointF(x, y));
            (point++)->set(float(x), float(y), uchar(qRed(c)), uchar(qGreen(c)), uchar(qBlue(c)), 255);
        }
    }
    quint16 *index = geometry->indexDataAsUShort();
    for (int row = 0; row + 1 < rows; ++row) {
        for (int column = 0; column + 1 < columns; ++column) {
            const auto topLeft = quint16(row * columns + column), topRight = quint16(topLeft + 1);
            const auto bottomLeft = quint16(topLeft + columns), bottomRight = quint16(bottomLeft + 1);
            // Both triangles share the diagonal from top right to bottom left. With 14 columns the
            // first cell gives 0, 1, 14 and 1, 15, 14.
            for (quint16 i : {topLeft, topRight, bottomLeft, topRight, bottomRight, bottomLeft})
                *index++ = i;
        }
    }
    geometry->markVertexDataDirty();
    geometry->markIndexDataDirty();
}

void hudGridLines(const HudBackdrop &backdrop, QSGGeometry *geometry)
{
    const QSizeF size = backdrop.size();
    const HudGeometry &g = backdrop.geometry();
    QList<QRectF> quads;
    for (qreal x : g.verticalXs)
        quads.append(QRectF(x, 0, 1, size.height()));
    for (qreal y : g.horizontalYs)
        quads.append(QRectF(0, y, size.width(), 1));
    // 16-bit indices: past that many lines (an area over half a million units across) the rest are left out.
    quads.resize(std::min<qsizetype>(quads.size(), std::numeric_limits<quint16>::max() / 4));
    geometry->setDrawingMode(QSGGeometry::DrawTriangles);
    geometry->allocate(int(quads.size()) * 4, int(quads.size()) * 6);
    QSGGeometry::Point2D *point = geometry->vertexDataAsPoint2D();
    quint16 *index = geometry->indexDataAsUShort();
    for (qsizetype i = 0; i < quads.size(); ++i) {
        const QRectF &q = quads[i];
        // Corner order is top left, top right, bottom left, bottom right, which the index pattern
        // below counts on.
        point[0].set(float(q.left()), float(q.top()));
        point[1].set(float(q.right()), float(q.top()));
        point[2].set(float(q.left()), float(q.bottom()));
        point[3].set(float(q.right()), float(q.bottom()));
        point += 4;
        // Each quad has four points of its own: the third one starts at 8 and gives the triangles
        // 8, 9, 10 and 9, 11, 10.
        const auto first = quint16(i * 4);
        for (int corner : {0, 1, 2, 1, 3, 2})
            *index++ = quint16(first + corner);
    }
    geometry->markVertexDataDirty();
    geometry->markIndexDataDirty();
}

// Without this flag the scene graph never calls updatePaintNode().
HudBackground::HudBackground(QQuickItem *parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

// Setting an equal value does nothing, so a binding that is evaluated again costs neither a signal
// nor a rebuild. The field is written before the signal, so listeners read the new value.
template <typename T> void HudBackground::change(T &field, const T &value)
{
    if (field == value)
        return;
    field = value;
    m_dirty = true;
    emit inputsChanged();
    update();
}

void HudBackground::setAccent(const QColor &c) { change(m_accent, c); }
void HudBackground::setSecond(const QColor &c) { change(m_second, c); }
void HudBackground::setBackground(const QColor &c) { change(m_background, c); }
void HudBackground::setDark(bool dark) { change(m_dark, dark); }

void HudBackground::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Only the size enters the drawing; a new position is handled by the item's transform.
    if (newGeometry.size() != oldGeometry.size()) {
        m_dirty = true;
        update();
    }
}

HudBackdrop HudBackground::backdrop() const { return HudBackdrop(size(), m_accent, m_second, m_background, m_dark); }

// Called during the sync, with the GUI thread held, which is why the item's fields can be read
// here without locks. The returned node replaces `old`, which must be deleted here when null is
// returned.
QSGNode *HudBackground::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    if (width() <= 0 || height() <= 0) {
        delete old;
        m_dirty = true;
        return nullptr;
    }
    // Each branch casts `old` to its own node type without a check, so a node must come back to
    // the branch that made it.
    const bool rhi = QSGRendererInterface::isApiRhiBased(window()->rendererInterface()->graphicsApi());
    return rhi ? meshNodes(old) : softwareNodes(old);
}

// Builds the nodes once and afterwards only refills their geometry. The root node holds the
// coloured mesh and its single child holds the grid lines.
QSGNode *HudBackground::meshNodes(QSGNode *old)
{
    auto *mesh = static_cast<QSGGeometryNode *>(old);
    if (!mesh) {
        mesh = new QSGGeometryNode;
        auto *geometry =
            new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0, 0, QSGGeometry::UnsignedShortType);
        geometry->setVertexDataPattern(QSGGeometry::StaticPattern);
        geometry->setIndexDataPattern(QSGGeometry::StaticPattern);
        mesh->setGeometry(geometry);
        mesh->setFlag(QSGNode::OwnsGeometry);
        // Every point is opaque: drawn without blending, and hidden parts are skipped by the depth test.
        auto *material = new QSGVertexColorMaterial;
        material->setFlag(QSGMaterial::Blending, false);
        mesh->setMaterial(material);
        mesh->setFlag(QSGNode::OwnsMaterial);

        auto *lines = new QSGGeometryNode;
        auto *lineGeometry =
            new QSGGeometry(QSGGeometry::defaultAttributes_Point2D(), 0, 0, QSGGeometry::UnsignedShortType);
        lineGeometry->setVertexDataPattern(QSGGeometry::StaticPattern);
        lineGeometry->setIndexDataPattern(QSGGeometry::StaticPattern);
        lines->setGeometry(lineGeometry);
        lines->setFlag(QSGNode::OwnsGeometry);
        lines->setMaterial(new QSGFlatColorMaterial);
        lines->setFlag(QSGNode::OwnsMaterial);
        // A child is drawn after its parent, which puts the lines over the mesh, and it is deleted
        // along with it.
        mesh->appendChildNode(lines);
        // The new geometries have no points yet, so they must be filled below even if no input
        // changed.
        m_dirty = true;
    }
    if (m_dirty) {
        const HudBackdrop b = backdrop();
        hudBackdropMesh(b, mesh->geometry());
        // The scene graph doesn't notice changed vertices by itself; the node has to be marked.
        mesh->markDirty(QSGNode::DirtyGeometry);
        auto *lines = static_cast<QSGGeometryNode *>(mesh->firstChild());
        hudGridLines(b, lines->geometry());
        // The line colour lives in the material, not in the points, so the child is marked for
        // both.
        static_cast<QSGFlatColorMaterial *>(lines->material())->setColor(b.line());
        lines->markDirty(QSGNode::DirtyGeometry | QSGNode::DirtyMaterial);
        m_dirty = false;
    }
    return mesh;
}

// The picture, the lines and their colour are worked out here during the sync; the node's render()
// then only paints what it was given.
QSGNode *HudBackground::softwareNodes(QSGNode *old)
{
    auto *node = static_cast<PaintedBackdropNode *>(old);
    if (!node) {
        node = new PaintedBackdropNode(window());
        m_dirty = true;
    }
    if (m_dirty) {
        const HudBackdrop b = backdrop();
        const qreal w = width(), h = height();
        // A point every few units, each the colour at the centre of the square it covers once stretched.
        QImage image(std::max(2, int(std::ceil(w / kPictureStep))), std::max(2, int(std::ceil(h / kPictureStep))),
                     QImage::Format_RGB32);
        // An area of 1000 × 600 gives a picture of 63 × 38. Its first column is sampled at 0.5 ×
        // 1000 / 63, about 7.9 units in, the middle of the strip it covers. Tiny areas still get 2
        // × 2 points.
        for (int y = 0; y < image.height(); ++y) {
            auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                row[x] = b.at(QPointF((x + 0.5) * w / image.width(), (y + 0.5) * h / image.height()));
        }
        node->picture = image;
        node->size = size();
        // Through the middle of the pixels they cover. Drawn as lines: Qt's raster engine shares out a
        // fill of many rows among threads, which costs a lot for thin rectangles filled one by one.
        node->lines.clear();
        for (qreal x : b.geometry().verticalXs)
            node->lines.append(QLineF(x + 0.5, 0, x + 0.5, h));
        for (qreal y : b.geometry().horizontalYs)
            node->lines.append(QLineF(0, y + 0.5, w, y + 0.5));
        node->lineColour = b.line();
        // Plain fields of the node aren't watched; the mark is what gets it painted again.
        node->markDirty(QSGNode::DirtyMaterial);
        m_dirty = false;
    }
    return node;
}
