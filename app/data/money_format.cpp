/*
 * Lets QML call the money helpers; the leading `::` keeps methods from calling themselves.
 */
#include "money_format.h"

#include "money.h"

QString Money::money(double amount) const { return ::money(amount); }

double Money::toD(const QJSValue &value) const
{
    if (value.isNumber())
        return value.toNumber();
    if (value.isString())
        return ::toD(QJsonValue(value.toString()));
    // Booleans, null, undefined and objects all count as 0.
    return 0;
}

QString Money::qty(double qty) const { return qtyText(qty); }

QString Money::ist(const QString &iso, const QString &format) const
{
    const auto time = istOf(iso);
    return time ? time->toString(format) : QString();
}
