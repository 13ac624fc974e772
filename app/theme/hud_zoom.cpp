/*
 * Keeps the magnification and turns it into a coarser drawing step, then sizes textures and
 * decoded pictures for that step. Each accepted scale is announced at once and restarts a timer;
 * when the timer runs out, the step is worked out and announced if it differs. Painted items
 * listen for that and resize their textures within the pixel caps.
 */
#include "hud_zoom.h"

#include <QQuickWindow>
#include <array>
#include <cmath>

using namespace std::chrono_literals;

HudZoom::HudZoom()
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(150ms);
    connect(&m_settle, &QTimer::timeout, this, &HudZoom::settle);
}

HudZoom *HudZoom::instance()
{
    static HudZoom *zoom = new HudZoom;
    return zoom;
}

HudZoom *HudZoom::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

void HudZoom::setScale(qreal scale)
{
    scale = std::max<qreal>(1, scale);
    // Neither side can be zero after the clamp, where qFuzzyCompare would be unreliable.
    if (qFuzzyCompare(scale, m_scale))
        return;
    m_scale = scale;
    emit scaleChanged();
    // Starting a running timer restarts it, so 150 ms must pass without a new scale before
    // settle() runs.
    m_settle.start();
}

void HudZoom::settle()
{
    const qreal detail = detailFor(m_scale);
    // Exact comparison works because both values come from the same fixed steps.
    if (detail == m_detail)
        return;
    m_detail = detail;
    emit detailChanged();
}

qreal HudZoom::detailFor(qreal scale)
{
    static constexpr std::array<qreal, 5> kSteps{1, 1.5, 2, 3, 4};
    // The 5% slack spares a costlier step: 1.05 still draws at 1, while 1.06 goes to 1.5.
    for (qreal step : kSteps)
        if (step >= scale * 0.95)
            return step;
    return kSteps.back();
}

QSize HudZoom::pixelsFor(const QSizeF &size, qreal ratio, qreal detail)
{
    const QSizeF base = size * ratio;
    const QSizeF wanted = base * std::max<qreal>(1, detail);
    const qreal longer = std::max(wanted.width(), wanted.height());
    const qreal area = wanted.width() * wanted.height();
    qreal fit = 1;
    if (longer > kMaxSide)
        fit = kMaxSide / longer;
    // The side cap may leave too many pixels. For 8000 x 8000 it gives 4096 x 4096, still over
    // 8388608, so the square root lowers the fit to about 0.362, or 2896 a side.
    if (area * fit * fit > qreal(kMaxPixels))
        fit = std::sqrt(qreal(kMaxPixels) / area);
    // Whole pixels: rounded up when it fits, down where a cap bites.
    auto whole = [fit](qreal side) { return fit < 1 ? std::floor(side * fit) : std::ceil(side - 1e-6); };
    // The 100% size is the floor even where it exceeds a cap. The 1e-6 keeps a tiny rounding error
    // from adding a pixel.
    return QSize(int(std::max(whole(wanted.width()), std::ceil(base.width() - 1e-6))),
                 int(std::max(whole(wanted.height()), std::ceil(base.height() - 1e-6))));
}

int HudZoom::decodeWidth(qreal width, qreal ratio, qreal detail)
{
    if (!(width > 0))
        return 0;
    return pixelsFor(QSizeF(width, 1), ratio, detail).width();
}

HudSharpItem::HudSharpItem(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    connect(HudZoom::instance(), &HudZoom::detailChanged, this, &HudSharpItem::sharpen);
}

void HudSharpItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        sharpen();
        update();
    }
}

void HudSharpItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged)
        sharpen();
}

void HudSharpItem::sharpen()
{
    // The texture is given in item units; the scene graph multiplies it by the pixel ratio. At 100%
    // it is left to the item's own size.
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const qreal detail = HudZoom::instance()->detail();
    QSize texture;
    if (detail > 1) {
        const QSize pixels = HudZoom::pixelsFor(size(), ratio, detail);
        // An item of 100 x 50 at ratio 2 and detail 1.5 needs 300 x 150 pixels, so 150 x 75 is
        // set.
        texture = QSize(qRound(pixels.width() / ratio), qRound(pixels.height() / ratio));
    }
    if (texture != textureSize()) {
        setTextureSize(texture);
        update();
    }
}
