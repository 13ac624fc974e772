// A downloaded update archive through every reader of the check, and each entry name rule.
#include "qt_fuzz.h"
#include "link/velk_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray zip = fuzzBytes(data, size);
    // Small limits keep each run short; the readers are the same.
    const VelkArchiveCheck check = velkCheckZip(zip, {64, 16 << 20});
    if (check.ok != check.problem.isEmpty())
        __builtin_trap();
    (void)velkZipEntrySafe(zip);
    return 0;
}
