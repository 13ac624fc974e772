// The Account tab's screens as the shopper uses them: mouse, keyboard only, a pasted SMS, a link
// arriving for the vehicles screen, against the fake server.
#include "data/local_date.h"
#include "i18n/i18n.h"
#include "link/velk_hookup.h"
#include "screens/account_screen.h"
#include "screens/home_shell.h"
#include "screens/navigator.h"
#include "shop_app.h"
#include "screen_view.h"
#include "shop_world.h"
#include "widgets/notices.h"

#include "await_task.h"
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// The Account tab's body under the first screen.
struct App : ScreenView
{
    // Signing in comes before show(), so with true the tab is built for a signed-in shopper. With
    // false the test can call signIn() later and watch the tab that is already on screen change.
    explicit App(bool signedIn)
    {
        if (signedIn)
            signIn();
        show("AccountScreen {}");
    }
    ~App()
    {
        // This body runs before the base class is destroyed, so the view goes while the server,
        // session and cart it uses still exist. settle() then runs with those members still alive
        // too.
        view.reset();
        ShopWorld::settle();
    }

    // Hides the base class's signIn() behind one fixed profile, so the tests can compare exact
    // text: the number 120 under "points" has to come out as the text "120".
    void signIn() { ScreenView::signIn({{"name", "Asha Rao"}, {"phone", "9876543210"}, {"points", 120}}); }
};

// A null item counts as not shown, so !shown() holds both for a control that was never created and
// for one that is hidden. isVisible() also takes the parents into account: a visible item in a
// hidden parent is not shown.
bool shown(QQuickItem *item) { return item && item->isVisible(); }

// A failed lookup gives "<missing>" and not an empty string, so a comparison reports it without a
// crash and it cannot be mistaken for a control whose text is empty.
QString textOf(QQuickItem *item) { return item ? item->property("text").toString() : QStringLiteral("<missing>"); }

// The two dates lie on either side of the test clock, 2025-03-15: the insurance ran out one day
// before, the other date is one day ahead. passOn is the value the server holds, so a test that
// switches it has to register a new list with the other value for the reload.
QJsonObject vehicle(bool passOn, QJsonArray shares = {})
{
    return {{"reg", "MH12QK4821"},
            {"reg_label", "MH 12 QK 4821"},
            {"desc", "Honda Activa"},
            {"schedule", QJsonObject{{"insurance_till", "2025-03-14"}, {"puc_till", "2025-03-16"}}},
            {"timeline", QJsonArray{}},
            {"providers", QJsonArray{}},
            {"shares", shares},
            {"pass_on", passOn}};
}

// By default nothing is proven and nothing is found; a test that needs those parts overwrites the
// keys in the returned object.
QJsonObject vehiclesReply(QJsonArray vehicles, bool sms = true)
{
    return {{"vehicles", vehicles}, {"proven", false}, {"found", QJsonArray{}}, {"sms", sms}};
}

} // namespace

// Each test builds its own App, so replies, requests and the session start afresh. The date clock
// and the language are global and outlive an App, which is why the set-up and clean-up functions
// below handle them. Most checks use the QTRY forms, because replies, bindings and transitions
// need the event loop to turn first.
class TestAccountViews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        prepareToolkit();
        initI18n();
        // With today fixed, "overdue" and "Expired" give the same result on whatever day the tests
        // run.
        setDateClock([] { return QDate(2025, 3, 15); });
    }
    void cleanupTestCase() { setDateClock({}); }
    // Runs after each test, a failed one included, so a test that stops while the app is in Hindi
    // does not break the English comparisons of the next one.
    void cleanup() { setLang("en"); }

    void accountTabFollowsTheSessionAndSignsOut()
    {
        App app(false);
        QTRY_VERIFY(shown(app.on("account-screen", "login-go")));
        // These entries do not depend on the session. The name is passed as the failure message,
        // since the line alone would not tell which entry is absent.
        for (const char *name : {"acc-track", "acc-pages", "acc-store", "acc-language"})
            QVERIFY2(shown(app.on("account-screen", name)), name);
        for (const char *name : {"acc-summary", "acc-vehicles", "acc-subs", "acc-signout", "acc-profile"})
            QVERIFY2(!shown(app.on("account-screen", name)), name);
        QCOMPARE(app.on("account-screen", "acc-store")->property("subtitle").toString(), "Veg Basket");

        // Signing in anywhere redraws the tab, without navigation.
        app.signIn();
        // Only the first check after the sign-in waits. Once the sign-out button is there the tab
        // has been redrawn, and the checks after it can read the values at once.
        QTRY_VERIFY(shown(app.on("account-screen", "acc-signout")));
        QVERIFY(!shown(app.on("account-screen", "login-go")));
        QCOMPARE(textOf(app.on("account-screen", "acc-name")), "Asha Rao");
        QCOMPARE(textOf(app.on("account-screen", "acc-details")), "9876543210");
        QCOMPARE(textOf(app.on("account-screen", "points")), "120");
        QVERIFY(!shown(app.on("account-screen", "acc-trade")));

        // From the keyboard: the card opens its screen.
        QSignalSpy pushes(Navigator::instance(), &Navigator::pushRequested);
        // The reply is registered before the key press, because opening the screen is what asks
        // for the list. The list is empty, so the screen has to end on its "no-vehicles" part.
        app.server.on("GET", "/api/v1/shop/vehicles", 200, vehiclesReply({}));
        app.on("account-screen", "acc-vehicles")->forceActiveFocus(Qt::TabFocusReason);
        app.key(Qt::Key_Return);
        // The push is requested while the key is being handled, so it is counted without waiting.
        // The screen itself appears later, after the stack has settled.
        QCOMPARE(pushes.size(), 1);
        QCOMPARE(pushes[0].at(0).toString(), "VehiclesScreen");
        app.stackSettled();
        QTRY_VERIFY(shown(app.on("vehicles-screen", "no-vehicles")));
        Navigator::instance()->pop();
        app.stackSettled();

        // One line goes into the cart first, so that the count of 0 after the sign-out shows that
        // the cart was emptied.
        app.cart.apply(QJsonObject{{"lines", QJsonArray{QJsonObject{{"product", QJsonObject{{"id", 1}}}, {"qty", 1}}}}});
        app.on("account-screen", "acc-signout")->forceActiveFocus(Qt::TabFocusReason);
        app.key(Qt::Key_Space);
        // Checked without a wait: the cart has to be empty by the time the key has been handled,
        // not after some later reply.
        QCOMPARE(app.cart.count(), 0);
        QTRY_VERIFY(shown(app.on("account-screen", "login-go")));
        QVERIFY(!shown(app.on("account-screen", "acc-signout")));
        // The keys stay on the tab, on a control the shopper can use, not on the window.
        QQuickItem *tab = app.find("account-screen");
        // The button that held the focus is hidden by the sign-out, so the focus has to move to
        // another item inside the tab. Without that the next key press would reach no control.
        QTRY_VERIFY(app.view->activeFocusItem() && tab->isAncestorOf(app.view->activeFocusItem()));
        QQuickItem *holder = app.view->activeFocusItem();
        // activeFocusOnTab() also rules out a plain container: an ancestor could hold the focus
        // and be visible and enabled, yet do nothing on a key.
        QVERIFY(holder->isVisible() && holder->isEnabled() && holder->activeFocusOnTab());
    }

    void languageListSwitchesOnlyOnAChoice()
    {
        App app(false);
        QQuickItem *languages = app.on("account-screen", "acc-language");
        QTRY_VERIFY(shown(languages));
        QCOMPARE(languages->property("displayText").toString(), "English");

        // Opened and closed with Esc: nothing changes.
        languages->forceActiveFocus(Qt::TabFocusReason);
        app.key(Qt::Key_Space);
        // "opened" turns true only after the popup's opening transition, so the next key reaches a
        // list that is ready. On closing, "visible" is read instead, as it stays true until the
        // closing transition has ended.
        QTRY_VERIFY(languages->property("popup").value<QObject *>()->property("opened").toBool());
        app.key(Qt::Key_Escape);
        QTRY_VERIFY(!languages->property("popup").value<QObject *>()->property("visible").toBool());
        QCOMPARE(appLang(), "en");

        // Down to Hindi and Enter: the whole tab in Hindi.
        app.key(Qt::Key_Space);
        QTRY_VERIFY(languages->property("popup").value<QObject *>()->property("opened").toBool());
        // The list starts on the current language, English, so one step down lands on Hindi. The
        // language changes with Enter and not with the step.
        app.key(Qt::Key_Down);
        app.key(Qt::Key_Return);
        QTRY_COMPARE(appLang(), "hi");
        QTRY_COMPARE(textOf(app.on("account-screen", "acc-track")), t("Track an order"));
        // Both sides of the comparison above go through the same translation. If the Hindi text
        // were absent, both would be English and still match, so this line makes sure that t()
        // really returned something else.
        QVERIFY(t("Track an order") != "Track an order");
        QCOMPARE(languages->property("displayText").toString(), "हिंदी");
    }

    void vehicleCardWorksFromTheKeyboard()
    {
        App app(true);
        QSignalSpy notices(Notices::instance(), &Notices::shown);
        app.server.on("GET", "/api/v1/shop/vehicles", 200, vehiclesReply({vehicle(false)}));
        app.open("VehiclesScreen");
        QTRY_VERIFY(shown(app.on("vehicles-screen", "pass-on")));
        app.settle();
        QCOMPARE(textOf(app.on("vehicles-screen", "vehicle-title")), "Honda Activa");
        QVERIFY(shown(app.on("vehicles-screen", "chip-overdue"))); // the insurance of yesterday

        // The pass-on switch with Space: the new value goes, the server's answer shows, the focus stays.
        app.server.on("POST", "/api/v1/shop/vehicles/pass-on", 200, QJsonObject{{"ok", true}});
        // The list is replaced as well, since the card is drawn from a new load after the change.
        // If the list still said false, the switch would fall back and the check for "checked"
        // below would fail.
        app.server.on("GET", "/api/v1/shop/vehicles", 200, vehiclesReply({vehicle(true)}));
        // A QPointer turns null when its item is destroyed. The later check therefore proves that
        // the same switch survived the reload with its focus, and a card that was rebuilt fails
        // the test without a read of a dead item.
        QPointer<QQuickItem> passOn = app.on("vehicles-screen", "pass-on");
        passOn->forceActiveFocus(Qt::TabFocusReason);
        app.key(Qt::Key_Space);
        QTRY_COMPARE(app.server.requestsTo("/api/v1/shop/vehicles/pass-on").size(), 1);
        // The list began with pass_on false, so the switch sends true: the value wanted, not a
        // request to flip whatever the server has.
        QCOMPARE(app.server.requestsTo("/api/v1/shop/vehicles/pass-on")[0].json(),
                 (QJsonObject{{"reg", "MH12QK4821"}, {"on", true}}));
        app.settle();
        QVERIFY(passOn && passOn->hasActiveFocus());
        QVERIFY(passOn->property("checked").toBool());

        // Refused: the switch goes back to what the server holds.
        app.server.on("POST", "/api/v1/shop/vehicles/pass-on", 404, QJsonObject{{"error", "Vehicle not found."}});
        app.key(Qt::Key_Return);
        // requestsTo() keeps the earlier requests, so the second press makes the count 2. It asked
        // for false and got a 404, while the registered list still says true, which is why the
        // switch has to end checked again.
        QTRY_COMPARE(app.server.requestsTo("/api/v1/shop/vehicles/pass-on").size(), 2);
        app.settle();
        QTRY_VERIFY(passOn->property("checked").toBool());
        QCOMPARE(notices.last().at(0).toString(), "Vehicle not found.");

        // The share sheet: opened with Space, a business chosen with Down and Enter.
        app.server.on("GET", "/api/v1/shop/vehicles/providers", 200,
                      QJsonObject{{"providers", QJsonArray{QJsonObject{{"slug", "ins"}, {"name", "Insurer"}},
                                                           QJsonObject{{"slug", "torque-auto"}, {"name", "Torque Auto"}}}}});
        app.server.on("POST", "/api/v1/shop/vehicles/share", 200, QJsonObject{{"ok", true}});
        QQuickItem *share = app.on("vehicles-screen", "share-history");
        share->forceActiveFocus(Qt::TabFocusReason);
        app.key(Qt::Key_Space);
        // The first business takes the focus as the sheet opens, so one press of Down is enough to
        // reach the second.
        QTRY_VERIFY(shown(app.find("share-to-ins")) && app.find("share-to-ins")->hasActiveFocus());
        QObject *sheet = app.view->rootObject()->findChild<QObject *>("share-sheet");
        QTRY_COMPARE(sheet->property("position").toDouble(), 1.0); // in sight, not only open
        app.key(Qt::Key_Down);
        // On failure the message names the item that does hold the focus and gives the height of
        // the list. It stays empty when no item has the focus, so building it never reads a null
        // item.
        QTRY_VERIFY2(shown(app.find("share-to-torque-auto")) && app.find("share-to-torque-auto")->hasActiveFocus(),
                     qPrintable(app.view->activeFocusItem() ? app.view->activeFocusItem()->objectName() + " "
                                    + QString::number(app.find("share-providers")->height()) : QString()));
        app.key(Qt::Key_Return);
        QTRY_COMPARE(app.server.requestsTo("/api/v1/shop/vehicles/share").size(), 1);
        // The business is sent by its slug, "torque-auto", and not by the name "Torque Auto" that
        // belongs to it.
        QCOMPARE(app.server.requestsTo("/api/v1/shop/vehicles/share")[0].json(),
                 (QJsonObject{{"reg", "MH12QK4821"}, {"provider", "torque-auto"}}));
        QTRY_COMPARE(notices.last().at(0).toString(), "Shared.");
        QTRY_VERIFY(share->hasActiveFocus()); // back where the sheet was opened

        // Without businesses the sheet has its heading alone; Esc closes it and nothing is sent.
        app.server.on("GET", "/api/v1/shop/vehicles/providers", 500, QJsonObject{{"error", "Something went wrong on our side."}});
        // No new focus call is needed: the closing sheet gave the focus back to the share button,
        // so Space opens it again.
        app.key(Qt::Key_Space);
        QTRY_VERIFY(shown(app.find("share-cancel")));
        QTRY_VERIFY(app.find("share-cancel")->hasActiveFocus());
        // The two businesses of the first opening must not linger when the second load fails.
        QVERIFY(!app.find("share-to-ins"));
        app.key(Qt::Key_Escape);
        QTRY_VERIFY(!shown(app.find("share-cancel")));
        app.settle();
        // The 1 is the share sent earlier. Settling first gives a request sent by mistake the time
        // to arrive and be counted.
        QCOMPARE(app.server.requestsTo("/api/v1/shop/vehicles/share").size(), 1);
        QVERIFY(app.find("vehicles-screen")); // Esc closed the sheet, not the screen

        // Removal is at once.
        app.server.on("POST", "/api/v1/shop/vehicles/remove", 200, QJsonObject{{"ok", true}});
        // With the empty list in place before the click, the reload after the removal leads to the
        // "no-vehicles" part. No dialog is answered on the way.
        app.server.on("GET", "/api/v1/shop/vehicles", 200, vehiclesReply({}));
        QVERIFY(click(app.on("vehicles-screen", "remove-vehicle")));
        QTRY_VERIFY(shown(app.on("vehicles-screen", "no-vehicles")));
        QCOMPARE(app.server.requestsTo("/api/v1/shop/vehicles/remove")[0].json(), (QJsonObject{{"reg", "MH12QK4821"}}));
    }

    void codeFieldTakesDigitsAndAPastedSms()
    {
        App app(true);
        app.server.on("GET", "/api/v1/shop/vehicles", 200, vehiclesReply({}));
        app.server.on("POST", "/api/v1/shop/vehicles/otp", 200, QJsonObject{{"ok", true}});
        app.open("VehiclesScreen");
        QTRY_VERIFY(shown(app.on("vehicles-screen", "send-code")));
        // The field for the code is hidden until a code has been asked for, so nothing can be
        // typed before an SMS is on its way.
        QVERIFY(!shown(app.on("vehicles-screen", "otp-code")));
        QVERIFY(click(app.on("vehicles-screen", "send-code")));
        QTRY_VERIFY(shown(app.on("vehicles-screen", "otp-code")));

        QQuickItem *code = app.on("vehicles-screen", "otp-code");
        code->forceActiveFocus(Qt::TabFocusReason);
        // The letter is dropped, which leaves 1234567, and the seventh digit finds the field full:
        // 123456 stays.
        type(app.view.get(), "12a34567");
        QCOMPARE(textOf(code), "123456");
        // Selects the six digits already there, so the paste replaces them.
        app.key(Qt::Key_A, Qt::ControlModifier);
        QGuiApplication::clipboard()->setText("Your TALVOR code is 482913. Do not share it.");
        app.key(Qt::Key_V, Qt::ControlModifier);
        // Only the digits of the pasted sentence stay, and they make up exactly one code of six.
        QCOMPARE(textOf(code), "482913");

        app.server.on("POST", "/api/v1/shop/vehicles/otp/verify", 422,
                      QJsonObject{{"error", "This code is not right. Check the SMS and try again."}});
        // Enter in the field sends the code, with no button pressed. It travels as text, not as a
        // number, so a leading zero would not be lost.
        app.key(Qt::Key_Return);
        QTRY_COMPARE(app.server.requestsTo("/api/v1/shop/vehicles/otp/verify").size(), 1);
        QCOMPARE(app.server.requestsTo("/api/v1/shop/vehicles/otp/verify")[0].json(), (QJsonObject{{"code", "482913"}}));
    }

    // A vehicle under the number that another account holds cannot be added: it says so instead.
    void foundVehiclesHeldElsewhereOfferNoAdd()
    {
        App app(true);
        QJsonObject reply = vehiclesReply({});
        // The helper's defaults are replaced: the number counts as proven and two vehicles are
        // found under it. Only the second carries "held"; the first leaves the key out, which has
        // to read as not held.
        reply["proven"] = true;
        reply["found"] = QJsonArray{
            QJsonObject{{"reg", "MH12RT7319"}, {"desc", "Baleno"}, {"reg_label", "MH 12 RT 7319"}, {"provider_name", "Torque Auto"}},
            QJsonObject{{"reg", "MH12QK4821"}, {"desc", "Activa"}, {"reg_label", "MH 12 QK 4821"}, {"provider_name", "Torque Auto"},
                        {"held", true}}};
        app.server.on("GET", "/api/v1/shop/vehicles", 200, reply);
        app.open("VehiclesScreen");
        QTRY_VERIFY(shown(app.on("vehicles-screen", "claim-MH12RT7319")));
        // Each found vehicle shows one of the two, the claim button or the note, so both are
        // checked for both registrations.
        QVERIFY(!shown(app.on("vehicles-screen", "held-MH12RT7319")));
        QVERIFY(!shown(app.on("vehicles-screen", "claim-MH12QK4821")));
        QQuickItem *held = app.on("vehicles-screen", "held-MH12QK4821");
        QVERIFY(shown(held));
        QCOMPARE(textOf(held), "In another account");
        setLang("hi");
        // The language changes while the screen is open. The label is looked up again on each try,
        // so the check holds whether the item is updated or replaced.
        QTRY_COMPARE(textOf(app.on("vehicles-screen", "held-MH12QK4821")), "किसी दूसरे खाते में");
    }

    void vehicleLinkOpensTheScreenWithItsCode()
    {
        App app(true);
        app.server.on("GET", "/api/v1/shop/cart", 200, QJsonObject{{"cart", QJsonObject{{"lines", QJsonArray{}}}}});
        app.server.on("POST", "/api/v1/shop/vehicles/link", 200, QJsonObject{{"ok", true}});
        app.server.on("GET", "/api/v1/shop/vehicles", 200, vehiclesReply({vehicle(false)}));
        // Declared after app and therefore destroyed before it, while the session and server are
        // still there.
        HomeShellState shell;
        shell.start();
        LinkRequests::instance()->setOpenVehicle("https://x.example/karvex/card/K7QM4XPA2D");
        QTRY_VERIFY(shown(app.on("vehicles-screen", "pass-on")));
        // Only the last part of the link's path is sent: from ".../karvex/card/K7QM4XPA2D" the
        // code K7QM4XPA2D.
        QCOMPARE(app.server.requestsTo("/api/v1/shop/vehicles/link")[0].json(), (QJsonObject{{"code", "K7QM4XPA2D"}}));
        // The request is cleared once it has been used, so the same link does not open the screen
        // a second time.
        QVERIFY(!LinkRequests::instance()->openVehicle().isValid());
    }

    void vehicleLinkWhileSignedOutWaitsForTheSignIn()
    {
        App app(false);
        app.server.on("GET", "/api/v1/shop/cart", 200, QJsonObject{{"cart", QJsonObject{{"lines", QJsonArray{}}}}});
        app.server.on("POST", "/api/v1/shop/vehicles/link", 200, QJsonObject{{"ok", true}});
        app.server.on("GET", "/api/v1/shop/vehicles", 200, vehiclesReply({vehicle(false)}));
        HomeShellState shell;
        shell.start();
        // A bare code this time, with no address around it; the request sent later has the same
        // form as for a full link.
        LinkRequests::instance()->setOpenVehicle("K7QM4XPA2D");
        app.settle();
        // After settling, the screen would be there if the link had been followed without a
        // session. The pending value has to be unchanged as well, as the sign-in below picks it
        // up.
        QVERIFY(!app.find("vehicles-screen"));
        QCOMPARE(LinkRequests::instance()->openVehicle().toString(), "K7QM4XPA2D");
        app.server.on("POST", "/api/v1/shop/login", 200, QJsonObject{{"token", "tok"}, {"me", QJsonObject{{"name", "Asha"}}}});
        // std::nullopt means the sign-in ended without an error. The link is not set again after
        // this, so the screen that opens comes from the request that was waiting.
        QCOMPARE(awaitTask(app.session.signIn("asha", "pw")), std::nullopt);
        QTRY_VERIFY(shown(app.on("vehicles-screen", "pass-on")));
        QCOMPARE(app.server.requestsTo("/api/v1/shop/vehicles/link")[0].json(), (QJsonObject{{"code", "K7QM4XPA2D"}}));
        QVERIFY(!LinkRequests::instance()->openVehicle().isValid());
    }

    void cancellingASubscriptionAsksFirst()
    {
        App app(true);
        app.server.on("GET", "/api/v1/shop/subscriptions", 200,
                      QJsonObject{{"subscriptions",
                                   QJsonArray{QJsonObject{{"id", 4}, {"plan", "Veg box"}, {"price", 199}, {"cycle", "week"},
                                                          {"status", "active"}, {"auto", false}, {"renew", "2025-03-14"}}}}});
        app.server.on("POST", "/api/v1/shop/subscriptions/4/cancel", 200, QJsonObject{{"ok", true}});
        app.open("SubscriptionsScreen");
        QTRY_VERIFY(shown(app.on("subscriptions-screen", "sub-cancel")));
        // The renewal date is one day before the test clock and "auto" is false, so the line reads
        // "Expired" although the status is still "active". The renew button is offered for the
        // same subscription.
        QCOMPARE(textOf(app.on("subscriptions-screen", "sub-renewal")), "Expired 2025-03-14");
        QVERIFY(shown(app.on("subscriptions-screen", "sub-renew")));

        QVERIFY(click(app.on("subscriptions-screen", "sub-cancel")));
        // The harmless answer holds the focus when the dialog opens, so a Space or Enter pressed
        // in haste keeps the subscription.
        QTRY_VERIFY(shown(app.find("cancel-keep")) && app.find("cancel-keep")->hasActiveFocus());
        app.key(Qt::Key_Space); // "Keep it"
        QTRY_VERIFY(!shown(app.find("cancel-keep")));
        app.settle();
        // Settling comes first, since a count of 0 read right after the key would also pass if the
        // request were still on its way.
        QCOMPARE(app.server.requestsTo("/api/v1/shop/subscriptions/4/cancel").size(), 0);

        QVERIFY(click(app.on("subscriptions-screen", "sub-cancel")));
        QTRY_VERIFY(shown(app.find("cancel-yes")));
        QTest::qWait(300); // the dialog's opening transition
        QVERIFY(click(app.find("cancel-yes")));
        QTRY_COMPARE(app.server.requestsTo("/api/v1/shop/subscriptions/4/cancel").size(), 1);
        // One load when the screen opened and one after the cancellation, which brings in the new
        // state.
        QTRY_COMPARE(app.server.requestsTo("/api/v1/shop/subscriptions").size(), 2);
    }

    void storePageShowsItsMarkupAsText()
    {
        App app(true);
        app.server.on("GET", "/api/v1/shop/page/terms", 200,
                      QJsonObject{{"html", "<h1>Terms</h1><p><b>Bold</b> &lt;i&gt;not italic&lt;/i&gt;</p>"}});
        app.open("PageScreen", {{"pageSlug", "terms"}, {"pageTitle", "Terms and conditions"}});
        QQuickItem *text = app.on("page-screen", "page-text");
        QTRY_VERIFY(shown(text) && !textOf(text).isEmpty());
        // The tags are gone and a blank line parts the heading from the paragraph. The entities
        // stay as sent: decoded, they would read as a tag again.
        QCOMPARE(textOf(text), "Terms\n\nBold &lt;i&gt;not italic&lt;/i&gt;");
        QCOMPARE(text->property("textFormat").toInt(), int(Qt::PlainText));

        app.server.on("GET", "/api/v1/shop/page/gone", 404, QJsonObject{{"error", "Page not found."}});
        app.open("PageScreen", {{"pageSlug", "gone"}, {"pageTitle", "Gone"}});
        // The second page lies on top of the first in the stack, so the search starts from the
        // current item. A search by screen name could find the page underneath.
        QQuickItem *current = app.view->rootObject()->property("currentItem").value<QQuickItem *>();
        QTRY_VERIFY(shown(findItem(current, "page-missing")));
    }
};

QTEST_MAIN(TestAccountViews)
#include "test_account_views.moc"
