// The orders: the tab signed out and signed in, order pages of each kind, a return with photos and
// the tracking page. Its argument: the store's slug; that store's demo account signs in
// (priya.sharma@example.com for annapoorna-fresh).
#include "tour.h"

#include "await_task.h"
#include "data/session.h"
#include "screens/navigator.h"
#include "screens/photo_picker.h"

#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Builds a list of stops to be walked later: apart from looking up the account, ordersTour does
// nothing at once, as the actions are closures kept in the stops. Their order matters, because a
// stop without a fresh start goes on from the screen the one before left: signed out, then signed
// in, then order pages opened and closed in turn. The prefix found for the store ties the order
// numbers to the account that signs in. The return stops swap the photo picker for a while and put
// it back on the way out.
struct DemoAccount
{
    const char *store;
    const char *prefix; // of its order numbers
    const char *login;
};

// The first entry doubles as the fallback of accountOf, so moving it changes what an unlisted slug
// gets.
const DemoAccount kAccounts[] = {
    {"annapoorna-fresh", "AF", "priya.sharma@example.com"},
    {"volt-bazaar", "VB", "arjun.mehta@example.com"},
    {"sanjeevani-pharmacy", "SP", "lakshmi.iyer@example.com"},
    {"torque-auto", "TQ", "karthik.raman@example.com"},
};

// The returned reference points into a static table, so it stays valid for the whole run. A slug
// that matches no entry gets the first account's prefix and login.
const DemoAccount &accountOf(const QString &store)
{
    for (const DemoAccount &account : kAccounts)
        if (store == QLatin1String(account.store))
            return account;
    return kAccounts[0];
}

// A small picture file that stands for a photo from the camera.
UploadFile photo(const QDir &dir, const QString &name, QColor colour)
{
    // The white block is centred: (320 - 160) / 2 = 80 from the left and (240 - 120) / 2 = 60 from
    // the top.
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.fillRect(80, 60, 160, 120, Qt::white);
    // The painter must let go of the image before it is saved, as it would otherwise stay active
    // until the function returns.
    painter.end();
    // No format is passed, so the file name's suffix picks it: box.jpg becomes a JPEG and
    // label.png a PNG.
    image.save(dir.filePath(name));
    return {name, dir.filePath(name)};
}

// Wraps a file that is already there in the task type the picker has to return. The parameter is
// taken by value so that the coroutine keeps its own copy.
QCoro::Task<std::optional<UploadFile>> given(UploadFile file) { co_return file; }

// The last scroll position is the content's height less the view's: 1500 in a view of 600 gives
// 900. Content of 400 would give -200, so it is held at 0. The item must exist, as it is used
// without a check.
void toEnd(QQuickItem *flickable)
{
    flickable->setProperty("contentY",
                           std::max(0.0, flickable->property("contentHeight").toDouble() - flickable->height()));
}

} // namespace

Area ordersTour()
{
    return {"orders", "STORE", 1, [](Tour &t) -> QList<Stop> {
                const QString row = QStringLiteral("store-") + t.args[0];
                // This refers to the static table, not to a local, yet the login and prefix are
                // still copied as strings into the closures that run after this function has
                // returned.
                const DemoAccount &account = accountOf(t.args[0]);
                const QString prefix = QLatin1String(account.prefix);
                // Gives the step that opens one order page, for example number AF100012 for prefix
                // AF and "100012".
                const auto order = [&t, prefix](const char *number) {
                    return t.push("OrderScreen", {{"number", prefix + QLatin1String(number)}});
                };
                // Waits until the page is really gone: the next order uses the same object names,
                // so a page still sliding out could pass for the new one. The empty name means no
                // picture is taken.
                const Stop leaveOrder{{},
                                      [] {
                                          Navigator::instance()->pop();
                                          return true;
                                      },
                                      [&t] { return !t.app.find("order-screen") && t.app.settled(); }};

                QList<Stop> stops{
                    {{}, {}, t.shown("stores-screen", row), "no store chooser"},
                    {{}, t.click("stores-screen", row), t.shown("home-shell", "tab-orders"), "no shell"},
                    {"o1-orders-signed-out", t.click("home-shell", "tab-orders"),
                     t.shown("orders-screen", "orders-signed-out"), "no signed-out orders tab"},
                    {"o2-orders", [login = QString::fromLatin1(account.login)] {
                         // The result of signIn is negated, so the step succeeds when that result
                         // tests false. The wait that follows looks for one known order, such as
                         // order-AF100012, so it also shows that the list has loaded.
                         return !awaitTask(Session::instance()->signIn(login, "talvor123"));
                     },
                     t.shown("orders-screen", "order-" + prefix + "100012"), "sign-in failed or no orders list"},
                };
                const std::pair<const char *, const char *> kinds[] = {
                    {"100003", "o3-order-rider"}, {"100012", "o4-order-courier"}, {"100008", "o5-order-cancelled"},
                    {"100004", "o6-order-returns"}, {"100010", "o7-order-pay"}};
                for (const auto &[number, shot] : kinds) {
                    // Each page is followed by leaveOrder, so the next one opens from the shell's
                    // orders tab and pages do not pile up.
                    stops.append({shot, order(number), t.shown("order-screen", "order-actions"), "an order page did not show"});
                    stops.append(leaveOrder);
                }

                // The rest of a long order page, then a return from it with two photos.
                auto pictures = std::make_shared<QTemporaryDir>();
                stops.append(QList<Stop>{
                    {{}, order("100004"), t.shown("order-screen", "order-actions"), "no order page"},
                    {"o8-order-end",
                     [&t] {
                         toEnd(t.on("order-screen", "order-page"));
                         return true;
                     }},
                    {{},
                     [&t, pictures] {
                         const QList<UploadFile> photos{
                             photo(QDir(pictures->path()), "box.jpg", QColor(0x3060a0)),
                             photo(QDir(pictures->path()), "label.png", QColor(0xa04060))};
                         // The counter lives in the closure: the first call gives box.jpg, the
                         // second label.png, and a third would start over with box.jpg. The flag
                         // passed in makes no difference. It has to be set before the return
                         // screen's photo buttons are clicked.
                         pickReturnPhoto = [photos, picked = 0](bool) mutable { return given(photos.at(picked++ % 2)); };
                         return click(t.on("order-screen", "order-return"));
                     },
                     t.shown("return-screen", "return-camera"), "no return screen"},
                    {"o9-return",
                     [&t] {
                         click(t.on("return-screen", "return-camera"));
                         // The first photo should be in place before the second is asked for. The
                         // wait lasts five seconds at most, and the step then goes on either way.
                         waitUntil([&] { return t.on("return-screen", "return-photo-0"); }, 5000);
                         click(t.on("return-screen", "return-gallery"));
                         waitUntil([&] { return t.on("return-screen", "return-photo-1"); }, 5000);
                         // Picks one item to return: the first of the three whose plus button is
                         // visible. If rplus-1 is hidden and rplus-2 is shown, the second is
                         // clicked and the loop ends.
                         for (int id = 1; id <= 3; ++id)
                             if (QQuickItem *plus = t.on("return-screen", QStringLiteral("rplus-%1").arg(id));
                                 plus && plus->isVisible()) {
                                 click(plus);
                                 break;
                             }
                         // Typed keys go to the window, so the field needs the focus first.
                         click(t.on("return-screen", "return-reason-text"));
                         type(&t.app.window, "The pack was torn");
                         return true;
                     }},
                    {"o10-return-photos",
                     [&t] {
                         // A Flickable holds its children in a content item, so the first parent
                         // is that item and the second the Flickable to scroll. Another layer
                         // around the photos would make this climb stop short.
                         if (QQuickItem *form = t.on("return-screen", "return-photos"))
                             toEnd(form->parentItem()->parentItem());
                         return true;
                     }},
                    {{},
                     [] {
                         // Puts the regular picker back before leaving; the two pops then close
                         // the return screen and the order page beneath it.
                         pickReturnPhoto = pick;
                         Navigator::instance()->pop();
                         Navigator::instance()->pop();
                         return true;
                     },
                     [&t] { return !t.app.find("order-screen") && t.app.settled(); }},

                    {"o11-track-empty", t.push("TrackScreen"), t.shown("track-screen", "track-go"), "no track screen"},
                    {"o12-track",
                     [&t, prefix] {
                         click(t.on("track-screen", "track-order"));
                         type(&t.app.window, prefix + "100003");
                         click(t.on("track-screen", "track-phone"));
                         type(&t.app.window, "9876543210");
                         return click(t.on("track-screen", "track-go"));
                     },
                     t.shown("track-screen", "track-order-card"), "no tracked order"},
                    {"o13-track-wrong",
                     [&t] {
                         // The order number is not entered again, so this stop relies on what the
                         // stop before typed and changes the phone alone.
                         click(t.on("track-screen", "track-phone"));
                         type(&t.app.window, "1");
                         return click(t.on("track-screen", "track-go"));
                     },
                     t.shown("track-screen", "track-error"), "no tracking error"},
                });
                return stops;
            }};
}
