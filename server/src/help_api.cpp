// The family's help service: each app's topics, questions answered from them, contact tickets, and the
// public Help Center page. Nothing here needs an account.
#include "help_topics.h"
#include "rate_limit.h"
#include "routes.h"
#include "security.h"

namespace talvor {
namespace {

// Per client address. Questions: plenty for a person reading answers. Tickets: enough to write
// again, too few to flood support; only accepted tickets count, so fixing a refused one always works.
RateLimit askLimit(20, 60);
RateLimit ticketLimit(5, 10 * 60);

// These limits are compared with textLength, so they count code points, not bytes: a Hindi
// question of 500 code points passes although it takes about 1,500 bytes.
constexpr size_t kMaxQuestion = 500;
constexpr size_t kMaxName = 80;
constexpr size_t kMaxContact = 120;
constexpr size_t kMaxMessage = 2000;

const char* const kTooMany = "Too many attempts. Please try again in a few minutes.";
const char* const kWrongType = "The request has a member of the wrong type.";

// A tag over 8 bytes is dropped, not refused: "en-GB" has 5 and is passed on, while a longer one
// becomes empty, finds no translation under its name and so gives the English text.
std::string langOf(const std::string& lang) { return lang.size() <= 8 ? lang : std::string(); }

// The app name is the first capture group of the route pattern in registerHelpRoutes; a pattern
// without that group would leave nothing to look up here.
void document(Context&, const httplib::Request& req, httplib::Response& res) {
    const std::string app = req.matches[1].str();
    const auto topics = helpTopics(app, langOf(queryParam(req, "lang")));
    if (!topics) throw ApiError(404, "Not found.");
    sendJson(res, {{"app", app}, {"topics", *topics}});
}

// The limit is tested before the body is parsed, so a client over it costs no parsing or scoring.
void ask(Context&, const httplib::Request& req, httplib::Response& res) {
    if (!askLimit.allow(req.remote_addr)) throw ApiError(429, kTooMany);
    const json body = parseBody(req);
    const std::string app = textMember(body, "app", kWrongType);
    const std::string question = trim(textMember(body, "question", "The question must be text."));
    const std::string lang = langOf(textMember(body, "lang", kWrongType));
    // This has to come before answerQuestion, which does not report an unknown app: it would
    // return its "no answer found" text with status 200.
    if (!helpTopics(app, lang)) throw ApiError(404, "Not found.");
    if (question.empty()) throw ApiError(422, "Please write your question.");
    if (textLength(question) > kMaxQuestion) throw ApiError(422, "The question is too long.");
    const HelpAnswer answer = answerQuestion(app, question, lang);
    sendJson(res, {{"answer", answer.answer}, {"sources", answer.sources}});
}

// "HT-" and eight digits; tried again in the rare case the number is taken.
std::string newTicketNo(SQLite::Database& db) {
    // The loop ends when the lookup finds no row. The number is not reserved by that, so the
    // caller must hold the writer from before this call until its insert is done.
    for (;;) {
        std::string no = "HT-" + randomDigits(8);
        SQLite::Statement q(db, "SELECT 1 FROM help_tickets WHERE ticket_no=?");
        q.bind(1, no);
        if (!q.executeStep()) return no;
    }
}

// Checks run from cheap to costly and throw on the first failure, so nothing is written until the
// whole ticket is valid. The limiter is used in two halves: blocked() here at the start, count()
// after the insert.
void ticket(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    if (ticketLimit.blocked(req.remote_addr)) throw ApiError(429, kTooMany);
    const json body = parseBody(req);
    const std::string app = textMember(body, "app", kWrongType);
    const std::string name = trim(textMember(body, "name", "The name must be text."));
    const std::string contact = trim(textMember(body, "contact", kWrongType));
    const std::string message = trim(textMember(body, "message", kWrongType));
    // Just the existence of the app matters here; the topics are thrown away, so the language can
    // be left empty.
    if (!helpTopics(app, "")) throw ApiError(404, "Not found.");
    if (contact.empty() || message.empty())
        throw ApiError(422, "Please write your message and a phone number or email.");
    if (textLength(name) > kMaxName) throw ApiError(422, "The name is too long.");
    // An "@" decides which rule applies, here and again when the contact is stored. Without one,
    // "098765 43210" reduces to ten digits and passes, while "12345" stays at five and is refused.
    const bool email = contact.find('@') != std::string::npos;
    if (textLength(contact) > kMaxContact || (email ? !looksLikeEmail(contact) : normaliseMobile(contact).size() != 10))
        throw ApiError(422, "Enter a valid phone number or email.");
    if (textLength(message) > kMaxMessage) throw ApiError(422, "The message is too long.");

    // This object lives to the end of the function, so finding a free number and inserting the row
    // with it happen under the same hold on the database.
    auto writing = ctx.db.writer();
    auto& db = ctx.db.conn();
    const std::string no = newTicketNo(db);
    SQLite::Statement ins(db, "INSERT INTO help_tickets(ticket_no,app,name,contact,message,created_at) VALUES(?,?,?,?,?,?)");
    ins.bind(1, no);
    ins.bind(2, app);
    ins.bind(3, name);
    // The contact is stored in one form whatever way it was typed: an email in lower case, or the
    // ten bare digits that the check above was made on.
    ins.bind(4, email ? lower(contact) : normaliseMobile(contact));
    ins.bind(5, message);
    ins.bind(6, isoTime(nowUnix()));
    ins.exec();
    // Counted after the insert, because exec() throws on failure and a ticket that was not stored
    // must not use up the client's allowance.
    ticketLimit.count(req.remote_addr);
    sendJson(res, {{"ok", true}, {"ticket_id", no}});
}

// Returns an empty string for a missing, empty or non-array member, which lets site() leave out
// the heading too. Item texts are escaped, but tag goes into the page as it is, so pass fixed
// literals for it.
std::string listItems(const json& topic, const char* key, const char* tag) {
    auto it = topic.find(key);
    if (it == topic.end() || !it->is_array() || it->empty()) return {};
    std::string out = std::string("<") + tag + ">";
    for (const auto& v : *it)
        if (v.is_string()) out += "<li>" + htmlEscape(v.get<std::string>()) + "</li>";
    return out + "</" + tag + ">";
}

// The Help Center for browsers: every topic of the shop app, in English or Hindi (?lang=hi).
void site(Context&, const httplib::Request& req, httplib::Response& res) {
    const bool hindi = queryParam(req, "lang") == "hi";
    // The result is dereferenced unchecked, which relies on helpTopics having a value for "shop"
    // in any language. If that app name changes there, it must change here as well.
    const json topics = *helpTopics("shop", hindi ? "hi" : "en");
    std::string body = std::string("<h2>") + (hindi ? "TALVOR Shop — मदद" : "TALVOR Shop — Help") + "</h2><p class=\"muted\">" +
                       (hindi ? "<a href=\"/help/\">English</a>" : "<a href=\"/help/?lang=hi\">हिंदी</a>") + "</p>";
    for (const auto& topic : topics) {
        // Topic texts pass through htmlEscape before they join the page, including the id, which
        // sits inside a quoted attribute. A new field needs the same treatment.
        const std::string id = topic.value("id", "");
        body += "<div class=\"card\" id=\"" + htmlEscape(id) + "\"><h2>" + htmlEscape(topic.value("icon", "")) + " " +
                htmlEscape(topic.value("title", "")) + "</h2><p>" + htmlEscape(topic.value("summary", "")) + "</p>";
        if (!topic.value("purpose", "").empty()) body += "<p>" + htmlEscape(topic.value("purpose", "")) + "</p>";
        const std::string steps = listItems(topic, "steps", "ol");
        if (!steps.empty()) body += std::string("<h3>") + (hindi ? "चरण" : "Steps") + "</h3>" + steps;
        const std::string flow = listItems(topic, "flow", "ul");
        if (!flow.empty()) body += std::string("<h3>") + (hindi ? "यह कैसे काम करता है" : "How it works") + "</h3>" + flow;
        const std::string tips = listItems(topic, "tips", "ul");
        if (!tips.empty()) body += std::string("<h3>") + (hindi ? "सुझाव" : "Tips") + "</h3>" + tips;
        body += "</div>";
    }
    const std::string title = hindi ? "TALVOR मदद केंद्र" : "TALVOR Help Center";
    // With default-src 'none', scripts and inline styles do not run or apply on this page. The
    // stylesheet loads because it comes from this server; anything new the page loads needs its
    // own entry here.
    res.set_header("Content-Security-Policy",
                   "default-src 'none'; style-src 'self'; img-src 'self'; frame-ancestors 'none'; base-uri 'none'");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_content(std::string("<!doctype html><html lang=\"") + (hindi ? "hi" : "en") +
                        "\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
                        "<title>" + title + "</title><link rel=\"stylesheet\" href=\"/web/site.css\"></head><body><header><div><h1>" +
                        title + "</h1><p>" + (hindi ? "TALVOR ऐप्स के लिए मदद" : "Help for the TALVOR apps") +
                        "</p></div></header><main>" + body + "</main></body></html>",
                    "text/html; charset=utf-8");
}

}  // namespace

void registerHelpRoutes(httplib::Server& svr, Context& ctx) {
    // The pattern also bounds the name: lower-case letters, digits and hyphens, 1 to 32
    // characters. Other names never reach document().
    svr.Get(R"(/api/v1/help/app/([a-z0-9-]{1,32}))", withContext(ctx, document));
    svr.Post("/api/v1/help/ask", withContext(ctx, ask));
    svr.Post("/api/v1/help/ticket", withContext(ctx, ticket));
    svr.Get("/help/", withContext(ctx, site));
    // The page is served under the path with the slash, so the bare path is sent there for good;
    // no context is needed for that.
    svr.Get("/help", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/help/", 301); });
}

}  // namespace talvor
