#pragma once

#include <string>

namespace talvor {

// The date `days` from today in India (UTC+5:30) as "2025-03-31"; negative days lie in the past.
// Shoppers compare such dates with their own local day, so "today" is India's, not the server's.
std::string dateFromToday(int days);
// The day one cycle ("week", "month", "quarter" or "year") after the day `days` from today, again as
// days from today. A month on from the 31st ends on the last day of a shorter month.
int oneCycleOn(int days, const std::string& cycle);

}  // namespace talvor
