/*
 * Checks the program that hosts the shop app from two sides. In process, a test loads the app
 * library, resolves its two entry points and runs it in a HostWindow against a FakeServer. The
 * order matters there: load, resolve, create the window, start, wait for the first frame and the
 * stores screen, then close. From outside, the executable is started with QProcess and judged by
 * its exit code, its screenshot and its standard error. Window placement is checked first as plain
 * arithmetic on rectangles, then with real windows.
 */
#include "app_entry.h"
#include "fake_server.h"
#include "host_window.h"
#include "test_env.h"

#include <QImage>
#include <QLibrary>
#include <QProcess>
#include <QScreen>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class TestHost : public QObject
{
    Q_OBJECT

private slots:
    void closeWaitsForTheAppAndEndsTheLoopWithZero()
    {
        TestEnv env;
        FakeServer server;
        QLibrary library(QStringLiteral(APP_LIBRARY_PATH));
        QVERIFY2(library.load(), qPrintable(library.errorString()));
        const auto start = reinterpret_cast<TalvorAppStart>(library.resolve("talvorAppStart"));
        const auto exitRequest = reinterpret_cast<TalvorAppExitRequest>(library.resolve("talvorAppExitRequest"));
        QVERIFY(start && exitRequest);

        HostWindow window(exitRequest);
        QSignalSpy asked(&window, &HostWindow::exitAsked);
        QVERIFY(window.create("TALVOR Shop", QPoint(10, 10), QSize(1280, 720)));
        QCOMPARE(window.title(), "TALVOR Shop");
        QCOMPARE(window.size(), QSize(1280, 720));
        // The argument array points into this byte array, so it has to stay alive for as long as
        // start() may read the arguments.
        const QByteArray base = server.base().toUtf8();
        const char *args[] = {"--base-url", base.constData()};
        QCOMPARE(start(&window, 2, args), 0);
        QTRY_VERIFY(window.firstFrameShown());
        QTRY_VERIFY(window.rootObject());
        QTRY_VERIFY(window.rootObject()->findChild<QQuickItem *>("stores-screen"));

        // The close is queued so that it runs once exec() is running. A quit asked for before the
        // loop starts has no effect in Qt, and exec() would then wait for another one.
        QTimer::singleShot(0, &window, [&window] { window.close(); });
        const int code = QGuiApplication::exec();
        QCOMPARE(code, 0);
        QCOMPARE(asked.size(), 1);
        QVERIFY(!window.isVisible());
    }

    // The frame starts at the origin and stays on the available area, title bar included.
    void framePlacement_data()
    {
        QTest::addColumn<QPoint>("origin");
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("placed");
        const QRect desk(0, 0, 1920, 1040); // 1080 high, less a task bar
        QTest::newRow("fits") << QPoint(10, 10) << QSize(1296, 759) << desk << QPoint(10, 10);
        // The frame is moved back just enough to fit: 1920 - 1296 = 624 and 1040 - 759 = 281.
        QTest::newRow("past the right and bottom") << QPoint(900, 500) << QSize(1296, 759) << desk << QPoint(624, 281);
        QTest::newRow("above and left of the area") << QPoint(-50, -30) << QSize(800, 600) << desk << QPoint(0, 0);
        // Here the width fits, as 10 + 1296 is below 1366, but 728 - 759 is negative. The top edge
        // wins, so the title bar stays reachable and the bottom is cut off.
        QTest::newRow("taller than the area") << QPoint(10, 10) << QSize(1296, 759) << QRect(0, 0, 1366, 728) << QPoint(10, 0);
        QTest::newRow("task bar on top") << QPoint(10, 10) << QSize(800, 600) << QRect(0, 40, 1920, 1040) << QPoint(10, 40);
        QTest::newRow("larger than the area") << QPoint(10, 10) << QSize(2000, 1200) << desk << QPoint(0, 0);
        QTest::newRow("screen left of the primary") << QPoint(-1270, 10) << QSize(800, 600) << QRect(-1280, 0, 1280, 984)
                                                    << QPoint(-1270, 10);
    }
    void framePlacement()
    {
        QFETCH(QPoint, origin);
        QFETCH(QSize, frame);
        QFETCH(QRect, available);
        QFETCH(QPoint, placed);
        QCOMPARE(HostWindow::framePlacement(origin, frame, available), placed);
    }

    void createdWindowLiesOnTheScreen()
    {
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        HostWindow inside;
        QVERIFY(inside.create("TALVOR Shop", available.topLeft() + QPoint(10, 10), QSize(200, 100)));
        QCOMPARE(inside.framePosition(), available.topLeft() + QPoint(10, 10));
        QCOMPARE(inside.size(), QSize(200, 100));

        HostWindow pastTheCorner;
        // Only about 50 pixels are left to the right and below this point, so a 200 by 100 window
        // has to be moved, and its size must survive the move.
        QVERIFY(pastTheCorner.create("TALVOR Shop", available.bottomRight() - QPoint(50, 50), QSize(200, 100)));
        QVERIFY(available.contains(pastTheCorner.frameGeometry()));
        QCOMPARE(pastTheCorner.size(), QSize(200, 100));
    }

    void screenshotWritesThePngAndExitsWithZero()
    {
        QTemporaryDir dir;
        const QString png = dir.filePath("first.png");
        QProcess quembo;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // Settings, cache and data go to the temporary folder, so that the result does not depend
        // on what the user running the test has saved.
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
            env.insert(name, dir.filePath(name));
        quembo.setProcessEnvironment(env);
        // No server is started for this address, so the picture has to be written without an
        // answer from the shop.
        quembo.start(QStringLiteral(QUEMBO_PATH), {"--base-url", "http://127.0.0.1:1", "--screenshot", png});
        QVERIFY(quembo.waitForFinished(20000));
        QCOMPARE(quembo.exitStatus(), QProcess::NormalExit);
        QCOMPARE(quembo.exitCode(), 0);
        const QImage image(png);
        QCOMPARE(image.size(), QSize(1280, 720));
        const QColor middle = image.pixelColor(640, 500);
        QVERIFY(middle.lightness() < 40); // the dark HUD background
        QVERIFY(middle.blue() >= middle.green());
    }

    void missingAppLibraryFailsTheView()
    {
        QTemporaryDir dir;
        // The program is copied alone into an empty folder, which leaves it without the app
        // library beside it.
        QVERIFY(QFile::copy(QStringLiteral(QUEMBO_PATH), dir.filePath("quembo")));
        QProcess quembo;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        quembo.setProcessEnvironment(env);
        quembo.start(dir.filePath("quembo"));
        QVERIFY(quembo.waitForFinished(20000));
        QCOMPARE(quembo.exitCode(), 1);
        QVERIFY(quembo.readAllStandardError().contains("Failed to create view controller."));
    }
};

QTEST_MAIN(TestHost)
#include "test_host.moc"
