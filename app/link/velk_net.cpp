#include "velk_net.h"

#include "api/api.h"

#include <QCoroSignal>
#include <QDateTime>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>

QCoro::Task<VelkReply> velkGet(QUrl url, std::chrono::milliseconds limit)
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
    if (!reply->isFinished())
        co_await qCoro(reply.data(), &QNetworkReply::finished);
    if (!reply) {
        out.error = QNetworkReply::OperationCanceledError;
        co_return out;
    }
    out.error = reply->error();
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A broken connection after the status line still carries the status: the error decides.
    if (out.error == QNetworkReply::NoError || out.status >= 400)
        out.body = reply->readAll();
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
