// The translation catalogue: a document of languages to texts, then lookups in every language.
#include "i18n/i18n.h"
#include "qt_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray json = fuzzBytes(data, size);
    if (!loadCatalogue(json))
        return 0;
    for (const char *text : {"Cart", "Orders", "", "Something went wrong (%1)."})
        (void)t(QString::fromLatin1(text));
    return 0;
}
