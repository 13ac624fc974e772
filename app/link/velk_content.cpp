/*
 * Brings newer JSON content files, listed in a manifest on the server, into the app's data folder.
 * refreshVelkContent() is the shared way in: its first caller runs VelkContent::refresh(), callers
 * during that run wait for its signal, and later ones get the kept count. refresh() chooses files
 * by comparing the manifest with the app's build and the versions saved in Preferences, then
 * stores them one after another. reset() raises m_generation, which code resuming after an await
 * compares to leave a run that is no longer current.
 */
#include "velk_content.h"

#include "data/money.h"

#include "api/api.h"
#include "data/json_text.h"
#include "platform/preferences.h"
#include "velk_net.h"
#include "velk_update.h"

#include <QCoroSignal>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

using namespace std::chrono_literals;

namespace {

const QString kVersionsKey = QStringLiteral("velk.content.versions");

QMap<QString, qint64> storedVersions()
{
    QMap<QString, qint64> versions;
    const std::optional<QString> text = Preferences::text(kVersionsKey);
    if (!text)
        return versions;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        versions.insert(it.key(), it.value().toInteger(toWhole(it.value())));
    return versions;
}

void saveVersions(const QMap<QString, qint64> &versions)
{
    QJsonObject object;
    for (auto it = versions.begin(); it != versions.end(); ++it)
        object.insert(it.key(), it.value());
    Preferences::setText(kVersionsKey, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

// A number member as an integer; absent is 0, anything else but a number is none.
std::optional<qint64> numberOf(const QJsonObject &entry, QStringView key)
{
    const QJsonValue value = entry.value(key);
    if (value.isUndefined())
        return 0;
    if (!value.isDouble())
        return std::nullopt;
    return toWhole(value);
}

bool isDeviceName(const QString &part)
{
    static const QRegularExpression device(QStringLiteral("^(con|prn|aux|nul|com[0-9]|lpt[0-9]|conin\\$|conout\\$)$"),
                                           QRegularExpression::CaseInsensitiveOption);
    // Windows takes "NUL.json" and "nul .txt" for the device too.
    const QString stem = part.section(u'.', 0, 0).trimmed();
    // The whole stem must match: "com1.tar.gz" has the stem "com1" and is a device, while
    // "console.json" with the stem "console" is not.
    return device.match(stem).hasMatch();
}

// One file: fetched, checked, and written under its final name in one step.
QCoro::Task<bool> storeFile(QString base, QString folder, QString name, QJsonObject entry)
{
    // The manifest announces each file's size: a body that runs past it is refused as it arrives.
    const qint64 bytes = toWhole(entry.value(u"bytes"));
    if (bytes <= 0)
        co_return false;
    const VelkReply reply = co_await velkGet(QUrl(base + u'/' + jsonText(entry.value(u"path"))), 90s, bytes);
    // The size comparison also refuses a body that ended short, so only one of exactly the
    // announced length goes on.
    if (!reply.ok() || reply.body.size() != bytes)
        co_return false;
    QJsonParseError error;
    QJsonDocument::fromJson(reply.body, &error);
    if (!velkUtf8(reply.body) || error.error != QJsonParseError::NoError)
        co_return false;
    const QString path = QDir(folder).filePath(name);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        co_return false;
    // QSaveFile writes to a temporary file and commit() renames it to the final name; returning
    // without commit() discards it, so an older copy of the content stays whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(reply.body) != reply.body.size())
        co_return false;
    co_return file.commit();
}

} // namespace

bool velkContentNameSafe(const QString &name)
{
    if (name.isEmpty() || name.startsWith(u'/') || name.contains(u'\\') || name.contains(u':'))
        return false;
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    // "lang/de.json" passes as "lang" and "de.json"; "a//b" and "a/" fail on an empty part, and
    // "a/../b" fails because ".." ends in a dot.
    for (const QString &part : name.split(u'/')) {
        // Windows drops trailing dots and spaces, so ".. " and "..." would lead upwards there.
        if (part.isEmpty() || part == u"." || part.endsWith(u'.') || part.endsWith(u' ') || isDeviceName(part))
            return false;
    }
    return true;
}

std::optional<QStringList> velkContentToFetch(const QJsonObject &manifest, const QMap<QString, qint64> &versions)
{
    QStringList names;
    const QJsonValue files = manifest.value(u"files");
    if (!files.isObject())
        return names;
    const QJsonObject entries = files.toObject();
    // QJsonObject keeps its members sorted by name, so that is the order files are fetched in.
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (!it.value().isObject())
            continue;
        const QJsonObject entry = it.value().toObject();
        const std::optional<qint64> v = numberOf(entry, u"v");
        const std::optional<qint64> minBuild = numberOf(entry, u"min_build");
        // A wrong type here voids the whole manifest, even on an entry whose name would be refused
        // next; an unsafe name costs only its own entry.
        if (!v || !minBuild)
            return std::nullopt;
        if (!velkContentNameSafe(it.key()))
            continue;
        // With appBuild 100 and version 110 stored, v 120 with min_build 90 is fetched. v 110 is
        // already here, v 95 is no newer than the build, and min_build 101 asks for a newer app.
        if (*v > appBuild && *v > versions.value(it.key(), 0) && appBuild >= *minBuild)
            names.append(it.key());
    }
    return names;
}

QString velkContentDir()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("velk_content"));
}

VelkContent *VelkContent::instance()
{
    static VelkContent *content = new VelkContent;
    return content;
}

void VelkContent::reset()
{
    m_started = false;
    m_result.reset();
    // A refresh still awaiting a reply holds the old number, so on resuming it records no further
    // versions and does not touch m_version.
    ++m_generation;
    if (m_version != 0) {
        m_version = 0;
        emit versionChanged();
    }
}

QCoro::Task<int> VelkContent::refresh()
{
    const quint64 generation = m_generation;
    Api *api = Api::instance();
    if (!api)
        co_return 0;
    const QString base = api->base() + QStringLiteral("/static/app-content/shop");
    const VelkReply reply = co_await velkGet(QUrl(base + QStringLiteral("/manifest.json?t=") + velkMinuteStamp()), 20s,
                                             kVelkDocumentMax);
    if (!reply.ok() || generation != m_generation)
        co_return 0;
    const std::optional<QString> text = velkUtf8(reply.body);
    if (!text)
        co_return 0;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        co_return 0;
    const QJsonObject manifest = document.object();
    QMap<QString, qint64> versions = storedVersions();
    const std::optional<QStringList> names = velkContentToFetch(manifest, versions);
    if (!names)
        co_return 0;
    const QString folder = velkContentDir();
    const QJsonObject files = manifest.value(u"files").toObject();
    int stored = 0;
    for (const QString &name : *names) {
        const QJsonObject entry = files.value(name).toObject();
        const bool ok = co_await storeFile(base, folder, name, entry);
        // storeFile may have written the file by now, but its version stays unrecorded, so the
        // same manifest entry still counts as newer next time.
        if (generation != m_generation)
            co_return stored;
        if (!ok)
            continue;
        versions.insert(name, toWhole(entry.value(u"v")));
        // Saved after each committed file: a run cut short keeps what it has, and a failed file
        // keeps its old version, so a later refresh tries it again.
        saveVersions(versions);
        ++stored;
    }
    if (stored > 0) {
        ++m_version;
        emit versionChanged();
    }
    co_return stored;
}

QCoro::Task<int> refreshVelkContent()
{
    VelkContent *content = VelkContent::instance();
    if (content->m_result)
        co_return *content->m_result;
    if (content->m_started)
        co_return co_await qCoro(content, &VelkContent::refreshFinished);
    content->m_started = true;
    // Taken before the await: after a reset() in between, the count goes to this caller alone and
    // is not kept as the new run's result.
    const quint64 generation = content->m_generation;
    const int stored = co_await content->refresh();
    if (generation != content->m_generation)
        co_return stored;
    // Set before the signal, so a call made from a handler finds the result. A failed refresh
    // leaves 0 here too, which later callers get without another fetch until reset().
    content->m_result = stored;
    emit content->refreshFinished(stored);
    co_return stored;
}
