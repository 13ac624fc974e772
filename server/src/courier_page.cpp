// The courier's own tracking page, where the app's courier link leads: progress only, nothing
// about the shopper, found by a tracking number too long to guess.
#include "order_state.h"
#include "routes.h"

namespace talvor {
namespace {

void courierPage(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    auto& db = ctx.db.conn();
    // The tracking number alone selects the parcel, without a store or an account.
    SQLite::Statement q(db, "SELECT order_id,name FROM order_delivery WHERE kind='courier' AND tracking=?");
    q.bind(1, req.matches[1].str());
    std::string body;
    if (q.executeStep()) {
        const std::int64_t orderId = q.getColumn(0).getInt64();
        const std::string courier = q.getColumn(1).getString();
        // Both columns are copied out first, because reset() gives up the row. The order is then
        // brought up to date before it is loaded, so the page shows its present step and not the
        // one last saved.
        q.reset();
        catchUpOrder(ctx, orderId);
        const Order o = *orderById(db, orderId);
        res.status = 200;
        // The courier's name comes from the database and lands in HTML, so it is escaped like
        // every other value here.
        body = "<h1>" + htmlEscape(courier) + "</h1><p>Tracking number " + htmlEscape(req.matches[1].str()) +
               "</p><p><b>" + htmlEscape(stepLabel(o.step)) + "</b></p><table>";
        // Rows follow this fixed order, whatever the order of the stored times. A step whose time
        // is missing or not text gets no row, so a parcel that is only packed shows at most two.
        for (const char* step : {"placed", "packed", "on_the_way", "delivered"}) {
            auto it = o.times.find(step);
            if (it != o.times.end() && it->is_string())
                body += "<tr><td>" + htmlEscape(stepLabel(step)) + "</td><td>" + htmlEscape(it->get<std::string>()) +
                        " (UTC)</td></tr>";
        }
        body += "</table>";
    } else {
        res.status = 404;
        body = "<h1>Not found</h1><p>No parcel has this tracking number.</p>";
    }
    // Set for the found and the not-found page alike. The policy allows just the inline style
    // block below, and no-store keeps an outdated step from being shown out of a cache.
    res.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; base-uri 'none'");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Cache-Control", "no-store");
    res.set_content("<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Parcel tracking</title>"
                    "<style>body{font-family:Arial,sans-serif;max-width:560px;margin:24px auto;padding:0 16px}"
                    "td{padding:4px 12px 4px 0}</style></head><body>" +
                        body + "</body></html>",
                    "text/html; charset=utf-8");
}

}  // namespace

void registerCourierPage(httplib::Server& svr, Context& ctx) {
    // Only SWP followed by exactly ten digits reaches the handler.
    svr.Get(R"(/courier/(SWP[0-9]{10}))", withContext(ctx, courierPage));
}

}  // namespace talvor
