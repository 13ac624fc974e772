#include "velk_update.h"

#include "data/money.h"

#include "platform/preferences.h"
#include "platform/script_launch.h"
#include "velk_apply_script.h"
#include "velk_link.h"
#include "velk_link_text.h"
#include "velk_registry.h"
#include "velk_update_download.h"
#include "velk_update_trust.h"
#include "widgets/notices.h"
#include "i18n/i18n.h"

#include <QCoroTimer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QUrl>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

using namespace std::chrono_literals;

#ifndef TALVOR_SELF_UPDATE
#define TALVOR_SELF_UPDATE 1
#endif

const qint64 appBuild = TALVOR_APP_BUILD;

std::function<void()> velkEndApp = [] { QCoreApplication::exit(0); };
std::function<bool(const QString &)> velkStartApplyScript = startApplyScript;

namespace {

const QString kReadyKey = QStringLiteral("velk.update.ready");
const QString kTriedKey = QStringLiteral("velk.update.tried");
const QString kRestartAction = QStringLiteral("velk-restart-now");

// Builds are minutes; an offer further ahead than this is no real release, and keeping builds this
// close to appBuild keeps every sum and product of them far from overflowing.
constexpr qint64 kBuildHorizon = qint64(5) * 366 * 24 * 60;
// The furthest build from the scale's start velkBuildDate turns into a date (about 1900 years of
// minutes either way), so its arithmetic cannot overflow.
constexpr qint64 kLastDatedBuild = qint64(1000000000);

// This build's platform as archives and release blocks name it (matches velkDesktopRelease).
QString desktopPlatform()
{
#ifdef Q_OS_WIN
    return QStringLiteral("windows");
#else
    return QStringLiteral("linux");
#endif
}

std::optional<VelkInstallation> &installationOverride()
{
    static std::optional<VelkInstallation> installation;
    return installation;
}

// What the quiet check left for the exit request and for "Restart now".
struct Waiting
{
    QString archive;
    qint64 build = 0;
    QByteArray sha256;
};

struct RunState
{
    bool started = false;
    // An apply is being checked or its script was started: a second one would race it over the
    // same folders.
    bool applying = false;
    std::optional<Waiting> exitHook;
    std::optional<Waiting> restartOffer;
};

RunState &run()
{
    static RunState state;
    return state;
}

bool onScreen(const QPointer<QQuickItem> &place) { return place && place->isVisible() && place->window(); }

// A JSON whole number; 0 for anything else (text, fractions, beyond 64 bits).
qint64 wholeOf(const QJsonValue &value) { return value.isDouble() ? value.toInteger(0) : 0; }

// Newer than `current` but within the horizon. Unsigned, so no difference can overflow.
bool newerWithinReach(qint64 build, qint64 current)
{
    return build > 0 && build > current && quint64(build) - quint64(current) <= quint64(kBuildHorizon);
}

bool writableFolder(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isDir() || !info.isWritable())
        return false;
#ifdef Q_OS_WIN
    // Without NTFS permission lookups Qt reports only the read-only flag: try it.
    QTemporaryFile probe(QDir(path).filePath(QStringLiteral(".velk-write-XXXXXX")));
    return probe.open();
#else
    // The superuser passes every access check; the mode bits still say whether the folder is meant
    // to be written.
    if (::geteuid() == 0)
        return info.permissions() & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther);
    return true;
#endif
}

// The signed part of a release block (or of what an earlier run kept): build, size, sha256 and sig,
// checked against the statement rebuilt for this app and platform. The archive's name follows from
// them. None unless the build is newer within reach, the size positive and the signature valid.
std::optional<VelkUpdate> signedRelease(const QString &appId, const QString &platform, qint64 currentBuild,
                                        const QJsonObject &block)
{
    const qint64 build = wholeOf(block.value(u"build"));
    if (!newerWithinReach(build, currentBuild))
        return std::nullopt;
    const qint64 size = wholeOf(block.value(u"size"));
    if (size <= 0)
        return std::nullopt;
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    const QString digestText = block.value(u"sha256").toString();
    if (!hex.match(digestText).hasMatch())
        return std::nullopt;
    // The name becomes a path on disk: a plain one only (the app id comes from the registry).
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9._-]+\\.zip$"));
    const QString fileName = appId + u'-' + QString::number(build) + u'-' + platform + QStringLiteral(".zip");
    if (!plainName.match(fileName).hasMatch() || fileName.startsWith(u'.'))
        return std::nullopt;
    VelkUpdate update;
    update.platform = platform;
    update.build = build;
    update.size = size;
    update.sha256 = QByteArray::fromHex(digestText.toLatin1());
    update.fileName = fileName;
    update.signature = QByteArray::fromBase64(block.value(u"sig").toString().toLatin1(),
                                              QByteArray::AbortOnBase64DecodingErrors);
    if (!velkReleaseSigned({appId, platform, build, fileName, size, update.sha256}, update.signature))
        return std::nullopt;
    return update;
}

enum class Applied { Started, Busy, NotChecked, Failed };

// Verifies the archive again, writes the apply script for this platform beside it and starts it
// detached. With `restart` the app then ends at once. Busy when another apply of this run came first.
QCoro::Task<Applied> applyUpdate(QString archive, qint64 build, QByteArray sha256, bool restart)
{
    if (run().applying)
        co_return Applied::Busy;
    if (!velkSelfUpdateAllowed())
        co_return Applied::Failed;
    run().applying = true;
    const VelkArchiveCheck check = co_await velkVerifyArchive(archive, sha256);
    if (!check.ok) {
        velkLogUpdateFailure(archive, check.problem);
        QFile::remove(archive);
        Preferences::remove(kReadyKey);
        run().applying = false;
        co_return Applied::NotChecked;
    }
    const VelkInstallation installation = velkInstallation();
    const QDir folder = QFileInfo(archive).absoluteDir();
    const QString work = folder.filePath(QStringLiteral("unpacked_shop"));
#ifdef Q_OS_WIN
    const QString script = folder.filePath(QStringLiteral("shop_apply.ps1"));
    const QByteArray text = "\xEF\xBB\xBF"
                            + velkApplyScript(QDir::toNativeSeparators(installation.dest),
                                              QDir::toNativeSeparators(installation.exe), installation.pid, restart,
                                              QDir::toNativeSeparators(work), QDir::toNativeSeparators(archive))
                                  .toUtf8();
#else
    const QString script = folder.filePath(QStringLiteral("shop_apply.sh"));
    const QByteArray text =
        velkApplyShellScript(installation.dest, installation.exe, installation.pid, restart, work, archive).toUtf8();
#endif
    QSaveFile file(script);
    bool written = file.open(QIODevice::WriteOnly);
    if (written) {
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        written = file.write(text) == text.size() && file.commit();
    }
    if (!written) {
        run().applying = false;
        co_return Applied::Failed;
    }
    Preferences::setInteger(kTriedKey, build);
    if (!velkStartApplyScript(script)) {
        run().applying = false;
        co_return Applied::Failed;
    }
    if (restart)
        velkEndApp();
    co_return Applied::Started;
}

// An update an earlier run downloaded: installed now unless this build was tried already. Only what
// was signed is kept; the archive's path follows from the update folder and the name rule.
QCoro::Task<bool> pendingUpdate(QPointer<QQuickItem> place)
{
    const QJsonObject ready =
        QJsonDocument::fromJson(Preferences::text(kReadyKey).value_or(QStringLiteral("{}")).toUtf8()).object();
    const std::optional<VelkUpdate> update =
        signedRelease(QStringLiteral("shop"), desktopPlatform(), appBuild, ready);
    QString path;
    if (update) {
        try {
            path = QDir(velkUpdateDir()).filePath(update->fileName);
        } catch (const VelkUpdateError &) {
        }
    }
    const QFileInfo archive(path);
    if (!path.isEmpty() && archive.isFile() && archive.size() == update->size) {
        if (Preferences::integer(kTriedKey) == update->build)
            co_return false;
        if (onScreen(place))
            Notices::instance()->show(rt(QStringLiteral("Updating to the new version…")));
        co_await QCoro::sleepFor(1500ms);
        co_return co_await applyUpdate(path, update->build, update->sha256, true) == Applied::Started;
    }
    Preferences::remove(kReadyKey);
    co_return false;
}

void restartNow(const QString &action)
{
    if (action != kRestartAction || !run().restartOffer)
        return;
    const Waiting waiting = *run().restartOffer;
    applyUpdate(waiting.archive, waiting.build, waiting.sha256, true);
}

} // namespace

std::optional<VelkUpdate> velkOffer(const VelkApp &app, qint64 currentBuild, const QStringList &abis, bool android,
                                    bool install)
{
    Q_UNUSED(abis);
    const std::optional<QJsonObject> &block = android ? app.android : velkDesktopRelease(app);
    if (!block)
        return std::nullopt;
    std::optional<VelkUpdate> update =
        signedRelease(app.id, android ? QStringLiteral("android") : desktopPlatform(), currentBuild, *block);
    if (!update)
        return std::nullopt;
    const QJsonValue zipValue = block->value(u"zip");
    if (!zipValue.isString())
        return std::nullopt;
    const QUrl zip(zipValue.toString(), QUrl::StrictMode);
    if (!zip.isValid() || zip.scheme() != u"https" || zip.host().isEmpty())
        return std::nullopt;
    // The URL names the very archive that was signed.
    const QString encodedPath = zip.path(QUrl::FullyEncoded);
    if (encodedPath.mid(encodedPath.lastIndexOf(u'/') + 1) != update->fileName)
        return std::nullopt;
    update->app = app;
    update->zip = zip.toString(QUrl::FullyEncoded);
    update->install = install;
    return update;
}

QString velkBuildDate(qint64 build)
{
    if (build < -kLastDatedBuild || build > kLastDatedBuild)
        return {};
    const QDateTime epoch(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    return epoch.addSecs((build + 330) * 60).date().toString(QStringLiteral("dd-MM-yyyy"));
}

VelkInstallation velkInstallation()
{
    if (installationOverride())
        return *installationOverride();
    const QString exe = QCoreApplication::applicationFilePath();
    return {exe, QFileInfo(exe).absolutePath(), QCoreApplication::applicationPid()};
}

void setVelkInstallation(std::optional<VelkInstallation> installation) { installationOverride() = installation; }

bool velkSelfUpdateAllowed()
{
    if (!TALVOR_SELF_UPDATE)
        return false;
    const QString dest = QDir(velkInstallation().dest).absolutePath();
    return writableFolder(dest) && writableFolder(QFileInfo(dest).absolutePath());
}

VelkUpdates::VelkUpdates()
{
    connect(LanguageNotifier::instance(), &LanguageNotifier::changed, this, &VelkUpdates::progressChanged);
    connect(Notices::instance(), &Notices::actionTriggered, this, &restartNow);
}

VelkUpdates *VelkUpdates::instance()
{
    static VelkUpdates *updates = new VelkUpdates;
    return updates;
}

VelkUpdates *VelkUpdates::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

void VelkUpdates::setCount(int count)
{
    if (count == m_count)
        return;
    m_count = count;
    emit countChanged();
}

QString VelkUpdates::progressText() const
{
    const QString text = rt(QStringLiteral("Downloading…"));
    if (!m_progress)
        return text;
    return text + QStringLiteral("  ") + QString::number(qRound(*m_progress * 100)) + u'%';
}

void VelkUpdates::openDialog(const QString &title)
{
    m_dialogTitle = title;
    m_progress.reset();
    m_downloading = true;
    emit progressChanged();
}

void VelkUpdates::setProgress(double fraction)
{
    m_progress = fraction;
    emit progressChanged();
}

void VelkUpdates::closeDialog()
{
    m_downloading = false;
    emit progressChanged();
}

void VelkUpdates::reset()
{
    run() = RunState{};
    m_downloading = false;
    m_progress.reset();
    setCount(0);
    emit progressChanged();
}

QCoro::Task<std::optional<VelkUpdate>> velkSelfUpdate(bool force)
{
    co_await ensureVelkRegistry();
    co_await refreshVelkRegistry(force);
    const std::optional<VelkApp> app = velkAppById(QStringLiteral("shop"));
    if (!app || !velkSelfUpdateAllowed())
        co_return std::nullopt;
    co_return velkOffer(*app, appBuild, velkDeviceAbis(), false);
}

QCoro::Task<QList<VelkUpdate>> velkOtherUpdates() { co_return QList<VelkUpdate>(); }

QCoro::Task<> velkCheckForUpdates(QPointer<QQuickItem> place)
{
    if (run().started)
        co_return;
    run().started = true;
    if (!onScreen(place))
        co_return;
    if (velkSelfUpdateAllowed() && co_await pendingUpdate(place))
        co_return;
    const std::optional<VelkUpdate> update = co_await velkSelfUpdate();
    const QList<VelkUpdate> others = co_await velkOtherUpdates();
    const auto otherCount = std::count_if(others.begin(), others.end(), [](const VelkUpdate &u) { return !u.install; });
    VelkUpdates::instance()->setCount(int(otherCount) + (update ? 1 : 0));
    if (!update || !onScreen(place))
        co_return;
    QString archive;
    try {
        archive = co_await velkDownload(*update);
    } catch (...) {
        co_return;
    }
    // What the signature covers, so the next run can check it again; the path follows from it.
    QJsonObject ready;
    ready.insert(QStringLiteral("build"), update->build);
    ready.insert(QStringLiteral("size"), update->size);
    ready.insert(QStringLiteral("sha256"), QString::fromLatin1(update->sha256.toHex()));
    ready.insert(QStringLiteral("sig"), QString::fromLatin1(update->signature.toBase64()));
    Preferences::setText(kReadyKey, QString::fromUtf8(QJsonDocument(ready).toJson(QJsonDocument::Compact)));
    const Waiting waiting{archive, update->build, update->sha256};
    run().exitHook = waiting;
    run().restartOffer = waiting;
    if (onScreen(place))
        Notices::instance()->show(rt(QStringLiteral("Update downloaded — it installs when you close the app.")),
                                  rt(QStringLiteral("Restart now")), kRestartAction, true);
}

QCoro::Task<bool> runVelkUpdate(QPointer<QQuickItem> place, VelkUpdate update)
{
    Q_UNUSED(place);
    if (!update.isSelf() || !velkSelfUpdateAllowed())
        co_return false;
    VelkUpdates *updates = VelkUpdates::instance();
    updates->openDialog(update.app.emoji + u' ' + update.app.name);
    const std::function<void(double)> onProgress = [updates](double fraction) { updates->setProgress(fraction); };
    QString archive;
    bool rejected = false;
    try {
        archive = co_await velkDownload(update, onProgress);
    } catch (const VelkArchiveRejected &) {
        rejected = true;
    } catch (...) {
    }
    updates->closeDialog();
    if (!archive.isEmpty()) {
        const Applied applied = co_await applyUpdate(archive, update.build, update.sha256, true);
        if (applied == Applied::Started || applied == Applied::Busy)
            co_return true;
        rejected = applied == Applied::NotChecked;
    }
    Notices::instance()->show(rejected ? rt(QStringLiteral("The update could not be checked. Try again later."))
                                       : rt(QStringLiteral("Could not download — check your internet connection.")));
    co_return false;
}

QCoro::Task<> velkExitRequested()
{
    if (!run().exitHook)
        co_return;
    const Waiting waiting = *run().exitHook;
    run().exitHook.reset();
    co_await applyUpdate(waiting.archive, waiting.build, waiting.sha256, false);
}
