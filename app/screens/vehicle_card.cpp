/*
 * Turns one vehicle's JSON into the map that a card in the view shows. vehicleCard() reads the
 * plain fields itself and hands each nested part to a helper that builds one list from it. The
 * helpers keep no state, and Qt's JSON conversions turn a missing or mistyped part into an empty
 * object or array, so the card then gets an empty list there instead of failing. Words are
 * translated while the map is built, so a change of language shows only once the map is built
 * again.
 */
#include "vehicle_card.h"

#include "data/json_text.h"
#include "data/local_date.h"
#include "data/money.h"
#include "i18n/i18n.h"

#include <QJsonArray>
#include <QStringList>
#include <QVariantList>

namespace {

struct Due
{
    const char *member;
    // Only marked for translation here, as the table is fixed at compile time; chips() translates
    // it when the map is built.
    const char *label;
    bool date; // the distance is never overdue
};

// In the order the chips show.
constexpr Due kSchedule[] = {
    {"next_service_date", QT_TR_NOOP("Service"), true},
    {"insurance_till", QT_TR_NOOP("Insurance"), true},
    {"puc_till", QT_TR_NOOP("PUC (pollution) certificate"), true},
    {"rc_till", QT_TR_NOOP("RC (registration)"), true},
    {"fitness_till", QT_TR_NOOP("Fitness certificate"), true},
    {"permit_till", QT_TR_NOOP("Permit"), true},
    {"tax_till", QT_TR_NOOP("Road tax"), true},
    {"next_service_km", QT_TR_NOOP("Next service km"), false},
};

// Qt tells a missing member (undefined) from an explicit null; both count as absent here, while 0,
// false and an empty string count as present.
bool present(const QJsonValue &value) { return !value.isUndefined() && !value.isNull(); }

QVariantList chips(const QJsonObject &schedule)
{
    QVariantList out;
    for (const Due &due : kSchedule) {
        const QJsonValue value = schedule.value(QLatin1String(due.member));
        if (!present(value))
            continue;
        const QString text = jsonText(value);
        // The date flag is tested first, so the kilometre figure is never read as a date: its chip
        // has overdue false whatever the number.
        out.append(QVariantMap{{QStringLiteral("text"), t(QString::fromUtf8(due.label)) + QStringLiteral(": ") + text},
                               {QStringLiteral("overdue"), due.date && isBeforeToday(text)}});
    }
    return out;
}

QVariantList bookings(const QJsonArray &providers)
{
    QVariantList out;
    for (const QJsonValue &value : providers) {
        const QJsonObject provider = value.toObject();
        const QString book = jsonText(provider.value(u"book"));
        // Without a booking address there would be nothing to open, so the provider gets no entry.
        if (book.isEmpty())
            continue;
        out.append(QVariantMap{
            {QStringLiteral("text"), t(QStringLiteral("Book a service")) + QStringLiteral(" · ") + jsonText(provider.value(u"name"))},
            {QStringLiteral("url"), book}});
    }
    return out;
}

QVariantList history(const QJsonArray &timeline)
{
    QVariantList out;
    for (const QJsonValue &value : timeline) {
        const QJsonObject entry = value.toObject();
        // Any kind other than "purchase", a missing one included, is shown as a service. The
        // separators stay even when a part is empty.
        QString first = jsonText(entry.value(u"date")) + QStringLiteral(" · ")
                        + (jsonText(entry.value(u"kind")) == u"purchase" ? t(QStringLiteral("Purchase"))
                                                                          : t(QStringLiteral("Service")))
                        + QStringLiteral(" · ") + jsonText(entry.value(u"provider_name"));
        const QJsonValue earlier = entry.value(u"earlier_owner");
        if (earlier.isBool() && earlier.toBool())
            first += QStringLiteral(" · ") + t(QStringLiteral("before you"));
        // Joined from the parts that exist, so no stray separator appears: 42000 km with the work
        // "Oil change" gives "42000 km · Oil change", and the work alone gives just "Oil change".
        QStringList second;
        if (present(entry.value(u"km")))
            second.append(jsonText(entry.value(u"km")) + t(QStringLiteral(" km")));
        const QString work = jsonText(entry.value(u"work"));
        if (!work.isEmpty())
            second.append(work);
        // A missing or null amount becomes an empty string, while an amount of 0 is still
        // formatted as money.
        const QJsonValue amount = entry.value(u"amount");
        out.append(QVariantMap{{QStringLiteral("first"), first},
                               {QStringLiteral("second"), second.join(QStringLiteral(" · "))},
                               {QStringLiteral("amount"), present(amount) ? money(toD(amount)) : QString()},
                               {QStringLiteral("link"), jsonText(entry.value(u"link"))}});
    }
    return out;
}

QVariantList shares(const QJsonArray &list)
{
    QVariantList out;
    for (const QJsonValue &value : list) {
        const QJsonObject share = value.toObject();
        // As the server sent it: it goes back as it came when the share is stopped.
        out.append(QVariantMap{{QStringLiteral("id"), share.value(u"id").toVariant()},
                               {QStringLiteral("name"), jsonText(share.value(u"provider_name"))}});
    }
    return out;
}

} // namespace

QVariantMap vehicleCard(const QJsonObject &vehicle)
{
    const QString reg = jsonText(vehicle.value(u"reg"));
    const QString desc = jsonText(vehicle.value(u"desc"));
    const QJsonValue passOn = vehicle.value(u"pass_on");
    return {
        {QStringLiteral("key"), reg},
        {QStringLiteral("reg"), reg},
        {QStringLiteral("title"), desc.isEmpty() ? t(QStringLiteral("Your vehicle")) : desc},
        {QStringLiteral("regLabel"), jsonText(vehicle.value(u"reg_label"))},
        {QStringLiteral("chips"), chips(vehicle.value(u"schedule").toObject())},
        {QStringLiteral("bookings"), bookings(vehicle.value(u"providers").toArray())},
        {QStringLiteral("history"), history(vehicle.value(u"timeline").toArray())},
        {QStringLiteral("shares"), shares(vehicle.value(u"shares").toArray())},
        {QStringLiteral("passOn"), passOn.isBool() && passOn.toBool()},
    };
}
