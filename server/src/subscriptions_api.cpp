// The signed-in account's recurring plans: list, cancel and renew. Renewing never takes money here:
// a plan without auto-pay is paid on the store's web checkout.
#include <charconv>

#include "calendar.h"
#include "routes.h"

namespace talvor {
namespace {

const char* const kColumns = "id,plan,price,cycle,status,auto,renew_in";

json subscriptionJson(SQLite::Statement& q) {
    json s = {{"id", q.getColumn(0).getInt64()},
              {"plan", q.getColumn(1).getString()},
              {"price", rupees(q.getColumn(2).getInt64())},
              {"cycle", q.getColumn(3).getString()},
              {"status", q.getColumn(4).getString()},
              {"auto", q.getColumn(5).getInt() != 0}};
    if (!q.getColumn(6).isNull()) s["renew"] = dateFromToday(q.getColumn(6).getInt());
    return s;
}

// The account's own subscription from the path; another account's id is as unknown as a missing one.
json ownSubscription(SQLite::Database& db, const Account& a, const httplib::Request& req) {
    const std::string& text = req.matches[1].str();
    std::int64_t id = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (ec != std::errc() || p != text.data() + text.size()) throw ApiError(404, "Subscription not found.");
    SQLite::Statement q(db, std::string("SELECT ") + kColumns + " FROM subscriptions WHERE id=? AND account_id=?");
    q.bind(1, id);
    q.bind(2, a.id);
    if (!q.executeStep()) throw ApiError(404, "Subscription not found.");
    return subscriptionJson(q);
}

void list(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const Account a = requireAccount(ctx, req);
    SQLite::Statement q(ctx.db.conn(),
                        std::string("SELECT ") + kColumns + " FROM subscriptions WHERE account_id=? ORDER BY id");
    q.bind(1, a.id);
    json out = json::array();
    while (q.executeStep()) out.push_back(subscriptionJson(q));
    sendJson(res, {{"subscriptions", out}});
}

void cancel(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const Account a = requireAccount(ctx, req);
    auto& db = ctx.db.conn();
    WriteTransaction tx(ctx.db);
    json s = ownSubscription(db, a, req);
    SQLite::Statement up(db, "UPDATE subscriptions SET status='cancelled', auto=0 WHERE id=?");
    up.bind(1, s["id"].get<std::int64_t>());
    up.exec();
    tx.commit();
    s["status"] = "cancelled";
    s["auto"] = false;
    sendJson(res, {{"ok", true}, {"subscription", s}});
}

void renew(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const Account a = requireAccount(ctx, req);
    const json s = ownSubscription(ctx.db.conn(), a, req);
    if (s["status"] == "cancelled") throw ApiError(409, "A cancelled subscription cannot be renewed.");
    // With auto-pay the plan renews by itself; otherwise the app sends the shopper to the web checkout.
    sendJson(res, {{"ok", true}, {"auto", s["auto"]}, {"subscription", s}});
}

}  // namespace

void registerSubscriptionRoutes(httplib::Server& svr, Context& ctx) {
    svr.Get("/api/v1/shop/subscriptions", withContext(ctx, list));
    svr.Post(R"(/api/v1/shop/subscriptions/(\d{1,15})/cancel)", withContext(ctx, cancel));
    svr.Post(R"(/api/v1/shop/subscriptions/(\d{1,15})/renew)", withContext(ctx, renew));
}

}  // namespace talvor
