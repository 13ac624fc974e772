#pragma once

#include <QColor>
#include <QList>

#include "app_export.h"
#include "hud_zoom.h"

struct HudShadow
{
    QColor colour;
    qreal blur = 0;
    qreal spread = 0;
};

// The decoration of a highlighted panel in one brightness.
struct HudDecoration
{
    qreal radius = 16;
    QColor fillFrom, fillTo; // top-left to bottom-right
    QColor border;
    qreal borderWidth = 1;
    QList<HudShadow> shadows;
};

// Two zero-offset glows around a panel; `glow` runs from 0 to 1.
TALVOR_APP_API QList<HudShadow> neonGlow(const QColor &colour, qreal glow);
TALVOR_APP_API HudDecoration hudPanel(const QColor &accent, const QColor &surface, bool dark, qreal glow);

// Paints a highlighted panel: gradient fill, accent outline and the neon glow around it.
// The item is larger than the panel by `margin` on every side so the glow has room;
// HudPanel.qml places it and puts the content on top.
class TALVOR_APP_API HudPanelPainter : public HudSharpItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal glow READ glow WRITE setGlow NOTIFY glowChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(qreal margin READ margin CONSTANT)

public:
    explicit HudPanelPainter(QQuickItem *parent = nullptr);

    qreal glow() const { return m_glow; }
    void setGlow(qreal glow);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);

    static qreal margin() { return 40; } // the widest glow: 36 px of blur at glow 1
    void paint(QPainter *painter) override;

signals:
    void glowChanged();
    void radiusChanged();

private:
    qreal m_glow = 0.5;
    qreal m_radius = 16;
};
