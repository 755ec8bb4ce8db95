#include "domain/sync/s3_config.h"

#include "core/json_text.h"

#include <QUrl>

namespace zm::sync {
namespace {

struct S3TypeMismatch {};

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
        if (!it->is_number_integer() || (it->is_number_unsigned() && it->get<quint64>() > quint64(INT64_MAX)))
            throw S3TypeMismatch{};
        return it->get<qint64>();
    }
}

} // namespace

bool S3Config::isConfigured() const
{
    const QString b = bucket.trimmed();
    if (endpoint.trimmed().isEmpty() || b.isEmpty() || accessKeyId.trimmed().isEmpty() || secretAccessKey.isEmpty())
        return false;
    if (b.contains(QLatin1Char('/')) || b.contains(QLatin1Char('\\')) || b.contains(QLatin1Char(' '))
        || b == QLatin1String(".") || b == QLatin1String(".."))
        return false;
    const QUrl url(endpoint.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.isRelative() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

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
        const QString legacy = memberAt<QString>(o, "secret_access_key").value_or(QString());
        if (!legacy.isEmpty()) {
            c.secretAccessKey = legacy;
            doc.hasLegacySecret = true;
        }
        return doc;
    } catch (const S3TypeMismatch&) {
        return {};
    }
}

} // namespace zm::sync
