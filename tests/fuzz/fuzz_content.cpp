// The content manifest: which files to fetch, and whether each name stays inside the content folder.
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include "qt_fuzz.h"
#include "link/velk_content.h"

namespace {

void checkName(const QString &name)
{
    if (!velkContentNameSafe(name))
        return;
    // A name taken as safe never leads out of the folder, whichever separator a desktop uses.
    const QString base = QStringLiteral("/content");
    const QString joined = QDir::cleanPath(QDir(base).filePath(name));
    if (!joined.startsWith(base + u'/') || name.contains(u'\\') || name.contains(u':'))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    checkName(fuzzText(data, size));
    const QJsonDocument document = QJsonDocument::fromJson(fuzzBytes(data, size));
    if (!document.isObject())
        return 0;
    const QJsonObject manifest = document.object();
    QMap<QString, qint64> versions;
    const QJsonObject files = manifest.value(u"files").toObject();
    for (auto it = files.begin(); it != files.end(); ++it) {
        checkName(it.key());
        versions.insert(it.key(), versions.size() % 2 ? 0 : 1 << 30);
    }
    if (const std::optional<QStringList> names = velkContentToFetch(manifest, versions))
        for (const QString &name : *names)
            if (!velkContentNameSafe(name))
                __builtin_trap();
    return 0;
}
