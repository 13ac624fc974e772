#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "app_export.h"

// The key-value preference store (organisation "TALVOR", application "Shop", native format).
// Reads give none when the key is missing or unreadable; writes report whether they reached storage.
namespace Preferences {

TALVOR_APP_API std::optional<QString> text(const QString &key);
TALVOR_APP_API std::optional<qint64> integer(const QString &key);
TALVOR_APP_API bool setText(const QString &key, const QString &value);
TALVOR_APP_API bool setInteger(const QString &key, qint64 value);
TALVOR_APP_API bool remove(const QString &key);
TALVOR_APP_API QStringList keys();

} // namespace Preferences
