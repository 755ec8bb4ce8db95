#pragma once

#include <QString>

#include <exception>
#include <stdexcept>
#include <string>

struct sqlite3;

namespace zm {

// An error reported by SQLite: its extended result code and its message.
class SqliteError : public std::runtime_error {
public:
    SqliteError(int extendedCode, const QString& message);

    int extendedCode() const noexcept { return m_extendedCode; }
    // The primary result code: the extended code with only its low 8 bits.
    int primaryCode() const noexcept { return m_extendedCode & 0xff; }
    const QString& message() const noexcept { return m_message; }

    // Builds the error of the last failed call on `db` (rc is that call's result).
    static SqliteError fromHandle(sqlite3* db, int rc);

private:
    int m_extendedCode;
    QString m_message;
};

// The one error of a database unit that is not a Failure: a programming error
// (a write the table layer refused, a unit after close() (DatabaseClosed), an
// exception of another library). `what()` is the original error's text; `cause()` the
// original error itself, for diagnostics.
class ProgrammingError : public std::logic_error {
public:
    ProgrammingError(const std::string& what, std::exception_ptr cause)
        : std::logic_error(what), m_cause(std::move(cause))
    {}
    const std::exception_ptr& cause() const noexcept { return m_cause; }

private:
    std::exception_ptr m_cause;
};

// The error of a unit or a watch asked of a closed database: a kind of its
// own, so that a step a replacement or the exit may overtake drops exactly
// this (`catch (const DatabaseClosed&)`) and lets every other programming
// error pass. Still a ProgrammingError to those who catch that.
class DatabaseClosed : public ProgrammingError {
public:
    DatabaseClosed() : ProgrammingError("the database is closed", nullptr) {}
};

// A transaction whose action failed and whose ROLLBACK failed too.
class RollbackFailedError : public std::exception {
public:
    RollbackFailedError(std::exception_ptr cause, std::exception_ptr rollbackError)
        : m_cause(std::move(cause)), m_rollbackError(std::move(rollbackError))
    {}
    const std::exception_ptr& cause() const noexcept { return m_cause; }
    const std::exception_ptr& rollbackError() const noexcept { return m_rollbackError; }
    const char* what() const noexcept override { return "rollback failed"; }

private:
    std::exception_ptr m_cause;
    std::exception_ptr m_rollbackError;
};

// A failure that crossed the worker's opening sequence in its text form
// ("ZORVELMOOR_FAILURE:<code>"), or any other error known only by its text.
class TextError : public std::runtime_error {
public:
    explicit TextError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const noexcept { return m_text; }

private:
    QString m_text;
};

// Raised by the table layer when a write fails its integrity check, before
// any SQL runs. Not a storage error: it is never mapped to a Failure.
class InvalidDataError : public std::runtime_error {
public:
    explicit InvalidDataError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const noexcept { return m_message; }

private:
    QString m_message;
};

} // namespace zm
