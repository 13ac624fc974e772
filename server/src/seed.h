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

// Adds the store "bench-mart" with `products` plain products for load runs; does nothing when it
// exists. Returns true when it seeded.
bool seedBenchStore(Db& db, int products);

}  // namespace talvor
