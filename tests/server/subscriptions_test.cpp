// Subscriptions: the account's own plans with current dates, cancel, renew, and no reach into other accounts.
#include <gtest/gtest.h>

#include "server_process.h"

using namespace talvor::test;

namespace {

class Subscriptions : public ::testing::Test {
protected:
    ServerProcess server;
    Api priya{server};
    Api arjun{server};

    void SetUp() override {
        priya.signIn(kGrocery, kGroceryLogin);
        arjun.signIn(kElectronics, kElectronicsLogin);
    }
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
};

TEST_F(Subscriptions, ListHasEveryStateWithDatesCountedFromToday) {
    const json subs = list(priya);
    ASSERT_EQ(subs.size(), 4u);
    for (const auto& s : subs) {
        EXPECT_TRUE(s["id"].is_number_integer());
        EXPECT_FALSE(s["plan"].get<std::string>().empty());
        EXPECT_GT(s["price"].get<double>(), 0);
        EXPECT_TRUE(s["cycle"].is_string());
        EXPECT_TRUE(s["auto"].is_boolean());
        ASSERT_TRUE(s["renew"].is_string());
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

    const json running = find(priya, "active", true);
    auto c = priya.post(path(running, "cancel"), json::object());
    ASSERT_EQ(c.status, 200) << c.raw;
    EXPECT_EQ(c.body["subscription"]["status"], "cancelled");
    EXPECT_EQ(c.body["subscription"]["auto"], false);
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

TEST_F(Subscriptions, AnotherAccountsPlanIsNotFound) {
    const json mine = find(priya, "active", false);
    for (const std::string action : {"cancel", "renew"}) {
        auto r = arjun.post(path(mine, action), json::object());
        EXPECT_EQ(r.status, 404) << action;
        EXPECT_EQ(r.error(), "Subscription not found.") << action;
        EXPECT_EQ(r.raw.find(mine["plan"].get<std::string>()), std::string::npos);
    }
    EXPECT_EQ(find(priya, "active", false)["id"], mine["id"]);  // still active
    EXPECT_EQ(priya.post("/api/v1/shop/subscriptions/999999/cancel", json::object()).error(), "Subscription not found.");
    EXPECT_EQ(priya.post("/api/v1/shop/subscriptions/abc/cancel", json::object()).status, 404);

    Api anonymous(server);
    EXPECT_EQ(anonymous.get("/api/v1/shop/subscriptions").status, 401);
    EXPECT_EQ(anonymous.post(path(mine, "cancel"), json::object()).status, 401);
}

}  // namespace
