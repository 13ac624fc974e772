#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdint>
#include <string>
#include <vector>

namespace talvor {

struct DemoOrderBase {
    std::int64_t storeId = 0, accountId = 0;
    std::string orderPrefix, address, storeAddress;
    std::int64_t freeAbove = 0, deliveryFee = 0;  // paise
};

// Orders of a demo account in every state the app shows: numbers 4 and up (1 to 3 are the past
// orders seeded with the account), and a rider for the one already on its way.
void seedDemoOrders(SQLite::Database& db, const DemoOrderBase& base, const std::vector<std::int64_t>& productIds,
                    std::int64_t now);

}  // namespace talvor
