/*
 * Converts a stored configuration into the text of its form and back into a draft, and tells
 * whether an address would send in clear. The way out leaves the secret behind, while the way back
 * lays the fields over a base configuration. Both ways replace a blank directory, region or prefix
 * with the same default, so the form already shows the value its draft will hold.
 */
#include "features/backup/connection_forms.h"

#include <QHostAddress>
#include <QUrl>

namespace zm::backup {

WebDavFormFields webDavFieldsOf(const sync::WebDavConfig& config)
{
    WebDavFormFields f;
    f.serverUrl = config.serverUrl;
    f.username = config.username;
    f.remoteDirectory = config.remoteDirectory.isEmpty() ? sync::kDefaultWebDavRemoteDirectory : config.remoteDirectory;
    return f;
}

S3FormFields s3FieldsOf(const sync::S3Config& config)
{
    S3FormFields f;
    f.endpoint = config.endpoint;
    f.region = config.region.isEmpty() ? QStringLiteral("auto") : config.region;
    f.bucket = config.bucket;
    f.accessKeyId = config.accessKeyId;
    f.remotePrefix = config.remotePrefix.isEmpty() ? QStringLiteral("Zorvelmoor") : config.remotePrefix;
    f.forcePathStyle = config.forcePathStyle;
    return f;
}

sync::WebDavConfig webDavDraftOf(const sync::WebDavConfig& base, const WebDavFormFields& fields)
{
    sync::WebDavConfig draft = base;
    draft.serverUrl = fields.serverUrl.trimmed();
    draft.username = fields.username.trimmed();
    // Tested and copied untrimmed, since spaces can belong to a password: a field holding one
    // space counts as typed and replaces the stored password.
    if (!fields.password.isEmpty())
        draft.password = fields.password;
    const QString directory = fields.remoteDirectory.trimmed();
    draft.remoteDirectory = directory.isEmpty() ? sync::kDefaultWebDavRemoteDirectory : directory;
    return draft;
}

sync::S3Config s3DraftOf(const sync::S3Config& base, const S3FormFields& fields)
{
    sync::S3Config draft = base;
    draft.endpoint = fields.endpoint.trimmed();
    draft.bucket = fields.bucket.trimmed();
    draft.accessKeyId = fields.accessKeyId.trimmed();
    if (!fields.secretAccessKey.isEmpty())
        draft.secretAccessKey = fields.secretAccessKey;
    const QString region = fields.region.trimmed();
    draft.region = region.isEmpty() ? QStringLiteral("auto") : region;
    const QString prefix = fields.remotePrefix.trimmed();
    draft.remotePrefix = prefix.isEmpty() ? QStringLiteral("Zorvelmoor") : prefix;
    draft.forcePathStyle = fields.forcePathStyle;
    return draft;
}

bool sendsInClearOverNetwork(const QString& address)
{
    // Strict parsing makes a malformed address invalid, and that returns false too. False
    // therefore doesn't mean the address is usable.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(QStringLiteral("http"), Qt::CaseInsensitive) != 0)
        return false;
    const QString host = url.host();
    if (host.isEmpty())
        return false;
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return false;
    QHostAddress ip;
    if (ip.setAddress(host) && ip.isLoopback())
        return false;
    return true;
}

} // namespace zm::backup
