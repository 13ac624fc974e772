/*
 * Tests the C++ states behind the sign-in form, product page, cart, wishlist and pincode check,
 * without QML or a window. A World holds the shared models with a store open. A test registers
 * replies on its fake server, calls a state as its screen would, lets the event loop run, then
 * compares properties, request bodies and notices. Actions that need an account wait at
 * SignInGate, one shared gate: the state asks by signal, and finish() lets the waiting actions go
 * on or drops them. Notices, the language and the Api instance are shared too, so tests that
 * change them must put them back.
 */
#include "api/api.h"
#include "data/cart.h"
#include "data/session.h"
#include "shop_world.h"
#include "i18n/i18n.h"
#include "screens/account_screen.h"
#include "screens/cart_screen.h"
#include "screens/home_shell.h"
#include "screens/navigator.h"
#include "screens/product_screen.h"
#include "screens/wishlist_screen.h"
#include "test_env.h"
#include "widgets/notices.h"

#include "await_task.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

// Also used as the key for t() in the failure test, so it must match the app's own text to the
// letter, dash included.
const QString kUnreachable = QStringLiteral("Could not reach TALVOR — check your internet connection.");
// The leading FF is full opacity. QColor::rgba() includes the alpha, so a constant without it
// would not compare equal.
constexpr QRgb kGreen = 0xFF2BF0A0;
constexpr QRgb kRed = 0xFFFF4D6D;

// The shared models of one run, a store "veg" chosen, against a fake server.
struct World : ShopWorld
{
    World()
    {
        // Awaited, so the store is open before a test makes its first request; paths such as the
        // product's then carry store=veg.
        awaitTask(session.openStore(QJsonObject{{"slug", "veg"}, {"name", "Veg Basket"}}));
    }
    // Runs before the models in the base class are destroyed. finish(false) releases actions still
    // waiting for a sign-in, and settle() lets them come to their end while those models exist.
    // The gate outlives a World, so a waiting action left behind would reach the next test.
    ~World()
    {
        SignInGate::instance()->finish(false);
        settle();
    }

    // Signs in over the server, as the app does, and then forgets the requests made so far. Counts
    // in a test therefore begin after this call, and a product loaded before it no longer shows in
    // requestsTo().
    void signIn()
    {
        server.on("POST", "/api/v1/shop/login", 200,
                  QJsonObject{{"token", "tok"}, {"me", QJsonObject{{"name", "Asha"}, {"email", "asha@example.in"}}}});
        // An empty optional means that the sign-in gave no error message.
        QCOMPARE(awaitTask(session.signIn("asha", "pw")), std::nullopt);
        server.requests.clear();
    }
};

// Quantity and variant id are JSON values so that a test can send a number or a text, such as
// "1.5" or "9". The total is fixed at 60, which agrees with the price of 40 only for a quantity of
// 1.5; tests that show the sum use that one.
QJsonObject cartLine(int productId, QJsonValue qty, QJsonValue variantId = QJsonValue::Null,
                     QJsonValue variant = QJsonValue::Null)
{
    return QJsonObject{{"product", QJsonObject{{"id", productId}, {"name", "Atta"}, {"image", "/img/atta.png"}}},
                       {"variant", variant},
                       {"variant_id", variantId},
                       {"price", "40"},
                       {"qty", qty},
                       {"total", 60}};
}

// Total and savings are given apart from the lines and are not worked out from them, so a test can
// tell whether a state shows the server's sum or adds up its own.
QJsonObject cartDoc(QJsonArray lines, QJsonValue total = 0, QJsonValue savings = 0)
{
    return QJsonObject{{"lines", lines}, {"total", total}, {"savings", savings}};
}

// Numbers come as numbers and as text here, for instance price 120 and mrp "150", so loading this
// product covers both readings. It has two variants, which means nothing can be added until one is
// chosen; tests of a plain add remove them. The empty size and the second review without title or
// body cover the parts a page leaves out.
QJsonObject product()
{
    return QJsonObject{
        {"id", 7},
        {"name", "Basmati rice"},
        {"brand", "Kohinoor"},
        {"size", ""},
        {"category", "Grains"},
        {"rating", "4.5"},
        {"reviews", 12},
        {"price", 120},
        {"mrp", "150"},
        {"stock", QJsonObject{{"ok", true}, {"label", "In stock"}, {"colour", "green"}}},
        {"variants", QJsonArray{QJsonObject{{"id", 5}, {"name", "1 kg"}, {"price", "110.5"}},
                                QJsonObject{{"id", 6}, {"name", "5 kg"}, {"price", 520}}}},
        {"description", "Long grain."},
        {"wished", false},
        {"can_review", true},
        {"my_review", QJsonValue::Null},
        {"reviews_list", QJsonArray{QJsonObject{{"rating", 3}, {"title", "Fine"}, {"body", "Cooks well."}, {"name", "Ravi"}},
                                    QJsonObject{{"rating", 5}, {"name", "Meena"}}}},
        {"questions", QJsonArray{QJsonObject{{"q", "Aged?"}, {"a", "Two years."}}}},
    };
}

QJsonObject productReply(QJsonObject p = product()) { return QJsonObject{{"product", p}}; }

// A product page state loaded with `p`.
std::unique_ptr<ProductScreenState> loadedProduct(World &world, QJsonObject p = product())
{
    // The reply stays registered, so a later load() gets the same product unless the test replaces
    // it. This first load is counted by the server: unless a sign-in clears the list afterwards,
    // one reload makes the count 2.
    world.server.on("GET", "/api/v1/shop/product/7", 200, productReply(p));
    auto state = std::make_unique<ProductScreenState>();
    state->setProductId(7);
    state->load();
    world.settle();
    return state;
}

// Answers the sign-in screen that `state` asks for: signs in (or not) and reports, as the screen would.
void answerSignIn(World &world, ProductScreenState *state, bool signIn)
{
    // Single shot, because a test may call this twice with different answers. If the first
    // connection stayed, a refusal and a sign-in would both answer the second request.
    QObject::connect(
        state, &ProductScreenState::signInRequested, &world.server,
        [&world, signIn] {
            // The signal is emitted from inside add() or wish(). Answering from the event loop
            // lets that call return and wait at the gate before finish() is called.
            QTimer::singleShot(0, &world.server, [&world, signIn] {
                if (signIn)
                    world.signIn();
                // Comes after the sign-in, so the action that goes on finds the session signed in.
                SignInGate::instance()->finish(signIn);
            });
        },
        Qt::SingleShotConnection);
}

// Argument 0 of Notices::shown is the text. Other tests also read the action's label at 1, the
// notice's id at 2 and whether it stays at 3.
QStringList texts(const QSignalSpy &shown)
{
    QStringList out;
    for (const QList<QVariant> &args : shown)
        out.append(args.at(0).toString());
    return out;
}

} // namespace

class TestBuyFlow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initI18n(); }
    // Runs after each test, even one that stopped at a failed check, so a switch to "hi" does not
    // carry over into the next.
    void cleanup()
    {
        TestEnv env;
        setLang("en");
    }

    // Sign-in and registration form

    void formShowsTheServersAnswerThenSignsInAndLoadsTheCart()
    {
        World world;
        world.server.on("POST", "/api/v1/shop/login", 401, QJsonObject{{"error", "Wrong password."}});
        world.server.on("GET", "/api/v1/shop/cart", 200, QJsonObject{{"cart", cartDoc({cartLine(1, 2)})}});
        AccountFormState form;
        QSignalSpy done(&form, &AccountFormState::done);
        // The spaces show the difference between the fields: the login is sent trimmed as "asha",
        // while the password goes out as typed, since spaces can be part of it.
        form.setProperty("login", " asha ");
        form.setProperty("password", " pw ");
        form.go();
        // Busy is set within go() itself, before the event loop runs, so the form can block a
        // second press at once.
        QVERIFY(form.busy());
        QCOMPARE(form.error(), "");
        QTRY_VERIFY(!form.busy());
        QCOMPARE(form.error(), "Wrong password.");
        QCOMPARE(done.size(), 0);
        // A refused login must not load a cart.
        QCOMPARE(world.server.requestsTo("/api/v1/shop/cart").size(), 0);
        const QJsonObject sent = world.server.requestsTo("/api/v1/shop/login").at(0).json();
        QCOMPARE(sent.value("login"), "asha");
        QCOMPARE(sent.value("password"), " pw ");

        world.server.on("POST", "/api/v1/shop/login", 200,
                        QJsonObject{{"token", "tok"}, {"me", QJsonObject{{"name", "Asha"}}}});
        form.go();
        QTRY_COMPARE(done.size(), 1);
        QCOMPARE(form.error(), "");
        QVERIFY(world.session.signedIn());
        // The cart's one line has a quantity of 2, so count() counts lines and not pieces. It is
        // awaited separately because the form reports done without waiting for the cart.
        QTRY_COMPARE(world.cart.count(), 1);
    }

    void createModeRegistersWithTheFieldsTypedAndKeepsThemAcrossSwitches()
    {
        World world;
        world.server.on("POST", "/api/v1/shop/login", 422, QJsonObject{{"error", "Enter your email or mobile."}});
        world.server.on("POST", "/api/v1/shop/register", 200,
                        QJsonObject{{"token", "tok"}, {"me", QJsonObject{{"name", "Asha"}}}});
        AccountFormState form;
        QSignalSpy done(&form, &AccountFormState::done);
        form.setProperty("password", "secret");
        form.go();
        QTRY_COMPARE(form.error(), "Enter your email or mobile.");
        QCOMPARE(world.server.requestsTo("/api/v1/shop/login").at(0).json().value("login"), ""); // empty still sent

        // Switching clears the error of the other mode but keeps what was typed, so the password
        // need not be entered again.
        form.switchMode();
        QVERIFY(form.createMode());
        QCOMPARE(form.error(), "");
        QCOMPARE(form.property("password").toString(), "secret");
        form.setProperty("name", "Asha Rao");
        form.setProperty("phone", "98450 12345");
        form.go();
        QTRY_COMPARE(done.size(), 1);
        const QJsonObject sent = world.server.requestsTo("/api/v1/shop/register").at(0).json();
        // QJsonObject keeps its keys sorted, so the list is alphabetical whatever the order of
        // filling. The email was left blank and is still sent, as an empty string and not as null.
        QCOMPARE(sent.keys(), (QStringList{"email", "name", "password", "phone", "store"}));
        QVERIFY(sent.value("email").isString());
        QCOMPARE(sent.value("email"), "");
        QCOMPARE(sent.value("password"), "secret");
        QCOMPARE(sent.value("store"), "veg");
        form.switchMode();
        QVERIFY(!form.createMode());
    }

    void oneSignInScreenAnswersEveryActionWaitingForIt()
    {
        World world;
        QJsonObject p = product();
        // Without variants add() needs no choice first and goes straight to the question of
        // signing in.
        p.remove("variants");
        auto state = loadedProduct(world, p);
        QSignalSpy asked(state.get(), &ProductScreenState::signInRequested);
        state->add();
        state->wish();
        // Both actions wait at the same gate. The second finds it waiting already and does not ask
        // for another sign-in screen.
        QCOMPARE(asked.size(), 1);
        QVERIFY(SignInGate::instance()->waiting());
        world.signIn();
        // These replies have to be registered before finish(true), which lets both actions go on
        // to their requests.
        world.server.on("POST", "/api/v1/shop/cart", 200, QJsonObject{{"cart", cartDoc({cartLine(7, 1)})}});
        world.server.on("POST", "/api/v1/shop/wishlist", 200, QJsonObject{});
        SignInGate::instance()->finish(true);
        SignInGate::instance()->finish(false); // a second report is ignored
        QTRY_COMPARE(world.server.requestsTo("/api/v1/shop/wishlist").size(), 1);
        QTRY_COMPARE(world.server.requestsTo("/api/v1/shop/cart").size(), 1);
        QVERIFY(!SignInGate::instance()->waiting());
    }

    // Product page

    void productLoadsForTheStoreAndKeepsItThroughAFailedReload()
    {
        World world;
        auto state = loadedProduct(world);
        const FakeServer::Request sent = world.server.requestsTo("/api/v1/shop/product/7").at(0);
        QCOMPARE(sent.rawQuery, "store=veg");
        QVERIFY(state->hasProduct());
        QCOMPARE(state->name(), "Basmati rice");

        // A failed reload must not empty a page that already shows a product.
        world.server.on("GET", "/api/v1/shop/product/7", 500, QJsonObject{{"error", "Down."}});
        state->load();
        world.settle();
        QVERIFY(state->hasProduct());
        QCOMPARE(state->name(), "Basmati rice");
    }

    void productFirstLoadFailure_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("error");
        QTest::newRow("server message") << 404 << "en" << "Product not found.";
        QTest::newRow("translated") << 404 << "hi" << "Product not found.";
        // Status 0 is this table's sign for no server at all: the test then points the Api at a
        // closed port in place of registering a usable answer.
        QTest::newRow("no answer") << 0 << "en" << kUnreachable;
        // The reply succeeds but has only an "error" member. Without a product to show, the page
        // treats it like a server it could not reach and does not use that text.
        QTest::newRow("no product member") << 200 << "hi" << kUnreachable;
    }
    void productFirstLoadFailure()
    {
        QFETCH(int, status);
        QFETCH(QString, lang);
        QFETCH(QString, error);
        World world;
        setLang(lang);
        world.server.on("GET", "/api/v1/shop/product/7", status, QJsonObject{{"error", "Product not found."}});
        // Port 1 of the local machine is one where nothing is expected to listen, so the
        // connection is refused quickly and no time-out has to run.
        Api unreachable(&world.client, QStringLiteral("http://127.0.0.1:1"));
        if (!status)
            Api::setInstance(&unreachable);
        ProductScreenState state;
        state.setProductId(7);
        state.load();
        QTRY_VERIFY(!state.error().isEmpty());
        QVERIFY(!state.hasProduct());
        QCOMPARE(state.error(), t(error));
        // Checks that a Hindi text exists. Without this, a missing translation would pass the
        // comparison above, as both sides would be the same English text.
        QCOMPARE(t(error) != error, lang == "hi");
        // Puts the World's Api back before the local one goes out of scope, so the shared instance
        // doesn't point at a destroyed object.
        Api::setInstance(&world.api);
    }

    void productShowsItsFactsPriceStockAndCards()
    {
        World world;
        auto state = loadedProduct(world);
        // The size is empty, so it is left out together with its separator: two parts and a single
        // dot.
        QCOMPARE(state->facts(), "Kohinoor · Grains");
        QCOMPARE(state->ratingLine(), "★ 4.5 (12)");
        QCOMPARE(state->price(), 120.0);
        QCOMPARE(state->mrp(), 150.0);
        QCOMPARE(state->stockColour().rgba(), kGreen);
        // An amount with a fraction gets two decimals, "110.5" becoming ₹110.50, while whole
        // amounts such as ₹280 in the cart test have none.
        QCOMPARE(state->variants().at(0).toMap().value("label"), "1 kg · ₹110.50");
        QVERIFY(state->needsVariant());
        QVERIFY(!state->canAdd());

        // Once a variant is chosen its price takes the place of the product's own, 110.5 for 120,
        // and the choice also clears needsVariant, which had held canAdd back.
        state->chooseVariant(5);
        QCOMPARE(state->price(), 110.5);
        QVERIFY(state->canAdd());

        const QVariantList reviews = state->reviews();
        // The rating is drawn as five stars, 3 filled and 2 empty, then two spaces and the title.
        // The second review has no title, so its line ends in those two spaces.
        QCOMPARE(reviews.at(0).toMap().value("title"), "★★★☆☆  Fine");
        // The body and the name stand on separate lines. Without a body the name comes first, with
        // no empty line above it.
        QCOMPARE(reviews.at(0).toMap().value("subtitle"), "Cooks well.\n— Ravi");
        QCOMPARE(reviews.at(1).toMap().value("title"), "★★★★★  ");
        QCOMPARE(reviews.at(1).toMap().value("subtitle"), "— Meena");
        const QVariantMap question = state->questions().at(0).toMap();
        QCOMPARE(question.value("title"), "Q: Aged?");
        QCOMPARE(question.value("subtitle"), "A: Two years.");
    }

    void productAddButtonState_data()
    {
        QTest::addColumn<QJsonValue>("stock");
        QTest::addColumn<bool>("withVariants");
        QTest::addColumn<bool>("inStock");
        QTest::addColumn<bool>("needsVariant");
        QTest::addColumn<QRgb>("colour");
        const QJsonValue out = QJsonObject{{"ok", false}, {"label", "Out of stock"}, {"colour", "red"}};
        // needsVariant does not look at the stock: a product that is sold out still has its
        // variants to choose from.
        QTest::newRow("out of stock with variants") << out << true << false << true << kRed;
        QTest::newRow("out of stock") << out << false << false << false << kRed;
        QTest::newRow("no stock member") << QJsonValue() << false << false << false << kGreen;
        // Only the JSON value true counts as in stock, so the text "true" leaves the button off.
        // The colour is read independently of that flag.
        QTest::newRow("ok as text") << QJsonValue(QJsonObject{{"ok", "true"}, {"colour", "indigo"}}) << false << false
                                    << false << QRgb(0xFFA78BFA);
        QTest::newRow("few left") << QJsonValue(QJsonObject{{"ok", true}, {"colour", "orange"}}) << false << true << false
                                  << QRgb(0xFFFFB23F);
    }
    void productAddButtonState()
    {
        QFETCH(QJsonValue, stock);
        QFETCH(bool, withVariants);
        QFETCH(bool, inStock);
        QFETCH(bool, needsVariant);
        QFETCH(QRgb, colour);
        World world;
        QJsonObject p = product();
        if (stock.isUndefined())
            p.remove("stock");
        else
            p.insert("stock", stock);
        if (!withVariants)
            p.remove("variants");
        auto state = loadedProduct(world, p);
        QCOMPARE(state->inStock(), inStock);
        QCOMPARE(state->needsVariant(), needsVariant);
        // Two conditions must hold for adding: the product is in stock and no choice of variant is
        // outstanding. The "few left" row is the one in this table that meets both.
        QCOMPARE(state->canAdd(), inStock && !needsVariant);
        QCOMPARE(state->stockColour().rgba(), colour);
    }

    void productRatingLineNeedsAPositiveRating_data()
    {
        QTest::addColumn<QJsonValue>("rating");
        QTest::newRow("zero") << QJsonValue(0);
        QTest::newRow("absent") << QJsonValue();
        // Being text is not what empties the line, since "4.5" in product() is text as well; it is
        // that no number can be read from it.
        QTest::newRow("not a number") << QJsonValue("good");
    }
    void productRatingLineNeedsAPositiveRating()
    {
        QFETCH(QJsonValue, rating);
        World world;
        QJsonObject p = product();
        if (rating.isUndefined())
            p.remove("rating");
        else
            p.insert("rating", rating);
        QCOMPARE(loadedProduct(world, p)->ratingLine(), "");
    }

    void addingSendsTheCartQuantityPlusTheChosenOne()
    {
        World world;
        world.signIn();
        // The cart holds 3 of product 7 as variant 6, while 2 of variant 5 are added. The request
        // below still says 5, because the quantity already held is looked up by product, whatever
        // its variant.
        world.cart.apply(cartDoc({cartLine(7, 3, 6, "5 kg")}));
        world.server.on("POST", "/api/v1/shop/cart", 200, QJsonObject{{"cart", cartDoc({cartLine(7, 5, 5, "1 kg")})}});
        auto state = loadedProduct(world);
        QSignalSpy shown(Notices::instance(), &Notices::shown);
        state->chooseVariant(5);
        state->less(); // already at 1
        state->more();
        QCOMPARE(state->qty(), 2);
        state->add();
        // Busy is set before add() returns and switches canAdd() off, so a second tap cannot send
        // the same addition again.
        QVERIFY(state->busy());
        QVERIFY(!state->canAdd());
        QTRY_COMPARE(shown.size(), 1);
        QVERIFY(!state->busy());
        QCOMPARE(state->qty(), 2); // not reset

        const FakeServer::Request sent = world.server.requestsTo("/api/v1/shop/cart").at(0);
        // The body is compact JSON with sorted keys, so it can be compared byte for byte.
        QCOMPARE(sent.body, R"({"product_id":7,"qty":5,"variant_id":5})");
        QCOMPARE(shown.at(0).at(0).toString(), "Added to the cart");
        QCOMPARE(shown.at(0).at(1).toString(), ""); // opened without a way to the Cart tab
        // The reply's cart has replaced the old one: the 5 comes from the server's line and not
        // from a sum made here.
        QCOMPARE(world.cart.qtyOf(7), 5.0);
    }

    void addedNoticeOffersTheCartWhenThePageHasAWayThere()
    {
        World world;
        world.signIn();
        world.server.on("POST", "/api/v1/shop/cart", 200, QJsonObject{{"cart", cartDoc({cartLine(7, 1)})}});
        QJsonObject p = product();
        p.remove("variants");
        auto state = loadedProduct(world, p);
        state->setWithCartAction(true);
        QSignalSpy shown(Notices::instance(), &Notices::shown);
        state->add();
        QTRY_COMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).at(1).toString(), "Cart");
        QVERIFY(shown.at(0).at(3).toBool()); // stays until used or dismissed
        // A product without variants sends no variant_id member at all, where a null might have
        // been expected.
        QCOMPARE(world.server.requestsTo("/api/v1/shop/cart").at(0).body, R"({"product_id":7,"qty":1})");

        // The action still works once the page that showed it is closed: the shell answers it.
        HomeShellState shell;
        QSignalSpy home(Navigator::instance(), &Navigator::homeRequested);
        state.reset();
        // An id that is not the cart notice's must leave the tab as it is; the shell acts on the
        // id and not on just any notice being tapped.
        Notices::instance()->actionTriggered("some-other-notice");
        QCOMPARE(shell.tab(), 0);
        // The id is taken from the notice as shown. The product state is gone by now, so the
        // change to tab 1 and the request for the home screen can come only from the shell.
        Notices::instance()->actionTriggered(shown.at(0).at(2).toString());
        QCOMPARE(shell.tab(), 1);
        QCOMPARE(home.size(), 1);
    }

    void refusedAddShowsTheServersText()
    {
        World world;
        world.signIn();
        world.server.on("POST", "/api/v1/shop/cart", 422, QJsonObject{{"error", "Only 2 left"}});
        QJsonObject p = product();
        p.remove("variants");
        auto state = loadedProduct(world, p);
        // Switched after the product was loaded, since the server's text is translated at the time
        // the notice is shown.
        setLang("hi");
        QSignalSpy shown(Notices::instance(), &Notices::shown);
        state->add();
        QTRY_COMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).at(0).toString(), t("Only 2 left"));
        // Shows that the translation differs, so the comparison above cannot pass on untranslated
        // text.
        QVERIFY(t("Only 2 left") != "Only 2 left");
        QVERIFY(!state->busy());
        QCOMPARE(world.cart.count(), 0);
    }

    void addingWhileSignedOutGoesOnOnlyAfterASignIn()
    {
        World world;
        world.server.on("POST", "/api/v1/shop/cart", 200, QJsonObject{{"cart", cartDoc({cartLine(7, 1)})}});
        world.server.on("GET", "/api/v1/shop/cart", 200, QJsonObject{{"cart", cartDoc({})}});
        QJsonObject p = product();
        p.remove("variants");
        auto state = loadedProduct(world, p);
        QSignalSpy shown(Notices::instance(), &Notices::shown);

        answerSignIn(world, state.get(), false);
        state->add();
        // The gate stops waiting once the refusal has been reported. settle() then gives a
        // mistaken request time to appear before the counts of 0 are checked.
        QTRY_VERIFY(!SignInGate::instance()->waiting());
        world.settle();
        QCOMPARE(world.server.requestsTo("/api/v1/shop/cart").size(), 0);
        QCOMPARE(shown.size(), 0);

        // The refusal above was connected for one use, so the second attempt needs an answer of
        // its own.
        answerSignIn(world, state.get(), true);
        state->add();
        QTRY_COMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).at(0).toString(), "Added to the cart");
        QCOMPARE(world.server.requestsTo("/api/v1/shop/cart").size(), 1);
        QCOMPARE(world.server.requestsTo("/api/v1/shop/product/7").size(), 0); // no reload after this sign-in
    }

    // The sign-in form loads the account's cart without waiting; the add must build on that cart.
    void addingRightAfterASignInBuildsOnTheAccountsCart()
    {
        World world;
        world.server.on("POST", "/api/v1/shop/login", 200,
                        QJsonObject{{"token", "tok"}, {"me", QJsonObject{{"name", "Asha"}}}});
        FakeServer::Reply slowCart;
        slowCart.body = QJsonDocument(QJsonObject{{"cart", cartDoc({cartLine(7, 3)})}}).toJson();
        // The delay keeps the account's cart on its way when the sign-in is reported. An add that
        // did not wait for it would find 0 held and send 2 instead of 5.
        slowCart.delayMs = 150;
        world.server.on("GET", "/api/v1/shop/cart", slowCart);
        world.server.on("POST", "/api/v1/shop/cart", 200, QJsonObject{{"cart", cartDoc({cartLine(7, 5)})}});
        QJsonObject p = product();
        p.remove("variants");
        auto state = loadedProduct(world, p);

        AccountFormState form;
        // The form and the product page are wired as the app's screens would be: the page asks,
        // the form signs in, and its done signal opens the gate.
        QObject::connect(&form, &AccountFormState::done, [] { SignInGate::instance()->finish(true); });
        QObject::connect(state.get(), &ProductScreenState::signInRequested, &form, [&form] {
            form.setProperty("login", "asha");
            form.setProperty("password", "pw");
            form.go();
        });
        state->more(); // 2 to add
        state->add();
        // The form's GET is the first request to this path and the add's POST the second, so the
        // POST is found at index 1.
        QTRY_COMPARE(world.server.requestsTo("/api/v1/shop/cart").size(), 2);
        const FakeServer::Request post = world.server.requestsTo("/api/v1/shop/cart").at(1);
        QCOMPARE(post.method, "POST");
        QCOMPARE(post.json().value("qty").toDouble(), 5.0); // 3 already held + 2
    }

    void wishTogglesTheHeart()
    {
        World world;
        world.signIn();
        world.server.on("POST", "/api/v1/shop/wishlist", 200, QJsonObject{{"ok", true}});
        auto state = loadedProduct(world);
        QSignalSpy shown(Notices::instance(), &Notices::shown);
        state->wish();
        QTRY_COMPARE(shown.size(), 1);
        QVERIFY(state->wished());
        state->wish();
        QTRY_COMPARE(shown.size(), 2);
        QVERIFY(!state->wished());
        QCOMPARE(texts(shown), (QStringList{"Saved to your wishlist", "Removed from your wishlist"}));
        const QList<FakeServer::Request> sent = world.server.requestsTo("/api/v1/shop/wishlist");
        QCOMPARE(sent.at(0).body, R"({"on":true,"product_id":7})");
        QCOMPARE(sent.at(1).body, R"({"on":false,"product_id":7})");

        // The heart is off at this point. A failed request must leave it so, which shows that the
        // state follows the server's answer and not the tap.
        world.server.on("POST", "/api/v1/shop/wishlist", 500, QJsonObject{{"error", "Try later."}});
        state->wish();
        QTRY_COMPARE(shown.size(), 3);
        QCOMPARE(shown.at(2).at(0).toString(), "Try later.");
        QVERIFY(!state->wished());
    }

    void wishWhileSignedOutSignsInAndReloadsFirst()
    {
        World world;
        world.server.on("POST", "/api/v1/shop/wishlist", 200, QJsonObject{});
        world.server.on("GET", "/api/v1/shop/cart", 200, QJsonObject{{"cart", cartDoc({})}});
        auto state = loadedProduct(world);
        QJsonObject wishedAlready = product();
        wishedAlready.insert("wished", true);
        // The page was loaded while signed out, with the heart off. This reply must be in place
        // before wish(), as the reload after the sign-in fetches it. The sign-in clears the
        // earlier requests, so the single product request counted below is that reload.
        world.server.on("GET", "/api/v1/shop/product/7", 200, productReply(wishedAlready));
        QSignalSpy shown(Notices::instance(), &Notices::shown);
        answerSignIn(world, state.get(), true);
        state->wish();
        QTRY_COMPARE(shown.size(), 1);
        // The reload after the sign-in showed the heart already on, so this tap takes it off.
        QCOMPARE(world.server.requestsTo("/api/v1/shop/product/7").size(), 1);
        QCOMPARE(world.server.requestsTo("/api/v1/shop/wishlist").at(0).json().value("on"), false);
        QCOMPARE(shown.at(0).at(0).toString(), "Removed from your wishlist");
    }

    void reviewQuestionAndRestockRequests_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("thanks");
        // The bodies hold trimmed text: run() passes "  Good " and a line break before "Soft.",
        // and neither outer spaces nor breaks are sent. The title and the body go out separately
        // from the rating, which is a number.
        QTest::newRow("review") << "review" << "/api/v1/shop/product/7/review" << ""
                                << QByteArray(R"({"body":"Soft.","rating":4,"title":"Good"})")
                                << "Thank you for your review!";
        QTest::newRow("question") << "ask" << "/api/v1/shop/product/7/ask" << ""
                                  << QByteArray(R"({"question":"Is it aged?"})")
                                  << "Thank you — the store will answer it here.";
        // Only this one of the three requests names the store in its query.
        QTest::newRow("restock") << "restock" << "/api/v1/shop/product/7/restock" << "store=veg"
                                 << QByteArray(R"({"email":"a@b.in"})") << "We'll email you when it's back in stock.";
    }
    void reviewQuestionAndRestockRequests()
    {
        QFETCH(QString, action);
        QFETCH(QString, path);
        QFETCH(QString, query);
        QFETCH(QByteArray, body);
        QFETCH(QString, thanks);
        World world;
        world.signIn();
        world.server.on("POST", path, 200, QJsonObject{});
        auto state = loadedProduct(world);
        QSignalSpy shown(Notices::instance(), &Notices::shown);
        // Kept as a lambda because the same action runs twice, first accepted and then refused.
        auto run = [&] {
            if (action == "review")
                state->sendReview(4, "  Good ", "\nSoft. ");
            else if (action == "ask")
                state->ask(" Is it aged? ");
            else
                state->notifyBack(" a@b.in ");
        };
        run();
        QTRY_COMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).at(0).toString(), thanks);
        const FakeServer::Request sent = world.server.requestsTo(path).at(0);
        QCOMPARE(sent.body, body);
        QCOMPARE(sent.rawQuery, query);
        world.settle();
        // Only a review changes what the page shows, so only it loads the product again.
        QCOMPARE(world.server.requestsTo("/api/v1/shop/product/7").size(), action == "review" ? 2 : 1);

        // This refusal has its text under "detail", where other tests use "error"; the notice must
        // show it from either member.
        world.server.on("POST", path, 403, QJsonObject{{"detail", "Not signed in."}});
        run();
        QTRY_COMPARE(shown.size(), 2);
        QCOMPARE(shown.at(1).at(0).toString(), "Not signed in.");
    }

    void restockEmailComesFromTheAccount()
    {
        World world;
        // A new state without a session to read from gives an empty address. After the sign-in
        // another new state finds the one from the account.
        QCOMPARE(ProductScreenState().myEmail(), "");
        world.signIn();
        QCOMPARE(ProductScreenState().myEmail(), "asha@example.in");
    }

    // Cart tab

    void cartLinesAsShown()
    {
        World world;
        world.signIn();
        // The lines' own totals add up to 3 × 60 = 180, while the cart says 280. The state must
        // show the server's figure, so 280 is expected below.
        world.cart.apply(cartDoc({cartLine(1, 2), cartLine(2, "1.5", 9, "1 kg"), cartLine(3, 1)}, 280, 0));
        CartScreenState state;
        const QVariantList lines = state.lines();
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(0).toMap().value("title"), "Atta");
        QCOMPARE(lines.at(0).toMap().value("qty"), "2");
        QCOMPARE(lines.at(1).toMap().value("title"), "Atta · 1 kg");
        QCOMPARE(lines.at(1).toMap().value("qty"), "1.5");
        // The price arrives as the text "40" and the quantity as "1.5", and both are shown without
        // needless zeros.
        QCOMPARE(lines.at(1).toMap().value("detail"), "₹40 × 1.5 = ₹60");
        QCOMPARE(lines.at(0).toMap().value("atOne"), false);
        QCOMPARE(lines.at(2).toMap().value("atOne"), true);
        QCOMPARE(state.total(), "₹280");
        QVERIFY(!state.hasSavings());

        // The state was made before this change and still shows the new savings, so it reads the
        // shared cart and keeps no copy from its start.
        world.cart.apply(cartDoc({cartLine(1, 2)}, 80, "12.5"));
        QVERIFY(state.hasSavings());
        QCOMPARE(state.savings(), "₹12.50");
    }

    void cartStepsSendTheLineQuantityPlusOrMinusOne_data()
    {
        QTest::addColumn<QJsonObject>("line");
        QTest::addColumn<int>("step");
        QTest::addColumn<QByteArray>("body");
        // 1 - 1 = 0, and a quantity of 0 is still sent: the line is removed by the server's answer
        // and not by the state.
        QTest::newRow("minus at one removes") << cartLine(4, 1, 9, "1 kg") << -1
                                              << QByteArray(R"({"product_id":4,"qty":0,"variant_id":9})");
        // A step is a whole unit even on a fraction: 1.5 - 1 = 0.5. The line's variant id is null,
        // so the body leaves that member out.
        QTest::newRow("fraction") << cartLine(4, "1.5") << -1 << QByteArray(R"({"product_id":4,"qty":0.5})");
        // The variant id comes as the text "9" and is sent back as the number 9.
        QTest::newRow("plus") << cartLine(4, 2, "9") << 1 << QByteArray(R"({"product_id":4,"qty":3,"variant_id":9})");
    }
    void cartStepsSendTheLineQuantityPlusOrMinusOne()
    {
        QFETCH(QJsonObject, line);
        QFETCH(int, step);
        QFETCH(QByteArray, body);
        World world;
        world.signIn();
        world.server.on("POST", "/api/v1/shop/cart", 200, QJsonObject{{"cart", cartDoc({})}});
        world.cart.apply(cartDoc({line}));
        CartScreenState state;
        QSignalSpy shown(Notices::instance(), &Notices::shown);
        QSignalSpy changed(&state, &CartScreenState::changed);
        // The first argument is the line's position in the cart, here the only line.
        state.change(0, step);
        world.settle();
        QCOMPARE(world.server.requestsTo("/api/v1/shop/cart").at(0).body, body);
        // The reply's cart is empty in all three rows, so the lines are gone even after a plus:
        // the answer decides what is shown.
        QCOMPARE(state.lines().size(), 0);
        QVERIFY(changed.size() >= 1);
        QCOMPARE(shown.size(), 0); // nothing on success
    }

    void refusedCartStepShowsTheMessageAndKeepsTheLines()
    {
        World world;
        world.signIn();
        world.server.on("POST", "/api/v1/shop/cart", 409, QJsonObject{{"error", "Only 2 left"}});
        world.cart.apply(cartDoc({cartLine(4, 2)}));
        CartScreenState state;
        QSignalSpy shown(Notices::instance(), &Notices::shown);
        state.change(0, 1);
        QTRY_COMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).at(0).toString(), "Only 2 left");
        // The quantity is not raised ahead of the answer, so after a refusal it still reads 2 and
        // there is nothing to undo.
        QCOMPARE(state.lines().at(0).toMap().value("qty"), "2");
    }

    void cartFollowsTheSession()
    {
        World world;
        CartScreenState state;
        QSignalSpy changed(&state, &CartScreenState::changed);
        QVERIFY(!state.signedIn());
        world.signIn();
        QVERIFY(state.signedIn());
        awaitTask(world.session.signOut());
        QVERIFY(!state.signedIn());
        // One signal for the sign-in and one for the sign-out. The exact count also rules out
        // doubled signals for a single change.
        QCOMPARE(changed.size(), 2);
    }

    void pincodeResult_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("tone");
        // A missing value and null both mean that the server could not say, which is neither a yes
        // nor a no.
        QTest::newRow("missing") << QJsonObject{} << "Delivery is checked at checkout" << "";
        QTest::newRow("null") << QJsonObject{{"serviceable", QJsonValue::Null}} << "Delivery is checked at checkout" << "";
        QTest::newRow("true") << QJsonObject{{"serviceable", true}} << "✓ We deliver here" << "green";
        QTest::newRow("false") << QJsonObject{{"serviceable", false}} << "✗ Not delivering here yet" << "red";
        // A value that is not a boolean is not taken as a yes, so "yes" reads as not delivering.
        // It has no tone, as red is kept for a plain false.
        QTest::newRow("other") << QJsonObject{{"serviceable", "yes"}} << "✗ Not delivering here yet" << "";
    }
    void pincodeResult()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(QString, result);
        QFETCH(QString, tone);
        World world;
        world.server.on("GET", "/api/v1/shop/pincode", 200, reply);
        PincodeCheckState check;
        // The spaces are trimmed before sending. Four digits go out as they are, so the length of
        // the code is left to the server.
        check.setProperty("pincode", " 5600 ");
        check.check();
        world.settle();
        QCOMPARE(check.result(), result);
        QCOMPARE(check.tone(), tone);
        QCOMPARE(world.server.requestsTo("/api/v1/shop/pincode").at(0).rawQuery, "p=5600&store=veg");
    }

    void failedPincodeCheckKeepsThePreviousResult()
    {
        World world;
        world.server.on("GET", "/api/v1/shop/pincode", 200, QJsonObject{{"serviceable", true}});
        PincodeCheckState check;
        check.setProperty("pincode", "560001");
        check.check();
        world.settle();
        // The first result is already on show, and a check that fails must leave both its text and
        // its tone in place.
        world.server.on("GET", "/api/v1/shop/pincode", 500, QJsonObject{{"error", "Down."}});
        check.check();
        world.settle();
        QCOMPARE(check.result(), "✓ We deliver here");
        QCOMPARE(check.tone(), "green");
    }

    // Wishlist

    void wishlistLoadsAndKeepsItsGridThroughAFailedReload()
    {
        World world;
        world.signIn();
        // The session is signed in, yet the server refuses, which leaves the screen with an error
        // and no products. Later steps reuse the same state, so they also show that it recovers.
        world.server.on("GET", "/api/v1/shop/wishlist", 401, QJsonObject{{"error", "Not signed in."}});
        WishlistScreenState state;
        setLang("hi");
        state.load();
        world.settle();
        QVERIFY(!state.hasProducts());
        QCOMPARE(state.error(), t("Not signed in."));
        QVERIFY(t("Not signed in.") != "Not signed in.");

        // Three entries arrive and two remain: the text "junk" is not an object and is dropped,
        // while the one with just an id is kept.
        world.server.on("GET", "/api/v1/shop/wishlist", 200,
                        QJsonObject{{"products", QJsonArray{product(), "junk", QJsonObject{{"id", 9}}}}});
        state.load();
        world.settle();
        QCOMPARE(state.products().size(), 2);
        QCOMPARE(state.products().at(1).toObject().value("id"), 9);

        // The failed reload has no error text either, and the two products must still be there.
        world.server.on("GET", "/api/v1/shop/wishlist", 500, QJsonObject{});
        state.load();
        world.settle();
        QCOMPARE(state.products().size(), 2);
        QCOMPARE(world.server.requestsTo("/api/v1/shop/wishlist").at(0).header("Authorization"), "Bearer tok");
    }

    // Screens closed while their request is under way

    void closedScreensIgnoreLateAnswers()
    {
        World world;
        world.signIn();
        // The delay of 150 ms is far longer than it takes to start the actions and close the
        // screens, so these answers arrive after their states are gone.
        const FakeServer::Reply slowCart{200, QJsonDocument(QJsonObject{{"cart", cartDoc({cartLine(7, 1)})}}).toJson(),
                                         "application/json", 150};
        world.server.on("POST", "/api/v1/shop/cart", slowCart);
        world.server.on("POST", "/api/v1/shop/wishlist", FakeServer::Reply{200, "{}", "application/json", 150});
        world.server.on("GET", "/api/v1/shop/wishlist", FakeServer::Reply{200, R"({"products":[]})", "application/json", 150});
        world.server.on("GET", "/api/v1/shop/pincode", FakeServer::Reply{200, R"({"serviceable":true})", "application/json", 150});
        world.server.on("POST", "/api/v1/shop/login", FakeServer::Reply{200, R"({"token":"t2","me":{}})", "application/json", 150});
        QJsonObject p = product();
        p.remove("variants");
        // Adding and wishing use a state each, so that both requests can be under way together.
        // They are loaded before the slow product reply below is registered, because they must
        // hold a product.
        auto adding = loadedProduct(world, p);
        auto wishing = loadedProduct(world, p);
        world.server.on("GET", "/api/v1/shop/product/7", FakeServer::Reply{200, "{}", "application/json", 150});
        auto loading = std::make_unique<ProductScreenState>();
        loading->setProductId(7);
        auto wishlist = std::make_unique<WishlistScreenState>();
        auto pincode = std::make_unique<PincodeCheckState>();
        auto form = std::make_unique<AccountFormState>();
        auto cartTab = std::make_unique<CartScreenState>();
        // The cart needs a line before cartTab->change(0, 1) has something to step.
        world.cart.apply(cartDoc({cartLine(7, 2)}));
        QSignalSpy shown(Notices::instance(), &Notices::shown);
        QSignalSpy done(form.get(), &AccountFormState::done);

        adding->add();
        wishing->wish();
        loading->load();
        wishlist->load();
        pincode->check();
        form->go();
        cartTab->change(0, 1);
        // The states are destroyed with their requests still open. Work that goes on after the
        // answer must notice this and touch neither the state nor the notices.
        adding.reset();
        wishing.reset();
        loading.reset();
        wishlist.reset();
        pincode.reset();
        form.reset();
        cartTab.reset();
        world.settle();
        // A little more time for anything queued by the last answers, so that the counts of 0 do
        // not pass just by being early.
        QTest::qWait(50);
        QCOMPARE(shown.size(), 0);
        QCOMPARE(done.size(), 0);
        // The add and the cart step were both sent, as closing a screen does not take its request
        // back. A cart load after the late sign-in answer would be a third request here, so the
        // closed form must not start one.
        QCOMPARE(world.server.requestsTo("/api/v1/shop/cart").size(), 2);
    }
};

// These states need an event loop for the network but no window, so the tests run on a plain core
// application and need no display.
QTEST_GUILESS_MAIN(TestBuyFlow)
#include "test_buy_flow.moc"
