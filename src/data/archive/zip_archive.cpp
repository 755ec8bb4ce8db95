/*
 * Reads and writes ZIP32 archives held in memory, streamed to a device or, for a single entry,
 * read from a file. The readers locate the end record from the back, walk the central directory it
 * points to, and take an entry's bytes only after its bounds and size limit hold; length and
 * CRC-32 are checked last. The writers check names and sizes first, deflate in fixed pieces that
 * may run on several threads, then lay down local records, central directory and end record in
 * that order. ZipDeflateStream produces one deflated entry while its text is still growing:
 * commit() hands full pieces to the threads, and a finishing call takes the rest and joins the
 * results. Any refusal is thrown, so no partly checked entry is returned.
 */
#include "data/archive/zip_archive.h"
#include "core/carried_error.h"

#include "core/sha256.h"
#include "domain/backup/archive_paths.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringConverter>
#include <QThread>
#include <QTime>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

namespace zm::archive {

namespace {

constexpr quint32 kLocalSignature = 0x04034b50;
constexpr quint32 kCentralSignature = 0x02014b50;
constexpr quint32 kEndSignature = 0x06054b50;
// The three sizes are the fixed parts of the records only; name, extra field and comment follow
// them with lengths given inside the record.
constexpr qsizetype kLocalHeaderSize = 30;
constexpr qsizetype kCentralHeaderSize = 46;
constexpr qsizetype kEndRecordSize = 22;
// The end record finishes with a comment whose length is a 16-bit field, so the record starts at
// most 22 + 65535 = 65557 bytes before the end of the archive.
constexpr qsizetype kMaxEndSearch = kEndRecordSize + 65535;
constexpr quint16 kUtf8Flag = 0x0800;
constexpr quint16 kEncryptedFlag = 0x0001;
constexpr quint16 kVersion = 20;
// Sizes and offsets are 32-bit fields. The writers compare against this before they narrow a
// qint64, because the casts to quint32 would otherwise drop the high bits silently.
constexpr qint64 kMaxZip32 = 0xFFFFFFFFLL;

[[noreturn]] void throwCorrupt(const QString& message) { throw Failure(FailureCode::corruptData, message); }
[[noreturn]] void throwCorrupt(const char* message) { throwCorrupt(QString::fromUtf8(message)); }

quint16 readU16(const char* p)
{
    // Plain char may be signed: a byte of 0x80 or more would sign-extend and spoil the bits above
    // it, so bytes are read as uchar.
    const auto* u = reinterpret_cast<const uchar*>(p);
    return static_cast<quint16>(u[0] | (u[1] << 8));
}

quint32 readU32(const char* p)
{
    // Little-endian whatever the host: the bytes 50 4b 03 04 give 0x04034b50, which is
    // kLocalSignature.
    const auto* u = reinterpret_cast<const uchar*>(p);
    return quint32(u[0]) | (quint32(u[1]) << 8) | (quint32(u[2]) << 16) | (quint32(u[3]) << 24);
}

void putU16(char* p, quint32 v)
{
    // Bits above the low 16 are dropped without notice, so the callers must have checked the range
    // of a length or count before.
    p[0] = static_cast<char>(v & 0xff);
    p[1] = static_cast<char>((v >> 8) & 0xff);
}

void putU32(char* p, quint32 v)
{
    putU16(p, v & 0xffff);
    putU16(p + 2, v >> 16);
}

// The facts of one file record of the central directory that the readers use.
struct CentralRecord {
    QString name;
    ZipCompressionMethod method = ZipCompressionMethod::stored;
    quint16 dosTime = 0;
    quint16 dosDate = 0;
    quint32 crc = 0;
    // The sizes, CRC and offset all come from the central record. The copies in the local header
    // are not read, so an archive whose local header leaves them at zero can still be read.
    quint32 compressedSize = 0;
    quint32 uncompressedSize = 0;
    quint32 localOffset = 0;
};

// Where the central directory lies, from the end record.
struct DirectoryBounds {
    quint32 entryCount = 0;
    quint32 size = 0;
    quint32 offset = 0;
};

// Reads the end record at `eocd` (an offset inside `tail`) and checks the
// disk numbers and that the directory ends before the end record, whose
// position in the whole archive is `eocdPosition`.
DirectoryBounds readEndRecord(const char* tail, qsizetype eocd, qint64 eocdPosition)
{
    // The caller guarantees 22 readable bytes here: findEndOfCentralDirectory() only returns
    // positions that leave room for the whole record.
    const char* rec = tail + eocd;
    if (readU16(rec + 4) != 0 || readU16(rec + 6) != 0)
        throwCorrupt("不支持分卷 ZIP 压缩包");
    DirectoryBounds bounds{readU16(rec + 10), readU32(rec + 12), readU32(rec + 16)};
    // Summed as qint64 because two 32-bit values can wrap: an offset of 0xFFFFFFF0 plus a size of
    // 0x20 would become 0x10 and pass. After this check the readers may slice the directory
    // without another bounds test.
    if (qint64(bounds.offset) + qint64(bounds.size) > eocdPosition)
        throwCorrupt("ZIP 中央目录边界损坏");
    return bounds;
}

// Walks `count` records of the central directory in `dir`, checking each
// record's bounds, signature, flags, name, method and uniqueness: calls
// `onFile` for every file record, in order, and skips directory records
// after validating what their name leaves.
void walkCentralDirectory(const char* dir, qsizetype dirSize, quint32 count,
                          const std::function<void(const CentralRecord&)>& onFile)
{
    // Names are compared after decoding, so two byte sequences that decode to the same text count
    // as duplicates. Directory records take part in neither set.
    QSet<QString> seen;
    QSet<quint32> dataOffsets;
    qsizetype pos = 0;
    for (quint32 i = 0; i < count; ++i) {
        // The fixed 46 bytes must be present before any field is read; the variable part can be
        // checked only once its three lengths are known, at recordEnd below.
        if (dirSize - pos < kCentralHeaderSize)
            throwCorrupt("ZIP 中央目录条目截断");
        const char* rec = dir + pos;
        if (readU32(rec) != kCentralSignature)
            throwCorrupt("ZIP 中央目录签名损坏");
        const quint16 flags = readU16(rec + 8);
        if (flags & kEncryptedFlag)
            throwCorrupt("不支持加密的 ZIP 备份包");
        const quint16 methodCode = readU16(rec + 10);
        CentralRecord record;
        record.dosTime = readU16(rec + 12);
        record.dosDate = readU16(rec + 14);
        record.crc = readU32(rec + 16);
        record.compressedSize = readU32(rec + 20);
        record.uncompressedSize = readU32(rec + 24);
        const quint16 nameLength = readU16(rec + 28);
        const quint16 extraLength = readU16(rec + 30);
        const quint16 commentLength = readU16(rec + 32);
        record.localOffset = readU32(rec + 42);
        // Three 16-bit lengths add up in qsizetype, so the sum cannot wrap. For a name of 8 bytes
        // with no extra field or comment, the next record starts 54 bytes further on.
        const qsizetype recordEnd = pos + kCentralHeaderSize + nameLength + extraLength + commentLength;
        if (recordEnd > dirSize)
            throwCorrupt("ZIP 中央目录元数据越界");
        const QByteArray nameBytes(rec + kCentralHeaderSize, nameLength);
        // Advanced before the name is looked at, since a directory record leaves the loop body
        // early through continue and must not be read again.
        pos = recordEnd;
        record.name = ZipArchive::decodeEntryName(nameBytes, (flags & kUtf8Flag) != 0);
        if (record.name.endsWith(QLatin1Char('/'))) {
            // The trailing slash is cut off before the path check. A record named just \"/\"
            // leaves nothing to check and is skipped.
            const QString rest = record.name.chopped(1);
            if (!rest.isEmpty())
                backup::validateZipEntryPath(rest);
            continue;
        }
        backup::validateZipEntryPath(record.name);
        if (seen.contains(record.name))
            throwCorrupt(QStringLiteral("ZIP 包含重复文件条目：") + record.name);
        seen.insert(record.name);
        // Two records over one local entry would inflate the same data twice
        // under two names: the classic way to make a small archive huge.
        if (dataOffsets.contains(record.localOffset))
            throwCorrupt(QStringLiteral("ZIP 条目数据重叠：") + record.name);
        dataOffsets.insert(record.localOffset);
        // Checked for file records only: a directory record has left the loop by now, so its
        // method is not looked at.
        if (methodCode == 0)
            record.method = ZipCompressionMethod::stored;
        else if (methodCode == 8)
            record.method = ZipCompressionMethod::deflate;
        else
            throwCorrupt(QStringLiteral("不支持的 ZIP 压缩算法（code=%1）").arg(methodCode));
        // Called in the middle of the walk, so a caller that reads data here has done so before
        // the later records are checked. What it collected counts only if the walk returns without
        // throwing.
        onFile(record);
    }
}

} // namespace

// Inflates a raw DEFLATE stream slice by slice into `sink`, so the memory used here does not
// depend on the output size. Input after the end of the stream is ignored. Empty input gives
// broken, because no stream ever ends in it.
RawInflateEnd inflateRawInto(const char* src, qint64 srcSize, RawInflateSink& sink)
{
    z_stream zs{};
    // Negative window bits tell zlib to expect neither a zlib header nor a trailer, which is how
    // ZIP holds its deflated data.
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK)
        throw std::bad_alloc();
    // Declared only after inflateInit2 succeeded; it releases zlib's state on every return and
    // also when the sink throws.
    struct Ender {
        z_stream* s;
        ~Ender() { inflateEnd(s); }
    } ender{&zs};

    constexpr qint64 kInputSlice = 1 << 20;
    constexpr uInt kOutputSlice = 1 << 16;
    std::unique_ptr<char[]> slice(new char[kOutputSlice]);
    qint64 fed = 0;
    for (;;) {
        // zlib counts its input in a 32-bit uInt while srcSize is 64 bits, so input is handed over
        // at most 1 MiB at a time and refilled once it is used up.
        if (zs.avail_in == 0 && fed < srcSize) {
            const qint64 n = std::min(kInputSlice, srcSize - fed);
            zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(src + fed));
            zs.avail_in = static_cast<uInt>(n);
            fed += n;
        }
        zs.next_out = reinterpret_cast<Bytef*>(slice.get());
        zs.avail_out = kOutputSlice;
        const int ret = inflate(&zs, Z_NO_FLUSH);
        const qsizetype produced = qsizetype(kOutputSlice - zs.avail_out);
        if (ret != Z_OK && ret != Z_STREAM_END)
            return RawInflateEnd::broken; // also Z_BUF_ERROR: the input ended before the stream did
        // Must come before the test for the end of the stream: the call that returns Z_STREAM_END
        // usually brings the last output too. A sink that refuses those bytes therefore gives
        // stopped, not complete.
        if (produced > 0 && !sink.add(slice.get(), produced))
            return RawInflateEnd::stopped;
        if (ret == Z_STREAM_END)
            return RawInflateEnd::complete;
    }
}

namespace {

// The backup reader's sink: collects the output and stops as soon as it
// passes the declared size, so at most declaredSize + 1 bytes are kept.
class DeclaredSizeSink final : public RawInflateSink {
public:
    DeclaredSizeSink(qint64 declaredSize, qint64 srcSize) : m_declared(declaredSize)
    {
        // The declared size alone is no ground for a large reservation. With 100 bytes of input
        // and 4 GiB declared, this reserves 100 * 16 + 65536 = 67136 bytes, and the array grows if
        // the data really goes on.
        m_out.reserve(static_cast<qsizetype>(std::min<qint64>(declaredSize + 1, srcSize * 16 + 65536)));
    }
    bool add(const char* data, qsizetype size) override
    {
        // Keeps one byte past the declared size as the mark of an overlong stream. With 10
        // declared and a first slice of 65536, room is 11, 11 bytes are kept and the result is
        // false. It does not go negative, since inflateRawInto() stops at the first false.
        const qint64 room = m_declared + 1 - m_out.size();
        m_out.append(data, static_cast<qsizetype>(std::min<qint64>(room, size)));
        return m_out.size() <= m_declared;
    }
    QByteArray take() { return std::move(m_out); }

private:
    qint64 m_declared;
    QByteArray m_out;
};

} // namespace

QByteArray inflateRawEntry(const char* src, qint64 srcSize, qint64 declaredSize, const QString& name)
{
    DeclaredSizeSink sink(declaredSize, srcSize);
    try {
        // Only broken throws here. A stopped stream returns its declaredSize + 1 bytes, and
        // entryBytes() then refuses them by their length, so a caller of this function has to
        // compare the size itself.
        if (inflateRawInto(src, srcSize, sink) == RawInflateEnd::broken)
            throwCorrupt(QStringLiteral("解压文件失败：") + name);
    } catch (const std::bad_alloc&) {
        // An allocation failure while inflating is reported as corrupt data naming the entry, in
        // the same way as a broken stream.
        throwCorrupt(QStringLiteral("解压文件失败：") + name);
    }
    return sink.take();
}

namespace {

// Checks the local header of `record` inside `data` (whose central directory
// starts at `dirOffset`) and returns the offset of its data.
qint64 entryDataStart(const char* data, qint64 dirOffset, const CentralRecord& record)
{
    // The local header has to end before the central directory starts; this is also what makes the
    // fixed 30 bytes readable below.
    if (qint64(record.localOffset) + kLocalHeaderSize > dirOffset)
        throwCorrupt("ZIP 本地文件头偏移越界");
    const char* local = data + record.localOffset;
    if (readU32(local) != kLocalSignature)
        throwCorrupt("ZIP 本地文件头签名损坏");
    if (readU16(local + 6) & kEncryptedFlag)
        throwCorrupt("不支持加密的 ZIP 备份包");
    // The name and extra lengths are taken from the local header, because they may differ from
    // those of the central record. An entry at offset 0 with an 8-byte name and no extra field has
    // its data at 38.
    const qint64 start = qint64(record.localOffset) + kLocalHeaderSize + readU16(local + 26) + readU16(local + 28);
    if (start < 0 || start + qint64(record.compressedSize) > dirOffset)
        throwCorrupt("ZIP 压缩数据区越界");
    return start;
}

// The uncompressed bytes of `record` from its stored data (inflated or
// copied), their length and CRC-32 checked.
QByteArray entryBytes(const char* stored, const CentralRecord& record)
{
    // The caller must have shown that compressedSize bytes are readable at `stored`, as
    // entryDataStart() does. A stored entry is a plain copy, so one whose two sizes differ fails
    // the length check that follows.
    QByteArray bytes = record.method == ZipCompressionMethod::deflate
        ? inflateRawEntry(stored, record.compressedSize, record.uncompressedSize, record.name)
        : QByteArray(stored, record.compressedSize);
    if (bytes.size() != qsizetype(record.uncompressedSize))
        throwCorrupt(QStringLiteral("文件长度校验失败：") + record.name);
    if (crc32(bytes) != record.crc)
        throwCorrupt(QStringLiteral("文件 CRC-32 校验失败：") + record.name);
    return bytes;
}

// Refuses `record` before anything is read when it declares more than
// `maxSize` bytes (a stored entry also by the size of its data).
void checkEntryLimit(const CentralRecord& record, qint64 maxSize)
{
    // A stored entry is copied by its compressedSize, so that counts as well. For a deflated one
    // the declared output is enough: the sink keeps no more than one byte beyond it.
    const qint64 declared = std::max<qint64>(record.uncompressedSize,
                                             record.method == ZipCompressionMethod::stored ? record.compressedSize : 0);
    if (declared > maxSize)
        throwCorrupt(QStringLiteral("备份包中的文件超出大小上限：") + record.name);
}

ZipEntry entryOf(const CentralRecord& record, QByteArray bytes)
{
    // The name goes through the path check once more in the ZipEntry constructor, and the two DOS
    // fields become a UTC time.
    return ZipEntry(record.name, std::move(bytes), record.method,
                    ZipArchive::decodeDosDateTime(record.dosTime, record.dosDate));
}

// Reads exactly `count` bytes from the current position of `file`; a count
// of 0 reads nothing. corruptData "ZIP 文件意外截断" when the file ends first.
QByteArray readExactBytes(QFile& file, qint64 count)
{
    QByteArray out;
    if (count <= 0)
        return out;
    out.resize(static_cast<qsizetype>(count));
    qint64 filled = 0;
    // One read may return fewer bytes than asked for, so the loop goes on until `count` is
    // reached. A negative result is a device error and reported as storageUnavailable; zero means
    // the file ended early and is reported as corrupt.
    while (filled < count) {
        const qint64 got = file.read(out.data() + filled, count - filled);
        if (got < 0)
            throw Failure(FailureCode::storageUnavailable, QStringLiteral("无法读取备份文件"));
        if (got < 1)
            throwCorrupt("ZIP 文件意外截断");
        filled += got;
    }
    return out;
}

void seekTo(QFile& file, qint64 pos)
{
    if (!file.seek(pos))
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("无法读取备份文件"));
}

} // namespace

// ---- paths and checksums ----------------------------------------------------

quint32 crc32(const char* data, qsizetype size)
{
    // crc32_z takes the length as a size_t, where zlib's plain crc32 takes a 32-bit uInt that
    // would cut a longer buffer short. Empty input gives 0.
    return static_cast<quint32>(::crc32_z(0, reinterpret_cast<const Bytef*>(data), static_cast<z_size_t>(size)));
}

// ---- entries ----------------------------------------------------------------

ZipEntry::ZipEntry(QString name, QByteArray bytes, ZipCompressionMethod method, QDateTime modifiedAt)
    : m_name(backup::validateZipEntryPath(name)), m_bytes(std::move(bytes)), m_method(method),
      m_modifiedAt(std::move(modifiedAt))
{}

// Takes data already deflated along with the bytes it was made from. Nothing checks that the two
// match: compressEntries() copies the data and its CRC-32 into the archive as they are.
ZipEntry::ZipEntry(QString name, QByteArray bytes, Deflated deflated)
    : ZipEntry(std::move(name), std::move(bytes), ZipCompressionMethod::deflate)
{
    m_deflated = std::move(deflated);
}

ZipArchive::ZipArchive(std::vector<ZipEntry> entries) : m_entries(std::move(entries))
{
    // The index holds positions, not pointers, so it stays right when the vector's storage moves
    // with the archive.
    for (size_t i = 0; i < m_entries.size(); ++i)
        m_index.insert(m_entries[i].name(), static_cast<qsizetype>(i));
}

const ZipEntry* ZipArchive::operator[](const QString& name) const
{
    // The pointer leads into this archive's own vector and is valid no longer than that vector; an
    // unknown name gives nullptr.
    const auto it = m_index.constFind(name);
    return it == m_index.constEnd() ? nullptr : &m_entries[static_cast<size_t>(*it)];
}

// ---- dates and names ----------------------------------------------------------

DosDateTime ZipArchive::encodeDosDateTime(const QDateTime& time)
{
    // 33 is 1 * 32 + 1, that is year offset 0, month 1, day 1: an invalid time or one before 1980
    // is written as 1980-01-01 00:00:00, the earliest date the format can hold.
    if (!time.isValid())
        return {0, 33};
    const QDateTime utc = time.toUTC();
    const QDate d = utc.date();
    const QTime t = utc.time();
    if (d.year() < 1980)
        return {0, 33};
    // The year has seven bits, so years after 2107 are written as 2107.
    const int offset = std::clamp(d.year() - 1980, 0, 127);
    // Seconds are halved to fit five bits. 2024-05-17 13:45:31 UTC gives time 13 * 2048 + 45 * 32
    // + 15 = 28079 and date 44 * 512 + 5 * 32 + 17 = 22705, and reads back as 13:45:30.
    return {static_cast<quint16>(t.hour() * 2048 + t.minute() * 32 + t.second() / 2),
            static_cast<quint16>(offset * 512 + d.month() * 32 + d.day())};
}

QDateTime ZipArchive::decodeDosDateTime(quint16 time, quint16 date)
{
    const int year = (date >> 9) + 1980;
    // The bit fields can hold values no calendar has, so each is brought into range instead of
    // refusing the archive for a timestamp: month 0 becomes 1 and 13 to 15 become 12, day 0
    // becomes 1, and a seconds field of 30 or 31 becomes 59.
    const int month = std::clamp((date >> 5) & 0x0f, 1, 12);
    const int day = std::max(date & 0x1f, 1);
    const int hour = std::min(time >> 11, 23);
    const int minute = std::min((time >> 5) & 0x3f, 59);
    const int second = std::min((time & 0x1f) * 2, 59);
    // Days are added to the first of the month, so a day the month lacks runs over into the next
    // and the date stays valid: 31 February 2023 becomes 3 March 2023.
    return QDateTime(QDate(year, month, 1).addDays(day - 1), QTime(hour, minute, second), Qt::UTC);
}

QString ZipArchive::decodeEntryName(const QByteArray& bytes, bool utf8Flag)
{
    // Without the UTF-8 flag the bytes are still read as UTF-8, but leniently: malformed sequences
    // turn into replacement characters. With the flag set, malformed bytes are refused below.
    if (!utf8Flag)
        return QString::fromUtf8(bytes);
    // Stateless makes a sequence cut off at the end of the name an error instead of something kept
    // for a next call. ConvertInitialBom keeps a leading byte-order mark as a character of the
    // name, where the decoder would by default drop it.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // The result has to be a QString here: decode() returns a lazy object that does its work on
    // conversion, so with auto the error test would run before any byte was decoded.
    QString name = decoder.decode(bytes);
    if (decoder.hasError())
        throwCorrupt("ZIP 文件名 UTF-8 编码损坏");
    return name;
}

// Searches backwards for the last end record whose comment reaches exactly to the end of `data`,
// so a signature that merely occurs inside a comment or an entry is passed over unless its length
// field fits too. `data` must run to the end of the archive, though it may start later; the result
// is relative to `data`.
qsizetype ZipArchive::findEndOfCentralDirectory(const char* data, qsizetype size)
{
    const qsizetype lowest = std::max<qsizetype>(0, size - kMaxEndSearch);
    // With fewer than 22 bytes pos starts below lowest, the loop does not run and the throw
    // follows.
    for (qsizetype pos = size - kEndRecordSize; pos >= lowest; --pos) {
        if (readU32(data + pos) == kEndSignature && pos + kEndRecordSize + readU16(data + pos + 20) == size)
            return pos;
    }
    throwCorrupt("未找到有效的 ZIP 结尾目录记录（EOCD）");
}

// ---- writer -----------------------------------------------------------------

namespace {

// Entries larger than this are deflated in pieces of this size, each piece
// primed with the 32 KiB before it and ended with a sync flush, so the
// pieces join into one raw DEFLATE stream (the technique of parallel gzip).
// The piece boundaries depend on the sizes alone, never on the number of
// threads, so the archive bytes are the same on every machine. An entry of
// one piece is deflated exactly as a single stream.
constexpr qsizetype kDeflatePiece = qsizetype(4) << 20;
// DEFLATE can refer back at most 32 KiB, so this much earlier text is all that a piece can make
// use of.
constexpr qsizetype kDeflateWindow = qsizetype(32) << 10;
// Below this much input everything is compressed on the calling thread.
constexpr qint64 kParallelFrom = qint64(2) << 20;

// One piece of one entry's bytes, and what compressing it gave.
struct DeflatePiece {
    // Borrowed: the array must stay alive and unchanged until the piece is deflated. begin and end
    // are offsets into it, and the bytes before begin serve as the dictionary.
    const QByteArray* bytes = nullptr;
    qsizetype begin = 0;
    qsizetype end = 0;
    bool last = true;
    QByteArray out;
    quint32 crc = 0;
};

// Deflates one piece at level 6 into piece.out and takes its CRC-32. Throws
// std::bad_alloc when zlib cannot allocate, std::runtime_error when zlib
// misbehaves.
void deflatePiece(DeflatePiece& piece)
{
    z_stream zs{};
    if (deflateInit2(&zs, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::bad_alloc();
    struct Ender {
        z_stream* s;
        ~Ender() { deflateEnd(s); }
    } ender{&zs};
    const char* data = piece.bytes->constData();
    if (piece.begin > 0) {
        const qsizetype from = std::max<qsizetype>(0, piece.begin - kDeflateWindow);
        // Primes the compressor with the text before the piece, which the decoder will already
        // have produced when it gets here. Matches can then reach across the boundary, and the
        // split costs little in size.
        if (deflateSetDictionary(&zs, reinterpret_cast<const Bytef*>(data + from),
                                 static_cast<uInt>(piece.begin - from))
            != Z_OK)
            throw std::runtime_error("deflate refused its dictionary");
    }
    const qsizetype size = piece.end - piece.begin;
    // The bound covers a finished stream; a sync flush adds at most a few
    // bytes of an empty stored block.
    const qsizetype bound = static_cast<qsizetype>(deflateBound(&zs, static_cast<uLong>(size))) + 64;
    piece.out.resize(bound);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data + piece.begin));
    zs.avail_in = static_cast<uInt>(size);
    // A sync flush ends the output on a byte boundary without marking a final block, so the next
    // piece can simply be appended. Only the last piece may finish the stream; a final block any
    // earlier would make a decoder stop there.
    const int flush = piece.last ? Z_FINISH : Z_SYNC_FLUSH;
    for (;;) {
        // The position is recomputed from total_out in each round, because resizing may have moved
        // the buffer; what was written before stays in place.
        zs.next_out = reinterpret_cast<Bytef*>(piece.out.data() + zs.total_out);
        zs.avail_out = static_cast<uInt>(piece.out.size() - static_cast<qsizetype>(zs.total_out));
        const int ret = deflate(&zs, flush);
        if (ret == Z_STREAM_ERROR)
            throw std::runtime_error("deflate failed");
        // For a flush, used-up input is not enough: avail_out of 0 means zlib may still hold
        // output and must be called again with the same flush value.
        const bool done = piece.last ? ret == Z_STREAM_END : zs.avail_in == 0 && zs.avail_out > 0;
        if (done)
            break;
        piece.out.resize(piece.out.size() * 2);
    }
    piece.out.resize(static_cast<qsizetype>(zs.total_out));
    // Covers the piece's own bytes and not its dictionary, so the pieces' CRCs can be combined in
    // order.
    piece.crc = crc32(data + piece.begin, size);
}

// The compressed bytes and CRC-32 of each entry (in entry order), the
// entries to store kept as they are. Pieces are compressed on up to as many
// threads as the machine has cores when there is enough input.
struct CompressedEntry {
    QByteArray data;
    quint32 crc = 0;
    bool stored = true;
};

std::vector<CompressedEntry> compressEntries(const std::vector<ZipEntry>& entries,
                                             const std::vector<ZipCompressionMethod>& methods)
{
    std::vector<DeflatePiece> pieces;
    // For each entry, the half-open range of its pieces. It stays {0, 0} for entries that are
    // stored or come already deflated, and those are handled without it below.
    std::vector<std::pair<size_t, size_t>> pieceRange(entries.size(), {0, 0});
    qint64 deflatedInput = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (methods[i] != ZipCompressionMethod::deflate || entries[i].deflatedData())
            continue;
        const QByteArray& bytes = entries[i].bytes();
        pieceRange[i].first = pieces.size();
        // A 9 MiB entry gives [0, 4), [4, 8) and [8, 9) MiB, with `last` set on the third only. An
        // entry of exactly 4 MiB gives one piece. Empty entries do not get here, as
        // checkEntriesToWrite() makes them stored, so each entry deflated here has at least one
        // piece.
        for (qsizetype at = 0; at < bytes.size(); at += kDeflatePiece) {
            const qsizetype end = std::min(bytes.size(), at + kDeflatePiece);
            pieces.push_back(DeflatePiece{&bytes, at, end, end == bytes.size(), {}, 0});
        }
        pieceRange[i].second = pieces.size();
        deflatedInput += bytes.size();
    }

    const int cores = std::max(1, QThread::idealThreadCount());
    // There is at least one worker even with no pieces, and no more than there are pieces. The
    // count changes only who does the work, not the bytes that come out.
    const size_t workers = deflatedInput < kParallelFrom ? 1 : std::min<size_t>(pieces.size(), size_t(cores));
    std::atomic<size_t> next{0};
    // One slot per worker, written by that worker alone and read after the joins, so no lock is
    // needed.
    std::vector<std::exception_ptr> errors(workers);
    auto work = [&](size_t worker) {
        errors[worker] = errorThrownBy([&] {
            // next++ hands each index to a single worker. `pieces` no longer grows at this point,
            // so the workers write to separate elements of a fixed vector.
            for (size_t k = next++; k < pieces.size(); k = next++)
                deflatePiece(pieces[k]);
        });
        // Moves the counter past the end, so the other workers stop after the piece they are on
        // instead of finishing work that will be thrown away.
        if (errors[worker])
            next = pieces.size();
    };
    std::vector<std::thread> threads;
    for (size_t w = 1; w < workers; ++w)
        threads.emplace_back(work, w);
    // The calling thread is worker 0, so small input starts no thread at all.
    work(0);
    for (std::thread& t : threads)
        t.join();
    // Rethrown only after every thread has been joined, because the threads refer to locals of
    // this function.
    for (const std::exception_ptr& e : errors)
        if (e)
            std::rethrow_exception(e);

    std::vector<CompressedEntry> out(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        if (methods[i] != ZipCompressionMethod::deflate) {
            out[i].crc = crc32(entries[i].bytes());
            continue;
        }
        CompressedEntry& c = out[i];
        c.stored = false;
        // Data deflated beforehand, as by ZipDeflateStream::finish(), is taken over with its CRC
        // and not compressed again.
        if (const QByteArray* deflated = entries[i].deflatedData()) {
            c.data = *deflated;
            c.crc = entries[i].deflatedCrc();
            continue;
        }
        const auto [first, last] = pieceRange[i];
        if (last - first == 1) {
            c.data = std::move(pieces[first].out);
            c.crc = pieces[first].crc;
            continue;
        }
        qsizetype total = 0;
        for (size_t k = first; k < last; ++k)
            total += pieces[k].out.size();
        c.data.reserve(total);
        c.crc = pieces[first].crc;
        for (size_t k = first; k < last; ++k) {
            c.data.append(pieces[k].out);
            // crc32_combine needs the uncompressed length of the second part, hence end - begin
            // and not the size of the piece's output.
            if (k > first)
                c.crc = static_cast<quint32>(
                    crc32_combine(c.crc, pieces[k].crc, static_cast<z_off_t>(pieces[k].end - pieces[k].begin)));
            // Released as soon as it is joined, so a large entry's compressed bytes are not held
            // twice to the end.
            pieces[k].out = QByteArray();
        }
    }
    return out;
}

} // namespace

// ---- the streamed entry -----------------------------------------------------------

// One handed-on piece: its bytes with the window before them (a copy, since
// the text keeps growing), dropped once it is deflated and hashed.
struct ZipDeflateStream::Piece {
    // job.bytes points at this member, so a Piece must stay at one address. The stream therefore
    // holds its pieces through pointers, which survive growth of the list.
    QByteArray window;
    DeflatePiece job;
    bool deflated = false;
    bool hashed = false;
};

ZipDeflateStream::ZipDeflateStream() : m_maxDeflaters(size_t(std::max(1, QThread::idealThreadCount()))) {}

ZipDeflateStream::~ZipDeflateStream() { stopThreads(); }

// Joins every thread and can be called again, as the destructor does after finishPieces(). Pieces
// still waiting are abandoned, so finishPieces() waits for them to be done first. m_stopping stays
// set, and a thread started later would return at once: one stream serves one text.
void ZipDeflateStream::stopThreads()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    // Joined without holding the mutex, which the threads need in order to see m_stopping and
    // leave.
    for (std::thread& t : m_deflaters)
        t.join();
    m_deflaters.clear();
    if (m_hasher.joinable())
        m_hasher.join();
}

// Hands over the full pieces written since the last call. Errors from the threads surface here or
// in dispatch(), on the writer's own thread.
void ZipDeflateStream::commit()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_error)
            std::rethrow_exception(m_error);
    }
    // Strictly greater: exactly 4 MiB is held back, since it may turn out to be the last piece. So
    // the final piece is never empty, and the cuts fall where compressEntries() puts them: 8 MiB
    // of text gives one piece here and one at the end.
    while (writtenSize() - m_handedOn > kDeflatePiece)
        dispatch(m_handedOn + kDeflatePiece, false);
    if (m_dropText)
        dropHandedOn();
}

void ZipDeflateStream::dropHandedOnText() { m_dropText = true; }

void ZipDeflateStream::alsoHashInto(std::shared_ptr<crypto::Sha256> hash) { m_alsoHash = std::move(hash); }

// Cuts what the threads have from the front of the text, keeping the window
// the next piece's dictionary needs; only once a piece's worth can go, so
// the cut copies little.
void ZipDeflateStream::dropHandedOn()
{
    // Offsets into the whole text become offsets into m_text by subtracting m_dropped. At 4 MiB
    // handed on, keepFrom is 4 MiB - 32 KiB and nothing is cut; at 8 MiB it is 8 MiB - 32 KiB, and
    // that much goes.
    const qsizetype keepFrom = std::max<qsizetype>(0, m_handedOn - kDeflateWindow) - m_dropped;
    if (keepFrom < kDeflatePiece)
        return;
    QByteArray rest;
    // What is left is the window plus at most one piece not yet handed on, so this leaves room to
    // write on without growing at once.
    rest.reserve(2 * kDeflatePiece);
    rest.append(QByteArrayView(m_text).sliced(keepFrom));
    m_text = std::move(rest);
    m_dropped += keepFrom;
}

// Copies [m_handedOn, end) with its window into a new piece, queues it and
// starts a thread for it while there are fewer than the machine's cores.
void ZipDeflateStream::dispatch(qsizetype end, bool last)
{
    auto piece = std::make_unique<Piece>();
    const qsizetype from = std::max<qsizetype>(0, m_handedOn - kDeflateWindow);
    piece->window = m_text.sliced(from - m_dropped, end - from);
    // The offsets are now relative to the copied window. For the piece at 8 MiB the copy starts 32
    // KiB earlier, so begin is 32768; for the first piece it is 0, and deflatePiece() sets no
    // dictionary.
    piece->job = DeflatePiece{&piece->window, m_handedOn - from, end - from, last, {}, 0};
    m_handedOn = end;
    {
        // At most one piece more than there are threads waits with its
        // copy: a writer faster than the threads waits here instead of
        // copying the whole text ahead of them.
        std::unique_lock lock(m_mutex);
        // A failure also ends the wait. Without that the writer could block for ever, since a hash
        // thread that has failed releases no more windows.
        m_wake.wait(lock, [this] { return m_error || m_waiting <= m_maxDeflaters; });
        if (m_error)
            std::rethrow_exception(m_error);
        m_pieces.push_back(std::move(piece));
        ++m_waiting;
    }
    m_wake.notify_all();
    // Threads start with the first piece, so a text of 4 MiB or less is finished without any.
    // There is one hasher, because SHA-256 has to see the bytes in order, while pieces can be
    // deflated in any order.
    if (!m_hasher.joinable())
        m_hasher = std::thread([this] { hashLoop(); });
    if (m_deflaters.size() < m_maxDeflaters)
        m_deflaters.emplace_back([this] { deflateLoop(); });
}

// Called with m_mutex held, by whichever of the two threads finishes with the piece last.
// job.begin and job.end keep their values, as the piece's length is still needed to combine the
// CRCs.
void ZipDeflateStream::dropWindow(Piece& piece)
{
    piece.window = QByteArray();
    --m_waiting;
}

void ZipDeflateStream::deflateLoop()
{
    for (;;) {
        Piece* piece = nullptr;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || m_nextToDeflate < m_pieces.size(); });
            if (m_stopping)
                return;
            // The index moves on when a piece is taken, so no two threads get the same one;
            // completion is counted separately in m_deflated. The list is read under the lock
            // because dispatch() may be growing it.
            piece = m_pieces[m_nextToDeflate++].get();
        }
        std::exception_ptr error;
        // Runs without the lock, so other pieces can be deflated, hashed and queued meanwhile. An
        // exception must not leave the thread function, which would end the program, so it is kept
        // for the writer.
        error = errorThrownBy([&] { deflatePiece(piece->job); });
        {
            std::lock_guard lock(m_mutex);
            // Only the first error is kept. The piece is counted as deflated even then, but
            // finishPieces() looks at m_error before it uses any output.
            if (error && !m_error)
                m_error = error;
            piece->deflated = true;
            ++m_deflated;
            if (piece->hashed)
                dropWindow(*piece);
        }
        m_wake.notify_all();
    }
}

void ZipDeflateStream::hashLoop()
{
    std::optional<crypto::Sha256> made;
    // Making the hash can itself fail. The error is then recorded and waiters are woken, so that
    // the writer does not wait for a hasher that has gone.
    if (const std::exception_ptr error = errorThrownBy([&] { made.emplace(); })) {
        {
            std::lock_guard lock(m_mutex);
            if (!m_error)
                m_error = error;
        }
        m_wake.notify_all();
        return;
    }
    crypto::Sha256& hash = *made;
    for (;;) {
        Piece* piece = nullptr;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || m_nextToHash < m_pieces.size(); });
            if (m_stopping)
                break;
            // Unlike m_nextToDeflate, this index advances only after the piece is hashed, so
            // m_nextToHash == m_pieces.size() means that all of them are done.
            piece = m_pieces[m_nextToHash].get();
        }
        // Only the piece's own bytes: the window in front of them was already hashed as part of
        // the piece before.
        const QByteArrayView bytes =
            QByteArrayView(piece->window).sliced(piece->job.begin, piece->job.end - piece->job.begin);
        hash.addData(bytes);
        if (m_alsoHash)
            m_alsoHash->addData(bytes);
        {
            std::lock_guard lock(m_mutex);
            piece->hashed = true;
            ++m_nextToHash;
            if (piece->deflated)
                dropWindow(*piece);
        }
        m_wake.notify_all();
    }
    // Set as the thread leaves, after m_stopping. It is complete only once finishPieces() has
    // waited for all pieces and joined this thread.
    m_sha256 = hash.result();
}

ZipEntry ZipDeflateStream::finish(const QString& name)
{
    // The name is checked first, so a bad one is refused before the stream's text is used up.
    backup::validateZipEntryPath(name);
    ZipEntry::Deflated deflated = finishPieces();
    // An empty text has no deflated form to pass on; the entry is built from its bytes alone.
    if (m_text.isEmpty())
        return ZipEntry(name, m_text);
    return ZipEntry(name, m_text, std::move(deflated));
}

DeflatedZipEntry ZipDeflateStream::finishDeflated(const QString& name)
{
    backup::validateZipEntryPath(name);
    // The size is that of everything written and not of m_text, from which handed-on text may have
    // been cut. The text itself is not part of the result and is released next.
    DeflatedZipEntry out{name, writtenSize(), finishPieces()};
    m_text = QByteArray();
    return out;
}

ZipEntry::Deflated ZipDeflateStream::finishPieces()
{
    commit();
    // No piece means commit() found at most 4 MiB, so the work is done on this thread.
    if (m_pieces.empty()) {
        // One piece at most (nothing was dropped): compressed here, as
        // encode() compresses it.
        crypto::Sha256 hash;
        hash.addData(m_text);
        if (m_alsoHash)
            m_alsoHash->addData(m_text);
        m_sha256 = hash.result();
        if (m_text.isEmpty())
            return {};
        DeflatePiece piece{&m_text, 0, m_text.size(), true, {}, 0};
        deflatePiece(piece);
        return ZipEntry::Deflated{std::move(piece.out), piece.crc};
    }
    // After commit() between 1 byte and 4 MiB remain, so the last piece has content and closes the
    // DEFLATE stream.
    dispatch(writtenSize(), true);
    {
        std::unique_lock lock(m_mutex);
        // Both counts are needed: pieces are deflated out of order, and hashing may run ahead of
        // that or lag behind.
        m_wake.wait(lock,
                    [this] { return m_error || (m_deflated == m_pieces.size() && m_nextToHash == m_pieces.size()); });
    }
    const bool failed = [this] {
        std::lock_guard lock(m_mutex);
        return bool(m_error);
    }();
    // The threads must be joined before m_sha256 and the pieces are read: the hasher stores its
    // digest only on leaving.
    stopThreads();
    if (failed) {
        // The hasher stores a digest on leaving even after a failure elsewhere, so it is cleared
        // here, after the join, and no digest remains for a text that failed.
        m_sha256.clear();
        std::rethrow_exception(m_error);
    }
    ZipEntry::Deflated deflated;
    qsizetype total = 0;
    for (const auto& piece : m_pieces)
        total += piece->job.out.size();
    deflated.data.reserve(total);
    deflated.crc = m_pieces.front()->job.crc;
    for (size_t k = 0; k < m_pieces.size(); ++k) {
        DeflatePiece& job = m_pieces[k]->job;
        deflated.data.append(job.out);
        if (k > 0)
            deflated.crc =
                static_cast<quint32>(crc32_combine(deflated.crc, job.crc, static_cast<z_off_t>(job.end - job.begin)));
        job.out = QByteArray();
    }
    m_pieces.clear();
    return deflated;
}

// ---- the archive writer ----------------------------------------------------------

namespace {

// What the local and the central record of one entry say about it.
struct EntryRecord {
    // A reference: the name must outlive the record, which here lives for the writing of one
    // entry.
    const QByteArray& name;
    ZipCompressionMethod method;
    quint32 crc;
    qint64 compressedSize;
    qint64 size;
    DosDateTime dos;
};

// Appends the local record of `entry` (its header and name, not its data).
void appendLocalRecord(QByteArray& out, const EntryRecord& entry)
{
    char local[kLocalHeaderSize] = {};
    putU32(local, kLocalSignature);
    putU16(local + 4, kVersion);
    putU16(local + 6, kUtf8Flag);
    putU16(local + 8, static_cast<quint16>(entry.method));
    putU16(local + 10, entry.dos.time);
    putU16(local + 12, entry.dos.date);
    // CRC and sizes stand in front of the data, so an entry must be fully compressed before its
    // local record can be written. In return the output needs no seeking back. The casts rely on
    // range checks made by the callers.
    putU32(local + 14, entry.crc);
    putU32(local + 18, static_cast<quint32>(entry.compressedSize));
    putU32(local + 22, static_cast<quint32>(entry.size));
    putU16(local + 26, static_cast<quint32>(entry.name.size()));
    putU16(local + 28, 0);
    out.append(local, kLocalHeaderSize);
    out.append(entry.name);
}

// Appends the central record of `entry`, whose local record is at `offset`.
void appendCentralRecord(QByteArray& out, const EntryRecord& entry, qint64 offset)
{
    // Fields not set below stay zero: extra and comment lengths, disk number and attributes. The
    // values shared with the local record come from the same EntryRecord, so the two agree.
    char header[kCentralHeaderSize] = {};
    putU32(header, kCentralSignature);
    putU16(header + 4, kVersion);
    putU16(header + 6, kVersion);
    putU16(header + 8, kUtf8Flag);
    putU16(header + 10, static_cast<quint16>(entry.method));
    putU16(header + 12, entry.dos.time);
    putU16(header + 14, entry.dos.date);
    putU32(header + 16, entry.crc);
    putU32(header + 20, static_cast<quint32>(entry.compressedSize));
    putU32(header + 24, static_cast<quint32>(entry.size));
    putU16(header + 28, static_cast<quint32>(entry.name.size()));
    putU32(header + 42, static_cast<quint32>(offset));
    out.append(header, kCentralHeaderSize);
    out.append(entry.name);
}

// Appends the end record of `count` entries whose central directory of
// `centralSize` bytes starts at `centralOffset`.
void appendEndRecord(QByteArray& out, size_t count, qsizetype centralSize, qint64 centralOffset)
{
    char end[kEndRecordSize] = {};
    putU32(end, kEndSignature);
    // The count stands twice, for this disk and for the whole archive. The disk numbers before it
    // stay zero, which readEndRecord() insists on.
    putU16(end + 8, static_cast<quint32>(count));
    putU16(end + 10, static_cast<quint32>(count));
    putU32(end + 12, static_cast<quint32>(centralSize));
    putU32(end + 16, static_cast<quint32>(centralOffset));
    out.append(end, kEndRecordSize);
}

// The timestamp the records of `entry` carry: its own, or the archive's for
// the epoch instant.
DosDateTime entryDosTime(const ZipEntry& entry, const QDateTime& archiveTime)
{
    // An invalid time also falls back to the archive's. If that is invalid too,
    // encodeDosDateTime() writes 1980-01-01.
    const QDateTime& stamp =
        entry.modifiedAt().isValid() && entry.modifiedAt().toMSecsSinceEpoch() != 0 ? entry.modifiedAt() : archiveTime;
    return ZipArchive::encodeDosDateTime(stamp);
}

// The UTF-8 names of the entries and the method each is written with, after
// every check the entries alone can fail (see encode()); `written` holds
// the names of entries written before and takes these.
void checkEntriesToWrite(const std::vector<ZipEntry>& entries, QSet<QString>& written, std::vector<QByteArray>& names,
                         std::vector<ZipCompressionMethod>& methods)
{
    names.reserve(entries.size());
    methods.reserve(entries.size());
    for (const ZipEntry& entry : entries) {
        backup::validateZipEntryPath(entry.name());
        if (written.contains(entry.name()))
            throwValidation(QStringLiteral("ZIP 包含重复文件路径：") + entry.name());
        written.insert(entry.name());
        QByteArray name = entry.name().toUtf8();
        // The limit is on the UTF-8 bytes, because the length field has 16 bits: 30,000 Chinese
        // characters take 90,000 bytes and are refused.
        if (name.size() > 65535)
            throwValidation(QStringLiteral("ZIP 文件名过长"));
        if (qint64(entry.bytes().size()) > kMaxZip32)
            throwValidation(QStringLiteral("单个文件体积超出标准 ZIP32 上限"));
        names.push_back(std::move(name));
        // An empty entry is stored whatever method it asks for, so it has no data bytes;
        // compressEntries() relies on not being given an empty entry to deflate.
        methods.push_back(entry.bytes().isEmpty() ? ZipCompressionMethod::stored : entry.method());
    }
}

} // namespace

QByteArray ZipArchive::encode(const std::vector<ZipEntry>& entries, const QDateTime& archiveTime)
{
    // Everything the entries alone can refuse, before any compression.
    QSet<QString> written;
    std::vector<QByteArray> names;
    std::vector<ZipCompressionMethod> methods;
    checkEntriesToWrite(entries, written, names, methods);
    if (entries.size() > 65535)
        throwValidation(QStringLiteral("ZIP 条目数超出标准 ZIP32 上限"));

    const std::vector<CompressedEntry> compressed = compressEntries(entries, methods);

    // The exact size of the archive, used to reserve once. One stored entry \"a.txt\" of 10 bytes
    // gives 22 + 30 + 46 + 2 * 5 + 10 = 118. The reservation is capped at 2 GiB, beyond which the
    // array grows as needed.
    qint64 total = kEndRecordSize;
    for (size_t i = 0; i < entries.size(); ++i) {
        const qsizetype size = compressed[i].stored ? entries[i].bytes().size() : compressed[i].data.size();
        total += kLocalHeaderSize + kCentralHeaderSize + 2 * names[i].size() + size;
    }
    QByteArray body;
    QByteArray central;
    body.reserve(static_cast<qsizetype>(std::min<qint64>(total, qint64(1) << 31)));
    central.reserve(static_cast<qsizetype>(entries.size()) * (kCentralHeaderSize + 32));

    qint64 offset = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const ZipEntry& entry = entries[i];
        const QByteArray& bytes = entry.bytes();
        const QByteArray& data = compressed[i].stored ? bytes : compressed[i].data;
        const qint64 compressedSize = data.size();
        // Checked again for the compressed size: checkEntriesToWrite() saw only the plain bytes,
        // and data that does not compress comes out slightly larger.
        if (compressedSize > kMaxZip32)
            throwValidation(QStringLiteral("单个文件体积超出标准 ZIP32 上限"));
        // `offset` is where this entry's local record starts, which the central record must hold
        // in 32 bits. After the loop the same variable is the start of the central directory, so
        // it is checked once more there.
        if (offset > kMaxZip32)
            throwValidation(QStringLiteral("压缩包偏移超出标准 ZIP32 上限"));
        const EntryRecord record{names[i],       methods[i],   compressed[i].crc,
                                 compressedSize, bytes.size(), entryDosTime(entry, archiveTime)};
        appendLocalRecord(body, record);
        body.append(data);
        appendCentralRecord(central, record, offset);
        offset += kLocalHeaderSize + names[i].size() + compressedSize;
    }
    if (offset > kMaxZip32)
        throwValidation(QStringLiteral("压缩包偏移超出标准 ZIP32 上限"));

    body.append(central);
    appendEndRecord(body, entries.size(), central.size(), offset);
    return body;
}

// ---- the streamed archive writer ----------------------------------------------------

ZipStreamWriter::ZipStreamWriter(QIODevice& out, QDateTime archiveTime)
    : m_out(out), m_archiveTime(std::move(archiveTime))
{}

void ZipStreamWriter::write(const QByteArray& bytes)
{
    // A partial write counts as a failure and is not continued.
    if (m_out.write(bytes) != bytes.size())
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("写入备份文件失败"));
}

void ZipStreamWriter::countEntries(size_t more)
{
    // Called before the entries' bytes are written, so an archive with too many entries is refused
    // before the surplus reaches the device.
    m_count += more;
    if (m_count > 65535)
        throwValidation(QStringLiteral("ZIP 条目数超出标准 ZIP32 上限"));
}

void ZipStreamWriter::writeEntry(const QByteArray& name, ZipCompressionMethod method, quint32 crc, qint64 size,
                                 const QByteArray& data, DosDateTime dos)
{
    const qint64 compressedSize = data.size();
    if (compressedSize > kMaxZip32)
        throwValidation(QStringLiteral("单个文件体积超出标准 ZIP32 上限"));
    if (m_offset > kMaxZip32)
        throwValidation(QStringLiteral("压缩包偏移超出标准 ZIP32 上限"));
    const EntryRecord record{name, method, crc, compressedSize, size, dos};
    QByteArray local;
    appendLocalRecord(local, record);
    write(local);
    write(data);
    appendCentralRecord(m_central, record, m_offset);
    // Must grow by exactly what was written above, since later central records and the end record
    // take their positions from it. It counts from the writer's first byte, not from the device's
    // position.
    m_offset += kLocalHeaderSize + name.size() + compressedSize;
}

void ZipStreamWriter::add(const std::vector<ZipEntry>& entries)
{
    std::vector<QByteArray> names;
    std::vector<ZipCompressionMethod> methods;
    // m_names carries over between calls, so a name repeated in a later batch is refused too. The
    // whole batch is checked before any of it is compressed or written.
    checkEntriesToWrite(entries, m_names, names, methods);
    countEntries(entries.size());
    std::vector<CompressedEntry> compressed = compressEntries(entries, methods);
    for (size_t i = 0; i < entries.size(); ++i) {
        const ZipEntry& entry = entries[i];
        const QByteArray& data = compressed[i].stored ? entry.bytes() : compressed[i].data;
        writeEntry(names[i], methods[i], compressed[i].crc, entry.bytes().size(), data,
                   entryDosTime(entry, m_archiveTime));
        // Released once written, so memory falls as the batch goes out.
        compressed[i].data = QByteArray();
    }
}

void ZipStreamWriter::add(const DeflatedZipEntry& entry)
{
    backup::validateZipEntryPath(entry.name);
    if (m_names.contains(entry.name))
        throwValidation(QStringLiteral("ZIP 包含重复文件路径：") + entry.name);
    m_names.insert(entry.name);
    const QByteArray name = entry.name.toUtf8();
    if (name.size() > 65535)
        throwValidation(QStringLiteral("ZIP 文件名过长"));
    if (entry.size > kMaxZip32)
        throwValidation(QStringLiteral("单个文件体积超出标准 ZIP32 上限"));
    countEntries(1);
    // An empty entry has no deflated data, so it must be marked as stored: with the deflate method
    // a reader would look for a stream in zero bytes and fail.
    const ZipCompressionMethod method = entry.size == 0 ? ZipCompressionMethod::stored : ZipCompressionMethod::deflate;
    writeEntry(name, method, entry.deflated.crc, entry.size, entry.deflated.data,
               ZipArchive::encodeDosDateTime(m_archiveTime));
}

qint64 ZipStreamWriter::finish()
{
    if (m_offset > kMaxZip32)
        throwValidation(QStringLiteral("压缩包偏移超出标准 ZIP32 上限"));
    // Taken before the end record is appended to the same array, as the directory size must not
    // include those 22 bytes. The collected directory is moved out, so this ends the archive and
    // nothing can be added after it.
    const qsizetype centralSize = m_central.size();
    QByteArray tail = std::move(m_central);
    appendEndRecord(tail, m_count, centralSize, m_offset);
    write(tail);
    return m_offset + tail.size();
}

// ---- readers ------------------------------------------------------------------

ZipArchive ZipArchive::decode(const QByteArray& bytes)
{
    // A limit for every name means that no entry is skipped; a nullopt from the callback is what
    // leaves one out.
    return decode(bytes, [](const QString&) -> std::optional<qint64> { return kNoZipEntryLimit; });
}

ZipArchive ZipArchive::decode(const QByteArray& bytes, const ZipEntryLimit& limitOf)
{
    if (bytes.size() < kEndRecordSize)
        throwCorrupt("备份文件不是有效的 ZIP 压缩包");
    const char* data = bytes.constData();
    const qsizetype eocd = findEndOfCentralDirectory(data, bytes.size());
    const DirectoryBounds dir = readEndRecord(data, eocd, eocd);
    std::vector<ZipEntry> entries;
    walkCentralDirectory(data + dir.offset, dir.size, dir.entryCount, [&](const CentralRecord& record) {
        const std::optional<qint64> limit = limitOf(record.name);
        // A skipped entry still had its central record checked by the walk, but its local header
        // and data are not looked at.
        if (!limit)
            return;
        // The limit comes before the bytes, so an entry declared too large is refused without
        // being inflated.
        checkEntryLimit(record, *limit);
        const qint64 start = entryDataStart(data, dir.offset, record);
        entries.push_back(entryOf(record, entryBytes(data + start, record)));
    });
    return ZipArchive(std::move(entries));
}

std::optional<ZipEntry> ZipArchive::readSingleEntryFromBytes(const QByteArray& bytes, const QString& name,
                                                             qint64 maxSize)
{
    backup::validateZipEntryPath(name);
    if (bytes.size() < kEndRecordSize)
        throwCorrupt("备份文件不是有效的 ZIP 压缩包");
    const char* data = bytes.constData();
    const qsizetype eocd = findEndOfCentralDirectory(data, bytes.size());
    const DirectoryBounds dir = readEndRecord(data, eocd, eocd);
    std::optional<CentralRecord> wanted;
    // The walk runs to the end even after a match, so damage in a later record refuses the archive
    // too. Names are unique by then, so at most one record matches.
    walkCentralDirectory(data + dir.offset, dir.size, dir.entryCount, [&](const CentralRecord& record) {
        if (record.name == name)
            wanted = record;
    });
    if (!wanted)
        return std::nullopt;
    checkEntryLimit(*wanted, maxSize);
    const qint64 start = entryDataStart(data, dir.offset, *wanted);
    return entryOf(*wanted, entryBytes(data + start, *wanted));
}

std::optional<ZipEntry> ZipArchive::readSingleEntryFromFileNow(const QString& path, const QString& name, qint64 maxSize)
{
    backup::validateZipEntryPath(name);
    if (!QFileInfo::exists(path))
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("备份文件不存在"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("无法读取备份文件"));
    // QFile closes itself on every path out of this function.
    const qint64 length = file.size();
    if (length < kEndRecordSize)
        throwCorrupt("备份文件不是有效的 ZIP 压缩包");
    // Reads at most the last 65557 bytes, the farthest back the end record can start, so a large
    // archive is not loaded for one entry.
    const qint64 tailSize = std::min<qint64>(length, kMaxEndSearch);
    const qint64 tailStart = length - tailSize;
    seekTo(file, tailStart);
    const QByteArray tail = readExactBytes(file, tailSize);
    const qsizetype eocd = findEndOfCentralDirectory(tail.constData(), tail.size());
    // The directory offset counts from the start of the file, so the end record's position is
    // passed as one in the file, not in the tail.
    const DirectoryBounds dir = readEndRecord(tail.constData(), eocd, tailStart + eocd);

    QByteArray directory;
    if (qint64(dir.offset) < tailStart) {
        seekTo(file, dir.offset);
        directory = readExactBytes(file, dir.size);
    } else {
        // The directory is already in the tail. For a file of 1,000,000 bytes tailStart is
        // 934,443, so a directory at 990,000 begins at 55,557 in the tail. It cannot run past the
        // tail, as readEndRecord() made sure it ends before the end record.
        directory = tail.mid(static_cast<qsizetype>(dir.offset - tailStart), dir.size);
    }
    std::optional<CentralRecord> wanted;
    walkCentralDirectory(directory.constData(), directory.size(), dir.entryCount, [&](const CentralRecord& record) {
        if (record.name == name)
            wanted = record;
    });
    if (!wanted)
        return std::nullopt;
    checkEntryLimit(*wanted, maxSize);

    // The same checks as entryDataStart(), which needs the whole archive in memory; here only the
    // 30 bytes of the header are read. A change to one belongs in the other.
    if (qint64(wanted->localOffset) + kLocalHeaderSize > qint64(dir.offset))
        throwCorrupt("ZIP 本地文件头偏移越界");
    seekTo(file, wanted->localOffset);
    const QByteArray local = readExactBytes(file, kLocalHeaderSize);
    if (readU32(local.constData()) != kLocalSignature)
        throwCorrupt("ZIP 本地文件头签名损坏");
    if (readU16(local.constData() + 6) & kEncryptedFlag)
        throwCorrupt("不支持加密的 ZIP 备份包");
    const qint64 start = qint64(wanted->localOffset) + kLocalHeaderSize + readU16(local.constData() + 26)
        + readU16(local.constData() + 28);
    if (start < 0 || start + qint64(wanted->compressedSize) > qint64(dir.offset))
        throwCorrupt("ZIP 压缩数据区越界");
    seekTo(file, start);
    // The range was shown to end before the central directory, so the amount read is bounded by
    // the file's real length and not just by the declared size.
    const QByteArray stored = readExactBytes(file, wanted->compressedSize);
    return entryOf(*wanted, entryBytes(stored.constData(), *wanted));
}

} // namespace zm::archive
