// Placements: how a piece is read (colours, kinds, buttons), the countdown, the IST day they close
// for, the saved list, and the layer that pushes the screens inward and shows one pop-up at a time.
#include "await_task.h"
#include "i18n/i18n.h"
#include "link/velk_countdown.h"
#include "link/velk_place_view.h"
#include "link/velk_places.h"
#include "link/velk_places_host.h"
#include "platform/preferences.h"
#include "shop_app.h"
#include "shop_world.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <ctime>
#include <memory>

namespace {

// Adds id and pos after copying more, so these two win if more carries the same keys.
QJsonObject place(const QString &id, const QString &pos, const QJsonObject &more = {})
{
    QJsonObject p = more;
    p.insert("id", id);
    p.insert("pos", pos);
    return p;
}

// ok is a QJsonValue rather than a bool so that a test can send an answer whose flag has the wrong
// type, such as the text "true".
QByteArray answer(const QJsonArray &items, const QJsonValue &ok = true)
{
    return QJsonDocument(QJsonObject{{"ok", ok}, {"items", items}}).toJson(QJsonDocument::Compact);
}

// Keeps the order of the views, so comparing with a list of ids checks order and duplicates as
// well as membership.
QStringList ids(const QVariantList &views)
{
    QStringList out;
    for (const QVariant &v : views)
        out << v.toMap().value("id").toString();
    return out;
}

// The text must end in Z. Qt::ISODate reads a time without a zone as local time, which would tie
// the tests to the computer's zone.
QDateTime utc(const QString &iso) { return QDateTime::fromString(iso, Qt::ISODate); }

// This process in another time zone for a while.
struct ProcessZone
{
    // Member initialisers run before the constructor's body, so this still holds the old value
    // when TZ is overwritten.
    const QByteArray before = qgetenv("TZ");
    // qgetenv gives an empty array both for an unset variable and for an empty one. This flag
    // keeps them apart so the destructor can restore the right state.
    const bool had = qEnvironmentVariableIsSet("TZ");
    explicit ProcessZone(const char *zone)
    {
        qputenv("TZ", zone);
        // The C library keeps the zone it has read, so a changed TZ counts only after tzset. The
        // destructor needs the same call after putting the variable back.
        tzset();
    }
    ~ProcessZone()
    {
        if (had)
            qputenv("TZ", before);
        else
            qunsetenv("TZ");
        tzset();
    }
};

// The service as a new start of the app finds it, with a clock the test moves.
struct Run : ShopWorld
{
    // The service reads this through the lambda set in the constructor, so assigning to it moves
    // the time at once, with no call to the service.
    QDateTime clock = utc("2026-01-05T18:20:00Z"); // 23:50 in India
    Run()
    {
        // The service's state is shared by the whole process, so what an earlier test left is
        // dropped before this one begins.
        VelkPlaces::forgetRun();
        VelkPlaces::setClock([this] { return clock; });
    }
    ~Run()
    {
        VelkPlaces::forgetRun();
        // The installed clock holds a pointer to this object, so it must be replaced before the
        // object goes away.
        VelkPlaces::setClock({});
    }
    void serve(const QJsonArray &items) { server.on("GET", "/api/v1/apps/placements", {200, answer(items)}); }
    // Starts the service as the first placements layer does and waits for the server's list.
    void start()
    {
        // Counting from the present total lets start() be called several times in one test: after
        // one earlier request it waits for the second, not for any request at all.
        const qsizetype before = server.requestsTo("/api/v1/apps/placements").size();
        VelkPlaces::start();
        QTRY_COMPARE(server.requestsTo("/api/v1/apps/placements").size(), before + 1);
        // The count above shows that the request reached the server, not that its answer was taken
        // in. These 50 ms of event loop give the answer time to arrive and change the list.
        QTest::qWait(50);
    }
    // Drops only what the service holds in memory. Preferences and the test's clock stay, so saved
    // lists and closed ids are read back as after a real restart.
    void restart()
    {
        VelkPlaces::forgetRun();
        start();
    }
};

// The smallest page that uses the layer. The rectangle plays the part of the app's screens: it
// fills its parent and takes focus, so a test can measure how far the strips push it and see
// whether the keys come back to it.
const char *kHost = R"(
import QtQuick
import Talvor

VelkPlacesHost {
    Rectangle {
        objectName: "screens"
        anchors.fill: parent
        color: "black"
        focus: true
    }
}
)";

} // namespace

// Stands in for the system's browser, dialler and mail client.
class LinkCatcher : public QObject
{
    Q_OBJECT
public:
    // Links in the order they arrived, as text, so one comparison shows both which ones got
    // through and in what form.
    QStringList opened;
    // QDesktopServices finds the handler by its name at run time, so it must be invokable and take
    // a single QUrl.
    Q_INVOKABLE void take(const QUrl &url) { opened << url.toString(); }
};

class TestVelkPlaces : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        prepareToolkit();
        initI18n();
    }

    void coloursAndForeground()
    {
        // A gradient needs a valid bg1, which is # and exactly six hex digits. Without it the
        // piece's own text colour is ignored too: "#12AB3" with color "#FF0000" still gives the
        // theme's foreground. With a valid bg1 and no color the text is white.
        const struct
        {
            QJsonObject piece;
            bool gradient;
            // An invalid QColor in bg2 only fills the column for rows without a gradient, where it
            // is not compared.
            QColor bg2, fg;
        } cases[] = {
            {{{"bg1", "#12aB3c"}, {"bg2", "#000000"}, {"color", "#FF0000"}}, true, QColor(0, 0, 0), QColor(255, 0, 0)},
            {{{"bg1", "#12AB3C"}, {"bg2", "nope"}}, true, QColor(0x12, 0xAB, 0x3C), Qt::white},   // bg2 falls back to bg1
            {{{"bg1", "#12AB3"}, {"color", "#FF0000"}}, false, QColor(), QColor(0xE7, 0xEC, 0xFA)}, // theme colour
            {{{"bg1", "12AB3C"}}, false, QColor(), QColor(0xE7, 0xEC, 0xFA)},
            {{{"bg1", "#12AB3C44"}}, false, QColor(), QColor(0xE7, 0xEC, 0xFA)},
        };
        for (const auto &c : cases) {
            const QVariantMap view = velkPlaceView(c.piece);
            QCOMPARE(view.value("gradient").toBool(), c.gradient);
            QCOMPARE(view.value("fg").value<QColor>(), c.fg);
            if (c.gradient)
                QCOMPARE(view.value("bg2").value<QColor>(), c.bg2);
        }
        // Upper and lower case digits may be mixed, but the text is not trimmed: one leading space
        // makes it no colour, and so does a value that is not text.
        QCOMPARE(VelkPlaces::hex("#a0B1c2"), QColor(0xA0, 0xB1, 0xC2));
        QVERIFY(!VelkPlaces::hex(" #A0B1C2"));
        QVERIFY(!VelkPlaces::hex(QJsonValue()));
    }

    void piecesByKind()
    {
        // Four entries go in and two come out: the one without a label and the bare number 7 are
        // dropped, while a missing url does not drop a button.
        const QVariantMap buttons = velkPlaceView(
            {{"type", "buttons"},
             {"items", QJsonArray{QJsonObject{{"label", "Go"}, {"url", "https://a.in"}},
                                  QJsonObject{{"label", "Later"}, {"kind", "ghost"}},
                                  QJsonObject{{"url", "https://no-label.in"}}, 7}}});
        const QVariantList list = buttons.value("buttons").toList();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0).toMap().value("primary").toBool(), true);
        QCOMPARE(list.at(1).toMap().value("primary").toBool(), false); // ghost: outlined
        QCOMPARE(list.at(1).toMap().value("url").toString(), "");       // no url: the view disables it

        // Kinds are folded together: a slider is drawn as cards, and a banner as text.
        QCOMPARE(velkPlaceView({{"type", "slider"}}).value("kind").toString(), "cards");
        QCOMPARE(velkPlaceView({{"type", "banner"}}).value("kind").toString(), "text");
        // Titles lose their outer spaces, and a numeric id becomes text, since closing and storing
        // a piece work with text ids.
        QCOMPARE(velkPlaceView({{"title", "  Sale  "}, {"id", 42}}).value("title").toString(), "Sale");
        QCOMPARE(velkPlaceView({{"id", 42}}).value("id").toString(), "42");
        // Only objects survive, so the list of three shrinks to one. An object where the list
        // should be gives an empty list, not a list of one.
        QCOMPARE(VelkPlaces::list(QJsonArray{QJsonObject{{"id", "a"}}, "b", 3}).size(), 1);
        QVERIFY(VelkPlaces::list(QJsonObject{{"id", "a"}}).isEmpty());
    }

    void countdownTexts()
    {
        // Targets without a zone are India's time whatever zone this computer is in.
        const ProcessZone newYork("America/New_York");
        // Passed to textAt directly, so the table needs no service clock. The countdown object
        // further down takes its time from that clock instead.
        const QDateTime now = utc("2026-01-24T04:30:00Z"); // 10:00 in India
        const struct
        {
            // Leftover seconds are cut off, not rounded: 10:45:30 less 10:00 gives 0h 45m. Days
            // appear only from one full day on, so 14 hours has no "0d". A target equal to now
            // still counts as 0h 0m; the after text starts once it has passed.
            QString until, expected;
        } cases[] = {
            {"2026-01-26T18:30", "2d 8h 30m"},          // to the minute
            {"2026-01-24T10:45:30", "0h 45m"},          // with seconds
            {"2026-01-24T10:45:30.500", "0h 45m"},      // and milliseconds
            {"2026-01-25", "14h 0m"},                   // a plain date: its midnight in India
            {"2026-03-08T02:30", "42d 16h 30m"},        // a time New York skips, none in India
            {"2026-01-24T10:00", "0h 0m"},
            {"2026-01-24T09:59", "Over"},               // passed
            {"2026-01-25T04:30:00Z", "1d 0h 0m"},       // UTC
            {"2026-01-24T06:15:00+01:00", "0h 45m"},    // its own offset
            {"soon", "Over"},                            // unreadable
            {"", "Over"},
        };
        for (const auto &c : cases)
            QVERIFY2(VelkCountdown::textAt(c.until, "Over", now) == c.expected,
                     qPrintable(c.until + " -> " + VelkCountdown::textAt(c.until, "Over", now)));

        // Drawn again every 30 s only while shown; the text follows the clock.
        Run run;
        run.clock = utc("2026-01-26T12:59:20Z"); // 18:29:20 in India
        VelkCountdown countdown;
        countdown.setUntil("2026-01-26T18:30");
        countdown.setAfter("Over");
        // 40 seconds remain, less than a minute but not yet passed, so zero is shown rather than
        // the after text.
        QCOMPARE(countdown.text(), "0h 0m");
        countdown.setRunning(true);
        QVERIFY(countdown.running());
        // Now 18:30:20, 20 seconds past the target. No event loop runs before the next check, so
        // text() must work out its answer when read instead of keeping the last one drawn.
        run.clock = run.clock.addSecs(60);
        QCOMPARE(countdown.text(), "Over");
        countdown.setRunning(false);
        QVERIFY(!countdown.running());
    }

    // The "after" text is drawn when the target passes, not at the next 30-second redraw.
    void countdownSwitchesWhenTheTargetPasses()
    {
        // The constructor clears the service's state, and the destructor removes the clock that
        // this test installs in place of Run's own.
        Run run;
        const QDateTime target = utc("2026-01-26T13:00:00Z");
        QElapsedTimer elapsed;
        elapsed.start();
        // This clock really runs, starting 700 ms before the target, so the switch is due in under
        // a second.
        VelkPlaces::setClock([&] { return target.addMSecs(elapsed.elapsed() - 700); });
        VelkCountdown countdown;
        countdown.setUntil("2026-01-26T18:30");
        countdown.setAfter("Over");
        countdown.setRunning(true);
        // Attached after the setters and setRunning, so the signals they send directly are not
        // mistaken for the redraw at the target.
        QSignalSpy redraws(&countdown, &VelkCountdown::changed);
        // Three seconds leave room for a slow computer yet stay far below the 30-second redraw,
        // which therefore cannot make this pass.
        QTRY_VERIFY_WITH_TIMEOUT(!redraws.isEmpty(), 3000);
        QCOMPARE(countdown.text(), "Over");
    }

    void todayIsIndiasDay()
    {
        Run run;
        // 18:29:59 UTC is 23:59:59 in India, five and a half hours ahead; one second later the
        // date there changes while the UTC date does not.
        run.clock = utc("2026-01-05T18:29:59Z");
        QCOMPARE(VelkPlaces::today(), "2026-01-05");
        run.clock = utc("2026-01-05T18:30:00Z");
        QCOMPARE(VelkPlaces::today(), "2026-01-06");
    }

    void splitByPosOnePopupAtATime()
    {
        Run run;
        // The positions are mixed on purpose: each strip must pick out its own pieces and keep the
        // server's order among them.
        run.serve({place("t", "top"), place("s", "side"), place("p1", "popup"), place("b", "bottom"),
                   place("p2", "popup"), place("t2", "top")});
        VelkPlacesHostState host;
        run.start();
        QCOMPARE(ids(host.top()), QStringList({"t", "t2"}));
        QCOMPARE(ids(host.bottom()), QStringList({"b"}));
        // Pop-ups wait in the server's order. p2 becomes visible only when p1 is closed, and
        // closing the last one leaves hasPopup false.
        QCOMPARE(host.popup().value("id").toString(), "p1");
        VelkPlaces::close("p1");
        QCOMPARE(host.popup().value("id").toString(), "p2");
        VelkPlaces::close("p2");
        QVERIFY(!host.hasPopup());
        QCOMPARE(run.server.requestsTo("/api/v1/apps/placements").at(0).rawQuery, "app=shop&lang=en");
    }

    void closedForTheDayInIndia()
    {
        Run run; // 23:50 in India
        run.serve({place("sale", "top"), place("tip", "top")});
        VelkPlacesHostState host;
        run.start();
        // Takes effect at once on a host that is already showing, with no new request.
        VelkPlaces::close("sale");
        QCOMPARE(ids(host.top()), QStringList({"tip"}));

        run.clock = run.clock.addSecs(5 * 60); // 23:55, the same day: still closed after a restart
        run.restart();
        QCOMPARE(ids(host.top()), QStringList({"tip"}));

        // From 23:55, 15 minutes lead into 6 January. The closing was stored for the 5th, so it no
        // longer matches and the piece returns to its old place before tip.
        run.clock = run.clock.addSecs(15 * 60); // 00:10 the next day: back
        run.restart();
        QCOMPARE(ids(host.top()), QStringList({"sale", "tip"}));
        QVERIFY(Preferences::text("velk.places.closed.sale")); // old days stay stored, unread
    }

    void savedListShowsAtOnceAndBadAnswersChangeNothing()
    {
        Run run;
        // Must be set before the start, because the language goes both into the request and into
        // the key the list is saved under.
        Preferences::setText("app_lang", "hi");
        run.serve({place("a", "top")});
        run.start();
        QCOMPARE(run.server.requestsTo("/api/v1/apps/placements").at(0).rawQuery, "app=shop&lang=hi");
        QCOMPARE(*Preferences::text("velk.places.hi"), R"([{"id":"a","pos":"top"}])");

        // The next start shows the saved list before the (slow) server answers.
        run.server.on("GET", "/api/v1/apps/placements", {200, answer({place("b", "top")}), "application/json", 300});
        VelkPlaces::forgetRun();
        // Creating a host is enough to start the service. The next check runs before any event
        // loop, so "a" can only come from the saved list; "b" replaces it when the delayed answer
        // arrives.
        VelkPlacesHostState host;
        QCOMPARE(ids(host.top()), QStringList({"a"}));
        QTRY_COMPARE(ids(host.top()), QStringList({"b"}));

        // Three ways to be refused: ok is false, ok is the text "true" instead of a boolean, and a
        // body that is fine but comes with status 500.
        for (const FakeServer::Reply &bad : {FakeServer::Reply{200, answer({place("c", "top")}, false)},
                                             FakeServer::Reply{200, answer({place("c", "top")}, "true")},
                                             FakeServer::Reply{500, answer({place("c", "top")})}}) {
            run.server.on("GET", "/api/v1/apps/placements", bad);
            // Waits for the refresh to end, so the unchanged list below is a result and not merely
            // an answer still on its way.
            awaitTask(VelkPlaces::refresh("hi"));
            QCOMPARE(ids(host.top()), QStringList({"b"}));
        }
        // The saved copy must survive as well, or the next start would show a refused list.
        QCOMPARE(*Preferences::text("velk.places.hi"), R"([{"id":"b","pos":"top"}])");
    }

    void linksOpenOnlyWithSafeSchemes()
    {
        LinkCatcher catcher;
        // The unwanted schemes get a handler too. If open() let one through, it would show up in
        // the catcher's list instead of starting a program on this computer.
        for (const char *scheme : {"https", "http", "tel", "mailto", "file", "javascript", "ftp"})
            QDesktopServices::setUrlHandler(scheme, &catcher, "take");
        // The first link has spaces around it and is expected without them, so trimming comes
        // before the scheme is checked.
        for (const QString url : {" https://a.in/x ", "http://a.in", "tel:+911234567890", "mailto:a@b.in",
                                  "file:///etc/passwd", "javascript:alert(1)", "ftp://a.in", "not a url", ""})
            VelkPlaces::open(url);
        // Handlers belong to the whole process, so they are removed before later tests run.
        for (const char *scheme : {"https", "http", "tel", "mailto", "file", "javascript", "ftp"})
            QDesktopServices::unsetUrlHandler(scheme);
        QCOMPARE(catcher.opened, QStringList({"https://a.in/x", "http://a.in", "tel:+911234567890", "mailto:a@b.in"}));
    }

    void stripsPushTheScreensAndThePopupTakesTheKeys()
    {
        Run run;
        run.serve({place("top", "top", {{"title", "Festive sale"}, {"type", "countdown"}, {"until", "2026-01-07T21:00"},
                                        {"bg1", "#7C2D12"}}),
                   place("foot", "bottom", {{"type", "quote"}, {"text", "Fresh"}}),
                   place("pop", "popup", {{"title", "Hello"}, {"label", "<b>Go</b>"}, {"url", "https://a.in"}})});
        QTemporaryDir dir;
        QFile file(dir.filePath("Host.qml"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kHost);
        // Closing writes out the buffered text; the view reads the file from disk next.
        file.close();
        QQuickView view;
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        // Makes the root item 900 by 700. The strip limit and the final height below are worked
        // out from that 700.
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(900, 700);
        view.setSource(QUrl::fromLocalFile(file.fileName()));
        QCOMPARE(view.status(), QQuickView::Ready);
        view.show();
        // Active focus and key presses depend on an active window, so nothing about the keys can
        // be tested before this.
        QVERIFY(QTest::qWaitForWindowActive(&view));
        QQuickItem *root = view.rootObject();
        QQuickItem *screens = findItem(root, "screens");
        // Gives the keys a known owner, to which closing the pop-up must return them.
        screens->forceActiveFocus();

        QQuickItem *top = findItem(root, "velk-places-top");
        QQuickItem *bottom = findItem(root, "velk-places-bottom");
        QTRY_VERIFY(top->isVisible() && bottom->isVisible() && top->height() > 0 && bottom->height() > 0);
        // Run's clock stands at 23:50 on 5 January in India, and 21:00 on the 7th is 1 day, 21
        // hours and 10 minutes away. The clock does not move, so the text is exact.
        QTRY_COMPARE(findItem(root, "velk-place-countdown-top")->property("text").toString(), "1d 21h 10m");
        // The items have different parents, so their edges are compared in scene coordinates.
        // Equal edges mean that the strips neither cover the screens nor leave a gap.
        const QRectF content = screens->mapRectToScene(QRectF(0, 0, screens->width(), screens->height()));
        QCOMPARE(content.top(), top->mapRectToScene(QRectF(0, 0, top->width(), top->height())).bottom());
        QCOMPARE(content.bottom(), bottom->mapRectToScene(QRectF(0, 0, bottom->width(), bottom->height())).top());
        // Each strip may take at most 30 percent of the window, here 210 of 700 pixels.
        QVERIFY(top->height() <= 700 * 0.3 && bottom->height() <= 700 * 0.3);

        // The pop-up has the keys: Tab stays in it, Esc closes it for today and gives the keys back.
        QQuickItem *popup = findItem(root, "velk-places-popup");
        QTRY_VERIFY(popup->isVisible() && popup->hasActiveFocus());
        // Server texts are never markup: the label shows its tags as typed.
        const QList<QQuickItem *> inside = popup->findChildren<QQuickItem *>();
        // Searches by the drawn text and the class name, as the item's C++ type is private to Qt
        // Quick. Finding the tags in the text is not enough, so the format is checked next.
        const auto label = std::find_if(inside.begin(), inside.end(), [](QQuickItem *item) {
            return item->inherits("QQuickText") && item->property("text").toString() == "<b>Go</b>";
        });
        QVERIFY(label != inside.end());
        QCOMPARE((*label)->property("textFormat").toInt(), int(Qt::PlainText));
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(&view, Qt::Key_Tab);
            // isAncestorOf is false for the pop-up itself and for null, so after each Tab the
            // focus must sit on something inside it.
            QVERIFY(popup->isAncestorOf(view.activeFocusItem()));
        }
        QTest::keyClick(&view, Qt::Key_Escape);
        QTRY_VERIFY(!popup->isVisible());
        // Hiding the pop-up alone would not do: its id must be among the closed ones, or it would
        // come back on the next start.
        QVERIFY(VelkPlaces::instance()->closed().contains("pop"));
        QVERIFY(screens->hasActiveFocus());

        // Closing the strips gives the screens the whole window.
        QVERIFY(click(findItem(root, "velk-place-close-top")));
        QVERIFY(click(findItem(root, "velk-place-close-foot")));
        // Waits because the layout follows the clicks later. A strip without pieces must give up
        // its whole height.
        QTRY_COMPARE(screens->height(), 700.0);
    }
};

// The strip test opens a real window, so this program needs a GUI application, not just an event
// loop.
QTEST_MAIN(TestVelkPlaces)
#include "test_velk_places.moc"
