#include "app_entry.h"
#include "fake_server.h"
#include "host_window.h"
#include "test_env.h"

#include <QImage>
#include <QLibrary>
#include <QProcess>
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
        const QByteArray base = server.base().toUtf8();
        const char *args[] = {"--base-url", base.constData()};
        QCOMPARE(start(&window, 2, args), 0);
        QTRY_VERIFY(window.firstFrameShown());
        QTRY_VERIFY(window.rootObject());
        QTRY_VERIFY(window.rootObject()->findChild<QQuickItem *>("stores-screen"));

        QTimer::singleShot(0, &window, [&window] { window.close(); });
        const int code = QGuiApplication::exec();
        QCOMPARE(code, 0);
        QCOMPARE(asked.size(), 1);
        QVERIFY(!window.isVisible());
    }

    void screenshotWritesThePngAndExitsWithZero()
    {
        QTemporaryDir dir;
        const QString png = dir.filePath("first.png");
        QProcess quembo;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
            env.insert(name, dir.filePath(name));
        quembo.setProcessEnvironment(env);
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
