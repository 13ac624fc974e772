#pragma once

#include <QByteArray>
#include <QList>
#include <QtEndian>
#include <optional>

// A small ZIP for update tests: real enough for unzip and for the app's checks. Entries are stored
// unless given already deflated; the extra fields let a test write what other tools write.
struct ZipEntry
{
    QByteArray name;
    QByteArray data = {};
    bool symlink = false; // a Unix link whose target is `data`
    bool executable = false;
    quint8 host = 3; // "made by": 0 FAT, 3 Unix, 5 Atari...
    std::optional<quint32> mode = {}; // the mode in the external attributes, instead of one from the fields above
    QByteArray centralExtra = {}; // extra fields of the central directory entry only
    std::optional<QByteArray> localName = {}; // the local header's name, when it differs from the directory's
    // `data` is a raw deflate stream that unpacks to `size` bytes whose CRC-32 is `crc`.
    bool deflated = false;
    quint32 crc = 0;
    quint32 size = 0;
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

// `declared` replaces the entry count of the end record (which otherwise holds it modulo 65536).
inline QByteArray makeZip(const QList<ZipEntry> &entries, std::optional<quint16> declared = {})
{
    auto u16 = [](QByteArray &out, quint16 v) { out.append(reinterpret_cast<const char *>(&(v = qToLittleEndian(v))), 2); };
    auto u32 = [](QByteArray &out, quint32 v) { out.append(reinterpret_cast<const char *>(&(v = qToLittleEndian(v))), 4); };
    QByteArray out, directory;
    for (const ZipEntry &e : entries) {
        const quint32 offset = quint32(out.size());
        const quint32 crc = e.deflated ? e.crc : zipCrc32(e.data);
        const quint32 size = e.deflated ? e.size : quint32(e.data.size());
        const quint16 method = e.deflated ? 8 : 0;
        const quint16 needed = e.deflated ? 20 : 10;
        const bool folder = e.name.endsWith('/');
        const QByteArray localName = e.localName.value_or(e.name);
        u32(out, 0x04034b50); u16(out, needed); u16(out, 0); u16(out, method); u16(out, 0); u16(out, 0x21);
        u32(out, crc); u32(out, quint32(e.data.size())); u32(out, size);
        u16(out, quint16(localName.size())); u16(out, 0);
        out += localName + e.data;
        const quint32 mode = e.mode.value_or(e.symlink ? 0120777 : folder ? 040755 : e.executable ? 0100755 : 0100644);
        u32(directory, 0x02014b50); u16(directory, quint16(e.host << 8 | 20)); u16(directory, needed); u16(directory, 0);
        u16(directory, method); u16(directory, 0); u16(directory, 0x21);
        u32(directory, crc); u32(directory, quint32(e.data.size())); u32(directory, size);
        u16(directory, quint16(e.name.size())); u16(directory, quint16(e.centralExtra.size())); u16(directory, 0);
        u16(directory, 0); u16(directory, 0); u32(directory, mode << 16); u32(directory, offset);
        directory += e.name + e.centralExtra;
    }
    const quint32 start = quint32(out.size());
    out += directory;
    const quint16 count = declared.value_or(quint16(entries.size()));
    u32(out, 0x06054b50); u16(out, 0); u16(out, 0); u16(out, count); u16(out, count);
    u32(out, quint32(directory.size())); u32(out, start); u16(out, 0);
    return out;
}
