/*
 * Defines a set of interface colours as a value type and publishes one such set to QML through a
 * singleton. The singleton holds a single palette; its colour getters each copy one field out of
 * it, so QML can read a colour straight from the theme or through the whole palette. The colours,
 * fonts and icon family are constant properties with no change signal. QML can also ask for a
 * separately built palette of either brightness, which leaves the held one as it is.
 */
#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QQmlEngine>

#include "app_export.h"

// One brightness of the HUD look. Every control of the style takes its colours from here.
struct HudPalette
{
    // This macro ends in a private section, so the public label below is needed even though this
    // is a struct; without it the fields would be out of reach for C++ callers.
    Q_GADGET
    Q_PROPERTY(bool dark MEMBER dark CONSTANT)
    Q_PROPERTY(QColor accent MEMBER accent CONSTANT)
    Q_PROPERTY(QColor onAccent MEMBER onAccent CONSTANT)
    Q_PROPERTY(QColor second MEMBER second CONSTANT)
    Q_PROPERTY(QColor surface MEMBER surface CONSTANT)
    Q_PROPERTY(QColor onSurface MEMBER onSurface CONSTANT)
    Q_PROPERTY(QColor muted MEMBER muted CONSTANT)
    Q_PROPERTY(QColor line MEMBER line CONSTANT)
    Q_PROPERTY(QColor surfaceHighest MEMBER surfaceHighest CONSTANT)
    Q_PROPERTY(QColor background MEMBER background CONSTANT)
    Q_PROPERTY(QColor bar MEMBER bar CONSTANT)
    Q_PROPERTY(QColor field MEMBER field CONSTANT)
    Q_PROPERTY(QColor chip MEMBER chip CONSTANT)
    Q_PROPERTY(QColor snack MEMBER snack CONSTANT)
    Q_PROPERTY(QColor onSnack MEMBER onSnack CONSTANT)
    QML_VALUE_TYPE(hudPalette)

public:
    bool dark = true;
    // A default-constructed palette says it is dark but its colours are all invalid until they are
    // assigned. A new colour needs a field and a property here, and also a getter and a property
    // in HudTheme if QML is to read it without going through the palette.
    QColor accent, onAccent, second, surface, onSurface, muted, line, surfaceHighest, background, bar, field,
        chip, snack, onSnack;
};

TALVOR_APP_API HudPalette buildHudTheme(bool dark);

// `colour` at `opacity` (0-1) of its own alpha.
QColor withAlpha(const QColor &colour, qreal opacity);
// `top` laid over an opaque `bottom`.
QColor over(const QColor &top, const QColor &bottom);

// The theme in force for QML: always the dark palette, plus status colours and text styles.
class TALVOR_APP_API HudTheme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(HudPalette palette READ palette CONSTANT)
    Q_PROPERTY(bool dark READ dark CONSTANT)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor onAccent READ onAccent CONSTANT)
    Q_PROPERTY(QColor second READ second CONSTANT)
    Q_PROPERTY(QColor surface READ surface CONSTANT)
    Q_PROPERTY(QColor onSurface READ onSurface CONSTANT)
    Q_PROPERTY(QColor muted READ muted CONSTANT)
    Q_PROPERTY(QColor line READ line CONSTANT)
    Q_PROPERTY(QColor surfaceHighest READ surfaceHighest CONSTANT)
    Q_PROPERTY(QColor background READ background CONSTANT)
    Q_PROPERTY(QColor bar READ bar CONSTANT)
    Q_PROPERTY(QColor field READ field CONSTANT)
    Q_PROPERTY(QColor chip READ chip CONSTANT)
    Q_PROPERTY(QColor snack READ snack CONSTANT)
    Q_PROPERTY(QColor onSnack READ onSnack CONSTANT)
    Q_PROPERTY(QColor green MEMBER m_green CONSTANT)
    Q_PROPERTY(QColor amber MEMBER m_amber CONSTANT)
    Q_PROPERTY(QColor violet MEMBER m_violet CONSTANT)
    Q_PROPERTY(QColor red MEMBER m_red CONSTANT)
    Q_PROPERTY(QColor pink MEMBER m_pink CONSTANT)
    Q_PROPERTY(QFont titleLarge READ titleLarge CONSTANT)
    Q_PROPERTY(QFont titleMedium READ titleMedium CONSTANT)
    Q_PROPERTY(QFont labelMedium READ labelMedium CONSTANT)
    Q_PROPERTY(QFont body READ body CONSTANT)
    Q_PROPERTY(QFont bodySmall READ bodySmall CONSTANT)
    Q_PROPERTY(QString iconFamily READ iconFamily CONSTANT)

public:
    explicit HudTheme(QObject *parent = nullptr);
    static HudTheme *create(QQmlEngine *, QJSEngine *);

    // The reference points into this object, so C++ code that may outlive the theme has to take a
    // copy.
    const HudPalette &palette() const { return m_palette; }
    bool dark() const { return m_palette.dark; }
    QColor accent() const { return m_palette.accent; }
    QColor onAccent() const { return m_palette.onAccent; }
    QColor second() const { return m_palette.second; }
    QColor surface() const { return m_palette.surface; }
    QColor onSurface() const { return m_palette.onSurface; }
    QColor muted() const { return m_palette.muted; }
    QColor line() const { return m_palette.line; }
    QColor surfaceHighest() const { return m_palette.surfaceHighest; }
    QColor background() const { return m_palette.background; }
    QColor bar() const { return m_palette.bar; }
    QColor field() const { return m_palette.field; }
    QColor chip() const { return m_palette.chip; }
    QColor snack() const { return m_palette.snack; }
    QColor onSnack() const { return m_palette.onSnack; }
    QFont titleLarge() const;
    QFont titleMedium() const;
    QFont labelMedium() const;
    QFont body() const;
    QFont bodySmall() const;
    QString iconFamily() const;

    Q_INVOKABLE QColor alpha(const QColor &colour, qreal opacity) const { return withAlpha(colour, opacity); }
    Q_INVOKABLE QColor mix(const QColor &top, const QColor &bottom) const { return over(top, bottom); }
    // Returns a new palette by value and does not touch m_palette: after build(false), the theme's
    // own getters give the same colours as before.
    Q_INVOKABLE HudPalette build(bool dark) const { return buildHudTheme(dark); }

private:
    // Has to be complete before QML first reads it: bindings get no signal from constant
    // properties, so a colour assigned later would not reach them.
    HudPalette m_palette;
    // These stay outside HudPalette, so a palette from build() does not carry them. QColor reads
    // the number as alpha, red, green, blue but ignores the alpha byte and makes the colour
    // opaque: 0xFF2BF0A0 gives red 43, green 240, blue 160. Changing the leading FF would
    // therefore not make one translucent.
    QColor m_green{0xFF2BF0A0u}, m_amber{0xFFFFB23Fu}, m_violet{0xFFA78BFAu}, m_red{0xFFFF4D6Du},
        m_pink{0xFFF472B6u};
};
