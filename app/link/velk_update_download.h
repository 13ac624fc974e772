#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <functional>
#include <stdexcept>

#include "app_export.h"
#include "velk_archive.h"
#include "velk_update.h"

// Why a download or an apply failed, in English (for the update log, never shown).
class TALVOR_APP_API VelkUpdateError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The archive arrived but is not the one that was signed: another digest, an entry that would land
// outside its folder, or more bytes than announced.
class TALVOR_APP_API VelkArchiveRejected : public VelkUpdateError
{
public:
    using VelkUpdateError::VelkUpdateError;
};

// How long a download waits for the answer to begin and for each next piece.
struct VelkDownloadLimits
{
    std::chrono::milliseconds response{30000};
    std::chrono::milliseconds stall{60000};
};
TALVOR_APP_API void setVelkDownloadLimits(VelkDownloadLimits limits);

// The update folder, created when missing: per user and private to them (on Linux
// $XDG_CACHE_HOME/TALVOR/velk_updates, mode 0700). Throws when it cannot be made or is not the user's.
TALVOR_APP_API QString velkUpdateDir();

// Downloads the update's archive into the update folder (resuming this archive's ".part"), checks it
// and returns its path. A finished archive of the right size is checked and used without a request.
// The download stops as soon as it passes the update's size. While one download of an archive runs,
// another call for it waits for that one and shares its progress and result.
// Throws VelkUpdateError (VelkArchiveRejected when the archive arrived but failed its checks); an
// archive that fails its checks is deleted and logged.
TALVOR_APP_API QCoro::Task<QString> velkDownload(VelkUpdate update, std::function<void(double)> onProgress = {});

// The archive checks off the UI thread.
QCoro::Task<VelkArchiveCheck> velkVerifyArchive(QString path, QByteArray sha256);

// Appends one line to the archive's ".log", as the apply script does.
void velkLogUpdateFailure(const QString &archive, const QString &problem);
