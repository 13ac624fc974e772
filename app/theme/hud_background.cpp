/*
 * Renders a gradient, two glows and a grid into an image once, then shows that image wherever the
 * same inputs are wanted. paint() and the job started by prepare() both fill in a Rendering as a
 * key and hand it to renderingFor(), which searches a small process-wide list and calls render()
 * on a miss. One mutex guards the list and stays held while a picture is rendered. The setters
 * store an input and ask for a repaint; the next paint() then looks up a different key.
 */
#include "hud_background.h"

#include <QMutex>
#include <QPainter>
#include <QRadialGradient>
#include <QThreadPool>
#include <algorithm>

#include "hud_theme.h"

namespace {

constexpr qreal kGrid = 36;
// Renderings kept at most: a magnified one is large, so the older ones go once they add up past this.
constexpr int kKept = 3;
// About 12.6 million pixels. Two 3840×2160 renderings come to 16.6 million, so at that size just
// the newest stays.
constexpr qint64 kKeptPixels = 12 * 1024 * 1024;

// Key and value in one: the fields before `image` are what matches() compares, and `image` is
// filled in on a miss.
struct Rendering
{
    QSize pixels;
    qreal ratio = 1;
    QRgb accent = 0, second = 0, background = 0;
    bool dark = true;
    QImage image;
    bool matches(const Rendering &o) const
    {
        // The ratio is compared exactly, so even a slightly different magnification gets a picture
        // of its own.
        return pixels == o.pixels && ratio == o.ratio && accent == o.accent && second == o.second
               && background == o.background && dark == o.dark;
    }
};

// The few most recent renderings, newest first; screens of one window share the same one.
QList<Rendering> &cache()
{
    // Made on first use. Its contents have no protection of their own, so hold s_cacheLock around
    // any access.
    static QList<Rendering> renderings;
    return renderings;
}

int s_renders = 0;
QMutex s_cacheLock; // paint() runs on the render thread

} // namespace

HudGeometry hudGeometry(const QSizeF &size)
{
    HudGeometry g;
    const qreal w = size.width(), h = size.height();
    // The far edge gets no line: a width of 100 gives 0, 36 and 72, and a width of 72 gives just 0
    // and 36.
    for (qreal x = 0; x < w; x += kGrid)
        g.verticalXs.append(x);
    for (qreal y = 0; y < h; y += kGrid)
        g.horizontalYs.append(y);
    // For 1000×500 the first glow has radius 550 around (80, 10) and the second has radius 495
    // around (950, 460).
    g.firstRadius = 0.55 * std::max(w, h);
    g.firstCentre = QPointF(0.08 * w, 0.02 * h);
    g.secondRadius = 0.9 * g.firstRadius;
    g.secondCentre = QPointF(0.95 * w, 0.92 * h);
    return g;
}

HudBackground::HudBackground(QQuickItem *parent) : HudSharpItem(parent)
{
    // The gradient fill reaches every pixel, so this holds as long as the background colour has no
    // transparency.
    setOpaquePainting(true);
}

template <typename T> void HudBackground::change(T &field, const T &value)
{
    // Setting the same value again ends here, so a QML binding that re-evaluates costs neither a
    // signal nor a repaint.
    if (field == value)
        return;
    field = value;
    emit inputsChanged();
    update();
}

void HudBackground::setAccent(const QColor &c) { change(m_accent, c); }
void HudBackground::setSecond(const QColor &c) { change(m_second, c); }
void HudBackground::setBackground(const QColor &c) { change(m_background, c); }
void HudBackground::setDark(bool dark) { change(m_dark, dark); }

void HudBackground::render(QPainter *p, const QSizeF &size, const QColor &accent, const QColor &second,
                           const QColor &background, bool dark)
{
    ++s_renders;
    const qreal w = size.width(), h = size.height();
    const HudGeometry g = hudGeometry(size);
    p->setPen(Qt::NoPen);

    QLinearGradient fill(0, 0, 0, h);
    fill.setColorAt(0, background);
    fill.setColorAt(1, over(withAlpha(accent, dark ? 0.05 : 0.04), background));
    p->fillRect(QRectF(0, 0, w, h), fill);

    auto glow = [&](QPointF centre, qreal radius, const QColor &colour) {
        if (radius <= 0)
            return;
        QRadialGradient gradient(centre, radius);
        gradient.setColorAt(0, colour);
        // Fades to the same colour at zero alpha exactly at the ellipse's edge, so no rim shows
        // there.
        gradient.setColorAt(1, withAlpha(colour, 0));
        p->setBrush(gradient);
        p->drawEllipse(centre, radius, radius);
    };
    p->setRenderHint(QPainter::Antialiasing, true);
    glow(g.firstCentre, g.firstRadius, withAlpha(accent, dark ? 0.16 : 0.07));
    glow(g.secondCentre, g.secondRadius, withAlpha(second, dark ? 0.12 : 0.05));

    p->setRenderHint(QPainter::Antialiasing, false);
    p->setPen(QPen(dark ? withAlpha(Qt::white, 0.035) : withAlpha(accent, 0.05), 1));
    // With a pen 1 wide, the half-pixel shift makes the line at 36 cover 36 to 37 instead of
    // straddling 36.
    for (qreal x : g.verticalXs)
        p->drawLine(QLineF(x + 0.5, 0, x + 0.5, h));
    for (qreal y : g.horizontalYs)
        p->drawLine(QLineF(0, y + 0.5, w, y + 0.5));
}

int HudBackground::renderCount() { return s_renders; }

namespace {

// The rendering for `wanted`'s inputs, made and cached if missing. Call with s_cacheLock held.
const Rendering &renderingFor(Rendering wanted)
{
    QList<Rendering> &renderings = cache();
    auto it = std::find_if(renderings.begin(), renderings.end(), [&](const Rendering &r) { return r.matches(wanted); });
    if (it == renderings.end()) {
        // QImage does not initialise its pixels; the fill that render() draws first is what
        // replaces them.
        wanted.image = QImage(wanted.pixels, QImage::Format_ARGB32_Premultiplied);
        wanted.image.setDevicePixelRatio(wanted.ratio);
        QPainter p(&wanted.image);
        // The area is worked out back from the whole pixel count, not from the item's size, so the
        // fill reaches the last row and column after rounding.
        HudBackground::render(&p, QSizeF(wanted.pixels) / wanted.ratio, QColor::fromRgba(wanted.accent),
                              QColor::fromRgba(wanted.second), QColor::fromRgba(wanted.background), wanted.dark);
        p.end();
        renderings.prepend(wanted);
        qint64 pixels = 0;
        for (qsizetype i = 0; i < renderings.size(); ++i) {
            pixels += qint64(renderings[i].pixels.width()) * renderings[i].pixels.height();
            // The newest entry is exempt, even when it is over the pixel limit alone, because the
            // caller is about to use it. From the first older entry that breaks a limit, the rest
            // of the list goes.
            if (i > 0 && (i >= kKept || pixels > kKeptPixels)) {
                renderings.remove(i, renderings.size() - i);
                break;
            }
        }
        it = renderings.begin();
    }
    // Points into the list, so it is valid only until the lock is released; another call may drop
    // the entry.
    return *it;
}

} // namespace

void HudBackground::prepare(const QSize &pixels, qreal ratio)
{
    if (pixels.isEmpty())
        return;
    // paint() finds this picture only if size, ratio and colours match its own key exactly;
    // otherwise it renders another.
    Rendering wanted;
    wanted.pixels = pixels;
    wanted.ratio = ratio;
    wanted.accent = kAccent;
    wanted.second = kSecond;
    wanted.background = kBackground;
    wanted.dark = true;
    // A paint that needs it meanwhile waits on the lock instead of rendering it a second time.
    QThreadPool::globalInstance()->start([wanted] {
        QMutexLocker lock(&s_cacheLock);
        renderingFor(wanted);
    });
}

void HudBackground::paint(QPainter *painter)
{
    // The painter is scaled to the texture: the pixel ratio times the magnification it is drawn at.
    const qreal ratio = painter->deviceTransform().m11();
    Rendering wanted;
    // An item of 1280×720 at ratio 1.5 needs 1920×1080 pixels.
    wanted.pixels = (size() * ratio).toSize();
    wanted.ratio = ratio;
    wanted.accent = m_accent.rgba();
    wanted.second = m_second.rgba();
    wanted.background = m_background.rgba();
    wanted.dark = m_dark;
    if (wanted.pixels.isEmpty())
        return;

    QMutexLocker lock(&s_cacheLock);
    // The image carries its ratio, so it is drawn at the item's logical size, one image pixel to
    // one texture pixel. The lock has to cover the drawing as well as the lookup.
    painter->drawImage(QPointF(0, 0), renderingFor(wanted).image);
}
