#include "velk_update_download.h"

#include "api/api.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <coroutine>
#include <filesystem>
#include <memory>
#include <utility>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace {

constexpr qint64 kReadAhead = 512 * 1024;

VelkDownloadLimits &limits()
{
    static VelkDownloadLimits value;
    return value;
}

// One signal for whatever a reply does next: headers, data or its end.
class ReplyWaker : public QObject
{
    Q_OBJECT
public:
    explicit ReplyWaker(QNetworkReply *reply)
    {
        connect(reply, &QNetworkReply::metaDataChanged, this, &ReplyWaker::woke);
        connect(reply, &QIODevice::readyRead, this, &ReplyWaker::woke);
        connect(reply, &QNetworkReply::finished, this, &ReplyWaker::woke);
    }
signals:
    void woke();
};

// Resumes the download on the waker's next signal or once `limit` has passed, whichever comes first;
// yields true when woken. (A plain qCoro() wait with a limit is posted: a second signal before it is
// delivered would resume a wait that is already over.)
class WakeOrTimeout
{
public:
    WakeOrTimeout(ReplyWaker *waker, std::chrono::milliseconds limit) : m_state(std::make_shared<State>())
    {
        m_state->waker = waker;
        m_state->timer = new QTimer;
        m_state->timer->setSingleShot(true);
        m_state->timer->setInterval(limit);
    }
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        m_state->handle = handle;
        const std::weak_ptr<State> weak = m_state;
        m_state->connection = QObject::connect(
            m_state->waker, &ReplyWaker::woke, m_state->waker,
            [weak] {
                if (auto state = weak.lock())
                    finish(state, true);
            },
            Qt::QueuedConnection);
        QObject::connect(m_state->timer, &QTimer::timeout, [weak] {
            if (auto state = weak.lock())
                finish(state, false);
        });
        m_state->timer->start();
    }
    bool await_resume() const { return m_state->woke; }

private:
    struct State
    {
        ReplyWaker *waker = nullptr;
        QTimer *timer = nullptr;
        QMetaObject::Connection connection;
        std::coroutine_handle<> handle;
        bool done = false;
        bool woke = false;
        ~State()
        {
            QObject::disconnect(connection);
            timer->stop();
            timer->deleteLater();
        }
    };
    static void finish(const std::shared_ptr<State> &state, bool woke)
    {
        if (state->done)
            return;
        state->done = true;
        state->woke = woke;
        QObject::disconnect(state->connection);
        state->timer->stop();
        state->handle.resume();
    }
    std::shared_ptr<State> m_state;
};

// One download of an archive under way, shared by every caller that asks for the same archive.
struct InFlight
{
    QByteArray sha256;
    QList<std::function<void(double)>> listeners;
    bool done = false;
    QString archive;
    std::exception_ptr error;
    QList<std::coroutine_handle<>> waiters;
};

// By archive name: two downloads of one name would write one ".part".
QHash<QString, std::shared_ptr<InFlight>> &inFlight()
{
    static QHash<QString, std::shared_ptr<InFlight>> downloads;
    return downloads;
}

// Resumes once the shared download has ended (from the event loop, never inside the one that ended).
class Ended
{
public:
    explicit Ended(std::shared_ptr<InFlight> download) : m_download(std::move(download)) {}
    bool await_ready() const noexcept { return m_download->done; }
    void await_suspend(std::coroutine_handle<> handle) { m_download->waiters.append(handle); }
    void await_resume() const noexcept {}

private:
    std::shared_ptr<InFlight> m_download;
};

// Old archives, their ".part" and ".log" files go; this download's own archive and ".part" stay, and
// so do those of other downloads under way.
void clean(const QDir &folder, const QString &prefix, const QString &name)
{
    const QString part = name + QStringLiteral(".part");
    for (const QFileInfo &file : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString fileName = file.fileName();
        const QString archiveName = fileName.endsWith(u".part") ? fileName.chopped(5) : fileName;
        if (fileName.startsWith(prefix) && fileName != name && fileName != part && !fileName.endsWith(u".ps1")
            && !inFlight().contains(archiveName))
            QFile::remove(file.absoluteFilePath());
    }
}

// Whatever way the download ends, its reply goes with it (unless the client took it already).
struct ReplyGuard
{
    QPointer<QNetworkReply> reply;
    ~ReplyGuard()
    {
        if (reply) {
            reply->abort();
            reply->deleteLater();
        }
    }
};

} // namespace

void setVelkDownloadLimits(VelkDownloadLimits value) { limits() = value; }

QString velkUpdateDir()
{
#ifdef Q_OS_WIN
    const QString path = QDir(QDir::tempPath()).filePath(QStringLiteral("velk_updates"));
    if (!QDir().mkpath(path))
        throw VelkUpdateError("cannot create the update folder");
    return path;
#else
    // Not the shared /tmp: nobody else may put an archive or a script where this app runs one.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        throw VelkUpdateError("no cache folder");
    const QString path = QDir(cache).filePath(QStringLiteral("TALVOR/velk_updates"));
    if (!QDir().mkpath(path))
        throw VelkUpdateError("cannot create the update folder");
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isDir() || info.ownerId() != uint(::geteuid()))
        throw VelkUpdateError("the update folder belongs to somebody else");
    if (!QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        throw VelkUpdateError("cannot make the update folder private");
    return path;
#endif
}

void velkLogUpdateFailure(const QString &archive, const QString &problem)
{
    QFile log(archive + QStringLiteral(".log"));
    if (log.open(QIODevice::Append | QIODevice::Text))
        log.write((QDateTime::currentDateTime().toString(Qt::ISODate) + u' ' + problem + u'\n').toUtf8());
}

QCoro::Task<VelkArchiveCheck> velkVerifyArchive(QString path, QByteArray sha256)
{
    co_return co_await QtConcurrent::run(velkCheckArchive, path, sha256);
}

namespace {

QCoro::Task<QString> download(VelkUpdate update, std::function<void(double)> onProgress)
{
    if (update.size <= 0)
        throw VelkUpdateError("no size announced");
    const QDir folder(velkUpdateDir());
    const QString archive = folder.filePath(update.fileName);
    const QString part = archive + QStringLiteral(".part");
    clean(folder, update.app.id + u'-', update.fileName);

    const QFileInfo existing(archive);
    if (existing.exists() && update.size == existing.size()) {
        const VelkArchiveCheck check = co_await velkVerifyArchive(archive, update.sha256);
        if (check.ok)
            co_return archive;
        QFile::remove(archive);
    }

    // A ".part" left by a broken download carries on where it stopped; the digest check at the end
    // catches one that does not belong to this archive.
    qint64 offset = QFileInfo(part).size();
    if (offset >= update.size)
        offset = 0;

    Api *api = Api::instance();
    if (!api)
        throw VelkUpdateError("no network client");
    QNetworkRequest request{QUrl(update.zip)};
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    if (offset > 0)
        request.setRawHeader("Range", "bytes=" + QByteArray::number(offset) + '-');
    QNetworkReply *reply = api->client()->get(request);
    // An archive is tens of megabytes: the client reads ahead no more than this from the network, so
    // the download holds little in memory and reports its progress as it goes, however fast it comes.
    reply->setReadBufferSize(kReadAhead);
    const ReplyGuard guard{reply};
    const QPointer<QNetworkReply> &alive = guard.reply;
    ReplyWaker waker(reply);

    // The answer's status line, within the response limit.
    int status = 0;
    while (status == 0 && !reply->isFinished()) {
        const bool woke = co_await WakeOrTimeout(&waker, limits().response);
        if (!alive)
            throw VelkUpdateError("the download was cancelled");
        if (!woke)
            throw VelkUpdateError("no answer within the time limit");
        status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }
    status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 0)
        throw VelkUpdateError(("network error: " + reply->errorString()).toStdString());
    if (status == 200) {
        offset = 0;
    } else if (status != 206 || offset == 0
               || !reply->rawHeader("Content-Range").startsWith("bytes " + QByteArray::number(offset) + '-')) {
        throw VelkUpdateError("HTTP " + std::to_string(status));
    }

    // Nothing past the signed size is ever written.
    const auto tooLarge = [&part] {
        QFile::remove(part);
        return VelkArchiveRejected("the download is larger than announced");
    };
    bool lengthKnown = false;
    const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&lengthKnown);
    if (lengthKnown && length > update.size - offset)
        throw tooLarge();

    QFile file(part);
    if (!file.open(offset > 0 ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate))
        throw VelkUpdateError("cannot write " + part.toStdString());
    qint64 received = offset;
    while (true) {
        const QByteArray piece = reply->readAll();
        if (piece.size() > update.size - received) {
            file.close();
            throw tooLarge();
        }
        if (!piece.isEmpty()) {
            if (file.write(piece) != piece.size())
                throw VelkUpdateError("cannot write " + part.toStdString());
            received += piece.size();
            if (onProgress)
                onProgress(double(received) / double(update.size));
        }
        if (reply->isFinished() && reply->bytesAvailable() == 0)
            break;
        const bool woke = co_await WakeOrTimeout(&waker, limits().stall);
        if (!alive)
            throw VelkUpdateError("the download was cancelled");
        if (!woke)
            throw VelkUpdateError("no data within the time limit");
    }
    if (reply->error() != QNetworkReply::NoError)
        throw VelkUpdateError(("network error: " + reply->errorString()).toStdString());
    if (!file.flush())
        throw VelkUpdateError("cannot write " + part.toStdString());
    file.close();
    if (received != update.size)
        throw VelkUpdateError("incomplete download");

    const VelkArchiveCheck check = co_await velkVerifyArchive(part, update.sha256);
    if (!check.ok) {
        QFile::remove(part);
        velkLogUpdateFailure(archive, check.problem);
        throw VelkArchiveRejected(check.problem.toStdString());
    }
    // Replaced in one step, so a process ended here leaves the old archive or the new one. Where the
    // system cannot replace in place, the old one goes first.
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(part.toStdU16String()),
                            std::filesystem::path(archive.toStdU16String()), error);
    if (error) {
        QFile::remove(archive);
        if (!QFile::rename(part, archive))
            throw VelkUpdateError("cannot rename " + part.toStdString());
    }
    co_return archive;
}

} // namespace

QCoro::Task<QString> velkDownload(VelkUpdate update, std::function<void(double)> onProgress)
{
    // A download of this archive under way is joined; one of another digest is waited out first.
    for (;;) {
        const std::shared_ptr<InFlight> running = inFlight().value(update.fileName);
        if (!running)
            break;
        const bool same = running->sha256 == update.sha256;
        if (same && onProgress)
            running->listeners.append(onProgress);
        // A named awaiter: g++ 12 may destroy a temporary one twice across the suspension.
        Ended ended(running);
        co_await ended;
        if (!same)
            continue;
        if (running->error)
            std::rethrow_exception(running->error);
        // A copy: QCoro moves from a non-const lvalue that is co_returned.
        co_return QString(running->archive);
    }

    const auto shared = std::make_shared<InFlight>();
    shared->sha256 = update.sha256;
    if (onProgress)
        shared->listeners.append(onProgress);
    inFlight().insert(update.fileName, shared);
    const std::function<void(double)> toListeners = [weak = std::weak_ptr<InFlight>(shared)](double fraction) {
        if (const auto running = weak.lock())
            for (const auto &listener : QList(running->listeners))
                listener(fraction);
    };
    try {
        shared->archive = co_await download(update, toListeners);
    } catch (...) {
        shared->error = std::current_exception();
    }
    shared->done = true;
    inFlight().remove(update.fileName);
    for (const std::coroutine_handle<> waiter : std::exchange(shared->waiters, {}))
        QTimer::singleShot(0, [waiter] { waiter.resume(); });
    if (shared->error)
        std::rethrow_exception(shared->error);
    co_return QString(shared->archive);
}

#include "velk_update_download.moc"
