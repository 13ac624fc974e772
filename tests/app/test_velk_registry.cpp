// The family registry: which documents are accepted, how entries are read, the one fetch per run,
// and the family texts.
#include "await_task.h"
#include "i18n/i18n.h"
#include "link/velk_apps.h"
#include "link/velk_content.h"
#include "link/velk_link_text.h"
#include "link/velk_net.h"
#include "link/velk_registry.h"
#include "platform/preferences.h"
#include "shop_world.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// QJsonObject keeps its keys sorted, so the same entries give the same bytes on each call. That
// lets a case compare the saved registry text with the document it served.
QByteArray registry(const QJsonArray &apps)
{
    return QJsonDocument(QJsonObject{{"apps", apps}}).toJson(QJsonDocument::Compact);
}

// A complete entry without "web" or a platform block; cases that need those add them. The default
// section is "general" even for an id whose built-in row says otherwise, such as "kundli", whose
// row says "occult".
QJsonObject entry(const QString &id, const QString &section = "general")
{
    return {{"id", id}, {"name", "TALVOR " + id}, {"emoji", "x"}, {"section", section}, {"about", "About " + id}};
}

// Both singletons outlive a single case. Resetting them brings back the state of a program start:
// version 0 and the built-in rows. Saved preferences are not touched here, so a case that
// simulates a second start can still write them afterwards.
void freshRun()
{
    VelkRegistry::instance()->reset();
    VelkContent::instance()->reset();
}

} // namespace

class TestVelkRegistry : public QObject
{
    Q_OBJECT

private slots:
    void init() { freshRun(); }
    // The language is global and familyTexts() ends in Hindi. Resetting it here also works when a
    // comparison fails, because a failed QCOMPARE leaves the test function early.
    void cleanup() { setLang("en"); }

    void acceptsOnlySoundDocuments_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<bool>("accepted");
        const QJsonObject shop = entry("shop");
        QJsonObject windowsText = entry("kundli");
        windowsText.insert("windows", "https://example.com/x.zip");
        QJsonObject aboutList = entry("kundli");
        aboutList.insert("about_t", QJsonArray{"a"});
        // A valid entry on its own is not enough. Two apps, as in the last row, is the smallest
        // document these rows accept.
        QTest::newRow("one app") << registry({shop}) << false;
        // One bad element refuses the whole document; it is not skipped while the good entries
        // stay. The next two rows show the same for a single member of the wrong type.
        QTest::newRow("an element that is no object") << registry({shop, 5}) << false;
        QTest::newRow("windows block as text") << registry({shop, windowsText}) << false;
        QTest::newRow("about_t as a list") << registry({shop, aboutList}) << false;
        QTest::newRow("apps not a list") << QByteArray(R"({"apps":{"a":1}})") << false;
        QTest::newRow("not JSON") << QByteArray("{\"apps\": [") << false;
        QTest::newRow("two apps") << registry({shop, entry("kundli", "occult")}) << true;
    }
    void acceptsOnlySoundDocuments()
    {
        QFETCH(QByteArray, document);
        QFETCH(bool, accepted);
        VelkRegistry *r = VelkRegistry::instance();
        // Acceptance moves the version from 0 to 1 and replaces the list. A refusal leaves the
        // version at 0 and the built-in rows in use, so callers can compare versions to see
        // whether the list changed.
        QCOMPARE(r->apply(QString::fromUtf8(document)), accepted);
        QCOMPARE(velkRegistryVersion(), accepted ? 1 : 0);
        QCOMPARE(velkApps().size(), accepted ? 2 : velkBuiltInApps().size());
    }

    void documentWithoutThisAppGetsTheBuiltInRow()
    {
        QVERIFY(VelkRegistry::instance()->apply(QString::fromUtf8(registry({entry("kundli"), entry("khata")}))));
        const QList<VelkApp> apps = velkApps();
        // Two entries came in and this app's row was appended behind them, which gives three. That
        // row has no release block, so no update can be offered from it.
        QCOMPARE(apps.size(), 3);
        QCOMPARE(apps.last().id, "shop");
        QCOMPARE(apps.last().name, "TALVOR Shop");
        QCOMPARE(apps.last().scheme, "velkshop");
        const std::optional<VelkApp> shop = velkAppById("shop");
        QVERIFY(shop && !shop->windows && !shop->linuxRelease);
    }

    void entriesAreReadLoosely()
    {
        ShopWorld world;
        // What each member falls back to: the number 5 becomes the text "5", the missing "web"
        // takes the id, the missing emoji is empty, and the unknown section "astro" gives way to
        // the built-in one. A number as a translation is turned into text as well.
        const QJsonObject loose{{"id", "kundli"}, {"name", 5}, {"section", "astro"},
                                {"about_t", QJsonObject{{"hi", 7}, {"ta", ""}}}};
        const std::optional<VelkApp> app = VelkApp::fromJson(loose);
        QVERIFY(app);
        QCOMPARE(app->name, "5");
        QCOMPARE(app->web, "kundli");
        QCOMPARE(app->emoji, "");
        QCOMPARE(app->section, "occult"); // from the built-in row of the same id
        QCOMPARE(app->aboutT.value("hi"), "7");
        QCOMPARE(app->webUrl(), world.server.base() + "/static/kundli/");
        // There is no built-in row for "new-app" to take a section from, so an unknown section
        // ends in "general".
        QCOMPARE(VelkApp::fromJson(QJsonObject{{"id", "new-app"}, {"section", "nowhere"}, {"web", "n"}})->section,
                 "general");
        // A section that exists wins over the built-in row: "kundli" is "occult" there, yet
        // "vaastu" is kept.
        QCOMPARE(sectionOf("kundli", "vaastu"), "vaastu");
    }

    void sectionsInTableOrderWithoutEmptyOnes()
    {
        const QList<VelkApp> apps{*VelkApp::fromJson(entry("a", "vaastu")), *VelkApp::fromJson(entry("b", "general")),
                                  *VelkApp::fromJson(entry("c", "vaastu"))};
        // The input begins with "vaastu", but the result begins with "general", because the
        // section table sets the order. Within a section the input order stays: "a", then "c".
        const auto sections = velkBySection(apps);
        QCOMPARE(sections.size(), 2);
        QCOMPARE(sections.at(0).first.id, "general");
        QCOMPARE(sections.at(1).first.id, "vaastu");
        QCOMPARE(sections.at(1).second.size(), 2);
        QCOMPARE(sections.at(1).second.at(1).id, "c");
        // The built-in family covers every section once this app's own row is left out.
        QCOMPARE(velkBuiltInApps().size(), 21);
        QCOMPARE(velkBySection(velkBuiltInApps()).size(), 5);
    }

    void oneLoadAndOneFetchPerRun()
    {
        ShopWorld world;
        const QByteArray document = registry({entry("shop"), entry("kundli", "occult")});
        world.server.on("GET", "/static/velk-apps.json", {200, document, "application/json", 100});
        // Both refreshes are called before either is awaited, so the second meets the first still
        // unfinished and has to share its request. Awaiting the first before calling the second
        // would test something else.
        auto first = refreshVelkRegistry();
        auto second = refreshVelkRegistry();
        awaitTask(ensureVelkRegistry());
        QVERIFY(awaitTask(std::move(first)));
        QVERIFY(awaitTask(std::move(second)));
        // A refresh after the successful one still reports true, but from memory: the request
        // count below stays at one.
        QVERIFY(awaitTask(refreshVelkRegistry()));
        world.settle();
        const auto fetches = world.server.requestsTo("/static/velk-apps.json");
        QCOMPARE(fetches.size(), 1);
        QVERIFY(fetches.at(0).rawQuery.startsWith("t="));
        QVERIFY(!fetches.at(0).hasHeader("Authorization"));
        // The accepted document is saved exactly as it arrived, not written anew from the parsed
        // rows.
        QCOMPARE(Preferences::text("velk.registry").value_or(""), QString::fromUtf8(document));
        QCOMPARE(velkApps().size(), 2);
        QCOMPARE(velkRegistryVersion(), 1);
    }

    void failedFetchIsNotRepeatedUnlessForced()
    {
        ShopWorld world;
        Preferences::setText("velk.registry", QString::fromUtf8(registry({entry("shop"), entry("khata")})));
        // The status is 200, but a one-app document is refused, so the refresh counts as failed.
        // The second refresh then gives false without asking the server again.
        world.server.on("GET", "/static/velk-apps.json", {200, registry({entry("shop")})});
        QVERIFY(!awaitTask(refreshVelkRegistry()));
        QVERIFY(!awaitTask(refreshVelkRegistry()));
        QCOMPARE(world.server.requestsTo("/static/velk-apps.json").size(), 1);
        // The rejected one-app document changed nothing that was saved.
        QVERIFY(Preferences::text("velk.registry")->contains("khata"));
        world.server.on("GET", "/static/velk-apps.json", {500, "{}"});
        // Passing true sets aside the remembered failure and sends a second request, which takes
        // the count from 1 to 2.
        QVERIFY(!awaitTask(refreshVelkRegistry(true)));
        QCOMPARE(world.server.requestsTo("/static/velk-apps.json").size(), 2);
    }

    void savedDocumentLoadsAtFirstNeed()
    {
        ShopWorld world;
        Preferences::setText("velk.registry", QString::fromUtf8(registry({entry("shop"), entry("khata")})));
        awaitTask(ensureVelkRegistry());
        QCOMPARE(velkApps().size(), 2);
        QCOMPARE(velkRegistryVersion(), 1);
        world.settle();

        // A second start within the same case. The damaged text is written after the reset and
        // before the first need, since that is when the saved document is read.
        freshRun();
        Preferences::setText("velk.registry", "{damaged");
        awaitTask(ensureVelkRegistry());
        QCOMPARE(velkApps().size(), velkBuiltInApps().size());
        // The unreadable text is left in the preferences: loading falls back to the built-in rows
        // and does not erase it.
        QCOMPARE(Preferences::text("velk.registry").value_or(""), "{damaged");
        world.settle();
    }

    // A registry is a few kilobytes: padded to exactly 1 MiB it is still read, one byte more and it is
    // refused without touching what was saved.
    void registryPastOneMebibyteIsRefused_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("at the limit") << qint64(1 << 20) << true;
        QTest::newRow("one byte over") << qint64((1 << 20) + 1) << false;
    }
    void registryPastOneMebibyteIsRefused()
    {
        QFETCH(qint64, size);
        QFETCH(bool, accepted);
        ShopWorld world;
        const QString saved = QString::fromUtf8(registry({entry("shop"), entry("khata")}));
        Preferences::setText("velk.registry", saved);
        // Three apps, so the count tells this document apart from the saved one with two.
        QByteArray document = registry({entry("shop"), entry("kundli", "occult"), entry("vaastu")});
        // Spaces after the closing brace are legal JSON whitespace. The padding therefore changes
        // the length and nothing else, and a refusal can come from the size alone.
        document.append(size - document.size(), ' ');
        world.server.on("GET", "/static/velk-apps.json", {200, document});
        QCOMPARE(awaitTask(refreshVelkRegistry()), accepted);
        // After a refusal the list is the built-in one and not the two saved apps: a refresh alone
        // does not load the saved document.
        QCOMPARE(velkApps().size(), accepted ? 3 : velkBuiltInApps().size());
        QCOMPARE(Preferences::text("velk.registry").value_or("") == saved, !accepted);
        world.settle();
    }

    // The family's one fetch stops taking a body once it passes the caller's maximum, whether the
    // length is announced or not, and hands back a failure instead of what had arrived.
    void familyFetchStopsAtItsMaximum_data()
    {
        QTest::addColumn<bool>("announced");
        QTest::newRow("length announced") << true;
        QTest::newRow("no length, endless") << false;
    }
    void familyFetchStopsAtItsMaximum()
    {
        QFETCH(bool, announced);
        ShopWorld world;
        // 64 KiB. Forty of them make 2.5 MiB, well past the 1 MiB limit below, while one chunk is
        // the whole body of "/small".
        const QByteArray chunk(64 * 1024, 'x');
        FakeServer::Reply big{200, announced ? chunk.repeated(40) : chunk};
        big.endless = !announced;
        world.server.on("GET", "/big", big);
        world.server.on("GET", "/small", {200, chunk});
        const qint64 limit = 1 << 20;

        using namespace std::chrono_literals;
        const VelkReply refused = awaitTask(velkGet(QUrl(world.server.base() + "/big"), 20s, limit));
        QVERIFY(refused.tooLarge);
        QVERIFY(!refused.ok());
        QVERIFY(refused.body.isEmpty());
        if (!announced) // stopped long before the server would have ended it
            QVERIFY2(world.server.endlessSent < 16 * limit, qPrintable(QString::number(world.server.endlessSent)));

        // The maximum equals the body's length, 65536 bytes for 65536, and the body is taken: the
        // limit itself is still allowed.
        const VelkReply taken = awaitTask(velkGet(QUrl(world.server.base() + "/small"), 20s, chunk.size()));
        QVERIFY(taken.ok() && !taken.tooLarge);
        QCOMPARE(taken.body, chunk);
        world.settle();
    }

    void familyTexts()
    {
        TestEnv env;
        setLang("en");
        QCOMPARE(rt("Updates"), "Updates");
        setLang("bn");
        QCOMPARE(rt("Updates"), QString::fromUtf8("আপডেট"));
        QCOMPARE(rt("Private chats and group calls with family and friends."),
                 QString::fromUtf8("পরিবার ও বন্ধুদের সঙ্গে ব্যক্তিগত চ্যাট আর গ্রুপ কল।"));
        setLang("ta");
        QCOMPARE(rt("Cart"), t("Cart")); // not a family text: the catalogue's
        QCOMPARE(rt("No such text"), "No such text");

        VelkApp app = *VelkApp::fromJson(entry("khata", "business"));
        app.about = "Keep customer credit and send payment reminders by SMS.";
        app.aboutT.insert("ta", "");
        app.aboutT.insert("hi", QString::fromUtf8("उधार खाता"));
        QCOMPARE(velkAbout(app), rt(app.about)); // an empty translation is no translation
        setLang("hi");
        // With the language now Hindi, the entry's own translation is returned in place of the
        // family text.
        QCOMPARE(velkAbout(app), QString::fromUtf8("उधार खाता"));
    }
};

// No window is opened here, so a QCoreApplication is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TestVelkRegistry)
#include "test_velk_registry.moc"
