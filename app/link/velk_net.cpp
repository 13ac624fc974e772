#include "velk_net.h"

#include "api/api.h"

#include <QCoroSignal>
#include <QDateTime>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>

#include <memory>

namespace {

// What has arrived of one body; shared with the reply's handlers, which may outlive the request.
struct Received
{
    QByteArray body;
    bool tooLarge = false;
};

} // namespace

QCoro::Task<VelkReply> velkGet(QUrl url, std::chrono::milliseconds limit, qint64 maxBytes)
{
    VelkReply out;
    Api *api = Api::instance();
    if (!api) {
        out.error = QNetworkReply::UnknownNetworkError;
        co_return out;
    }
    QNetworkRequest request(url);
    QPointer<QNetworkReply> reply = api->client()->get(request);
    QTimer::singleShot(limit, reply, [reply] {
        if (reply && reply->isRunning())
            reply->abort();
    });
    // The body is taken as it arrives, so no more than maxBytes is ever held: one byte more stops
    // the transfer. An announced length already past it stops it before any of the body is read
    // (unless the body is compressed: the length is then not the size it will have).
    auto received = std::make_shared<Received>();
    QNetworkReply *raw = reply.data();
    auto refuse = [raw, received] {
        received->tooLarge = true;
        received->body = QByteArray();
        raw->abort();
    };
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, received, refuse, maxBytes] {
        const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
        if (!received->tooLarge && length.isValid() && length.toLongLong() > maxBytes
            && !raw->hasRawHeader("Content-Encoding"))
            refuse();
    });
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, received, refuse, maxBytes] {
        if (received->tooLarge)
            return;
        if (received->body.size() + raw->bytesAvailable() > maxBytes)
            refuse();
        else
            received->body += raw->readAll();
    });
    if (!reply->isFinished())
        co_await qCoro(reply.data(), &QNetworkReply::finished);
    if (!reply) {
        out.error = QNetworkReply::OperationCanceledError;
        co_return out;
    }
    if (!received->tooLarge && received->body.size() + reply->bytesAvailable() > maxBytes)
        received->tooLarge = true;
    out.error = reply->error();
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.tooLarge = received->tooLarge;
    // A broken connection after the status line still carries the status: the error decides.
    if (!out.tooLarge && (out.error == QNetworkReply::NoError || out.status >= 400))
        out.body = received->body + reply->readAll();
    reply->deleteLater();
    co_return out;
}

QString velkMinuteStamp() { return QString::number(QDateTime::currentMSecsSinceEpoch() / 60000); }

std::optional<QString> velkUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}
