// A downloaded update archive's central directory and each entry name in it.
#include <QList>

#include "qt_fuzz.h"
#include "link/velk_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray zip = fuzzBytes(data, size);
    QList<QByteArray> names;
    QList<bool> links;
    if (velkZipEntries(zip, &names, &links)) {
        if (names.size() != links.size())
            __builtin_trap();
        for (const QByteArray &name : names)
            (void)velkZipEntrySafe(name);
    }
    (void)velkZipEntrySafe(zip);
    return 0;
}
