/*
 * Turns the JSON of a backup manifest into a checked ZorvelManifest and back. fromJson passes one
 * local object through the section readers in a fixed order; a reader fills its fields or throws,
 * so a caller gets a complete manifest or a Failure. Digests must be 64 hexadecimal digits and are
 * read into lower case, and table counts must not be negative. toJson writes the same keys without
 * the two restore counts, and toPrettyJsonBytes serialises its result.
 */
#include "domain/backup/zorvel_manifest.h"

#include "core/failure.h"
#include "domain/backup/archive_paths.h"
#include "core/json_text.h"

#include <QRegularExpression>

#include <limits>

namespace zm::backup {

namespace {

using jsontext::Json;

[[noreturn]] void throwManifest(const QString& message) { throw Failure(FailureCode::corruptData, message); }

const QRegularExpression& hexDigestPattern()
{
    // \z matches only at the very end, whereas $ would also accept a digest followed by a line
    // feed.
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-fA-F]{64}\\z"));
    return pattern;
}

bool isHexDigest(const Json& value)
{
    return value.is_string() && hexDigestPattern().match(jsontext::stringOf(value)).hasMatch();
}

// The value of an integer member, or none when it is missing or not an
// integer (a number with a fraction or beyond 64 bits is not one).
std::optional<qint64> integerMember(const Json& json, const char* key)
{
    const auto it = json.find(key);
    if (it == json.end() || !it->is_number_integer())
        return std::nullopt;
    // An unsigned value above the signed maximum must be caught before the conversion below, which
    // would turn 18446744073709551615 into -1.
    if (it->is_number_unsigned() && it->get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return it->get<qint64>();
}

const Json* member(const Json& json, const char* key)
{
    const auto it = json.find(key);
    return it == json.end() ? nullptr : &*it;
}

// The format is checked before anything else, so a manifest of a newer format asks for an upgrade
// instead of being reported as damaged for keys this code reads differently.
void readVersions(const Json& json, ZorvelManifest& m)
{
    const std::optional<qint64> format = integerMember(json, "format_version");
    if (!format)
        throwManifest(QStringLiteral("备份清单缺少有效的 format_version"));
    // With format 1 supported, 2 gives upgradeRequired, while 0 and negative numbers give
    // corruptData.
    if (*format > kBackupFormatVersion)
        throw Failure(FailureCode::upgradeRequired, QStringLiteral("备份格式版本较新，请升级Brisaleth后再恢复"));
    if (*format < 1)
        throwManifest(QStringLiteral("备份格式版本无效"));
    // The two range checks above keep the value between 1 and kBackupFormatVersion, so narrowing
    // to int loses nothing.
    m.formatVersion = static_cast<int>(*format);

    const Json* appName = member(json, "app_name");
    if (!appName || !appName->is_string() || jsontext::stringOf(*appName) != kBackupAppName)
        throwManifest(QStringLiteral("不是有效的Brisaleth（Zorvelmoor）备份文件"));
    m.appName = kBackupAppName;

    // Unlike the name, the version is optional: a missing or non-text value falls back to the
    // field's own default instead of failing.
    const Json* appVersion = member(json, "app_version");
    m.appVersion = appVersion && appVersion->is_string() ? jsontext::stringOf(*appVersion) : QStringLiteral("1.0.0");

    const std::optional<qint64> schema = integerMember(json, "schema_version");
    if (!schema || *schema < 1)
        throwManifest(QStringLiteral("备份清单 schema_version 无效"));
    if (*schema > kBackupSchemaVersion)
        throw Failure(FailureCode::upgradeRequired, QStringLiteral("备份数据库结构版本较新，请升级Brisaleth后再恢复"));
    m.schemaVersion = static_cast<int>(*schema);

    const std::optional<qint64> created = integerMember(json, "created_at_ms");
    if (!created || *created < 0)
        throwManifest(QStringLiteral("备份清单 created_at_ms 无效"));
    m.createdAtMs = *created;

    // A missing or non-boolean flag counts as true, again without a failure.
    const Json* include = member(json, "include_attachments");
    m.includeAttachments = include && include->is_boolean() ? include->get<bool>() : true;
}

void readDatabaseFile(const Json& json, ZorvelManifest& m)
{
    const Json* file = member(json, "database_file");
    // A missing or non-text name becomes an empty string, so it fails with the same message as an
    // empty one.
    const QString name = file && file->is_string() ? jsontext::stringOf(*file) : QString();
    // Refusing "/" keeps the database file at the top level of the archive. Other path rules are
    // left to validateZipEntryPath, whose own failure passes through unchanged here.
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        throwManifest(QStringLiteral("备份清单 database_file 无效"));
    m.databaseFile = validateZipEntryPath(name);

    const Json* digest = member(json, "database_sha256");
    if (!digest || !isHexDigest(*digest))
        throwManifest(QStringLiteral("备份清单 database_sha256 格式损坏"));
    m.databaseSha256 = jsontext::stringOf(*digest).toLower();
}

// An empty object is accepted, and table names are kept without a check; only the counts are
// validated.
void readTableCounts(const Json& json, ZorvelManifest& m)
{
    const Json* counts = member(json, "table_counts");
    if (!counts || !counts->is_object())
        throwManifest(QStringLiteral("备份清单 table_counts 缺失"));
    for (auto it = counts->begin(); it != counts->end(); ++it) {
        const Json& v = it.value();
        // The signedness test picks the comparison: an unsigned value can only be too large and a
        // signed one only negative. Both must be excluded before get<qint64>() below. Zero is a
        // valid count.
        const bool ok = v.is_number_integer()
            && (v.is_number_unsigned() ? v.get<quint64>() <= quint64(std::numeric_limits<qint64>::max())
                                       : v.get<qint64>() >= 0);
        if (!ok)
            throwManifest(QStringLiteral("备份清单 table_counts 条目损坏"));
        m.tableCounts.emplace_back(QString::fromStdString(it.key()), v.get<qint64>());
    }
}

void readFilesChecksum(const Json& json, ZorvelManifest& m)
{
    const Json* files = member(json, "files_checksum");
    if (!files || !files->is_object())
        throwManifest(QStringLiteral("备份清单 files_checksum 缺失"));
    for (auto it = files->begin(); it != files->end(); ++it) {
        if (!isHexDigest(it.value()))
            throwManifest(QStringLiteral("备份清单 files_checksum 条目损坏"));
        const QString path = QString::fromStdString(it.key());
        // "attachments/" is itself 12 characters long, so the size test requires something after
        // the folder name.
        bool valid = path.startsWith(QLatin1String("attachments/")) && path.size() > 12;
        if (valid) {
            // The check is called only for whether it throws. Its failure is swallowed so that
            // every bad path here ends in one manifest message that names the path, and the key is
            // stored exactly as written.
            try {
                validateZipEntryPath(path);
            } catch (const Failure&) {
                valid = false;
            }
        }
        if (!valid)
            throwManifest(QStringLiteral("备份清单附件路径非法：") + path);
        m.filesChecksum.emplace_back(path, jsontext::stringOf(it.value()).toLower());
    }
}

// This section is optional: a missing or null value leaves the list empty, but any other value
// that is not an object is corrupt.
void readRemoteManifest(const Json& json, ZorvelManifest& m)
{
    const Json* remote = member(json, "remote_attachment_manifest");
    if (!remote || remote->is_null())
        return;
    if (!remote->is_object())
        throwManifest(QStringLiteral("备份清单 remote_attachment_manifest 格式损坏"));
    for (auto it = remote->begin(); it != remote->end(); ++it) {
        if (!isHexDigest(it.value()))
            throwManifest(QStringLiteral("备份清单 remote_attachment_manifest 条目损坏"));
        // Paths here go through normalizeAttachmentArchivePath, so the stored path may differ from
        // the key in the JSON, unlike in files_checksum.
        m.remoteAttachmentManifest.emplace_back(normalizeAttachmentArchivePath(QString::fromStdString(it.key())),
                                                jsontext::stringOf(it.value()).toLower());
    }
}

Json pairsJson(const DigestsByPath& pairs)
{
    Json object = Json::object();
    // Assignment by key means that a path occurring twice in the list is written once, with its
    // last digest.
    for (const auto& [path, digest] : pairs)
        object[path.toStdString()] = digest.toStdString();
    return object;
}

} // namespace

// The order of the readers decides which problem is reported when a manifest has several, so
// moving a call changes the failure a user sees.
ZorvelManifest ZorvelManifest::fromJson(const Json& json)
{
    ZorvelManifest m;
    readVersions(json, m);
    readDatabaseFile(json, m);
    readTableCounts(json, m);
    readFilesChecksum(json, m);
    readRemoteManifest(json, m);
    return m;
}

Json ZorvelManifest::toJson() const
{
    Json json = Json::object();
    json["format_version"] = formatVersion;
    json["app_name"] = appName.toStdString();
    json["app_version"] = appVersion.toStdString();
    json["schema_version"] = schemaVersion;
    json["created_at_ms"] = createdAtMs;
    json["include_attachments"] = includeAttachments;
    Json counts = Json::object();
    for (const auto& [table, count] : tableCounts)
        counts[table.toStdString()] = count;
    json["table_counts"] = std::move(counts);
    json["database_file"] = databaseFile.toStdString();
    // The field is public and can be set without fromJson, so the lower-case form is applied again
    // on writing.
    json["database_sha256"] = databaseSha256.toLower().toStdString();
    json["files_checksum"] = pairsJson(filesChecksum);
    // readRemoteManifest treats the missing key as an empty list, so leaving it out still reads
    // back the same.
    if (!remoteAttachmentManifest.empty())
        json["remote_attachment_manifest"] = pairsJson(remoteAttachmentManifest);
    return json;
}

QByteArray ZorvelManifest::toPrettyJsonBytes() const
{
    const std::string text = jsontext::dumpTextReplacing(toJson(), 2);
    // The length is passed explicitly and the bytes are copied, because the string they come from
    // ends with this function.
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

qint64 ZorvelManifest::totalRows() const
{
    qint64 total = 0;
    for (const auto& entry : tableCounts)
        total += entry.second;
    return total;
}

// A linear search that returns the first match. None means the table is not listed, which differs
// from a listed count of 0; recordCount() and its siblings turn both into 0.
std::optional<qint64> ZorvelManifest::countOf(const QString& table) const
{
    for (const auto& [name, count] : tableCounts)
        if (name == table)
            return count;
    return std::nullopt;
}

// The hydrated count feeds effectiveAttachmentCount(): 3 files_checksum entries and 2 hydrated
// give 5. Both counts also take part in operator==, so the copy equals the original only if
// neither changed.
ZorvelManifest ZorvelManifest::copyWithHydrationResult(int hydrated, int missing) const
{
    ZorvelManifest copy = *this;
    copy.hydratedAttachmentCount = hydrated;
    copy.missingHydratedAttachmentCount = missing;
    return copy;
}

} // namespace zm::backup
