/*
 * Opens the database in a coroutine and publishes either the current book's name or an error
 * message. start() launches startImpl(), which awaits the open and then the read, and touches
 * members after each wait only if the object still exists.
 */
#include "app/app_state.h"

#include "core/failure.h"
#include "data/db/database.h"
#include "data/db/preferences.h"

#include <QPointer>

namespace zm {

namespace {

// The name of the book that "current_book_id" points at; empty when the
// preference or the book is missing.
QString readCurrentBookName(db::Connection& conn)
{
    const std::optional<QString> id = db::readPreference(conn, QStringLiteral("current_book_id"));
    bool ok = false;
    // " 12 " yields 12; a missing or non-numeric preference leaves ok false, so no query runs.
    const qint64 bookId = id ? id->trimmed().toLongLong(&ok) : 0;
    if (!ok)
        return {};
    const db::ResultRows rows = conn.select(
        QStringLiteral("SELECT name FROM account_book WHERE id = ?1"), db::SqlArgs{bookId});
    if (rows.empty())
        return {};
    return rows.front().textValue(u"name").value_or(QString());
}

} // namespace

ApplicationState::ApplicationState(QObject* parent)
    : QObject(parent)
{
}

ApplicationState::~ApplicationState() = default;

void ApplicationState::start()
{
    if (m_started)
        return;
    // Set before the launch and not reset on failure, so later calls neither overlap nor retry.
    m_started = true;
    startImpl();
}

QCoro::Task<> ApplicationState::startImpl()
{
    QPointer<ApplicationState> self = this;
    try {
        std::shared_ptr<db::AppDatabase> database = co_await db::openAppDatabase();
        if (!self)
            co_return;
        // Stored before the read: if that fails, database() is set while ready() stays false.
        m_database = database;
        QCoro::Task<QString> reading = database->read([](db::Connection& conn) { return readCurrentBookName(conn); });
        const QString name = co_await std::move(reading);
        if (!self)
            co_return;
        m_currentBookName = name;
        m_ready = true;
    } catch (const Failure& failure) {
        if (!self)
            co_return;
        m_errorMessage = failure.message();
    } catch (...) {
        if (!self)
            co_return;
        m_errorMessage = kGenericErrorMessage;
    }
    emit changed();
}

} // namespace zm
