#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>

// Moves the window's popup layer (dialogs, menus, tool tips and the dim behind them) into `stage`,
// so they are magnified and panned with the screens and kept clear of the placement strips. The
// layer keeps the stage's size; it goes back to the window when the dock goes away. While docked,
// its popups are placed inside the part of the stage that is on screen.
class VelkOverlayDock : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *overlay READ overlay WRITE setOverlay NOTIFY changed)
    Q_PROPERTY(QQuickItem *stage READ stage WRITE setStage NOTIFY changed)

public:
    explicit VelkOverlayDock(QObject *parent = nullptr);
    ~VelkOverlayDock() override;

    QQuickItem *overlay() const { return m_overlay; }
    void setOverlay(QQuickItem *overlay);
    QQuickItem *stage() const { return m_stage; }
    void setStage(QQuickItem *stage);

    // Places the open popups again: the stage was magnified or panned.
    Q_INVOKABLE void placePopups();

signals:
    void changed();

private:
    void dock();
    void undock();
    void fit();
    void adoptPopups();

    QPointer<QQuickItem> m_overlay;
    QPointer<QQuickItem> m_stage;
    QPointer<QQuickItem> m_home; // where the layer lived before
    QList<QMetaObject::Connection> m_watch;
};
