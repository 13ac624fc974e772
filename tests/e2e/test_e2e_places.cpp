// The real app against the real server with its demo placements: a pop-up and a strip show over the
// store's home, close for the day, and stay closed when the app starts again that day.
#include "app_entry.h"
#include "host_window.h"
#include "local_platform.h"
#include "link/velk_places.h"
#include "shop_world.h"
#include "test_env.h"

#include <QLibrary>
#include <QProcess>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

bool shown(QQuickItem *item) { return item && item->isVisible(); }

} // namespace

class TestE2ePlaces : public QObject
{
    Q_OBJECT

    QTemporaryDir m_data;
    LocalPlatform m_platform;
    QString m_base;
    TalvorAppStart m_start = nullptr;

    // The app as a new start finds it: a fresh window, the placements read again from storage.
    std::unique_ptr<HostWindow> startApp()
    {
        VelkPlaces::forgetRun();
        auto window = std::make_unique<HostWindow>();
        if (!window->create("TALVOR Shop", QPoint(10, 10), QSize(1280, 720)))
            return nullptr;
        const QByteArray base = m_base.toUtf8();
        const char *args[] = {"--base-url", base.constData()};
        if (m_start(window.get(), 2, args) != 0)
            return nullptr;
        return window;
    }

private slots:
    void initTestCase()
    {
        QGuiApplication::setQuitOnLastWindowClosed(false);
        QVERIFY(m_data.isValid());
        m_base = m_platform.start(m_data.filePath("data"), {"--placements", "demo"});
        QVERIFY(m_base.startsWith("http://127.0.0.1:"));
        m_start = loadAppStart();
        QVERIFY(m_start);
    }

    void cleanupTestCase()
    {
        VelkPlaces::forgetRun();
        m_platform.stop();
    }

    void closedPlacementsStayClosedForTheDay()
    {
        TestEnv env;
        {
            auto window = startApp();
            QVERIFY(window);
            QTRY_VERIFY(window->rootObject());
            QQuickItem *root = window->contentItem();

            // The server's first pop-up lies over the store chooser; the strips sit around it.
            QTRY_VERIFY_WITH_TIMEOUT(shown(findItem(root, "velk-place-shop-by-store")), 10000);
            QVERIFY(shown(findItem(root, "velk-place-festive-countdown")));
            QVERIFY(shown(findItem(root, "velk-places-bottom")));
            QVERIFY(findItem(root, "velk-place-countdown-festive-countdown")->property("text").toString().contains("d "));

            // Closing a pop-up brings the next one (Esc closes it too); while one shows, the strips
            // under the dim cannot be reached.
            QVERIFY(click(findItem(root, "velk-place-close-shop-by-store")));
            QTRY_VERIFY(shown(findItem(root, "velk-place-festive-banner")));
            QVERIFY(!findItem(root, "velk-place-shop-by-store"));
            QVERIFY(click(findItem(root, "velk-place-close-festive-countdown")));
            QTest::qWait(100);
            QVERIFY(shown(findItem(root, "velk-place-festive-countdown")));
            QTest::keyClick(window.get(), Qt::Key_Escape);
            QTRY_VERIFY(shown(findItem(root, "velk-place-shopping-tips")));
            QVERIFY(click(findItem(root, "velk-place-close-shopping-tips")));
            QTRY_VERIFY(!shown(findItem(root, "velk-places-popup")));

            QVERIFY(click(findItem(root, "velk-place-close-festive-countdown")));
            QTRY_VERIFY(!findItem(root, "velk-place-festive-countdown"));
            QVERIFY(shown(findItem(root, "velk-place-free-delivery-note")));
        }
        {
            // The next start the same day: the list shows again from storage, without what was closed.
            auto window = startApp();
            QVERIFY(window);
            QTRY_VERIFY(window->rootObject());
            QQuickItem *root = window->contentItem();
            QTRY_VERIFY_WITH_TIMEOUT(shown(findItem(root, "velk-place-free-delivery-note")), 10000);
            QVERIFY(shown(findItem(root, "velk-place-shopper-quote")));
            QTest::qWait(500); // the server's list has arrived by now, and changes nothing
            QVERIFY(!shown(findItem(root, "velk-places-popup")));
            QVERIFY(!findItem(root, "velk-place-festive-countdown"));
            QVERIFY(shown(findItem(root, "velk-place-free-delivery-note")));
        }
    }
};

QTEST_MAIN(TestE2ePlaces)
#include "test_e2e_places.moc"
