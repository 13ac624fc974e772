/*
 * Maps an order's step and a return's status to words and colours, and formats times for display.
 * One table drives the step functions: its leading rows double as the delivery path, while lookups
 * by key search all of it.
 */
#include "order_status.h"

#include "data/json_text.h"
#include "data/money.h"
#include "i18n/i18n.h"

#include <QHash>
#include <QRegularExpression>

namespace {

// The values are written as alpha, red, green, blue; the leading FF makes them opaque.
const QColor kGreen = QColor::fromRgba(0xFF2BF0A0);
const QColor kAmber = QColor::fromRgba(0xFFFFB23F);
const QColor kViolet = QColor::fromRgba(0xFFA78BFA);
const QColor kRed = QColor::fromRgba(0xFFFF4D6D);

struct Step
{
    const char16_t *key;
    const char16_t *label;
    QColor colour;
};

// The first kDeliverySteps rows must stay the delivery path in order, because deliveryStep() and
// deliveryIndex() use the row number as the place on it. New steps off the path go after them.
const Step kSteps[] = {
    {u"placed", u"Placed", kAmber},       {u"packed", u"Packed", kAmber},
    {u"on_the_way", u"On the way", kViolet}, {u"delivered", u"Delivered", kGreen},
    {u"cancelled", u"Cancelled", kRed},   {u"returned", u"Returned", kRed},
    {u"refunded", u"Refunded", kRed},
};

const Step *findStep(const QString &step)
{
    for (const Step &s : kSteps)
        if (step == QStringView(s.key))
            return &s;
    return nullptr;
}

} // namespace

QString deliveryStep(int index)
{
    // Index 3 gives "delivered"; index 4 is a row of the table but off the path, so it gives an
    // empty string.
    return index >= 0 && index < kDeliverySteps ? QString::fromUtf16(kSteps[index].key) : QString();
}

int deliveryIndex(const QString &step)
{
    for (int i = 0; i < kDeliverySteps; ++i)
        if (step == QStringView(kSteps[i].key))
            return i;
    return -1;
}

QString stepLabel(const QString &step)
{
    const Step *s = findStep(step);
    return s ? t(QString::fromUtf16(s->label)) : step;
}

QColor stepColour(const QString &step)
{
    const Step *s = findStep(step);
    // An unknown step gets amber, the colour of an order still being prepared.
    return s ? s->colour : kAmber;
}

QString returnLabel(const QString &status)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("requested"), QStringLiteral("Asked — waiting for the store")},
        {QStringLiteral("approved"), QStringLiteral("Approved")},
        {QStringLiteral("item_received"), QStringLiteral("Received by the store")},
        {QStringLiteral("refund_initiated"), QStringLiteral("Refund started")},
        {QStringLiteral("closed"), QStringLiteral("Closed")},
        {QStringLiteral("rejected"), QStringLiteral("Not accepted")},
    };
    const auto it = labels.constFind(status);
    return it == labels.constEnd() ? status : t(*it);
}

QString when(const QJsonValue &time)
{
    if (!time.isString())
        return {};
    const std::optional<QDateTime> moment = istOf(time.toString());
    return moment ? moment->toString(QStringLiteral("dd-MM-yyyy HH:mm")) : QString();
}

QString istDay(const QString &time)
{
    // Only a moment with its zone ("Z", "+05:30") is moved to Indian time; a bare date or a time
    // without a zone is already the store's own.
    static const QRegularExpression zoned(QStringLiteral("T.*(Z|[+-]\\d\\d:?\\d\\d)$"));
    // A moment at 20:00Z is 01:30 in Indian time, so its day is the next one.
    if (zoned.match(time).hasMatch()) {
        if (const std::optional<QDateTime> moment = istOf(time))
            return moment->toString(QStringLiteral("yyyy-MM-dd"));
    }
    // Also the fallback for a zoned time that istOf() cannot read.
    return time.section(u'T', 0, 0);
}
