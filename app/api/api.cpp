#include "api.h"

#include "data/json_text.h"

#include <QCoroNetworkReply>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>
#include <QUrlQuery>
#include <memory>

namespace {

Api *s_instance = nullptr;
// How long a prefetched answer waits to be taken.
constexpr int kPrefetchKept = 10000;

// application/x-www-form-urlencoded: space as '+', everything else percent-encoded.
QByteArray formEncode(const QString &text)
{
    // Space is exempt from the first step so that it can become '+'; a real plus is already %2B by
    // then, so the two stay apart: "a b+c" gives "a+b%2Bc".
    return QUrl::toPercentEncoding(text, " ").replace(' ', '+');
}

// Form part names and file names go into a quoted header value.
QByteArray quotedHeaderValue(const QString &text)
{
    QByteArray out = text.toUtf8();
    // A bare quote would end the value early and a line break would start a new header line, so
    // `a"b` becomes `a%22b` and breaks are dropped.
    out.replace('"', "%22").replace('\r', "").replace('\n', "");
    return out;
}

// Errors of the connection itself. A reply can carry one of them together with a status (the
// connection broke after the status line); its body is then partial and no answer at all.
bool isTransportFailure(QNetworkReply::NetworkError error)
{
    // Relies on the numeric order of Qt's enum: connection and proxy errors lie below
    // ContentAccessDenied. An error made from an HTTP status, such as 404, falls outside and still
    // reaches decode().
    return (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)
           || error == QNetworkReply::ProtocolUnknownError || error == QNetworkReply::ProtocolFailure;
}

struct ReplyDeleter
{
    // Deferred because the waiting coroutine can resume inside the reply's own finished signal,
    // where deleting the sender at once would crash.
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

} // namespace

Api::Api(QNetworkAccessManager *client, QString base, QObject *parent)
    : QObject(parent), m_client(client), m_base(std::move(base))
{
    // With closing slashes gone, abs() can join base and path with exactly one.
    while (m_base.endsWith(u'/'))
        m_base.chop(1);
}

Api *Api::create(QQmlEngine *, QJSEngine *)
{
    // Without this the QML engine would take the singleton as its own and delete it.
    QJSEngine::setObjectOwnership(s_instance, QJSEngine::CppOwnership);
    return s_instance;
}

void Api::setInstance(Api *api) { s_instance = api; }
Api *Api::instance() { return s_instance; }

void Api::setToken(std::optional<QString> token)
{
    if (token == m_token)
        return;
    m_token = std::move(token);
    emit tokenChanged();
}

QString Api::abs(const QString &path) const
{
    // An empty path stays empty instead of turning into the address of the server's root.
    if (path.isEmpty() || path.startsWith(u"http://") || path.startsWith(u"https://"))
        return path;
    return m_base + (path.startsWith(u'/') ? QString() : QStringLiteral("/")) + path;
}

QUrl Api::uri(const QString &path, const Query &query) const
{
    QUrl url(abs(path));
    Query entries = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    for (const auto &entry : query) {
        // Plain names, not a structured binding: clang 14 cannot capture those in a lambda.
        const QString &key = entry.first;
        const QString &value = entry.second;
        // An entry replaces the first one of the same name where it stands, otherwise it goes to
        // the end: "/x?a=1&b=2" with a=3 and c=4 gives "a=3&b=2&c=4".
        auto it = std::find_if(entries.begin(), entries.end(), [&](const auto &e) { return e.first == key; });
        if (it != entries.end())
            it->second = value;
        else
            entries.append({key, value});
    }
    entries.removeIf([](const auto &e) { return e.second.isEmpty(); });
    if (entries.isEmpty())
        return url;
    QByteArray encoded;
    for (const auto &[key, value] : entries) {
        if (!encoded.isEmpty())
            encoded += '&';
        encoded += formEncode(key) + '=' + formEncode(value);
    }
    // The text is percent-encoded already; strict mode takes it as it stands.
    url.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
    return url;
}

Headers Api::headers() const
{
    Headers out{{"Accept", "application/json"}};
    if (m_token)
        out.append({"Authorization", "Bearer " + m_token->toUtf8()});
    return out;
}

// The token is copied into the headers here, so a later setToken() does not touch requests already
// under way.
QNetworkRequest Api::request(const QUrl &url) const
{
    QNetworkRequest request(url);
    for (const auto &[name, value] : headers())
        request.setRawHeader(name, value);
    // API answers are live data; the disk cache is for pictures only.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    return request;
}

QCoro::Task<QJsonObject> Api::get(QString path, Query query)
{
    const QUrl url = uri(path, query);
    if (QNetworkReply *early = takePrefetched(url))
        co_return co_await finish(early, true);
    co_return co_await finish(m_client->get(request(url)));
}

void Api::prefetch(const QString &path, const Query &query)
{
    const QUrl url = uri(path, query);
    QNetworkReply *reply = m_client->get(request(url));
    // Owned here until taken: an Api that goes first takes its untaken answers with it.
    reply->setParent(this);
    m_prefetched.append({url, reply});
    // Pending from now until answered, whoever takes it.
    countPending(1);
    connect(reply, &QNetworkReply::finished, this, [this] { countPending(-1); });
    // Untaken, it goes: a screen that asks later gets a fresh answer. Taken, it is the taker's.
    QTimer::singleShot(kPrefetchKept, reply, [this, reply] {
        if (m_prefetched.removeIf([reply](const auto &entry) { return entry.second == reply; }) == 0)
            return;
        reply->abort();
        reply->deleteLater();
    });
}

QNetworkReply *Api::takePrefetched(const QUrl &url)
{
    for (qsizetype i = 0; i < m_prefetched.size(); ++i) {
        if (m_prefetched[i].first != url)
            continue;
        QNetworkReply *reply = m_prefetched.takeAt(i).second.data();
        // From here on owned as every other reply is.
        if (reply)
            reply->setParent(m_client);
        return reply;
    }
    return nullptr;
}

void Api::countPending(int delta)
{
    m_pending += delta;
    emit pendingChanged();
}

QCoro::Task<QJsonObject> Api::postJson(QString path, QJsonObject body, Query query)
{
    QNetworkRequest req = request(uri(path, query));
    req.setRawHeader("Content-Type", "application/json; charset=utf-8");
    co_return co_await finish(m_client->post(req, QJsonDocument(body).toJson(QJsonDocument::Compact)));
}

QCoro::Task<QJsonObject> Api::upload(QString path, QList<QPair<QString, QString>> fields,
                                     QList<QPair<QString, UploadFile>> files, UploadProgress progress)
{
    // Owned here until the post has started; a throw before that frees the form together with the
    // files opened as its children.
    auto multi = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    for (const auto &[name, value] : fields) {
        QHttpPart part;
        part.setRawHeader("Content-Disposition", "form-data; name=\"" + quotedHeaderValue(name) + '"');
        part.setBody(value.toUtf8());
        multi->append(part);
    }
    for (const auto &[name, file] : files) {
        auto device = new QFile(file.path, multi.get());
        if (!device->open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + file.path.toStdString() + ": "
                                     + device->errorString().toStdString());
        QHttpPart part;
        part.setRawHeader("Content-Disposition", "form-data; name=\"" + quotedHeaderValue(name)
                                                     + "\"; filename=\"" + quotedHeaderValue(file.name) + '"');
        part.setRawHeader("Content-Type", "application/octet-stream");
        part.setBodyDevice(device); // streamed from disk while sending
        multi->append(part);
    }
    QNetworkReply *reply = m_client->post(request(uri(path)), multi.get());
    // The form must outlive the sending, so it goes with the reply, and only after post() has
    // returned one.
    multi.release()->setParent(reply);
    // With the reply as context, the callback is disconnected when the reply is deleted.
    if (progress)
        connect(reply, &QNetworkReply::uploadProgress, reply, progress);
    co_return co_await finish(reply);
}

QCoro::Task<QJsonObject> Api::finish(QNetworkReply *raw, bool counted)
{
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(raw);
    QPointer<Api> self(this);
    if (!counted)
        countPending(1);
    co_await qCoro(reply.get()).waitForFinished();
    if (self && !counted)
        countPending(-1);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || isTransportFailure(reply->error()))
        throw NetworkException(reply->errorString());
    const QByteArray body = reply->readAll();
    // Qt 6.4 finishes a reply without an error when the server closes before the promised length.
    // (The length is only kept for bodies that arrive as they were sent, not decompressed.)
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() != body.size())
        throw NetworkException(QStringLiteral("The answer was cut short."));
    co_return decode(status.toInt(), body);
}

QJsonObject Api::decode(int status, const QByteArray &body)
{
    QJsonObject object;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(body);
    if (!utf8.hasError()) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
        if (error.error == QJsonParseError::NoError && doc.isObject())
            object = doc.object();
    }
    // An unreadable or non-object body is no error here: the caller gets an empty object and has
    // to check for the members it needs.
    if (status < 400)
        return object;

    // Null counts as missing, so {"error": null, "detail": "Sold out"} yields "Sold out".
    auto present = [&](const char *key) {
        const QJsonValue v = object.value(QLatin1String(key));
        return !v.isUndefined() && !v.isNull();
    };
    QString message;
    if (present("error"))
        message = jsonText(object.value("error"));
    else if (present("detail"))
        message = jsonText(object.value("detail"));
    else
        message = QStringLiteral("Something went wrong (%1).").arg(status);
    throw ApiException(status, message);
}
