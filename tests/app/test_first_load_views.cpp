// Screens whose first load failed: the reason and a "Try again" that keyboard and screen reader reach,
// and that loads again.
#include "i18n/i18n.h"
#include "platform/accessible_items.h"
#include "screen_view.h"
#include "shop_app.h"

#include <QAccessible>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

namespace {

// An item counts as shown only if it and all its ancestors are visible. Null gives false, so the
// result of a failed lookup can be passed straight in.
bool shown(QQuickItem *item)
{
    for (QQuickItem *i = item; i; i = i->parentItem())
        if (!i->isVisible())
            return false;
    return item != nullptr;
}

} // namespace

class TestFirstLoadViews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        prepareToolkit();
        initI18n();
    }

    void aFailedFirstLoadOffersTryAgain()
    {
        // One row for each screen: the screen to open, the object names of its page and its error
        // item, the GET path that fails, and the properties it is opened with.
        const struct
        {
            const char *screen, *page, *error, *path;
            QVariantMap properties;
        } cases[] = {
            {"ShopScreen", "shop-screen", "shop-error", "/api/v1/shop/home", {}},
            {"StoresScreen", "stores-screen", "stores-error", "/api/v1/shop/stores", {}},
            {"ProductsScreen", "products-screen", "products-error", "/api/v1/shop/products", {{"category", 3}}},
            {"ProductScreen", "product-screen", "load-error", "/api/v1/shop/product/5", {{"productId", 5}}},
            {"WishlistScreen", "wishlist-screen", "wishlist-error", "/api/v1/shop/wishlist", {}},
            {"OrdersScreen", "orders-screen", "orders-error", "/api/v1/shop/orders", {}},
            {"OrderScreen", "order-screen", "order-error", "/api/v1/shop/orders/AF7", {{"number", "AF7"}}},
            {"ReturnScreen", "return-screen", "return-error", "/api/v1/shop/orders/AF7/return", {{"number", "AF7"}}},
            {"SubscriptionsScreen", "subscriptions-screen", "subs-error", "/api/v1/shop/subscriptions", {}},
            {"VehiclesScreen", "vehicles-screen", "vehicles-error", "/api/v1/shop/vehicles", {}},
        };
        for (const auto &c : cases) {
            // A new view for each row, so that one screen's state does not carry over to the next.
            ScreenView app;
            app.signIn({{"id", 1}, {"name", "Asha"}});
            app.server.on("GET", c.path, 503, QJsonObject{{"error", "Down for a moment."}});
            app.show();
            prepareAccessibility(app.view->engine());
            app.open(c.screen, c.properties);
            app.settle();
            QTRY_VERIFY2(shown(app.on(c.page, c.error)), c.screen);
            QQuickItem *retry = findItem(app.on(c.page, c.error), "try-again");
            // shown comes first because it also rules out null before isEnabled is called. The
            // screen name is the failure message, to tell the rows apart.
            QVERIFY2(shown(retry) && retry->isEnabled(), c.screen);
            QVERIFY2(retry->activeFocusOnTab(), c.screen);

            // The button is pressed through its accessibility interface, as a screen reader would
            // do it, and not with a click.
            QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(retry);
            QVERIFY2(spoken && spoken->actionInterface(), c.screen);
            QCOMPARE(spoken->text(QAccessible::Name), "Try again");
            // Counted just before the press, so exactly one further request must follow, however
            // many the first load made.
            const qsizetype before = app.server.requestsTo(c.path).size();
            spoken->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            QTRY_COMPARE_WITH_TIMEOUT(app.server.requestsTo(c.path).size(), before + 1, 3000);
            app.settle();
        }
    }

    void tryAgainIsTranslated()
    {
        ScreenView app;
        app.server.on("GET", "/api/v1/shop/home", 503, QJsonObject{{"error", "Down for a moment."}});
        app.show();
        app.open("ShopScreen");
        app.settle();
        QTRY_VERIFY(findItem(app.on("shop-screen", "shop-error"), "try-again"));
        // The language changes while the error is on screen, so the button has to update its text
        // in place.
        setLang("hi");
        QTRY_COMPARE(findItem(app.on("shop-screen", "shop-error"), "try-again")->property("text").toString(),
                     t("Try again"));
        // Without a Hindi entry both sides of the comparison above could be the same English text,
        // and it would prove nothing.
        QVERIFY(t("Try again") != "Try again");
        // The language is not part of the view, so it is set back for whatever runs next.
        setLang("en");
    }
};

QTEST_MAIN(TestFirstLoadViews)
#include "test_first_load_views.moc"
