// A store's own pages, help entries, prospectus and newsletter sign-up. None of these needs an account.
#include "rate_limit.h"
#include "routes.h"
#include "store_pages.h"
#include "text_pdf.h"

namespace talvor {
namespace {

// Sign-ups per address and per client address: far above what a person does, low enough that
// nobody fills other people's inboxes through the stores' lists.
RateLimit signUpsPerEmail(5, 60 * 60);
RateLimit signUpsPerClient(20, 10 * 60);

std::string prospectusPath(const Store& s) { return "/store/" + s.slug + "/prospectus.pdf"; }

void pages(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const Store s = storeFromQuery(ctx, req);
    json list = json::array();
    for (const auto& p : storePages()) list.push_back({{"slug", p.slug}, {"title", p.title}});
    json help = json::array();
    for (const auto& h : storeHelp(s)) help.push_back({{"title", h.title}, {"summary", h.summary}, {"steps", h.steps}});
    sendJson(res, {{"pages", list},
                   {"prospectus", storeProspectus(s).empty() ? std::string() : prospectusPath(s)},
                   {"help", help}});
}

void page(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const Store s = storeFromQuery(ctx, req);
    const std::string slug = req.matches[1].str();
    auto html = storePageHtml(s, slug);
    if (!html) throw ApiError(404, "Page not found.");
    std::string title;
    for (const auto& p : storePages())
        if (p.slug == slug) title = p.title;
    sendJson(res, {{"slug", slug}, {"title", title}, {"html", *html}});
}

void prospectus(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    auto s = findStore(ctx.db.conn(), req.matches[1].str());
    if (!s) throw ApiError(404, "Store not found.");
    const auto lines = storeProspectus(*s);
    if (lines.empty()) throw ApiError(404, "This store has no prospectus.");
    res.set_header("Content-Disposition", "inline; filename=\"" + s->slug + "-prospectus.pdf\"");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_content(textPdf(lines), "application/pdf");
}

void newsletter(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const Store s = storeFromQuery(ctx, req);
    const json body = parseBody(req);
    const std::string email = lower(trim(textMember(body, "email", "The email must be text.")));
    if (email.empty()) throw ApiError(422, "Please enter your email address.");
    if (!looksLikeEmail(email)) throw ApiError(422, "Enter a valid email address.");
    if (!signUpsPerClient.allow(req.remote_addr) || !signUpsPerEmail.allow(email))
        throw ApiError(429, "Too many attempts. Please try again in a few minutes.");
    auto writing = ctx.db.writer();
    SQLite::Statement ins(ctx.db.conn(), "INSERT OR IGNORE INTO newsletter(store_id,email,created_at) VALUES(?,?,?)");
    ins.bind(1, s.id);
    ins.bind(2, email);
    ins.bind(3, isoTime(nowUnix()));
    // Signing up twice is no mistake: the address simply stays on the list. The answer is the same
    // either way, so it tells nobody who is on the list.
    ins.exec();
    sendJson(res, {{"ok", true}});
}

}  // namespace

void registerPageRoutes(httplib::Server& svr, Context& ctx) {
    svr.Get("/api/v1/shop/pages", withContext(ctx, pages));
    svr.Get(R"(/api/v1/shop/page/([^/]{1,64}))", withContext(ctx, page));
    svr.Get(R"(/store/([a-z0-9-]{1,64})/prospectus\.pdf)", withContext(ctx, prospectus));
    svr.Post("/api/v1/shop/newsletter", withContext(ctx, newsletter));
}

}  // namespace talvor
