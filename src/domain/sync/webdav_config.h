// The WebDAV configuration ("backup_webdav_config"): the server, the user,
// the remote directory and the cloud-backup policy of this target. The
// password lives in the credential store; the document names it with
// "password_ref". Read leniently: anything unreadable is the unconfigured
// value. Pure.
#pragma once

#include "core/json_text.h"
#include "domain/settings/capability.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace zm::sync {

inline const QString kDefaultWebDavRemoteDirectory = QStringLiteral("/Zorvelmoor");

struct WebDavConfigChange {
    std::optional<QString> serverUrl = std::nullopt;
    std::optional<QString> username = std::nullopt;
    std::optional<QString> password = std::nullopt;
    std::optional<QString> remoteDirectory = std::nullopt;
    std::optional<qint64> keepCount = std::nullopt;
    std::optional<bool> autoBackupEnabled = std::nullopt;
    std::optional<bool> includeAttachments = std::nullopt;
};

struct WebDavConfig {
    QString serverUrl;
    QString username;
    QString password; // in memory only; never trimmed
    QString remoteDirectory = kDefaultWebDavRemoteDirectory;
    qint64 keepCount = 10;
    bool autoBackupEnabled = false;
    qint64 autoBackupIntervalHours = 24;
    bool includeAttachments = true;

    static WebDavConfig unconfigured() { return {}; }

    // The copy with the replacements; autoBackupIntervalHours is kept.
    WebDavConfig copyWith(const WebDavConfigChange& change) const;

    // Server, user and password present and the server an http or https URL
    // with a host.
    bool isConfigured() const;
    // Whether the trimmed server address carries user information
    // ("https://user:secret@host"): such an address is refused by the save.
    bool serverUrlHasUserInfo() const;
    // SHA-256 hex of "webdav|" + base + "|" + directory + "|" + user (see the
    // .cpp for the normal forms).
    QString targetFingerprint() const;
    // available "已配置" or unconfigured "未配置".
    settings::Capability capability() const;

    // The document with `passwordRef` in place of the password.
    Json toJson(const QString& passwordRef) const;

    bool operator==(const WebDavConfig&) const = default;
};

// A stored document as read: the configuration (its password empty unless
// the document still held one in clear), the credential reference, and
// whether a clear-text "password" was found and must be moved.
struct WebDavDocument {
    WebDavConfig config;
    QString passwordRef;
    bool hasLegacyPassword = false;
};

// The document of a stored text; an absent, blank, non-JSON or wrongly typed
// text gives WebDavConfig::unconfigured with no reference.
WebDavDocument decodeWebDavDocument(const std::optional<QString>& text);

// The remote directory's segments: split at "/", empty, "." and ".."
// segments dropped.
QStringList webDavRemoteDirSegments(const QString& remoteDirectory);

} // namespace zm::sync
