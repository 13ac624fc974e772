#include "platform/preferences.h"
#include "platform/url_launcher.h"
#include "test_env.h"

#include <QTest>

class TestPlatform : public QObject
{
    Q_OBJECT

private slots:
    void preferenceStore()
    {
        TestEnv env;
        QVERIFY(!Preferences::text("shop.store"));
        QVERIFY(Preferences::setText("shop.store", R"({"slug":"veg"})"));
        QVERIFY(Preferences::setInteger("velk.update.tried", 491562));
        QVERIFY(Preferences::setText("shop.me.veg", "{}"));
        QCOMPARE(*Preferences::text("shop.store"), R"({"slug":"veg"})");
        QCOMPARE(*Preferences::integer("velk.update.tried"), 491562);
        QVERIFY(!Preferences::integer("shop.store"));
        QStringList keys = Preferences::keys();
        keys.sort();
        QCOMPARE(keys, (QStringList{"shop.me.veg", "shop.store", "velk.update.tried"}));
        QVERIFY(Preferences::remove("shop.me.veg"));
        QVERIFY(!Preferences::text("shop.me.veg"));
    }

    void serverLinks_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://shop.example/checkout?sig=1" << true;
        QTest::newRow("http") << "http://127.0.0.1:8470/store/veg" << true;
        QTest::newRow("phone") << "tel:+919876543210" << true;
        QTest::newRow("mail") << "mailto:help@example.in" << true;
        QTest::newRow("file") << "file:///C:/Windows/System32/calc.exe" << false;
        QTest::newRow("custom scheme") << "ms-settings:privacy" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("no host") << "https:///x" << false;
        QTest::newRow("relative") << "/shop/checkout" << false;
        QTest::newRow("empty") << "" << false;
    }
    void serverLinks()
    {
        QFETCH(QString, url);
        QFETCH(bool, opens);
        QCOMPARE(UrlLauncher::isSafeServerLink(url), opens);
    }
};

QTEST_GUILESS_MAIN(TestPlatform)
#include "test_platform.moc"
