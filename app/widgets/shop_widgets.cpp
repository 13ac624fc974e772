/*
 * Computes what product cards show and runs the shop's posts to the server. The card helpers are
 * plain functions of their arguments, tolerant of missing JSON members. The coroutines turn
 * exceptions into messages through failureMessage: postForFailure returns the message to its
 * caller, and openShopPage shows it as a notice.
 */
#include "shop_widgets.h"

#include "api/api.h"
#include "data/json_text.h"
#include "i18n/i18n.h"
#include "platform/url_launcher.h"
#include "widgets/notices.h"

#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

const QString kUnreachable = QStringLiteral("Could not reach TALVOR — check your internet connection.");

// Kept out of the coroutine: g++ 12 cannot build braced string initialisers inside one.
QJsonObject webLinkBody(const QString &to)
{
    QJsonObject body;
    body.insert(QStringLiteral("to"), to);
    return body;
}

} // namespace

int discountPercent(double price, double mrp)
{
    // Written with negations so that a NaN on either side also gives 0. A price of 7 against 8 is
    // 12.5% off and gives 13.
    if (!(mrp > price) || !(mrp > 0))
        return 0;
    // A negative price would go past 100 % (and past int with huge amounts).
    return int(std::min(std::round((mrp - price) / mrp * 100), 100.0)); // std::round takes halves away from zero
}

QColor stockColour(const QString &word)
{
    if (word == u"red")
        return QColor::fromRgba(0xFFFF4D6D);
    if (word == u"orange")
        return QColor::fromRgba(0xFFFFB23F);
    if (word == u"indigo")
        return QColor::fromRgba(0xFFA78BFA);
    // Any other word, an empty one included, counts as in stock. The four values equal HudTheme's
    // status colours but are written out separately.
    return QColor::fromRgba(0xFF2BF0A0);
}

bool showsStockBadge(const QJsonValue &stock)
{
    if (!stock.isObject())
        return false;
    const QJsonObject badge = stock.toObject();
    // Only a real false counts: a missing "ok" is undefined, which does not equal false, and shows
    // no badge by itself.
    return badge.value("ok") == QJsonValue(false) || badge.value("colour") == QJsonValue("orange");
}

QString cardSubtitle(const QJsonObject &product)
{
    QStringList parts;
    for (const char *key : {"brand", "size"}) {
        const QString text = jsonText(product.value(QLatin1String(key)));
        if (!text.isEmpty())
            parts.append(text);
    }
    return parts.join(QStringLiteral(" · "));
}

int gridColumns(qreal width)
{
    // Each tile takes 224 with its gap: a width of 896 gives 4 columns, 900 gives 5 narrower ones,
    // and 0 gives 1.
    return std::max(1, int(std::ceil(width / 224.0)));
}

QString ShopWidgets::badgeText(const QJsonValue &stock) const
{
    return t(jsonText(stock.toObject().value("label")));
}

QColor ShopWidgets::badgeColour(const QJsonValue &stock) const
{
    return stockColour(jsonText(stock.toObject().value("colour")));
}

QString ShopWidgets::text(const QJsonValue &value) const { return jsonText(value); }

QString failureMessage(const std::exception_ptr &error)
{
    try {
        // Rethrowing is how the stored exception's type is found; the pointer must not be null.
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        return e.message;
    } catch (...) {
        return kUnreachable;
    }
}

// The parameters are taken by value so that they live in the coroutine while it waits for the
// reply.
QCoro::Task<std::optional<QString>> postForFailure(QString path, QJsonObject body, Query query)
{
    std::optional<QString> failure;
    try {
        co_await Api::instance()->postJson(path, body, query);
    } catch (...) {
        failure = failureMessage(std::current_exception());
    }
    co_return failure;
}

QCoro::Task<> openShopPage(QString to)
{
    // A second press while the page's link is on its way would open the page twice.
    static QSet<QString> opening;
    Api *api = Api::instance();
    if (!api || opening.contains(to))
        co_return;
    // Keyed by page and shared by all callers, so different pages can still open side by side.
    opening.insert(to);
    try {
        const QJsonObject reply = co_await api->postJson(QStringLiteral("/api/v1/shop/web-link"), webLinkBody(to));
        UrlLauncher::open(jsonText(reply.value("url")), true);
    } catch (...) {
        // snack translates by itself.
        snack(failureMessage(std::current_exception()));
    }
    // Reached after success and failure alike, since the catch takes everything; a page left in
    // the set could not be opened again.
    opening.remove(to);
}
