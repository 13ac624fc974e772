#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSizeF>

#include "app_export.h"

class QSGGeometry;

// Where the HUD background puts its glows and grid lines for an area.
struct HudGeometry
{
    QList<qreal> verticalXs;   // vertical grid lines, every 36 px from 0 while x < width
    QList<qreal> horizontalYs; // horizontal grid lines, every 36 px from 0 while y < height
    QPointF firstCentre;
    qreal firstRadius = 0;     // 0.55 × max(width, height)
    QPointF secondCentre;
    qreal secondRadius = 0;    // 0.9 × the first radius
};

TALVOR_APP_API HudGeometry hudGeometry(const QSizeF &size);

// The background's colours over an area: a vertical gradient with two soft glows over it (each fading
// linearly from its centre to its radius), and the faint colour of the grid lines laid over that.
class TALVOR_APP_API HudBackdrop
{
public:
    HudBackdrop(const QSizeF &size, const QColor &accent, const QColor &second, const QColor &background, bool dark);

    // The opaque colour at `point`, the grid lines aside.
    QRgb at(const QPointF &point) const;
    QColor line() const { return m_line; }
    QSizeF size() const { return m_size; }
    const HudGeometry &geometry() const { return m_geometry; }

private:
    QSizeF m_size;
    HudGeometry m_geometry;
    QColor m_top, m_bottom, m_firstGlow, m_secondGlow, m_line;
};

// The backdrop as an indexed triangle mesh of coloured points for the scene graph: kHudMeshStep apart,
// on the area's edges and on lines through the glows' centres (where the colours bend most). The
// gradient and glows are smooth, so the colours interpolated between the points stay within about two
// levels of the exact ones. Few points keep the rasteriser's work per frame small.
constexpr int kHudMeshStep = 96;
TALVOR_APP_API void hudBackdropMesh(const HudBackdrop &backdrop, QSGGeometry *geometry);
// The grid lines as quads one unit wide, over the whole area.
TALVOR_APP_API void hudGridLines(const HudBackdrop &backdrop, QSGGeometry *geometry);

// The screen background: gradient fill, two corner glows and a faint grid. It is drawn from scene-graph
// geometry (an opaque mesh with the colours at its points, and the lines as quads) rather than from a
// picture, so it costs no window-sized copy in memory, is sharp at any magnification and needs no
// painting before the first frame. Renderers without custom geometry (the software one) paint a small
// picture of the glows stretched over the item (a point every kPictureStep units), and the lines.
class TALVOR_APP_API HudBackground : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor accent READ accent WRITE setAccent NOTIFY inputsChanged)
    Q_PROPERTY(QColor second READ second WRITE setSecond NOTIFY inputsChanged)
    Q_PROPERTY(QColor background READ background WRITE setBackground NOTIFY inputsChanged)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY inputsChanged)

public:
    // The stretched picture of the software renderer has a point every this many units.
    static constexpr int kPictureStep = 16;

    explicit HudBackground(QQuickItem *parent = nullptr);

    QColor accent() const { return m_accent; }
    QColor second() const { return m_second; }
    QColor background() const { return m_background; }
    bool dark() const { return m_dark; }
    void setAccent(const QColor &c);
    void setSecond(const QColor &c);
    void setBackground(const QColor &c);
    void setDark(bool dark);

signals:
    void inputsChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    template <typename T> void change(T &field, const T &value);
    HudBackdrop backdrop() const;
    QSGNode *meshNodes(QSGNode *old);
    QSGNode *softwareNodes(QSGNode *old);

    QColor m_accent{0xFFF472B6u};
    QColor m_second{0xFFA78BFAu};
    QColor m_background{0xFF070A12u};
    bool m_dark = true;
    bool m_dirty = true;
};
