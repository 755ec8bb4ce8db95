// The backup archive as a whole: a ZIP (zip_archive.h) of manifest.json, the
// snapshot document database.json and, optionally, the bill images under
// "attachments/". Packing, verification before any restore, the manifest
// alone for listings, and which images the tables reference.
#pragma once

#include "core/json_text.h"
#include "data/archive/snapshot_document.h"
#include "data/archive/snapshot_text.h"
#include "data/archive/zip_archive.h"
#include "domain/backup/zorvel_manifest.h"
#include "domain/backup/archive_paths.h"
#include "domain/backup/attachment_references.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace zm::archive {

// Archive path -> bytes, ordered by path (UTF-16 code units).
using AttachmentBytes = QMap<QString, QByteArray>;
// Archive path -> digest.
using AttachmentDigests = QMap<QString, QString>;

struct PackedZorvelBackup {
    QByteArray bytes;
    backup::ZorvelManifest manifest;
};

struct VerifiedZorvelArchive {
    backup::ZorvelManifest manifest;
    // The 22 tables in document order, each a list of row objects, over the
    // checked database.json text (rows are decoded when read); the typed
    // check is parseAndValidateAll22Tables.
    SnapshotTables tables;
    // Exactly the verified files_checksum entries, in manifest order.
    std::vector<std::pair<QString, QByteArray>> attachments;
};

// The largest sizes a backup archive's entries may inflate to: the manifest,
// the database document (a real ledger's is a few hundred MiB at most) and
// one bill image (more than the attachment service accepts, so images kept
// by older versions pass too).
inline constexpr qint64 kManifestByteLimit = qint64(16) << 20;
inline constexpr qint64 kDatabaseDocumentByteLimit = qint64(1) << 30;
inline constexpr qint64 kAttachmentEntryByteLimit = qint64(64) << 20;

// The entries of a backup archive that a reader inflates, each against its
// limit: the manifest, the database file it names and the images under
// "attachments/". Every other entry is skipped unread.
ZipEntryLimit backupArchiveEntryLimits(const backup::ZorvelManifest& manifest);

// The manifest entry of the archive in `bytes`, read against its limit
// (the single-entry reader's failures, "备份包缺少 manifest.json", "备份包
// manifest.json 解析失败", "备份包 manifest.json 结构损坏").
backup::ZorvelManifest readArchiveManifest(const QByteArray& bytes);

// One local image file an archive takes: its archive path and its file.
struct AttachmentFile {
    QString archivePath;
    QString filePath;
};

// Packs a document exported without its text into `out`, with the image
// files when `includeAttachments` (else the remote attachment manifest):
// the same bytes packZorvelArchive gives the same tables and images, but
// never more than a batch of images in memory. Each image is read once for
// its digest (the manifest comes first in the archive) and once to be
// written. Gives the manifest. Fails like packZorvelArchive, with
// storageUnavailable "无法读取本地图片附件" when an image cannot be read or
// changed between its two reads, and with the stream writer's failures
// (ZipStreamWriter); `out` then holds a partial archive.
backup::ZorvelManifest packZorvelArchiveInto(QIODevice& out, qint64 createdAtMs, bool includeAttachments,
                                             const ExportedDocument& document, std::vector<AttachmentFile> images,
                                             const AttachmentDigests& remoteAttachmentManifest = {});

// Packs the tables (all 22, absent ones empty) with the attachments (when
// `includeAttachments`) or the remote attachment manifest (when not).
// Fails with validation "重复的附件路径：" + path, "非法的远端附件摘要：" +
// key, the path validation and the ZIP writer's failures.
PackedZorvelBackup packZorvelArchive(qint64 createdAtMs, bool includeAttachments, const SnapshotRows& tables,
                                     const AttachmentBytes& attachments = {},
                                     const AttachmentDigests& remoteAttachmentManifest = {});
// The same for a snapshot exported for an archive: its database.json is
// packed with the deflated data it brings (the same archive bytes as
// packing the rows it was read from).
PackedZorvelBackup packZorvelArchive(qint64 createdAtMs, bool includeAttachments, const ExportedSnapshot& snapshot,
                                     const AttachmentBytes& attachments = {},
                                     const AttachmentDigests& remoteAttachmentManifest = {});
// The same for tables given as a JSON document (table key -> array of row
// objects, written as given in canonical text; other members ignored).
PackedZorvelBackup packZorvelArchive(qint64 createdAtMs, bool includeAttachments, const jsontext::Json& tables,
                                     const AttachmentBytes& attachments = {},
                                     const AttachmentDigests& remoteAttachmentManifest = {});

// Decodes and verifies an archive: every entry's size and CRC, the manifest,
// the database digest, every listed attachment's digest, no unlisted entry
// under "attachments/", the document's shape and row counts. Fails with
// corruptData (upgradeRequired for a newer format or schema); changes nothing.
VerifiedZorvelArchive unpackAndVerifyZorvelArchive(const QByteArray& bytes);

// The manifest alone, from manifest.json only; corruptData
// "备份包缺少 manifest.json" without it.
backup::ZorvelManifest extractZorvelManifestOnly(const QByteArray& bytes);
// The same from an archive file, reading only its tail, central directory
// and manifest entry; the file reader's failures too.
backup::ZorvelManifest extractZorvelManifestFromFile(const QString& path);

// The archive paths named by the images of record, record_period and
// installment rows, in first-seen order without repeats.
QStringList extractReferencedAttachmentArchivePathsFromTables(const jsontext::Json& tables);
QStringList extractReferencedAttachmentArchivePathsFromTables(const SnapshotRows& tables);
// The column rule itself: extractReferencedAttachmentArchivePathsFromColumns
// (domain/backup/attachment_references.h).

} // namespace zm::archive
