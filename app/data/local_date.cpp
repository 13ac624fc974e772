/*
 * Answers date questions from one replaceable clock, or the system's while none is set.
 */
#include "local_date.h"

namespace {

DateClock &dateClock()
{
    static DateClock current;
    return current;
}

} // namespace

void setDateClock(DateClock c) { dateClock() = std::move(c); }

QDate localToday() { return dateClock() ? dateClock()() : QDate::currentDate(); }

// Fixed-width fields sort like dates: "2024-09-30" comes before "2024-10-01".
bool isBeforeToday(const QString &date) { return date < localToday().toString(QStringLiteral("yyyy-MM-dd")); }
