#include "calendar.h"

#include <chrono>
#include <cstdio>

namespace talvor {

std::string dateFromToday(int days) {
    using namespace std::chrono;
    const auto india = system_clock::now() + hours(5) + minutes(30);
    const year_month_day d{floor<std::chrono::days>(india) + std::chrono::days(days)};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                  static_cast<unsigned>(d.day()));
    return buf;
}

}  // namespace talvor
