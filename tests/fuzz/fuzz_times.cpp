// Server times: the Indian time of a moment, an order's time as shown, and the countdown's text.
#include <QJsonValue>

#include "data/money.h"
#include "screens/order_status.h"
#include "qt_fuzz.h"
#include "link/velk_countdown.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = fuzzText(data, size);
    (void)istOf(text);
    (void)when(QJsonValue(text));
    (void)istDay(text);
    static const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    const QString shown = VelkCountdown::textAt(text, QStringLiteral("Ended"), now);
    if (shown.isEmpty())
        __builtin_trap();
    return 0;
}
