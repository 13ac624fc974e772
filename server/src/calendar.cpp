/*
 * Turns day offsets into dates and cycle steps, counting both from one idea of today: the current
 * UTC time plus 5:30, cut down to a whole day.
 */
#include "calendar.h"

#include <chrono>
#include <cstdio>

namespace talvor {

namespace {

std::chrono::sys_days indiaToday() {
    using namespace std::chrono;
    return floor<days>(system_clock::now() + hours(5) + minutes(30));
}

}  // namespace

std::string dateFromToday(int days) {
    const std::chrono::year_month_day d{indiaToday() + std::chrono::days(days)};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                  static_cast<unsigned>(d.day()));
    return buf;
}

int oneCycleOn(int days, const std::string& cycle) {
    using namespace std::chrono;
    const sys_days today = indiaToday();
    const sys_days from = today + std::chrono::days(days);
    if (cycle == "week") return static_cast<int>((from + weeks(1) - today).count());
    // Any other cycle name counts as a month.
    const int monthsOn = cycle == "year" ? 12 : cycle == "quarter" ? 3 : 1;
    // With today 30 January and days 1, this gives the invalid 31 February, which becomes 28
    // February in a common year, so 29 is returned.
    year_month_day d = year_month_day{from} + months(monthsOn);
    if (!d.ok()) d = d.year() / d.month() / last;
    return static_cast<int>((sys_days{d} - today).count());
}

}  // namespace talvor
