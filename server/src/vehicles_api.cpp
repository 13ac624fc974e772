// My Vehicles: the workshops' records of the shopper's vehicles, added by a care-card code or, once the
// mobile number is proven, from the vehicles held under it; sharing with businesses, pass-on and removal.
// A vehicle is in at most one account's list, and nothing about a vehicle outside the caller's own list
// or proven number is ever answered.
#include <cctype>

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

json timelineJson(SQLite::Database& db, std::int64_t vehicleId) {
    SQLite::Statement q(db,
                        "SELECT j.day_in, j.kind, b.name, j.earlier_owner, j.km, j.work, j.amount "
                        "FROM vehicle_jobs j JOIN businesses b ON b.id=j.business_id WHERE j.vehicle_id=? "
                        "ORDER BY j.day_in DESC, j.id DESC");
    q.bind(1, vehicleId);
    json out = json::array();
    while (q.executeStep()) {
        const bool earlier = q.getColumn(3).getInt() != 0;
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

// The businesses that keep this vehicle's records now: its holder first, then by latest own job.
json providersJson(Context& ctx, std::int64_t vehicleId, std::int64_t holderId) {
    SQLite::Statement q(ctx.db.conn(),
                        "SELECT b.slug, b.name, b.book_path FROM businesses b LEFT JOIN vehicle_jobs j "
                        "ON j.business_id=b.id AND j.vehicle_id=? AND j.earlier_owner=0 "
                        "WHERE b.id=? OR j.id IS NOT NULL GROUP BY b.id "
                        "ORDER BY b.id<>? , MAX(j.day_in) DESC, b.id");
    q.bind(1, vehicleId);
    q.bind(2, holderId);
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
            {"timeline", timelineJson(db, id)},
            {"providers", providersJson(ctx, id, v.getColumn(13).getInt64())},
            {"shares", sharesJson(db, id, accountId)},
            {"pass_on", passOn}};
}

json ownVehicleJson(Context& ctx, std::int64_t vehicleId, std::int64_t accountId) {
    SQLite::Statement v(ctx.db.conn(), std::string("SELECT ") + kVehicleColumns +
                                           ", m.pass_on FROM vehicles v JOIN my_vehicles m ON m.vehicle_id=v.id "
                                           "WHERE v.id=? AND m.account_id=?");
    v.bind(1, vehicleId);
    v.bind(2, accountId);
    if (!v.executeStep()) throw ApiError(404, kNotFound);
    return vehicleJson(ctx, v, accountId, v.getColumn(14).getInt() != 0);
}

// The id of a vehicle in the account's own list; any other registration is simply not found.
std::int64_t ownVehicleId(SQLite::Database& db, const Account& a, const std::string& reg) {
    SQLite::Statement q(db, "SELECT v.id FROM vehicles v JOIN my_vehicles m ON m.vehicle_id=v.id "
                            "WHERE v.reg=? AND m.account_id=?");
    q.bind(1, reg);
    q.bind(2, a.id);
    if (reg.empty() || !q.executeStep()) throw ApiError(404, kNotFound);
    return q.getColumn(0).getInt64();
}

void addToList(Context& ctx, const Account& a, std::int64_t vehicleId, httplib::Response& res) {
    auto& db = ctx.db.conn();
    {
        WriteTransaction tx(ctx.db);
        SQLite::Statement owner(db, "SELECT account_id FROM my_vehicles WHERE vehicle_id=?");
        owner.bind(1, vehicleId);
        if (owner.executeStep()) {
            if (owner.getColumn(0).getInt64() == a.id) throw ApiError(409, "This vehicle is already in My Vehicles.");
            throw ApiError(409, "This vehicle is in another account. Its owner must remove it first.");
        }
        SQLite::Statement ins(db, "INSERT INTO my_vehicles(vehicle_id,account_id,pass_on,added_at) VALUES(?,?,0,?)");
        ins.bind(1, vehicleId);
        ins.bind(2, a.id);
        ins.bind(3, nowUnix());
        ins.exec();
        tx.commit();
    }
    sendJson(res, {{"ok", true}, {"vehicle", ownVehicleJson(ctx, vehicleId, a.id)}});
}

void list(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const Account a = requireAccount(ctx, req);
    auto& db = ctx.db.conn();
    SQLite::Statement v(db, std::string("SELECT ") + kVehicleColumns +
                                ", m.pass_on FROM vehicles v JOIN my_vehicles m ON m.vehicle_id=v.id "
                                "WHERE m.account_id=? ORDER BY m.added_at, v.id");
    v.bind(1, a.id);
    json vehicles = json::array();
    while (v.executeStep()) vehicles.push_back(vehicleJson(ctx, v, a.id, v.getColumn(14).getInt() != 0));

    const bool proven = mobileProven(db, a);
    json found = json::array();
    if (proven) {
        SQLite::Statement f(db,
                            "SELECT v.reg, v.description, v.reg_label, b.name FROM vehicles v "
                            "JOIN businesses b ON b.id=v.business_id WHERE v.mobile=? AND NOT EXISTS "
                            "(SELECT 1 FROM my_vehicles m WHERE m.vehicle_id=v.id AND m.account_id=?) ORDER BY v.id");
        f.bind(1, a.phone);
        f.bind(2, a.id);
        while (f.executeStep())
            found.push_back({{"reg", f.getColumn(0).getString()},
                             {"desc", f.getColumn(1).getString()},
                             {"reg_label", f.getColumn(2).getString()},
                             {"provider_name", f.getColumn(3).getString()}});
    }
    sendJson(res, {{"vehicles", vehicles}, {"proven", proven}, {"found", found}, {"sms", canSendCodes(ctx)}});
}

void addByCode(Context& ctx, const httplib::Request& req, httplib::Response& res) {
    const Account a = requireAccount(ctx, req);
    const json body = parseBody(req);
    const std::string code = plainKey(textMember(body, "code", "The code must be text."));
    if (code.empty()) throw ApiError(422, "Paste the link or code from your workshop.");
    SQLite::Statement q(ctx.db.conn(), "SELECT vehicle_id FROM vehicle_codes WHERE hash=?");
    q.bind(1, tokenHash(code));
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
    SQLite::Statement up(db, "UPDATE my_vehicles SET pass_on=? WHERE vehicle_id=? AND account_id=?");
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
    // The owner's shares end with the ownership; the workshops keep their own records.
    for (const char* sql : {"DELETE FROM vehicle_shares WHERE vehicle_id=? AND account_id=?",
                            "DELETE FROM my_vehicles WHERE vehicle_id=? AND account_id=?"}) {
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
