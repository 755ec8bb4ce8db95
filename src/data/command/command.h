// A write command as a value: the payload (the versioned command name, then
// the arguments, hashed for the journal) and the action that does the write.
// A service builds the value once per operation; it then runs either awaited
// on the database's writer (awaitCommand) or synchronously inside a
// transaction the caller already holds (runCommandIn, a SAVEPOINT there), so
// imports, batches and catch-ups compose other services' commands and a
// failed inner command rolls back alone. See write_command.h for the journal.
#pragma once

#include "data/db/awaited_error.h"
#include "data/command/write_command.h"

#include <functional>
#include <memory>

namespace zm {

struct Command {
    Json payload;
    // Runs inside the command's transaction level with the command's clock
    // value; returns the text the journal stores as the result.
    std::function<QString(db::Connection&, qint64 nowMs)> action;

    // The versioned name: the payload's first element ("" when it has none).
    QString name() const
    {
        return payload.is_array() && !payload.empty() && payload.front().is_string()
            ? QString::fromStdString(payload.front().get<std::string>())
            : QString();
    }
};

// A command whose result is a JSON object: the journal stores the object's
// compact text, which mapResultOf reads back.
inline Command mapCommand(Json payload, std::function<Json(db::Connection&, qint64 nowMs)> action)
{
    Command command;
    command.payload = std::move(payload);
    command.action = [action = std::move(action)](db::Connection& c, qint64 nowMs) {
        return commandPayloadText(action(c, nowMs));
    };
    return command;
}

// The object a map command's result text holds (a first run and a replay
// alike). Fails with corruptData "提交结果格式损坏" for any other text.
inline Json mapResultOf(const QString& result)
{
    auto parsed = jsontext::tryParse(result);
    if (!parsed || !parsed->is_object())
        throw Failure(FailureCode::corruptData, kCommandResultCorruptMessage);
    return std::move(*parsed);
}

// Runs `command` under `commandId` on `db`: BEGIN IMMEDIATE at the top, a
// SAVEPOINT inside an open transaction. Returns the journalled result text,
// of this run or of the earlier run with the same id and payload. Fails with
// validation "提交标识无效" for a bad id, conflict "同一提交标识的内容发生变化"
// for a known id with another payload, and with the action's Failures; the
// level is rolled back then.
inline QString runCommandIn(db::Connection& db, qint64 nowMs, const QString& commandId, const Command& command)
{
    const CommandKey key = CommandKey::of(commandId, command.payload);
    return executeCommand(db, key, nowMs, [&](db::Connection& c) { return command.action(c, nowMs); }).result;
}

// Runs `command` as one unit on the database's writer: the id is checked and
// the payload hashed on the UI loop first (a bad id fails before the database
// is touched). Returns the journalled result text; fails as runCommandIn,
// storage errors mapped to their Failures.
inline QCoro::Task<QString> awaitCommand(std::shared_ptr<db::AppDatabase> database, QString commandId, Command command)
{
    std::function<QString(const QString&)> identity = [](const QString& text) { return text; };
    // Named before the await: GCC 12 destroys a temporary inside co_await twice.
    auto task = runCommand<QString>(std::move(database), std::move(commandId), std::move(command.payload),
                                    std::move(command.action), std::move(identity));
    const QString result = co_await std::move(task);
    co_return result;
}

// Runs `job` (a coroutine factory) while `lock` is held, first in first out;
// the lock is released also when the job fails. Returns what the job returns
// and fails with its failure.
template <typename T, typename Job>
QCoro::Task<T> holdingLock(db::ExclusiveLock& lock, Job job)
{
    co_await lock.acquire(std::nullopt);
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        error = co_await db::awaitedErrorOf(job());
        if (!error)
            value.emplace(true);
    } else {
        error = co_await db::awaitedErrorOf(job(), value);
    }
    lock.release();
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>) {
        T out = std::move(*value);
        co_return out;
    }
}

// awaitCommand while `lock` is held (the instalment commands share the lock
// of their database with the instalment catch-up). A bad id fails before the
// lock is taken; otherwise fails as awaitCommand, and the lock is released.
inline QCoro::Task<QString> awaitCommandUnderLock(db::ExclusiveLock& lock, std::shared_ptr<db::AppDatabase> database,
                                                  QString commandId, Command command)
{
    CommandKey::of(commandId, command.payload);
    auto task = holdingLock<QString>(
        lock,
        [database = std::move(database), commandId = std::move(commandId), command = std::move(command)]() mutable {
            return awaitCommand(std::move(database), std::move(commandId), std::move(command));
        });
    const QString result = co_await std::move(task);
    co_return result;
}

} // namespace zm
