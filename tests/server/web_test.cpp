// Signed web links and the store's web pages: checkout, orders, profile, password reset, static files.
#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <fstream>
#include <thread>

#include "server_process.h"

using namespace talvor::test;

namespace {

// Gives the part of Set-Cookie that a browser sends back: "talvor_web=x; Path=/" becomes
// "talvor_web=x". With no ';' the whole header is kept, and with no header the result is empty.
// The request must have got a response, since r is dereferenced unchecked.
std::string cookieOf(const httplib::Result& r) {
    auto c = r->get_header_value("Set-Cookie");
    return c.substr(0, c.find(';'));
}

// Text after the first a, up to the next b: between("x=5;", "=", ";") moves i to 2, finds ';' at 3
// and returns "5". A missing a gives an empty string; a missing b gives the rest of s, because
// substr cuts the oversized count at the end.
std::string between(const std::string& s, const std::string& a, const std::string& b) {
    auto i = s.find(a);
    if (i == std::string::npos) return {};
    i += a.size();
    return s.substr(i, s.find(b, i) - i);
}

// GoogleTest builds a new fixture for each test, so each has its own ServerProcess. The server is
// declared first because api and browser are constructed from it and are destroyed before it. Shop
// calls go through api, which does the signing in; browser holds no session, so page and form are
// handed a cookie on each call.
class Web : public ::testing::Test {
protected:
    ServerProcess server;
    Api api{server};
    httplib::Client browser{server.url()};

    // Sign in through api first. A failed request is recorded with EXPECT, as ASSERT cannot be
    // used in a function that returns a value.
    std::string link(const std::string& to) {
        auto r = api.post("/api/v1/shop/web-link", {{"to", to}});
        EXPECT_EQ(r.status, 200) << r.raw;
        return r.body.value("url", "");
    }
    // Opens a signed link like a browser and returns the session cookie.
    std::string enter(const std::string& url) {
        EXPECT_TRUE(url.starts_with(server.url() + "/web/enter?"));
        // The client is already tied to the host, so only the path and query are passed on.
        auto r = browser.Get(url.substr(server.url().size()));
        // httplib does not follow redirects unless told to, so the cookie is read from the 303
        // itself.
        EXPECT_EQ(r->status, 303);
        return cookieOf(r);
    }
    // The cookie is given per call, which lets one client play several shoppers or none.
    httplib::Result page(const std::string& path, const std::string& cookie) {
        return browser.Get(path, {{"Cookie", cookie}});
    }
    // Adds no check value of its own: the caller puts "csrf" in the fields, or leaves it out to
    // see the form refused.
    httplib::Result form(const std::string& path, const std::string& cookie, const httplib::Params& fields) {
        return browser.Post(path, {{"Cookie", cookie}}, fields);
    }
    // Searches pages 1 to 9 for a product without options whose stock has this colour, so it can
    // go into the cart by id alone. Gives null JSON when there is none.
    json firstProduct(const char* colour) {
        for (int page = 1; page <= 9; ++page) {
            // The array is copied out because the response it belongs to is a temporary that is
            // gone after this statement.
            const json list =
                api.get("/api/v1/shop/products", {{"store", kGrocery}, {"page", std::to_string(page)}}).body["products"];
            for (auto& p : list)
                if (p["options"] == 0 && p["stock"]["colour"] == colour) return p;
        }
        return {};
    }
    // The 0 stands in only for a product without an id. If no green product exists, value() throws
    // on the null JSON and the test ends there.
    long long anyPlainProduct() { return firstProduct("green").value("id", 0LL); }
};

TEST_F(Web, CheckoutPlacesOrderAndEmptiesCart) {
    api.signIn(kGrocery, kGroceryLogin);
    const auto pid = anyPlainProduct();
    auto added = api.post("/api/v1/shop/cart", {{"product_id", pid}, {"qty", 2.0}});
    ASSERT_EQ(added.status, 200) << pid << added.raw;
    auto product = api.get("/api/v1/shop/product/" + std::to_string(pid), {{"store", kGrocery}}).body["product"];
    const json few = firstProduct("orange");
    ASSERT_EQ(api.post("/api/v1/shop/cart", {{"product_id", few["id"]}, {"qty", 1}}).status, 200);
    // Looks the product up afresh in the list. The search may return others with a similar name,
    // so the id decides; null JSON when it is not found makes the comparisons below fail.
    const auto listFew = [&] {
        auto r = api.get("/api/v1/shop/products", {{"store", kGrocery}, {"q", few["name"].get<std::string>()}});
        for (auto& p : r.body["products"])
            if (p["id"] == few["id"]) return p["stock"];
        return json();
    };
    // Putting a product in the cart leaves its stock as it was; only the order below lowers it.
    EXPECT_EQ(listFew(), few["stock"]);

    const std::string url = link("/shop/checkout");
    const std::string cookie = enter(url);
    ASSERT_TRUE(cookie.starts_with("talvor_web="));
    auto checkout = page("/shop/checkout", cookie);
    ASSERT_EQ(checkout->status, 200);
    EXPECT_NE(checkout->body.find(product["name"].get<std::string>()), std::string::npos);
    const std::string csrf = between(checkout->body, "name=\"csrf\" value=\"", "\"");
    ASSERT_FALSE(csrf.empty());
    // A browser that sends the same link again (a retry) lands in the same session, so whichever answer
    // it keeps, the form's check value matches its cookie; another link opens another session.
    EXPECT_EQ(enter(url), cookie);
    EXPECT_NE(enter(link("/shop/profile/edit")), cookie);

    // A form without its check value is refused.
    EXPECT_EQ(form("/shop/checkout", cookie, {{"address", "pickup"}, {"pay", "cod"}})->status, 403);
    auto placed = form("/shop/checkout", cookie, {{"csrf", csrf}, {"address", "pickup"}, {"pay", "online"}});
    ASSERT_EQ(placed->status, 303);
    const std::string location = placed->get_header_value("Location");
    ASSERT_TRUE(location.starts_with("/shop/order/AF"));
    EXPECT_EQ(api.get("/api/v1/shop/cart").body["cart"]["lines"].size(), 0u);
    // Stock went down by what was bought.
    const int left = few["stock"]["left"].get<int>() - 1;
    EXPECT_EQ(listFew()["label"], left ? "Only " + std::to_string(left) + " left" : std::string("Out of stock"));

    // The added "?" makes sure there is an end mark: "/shop/order/AF7" and "/shop/order/AF7?x=1"
    // both give "AF7".
    const std::string orderNo = between(location + "?", "/shop/order/", "?");
    auto order = page("/shop/order/" + orderNo, cookie);
    EXPECT_EQ(order->status, 200);
    EXPECT_NE(order->body.find("Paid"), std::string::npos);
    EXPECT_EQ(page("/shop/order/" + orderNo + "/invoice", cookie)->status, 200);
    // The order makes the product reviewable.
    EXPECT_EQ(api.get("/api/v1/shop/product/" + std::to_string(pid), {{"store", kGrocery}}).body["product"]["can_review"],
              true);
    // Checking out again with an empty cart says so.
    auto again = form("/shop/checkout", cookie, {{"csrf", csrf}, {"address", "pickup"}, {"pay", "cod"}});
    // 409 and not 403: the check value from the first checkout page still holds after an order.
    EXPECT_EQ(again->status, 409);
    EXPECT_NE(again->body.find("Your cart is empty."), std::string::npos);

    // Another shopper's cookie cannot see the order.
    Api other(server);
    other.signIn(kElectronics, kElectronicsLogin);
    // The link is issued and opens a session even though the order belongs to someone else.
    // Ownership is checked when the page is shown, hence the 404 below.
    auto r = other.post("/api/v1/shop/web-link", {{"to", "/shop/order/" + orderNo}});
    const std::string otherCookie = enter(r.body["url"]);
    EXPECT_EQ(page("/shop/order/" + orderNo, otherCookie)->status, 404);
}

TEST_F(Web, LinksAreSignedAndChecked) {
    api.signIn(kGrocery, kGroceryLogin);
    const std::string url = link("/shop/profile/edit");
    std::string tampered = url;
    // Replaces the first digit of the id, so the signed-in account's id must not begin with 2, or
    // the link would stay unchanged and valid.
    tampered.replace(tampered.find("a=") + 2, 1, "2");  // another account id
    auto r = browser.Get(tampered.substr(server.url().size()));
    EXPECT_EQ(r->status, 403);
    EXPECT_NE(r->body.find("This link is not valid."), std::string::npos);
    // A refused link must not leave a session behind; an absent header reads as "".
    EXPECT_EQ(r->get_header_value("Set-Cookie"), "");
    EXPECT_EQ(browser.Get("/web/enter?to=/shop/checkout")->status, 403);

    EXPECT_EQ(page("/shop/checkout", "")->status, 401);
    EXPECT_EQ(page("/shop/checkout", "talvor_web=made-up")->status, 401);

    // "//elsewhere.example/x" begins with a slash yet names another host to a browser, and
    // "/shop/../secret.key" begins with /shop/ yet leads out of it, so a look at the first
    // characters is not enough. The last one would break out of a quoted HTML attribute.
    for (const std::string to : {"", "https://elsewhere.example/", "//elsewhere.example/x", "/shop/../secret.key",
                                 "/admin", "/shop/checkout\"><b>"}) {
        auto bad = api.post("/api/v1/shop/web-link", {{"to", to}});
        EXPECT_EQ(bad.status, 422) << to;
        EXPECT_EQ(bad.error(), "This page cannot be opened from the app.");
    }
}

// Starts its own server instead of using the fixture, because the short link lifetime is a
// command-line option.
TEST(WebExpiry, ExpiredLinkIsRefused) {
    ServerProcess server({"--link-ttl", "1"});
    Api api(server);
    api.signIn(kGrocery, kGroceryLogin);
    const std::string url = api.post("/api/v1/shop/web-link", {{"to", "/shop/checkout"}}).body["url"];
    auto expires = api.post("/api/v1/shop/web-link", {{"to", "/shop/checkout"}}).body["expires_at"];
    EXPECT_TRUE(expires.is_string());
    // Longer than the lifetime by more than a second, so the link is past its end even if times
    // are compared in whole seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    httplib::Client browser(server.url());
    auto r = browser.Get(url.substr(server.url().size()));
    EXPECT_EQ(r->status, 403);
    EXPECT_NE(r->body.find("This link has expired."), std::string::npos);
}

TEST_F(Web, ProfileEditAndSignOutEverywhere) {
    // A new account starts without addresses, which the count of one below relies on. Its name is
    // markup, to see how the page prints it.
    auto created = api.post("/api/v1/shop/register", {{"name", "<script>alert(1)</script>"},
                                                        {"phone", "9988776655"},
                                                        {"email", ""},
                                                        {"password", "password1"},
                                                        {"store", kGrocery}});
    ASSERT_EQ(created.status, 201);
    api.setToken(created.body["token"]);
    const std::string cookie = enter(link("/shop/profile/edit"));
    auto profile = page("/shop/profile/edit", cookie);
    ASSERT_EQ(profile->status, 200);
    EXPECT_EQ(profile->body.find("<script>"), std::string::npos);
    // Proves that the name is on the page at all; without this, the check above would also pass on
    // a page that left it out.
    EXPECT_NE(profile->body.find("&lt;script&gt;"), std::string::npos);
    EXPECT_NE(profile->get_header_value("Content-Security-Policy").find("default-src 'none'"), std::string::npos);
    const std::string csrf = between(profile->body, "name=\"csrf\" value=\"", "\"");

    auto bad = form("/shop/profile/edit", cookie, {{"csrf", csrf}, {"name", "Neha"}, {"email", "no-at-sign"}});
    EXPECT_EQ(bad->status, 422);
    ASSERT_EQ(form("/shop/profile/edit", cookie, {{"csrf", csrf}, {"name", "Neha Bhatt"}, {"email", "neha@example.com"}})
                  ->status,
              200);
    ASSERT_EQ(form("/shop/profile/address", cookie,
                   {{"csrf", csrf}, {"label", "Home"}, {"line", "12 MG Road"}, {"city", "Pune"}, {"pincode", "411001"}})
                  ->status,
              200);
    // Read through the API to show that the web forms changed the same account.
    auto me = api.get("/api/v1/shop/me").body["me"];
    EXPECT_EQ(me["name"], "Neha Bhatt");
    EXPECT_EQ(me["email"], "neha@example.com");
    ASSERT_EQ(me["addresses"].size(), 1u);
    EXPECT_EQ(me["addresses"][0]["pincode"], "411001");

    // Ends both kinds of session, the API token and the web cookie, so it has to come last.
    ASSERT_EQ(form("/shop/profile/signout", cookie, {{"csrf", csrf}})->status, 200);
    auto revoked = api.get("/api/v1/shop/me");
    EXPECT_EQ(revoked.status, 401);
    EXPECT_EQ(revoked.error(), "Your session has ended. Please sign in again.");
    EXPECT_EQ(page("/shop/profile/edit", cookie)->status, 401);
}

TEST_F(Web, StoreFrontAndPasswordReset) {
    // This token is not needed for the reset itself; it is there to be found revoked at the end.
    api.signIn(kGrocery, kGroceryLogin);
    auto front = browser.Get("/store/annapoorna-fresh");
    ASSERT_EQ(front->status, 200);
    EXPECT_NE(front->body.find("Annapoorna Fresh Mart"), std::string::npos);
    EXPECT_NE(front->body.find("/store/annapoorna-fresh/reset"), std::string::npos);
    EXPECT_EQ(browser.Get("/store/no-such-store")->status, 404);

    // Known and unknown logins get the same answer.
    auto unknown = browser.Post("/store/annapoorna-fresh/reset", httplib::Params{{"login", "nobody@example.com"}});
    // The phone number, typed with a space, belongs to the account whose mail address is
    // kGroceryLogin, as the outbox shows.
    auto known = browser.Post("/store/annapoorna-fresh/reset", httplib::Params{{"login", "98765 43210"}});
    ASSERT_EQ(known->status, 200);
    EXPECT_EQ(unknown->body, known->body);

    std::string mail;
    {
        // The mail is read straight from the server's database, read-only; the block closes it
        // before the next request.
        SQLite::Database db((server.dataDir() / "data" / "talvor.db").string(), SQLite::OPEN_READONLY);
        SQLite::Statement q(db, "SELECT to_addr, body FROM outbox");
        ASSERT_TRUE(q.executeStep());
        EXPECT_EQ(q.getColumn(0).getString(), kGroceryLogin);
        mail = q.getColumn(1).getString();
        // Exactly one row: the unknown login got the same page but no mail.
        EXPECT_FALSE(q.executeStep());
    }
    const std::string token = between(mail, "/reset?t=", "\n");
    ASSERT_FALSE(token.empty());
    const std::string resetPath = "/store/annapoorna-fresh/reset?t=" + token;
    // Opening the page does not use the link up, nor does the mismatched attempt below: the same
    // token still confirms the reset afterwards.
    EXPECT_EQ(browser.Get(resetPath)->status, 200);
    EXPECT_EQ(browser.Get("/store/volt-bazaar/reset?t=" + token)->status, 403);  // another store's link

    auto mismatch = browser.Post("/store/annapoorna-fresh/reset/confirm",
                                 httplib::Params{{"t", token}, {"password", "new-password"}, {"confirm", "other"}});
    EXPECT_EQ(mismatch->status, 422);
    auto done = browser.Post("/store/annapoorna-fresh/reset/confirm",
                             httplib::Params{{"t", token}, {"password", "new-password"}, {"confirm", "new-password"}});
    ASSERT_EQ(done->status, 200);

    // The old token and password are gone; the link works once.
    EXPECT_EQ(api.get("/api/v1/shop/me").status, 401);
    EXPECT_EQ(api.post("/api/v1/shop/login", {{"login", kGroceryLogin}, {"password", "talvor123"}, {"store", kGrocery}})
                  .status,
              401);
    EXPECT_EQ(api.post("/api/v1/shop/login", {{"login", kGroceryLogin}, {"password", "new-password"}, {"store", kGrocery}})
                  .status,
              200);
    EXPECT_EQ(browser.Get(resetPath)->status, 403);
}

TEST(WebStatic, StaticFilesStayInTheirFolder) {
    // Declared before the server, so the folder outlives the process that serves from it.
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "static" / "shop");
    // Each temporary stream closes at the end of its statement, so the files are complete before
    // the server starts.
    std::ofstream(dir.path() / "static" / "velk-apps.json") << R"({"apps":[]})";
    std::ofstream(dir.path() / "static" / "shop" / "index.html") << "<p>shop</p>";
    // Lies beside the served folder, where one step up from static would reach it.
    std::ofstream(dir.path() / "outside.txt") << "private";
    ServerProcess server({"--static", (dir.path() / "static").string()});
    httplib::Client c(server.url());

    // The query takes no part in finding the file.
    auto reg = c.Get("/static/velk-apps.json?t=123");
    ASSERT_EQ(reg->status, 200);
    EXPECT_EQ(reg->body, R"({"apps":[]})");
    EXPECT_EQ(c.Get("/static/shop/")->body, "<p>shop</p>");
    // The same climb written plainly, with encoded dots, with an encoded slash and from a
    // subfolder; a file that does not exist gets the same 404.
    for (const std::string path : {"/static/../outside.txt", "/static/%2e%2e/outside.txt", "/static/..%2foutside.txt",
                                   "/static/shop/../../outside.txt", "/static/missing.json"}) {
        auto r = c.Get(path);
        // Without a response r must not be dereferenced, so this one stops the test.
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->status, 404) << path;
        EXPECT_EQ(r->body.find("private"), std::string::npos) << path;
    }
}

}  // namespace
