/*
 * Drives the shop's browsing screens and widgets in a real QQuickView against a fake server, and
 * checks what is shown, which requests go out and where the keys move the focus. Tests that show a
 * screen build a Ui, set the server's answers with on(), then call show(), because a screen may
 * ask for its data as soon as it loads. After that they find items by objectName and compare
 * properties, the server's request log or the Navigator's signals. Loading and network answers are
 * asynchronous, so checks that depend on them use the QTRY macros, which evaluate the expression
 * again until it holds or time runs out. Two tests need no window: one works out picture placement
 * as plain arithmetic, the other sends requests to a small socket server.
 */
#include "api/api.h"
#include "data/cart.h"
#include "data/session.h"
#include "i18n/i18n.h"
#include "link/velk_zoom.h"
#include "shop_world.h"
#include "platform/preferences.h"
#include "screens/navigator.h"
#include "shop_app.h"
#include "test_env.h"
#include "widgets/net_image_factory.h"
#include "widgets/net_picture.h"

#include "await_task.h"
#include <QBuffer>
#include <QScopeGuard>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJSValue>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

QByteArray json(const QJsonObject &object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

// The defaults give a price of 90 against an mrp of 100, which is where the "10% off" in the card
// test comes from. There is no "stock" or "brand" key; a test that needs one inserts it.
QJsonObject product(int id, const QString &image = {})
{
    return {{"id", id}, {"name", QStringLiteral("Item %1").arg(id)}, {"price", 90}, {"mrp", 100}, {"image", image}};
}

// The ids run from first to first + count - 1, so products(25, 6) gives 25 to 30. Tests count on
// this when they wait for the last card by name.
QJsonArray products(int first, int count)
{
    QJsonArray out;
    for (int id = first; id < first + count; ++id)
        out.append(product(id));
    return out;
}

QByteArray png(QSize size = {8, 8})
{
    QImage image(size, QImage::Format_RGB32);
    // A QImage made from a size alone has undefined pixels, so it is filled before it is encoded.
    image.fill(Qt::red);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

// Walks depth first, a parent before its children. isVisible() is the effective visibility, so an
// item under a hidden parent is left out as well, even though the walk still goes down into it.
QList<QQuickItem *> findItems(QQuickItem *root, const QString &prefix)
{
    QList<QQuickItem *> out;
    if (!root)
        return out;
    if (root->objectName().startsWith(prefix) && root->isVisible())
        out.append(root);
    for (QQuickItem *child : root->childItems())
        out.append(findItems(child, prefix));
    return out;
}

// A keep-alive HTTP/1.1 server that answers each request with its own path after a short pause and
// notes the most requests one connection had waiting at once: above 1 means the client pipelined.
class SlowEchoServer : public QObject
{
public:
    SlowEchoServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several sockets, so the loop takes them until
            // nextPendingConnection() returns null.
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        });
        // No port is given, so the system picks a free one; base() reads it back from
        // serverPort().
        m_server.listen(QHostAddress::LocalHost);
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    int mostWaiting = 0;

private:
    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        // A readyRead may bring part of a request or several at once. The bytes are kept for each
        // socket until a blank line ends a request, and the loop then takes out every complete
        // one. Only headers are handled, which is enough for GET requests without a body.
        buffer += socket->readAll();
        qsizetype end;
        while ((end = buffer.indexOf("\r\n\r\n")) >= 0) {
            // The second word of the request line is the path: "GET /p/3 HTTP/1.1" gives "/p/3".
            const QByteArray path = buffer.left(end).split(' ').value(1);
            buffer.remove(0, end + 4);
            // Counted up when a request arrives and down only when its answer is written 30 ms
            // later. A second request on the same socket within that pause takes the count to 2,
            // while a client that waits for each answer never takes it past 1.
            mostWaiting = std::max(mostWaiting, ++m_waiting[socket]);
            // The socket is the timer's context object, so if it is destroyed during the pause the
            // answer is dropped instead of being written to a dead pointer.
            QTimer::singleShot(30, socket, [this, socket, path] {
                --m_waiting[socket];
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: keep-alive\r\nContent-Length: "
                              + QByteArray::number(path.size()) + "\r\n\r\n" + path);
            });
        }
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QHash<QTcpSocket *, int> m_waiting;
};

// The shared models against a fake server with the store "veg" chosen, and a window for one screen.
struct Ui : ShopWorld
{
    Ui()
    {
        // The choice is stored before init() is awaited, so the session starts with the store
        // already there. Later checks rely on it, such as "store" being "veg" in the product
        // search's query.
        Preferences::setText("shop.store", QString::fromUtf8(json({{"slug", "veg"}, {"name", "Veg Mart"}})));
        awaitTask(session.init());
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        installNetImageFactory(view.engine());
        // The root item takes the window's size, so the size given to show() is also the size the
        // screen lays itself out in.
        view.setResizeMode(QQuickView::SizeRootObjectToView);
    }
    // Unloads the screen first, while the view and the ShopWorld base with its server and session
    // still exist; members and bases are destroyed only after this body has run.
    ~Ui() { view.setSource({}); }

    bool show(const QString &file, const QVariantMap &properties = {}, QSize size = {1280, 720})
    {
        return show(QUrl(QStringLiteral("qrc:/Talvor/") + file), properties, size);
    }
    bool show(const QUrl &source, const QVariantMap &properties, QSize size)
    {
        // Initial properties are used when the root object is created, so they must be set before
        // setSource(); set afterwards they would not reach this screen.
        view.setInitialProperties(properties);
        view.setSource(source);
        if (view.status() != QQuickView::Ready) {
            for (const QQmlError &error : view.errors())
                qWarning() << error.toString();
            return false;
        }
        view.resize(size);
        view.show();
        // Keys and active focus need an active window. The wait below covers only exposure, not
        // activation, which is why tests wait for focus with QTRY_VERIFY before they type.
        view.requestActivate();
        return QTest::qWaitForWindowExposed(&view);
    }
    QQuickItem *item(const QString &name) const { return findItem(view.rootObject(), name); }

    QQuickView view;
};

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot with a matching _data
// function runs once for each row. Screen tests build a fresh Ui, so request counts start from
// nothing, but process-wide state such as the language carries over and has to be put back.
class TestBrowseViews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { prepareToolkit(); }

    void gridColumnsFollowTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("margin");
        QTest::addColumn<int>("columns");
        QTest::newRow("700") << 700 << 0 << 4;
        QTest::newRow("440") << 440 << 0 << 2;
        QTest::newRow("224") << 224 << 0 << 1;
        QTest::newRow("window 1280, margins 12") << 1280 << 12 << 6;
    }
    // The window is 2400 high so that all eight cards exist even in one column: 8 cards of 270
    // with 7 gaps of 4 need 2188. A view that creates only the cards near its visible part would
    // otherwise leave some out.
    void gridColumnsFollowTheWidth()
    {
        QFETCH(int, width);
        QFETCH(int, margin);
        QFETCH(int, columns);
        Ui ui;
        QVERIFY(ui.show("widgets/ProductGrid.qml", {{"sideMargin", margin}, {"model", products(1, 8).toVariantList()}},
                        {width, 2400}));
        QTRY_VERIFY(ui.item("product-8"));
        QCOMPARE(ui.view.rootObject()->property("columns").toInt(), columns);

        // Laid out as promised: `columns` cards in the first row, 270 high, 4 apart, inside the margins.
        const QList<QQuickItem *> cards = findItems(ui.view.rootObject(), "product-");
        QCOMPARE(cards.size(), 8);
        int firstRow = 0;
        qreal right = 0;
        for (QQuickItem *card : cards) {
            const QRectF box = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
            QCOMPARE(box.height(), 270.0);
            // Cards whose top is at 0 in the scene make up the first row; counting them checks the
            // real layout and not just the "columns" property.
            if (qFuzzyIsNull(box.top())) {
                ++firstRow;
                QVERIFY(box.left() >= margin - 0.5);
                right = std::max(right, box.right());
            }
        }
        QCOMPARE(firstRow, columns);
        QCOMPARE(qRound(right), width - margin);
        const QRectF first = cards[0]->mapRectToScene(QRectF(0, 0, cards[0]->width(), 1));
        // The row's width less margins and gaps, shared equally. For 1280 with margins of 12 and 6
        // columns: (1280 - 24 - 20) / 6 = 206. For 700 with 4 columns: (700 - 12) / 4 = 172.
        QCOMPARE(qRound(first.width()), qRound((width - 2 * margin - 4 * (columns - 1)) / double(columns)));
    }

    // Tab goes from card to card in the grid's order and keeps the focused one in view, also into rows
    // the view reuses as it scrolls down.
    void tabWalksTheCardsInOrder()
    {
        Ui ui;
        QVERIFY(ui.show("widgets/ProductGrid.qml", {{"model", products(1, 60).toVariantList()}}, {1280, 600}));
        QTRY_VERIFY(ui.item("product-1"));
        ui.item("product-1")->forceActiveFocus(Qt::TabFocusReason);
        // Gives an empty string when nothing has the focus, so a lost focus fails the comparison
        // instead of following a null pointer.
        const auto focused = [&] { return ui.view.activeFocusItem() ? ui.view.activeFocusItem()->objectName() : QString(); };
        QCOMPARE(focused(), "product-1");
        for (int id = 2; id <= 60; ++id) {
            QTest::keyClick(&ui.view, Qt::Key_Tab);
            QTRY_COMPARE(focused(), QStringLiteral("product-%1").arg(id));
            QQuickItem *card = ui.view.activeFocusItem();
            const QRectF box = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
            // The whole card must lie inside the 600 high window, with half a pixel allowed for
            // rounding. The id is the failure message, since the loop makes the same check for 59
            // cards.
            QVERIFY2(box.top() >= -0.5 && box.bottom() <= 600.5, qPrintable(QString::number(id)));
        }
    }

    void cardShowsPricesBadgeAndPicture()
    {
        Ui ui;
        ui.server.on("GET", "/img/1.png", {200, png(), "image/png"});
        QJsonObject low = product(1, "/img/1.png");
        low.insert("brand", "Amul");
        low.insert("stock", QJsonObject{{"ok", true}, {"colour", "orange"}, {"label", "Only 2 left"}});
        QJsonObject plain = product(2);
        plain.insert("stock", QJsonObject{{"ok", true}, {"colour", "green"}, {"label", "In stock"}});
        // An mrp of 0 means there is no price to strike out, so this card must hide its "mrp"
        // item. No answer is set for its picture's path, so that request fails.
        QJsonObject broken = product(3, "/img/missing.png");
        broken.insert("mrp", 0);
        QVERIFY(ui.show("widgets/ProductGrid.qml", {{"model", QJsonArray{low, plain, broken}.toVariantList()}}));
        QTRY_VERIFY(ui.item("product-3"));
        QQuickItem *card = ui.item("product-1");

        QCOMPARE(findItem(card, "price")->property("text").toString(), "₹90");
        QCOMPARE(findItem(card, "mrp")->property("text").toString(), "₹100");
        QCOMPARE(findItem(card, "discount")->property("text").toString(), "10% off");
        QVERIFY(findItem(card, "stock-badge")->isVisible());
        QCOMPARE(findItem(card, "stock-badge")->property("text").toString(), "Only 2 left");
        QVERIFY(!findItem(ui.item("product-2"), "stock-badge")->isVisible());
        QVERIFY(!findItem(ui.item("product-3"), "mrp")->isVisible());
        // A screen reader hears the name and the price.
        QString accessibleName;
        // The attached Accessible object is a child of the item it belongs to, and its class is
        // private to Qt, so it is found by its class name.
        for (QObject *attached : card->children())
            if (attached->inherits("QQuickAccessibleAttached"))
                accessibleName = attached->property("name").toString();
        QCOMPARE(accessibleName, "Item 1, ₹90");
        // The server's badge label and "off" follow a language switch.
        setLang("hi");
        // The guard puts English back even when a check below fails and returns early; later tests
        // compare English text such as "30 products".
        const auto restore = qScopeGuard([] { setLang("en"); });
        QCOMPARE(findItem(card, "stock-badge")->property("text").toString(), "सिर्फ़ 2 बचे हैं");
        QCOMPARE(findItem(card, "discount")->property("text").toString(), "10% छूट");

        // The picture comes from the server; an empty one asks for nothing, a failed one shows the bag.
        QTRY_VERIFY(!findItem(card, "net-image-placeholder")->isVisible());
        QTRY_VERIFY(findItem(ui.item("product-3"), "net-image-placeholder")->isVisible());
        QVERIFY(findItem(ui.item("product-2"), "net-image-placeholder")->isVisible());
        QStringList paths;
        for (const auto &request : ui.server.requests)
            paths.append(request.path);
        // The two pictures may be requested in either order, so the paths are sorted. Comparing
        // the full list also proves that neither was asked for twice and that product 2 sent no
        // request.
        paths.sort();
        QCOMPARE(paths, (QStringList{"/img/1.png", "/img/missing.png"}));
    }

    // Under the zoom layer, pictures are decoded at the width shown times the zoom's step, never past
    // 4096 pixels nor past the picture's own width; the one on show stays until the sharper one is in.
    void picturesSharpenWithTheZoom_data()
    {
        QTest::addColumn<int>("natural"); // the picture's own width
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<int>("decoded");
        QTest::newRow("100%") << 5000 << 1.0 << 1280;
        QTest::newRow("250%, decoded for 300%") << 5000 << 2.5 << 3840;
        QTest::newRow("400%, 4096 at most") << 5000 << 4.0 << 4096;
        QTest::newRow("small picture at 100%: its own width") << 600 << 1.0 << 600;
        QTest::newRow("small picture at 400%: never enlarged") << 600 << 4.0 << 600;
    }
    // The window is 1280 wide, so 250% needs 3200 pixels and the next step, 300%, gives 3840. At
    // 400% the product is 5120, which is cut to 4096. The 600 wide picture stays at 600
    // throughout.
    void picturesSharpenWithTheZoom()
    {
        QFETCH(int, natural);
        QFETCH(qreal, scale);
        QFETCH(int, decoded);
        Ui ui;
        // The picture is ten times as wide as high, the same shape as the 1280 by 128 window, so
        // it fills the window's width with nothing cut off.
        ui.server.on("GET", "/img/p.png", {200, png(QSize(natural, natural / 10)), "image/png"});
        QTemporaryDir dir;
        QFile host(dir.filePath("Host.qml"));
        QVERIFY(host.open(QIODevice::WriteOnly));
        host.write("import QtQuick\nimport Talvor\n"
                   "VelkZoom { NetImage { objectName: \"picture\"; anchors.fill: parent; image: \"/img/p.png\" } }\n");
        // Closing flushes the buffered text to disk; the engine reads the file by its path right
        // after.
        host.close();
        QVERIFY(ui.show(QUrl::fromLocalFile(host.fileName()), {}, {1280, 128}));
        QQuickItem *picture = ui.item("picture");
        const auto decodedWidth = [picture] { return picture->property("decodedWidth").toInt(); };
        // The zoom of the row before settles back to 100% first.
        QTRY_COMPARE(decodedWidth(), std::min(natural, 1280));

        ui.view.rootObject()->findChild<VelkZoomState *>()->zoomBy(scale, {0, 0});
        QElapsedTimer waited;
        waited.start();
        // A polling loop instead of QTRY_COMPARE, because "shown" must hold at each look on the
        // way and not only at the end. After 5 seconds it gives up and the comparison below
        // reports the width reached.
        while (decodedWidth() != decoded && waited.elapsed() < 5000) {
            QVERIFY(picture->property("shown").toBool()); // never blank while it sharpens
            QTest::qWait(2);
        }
        QCOMPARE(decodedWidth(), decoded);
    }

    // Covering, the picture fills the box and its middle shows; fitted, all of it shows, centred.
    void picturePlacement_data()
    {
        QTest::addColumn<QSizeF>("box");
        QTest::addColumn<QSizeF>("picture");
        QTest::addColumn<bool>("contain");
        QTest::addColumn<QRectF>("target");
        QTest::addColumn<QRectF>("source");
        // Covering uses the larger of the two scales: max(200/400, 100/400) = 0.5. The box then
        // shows 400 by 200 of the picture, starting at (400 - 200) / 2 = 100 from the top.
        QTest::newRow("square picture, wide box, cover")
            << QSizeF(200, 100) << QSizeF(400, 400) << false << QRectF(0, 0, 200, 100) << QRectF(0, 100, 400, 200);
        // Here the scale is max(200/100, 100/400) = 2, so 100 by 50 of the picture is shown, from
        // (400 - 50) / 2 = 175.
        QTest::newRow("tall picture, wide box, cover")
            << QSizeF(200, 100) << QSizeF(100, 400) << false << QRectF(0, 0, 200, 100) << QRectF(0, 175, 100, 50);
        // Fitting uses the smaller scale, 100/400 = 0.25, which gives 100 by 100 centred at x =
        // (200 - 100) / 2 = 50.
        QTest::newRow("square picture, wide box, contain")
            << QSizeF(200, 100) << QSizeF(400, 400) << true << QRectF(50, 0, 100, 100) << QRectF(0, 0, 400, 400);
        QTest::newRow("small picture, big box, contain: enlarged to fit")
            << QSizeF(400, 300) << QSizeF(100, 100) << true << QRectF(50, 0, 300, 300) << QRectF(0, 0, 100, 100);
        QTest::newRow("no picture") << QSizeF(200, 100) << QSizeF() << false << QRectF() << QRectF();
    }
    void picturePlacement()
    {
        QFETCH(QSizeF, box);
        QFETCH(QSizeF, picture);
        QFETCH(bool, contain);
        QFETCH(QRectF, target);
        QFETCH(QRectF, source);
        const auto [placedTarget, placedSource] = NetPicture::placement(box, picture, contain);
        QCOMPARE(placedTarget, target);
        QCOMPARE(placedSource, source);
    }

    // Qt's picture loader asks for pipelining; Qt 6.4 then left pictures unread for seconds or gave a card
    // another card's picture. The pictures' manager sends each request on its own, and each answer
    // reaches its own request.
    void pictureRequestsAreNotPipelined()
    {
        TestEnv env;
        SlowEchoServer server;
        NetImageFactory factory;
        QObject owner;
        QNetworkAccessManager *manager = factory.create(&owner);
        const auto get = [&](const QString &path) {
            QNetworkRequest request(QUrl(server.base() + path));
            // Asks for pipelining on purpose, as Qt's picture loader does, so the test shows that
            // the manager sends the request without it. The cache is bypassed below so that every
            // answer really comes from the server.
            request.setAttribute(QNetworkRequest::HttpPipeliningAllowedAttribute, true);
            request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
            return manager->get(request);
        };
        // A first answer shows the connection can be kept open, which is when pipelining would start.
        std::unique_ptr<QNetworkReply> first(get("/warm"));
        QTRY_VERIFY(first->isFinished());

        std::vector<std::unique_ptr<QNetworkReply>> replies;
        // Sixteen requests are more than the six connections Qt opens to one host at a time, so
        // several have to share a connection and would pile up if pipelining were on.
        for (int i = 0; i < 16; ++i)
            replies.emplace_back(get(QStringLiteral("/p/%1").arg(i)));
        for (int i = 0; i < 16; ++i) {
            QTRY_VERIFY(replies[i]->isFinished());
            QCOMPARE(replies[i]->error(), QNetworkReply::NoError);
            QCOMPARE(replies[i]->readAll(), QStringLiteral("/p/%1").arg(i).toUtf8());
        }
        QCOMPARE(server.mostWaiting, 1);
    }

    void typingInTheStoreSearchSendsOneRequest()
    {
        Ui ui;
        QJsonArray stores{QJsonObject{{"slug", "veg"}, {"name", "Veg Mart"}, {"tagline", "Fresh"}},
                          QJsonObject{{"slug", "tea"}, {"name", "Tea House"}}};
        ui.server.on("GET", "/api/v1/shop/stores", 200, QJsonObject{{"stores", stores}});
        QVERIFY(ui.show("screens/StoresScreen.qml"));
        QTRY_VERIFY(ui.item("store-tea"));
        QCOMPARE(ui.server.requests.size(), 1);
        QVERIFY(ui.item("store-veg")->property("chosen").toBool()); // the chosen store has the check mark
        QVERIFY(!ui.item("store-tea")->property("chosen").toBool());

        QQuickItem *field = ui.item("stores-search");
        QTRY_VERIFY(field->hasActiveFocus());
        type(&ui.view, "te");
        QCOMPARE(field->property("text").toString(), "te");
        QTRY_COMPARE(ui.server.requests.size(), 2);
        QCOMPARE(ui.server.requests[1].rawQuery, "q=te");
        // Nothing signals that a request was not sent, so the test waits and counts again.
        // Together with "q=te" above this shows that the two letters made one request, with none
        // for "t" alone.
        QTest::qWait(600);
        QCOMPARE(ui.server.requests.size(), 2);

        QSignalSpy pops(Navigator::instance(), &Navigator::popRequested);
        ui.item("store-tea")->forceActiveFocus();
        QTest::keyClick(&ui.view, Qt::Key_Return);
        QTRY_COMPARE(ui.session.slug(), "tea");
        QCOMPARE(pops.size(), 0); // the first-screen form has nowhere to go back to
    }

    void shopHomeShowsItsSectionsAndOpensLists()
    {
        Ui ui;
        // Offers take the ids 50 to 52 and products 1 to 5, so a card's name tells which section
        // it came from.
        const QJsonObject home{{"store", QJsonObject{{"slug", "veg"}, {"tagline", "Fresh"}}},
                               {"categories", QJsonArray{QJsonObject{{"id", 3}, {"name", "Dairy"}}}},
                               {"offers", products(50, 3)},
                               {"products", products(1, 5)}};
        ui.server.on("GET", "/api/v1/shop/home", 200, home);
        QVERIFY(ui.show("screens/ShopScreen.qml"));
        QTRY_VERIFY(ui.item("cat-3"));
        QVERIFY(ui.item("product-50")); // an offer
        QVERIFY(ui.item("product-5"));  // the newest products' grid
        QVERIFY(ui.item("home-search")->isVisible());

        QSignalSpy pushes(Navigator::instance(), &Navigator::pushRequested);
        QVERIFY(click(ui.item("cat-3")));
        QVERIFY(click(ui.item("product-1")));
        QCOMPARE(pushes.size(), 2);
        // The signal's second argument holds the properties for the new screen; the category tile
        // must pass both its id and its name as the title.
        QCOMPARE(pushes[0].at(1).toMap(), (QVariantMap{{"category", 3}, {"title", "Dairy"}}));
        QCOMPARE(pushes[1].at(1).toMap().value("productId"), qint64(1));

        // The product page gets the shell's way to the Cart tab.
        QSignalSpy cartRequested(ui.view.rootObject(), SIGNAL(cartRequested()));
        QJSValue openCart = pushes[1].at(1).toMap().value("openCart").value<QJSValue>();
        QVERIFY(openCart.isCallable());
        openCart.call();
        QCOMPARE(cartRequested.size(), 1);

        // F5 reloads; a reload of the wrong shape leaves the page as it was.
        ui.server.on("GET", "/api/v1/shop/home", 200, QJsonObject());
        QTest::keyClick(&ui.view, Qt::Key_F5);
        QTRY_COMPARE(ui.server.requestsTo("/api/v1/shop/home").size(), 2);
        // The count above rises when the request reaches the server, which is before the screen
        // has dealt with the answer. The pause gives a wrong reaction time to show.
        QTest::qWait(100);
        QVERIFY(ui.item("cat-3"));
        QVERIFY(!ui.item("shop-error")->isVisible());
    }

    void productListPagesAsItScrolls()
    {
        Ui ui;
        ui.server.on("GET", "/api/v1/shop/products", 200,
                     QJsonObject{{"products", products(1, 24)}, {"page", 1}, {"pages", 2}, {"total", 30}});
        QVERIFY(ui.show("screens/ProductsScreen.qml", {{"category", 3}, {"title", "Dairy"}}));
        QTRY_VERIFY(ui.item("product-1"));
        QCOMPARE(ui.server.requests.size(), 1);
        QCOMPARE(ui.item("products-count")->property("text").toString(), "30 products");
        QQuickItem *grid = ui.item("products-grid");
        QCOMPARE(grid->property("columns").toInt(), 6);

        // The answer is replaced only after page 1 is on show, since the path has one answer at a
        // time whatever page is asked for.
        ui.server.on("GET", "/api/v1/shop/products", 200,
                     QJsonObject{{"products", products(25, 6)}, {"page", 2}, {"pages", 2}, {"total", 30}});
        const auto scrollToEnd = [grid] {
            // A Qt view's content need not start at 0, so the end is found from originY. It is
            // worked out on each call because page 2 makes the content longer.
            const qreal end = grid->property("originY").toReal() + grid->property("contentHeight").toReal()
                              - grid->height();
            grid->setProperty("contentY", end);
        };
        scrollToEnd();
        QTRY_COMPARE(ui.server.requests.size(), 2);
        QCOMPARE(ui.server.requests[1].query.last(), (QPair<QString, QString>("page", "2")));
        QTRY_VERIFY(ui.item("product-30"));
        // Page 2 of 2 is now loaded, so reaching the new end must not ask for a page 3.
        scrollToEnd();
        QTest::qWait(100);
        QCOMPARE(ui.server.requests.size(), 2);
    }

    void shellKeysAndScreensThroughTheRoot()
    {
        Ui ui;
        ui.server.on("GET", "/api/v1/shop/home", 200,
                     QJsonObject{{"store", QJsonObject{{"slug", "veg"}}}, {"products", products(1, 2)}});
        QVERIFY(ui.show("screens/ShopApp.qml"));
        QTRY_VERIFY(ui.item("product-2"));
        QQuickItem *stack = ui.item("screen-stack");

        // Ctrl+2 chooses the Cart tab, Ctrl+1 the Shop tab.
        QTest::keyClick(&ui.view, Qt::Key_2, Qt::ControlModifier);
        QTRY_VERIFY(ui.item("tab-cart")->property("checked").toBool());
        QTest::keyClick(&ui.view, Qt::Key_1, Qt::ControlModifier);
        QTRY_VERIFY(ui.item("tab-shop")->property("checked").toBool());

        // Ctrl+F opens the product search with the keys in its field; Esc and Alt+Left go back.
        QTest::keyClick(&ui.view, Qt::Key_F, Qt::ControlModifier);
        QTRY_COMPARE(stack->property("depth").toInt(), 2);
        // The field does not exist until the search screen has been created, so the null check
        // comes before the focus check each time the macro tries again.
        QTRY_VERIFY(ui.item("search-field") && ui.item("search-field")->hasActiveFocus());
        QTest::keyClick(&ui.view, Qt::Key_Escape);
        QTRY_COMPARE(stack->property("depth").toInt(), 1);
        QTRY_VERIFY(!stack->property("busy").toBool()); // no clicks reach a stack in transition
        QVERIFY(click(ui.item("top-search")));
        QTRY_COMPARE(stack->property("depth").toInt(), 2);
        QTest::keyClick(&ui.view, Qt::Key_Left, Qt::AltModifier);
        QTRY_COMPARE(stack->property("depth").toInt(), 1);

        // A screen state asks for a screen in C++; the root's stack must be the one that hears it.
        QTRY_VERIFY(!stack->property("busy").toBool());
        QTRY_VERIFY(ui.item("home-all")->isVisible());
        QVERIFY(click(ui.item("home-all")));
        QTRY_COMPARE(stack->property("depth").toInt(), 2);
        QTRY_VERIFY(ui.item("products-screen"));
    }

    void productSearchFieldTakesTheKeys()
    {
        Ui ui;
        ui.server.on("GET", "/api/v1/shop/products", 200,
                     QJsonObject{{"products", QJsonArray()}, {"page", 1}, {"pages", 1}, {"total", 0}});
        QVERIFY(ui.show("screens/ProductsScreen.qml", {{"search", true}}));
        QQuickItem *field = ui.item("search-field");
        QTRY_VERIFY(field->hasActiveFocus());
        type(&ui.view, "d");
        QTest::qWait(600);
        // One letter sends nothing, even after the pause; the second letter does, and its request
        // carries "da".
        QCOMPARE(ui.server.requests.size(), 0);
        type(&ui.view, "a");
        QTRY_COMPARE(ui.server.requests.size(), 1);
        // The lists are compared in order, so this fixes the order of the query's parts as well as
        // their values.
        QCOMPARE(ui.server.requests[0].query, (QList<QPair<QString, QString>>{{"store", "veg"}, {"q", "da"}, {"page", "1"}}));
        QTRY_VERIFY(ui.item("products-empty")->isVisible());
        QVERIFY(!ui.item("products-count")->isVisible()); // a total of 0 has no count line
    }
};

// The class with Q_OBJECT is defined in a .cpp, so moc's output has to be included below it, where
// the full definition is known.
QTEST_MAIN(TestBrowseViews)
#include "test_browse_views.moc"
