/*
 * Keeps the shell's current tab and answers requests that links have left in LinkRequests. start()
 * loads the cart, serves what is already waiting and then listens for more through the same serve
 * methods. A served request is cleared, so it is acted on once; order and vehicle requests stay in
 * place while the shopper is signed out. Returning to the foreground refreshes the cart and the
 * orders.
 */
#include "home_shell.h"

#include "api/api.h"
#include "data/cart.h"
#include "data/session.h"
#include "link/velk_hookup.h"
#include "link/velk_push.h"
#include "screens/navigator.h"
#include "widgets/notices.h"

#include <QGuiApplication>
#include <QStringList>
#include <QVariantMap>

namespace {

// The position in this list is the tab's index. selectTab() and the open-cart action rely on cart
// being 1 and orders being 2.
const QStringList &tabNames()
{
    static const QStringList names{QStringLiteral("shop"), QStringLiteral("cart"), QStringLiteral("orders"),
                                   QStringLiteral("account")};
    return names;
}

void reloadCart()
{
    if (Cart::instance() && Api::instance())
        Cart::instance()->load(Api::instance());
}

bool signedIn() { return Session::instance() && Session::instance()->signedIn(); }

} // namespace

HomeShellState::HomeShellState(QObject *parent) : QObject(parent)
{
    connect(Notices::instance(), &Notices::actionTriggered, this, [this](const QString &action) {
        if (action != kOpenCartAction)
            return;
        // Closing the pages alone would leave whichever tab was showing before, so the switch to
        // the cart follows.
        Navigator::instance()->home();
        showTab(1);
    });
}

void HomeShellState::start()
{
    // A second run would connect the signals again, and each later change would be handled twice.
    if (m_started)
        return;
    m_started = true;
    reloadCart();
    if (signedIn())
        VelkPush::start();
    // The change signals for these requests may have fired before anyone was connected, so they
    // are read directly once.
    serveTab();
    serveOrder();
    serveVehicle();

    LinkRequests *requests = LinkRequests::instance();
    connect(requests, &LinkRequests::openTabChanged, this, &HomeShellState::serveTab);
    connect(requests, &LinkRequests::openOrderChanged, this, &HomeShellState::serveOrder);
    connect(requests, &LinkRequests::openVehicleChanged, this, &HomeShellState::serveVehicle);
    // An order or vehicle link that came while signed out opens once the shopper has signed in.
    if (Session *session = Session::instance()) {
        connect(session, &Session::changed, this, &HomeShellState::serveOrder);
        connect(session, &Session::changed, this, &HomeShellState::serveVehicle);
    }
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        // The window's first activation after start is no return to the foreground.
        m_seenActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
        connect(app, &QGuiApplication::applicationStateChanged, this, &HomeShellState::applicationStateChanged);
    }
}

void HomeShellState::selectTab(int index)
{
    // Read before showTab() sets the bit. On the first showing of Orders this is false and no
    // reload is asked for. The limit of 31 keeps the shift within an int.
    const bool seen = index >= 0 && index < 31 && (m_seenTabs & (1 << index));
    showTab(index);
    if (index == 1)
        reloadCart();
    else if (index == 2 && seen)
        emit ordersReloadRequested();
}

void HomeShellState::showTab(int index)
{
    if (index < 0 || index >= tabNames().size() || index == m_tab)
        return;
    m_tab = index;
    // Showing tab 2 from the starting value 1 gives 1 | 4 = 5. It is set before the signal, which
    // announces both properties.
    m_seenTabs |= 1 << index;
    emit tabChanged();
}

void HomeShellState::serveTab()
{
    LinkRequests *requests = LinkRequests::instance();
    const QVariant value = requests->openTab();
    if (!value.isValid() || value.isNull())
        return;
    // Setting it back to none below comes through here again and stops at the check above.
    const qsizetype index = tabNames().indexOf(value.toString());
    // An unknown tab name switches nothing, but the request is still cleared below.
    if (index >= 0)
        showTab(int(index));
    requests->setOpenTab(QVariant());
}

void HomeShellState::serveOrder()
{
    LinkRequests *requests = LinkRequests::instance();
    const QVariant value = requests->openOrder();
    // Signed out: the request waits for a shell whose shopper is signed in.
    if (!value.isValid() || value.isNull() || !signedIn())
        return;
    // Cleared before the push, so that a repeated call finds nothing left to open; the local copy
    // still holds the number.
    requests->setOpenOrder(QVariant());
    Navigator::instance()->push(QStringLiteral("OrderScreen"), {{QStringLiteral("number"), value.toString()}});
}

void HomeShellState::serveVehicle()
{
    LinkRequests *requests = LinkRequests::instance();
    const QVariant value = requests->openVehicle();
    if (!value.isValid() || value.isNull() || !signedIn())
        return;
    requests->setOpenVehicle(QVariant());
    QVariantMap properties;
    if (!value.toString().isEmpty())
        properties.insert(QStringLiteral("code"), value.toString());
    Navigator::instance()->push(QStringLiteral("VehiclesScreen"), properties);
}

void HomeShellState::applicationStateChanged(Qt::ApplicationState state)
{
    if (state != Qt::ApplicationActive) {
        // Leaving counts only once the app has been active. Started inactive, the first activation
        // just sets m_seenActive; a later inactive state sets m_away, and the activation after
        // that reloads.
        m_away = m_seenActive;
        return;
    }
    m_seenActive = true;
    if (!m_away)
        return;
    m_away = false;
    reloadCart();
    emit ordersReloadRequested();
}
