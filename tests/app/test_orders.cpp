// The orders list, the order page, tracking and returns against the in-process fake server: what
// they ask, what they show, and what they do with answers that come late.
#include "await_task.h"
#include "i18n/i18n.h"
#include "link/velk_hookup.h"
#include "screens/home_shell.h"
#include "screens/navigator.h"
#include "screens/order_status.h"
#include "screens/orders_screen.h"
#include "screens/photo_picker.h"
#include "screens/return_screen.h"
#include "screens/track_screen.h"
#include "shop_world.h"
#include "widgets/notices.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <memory>

namespace {

// The screens use this text for more than a lost connection. The tests below also expect it for an
// answer of the wrong shape and for a photo file that is gone when the form is sent. The
// comparison is exact, including the long dash.
const QString kUnreachable = QStringLiteral("Could not reach TALVOR — check your internet connection.");
// The colours are written with full alpha because they are compared with QColor::rgba(), which
// includes the alpha byte.
constexpr QRgb kGreen = 0xFF2BF0A0;
constexpr QRgb kAmber = 0xFFFFB23F;
constexpr QRgb kViolet = 0xFFA78BFA;
constexpr QRgb kRed = 0xFFFF4D6D;

// The common ground of these tests: a shop world with the store "veg" already open, signed out
// until signIn() is called. Tests declare it before the screens they build, so the screens are
// destroyed first and the server and session outlive them.
struct World : ShopWorld
{
    World() { awaitTask(session.openStore(QJsonObject{{"slug", "veg"}, {"name", "Veg Basket"}})); }
    // This body runs before the members of ShopWorld are destroyed, so work still under way can
    // settle while the server and the session exist.
    ~World() { settle(); }

    // Registers the login answer first and then signs in; no value from the task means no error.
    // Calling it with another id or token gives a different account, and the token is what the
    // Authorization header is later compared with.
    void signIn(int accountId = 1, const QString &token = QStringLiteral("tok"))
    {
        server.on("POST", "/api/v1/shop/login", 200,
                  QJsonObject{{"token", token}, {"me", QJsonObject{{"id", accountId}, {"name", "Asha"}}}});
        QCOMPARE(awaitTask(session.signIn("asha", "pw")), std::nullopt);
        // The log is emptied so that tests count only what their screens ask for, without the
        // requests made while signing in.
        server.requests.clear();
    }
};

// A delayed or malformed answer has to be given as a FakeServer::Reply, which takes its body as
// bytes, so JSON for such an answer goes through here.
QByteArray jsonBytes(const QJsonObject &object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

// One row of the orders list as the server sends it. The count covers the order's items including
// the one named in "first", so 3 shows as "Atta +2". The time is 18:45 in UTC, which is 00:15 on
// the next day in India, so a missing time zone change shows up in the date as well.
QJsonObject summary(const QString &number, const QString &step)
{
    return {{"order_no", number}, {"total", 499}, {"step", step}, {"at", "2024-03-05T18:45:00Z"}, {"first", "Atta"},
            {"count", 3}};
}

// A complete order to which a test applies its changes. A change replaces a whole top-level value
// and does not merge into it: giving "times" drops both default times. Some numbers are texts on
// purpose, such as the quantity "0.250" and the price "600", since the page has to read both
// forms. The sums agree: 80 + 150 + 30 = 260.
QJsonObject order(QJsonObject changes = {})
{
    QJsonObject o{{"order_no", "AF100004"},
                  {"step", "packed"},
                  {"times", QJsonObject{{"placed", "2024-03-05T04:00:00Z"}, {"packed", "2024-03-05T04:45:00Z"}}},
                  {"code", QJsonValue::Null},
                  {"rider", QJsonValue::Null},
                  {"courier", QJsonValue::Null},
                  {"pay_link", ""},
                  {"count", 2},
                  {"items", QJsonArray{QJsonObject{{"item_id", 1}, {"name", "Atta"}, {"qty", 2}, {"price", 40}, {"total", 80}},
                                       QJsonObject{{"item_id", 2}, {"name", "Ghee"}, {"qty", "0.250"}, {"price", "600"},
                                                   {"total", 150}}}},
                  {"shipping", 30},
                  {"discount", 0},
                  {"total", 260},
                  {"paid", false},
                  {"pay", "cod"},
                  {"returns", QJsonArray{}},
                  {"address", "12 MG Road, Pune"},
                  {"pickup", false},
                  {"can_cancel", true},
                  {"cancel_now", false},
                  {"cancel_requested", false},
                  {"can_return", false}};
    for (auto it = changes.begin(); it != changes.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// Answers the order's address with the given object and brings a page to its loaded state. The
// number must be set before load(), as it forms the path. The call leaves one GET in the log,
// which is why later counts for this path start at 1. The page is returned in a unique_ptr so that
// a test can destroy it while an answer is on its way.
std::unique_ptr<OrderScreenState> loadedOrder(World &world, const QJsonObject &o)
{
    world.server.on("GET", "/api/v1/shop/orders/AF100004", 200, QJsonObject{{"order", o}});
    auto state = std::make_unique<OrderScreenState>();
    state->setNumber("AF100004");
    state->load();
    world.settle();
    return state;
}

// Reduces timeline rows to their "done" flags, so that a whole timeline is compared in one check
// and a failure names the first row that differs.
QStringList marks(const QVariantList &rows)
{
    QStringList out;
    for (const QVariant &row : rows)
        out.append(row.toMap().value("done").toBool() ? "done" : "open");
    return out;
}

// The parts of a multipart/form-data body: name, file name (empty for a field), bytes.
struct Part
{
    QString name, filename;
    QByteArray data;
};

// Splits a recorded request body into its parts, so that tests see what really went over the wire.
// The boundary is read from the Content-Type header, quoted or not. A request without one gives an
// empty list, which then fails the caller's check on the number of parts.
QList<Part> multipart(const FakeServer::Request &request)
{
    const QRegularExpression boundaryPattern(QStringLiteral("boundary=\"?([^\";]+)\"?"));
    const QString boundary = boundaryPattern.match(QString::fromLatin1(request.header("Content-Type"))).captured(1);
    QList<Part> parts;
    if (boundary.isEmpty())
        return parts;
    const QByteArray delimiter = "--" + boundary.toLatin1();
    QList<QByteArray> chunks;
    qsizetype at = request.body.indexOf(delimiter);
    while (at >= 0) {
        // A part lies between two delimiters, so the loop ends when no further one is found. The
        // closing delimiter ends the last part and starts none.
        const qsizetype next = request.body.indexOf(delimiter, at + delimiter.size());
        if (next < 0)
            break;
        // With a delimiter of 10 bytes at 0 and the next at 50, this takes 36 bytes from position
        // 12. It leaves out the line break after the first delimiter, at 10 and 11, and the one
        // before the next, at 48 and 49. Photo bytes would otherwise come out two too long.
        chunks.append(request.body.mid(at + delimiter.size() + 2, next - at - delimiter.size() - 4)); // CRLFs
        at = next;
    }
    const QRegularExpression name(QStringLiteral("name=\"([^\"]*)\""));
    const QRegularExpression filename(QStringLiteral("filename=\"([^\"]*)\""));
    for (const QByteArray &chunk : chunks) {
        // The first blank line ends the part's headers. Later ones belong to the content, which
        // stays a byte array and is not decoded, so binary photos can be compared exactly.
        const qsizetype split = chunk.indexOf("\r\n\r\n");
        const QString head = QString::fromUtf8(chunk.left(split));
        // The header is cut before "filename=" because the pattern for name="..." would also match
        // inside that word.
        const QString disposition = head.section(QStringLiteral("filename="), 0, 0);
        parts.append({name.match(disposition).captured(1), filename.match(head).captured(1), chunk.mid(split + 4)});
    }
    return parts;
}

// The answer that says what can be returned: one of item 12 and two of item 15, the latter with
// its quantity as text. The end of the period is 04:00 in UTC, shown as 09:30 in India. As with
// order(), a change replaces a whole top-level value.
QJsonObject terms(QJsonObject changes = {})
{
    QJsonObject t{{"eligible", true},
                  {"until", "2024-03-12T04:00:00Z"},
                  {"why", QJsonValue::Null},
                  {"items", QJsonArray{QJsonObject{{"item_id", 12}, {"name", "Atta"}, {"qty", 1}},
                                       QJsonObject{{"item_id", 15}, {"name", "Ghee"}, {"qty", "2"}}}}};
    for (auto it = changes.begin(); it != changes.end(); ++it)
        t.insert(it.key(), it.value());
    return t;
}

// Brings a return screen to the point where its terms are loaded. The terms are read with GET from
// the same path that the form is later posted to, and requestsTo() counts both. In the tests below
// one request to this path therefore means that nothing was sent, and two mean that one form went
// out.
std::unique_ptr<ReturnScreenState> loadedReturn(World &world, const QJsonObject &reply = terms())
{
    world.server.on("GET", "/api/v1/shop/orders/AF100004/return", 200, reply);
    auto state = std::make_unique<ReturnScreenState>();
    state->setNumber("AF100004");
    state->load();
    world.settle();
    return state;
}

QVariantMap itemOf(const ReturnScreenState &state, qint64 id)
{
    for (const QVariant &item : state.items())
        if (item.toMap().value("id").toLongLong() == id)
            return item.toMap();
    // An unknown id gives an empty map, whose values read as an empty text, 0 or false. A check
    // that expects one of these would also pass for an item that is not there.
    return {};
}

// A picker that hands out what the test queued: a file, or none for a cancelled dialog.
struct FakePicker
{
    std::deque<std::optional<UploadFile>> queue;
    QList<bool> asked; // fromCamera of each call
    // Puts itself in place of the global photo picker for as long as it lives. The stored function
    // holds this pointer, so the object must outlive the last call made through it; the destructor
    // puts the real picker back. The lambda is a plain function that hands on the task of
    // answer(). Were it a coroutine itself, its capture would be lost once the lambda was
    // replaced.
    FakePicker()
    {
        pickReturnPhoto = [this](bool fromCamera) -> QCoro::Task<std::optional<UploadFile>> {
            return answer(fromCamera);
        };
    }
    ~FakePicker() { pickReturnPhoto = pick; }
    // Notes what was asked for and hands out the queue's front. An empty queue answers like a
    // cancelled dialog, so a call the test did not plan for adds no photo but can still be seen in
    // "asked".
    QCoro::Task<std::optional<UploadFile>> answer(bool fromCamera)
    {
        asked.append(fromCamera);
        std::optional<UploadFile> next;
        if (!queue.empty()) {
            next = queue.front();
            queue.pop_front();
        }
        co_return next;
    }
};

} // namespace

// QTest columns keep their values in a QVariant, which needs these types declared before the data
// functions use them.
Q_DECLARE_METATYPE(FakeServer::Reply)
Q_DECLARE_METATYPE(QList<ReturnLine>)

class TestOrders : public QObject
{
    Q_OBJECT

private slots:
    // Loads the shipped catalogue once for all tests. The checks that switch to Hindi need real
    // translations to compare with.
    void initTestCase() { initI18n(); }

    // ---- vocabulary ----

    void words_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QRgb>("colour");
        QTest::newRow("placed") << "placed" << "Placed" << kAmber;
        QTest::newRow("packed") << "packed" << "Packed" << kAmber;
        QTest::newRow("on the way") << "on_the_way" << "On the way" << kViolet;
        QTest::newRow("delivered") << "delivered" << "Delivered" << kGreen;
        QTest::newRow("cancelled") << "cancelled" << "Cancelled" << kRed;
        QTest::newRow("returned") << "returned" << "Returned" << kRed;
        QTest::newRow("refunded") << "refunded" << "Refunded" << kRed;
        // A step without a label here is shown as the server wrote it, in amber like an order
        // under way, so a new step on the server does not leave the row empty.
        QTest::newRow("unknown, as it came") << "lost_in_transit" << "lost_in_transit" << kAmber;
    }
    void words()
    {
        QFETCH(QString, step);
        QFETCH(QString, label);
        QFETCH(QRgb, colour);
        QCOMPARE(stepLabel(step), label);
        QCOMPARE(stepColour(step).rgba(), colour);
    }

    void returnWords()
    {
        QCOMPARE(returnLabel("requested"), "Asked — waiting for the store");
        QCOMPARE(returnLabel("item_received"), "Received by the store");
        QCOMPARE(returnLabel("rejected"), "Not accepted");
        QCOMPARE(returnLabel("on_hold"), "on_hold");
        setLang("hi");
        QCOMPARE(returnLabel("approved"), t("Approved"));
        // t() returns its input when it finds nothing, so equality with t() alone would also hold
        // without a translation. This check rules that out.
        QVERIFY(returnLabel("approved") != "Approved");
        QCOMPARE(stepLabel("weird"), "weird");
        // The language is global and most later tests compare English texts, so it is put back by
        // hand.
        setLang("en");
    }

    void whenTexts_data()
    {
        QTest::addColumn<QJsonValue>("time");
        QTest::addColumn<QString>("text");
        // 18:45 and 5:30 make 24:15, so both the day and the hour change.
        QTest::newRow("past midnight in India") << QJsonValue("2024-03-05T18:45:00Z") << "06-03-2024 00:15";
        QTest::newRow("leading zeros") << QJsonValue("2024-01-02T00:01:00Z") << "02-01-2024 05:31";
        // The offset in the text counts: this is already Indian time and must not be moved by
        // another 5:30.
        QTest::newRow("with an offset") << QJsonValue("2024-03-05T10:15:00+05:30") << "05-03-2024 10:15";
        QTest::newRow("space for T") << QJsonValue("2024-03-05 04:45:00Z") << "05-03-2024 10:15";
        QTest::newRow("empty") << QJsonValue("") << "";
        QTest::newRow("unreadable") << QJsonValue("soon") << "";
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << "";
        // A JSON number is not taken as a time; like the other unreadable values it gives an empty
        // text and not an invented date.
        QTest::newRow("a number") << QJsonValue(1709664300) << "";
    }
    void whenTexts()
    {
        QFETCH(QJsonValue, time);
        QFETCH(QString, text);
        QCOMPARE(when(time), text);
    }

    void trackingDays()
    {
        QCOMPARE(istDay("2024-05-01T10:30:00Z"), "2024-05-01");
        // Late evening in UTC is already the next day in India.
        QCOMPARE(istDay("2024-05-01T20:00:00Z"), "2024-05-02");
        QCOMPARE(istDay("2024-05-01"), "2024-05-01");
        QCOMPARE(istDay("2024-05-01T23:30:00"), "2024-05-01"); // no zone: no change of zone
        QCOMPARE(istDay("2024-05-01T23:30:00+05:30"), "2024-05-01");
        // Unlike when(), which gives an empty text for something unreadable, istDay() keeps what
        // stands before the "T".
        QCOMPARE(istDay("garbageTmore"), "garbage");
    }

    // ---- orders list ----

    void summaryRows_data()
    {
        QTest::addColumn<QJsonObject>("summary");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QRgb>("colour");
        const QJsonObject base = summary("AF1", "on_the_way");
        // Each variant starts as a copy of the base row and differs from it in what its name says.
        // Copies of a QJsonObject are independent, so the base stays as it was for the next one.
        QJsonObject one = base;
        one.insert("count", 1);
        QJsonObject noCount = base;
        noCount.remove("count");
        QJsonObject noFirst = base;
        noFirst.insert("first", "");
        QJsonObject noDate = base;
        noDate.insert("at", "");
        noDate.insert("step", "refunded");
        QJsonObject numbers = base;
        numbers.insert("order_no", 1001);
        numbers.insert("total", "1234.5");
        numbers.insert("step", "mislaid");
        QJsonObject noStep = base;
        noStep.remove("step");
        QTest::newRow("three items") << base << "AF1 · ₹499" << "On the way · 06-03-2024 00:15 · Atta +2" << kViolet;
        QTest::newRow("one item") << one << "AF1 · ₹499" << "On the way · 06-03-2024 00:15 · Atta" << kViolet;
        // Without a count the row must not claim further items, so "+2" is left out just as for a
        // single item.
        QTest::newRow("count missing") << noCount << "AF1 · ₹499" << "On the way · 06-03-2024 00:15 · Atta" << kViolet;
        QTest::newRow("no first item") << noFirst << "AF1 · ₹499" << "On the way · 06-03-2024 00:15" << kViolet;
        // The date keeps its place even when it is empty, which leaves two separators in a row. A
        // first item or a step that is not there is dropped together with its separator, as the
        // rows around this one show.
        QTest::newRow("no date, parts kept") << noDate << "AF1 · ₹499" << "Refunded ·  · Atta +2" << kRed;
        QTest::newRow("numbers as they come") << numbers << "1001 · ₹1,234.50" << "mislaid · 06-03-2024 00:15 · Atta +2"
                                              << kAmber;
        // No step gives no label and no leading separator, and the colour falls back to the amber
        // used for unknown steps.
        QTest::newRow("no step") << noStep << "AF1 · ₹499" << "06-03-2024 00:15 · Atta +2" << kAmber;
    }
    void summaryRows()
    {
        QFETCH(QJsonObject, summary);
        QFETCH(QRgb, colour);
        // row() is called without a screen object, so these cases need no account and no server.
        const QVariantMap row = OrdersScreenState::row(summary);
        QTEST(row.value("title").toString(), "title");
        QTEST(row.value("subtitle").toString(), "subtitle");
        QCOMPARE(row.value("colour").value<QColor>().rgba(), colour);
    }

    void listLoadsForTheSignedInAccountOnly()
    {
        World world;
        world.server.on("GET", "/api/v1/shop/orders", 200,
                        QJsonObject{{"orders", QJsonArray{summary("AF2", "placed"), summary("AF1", "delivered")}}});
        // The screen is built while signed out and must ask for nothing. It stays alive through
        // the sign-in, which has to start the loading without a call from here.
        OrdersScreenState state;
        world.settle();
        QVERIFY(!state.signedIn());
        QVERIFY(world.server.requestsTo("/api/v1/shop/orders").isEmpty());

        world.signIn();
        QVERIFY(!state.hasOrders()); // progress until the answer
        world.settle();
        const auto requests = world.server.requestsTo("/api/v1/shop/orders");
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.at(0).method, "GET");
        // The list is asked for the account as a whole: no store goes along in the query, unlike
        // the tracking request further down.
        QCOMPARE(requests.at(0).rawQuery, "");
        QCOMPARE(requests.at(0).header("Authorization"), "Bearer tok");
        QCOMPARE(state.orders().size(), 2);
        QCOMPARE(state.orders().at(0).toMap().value("number").toString(), "AF2");

        // Session changes that keep the account do not load again; F5 or the tab does.
        world.session.storeInfo(QJsonObject{{"name", "Veg Basket"}});
        world.settle();
        QCOMPARE(world.server.requestsTo("/api/v1/shop/orders").size(), 1);

        // Signing out shows the sign-in text at once and forgets the list.
        QSignalSpy changed(&state, &ScreenState::changed);
        awaitTask(world.session.signOut());
        QVERIFY(!changed.isEmpty());
        QVERIFY(!state.signedIn());
        QVERIFY(!state.hasOrders());
        // load() itself has to check for an account. Called while signed out, it must leave the
        // count of requests at 1.
        state.load();
        world.settle();
        QCOMPARE(world.server.requestsTo("/api/v1/shop/orders").size(), 1);
    }

    void failuresKeepWhatWasShown()
    {
        World world;
        world.signIn();
        // An answer with an error status can still carry words in JSON, and those are what the
        // screen shows.
        world.server.on("GET", "/api/v1/shop/orders", 500, QJsonObject{{"error", "Please sign in."}});
        OrdersScreenState state;
        world.settle();
        QVERIFY(!state.hasOrders());
        QCOMPARE(state.error(), "Please sign in.");
        // The error is translated when it is read, not when it is stored, so it follows a change
        // of language without another request.
        setLang("hi");
        QCOMPARE(state.error(), t("Please sign in."));
        setLang("en");

        // Registering the same method and path again replaces the earlier answer. The tests use
        // this to change what the server says between two loads. A good answer also has to clear
        // the old error.
        world.server.on("GET", "/api/v1/shop/orders", 200, QJsonObject{{"orders", QJsonArray{summary("AF1", "placed")}}});
        state.load();
        world.settle();
        QCOMPARE(state.error(), "");
        QCOMPARE(state.orders().size(), 1);

        // A failed refresh changes nothing that is seen.
        world.server.on("GET", "/api/v1/shop/orders", FakeServer::Reply{502, "<html>", "text/html"});
        state.load();
        world.settle();
        // The 502 came with HTML in place of JSON. Neither the status nor the unreadable body may
        // empty a list that is already on the screen.
        QCOMPARE(state.orders().size(), 1);
        QVERIFY(state.hasOrders());
    }

    void unreachableServer()
    {
        World world;
        world.signIn();
        // A second Api with the same network client but an address where the test runs no server.
        // It is made the current one before the screen is built, because the screen loads as soon
        // as it exists with an account signed in.
        Api offline(&world.client, "http://127.0.0.1:1");
        offline.setToken("tok");
        Api::setInstance(&offline);
        OrdersScreenState state;
        QTRY_COMPARE_WITH_TIMEOUT(state.error(), kUnreachable, 5000);
        // The current Api is put back before "offline" goes out of scope, so that the shared
        // pointer does not outlive the object it points to.
        Api::setInstance(&world.api);
    }

    // Another account signing in drops the list; a late answer for the first account is not shown.
    void anotherAccountLoadsItsOwn()
    {
        World world;
        world.signIn(1, "tok-a");
        world.server.on("GET", "/api/v1/shop/orders",
                        FakeServer::Reply{200, jsonBytes({{"orders", QJsonArray{summary("A-1", "placed")}}}), "application/json", 300});
        OrdersScreenState state;
        // Waits until the first request has reached the server and so has taken the slow answer.
        // If the answer were replaced earlier, the first account could get the second one's list
        // and nothing late would be left to test.
        QTRY_COMPARE(world.server.requestsTo("/api/v1/shop/orders").size(), 1);

        world.server.on("POST", "/api/v1/shop/login", 200,
                        QJsonObject{{"token", "tok-b"}, {"me", QJsonObject{{"id", 2}, {"name", "Ravi"}}}});
        world.server.on("GET", "/api/v1/shop/orders",
                        FakeServer::Reply{200, jsonBytes({{"orders", QJsonArray{summary("B-1", "packed"), summary("B-2", "placed")}}})});
        // The second account signs in without a sign-out in between. The change of account alone
        // has to drop the first list and start a new load.
        QCOMPARE(awaitTask(world.session.signIn("ravi", "pw")), std::nullopt);
        QVERIFY(!state.hasOrders());
        world.settle();
        // The pause is longer than the 300 ms delay of the first answer, so a screen that took the
        // late one would show "A-1" by now.
        QTest::qWait(350); // the first account's late answer has come and gone
        const auto requests = world.server.requestsTo("/api/v1/shop/orders");
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.at(1).header("Authorization"), "Bearer tok-b");
        QCOMPARE(state.orders().size(), 2);
        QCOMPARE(state.orders().at(0).toMap().value("number").toString(), "B-1");
    }

    void answerAfterTheScreenIsGone()
    {
        World world;
        world.signIn();
        world.server.on("GET", "/api/v1/shop/orders", FakeServer::Reply{200, R"({"orders":[]})", "application/json", 50});
        auto state = std::make_unique<OrdersScreenState>();
        QTRY_COMPARE(world.server.requestsTo("/api/v1/shop/orders").size(), 1);
        // The screen is destroyed while its request is under way. There is no value to compare:
        // the test passes if the answer's arrival does not touch the destroyed object.
        state.reset();
        world.settle();
    }

    void openingAnOrderReloadsOnReturn()
    {
        World world;
        world.signIn();
        world.server.on("GET", "/api/v1/shop/orders", 200, QJsonObject{{"orders", QJsonArray{}}});
        OrdersScreenState state;
        world.settle();
        QSignalSpy pushes(Navigator::instance(), &Navigator::pushRequested);
        state.pageShown(); // nothing opened from here: no reload
        world.settle();
        QCOMPARE(world.server.requestsTo("/api/v1/shop/orders").size(), 1);
        state.open("AF7");
        QCOMPARE(pushes.size(), 1);
        QCOMPARE(pushes.at(0).at(0).toString(), "OrderScreen");
        QCOMPARE(pushes.at(0).at(1).toMap().value("number").toString(), "AF7");
        // open() leaves a note that the next pageShown() uses up. The list is read again once
        // after coming back from the order, giving 2 requests, and the pageShown() after that adds
        // none.
        state.pageShown();
        world.settle();
        QCOMPARE(world.server.requestsTo("/api/v1/shop/orders").size(), 2);
        state.pageShown();
        world.settle();
        QCOMPARE(world.server.requestsTo("/api/v1/shop/orders").size(), 2);
    }

    void anOrderLinkWaitsForTheSignIn()
    {
        World world;
        world.server.on("GET", "/api/v1/shop/orders", 200, QJsonObject{{"orders", QJsonArray{}}});
        HomeShellState shell;
        shell.start();
        QSignalSpy pushes(Navigator::instance(), &Navigator::pushRequested);
        // While nobody is signed in, the requested order is kept and no page is pushed. The
        // sign-in then opens it, without a second request from the link.
        LinkRequests::instance()->setOpenOrder("AF7");
        QCOMPARE(pushes.size(), 0);
        world.signIn();
        QCOMPARE(pushes.size(), 1);
        QCOMPARE(pushes.at(0).at(0).toString(), "OrderScreen");
        QCOMPARE(pushes.at(0).at(1).toMap().value("number").toString(), "AF7");
        // The request is cleared once it is served, otherwise a later sign-in would open the same
        // order again.
        QVERIFY(!LinkRequests::instance()->openOrder().isValid());
    }

    // ---- one order ----

    void packedTimeline()
    {
        World world;
        world.signIn();
        auto state = loadedOrder(world, order());
        QCOMPARE(world.server.requestsTo("/api/v1/shop/orders/AF100004").size(), 1);
        QVERIFY(state->onPath());
        const QVariantList rows = state->timeline();
        // The four rows are the path an order takes. Those up to the present step are done, and
        // the last one done is the current one. The dates come from "times" in Indian time: 04:00
        // becomes 09:30 and 04:45 becomes 10:15. A step not yet reached has no date.
        QCOMPARE(marks(rows), QStringList({"done", "done", "open", "open"}));
        QCOMPARE(rows.at(0).toMap().value("date").toString(), "05-03-2024 09:30");
        QCOMPARE(rows.at(1).toMap().value("date").toString(), "05-03-2024 10:15");
        QCOMPARE(rows.at(2).toMap().value("date").toString(), "");
        QVERIFY(rows.at(1).toMap().value("current").toBool());
        QVERIFY(!rows.at(0).toMap().value("current").toBool());
        QCOMPARE(rows.at(1).toMap().value("spoken").toString(), "Packed, 05-03-2024 10:15, done");
        QCOMPARE(rows.at(3).toMap().value("spoken").toString(), "Delivered, not yet");
    }

    void endStates()
    {
        World world;
        world.signIn();
        auto state = loadedOrder(world, order({{"step", "cancelled"}, {"can_cancel", false}}));
        // A cancelled order has left the path, so there is no timeline that could suggest further
        // progress. The page shows the state's label in its colour instead.
        QVERIFY(!state->onPath());
        QVERIFY(state->timeline().isEmpty());
        QCOMPARE(state->stateLabel(), "Cancelled");
        QCOMPARE(state->stateColour().rgba(), kRed);
        QVERIFY(!state->showsCancel());
    }

    void pageTexts_data()
    {
        QTest::addColumn<QJsonObject>("changes");
        QTest::addColumn<QString>("totalNote");
        QTest::addColumn<QString>("shipping");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("addressCard"); // "" none, "pickup", else the address
        QTest::newRow("cod unpaid") << QJsonObject{} << "Cash on delivery" << "₹30" << "" << "12 MG Road, Pune";
        // Being paid is looked at first and the way of paying only after that. A paid order says
        // "Paid" even with cash on delivery, and an unpaid one is told apart by "pay".
        QTest::newRow("paid wins over cod") << QJsonObject{{"paid", true}} << "Paid" << "₹30" << "" << "12 MG Road, Pune";
        QTest::newRow("online unpaid") << QJsonObject{{"pay", "online"}} << "Not paid yet" << "₹30" << ""
                                       << "12 MG Road, Pune";
        // A charge of 0 gives an empty text, not a zero amount, and the discount gets its minus
        // sign here. The server sends it as the positive text "25.5".
        QTest::newRow("no charges, discount") << QJsonObject{{"shipping", 0}, {"discount", "25.5"}} << "Cash on delivery" << ""
                                              << "-₹25.50" << "12 MG Road, Pune";
        QTest::newRow("pickup with address") << QJsonObject{{"pickup", true}} << "Cash on delivery" << "₹30" << ""
                                             << "pickup";
        // Without an address the card is hidden, even though the order is still marked as a
        // pickup.
        QTest::newRow("pickup without address") << QJsonObject{{"pickup", true}, {"address", ""}} << "Cash on delivery"
                                                << "₹30" << "" << "";
    }
    void pageTexts()
    {
        QFETCH(QJsonObject, changes);
        World world;
        world.signIn();
        auto state = loadedOrder(world, order(changes));
        QTEST(state->totalNote(), "totalNote");
        QTEST(state->shipping(), "shipping");
        QTEST(state->discount(), "discount");
        QFETCH(QString, addressCard);
        QCOMPARE(state->hasAddress(), !addressCard.isEmpty());
        if (addressCard == "pickup")
            QVERIFY(state->pickup());
        else if (!addressCard.isEmpty())
            QCOMPARE(state->address(), addressCard);
        QCOMPARE(state->itemsHeading(), "Items (2)");
        // Both numbers arrive as texts, "0.250" and "600". They are read as numbers and written
        // again, which drops the last zero.
        QCOMPARE(state->items().at(1).toMap().value("detail").toString(), "0.25 × ₹600");
        QCOMPARE(state->items().at(0).toMap().value("detail").toString(), "2 × ₹40");
        QCOMPARE(state->total(), "₹260");
    }

    void ridersCouriersAndReturns()
    {
        World world;
        world.signIn();
        auto state = loadedOrder(
            world,
            order({{"step", "on_the_way"},
                   {"code", "4827"},
                   {"rider", QJsonObject{{"name", "Ravi"}, {"seen", QJsonValue::Null}, {"map", "https://maps.example/x"}, {"phone", ""}}},
                   {"pay_link", "/shop/order/AF100004/pay"},
                   {"returns", QJsonArray{QJsonObject{{"return_no", "AF100004-R1"}, {"status", "approved"}, {"pickup", "assigned"}},
                                          QJsonObject{{"return_no", "AF100004-R2"}, {"status", "item_received"}, {"pickup", "picked"}},
                                          QJsonObject{{"return_no", "AF100004-R3"}, {"status", "requested"}, {"pickup", ""}}}}}));
        QCOMPARE(state->code(), "4827");
        // The order's "times" hold only placed and packed, yet three rows are done. The marks
        // follow the step and not the times, so a time the server leaves out does not set the
        // timeline back.
        QCOMPARE(marks(state->timeline()), QStringList({"done", "done", "done", "open"}));
        QVERIFY(state->hasRider());
        QCOMPARE(state->riderTitle(), "On the way with Ravi");
        // The rider's "seen" is null here, so the general wording is used. The last order of this
        // test has a time there and shows it in Indian time.
        QCOMPARE(state->riderSubtitle(), "Coming to you");
        QVERIFY(state->riderHasMap());
        // An empty phone counts as none, just like a key that is not there, so no call is offered
        // without a number.
        QVERIFY(!state->riderHasPhone());
        QVERIFY(!state->hasCourier());
        // A pay link on an order that is still unpaid means money is owed.
        QVERIFY(state->owesPayment());
        const QVariantList returns = state->returns();
        QCOMPARE(returns.size(), 3);
        QCOMPARE(returns.at(0).toMap().value("title").toString(), "Return AF100004-R1");
        QCOMPARE(returns.at(0).toMap().value("subtitle").toString(), "Approved · A rider is coming to collect it");
        QCOMPARE(returns.at(1).toMap().value("subtitle").toString(),
                 "Received by the store · Collected — on its way to the store");
        // The pickup state is empty for this return, so the second half is left out along with its
        // separator.
        QCOMPARE(returns.at(2).toMap().value("subtitle").toString(), "Asked — waiting for the store");

        auto courier = loadedOrder(
            world, order({{"step", "on_the_way"},
                          {"rider", QJsonValue::Null},
                          {"courier", QJsonObject{{"name", "Swift Parcel"}, {"tracking", "SP123"}, {"url", ""}}}}));
        QVERIFY(courier->hasCourier());
        QCOMPARE(courier->courierName(), "Swift Parcel");
        QCOMPARE(courier->courierSubtitle(), "Tracking no. SP123");
        QVERIFY(!courier->courierHasUrl());
        // The code is null in this order and has to read as an empty text.
        QCOMPARE(courier->code(), "");

        auto seen = loadedOrder(world, order({{"rider", QJsonObject{{"name", "Ravi"}, {"seen", "2024-03-05T18:45:00Z"},
                                                                     {"phone", "98450"}}}}));
        QCOMPARE(seen->riderSubtitle(), "Last seen 06-03-2024 00:15");
        QVERIFY(seen->riderHasPhone());
        QVERIFY(!seen->riderHasMap());
    }

    void cancelFlags()
    {
        World world;
        world.signIn();
        auto requested = loadedOrder(world, order({{"cancel_requested", true}}));
        // "can_cancel" is still true in this order. The request already made has to win, so that
        // cancelling is not offered twice.
        QVERIFY(!requested->showsCancel());
        QVERIFY(requested->cancelRequested());
        auto now = loadedOrder(world, order({{"step", "placed"}, {"cancel_now", true}}));
        QVERIFY(now->showsCancel());
        QVERIFY(now->cancelNow());
    }

    void cancelSendsTheReasonAndReloads_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<FakeServer::Reply>("reply");
        QTest::addColumn<QString>("notice");
        QTest::newRow("at once") << "" << "" << FakeServer::Reply{200, R"({"cancelled":true})"} << "Order cancelled";
        // The notice depends on "cancelled" in the answer: true means done at once, false means
        // that the store has been asked.
        QTest::newRow("asked, trimmed") << "  Ordered twice  " << "Ordered twice"
                                        << FakeServer::Reply{200, R"({"cancelled":false})"} << "Cancellation requested";
        QTest::newRow("refused") << "" << "" << FakeServer::Reply{409, R"({"error":"This order can no longer be cancelled."})"}
                                 << "This order can no longer be cancelled.";
    }
    void cancelSendsTheReasonAndReloads()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        QFETCH(FakeServer::Reply, reply);
        World world;
        world.signIn();
        auto state = loadedOrder(world, order());
        world.server.on("POST", "/api/v1/shop/orders/AF100004/cancel", reply);
        QSignalSpy notices(Notices::instance(), &Notices::shown);
        // The reason is trimmed before it goes out. Without a reason the key is still sent, with
        // an empty text, which is why the whole body is compared.
        state->cancel(typed);
        world.settle();
        const auto posts = world.server.requestsTo("/api/v1/shop/orders/AF100004/cancel");
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts.at(0).json(), QJsonObject({{"reason", sent}}));
        QCOMPARE(notices.size(), 1);
        QTEST(notices.at(0).at(0).toString(), "notice");
        // Success or not, the order is read again.
        QCOMPARE(world.server.requestsTo("/api/v1/shop/orders/AF100004").size(), 2);
    }

    void buyAgain()
    {
        World world;
        world.signIn();
        auto state = loadedOrder(world, order());
        world.server.on("POST", "/api/v1/shop/orders/AF100004/reorder", 200,
                        QJsonObject{{"added", "2 items"}, {"cart", QJsonObject{}}});
        world.server.on("GET", "/api/v1/shop/cart", 200, QJsonObject{{"cart", QJsonObject{{"lines", QJsonArray{}}}}});
        QSignalSpy notices(Notices::instance(), &Notices::shown);
        state->again();
        world.settle();
        // The body is an empty JSON object: the order is already named by the path.
        QCOMPARE(world.server.requestsTo("/api/v1/shop/orders/AF100004/reorder").at(0).json(), QJsonObject());
        // The cart is read again after a successful reorder, since its content changed on the
        // server. The refused second try must not do so, and the count stays at 1.
        QCOMPARE(world.server.requestsTo("/api/v1/shop/cart").size(), 1);
        QCOMPARE(notices.at(0).at(0).toString(), "Added to cart: 2 items");

        world.server.on("POST", "/api/v1/shop/orders/AF100004/reorder", 409,
                        QJsonObject{{"error", "None of the items of this order are in stock now."}});
        state->again();
        world.settle();
        QCOMPARE(notices.at(1).at(0).toString(), "None of the items of this order are in stock now.");
        QCOMPARE(world.server.requestsTo("/api/v1/shop/cart").size(), 1);
    }

    void orderLoadFailures()
    {
        World world;
        world.signIn();
        world.server.on("GET", "/api/v1/shop/orders/AF9", 404, QJsonObject{{"error", "Order not found."}});
        OrderScreenState state;
        state.setNumber("AF9");
        state.load();
        world.settle();
        QVERIFY(!state.hasOrder());
        QCOMPARE(state.error(), "Order not found.");

        // Loaded once, a failed refresh leaves the page as it was.
        world.server.on("GET", "/api/v1/shop/orders/AF9", 200, QJsonObject{{"order", order()}});
        state.load();
        world.settle();
        QVERIFY(state.hasOrder());
        // The status is 200, but "order" is a text and not an object. That counts as a failed
        // load, so the page keeps the order it had.
        world.server.on("GET", "/api/v1/shop/orders/AF9", 200, QJsonObject{{"order", "gone"}});
        state.load();
        world.settle();
        QVERIFY(state.hasOrder());
        QCOMPARE(state.timeline().size(), 4);

        // A number from a link stays one part of the path: it cannot add a query or another path.
        state.setNumber("AF9?x=1#top");
        state.load();
        world.settle();
        // The server sees the question mark and the hash as part of the path, so they must have
        // been escaped on the way. Left as they are, the text after the question mark would arrive
        // as a query.
        QCOMPARE(world.server.requests.last().path, "/api/v1/shop/orders/AF9?x=1#top");
        QCOMPARE(world.server.requests.last().rawQuery, "");
    }

    // Reloads overlap (F5, the cancel's own reload): an older one answered last must not bring back
    // "Cancel order" once the order is cancelled.
    void onlyTheNewestLoadIsShown()
    {
        World world;
        world.signIn();
        auto state = loadedOrder(world, order({{"step", "placed"}, {"cancel_now", true}}));
        world.server.on("GET", "/api/v1/shop/orders/AF100004",
                        FakeServer::Reply{200, jsonBytes({{"order", order({{"step", "placed"}, {"cancel_now", true}})}}),
                                          "application/json", 300});
        state->load();
        // Two requests are the first load and the slow one. Only when the slow one has arrived,
        // and so holds its old answer, may the answer be replaced.
        QTRY_COMPARE(world.server.requestsTo("/api/v1/shop/orders/AF100004").size(), 2);

        world.server.on("POST", "/api/v1/shop/orders/AF100004/cancel", 200, QJsonObject{{"cancelled", true}});
        world.server.on("GET", "/api/v1/shop/orders/AF100004", 200,
                        QJsonObject{{"order", order({{"step", "cancelled"}, {"can_cancel", false}})}});
        state->cancel("");
        QTRY_COMPARE(state->stateLabel(), "Cancelled");
        // 350 ms is longer than the 300 ms delay. The third request, made by the cancel itself,
        // was answered long before, so the outdated answer comes last and must be dropped.
        QTest::qWait(350); // the older answer has come and gone
        QCOMPARE(world.server.requestsTo("/api/v1/shop/orders/AF100004").size(), 3);
        QCOMPARE(state->stateLabel(), "Cancelled");
        QVERIFY(!state->showsCancel());
    }

    // Left before the answer came: the notice still shows; a page that is gone is not reloaded.
    void cancelAnsweredAfterThePageIsGoneStillSaysSo()
    {
        World world;
        world.signIn();
        auto state = loadedOrder(world, order());
        world.server.on("POST", "/api/v1/shop/orders/AF100004/cancel",
                        FakeServer::Reply{200, R"({"cancelled":true})", "application/json", 50});
        QSignalSpy notices(Notices::instance(), &Notices::shown);
        state->cancel("");
        // The page may go only after the POST has reached the server; otherwise the test could end
        // the page before anything was sent.
        QTRY_COMPARE(world.server.requestsTo("/api/v1/shop/orders/AF100004/cancel").size(), 1);
        state.reset();
        QTRY_COMPARE(notices.size(), 1);
        QCOMPARE(notices.at(0).at(0).toString(), "Order cancelled");
        world.settle();
        // The one request is the load made by loadedOrder(). A second would mean that the
        // destroyed page had been reloaded.
        QCOMPARE(world.server.requestsTo("/api/v1/shop/orders/AF100004").size(), 1);
    }

    // ---- tracking ----

    void tracking_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QStringList>("marks");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("days");
        // Packed at 20:00 in UTC is 01:30 on 2 May in India, so two steps fall on the same day
        // although their UTC dates differ. Delivered has no time and gives an empty day.
        const QJsonObject times{{"placed", "2024-05-01T10:30:00Z"}, {"packed", "2024-05-01T20:00:00Z"},
                                {"on_the_way", "2024-05-02T03:00:00Z"}};
        // The answer carries a status text here too, but it is not shown while the steps already
        // tell where the order is.
        QTest::newRow("on the way")
            << QJsonObject{{"order_no", "AF1"}, {"total", "499.5"}, {"step", "on_the_way"}, {"status", "On the way"}, {"times", times}}
            << QStringList{"done", "done", "done", "open"} << ""
            << QStringList{"2024-05-01", "2024-05-02", "2024-05-02", ""};
        // A cancelled order marks no step as done but still shows the day it was placed. In this
        // case the server's status text is shown.
        QTest::newRow("cancelled")
            << QJsonObject{{"order_no", "AF1"}, {"total", 499.5}, {"step", "cancelled"}, {"status", "Cancelled"},
                           {"times", QJsonObject{{"placed", "2024-05-01"}}}}
            << QStringList{"open", "open", "open", "open"} << "Cancelled" << QStringList{"2024-05-01", "", "", ""};
    }
    void tracking()
    {
        QFETCH(QJsonObject, answer);
        World world; // signed out: tracking needs no account
        world.server.on("POST", "/api/v1/shop/track", 200, QJsonObject{{"order", answer}});
        TrackScreenState state;
        // Spaces around both fields are removed, while the one inside the phone number is kept and
        // the letters are not changed to capitals. The heading shows the number as the server
        // writes it.
        state.setProperty("orderNo", "  af1 ");
        state.setProperty("phone", " 98765 43210 ");
        state.go();
        world.settle();
        const auto requests = world.server.requestsTo("/api/v1/shop/track");
        QCOMPARE(requests.size(), 1);
        // The open store goes into the query and the two fields into the JSON body, because an
        // order number alone does not say which store is meant.
        QCOMPARE(requests.at(0).query, (QList<QPair<QString, QString>>{{"store", "veg"}}));
        QCOMPARE(requests.at(0).json(), QJsonObject({{"order_no", "af1"}, {"phone", "98765 43210"}}));
        QVERIFY(!requests.at(0).hasHeader("Authorization"));
        QVERIFY(state.hasOrder());
        QCOMPARE(state.heading(), "AF1 · ₹499.50");
        QTEST(marks(state.steps()), "marks");
        QTEST(state.status(), "status");
        QStringList days;
        for (const QVariant &step : state.steps())
            days.append(step.toMap().value("day").toString());
        QTEST(days, "days");
    }

    void trackingFailures()
    {
        World world;
        world.server.on("POST", "/api/v1/shop/track", 200,
                        QJsonObject{{"order", QJsonObject{{"order_no", "AF1"}, {"step", "placed"}, {"times", QJsonObject{}}}}});
        TrackScreenState state;
        // Both fields are empty and the request is sent all the same; here it is the server that
        // decides whether an order matches.
        state.go();
        world.settle();
        QVERIFY(state.hasOrder());

        // A new request clears the message at once; the order stays until the answer.
        world.server.on("POST", "/api/v1/shop/track",
                        FakeServer::Reply{404, R"({"error":"No order matches this number and phone."})", "application/json", 40});
        state.go();
        QVERIFY(state.hasOrder());
        world.settle();
        // Unlike the order page, which keeps its content after a failed refresh, tracking drops
        // the old order. It could belong to another number than the one just asked for.
        QVERIFY(!state.hasOrder());
        QCOMPARE(state.error(), "No order matches this number and phone.");

        // A good status with a text in place of the order is a failure as well. With no words from
        // the server to show, the general message is used.
        world.server.on("POST", "/api/v1/shop/track", 200, QJsonObject{{"order", "nope"}});
        state.go();
        QCOMPARE(state.error(), "");
        world.settle();
        QCOMPARE(state.error(), kUnreachable);
    }

    void trackingShowsTheNewestRequest()
    {
        World world;
        world.server.on("POST", "/api/v1/shop/track",
                        FakeServer::Reply{200, R"({"order":{"order_no":"OLD","step":"placed","times":{}}})", "application/json", 150});
        TrackScreenState state;
        state.go();
        // The first request must have taken the slow answer before the quick one is registered for
        // the same path.
        QTRY_COMPARE(world.server.requestsTo("/api/v1/shop/track").size(), 1);
        world.server.on("POST", "/api/v1/shop/track",
                        FakeServer::Reply{200, R"({"order":{"order_no":"NEW","step":"packed","times":{}}})"});
        state.go();
        world.settle();
        // The pause is longer than the 150 ms of the older answer, so "OLD" has arrived by now and
        // would show if it were accepted.
        QTest::qWait(200);
        QCOMPARE(state.heading().section(" · ", 0, 0), "NEW");
    }

    // ---- returns ----

    void jsonLinesText_data()
    {
        QTest::addColumn<QList<ReturnLine>>("lines");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << QList<ReturnLine>{} << "[]";
        // The text is compared as it stands, so the order of the keys counts: item, quantity,
        // condition. Qt's own JSON writer sorts the keys of an object and would put the condition
        // first.
        QTest::newRow("one") << QList<ReturnLine>{{12, 1, "good"}} << R"([{"item_id":12,"qty":1,"condition":"good"}])";
        QTest::newRow("two in order") << QList<ReturnLine>{{15, 2, "damaged"}, {12, 1, "opened"}}
                                      << R"([{"item_id":15,"qty":2,"condition":"damaged"},{"item_id":12,"qty":1,"condition":"opened"}])";
    }
    void jsonLinesText()
    {
        QFETCH(QList<ReturnLine>, lines);
        QTEST(jsonLines(lines), "text");
    }

    void returnTerms_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<bool>("eligible");
        QTest::addColumn<QString>("why");
        QTest::addColumn<QString>("until");
        // why() gives its general sentence even when the return is possible, so a screen must ask
        // eligible() before showing it.
        QTest::newRow("open") << terms() << true << "This order cannot be returned." << "You can return until 12-03-2024 09:30";
        QTest::newRow("no until") << terms({{"until", QJsonValue::Null}}) << true << "This order cannot be returned." << "";
        QTest::newRow("closed with why") << terms({{"eligible", false}, {"why", "The 7-day return window for this order has closed."}})
                                         << false << "The 7-day return window for this order has closed."
                                         << "You can return until 12-03-2024 09:30";
        QTest::newRow("no why") << terms({{"eligible", false}}) << false << "This order cannot be returned." << "You can return until 12-03-2024 09:30";
        // Only a real JSON true opens the return. A text such as "yes" counts as no.
        QTest::newRow("eligible not true") << terms({{"eligible", "yes"}}) << false << "This order cannot be returned."
                                           << "You can return until 12-03-2024 09:30";
    }
    void returnTerms()
    {
        QFETCH(QJsonObject, reply);
        World world;
        world.signIn();
        auto state = loadedReturn(world, reply);
        QVERIFY(state->hasTerms());
        QTEST(state->eligible(), "eligible");
        QTEST(state->why(), "why");
        QTEST(state->until(), "until");
    }

    void choosingQuantitiesAndConditions()
    {
        World world;
        world.signIn();
        auto state = loadedReturn(world);
        // The most that can be chosen comes from the terms, where this quantity is the text "2",
        // and the choice starts at 0.
        QCOMPARE(itemOf(*state, 15).value("counter").toString(), "0 / 2");
        QVERIFY(!itemOf(*state, 15).value("canLess").toBool());
        state->more(15);
        state->more(15);
        QCOMPARE(itemOf(*state, 15).value("counter").toString(), "2 / 2");
        QVERIFY(!itemOf(*state, 15).value("canMore").toBool());
        state->more(15); // at the most: no change
        QCOMPARE(itemOf(*state, 15).value("chosen").toInt(), 2);
        state->setCondition(15, "damaged");
        // A word outside the known conditions is ignored and the earlier choice stays, so it
        // cannot reach the form.
        state->setCondition(15, "broken"); // not a condition
        QCOMPARE(itemOf(*state, 15).value("condition").toString(), "damaged");

        state->more(12);
        QCOMPARE(itemOf(*state, 12).value("condition").toString(), "good");
        // An id that the terms do not list is ignored. The lines below show that no entry was made
        // for it.
        state->more(99); // not an item of the terms
        // The lines stand in the order in which the items were first changed, 15 before 12, and
        // not in the order of the terms. Item 12 has the condition "good" without having been
        // given one.
        QCOMPARE(jsonLines(state->lines()),
                 R"([{"item_id":15,"qty":2,"condition":"damaged"},{"item_id":12,"qty":1,"condition":"good"}])");

        // Back to 0: left out of the lines, first-changed order kept for the rest.
        state->less(15);
        state->less(15);
        // The third step down finds the number already at 0 and must not make it negative.
        state->less(15);
        QCOMPARE(itemOf(*state, 15).value("chosen").toInt(), 0);
        QCOMPARE(jsonLines(state->lines()), R"([{"item_id":12,"qty":1,"condition":"good"}])");
        // The item comes back in its old place and with its old condition. Going down to 0 hides
        // it from the lines but does not forget it.
        state->more(15);
        QCOMPARE(jsonLines(state->lines()),
                 R"([{"item_id":15,"qty":1,"condition":"damaged"},{"item_id":12,"qty":1,"condition":"good"}])");
    }

    void sendNeedsAnItemAndAReason()
    {
        World world;
        world.signIn();
        auto state = loadedReturn(world);
        QVERIFY(!state->canSend());
        // A reason made of spaces counts as none. This is checked with an item chosen, so that the
        // reason alone is what blocks the sending.
        state->setReason("   ");
        state->more(12);
        QVERIFY(!state->canSend());
        state->setReason(" Torn pack ");
        QVERIFY(state->canSend());
        state->less(12);
        QVERIFY(!state->canSend());
        // send() has to check for itself and not rely on a disabled button: no item is chosen now,
        // so no form may go out.
        state->send(); // ignored
        world.settle();
        QVERIFY(world.server.requestsTo("/api/v1/shop/orders/AF100004/return").size() == 1); // the terms only
    }

    void photosUpToFour()
    {
        World world;
        world.signIn();
        QTemporaryDir dir;
        QList<UploadFile> files;
        // Six files are made, two more than a return can take, so that some are left over once the
        // limit is reached.
        for (int i = 0; i < 6; ++i) {
            const QString path = dir.filePath(QStringLiteral("p%1.png").arg(i));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("\x89PNG\r\n\x1a\n");
            files.append({QStringLiteral("p%1.png").arg(i), path});
        }
        FakePicker picker;
        auto state = loadedReturn(world);

        picker.queue.push_back(std::nullopt); // cancelled: nothing added, nothing said
        QSignalSpy notices(Notices::instance(), &Notices::shown);
        state->addPhoto(true);
        // The picker answers through a task, so the test waits until it was asked before it checks
        // that nothing was added.
        QTRY_COMPARE(picker.asked.size(), 1);
        QCOMPARE(state->photoCount(), 0);
        QCOMPARE(notices.size(), 0);

        for (int i = 0; i < 3; ++i)
            picker.queue.push_back(files.at(i));
        state->addPhoto(true);
        state->addPhoto(false);
        QTRY_COMPARE(state->photoCount(), 2);
        QCOMPARE(picker.asked, QList<bool>({true, true, false}));

        // Dropped files: pictures only, and the fourth is the last.
        state->addDropped({QUrl::fromLocalFile(dir.filePath("notes.txt")), QUrl::fromLocalFile(files.at(3).path),
                           QUrl::fromLocalFile(dir.filePath("missing.jpg")), QUrl::fromLocalFile(files.at(4).path),
                           QUrl::fromLocalFile(files.at(5).path)});
        // Two photos were there and five addresses were dropped. The text file and the picture
        // that does not exist are passed over, files 3 and 4 fill the last two places, and file 5
        // comes too late.
        QCOMPARE(state->photoCount(), 4);
        QVERIFY(!state->canAddPhoto());
        // The limit is checked before the picker is opened, so the shopper is not made to choose a
        // photo that would be refused.
        state->addPhoto(false); // the picker is not even asked
        QCOMPARE(picker.asked.size(), 3);
        QCOMPARE(state->photos().at(2).toMap().value("label").toString(), "Photo 3");

        state->removePhoto(0);
        QVERIFY(state->canAddPhoto());
        // Removing the first photo moves the rest up. The labels follow the position, so p1.png is
        // now "Photo 1" and the numbers have no gap.
        QCOMPARE(state->photoFiles().at(0).name, "p1.png");
        QCOMPARE(state->photos().at(0).toMap().value("label").toString(), "Photo 1");
    }

    // pictureFile() accepts an existing local file only: a path that leads nowhere, a web address
    // and a folder all give no value.
    void unreadablePicksAddNothing()
    {
        QVERIFY(!pictureFile(QUrl::fromLocalFile("/nowhere/at/all.jpg")));
        QVERIFY(!pictureFile(QUrl("https://example.com/a.jpg")));
        QTemporaryDir dir;
        QVERIFY(!pictureFile(QUrl::fromLocalFile(dir.path())));
        // Without a view to show the dialog, the desktop picker gives none at once.
        QCOMPARE(awaitTask(pick(false)).has_value(), false);
    }

    void takeAPhotoUsesTheCameraOnlyWhenThereIsOne_data()
    {
        QTest::addColumn<bool>("fromCamera");
        QTest::addColumn<bool>("cameraPresent");
        QTest::addColumn<bool>("expectCamera");
        // The camera needs both: the shopper asked for it and there is one. If either is lacking,
        // the file dialog opens.
        QTest::newRow("take a photo, no camera: file dialog") << true << false << false;
        QTest::newRow("take a photo with a camera") << true << true << true;
        QTest::newRow("from gallery with a camera: file dialog") << false << true << false;
    }

    void takeAPhotoUsesTheCameraOnlyWhenThereIsOne()
    {
        QFETCH(bool, fromCamera);
        QFETCH(bool, cameraPresent);
        QFETCH(bool, expectCamera);
        QTemporaryDir dir;
        QFile shot(dir.filePath("shot.jpg"));
        QVERIFY(shot.open(QIODevice::WriteOnly) && shot.write("\xFF\xD8\xFF") == 3);
        shot.close();
        PhotoPicker *picker = PhotoPicker::instance();
        // Replaces the system's answer about a camera, so the result does not depend on the
        // machine that runs the test.
        picker->setCameraCheck([cameraPresent] { return cameraPresent; });
        // A stand-in view whose dialogs answer at once: with the picture, then as cancelled.
        QUrl reply = QUrl::fromLocalFile(shot.fileName());
        QList<bool> fileDialogs;
        int cameraDialogs = 0;
        // The answer is given while the signal is still being delivered. pick() therefore has to
        // handle an answer that comes before the signal call has returned.
        const auto fileView = connect(picker, &PhotoPicker::requested, this, [&](bool camera, const QUrl &) {
            fileDialogs.append(camera);
            picker->answer(reply);
        });
        const auto cameraView = connect(picker, &PhotoPicker::cameraRequested, this, [&] {
            ++cameraDialogs;
            picker->answer(reply);
        });

        const std::optional<UploadFile> file = awaitTask(pick(fromCamera));
        QVERIFY(file.has_value());
        QCOMPARE(file->name, "shot.jpg");
        QCOMPARE(file->path, QFileInfo(shot.fileName()).absoluteFilePath());
        QCOMPARE(cameraDialogs, expectCamera ? 1 : 0);
        QCOMPARE(fileDialogs, expectCamera ? QList<bool>() : QList<bool>{fromCamera});
        // The two handlers hold "reply" by reference, so from here on they answer with an empty
        // address, which means that the dialog was cancelled.
        reply = QUrl();
        QVERIFY(!awaitTask(pick(fromCamera)).has_value());

        // The picker is a single shared object and the handlers refer to local variables. Left
        // connected, they would be called in the next row after those variables are gone.
        disconnect(fileView);
        disconnect(cameraView);
        picker->setCameraCheck({}); // the system's answer again
    }

    void sendTheForm()
    {
        World world;
        world.signIn();
        QTemporaryDir dir;
        // The contents are built with explicit lengths because the PNG data holds zero bytes,
        // where a plain C string would end. Such bytes also show whether the form treats a photo
        // as text anywhere on the way.
        const QByteArray jpeg = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(70000, 'j');
        const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(10, '\0') + "tail";
        QFile a(dir.filePath("a.jpg")), b(dir.filePath("b.png"));
        QVERIFY(a.open(QIODevice::WriteOnly) && a.write(jpeg) == jpeg.size());
        QVERIFY(b.open(QIODevice::WriteOnly) && b.write(png) == png.size());
        a.close();
        b.close();

        OrderScreenState page;
        // This page gets its number but is not loaded here. A request for the order further down
        // can then only come from the return that succeeded.
        page.setNumber("AF100004");
        world.server.on("GET", "/api/v1/shop/orders/AF100004", 200, QJsonObject{{"order", order()}});
        auto state = loadedReturn(world);
        state->setOrderPage(&page);
        state->more(15);
        state->more(15);
        state->setCondition(15, "damaged");
        state->more(12);
        state->setReason("  Pack torn  ");
        state->addDropped({QUrl::fromLocalFile(a.fileName()), QUrl::fromLocalFile(b.fileName())});

        // A refusal keeps everything for another try.
        world.server.on("POST", "/api/v1/shop/orders/AF100004/return", 422,
                        QJsonObject{{"error", "Photos must be JPEG, PNG or WebP pictures."}});
        QSignalSpy notices(Notices::instance(), &Notices::shown);
        QSignalSpy pops(Navigator::instance(), &Navigator::popRequested);
        state->send();
        // The state is busy as soon as send() returns, before the server has answered, and
        // canSend() is false meanwhile. A second press can therefore not send the form twice.
        QVERIFY(state->busy());
        QVERIFY(!state->canSend());
        world.settle();
        QVERIFY(!state->busy());
        QCOMPARE(notices.at(0).at(0).toString(), "Photos must be JPEG, PNG or WebP pictures.");
        // After a refusal the screen stays open, with its photos and its entries, and sending is
        // possible again.
        QCOMPARE(pops.size(), 0);
        QCOMPARE(state->photoCount(), 2);
        QVERIFY(state->canSend());

        world.server.on("POST", "/api/v1/shop/orders/AF100004/return", 201,
                        QJsonObject{{"return_no", "AF100004-R3"}, {"status", "requested"}});
        state->send();
        world.settle();
        QCOMPARE(notices.at(1).at(0).toString(), "Return asked for: AF100004-R3");
        QCOMPARE(pops.size(), 1);
        QCOMPARE(world.server.requestsTo("/api/v1/shop/orders/AF100004").size(), 1); // the order page reloaded

        // What the server received: fields first, then the photos in the order taken, bytes untouched.
        const auto posts = world.server.requestsTo("/api/v1/shop/orders/AF100004/return");
        QCOMPARE(posts.last().method, "POST");
        QVERIFY(posts.last().header("Content-Type").startsWith("multipart/form-data"));
        QCOMPARE(posts.last().header("Authorization"), "Bearer tok");
        // The path has also seen the terms and the refused form, so the last request is the one
        // that was accepted.
        const QList<Part> parts = multipart(posts.last());
        QCOMPARE(parts.size(), 4);
        QCOMPARE(parts.at(0).name, "reason");
        QCOMPARE(parts.at(0).data, "Pack torn");
        QCOMPARE(parts.at(1).name, "lines");
        // The lines travel as JSON text in an ordinary form field, in the order in which the items
        // were chosen.
        QCOMPARE(parts.at(1).data,
                 R"([{"item_id":15,"qty":2,"condition":"damaged"},{"item_id":12,"qty":1,"condition":"good"}])");
        QCOMPARE(parts.at(2).name, "photos");
        QCOMPARE(parts.at(2).filename, "a.jpg");
        QCOMPARE(parts.at(2).data, jpeg);
        QCOMPARE(parts.at(3).name, "photos");
        QCOMPARE(parts.at(3).filename, "b.png");
        QCOMPARE(parts.at(3).data, png);
    }

    void aPhotoGoneBeforeSending()
    {
        World world;
        world.signIn();
        QTemporaryDir dir;
        QFile a(dir.filePath("a.jpg"));
        QVERIFY(a.open(QIODevice::WriteOnly));
        a.write("\xFF\xD8\xFF");
        a.close();
        auto state = loadedReturn(world);
        state->more(12);
        state->setReason("Wrong item");
        state->addDropped({QUrl::fromLocalFile(a.fileName())});
        // The file disappears between adding and sending, so the sending has to notice it when it
        // opens the file. The busy state must end as well, or the shopper could not try again.
        QVERIFY(a.remove());
        QSignalSpy notices(Notices::instance(), &Notices::shown);
        state->send();
        world.settle();
        QCOMPARE(notices.at(0).at(0).toString(), kUnreachable);
        QVERIFY(!state->busy());
        QCOMPARE(world.server.requestsTo("/api/v1/shop/orders/AF100004/return").size(), 1); // nothing sent
    }

    // The shopper left the return screen before the answer came: the notice still shows, and the
    // order page, when it is still open, reloads so it stops offering a second return.
    void sendAnsweredAfterTheScreenIsGone_data()
    {
        QTest::addColumn<FakeServer::Reply>("reply");
        QTest::addColumn<bool>("pageStaysOpen");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<int>("orderLoads");
        const FakeServer::Reply asked{201, R"({"return_no":"R9"})", "application/json", 50};
        const FakeServer::Reply refused{422, R"({"error":"Choose the condition of each returned item."})",
                                        "application/json", 50};
        // The last number counts the loads of the order page. One is made by loadedOrder(), and a
        // second follows only if the return was accepted and the page is still there.
        QTest::newRow("asked, order page open") << asked << true << "Return asked for: R9" << 2;
        QTest::newRow("asked, order page closed too") << asked << false << "Return asked for: R9" << 1;
        QTest::newRow("refused, order page open") << refused << true << "Choose the condition of each returned item." << 1;
    }
    void sendAnsweredAfterTheScreenIsGone()
    {
        QFETCH(FakeServer::Reply, reply);
        QFETCH(bool, pageStaysOpen);
        World world;
        world.signIn();
        auto page = loadedOrder(world, order({{"step", "delivered"}, {"can_cancel", false}, {"can_return", true}}));
        QVERIFY(page->canReturn());
        // The answer for the order is replaced by one without "can_return", so a page that has
        // reloaded can be told from one that has not.
        world.server.on("GET", "/api/v1/shop/orders/AF100004", 200,
                        QJsonObject{{"order", order({{"step", "delivered"}, {"can_cancel", false}})}});
        auto state = loadedReturn(world);
        // The return screen does not own the order page, which a row may destroy first. Whatever
        // finishes the sending has to find out whether the page still exists.
        state->setOrderPage(page.get());
        state->more(12);
        state->setReason("Wrong item");
        world.server.on("POST", "/api/v1/shop/orders/AF100004/return", reply);
        QSignalSpy pops(Navigator::instance(), &Navigator::popRequested);
        QSignalSpy notices(Notices::instance(), &Notices::shown);
        state->send();
        // Two requests are the terms and the form. The screen goes only now, while the answer is
        // held back for 50 ms.
        QTRY_COMPARE(world.server.requestsTo("/api/v1/shop/orders/AF100004/return").size(), 2);
        state.reset();
        if (!pageStaysOpen)
            page.reset();
        QTRY_COMPARE(notices.size(), 1);
        QTEST(notices.at(0).at(0).toString(), "notice");
        world.settle();
        QCOMPARE(pops.size(), 0); // the page shown now is not this one
        QTEST(int(world.server.requestsTo("/api/v1/shop/orders/AF100004").size()), "orderLoads");
        if (page && reply.status < 400)
            QVERIFY(!page->canReturn());
    }

    // While the form goes out, how much of it has gone is shown, up to all of it.
    void sendingShowsItsProgress()
    {
        World world;
        world.signIn();
        QTemporaryDir dir;
        QFile photo(dir.filePath("big.jpg"));
        // The file gets its 3 MB by being resized, without writing any content; its size is all
        // that matters here.
        QVERIFY(photo.open(QIODevice::WriteOnly) && photo.resize(3 * 1024 * 1024));
        photo.close();
        auto state = loadedReturn(world);
        state->more(12);
        state->setReason("Torn");
        state->addDropped({QUrl::fromLocalFile(photo.fileName())});
        world.server.on("POST", "/api/v1/shop/orders/AF100004/return", 201, QJsonObject{{"return_no", "R1"}});
        QList<QPair<qint64, qint64>> reports;
        QStringList texts;
        // Reports are gathered only while the form is going out and its full size is known, which
        // leaves out the changes before and after.
        connect(state.get(), &ScreenState::changed, this, [&] {
            if (state->busy() && state->totalBytes() > 0) {
                reports.append({state->sentBytes(), state->totalBytes()});
                texts.append(state->progressText());
            }
        });
        state->send();
        QCOMPARE(state->progressText(), "Sending the return"); // before the size is known
        world.settle();
        QVERIFY(!reports.isEmpty());
        const qint64 total = reports.last().second;
        // The form is larger than the photo because it also carries the other fields and the
        // headers of each part.
        QVERIFY(total > photo.size());
        QCOMPARE(reports.last().first, total);
        for (qsizetype i = 1; i < reports.size(); ++i)
            QVERIFY(reports.at(i).first >= reports.at(i - 1).first);
        // A megabyte is 1024 * 1024 bytes here, so 3,145,728 bytes read as 3.0. The few extra
        // bytes of the form do not change the first decimal.
        QCOMPARE(texts.last(), "Sending the return: 3.0 / 3.0 MB");
        QCOMPARE(state->progressText(), ""); // done
    }

    // The server takes photos up to 10 MB; a larger one is refused here with its words, and
    // nothing is sent while one is over the limit.
    void photosOverTenMegabytesAreRefusedBeforeSending()
    {
        World world;
        world.signIn();
        QTemporaryDir dir;
        // Makes a file of an exact size. QVERIFY leaves a function with a plain return, which does
        // not fit a lambda that returns a value, so a failure ends the run with qFatal.
        const auto sized = [&](const QString &name, qint64 size) {
            QFile f(dir.filePath(name));
            if (!f.open(QIODevice::WriteOnly) || !f.resize(size))
                qFatal("cannot make %s", qPrintable(name));
            return UploadFile{name, f.fileName()};
        };
        // The limit itself is still allowed: 10,485,760 bytes pass and one byte more is refused.
        // The two files below stand on either side of it.
        const qint64 limit = 10 * 1024 * 1024;
        const UploadFile atLimit = sized("limit.jpg", limit);
        const UploadFile over = sized("over.jpg", limit + 1);
        const QString refusal = QStringLiteral("Each photo can be at most 10 MB.");
        FakePicker picker;
        picker.queue.push_back(over);
        auto state = loadedReturn(world);
        QSignalSpy notices(Notices::instance(), &Notices::shown);

        state->addPhoto(false);
        QTRY_COMPARE(notices.size(), 1);
        QCOMPARE(notices.at(0).at(0).toString(), refusal);
        // One file too large does not spoil the rest of the drop: it causes one notice, and the
        // other file is still added.
        state->addDropped({QUrl::fromLocalFile(over.path), QUrl::fromLocalFile(atLimit.path)});
        QCOMPARE(notices.size(), 2);
        QCOMPARE(state->photoCount(), 1);
        QCOMPARE(state->photoFiles().at(0).name, "limit.jpg");

        // A photo that grew after it was added stops the send before anything goes out.
        QVERIFY(QFile(atLimit.path).resize(limit + 1));
        state->more(12);
        state->setReason("Torn");
        // The sizes are checked again inside send() itself. The notice is there and the state is
        // not busy before any event has been handled.
        state->send();
        QCOMPARE(notices.size(), 3);
        QCOMPARE(notices.at(2).at(0).toString(), refusal);
        QVERIFY(!state->busy());
        world.settle();
        QCOMPARE(world.server.requestsTo("/api/v1/shop/orders/AF100004/return").size(), 1); // the terms only
    }

    // Pictures the camera took wait in the temporary folder only until they are sent or the screen
    // closes; a picture chosen from the shopper's own folders is never touched.
    void cameraPicturesGoOnceSentOrClosed_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("closed without sending") << "close";
        QTest::newRow("sent") << "send";
        QTest::newRow("closed while sending") << "send, close";
    }
    void cameraPicturesGoOnceSentOrClosed()
    {
        QFETCH(QString, how);
        QTemporaryDir tmp;
        const QByteArray oldTmp = qgetenv("TMPDIR");
        // The camera folder is made under the temporary directory, so TMPDIR is changed before the
        // folder is asked for. The pictures of the user running the test stay out of reach, and
        // the guard puts the variable back even when a check fails.
        qputenv("TMPDIR", tmp.path().toLocal8Bit());
        const auto restore = qScopeGuard([&] { qputenv("TMPDIR", oldTmp); });
        const QString folder = cameraPictureFolder();
        QVERIFY(folder.startsWith(tmp.path()));
        const auto write = [](const QString &path) {
            QFile f(path);
            return f.open(QIODevice::WriteOnly) && f.write("\xFF\xD8\xFF") == 3;
        };
        const QString shot = QDir(folder).filePath("photo-1.jpg");
        // This file lies under the same temporary directory, though not in the camera's folder.
        // Its survival shows that the place alone does not make a picture one to remove.
        const QString own = tmp.filePath("own.jpg");
        QVERIFY(write(shot) && write(own));

        World world;
        world.signIn();
        FakePicker picker;
        picker.queue.push_back(UploadFile{"photo-1.jpg", shot});
        picker.queue.push_back(UploadFile{"own.jpg", own});
        auto state = loadedReturn(world);
        // The picker hands out its queue in order, so the camera picture goes with the call for
        // the camera and the shopper's own file with the other.
        state->addPhoto(true);
        state->addPhoto(false);
        QTRY_COMPARE(state->photoCount(), 2);
        state->more(12);
        state->setReason("Torn");
        world.server.on("POST", "/api/v1/shop/orders/AF100004/return",
                        FakeServer::Reply{201, R"({"return_no":"R2"})", "application/json", 50});

        if (how == "close") {
            state.reset();
        } else if (how == "send") {
            state->send();
            world.settle();
            // The screen is still alive at this point, so it was the finished sending that removed
            // the picture and not the closing.
            QVERIFY(state);
            QVERIFY(!QFile::exists(shot)); // sent: gone before the page closes
        } else {
            state->send();
            // The form must have reached the server before the screen is closed, or this row would
            // test the same as closing without sending.
            QTRY_COMPARE(world.server.requestsTo("/api/v1/shop/orders/AF100004/return").size(), 2);
            state.reset();
            QVERIFY(QFile::exists(shot)); // still being sent; the upload removes it when it ends
            world.settle();
        }
        // Waits because, depending on the row, the picture may go a little after the screen does.
        // Each of the three ways has to end with the camera's picture removed and the shopper's
        // own file in place.
        QTRY_VERIFY(!QFile::exists(shot));
        QVERIFY(QFile::exists(own));
    }
};

QTEST_MAIN(TestOrders)
#include "test_orders.moc"
