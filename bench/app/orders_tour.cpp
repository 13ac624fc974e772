// Walks the real app through the orders screens against a local talvor-platform with its demo data
// and saves a 1280 × 720 screenshot of each, so the look can be checked by eye in one language:
//   talvor-orders-tour BASE STORE LANG OUTDIR
// The store's demo account signs in on the way (priya.sharma@example.com for annapoorna-fresh).
#include "app_driver.h"
#include "await_task.h"
#include "data/session.h"
#include "i18n/i18n.h"
#include "screens/navigator.h"
#include "screens/photo_picker.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

namespace {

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
    bool shown(const QString &screen, const QString &name, int timeoutMs = 15000)
    {
        return waitUntil(
            [&] {
                QQuickItem *item = app.findOn(screen, name);
                return item && item->isVisible() && app.settled();
            },
            timeoutMs);
    }
    bool order(const QString &number, const QString &name)
    {
        Navigator::instance()->push(QStringLiteral("OrderScreen"), {{QStringLiteral("number"), number}});
        const bool ok = shown(QStringLiteral("order-screen"), QStringLiteral("order-actions")) && shot(name);
        Navigator::instance()->pop();
        waitUntil([this] { return !app.find(QStringLiteral("order-screen")) && app.settled(); });
        return ok;
    }
};

// A small picture file that stands for a photo from the camera.
UploadFile photo(const QDir &dir, const QString &name, QColor colour)
{
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.fillRect(80, 60, 160, 120, Qt::white);
    painter.end();
    image.save(dir.filePath(name));
    return {name, dir.filePath(name)};
}

QCoro::Task<std::optional<UploadFile>> given(UploadFile file) { co_return file; }

int runTour(const QString &base, const QString &store, const QString &lang, const QString &outDir)
{
    const QString prefix = store == u"volt-bazaar" ? QStringLiteral("VB")
                         : store == u"sanjeevani-pharmacy" ? QStringLiteral("SP")
                         : store == u"torque-auto" ? QStringLiteral("TQ") : QStringLiteral("AF");
    const QString login = store == u"volt-bazaar" ? QStringLiteral("arjun.mehta@example.com")
                        : store == u"sanjeevani-pharmacy" ? QStringLiteral("lakshmi.iyer@example.com")
                        : store == u"torque-auto" ? QStringLiteral("karthik.raman@example.com")
                                                  : QStringLiteral("priya.sharma@example.com");
    AppRun app;
    if (!app.start(base))
        return fail("the app did not start");
    setLang(lang);
    QDir().mkpath(outDir);
    Tour tour{app, QDir(outDir)};

    if (!tour.shown(QStringLiteral("stores-screen"), QStringLiteral("store-") + store))
        return fail("no store chooser");
    click(app.findOn(QStringLiteral("stores-screen"), QStringLiteral("store-") + store));
    if (!tour.shown(QStringLiteral("home-shell"), QStringLiteral("tab-orders")))
        return fail("no shell");
    click(app.findOn(QStringLiteral("home-shell"), QStringLiteral("tab-orders")));
    if (!tour.shown(QStringLiteral("orders-screen"), QStringLiteral("orders-signed-out")) || !tour.shot("o1-orders-signed-out"))
        return fail("no signed-out orders tab");
    if (awaitTask(Session::instance()->signIn(login, QStringLiteral("talvor123"))))
        return fail("sign-in failed");
    if (!tour.shown(QStringLiteral("orders-screen"), QStringLiteral("order-") + prefix + QStringLiteral("100012")) ||
        !tour.shot("o2-orders"))
        return fail("no orders list");

    if (!tour.order(prefix + QStringLiteral("100003"), QStringLiteral("o3-order-rider")) ||
        !tour.order(prefix + QStringLiteral("100012"), QStringLiteral("o4-order-courier")) ||
        !tour.order(prefix + QStringLiteral("100008"), QStringLiteral("o5-order-cancelled")) ||
        !tour.order(prefix + QStringLiteral("100004"), QStringLiteral("o6-order-returns")) ||
        !tour.order(prefix + QStringLiteral("100010"), QStringLiteral("o7-order-pay")))
        return fail("an order page did not show");

    // The rest of a long order page.
    Navigator::instance()->push(QStringLiteral("OrderScreen"), {{QStringLiteral("number"), prefix + QStringLiteral("100004")}});
    if (!tour.shown(QStringLiteral("order-screen"), QStringLiteral("order-actions")))
        return fail("no order page");
    QQuickItem *page = app.findOn(QStringLiteral("order-screen"), QStringLiteral("order-page"));
    page->setProperty("contentY", std::max(0.0, page->property("contentHeight").toDouble() - page->height()));
    if (!tour.shot("o8-order-end"))
        return fail("no order page end");

    QTemporaryDir pictures;
    const QList<UploadFile> photos{photo(QDir(pictures.path()), QStringLiteral("box.jpg"), QColor(0x3060a0)),
                                   photo(QDir(pictures.path()), QStringLiteral("label.png"), QColor(0xa04060))};
    int picked = 0;
    pickReturnPhoto = [&](bool) { return given(photos.at(picked++ % 2)); };
    click(app.findOn(QStringLiteral("order-screen"), QStringLiteral("order-return")));
    if (!tour.shown(QStringLiteral("return-screen"), QStringLiteral("return-camera")))
        return fail("no return screen");
    click(app.findOn(QStringLiteral("return-screen"), QStringLiteral("return-camera")));
    waitUntil([&] { return app.findOn(QStringLiteral("return-screen"), QStringLiteral("return-photo-0")); }, 5000);
    click(app.findOn(QStringLiteral("return-screen"), QStringLiteral("return-gallery")));
    waitUntil([&] { return app.findOn(QStringLiteral("return-screen"), QStringLiteral("return-photo-1")); }, 5000);
    QQuickItem *plus = nullptr;
    for (int id = 1; id <= 3 && !plus; ++id)
        if (QQuickItem *item = app.findOn(QStringLiteral("return-screen"), QStringLiteral("rplus-%1").arg(id)); item && item->isVisible())
            plus = item;
    click(plus);
    click(app.findOn(QStringLiteral("return-screen"), QStringLiteral("return-reason-text")));
    type(&app.window, QStringLiteral("The pack was torn"));
    if (!tour.shot("o9-return"))
        return fail("no return screenshot");
    QQuickItem *form = app.findOn(QStringLiteral("return-screen"), QStringLiteral("return-photos"));
    if (QQuickItem *flick = form ? form->parentItem()->parentItem() : nullptr)
        flick->setProperty("contentY", std::max(0.0, flick->property("contentHeight").toDouble() - flick->height()));
    if (!tour.shot("o10-return-photos"))
        return fail("no return photos screenshot");
    pickReturnPhoto = pick;
    Navigator::instance()->pop();
    Navigator::instance()->pop();
    waitUntil([&] { return !app.find(QStringLiteral("order-screen")) && app.settled(); });

    Navigator::instance()->push(QStringLiteral("TrackScreen"));
    if (!tour.shown(QStringLiteral("track-screen"), QStringLiteral("track-go")) || !tour.shot("o11-track-empty"))
        return fail("no track screen");
    click(app.findOn(QStringLiteral("track-screen"), QStringLiteral("track-order")));
    type(&app.window, prefix + QStringLiteral("100003"));
    click(app.findOn(QStringLiteral("track-screen"), QStringLiteral("track-phone")));
    type(&app.window, QStringLiteral("9876543210"));
    click(app.findOn(QStringLiteral("track-screen"), QStringLiteral("track-go")));
    if (!tour.shown(QStringLiteral("track-screen"), QStringLiteral("track-order-card")) || !tour.shot("o12-track"))
        return fail("no tracked order");
    click(app.findOn(QStringLiteral("track-screen"), QStringLiteral("track-phone")));
    type(&app.window, QStringLiteral("1"));
    click(app.findOn(QStringLiteral("track-screen"), QStringLiteral("track-go")));
    if (!tour.shown(QStringLiteral("track-screen"), QStringLiteral("track-error")) || !tour.shot("o13-track-wrong"))
        return fail("no tracking error");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: talvor-orders-tour BASE STORE LANG OUTDIR\n");
        return 2;
    }
    return runTour(args[1], args[2], args[3], args[4]);
}
