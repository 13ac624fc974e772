/*
 * Checks how a Session restores, changes and saves the chosen store, the account record and the
 * sign-in tokens. The store is saved under shop.store and the account under shop.me. plus the
 * store's slug, both as JSON in Preferences; tokens sit in the secret store as one object, keyed
 * by server address and then by slug. Tests set up the environment and server first, seed saved
 * entries, and then call init(), which reads them. A Session puts the token of the current store
 * into its Api. signIn() gives no value on success and a message on failure.
 */
#include "api/api.h"
#include "data/session.h"
#include "fake_server.h"
#include "platform/preferences.h"
#include "platform/secret_store.h"
#include "shop_app.h"
#include "test_env.h"

#include "await_task.h"
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

namespace {

const QJsonObject kAsha{{"name", "Asha"}, {"email", "asha@example.in"}};

// The compact form is compared as text with what Session saved, so it has to match exactly.
// QJsonObject keeps its keys sorted, so the order they are written in here doesn't matter.
QString json(const QJsonObject &object) { return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)); }

QJsonObject storeEntry(const QString &slug)
{
    return QJsonObject{{"slug", slug}, {"name", slug.toUpper()}, {"tagline", "Fresh"}, {"extra", 1}};
}

} // namespace

// The tests share m_client, apart from refreshFailures(), which makes its own. Api and Session are
// new in each test, so the current token isn't carried over.
class TestSession : public QObject
{
    Q_OBJECT

    QNetworkAccessManager m_client;

    // Lets background requests (the account refresh) finish.
    static void settle(Api &api)
    {
        // Polls up to 5 seconds until no request is open; the extra processEvents() then delivers
        // events still queued by the last answer.
        QTRY_COMPARE_WITH_TIMEOUT(api.pending(), 0, 5000);
        QCoreApplication::processEvents();
    }

private slots:
    void firstStartIsEmptyAndQuiet()
    {
        TestEnv env;
        FakeServer server;
        Api api(&m_client, server.base());
        Session session(&api);
        QSignalSpy changed(&session, &Session::changed);
        awaitTask(session.init());
        QVERIFY(session.loaded());
        QVERIFY(!session.hasStore());
        QCOMPARE(session.slug(), "root");
        QCOMPARE(session.storeName(), "");
        QVERIFY(!api.token());
        QCOMPARE(changed.size(), 1);
        QCOMPARE(server.requests.size(), 0);
    }

    void restoresSavedStoreTokenAndAccountThenRefreshes()
    {
        TestEnv env;
        FakeServer server;
        // The name differs from the saved "Asha", which tells the saved record from the refreshed
        // one.
        server.on("GET", "/api/v1/shop/me", 200, QJsonObject{{"me", QJsonObject{{"name", "Asha R"}}}});
        Preferences::setText("shop.store", json(storeEntry("veg")));
        Preferences::setText("shop.me.veg", json(kAsha));
        // Tokens are filed under the address Api will use; under another one init() would find
        // none for this server.
        env.saveTokens(server.base(), {{"veg", "tok-veg"}});

        Api api(&m_client, server.base());
        Session session(&api);
        awaitTask(session.init());
        QCOMPARE(session.slug(), "veg");
        QCOMPARE(*api.token(), "tok-veg");
        QCOMPARE(session.name(), "Asha"); // saved record before the refresh answers
        QVERIFY(session.signedIn());
        settle(api);
        QCOMPARE(server.requestsTo("/api/v1/shop/me").size(), 1);
        QCOMPARE(server.requests[0].header("Authorization"), "Bearer tok-veg");
        QCOMPARE(session.name(), "Asha R");
        QCOMPARE(QJsonDocument::fromJson(Preferences::text("shop.me.veg")->toUtf8()).object().value("name"), "Asha R");
    }

    // Tokens of an earlier version (in the clear, or in the secret store keyed by store alone) were
    // issued by the built-in server: they move under its address and go to no other server.
    void earlierTokensBelongToTheBuiltInServer_data()
    {
        // `secretStore` says whether the secret store can be used, `inTheClear` whether the old
        // tokens lie in Preferences instead.
        QTest::addColumn<bool>("inTheClear");
        QTest::addColumn<bool>("secretStore");
        QTest::newRow("secret store") << false << true;
        QTest::newRow("preference store") << true << true;
        QTest::newRow("preference store, no secret store") << true << false;
    }
    void earlierTokensBelongToTheBuiltInServer()
    {
        QFETCH(bool, inTheClear);
        QFETCH(bool, secretStore);
        const QString builtIn = LaunchOptions::parse({}).baseUrl;
        const QString earlier = json({{"veg", "old"}});
        // {"veg":"old"} goes one level down, under the address of the built-in server.
        const QString moved = json({{builtIn, QJsonObject{{"veg", "old"}}}});
        for (const bool atBuiltIn : {true, false}) {
            TestEnv env;
            env.secrets().available = secretStore;
            FakeServer server;
            // No store chosen at the built-in address: nothing is sent there, the tokens are only looked at.
            if (!atBuiltIn)
                Preferences::setText("shop.store", json(storeEntry("veg")));
            if (inTheClear)
                Preferences::setText("shop.tokens", earlier);
            else
                env.secrets().values.insert("shop.tokens", earlier);
            Api api(&m_client, atBuiltIn ? builtIn : server.base());
            Session session(&api);
            awaitTask(session.init());
            // The plain entry goes even if there is no secret store to move it to.
            QVERIFY(!Preferences::text("shop.tokens"));
            // With no secret store nothing is saved; the tokens then last only as long as the
            // Session, as the next check shows for the built-in address.
            QCOMPARE(env.secrets().values.value("shop.tokens"), secretStore ? moved : QString());
            if (atBuiltIn) {
                QCOMPARE(session.tokens(), (QMap<QString, QString>{{"veg", "old"}}));
            } else {
                // The move still happened, but this server gets no token, and without one init()
                // sends no account request.
                QVERIFY(session.tokens().isEmpty());
                QVERIFY(!api.token());
                settle(api);
                QCOMPARE(server.requests.size(), 0);
            }
        }
    }

    // Another server's tokens stay saved but are never sent to this one, and survive its sign-ins.
    void tokensGoOnlyToTheServerThatIssuedThem()
    {
        TestEnv env;
        FakeServer server;
        server.on("POST", "/api/v1/shop/login", 200, QJsonObject{{"token", "tok-here"}, {"me", kAsha}});
        server.on("GET", "/api/v1/shop/me", 200, QJsonObject{{"me", kAsha}});
        Preferences::setText("shop.store", json(storeEntry("veg")));
        Preferences::setText("shop.me.veg", json(kAsha));
        const QJsonObject elsewhere{{"veg", "tok-elsewhere"}};
        env.saveTokens("https://shop.example", elsewhere);

        Api api(&m_client, server.base());
        Session session(&api);
        awaitTask(session.init());
        // The slug matches the saved token's, but the address doesn't, so it isn't taken. The
        // saved account record alone doesn't count as signed in either.
        QVERIFY(!api.token());
        QVERIFY(!session.signedIn());
        settle(api);
        QCOMPARE(server.requests.size(), 0);

        QVERIFY(!awaitTask(session.signIn("asha", "pw")));
        QCOMPARE(*api.token(), "tok-here");
        const QJsonObject saved = QJsonDocument::fromJson(env.secrets().values.value("shop.tokens").toUtf8()).object();
        // The new token stands beside the other server's entry instead of replacing it.
        QCOMPARE(saved, (QJsonObject{{"https://shop.example", elsewhere},
                                     {server.base(), QJsonObject{{"veg", "tok-here"}}}}));
        for (const FakeServer::Request &request : server.requests)
            QVERIFY(!request.header("Authorization").contains("tok-elsewhere"));

        awaitTask(session.signOut());
        // Signing out also removes this server's emptied object; only the other address is left.
        QCOMPARE(env.secrets().values.value("shop.tokens"), json({{"https://shop.example", elsewhere}}));
    }

    void damagedEntriesRestoreNothingFromThere()
    {
        TestEnv env;
        FakeServer server;
        Preferences::setText("shop.store", json(storeEntry("veg")));
        // Not valid JSON, so no token can be read; the store from Preferences is restored all the
        // same.
        env.secrets().values.insert("shop.tokens", "[not an object]");
        Api api(&m_client, server.base());
        Session session(&api);
        awaitTask(session.init());
        QVERIFY(session.loaded());
        QCOMPARE(session.slug(), "veg");
        QVERIFY(!api.token());
        QCOMPARE(server.requests.size(), 0);
    }

    void switchingStoresKeepsEachStoresAccount()
    {
        TestEnv env;
        FakeServer server;
        server.on("POST", "/api/v1/shop/login", 200, QJsonObject{{"token", "tok-a"}, {"me", kAsha}});
        server.on("GET", "/api/v1/shop/me", 200, QJsonObject{{"me", kAsha}});
        Api api(&m_client, server.base());
        Session session(&api);
        awaitTask(session.init());

        awaitTask(session.openStore(storeEntry("a")));
        // `extra` is dropped and a missing logo is filled in as an empty string.
        QCOMPARE(session.store()->keys(), (QStringList{"logo", "name", "slug", "tagline"}));
        QCOMPARE(session.store()->value("logo").toString(), "");
        // The login is trimmed, but spaces in the password may belong to it and are sent as typed.
        const auto failed = awaitTask(session.signIn("  asha@example.in ", " secret "));
        QVERIFY(!failed);
        const QJsonObject sent = server.requestsTo("/api/v1/shop/login").at(0).json();
        QCOMPARE(sent.value("login").toString(), "asha@example.in");
        QCOMPARE(sent.value("password").toString(), " secret ");
        QCOMPARE(sent.value("store").toString(), "a");
        QVERIFY(session.signedIn());

        // Store b has no token, so the one for a is taken out of Api; it stays saved for the
        // return below.
        awaitTask(session.openStore(storeEntry("b")));
        QVERIFY(!session.signedIn());
        QVERIFY(!api.token());

        awaitTask(session.openStore(storeEntry("a")));
        QVERIFY(session.signedIn()); // at once, from the saved record
        QCOMPARE(*api.token(), "tok-a");
        settle(api);
        QCOMPARE(server.requestsTo("/api/v1/shop/me").size(), 1);
    }

    // A sign-in answered after another store was chosen belongs to the store it was asked for.
    void signInAnsweredAfterAStoreSwitchStaysWithItsStore()
    {
        TestEnv env;
        FakeServer server;
        FakeServer::Reply late;
        late.body = QJsonDocument(QJsonObject{{"token", "tok-a"}, {"me", kAsha}}).toJson();
        late.delayMs = 150;
        server.on("POST", "/api/v1/shop/login", late);
        server.on("GET", "/api/v1/shop/me", 200, QJsonObject{{"me", kAsha}});
        Api api(&m_client, server.base());
        Session session(&api);
        awaitTask(session.init());
        awaitTask(session.openStore(storeEntry("a")));

        // Not awaited yet: the sign-in is asked for while a is chosen, and its answer comes only
        // after b was opened.
        auto signIn = session.signIn("asha", "pw");
        awaitTask(session.openStore(storeEntry("b")));
        QCOMPARE(awaitTask(std::move(signIn)), std::nullopt);
        QCOMPARE(session.slug(), "b");
        QVERIFY(!session.signedIn());
        QVERIFY(!api.token());
        QVERIFY(!session.me());
        QVERIFY(!Preferences::text("shop.me.b"));
        // The result was saved for a, so going back there needs no second sign-in.
        QCOMPARE(session.tokens().value("a"), "tok-a");

        awaitTask(session.openStore(storeEntry("a")));
        QVERIFY(session.signedIn());
        QCOMPARE(*api.token(), "tok-a");
        QCOMPARE(session.name(), "Asha");
        // Opening a can ask for the account again; that has to end before Api and the server are
        // destroyed.
        settle(api);
    }

    void refreshFailures_data()
    {
        // Status 0 isn't an HTTP status here; it selects the row where the server can't be
        // reached.
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("signedOut");
        QTest::newRow("401 signs out") << 401 << true;
        QTest::newRow("500 keeps the account") << 500 << false;
        QTest::newRow("network failure keeps the account") << 0 << false;
    }
    void refreshFailures()
    {
        QFETCH(int, status);
        QFETCH(bool, signedOut);
        TestEnv env;
        FakeServer server;
        server.on("GET", "/api/v1/shop/me", status ? status : 200, QJsonObject{{"error", "Not signed in."}});
        Preferences::setText("shop.store", json(storeEntry("veg")));
        Preferences::setText("shop.me.veg", json(kAsha));
        Preferences::setText("shop.me.other", json(kAsha));
        // The failure row uses port 1 on this computer, where no server is expected to listen, so
        // the FakeServer isn't asked.
        const QString base = status ? server.base() : QStringLiteral("http://127.0.0.1:1");
        env.saveTokens(base, {{"veg", "tok-veg"}, {"other", "tok-other"}});

        QNetworkAccessManager client;
        Api api(&client, base);
        Session session(&api);
        awaitTask(session.init());
        QVERIFY(session.signedIn());
        settle(api);
        QTest::qWait(50);
        // Of the three rows only the 401 takes the account away; a 500 or a lost connection says
        // nothing about the token.
        QCOMPARE(!session.signedIn(), signedOut);
        QCOMPARE(!Preferences::text("shop.me.veg"), signedOut);
        QVERIFY(Preferences::text("shop.me.other")); // other stores untouched
        QVERIFY(session.tokens().contains("other"));
        QCOMPARE(session.hasStore(), true);
    }

    void signInOutcomes()
    {
        TestEnv env;
        FakeServer server;
        Api api(&m_client, server.base());
        Session session(&api);
        awaitTask(session.init());
        awaitTask(session.openStore(storeEntry("veg")));

        server.on("POST", "/api/v1/shop/login", 401, QJsonObject{{"error", "Wrong login or password."}});
        QCOMPARE(awaitTask(session.signIn("x", "y")).value_or(""), "Wrong login or password.");

        // Success doesn't depend on a token: this answer gives no error and sets the record, yet
        // signedIn() stays false.
        server.on("POST", "/api/v1/shop/login", 200, QJsonObject{{"me", kAsha}});
        QVERIFY(!awaitTask(session.signIn("x", "y")));
        QVERIFY(session.me());
        QVERIFY(!session.signedIn()); // no token came

        // `me` is text instead of an object, so the answer is refused as if the server hadn't been
        // reached, although the status is 200.
        server.on("POST", "/api/v1/shop/register", 200, QJsonObject{{"token", "t"}, {"me", "not an object"}});
        QCOMPARE(awaitTask(session.registerAccount(" Asha ", " 98765 43210 ", "", "pw")).value_or(""),
                 "Could not reach TALVOR — check your internet connection.");
        const QJsonObject sent = server.requestsTo("/api/v1/shop/register").at(0).json();
        QCOMPARE(sent.value("name").toString(), "Asha");
        // Only the outer spaces go: " 98765 43210 " keeps the one in the middle.
        QCOMPARE(sent.value("phone").toString(), "98765 43210");
    }

    void storeInfoMergesOnlyForTheChosenStore()
    {
        TestEnv env;
        FakeServer server;
        Api api(&m_client, server.base());
        Session session(&api);
        awaitTask(session.init());
        awaitTask(session.openStore(storeEntry("veg")));
        // Made after openStore(), so the count below covers storeInfo() alone.
        QSignalSpy changed(&session, &Session::changed);

        session.storeInfo(QJsonObject{{"slug", "other"}, {"tagline", "Nope"}});
        QCOMPARE(session.store()->value("tagline").toString(), "Fresh");

        session.storeInfo(QJsonObject{{"slug", "veg"}, {"tagline", "New"}, {"phone", "080"}});
        QCOMPARE(session.store()->value("tagline").toString(), "New");
        // The merge is saved but not announced: tagline is replaced and phone added without a
        // changed signal.
        QCOMPARE(changed.size(), 0);
        const QJsonObject saved = QJsonDocument::fromJson(Preferences::text("shop.store")->toUtf8()).object();
        QCOMPARE(saved.value("phone").toString(), "080");
    }

    void sessionGoneMidRequestChangesNothing()
    {
        TestEnv env;
        FakeServer server;
        server.on("POST", "/api/v1/shop/login", {200, R"({"token":"t","me":{"name":"A"}})", "application/json", 200});
        Api api(&m_client, server.base());
        // On the heap so that it can be deleted while the answer is held back for 200 ms.
        auto *session = new Session(&api);
        awaitTask(session->init());
        awaitTask(session->openStore(storeEntry("veg")));
        auto task = session->signIn("a", "b");
        delete session;
        // The task outlives its Session: it ends without an error message and doesn't set a token
        // in Api, which still exists.
        QCOMPARE(awaitTask(std::move(task)), std::nullopt);
        QVERIFY(!api.token());
    }
};

QTEST_GUILESS_MAIN(TestSession)
#include "test_session.moc"
