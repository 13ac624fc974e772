// The family layer against a local talvor-platform over HTTPS that has a newer build published: the
// update notice over the shop, the family apps page (top and sections) and the update's progress
// dialog. Its arguments: the platform's CA file and its update key (base64).
#include "tour.h"

#include "link/velk_link.h"
#include "link/velk_update.h"
#include "link/velk_update_trust.h"
#include "platform/extra_ca.h"
#include "platform/preferences.h"

#include <QFile>
#include <QFileInfo>
#include <QQuickItem>

Area familyTour()
{
    const auto prepare = [](Tour &t) {
        if (!trustExtraCa(t.args[0]))
            return false;
        setVelkUpdateKey(QByteArray::fromBase64(t.args[1].toLatin1()));
        // Nothing is installed from here: the tour only looks.
        velkEndApp = [] {};
        // Details another family app shared, so the connect card has something to show.
        if (const std::optional<QString> profile = windowsFile()) {
            QDir().mkpath(QFileInfo(*profile).path());
            QFile file(*profile);
            if (file.open(QIODevice::WriteOnly))
                file.write(R"({"name":"Priya Sharma","mobile":"9876543210","vehicle":"MH 12 QK 4821","_by":"karvex"})");
        }
        Preferences::setText("shop.store", R"({"slug":"annapoorna-fresh","name":"Annapoorna Fresh Mart"})");
        return true;
    };
    const auto stops = [](Tour &t) -> QList<Stop> {
        const auto scroll = [&t](int y) {
            return [&t, y] { return t.on("velk-apps-page", "velk-apps-list")->setProperty("contentY", y); };
        };
        return {
            {"1-update-notice", {},
             [&t] {
                 QQuickItem *snack = t.app.find("snack");
                 return snack && snack->opacity() > 0.99;
             },
             "no update notice"},
            {"2-apps-page",
             [&t] {
                 click(t.app.find("snack-close"));
                 return click(t.on("home-shell", "velk-apps"));
             },
             t.shown("velk-apps-page", "velk-update-self"), "no apps page with its update"},
            {"3-apps-sections", scroll(520)},
            // The explicit update's dialog part-way through its download.
            {"4-update-progress", steps({scroll(0), [] {
                                             VelkUpdates::instance()->openDialog(QString::fromUtf8("🛍️ TALVOR Shop"));
                                             VelkUpdates::instance()->setProgress(0.42);
                                             return true;
                                         }})},
        };
    };
    return {"family", "CA_FILE UPDATE_KEY", 2, stops, prepare};
}
