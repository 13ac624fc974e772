/*
 * Gives a QML engine a factory whose network managers send requests unpipelined and store replies
 * on disk. Installing ties the factory to the engine; each create() call then builds a separate
 * manager over the same cache folder.
 */
#include "net_image_factory.h"

#include <QDir>
#include <QNetworkDiskCache>
#include <QQmlEngine>
#include <QStandardPaths>
#include <memory>

namespace {

// The engine does not own its factory; this child of the engine does.
class FactoryOwner : public QObject
{
public:
    // Children are deleted in the QObject base destructor, after the engine's own destructor has
    // run, so the factory outlasts the engine's use of it.
    explicit FactoryOwner(QQmlEngine *engine) : QObject(engine), factory(std::make_unique<NetImageFactory>()) {}
    std::unique_ptr<NetImageFactory> factory;
};

} // namespace

QString NetImageFactory::cacheFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(QStringLiteral("images"));
}

QNetworkReply *NetImageManager::createRequest(Operation op, const QNetworkRequest &request, QIODevice *body)
{
    QNetworkRequest unpipelined(request);
    unpipelined.setAttribute(QNetworkRequest::HttpPipeliningAllowedAttribute, false);
    return QNetworkAccessManager::createRequest(op, unpipelined, body);
}

QNetworkAccessManager *NetImageFactory::create(QObject *parent)
{
    auto *manager = new NetImageManager(parent);
    auto *cache = new QNetworkDiskCache(manager);
    cache->setCacheDirectory(cacheFolder());
    cache->setMaximumCacheSize(kCacheBytes);
    manager->setCache(cache);
    return manager;
}

void installNetImageFactory(QQmlEngine *engine)
{
    // A factory already set stays, so a repeated call changes nothing.
    if (engine->networkAccessManagerFactory())
        return;
    auto *owner = new FactoryOwner(engine);
    engine->setNetworkAccessManagerFactory(owner->factory.get());
}
