// ZorvelManifest: the manifest.json of a backup archive, carried in the
// listings of every target and returned by every restore.
#pragma once

#include "core/json_text.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace zm::backup {

// Ordered text-to-value pairs, in the order read or written.
using TableCounts = std::vector<std::pair<QString, qint64>>;
using DigestsByPath = std::vector<std::pair<QString, QString>>;

inline constexpr int kBackupFormatVersion = 1;
inline constexpr int kBackupSchemaVersion = 42;
inline const QString kBackupAppName = QStringLiteral("Zorvelmoor");
inline const QString kDatabaseFileName = QStringLiteral("database.json");
inline const QString kManifestFileName = QStringLiteral("manifest.json");

class ZorvelManifest {
public:
    int formatVersion = kBackupFormatVersion;
    QString appName = kBackupAppName;
    QString appVersion = QStringLiteral("1.0.0");
    int schemaVersion = kBackupSchemaVersion;
    qint64 createdAtMs = 0;
    bool includeAttachments = true;
    TableCounts tableCounts;
    QString databaseFile = kDatabaseFileName;
    QString databaseSha256; // lower case
    DigestsByPath filesChecksum; // archive path -> lower-case digest
    DigestsByPath remoteAttachmentManifest;
    // Set by a restore only; never written.
    int hydratedAttachmentCount = 0;
    int missingHydratedAttachmentCount = 0;

    // Reads the manifest keys in a fixed order; the first problem fails with
    // corruptData (or upgradeRequired for a newer format or schema) and the
    // message of that key. Digests are lower-cased.
    static ZorvelManifest fromJson(const jsontext::Json& json);
    // The manifest object, keys in their written order;
    // remote_attachment_manifest only when not empty.
    jsontext::Json toJson() const;
    // The manifest.json bytes: pretty-printed with two spaces, UTF-8.
    QByteArray toPrettyJsonBytes() const;

    // Sum of all table_counts (names outside the 22 included).
    qint64 totalRows() const;
    // The table_counts entry of `table`, or none.
    std::optional<qint64> countOf(const QString& table) const;
    qint64 recordCount() const { return countOf(QStringLiteral("record")).value_or(0); }
    qint64 noteCount() const { return countOf(QStringLiteral("note")).value_or(0); }
    qint64 currencyCount() const { return countOf(QStringLiteral("currency")).value_or(0); }
    int attachmentCount() const { return static_cast<int>(filesChecksum.size()); }
    int effectiveAttachmentCount() const { return attachmentCount() + hydratedAttachmentCount; }

    // A copy with the two restore counts set and everything else unchanged.
    ZorvelManifest copyWithHydrationResult(int hydrated, int missing) const;

    bool operator==(const ZorvelManifest&) const = default;
};

} // namespace zm::backup
