/*
 * Turns an accent and a surface colour into a panel's decoration and paints it. hudPanel() picks
 * the colours by brightness and takes the dark variant's shadows from neonGlow();
 * HudPanelPainter::paint() draws the shadows first and the filled, outlined panel over them.
 */
#include "hud_panel.h"

#include <QPainter>
#include <QPainterPath>

#include "hud_theme.h"

QList<HudShadow> neonGlow(const QColor &colour, qreal glow)
{
    // `glow` scales both opacity and blur but not spread: 0.5 gives blurs of 9 and 18 at opacities
    // 0.14 and 0.06. At 0 both blurs are 0 and paint() skips them.
    return {{withAlpha(colour, 0.28 * glow), 18 * glow, -2}, {withAlpha(colour, 0.12 * glow), 36 * glow, -4}};
}

HudDecoration hudPanel(const QColor &accent, const QColor &surface, bool dark, qreal glow)
{
    HudDecoration d;
    if (dark) {
        d.fillFrom = over(withAlpha(accent, 0.10), surface);
        d.fillTo = withAlpha(surface, 0.92);
        d.border = withAlpha(accent, 0.38);
        d.shadows = neonGlow(accent, glow);
    } else {
        // The light variant ignores `glow` and has one fixed shadow.
        d.fillFrom = over(withAlpha(accent, 0.06), surface);
        d.fillTo = surface;
        d.border = withAlpha(accent, 0.30);
        d.shadows = {{withAlpha(accent, 0.10), 14, 0}};
    }
    return d;
}

HudPanelPainter::HudPanelPainter(QQuickItem *parent) : HudSharpItem(parent)
{
    setAntialiasing(true);
}

void HudPanelPainter::setGlow(qreal glow)
{
    if (qFuzzyCompare(glow, m_glow))
        return;
    m_glow = glow;
    emit glowChanged();
    update();
}

void HudPanelPainter::setRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_radius))
        return;
    m_radius = radius;
    emit radiusChanged();
    update();
}

void HudPanelPainter::paint(QPainter *painter)
{
    const HudPalette palette = buildHudTheme(true);
    const HudDecoration d = hudPanel(palette.accent, palette.surface, palette.dark, m_glow);
    // An item of 280×180 holds a panel of 200×100 at (40, 40). An item of 80 or less either way
    // has no room for a panel and paints nothing.
    const QRectF box = QRectF(0, 0, width(), height()).adjusted(margin(), margin(), -margin(), -margin());
    if (box.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);

    // Each blur is approximated by layered rounded rectangles that fade outwards.
    constexpr int steps = 8;
    for (const HudShadow &shadow : d.shadows) {
        if (shadow.blur <= 0 || shadow.colour.alpha() == 0)
            continue;
        for (int i = steps; i >= 1; --i) {
            // At glow 1 the wide shadow grows from 32 px down to 0.5 px, within the margin of 40.
            // The layers overlap more towards the panel, which makes the glow denser there.
            const qreal grow = shadow.spread + shadow.blur * i / steps;
            const QRectF r = box.adjusted(-grow, -grow, grow, grow);
            painter->setBrush(withAlpha(shadow.colour, 1.6 / steps));
            // The corner radius grows with the rectangle, so the corners stay concentric with the
            // panel's.
            painter->drawRoundedRect(r, m_radius + grow, m_radius + grow);
        }
    }

    QLinearGradient fill(box.topLeft(), box.bottomRight());
    fill.setColorAt(0, d.fillFrom);
    fill.setColorAt(1, d.fillTo);
    // A stroke is centred on its path; moving the path in by half the width keeps the outline
    // inside the box.
    const qreal inset = d.borderWidth / 2;
    painter->setBrush(fill);
    painter->setPen(QPen(d.border, d.borderWidth));
    painter->drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), m_radius, m_radius);
}
