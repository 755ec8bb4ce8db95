/*
 * Stores, looks up, redacts and deletes the journal rows that let a repeated command return its
 * earlier result. executeCommand first calls findWriteCommand, runs the action only when no row
 * exists, then calls insertWriteCommand in the same transaction, so the write and its row commit
 * or roll back together. Both writers pass the result through resultCarriesSecret before storing
 * it. None of these functions opens a transaction, so the caller decides what commits together.
 */
#include "data/command/command_journal.h"

#include <nlohmann/json.hpp>

namespace zm {

namespace {

// Compares the key in lower case without "_" and "-": "API_Key" becomes "apikey" and matches the
// list, "refresh-token" becomes "refreshtoken" and matches by its ending, while "tokenCount"
// matches neither. "pin" counts only as the whole key, so "spin" is not caught.
bool isSecretKey(const std::string& key)
{
    QString k = QString::fromStdString(key).toLower();
    k.remove(QLatin1Char('_'));
    k.remove(QLatin1Char('-'));
    static const char* const exact[] = {"apikey", "customheaders", "password",   "passwd",      "passphrase", "token",
                                        "secret", "authorization", "credential", "credentials", "privatekey", "pin"};
    for (const char* e : exact) {
        if (k == QLatin1String(e))
            return true;
    }
    return k.endsWith(QLatin1String("token")) || k.endsWith(QLatin1String("secret"))
        || k.endsWith(QLatin1String("password")) || k.endsWith(QLatin1String("apikey"))
        || k.endsWith(QLatin1String("secretkey")) || k.endsWith(QLatin1String("accesskey"));
}

bool jsonCarriesSecret(const nlohmann::json& j, int depth)
{
    if (depth > 64)
        return false;
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (isSecretKey(it.key()) || jsonCarriesSecret(it.value(), depth + 1))
                return true;
        }
    } else if (j.is_array()) {
        for (const auto& v : j) {
            if (jsonCarriesSecret(v, depth + 1))
                return true;
        }
    }
    return false;
}

} // namespace

std::optional<db::WriteCommand> findWriteCommand(db::Connection& db, const QString& commandId)
{
    const auto rows = db.selectRows(db::WriteCommandsTable(), QStringLiteral("WHERE command_id = ?1"), {commandId});
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

// Searches the raw text for the two quoted names first, so they are found even in text that does
// not parse as JSON.
bool resultCarriesSecret(const QString& resultId)
{
    if (resultId.contains(QLatin1String("\"apiKey\""), Qt::CaseInsensitive)
        || resultId.contains(QLatin1String("\"customHeaders\""), Qt::CaseInsensitive))
        return true;
    const QString trimmed = resultId.trimmed();
    if (!trimmed.startsWith(QLatin1Char('{')) && !trimmed.startsWith(QLatin1Char('[')))
        return false;
    // Only an object's key names a secret: a text without a brace holds no
    // object (a batch's list of record ids), and is not parsed.
    if (!trimmed.contains(QLatin1Char('{')))
        return false;
    // With exceptions off, malformed text gives a discarded value and counts as carrying no
    // secret, so a plain-text result cannot make the command fail here.
    const nlohmann::json j = nlohmann::json::parse(trimmed.toStdString(), nullptr, false);
    return !j.is_discarded() && jsonCarriesSecret(j, 0);
}

// The payload hash is stored even when the result is redacted, so a replay still detects a changed
// payload but gets kRedactedResult back.
void insertWriteCommand(db::Connection& db, const QString& commandId, const QString& payloadHash,
                        const QString& resultId, qint64 committedAt)
{
    db.insert(db::WriteCommandsTable(),
              db::WriteCommandsCompanion{.commandId = commandId,
                                         .payloadHash = payloadHash,
                                         .resultId = resultCarriesSecret(resultId) ? kRedactedResult : resultId,
                                         .committedAt = committedAt});
}

// Hash and commit time are replaced too, so the retention period starts again.
void replaceWriteCommand(db::Connection& db, const QString& commandId, const QString& payloadHash,
                         const QString& resultId, qint64 committedAt)
{
    db.insert(db::WriteCommandsTable(),
              db::WriteCommandsCompanion{.commandId = commandId,
                                         .payloadHash = payloadHash,
                                         .resultId = resultCarriesSecret(resultId) ? kRedactedResult : resultId,
                                         .committedAt = committedAt},
              db::InsertMode::insertOrReplace);
}

int scrubSecretWriteCommandResults(db::Connection& db)
{
    // The key names hold no LIKE wildcard or escape character; the patterns
    // are bound all the same.
    return db.update(db::WriteCommandsTable(), db::WriteCommandsCompanion{.resultId = kRedactedResult},
                     QStringLiteral("result_id LIKE ? ESCAPE '\\' OR result_id LIKE ? ESCAPE '\\'"),
                     {QStringLiteral("%\"apiKey\"%"), QStringLiteral("%\"customHeaders\"%")});
}

// Once its row is gone, an id counts as new and its action would run again.
int pruneWriteCommands(db::Connection& db, qint64 nowMs)
{
    return db.deleteWhere(db::WriteCommandsTable(), QStringLiteral("committed_at < ?"),
                          {qint64(nowMs - kWriteCommandRetentionMs)});
}

} // namespace zm
