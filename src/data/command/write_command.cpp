#include "data/command/write_command.h"
#include "data/command/open_level_command.h"

#include "data/command/command_journal.h"
#include "core/json_text.h"
#include "core/sha256.h"

namespace zm {

void checkCommandId(const QString& commandId)
{
    if (commandId.isEmpty() || commandId.size() > kMaxCommandIdLength)
        throw Failure(FailureCode::validation, kCommandIdInvalidMessage);
}

QString commandPayloadText(const Json& payload)
{
    // nlohmann's compact writer escapes exactly the characters of the
    // payload rules (\u00xx in lower case) and keeps the rest as UTF-8.
    return jsontext::dump(payload);
}

QString commandPayloadHash(const Json& payload)
{
    // The UTF-8 bytes of commandPayloadText, hashed as the writer made them:
    // its text is valid UTF-8 (bad sequences are replaced), so a round trip
    // through UTF-16 would give the same bytes at twice the cost. libcrypto's
    // digest (core/sha256.h) takes a quarter of QCryptographicHash's time
    // for a payload of a few hundred bytes, and every command hashes one.
    const std::string text = jsontext::dumpTextReplacing(payload);
    const QByteArray digest = crypto::sha256(QByteArrayView(text.data(), qsizetype(text.size())));
    return QString::fromLatin1(digest.toHex());
}

CommandKey CommandKey::of(const QString& commandId, const Json& payload)
{
    checkCommandId(commandId);
    return CommandKey{commandId, commandPayloadHash(payload)};
}

std::optional<QString> journalledResult(db::Connection& db, const CommandKey& key)
{
    const auto row = findWriteCommand(db, key.id);
    if (!row)
        return std::nullopt;
    if (row->payloadHash != key.payloadHash)
        throw Failure(FailureCode::conflict, kCommandChangedMessage);
    return row->resultId;
}

CommandOutcome executeCommand(db::Connection& db, const CommandKey& key, qint64 nowMs,
                              const std::function<QString(db::Connection&)>& action)
{
    return db.transaction([&] {
        if (auto stored = journalledResult(db, key))
            return CommandOutcome{*stored, true};
        QString result = action(db);
        insertWriteCommand(db, key.id, key.payloadHash, result, nowMs);
        return CommandOutcome{std::move(result), false};
    });
}

CommandOutcome executeCommandInOpenLevel(db::Connection& db, const CommandKey& key, qint64 nowMs,
                                         const std::function<QString(db::Connection&)>& action)
{
    if (!db.inTransaction())
        return executeCommand(db, key, nowMs, action);
    if (auto stored = journalledResult(db, key))
        return CommandOutcome{*stored, true};
    QString result = action(db);
    insertWriteCommand(db, key.id, key.payloadHash, result, nowMs);
    return CommandOutcome{std::move(result), false};
}

Json executeMapCommand(db::Connection& db, const CommandKey& key, qint64 nowMs,
                       const std::function<Json(db::Connection&)>& action)
{
    return db.transaction([&] {
        if (auto stored = journalledResult(db, key)) {
            auto parsed = jsontext::tryParse(*stored);
            if (!parsed || !parsed->is_object())
                throw Failure(FailureCode::corruptData, kCommandResultCorruptMessage);
            return std::move(*parsed);
        }
        Json result = action(db);
        insertWriteCommand(db, key.id, key.payloadHash, commandPayloadText(result), nowMs);
        return result;
    });
}

} // namespace zm
