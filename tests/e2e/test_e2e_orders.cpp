// Orders end to end: the real app root against a real talvor-platform whose orders only move when
// told to. An order placed through the web checkout shows in the Orders tab, moves on, is
// cancelled; a delivered order is returned with two photos; an order is tracked signed out.
#include "api/api.h"
#include "app_entry.h"
#include "await_task.h"
#include "data/session.h"
#include "host_window.h"
#include "local_platform.h"
#include "screens/navigator.h"
#include "screens/photo_picker.h"
#include "shop_world.h"
#include "test_env.h"
#include "widgets/notices.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLibrary>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QQuickItem>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <memory>

namespace {

// One store for both sides: placeOrder() searches its stock, and the test picks it in the app by
// the item name "store-" plus this value.
const QString kStore = QStringLiteral("annapoorna-fresh");

// Takes findItem() results as they come: for null the loop does not run and the last line gives
// false. A hidden parent hides the item, and a disabled control counts as not shown, so waiting on
// this also waits until the control can be used.
bool shown(QQuickItem *item)
{
    for (QQuickItem *i = item; i; i = i->parentItem())
        if (!i->isVisible())
            return false;
    return item && item->isEnabled();
}

struct Reply
{
    // Stays 0 when send() gives up waiting, so a check against 200 fails without a separate error
    // flag.
    int status = 0;
    QByteArray body;
    // The address after redirects, not the one asked for; placeOrder() reads the new order's
    // number from its path.
    QUrl url;
};

// A browser's request: follows redirects on the same site and keeps its cookies.
Reply send(QNetworkAccessManager &browser, const QUrl &url, const QByteArray *form = nullptr)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    // Ten seconds without any data ends the request and still emits finished, so the 15-second
    // wait below is only a backstop.
    request.setTransferTimeout(10000);
    if (form)
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    // The reply is owned here and dies on return, so body and address are copied into the Reply
    // before that.
    std::unique_ptr<QNetworkReply> reply(form ? browser.post(request, *form) : browser.get(request));
    QSignalSpy done(reply.get(), &QNetworkReply::finished);
    if (!reply->isFinished() && !done.wait(15000))
        return {};
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(), reply->url()};
}

// The file is taken by value, so the coroutine keeps its own copy and the caller's temporary may
// go before the task is awaited.
QCoro::Task<std::optional<UploadFile>> given(UploadFile file) { co_return file; }

// A control from the keyboard, as a shopper who tabs to it: the page scrolls it into view, Space presses it.
bool press(QQuickItem *item)
{
    // Null, hidden and disabled items are turned down here, so a failed lookup makes the caller's
    // QVERIFY fail instead of crashing on the next line.
    if (!shown(item))
        return false;
    // The key below goes to the window and from there to whatever has focus, so focus has to move
    // first.
    item->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(item->window(), Qt::Key_Space);
    return true;
}

} // namespace

// One platform and one data folder serve the whole run. initTestCase() starts the server and loads
// the app's entry point, the single test walks through the orders in sequence, and later steps
// rely on what earlier ones did: the order moved on near the start is the one tracked at the end.
class TestE2eOrders : public QObject
{
    Q_OBJECT

    QTemporaryDir m_data;
    // Declared after the folder, so it is destroyed before the folder is removed.
    LocalPlatform m_platform;
    QString m_base;
    TalvorAppStart m_start = nullptr;

    // The server, the advance command and the count of stored return photos must all use this same
    // path, or they would look at different data.
    QString dataDir() const { return m_data.filePath("data"); }

    // One step on for an order, as the store would take it.
    bool advance(const QString &orderNo)
    {
        // A second run of the platform's program, working on the data folder of the server that is
        // already up; the app is not told, so a page must be reloaded to show the step.
        QProcess run;
        run.start(QStringLiteral(PLATFORM_PATH), {"advance", "--data", dataDir(), orderNo});
        // False when the program cannot start, takes over 20 seconds or exits with an error.
        return run.waitForFinished(20000) && run.exitCode() == 0;
    }

    // Puts a product in the signed-in account's cart and places the order through the web checkout
    // (cash on delivery to the first saved address); gives the new order's number.
    QString placeOrder()
    {
        // The app's own Api is used, so the caller must have signed in first: the cart and the
        // link below belong to that account.
        Api *api = Api::instance();
        const QJsonObject products = awaitTask(api->get("/api/v1/shop/products", {{"store", kStore}, {"q", "rice"}}));
        qint64 productId = 0;
        for (const QJsonValue &p : products.value("products").toArray()) {
            const QJsonObject summary = p.toObject();
            // Products with options are passed over because the cart request below sends just an
            // id and a quantity, with no choice of option.
            if (summary.value("stock").toObject().value("ok").toBool() && summary.value("options").toInt() == 0) {
                productId = summary.value("id").toInteger();
                break;
            }
        }
        if (productId == 0) {
            qWarning() << "no plain product in stock:" << products;
            return {};
        }
        // The cart has to be filled before the checkout page is opened, since the order is made
        // from it.
        awaitTask(api->postJson("/api/v1/shop/cart", QJsonObject{{"product_id", productId}, {"qty", 1}}));
        const QJsonObject link = awaitTask(api->postJson("/api/v1/shop/web-link", QJsonObject{{"to", "/shop/checkout"}}));
        // Starts with no cookies on each call. The page and the form must go through this same
        // object, so that cookies set by the first request go along with the second.
        QNetworkAccessManager browser;
        const Reply page = send(browser, QUrl(link.value("url").toString()));
        const QString html = QString::fromUtf8(page.body);
        // captured(1) is the part in brackets and is empty when nothing matches, which the check
        // below relies on. For the address the first match wins, hence the first saved one.
        const QString csrf = QRegularExpression("name=\"csrf\" value=\"([^\"]+)\"").match(html).captured(1);
        const QString address = QRegularExpression("name=\"address\" value=\"(\\d+)\"").match(html).captured(1);
        if (page.status != 200 || csrf.isEmpty() || address.isEmpty()) {
            qWarning() << "checkout page" << page.status << link << html.left(2000);
            return {};
        }
        QUrlQuery form;
        form.addQueryItem("csrf", csrf);
        form.addQueryItem("address", address);
        form.addQueryItem("pay", "cod");
        const QByteArray body = form.toString(QUrl::FullyEncoded).toUtf8();
        // The redirect after the post is followed inside send(), so the reply already describes
        // the page where the checkout ended.
        const Reply placed = send(browser, QUrl(m_base + "/shop/checkout"), &body);
        // The checkout lands on the new order's page.
        const QString number = QRegularExpression("/shop/order/([A-Z0-9]+)").match(placed.url.path()).captured(1);
        // A path such as /shop/order/AF100012 gives AF100012; if the checkout stays on
        // /shop/checkout nothing matches and the caller gets an empty string.
        if (number.isEmpty())
            qWarning() << "checkout answered" << placed.status << placed.url << "csrf" << csrf << placed.body.left(300);
        return number;
    }

private slots:
    void initTestCase()
    {
        // Without this, closing a test window could end the application while the test still needs
        // its event loop.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        QVERIFY(m_data.isValid());
        // With this option orders stand still until advance() is called, so the states checked
        // later do not depend on timing.
        m_base = m_platform.start(dataDir(), {"--order-steps", "0"});
        QVERIFY(m_base.startsWith("http://127.0.0.1:"));

        m_start = loadAppStart();
        QVERIFY(m_start);
    }

    void cleanupTestCase()
    {
        // A failed check returns from the test at once and skips its last line. The picker would
        // then still hold a lambda that refers to dead local variables, so it is put back here
        // too.
        pickReturnPhoto = pick;
        m_platform.stop();
    }

    void followCancelReturnAndTrack()
    {
        TestEnv env;
        QTemporaryDir pictures;
        HostWindow window;
        QVERIFY(window.create("TALVOR Shop", QPoint(10, 10), QSize(1280, 720)));
        // Kept in a named variable because args points into its bytes while the app starts.
        const QByteArray base = m_base.toUtf8();
        const char *args[] = {"--base-url", base.constData()};
        QCOMPARE(m_start(&window, 2, args), 0);
        QTRY_VERIFY(window.rootObject());
        QQuickItem *root = window.contentItem();
        QQuickItem *stack = findItem(root, "screen-stack");
        QVERIFY(stack);
        // True when no page change is running and no request is open. It is awaited before most
        // input, so that a click does not land on a page that is still moving or about to be
        // refilled.
        const auto settled = [stack] {
            return !stack->property("busy").toBool() && Api::instance()->pending() == 0;
        };
        // Looks the item up afresh on each call, because pages come and go, and only inside the
        // named screen, because other pages may be alive at the same time.
        const auto on = [root](const QString &screen, const QString &name) {
            return findItem(findItem(root, screen), name);
        };

        QTRY_VERIFY_WITH_TIMEOUT(shown(on("stores-screen", "store-" + kStore)), 10000);
        QTRY_VERIFY(settled());
        QVERIFY(click(on("stores-screen", "store-" + kStore)));
        QTRY_VERIFY_WITH_TIMEOUT(shown(findItem(root, "home-shell")), 10000);
        QTRY_VERIFY(settled());

        // Signed out, the tab asks for an account.
        QVERIFY(click(on("home-shell", "tab-orders")));
        QTRY_VERIFY(shown(on("orders-screen", "orders-signed-out")));
        // Signs in behind the page's back: the open Orders tab has to notice and fill itself. An
        // empty optional means no error.
        QCOMPARE(awaitTask(Session::instance()->signIn("priya.sharma@example.com", "talvor123")), std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(shown(on("orders-screen", "order-AF100012")), 10000);

        // Two new orders through the web checkout; choosing the tab again shows them.
        const QString first = placeOrder();
        QVERIFY2(!first.isEmpty(), "checkout did not place an order");
        const QString second = placeOrder();
        QVERIFY(!second.isEmpty() && second != first);
        QVERIFY(click(on("home-shell", "tab-orders")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(on("orders-screen", "order-" + second)), 10000);
        // Needs no wait of its own: the list that brought the newer order must hold this one as
        // well.
        QVERIFY(shown(on("orders-screen", "order-" + first)));

        // The first one moves on to the road: code and rider appear after a reload.
        QVERIFY(click(on("orders-screen", "order-" + first)));
        QTRY_VERIFY_WITH_TIMEOUT(shown(on("order-screen", "order-cancel")), 10000);
        QTRY_VERIFY(settled());
        QCOMPARE(on("order-screen", "order-cancel")->property("text").toString(), "Cancel order");
        QVERIFY(!shown(on("order-screen", "order-code")));
        // Two steps take a new order to on the way: the checks below want that step done and
        // delivered still open.
        QVERIFY(advance(first));
        QVERIFY(advance(first));
        QTest::keyClick(&window, Qt::Key_F5);
        QTRY_VERIFY_WITH_TIMEOUT(shown(on("order-screen", "order-code")), 10000);
        QVERIFY(on("order-screen", "step-on_the_way")->property("done").toBool());
        QVERIFY(!on("order-screen", "step-delivered")->property("done").toBool());
        QVERIFY(QRegularExpression("^\\d{4}$").match(on("order-screen", "order-code-text")->property("text").toString()).hasMatch());
        QVERIFY(shown(on("order-screen", "order-rider")));
        // The same button now only asks, where it read "Cancel order" before the order was on the
        // road.
        QCOMPARE(on("order-screen", "order-cancel")->property("text").toString(), "Ask to cancel");
        QTRY_VERIFY(settled());
        QTest::keyClick(&window, Qt::Key_Escape);
        QTRY_VERIFY(!findItem(root, "order-screen") && settled());

        // The second one is cancelled at once.
        QVERIFY(click(on("orders-screen", "order-" + second)));
        QTRY_VERIFY_WITH_TIMEOUT(shown(on("order-screen", "order-cancel")), 10000);
        QTRY_VERIFY(settled());
        // Created before the dialog is opened, so the check on entry 0 further down also proves
        // that dismissing the dialog raised no notice.
        QSignalSpy notices(Notices::instance(), &Notices::shown);
        // Esc closes the dialog and leaves the page; "Keep it" changes nothing either.
        QVERIFY(click(on("order-screen", "order-cancel")));
        QTRY_VERIFY(shown(findItem(root, "cancel-keep")));
        QTest::keyClick(&window, Qt::Key_Escape);
        QTRY_VERIFY(!shown(findItem(root, "cancel-keep")));
        QVERIFY(shown(on("order-screen", "order-cancel")));
        QVERIFY(click(on("order-screen", "order-cancel")));
        QTRY_VERIFY(shown(findItem(root, "cancel-confirm")));
        QVERIFY(click(findItem(root, "cancel-confirm")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(on("order-screen", "order-end-state")), 10000);
        QCOMPARE(notices.at(0).at(0).toString(), "Order cancelled");
        QVERIFY(!shown(on("order-screen", "order-cancel")));
        QTRY_VERIFY(settled());
        QTest::keyClick(&window, Qt::Key_Escape);
        QTRY_VERIFY(!findItem(root, "order-screen") && settled());

        // A delivered order goes back with two photos; the server keeps both.
        const QDir stored(QDir(dataDir()).filePath("return-photos"));
        // Only the growth is compared, so photos already in the folder do not matter; a folder
        // that does not exist yet counts as 0.
        const qsizetype before = stored.entryList(QDir::Files).size();
        QStringList photos;
        // Each file gets the leading bytes of its type and 2048 filler bytes, 2052 and 2056 in
        // all. The lengths are spelled out so that the byte arrays do not depend on finding a
        // terminator.
        for (const auto &[name, head] : {std::pair{"box.jpg", QByteArray("\xFF\xD8\xFF\xE0", 4)},
                                         std::pair{"label.png", QByteArray("\x89PNG\r\n\x1a\n", 8)}}) {
            QFile file(pictures.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(head + QByteArray(2048, 'x'));
            photos.append(file.fileName());
        }
        int picked = 0;
        // Stands in for the system's picker and ignores its flag, so camera and gallery are both
        // answered: the first call gives box.jpg, the second label.png, a third would give box.jpg
        // again.
        pickReturnPhoto = [&](bool) { const QString path = photos.at(picked++ % 2); return given({QFileInfo(path).fileName(), path}); };
        // Far down the list: the keyboard brings the row into view and opens it.
        QQuickItem *delivered = on("orders-screen", "order-AF100004");
        QVERIFY(delivered);
        delivered->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&window, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(shown(on("order-screen", "order-return")), 10000);
        QTRY_VERIFY(settled());
        QVERIFY(press(on("order-screen", "order-return")));
        // The send button waits, disabled, for an item and a reason.
        QTRY_VERIFY_WITH_TIMEOUT(shown(on("return-screen", "return-camera")), 10000);
        QVERIFY(!on("return-screen", "return-send")->isEnabled());
        QTRY_VERIFY(settled());
        QQuickItem *plus = nullptr;
        // Takes the first of three possible rows that shows a plus button. If none does, plus
        // stays null and press() fails the test.
        for (int id = 1; id <= 3 && !plus; ++id)
            if (shown(on("return-screen", QStringLiteral("rplus-%1").arg(id))))
                plus = on("return-screen", QStringLiteral("rplus-%1").arg(id));
        QVERIFY(press(plus));
        on("return-screen", "return-reason-text")->forceActiveFocus(Qt::TabFocusReason);
        type(&window, "The pack was torn");
        QVERIFY(press(on("return-screen", "return-camera")));
        QTRY_VERIFY(shown(on("return-screen", "return-gallery")));
        QVERIFY(press(on("return-screen", "return-gallery")));
        QTRY_VERIFY(shown(on("return-screen", "return-photo-1")));
        QTRY_VERIFY(on("return-screen", "return-send")->isEnabled());
        // Drops the cancellation's notice, so that entry 0 below is the one for the return.
        notices.clear();
        QVERIFY(click(on("return-screen", "return-send")));
        QTRY_VERIFY_WITH_TIMEOUT(!findItem(root, "return-screen"), 10000);
        QTRY_VERIFY(!notices.isEmpty());
        // Only the start is compared, as the return's number goes on after the R.
        QVERIFY2(notices.at(0).at(0).toString().startsWith("Return asked for: AF100004-R"), qPrintable(notices.at(0).at(0).toString()));
        QCOMPARE(stored.entryList(QDir::Files).size(), before + 2);
        QTRY_VERIFY(settled());
        QTest::keyClick(&window, Qt::Key_Escape);
        QTRY_VERIFY(!findItem(root, "order-screen") && settled());

        // Tracking needs no account; the wrong phone finds nothing.
        awaitTask(Session::instance()->signOut());
        QTRY_VERIFY(shown(on("orders-screen", "orders-signed-out")));
        // The page is pushed directly instead of being reached through a control.
        QMetaObject::invokeMethod(stack, [] { Navigator::instance()->push("TrackScreen"); });
        QTRY_VERIFY_WITH_TIMEOUT(shown(on("track-screen", "track-go")), 10000);
        QTRY_VERIFY(settled());
        QVERIFY(click(on("track-screen", "track-order")));
        // Typed in lower case, while the heading below must show the number as it was issued: the
        // lookup has to ignore case.
        type(&window, first.toLower());
        QVERIFY(click(on("track-screen", "track-phone")));
        type(&window, "98765 43210");
        QVERIFY(click(on("track-screen", "track-go")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(on("track-screen", "track-order-card")), 10000);
        QVERIFY(on("track-screen", "track-heading")->property("text").toString().startsWith(first + " · ₹"));
        // Agrees with the two steps taken earlier: step 2 is done, step 3 is not.
        QVERIFY(on("track-screen", "track-step-2")->property("done").toBool());
        QVERIFY(!on("track-screen", "track-step-3")->property("done").toBool());

        QVERIFY(click(on("track-screen", "track-phone")));
        // Changes the phone already in the field so that it no longer fits the order; Return then
        // submits without the button.
        type(&window, "1");
        QTest::keyClick(&window, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(shown(on("track-screen", "track-error")), 10000);
        QCOMPARE(on("track-screen", "track-error")->property("text").toString(), "No order matches this number and phone.");
        // The card from the successful lookup must go, or the old order would stand beside the
        // error.
        QVERIFY(!shown(on("track-screen", "track-order-card")));
        pickReturnPhoto = pick;
    }
};

QTEST_MAIN(TestE2eOrders)
#include "test_e2e_orders.moc"
