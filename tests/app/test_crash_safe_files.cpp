// Files the app writes survive the process being killed in the middle of writing them: a child
// process rewrites each one in a loop, alternating two whole versions, and is killed at random
// moments; what the app then reads back is always one whole version, never a half or empty one.
#include "api/api.h"
#include "await_task.h"
#include "fake_server.h"
#include "link/velk_apps.h"
#include "link/velk_archive.h"
#include "link/velk_content.h"
#include "link/velk_link.h"
#include "link/velk_update.h"
#include "link/velk_update_download.h"
#include "platform/preferences.h"
#include "zip_writer.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <cstdio>

namespace {

const QString kReadyKey = QStringLiteral("velk.update.ready");
const QString kArchiveName = QStringLiteral("shop-491562-linux.zip");

// The two versions of each file differ in content and in size, so a mix of them is never either.
QByteArray contentVersion(int v)
{
    return QJsonDocument(QJsonObject{{"v", v}, {"text", QString(300000 + 7000 * v, QChar(u'a' + v))}})
        .toJson(QJsonDocument::Compact);
}

QMap<QString, QString> profileVersion(int v)
{
    QMap<QString, QString> values;
    for (const QString &key : velkProfileKeys())
        values.insert(key, QString(30000 + 900 * v, QChar(u'o' + v)));
    return values;
}

QString markerVersion(int v)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"build", appBuild + 1 + v},
                                                       {"path", QString(250000 + 5000 * v, QChar(u'p' + v))},
                                                       {"sha256", QString(64, QChar(u'0' + v))}})
                                 .toJson(QJsonDocument::Compact));
}

QByteArray archiveVersion(int v)
{
    QByteArray program(400000 + 11000 * v, '\0');
    for (qsizetype i = 0; i < program.size(); ++i)
        program[i] = char((i * 31 + v) & 0xFF);
    return makeZip({{"shop-491562-linux/", {}}, {"shop-491562-linux/quembo", program, false, true}});
}

QByteArray sha256(const QByteArray &data) { return QCryptographicHash::hash(data, QCryptographicHash::Sha256); }

VelkUpdate archiveUpdate(const QString &base, int v)
{
    const QByteArray archive = archiveVersion(v);
    VelkUpdate update;
    update.app = velkBuiltInApps().first();
    update.build = appBuild + 1;
    update.size = archive.size();
    update.zip = base + u'/' + kArchiveName;
    update.sha256 = sha256(archive);
    update.fileName = kArchiveName;
    return update;
}

// The child: writes one kind of file through the app's own code, forever, until it is killed.
// It says "ready" once the first whole version is in place.
int writeForever(const QString &kind, int first)
{
    FakeServer server;
    QNetworkAccessManager client;
    Api api(&client, server.base());
    Api::setInstance(&api);
    Preferences::setText(QStringLiteral("shop.store"), QStringLiteral("kept"));
    const QString content = QStringLiteral("/static/app-content/shop");
    // Content versions only go up, across the children too.
    const qint64 firstContent = appBuild + 1 + QDateTime::currentMSecsSinceEpoch() * 1000;
    for (int round = 0;; ++round) {
        const int v = (first + round) % 2;
        if (kind == u"profile") {
            awaitTask(shareVelkProfile(profileVersion(v)));
        } else if (kind == u"preferences") {
            if (!Preferences::setText(kReadyKey, markerVersion(v)))
                return 2;
        } else if (kind == u"content") {
            const QByteArray body = contentVersion(v);
            // Every round is a newer version of the file, so every refresh writes it again.
            const QJsonObject entry{{"path", "big.json"}, {"v", firstContent + round}, {"bytes", body.size()}};
            server.on("GET", content + "/manifest.json",
                      {200, QJsonDocument(QJsonObject{{"files", QJsonObject{{"big.json", entry}}}}).toJson()});
            server.on("GET", content + "/big.json", {200, body});
            VelkContent::instance()->reset();
            if (awaitTask(refreshVelkContent()) != 1)
                return 2;
        } else if (kind == u"archive") {
            server.on("GET", u'/' + kArchiveName, {200, archiveVersion(v), "application/zip"});
            awaitTask(velkDownload(archiveUpdate(server.base(), v)));
        } else {
            return 3;
        }
        if (round == 0) {
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
        }
    }
}

// Which whole version the file holds now, read the way the app reads it; -1 for anything else.
int versionOnDisk(const QString &kind)
{
    if (kind == u"profile") {
        const QMap<QString, QString> profile = awaitTask(loadVelkProfile());
        for (int v : {0, 1}) {
            bool all = profile.value("_by") == u"shop";
            for (auto [key, value] : profileVersion(v).asKeyValueRange())
                all = all && profile.value(key) == value;
            if (all)
                return v;
        }
    } else if (kind == u"preferences") {
        // The other keys of the store must survive a rewrite too.
        if (Preferences::text(QStringLiteral("shop.store")) != u"kept")
            return -1;
        const std::optional<QString> marker = Preferences::text(kReadyKey);
        for (int v : {0, 1})
            if (marker == markerVersion(v))
                return v;
    } else if (kind == u"content") {
        QFile file(QDir(velkContentDir()).filePath("big.json"));
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray bytes = file.readAll();
        for (int v : {0, 1})
            if (bytes == contentVersion(v))
                return v;
    } else if (kind == u"archive") {
        const QString path = QDir(velkUpdateDir()).filePath(kArchiveName);
        for (int v : {0, 1})
            if (velkCheckArchive(path, sha256(archiveVersion(v))).ok)
                return v;
    }
    return -1;
}

} // namespace

class TestCrashSafeFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Parent and children find the same files: every per-user folder points into one temporary one.
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
            const QString path = m_dir.filePath(QString::fromLatin1(name));
            QVERIFY(QDir().mkpath(path));
            qputenv(name, QFile::encodeName(path));
        }
        qunsetenv("APPDATA");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.filePath("settings"));
        m_seed = QRandomGenerator::global()->generate();
        qInfo("random seed %u", m_seed);
    }

    void survivesAKillMidWrite_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind : {"profile", "preferences", "content", "archive"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }

    void survivesAKillMidWrite()
    {
        QFETCH(QString, kind);
        QRandomGenerator random(m_seed ^ qHash(kind));
        QElapsedTimer clock;
        clock.start();
        int kills = 0;
        QSet<int> seen;
        // A child takes about 0.2 s to start, a write of either version 10-30 ms: the kills are bounded
        // by time as well, so the whole test stays within seconds.
        while (kills < 20 && !(kills >= 8 && clock.elapsed() > 2500)) {
            QProcess child;
            child.setProgram(QCoreApplication::applicationFilePath());
            // Children start with alternate versions, so both versions are overwritten by the kills.
            child.setArguments({"--write-forever", kind, m_dir.filePath("settings"), QString::number(kills % 2)});
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start();
            QVERIFY(child.waitForStarted(5000));
            // The first whole version is in place before the kills start (the app starts with none of
            // these files); after it the child is in its write loop.
            QVERIFY2(child.waitForReadyRead(10000), qPrintable(kind + " writer never got ready"));
            QCOMPARE(child.readAll(), QByteArray("ready\n"));
            QThread::msleep(random.bounded(21));
            QCOMPARE(child.state(), QProcess::Running);
            child.kill();
            QVERIFY(child.waitForFinished(5000));
            ++kills;
            const int v = versionOnDisk(kind);
            QVERIFY2(v >= 0, qPrintable(QStringLiteral("%1 is not a whole version after kill %2").arg(kind).arg(kills)));
            seen.insert(v);
        }
        qInfo("%d kills", kills);
        // Both versions were seen: the kills came in between writes of both, not always at one point.
        QCOMPARE(seen.size(), 2);
    }

    // A writer killed between making the settings lock and filling it in leaves it empty; the next
    // write must not wait for the lock to age out.
    void writesPastAnEmptyLockADeadWriterLeft()
    {
        QVERIFY(Preferences::setText(QStringLiteral("shop.store"), QStringLiteral("kept")));
        QFile lock(QSettings(QSettings::NativeFormat, QSettings::UserScope, "TALVOR", "Shop").fileName() + ".lock");
        QVERIFY(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addSecs(-3), QFileDevice::FileModificationTime));
        lock.close();
        QElapsedTimer clock;
        clock.start();
        QVERIFY(Preferences::setText(kReadyKey, QStringLiteral("after")));
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QStringLiteral("write waited %1 ms").arg(clock.elapsed())));
        QCOMPARE(Preferences::text(kReadyKey), QStringLiteral("after"));
    }

private:
    QTemporaryDir m_dir;
    quint32 m_seed = 0;
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("TALVOR"));
    QCoreApplication::setApplicationName(QStringLiteral("Shop"));
    if (argc == 5 && qstrcmp(argv[1], "--write-forever") == 0) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromLocal8Bit(argv[3]));
        return writeForever(QString::fromLocal8Bit(argv[2]), QByteArray(argv[4]).toInt());
    }
    TestCrashSafeFiles test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_crash_safe_files.moc"
