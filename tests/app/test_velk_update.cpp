// Self-update: which offers are made, release dates, the apply scripts, the download with its checks,
// the update folder, what an earlier run left ready, one download and one apply for every caller,
// and installations that do not update themselves.
#include "await_task.h"
#include "api/api.h"
#include "link/velk_apply_script.h"
#include "link/velk_archive.h"
#include "link/velk_content.h"
#include "link/velk_registry.h"
#include "link/velk_update.h"
#include "link/velk_update_download.h"
#include "link/velk_update_trust.h"
#include "platform/preferences.h"
#include "platform/script_launch.h"
#include "widgets/notices.h"
#include "shop_world.h"
#include "zip_writer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <sodium.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Serves both as the member of a registry entry that holds the release block and as the platform
// part of the archive's name. The two have to agree for an offer to be made.
const char *kDesktopKey =
#ifdef Q_OS_WIN
    "windows";
#else
    "linux";
#endif
const char *kOtherDesktopKey =
#ifdef Q_OS_WIN
    "linux";
#else
    "windows";
#endif

// For build 491562 on Linux this gives "shop-491562-linux.zip". The name carries build and
// platform, so an archive can be found again from the build alone.
QString archiveName(qint64 build, const QString &platform = kDesktopKey)
{
    return QStringLiteral("shop-%1-%2.zip").arg(build).arg(platform);
}
// An https address, as offers require one. LocalDownloads sends requests for this host to the
// local server, so nothing leaves the machine.
QString archiveUrl(qint64 build, const QString &platform = kDesktopKey)
{
    return "https://updates.example/d/" + archiveName(build, platform);
}

// The raw 32 bytes. Registry members and the signed statement need the hex form, so their callers
// add toHex(); VelkUpdate takes the raw bytes.
QByteArray sha256(const QByteArray &data) { return QCryptographicHash::hash(data, QCryptographicHash::Sha256); }

// Serves one archive over plain HTTP the way a download server would, or fails as told.
class ArchiveServer : public QTcpServer
{
public:
    // Hold: answers only on release(). Endless: no length, and the body never ends (up to 16 MiB).
    enum class Mode { Serve, Missing, Stall, Silent, Hold, Endless };
    QByteArray body;
    Mode mode = Mode::Serve;
    // How many bytes of the body go out in Stall mode. The head still announces the full length,
    // so the client keeps waiting for the rest.
    qsizetype stallAt = 0;
    QList<QByteArray> ranges; // the Range header of each request ("" when none)

    // Port 0 lets the system pick a free port. It is known once the constructor has run, so url()
    // and the client's port can be taken from then on.
    ArchiveServer() { listen(QHostAddress::LocalHost, 0); }
    QString url(const QString &name) const { return QStringLiteral("http://127.0.0.1:%1/d/%2").arg(serverPort()).arg(name); }
    void release()
    {
        // The mode changes first because respond() reads it; left at Hold, each request would go
        // straight back into the list. The list is emptied before the loop for the same reason:
        // nothing may alter it while it is being walked.
        mode = Mode::Serve;
        for (const auto &[socket, range] : std::exchange(m_held, {}))
            if (socket)
                respond(socket, range);
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
        // A request may arrive in several pieces. The buffer is shared with the handler and
        // gathers them until the blank line that ends the headers.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            QByteArray range;
            // Splitting at the line feed leaves a carriage return on the line, which trimmed()
            // removes. Header names are compared in lower case, since HTTP does not care about
            // their case.
            for (const QByteArray &line : buffer->left(end).split('\n'))
                if (line.toLower().startsWith("range:"))
                    range = line.mid(6).trimmed();
            buffer->clear();
            // Recorded before the answer and in every mode, so the list also counts requests that
            // are held, ignored or refused. Cases use its size as the number of requests made.
            ranges.append(range);
            respond(socket, range);
        });
    }

private:
    void respond(QTcpSocket *socket, const QByteArray &range)
    {
        const auto head = [](int status, qsizetype length, const QByteArray &extra = {}) {
            return "HTTP/1.1 " + QByteArray::number(status) + (status == 206 ? " Partial Content" : " OK")
                   + "\r\nContent-Type: application/zip\r\nContent-Length: " + QByteArray::number(length)
                   + "\r\nConnection: close\r\n" + extra + "\r\n";
        };
        switch (mode) {
        // The connection stays open and no byte is sent, which leaves the client's own time limit
        // as the thing that ends the wait.
        case Mode::Silent:
            return;
        case Mode::Hold:
            m_held.append({socket, range});
            return;
        case Mode::Endless: {
            // Without a Content-Length the body ends when the connection closes, so the client
            // cannot learn the size in advance and has to count what arrives.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nConnection: close\r\n\r\n" + body);
            auto *timer = new QTimer(socket);
            connect(timer, &QTimer::timeout, socket, [socket, sent = qsizetype(0)]() mutable {
                // Stops when the client has hung up or when more than 16 MiB were queued, so a
                // client that never gives up still lets the test end.
                if (socket->state() != QAbstractSocket::ConnectedState || sent > 16 * 1024 * 1024) {
                    socket->disconnectFromHost();
                    return;
                }
                // Writes more only while less than 1 MiB is waiting to go out. A slow reader would
                // otherwise make the socket's buffer grow with each tick.
                if (socket->bytesToWrite() < 1024 * 1024)
                    sent += socket->write(QByteArray(64 * 1024, 'x'));
            });
            timer->start(1);
            return;
        }
        case Mode::Missing:
            socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found");
            socket->disconnectFromHost();
            return;
        case Mode::Stall:
            // The socket is left open after the partial body. Closing it would look like a broken
            // connection instead of a stall.
            socket->write(head(200, body.size()) + body.left(stallAt));
            return;
        case Mode::Serve:
            break;
        }
        // Reads the start of an open range: in "bytes=1000-" the dash is at index 10, so four
        // characters from index 6 give 1000. No Range header gives 0 and the whole body.
        const qsizetype from = range.startsWith("bytes=") ? range.mid(6, range.indexOf('-') - 6).toLongLong() : 0;
        // For a body of 1500 bytes and a start at 1000, the answer is 206 with length 500 and
        // "bytes 1000-1499/1500". A start at or past the end gets the full body with status 200.
        if (from > 0 && from < body.size())
            socket->write(head(206, body.size() - from,
                               "Content-Range: bytes " + QByteArray::number(from) + '-' + QByteArray::number(body.size() - 1)
                                   + '/' + QByteArray::number(body.size()) + "\r\n")
                          + body.mid(from));
        else
            socket->write(head(200, body.size()) + body);
        // disconnectFromHost() closes after the waiting bytes are written, so the response is not
        // cut short.
        socket->disconnectFromHost();
    }

    // Guarded pointers, because a client may go away while its request is held; release() passes
    // over those that became null.
    QList<QPair<QPointer<QTcpSocket>, QByteArray>> m_held;
};

// The user's folders of one case: update folder, profile and app data start empty.
struct Folders
{
    QTemporaryDir dir;
    Folders()
    {
        // The constructor points these at the temporary folder, so a Folders has to exist before
        // the code under test looks up a path. Otherwise that code would find the user's real
        // folders.
        qputenv("XDG_CACHE_HOME", dir.filePath("cache").toUtf8());
        qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8());
    }
};

QByteArray installationZip(const QByteArray &marker = "new build")
{
    // One top folder with the files inside, the layout the apply scripts expect: they copy that
    // folder's contents over the installation. The marker ends up in VERSION and shows which
    // archive was installed.
    return makeZip({{"shop-491562/", {}}, {"shop-491562/VERSION", marker}, {"shop-491562/data/app.txt", "app"}});
}

// The id of a process that has already ended, so an apply script told to wait for the app finds
// nothing to wait for. The id is read before waitForFinished(), because QProcess reports 0 once
// the process is gone.
qint64 finishedPid()
{
    QProcess process;
    process.start("true", {});
    process.waitForStarted();
    const qint64 pid = process.processId();
    process.waitForFinished();
    return pid;
}

QByteArray registryWith(const QJsonObject &release)
{
    QJsonObject shop{{"id", "shop"}, {"name", "TALVOR Shop"}, {"emoji", "*"}, {"section", "general"}};
    shop.insert(kDesktopKey, release);
    // The registry refuses a document with one app, so a second entry has to be there for the
    // release to be read at all.
    const QJsonObject other{{"id", "kundli"}, {"name", "TALVOR Kundli"}, {"emoji", "*"}, {"section", "occult"}};
    return QJsonDocument(QJsonObject{{"apps", QJsonArray{shop, other}}}).toJson();
}

// The app's network client, except that the registry's https archive addresses reach the local
// archive server over plain HTTP.
class LocalDownloads : public QNetworkAccessManager
{
public:
    // To be set from the archive server's port before the first download.
    quint16 port = 0;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *data) override
    {
        // The incoming request is const, so a copy gets the new address. The caller still deals in
        // the https address and its https rule stays in force; requests to other hosts pass
        // through unchanged.
        QNetworkRequest local(request);
        if (request.url().host() == u"updates.example") {
            QUrl url = request.url();
            url.setScheme("http");
            url.setHost("127.0.0.1");
            url.setPort(port);
            local.setUrl(url);
        }
        return QNetworkAccessManager::createRequest(op, local, data);
    }
};

// A run that finds an update in the registry and downloads it from the archive server; apply scripts
// and the app's end are counted, not carried out. The stand-in installation is writable.
struct UpdateRun
{
    // Members are built in this order. The folders come first so that the rest starts with
    // redirected paths, and the client and the world exist before the Api that is given both.
    Folders folders;
    ShopWorld world;
    ArchiveServer archives;
    LocalDownloads client;
    Api api{&client, world.server.base()};
    QTemporaryDir install;
    int scripts = 0;
    int ended = 0;

    UpdateRun()
    {
        client.port = archives.serverPort();
        Api::setInstance(&api);
        setVelkInstallation(VelkInstallation{install.filePath("quembo"), install.path(), finishedPid()});
        // Counts the call and reports success, since the count is above zero after the increment.
        // This hook and the next capture this object, so the destructor must replace them before
        // it goes.
        velkStartApplyScript = [this](const QString &) { return ++scripts > 0; };
        velkEndApp = [this] { ++ended; };
    }
    ~UpdateRun()
    {
        velkStartApplyScript = startApplyScript;
        velkEndApp = [] { QCoreApplication::exit(0); };
        setVelkInstallation(std::nullopt);
        // A case may have made the folder read-only. The owner needs write permission again before
        // QTemporaryDir can delete what is inside.
        QFile::setPermissions(install.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        Api::setInstance(nullptr);
    }
    void offer(const QJsonObject &release) { world.server.on("GET", "/static/velk-apps.json", {200, registryWith(release)}); }
};

} // namespace

class TestVelkUpdate : public QObject
{
    Q_OBJECT

    unsigned char m_pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char m_sk[crypto_sign_SECRETKEYBYTES];

    // Signs with the test's own key unless another secret key is passed, and returns the detached
    // signature in base64, the form used in a release block.
    QString sign(const QByteArray &message, const unsigned char *sk = nullptr) const
    {
        unsigned char sig[crypto_sign_BYTES];
        crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char *>(message.constData()),
                             quint64(message.size()), sk ? sk : m_sk);
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(sig), sizeof sig).toBase64());
    }

    // The release statement, written out here so that the app's form is checked against it.
    static QByteArray statement(qint64 build, const QString &platform, qint64 size, const QByteArray &digest)
    {
        // The order of the fields, the line feeds and the lower-case hex digest are all part of
        // the signed bytes. One different character makes a signature over this text fail in the
        // app.
        return "talvor-update-v1\napp=shop\nplatform=" + platform.toUtf8() + "\nbuild=" + QByteArray::number(build)
               + "\nfile=" + archiveName(build, platform).toUtf8() + "\nsize=" + QByteArray::number(size)
               + "\nsha256=" + digest.toHex() + '\n';
    }

    // A release block as the server publishes it, signed with the test key.
    QJsonObject block(const QByteArray &archive, qint64 build = appBuild + 1, const QString &platform = kDesktopKey) const
    {
        // The signature covers build, platform, file name, size and digest. The address
        // contributes its file name alone, which is why a query behind the name leaves a block
        // valid.
        return {{"build", build}, {"zip", archiveUrl(build, platform)}, {"size", archive.size()},
                {"sha256", QString::fromLatin1(sha256(archive).toHex())},
                {"sig", sign(statement(build, platform, archive.size(), sha256(archive)))}};
    }

    // What the quiet check keeps for the next run.
    QJsonObject readyOf(const QByteArray &archive, qint64 build) const
    {
        // No address is kept: the next run works out the archive's path from the build. The other
        // members are what it needs to check the signature again.
        QJsonObject ready = block(archive, build);
        ready.remove("zip");
        return ready;
    }

    // Fills in an update by hand and so goes around velkOffer(). Download cases can then use plain
    // http addresses and sizes that do not fit the archive.
    VelkUpdate updateFor(const QByteArray &archive, const QString &url, qint64 size) const
    {
        VelkUpdate update;
        update.app = velkBuiltInApps().first();
        update.platform = kDesktopKey;
        update.build = appBuild + 1;
        update.size = size;
        update.zip = url;
        update.sha256 = sha256(archive);
        update.fileName = url.section('/', -1);
        return update;
    }

private slots:
    void initTestCase()
    {
        // libsodium has to be initialised before it makes keys. The public half then becomes the
        // key the app accepts, which is what lets blocks signed in this class pass.
        QVERIFY(sodium_init() >= 0);
        crypto_sign_keypair(m_pk, m_sk);
        setVelkUpdateKey(QByteArray(reinterpret_cast<const char *>(m_pk), sizeof m_pk));
        // Two seconds are ample for a local server and keep a hanging case short.
        // failedDownloads() lowers the limits further and sets these again.
        setVelkDownloadLimits({2000ms, 2000ms});
    }
    void init()
    {
        // These hold the fetched registry and the state of downloads. Without the reset, a row
        // would start with the offers and results of the one before.
        VelkRegistry::instance()->reset();
        VelkContent::instance()->reset();
        VelkUpdates::instance()->reset();
    }

    // Each row changes a correctly signed block the way someone without the key could.
    void offers_data()
    {
        QTest::addColumn<QJsonObject>("release");
        QTest::addColumn<bool>("offered");
        // A second, equally valid key pair that the app has not been told to accept.
        unsigned char otherPk[crypto_sign_PUBLICKEYBYTES], otherSk[crypto_sign_SECRETKEYBYTES];
        crypto_sign_keypair(otherPk, otherSk);
        const QByteArray archive = installationZip();
        const qint64 next = appBuild + 1;
        const QJsonObject good = block(archive);
        // Changes members of the good block and leaves its signature as it was. An undefined value
        // removes the member, so one helper covers both altered and absent fields.
        const auto with = [&good](std::initializer_list<QPair<QString, QJsonValue>> changes) {
            QJsonObject release = good;
            for (const auto &[member, value] : changes) {
                if (value.isUndefined())
                    release.remove(member);
                else
                    release.insert(member, value);
            }
            return release;
        };
        QTest::newRow("signed block") << good << true;
        QTest::newRow("query after name") << with({{"zip", archiveUrl(next) + "?x=1"}}) << true;

        // Build and file name agree with each other here, so the mismatch lies with the signature,
        // which was made for appBuild + 1.
        QTest::newRow("build raised") << with({{"build", appBuild + 5}, {"zip", archiveUrl(appBuild + 5)}}) << false;
        QTest::newRow("old archive under a new build")
            << with({{"build", appBuild + 999}, {"zip", archiveUrl(appBuild + 999)}}) << false;
        QTest::newRow("build as a fraction") << with({{"build", double(next) + 0.5}}) << false;
        QTest::newRow("build absent") << with({{"build", QJsonValue::Undefined}}) << false;
        // This block is signed correctly throughout. It is refused because its build is not above
        // the running one.
        QTest::newRow("same build, signed") << block(archive, appBuild) << false;
        QTest::newRow("build 1e18, signed") << block(archive, qint64(1000000000000000000)) << false;
        // Builds count minutes, so this is 6 x 366 x 24 x 60 = 3162240 minutes, about six years
        // ahead. A correct signature does not make such a build acceptable.
        QTest::newRow("build years ahead, signed") << block(archive, appBuild + qint64(6) * 366 * 24 * 60) << false;
        QTest::newRow("other platform's block") << block(archive, next, kOtherDesktopKey) << false;
        // The address now carries this desktop's file name, but the signed statement still names
        // the other platform, so the signature does not fit.
        QJsonObject moved = block(archive, next, kOtherDesktopKey);
        moved.insert("zip", archiveUrl(next));
        QTest::newRow("other platform's block, renamed") << moved << false;
        QTest::newRow("file renamed") << with({{"zip", "https://updates.example/d/shop-491600-linux.zip"}}) << false;
        QTest::newRow("file not the last segment") << with({{"zip", archiveUrl(next) + "/x"}}) << false;
        QTest::newRow("size changed") << with({{"size", archive.size() + 1}}) << false;
        QTest::newRow("size absent") << with({{"size", QJsonValue::Undefined}}) << false;
        QTest::newRow("size 0") << with({{"size", 0}}) << false;
        QTest::newRow("negative size") << with({{"size", -1}}) << false;

        QTest::newRow("zip empty") << with({{"zip", ""}}) << false;
        QTest::newRow("zip not text") << with({{"zip", 5}}) << false;
        QTest::newRow("zip over http") << with({{"zip", "http://updates.example/d/" + archiveName(next)}}) << false;
        // Decoded, %2F would be a slash and the archive name would look like the last segment. The
        // encoded form must not count as one.
        QTest::newRow("encoded slash") << with({{"zip", "https://h.example/d/x%2F" + archiveName(next)}}) << false;
        QTest::newRow("no digest") << with({{"sha256", QJsonValue::Undefined}}) << false;
        // The right length for a SHA-256 in hex, but "g" is not a hex digit, so a check of the
        // length alone would let it through.
        QTest::newRow("digest not hex") << with({{"sha256", QString(64, 'g')}}) << false;
        QTest::newRow("digest of another archive") << with({{"sha256", QString::fromLatin1(sha256("other").toHex())}})
                                                   << false;
        QTest::newRow("no signature") << with({{"sig", QJsonValue::Undefined}}) << false;
        // A true signature by the right key over another message. The digest alone says nothing
        // about build or platform, so it must not pass for a signed statement.
        QTest::newRow("signature of the digest alone") << with({{"sig", sign(sha256(archive))}}) << false;
        QTest::newRow("signature by another key")
            << with({{"sig", sign(statement(next, kDesktopKey, archive.size(), sha256(archive)), otherSk)}}) << false;
        QTest::newRow("signature not base64") << with({{"sig", "!!!"}}) << false;
    }
    void offers()
    {
        QFETCH(QJsonObject, release);
        QFETCH(bool, offered);
        // Built a second time and compared with the digest from the data function, so
        // installationZip() has to give the same bytes for the same marker.
        const QByteArray archive = installationZip();
        QJsonObject entry{{"id", "shop"}, {"name", "TALVOR Shop"}};
        entry.insert(kDesktopKey, release);
        const std::optional<VelkUpdate> update = velkOffer(*VelkApp::fromJson(entry), appBuild, {}, false);
        QCOMPARE(update.has_value(), offered);
        if (offered) {
            QCOMPARE(update->build, appBuild + 1);
            QCOMPARE(update->size, archive.size());
            QCOMPARE(update->fileName, archiveName(appBuild + 1));
            QCOMPARE(update->sha256, sha256(archive));
            QVERIFY(update->isSelf() && !update->install);
        }
        // Another platform's block is never this desktop's offer.
        QJsonObject android{{"id", "shop"}, {"android", release}};
        QVERIFY(!velkOffer(*VelkApp::fromJson(android), appBuild, {}, false));
    }

    void noTrustedKeyNoOffer()
    {
        const QByteArray archive = installationZip();
        QJsonObject entry{{"id", "shop"}};
        entry.insert(kDesktopKey, block(archive));
        // With no key the check has nothing to compare with, and even a correctly signed block
        // must be refused.
        setVelkUpdateKey({});
        // The result is stored and the key put back before the check. A failing QVERIFY returns at
        // once and would leave the cases that follow without a key.
        const bool offered = velkOffer(*VelkApp::fromJson(entry), appBuild, {}, false).has_value();
        setVelkUpdateKey(QByteArray(reinterpret_cast<const char *>(m_pk), sizeof m_pk));
        QVERIFY(!offered);
    }

    void buildDates_data()
    {
        QTest::addColumn<qint64>("build");
        QTest::addColumn<QString>("date");
        QTest::newRow("start of the scale") << qint64(0) << "01-01-2026";
        // 491561 minutes are 341 whole days and 521 minutes. Counting 341 days on from 1 January
        // leads to 8 December, and the five and a half hours added for India do not reach the next
        // day.
        QTest::newRow("this release") << qint64(491561) << "08-12-2026";
        QTest::newRow("500000") << qint64(500000) << "14-12-2026";
        // 1109 minutes are 18:29 UTC, which is 23:59 in India. One minute more, in the next row,
        // is midnight there and so the next date.
        QTest::newRow("18:29 UTC is still the 1st in India") << qint64(1109) << "01-01-2026";
        QTest::newRow("18:30 UTC is the 2nd in India") << qint64(1110) << "02-01-2026";
        // A build too far out to be a date gives an empty text in both directions.
        QTest::newRow("far before the scale") << qint64(-1000000000000000000) << "";
        QTest::newRow("far beyond the scale") << qint64(1000000000000000000) << "";
    }
    void buildDates()
    {
        QFETCH(qint64, build);
        QFETCH(QString, date);
        QCOMPARE(velkBuildDate(build), date);
    }

    void powerShellScriptByteForByte()
    {
        // The apostrophe in the user's name would end a single-quoted PowerShell string, so each
        // one has to be doubled in the script.
        const QString dest = QString::fromUtf8("C:\\Users\\O'Brien\\AppData\\Local\\TALVOR Shop");
        const QString exe = dest + "\\quembo.exe";
        const QString zip = QString::fromUtf8("C:\\Users\\O'Brien\\AppData\\Local\\Temp\\velk_updates\\shop-491562.zip");
        const QString work = QString::fromUtf8("C:\\Users\\O'Brien\\AppData\\Local\\Temp\\velk_updates\\unpacked_shop");
        // The paths are quoted once, in the assignments, and used as variables after that.
        // robocopy reports success with codes below 8 too, hence the comparison with 8. A failure
        // inside the try block is written to the log beside the archive.
        const QString expected = QString::fromUtf8(
            "$zip = 'C:\\Users\\O''Brien\\AppData\\Local\\Temp\\velk_updates\\shop-491562.zip'; "
            "$work = 'C:\\Users\\O''Brien\\AppData\\Local\\Temp\\velk_updates\\unpacked_shop'; "
            "$dest = 'C:\\Users\\O''Brien\\AppData\\Local\\TALVOR Shop'; "
            "$exe = 'C:\\Users\\O''Brien\\AppData\\Local\\TALVOR Shop\\quembo.exe'\r\n"
            "Wait-Process -Id 4242 -Timeout 120 -ErrorAction SilentlyContinue\r\n"
            "Start-Sleep -Milliseconds 700\r\n"
            "try {\r\n"
            "  if (Test-Path -LiteralPath $work) { Remove-Item -LiteralPath $work -Recurse -Force }\r\n"
            "  Expand-Archive -LiteralPath $zip -DestinationPath $work -Force -ErrorAction Stop\r\n"
            "  if (Get-ChildItem -LiteralPath $work -Recurse -Force -Attributes ReparsePoint) { throw 'the archive holds a link' }\r\n"
            "  $src = Get-ChildItem -LiteralPath $work -Directory | Select-Object -First 1\r\n"
            "  if (-not $src) { throw 'empty update' }\r\n"
            "  robocopy $src.FullName $dest /E /R:5 /W:1 /NFL /NDL /NJH /NJS /NP | Out-Null\r\n"
            "  if ($LASTEXITCODE -ge 8) { throw \"copy failed (robocopy $LASTEXITCODE)\" }\r\n"
            "  Remove-Item -LiteralPath $work -Recurse -Force; Remove-Item -LiteralPath $zip -Force\r\n"
            "} catch { Add-Content -LiteralPath ($zip + '.log') -Value \"$(Get-Date) $_\" }\r\n");
        QCOMPARE(velkApplyScript(dest, exe, 4242, false, work, zip), expected);
        // The restart is one more line behind the catch block, so the app is started again even
        // when the copy failed and the old files are still in place.
        QCOMPARE(velkApplyScript(dest, exe, 4242, true, work, zip), expected + "Start-Process -FilePath $exe\r\n");
        // PowerShell reads the curly and low single quotes as quotes too.
        QCOMPARE(velkPowerShellQuote(QString::fromUtf8("a‘b’c‚d‛e'f")), QString::fromUtf8("'a‘‘b’’c‚‚d‛‛e''f'"));
        // Double quotes, the dollar sign and the backtick have no special meaning inside single
        // quotes and must come through unchanged.
        QCOMPARE(velkPowerShellQuote(QString::fromUtf8("“plain” $x `n")), QString::fromUtf8("'“plain” $x `n'"));
    }

    void shellQuotingRoundTrips()
    {
        // Values the shell would split, expand or run if the quoting had a gap, including a single
        // quote and a line break.
        for (const QString &value : {QString("plain"), QString("it's"), QString("$(rm -rf x) `y` \"z\" \\ ;"),
                                    QString::fromUtf8("नाम ‘q’\nline")}) {
            QProcess sh;
            // printf %s adds no newline, so the output can be compared with the value byte for
            // byte.
            sh.start("/bin/sh", {"-c", "printf %s " + velkShellQuote(value)});
            QVERIFY(sh.waitForFinished());
            QCOMPARE(QString::fromUtf8(sh.readAllStandardOutput()), value);
        }
    }

    void shellScriptInstallsOverTheFolder()
    {
        QTemporaryDir dir;
        // A space and an apostrophe in the path put the script's quoting to use in a real run.
        const QString dest = dir.filePath("it's installed");
        QDir().mkpath(dest + "/data");
        QFile old(dest + "/VERSION");
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
        old.close();
        // This file is not in the archive. It has to survive, because the script copies over the
        // folder and does not replace it.
        QFile keep(dest + "/keep.txt");
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.close();
        const QString zip = dir.filePath("shop-491562.zip");
        QFile archive(zip);
        QVERIFY(archive.open(QIODevice::WriteOnly) && archive.write(installationZip("491562")) > 0);
        archive.close();
        const QString script = velkApplyShellScript(dest, dest + "/quembo", finishedPid(), false, dir.filePath("unpacked_shop"), zip);
        QProcess sh;
        sh.start("/bin/sh", {"-c", script});
        QVERIFY(sh.waitForFinished(10000));
        QFile now(dest + "/VERSION");
        QVERIFY(now.open(QIODevice::ReadOnly));
        QCOMPARE(now.readAll(), "491562");
        QVERIFY(QFile::exists(dest + "/data/app.txt"));
        QVERIFY(QFile::exists(dest + "/keep.txt"));
        // After a successful copy the script removes both the archive and its work folder. In the
        // next step the archive is written anew under the same name.
        QVERIFY(!QFile::exists(zip) && !QDir(dir.filePath("unpacked_shop")).exists());

        // An archive whose entry climbs out is not unpacked; the failure is logged beside it.
        QVERIFY(archive.open(QIODevice::WriteOnly));
        // From the work folder this entry leads through "shop-1" and two levels up, to a file
        // beside the work folder. The check below also looks one level higher.
        archive.write(makeZip({{"shop-1/", {}}, {"shop-1/../../evil.txt", "x"}}));
        archive.close();
        sh.start("/bin/sh", {"-c", velkApplyShellScript(dest, dest + "/quembo", finishedPid(), false,
                                                         dir.filePath("unpacked_shop"), zip)});
        QVERIFY(sh.waitForFinished(10000));
        QVERIFY(!QFile::exists(dir.filePath("evil.txt")) && !QFile::exists(dir.filePath("../evil.txt")));
        QFile log(zip + ".log");
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("outside"));
    }

    // unzip makes a link of an entry marked as one whichever host made it: the script stops before the
    // installation sees anything of the archive.
    void shellScriptRefusesLinks()
    {
        QTemporaryDir dir;
        const QString dest = dir.filePath("installed");
        QDir().mkpath(dest);
        QFile old(dest + "/VERSION");
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
        old.close();
        const QString zip = dir.filePath("shop-491562.zip");
        QFile archive(zip);
        QVERIFY(archive.open(QIODevice::WriteOnly));
        // Mode 0120644 marks the last entry as a symbolic link, and the data of such an entry is
        // the path it points to.
        archive.write(makeZip({{"shop-1/", {}}, {"shop-1/VERSION", "new"},
                               {.name = "shop-1/passwd", .data = "/etc/passwd", .host = 0, .mode = 0120644}}));
        archive.close();
        QProcess sh;
        sh.start("/bin/sh", {"-c", velkApplyShellScript(dest, dest + "/quembo", finishedPid(), false,
                                                         dir.filePath("unpacked_shop"), zip)});
        QVERIFY(sh.waitForFinished(10000));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), "old");
        // exists() follows a link and reports on its target, so the link itself is asked about
        // separately.
        QVERIFY(!QFileInfo(dest + "/passwd").isSymLink() && !QFile::exists(dest + "/passwd"));
        // The work folder is removed after a refusal as well, so the next attempt does not begin
        // with these leftovers.
        QVERIFY(!QDir(dir.filePath("unpacked_shop")).exists());
        QFile log(zip + ".log");
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("neither a file nor a folder"));
    }

    void updateFolderIsPrivate()
    {
        Folders folders;
        const QString path = velkUpdateDir();
        QVERIFY(path.startsWith(folders.dir.path()));
        // The mask leaves out Qt's "user" bits, 0x0700, which describe the current user and repeat
        // what the owner bits say. What remains is owner, group and others, and just the owner's
        // three may be set.
        QCOMPARE(QFile::permissions(path) & 0x7077,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // An existing folder is opened up to others. The next call has to tighten it again, not
        // merely accept that it is there.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                        | QFileDevice::ReadOther | QFileDevice::ExeOther);
        velkUpdateDir();
        QVERIFY(!(QFile::permissions(path) & QFileDevice::ReadOther));

        // A folder planted as a link to somewhere else is refused.
        QDir(path).removeRecursively();
        QDir().mkpath(folders.dir.filePath("elsewhere"));
        QVERIFY(QFile::link(folders.dir.filePath("elsewhere"), path));
        QVERIFY_THROWS_EXCEPTION(VelkUpdateError, velkUpdateDir());
        // Giving a folder to another owner needs root, so this part runs only then. A folder that
        // belongs to someone else is refused just like the link.
        if (::geteuid() == 0) {
            QFile::remove(path);
            QDir().mkpath(path);
            QVERIFY(::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
            QVERIFY_THROWS_EXCEPTION(VelkUpdateError, velkUpdateDir());
        }
    }

    void downloadsWithProgressAndResumes()
    {
        Folders folders;
        ShopWorld world;
        ArchiveServer server;
        server.body = installationZip();
        server.body += QByteArray(20000, '\0'); // ZIP readers find the end record behind trailing bytes too
        const VelkUpdate update = updateFor(server.body, server.url("shop-491562-linux.zip"), server.body.size());

        // A ".part" left by a broken download: only the rest is asked for.
        const QString part = velkUpdateDir() + "/shop-491562-linux.zip.part";
        QFile stale(part);
        // These are the true first 1000 bytes of the archive, so the remainder joined to them
        // gives the right digest.
        QVERIFY(stale.open(QIODevice::WriteOnly) && stale.write(server.body.left(1000)) == 1000);
        stale.close();
        QList<double> progress;
        const QString archive = awaitTask(velkDownload(update, [&](double p) { progress << p; }));
        // The list has one element: a single request that asked for the rest from byte 1000 on.
        QCOMPARE(server.ranges, QList<QByteArray>{"bytes=1000-"});
        QFile file(archive);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), server.body);
        QVERIFY(!QFile::exists(part));
        QVERIFY(!progress.isEmpty());
        // A resumed download may start above zero, but the reported share must not move backwards
        // and has to finish at 1.
        QVERIFY(std::is_sorted(progress.begin(), progress.end()));
        QCOMPARE(progress.last(), 1.0);

        // Already there with the right size: used without a request.
        QCOMPARE(awaitTask(velkDownload(update)), archive);
        // Still one request after two downloads, so the second call was answered from the file on
        // disk.
        QCOMPARE(server.ranges.size(), 1);
    }

    void aStalePartOfAnotherArchiveIsThrownAway()
    {
        Folders folders;
        ShopWorld world;
        ArchiveServer server;
        server.body = installationZip();
        const VelkUpdate update = updateFor(server.body, server.url("shop-491562-linux.zip"), server.body.size());
        QFile stale(velkUpdateDir() + "/shop-491562-linux.zip.part");
        // Seven bytes that do not belong to the archive. The resumed download adds the body from
        // byte 7 on, so the size comes out right and the digest is what shows the error. Keeping
        // the part would make each further attempt fail in the same way.
        QVERIFY(stale.open(QIODevice::WriteOnly) && stale.write("garbage") == 7);
        stale.close();
        QVERIFY_THROWS_EXCEPTION(VelkUpdateError, awaitTask(velkDownload(update)));
        QVERIFY(!stale.exists());
        // The next attempt starts from the beginning.
        awaitTask(velkDownload(update));
        // An empty entry means that the request had no Range header.
        QCOMPARE(server.ranges.last(), QByteArray());
    }

    void failedDownloads_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<qint64>("sizeDelta");
        QTest::addColumn<bool>("tampered");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("partStays");
        QTest::newRow("404") << int(ArchiveServer::Mode::Missing) << qint64(0) << false << "HTTP 404" << false;
        QTest::newRow("no answer") << int(ArchiveServer::Mode::Silent) << qint64(0) << false
                                   << "no answer within the time limit" << false;
        // The bytes received so far may well be good, so the part stays and a later attempt can
        // continue from it.
        QTest::newRow("stalls halfway") << int(ArchiveServer::Mode::Stall) << qint64(0) << false
                                        << "no data within the time limit" << true;
        // One byte more is expected than the server sends. The file is merely short, so the part
        // is kept, unlike in the rows where the content is wrong or too long.
        QTest::newRow("size differs") << int(ArchiveServer::Mode::Serve) << qint64(1) << false << "incomplete download"
                                      << true;
        QTest::newRow("digest differs") << int(ArchiveServer::Mode::Serve) << qint64(0) << true
                                        << "the archive's SHA-256 differs from the signed one" << false;
        // The announced size is one byte less than what arrives. More bytes cannot mend that, so
        // the part is removed.
        QTest::newRow("longer than announced") << int(ArchiveServer::Mode::Serve) << qint64(-1) << false
                                               << "the download is larger than announced" << false;
        QTest::newRow("keeps sending") << int(ArchiveServer::Mode::Endless) << qint64(0) << false
                                       << "the download is larger than announced" << false;
    }
    void failedDownloads()
    {
        QFETCH(int, mode);
        QFETCH(qint64, sizeDelta);
        QFETCH(bool, tampered);
        QFETCH(QString, message);
        QFETCH(bool, partStays);
        Folders folders;
        ShopWorld world;
        ArchiveServer server;
        const QByteArray signedArchive = installationZip();
        server.body = signedArchive;
        // One byte is replaced and the length stays the same, which leaves the digest as the check
        // that can notice it.
        if (tampered)
            server.body[server.body.size() - 30] = 'X';
        server.mode = ArchiveServer::Mode(mode);
        server.stallAt = 200;
        // Shortened so that the silent and stalling rows end quickly. They are restored before the
        // comparisons, since a failing one returns from the function.
        setVelkDownloadLimits({300ms, 300ms});
        const VelkUpdate update = updateFor(signedArchive, server.url("shop-491562-linux.zip"),
                                            signedArchive.size() + sizeDelta);
        // Stays empty when nothing is thrown. No row expects an empty message, so a download that
        // wrongly succeeds fails the comparison.
        QString error;
        try {
            awaitTask(velkDownload(update));
        } catch (const VelkUpdateError &e) {
            error = QString::fromUtf8(e.what());
        }
        setVelkDownloadLimits({2000ms, 2000ms});
        QCOMPARE(error, message);
        const QString archive = velkUpdateDir() + "/shop-491562-linux.zip";
        QVERIFY(!QFile::exists(archive));
        QCOMPARE(QFile::exists(archive + ".part"), partStays);
        if (tampered)
            QVERIFY(QFile::exists(archive + ".log"));
    }

    void aSignedArchiveThatClimbsOutIsRefused()
    {
        Folders folders;
        ShopWorld world;
        ArchiveServer server;
        // Size and digest are taken from this very archive and fit. The refusal therefore comes
        // from looking at the entry names, which happens even when the digest is right.
        server.body = makeZip({{"shop-491562/", {}}, {"shop-491562/../../x", "x"}});
        const VelkUpdate update = updateFor(server.body, server.url("shop-491562-linux.zip"), server.body.size());
        QVERIFY_THROWS_EXCEPTION(VelkUpdateError, awaitTask(velkDownload(update)));
        const QString archive = velkUpdateDir() + "/shop-491562-linux.zip";
        QVERIFY(!QFile::exists(archive) && !QFile::exists(archive + ".part"));
        QFile log(archive + ".log");
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("outside its folder"));
    }

    void downloadCleansOldArchives()
    {
        Folders folders;
        ShopWorld world;
        ArchiveServer server;
        server.body = installationZip();
        const QDir dir(velkUpdateDir());
        // Leftovers of build 491000 in each of their forms, next to two files that must stay: the
        // apply script, which does not match the archive names, and a file that is none of the
        // app's.
        for (const QString name : {"shop-491000-linux.zip", "shop-491000-linux.zip.part", "shop-491000-linux.zip.log",
                                   "shop_apply.sh", "notes.txt"}) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        awaitTask(velkDownload(updateFor(server.body, server.url("shop-491562-linux.zip"), server.body.size())));
        // The older archive, its part and its log are gone. Sorting by name makes the listing
        // independent of the order in which the file system returns it.
        QCOMPARE(dir.entryList(QDir::Files, QDir::Name),
                 QStringList({"notes.txt", "shop-491562-linux.zip", "shop_apply.sh"}));
    }

    // What an earlier run left ready: installed at the next start unless that build was tried, and only
    // when its signature still holds for the archive the name rule points at.
    void pendingUpdates_data()
    {
        QTest::addColumn<qint64>("build");
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("tried");
        QTest::addColumn<bool>("tampered");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<bool>("readyKept");
        // The record stays after the build was applied. The "tried" number written at the same
        // time is what stops the next start from installing it again.
        QTest::newRow("newer, not tried") << appBuild + 10 << "signed" << false << false << true << true;
        QTest::newRow("newer, tried before") << appBuild + 10 << "signed" << true << false << false << true;
        // A build that is already running is of no more use, so its record is dropped.
        QTest::newRow("not newer") << appBuild << "signed" << false << false << false << false;
        QTest::newRow("changed since download") << appBuild + 10 << "signed" << false << true << false << false;
        QTest::newRow("build raised after signing") << appBuild + 10 << "raised" << false << false << false << false;
        QTest::newRow("a path and digest, unsigned") << appBuild + 10 << "path" << false << false << false << false;
    }
    void pendingUpdates()
    {
        QFETCH(qint64, build);
        QFETCH(QString, form);
        QFETCH(bool, tried);
        QFETCH(bool, tampered);
        QFETCH(bool, applied);
        QFETCH(bool, readyKept);
        Folders folders;
        ShopWorld world;
        QTemporaryDir install;
        setVelkInstallation(VelkInstallation{install.filePath("quembo"), install.path(), finishedPid()});
        bool ended = false;
        // The hook refers to a local variable, so the usual ending is put back at the end of the
        // function.
        velkEndApp = [&ended] { ended = true; };

        const QByteArray zip = installationZip();
        // In the "raised" row the archive carries the raised build in its name too. The name rule
        // then finds the file, and the signature made for the lower build is the one thing that
        // does not fit.
        const qint64 named = form == u"raised" ? build + 1 : build;
        const QString path = velkUpdateDir() + u'/' + archiveName(named);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Both texts have nine characters, so the file keeps its size and a check of the size
        // alone would not notice the change.
        file.write(tampered ? QByteArray(zip).replace("new build", "bad build") : zip);
        file.close();
        QJsonObject ready = readyOf(zip, build);
        if (form == u"raised")
            ready.insert("build", build + 1);
        else if (form == u"path")
            ready = {{"build", build}, {"path", path}, {"sha256", QString::fromLatin1(sha256(zip).toHex())}};
        Preferences::setText("velk.update.ready", QString::fromUtf8(QJsonDocument(ready).toJson(QJsonDocument::Compact)));
        if (tried)
            Preferences::setInteger("velk.update.tried", build);

        QQuickWindow window;
        QQuickItem place(window.contentItem());
        window.show();
        // Both paths go through this one call: it deals with what an earlier run left ready before
        // this case looks at the outcome.
        awaitTask(velkCheckForUpdates(&place));
        world.settle();
        setVelkInstallation(std::nullopt);

        QCOMPARE(ended, applied);
        QCOMPARE(Preferences::text("velk.update.ready").has_value(), readyKept);
        // Applying a build notes it as tried. A build that was refused is not noted, so the value
        // remains 0 unless the row set it beforehand.
        QCOMPARE(Preferences::integer("velk.update.tried").value_or(0), (applied || tried) ? build : 0);
        if (applied) // the real script ran: the new build is in the stand-in installation
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(install.filePath("VERSION")), 10000);
        else
            QVERIFY(!QFile::exists(velkUpdateDir() + "/shop_apply.sh"));
        // A changed archive is deleted and the reason is logged beside it, so the same file is not
        // met again at the next start.
        if (tampered)
            QVERIFY(!QFile::exists(path) && QFile::exists(path + ".log"));
        velkEndApp = [] { QCoreApplication::exit(0); };
    }

    // The quiet check's download is under way when "Update" is pressed: one request serves both, the
    // dialog follows it, and "Restart now" or closing the window start no second apply script.
    void twoCallersShareOneDownloadAndOneApply()
    {
        UpdateRun run;
        const QByteArray zip = installationZip();
        run.archives.body = zip;
        // Keeps the first request unanswered, so the download is certain to be unfinished when the
        // second caller arrives.
        run.archives.mode = ArchiveServer::Mode::Hold;
        run.offer(block(zip));
        QQuickWindow window;
        QQuickItem place(window.contentItem());
        window.show();
        QSignalSpy notices(Notices::instance(), &Notices::shown);

        // The task is kept and not awaited yet: it runs on while the test plays the part of the
        // user.
        QCoro::Task<> quiet = velkCheckForUpdates(&place);
        // Waits until the request has reached the server. Before that, the second caller could
        // come too early and start the download itself.
        QTRY_COMPARE(run.archives.ranges.size(), 1);
        const std::optional<VelkUpdate> offer = awaitTask(velkSelfUpdate());
        QVERIFY(offer);
        QList<double> progress;
        connect(VelkUpdates::instance(), &VelkUpdates::progressChanged, this, [&progress] {
            // Changes without a known share are left out, so the list holds real values and its
            // last one can be compared with 1.
            if (VelkUpdates::instance()->hasProgress())
                progress << VelkUpdates::instance()->progress();
        });
        QCoro::Task<bool> pressed = runVelkUpdate(&place, *offer);
        QVERIFY(VelkUpdates::instance()->downloading());
        run.archives.release();
        awaitTask(std::move(quiet));
        // Stands in for the user pressing "Restart now" in the notice. The request to exit further
        // down is the second way to the same apply script.
        emit Notices::instance()->actionTriggered("velk-restart-now");
        QVERIFY(awaitTask(std::move(pressed)));
        awaitTask(velkExitRequested());
        QTRY_COMPARE(run.ended, 1);
        // Gives a second script or a second ending time to show up; the counts below would
        // otherwise be read too early.
        QTest::qWait(300);
        // The handler writes to a list that is local to this function, while the test object it is
        // bound to lives on. It has to be disconnected before the list is gone.
        disconnect(VelkUpdates::instance(), nullptr, this, nullptr);

        QCOMPARE(run.archives.ranges.size(), 1);
        QCOMPARE(run.scripts, 1);
        QCOMPARE(run.ended, 1);
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last(), 1.0);
        QCOMPARE(QDir(velkUpdateDir()).entryList({"shop-*"}, QDir::Files), QStringList{archiveName(appBuild + 1)});
        for (const QList<QVariant> &notice : notices)
            QVERIFY2(!notice.at(0).toString().startsWith("Could not"), qPrintable(notice.at(0).toString()));
    }

    // "Update" says whether the download failed or the archive that came was not the signed one.
    void explicitUpdateSaysWhatFailed_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("tampered");
        QTest::addColumn<QString>("notice");
        QTest::newRow("not found") << int(ArchiveServer::Mode::Missing) << false
                                   << QString::fromUtf8("Could not download — check your internet connection.");
        QTest::newRow("another digest") << int(ArchiveServer::Mode::Serve) << true
                                        << "The update could not be checked. Try again later.";
        QTest::newRow("larger than announced") << int(ArchiveServer::Mode::Endless) << false
                                               << "The update could not be checked. Try again later.";
    }
    void explicitUpdateSaysWhatFailed()
    {
        QFETCH(int, mode);
        QFETCH(bool, tampered);
        QFETCH(QString, notice);
        UpdateRun run;
        const QByteArray zip = installationZip();
        run.archives.body = zip;
        if (tampered)
            run.archives.body[run.archives.body.size() - 30] = 'X';
        run.archives.mode = ArchiveServer::Mode(mode);
        QSignalSpy notices(Notices::instance(), &Notices::shown);
        // The address is the https one, which the client reroutes. The update is passed in
        // directly, so no registry offer is needed to reach the download.
        QVERIFY(!awaitTask(runVelkUpdate(nullptr, updateFor(zip, archiveUrl(appBuild + 1), zip.size()))));
        // One notice for one failure; a second from another layer would show up here.
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.at(0).at(0).toString(), notice);
        QCOMPARE(run.scripts, 0);
        // A failed download has to clear this state, or the app would go on reporting a download
        // that has ended.
        QVERIFY(!VelkUpdates::instance()->downloading());
    }

    // An installation the user cannot write (a system package) is neither offered nor sent updates.
    void onlyAWritableInstallationUpdatesItself_data()
    {
        QTest::addColumn<bool>("folderWritable");
        QTest::addColumn<bool>("parentWritable");
        QTest::newRow("writable") << true << true;
        QTest::newRow("folder read-only") << false << true;
        QTest::newRow("parent read-only") << true << false;
    }
    void onlyAWritableInstallationUpdatesItself()
    {
        QFETCH(bool, folderWritable);
        QFETCH(bool, parentWritable);
        UpdateRun run;
        const QByteArray zip = installationZip();
        run.archives.body = zip;
        run.offer(block(zip));
        // One level below the temporary folder, so that the permissions of the parent can be
        // changed as well.
        const QString dest = run.install.filePath("TALVOR Shop");
        QVERIFY(QDir().mkpath(dest));
        // Replaces the installation that UpdateRun set up, which was the temporary folder itself.
        setVelkInstallation(VelkInstallation{dest + "/quembo", dest, finishedPid()});
        const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                              | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
        if (!folderWritable)
            QVERIFY(QFile::setPermissions(dest, readOnly));
        if (!parentWritable)
            QVERIFY(QFile::setPermissions(run.install.path(), readOnly));
        // Both folders have to be writable: either one being read-only is enough to switch the
        // updates off.
        const bool writable = folderWritable && parentWritable;
        QCOMPARE(velkSelfUpdateAllowed(), writable);

        QQuickWindow window;
        QQuickItem place(window.contentItem());
        window.show();
        awaitTask(velkCheckForUpdates(&place));
        QCOMPARE(VelkUpdates::instance()->count(), writable ? 1 : 0);
        // Without permission the archive is not even requested, so nothing is downloaded that
        // could not be installed.
        QCOMPARE(run.archives.ranges.size(), writable ? 1 : 0);
        QCOMPARE(awaitTask(velkSelfUpdate()).has_value(), writable);
        if (!writable)
            QVERIFY(!awaitTask(runVelkUpdate(nullptr, updateFor(zip, archiveUrl(appBuild + 1), zip.size()))));
        // In the writable row the quiet check has left an archive ready, and leaving the app
        // starts its script once. In the others there is nothing to apply.
        awaitTask(velkExitRequested());
        QCOMPARE(run.scripts, writable ? 1 : 0);
        // Makes the inner folder writable again for clean-up; the UpdateRun destructor does the
        // same for its parent.
        QFile::setPermissions(dest, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
};

// These cases open Qt Quick windows, so they need a GUI application and not just the core one.
QTEST_MAIN(TestVelkUpdate)
#include "test_velk_update.moc"
