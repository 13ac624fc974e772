#include "velk_archive.h"

#include <QCryptographicHash>
#include <QFile>
#include <QList>
#include <QtEndian>

namespace {

quint16 u16(const QByteArray &data, qsizetype at) { return qFromLittleEndian<quint16>(data.constData() + at); }
quint32 u32(const QByteArray &data, qsizetype at) { return qFromLittleEndian<quint32>(data.constData() + at); }
quint64 u64(const QByteArray &data, qsizetype at) { return qFromLittleEndian<quint64>(data.constData() + at); }

constexpr quint32 kEndOfDirectory = 0x06054b50;
constexpr quint32 kZip64End = 0x06064b50;
constexpr quint32 kZip64Locator = 0x07064b50;
constexpr quint32 kDirectoryEntry = 0x02014b50;

} // namespace

QByteArray velkFileDigest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    return hash.result();
}

bool velkZipEntries(const QByteArray &zip, QList<QByteArray> *names, QList<bool> *links)
{
    // The end record sits in the last 22 bytes plus a comment of up to 64 KiB.
    const qsizetype size = zip.size();
    qsizetype end = -1;
    for (qsizetype at = size - 22; at >= 0 && at >= size - 22 - 0xFFFF; --at) {
        if (u32(zip, at) == kEndOfDirectory) {
            end = at;
            break;
        }
    }
    if (end < 0)
        return false;
    quint64 count = u16(zip, end + 10);
    quint64 offset = u32(zip, end + 16);
    if (count == 0xFFFF || offset == 0xFFFFFFFF) {
        if (end < 20 || u32(zip, end - 20) != kZip64Locator)
            return false;
        const quint64 record = u64(zip, end - 20 + 8);
        if (quint64(size) < 56 || record > quint64(size) - 56 || u32(zip, qsizetype(record)) != kZip64End)
            return false;
        count = u64(zip, qsizetype(record) + 32);
        offset = u64(zip, qsizetype(record) + 48);
    }
    qsizetype at = qsizetype(qMin(offset, quint64(size)));
    for (quint64 i = 0; i < count; ++i) {
        if (at + 46 > size || u32(zip, at) != kDirectoryEntry)
            return false;
        const quint16 madeBy = u16(zip, at + 4);
        const qsizetype nameLength = u16(zip, at + 28);
        const qsizetype extraLength = u16(zip, at + 30);
        const qsizetype commentLength = u16(zip, at + 32);
        const quint32 external = u32(zip, at + 38);
        if (at + 46 + nameLength > size)
            return false;
        names->append(zip.mid(at + 46, nameLength));
        // Made on Unix: the high half of the external attributes is the file mode.
        links->append((madeBy >> 8) == 3 && ((external >> 16) & 0xF000) == 0xA000);
        at += 46 + nameLength + extraLength + commentLength;
    }
    return true;
}

bool velkZipEntrySafe(const QByteArray &name)
{
    if (name.isEmpty() || name.startsWith('/') || name.contains('\\') || name.contains(':') || name.contains('\0'))
        return false;
    for (const QByteArray &part : name.split('/'))
        if (part == "..")
            return false;
    return true;
}

VelkArchiveCheck velkCheckArchive(const QString &path, const QByteArray &sha256)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {false, QStringLiteral("cannot read the archive")};
    // Mapped rather than read: an installation archive can be large.
    const qint64 length = file.size();
    const uchar *mapped = length > 0 ? file.map(0, length) : nullptr;
    const QByteArray zip = mapped ? QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), qsizetype(length))
                                  : file.readAll();
    if (sha256.isEmpty() || QCryptographicHash::hash(zip, QCryptographicHash::Sha256) != sha256)
        return {false, QStringLiteral("the archive's SHA-256 differs from the signed one")};
    QList<QByteArray> names;
    QList<bool> links;
    if (!velkZipEntries(zip, &names, &links) || names.isEmpty())
        return {false, QStringLiteral("the archive is no readable ZIP")};
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (!velkZipEntrySafe(names.at(i)) || links.at(i))
            return {false, QStringLiteral("the archive holds an entry that would land outside its folder: ")
                               + QString::fromUtf8(names.at(i))};
    }
    return {true, {}};
}
