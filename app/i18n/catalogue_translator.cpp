#include "catalogue_translator.h"

#include "i18n.h"

QString CatalogueTranslator::translate(const char *, const char *sourceText, const char *, int) const
{
    if (appLang() == u"en" || !sourceText)
        return {}; // empty means "no translation": Qt keeps the source text
    const QString source = QString::fromUtf8(sourceText);
    const QString translated = t(source);
    return translated == source ? QString() : translated;
}
