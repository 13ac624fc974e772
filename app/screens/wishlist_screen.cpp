/*
 * Fetches the account's wishlist and keeps the last good list for the view. doLoad() replaces
 * m_products only after the reply has passed its check; a failure sets m_error instead and leaves
 * the products alone. Both ways end in changed, on which the view reads the getters again.
 */
#include "wishlist_screen.h"

#include "api/api.h"
#include "i18n/i18n.h"
#include "widgets/shop_widgets.h"

#include <QPointer>
#include <stdexcept>

WishlistScreenState::WishlistScreenState(QObject *parent) : ScreenState(parent)
{
}

QString WishlistScreenState::error() const { return m_error ? t(*m_error) : QString(); }

void WishlistScreenState::load() { doLoad(); }

QCoro::Task<> WishlistScreenState::doLoad()
{
    QPointer<WishlistScreenState> self(this);
    try {
        const QJsonObject reply = co_await Api::instance()->get(QStringLiteral("/api/v1/shop/wishlist"));
        // A 200 without the list (a captive portal's page) is no answer: the grid stays.
        if (!reply.value(u"products").isArray())
            throw std::runtime_error("products is not a list");
        if (!self)
            co_return;
        QJsonArray products;
        // Entries that are not objects are skipped one by one, so a bad one does not cost the
        // whole list.
        for (const QJsonValue &product : reply.value(u"products").toArray())
            if (product.isObject())
                products.append(product);
        m_products = products;
    } catch (...) {
        if (!self)
            co_return;
        m_error = failureMessage(std::current_exception());
    }
    emit changed();
}
