#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

struct AppLanguage
{
    QString code;
    QString name; // written in the language itself
};

// The 17 languages the app offers, in the order the account screen lists them.
const QList<AppLanguage> &appLanguages();

// Translation of `text` into the current language; the text itself when there is none.
// Two lookups and a shared copy, no allocation.
QString t(const QString &text);

// Current language code ("en" until initI18n or setLang says otherwise).
QString appLang();

// Loads the catalogue from the library's resources and the saved language.
void initI18n();

// Switches the language (unknown codes become "en") and saves it.
void setLang(const QString &code);

// Replaces the catalogue from JSON text; a document of the wrong shape empties it. Returns acceptance.
bool loadCatalogue(const QByteArray &json);

// Observable current language: emits changed() after every switch.
class LanguageNotifier : public QObject
{
    Q_OBJECT
public:
    static LanguageNotifier *instance();
signals:
    void changed(const QString &code);
};
