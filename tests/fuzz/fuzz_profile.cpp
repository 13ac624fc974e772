// The profile file the family's apps share, read back from whatever another app left there.
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "qt_fuzz.h"
#include "link/velk_link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::optional<QString> path = windowsFile();
    if (!path)
        return 0;
    static const bool made = QDir().mkpath(QFileInfo(*path).absolutePath());
    QFile file(*path);
    if (!made || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        __builtin_trap();
    file.write(fuzzBytes(data, size));
    file.close();
    const QMap<QString, QString> profile = QCoro::waitFor(loadVelkProfile());
    (void)profile.size();
    return 0;
}
