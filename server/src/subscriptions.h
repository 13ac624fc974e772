#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "shop.h"

namespace talvor {

struct Plan {
    std::int64_t id = 0, price = 0;  // price in paise
    std::string name, cycle, status;
    int renewIn = 0;                  // days from today: the next renewal, or the day it lapsed
    int renewedIn = 0;                // where renewing now would move it
};

// The app opens the plain checkout path after asking to renew a plan without auto-pay, so the plan
// it asked for is kept for a while and the checkout page offers it.
std::optional<Plan> pendingRenewal(SQLite::Database& db, std::int64_t accountId);
// Renews the pending plan when it is `subscriptionId` (a demo payment: no money moves) and returns
// it as it is now; none when that plan is not waiting to be renewed (any more).
std::optional<Plan> completeRenewal(Context& ctx, std::int64_t accountId, std::int64_t subscriptionId);

}  // namespace talvor
