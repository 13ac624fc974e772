#include "one_time_codes.h"

#include <fcntl.h>
#include <unistd.h>

#include <mutex>

#include "security.h"

namespace talvor {
namespace {

constexpr std::int64_t kValidSeconds = 10 * 60;
constexpr std::int64_t kWindowSeconds = 10 * 60;
constexpr std::int64_t kDaySeconds = 24 * 3600;
constexpr int kCodesPerWindow = 3;
constexpr int kCodesPerDay = 10;
constexpr int kTriesPerCode = 5;
// Wrong tries in a day, over all of an account's codes, before proving stops for a day: a fresh code
// gives fresh tries, and without this cap guessing would only be slowed by the code quota.
constexpr int kWrongTriesPerDay = 10;

const char* const kCannotSend = "We cannot send codes by SMS right now. Add your vehicle with the link from your workshop.";
const char* const kTooManyCodes = "Too many codes were asked for. Please wait 10 minutes and try again.";
const char* const kTooManyToday = "Too many codes were asked for today. Please try again tomorrow.";
const char* const kTooManyTries = "Too many wrong codes. Ask for a new one.";
const char* const kLockedToday = "Too many wrong codes today. Please try again tomorrow.";

std::mutex smsLogMutex;

// What is stored is an HMAC under the install secret: six digits are too few for a plain hash to hide.
std::string codeMessage(const Account& a, const std::string& code) {
    return "mobile-code\n" + std::to_string(a.id) + "\n" + a.phone + "\n" + code;
}

// The development stand-in for the SMS gateway: one line per code, readable by the owner only.
void sendSms(const Context& ctx, const std::string& mobile, const std::string& code) {
    const std::string line = isoTime(nowUnix()) + " " + mobile + " " + code + "\n";
    std::lock_guard lock(smsLogMutex);
    const int fd = ::open(ctx.options.smsLog.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw ApiError(503, kCannotSend);
    const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::close(fd);
    if (!written) throw ApiError(503, kCannotSend);
}

std::int64_t countOf(SQLite::Database& db, const char* sql, std::int64_t accountId, std::int64_t since) {
    SQLite::Statement q(db, sql);
    q.bind(1, accountId);
    q.bind(2, since);
    q.executeStep();
    return q.getColumn(0).getInt64();
}

bool provingLocked(SQLite::Database& db, const Account& a, std::int64_t now) {
    SQLite::Statement q(db, "SELECT 1 FROM mobile_code_locks WHERE account_id=? AND until>?");
    q.bind(1, a.id);
    q.bind(2, now);
    return q.executeStep();
}

}  // namespace

bool canSendCodes(const Context& ctx) { return !ctx.options.smsLog.empty(); }

void sendMobileCode(Context& ctx, const Account& a) {
    if (!canSendCodes(ctx) || a.phone.empty()) throw ApiError(503, kCannotSend);
    auto& db = ctx.db.conn();
    const std::int64_t now = nowUnix();
    WriteTransaction tx(ctx.db);
    // Nobody proves the number at sign-up, so anyone can register it in another store: counted per
    // number, such an account could use up the owner's codes. Counted per account instead, and as a
    // number has one account per store, it gets at most kCodesPerDay texts a day from each store.
    if (provingLocked(db, a, now)) throw ApiError(429, kLockedToday);
    if (countOf(db, "SELECT COUNT(*) FROM one_time_codes WHERE account_id=? AND created_at>?", a.id, now - kDaySeconds) >=
        kCodesPerDay)
        throw ApiError(429, kTooManyToday);
    SQLite::Statement recent(db, "SELECT COUNT(*) FROM one_time_codes WHERE account_id=? AND mobile=? AND created_at>?");
    recent.bind(1, a.id);
    recent.bind(2, a.phone);
    recent.bind(3, now - kWindowSeconds);
    recent.executeStep();
    if (recent.getColumn(0).getInt64() >= kCodesPerWindow) throw ApiError(429, kTooManyCodes);
    recent.reset();

    SQLite::Statement old(db, "UPDATE one_time_codes SET done=1 WHERE account_id=? AND done=0");
    old.bind(1, a.id);
    old.exec();
    const std::string code = randomDigits(6);
    SQLite::Statement ins(db, "INSERT INTO one_time_codes(account_id,mobile,hash,created_at) VALUES(?,?,?,?)");
    ins.bind(1, a.id);
    ins.bind(2, a.phone);
    ins.bind(3, hmacHex(ctx.secret, codeMessage(a, code)));
    ins.bind(4, now);
    ins.exec();
    sendSms(ctx, a.phone, code);  // a code that could not be sent is not kept
    tx.commit();
}

void verifyMobileCode(Context& ctx, const Account& a, const std::string& typed) {
    const std::string code = trim(typed);
    if (code.size() != 6 || code.find_first_not_of("0123456789") != std::string::npos)
        throw ApiError(422, "Enter the 6-digit code.");
    auto& db = ctx.db.conn();
    const std::int64_t now = nowUnix();
    int status = 0;
    const char* error = nullptr;
    {
        WriteTransaction tx(ctx.db);
        if (provingLocked(db, a, now)) throw ApiError(429, kLockedToday);
        SQLite::Statement q(db,
                            "SELECT id,hash,created_at,tries FROM one_time_codes WHERE account_id=? AND mobile=? "
                            "AND done=0 ORDER BY id DESC LIMIT 1");
        q.bind(1, a.id);
        q.bind(2, a.phone);
        if (!q.executeStep()) throw ApiError(422, "Ask for a code first.");
        const std::int64_t id = q.getColumn(0).getInt64();
        const std::string hash = q.getColumn(1).getString();
        const std::int64_t created = q.getColumn(2).getInt64();
        const int tries = q.getColumn(3).getInt();
        q.reset();
        if (tries >= kTriesPerCode) throw ApiError(429, kTooManyTries);
        if (now - created > kValidSeconds) throw ApiError(422, "This code has expired. Ask for a new one.");

        if (hmacMatches(ctx.secret, codeMessage(a, code), hash)) {
            SQLite::Statement done(db, "UPDATE one_time_codes SET done=1 WHERE id=?");
            done.bind(1, id);
            done.exec();
            SQLite::Statement proven(db,
                                     "INSERT OR IGNORE INTO proven_mobiles(account_id,mobile,proven_at) VALUES(?,?,?)");
            proven.bind(1, a.id);
            proven.bind(2, a.phone);
            proven.bind(3, isoTime(now));
            proven.exec();
        } else {
            // The wrong try must be counted even though the call fails, so commit before answering.
            SQLite::Statement miss(db, "UPDATE one_time_codes SET tries=tries+1 WHERE id=?");
            miss.bind(1, id);
            miss.exec();
            // Tries are made within minutes of their code, so the codes of the last day hold the day's tries.
            const std::int64_t wrongToday = countOf(
                db, "SELECT COALESCE(SUM(tries),0) FROM one_time_codes WHERE account_id=? AND created_at>?", a.id,
                now - kDaySeconds);
            if (wrongToday >= kWrongTriesPerDay) {
                SQLite::Statement lock(db, "INSERT OR REPLACE INTO mobile_code_locks(account_id,until) VALUES(?,?)");
                lock.bind(1, a.id);
                lock.bind(2, now + kDaySeconds);
                lock.exec();
                status = 429;
                error = kLockedToday;
            } else if (tries + 1 >= kTriesPerCode) {
                status = 429;
                error = kTooManyTries;
            } else {
                status = 422;
                error = "This code is not right. Check the SMS and try again.";
            }
        }
        tx.commit();
    }
    if (error) throw ApiError(status, error);
}

bool mobileProven(SQLite::Database& db, const Account& a) {
    SQLite::Statement q(db, "SELECT 1 FROM proven_mobiles WHERE account_id=? AND mobile=?");
    q.bind(1, a.id);
    q.bind(2, a.phone);
    return q.executeStep();
}

}  // namespace talvor
