#include "money.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>

QString money(double amount)
{
    const QString fixed = QString::number(std::fabs(amount), 'f', 2);
    const qsizetype point = fixed.indexOf(u'.');
    const QString whole = fixed.left(point);
    const QString decimals = fixed.mid(point + 1);

    QString grouped = whole;
    if (whole.size() > 3) {
        QString head = whole.left(whole.size() - 3);
        grouped = whole.right(3);
        while (head.size() >= 3) {
            grouped.prepend(head.right(2) + u',');
            head.chop(2);
        }
        grouped.prepend(head + u',');
    }
    const bool shownAsZero = whole == u"0" && decimals == u"00";
    QString text = amount < 0 && !shownAsZero ? QStringLiteral("-₹") : QStringLiteral("₹");
    text += grouped;
    if (decimals != u"00")
        text += u'.' + decimals;
    return text;
}

double toD(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toDouble();
    QString text;
    if (value.isString())
        text = value.toString();
    else if (value.isBool())
        text = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    bool ok = false;
    const double parsed = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(parsed) ? parsed : 0;
}

qint64 toWhole(const QJsonValue &value)
{
    // 2^63 is exact as a double; every double below it converts.
    constexpr double limit = 9223372036854775808.0;
    const double d = toD(value);
    if (d >= limit)
        return std::numeric_limits<qint64>::max();
    if (d <= -limit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(d);
}

int toInt(const QJsonValue &value)
{
    const double d = std::clamp(toD(value), double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max()));
    return static_cast<int>(d);
}

QString qtyText(double qty)
{
    if (qty == std::trunc(qty) && std::fabs(qty) < 1e15)
        return QString::number(static_cast<qint64>(qty));
    QString text = QString::number(qty, 'f', 3);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

namespace {

constexpr int kIndiaOffset = 19800; // 5 hours 30 minutes, all year

// Trimmed, with a space between date and time taken as the 'T'.
QString isoText(const QString &text)
{
    QString iso = text.trimmed();
    if (iso.size() > 10 && iso.at(10) == u' ')
        iso[10] = u'T';
    return iso;
}

} // namespace

QDateTime ist(const QDateTime &time)
{
    QDateTime shifted = time.toUTC().addSecs(kIndiaOffset);
    return shifted;
}

std::optional<QDateTime> istOf(const QString &text)
{
    const QString iso = isoText(text);
    QDateTime parsed = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!parsed.isValid()) {
        const QDate date = QDate::fromString(iso, Qt::ISODate);
        if (!date.isValid())
            return std::nullopt;
        parsed = date.startOfDay();
    }
    return ist(parsed);
}

std::optional<QDateTime> parseIst(const QString &text)
{
    const QString iso = isoText(text);
    // Strictly the whole text: the ISO form also takes the date at the head of a date-time.
    const QDate date = QDate::fromString(iso, QStringLiteral("yyyy-MM-dd"));
    if (date.isValid())
        return QDateTime(date, QTime(0, 0), Qt::OffsetFromUTC, kIndiaOffset);
    // Never through this computer's zone: a time it skips (a daylight-saving change) is still a
    // time in India. A text with its own zone does not take a second one.
    QDateTime parsed = QDateTime::fromString(iso + QStringLiteral("+05:30"), Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!parsed.isValid() || parsed.timeSpec() == Qt::LocalTime)
        return std::nullopt;
    return parsed;
}
