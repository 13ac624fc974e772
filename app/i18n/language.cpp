/*
 * Hands the i18n functions to QML and passes LanguageNotifier's signal on as its own; it holds no
 * language state itself.
 */
#include "language.h"

#include "i18n.h"

Language::Language()
{
    connect(LanguageNotifier::instance(), &LanguageNotifier::changed, this, &Language::changed);
}

Language *Language::create(QQmlEngine *, QJSEngine *)
{
    static Language *language = new Language;
    // The object is a function static, so the QML engine must not delete it.
    QJSEngine::setObjectOwnership(language, QJSEngine::CppOwnership);
    return language;
}

QString Language::code() const { return appLang(); }

QVariantList Language::languages() const
{
    QVariantList out;
    for (const AppLanguage &language : appLanguages())
        out.append(QVariantMap{{"code", language.code}, {"name", language.name}});
    return out;
}

// Without the leading :: this would call itself.
void Language::setLang(const QString &code) { ::setLang(code); }

QString Language::t(const QString &text) const { return ::t(text); }
