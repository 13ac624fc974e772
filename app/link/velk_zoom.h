#pragma once

#include <QMatrix4x4>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSizeF>
#include <QString>

#include "app_export.h"

class QQuickWindow;

// Magnification and pan of the whole interface. The content keeps its layout size and is drawn
// under `transform` (scale, then offset), so text and shapes are drawn at the new size, not blown up;
// the magnification shown goes to HudZoom, for pictures and painted items to follow.
// On the desktop: Ctrl+wheel and touchpad pinch over `area`; the view adds keys, touch pinch, drag.
class TALVOR_APP_API VelkZoomState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal maxScale READ maxScale WRITE setMaxScale NOTIFY maxScaleChanged)
    // The item the zoomed content fills; its size bounds the pan, and wheel and pinch events over it zoom.
    Q_PROPERTY(QQuickItem *area READ area WRITE setArea NOTIFY areaChanged)
    // The item carrying `transform`: a focused item inside it that lies out of view is panned to.
    Q_PROPERTY(QQuickItem *stage READ stage WRITE setStage NOTIFY stageChanged)
    Q_PROPERTY(QMatrix4x4 transform READ transform NOTIFY transformChanged)
    Q_PROPERTY(qreal shownScale READ shownScale NOTIFY shownScaleChanged)
    Q_PROPERTY(bool panEnabled READ panEnabled NOTIFY shownScaleChanged)
    Q_PROPERTY(bool badgeShown READ badgeShown NOTIFY shownScaleChanged)
    Q_PROPERTY(QString badgeText READ badgeText NOTIFY shownScaleChanged)
    Q_PROPERTY(QString levelText READ levelText NOTIFY shownScaleChanged)
    // The part of the content in view, in the content's own coordinates: what is drawn outside it
    // is zoomed or panned out of sight.
    Q_PROPERTY(QRectF shownArea READ shownArea NOTIFY shownAreaChanged)

public:
    explicit VelkZoomState(QObject *parent = nullptr);
    ~VelkZoomState() override;

    qreal maxScale() const { return m_maxScale; }
    void setMaxScale(qreal maxScale);
    QQuickItem *area() const { return m_area; }
    void setArea(QQuickItem *area);
    QQuickItem *stage() const { return m_stage; }
    void setStage(QQuickItem *stage);
    QMatrix4x4 transform() const { return m_transform; }
    qreal shownScale() const { return m_shownScale; }
    bool panEnabled() const { return m_shownScale > 1.01; }
    bool badgeShown() const { return panEnabled(); }
    // "150%  →  100%"
    QString badgeText() const;
    // "150%"
    QString levelText() const;
    QRectF shownArea() const;

    // Scale by `factor` keeping the content point under `centre` (area coordinates) where it is;
    // the scale stays within 1 and maxScale.
    Q_INVOKABLE void zoomBy(qreal factor, QPointF centre);
    Q_INVOKABLE void zoomIn();
    Q_INVOKABLE void zoomOut();
    Q_INVOKABLE void panBy(qreal dx, qreal dy);
    Q_INVOKABLE void reset();

signals:
    void maxScaleChanged();
    void areaChanged();
    void stageChanged();
    void transformChanged();
    void shownScaleChanged();
    void shownAreaChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setTransform(qreal scale, QPointF offset);
    void followTransform();
    void watchWindow(QQuickWindow *window);
    void showFocusItem();

    qreal m_maxScale = 4;
    QPointer<QQuickItem> m_area;
    QPointer<QQuickItem> m_stage;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_focusWatch;
    qreal m_scale = 1;
    QPointF m_offset;
    QMatrix4x4 m_transform;
    qreal m_shownScale = 1;
};
