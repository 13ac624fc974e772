// One figure per run, printed as "key=value" words on one line:
//   talvor-app-bench store  BASE SLUG           the app: store picked -> shop home drawn with its grid
//   talvor-app-bench scroll BASE SLUG TOTAL [PX] the app: product list scrolled top to end, frame times
//   talvor-app-bench floor TOTAL PX CELLW CELLH  a plain grid of as many cards, scrolled the same way
#include "app_driver.h"
#include "platform/process_clock.h"
#include "screens/navigator.h"
#include "shop_world.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>
#include <algorithm>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <cstdio>

namespace {

QElapsedTimer g_clock; // started first thing in main()

double ms(qint64 ns) { return double(ns) / 1e6; }


// Frames as the window presents them; the counters are written on the render thread.
struct FrameClock
{
    std::atomic<int> swaps{0};
    std::atomic<qint64> lastSwapNs{0};
    explicit FrameClock(QQuickWindow *window)
    {
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [this] {
                lastSwapNs = g_clock.nsecsElapsed();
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

// Scrolls `grid` from top to end, `step` px per frame, and prints the frame intervals. `nextPage`
// waits for more rows when the grid's end is reached before `total` (none for a full model).
int scrollToEnd(QQuickItem *grid, const FrameClock &frames, const char *name, int total, double step)
{
    QTest::qWait(300);
    const auto count = [grid] { return grid->property("count").toInt(); };
    const auto end = [grid] {
        return grid->property("originY").toDouble() + grid->property("contentHeight").toDouble() - grid->height();
    };
    QList<double> intervals; // swap to swap while scrolling without a pause for the next page
    int waits = 0;
    qint64 previousSwap = -1;
    QElapsedTimer wall;
    wall.start();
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
    std::sort(intervals.begin(), intervals.end());
    const double worst = intervals.isEmpty() ? 0 : intervals.last();
    const double median = intervals.isEmpty() ? 0 : intervals.at(intervals.size() / 2);
    const double p99 = intervals.isEmpty() ? 0 : intervals.at(int(intervals.size() * 0.99));
    const auto over16 = std::count_if(intervals.begin(), intervals.end(), [](double v) { return v > 16.0; });
    const ProcessMemory memory = processMemory();
    std::printf("mode=%s products=%d step_px=%.0f cell=%.0fx%.0f frames=%lld median_ms=%.2f p99_ms=%.2f "
                "worst_ms=%.2f over_16ms=%lld page_waits=%d wall_s=%.1f rss_mib=%.1f peak_mib=%.1f\n",
                name, count(), step, grid->property("cellWidth").toDouble(), grid->property("cellHeight").toDouble(),
                qlonglong(intervals.size()), median, p99, worst, qlonglong(over16), waits, wall.elapsed() / 1000.0,
                memory.rssMiB, memory.peakMiB);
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

// The floor: a plain grid of `total` cards of the app's cell size, one rectangle and one line of
// text each, in a window of the app's size, scrolled the same way.
int runFloor(int total, double step, double cellWidth, double cellHeight)
{
    QQuickView view;
    view.setColor(QColor(0x10, 0x14, 0x18));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1280, 720);
    QQmlComponent component(view.engine());
    component.setData(R"(
        import QtQuick
        GridView {
            id: grid
            property int total
            property real cardWidth
            property real cardHeight
            model: total
            cellWidth: cardWidth
            cellHeight: cardHeight
            delegate: Rectangle {
                required property int index
                width: grid.cardWidth - 4
                height: grid.cardHeight - 4
                radius: 16
                color: "#1c2430"
                Text { x: 8; y: parent.height - 30; color: "white"; text: "Product " + index }
            }
        })",
                      QUrl());
    auto *grid = qobject_cast<QQuickItem *>(component.createWithInitialProperties(
        {{QStringLiteral("total"), total}, {QStringLiteral("cardWidth"), cellWidth},
         {QStringLiteral("cardHeight"), cellHeight}}));
    if (!grid)
        return fail(qPrintable(component.errorString()));
    view.setContent(QUrl(), &component, grid);
    FrameClock frames(&view);
    view.show();
    if (!waitUntil([&] { return frames.swaps > 0; }))
        return fail("no first frame");
    return scrollToEnd(grid, frames, "floor", total, step);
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
    if (mode == QLatin1String("floor") && args.size() >= 6)
        return runFloor(args[2].toInt(), args[3].toDouble(), args[4].toDouble(), args[5].toDouble());
    if (mode == QLatin1String("scroll") && args.size() >= 5)
        return runScroll(args[2], args[3], args[4].toInt(), args.value(5, QStringLiteral("60")).toDouble());
    std::fprintf(stderr, "usage: talvor-app-bench store BASE SLUG | scroll BASE SLUG TOTAL [PX] | floor TOTAL PX CELLW CELLH\n");
    return 2;
}
