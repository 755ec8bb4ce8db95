#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>

namespace zm::test {

// A temporary directory that lives for one test; removed at the end.
class TempDir {
public:
    TempDir();
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

// SHA-256 of a file's bytes, hex; empty when the file cannot be read.
QByteArray fileSha256(const QString& path);

// Spins the Qt event loop until `done` is true or `timeoutMs` passed.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000);

namespace detail {
template <typename T>
QCoro::Task<> drive(QCoro::Task<T> task, std::optional<T>* value, std::exception_ptr* error, bool* done)
{
    try {
        value->emplace(co_await std::move(task));
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
}
inline QCoro::Task<> driveVoid(QCoro::Task<> task, std::exception_ptr* error, bool* done)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
}
} // namespace detail

// Runs the event loop until `task` finishes and returns its value or rethrows
// its error. Used instead of QCoro::waitFor, which can hang on a task that
// throws. Fails the test with a timeout error after `timeoutMs`.
template <typename T>
T await(QCoro::Task<T> task, int timeoutMs = 120000)
{
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    auto driver = detail::drive<T>(std::move(task), &value, &error, &done);
    if (!waitUntil([&] { return done; }, timeoutMs))
        throw std::runtime_error("test::await timed out");
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
}

inline void await(QCoro::Task<> task, int timeoutMs = 120000)
{
    std::exception_ptr error;
    bool done = false;
    auto driver = detail::driveVoid(std::move(task), &error, &done);
    if (!waitUntil([&] { return done; }, timeoutMs))
        throw std::runtime_error("test::await timed out");
    if (error)
        std::rethrow_exception(error);
}

} // namespace zm::test
