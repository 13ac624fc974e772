#pragma once

#include "shop_world.h"

#include <QJsonObject>
#include <QQuickView>
#include <QTemporaryDir>
#include <QVariantMap>
#include <memory>

// The screens' stack as the root runs it (Navigator pushes and pops), over the shared models and a
// fake server, with the store "veg" chosen. Tests script their routes and sign in, then `show()`.
struct ScreenView : ShopWorld
{
    ScreenView();

    // Signs in through a scripted login that answers `me`, then forgets the requests so far.
    void signIn(const QJsonObject &me);
    // Builds the window: a stack whose first screen is `initialItem` (QML), 1280 × 720, active.
    void show(const char *initialItem = "Item {}");

    QQuickItem *find(const QString &name) const;
    // The control `name` on the screen `screen` (screens can share control names such as "back").
    QQuickItem *on(const QString &screen, const QString &name) const;
    // Pushes a screen as Navigator.push does from a view, and waits until it is in place.
    void open(const QString &screen, const QVariantMap &properties = {});
    // Input reaches a screen only once the stack's transition is over.
    void stackSettled();
    // Every request answered, and a moment for the views to follow.
    void settle(int quietMs = 50);
    void key(int key, Qt::KeyboardModifiers modifiers = {});

    QTemporaryDir dir;
    std::unique_ptr<QQuickView> view;
};
