// The idempotent write command that every user-visible write runs as: the
// caller names the command with an id and a payload (the versioned command
// name, then the arguments), the write and its journal row commit together,
// and a repeated submission returns the stored result without writing again.
//
// The body is synchronous and runs on the caller's connection: at the top it
// is one BEGIN IMMEDIATE transaction, inside an open transaction it is a
// SAVEPOINT, so a service that composes another service's command (MCP
// batches, imports) rolls back only the failed inner command. The awaited
// wrappers at the end of this file are the only place where a command crosses
// from the UI loop to the database worker.
#pragma once

#include "core/failure.h"
#include "core/json_text.h"
#include "data/db/connection.h"
#include "data/db/database.h"
#include "data/db/exclusive_lock.h"
#include "data/db/failures.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace zm {

using Json = nlohmann::ordered_json;

inline const QString kCommandIdInvalidMessage = QStringLiteral("提交标识无效");
inline const QString kCommandChangedMessage = QStringLiteral("同一提交标识的内容发生变化");
inline const QString kCommandResultCorruptMessage = QStringLiteral("提交结果格式损坏");
inline constexpr int kMaxCommandIdLength = 128; // UTF-16 code units

// Fails with validation "提交标识无效" unless the id has 1 to 128 UTF-16
// code units (not trimmed).
void checkCommandId(const QString& commandId);

// The payload's compact JSON text: no blanks, members in insertion order,
// '"' and '\' escaped, \b \t \n \f \r for those controls, \u00xx (lower-case)
// for the other characters below U+0020, everything else unescaped.
QString commandPayloadText(const Json& payload);

// SHA-256 of the UTF-8 bytes of commandPayloadText, 64 lower-case hex digits.
QString commandPayloadHash(const Json& payload);

// A checked command id with the hash of its payload.
struct CommandKey {
    QString id;
    QString payloadHash;

    // Checks the id (validation "提交标识无效"), then hashes the payload.
    static CommandKey of(const QString& commandId, const Json& payload);
};

// What a command gave back: the stored result text and whether it was a
// replay (the action did not run).
struct CommandOutcome {
    QString result;
    bool replayed = false;
};

// The stored result of the key's journal row: none when the id is new, the
// result when the payload matches; conflict "同一提交标识的内容发生变化" when it
// does not. Opens no transaction (a command whose work must not run inside one,
// such as a network fetch, checks the journal before and again inside).
std::optional<QString> journalledResult(db::Connection& db, const CommandKey& key);

// Runs a command on `db` in one transaction level (BEGIN IMMEDIATE at the top,
// a SAVEPOINT when nested): reads the journal row of the id; with the same
// payload hash returns its stored result without running `action`; with
// another hash fails with conflict "同一提交标识的内容发生变化"; otherwise runs
// `action`, journals its result at `nowMs` and returns it. Any failure rolls
// the level back (no write and no journal row remain) and is rethrown as is.
CommandOutcome executeCommand(db::Connection& db, const CommandKey& key, qint64 nowMs,
                              const std::function<QString(db::Connection&)>& action);

// The map variant: `action` yields a JSON object whose compact text is the
// stored result. Returns the object on the first run and the stored object on
// a replay (a stored result that is not a JSON object fails with corruptData
// "提交结果格式损坏").
Json executeMapCommand(db::Connection& db, const CommandKey& key, qint64 nowMs,
                       const std::function<Json(db::Connection&)>& action);

// ---- awaited wrappers (UI loop) ---------------------------------------------

// Awaits one unit on the database worker: its value, or the Failure it
// ended with (storage errors arrive already mapped; a Failure thrown by the
// body arrives unchanged). The body opens its own transaction.
template <typename T, typename F>
QCoro::Task<T> awaitWriteUnit(std::shared_ptr<db::AppDatabase> database, F body)
{
    // Named before the await: GCC 12 destroys a temporary inside co_await twice.
    auto unit = database->run(std::move(body));
    if constexpr (std::is_void_v<T>) {
        co_await std::move(unit);
    } else {
        T value = co_await std::move(unit);
        co_return value;
    }
}

// The standard command: the id is checked and the payload hashed on the UI
// loop (a bad id fails before the database is touched), the journal check,
// the action and the journal row run in one worker unit, and `decode` turns
// the result text (first run or replay alike) into the caller's value.
template <typename T>
QCoro::Task<T> runCommand(std::shared_ptr<db::AppDatabase> database, QString commandId, Json payload,
                          std::function<QString(db::Connection&, qint64 nowMs)> action,
                          std::function<T(const QString&)> decode)
{
    const CommandKey key = CommandKey::of(commandId, payload);
    const qint64 nowMs = database->clock();
    auto body = [key, nowMs, action](db::Connection& c) {
        return executeCommand(c, key, nowMs, [&](db::Connection& inner) { return action(inner, nowMs); }).result;
    };
    const QString result = co_await awaitWriteUnit<QString>(database, std::move(body));
    if constexpr (std::is_void_v<T>) {
        decode(result);
    } else {
        T value = decode(result);
        co_return value;
    }
}

} // namespace zm
