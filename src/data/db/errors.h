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

// The envelope in which an error raised on the database worker reaches the
// caller. Envelopes may nest; `inner` is what it carries.
class RemoteError : public std::exception {
public:
    explicit RemoteError(std::exception_ptr inner) : m_inner(std::move(inner)) {}
    const std::exception_ptr& inner() const noexcept { return m_inner; }
    const char* what() const noexcept override { return "remote error"; }

private:
    std::exception_ptr m_inner;
};

// A transaction whose action failed and whose ROLLBACK failed too.
class RollbackFailedError : public std::exception {
public:
    RollbackFailedError(std::exception_ptr cause, std::exception_ptr rollbackError)
        : m_cause(std::move(cause)), m_rollbackError(std::move(rollbackError)) {}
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
    explicit InvalidDataError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const noexcept { return m_message; }

private:
    QString m_message;
};

} // namespace zm
