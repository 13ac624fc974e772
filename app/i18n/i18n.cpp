/*
 * Keeps the current language and looks texts up in a catalogue read from the app's resources. A
 * language change goes through selectCurrent(), which reads the catalogue if a language other than
 * English needs it and points `current` at that language's map, so t() has no language to resolve.
 * The pointer leads into the catalogue itself and has to be chosen again whenever the catalogue is
 * replaced. All of this is shared, unlocked state.
 */
#include "i18n.h"

#include "platform/preferences.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "data/json_text.h"

namespace {

using Catalogue = QHash<QString, QHash<QString, QString>>;

struct State
{
    Catalogue catalogue;
    bool loaded = false; // English needs no catalogue: it is read when another language is first chosen
    QString lang = QStringLiteral("en");
    const QHash<QString, QString> *current = nullptr; // lang's map, or none
};

State &state()
{
    static State s;
    return s;
}

// A resource that can't be opened or parsed still ends in an empty catalogue marked as loaded, so
// later switches don't read it again and texts stay in English.
void loadAsset()
{
    QFile asset(QStringLiteral(":/Talvor/assets/i18n.json"));
    if (!asset.open(QIODevice::ReadOnly) || !loadCatalogue(asset.readAll()))
        loadCatalogue({});
}

// May re-enter itself once: loadAsset() calls loadCatalogue(), which can call back here. That ends
// because loadCatalogue() sets `loaded` before doing so.
void selectCurrent()
{
    State &s = state();
    if (!s.loaded && s.lang != u"en")
        loadAsset();
    const auto it = s.catalogue.constFind(s.lang);
    s.current = (s.lang == u"en" || it == s.catalogue.constEnd()) ? nullptr : &it.value();
}

bool isKnown(const QString &code)
{
    for (const AppLanguage &language : appLanguages())
        if (language.code == code)
            return true;
    return false;
}

} // namespace

const QList<AppLanguage> &appLanguages()
{
    static const QList<AppLanguage> languages{
        {"en", "English"},   {"hi", "हिंदी"},    {"mr", "मराठी"},   {"bn", "বাংলা"},   {"te", "తెలుగు"},
        {"ta", "தமிழ்"},     {"gu", "ગુજરાતી"},  {"kn", "ಕನ್ನಡ"},   {"ml", "മലയാളം"}, {"pa", "ਪੰਜਾਬੀ"},
        {"or", "ଓଡ଼ିଆ"},      {"as", "অসমীয়া"},  {"ne", "नेपाली"},  {"sa", "संस्कृतम्"}, {"mai", "मैथिली"},
        {"kok", "कोंकणी"},    {"doi", "डोगरी"},
    };
    return languages;
}

QString t(const QString &text)
{
    const QHash<QString, QString> *current = state().current;
    if (!current || text.isEmpty())
        return text;
    const auto it = current->constFind(text);
    return it == current->constEnd() ? text : it.value();
}

QString appLang() { return state().lang; }

bool loadCatalogue(const QByteArray &json)
{
    State &s = state();
    s.catalogue.clear();
    // Dropped together with the map it points into, as the failure returns below never reach
    // selectCurrent().
    s.current = nullptr;
    s.loaded = true;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    // Filled aside, so a language whose value is not an object rejects the whole document instead
    // of leaving half of it in use.
    Catalogue loaded;
    const QJsonObject root = doc.object();
    for (auto lang = root.begin(); lang != root.end(); ++lang) {
        if (!lang.value().isObject())
            return false;
        QHash<QString, QString> &texts = loaded[lang.key()];
        const QJsonObject entries = lang.value().toObject();
        for (auto entry = entries.begin(); entry != entries.end(); ++entry)
            texts.insert(entry.key(), jsonText(entry.value()));
    }
    s.catalogue = std::move(loaded);
    selectCurrent();
    return true;
}

void initI18n()
{
    state().catalogue.clear();
    state().loaded = false;
    const std::optional<QString> saved = Preferences::text(QStringLiteral("app_lang"));
    state().lang = saved && isKnown(*saved) ? *saved : QStringLiteral("en");
    selectCurrent();
}

void setLang(const QString &code)
{
    const QString chosen = isKnown(code) ? code : QStringLiteral("en");
    state().lang = chosen;
    selectCurrent();
    // Sent after selectCurrent(), so receivers that call t() or appLang() already get the new
    // language.
    emit LanguageNotifier::instance()->changed(chosen);
    Preferences::setText(QStringLiteral("app_lang"), chosen);
}

LanguageNotifier *LanguageNotifier::instance()
{
    static LanguageNotifier notifier;
    return &notifier;
}
