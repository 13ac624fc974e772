#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "app_export.h"

// What a downloaded update archive must pass before anything unpacks it.
struct VelkArchiveCheck
{
    bool ok = false;
    QString problem; // why not, in English, for the update log
};

// What an update archive may unpack to: far above a real installation, far below a full disk.
struct VelkZipLimits
{
    qint64 entries = 20000;
    qint64 bytes = qint64(1) << 30; // uncompressed, all entries together
};

// SHA-256 of the file, or empty when it cannot be read. Reads the whole file: run it off the UI thread.
QByteArray velkFileDigest(const QString &path);

// The archive has `sha256` as its digest and passes velkCheckZip.
// Reads and unpacks the whole file in memory: run it off the UI thread.
TALVOR_APP_API VelkArchiveCheck velkCheckArchive(const QString &path, const QByteArray &sha256);

// The ZIP's every entry, as any of our readers and the apply scripts' extractors see it, is a regular
// file or a folder whose name stays inside the folder it is unpacked into; the readers agree on the
// entries; there are at most `limits.entries` of them and they unpack to at most `limits.bytes`.
TALVOR_APP_API VelkArchiveCheck velkCheckZip(const QByteArray &zip, const VelkZipLimits &limits = {});

// Whether one entry name unpacks inside the target folder. Inline: the archive part uses it too.
inline bool velkZipEntrySafe(const QByteArray &name)
{
    if (name.isEmpty() || name.startsWith('/') || name.contains('\\') || name.contains(':') || name.contains('\0'))
        return false;
    for (const QByteArray &part : name.split('/'))
        if (part == "..")
            return false;
    return true;
}
