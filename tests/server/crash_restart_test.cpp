// The server killed (SIGKILL) while shoppers write: after a restart on the same data folder every
// cart line and order it confirmed is there, and the database is whole.
#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "server_process.h"

using namespace talvor::test;

namespace {

constexpr int kWriters = 4;
constexpr int kCycles = 2;
// Per cycle the server is killed once this many writes were confirmed, or after the time limit.
constexpr int kConfirmedBeforeKill = 150;
constexpr auto kCycleLimit = std::chrono::seconds(4);

using Lines = std::map<long long, long long>;  // product id -> quantity in thousandths

long long milli(const json& qty) { return std::llround(qty.get<double>() * 1000); }

std::string between(const std::string& s, const std::string& a, const std::string& b) {
    auto i = s.find(a);
    if (i == std::string::npos) return {};
    i += a.size();
    return s.substr(i, s.find(b, i) - i);
}

// One shopper's account and what the server confirmed to it.
struct Shopper {
    std::string token;
    Lines cart;  // as the last confirmed answer left it
    std::map<std::string, Lines> orders;  // confirmed order number -> its lines
    std::optional<std::pair<long long, long long>> lineInDoubt;  // sent, no answer
    bool orderInDoubt = false;
    std::string problem;  // an answer that was not a success while the server ran
};

class CrashRestart : public ::testing::Test {
protected:
    ServerProcess server;
    std::vector<long long> products;  // plain products without a stock limit

    void SetUp() override {
        Api api(server);
        for (int page = 1; page <= 9 && products.size() < 12; ++page) {
            const Reply r = api.get("/api/v1/shop/products", {{"store", kGrocery}, {"page", std::to_string(page)}});
            for (auto& p : r.body["products"])
                if (p["options"] == 0 && !p["stock"].contains("left") && p["stock"]["ok"] == true)
                    products.push_back(p["id"].get<long long>());
        }
        ASSERT_GE(products.size(), 12u);
    }

    std::string registerShopper(int i) {
        Api api(server);
        auto r = api.post("/api/v1/shop/register", {{"name", "Load Shopper"},
                                                    {"phone", "91000000" + std::to_string(10 + i)},
                                                    {"email", ""},
                                                    {"password", "load-pass-" + std::to_string(i)},
                                                    {"store", kGrocery}});
        EXPECT_EQ(r.status, 201) << r.raw;
        return r.body["token"].get<std::string>();
    }

    // Rounds of: three lines set, one changed, the cart checked out on the web site. Stops at the
    // first request without an answer (the server is gone) and remembers what that one asked for.
    void write(Shopper& s, int writer, std::atomic<int>& confirmed, const std::atomic<bool>& stop) {
        Api api(server);
        api.setToken(s.token);
        httplib::Client browser(server.url());
        std::string cookie, csrf;
        try {
            auto link = api.post("/api/v1/shop/web-link", {{"to", "/shop/checkout"}});
            auto entered = browser.Get(link.body["url"].get<std::string>().substr(server.url().size()));
            cookie = entered->get_header_value("Set-Cookie");
            cookie = cookie.substr(0, cookie.find(';'));
        } catch (...) {
            return;  // killed before this writer began
        }
        for (int round = 0; !stop; ++round) {
            const auto product = [&](int k) { return products[(writer * 3 + round + k) % products.size()]; };
            const std::pair<long long, long long> steps[] = {{product(0), 1000 + round % 3 * 1000},
                                                             {product(1), 1500},
                                                             {product(2), 2000},
                                                             {product(0), 4000}};
            for (const auto& [id, qty] : steps) {
                if (stop) return;
                s.lineInDoubt = std::pair{id, qty};
                Reply r;
                try {
                    r = api.post("/api/v1/shop/cart", {{"product_id", id}, {"qty", qty / 1000.0}});
                } catch (...) {
                    return;
                }
                s.lineInDoubt.reset();
                if (r.status != 200) {
                    s.problem = "cart answered " + r.raw;
                    return;
                }
                s.cart[id] = qty;
                ++confirmed;
            }
            if (stop) return;
            if (csrf.empty()) {  // the form shows only with something in the cart
                auto form = browser.Get("/shop/checkout", {{"Cookie", cookie}});
                if (!form) return;
                csrf = between(form->body, "name=\"csrf\" value=\"", "\"");
                if (csrf.empty()) {
                    s.problem = "no checkout form";
                    return;
                }
            }
            s.orderInDoubt = true;
            httplib::Result placed = browser.Post("/shop/checkout", {{"Cookie", cookie}},
                                                  httplib::Params{{"csrf", csrf}, {"address", "pickup"}, {"pay", "cod"}});
            if (!placed) return;
            s.orderInDoubt = false;
            if (placed->status != 303) {
                s.problem = "checkout answered " + std::to_string(placed->status);
                return;
            }
            s.orders[between(placed->get_header_value("Location") + "?", "/shop/order/", "?")] = s.cart;
            s.cart.clear();
            ++confirmed;
        }
    }

    // Compares the restarted server with what was confirmed, then takes its state as the new truth.
    void verify(Shopper& s, int writer) {
        SCOPED_TRACE("writer " + std::to_string(writer));
        Api api(server);
        api.setToken(s.token);
        Lines cart;
        auto c = api.get("/api/v1/shop/cart");
        ASSERT_EQ(c.status, 200) << c.raw;
        for (auto& line : c.body["cart"]["lines"]) cart[line["product"]["id"].get<long long>()] = milli(line["qty"]);

        auto linesOf = [&](const std::string& no) {
            Lines lines;
            auto o = api.get("/api/v1/shop/orders/" + no);
            EXPECT_EQ(o.status, 200) << no << o.raw;
            for (auto& item : o.body["order"]["items"]) lines[item["product_id"].get<long long>()] = milli(item["qty"]);
            return lines;
        };
        std::vector<std::string> extra;
        const Reply list = api.get("/api/v1/shop/orders");
        ASSERT_EQ(list.status, 200) << list.raw;
        for (auto& o : list.body["orders"]) {
            const std::string no = o["order_no"];
            if (!s.orders.contains(no)) extra.push_back(no);
        }
        for (const auto& [no, lines] : s.orders) EXPECT_EQ(linesOf(no), lines) << "confirmed order " << no;

        if (s.orderInDoubt && extra.size() == 1) {
            // The unanswered checkout went through: the cart became that order.
            EXPECT_EQ(linesOf(extra[0]), s.cart);
            EXPECT_TRUE(cart.empty());
            s.orders[extra[0]] = s.cart;
        } else {
            EXPECT_TRUE(extra.empty()) << "orders nobody placed: " << extra.size();
            Lines expected = s.cart;
            if (s.lineInDoubt && cart != expected) expected[s.lineInDoubt->first] = s.lineInDoubt->second;
            EXPECT_EQ(cart, expected) << "checkout in doubt: " << s.orderInDoubt << ", confirmed orders: " << s.orders.size();
        }
        s.cart = cart;
        s.lineInDoubt.reset();
        s.orderInDoubt = false;
    }
};

TEST_F(CrashRestart, KilledMidLoadKeepsEveryConfirmedWrite) {
    std::vector<Shopper> shoppers(kWriters);
    for (int i = 0; i < kWriters; ++i) shoppers[i].token = registerShopper(i);

    int total = 0;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        std::atomic<int> confirmed{0};
        std::atomic<bool> stop{false};
        std::vector<std::thread> writers;
        for (int i = 0; i < kWriters; ++i)
            writers.emplace_back([&, i] { write(shoppers[i], i, confirmed, stop); });
        const auto until = std::chrono::steady_clock::now() + kCycleLimit;
        while (confirmed < kConfirmedBeforeKill && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        server.kill();
        stop = true;
        for (auto& t : writers) t.join();
        total += confirmed;
        for (auto& s : shoppers) EXPECT_EQ(s.problem, "");

        server.restart();
        for (int i = 0; i < kWriters; ++i) verify(shoppers[i], i);
    }
    EXPECT_GT(total, kWriters * 4) << "too little load to mean anything";

    SQLite::Database db((server.dataDir() / "data" / "talvor.db").string(), SQLite::OPEN_READONLY);
    EXPECT_EQ(db.execAndGet("PRAGMA integrity_check").getString(), "ok");
}

}  // namespace
