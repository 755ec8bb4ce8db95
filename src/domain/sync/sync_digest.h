// The canonical data digest that every device computes byte for byte alike
// from the 22 data tables and the checksums of the bill images they
// reference, and the test whether a snapshot is still the untouched seed of
// a new installation. Pure; callable on any thread.
#pragma once

#include "core/json_text.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <array>

namespace zm::crypto {
class Sha256;
}

namespace zm::sync {

inline constexpr int kSyncTableCount = 22;
// The 22 data tables in sync order.
const std::array<QString, kSyncTableCount>& syncTableNames();

// The canonical text of the attachments object: keys normalised
// (normalizeAttachmentArchivePath; its corruptData failures), the later of
// two equal keys winning, sorted by UTF-16 code units; checksums trimmed and
// lower-cased. Fails with validation "附件摘要格式无效：" + normalised path for
// a checksum that is not 64 hex digits then.
QByteArray canonicalSyncAttachmentsText(const QMap<QString, QString>& attachmentChecksums);

// The canonical text of the tables object: the 22 names in sync order, each
// with its rows as given (an empty list when absent); other members ignored.
QByteArray canonicalSyncTablesText(const Json& tables);

// SHA-256 hex of {"tables":<tablesText>,"attachments":<attachmentsText>}.
QString syncDigestOfCanonicalTexts(const QByteArray& tablesText, const QByteArray& attachmentsText);
// The same digest for a tables text that is never whole: `hash` starts with
// startSyncDigest, then takes the tables text piece by piece, and
// finishSyncDigest adds the rest and gives the hex digest (the hash is used
// up).
void startSyncDigest(crypto::Sha256& hash);
QString finishSyncDigest(crypto::Sha256& hash, const QByteArray& attachmentsText);

// The digest of the tables (table name -> array of row objects) and the
// attachment checksums; failures as canonicalSyncAttachmentsText.
QString computeCanonicalSyncDataSha256(const QMap<QString, QString>& attachmentChecksums, const Json& tables);

// Whether the snapshot holds nothing but the seed of a new installation:
// no attachment, the 19 other tables empty, at most the seed book, the 16
// seed categories (checked when record_category is present and it or the
// book list is non-empty), at most the currency "CNY".
bool isFreshSeedSnapshot(const Json& tables, qint64 attachmentCount);

} // namespace zm::sync
