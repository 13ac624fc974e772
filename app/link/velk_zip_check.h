#pragma once

#include <QByteArray>
#include <QList>

#include "velk_archive.h"

// The archive part (data/app-archive.so) holds velkCheckZip's readers, libarchive and libzip, which
// only an update's check needs: loading the app library does not load them.
using VelkZipCheckEntry = void (*)(const QByteArray &zip, const VelkZipLimits &limits, VelkArchiveCheck *check);
inline constexpr char kVelkZipCheckEntry[] = "talvorCheckZip";

// velkZipEntrySafe, for both libraries.
inline bool velkZipNameInside(const QByteArray &name)
{
    if (name.isEmpty() || name.startsWith('/') || name.contains('\\') || name.contains(':') || name.contains('\0'))
        return false;
    for (const QByteArray &part : name.split('/'))
        if (part == "..")
            return false;
    return true;
}
