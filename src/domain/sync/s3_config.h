// The S3 configuration ("backup_s3_config"): endpoint, signing region,
// bucket, key pair, key prefix and addressing style, with the cloud-backup
// policy of this target. The secret access key lives in the credential
// store; the document names it with "secret_access_key_ref". Read
// leniently: anything unreadable is the unconfigured value; nothing is
// trimmed or validated on reading, the derived values do that. Pure.
#pragma once

#include "core/json_text.h"
#include "domain/settings/capability.h"

#include <QString>

#include <optional>

namespace zm::sync {

struct S3ConfigChange {
    std::optional<QString> endpoint = std::nullopt;
    std::optional<QString> region = std::nullopt;
    std::optional<QString> bucket = std::nullopt;
    std::optional<QString> accessKeyId = std::nullopt;
    std::optional<QString> secretAccessKey = std::nullopt;
    std::optional<QString> remotePrefix = std::nullopt;
    std::optional<bool> forcePathStyle = std::nullopt;
    std::optional<qint64> keepCount = std::nullopt;
    std::optional<bool> autoBackupEnabled = std::nullopt;
    std::optional<bool> includeAttachments = std::nullopt;
};

struct S3Config {
    QString endpoint;
    QString region = QStringLiteral("auto");
    QString bucket;
    QString accessKeyId;
    QString secretAccessKey; // in memory only; never trimmed
    QString remotePrefix = QStringLiteral("Zorvelmoor");
    bool forcePathStyle = true;
    qint64 keepCount = 10;
    bool autoBackupEnabled = false;
    qint64 autoBackupIntervalHours = 24;
    bool includeAttachments = true;

    static S3Config unconfigured() { return {}; }

    // The copy with the replacements; autoBackupIntervalHours is kept.
    S3Config copyWith(const S3ConfigChange& change) const;

    // Endpoint, bucket, key id and secret present; the bucket without "/",
    // "\" or blanks and not "." or ".."; the endpoint an absolute http or
    // https URL with a host.
    bool isConfigured() const;
    // normalizeS3Prefix of the prefix, "Zorvelmoor" when that fails.
    QString normalizedPrefix() const;
    // The trimmed region, "auto" when blank.
    QString effectiveRegion() const;
    // SHA-256 hex of "s3|" + lower-cased trimmed endpoint + "|" + trimmed
    // bucket + "|" + normalised prefix + "|" + "true"/"false" (path style) +
    // "|" + trimmed key id: what identifies the sync target (region, secret
    // and policy do not enter it).
    QString targetFingerprint() const;
    // available "已配置" or unconfigured "未配置".
    settings::Capability capability() const;

    // The document with `secretRef` in place of the secret, its members in
    // their fixed order (endpoint, bucket and key id trimmed, the effective
    // region, the normalised prefix).
    Json toJson(const QString& secretRef) const;
    // The document with the secret itself in place of its reference: what
    // the target cache compares. In memory only; never stored or logged.
    QString canonicalForm() const;

    bool operator==(const S3Config&) const = default;
};

// A stored document as read: the configuration (its secret empty unless the
// document still held one in clear), the credential reference, and whether
// a clear-text "secret_access_key" was found.
struct S3Document {
    S3Config config;
    QString secretRef;
    bool hasLegacySecret = false;
};

// An absent, blank, non-JSON or wrongly typed text gives the defaults.
S3Document decodeS3Document(const std::optional<QString>& text);

} // namespace zm::sync
