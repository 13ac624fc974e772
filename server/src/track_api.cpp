// Tracking an order by its number and delivery phone, without signing in.
#include <cctype>

#include "order_state.h"
#include "rate_limit.h"
#include "routes.h"

namespace talvor {
namespace {

// Requests per client address and minute: plenty for a person, too few to try out order numbers.
RateLimit limit(10, 60);

void track(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    if (!limit.allow(req.remote_addr))
        throw ApiError(429, "Too many tracking requests. Please wait a minute and try again.");
    const Store s = storeFromQuery(ctx, req);
    const json body = parseBody(req);
    std::string orderNo = trim(textMember(body, "order_no", "The order number must be text."));
    const std::string phone = trim(textMember(body, "phone", "The phone number must be text."));
    if (orderNo.empty() || phone.empty()) throw ApiError(422, "Enter the order number and the delivery phone.");
    for (auto& c : orderNo) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    auto& db = ctx.db.conn();
    SQLite::Statement q(db,
                        "SELECT o.id, a.phone FROM orders o JOIN accounts a ON a.id=o.account_id "
                        "WHERE o.store_id=? AND o.order_no=?");
    q.bind(1, s.id);
    q.bind(2, orderNo);
    const bool found = q.executeStep();
    const std::string given = normaliseMobile(phone);
    // One answer for a wrong number and a wrong phone, so numbers cannot be tried out.
    if (!found || given.empty() || given != q.getColumn(1).getString())
        throw ApiError(404, "No order matches this number and phone.");
    const std::int64_t id = q.getColumn(0).getInt64();
    q.reset();

    catchUpOrder(ctx, id);
    const Order o = *orderById(db, id);
    SQLite::Statement n(db, "SELECT COUNT(*) FROM order_items WHERE order_id=?");
    n.bind(1, id);
    n.executeStep();
    // Only progress: no address, items or delivery code for someone who is not signed in.
    sendJson(res, {{"order",
                    {{"order_no", o.orderNo},
                     {"total", rupees(o.total)},
                     {"step", o.step},
                     {"status", stepLabel(o.step)},
                     {"times", o.times},
                     {"at", o.placedAt},
                     {"count", n.getColumn(0).getInt64()}}}});
}

}  // namespace

void registerTrackRoutes(httplib::Server& svr, Context& ctx) {
    svr.Post("/api/v1/shop/track", withContext(ctx, track));
}

}  // namespace talvor
