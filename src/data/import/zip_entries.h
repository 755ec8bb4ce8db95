// The ZIP reader of the import: bill workbooks (XLSX) and bill bundles
// (ZIP) come from other programs, so this reader is lenient where the backup
// codec is strict (directories, "..", and empty names are skipped, GBK names
// are read, CRCs are not checked) and bounded where the backup codec trusts
// its own writer: at most 10,000 entries and 128 MiB of output per entry and
// per archive, counted while inflating, never allocated from a declared size.
// The DEFLATE loop is the backup codec's (archive::inflateRawInto).
//
// Every refusal is a validation Failure whose message names the container
// (".xlsx", ".zip"): "无效的 .zip 压缩容器", ".zip 解压体积超出安全上限", …
#pragma once

#include "data/archive/zip_archive.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace zm::imports {

// The largest output of one entry and of a whole archive: 128 MiB.
inline constexpr qint64 kMaxZipInflatedBytes = 134217728;
// The most entries an archive may declare.
inline constexpr int kMaxZipEntries = 10000;

// Where the data of an entry not yet inflated lies in its archive (its
// local header checked).
struct ZipEntryPlace {
    quint16 method = 0; // 0 stored, 8 deflated
    qint64 start = 0;
    qint64 compressedSize = 0;
};

// Entry name → bytes in central-directory order; a name that occurs twice
// keeps its first place and the later bytes. A deferred entry is listed
// with empty bytes and its place; inflateDeferredEntry reads it.
class ZipEntryMap {
public:
    void insert(const QString& name, QByteArray bytes);
    void insertDeferred(const QString& name, ZipEntryPlace place);
    // The bytes of that entry, or null (empty for a deferred entry).
    const QByteArray* find(const QString& name) const;
    // The place of that deferred entry, or null.
    const ZipEntryPlace* deferredPlace(const QString& name) const;
    bool contains(const QString& name) const { return m_index.contains(name); }
    qsizetype size() const { return qsizetype(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    const std::vector<std::pair<QString, QByteArray>>& entries() const { return m_entries; }
    // The output bytes inflated so far, counted against the archive's limit.
    qint64 archiveBytes() const { return m_archiveBytes; }
    void setArchiveBytes(qint64 bytes) { m_archiveBytes = bytes; }

private:
    std::vector<std::pair<QString, QByteArray>> m_entries;
    QHash<QString, qsizetype> m_index;
    QHash<QString, ZipEntryPlace> m_deferred;
    qint64 m_archiveBytes = 0;
};

// Collects one entry's inflated output and counts it against the entry's
// and the archive's limits while it is produced: add() fails with
// "<label> 解压体积超出安全上限" as soon as either passes 128 MiB.
class _BoundedInflateSink final : public archive::RawInflateSink {
public:
    _BoundedInflateSink(QString containerLabel, qint64 archiveBytesBefore);
    bool add(const char* data, qsizetype size) override;
    void close() {}
    qint64 archiveTotal() const { return m_archiveBytes; }
    QByteArray take() { return std::move(m_out); }

private:
    void recordAndCheck(qsizetype size);

    QString m_label;
    qint64 m_entryBytes = 0;
    qint64 m_archiveBytes;
    QByteArray m_out;
};

// The entries of the ZIP archive in `bytes` (no ZIP64: its markers in the
// directory fail with the size message). Fails with the
// container messages (zip_entries.cpp lists them) under `containerLabel`.
// An entry whose name `defer` accepts is checked as far as its local header
// and listed as deferred, not inflated.
ZipEntryMap readZipEntries(const QByteArray& bytes, const QString& containerLabel = QStringLiteral(".xlsx"),
                           const std::function<bool(const QString&)>& defer = {});

// Inflates the deferred entry `name` of `entries` (read from `bytes`),
// handing its output to `consume` a slice of at most 64 KiB at a time,
// counted against the entry's and the archive's limits as it comes (the
// archive's count kept in `entries`). Fails as the whole read would (the size
// message, " 压缩流损坏", the unsupported method) and with what `consume`
// throws; an entry that is not deferred gives nothing.
void inflateDeferredEntry(const QByteArray& bytes, ZipEntryMap& entries, const QString& name,
                          const QString& containerLabel, const std::function<void(const char*, qsizetype)>& consume);

// An entry name: UTF-8 with replacement when flag bit 11 is set; else strict
// UTF-8, then GBK, then UTF-8 with replacement. Never fails.
QString decodeZipEntryName(const QByteArray& nameBytes, quint16 flags);

// The message of the size limit for a container ("<label> 解压体积超出安全上限").
QString zipSizeLimitMessage(const QString& containerLabel);

} // namespace zm::imports
