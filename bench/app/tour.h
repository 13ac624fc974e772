#pragma once

#include "app_driver.h"

#include <QDir>
#include <QList>
#include <QRect>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <utility>

// The screenshot tours: the real app in this process against a local talvor-platform, walked
// through one area's table of stops, with a 1280 × 720 screenshot saved at each.

// A step of a stop: false when it could not be done or what it waits for did not come.
using Step = std::function<bool()>;

struct Stop
{
    QString shot;    // the screenshot's file name without ".png"; empty: a step on the way, no picture
    Step go = {};    // gets there (none: where the stop before left off)
    Step until = {}; // what shows once there (none: only that no screen is moving)
    const char *failure = "a screen did not show";
    QRect crop = {}; // only this part of the window, saved at twice its size
};

struct Tour
{
    Tour(QString base, QString lang, const QString &out, QStringList args)
        : base(std::move(base)), lang(std::move(lang)), out(out), args(std::move(args))
    {
    }

    QString base;
    QString lang;
    QDir out;
    QStringList args; // the area's own
    AppRun app;

    // Steps the tables are made of.
    Step shown(const QString &screen, const QString &name); // visible on that screen, nothing moving
    Step shownAnywhere(const QString &name);                // the same for a name found anywhere
    Step hasRows(const QString &view);                      // a grid or list shows delegates, nothing moving
    Step push(const QString &screen, const QVariantMap &properties = {});
    Step back();
    Step click(const QString &screen, const QString &name);
    // From the keyboard, so that a control below the fold scrolls into view first.
    Step press(const QString &screen, const QString &name);
    Step key(Qt::Key key);
    // A list's height is known only once its delegates are made: scrolls until it stays at its end.
    Step toEnd(const QString &screen, const QString &flickable);

    QQuickItem *on(const QString &screen, const QString &name) const { return app.findOn(screen, name); }
    bool shot(const QString &name, const QRect &crop = {});
};

// The steps one after the other, up to the first that fails.
Step steps(QList<Step> all);
// Lets the window go on for a while (an animation, something arriving in the background).
Step pause(int ms);

struct Area
{
    const char *name;
    const char *usage; // the area's own arguments, after BASE LANG OUTDIR
    int argCount;
    std::function<QList<Stop>(Tour &)> stops;
    // Runs before the app starts, with the tour's own preferences in place (none: nothing to do).
    std::function<bool(Tour &)> prepare = {};
};

Area lookTour();
Area ordersTour();
Area accountTour();
Area familyTour();
Area servicesTour();
