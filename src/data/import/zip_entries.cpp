/*
 * Reads a ZIP archive held in memory, working back from its end. readZipEntries finds the end
 * record, walks the central directory it points to, and for each usable name either inflates the
 * data at once or stores only its place for inflateDeferredEntry. Both routes take offsets from
 * entryStart and charge their output to one archive-wide count, which travels through the sinks
 * and is kept in ZipEntryMap between calls. Offsets and sums are computed in 64 bits and compared
 * with the buffer before the bytes are read, because the archive's own numbers may be wrong.
 */
#include "data/import/zip_entries.h"

#include "core/failure.h"
#include "domain/import/gbk_codec.h"
#include "domain/import/import_intake.h"

#include <algorithm>
#include <cstring>

namespace zm::imports {

namespace {

// Sizes of the fixed part of each record; the variable name, extra field and comment follow it.
// The comment length is a 16-bit field, hence 65535.
constexpr qsizetype kEndRecordSize = 22;
constexpr qsizetype kCentralHeaderSize = 46;
constexpr qsizetype kLocalHeaderSize = 30;
constexpr qsizetype kLongestComment = 65535;

// ZIP numbers are little-endian and may sit at odd addresses, so they are built byte by byte: 0x34
// 0x12 gives 0x1234. The quint8 casts stop a char above 0x7F from being sign-extended.
inline quint16 u16At(const char* p) { return quint16(quint8(p[0]) | (quint8(p[1]) << 8)); }
inline quint32 u32At(const char* p)
{
    return quint32(quint8(p[0])) | (quint32(quint8(p[1])) << 8) | (quint32(quint8(p[2])) << 16)
        | (quint32(quint8(p[3])) << 24);
}

// Being noreturn, it lets callers use what they have just checked without an else branch.
[[noreturn]] void refuse(const QString& before, const QString& label, const QString& after)
{
    throwValidation(before + label + after);
}

// Offset of the last end-of-central-directory signature that leaves room
// for its 22 bytes, within the longest comment of the end; -1 when none.
qsizetype findEndRecord(const char* data, qsizetype size)
{
    // For a 100-byte archive the search runs from 78 down to 0; for a large one it stops 65535
    // bytes before the last possible position. Below 22 bytes the loop doesn't run and the result
    // is -1.
    const qsizetype lowest = std::max<qsizetype>(0, size - kEndRecordSize - kLongestComment);
    for (qsizetype at = size - kEndRecordSize; at >= lowest; --at)
        if (std::memcmp(data + at, "PK\x05\x06", 4) == 0)
            return at;
    return -1;
}

// The name as the import reads it: "/" for "\", no leading "/"; empty when
// the entry is skipped (empty, a directory, a ".." segment).
QString usableEntryName(const QByteArray& nameBytes, quint16 flags)
{
    QString name = decodeZipEntryName(nameBytes, flags);
    // Backslashes are converted first, so that "a\..\b" splits into segments and its ".." is seen.
    // Only a whole segment counts: "a..b" is kept.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    qsizetype lead = 0;
    while (lead < name.size() && name[lead] == u'/')
        ++lead;
    name.remove(0, lead);
    if (name.isEmpty() || name.endsWith(QLatin1Char('/')))
        return QString();
    for (QStringView segment : QStringView(name).split(QLatin1Char('/')))
        if (segment == QLatin1String(".."))
            return QString();
    return name;
}

// The central directory's view of one entry. Its compressed size is the one used for reading,
// since a local header may hold zero when the sizes were written after the data.
struct CentralEntry {
    quint16 flags = 0;
    quint16 method = 0;
    quint32 compressedSize = 0;
    quint32 uncompressedSize = 0;
    quint32 localOffset = 0;
};

// Where one entry's data starts, its local header checked.
qint64 entryStart(const QByteArray& bytes, const CentralEntry& entry, const QString& label)
{
    const char* data = bytes.constData();
    const qint64 size = bytes.size();
    // The range test must come first, because it is what allows the signature to be read.
    if (qint64(entry.localOffset) + kLocalHeaderSize > size
        || std::memcmp(data + entry.localOffset, "PK\x03\x04", 4) != 0)
        refuse(QString(), label, QStringLiteral(" 本地文件头损坏"));
    const char* local = data + entry.localOffset;
    // Name and extra lengths are taken from the local header, as its extra field can differ from
    // the central one. With an offset of 100, a 5-byte name and no extra field, the data starts at
    // 135.
    const qint64 start = qint64(entry.localOffset) + kLocalHeaderSize + u16At(local + 26) + u16At(local + 28);
    if (start + qint64(entry.compressedSize) > size)
        refuse(QString(), label, QStringLiteral(" 压缩数据越界"));
    return start;
}

// The bytes of one entry: its local header checked, stored bytes copied or
// deflated ones inflated into a bounded sink. `archiveBytes` is the running
// total of output bytes, updated.
QByteArray entryBytes(const QByteArray& bytes, const CentralEntry& entry, const QString& label, qint64& archiveBytes)
{
    const char* data = bytes.constData();
    const qint64 start = entryStart(bytes, entry, label);
    if (entry.method == 0) {
        // The limit is checked before the copy is made. One oversized entry also fails here, as
        // the running total is at least its size.
        archiveBytes += entry.compressedSize;
        if (archiveBytes > kMaxZipInflatedBytes)
            throwValidation(zipSizeLimitMessage(label));
        return QByteArray(data + start, qsizetype(entry.compressedSize));
    }
    if (entry.method != 8)
        refuse(QString(), label, QStringLiteral(" 使用了不支持的压缩算法 (%1)").arg(entry.method));
    // The sink starts from the total so far, so one entry's output is tested against both limits
    // while it is still being inflated.
    _BoundedInflateSink sink(label, archiveBytes);
    archive::RawInflateEnd end = archive::RawInflateEnd::complete;
    if (entry.compressedSize > 0) {
        try {
            end = archive::inflateRawInto(data + start, entry.compressedSize, sink);
        } catch (const std::bad_alloc&) {
            // Running out of memory while inflating is reported as a broken stream, so callers see
            // a validation failure instead of bad_alloc.
            end = archive::RawInflateEnd::broken;
        }
    } // an empty input closes at once and gives no bytes
    if (end == archive::RawInflateEnd::broken)
        refuse(QString(), label, QStringLiteral(" 压缩流损坏"));
    sink.close();
    // The new total must be written back, or the next entry would start from an outdated count.
    archiveBytes = sink.archiveTotal();
    return sink.take();
}

// Counts an entry's output against the limits as it comes and hands it on.
class CountingInflateSink final : public archive::RawInflateSink {
public:
    // Keeps a reference to `consume`, not a copy, so the function must outlive the sink.
    CountingInflateSink(QString label, qint64 archiveBytesBefore,
                        const std::function<void(const char*, qsizetype)>& consume)
        : m_label(std::move(label)), m_archiveBytes(archiveBytesBefore), m_consume(consume)
    {}
    bool add(const char* data, qsizetype size) override
    {
        if (size <= 0)
            return true;
        m_entryBytes += size;
        m_archiveBytes += size;
        // Tested before the hand-over, so `consume` never receives a slice that passes a limit.
        if (m_entryBytes > kMaxZipInflatedBytes || m_archiveBytes > kMaxZipInflatedBytes)
            throwValidation(zipSizeLimitMessage(m_label));
        m_consume(data, size);
        return true;
    }
    qint64 archiveTotal() const { return m_archiveBytes; }

private:
    QString m_label;
    qint64 m_entryBytes = 0;
    qint64 m_archiveBytes;
    const std::function<void(const char*, qsizetype)>& m_consume;
};

} // namespace

void ZipEntryMap::insertDeferred(const QString& name, ZipEntryPlace place)
{
    // Listing the name with empty bytes gives it a position in the directory order, so contains()
    // and entries() include it. If the name occurs again, the later place replaces the earlier
    // one.
    insert(name, QByteArray());
    m_deferred.insert(name, place);
}

const ZipEntryPlace* ZipEntryMap::deferredPlace(const QString& name) const
{
    const auto found = m_deferred.constFind(name);
    return found == m_deferred.constEnd() ? nullptr : &*found;
}

void inflateDeferredEntry(const QByteArray& bytes, ZipEntryMap& entries, const QString& name, const QString& label,
                          const std::function<void(const char*, qsizetype)>& consume)
{
    // The place holds an offset, so `bytes` must be the archive the entries were read from. The
    // pointer leads into the map's hash; setArchiveBytes leaves that alone, but inserting another
    // entry may invalidate it.
    const ZipEntryPlace* place = entries.deferredPlace(name);
    if (!place)
        return;
    const char* data = bytes.constData() + place->start;
    constexpr qint64 kSlice = 65536;
    if (place->method == 0) {
        // Stored data has a known output size, so the whole entry is counted and checked before
        // the first slice goes out. Each call counts again, even for the same name.
        qint64 total = entries.archiveBytes() + place->compressedSize;
        if (total > kMaxZipInflatedBytes)
            throwValidation(zipSizeLimitMessage(label));
        entries.setArchiveBytes(total);
        // 150000 bytes go out as 65536, 65536 and 18928; an entry of no bytes makes no call.
        for (qint64 at = 0; at < place->compressedSize; at += kSlice)
            consume(data + at, qsizetype(std::min(kSlice, place->compressedSize - at)));
        return;
    }
    if (place->method != 8)
        refuse(QString(), label, QStringLiteral(" 使用了不支持的压缩算法 (%1)").arg(place->method));
    CountingInflateSink sink(label, entries.archiveBytes(), consume);
    archive::RawInflateEnd end = archive::RawInflateEnd::complete;
    if (place->compressedSize > 0) {
        try {
            end = archive::inflateRawInto(data, place->compressedSize, sink);
        } catch (const std::bad_alloc&) {
            end = archive::RawInflateEnd::broken;
        }
    }
    if (end == archive::RawInflateEnd::broken)
        refuse(QString(), label, QStringLiteral(" 压缩流损坏"));
    // For deflated data the total is stored only after success; if `consume` throws, the map keeps
    // its earlier count.
    entries.setArchiveBytes(sink.archiveTotal());
}

void ZipEntryMap::insert(const QString& name, QByteArray bytes)
{
    // Inserting a, b, a leaves the order a, b, with a holding the later bytes.
    const auto found = m_index.constFind(name);
    if (found != m_index.constEnd()) {
        m_entries[size_t(*found)].second = std::move(bytes);
        return;
    }
    m_index.insert(name, qsizetype(m_entries.size()));
    m_entries.emplace_back(name, std::move(bytes));
}

const QByteArray* ZipEntryMap::find(const QString& name) const
{
    // The pointer leads into the vector, so a later insert may invalidate it.
    const auto found = m_index.constFind(name);
    return found == m_index.constEnd() ? nullptr : &m_entries[size_t(*found)].second;
}

QString zipSizeLimitMessage(const QString& containerLabel)
{
    return containerLabel + QStringLiteral(" 解压体积超出安全上限");
}

_BoundedInflateSink::_BoundedInflateSink(QString containerLabel, qint64 archiveBytesBefore)
    : m_label(std::move(containerLabel)), m_archiveBytes(archiveBytesBefore)
{}

void _BoundedInflateSink::recordAndCheck(qsizetype size)
{
    // Counted before the bytes are appended, so output over a limit is refused without being
    // stored.
    m_entryBytes += size;
    m_archiveBytes += size;
    if (m_entryBytes > kMaxZipInflatedBytes || m_archiveBytes > kMaxZipInflatedBytes)
        throwValidation(zipSizeLimitMessage(m_label));
}

bool _BoundedInflateSink::add(const char* data, qsizetype size)
{
    if (size <= 0)
        return true;
    recordAndCheck(size);
    // Grow by doubling but never past the limit, so an entry near the limit
    // never holds twice its bytes.
    const qsizetype needed = m_out.size() + size;
    // With a capacity of 40000 and 70000 bytes needed, 80000 are reserved. Capping at the limit
    // can't fall below `needed`, because recordAndCheck has already refused anything larger.
    if (needed > m_out.capacity())
        m_out.reserve(
            qsizetype(std::min<qint64>(std::max<qint64>(needed, qint64(m_out.capacity()) * 2), kMaxZipInflatedBytes)));
    m_out.append(data, size);
    return true;
}

QString decodeZipEntryName(const QByteArray& nameBytes, quint16 flags)
{
    if (flags & 0x800)
        return QString::fromUtf8(nameBytes);
    // Strict UTF-8 goes before GBK because many UTF-8 sequences also decode as GBK, but into wrong
    // characters; GBK text seldom passes as valid UTF-8.
    if (auto strict = decodeStrictUtf8(nameBytes.constData(), nameBytes.size()))
        return *strict;
    try {
        return GbkCodec::decode(nameBytes);
    } catch (const GbkDecodeError&) {
        return QString::fromUtf8(nameBytes);
    }
}

ZipEntryMap readZipEntries(const QByteArray& bytes, const QString& label,
                           const std::function<bool(const QString&)>& defer)
{
    const char* data = bytes.constData();
    const qint64 size = bytes.size();
    if (size < kEndRecordSize)
        refuse(QStringLiteral("无效的 "), label, QStringLiteral(" 压缩容器"));
    const qsizetype endAt = findEndRecord(data, size);
    if (endAt < 0)
        refuse(QStringLiteral("无效的 "), label, QStringLiteral(" 文件（缺少 ZIP 目录尾）"));
    const int total = u16At(data + endAt + 10);
    const qint64 dirSize = u32At(data + endAt + 12);
    const qint64 dirOffset = u32At(data + endAt + 16);
    if (total > kMaxZipEntries)
        refuse(QString(), label, QStringLiteral(" 压缩包条目数量超出安全上限"));
    // ZIP64 (the marker in the directory's size or offset) is not read: such
    // an archive is too large for this reader.
    if (dirSize == 0xFFFFFFFF || dirOffset == 0xFFFFFFFF)
        throwValidation(zipSizeLimitMessage(label));
    // The directory must end at or before the end record. In 32 bits this sum could wrap and pass.
    if (dirOffset + dirSize > endAt)
        refuse(QString(), label, QStringLiteral(" 压缩目录已损坏"));

    ZipEntryMap entries;
    // Two separate totals: declaredTotal adds the sizes the directory claims, which allows an
    // early refusal, while archiveBytes counts real output, which the claims may understate.
    qint64 declaredTotal = 0;
    qint64 archiveBytes = 0;
    qint64 p = dirOffset;
    for (int n = 0; n < total; ++n) {
        // When there is no room for another header, the walk stops and keeps the entries read so
        // far, even if `total` promised more.
        if (p + kCentralHeaderSize > endAt)
            break;
        const char* h = data + p;
        if (std::memcmp(h, "PK\x01\x02", 4) != 0)
            refuse(QString(), label, QStringLiteral(" 压缩目录条目损坏"));
        CentralEntry entry;
        entry.flags = u16At(h + 8);
        entry.method = u16At(h + 10);
        entry.compressedSize = u32At(h + 20);
        entry.uncompressedSize = u32At(h + 24);
        const int nameLength = u16At(h + 28);
        const int extraLength = u16At(h + 30);
        const int commentLength = u16At(h + 32);
        entry.localOffset = u32At(h + 42);
        // Tested before the name, so one encrypted entry refuses the archive even if its name
        // would be skipped.
        if (entry.flags & 0x1)
            refuse(QStringLiteral("暂不支持带密码加密的 "), label, QStringLiteral(" 文件"));
        if (p + kCentralHeaderSize + nameLength > endAt)
            refuse(QString(), label, QStringLiteral(" 条目名称超出边界"));
        const QString name = usableEntryName(QByteArray(h + kCentralHeaderSize, nameLength), entry.flags);
        // Moves on before any `continue`, so skipped and deferred entries also lead to the next
        // header. The extra and comment lengths need no check here: the test at the top of the
        // loop covers the new position.
        p += kCentralHeaderSize + nameLength + extraLength + commentLength;
        if (name.isEmpty())
            continue;
        declaredTotal += entry.uncompressedSize;
        if (entry.uncompressedSize > kMaxZipInflatedBytes || declaredTotal > kMaxZipInflatedBytes)
            throwValidation(zipSizeLimitMessage(label));
        // An empty `defer` means every entry is inflated now. For a deferred one, the method and
        // the local header are still checked, so those errors appear during this read.
        if (defer && defer(name)) {
            if (entry.method != 0 && entry.method != 8)
                refuse(QString(), label, QStringLiteral(" 使用了不支持的压缩算法 (%1)").arg(entry.method));
            entries.insertDeferred(
                name, ZipEntryPlace{entry.method, entryStart(bytes, entry, label), qint64(entry.compressedSize)});
            continue;
        }
        entries.insert(name, entryBytes(bytes, entry, label, archiveBytes));
    }
    // Passes the total on, so that inflateDeferredEntry continues the same count.
    entries.setArchiveBytes(archiveBytes);
    return entries;
}

} // namespace zm::imports
