/*
 * Checks the ZIP writers and readers against each other, against zlib and against the command-line
 * tools unzip, zipinfo, zip and python3, which must be runnable. The usual path builds entries,
 * encodes them with a fixed time, and compares the bytes or decodes them again. For refusals, a
 * valid archive is encoded first and one field is then overwritten at its known offset, mostly in
 * a central record, so that a single rule is broken and the expected failure code and message
 * belong to it. Random input comes from fixed seeds, so runs repeat exactly.
 */
#include "data/archive/zip_archive.h"

#include "core/sha256.h"

#include "support/failure_expect.h"
#include "support/test_support.h"
#include "data/backup/backup_test_tools.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTimeZone>

#include <gtest/gtest.h>
#include <zlib.h>

namespace zm::backup {
namespace {

// This is 2024-03-05 07:08:09.500 UTC. The odd second and the half second are both lost in a DOS
// time, which counts in steps of two seconds, so readers of the archive see 07:08:08.
const QDateTime kArchiveTime = QDateTime::fromMSecsSinceEpoch(1709622489500, Qt::UTC);

// The order is part of the contract: tests address these entries by index, with the image at 2 and
// the empty one at 3. Calls return equal contents, so a second call can serve as the expected
// value for archives built from an earlier one.
std::vector<archive::ZipEntry> crossCheckEntries()
{
    QByteArray image(5000, '\0');
    // The pattern repeats after 251 bytes, because 251 is prime and does not divide 7919. The
    // image therefore holds many byte values and still compresses, which the checks for the
    // deflate method rely on.
    for (int i = 0; i < image.size(); ++i)
        image[i] = static_cast<char>((i * 7919) % 251);
    return {archive::ZipEntry(QStringLiteral("manifest.json"), QByteArray("{\n  \"format_version\": 1\n}")),
            archive::ZipEntry(QStringLiteral("database.json"), QByteArray("{\"account_book\":[]}").repeated(40)),
            archive::ZipEntry(QStringLiteral("attachments/img_1.jpg"), image),
            archive::ZipEntry(QStringLiteral("attachments/empty.jpg"), QByteArray())};
}

// Works on its own copy, so a good archive can be patched several times for separate cases. The
// low byte goes first, as ZIP stores numbers: 10 becomes 0a 00. The caller must pass an offset
// with two bytes behind it.
QByteArray patchU16(QByteArray bytes, qsizetype at, quint16 value)
{
    bytes[at] = static_cast<char>(value & 0xff);
    bytes[at + 1] = static_cast<char>(value >> 8);
    return bytes;
}

QByteArray patchU32(QByteArray bytes, qsizetype at, quint32 value)
{
    // Two little-endian halves, low one first: 0x12345678 is written as 78 56 34 12.
    bytes = patchU16(bytes, at, value & 0xffff);
    return patchU16(bytes, at + 2, value >> 16);
}

// Offset of the central record of the entry named `name`.
qsizetype centralRecordOf(const QByteArray& archive, const QByteArray& name)
{
    // The end record is 22 bytes when it has no comment, so this search works on archives without
    // an archive comment, as encode returns them here.
    const qsizetype eocd = archive.size() - 22;
    // Three of the four offset bytes are read, so the central directory has to start below 16 MiB.
    // The casts to uchar keep bytes from 0x80 up from being sign-extended.
    qsizetype pos = static_cast<uchar>(archive[eocd + 16]) | (static_cast<uchar>(archive[eocd + 17]) << 8)
        | (static_cast<uchar>(archive[eocd + 18]) << 16);
    while (pos < eocd) {
        const int nameLength = static_cast<uchar>(archive[pos + 28]) | (static_cast<uchar>(archive[pos + 29]) << 8);
        // Names are compared as raw bytes, so a name patched into invalid UTF-8 can still be
        // found.
        if (archive.mid(pos + 46, nameLength) == name)
            return pos;
        // Steps over the 46 fixed bytes and the name. A record with an extra field or a comment
        // would put the walk out of step, so it suits records that have neither.
        pos += 46 + nameLength;
    }
    // Not found. Callers add field offsets to the result, so the name has to be spelled as it
    // stands in the patched archive, not as in the entry it came from.
    return -1;
}

// The same bytes are judged by three outside programs and then by the project's own decoder, so a
// mistake shared by the writer and the decoder would still show.
TEST(ZipArchiveTest, WrittenArchiveIsReadByInfoZipAndPython)
{
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("backup.zorvel"));
    const QByteArray bytes = archive::ZipArchive::encode(crossCheckEntries(), kArchiveTime);
    ASSERT_TRUE(test::writeFile(path, bytes));

    const test::ToolRun unzip = test::runTool(QStringLiteral("unzip"), {QStringLiteral("-t"), path});
    EXPECT_EQ(unzip.exitCode, 0) << unzip.output.toStdString();
    EXPECT_TRUE(unzip.output.trimmed().endsWith(QStringLiteral("No errors detected in compressed data of ") + path
                                                + QLatin1Char('.')))
        << unzip.output.toStdString();

    // With -T, zipinfo prints times as sortable digits, which makes them easy to compare. File
    // rows begin with the permission column, so the filter on the first character drops the header
    // and the summary line.
    const test::ToolRun info = test::runTool(QStringLiteral("zipinfo"), {QStringLiteral("-T"), path});
    QStringList rows;
    for (const QString& line : info.output.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1Char('-')) || line.startsWith(QLatin1Char('?')))
            rows << line.simplified();
    // Stops the test on a wrong count, since the loop below indexes the rows.
    ASSERT_EQ(rows.size(), 4) << info.output.toStdString();
    const QStringList names{QStringLiteral("manifest.json"), QStringLiteral("database.json"),
                            QStringLiteral("attachments/img_1.jpg"), QStringLiteral("attachments/empty.jpg")};
    for (int i = 0; i < 4; ++i) {
        // Cells are counted from the end of the row: name, time, then method. This works because
        // none of the names contains a space.
        const QStringList cells = rows[i].split(QLatin1Char(' '));
        EXPECT_EQ(cells.last(), names[i]);
        EXPECT_EQ(cells[cells.size() - 2], QStringLiteral("20240305.070808")) << rows[i].toStdString();
        // The empty entry has nothing to compress and is stored; the other three are deflated.
        EXPECT_EQ(cells[cells.size() - 3], i == 3 ? QStringLiteral("stor") : QStringLiteral("defN"))
            << rows[i].toStdString();
    }
    // Time: 7 << 11 | 8 << 5 | 4 is 0x3904, where 4 stands for 8 seconds. Date: (2024 - 1980) << 9
    // | 3 << 5 | 5 is 0x5865.
    EXPECT_EQ(archive::ZipArchive::encodeDosDateTime(kArchiveTime), (archive::DosDateTime{0x3904, 0x5865}));

    // testzip returns the name of the first damaged member, or None. The printed line per member
    // must match the format of the expected list built below, digit for digit.
    const QString script =
        QStringLiteral("import sys, zipfile, hashlib\n"
                       "z = zipfile.ZipFile(sys.argv[1])\n"
                       "assert z.testzip() is None\n"
                       "for i in z.infolist():\n"
                       "    print(i.filename, '%08x' % i.CRC, hashlib.sha256(z.read(i.filename)).hexdigest())\n");
    const test::ToolRun py = test::runTool(QStringLiteral("python3"), {QStringLiteral("-c"), script, path});
    ASSERT_EQ(py.exitCode, 0) << py.output.toStdString();
    QStringList expected;
    // Width 8, base 16 and zero padding mirror Python's %08x, so a checksum with leading zeros
    // still compares equal. The list follows input order, which also pins the order of the
    // directory.
    for (const archive::ZipEntry& e : crossCheckEntries())
        expected << QStringLiteral("%1 %2 %3")
                        .arg(e.name())
                        .arg(archive::crc32(e.bytes()), 8, 16, QLatin1Char('0'))
                        .arg(QString::fromLatin1(test::sha256HexOf(e.bytes())));
    EXPECT_EQ(py.output.trimmed().split(QLatin1Char('\n')), expected);

    const archive::ZipArchive back = archive::ZipArchive::decode(bytes);
    ASSERT_EQ(back.entries().size(), 4u);
    EXPECT_EQ(back.entries()[3].method(), archive::ZipCompressionMethod::stored);
    EXPECT_EQ(back.entries()[2].method(), archive::ZipCompressionMethod::deflate);
    EXPECT_EQ(back[QStringLiteral("attachments/img_1.jpg")]->bytes(), crossCheckEntries()[2].bytes());
    // The second comes back as 8, not 9: the entry carries the time the archive could hold, not
    // the one passed to encode.
    EXPECT_EQ(back.entries()[0].modifiedAt(), QDateTime(QDate(2024, 3, 5), QTime(7, 8, 8), Qt::UTC));
    // Lookup by name gives a null pointer for an absent entry and does not throw. The lookups that
    // dereference the result directly use names known to be present.
    EXPECT_EQ(back[QStringLiteral("nope")], nullptr);
}

// Text-like bytes that compress, with long-range repeats that cross the
// writer's 4 MiB piece boundaries.
QByteArray largeCompressibleText(qsizetype size)
{
    // The seed is fixed and the generator is local, so equal sizes give equal text, and a shorter
    // text is a prefix of a longer one.
    QRandomGenerator rng(20240305);
    static const char* words[] = {"\"amount\":",  "\"remark\":\"午饭\",",    "{\"id\":",        "},", "\"book_id\":1,",
                                  "\"tags\":[],", "\"time\":1709622489500,", "\"category\":41,"};
    QByteArray text;
    // The loop can overshoot by the last word and number, which together stay well under 64 bytes,
    // so the buffer need not grow.
    text.reserve(size + 64);
    while (text.size() < size) {
        text.append(words[rng.bounded(8)]);
        text.append(QByteArray::number(rng.bounded(100000)));
    }
    // Cuts the overshoot to give the exact byte count. The cut may fall inside a multi-byte
    // character, which is harmless because the text is used as plain bytes.
    text.resize(size);
    return text;
}

// The raw DEFLATE size of `bytes` as one zlib stream at level 6.
qsizetype singleStreamDeflateSize(const QByteArray& bytes)
{
    z_stream zs{};
    // Negative window bits ask zlib for raw DEFLATE without header or trailer, the form ZIP
    // entries hold, so the size compares directly with the archive's. EXPECT is used because
    // ASSERT cannot return from a function with a result.
    EXPECT_EQ(deflateInit2(&zs, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // With room for deflateBound bytes, one call with Z_FINISH can consume the input and end the
    // stream, so no output loop is needed.
    QByteArray out(static_cast<qsizetype>(deflateBound(&zs, static_cast<uLong>(bytes.size()))), '\0');
    // zlib declares next_in without const by default, but deflate does not write through it.
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    zs.avail_in = static_cast<uInt>(bytes.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    const qsizetype size = static_cast<qsizetype>(zs.total_out);
    deflateEnd(&zs);
    return size;
}

TEST(ZipArchiveTest, LargeEntriesDeflatedInPiecesJoinIntoOneStreamOthersReadAndBytesRepeat)
{
    // 4 MiB + 1 byte and 13 MiB: one piece boundary just before the end, and
    // several; beside them a small entry and many small images, compressed
    // as single streams.
    std::vector<archive::ZipEntry> entries{
        archive::ZipEntry(QStringLiteral("manifest.json"), QByteArray("{\n  \"format_version\": 1\n}")),
        archive::ZipEntry(QStringLiteral("database.json"), largeCompressibleText((qsizetype(13) << 20) + 12345)),
        archive::ZipEntry(QStringLiteral("attachments/edge.bin"), largeCompressibleText((qsizetype(4) << 20) + 1))};
    // Sizes differ by one byte from image to image, so contents swapped between entries would fail
    // the comparison after decoding.
    for (int i = 0; i < 40; ++i)
        entries.emplace_back(QStringLiteral("attachments/img_%1.jpg").arg(i), largeCompressibleText(65536 + i));

    const QByteArray bytes = archive::ZipArchive::encode(entries, kArchiveTime);
    EXPECT_EQ(archive::ZipArchive::encode(entries, kArchiveTime), bytes)
        << "the archive bytes depend on the input only";

    const archive::ZipArchive back = archive::ZipArchive::decode(bytes);
    ASSERT_EQ(back.entries().size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(back.entries()[i].bytes(), entries[i].bytes()) << entries[i].name().toStdString();

    // The pieces cost almost nothing against one stream.
    const qsizetype database = centralRecordOf(bytes, "database.json");
    // A plain check for -1 would do, but the position cannot be 0 either, because local entries
    // come before the directory.
    ASSERT_GT(database, 0);
    // The compressed size sits at offset 20 of the central record. The upper bytes are widened to
    // quint32 before shifting, so the top one cannot run into the sign bit of an int.
    const quint32 compressed = static_cast<uchar>(bytes[database + 20])
        | (static_cast<uchar>(bytes[database + 21]) << 8) | (quint32(static_cast<uchar>(bytes[database + 22])) << 16)
        | (quint32(static_cast<uchar>(bytes[database + 23])) << 24);
    const qsizetype single = singleStreamDeflateSize(entries[1].bytes());
    // Allows half a percent over the single stream: 1,000,000 bytes there would permit 1,005,000
    // here. Pieces that could not refer back to the text before them would lose matches at their
    // start.
    EXPECT_LE(compressed, single + single / 200) << "single stream " << single;

    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("large.zorvel"));
    ASSERT_TRUE(test::writeFile(path, bytes));
    const test::ToolRun unzip = test::runTool(QStringLiteral("unzip"), {QStringLiteral("-tq"), path});
    EXPECT_EQ(unzip.exitCode, 0) << unzip.output.toStdString();
    // testzip checks the checksums, and the printed length shows that Python reads past the piece
    // joins to the very end of the entry.
    const QString script = QStringLiteral("import sys, zipfile\n"
                                          "z = zipfile.ZipFile(sys.argv[1])\n"
                                          "assert z.testzip() is None\n"
                                          "print(len(z.read('database.json')))\n");
    const test::ToolRun py = test::runTool(QStringLiteral("python3"), {QStringLiteral("-c"), script, path});
    ASSERT_EQ(py.exitCode, 0) << py.output.toStdString();
    EXPECT_EQ(py.output.trimmed(), QString::number(entries[1].bytes().size()));
}

// Feeding text through the stream must not be visible in the archive. The comparison is on whole
// archives, so checksums, sizes, method and deflated data have to agree as well.
TEST(ZipArchiveTest, StreamedEntryHasTheBytesOfTheWholeBufferWriter)
{
    // Sizes around the 4 MiB pieces: none, under one piece, exactly one,
    // one byte over, exactly two, and several with a short last piece. The
    // bytes arrive in uneven chunks, each followed by a commit.
    const qsizetype piece = qsizetype(4) << 20;
    // Placed before the database entry so that the streamed entry starts at an offset other than
    // 0.
    const QByteArray manifest("{\n  \"format_version\": 1\n}");
    for (const qsizetype size :
         {qsizetype(0), qsizetype(1), piece - 1, piece, piece + 1, 2 * piece, 2 * piece + (piece >> 2) + 17}) {
        SCOPED_TRACE(size);
        const QByteArray text = largeCompressibleText(size);
        archive::ZipDeflateStream stream;
        // 100003 does not divide 4 MiB: 41 chunks hold 4,100,123 bytes, so the first boundary at
        // 4,194,304 falls inside the 42nd. At size 0 the loop does not run, and finish must cope
        // without a commit.
        for (qsizetype at = 0; at < size; at += 100003) {
            stream.text().append(text.constData() + at, std::min<qsizetype>(100003, size - at));
            stream.commit();
        }
        const archive::ZipEntry streamed = stream.finish(QStringLiteral("database.json"));
        EXPECT_EQ(streamed.bytes(), text);
        EXPECT_EQ(streamed.deflatedData() != nullptr, size > 0) << "an empty entry is stored";
        // The digest is read after finish and covers the plain text, not the deflated data.
        EXPECT_EQ(stream.sha256(), QCryptographicHash::hash(text, QCryptographicHash::Sha256));

        const QByteArray whole =
            archive::ZipArchive::encode({archive::ZipEntry(QStringLiteral("manifest.json"), manifest),
                                         archive::ZipEntry(QStringLiteral("database.json"), text)},
                                        kArchiveTime);
        const QByteArray bytes = archive::ZipArchive::encode(
            {archive::ZipEntry(QStringLiteral("manifest.json"), manifest), streamed}, kArchiveTime);
        // Byte equality is stricter than a successful round trip: it also fails if the stream cuts
        // its pieces at other places than encode does.
        EXPECT_EQ(bytes, whole);
        EXPECT_EQ(archive::ZipArchive::decode(bytes)[QStringLiteral("database.json")]->bytes(), text);
    }
}

TEST(ZipArchiveTest, StreamWithoutItsTextKeepsLittleAndDeflatesAlike)
{
    // The same sizes around the pieces: the dropped text gives the deflated
    // data, CRC and digests the kept text gives, and never holds more than
    // two pieces and a window.
    const qsizetype piece = qsizetype(4) << 20;
    for (const qsizetype size : {qsizetype(0), qsizetype(1), piece, piece + 1, 5 * piece + 333}) {
        SCOPED_TRACE(size);
        const QByteArray text = largeCompressibleText(size);
        archive::ZipDeflateStream kept;
        archive::ZipDeflateStream dropped;
        // Set before text is added, as are the extra hash below and the same option in the stream
        // writer test.
        dropped.dropHandedOnText();
        // The hash is shared and already holds a prefix. The stream must go on from that state and
        // not reset it, so the final result covers the prefix followed by the text.
        auto alsoHashed = std::make_shared<crypto::Sha256>();
        alsoHashed->addData("prefix:");
        dropped.alsoHashInto(alsoHashed);
        qsizetype largestText = 0;
        for (qsizetype at = 0; at < size; at += 100003) {
            const qsizetype n = std::min<qsizetype>(100003, size - at);
            kept.text().append(text.constData() + at, n);
            kept.commit();
            dropped.text().append(text.constData() + at, n);
            dropped.commit();
            // Taken after commit, when text that is no longer needed has had its chance to go.
            // Between append and commit the buffer may be one chunk longer.
            largestText = std::max(largestText, dropped.text().size());
        }
        // The bound is 8,388,608 + 32,768 + 100,003 = 8,521,379 bytes. Of the sizes here just the
        // last one, 20,971,853 bytes, is larger, so it is the case that proves the text is
        // dropped.
        EXPECT_LE(largestText, 2 * piece + (qsizetype(32) << 10) + 100003);
        const archive::ZipEntry whole = kept.finish(QStringLiteral("database.json"));
        const archive::DeflatedZipEntry deflated = dropped.finishDeflated(QStringLiteral("database.json"));
        EXPECT_EQ(deflated.name, QStringLiteral("database.json"));
        EXPECT_EQ(deflated.size, size);
        // The empty entry has no deflated data and its pointer is null, so it is compared as an
        // empty array.
        EXPECT_EQ(deflated.deflated.data, whole.deflatedData() ? *whole.deflatedData() : QByteArray());
        EXPECT_EQ(deflated.deflated.crc, whole.deflatedCrc());
        EXPECT_EQ(dropped.sha256(), kept.sha256());
        EXPECT_EQ(alsoHashed->result(), QCryptographicHash::hash("prefix:" + text, QCryptographicHash::Sha256));
    }
}

// A device that takes the first `room` bytes and refuses the rest.
class FullDevice final : public QIODevice {
public:
    // Opens itself, so a writer can use the device right after construction. The room is a total
    // over the device's life, not per write.
    explicit FullDevice(qint64 room) : m_room(room) { open(QIODevice::WriteOnly); }
    QByteArray written;

protected:
    // QIODevice requires this override. The device is write-only, so reading reports an error.
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        // With room for 100 and 30 bytes written, a write of 200 takes 70 and returns 70. The next
        // one returns -1. A writer thus meets a short write first and an error after it.
        const qint64 n = std::min(size, m_room - qint64(written.size()));
        if (n <= 0)
            return -1;
        written.append(data, n);
        return n;
    }

private:
    qint64 m_room;
};

TEST(ZipArchiveTest, StreamWriterWritesTheBytesOfTheWholeBufferWriter)
{
    // The cross-check entries with a large one of several pieces and a
    // streamed database entry, added in batches of every split.
    std::vector<archive::ZipEntry> entries = crossCheckEntries();
    const QByteArray big = largeCompressibleText((qsizetype(9) << 20) + 5);
    entries.emplace_back(QStringLiteral("attachments/big.bin"), big);
    // This entry brings its own method and time, so the batch writer must honour both just as
    // encode does.
    entries.emplace_back(QStringLiteral("attachments/stored.bin"), QByteArray("as it is"),
                         archive::ZipCompressionMethod::stored, QDateTime::fromMSecsSinceEpoch(1600000000000, Qt::UTC));
    const QByteArray whole = archive::ZipArchive::encode(entries, kArchiveTime);

    archive::ZipDeflateStream stream;
    stream.dropHandedOnText();
    // The whole text is handed over without a commit, so finishDeflated has to process text that
    // is still pending.
    stream.text() = entries[1].bytes();
    const archive::DeflatedZipEntry database = stream.finishDeflated(entries[1].name());
    // The first two entries are added before the split. At split 2 the first batch below is empty,
    // and at 6 the last one is, so empty batches must add nothing and leave offsets unchanged.
    for (size_t split = 2; split <= entries.size(); ++split) {
        SCOPED_TRACE(split);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        archive::ZipStreamWriter writer(buffer, kArchiveTime);
        writer.add(std::vector<archive::ZipEntry>{entries[0]});
        // Must come second, where encode put the plain entry, because entry order decides offsets
        // and so the bytes.
        writer.add(database);
        writer.add(std::vector<archive::ZipEntry>(entries.begin() + 2, entries.begin() + qsizetype(split)));
        writer.add(std::vector<archive::ZipEntry>(entries.begin() + qsizetype(split), entries.end()));
        // finish returns the archive's total size in bytes, directory and end record included.
        EXPECT_EQ(writer.finish(), whole.size());
        EXPECT_EQ(bytes, whole);
    }

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    archive::ZipStreamWriter writer(buffer, kArchiveTime);
    writer.add(std::vector<archive::ZipEntry>{entries[0]});
    // The two equal names arrive in separate add calls, so the writer has to remember names across
    // batches.
    EXPECT_FAILURE(writer.add(std::vector<archive::ZipEntry>{entries[0]}), validation,
                   "ZIP 包含重复文件路径：manifest.json");
    // The path rules apply to an entry that arrives already deflated, too.
    EXPECT_FAILURE(writer.add(archive::DeflatedZipEntry{QStringLiteral("../x"), 0, {}}), corruptData,
                   "拒绝包含路径穿越的 ZIP 条目：../x");

    // 100 bytes are far fewer than these entries need, so the failure must surface from add,
    // without waiting for finish.
    FullDevice full(100);
    archive::ZipStreamWriter refused(full, kArchiveTime);
    EXPECT_FAILURE(refused.add(entries), storageUnavailable, "写入备份文件失败");
}

TEST(ZipArchiveTest, ReadsArchivesOfInfoZipAndPython)
{
    test::TempDir dir;
    const QString src = dir.file(QStringLiteral("src"));
    // Creates one directory with content and one without, because zip -r writes records for
    // directories as well as for files.
    QDir().mkpath(src + QStringLiteral("/attachments/sub"));
    QDir().mkpath(src + QStringLiteral("/emptydir"));
    const QByteArray db = QByteArray("{\"record\":[]}").repeated(500);
    const QByteArray image = QByteArray("JPEGDATA").repeated(300);
    ASSERT_TRUE(test::writeFile(src + QStringLiteral("/database.json"), db));
    ASSERT_TRUE(test::writeFile(src + QStringLiteral("/attachments/sub/a.jpg"), image));
    ASSERT_TRUE(test::writeFile(src + QStringLiteral("/attachments/b.jpg"), QByteArray()));
    // A map makes the comparison independent of the order in which a tool stores its files. It
    // names no directories, so a directory returned as an entry would fail the test.
    const QMap<QString, QByteArray> want{{QStringLiteral("database.json"), db},
                                         {QStringLiteral("attachments/sub/a.jpg"), image},
                                         {QStringLiteral("attachments/b.jpg"), QByteArray()}};
    // The parameter has the same name as the namespace. That works because lookup in front of ::
    // ignores variables, so archive::ZipEntry still names the type.
    const auto entriesOf = [](const archive::ZipArchive& archive) {
        QMap<QString, QByteArray> got;
        for (const archive::ZipEntry& e : archive.entries())
            got.insert(e.name(), e.bytes());
        return got;
    };

    const QString infoZip = dir.file(QStringLiteral("info.zip"));
    ASSERT_EQ(test::runTool(QStringLiteral("zip"),
                            {QStringLiteral("-r"), QStringLiteral("-6"), QStringLiteral("-q"), infoZip,
                             QStringLiteral("."), QStringLiteral("-x"), QStringLiteral("emptydir/*")},
                            src)
                  .exitCode,
              0);
    // The recursive run excluded emptydir, so this second run adds its directory record by name
    // and also updates an existing archive in place.
    ASSERT_EQ(
        test::runTool(QStringLiteral("zip"), {QStringLiteral("-q"), infoZip, QStringLiteral("emptydir")}, src).exitCode,
        0);
    EXPECT_EQ(entriesOf(archive::ZipArchive::decode(test::readFile(infoZip))), want);

    // The method name is used for the file name and is put into the script, so both Python methods
    // go through the same check.
    for (const QString& method : {QStringLiteral("ZIP_STORED"), QStringLiteral("ZIP_DEFLATED")}) {
        const QString pyZip = dir.file(method + QStringLiteral(".zip"));
        const QString script =
            QStringLiteral("import sys, zipfile, os\n"
                           "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.%1) as z:\n"
                           "    for n in ['database.json', 'attachments/sub/a.jpg', 'attachments/b.jpg']:\n"
                           "        z.write(os.path.join(sys.argv[2], n), n)\n")
                .arg(method);
        ASSERT_EQ(test::runTool(QStringLiteral("python3"), {QStringLiteral("-c"), script, pyZip, src}).exitCode, 0);
        EXPECT_EQ(entriesOf(archive::ZipArchive::decode(test::readFile(pyZip))), want) << method.toStdString();
    }

    // The option -fz forces ZIP64 records even for a small file. The decoder must refuse that
    // form; the code alone is checked, so the message is left open.
    const QString zip64 = dir.file(QStringLiteral("z64.zip"));
    ASSERT_EQ(test::runTool(QStringLiteral("zip"),
                            {QStringLiteral("-q"), QStringLiteral("-fz"), zip64, QStringLiteral("database.json")}, src)
                  .exitCode,
              0);
    EXPECT_EQ(test::failureOf([&] { archive::ZipArchive::decode(test::readFile(zip64)); }).code(),
              FailureCode::corruptData);

    const QString locked = dir.file(QStringLiteral("locked.zip"));
    ASSERT_EQ(test::runTool(QStringLiteral("zip"),
                            {QStringLiteral("-q"), QStringLiteral("-P"), QStringLiteral("secret"), locked,
                             QStringLiteral("database.json")},
                            src)
                  .exitCode,
              0);
    EXPECT_FAILURE(archive::ZipArchive::decode(test::readFile(locked)), corruptData, "不支持加密的 ZIP 备份包");
}

TEST(ZipArchiveTest, Crc32IsTheZipChecksum)
{
    // 0xcbf43926 is the well-known check value of CRC-32 for these nine digits.
    EXPECT_EQ(archive::crc32(QByteArray("123456789")), 0xcbf43926u);
    EXPECT_EQ(archive::crc32(QByteArray()), 0u);
    QRandomGenerator random(58);
    // The sizes lie around 8 and 64 bytes and just past 65536, where an implementation that works
    // in blocks changes its path.
    for (int size : {1, 7, 8, 9, 63, 64, 1000, 65537}) {
        // Three spare bytes leave room for the largest skew: with skew 2, the last byte read is at
        // index size + 1.
        QByteArray buffer(size + 3, '\0');
        for (char& c : buffer)
            c = static_cast<char>(random.bounded(256));
        // Moving the start by one or two bytes covers data that is not aligned, for which
        // word-wise reading needs care.
        for (int skew = 0; skew < 3; ++skew) {
            const auto* p = reinterpret_cast<const Bytef*>(buffer.constData() + skew);
            EXPECT_EQ(archive::crc32(buffer.constData() + skew, size), ::crc32(0, p, static_cast<uInt>(size))) << size;
        }
    }
}

TEST(ZipArchiveTest, DosTimesAreClampedAndRolledOver)
{
    const auto utc = [](int y, int mo, int d, int h, int mi, int s) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
    };
    // DOS dates start in 1980, so an earlier time becomes 1980-01-01 00:00:00. The date is then 0
    // << 9 | 1 << 5 | 1 = 33.
    EXPECT_EQ(archive::ZipArchive::encodeDosDateTime(utc(1979, 12, 31, 23, 59, 59)), (archive::DosDateTime{0, 33}));
    // 57 seconds are stored as 28 steps of two and come back as 56: rounding goes down, so a
    // stored time does not lie in the future.
    const archive::DosDateTime odd = archive::ZipArchive::encodeDosDateTime(utc(2024, 3, 5, 12, 34, 57));
    EXPECT_EQ(archive::ZipArchive::decodeDosDateTime(odd.time, odd.date), utc(2024, 3, 5, 12, 34, 56));
    // The year has seven bits, so 1980 + 127 = 2107 is the last one. Just the year is clamped;
    // month, day and time stay.
    const archive::DosDateTime far = archive::ZipArchive::encodeDosDateTime(utc(2200, 6, 7, 1, 2, 4));
    EXPECT_EQ(archive::ZipArchive::decodeDosDateTime(far.time, far.date), utc(2107, 6, 7, 1, 2, 4));
    // A time in another zone is written as its UTC instant.
    EXPECT_EQ(archive::ZipArchive::encodeDosDateTime(
                  QDateTime(QDate(2024, 3, 5), QTime(15, 8, 9), QTimeZone("Asia/Shanghai"))),
              (archive::DosDateTime{0x3904, 0x5865}));

    struct Case {
        quint16 time, date;
        QDateTime want;
    };
    // A DOS date keeps the year from bit 9 up, the month in bits 5 to 8 and the day in bits 0 to
    // 4. Here the year part is 21 << 9.
    const quint16 y2001 = (2001 - 1980) << 9;
    // Fields can hold values no clock shows. Seconds 30 and 31 mean 60 and 62 and become 59; month
    // 0 becomes 1 and 15 becomes 12; day 0 becomes 1; hour 31 and minute 63 become 23 and 59. A
    // day past its month rolls over instead: 30 February is 2 March in 2001 but 1 March in the
    // leap year 2004.
    const std::vector<Case> cases{
        {30, y2001 | (1 << 5) | 1, utc(2001, 1, 1, 0, 0, 59)},
        {31, y2001 | (1 << 5) | 1, utc(2001, 1, 1, 0, 0, 59)},
        {0, y2001 | (0 << 5) | 9, utc(2001, 1, 9, 0, 0, 0)},
        {0, y2001 | (15 << 5) | 9, utc(2001, 12, 9, 0, 0, 0)},
        {0, y2001 | (5 << 5) | 0, utc(2001, 5, 1, 0, 0, 0)},
        {0, y2001 | (2 << 5) | 30, utc(2001, 3, 2, 0, 0, 0)},
        {0, ((2004 - 1980) << 9) | (2 << 5) | 30, utc(2004, 3, 1, 0, 0, 0)},
        {(31 << 11) | (63 << 5), y2001 | (1 << 5) | 1, utc(2001, 1, 1, 23, 59, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(archive::ZipArchive::decodeDosDateTime(c.time, c.date), c.want) << c.time << " " << c.date;
}

TEST(ZipArchiveTest, EndRecordMustEndTheFile)
{
    const QByteArray plain = archive::ZipArchive::encode(crossCheckEntries(), kArchiveTime);
    // The last two bytes of the end record give the comment length. Set to 10 and followed by ten
    // bytes, they make a valid archive with a comment.
    const QByteArray commented = patchU16(plain, plain.size() - 2, 10) + QByteArray("0123456789");
    EXPECT_EQ(archive::ZipArchive::decode(commented).entries().size(), 4u);
    // One more byte leaves 11 after the record where it declares 10, so it no longer ends the
    // file.
    EXPECT_FAILURE(archive::ZipArchive::decode(commented + 'x'), corruptData, "未找到有效的 ZIP 结尾目录记录（EOCD）");
    // 21 bytes is one less than the smallest end record, so the input is refused before a search
    // for the signature makes sense. The same limit is checked for the single-entry readers.
    EXPECT_FAILURE(archive::ZipArchive::decode(QByteArray(21, 'P')), corruptData, "备份文件不是有效的 ZIP 压缩包");
    EXPECT_FAILURE(archive::ZipArchive::readSingleEntryFromBytes(QByteArray(21, 'P'), QStringLiteral("manifest.json")),
                   corruptData, "备份文件不是有效的 ZIP 压缩包");

    test::TempDir dir;
    const QString shortFile = dir.file(QStringLiteral("short.zorvel"));
    ASSERT_TRUE(test::writeFile(shortFile, QByteArray(21, 'P')));
    EXPECT_FAILURE(archive::ZipArchive::readSingleEntryFromFileNow(shortFile, QStringLiteral("manifest.json")),
                   corruptData, "备份文件不是有效的 ZIP 压缩包");
    // A missing file is a storage failure, not corrupt data, so callers can tell the two apart.
    EXPECT_FAILURE(archive::ZipArchive::readSingleEntryFromFileNow(dir.file(QStringLiteral("missing.zorvel")),
                                                                   QStringLiteral("manifest.json")),
                   storageUnavailable, "备份文件不存在");
    const QString extra = dir.file(QStringLiteral("extra.zorvel"));
    ASSERT_TRUE(test::writeFile(extra, commented + 'x'));
    EXPECT_FAILURE(archive::ZipArchive::readSingleEntryFromFileNow(extra, QStringLiteral("manifest.json")), corruptData,
                   "未找到有效的 ZIP 结尾目录记录（EOCD）");
    // Offset 4 of the end record, 18 bytes before its end, is the number of this disk. A value
    // other than 0 claims a split archive.
    EXPECT_FAILURE(archive::ZipArchive::decode(patchU16(plain, plain.size() - 18, 1)), corruptData,
                   "不支持分卷 ZIP 压缩包");
    // Offset 16 of the end record is where the directory starts. 0x100000 is 1 MiB, far past the
    // end of this archive of a few kilobytes.
    EXPECT_FAILURE(archive::ZipArchive::decode(patchU32(plain, plain.size() - 6, 0x100000)), corruptData,
                   "ZIP 中央目录边界损坏");
}

TEST(ZipArchiveTest, EntryPathsAreValidated)
{
    struct Case {
        QString path;
        const char* message; // null: accepted
    };
    // An empty segment, "." and ".." are refused, while "..." is an ordinary name. "a/" fails
    // through its empty last segment. A letter with a colon counts as a drive, a digit with a
    // colon does not. The NUL row is refused despite its null message and is handled apart.
    const std::vector<Case> cases{
        {QString(), "ZIP 条目路径不能为空"},
        {QStringLiteral("a\\b"), "拒绝不安全的 ZIP 路径：a\\b"},
        {QStringLiteral("a") + QChar(u'\0'), nullptr},
        {QStringLiteral("/a"), "拒绝绝对路径 ZIP 条目：/a"},
        {QStringLiteral("C:x"), "拒绝绝对路径 ZIP 条目：C:x"},
        {QStringLiteral("a//b"), "拒绝包含路径穿越的 ZIP 条目：a//b"},
        {QStringLiteral("a/./b"), "拒绝包含路径穿越的 ZIP 条目：a/./b"},
        {QStringLiteral("../evil"), "拒绝包含路径穿越的 ZIP 条目：../evil"},
        {QStringLiteral("a/"), "拒绝包含路径穿越的 ZIP 条目：a/"},
        {QStringLiteral("a/.../b"), nullptr},
        {QStringLiteral("A.txt"), nullptr},
        {QStringLiteral("1:x"), nullptr},
    };
    for (const Case& c : cases) {
        // A C string ends at the first NUL, so this message cannot stand in the table and is
        // composed from the path itself. This check must precede the one for a null message, which
        // would treat the row as accepted.
        if (c.path.contains(QChar(u'\0'))) {
            EXPECT_EQ(test::failureOf([&] { validateZipEntryPath(c.path); }).message(),
                      QStringLiteral("拒绝不安全的 ZIP 路径：") + c.path);
            continue;
        }
        if (!c.message) {
            EXPECT_EQ(validateZipEntryPath(c.path), c.path);
            continue;
        }
        const Failure f = test::failureOf([&] { validateZipEntryPath(c.path); });
        EXPECT_EQ(f.code(), FailureCode::corruptData) << c.path.toStdString();
        EXPECT_EQ(f.message(), QString::fromUtf8(c.message)) << c.path.toStdString();
        // Building an entry applies the same rules, so a bad path is stopped before encode is
        // reached.
        EXPECT_EQ(test::failureOf([&] { archive::ZipEntry(c.path, QByteArray()); }).message(),
                  QString::fromUtf8(c.message));
    }

    // Letter case makes two names; an exact repeat is refused on both sides.
    const std::vector<archive::ZipEntry> cased{archive::ZipEntry(QStringLiteral("A.txt"), QByteArray("1")),
                                               archive::ZipEntry(QStringLiteral("a.txt"), QByteArray("2"))};
    EXPECT_EQ(archive::ZipArchive::decode(archive::ZipArchive::encode(cased, kArchiveTime)).entries().size(), 2u);
    const std::vector<archive::ZipEntry> twice{archive::ZipEntry(QStringLiteral("a.txt"), QByteArray("1")),
                                               archive::ZipEntry(QStringLiteral("a.txt"), QByteArray("2"))};
    // A repeat in the caller's entries is a validation failure, while the same repeat found in an
    // archive below is corrupt data.
    EXPECT_FAILURE(archive::ZipArchive::encode(twice, kArchiveTime), validation, "ZIP 包含重复文件路径：a.txt");
    const std::vector<archive::ZipEntry> two{archive::ZipEntry(QStringLiteral("a.txt"), QByteArray("1")),
                                             archive::ZipEntry(QStringLiteral("b.txt"), QByteArray("2"))};
    QByteArray repeated = archive::ZipArchive::encode(two, kArchiveTime);
    // Both names have five bytes, so replacing them in the local header and the central record
    // leaves sizes and offsets valid. The repeat is then the one thing wrong.
    repeated.replace("b.txt", "a.txt");
    EXPECT_FAILURE(archive::ZipArchive::decode(repeated), corruptData, "ZIP 包含重复文件条目：a.txt");
}

TEST(ZipArchiveTest, NamesAndDirectoryEntries)
{
    const std::vector<archive::ZipEntry> one{archive::ZipEntry(QString::fromUtf8("n\xC3\xA9.txt"), QByteArray("x"))};
    QByteArray archive = archive::ZipArchive::encode(one, kArchiveTime);
    // The byte 0xff cannot occur in UTF-8. The replacement has the same length, so nothing but the
    // name is damaged.
    archive.replace("n\xC3\xA9.txt", "n\xFF\xA9.txt");
    EXPECT_FAILURE(archive::ZipArchive::decode(archive), corruptData, "ZIP 文件名 UTF-8 编码损坏");
    const qsizetype rec = centralRecordOf(archive, QByteArray("n\xFF\xA9.txt"));
    ASSERT_GE(rec, 0);
    // Offset 8 of the central record holds the flags, among them the one that declares a UTF-8
    // name. Cleared, the name is decoded leniently and two bad bytes become two U+FFFD. The local
    // header keeps its flag, so the central one decides.
    const archive::ZipArchive lenient = archive::ZipArchive::decode(patchU16(archive, rec + 8, 0));
    EXPECT_EQ(lenient.entries()[0].name(), QStringLiteral("n\uFFFD\uFFFD.txt"));

    // A directory record (a name ending in one slash, here with a size
    // that no data backs) is skipped without data checks; "x//" is refused.
    const std::vector<archive::ZipEntry> dirs{archive::ZipEntry(QStringLiteral("aaaa"), QByteArray()),
                                              archive::ZipEntry(QStringLiteral("bbb"), QByteArray()),
                                              archive::ZipEntry(QStringLiteral("c.txt"), QByteArray("z"))};
    QByteArray withDir = archive::ZipArchive::encode(dirs, kArchiveTime);
    // Entry paths may not end in a slash, so the directory name is patched in afterwards, with the
    // same four bytes of length.
    withDir.replace("aaaa", "dir/");
    // Offset 24 is the uncompressed size. 77 bytes without data would fail the length check of a
    // file.
    withDir = patchU32(withDir, centralRecordOf(withDir, "dir/") + 24, 77);
    const archive::ZipArchive skipped = archive::ZipArchive::decode(withDir);
    ASSERT_EQ(skipped.entries().size(), 2u);
    EXPECT_EQ(skipped.entries()[0].name(), QStringLiteral("bbb"));
    // One trailing slash is taken as the directory mark. What is left, "x/", still has an empty
    // last segment, which is why the message shows a single slash.
    withDir.replace("bbb", "x//");
    EXPECT_FAILURE(archive::ZipArchive::decode(withDir), corruptData, "拒绝包含路径穿越的 ZIP 条目：x/");

    // A lone "/" is a directory record of nothing: skipped, not refused.
    QByteArray withRoot = archive::ZipArchive::encode({archive::ZipEntry(QStringLiteral("@"), QByteArray()),
                                                       archive::ZipEntry(QStringLiteral("c.txt"), QByteArray("z"))},
                                                      kArchiveTime);
    ASSERT_EQ(withRoot.count('@'), 2); // the local and the central name, nothing else
    withRoot.replace('@', '/');
    const archive::ZipArchive rootSkipped = archive::ZipArchive::decode(withRoot);
    ASSERT_EQ(rootSkipped.entries().size(), 1u);
    EXPECT_EQ(rootSkipped.entries()[0].name(), QStringLiteral("c.txt"));
    EXPECT_EQ(rootSkipped[QStringLiteral("c.txt")]->bytes(), QByteArray("z"));
}

TEST(ZipArchiveTest, EntryCountLimitOfZip32)
{
    std::vector<archive::ZipEntry> entries;
    entries.reserve(65536);
    // The end record counts entries in 16 bits, so 65535 is the largest number it can hold. The
    // names are the numbers 0 to 65534, which keeps them distinct.
    for (int i = 0; i < 65535; ++i)
        entries.emplace_back(QString::number(i), QByteArray());
    const QByteArray archive = archive::ZipArchive::encode(entries, kArchiveTime);
    EXPECT_EQ(archive::ZipArchive::decode(archive).entries().size(), 65535u);
    // This name is not a number and so repeats none of the others; the refusal can come from the
    // count alone.
    entries.emplace_back(QStringLiteral("one-more"), QByteArray());
    EXPECT_FAILURE(archive::ZipArchive::encode(entries, kArchiveTime), validation, "ZIP 条目数超出标准 ZIP32 上限");
}

TEST(ZipArchiveTest, InflationStopsPastTheDeclaredSize)
{
    const QByteArray big(10 * 1024 * 1024, 'A');
    const std::vector<archive::ZipEntry> bomb{archive::ZipEntry(QStringLiteral("bomb.bin"), big)};
    QByteArray archive = archive::ZipArchive::encode(bomb, kArchiveTime);
    const qsizetype rec = centralRecordOf(archive, "bomb.bin");
    // The central record now declares 1000 bytes for data that inflates to 10 MiB.
    archive = patchU32(archive, rec + 24, 1000);
    EXPECT_FAILURE(archive::ZipArchive::decode(archive), corruptData, "文件长度校验失败：bomb.bin");

    // The first entry starts at offset 0, so its data follows the 30 fixed bytes of the local
    // header and the eight bytes of "bomb.bin".
    const qsizetype dataAt = 30 + 8;
    const quint32 compressed = static_cast<uchar>(archive[rec + 20]) | (static_cast<uchar>(archive[rec + 21]) << 8)
        | (static_cast<uchar>(archive[rec + 22]) << 16);
    const QByteArray out =
        archive::inflateRawEntry(archive.constData() + dataAt, compressed, 1000, QStringLiteral("bomb.bin"));
    // Inflation gives up one byte past the declared size. 1001 bytes prove that the size is wrong,
    // and the remaining megabytes are not produced.
    EXPECT_EQ(out.size(), 1001);

    QByteArray badCrc = archive::ZipArchive::encode(bomb, kArchiveTime);
    // Offset 16 is the checksum in the central record. The one in the local header stays right, so
    // the failure shows that the central value is compared.
    badCrc = patchU32(badCrc, centralRecordOf(badCrc, "bomb.bin") + 16, 1234);
    EXPECT_FAILURE(archive::ZipArchive::decode(badCrc), corruptData, "文件 CRC-32 校验失败：bomb.bin");
    QByteArray broken = archive::ZipArchive::encode(bomb, kArchiveTime);
    // The low three bits of the first byte open a DEFLATE block. In 0xff they are 111, a last
    // block of the reserved type, so zlib fails at once.
    broken[dataAt] = static_cast<char>(0xff);
    EXPECT_FAILURE(archive::ZipArchive::decode(broken), corruptData, "解压文件失败：bomb.bin");
}

TEST(ZipArchiveTest, LimitsKeepSkipAndRefuseEntriesBeforeInflating)
{
    const std::vector<archive::ZipEntry> entries{archive::ZipEntry(QStringLiteral("keep.txt"), QByteArray(3000, 'k')),
                                                 archive::ZipEntry(QStringLiteral("skip.bin"), QByteArray(3000, 's'))};
    QByteArray archive = archive::ZipArchive::encode(entries, kArchiveTime);
    // skip.bin's data is broken: skipping it must not read it.
    archive = patchU32(archive, centralRecordOf(archive, "skip.bin") + 16, 1);
    // Builds the callback that decode asks for each name: a number is the largest size accepted,
    // and an empty optional skips the entry.
    const auto limits = [](qint64 keepLimit) {
        return [keepLimit](const QString& name) -> std::optional<qint64> {
            if (name == QLatin1String("keep.txt"))
                return keepLimit;
            return std::nullopt;
        };
    };
    // A size equal to the limit is accepted, and one byte less room refuses it below. That this
    // call succeeds also shows that the wrong checksum of the skipped entry was not looked at.
    const archive::ZipArchive kept = archive::ZipArchive::decode(archive, limits(3000));
    ASSERT_EQ(kept.entries().size(), 1u);
    EXPECT_EQ(kept.entries()[0].bytes(), QByteArray(3000, 'k'));
    EXPECT_FAILURE(archive::ZipArchive::decode(archive, limits(2999)), corruptData,
                   "备份包中的文件超出大小上限：keep.txt");
    EXPECT_FAILURE(archive::ZipArchive::readSingleEntryFromBytes(archive, QStringLiteral("keep.txt"), 2999),
                   corruptData, "备份包中的文件超出大小上限：keep.txt");
    EXPECT_EQ(archive::ZipArchive::readSingleEntryFromBytes(archive, QStringLiteral("keep.txt"), 3000)->bytes().size(),
              3000);
}

TEST(ZipArchiveTest, RecordsOverOneLocalEntryAreRefused)
{
    // Two names over the same data: without the check both inflate, so a
    // directory of such records multiplies one entry's size.
    const QByteArray same(5000, 'z');
    const std::vector<archive::ZipEntry> entries{archive::ZipEntry(QStringLiteral("a.bin"), same),
                                                 archive::ZipEntry(QStringLiteral("b.bin"), same)};
    QByteArray archive = archive::ZipArchive::encode(entries, kArchiveTime);
    ASSERT_EQ(archive::ZipArchive::decode(archive).entries().size(), 2u);
    // Offset 42 holds the position of the local header. Setting it to 0 points b.bin at the data
    // of a.bin, whose local entry comes first.
    archive = patchU32(archive, centralRecordOf(archive, "b.bin") + 42, 0);
    EXPECT_FAILURE(archive::ZipArchive::decode(archive), corruptData, "ZIP 条目数据重叠：b.bin");
    // The entry asked for is intact, yet the message names b.bin: overlaps are looked for across
    // the directory even when one entry is read.
    EXPECT_FAILURE(archive::ZipArchive::readSingleEntryFromBytes(archive, QStringLiteral("a.bin")), corruptData,
                   "ZIP 条目数据重叠：b.bin");
}

TEST(ZipArchiveTest, SingleEntryReadersCheckTheWholeDirectory)
{
    test::TempDir dir;
    const QByteArray good = archive::ZipArchive::encode(crossCheckEntries(), kArchiveTime);
    // Rewrites one probe file per call and waits for the asynchronous reader. EXPECT is used
    // because the lambda returns a value, which rules out ASSERT.
    const auto fromFile = [&](const QByteArray& bytes) {
        const QString path = dir.file(QStringLiteral("probe.zorvel"));
        EXPECT_TRUE(test::writeFile(path, bytes));
        return test::await(archive::ZipArchive::readSingleEntryFromFile(path, QStringLiteral("manifest.json")));
    };
    const auto fromBytes = [&](const QByteArray& bytes) {
        return archive::ZipArchive::readSingleEntryFromBytes(bytes, QStringLiteral("manifest.json"));
    };
    // The two lambdas have different types, so they are wrapped in one std::function type to share
    // the checks below.
    for (const auto& read : {std::function<std::optional<archive::ZipEntry>(const QByteArray&)>(fromBytes),
                             std::function<std::optional<archive::ZipEntry>(const QByteArray&)>(fromFile)}) {
        const std::optional<archive::ZipEntry> manifest = read(good);
        ASSERT_TRUE(manifest.has_value());
        EXPECT_EQ(manifest->bytes(), crossCheckEntries()[0].bytes());
        EXPECT_EQ(manifest->method(), archive::ZipCompressionMethod::deflate);

        // Offset 10 is the compression method. The damage is in an entry nobody asked for, and
        // reading the manifest must still fail.
        const QByteArray otherMethod = patchU16(good, centralRecordOf(good, "attachments/img_1.jpg") + 10, 99);
        EXPECT_FAILURE(read(otherMethod), corruptData, "不支持的 ZIP 压缩算法（code=99）");
        // The first four bytes of a record are its signature. The same value for damage behind the
        // manifest's record shows that the walk does not stop at the match.
        const QByteArray otherSignature = patchU32(good, centralRecordOf(good, "database.json"), 0x12345678);
        EXPECT_FAILURE(read(otherSignature), corruptData, "ZIP 中央目录签名损坏");
        const QByteArray badCrc = patchU32(good, centralRecordOf(good, "manifest.json") + 16, 1);
        EXPECT_FAILURE(read(badCrc), corruptData, "文件 CRC-32 校验失败：manifest.json");

        const std::vector<archive::ZipEntry> noManifest{
            archive::ZipEntry(QStringLiteral("database.json"), QByteArray("{}"))};
        // A sound archive without the name gives an empty optional, not a failure.
        EXPECT_FALSE(read(archive::ZipArchive::encode(noManifest, kArchiveTime)).has_value());
    }
    // The tail is 65,557 bytes at most: a directory before it is read apart.
    std::vector<archive::ZipEntry> large{archive::ZipEntry(QStringLiteral("manifest.json"), QByteArray("{}"))};
    QByteArray noise(200000, '\0');
    QRandomGenerator random(7);
    for (char& c : noise)
        c = static_cast<char>(random.bounded(256));
    // Stored random bytes keep their full 200,000 bytes, which puts the manifest at offset 0 far
    // outside the tail.
    large.emplace_back(QStringLiteral("noise.bin"), noise, archive::ZipCompressionMethod::stored);
    // The 3000 records take at least 46 + 22 bytes each, about 204,000 in sum, so the directory
    // begins well before the 65,557-byte tail and must be read separately.
    for (int i = 0; i < 3000; ++i)
        large.emplace_back(QStringLiteral("attachments/file_%1.jpg").arg(i), QByteArray("x"));
    const std::optional<archive::ZipEntry> far = fromFile(archive::ZipArchive::encode(large, kArchiveTime));
    ASSERT_TRUE(far.has_value());
    EXPECT_EQ(far->bytes(), QByteArray("{}"));
}

} // namespace
} // namespace zm::backup
