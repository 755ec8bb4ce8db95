// The application's own ZIP32 codec: the reader and writer of backup
// archives and sync revision archives. Classic 32-bit ZIP only (no ZIP64, no
// encryption, no multi-volume archives), two methods (stored and raw
// DEFLATE). The writer always produces what the reader accepts; the reader is
// strict: every entry path is validated, duplicate names are refused, every
// file entry is inflated and its size and CRC-32 checked before the archive
// is handed on. Raw DEFLATE comes from zlib (level 6, window bits -15,
// memory level 8, default strategy); everything else is our own.
//
// Every failure is a Failure: corruptData for damaged or foreign input,
// validation for what the writer refuses, storageUnavailable for a missing
// file.
#pragma once

#include "core/failure.h"
#include "domain/backup/archive_paths.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class QIODevice;

namespace zm::crypto {
class Sha256;
}

namespace zm::archive {

// The two compression methods; the value is the ZIP method number.
enum class ZipCompressionMethod : quint16 { stored = 0, deflate = 8 };

// One file entry of an archive. Immutable.
class ZipEntry {
public:
    // Validates `name` with validateZipEntryPath (its corruptData failure).
    // `modifiedAt` is a UTC instant; the epoch instant (0 ms) means "no
    // timestamp" to the writer, which then uses the archive's timestamp.
    ZipEntry(QString name, QByteArray bytes, ZipCompressionMethod method = ZipCompressionMethod::deflate,
             QDateTime modifiedAt = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));

    const QString& name() const { return m_name; }
    const QByteArray& bytes() const { return m_bytes; }
    ZipCompressionMethod method() const { return m_method; }
    const QDateTime& modifiedAt() const { return m_modifiedAt; }

    // The raw DEFLATE data of an entry's bytes and their CRC-32.
    struct Deflated {
        QByteArray data;
        quint32 crc = 0;
    };
    // An entry whose bytes were deflated while they were written
    // (ZipDeflateStream): the writer takes `deflated` as it is, so it must
    // be the data encode() would make of `bytes`. Validates `name` as above.
    ZipEntry(QString name, QByteArray bytes, Deflated deflated);

    // The raw DEFLATE data of bytes() made while they were written
    // (ZipDeflateStream), which the writer takes as it is; null for every
    // other entry.
    const QByteArray* deflatedData() const { return m_deflated ? &m_deflated->data : nullptr; }
    // The CRC-32 of bytes() that came with the deflated data (0 without).
    quint32 deflatedCrc() const { return m_deflated ? m_deflated->crc : 0; }

private:
    QString m_name;
    QByteArray m_bytes;
    ZipCompressionMethod m_method;
    QDateTime m_modifiedAt;
    std::optional<Deflated> m_deflated;
};

// An entry whose bytes are gone and only their deflated data remains: the
// size of the bytes, their raw DEFLATE data and CRC-32 (an empty entry has
// no data and is stored).
struct DeflatedZipEntry {
    QString name;
    qint64 size = 0;
    ZipEntry::Deflated deflated;
};

// Deflates the bytes of one entry while they are still being written, so
// that compressing overlaps with whatever produces them. The writer appends
// to text() and calls commit() now and then; every full piece (4 MiB) goes
// to the stream's threads at once and is compressed exactly as encode()
// compresses that piece of the finished bytes (the same boundaries,
// dictionaries and flushes), so an archive of the finished entry has the
// same bytes either way. The stream also takes the SHA-256 of the bytes on
// its threads, piece after piece. Used from one thread (its threads aside).
class ZipDeflateStream {
public:
    ZipDeflateStream();
    // Stops and joins the stream's threads; what was compressed is dropped.
    ~ZipDeflateStream();
    ZipDeflateStream(const ZipDeflateStream&) = delete;
    ZipDeflateStream& operator=(const ZipDeflateStream&) = delete;

    // The bytes written so far. Append only: what commit() handed on must
    // not change.
    QByteArray& text() { return m_text; }
    // Hands every full piece of text() that the threads do not have yet to
    // them (a piece is full once a byte follows it). Cheap when there is
    // none. Rethrows the failure of an earlier piece.
    void commit();
    // Compresses the rest, waits for every piece and returns the entry
    // `name` of the written bytes with their deflated data (an entry of no
    // bytes has none: the writer stores it). Fails with validateZipEntryPath's
    // failures, std::bad_alloc or std::runtime_error when zlib fails. Call
    // once.
    ZipEntry finish(const QString& name);
    // The SHA-256 (32 bytes) of the finished bytes; empty before finish().
    const QByteArray& sha256() const { return m_sha256; }

    // From now on text() keeps only what the threads do not have yet: each
    // piece handed on is cut from its front, so the text never holds much
    // more than a piece. Call before anything is written; finish the stream
    // with finishDeflated() then.
    void dropHandedOnText();
    // Every byte of the text also goes into `hash` (after whatever the
    // caller put there first), piece after piece; the hash holds the whole
    // text once finish() or finishDeflated() returned. Call before anything
    // is written.
    void alsoHashInto(std::shared_ptr<crypto::Sha256> hash);
    // Like finish(), for a stream whose text was dropped: the entry `name`
    // as its size and deflated data. Fails like finish().
    DeflatedZipEntry finishDeflated(const QString& name);

private:
    struct Piece;
    // Compresses and hashes the rest; the deflated data of the whole text.
    ZipEntry::Deflated finishPieces();
    qsizetype writtenSize() const { return m_dropped + m_text.size(); }
    void dropHandedOn();
    void dispatch(qsizetype end, bool last);
    void deflateLoop();
    void hashLoop();
    void stopThreads();
    void dropWindow(Piece& piece);

    QByteArray m_text;
    QByteArray m_sha256;
    std::shared_ptr<crypto::Sha256> m_alsoHash;
    bool m_dropText = false;
    qsizetype m_dropped = 0; // bytes cut from the front of m_text
    qsizetype m_handedOn = 0;
    std::vector<std::unique_ptr<Piece>> m_pieces; // guarded by m_mutex
    size_t m_nextToDeflate = 0; // guarded by m_mutex
    size_t m_nextToHash = 0; // guarded by m_mutex
    size_t m_deflated = 0; // guarded by m_mutex
    size_t m_waiting = 0; // pieces holding a copy; guarded by m_mutex
    bool m_stopping = false; // guarded by m_mutex
    std::exception_ptr m_error; // guarded by m_mutex
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<std::thread> m_deflaters;
    std::thread m_hasher;
    size_t m_maxDeflaters = 1;
};

// A DOS time and date pair, as the ZIP records carry it.
struct DosDateTime {
    quint16 time = 0;
    quint16 date = 0;
    bool operator==(const DosDateTime&) const = default;
};

// How much a reader may inflate of one entry of an archive: the largest
// uncompressed size it accepts for the entry `name`, or nullopt to skip the
// entry unread (neither inflated nor checked). An entry whose declared size
// passes its limit is refused before anything is inflated.
using ZipEntryLimit = std::function<std::optional<qint64>(const QString& name)>;

// The size limit that accepts every entry the ZIP32 format can hold.
inline constexpr qint64 kNoZipEntryLimit = qint64(0xFFFFFFFF);

class ZipArchive {
public:
    // Keeps the entries in order and indexes them by name (a later entry of
    // an equal name replaces an earlier one in the index).
    explicit ZipArchive(std::vector<ZipEntry> entries);

    // The file entries in archive order (never directory entries).
    const std::vector<ZipEntry>& entries() const { return m_entries; }
    // The entry of that name, or null.
    const ZipEntry* operator[](const QString& name) const;

    // The archive bytes of `entries` in list order; an entry whose timestamp
    // is the epoch instant gets `archiveTime`. Fails with the path
    // validation's corruptData failures, and validation "ZIP 包含重复文件路径：" +
    // name, "ZIP 文件名过长", "单个文件体积超出标准 ZIP32 上限",
    // "压缩包偏移超出标准 ZIP32 上限", "ZIP 条目数超出标准 ZIP32 上限".
    static QByteArray encode(const std::vector<ZipEntry>& entries, const QDateTime& archiveTime);

    // Reads and verifies a whole archive. Every failure is corruptData with
    // the reader messages (see zip_archive.cpp), among them "ZIP 条目数据重叠："
    // + name for two records over the same data.
    static ZipArchive decode(const QByteArray& bytes);
    // The same, keeping only the entries `limitOf` accepts, each inflated
    // against its limit: corruptData "备份包中的文件超出大小上限：" + name when
    // an entry declares more.
    static ZipArchive decode(const QByteArray& bytes, const ZipEntryLimit& limitOf);

    // The entry `name` of the archive in `bytes`, without inflating any other
    // entry; null when the archive has no such entry. Every central record
    // is still checked, so a damaged record anywhere fails the read.
    // An entry declaring more than `maxSize` bytes fails as decode's limit.
    static std::optional<ZipEntry> readSingleEntryFromBytes(const QByteArray& bytes, const QString& name,
                                                            qint64 maxSize = kNoZipEntryLimit);

    // The same from a file, reading only its tail, its central directory and
    // the one entry. Fails with storageUnavailable "备份文件不存在" when the
    // file is missing, storageUnavailable "无法读取备份文件" when it cannot be
    // opened or read, and the reader messages.
    static QCoro::Task<std::optional<ZipEntry>> readSingleEntryFromFile(QString path, QString name,
                                                                        qint64 maxSize = kNoZipEntryLimit);
    // The synchronous work of readSingleEntryFromFile.
    static std::optional<ZipEntry> readSingleEntryFromFileNow(const QString& path, const QString& name,
                                                              qint64 maxSize = kNoZipEntryLimit);

    // DOS time and date of an instant, in UTC: before 1980 gives 1980-01-01
    // 00:00:00, years after 2107 are written as 2107, odd seconds lose one.
    static DosDateTime encodeDosDateTime(const QDateTime& time);
    // The UTC instant of a DOS time and date, each field clamped, the day
    // rolling over into the next month.
    static QDateTime decodeDosDateTime(quint16 time, quint16 date);
    // The entry name of `bytes`: strict UTF-8 when `utf8Flag` is set
    // (corruptData "ZIP 文件名 UTF-8 编码损坏"), else malformed sequences
    // become U+FFFD.
    static QString decodeEntryName(const QByteArray& bytes, bool utf8Flag);
    // Offset of the end-of-central-directory record: the last one whose
    // comment ends exactly at the end of `bytes`. corruptData
    // "未找到有效的 ZIP 结尾目录记录（EOCD）" when there is none.
    static qsizetype findEndOfCentralDirectory(const char* data, qsizetype size);

private:
    std::vector<ZipEntry> m_entries;
    QHash<QString, qsizetype> m_index;
};

// Writes an archive into a device entry after entry, laid out as encode()
// lays out the same entries (the same bytes), so that no archive has to be
// whole in memory: each add() compresses its entries (on several threads,
// as encode() does), writes them and keeps only their central records.
// Fails with encode()'s validation failures as the entries reach them, and
// with storageUnavailable "写入备份文件失败" when the device takes less than
// it was given; the device then holds a partial archive.
class ZipStreamWriter {
public:
    // Entries whose timestamp is the epoch instant get `archiveTime`.
    ZipStreamWriter(QIODevice& out, QDateTime archiveTime);
    ZipStreamWriter(const ZipStreamWriter&) = delete;
    ZipStreamWriter& operator=(const ZipStreamWriter&) = delete;

    // Compresses and writes the entries in order.
    void add(const std::vector<ZipEntry>& entries);
    // Writes an entry as its deflated data, with the archive's timestamp.
    void add(const DeflatedZipEntry& entry);
    // Writes the central directory and the end record; gives the size of
    // the whole archive.
    qint64 finish();

private:
    void write(const QByteArray& bytes);
    void countEntries(size_t more);
    void writeEntry(const QByteArray& name, ZipCompressionMethod method, quint32 crc, qint64 size,
                    const QByteArray& data, DosDateTime dos);

    QIODevice& m_out;
    QDateTime m_archiveTime;
    QSet<QString> m_names;
    QByteArray m_central;
    qint64 m_offset = 0;
    size_t m_count = 0;
};

// Where the raw inflate loop puts what it produces: add() takes each slice
// of output as it comes (at most 64 KiB) and returns false to stop the
// inflation there; what it throws passes through inflateRawInto.
class RawInflateSink {
public:
    virtual ~RawInflateSink() = default;
    virtual bool add(const char* data, qsizetype size) = 0;
};

// How a raw inflation ended: at the end of the DEFLATE stream, because the
// sink asked to stop, or at damaged or truncated data.
enum class RawInflateEnd { complete, stopped, broken };

// Inflates the raw DEFLATE stream (window bits -15) of `srcSize` bytes at
// `src` into `sink`, slice by slice, so the output is never held by the loop.
// Bytes after the end of the stream are ignored. Throws std::bad_alloc when
// zlib cannot start, and whatever the sink throws.
RawInflateEnd inflateRawInto(const char* src, qint64 srcSize, RawInflateSink& sink);

// Inflates the raw DEFLATE stream of `srcSize` bytes at `src` that should
// give `declaredSize` bytes. Stops as soon as the output passes the declared
// size, so the result holds at most declaredSize + 1 bytes (the caller's
// length check refuses it). corruptData "解压文件失败：" + name for a
// broken or truncated stream.
QByteArray inflateRawEntry(const char* src, qint64 srcSize, qint64 declaredSize, const QString& name);

// The CRC-32 of the ZIP format over `size` bytes (zlib's).
quint32 crc32(const char* data, qsizetype size);
inline quint32 crc32(const QByteArray& bytes) { return crc32(bytes.constData(), bytes.size()); }

} // namespace zm::archive
