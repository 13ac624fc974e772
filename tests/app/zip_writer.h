#pragma once

#include <QByteArray>
#include <QList>
#include <QtEndian>

// A small stored (uncompressed) ZIP for update tests: real enough for unzip and for the app's checks.
struct ZipEntry
{
    QByteArray name;
    QByteArray data;
    bool symlink = false; // a Unix link whose target is `data`
    bool executable = false;
};

inline quint32 zipCrc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : data) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline QByteArray makeZip(const QList<ZipEntry> &entries)
{
    auto u16 = [](QByteArray &out, quint16 v) { out.append(reinterpret_cast<const char *>(&(v = qToLittleEndian(v))), 2); };
    auto u32 = [](QByteArray &out, quint32 v) { out.append(reinterpret_cast<const char *>(&(v = qToLittleEndian(v))), 4); };
    QByteArray out, directory;
    for (const ZipEntry &e : entries) {
        const quint32 offset = quint32(out.size());
        const quint32 crc = zipCrc32(e.data);
        const bool folder = e.name.endsWith('/');
        u32(out, 0x04034b50); u16(out, 10); u16(out, 0); u16(out, 0); u16(out, 0); u16(out, 0x21);
        u32(out, crc); u32(out, quint32(e.data.size())); u32(out, quint32(e.data.size()));
        u16(out, quint16(e.name.size())); u16(out, 0);
        out += e.name + e.data;
        const quint32 mode = e.symlink ? 0120777 : folder ? 040755 : e.executable ? 0100755 : 0100644;
        u32(directory, 0x02014b50); u16(directory, (3 << 8) | 20); u16(directory, 10); u16(directory, 0);
        u16(directory, 0); u16(directory, 0); u16(directory, 0x21);
        u32(directory, crc); u32(directory, quint32(e.data.size())); u32(directory, quint32(e.data.size()));
        u16(directory, quint16(e.name.size())); u16(directory, 0); u16(directory, 0); u16(directory, 0);
        u16(directory, 0); u32(directory, mode << 16); u32(directory, offset);
        directory += e.name;
    }
    const quint32 start = quint32(out.size());
    out += directory;
    u32(out, 0x06054b50); u16(out, 0); u16(out, 0); u16(out, quint16(entries.size())); u16(out, quint16(entries.size()));
    u32(out, quint32(directory.size())); u32(out, start); u16(out, 0);
    return out;
}
