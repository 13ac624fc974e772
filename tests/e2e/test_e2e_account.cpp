// The Account tab end to end against the real talvor-platform: sign in on the tab, My Vehicles with a
// one-time code read from the server's SMS log, a care-card link, sharing, passing on and removing,
// a subscription cancelled, a store page and the newsletter, and signing out.
#include "api/api.h"
#include "app_entry.h"
#include "await_task.h"
#include "data/cart.h"
#include "host_window.h"
#include "local_platform.h"
#include "link/velk_hookup.h"
#include "shop_world.h"
#include "test_env.h"
#include "widgets/notices.h"

#include <QFile>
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
#include <memory>

namespace {

// These must match what the server is seeded with. Item names are built from them, for example
// "store-annapoorna-fresh" or "vehicle-MH12QK4821".
const QString kStore = QStringLiteral("annapoorna-fresh");
const QString kActiva = QStringLiteral("MH12QK4821");
const QString kBaleno = QStringLiteral("MH12RT7319");
const QString kPulsar = QStringLiteral("TN22DL6060");

// Takes null, so a lookup that finds nothing yet can be polled directly, and a negated check
// passes whether the item is hidden or gone.
bool shown(QQuickItem *item) { return item && item->isVisible() && item->isEnabled(); }

// A plain client beside the app's own, to see what the server holds.
QJsonObject fetch(const QUrl &url, const QString &token)
{
    QNetworkAccessManager client;
    QNetworkRequest request(url);
    // Shorter than the 15 seconds waited below, so a stalled transfer ends with finished() before
    // that wait gives up.
    request.setTransferTimeout(10000);
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    std::unique_ptr<QNetworkReply> reply(client.get(request));
    QSignalSpy done(reply.get(), &QNetworkReply::finished);
    // The spy sees only signals sent after it was made, hence the isFinished() check first. While
    // it waits, the event loop runs, so the app under test keeps working too.
    if (!reply->isFinished() && !done.wait(15000))
        return {};
    return QJsonDocument::fromJson(reply->readAll()).object();
}

// Gives the first vehicle with this registration, or an empty object when the list has none;
// callers test for that with isEmpty().
QJsonObject vehicleOn(const QJsonObject &answer, const QString &reg)
{
    for (const QJsonValue &v : answer.value("vehicles").toArray())
        if (v.toObject().value("reg").toString() == reg)
            return v.toObject();
    return {};
}

} // namespace

class TestE2eAccount : public QObject
{
    Q_OBJECT

    QTemporaryDir m_data;
    // Declared after m_data so that it is destroyed first: the server is stopped before its data
    // folder is deleted.
    LocalPlatform m_platform;
    // Has no trailing slash; each path appended to it brings its own.
    QString m_base;
    TalvorAppStart m_start = nullptr;

    QString smsLog() const { return m_data.filePath("sms.log"); }

    // The code in the SMS log's last line: "<UTC time> <mobile> <code>".
    QString lastCode() const
    {
        QFile file(smsLog());
        // Until the file can be opened the code is empty, which lets the test poll for the first
        // message.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Without trimming, the final newline would leave an empty last element. Splitting always
        // gives at least one element, so last() has something to return even for an empty file.
        const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
        return QString::fromUtf8(lines.last().split(' ').last()).trimmed();
    }

private slots:
    void initTestCase()
    {
        // Otherwise closing the last window would ask the application to quit while the test still
        // needs its event loop.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        QVERIFY(m_data.isValid());
        m_base = m_platform.start(m_data.filePath("data"), {"--sms-log", smsLog()});
        QVERIFY(m_base.startsWith("http://127.0.0.1:"));

        m_start = loadAppStart();
        QVERIFY(m_start);
    }

    void cleanupTestCase()
    {
        m_platform.stop();
    }

    // One long function because each step starts from the screen, session and server data the step
    // before it left. Steps check what the app shows and, for changes to data, also ask the server
    // through fetch().
    void accountTabFromSignInToSignOut()
    {
        TestEnv env;
        HostWindow window;
        QVERIFY(window.create("TALVOR Shop", QPoint(10, 10), QSize(1280, 720)));
        // A named variable, because args keeps a pointer into its buffer while the app starts.
        const QByteArray base = m_base.toUtf8();
        const char *args[] = {"--base-url", base.constData()};
        QCOMPARE(m_start(&window, 2, args), 0);
        QTRY_VERIFY(window.rootObject());
        QQuickItem *root = window.contentItem();
        QQuickItem *stack = findItem(root, "screen-stack");
        QVERIFY(stack);
        const auto settled = [stack] { return !stack->property("busy").toBool(); };
        // Looks the item up afresh on every call, so a polled check finds an item that is created
        // later.
        const auto on = [root](const QString &screen, const QString &name) {
            return findItem(findItem(root, screen), name);
        };
        // Keys rather than the mouse: a control below the fold scrolls into view when it takes the focus.
        const auto press = [&window](QQuickItem *item) {
            // Fails here instead of sending Space to whatever item has the focus.
            if (!shown(item))
                return false;
            item->forceActiveFocus(Qt::TabFocusReason);
            QTest::keyClick(&window, Qt::Key_Space);
            return true;
        };
        const auto typeInto = [&window](QQuickItem *field, const QString &text) {
            field->forceActiveFocus(Qt::TabFocusReason);
            type(&window, text);
        };
        // The stack settles first and the requests are counted after, since a screen coming in may
        // still be starting its own. Steps call this before acting on a newly opened screen.
        const auto idle = [&] {
            QTRY_VERIFY(settled());
            QTRY_COMPARE_WITH_TIMEOUT(Api::instance()->pending(), 0, 10000);
        };
        // Created before the first click and never cleared, so lastNotice() is the newest notice
        // since the start, or an empty string when there has been none.
        QSignalSpy notices(Notices::instance(), &Notices::shown);
        const auto lastNotice = [&notices] { return notices.isEmpty() ? QString() : notices.last().at(0).toString(); };

        QTRY_VERIFY_WITH_TIMEOUT(shown(on("stores-screen", "store-" + kStore)), 10000);
        QTRY_VERIFY(settled());
        QVERIFY(click(on("stores-screen", "store-" + kStore)));
        QTRY_VERIFY_WITH_TIMEOUT(shown(findItem(root, "home-shell")), 10000);
        idle();

        // Sign in on the Account tab itself.
        QVERIFY(click(on("home-shell", "tab-account")));
        QTRY_VERIFY(shown(on("account-screen", "login-go")));
        typeInto(on("account-screen", "login-id"), "priya.sharma@example.com");
        typeInto(on("account-screen", "login-pass"), "talvor123");
        QTest::keyClick(&window, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(shown(on("account-screen", "acc-signout")), 10000);
        QCOMPARE(on("account-screen", "acc-name")->property("text").toString(), "Priya Sharma");
        // Copied after sign-in, when the token is known to be set, so that fetch() can ask the
        // server as the same account.
        const QString token = *Api::instance()->token();
        idle();

        // My Vehicles from its card: the Activa is there; the number is proven with the SMS's code.
        QVERIFY(press(on("account-screen", "acc-vehicles")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(findItem(root, "vehicle-" + kActiva)), 10000);
        idle();
        QVERIFY(press(on("vehicles-screen", "send-code")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(on("vehicles-screen", "otp-code")), 10000);
        // The code field can show before the server's log line is readable, so the log is polled
        // before the code is typed.
        QTRY_VERIFY(!lastCode().isEmpty());
        typeInto(on("vehicles-screen", "otp-code"), lastCode());
        QTest::keyClick(&window, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(shown(on("vehicles-screen", "claim-" + kBaleno)), 10000);
        QCOMPARE(lastNotice(), "Mobile number proven.");
        QVERIFY(!shown(on("vehicles-screen", "send-code")));

        // Claimed, shared with the workshop, the share stopped, passed on, removed.
        QVERIFY(press(on("vehicles-screen", "claim-" + kBaleno)));
        QTRY_VERIFY_WITH_TIMEOUT(shown(findItem(root, "vehicle-" + kBaleno)), 10000);
        QCOMPARE(lastNotice(), "Vehicle added.");
        idle();
        // The steps below reuse this pointer until the vehicle is removed, so it is taken only
        // once the list has settled.
        QQuickItem *baleno = findItem(root, "vehicle-" + kBaleno);
        // The sheet closes with Esc and the screen stays; then a business is chosen.
        QVERIFY(press(findItem(baleno, "share-history")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(findItem(root, "share-to-torque-auto")), 10000);
        QTest::qWait(300); // the sheet's opening transition
        QTest::keyClick(&window, Qt::Key_Escape);
        QTRY_VERIFY(!shown(findItem(root, "share-to-torque-auto")));
        QVERIFY(findItem(root, "vehicles-screen"));
        QVERIFY(press(findItem(baleno, "share-history")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(findItem(root, "share-to-torque-auto")), 10000);
        QTest::qWait(300);
        QVERIFY(press(findItem(root, "share-to-torque-auto")));
        QTRY_COMPARE_WITH_TIMEOUT(lastNotice(), "Shared.", 10000);
        QJsonObject held = vehicleOn(fetch(QUrl(m_base + "/api/v1/shop/vehicles"), token), kBaleno);
        QCOMPARE(held.value("shares").toArray().size(), 1);
        // The button's name holds the share's id, which only the server's answer tells: an id of 7
        // gives "stop-share-7".
        const QString stop = "stop-share-" + QString::number(held.value("shares").toArray()[0].toObject().value("id").toInteger());
        QTRY_VERIFY_WITH_TIMEOUT(shown(findItem(baleno, stop)), 10000);
        idle();
        QVERIFY(press(findItem(baleno, stop)));
        QTRY_VERIFY_WITH_TIMEOUT(!findItem(baleno, stop), 10000);
        idle();
        QVERIFY(vehicleOn(fetch(QUrl(m_base + "/api/v1/shop/vehicles"), token), kBaleno).value("shares").toArray().isEmpty());

        QQuickItem *passOn = findItem(baleno, "pass-on");
        QVERIFY(press(passOn));
        // Each try sends a new request, so this waits for the server to hold the change; the
        // control's own state is compared only after that.
        QTRY_VERIFY_WITH_TIMEOUT(vehicleOn(fetch(QUrl(m_base + "/api/v1/shop/vehicles"), token), kBaleno)
                                     .value("pass_on").toBool(), 10000);
        idle();
        QVERIFY(passOn->property("checked").toBool());
        QVERIFY(press(findItem(baleno, "remove-vehicle")));
        // First the server drops the vehicle, then its row goes. The baleno and passOn pointers
        // must not be used after this.
        QTRY_VERIFY_WITH_TIMEOUT(vehicleOn(fetch(QUrl(m_base + "/api/v1/shop/vehicles"), token), kBaleno).isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!findItem(root, "vehicle-" + kBaleno), 10000);
        idle();
        QTest::keyClick(&window, Qt::Key_Escape);
        // With no sheet open, Esc leaves the screen itself. The next step needs the stack settled
        // as well as the screen gone.
        QTRY_VERIFY(!findItem(root, "vehicles-screen") && settled());

        // A care-card link arriving for the vehicles screen adds its vehicle there.
        LinkRequests::instance()->setOpenVehicle(m_base + "/karvex/card/Q9PN6S2DWL");
        QTRY_VERIFY_WITH_TIMEOUT(shown(findItem(root, "vehicle-" + kPulsar)), 10000);
        // "Shared." came after the first "Vehicle added.", so this match can only be a new notice.
        QCOMPARE(lastNotice(), "Vehicle added.");
        idle();
        QTest::keyClick(&window, Qt::Key_Escape);
        QTRY_VERIFY(!findItem(root, "vehicles-screen") && settled());

        // A subscription cancelled after the question.
        QVERIFY(press(on("account-screen", "acc-subs")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(on("subscriptions-screen", "sub-cancel")), 10000);
        idle();
        QString id;
        // Keeps the first subscription not yet cancelled: with ids 3 (cancelled), 4 and 5 it picks
        // "4".
        for (const QJsonValue &s : fetch(QUrl(m_base + "/api/v1/shop/subscriptions"), token).value("subscriptions").toArray())
            if (id.isEmpty() && s.toObject().value("status").toString() != "cancelled")
                id = QString::number(s.toObject().value("id").toInteger());
        QVERIFY(!id.isEmpty());
        // Esc answers the question with no, and leaves the screen where it is.
        QVERIFY(press(findItem(on("subscriptions-screen", "sub-" + id), "sub-cancel")));
        QTRY_VERIFY(shown(findItem(root, "cancel-yes")));
        QTest::qWait(300);
        QTest::keyClick(&window, Qt::Key_Escape);
        QTRY_VERIFY(!shown(findItem(root, "cancel-yes")));
        QVERIFY(findItem(root, "subscriptions-screen"));
        QVERIFY(press(findItem(on("subscriptions-screen", "sub-" + id), "sub-cancel")));
        QTRY_VERIFY(shown(findItem(root, "cancel-yes")));
        QTest::qWait(300);
        QVERIFY(press(findItem(root, "cancel-yes")));
        // The lambda is called within the macro's expression, so every try fetches the list again.
        // A subscription missing from the answer counts as not cancelled.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const QJsonValue &s : fetch(QUrl(m_base + "/api/v1/shop/subscriptions"), token).value("subscriptions").toArray())
                    if (QString::number(s.toObject().value("id").toInteger()) == id)
                        return s.toObject().value("status").toString() == "cancelled";
                return false;
            }(),
            10000);
        idle();
        QTest::keyClick(&window, Qt::Key_Escape);
        QTRY_VERIFY(!findItem(root, "subscriptions-screen") && settled());

        // A store page as text, then the newsletter with the account's address.
        QVERIFY(press(on("account-screen", "acc-pages")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(on("pages-screen", "page-about")), 10000);
        idle();
        QVERIFY(press(on("pages-screen", "page-about")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(on("page-screen", "page-text")), 10000);
        const QString text = on("page-screen", "page-text")->property("text").toString();
        // Enough text to be a real page, with neither paragraph tags nor escaped ampersands left
        // in it.
        QVERIFY2(text.size() > 40 && !text.contains("<p") && !text.contains("&amp;"), qPrintable(text));
        idle();
        QTest::keyClick(&window, Qt::Key_Escape);
        QTRY_VERIFY(!findItem(root, "page-screen") && settled());
        // Esc closed only the page, so the list of pages is back on top with the address already
        // filled in.
        QCOMPARE(on("pages-screen", "newsletter-email")->property("text").toString(), "priya.sharma@example.com");
        QVERIFY(press(on("pages-screen", "newsletter-subscribe")));
        QTRY_COMPARE_WITH_TIMEOUT(lastNotice(), "Subscribed! Watch your inbox for offers.", 10000);
        idle();
        QTest::keyClick(&window, Qt::Key_Escape);
        QTRY_VERIFY(!findItem(root, "pages-screen") && settled());

        // Sign out from the tab: the cart badge goes at once.
        QQuickItem *cartTab = on("home-shell", "tab-cart");
        QJsonObject products = fetch(QUrl(m_base + "/api/v1/shop/products?store=" + kStore + "&q=rice"), token);
        qint64 productId = 0;
        // A product counts only if it is in stock and has no options. A later match replaces an
        // earlier one, so ids 11 and 14 leave 14, and 0 means none was found.
        for (const QJsonValue &p : products.value("products").toArray())
            if (p.toObject().value("stock").toObject().value("ok").toBool() && p.toObject().value("options").toInt() == 0)
                productId = p.toObject().value("id").toInteger();
        QVERIFY(productId > 0);
        QCOMPARE(awaitTask(Cart::instance()->set(Api::instance(), productId, std::nullopt, 1)), std::nullopt);
        // The badge has to be above zero first, or finding it at zero after signing out would
        // prove nothing.
        QTRY_VERIFY(cartTab->property("badge").toInt() > 0);
        QVERIFY(press(on("account-screen", "acc-signout")));
        // Compared without polling: the badge must already be zero when press() returns, before
        // the wait for the sign-in form.
        QCOMPARE(cartTab->property("badge").toInt(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(shown(on("account-screen", "login-go")), 10000);
        QVERIFY(!Api::instance()->token());
        idle();
    }
};

// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_MAIN(TestE2eAccount)
#include "test_e2e_account.moc"
