#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "app_export.h"

// The family's content files for this app, kept fresh once per run in the app-data folder.
class TALVOR_APP_API VelkContent : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int version READ version NOTIFY versionChanged)

public:
    static VelkContent *instance();
    // Grows by one after each refresh that stored at least one file.
    int version() const { return m_version; }
    // Forgets this run's refresh (tests only: each case starts from a fresh run).
    void reset();

signals:
    void versionChanged();
    void refreshFinished(int stored);

private:
    friend QCoro::Task<int> refreshVelkContent();
    VelkContent() = default;
    QCoro::Task<int> refresh();

    int m_version = 0;
    bool m_started = false;
    std::optional<int> m_result;
    quint64 m_generation = 0;
};

// The number of files this run's refresh stored; the first call starts it, later calls share it.
TALVOR_APP_API QCoro::Task<int> refreshVelkContent();

// The manifest's names worth fetching, by name: newer than this build's own content and
// the stored copy, and meant for this build. None when a "v" or "min_build" is not a number.
TALVOR_APP_API std::optional<QStringList> velkContentToFetch(const QJsonObject &manifest,
                                                             const QMap<QString, qint64> &versions);

// Whether a manifest name stays inside the content folder on every desktop: no absolute or UNC path,
// drive letter, backslash, stream (":"), ".." part, device name ("CON", "COM1"...) or control character.
TALVOR_APP_API bool velkContentNameSafe(const QString &name);

// The content folder: the app-data folder's "velk_content".
TALVOR_APP_API QString velkContentDir();
