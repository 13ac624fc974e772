// Walks the real app through the storefront against a local talvor-platform and saves a 1280 × 720
// screenshot of each screen, so the look can be checked by eye in one language:
//   talvor-look-tour BASE STORE LANG OUTDIR
// The demo account priya.sharma@example.com signs in on the way (adding to the cart asks for it).
#include "app_driver.h"
#include "i18n/i18n.h"
#include "link/velk_zoom.h"
#include "screens/home_shell.h"
#include "screens/navigator.h"
#include "widgets/notices.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickItem>
#include <QTest>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

QJsonObject getJson(QNetworkAccessManager &client, const QUrl &url)
{
    std::unique_ptr<QNetworkReply> reply(client.get(QNetworkRequest(url)));
    waitUntil([&] { return reply->isFinished(); }, 10000);
    return QJsonDocument::fromJson(reply->readAll()).object();
}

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

struct Tour
{
    AppRun &app;
    QDir out;

    // Waits for the screen to settle and gives its pictures a moment to arrive, then saves it.
    bool shot(const QString &name)
    {
        waitUntil([this] { return app.settled(); });
        QTest::qWait(1200);
        const QImage image = app.window.grabWindow();
        if (image.isNull() || !image.save(out.filePath(name + QStringLiteral(".png")), "PNG"))
            return false;
        std::printf("%s\n", qPrintable(out.filePath(name + QStringLiteral(".png"))));
        return true;
    }
    // The same screen at 250% around the point `at` of `item` (pictures and painted items sharpen a
    // moment after the zoom settles), then back to 100%.
    bool zoomedShot(const QString &name, QQuickItem *item, QPointF at)
    {
        auto *zoom = app.root->findChild<VelkZoomState *>();
        auto *area = app.find(QStringLiteral("velk-zoom"));
        if (!zoom || !item || !area)
            return false;
        zoom->zoomBy(2.5, area->mapFromItem(item, at));
        const bool saved = shot(name);
        zoom->reset();
        return saved;
    }
    bool shown(const QString &screen, const QString &name, int timeoutMs = 15000)
    {
        return waitUntil(
            [&] {
                QQuickItem *item = app.findOn(screen, name);
                return item && item->isVisible() && app.settled();
            },
            timeoutMs);
    }
};

int runTour(const QString &base, const QString &store, const QString &lang, const QString &outDir)
{
    const qint64 productId = showcaseProduct(base, store);
    if (productId == 0)
        return fail("no product with variants and reviews in that store");
    AppRun app;
    if (!app.start(base))
        return fail("the app did not start");
    setLang(lang);
    QDir().mkpath(outDir);
    Tour tour{app, QDir(outDir)};

    if (!tour.shown(QStringLiteral("stores-screen"), QStringLiteral("store-") + store) || !tour.shot("1-stores"))
        return fail("no store chooser");
    click(app.findOn(QStringLiteral("stores-screen"), QStringLiteral("store-") + store));
    if (!waitUntil([&] { return hasDelegates(app.find(QStringLiteral("shop-page"))) && app.settled(); }) ||
        !tour.shot("2-shop-home"))
        return fail("no shop home");

    Navigator::instance()->push(QStringLiteral("ProductsScreen"));
    if (!waitUntil([&] { return hasDelegates(app.find(QStringLiteral("products-grid"))) && app.settled(); }) ||
        !tour.shot("3-products"))
        return fail("no product list");
    if (!tour.zoomedShot("3b-products-250", app.find(QStringLiteral("products-grid")), {320, 200}))
        return fail("no zoomed product list");

    Navigator::instance()->push(QStringLiteral("ProductScreen"), {{QStringLiteral("productId"), productId}});
    if (!tour.shown(QStringLiteral("product-screen"), QStringLiteral("add-to-cart")))
        return fail("no product page");
    // The first variant chip, found through the visual tree (Repeater items are not QObject children).
    QQuickItem *variant = nullptr;
    const std::function<QQuickItem *(QQuickItem *)> firstChip = [&](QQuickItem *item) -> QQuickItem * {
        if (item->objectName().startsWith(QLatin1String("variant-")) && item->isVisible())
            return item;
        for (QQuickItem *child : item->childItems())
            if (QQuickItem *found = firstChip(child))
                return found;
        return nullptr;
    };
    if (!waitUntil([&] { return (variant = firstChip(app.find(QStringLiteral("product-screen")))) != nullptr; }))
        return fail("the product has no variant chips");
    QTest::qWait(500); // the page lays out once its pictures and texts are in
    click(variant);
    if (!waitUntil([&] { return variant->property("checked").toBool(); }, 5000))
        return fail("the variant could not be chosen");
    if (!tour.shot("4-product"))
        return fail("no product screenshot");
    if (!tour.zoomedShot("4b-product-250", app.findOn(QStringLiteral("product-screen"), QStringLiteral("product-page")),
                         {640, 170}))
        return fail("no zoomed product screenshot");
    QQuickItem *page = app.findOn(QStringLiteral("product-screen"), QStringLiteral("product-page"));
    page->setProperty("contentY", page->property("contentHeight").toDouble() - page->height());
    if (!tour.shot("5-product-reviews"))
        return fail("no reviews screenshot");

    // Adding while signed out takes the shopper through the sign-in screen and back.
    click(app.findOn(QStringLiteral("product-screen"), QStringLiteral("add-to-cart")));
    if (!tour.shown(QStringLiteral("sign-in-screen"), QStringLiteral("login-go")) || !tour.shot("6-sign-in"))
        return fail("no sign-in screen");
    if (!tour.zoomedShot("6a-sign-in-250", app.findOn(QStringLiteral("sign-in-screen"), QStringLiteral("login-id")), {0, 0}))
        return fail("no zoomed sign-in screen");
    click(app.findOn(QStringLiteral("sign-in-screen"), QStringLiteral("login-id")));
    type(&app.window, QStringLiteral("priya.sharma@example.com"));
    click(app.findOn(QStringLiteral("sign-in-screen"), QStringLiteral("login-pass")));
    type(&app.window, QStringLiteral("talvor123"));
    click(app.findOn(QStringLiteral("sign-in-screen"), QStringLiteral("login-go")));
    if (!waitUntil([&] { return !app.find(QStringLiteral("sign-in-screen")) && app.settled(); }))
        return fail("sign-in did not finish");
    click(app.findOn(QStringLiteral("product-screen"), QStringLiteral("wish")));
    QTest::qWait(800);
    // The notice a product page opened from the shop home leaves: it waits with its action and close button.
    Notices::instance()->show(QStringLiteral("Added to the cart"), QStringLiteral("Cart"), kOpenCartAction, true);
    if (!tour.shot("6b-notice"))
        return fail("no notice screenshot");
    click(app.find(QStringLiteral("snack-close")));

    Navigator::instance()->pop();
    Navigator::instance()->pop();
    if (!tour.shown(QStringLiteral("home-shell"), QStringLiteral("tab-cart")))
        return fail("no way back to the shell");
    click(app.findOn(QStringLiteral("home-shell"), QStringLiteral("tab-cart")));
    if (!tour.shown(QStringLiteral("cart-screen"), QStringLiteral("checkout")) || !tour.shot("7-cart"))
        return fail("no cart");

    Navigator::instance()->push(QStringLiteral("WishlistScreen"));
    if (!waitUntil([&] { return hasDelegates(app.find(QStringLiteral("wishlist-grid"))) && app.settled(); }) ||
        !tour.shot("8-wishlist"))
        return fail("no wishlist");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: talvor-look-tour BASE STORE LANG OUTDIR\n");
        return 2;
    }
    return runTour(args[1], args[2], args[3], args[4]);
}
