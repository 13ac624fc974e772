/*
 * Carries incoming links into the app: a store link opens that store through the session, and the
 * others become properties of the shared LinkRequests object for the home shell to serve.
 * hookUpVelk installs the profile hook and starts serving the initial link without waiting for it.
 */
#include "velk_hookup.h"

#include "data/session.h"

#include <QJsonObject>
#include <QPointer>

// Starts as a function giving an empty map, so it can be called before hookUpVelk replaces it.
std::function<QVariantMap()> velkProfileOf = [] { return QVariantMap(); };

LinkRequests *LinkRequests::instance()
{
    static LinkRequests *requests = new LinkRequests;
    return requests;
}

LinkRequests *LinkRequests::create(QQmlEngine *, QJSEngine *)
{
    // Without this the QML engine would take ownership of the object and delete it, though C++
    // still uses it.
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

void LinkRequests::setOpenTab(const QVariant &value)
{
    // Signals even when the value is unchanged, so a repeated request for the same tab is
    // announced again.
    m_tab = value;
    emit openTabChanged();
}

void LinkRequests::setOpenOrder(const QVariant &value)
{
    m_order = value;
    emit openOrderChanged();
}

void LinkRequests::setOpenVehicle(const QVariant &value)
{
    m_vehicle = value;
    emit openVehicleChanged();
}

namespace {
// Kept out of the coroutine: g++ 12 cannot build braced string initialisers inside one.
QJsonObject storeEntry(const QString &slug, const QString &name)
{
    QJsonObject entry;
    entry.insert(QStringLiteral("slug"), slug);
    entry.insert(QStringLiteral("name"), name);
    return entry;
}

bool isTabName(const QString &name)
{
    static const QStringList tabs{QStringLiteral("shop"), QStringLiteral("cart"), QStringLiteral("orders"),
                                  QStringLiteral("account")};
    return tabs.contains(name);
}
} // namespace

QCoro::Task<> handleVelkLink(Session *session, VelkLinkIn link)
{
    if (link.isEmpty())
        co_return;
    const QString s = link.args.value("s");
    LinkRequests *requests = LinkRequests::instance();
    if (link.kind == u"store" && !s.isEmpty()) {
        // A link to the store that is already open does nothing, so that store is not opened a
        // second time.
        if (session->hasStore() && session->slug() == s)
            co_return;
        // Without a "name" the slug stands in: s=abc gives slug "abc" and name "abc".
        co_await session->openStore(storeEntry(s, link.args.value(QStringLiteral("name"), s)));
    } else if (link.kind == u"vehicle") {
        // The detail is set before the tab, so it is already in place when openTabChanged arrives.
        // The order branch keeps the same sequence.
        requests->setOpenVehicle(link.args.value("code"));
        requests->setOpenTab(QStringLiteral("account"));
    } else if (link.kind == u"order" && !link.args.value("n").isEmpty()) {
        requests->setOpenOrder(link.args.value("n"));
        requests->setOpenTab(QStringLiteral("orders"));
    } else if (isTabName(link.kind)) {
        requests->setOpenTab(link.kind);
    }
}

namespace {
QCoro::Task<> serveInitialLink(QPointer<Session> session)
{
    const VelkLinkIn link = co_await initialVelkLink();
    // The session may have gone while the link was awaited.
    if (session)
        co_await handleVelkLink(session, link);
}
} // namespace

void hookUpVelk(Session *session)
{
    QPointer<Session> guard(session);
    // The name is looked up at each call, so the hook follows later changes; with no session or no
    // name the map is empty.
    velkProfileOf = [guard] {
        QVariantMap profile;
        if (guard && !guard->name().isEmpty())
            profile.insert("name", guard->name());
        return profile;
    };
    serveInitialLink(guard);
}
