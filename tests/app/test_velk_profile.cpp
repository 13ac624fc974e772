// The shared profile file and the family's other apps: reading any file safely, writing it whole,
// and where sibling apps' pages open.
#include "await_task.h"
#include "link/velk_apps_page.h"
#include "link/velk_content.h"
#include "link/velk_hookup.h"
#include "link/velk_link.h"
#include "link/velk_registry.h"
#include "shop_world.h"
#include "widgets/notices.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Points the profile's path into a temporary folder, so the tests leave the user's own profile
// alone. Create it before calling anything that looks up the path.
struct ProfileFolder
{
    QTemporaryDir dir;
    ProfileFolder()
    {
        // APPDATA wins over XDG_CONFIG_HOME when both are set, so it has to go first or the
        // temporary folder would be ignored.
        qunsetenv("APPDATA");
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    }
    QString file() const { return dir.filePath("TALVOR/profile.json"); }
    // Makes the folder first, since opening a file does not create its parents. The bytes go in
    // untouched, so damaged content can be set up; they reach the disk when out goes out of scope.
    void write(const QByteArray &bytes) const
    {
        QDir().mkpath(dir.filePath("TALVOR"));
        QFile out(file());
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
    }
    QByteArray read() const
    {
        QFile in(file());
        in.open(QIODevice::ReadOnly);
        return in.readAll();
    }
};

} // namespace

class TestVelkProfile : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test and every data row. Both objects are shared by the process, and the
    // tests that count the family's apps rely on no registry having been loaded.
    void init()
    {
        VelkRegistry::instance()->reset();
        VelkContent::instance()->reset();
    }

    void readsAnyFileAsText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QVariantMap>("profile");
        // Numbers and booleans turn into text: 5 becomes "5" and true becomes "true".
        QTest::newRow("texts and numbers") << QByteArray(R"({"name":5,"mobile":"98 765","x":true})")
                                           << QVariantMap{{"name", "5"}, {"mobile", "98 765"}, {"x", "true"}};
        // The name is complete here, yet the result is empty: a file that does not parse gives no
        // details at all, not the part before the break.
        QTest::newRow("half written") << QByteArray("{\"name\":\"Priya\",\"mob") << QVariantMap{};
        QTest::newRow("empty") << QByteArray() << QVariantMap{};
        QTest::newRow("a list") << QByteArray("[1,2]") << QVariantMap{};
        QTest::newRow("not UTF-8") << QByteArray("{\"name\":\"\xff\xfe\"}") << QVariantMap{};
    }
    void readsAnyFileAsText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QVariantMap, profile);
        ProfileFolder folder;
        folder.write(bytes);
        const QMap<QString, QString> read = awaitTask(loadVelkProfile());
        // Copied into a QVariantMap because the data column has that type and QCOMPARE needs the
        // same type on both sides.
        QVariantMap got;
        for (auto it = read.begin(); it != read.end(); ++it)
            got.insert(it.key(), it.value());
        QCOMPARE(got, profile);
    }

    void noFileIsAnEmptyProfile()
    {
        ProfileFolder folder;
        QVERIFY(awaitTask(loadVelkProfile()).isEmpty());
        // Nothing has created the folder yet, so the path is worked out without the file having to
        // exist.
        QCOMPARE(windowsFile().value_or(""), folder.file());
        qputenv("APPDATA", folder.dir.filePath("roaming").toUtf8());
        QCOMPARE(windowsFile().value_or(""), folder.dir.filePath("roaming/TALVOR/profile.json"));
        // Removed again so that later lookups in this process fall back to the XDG folder.
        qunsetenv("APPDATA");
    }

    void writesTheKnownDetailsInOrder()
    {
        ProfileFolder folder;
        folder.write(R"({"email":"old@example.com","name":"Old"})");
        // Passed in a mixed order to show that the writer uses its own: name, dob, facing, then
        // the two marks _at and _by. The name is trimmed, the blank mobile is left out, and the
        // email is not written although it was passed.
        const VelkProfileShare shared = awaitTask(shareVelkProfile({{"facing", "East"}, {"name", "  Priya Sharma "},
                                                                    {"mobile", "  "}, {"email", "p@example.com"},
                                                                    {"dob", "1990-04-01"}}));
        QCOMPARE(shared.outcome, VelkProfileShare::Written);
        // The count leaves out this app itself, hence one less than the built-in list.
        QCOMPARE(shared.others, int(velkBuiltInApps().size()) - 1); // no registry yet: the built-in family
        const QByteArray written = folder.read();
        QVERIFY2(written.startsWith(R"({"name":"Priya Sharma","dob":"1990-04-01","facing":"East","_at":")"), written);
        QVERIFY(written.endsWith(R"(","_by":"shop"})"));
        const QJsonObject object = QJsonDocument::fromJson(written).object();
        // The old file held an email, so this also shows that the earlier value is not carried
        // over.
        QVERIFY(!object.contains("mobile") && !object.contains("email"));
        // _at is stored as text. A missing value or a plain JSON number would read as empty text,
        // turn into 0 and fail here.
        QVERIFY(object.value("_at").toString().toLongLong() > 1700000000000);
        // Only this user may read what other people could use to pose as them.
        QCOMPARE(QFile::permissions(folder.file()) & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // Written whole: no temporary file is left beside it.
        QCOMPARE(QDir(folder.dir.filePath("TALVOR")).entryList(QDir::Files), QStringList{"profile.json"});
    }

    void unwritableProfileConnectsNothing()
    {
        ProfileFolder folder;
        // With a file of that name in the way the folder cannot be made, so the write itself
        // fails.
        QFile blocker(folder.dir.filePath("TALVOR")); // a file where the folder should be
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QCOMPARE(awaitTask(shareVelkProfile({{"name", "Priya"}})).outcome, VelkProfileShare::NotWritten);
        // The blocking file must go first, or the folder below could not be created.
        QVERIFY(QFile::remove(blocker.fileName()));
        QVERIFY(QDir().mkpath(folder.file())); // a folder where the file should be
        // Something exists at the path but cannot be read as a file, which is told apart from a
        // failed write.
        QCOMPARE(awaitTask(shareVelkProfile({{"name", "Priya"}})).outcome, VelkProfileShare::Unreadable);
    }

    // The profile holds what the other apps saved. Connect from the apps page keeps it when the file
    // reads as a profile; a file that is there but does not (damaged, not an object, past 1 MiB) is
    // left byte for byte, and the shopper is told why nothing was connected.
    void connectNeverDropsTheOtherAppsDetails_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("connects");
        QByteArray big = "{\"plot_l\":\"40\",\"notes\":\"";
        // The filler alone is 1,048,576 bytes, so the text around it takes the file past the
        // limit. The JSON is well formed, so only its size can cause the refusal.
        big.append(1 << 20, 'x');
        big.append(R"("})");
        QTest::newRow("readable") << QByteArray(R"({"plot_l":"40","_by":"vaastu"})") << true;
        QTest::newRow("damaged") << QByteArray(R"({"plot_l":"40","bear)") << false;
        QTest::newRow("not an object") << QByteArray(R"([{"plot_l":"40"}])") << false;
        QTest::newRow("over 1 MiB") << big << false;
    }
    void connectNeverDropsTheOtherAppsDetails()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, connects);
        ShopWorld world;
        ProfileFolder folder;
        folder.write(bytes);
        // Copies the current function before it is replaced below, and puts it back however the
        // test ends, including the early return of a failed check.
        const auto restore = qScopeGuard([own = velkProfileOf] { velkProfileOf = own; });
        velkProfileOf = [] { return QVariantMap{{"name", "Priya"}}; };
        VelkAppsPageState page;
        page.load();
        // Loading goes on after load() returns; connecting makes sense only once the page has its
        // list and has finished checking.
        QTRY_VERIFY(page.loaded() && !page.checking());
        QVERIFY(page.canConnect());
        // Attached before connecting, so a notice sent straight away is counted too.
        QSignalSpy notices(Notices::instance(), &Notices::shown);
        page.connectApps();
        QTRY_COMPARE(notices.size(), 1);
        const QString told = notices.at(0).at(0).toString();
        if (connects) {
            QVERIFY2(told.startsWith("Connected"), qPrintable(told));
            const QJsonObject written = QJsonDocument::fromJson(folder.read()).object();
            // The file's plot_l is not among the details passed in, so it can only be here because
            // the old content was merged with the new name.
            QCOMPARE(written.value("plot_l"), "40");
            QCOMPARE(written.value("name"), "Priya");
        } else {
            QCOMPARE(told, "Not connected — the details your TALVOR apps share could not be read, so they were left "
                           "as they are.");
            QVERIFY(folder.read() == bytes);
            QCOMPARE(QDir(folder.dir.filePath("TALVOR")).entryList(QDir::Files), QStringList{"profile.json"});
        }
        world.settle();
    }

    void everyFamilyAppIsPresentAndOpensItsPage()
    {
        ShopWorld world;
        const QSet<QString> installed = awaitTask(installedVelkApps());
        QVERIFY(installed.contains("shop"));
        // Together with the check above this means that the whole family, this app included,
        // counts as present.
        QCOMPARE(installed.size(), velkBuiltInApps().size());
        // A copy, so changing web below leaves the registry's entry alone.
        VelkApp app = *velkAppById("shop");
        QCOMPARE(velkAppLink(app), world.server.base() + "/static/shop/?do=home&from=shop");
        app.web = "kundli";
        // Only the path follows web. The from value still names the app the shopper is leaving.
        QCOMPARE(velkAppLink(app), world.server.base() + "/static/kundli/?do=home&from=shop");
        QVERIFY(velkDeviceAbis().isEmpty());
        world.settle();
    }
};

// No test here opens a window, so a plain event loop is enough and no display is needed.
QTEST_GUILESS_MAIN(TestVelkProfile)
#include "test_velk_profile.moc"
