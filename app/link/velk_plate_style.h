#pragma once

#include <QColor>
#include <QFont>
#include <QJsonObject>
#include <QString>

#include "app_export.h"

// How a store's name plate is drawn, read from its design document with every default and limit
// applied. Lengths are in pixels at the given scale.
struct VelkPlateStyle
{
    enum class Kind { Nothing, Plain, Plate };
    Kind kind = Kind::Nothing;
    QString text;
    QFont font;
    QColor colour;
    qreal lineHeight = 1.15; // of the font size
    // Plate only.
    QColor bg1, bg2;
    qreal radius = 0;
    bool shadow = true;
    bool emboss = true;
    bool stripe = true;
    QColor stripe1, stripe2;
    qreal split = 0.56; // 0-1 of the stripe's width
    qreal padLeft = 0, padRight = 0, padTop = 0, padBottom = 0;
    qreal stripeHeight = 0, stripeReach = 0, stripeDrop = 0;
};

// `plainColour` is the colour of a name shown without a plate (the theme's text colour).
TALVOR_APP_API VelkPlateStyle velkPlateStyle(const QJsonObject *design, const QString &text, qreal scale,
                                             const QColor &plainColour);

// "weight" to a font weight: hundreds rounded down, held within 100-900.
TALVOR_APP_API int velkPlateWeight(const QJsonValue &weight);
// "split" in percent to a fraction of the stripe, held within 0-1.
TALVOR_APP_API qreal velkPlateSplit(const QJsonValue &split);
