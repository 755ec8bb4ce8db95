// The write-command journal (zm_write_command): one row per committed
// idempotent command, written in the command's own transaction.
#pragma once

#include "data/db/connection.h"
#include "data/db/tables/write_command_table.h"

#include <optional>

namespace zm {

// Rows older than this (committed_at < now - retention) are pruned.
inline constexpr qint64 kWriteCommandRetentionMs = 2592000000; // 30 days

// The stored result of a command that carried a secret.
inline const QString kRedactedResult = QStringLiteral("redacted");

// The journal row of `commandId`, or nothing.
std::optional<db::WriteCommand> findWriteCommand(db::Connection& db, const QString& commandId);

// True when a command result would carry a secret: a JSON document with a key
// such as "apiKey", "customHeaders", "password", "token" or "secret" (at any
// depth, any case, with or without "_"), or a text that names "apiKey" or
// "customHeaders" in double quotes.
bool resultCarriesSecret(const QString& resultId);

// Adds the journal row of a command that is committing in the caller's
// transaction. A result that would carry a secret is stored as "redacted".
// Throws SqliteError (constraint) when the id is already journalled.
void insertWriteCommand(db::Connection& db, const QString& commandId, const QString& payloadHash,
                        const QString& resultId, qint64 committedAt);

// The same row written with insert-or-replace: a caller that runs a known
// command again (its earlier result names something gone) stores the new
// result over the old row. Redacts as insertWriteCommand.
void replaceWriteCommand(db::Connection& db, const QString& commandId, const QString& payloadHash,
                         const QString& resultId, qint64 committedAt);

// Backstop after settings that hold credentials are saved: every result that
// names "apiKey" or "customHeaders" in double quotes becomes "redacted".
// Returns the number of rows changed.
int scrubSecretWriteCommandResults(db::Connection& db);

// Deletes the rows committed before nowMs - 30 days; a row exactly 30 days
// old stays. Returns the number of rows deleted.
int pruneWriteCommands(db::Connection& db, qint64 nowMs);

} // namespace zm
