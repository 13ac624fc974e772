// Demo plans of the demo accounts: running ones with and without auto-pay, a lapsed and a cancelled one.
#include <cstdint>
#include <vector>

#include "seed.h"
#include "store_db.h"

namespace talvor {
namespace {

// One demo subscription row. The lapsed and cancelled plans below carry a negative renewIn, the
// running ones a positive one: -6 means the date passed six days ago.
struct PlanSeed {
    const char* plan;
    // Whole rupees here, paise in the table: 1740 is stored as 174000.
    std::int64_t rupees;
    const char* cycle;
    const char* status;
    bool autoPay;
    int renewIn;  // days from today
};

// Store slug and phone are matched together, because an account row belongs to one store. A wrong
// value in either finds no account.
struct AccountPlans {
    const char* store;
    const char* phone;
    std::vector<PlanSeed> plans;
};

const std::vector<AccountPlans> kPlans = {
    {"annapoorna-fresh", "9876543210",
     {{"Daily toned milk, 1 litre", 1740, "month", "active", true, 9},
      {"Weekly vegetable and fruit basket", 449, "week", "active", false, 2},
      {"Annapoorna Plus: free delivery on every order", 99, "month", "lapsed", false, -6},
      {"Monthly staples box", 2199, "month", "cancelled", false, -35}}},
    {"volt-bazaar", "9820012345",
     {{"Volt Care for your Zenvo Z5 5G", 129, "month", "active", true, 17},
      {"Laptop extended warranty, one more year", 2499, "year", "active", false, 4},
      {"Smart TV screen protection", 399, "quarter", "lapsed", false, -12},
      {"Printer ink refill plan", 349, "month", "cancelled", false, -50}}},
    {"sanjeevani-pharmacy", "9845012345",
     {{"Monthly medicine refill (BP and diabetes)", 1286, "month", "active", true, 6},
      {"Sanjeevani Care Plus: 10% off and free delivery", 299, "quarter", "active", false, 23},
      {"Baby care box: diapers and wipes", 1599, "month", "lapsed", false, -4},
      {"Glucometer strips, 50 every month", 899, "month", "cancelled", false, -70}}},
    {"torque-auto", "9840012345",
     {{"Fleet annual maintenance, 3 cars", 23999, "year", "active", true, 140},
      {"Monthly car wash and interior vacuum", 799, "month", "active", false, 3},
      {"Doorstep bike service plan", 1499, "quarter", "lapsed", false, -18},
      {"24x7 roadside assistance", 999, "year", "cancelled", false, -95}}},
};

}  // namespace

// Returns false when the table already holds any row, and true once the transaction is committed,
// even if some of the accounts were not found.
bool seedSubscriptions(Db& dbh) {
    auto& db = dbh.conn();
    WriteTransaction tx(dbh);
    {
        // The count runs inside the write transaction, so the check and the inserts form one unit.
        // Its own block ends the statement before the inserts start.
        SQLite::Statement q(db, "SELECT COUNT(*) FROM subscriptions");
        q.executeStep();
        if (q.getColumn(0).getInt64() > 0) return false;
    }
    for (const auto& a : kPlans) {
        SQLite::Statement acc(db,
                              "SELECT a.id FROM accounts a JOIN stores s ON s.id=a.store_id WHERE s.slug=? AND a.phone=?");
        acc.bind(1, a.store);
        acc.bind(2, a.phone);
        // Accounts must be seeded first. One that is not found is skipped, and once any other plan
        // is stored, a later run returns early and does not fill the gap.
        if (!acc.executeStep()) continue;
        const std::int64_t accountId = acc.getColumn(0).getInt64();
        for (const auto& p : a.plans) {
            SQLite::Statement ins(db,
                                  "INSERT INTO subscriptions(account_id,plan,price,cycle,status,auto,renew_in) "
                                  "VALUES(?,?,?,?,?,?,?)");
            ins.bind(1, accountId);
            ins.bind(2, p.plan);
            ins.bind(3, p.rupees * 100);
            ins.bind(4, p.cycle);
            ins.bind(5, p.status);
            ins.bind(6, p.autoPay ? 1 : 0);
            ins.bind(7, p.renewIn);
            ins.exec();
        }
    }
    tx.commit();
    return true;
}

}  // namespace talvor
