/*
 * Drives a Cart through an Api and a network manager against a FakeServer, and checks the copy the
 * cart holds, the requests it sends and the changed signals it emits. A test registers its replies
 * first, then awaits load or set and compares the copy with the answer. Some tests first put lines
 * in with apply, which needs no server, to show that a failed or refused answer leaves them alone.
 * The token on the Api decides whether load asks at all and whether an answer is still wanted when
 * it arrives.
 */
#include "api/api.h"
#include "data/cart.h"
#include "fake_server.h"

#include "await_task.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

namespace {
// qty is a QJsonValue so that a test can send it as a number or as text, 2 or "2". A variantId of
// 0 leaves the "variant" key out altogether.
QJsonObject line(int productId, QJsonValue qty, int variantId = 0)
{
    QJsonObject product{{"id", productId}, {"name", "Item"}};
    QJsonObject out{{"product", product}, {"qty", qty}};
    if (variantId)
        out.insert("variant", QJsonObject{{"id", variantId}});
    return out;
}

// Wraps the cart as the server's reply does. Cart::apply takes the inner object, so tests that
// seed a cart unwrap it again with value("cart").
QJsonObject cartReply(QJsonArray lines, QJsonValue total, QJsonValue savings)
{
    return QJsonObject{{"cart", QJsonObject{{"lines", lines}, {"total", total}, {"savings", savings}}}};
}

// Drops the error text that set returns, so that set and load both give a Task<> and fit the two
// branches of one conditional. The task keeps raw pointers, so the cart and the api must outlive
// it.
QCoro::Task<> setOnly(Cart *cart, Api *api) { co_await cart->set(api, 1, std::nullopt, 2); }
} // namespace

// Lets the optional be a test data column, for addColumn and QFETCH.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestCart : public QObject
{
    Q_OBJECT

    QNetworkAccessManager m_client;

private slots:
    void loadWhileSignedOutEmptiesWithoutARequest()
    {
        FakeServer server;
        Api api(&m_client, server.base());
        Cart cart;
        cart.apply(cartReply({line(1, 2)}, 10, 0).value("cart").toObject());
        // Created after apply, so the one signal counted below comes from load and not from the
        // seeding.
        QSignalSpy changed(&cart, &Cart::changed);
        awaitTask(cart.load(&api));
        QCOMPARE(cart.count(), 0);
        QCOMPARE(cart.total(), 0.0);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(server.requests.size(), 0);
    }

    void loadReplacesTheCopyAndIgnoresFailures()
    {
        FakeServer server;
        // The first quantity and the total are text, the rest numbers; both forms must be read.
        // count is the number of lines, so quantities 2 and 1 give 2 and not 3.
        server.on("GET", "/api/v1/shop/cart", 200, cartReply({line(1, "2"), line(2, 1)}, "250.50", 20));
        Api api(&m_client, server.base());
        api.setToken(QStringLiteral("t"));
        Cart cart;
        awaitTask(cart.load(&api));
        QCOMPARE(cart.count(), 2);
        QCOMPARE(cart.total(), 250.5);
        QCOMPARE(cart.savings(), 20.0);

        server.on("GET", "/api/v1/shop/cart", 500, QJsonObject{{"error", "Down."}});
        awaitTask(cart.load(&api));
        QCOMPARE(cart.count(), 2);
        // A 200 answer without a "cart" object counts as a failure too, and must not empty the
        // copy.
        server.on("GET", "/api/v1/shop/cart", 200, QJsonObject{{"nothing", 1}});
        awaitTask(cart.load(&api));
        QCOMPARE(cart.count(), 2);
    }

    void setSendsTheQuantityAndTakesTheServersCart()
    {
        FakeServer server;
        server.on("POST", "/api/v1/shop/cart", 200, cartReply({line(7, 2.5, 3)}, 100, 0));
        Api api(&m_client, server.base());
        api.setToken(QStringLiteral("t"));
        Cart cart;
        // nullopt from set means success; otherwise it holds the text to show.
        QCOMPARE(awaitTask(cart.set(&api, 7, 3, 2.5)), std::nullopt);
        QCOMPARE(cart.qtyOf(7), 2.5);
        awaitTask(cart.set(&api, 7, std::nullopt, 0));

        const QList<FakeServer::Request> sent = server.requestsTo("/api/v1/shop/cart");
        QCOMPARE(sent.size(), 2);
        const QJsonObject withVariant = sent[0].json();
        // keys() returns the keys sorted, so the order they were inserted in does not matter. The
        // comparison also proves that nothing else is sent.
        QCOMPARE(withVariant.keys(), (QStringList{"product_id", "qty", "variant_id"}));
        QCOMPARE(withVariant.value("qty").toDouble(), 2.5);
        QCOMPARE(withVariant.value("variant_id").toInt(), 3);
        // Without a variant the key is absent rather than null or 0, while a quantity of 0 is
        // still sent explicitly.
        QVERIFY(!sent[1].json().contains("variant_id"));
        QCOMPARE(sent[1].json().value("qty").toDouble(), 0.0);
    }

    void refusedSetKeepsTheLines()
    {
        FakeServer server;
        server.on("POST", "/api/v1/shop/cart", 404, QJsonObject{{"error", "Product not found."}});
        Api api(&m_client, server.base());
        Cart cart;
        cart.apply(cartReply({line(1, 1)}, 10, 0).value("cart").toObject());
        QCOMPARE(awaitTask(cart.set(&api, 99, std::nullopt, 1)).value_or(""), "Product not found.");
        QCOMPARE(cart.count(), 1);

        // Nothing is expected to listen on this port, so there is no reply to take an error text
        // from and set falls back to the connection text.
        Api unreachable(&m_client, QStringLiteral("http://127.0.0.1:1"));
        QCOMPARE(awaitTask(cart.set(&unreachable, 1, std::nullopt, 1)).value_or(""),
                 "Could not reach TALVOR — check your internet connection.");
    }

    // A cart whose lines are not all objects is a failed answer: load ignores it, set reports the
    // connection text, and the copy stays either way.
    void cartWithLinesOfTheWrongShapeIsAFailure_data()
    {
        QTest::addColumn<QJsonValue>("lines");
        // One good line followed by a number: the whole answer is refused, not just the bad
        // element.
        QTest::newRow("a number among the lines") << QJsonValue(QJsonArray{line(2, 1), 5});
        QTest::newRow("a text line") << QJsonValue(QJsonArray{"7 x rice"});
        QTest::newRow("lines not a list") << QJsonValue(QJsonObject{{"7", 1}});
    }
    void cartWithLinesOfTheWrongShapeIsAFailure()
    {
        QFETCH(QJsonValue, lines);
        // The total of 99 differs from the seeded 10, so an answer applied only in part would show
        // up below.
        const QJsonObject reply{{"cart", QJsonObject{{"lines", lines}, {"total", 99}, {"savings", 0}}}};
        FakeServer server;
        server.on("GET", "/api/v1/shop/cart", 200, reply);
        server.on("POST", "/api/v1/shop/cart", 200, reply);
        Api api(&m_client, server.base());
        api.setToken(QStringLiteral("t"));
        Cart cart;
        cart.apply(cartReply({line(1, 1)}, 10, 0).value("cart").toObject());
        QSignalSpy changed(&cart, &Cart::changed);

        awaitTask(cart.load(&api));
        QCOMPARE(awaitTask(cart.set(&api, 2, std::nullopt, 1)).value_or(""),
                 "Could not reach TALVOR — check your internet connection.");
        QCOMPARE(cart.count(), 1);
        QCOMPARE(cart.total(), 10.0);
        QCOMPARE(changed.size(), 0);
    }

    // A cart answer asked for with one token fills nothing once the token is another or gone (a
    // sign-out, another account, another store): load and set alike.
    void answersForAnotherAccountAreDropped_data()
    {
        QTest::addColumn<bool>("viaSet");
        QTest::addColumn<std::optional<QString>>("tokenMeanwhile");
        // An empty optional stands for no token at all, as after a sign-out.
        QTest::newRow("load, then signed out") << false << std::optional<QString>();
        QTest::newRow("load, then another account") << false << std::optional<QString>("u2");
        QTest::newRow("set, then signed out") << true << std::optional<QString>();
        QTest::newRow("set, then another account") << true << std::optional<QString>("u2");
    }
    void answersForAnotherAccountAreDropped()
    {
        QFETCH(bool, viaSet);
        QFETCH(std::optional<QString>, tokenMeanwhile);
        FakeServer server;
        const QByteArray old = QJsonDocument(cartReply({line(1, 2), line(2, 1)}, 90, 0)).toJson(QJsonDocument::Compact);
        server.on("GET", "/api/v1/shop/cart", FakeServer::Reply{200, old, "application/json", 80});
        server.on("POST", "/api/v1/shop/cart", FakeServer::Reply{200, old, "application/json", 80});
        Api api(&m_client, server.base());
        api.setToken(QStringLiteral("t"));
        Cart cart;
        QCoro::Task<> asked = viaSet ? setOnly(&cart, &api) : cart.load(&api);
        // Waits until the request has reached the server, so it was asked for with token "t"
        // before the token changes.
        QTRY_COMPARE(server.requests.size(), 1);
        api.setToken(tokenMeanwhile);
        cart.clear();
        // Set up after clear, so only a signal caused by the late answer would be counted.
        QSignalSpy changed(&cart, &Cart::changed);
        awaitTask(std::move(asked));
        QCOMPARE(cart.count(), 0);
        QCOMPARE(changed.size(), 0);

        // Asked and answered for the same account, the answer is taken.
        api.setToken(QStringLiteral("t3"));
        // The same reply now fills the cart, which proves that it was dropped above because of the
        // token and not because of its content.
        awaitTask(cart.load(&api));
        QCOMPARE(cart.count(), 2);
    }

    void qtyOfTakesTheFirstMatchingLine()
    {
        Cart cart;
        // Product 5 has two lines with different variants: qtyOf gives 2, the first line's
        // quantity, not 3 and not the sum 5. An unknown product gives 0.
        cart.apply(cartReply({line(5, 2, 1), line(5, 3, 2), line(6, "1.25")}, 0, 0).value("cart").toObject());
        QCOMPARE(cart.qtyOf(5), 2.0);
        QCOMPARE(cart.qtyOf(6), 1.25);
        QCOMPARE(cart.qtyOf(42), 0.0);
    }
};

QTEST_GUILESS_MAIN(TestCart)
#include "test_cart.moc"
