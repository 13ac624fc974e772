#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "app_export.h"
#include "velk_apps.h"

// This app's own build number (minutes since 2026-01-01 00:00 UTC), fixed at build time.
extern TALVOR_APP_API const qint64 appBuild;

// One offered update. Everything but `zip` and `install` is covered by the release signature.
struct VelkUpdate
{
    VelkApp app;
    QString platform; // this build's platform, never the registry's word
    qint64 build = 0;
    qint64 size = 0; // the archive's exact size, always given
    QString zip;     // https URL of the archive
    bool install = false;
    QByteArray sha256;    // the archive's signed digest
    QString fileName;     // "<app>-<build>-<platform>.zip", also the URL's last segment
    QByteArray signature; // Ed25519, over velkReleaseStatement()
    bool isSelf() const { return app.id == u"shop"; }
};

// The update on offer for `app` when its release block for this platform names a newer build than
// `currentBuild` (at most a few years ahead), an https archive named "<app>-<build>-<platform>.zip", its
// size and digest, and a valid signature of the statement of all of them; none otherwise.
// `abis` and `android` choose other platforms' blocks; the desktop passes none and false.
TALVOR_APP_API std::optional<VelkUpdate> velkOffer(const VelkApp &app, qint64 currentBuild, const QStringList &abis,
                                                   bool android, bool install = false);

// The release day of a build in India, as dd-MM-yyyy; empty for a build absurdly far from the scale.
TALVOR_APP_API QString velkBuildDate(qint64 build);

// Where the running installation is: the program, its folder and the process id the apply script
// waits for.
struct VelkInstallation
{
    QString exe;
    QString dest;
    qint64 pid = 0;
};
VelkInstallation velkInstallation();
// Tests point the installation at a stand-in folder and process; none goes back to this process.
TALVOR_APP_API void setVelkInstallation(std::optional<VelkInstallation> installation);
// Ends the app once an apply script with restart is running; tests replace it.
extern TALVOR_APP_API std::function<void()> velkEndApp;
// Starts an apply script detached; tests replace it.
extern TALVOR_APP_API std::function<bool(const QString &)> velkStartApplyScript;

// Whether this installation updates itself: the build allows it (TALVOR_SELF_UPDATE) and the
// installation folder and its parent are the user's to write. A system-wide install is updated by its
// package manager instead.
TALVOR_APP_API bool velkSelfUpdateAllowed();

// The update check's state for the whole run: the number of updates on offer (the apps button's
// badge) and the explicit update's progress dialog.
class TALVOR_APP_API VelkUpdates : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool downloading READ downloading NOTIFY progressChanged)
    Q_PROPERTY(bool hasProgress READ hasProgress NOTIFY progressChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString progressText READ progressText NOTIFY progressChanged)
    Q_PROPERTY(QString dialogTitle READ dialogTitle NOTIFY progressChanged)

public:
    static VelkUpdates *instance();
    static VelkUpdates *create(QQmlEngine *, QJSEngine *);

    int count() const { return m_count; }
    void setCount(int count);
    bool downloading() const { return m_downloading; }
    bool hasProgress() const { return m_progress.has_value(); }
    double progress() const { return m_progress.value_or(0); }
    // "Downloading…" alone until a size is known, then with the whole percentage.
    QString progressText() const;
    QString dialogTitle() const { return m_dialogTitle; }

    void openDialog(const QString &title);
    void setProgress(double fraction);
    void closeDialog();

    // Back to the state at start (tests only).
    void reset();

signals:
    void countChanged();
    void progressChanged();

private:
    VelkUpdates();
    int m_count = 0;
    bool m_downloading = false;
    std::optional<double> m_progress;
    QString m_dialogTitle;
};

// The quiet check, once per run: installs an update an earlier run left ready, else downloads a new
// one to install when the window closes. `place` shows its notices while it is on screen.
TALVOR_APP_API QCoro::Task<> velkCheckForUpdates(QPointer<QQuickItem> place);
// This app's update, or none (always none where the installation does not update itself).
TALVOR_APP_API QCoro::Task<std::optional<VelkUpdate>> velkSelfUpdate(bool force = false);
// Other family apps' updates: none on the desktop, which updates only itself.
QCoro::Task<QList<VelkUpdate>> velkOtherUpdates();
// The explicit update with its progress dialog; true when it is being installed (the app then ends).
// A download of the same archive already under way is joined, not started again.
TALVOR_APP_API QCoro::Task<bool> runVelkUpdate(QPointer<QQuickItem> place, VelkUpdate update);
// The window's close request: a waiting download starts its apply script now.
TALVOR_APP_API QCoro::Task<> velkExitRequested();
