#pragma once

#include <string>
#include <vector>

namespace talvor {

class Db;

struct DemoAccount {
    std::string storeSlug;
    std::string name;
    std::string email;
    std::string phone;
    std::string password;
};

const std::vector<DemoAccount>& demoAccounts();

// Fills an empty database with the demo stores; does nothing when stores exist.
// Returns true when it seeded.
bool seedIfEmpty(Db& db, bool fastHash);

// Subscriptions and workshop vehicle records of the demo accounts; each does nothing once its tables
// have rows. Returns true when it seeded. Care-card codes are keyed with the install secret.
bool seedSubscriptions(Db& db);
bool seedVehicles(Db& db, const std::string& secret);

// Brings the vehicle records of data folders from before holding periods and keyed care-card hashes
// up to date; does nothing on folders that have them.
void upgradeVehicleRecords(Db& db, const std::string& secret);

// Adds the store "bench-mart" with `products` plain products for load runs; does nothing when it
// exists. Returns true when it seeded.
bool seedBenchStore(Db& db, int products);

}  // namespace talvor
