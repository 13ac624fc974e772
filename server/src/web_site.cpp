// The store's small web site: signed entry from the app, checkout, profile, order pages and the
// public store front with its password reset. Plain HTML forms, no scripts.
#include <sodium.h>

#include <charconv>

#include "calendar.h"
#include "routes.h"
#include "order_state.h"
#include "security.h"
#include "subscriptions.h"

namespace talvor {
namespace {

// Two hours. The same value sets expires_at on the web_sessions row and Max-Age on the cookie, so
// browser and server are given the same lifetime.
constexpr std::int64_t kSessionSeconds = 2 * 3600;
// Half an hour. The mail text in resetRequest spells out "30 minutes" by hand, so the two have to
// change together.
constexpr std::int64_t kResetSeconds = 30 * 60;
// Set in enter, read in webUser and cleared in signOutEverywhere.
const char* const kCookie = "talvor_web";

// Served from its own route instead of inside the page, because the Content-Security-Policy in
// sendPage lets styles come only from this site. For the same reason a style attribute written
// into a page would have no effect.
const char* const kCss = R"CSS(
*{box-sizing:border-box}body{margin:0;font-family:"Noto Sans",Arial,sans-serif;background:#0f1020;color:#e8e8f0;line-height:1.45}
header{background:#1b1c35;padding:14px 24px;display:flex;gap:14px;align-items:center;border-bottom:2px solid #f472b6}
header img{width:44px;height:44px}header h1{font-size:20px;margin:0}header p{margin:0;color:#a0a0c0;font-size:13px}
main{max-width:860px;margin:0 auto;padding:20px 24px 48px}h2{font-size:18px;margin:26px 0 10px}
a{color:#f472b6}.card{background:#1b1c35;border-radius:10px;padding:16px 18px;margin:12px 0}
table{width:100%;border-collapse:collapse}td,th{padding:7px 6px;border-bottom:1px solid #2c2d4d;text-align:left;vertical-align:top}
td.n,th.n{text-align:right;white-space:nowrap}.muted{color:#a0a0c0;font-size:13px}.save{color:#2bf0a0}
.err{background:#4a1020;color:#ffd0d8;padding:10px 14px;border-radius:8px}.ok{background:#0f3d2c;color:#c8ffe8;padding:10px 14px;border-radius:8px}
label{display:block;margin:8px 0 3px}input[type=text],input[type=email],input[type=password],input[type=tel]{width:100%;max-width:420px;padding:8px;border-radius:6px;border:1px solid #3a3b60;background:#0f1020;color:#e8e8f0}
.opt{display:block;margin:6px 0}button{background:#f472b6;color:#1b0a14;border:0;border-radius:8px;padding:10px 18px;font-weight:700;cursor:pointer;margin-top:12px}
button.plain{background:#2c2d4d;color:#e8e8f0}.grid{display:grid;grid-template-columns:repeat(auto-fill,minmax(170px,1fr));gap:10px}
.grid img{width:100%;border-radius:8px}.strike{text-decoration:line-through;color:#a0a0c0}.code{font-size:30px;letter-spacing:6px;color:#f472b6;font-weight:800}
@media print{body,header,.card{background:#fff;color:#000}header{border-color:#000}a,.muted{color:#000}form,button{display:none}}
)CSS";

// Turns thousandths into the shortest decimal text: 2000 gives "2", 1250 gives "1.25". The padding
// below works for remainders of 1 to 999, so the quantity is taken to be non-negative.
std::string qtyText(std::int64_t milli) {
    if (milli % 1000 == 0) return std::to_string(milli / 1000);
    std::string s = std::to_string(milli / 1000) + ".";
    // Adding 1000 before cutting off the first digit keeps the leading zeros of the fraction. For
    // 1050 the remainder is 50, the text "1050" becomes "050", and with the trailing zero dropped
    // the result is "1.05" and not "1.5".
    std::string frac = std::to_string(1000 + milli % 1000).substr(1);
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
    return s + frac;
}

// The title is escaped here, so callers pass it raw. The body goes in as it is, so whoever builds
// it must escape every value from a shopper or the database first. With no store the header falls
// back to the platform name.
std::string layout(const std::string& title, const std::string& body, const std::optional<Store>& store) {
    std::string head;
    if (store)
        head = "<img src=\"/img/store/" + htmlEscape(store->slug) + ".svg\" alt=\"\"><div><h1>" +
               htmlEscape(store->name) + "</h1><p>" + htmlEscape(store->tagline) + "</p></div>";
    else
        head = "<div><h1>TALVOR</h1><p>Stores on the TALVOR platform</p></div>";
    return "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
           "<meta name=\"referrer\" content=\"no-referrer\"><title>" +
           htmlEscape(title) + "</title><link rel=\"stylesheet\" href=\"/web/site.css\"></head><body><header>" + head +
           "</header><main>" + body + "</main></body></html>";
}

// The HTML pages here all go out through this function, which is what gives each of them the same
// protective headers.
void sendPage(httplib::Response& res, int status, const std::string& html) {
    res.status = status;
    // Everything is refused unless listed: styles, images and form targets from this site only, no
    // scripts, no framing. A page that needs another kind of resource needs a change here too, or
    // the browser will silently leave it out.
    res.set_header("Content-Security-Policy",
                   "default-src 'none'; style-src 'self'; img-src 'self'; form-action 'self'; frame-ancestors 'none'; "
                   "base-uri 'none'");
    res.set_header("X-Content-Type-Options", "nosniff");
    // The address of a page can itself be secret, as with the token in a reset link, so it must
    // not travel on to another site as the referrer.
    res.set_header("Referrer-Policy", "no-referrer");
    // Pages hold addresses, orders and form tokens, so no browser or proxy cache should keep a
    // copy.
    res.set_header("Cache-Control", "no-store");
    res.set_content(html, "text/html; charset=utf-8");
}

// Escapes both title and text, so callers hand over plain text such as a plan or order name
// without escaping it first. Markup passed in would show up as literal characters.
void notice(httplib::Response& res, int status, const std::string& title, const std::string& text,
            const std::optional<Store>& store = std::nullopt) {
    sendPage(res, status,
             layout(title, "<h2>" + htmlEscape(title) + "</h2><div class=\"card\"><p>" + htmlEscape(text) + "</p></div>",
                    store));
}

// 303 makes the browser fetch the target with GET even after a POST, so reloading the page that
// follows does not send the form again.
void redirect(httplib::Response& res, const std::string& to) {
    res.status = 303;
    res.set_header("Location", to);
    res.set_header("Cache-Control", "no-store");
}

// Parses only the request body, so a value in the query string cannot stand in for a form field.
// It leans on an httplib function from the detail namespace, which may change when the library is
// updated.
httplib::Params formOf(const httplib::Request& req) {
    httplib::Params p;
    httplib::detail::parse_query_text(req.body, p);
    return p;
}

// A missing field and an empty one look the same to the caller: both give an empty string.
std::string field(const httplib::Params& p, const char* key) {
    auto it = p.find(key);
    return it == p.end() ? std::string() : it->second;
}

// Accepts a decimal integer only if it fills the whole string. "42" and "-5" pass; "", "42a", "
// 42", "+42" and a value too large for 64 bits give nullopt.
std::optional<std::int64_t> number(const std::string& s) {
    std::int64_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars stops quietly at the first character it cannot use, so comparing p with the end
    // is what rejects "42a".
    if (s.empty() || ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

// Walks the "a=1; b=2" list of the Cookie header one part at a time and returns the first match,
// or an empty string when the name is not there.
std::string cookieValue(const httplib::Request& req, const std::string& name) {
    const std::string all = req.get_header_value("Cookie");
    size_t pos = 0;
    while (pos < all.size()) {
        size_t end = all.find(';', pos);
        if (end == std::string::npos) end = all.size();
        const std::string part = trim(std::string_view(all).substr(pos, end - pos));
        // The "=" belongs to the comparison: without it a cookie called "talvor_web2" would also
        // match "talvor_web".
        if (part.starts_with(name + "=")) return part.substr(name.size() + 1);
        pos = end + 1;
    }
    return {};
}

// What a signed-in page needs, copied at the start of the request. Later database changes do not
// reach these copies, which is why profilePage reads the account again.
struct WebUser {
    Account account;
    Store store;
    std::string csrf;
};

// The form token is not stored anywhere: it is worked out from the server secret and the session
// hash, so it stays the same for the whole session and differs between sessions. The "csrf" prefix
// keeps it apart from the other values made with the same secret, the entry link signature and the
// session token.
std::string csrfFor(Context& ctx, const std::string& sessionHash) {
    return hmacHex(ctx.secret, "csrf\n" + sessionHash).substr(0, 32);
}

// Goes from cookie to session row to account to store. A failure at any step gives nullopt, so a
// deleted account or store ends access even while its session row is still there.
std::optional<WebUser> webUser(Context& ctx, const httplib::Request& req) {
    const std::string token = cookieValue(req, kCookie);
    if (token.empty()) return std::nullopt;
    // The table holds only the hash of the cookie token, so the token is hashed before the lookup.
    // The same hash then feeds the form token.
    const std::string hash = tokenHash(token);
    auto& db = ctx.db.conn();
    // Expiry is tested in the query, so an expired row counts as absent whether or not it has been
    // cleaned up.
    SQLite::Statement q(db, "SELECT account_id FROM web_sessions WHERE hash=? AND expires_at>?");
    q.bind(1, hash);
    q.bind(2, nowUnix());
    if (!q.executeStep()) return std::nullopt;
    auto a = accountById(db, q.getColumn(0).getInt64());
    if (!a) return std::nullopt;
    auto s = storeById(db, a->storeId);
    if (!s) return std::nullopt;
    return WebUser{*a, *s, csrfFor(ctx, hash)};
}

// The exception is caught by page(), which turns it into an HTML notice. Handlers can therefore
// use the result without checking it.
WebUser requireWebUser(Context& ctx, const httplib::Request& req) {
    auto u = webUser(ctx, req);
    if (!u) throw ApiError(401, "Please open this page again from the TALVOR Shop app.");
    return *u;
}

// Each POST handler that acts for a signed-in shopper calls this before it changes anything. A
// form without the field gives an empty string, which fails on length.
void checkCsrf(const WebUser& u, const httplib::Params& form) {
    const std::string given = field(form, "csrf");
    // The lengths are compared first because sodium_memcmp reads given.size() bytes from both
    // strings. The comparison itself takes the same time wherever the first difference lies.
    if (given.size() != u.csrf.size() || sodium_memcmp(given.data(), u.csrf.data(), given.size()) != 0)
        throw ApiError(403, "This form has expired. Open the page again from the app.");
}

std::string hidden(const WebUser& u) { return "<input type=\"hidden\" name=\"csrf\" value=\"" + u.csrf + "\">"; }

// ---- signed entry from the app ----

void enter(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    // a is the account id, e the expiry in Unix seconds, to the page to open and s the signature
    // over the other three.
    const std::string to = queryParam(req, "to"), account = queryParam(req, "a"), exp = queryParam(req, "e"),
                      sig = queryParam(req, "s");
    // The signature covers account, expiry and target, joined by line breaks, so changing any of
    // them breaks it. Requiring number(exp) here is what allows the expiry to be dereferenced
    // below. The target must also be a shop or store path, and one such as "/shop//x" is refused.
    const bool signedOk = !to.empty() && !account.empty() && number(exp) &&
                          hmacMatches(ctx.secret, "web-link\n" + account + "\n" + exp + "\n" + to, sig) &&
                          (to.starts_with("/shop/") || to.starts_with("/store/")) && to.find("//") == std::string::npos;
    // Comes before the expiry test, so only a link with a good signature is ever told that it has
    // expired.
    if (!signedOk)
        return notice(res, 403, "Link not valid", "This link is not valid. Open the page again from the TALVOR Shop app.");
    if (nowUnix() > *number(exp))
        return notice(res, 403, "Link expired", "This link has expired. Open the page again from the TALVOR Shop app.");
    auto a = accountById(ctx.db.conn(), *number(account));
    if (!a) return notice(res, 403, "Link not valid", "This link is not valid. Open the page again from the TALVOR Shop app.");

    // One link, one session: a browser that sends the link twice (a retry after a dropped connection)
    // keeps one answer's page and the other's cookie, and the page's form token must match that cookie.
    const std::string token = hmacHex(ctx.secret, "web-session\n" + sig);
    {
        // The block ends the writer lock right after the insert, before the cookie and the
        // redirect are prepared.
        auto writing = ctx.db.writer();
        // Opening the same link again gives the same token and so the same hash. The insert is
        // then ignored and the first row keeps its expires_at, so a repeat visit does not extend
        // the session on the server.
        SQLite::Statement ins(ctx.db.conn(),
                              "INSERT OR IGNORE INTO web_sessions(hash,account_id,expires_at) VALUES(?,?,?)");
        ins.bind(1, tokenHash(token));
        ins.bind(2, a->id);
        ins.bind(3, nowUnix() + kSessionSeconds);
        ins.exec();
    }
    // HttpOnly hides the token from scripts. SameSite=Lax still sends the cookie when a link leads
    // here, but not with a form posted from another site.
    std::string cookie = std::string(kCookie) + "=" + token + "; Path=/; HttpOnly; SameSite=Lax; Max-Age=" +
                         std::to_string(kSessionSeconds);
    // Browsers generally do not keep or send a Secure cookie over plain http, so the flag is added
    // only when the public address is https.
    if (ctx.publicUrl.starts_with("https://")) cookie += "; Secure";
    res.set_header("Set-Cookie", cookie);
    redirect(res, to);
}

// ---- checkout ----

std::string cartTable(const std::vector<CartLine>& lines, std::int64_t& sum, std::int64_t& savings) {
    std::string h = "<table><tr><th>Item</th><th class=\"n\">Price</th><th class=\"n\">Qty</th><th class=\"n\">Total</th></tr>";
    // Both totals are outputs and start again from zero, whatever the caller had in them.
    sum = savings = 0;
    for (const auto& l : lines) {
        // The struck-through price appears only when mrp is above the selling price; for equal
        // prices it would suggest a saving that is not there.
        h += "<tr><td>" + htmlEscape(l.name) + (l.variantName.empty() ? "" : " &middot; " + htmlEscape(l.variantName)) +
             "</td><td class=\"n\">" + inr(l.price) +
             (l.mrp > l.price ? " <span class=\"strike\">" + inr(l.mrp) + "</span>" : "") + "</td><td class=\"n\">" +
             qtyText(l.qtyMilli) + "</td><td class=\"n\">" + inr(l.total) + "</td></tr>";
        // Adds the line totals as loadCart gives them instead of multiplying price by quantity
        // again, so the sum always agrees with the column shown.
        sum += l.total;
        savings += l.savings;
    }
    return h + "</table>";
}

// Draws the page both for a first visit and for each refused order, with the status and message to
// show. The cart is loaded afresh each time, and what was typed into the address fields is not
// filled in again.
void checkoutPage(Context& ctx, const WebUser& u, httplib::Response& res, int status, const std::string& error) {
    auto& db = ctx.db.conn();
    const auto lines = loadCart(db, u.account.id);
    std::string b = "<h2>Checkout</h2>";
    if (!error.empty()) b += "<p class=\"err\">" + htmlEscape(error) + "</p>";
    // Returns before the form is built, so an empty cart offers no button to place an order.
    if (lines.empty()) {
        b += "<div class=\"card\"><p>Your cart is empty. Add products in the app, then come back here.</p></div>";
        return sendPage(res, status, layout("Checkout", b, u.store));
    }
    std::int64_t sum = 0, savings = 0;
    b += "<div class=\"card\">" + cartTable(lines, sum, savings);
    // A sum equal to freeAbove already counts as free. With freeAbove 50000 and deliveryFee 4000,
    // a sum of 49999 shows 53999 to pay, while 50000 shows 50000. These figures are for display
    // only: checkoutPost passes no amounts to placeOrder.
    const std::int64_t fee = sum >= u.store.freeAbove ? 0 : u.store.deliveryFee;
    b += "<p>Items: <b>" + inr(sum) + "</b>";
    if (savings > 0) b += " <span class=\"save\">You save " + inr(savings) + "</span>";
    b += "<br>Delivery: <b>" + (fee ? inr(fee) : std::string("free")) + "</b> <span class=\"muted\">(free above " +
         inr(u.store.freeAbove) + ")</span><br>To pay: <b>" + inr(sum + fee) + "</b></p></div>";

    b += "<form method=\"post\" action=\"/shop/checkout\">" + hidden(u) + "<div class=\"card\"><h3>Deliver to</h3>";
    SQLite::Statement q(db, "SELECT id,label,line,city,pincode FROM addresses WHERE account_id=? ORDER BY id");
    q.bind(1, u.account.id);
    // Tracks whether an address has been listed yet. The first saved address starts selected; with
    // none saved the flag is still true after the loop and "A new address" is selected instead, so
    // exactly one choice is preset.
    bool first = true;
    while (q.executeStep()) {
        // The radio value is the address id. checkoutPost tells it apart from the two fixed words
        // "new" and "pickup" and reads anything else as a number.
        b += "<label class=\"opt\"><input type=\"radio\" name=\"address\" value=\"" +
             std::to_string(q.getColumn(0).getInt64()) + "\"" + (first ? " checked" : "") + "> <b>" +
             htmlEscape(q.getColumn(1).getString()) + "</b>: " + htmlEscape(q.getColumn(2).getString()) + ", " +
             htmlEscape(q.getColumn(3).getString()) + " " + htmlEscape(q.getColumn(4).getString()) + "</label>";
        first = false;
    }
    b += "<label class=\"opt\"><input type=\"radio\" name=\"address\" value=\"new\"" + std::string(first ? " checked" : "") +
         "> A new address:</label><label for=\"line\">Address</label><input type=\"text\" id=\"line\" name=\"line\" "
         "maxlength=\"200\"><label for=\"city\">City</label><input type=\"text\" id=\"city\" name=\"city\" maxlength=\"60\" "
         "value=\"" + htmlEscape(u.store.city) + "\"><label for=\"pincode\">Pincode</label><input type=\"text\" id=\"pincode\" "
         "name=\"pincode\" maxlength=\"6\" inputmode=\"numeric\">"
         "<label class=\"opt\"><input type=\"radio\" name=\"address\" value=\"pickup\"> Pick up from the store: " +
         htmlEscape(u.store.address) + "</label></div>";
    // The values "cod" and "online" are the only two that checkoutPost accepts, so a new way to
    // pay has to be added in both places.
    b += "<div class=\"card\"><h3>Payment</h3>"
         "<label class=\"opt\"><input type=\"radio\" name=\"pay\" value=\"cod\" checked> Cash or UPI on delivery</label>"
         "<label class=\"opt\"><input type=\"radio\" name=\"pay\" value=\"online\"> Pay now (demo payment, no money moves)</label>"
         "</div><button type=\"submit\">Place order</button></form>";
    sendPage(res, status, layout("Checkout", b, u.store));
}

// A plan the shopper asked to renew in the app; the cart checkout stays one link away.
void renewalPage(const WebUser& u, const Plan& p, httplib::Response& res) {
    const std::string price = inr(p.price);
    // The closing link needs cart=1: without it checkoutGet would find the same waiting renewal
    // and show this page again. Only the plan's id is posted, not its price.
    std::string b = "<h2>Renew your plan</h2><form method=\"post\" action=\"/shop/checkout/renew\" class=\"card\">" +
                    hidden(u) + "<input type=\"hidden\" name=\"subscription\" value=\"" + std::to_string(p.id) +
                    "\"><p><b>" + htmlEscape(p.name) + "</b><br>" + price + " a " + htmlEscape(p.cycle) + "</p><p>" +
                    (p.status == "lapsed" ? "Lapsed on " : "Renews on ") + dateFromToday(p.renewIn) +
                    ". Renewed now, it runs until " + dateFromToday(p.renewedIn) +
                    ".</p><p class=\"muted\">Demo payment: no money moves.</p><button type=\"submit\">Pay " + price +
                    " and renew</button></form><p><a href=\"/shop/checkout?cart=1\">Go to the cart checkout instead</a></p>";
    sendPage(res, 200, layout("Renew " + p.name, b, u.store));
}

// One address serves two pages: a renewal that is waiting takes precedence over the cart unless
// the query says cart=1.
void checkoutGet(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const WebUser u = requireWebUser(ctx, req);
    if (queryParam(req, "cart") != "1") {
        if (const auto plan = pendingRenewal(ctx.db.conn(), u.account.id)) return renewalPage(u, *plan, res);
    }
    checkoutPage(ctx, u, res, 200, {});
}

void renewPost(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const WebUser u = requireWebUser(ctx, req);
    const auto form = formOf(req);
    checkCsrf(u, form);
    // A missing or malformed id becomes 0 instead of an error of its own. If completeRenewal
    // returns no plan, the shopper gets the 409 notice below.
    const auto plan = completeRenewal(ctx, u.account.id, number(field(form, "subscription")).value_or(0));
    if (!plan)
        return notice(res, 409, "Nothing to renew",
                      "This plan is not waiting to be renewed. Open My subscriptions in the app and tap Renew again.",
                      u.store);
    notice(res, 200, "Plan renewed",
           "Thank you! " + plan->name + " is active until " + dateFromToday(plan->renewIn) + ".", u.store);
}

// The store's pins are pincode prefixes separated by commas. With "56,5700", 560001 matches the
// first and 570012 the second, while 571234 matches neither. Spaces in the list are not trimmed,
// and an empty list serves no pincode at all.
bool servesPincode(const Store& s, const std::string& pin) {
    size_t pos = 0;
    while (pos <= s.pins.size()) {
        size_t end = s.pins.find(',', pos);
        if (end == std::string::npos) end = s.pins.size();
        const std::string prefix = s.pins.substr(pos, end - pos);
        // Every string starts with the empty string, so without the first test a stray comma or an
        // empty list would make the store deliver everywhere.
        if (!prefix.empty() && pin.starts_with(prefix)) return true;
        pos = end + 1;
    }
    return false;
}

// Six ASCII digits, the first not zero: 560001 passes, 056000 does not. The length test comes
// first, so p[0] exists when it is read.
bool validPincode(const std::string& p) {
    return p.size() == 6 && p.find_first_not_of("0123456789") == std::string::npos && p[0] != '0';
}

// Turns the chosen radio button into one line of address text and then places the order. Every
// refusal returns the checkout page with status 422 before placeOrder is reached.
void checkoutPost(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const WebUser u = requireWebUser(ctx, req);
    const auto form = formOf(req);
    checkCsrf(u, form);
    const std::string choice = field(form, "address"), pay = field(form, "pay");
    if (pay != "cod" && pay != "online") return checkoutPage(ctx, u, res, 422, "Choose how you want to pay.");
    std::string address;
    bool pickup = false;
    // Pickup uses the store's own address and skips the pincode checks, since nothing has to be
    // delivered.
    if (choice == "pickup") {
        pickup = true;
        address = u.store.address;
    } else if (choice == "new") {
        const std::string line = trim(field(form, "line")), city = trim(field(form, "city")),
                          pin = trim(field(form, "pincode"));
        // The maxlength attributes in the form only guide the browser, so the limits are checked
        // again here.
        if (line.empty() || city.empty() || textLength(line) > 200 || textLength(city) > 60)
            return checkoutPage(ctx, u, res, 422, "Enter the delivery address and city.");
        if (!validPincode(pin)) return checkoutPage(ctx, u, res, 422, "Enter a 6-digit pincode.");
        if (!servesPincode(u.store, pin)) return checkoutPage(ctx, u, res, 422, "We do not deliver to this pincode yet.");
        // The address is handed on as text for this order only; it is not added to the shopper's
        // saved addresses here.
        address = line + ", " + city + " " + pin;
    } else {
        // Anything that is not a whole number, including no choice at all, leaves id empty.
        // value_or(0) merely gives the statement something to bind, because !id refuses the
        // request before the query runs.
        auto id = number(choice);
        // The account id in the condition keeps a shopper from using another account's address by
        // sending its id.
        SQLite::Statement q(ctx.db.conn(), "SELECT line,city,pincode FROM addresses WHERE id=? AND account_id=?");
        q.bind(1, id.value_or(0));
        q.bind(2, u.account.id);
        if (!id || !q.executeStep()) return checkoutPage(ctx, u, res, 422, "Choose a delivery address.");
        // Saved addresses are checked too, because addressAdd accepts any well-formed pincode,
        // even one the store does not serve.
        if (!servesPincode(u.store, q.getColumn(2).getString()))
            return checkoutPage(ctx, u, res, 422, "We do not deliver to this pincode yet.");
        address = q.getColumn(0).getString() + ", " + q.getColumn(1).getString() + " " + q.getColumn(2).getString();
    }
    // Caught here and not left to page(), so a refusal from placeOrder appears above the cart and
    // form, where the shopper can correct it, and not on a bare notice.
    try {
        const PlacedOrder o = placeOrder(ctx, u.account, u.store, address, pickup, pay);
        // placed=1 makes orderPage show the thank-you line. Reloading that page repeats a GET and
        // places no second order.
        redirect(res, "/shop/order/" + o.orderNo + "?placed=1");
    } catch (const ApiError& e) {
        checkoutPage(ctx, u, res, e.status, e.what());
    }
}

// ---- orders ----

void orderPage(Context& ctx, const httplib::Request& req, httplib::Response& res, bool invoice) {
    const WebUser u = requireWebUser(ctx, req);
    // Runs before the order is read, so that anything it changes on the order already shows on
    // this page.
    catchUpAccount(ctx, u.account.id);
    auto& db = ctx.db.conn();
    // The columns are read by position further down, from 0 for id to 11 for code. A new column
    // belongs at the end, or the indexes below must move with it.
    SQLite::Statement q(db,
                        "SELECT id,order_no,step,placed_at,pay,paid,address,pickup,shipping,discount,total,code "
                        "FROM orders WHERE order_no=? AND account_id=?");
    // The order number comes from the first group of the route's pattern. Because the account must
    // match as well, another shopper's order gives the same 404 as a number that does not exist.
    q.bind(1, req.matches[1].str());
    q.bind(2, u.account.id);
    if (!q.executeStep()) return notice(res, 404, "Order not found", "We could not find this order in your account.", u.store);
    const std::string no = q.getColumn(1).getString();
    std::string b;
    if (!invoice && queryParam(req, "placed") == "1")
        b += "<p class=\"ok\">Thank you! Your order " + htmlEscape(no) + " is placed. You can follow it in the app.</p>";
    b += "<h2>" + std::string(invoice ? "Tax invoice for order " : "Order ") + htmlEscape(no) + "</h2><div class=\"card\">";
    if (invoice)
        b += "<p><b>" + htmlEscape(u.store.name) + "</b><br>" + htmlEscape(u.store.address) + "<br>" +
             htmlEscape(u.store.phone) + "</p><p>Billed to: " + htmlEscape(u.account.name) + ", " +
             htmlEscape(u.account.phone) + "</p>";
    b += "<p class=\"muted\">Placed " + htmlEscape(q.getColumn(3).getString()) + " (UTC) &middot; " +
         htmlEscape(q.getColumn(2).getString()) + "</p>";
    // Names and prices come from the order's own rows and not from the product tables, so the page
    // does not look up today's prices.
    SQLite::Statement items(db, "SELECT name,qty_milli,price,total FROM order_items WHERE order_id=? ORDER BY position");
    items.bind(1, q.getColumn(0).getInt64());
    b += "<table><tr><th>Item</th><th class=\"n\">Price</th><th class=\"n\">Qty</th><th class=\"n\">Total</th></tr>";
    while (items.executeStep())
        b += "<tr><td>" + htmlEscape(items.getColumn(0).getString()) + "</td><td class=\"n\">" +
             inr(items.getColumn(2).getInt64()) + "</td><td class=\"n\">" + qtyText(items.getColumn(1).getInt64()) +
             "</td><td class=\"n\">" + inr(items.getColumn(3).getInt64()) + "</td></tr>";
    b += "</table><p>Delivery: " + inr(q.getColumn(8).getInt64()) + "<br>";
    // The discount is stored as a positive amount; the minus sign is added only for display, and a
    // zero discount gets no line.
    if (q.getColumn(9).getInt64() > 0) b += "Discount: -" + inr(q.getColumn(9).getInt64()) + "<br>";
    // The paid flag is tested before the payment method, so a cash order that has been paid reads
    // "Paid" and not "Cash on delivery".
    b += "<b>Total: " + inr(q.getColumn(10).getInt64()) + "</b> &middot; " +
         (q.getColumn(5).getInt() ? "Paid" : q.getColumn(4).getString() == "cod" ? "Cash on delivery" : "Not paid yet") +
         "</p><p>" + (q.getColumn(7).getInt() ? "Pick up from the store: " : "Deliver to: ") +
         htmlEscape(q.getColumn(6).getString()) + "</p>";
    // The code is left off the invoice, and off the order page once the step is "delivered" or
    // when the order has none.
    if (!invoice && !q.getColumn(11).isNull() && q.getColumn(2).getString() != "delivered")
        b += "<p>Delivery code</p><p class=\"code\">" + htmlEscape(q.getColumn(11).getString()) +
             "</p><p class=\"muted\">Tell this code to the delivery person only when you have the parcel in your hand.</p>";
    b += "</div>";
    // The order number goes in raw here because layout escapes the title; in the body above it was
    // escaped by hand.
    sendPage(res, 200, layout((invoice ? "Invoice " : "Order ") + no, b, u.store));
}

// Pays what an order still owes (a demo payment: no money moves).
void payPage(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const WebUser u = requireWebUser(ctx, req);
    // GET shows the form and POST pays. Both run the same checks on the order, so one that was
    // paid or closed while the form stood open is refused on submit as well.
    const bool paying = req.method == "POST";
    if (paying) checkCsrf(u, formOf(req));
    catchUpAccount(ctx, u.account.id);
    const auto o = findOrder(ctx.db.conn(), u.account.id, req.matches[1].str());
    if (!o) return notice(res, 404, "Order not found", "We could not find this order in your account.", u.store);
    // Tested before the step, so a paid order that is no longer in a delivery step still hears
    // that it is paid, not that it can no longer be.
    if (o->paid) return notice(res, 200, "Already paid", "This order is paid. Nothing more is owed.", u.store);
    if (!isDeliveryStep(o->step)) return notice(res, 409, "Not possible", "This order can no longer be paid.", u.store);
    if (paying) {
        {
            auto writing = ctx.db.writer();
            // The condition paid=0 makes a second payment sent at the same moment a harmless
            // no-op; both requests then get the same thanks.
            SQLite::Statement up(ctx.db.conn(), "UPDATE orders SET paid=1 WHERE id=? AND paid=0");
            up.bind(1, o->id);
            up.exec();
        }
        return notice(res, 200, "Payment received",
                      "Thank you! Order " + o->orderNo + " is paid. You can follow it in the app.", u.store);
    }
    // Escaped for the form below, which is raw HTML. The calls to layout and notice take the
    // unescaped number, since they escape it themselves.
    const std::string no = htmlEscape(o->orderNo);
    sendPage(res, 200,
             layout("Pay for order " + o->orderNo,
                    "<h2>Pay for order " + no + "</h2><form method=\"post\" action=\"/shop/order/" + no +
                        "/pay\" class=\"card\">" + hidden(u) + "<p>Amount due: <b>" + inr(o->total) +
                        "</b></p><p class=\"muted\">Demo payment: no money moves.</p><button type=\"submit\">Pay " +
                        inr(o->total) + " now</button></form>",
                    u.store));
}

// ---- profile ----

void profilePage(Context& ctx, const WebUser& u, httplib::Response& res, int status, const std::string& error,
                 const std::string& done) {
    auto& db = ctx.db.conn();
    // profilePost saves after u was copied, so u still holds the old name and email. Reading the
    // row again shows the saved values, and the copy serves only if the row is gone. After a
    // refused edit the form likewise shows what is stored, not what was typed.
    const auto a = accountById(db, u.account.id).value_or(u.account);
    std::string b = "<h2>Profile and addresses</h2>";
    if (!error.empty()) b += "<p class=\"err\">" + htmlEscape(error) + "</p>";
    if (!done.empty()) b += "<p class=\"ok\">" + htmlEscape(done) + "</p>";
    b += "<form method=\"post\" action=\"/shop/profile/edit\" class=\"card\">" + hidden(u) +
         "<label for=\"name\">Name</label><input type=\"text\" id=\"name\" name=\"name\" maxlength=\"80\" value=\"" +
         htmlEscape(a.name) + "\"><label for=\"email\">Email</label><input type=\"email\" id=\"email\" name=\"email\" "
         "maxlength=\"254\" value=\"" + htmlEscape(a.email) + "\"><p class=\"muted\">Mobile: " + htmlEscape(a.phone) +
         " (write to the store to change it)</p><button type=\"submit\">Save</button></form>";
    b += "<h2>Addresses</h2>";
    SQLite::Statement q(db, "SELECT id,label,line,city,pincode FROM addresses WHERE account_id=? ORDER BY id");
    q.bind(1, a.id);
    // Each address is a form of its own, with its own id and form token, so its Remove button
    // sends just that one.
    while (q.executeStep())
        b += "<form method=\"post\" action=\"/shop/profile/address/delete\" class=\"card\">" + hidden(u) +
             "<input type=\"hidden\" name=\"id\" value=\"" + std::to_string(q.getColumn(0).getInt64()) + "\"><b>" +
             htmlEscape(q.getColumn(1).getString()) + "</b><br>" + htmlEscape(q.getColumn(2).getString()) + ", " +
             htmlEscape(q.getColumn(3).getString()) + " " + htmlEscape(q.getColumn(4).getString()) +
             "<br><button type=\"submit\" class=\"plain\">Remove</button></form>";
    b += "<form method=\"post\" action=\"/shop/profile/address\" class=\"card\">" + hidden(u) +
         "<h3>Add an address</h3><label for=\"label\">Label (Home, Office)</label><input type=\"text\" id=\"label\" "
         "name=\"label\" maxlength=\"30\"><label for=\"line\">Address</label><input type=\"text\" id=\"line\" name=\"line\" "
         "maxlength=\"200\"><label for=\"city\">City</label><input type=\"text\" id=\"city\" name=\"city\" maxlength=\"60\" "
         "value=\"" + htmlEscape(u.store.city) + "\"><label for=\"pincode\">Pincode</label><input type=\"text\" "
         "id=\"pincode\" name=\"pincode\" maxlength=\"6\" inputmode=\"numeric\"><button type=\"submit\">Add address</button></form>";
    b += "<form method=\"post\" action=\"/shop/profile/signout\" class=\"card\">" + hidden(u) +
         "<h3>Devices</h3><p class=\"muted\">Signs this account out in the app and on every browser.</p>"
         "<button type=\"submit\" class=\"plain\">Sign out on all devices</button></form>";
    sendPage(res, status, layout("Profile", b, u.store));
}

void profileGet(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    profilePage(ctx, requireWebUser(ctx, req), res, 200, {}, {});
}

void profilePost(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const WebUser u = requireWebUser(ctx, req);
    const auto form = formOf(req);
    checkCsrf(u, form);
    // Stored in lower case because resetRequest also lowers the address it searches for; with
    // mixed case in the table that lookup could miss the account.
    const std::string name = trim(field(form, "name")), email = lower(trim(field(form, "email")));
    if (name.empty()) return profilePage(ctx, u, res, 422, "Please enter your name.", {});
    if (textLength(name) > 80) return profilePage(ctx, u, res, 422, "The name is too long.", {});
    if (!email.empty() && !looksLikeEmail(email)) return profilePage(ctx, u, res, 422, "Enter a valid email address.", {});
    auto& db = ctx.db.conn();
    // The email is optional. If given, it must be free within this store, and the id<>? condition
    // lets shoppers save the form with their own address unchanged.
    if (!email.empty()) {
        SQLite::Statement q(db, "SELECT 1 FROM accounts WHERE store_id=? AND email=? AND id<>?");
        q.bind(1, u.store.id);
        q.bind(2, email);
        q.bind(3, u.account.id);
        if (q.executeStep())
            return profilePage(ctx, u, res, 422, "This email already has an account. Please sign in.", {});
    }
    auto writing = ctx.db.writer();
    SQLite::Statement up(db, "UPDATE accounts SET name=?, email=? WHERE id=?");
    up.bind(1, name);
    // bind with only an index stores NULL. An empty string would be an ordinary value, and two
    // accounts without an email could then count as sharing one.
    if (email.empty())
        up.bind(2);
    else
        up.bind(2, email);
    up.bind(3, u.account.id);
    // The check above ran before the writer lock was taken, so another request may have claimed
    // the email in between. The database then refuses the update, and the shopper sees the same
    // message.
    try {
        up.exec();
    } catch (const SQLite::Exception&) {
        // Gives the lock back before the page is built, since profilePage only reads.
        writing.unlock();
        return profilePage(ctx, u, res, 422, "This email already has an account. Please sign in.", {});
    }
    writing.unlock();
    profilePage(ctx, u, res, 200, {}, "Your profile is saved.");
}

void addressAdd(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const WebUser u = requireWebUser(ctx, req);
    const auto form = formOf(req);
    checkCsrf(u, form);
    std::string label = trim(field(form, "label"));
    const std::string line = trim(field(form, "line")), city = trim(field(form, "city")), pin = trim(field(form, "pincode"));
    // Only the label has a default; the checks below refuse an empty address line or city.
    if (label.empty()) label = "Home";
    if (line.empty() || city.empty() || textLength(line) > 200 || textLength(city) > 60 || textLength(label) > 30)
        return profilePage(ctx, u, res, 422, "Enter the address and city.", {});
    if (!validPincode(pin)) return profilePage(ctx, u, res, 422, "Enter a 6-digit pincode.", {});
    auto& db = ctx.db.conn();
    // COUNT(*) yields a row even for an account without addresses, so the result of executeStep
    // needs no test.
    SQLite::Statement cnt(db, "SELECT COUNT(*) FROM addresses WHERE account_id=?");
    cnt.bind(1, u.account.id);
    cnt.executeStep();
    // The count is taken before the insert: with 9 saved the tenth still goes in, with 10 the
    // request is refused.
    if (cnt.getColumn(0).getInt64() >= 10) return profilePage(ctx, u, res, 422, "You can keep up to 10 addresses.", {});
    {
        auto writing = ctx.db.writer();
        SQLite::Statement ins(db, "INSERT INTO addresses(account_id,label,line,city,pincode) VALUES(?,?,?,?,?)");
        ins.bind(1, u.account.id);
        ins.bind(2, label);
        ins.bind(3, line);
        ins.bind(4, city);
        ins.bind(5, pin);
        ins.exec();
    }
    profilePage(ctx, u, res, 200, {}, "The address is added.");
}

void addressDelete(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const WebUser u = requireWebUser(ctx, req);
    const auto form = formOf(req);
    checkCsrf(u, form);
    {
        auto writing = ctx.db.writer();
        // Matching the account as well protects other shoppers' addresses. An id that is unknown
        // or malformed (read as 0) deletes nothing and still gets the same answer. Past orders
        // keep their text, as orderPage reads the address from the order itself.
        SQLite::Statement del(ctx.db.conn(), "DELETE FROM addresses WHERE id=? AND account_id=?");
        del.bind(1, number(field(form, "id")).value_or(0));
        del.bind(2, u.account.id);
        del.exec();
    }
    profilePage(ctx, u, res, 200, {}, "The address is removed.");
}

// Ends both kinds of sign-in for an account: app tokens are marked with the time, web sessions are
// deleted. It opens no transaction of its own; both callers wrap it in a WriteTransaction so that
// the two changes take effect together.
void revokeEverything(SQLite::Database& db, std::int64_t accountId) {
    // Skipping tokens that are already revoked keeps the time at which each was first revoked.
    SQLite::Statement t(db, "UPDATE tokens SET revoked_at=? WHERE account_id=? AND revoked_at IS NULL");
    t.bind(1, nowUnix());
    t.bind(2, accountId);
    t.exec();
    SQLite::Statement w(db, "DELETE FROM web_sessions WHERE account_id=?");
    w.bind(1, accountId);
    w.exec();
}

void signOutEverywhere(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const WebUser u = requireWebUser(ctx, req);
    checkCsrf(u, formOf(req));
    {
        WriteTransaction tx(ctx.db);
        revokeEverything(ctx.db.conn(), u.account.id);
        tx.commit();
    }
    // Name and Path must equal those used in enter, or the browser would keep the old cookie;
    // Max-Age=0 makes it drop the cookie at once. The session row is gone already, so a leftover
    // cookie would no longer open anything.
    res.set_header("Set-Cookie", std::string(kCookie) + "=; Path=/; HttpOnly; SameSite=Lax; Max-Age=0");
    notice(res, 200, "Signed out", "You are signed out on all devices. Sign in again in the app.", u.store);
}

// ---- public store pages ----

Store storeFromPath(Context& ctx, const httplib::Request& req) {
    // Needs a route whose first pattern group is the store's slug. page() turns the exception into
    // a "Not found" notice.
    auto s = findStore(ctx.db.conn(), req.matches[1].str());
    if (!s) throw ApiError(404, "Store not found.");
    return *s;
}

// Has no hidden form token, because a visitor who forgot the password has no session to derive one
// from.
std::string resetForm(const Store& s) {
    return "<form method=\"post\" action=\"/store/" + htmlEscape(s.slug) + "/reset\" class=\"card\">"
           "<h3>Forgot your password?</h3><label for=\"login\">Email or mobile</label>"
           "<input type=\"text\" id=\"login\" name=\"login\" maxlength=\"254\">"
           "<button type=\"submit\">Send me a reset link</button></form>";
}

void storeFront(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const Store s = storeFromPath(ctx, req);
    auto& db = ctx.db.conn();
    std::string b = "<div class=\"card\"><p>" + htmlEscape(s.address) + "<br>" + htmlEscape(s.phone) + " &middot; " +
                    htmlEscape(s.email) + "<br><span class=\"muted\">Open " + htmlEscape(s.hours) + "</span></p>"
                    "<p class=\"muted\">Shop with the TALVOR Shop app. Delivery is free above " + inr(s.freeAbove) +
                    ".</p></div><h2>Departments</h2><div class=\"card\"><p>";
    SQLite::Statement c(db, "SELECT name FROM categories WHERE store_id=? ORDER BY position");
    c.bind(1, s.id);
    bool first = true;
    while (c.executeStep()) {
        b += (first ? "" : " &middot; ") + htmlEscape(c.getColumn(0).getString());
        first = false;
    }
    b += "</p></div><h2>On offer</h2><div class=\"grid\">";
    // kSummaryColumns relies on the aliases p and c, so they must stay. The loop reads position 0
    // as id, 1 as name, 4 as price and 5 as mrp.
    SQLite::Statement o(db, std::string("SELECT ") + kSummaryColumns +
                                " FROM products p JOIN categories c ON c.id=p.category_id WHERE p.store_id=? "
                                "AND p.mrp>p.price AND p.picture=1 ORDER BY (p.mrp-p.price)*1.0/p.mrp DESC, p.id LIMIT 8");
    // Offers are ordered by share saved, not by amount: 80 instead of 100 (0.2) comes before 900
    // instead of 1000 (0.1). The factor 1.0 in the query forces a fractional division, as whole
    // numbers would all give 0, and the id settles ties.
    o.bind(1, s.id);
    while (o.executeStep()) {
        const auto id = o.getColumn(0).getInt64();
        b += "<div class=\"card\"><img src=\"/img/p/" + std::to_string(id) + ".svg\" alt=\"\"><p>" +
             htmlEscape(o.getColumn(1).getString()) + "<br><b>" + inr(o.getColumn(4).getInt64()) +
             "</b> <span class=\"strike\">" + inr(o.getColumn(5).getInt64()) + "</span></p></div>";
    }
    b += "</div>" + resetForm(s);
    sendPage(res, 200, layout(s.name, b, s));
}

void resetRequest(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const Store s = storeFromPath(ctx, req);
    const auto form = formOf(req);
    const std::string loginId = trim(field(form, "login"));
    if (loginId.empty())
        return sendPage(res, 422, layout(s.name, "<p class=\"err\">Enter your email or mobile number.</p>" + resetForm(s), s));
    auto& db = ctx.db.conn();
    // An "@" decides whether the input is searched as an email or as a mobile number. Both
    // searches stay within this store.
    const bool byEmail = loginId.find('@') != std::string::npos;
    SQLite::Statement q(db, byEmail ? "SELECT id,name,COALESCE(email,''),phone FROM accounts WHERE store_id=? AND email=?"
                                    : "SELECT id,name,COALESCE(email,''),phone FROM accounts WHERE store_id=? AND phone=?");
    q.bind(1, s.id);
    // The input is brought to one standard form first, lower case for an email and normaliseMobile
    // for a number, so differences in typing do not hide the account.
    q.bind(2, byEmail ? lower(loginId) : normaliseMobile(loginId));
    if (q.executeStep()) {
        auto writing = ctx.db.writer();
        const std::string token = newToken();
        // password_resets receives only the hash; the token itself goes into the link.
        // resetAccount hashes what comes back and compares.
        SQLite::Statement ins(db, "INSERT INTO password_resets(hash,account_id,expires_at) VALUES(?,?,?)");
        ins.bind(1, tokenHash(token));
        ins.bind(2, q.getColumn(0).getInt64());
        ins.bind(3, nowUnix() + kResetSeconds);
        ins.exec();
        // No mail goes out from here: the message waits in the outbox table for whoever runs the demo.
        const std::string email = q.getColumn(2).getString();
        SQLite::Statement mail(db, "INSERT INTO outbox(store_id,to_addr,subject,body,created_at) VALUES(?,?,?,?,?)");
        mail.bind(1, s.id);
        // The account's email is preferred even when the visitor typed a mobile number. Without
        // one the phone is used, marked with "sms:" so that it can be told from an email address.
        mail.bind(2, email.empty() ? "sms:" + q.getColumn(3).getString() : email);
        mail.bind(3, "Reset your " + s.name + " password");
        mail.bind(4, "Hello " + q.getColumn(1).getString() + ",\n\nOpen this link within 30 minutes to choose a new password:\n" +
                         ctx.publicUrl + "/store/" + s.slug + "/reset?t=" + token + "\n");
        mail.bind(5, isoTime(nowUnix()));
        mail.exec();
    }
    // The same answer whether or not the account exists.
    notice(res, 200, "Check your messages", "If an account matches, we have sent it a link to reset the password.", s);
}

// Gives the account behind a reset token, provided it is unused, unexpired and belongs to this
// store, so a link does not work under another store's path. It only looks: opening the link does
// not use it up.
std::optional<std::int64_t> resetAccount(Context& ctx, const Store& s, const std::string& token) {
    if (token.empty()) return std::nullopt;
    SQLite::Statement q(ctx.db.conn(),
                        "SELECT r.account_id FROM password_resets r JOIN accounts a ON a.id=r.account_id "
                        "WHERE r.hash=? AND r.used=0 AND r.expires_at>? AND a.store_id=?");
    q.bind(1, tokenHash(token));
    q.bind(2, nowUnix());
    q.bind(3, s.id);
    if (!q.executeStep()) return std::nullopt;
    return q.getColumn(0).getInt64();
}

// Carries the token along in a hidden field, so resetConfirm can check it again. The password
// fields come back empty after a refusal.
void newPasswordForm(httplib::Response& res, int status, const Store& s, const std::string& token,
                     const std::string& error) {
    std::string b = "<h2>Choose a new password</h2>";
    if (!error.empty()) b += "<p class=\"err\">" + htmlEscape(error) + "</p>";
    b += "<form method=\"post\" action=\"/store/" + htmlEscape(s.slug) + "/reset/confirm\" class=\"card\">"
         "<input type=\"hidden\" name=\"t\" value=\"" + htmlEscape(token) + "\">"
         "<label for=\"password\">New password</label><input type=\"password\" id=\"password\" name=\"password\">"
         "<label for=\"confirm\">Type it again</label><input type=\"password\" id=\"confirm\" name=\"confirm\">"
         "<button type=\"submit\">Change password</button></form>";
    sendPage(res, status, layout(s.name, b, s));
}

void resetGet(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const Store s = storeFromPath(ctx, req);
    const std::string token = queryParam(req, "t");
    if (!resetAccount(ctx, s, token))
        return notice(res, 403, "Link not valid", "This reset link is not valid or has expired. Ask for a new one.", s);
    newPasswordForm(res, 200, s, token, {});
}

void resetConfirm(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const Store s = storeFromPath(ctx, req);
    const auto form = formOf(req);
    const std::string token = field(form, "t"), password = field(form, "password");
    // Checked again although resetGet has done so, because the link may have expired or been used
    // while the form stood open.
    auto accountId = resetAccount(ctx, s, token);
    if (!accountId)
        return notice(res, 403, "Link not valid", "This reset link is not valid or has expired. Ask for a new one.", s);
    if (textLength(password) < 8) return newPasswordForm(res, 422, s, token, "Use a password of at least 8 characters.");
    if (password.size() > 128) return newPasswordForm(res, 422, s, token, "Use a password of at most 128 characters.");
    if (password != field(form, "confirm")) return newPasswordForm(res, 422, s, token, "The two passwords are not the same.");
    // Hashed before the transaction opens, so the time it takes does not hold up other writers.
    const std::string hash = hashPassword(password, ctx.options.fastHash);
    auto& db = ctx.db.conn();
    // New password, used links and ended sign-ins go in as one transaction, so the password cannot
    // change while old sessions live on.
    WriteTransaction tx(ctx.db);
    SQLite::Statement up(db, "UPDATE accounts SET password_hash=? WHERE id=?");
    up.bind(1, hash);
    up.bind(2, *accountId);
    up.exec();
    // Marks every reset of the account and not just this one, so links from earlier requests stop
    // working as well.
    SQLite::Statement used(db, "UPDATE password_resets SET used=1 WHERE account_id=?");
    used.bind(1, *accountId);
    used.exec();
    revokeEverything(db, *accountId);
    tx.commit();
    notice(res, 200, "Password changed", "Your password is changed. Sign in with it in the app.", s);
}

void index(Context& ctx, const httplib::Request&, httplib::Response& res) {
    std::string b = "<h2>Stores</h2>";
    // NOCASE keeps names that differ only in ASCII upper and lower case together, where plain
    // ordering would put all capitals first.
    SQLite::Statement q(ctx.db.conn(), "SELECT slug,name,tagline FROM stores ORDER BY name COLLATE NOCASE");
    while (q.executeStep())
        b += "<div class=\"card\"><a href=\"/store/" + htmlEscape(q.getColumn(0).getString()) + "\"><b>" +
             htmlEscape(q.getColumn(1).getString()) + "</b></a><br><span class=\"muted\">" +
             htmlEscape(q.getColumn(2).getString()) + "</span></div>";
    sendPage(res, 200, layout("TALVOR stores", b, std::nullopt));
}

using Page = void (*)(Context&, const httplib::Request&, httplib::Response&);

// Web pages answer in HTML, also when something is refused.
httplib::Server::Handler page(Context& ctx, Page fn) {
    // Wraps a handler for the server. ctx is held by reference, so it must outlive the server; fn
    // is a plain function pointer, which is why the lambdas in registerWebRoutes capture nothing.
    return [&ctx, fn](const httplib::Request& req, httplib::Response& res) {
        try {
            fn(ctx, req, res);
        } catch (const ApiError& e) {
            // Drops headers the handler had set before it threw, such as a cookie or a redirect
            // target, so they do not go out with the error page. sendPage then sets its own.
            // Exceptions other than ApiError are not caught here.
            res.headers.clear();
            notice(res, e.status, e.status == 404 ? "Not found" : "Not possible", e.what());
        }
    };
}

}  // namespace

// httplib matches a pattern against the whole path, so the plain order route does not swallow the
// ones ending in /pay or /invoice. The group in each pattern is what the handlers read as
// req.matches[1].
void registerWebRoutes(httplib::Server& svr, Context& ctx) {
    svr.Get("/", page(ctx, index));
    // Goes around page() and sendPage, so the stylesheet may be cached where pages may not. After
    // a change to kCss, browsers can show the old look for up to an hour.
    svr.Get("/web/site.css", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Cache-Control", "public, max-age=3600");
        res.set_content(kCss, "text/css; charset=utf-8");
    });
    svr.Get("/web/enter", page(ctx, enter));
    svr.Get("/shop/checkout", page(ctx, checkoutGet));
    svr.Post("/shop/checkout", page(ctx, checkoutPost));
    svr.Post("/shop/checkout/renew", page(ctx, renewPost));
    svr.Get(R"(/shop/order/([A-Za-z0-9-]{1,32}))", page(ctx, [](Context& c, const httplib::Request& q, httplib::Response& r) {
                orderPage(c, q, r, false);
            }));
    // GET and POST share one handler, which tells them apart by req.method.
    svr.Get(R"(/shop/order/([A-Za-z0-9-]{1,32})/pay)", page(ctx, payPage));
    svr.Post(R"(/shop/order/([A-Za-z0-9-]{1,32})/pay)", page(ctx, payPage));
    svr.Get(R"(/shop/order/([A-Za-z0-9-]{1,32})/invoice)",
            page(ctx, [](Context& c, const httplib::Request& q, httplib::Response& r) { orderPage(c, q, r, true); }));
    svr.Get("/shop/profile/edit", page(ctx, profileGet));
    svr.Post("/shop/profile/edit", page(ctx, profilePost));
    svr.Post("/shop/profile/address", page(ctx, addressAdd));
    svr.Post("/shop/profile/address/delete", page(ctx, addressDelete));
    svr.Post("/shop/profile/signout", page(ctx, signOutEverywhere));
    // Slugs are limited to lower-case letters, digits and hyphens. A path with capitals matches no
    // route here, so the handlers never see it.
    svr.Get(R"(/store/([a-z0-9-]{1,64}))", page(ctx, storeFront));
    svr.Post(R"(/store/([a-z0-9-]{1,64})/reset)", page(ctx, resetRequest));
    svr.Get(R"(/store/([a-z0-9-]{1,64})/reset)", page(ctx, resetGet));
    svr.Post(R"(/store/([a-z0-9-]{1,64})/reset/confirm)", page(ctx, resetConfirm));
}

}  // namespace talvor
