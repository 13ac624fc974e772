// Screenshots of the family services in one language against a local talvor-platform started with
// --placements demo: the placements, each demo store's name plate, the help centre with an answer,
// and the zoom (the shop home at 150%, a dialog at 200%).
//   talvor-services-tour BASE LANG OUTDIR
// With a BASE that nothing answers it shows the help centre offline instead.
#include "app_driver.h"
#include "data/session.h"
#include "i18n/i18n.h"
#include "link/velk_places.h"
#include "link/velk_zoom.h"
#include "screens/navigator.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QQuickItem>
#include <QTest>
#include <cstdio>

namespace {

struct Tour
{
    AppRun &app;
    QDir out;

    bool shot(const QString &name, const QRect &crop = {})
    {
        waitUntil([this] { return app.settled(); });
        QTest::qWait(1200);
        QImage image = app.window.grabWindow();
        if (!crop.isNull())
            image = image.copy(crop).scaled(crop.size() * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (image.isNull() || !image.save(out.filePath(name + QStringLiteral(".png")), "PNG"))
            return false;
        std::printf("%s\n", qPrintable(out.filePath(name + QStringLiteral(".png"))));
        return true;
    }
    bool shown(const QString &name, int timeoutMs = 15000)
    {
        return waitUntil(
            [&] {
                QQuickItem *item = app.find(name);
                return item && item->isVisible() && app.settled();
            },
            timeoutMs);
    }
    bool openStore(const QString &slug, const QString &name)
    {
        Session::instance()->openStore(QJsonObject{{"slug", slug}, {"name", name}});
        return waitUntil([&] { return Session::instance()->slug() == slug; }) && shown(QStringLiteral("home-shell"))
               && waitUntil([&] { return hasDelegates(app.find(QStringLiteral("shop-page"))); });
    }
};

int offlineHelp(const QString &base, const QString &lang, const QString &outDir)
{
    AppRun app;
    setLang(lang); // saved before the start, as a shopper's choice would be
    if (!app.start(base))
        return fail("the app did not start");
    Tour tour{app, QDir(outDir)};
    Navigator::instance()->push(QStringLiteral("../link/VelkHelpPage"));
    if (!tour.shown(QStringLiteral("velk-help-offline")) || !tour.shot(QStringLiteral("5-help-offline")))
        return fail("no offline help page");
    return 0;
}

int runTour(const QString &base, const QString &lang, const QString &outDir)
{
    AppRun app;
    setLang(lang); // saved before the start, so the placements come in it too
    if (!app.start(base))
        return fail("the app did not start");
    Tour tour{app, QDir(outDir)};
    if (!tour.openStore(QStringLiteral("annapoorna-fresh"), QStringLiteral("Annapoorna Fresh Mart")))
        return fail("no shop home");

    if (!tour.shown(QStringLiteral("velk-place-shop-by-store")) || !tour.shot(QStringLiteral("2-popup")))
        return fail("no pop-up");
    VelkPlaces::close(QStringLiteral("shop-by-store"));
    if (!tour.shown(QStringLiteral("velk-place-festive-banner")) || !tour.shot(QStringLiteral("2a-popup-banner")))
        return fail("no banner pop-up");
    VelkPlaces::close(QStringLiteral("festive-banner"));
    if (!tour.shown(QStringLiteral("velk-place-shopping-tips")) || !tour.shot(QStringLiteral("2b-popup-slider")))
        return fail("no slider pop-up");
    VelkPlaces::close(QStringLiteral("shopping-tips"));
    if (!tour.shot(QStringLiteral("1-strips-countdown")))
        return fail("no strips");
    for (const char *id : {"festive-countdown", "free-delivery-note", "quick-links", "shopper-quote", "zoom-video"})
        VelkPlaces::close(QString::fromLatin1(id));

    const QList<QPair<QString, QString>> stores{{"annapoorna-fresh", "Annapoorna Fresh Mart"},
                                                {"volt-bazaar", "Volt Bazaar Electronics"},
                                                {"sanjeevani-pharmacy", "Sanjeevani Pharmacy"},
                                                {"torque-auto", "Torque Auto Parts & Service"}};
    int n = 0;
    for (const auto &[slug, name] : stores) {
        if (!tour.openStore(slug, name))
            return fail("a store did not open");
        QTest::qWait(600); // the design arrives in the background
        if (!tour.shot(QStringLiteral("3-plate-%1-%2").arg(++n).arg(slug), QRect(0, 0, 640, 56)))
            return fail("no plate screenshot");
    }
    if (!tour.openStore(QStringLiteral("annapoorna-fresh"), QStringLiteral("Annapoorna Fresh Mart")))
        return fail("no shop home");
    if (!tour.shot(QStringLiteral("3-plate-home")))
        return fail("no home screenshot");

    Navigator::instance()->push(QStringLiteral("../link/VelkHelpPage"));
    if (!tour.shown(QStringLiteral("velk-help-ask")))
        return fail("no help page");
    QQuickItem *ask = app.find(QStringLiteral("velk-help-ask"));
    click(ask);
    // Typed keys are ASCII only; the question goes in whole.
    ask->setProperty("text", appLang() == u"hi" ? QStringLiteral("टूटा सामान कैसे लौटाएँ?")
                                                 : QStringLiteral("How do I return a damaged item?"));
    QTest::keyClick(&app.window, Qt::Key_Return);
    if (!tour.shown(QStringLiteral("velk-help-answer")) || !tour.shot(QStringLiteral("4-help-answer")))
        return fail("no answer");
    QQuickItem *chip = nullptr;
    waitUntil([&] { return (chip = app.find(QStringLiteral("velk-help-source-returns"))) != nullptr; }, 3000);
    if (chip && click(chip) && !tour.shot(QStringLiteral("4b-help-source")))
        return fail("no source screenshot");

    Navigator::instance()->pop();
    waitUntil([&] { return !app.find(QStringLiteral("velk-help-page")) && app.settled(); });
    auto *zoom = app.root->findChild<VelkZoomState *>();
    if (!zoom)
        return fail("no zoom layer");
    zoom->zoomBy(1.5, QPointF(0, 0));
    if (!tour.shown(QStringLiteral("velk-zoom-reset")) || !tour.shot(QStringLiteral("6-zoom-150")))
        return fail("no zoomed home");
    zoom->reset();

    Navigator::instance()->push(QStringLiteral("../link/VelkHelpPage"));
    if (!tour.shown(QStringLiteral("velk-help-contact")))
        return fail("no help page");
    QQuickItem *contact = app.find(QStringLiteral("velk-help-contact"));
    contact->forceActiveFocus(Qt::TabFocusReason); // scrolls it into view
    QTest::qWait(300);
    click(contact);
    waitUntil([&] { return app.find(QStringLiteral("velk-help-contact-name")) != nullptr; }, 3000);
    zoom->zoomBy(2, QPointF(640, 360));
    if (!tour.shown(QStringLiteral("velk-help-contact-name")) || !tour.shot(QStringLiteral("7-dialog-200")))
        return fail("no dialog at 200%");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: talvor-services-tour BASE LANG OUTDIR\n");
        return 2;
    }
    QDir().mkpath(args[3]);
    if (args[1].startsWith(QStringLiteral("http://127.0.0.1:1/")) || args[1] == u"http://127.0.0.1:1")
        return offlineHelp(args[1], args[2], args[3]);
    return runTour(args[1], args[2], args[3]);
}
