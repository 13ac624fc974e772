#include "app_entry.h"
#include "data/session.h"
#include "fake_server.h"
#include "host_window.h"
#include "i18n/i18n.h"
#include "platform/preferences.h"
#include "test_env.h"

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
        const QByteArray base = server.base().toUtf8();
        const char *args[] = {"--base-url", base.constData()};
        QCOMPARE(m_start(&window, 2, args), 0);
        QTRY_VERIFY(window.rootObject());
    }

private slots:
    void initTestCase()
    {
        QGuiApplication::setQuitOnLastWindowClosed(false);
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
        QTest::qWait(200);
        for (const FakeServer::Request &request : server.requests)
            QCOMPARE(request.path, "/api/v1/shop/stores"); // nothing else before a store is chosen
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
        QVERIFY(window.title() != "TALVOR Shop");
        QTRY_VERIFY(itemsWithText(window.rootObject(), t("Shop")) > 0);
        QCOMPARE(itemsWithText(window.rootObject(), "Shop"), 0);
        QCOMPARE(window.rootObject()->findChild<QQuickItem *>("home-shell"), shell); // not rebuilt
        QCOMPARE(Session::instance()->slug(), "veg");

        setLang("en");
        QTRY_VERIFY(itemsWithText(window.rootObject(), "Shop") > 0);
    }
};

QTEST_MAIN(TestRoot)
#include "test_root.moc"
