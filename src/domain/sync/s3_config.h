// The S3 configuration document ("backup_s3_config") as far as the backend
// choice needs it: the fields, lenient reading and isConfigured. The secret
// access key lives in the credential store under "secret_access_key_ref".
// Pure.
#pragma once

#include <QString>

#include <optional>

namespace zm::sync {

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

    // Endpoint, bucket, key id and secret present; the bucket without "/",
    // "\" or blanks and not "." or ".."; the endpoint an absolute http or
    // https URL with a host.
    bool isConfigured() const;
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
