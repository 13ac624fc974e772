// The family apps page and its app-bar button as the user sees them.
#include "await_task.h"
#include "i18n/i18n.h"
#include "link/velk_content.h"
#include "link/velk_hookup.h"
#include "link/velk_link_text.h"
#include "link/velk_registry.h"
#include "link/velk_update.h"
#include "link/velk_update_trust.h"
#include "platform/preferences.h"
#include "screens/navigator.h"
#include "shop_app.h"
#include "shop_world.h"
#include "widgets/notices.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <sodium.h>

namespace {

// Builds one registry entry without any platform block, so by itself it offers no build to update
// to. For example, app("kundli", "occult") gives the name "TALVOR kundli" and the about text
// "About kundli".
QJsonObject app(const QString &id, const QString &section)
{
    return {{"id", id}, {"name", "TALVOR " + id}, {"emoji", "*"}, {"section", section}, {"about", "About " + id}};
}

QByteArray registry(const QJsonArray &apps) { return QJsonDocument(QJsonObject{{"apps", apps}}).toJson(); }

// One isolated screen per test: the fake shop world, a throwaway config folder and a real window
// to load QML into. Create it before touching the Velk singletons, because its constructor resets
// them.
struct Ui : ShopWorld
{
    QTemporaryDir folders;
    QQuickView view;

    Ui()
    {
        // The config location has to point into the temporary folder before any page loads, so
        // that the profile written by the app and the path from profileFile() are the same file.
        qunsetenv("APPDATA");
        qputenv("XDG_CONFIG_HOME", folders.filePath("config").toUtf8());
        // These singletons outlive each Ui, so without the resets a count or registry left by one
        // test would show up in the next.
        VelkRegistry::instance()->reset();
        VelkContent::instance()->reset();
        VelkUpdates::instance()->reset();
        // By default the app knows nothing about the user; a test that needs details assigns its
        // own function after constructing Ui.
        velkProfileOf = [] { return QVariantMap(); };
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        view.setResizeMode(QQuickView::SizeRootObjectToView);
    }
    // Unloads the QML root while the view, the folder and the ShopWorld base are all still alive.
    ~Ui() { view.setSource({}); }

    bool show(const QString &file)
    {
        // A qrc source loads synchronously, so the status can be judged on the next line; QML
        // errors are printed because a bare false would not explain the failure.
        view.setSource(QUrl(QStringLiteral("qrc:/Talvor/") + file));
        if (view.status() != QQuickView::Ready) {
            for (const QQmlError &error : view.errors())
                qWarning() << error.toString();
            return false;
        }
        view.resize(1280, 720);
        view.show();
        return QTest::qWaitForWindowExposed(&view);
    }
    QQuickItem *item(const QString &name) const { return findItem(view.contentItem(), name); }
    // False both for a missing item and for one hidden by itself or a parent. Use !item(name)
    // where a test must prove that the item was never created.
    bool shown(const QString &name) const
    {
        QQuickItem *found = item(name);
        return found && found->isVisible();
    }
    QString profileFile() const { return folders.filePath("config/TALVOR/profile.json"); }
};

} // namespace

class TestVelkViews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { prepareToolkit(); }
    // Runs after every test, even a failed one, so the switch to Bengali in the button test cannot
    // leak into later text comparisons.
    void cleanup() { setLang("en"); }

    void pageListsTheOtherAppsBySection()
    {
        Ui ui;
        ui.server.on("GET", "/static/velk-apps.json",
                     {200, registry({app("shop", "general"), app("kundli", "occult"), app("plot", "vaastu"),
                                     app("griha", "vaastu")})});
        QVERIFY(ui.show("link/VelkAppsPage.qml"));
        // The registry arrives asynchronously, so this wait must come first; the plain checks
        // below rely on the list being filled.
        QTRY_VERIFY(ui.shown("velk-all-up-to-date"));
        QVERIFY(!ui.item("velk-section-general")); // only this app was in it
        QVERIFY(ui.shown("velk-section-occult") && ui.shown("velk-section-vaastu"));
        QVERIFY(ui.shown("velk-app-kundli") && ui.shown("velk-app-griha"));
        QVERIFY(!ui.item("velk-app-shop"));
        QVERIFY(ui.shown("velk-check-again") && !ui.shown("velk-checking"));
        QVERIFY(!ui.shown("velk-update-self"));
        QCOMPARE(VelkUpdates::instance()->count(), 0);
    }

    void checkingShowsProgressInPlaceOfCheckAgain()
    {
        Ui ui;
        // The reply is delayed so that the checking state lasts long enough to be observed; the
        // later wait of 5000 ms leaves room for it.
        ui.server.on("GET", "/static/velk-apps.json", {200, registry({app("shop", "general"), app("kundli", "occult")}),
                                                       "application/json", 1500});
        QVERIFY(ui.show("link/VelkAppsPage.qml"));
        QTRY_VERIFY(ui.shown("velk-checking"));
        QVERIFY(!ui.shown("velk-check-again") && !ui.shown("velk-all-up-to-date"));
        QTRY_VERIFY_WITH_TIMEOUT(ui.shown("velk-all-up-to-date"), 5000);
        QVERIFY(ui.shown("velk-check-again"));
    }

    void anUpdateOnOfferFromTheHeldRegistry()
    {
        Ui ui;
        QVERIFY(sodium_init() >= 0);
        unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES], sig[crypto_sign_BYTES];
        crypto_sign_keypair(pk, sk);
        // The key pair is new on each run, and installing its public half lets signatures made
        // below with sk verify.
        setVelkUpdateKey(QByteArray(reinterpret_cast<const char *>(pk), sizeof pk));
        const QByteArray digest = QCryptographicHash::hash("archive", QCryptographicHash::Sha256);
        QJsonObject shop = app("shop", "general");
        // Both platforms get a signed build, so the offer exists whichever of the two runs the
        // test.
        for (const QByteArray platform : {"linux", "windows"}) {
            const QByteArray file = "shop-500000-" + platform + ".zip";
            // The signature covers these exact bytes, so field order, newlines and values must
            // agree with the JSON inserted below. The size of 7 is the length of "archive", the
            // same text the digest is taken from.
            const QByteArray statement = "talvor-update-v1\napp=shop\nplatform=" + platform + "\nbuild=500000\nfile="
                                         + file + "\nsize=7\nsha256=" + digest.toHex() + '\n';
            // The length output may be null because a detached signature always has 64 bytes. The
            // buffer is reused on each pass, so it is encoded into the JSON before the next one.
            crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char *>(statement.constData()),
                                 quint64(statement.size()), sk);
            shop.insert(QString::fromLatin1(platform),
                        QJsonObject{{"build", 500000}, {"zip", "https://h.example/" + QString::fromLatin1(file)},
                                    {"size", 7}, {"sha256", QString::fromLatin1(digest.toHex())},
                                    {"sig", QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(sig), 64).toBase64())}});
        }
        // Held before the page loads. Only shop carries builds, hence the expected count of 1.
        setVelkApps({*VelkApp::fromJson(shop), *VelkApp::fromJson(app("kundli", "occult"))});
        // The fresh registry cannot be fetched: the offer comes from the one held.
        QVERIFY(ui.show("link/VelkAppsPage.qml"));
        QTRY_VERIFY(ui.shown("velk-update-self"));
        QVERIFY(!ui.shown("velk-all-up-to-date"));
        QCOMPARE(VelkUpdates::instance()->count(), 1);
        // The subtitle is looked up inside this app's own row, not across the whole page.
        QCOMPARE(findItem(ui.item("velk-row-self"), "velk-row-subtitle")->property("text").toString(),
                 "Released 14-12-2026");
        setVelkUpdateKey({});
    }

    void connectCardSharesWhatThisAppKnows()
    {
        Ui ui;
        QVERIFY(ui.show("link/VelkAppsPage.qml"));
        QTRY_VERIFY(ui.shown("velk-nothing-to-share"));
        QVERIFY(!ui.item("velk-connect")->isEnabled());
        // Unloading the page makes the next show() build it afresh, with the profile file and the
        // new profile function in place.
        ui.view.setSource({});

        QDir().mkpath(QFileInfo(ui.profileFile()).path());
        QFile file(ui.profileFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"name":"Old","mobile":"9876543210","email":"kept@example.com"})");
        file.close();
        // The trailing space in the name must be trimmed, and a mobile of only spaces must count
        // as blank.
        velkProfileOf = [] { return QVariantMap{{"name", "Priya Sharma "}, {"mobile", "   "}}; };
        QVERIFY(ui.show("link/VelkAppsPage.qml"));
        QTRY_VERIFY(ui.item("velk-connect") && ui.item("velk-connect")->isEnabled());
        QVERIFY(!ui.shown("velk-nothing-to-share"));
        QSignalSpy notices(Notices::instance(), &Notices::shown);
        QVERIFY(click(ui.item("velk-connect")));
        QTRY_COMPARE(notices.size(), 1);
        QCOMPARE(notices.at(0).at(0).toString(), "Connected — your other TALVOR apps now have these details.");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject written = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(written.value("name").toString(), "Priya Sharma");
        QCOMPARE(written.value("mobile").toString(), "9876543210"); // blank from this app: the file's stays
        // The file is not simply merged: the email it held before is dropped on connecting.
        QVERIFY(!written.contains("email"));
    }

    void buttonBadgeAndTooltipFollowTheCount()
    {
        Ui ui;
        QVERIFY(ui.show("link/VelkAppsButton.qml"));
        QQuickItem *button = ui.item("velk-apps");
        QQuickItem *badge = ui.item("velk-apps-badge");
        QVERIFY(button && badge);
        QCOMPARE(button->property("text").toString(), "TALVOR apps");
        QVERIFY(!badge->isVisible());
        // Setting the count directly drives the button without any registry; the bindings update
        // at once, so no wait is needed.
        VelkUpdates::instance()->setCount(1);
        QCOMPARE(button->property("text").toString(), QString::fromUtf8("TALVOR apps · Update available"));
        QVERIFY(badge->isVisible());
        setLang("bn");
        // Both phrases are translated separately and joined by an untranslated separator.
        QCOMPARE(button->property("text").toString(), rt("TALVOR apps") + QString::fromUtf8(" · ") + rt("Update available"));
        // Navigation is observed as a request signal, so the target page need not be loaded.
        QSignalSpy pushes(Navigator::instance(), &Navigator::pushRequested);
        QVERIFY(click(button));
        QCOMPARE(pushes.size(), 1);
        QCOMPARE(pushes.at(0).at(0).toString(), "../link/VelkAppsPage");
        ui.settle();
    }

    void progressDialogShowsThePercentage()
    {
        Ui ui;
        QVERIFY(ui.show("link/VelkAppsPage.qml"));
        VelkUpdates *updates = VelkUpdates::instance();
        // Until the first progress value arrives, the text has no percentage and the bar is
        // indeterminate.
        updates->openDialog(QString::fromUtf8("🛍️ TALVOR Shop"));
        QTRY_VERIFY(ui.shown("velk-update-progress"));
        QQuickItem *bar = ui.item("velk-update-progress");
        QCOMPARE(ui.item("velk-update-progress-text")->property("text").toString(), QString::fromUtf8("Downloading…"));
        QVERIFY(bar->property("indeterminate").toBool());
        // The text rounds while the bar keeps the raw value: 0.416 is 41.6 percent, shown as 42%.
        updates->setProgress(0.416);
        QCOMPARE(ui.item("velk-update-progress-text")->property("text").toString(), QString::fromUtf8("Downloading…  42%"));
        QVERIFY(!bar->property("indeterminate").toBool());
        QCOMPARE(bar->property("value").toDouble(), 0.416);
        // Esc leaves the page alone while the download runs.
        QSignalSpy pops(Navigator::instance(), &Navigator::popRequested);
        QTest::keyClick(&ui.view, Qt::Key_Escape);
        QCOMPARE(pops.size(), 0);
        // Closing is awaited because the dialog may take a moment to disappear.
        updates->closeDialog();
        QTRY_VERIFY(!ui.shown("velk-update-progress"));
        ui.settle();
    }
};

QTEST_MAIN(TestVelkViews)
#include "test_velk_views.moc"
