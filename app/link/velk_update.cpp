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
#include <QUrl>

using namespace std::chrono_literals;

const qint64 appBuild = TALVOR_APP_BUILD;

std::function<void()> velkEndApp = [] { QCoreApplication::exit(0); };

namespace {

const QString kReadyKey = QStringLiteral("velk.update.ready");
const QString kTriedKey = QStringLiteral("velk.update.tried");
const QString kRestartAction = QStringLiteral("velk-restart-now");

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
    std::optional<Waiting> exitHook;
    std::optional<Waiting> restartOffer;
};

RunState &run()
{
    static RunState state;
    return state;
}

bool onScreen(const QPointer<QQuickItem> &place) { return place && place->isVisible() && place->window(); }

qint64 integerOf(const QJsonValue &value) { return value.isDouble() ? toWhole(value) : 0; }

// Verifies the archive again, writes the apply script for this platform beside it and starts it
// detached. With `restart` the app then ends at once. False when nothing was started.
QCoro::Task<bool> applyUpdate(QString archive, qint64 build, QByteArray sha256, bool restart)
{
    const VelkArchiveCheck check = co_await velkVerifyArchive(archive, sha256);
    if (!check.ok) {
        velkLogUpdateFailure(archive, check.problem);
        QFile::remove(archive);
        Preferences::remove(kReadyKey);
        co_return false;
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
    if (!file.open(QIODevice::WriteOnly))
        co_return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(text) != text.size() || !file.commit())
        co_return false;
    Preferences::setInteger(kTriedKey, build);
    if (!startApplyScript(script))
        co_return false;
    if (restart)
        velkEndApp();
    co_return true;
}

// An update an earlier run downloaded: installed now unless this build was tried already.
QCoro::Task<bool> pendingUpdate(QPointer<QQuickItem> place)
{
    const QJsonObject ready =
        QJsonDocument::fromJson(Preferences::text(kReadyKey).value_or(QStringLiteral("{}")).toUtf8()).object();
    const qint64 build = integerOf(ready.value(u"build"));
    const QString path = ready.value(u"path").toString();
    const QByteArray sha256 = QByteArray::fromHex(ready.value(u"sha256").toString().toLatin1());
    if (build > appBuild && !path.isEmpty() && QFileInfo::exists(path)) {
        if (Preferences::integer(kTriedKey) == build)
            co_return false;
        if (onScreen(place))
            Notices::instance()->show(rt(QStringLiteral("Updating to the new version…")));
        co_await QCoro::sleepFor(1500ms);
        co_return co_await applyUpdate(path, build, sha256, true);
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
    const qint64 build = integerOf(block->value(u"build"));
    if (currentBuild >= build)
        return std::nullopt;
    const QJsonValue zipValue = block->value(u"zip");
    if (!zipValue.isString())
        return std::nullopt;
    const QUrl zip(zipValue.toString(), QUrl::StrictMode);
    if (!zip.isValid() || zip.scheme() != u"https" || zip.host().isEmpty())
        return std::nullopt;
    // The archive's name becomes a path on disk: a plain name of this app's archives only.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9._-]+\\.zip$"));
    const QString encodedPath = zip.path(QUrl::FullyEncoded);
    const QString fileName = encodedPath.mid(encodedPath.lastIndexOf(u'/') + 1);
    if (!fileName.startsWith(app.id + u'-') || !plainName.match(fileName).hasMatch())
        return std::nullopt;
    const qint64 size = integerOf(block->value(u"size"));
    if (size < 0)
        return std::nullopt;
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    const QString digestText = block->value(u"sha256").toString();
    const QByteArray signature = QByteArray::fromBase64(block->value(u"sig").toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!hex.match(digestText).hasMatch())
        return std::nullopt;
    const QByteArray sha256 = QByteArray::fromHex(digestText.toLatin1());
    if (!velkSignatureValid(sha256, signature))
        return std::nullopt;
    VelkUpdate update;
    update.app = app;
    update.build = build;
    update.size = size;
    update.zip = zip.toString(QUrl::FullyEncoded);
    update.install = install;
    update.sha256 = sha256;
    update.fileName = fileName;
    return update;
}

QString velkBuildDate(qint64 build)
{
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
    if (!app)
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
    if (co_await pendingUpdate(place))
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
    QJsonObject ready;
    ready.insert(QStringLiteral("build"), update->build);
    ready.insert(QStringLiteral("path"), archive);
    ready.insert(QStringLiteral("sha256"), QString::fromLatin1(update->sha256.toHex()));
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
    if (!update.isSelf())
        co_return false;
    VelkUpdates *updates = VelkUpdates::instance();
    updates->openDialog(update.app.emoji + u' ' + update.app.name);
    QString archive;
    try {
        archive = co_await velkDownload(update, [updates](double fraction) { updates->setProgress(fraction); });
    } catch (...) {
    }
    updates->closeDialog();
    if (!archive.isEmpty() && co_await applyUpdate(archive, update.build, update.sha256, true))
        co_return true;
    Notices::instance()->show(rt(QStringLiteral("Could not download — check your internet connection.")));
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
