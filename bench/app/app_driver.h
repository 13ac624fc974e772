#pragma once

#include "host_window.h"
#include "shop_world.h"
#include "test_env.h"

#include <QJsonObject>
#include <QString>
#include <functional>

class QNetworkAccessManager;
class QQuickItem;
class QUrl;

// Drives the real app in this process, as the bench and the screenshot tour do
// (clicks and typing: click() and type() of the test support).

// Runs the event loop until `done` holds, without the 10 ms naps of QTest::qWaitFor; released
// objects are deleted on the way, as the application's own loop would.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 20000);

// Whether a grid or list has made at least one shown delegate (its header and footer carry no modelData).
bool hasDelegates(QQuickItem *view);

int fail(const char *what);

// The JSON object `url` answers with (empty when it does not answer one within 10 s).
QJsonObject getJson(QNetworkAccessManager &client, const QUrl &url);

struct AppRun
{
    TestEnv env; // preferences and secrets of their own
    HostWindow window;
    QQuickItem *root = nullptr;
    QQuickItem *stack = nullptr;

    // Loads the app library and starts it against `base` in a 1280 × 720 window.
    bool start(const QString &base);
    // No screen is being pushed or popped.
    bool settled() const;
    QQuickItem *find(const QString &name) const;
    // `name` on the screen `screen` (a name that repeats across screens).
    QQuickItem *findOn(const QString &screen, const QString &name) const;
};
