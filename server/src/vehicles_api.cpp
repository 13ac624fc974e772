// My Vehicles: the workshops' records of the shopper's vehicles, added by a care-card code or, once the
// mobile number is proven, from the vehicles held under it; sharing with businesses, pass-on and removal.
// A vehicle is in at most one account's list, and nothing about a vehicle outside the caller's own list
// or proven number is ever answered. Its history is split by holding periods (vehicle_holdings): a holder
// sees their own periods in full, earlier holders' only where they left pass-on on, and then without
// bills; shares give businesses no more than the holder's own.
#include <cctype>
#include <optional>

#include "calendar.h"
#include "one_time_codes.h"
#include "routes.h"
#include "security.h"
#include "vehicles.h"

namespace talvor {
namespace {

const char* const kNotFound = "Vehicle not found.";

// Letters and digits in capitals, as registrations and care-card codes are kept: "mh-12 qk 4821" -> "MH12QK4821".
std::string plainKey(const std::string& text) {
    std::string out;
    for (unsigned char c : text)
        if (std::isalnum(c)) out += static_cast<char>(std::toupper(c));
    return out;
}

std::string regFrom(const json& body) { return plainKey(textMember(body, "reg", "The registration number must be text.")); }

std::string bookingAddress(const Context& ctx, const std::string& book) {
    return book.starts_with("/") ? ctx.publicUrl + book : book;
}

json scheduleJson(SQLite::Statement& v) {
    // Columns 5 to 12 of kVehicleColumns, in the order the app shows them.
    struct Due {
        const char* member;
        bool date;
    };
    static const Due kDue[] = {{"next_service_date", true}, {"next_service_km", false}, {"insurance_till", true},
                               {"puc_till", true},          {"rc_till", true},          {"fitness_till", true},
                               {"permit_till", true},       {"tax_till", true}};
    json s = json::object();
    for (int i = 0; i < 8; ++i) {
        const auto col = v.getColumn(5 + i);
        if (col.isNull()) continue;
        s[kDue[i].member] = kDue[i].date ? json(dateFromToday(col.getInt())) : json(col.getInt64());
    }
    return s;
}

const char* const kVehicleColumns =
    "v.id, v.reg, v.reg_label, v.description, v.kind, v.service_in, v.service_km, v.insurance_in, v.puc_in, "
    "v.rc_in, v.fitness_in, v.permit_in, v.tax_in, v.business_id";

// The holding period `h` a job `j` falls in. Periods count their first day and not their last, so a job
// on a handover day is the incoming holder's: the day's purchase or transfer starts their period.
// Adding and removing happen today (0), so a period opened and closed today holds no jobs.
const char* const kJobPeriod =
    "JOIN vehicle_holdings h ON h.vehicle_id=j.vehicle_id AND j.day_in>=h.from_in "
    "AND (h.to_in IS NULL OR j.day_in<h.to_in) ";

json timelineJson(SQLite::Database& db, std::int64_t vehicleId, std::int64_t accountId) {
    // Jobs of periods whose holder kept pass-on off are left out altogether.
    SQLite::Statement q(db, std::string("SELECT j.day_in, j.kind, b.name, h.account_id IS ?2, j.km, j.work, j.amount "
                                        "FROM vehicle_jobs j JOIN businesses b ON b.id=j.business_id ") +
                                kJobPeriod +
                                "WHERE j.vehicle_id=?1 AND (h.account_id IS ?2 OR h.pass_on<>0) "
                                "ORDER BY j.day_in DESC, j.id DESC");
    q.bind(1, vehicleId);
    q.bind(2, accountId);
    json out = json::array();
    while (q.executeStep()) {
        const bool earlier = q.getColumn(3).getInt() == 0;
        json e = {{"date", dateFromToday(q.getColumn(0).getInt())},
                  {"kind", q.getColumn(1).getString()},
                  {"provider_name", q.getColumn(2).getString()},
                  {"earlier_owner", earlier},
                  {"work", q.getColumn(5).getString()}};
        if (!q.getColumn(4).isNull()) e["km"] = q.getColumn(4).getInt64();
        // An earlier owner's bills stay theirs: the history passes on without amounts.
        if (!earlier && !q.getColumn(6).isNull()) e["amount"] = rupees(q.getColumn(6).getInt64());
        out.push_back(std::move(e));
    }
    return out;
}

// The businesses that keep this vehicle's records now: its holder first, then by latest own job. Where
// earlier holders had it serviced is theirs to keep.
json providersJson(Context& ctx, std::int64_t vehicleId, std::int64_t holderId, std::int64_t accountId) {
    SQLite::Statement q(ctx.db.conn(),
                        std::string("SELECT b.slug, b.name, b.book_path FROM businesses b LEFT JOIN "
                                    "(SELECT j.business_id AS id, MAX(j.day_in) AS last FROM vehicle_jobs j ") +
                            kJobPeriod +
                            "WHERE j.vehicle_id=?1 AND h.account_id=?2 GROUP BY j.business_id) o ON o.id=b.id "
                            "WHERE b.id=?3 OR o.id IS NOT NULL ORDER BY b.id<>?3, o.last DESC, b.id");
    q.bind(1, vehicleId);
    q.bind(2, accountId);
    q.bind(3, holderId);
    json out = json::array();
    while (q.executeStep())
        out.push_back({{"slug", q.getColumn(0).getString()},
                       {"name", q.getColumn(1).getString()},
                       {"book", bookingAddress(ctx, q.getColumn(2).getString())}});
    return out;
}

json shareJson(SQLite::Statement& q) {
    return {{"id", q.getColumn(0).getInt64()},
            {"provider", q.getColumn(1).getString()},
            {"provider_name", q.getColumn(2).getString()},
            {"sees", json::parse(q.getColumn(3).getString())},
            {"since", q.getColumn(4).getString()}};
}

const char* const kShareSelect =
    "SELECT s.id, b.slug, b.name, s.sees, s.created_at FROM vehicle_shares s JOIN businesses b ON b.id=s.business_id ";

json sharesJson(SQLite::Database& db, std::int64_t vehicleId, std::int64_t accountId) {
    SQLite::Statement q(db, std::string(kShareSelect) + "WHERE s.vehicle_id=? AND s.account_id=? ORDER BY s.id");
    q.bind(1, vehicleId);
    q.bind(2, accountId);
    json out = json::array();
    while (q.executeStep()) out.push_back(shareJson(q));
    return out;
}

// The full record of a vehicle in the account's own list.
json vehicleJson(Context& ctx, SQLite::Statement& v, std::int64_t accountId, bool passOn) {
    auto& db = ctx.db.conn();
    const std::int64_t id = v.getColumn(0).getInt64();
    return {{"reg", v.getColumn(1).getString()},
            {"reg_label", v.getColumn(2).getString()},
            {"desc", v.getColumn(3).getString()},
            {"kind", v.getColumn(4).getString()},
            {"schedule", scheduleJson(v)},
            {"timeline", timelineJson(db, id, accountId)},
            {"providers", providersJson(ctx, id, v.getColumn(13).getInt64(), accountId)},
            {"shares", sharesJson(db, id, accountId)},
            {"pass_on", passOn}};
}

// The account's list: the open holding periods it holds.
const char* const kOwnHolding = "JOIN vehicle_holdings h ON h.vehicle_id=v.id AND h.to_in IS NULL ";

json ownVehicleJson(Context& ctx, std::int64_t vehicleId, std::int64_t accountId) {
    SQLite::Statement v(ctx.db.conn(), std::string("SELECT ") + kVehicleColumns + ", h.pass_on FROM vehicles v " +
                                           kOwnHolding + "WHERE v.id=? AND h.account_id=?");
    v.bind(1, vehicleId);
    v.bind(2, accountId);
    if (!v.executeStep()) throw ApiError(404, kNotFound);
    return vehicleJson(ctx, v, accountId, v.getColumn(14).getInt() != 0);
}

// The id of a vehicle in the account's own list; any other registration is simply not found.
std::int64_t ownVehicleId(SQLite::Database& db, const Account& a, const std::string& reg) {
    SQLite::Statement q(db, std::string("SELECT v.id FROM vehicles v ") + kOwnHolding +
                                "WHERE v.reg=? AND h.account_id=?");
    q.bind(1, reg);
    q.bind(2, a.id);
    if (reg.empty() || !q.executeStep()) throw ApiError(404, kNotFound);
    return q.getColumn(0).getInt64();
}

void addToList(Context& ctx, const Account& a, std::int64_t vehicleId, httplib::Response& res) {
    auto& db = ctx.db.conn();
    {
        WriteTransaction tx(ctx.db);
        // The period the account takes on, if it is not a new one from today.
        std::optional<std::int64_t> period;
        SQLite::Statement open(db, "SELECT id, account_id FROM vehicle_holdings WHERE vehicle_id=? AND to_in IS NULL");
        open.bind(1, vehicleId);
        if (open.executeStep()) {
            if (!open.getColumn(1).isNull()) {
                if (open.getColumn(1).getInt64() == a.id) throw ApiError(409, "This vehicle is already in My Vehicles.");
                throw ApiError(409, "This vehicle is in another account. Its owner must remove it first.");
            }
            // Held by the workshop's customer who had not added it yet: the care card or the proven number
            // shows that this is them, so the period and its history are theirs.
            period = open.getColumn(0).getInt64();
        } else {
            // Periods are appended in order: when the last one is this account's, nobody has held the
            // vehicle since it was removed, and that period goes on.
            SQLite::Statement last(db, "SELECT id, account_id FROM vehicle_holdings WHERE vehicle_id=? "
                                       "ORDER BY id DESC LIMIT 1");
            last.bind(1, vehicleId);
            if (last.executeStep() && !last.getColumn(1).isNull() && last.getColumn(1).getInt64() == a.id)
                period = last.getColumn(0).getInt64();
        }
        open.reset();
        SQLite::Statement write(db, period ? "UPDATE vehicle_holdings SET account_id=?, added_at=?, to_in=NULL "
                                             "WHERE id=?"
                                           : "INSERT INTO vehicle_holdings(account_id,added_at,vehicle_id,from_in,"
                                             "pass_on) VALUES(?,?,?,0,0)");
        write.bind(1, a.id);
        write.bind(2, nowUnix());
        write.bind(3, period ? *period : vehicleId);
        write.exec();
        tx.commit();
    }
    sendJson(res, {{"ok", true}, {"vehicle", ownVehicleJson(ctx, vehicleId, a.id)}});
}

void list(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const Account a = requireAccount(ctx, req);
    auto& db = ctx.db.conn();
    SQLite::Statement v(db, std::string("SELECT ") + kVehicleColumns + ", h.pass_on FROM vehicles v " + kOwnHolding +
                                "WHERE h.account_id=? ORDER BY h.added_at, h.id");
    v.bind(1, a.id);
    json vehicles = json::array();
    while (v.executeStep()) vehicles.push_back(vehicleJson(ctx, v, a.id, v.getColumn(14).getInt() != 0));

    const bool proven = mobileProven(db, a);
    json found = json::array();
    if (proven) {
        // `held`: another account has it, so a claim would be refused; the number's owner may still
        // see that it is there, as the claim's own refusal would tell them.
        SQLite::Statement f(db,
                            "SELECT v.reg, v.description, v.reg_label, b.name, EXISTS "
                            "(SELECT 1 FROM vehicle_holdings o WHERE o.vehicle_id=v.id AND o.to_in IS NULL "
                            "AND o.account_id IS NOT NULL) FROM vehicles v "
                            "JOIN businesses b ON b.id=v.business_id WHERE v.mobile=? AND NOT EXISTS "
                            "(SELECT 1 FROM vehicle_holdings h WHERE h.vehicle_id=v.id AND h.to_in IS NULL "
                            "AND h.account_id=?) ORDER BY v.id");
        f.bind(1, a.phone);
        f.bind(2, a.id);
        while (f.executeStep())
            found.push_back({{"reg", f.getColumn(0).getString()},
                             {"desc", f.getColumn(1).getString()},
                             {"reg_label", f.getColumn(2).getString()},
                             {"provider_name", f.getColumn(3).getString()},
                             {"held", f.getColumn(4).getInt() != 0}});
    }
    sendJson(res, {{"vehicles", vehicles}, {"proven", proven}, {"found", found}, {"sms", canSendCodes(ctx)}});
}

void addByCode(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const Account a = requireAccount(ctx, req);
    const json body = parseBody(req);
    const std::string code = plainKey(textMember(body, "code", "The code must be text."));
    if (code.empty()) throw ApiError(422, "Paste the link or code from your workshop.");
    SQLite::Statement q(ctx.db.conn(), "SELECT vehicle_id FROM vehicle_codes WHERE hash=?");
    q.bind(1, careCardHash(ctx.secret, code));
    if (!q.executeStep()) throw ApiError(404, "This link or code is not valid. Check it with your workshop.");
    const std::int64_t vehicleId = q.getColumn(0).getInt64();
    q.reset();
    addToList(ctx, a, vehicleId, res);
}

void askCode(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const Account a = requireAccount(ctx, req);
    parseBody(req);
    sendMobileCode(ctx, a);
    const std::string masked = a.phone.size() > 4 ? std::string(a.phone.size() - 4, 'x') + a.phone.substr(a.phone.size() - 4)
                                                  : a.phone;
    sendJson(res, {{"ok", true}, {"to", masked}, {"expires_in", 600}});
}

void checkCode(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const Account a = requireAccount(ctx, req);
    const json body = parseBody(req);
    verifyMobileCode(ctx, a, textMember(body, "code", "The code must be text."));
    sendJson(res, {{"ok", true}, {"proven", true}});
}

void addByReg(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const Account a = requireAccount(ctx, req);
    const json body = parseBody(req);
    const std::string reg = regFrom(body);
    auto& db = ctx.db.conn();
    if (!mobileProven(db, a)) throw ApiError(403, "Prove your mobile number first.");
    // Only vehicles held under the proven number; any other registration looks the same as an unknown one.
    SQLite::Statement q(db, "SELECT id FROM vehicles WHERE reg=? AND mobile=?");
    q.bind(1, reg);
    q.bind(2, a.phone);
    if (reg.empty() || !q.executeStep())
        throw ApiError(404, "No vehicle with this number is held under your mobile number.");
    const std::int64_t vehicleId = q.getColumn(0).getInt64();
    q.reset();
    addToList(ctx, a, vehicleId, res);
}

void businesses(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    requireAccount(ctx, req);
    SQLite::Statement q(ctx.db.conn(), "SELECT slug, name, city FROM businesses ORDER BY name");
    json out = json::array();
    while (q.executeStep())
        out.push_back({{"slug", q.getColumn(0).getString()},
                       {"name", q.getColumn(1).getString()},
                       {"city", q.getColumn(2).getString()}});
    sendJson(res, {{"providers", out}});
}

void share(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const Account a = requireAccount(ctx, req);
    const json body = parseBody(req);
    const std::string reg = regFrom(body);
    const std::string provider = trim(textMember(body, "provider", "The business must be text."));
    auto& db = ctx.db.conn();
    WriteTransaction tx(ctx.db);
    const std::int64_t vehicleId = ownVehicleId(db, a, reg);
    SQLite::Statement b(db, "SELECT id FROM businesses WHERE slug=?");
    b.bind(1, provider);
    if (!b.executeStep()) throw ApiError(404, "Business not found.");
    const std::int64_t businessId = b.getColumn(0).getInt64();
    // Sharing again with the same business keeps the one share it has.
    SQLite::Statement ins(db,
                          "INSERT OR IGNORE INTO vehicle_shares(vehicle_id,account_id,business_id,sees,created_at) "
                          "VALUES(?,?,?,?,?)");
    ins.bind(1, vehicleId);
    ins.bind(2, a.id);
    ins.bind(3, businessId);
    ins.bind(4, kSharedItems);
    ins.bind(5, isoTime(nowUnix()));
    ins.exec();
    SQLite::Statement q(db, std::string(kShareSelect) + "WHERE s.vehicle_id=? AND s.business_id=?");
    q.bind(1, vehicleId);
    q.bind(2, businessId);
    q.executeStep();
    const json out = shareJson(q);
    q.reset();
    tx.commit();
    sendJson(res, {{"ok", true}, {"share", out}});
}

void revoke(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const Account a = requireAccount(ctx, req);
    const json body = parseBody(req);
    const std::int64_t id = intMember(body, "id", "The share id must be a whole number.");
    auto writing = ctx.db.writer();
    SQLite::Statement del(ctx.db.conn(), "DELETE FROM vehicle_shares WHERE id=? AND account_id=?");
    del.bind(1, id);
    del.bind(2, a.id);
    if (del.exec() == 0) throw ApiError(404, "Share not found.");
    sendJson(res, {{"ok", true}});
}

void passOn(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const Account a = requireAccount(ctx, req);
    const json body = parseBody(req);
    const std::string reg = regFrom(body);
    const bool on = boolMember(body, "on", "The pass-on choice must be true or false.");
    auto& db = ctx.db.conn();
    WriteTransaction tx(ctx.db);
    // Kept with the holding period, so it still counts for the next holders after removal.
    SQLite::Statement up(db, "UPDATE vehicle_holdings SET pass_on=? WHERE vehicle_id=? AND account_id=? "
                             "AND to_in IS NULL");
    up.bind(1, on ? 1 : 0);
    up.bind(2, ownVehicleId(db, a, reg));
    up.bind(3, a.id);
    up.exec();
    tx.commit();
    sendJson(res, {{"ok", true}, {"pass_on", on}});
}

void removeVehicle(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const Account a = requireAccount(ctx, req);
    const json body = parseBody(req);
    const std::string reg = regFrom(body);
    auto& db = ctx.db.conn();
    WriteTransaction tx(ctx.db);
    const std::int64_t vehicleId = ownVehicleId(db, a, reg);
    // The holder's shares end with the holding, which closes today with its pass-on choice; the workshops
    // keep their own records.
    for (const char* sql : {"DELETE FROM vehicle_shares WHERE vehicle_id=? AND account_id=?",
                            "UPDATE vehicle_holdings SET to_in=0 WHERE vehicle_id=? AND account_id=? "
                            "AND to_in IS NULL"}) {
        SQLite::Statement del(db, sql);
        del.bind(1, vehicleId);
        del.bind(2, a.id);
        del.exec();
    }
    tx.commit();
    sendJson(res, {{"ok", true}});
}

}  // namespace

void registerVehicleRoutes(httplib::Server& svr, Context& ctx) {
    auto bind = [&ctx](Handler fn) { return withContext(ctx, fn); };
    svr.Get("/api/v1/shop/vehicles", bind(list));
    svr.Get("/api/v1/shop/vehicles/providers", bind(businesses));
    svr.Post("/api/v1/shop/vehicles/link", bind(addByCode));
    svr.Post("/api/v1/shop/vehicles/otp", bind(askCode));
    svr.Post("/api/v1/shop/vehicles/otp/verify", bind(checkCode));
    svr.Post("/api/v1/shop/vehicles/claim", bind(addByReg));
    svr.Post("/api/v1/shop/vehicles/share", bind(share));
    svr.Post("/api/v1/shop/vehicles/revoke", bind(revoke));
    svr.Post("/api/v1/shop/vehicles/pass-on", bind(passOn));
    svr.Post("/api/v1/shop/vehicles/remove", bind(removeVehicle));
}

}  // namespace talvor
