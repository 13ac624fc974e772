// Every screen fed answers of every wrong shape: it must neither crash nor show garbage, only the
// record it can still read or the failure text it shows for a bad answer.

#include "api/api.h"
#include "data/cart.h"
#include "data/session.h"
#include "link/velk_apps_page.h"
#include "link/velk_brand.h"
#include "link/velk_content.h"
#include "link/velk_help.h"
#include "link/velk_help_page.h"
#include "link/velk_places.h"
#include "link/velk_places_host.h"
#include "link/velk_registry.h"
#include "platform/preferences.h"
#include "platform/secret_store.h"
#include "screens/account_screen.h"
#include "screens/cart_screen.h"
#include "screens/orders_screen.h"
#include "screens/pages_screen.h"
#include "screens/product_screen.h"
#include "screens/products_screen.h"
#include "screens/return_screen.h"
#include "screens/shop_screen.h"
#include "screens/stores_screen.h"
#include "screens/subscriptions_screen.h"
#include "screens/track_screen.h"
#include "screens/vehicles_screen.h"
#include "screens/wishlist_screen.h"
#include "shop_world.h"

#include "await_task.h"
#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <memory>

namespace {

// The text for a success status whose body the screen cannot use, the same as for no connection at
// all. It is compared letter for letter, so a change of wording in the app has to be made here
// too.
const QString kUnreachable = QStringLiteral("Could not reach TALVOR — check your internet connection.");

// ---- The wrong shapes ---------------------------------------------------------------------------

// One 5 MB text for every row that needs it: building it per row would cost more than the test.
const QString &bigText()
{
    // Built on the first call and kept. The length counts UTF-16 units, so it holds about 10 MB in
    // memory. Strings share their data when copied, so the rows can pass it around cheaply.
    static const QString text = [] {
        // Mostly ASCII: the family layer keeps some answers as preferences, whose file escapes every
        // other character, and 5 MB of escapes would take seconds a row.
        const QString unit = QStringLiteral("Atta <b>x</b> & ");
        // The text opens with a few characters outside ASCII and one time is enough: they test the
        // encoding without bringing back the cost described above.
        QString out = QStringLiteral("₹ आटा ");
        // Room for the whole text at once, so the loop does not keep moving megabytes. The last
        // 16-character unit may run slightly past the mark.
        out.reserve(5 * 1024 * 1024);
        while (out.size() < 5 * 1024 * 1024)
            out += unit;
        return out;
    }();
    return text;
}

// A JSON document here is a list or an object. Pass only those: a number, text or null has no
// object in it and would come out as "{}".
QByteArray compact(const QJsonValue &value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

// Members whose texts a screen shows: where a 5 MB text hurts if anything does.
bool isTextKey(const QString &key)
{
    // The key alone is not enough to be chosen: the shape also asks that the value is a text, as a
    // key may hold something else in another answer.
    static const QSet<QString> keys{"name",    "title", "text",    "tagline", "desc",   "description", "html",
                                    "summary", "body",  "label",   "status",  "answer", "about",       "address",
                                    "plan",    "work",  "reg_label", "q",     "a",      "why",         "step"};
    return keys.contains(key);
}

// Changes every value below the top level: the top object itself stays, so the screen reads its
// members and finds them of the wrong kind.
using Change = std::function<QJsonValue(const QString &key, const QJsonValue &value)>;

// Works from the inside out: the members are changed first, then `change` sees the container that
// holds them. What it returns is not walked again, so a change that wraps an object in a list
// cannot run forever. List elements are passed with the key of their list.
QJsonValue walk(const QJsonValue &value, const QString &key, const Change &change)
{
    QJsonValue inner = value;
    if (value.isObject()) {
        // A copy, changed in place and handed on, so the sound answer stays whole for the next
        // shape. Object members come in the order of their sorted keys, which makes counting
        // changes give the same result in every run.
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            it.value() = walk(it.value(), it.key(), change);
        inner = object;
    } else if (value.isArray()) {
        QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i)
            array[i] = walk(array.at(i), key, change);
        inner = array;
    }
    return change(key, inner);
}

QByteArray below(const QJsonValue &reply, const Change &change)
{
    // A list at the top goes through `change` itself, unlike an object. For "objects for lists"
    // the help centre's top list therefore becomes an object as well.
    if (reply.isArray())
        return compact(walk(reply, {}, change));
    QJsonObject top = reply.toObject();
    for (auto it = top.begin(); it != top.end(); ++it)
        it.value() = walk(it.value(), it.key(), change);
    return compact(top);
}

// nested(3) is "[[[]]]". Qt's JSON parser gives up beyond a certain depth: with 10000 levels the
// whole answer is unreadable, with 1000 it still parses and only the one member is wrong.
QByteArray nested(int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); }

// The first member of the answer holds `inner` instead of what it should.
QByteArray firstMemberIs(const QJsonValue &reply, const QByteArray &inner)
{
    // For a list the replacement is its sole element, so nothing of the sound answer is left.
    if (reply.isArray())
        return '[' + inner + ']';
    QJsonObject top = reply.toObject();
    // First by sorted key, not as written: for the product list that is "page", so its "products"
    // stay sound. The answer must have at least one member, or begin() points at nothing.
    const QString first = top.begin().key();
    top.remove(first);
    QByteArray rest = compact(top);
    // The deep text is joined in as bytes, never parsed here. {"a":1,"b":2} becomes "\"b\":2}"
    // once the brace is cut, and then {"a":INNER,"b":2}. With a single member the rest is just
    // "}", which takes no comma. The key goes in without escapes, so it must be a plain name.
    rest.remove(0, 1); // '{'
    return "{\"" + first.toUtf8() + "\":" + inner + (rest == "}" ? rest : ',' + rest);
}

// One way to spoil an answer. It is paired with each screen, so a new entry in shapes() adds a row
// for all of them.
struct Shape
{
    // Also a key: the `refuses` lists of the screens spell these names. Rename one in all places,
    // or the screen is expected to show an answer it refuses.
    const char *name;
    // From 400 up the row expects a failure whatever the screen; below that the screen's `refuses`
    // decides.
    int status;
    // Gets the sound answer and returns the raw bytes to serve, so that a body may also be
    // something that is not JSON.
    std::function<QByteArray(const QJsonValue &reply)> body;
    // The message an error status carries to the screen; none for a success status.
    QString message = {};
};

const QList<Shape> &shapes()
{
    // Built once and read by index from the test rows. The first shapes damage the answer as a
    // whole, the middle ones keep its frame and change the values inside, and the last ones are
    // error statuses, where the message to expect stands beside the body.
    static const QList<Shape> list{
        {"empty body", 200, [](const QJsonValue &) { return QByteArray(); }},
        {"not JSON", 200, [](const QJsonValue &) { return QByteArray("<html>Bad gateway</html>"); }},
        {"JSON scalar", 200, [](const QJsonValue &) { return QByteArray("\"ok\""); }},
        {"not UTF-8", 200, [](const QJsonValue &reply) { return compact(reply).replace("a", "\xff"); }},
        {"list at the top", 200, [](const QJsonValue &reply) { return '[' + compact(reply) + ']'; }},
        {"object at the top", 200,
         [](const QJsonValue &reply) { return reply.isArray() ? compact(QJsonObject{{"items", reply}}) : QByteArray("{}"); }},
        {"10000 deep", 200, [](const QJsonValue &reply) { return firstMemberIs(reply, nested(10000)); }},
        {"1000 deep", 200, [](const QJsonValue &reply) { return firstMemberIs(reply, nested(1000)); }},
        {"nulls at the top", 200,
         [](const QJsonValue &reply) {
             if (reply.isArray())
                 return QByteArray("[null,null]");
             QJsonObject top = reply.toObject();
             // The keys stay and only their values go, which differs from "{}", where a reader
             // finds no key at all.
             for (auto it = top.begin(); it != top.end(); ++it)
                 it.value() = QJsonValue::Null;
             return compact(top);
         }},
        {"nulls in every field", 200,
         [](const QJsonValue &reply) {
             return below(reply, [](const QString &, const QJsonValue &v) {
                 // Lists and objects stay, so the screen still finds the right number of records,
                 // each of them blank: [{"slug":"veg"}] becomes [{"slug":null}].
                 return v.isObject() || v.isArray() ? v : QJsonValue(QJsonValue::Null);
             });
         }},
        {"lists for objects", 200,
         [](const QJsonValue &reply) {
             // {"product":{"id":7}} becomes {"product":[{"id":7}]}, and a list of records becomes
             // a list of one-element lists.
             return below(reply, [](const QString &, const QJsonValue &v) { return v.isObject() ? QJsonValue(QJsonArray{v}) : v; });
         }},
        {"objects for lists", 200,
         [](const QJsonValue &reply) {
             return below(reply, [](const QString &, const QJsonValue &v) {
                 if (!v.isArray())
                     return v;
                 QJsonObject out;
                 // The positions become keys, so nothing is lost but the kind: ["a","b"] turns
                 // into {"0":"a","1":"b"}.
                 for (qsizetype i = 0; i < v.toArray().size(); ++i)
                     out.insert(QString::number(i), v.toArray().at(i));
                 return QJsonValue(out);
             });
         }},
        {"texts for numbers", 200,
         [](const QJsonValue &reply) {
             return below(reply, [](const QString &, const QJsonValue &v) {
                 // Booleans change too: a flag arrives as "yes", a price as "lots", neither of
                 // which reads as a number.
                 return v.isDouble() ? QJsonValue("lots") : v.isBool() ? QJsonValue("yes") : v;
             });
         }},
        {"numbers for texts", 200,
         [](const QJsonValue &reply) {
             // This hits ids, dates, links and colours as well as the names on show, all of them
             // 12345.
             return below(reply, [](const QString &, const QJsonValue &v) { return v.isString() ? QJsonValue(12345) : v; });
         }},
        {"huge and negative numbers", 200,
         [](const QJsonValue &reply) {
             // Each number in turn becomes 1e308, -1e308, -1 or 2^63 (just past the 64-bit integers).
             static const double values[] = {1e308, -1e308, -1, 9223372036854775808.0};
             // Shared, because the function object may be copied and is called as const: a counter
             // held by value could not advance. A new one for each body means each answer begins
             // with 1e308.
             auto next = std::make_shared<int>(0);
             return below(reply, [next](const QString &, const QJsonValue &v) {
                 return v.isDouble() ? QJsonValue(values[(*next)++ % 4]) : v;
             });
         }},
        {"huge numeric texts", 200,
         [](const QJsonValue &reply) {
             // Looks like a number but is larger than a double can hold, about 1.8e308, so turning
             // it into one overflows.
             return below(reply, [](const QString &, const QJsonValue &v) { return v.isDouble() ? QJsonValue("1e400") : v; });
         }},
        {"5 MB texts", 200,
         [](const QJsonValue &reply) {
             // One of them, where a name or text goes: more only slows the run (the body is parsed,
             // kept and often saved whole).
             auto left = std::make_shared<int>(1);
             return below(reply, [left](const QString &key, const QJsonValue &v) {
                 // The walk goes by sorted keys, so in an order with "returns" the status of the
                 // return gets the big text before the order's own "status" is reached. An answer
                 // without such a text, like the delivery check's, goes out unchanged.
                 if (v.isString() && isTextKey(key) && *left > 0) {
                     --*left;
                     return QJsonValue(bigText());
                 }
                 return v;
             });
         }},
        {"500 not JSON", 500, [](const QJsonValue &) { return QByteArray("<html>Internal error</html>"); },
         QStringLiteral("Something went wrong (500).")},
        {"422 error is a list", 422, [](const QJsonValue &) { return QByteArray(R"({"error":[1,"x"]})"); },
         QStringLiteral(R"([1,"x"])")},
        {"422 null error, object detail", 422,
         [](const QJsonValue &) { return QByteArray(R"({"error":null,"detail":{"a":1}})"); }, QStringLiteral(R"({"a":1})")},
        {"422 error of 5 MB", 422, [](const QJsonValue &) { return compact(QJsonObject{{"error", bigText()}}); }, bigText()},
    };
    return list;
}

// Shapes that leave nothing of the answer at the top: the same to every screen.
const QStringList kNothing{"empty body",      "not JSON",          "JSON scalar",      "not UTF-8",
                           "list at the top", "object at the top", "10000 deep",       "nulls at the top"};

// ---- The screens --------------------------------------------------------------------------------

struct Screen
{
    // Used only to name the row, unlike a shape's name, which is also looked up.
    const char *name;
    QString method;
    // Serves two ends: the spoiled answer is registered under it, and the row counts as finished
    // only after a request to it. It must be the path that `start` really asks for.
    QString path;
    // A sound answer, the kind the server gives; the wrong shapes are made from it.
    QByteArray reply;
    // Creates the state and starts its load; the world is signed in to the store "veg".
    std::function<std::unique_ptr<QObject>(ShopWorld &)> start;
    // The failure text the screen shows (already translated); none while it shows no failure.
    std::function<QString(QObject *)> error;
    // The screen shows a record (possibly one with empty parts).
    std::function<bool(QObject *)> shown;
    // Success answers the screen refuses as a bad answer.
    QStringList refuses;
    // Failures show nothing: no text, the screen stays as it was.
    bool quiet = false;
    // The failure shown is the screen's own fixed text, not the message.
    bool fixedText = false;
};

template <typename T> std::function<QString(QObject *)> errorOf()
{
    // The cast is unchecked: T has to be the type that the same row's `start` creates.
    return [](QObject *o) { return static_cast<T *>(o)->error(); };
}

// Creates the state and lets `go` set its inputs and start it. The answers arrive later through
// the event loop, so the caller gets the state before its load has ended. T is named by the
// caller, which lets the lambdas take `auto &`.
template <typename T> std::unique_ptr<QObject> made(std::function<void(T &)> go)
{
    auto state = std::make_unique<T>();
    go(*state);
    return state;
}

// For rows with no single sign of success. They still check that no failure text shows and that
// reading each property does no harm.
bool always(QObject *) { return true; }
// For states without a failure text: an empty one satisfies both "shows" and "quiet".
QString none(QObject *) { return {}; }

// Even the sound record mixes kinds: "price" is a number and "mrp" a text, and a screen has to
// read both.
const QByteArray kProduct = R"({"id":7,"name":"Atta","price":40,"mrp":"50","image":"/img/atta.png","rating":4.5,"reviews":3,
"stock":{"ok":true,"label":"In stock","colour":"green"},"unit":"1 kg","wished":true})";

// Puts the record in wherever PRODUCT stands. The search minds upper and lower case, so keys such
// as "product" and "products" are left alone.
QByteArray withProduct(const char *text) { return QByteArray(text).replace("PRODUCT", kProduct); }

// Links in the answers below are written "https:\/\/": moc reads a "//" inside a raw string as a
// comment and then finds no test class at all.
const QList<Screen> &screens()
{
    // `refuses` holds the success shapes that a screen must treat as failed; with each one it does
    // not name, the record has to show. Most rows start from kNothing and add the shapes that
    // break the member they cannot do without. An empty list means that even an empty body leaves
    // the screen without a failure text.
    static const QList<Screen> list{
        {"stores", "GET", "/api/v1/shop/stores",
         R"({"stores":[{"slug":"veg","name":"Veg Mart","tagline":"Fresh","logo":"/l.png","city":"Pune"}]})",
         [](ShopWorld &) { return made<StoresScreenState>([](auto &s) { s.load(); }); }, errorOf<StoresScreenState>(),
         [](QObject *o) { return static_cast<StoresScreenState *>(o)->hasStores(); },
         kNothing + QStringList{"1000 deep", "lists for objects", "objects for lists"}},
        {"shop home", "GET", "/api/v1/shop/home",
         withProduct(R"({"store":{"slug":"veg","name":"Veg Mart","tagline":"Fresh daily"},
            "categories":[{"id":3,"name":"Fruit","image":"/c.png"}],"offers":[{"id":1,"title":"10% off","text":"On fruit"}],
            "products":[PRODUCT]})"),
         [](ShopWorld &) { return made<ShopScreenState>([](auto &s) { s.load(); }); }, errorOf<ShopScreenState>(),
         [](QObject *o) { return static_cast<ShopScreenState *>(o)->hasData(); },
         kNothing + QStringList{"lists for objects"}},
        {"product list", "GET", "/api/v1/shop/products", withProduct(R"({"products":[PRODUCT],"page":1,"pages":3,"total":50})"),
         [](ShopWorld &) { return made<ProductsScreenState>([](auto &s) { s.start(); }); }, errorOf<ProductsScreenState>(),
         [](QObject *o) { return !static_cast<ProductsScreenState *>(o)->loading(); }, kNothing + QStringList{"objects for lists"}},
        {"product", "GET", "/api/v1/shop/product/7",
         withProduct(R"({"product":{"id":7,"name":"Atta","price":40,"mrp":50,"image":"/p.png","rating":4.5,"reviews":3,
            "stock":{"ok":true,"label":"In stock","colour":"green"},"variants":[{"id":71,"name":"5 kg","price":190}],
            "description":"Whole wheat","wished":false,"can_review":true,"my_review":{"rating":4,"title":"Good","body":"Fine"},
            "questions":[{"q":"Fresh?","a":"Yes"}],"similar":[PRODUCT],
            "reviews_list":[{"rating":5,"title":"Great","body":"Nice","name":"Asha","at":"2024-03-05T04:00:00Z"}]}})"),
         [](ShopWorld &) {
             // The id comes first because load() builds its path from it, and the answer is
             // registered for product 7 alone.
             return made<ProductScreenState>([](auto &s) {
                 s.setProductId(7);
                 s.load();
             });
         },
         errorOf<ProductScreenState>(), [](QObject *o) { return static_cast<ProductScreenState *>(o)->hasProduct(); },
         kNothing + QStringList{"1000 deep", "lists for objects"}},
        {"wishlist", "GET", "/api/v1/shop/wishlist", withProduct(R"({"products":[PRODUCT]})"),
         [](ShopWorld &) { return made<WishlistScreenState>([](auto &s) { s.load(); }); }, errorOf<WishlistScreenState>(),
         [](QObject *o) { return static_cast<WishlistScreenState *>(o)->hasProducts(); },
         kNothing + QStringList{"objects for lists"}},
        {"cart", "GET", "/api/v1/shop/cart",
         withProduct(R"({"cart":{"lines":[{"product":PRODUCT,"variant":{"id":71,"name":"5 kg"},"variant_id":71,
            "qty":2,"price":40,"total":80}],"total":80,"savings":20}})"),
         [](ShopWorld &world) {
             // The load belongs to the world's cart, and the screen state created after it gets no
             // pointer to it: the lines the row looks for have to come from that shared cart.
             world.cart.load(&world.api);
             return std::unique_ptr<QObject>(new CartScreenState);
         },
         none, [](QObject *o) { return !static_cast<CartScreenState *>(o)->lines().isEmpty(); },
         kNothing + QStringList{"1000 deep", "lists for objects", "objects for lists"},
         true},
        {"delivery check", "GET", "/api/v1/shop/pincode", R"({"serviceable":true,"city":"Pune","days":2})",
         [](ShopWorld &) {
             // The text is set by property name, as a view's input field would do it. It has to be
             // there before check() sends it.
             return made<PincodeCheckState>([](auto &s) {
                 s.setProperty("pincode", "411001");
                 s.check();
             });
         },
         none, [](QObject *o) { return !static_cast<PincodeCheckState *>(o)->result().isEmpty(); }, {}, true},
        {"orders", "GET", "/api/v1/shop/orders",
         R"({"orders":[{"order_no":"AF1","step":"packed","status":"Packed","total":260,"count":2,"at":"2024-03-05T04:00:00Z",
            "first":"Atta","paid":false,"can_cancel":true,"return_no":null,"returns":[{"return_no":"R1","status":"requested"}]}]})",
         [](ShopWorld &) { return made<OrdersScreenState>([](auto &s) { s.load(); }); }, errorOf<OrdersScreenState>(),
         [](QObject *o) { return static_cast<OrdersScreenState *>(o)->hasOrders(); },
         kNothing + QStringList{"objects for lists"}},
        {"order", "GET", "/api/v1/shop/orders/AF1",
         R"({"order":{"order_no":"AF1","step":"on_the_way","status":"On the way",
            "times":{"placed":"2024-03-05T04:00:00Z","packed":"2024-03-05T04:45:00Z"},"code":"4821",
            "rider":{"name":"Ravi","phone":"98765","map":"https:\/\/maps.example/1","seen":"2024-03-05T05:00:00Z"},
            "courier":{"name":"Blue","tracking":"T1","url":"https:\/\/track.example/T1"},"pay_link":"https:\/\/pay.example/1",
            "count":2,"items":[{"item_id":1,"name":"Atta","qty":2,"price":40,"total":80},
                               {"item_id":2,"name":"Ghee","qty":"0.250","price":"600","total":150}],
            "shipping":30,"discount":10,"total":260,"paid":false,"pay":"cod",
            "returns":[{"return_no":"R1","status":"requested","added":"2024-03-06T04:00:00Z","items":[{"name":"Atta","qty":1}]}],
            "address":"12 MG Road, Pune","pickup":false,"can_cancel":true,"cancel_now":true,"cancel_requested":false,
            "can_return":true,"cancelled":false}})",
         [](ShopWorld &) {
             // The number is part of the path, so it must match the AF1 the answer is registered
             // under.
             return made<OrderScreenState>([](auto &s) {
                 s.setNumber("AF1");
                 s.load();
             });
         },
         errorOf<OrderScreenState>(), [](QObject *o) { return static_cast<OrderScreenState *>(o)->hasOrder(); },
         kNothing + QStringList{"1000 deep", "lists for objects"}},
        {"track", "POST", "/api/v1/shop/track",
         R"({"order":{"order_no":"AF1","step":"packed","status":"Packed","total":260,
            "times":{"placed":"2024-03-05T04:00:00Z","packed":"2024-03-05T04:45:00Z"}}})",
         [](ShopWorld &) {
             // Order number and phone are both filled in before go(), as a shopper would do before
             // sending the form.
             return made<TrackScreenState>([](auto &s) {
                 s.setProperty("orderNo", "AF1");
                 s.setProperty("phone", "98765");
                 s.go();
             });
         },
         errorOf<TrackScreenState>(), [](QObject *o) { return static_cast<TrackScreenState *>(o)->hasOrder(); },
         kNothing + QStringList{"1000 deep", "lists for objects"}},
        {"return", "GET", "/api/v1/shop/orders/AF1/return",
         R"({"eligible":true,"until":"2024-03-12T04:00:00Z","why":null,
            "items":[{"item_id":12,"name":"Atta","qty":1},{"item_id":15,"name":"Ghee","qty":"2"}]})",
         [](ShopWorld &) {
             return made<ReturnScreenState>([](auto &s) {
                 s.setNumber("AF1");
                 s.load();
             });
         },
         errorOf<ReturnScreenState>(), [](QObject *o) { return static_cast<ReturnScreenState *>(o)->hasTerms(); }, {}},
        {"subscriptions", "GET", "/api/v1/shop/subscriptions",
         R"({"subscriptions":[{"id":5,"plan":"Milk daily","price":30,"cycle":"month","status":"active","auto":true,
            "renew":"2024-04-01T00:00:00Z"}]})",
         [](ShopWorld &) { return made<SubscriptionsScreenState>([](auto &s) { s.load(); }); },
         errorOf<SubscriptionsScreenState>(), [](QObject *o) { return static_cast<SubscriptionsScreenState *>(o)->loaded(); },
         kNothing + QStringList{"objects for lists"}},
        {"store pages", "GET", "/api/v1/shop/pages",
         R"({"pages":[{"slug":"about","title":"About us"}],"prospectus":"/static/p.pdf",
            "help":[{"title":"Returns","summary":"How to return","steps":["Open the order"]}],"email":"shop@example.com"})",
         [](ShopWorld &) { return made<PagesScreenState>([](auto &s) { s.load(); }); }, none,
         [](QObject *o) { return static_cast<PagesScreenState *>(o)->loaded(); },
         kNothing + QStringList{"objects for lists"}, true},
        {"store page", "GET", "/api/v1/shop/page/about", R"({"title":"About","html":"<p>Hello<br>world &amp; all</p>"})",
         [](ShopWorld &) {
             // The slug comes before load(), since it ends the path that is asked for.
             return made<PageScreenState>([](auto &s) {
                 s.setProperty("pageSlug", "about");
                 s.load();
             });
         },
         [](QObject *o) {
             // This state has a flag where others have a text. Any non-empty word will do, because
             // the row is marked as having a fixed text and the test then only asks that something
             // is there.
             return static_cast<PageScreenState *>(o)->failed() ? QStringLiteral("failed") : QString();
         },
         [](QObject *o) { return !static_cast<PageScreenState *>(o)->loading(); }, {}, false, true},
        {"vehicles", "GET", "/api/v1/shop/vehicles",
         R"({"vehicles":[{"reg":"MH12","reg_label":"MH 12 QK 4821","desc":"Honda Activa","pass_on":false,"earlier_owner":false,
            "providers":[{"slug":"garage","name":"Garage"}],"shares":[{"id":9,"provider_name":"Garage"}],
            "timeline":[{"date":"2024-03-01","work":"Oil change","km":1200,"amount":450,"kind":"service",
                         "provider_name":"Garage","link":"https:\/\/x.example"}],
            "schedule":[{"date":"2024-06-01","work":"Service","book":"https:\/\/book.example"}]}],
            "proven":true,"sms":true,"found":[{"reg":"MH1","reg_label":"MH 1","desc":"Activa","provider_name":"Garage"}]})",
         [](ShopWorld &) { return made<VehiclesScreenState>([](auto &s) { s.load(); }); }, errorOf<VehiclesScreenState>(),
         [](QObject *o) { return static_cast<VehiclesScreenState *>(o)->loaded(); }, {}},
        {"sign-in", "POST", "/api/v1/shop/login",
         R"({"token":"tok2","me":{"name":"Asha","email":"a@example.com","phone":"98765","points":12,"trade":false}})",
         [](ShopWorld &) {
             // An accepted answer brings another token, "tok2", and can leave it in the shared
             // session. The next row notices that its start is not as expected and signs in again.
             return made<AccountFormState>([](auto &s) {
                 s.setProperty("login", "asha");
                 s.setProperty("password", "pw");
                 s.go();
             });
         },
         errorOf<AccountFormState>(), [](QObject *o) { return !static_cast<AccountFormState *>(o)->busy(); },
         kNothing + QStringList{"1000 deep", "lists for objects"}},
        {"account", "GET", "/api/v1/shop/me",
         R"({"me":{"name":"Asha","email":"a@example.com","phone":"98765","points":12,"trade":true}})",
         [](ShopWorld &) {
             // The record lands in the session rather than in this state, which is why the test
             // reads the session's properties after each row.
             return made<AccountScreenState>([](auto &s) { s.refresh(); });
         },
         none, always, {}, true},
        {"help centre", "GET", "/api/v1/help/app/shop",
         R"([{"id":"cart","title":"Cart and checkout","summary":"Pay at checkout","tags":["basket"],
             "steps":["Open the cart"],"purpose":"Check before you pay"}])",
         [](ShopWorld &) { return made<VelkHelpPageState>([](auto &s) { s.load(); }); }, none, always, {}, true},
        {"help question", "POST", "/api/v1/help/ask",
         R"({"answer":"**Return items** from the order","sources":[{"id":"returns","title":"Return items"}]})",
         [](ShopWorld &) { return made<VelkHelpPageState>([](auto &s) { s.sendQuestion("How do I return?"); }); }, none,
         always, {}, true},
        {"placements", "GET", "/api/v1/apps/placements",
         R"({"ok":true,"items":[{"id":"p1","pos":"top","text":"Sale","bg1":"#112233","bg2":"#445566","color":"#FFFFFF",
            "url":"https:\/\/x.example","until":"2030-01-01T00:00:00Z"},
            {"id":"p2","pos":"popup","title":"Hello","text":"There","url":"https:\/\/y.example"}]})",
         [](ShopWorld &) {
             // The placements are fetched and waited for first, and the state is made afterwards,
             // so the host meets an answer already taken in. The row's request is over before
             // `start` returns.
             awaitTask(VelkPlaces::refresh(QStringLiteral("en")));
             return std::unique_ptr<QObject>(new VelkPlacesHostState);
         },
         none, always, {}, true},
        {"brand", "GET", "/api/v1/design",
         R"({"ok":true,"plate":{"bg1":"#12AB3C","bg2":"#000000","color":"#FF0000","font":"serif","radius":4}})",
         [](ShopWorld &) {
             // There is no screen for the brand, so no state is returned. The load is not waited
             // for here: the test does that through VelkBrand's refreshing().
             VelkBrand::load(QStringLiteral("veg"));
             return std::unique_ptr<QObject>(nullptr);
         },
         none, always, {}, true},
        {"family apps", "GET", "/static/velk-apps.json",
         R"({"apps":[{"id":"shop","name":"TALVOR Shop","emoji":"x","section":"general","about":"About shop","build":5},
            {"id":"food","name":"TALVOR Food","emoji":"y","section":"general","about":"About food","url":"https:\/\/f.example"}]})",
         [](ShopWorld &) {
             // As with the placements, the list is fetched to the end before the page that reads
             // it exists.
             awaitTask(refreshVelkRegistry(true));
             return std::unique_ptr<QObject>(new VelkAppsPageState);
         },
         none, always, {}, true},
    };
    return list;
}

// Lists whose answer must carry the list itself: one loaded, then a reload, is how a shopper sees them.
struct Listed
{
    // Each row loads a list with one record, serves something else under the same path and
    // reloads; the count must still be 1.
    const char *name;
    QString path;
    QByteArray reply;
    std::function<std::unique_ptr<QObject>()> load;
    // Not always the same call as the first load: the product list asks for its next page here.
    std::function<void(QObject *)> reload;
    std::function<qsizetype(QObject *)> count;
};

const QList<Listed> &listed()
{
    // The orders row calls nothing on its state, yet the test waits for one order, so that state
    // has to load by itself. The product list says it has three pages, so that more() has one left
    // to ask for; a bad answer must neither add to nor empty what the first page brought.
    static const QList<Listed> list{
        {"orders", "/api/v1/shop/orders", R"({"orders":[{"order_no":"AF1","step":"packed","total":260}]})",
         [] { return made<OrdersScreenState>([](auto &) {}); }, [](QObject *o) { static_cast<OrdersScreenState *>(o)->load(); },
         [](QObject *o) { return static_cast<OrdersScreenState *>(o)->orders().size(); }},
        {"wishlist", "/api/v1/shop/wishlist", withProduct(R"({"products":[PRODUCT]})"),
         [] { return made<WishlistScreenState>([](auto &s) { s.load(); }); },
         [](QObject *o) { static_cast<WishlistScreenState *>(o)->load(); },
         [](QObject *o) { return static_cast<WishlistScreenState *>(o)->products().size(); }},
        {"product list, next page", "/api/v1/shop/products", withProduct(R"({"products":[PRODUCT],"page":1,"pages":3,"total":50})"),
         [] { return made<ProductsScreenState>([](auto &s) { s.start(); }); },
         [](QObject *o) { static_cast<ProductsScreenState *>(o)->more(); },
         [](QObject *o) { return static_cast<ProductsScreenState *>(o)->products().size(); }},
        {"store pages", "/api/v1/shop/pages", R"({"pages":[{"slug":"about","title":"About us"}],"prospectus":"","help":[]})",
         [] { return made<PagesScreenState>([](auto &s) { s.load(); }); },
         [](QObject *o) { static_cast<PagesScreenState *>(o)->load(); },
         [](QObject *o) { return static_cast<PagesScreenState *>(o)->pages().size(); }},
    };
    return list;
}

// ---- Reading everything a view would read -------------------------------------------------------

void readModel(QAbstractItemModel *model)
{
    // Reads each role of each row, as delegates would between them. The values are dropped: the
    // point is that no getter trips over what the model holds.
    const QList<int> roles = model->roleNames().keys();
    for (int row = 0; row < model->rowCount(); ++row)
        for (int role : roles)
            model->data(model->index(row, 0), role);
}

// Calls each property's getter as bindings would, and goes through the rows of those that are
// models. A null object is allowed, for the row that has no state.
void readAll(QObject *object)
{
    if (!object)
        return;
    const QMetaObject *meta = object->metaObject();
    // Starts after the properties QObject itself brings, so only those of the state and its own
    // base classes are read.
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QVariant value = meta->property(i).read(object);
        // A value that is no object gives a null pointer here, and the cast passes null through,
        // so lists and texts need no check of their own.
        if (auto *model = qobject_cast<QAbstractItemModel *>(value.value<QObject *>()))
            readModel(model);
    }
}

// QTRY_ sleeps 50 ms a turn; over five hundred rows that would be most of the run.
template <typename Done> bool waitFor(Done done)
{
    // The condition is tested before the first wait, so one that already holds costs nothing.
    // After ten seconds the answer is false, which the tests turn into a failure.
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 10000)
            return false;
        // Not mere sleep: this runs the event loop, without which no reply would ever arrive.
        QTest::qWait(1);
    }
    return true;
}

// The app's family-layer singletons as a fresh run has them.
void freshRun()
{
    // These outlive the rows. Left alone, they could show what an earlier row fed them, or find no
    // need to send the request that the next row waits for.
    VelkRegistry::instance()->reset();
    VelkContent::instance()->reset();
    VelkPlaces::forgetRun();
    VelkBrand::forgetRun();
}

} // namespace

// The rows share one signed-in world, so each test first checks that the last row left it as it
// should be and signs in again only if not. Within a row the order is fixed: register the answer,
// clear the list of requests, start the load, wait until it settles, then look at the screen.
class TestWrongShapes : public QObject
{
    Q_OBJECT

    // One world for all rows: a fresh server, client and session per row cost more than the rows.
    std::unique_ptr<ShopWorld> m_world;

    // The same record is saved in the preferences, served as the account and compared afterwards,
    // so a session fed anything else is noticed.
    const QJsonObject kAsha{{"name", "Asha"}};

    // Signed in to the store "veg" as Asha, as every row starts.
    bool startsAsItShould() const
    {
        // The three things a row can spoil: the store, the token and the customer's record. The
        // test is exact, so even one extra member in the record leads to a new sign-in.
        return m_world->session.storeName() == u"Veg Mart" && m_world->api.token() == u"tok"
               && m_world->session.meRecord() == kAsha;
    }

    // Brings the world back to its starting point, whatever the last row left. Preferences and
    // token are written first, because session.init() picks them up from there.
    void signIn()
    {
        ShopWorld &world = *m_world;
        Preferences::setText("shop.store", R"({"slug":"veg","name":"Veg Mart"})");
        Preferences::setText("shop.me.veg", R"({"name":"Asha"})");
        world.env.saveTokens(world.server.base(), {{"veg", "tok"}});
        // The account rows register spoiled answers under this very path, so the sound one has to
        // be put back before the session asks.
        world.server.on("GET", "/api/v1/shop/me", 200, QJsonObject{{"me", kAsha}});
        awaitTask(world.session.init());
        // init() may leave requests under way. Their answers have to be in before the check, or
        // they would land in the middle of the next row.
        QVERIFY(waitFor([&] { return world.api.pending() == 0; }));
        QVERIFY(startsAsItShould());
    }

private slots:
    void initTestCase()
    {
        // Built here so that its cost does not fall on whichever row happens to need it first.
        bigText();
        m_world = std::make_unique<ShopWorld>();
        signIn();
    }

    void cleanupTestCase() { m_world.reset(); }

    // A 200 that is some other page (a captive portal's sign-in, a proxy's notice) is a failed
    // reload: the list shown stays, and no "nothing here yet" takes its place.
    void aPageWithoutTheListKeepsWhatIsShown_data()
    {
        QTest::addColumn<int>("list");
        QTest::addColumn<QByteArray>("body");
        // Rows carry an index, since a row's data cannot easily hold the functions in the table.
        // The two bodies differ in kind: one is no JSON at all, the other is sound JSON without
        // the list.
        for (int i = 0; i < listed().size(); ++i) {
            QTest::addRow("%s / portal page", listed().at(i).name) << i << QByteArray("<html><h1>Sign in to Wi-Fi</h1></html>");
            QTest::addRow("%s / empty object", listed().at(i).name) << i << QByteArray("{}");
        }
    }
    void aPageWithoutTheListKeepsWhatIsShown()
    {
        QFETCH(int, list);
        QFETCH(QByteArray, body);
        const Listed &l = listed().at(list);
        ShopWorld &world = *m_world;
        if (!startsAsItShould())
            signIn();
        auto settled = [&] { return world.api.pending() == 0; };
        world.server.on("GET", l.path, FakeServer::Reply{200, l.reply});
        std::unique_ptr<QObject> state = l.load();
        QVERIFY(waitFor(settled));
        // Without one record on show at this point, the same count after the reload would prove
        // nothing.
        QCOMPARE(l.count(state.get()), 1);

        world.server.on("GET", l.path, FakeServer::Reply{200, body, "text/html"});
        // The wait below has to see the request of the reload, not the one from the first load,
        // which went to the same path.
        world.server.requests.clear();
        l.reload(state.get());
        // Waiting for "nothing pending" alone could succeed before the reload has sent anything,
        // so its request must have reached the server as well.
        QVERIFY(waitFor([&] { return !world.server.requestsTo(l.path).isEmpty() && settled(); }));
        // One more turn of the event loop lets work set off by the reply finish before the list is
        // counted.
        QTest::qWait(1);
        QCOMPARE(l.count(state.get()), 1);
        // Where the list shows failures at all, this is one.
        const QVariant error = state->property("error");
        if (error.isValid())
            QCOMPARE(error.toString(), kUnreachable);
    }

    // Ids go back as the server sent them: numeric texts are not all 0, other texts are not 0 either.
    void idsGoBackAsTheServerSentThem_data()
    {
        // The ids come as JSON and keep their kind: 12 must go back as 12 and "12" as "12", which
        // the text in "lines" tells apart by its quotes.
        QTest::addColumn<QJsonArray>("ids");
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("renewPath");
        QTest::newRow("numbers") << QJsonArray{12, 15}
                                 << R"([{"item_id":12,"qty":2,"condition":"good"},{"item_id":15,"qty":1,"condition":"good"}])"
                                 << "/api/v1/shop/subscriptions/15/renew";
        QTest::newRow("numeric texts") << QJsonArray{"12", "15"}
                                       << R"([{"item_id":"12","qty":2,"condition":"good"},{"item_id":"15","qty":1,"condition":"good"}])"
                                       << "/api/v1/shop/subscriptions/15/renew";
        // Encoded, a "?" in an id stays inside its one part of the path.
        QTest::newRow("other texts") << QJsonArray{"R-12", "S?15"}
                                     << R"([{"item_id":"R-12","qty":2,"condition":"good"},{"item_id":"S?15","qty":1,"condition":"good"}])"
                                     << "/api/v1/shop/subscriptions/S?15/renew";
    }
    void idsGoBackAsTheServerSentThem()
    {
        QFETCH(QJsonArray, ids);
        ShopWorld &world = *m_world;
        if (!startsAsItShould())
            signIn();

        // A return: each item keeps its own counter, chosen the way the view does, by the id it shows.
        const QJsonArray items{QJsonObject{{"item_id", ids[0]}, {"name", "Atta"}, {"qty", 2}},
                               QJsonObject{{"item_id", ids[1]}, {"name", "Ghee"}, {"qty", 1}}};
        world.server.on("GET", "/api/v1/shop/orders/AF1/return", 200, QJsonObject{{"eligible", true}, {"items", items}});
        ReturnScreenState terms;
        // Before load(), as the number is part of the path.
        terms.setNumber("AF1");
        terms.load();
        QVERIFY(waitFor([&] { return terms.hasTerms(); }));
        const QVariantList shown = terms.items();
        QCOMPARE(shown.size(), 2);
        // The first item is raised twice and the second once, which gives the quantities 2 and 1.
        // If both ids were read as 0, the three steps would all land on one counter.
        for (const QVariant &item : {shown[0], shown[1], shown[0]})
            terms.more(QJsonValue::fromVariant(item.toMap().value("id")));
        QTEST(jsonLines(terms.lines()), "lines");

        // A subscription: its action goes to its own path.
        const QJsonArray subs{QJsonObject{{"id", ids[0]}, {"plan", "Milk"}, {"status", "active"}},
                              QJsonObject{{"id", ids[1]}, {"plan", "Veg box"}, {"status", "active"}}};
        world.server.on("GET", "/api/v1/shop/subscriptions", 200, QJsonObject{{"subscriptions", subs}});
        SubscriptionsScreenState plans;
        // Waited for, so that the rows are filled in when the second one is picked below.
        awaitTask(plans.doLoad());
        QFETCH(QString, renewPath);
        // Registered under the path with the id in it, so an id that was altered on the way would
        // ask for something else.
        world.server.on("POST", renewPath, 200, QJsonObject{{"ok", true}, {"auto", true}});
        world.server.requests.clear();
        // The id goes in as a text for all three kinds. Taking the second subscription shows that
        // the action does not simply go to the first.
        plans.renew(plans.rowList()[1].toMap().value("id").toString());
        QVERIFY(waitFor([&] { return !world.server.requests.isEmpty() && world.api.pending() == 0; }));
        QCOMPARE(world.server.requests.at(0).path, renewPath);
        // For the id "S?15" this is the half that matters: unencoded, the path would end at "S"
        // and the rest would arrive as a query.
        QCOMPARE(world.server.requests.at(0).rawQuery, "");
    }

    void everyScreenSurvivesEveryShape_data()
    {
        QTest::addColumn<int>("screen");
        QTest::addColumn<int>("shape");
        QTest::addColumn<QString>("expect"); // "shows", "fails" or "quiet"
        for (int s = 0; s < screens().size(); ++s) {
            const Screen &screen = screens().at(s);
            for (int k = 0; k < shapes().size(); ++k) {
                const Shape &shape = shapes().at(k);
                // An error status counts as a failure for each screen; a success status only if
                // the screen lists the shape by name.
                const bool failure = shape.status >= 400 || screen.refuses.contains(QLatin1String(shape.name));
                // With the empty body, "stores" is expected to fail with a text, "cart" to stay
                // quiet and "return" to show.
                const QString expect = !failure ? "shows" : screen.quiet ? "quiet" : "fails";
                QTest::addRow("%s / %s -> %s", screen.name, shape.name, qPrintable(expect)) << s << k << expect;
            }
        }
    }

    void everyScreenSurvivesEveryShape()
    {
        QFETCH(int, screen);
        QFETCH(int, shape);
        QFETCH(QString, expect);
        const Screen &sc = screens().at(screen);
        const Shape &sh = shapes().at(shape);
        ShopWorld &world = *m_world;

        // Sign-in, account and shop home rows may leave the session holding what they were fed, and
        // the family layer keeps its answers as preferences: 5 MB there slows every later row.
        for (const QString &key : Preferences::keys())
            if (!key.startsWith(u"shop."))
                Preferences::remove(key);
        // Comes after the clean-up, which keeps the "shop." entries because the sign-in depends on
        // them.
        if (!startsAsItShould())
            signIn();
        freshRun();
        // Lines left from an earlier row would otherwise make the cart look loaded, whatever the
        // answer of this one.
        world.cart.clear();

        const QJsonDocument sound = QJsonDocument::fromJson(sc.reply);
        // Catches a slip in the table itself. A sound answer that does not parse would count as an
        // empty object, and the shapes would then be made from nothing.
        QVERIFY2(!sound.isNull(), "the sound answer is JSON");
        const QJsonValue reply = sound.isArray() ? QJsonValue(sound.array()) : QJsonValue(sound.object());
        world.server.on(sc.method, sc.path, FakeServer::Reply{sh.status, sh.body(reply)});
        // From here the list holds this row's requests only, which the count in `idle` relies on.
        world.server.requests.clear();

        // Has to listen before `start`: some rows wait there for their answer, and a spy set later
        // would miss it.
        QSignalSpy answered(&world.client, &QNetworkAccessManager::finished);
        std::unique_ptr<QObject> state = sc.start(world);
        // Done when every request sent has its answer, the state is no longer busy and nothing more follows.
        auto idle = [&] {
            // Read anew on each call. It is null for the brand, and a state without "busy" or
            // "loading" gives an empty value, which counts as false.
            const QObject *o = state.get();
            // No single sign is enough. A request may not have been sent yet, a reply may be in
            // while the state still works on it, and the brand's refresh is asked about separately
            // because that row has no state to ask.
            return !world.server.requestsTo(sc.path).isEmpty() && answered.count() >= world.server.requests.size()
                   && world.api.pending() == 0 && !VelkBrand::instance()->refreshing()
                   && !(o && o->property("busy").toBool()) && !(o && o->property("loading").toBool());
        };
        QVERIFY(waitFor(idle));
        // A reply may lead to another request. One turn of the event loop lets it start, and the
        // second wait then sees it through.
        QTest::qWait(1);
        QVERIFY(waitFor(idle));

        // Done for all outcomes, failures too: a state that shows an error can still hold
        // half-read values that a view would ask for. The shared objects are read as well, since
        // some answers end up there and not in the state.
        readAll(state.get());
        readAll(VelkPlaces::instance());
        readAll(VelkBrand::instance());
        readAll(&world.session);
        readAll(&world.cart);

        // The brand row ends here: it was there to be read without harm.
        if (!state)
            return;
        const QString shownError = sc.error(state.get());
        if (expect == "shows") {
            // Both halves are needed: a screen could show its record and a failure text at the
            // same time.
            QCOMPARE(shownError, QString());
            QVERIFY(sc.shown(state.get()));
        } else if (expect == "quiet") {
            // Only the missing text is checked here; what the screen still shows is left open.
            QCOMPARE(shownError, QString());
        } else {
            // An error status brings its own message, such as the one for 500, while a refused
            // success status always gives the connection text.
            const QString message = sh.status >= 400 ? sh.message : kUnreachable;
            if (sc.fixedText)
                QVERIFY(!shownError.isEmpty());
            else if (message.size() > 1000) // no 5 MB diff in the log
                QVERIFY(shownError == message);
            else
                QCOMPARE(shownError, message);
        }
    }
};

QTEST_MAIN(TestWrongShapes)
#include "test_wrong_shapes.moc"
