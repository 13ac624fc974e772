/*
 * Checks the Api client in two layers. The first tests only call functions that build addresses
 * and headers or decode a status and body, so no traffic is needed. The later ones run whole
 * exchanges over loopback: awaitTask drives a coroutine in a nested event loop while a server in
 * the same thread answers it. FakeServer gives scripted, well-formed replies and records what
 * arrived; RawServer sends exact bytes for answers that break off or are compressed. Tests share
 * one network manager, but each builds its own Api, so tokens and prefetched answers do not carry
 * over.
 */
#include "api/api.h"
#include "fake_server.h"

#include "await_task.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>

namespace {

// Answers every connection with `answer` as it stands, then closes the connection: with a reset
// (the request left unread) or a plain close.
class RawServer : public QObject
{
public:
    // The answer is captured by value, so each connection gets its own copy of the same bytes,
    // whatever it asked for. Nothing parses the request.
    RawServer(QByteArray answer, bool reset)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this, answer, reset] {
            QTcpSocket *socket = m_server.nextPendingConnection();
            if (!reset)
                socket->readAll();
            socket->write(answer);
            // Pushes the bytes to the kernel now, because abort() throws away whatever is still in
            // the socket's write buffer. The 50 ms wait then lets the client see the status line
            // before the connection goes.
            socket->flush();
            // Closing with unread input makes the kernel answer with a reset.
            QTimer::singleShot(50, socket, [socket] {
                // The socket is also the timer's context object. If the server is destroyed within
                // the 50 ms, its child socket goes with it and this lambda is never run on a dead
                // pointer.
                socket->abort();
                socket->deleteLater();
            });
        });
        // Without a port argument the system picks a free one, so base() gives a usable address
        // only after this call.
        m_server.listen(QHostAddress::LocalHost);
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

private:
    QTcpServer m_server;
};

} // namespace

class TestApi : public QObject
{
    Q_OBJECT

    QNetworkAccessManager m_client;

private slots:
    void absolute_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("url");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("https") << "https://cdn.example/a.png" << "https://cdn.example/a.png";
        QTest::newRow("http") << "http://cdn.example/a.png" << "http://cdn.example/a.png";
        QTest::newRow("relative") << "img/a.png" << "http://host:1/img/a.png";
        QTest::newRow("rooted") << "/img/a.png" << "http://host:1/img/a.png";
        QTest::newRow("scheme compared case-sensitively") << "HTTP://x/y" << "http://host:1/HTTP://x/y";
    }
    void absolute()
    {
        QFETCH(QString, path);
        QFETCH(QString, url);
        Api api(&m_client, "http://host:1/");
        QCOMPARE(api.abs(path), url);
    }

    // The rows fix how a query merges into a path that may already have one: a known key keeps its
    // position and takes the new value, a new key goes to the end, and an empty value drops the
    // key.
    void uri_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Query>("query");
        QTest::addColumn<QString>("url");
        QTest::newRow("empty value sends no query") << "/api/v1/shop/stores" << Query{{"q", ""}}
                                                    << "http://h/api/v1/shop/stores";
        QTest::newRow("keys in order") << "/p" << Query{{"store", "veg"}, {"page", "2"}} << "http://h/p?store=veg&page=2";
        // The path's store=a becomes store=b in second place, and q=x, which the path lacks, is
        // appended after it.
        QTest::newRow("path key replaced in place") << "/p?sort=newest&store=a" << Query{{"store", "b"}, {"q", "x"}}
                                                    << "http://h/p?sort=newest&store=b&q=x";
        QTest::newRow("empty value removes a path entry") << "/p?a=1&b=2" << Query{{"a", ""}} << "http://h/p?b=2";
        // With nothing to merge, the path's own "a=" survives, although an empty value passed in
        // the query would have removed that key.
        QTest::newRow("only empty entries keep the path as written") << "/p?a=" << Query{} << "http://h/p?a=";
        QTest::newRow("form encoding") << "/p" << Query{{"q", "basmati rice & dal"}}
                                       << "http://h/p?q=basmati+rice+%26+dal";
        QTest::newRow("unicode") << "/p" << Query{{"q", "दाल"}} << "http://h/p?q=%E0%A4%A6%E0%A4%BE%E0%A4%B2";
    }
    void uri()
    {
        QFETCH(QString, path);
        QFETCH(Query, query);
        QFETCH(QString, url);
        Api api(&m_client, "http://h");
        // FullyEncoded keeps the percent escapes in the compared text. The default form would show
        // the Hindi word decoded and hide how it is sent.
        QCOMPARE(api.uri(path, query).toString(QUrl::FullyEncoded), url);
    }

    void headers()
    {
        Api api(&m_client, "http://h");
        QCOMPARE(api.headers(), (Headers{{"Accept", "application/json"}}));
        // A null token still counts as set: the header appears as "Bearer " with nothing after it.
        // Only an Api that was never given a token leaves Authorization out.
        api.setToken(QString());
        QCOMPARE(api.headers(), (Headers{{"Accept", "application/json"}, {"Authorization", "Bearer "}}));
        api.setToken(QStringLiteral("t0k"));
        QCOMPARE(api.headers().last(), (QPair<QByteArray, QByteArray>{"Authorization", "Bearer t0k"}));
    }

    void decode_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("thrown"); // 0: no exception
        QTest::addColumn<QString>("message");
        // A successful body that is not a JSON object, be it a list, nothing or HTML, decodes to
        // an empty object instead of raising an error.
        QTest::newRow("list") << 200 << QByteArray("[1,2]") << 0 << "";
        QTest::newRow("empty") << 200 << QByteArray("") << 0 << "";
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << 0 << "";
        QTest::newRow("redirect counts as success") << 304 << QByteArray("") << 0 << "";
        QTest::newRow("error text") << 422 << QByteArray(R"({"error":"Mobile must have 10 digits."})") << 422
                                    << "Mobile must have 10 digits.";
        QTest::newRow("detail only") << 422 << QByteArray(R"({"detail":"Bad pincode."})") << 422 << "Bad pincode.";
        QTest::newRow("empty body") << 422 << QByteArray("") << 422 << "Something went wrong (422).";
        // A null "error" is treated as absent, so "detail" is used. When neither gives a text, the
        // message falls back to the one with the status number.
        QTest::newRow("null error takes detail") << 400 << QByteArray(R"({"error":null,"detail":"Use 6 digits."})")
                                                 << 400 << "Use 6 digits.";
        QTest::newRow("number error in text form") << 500 << QByteArray(R"({"error":42})") << 500 << "42";
        // A lone 0xE9 byte is not valid UTF-8, so the whole body fails to parse and its "error"
        // member is never seen.
        QTest::newRow("latin-1 body is no JSON") << 500 << QByteArray("{\"error\":\"caf\xe9\"}") << 500
                                                 << "Something went wrong (500).";
    }
    void decode()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, thrown);
        QFETCH(QString, message);
        // Both outcomes are checked. An error row that returns normally fails on thrown being 422
        // rather than 0, and a success row that throws fails because its status is not 0.
        try {
            const QJsonObject object = Api::decode(status, body);
            QCOMPARE(thrown, 0);
            QVERIFY(object.isEmpty());
        } catch (const ApiException &e) {
            QCOMPARE(e.status, thrown);
            QCOMPARE(e.message, message);
        }
    }

    void requestsCarryHeadersQueryAndBody()
    {
        FakeServer server;
        server.on("GET", "/api/v1/shop/home", 200, QJsonObject{{"store", QJsonObject{{"slug", "veg"}}}});
        server.on("POST", "/api/v1/shop/cart", 200, QJsonObject{{"cart", QJsonObject()}});
        Api api(&m_client, server.base());

        const QJsonObject home = awaitTask(api.get("/api/v1/shop/home", {{"store", "veg"}}));
        QCOMPARE(home.value("store").toObject().value("slug").toString(), "veg");
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(server.requests[0].rawQuery, "store=veg");
        QCOMPARE(server.requests[0].header("Accept"), "application/json");
        QVERIFY(!server.requests[0].hasHeader("Authorization"));

        api.setToken(QStringLiteral("abc"));
        awaitTask(api.postJson("/api/v1/shop/cart", QJsonObject{{"product_id", 7}, {"qty", 2.5}}));
        // Index 1, since the GET above was recorded as request 0.
        const FakeServer::Request &post = server.requests[1];
        QCOMPARE(post.header("Authorization"), "Bearer abc");
        QCOMPARE(post.header("Content-Type"), "application/json; charset=utf-8");
        QCOMPARE(post.json().value("qty").toDouble(), 2.5);
        QCOMPARE(api.pending(), 0);
    }

    // A prefetched answer serves the next get of the same address once, whether it is still on its
    // way or already in; it counts as pending only until it is answered.
    void prefetchedAnswerServesTheNextGetOnce_data()
    {
        QTest::addColumn<int>("serverDelayMs");
        QTest::addColumn<bool>("answeredBeforeAsked");
        QTest::newRow("still on its way") << 300 << false;
        QTest::newRow("already in") << 0 << true;
    }
    void prefetchedAnswerServesTheNextGetOnce()
    {
        QFETCH(int, serverDelayMs);
        QFETCH(bool, answeredBeforeAsked);
        FakeServer server;
        // The last value is delayMs. At 300 ms the get below is made while the prefetch is still
        // unanswered; at 0 the other row waits for the answer first.
        server.on("GET", "/api/v1/shop/home",
                  {200, QJsonDocument(QJsonObject{{"tagline", "Fresh"}}).toJson(), "application/json", serverDelayMs});
        Api api(&m_client, server.base());
        api.prefetch("/api/v1/shop/home", {{"store", "veg"}});
        // Checked before the event loop has run, so prefetch must count its request at once and
        // not when it is sent.
        QCOMPARE(api.pending(), 1);
        if (answeredBeforeAsked)
            QTRY_COMPARE(api.pending(), 0);

        const QJsonObject home = awaitTask(api.get("/api/v1/shop/home", {{"store", "veg"}}));
        QCOMPARE(home.value("tagline").toString(), "Fresh");
        // Still one request: the get took over the prefetched answer and sent nothing itself.
        QCOMPARE(server.requestsTo("/api/v1/shop/home").size(), 1);
        QCOMPARE(api.pending(), 0);

        // Taken once: the next get asks again, as does one for another store.
        awaitTask(api.get("/api/v1/shop/home", {{"store", "veg"}}));
        api.prefetch("/api/v1/shop/home", {{"store", "veg"}});
        awaitTask(api.get("/api/v1/shop/home", {{"store", "fruit"}}));
        // The four are the first prefetch, the repeated veg get, the second prefetch and the fruit
        // get. The second prefetch is not awaited, so its arrival has to be polled for.
        QTRY_COMPARE(server.requestsTo("/api/v1/shop/home").size(), 4);
        // No get ever takes the second veg answer, yet pending must return to 0 once it is in.
        QTRY_COMPARE(api.pending(), 0);
    }

    void errorStatusRaisesApiException()
    {
        FakeServer server;
        server.on("POST", "/api/v1/shop/login", 401, QJsonObject{{"error", "Wrong password."}});
        Api api(&m_client, server.base());
        try {
            awaitTask(api.postJson("/api/v1/shop/login", {}));
            // Without this line the test would pass when no exception is raised, as the checks
            // stand only in the handler.
            QFAIL("no exception");
        } catch (const ApiException &e) {
            QCOMPARE(e.status, 401);
            QCOMPARE(e.message, "Wrong password.");
        }
    }

    void networkFailureIsNotAnApiException()
    {
        quint16 closedPort;
        {
            // Lives just long enough to learn a port number. Once the block ends nothing listens
            // there, so the connection is refused.
            FakeServer gone;
            closedPort = QUrl(gone.base()).port();
        }
        Api api(&m_client, QStringLiteral("http://127.0.0.1:%1").arg(closedPort));
        QVERIFY_THROWS_EXCEPTION(NetworkException, awaitTask(api.get("/api/v1/shop/stores")));
    }

    // The status line came, the body did not: that is no answer, whatever the status says.
    void brokenBodyIsANetworkFailure_data()
    {
        QTest::addColumn<bool>("reset");
        QTest::newRow("reset mid-body") << true;
        QTest::newRow("closed short of its length") << false;
    }
    void brokenBodyIsANetworkFailure()
    {
        QFETCH(bool, reset);
        // The header promises 64 bytes but only 26 follow, so the body is short by 38 however the
        // connection ends.
        RawServer server("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 64\r\n\r\n"
                         "{\"stores\": [{\"slug\": \"veg\"",
                         reset);
        Api api(&m_client, server.base());
        QVERIFY_THROWS_EXCEPTION(NetworkException, awaitTask(api.get("/api/v1/shop/stores")));
    }

    // A compressed answer is whole although its text is longer than the length sent.
    void compressedAnswerIsWhole()
    {
        // The text is 80 bytes, and its repeated entries make it deflate to fewer. A check of
        // decoded bytes against Content-Length would wrongly reject this answer.
        const QByteArray text = R"({"stores": [{"slug": "veg"}, {"slug": "veg"}, {"slug": "veg"}, {"slug": "veg"}]})";
        const QByteArray deflated = qCompress(text).mid(4); // zlib stream without Qt's length prefix
        RawServer server("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Encoding: deflate\r\n"
                         "Connection: close\r\nContent-Length: " + QByteArray::number(deflated.size()) + "\r\n\r\n"
                             + deflated,
                         false);
        Api api(&m_client, server.base());
        QCOMPARE(awaitTask(api.get("/api/v1/shop/stores")).value("stores").toArray().size(), 4);
    }

    void uploadSendsFieldsAndFiles()
    {
        FakeServer server;
        server.on("POST", "/api/v1/shop/orders/5/return", 200, QJsonObject{{"ok", true}});
        QTemporaryFile photo;
        QVERIFY(photo.open());
        photo.write("PHOTO-BYTES");
        // The upload opens the file by name, so the bytes must have left this object's write
        // buffer first.
        photo.flush();
        Api api(&m_client, server.base());
        const UploadFile file{QStringLiteral("bad \"name\".jpg"), photo.fileName()};
        const QJsonObject reply = awaitTask(
            api.upload("/api/v1/shop/orders/5/return", {{"reason", "Damaged"}}, {{"photos", file}, {"photos", file}}));
        QCOMPARE(reply.value("ok").toBool(), true);
        const FakeServer::Request &sent = server.requests.at(0);
        QVERIFY(sent.header("Content-Type").startsWith("multipart/form-data; boundary="));
        QVERIFY(sent.body.contains("name=\"reason\"\r\n\r\nDamaged"));
        // Quotes in a file name are sent as %22, since a bare one would end the filename value
        // early. The count of 2 shows that a repeated field name sends both parts.
        QCOMPARE(sent.body.count("filename=\"bad %22name%22.jpg\""), 2);
        QCOMPARE(sent.body.count("PHOTO-BYTES"), 2);

        const UploadFile missing{QStringLiteral("x.jpg"), QStringLiteral("/nonexistent/x.jpg")};
        // An unreadable file must surface as an exception to the caller, not as an upload without
        // the photo.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 awaitTask(api.upload("/api/v1/shop/orders/5/return", {}, {{"photos", missing}})));
    }
};

// Creates a QCoreApplication, which gives the event loop that sockets and timers need, without
// requiring a display.
QTEST_GUILESS_MAIN(TestApi)
#include "test_api.moc"
