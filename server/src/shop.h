#pragma once

#include <httplib.h>

#include <cstdint>
#include <optional>
#include <shared_mutex>
#include <unordered_map>
#include <string>
#include <vector>

#include "http_util.h"
#include "options.h"
#include "store_db.h"

namespace talvor {

// Finished answers of the public catalogue calls. Anything that changes what they show
// (ratings, stock) calls invalidate(); an answer computed across a change is not kept.
class CatalogCache {
public:
    std::uint64_t version() const;
    std::optional<std::string> get(const std::string& key) const;
    void put(const std::string& key, std::string body, std::uint64_t computedAt);
    void invalidate();

private:
    mutable std::shared_mutex m_;
    std::uint64_t version_ = 0;
    std::unordered_map<std::string, std::string> entries_;
};

struct Context {
    Context(Options o, const std::filesystem::path& dbFile, std::string key)
        : options(std::move(o)), db(dbFile), secret(std::move(key)) {}

    Options options;
    Db db;
    std::string secret;
    std::string publicUrl;
    CatalogCache catalog;
};

struct Store {
    std::int64_t id = 0;
    std::string slug, name, tagline, kind, city, address, phone, email, hours, colour, pins, orderPrefix;
    int deliveryDays = 0;
    std::int64_t freeAbove = 0, deliveryFee = 0;  // paise
};

std::optional<Store> findStore(SQLite::Database& db, const std::string& slug);
std::optional<Store> storeById(SQLite::Database& db, std::int64_t id);
// From the "store" query member: 400 when missing, 404 when unknown.
Store storeFromQuery(Context& ctx, const httplib::Request& req);
json storeJson(const Store& s);

struct Account {
    std::int64_t id = 0, storeId = 0, points = 0;
    std::string name, phone, email;
    bool trade = false;
};

std::optional<Account> accountById(SQLite::Database& db, std::int64_t id);
// The bearer token's account, or none when the header is missing or the token unknown or revoked.
std::optional<Account> accountFromBearer(Context& ctx, const httplib::Request& req);
// As above, but answers 401 instead of none.
Account requireAccount(Context& ctx, const httplib::Request& req);
json meJson(SQLite::Database& db, const Account& a, const Store& s);

// Columns of a product summary, for "SELECT <kSummaryColumns> FROM products p JOIN categories c ...".
extern const char* const kSummaryColumns;
constexpr int kSummaryColumnCount = 13;
json productSummary(SQLite::Statement& q, int first = 0);
json stockJson(std::optional<std::int64_t> stock);

struct CartLine {
    std::int64_t productId = 0, variantId = 0, qtyMilli = 0;
    std::int64_t price = 0, mrp = 0, total = 0, savings = 0;  // paise
    std::string name, variantName;
    std::optional<std::int64_t> stock;
    json summary;
};

std::vector<CartLine> loadCart(SQLite::Database& db, std::int64_t accountId);
json cartJson(const std::vector<CartLine>& lines);

std::int64_t lineTotal(std::int64_t pricePaise, std::int64_t qtyMilli);

struct PlacedOrder {
    std::string orderNo;
    std::int64_t total = 0;
};
// Turns the cart into an order; throws ApiError when the cart is empty or stock ran out.
PlacedOrder placeOrder(Context& ctx, const Account& a, const Store& s, const std::string& address, bool pickup,
                       const std::string& pay);

}  // namespace talvor
