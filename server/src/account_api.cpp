// Account calls: sign-in, registration, the account record, cart, wishlist, reviews, questions and web links.
#include <charconv>
#include <chrono>
#include <cmath>
#include <mutex>
#include <unordered_map>

#include <sqlite3.h>

#include "routes.h"
#include "security.h"

namespace talvor {
namespace {

// Reads the product id from the route's first capture group. The review and ask routes allow 1 to
// 15 digits, so the largest id, 999999999999999, fits in 64 bits. Text that cannot be read as a
// number gives the same 404 as an id that no product has.
std::int64_t matchId(const httplib::Request& req) {
    const std::string& s = req.matches[1].str();
    std::int64_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars stops at the first character that is not a digit without reporting an error, so
    // the end pointer is compared as well: "12x" parses as 12 but is refused here.
    if (ec != std::errc() || p != s.data() + s.size()) throw ApiError(404, "Product not found.");
    return v;
}

// Sign-in and registration have no account yet, so the store comes from the slug in the body.
// Calls that carry an account use its storeId instead.
Store storeFromBody(Context& ctx, const json& body) {
    const std::string slug = trim(textMember(body, "store", "The store must be text."));
    if (slug.empty()) throw ApiError(400, "Choose a store first.");
    auto s = findStore(ctx.db.conn(), slug);
    if (!s) throw ApiError(404, "Store not found.");
    return *s;
}

Store storeOf(Context& ctx, const Account& a) {
    auto s = storeById(ctx.db.conn(), a.storeId);
    if (!s) throw ApiError(404, "Store not found.");
    return *s;
}

// Ends both sign-in and registration. Each call adds a token row and leaves the account's earlier
// rows in place, so signing in on one device does not remove another's token.
json signedIn(Context& ctx, const Account& a) {
    const std::string token = newToken();
    {
        // The inner block ends the hold on the writer before the reply is built, so other writers
        // do not wait for the reads in meJson and storeOf.
        auto writing = ctx.db.writer();
        SQLite::Statement ins(ctx.db.conn(), "INSERT INTO tokens(hash,account_id,created_at) VALUES(?,?,?)");
        // Only the hash goes into the table. The token itself leaves once, in this reply, and
        // cannot be read back later.
        ins.bind(1, tokenHash(token));
        ins.bind(2, a.id);
        ins.bind(3, nowUnix());
        ins.exec();
    }
    return {{"token", token}, {"me", meJson(ctx.db.conn(), a, storeOf(ctx, a))}};
}

// Failed sign-ins per store and login; enough to stop guessing, small enough to keep in memory.
class Throttle {
public:
    // The window runs from the first failure, not the latest. login() stops at a blocked key
    // before it reaches failed(), so attempts made while blocked do not extend the wait. With ten
    // failures counted, the eleventh attempt is refused until more than 900 seconds have passed
    // since the first.
    bool blocked(const std::string& key) {
        std::lock_guard lock(m_);
        auto it = fails_.find(key);
        if (it == fails_.end()) return false;
        if (now() - it->second.since > kWindow) {
            fails_.erase(it);
            return false;
        }
        return it->second.count >= kLimit;
    }
    void failed(const std::string& key) {
        std::lock_guard lock(m_);
        // Bounds the memory: once the map holds more than 50000 keys, the next failure empties it
        // and all counting starts again.
        if (fails_.size() > 50000) fails_.clear();
        auto& f = fails_[key];
        // A key not seen before arrives here with count 0, because operator[] zero-initialises it.
        // Failures at 0 s and 100 s give count 2 with since 0; one at 901 s opens a new window
        // with since 901 and count 1.
        if (f.count == 0 || now() - f.since > kWindow) f = {0, now()};
        ++f.count;
    }
    void succeeded(const std::string& key) {
        std::lock_guard lock(m_);
        fails_.erase(key);
    }

private:
    // In seconds, the unit of nowUnix().
    static constexpr std::int64_t kWindow = 15 * 60;
    static constexpr int kLimit = 10;
    struct Fails {
        int count;
        std::int64_t since;
    };
    static std::int64_t now() { return nowUnix(); }
    // Each public method takes this lock itself and it is not recursive, so one of them must not
    // call another.
    std::mutex m_;
    std::unordered_map<std::string, Fails> fails_;
};

// Shared by all sign-in requests. The counts live only in this process, so a restart clears them.
Throttle throttle;

// The throttle is consulted before the account lookup and the password check, so a blocked key
// costs neither. Failures count per store and login whether or not the account exists.
void login(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const json body = parseBody(req);
    const Store s = storeFromBody(ctx, body);
    const std::string loginId = trim(textMember(body, "login", "The login must be text."));
    const std::string password = textMember(body, "password", "The password must be text.");
    if (loginId.empty() || password.empty())
        throw ApiError(422, "Enter your email or mobile number and your password.");

    const bool byEmail = loginId.find('@') != std::string::npos;
    // Must produce the same form that registerAccount stores, a lower-case email or a normalised
    // mobile number, or the lookup below finds nothing.
    const std::string key = byEmail ? lower(loginId) : normaliseMobile(loginId);
    const std::string throttleKey = std::to_string(s.id) + "/" + (key.empty() ? lower(loginId) : key);
    if (throttle.blocked(throttleKey)) throw ApiError(429, "Too many attempts. Please try again in a few minutes.");

    auto& db = ctx.db.conn();
    SQLite::Statement q(db, byEmail ? "SELECT id,password_hash FROM accounts WHERE store_id=? AND email=?"
                                    : "SELECT id,password_hash FROM accounts WHERE store_id=? AND phone=?");
    q.bind(1, s.id);
    q.bind(2, key);
    std::int64_t accountId = 0;
    std::string stored;
    // An empty key skips the query and leaves accountId at 0, which goes on as an unknown login.
    if (!key.empty() && q.executeStep()) {
        accountId = q.getColumn(0).getInt64();
        stored = q.getColumn(1).getString();
    }
    // Ends the read here, so it does not stay open through the password check and the token
    // insert.
    q.reset();
    // Unknown logins cost as much as wrong passwords, so timing does not tell which accounts exist.
    static const std::string dummy = hashPassword("not-a-password", ctx.options.fastHash);
    // checkPassword stands first so that && cannot skip its cost. The accountId test is needed as
    // well: for an unknown login, typing the dummy's own password would match the dummy hash.
    const bool ok = checkPassword(stored.empty() ? dummy : stored, password) && accountId != 0;
    if (!ok) {
        throttle.failed(throttleKey);
        throw ApiError(401, "Wrong email, mobile number or password.");
    }
    throttle.succeeded(throttleKey);
    sendJson(res, signedIn(ctx, *accountById(db, accountId)));
}

// The extended code tells a duplicate from other constraint failures, such as a NULL in a required
// column; the plain result code is the same for both.
bool isUniqueViolation(const SQLite::Exception& e) {
    return e.getExtendedErrorCode() == SQLITE_CONSTRAINT_UNIQUE;
}

// Checks the fields first, then looks for duplicates, and only then hashes and inserts. A new
// account is signed in at once, so the 201 reply has the same shape as that of login.
void registerAccount(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const json body = parseBody(req);
    const Store s = storeFromBody(ctx, body);
    const std::string name = trim(textMember(body, "name", "The name must be text."));
    const std::string phoneText = trim(textMember(body, "phone", "The mobile number must be text."));
    const std::string email = lower(trim(textMember(body, "email", "The email must be text.")));
    // Not trimmed, unlike the other fields: spaces at the ends are part of the password, and
    // login() reads it the same way.
    const std::string password = textMember(body, "password", "The password must be text.");

    if (name.empty()) throw ApiError(422, "Please enter your name.");
    if (textLength(name) > 80) throw ApiError(422, "The name is too long.");
    if (phoneText.empty()) throw ApiError(422, "Please enter your mobile number.");
    const std::string phone = normaliseMobile(phoneText);
    // The size is tested first, so phone[0] exists when it is read. A ten-digit number starting
    // with 5 is refused, one starting with 6 passes.
    if (phone.size() != 10 || phone[0] < '6') throw ApiError(422, "Enter a valid 10-digit mobile number.");
    if (!email.empty() && !looksLikeEmail(email)) throw ApiError(422, "Enter a valid email address.");
    if (textLength(password) < 8) throw ApiError(422, "Use a password of at least 8 characters.");
    if (password.size() > 128) throw ApiError(422, "Use a password of at most 128 characters.");

    auto& db = ctx.db.conn();
    // Tells whether an account of this store already has the value. The store id is always the
    // first parameter, so the same number or email may be registered in another store.
    auto taken = [&](const char* sql, const std::string& v) {
        SQLite::Statement q(db, sql);
        q.bind(1, s.id);
        q.bind(2, v);
        return q.executeStep();
    };
    const char* phoneTaken = "This mobile number already has an account. Please sign in.";
    const char* emailTaken = "This email already has an account. Please sign in.";
    // These lookups give the usual duplicate its exact message. They hold no lock, so the insert
    // below must still expect a violation.
    if (taken("SELECT 1 FROM accounts WHERE store_id=? AND phone=?", phone)) throw ApiError(422, phoneTaken);
    if (!email.empty() && taken("SELECT 1 FROM accounts WHERE store_id=? AND email=?", email))
        throw ApiError(422, emailTaken);

    // Hashed before the writer is taken, so other writers do not wait for the hashing.
    const std::string hash = hashPassword(password, ctx.options.fastHash);
    std::int64_t id = 0;
    // When an exception reaches the handler, the statement and the writer guard are already
    // destroyed, so the repeated phone lookup there runs without holding the writer. It finds out
    // which of the two values collided.
    try {
        auto writing = ctx.db.writer();
        SQLite::Statement ins(db,
                              "INSERT INTO accounts(store_id,name,phone,email,password_hash,created_at) "
                              "VALUES(?,?,?,?,?,?)");
        ins.bind(1, s.id);
        ins.bind(2, name);
        ins.bind(3, phone);
        // A missing email is stored as NULL, which bind with only an index sets. SQLite treats
        // NULLs in a unique key as distinct, so many accounts can go without an email; two empty
        // strings would collide.
        if (email.empty())
            ins.bind(4);
        else
            ins.bind(4, email);
        ins.bind(5, hash);
        ins.bind(6, isoTime(nowUnix()));
        ins.exec();
        // Read while the writer is still held, before another insert on this connection can
        // replace the value.
        id = db.getLastInsertRowid();
    } catch (const SQLite::Exception& e) {
        // Two registrations raced past the checks above.
        if (isUniqueViolation(e)) throw ApiError(422, taken("SELECT 1 FROM accounts WHERE store_id=? AND phone=?", phone) ? phoneTaken : emailTaken);
        // Anything other than a duplicate goes on to the caller unchanged.
        throw;
    }
    sendJson(res, signedIn(ctx, *accountById(db, id)), 201);
}

void me(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const Account a = requireAccount(ctx, req);
    sendJson(res, {{"me", meJson(ctx.db.conn(), a, storeOf(ctx, a))}});
}

void getCart(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const Account a = requireAccount(ctx, req);
    sendJson(res, {{"cart", cartJson(loadCart(ctx.db.conn(), a.id))}});
}

// An empty stock means the column is NULL, and storeCartLine then applies no limit. Zero is
// different: it means sold out.
struct ProductRow {
    std::optional<std::int64_t> stock;
    std::int64_t variants = 0;
};

// A product of another store gives the same 404 as one that does not exist. setWishlist, review
// and ask call this for that check alone and ignore the row.
ProductRow productOfStore(SQLite::Database& db, std::int64_t productId, std::int64_t storeId) {
    CachedStatement q(db,
                        "SELECT stock, (SELECT COUNT(*) FROM variants v WHERE v.product_id=p.id) FROM products p "
                        "WHERE id=? AND store_id=?");
    q->bind(1, productId);
    q->bind(2, storeId);
    if (!q->executeStep()) throw ApiError(404, "Product not found.");
    ProductRow r;
    if (!q->getColumn(0).isNull()) r.stock = q->getColumn(0).getInt64();
    r.variants = q->getColumn(1).getInt64();
    return r;
}

// The write itself, as short as it can be: every other writer waits for it.
void storeCartLine(Context& ctx, const Account& a, std::int64_t productId, std::optional<std::int64_t> variantId,
                   std::int64_t milli) {
    auto& db = ctx.db.conn();
    // Opened before the first read, so the stock and the existing line cannot be changed by
    // another writer between the checks and the write. Every refusal below throws before commit.
    WriteTransaction tx(ctx.db);
    const ProductRow p = productOfStore(db, productId, a.storeId);
    if (variantId) {
        // The option must belong to this very product; an id taken from another product is
        // refused.
        CachedStatement v(db, "SELECT 1 FROM variants WHERE id=? AND product_id=?");
        v->bind(1, *variantId);
        v->bind(2, productId);
        if (!v->executeStep()) throw ApiError(404, "Product option not found.");
    } else if (p.variants > 0 && milli > 0) {
        // Only a positive quantity needs an option. A quantity of 0 passes without one, so a line
        // stored with no option can be removed even if the product has options now.
        throw ApiError(422, "Choose an option first.");
    }
    // 0 stands for "no option". A NULL would never equal another NULL in the conflict key, so the
    // upsert below would add a second line instead of updating the first.
    const std::int64_t vid = variantId.value_or(0);
    if (milli == 0) {
        // Removing a line that is not there deletes no rows and still succeeds.
        CachedStatement del(db, "DELETE FROM cart_lines WHERE account_id=? AND product_id=? AND variant_id=?");
        del->bind(1, a.id);
        del->bind(2, productId);
        del->bind(3, vid);
        del->exec();
    } else {
        CachedStatement cur(db, "SELECT qty_milli FROM cart_lines WHERE account_id=? AND product_id=? AND variant_id=?");
        cur->bind(1, a.id);
        cur->bind(2, productId);
        cur->bind(3, vid);
        const std::int64_t had = cur->executeStep() ? cur->getColumn(0).getInt64() : 0;
        cur->reset();
        // Lowering a line is always allowed; raising it must fit the stock.
        if (milli > had && p.stock) {
            if (*p.stock <= 0) throw ApiError(422, "This product is out of stock.");
            // Stock counts whole units, so the quantity is rounded up: 1500 thousandths give 2499
            // / 1000 = 2 and need a stock of 2, while 2000 give 2999 / 1000 = 2 and fit the same
            // stock.
            if ((milli + 999) / 1000 > *p.stock) throw ApiError(422, "Only a few are left. Choose a smaller quantity.");
        }
        // On a conflict only the quantity is replaced, so an existing line keeps its first
        // added_at.
        CachedStatement up(db,
                           "INSERT INTO cart_lines(account_id,product_id,variant_id,qty_milli,added_at) VALUES(?,?,?,?,?) "
                           "ON CONFLICT(account_id,product_id,variant_id) DO UPDATE SET qty_milli=excluded.qty_milli");
        up->bind(1, a.id);
        up->bind(2, productId);
        up->bind(3, vid);
        up->bind(4, milli);
        up->bind(5, nowUnix());
        up->exec();
    }
    tx.commit();
}

// The quantity is the new total of the line, not an amount to add, so sending the same request
// twice leaves the same cart.
void setCart(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const Account a = requireAccount(ctx, req);
    const json body = parseBody(req);
    const std::int64_t productId = intMember(body, "product_id", "The product id must be a whole number.");
    const double qty = numberMember(body, "qty", "The quantity must be a number.");
    const auto variantId = optionalIntMember(body, "variant_id", "The option id must be a whole number.");
    if (qty < 0) throw ApiError(422, "The quantity cannot be negative.");
    if (qty > 999) throw ApiError(422, "That quantity is too large.");
    // Quantities are kept in whole thousandths: 0.25 becomes 250. Anything that rounds to 0, such
    // as 0.0004, removes the line in storeCartLine.
    const auto milli = static_cast<std::int64_t>(std::llround(qty * 1000));

    storeCartLine(ctx, a, productId, variantId, milli);
    // Read back outside the write lock: other writers need not wait for the answer to be built.
    sendJson(res, {{"cart", cartJson(loadCart(ctx.db.conn(), a.id))}});
}

void getWishlist(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const Account a = requireAccount(ctx, req);
    // Newest first. added_at comes from nowUnix() in whole seconds, so rowid settles the order of
    // products added within the same second.
    SQLite::Statement q(ctx.db.conn(), std::string("SELECT ") + kSummaryColumns +
                                           " FROM wishlist w JOIN products p ON p.id=w.product_id "
                                           "JOIN categories c ON c.id=p.category_id WHERE w.account_id=? "
                                           "ORDER BY w.added_at DESC, w.rowid DESC");
    q.bind(1, a.id);
    json list = json::array();
    while (q.executeStep()) list.push_back(productSummary(q));
    sendJson(res, {{"products", list}});
}

// The body names the wanted state rather than a toggle, so a repeated request does no harm. Adding
// a product that is already listed is ignored and keeps its original added_at, and with it its
// place in the list.
void setWishlist(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const Account a = requireAccount(ctx, req);
    const json body = parseBody(req);
    const std::int64_t productId = intMember(body, "product_id", "The product id must be a whole number.");
    const bool on = boolMember(body, "on", "The wishlist choice must be true or false.");
    auto& db = ctx.db.conn();
    productOfStore(db, productId, a.storeId);
    auto writing = ctx.db.writer();
    SQLite::Statement q(db, on ? "INSERT OR IGNORE INTO wishlist(account_id,product_id,added_at) VALUES(?,?,?)"
                               : "DELETE FROM wishlist WHERE account_id=? AND product_id=?");
    q.bind(1, a.id);
    q.bind(2, productId);
    // Only the INSERT has a third placeholder; binding it on the DELETE would be an error.
    if (on) q.bind(3, nowUnix());
    q.exec();
    sendJson(res, {{"ok", true}, {"wished", on}});
}

// "Priya Sharma" -> "Priya S.": reviews show who wrote them without the full name.
std::string shortName(const std::string& name) {
    auto sp = name.find(' ');
    // A name without a space, or with nothing after the first one, is returned whole, so name[sp +
    // 1] below exists. Only the word after the first space counts: "Ravi Kumar Singh" becomes
    // "Ravi K."
    if (sp == std::string::npos || sp + 1 >= name.size()) return name;
    return name.substr(0, sp) + " " + name[sp + 1] + ".";
}

void review(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const Account a = requireAccount(ctx, req);
    const std::int64_t productId = matchId(req);
    const json body = parseBody(req);
    const std::int64_t rating = intMember(body, "rating", "The rating must be a whole number.");
    const std::string title = trim(textMember(body, "title", "The title must be text."));
    const std::string text = trim(textMember(body, "body", "The review must be text."));
    if (rating < 1 || rating > 5) throw ApiError(422, "Choose a rating from 1 to 5 stars.");
    if (textLength(title) > 120) throw ApiError(422, "The review title is too long.");
    if (textLength(text) > 2000) throw ApiError(422, "The review is too long.");

    auto& db = ctx.db.conn();
    // One transaction covers the order check, the review and the product's totals, so readers
    // never see a review that the totals do not include.
    WriteTransaction tx(ctx.db);
    productOfStore(db, productId, a.storeId);
    // One order that is not cancelled is enough, whatever other step it has reached.
    SQLite::Statement o(db,
                        "SELECT 1 FROM orders o JOIN order_items i ON i.order_id=o.id WHERE o.account_id=? "
                        "AND i.product_id=? AND o.step<>'cancelled' LIMIT 1");
    o.bind(1, a.id);
    o.bind(2, productId);
    if (!o.executeStep()) throw ApiError(403, "You can review products you have ordered.");
    o.reset();
    // An account has one review per product. Writing again replaces the text, rating, author and
    // date instead of adding a second row.
    SQLite::Statement up(db,
                         "INSERT INTO reviews(product_id,account_id,author,rating,title,body,created_at) "
                         "VALUES(?,?,?,?,?,?,?) ON CONFLICT(product_id,account_id) DO UPDATE SET "
                         "rating=excluded.rating, title=excluded.title, body=excluded.body, "
                         "author=excluded.author, created_at=excluded.created_at");
    up.bind(1, productId);
    up.bind(2, a.id);
    up.bind(3, shortName(a.name));
    up.bind(4, rating);
    up.bind(5, title);
    up.bind(6, text);
    up.bind(7, isoTime(nowUnix()));
    up.exec();
    // Counted afresh from the reviews, because the upsert may have replaced a rating. With 5 and 3
    // stored the totals are 8 and 2; if the 3 becomes a 4 they are 9 and 2, where simply adding
    // the new rating would give 12 and 3.
    SQLite::Statement agg(db,
                          "UPDATE products SET rating_sum=(SELECT COALESCE(SUM(rating),0) FROM reviews WHERE product_id=?), "
                          "rating_count=(SELECT COUNT(*) FROM reviews WHERE product_id=?) WHERE id=?");
    agg.bind(1, productId);
    agg.bind(2, productId);
    agg.bind(3, productId);
    agg.exec();
    tx.commit();
    // Comes after the commit, so a reload that follows finds the new totals.
    ctx.catalog.invalidate();  // ratings changed
    sendJson(res, {{"ok", true}, {"review", {{"rating", rating}, {"title", title}, {"body", text}}}});
}

// The product is checked before the wording, so an unknown product gives 404 even when the
// question is empty.
void ask(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const Account a = requireAccount(ctx, req);
    const std::int64_t productId = matchId(req);
    const json body = parseBody(req);
    const std::string question = trim(textMember(body, "question", "The question must be text."));
    auto& db = ctx.db.conn();
    productOfStore(db, productId, a.storeId);
    if (question.empty()) throw ApiError(422, "Please write your question.");
    if (textLength(question) > 500) throw ApiError(422, "The question is too long.");
    auto writing = ctx.db.writer();
    SQLite::Statement ins(db, "INSERT INTO questions(product_id,account_id,question,created_at) VALUES(?,?,?,?)");
    ins.bind(1, productId);
    ins.bind(2, a.id);
    ins.bind(3, question);
    ins.bind(4, isoTime(nowUnix()));
    ins.exec();
    sendJson(res, {{"ok", true}});
}

// Store paths the app may ask for: the shopper's pages and store fronts, nothing that leaves the site.
bool allowedWebPath(const std::string& to) {
    // The slash after the prefix is required: "/shop/orders?page=2" passes, while "/shop" and
    // "/shopping" do not.
    if (to.size() > 200 || !(to.starts_with("/shop/") || to.starts_with("/store/"))) return false;
    if (to.find("//") != std::string::npos || to.find("..") != std::string::npos) return false;
    // The unsigned type matters: isalnum is undefined for negative values, which bytes above 127
    // would have where char is signed.
    for (unsigned char c : to)
        if (!(std::isalnum(c) || std::string_view("/-_.?=&%").find(static_cast<char>(c)) != std::string_view::npos))
            return false;
    return true;
}

void webLink(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const Account a = requireAccount(ctx, req);
    const json body = parseBody(req);
    const std::string to = trim(textMember(body, "to", "The page address must be text."));
    if (!allowedWebPath(to)) throw ApiError(422, "This page cannot be opened from the app.");
    const std::int64_t expires = nowUnix() + ctx.options.linkTtlSeconds;
    const std::string account = std::to_string(a.id), exp = std::to_string(expires);
    // The signature ties the page to this account and expiry, so changing one of them in the link
    // no longer matches it. Newlines separate the parts, and allowedWebPath lets none into the
    // path. Whoever checks the link must build the same text in the same order.
    const std::string sig = hmacHex(ctx.secret, "web-link\n" + account + "\n" + exp + "\n" + to);
    // The values are percent-encoded here, so a "?" or "&" inside the page path stays within its
    // own parameter. The signature covers the path as it was before encoding.
    const std::string url = httplib::append_query_params(
        ctx.publicUrl + "/web/enter", {{"to", to}, {"a", account}, {"e", exp}, {"s", sig}});
    sendJson(res, {{"url", url}, {"expires_at", isoTime(expires)}});
}

}  // namespace

void registerAccountRoutes(httplib::Server& svr, Context& ctx) {
    auto bind = [&ctx](Handler fn) { return withContext(ctx, fn); };
    svr.Post("/api/v1/shop/login", bind(login));
    svr.Post("/api/v1/shop/register", bind(registerAccount));
    svr.Get("/api/v1/shop/me", bind(me));
    svr.Get("/api/v1/shop/cart", bind(getCart));
    svr.Post("/api/v1/shop/cart", bind(setCart));
    svr.Get("/api/v1/shop/wishlist", bind(getWishlist));
    svr.Post("/api/v1/shop/wishlist", bind(setWishlist));
    // The parentheses form the capture group that matchId reads. An id of 16 or more digits does
    // not match the route at all.
    svr.Post(R"(/api/v1/shop/product/(\d{1,15})/review)", bind(review));
    svr.Post(R"(/api/v1/shop/product/(\d{1,15})/ask)", bind(ask));
    svr.Post("/api/v1/shop/web-link", bind(webLink));
}

}  // namespace talvor
