// Subscriptions: the account's own plans with current dates, cancel, renew (on the web checkout for a
// plan without auto-pay), and no reach into other accounts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "server_process.h"

using namespace talvor::test;

namespace {

// Drives the subscription API and the web checkout over HTTP against a server process that the
// fixture starts anew for each test, so a plan cancelled or renewed in one test is untouched in
// the next. Tests pick a plan by status and auto-pay with find, turn its id into an action address
// with path, post to it, then read the list again to see what was stored. The JSON they hold is a
// copy from the time of reading and does not follow later changes.
class Subscriptions : public ::testing::Test {
protected:
    // Must stay declared before the two clients: members are built in this order, and Api reads
    // the server's address in its constructor.
    ServerProcess server;
    Api priya{server};
    Api arjun{server};

    void SetUp() override {
        priya.signIn(kGrocery, kGroceryLogin);
        arjun.signIn(kElectronics, kElectronicsLogin);
    }
    // The status check does not stop the test. If the reply was not JSON, the body is null and so
    // is the result, and loops over it run zero times.
    json list(Api& api) {
        auto r = api.get("/api/v1/shop/subscriptions");
        EXPECT_EQ(r.status, 200) << r.raw;
        return r.body["subscriptions"];
    }
    // The first of the account's plans in this state and auto-pay setting.
    json find(Api& api, const std::string& status, bool autoPay) {
        for (const auto& s : list(api))
            if (s["status"] == status && s["auto"] == autoPay) return s;
        ADD_FAILURE() << "no " << status << " plan with auto " << autoPay;
        return json::object();
    }
    std::string path(const json& s, const std::string& action) {
        return "/api/v1/shop/subscriptions/" + std::to_string(s["id"].get<long long>()) + "/" + action;
    }
    // Reads the list afresh, so the result shows the plan as it is now; null when the account no
    // longer lists it.
    json byId(Api& api, const json& s) {
        for (const auto& mine : list(api))
            if (mine["id"] == s["id"]) return mine;
        return nullptr;
    }
};

// Text after the first a, up to the next b. The search for b starts behind a, because a may
// contain b itself, as the quote does in the csrf lookup. Without a the result is empty; without b
// it runs to the end of the string.
std::string between(const std::string& s, const std::string& a, const std::string& b) {
    auto i = s.find(a);
    if (i == std::string::npos) return {};
    i += a.size();
    return s.substr(i, s.find(b, i) - i);
}

// Counting in sys_days carries over month ends: "2025-03-31" plus 27 gives "2025-04-27". Zero
// padding keeps the results comparable as strings.
std::string daysAfter(const std::string& date, int days) {
    int y = 0;
    unsigned m = 0, d = 0;
    std::sscanf(date.c_str(), "%d-%u-%u", &y, &m, &d);
    const std::chrono::year_month_day later{
        std::chrono::sys_days{std::chrono::year{y} / std::chrono::month{m} / std::chrono::day{d}} + std::chrono::days{days}};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(later.year()), static_cast<unsigned>(later.month()),
                  static_cast<unsigned>(later.day()));
    return buf;
}

TEST_F(Subscriptions, ListHasEveryStateWithDatesCountedFromToday) {
    const json subs = list(priya);
    // The four find calls below ask for four different pairs of status and auto-pay, so with
    // exactly four plans there is one of each.
    ASSERT_EQ(subs.size(), 4u);
    for (const auto& s : subs) {
        EXPECT_TRUE(s["id"].is_number_integer());
        EXPECT_FALSE(s["plan"].get<std::string>().empty());
        EXPECT_GT(s["price"].get<double>(), 0);
        EXPECT_TRUE(s["cycle"].is_string());
        EXPECT_TRUE(s["auto"].is_boolean());
        ASSERT_TRUE(s["renew"].is_string());
        // Ten characters, as in "2025-03-31", a form in which string order is date order; the
        // comparisons with today rely on it.
        EXPECT_EQ(s["renew"].get<std::string>().size(), 10u);
    }
    const std::string today = indiaToday();
    EXPECT_GE(find(priya, "active", true)["renew"].get<std::string>(), today);
    EXPECT_GE(find(priya, "active", false)["renew"].get<std::string>(), today);
    EXPECT_LT(find(priya, "lapsed", false)["renew"].get<std::string>(), today);
    EXPECT_LT(find(priya, "cancelled", false)["renew"].get<std::string>(), today);

    // Another account has its own plans.
    const json theirs = list(arjun);
    ASSERT_EQ(theirs.size(), 4u);
    EXPECT_NE(theirs[0]["id"], subs[0]["id"]);
    EXPECT_NE(theirs[0]["plan"], subs[0]["plan"]);
}

TEST_F(Subscriptions, RenewAnswersAutoAndCancelEndsThePlan) {
    auto autoRenew = priya.post(path(find(priya, "active", true), "renew"), json::object());
    ASSERT_EQ(autoRenew.status, 200) << autoRenew.raw;
    EXPECT_EQ(autoRenew.body["auto"], true);

    const json manual = find(priya, "lapsed", false);
    auto r = priya.post(path(manual, "renew"), json::object());
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(r.body["auto"], false);

    // Finding the plan again also shows that the renew call left it active and on auto-pay.
    const json running = find(priya, "active", true);
    auto c = priya.post(path(running, "cancel"), json::object());
    ASSERT_EQ(c.status, 200) << c.raw;
    EXPECT_EQ(c.body["subscription"]["status"], "cancelled");
    EXPECT_EQ(c.body["subscription"]["auto"], false);
    // The cancel reply alone could differ from what was stored, so the list is read again.
    for (const auto& s : list(priya))
        if (s["id"] == running["id"]) {
            EXPECT_EQ(s["status"], "cancelled");
        }
    // Cancelling twice changes nothing; a cancelled plan cannot be renewed.
    EXPECT_EQ(priya.post(path(running, "cancel"), json::object()).status, 200);
    auto again = priya.post(path(running, "renew"), json::object());
    EXPECT_EQ(again.status, 409);
    EXPECT_EQ(again.error(), "A cancelled subscription cannot be renewed.");
}

// The app asks to renew, then opens the fixed path /shop/checkout through a signed link.
TEST_F(Subscriptions, PlanWithoutAutoPayRenewsOnTheWebCheckout) {
    httplib::Client browser(server.url());
    // Set by openCheckout and read by submit, so a checkout must be opened before a form is sent.
    // The HTTP client keeps no cookies itself.
    std::string cookie;
    const auto openCheckout = [&](const json& plan) {
        // The renew call has to come first: the link request names only the fixed path, so this
        // call is what tells the server which plan the checkout is for.
        EXPECT_EQ(priya.post(path(plan, "renew"), json::object()).body["auto"], false);
        const std::string url = priya.post("/api/v1/shop/web-link", {{"to", "/shop/checkout"}}).body.value("url", "");
        auto entered = browser.Get(url.substr(server.url().size()));
        EXPECT_EQ(entered->status, 303);
        const std::string c = entered->get_header_value("Set-Cookie");
        // Keeps only the name=value pair; "a=1; Path=/" becomes "a=1".
        cookie = c.substr(0, c.find(';'));
        auto page = browser.Get("/shop/checkout", {{"Cookie", cookie}});
        EXPECT_EQ(page->status, 200);
        return page->body;
    };
    const auto submit = [&](const std::string& page, const json& plan) {
        return browser.Post("/shop/checkout/renew", httplib::Headers{{"Cookie", cookie}},
                            httplib::Params{{"csrf", between(page, "name=\"csrf\" value=\"", "\"")},
                             {"subscription", std::to_string(plan["id"].get<long long>())}});
    };

    // Both plans are picked before anything is paid. Once renewed, the lapsed plan is also active
    // without auto-pay, and this search could return it instead.
    const json weekly = find(priya, "active", false);
    const json lapsed = find(priya, "lapsed", false);
    const std::string page = openCheckout(lapsed);
    EXPECT_NE(page.find(lapsed["plan"].get<std::string>()), std::string::npos) << page;
    EXPECT_NE(page.find("\u20B999 a month"), std::string::npos);
    // The cart's own checkout stays reachable.
    ASSERT_NE(page.find("href=\"/shop/checkout?cart=1\""), std::string::npos);
    auto cart = browser.Get("/shop/checkout?cart=1", {{"Cookie", cookie}});
    EXPECT_EQ(cart->status, 200);
    EXPECT_EQ(cart->body.find(lapsed["plan"].get<std::string>()), std::string::npos);

    // Sends the form from the page opened before the cart visit, so looking at the cart must not
    // drop the waiting renewal.
    auto renewed = submit(page, lapsed);
    EXPECT_EQ(renewed->status, 200);
    EXPECT_NE(renewed->body.find("Plan renewed"), std::string::npos);
    const json now = byId(priya, lapsed);
    EXPECT_EQ(now["status"], "active");
    // A lapsed plan starts a new month today.
    EXPECT_GT(now["renew"].get<std::string>(), daysAfter(indiaToday(), 27));
    // A calendar month is 28 to 31 days long: from 2025-02-10 to 2025-03-10 is 28, from 2025-03-10
    // to 2025-04-10 is 31. The bounds accept exactly that range.
    EXPECT_LE(now["renew"].get<std::string>(), daysAfter(indiaToday(), 31));
    // Paid once: the same form again renews nothing, and the checkout is the cart's again.
    EXPECT_EQ(submit(page, lapsed)->status, 409);
    EXPECT_EQ(byId(priya, lapsed)["renew"], now["renew"]);
    EXPECT_EQ(browser.Get("/shop/checkout", {{"Cookie", cookie}})->body.find(lapsed["plan"].get<std::string>()),
              std::string::npos);

    // A running plan gets one more cycle after its own renewal day.
    EXPECT_EQ(submit(openCheckout(weekly), weekly)->status, 200);
    // Counted from the renewal day read before paying, not from today: a plan due on 2025-04-03
    // moves to 2025-04-10, so paying early loses no days.
    EXPECT_EQ(byId(priya, weekly)["renew"], daysAfter(weekly["renew"].get<std::string>(), 7));
}

TEST_F(Subscriptions, AnotherAccountsPlanIsNotFound) {
    const json mine = find(priya, "active", false);
    for (const std::string action : {"cancel", "renew"}) {
        auto r = arjun.post(path(mine, action), json::object());
        EXPECT_EQ(r.status, 404) << action;
        // The same words as for the made-up id 999999 below, so the answer does not reveal that
        // the plan exists.
        EXPECT_EQ(r.error(), "Subscription not found.") << action;
        EXPECT_EQ(r.raw.find(mine["plan"].get<std::string>()), std::string::npos);
    }
    EXPECT_EQ(find(priya, "active", false)["id"], mine["id"]);  // still active
    EXPECT_EQ(priya.post("/api/v1/shop/subscriptions/999999/cancel", json::object()).error(), "Subscription not found.");
    EXPECT_EQ(priya.post("/api/v1/shop/subscriptions/abc/cancel", json::object()).status, 404);

    // Never signs in, so it has no token. The cancel below uses a real plan id and must still get
    // 401, not 404.
    Api anonymous(server);
    EXPECT_EQ(anonymous.get("/api/v1/shop/subscriptions").status, 401);
    EXPECT_EQ(anonymous.post(path(mine, "cancel"), json::object()).status, 401);
}

}  // namespace
