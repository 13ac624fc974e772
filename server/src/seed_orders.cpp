/*
 * Gives one demo account nine more orders, expanding a table of cases into order rows with their
 * lines, returns and delivery details. The account, its products and its first three orders must
 * already exist, because the numbering continues from them and any of them on the way gets a rider
 * first. Step times are derived from how long ago an order was placed, so its age and step have to
 * fit together. No transaction is opened here; the rows become part of the caller's.
 */
#include "seed_orders.h"

#include <algorithm>

#include <httplib.h>

#include <nlohmann/json.hpp>

#include "security.h"
#include "store_db.h"

namespace talvor {
namespace {

// One return on an order. Each pair in lines names an order line by its position, 0 to 2, and a
// quantity that should stay within the two pieces bought at position 0 or the one at the others.
// The condition applies to all lines of the return.
struct ReturnSeed {
    const char* status;
    const char* pickup;
    std::vector<std::pair<int, int>> lines;  // item position, quantity
    const char* condition;
    const char* reason;
};

// One order case. The defaults let short entries leave out the later flags. placedMinutesAgo must
// be large enough for the times that timesOf adds for the step, or they would lie in the future.
struct OrderSeed {
    const char* step;
    std::int64_t placedMinutesAgo;
    const char* pay;
    bool paid;
    bool pickup = false;
    bool cancelAsked = false;
    bool courier = false;
    std::vector<ReturnSeed> returns = {};
};

// Each demo account gets one of each: every step, every return status, pick-up, cash on delivery,
// an unpaid prepaid order, a pending cancellation and a courier.
const std::vector<OrderSeed> kOrders = {
    {"delivered", 92 * 60, "online", true, false, false, false,
     {{"approved", "assigned", {{0, 1}}, "damaged", "The pack was torn when it arrived."},
      {"requested", "", {{1, 1}}, "opened", "Not what I expected."}}},
    {"delivered", (5 * 24 + 44) * 60, "cod", true, false, false, false,
     {{"item_received", "picked", {{0, 1}}, "good", "Ordered one too many."},
      {"rejected", "", {{1, 1}}, "opened", "Changed my mind."}}},
    {"returned", 20 * 24 * 60, "cod", true, false, false, false,
     {{"refund_initiated", "picked", {{0, 2}, {1, 1}, {2, 1}}, "good", "Delivered to the wrong address."}}},
    {"refunded", 25 * 24 * 60, "online", true, false, false, false,
     {{"closed", "picked", {{0, 2}, {1, 1}, {2, 1}}, "damaged", "Arrived damaged."}}},
    {"cancelled", 8 * 24 * 60, "cod", false},
    {"packed", 3 * 60, "cod", false, true},
    {"placed", 20, "online", false},
    {"packed", 6 * 60, "cod", false, false, true},
    {"on_the_way", 30 * 60, "online", true, false, false, true},
};

std::string at(std::int64_t t) { return isoTime(t); }

// Builds the map of step names to times, returning as soon as the order's own step is reached, so
// an order carries the steps it went through. The order on the way was placed 30 hours ago, which
// puts packing 27 hours back and departure 10 hours back.
nlohmann::json timesOf(const OrderSeed& o, std::int64_t placed) {
    nlohmann::json t = {{"placed", at(placed)}};
    const std::string step = o.step;
    if (step == "placed") return t;
    // Cancelled an hour after it was placed, so it has no packing time.
    if (step == "cancelled") {
        t["cancelled"] = at(placed + 3600);
        return t;
    }
    // Pick-up orders have no time on the road and use shorter gaps. The one in the table was
    // placed 3 hours ago and packed 1 hour ago.
    if (o.pickup) {
        t["packed"] = at(placed + 2 * 3600);
        if (step == "delivered") t["delivered"] = at(placed + 6 * 3600);
        return t;
    }
    t["packed"] = at(placed + 3 * 3600);
    if (step == "packed") return t;
    t["on_the_way"] = at(placed + 20 * 3600);
    if (step == "on_the_way") return t;
    t["delivered"] = at(placed + 44 * 3600);
    // A refunded order was returned first, so it gets both times: 3 and 5 days after delivery.
    if (step == "returned" || step == "refunded") t["returned"] = at(placed + 44 * 3600 + 3 * 86400);
    if (step == "refunded") t["refunded"] = at(placed + 44 * 3600 + 5 * 86400);
    return t;
}

void insertRider(SQLite::Database& db, std::int64_t orderId, const std::string& address, std::int64_t now) {
    SQLite::Statement ins(db,
                          "INSERT INTO order_delivery(order_id,kind,name,phone,map,seen_at,tracking,url) "
                          "VALUES(?,'rider','Ravi Kumar','9000011111',?,?,'','')");
    ins.bind(1, orderId);
    // The helper encodes the address, so its commas and spaces are valid in the link.
    ins.bind(2, httplib::append_query_params("https://www.openstreetmap.org/search", {{"query", address}}));
    ins.bind(3, at(now - 600));
    ins.exec();
}

}  // namespace

void seedDemoOrders(SQLite::Database& db, const DemoOrderBase& base, const std::vector<std::int64_t>& productIds,
                    std::int64_t now) {
    {
        // Runs before the loop adds its own order on the way. That one gets a courier row instead,
        // and would have a rider as well if this came later.
        SQLite::Statement riding(db, "SELECT id FROM orders WHERE account_id=? AND step='on_the_way'");
        riding.bind(1, base.accountId);
        while (riding.executeStep()) insertRider(db, riding.getColumn(0).getInt64(), base.address, now);
    }
    // The caller has used numbers 1 to 3, so these run from 100004 to 100012. The value also
    // drives the product choice and the coupon below.
    int orderNo = 3;
    for (const auto& o : kOrders) {
        ++orderNo;
        const std::string number = base.orderPrefix + std::to_string(100000 + orderNo);
        const std::int64_t placed = now - 60 * o.placedMinutesAgo;
        SQLite::Statement io(db,
                             "INSERT INTO orders(store_id,account_id,order_no,step,times,placed_at,pay,paid,address,"
                             "pickup,shipping,discount,total,code,cancel_requested,cancel_reason) "
                             "VALUES(?,?,?,?,?,?,?,?,?,?,0,0,0,?,?,?)");
        io.bind(1, base.storeId);
        io.bind(2, base.accountId);
        io.bind(3, number);
        io.bind(4, o.step);
        // Stored as JSON text, like the times of the caller's orders.
        io.bind(5, timesOf(o, placed).dump());
        io.bind(6, at(placed));
        io.bind(7, o.pay);
        io.bind(8, o.paid ? 1 : 0);
        io.bind(9, o.pickup ? base.storeAddress : base.address);
        io.bind(10, o.pickup ? 1 : 0);
        // Apart from the courier order, codes come from libsodium and not from the seeded
        // generator, so they differ between installs.
        io.bind(11, o.courier ? std::string("5391") : randomDigits(4));
        io.bind(12, o.cancelAsked ? 1 : 0);
        io.bind(13, o.cancelAsked ? "Ordered by mistake." : "");
        io.exec();
        // Read before the lines are inserted, since those change the connection's last row id.
        const std::int64_t orderId = db.getLastInsertRowid();

        std::int64_t sum = 0;
        for (int k = 0; k < 3; ++k) {
            // The caller's formula, continued: order 4 computes 84, 91 and 98, and order 12 ends
            // at 266. The remainder keeps them inside the list, which must not be empty.
            const auto pid = productIds[(static_cast<size_t>(orderNo) * 3 + k) * 7 % productIds.size()];
            SQLite::Statement pq(db,
                                 "SELECT p.name, COALESCE(v.id,0), COALESCE(v.name,''), COALESCE(v.price,p.price), "
                                 "COALESCE(v.mrp,p.mrp) FROM products p LEFT JOIN variants v "
                                 "ON v.product_id=p.id AND v.position=0 WHERE p.id=?");
            pq.bind(1, pid);
            pq.executeStep();
            std::string name = pq.getColumn(0).getString();
            const std::string vname = pq.getColumn(2).getString();
            if (!vname.empty()) name += " (" + vname + ")";
            const std::int64_t price = pq.getColumn(3).getInt64();
            // The quantities in kOrders rely on this: returning 2, 1 and 1 sends back the whole
            // order.
            const int qty = k == 0 ? 2 : 1;
            SQLite::Statement ii(db,
                                 "INSERT INTO order_items(order_id,position,product_id,variant_id,name,qty_milli,price,"
                                 "mrp,total) VALUES(?,?,?,?,?,?,?,?,?)");
            ii.bind(1, orderId);
            ii.bind(2, k);
            ii.bind(3, pid);
            ii.bind(4, pq.getColumn(1).getInt64());
            ii.bind(5, name);
            ii.bind(6, qty * 1000);
            ii.bind(7, price);
            ii.bind(8, pq.getColumn(4).getInt64());
            ii.bind(9, price * qty);
            ii.exec();
            sum += price * qty;
        }
        // The condition covers both cases: a pick-up order ships free whatever its sum, and others
        // do from the limit upwards.
        const std::int64_t shipping = o.pickup || sum >= base.freeAbove ? 0 : base.deliveryFee;
        // The first order had a coupon, so the app's discount row has something to show.
        const std::int64_t discount = orderNo == 4 ? std::min<std::int64_t>(5000, sum / 10) : 0;
        SQLite::Statement ut(db, "UPDATE orders SET shipping=?, discount=?, total=? WHERE id=?");
        ut.bind(1, shipping);
        ut.bind(2, discount);
        // With a sum of 42000 and a fee of 3000, order 4 gets 4200 off and totals 40800. From a
        // sum of 50000 the discount stays at 5000.
        ut.bind(3, sum + shipping - discount);
        ut.bind(4, orderId);
        ut.exec();

        if (o.courier) {
            // The same number goes into the tracking column and the link, so the two must stay
            // equal.
            const std::string tracking = "SWP" + randomDigits(10);
            SQLite::Statement ic(db,
                                 "INSERT INTO order_delivery(order_id,kind,name,phone,map,seen_at,tracking,url) "
                                 "VALUES(?,'courier','Swift Parcel','','',NULL,?,?)");
            ic.bind(1, orderId);
            ic.bind(2, tracking);
            ic.bind(3, "/courier/" + tracking);
            ic.exec();
        }
        int returnNo = 0;
        for (const auto& r : o.returns) {
            SQLite::Statement ir(db,
                                 "INSERT INTO returns(order_id,return_no,status,pickup,reason,created_at) "
                                 "VALUES(?,?,?,?,?,?)");
            ir.bind(1, orderId);
            // Raises returnNo before the date below uses it. The first return of order 100004 ends
            // in "100004-R1", after the store's prefix.
            ir.bind(2, number + "-R" + std::to_string(++returnNo));
            ir.bind(3, r.status);
            ir.bind(4, r.pickup);
            ir.bind(5, r.reason);
            // Counted from delivery, 44 hours after the order as in timesOf: the first return
            // follows 12 hours later and the second 24. For the order placed 92 hours ago that is
            // 36 and 24 hours back.
            ir.bind(6, at(placed + 44 * 3600 + 86400 * returnNo / 2));
            ir.exec();
            const std::int64_t returnId = db.getLastInsertRowid();
            int pos = 0;
            for (const auto& [item, qty] : r.lines) {
                SQLite::Statement il(db,
                                     "INSERT INTO return_lines(return_id,position,item_position,qty,condition) "
                                     "VALUES(?,?,?,?,?)");
                il.bind(1, returnId);
                il.bind(2, pos++);
                // Refers to the position column of order_items, not to a row id.
                il.bind(3, item);
                // A plain count of pieces, unlike the thousandths in order_items.
                il.bind(4, qty);
                il.bind(5, r.condition);
                il.exec();
            }
        }
    }
}

}  // namespace talvor
