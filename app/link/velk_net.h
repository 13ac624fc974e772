#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QNetworkReply>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>

#include "app_export.h"

// The family's documents (registry, manifests, designs, lists) are small JSON files: a body larger
// than this is not one of them.
inline constexpr qint64 kVelkDocumentMax = 1 << 20;

// One answer to a family-layer request.
struct VelkReply
{
    int status = 0; // 0 when no HTTP answer arrived
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    // The body went past the caller's maximum: the transfer was stopped and nothing of it is kept.
    bool tooLarge = false;
    bool ok() const { return !tooLarge && error == QNetworkReply::NoError && status == 200; }
};

// A plain GET of the family layer: the app's one client, no token and no extra headers, a limit on
// the whole exchange (the family's requests carry their own, the API's have none) and a maximum body
// size, enforced as the body arrives.
TALVOR_APP_API QCoro::Task<VelkReply> velkGet(QUrl url, std::chrono::milliseconds limit,
                                              qint64 maxBytes = kVelkDocumentMax);

// Minutes since the Unix epoch: the "?t=" that lets caches serve a copy at most a minute old.
QString velkMinuteStamp();

// Strict UTF-8; none when the bytes are not valid UTF-8.
std::optional<QString> velkUtf8(const QByteArray &bytes);
