// Walks one area of the real app against a local talvor-platform and saves a screenshot at each stop,
// so the look can be checked by eye in one language:
//   talvor-tour AREA BASE LANG OUTDIR [ARGUMENTS OF THE AREA]
#include "tour.h"

#include "i18n/i18n.h"
#include "screens/navigator.h"

#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QTest>
#include <algorithm>
#include <cstdio>

namespace {

// Long enough for a slow machine; a wait ends as soon as what it waits for is there.
constexpr int kWaitMs = 30000;
// What a screen still fetches once it has settled (pictures, a design) gets this long before a shot.
constexpr int kSettleMs = 1200;

} // namespace

// Supplies the building blocks of the tour tables and the loop that runs them. The step makers do
// nothing themselves: they return closures that look items up when called, so a table can name
// screens that do not exist yet. Many closures hold the Tour's address, so it must outlive the
// stops, as it does in main. There an area is picked by name, and walk starts the app, builds that
// area's stops and runs them until one fails.
Step Tour::shown(const QString &screen, const QString &name)
{
    return [this, screen, name] {
        QQuickItem *item = app.findOn(screen, name);
        return item && item->isVisible() && app.settled();
    };
}

// The name is searched for without a screen, which suits pop-ups and pages that belong to none.
Step Tour::shownAnywhere(const QString &name)
{
    return [this, name] {
        QQuickItem *item = app.find(name);
        return item && item->isVisible() && app.settled();
    };
}

Step Tour::hasRows(const QString &view)
{
    return [this, view] { return hasDelegates(app.find(view)) && app.settled(); };
}

// Returns as soon as the screen has been asked for; the stop's until has to wait for it to show.
// The properties are copied into the step.
Step Tour::push(const QString &screen, const QVariantMap &properties)
{
    return [screen, properties] {
        Navigator::instance()->push(screen, properties);
        return true;
    };
}

// Unlike push, this waits for the movement to end, and fails if it does not.
Step Tour::back()
{
    return [this] {
        Navigator::instance()->pop();
        return waitUntil([this] { return app.settled(); });
    };
}

Step Tour::click(const QString &screen, const QString &name)
{
    // The leading colons are needed: inside the class a plain click would mean this method and not
    // the free function.
    return [this, screen, name] { return ::click(app.findOn(screen, name)); };
}

Step Tour::press(const QString &screen, const QString &name)
{
    return [this, screen, name] {
        QQuickItem *item = app.findOn(screen, name);
        if (!item)
            return false;
        // The focus must come before the key, as the window passes Space to whatever item has it.
        // True means the key was sent, not that the control reacted.
        item->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&app.window, Qt::Key_Space);
        return true;
    };
}

Step Tour::key(Qt::Key key)
{
    return [this, key] {
        QTest::keyClick(&app.window, key);
        return true;
    };
}

Step Tour::toEnd(const QString &screen, const QString &flickable)
{
    return [this, screen, flickable] {
        QQuickItem *view = app.findOn(screen, flickable);
        if (!view)
            return false;
        // Runs five rounds of 150 ms, about 750 ms in all, because new delegates can move the end
        // after each jump.
        for (int i = 0; i < 5; ++i) {
            // List and grid views have this method; other flickables are scrolled by contentY. The
            // lookup needs the signature with its parentheses, while the call takes the bare name.
            if (view->metaObject()->indexOfMethod("positionViewAtEnd()") >= 0)
                QMetaObject::invokeMethod(view, "positionViewAtEnd");
            else
                view->setProperty("contentY", std::max(0.0, view->property("contentHeight").toDouble() - view->height()));
            QTest::qWait(150);
        }
        return true;
    };
}

Step steps(QList<Step> all)
{
    // Stops at the first false, so later steps can rely on earlier ones. An empty list counts as
    // success.
    return [all = std::move(all)] { return std::all_of(all.begin(), all.end(), [](const Step &step) { return step(); }); };
}

bool Tour::shot(const QString &name, const QRect &crop)
{
    // The result is not used: a screen that keeps moving is still photographed once the wait runs
    // out.
    waitUntil([this] { return app.settled(); });
    QTest::qWait(kSettleMs);
    QImage image = app.window.grabWindow();
    if (!crop.isNull())
        image = image.copy(crop).scaled(crop.size() * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QString file = out.filePath(name + QStringLiteral(".png"));
    // A failed grab leaves a null image, which cropping keeps null, so one test covers both cases.
    if (image.isNull() || !image.save(file, "PNG"))
        return false;
    std::printf("%s\n", qPrintable(file));
    std::fflush(stdout);
    return true;
}

Step pause(int ms)
{
    return [ms] {
        QTest::qWait(ms);
        return true;
    };
}

namespace {

int usage(const QList<Area> &areas)
{
    for (const Area &area : areas)
        std::fprintf(stderr, "usage: talvor-tour %s BASE LANG OUTDIR %s\n", area.name, area.usage);
    return 2;
}

// The order is fixed: preparation and language come before the start, and the stops are built
// after it. Within a stop, go runs first, then until, then the shot, and the first failure ends
// the tour with that stop's message.
int walk(const Area &area, Tour &tour)
{
    if (area.prepare && !area.prepare(tour))
        return fail("the tour could not be prepared");
    setLang(tour.lang); // saved before the start, as a shopper's choice would be
    if (!tour.app.start(tour.base))
        return fail("the app did not start");
    // Saving an image does not create missing directories.
    QDir().mkpath(tour.out.path());
    for (const Stop &stop : area.stops(tour)) {
        if ((stop.go && !stop.go()) || (stop.until && !waitUntil(stop.until, kWaitMs))
            || (!stop.shot.isEmpty() && !tour.shot(stop.shot, stop.crop)))
            return fail(stop.failure);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    const QList<Area> areas{lookTour(), ordersTour(), accountTour(), familyTour(), servicesTour()};
    const QStringList args = QCoreApplication::arguments();
    // value(1) gives an empty string when no argument was passed, so that case falls through to
    // the usage text.
    const auto area = std::find_if(areas.begin(), areas.end(), [&](const Area &a) { return args.value(1) == a.name; });
    // Five covers the program, area, base, language and output directory; an area with one
    // argument of its own needs six. The end test comes first, as the iterator may not be read
    // there.
    if (area == areas.end() || args.size() != 5 + area->argCount)
        return usage(areas);
    Tour tour(args[2], args[3], args[4], args.mid(5));
    return walk(*area, tour);
}
