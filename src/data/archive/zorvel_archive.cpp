/*
 * Builds backup ZIPs from table data and images, and reads them back against the manifest they
 * carry. The in-memory packers each reduce their input to a database entry, its SHA-256 and its
 * row counts, and meet in packDatabaseEntry; the streaming packer shares archiveManifest and
 * uniqueAttachmentPath with them but takes its images from disk. Either way the manifest must be
 * complete before the first entry is written, because it is that entry and holds the digests of
 * the others. Full verification also starts from the manifest, since it names the database file
 * and so decides which entries are inflated. Failures leave as exceptions, so a returned result
 * has passed its checks.
 */
#include "data/archive/zorvel_archive.h"

#include "core/app_version.h"
#include "core/canonical_json.h"
#include "core/failure.h"
#include "data/archive/zip_archive.h"
#include "domain/backup/archive_paths.h"
#include "core/json_text.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace zm::archive {

namespace {

using jsontext::Json;

// Being [[noreturn]], it lets callers test a pointer or optional, call this, and dereference the
// value on the next line without an else branch.
[[noreturn]] void throwArchive(const QString& message) { throw Failure(FailureCode::corruptData, message); }

// Strict UTF-8 JSON of `bytes`; none when it is not (a byte-order mark is
// not JSON either).
std::optional<Json> parseStrictJson(const QByteArray& bytes)
{
    // Tested ahead of the parser, because a JSON parser may skip these three bytes and accept the
    // rest.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return std::nullopt;
    Json value = jsontext::parseOrDiscarded(bytes.constBegin(), bytes.constEnd());
    // Discarded marks text that failed to parse. The valid text `null` is not discarded: it is
    // returned as a value, and the caller's own shape check has to refuse it.
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

// Turns a looked-up manifest entry into a manifest; a null pointer means the archive had no such
// entry. Absent, unparsable and non-object manifests get separate messages, and fromJson is
// reached only with an object.
backup::ZorvelManifest manifestOfEntry(const ZipEntry* entry)
{
    if (!entry)
        throwArchive(QStringLiteral("备份包缺少 manifest.json"));
    const std::optional<Json> json = parseStrictJson(entry->bytes());
    if (!json)
        throwArchive(QStringLiteral("备份包 manifest.json 解析失败"));
    if (!json->is_object())
        throwArchive(QStringLiteral("备份包 manifest.json 结构损坏"));
    return backup::ZorvelManifest::fromJson(*json);
}

// The table_counts of row counts in document order.
backup::TableCounts tableCountsOf(const std::array<qint64, kSnapshotTableCount>& rowCounts)
{
    backup::TableCounts counts;
    // Counts and names are paired by index alone, so rowCounts must be in the order of
    // snapshotTableNames().
    for (int i = 0; i < kSnapshotTableCount; ++i)
        counts.emplace_back(snapshotTableNames()[static_cast<size_t>(i)], rowCounts[static_cast<size_t>(i)]);
    return counts;
}

// The manifest of an archive of these tables: the images' digests go in
// with them, else the remote manifest (validation "非法的远端附件摘要：" +
// key for a digest that is not 64 hex digits).
backup::ZorvelManifest archiveManifest(qint64 createdAtMs, bool includeAttachments, QString databaseSha256,
                                       backup::TableCounts tableCounts,
                                       const AttachmentDigests& remoteAttachmentManifest)
{
    backup::ZorvelManifest manifest;
    manifest.appVersion = appVersion();
    manifest.createdAtMs = createdAtMs;
    manifest.includeAttachments = includeAttachments;
    manifest.tableCounts = std::move(tableCounts);
    manifest.databaseSha256 = std::move(databaseSha256);
    // With images included, the remote digests are neither checked nor stored. filesChecksum is
    // still empty here; the caller fills it before serialising the manifest.
    if (includeAttachments)
        return manifest;
    // The pattern ends in \z because $ would also match before a final newline, letting 64 digits
    // followed by a line break through.
    static const QRegularExpression digestPattern(QStringLiteral("^[0-9a-fA-F]{64}\\z"));
    for (auto it = remoteAttachmentManifest.constBegin(); it != remoteAttachmentManifest.constEnd(); ++it) {
        if (!digestPattern.match(it.value()).hasMatch())
            throwValidation(QStringLiteral("非法的远端附件摘要：") + it.key());
        // Digests are accepted in either case but stored in lower case, so "AB12…" is written as
        // "ab12…".
        manifest.remoteAttachmentManifest.emplace_back(backup::normalizeAttachmentArchivePath(it.key()),
                                                       it.value().toLower());
    }
    return manifest;
}

// The archive path of an image, normalised; validation "重复的附件路径：" +
// path when `seen` has it already (it takes it otherwise).
QString uniqueAttachmentPath(const QString& archivePath, QSet<QString>& seen)
{
    // The check runs on the normalised path: two keys that differ as given can still normalise to
    // one path, which would put two entries of the same name in the ZIP.
    const QString path = backup::normalizeAttachmentArchivePath(archivePath);
    if (seen.contains(path))
        throwValidation(QStringLiteral("重复的附件路径：") + path);
    seen.insert(path);
    return path;
}

// Packs an already written database.json entry (whose SHA-256 is
// `databaseSha256`) with its table counts.
PackedZorvelBackup packDatabaseEntry(qint64 createdAtMs, bool includeAttachments, ZipEntry database,
                                     QString databaseSha256, backup::TableCounts tableCounts,
                                     const AttachmentBytes& attachments,
                                     const AttachmentDigests& remoteAttachmentManifest)
{
    backup::ZorvelManifest manifest = archiveManifest(createdAtMs, includeAttachments, std::move(databaseSha256),
                                                      std::move(tableCounts), remoteAttachmentManifest);
    std::vector<ZipEntry> attachmentEntries;
    // Without includeAttachments the images passed in are ignored, and filesChecksum stays empty.
    if (includeAttachments) {
        QSet<QString> seen;
        for (auto it = attachments.constBegin(); it != attachments.constEnd(); ++it) {
            const QString path = uniqueAttachmentPath(it.key(), seen);
            attachmentEntries.emplace_back(path, it.value());
            // The digest covers the image's own bytes, not their compressed form, which is what
            // verification hashes after inflating.
            manifest.filesChecksum.emplace_back(path, backup::sha256Hex(it.value()));
        }
    }

    std::vector<ZipEntry> entries;
    entries.reserve(attachmentEntries.size() + 2);
    // Serialised only now, after the loop above has added every image digest; a digest added later
    // would be missing from the archive.
    entries.emplace_back(backup::kManifestFileName, manifest.toPrettyJsonBytes());
    entries.push_back(std::move(database));
    for (ZipEntry& e : attachmentEntries)
        entries.push_back(std::move(e));
    // The archive time comes from createdAtMs in UTC rather than from the clock, so packing the
    // same input again does not bring in the current time.
    QByteArray bytes = ZipArchive::encode(entries, QDateTime::fromMSecsSinceEpoch(createdAtMs, Qt::UTC));
    return PackedZorvelBackup{std::move(bytes), std::move(manifest)};
}

// The bytes of one image file; storageUnavailable "无法读取本地图片附件" when
// it cannot be read.
QByteArray readAttachmentFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("无法读取本地图片附件"));
    QByteArray bytes = file.readAll();
    // readAll returns what it got before an error, so without this check a partly read image would
    // pass as a shorter one.
    if (file.error() != QFileDevice::NoError)
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("无法读取本地图片附件"));
    return bytes;
}

// Images are read, compressed and written in batches of about this many
// bytes: enough for the compression to use every core.
constexpr qsizetype kImageBatchBytes = qsizetype(8) << 20;

PackedZorvelBackup packDatabaseText(qint64 createdAtMs, bool includeAttachments, QByteArray databaseJson,
                                    backup::TableCounts tableCounts, const AttachmentBytes& attachments,
                                    const AttachmentDigests& remoteAttachmentManifest)
{
    // Hashed in its own statement because the text is moved in the call below, and the order in
    // which arguments are evaluated is not fixed.
    QString digest = backup::sha256Hex(databaseJson);
    return packDatabaseEntry(createdAtMs, includeAttachments,
                             ZipEntry(backup::kDatabaseFileName, std::move(databaseJson)), std::move(digest),
                             std::move(tableCounts), attachments, remoteAttachmentManifest);
}

} // namespace

PackedZorvelBackup packZorvelArchive(qint64 createdAtMs, bool includeAttachments, const SnapshotRows& tables,
                                     const AttachmentBytes& attachments,
                                     const AttachmentDigests& remoteAttachmentManifest)
{
    return packDatabaseText(createdAtMs, includeAttachments, snapshotJsonText(tables),
                            tableCountsOf(tables.rowCounts()), attachments, remoteAttachmentManifest);
}

PackedZorvelBackup packZorvelArchive(qint64 createdAtMs, bool includeAttachments, const ExportedSnapshot& snapshot,
                                     const AttachmentBytes& attachments,
                                     const AttachmentDigests& remoteAttachmentManifest)
{
    // Nothing is serialised or hashed again: the digest goes into the manifest as given, so it
    // must be the one of the snapshot's database entry.
    return packDatabaseEntry(createdAtMs, includeAttachments, snapshot.database, snapshot.databaseSha256,
                             tableCountsOf(snapshot.rowCounts), attachments, remoteAttachmentManifest);
}

PackedZorvelBackup packZorvelArchive(qint64 createdAtMs, bool includeAttachments, const Json& tables,
                                     const AttachmentBytes& attachments,
                                     const AttachmentDigests& remoteAttachmentManifest)
{
    backup::TableCounts counts;
    QByteArray text("{");
    bool first = true;
    // The object is written by hand in snapshotTableNames() order, so the member order of the
    // given JSON has no effect on the text or its digest.
    for (const QString& name : snapshotTableNames()) {
        const std::string key = name.toStdString();
        // A document that is not an object gives no rows for any table, and so packs as a backup
        // of empty tables.
        const Json* rows = tables.is_object() ? jsontext::presentMember(tables, key.c_str()) : nullptr;
        if (!first)
            text.append(',');
        first = false;
        jsontext::appendCanonicalString(text, name);
        text.append(':');
        // A member that is missing or not an array becomes [] with count 0, which keeps the text
        // and the manifest's counts in agreement.
        if (rows && rows->is_array()) {
            jsontext::appendCanonicalJson(text, *rows);
            counts.emplace_back(name, qint64(rows->size()));
        } else {
            text.append("[]");
            counts.emplace_back(name, 0);
        }
    }
    text.append('}');
    return packDatabaseText(createdAtMs, includeAttachments, std::move(text), std::move(counts), attachments,
                            remoteAttachmentManifest);
}

backup::ZorvelManifest packZorvelArchiveInto(QIODevice& out, qint64 createdAtMs, bool includeAttachments,
                                             const ExportedDocument& document, std::vector<AttachmentFile> images,
                                             const AttachmentDigests& remoteAttachmentManifest)
{
    backup::ZorvelManifest manifest = archiveManifest(createdAtMs, includeAttachments, document.databaseSha256,
                                                      tableCountsOf(document.rowCounts), remoteAttachmentManifest);
    // Emptying the list makes both image loops below do nothing, so no image file is opened.
    if (!includeAttachments)
        images.clear();
    // The order and the paths packZorvelArchive gives an image map.
    std::sort(images.begin(), images.end(),
              [](const AttachmentFile& a, const AttachmentFile& b) { return a.archivePath < b.archivePath; });
    QSet<QString> seen;
    // First pass: each image is held only while it is hashed. The normalised path is stored back
    // for the second pass, and one digest is added per image, so filesChecksum[i] belongs to
    // images[i]; reordering either list after this would break the comparison below.
    for (AttachmentFile& image : images) {
        image.archivePath = uniqueAttachmentPath(image.archivePath, seen);
        manifest.filesChecksum.emplace_back(image.archivePath, backup::sha256Hex(readAttachmentFile(image.filePath)));
    }

    const QDateTime archiveTime = QDateTime::fromMSecsSinceEpoch(createdAtMs, Qt::UTC);
    ZipStreamWriter writer(out, archiveTime);
    writer.add(std::vector<ZipEntry>{ZipEntry(backup::kManifestFileName, manifest.toPrettyJsonBytes())});
    writer.add(document.database);
    std::vector<ZipEntry> batch;
    qsizetype batchBytes = 0;
    for (size_t i = 0; i < images.size(); ++i) {
        QByteArray bytes = readAttachmentFile(images[i].filePath);
        // The manifest is written: an image that changed since is refused
        // rather than packed under a digest it does not have.
        if (backup::sha256Hex(bytes) != manifest.filesChecksum[i].second)
            throw Failure(FailureCode::storageUnavailable, QStringLiteral("无法读取本地图片附件"));
        // The size is added before the bytes are moved into the batch; afterwards it could no
        // longer be read from them.
        batchBytes += bytes.size();
        batch.emplace_back(images[i].archivePath, std::move(bytes));
        // The size is tested after adding, so a batch may pass the limit by up to one image. Three
        // 5 MiB images give 5, then 10 MiB, which writes two; the third is written because it is
        // the last.
        if (batchBytes >= kImageBatchBytes || i + 1 == images.size()) {
            writer.add(batch);
            batch.clear();
            batchBytes = 0;
        }
    }
    writer.finish();
    return manifest;
}

ZipEntryLimit backupArchiveEntryLimits(const backup::ZorvelManifest& manifest)
{
    // The file name is copied into the closure, so the returned function does not depend on the
    // manifest staying alive.
    return [databaseFile = manifest.databaseFile](const QString& name) -> std::optional<qint64> {
        // Tested first, so a manifest that names itself as the database file still gets the
        // smaller manifest limit.
        if (name == backup::kManifestFileName)
            return kManifestByteLimit;
        if (name == databaseFile)
            return kDatabaseDocumentByteLimit;
        if (name.startsWith(QLatin1String("attachments/")))
            return kAttachmentEntryByteLimit;
        return std::nullopt;
    };
}

backup::ZorvelManifest readArchiveManifest(const QByteArray& bytes)
{
    const std::optional<ZipEntry> entry =
        ZipArchive::readSingleEntryFromBytes(bytes, backup::kManifestFileName, kManifestByteLimit);
    // The pointer refers to the local optional and is used only during this call; null stands for
    // a missing entry.
    return manifestOfEntry(entry ? &*entry : nullptr);
}

VerifiedZorvelArchive unpackAndVerifyZorvelArchive(const QByteArray& bytes)
{
    VerifiedZorvelArchive result;
    result.manifest = readArchiveManifest(bytes);
    // Needs the manifest read just above, because the database file's limit is looked up by the
    // name given there.
    const ZipArchive archive = ZipArchive::decode(bytes, backupArchiveEntryLimits(result.manifest));
    const backup::ZorvelManifest& manifest = result.manifest;

    const ZipEntry* database = archive[manifest.databaseFile];
    if (!database)
        throwArchive(QStringLiteral("备份包缺少数据库文件 ") + manifest.databaseFile);
    // An exact text comparison, so the case of the hex digits counts. It comes before the text is
    // indexed, so altered data is reported as a digest failure rather than as a shape error.
    if (backup::sha256Hex(database->bytes()) != manifest.databaseSha256)
        throwArchive(QStringLiteral("备份数据文件哈希校验失败（文件已被修改或损坏），已拒绝恢复"));

    QSet<QString> listed;
    for (const auto& [path, digest] : manifest.filesChecksum) {
        const ZipEntry* file = archive[path];
        if (!file)
            throwArchive(QStringLiteral("备份包缺少清单登记的附件文件：") + path);
        if (backup::sha256Hex(file->bytes()) != digest)
            throwArchive(QStringLiteral("备份附件哈希校验失败（") + path + QStringLiteral("），已拒绝恢复"));
        result.attachments.emplace_back(path, file->bytes());
        listed.insert(path);
    }
    // The loop above finds listed images that are missing or changed; this one finds those that
    // were added. If the manifest lists only attachments/a.png, an extra attachments/b.png is
    // refused.
    for (const ZipEntry& entry : archive.entries()) {
        if (entry.name().startsWith(QLatin1String("attachments/")) && !listed.contains(entry.name()))
            throwArchive(QStringLiteral("备份包存在未在清单登记的额外附件（") + entry.name()
                         + QStringLiteral("），已拒绝恢复"));
    }

    // Strict JSON, an object, each of the 22 absent, null or an array of
    // objects: checked in one pass over the text without decoding it.
    result.tables = SnapshotTables::index(database->bytes());
    for (const auto& [name, count] : manifest.tableCounts) {
        // A count under a name that is not a snapshot table is passed over instead of failing the
        // archive.
        if (!isSnapshotTableName(name))
            continue;
        const qint64 read = result.tables.rowCount(name);
        // With 4 rows in the text and 5 in the manifest, the message gives 4 first and then 5.
        if (read != count)
            throwArchive(QStringLiteral("备份表 %1 记录数（%2）与清单（%3）不一致").arg(name).arg(read).arg(count));
    }
    return result;
}

backup::ZorvelManifest extractZorvelManifestOnly(const QByteArray& bytes) { return readArchiveManifest(bytes); }

backup::ZorvelManifest extractZorvelManifestFromFile(const QString& path)
{
    // Only the manifest is parsed here; the digests it lists are not compared with anything, so
    // this suits listings and not a restore.
    const std::optional<ZipEntry> entry =
        ZipArchive::readSingleEntryFromFileNow(path, backup::kManifestFileName, kManifestByteLimit);
    return manifestOfEntry(entry ? &*entry : nullptr);
}

QStringList extractReferencedAttachmentArchivePathsFromTables(const Json& tables)
{
    std::vector<Json> values;
    // The table order sets the order of the result, and the typed overload below goes through the
    // tables in the same order.
    for (const char* table : {"record", "record_period", "installment"}) {
        const Json* rows = tables.is_object() ? jsontext::presentMember(tables, table) : nullptr;
        if (!rows || !rows->is_array())
            continue;
        // Rows that are not objects or have no images are skipped without an error. Values are
        // gathered from all three tables before the single call below, so repeats across tables
        // can be dropped.
        for (const Json& row : *rows)
            if (row.is_object())
                if (const Json* images = jsontext::presentMember(row, "images"))
                    values.push_back(*images);
    }
    return backup::extractReferencedAttachmentArchivePathsFromColumns(values);
}

QStringList extractReferencedAttachmentArchivePathsFromTables(const SnapshotRows& tables)
{
    // Both collections are shared by every call below, so a path already taken from a record is
    // not added again for an installment.
    QStringList out;
    QSet<QString> seen;
    const auto add = [&](const std::optional<QString>& images) {
        if (images)
            backup::addAttachmentColumnText(*images, out, seen);
    };
    for (const auto& row : tables.records)
        add(row.images);
    for (const auto& row : tables.recordPeriods)
        add(row.images);
    for (const auto& row : tables.installments)
        add(row.images);
    return out;
}

} // namespace zm::archive
