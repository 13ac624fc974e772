#pragma once

#include "api/api.h"
#include "data/cart.h"
#include "data/session.h"
#include "fake_server.h"
#include "test_env.h"

#include <QNetworkAccessManager>

class QQuickItem;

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
