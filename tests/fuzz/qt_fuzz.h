#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

// The fuzz input as bytes, and as text the way a reply's body becomes text (invalid UTF-8 replaced).
inline QByteArray fuzzBytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

inline QString fuzzText(const uint8_t *data, size_t size) { return QString::fromUtf8(fuzzBytes(data, size)); }
