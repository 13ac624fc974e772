// Content refresh: which files are fetched, names that could leave the folder, and the refresh itself.
#include "await_task.h"
#include "link/velk_content.h"
#include "link/velk_update.h"
#include "platform/preferences.h"
#include "shop_world.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

QJsonObject manifestOf(const QJsonObject &files) { return {{"files", files}}; }

// A minBuild of 0 leaves "min_build" out altogether, which stands for an entry that any build may
// take. The path is the same for all entries, since velkContentToFetch() is checked by the names,
// which are the keys of "files".
QJsonObject file(qint64 v, qint64 minBuild = 0, qint64 bytes = 2)
{
    QJsonObject entry{{"path", "x.json"}, {"v", v}, {"bytes", bytes}};
    if (minBuild)
        entry.insert("min_build", minBuild);
    return entry;
}

} // namespace

class TestVelkContent : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function. VelkContent::instance() outlives a test and remembers that a
    // refresh was done, so without the reset a later test would get the earlier result and send no
    // request.
    void init() { VelkContent::instance()->reset(); }

    void whatIsFetched()
    {
        // Versions are written relative to appBuild, so the cases hold for whatever build is
        // tested. A file is wanted when its version is above both appBuild and the stored version,
        // and its "min_build" is not above appBuild; equal is enough there. The entry that is no
        // object is passed over without spoiling the rest.
        const QJsonObject files{
            {"same.json", file(appBuild)},
            {"newer.json", file(appBuild + 1)},
            {"later-build.json", file(appBuild + 5, appBuild + 1)},
            {"for-this-build.json", file(appBuild + 5, appBuild)},
            {"stored.json", file(appBuild + 3)},
            {"stored-older.json", file(appBuild + 3)},
            {"not-an-object.json", 5},
        };
        const QMap<QString, qint64> versions{{"stored.json", appBuild + 3}, {"stored-older.json", appBuild + 2}};
        const std::optional<QStringList> names = velkContentToFetch(manifestOf(files), versions);
        QVERIFY(names);
        // The names come in sorted order, not in the order written above, which is also how
        // QJsonObject keeps its keys.
        QCOMPARE(*names, QStringList({"for-this-build.json", "newer.json", "stored-older.json"}));
        // "files" as an array gives an empty list, which differs from no value: an empty optional
        // would not compare equal to QStringList().
        QCOMPARE(velkContentToFetch(QJsonObject{{"files", QJsonArray()}}, {}), QStringList());
        // A version or "min_build" given as text gives no list at all, even though 491562 would
        // read well as a number.
        QVERIFY(!velkContentToFetch(manifestOf({{"a.json", QJsonObject{{"v", "491562"}}}}), {}));
        QVERIFY(!velkContentToFetch(manifestOf({{"a.json", QJsonObject{{"v", appBuild + 1}, {"min_build", "x"}}}}), {}));
    }

    // Qt Test calls the function of the same name without _data once for each row.
    void namesThatWouldLeaveTheFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("safe");
        QTest::newRow("plain") << "tips.json" << true;
        QTest::newRow("folder part") << "offers/festive.json" << true;
        // Dots within a part are fine. The rows below refuse a part that is a parent step or that
        // ends in a dot or a space.
        QTest::newRow("dotted name") << "v1.2/tips.json" << true;
        QTest::newRow("parent first") << "../x.json" << false;
        QTest::newRow("parent inside") << "a/../../x.json" << false;
        QTest::newRow("absolute") << "/etc/x.json" << false;
        // On Windows a drive letter without a slash still leads to another place: the current
        // folder of that drive.
        QTest::newRow("drive letter") << "C:x.json" << false;
        QTest::newRow("drive path") << "C:/x.json" << false;
        QTest::newRow("backslash parent") << "..\\x.json" << false;
        QTest::newRow("UNC") << "\\\\server\\share\\x.json" << false;
        // Windows reserves such names in any folder, in either case and with an extension too, so
        // the part before the dot is what counts.
        QTest::newRow("device") << "CON" << false;
        QTest::newRow("device with extension") << "nul.json" << false;
        QTest::newRow("device in a folder") << "a/COM1.json" << false;
        QTest::newRow("alternate stream") << "tips.json:hidden" << false;
        // Windows drops dots and spaces at the end of a name, so "a." would become another folder
        // and ".. " could turn into a parent step.
        QTest::newRow("trailing dot") << "a./x.json" << false;
        QTest::newRow("dots and space") << ".. /x.json" << false;
        QTest::newRow("empty part") << "a//x.json" << false;
        QTest::newRow("control character") << "a\nb.json" << false;
        QTest::newRow("empty") << "" << false;
    }
    void namesThatWouldLeaveTheFolder()
    {
        QFETCH(QString, name);
        QFETCH(bool, safe);
        QCOMPARE(velkContentNameSafe(name), safe);
        if (!safe) // and such a name is passed over, whatever its version
            QCOMPARE(*velkContentToFetch(manifestOf({{name, file(appBuild + 1)}}), {}), QStringList());
    }

    void refreshStoresSoundFilesOnce()
    {
        // The variable is set before the world is built, so the content folder lies in the
        // temporary one. `data` is declared first and is therefore removed last, after the world
        // that may still use it.
        QTemporaryDir data;
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
        ShopWorld world;
        const QString base = "/static/app-content/shop";
        // The announced sizes matter: festive.json has seven characters and a line end, which
        // makes 8, while short.json promises 9 and delivers 7. The last entry has a harmless path
        // and a sound answer, so its name alone has to keep it from being fetched.
        const QJsonObject files{
            {"offers/festive.json", QJsonObject{{"path", "offers/festive.json"}, {"v", appBuild + 2}, {"bytes", 8}}},
            {"short.json", QJsonObject{{"path", "short.json"}, {"v", appBuild + 2}, {"bytes", 9}}},
            {"broken.json", QJsonObject{{"path", "broken.json"}, {"v", appBuild + 2}, {"bytes", 8}}},
            {"../escape.json", QJsonObject{{"path", "escape.json"}, {"v", appBuild + 2}, {"bytes", 8}}},
        };
        world.server.on("GET", base + "/manifest.json", 200, manifestOf(files));
        world.server.on("GET", base + "/offers/festive.json", {200, R"({"a":1})" "\n"});
        world.server.on("GET", base + "/short.json", {200, R"({"a":1})"});
        world.server.on("GET", base + "/broken.json", {200, R"({"a":1,)"});
        world.server.on("GET", base + "/escape.json", {200, R"({"a":1})" "\n"});
        // A version left by an earlier refresh, to show that a file that could not be stored does
        // not touch it.
        Preferences::setText("velk.content.versions", R"({"short.json":7})");
        QSignalSpy bumped(VelkContent::instance(), &VelkContent::versionChanged);

        QCOMPARE(awaitTask(refreshVelkContent()), 1);
        // The second call gives the same count, yet the manifest is requested once: the result of
        // the first refresh is kept until reset().
        QCOMPARE(awaitTask(refreshVelkContent()), 1);
        QCOMPARE(world.server.requestsTo(base + "/manifest.json").size(), 1);
        QVERIFY(world.server.requestsTo(base + "/escape.json").isEmpty());
        // One signal for the whole refresh, not one per file looked at.
        QCOMPARE(bumped.size(), 1);
        QCOMPARE(VelkContent::instance()->version(), 1);

        const QDir folder(velkContentDir());
        QVERIFY(folder.path().startsWith(data.path()));
        QFile stored(folder.filePath("offers/festive.json"));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll(), QByteArray(R"({"a":1})" "\n"));
        QVERIFY(!folder.exists("short.json") && !folder.exists("broken.json"));
        QVERIFY(!QFile::exists(data.filePath("escape.json")) && !QFile::exists(QDir(data.path()).filePath("../escape.json")));
        const QJsonObject versions = QJsonDocument::fromJson(Preferences::text("velk.content.versions")->toUtf8()).object();
        QCOMPARE(versions.value("offers/festive.json").toInteger(), appBuild + 2);
        QCOMPARE(versions.value("short.json").toInteger(), 7); // a skipped file keeps its version
        // festive.json lies in the "offers" subfolder, which QDir::Files leaves out, so the top
        // folder must list nothing, hidden files included.
        QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden), QStringList()); // nothing half-written left
    }

    // A manifest past 1 MiB, or a file whose body runs past the size the manifest announced, is
    // refused as it arrives: nothing is written and the transfer does not run on.
    void oversizedBodiesStoreNothing()
    {
        QTemporaryDir data;
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
        ShopWorld world;
        const QString base = "/static/app-content/shop";
        const QByteArray body = R"({"a":1})" "\n";
        const QJsonObject files{{"tips.json", QJsonObject{{"path", "tips.json"}, {"v", appBuild + 2}, {"bytes", 8}}}};
        QByteArray manifest = QJsonDocument(manifestOf(files)).toJson(QJsonDocument::Compact);
        // Blanks after the JSON keep it valid, so size is the one thing wrong with it: 1048577
        // bytes, one more than 1 MiB.
        manifest.append((1 << 20) + 1 - manifest.size(), ' ');
        world.server.on("GET", base + "/manifest.json", {200, manifest});
        world.server.on("GET", base + "/tips.json", {200, body});
        QCOMPARE(awaitTask(refreshVelkContent()), 0);
        QVERIFY(world.server.requestsTo(base + "/tips.json").isEmpty());

        // Without the reset the second refresh would give back the first result and never ask for
        // the new manifest.
        VelkContent::instance()->reset();
        world.server.on("GET", base + "/manifest.json", 200, manifestOf(files));
        // The body starts with the 8 sound bytes the manifest announced and then goes on with
        // blanks for as long as the client keeps reading.
        FakeServer::Reply endless{200, body + QByteArray(64 * 1024, ' ')};
        endless.endless = true;
        world.server.on("GET", base + "/tips.json", endless);
        QCOMPARE(awaitTask(refreshVelkContent()), 0);
        QCOMPARE(world.server.requestsTo(base + "/tips.json").size(), 1);
        // Had the client read on, the server would have sent up to its cap. Less than a quarter of
        // it shows that the transfer was broken off.
        QVERIFY2(world.server.endlessSent < FakeServer::kEndlessCap / 4,
                 qPrintable(QString::number(world.server.endlessSent)));
        const QDir folder(velkContentDir());
        // The folder may be missing, as nothing was stored; if it is there it has to be empty,
        // with hidden files counted and the two dot entries not.
        QVERIFY(!folder.exists() || folder.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        QVERIFY(!Preferences::text("velk.content.versions"));
        world.settle();
    }

    void manifestWithoutFilesStoresNothing()
    {
        ShopWorld world;
        // A sound JSON object that lacks "files" is no reason to fail: the refresh ends with 0
        // files and the version does not move.
        world.server.on("GET", "/static/app-content/shop/manifest.json", 200, QJsonObject{{"app", "shop"}});
        QCOMPARE(awaitTask(refreshVelkContent()), 0);
        QCOMPARE(VelkContent::instance()->version(), 0);
    }
};

// Nothing here draws, so a core application is enough and the tests run without a display.
QTEST_GUILESS_MAIN(TestVelkContent)
#include "test_velk_content.moc"
