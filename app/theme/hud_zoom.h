#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QQuickPaintedItem>
#include <QSize>
#include <QTimer>

#include "app_export.h"

// The magnification the whole interface is shown at. The zoom layer sets it; pictures and painted
// items read `detail` and draw at that scale, so they stay sharp when magnified instead of being
// blown up from 100%.
class TALVOR_APP_API HudZoom : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(qreal scale READ scale NOTIFY scaleChanged)
    Q_PROPERTY(qreal detail READ detail NOTIFY detailChanged)

public:
    // A texture side or a decoded picture's width never goes past this, and a texture holds at most
    // kMaxPixels (32 MiB); beyond that a magnified item is allowed to soften.
    static constexpr int kMaxSide = 4096;
    static constexpr qint64 kMaxPixels = 8 * 1024 * 1024;

    static HudZoom *instance();
    static HudZoom *create(QQmlEngine *, QJSEngine *);

    qreal scale() const { return m_scale; }
    void setScale(qreal scale);
    // `scale` in a few steps, followed once the magnification has rested for a moment: a pinch or a
    // run of key presses redraws and decodes again once, not at every step.
    qreal detail() const { return m_detail; }

    // The step drawn for `scale`: 1, 1.5, 2, 3 or 4, the lowest that is at least 95% of it.
    static qreal detailFor(qreal scale);
    // The pixels of an item of `size` on a screen of `ratio`, drawn at `detail`, within the caps; never
    // fewer than at 100%.
    static QSize pixelsFor(const QSizeF &size, qreal ratio, qreal detail);
    // The width a picture shown `width` wide is decoded at (0 for none).
    static int decodeWidth(qreal width, qreal ratio, qreal detail);

signals:
    void scaleChanged();
    void detailChanged();

private:
    HudZoom();
    void settle();

    qreal m_scale = 1;
    qreal m_detail = 1;
    QTimer m_settle;
};

// A painted item whose texture follows the magnification (HudZoom.detail) and the screen's pixel
// ratio, so what it paints stays sharp at any zoom.
class HudSharpItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ANONYMOUS

public:
    explicit HudSharpItem(QQuickItem *parent = nullptr);

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void sharpen();
};
