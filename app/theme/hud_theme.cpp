/*
 * Builds the dark and light colour sets from ARGB constants and makes the text styles QML reads.
 * The theme object fills its palette once, in its constructor, and always asks for the dark set;
 * later calls to buildHudTheme return separate palettes and leave that one alone. Fonts are put
 * together again at each read.
 */
#include "hud_theme.h"

#include <QFontDatabase>

namespace {
// Reads 0xAARRGGBB and keeps the alpha byte, which QColor's own QRgb constructor ignores.
QColor argb(quint32 value) { return QColor::fromRgba(value); }
}

QColor withAlpha(const QColor &colour, qreal opacity)
{
    QColor out = colour;
    // Scales the alpha already there instead of replacing it: 0.5 applied to a half-transparent
    // colour gives 0.25.
    out.setAlphaF(colour.alphaF() * opacity);
    return out;
}

QColor over(const QColor &top, const QColor &bottom)
{
    // Only the alpha of `top` weighs the blend; that of `bottom` is ignored and the result is
    // opaque.
    const qreal a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + bottom.redF() * (1 - a), top.greenF() * a + bottom.greenF() * (1 - a),
                            top.blueF() * a + bottom.blueF() * (1 - a), 1.0);
}

HudPalette buildHudTheme(bool dark)
{
    HudPalette p;
    p.dark = dark;
    const QColor pink = argb(0xFFF472B6);
    p.second = argb(0xFFA78BFA);
    if (dark) {
        p.accent = pink;
        p.onAccent = argb(0xFF04070D);
        p.surface = argb(0xFF0E1424);
        p.onSurface = argb(0xFFE7ECFA);
        p.muted = argb(0xFF93A0BE);
        p.line = argb(0xFF26324D);
        p.surfaceHighest = argb(0xFF172036);
        p.background = argb(0xFF070A12);
        p.bar = argb(0xFF090D18);
        p.field = argb(0xFF111A2E);
        p.chip = argb(0xFF111A2E);
        p.snack = argb(0xFF111A2E);
    } else {
        // Black at 45% leaves 55% of each pink channel: 244, 114, 182 become about 134, 63, 100.
        p.accent = over(withAlpha(Qt::black, 0.45), pink);
        p.onAccent = Qt::white;
        p.surface = Qt::white;
        p.onSurface = argb(0xFF0B1020);
        p.muted = argb(0xFF55607A);
        p.line = argb(0xFFD5DBEA);
        p.surfaceHighest = argb(0xFFE9EDF7);
        p.background = argb(0xFFF3F5FB);
        p.bar = Qt::white;
        p.field = argb(0xFFF6F8FD);
        p.chip = argb(0xFFF1F4FB);
        p.snack = argb(0xFF1A2236);
    }
    p.onSnack = argb(0xFFE7ECFA);
    return p;
}

HudTheme::HudTheme(QObject *parent) : QObject(parent), m_palette(buildHudTheme(true)) {}

HudTheme *HudTheme::create(QQmlEngine *, QJSEngine *)
{
    static HudTheme *theme = new HudTheme;
    // The static pointer outlives any engine, so no engine may delete the object behind it.
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

namespace {
QFont styled(qreal size, int weight, qreal spacing)
{
    QFont font;
    // Pixel sizes are whole numbers, hence the rounding.
    font.setPixelSize(qRound(size));
    font.setWeight(QFont::Weight(weight));
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return font;
}
} // namespace

QFont HudTheme::titleLarge() const { return styled(22, 800, 0.6); }
QFont HudTheme::titleMedium() const { return styled(16, 700, 0.4); }
QFont HudTheme::labelMedium() const { return styled(12, 700, 1.1); }
QFont HudTheme::body() const { return styled(14, 400, 0); }
QFont HudTheme::bodySmall() const { return styled(12, 400, 0); }
QString HudTheme::iconFamily() const { return QStringLiteral("Material Icons"); }
