// Bill images as content-addressed objects of the sync area: the object name
// is the lower-case hex SHA-256 of the content, "__" and a cleaned copy of the
// file's base name; the key under the folder is "sync/attachments/" + name.
// Pure.
#pragma once

#include <QString>

namespace zm::sync {

inline const QString kSyncAttachmentsDir = QStringLiteral("sync/attachments");
inline constexpr int kAttachmentBasenameByteLimit = 120;

// Whether the text, untrimmed, is exactly 64 hex digits of either case.
bool isHex64LowerOrUpper(const QString& text);

// digest + "__" + sanitizeAttachmentBasename(basename); the digest is trimmed
// and lower-cased first. Fails with validation "非法的附件 SHA-256 摘要：" +
// the digest as passed when it is not 64 hex digits then.
QString buildAttachmentObjectName(const QString& basename, const QString& sha256);

// The base name of a path or file name, safe for an object key: control
// characters, "/" and "\" become "_", ".." becomes "_"; "attachment.bin" when
// nothing usable is left; cut to at most 120 bytes of UTF-8, keeping an
// extension of 2 characters and at most 24 bytes.
QString sanitizeAttachmentBasename(const QString& name);

// The longest prefix of whole code points whose UTF-8 form fits in
// `byteBudget` bytes; empty for a budget below 1.
QString truncateUtf8ByRunes(const QString& text, int byteBudget);

struct ParsedAttachmentObjectName {
    QString basename;
    QString sha256;
    bool operator==(const ParsedAttachmentObjectName&) const = default;
};

// The base name (unchanged) and the lower-cased digest of an object name.
// Fails with corruptData "远端同步附件对象名格式损坏：" + the input for a wrong
// shape (under 67 characters after trimming, a "/", "\" or NUL, no "__" at
// 64) and "远端同步附件对象名非法：" + the input for a digest that is not hex
// or a base name that is empty, "." or "..".
ParsedAttachmentObjectName parseAttachmentObjectName(const QString& objectName);

} // namespace zm::sync
