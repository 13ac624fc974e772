// The signed-in account's recurring plans: list, cancel and renew. Renewing never takes money here:
// a plan without auto-pay is paid on the store's web checkout.
#include <algorithm>
#include <charconv>

#include "calendar.h"
#include "routes.h"
#include "subscriptions.h"

namespace talvor {
namespace {

const char* const kColumns = "id,plan,price,cycle,status,auto,renew_in";

// Long enough to open the link and pay, short enough that a checkout opened much later for a cart
// does not offer a renewal the shopper has forgotten about.
constexpr std::int64_t kPendingSeconds = 60 * 60;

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
    if (!s["auto"].get<bool>()) {
        WriteTransaction tx(ctx.db);
        SQLite::Statement ins(ctx.db.conn(),
                              "INSERT OR REPLACE INTO pending_renewals(account_id,subscription_id,expires_at) VALUES(?,?,?)");
        ins.bind(1, a.id);
        ins.bind(2, s["id"].get<std::int64_t>());
        ins.bind(3, nowUnix() + kPendingSeconds);
        ins.exec();
        tx.commit();
    }
    sendJson(res, {{"ok", true}, {"auto", s["auto"]}, {"subscription", s}});
}

}  // namespace

std::optional<Plan> pendingRenewal(SQLite::Database& db, std::int64_t accountId) {
    SQLite::Statement q(db,
                        "SELECT s.id,s.plan,s.price,s.cycle,s.status,COALESCE(s.renew_in,0) FROM pending_renewals p "
                        "JOIN subscriptions s ON s.id=p.subscription_id AND s.account_id=p.account_id "
                        "WHERE p.account_id=? AND p.expires_at>? AND s.status<>'cancelled'");
    q.bind(1, accountId);
    q.bind(2, nowUnix());
    if (!q.executeStep()) return std::nullopt;
    Plan p;
    p.id = q.getColumn(0).getInt64();
    p.name = q.getColumn(1).getString();
    p.price = q.getColumn(2).getInt64();
    p.cycle = q.getColumn(3).getString();
    p.status = q.getColumn(4).getString();
    p.renewIn = q.getColumn(5).getInt();
    // A running plan gets one more cycle after its renewal day; a lapsed one starts a new cycle today.
    p.renewedIn = oneCycleOn(std::max(p.renewIn, 0), p.cycle);
    return p;
}

std::optional<Plan> completeRenewal(Context& ctx, std::int64_t accountId, std::int64_t subscriptionId) {
    auto& db = ctx.db.conn();
    WriteTransaction tx(ctx.db);
    auto p = pendingRenewal(db, accountId);
    if (!p || p->id != subscriptionId) return std::nullopt;
    SQLite::Statement up(db, "UPDATE subscriptions SET status='active', renew_in=? WHERE id=?");
    up.bind(1, p->renewedIn);
    up.bind(2, p->id);
    up.exec();
    // Paid once: sending the form again finds nothing waiting.
    SQLite::Statement done(db, "DELETE FROM pending_renewals WHERE account_id=?");
    done.bind(1, accountId);
    done.exec();
    tx.commit();
    p->status = "active";
    p->renewIn = p->renewedIn;
    return p;
}

void registerSubscriptionRoutes(httplib::Server& svr, Context& ctx) {
    svr.Get("/api/v1/shop/subscriptions", withContext(ctx, list));
    svr.Post(R"(/api/v1/shop/subscriptions/(\d{1,15})/cancel)", withContext(ctx, cancel));
    svr.Post(R"(/api/v1/shop/subscriptions/(\d{1,15})/renew)", withContext(ctx, renew));
}

}  // namespace talvor
