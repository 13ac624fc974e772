// The storefront: store chooser, shop home, product list, a product page and its reviews, sign-in
// (adding to the cart asks for it; the demo account priya.sharma@example.com signs in), a notice, the
// cart and the wishlist. Its argument: the store's slug.
#include "tour.h"

#include "link/velk_zoom.h"

#include "screens/home_shell.h"
#include "screens/navigator.h"
#include "widgets/notices.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QQuickItem>
#include <QTest>
#include <memory>

namespace {

// A product worth a screenshot: variants to choose from and a few reviews.
qint64 showcaseProduct(const QString &base, const QString &store)
{
    QNetworkAccessManager client;
    for (int page = 1;; ++page) {
        QUrl url(base + QStringLiteral("/api/v1/shop/products"));
        url.setQuery(QStringLiteral("store=%1&page=%2").arg(store).arg(page));
        const QJsonObject answer = getJson(client, url);
        const QJsonArray products = answer.value(QStringLiteral("products")).toArray();
        for (const QJsonValue &value : products) {
            const QJsonObject product = value.toObject();
            if (product.value(QStringLiteral("options")).toInt() > 1 && product.value(QStringLiteral("reviews")).toInt() >= 2)
                return product.value(QStringLiteral("id")).toInteger();
        }
        if (products.isEmpty() || page >= answer.value(QStringLiteral("pages")).toInt())
            return 0;
    }
}

// The first shown variant chip, through the visual tree (Repeater items are not QObject children).
QQuickItem *firstChip(QQuickItem *item)
{
    if (!item)
        return nullptr;
    if (item->objectName().startsWith(QLatin1String("variant-")) && item->isVisible())
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = firstChip(child))
            return found;
    return nullptr;
}

// The screen at 250 % around the point `at` of the control `name` (pictures and painted items sharpen a
// moment after the zoom rests); `unzoom` goes back to 100 %.
Step zoomAt(Tour &t, const QString &name, QPointF at)
{
    return [&t, name, at] {
        auto *zoom = t.app.root->findChild<VelkZoomState *>();
        QQuickItem *area = t.app.find(QStringLiteral("velk-zoom"));
        QQuickItem *item = t.app.find(name);
        if (!zoom || !area || !item)
            return false;
        zoom->zoomBy(2.5, area->mapFromItem(item, at));
        QTest::qWait(600);
        return true;
    };
}
Step unzoom(Tour &t)
{
    return [&t] {
        if (auto *zoom = t.app.root->findChild<VelkZoomState *>())
            zoom->reset();
        return true;
    };
}

} // namespace

Area lookTour()
{
    return {"look", "STORE", 1, [](Tour &t) -> QList<Stop> {
                const QString store = t.args[0];
                const QString row = QStringLiteral("store-") + store;
                auto product = std::make_shared<qint64>(0);
                return {
                    {{}, [&t, store, product] { return (*product = showcaseProduct(t.base, store)) != 0; }, {},
                     "no product with variants and reviews in that store"},
                    {"1-stores", {}, t.shown("stores-screen", row), "no store chooser"},
                    {"2-shop-home", t.click("stores-screen", row), t.hasRows("shop-page"), "no shop home"},
                    {"3-products", t.push("ProductsScreen"), t.hasRows("products-grid"), "no product list"},
                    {"3b-products-250", zoomAt(t, "products-grid", {320, 200}), {}, "no zoomed product list"},
                    {{}, unzoom(t)},
                    {{}, [&t, product] { return t.push("ProductScreen", {{"productId", *product}})(); },
                     t.shown("product-screen", "add-to-cart"), "no product page"},
                    {"4-product",
                     [&t] {
                         QQuickItem *variant = nullptr;
                         if (!waitUntil([&] { return (variant = firstChip(t.app.find("product-screen"))) != nullptr; }))
                             return false;
                         QTest::qWait(500); // the page lays out once its pictures and texts are in
                         return click(variant) && waitUntil([&] { return variant->property("checked").toBool(); }, 5000);
                     },
                     {}, "the product's first variant could not be chosen"},
                    {"4b-product-250", zoomAt(t, "product-page", {0, 0}), {}, "no zoomed product page"},
                    {{}, unzoom(t)},
                    {"5-product-reviews",
                     [&t] {
                         QQuickItem *page = t.on("product-screen", "product-page");
                         return page->setProperty("contentY", page->property("contentHeight").toDouble() - page->height());
                     }},
                    // Adding while signed out takes the shopper through the sign-in screen and back.
                    {"6-sign-in", t.click("product-screen", "add-to-cart"), t.shown("sign-in-screen", "login-go"),
                     "no sign-in screen"},
                    {"6a-sign-in-250", zoomAt(t, "login-id", {0, 0}), {}, "no zoomed sign-in"},
                    {{}, unzoom(t)},
                    {{},
                     [&t] {
                         click(t.on("sign-in-screen", "login-id"));
                         type(&t.app.window, "priya.sharma@example.com");
                         click(t.on("sign-in-screen", "login-pass"));
                         type(&t.app.window, "talvor123");
                         return click(t.on("sign-in-screen", "login-go"));
                     },
                     [&t] { return !t.app.find("sign-in-screen") && t.app.settled(); }, "sign-in did not finish"},
                    // The notice a product page opened from the shop home leaves: it waits with its action and close button.
                    {"6b-notice", steps({t.click("product-screen", "wish"), pause(800), [] {
                                             Notices::instance()->show("Added to the cart", "Cart", kOpenCartAction, true);
                                             return true;
                                         }})},
                    {{},
                     [&t] {
                         click(t.app.find("snack-close"));
                         Navigator::instance()->pop();
                         Navigator::instance()->pop();
                         return true;
                     },
                     t.shown("home-shell", "tab-cart"), "no way back to the shell"},
                    {"7-cart", t.click("home-shell", "tab-cart"), t.shown("cart-screen", "checkout"), "no cart"},
                    {"8-wishlist", t.push("WishlistScreen"), t.hasRows("wishlist-grid"), "no wishlist"},
                };
            }};
}
