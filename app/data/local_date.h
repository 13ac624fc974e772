#pragma once

#include <QDate>
#include <QString>
#include <functional>

#include "app_export.h"

// Today's date on this computer, for renewals and papers that fall due. Tests fix the clock.
using DateClock = std::function<QDate()>;

// An empty clock is the system's.
TALVOR_APP_API void setDateClock(DateClock clock);
QDate localToday();

// A year-month-day text that sorts before today's date written the same way has passed; today has not.
// Compared as text, as the server writes its dates.
TALVOR_APP_API bool isBeforeToday(const QString &date);
