// The self-update end to end on Linux against the real platform over HTTPS: a build published on the
// platform is found, downloaded and checked, then installed over a stand-in installation — when the
// window closes, or at once from the apps page with the program started again. A tampered archive
// is never applied.
#include "app_entry.h"
#include "host_window.h"
#include "local_platform.h"
#include "link/velk_content.h"
#include "link/velk_registry.h"
#include "link/velk_update.h"
#include "link/velk_update_trust.h"
#include "platform/preferences.h"
#include "shop_world.h"
#include "test_env.h"
#include "widgets/notices.h"
#include "zip_writer.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLibrary>
#include <QProcess>
#include <QQuickItem>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    return !executable || file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

// The stand-in program reports its build in "reported" beside itself when it runs.
QByteArray program(qint64 build)
{
    return "#!/bin/sh\nprintf '%s' " + QByteArray::number(build) + " > \"$(dirname \"$0\")/reported\"\n";
}

// An installation archive of `build`: one top folder with the program, its VERSION and some weight,
// so that the download reports progress more than once.
QByteArray archiveOf(qint64 build)
{
    const QByteArray top = "shop-" + QByteArray::number(build) + "-linux/";
    QByteArray weight(3 * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < weight.size(); ++i)
        weight[i] = char((i * 7919) >> 3);
    return makeZip({{top, {}},
                    {top + "quembo", program(build), false, true},
                    {top + "VERSION", QByteArray::number(build)},
                    {top + "data/", {}},
                    {top + "data/weight.bin", weight}});
}

bool shown(QQuickItem *item) { return item && item->isVisible() && item->isEnabled(); }

} // namespace

class TestE2eUpdate : public QObject
{
    Q_OBJECT

    QTemporaryDir m_data;
    LocalPlatform m_platform;
    QString m_base; // the HTTPS address
    TalvorAppStart m_start = nullptr;
    TalvorAppExitRequest m_exitRequest = nullptr;

    // One run of the app: its own folders, a stand-in installation at the old build, and a stand-in
    // process for the running app that the apply script waits for.
    struct Run
    {
        TestEnv env;
        QTemporaryDir folders;
        QProcess running;
        bool ended = false;
        QString install() const { return folders.filePath("install"); }
        QString updates() const { return folders.filePath("cache/TALVOR/velk_updates"); }
    };

    bool publish(const QByteArray &archive, qint64 build)
    {
        const QString file = m_data.filePath("upload.zip");
        if (!writeAll(file, archive))
            return false;
        QProcess publish;
        publish.start(QStringLiteral(PLATFORM_PATH), {"publish", "--data", m_data.filePath("data"), file, QString::number(build)});
        return publish.waitForFinished(30000) && publish.exitCode() == 0;
    }

    void prepare(Run &run)
    {
        qputenv("XDG_CACHE_HOME", run.folders.filePath("cache").toUtf8());
        qputenv("XDG_DATA_HOME", run.folders.filePath("data").toUtf8());
        VelkRegistry::instance()->reset();
        VelkContent::instance()->reset();
        VelkUpdates::instance()->reset();
        QVERIFY(writeAll(run.install() + "/quembo", program(appBuild), true));
        QVERIFY(writeAll(run.install() + "/VERSION", QByteArray::number(appBuild)));
        run.running.start("sleep", {"60"});
        QVERIFY(run.running.waitForStarted());
        setVelkInstallation(VelkInstallation{run.install() + "/quembo", run.install(), run.running.processId()});
        velkEndApp = [&run] {
            run.ended = true;
            run.running.kill();
        };
        Preferences::setText("shop.store", R"({"slug":"annapoorna-fresh","name":"Annapoorna Fresh Mart"})");
    }

    bool startApp(HostWindow &window)
    {
        if (!window.create("TALVOR Shop", QPoint(10, 10), QSize(1280, 720)))
            return false;
        window.setExitRequest(m_exitRequest);
        const QByteArray base = m_base.toUtf8();
        const QByteArray ca = m_data.filePath("data/tls/ca.pem").toUtf8();
        const char *args[] = {"--base-url", base.constData(), "--ca-cert", ca.constData()};
        return m_start(&window, 4, args) == 0;
    }

private slots:
    void initTestCase()
    {
        QGuiApplication::setQuitOnLastWindowClosed(false);
        QVERIFY(m_data.isValid());
        m_base = m_platform.start(m_data.filePath("data"), {"--tls-port", "0"}, 2);
        QVERIFY(m_base.startsWith("https://127.0.0.1:"));

        // The app trusts the platform's update key (a real build gets it from update-key at configure time).
        QProcess key;
        key.start(QStringLiteral(PLATFORM_PATH), {"update-key", "--data", m_data.filePath("data")});
        QVERIFY(key.waitForFinished(10000) && key.exitCode() == 0);
        setVelkUpdateKey(QByteArray::fromBase64(key.readAllStandardOutput().trimmed()));

        m_start = loadAppStart();
        m_exitRequest = reinterpret_cast<TalvorAppExitRequest>(appEntry("talvorAppExitRequest"));
        QVERIFY(m_start && m_exitRequest);
    }

    void cleanupTestCase()
    {
        setVelkInstallation(std::nullopt);
        velkEndApp = [] { QCoreApplication::exit(0); };
        m_platform.stop();
    }

    void updateFromTheAppsPageWithProgressAndRestart()
    {
        Run run;
        prepare(run);
        HostWindow window;
        QVERIFY(startApp(window));
        QTRY_VERIFY_WITH_TIMEOUT(shown(findItem(window.contentItem(), "velk-apps")), 20000);
        // The run's quiet check finds nothing yet; then a new build is published.
        QTRY_VERIFY_WITH_TIMEOUT(velkRegistryVersion() >= 1, 20000);
        QTest::qWait(200);
        QCOMPARE(VelkUpdates::instance()->count(), 0);
        QVERIFY(publish(archiveOf(appBuild + 1), appBuild + 1));

        QQuickItem *stack = findItem(window.contentItem(), "screen-stack");
        QVERIFY(click(findItem(window.contentItem(), "velk-apps")));
        QQuickItem *update = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(shown(update = findItem(window.contentItem(), "velk-update-self")), 20000);
        QTRY_VERIFY(!stack->property("busy").toBool());
        QSignalSpy notices(Notices::instance(), &Notices::shown);
        QCOMPARE(VelkUpdates::instance()->count(), 1);
        QList<double> progress;
        bool dialogSeen = false;
        connect(VelkUpdates::instance(), &VelkUpdates::progressChanged, this, [&] {
            dialogSeen = dialogSeen || VelkUpdates::instance()->downloading();
            if (VelkUpdates::instance()->hasProgress())
                progress << VelkUpdates::instance()->progress();
        });
        QVERIFY(click(update));
        QTRY_VERIFY2_WITH_TIMEOUT(run.ended, qPrintable(notices.isEmpty() ? QString("no notice") : notices.last().at(0).toString()), 30000);
        disconnect(VelkUpdates::instance(), nullptr, this, nullptr);
        QVERIFY(dialogSeen);
        QVERIFY2(progress.size() > 2, qPrintable(QString::number(progress.size())));
        QCOMPARE(progress.last(), 1.0);
        QCOMPARE(Preferences::integer("velk.update.tried").value_or(0), appBuild + 1);

        // The script waited for the stand-in to end, installed, and started the new program.
        QTRY_COMPARE_WITH_TIMEOUT(readAll(run.install() + "/reported"), QByteArray::number(appBuild + 1), 20000);
        QCOMPARE(readAll(run.install() + "/VERSION"), QByteArray::number(appBuild + 1));
        QVERIFY(QFile::exists(run.install() + "/data/weight.bin"));
        QTRY_VERIFY(!QFile::exists(run.updates() + "/shop-" + QString::number(appBuild + 1) + "-linux.zip"));
    }

    void quietDownloadInstallsWhenTheWindowCloses()
    {
        Run run;
        prepare(run);
        QSignalSpy notices(Notices::instance(), &Notices::shown);
        HostWindow window;
        QVERIFY(startApp(window));
        QTRY_VERIFY_WITH_TIMEOUT(!notices.isEmpty(), 30000);
        QCOMPARE(notices.last().at(0).toString(), "Update downloaded — it installs when you close the app.");
        QCOMPARE(notices.last().at(1).toString(), "Restart now");
        QCOMPARE(VelkUpdates::instance()->count(), 1);
        const QJsonObject ready = QJsonDocument::fromJson(Preferences::text("velk.update.ready")->toUtf8()).object();
        // The signed facts are kept, not a path: the next run checks them again.
        QCOMPARE(ready.value("build").toInteger(), appBuild + 1);
        QVERIFY(ready.contains("sig") && ready.contains("size") && !ready.contains("path"));
        QVERIFY(QFile::exists(run.updates() + QStringLiteral("/shop-%1-linux.zip").arg(appBuild + 1)));

        // Closing the window starts the install; the app is allowed to end without a restart.
        window.close();
        QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 10000);
        QVERIFY(!run.ended);
        QVERIFY(QFile::exists(run.updates() + "/shop_apply.sh"));
        QCOMPARE(readAll(run.install() + "/VERSION"), QByteArray::number(appBuild)); // still running
        run.running.kill();
        QTRY_COMPARE_WITH_TIMEOUT(readAll(run.install() + "/VERSION"), QByteArray::number(appBuild + 1), 20000);
        QVERIFY(!QFile::exists(run.install() + "/reported")); // not started again

        // Started again, the installed program is the new build.
        QProcess restarted;
        restarted.start(run.install() + "/quembo", {});
        QVERIFY(restarted.waitForFinished(10000));
        QCOMPARE(readAll(run.install() + "/reported"), QByteArray::number(appBuild + 1));
    }

    void aTamperedArchiveIsNeverApplied()
    {
        QVERIFY(publish(archiveOf(appBuild + 2), appBuild + 2));
        // Someone changes the published archive after it was signed; its size stays.
        const QString served = m_data.filePath(QStringLiteral("data/downloads/shop-%1-linux.zip").arg(appBuild + 2));
        QByteArray bytes = readAll(served);
        bytes.replace("VERSION", "VERSIOX");
        QVERIFY(writeAll(served, bytes));

        Run run;
        prepare(run);
        QSignalSpy notices(Notices::instance(), &Notices::shown);
        HostWindow window;
        QVERIFY(startApp(window));
        const QString archive = run.updates() + QStringLiteral("/shop-%1-linux.zip").arg(appBuild + 2);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(archive + ".log"), 30000);
        QVERIFY(readAll(archive + ".log").contains("SHA-256"));
        QVERIFY(!QFile::exists(archive) && !QFile::exists(archive + ".part"));
        QVERIFY(!Preferences::text("velk.update.ready"));
        QVERIFY(notices.isEmpty());

        window.close();
        QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 10000);
        QVERIFY(!QFile::exists(run.updates() + "/shop_apply.sh"));
        run.running.kill();
        QTest::qWait(1000);
        QCOMPARE(readAll(run.install() + "/VERSION"), QByteArray::number(appBuild));
        QVERIFY(!run.ended);
    }
};

QTEST_MAIN(TestE2eUpdate)
#include "test_e2e_update.moc"
