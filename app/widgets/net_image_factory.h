#pragma once

#include <QNetworkAccessManager>
#include <QQmlNetworkAccessManagerFactory>

#include "app_export.h"

class QQmlEngine;

// The manager pictures are fetched with. Qt's picture loader asks for HTTP pipelining, and with it
// Qt 6.4 can leave a response that arrived together with the one before it unread until the server
// closes the connection, or hand it to the wrong request, so cards showed late or wrong pictures
// (which the disk cache then kept). Every picture request here goes out on its own.
class NetImageManager : public QNetworkAccessManager
{
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *body) override;
};

// The engine's network managers (pictures are fetched through them) share a capped disk cache
// under the user's cache folder, so product pictures are not fetched again on every screen.
class TALVOR_APP_API NetImageFactory : public QQmlNetworkAccessManagerFactory
{
public:
    static constexpr qint64 kCacheBytes = 64 * 1024 * 1024;

    // Called by the engine, possibly from its picture-loading thread.
    QNetworkAccessManager *create(QObject *parent) override;

    static QString cacheFolder();
};

// Gives `engine` the cached managers; the factory lives as long as the engine.
TALVOR_APP_API void installNetImageFactory(QQmlEngine *engine);
