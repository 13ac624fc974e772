// The Account tab and the screens it opens: signed out and signed in (the demo account
// priya.sharma@example.com), My Vehicles with its code form and share sheet, subscriptions and the
// store pages; the language list, the share sheet and a dialog also at 250 %. The server must be
// started with --sms-log, so that codes can be asked for; with --placements demo the strips show too.
#include "tour.h"

#include "link/velk_places.h"
#include "link/velk_zoom.h"

#include <QQuickItem>
#include <QTest>

namespace {

// The demo set's pop-ups go first; its strips stay.
bool closeDemoPopups()
{
    for (const char *id : {"shop-by-store", "festive-banner", "shopping-tips"})
        VelkPlaces::close(QString::fromLatin1(id));
    return true;
}

// At `factor` around the middle of the window, or back to 100 % (factor 1).
Step zoomTo(Tour &t, qreal factor)
{
    return [&t, factor] {
        auto *zoom = t.app.root->findChild<VelkZoomState *>();
        if (!zoom)
            return false;
        zoom->reset();
        if (factor > 1)
            zoom->zoomBy(factor, QPointF(640, 330));
        QTest::qWait(600);
        return true;
    };
}

} // namespace

Area accountTour()
{
    return {"account", "", 0, [](Tour &t) -> QList<Stop> {
                const QString row = QStringLiteral("store-annapoorna-fresh");
                return {
                    {{}, closeDemoPopups, t.shown("stores-screen", row), "no store chooser"},
                    {{}, t.click("stores-screen", row), t.shown("home-shell", "tab-account"), "no shell"},
                    {"a1-account-signed-out", t.click("home-shell", "tab-account"), t.shown("account-screen", "login-go"),
                     "no sign-in form on the tab"},
                    {"a2-account-signed-out-end", t.toEnd("account-screen", "account-page")},
                    {{},
                     [&t] {
                         click(t.on("account-screen", "login-id"));
                         t.on("account-screen", "login-id")->forceActiveFocus();
                         type(&t.app.window, "priya.sharma@example.com");
                         t.on("account-screen", "login-pass")->forceActiveFocus();
                         type(&t.app.window, "talvor123");
                         return t.key(Qt::Key_Return)();
                     },
                     t.shown("account-screen", "acc-signout"), "sign-in did not finish"},
                    {"a3-account-signed-in",
                     [&t] { return t.on("account-screen", "account-page")->setProperty("contentY", 0); }},
                    {"a4-account-signed-in-end", t.toEnd("account-screen", "account-page")},
                    {"a4b-language-list", steps({t.press("account-screen", "acc-language"), pause(500)})},
                    {"a4c-language-list-250", zoomTo(t, 2.5)},
                    {{}, steps({t.key(Qt::Key_Escape), zoomTo(t, 1)})},

                    {"a5-vehicles", t.push("VehiclesScreen"), t.shown("vehicles-screen", "share-history"), "no vehicles"},
                    {{}, steps({t.toEnd("vehicles-screen", "vehicles-list"), t.press("vehicles-screen", "send-code")}),
                     t.shown("vehicles-screen", "otp-code"), "no code field"},
                    {"a6-vehicles-add", t.toEnd("vehicles-screen", "vehicles-list")},
                    {"a7-share-sheet", t.press("vehicles-screen", "share-history"), t.shownAnywhere("share-to-torque-auto"),
                     "no share sheet"},
                    {"a7b-share-sheet-250", zoomTo(t, 2.5)},
                    {{}, zoomTo(t, 1)},
                    {{}, steps({t.key(Qt::Key_Escape), pause(400), t.back()})},

                    {"a8-subscriptions", t.push("SubscriptionsScreen"), t.shown("subscriptions-screen", "sub-cancel"),
                     "no subscriptions"},
                    {"a8b-cancel-dialog", t.press("subscriptions-screen", "sub-cancel"), t.shownAnywhere("cancel-keep"),
                     "no cancel dialog"},
                    {"a8c-cancel-dialog-250", zoomTo(t, 2.5)},
                    {{}, steps({zoomTo(t, 1), t.key(Qt::Key_Escape), pause(300)})},
                    {{}, t.back()},

                    {{}, t.push("PagesScreen"), t.shown("pages-screen", "page-about"), "no store pages"},
                    {"a9-pages", t.press("pages-screen", "help-0")},
                    {"a10-pages-end", t.toEnd("pages-screen", "pages-page")},
                    {"a11-page", t.press("pages-screen", "page-delivery"), t.shown("page-screen", "page-text"), "no store page"},
                };
            }};
}
