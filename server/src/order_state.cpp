/*
 * Moves orders along by the clock at the moment they are read, and works out what their state
 * allows. catchUp finds scheduled orders whose current step has lasted long enough, and stepOn
 * writes each move until the order has caught up with the present. The time kept for each step in
 * the order's times drives both the next move and the return window. Callers should catch up
 * before they show or judge an order, or they see an old step.
 */
#include "order_state.h"

#include <algorithm>
#include <ctime>
#include <iterator>

#include "security.h"
#include "shop.h"

namespace talvor {
namespace {

// readOrder fetches these by index, so a column added, removed or moved here needs the same change
// there.
const char* const kOrderColumns =
    "id,store_id,account_id,order_no,step,times,placed_at,pay,paid,address,pickup,shipping,discount,total,"
    "COALESCE(code,''),cancel_requested";

Order readOrder(SQLite::Statement& q) {
    Order o;
    o.id = q.getColumn(0).getInt64();
    o.storeId = q.getColumn(1).getInt64();
    o.accountId = q.getColumn(2).getInt64();
    o.orderNo = q.getColumn(3).getString();
    o.step = q.getColumn(4).getString();
    // With exceptions off, broken JSON gives a discarded value instead of a throw, and the next
    // line turns it into an empty object. Such an order still loads, but dueAt finds no start time
    // for its step and it no longer moves by itself.
    o.times = json::parse(q.getColumn(5).getString(), nullptr, false);
    if (!o.times.is_object()) o.times = json::object();
    o.placedAt = q.getColumn(6).getString();
    o.pay = q.getColumn(7).getString();
    o.paid = q.getColumn(8).getInt() != 0;
    o.address = q.getColumn(9).getString();
    o.pickup = q.getColumn(10).getInt() != 0;
    o.shipping = q.getColumn(11).getInt64();
    o.discount = q.getColumn(12).getInt64();
    o.total = q.getColumn(13).getInt64();
    o.code = q.getColumn(14).getString();
    o.cancelAsked = q.getColumn(15).getInt() != 0;
    return o;
}

// A missing step, a value that is not text and an unreadable time all count as not reached.
std::optional<std::int64_t> reachedAt(const Order& o, const std::string& step) {
    auto it = o.times.find(step);
    if (it == o.times.end() || !it->is_string()) return std::nullopt;
    return parseIsoTime(it->get<std::string>());
}

struct Rider {
    const char* name;
    const char* phone;
};
// Demo riders of the stores' own delivery.
const Rider kRiders[] = {{"Ravi Kumar", "9000011111"},
                         {"Suresh Patil", "9000022222"},
                         {"Imran Shaikh", "9000033333"},
                         {"Manoj Das", "9000044444"}};

// Stores that deliver the next day send their own rider; the others hand the parcel to a courier.
void assignCarrier(SQLite::Database& db, const Order& o, std::int64_t at) {
    // The first carrier stays. A further call changes nothing, so a tracking number already given
    // out remains valid.
    SQLite::Statement has(db, "SELECT 1 FROM order_delivery WHERE order_id=?");
    has.bind(1, o.id);
    if (has.executeStep()) return;
    auto store = storeById(db, o.storeId);
    SQLite::Statement ins(db,
                          "INSERT INTO order_delivery(order_id,kind,name,phone,map,seen_at,tracking,url) "
                          "VALUES(?,?,?,?,?,?,?,?)");
    ins.bind(1, o.id);
    // A store that cannot be found falls to the courier branch.
    if (store && store->deliveryDays <= 1) {
        // The id picks the rider, so the choice is repeatable: order 10 gives 10 % 4 = 2, the
        // third entry.
        const Rider& r = kRiders[o.id % std::size(kRiders)];
        ins.bind(2, "rider");
        ins.bind(3, r.name);
        ins.bind(4, r.phone);
        // append_query_params encodes the address, so spaces, commas and "&" in it cannot break
        // the query.
        ins.bind(5, httplib::append_query_params("https://www.openstreetmap.org/search", {{"query", o.address}}));
        ins.bind(6, isoTime(at));
        ins.bind(7, "");
        ins.bind(8, "");
    } else {
        const std::string tracking = "SWP" + randomDigits(10);
        ins.bind(2, "courier");
        ins.bind(3, "Swift Parcel");
        ins.bind(4, "");
        ins.bind(5, "");
        // bind with only an index stores NULL: a courier has no time of last sighting.
        ins.bind(6);
        ins.bind(7, tracking);
        ins.bind(8, "/courier/" + tracking);  // made absolute when answered: the public address may change
    }
    ins.exec();
}

// When the order's current step is due to move on, or none.
std::optional<std::int64_t> dueAt(const Order& o, std::int64_t interval) {
    if (interval <= 0 || nextStep(o.step, o.pickup).empty()) return std::nullopt;
    // Counts from when the step was reached, not from when the order was placed. With an interval
    // of 180, a step reached at 1000 is due to end at 1180.
    auto since = reachedAt(o, o.step);
    if (!since) return std::nullopt;
    return *since + interval;
}

// The text in where is pasted into the SQL, so it must be a fixed condition with exactly one
// placeholder, which key fills. Values from a request belong in key.
void catchUp(Context& ctx, const char* where, std::int64_t key) {
    const std::int64_t interval = ctx.options.orderStepSeconds;
    if (interval <= 0) return;
    auto& db = ctx.db.conn();
    const std::string sql = std::string("SELECT ") + kOrderColumns +
                            " FROM orders WHERE id IN (SELECT order_id FROM order_schedule) AND " + where;
    // Read once, so that all orders are measured against the same moment.
    const auto now = nowUnix();
    // Stops at the first order that is due. Its statement goes out of scope on return, so no read
    // is left open when the write transaction starts.
    auto anyDue = [&] {
        SQLite::Statement q(db, sql);
        q.bind(1, key);
        while (q.executeStep()) {
            const Order o = readOrder(q);
            if (auto due = dueAt(o, interval); due && *due <= now) return true;
        }
        return false;
    };
    // Reads are the common case: only take the write lock when something moved.
    if (!anyDue()) return;
    // The orders are read again inside the transaction, because another request may have moved
    // them since the check above. Using the earlier rows could take the same step twice.
    WriteTransaction tx(ctx.db);
    SQLite::Statement q(db, sql);
    q.bind(1, key);
    // Collected before anything is changed, since stepOn updates orders and deletes from
    // order_schedule, the two tables this query is reading.
    std::vector<Order> orders;
    while (q.executeStep()) orders.push_back(readOrder(q));
    // One order may take several steps here. Placed at 0 and read at 400 with an interval of 180,
    // it is packed as at 180 and on the way as at 360; the next step is due at 540, so the loop
    // ends.
    for (auto& o : orders) {
        // Each step keeps the time it was due, so a late read shows the same history as a prompt one.
        for (auto due = dueAt(o, interval); due && *due <= now; due = dueAt(o, interval))
            if (stepOn(db, o, *due).empty()) break;
    }
    tx.commit();
}

}  // namespace

// Does not look at the account. Use it for an id whose owner has already been checked, as
// requireOrder does.
std::optional<Order> orderById(SQLite::Database& db, std::int64_t id) {
    SQLite::Statement q(db, std::string("SELECT ") + kOrderColumns + " FROM orders WHERE id=?");
    q.bind(1, id);
    if (!q.executeStep()) return std::nullopt;
    return readOrder(q);
}

std::optional<Order> findOrder(SQLite::Database& db, std::int64_t accountId, const std::string& orderNo) {
    SQLite::Statement q(db, std::string("SELECT ") + kOrderColumns + " FROM orders WHERE order_no=? AND account_id=?");
    q.bind(1, orderNo);
    q.bind(2, accountId);
    if (!q.executeStep()) return std::nullopt;
    return readOrder(q);
}

Order requireOrder(Context& ctx, std::int64_t accountId, const std::string& orderNo) {
    auto o = findOrder(ctx.db.conn(), accountId, orderNo);
    if (!o) throw ApiError(404, "Order not found.");
    // The copy in o may be behind after this, so the order is read afresh for the caller.
    catchUpOrder(ctx, o->id);
    return *orderById(ctx.db.conn(), o->id);
}

bool isDeliveryStep(const std::string& step) {
    return step == "placed" || step == "packed" || step == "on_the_way" || step == "delivered";
}

std::string nextStep(const std::string& step, bool pickup) {
    if (step == "placed") return "packed";
    if (step == "packed") return pickup ? "delivered" : "on_the_way";
    if (step == "on_the_way") return "delivered";
    return {};
}

std::string stepLabel(const std::string& step) {
    if (step == "placed") return "Placed";
    if (step == "packed") return "Packed";
    if (step == "on_the_way") return "On the way";
    if (step == "delivered") return "Delivered";
    if (step == "cancelled") return "Cancelled";
    if (step == "returned") return "Returned";
    if (step == "refunded") return "Refunded";
    return step;
}

// A request made earlier stops showing once the order is delivered or cancelled, even though its
// flag stays set in the row.
CancelState cancelState(const Order& o) {
    CancelState c;
    c.can = isDeliveryStep(o.step) && o.step != "delivered";
    c.now = o.step == "placed";
    c.requested = c.can && !c.now && o.cancelAsked;
    return c;
}

// Subtracts what earlier returns took from what was ordered, line by line, then looks for the
// first reason against a return. The items are filled in even when the answer is no.
ReturnTerms returnTerms(SQLite::Database& db, const Order& o, std::int64_t now) {
    ReturnTerms t;
    std::vector<std::int64_t> taken;
    {
        SQLite::Statement q(db,
                            "SELECT l.item_position, SUM(l.qty) FROM return_lines l JOIN returns r ON r.id=l.return_id "
                            "WHERE r.order_id=? AND r.status<>'rejected' GROUP BY l.item_position");
        q.bind(1, o.id);
        while (q.executeStep()) {
            const auto pos = static_cast<size_t>(q.getColumn(0).getInt64());
            // Positions count from 0 and lines without a return are missing from the result, so
            // the vector grows to the position and the gaps stay 0.
            if (pos >= taken.size()) taken.resize(pos + 1, 0);
            taken[pos] = q.getColumn(1).getInt64();
        }
    }
    // Amounts are in thousandths: 2500 ordered with 1 already in a return leaves 2500 / 1000 - 1 =
    // 1. The result is held at 0 or above.
    SQLite::Statement items(db, "SELECT position,name,qty_milli FROM order_items WHERE order_id=? ORDER BY position");
    items.bind(1, o.id);
    bool anyLeft = false;
    while (items.executeStep()) {
        const auto pos = static_cast<size_t>(items.getColumn(0).getInt64());
        ReturnItem it;
        it.itemId = static_cast<int>(pos) + 1;
        it.name = items.getColumn(1).getString();
        // Returns are in whole units: 1.5 kg can give back 1.
        it.left = std::max<std::int64_t>(0, items.getColumn(2).getInt64() / 1000 - (pos < taken.size() ? taken[pos] : 0));
        anyLeft = anyLeft || it.left > 0;
        t.items.push_back(std::move(it));
    }
    if (auto delivered = reachedAt(o, "delivered"); delivered && o.step == "delivered")
        t.until = *delivered + kReturnDays * 86400;

    // The first match gives the reason, so the step is judged before the dates. The last second of
    // the window still counts, and a delivered order without a readable delivery time is refused.
    if (o.step == "cancelled")
        t.why = "A cancelled order cannot be returned.";
    else if (o.step == "returned" || o.step == "refunded")
        t.why = "This order has already been returned.";
    else if (o.step != "delivered")
        t.why = "Items can be returned once the order is delivered.";
    else if (!t.until)
        t.why = "This order cannot be returned.";
    else if (now > *t.until)
        t.why = "The 7-day return window for this order has closed.";
    else if (!anyLeft)
        t.why = "Nothing more of this order can be returned.";
    t.eligible = t.why.empty();
    return t;
}

// Changes both the row and the caller's o, which lets catchUp call it again on the same object.
std::string stepOn(SQLite::Database& db, Order& o, std::int64_t at) {
    const std::string next = nextStep(o.step, o.pickup);
    if (next.empty()) return {};
    o.step = next;
    o.times[next] = isoTime(at);
    if (next == "on_the_way") assignCarrier(db, o, at);
    // Only cash orders become paid by delivery; an unpaid online order stays unpaid.
    if (next == "delivered" && o.pay == "cod") o.paid = true;
    SQLite::Statement up(db, "UPDATE orders SET step=?, times=?, paid=? WHERE id=?");
    up.bind(1, o.step);
    up.bind(2, o.times.dump());
    up.bind(3, o.paid ? 1 : 0);
    up.bind(4, o.id);
    up.exec();
    // Nothing follows delivery, so the order leaves the schedule and later catch-ups no longer
    // select it.
    if (next == "delivered") {
        SQLite::Statement done(db, "DELETE FROM order_schedule WHERE order_id=?");
        done.bind(1, o.id);
        done.exec();
    }
    return next;
}

void scheduleOrder(SQLite::Database& db, std::int64_t orderId) {
    // OR IGNORE makes scheduling an order that is already listed harmless.
    SQLite::Statement ins(db, "INSERT OR IGNORE INTO order_schedule(order_id) VALUES(?)");
    ins.bind(1, orderId);
    ins.exec();
}

void catchUpAccount(Context& ctx, std::int64_t accountId) { catchUp(ctx, "account_id=?", accountId); }

void catchUpOrder(Context& ctx, std::int64_t orderId) { catchUp(ctx, "id=?", orderId); }

std::optional<std::int64_t> parseIsoTime(const std::string& text) {
    std::tm tm{};
    const char* end = strptime(text.c_str(), "%Y-%m-%dT%H:%M:%S", &tm);
    // The text must end after the seconds, with or without a "Z". Fractions and offsets such as
    // "+05:30" are refused, since timegm below reads the fields as UTC.
    if (!end || !(*end == '\0' || (*end == 'Z' && end[1] == '\0'))) return std::nullopt;
    return static_cast<std::int64_t>(timegm(&tm));
}

}  // namespace talvor
