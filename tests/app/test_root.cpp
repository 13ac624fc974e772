/*
 * Loads the application's shared library at run time, starts it in a host window against a fake
 * server, and checks what its screens show and request. The entry point is resolved once, in
 * initTestCase, and every later test starts the app through it. A test sets up its TestEnv, server
 * replies and saved preferences before startApp, because what startup finds decides between the
 * store chooser and the home shell. From then on it reads the item tree by object name or text,
 * and the server's request log where traffic matters.
 */
#include "app_entry.h"
#include "data/session.h"
#include "fake_server.h"
#include "host_window.h"
#include "i18n/i18n.h"
#include "platform/preferences.h"
#include "screens/navigator.h"
#include "shop_world.h"
#include "test_env.h"

#include <QIcon>
#include <QImage>
#include <QJsonArray>
#include <QLibrary>
#include <QQuickItem>
#include <QTest>

namespace {

// Items anywhere under `root` whose `text` property is `text`.
int itemsWithText(QQuickItem *root, const QString &text)
{
    int found = 0;
    const QList<QQuickItem *> items = root->findChildren<QQuickItem *>();
    // An item without a `text` property reads as an empty string, so it could match only an empty
    // `text`. Hidden items are left out, and so is `root` itself, which findChildren does not
    // return.
    for (QQuickItem *item : items)
        if (item->property("text").toString() == text && item->isVisible())
            ++found;
    return found;
}

} // namespace

class TestRoot : public QObject
{
    Q_OBJECT

    TalvorAppStart m_start = nullptr;

    void startApp(HostWindow &window, const FakeServer &server)
    {
        QVERIFY(window.create("TALVOR Shop", QPoint(10, 10), QSize(1280, 720)));
        // args holds a bare pointer into these bytes, so they need a name that lives past the
        // m_start call.
        const QByteArray base = server.base().toUtf8();
        const char *args[] = {"--base-url", base.constData()};
        QCOMPARE(m_start(&window, 2, args), 0);
        // A zero return says the start was accepted; the root object may still take some turns of
        // the event loop.
        QTRY_VERIFY(window.rootObject());
    }

private slots:
    void initTestCase()
    {
        // Each test drops its own window, and losing the last one must not end the application
        // object that later tests share.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        // The QLibrary object dies with this function, but its destructor does not unload the
        // library, so m_start stays valid.
        QLibrary library(QStringLiteral(APP_LIBRARY_PATH));
        QVERIFY(library.load());
        m_start = reinterpret_cast<TalvorAppStart>(library.resolve("talvorAppStart"));
        QVERIFY(m_start);
    }

    void withoutAStoreTheChooserComesFirst()
    {
        TestEnv env;
        FakeServer server;
        server.on("GET", "/api/v1/shop/stores", 200, QJsonObject{{"stores", QJsonArray()}});
        HostWindow window;
        startApp(window, server);
        QTRY_VERIFY(window.rootObject()->findChild<QQuickItem *>("stores-screen"));
        QVERIFY(!window.rootObject()->findChild<QQuickItem *>("home-shell"));
        // The window carries our icon, drawn from its picture once the first screen is on show.
        QTRY_VERIFY(!window.icon().isNull());
        const QImage icon = window.icon().pixmap(64, 64).toImage();
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.pixelColor(32, 20), QColor(0xF4, 0x72, 0xB6));
        // The list may be asked for after the screen stands; wait for it, then for anything more.
        QTRY_COMPARE(server.requestsTo("/api/v1/shop/stores").size(), 1);
        QTest::qWait(200);
        // Nothing else before a store is chosen, but the family's placements, which load with the root.
        for (const FakeServer::Request &request : server.requests)
            if (request.path != "/api/v1/apps/placements")
                QCOMPARE(request.path, "/api/v1/shop/stores");
        QCOMPARE(server.requestsTo("/api/v1/shop/stores").size(), 1); // the first screen is built once
    }

    void aSavedStoreOpensItsHomeOnce()
    {
        TestEnv env;
        FakeServer server;
        server.on("GET", "/api/v1/shop/home", 200, QJsonObject{{"tagline", "Fresh every day"}});
        // Saved before startApp: this record makes the app skip the chooser.
        Preferences::setText("shop.store", R"({"slug":"veg","name":"Green Basket"})");
        HostWindow window;
        startApp(window, server);
        QTRY_VERIFY(window.rootObject()->findChild<QQuickItem *>("home-shell"));
        QTRY_COMPARE(server.requestsTo("/api/v1/shop/home").size(), 1);
        // Leaves time for a second load to reach the server, which the first wait alone would
        // miss.
        QTest::qWait(200);
        QCOMPARE(server.requestsTo("/api/v1/shop/home").size(), 1);
        QCOMPARE(window.rootObject()->findChildren<QQuickItem *>("home-shell").size(), 1);
    }

    void languageSwitchKeepsStoreSessionAndScreens()
    {
        TestEnv env;
        FakeServer server;
        Preferences::setText("shop.store", R"({"slug":"veg","name":"Green Basket"})");
        HostWindow window;
        startApp(window, server);
        QTRY_VERIFY(window.rootObject()->findChild<QQuickItem *>("home-shell"));
        QQuickItem *shell = window.rootObject()->findChild<QQuickItem *>("home-shell");
        QTRY_VERIFY(itemsWithText(window.rootObject(), "Shop") > 0);

        setLang("hi");
        QCOMPARE(window.title(), t("TALVOR Shop"));
        // If t() gave back the English text, the comparison above would pass without any change of
        // language.
        QVERIFY(window.title() != "TALVOR Shop");
        QTRY_VERIFY(itemsWithText(window.rootObject(), t("Shop")) > 0);
        QCOMPARE(itemsWithText(window.rootObject(), "Shop"), 0);
        QCOMPARE(window.rootObject()->findChild<QQuickItem *>("home-shell"), shell); // not rebuilt
        QCOMPARE(Session::instance()->slug(), "veg");

        setLang("en");
        QTRY_VERIFY(itemsWithText(window.rootObject(), "Shop") > 0);
    }

    // Esc in a field that holds text clears it; in an empty field it does what Esc does on the screen.
    void escapeClearsAFieldThenGoesBack()
    {
        TestEnv env;
        FakeServer server;
        Preferences::setText("shop.store", R"({"slug":"veg","name":"Green Basket"})");
        HostWindow window;
        startApp(window, server);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(findItem(window.rootObject(), "home-shell"));
        Navigator::instance()->push("ProductsScreen", {{"search", true}});
        QTRY_VERIFY(findItem(window.rootObject(), "search-field"));
        QQuickItem *field = findItem(window.rootObject(), "search-field");
        // type() sends keys to the window, which passes them to the focused item, so the field
        // must have focus first.
        QTRY_VERIFY(field->hasActiveFocus());
        type(&window, "ri");
        QCOMPARE(field->property("text").toString(), "ri");

        QTest::keyClick(&window, Qt::Key_Escape);
        QCOMPARE(field->property("text").toString(), "");
        QVERIFY(findItem(window.rootObject(), "products-screen"));

        QTest::keyClick(&window, Qt::Key_Escape);
        // The popped screen may linger in the tree for a while, hence the wait.
        QTRY_VERIFY(!findItem(window.rootObject(), "products-screen"));
        QVERIFY(findItem(window.rootObject(), "home-shell"));
    }
};

QTEST_MAIN(TestRoot)
#include "test_root.moc"
