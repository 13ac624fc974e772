// The shopper's orders: the list, one order with what may be done with it, cancel and buy again.
#include <algorithm>

#include "order_state.h"
#include "routes.h"

namespace talvor {
namespace {

// The first group of the route's pattern, so this works only for routes that capture the order
// number there.
std::string orderNoOf(const httplib::Request& req) { return req.matches[1].str(); }

// Fills at most one of rider and courier and leaves the other as the caller set it. When the order
// is not on its way, or has no delivery row, both stay untouched.
void carrierJson(Context& ctx, SQLite::Database& db, const Order& o, json& rider, json& courier) {
    SQLite::Statement q(db, "SELECT kind,name,phone,map,seen_at,tracking,url FROM order_delivery WHERE order_id=?");
    q.bind(1, o.id);
    // Who brings it matters only while it is on its way.
    if (o.step != "on_the_way" || !q.executeStep()) return;
    if (q.getColumn(0).getString() == "rider") {
        rider = {{"name", q.getColumn(1).getString()},
                 {"seen", q.getColumn(4).isNull() ? json(nullptr) : json(q.getColumn(4).getString())},
                 {"map", q.getColumn(3).getString()},
                 {"phone", q.getColumn(2).getString()}};
    } else {
        // A stored path gets the present public address in front, while a full address is passed
        // on as it is.
        const std::string url = q.getColumn(6).getString();
        courier = {{"name", q.getColumn(1).getString()},
                   {"tracking", q.getColumn(5).getString()},
                   {"url", url.starts_with("/") ? ctx.publicUrl + url : url}};
    }
}

// Shows the order as it was handed in, without catching it up; getOrder passes one that
// requireOrder has just brought up to date. Items are numbered from 1 here although positions are
// stored from 0, matching the item ids of returnTerms.
json orderJson(Context& ctx, const Order& o) {
    auto& db = ctx.db.conn();
    json items = json::array();
    SQLite::Statement q(db,
                        "SELECT position,product_id,name,qty_milli,price,total FROM order_items WHERE order_id=? "
                        "ORDER BY position");
    q.bind(1, o.id);
    while (q.executeStep())
        items.push_back({{"item_id", q.getColumn(0).getInt64() + 1},
                         {"product_id", q.getColumn(1).getInt64()},
                         {"name", q.getColumn(2).getString()},
                         {"qty", quantity(q.getColumn(3).getInt64())},
                         {"price", rupees(q.getColumn(4).getInt64())},
                         {"total", rupees(q.getColumn(5).getInt64())}});
    json returns = json::array();
    SQLite::Statement r(db, "SELECT return_no,status,pickup,created_at FROM returns WHERE order_id=? ORDER BY id");
    r.bind(1, o.id);
    while (r.executeStep())
        returns.push_back({{"return_no", r.getColumn(0).getString()},
                           {"status", r.getColumn(1).getString()},
                           {"pickup", r.getColumn(2).getString()},
                           {"at", r.getColumn(3).getString()}});
    // Null is what the app gets for a carrier that does not apply.
    json rider = nullptr, courier = nullptr;
    carrierJson(ctx, db, o, rider, courier);

    const CancelState cancel = cancelState(o);
    // A delivered order that was to be paid online can still be owed. A cancelled, returned or
    // refunded one is off the delivery path, so its pay_link is empty.
    const bool owed = o.pay == "online" && !o.paid && isDeliveryStep(o.step);
    // The code is given out only while the order is on its way, and is null before and after.
    return {{"order_no", o.orderNo},
            {"step", o.step},
            {"status", stepLabel(o.step)},
            {"at", o.placedAt},
            {"times", o.times},
            {"code", o.step == "on_the_way" && !o.code.empty() ? json(o.code) : json(nullptr)},
            {"rider", rider},
            {"courier", courier},
            {"pay_link", owed ? "/shop/order/" + o.orderNo + "/pay" : std::string()},
            {"count", items.size()},
            {"items", items},
            {"shipping", rupees(o.shipping)},
            {"discount", rupees(o.discount)},
            {"total", rupees(o.total)},
            {"paid", o.paid},
            {"pay", o.pay},
            {"returns", returns},
            {"address", o.address},
            {"pickup", o.pickup},
            {"can_cancel", cancel.can},
            {"cancel_now", cancel.now},
            {"cancel_requested", cancel.requested},
            {"can_return", returnTerms(db, o, nowUnix()).eligible}};
}

void listOrders(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const Account a = requireAccount(ctx, req);
    // Must come before the query, which reads the step straight from the table.
    catchUpAccount(ctx, a.id);
    // The subqueries fetch the first item's name and the number of lines, so the items need not be
    // loaded for each order. An order without items gives an empty name and 0. The id settles the
    // sequence of orders placed at the same time.
    SQLite::Statement q(ctx.db.conn(),
                        "SELECT o.order_no, o.total, o.step, o.placed_at, "
                        "COALESCE((SELECT name FROM order_items i WHERE i.order_id=o.id ORDER BY position LIMIT 1),''), "
                        "(SELECT COUNT(*) FROM order_items i WHERE i.order_id=o.id) "
                        "FROM orders o WHERE o.account_id=? ORDER BY o.placed_at DESC, o.id DESC");
    q.bind(1, a.id);
    json list = json::array();
    while (q.executeStep())
        list.push_back({{"order_no", q.getColumn(0).getString()},
                        {"total", rupees(q.getColumn(1).getInt64())},
                        {"step", q.getColumn(2).getString()},
                        {"at", q.getColumn(3).getString()},
                        {"first", q.getColumn(4).getString()},
                        {"count", q.getColumn(5).getInt64()}});
    sendJson(res, {{"orders", list}});
}

void getOrder(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const Account a = requireAccount(ctx, req);
    sendJson(res, {{"order", orderJson(ctx, requireOrder(ctx, a.id, orderNoOf(req)))}});
}

// Ends in one of two ways: an order still placed is cancelled at once and its effects are undone,
// while a later one only records a request for the store. The "cancelled" member of the answer
// tells the app which it was.
void cancelOrder(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const Account a = requireAccount(ctx, req);
    const json body = parseBody(req);
    const std::string reason = trim(textMember(body, "reason", "The reason must be text."));
    if (textLength(reason) > 500) throw ApiError(422, "The reason is too long.");
    // Called before the transaction below because catching up may open a write transaction of its
    // own. Only the id is kept.
    const std::int64_t id = requireOrder(ctx, a.id, orderNoOf(req)).id;

    auto& db = ctx.db.conn();
    WriteTransaction tx(ctx.db);
    // Read again under the transaction, so the decision rests on the step as it is now. The order
    // may have been packed since requireOrder looked.
    Order o = *orderById(db, id);
    const CancelState c = cancelState(o);
    if (!c.can) throw ApiError(409, "This order can no longer be cancelled.");
    if (!c.now) {
        // Packed or on its way: the store decides. Asking twice keeps the first reason.
        SQLite::Statement ask(db, "UPDATE orders SET cancel_requested=1, cancel_reason=? WHERE id=? AND cancel_requested=0");
        ask.bind(1, reason);
        ask.bind(2, o.id);
        ask.exec();
        // A request leaves step, stock, points and schedule as they are.
        tx.commit();
        return sendJson(res, {{"cancelled", false}});
    }
    // Added to the times already there, so the history keeps when the order was placed.
    o.times["cancelled"] = isoTime(nowUnix());
    SQLite::Statement up(db, "UPDATE orders SET step='cancelled', times=?, cancel_reason=? WHERE id=?");
    up.bind(1, o.times.dump());
    up.bind(2, reason);
    up.bind(3, o.id);
    up.exec();
    // What the order took comes back: its stock and the loyalty points it earned.
    SQLite::Statement stock(db,
                            "UPDATE products SET stock=stock+(SELECT SUM((i.qty_milli+999)/1000) FROM order_items i "
                            "WHERE i.order_id=? AND i.product_id=products.id) WHERE stock IS NOT NULL AND id IN "
                            "(SELECT product_id FROM order_items WHERE order_id=?)");
    // Each line is rounded up to whole units before summing: 1500 thousandths give (1500 + 999) /
    // 1000 = 2. The sum covers several lines of one product, such as different variants. Products
    // whose stock is NULL are not counted and stay that way.
    stock.bind(1, o.id);
    stock.bind(2, o.id);
    stock.exec();
    SQLite::Statement pts(db, "UPDATE accounts SET points=MAX(0, points-?) WHERE id=?");
    // The total is in paise, so this is one point for each full 100 rupees: 259900 / 10000 = 25.
    // MAX keeps the balance from going below 0 when points were already spent.
    pts.bind(1, o.total / 10000);
    pts.bind(2, a.id);
    pts.exec();
    // A cancelled order has no next step, so leaving it listed would only make every catch-up read
    // it again.
    SQLite::Statement unschedule(db, "DELETE FROM order_schedule WHERE order_id=?");
    unschedule.bind(1, o.id);
    unschedule.exec();
    tx.commit();
    // Done after the commit, so that a catalog rebuilt from here on reads the new stock.
    ctx.catalog.invalidate();  // stock changed
    sendJson(res, {{"cancelled", true}});
}

// Puts what can still be bought into the cart and skips the rest without an error, as long as at
// least one line goes in.
void reorder(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const Account a = requireAccount(ctx, req);
    parseBody(req);
    const std::int64_t id = requireOrder(ctx, a.id, orderNoOf(req)).id;

    auto& db = ctx.db.conn();
    WriteTransaction tx(ctx.db);
    // The join drops products that are gone or belong to another store than the account's. Each
    // row also brings the stock, whether the variant still exists, how many variants there are now
    // and what the cart already holds.
    SQLite::Statement q(db,
                        "SELECT i.product_id, i.variant_id, i.qty_milli, p.stock, "
                        "i.variant_id=0 OR EXISTS(SELECT 1 FROM variants v WHERE v.id=i.variant_id AND v.product_id=p.id), "
                        "(SELECT COUNT(*) FROM variants v WHERE v.product_id=p.id), "
                        "COALESCE((SELECT c.qty_milli FROM cart_lines c WHERE c.account_id=? AND c.product_id=p.id "
                        "AND c.variant_id=i.variant_id),0) "
                        "FROM order_items i JOIN products p ON p.id=i.product_id AND p.store_id=? "
                        "WHERE i.order_id=? ORDER BY i.position");
    q.bind(1, a.id);
    q.bind(2, a.storeId);
    q.bind(3, id);
    int added = 0;
    while (q.executeStep()) {
        const auto variantId = q.getColumn(1).getInt64();
        const bool variantKept = q.getColumn(4).getInt() != 0;
        // The order was for a product without variants, which has gained some since, so the old
        // line no longer says which one is meant.
        const bool needsVariant = variantId == 0 && q.getColumn(5).getInt64() > 0;
        if (!variantKept || needsVariant) continue;  // the product changed since; the shopper chooses again
        const auto had = q.getColumn(6).getInt64();
        // The cart's amount plus the order's, held to 999 units and then to the stock unless that
        // is NULL. With 2000 in the cart, 3000 ordered and a stock of 4, want goes from 5000 to
        // 4000.
        std::int64_t want = std::min<std::int64_t>(had + q.getColumn(2).getInt64(), 999000);
        if (!q.getColumn(3).isNull()) want = std::min(want, q.getColumn(3).getInt64() * 1000);
        // Nothing can be added, for instance because the cart already holds all the stock. A cart
        // line above the stock is left alone, not lowered.
        if (want <= had) continue;
        // want already includes what was in the cart, so the conflict clause replaces the amount;
        // adding would count it twice. An existing line keeps its added_at.
        SQLite::Statement up(db,
                             "INSERT INTO cart_lines(account_id,product_id,variant_id,qty_milli,added_at) VALUES(?,?,?,?,?) "
                             "ON CONFLICT(account_id,product_id,variant_id) DO UPDATE SET qty_milli=excluded.qty_milli");
        up.bind(1, a.id);
        up.bind(2, q.getColumn(0).getInt64());
        up.bind(3, variantId);
        up.bind(4, want);
        up.bind(5, nowUnix());
        up.exec();
        ++added;
    }
    q.reset();
    // Also reached when the lines were skipped over their variants or the cart was already full.
    // No cart line has been written at this point.
    if (added == 0) throw ApiError(409, "None of the items of this order are in stock now.");
    // Built before the commit, so the answer shows the cart as this request left it.
    auto cart = cartJson(loadCart(db, a.id));
    tx.commit();
    // Counts order lines, not units: three pieces from one line read "1 item".
    sendJson(res, {{"added", std::to_string(added) + (added == 1 ? " item" : " items")}, {"cart", cart}});
}

}  // namespace

// The patterns admit 1 to 32 letters, digits and hyphens as an order number, so a path with
// anything else does not reach these handlers. The group in brackets is what orderNoOf reads.
void registerOrderRoutes(httplib::Server& svr, Context& ctx) {
    auto bind = [&ctx](Handler fn) { return withContext(ctx, fn); };
    svr.Get("/api/v1/shop/orders", bind(listOrders));
    svr.Get(R"(/api/v1/shop/orders/([A-Za-z0-9-]{1,32}))", bind(getOrder));
    svr.Post(R"(/api/v1/shop/orders/([A-Za-z0-9-]{1,32})/cancel)", bind(cancelOrder));
    svr.Post(R"(/api/v1/shop/orders/([A-Za-z0-9-]{1,32})/reorder)", bind(reorder));
}

}  // namespace talvor
