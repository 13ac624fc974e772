#pragma once

#include <QByteArray>

#include "velk_archive.h"

// The archive part (data/app-archive.so) holds velkCheckZip's readers, libarchive and libzip, which
// only an update's check needs: loading the app library does not load them.
using VelkZipCheckEntry = void (*)(const QByteArray &zip, const VelkZipLimits &limits, VelkArchiveCheck *check);
inline constexpr char kVelkZipCheckEntry[] = "talvorCheckZip";
