#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include "app_export.h"

struct AppLanguage
{
    QString code;
    QString name; // written in the language itself
};

// The 17 languages the app offers, in the order the account screen lists them.
TALVOR_APP_API const QList<AppLanguage> &appLanguages();

// Translation of `text` into the current language; the text itself when there is none.
// Two lookups and a shared copy, no allocation.
TALVOR_APP_API QString t(const QString &text);

// Current language code ("en" until initI18n or setLang says otherwise).
TALVOR_APP_API QString appLang();

// Loads the catalogue from the library's resources and the saved language.
TALVOR_APP_API void initI18n();

// Switches the language (unknown codes become "en") and saves it.
TALVOR_APP_API void setLang(const QString &code);

// Replaces the catalogue from JSON text; a document of the wrong shape empties it. Returns acceptance.
TALVOR_APP_API bool loadCatalogue(const QByteArray &json);

// Observable current language: emits changed() after every switch.
class TALVOR_APP_API LanguageNotifier : public QObject
{
    Q_OBJECT
public:
    static LanguageNotifier *instance();
signals:
    void changed(const QString &code);
};
