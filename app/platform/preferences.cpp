#include "preferences.h"

#include <QSettings>

namespace {

QSettings store() { return QSettings(QSettings::NativeFormat, QSettings::UserScope, "TALVOR", "Shop"); }

bool written(QSettings &settings)
{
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
    settings.setValue(key, value);
    return written(settings);
}

bool setInteger(const QString &key, qint64 value)
{
    QSettings settings = store();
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
