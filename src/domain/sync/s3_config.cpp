/*
 * Converts the stored S3 settings between JSON text and S3Config, and derives the cleaned values
 * the rest of the code works with. decodeS3Document keeps fields as they were written, while
 * isConfigured, normalizedPrefix, effectiveRegion and toJson trim or normalise on use without
 * changing the object. Reading is all or nothing: memberAt throws on a wrongly typed member, and
 * the decoder then returns the defaults. canonicalForm and targetFingerprint build on the same
 * derived values, so equivalent spellings of a prefix compare equal.
 */
#include "domain/sync/s3_config.h"

#include "core/json_text.h"
#include "core/failure.h"
#include "domain/sync/s3_signing.h"

#include <QCryptographicHash>

namespace zm::sync {
namespace {

// Carries no data; memberAt throws it and decodeS3Document catches it, so it does not leave this
// file.
struct S3TypeMismatch {};

// A missing or null member gives nullopt, so the caller's default applies, whereas a member of
// another type throws. Any T other than QString and bool is read as a qint64.
template <typename T>
std::optional<T> memberAt(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if constexpr (std::is_same_v<T, QString>) {
        if (!it->is_string())
            throw S3TypeMismatch{};
        return jsontext::stringOf(*it);
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!it->is_boolean())
            throw S3TypeMismatch{};
        return it->get<bool>();
    } else {
        // An unsigned value above INT64_MAX, such as 9223372036854775808, would turn negative in
        // the conversion, so it counts as a type mismatch. So does 10.0, which JSON parsing stores
        // as a floating-point number.
        if (!it->is_number_integer() || (it->is_number_unsigned() && it->get<quint64>() > quint64(INT64_MAX)))
            throw S3TypeMismatch{};
        return it->get<qint64>();
    }
}

} // namespace

S3Config S3Config::copyWith(const S3ConfigChange& change) const
{
    S3Config next = *this;
    // An unset optional keeps the current value, but one holding an empty string replaces it, so a
    // field can be cleared.
    next.endpoint = change.endpoint.value_or(endpoint);
    next.region = change.region.value_or(region);
    next.bucket = change.bucket.value_or(bucket);
    next.accessKeyId = change.accessKeyId.value_or(accessKeyId);
    next.secretAccessKey = change.secretAccessKey.value_or(secretAccessKey);
    next.remotePrefix = change.remotePrefix.value_or(remotePrefix);
    next.forcePathStyle = change.forcePathStyle.value_or(forcePathStyle);
    next.keepCount = change.keepCount.value_or(keepCount);
    next.autoBackupEnabled = change.autoBackupEnabled.value_or(autoBackupEnabled);
    next.includeAttachments = change.includeAttachments.value_or(includeAttachments);
    return next;
}

bool S3Config::isConfigured() const
{
    // The secret is tested untrimmed because signing uses it exactly as entered; blanks can be
    // part of it.
    if (endpoint.trimmed().isEmpty() || bucket.trimmed().isEmpty() || accessKeyId.trimmed().isEmpty()
        || secretAccessKey.isEmpty())
        return false;
    return isValidS3BucketName(bucket) && parseS3Endpoint(endpoint).has_value();
}

QString S3Config::normalizedPrefix() const
{
    // normalizeS3Prefix throws on a backslash, a NUL or a "." or ".." segment. Catching that here
    // lets toJson and targetFingerprint work on an unvalidated configuration.
    try {
        return normalizeS3Prefix(remotePrefix);
    } catch (const Failure&) {
        return kDefaultS3Prefix;
    }
}

QString S3Config::effectiveRegion() const
{
    const QString trimmed = region.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("auto") : trimmed;
}

QString S3Config::targetFingerprint() const
{
    // Prefixes "/a//b/" and "a/b" give the same fingerprint, while bucket names differing in case
    // do not. Changing the order, the separators or the normalisation gives an unchanged target a
    // new fingerprint.
    const QString text = QStringLiteral("s3|") + endpoint.trimmed().toLower() + QLatin1Char('|') + bucket.trimmed()
        + QLatin1Char('|') + normalizedPrefix() + QLatin1Char('|')
        + (forcePathStyle ? QStringLiteral("true") : QStringLiteral("false")) + QLatin1Char('|')
        + accessKeyId.trimmed();
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

settings::Capability S3Config::capability() const
{
    return isConfigured() ? settings::Capability::available(QStringLiteral("已配置"))
                          : settings::Capability::unconfigured(QStringLiteral("未配置"));
}

Json S3Config::toJson(const QString& secretRef) const
{
    Json out = Json::object();
    out["endpoint"] = jsontext::toStd(endpoint.trimmed());
    out["region"] = jsontext::toStd(effectiveRegion());
    out["bucket"] = jsontext::toStd(bucket.trimmed());
    out["access_key_id"] = jsontext::toStd(accessKeyId.trimmed());
    out["secret_access_key_ref"] = jsontext::toStd(secretRef);
    out["remote_prefix"] = jsontext::toStd(normalizedPrefix());
    out["force_path_style"] = forcePathStyle;
    out["keep_count"] = keepCount;
    out["auto_backup_enabled"] = autoBackupEnabled;
    out["auto_backup_interval_hours"] = autoBackupIntervalHours;
    out["include_attachments"] = includeAttachments;
    return out;
}

// Blanks around the endpoint do not alter this text, though operator== sees two such
// configurations as different.
QString S3Config::canonicalForm() const { return jsontext::dump(toJson(secretAccessKey)); }

S3Document decodeS3Document(const std::optional<QString>& text)
{
    if (jsontext::isBlank(text))
        return {};
    const std::optional<Json> parsed = jsontext::tryParse(*text);
    if (!parsed || !parsed->is_object())
        return {};
    const Json& o = *parsed;
    try {
        S3Document doc;
        S3Config& c = doc.config;
        c.endpoint = memberAt<QString>(o, "endpoint").value_or(QString());
        // The fallbacks match the member initialisers of S3Config. If they drifted apart, a
        // document lacking a member would read differently from one that cannot be read at all.
        c.region = memberAt<QString>(o, "region").value_or(QStringLiteral("auto"));
        c.bucket = memberAt<QString>(o, "bucket").value_or(QString());
        c.accessKeyId = memberAt<QString>(o, "access_key_id").value_or(QString());
        c.remotePrefix = memberAt<QString>(o, "remote_prefix").value_or(QStringLiteral("Zorvelmoor"));
        c.forcePathStyle = memberAt<bool>(o, "force_path_style").value_or(true);
        c.keepCount = memberAt<qint64>(o, "keep_count").value_or(10);
        c.autoBackupEnabled = memberAt<bool>(o, "auto_backup_enabled").value_or(false);
        c.autoBackupIntervalHours = memberAt<qint64>(o, "auto_backup_interval_hours").value_or(24);
        c.includeAttachments = memberAt<bool>(o, "include_attachments").value_or(true);
        doc.secretRef = memberAt<QString>(o, "secret_access_key_ref").value_or(QString());
        // An empty clear-text secret counts as absent. The reference is read independently, so one
        // document can yield both a reference and a legacy secret.
        const QString legacy = memberAt<QString>(o, "secret_access_key").value_or(QString());
        if (!legacy.isEmpty()) {
            c.secretAccessKey = legacy;
            doc.hasLegacySecret = true;
        }
        return doc;
    } catch (const S3TypeMismatch&) {
        // The partly filled document is dropped: "keep_count" given as the string "10" also loses
        // a valid endpoint and bucket.
        return {};
    }
}

} // namespace zm::sync
