// The family services against a local talvor-platform started with --placements demo: the
// placements, each demo store's name plate, the help centre with an answer, and the zoom (the shop
// home at 150%, a dialog at 200%). With a BASE on port 1, where nothing answers, it shows the help
// centre offline instead.
#include "tour.h"

#include "data/session.h"
#include "link/velk_places.h"
#include "link/velk_zoom.h"
#include "screens/navigator.h"

#include <QJsonObject>
#include <QQuickItem>
#include <QUrl>

namespace {

// Builds either a one-stop offline table or the full one, depending on the port in the base
// address. In the full table the first store's pop-ups are closed one by one so that the next can
// show, and the remaining placements are cleared before the plates are taken. The stores are then
// opened in turn, ending on the first again, where the help and zoom stops start. Zoom state
// carries over from stop to stop, so it is reset before the help page is opened again.
struct Store
{
    const char *slug;
    const char *name;
};

const Store kStores[] = {{"annapoorna-fresh", "Annapoorna Fresh Mart"},
                         {"volt-bazaar", "Volt Bazaar Electronics"},
                         {"sanjeevani-pharmacy", "Sanjeevani Pharmacy"},
                         {"torque-auto", "Torque Auto Parts & Service"}};

// Opens a store straight through the session, without the chooser. The three waits run in order
// and the first that fails ends the step. The slug comes first because the shell and shop page of
// the store before may still be showing and would satisfy the other two. The store is captured by
// value, and its pointers refer to string literals.
Step openStore(Tour &t, const Store &store)
{
    return [&t, store] {
        const QString slug = QLatin1String(store.slug);
        Session::instance()->openStore(QJsonObject{{"slug", slug}, {"name", QLatin1String(store.name)}});
        return waitUntil([&] { return Session::instance()->slug() == slug; }) && waitUntil(t.shownAnywhere("home-shell"))
               && waitUntil([&] { return hasDelegates(t.app.find("shop-page")); });
    };
}

// The step reports success whatever closing did, so it is the stop's own wait, where it has one,
// that shows the next placement came up.
Step closePlaces(QStringList ids)
{
    return [ids] {
        for (const QString &id : ids)
            VelkPlaces::close(id);
        return true;
    };
}

// Looks the object up at each call, so it must be called once the app has started. It gives null
// when there is none under the root.
VelkZoomState *zoomOf(Tour &t) { return t.app.root->findChild<VelkZoomState *>(); }

// Fails the stop when no zoom object is found. It does not wait for the picture to sharpen; the
// shot's own delay leaves time for that.
Step zoom(Tour &t, qreal factor, QPointF centre)
{
    return [&t, factor, centre] {
        VelkZoomState *zoom = zoomOf(t);
        if (zoom)
            zoom->zoomBy(factor, centre);
        return zoom != nullptr;
    };
}

} // namespace

Area servicesTour()
{
    return {"services", "", 0, [](Tour &t) -> QList<Stop> {
                // One step used three times: offline, for the question and for the contact dialog.
                // Nothing opens until the step is called.
                const Step help = t.push("../link/VelkHelpPage");
                // Decided before any store is opened, since the stores need a server that answers.
                // A base address without a port gives -1 and so takes the full tour.
                if (QUrl(t.base).port() == 1)
                    return {{"5-help-offline", help, t.shownAnywhere("velk-help-offline"), "no offline help page"}};

                QList<Stop> stops{
                    {{}, openStore(t, kStores[0]), {}, "no shop home"},
                    {"2-popup", {}, t.shownAnywhere("velk-place-shop-by-store"), "no pop-up"},
                    {"2a-popup-banner", closePlaces({"shop-by-store"}), t.shownAnywhere("velk-place-festive-banner"),
                     "no banner pop-up"},
                    {"2b-popup-slider", closePlaces({"festive-banner"}), t.shownAnywhere("velk-place-shopping-tips"),
                     "no slider pop-up"},
                    {"1-strips-countdown", closePlaces({"shopping-tips"})},
                    {{}, closePlaces({"festive-countdown", "free-delivery-note", "quick-links", "shopper-quote", "zoom-video"})},
                };
                // Numbers the pictures from 1 in table order, so the first is
                // 3-plate-1-annapoorna-fresh. The crop of 640 by 56 is saved at 1280 by 112.
                int n = 0;
                for (const Store &store : kStores)
                    // The design arrives in the background.
                    stops.append({QStringLiteral("3-plate-%1-%2").arg(++n).arg(QLatin1String(store.slug)),
                                  steps({openStore(t, store), pause(600)}), {}, "a store or its plate did not show",
                                  QRect(0, 0, 640, 56)});
                // The loop ended on the last store, so the first is opened again for the stops
                // that follow.
                stops.append(QList<Stop>{
                    {"3-plate-home", openStore(t, kStores[0]), {}, "no shop home"},

                    {{}, help, t.shownAnywhere("velk-help-ask"), "no help page"},
                    {"4-help-answer",
                     [&t] {
                         QQuickItem *ask = t.app.find("velk-help-ask");
                         // The click gives the field the focus, which the Return key below needs:
                         // it is sent to the window, not to this item.
                         click(ask);
                         // Typed keys are ASCII only; the question goes in whole.
                         ask->setProperty("text", t.lang == u"hi" ? QStringLiteral("टूटा सामान कैसे लौटाएँ?")
                                                                  : QStringLiteral("How do I return a damaged item?"));
                         return t.key(Qt::Key_Return)();
                     },
                     t.shownAnywhere("velk-help-answer"), "no answer"},
                    {"4b-help-source",
                     [&t] {
                         // The wait fills this in through the captured reference, and the click
                         // runs only after it has become non-null. Without a source within three
                         // seconds the stop fails.
                         QQuickItem *chip = nullptr;
                         return waitUntil([&] { return (chip = t.app.find("velk-help-source-returns")) != nullptr; }, 3000)
                                && click(chip);
                     },
                     {}, "no source to open under the answer"},

                    {"6-zoom-150",
                     steps({[] {
                                // The zoom comes last in this list, so it is applied only once the
                                // help page has gone and the shop home is at rest.
                                Navigator::instance()->pop();
                                return true;
                            },
                            [&t] { return waitUntil([&] { return !t.app.find("velk-help-page") && t.app.settled(); }); },
                            zoom(t, 1.5, QPointF(0, 0))}),
                     t.shownAnywhere("velk-zoom-reset"), "no zoomed home"},
                    {{},
                     steps({[&t] {
                                // Back to the unzoomed state first, so that the later zoom by 2
                                // gives 200% and does not build on the 150%.
                                zoomOf(t)->reset();
                                return true;
                            },
                            help}),
                     t.shownAnywhere("velk-help-contact"), "no help page"},
                    {"7-dialog-200",
                     steps({[&t] {
                                // Focus scrolls it into view.
                                t.app.find("velk-help-contact")->forceActiveFocus(Qt::TabFocusReason);
                                // The pause that follows gives the scrolling time to end, so that
                                // the click lands where the button has come to rest.
                                return true;
                            },
                            pause(300),
                            [&t] {
                                click(t.app.find("velk-help-contact"));
                                // The zoom waits for the dialog's name field, so it is applied
                                // with the dialog already open. Its centre, 640 by 360, is the
                                // middle of the 1280 by 720 window.
                                return waitUntil([&] { return t.app.find("velk-help-contact-name") != nullptr; }, 3000);
                            },
                            zoom(t, 2, QPointF(640, 360))}),
                     t.shownAnywhere("velk-help-contact-name"), "no dialog at 200%"},
                });
                return stops;
            }};
}
