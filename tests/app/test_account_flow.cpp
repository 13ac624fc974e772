// The Account tab's states and what they compute: the account summary and sign-out, subscriptions,
// store pages, and My Vehicles with its cards, against the fake server.
#include "data/local_date.h"
#include "i18n/i18n.h"
#include "platform/preferences.h"
#include "screens/account_screen.h"
#include "screens/navigator.h"
#include "screens/pages_screen.h"
#include "screens/subscriptions_screen.h"
#include "screens/vehicle_card.h"
#include "screens/vehicles_screen.h"
#include "shop_world.h"
#include "widgets/notices.h"

#include "await_task.h"
#include <QDesktopServices>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

namespace {

// Expected as well when the server does answer 200 but the body has the wrong shape, as in
// subscriptionsLoadFailures().
const QString kUnreachable = QStringLiteral("Could not reach TALVOR — check your internet connection.");
// The day init() sets for every test. The dates in the test records lie around it: the 14th has
// passed, the 15th and 16th have not.
const QDate kToday(2025, 3, 15);

// The shared models, the store "veg" chosen and, unless told otherwise, Asha signed in with `me`.
struct World : ShopWorld
{
    // The store is opened before signing in, because the session keeps its tokens by store:
    // signing out is later checked by the key "veg".
    explicit World(bool signedIn = true, QJsonObject me = {{"name", "Asha"}, {"email", "asha@example.in"}})
    {
        awaitTask(session.openStore(QJsonObject{{"slug", "veg"}, {"name", "Veg Basket"}}));
        if (signedIn)
            signInAs(me);
    }
    // Waits for open requests while the server, the client and the models are still there; the
    // base class destroys them only after this body.
    ~World() { settle(); }

    // Scripts the login route anew on each call, so one test can sign in several times with
    // different records. A failing QCOMPARE in here returns from this helper only, not from the
    // test that called it.
    void signInAs(const QJsonObject &me)
    {
        server.on("POST", "/api/v1/shop/login", 200, QJsonObject{{"token", "tok"}, {"me", me}});
        QCOMPARE(awaitTask(session.signIn("asha", "pw")), std::nullopt);
        settle();
        // Tests read requests[0] as the first request of their own, so the login must be
        // forgotten. settle() has to come first, or a late request would be recorded after the
        // clearing.
        server.requests.clear();
    }
};

// The first argument of each recorded signal, in the order of emission. Comparing the whole list
// also catches a notice too many.
QStringList texts(const QSignalSpy &shown)
{
    QStringList out;
    for (const QList<QVariant> &args : shown)
        out.append(args.at(0).toString());
    return out;
}

// Gives entries such as "GET /api/v1/shop/vehicles", in order of arrival. The query is not part of
// them; tests that care about it check request.query.
QStringList paths(const FakeServer &server)
{
    QStringList out;
    for (const FakeServer::Request &request : server.requests)
        out.append(request.method + u' ' + request.path);
    return out;
}

// Fields in `extra` replace the defaults of the same name, since insert() overwrites: passing
// {"desc", ""} gives a vehicle without a description. The label stays "MH 12 QK 4821" whatever
// `reg` is, unless `extra` changes it.
QJsonObject vehicle(const QString &reg, QJsonObject extra = {})
{
    QJsonObject v{{"reg", reg}, {"reg_label", "MH 12 QK 4821"}, {"desc", "Honda Activa"}, {"pass_on", false}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        v.insert(it.key(), it.value());
    return v;
}

// By default the number is not proven, codes can be sent by SMS and no vehicles were found for the
// number.
QJsonObject vehiclesReply(QJsonArray vehicles, bool proven = false, bool sms = true, QJsonArray found = {})
{
    return {{"vehicles", vehicles}, {"proven", proven}, {"found", found}, {"sms", sms}};
}

} // namespace

// Stands in for the browser: QDesktopServices hands it the links it would open.
class Browser : public QObject
{
    Q_OBJECT
public:
    // URL handlers are registered for the whole process, by scheme, and Qt calls the slot by its
    // name. Renaming open() or taking it out of the slots would break this without a compile
    // error.
    Browser()
    {
        for (const char *scheme : {"http", "https", "tel"})
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    // The handlers outlive this object unless they are removed, and a later openUrl() would then
    // call into a destroyed receiver.
    ~Browser() override
    {
        for (const char *scheme : {"http", "https", "tel"})
            QDesktopServices::unsetUrlHandler(scheme);
    }
    // Links in the order they were opened; an empty list shows that nothing was handed to the
    // browser.
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened.append(url); }
};

// Tests that need the models build their World first and the screen state after it, so the state
// is destroyed before the models it uses. They script a route, act, wait with QTRY_ for the answer
// to come through the event loop, then check the state and the recorded requests. A slot ending in
// _data supplies the rows for the slot of the same name.
class TestAccountFlow : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before the first test. cleanup() repeats it after each one, because some tests
    // load their own catalogue and change the language.
    void initTestCase() { initI18n(); }
    // QtTest runs this before each test and each data row, so a test that moves the clock does not
    // affect the next.
    void init() { setDateClock([] { return kToday; }); }
    // Runs after a failed test too, so the next one starts from the same language and clock. The
    // test's World and its environment are gone by now; the local TestEnv keeps the user's own
    // preferences out of reach while the language is set back.
    void cleanup()
    {
        setDateClock({});
        TestEnv env;
        setLang("en");
        initI18n();
    }

    // ---- store page text

    void plainText_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text");
        // Letter case, a closing slash and spaces on either side of the name make no difference:
        // each of the four spellings gives exactly one line break.
        QTest::newRow("line breaks in any spelling") << "a<br>b<BR/>c< br />d<Br >e" << "a\nb\nc\nd\ne";
        // Each item begins on its own line with a bullet, and attributes are dropped whether
        // quoted or not. No line break is left after the last item.
        QTest::newRow("list items with attributes")
            << "Bring:<ul><li class=\"x\">ID</li><li id=2>Bill</li></ul>" << "Bring:\n• ID\n• Bill";
        // The blank line stands between the paragraphs only; what the last closing tag adds is
        // trimmed away.
        QTest::newRow("two paragraphs") << "<p>First</p><p>Second</p>" << "First\n\nSecond";
        // The line break in the source between the two tags adds to those made by the tags, yet
        // only one blank line may remain.
        QTest::newRow("heading then paragraph, source line breaks kept") << "<h2>Hours</h2>\n<p>9 to 9</p>"
                                                                        << "Hours\n\n9 to 9";
        // Both kinds of break are limited: four tags become two line breaks, and so do four line
        // breaks from the source. The limit therefore has to be applied after the tags have been
        // turned into breaks.
        QTest::newRow("three or more breaks become two") << "a<br><br><br><br>b\n\n\n\nc" << "a\n\nb\n\nc";
        QTest::newRow("nested tags") << "<div><div><p>In <b><i>deep</i></b> water</p></div></div>" << "In deep water";
        // Only &amp;, &nbsp;, &#39; and &quot; are replaced. &lt; and &gt; stay as written, so
        // escaped markup does not turn into something that looks like a tag.
        QTest::newRow("four entities, nothing else")
            << "Tom &amp; Jerry&nbsp;&#39;s &quot;show&quot; &lt;b&gt; &copy;"
            << "Tom & Jerry 's \"show\" &lt;b&gt; &copy;";
        // Fixes the order of the replacements: &amp; goes first and turns "a&amp;nbsp;b" into
        // "a&nbsp;b", then &nbsp; becomes the space. The other way round, "&nbsp;" would be left
        // in the text.
        QTest::newRow("doubly escaped space") << "a&amp;nbsp;b" << "a b";
        QTest::newRow("other tags vanish, their text stays") << "<span style='x'>keep</span> <a href=\"u\">this</a>"
                                                             << "keep this";
        // The script tags vanish like other tags and the words between them stay. The blank line
        // before them comes from the end of the paragraph.
        QTest::newRow("a script is only text") << "<p>Hi</p><script>alert('x')</script>" << "Hi\n\nalert('x')";
        // Trimming must come after the tags are gone, or the spaces inside the paragraph would
        // remain.
        QTest::newRow("white space at both ends") << "  \n<p> x </p>\n " << "x";
        QTest::newRow("empty") << "" << "";
    }
    void plainText()
    {
        QFETCH(QString, html);
        QFETCH(QString, text);
        QCOMPARE(PageScreenState::plain(html), text);
    }

    // ---- today's date: renewals and papers

    void datesBeforeTodayHavePassedTodayHasNot()
    {
        // The comparison is strict: with the clock at 2025-03-15 the 14th has passed, but a paper
        // or plan dated the 15th still holds for the whole of that day.
        QVERIFY(isBeforeToday("2025-03-14"));
        QVERIFY(isBeforeToday("2024-12-31"));
        QVERIFY(!isBeforeToday("2025-03-15"));
        QVERIFY(!isBeforeToday("2025-03-16"));
        // Across the new year, 2025-12-31 must count as passed although its month and day are
        // greater than those of 2026-01-01. So the year has to weigh first, and the clock has to
        // be asked on each call.
        setDateClock([] { return QDate(2026, 1, 1); });
        QVERIFY(isBeforeToday("2025-12-31"));
        QVERIFY(!isBeforeToday("2026-01-01"));
    }

    // ---- the vehicle card

    void vehicleCardShowsDueDatesInOrderMarkingThoseThatPassed()
    {
        // A QJsonObject holds its keys sorted, which would put insurance first and PUC last. The
        // card is expected to bring its own order instead: service date, insurance, PUC, then the
        // distance.
        const QVariantMap card = vehicleCard(vehicle(
            "MH12", {{"schedule", QJsonObject{{"next_service_km", 12000},
                                              {"puc_till", "2025-03-16"},
                                              {"insurance_till", "2025-03-14"},
                                              {"next_service_date", "2025-03-15"}}}}));
        // Against 2025-03-15, only the insurance of the 14th is overdue; the service due on the
        // day itself is not.
        QVariantList expected{
            QVariantMap{{"text", "Service: 2025-03-15"}, {"overdue", false}},
            QVariantMap{{"text", "Insurance: 2025-03-14"}, {"overdue", true}},
            QVariantMap{{"text", "PUC (pollution) certificate: 2025-03-16"}, {"overdue", false}},
            QVariantMap{{"text", "Next service km: 12000"}, {"overdue", false}},
        };
        QCOMPARE(card.value("chips").toList(), expected);
        // A distance is never overdue, even one that sorts before any date.
        QCOMPARE(vehicleCard(vehicle("X", {{"schedule", QJsonObject{{"next_service_km", "1000"}}}}))
                     .value("chips").toList().at(0).toMap().value("overdue"), false);
        // Without a schedule there are no chips at all, rather than chips with empty dates.
        QCOMPARE(vehicleCard(vehicle("X")).value("chips").toList(), QVariantList());
    }

    void vehicleCardTextsHistoryBookingsAndShares()
    {
        // Three entries for three cases: a complete one, one from an earlier owner with empty
        // work, and one without a date whose flag and amount have the wrong form.
        const QJsonArray timeline{
            QJsonObject{{"date", "2025-01-02"}, {"kind", "service"}, {"provider_name", "Torque Auto"},
                        {"km", 18250}, {"work", "Oil change"}, {"amount", "1250"}},
            QJsonObject{{"date", "2021-06-01"}, {"kind", "purchase"}, {"provider_name", "Honda Pune"},
                        {"earlier_owner", true}, {"work", ""}},
            QJsonObject{{"kind", "repair"}, {"provider_name", "Quick Fix"}, {"earlier_owner", "true"},
                        {"amount", "a lot"}, {"link", "https://x.example/job/1"}},
        };
        const QVariantMap card = vehicleCard(vehicle(
            "MH12", {{"desc", ""},
                     {"timeline", timeline},
                     {"providers", QJsonArray{QJsonObject{{"name", "Torque Auto"}, {"book", "tel:+914412345678"}},
                                              QJsonObject{{"name", "Insurer"}, {"book", ""}}}},
                     {"shares", QJsonArray{QJsonObject{{"id", 9}, {"provider_name", "Insurer"}},
                                           QJsonObject{{"id", "S-10"}, {"provider_name", "Torque Auto"}}}},
                     {"pass_on", "true"}}));
        // An empty description falls back to a fixed, translatable title.
        QCOMPARE(card.value("title"), "Your vehicle");
        QCOMPARE(card.value("regLabel"), "MH 12 QK 4821");
        QCOMPARE(card.value("passOn"), false); // only true counts

        const QVariantList history = card.value("history").toList();
        QCOMPARE(history.size(), 3);
        // The distance comes before the work on the second line, and an amount sent as the text
        // "1250" is shown as money with its separator. A missing link becomes an empty string, so
        // the view always finds the key.
        QCOMPARE(history[0].toMap(), (QVariantMap{{"first", "2025-01-02 · Service · Torque Auto"},
                                                 {"second", "18250 km · Oil change"},
                                                 {"amount", "₹1,250"},
                                                 {"link", ""}}));
        // With no distance and empty work the second line is empty, without a stray separator. An
        // amount that was not sent stays empty.
        QCOMPARE(history[1].toMap(), (QVariantMap{{"first", "2021-06-01 · Purchase · Honda Pune · before you"},
                                                 {"second", ""},
                                                 {"amount", ""},
                                                 {"link", ""}}));
        // A missing date leaves its place empty, so the line begins with the separator. "true" as
        // text does not count as the flag, hence no "before you".
        QCOMPARE(history[2].toMap().value("first"), " · Service · Quick Fix");
        // An amount that is there but cannot be read as a number shows as ₹0, unlike a missing
        // one, which shows nothing.
        QCOMPARE(history[2].toMap().value("amount"), "₹0");
        QCOMPARE(history[2].toMap().value("link"), "https://x.example/job/1");

        // Two providers were sent but only one booking is offered: the insurer's empty "book"
        // leaves nothing to open.
        QCOMPARE(card.value("bookings").toList(),
                 (QVariantList{QVariantMap{{"text", "Book a service · Torque Auto"}, {"url", "tel:+914412345678"}}}));
        // Share ids stay as sent, to go back as they came.
        QCOMPARE(card.value("shares").toList(), (QVariantList{QVariantMap{{"id", qint64(9)}, {"name", "Insurer"}},
                                                              QVariantMap{{"id", "S-10"}, {"name", "Torque Auto"}}}));

        // Fixed texts follow the language; the record's own texts stay as they are.
        loadCatalogue(R"({"hi": {"Your vehicle": "आपका वाहन", "Service": "सर्विस", "before you": "आपसे पहले"}})");
        setLang("hi");
        // The first card holds finished strings, so a new one has to be built to see the other
        // language.
        const QVariantMap hindi = vehicleCard(vehicle("MH12", {{"desc", ""}, {"timeline", timeline}}));
        QCOMPARE(hindi.value("title"), "आपका वाहन");
        QCOMPARE(hindi.value("history").toList()[0].toMap().value("first"), "2025-01-02 · सर्विस · Torque Auto");
    }

    // ---- My Vehicles: adding

    void workshopLinksGiveTheirCode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        // The code is what follows the last slash.
        QTest::newRow("care card link") << "https://x.example/karvex/card/K7QM4XPA2D" << "K7QM4XPA2D";
        // After the last slash "job.html?id=3&code=AB12" is left, and of that only the part behind
        // "code=" counts.
        QTest::newRow("page with code query") << "https://x.example/karvex/job.html?id=3&code=AB12" << "AB12";
        QTest::newRow("bare code, spaces around") << "  K7QM4XPA2D \n" << "K7QM4XPA2D";
        // Nothing follows the slash, so the code is empty.
        // openingWithALinkAddsTheVehicleThenLoads() shows that it is still sent.
        QTest::newRow("link ending in a slash") << "https://x.example/karvex/card/" << "";
        // Cutting at the last slash leaves "job?code=Q1", which gives Q1. The "code=ZZ" before the
        // slash must play no part, so the two steps cannot be swapped freely.
        QTest::newRow("last slash first, then code=") << "code=ZZ/job?code=Q1" << "Q1";
        QTest::newRow("empty") << "" << "";
    }
    void workshopLinksGiveTheirCode()
    {
        QFETCH(QString, text);
        QFETCH(QString, code);
        QCOMPARE(VehiclesScreenState::codeFromLink(text), code);
    }

    void oneTimeCodeKeepsSixDigits_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        // Extra digits are cut from the end, so a seventh key press changes nothing.
        QTest::newRow("seven typed") << "1234567" << "123456";
        // Fewer than six digits are returned as they are, because the function also sees codes
        // that are still being typed.
        QTest::newRow("letters and dashes dropped") << "12a3-4" << "1234";
        QTest::newRow("pasted SMS") << "Your TALVOR code is 482913. It expires in 10 minutes." << "482913";
        // Simply taking the first six digits of the text would give 180011. The unbroken group of
        // six has to win over the shorter numbers before it.
        QTest::newRow("SMS with a number before the code") << "Call 1800 11 22 with code 482913" << "482913";
        // There is no unbroken group of six here, so the single pieces 48, 29 and 13 are joined.
        QTest::newRow("spaced digits") << "48 29 13" << "482913";
        // Only the digits 0 to 9 count. A Unicode digit test would let these through.
        QTest::newRow("other scripts' digits") << "४८२९१३" << "";
    }
    void oneTimeCodeKeepsSixDigits()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QCOMPARE(VehiclesScreenState::oneTimeCode(typed), kept);
    }

    void openingWithALinkAddsTheVehicleThenLoads()
    {
        World world;
        QSignalSpy notices(Notices::instance(), &Notices::shown);
        world.server.on("POST", "/api/v1/shop/vehicles/link", 200, QJsonObject{{"ok", true}});
        world.server.on("GET", "/api/v1/shop/vehicles", 200, vehiclesReply({vehicle("MH12")}));
        VehiclesScreenState state;
        // The link has to be set before start(), which reads it to decide whether to add a vehicle
        // ahead of the first load.
        state.setProperty("link", "https://x.example/karvex/card/K7QM4XPA2D");
        state.start();
        QTRY_VERIFY(state.loaded());
        // The order matters: the list is fetched after the post, so that it can already contain
        // the added vehicle.
        QCOMPARE(paths(world.server), (QStringList{"POST /api/v1/shop/vehicles/link", "GET /api/v1/shop/vehicles"}));
        // Only the code taken from the link is sent, not the link itself.
        QCOMPARE(world.server.requests[0].json(), (QJsonObject{{"code", "K7QM4XPA2D"}}));
        QCOMPARE(world.server.requests[0].header("Authorization"), "Bearer tok");
        QCOMPARE(texts(notices), QStringList{"Vehicle added."});
        QCOMPARE(state.vehicleCount(), 1);
        QCOMPARE(state.vehicles()->rowCount(), 1);

        // A refused code shows the server's message and still ends with the list.
        world.server.requests.clear();
        world.server.on("POST", "/api/v1/shop/vehicles/link", 404,
                        QJsonObject{{"error", "This link or code is not valid. Check it with your workshop."}});
        // This link ends in a slash and so yields an empty code. The client does not stop it, and
        // the refusal is worded by the server.
        state.addLink("https://x.example/karvex/card/");
        // The next check on the notice relies on the message being shown before the reload is
        // sent: the second recorded request is the sign that both have happened.
        QTRY_COMPARE(world.server.requests.size(), 2);
        QCOMPARE(world.server.requests[0].json(), (QJsonObject{{"code", ""}})); // the server decides
        QCOMPARE(texts(notices).last(), "This link or code is not valid. Check it with your workshop.");
    }

    void oneTimeCodeIsAskedForThenProvesTheNumber()
    {
        World world;
        QSignalSpy notices(Notices::instance(), &Notices::shown);
        world.server.on("GET", "/api/v1/shop/vehicles", 200, vehiclesReply({}, false, true));
        VehiclesScreenState state;
        state.start();
        QTRY_VERIFY(state.loaded());
        QVERIFY(state.sms() && !state.proven() && !state.codeSent());

        // A refused request for a code must not move the screen on to entering one: the reason is
        // shown and codeSent() stays false.
        world.server.on("POST", "/api/v1/shop/vehicles/otp", 429,
                        QJsonObject{{"error", "Too many codes were asked for. Please wait 10 minutes and try again."}});
        state.sendCode();
        QTRY_COMPARE(notices.size(), 1);
        QVERIFY(!state.codeSent());

        world.server.on("POST", "/api/v1/shop/vehicles/otp", 200, QJsonObject{{"ok", true}});
        world.server.requests.clear();
        state.sendCode();
        QTRY_VERIFY(state.codeSent());
        // Leaves time for a request that should not come; without this wait a late reload would go
        // unnoticed by the next check.
        world.settle();
        QCOMPARE(paths(world.server), QStringList{"POST /api/v1/shop/vehicles/otp"}); // no reload
        // The body is empty: the request names no mobile number.
        QCOMPARE(world.server.requests[0].json(), QJsonObject());

        // takeCode() returns the cleaned code for the field and also keeps it, since verify()
        // takes no argument and must send the same 482913.
        QCOMPARE(state.takeCode("Your code is 482913 "), "482913");
        world.server.on("POST", "/api/v1/shop/vehicles/otp/verify", 200, QJsonObject{{"ok", true}, {"proven", true}});
        const QJsonArray found{QJsonObject{{"reg", "MH12RT7319"}, {"desc", "Baleno"}, {"reg_label", "MH 12 RT 7319"},
                                           {"provider_name", "Torque Auto"}}};
        // From here on the list answers with the number proven and one vehicle found for it, which
        // verify() is to pick up by reloading.
        world.server.on("GET", "/api/v1/shop/vehicles", 200, vehiclesReply({}, true, true, found));
        world.server.requests.clear();
        state.verify();
        // The check on found() below does not wait. It holds only if proven() does not turn true
        // before the reloaded list has arrived.
        QTRY_VERIFY(state.proven());
        QCOMPARE(world.server.requests[0].json(), (QJsonObject{{"code", "482913"}}));
        QCOMPARE(texts(notices).last(), "Mobile number proven.");
        // The title joins the description and the registration label. "held" was not sent and
        // counts as false.
        QCOMPARE(state.found(), (QVariantList{QVariantMap{
                                    {"reg", "MH12RT7319"}, {"title", "Baleno MH 12 RT 7319"}, {"provider", "Torque Auto"},
                                    {"held", false}}}));
    }

    // Every card action is one post with its body, a notice only where it has one, then a reload.
    void cardActionsPostThenReload()
    {
        World world;
        QSignalSpy notices(Notices::instance(), &Notices::shown);
        world.server.on("GET", "/api/v1/shop/vehicles", 200, vehiclesReply({vehicle("MH12")}, true));
        for (const char *path : {"claim", "share", "revoke", "pass-on", "remove"})
            world.server.on("POST", QStringLiteral("/api/v1/shop/vehicles/") + path, 200, QJsonObject{{"ok", true}});
        VehiclesScreenState state;
        state.start();
        QTRY_VERIFY(state.loaded());

        // One action with the request it must cause. An empty `notice` means that no notice may
        // appear.
        struct Case
        {
            std::function<void()> act;
            QString path;
            QJsonObject body;
            QString notice;
        };
        // A share is stopped by its own id, not by the registration, and the id goes back in the
        // type it came in: 9 as a number, "S-10" as text. setPassOn() runs both ways because false
        // must be sent as well, not left out.
        const QList<Case> cases{
            {[&] { state.claim("MH12RT7319"); }, "claim", {{"reg", "MH12RT7319"}}, "Vehicle added."},
            {[&] { state.shareWith("MH12", "torque-auto"); }, "share", {{"reg", "MH12"}, {"provider", "torque-auto"}}, "Shared."},
            {[&] { state.stopSharing(9); }, "revoke", {{"id", 9}}, ""},
            {[&] { state.stopSharing("S-10"); }, "revoke", {{"id", "S-10"}}, ""},
            {[&] { state.setPassOn("MH12", true); }, "pass-on", {{"reg", "MH12"}, {"on", true}}, ""},
            {[&] { state.setPassOn("MH12", false); }, "pass-on", {{"reg", "MH12"}, {"on", false}}, ""},
            {[&] { state.remove("MH12"); }, "remove", {{"reg", "MH12"}}, ""},
        };
        for (const Case &c : cases) {
            // Both records are emptied in each round, so that requests[0] and the list of notices
            // belong to this action alone.
            world.server.requests.clear();
            notices.clear();
            c.act();
            QTRY_COMPARE(world.server.requests.size(), 2);
            // Two requests have arrived by now; settling gives a wrong third one the chance to
            // show up in the comparison.
            world.settle();
            QCOMPARE(paths(world.server),
                     (QStringList{"POST /api/v1/shop/vehicles/" + c.path, "GET /api/v1/shop/vehicles"}));
            QCOMPARE(world.server.requests[0].json(), c.body);
            QCOMPARE(texts(notices), c.notice.isEmpty() ? QStringList() : QStringList{c.notice});
        }

        // A refused action says why and still reloads; a failed reload keeps the list.
        world.server.on("POST", "/api/v1/shop/vehicles/remove", 404, QJsonObject{{"error", "Vehicle not found."}});
        // The list was loaded before, so this failure must not replace it with an error.
        world.server.on("GET", "/api/v1/shop/vehicles", 500, QJsonObject{{"error", "Something went wrong on our side."}});
        world.server.requests.clear();
        state.remove("GONE");
        QTRY_COMPARE(world.server.requests.size(), 2);
        world.settle();
        // Exactly one notice: the failed reload adds none of its own. The spy needs no clearing
        // here, since the last case in the loop shows no notice.
        QCOMPARE(texts(notices), QStringList{"Vehicle not found."});
        QVERIFY(state.loaded());
        QCOMPARE(state.vehicleCount(), 1);
    }

    void shareOffersTheBusinessesOrNoneWhenTheyCannotBeFetched()
    {
        World world;
        world.server.on("GET", "/api/v1/shop/vehicles", 200, vehiclesReply({vehicle("MH12")}));
        VehiclesScreenState state;
        QSignalSpy sheet(&state, &VehiclesScreenState::shareSheetRequested);
        state.start();
        QTRY_VERIFY(state.loaded());

        world.server.on("GET", "/api/v1/shop/vehicles/providers", 200,
                        QJsonObject{{"providers", QJsonArray{QJsonObject{{"slug", "torque-auto"}, {"name", "Torque Auto"}}}}});
        // share() first fetches the businesses and only then asks for the sheet, so the signal
        // carries the registration and the list together.
        state.share("MH12");
        QTRY_COMPARE(sheet.size(), 1);
        QCOMPARE(sheet[0].at(0).toString(), "MH12");
        QCOMPARE(sheet[0].at(1).toList(),
                 (QVariantList{QVariantMap{{"slug", "torque-auto"}, {"name", "Torque Auto"}}}));

        world.server.on("GET", "/api/v1/shop/vehicles/providers", 500, QJsonObject{{"error", "Something went wrong on our side."}});
        // When the fetch fails the sheet is still requested, with an empty list, so the tap does
        // not go unanswered.
        state.share("MH12");
        QTRY_COMPARE(sheet.size(), 2);
        QCOMPARE(sheet[1].at(1).toList(), QVariantList());

        // The vehicle left the list meanwhile: its card is gone, nothing opens.
        state.share("SOLD");
        // A signal that must not come cannot be waited for; the requests are left to finish before
        // counting again.
        world.settle();
        QCOMPARE(sheet.size(), 2);
    }

    // With no earlier list to fall back on, the server's message becomes the screen's error. Once
    // a list is there, a failed load keeps it, as cardActionsPostThenReload() checks.
    void vehiclesFirstLoadFailureShowsItsMessage()
    {
        World world;
        world.server.on("GET", "/api/v1/shop/vehicles", 401, QJsonObject{{"error", "Please sign in."}});
        VehiclesScreenState state;
        state.load();
        QTRY_COMPARE(state.error(), "Please sign in.");
        QVERIFY(!state.loaded());
    }

    // ---- Account tab

    void accountSummaryReadsTheRecord()
    {
        struct Case
        {
            QJsonObject me;
            QString details;
            bool trade;
            QString points;
        };
        // Phone and email are joined only when both hold text, so an empty phone leaves no
        // separator. Trade counts only as a JSON true, not as the text "true". Points may come as
        // a number or as text, and null or a missing field shows as "0".
        const QList<Case> cases{
            {{{"name", "Asha"}}, "", false, "0"},
            {{{"name", "Asha"}, {"phone", ""}, {"email", "a@x.in"}, {"trade", "true"}, {"points", 120}}, "a@x.in", false, "120"},
            {{{"name", "Asha"}, {"phone", "9876543210"}, {"email", "a@x.in"}, {"trade", true}, {"points", QJsonValue::Null}},
             "9876543210 · a@x.in", true, "0"},
            {{{"name", "Asha"}, {"phone", "9876543210"}, {"trade", false}, {"points", "75"}}, "9876543210", false, "75"},
        };
        World world(false);
        AccountScreenState account;
        QVERIFY(!account.signedIn());
        for (const Case &c : cases) {
            // The same screen state is used in every round: it has to follow the session rather
            // than keep what it read when it was built.
            world.signInAs(c.me);
            QVERIFY(account.signedIn());
            QCOMPARE(account.name(), "Asha");
            QCOMPARE(account.details(), c.details);
            QCOMPARE(account.trade(), c.trade);
            QCOMPARE(account.points(), c.points);
        }
        QCOMPARE(account.storeName(), "Veg Basket");
        // A record without a token is no sign-in.
        world.api.setToken(std::nullopt);
        // Only the token was taken away, so the check has to look at the token as well as the
        // record.
        QVERIFY(!account.signedIn());
    }

    void signingOutEmptiesTheCartAtOnce()
    {
        World world;
        world.cart.apply(QJsonObject{{"lines", QJsonArray{QJsonObject{{"product", QJsonObject{{"id", 1}}}, {"qty", 2}}}}});
        // count() gives the number of lines, not of pieces: one line with quantity 2 counts as 1.
        QCOMPARE(world.cart.count(), 1);
        AccountScreenState account;
        QSignalSpy redraws(&account, &AccountScreenState::changed);
        account.signOut();
        // No event has been processed since signOut(), so the cart must have been emptied within
        // the call itself. That signedIn() turns false is waited for instead.
        QCOMPARE(world.cart.count(), 0);
        QTRY_VERIFY(!account.signedIn());
        QVERIFY(!redraws.isEmpty());
        // The store's token must be gone from the session's own list too, not just from the
        // requests.
        QVERIFY(!world.session.tokens().contains("veg"));
        world.settle();
        QCOMPARE(world.server.requests.size(), 0); // the server's cart stays for the next sign-in
    }

    // "Buy again", then sign out at once: the cart asked for meanwhile answers with the old
    // account's lines, and the badge must stay empty.
    void aCartAnswerAfterSigningOutIsDropped()
    {
        World world;
        world.server.on("GET", "/api/v1/shop/cart",
                        FakeServer::Reply{200, R"({"cart":{"lines":[{"product":{"id":1},"qty":2}],"total":80}})",
                                          "application/json", 80});
        // The cart starts with one line, so that the count of 0 after signing out shows it was
        // emptied and not merely never filled.
        world.cart.apply(QJsonObject{{"lines", QJsonArray{QJsonObject{{"product", QJsonObject{{"id", 1}}}, {"qty", 1}}}}});
        world.cart.load(&world.api);
        // Signing out only once the server has the request makes sure that there is an answer on
        // its way to be dropped.
        QTRY_COMPARE(world.server.requests.size(), 1);
        world.session.signOut();
        QCOMPARE(world.cart.count(), 0); // at once, not after the secret store answers
        world.settle();
        // Some time beyond the last answer, so that a continuation running late would still be
        // caught filling the cart.
        QTest::qWait(120);
        QCOMPARE(world.cart.count(), 0);
        QVERIFY(!world.session.signedIn());
    }

    void languageChoiceSwitchesOnlyForAnotherLanguage()
    {
        World world(false);
        AccountScreenState account;
        QCOMPARE(account.languages().size(), appLanguages().size());
        QCOMPARE(account.languages().at(5).toMap().value("name"), "தமிழ்");
        QCOMPARE(account.languageIndex(), 0);
        QSignalSpy switches(LanguageNotifier::instance(), &LanguageNotifier::changed);
        // Index 0 is the language already in use, so nothing is switched and the views are not
        // told to redraw.
        account.chooseLanguage(0);
        QCOMPARE(switches.size(), 0);
        account.chooseLanguage(5);
        QCOMPARE(appLang(), "ta");
        QCOMPARE(account.languageIndex(), 5);
        // The choice is also stored, not just applied to the running app.
        QCOMPARE(Preferences::text("app_lang"), std::optional<QString>("ta"));
        // An index beyond the list is ignored and leaves the language as it was.
        account.chooseLanguage(99);
        QCOMPARE(appLang(), "ta");
    }

    // ---- subscriptions

    void subscriptionsShowPriceCycleStateAndRenewal()
    {
        World world;
        // The records mix the forms a field can take: ids and prices as numbers or text, "auto" as
        // the text "true", a price that is no number, and an entry that is no record. That last
        // one is left out, hence three rows.
        const QJsonArray list{
            QJsonObject{{"id", 1}, {"plan", "Milk daily"}, {"price", 499}, {"cycle", "month"}, {"status", "active"},
                        {"auto", true}, {"renew", "2025-03-15"}},
            QJsonObject{{"id", "2"}, {"plan", "Veg box"}, {"price", "199.5"}, {"cycle", "week"}, {"status", "active"},
                        {"auto", "true"}, {"renew", "2025-03-14"}},
            QJsonObject{{"id", 3}, {"plan", "Old plan"}, {"price", "n/a"}, {"cycle", "year"}, {"status", "cancelled"}},
            "not a record",
        };
        world.server.on("GET", "/api/v1/shop/subscriptions", 200, QJsonObject{{"subscriptions", list}});
        SubscriptionsScreenState subs;
        subs.load();
        QTRY_VERIFY(subs.loaded());
        QCOMPARE(subs.count(), 3);
        const QVariantList rows = subs.rowList();
        // A numeric id becomes text, ready to be put into a path. The plan renews today, which is
        // not yet past, so it can be cancelled but offers no renewal.
        QCOMPARE(rows[0].toMap(), (QVariantMap{{"key", "1"}, {"id", "1"}, {"plan", "Milk daily"},
                                              {"line", "₹499 / month · active · ⚡ Auto-pay"},
                                              {"renewal", "Renews 2025-03-15"}, {"expired", false},
                                              {"showsRenew", false}, {"showsCancel", true}}));
        // Paise appear only when there are some: "199.5" gives ₹199.50 while 499 gives ₹499.
        // Auto-pay is missing because "true" as text does not count.
        QCOMPARE(rows[1].toMap().value("line"), "₹199.50 / week · active");
        // The 14th is the day before the test's today, so the wording changes to expired and the
        // renewal is offered.
        QCOMPARE(rows[1].toMap().value("renewal"), "Expired 2025-03-14");
        QCOMPARE(rows[1].toMap().value("expired"), true);
        QCOMPARE(rows[1].toMap().value("showsRenew"), true);
        // An unreadable price shows as ₹0. A cancelled plan without a renewal date offers neither
        // button.
        QCOMPARE(rows[2].toMap().value("line"), "₹0 / year · cancelled");
        QCOMPARE(rows[2].toMap().value("renewal"), "");
        QCOMPARE(rows[2].toMap().value("showsRenew"), false);
        QCOMPARE(rows[2].toMap().value("showsCancel"), false);
        QCOMPARE(subs.rows()->rowCount(), 3);

        // The server's words go through the catalogue too.
        loadCatalogue(R"({"hi": {"month": "महीना", "active": "सक्रिय", "Auto-pay": "ऑटो-पे"}})");
        setLang("hi");
        // The rows follow the new language without another load from the server.
        QCOMPARE(subs.rowList()[0].toMap().value("line"), "₹499 / महीना · सक्रिय · ⚡ ऑटो-पे");
    }

    void subscriptionsLoadFailures()
    {
        World world;
        SubscriptionsScreenState subs;
        // A 200 whose list is not an array counts as a failed load, not as an empty list;
        // otherwise the customer would be told there are no subscriptions.
        world.server.on("GET", "/api/v1/shop/subscriptions", 200, QJsonObject{{"subscriptions", "none"}});
        // doLoad() is awaited directly, so its result can be checked on the next line without
        // polling.
        awaitTask(subs.doLoad());
        QCOMPARE(subs.error(), kUnreachable);
        QVERIFY(!subs.loaded());

        // An empty array, on the other hand, is a proper answer: loaded, with nothing in it.
        world.server.on("GET", "/api/v1/shop/subscriptions", 200, QJsonObject{{"subscriptions", QJsonArray{}}});
        awaitTask(subs.doLoad());
        QVERIFY(subs.loaded());
        QCOMPARE(subs.count(), 0);
        world.server.on("GET", "/api/v1/shop/subscriptions", 401, QJsonObject{{"error", "Please sign in."}});
        awaitTask(subs.doLoad());
        QVERIFY(subs.loaded()); // the list stays
    }

    void cancelPostsThenReloadsAndRenewHandsOverToCheckout()
    {
        World world;
        Browser browser;
        QSignalSpy notices(Notices::instance(), &Notices::shown);
        world.server.on("GET", "/api/v1/shop/subscriptions", 200, QJsonObject{{"subscriptions", QJsonArray{}}});
        world.server.on("POST", "/api/v1/shop/subscriptions/7/cancel", 200, QJsonObject{{"ok", true}});
        SubscriptionsScreenState subs;
        // Nothing was loaded before: cancel() needs only the id, which becomes part of the path.
        subs.cancel("7");
        QTRY_COMPARE(world.server.requests.size(), 2);
        QCOMPARE(paths(world.server),
                 (QStringList{"POST /api/v1/shop/subscriptions/7/cancel", "GET /api/v1/shop/subscriptions"}));
        QCOMPARE(world.server.requests[0].json(), QJsonObject());

        world.server.requests.clear();
        // A refused cancellation shows the reason and stops there, unlike the vehicle actions,
        // which reload after a refusal too.
        world.server.on("POST", "/api/v1/shop/subscriptions/7/cancel", 404, QJsonObject{{"error", "Subscription not found."}});
        subs.cancel("7");
        QTRY_COMPARE(notices.size(), 1);
        world.settle();
        QCOMPARE(texts(notices), QStringList{"Subscription not found."});
        QCOMPARE(world.server.requests.size(), 1); // no reload

        world.server.requests.clear();
        // With "auto" true there is nothing to pay, so a notice is enough and no checkout link is
        // asked for.
        world.server.on("POST", "/api/v1/shop/subscriptions/7/renew", 200, QJsonObject{{"ok", true}, {"auto", true}});
        subs.renew("7");
        // The spy is not cleared in this test, so its sizes add up: one notice from the refused
        // cancellation, the second from this renewal.
        QTRY_COMPARE(notices.size(), 2);
        world.settle();
        QCOMPARE(texts(notices).last(), "This plan renews automatically");
        QCOMPARE(paths(world.server), QStringList{"POST /api/v1/shop/subscriptions/7/renew"});

        world.server.requests.clear();
        // With "auto" false the customer has to pay: the app asks for a web link to the checkout
        // page and opens the address it is given.
        world.server.on("POST", "/api/v1/shop/subscriptions/7/renew", 200, QJsonObject{{"ok", true}, {"auto", false}});
        world.server.on("POST", "/api/v1/shop/web-link", 200, QJsonObject{{"url", "https://veg.example/checkout?t=1"}});
        subs.renew("7");
        QTRY_COMPARE(browser.opened.size(), 1);
        QCOMPARE(browser.opened[0], QUrl("https://veg.example/checkout?t=1"));
        QCOMPARE(world.server.requestsTo("/api/v1/shop/web-link")[0].json(), (QJsonObject{{"to", "/shop/checkout"}}));
        // Still the two notices from before: handing over to the browser is not announced.
        QCOMPARE(notices.size(), 2);
    }

    // ---- store pages

    void pagesLoadForTheStoreAndOpenAPage()
    {
        World world;
        Browser browser;
        world.server.on("GET", "/api/v1/shop/pages", 200,
                        QJsonObject{{"pages", QJsonArray{QJsonObject{{"slug", "about"}, {"title", "About us"}},
                                                         QJsonObject{{"slug", 7}, {"title", "Delivery"}}}},
                                    {"prospectus", ""},
                                    {"help", QJsonArray{QJsonObject{{"title", "Pay by UPI"}, {"steps", QJsonArray{"Scan", "Pay"}}}}}});
        PagesScreenState pages;
        // The address is filled in from the signed-in account before anything is loaded.
        QCOMPARE(pages.property("email").toString(), "asha@example.in");
        pages.load();
        QTRY_VERIFY(pages.loaded());
        QCOMPARE(world.server.requests[0].query, (QList<QPair<QString, QString>>{{"store", "veg"}}));
        // A numeric slug becomes text, as the page screen will need it for its path.
        QCOMPARE(pages.pages(), (QVariantList{QVariantMap{{"slug", "about"}, {"title", "About us"}},
                                              QVariantMap{{"slug", "7"}, {"title", "Delivery"}}}));
        QVERIFY(!pages.hasProspectus());
        // A help entry without a summary gets an empty one, and each step receives its bullet here
        // rather than in the view.
        QCOMPARE(pages.help(), (QVariantList{QVariantMap{{"title", "Pay by UPI"}, {"summary", ""},
                                                         {"steps", QStringList{"• Scan", "• Pay"}}}}));
        // With an empty prospectus this call does nothing, even if it is made.
        pages.openProspectus();
        QCOMPARE(browser.opened.size(), 0);

        QSignalSpy pushes(Navigator::instance(), &Navigator::pushRequested);
        // The index refers to the list above, so 1 is the delivery page. No stack exists in this
        // test; only the request to push is checked, and its keys must match the properties
        // PageScreenState is given in onePageIsFetchedAsPlainTextOrNotFound().
        pages.openPage(1);
        QCOMPARE(pushes.size(), 1);
        QCOMPARE(pushes[0].at(0).toString(), "PageScreen");
        QCOMPARE(pushes[0].at(1).toMap(), (QVariantMap{{"pageSlug", "7"}, {"pageTitle", "Delivery"}}));
    }

    void prospectusOpensOnlyAServerPath()
    {
        World world;
        Browser browser;
        PagesScreenState pages;
        // The path is appended to the server's base address. With "@evil.example/x" the server's
        // own address would become the user part of the URL and evil.example its host, so this one
        // must not be opened.
        for (const QString &path : {QStringLiteral("/store/veg/prospectus.pdf"), QStringLiteral("@evil.example/x")}) {
            world.server.on("GET", "/api/v1/shop/pages", 200,
                            QJsonObject{{"pages", QJsonArray{}}, {"prospectus", path}, {"help", QJsonArray{}}});
            awaitTask(pages.doLoad("veg"));
            QVERIFY(pages.hasProspectus());
            pages.openProspectus();
        }
        // Checked after both rounds: two prospectuses were offered, but only the one beginning
        // with a slash reached the browser.
        QCOMPARE(browser.opened, (QList<QUrl>{QUrl(world.server.base() + "/store/veg/prospectus.pdf")}));
    }

    void newsletterSendsTheTrimmedAddressAndSaysHowItWent()
    {
        // Signed out but with a store chosen, which is enough to subscribe.
        World world(false);
        QSignalSpy notices(Notices::instance(), &Notices::shown);
        PagesScreenState pages;
        QCOMPARE(pages.property("email").toString(), ""); // signed out: nothing to offer
        world.server.on("POST", "/api/v1/shop/newsletter", 422, QJsonObject{{"error", "Please enter your email address."}});
        // The empty address is sent all the same, and the server's answer supplies the message.
        pages.subscribe();
        QTRY_COMPARE(notices.size(), 1);
        QCOMPARE(texts(notices), QStringList{"Please enter your email address."});

        world.server.on("POST", "/api/v1/shop/newsletter", 200, QJsonObject{{"ok", true}, {"already", false}});
        pages.setProperty("email", "  asha@example.in ");
        pages.subscribe();
        QTRY_COMPARE(notices.size(), 2);
        QCOMPARE(texts(notices).last(), "Subscribed! Watch your inbox for offers.");
        // The refused attempt is in the list too, so the last request is the one to check. The
        // spaces must be gone from the body, while the store travels in the query.
        const FakeServer::Request sent = world.server.requestsTo("/api/v1/shop/newsletter").last();
        QCOMPARE(sent.json(), (QJsonObject{{"email", "asha@example.in"}}));
        QCOMPARE(sent.query, (QList<QPair<QString, QString>>{{"store", "veg"}}));
    }

    void onePageIsFetchedAsPlainTextOrNotFound()
    {
        World world;
        world.server.on("GET", "/api/v1/shop/page/about", 200,
                        QJsonObject{{"slug", "about"}, {"title", "About us"}, {"html", "<h1>Us</h1><p>Since 1990 &amp; on</p>"}});
        PageScreenState page;
        page.setProperty("pageSlug", "about");
        page.setProperty("pageTitle", "About us");
        // Loading already counts as true before load() is called, so a newly opened page does not
        // pass for an empty or failed one.
        QVERIFY(page.loading());
        page.load();
        QTRY_VERIFY(!page.loading());
        // The fetched HTML goes through the same conversion as in plainText(): the heading's end
        // gives the blank line and &amp; becomes "&".
        QCOMPARE(page.text(), "Us\n\nSince 1990 & on");
        QCOMPARE(world.server.requests[0].query, (QList<QPair<QString, QString>>{{"store", "veg"}}));

        // A failed reload (F5) leaves the page that is shown.
        world.server.on("GET", "/api/v1/shop/page/about", 500, QJsonObject{{"error", "Server error"}});
        page.load();
        // The requests were not cleared, so the reload is the second one. settle() then lets the
        // failure reach the page before it is checked.
        QTRY_COMPARE(world.server.requests.size(), 2);
        world.settle();
        QVERIFY(!page.failed());
        QCOMPARE(page.text(), "Us\n\nSince 1990 & on");

        // Whatever the slug holds, it stays one segment of the path.
        world.server.requests.clear();
        PageScreenState odd;
        odd.setProperty("pageSlug", "../cart?x=1");
        odd.load();
        // No route is scripted for this slug, and with no earlier text to keep, the failure shows,
        // unlike in the reload above.
        QTRY_VERIFY(odd.failed());
        // (The fake server shows the path decoded; the "?" arrived inside the path, not as a query.)
        QCOMPARE(world.server.requests[0].rawQuery, "store=veg");
        QCOMPARE(world.server.requests[0].path, "/api/v1/shop/page/../cart?x=1");
    }
};

// The classes with Q_OBJECT are defined in this .cpp, so the code moc generates for them has to be
// included after their definitions.
QTEST_MAIN(TestAccountFlow)
#include "test_account_flow.moc"
