#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <optional>

#include "app_export.h"

// Rupee text with Indian digit grouping: 123456.789 -> ₹1,23,456.79; whole amounts drop ".00".
TALVOR_APP_API QString money(double amount);

// Number, or numeric text with surrounding white space, to a number; anything unreadable is 0.
TALVOR_APP_API double toD(const QJsonValue &value);

// toD cut to a whole number; amounts beyond the type's range stop at its ends (a plain cast of
// such a double is undefined).
qint64 toWhole(const QJsonValue &value);
int toInt(const QJsonValue &value);

// Quantity text: whole numbers without decimals, else up to three decimals without trailing zeros.
TALVOR_APP_API QString qtyText(double qty);

// The same instant as wall-clock time in India (UTC+05:30, no daylight saving), as a UTC date-time.
QDateTime ist(const QDateTime &time);

// ISO 8601 date or date-time (a space may stand for the 'T'), shifted to Indian time; none if unreadable.
TALVOR_APP_API std::optional<QDateTime> istOf(const QString &text);

// The moment an ISO 8601 date or date-time (a space may stand for the 'T') names, where one without
// a zone is India's time whatever zone this computer is in (a plain date: its midnight in India);
// none if unreadable.
std::optional<QDateTime> parseIst(const QString &text);
