// The archive part: velkCheckZip's readers (libarchive and libzip).
#include "link/velk_zip_check.h"

#include <QList>
#include <QtEndian>

#include <archive.h>
#include <archive_entry.h>
#include <zip.h>

#include <algorithm>
#include <memory>
#include <type_traits>

// An update archive is read three times, and all three must agree on the set of entry names:
//  - libzip, by the central directory, as `unzip` and Expand-Archive read it: it counts the entries
//    the directory holds, not the end record's 16-bit count, and refuses a directory whose size and
//    count disagree;
//  - libarchive's seekable reader, by the directory's offsets but with the local headers' names (and
//    a warning when their sizes or CRC differ from the directory's); it unpacks every entry, so the
//    size cap holds whatever sizes the archive declares;
//  - libarchive's streaming reader, header after header from the start of the file.
// What remains are the extractors' own readings of names (`unzip` drops "../" parts, .NET decodes
// names as CP437 or UTF-8), which the name rules make moot, and fields only one reader looks at.

namespace {

// The Unix file type in a mode: none (DOS-style attributes), a regular file or a folder is fine.
constexpr quint32 kTypeMask = 0170000;
constexpr quint32 kRegularFile = 0100000;
constexpr quint32 kFolder = 0040000;
// The "ASi Unix" extra field: a CRC (4 bytes), then the mode (2 bytes).
constexpr zip_uint16_t kAsiUnixField = 0x756e;

bool fileOrFolder(quint32 mode)
{
    const quint32 type = mode & kTypeMask;
    return type == 0 || type == kRegularFile || type == kFolder;
}

VelkArchiveCheck refused(const QString &problem) { return {false, problem}; }
VelkArchiveCheck unreadable() { return refused(QStringLiteral("the archive is no readable ZIP")); }
VelkArchiveCheck outside(const QByteArray &name)
{
    return refused(QStringLiteral("the archive holds an entry that would land outside its folder: ")
                   + QString::fromUtf8(name));
}
VelkArchiveCheck special(const QByteArray &name)
{
    return refused(QStringLiteral("the archive holds an entry that is neither a file nor a folder: ")
                   + QString::fromUtf8(name));
}
VelkArchiveCheck disagree() { return refused(QStringLiteral("the archive's directory and its entries disagree")); }
VelkArchiveCheck tooMany(const VelkZipLimits &limits)
{
    return refused(QStringLiteral("the archive holds more than %1 entries").arg(limits.entries));
}
VelkArchiveCheck tooLarge(const VelkZipLimits &limits)
{
    return refused(QStringLiteral("the archive unpacks to more than %1 bytes").arg(limits.bytes));
}

// libarchive reports an entry's type only when its "made by" host is Unix, and reads entries from other
// hosts as regular files; `unzip` also makes links of those (FAT when the DOS bits agree with the mode,
// VMS, Atari, BeOS, AtheOS) and takes the mode from an ASi Unix field when the attributes hold none.
// libarchive does not hand out the raw attributes, libzip does: an entry whose attributes or ASi field
// name any type other than file or folder is refused, whatever its host.
// ZIP_CHECKCONS is left out: it refuses the archives libarchive's writer makes (our packaging's).
VelkArchiveCheck readDirectory(const QByteArray &zip, const VelkZipLimits &limits, QList<QByteArray> *names)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(zip.constData(), zip_uint64_t(zip.size()), 0, &error);
    zip_t *opened = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    const bool inconsistent = zip_error_code_zip(&error) == ZIP_ER_INCONS;
    zip_error_fini(&error);
    if (!opened) {
        if (source)
            zip_source_free(source);
        // Among others: an end record whose count or size the directory does not match.
        return inconsistent ? disagree() : unreadable();
    }
    const std::unique_ptr<zip_t, decltype(&zip_discard)> archive(opened, zip_discard);
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count <= 0)
        return unreadable();
    if (count > limits.entries)
        return tooMany(limits);
    // The sizes the directory declares: a bomb is refused before anything is unpacked.
    quint64 declared = 0;
    for (zip_uint64_t i = 0; i < zip_uint64_t(count); ++i) {
        const char *name = zip_get_name(archive.get(), i, ZIP_FL_ENC_RAW);
        zip_uint32_t attributes = 0;
        zip_stat_t info;
        if (!name || zip_file_get_external_attributes(archive.get(), i, 0, nullptr, &attributes) != 0
            || zip_stat_index(archive.get(), i, ZIP_FL_UNCHANGED, &info) != 0 || !(info.valid & ZIP_STAT_SIZE))
            return unreadable();
        names->append(QByteArray(name));
        if (!velkZipEntrySafe(names->last()))
            return outside(names->last());
        zip_uint16_t length = 0;
        const zip_uint8_t *asi =
            zip_file_extra_field_get_by_id(archive.get(), i, kAsiUnixField, 0, &length, ZIP_FL_CENTRAL);
        if (!fileOrFolder(attributes >> 16) || (asi && length >= 6 && !fileOrFolder(asi[4] | quint32(asi[5]) << 8)))
            return special(names->last());
        if (info.size > quint64(limits.bytes) - declared)
            return tooLarge(limits);
        declared += info.size;
    }
    return {true, {}};
}

// The file up to the comment of its last end record. libarchive's seekable reader looks for that record
// in the last 16 KiB only, while `unzip`, .NET and libzip look as far back as a comment reaches (64 KiB)
// and so accept bytes after it. Cut here for libarchive alone: if the cut lands elsewhere than where
// the others found the directory, the names disagree and the archive is refused.
QByteArray untilEndRecord(const QByteArray &zip)
{
    const qsizetype end = zip.lastIndexOf("PK\x05\x06");
    if (end < 0 || end > zip.size() - 22)
        return zip;
    const qsizetype comment = qFromLittleEndian<quint16>(zip.constData() + end + 20);
    return QByteArray::fromRawData(zip.constData(), qMin(zip.size(), end + 22 + comment));
}

// The entries as libarchive reads them; the seekable reader also unpacks each one (in memory, counted).
VelkArchiveCheck walk(const QByteArray &zip, bool seekable, const VelkZipLimits &limits, QList<QByteArray> *names)
{
    const std::unique_ptr<archive, decltype(&archive_read_free)> reader(archive_read_new(), archive_read_free);
    if (!reader)
        return unreadable();
    if (seekable)
        archive_read_support_format_zip_seekable(reader.get());
    else
        archive_read_support_format_zip_streamable(reader.get());
    if (archive_read_open_memory(reader.get(), zip.constData(), size_t(zip.size())) != ARCHIVE_OK)
        return unreadable();
    auto damaged = [&] {
        const char *why = archive_error_string(reader.get());
        return refused(QStringLiteral("the archive is damaged: ") + QString::fromUtf8(why ? why : "unknown"));
    };
    qint64 unpacked = 0;
    archive_entry *entry = nullptr;
    for (;;) {
        const int read = archive_read_next_header(reader.get(), &entry);
        if (read == ARCHIVE_EOF)
            break;
        // Warnings count too: they tell of a local header that differs from the directory (sizes,
        // CRC) or of a name that cannot be converted.
        if (read != ARCHIVE_OK)
            return damaged();
        if (names->size() >= limits.entries)
            return tooMany(limits);
        const char *path = archive_entry_pathname(entry);
        names->append(QByteArray(path ? path : ""));
        if (!velkZipEntrySafe(names->last()))
            return outside(names->last());
        const mode_t type = archive_entry_filetype(entry);
        if ((type != AE_IFREG && type != AE_IFDIR) || archive_entry_hardlink(entry) || archive_entry_symlink(entry))
            return special(names->last());
        if (!seekable)
            continue;
        const void *block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        int data;
        while ((data = archive_read_data_block(reader.get(), &block, &size, &offset)) == ARCHIVE_OK) {
            if (qint64(size) > limits.bytes - unpacked)
                return tooLarge(limits);
            unpacked += qint64(size);
        }
        if (data != ARCHIVE_EOF)
            return damaged();
    }
    return {true, {}};
}

VelkArchiveCheck checkZip(const QByteArray &zip, const VelkZipLimits &limits)
{
    QList<QByteArray> directory, seekable, streamed;
    VelkArchiveCheck check = readDirectory(zip, limits, &directory);
    if (check.ok)
        check = walk(untilEndRecord(zip), true, limits, &seekable);
    if (check.ok)
        check = walk(zip, false, limits, &streamed);
    if (!check.ok)
        return check;
    // The same names, in whatever order each reader lists them.
    for (QList<QByteArray> *names : {&directory, &seekable, &streamed})
        std::sort(names->begin(), names->end());
    if (directory != seekable || seekable != streamed)
        return disagree();
    return check;
}

} // namespace

extern "C" Q_DECL_EXPORT void talvorCheckZip(const QByteArray &zip, const VelkZipLimits &limits, VelkArchiveCheck *check)
{
    *check = checkZip(zip, limits);
}

static_assert(std::is_same_v<decltype(&talvorCheckZip), VelkZipCheckEntry>);
