// Walks the real app through the Account tab against a local talvor-platform (started with
// --sms-log, so codes can be asked for) and saves a 1280 × 720 screenshot of each of its screens:
//   talvor-account-tour BASE LANG OUTDIR
// The demo account priya.sharma@example.com signs in on the tab.
#include "app_driver.h"
#include "i18n/i18n.h"
#include "screens/navigator.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QTest>
#include <cstdio>

namespace {

const QString kStore = QStringLiteral("annapoorna-fresh");

struct Tour
{
    AppRun &app;
    QDir out;

    bool shot(const QString &name)
    {
        waitUntil([this] { return app.settled(); });
        QTest::qWait(900);
        const QImage image = app.window.grabWindow();
        if (image.isNull() || !image.save(out.filePath(name + QStringLiteral(".png")), "PNG"))
            return false;
        std::printf("%s\n", qPrintable(out.filePath(name + QStringLiteral(".png"))));
        return true;
    }
    bool shown(const QString &screen, const QString &name)
    {
        return waitUntil([&] {
            QQuickItem *item = app.findOn(screen, name);
            return item && item->isVisible() && app.settled();
        });
    }
    // From the keyboard, so that a control below the fold scrolls into view first.
    void press(QQuickItem *item)
    {
        item->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&app.window, Qt::Key_Space);
    }
    // A list's height is known only once its delegates are made: scroll until it stays at its end.
    void toEnd(const QString &screen, const QString &flickable)
    {
        QQuickItem *view = app.findOn(screen, flickable);
        for (int i = 0; i < 5; ++i) {
            if (view->metaObject()->indexOfMethod("positionViewAtEnd()") >= 0)
                QMetaObject::invokeMethod(view, "positionViewAtEnd");
            else
                view->setProperty("contentY", std::max(0.0, view->property("contentHeight").toDouble() - view->height()));
            QTest::qWait(150);
        }
    }
    void back()
    {
        Navigator::instance()->pop();
        waitUntil([this] { return app.settled(); });
    }
};

int runTour(const QString &base, const QString &lang, const QString &outDir)
{
    AppRun app;
    if (!app.start(base))
        return fail("the app did not start");
    setLang(lang);
    QDir().mkpath(outDir);
    Tour tour{app, QDir(outDir)};

    if (!tour.shown(QStringLiteral("stores-screen"), QStringLiteral("store-") + kStore))
        return fail("no store chooser");
    click(app.findOn(QStringLiteral("stores-screen"), QStringLiteral("store-") + kStore));
    if (!tour.shown(QStringLiteral("home-shell"), QStringLiteral("tab-account")))
        return fail("no shell");
    click(app.findOn(QStringLiteral("home-shell"), QStringLiteral("tab-account")));
    if (!tour.shown(QStringLiteral("account-screen"), QStringLiteral("login-go")) || !tour.shot("a1-account-signed-out"))
        return fail("no sign-in form on the tab");
    tour.toEnd(QStringLiteral("account-screen"), QStringLiteral("account-page"));
    if (!tour.shot("a2-account-signed-out-end"))
        return fail("no screenshot");

    click(app.findOn(QStringLiteral("account-screen"), QStringLiteral("login-id")));
    app.findOn(QStringLiteral("account-screen"), QStringLiteral("login-id"))->forceActiveFocus();
    type(&app.window, QStringLiteral("priya.sharma@example.com"));
    app.findOn(QStringLiteral("account-screen"), QStringLiteral("login-pass"))->forceActiveFocus();
    type(&app.window, QStringLiteral("talvor123"));
    QTest::keyClick(&app.window, Qt::Key_Return);
    if (!tour.shown(QStringLiteral("account-screen"), QStringLiteral("acc-signout")))
        return fail("sign-in did not finish");
    app.findOn(QStringLiteral("account-screen"), QStringLiteral("account-page"))->setProperty("contentY", 0);
    if (!tour.shot("a3-account-signed-in"))
        return fail("no screenshot");
    tour.toEnd(QStringLiteral("account-screen"), QStringLiteral("account-page"));
    if (!tour.shot("a4-account-signed-in-end"))
        return fail("no screenshot");

    Navigator::instance()->push(QStringLiteral("VehiclesScreen"));
    if (!tour.shown(QStringLiteral("vehicles-screen"), QStringLiteral("share-history")) || !tour.shot("a5-vehicles"))
        return fail("no vehicles");
    tour.toEnd(QStringLiteral("vehicles-screen"), QStringLiteral("vehicles-list"));
    tour.press(app.findOn(QStringLiteral("vehicles-screen"), QStringLiteral("send-code")));
    if (!tour.shown(QStringLiteral("vehicles-screen"), QStringLiteral("otp-code")))
        return fail("no code field");
    tour.toEnd(QStringLiteral("vehicles-screen"), QStringLiteral("vehicles-list"));
    if (!tour.shot("a6-vehicles-add"))
        return fail("no screenshot");
    tour.press(app.findOn(QStringLiteral("vehicles-screen"), QStringLiteral("share-history")));
    if (!waitUntil([&] {
            QQuickItem *row = app.find(QStringLiteral("share-to-torque-auto"));
            return row && row->isVisible();
        }) || !tour.shot("a7-share-sheet"))
        return fail("no share sheet");
    QTest::keyClick(&app.window, Qt::Key_Escape);
    QTest::qWait(400);
    tour.back();

    Navigator::instance()->push(QStringLiteral("SubscriptionsScreen"));
    if (!tour.shown(QStringLiteral("subscriptions-screen"), QStringLiteral("sub-cancel")) || !tour.shot("a8-subscriptions"))
        return fail("no subscriptions");
    tour.back();

    Navigator::instance()->push(QStringLiteral("PagesScreen"));
    if (!tour.shown(QStringLiteral("pages-screen"), QStringLiteral("page-about")))
        return fail("no store pages");
    tour.press(app.findOn(QStringLiteral("pages-screen"), QStringLiteral("help-0")));
    if (!tour.shot("a9-pages"))
        return fail("no screenshot");
    tour.toEnd(QStringLiteral("pages-screen"), QStringLiteral("pages-page"));
    if (!tour.shot("a10-pages-end"))
        return fail("no screenshot");
    tour.press(app.findOn(QStringLiteral("pages-screen"), QStringLiteral("page-delivery")));
    if (!tour.shown(QStringLiteral("page-screen"), QStringLiteral("page-text")) || !tour.shot("a11-page"))
        return fail("no store page");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: talvor-account-tour BASE LANG OUTDIR\n");
        return 2;
    }
    return runTour(args[1], args[2], args[3]);
}
