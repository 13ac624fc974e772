// Screenshots of the family layer in one language against a local talvor-platform over HTTPS that
// has a newer build published: the update notice over the shop, the family apps page (top and the
// sections) and the update's progress dialog.
//   talvor-family-tour HTTPS_BASE CA_FILE UPDATE_KEY LANG OUTDIR
#include "app_driver.h"
#include "i18n/i18n.h"
#include "link/velk_link.h"
#include "link/velk_update.h"
#include "link/velk_update_trust.h"
#include "platform/extra_ca.h"
#include "platform/preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QTest>
#include <cstdio>

namespace {

bool shot(AppRun &app, const QDir &out, const QString &name)
{
    waitUntil([&] { return app.settled(); });
    QTest::qWait(1200);
    const QImage image = app.window.grabWindow();
    if (image.isNull() || !image.save(out.filePath(name + QStringLiteral(".png")), "PNG"))
        return false;
    std::printf("%s\n", qPrintable(out.filePath(name + QStringLiteral(".png"))));
    return true;
}

int runTour(const QStringList &args)
{
    if (!trustExtraCa(args[2]))
        return fail("no certificate in the CA file");
    setVelkUpdateKey(QByteArray::fromBase64(args[3].toLatin1()));
    // Nothing is installed from here: the tour only looks.
    velkEndApp = [] {};
    AppRun app;
    // Details another family app shared, so the connect card has something to show.
    if (const std::optional<QString> profile = windowsFile()) {
        QDir().mkpath(QFileInfo(*profile).path());
        QFile file(*profile);
        if (file.open(QIODevice::WriteOnly))
            file.write(R"({"name":"Priya Sharma","mobile":"9876543210","vehicle":"MH 12 QK 4821","_by":"karvex"})");
    }
    Preferences::setText(QStringLiteral("shop.store"),
                         QStringLiteral(R"({"slug":"annapoorna-fresh","name":"Annapoorna Fresh Mart"})"));
    if (!app.start(args[1]))
        return fail("the app did not start");
    setLang(args[4]);
    const QDir out(args[5]);
    QDir().mkpath(out.path());

    QQuickItem *snack = nullptr;
    if (!waitUntil([&] { return (snack = app.find(QStringLiteral("snack"))) && snack->opacity() > 0.99; }, 30000)
        || !shot(app, out, QStringLiteral("1-update-notice")))
        return fail("no update notice");

    click(app.find(QStringLiteral("snack-close")));
    click(app.findOn(QStringLiteral("home-shell"), QStringLiteral("velk-apps")));
    if (!waitUntil([&] {
            QQuickItem *update = app.findOn(QStringLiteral("velk-apps-page"), QStringLiteral("velk-update-self"));
            return update && update->isVisible() && app.settled();
        })
        || !shot(app, out, QStringLiteral("2-apps-page")))
        return fail("no apps page with its update");

    QQuickItem *list = app.findOn(QStringLiteral("velk-apps-page"), QStringLiteral("velk-apps-list"));
    list->setProperty("contentY", 520);
    if (!shot(app, out, QStringLiteral("3-apps-sections")))
        return fail("no sections");
    list->setProperty("contentY", 0);

    // The explicit update's dialog part-way through its download.
    VelkUpdates::instance()->openDialog(QString::fromUtf8("🛍️ TALVOR Shop"));
    VelkUpdates::instance()->setProgress(0.42);
    if (!shot(app, out, QStringLiteral("4-update-progress")))
        return fail("no progress dialog");
    VelkUpdates::instance()->closeDialog();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 6) {
        std::fprintf(stderr, "usage: talvor-family-tour HTTPS_BASE CA_FILE UPDATE_KEY LANG OUTDIR\n");
        return 2;
    }
    return runTour(args);
}
