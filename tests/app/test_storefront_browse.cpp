/*
 * Drives the storefront's screen states, shared models and widget helpers directly, with no
 * window, and compares the requests that reach a fake server with the state that results. Most
 * tests build a Shop, which saves a store, starts the session and empties the request log, so
 * request counts begin at zero. A test then registers a reply, calls a state's method and waits,
 * with awaitTask for a returned task or settle for calls that run on by themselves. Navigation and
 * link requests go through process-wide objects, which the tests watch with signal spies.
 */
#include "api/api.h"
#include "data/cart.h"
#include "data/session.h"
#include "shop_world.h"
#include "i18n/i18n.h"
#include "link/velk_hookup.h"
#include "platform/preferences.h"
#include "platform/secret_store.h"
#include "screens/home_shell.h"
#include "screens/navigator.h"
#include "screens/products_screen.h"
#include "screens/shop_screen.h"
#include "screens/stores_screen.h"
#include "test_env.h"
#include "data/json_text.h"
#include "widgets/notices.h"
#include "widgets/product_rows.h"
#include "widgets/shop_widgets.h"

#include "await_task.h"
#include <QAbstractItemModelTester>
#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {

// Expected when no usable answer came: for a failed connection, but also for a 200 reply whose
// JSON has the wrong shape.
const QString kUnreachable = QStringLiteral("Could not reach TALVOR — check your internet connection.");

QString json(const QJsonObject &object) { return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)); }

QJsonObject product(int id)
{
    return {{"id", id}, {"name", QStringLiteral("Item %1").arg(id)}, {"price", 10}, {"image", ""}};
}

// The counts are taken as given and not checked against `ids`, so a reply can be one part of a
// longer list: productsPage(1, 2, 4, {1, 2}) is page 1 of 2 and carries two of four products.
QJsonObject productsPage(int page, int pages, int total, QList<int> ids)
{
    QJsonArray products;
    for (int id : ids)
        products.append(product(id));
    return {{"products", products}, {"page", page}, {"pages", pages}, {"total", total}};
}

QJsonObject storesReply(const QStringList &slugs)
{
    QJsonArray stores;
    for (const QString &slug : slugs)
        stores.append(QJsonObject{{"slug", slug}, {"name", slug.toUpper()}});
    return {{"stores", stores}};
}

using Pairs = QList<QPair<QString, QString>>;

// The shared models against a fake server, with the store "veg" chosen (signed in when asked).
struct Shop : ShopWorld
{
    // With `chosen` false no store is saved, which is what the chooser tests start from. The saved
    // tagline "Old" differs from the ones the home replies carry, so a refreshed record can be
    // told from the saved one.
    explicit Shop(bool signedIn = false, bool chosen = true)
    {
        if (chosen)
            Preferences::setText("shop.store", json({{"slug", "veg"}, {"name", "Veg Mart"}, {"tagline", "Old"}}));
        if (signedIn) {
            Preferences::setText("shop.me.veg", json({{"name", "Asha"}}));
            // The token is stored for this server's address and the slug "veg"; requests made for
            // that store then carry "Bearer tok".
            env.saveTokens(server.base(), {{"veg", "tok"}});
            server.on("GET", "/api/v1/shop/me", 200, QJsonObject{{"me", QJsonObject{{"name", "Asha"}}}});
            server.on("GET", "/api/v1/shop/cart", 200, QJsonObject{{"cart", QJsonObject{{"lines", QJsonArray()}}}});
        }
        // Preferences, tokens and replies have to be in place by now, since starting the session
        // may read them or send requests.
        awaitTask(session.init());
        settle();
        // Drops the traffic of the start, so that tests can count and index only their own
        // requests.
        server.requests.clear();
    }
};

} // namespace

// Stands in for the browser: QDesktopServices hands it the links it would open.
class BrowserStandIn : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this by name through the meta-object, so it has to stay a slot named
    // `open` that takes a QUrl.
    void open(const QUrl &url) { opened.append(url); }
};

class TestStorefrontBrowse : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function and each data row, also after a failure.
    // LinkRequests and the language outlive a test: a request left here would be served by the
    // next HomeShellState that starts.
    void cleanup()
    {
        LinkRequests::instance()->setOpenTab({});
        LinkRequests::instance()->setOpenOrder({});
        LinkRequests::instance()->setOpenVehicle({});
        setLang("en");
    }

    // ---- shared widgets

    void discountPercent_data()
    {
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("mrp");
        QTest::addColumn<int>("percent");
        QTest::newRow("ten off") << 90.0 << 100.0 << 10;
        // An mrp below the price gives 0, not a negative discount; the next row does the same for
        // an mrp of 0, by which nothing could be divided.
        QTest::newRow("mrp below price") << 100.0 << 90.0 << 0;
        QTest::newRow("no mrp") << 100.0 << 0.0 << 0;
        QTest::newRow("equal") << 100.0 << 100.0 << 0;
        // (100 - 66.5) / 100 is 33.5 %, which has to become 34; cutting off the fraction would
        // give 33.
        QTest::newRow("half rounds up") << 66.5 << 100.0 << 34;
        QTest::newRow("free") << 0.0 << 50.0 << 100;
    }
    void discountPercent()
    {
        QFETCH(double, price);
        QFETCH(double, mrp);
        QFETCH(int, percent);
        // The leading :: is needed because the test method of the same name hides the free
        // function.
        QCOMPARE(::discountPercent(price, mrp), percent);
    }

    void cardTexts()
    {
        // Brand and size are joined by a dot only when both have text; an empty or missing one
        // leaves no stray separator. A size may also arrive as a number, so 500 is shown as "500".
        QCOMPARE(cardSubtitle({{"brand", "Amul"}, {"size", ""}}), "Amul");
        QCOMPARE(cardSubtitle({{"size", "1 kg"}}), "1 kg");
        QCOMPARE(cardSubtitle({{"brand", "Amul"}, {"size", 500}}), "Amul · 500");
        QCOMPARE(cardSubtitle({}), "");

        const auto stock = [](QJsonValue ok, QString colour) { return QJsonObject{{"ok", ok}, {"colour", colour}}; };
        // A badge appears for goods that are not ok, and also for ok ones in orange; ok and green
        // needs none. A missing stock value shows no badge either.
        QVERIFY(!showsStockBadge(stock(true, "green")));
        QVERIFY(showsStockBadge(stock(true, "orange")));
        QVERIFY(showsStockBadge(stock(false, "red")));
        QVERIFY(!showsStockBadge(QJsonValue()));
        QCOMPARE(stockColour("red"), QColor(0xFF, 0x4D, 0x6D));
        QCOMPARE(stockColour("orange"), QColor(0xFF, 0xB2, 0x3F));
        QCOMPARE(stockColour("indigo"), QColor(0xA7, 0x8B, 0xFA));
        QCOMPARE(stockColour("purple"), QColor(0x2B, 0xF0, 0xA0));
    }

    void shopPagesOpenTheSignedLinkOrSayWhy()
    {
        Shop shop(true);
        BrowserStandIn browser;
        QDesktopServices::setUrlHandler("https", &browser, "open");
        // The file scheme is caught too, so that a file link opened by mistake would show up in
        // browser.opened and not start a program on the machine.
        QDesktopServices::setUrlHandler("file", &browser, "open");
        QSignalSpy notices(Notices::instance(), &Notices::shown);

        shop.server.on("POST", "/api/v1/shop/web-link", 200, QJsonObject{{"url", "https://veg.example/pay?t=1"}});
        awaitTask(openShopPage("/shop/checkout"));
        // The page path travels as "to" in the body, with the store's token in the header; what
        // gets opened is the address in the reply, not the path asked for.
        QCOMPARE(shop.server.requests.last().json(), (QJsonObject{{"to", "/shop/checkout"}}));
        QCOMPARE(shop.server.requests.last().header("Authorization"), "Bearer tok");
        QCOMPARE(browser.opened, (QList<QUrl>{QUrl("https://veg.example/pay?t=1")}));

        // A link the browser should not get is dropped without a word.
        shop.server.on("POST", "/api/v1/shop/web-link", 200, QJsonObject{{"url", "file:///etc/passwd"}});
        awaitTask(openShopPage("/shop/checkout"));
        QCOMPARE(browser.opened.size(), 1);
        QCOMPARE(notices.size(), 0);

        shop.server.on("POST", "/api/v1/shop/web-link", 401, QJsonObject{{"error", "Not signed in."}});
        // The server's error text is itself the key for the translation, so one catalogue entry is
        // enough to see the notice come out in Hindi.
        loadCatalogue(R"({"hi": {"Not signed in.": "साइन इन नहीं है।"}})");
        setLang("hi");
        awaitTask(openShopPage("/shop/profile/edit"));
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.last().at(0).toString(), "साइन इन नहीं है।");

        // Nothing is expected to listen on this local port, so the connection fails at once
        // without a real network. The shared Api pointer must be put back before `offline` goes
        // out of scope.
        Api offline(&shop.client, "http://127.0.0.1:1");
        Api::setInstance(&offline);
        awaitTask(openShopPage("/shop/checkout"));
        Api::setInstance(&shop.api);
        QCOMPARE(notices.size(), 2);
        QCOMPARE(notices.last().at(0).toString(), t(kUnreachable));
        QCOMPARE(browser.opened.size(), 1);
        // Handlers are registered for the whole process, while `browser` lives only in this
        // function.
        QDesktopServices::unsetUrlHandler("https");
        QDesktopServices::unsetUrlHandler("file");
        // The one-entry catalogue was for this test only; the translations are set up afresh for
        // those that follow.
        initI18n();
    }

    // ---- store chooser

    void storesLoadSendsTheTextAsTyped()
    {
        Shop shop(false, false);
        shop.server.on("GET", "/api/v1/shop/stores", 200, storesReply({"veg", "tea"}));
        StoresScreenState state;
        awaitTask(state.doLoad(""));
        // Empty text leaves "q" out altogether and does not send "q=".
        QCOMPARE(shop.server.requests.last().rawQuery, "");
        QVERIFY(state.hasStores());
        QCOMPARE(state.stores().size(), 2);

        // Neither the leading space nor the inner one is touched: " ve g" goes out as "+ve+g". The
        // product search differs here, as it trims its text.
        awaitTask(state.doLoad(" ve g"));
        QCOMPARE(shop.server.requests.last().rawQuery, "q=+ve+g");
    }

    void storesFailuresShowOnceAndKeepTheList()
    {
        Shop shop(false, false);
        StoresScreenState state;
        shop.server.on("GET", "/api/v1/shop/stores", 500, QJsonObject{{"error", "Something went wrong."}});
        awaitTask(state.doLoad(""));
        QVERIFY(!state.hasStores());
        // A server that answers with an error has its own text shown; kUnreachable is kept for
        // replies that give none.
        QCOMPARE(state.error(), "Something went wrong.");

        shop.server.on("GET", "/api/v1/shop/stores", 200, storesReply({"veg"}));
        awaitTask(state.doLoad(""));
        // A good answer also takes away the error of the load before it.
        QCOMPARE(state.error(), "");

        // A reply of the wrong shape counts as no answer; the list shown stays.
        shop.server.on("GET", "/api/v1/shop/stores", 200, QJsonObject{{"stores", QJsonArray{1, 2}}});
        awaitTask(state.doLoad("x"));
        QCOMPARE(state.error(), kUnreachable);
        QCOMPARE(state.stores().size(), 1);
    }

    void storesSearchWaitsForAPauseInTyping()
    {
        Shop shop(false, false);
        shop.server.on("GET", "/api/v1/shop/stores", 200, storesReply({"veg"}));
        StoresScreenState state;
        state.search("v");
        QTest::qWait(150);
        state.search("ve");
        // Each keystroke starts the pause again. By now 450 ms have passed since "v" but only 300
        // ms since "ve", and still nothing may have been sent.
        QTest::qWait(300);
        QCOMPARE(shop.server.requests.size(), 0);
        QTRY_COMPARE(shop.server.requests.size(), 1);
        QCOMPARE(shop.server.requests[0].query, (Pairs{{"q", "ve"}}));
        // Long enough for a second request to show itself, had the text "v" kept a timer of its
        // own.
        QTest::qWait(500);
        QCOMPARE(shop.server.requests.size(), 1);

        state.search("");
        QTRY_COMPARE(shop.server.requests.size(), 2);
        QCOMPARE(shop.server.requests[1].rawQuery, ""); // cleared text lists every store
    }

    void storesLastAnswerToArriveWins()
    {
        Shop shop(false, false);
        StoresScreenState state;
        // This reply is held back for 300 ms, so the load started second is answered first.
        shop.server.on("GET", "/api/v1/shop/stores", {200, json(storesReply({"slow"})).toUtf8(), "application/json", 300});
        state.load("s");
        // The first request must have arrived before the route is changed, or it would get the
        // fast reply as well.
        QTRY_COMPARE(shop.server.requests.size(), 1);
        shop.server.on("GET", "/api/v1/shop/stores", 200, storesReply({"fast"}));
        state.load("f");
        QTRY_VERIFY(state.hasStores());
        QCOMPARE(state.stores()[0].toObject().value("slug"), "fast");
        shop.settle();
        // Loads that overlap are neither cancelled nor put in order: the slow answer replaces the
        // list when it comes, although it belongs to the older text.
        QCOMPARE(state.stores()[0].toObject().value("slug"), "slow");
    }

    void pickChoosesTheStoreAndClosesOnlyAPushedChooser()
    {
        // Each round gets a new Shop without a store, so the slug checked below can only come from
        // this round's pick.
        for (bool closeOnPick : {false, true}) {
            Shop shop(false, false);
            QSignalSpy pops(Navigator::instance(), &Navigator::popRequested);
            StoresScreenState state;
            state.setCloseOnPick(closeOnPick);
            awaitTask(state.doPick({{"slug", "tea"}, {"name", "Tea House"}}));
            QCOMPARE(shop.session.slug(), "tea");
            // The store changes in both rounds; only a chooser told to close on pick asks the
            // navigator to go back.
            QCOMPARE(pops.size(), closeOnPick ? 1 : 0);
        }
    }

    // ---- shop home

    void homeLoadsForTheStoreAndRefreshesItsRecord()
    {
        Shop shop;
        const QJsonObject home{{"store", QJsonObject{{"slug", "veg"}, {"tagline", "Fresh daily"}}},
                               {"categories", QJsonArray{QJsonObject{{"id", 3}, {"name", "Dairy"}}}},
                               {"products", QJsonArray{product(1), "junk"}}};
        shop.server.on("GET", "/api/v1/shop/home", 200, home);
        QSignalSpy sessionChanged(&shop.session, &Session::changed);
        ShopScreenState state;
        awaitTask(state.doLoad());
        QCOMPARE(shop.server.requests.last().query, (Pairs{{"store", "veg"}}));
        QVERIFY(state.hasData());
        QCOMPARE(state.tagline(), "Fresh daily");
        QCOMPARE(state.categories().size(), 1);
        QCOMPARE(state.offers().size(), 0);
        QCOMPARE(state.products().size(), 1);
        // The reply's tagline replaces "Old" both in the session's record and in the saved
        // preference.
        QCOMPARE(shop.session.store()->value("tagline"), "Fresh daily");
        QCOMPARE(QJsonDocument::fromJson(Preferences::text("shop.store")->toUtf8()).object().value("tagline"),
                 "Fresh daily");
        // The refresh is silent: code that waits for Session::changed hears nothing of it.
        QCOMPARE(sessionChanged.size(), 0);

        // Without "store" the answer is a failure; the page shown stays.
        shop.server.on("GET", "/api/v1/shop/home", 200, QJsonObject{{"products", QJsonArray()}});
        awaitTask(state.doLoad());
        QCOMPARE(state.error(), kUnreachable);
        QCOMPARE(state.products().size(), 1);
        QVERIFY(!state.loading());
    }

    void homeOpensProductsAndLists()
    {
        Shop shop;
        QSignalSpy pushes(Navigator::instance(), &Navigator::pushRequested);
        ShopScreenState state;
        // Ids may come as text or as a number with a fraction part; "12" is passed on as 12 and
        // 3.0 as 3.
        state.open({{"id", "12"}});
        state.openCategory({{"id", 3.0}, {"name", "Dairy"}});
        state.openSearch();
        state.openAll();
        QCOMPARE(pushes.size(), 4);
        QCOMPARE(pushes[0].at(0).toString(), "ProductScreen");
        QCOMPARE(pushes[0].at(1).toMap(), (QVariantMap{{"productId", qint64(12)}}));
        QCOMPARE(pushes[1].at(1).toMap(), (QVariantMap{{"category", 3}, {"title", "Dairy"}}));
        QCOMPARE(pushes[2].at(1).toMap(), (QVariantMap{{"search", true}}));
        QCOMPARE(pushes[3].at(0).toString(), "ProductsScreen");
        // Without parameters the list opens with no category and no search.
        QCOMPARE(pushes[3].at(1).toMap(), QVariantMap());
    }

    // ---- product list

    void productsQuery_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QString>("query");
        // The raw text is compared, so the order of the members counts too. Empty text, category 0
        // and an empty sort leave their members out, while store and page are sent in all three
        // rows.
        QTest::newRow("all products") << "" << 0 << "" << "store=veg&page=1";
        QTest::newRow("category, newest") << "" << 3 << "newest" << "store=veg&category=3&sort=newest&page=1";
        QTest::newRow("search trimmed") << "  toor dal " << 0 << "price_asc" << "store=veg&q=toor+dal&sort=price_asc&page=1";
    }
    void productsQuery()
    {
        QFETCH(QString, text);
        QFETCH(int, category);
        QFETCH(QString, sort);
        QFETCH(QString, query);
        Shop shop;
        shop.server.on("GET", "/api/v1/shop/products", 200, productsPage(1, 1, 0, {}));
        ProductsScreenState state;
        state.setCategory(category);
        state.setSearchText(text);
        // Choosing a sort sends the request, even when it is the empty one already in force, so
        // start() is not needed. Category and text have to be set before it to be part of that
        // request.
        state.chooseSort(sort);
        shop.settle();
        // The search text's own timer may add the same request later; the first is the one sent by the sort.
        QCOMPARE(shop.server.requests.first().path, "/api/v1/shop/products");
        QCOMPARE(shop.server.requests.first().rawQuery, query);
    }

    // A grid's rows over a growing list: appended records fill the last row, then make new rows; the
    // rows follow the number of columns, a cleared list, and a plain list given instead of a model.
    void productRowsFollowTheirSource()
    {
        const auto records = [](int first, int count) {
            QJsonArray out;
            for (int id = first; id < first + count; ++id)
                out.append(QJsonObject{{"id", id}});
            return out;
        };
        ProductListModel source;
        ProductRows rows;
        // Checks the model's own signals against its rows on every change, so a row added without
        // proper begin and end calls fails the test.
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        rows.setColumns(3);
        rows.setSource(QVariant::fromValue<QObject *>(&source));
        // Gives a row's ids as one string, such as "4 5 6", so that content and order are checked
        // together.
        const auto ids = [&](int row) {
            QStringList out;
            for (const QVariant &product : rows.data(rows.index(row), ProductRows::ProductsRole).toList())
                out.append(jsonText(product.toJsonObject().value("id")));
            return out.join(u' ');
        };
        QCOMPARE(rows.rowCount(), 0);

        // Four records in three columns make the rows "1 2 3" and "4".
        source.append(records(1, 4));
        QCOMPARE(rows.rowCount(), 2);
        QCOMPARE(ids(1), "4");
        QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
        // Records 5 and 6 go into the two free places of row 1, which reports a change; 7 and 8
        // form a new row, which counts as an insertion and not as a change.
        source.append(records(5, 4));
        QCOMPARE(rows.rowCount(), 3);
        QCOMPARE(ids(1), "4 5 6");
        QCOMPARE(ids(2), "7 8");
        QCOMPARE(changed.size(), 1); // the row that had room
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 1);
        QCOMPARE(rows.productCount(), 8);

        // The same eight records are cut again, four to a row, without being loaded anew.
        rows.setColumns(4);
        QCOMPARE(rows.rowCount(), 2);
        QCOMPARE(ids(1), "5 6 7 8");
        source.clear();
        QCOMPARE(rows.rowCount(), 0);

        rows.setSource(records(1, 5));
        QCOMPARE(rows.rowCount(), 2);
        QCOMPARE(ids(1), "5");
        // product() counts through the whole list from 0, across rows, so 4 is the last of five;
        // an index past the end gives an empty object.
        QCOMPARE(rows.product(4).value("id").toInt(), 5);
        QVERIFY(rows.product(5).isEmpty());
    }

    void productsLoadOnePageAtATimeUntilTheLast()
    {
        Shop shop;
        ProductsScreenState state;
        QAbstractItemModelTester tester(state.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The reply takes 200 ms, so the calls after start() all fall into the time of the first
        // load.
        shop.server.on("GET", "/api/v1/shop/products",
                       {200, json(productsPage(1, 2, 4, {1, 2})).toUtf8(), "application/json", 200});
        state.start();
        state.more();
        state.more(true);
        state.chooseSort("newest"); // kept for the next request, not sent now
        QVERIFY(state.loading());
        shop.settle();
        QCOMPARE(shop.server.requests.size(), 1);
        QCOMPARE(state.sort(), "newest");
        QCOMPARE(state.page(), 1);
        QCOMPARE(state.products().size(), 2);

        shop.server.on("GET", "/api/v1/shop/products", 200, productsPage(2, 2, 4, {3, 4}));
        // The answer is added behind page 1, which makes four rows. The sort chosen during the
        // first load goes out with this request.
        state.more();
        shop.settle();
        QCOMPARE(shop.server.requests.size(), 2);
        QCOMPARE(shop.server.requests[1].query,
                 (Pairs{{"store", "veg"}, {"sort", "newest"}, {"page", "2"}}));
        QCOMPARE(state.model()->rowCount(), 4);
        QCOMPARE(state.total(), 4);

        state.more(); // page 2 of 2: nothing more
        QTest::qWait(50);
        QCOMPARE(shop.server.requests.size(), 2);

        // A sort choice clears the grid at once and starts again from page 1 without a sort member.
        state.chooseSort("");
        // Checked before settle(), because the old rows have to be gone while the new answer is
        // still on its way.
        QCOMPARE(state.model()->rowCount(), 0);
        shop.settle();
        QCOMPARE(shop.server.requests.last().query, (Pairs{{"store", "veg"}, {"page", "1"}}));
    }

    void productsFailureKeepsWhatIsShown()
    {
        Shop shop;
        ProductsScreenState state;
        shop.server.on("GET", "/api/v1/shop/products", 200, productsPage(1, 3, 6, {1, 2}));
        state.start();
        shop.settle();
        shop.server.on("GET", "/api/v1/shop/products", 404, QJsonObject{{"error", "Store not found."}});
        state.more();
        shop.settle();
        QCOMPARE(state.error(), "Store not found.");
        QCOMPARE(state.products().size(), 2);
        // The page number moves only with a good answer, so after this failure it still names the
        // last page held.
        QCOMPARE(state.page(), 1);
        QVERIFY(!state.loading());
    }

    void productsSearchWaitsFor450msAndTwoLetters()
    {
        Shop shop;
        shop.server.on("GET", "/api/v1/shop/products", 200, productsPage(1, 1, 1, {1}));
        ProductsScreenState state;
        state.setSearch(true);
        // In search mode start() sends nothing, and a single letter does not either, however long
        // the pause.
        state.start();
        state.setSearchText("d");
        QTest::qWait(700);
        QCOMPARE(shop.server.requests.size(), 0);

        state.setSearchText("da");
        QTest::qWait(100);
        state.setSearchText("dal");
        // At this point "da" is 450 ms old but "dal" only 350 ms, so a request now would mean that
        // the timer had not been started again.
        QTest::qWait(350);
        QCOMPARE(shop.server.requests.size(), 0);
        QTRY_COMPARE(shop.server.requests.size(), 1);
        QCOMPARE(shop.server.requests[0].query, (Pairs{{"store", "veg"}, {"q", "dal"}, {"page", "1"}}));
        QTest::qWait(600);
        QCOMPARE(shop.server.requests.size(), 1);

        // Enter searches at once, also for an empty field.
        state.setSearchText("");
        // submit() also ends the wait that setSearchText("") began; otherwise the same search
        // would go out a second time within the 600 ms below.
        state.submit();
        QTRY_COMPARE(shop.server.requests.size(), 2);
        QCOMPARE(shop.server.requests[1].query, (Pairs{{"store", "veg"}, {"page", "1"}}));
        QTest::qWait(600);
        QCOMPARE(shop.server.requests.size(), 2);
    }

    void productsOpenThePage()
    {
        Shop shop;
        QSignalSpy pushes(Navigator::instance(), &Navigator::pushRequested);
        ProductsScreenState state;
        state.open({{"id", 7}});
        QCOMPARE(pushes.size(), 1);
        QCOMPARE(pushes[0].at(1).toMap(), (QVariantMap{{"productId", qint64(7)}}));
    }

    // ---- going away while a request is under way

    void statesGoneMidRequestChangeNothing()
    {
        Shop shop;
        // All three replies are held back for 200 ms, which leaves time to destroy the states
        // while their requests are open.
        const FakeServer::Reply slowHome{200, json({{"store", QJsonObject{{"slug", "veg"}, {"tagline", "New"}}}}).toUtf8(),
                                         "application/json", 200};
        shop.server.on("GET", "/api/v1/shop/home", slowHome);
        shop.server.on("GET", "/api/v1/shop/stores", {200, json(storesReply({"a"})).toUtf8(), "application/json", 200});
        shop.server.on("GET", "/api/v1/shop/products",
                       {200, json(productsPage(1, 1, 1, {1})).toUtf8(), "application/json", 200});
        QSignalSpy pushes(Navigator::instance(), &Navigator::pushRequested);
        QSignalSpy pops(Navigator::instance(), &Navigator::popRequested);

        auto stores = std::make_unique<StoresScreenState>();
        auto home = std::make_unique<ShopScreenState>();
        auto products = std::make_unique<ProductsScreenState>();
        stores->load("a");
        // This only starts the typing pause, so three requests are expected below and not four.
        stores->search("b");
        home->load();
        products->start();
        QTRY_COMPARE(shop.server.requests.size(), 3);
        stores.reset();
        // The home request goes on without its state, and its answer still reaches the session.
        // Whatever runs after the reply must therefore not touch the state without knowing that it
        // still exists.
        home.reset();
        products.reset();
        shop.settle();
        QTest::qWait(500); // the search timer would have fired by now
        QCOMPARE(shop.server.requests.size(), 3);
        QCOMPARE(pushes.size() + pops.size(), 0);
        // The saved store record still learns from the answer; nothing else changes.
        QCOMPARE(shop.session.store()->value("tagline"), "New");
    }

    // ---- home shell

    void shellStartLoadsTheCartAndServesEarlierRequests()
    {
        Shop shop(true);
        LinkRequests *links = LinkRequests::instance();
        // Set before the shell exists, as when a link starts the app; start() has to find these,
        // since no change signal will come for them.
        links->setOpenTab("cart");
        links->setOpenOrder("A-17");
        QSignalSpy pushes(Navigator::instance(), &Navigator::pushRequested);
        HomeShellState shell;
        shell.start();
        QCOMPARE(shell.tab(), 1);
        // A served request is cleared, so that it cannot be carried out again.
        QVERIFY(!links->openTab().isValid());
        QVERIFY(!links->openOrder().isValid());
        QCOMPARE(pushes.size(), 1);
        QCOMPARE(pushes[0].at(0).toString(), "OrderScreen");
        QCOMPARE(pushes[0].at(1).toMap().value("number").toString(), "A-17");
        shop.settle();
        QCOMPARE(shop.server.requestsTo("/api/v1/shop/cart").size(), 1); // the start's load, none for the link

        // Later requests while the shell lives; an unknown tab name is cleared without effect.
        links->setOpenTab("orders");
        QCOMPARE(shell.tab(), 2);
        links->setOpenTab("wishlist");
        QCOMPARE(shell.tab(), 2);
        QVERIFY(!links->openTab().isValid());
        // An empty string is still a request, and opens the list of vehicles without parameters;
        // only an invalid value, as cleanup sets, means that there is none.
        links->setOpenVehicle("");
        QCOMPARE(pushes.size(), 2);
        QCOMPARE(pushes[1].at(0).toString(), "VehiclesScreen");
        QCOMPARE(pushes[1].at(1).toMap(), QVariantMap());
    }

    void shellKeepsOrderRequestsUntilSignedIn()
    {
        Shop shop(false);
        LinkRequests *links = LinkRequests::instance();
        QSignalSpy pushes(Navigator::instance(), &Navigator::pushRequested);
        HomeShellState shell;
        shell.start();
        links->setOpenOrder("A-17");
        links->setOpenTab("orders");
        QCOMPARE(shell.tab(), 2);
        // Signed out, the order request stays where it is, neither served nor cleared, while the
        // tab request is carried out as usual.
        QCOMPARE(links->openOrder().toString(), "A-17");
        QCOMPARE(pushes.size(), 0);
        shop.settle();
        QCOMPARE(shop.server.requestsTo("/api/v1/shop/cart").size(), 0); // signed out: no cart request
    }

    void shellTabChoicesReloadOnlyWhenChosenInTheBar()
    {
        Shop shop(true);
        HomeShellState shell;
        QSignalSpy ordersReload(&shell, &HomeShellState::ordersReloadRequested);
        // showTab only switches. selectTab also reloads, even if the tab is already on show, so
        // the two calls below make two cart requests.
        shell.showTab(1);
        shop.settle();
        QCOMPARE(shop.server.requestsTo("/api/v1/shop/cart").size(), 0);
        shell.selectTab(1);
        shell.selectTab(1);
        shop.settle();
        QCOMPARE(shop.server.requestsTo("/api/v1/shop/cart").size(), 2);
        // The Orders screen is made on its first showing and loads by itself then; later choices reload it.
        shell.selectTab(2);
        QCOMPARE(ordersReload.size(), 0);
        // One bit per tab shown so far: 0 from the start, then 1 and 2, which gives 0b111.
        QCOMPARE(shell.seenTabs(), 0b111);
        shell.selectTab(0);
        shell.selectTab(2);
        QCOMPARE(ordersReload.size(), 1);
        shell.selectTab(0);
        QCOMPARE(shell.tab(), 0);

        // Coming back to the foreground reloads both; the first activation does not.
        shell.applicationStateChanged(Qt::ApplicationActive);
        shell.applicationStateChanged(Qt::ApplicationInactive);
        shell.applicationStateChanged(Qt::ApplicationActive);
        shop.settle();
        QCOMPARE(shop.server.requestsTo("/api/v1/shop/cart").size(), 3);
        QCOMPARE(ordersReload.size(), 2);
    }
};

// Supplies main(), so this source becomes a test program of its own. The .moc include after it
// brings in the meta-object code of the Q_OBJECT classes declared here.
QTEST_MAIN(TestStorefrontBrowse)
#include "test_storefront_browse.moc"
