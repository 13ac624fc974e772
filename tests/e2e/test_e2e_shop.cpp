/*
 * Drives the real app through one purchase against a real local server and checks each important
 * result from outside with a separate HTTP client. The server's own search decides which product
 * to buy, and its id is then followed through the results, the cart and the checkout page. The
 * app's token links the two sides: once the sign-in has set it, the plain client can read the same
 * cart. The steps build on each other, so their order matters, and the platform must be running
 * before the app is started with its address.
 */
#include "api/api.h"
#include "app_entry.h"
#include "await_task.h"
#include "data/money.h"
#include "host_window.h"
#include "local_platform.h"
#include "shop_world.h"
#include "test_env.h"
#include "widgets/notices.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLibrary>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <memory>

namespace {

const QString kStore = QStringLiteral("annapoorna-fresh");

// False for null, so a lookup that finds nothing can be polled until the item appears; a disabled
// control counts as not shown.
bool shown(QQuickItem *item) { return item && item->isVisible() && item->isEnabled(); }

struct Reply
{
    int status = 0;
    QByteArray body;
    // Kept beside the status because a transfer can break off after a good status has arrived. It
    // also reads NoError in the default Reply given on a timeout, where the status of 0 tells the
    // failure.
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
};

// A plain HTTP client beside the app's own, to see what the server holds.
Reply fetch(QNetworkAccessManager &client, const QUrl &url, const std::optional<QString> &token = std::nullopt)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    // Shorter than the 15-second wait below, so a stalled request normally ends by itself and is
    // reported with its error.
    request.setTransferTimeout(10000);
    // Without a token no header is sent and the server sees a visitor who is not signed in.
    if (token)
        request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    std::unique_ptr<QNetworkReply> reply(client.get(request));
    QSignalSpy done(reply.get(), &QNetworkReply::finished);
    if (!reply->isFinished() && !done.wait(15000))
        return {};
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(), reply->error()};
}

// A body that is not a JSON object gives an empty one, so later lookups yield 0 or empty values
// and the checks on them fail.
QJsonObject json(const Reply &reply) { return QJsonDocument::fromJson(reply.body).object(); }

} // namespace

class TestE2eShop : public QObject
{
    Q_OBJECT

    QTemporaryDir m_data;
    // Destroyed before the folder declared above it, which holds its data.
    LocalPlatform m_platform;
    QString m_base;
    TalvorAppStart m_start = nullptr;

private slots:
    void initTestCase()
    {
        // The test's window may close without ending the application's event loop.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        QVERIFY(m_data.isValid());
        m_base = m_platform.start(m_data.filePath("data"));
        // A start that failed is caught here, before any test would wait for a server that is not
        // there.
        QVERIFY(m_base.startsWith("http://127.0.0.1:"));

        m_start = loadAppStart();
        QVERIFY(m_start);
    }

    void cleanupTestCase()
    {
        m_platform.stop();
    }

    void chooseSearchSignInAddAndCheckOut()
    {
        TestEnv env;
        // Has its own cookies and never signs in, so what it reads cannot come from the app's
        // state.
        QNetworkAccessManager plain;

        // What to buy: the server's first search hit that is in stock and has no options.
        QUrl search(m_base + "/api/v1/shop/products");
        search.setQuery("store=" + kStore + "&q=rice");
        const Reply hits = fetch(plain, search);
        QCOMPARE(hits.status, 200);
        qint64 productId = 0;
        QString productName;
        for (const QJsonValue &p : json(hits).value("products").toArray()) {
            const QJsonObject summary = p.toObject();
            // A product with options would need a choice before it could be added, which this walk
            // does not make.
            if (summary.value("stock").toObject().value("ok").toBool() && summary.value("options").toInt() == 0) {
                productId = summary.value("id").toInteger();
                productName = summary.value("name").toString();
                break;
            }
        }
        // The id is still 0 when no hit qualifies; stopping here gives a clear message instead of
        // a long wait for a card that cannot appear.
        QVERIFY2(productId > 0, "no plain in-stock rice in the demo catalogue");

        HostWindow window;
        QVERIFY(window.create("TALVOR Shop", QPoint(10, 10), QSize(1280, 720)));
        const QByteArray base = m_base.toUtf8();
        const char *args[] = {"--base-url", base.constData()};
        QCOMPARE(m_start(&window, 2, args), 0);
        QTRY_VERIFY(window.rootObject());
        QQuickItem *root = window.contentItem();
        QQuickItem *stack = findItem(root, "screen-stack");
        QVERIFY(stack);
        // Covers page changes only; open requests are awaited separately, through pending(), where
        // they matter.
        const auto settled = [stack] { return !stack->property("busy").toBool(); };
        const auto on = [root](const QString &screen, const QString &name) {
            return findItem(findItem(root, screen), name);
        };

        // Store chooser: the real list from the server.
        QTRY_VERIFY_WITH_TIMEOUT(shown(on("stores-screen", "store-" + kStore)), 10000);
        QTRY_VERIFY(settled());
        QVERIFY(click(on("stores-screen", "store-" + kStore)));
        QTRY_VERIFY_WITH_TIMEOUT(shown(findItem(root, "home-shell")), 10000);
        QTRY_VERIFY(settled());
        // This pointer is used until the end of the test, which works because the shell stays
        // alive under the pages opened over it.
        QQuickItem *cartTab = on("home-shell", "tab-cart");
        QVERIFY(cartTab);
        QCOMPARE(cartTab->property("badge").toInt(), 0); // not signed in: no cart

        // Search.
        QTRY_VERIFY_WITH_TIMEOUT(click(on("home-shell", "top-search")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(shown(on("products-screen", "search-field")), 10000);
        QTRY_VERIFY(settled());
        QVERIFY(click(on("products-screen", "search-field")));
        type(&window, "rice");
        // Cards are named by product id, so for id 7 the item is "product-7". The search starts
        // from the typing alone, without Return.
        const QString card = "product-" + QString::number(productId);
        QTRY_VERIFY_WITH_TIMEOUT(shown(on("products-screen", card)), 10000);

        // The product from the results.
        QVERIFY(click(on("products-screen", card)));
        QTRY_VERIFY_WITH_TIMEOUT(shown(on("product-screen", "add-to-cart")), 10000);
        QTRY_VERIFY(settled());
        QTRY_COMPARE_WITH_TIMEOUT(Api::instance()->pending(), 0, 10000);

        // Adding asks for an account first; after the sign-in the add goes on by itself.
        QSignalSpy notices(Notices::instance(), &Notices::shown);
        QVERIFY(click(on("product-screen", "add-to-cart")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(on("sign-in-screen", "login-go")), 10000);
        QTRY_VERIFY(settled());
        QVERIFY(click(on("sign-in-screen", "login-id")));
        type(&window, "priya.sharma@example.com");
        QVERIFY(click(on("sign-in-screen", "login-pass")));
        type(&window, "talvor123");
        QVERIFY(click(on("sign-in-screen", "login-go")));
        QTRY_VERIFY_WITH_TIMEOUT(!findItem(root, "sign-in-screen"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!notices.isEmpty(), 10000);
        QCOMPARE(notices.at(0).at(0).toString(), "Added to the cart");
        // The token must be there now, because the cart request below is made with it.
        QVERIFY(Api::instance()->token());

        // The server's cart is the one the app shows.
        const Reply cartReply = fetch(plain, QUrl(m_base + "/api/v1/shop/cart"), Api::instance()->token());
        QCOMPARE(cartReply.status, 200);
        const QJsonObject serverCart = json(cartReply).value("cart").toObject();
        const QJsonArray lines = serverCart.value("lines").toArray();
        QVERIFY(!lines.isEmpty());
        // The last line is taken as the one just added, so lines already in the cart would not
        // disturb the check.
        QCOMPARE(lines.last().toObject().value("product").toObject().value("id").toInteger(), productId);
        QCOMPARE(lines.last().toObject().value("qty").toDouble(), 1.0);
        // Polled, because the badge may follow the server's answer a little later; it must reach
        // the server's count, whatever that is.
        QTRY_COMPARE_WITH_TIMEOUT(cartTab->property("badge").toInt(), serverCart.value("count").toInt(), 10000);
        if (lines.size() == 1) // the demo account starts with an empty cart
            QCOMPARE(cartTab->property("badge").toInt(), 1);

        // Back to the shell and its Cart tab.
        QTRY_VERIFY(settled());
        QTest::keyClick(&window, Qt::Key_Escape);
        QTRY_VERIFY(!findItem(root, "product-screen") && settled());
        // The search field has the keys again: Esc first clears the search, then goes back.
        QQuickItem *searchField = on("products-screen", "search-field");
        QVERIFY(searchField);
        // The next Esc has to reach the field, not the page: sent before the focus is back, it
        // might leave the page without clearing the search.
        QTRY_VERIFY(searchField->hasActiveFocus());
        QTest::keyClick(&window, Qt::Key_Escape);
        QTRY_COMPARE(searchField->property("text").toString(), "");
        QTest::keyClick(&window, Qt::Key_Escape);
        QTRY_VERIFY(!findItem(root, "products-screen") && settled());
        QVERIFY(click(cartTab));
        QTRY_VERIFY_WITH_TIMEOUT(shown(on("cart-screen", "checkout")), 10000);
        // Both sides go through the same money format, so the texts match only if the amounts do.
        // The check below rules out that two empty totals were compared.
        QCOMPARE(on("cart-screen", "cart-total")->property("text").toString(),
                 money(serverCart.value("total").toDouble()));
        QVERIFY(serverCart.value("total").toDouble() > 0);

        // Checkout's signed link, as the checkout control asks for it, opens the page on the server.
        const QJsonObject link = awaitTask(
            Api::instance()->postJson(QStringLiteral("/api/v1/shop/web-link"), QJsonObject{{"to", "/shop/checkout"}}));
        const QUrl url(link.value("url").toString());
        // The slash ends the port number: without it, a base ending in :8080 would also accept an
        // address on :80801.
        QVERIFY2(url.isValid() && url.toString().startsWith(m_base + "/"), qPrintable(url.toString()));
        QNetworkAccessManager browser; // its own cookie jar, like a browser
        const Reply page = fetch(browser, url);
        QCOMPARE(page.status, 200);
        QCOMPARE(page.error, QNetworkReply::NoError);
        const QString html = QString::fromUtf8(page.body);
        QVERIFY(html.startsWith("<!doctype html>", Qt::CaseInsensitive));
        QVERIFY2(html.contains("<title>Checkout</title>"), qPrintable(html.left(400)));
        // A page that explains a refusal could come with status 200 too, so its phrases are ruled
        // out by name.
        QVERIFY(!html.contains("not valid") && !html.contains("has expired") && !html.contains("open this page again"));
        QVERIFY(!html.contains("Your cart is empty"));
        // The name is escaped as the page would write it, or a name with an ampersand would not be
        // found.
        QVERIFY2(html.contains(productName.toHtmlEscaped()), qPrintable(productName));

        // A tampered link is refused, so the check above is not a page served to anyone.
        QUrlQuery changed(url);
        // Only the target changes; the rest of the signed link is kept. The old value is removed
        // first, since adding alone would leave two.
        changed.removeAllQueryItems("to");
        changed.addQueryItem("to", "/shop/profile/edit");
        QUrl forged = url;
        forged.setQuery(changed);
        // A new client without the cookies of the visit above, so the refusal depends on the link
        // alone.
        QNetworkAccessManager stranger;
        QCOMPARE(fetch(stranger, forged).status, 403);
    }
};

QTEST_MAIN(TestE2eShop)
#include "test_e2e_shop.moc"
