#include "preferences.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QThread>

namespace {

// A live writer names itself in its lock the moment it makes it; a lock still nameless this long
// after it was made belongs to a writer that died in between.
constexpr qint64 kOrphanedLockMs = 500;

QSettings store() { return QSettings(QSettings::NativeFormat, QSettings::UserScope, "TALVOR", "Shop"); }

bool namesItsOwner(const QString &lockPath)
{
    qint64 pid = 0;
    QString host, app;
    return QLockFile(lockPath).getLockInfo(&pid, &host, &app);
}

// QSettings would wait half a minute on such a lock before every write, freezing the window; a lock
// that names a dead owner it clears by itself.
void dropOrphanedLock(const QString &settingsFile)
{
    const QString path = settingsFile + QStringLiteral(".lock");
    const QFileInfo info(path);
    if (!info.exists() || namesItsOwner(path))
        return;
    const qint64 age = info.lastModified().msecsTo(QDateTime::currentDateTime());
    if (age < kOrphanedLockMs) {
        QThread::msleep(qBound<qint64>(1, kOrphanedLockMs - age, kOrphanedLockMs));
        if (!QFileInfo::exists(path) || namesItsOwner(path))
            return;
    }
    QFile::remove(path);
}

bool written(QSettings &settings)
{
    dropOrphanedLock(settings.fileName());
    settings.sync();
    return settings.status() == QSettings::NoError;
}

} // namespace

namespace Preferences {

std::optional<QString> text(const QString &key)
{
    const QVariant value = store().value(key);
    if (!value.isValid() || !value.canConvert<QString>())
        return std::nullopt;
    return value.toString();
}

std::optional<qint64> integer(const QString &key)
{
    const QVariant value = store().value(key);
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

bool setText(const QString &key, const QString &value)
{
    QSettings settings = store();
    // Stored already: writing the whole file again would only cost the window a pause.
    if (const QVariant now = settings.value(key); now.typeId() == QMetaType::QString && now.toString() == value)
        return true;
    settings.setValue(key, value);
    return written(settings);
}

bool setInteger(const QString &key, qint64 value)
{
    QSettings settings = store();
    if (const QVariant now = settings.value(key); now.isValid() && now.toString() == QString::number(value))
        return true;
    settings.setValue(key, value);
    return written(settings);
}

bool remove(const QString &key)
{
    QSettings settings = store();
    settings.remove(key);
    return written(settings);
}

QStringList keys() { return store().allKeys(); }

} // namespace Preferences
