// The order screens as shown: the Orders tab's rows, the order page's timeline and actions, the
// return form's send button and photo limit, driven by mouse and keyboard against the fake server.
#include "await_task.h"
#include "i18n/i18n.h"
#include "platform/accessible_items.h"
#include "screens/photo_picker.h"
#include "shop_app.h"
#include "screen_view.h"
#include "shop_world.h"

#include <QAccessible>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Builds the reply body of a paid, packed order that may still be cancelled. Each test passes just
// the keys it cares about, so the checks rest on the differences from this baseline.
QJsonObject order(QJsonObject changes = {})
{
    QJsonObject o{{"order_no", "AF7"},
                  {"step", "packed"},
                  {"times", QJsonObject{{"placed", "2024-03-05T04:00:00Z"}, {"packed", "2024-03-05T04:45:00Z"}}},
                  {"code", QJsonValue::Null},
                  {"rider", QJsonValue::Null},
                  {"courier", QJsonValue::Null},
                  {"pay_link", ""},
                  {"count", 1},
                  {"items", QJsonArray{QJsonObject{{"item_id", 1}, {"name", "Atta"}, {"qty", 2}, {"price", 40}, {"total", 80}}}},
                  {"shipping", 0},
                  {"discount", 0},
                  {"total", 80},
                  {"paid", true},
                  {"pay", "online"},
                  {"returns", QJsonArray{}},
                  {"address", "12 MG Road, Pune"},
                  {"pickup", false},
                  {"can_cancel", true},
                  {"cancel_now", false},
                  {"cancel_requested", false},
                  {"can_return", false}};
    // insert() replaces a key that is already there, and replaces its value whole: nested objects
    // aren't merged. Passing {"step", "on_the_way"} alone therefore leaves "times" with its placed
    // and packed entries.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// Fixture the tests create on their stack: a view with its fake server, plus shortcuts that bring
// the order page or the return form to a state ready for checks.
struct App : ScreenView
{
    explicit App(bool signedIn = true)
    {
        // The session is set before the window shows, so screens opened later start out signed in.
        // Pass false to begin signed out and sign in during the test.
        if (signedIn)
            signIn({{"id", 1}, {"name", "Asha"}});
        show();
    }

    // Hides the base overload and fixes its argument. The qualified call is needed, because plain
    // settle(30) would find just this version, which takes no argument.
    void settle() { ScreenView::settle(30); }
    // The reply is registered before the screen opens, since opening is what requests it. A
    // failing QTRY_VERIFY in here ends this helper by default, not the calling test, which then
    // goes on to its own checks.
    void openOrder(const QJsonObject &o)
    {
        server.on("GET", "/api/v1/shop/orders/AF7", 200, QJsonObject{{"order", o}});
        open("OrderScreen", {{"number", "AF7"}});
        settle();
        // Waits for the actions to show, so callers can look up the page's items straight away.
        QTRY_VERIFY(shown(on("order-screen", "order-actions")));
    }
    // The return form of an order of two packs of atta, open till further notice.
    void openReturn()
    {
        server.on("GET", "/api/v1/shop/orders/AF7/return", 200,
                  QJsonObject{{"eligible", true}, {"until", QJsonValue::Null},
                              {"items", QJsonArray{QJsonObject{{"item_id", 1}, {"name", "Atta"}, {"qty", 2}}}}});
        open("ReturnScreen", {{"number", "AF7"}});
        // No particular control is waited for here; callers first wait for the one they need, such
        // as "rplus-1" or "return-send".
        settle();
    }
    // An item counts as shown when it and all its ancestors are visible. Null gives false, so
    // !shown(...) passes both for a hidden item and for one that doesn't exist; tests that need to
    // tell these apart check the pointer itself.
    static bool shown(QQuickItem *item)
    {
        for (QQuickItem *i = item; i; i = i->parentItem())
            if (!i->isVisible())
                return false;
        return item != nullptr;
    }
};

// Wraps a ready file in a task. The parameter is taken by value, so the coroutine keeps its own
// copy and doesn't depend on the caller's variables.
QCoro::Task<std::optional<UploadFile>> given(UploadFile file) { co_return file; }

// A missing item yields a marker text instead of a null dereference, so a comparison fails with a
// readable message.
QString textOf(QQuickItem *item) { return item ? item->property("text").toString() : QStringLiteral("<missing>"); }

// The timeline as shown: one mark a row.
QStringList timelineMarks(const App &app)
{
    QStringList out;
    // The result has four entries in this fixed order, whatever the page shows. A packed order
    // gives done, done, open, open.
    for (const char *step : {"placed", "packed", "on_the_way", "delivered"}) {
        QQuickItem *row = app.on("order-screen", QStringLiteral("step-") + step);
        // "missing" means there is no such row at all, while "open" is a row that exists but isn't
        // done. Visibility isn't looked at.
        out.append(!row ? "missing" : row->property("done").toBool() ? "done" : "open");
    }
    return out;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. Each test builds its own App, but
// pickReturnPhoto and the PhotoPicker instance outlive a test, so the tests that change them put
// them back at the end.
class TestOrdersViews : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once, before the first test and so before any App exists.
    void initTestCase()
    {
        prepareToolkit();
        initI18n();
    }

    // Starts signed out and signs in while the screen is open, which shows that the list replaces
    // the signed-out notice without the screen being reopened.
    void ordersTabRows()
    {
        App app(false);
        // Registered ahead of the sign-in, so the list has an answer as soon as the screen asks
        // for it.
        app.server.on("GET", "/api/v1/shop/orders", 200,
                      QJsonObject{{"orders", QJsonArray{QJsonObject{{"order_no", "AF7"}, {"total", 80}, {"step", "refunded"},
                                                                    {"at", "2024-03-05T18:45:00Z"}, {"first", "Atta"}, {"count", 3}}}}});
        app.open("OrdersScreen");
        QVERIFY(App::shown(app.on("orders-screen", "orders-signed-out")));
        QVERIFY(!App::shown(app.on("orders-screen", "orders-list")));

        app.server.on("POST", "/api/v1/shop/login", 200,
                      QJsonObject{{"token", "tok"}, {"me", QJsonObject{{"id", 1}, {"name", "Asha"}}}});
        // Returns once the sign-in task has finished. The order list is loaded separately, hence
        // the settling and the retried check after it.
        awaitTask(app.session.signIn("asha", "pw"));
        app.settle();
        QTRY_VERIFY(App::shown(app.on("orders-screen", "order-AF7")));
        QVERIFY(!App::shown(app.on("orders-screen", "orders-signed-out")));
        QQuickItem *row = app.on("orders-screen", "order-AF7");
        QCOMPARE(textOf(row), "AF7 · ₹80");

        // Enter on a focused row opens the order.
        app.server.on("GET", "/api/v1/shop/orders/AF7", 200, QJsonObject{{"order", order()}});
        row->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(app.view.get(), Qt::Key_Return);
        QTRY_VERIFY(App::shown(app.on("order-screen", "order-actions")));
    }

    void timelineAndActionsFollowTheOrder()
    {
        App app;
        app.openOrder(order());
        // The step is "packed", so the marks are done up to and including the second row.
        QCOMPARE(timelineMarks(app), QStringList({"done", "done", "open", "open"}));
        // These three stay hidden because the order is still under way, its code is null and its
        // shipping is 0.
        QVERIFY(!App::shown(app.on("order-screen", "order-end-state")));
        QVERIFY(!App::shown(app.on("order-screen", "order-code")));
        QVERIFY(!App::shown(app.on("order-screen", "order-shipping")));
        // The wording follows "cancel_now": false gives a request to cancel, true gives "Cancel
        // order", as checked in endStateAndOtherFlags().
        QCOMPARE(textOf(app.on("order-screen", "order-cancel")), "Ask to cancel");
        QVERIFY(App::shown(app.on("order-screen", "order-cancel")));
        QVERIFY(!App::shown(app.on("order-screen", "order-cancel-requested")));
        QVERIFY(!App::shown(app.on("order-screen", "order-return")));
        QVERIFY(App::shown(app.on("order-screen", "order-again")));
        QVERIFY(App::shown(app.on("order-screen", "order-invoice")));

        // Asking to cancel: the reason is typed in the dialog and sent trimmed; the page reloads.
        app.server.on("POST", "/api/v1/shop/orders/AF7/cancel", 200, QJsonObject{{"cancelled", false}});
        // The order's reply is swapped before the request is sent, because the page reads it again
        // after cancelling. With the old reply the reload would show the cancel button once more.
        app.server.on("GET", "/api/v1/shop/orders/AF7", 200, QJsonObject{{"order", order({{"cancel_requested", true}})}});
        QVERIFY(click(app.on("order-screen", "order-cancel")));
        QTRY_VERIFY(App::shown(app.find("cancel-reason")));
        // Keys are sent to the window and land on whichever item has the focus, so typing must
        // wait until the text field has it.
        QTRY_VERIFY(app.find("cancel-reason-text") && app.find("cancel-reason-text")->hasActiveFocus());
        // Return starts a new line of the reason; Ctrl+Return sends it.
        type(app.view.get(), "Wrong size");
        QTest::keyClick(app.view.get(), Qt::Key_Return);
        type(app.view.get(), "in the box ");
        app.settle();
        // Checked after settling, so that a request set off by the plain Return would have had
        // time to arrive.
        QVERIFY(app.server.requestsTo("/api/v1/shop/orders/AF7/cancel").isEmpty());
        QTest::keyClick(app.view.get(), Qt::Key_Return, Qt::ControlModifier);
        app.settle();
        const auto posts = app.server.requestsTo("/api/v1/shop/orders/AF7/cancel");
        // The count comes first because at(0) needs a non-empty list; a failed comparison leaves
        // the test here.
        QCOMPARE(posts.size(), 1);
        // The text typed was "Wrong size", a line break and "in the box ". Only the space at the
        // end goes; the break inside stays.
        QCOMPARE(posts.at(0).json(), QJsonObject({{"reason", "Wrong size\nin the box"}}));
        QTRY_VERIFY(App::shown(app.on("order-screen", "order-cancel-requested")));
        QVERIFY(!App::shown(app.on("order-screen", "order-cancel")));
    }

    // While "Buy again" runs its button is unavailable to the keyboard, a held key's repeats and a
    // screen reader alike, and says so; it comes back with the answer.
    void aRunningActionsButtonIsUnavailable()
    {
        App app;
        prepareAccessibility(app.view->engine());
        app.openOrder(order());
        const QString reorder = QStringLiteral("/api/v1/shop/orders/AF7/reorder");
        // The last field holds the answer back, leaving time for the checks on the running action
        // before it arrives.
        app.server.on("POST", reorder, FakeServer::Reply{200, R"({"added":1})", "application/json", 400});
        QQuickItem *again = app.on("order-screen", "order-again");
        QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(again);
        QVERIFY(spoken && spoken->actionInterface());
        // The starting state is checked on both sides, so that the unavailable state found later
        // is known to come from the running action.
        QVERIFY(again->isEnabled() && !spoken->state().disabled);

        again->forceActiveFocus(Qt::TabFocusReason);
        // Pressed without a release, so the key counts as held while the repeats below are sent.
        QTest::keyPress(app.view.get(), Qt::Key_Return);
        QTRY_COMPARE(app.server.requestsTo(reorder).size(), 1);
        QVERIFY(app.api.pending() > 0); // the answer is still held
        QVERIFY(!again->isEnabled());
        QVERIFY(spoken->state().disabled);
        for (int i = 0; i < 3; ++i) {
            // The final true marks the event as an auto-repeat, as a held key produces.
            // sendEvent() delivers it before returning, so an event on the stack is fine.
            QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
            QCoreApplication::sendEvent(app.view.get(), &repeat);
        }
        QTest::keyRelease(app.view.get(), Qt::Key_Return);
        // The same press as a screen reader would make it, followed by a mouse click. click() must
        // report false, since a disabled button can't take it.
        spoken->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(!click(again));

        // Meanwhile the keys wait on a control of the page beside it, not on the window.
        QQuickItem *holder = app.view->activeFocusItem();
        QVERIFY(holder && holder != again && holder->isEnabled() && holder->activeFocusOnTab());
        QVERIFY(app.on("order-screen", "order-actions")->isAncestorOf(holder));

        app.settle();
        // Still the one request from the first press: three repeats, the screen reader's press and
        // the click have added none.
        QCOMPARE(app.server.requestsTo(reorder).size(), 1);
        QTRY_VERIFY(again->isEnabled());
        QVERIFY(!spoken->state().disabled);
        QTRY_VERIFY(again->hasActiveFocus()); // nothing pressed meanwhile: back where the shopper was
    }

    // "One more" at its limit hands the keys to "One less" beside it; pressing there keeps them there,
    // and Tab goes on from there.
    void aControlAtItsLimitHandsTheKeysToItsNeighbour()
    {
        App app;
        app.openReturn();
        QTRY_VERIFY(App::shown(app.on("return-screen", "rplus-1")));
        QQuickItem *plus = app.on("return-screen", "rplus-1");
        QQuickItem *minus = app.on("return-screen", "rminus-1");
        plus->forceActiveFocus(Qt::TabFocusReason);
        // The line has two packs, so two presses take the count from 0 to 2 and "One more" becomes
        // disabled while it holds the focus.
        app.key(Qt::Key_Space);
        app.key(Qt::Key_Space);
        QTRY_COMPARE(textOf(app.on("return-screen", "rq-1")), "2 / 2");
        QVERIFY(!plus->isEnabled());
        QTRY_VERIFY(minus->hasActiveFocus());

        app.key(Qt::Key_Space);
        QTRY_COMPARE(textOf(app.on("return-screen", "rq-1")), "1 / 2");
        QVERIFY(plus->isEnabled());
        // "One more" is available again at 1 of 2. The wait gives the focus time to jump back to
        // it, which the next check rules out.
        QTest::qWait(50);
        QVERIFY(minus->hasActiveFocus());
        app.key(Qt::Key_Tab);
        QVERIFY(plus->hasActiveFocus());
    }

    // A reload that lands while a row has the keys changes that row in place: it keeps them.
    void aReloadKeepsTheFocusedOrderRow()
    {
        App app;
        // Two orders of which only AF7's step varies, so the second reply differs from the first
        // in a single row.
        const auto list = [](const char *step) {
            const auto summary = [](const char *number, const char *step) {
                return QJsonObject{{"order_no", number}, {"total", 80}, {"step", step}, {"at", "2024-03-05T18:45:00Z"}};
            };
            return QJsonObject{{"orders", QJsonArray{summary("AF8", "placed"), summary("AF7", step)}}};
        };
        app.server.on("GET", "/api/v1/shop/orders", 200, list("packed"));
        app.open("OrdersScreen");
        app.settle();
        QTRY_VERIFY(App::shown(app.on("orders-screen", "order-AF7")));
        // The pointer turns null if the row is destroyed. A reload that rebuilt the list would
        // then fail the QVERIFY(row) below instead of leaving a dangling pointer.
        QPointer<QQuickItem> row = app.on("orders-screen", "order-AF7");
        row->forceActiveFocus(Qt::TabFocusReason);
        const QString before = row->property("subtitle").toString();

        app.server.on("GET", "/api/v1/shop/orders", 200, list("on_the_way"));
        app.key(Qt::Key_F5);
        // One request from opening the screen and one from F5.
        QTRY_COMPARE(app.server.requestsTo("/api/v1/shop/orders").size(), 2);
        app.settle();
        QVERIFY(row);
        // Only a change of the subtitle is checked, not its wording. It proves that the new step
        // has reached the row before the focus is looked at.
        QTRY_VERIFY(row->property("subtitle").toString() != before);
        QVERIFY(row->hasActiveFocus());
    }

    void endStateAndOtherFlags()
    {
        App app;
        app.openOrder(order({{"step", "cancelled"}, {"can_cancel", false}, {"can_return", false}}));
        // A cancelled order has no timeline rows at all, not merely open ones; the end state
        // stands in their place.
        QCOMPARE(timelineMarks(app), QStringList({"missing", "missing", "missing", "missing"}));
        QVERIFY(App::shown(app.on("order-screen", "order-end-state")));
        QVERIFY(!App::shown(app.on("order-screen", "order-cancel")));

        // A second view beside the first, which lives until the test ends. The keys below are sent
        // to this view's window by name.
        App other;
        other.openOrder(order({{"step", "on_the_way"},
                               {"code", "4827"},
                               {"can_return", true},
                               {"cancel_now", true},
                               {"pay_link", "/shop/order/AF7/pay"},
                               {"rider", QJsonObject{{"name", "Ravi"}, {"seen", QJsonValue::Null}, {"map", ""}, {"phone", "98450"}}}}));
        // Three marks are done although "times" still holds only placed and packed, so the marks
        // follow the step and not the times.
        QCOMPARE(timelineMarks(other), QStringList({"done", "done", "done", "open"}));
        QVERIFY(App::shown(other.on("order-screen", "order-code")));
        QCOMPARE(textOf(other.on("order-screen", "order-code-text")), "4827");
        QVERIFY(App::shown(other.on("order-screen", "order-rider")));
        QVERIFY(App::shown(other.on("order-screen", "order-call")));
        // The rider's "map" is empty, so there is no map button, while the phone number brings the
        // call button.
        QVERIFY(!App::shown(other.on("order-screen", "order-map")));
        QVERIFY(App::shown(other.on("order-screen", "order-pay")));
        QVERIFY(App::shown(other.on("order-screen", "order-return")));
        QCOMPARE(textOf(other.on("order-screen", "order-cancel")), "Cancel order");

        // Cancelling at once offers "Keep it" first: a doubled Return keeps the order.
        other.on("order-screen", "order-cancel")->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(other.view.get(), Qt::Key_Space);
        QTRY_VERIFY(other.find("cancel-keep") && other.find("cancel-keep")->hasActiveFocus());
        QTest::keyClick(other.view.get(), Qt::Key_Return);
        // The first Return presses "Keep it". This one lands wherever the focus has gone since,
        // and must not send a cancellation from there.
        QTest::keyClick(other.view.get(), Qt::Key_Return);
        other.settle();
        QTRY_VERIFY(!App::shown(other.find("cancel-keep")));
        QVERIFY(other.server.requestsTo("/api/v1/shop/orders/AF7/cancel").isEmpty());
    }

    void returnFormSendsWhenComplete()
    {
        App app;
        app.openReturn();
        QTRY_VERIFY(App::shown(app.on("return-screen", "return-send")));
        QQuickItem *send = app.on("return-screen", "return-send");
        QVERIFY(!App::shown(app.on("return-screen", "return-until")));
        // Sending needs both a quantity and a reason; the steps below supply them one at a time
        // and check the button after each.
        QVERIFY(!send->isEnabled());
        // The condition chips of an item appear once at least one of its packs is being returned.
        QVERIFY(!App::shown(app.on("return-screen", "rconditions-1")));

        QVERIFY(click(app.on("return-screen", "rplus-1")));
        QTRY_COMPARE(textOf(app.on("return-screen", "rq-1")), "1 / 2");
        QVERIFY(App::shown(app.on("return-screen", "rconditions-1")));
        QVERIFY(click(app.on("return-screen", "rplus-1")));
        QTRY_COMPARE(textOf(app.on("return-screen", "rq-1")), "2 / 2");
        QVERIFY(!app.on("return-screen", "rplus-1")->isEnabled());
        // Two of two packs are chosen, but without a reason the form is still incomplete.
        QVERIFY(!send->isEnabled());

        QVERIFY(click(app.on("return-screen", "return-reason-text")));
        type(app.view.get(), "   ");
        // Blanks alone don't count as a reason.
        QVERIFY(!send->isEnabled());
        type(app.view.get(), "Torn");
        QTRY_VERIFY(send->isEnabled());
        // The reason takes more than one line: Return starts the next, and sends nothing.
        QTest::keyClick(app.view.get(), Qt::Key_Return);
        type(app.view.get(), "at the seam");
        // The field keeps the text exactly as typed, with the three leading blanks.
        QCOMPARE(app.on("return-screen", "return-reason-text")->property("text").toString(), "   Torn\nat the seam");

        // The condition chips work from the keyboard too, and the chip stays the one with the focus.
        QPointer<QQuickItem> damaged = app.on("return-screen", "rcond-1-damaged");
        damaged->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(app.view.get(), Qt::Key_Space);
        // The pointer is tested first because it turns null if the chip is rebuilt when its state
        // changes.
        QTRY_VERIFY(damaged && damaged->property("checked").toBool());
        QVERIFY(damaged->hasActiveFocus());
        QVERIFY(!app.on("return-screen", "rcond-1-good")->property("checked").toBool());

        app.server.on("POST", "/api/v1/shop/orders/AF7/return",
                      FakeServer::Reply{201, R"({"return_no":"AF7-R1"})", "application/json", 300});
        QVERIFY(!App::shown(app.on("return-screen", "return-progress")));
        // The form is read from and sent to the same path, and requestsTo() counts both: 1 now, 2
        // after sending.
        QCOMPARE(app.server.requestsTo("/api/v1/shop/orders/AF7/return").size(), 1); // the form's own read
        // The focus was on the chip; Ctrl+Return is pressed from the reason field, where plain
        // Return would start a new line.
        app.on("return-screen", "return-reason-text")->forceActiveFocus();
        QTest::keyClick(app.view.get(), Qt::Key_Return, Qt::ControlModifier);
        // While it goes out, the bar says so (and how much has gone once that is known).
        QTRY_VERIFY(App::shown(app.on("return-screen", "return-progress")));
        // Only the beginning is compared, since the amount sent may follow it.
        QVERIFY(textOf(app.on("return-screen", "return-progress-text")).startsWith("Sending the return"));
        app.settle();
        // The form closes itself after the answer, and find() then gives null.
        QTRY_VERIFY(!app.find("return-screen"));
        QCOMPARE(app.server.requestsTo("/api/v1/shop/orders/AF7/return").size(), 2);
    }

    void fourPhotosAtMost()
    {
        App app;
        QTemporaryDir dir;
        int taken = 0;
        // Stands in for the real picker and ignores whether camera or gallery was asked for. It
        // has no co_return of its own, so it is an ordinary function that finishes its work during
        // the call; given() makes the task. It refers to dir and taken, so it must not be used
        // after this test.
        pickReturnPhoto = [&](bool) -> QCoro::Task<std::optional<UploadFile>> {
            // Counting up first gives p1.png to p4.png, so each pick is a separate file.
            const QString path = dir.filePath(QStringLiteral("p%1.png").arg(++taken));
            QImage picture(16, 12, QImage::Format_RGB32);
            picture.fill(Qt::darkCyan);
            picture.save(path);
            return given(UploadFile{QFileInfo(path).fileName(), path});
        };
        app.server.on("GET", "/api/v1/shop/orders/AF7/return", 200,
                      QJsonObject{{"eligible", true}, {"items", QJsonArray{QJsonObject{{"item_id", 1}, {"name", "Atta"}, {"qty", 1}}}}});
        app.open("ReturnScreen", {{"number", "AF7"}});
        app.settle();
        QTRY_VERIFY(App::shown(app.on("return-screen", "return-camera")));
        // Two rounds of both buttons make four photos, which shows that camera and gallery share
        // one limit.
        for (int i = 0; i < 2; ++i) {
            QVERIFY(click(app.on("return-screen", "return-camera")));
            QVERIFY(click(app.on("return-screen", "return-gallery")));
        }
        // Photos are numbered from 0, so number 3 is the fourth. At that point both buttons
        // disappear.
        QTRY_VERIFY(App::shown(app.on("return-screen", "return-photo-3")));
        QVERIFY(!App::shown(app.on("return-screen", "return-camera")));
        QVERIFY(!App::shown(app.on("return-screen", "return-gallery")));
        QCOMPARE(taken, 4);

        QVERIFY(click(app.on("return-screen", "return-photo-remove-1")));
        QTRY_VERIFY(App::shown(app.on("return-screen", "return-camera")));
        // Removing number 1 leaves three photos, numbered 0 to 2, so number 3 no longer exists and
        // there is room for another.
        QVERIFY(!app.on("return-screen", "return-photo-3"));
        // Puts the usual picker back before the variables the lambda refers to go out of scope.
        pickReturnPhoto = pick;
    }

    void takeAPhotoWithoutACameraOpensTheFileDialog()
    {
        App app;
        app.server.on("GET", "/api/v1/shop/orders/AF7/return", 200,
                      QJsonObject{{"eligible", true}, {"items", QJsonArray{QJsonObject{{"item_id", 1}, {"name", "Atta"}, {"qty", 1}}}}});
        app.open("ReturnScreen", {{"number", "AF7"}});
        app.settle();
        QTRY_VERIFY(App::shown(app.on("return-screen", "return-camera")));
        PhotoPicker *picker = PhotoPicker::instance();
        // Makes the picker believe there is no camera, whatever the machine running the test has.
        picker->setCameraCheck([] { return false; });
        // The spies record only signals sent after they are created, so they come before the first
        // click.
        QSignalSpy fileDialogs(picker, &PhotoPicker::requested);
        QSignalSpy cameraDialogs(picker, &PhotoPicker::cameraRequested);
        QSignalSpy answers(picker, &PhotoPicker::answered);
        auto *dialog = app.find("return-screen")->findChild<QObject *>("photo-dialog");
        QVERIFY(dialog);

        int asked = 0;
        for (const char *chip : {"return-camera", "return-gallery"}) {
            QVERIFY(click(app.on("return-screen", chip)));
            ++asked;
            // Each chip must ask for exactly one more file dialog: 1 after the camera chip, 2
            // after the gallery chip.
            QTRY_COMPARE(fileDialogs.size(), asked);
            QTRY_VERIFY(dialog->property("visible").toBool());
            // Closing the dialog answers the pick with nothing: no photo, no message.
            QVERIFY(QMetaObject::invokeMethod(dialog, "reject"));
            QTRY_VERIFY(!dialog->property("visible").toBool());
            QCOMPARE(answers.size(), asked);
            QTest::qWait(400); // the dialog's modal shade fades out
        }
        QCOMPARE(fileDialogs.size(), 2);
        // The first request came from the camera chip, and its argument still says so even though
        // a file dialog serves it.
        QCOMPARE(fileDialogs.at(0).at(0).toBool(), true);
        QCOMPARE(cameraDialogs.size(), 0);
        QCOMPARE(answers.size(), 2);
        QVERIFY(!app.on("return-screen", "return-photo-0"));
        // Clears the check, because the picker instance is shared beyond this test.
        picker->setCameraCheck({});
    }
};

// Generates main(), which creates the application object and runs the slots. The .moc include
// after it is needed because a class with Q_OBJECT is defined in this source file rather than in a
// header.
QTEST_MAIN(TestOrdersViews)
#include "test_orders_views.moc"
