#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>

#include "app_export.h"
#include "hud_zoom.h"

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

// The painted screen background: gradient fill, two corner glows and a faint grid.
// The picture is rendered again only when the size, the magnification or one of the four inputs
// changes; items with the same inputs share one rendering.
class TALVOR_APP_API HudBackground : public HudSharpItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor accent READ accent WRITE setAccent NOTIFY inputsChanged)
    Q_PROPERTY(QColor second READ second WRITE setSecond NOTIFY inputsChanged)
    Q_PROPERTY(QColor background READ background WRITE setBackground NOTIFY inputsChanged)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY inputsChanged)

public:
    explicit HudBackground(QQuickItem *parent = nullptr);

    QColor accent() const { return m_accent; }
    QColor second() const { return m_second; }
    QColor background() const { return m_background; }
    bool dark() const { return m_dark; }
    void setAccent(const QColor &c);
    void setSecond(const QColor &c);
    void setBackground(const QColor &c);
    void setDark(bool dark);

    void paint(QPainter *painter) override;

    // Renders the background into `painter` over `size`.
    static void render(QPainter *painter, const QSizeF &size, const QColor &accent, const QColor &second,
                       const QColor &background, bool dark);
    // Renders the default background for a window of `pixels` ahead, on a worker thread, so that the
    // first frame finds it ready.
    static void prepare(const QSize &pixels, qreal ratio);
    // How many times a picture was rendered in this process (not merely shown).
    static int renderCount();

signals:
    void inputsChanged();

private:
    template <typename T> void change(T &field, const T &value);

    // The dark theme's colours, also what prepare() renders ahead.
    static constexpr QRgb kAccent = 0xFFF472B6u, kSecond = 0xFFA78BFAu, kBackground = 0xFF070A12u;

    QColor m_accent{kAccent};
    QColor m_second{kSecond};
    QColor m_background{kBackground};
    bool m_dark = true;
};
