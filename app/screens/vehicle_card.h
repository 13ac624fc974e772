#pragma once

#include <QJsonObject>
#include <QVariantMap>

#include "app_export.h"

// What one vehicle's card shows, ready for the view and translated for the current language:
//   key, reg, title, regLabel, passOn,
//   chips    [{text, overdue}]        due dates (overdue against today's date) and the next service km,
//   bookings [{text, url}]            providers that take bookings,
//   history  [{first, second, amount, link}],
//   shares   [{id, name}].
TALVOR_APP_API QVariantMap vehicleCard(const QJsonObject &vehicle);
