#include "velk_link.h"

#include "platform/url_launcher.h"
#include "velk_apps.h"
#include "velk_registry.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrlQuery>

#include "data/json_text.h"

QCoro::Task<VelkLinkIn> initialVelkLink() { co_return VelkLinkIn{}; }

namespace {

// A JSON string literal for `text`, escaped as the JSON writer escapes it.
QByteArray jsonString(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// A profile is a few hundred bytes; anything far larger is not one.
constexpr qint64 kProfileMax = 1 << 20;

// The members of the profile file; none when a file is there but cannot be read as a profile. A
// missing or empty file is an empty profile.
std::optional<QMap<QString, QString>> readProfile(const QString &path)
{
    QMap<QString, QString> profile;
    const QFileInfo info(path);
    if (!info.exists())
        return profile;
    if (info.size() > kProfileMax)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.read(kProfileMax + 1);
    if (bytes.size() > kProfileMax || file.error() != QFileDevice::NoError)
        return std::nullopt;
    if (bytes.isEmpty())
        return profile;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        profile.insert(it.key(), jsonText(it.value()));
    return profile;
}

} // namespace

std::optional<QString> windowsFile()
{
    const QString appData = qEnvironmentVariable("APPDATA");
    if (!appData.isEmpty())
        return QDir(appData).filePath(QStringLiteral("TALVOR/profile.json"));
#ifdef Q_OS_WIN
    return std::nullopt;
#else
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (config.isEmpty())
        return std::nullopt;
    return QDir(config).filePath(QStringLiteral("TALVOR/profile.json"));
#endif
}

const QStringList &velkProfileKeys()
{
    static const QStringList keys{"name", "dob", "mobile", "business", "vehicle", "plot_l", "plot_b", "bearing", "facing"};
    return keys;
}

QCoro::Task<QMap<QString, QString>> loadVelkProfile()
{
    const std::optional<QString> path = windowsFile();
    if (!path)
        co_return {};
    co_return readProfile(*path).value_or(QMap<QString, QString>());
}

QCoro::Task<VelkProfileShare> shareVelkProfile(QMap<QString, QString> values)
{
    QByteArray json("{");
    for (const QString &key : velkProfileKeys()) {
        const QString value = values.value(key).trimmed();
        if (!value.isEmpty())
            json += jsonString(key) + ':' + jsonString(value) + ',';
    }
    json += "\"_at\":" + jsonString(QString::number(QDateTime::currentMSecsSinceEpoch())) + ",\"_by\":\"shop\"}";

    const std::optional<QString> path = windowsFile();
    if (!path || !QDir().mkpath(QFileInfo(*path).absolutePath()))
        co_return {};
    // The page adds what the file holds to the values; a file it could not read holds details of the
    // other apps that the values lack, so writing would lose them.
    if (!readProfile(*path))
        co_return {VelkProfileShare::Unreadable};
    // Other apps read this file at any time: they see the old profile or the new one, never half of it.
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly))
        co_return {};
#ifndef Q_OS_WIN
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#endif
    if (file.write(json) != json.size() || !file.commit())
        co_return {};
    co_return {VelkProfileShare::Written, int(velkApps().size()) - 1};
}

QCoro::Task<QSet<QString>> installedVelkApps()
{
    co_await ensureVelkRegistry();
    QSet<QString> ids;
    for (const VelkApp &app : velkApps())
        ids.insert(app.id);
    co_return ids;
}

QString velkAppLink(const VelkApp &app)
{
    QUrl url(app.webUrl());
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("do"), QStringLiteral("home"));
    query.addQueryItem(QStringLiteral("from"), QStringLiteral("shop"));
    url.setQuery(query);
    return url.toString();
}

QCoro::Task<bool> openVelkApp(VelkApp app) { co_return UrlLauncher::open(velkAppLink(app)); }

QStringList velkDeviceAbis() { return {}; }
