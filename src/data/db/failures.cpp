/*
 * Turns errors caught around database work into the Failures that callers see. Two entry points
 * share the same private mappers: databaseFailure returns the mapped Failure or nothing, while
 * rethrowUnitError always throws, wrapping what has no mapping in a ProgrammingError. Both rethrow
 * the stored exception and let the catch clauses pick the mapper by type. No state is kept between
 * calls.
 */
#include "data/db/failures.h"

#include "core/carried_error.h"

namespace zm {

namespace {

// The returned pointer points into `holder`, so it is valid only while the caller's holder lives
// and is not reassigned.
template <typename E>
const E* as(const std::exception_ptr& error, std::optional<E>& holder)
{
    holder = errorAs<E>(error);
    return holder ? &*holder : nullptr;
}

Failure fromRollbackFailure(const RollbackFailedError& failed)
{
    const std::exception_ptr& cause = failed.cause();
    const std::exception_ptr& rollback = failed.rollbackError();
    std::optional<SqliteError> causeHolder;
    std::optional<SqliteError> rollbackHolder;
    const SqliteError* causeError = as(cause, causeHolder);
    const SqliteError* rollbackError = as(rollback, rollbackHolder);
    // Primary code 1 is SQLite's generic error, so the message text must confirm that ROLLBACK
    // failed only because no transaction was left. A full disk (13) followed by any other rollback
    // error leaves the outcome unknown.
    if (causeError && causeError->primaryCode() == 13 && rollbackError && rollbackError->primaryCode() == 1
        && rollbackError->message().contains(QLatin1String("no transaction is active"))) {
        return Failure(FailureCode::storageFull, QStringLiteral("存储空间不足，操作已回滚"));
    }
    return Failure(FailureCode::storageUnavailable, QStringLiteral("存储事务状态无法确认，请关闭应用后重新核对"));
}

std::optional<Failure> fromText(const QString& text)
{
    const QLatin1String marker(kFailureMarker);
    if (!text.startsWith(marker))
        return std::nullopt;
    // Everything after the marker is taken as the name, so trailing text becomes part of the
    // lookup.
    const auto code = failureCodeFromName(text.mid(marker.size()));
    if (!code)
        return std::nullopt;
    switch (*code) {
    case FailureCode::upgradeRequired: return Failure(*code, QStringLiteral("数据库版本较新，请使用更新的应用"));
    case FailureCode::migrationFailed: return Failure(*code, QStringLiteral("升级未完成，原数据库已保留"));
    case FailureCode::corruptData: return Failure(*code, QStringLiteral("数据库校验失败，原文件已保留"));
    default: return Failure(*code, QStringLiteral("数据库操作未完成，请重试"));
    }
}

Failure fromSqlite(const SqliteError& error)
{
    // Extended codes fold into their primary one: 261 (busy during recovery) & 0xff is 5, hence a
    // conflict.
    switch (error.primaryCode()) {
    case 5: // busy
    case 6: // locked
        // isDatabaseBusy compares this exact text, since other failures, such as the exclusive
        // lock's time-out, are conflicts too.
        return Failure(FailureCode::conflict, kDatabaseBusyMessage);
    case 11: // corrupt
    case 26: // not a database
        return Failure(FailureCode::corruptData, QStringLiteral("数据库损坏，已保留原文件"));
    case 13: // full
        return Failure(FailureCode::storageFull, QStringLiteral("存储空间不足，未提交"));
    default: return Failure(FailureCode::storageUnavailable, QStringLiteral("无法访问数据库，操作未提交"));
    }
}

} // namespace

std::optional<Failure> databaseFailure(std::exception_ptr error)
{
    // std::rethrow_exception must not be given a null pointer.
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const RollbackFailedError& failed) {
        return fromRollbackFailure(failed);
    } catch (const Failure& failure) {
        return failure;
    } catch (const TextError& text) {
        if (auto mapped = fromText(text.text()))
            return mapped;
        return std::nullopt;
    } catch (const SqliteError& sqlite) {
        return fromSqlite(sqlite);
    } catch (...) {
        // Kept: an error of no storage kind has no storage failure; the
        // caller still holds it.
        return std::nullopt;
    }
}

// `error` must not be null; unlike databaseFailure, nothing checks it here.
void rethrowUnitError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Failure&) {
        throw; // the very same object
    } catch (const ProgrammingError&) {
        // Caught ahead of std::exception, its base, so that it is not wrapped a second time and
        // DatabaseClosed keeps its own type.
        throw;
    } catch (const RollbackFailedError& failed) {
        throw fromRollbackFailure(failed);
    } catch (const TextError& text) {
        if (auto mapped = fromText(text.text()))
            throw *mapped;
        throw ProgrammingError(text.what(), error);
    } catch (const SqliteError& sqlite) {
        throw fromSqlite(sqlite);
    } catch (const std::exception& e) {
        // An InvalidDataError ends here, its text kept and the original reachable through cause().
        throw ProgrammingError(e.what(), error);
    } catch (...) {
        // Kept: whatever else a unit threw is a programming error, carried
        // with its cause.
        throw ProgrammingError("unknown error", error);
    }
}

} // namespace zm
