// Storefront calls that need no account: stores, home, product list and page, delivery check,
// restock alerts and the generated pictures.
#include <charconv>
#include <sstream>

#include "pictures.h"
#include "routes.h"

namespace talvor {
namespace {

constexpr int kPerPage = 24;

std::int64_t matchId(const httplib::Request& req) {
    // The reference keeps the temporary string alive to the end of the function, which the
    // pointers given to from_chars rely on.
    const std::string& s = req.matches[1].str();
    std::int64_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size()) throw ApiError(404, "Product not found.");
    return v;
}

// Gives nothing for empty text, for trailing characters as in "12a" and for values beyond 64 bits.
// A minus sign is accepted, so "-5" gives -5 and callers must check the range themselves.
std::optional<std::int64_t> wholeNumber(const std::string& s) {
    std::int64_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

// LIKE pattern for a word, with the wildcards in it taken literally.
std::string likePattern(const std::string& word) {
    // The word 50% becomes %50\%%, which finds a literal "50%" anywhere in the text. The backslash
    // only works because each query that uses the pattern names it in an ESCAPE clause.
    std::string out = "%";
    for (char c : word) {
        if (c == '%' || c == '_' || c == '\\') out += '\\';
        out += c;
    }
    return out + "%";
}

// Splits at whitespace and keeps the first eight words; later ones are silently ignored. This
// bounds how many conditions and bound values a search can add to its SQL.
std::vector<std::string> words(const std::string& q) {
    std::vector<std::string> out;
    std::istringstream in(q);
    std::string w;
    while (in >> w && out.size() < 8) out.push_back(w);
    return out;
}

// Steps the statement through to its end, so it can be used once per run. The query must select
// kSummaryColumns first, because productSummary reads the row by that layout.
json summaries(SQLite::Statement& q) {
    json list = json::array();
    while (q.executeStep()) list.push_back(productSummary(q));
    return list;
}

void listStores(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const std::string q = trim(queryParam(req, "q"));
    if (textLength(q) > 100) throw ApiError(400, "The search text is too long.");
    auto& db = ctx.db.conn();
    std::string sql = "SELECT slug FROM stores";
    auto ws = words(q);
    // Each word must occur in the name or the tagline, and all words must match. Only placeholders
    // enter the SQL text; the words themselves are bound below.
    for (size_t i = 0; i < ws.size(); ++i)
        sql += (i ? " AND " : " WHERE ") + std::string("(name LIKE ? ESCAPE '\\' OR tagline LIKE ? ESCAPE '\\')");
    sql += " ORDER BY name COLLATE NOCASE";
    SQLite::Statement st(db, sql);
    // Parameters count from 1, and each word fills two of them, in the same order as the
    // conditions above: two words use 1 to 4.
    int n = 1;
    for (const auto& w : ws) {
        st.bind(n++, likePattern(w));
        st.bind(n++, likePattern(w));
    }
    json stores = json::array();
    while (st.executeStep()) {
        // The query yields only slugs and findStore loads the rest; a store that it does not find
        // is left out of the list.
        auto s = findStore(db, st.getColumn(0).getString());
        if (s)
            stores.push_back({{"slug", s->slug},
                              {"name", s->name},
                              {"tagline", s->tagline},
                              {"logo", "/img/store/" + s->slug + ".svg"},
                              {"kind", s->kind},
                              {"city", s->city}});
    }
    sendJson(res, {{"stores", stores}});
}

void sendCached(httplib::Response& res, const std::string& body) {
    res.set_content(body, "application/json; charset=utf-8");
}

void home(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const Store s = storeFromQuery(ctx, req);
    const std::string key = "home\n" + s.slug;
    if (auto hit = ctx.catalog.get(key)) return sendCached(res, *hit);
    // Taken before the queries and passed to put with the body, so the cached answer carries the
    // version from before its reads and not one that arrived while they ran.
    const auto version = ctx.catalog.version();
    auto& db = ctx.db.conn();
    json categories = json::array();
    {
        // The subquery counts per category, so a category without products is still listed, with a
        // count of 0.
        SQLite::Statement q(db,
                            "SELECT c.id, c.name, (SELECT COUNT(*) FROM products p WHERE p.category_id=c.id) "
                            "FROM categories c WHERE c.store_id=? ORDER BY c.position");
        q.bind(1, s.id);
        while (q.executeStep())
            categories.push_back({{"id", q.getColumn(0).getInt64()},
                                  {"name", q.getColumn(1).getString()},
                                  {"count", q.getColumn(2).getInt64()}});
    }
    const std::string from = std::string("SELECT ") + kSummaryColumns +
                             " FROM products p JOIN categories c ON c.id=p.category_id WHERE p.store_id=?";
    // The deepest relative discount comes first: an mrp of 200 and a price of 150 give 50 * 1.0 /
    // 200 = 0.25. Without the 1.0, SQLite would divide whole numbers and every offer would rank as
    // 0. A NULL stock passes as available, while a stock of 0 keeps a product out.
    SQLite::Statement offers(db, from +
                                     " AND p.mrp > p.price AND (p.stock IS NULL OR p.stock > 0) "
                                     "ORDER BY (p.mrp - p.price) * 1.0 / p.mrp DESC, p.id LIMIT 10");
    offers.bind(1, s.id);
    SQLite::Statement newest(db, from + " ORDER BY p.created_at DESC, p.id DESC LIMIT 12");
    newest.bind(1, s.id);
    sendJson(res, {{"store", storeJson(s)},
                   {"categories", categories},
                   {"offers", summaries(offers)},
                   {"products", summaries(newest)}});
    // Must follow sendJson, which has just filled res.body with the text that is cached.
    ctx.catalog.put(key, res.body, version);
}

void products(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const Store s = storeFromQuery(ctx, req);
    auto& db = ctx.db.conn();
    const std::string q = trim(queryParam(req, "q"));
    if (textLength(q) > 100) throw ApiError(400, "The search text is too long.");

    // Zero means no category filter, whether the parameter is missing, empty or given as 0.
    std::int64_t category = 0;
    if (const auto text = queryParam(req, "category"); !text.empty()) {
        auto v = wholeNumber(text);
        if (!v || *v < 0) throw ApiError(400, "The category must be a whole number.");
        category = *v;
    }
    const std::string sort = queryParam(req, "sort");
    // Column names cannot be bound as parameters, so the sort value only picks one of these fixed
    // texts and never enters the SQL. The id at the end settles ties, so that equal prices or
    // names keep one order from page to page.
    std::string order;
    if (sort.empty())
        order = "p.name COLLATE NOCASE, p.id";
    else if (sort == "price_asc")
        order = "p.price, p.id";
    else if (sort == "price_desc")
        order = "p.price DESC, p.id";
    else if (sort == "newest")
        order = "p.created_at DESC, p.id DESC";
    else
        throw ApiError(400, "Unknown sort order.");
    std::int64_t page = 1;
    if (const auto text = queryParam(req, "page"); !text.empty()) {
        auto v = wholeNumber(text);
        // The upper bound also keeps the row offset small: at most 999999 * 24 = 23999976.
        if (!v || *v < 1 || *v > 1000000) throw ApiError(400, "The page must be a whole number from 1.");
        page = *v;
    }
    // Holds every input that shapes the answer; a new filter or sort option must be added here
    // too, or different requests would share one answer. Category and page are written from their
    // parsed values, so page=07 and page=7 share an entry.
    const std::string key = "products\n" + s.slug + "\n" + q + "\n" + std::to_string(category) + "\n" + sort +
                            "\n" + std::to_string(page);
    if (auto hit = ctx.catalog.get(key)) return sendCached(res, *hit);
    const auto version = ctx.catalog.version();
    // Without this check a category of another store would give an empty list instead of a 404.
    // The error leaves before put, so it is not cached.
    if (category > 0) {
        SQLite::Statement c(db, "SELECT 1 FROM categories WHERE id=? AND store_id=?");
        c.bind(1, category);
        c.bind(2, s.id);
        if (!c.executeStep()) throw ApiError(404, "Category not found.");
    }

    // The count and the list share this text, so the total describes the same set of products that
    // the pages are cut from.
    std::string where = " FROM products p JOIN categories c ON c.id=p.category_id WHERE p.store_id=?";
    if (category > 0) where += " AND p.category_id=?";
    const auto ws = words(q);
    for (size_t i = 0; i < ws.size(); ++i)
        where += " AND (p.name LIKE ? ESCAPE '\\' OR p.brand LIKE ? ESCAPE '\\')";
    // Must bind in the order in which the conditions were added. It returns the next free
    // parameter: with a category and two words, 1 to 6 are filled and 7 comes back, which the list
    // uses for LIMIT and 8 for OFFSET.
    auto bindAll = [&](SQLite::Statement& st) {
        int n = 1;
        st.bind(n++, s.id);
        if (category > 0) st.bind(n++, category);
        for (const auto& w : ws)
            for (int k = 0; k < 2; ++k) st.bind(n++, likePattern(w));
        return n;
    };
    SQLite::Statement count(db, "SELECT COUNT(*)" + where);
    bindAll(count);
    count.executeStep();
    const std::int64_t total = count.getColumn(0).getInt64();

    SQLite::Statement list(db, std::string("SELECT ") + kSummaryColumns + where + " ORDER BY " + order +
                                   " LIMIT ? OFFSET ?");
    int n = bindAll(list);
    list.bind(n++, kPerPage);
    list.bind(n, (page - 1) * kPerPage);
    // Rounds up and gives at least one page: 48 products make 2 pages, 49 make 3 and none still
    // make 1. A page past the end is no error and returns an empty list with the true totals.
    const std::int64_t pages = std::max<std::int64_t>(1, (total + kPerPage - 1) / kPerPage);
    sendJson(res, {{"products", summaries(list)},
                   {"page", page},
                   {"pages", pages},
                   {"total", total},
                   {"per_page", kPerPage}});
    ctx.catalog.put(key, res.body, version);
}

void product(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const Store s = storeFromQuery(ctx, req);
    const std::int64_t id = matchId(req);
    auto& db = ctx.db.conn();
    // The description and category id must stay directly behind the summary columns, since they
    // are read below at kSummaryColumnCount and the index after it. Filtering by store gives
    // another store's product the same 404 as a missing one.
    SQLite::Statement q(db, std::string("SELECT ") + kSummaryColumns +
                                ", p.description, p.category_id FROM products p "
                                "JOIN categories c ON c.id=p.category_id WHERE p.id=? AND p.store_id=?");
    q.bind(1, id);
    q.bind(2, s.id);
    if (!q.executeStep()) throw ApiError(404, "Product not found.");
    json p = productSummary(q);
    p["description"] = q.getColumn(kSummaryColumnCount).getString();
    p["category_id"] = q.getColumn(kSummaryColumnCount + 1).getInt64();

    json variants = json::array();
    SQLite::Statement v(db, "SELECT id,name,price,mrp FROM variants WHERE product_id=? ORDER BY position");
    v.bind(1, id);
    while (v.executeStep())
        variants.push_back({{"id", v.getColumn(0).getInt64()},
                            {"name", v.getColumn(1).getString()},
                            {"price", rupees(v.getColumn(2).getInt64())},
                            {"mrp", rupees(v.getColumn(3).getInt64())}});
    p["variants"] = variants;

    // At most the 50 newest reviews are sent; the id orders those with the same time.
    json reviews = json::array();
    SQLite::Statement r(db,
                        "SELECT rating,title,body,author,created_at FROM reviews WHERE product_id=? "
                        "ORDER BY created_at DESC, id DESC LIMIT 50");
    r.bind(1, id);
    while (r.executeStep())
        reviews.push_back({{"rating", r.getColumn(0).getInt()},
                           {"title", r.getColumn(1).getString()},
                           {"body", r.getColumn(2).getString()},
                           {"name", r.getColumn(3).getString()},
                           {"at", r.getColumn(4).getString()}});
    p["reviews_list"] = reviews;

    json questions = json::array();
    // Questions still waiting for an answer are left out.
    SQLite::Statement qa(db,
                         "SELECT question,answer,created_at FROM questions WHERE product_id=? AND answer IS NOT NULL "
                         "ORDER BY created_at DESC, id DESC LIMIT 50");
    qa.bind(1, id);
    while (qa.executeStep())
        questions.push_back({{"q", qa.getColumn(0).getString()},
                             {"a", qa.getColumn(1).getString()},
                             {"at", qa.getColumn(2).getString()}});
    p["questions"] = questions;

    // The shopper's own state, when a token of this store came along; others see the public page.
    p["wished"] = false;
    p["can_review"] = false;
    p["my_review"] = nullptr;
    // Signing in is optional here, and an account of another store is treated like no account. As
    // these members differ between shoppers, this answer is not put into the shared catalog cache.
    auto a = accountFromBearer(ctx, req);
    if (a && a->storeId == s.id) {
        SQLite::Statement w(db, "SELECT 1 FROM wishlist WHERE account_id=? AND product_id=?");
        w.bind(1, a->id);
        w.bind(2, id);
        p["wished"] = w.executeStep();
        // One order containing the product is enough unless it is cancelled; it need not have been
        // delivered yet.
        SQLite::Statement o(db,
                            "SELECT 1 FROM orders o JOIN order_items i ON i.order_id=o.id WHERE o.account_id=? "
                            "AND i.product_id=? AND o.step<>'cancelled' LIMIT 1");
        o.bind(1, a->id);
        o.bind(2, id);
        p["can_review"] = o.executeStep();
        SQLite::Statement mr(db, "SELECT rating,title,body FROM reviews WHERE account_id=? AND product_id=?");
        mr.bind(1, a->id);
        mr.bind(2, id);
        if (mr.executeStep())
            p["my_review"] = {{"rating", mr.getColumn(0).getInt()},
                              {"title", mr.getColumn(1).getString()},
                              {"body", mr.getColumn(2).getString()}};
    }
    sendJson(res, {{"product", p}});
}

void pincode(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const Store s = storeFromQuery(ctx, req);
    const std::string p = trim(queryParam(req, "p"));
    // Text that is not six digits, or that starts with 0, is no error: the answer then holds only
    // the trimmed pincode and no "serviceable" member.
    json out = {{"pincode", p}};
    const bool sixDigits = p.size() == 6 && p.find_first_not_of("0123456789") == std::string::npos && p[0] != '0';
    if (sixDigits) {
        bool ok = false;
        // The store keeps its area as comma-separated prefixes: with "56,4000" the pincode 560001
        // is served and 400101 is not. Empty entries must be skipped, because every text starts
        // with an empty prefix and a stray comma would open the whole country.
        std::istringstream in(s.pins);
        std::string prefix;
        while (std::getline(in, prefix, ','))
            if (!prefix.empty() && p.starts_with(prefix)) ok = true;
        out["serviceable"] = ok;
        if (ok) {
            out["days"] = s.deliveryDays;
            out["cod"] = true;
        }
    }
    sendJson(res, out);
}

void restock(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const Store s = storeFromQuery(ctx, req);
    const std::int64_t id = matchId(req);
    const json body = parseBody(req);
    // Trimmed and lower-cased before it is checked and stored, so spelling variants of one address
    // end up as the same text.
    const std::string email = lower(trim(textMember(body, "email", "The email must be text.")));
    auto& db = ctx.db.conn();
    SQLite::Statement q(db, "SELECT 1 FROM products WHERE id=? AND store_id=?");
    q.bind(1, id);
    q.bind(2, s.id);
    if (!q.executeStep()) throw ApiError(404, "Product not found.");
    if (!looksLikeEmail(email)) throw ApiError(422, "Enter a valid email address.");
    // Taken after all checks, so a refused request never asks for the writer.
    auto writing = ctx.db.writer();
    // OR IGNORE skips a row that would break a uniqueness constraint instead of raising an error,
    // and the shopper gets the same answer either way.
    SQLite::Statement ins(db, "INSERT OR IGNORE INTO restock_requests(product_id,email,created_at) VALUES(?,?,?)");
    ins.bind(1, id);
    ins.bind(2, email);
    ins.bind(3, isoTime(nowUnix()));
    ins.exec();
    sendJson(res, {{"ok", true}});
}

// Browsers and shared caches may keep a picture for 86400 seconds, one day, so a changed name or
// colour can show late. The policy lets the SVG use inline styles but load or run nothing else.
void sendSvg(httplib::Response& res, const std::string& svg) {
    res.set_header("Cache-Control", "public, max-age=86400");
    res.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
    res.set_content(svg, "image/svg+xml");
}

void picture(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const std::int64_t id = matchId(req);
    auto& db = ctx.db.conn();
    SQLite::Statement q(db,
                        "SELECT p.name, p.brand, p.picture, c.position, s.kind FROM products p "
                        "JOIN categories c ON c.id=p.category_id JOIN stores s ON s.id=p.store_id WHERE p.id=?");
    q.bind(1, id);
    // A product whose picture column is 0 gets the same 404 as an unknown id.
    if (!q.executeStep() || q.getColumn(2).getInt() == 0) throw ApiError(404, "Picture not found.");
    sendSvg(res, productPicture(q.getColumn(0).getString(), q.getColumn(1).getString(), q.getColumn(4).getString(),
                                q.getColumn(3).getInt(), id));
}

void logo(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    auto s = findStore(ctx.db.conn(), req.matches[1].str());
    if (!s) throw ApiError(404, "Picture not found.");
    sendSvg(res, storeLogo(s->name, s->colour));
}

}  // namespace

void registerCatalogRoutes(httplib::Server& svr, Context& ctx) {
    // Every handler goes through withContext, which turns a function taking the Context into one
    // the server can call.
    auto bind = [&ctx](Handler fn) { return withContext(ctx, fn); };
    svr.Get("/api/v1/shop/stores", bind(listStores));
    svr.Get("/api/v1/shop/home", bind(home));
    svr.Get("/api/v1/shop/products", bind(products));
    // Fifteen digits always fit in 64 bits, so matchId cannot overflow on an id that this pattern
    // lets through.
    svr.Get(R"(/api/v1/shop/product/(\d{1,15}))", bind(product));
    svr.Get("/api/v1/shop/pincode", bind(pincode));
    svr.Post(R"(/api/v1/shop/product/(\d{1,15})/restock)", bind(restock));
    svr.Get(R"(/img/p/(\d{1,15})\.svg)", bind(picture));
    svr.Get(R"(/img/store/([a-z0-9-]{1,64})\.svg)", bind(logo));
}

}  // namespace talvor
