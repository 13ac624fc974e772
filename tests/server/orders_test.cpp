// Orders of an account: the list, one order with what it offers, cancel, buy again, tracking,
// steps taken by themselves or by the advance command, and the invoice and payment pages.
#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <set>

#include "server_process.h"

using namespace talvor::test;

namespace {

// Checks orders from three sides: the JSON API, the store's web pages and the advance command run
// on the server's data folder. The usual path is addToCart through the API, checkout on the web
// site with a cookie won from a signed link, then order to read the result back. Other tests use
// the seeded AF orders, whose states are fixed in the expectations. SetUp signs api in to the
// grocery account; guests and other accounts get an Api of their own. between cuts tokens and
// order numbers out of replies, giving an empty string when its first mark is missing.
std::string between(const std::string& s, const std::string& a, const std::string& b) {
    auto i = s.find(a);
    if (i == std::string::npos) return {};
    i += a.size();
    return s.substr(i, s.find(b, i) - i);
}

// Formats in UTC, so the result does not depend on the machine's time zone: 0 gives
// 1970-01-01T00:00:00Z. That is 20 characters, well within the buffer.
std::string isoTime(std::int64_t unix) {
    const std::time_t t = static_cast<std::time_t>(unix);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

class Orders : public ::testing::Test {
protected:
    // The arguments come in through the constructor so that a derived fixture can start the same
    // server with other settings. The default value also gives TEST_F the constructor without
    // arguments that it needs.
    explicit Orders(std::vector<std::string> args = {"--order-steps", "0"}) : server(std::move(args)) {}

    ServerProcess server;
    Api api{server};
    // Keeps no cookies of its own. Each request names its session in a Cookie header, so this one
    // client can act for different accounts.
    httplib::Client browser{server.url()};

    void SetUp() override { api.signIn(kGrocery, kGroceryLogin); }

    json order(const std::string& no) {
        auto r = api.get("/api/v1/shop/orders/" + no);
        // EXPECT, because ASSERT can only be used in functions returning void. After a bad status
        // the failure is recorded and the test goes on.
        EXPECT_EQ(r.status, 200) << no << r.raw;
        return r.body["order"];
    }
    // A plain product (no options) whose stock shows in this colour: green plenty, orange few.
    json product(const char* colour) {
        for (int page = 1; page <= 9; ++page) {
            const json list =
                api.get("/api/v1/shop/products", {{"store", kGrocery}, {"page", std::to_string(page)}}).body["products"];
            for (auto& p : list)
                if (p["options"] == 0 && p["stock"]["colour"] == colour) return p;
        }
        // Gives json null when nine pages hold no match, which a test can catch with is_null
        // before using the product.
        return {};
    }
    std::string stockLabel(const json& p) {
        // Fetches the product afresh, since p still holds the stock as it was when it was listed.
        return api.get("/api/v1/shop/product/" + std::to_string(p["id"].get<long long>()), {{"store", kGrocery}})
            .body["product"]["stock"]["label"];
    }
    // Opens a store page through a signed link like the app does; returns the session cookie.
    std::string enter(Api& as, const std::string& to) {
        auto link = as.post("/api/v1/shop/web-link", {{"to", to}});
        EXPECT_EQ(link.status, 200) << link.raw;
        // The link is a full address and browser already knows the host, so the server's part is
        // cut off. Redirects are not followed by default, which leaves the 303 and its Set-Cookie
        // header readable here.
        auto r = browser.Get(link.body["url"].get<std::string>().substr(server.url().size()));
        EXPECT_EQ(r->status, 303);
        const std::string c = r->get_header_value("Set-Cookie");
        // Keeps just the name and value: "sid=abc; Path=/" becomes "sid=abc", the form a Cookie
        // header takes.
        return c.substr(0, c.find(';'));
    }
    // Checks the cart out on the store's web site; returns the new order number.
    std::string checkout(const std::string& address = "pickup") {
        const std::string cookie = enter(api, "/shop/checkout");
        // The form's token has to be read from the page under the same cookie that the post below
        // sends.
        const std::string csrf = between(browser.Get("/shop/checkout", {{"Cookie", cookie}})->body,
                                         "name=\"csrf\" value=\"", "\"");
        auto placed = browser.Post("/shop/checkout", {{"Cookie", cookie}},
                                   httplib::Params{{"csrf", csrf}, {"address", address}, {"pay", "cod"}});
        EXPECT_EQ(placed->status, 303) << placed->body;
        // With the added "?", both "/shop/order/AF100013" and "/shop/order/AF100013?new=1" give
        // AF100013.
        return between(placed->get_header_value("Location") + "?", "/shop/order/", "?");
    }
    void addToCart(const json& p, int qty) {
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_EQ(api.post("/api/v1/shop/cart", {{"product_id", p["id"]}, {"qty", qty}}).status, 200);
    }
};

TEST_F(Orders, ListIsNewestFirstWithSummaries) {
    auto r = api.get("/api/v1/shop/orders");
    ASSERT_EQ(r.status, 200) << r.raw;
    const json& orders = r.body["orders"];
    ASSERT_EQ(orders.size(), 12u);
    std::set<std::string> steps;
    for (size_t i = 0; i < orders.size(); ++i) {
        const json& o = orders[i];
        EXPECT_TRUE(o["order_no"].get<std::string>().starts_with("AF")) << o;
        EXPECT_TRUE(o["total"].is_number()) << o;
        EXPECT_FALSE(o["first"].get<std::string>().empty()) << o;
        EXPECT_EQ(o["count"], 3) << o;
        if (i > 0) {
            // Compares the times as text, which agrees with time order while they share one
            // year-first format. Equal times are allowed.
            EXPECT_GE(orders[i - 1]["at"].get<std::string>(), o["at"].get<std::string>());
        }
        steps.insert(o["step"]);
    }
    // Set equality works both ways: each of the seven steps occurs among the twelve orders, and no
    // other step does.
    EXPECT_EQ(steps, (std::set<std::string>{"placed", "packed", "on_the_way", "delivered", "cancelled", "returned",
                                            "refunded"}));
    EXPECT_EQ(orders[0]["order_no"], "AF100010");  // placed twenty minutes before the seed

    Api anonymous(server);
    EXPECT_EQ(anonymous.get("/api/v1/shop/orders").status, 401);
}

TEST_F(Orders, OfferedActionsFollowTheOrdersState) {
    // canCancel with cancelNow false means that cancelling only sends the store a request.
    // cancelRequested says such a request is already waiting, and AF100011 shows that can_cancel
    // stays true meanwhile. owes decides whether a payment link is expected.
    struct Case {
        const char* no;
        const char* step;
        bool canCancel, cancelNow, cancelRequested, canReturn;
        const char* code;     // "" when none is shown
        const char* carrier;  // "rider", "courier" or ""
        bool owes, pickup;
    };
    const Case cases[] = {
        {"AF100001", "delivered", false, false, false, false, "", "", false, false},  // past the return window
        {"AF100003", "on_the_way", true, false, false, false, "4827", "rider", false, false},
        {"AF100004", "delivered", false, false, false, true, "", "", false, false},
        {"AF100006", "returned", false, false, false, false, "", "", false, false},
        {"AF100007", "refunded", false, false, false, false, "", "", false, false},
        {"AF100008", "cancelled", false, false, false, false, "", "", false, false},
        {"AF100009", "packed", true, false, false, false, "", "", false, true},
        {"AF100010", "placed", true, true, false, false, "", "", true, false},
        {"AF100011", "packed", true, false, true, false, "", "", false, false},
        {"AF100012", "on_the_way", true, false, false, false, "5391", "courier", false, false},
    };
    std::set<std::string> returnStatuses;
    for (const auto& c : cases) {
        const json o = order(c.no);
        // Adds the order number to each failure reported in the rest of this pass.
        SCOPED_TRACE(c.no);
        EXPECT_EQ(o["order_no"], c.no);
        EXPECT_EQ(o["step"], c.step);
        EXPECT_EQ(o["can_cancel"], c.canCancel);
        EXPECT_EQ(o["cancel_now"], c.cancelNow);
        EXPECT_EQ(o["cancel_requested"], c.cancelRequested);
        EXPECT_EQ(o["can_return"], c.canReturn);
        // Looks at the first character: "" expects a json null, "4827" expects that string. The
        // payment link differs, being an empty string when there is none.
        EXPECT_EQ(o["code"], *c.code ? json(c.code) : json(nullptr));
        EXPECT_EQ(o["rider"].is_object(), std::string(c.carrier) == "rider");
        EXPECT_EQ(o["courier"].is_object(), std::string(c.carrier) == "courier");
        EXPECT_EQ(o["pay_link"], c.owes ? "/shop/order/" + std::string(c.no) + "/pay" : "");
        EXPECT_EQ(o["pickup"], c.pickup);
        EXPECT_EQ(o["items"].size(), 3u);
        EXPECT_EQ(o["count"], 3);
        EXPECT_TRUE(o["times"].contains("placed"));
        // No single order has a return in every status, so they are gathered across the table and
        // AF100005 and compared once at the end.
        for (auto& r : o["returns"]) returnStatuses.insert(r["status"]);
    }
    // Kept in a variable because looping directly over a member of the temporary that order
    // returns would leave the loop reading a destroyed object.
    const json returns5 = order("AF100005")["returns"];
    for (auto& r : returns5) returnStatuses.insert(r["status"]);
    EXPECT_EQ(returnStatuses, (std::set<std::string>{"requested", "approved", "item_received", "refund_initiated",
                                                     "closed", "rejected"}));

    const json riding = order("AF100003");
    EXPECT_EQ(riding["rider"]["name"], "Ravi Kumar");
    EXPECT_TRUE(riding["rider"]["map"].get<std::string>().starts_with("https://"));
    const json courier = order("AF100012")["courier"];
    EXPECT_TRUE(courier["tracking"].get<std::string>().starts_with("SWP"));
    // The courier's page, where the app's link leads, shows progress and nothing about the shopper.
    const std::string url = courier["url"];
    // Has to hold before the server's address is cut off by length below.
    ASSERT_TRUE(url.starts_with(server.url() + "/courier/"));
    auto page = browser.Get(url.substr(server.url().size()));
    ASSERT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("On the way"), std::string::npos);
    EXPECT_EQ(page->body.find("Kothrud"), std::string::npos);
}

TEST_F(Orders, CancelAtOnceGivesStockBackOtherwiseAsksTheStore) {
    // A product with few left is chosen because its label changes when a single piece is sold,
    // which makes the stock movement visible from outside.
    const json few = product("orange");
    ASSERT_FALSE(few.is_null());
    const std::string before = stockLabel(few);
    addToCart(few, 1);
    const std::string no = checkout();
    EXPECT_NE(stockLabel(few), before);

    auto done = api.post("/api/v1/shop/orders/" + no + "/cancel", {{"reason", ""}});
    ASSERT_EQ(done.status, 200) << done.raw;
    EXPECT_EQ(done.body["cancelled"], true);
    const json o = order(no);
    EXPECT_EQ(o["step"], "cancelled");
    EXPECT_TRUE(o["times"].contains("cancelled"));
    EXPECT_EQ(o["can_cancel"], false);
    // The same label as before checkout: the cancelled piece is back in stock.
    EXPECT_EQ(stockLabel(few), before);

    // This order is already on its way, so the reply is a success with cancelled false: the step
    // stays and the request is noted on the order.
    auto asked = api.post("/api/v1/shop/orders/AF100012/cancel", {{"reason", "  Found it nearer home  "}});
    ASSERT_EQ(asked.status, 200) << asked.raw;
    EXPECT_EQ(asked.body["cancelled"], false);
    const json waiting = order("AF100012");
    EXPECT_EQ(waiting["step"], "on_the_way");
    EXPECT_EQ(waiting["cancel_requested"], true);

    // One order was cancelled just above, the other was delivered long ago; both are refused with
    // the same conflict.
    for (const std::string& late : {no, std::string("AF100001")}) {
        auto r = api.post("/api/v1/shop/orders/" + late + "/cancel", json::object());
        EXPECT_EQ(r.status, 409) << late;
        EXPECT_EQ(r.error(), "This order can no longer be cancelled.");
    }
    // AF100009 can still be cancelled, so the length of the reason is what gets this refused.
    auto tooLong = api.post("/api/v1/shop/orders/AF100009/cancel", {{"reason", std::string(501, 'x')}});
    EXPECT_EQ(tooLong.status, 422);
    EXPECT_EQ(tooLong.error(), "The reason is too long.");
}

TEST_F(Orders, BuyAgainAddsWhatIsStillInStock) {
    const json few = product("orange"), plenty = product("green");
    ASSERT_FALSE(few.is_null());
    ASSERT_FALSE(plenty.is_null());
    addToCart(few, few["stock"]["left"].get<int>());  // the whole stock
    const std::string soldOut = checkout();
    // The order's one product was bought out by the order itself, so there is nothing to add and
    // the reply is a conflict rather than an empty success.
    auto none = api.post("/api/v1/shop/orders/" + soldOut + "/reorder", json::object());
    EXPECT_EQ(none.status, 409);
    EXPECT_EQ(none.error(), "None of the items of this order are in stock now.");

    addToCart(plenty, 2);
    const std::string inStock = checkout();
    auto again = api.post("/api/v1/shop/orders/" + inStock + "/reorder", json::object());
    ASSERT_EQ(again.status, 200) << again.raw;
    // Counts products, not pieces: the order held two pieces of one product.
    EXPECT_EQ(again.body["added"], "1 item");
    EXPECT_EQ(api.post("/api/v1/shop/orders/" + inStock + "/reorder", json::object()).status, 200);
    const json lines = api.get("/api/v1/shop/cart").body["cart"]["lines"];
    // A single line also shows that checkout had emptied the cart and that the refused reorder put
    // nothing in.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["product"]["id"], plenty["id"]);
    // Two pieces from each of the two reorders, merged into one line: 2 + 2 = 4.
    EXPECT_EQ(lines[0]["qty"], 4);  // added to what the cart had
}

TEST_F(Orders, AnotherAccountsOrderIsNotFound) {
    Api other(server);
    other.signIn(kElectronics, kElectronicsLogin);
    // One number belongs to another account and one does not exist. Both must get the same reply,
    // so it does not reveal which numbers are in use.
    for (const std::string no : {"AF100001", "AF999999"}) {
        const std::string base = "/api/v1/shop/orders/" + no;
        std::vector<Reply> replies = {other.get(base), other.get(base + "/return"),
                                      other.post(base + "/cancel", json::object()),
                                      other.post(base + "/reorder", json::object())};
        for (const auto& r : replies) {
            EXPECT_EQ(r.status, 404) << no << r.raw;
            EXPECT_EQ(r.error(), "Order not found.");
            EXPECT_FALSE(r.body.contains("order"));
        }
    }
    const json theirs = other.get("/api/v1/shop/orders").body["orders"];
    for (auto& o : theirs)
        EXPECT_TRUE(o["order_no"].get<std::string>().starts_with("VB"));
    // Cancel and reorder were both posted for this order by the other account, so its state is
    // read again as the owner.
    EXPECT_EQ(order("AF100001")["step"], "delivered");  // nothing changed for its owner
}

TEST_F(Orders, TrackingAnswersAlikeForAnyWrongDetailAndIsRateLimited) {
    Api guest(server);
    const httplib::Params store = {{"store", kGrocery}};
    // Lower case, outer spaces, the country code and a hyphen must not prevent a match with
    // AF100003 and 9876543210.
    auto found = guest.post("/api/v1/shop/track", {{"order_no", " af100003 "}, {"phone", "+91 98765-43210"}}, store);
    ASSERT_EQ(found.status, 200) << found.raw;
    const json& o = found.body["order"];
    EXPECT_EQ(o["order_no"], "AF100003");
    EXPECT_EQ(o["step"], "on_the_way");
    EXPECT_EQ(o["status"], "On the way");
    EXPECT_EQ(o["times"].size(), 3u);
    EXPECT_TRUE(o["total"].is_number());
    // The owner does see a code and a rider for this same order; someone who knows just the number
    // and phone does not.
    for (const char* privateMember : {"address", "code", "items", "rider"}) EXPECT_FALSE(o.contains(privateMember));

    const json wrong[] = {{{"order_no", "AF999999"}, {"phone", "9876543210"}},
                          {{"order_no", "AF100003"}, {"phone", "9876543211"}},
                          {{"order_no", "VB100001"}, {"phone", "9820012345"}}};  // another store's order
    for (const auto& body : wrong) {
        auto r = guest.post("/api/v1/shop/track", body, store);
        EXPECT_EQ(r.status, 404) << body;
        // Compares the raw body, so not even an extra member may tell a wrong number from a wrong
        // phone or another store's order.
        EXPECT_EQ(r.raw, R"({"error":"No order matches this number and phone."})");
    }
    auto blank = guest.post("/api/v1/shop/track", {{"order_no", "AF100003"}, {"phone", " "}}, store);
    EXPECT_EQ(blank.status, 422);
    EXPECT_EQ(blank.error(), "Enter the order number and the delivery phone.");

    // Ten a minute from one address; five went above.
    for (int i = 6; i <= 10; ++i)
        EXPECT_EQ(guest.post("/api/v1/shop/track", wrong[0], store).status, 404) << i;
    // The details are right this time, yet the eleventh request is refused: one match, three
    // misses, one blank and five more misses have used up the ten.
    auto limited = guest.post("/api/v1/shop/track", {{"order_no", "AF100003"}, {"phone", "9876543210"}}, store);
    EXPECT_EQ(limited.status, 429);
    EXPECT_EQ(limited.error(), "Too many tracking requests. Please wait a minute and try again.");
}

class Schedule : public Orders {
protected:
    // The value is in seconds between steps, as the due times checked in the test below show.
    Schedule() : Orders({"--order-steps", "500"}) {}
};

TEST_F(Schedule, NewOrdersMoveOnByThemselves) {
    addToCart(product("green"), 1);
    // Uses the account's first saved address instead of the default pickup, so the order travels
    // and gets a rider.
    const std::string no = checkout(std::to_string(api.get("/api/v1/shop/me").body["me"]["addresses"][0]["id"].get<int>()));
    EXPECT_EQ(order(no)["step"], "placed");
    EXPECT_EQ(order("AF100010")["step"], "placed");  // demo orders stay as seeded

    // Placed twenty minutes ago: two steps are due, the third is not.
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch()).count();
    // Steps fall due at 500, 1000 and 1500 seconds. At 1200 the second is past and the third is
    // 300 seconds off, so a slow run does not change the result.
    const auto placed = now - 1200;
    {
        // The inner block closes this connection before the server is asked for the order again.
        SQLite::Database db((server.dataDir() / "data" / "talvor.db").string(), SQLite::OPEN_READWRITE);
        SQLite::Statement up(db, "UPDATE orders SET times=?, placed_at=? WHERE order_no=?");
        // Both the step times and placed_at are moved back, so the order's record agrees with
        // itself about when it was placed.
        up.bind(1, json{{"placed", isoTime(placed)}}.dump());
        up.bind(2, isoTime(placed));
        up.bind(3, no);
        // exec returns the number of changed rows; 1 proves that the order number was found.
        ASSERT_EQ(up.exec(), 1);
    }
    const json o = order(no);
    EXPECT_EQ(o["step"], "on_the_way");
    // Each step keeps the moment it was due, however late it was read.
    EXPECT_EQ(o["times"]["packed"], isoTime(placed + 500));
    EXPECT_EQ(o["times"]["on_the_way"], isoTime(placed + 1000));
    EXPECT_EQ(o["code"].get<std::string>().size(), 4u);
    EXPECT_EQ(o["rider"]["seen"], isoTime(placed + 1000));  // a next-day store sends its own rider
    EXPECT_EQ(o["cancel_now"], false);
    // Still first in the list after being moved back: AF100010 was placed twenty minutes before
    // the seed, this one twenty minutes before now, which is no earlier.
    EXPECT_EQ(api.get("/api/v1/shop/orders").body["orders"][0]["step"], "on_the_way");
}

// Runs the command through the shell, so quotes and redirections in it work, and collects its
// standard output. Returns the exit code, or -1 if it could not start or did not exit normally.
int run(const std::string& command, std::string& out) {
    FILE* p = popen(command.c_str(), "r");
    if (!p) return -1;
    char buf[256];
    // The callers reuse one string, so text from the previous run has to go.
    out.clear();
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    // Called after the output has been read to its end; pclose waits for the command and yields
    // its status.
    const int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(Orders, AdvanceCommandMovesAnOrderOneStep) {
    // The quotes keep a data path with spaces in one piece, and the closing space lets an order
    // number be appended.
    const std::string cmd = std::string(TALVOR_PLATFORM_BIN) + " advance --data '" +
                            (server.dataDir() / "data").string() + "' ";
    std::string out;
    for (const char* step : {"packed", "on_the_way", "delivered"}) {
        EXPECT_EQ(run(cmd + "AF100010", out), 0);
        EXPECT_EQ(out, std::string(step) + "\n");
        // Read through the server, which was running all along and must show what the other
        // process wrote.
        const json o = order("AF100010");
        EXPECT_EQ(o["step"], step);
        EXPECT_TRUE(o["times"].contains(step));
        // The rider and the code are checked from this step on, when the order leaves the store.
        if (std::string(step) == "on_the_way") {
            EXPECT_TRUE(o["rider"].is_object());
            EXPECT_TRUE(o["code"].is_string());
        }
    }
    // Delivered a moment ago, so its return window is open, unlike that of AF100001.
    EXPECT_EQ(order("AF100010")["can_return"], true);
    EXPECT_EQ(run(cmd + "AF100010 2>/dev/null", out), 1);  // delivered: the end of its path
    EXPECT_EQ(run(cmd + "AF999999 2>/dev/null", out), 1);
    EXPECT_EQ(out, "");
    // Without --data the command stops with 2, apart from the 1 given for an order it cannot move.
    EXPECT_EQ(run(std::string(TALVOR_PLATFORM_BIN) + " advance AF100010 2>/dev/null", out), 2);
}

TEST_F(Orders, InvoiceAndPaymentPagesThroughSignedLinks) {
    const std::string invoiceCookie = enter(api, "/shop/order/AF100001/invoice");
    auto invoice = browser.Get("/shop/order/AF100001/invoice", {{"Cookie", invoiceCookie}});
    ASSERT_EQ(invoice->status, 200);
    EXPECT_NE(invoice->body.find("Tax invoice for order AF100001"), std::string::npos);
    EXPECT_NE(invoice->body.find(order("AF100001")["items"][0]["name"].get<std::string>()), std::string::npos);
    EXPECT_NE(browser.Get("/web/site.css")->body.find("@media print"), std::string::npos);

    const std::string payLink = order("AF100010")["pay_link"];
    const std::string cookie = enter(api, payLink);
    auto page = browser.Get(payLink, {{"Cookie", cookie}});
    ASSERT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("Pay for order AF100010"), std::string::npos);
    const std::string csrf = between(page->body, "name=\"csrf\" value=\"", "\"");
    // A post without the form's token is refused and must not pay: the next post, with the token,
    // still gets "Payment received" and not "Already paid".
    EXPECT_EQ(browser.Post(payLink, {{"Cookie", cookie}}, httplib::Params{})->status, 403);
    auto paid = browser.Post(payLink, {{"Cookie", cookie}}, httplib::Params{{"csrf", csrf}});
    ASSERT_EQ(paid->status, 200);
    EXPECT_NE(paid->body.find("Payment received"), std::string::npos);
    const json o = order("AF100010");
    EXPECT_EQ(o["paid"], true);
    // Once paid, the order offers no link, but the old address still opens and says so.
    EXPECT_EQ(o["pay_link"], "");
    EXPECT_NE(browser.Get(payLink, {{"Cookie", cookie}})->body.find("Already paid"), std::string::npos);

    Api other(server);
    other.signIn(kElectronics, kElectronicsLogin);
    // enter expects the other account to get a link and a session for this path, so it is the page
    // itself that must refuse someone else's order.
    EXPECT_EQ(browser.Get(payLink, {{"Cookie", enter(other, payLink)}})->status, 404);
}

}  // namespace
