#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QNetworkReply>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>

// One answer to a family-layer request.
struct VelkReply
{
    int status = 0; // 0 when no HTTP answer arrived
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    bool ok() const { return error == QNetworkReply::NoError && status == 200; }
};

// A plain GET of the family layer: the app's one client, no token and no extra headers, and a limit
// on the whole exchange (the family's requests carry their own, the API's have none).
QCoro::Task<VelkReply> velkGet(QUrl url, std::chrono::milliseconds limit);

// Minutes since the Unix epoch: the "?t=" that lets caches serve a copy at most a minute old.
QString velkMinuteStamp();

// Strict UTF-8; none when the bytes are not valid UTF-8.
std::optional<QString> velkUtf8(const QByteArray &bytes);
