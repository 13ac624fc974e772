/*
 * Reads stores, accounts, products and carts from SQLite, shapes them as JSON for the API, and
 * turns a cart into an order. A request is resolved to a store by its query parameter and to an
 * account by its bearer token; the functions below then work on those plain structs. Amounts stay
 * in paise and quantities in thousandths until the JSON is built. Rows are read by column
 * position, so each column list and its reader must change together. Placing an order ends by
 * emptying the shared catalogue cache, whose version number keeps out results computed before
 * that.
 */
#include "shop.h"

#include <cmath>

#include "order_state.h"
#include "security.h"

namespace talvor {
namespace {

// readStore reads these by position, 0 to 15. A column added or moved here needs the same change
// there.
const char* const kStoreColumns =
    "id,slug,name,tagline,kind,city,address,phone,email,hours,colour,pin_prefixes,order_prefix,"
    "delivery_days,free_delivery_above,delivery_fee";

// The statement must already stand on a row; both callers check executeStep first.
Store readStore(SQLite::Statement& q) {
    Store s;
    s.id = q.getColumn(0).getInt64();
    s.slug = q.getColumn(1).getString();
    s.name = q.getColumn(2).getString();
    s.tagline = q.getColumn(3).getString();
    s.kind = q.getColumn(4).getString();
    s.city = q.getColumn(5).getString();
    s.address = q.getColumn(6).getString();
    s.phone = q.getColumn(7).getString();
    s.email = q.getColumn(8).getString();
    s.hours = q.getColumn(9).getString();
    s.colour = q.getColumn(10).getString();
    s.pins = q.getColumn(11).getString();
    s.orderPrefix = q.getColumn(12).getString();
    s.deliveryDays = q.getColumn(13).getInt();
    s.freeAbove = q.getColumn(14).getInt64();
    s.deliveryFee = q.getColumn(15).getInt64();
    return s;
}

}  // namespace

// Take this before querying the database and hand it to put with the result, so that put can tell
// whether the data changed in between.
std::uint64_t CatalogCache::version() const {
    std::shared_lock lock(m_);
    return version_;
}

// Returns a copy, which stays valid after the lock is released and another thread clears the map.
std::optional<std::string> CatalogCache::get(const std::string& key) const {
    std::shared_lock lock(m_);
    auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    return it->second;
}

void CatalogCache::put(const std::string& key, std::string body, std::uint64_t computedAt) {
    std::unique_lock lock(m_);
    // Drops a body computed from older data. If a reader took version 7 and an invalidate made it
    // 8 meanwhile, storing the body would serve stale stock until the next invalidate.
    if (computedAt != version_) return;
    if (entries_.size() >= 4096) entries_.clear();  // searches are open-ended; keep memory bounded
    entries_[key] = std::move(body);
}

void CatalogCache::invalidate() {
    std::unique_lock lock(m_);
    // Bumped and cleared under one exclusive lock, so no put can slip an old body in between the
    // two.
    ++version_;
    entries_.clear();
}

std::optional<Store> findStore(SQLite::Database& db, const std::string& slug) {
    CachedStatement q(db, std::string("SELECT ") + kStoreColumns + " FROM stores WHERE slug=?");
    q->bind(1, slug);
    if (!q->executeStep()) return std::nullopt;
    return readStore(*q);
}

std::optional<Store> storeById(SQLite::Database& db, std::int64_t id) {
    CachedStatement q(db, std::string("SELECT ") + kStoreColumns + " FROM stores WHERE id=?");
    q->bind(1, id);
    if (!q->executeStep()) return std::nullopt;
    return readStore(*q);
}

// A missing parameter gives 400 and an unknown slug 404, so callers get a valid store or an
// exception.
Store storeFromQuery(Context& ctx, const httplib::Request& req) {
    const std::string slug = queryParam(req, "store");
    if (slug.empty()) throw ApiError(400, "Choose a store first.");
    auto s = findStore(ctx.db.conn(), slug);
    if (!s) throw ApiError(404, "Store not found.");
    return *s;
}

json storeJson(const Store& s) {
    return {{"slug", s.slug},
            {"name", s.name},
            {"tagline", s.tagline},
            {"logo", "/img/store/" + s.slug + ".svg"},
            {"kind", s.kind},
            {"city", s.city},
            {"address", s.address},
            {"phone", s.phone},
            {"email", s.email},
            {"hours", s.hours},
            {"colour", s.colour},
            {"free_delivery_above", rupees(s.freeAbove)},
            {"delivery_fee", rupees(s.deliveryFee)}};
}

// A NULL email is read as an empty string. The column order must match the reads below.
std::optional<Account> accountById(SQLite::Database& db, std::int64_t id) {
    CachedStatement q(db, "SELECT id,store_id,name,phone,COALESCE(email,''),points,trade FROM accounts WHERE id=?");
    q->bind(1, id);
    if (!q->executeStep()) return std::nullopt;
    Account a;
    a.id = q->getColumn(0).getInt64();
    a.storeId = q->getColumn(1).getInt64();
    a.name = q->getColumn(2).getString();
    a.phone = q->getColumn(3).getString();
    a.email = q->getColumn(4).getString();
    a.points = q->getColumn(5).getInt64();
    a.trade = q->getColumn(6).getInt() != 0;
    return a;
}

namespace {
std::string bearerToken(const httplib::Request& req) {
    const std::string h = req.get_header_value("Authorization");
    // The length test comes first, as a shorter header cannot hold the scheme and its space. The
    // scheme is compared in lower case; a header with nothing after it yields an empty token, the
    // same as no header.
    if (h.size() < 7 || lower(h.substr(0, 7)) != "bearer ") return {};
    return trim(h.substr(7));
}
}  // namespace

// Gives nullopt alike for no token, an unknown or revoked one, and one whose account row is gone.
// The lookup uses the token's hash, so the raw token is not sent to the database.
std::optional<Account> accountFromBearer(Context& ctx, const httplib::Request& req) {
    const std::string token = bearerToken(req);
    if (token.empty()) return std::nullopt;
    auto& db = ctx.db.conn();
    CachedStatement q(db, "SELECT account_id FROM tokens WHERE hash=? AND revoked_at IS NULL");
    q->bind(1, tokenHash(token));
    if (!q->executeStep()) return std::nullopt;
    return accountById(db, q->getColumn(0).getInt64());
}

// Checks for a token first only to choose the message: never signed in, or a session that no
// longer works.
Account requireAccount(Context& ctx, const httplib::Request& req) {
    if (bearerToken(req).empty()) throw ApiError(401, "Please sign in.");
    auto a = accountFromBearer(ctx, req);
    if (!a) throw ApiError(401, "Your session has ended. Please sign in again.");
    return *a;
}

// The store slug comes from s without a check against the account's storeId, so pass the account's
// own store.
json meJson(SQLite::Database& db, const Account& a, const Store& s) {
    json addresses = json::array();
    CachedStatement q(db, "SELECT id,label,line,city,pincode FROM addresses WHERE account_id=? ORDER BY id");
    q->bind(1, a.id);
    while (q->executeStep()) {
        addresses.push_back({{"id", q->getColumn(0).getInt64()},
                             {"label", q->getColumn(1).getString()},
                             {"line", q->getColumn(2).getString()},
                             {"city", q->getColumn(3).getString()},
                             {"pincode", q->getColumn(4).getString()}});
    }
    return {{"id", a.id},        {"name", a.name},   {"phone", a.phone},         {"email", a.email},
            {"trade", a.trade},  {"points", a.points}, {"store", s.slug},        {"addresses", addresses}};
}

// Thirteen columns, read by productSummary at offsets 0 to 12. Queries using them must alias
// products as p and categories as c, and kSummaryColumnCount must equal their number, since
// loadCart finds its own columns after them.
const char* const kSummaryColumns =
    "p.id, p.name, p.brand, p.size, p.price, p.mrp, p.stock, p.picture, p.rating_sum, p.rating_count, c.name, "
    "(SELECT COUNT(*) FROM variants v WHERE v.product_id=p.id), p.created_at";

// No value means stock is not tracked, and the product shows as available. The "left" field is
// sent only for a tracked stock above zero.
json stockJson(std::optional<std::int64_t> stock) {
    if (!stock) return {{"ok", true}, {"label", "In stock"}, {"colour", "green"}};
    if (*stock <= 0) return {{"ok", false}, {"label", "Out of stock"}, {"colour", "red"}};
    return {{"ok", true}, {"label", "Only " + std::to_string(*stock) + " left"}, {"colour", "orange"}, {"left", *stock}};
}

// f is the position of the first summary column in the row, so a query may place other columns
// before them.
json productSummary(SQLite::Statement& q, int f) {
    const auto id = q.getColumn(f).getInt64();
    const auto ratingSum = q.getColumn(f + 8).getInt64();
    const auto ratingCount = q.getColumn(f + 9).getInt64();
    // Rounds to one decimal: a sum of 13 over 3 ratings gives 43.33, then 43, then 4.3. Without
    // ratings it is 0, which also avoids a division by zero.
    const double rating = ratingCount ? std::round(static_cast<double>(ratingSum) * 10.0 / ratingCount) / 10.0 : 0.0;
    std::optional<std::int64_t> stock;
    if (!q.getColumn(f + 6).isNull()) stock = q.getColumn(f + 6).getInt64();
    return {{"id", id},
            {"name", q.getColumn(f + 1).getString()},
            {"brand", q.getColumn(f + 2).getString()},
            {"size", q.getColumn(f + 3).getString()},
            {"price", rupees(q.getColumn(f + 4).getInt64())},
            {"mrp", rupees(q.getColumn(f + 5).getInt64())},
            {"stock", stockJson(stock)},
            {"image", q.getColumn(f + 7).getInt() ? "/img/p/" + std::to_string(id) + ".svg" : std::string()},
            {"rating", rating},
            {"reviews", ratingCount},
            {"category", q.getColumn(f + 10).getString()},
            {"options", q.getColumn(f + 11).getInt64()},
            {"created_at", q.getColumn(f + 12).getString()}};
}

// Adding 500 before the division rounds half a paisa up, for amounts that are not negative. At
// 4999 paise and a quantity of 250, 1249750 + 500 divided by 1000 gives 1250.
std::int64_t lineTotal(std::int64_t pricePaise, std::int64_t qtyMilli) {
    return (pricePaise * qtyMilli + 500) / 1000;
}

// Prices come from the current product and variant rows, so a cart follows price changes until the
// order is placed.
std::vector<CartLine> loadCart(SQLite::Database& db, std::int64_t accountId) {
    // The inner joins leave out lines whose product or category is gone. The left join keeps a
    // line whose variant is gone, and its product_id condition stops a variant of another product
    // from setting the price.
    CachedStatement q(db, std::string("SELECT ") + kSummaryColumns +
                                ", cl.variant_id, cl.qty_milli, v.name, v.price, v.mrp "
                                "FROM cart_lines cl JOIN products p ON p.id=cl.product_id "
                                "JOIN categories c ON c.id=p.category_id "
                                "LEFT JOIN variants v ON v.id=cl.variant_id AND v.product_id=cl.product_id "
                                "WHERE cl.account_id=? ORDER BY cl.rowid");
    q->bind(1, accountId);
    std::vector<CartLine> lines;
    const int f = kSummaryColumnCount;
    while (q->executeStep()) {
        CartLine l;
        l.summary = productSummary(*q);
        l.productId = q->getColumn(0).getInt64();
        l.name = q->getColumn(1).getString();
        if (!q->getColumn(6).isNull()) l.stock = q->getColumn(6).getInt64();
        l.variantId = q->getColumn(f).getInt64();
        l.qtyMilli = q->getColumn(f + 1).getInt64();
        // A line without a variant has id 0. If the variant row is missing, the product's own
        // price applies and variantName is left unset.
        if (l.variantId != 0 && !q->getColumn(f + 2).isNull()) {
            l.variantName = q->getColumn(f + 2).getString();
            l.price = q->getColumn(f + 3).getInt64();
            l.mrp = q->getColumn(f + 4).getInt64();
        } else {
            l.price = q->getColumn(4).getInt64();
            l.mrp = q->getColumn(5).getInt64();
        }
        l.total = lineTotal(l.price, l.qtyMilli);
        // Taken from the two rounded totals, so total plus savings equals the rounded MRP total.
        // An MRP at or below the price gives 0, not a negative saving.
        l.savings = l.mrp > l.price ? lineTotal(l.mrp, l.qtyMilli) - l.total : 0;
        lines.push_back(std::move(l));
    }
    return lines;
}

// count is the number of lines, not of units, and total leaves out delivery, which placeOrder
// adds.
json cartJson(const std::vector<CartLine>& lines) {
    json out = json::array();
    std::int64_t total = 0, savings = 0;
    for (const auto& l : lines) {
        out.push_back({{"product", l.summary},
                       {"variant", l.variantId ? json(l.variantName) : json(nullptr)},
                       {"variant_id", l.variantId ? json(l.variantId) : json(nullptr)},
                       {"price", rupees(l.price)},
                       {"mrp", rupees(l.mrp)},
                       {"qty", quantity(l.qtyMilli)},
                       {"total", rupees(l.total)},
                       {"savings", rupees(l.savings)}});
        total += l.total;
        savings += l.savings;
    }
    return {{"lines", out}, {"count", lines.size()}, {"total", rupees(total)}, {"savings", rupees(savings)}};
}

PlacedOrder placeOrder(Context& ctx, const Account& a, const Store& s, const std::string& address, bool pickup,
                       const std::string& pay) {
    auto& db = ctx.db.conn();
    // Opened before the cart is read, so the stock check, the order number, the stock update and
    // the emptied cart belong to one transaction. The exceptions below leave before the commit.
    WriteTransaction tx(ctx.db);
    const auto lines = loadCart(db, a.id);
    if (lines.empty()) throw ApiError(409, "Your cart is empty.");
    std::int64_t sum = 0;
    for (const auto& l : lines) {
        // A part unit needs a whole one in stock: 1500 thousandths count as 2, 250 as 1.
        const auto units = (l.qtyMilli + 999) / 1000;
        if (l.stock && *l.stock < units) throw ApiError(409, "Some items in your cart are out of stock.");
        sum += l.total;
    }
    // A sum exactly at the limit already ships free, and pickup has no fee.
    const std::int64_t shipping = (pickup || sum >= s.freeAbove) ? 0 : s.deliveryFee;
    const auto now = nowUnix();

    CachedStatement cnt(db, "SELECT COUNT(*) FROM orders WHERE store_id=?");
    cnt->bind(1, s.id);
    cnt->executeStep();
    // A store's first order gets 100001 after the prefix, and one with three orders gets 100004
    // next. This relies on order rows staying in the table, as the number comes from their count.
    const std::string orderNo = s.orderPrefix + std::to_string(100001 + cnt->getColumn(0).getInt64());

    CachedStatement io(db,
                         "INSERT INTO orders(store_id,account_id,order_no,step,times,placed_at,pay,paid,address,pickup,"
                         "shipping,discount,total,code) VALUES(?,?,?,'placed',?,?,?,?,?,?,?,0,?,?)");
    io->bind(1, s.id);
    io->bind(2, a.id);
    io->bind(3, orderNo);
    // A JSON object from step to time, starting with the same moment as placed_at.
    io->bind(4, json{{"placed", isoTime(now)}}.dump());
    io->bind(5, isoTime(now));
    io->bind(6, pay);
    io->bind(7, pay == "online" ? 1 : 0);
    io->bind(8, address);
    io->bind(9, pickup ? 1 : 0);
    io->bind(10, shipping);
    io->bind(11, sum + shipping);
    io->bind(12, randomDigits(4));
    io->exec();
    // Read straight after the insert, because a later insert on this connection would replace the
    // value. The items need it too.
    const auto orderId = db.getLastInsertRowid();
    scheduleOrder(db, orderId);
    int pos = 0;
    for (const auto& l : lines) {
        // Name, prices and total are copied into the item, so later catalogue changes do not alter
        // what the order shows.
        CachedStatement ii(db,
                             "INSERT INTO order_items(order_id,position,product_id,variant_id,name,qty_milli,price,mrp,"
                             "total) VALUES(?,?,?,?,?,?,?,?,?)");
        ii->bind(1, orderId);
        ii->bind(2, pos++);
        ii->bind(3, l.productId);
        ii->bind(4, l.variantId);
        ii->bind(5, l.variantName.empty() ? l.name : l.name + " (" + l.variantName + ")");
        ii->bind(6, l.qtyMilli);
        ii->bind(7, l.price);
        ii->bind(8, l.mrp);
        ii->bind(9, l.total);
        ii->exec();
        if (l.stock) {
            CachedStatement us(db, "UPDATE products SET stock=MAX(0, stock-?) WHERE id=? AND stock IS NOT NULL");
            // Must round as the stock check above does, or the units taken would differ from those
            // checked.
            us->bind(1, (l.qtyMilli + 999) / 1000);
            us->bind(2, l.productId);
            us->exec();
        }
    }
    // Deletes by account, so lines that loadCart left out go as well.
    CachedStatement clear(db, "DELETE FROM cart_lines WHERE account_id=?");
    clear->bind(1, a.id);
    clear->exec();
    // One loyalty point per hundred rupees.
    CachedStatement pts(db, "UPDATE accounts SET points=points+? WHERE id=?");
    // Paise over 10000, rounded down, with delivery included: 25990 paise earn 2 points.
    pts->bind(1, (sum + shipping) / 10000);
    pts->bind(2, a.id);
    pts->exec();
    tx.commit();
    // Must follow the commit. Earlier, another request could read the old stock under the new
    // version and cache it.
    ctx.catalog.invalidate();  // stock changed
    return {orderNo, sum + shipping};
}

}  // namespace talvor
