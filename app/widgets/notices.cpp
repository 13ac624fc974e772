/*
 * Turns calls from C++ and QML into a `shown` signal on one shared object, translating the text
 * and the label but passing the action id unchanged.
 */
#include "notices.h"

#include "i18n/i18n.h"

Notices *Notices::instance()
{
    static Notices *notices = new Notices;
    return notices;
}

Notices *Notices::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

void Notices::show(const QString &text, const QString &actionLabel, const QString &actionId, bool persistent)
{
    emit shown(t(text), t(actionLabel), actionId, persistent);
}

void snack(const QString &text) { Notices::instance()->show(text); }
