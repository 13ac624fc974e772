/*
 * Turns a store's loosely typed design object into finished drawing values. The text is settled
 * first, as without one there is nothing to draw; after that the name is either plain or on a
 * plate, with its pixel lengths multiplied by the scale. Numbers and flags of the wrong type take
 * a default instead of failing.
 */
#include "velk_plate_style.h"

#include "link/velk_brand.h"

#include <cmath>

namespace {

// Text such as "12" is no number here and gives the fallback.
qreal number(const QJsonValue &value, qreal fallback)
{
    return value.isDouble() && std::isfinite(value.toDouble()) ? value.toDouble() : fallback;
}

bool flag(const QJsonObject &plate, const char *key)
{
    const QJsonValue value = plate.value(QString::fromLatin1(key));
    return !value.isBool() || value.toBool(); // all flags default to on
}

} // namespace

int velkPlateWeight(const QJsonValue &weight)
{
    // 650 gives 6 and so 600, 40 is raised to 100 and 1200 held at 900. Clamping before the cast
    // keeps a huge value from overflowing the int.
    const double hundreds = std::floor(number(weight, 900) / 100);
    return int(std::clamp(hundreds, 1.0, 9.0)) * 100;
}

qreal velkPlateSplit(const QJsonValue &split) { return std::clamp(number(split, 56), 0.0, 100.0) / 100; }

VelkPlateStyle velkPlateStyle(const QJsonObject *design, const QString &text, qreal scale, const QColor &plainColour)
{
    VelkPlateStyle style;
    const QString own = design ? design->value(u"text").toString() : QString();
    style.text = !own.isEmpty() ? own : text;
    // The kind is still Nothing here, which tells the caller to draw no name.
    if (style.text.isEmpty())
        return style;

    // Only an explicit false turns the plate off; a missing "on" or one of another type leaves it
    // on.
    const QJsonValue on = design ? design->value(u"on") : QJsonValue();
    const bool plated = design && design->value(u"plate").isObject() && (!on.isBool() || on.toBool());
    if (!plated) {
        style.kind = VelkPlateStyle::Kind::Plain;
        // A pixel size must be above zero: at scale 0.02 the 18 pixels round to 0 and are raised
        // to 1.
        style.font.setPixelSize(std::max(1, int(std::lround(18 * scale))));
        style.font.setWeight(QFont::Weight(800));
        style.colour = plainColour;
        style.lineHeight = 1.2;
        return style;
    }

    const QJsonObject plate = design->value(u"plate").toObject();
    style.kind = VelkPlateStyle::Kind::Plate;
    const QString family = plate.value(u"font").toString();
    if (family == u"serif" || family == u"slab") {
        style.font.setFamilies({QStringLiteral("Noto Serif"), QStringLiteral("Georgia"), QStringLiteral("Times New Roman")});
        style.font.setStyleHint(QFont::Serif);
    }
    // "size" counts in units of 16 pixels: 1.25 gives 20 pixels at scale 1 and 30 at scale 1.5.
    style.font.setPixelSize(std::max(1, int(std::lround(number(plate.value(u"size"), 1.25) * 16 * scale))));
    style.font.setWeight(QFont::Weight(velkPlateWeight(plate.value(u"weight"))));
    style.colour = VelkBrand::colour(plate.value(u"color"), Qt::white);
    style.bg1 = VelkBrand::colour(plate.value(u"bg1"), QColor::fromRgba(0xFFF2141Fu));
    style.bg2 = VelkBrand::colour(plate.value(u"bg2"), QColor::fromRgba(0xFFD50C17u));
    style.radius = number(plate.value(u"radius"), 7) * scale;
    style.shadow = flag(plate, "shadow");
    style.emboss = flag(plate, "emboss");
    style.stripe = flag(plate, "stripe");
    style.stripe1 = VelkBrand::colour(plate.value(u"stripe1"), QColor::fromRgba(0xFFFACC15u));
    style.stripe2 = VelkBrand::colour(plate.value(u"stripe2"), QColor::fromRgba(0xFF22C55Eu));
    style.split = velkPlateSplit(plate.value(u"split"));
    style.padLeft = style.padRight = 12 * scale;
    style.padTop = 4 * scale;
    style.padBottom = 9 * scale;
    style.stripeHeight = 4 * scale;
    style.stripeReach = 4 * scale;
    style.stripeDrop = 6 * scale;
    return style;
}
