/*
 * Fetches the home document of the session's chosen store and keeps the last good one, from which
 * the tagline and the lists are cut afresh on each read. A load remembers the slug it began with
 * and compares it with the session's after its waits, before touching the document or the error.
 * The opening methods turn a record or a mode into page properties and push the page on the
 * Navigator.
 */
#include "shop_screen.h"

#include "api/api.h"
#include "data/json_text.h"
#include "data/money.h"
#include "data/session.h"
#include "i18n/i18n.h"
#include "screens/navigator.h"
#include "widgets/first_frame.h"
#include "widgets/shop_widgets.h"

#include <QPointer>
#include <QVariantMap>

namespace {

QString homePath() { return QStringLiteral("/api/v1/shop/home"); }

// Prefetch and load both build their request here, so the two ask for the same thing.
Query homeQuery(const QString &slug)
{
    Query query;
    query.append({QStringLiteral("store"), slug});
    return query;
}

} // namespace

ShopScreenState::ShopScreenState(QObject *parent) : ScreenState(parent)
{
}

QString ShopScreenState::error() const { return m_error.isEmpty() ? QString() : t(m_error); }

QString ShopScreenState::tagline() const
{
    return m_data ? jsonText(m_data->value("store").toObject().value("tagline")) : QString();
}

QJsonArray ShopScreenState::listOf(const char *member) const
{
    QJsonArray out;
    if (!m_data)
        return out;
    // Entries that are not objects are skipped: [{"id":1}, null, 3] comes out as one record.
    for (const QJsonValue &entry : m_data->value(QLatin1String(member)).toArray())
        if (entry.isObject())
            out.append(entry);
    return out;
}

void ShopScreenState::load() { doLoad(); }

void ShopScreenState::prefetch(Api &api, const QString &slug) { api.prefetch(homePath(), homeQuery(slug)); }

QCoro::Task<> ShopScreenState::doLoad()
{
    // Either object may be destroyed during the waits below; the guarded pointers then read as
    // null.
    QPointer<ShopScreenState> self(this);
    QPointer<Session> session(Session::instance());
    const QString slug = session->slug();
    // A count, not a flag, because loads can overlap: with two under way the first to end takes it
    // from 2 to 1, and loading() stays true.
    ++m_loads;
    emit changed();
    try {
        const QJsonObject reply = co_await Api::instance()->get(homePath(), homeQuery(slug));
        // An answer asked for during start-up may be here before the shell was ever drawn.
        co_await FirstFrame::drawn();
        // Thrown inside the try, so a malformed reply ends as a failed load.
        if (!reply.value("store").isObject())
            throw std::runtime_error("home without store");
        // The saved store record stays current even when this screen is gone; it ignores other stores.
        if (session)
            session->storeInfo(reply.value("store").toObject());
        if (!self)
            co_return;
        // An answer for a store that is no longer chosen is dropped.
        if (session && session->slug() == slug) {
            m_data = reply;
            m_error.clear();
        }
    } catch (...) {
        if (!self)
            co_return;
        // m_data is left alone, so an earlier document stays readable beside the error.
        if (session && session->slug() == slug)
            m_error = failureMessage(std::current_exception());
    }
    --m_loads;
    emit changed();
}

void ShopScreenState::setOpenCart(const QJSValue &openCart)
{
    m_openCart = openCart;
    emit openCartChanged();
}

void ShopScreenState::open(const QJsonObject &product) const
{
    QVariantMap properties;
    properties.insert(QStringLiteral("productId"), toWhole(product.value("id")));
    // Without a callable the property is left out altogether.
    if (m_openCart.isCallable())
        properties.insert(QStringLiteral("openCart"), QVariant::fromValue(m_openCart));
    Navigator::instance()->push(QStringLiteral("ProductScreen"), properties);
}

void ShopScreenState::openCategory(const QJsonObject &category) const
{
    QVariantMap properties;
    properties.insert(QStringLiteral("category"), toInt(category.value("id")));
    properties.insert(QStringLiteral("title"), jsonText(category.value("name")));
    Navigator::instance()->push(QStringLiteral("ProductsScreen"), properties);
}

void ShopScreenState::openSearch() const
{
    Navigator::instance()->push(QStringLiteral("ProductsScreen"), {{QStringLiteral("search"), true}});
}

void ShopScreenState::openAll() const { Navigator::instance()->push(QStringLiteral("ProductsScreen")); }
