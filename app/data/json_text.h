#pragma once

#include <QJsonValue>
#include <QString>

#include "app_export.h"

// The text form of a loose JSON value: texts as they are, numbers in their shortest
// decimal form (3, not 3.0), booleans as true/false, objects and lists as compact JSON,
// and a missing or null value as the empty text.
TALVOR_APP_API QString jsonText(const QJsonValue &value);
