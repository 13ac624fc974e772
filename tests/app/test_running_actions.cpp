// Actions that change something on the server: a second press while the first one's answer is on
// its way sends nothing, and the action is free again once its answer came, good or bad.
#include "await_task.h"
#include "i18n/i18n.h"
#include "screens/account_screen.h"
#include "screens/cart_screen.h"
#include "screens/orders_screen.h"
#include "screens/pages_screen.h"
#include "screens/product_screen.h"
#include "screens/return_screen.h"
#include "screens/subscriptions_screen.h"
#include "screens/vehicles_screen.h"
#include "shop_world.h"

#include <QJsonArray>
#include <QPointer>
#include <QTest>
#include <functional>
#include <memory>

namespace {

// Makes a screen's state as a child of `owner`, ready for the action, and gives back one press of it.
using Opener = std::function<std::function<void()>(QObject *owner, ShopWorld &world)>;

// A world with store veg open and Asha signed in, so that a state made in it can run actions meant
// for a customer with an account.
struct World : ShopWorld
{
    World()
    {
        awaitTask(session.openStore(QJsonObject{{"slug", "veg"}, {"name", "Veg Basket"}}));
        server.on("POST", "/api/v1/shop/login", 200,
                  QJsonObject{{"token", "tok"}, {"me", QJsonObject{{"id", 1}, {"name", "Asha"}}}});
        // nullopt is a sign-in without an error message. On a failure QCOMPARE returns from the
        // constructor, which skips the settle() below.
        QCOMPARE(awaitTask(session.signIn("asha", "pw")), std::nullopt);
        settle();
    }
    // Runs before ShopWorld's own members are destroyed, so replies still on their way arrive
    // while the server and api exist.
    ~World() { settle(); }

    // Counts only the POSTs, since a path can be read as well: the return row loads its items with
    // GET from the path it posts to.
    qsizetype posts(const QString &path) const
    {
        qsizetype n = 0;
        for (const FakeServer::Request &request : server.requestsTo(path))
            n += request.method == u"POST";
        return n;
    }
};

// The state belongs to `owner` and goes with it, which the test uses to delete a state in the
// middle of a request.
template <typename State> State *make(QObject *owner) { return new State(owner); }

// Builds an Opener for order actions. The state is made only when the test runs the Opener, not
// while the table is filled. The press holds a plain pointer to the state, so it mustn't be called
// once `owner` is gone.
Opener order(std::function<void(OrderScreenState *)> press)
{
    return [press](QObject *owner, ShopWorld &) -> std::function<void()> {
        auto *state = make<OrderScreenState>(owner);
        state->setNumber("AF7");
        return [state, press] { press(state); };
    };
}

Opener vehicles(std::function<void(VehiclesScreenState *)> press)
{
    return [press](QObject *owner, ShopWorld &) -> std::function<void()> {
        auto *state = make<VehiclesScreenState>(owner);
        // verify() takes no arguments, so the code has to be in the state before the press.
        state->takeCode("482913");
        return [state, press] { press(state); };
    };
}

Opener product(std::function<void(ProductScreenState *)> press)
{
    return [press](QObject *owner, ShopWorld &world) -> std::function<void()> {
        // The answer is in place before setProductId(), so the state finds the product whenever it
        // asks for it.
        world.server.on("GET", "/api/v1/shop/product/5", 200,
                        QJsonObject{{"id", 5}, {"name", "Atta"}, {"price", 100}, {"stock", 4}, {"wished", false}});
        auto *state = make<ProductScreenState>(owner);
        state->setProductId(5);
        return [state, press] { press(state); };
    };
}

Opener subscriptions(std::function<void(SubscriptionsScreenState *)> press)
{
    return [press](QObject *owner, ShopWorld &) -> std::function<void()> {
        auto *state = make<SubscriptionsScreenState>(owner);
        return [state, press] { press(state); };
    };
}

} // namespace

// Lets an Opener be stored in a QVariant, which is how QtTest carries table cells to QFETCH.
Q_DECLARE_METATYPE(Opener)

class TestRunningActions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initI18n(); }

    void aSecondPressWhileTheAnswerIsOnItsWaySendsNothing_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Opener>("open");

        QTest::newRow("buy again") << "/api/v1/shop/orders/AF7/reorder" << order([](auto *s) { s->again(); });
        QTest::newRow("cancel order") << "/api/v1/shop/orders/AF7/cancel" << order([](auto *s) { s->cancel(""); });
        QTest::newRow("send me a code") << "/api/v1/shop/vehicles/otp" << vehicles([](auto *s) { s->sendCode(); });
        QTest::newRow("verify") << "/api/v1/shop/vehicles/otp/verify" << vehicles([](auto *s) { s->verify(); });
        QTest::newRow("add by link")
            << "/api/v1/shop/vehicles/link" << vehicles([](auto *s) { s->addLink("https://x.example/card/K7QM4XPA2D"); });
        QTest::newRow("claim") << "/api/v1/shop/vehicles/claim" << vehicles([](auto *s) { s->claim("MH12RT7319"); });
        QTest::newRow("share") << "/api/v1/shop/vehicles/share" << vehicles([](auto *s) { s->shareWith("MH12", "torque"); });
        QTest::newRow("stop sharing") << "/api/v1/shop/vehicles/revoke" << vehicles([](auto *s) { s->stopSharing(9); });
        QTest::newRow("remove vehicle") << "/api/v1/shop/vehicles/remove" << vehicles([](auto *s) { s->remove("MH12"); });
        QTest::newRow("renew") << "/api/v1/shop/subscriptions/7/renew" << subscriptions([](auto *s) { s->renew("7"); });
        QTest::newRow("cancel subscription")
            << "/api/v1/shop/subscriptions/7/cancel" << subscriptions([](auto *s) { s->cancel("7"); });
        QTest::newRow("send a return") << "/api/v1/shop/orders/AF7/return" << Opener([](QObject *owner, ShopWorld &world) {
            const QJsonArray items{QJsonObject{{"item_id", 12}, {"name", "Atta"}, {"qty", 2}}};
            world.server.on("GET", "/api/v1/shop/orders/AF7/return", 200, QJsonObject{{"eligible", true}, {"items", items}});
            auto *state = make<ReturnScreenState>(owner);
            state->setNumber("AF7");
            // more(12) names an item that comes with the loaded answer, so load() has to be
            // settled before it.
            state->load();
            world.settle();
            state->more(12);
            state->setReason("Torn pack");
            return std::function<void()>([state] { state->send(); });
        });
        QTest::newRow("wishlist") << "/api/v1/shop/wishlist" << product([](auto *s) { s->wish(); });
        QTest::newRow("review") << "/api/v1/shop/product/5/review" << product([](auto *s) {
            s->sendReview(5, "Fresh", "Soft rotis");
        });
        QTest::newRow("question") << "/api/v1/shop/product/5/ask" << product([](auto *s) { s->ask("Whole wheat?"); });
        QTest::newRow("back in stock")
            << "/api/v1/shop/product/5/restock" << product([](auto *s) { s->notifyBack("asha@example.in"); });
        QTest::newRow("checkout") << "/api/v1/shop/web-link" << Opener([](QObject *owner, ShopWorld &) {
            auto *state = make<CartScreenState>(owner);
            return std::function<void()>([state] { state->checkout(); });
        });
        QTest::newRow("sign in") << "/api/v1/shop/login" << Opener([](QObject *owner, ShopWorld &) {
            auto *state = make<AccountFormState>(owner);
            // setProperty() on a misspelt name would only add a dynamic property and leave the
            // form empty, so the names must match the state's own.
            state->setProperty("login", "asha");
            state->setProperty("password", "pw");
            return std::function<void()>([state] { state->go(); });
        });
        QTest::newRow("newsletter") << "/api/v1/shop/newsletter" << Opener([](QObject *owner, ShopWorld &) {
            auto *state = make<PagesScreenState>(owner);
            state->setProperty("email", "asha@example.in");
            return std::function<void()>([state] { state->subscribe(); });
        });
    }

    void aSecondPressWhileTheAnswerIsOnItsWaySendsNothing()
    {
        QFETCH(QString, path);
        QFETCH(Opener, open);
        // Declared before `owner`, so on leaving the states are destroyed first, while the server
        // and api still exist.
        World world;
        auto owner = std::make_unique<QObject>();
        const std::function<void()> press = open(owner.get(), world);
        // Opening a state may send requests of its own; they are finished and forgotten so that
        // counting starts at zero.
        world.settle();
        world.server.requests.clear();

        // Held answers, a good one then a refusal: each time the second press sends nothing, and
        // once the answer came the action can run again.
        const QList<int> statuses{200, 409};
        for (int round = 0; round < statuses.size(); ++round) {
            // The last value holds the answer back for 300 ms, which leaves time for the second
            // press.
            world.server.on("POST", path, FakeServer::Reply{statuses[round], "{}", "application/json", 300});
            press();
            // Round 0 expects 1 POST and round 1 expects 2. Reaching 2 also shows that the 200 of
            // round 0 freed the action.
            QTRY_COMPARE(world.posts(path), round + 1);
            QVERIFY(world.api.pending() > 0); // its answer is still held
            press();
            // Waiting before the count gives a wrongly sent second POST time to reach the server.
            world.settle();
            QTest::qWait(20); // any reload the action ends with
            world.settle();
            QCOMPARE(world.posts(path), round + 1);
        }

        // Gone while its answer is on the way: the answer finds nothing to touch.
        press();
        // The two rounds made 2 POSTs; a third shows that the 409 freed the action too.
        QTRY_COMPARE(world.posts(path), 3);
        // QPointer turns null when its object is deleted, so it confirms that the owner, and with
        // it the state, is gone while the reply is held.
        QPointer<QObject> gone = owner.get();
        owner.reset();
        QVERIFY(!gone);
        world.settle();
        QTest::qWait(20);
    }
};

QTEST_MAIN(TestRunningActions)
#include "test_running_actions.moc"
