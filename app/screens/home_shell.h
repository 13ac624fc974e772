#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QString>

#include "app_export.h"

// The action of a notice that closes every page above the shell and shows its Cart tab. The shell
// answers it, so it works after the page that showed the notice is gone.
inline const QString kOpenCartAction = QStringLiteral("open-cart");

// The chosen store's shell: which tab shows, keeping the cart and orders fresh, and serving
// the link requests (tab, order, vehicle) for as long as the shell exists.
class TALVOR_APP_API HomeShellState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int tab READ tab NOTIFY tabChanged)
    // The tabs shown so far, one bit each (tab 0 is bit 0): their screens exist from then on.
    Q_PROPERTY(int seenTabs READ seenTabs NOTIFY tabChanged)

public:
    explicit HomeShellState(QObject *parent = nullptr);

    int tab() const { return m_tab; }
    int seenTabs() const { return m_seenTabs; }

    // The shell's first frame is out: load the cart, serve what links asked for before, then listen.
    Q_INVOKABLE void start();
    // The shopper chose a tab in the tab bar: Cart reloads the cart, Orders asks its screen to reload
    // (a screen made for this first showing loads by itself).
    Q_INVOKABLE void selectTab(int index);
    // Switch only (openCart, openShop, links, shortcuts).
    Q_INVOKABLE void showTab(int index);

    bool started() const { return m_started; }
    // Back in the foreground after being away: reload the cart and the orders.
    void applicationStateChanged(Qt::ApplicationState state);

signals:
    void tabChanged();
    // The Orders tab's screen reloads when it hears this (nothing happens while it has no state).
    void ordersReloadRequested();

private:
    void serveTab();
    void serveOrder();
    void serveVehicle();

    int m_tab = 0;
    int m_seenTabs = 1;
    bool m_started = false;
    bool m_seenActive = false;
    bool m_away = false;
};
