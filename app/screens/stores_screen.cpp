/*
 * Searches stores by text and makes the picked one the session's store. Typing goes through
 * `search`, which keeps the text and restarts a timer, while `submit` and `load` ask at once.
 * These paths meet in `doLoad`, which replaces the list only after the whole reply has been
 * checked.
 */
#include "stores_screen.h"

#include "api/api.h"
#include "data/session.h"
#include "i18n/i18n.h"
#include "screens/navigator.h"
#include "widgets/shop_widgets.h"

#include <QPointer>

StoresScreenState::StoresScreenState(QObject *parent) : ScreenState(parent)
{
    // Each `start` begins the wait anew: with a delay of 400 ms, keys at 0, 300 and 600 ms give
    // one search at about 1000 ms, with the last text.
    m_searchTimer.setSingleShot(true);
    m_searchTimer.setInterval(kSearchDelayMs);
    connect(&m_searchTimer, &QTimer::timeout, this, [this] { load(m_pendingText); });
}

void StoresScreenState::setCloseOnPick(bool close)
{
    if (close == m_closeOnPick)
        return;
    m_closeOnPick = close;
    emit closeOnPickChanged();
}

QString StoresScreenState::error() const { return m_error.isEmpty() ? QString() : t(m_error); }

void StoresScreenState::load(const QString &q) { doLoad(q); }

void StoresScreenState::search(const QString &text)
{
    // Sent as typed: a space may be part of a name.
    m_pendingText = text;
    m_searchTimer.start();
}

void StoresScreenState::submit(const QString &text)
{
    // Otherwise a timer still running from the last key would send a second search after this one.
    m_searchTimer.stop();
    load(text);
}

void StoresScreenState::pick(const QJsonObject &store) { doPick(store); }

// `q` is taken by value, so the coroutine holds its own copy across the wait.
QCoro::Task<> StoresScreenState::doLoad(QString q)
{
    QPointer<StoresScreenState> self(this);
    Query query;
    query.append({QStringLiteral("q"), q});
    try {
        const QJsonObject reply = co_await Api::instance()->get(QStringLiteral("/api/v1/shop/stores"), query);
        if (!self)
            co_return;
        // Filled apart from `m_stores`: one bad entry fails the load and leaves the earlier list
        // untouched.
        QJsonArray stores;
        const QJsonValue list = reply.value("stores");
        if (!list.isArray())
            throw std::runtime_error("stores is not a list");
        for (const QJsonValue &store : list.toArray()) {
            if (!store.isObject())
                throw std::runtime_error("a store is not an object");
            stores.append(store);
        }
        // Overlapping searches: whichever answer comes last is what the list shows.
        m_stores = stores;
        m_error.clear();
    } catch (...) {
        if (!self)
            co_return;
        m_error = failureMessage(std::current_exception());
    }
    emit changed();
}

QCoro::Task<> StoresScreenState::doPick(QJsonObject store)
{
    QPointer<StoresScreenState> self(this);
    co_await Session::instance()->openStore(store);
    // A new store replaces the whole screen stack, this screen included; only a pushed chooser
    // that is still there closes itself.
    if (self && m_closeOnPick)
        Navigator::instance()->pop();
}
