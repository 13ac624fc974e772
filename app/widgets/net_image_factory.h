#pragma once

#include <QQmlNetworkAccessManagerFactory>

class QQmlEngine;

// The engine's network managers (pictures are fetched through them) share a capped disk cache
// under the user's cache folder, so product pictures are not fetched again on every screen.
class NetImageFactory : public QQmlNetworkAccessManagerFactory
{
public:
    static constexpr qint64 kCacheBytes = 64 * 1024 * 1024;

    // Called by the engine, possibly from its picture-loading thread.
    QNetworkAccessManager *create(QObject *parent) override;

    static QString cacheFolder();
};

// Gives `engine` the cached managers; the factory lives as long as the engine.
void installNetImageFactory(QQmlEngine *engine);
