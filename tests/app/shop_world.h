#pragma once

#include "api/api.h"
#include "data/cart.h"
#include "data/session.h"
#include "fake_server.h"
#include "test_env.h"

#include <QNetworkAccessManager>

class QQuickItem;
class QWindow;

// The app's shared models against a fake server, registered as the instances screens and QML use,
// with the user's own preferences and secrets out of reach. Tests add the store and account they need.
struct ShopWorld
{
    ShopWorld();
    ~ShopWorld();
    ShopWorld(const ShopWorld &) = delete;
    ShopWorld &operator=(const ShopWorld &) = delete;

    // Lets every request under way be answered and its continuation run.
    void settle();

    TestEnv env;
    FakeServer server;
    QNetworkAccessManager client;
    Api api{&client, server.base()};
    Session session{&api};
    Cart cart;
};

// The first item named `name` below `root`, searching the visual item tree (pushed screens and
// popups are visual children only).
QQuickItem *findItem(QQuickItem *root, const QString &name);

// A real mouse click in the middle of a shown, enabled item; false (and no click) otherwise.
bool click(QQuickItem *item);

// Types plain ASCII text key by key into the window's focused item (QtTest types whole strings only
// into widgets).
void type(QWindow *window, const QString &text);
