#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The key-value preference store (organisation "TALVOR", application "Shop", native format).
// Reads give none when the key is missing or unreadable; writes report whether they reached storage.
namespace Preferences {

std::optional<QString> text(const QString &key);
std::optional<qint64> integer(const QString &key);
bool setText(const QString &key, const QString &value);
bool setInteger(const QString &key, qint64 value);
bool remove(const QString &key);
QStringList keys();

} // namespace Preferences
