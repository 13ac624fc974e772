#pragma once

// Where an order stands: its steps, what the shopper may still do with it, and the steps that new
// orders take by themselves. Everything the app is offered is worked out here from the order's
// state, so no stored flag can disagree with it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "http_util.h"
#include "store_db.h"

namespace talvor {

struct Context;

struct Order {
    std::int64_t id = 0, storeId = 0, accountId = 0;
    std::string orderNo, step, placedAt, pay, address, code;
    json times = json::object();  // step -> ISO time it was reached
    bool paid = false, pickup = false, cancelAsked = false;
    std::int64_t shipping = 0, discount = 0, total = 0;  // paise
};

std::optional<Order> orderById(SQLite::Database& db, std::int64_t id);
// The account's order with this number: another account's order is as unknown as a made-up number.
std::optional<Order> findOrder(SQLite::Database& db, std::int64_t accountId, const std::string& orderNo);
// As findOrder, after catching up its own steps; 404 "Order not found." when there is none.
Order requireOrder(Context& ctx, std::int64_t accountId, const std::string& orderNo);

// "placed", "packed", "on_the_way", "delivered".
bool isDeliveryStep(const std::string& step);
// The next delivery step; empty at the end of the path or off it. Pick-up orders go from packed
// straight to delivered (collected at the store).
std::string nextStep(const std::string& step, bool pickup);
// The step in words, as the app labels it: "On the way".
std::string stepLabel(const std::string& step);

struct CancelState {
    bool can = false;        // before delivery
    bool now = false;        // still "placed": cancelled at once, else the store is asked
    bool requested = false;  // asked, and the order is still where the store can decide
};
CancelState cancelState(const Order& o);

constexpr std::int64_t kReturnDays = 7;

struct ReturnItem {
    int itemId = 0;  // position in the order, from 1
    std::string name;
    std::int64_t left = 0;  // whole units not yet in a return (rejected returns give theirs back)
};

struct ReturnTerms {
    bool eligible = false;
    std::optional<std::int64_t> until;  // unix time; none before delivery
    std::string why;                    // empty when eligible
    std::vector<ReturnItem> items;      // every item of the order
};
ReturnTerms returnTerms(SQLite::Database& db, const Order& o, std::int64_t now);

// Moves the order one step on as at `at`, with what the step brings: a rider or courier when it
// goes on the way, cash taken at the door on delivery. Returns the new step, or empty when the
// order is at the end of its path. Call inside a write transaction.
std::string stepOn(SQLite::Database& db, Order& o, std::int64_t at);

// Marks a new order to move on by itself (see Options::orderStepSeconds).
void scheduleOrder(SQLite::Database& db, std::int64_t orderId);
// Takes the steps that became due since the orders were last read.
void catchUpAccount(Context& ctx, std::int64_t accountId);
void catchUpOrder(Context& ctx, std::int64_t orderId);

// "2024-05-01T10:00:00Z" -> unix time.
std::optional<std::int64_t> parseIsoTime(const std::string& text);

}  // namespace talvor
