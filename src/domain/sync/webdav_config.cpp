#include "domain/sync/webdav_config.h"

#include <QCryptographicHash>

namespace zm::sync {
namespace {

struct DocumentTypeMismatch {};

std::optional<QString> stringAt(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw DocumentTypeMismatch{};
    return jsontext::stringOf(*it);
}

std::optional<qint64> integerAt(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_number_integer() || (it->is_number_unsigned() && it->get<quint64>() > quint64(INT64_MAX)))
        throw DocumentTypeMismatch{};
    return it->get<qint64>();
}

std::optional<bool> boolAt(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_boolean())
        throw DocumentTypeMismatch{};
    return it->get<bool>();
}

QUrl parsedServer(const QString& serverUrl) { return QUrl(serverUrl.trimmed(), QUrl::StrictMode); }

} // namespace

WebDavConfig WebDavConfig::copyWith(const WebDavConfigChange& change) const
{
    WebDavConfig next = *this;
    next.serverUrl = change.serverUrl.value_or(serverUrl);
    next.username = change.username.value_or(username);
    next.password = change.password.value_or(password);
    next.remoteDirectory = change.remoteDirectory.value_or(remoteDirectory);
    next.keepCount = change.keepCount.value_or(keepCount);
    next.autoBackupEnabled = change.autoBackupEnabled.value_or(autoBackupEnabled);
    next.includeAttachments = change.includeAttachments.value_or(includeAttachments);
    return next;
}

bool WebDavConfig::isConfigured() const
{
    if (serverUrl.trimmed().isEmpty() || username.trimmed().isEmpty() || password.isEmpty())
        return false;
    const QUrl url = parsedServer(serverUrl);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool WebDavConfig::serverUrlHasUserInfo() const
{
    const QUrl url = parsedServer(serverUrl);
    return url.isValid() && !url.userInfo().isEmpty();
}

QString WebDavConfig::targetFingerprint() const
{
    QString base = serverUrl.trimmed().toLower();
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QString directory = QStringLiteral("/") + webDavRemoteDirSegments(remoteDirectory).join(QLatin1Char('/'));
    const QString text = QStringLiteral("webdav|") + base + QLatin1Char('|') + directory + QLatin1Char('|')
        + username.trimmed().toLower();
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

settings::Capability WebDavConfig::capability() const
{
    return isConfigured() ? settings::Capability::available(QStringLiteral("已配置"))
                          : settings::Capability::unconfigured(QStringLiteral("未配置"));
}

Json WebDavConfig::toJson(const QString& passwordRef) const
{
    const QString directory = remoteDirectory.trimmed();
    Json out = Json::object();
    out["server_url"] = jsontext::toStd(serverUrl.trimmed());
    out["username"] = jsontext::toStd(username.trimmed());
    out["password_ref"] = jsontext::toStd(passwordRef);
    out["remote_directory"] = jsontext::toStd(directory.isEmpty() ? kDefaultWebDavRemoteDirectory : directory);
    out["keep_count"] = keepCount;
    out["auto_backup_enabled"] = autoBackupEnabled;
    out["auto_backup_interval_hours"] = autoBackupIntervalHours;
    out["include_attachments"] = includeAttachments;
    return out;
}

WebDavDocument decodeWebDavDocument(const std::optional<QString>& text)
{
    if (jsontext::isBlank(text))
        return {};
    const std::optional<Json> parsed = jsontext::tryParse(*text);
    if (!parsed || !parsed->is_object())
        return {};
    const Json& o = *parsed;
    try {
        WebDavDocument doc;
        WebDavConfig& c = doc.config;
        c.serverUrl = stringAt(o, "server_url").value_or(QString());
        c.username = stringAt(o, "username").value_or(QString());
        c.remoteDirectory = stringAt(o, "remote_directory").value_or(kDefaultWebDavRemoteDirectory);
        c.keepCount = integerAt(o, "keep_count").value_or(10);
        c.autoBackupEnabled = boolAt(o, "auto_backup_enabled").value_or(false);
        c.autoBackupIntervalHours = integerAt(o, "auto_backup_interval_hours").value_or(24);
        c.includeAttachments = boolAt(o, "include_attachments").value_or(true);
        doc.passwordRef = stringAt(o, "password_ref").value_or(QString());
        const QString legacy = stringAt(o, "password").value_or(QString());
        if (!legacy.isEmpty()) {
            c.password = legacy;
            doc.hasLegacyPassword = true;
        }
        return doc;
    } catch (const DocumentTypeMismatch&) {
        return {};
    }
}

QStringList webDavRemoteDirSegments(const QString& remoteDirectory)
{
    QStringList out;
    for (const QString& segment : remoteDirectory.trimmed().split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (segment != QLatin1String(".") && segment != QLatin1String(".."))
            out.append(segment);
    }
    return out;
}

} // namespace zm::sync
