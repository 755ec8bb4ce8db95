// The two cloud connection forms as plain values: the fields a stored
// configuration fills (never its secret), the draft the fields give, the
// checks of a save, and whether an address would carry the password and the
// backups unencrypted over the network. Pure.
#pragma once

#include "domain/sync/s3_config.h"
#include "domain/sync/webdav_config.h"

#include <QString>

namespace zm::backup {

// The hint of a secret field while a secret is stored.
inline const QString kStoredSecretHint = QStringLiteral("已保存，留空则不修改");

struct WebDavFormFields {
    QString serverUrl;
    QString username;
    QString password; // what the user typed, never the stored one
    QString remoteDirectory;
    bool operator==(const WebDavFormFields&) const = default;
};

struct S3FormFields {
    QString endpoint;
    QString region;
    QString bucket;
    QString accessKeyId;
    QString secretAccessKey; // what the user typed, never the stored one
    QString remotePrefix;
    bool forcePathStyle = true;
    bool operator==(const S3FormFields&) const = default;
};

// The fields of a configuration: an empty directory "/Zorvelmoor", an empty
// region "auto", an empty prefix "Zorvelmoor"; the secret field empty.
WebDavFormFields webDavFieldsOf(const sync::WebDavConfig& config);
S3FormFields s3FieldsOf(const sync::S3Config& config);

// The configuration the fields give, a copy of `base` (keep count, automatic
// backup and attachments pass through): addresses, names and keys trimmed, a
// blank directory "/Zorvelmoor", a blank region "auto", a blank prefix
// "Zorvelmoor"; the secret exactly as typed, or the stored one of `base`
// when the field is empty.
sync::WebDavConfig webDavDraftOf(const sync::WebDavConfig& base, const WebDavFormFields& fields);
sync::S3Config s3DraftOf(const sync::S3Config& base, const S3FormFields& fields);

// The form-level messages of an incomplete draft.
inline const QString kWebDavIncompleteMessage = QStringLiteral("请填写有效的 http/https 服务器地址、用户名与密码");
inline const QString kS3IncompleteMessage =
    QStringLiteral("请填写有效的 Endpoint、Bucket、Access Key ID 与 Secret Key");

// Whether the trimmed address is plain http to a host other than this
// machine (localhost, 127.0.0.0/8, ::1): the password and every backup would
// cross the network unencrypted.
bool sendsInClearOverNetwork(const QString& address);

// The question asked before such a configuration is saved.
inline const QString kInsecureTitle = QStringLiteral("未加密连接");
inline const QString kInsecureMessage = QStringLiteral("该地址使用 http，密码与备份数据将以明文经过网络，仍要保存吗？");
inline const QString kInsecureConfirm = QStringLiteral("仍要保存");

} // namespace zm::backup
