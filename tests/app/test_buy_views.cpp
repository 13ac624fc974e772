/*
 * Drives the product, sign-in and cart screens through clicks and key presses, then checks both
 * what is displayed and the exact JSON posted. Canned replies are registered on the test server
 * first, a screen is opened next, and polling checks wait for the asynchronous result. Each test
 * builds its own App, which holds the view, server and cart, while the sign-in gate, the notices
 * and the language are shared by the whole process. A reply must therefore be registered before
 * the action that requests it, and shared state must be put back before the next test.
 */
#include "api/api.h"
#include "data/cart.h"
#include "data/session.h"
#include "screen_view.h"
#include "shop_world.h"
#include "screens/account_screen.h"
#include "i18n/i18n.h"
#include "shop_app.h"
#include "test_env.h"
#include "widgets/notices.h"

#include "await_task.h"
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QQuickItem>
#include <QNetworkAccessManager>
#include <QQmlEngine>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Prices come in both JSON forms on purpose: 120 and 520 are numbers, "110.5" is a string, and the
// page has to format either. A null my_review together with can_review yields the "Write a review"
// button, and the empty reviews_list yields the no-reviews text.
QJsonObject product(bool withVariants)
{
    QJsonObject p{{"id", 7},
                  {"name", "Basmati rice"},
                  {"price", 120},
                  {"mrp", 150},
                  {"stock", QJsonObject{{"ok", true}, {"label", "In stock"}, {"colour", "green"}}},
                  {"can_review", true},
                  {"my_review", QJsonValue::Null},
                  {"reviews_list", QJsonArray{}},
                  {"questions", QJsonArray{}}};
    if (withVariants)
        p.insert("variants", QJsonArray{QJsonObject{{"id", 5}, {"name", "1 kg"}, {"price", "110.5"}},
                                        QJsonObject{{"id", 6}, {"name", "5 kg"}, {"price", 520}}});
    return p;
}

// The total is 40 whatever lines are passed. Two lines of 40 each still show "₹40" in the cart
// test, which proves that the screen displays the server's total and does not add up the lines.
QJsonObject cartReply(QJsonArray lines)
{
    return QJsonObject{{"cart", QJsonObject{{"lines", lines}, {"total", 40}, {"savings", 0}}}};
}

// A null variantId stands for a product bought without a variant; requests for such a line then
// leave variant_id out. The line total stays 40 for every quantity.
QJsonObject cartLine(int productId, QJsonValue qty, QJsonValue variantId)
{
    return QJsonObject{{"product", QJsonObject{{"id", productId}, {"name", "Atta"}}},
                       {"variant", "1 kg"},
                       {"variant_id", variantId},
                       {"price", 40},
                       {"qty", qty},
                       {"total", 40}};
}


struct App : ScreenView
{
    explicit App(bool signedIn)
    {
        // Signing in comes before show(), so the screens are built with the session already in
        // place.
        if (signedIn)
            signIn({{"name", "Asha"}, {"email", "asha@example.in"}});
        server.on("GET", "/api/v1/shop/cart", 200, cartReply({}));
        show();
    }
    ~App()
    {
        // The view goes first, so no screen is left to react when the gate is finished. The gate
        // is a singleton that outlives this object, and a sign-in still pending here would
        // otherwise carry over into the next test.
        view.reset();
        SignInGate::instance()->finish(false);
    }

    // The reply for product 7 must already be registered. A failed QTRY_VERIFY returns from this
    // helper, not from the calling test, which records the failure but runs on.
    void openProduct()
    {
        QTRY_VERIFY(find("screen-stack"));
        open("ProductScreen", {{"productId", 7}});
        QTRY_VERIFY(on("product-screen", "add-to-cart") && on("product-screen", "add-to-cart")->isVisible());
        settle();
    }
};

// Accepts null, so a lookup that finds nothing counts as not shown and can be polled until the
// item appears.
bool shown(QQuickItem *item) { return item && item->isVisible(); }

// A missing item gives "<missing>" instead of a null dereference, so a failed comparison tells an
// absent item from one with empty text.
QString textOf(QQuickItem *item) { return item ? item->property("text").toString() : QStringLiteral("<missing>"); }

} // namespace

class TestBuyViews : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once, ahead of the first test.
    void initTestCase()
    {
        prepareToolkit();
        initI18n();
    }

    // Until a variant is picked, the product's own 120 is shown and the button stays disabled.
    // Picking variant 5 turns the string "110.5" into "₹110.50", while the mrp remains the
    // product's 150.
    void choosingAVariantEnablesAddToCart()
    {
        App app(true);
        app.server.on("GET", "/api/v1/shop/product/7", 200, QJsonObject{{"product", product(true)}});
        app.openProduct();
        QQuickItem *add = app.on("product-screen", "add-to-cart");
        QCOMPARE(textOf(add), "Choose an option");
        QVERIFY(!add->isEnabled());
        QCOMPARE(textOf(app.on("product-screen", "price")), "₹120");

        // From the keyboard; the chip stays the same control and keeps the focus.
        QPointer<QQuickItem> chip = app.on("product-screen", "variant-5");
        QVERIFY(chip);
        chip->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(chip->window(), Qt::Key_Space);
        QTRY_VERIFY(add->isEnabled());
        QCOMPARE(textOf(add), "Add to cart");
        // QPointer turns null when its object is destroyed, so this fails if the choice made the
        // page rebuild its chips, which would also lose the keyboard focus.
        QVERIFY(chip);
        QCOMPARE(app.on("product-screen", "variant-5"), chip.data());
        QVERIFY(chip->property("checked").toBool());
        QVERIFY(chip->hasActiveFocus());
        QCOMPARE(textOf(app.on("product-screen", "price")), "₹110.50");
        QCOMPARE(textOf(app.on("product-screen", "mrp")), "₹150");
    }

    // Texts that the screens' states translate (a server's stock label, a check's result, an error)
    // follow a language switch while they are on screen.
    void textsOfTheStatesFollowALanguageSwitch()
    {
        App app(false);
        app.server.on("GET", "/api/v1/shop/product/7", 200, QJsonObject{{"product", product(false)}});
        app.server.on("GET", "/api/v1/shop/pincode", 200, QJsonObject{{"serviceable", true}});
        app.openProduct();
        app.on("product-screen", "pincode")->setProperty("text", "411001");
        QVERIFY(click(app.on("product-screen", "pincode-go")));
        QTRY_COMPARE(textOf(app.on("product-screen", "pincode-result")), "✓ We deliver here");
        app.server.on("GET", "/api/v1/shop/product/8", 404, QJsonObject{{"error", "Product not found."}});
        app.open("ProductScreen", {{"productId", 8}});
        // Two product pages now exist, so the failed one is taken from the stack's current item.
        // The stock and pincode lookups below still read the page of product 7 underneath.
        QQuickItem *failed = app.view->rootObject()->property("currentItem").value<QQuickItem *>();
        QTRY_COMPARE(textOf(findItem(failed, "load-error")), "Product not found.");

        setLang("hi");
        // Compared without polling: the texts must have changed by the time setLang() returns.
        QCOMPARE(textOf(findItem(failed, "load-error")), t("Product not found."));
        QCOMPARE(textOf(app.on("product-screen", "stock")), t("In stock"));
        QCOMPARE(textOf(app.on("product-screen", "pincode-result")), t("✓ We deliver here"));
        // Guards the comparisons above, which would also pass if t() handed back the English text
        // unchanged.
        QVERIFY(t("In stock") != "In stock");
        // The language is process-wide, and later tests compare against English literals.
        setLang("en");
        QCOMPARE(textOf(app.on("product-screen", "stock")), "In stock");
    }

    void addingWhileSignedOutOpensSignInAndGoesOnAfterIt()
    {
        App app(false);
        app.server.on("GET", "/api/v1/shop/product/7", 200, QJsonObject{{"product", product(false)}});
        app.server.on("POST", "/api/v1/shop/login", 200,
                      QJsonObject{{"token", "tok"}, {"me", QJsonObject{{"name", "Asha"}}}});
        app.server.on("POST", "/api/v1/shop/cart", 200, cartReply({cartLine(7, 1, QJsonValue::Null)}));
        app.openProduct();
        QVERIFY(!shown(app.on("product-screen", "ask"))); // only for signed-in shoppers

        // Left by the back control: nothing is added.
        QVERIFY(click(app.on("product-screen", "add-to-cart")));
        QTRY_VERIFY(shown(app.on("sign-in-screen", "login-go")));
        app.stackSettled();
        QVERIFY(click(app.on("sign-in-screen", "back")));
        QTRY_VERIFY(!app.find("sign-in-screen"));
        // An absent request can't be polled for. Pending work gets time to run first, or the zero
        // below could merely mean that the request had not been sent yet.
        app.settle();
        app.stackSettled();
        QCOMPARE(app.server.requestsTo("/api/v1/shop/cart").size(), 0);

        // Signed in with Enter in the password field: the page goes on and adds.
        QSignalSpy notices(Notices::instance(), &Notices::shown);
        QVERIFY(click(app.on("product-screen", "add-to-cart")));
        QTRY_VERIFY(shown(app.on("sign-in-screen", "login-pass")));
        app.stackSettled();
        QQuickItem *login = app.on("sign-in-screen", "login-id");
        QVERIFY(login->hasActiveFocus());
        type(app.view.get(), "asha");
        QTest::keyClick(app.view.get(), Qt::Key_Tab);
        QQuickItem *password = app.on("sign-in-screen", "login-pass");
        QTRY_VERIFY(password->hasActiveFocus());
        type(app.view.get(), "pw");
        QTest::keyClick(app.view.get(), Qt::Key_Return);

        QTRY_COMPARE(notices.size(), 1);
        QCOMPARE(notices.at(0).at(0).toString(), "Added to the cart");
        QTRY_VERIFY(!app.find("sign-in-screen"));
        const QJsonObject sent = app.server.requestsTo("/api/v1/shop/login").at(0).json();
        QCOMPARE(sent.value("login"), "asha");
        QCOMPARE(sent.value("password"), "pw");
        // QJsonObject keeps its keys sorted, so the body can be compared as literal text. There is
        // no variant_id because this product has no variants.
        QCOMPARE(app.server.requestsTo("/api/v1/shop/cart").last().body, R"({"product_id":7,"qty":1})");
        QTRY_VERIFY(shown(app.on("product-screen", "ask"))); // signed in now, without a reload
    }

    void reviewDialogSendsTheChosenStars()
    {
        App app(true);
        app.server.on("GET", "/api/v1/shop/product/7", 200, QJsonObject{{"product", product(false)}});
        app.server.on("POST", "/api/v1/shop/product/7/review", 200, QJsonObject{});
        app.openProduct();
        QCOMPARE(textOf(app.on("product-screen", "write-review")), "Write a review");
        QVERIFY(shown(app.on("product-screen", "no-reviews")));
        QVERIFY(click(app.on("product-screen", "write-review")));
        QTRY_VERIFY(shown(app.find("review-send")));
        // The button already counts as visible while the dialog is still opening, so the poll
        // above ends too early for the clicks that follow.
        QTest::qWait(300); // the dialog's opening transition
        QVERIFY(!app.find("review-send")->isEnabled());
        QVERIFY(click(app.find("star-3")));
        QTRY_VERIFY(app.find("review-send")->isEnabled());
        QVERIFY(click(app.find("review-title")));
        // The surrounding spaces check trimming: " Nice " is sent as "Nice". The untouched body
        // field is still sent, as an empty string.
        type(app.view.get(), " Nice ");
        QTest::keyClick(app.view.get(), Qt::Key_Return);
        QTRY_COMPARE(app.server.requestsTo("/api/v1/shop/product/7/review").size(), 1);
        QCOMPARE(app.server.requestsTo("/api/v1/shop/product/7/review").at(0).body,
                 R"({"body":"","rating":3,"title":"Nice"})");
    }

    void cartLineButtonsChangeTheQuantity()
    {
        App app(true);
        // Replaces the empty cart registered by the constructor. Quantities 1 and 2 cover both
        // minus icons: "delete" where one more step removes the line, "remove" where it just
        // lowers the quantity.
        app.server.on("GET", "/api/v1/shop/cart", 200, cartReply({cartLine(4, 1, 9), cartLine(5, 2, QJsonValue::Null)}));
        app.server.on("POST", "/api/v1/shop/cart", 200, cartReply({cartLine(4, 1, 9), cartLine(5, 3, QJsonValue::Null)}));
        QTRY_VERIFY(app.find("screen-stack"));
        app.cart.load(&app.api);
        // The count is of lines, not units: quantities 1 and 2 give 2, not 3.
        QTRY_COMPARE(app.cart.count(), 2);
        app.open("CartScreen");
        QTRY_VERIFY(shown(app.on("cart-screen", "minus-4")));
        QCOMPARE(app.on("cart-screen", "minus-4")->property("iconName").toString(), "delete");
        QCOMPARE(app.on("cart-screen", "minus-5")->property("iconName").toString(), "remove");
        QCOMPARE(textOf(app.on("cart-screen", "cart-total")), "₹40");

        // Plus from the keyboard: the line is updated in place and its plus keeps the focus.
        QPointer<QQuickItem> plus = app.on("cart-screen", "plus-5");
        plus->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(plus->window(), Qt::Key_Space);
        QTRY_COMPARE(textOf(app.on("cart-screen", "qty-5")), "3");
        // The request carries the new absolute quantity, 2 + 1 = 3, not a difference.
        QCOMPARE(app.server.requestsTo("/api/v1/shop/cart").last().body, R"({"product_id":5,"qty":3})");
        QVERIFY(plus);
        QVERIFY(plus->hasActiveFocus());

        // Minus at 1 sends 0 and the line goes.
        app.server.on("POST", "/api/v1/shop/cart", 200, cartReply({cartLine(5, 3, QJsonValue::Null)}));
        QVERIFY(click(app.on("cart-screen", "minus-4")));
        // Reads and writes share this path, so the three are the initial load, the plus and the
        // minus.
        QTRY_COMPARE(app.server.requestsTo("/api/v1/shop/cart").size(), 3);
        QCOMPARE(app.server.requestsTo("/api/v1/shop/cart").last().body, R"({"product_id":4,"qty":0,"variant_id":9})");
        QTRY_VERIFY(!app.on("cart-screen", "minus-4"));
    }

};

// The class is declared in a .cpp file, so its generated meta-object code has to be included here,
// after the class definition.
QTEST_MAIN(TestBuyViews)
#include "test_buy_views.moc"
