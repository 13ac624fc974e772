#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <optional>

#include "app_export.h"
#include "velk_apps.h"

// The app's picture of the family for the whole run: the last accepted registry document (or the
// built-in table until one is accepted), and its version that grows with each accepted document.
class TALVOR_APP_API VelkRegistry : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int version READ version NOTIFY versionChanged)

public:
    static VelkRegistry *instance();
    static VelkRegistry *create(QQmlEngine *, QJSEngine *);

    int version() const { return m_version; }
    const QList<VelkApp> &apps() const { return m_apps; }
    void setApps(const QList<VelkApp> &apps);

    // Takes a registry document when it is sound; a rejected one changes nothing.
    bool apply(const QString &text);

    // Back to the state at start (tests only: each case starts from a fresh run).
    void reset();

signals:
    void versionChanged();
    void loadFinished();
    void fetchFinished(bool accepted);

private:
    friend QCoro::Task<> ensureVelkRegistry();
    friend QCoro::Task<bool> refreshVelkRegistry(bool force);
    VelkRegistry();
    QCoro::Task<bool> fetch(quint64 generation);

    QList<VelkApp> m_apps;
    int m_version = 0;
    bool m_loaded = false;
    bool m_loading = false;
    int m_fetches = 0; // running fetches
    std::optional<bool> m_lastResult;
    quint64 m_generation = 0; // a reset makes answers of an earlier run stale
};

// Completes once the saved registry has been read back (or found missing) in this run.
TALVOR_APP_API QCoro::Task<> ensureVelkRegistry();
// True when a fresh document was fetched and accepted. Unforced, a run fetches once at most.
TALVOR_APP_API QCoro::Task<bool> refreshVelkRegistry(bool force = false);

TALVOR_APP_API int velkRegistryVersion();
TALVOR_APP_API QList<VelkApp> velkApps();
// Empty lists change nothing.
TALVOR_APP_API void setVelkApps(const QList<VelkApp> &apps);
TALVOR_APP_API std::optional<VelkApp> velkAppById(const QString &id);
