#pragma once

#include <QColor>
#include <QJsonValue>
#include <QString>

#include "app_export.h"

// The words and colours of an order's state, shared by the orders list, the order page, tracking and
// returns. Labels come out translated.

// The delivery path in its order; other steps (cancelled, returned, refunded, ...) are off it.
inline constexpr int kDeliverySteps = 4;
QString deliveryStep(int index);
// Place of `step` on the delivery path, or -1 when it is not on it.
int deliveryIndex(const QString &step);

// "Placed", "On the way", ...; an unknown step is shown as it came, untranslated.
TALVOR_APP_API QString stepLabel(const QString &step);
TALVOR_APP_API QColor stepColour(const QString &step);
// "Approved", "Not accepted", ...; an unknown status is shown as it came.
TALVOR_APP_API QString returnLabel(const QString &status);

// DD-MM-YYYY HH:MM in Indian time; empty when there is no readable time.
TALVOR_APP_API QString when(const QJsonValue &time);
// The calendar day as YYYY-MM-DD: in Indian time for a moment with a zone, else the text before its "T".
TALVOR_APP_API QString istDay(const QString &time);
