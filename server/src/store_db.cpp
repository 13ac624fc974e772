/*
 * Gives each thread its own SQLite connection and reuses prepared statements on it. Db::conn()
 * opens or replaces the connection held in thread-local state; CachedStatement borrows statements
 * from that state and gives them back; WriteTransaction sends BEGIN, COMMIT and ROLLBACK through
 * the same cache while it holds the Db's writer mutex. Two counters tie this together: an id tells
 * which Db a thread's connection belongs to, and a generation tells whether a borrowed statement
 * still fits the current connection. createSchema() has to run before queries that need the
 * tables.
 */
#include "store_db.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <unordered_map>
#include <vector>

#include <sqlite3.h>

namespace talvor {
namespace {

// Starts at 1 because owner 0 means a thread has no connection yet. Ids are not reused, so a Db
// built at the address of a destroyed one is not mistaken for it.
std::atomic<std::uint64_t> nextDbId{1};
// Starts at 1 because 0 marks a CachedStatement that bypasses the cache. Shared by all threads, so
// one value names one connection in the whole process.
std::atomic<std::uint64_t> nextGeneration{1};

// Room for a single connection per thread: a thread that alternates between two Db objects reopens
// the file and loses its cached statements on every switch.
struct ThreadConn {
    std::uint64_t owner = 0;
    std::uint64_t generation = 0;  // changes whenever db is replaced
    // Null until the thread first calls conn(). CachedStatement compares this address with the
    // connection it is given.
    std::unique_ptr<SQLite::Database> db;
    // Declared after db so the statements are finalized before the connection closes.
    std::unordered_map<std::string, std::vector<std::unique_ptr<SQLite::Statement>>> idle;
};
// Needs no lock, as other threads have their own copy. The connection closes when the thread ends
// or moves to another Db, not when the Db object is destroyed.
thread_local ThreadConn threadConn;

// IF NOT EXISTS leaves a table that is already there as it is, so a column added here does not
// reach existing databases by itself. SQLite counts NULLs as distinct in UNIQUE constraints: many
// accounts of a store may have no email, and a product may have many reviews without an account.
// The partial index vehicle_holdings_open allows at most one open period per vehicle, so the
// current one must get its to_in before the next is inserted.
const char* kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS stores(
  id INTEGER PRIMARY KEY, slug TEXT NOT NULL UNIQUE, name TEXT NOT NULL, tagline TEXT NOT NULL,
  kind TEXT NOT NULL, city TEXT NOT NULL, address TEXT NOT NULL, phone TEXT NOT NULL,
  email TEXT NOT NULL, hours TEXT NOT NULL, colour TEXT NOT NULL,
  pin_prefixes TEXT NOT NULL, delivery_days INTEGER NOT NULL,
  free_delivery_above INTEGER NOT NULL, delivery_fee INTEGER NOT NULL, order_prefix TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS categories(
  id INTEGER PRIMARY KEY, store_id INTEGER NOT NULL REFERENCES stores(id), name TEXT NOT NULL,
  position INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS products(
  id INTEGER PRIMARY KEY, store_id INTEGER NOT NULL REFERENCES stores(id),
  category_id INTEGER NOT NULL REFERENCES categories(id), name TEXT NOT NULL, brand TEXT NOT NULL,
  size TEXT NOT NULL, price INTEGER NOT NULL, mrp INTEGER NOT NULL, stock INTEGER,
  description TEXT NOT NULL, picture INTEGER NOT NULL, created_at TEXT NOT NULL,
  rating_sum INTEGER NOT NULL DEFAULT 0, rating_count INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS products_store ON products(store_id, category_id);
CREATE TABLE IF NOT EXISTS variants(
  id INTEGER PRIMARY KEY, product_id INTEGER NOT NULL REFERENCES products(id), name TEXT NOT NULL,
  price INTEGER NOT NULL, mrp INTEGER NOT NULL, position INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS variants_product ON variants(product_id);
CREATE TABLE IF NOT EXISTS accounts(
  id INTEGER PRIMARY KEY, store_id INTEGER NOT NULL REFERENCES stores(id), name TEXT NOT NULL,
  phone TEXT NOT NULL, email TEXT, password_hash TEXT NOT NULL, points INTEGER NOT NULL DEFAULT 0,
  trade INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL,
  UNIQUE(store_id, phone), UNIQUE(store_id, email));
CREATE TABLE IF NOT EXISTS addresses(
  id INTEGER PRIMARY KEY, account_id INTEGER NOT NULL REFERENCES accounts(id), label TEXT NOT NULL,
  line TEXT NOT NULL, city TEXT NOT NULL, pincode TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS tokens(
  hash TEXT PRIMARY KEY, account_id INTEGER NOT NULL REFERENCES accounts(id),
  created_at INTEGER NOT NULL, revoked_at INTEGER);
CREATE TABLE IF NOT EXISTS web_sessions(
  hash TEXT PRIMARY KEY, account_id INTEGER NOT NULL REFERENCES accounts(id),
  expires_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS password_resets(
  hash TEXT PRIMARY KEY, account_id INTEGER NOT NULL REFERENCES accounts(id),
  expires_at INTEGER NOT NULL, used INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS outbox(
  id INTEGER PRIMARY KEY, store_id INTEGER NOT NULL, to_addr TEXT NOT NULL, subject TEXT NOT NULL,
  body TEXT NOT NULL, created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS cart_lines(
  account_id INTEGER NOT NULL REFERENCES accounts(id), product_id INTEGER NOT NULL REFERENCES products(id),
  variant_id INTEGER NOT NULL, qty_milli INTEGER NOT NULL, added_at INTEGER NOT NULL,
  PRIMARY KEY(account_id, product_id, variant_id));
CREATE TABLE IF NOT EXISTS wishlist(
  account_id INTEGER NOT NULL REFERENCES accounts(id), product_id INTEGER NOT NULL REFERENCES products(id),
  added_at INTEGER NOT NULL, PRIMARY KEY(account_id, product_id));
CREATE TABLE IF NOT EXISTS reviews(
  id INTEGER PRIMARY KEY, product_id INTEGER NOT NULL REFERENCES products(id), account_id INTEGER,
  author TEXT NOT NULL, rating INTEGER NOT NULL, title TEXT NOT NULL, body TEXT NOT NULL,
  created_at TEXT NOT NULL, UNIQUE(product_id, account_id));
CREATE TABLE IF NOT EXISTS questions(
  id INTEGER PRIMARY KEY, product_id INTEGER NOT NULL REFERENCES products(id), account_id INTEGER,
  question TEXT NOT NULL, answer TEXT, created_at TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS questions_product ON questions(product_id);
CREATE TABLE IF NOT EXISTS restock_requests(
  product_id INTEGER NOT NULL REFERENCES products(id), email TEXT NOT NULL, created_at TEXT NOT NULL,
  PRIMARY KEY(product_id, email));
-- Columns ending in _in hold a date as days from today (negative: in the past), so the demo
-- renewals, due dates and service history keep their meaning however long ago they were seeded.
CREATE TABLE IF NOT EXISTS subscriptions(
  id INTEGER PRIMARY KEY, account_id INTEGER NOT NULL REFERENCES accounts(id), plan TEXT NOT NULL,
  price INTEGER NOT NULL, cycle TEXT NOT NULL, status TEXT NOT NULL, auto INTEGER NOT NULL,
  renew_in INTEGER);
CREATE INDEX IF NOT EXISTS subscriptions_account ON subscriptions(account_id);
CREATE TABLE IF NOT EXISTS pending_renewals(
  account_id INTEGER PRIMARY KEY REFERENCES accounts(id),
  subscription_id INTEGER NOT NULL REFERENCES subscriptions(id), expires_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS newsletter(
  store_id INTEGER NOT NULL REFERENCES stores(id), email TEXT NOT NULL, created_at TEXT NOT NULL,
  PRIMARY KEY(store_id, email));
CREATE TABLE IF NOT EXISTS businesses(
  id INTEGER PRIMARY KEY, slug TEXT NOT NULL UNIQUE, name TEXT NOT NULL, city TEXT NOT NULL,
  book_path TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS vehicles(
  id INTEGER PRIMARY KEY, reg TEXT NOT NULL UNIQUE, reg_label TEXT NOT NULL, description TEXT NOT NULL,
  kind TEXT NOT NULL, mobile TEXT NOT NULL, business_id INTEGER NOT NULL REFERENCES businesses(id),
  service_in INTEGER, service_km INTEGER, insurance_in INTEGER, puc_in INTEGER, rc_in INTEGER,
  fitness_in INTEGER, permit_in INTEGER, tax_in INTEGER);
CREATE INDEX IF NOT EXISTS vehicles_mobile ON vehicles(mobile);
-- earlier_owner is only read when older data folders get their holding periods.
CREATE TABLE IF NOT EXISTS vehicle_jobs(
  id INTEGER PRIMARY KEY, vehicle_id INTEGER NOT NULL REFERENCES vehicles(id),
  business_id INTEGER NOT NULL REFERENCES businesses(id), day_in INTEGER NOT NULL, kind TEXT NOT NULL,
  km INTEGER, work TEXT NOT NULL, amount INTEGER, earlier_owner INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS vehicle_jobs_vehicle ON vehicle_jobs(vehicle_id);
-- hash: HMAC-SHA256 of the care-card code under the install secret.
CREATE TABLE IF NOT EXISTS vehicle_codes(
  hash TEXT PRIMARY KEY, vehicle_id INTEGER NOT NULL REFERENCES vehicles(id),
  business_id INTEGER NOT NULL REFERENCES businesses(id));
-- The lists of older data folders; only read when they get their holding periods.
CREATE TABLE IF NOT EXISTS my_vehicles(
  vehicle_id INTEGER PRIMARY KEY REFERENCES vehicles(id), account_id INTEGER NOT NULL REFERENCES accounts(id),
  pass_on INTEGER NOT NULL DEFAULT 0, added_at INTEGER NOT NULL);
-- Who held a vehicle when: [from_in, to_in) in days from today, to_in NULL while it lasts. The open
-- period with an account is that account's My Vehicles entry; account_id NULL is a holder who is not
-- on the platform (or a workshop customer who has not added it yet). pass_on is the holder's choice
-- to show the next holders the period's work, dates and km, and stays with the period after removal.
-- added_at (unix time) orders the list: when the account added it.
CREATE TABLE IF NOT EXISTS vehicle_holdings(
  id INTEGER PRIMARY KEY, vehicle_id INTEGER NOT NULL REFERENCES vehicles(id),
  account_id INTEGER REFERENCES accounts(id), from_in INTEGER NOT NULL, to_in INTEGER,
  pass_on INTEGER NOT NULL DEFAULT 0, added_at INTEGER);
CREATE INDEX IF NOT EXISTS vehicle_holdings_vehicle ON vehicle_holdings(vehicle_id);
CREATE UNIQUE INDEX IF NOT EXISTS vehicle_holdings_open ON vehicle_holdings(vehicle_id) WHERE to_in IS NULL;
CREATE INDEX IF NOT EXISTS vehicle_holdings_account ON vehicle_holdings(account_id) WHERE to_in IS NULL;
CREATE TABLE IF NOT EXISTS vehicle_shares(
  id INTEGER PRIMARY KEY, vehicle_id INTEGER NOT NULL REFERENCES vehicles(id),
  account_id INTEGER NOT NULL REFERENCES accounts(id), business_id INTEGER NOT NULL REFERENCES businesses(id),
  sees TEXT NOT NULL, created_at TEXT NOT NULL, UNIQUE(vehicle_id, business_id));
CREATE TABLE IF NOT EXISTS one_time_codes(
  id INTEGER PRIMARY KEY, account_id INTEGER NOT NULL REFERENCES accounts(id), mobile TEXT NOT NULL,
  hash TEXT NOT NULL, created_at INTEGER NOT NULL, tries INTEGER NOT NULL DEFAULT 0,
  done INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS one_time_codes_account ON one_time_codes(account_id, created_at);
CREATE TABLE IF NOT EXISTS mobile_code_locks(
  account_id INTEGER PRIMARY KEY REFERENCES accounts(id), until INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS proven_mobiles(
  account_id INTEGER NOT NULL REFERENCES accounts(id), mobile TEXT NOT NULL, proven_at TEXT NOT NULL,
  PRIMARY KEY(account_id, mobile));
CREATE TABLE IF NOT EXISTS orders(
  id INTEGER PRIMARY KEY, store_id INTEGER NOT NULL REFERENCES stores(id),
  account_id INTEGER NOT NULL REFERENCES accounts(id), order_no TEXT NOT NULL UNIQUE,
  step TEXT NOT NULL, times TEXT NOT NULL, placed_at TEXT NOT NULL, pay TEXT NOT NULL,
  paid INTEGER NOT NULL, address TEXT NOT NULL, pickup INTEGER NOT NULL, shipping INTEGER NOT NULL,
  discount INTEGER NOT NULL, total INTEGER NOT NULL, code TEXT,
  cancel_requested INTEGER NOT NULL DEFAULT 0, cancel_reason TEXT NOT NULL DEFAULT '');
CREATE INDEX IF NOT EXISTS orders_account ON orders(account_id);
CREATE TABLE IF NOT EXISTS order_items(
  order_id INTEGER NOT NULL REFERENCES orders(id), position INTEGER NOT NULL,
  product_id INTEGER NOT NULL, variant_id INTEGER NOT NULL, name TEXT NOT NULL,
  qty_milli INTEGER NOT NULL, price INTEGER NOT NULL, mrp INTEGER NOT NULL, total INTEGER NOT NULL,
  PRIMARY KEY(order_id, position));
CREATE INDEX IF NOT EXISTS order_items_product ON order_items(product_id);
CREATE TABLE IF NOT EXISTS order_schedule(
  order_id INTEGER PRIMARY KEY REFERENCES orders(id));
CREATE TABLE IF NOT EXISTS order_delivery(
  order_id INTEGER PRIMARY KEY REFERENCES orders(id), kind TEXT NOT NULL, name TEXT NOT NULL,
  phone TEXT NOT NULL, map TEXT NOT NULL, seen_at TEXT, tracking TEXT NOT NULL, url TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS order_delivery_tracking ON order_delivery(tracking);
CREATE TABLE IF NOT EXISTS returns(
  id INTEGER PRIMARY KEY, order_id INTEGER NOT NULL REFERENCES orders(id), return_no TEXT NOT NULL UNIQUE,
  status TEXT NOT NULL, pickup TEXT NOT NULL, reason TEXT NOT NULL, created_at TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS returns_order ON returns(order_id);
CREATE TABLE IF NOT EXISTS return_lines(
  return_id INTEGER NOT NULL REFERENCES returns(id), position INTEGER NOT NULL,
  item_position INTEGER NOT NULL, qty INTEGER NOT NULL, condition TEXT NOT NULL,
  PRIMARY KEY(return_id, position));
CREATE TABLE IF NOT EXISTS return_photos(
  return_id INTEGER NOT NULL REFERENCES returns(id), position INTEGER NOT NULL, file TEXT NOT NULL,
  type TEXT NOT NULL, bytes INTEGER NOT NULL, PRIMARY KEY(return_id, position));
CREATE TABLE IF NOT EXISTS help_tickets(
  id INTEGER PRIMARY KEY, ticket_no TEXT NOT NULL UNIQUE, app TEXT NOT NULL, name TEXT NOT NULL,
  contact TEXT NOT NULL, message TEXT NOT NULL, created_at TEXT NOT NULL);
)SQL";

}  // namespace

// Only notes the path and takes an id; the file is opened by the first conn() on each thread, so a
// bad path shows up there and not here.
Db::Db(std::filesystem::path file) : file_(file.string()), id_(nextDbId++) {
    // SQLite's allocation statistics take one process-wide mutex on every malloc, which all the
    // worker threads then queue on. Only possible before SQLite starts; later calls are refused.
    static const bool configured = [] {
        // The function-local static makes this run once, however many Db objects are built. It
        // must stay ahead of the first connection, as opening one starts SQLite.
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    (void)configured;
}

// The reference stays good until this thread calls conn() on another Db or ends. Don't hand it to
// another thread.
SQLite::Database& Db::conn() {
    if (threadConn.owner != id_ || !threadConn.db) {
        auto db = std::make_unique<SQLite::Database>(
            file_, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX);
        db->setBusyTimeout(5000);
        // Lets readers carry on with their snapshot while a writer works. The mode is stored in
        // the database file, so on later connections this changes nothing.
        db->exec("PRAGMA journal_mode=WAL");
        // With WAL a commit survives the process being killed at any point (it is in the OS's
        // hands once written); only a power cut can take the last commits back, never corrupt.
        db->exec("PRAGMA synchronous=NORMAL");
        // SQLite keeps this setting per connection and by default leaves it off; without it the
        // REFERENCES clauses would not be enforced.
        db->exec("PRAGMA foreign_keys=ON");
        // These statements belong to the old connection, which the next line closes. They have to
        // be finalized first; the member order of ThreadConn takes care of that only at thread
        // end, not on this assignment.
        threadConn.idle.clear();
        threadConn.db = std::move(db);
        threadConn.owner = id_;
        // Handles still borrowed from the old connection now fail the generation check in their
        // destructor. One made under generation 3 sees 4 here and is dropped instead of being
        // cached for the wrong connection.
        threadConn.generation = nextGeneration++;
    }
    return *threadConn.db;
}

// Ends in one of three ways: a cached statement, a new one that will join the cache on
// destruction, or, for a connection that is not this thread's current one, a new one that is
// simply destroyed.
CachedStatement::CachedStatement(SQLite::Database& db, const std::string& sql) {
    if (&db == threadConn.db.get()) {
        // Set before the lookup, so a statement prepared on a miss is also given back later. That
        // is how the cache fills.
        generation_ = threadConn.generation;
        auto it = threadConn.idle.find(sql);
        // The key is the exact text, so a difference in spacing is a miss. A list can be present
        // but empty while its statements are out on loan.
        if (it != threadConn.idle.end() && !it->second.empty()) {
            stmt_ = std::move(it->second.back());
            it->second.pop_back();
            return;
        }
    }
    // Throws when the SQL does not compile. The destructor does not run then, so nothing broken
    // reaches the cache.
    stmt_ = std::make_unique<SQLite::Statement>(db, sql);
}

CachedStatement::~CachedStatement() {
    // The test for 0 is needed on its own: on a thread without a connection the current generation
    // is 0 as well and would match.
    if (generation_ == 0 || generation_ != threadConn.generation) return;
    // SQLite's reset reports the error of the last run again, for example a broken constraint. The
    // non-throwing form is used because an exception leaving a destructor ends the program.
    stmt_->tryReset();
    try {
        // A reset keeps bound values. Without this, the next borrower that leaves a parameter
        // unbound would run with the previous caller's value instead of NULL.
        stmt_->clearBindings();
    } catch (...) {
        return;  // dropped instead
    }
    auto& list = threadConn.idle[stmt_->getQuery()];
    // Keeps up to four idle copies per text, enough for some nesting; a fifth is finalized as
    // stmt_ goes.
    if (list.size() < 4) list.push_back(std::move(stmt_));
}

// The mutex comes before BEGIN, so writers of this process wait here and not in SQLite's sleeping
// busy handler. It is not recursive: a second WriteTransaction on the same Db must not be opened
// while this thread holds one.
WriteTransaction::WriteTransaction(Db& db) : lock_(db.writer()), conn_(db.conn()) {
    // IMMEDIATE takes SQLite's write lock now, so a transaction that reads first can't fail later
    // when it turns to writing. The temporary goes back to the cache at the end of this line. If
    // this throws, open_ is still false and lock_ is released.
    CachedStatement(conn_, "BEGIN IMMEDIATE")->exec();
    open_ = true;
}

// If COMMIT throws, open_ stays true and the destructor rolls back. The mutex stays held until the
// object is destroyed, so end its scope before doing slow work.
void WriteTransaction::commit() {
    CachedStatement(conn_, "COMMIT")->exec();
    open_ = false;
}

// Covers early returns and exceptions alike. The body runs before the members are destroyed, so
// the rollback is over before lock_ lets the next writer in.
WriteTransaction::~WriteTransaction() {
    if (!open_) return;
    try {
        CachedStatement(conn_, "ROLLBACK")->exec();
    } catch (...) {
        // Already rolled back by SQLite itself (e.g. after an I/O error); nothing left to undo.
    }
}

// Runs the whole script without a surrounding transaction. If a statement fails, the ones before
// it stay, and a repeated call skips what is already there.
void Db::createSchema() { conn().exec(kSchema); }

// Wall-clock seconds since 1970, cut to whole seconds. The clock can be set back, so two calls
// need not give rising values.
std::int64_t nowUnix() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Always UTC: 0 gives "1970-01-01T00:00:00Z" and 1714557600 gives "2024-05-01T10:00:00Z". For
// four-digit years the width is fixed, so these strings sort as text in time order.
std::string isoTime(std::int64_t unix) {
    std::time_t t = static_cast<std::time_t>(unix);
    std::tm tm{};
    // The _r form fills our own tm; plain gmtime returns a shared buffer that another thread could
    // overwrite.
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

}  // namespace talvor
