#include "velk_archive.h"

#include "link/velk_zip_check.h"
#include "platform/app_parts.h"

#include <QCryptographicHash>
#include <QFile>

namespace {

VelkArchiveCheck refused(const QString &problem) { return {false, problem}; }

} // namespace

QByteArray velkFileDigest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    return hash.result();
}

VelkArchiveCheck velkCheckZip(const QByteArray &zip, const VelkZipLimits &limits)
{
    // Without its readers no archive passes.
    QString why;
    const auto check =
        reinterpret_cast<VelkZipCheckEntry>(appPartEntry(QStringLiteral("archive"), kVelkZipCheckEntry, &why));
    if (!check)
        return refused(QStringLiteral("the archive readers could not be loaded: ") + why);
    VelkArchiveCheck result;
    check(zip, limits, &result);
    return result;
}

VelkArchiveCheck velkCheckArchive(const QString &path, const QByteArray &sha256)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refused(QStringLiteral("cannot read the archive"));
    // Mapped rather than read: an installation archive can be large.
    const qint64 length = file.size();
    const uchar *mapped = length > 0 ? file.map(0, length) : nullptr;
    const QByteArray zip = mapped ? QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), qsizetype(length))
                                  : file.readAll();
    if (sha256.isEmpty() || QCryptographicHash::hash(zip, QCryptographicHash::Sha256) != sha256)
        return refused(QStringLiteral("the archive's SHA-256 differs from the signed one"));
    return velkCheckZip(zip);
}
