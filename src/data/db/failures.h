// The one mapping from errors of the storage stack to Failures. The unit
// runner of the database object applies it to every unit, so callers above
// the database see only a Failure or a ProgrammingError.
#pragma once

#include "core/failure.h"
#include "data/db/errors.h"

#include <exception>
#include <optional>

namespace zm {

// Maps an error of the storage stack to a Failure, or nothing when the error
// is of another kind:
//  - a failed rollback gives storageFull when SQLite had already rolled back
//    after a full disk, else storageUnavailable ("outcome unknown");
//  - a Failure is returned as it is;
//  - a TextError carrying "ZORVELMOOR_FAILURE:<name>" gives that code with the
//    per-code message; an unknown name is not mapped;
//  - a SqliteError is mapped by its primary result code.
std::optional<Failure> databaseFailure(std::exception_ptr error);

// The text of a busy or locked database: conflict "数据库忙，请重试此提交".
inline const QString kDatabaseBusyMessage = QStringLiteral("数据库忙，请重试此提交");
// True for the Failure of a busy or locked database (nothing was written;
// the same command may run again).
inline bool isDatabaseBusy(const Failure& failure)
{
    return failure.code() == FailureCode::conflict && failure.message() == kDatabaseBusyMessage;
}

// Rethrows the error of a unit in the shape callers see: a Failure as that
// same object, a storage error as its mapped Failure, a ProgrammingError as
// it is, anything else as a ProgrammingError that carries it.
[[noreturn]] void rethrowUnitError(std::exception_ptr error);

} // namespace zm
