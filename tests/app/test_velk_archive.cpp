// Update archives: which entries the check lets through, whatever the archive declares and whichever
// host made it, so that `unzip` never unpacks a link, a climbing name or a bomb.
#include "link/velk_archive.h"
#include "zip_writer.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

namespace {

QByteArray sha256(const QByteArray &data) { return QCryptographicHash::hash(data, QCryptographicHash::Sha256); }

QByteArray installationZip()
{
    return makeZip({{"shop-491562/", {}}, {"shop-491562/VERSION", "491562"}, {"shop-491562/data/app.txt", "app"}});
}

// The top folder and `count - 1` empty files in it.
QByteArray manyEntries(int count)
{
    QList<ZipEntry> entries{{"shop-1/", {}}};
    for (int i = 1; i < count; ++i)
        entries.append({"shop-1/f" + QByteArray::number(i), {}});
    return makeZip(entries);
}

// An entry of `mib` MiB of zeros in about a KiB per MiB: one MiB deflated and ended by a full flush
// (so that nothing in it looks back further), repeated, then a final empty block.
ZipEntry zeros(const QByteArray &name, quint32 mib)
{
    const QByteArray chunk(1 << 20, '\0');
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    QByteArray piece(64 << 10, '\0'), tail(64, '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(chunk.constData()));
    z.avail_in = uInt(chunk.size());
    z.next_out = reinterpret_cast<Bytef *>(piece.data());
    z.avail_out = uInt(piece.size());
    deflate(&z, Z_FULL_FLUSH);
    piece.resize(piece.size() - qsizetype(z.avail_out));
    z.next_out = reinterpret_cast<Bytef *>(tail.data());
    z.avail_out = uInt(tail.size());
    deflate(&z, Z_FINISH);
    tail.resize(tail.size() - qsizetype(z.avail_out));
    deflateEnd(&z);
    const uLong chunkCrc = crc32(0, reinterpret_cast<const Bytef *>(chunk.constData()), uInt(chunk.size()));
    uLong crc = chunkCrc;
    for (quint32 i = 1; i < mib; ++i)
        crc = crc32_combine(crc, chunkCrc, chunk.size());
    ZipEntry entry{name, piece.repeated(mib) + tail};
    entry.deflated = true;
    entry.crc = quint32(crc);
    entry.size = mib << 20;
    return entry;
}

// An archive as libarchive's writer (our packaging's) makes it.
struct Written
{
    const char *name;
    mode_t type = AE_IFREG;
    QByteArray data = {};
    const char *hardlink = nullptr;
};
QByteArray writtenByLibarchive(const char *format, const QList<Written> &entries)
{
    QByteArray out;
    archive *writer = archive_write_new();
    archive_write_set_format_by_name(writer, format);
    archive_write_set_bytes_in_last_block(writer, 1);
    archive_write_open2(
        writer, &out, nullptr,
        [](archive *, void *client, const void *buffer, size_t length) -> la_ssize_t {
            static_cast<QByteArray *>(client)->append(static_cast<const char *>(buffer), qsizetype(length));
            return la_ssize_t(length);
        },
        nullptr, nullptr);
    for (const Written &w : entries) {
        archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname(entry, w.name);
        archive_entry_set_filetype(entry, w.type);
        archive_entry_set_perm(entry, w.type == AE_IFDIR ? 0755 : 0644);
        archive_entry_set_size(entry, w.hardlink ? 0 : w.data.size());
        if (w.hardlink)
            archive_entry_set_hardlink(entry, w.hardlink);
        archive_write_header(writer, entry);
        archive_write_data(writer, w.data.constData(), size_t(w.data.size()));
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
    return out;
}

// An "ASi Unix" extra field giving `mode`: CRC, mode, link target size, uid, gid, link target.
QByteArray asiUnixField(quint16 mode, const QByteArray &target)
{
    QByteArray body(10, '\0');
    qToLittleEndian<quint16>(mode, body.data());
    qToLittleEndian<quint32>(quint32(target.size()), body.data() + 2);
    body += target;
    QByteArray field(8, '\0');
    qToLittleEndian<quint16>(0x756e, field.data());
    qToLittleEndian<quint16>(quint16(4 + body.size()), field.data() + 2);
    qToLittleEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))),
                             field.data() + 4);
    return field + body;
}

} // namespace

class TestVelkArchive : public QObject
{
    Q_OBJECT

private slots:
    // Each archive, checked with its right digest: accepted (empty `refusal`) or refused for the reason
    // whose words `refusal` holds.
    void entries_data()
    {
        QTest::addColumn<QByteArray>("zip");
        QTest::addColumn<QString>("refusal");
        const QString special = "neither a file nor a folder", outside = "outside its folder";

        QTest::newRow("files and folders") << installationZip() << "";
        QTest::newRow("written by the packaging's writer")
            << writtenByLibarchive("zip", {{"shop-1/", AE_IFDIR}, {"shop-1/VERSION", AE_IFREG, "491562"},
                                           {"shop-1/data/app.txt", AE_IFREG, QByteArray(100000, 'a')}})
            << "";

        // unzip and Expand-Archive find the end record behind them.
        QTest::newRow("bytes after the end record") << installationZip() + QByteArray(20000, '\0') << "";

        QTest::newRow("Unix link") << makeZip({{"shop-1/", {}}, {"shop-1/l", "/etc", true}}) << special;
        // unzip makes links of these too; libarchive alone reads them as files.
        QTest::newRow("link from a FAT host") << makeZip({{"shop-1/", {}}, {.name = "shop-1/passwd", .data = "/etc/passwd",
                                                                          .host = 0, .mode = 0120644}})
                                              << special;
        QTest::newRow("link from an Atari host") << makeZip({{.name = "shop-1/l", .data = "/etc", .host = 5, .mode = 0120777}})
                                                 << special;
        QTest::newRow("link in an ASi Unix field")
            << makeZip({{.name = "shop-1/l", .data = "/etc", .mode = 0, .centralExtra = asiUnixField(0120777, "/etc")}})
            << special;
        QTest::newRow("fifo") << makeZip({{.name = "shop-1/p", .mode = 010644}}) << special;
        // ZIP has no hard links; an archive of another format is not read at all.
        QTest::newRow("hard link in a tar")
            << writtenByLibarchive("pax", {{"shop-1/a", AE_IFREG, "x"}, {"shop-1/b", AE_IFREG, {}, "shop-1/a"}})
            << "no readable ZIP";

        QTest::newRow("parent part") << makeZip({{"shop-1/../../x", "x"}}) << outside;
        QTest::newRow("absolute") << makeZip({{"/etc/x", "x"}}) << outside;
        QTest::newRow("drive letter") << makeZip({{"C:x", "x"}}) << outside;
        QTest::newRow("backslash") << makeZip({{"shop-1\\..\\x", "x"}}) << outside;

        QTest::newRow("entries past the declared count")
            << makeZip({{"shop-1/", {}}, {"shop-1/a", "a"}, {"shop-1/../../x", "x"}}, 1) << "disagree";
        // The count is taken from the directory, not from the end record's 16 bits.
        QTest::newRow("65537 entries counted as 1") << manyEntries(65537) << "more than 20000 entries";
        QTest::newRow("too many entries") << manyEntries(20001) << "more than 20000 entries";
        QTest::newRow("local header of another name")
            << makeZip({{"shop-1/", {}}, {.name = "shop-1/aa/x", .data = "x", .localName = "shop-1/../x"}}) << outside;
        QTest::newRow("local header of another safe name")
            << makeZip({{"shop-1/", {}}, {.name = "shop-1/a", .data = "x", .localName = "shop-1/b"}}) << "disagree";
        ZipEntry badCrc = zeros("shop-1/a", 1);
        badCrc.crc ^= 1;
        QTest::newRow("data whose CRC does not match") << makeZip({{"shop-1/", {}}, badCrc}) << "damaged";
        QTest::newRow("bomb") << makeZip({{"shop-1/", {}}, zeros("shop-1/a", 1025)}) << "more than 1073741824 bytes";
        QTest::newRow("not a zip") << QByteArray("PK but nothing else") << "no readable ZIP";
    }
    void entries()
    {
        QFETCH(QByteArray, zip);
        QFETCH(QString, refusal);
        QTemporaryDir dir;
        QFile file(dir.filePath("a.zip"));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(zip) == zip.size());
        file.close();
        const VelkArchiveCheck check = velkCheckArchive(file.fileName(), sha256(zip));
        QVERIFY2(check.ok == refusal.isEmpty(), qPrintable(check.problem));
        QVERIFY2(check.problem.contains(refusal), qPrintable(check.problem));
        QVERIFY(!velkCheckArchive(file.fileName(), sha256("other")).ok);
    }

    // A bomb within the limits unpacks; one byte over them is refused, whatever the directory says.
    void limitsAreWhatIsUnpacked()
    {
        const QByteArray zip = makeZip({{"shop-1/", {}}, zeros("shop-1/a", 4)});
        QVERIFY(velkCheckZip(zip, {2, 4 << 20}).ok);
        QVERIFY(!velkCheckZip(zip, {1, 4 << 20}).ok);
        QVERIFY(!velkCheckZip(zip, {2, (4 << 20) - 1}).ok);
        // Both headers of the entry say it unpacks to 1 byte.
        QByteArray understated = zip;
        qToLittleEndian<quint32>(1, understated.data() + understated.lastIndexOf("PK\x03\x04") + 22);
        qToLittleEndian<quint32>(1, understated.data() + understated.lastIndexOf("PK\x01\x02") + 24);
        const VelkArchiveCheck check = velkCheckZip(understated, {2, 1 << 20});
        QVERIFY2(!check.ok, qPrintable(check.problem));
    }
};

QTEST_GUILESS_MAIN(TestVelkArchive)
#include "test_velk_archive.moc"
