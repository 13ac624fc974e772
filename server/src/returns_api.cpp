// Return requests: the terms of an order and the form with the items, a reason and photos.
#include <algorithm>
#include <cmath>
#include <map>

#include "connection.h"
#include "order_state.h"
#include "return_photos.h"
#include "routes.h"

namespace talvor {
namespace {

constexpr size_t kMaxPhotos = 4;
constexpr size_t kMaxPhotoBytes = 10 * 1024 * 1024;
constexpr size_t kMaxReasonLength = 500;
constexpr size_t kMaxTextPart = 64 * 1024;  // past this a text part is wrong anyway; keep no more of it

const char* const kNotMultipart = "Send the return as a form with the reason, the items and the photos.";
const char* const kBadLines = "The return lines are not valid.";

json termsJson(const ReturnTerms& t) {
    json items = json::array();
    // Used-up items are left out of the answer alone. checkAgainstTerms looks items up by position
    // in the full list, so the list itself must keep them.
    for (const auto& it : t.items)
        if (it.left > 0) items.push_back({{"item_id", it.itemId}, {"name", it.name}, {"qty", it.left}});
    return {{"eligible", t.eligible},
            {"until", t.until ? json(isoTime(*t.until)) : json(nullptr)},
            {"why", t.eligible ? json(nullptr) : json(t.why)},
            {"items", items}};
}

void getTerms(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const Account a = requireAccount(ctx, req);
    const Order o = requireOrder(ctx, a.id, req.matches[1].str());
    sendJson(res, termsJson(returnTerms(ctx.db.conn(), o, nowUnix())));
}

// photos and photoSizes run in parallel. The size grows even where the bytes are dropped, which
// lets askReturn tell an oversized photo from a complete one.
struct Upload {
    std::string reason, lines;
    std::vector<std::string> photos;   // bytes, kept only within the limits
    std::vector<size_t> photoSizes;    // what was sent
};

// Reads the multipart body as it streams in, keeping only what a return can use. The connection
// already stops reading at the route's cap; counting here too keeps bodies fed from memory bounded.
Upload readUpload(const httplib::Request& req, const httplib::Response& res, const httplib::ContentReader& reader) {
    Upload u;
    size_t total = 0;
    bool tooLarge = false;
    // The content callback gets bytes without the name of their part, so the header callback notes
    // here where they belong.
    enum class Into { nothing, reason, lines, photo } into = Into::nothing;
    bool haveReason = false, haveLines = false;
    // Counts the content of ignored parts too. Returning false makes the reader stop.
    auto counted = [&](size_t n) {
        total += n;
        tooLarge = total > kMaxUploadBody;
        return !tooLarge;
    };
    // Keeps up to one byte more than the cap, so that too long a value still shows as too long.
    // With a cap of 65536 and 65530 bytes held, a chunk of 100 adds 7 and reaches 65537; later
    // chunks add nothing.
    auto keep = [](std::string& to, const char* data, size_t n, size_t cap) {
        if (to.size() <= cap) to.append(data, std::min(n, cap + 1 - to.size()));
    };
    bool ok = false;
    if (req.is_multipart_form_data()) {
        ok = reader(
            [&](const httplib::MultipartFormData& part) {
                // Unknown parts, and a second "reason" or "lines", stay at nothing: their bytes
                // are counted but not kept, and the first one wins.
                into = Into::nothing;
                if (part.name == "photos") {
                    // A fifth photo gets an entry as well, though its bytes are not kept, so that
                    // askReturn can see there are too many.
                    u.photos.emplace_back();
                    u.photoSizes.push_back(0);
                    into = Into::photo;
                } else if (part.name == "reason" && !haveReason) {
                    haveReason = true;
                    into = Into::reason;
                } else if (part.name == "lines" && !haveLines) {
                    haveLines = true;
                    into = Into::lines;
                }
                return true;
            },
            [&](const char* data, size_t n) {
                if (!counted(n)) return false;
                switch (into) {
                    case Into::reason: keep(u.reason, data, n, kMaxTextPart); break;
                    case Into::lines: keep(u.lines, data, n, kMaxTextPart); break;
                    case Into::photo:
                        u.photoSizes.back() += n;
                        if (u.photos.size() <= kMaxPhotos) keep(u.photos.back(), data, n, kMaxPhotoBytes);
                        break;
                    case Into::nothing: break;
                }
                return true;
            });
    } else {
        reader([&](const char*, size_t n) { return counted(n); });  // read it all so the answer arrives
    }
    // The limit can show in our own count, in httplib's status or in the connection. It is tested
    // before ok, because a body cut short also fails as a form and would get the wrong message.
    if (tooLarge || res.status == 413 || (currentConnection() && currentConnection()->bodyCutOff()))
        throw ApiError(413, "The request is too large.");
    if (!ok) throw ApiError(400, kNotMultipart);
    return u;
}

// One requested return line; itemId counts from 1 in the order's items.
struct Line {
    std::int64_t itemId = 0, qty = 0;
    std::string condition;
};

std::optional<std::int64_t> wholeNumber(const json& v) {
    if (v.is_number_integer()) return v.get<std::int64_t>();
    if (v.is_number_float()) {
        // Accepts 2.0 as 2 and refuses 2.5. The bound keeps the value well inside the range of the
        // integer cast.
        const double d = v.get<double>();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e9) return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

std::vector<Line> parseLines(const std::string& text) {
    // A form without a "lines" part leaves the text empty, which does not parse and is refused as
    // not valid.
    const json v = json::parse(text, nullptr, false);
    if (v.is_discarded() || !v.is_array() || v.size() > 200) throw ApiError(422, kBadLines);
    if (v.empty()) throw ApiError(422, "Choose at least one item to return.");
    std::vector<Line> lines;
    for (const auto& e : v) {
        if (!e.is_object() || !e.contains("item_id")) throw ApiError(422, kBadLines);
        Line l;
        const auto id = wholeNumber(e["item_id"]);
        if (!id) throw ApiError(422, kBadLines);
        l.itemId = *id;
        // A missing quantity is refused like a bad one, with no default of 1.
        const auto qty = e.contains("qty") ? wholeNumber(e["qty"]) : std::nullopt;
        if (!qty || *qty < 1) throw ApiError(422, "Return quantities must be whole numbers from 1.");
        l.qty = *qty;
        l.condition = "good";
        // A missing condition means "good", but one that is not a string becomes empty and fails
        // the check below.
        if (e.contains("condition")) l.condition = e["condition"].is_string() ? e["condition"].get<std::string>() : "";
        if (l.condition != "good" && l.condition != "opened" && l.condition != "damaged")
            throw ApiError(422, "Choose the condition of each returned item.");
        lines.push_back(std::move(l));
    }
    return lines;
}

// Against what is left now; two lines may share an item (one opened, one damaged).
void checkAgainstTerms(const std::vector<Line>& lines, const ReturnTerms& terms) {
    if (!terms.eligible) throw ApiError(422, terms.why);
    // Quantities are added up per item before comparing. With 3 left, 2 opened and 2 damaged would
    // each pass alone, but together they ask for 4 and are refused.
    std::map<std::int64_t, std::int64_t> asked;
    for (const auto& l : lines) {
        // The range is checked before id - 1 is used as an index in the second loop.
        if (l.itemId < 1 || l.itemId > static_cast<std::int64_t>(terms.items.size()))
            throw ApiError(422, "An item in the return is not part of this order.");
        asked[l.itemId] += l.qty;
    }
    for (const auto& [id, qty] : asked)
        if (qty > terms.items[static_cast<size_t>(id - 1)].left)
            throw ApiError(422, "You cannot return more of an item than is left to return.");
}

void askReturn(Context& ctx, const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
    // The sign-in was checked before the body was read (request_limits.cpp); the order is checked after,
    // so that every other refusal reaches the app as an answer rather than a cut connection.
    const Upload u = readUpload(req, res, reader);
    // The check made on the request's head keeps no account, so it is looked up again here to find
    // the order.
    const Account a = requireAccount(ctx, req);
    const Order o = requireOrder(ctx, a.id, req.matches[1].str());
    auto& db = ctx.db.conn();
    const ReturnTerms terms = returnTerms(db, o, nowUnix());
    // Tested ahead of the form fields, so an order that cannot be returned gets that answer
    // instead of a complaint about the reason.
    if (!terms.eligible) throw ApiError(422, terms.why);

    const std::string reason = trim(u.reason);
    if (reason.empty()) throw ApiError(422, "Please tell us why you are returning the items.");
    if (textLength(reason) > kMaxReasonLength) throw ApiError(422, "The reason is too long.");
    const auto lines = parseLines(u.lines);
    checkAgainstTerms(lines, terms);
    // This must come before the loop: photos past the fourth hold no bytes and would be reported
    // as a wrong picture type.
    if (u.photos.size() > kMaxPhotos) throw ApiError(422, "You can add at most 4 photos.");
    std::vector<PhotoType> types;
    for (size_t i = 0; i < u.photos.size(); ++i) {
        // Compares the size that was sent, since the kept bytes stop just past the cap.
        if (u.photoSizes[i] > kMaxPhotoBytes) throw ApiError(422, "Each photo can be at most 10 MB.");
        const auto type = photoType(u.photos[i]);
        if (!type) throw ApiError(422, "Photos must be JPEG, PNG or WebP pictures.");
        types.push_back(*type);
    }

    const auto folder = photoFolder(ctx.options.data);
    // Rolling back the database does not undo files, so their names are collected for the catch
    // block.
    std::vector<std::string> written;
    try {
        WriteTransaction tx(ctx.db);
        // Another return of the same order may have come in meanwhile.
        checkAgainstTerms(lines, returnTerms(db, *orderById(db, o.id), nowUnix()));
        SQLite::Statement n(db, "SELECT COUNT(*) FROM returns WHERE order_id=?");
        n.bind(1, o.id);
        n.executeStep();
        // The number follows the count: an order with two returns gets "-R3" next. This relies on
        // rows staying in the table, as deleting R1 of two would hand out R2 again. The count and
        // the insert belong in the same transaction.
        const std::string returnNo = o.orderNo + "-R" + std::to_string(n.getColumn(0).getInt64() + 1);
        n.reset();
        SQLite::Statement ins(db,
                              "INSERT INTO returns(order_id,return_no,status,pickup,reason,created_at) "
                              "VALUES(?,?,'requested','',?,?)");
        ins.bind(1, o.id);
        ins.bind(2, returnNo);
        ins.bind(3, reason);
        ins.bind(4, isoTime(nowUnix()));
        ins.exec();
        // Read before the next insert on this connection, which would replace it with the id of a
        // line.
        const auto returnId = db.getLastInsertRowid();
        int pos = 0;
        for (const auto& l : lines) {
            SQLite::Statement il(db,
                                 "INSERT INTO return_lines(return_id,position,item_position,qty,condition) "
                                 "VALUES(?,?,?,?,?)");
            il.bind(1, returnId);
            il.bind(2, pos++);
            // The table counts items from 0 while the request counts from 1, so item_id 1 is
            // stored as 0.
            il.bind(3, l.itemId - 1);
            il.bind(4, l.qty);
            il.bind(5, l.condition);
            il.exec();
        }
        for (size_t i = 0; i < u.photos.size(); ++i) {
            // Files are written before the commit, so a committed row does not refer to a picture
            // still to be stored.
            written.push_back(storePhoto(folder, u.photos[i], types[i]));
            SQLite::Statement ip(db,
                                 "INSERT INTO return_photos(return_id,position,file,type,bytes) VALUES(?,?,?,?,?)");
            ip.bind(1, returnId);
            ip.bind(2, static_cast<int>(i));
            ip.bind(3, written.back());
            ip.bind(4, types[i].mime);
            // Oversized photos were refused above, so the kept bytes are the whole photo and their
            // count is its real size.
            ip.bind(5, static_cast<std::int64_t>(u.photos[i].size()));
            ip.exec();
        }
        tx.commit();
        sendJson(res, {{"return_no", returnNo}, {"status", "requested"}}, 201);
    } catch (...) {
        std::error_code ec;
        // The error-code form does not throw, so a file that cannot be removed does not hide the
        // original error, which is passed on below.
        for (const auto& f : written) std::filesystem::remove(folder / f, ec);
        throw;
    }
}

}  // namespace

void registerReturnRoutes(httplib::Server& svr, Context& ctx) {
    svr.Get(kReturnUploadRoute, withContext(ctx, getTerms));
    // Taking a ContentReader leaves the body unread until askReturn asks for it. The route
    // constant is also what refuseByHead matches to allow the larger upload limit, so both must
    // keep using the same one.
    svr.Post(kReturnUploadRoute,
             [&ctx](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
                 askReturn(ctx, req, res, reader);
             });
}

}  // namespace talvor
