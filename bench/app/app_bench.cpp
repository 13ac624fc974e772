// One figure per run, printed as "key=value" words on one line:
//   talvor-app-bench store  BASE SLUG                    the app: store picked -> shop home drawn with its grid
//   talvor-app-bench scroll BASE SLUG TOTAL [PX]         the app: product list scrolled top to end, frame times
//   talvor-app-bench floor  BASE SLUG TOTAL PX LAYOUT    the floor: a plain grid of the same cards, scrolled the same way
//   talvor-app-bench floor-rows BASE SLUG TOTAL PX LAYOUT  the same cards as reused rows of a plain list
// LAYOUT is the "layout=" word of a scroll run: where the app's grid is and how big its cells and cards are.
#include "api/api.h"
#include "app_driver.h"
#include "data/json_text.h"
#include "data/money.h"
#include "platform/process_clock.h"
#include "screens/navigator.h"
#include "shop_world.h"
#include "widgets/net_image_factory.h"
#include "widgets/shop_widgets.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>

namespace {

QElapsedTimer g_clock; // started first thing in main()

double ms(qint64 ns) { return double(ns) / 1e6; }

// CPU time used so far by the process or the calling thread.
qint64 cpuNs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Frames as the window presents them; the counters are written on the render thread.
struct FrameClock
{
    std::atomic<int> swaps{0};
    std::atomic<qint64> lastSwapNs{0};
    std::atomic<qint64> renderCpuNs{0}; // the render thread's CPU time at the last swap
    explicit FrameClock(QQuickWindow *window)
    {
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [this] {
                lastSwapNs = g_clock.nsecsElapsed();
                renderCpuNs = cpuNs(CLOCK_THREAD_CPUTIME_ID);
                ++swaps;
            },
            Qt::DirectConnection);
        // Wakes the GUI loop below (processEvents with WaitForMoreEvents) after every frame.
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [] {}, Qt::QueuedConnection);
    }
};

int runStore(const QString &base, const QString &slug)
{
    AppRun app;
    FrameClock frames(&app.window);
    if (!app.start(base))
        return fail("the app did not start");
    const QString row = QStringLiteral("store-") + slug;
    if (!waitUntil([&] { return frames.swaps > 0 && app.find(row) && app.find(row)->isVisible() && app.settled(); }))
        return fail("no store row");
    const qint64 firstAppFrame = frames.lastSwapNs;
    // Let the chooser's own frames end, so the clock below starts from a quiet window.
    QTest::qWait(300);

    // The sync step runs with the GUI thread held, so reading the item tree there is safe;
    // the frame whose sync saw grid delegates is the one that shows them.
    std::atomic<bool> gridInSync{false};
    std::atomic<qint64> gridFrameNs{0};
    QObject::connect(
        &app.window, &QQuickWindow::beforeSynchronizing, &app.window,
        [&] {
            if (!gridInSync && hasDelegates(findItem(app.root, QStringLiteral("shop-page"))))
                gridInSync = true;
        },
        Qt::DirectConnection);
    QObject::connect(
        &app.window, &QQuickWindow::frameSwapped, &app.window,
        [&] {
            if (gridInSync && gridFrameNs == 0)
                gridFrameNs = g_clock.nsecsElapsed();
        },
        Qt::DirectConnection);

    const qint64 picked = g_clock.nsecsElapsed();
    if (!click(app.find(row)))
        return fail("store row not clickable");
    if (!waitUntil([&] { return gridFrameNs != 0; }))
        return fail("no shop home grid");
    const ProcessMemory memory = processMemory();
    std::printf("mode=store slug=%s app_first_frame_ms=%.1f store_to_grid_ms=%.1f rss_mib=%.1f peak_mib=%.1f\n",
                qPrintable(slug), ms(firstAppFrame), ms(gridFrameNs - picked), memory.rssMiB, memory.peakMiB);
    return 0;
}

// Where the grid is in the window, its side margin, cell and card sizes: "x,y,w,h,margin,cellW,cellH,cardW,cardH".
// Both the app's grid and the floor say their cell and card sizes.
QString layoutOf(QQuickItem *grid)
{
    const QPointF at = grid->mapToScene(QPointF(0, 0));
    QStringList numbers;
    for (const char *size : {"cellWidth", "cellHeight", "cardWidth", "cardHeight"})
        if (!grid->property(size).isValid())
            return QStringLiteral("no-%1").arg(QLatin1String(size));
    for (double v : {at.x(), at.y(), grid->width(), grid->height(), grid->property("leftMargin").toDouble(),
                     grid->property("cellWidth").toDouble(), grid->property("cellHeight").toDouble(),
                     grid->property("cardWidth").toDouble(), grid->property("cardHeight").toDouble()})
        numbers.append(QString::number(v, 'f', 2));
    return numbers.join(u',');
}

// Scrolls `grid` from top to end, `step` px per frame, and prints the frame intervals, and the CPU time
// per frame: of the whole process (with the rasteriser's threads), of the GUI thread and of the render
// thread. The CPU figures move less with the machine's load than the frame times do. `nextPage` waits
// for more rows when the grid's end is reached before `total` (none for a full model).
int scrollToEnd(QQuickItem *grid, const FrameClock &frames, const char *name, int total, double step)
{
    QTest::qWait(300);
    const QString layout = layoutOf(grid);
    // Products, not rows: both lists are rows of cards.
    const auto count = [grid] { return grid->property("productCount").toInt(); };
    const auto end = [grid] {
        return grid->property("originY").toDouble() + grid->property("contentHeight").toDouble() - grid->height();
    };
    QList<double> intervals; // swap to swap while scrolling without a pause for the next page
    int waits = 0;
    qint64 previousSwap = -1;
    QElapsedTimer wall;
    wall.start();
    const qint64 processCpu = cpuNs(CLOCK_PROCESS_CPUTIME_ID), guiCpu = cpuNs(CLOCK_THREAD_CPUTIME_ID);
    const qint64 renderCpu = frames.renderCpuNs;
    const int firstSwap = frames.swaps;
    while (true) {
        const double y = grid->property("contentY").toDouble();
        if (y >= end() - 0.5) {
            if (count() >= total)
                break;
            // The list asks for the next page near its end; frames stop until it arrives.
            const int had = count();
            if (!waitUntil([&] { return count() > had; }, 15000))
                return fail("the next page did not arrive");
            ++waits;
            previousSwap = -1;
            continue;
        }
        const int before = frames.swaps;
        grid->setProperty("contentY", std::min(y + step, end()));
        if (!waitUntil([&] { return frames.swaps > before; }, 5000))
            return fail("no frame after a scroll step");
        const qint64 swap = frames.lastSwapNs;
        if (previousSwap >= 0)
            intervals.append(ms(swap - previousSwap));
        previousSwap = swap;
    }
    const double perFrame = 1.0 / std::max(1, frames.swaps - firstSwap);
    const double cpu = ms(cpuNs(CLOCK_PROCESS_CPUTIME_ID) - processCpu) * perFrame;
    const double gui = ms(cpuNs(CLOCK_THREAD_CPUTIME_ID) - guiCpu) * perFrame;
    const double render = ms(frames.renderCpuNs - renderCpu) * perFrame;
    std::sort(intervals.begin(), intervals.end());
    const double worst = intervals.isEmpty() ? 0 : intervals.last();
    const double median = intervals.isEmpty() ? 0 : intervals.at(intervals.size() / 2);
    const double p99 = intervals.isEmpty() ? 0 : intervals.at(int(intervals.size() * 0.99));
    const auto over16 = std::count_if(intervals.begin(), intervals.end(), [](double v) { return v > 16.0; });
    const ProcessMemory memory = processMemory();
    std::printf("mode=%s products=%d step_px=%.0f layout=%s frames=%lld median_ms=%.2f p99_ms=%.2f "
                "worst_ms=%.2f over_16ms=%lld page_waits=%d wall_s=%.1f cpu_ms=%.2f gui_cpu_ms=%.2f render_cpu_ms=%.2f "
                "rss_mib=%.1f peak_mib=%.1f\n",
                name, count(), step, qPrintable(layout), qlonglong(intervals.size()), median, p99, worst,
                qlonglong(over16), waits, wall.elapsed() / 1000.0, cpu, gui, render, memory.rssMiB, memory.peakMiB);
    return 0;
}

int runScroll(const QString &base, const QString &slug, int total, double step)
{
    AppRun app;
    FrameClock frames(&app.window);
    if (!app.start(base))
        return fail("the app did not start");
    const QString row = QStringLiteral("store-") + slug;
    if (!waitUntil([&] { return app.find(row) && app.find(row)->isVisible() && app.settled(); }))
        return fail("no store row");
    click(app.find(row));
    if (!waitUntil([&] { return hasDelegates(app.find(QStringLiteral("shop-page"))) && app.settled(); }))
        return fail("no shop home");
    Navigator::instance()->push(QStringLiteral("ProductsScreen"));
    QQuickItem *grid = nullptr;
    if (!waitUntil([&] {
            grid = app.find(QStringLiteral("products-grid"));
            return grid && hasDelegates(grid) && app.settled();
        }))
        return fail("no product list");
    return scrollToEnd(grid, frames, "scroll", total, step);
}

// The texts and picture of a product card, worked out before the floor starts so that its cards only
// show them.
QVariantMap cardLines(const QJsonObject &product, const Api &api)
{
    const double price = toD(product.value("price"));
    const double mrp = toD(product.value("mrp"));
    const int off = discountPercent(price, mrp);
    const QJsonObject stock = product.value("stock").toObject();
    const bool badge = showsStockBadge(product.value("stock"));
    return {{"name", jsonText(product.value("name"))},
            {"subtitle", cardSubtitle(product)},
            {"price", money(price)},
            {"mrp", off > 0 ? money(mrp) : QString()},
            {"discount", off > 0 ? QStringLiteral("%1% off").arg(off) : QString()},
            {"badge", badge ? jsonText(stock.value("label")) : QString()},
            {"badgeColour", stockColour(jsonText(stock.value("colour")))},
            {"image", api.abs(jsonText(product.value("image")))}};
}

// The first `total` products of the store's list, in the order the app's list shows them.
QVariantList productCards(const QString &base, const QString &slug, int total)
{
    QNetworkAccessManager client;
    const Api api(&client, base);
    QVariantList cards;
    for (int page = 1; cards.size() < total; ++page) {
        QUrl url(base + QStringLiteral("/api/v1/shop/products"));
        url.setQuery(QStringLiteral("store=%1&page=%2").arg(slug).arg(page));
        const QJsonArray products = getJson(client, url).value(QStringLiteral("products")).toArray();
        if (products.isEmpty())
            break;
        for (const QJsonValue &product : products)
            cards.append(cardLines(product.toObject(), api));
    }
    return cards.mid(0, total);
}

// The floor: a plain list of rows of cards where the app's grid is, reused as they scroll as the app's
// are, with cards of its size at its places showing the same picture (fetched and decoded the same
// way, at the same size) and text lines, over a solid background: no card background, border,
// translucency or full-window texture.
int runFloor(const QString &base, const QString &slug, int total, double step, const QString &layout, bool rows)
{
    QList<double> at;
    for (const QString &number : layout.split(u','))
        at.append(number.toDouble());
    if (at.size() != 9)
        return fail("LAYOUT needs nine numbers");
    const QVariantList cards = productCards(base, slug, total);
    if (cards.size() < total)
        return fail("the store has fewer products than that");

    QGuiApplication::setFont(QFont(QStringLiteral("Noto Sans"))); // the app's font
    QQuickView view;
    installNetImageFactory(view.engine());
    view.setColor(QColor(0x10, 0x14, 0x18));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1280, 720);
    QQmlComponent component(view.engine());
    // The card's picture and text lines; `card.lines` is its record and the list sets its place.
    const QString cardBody = QString::fromUtf8(R"(
Image {
    x: 6
    y: 6
    width: grid.cardWidth - 12
    height: Math.max(0, text.y - 6)
    asynchronous: true
    fillMode: Image.PreserveAspectCrop
    sourceSize.width: Math.ceil(width)
    source: width > 0 && height > 0 && card.lines.image ? card.lines.image : ""
}
Column {
    id: text
    x: 8
    y: grid.cardHeight - 8 - height
    width: grid.cardWidth - 16
    topPadding: 6
    Text {
        width: parent.width
        text: card.lines.name ?? ""
        textFormat: Text.PlainText
        color: "#e8eef5"
        font.pixelSize: 14
        font.weight: 700
        lineHeight: 1.2
        maximumLineCount: 2
        wrapMode: Text.Wrap
        elide: Text.ElideRight
    }
    Text {
        width: parent.width
        visible: text !== ""
        text: card.lines.subtitle ?? ""
        textFormat: Text.PlainText
        color: "#8d99a6"
        font.pixelSize: 12
        maximumLineCount: 1
        elide: Text.ElideRight
    }
    Item { width: 1; height: 4 }
    Row {
        spacing: 6
        Text {
            id: price
            text: card.lines.price ?? ""
            textFormat: Text.PlainText
            color: "#e8eef5"
            font.pixelSize: 14
            font.weight: 900
        }
        Text {
            visible: text !== ""
            height: price.height
            verticalAlignment: Text.AlignVCenter
            text: card.lines.mrp ?? ""
            textFormat: Text.PlainText
            color: "#8d99a6"
            font.pixelSize: 11
            font.strikeout: true
        }
        Text {
            visible: text !== ""
            height: price.height
            verticalAlignment: Text.AlignVCenter
            text: card.lines.discount ?? ""
            textFormat: Text.PlainText
            color: "#2bf0a0"
            font.pixelSize: 11
            font.weight: 800
        }
    }
    Text {
        width: parent.width
        visible: text !== ""
        text: card.lines.badge ?? ""
        textFormat: Text.PlainText
        color: card.lines.badgeColour ?? "white"
        font.pixelSize: 11
        font.weight: 700
        elide: Text.ElideRight
    }
}
)");
    // Where it stands: the floor is a plain GridView of the same cells (each card shifted inside its cell
    // to its true place); `rows` lays the same cards out as rows of a ListView reused as they scroll,
    // the way the app's product list is built, for comparison.
    const QString gridView = QStringLiteral(R"(
        GridView {
            id: grid
            objectName: "floor-grid"
            cellWidth: stage.layout[5]
            cellHeight: stage.layout[6]
            readonly property int productCount: count
            model: stage.cards
            PLACE
            delegate: Item {
                id: cell
                required property var modelData
                required property int index
                width: grid.cellWidth
                height: grid.cellHeight
                Item {
                    id: card
                    readonly property var lines: cell.modelData
                    x: (cell.index % grid.columns) * (grid.cardWidth + 4 - grid.cellWidth)
                    width: grid.cardWidth
                    height: grid.cardHeight
                    CARD
                }
            }
        })");
    const QString rowsView = QStringLiteral(R"(
        ListView {
            id: grid
            objectName: "floor-grid"
            readonly property real cellWidth: stage.layout[5]
            readonly property real cellHeight: stage.layout[6]
            readonly property int productCount: stage.cards.length
            model: Math.ceil(stage.cards.length / columns)
            PLACE
            delegate: Item {
                id: row
                required property int index
                readonly property int modelData: index
                width: grid.width - grid.leftMargin - grid.rightMargin
                height: grid.cellHeight
                Repeater {
                    model: grid.columns
                    Item {
                        id: card
                        required property int index
                        readonly property int at: row.index * grid.columns + index
                        readonly property var lines: at < stage.cards.length ? stage.cards[at] : ({})
                        visible: at < stage.cards.length
                        x: index * (grid.cardWidth + 4)
                        width: grid.cardWidth
                        height: grid.cardHeight
                        CARD
                    }
                }
            }
        })");
    // Where both stand and how they scroll, as the app's list does.
    const QString place = QStringLiteral(R"(
            readonly property real cardWidth: stage.layout[7]
            readonly property real cardHeight: stage.layout[8]
            readonly property int columns: Math.max(1, Math.floor((width - leftMargin - rightMargin) / cellWidth))
            x: stage.layout[0]
            y: stage.layout[1]
            width: stage.layout[2]
            height: stage.layout[3]
            leftMargin: stage.layout[4]
            rightMargin: leftMargin
            clip: true
            reuseItems: true
            cacheBuffer: 600)");
    QString body = rows ? rowsView : gridView;
    body.replace(QStringLiteral("PLACE"), place).replace(QStringLiteral("CARD"), cardBody);
    component.setData(QStringLiteral("import QtQuick\nItem {\n    id: stage\n    required property var layout\n"
                                     "    required property var cards\n%1\n}\n")
                          .arg(body)
                          .toUtf8(),
                      QUrl());
    if (!component.isReady()) // createWithInitialProperties() crashes on a component with errors
        return fail(qPrintable(component.errorString()));
    QVariantList numbers;
    for (double v : at)
        numbers.append(v);
    auto *stage = qobject_cast<QQuickItem *>(
        component.createWithInitialProperties({{"layout", numbers}, {"cards", cards}}));
    if (!stage)
        return fail("the floor's grid was not made");
    view.setContent(QUrl(), &component, stage);
    auto *grid = stage->findChild<QQuickItem *>("floor-grid");
    FrameClock frames(&view);
    view.show();
    if (!waitUntil([&] { return frames.swaps > 0 && hasDelegates(grid); }))
        return fail("no first frame");
    return scrollToEnd(grid, frames, rows ? "floor-rows" : "floor", total, step);
}

} // namespace

int main(int argc, char **argv)
{
    g_clock.start();
    QGuiApplication application(argc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    const QStringList args = QCoreApplication::arguments();
    const QString mode = args.value(1);
    if (mode == QLatin1String("store") && args.size() >= 4)
        return runStore(args[2], args[3]);
    if ((mode == QLatin1String("floor") || mode == QLatin1String("floor-rows")) && args.size() >= 7)
        return runFloor(args[2], args[3], args[4].toInt(), args[5].toDouble(), args[6], mode.endsWith(u"rows"));
    if (mode == QLatin1String("scroll") && args.size() >= 5)
        return runScroll(args[2], args[3], args[4].toInt(), args.value(5, QStringLiteral("60")).toDouble());
    std::fprintf(stderr, "usage: talvor-app-bench store BASE SLUG | scroll BASE SLUG TOTAL [PX] | floor[-rows] BASE SLUG TOTAL PX LAYOUT\n");
    return 2;
}
