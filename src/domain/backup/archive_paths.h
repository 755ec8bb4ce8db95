// The path rules of archive entries and attachment archive paths, and the
// hex SHA-256 every checksum uses. Pure; the ZIP codec, the archive and the
// sync rules all go through these.
#pragma once

#include <QByteArray>
#include <QString>

namespace zm::backup {

// The path when it is a safe relative ZIP entry path; fails with corruptData
// "ZIP 条目路径不能为空", "拒绝不安全的 ZIP 路径：" + path (NUL or "\"),
// "拒绝绝对路径 ZIP 条目：" + path (leading "/" or a drive letter) or
// "拒绝包含路径穿越的 ZIP 条目：" + path (an empty, "." or ".." segment).
QString validateZipEntryPath(const QString& path);

// "attachments/" + path unless it starts so already, validated as a ZIP
// entry path (its corruptData failures propagate).
QString normalizeAttachmentArchivePath(const QString& path);

// Lower-case hex SHA-256 (64 characters).
QString sha256Hex(const QByteArray& bytes);

} // namespace zm::backup
