/*
 * Flattens one placement, a loosely typed JSON object, into a map that a view can read without
 * checking types. Single fields pass through velkPlaceText, which makes them trimmed text, while
 * colours are parsed by VelkPlaces::hex. The "items" array is read once and fills both a button
 * list and a card list, whatever the kind is.
 */
#include "velk_place_view.h"

#include "hud_theme.h"
#include "link/velk_places.h"

#include <QJsonArray>
#include <QVariantList>

namespace {

// Loose JSON in its text form: numbers and booleans as written, null and containers as nothing.
QString textOf(const QJsonValue &value)
{
    // The number 3 becomes "3" and true becomes "true"; a missing key falls to the default and
    // gives an empty string.
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
    case QJsonValue::Bool:
        return value.toVariant().toString();
    default:
        return {};
    }
}

} // namespace

QString velkPlaceText(const QJsonObject &placement, const QString &key) { return textOf(placement.value(key)).trimmed(); }

QVariantMap velkPlaceView(const QJsonObject &placement)
{
    auto s = [&](const char *key) { return velkPlaceText(placement, QString::fromLatin1(key)); };
    QVariantMap view;
    // These keys are in the map even when the placement lacks them, then as empty text.
    for (const char *key : {"id", "pos", "title", "text", "label", "url", "src", "link", "alt", "caption", "until",
                            "after", "by"})
        view.insert(QString::fromLatin1(key), s(key));

    const QString type = s("type");
    static const QStringList kinds{QStringLiteral("image"), QStringLiteral("video"), QStringLiteral("countdown"),
                                   QStringLiteral("buttons"), QStringLiteral("cards"), QStringLiteral("quote")};
    // "slider" is shown as "cards", and a type outside the list, or none, becomes "text".
    view.insert(QStringLiteral("kind"), type == u"slider" ? QStringLiteral("cards") : kinds.contains(type) ? type
                                                                                                            : QStringLiteral("text"));

    // With a valid bg1 the piece has its own gradient and its own foreground; without, it sits on
    // the theme's surface in the theme's colour, whatever "color" says.
    const std::optional<QColor> bg1 = VelkPlaces::hex(placement.value(u"bg1"));
    view.insert(QStringLiteral("gradient"), bg1.has_value());
    if (bg1) {
        view.insert(QStringLiteral("bg1"), *bg1);
        // Without a valid bg2 both ends get bg1, which makes a flat fill.
        view.insert(QStringLiteral("bg2"), VelkPlaces::hex(placement.value(u"bg2")).value_or(*bg1));
        view.insert(QStringLiteral("fg"), VelkPlaces::hex(placement.value(u"color")).value_or(QColor(Qt::white)));
    } else {
        view.insert(QStringLiteral("fg"), buildHudTheme(true).onSurface);
    }

    QVariantList buttons, cards;
    // Anything but an array reads as an empty one, leaving both lists empty.
    for (const QJsonValue &element : placement.value(u"items").toArray()) {
        if (!element.isObject())
            continue;
        const QJsonObject item = element.toObject();
        auto raw = [&](const char *key) { return textOf(item.value(QString::fromLatin1(key))); };
        // A button needs a label, but a card is added for every object. Item texts are not
        // trimmed, so a label of spaces still counts.
        if (!raw("label").isEmpty())
            buttons.append(QVariantMap{{QStringLiteral("label"), raw("label")},
                                       {QStringLiteral("url"), raw("url")},
                                       {QStringLiteral("primary"), raw("kind") != u"ghost"}});
        // An item with only a label thus gives a button, primary unless its kind is "ghost", and
        // also a card with empty fields.
        cards.append(QVariantMap{{QStringLiteral("url"), raw("url")},
                                 {QStringLiteral("img"), raw("img")},
                                 {QStringLiteral("icon"), raw("icon")},
                                 {QStringLiteral("title"), raw("title")},
                                 {QStringLiteral("text"), raw("text")}});
    }
    view.insert(QStringLiteral("buttons"), buttons);
    view.insert(QStringLiteral("cards"), cards);
    return view;
}
