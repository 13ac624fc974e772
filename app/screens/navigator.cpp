/*
 * Relays navigation calls as signals of one shared object, holding no page stack itself.
 */
#include "navigator.h"

Navigator *Navigator::instance()
{
    static Navigator *navigator = new Navigator;
    return navigator;
}

Navigator *Navigator::create(QQmlEngine *, QJSEngine *)
{
    // QML must not delete the object C++ still uses.
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

void Navigator::push(const QString &screen, const QVariantMap &properties) { emit pushRequested(screen, properties); }

void Navigator::pop() { emit popRequested(); }

void Navigator::home() { emit homeRequested(); }
