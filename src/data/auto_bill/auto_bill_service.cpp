/*
 * Ties the capture jobs to one database and gives them their shared steps. A write goes through
 * command, which journals it, and commandThenNotify adds the change callback before the result or
 * the error reaches the caller. The static helpers work on the caller's connection, so what they
 * read and write belongs to whatever transaction the caller has open.
 */
#include "data/auto_bill/auto_bill_service.h"

#include "core/dropped.h"
#include "core/failure.h"
#include "data/auto_bill/bill_reading_service.h"
#include "data/db/awaited_error.h"
#include "data/db/preferences.h"

namespace zm::auto_bill {

// The reader is built from the members because the parameters have already been moved from. The
// jobs receive *this during construction, so their members are declared last, after the pointers
// they reach through it.
AutoBillService::AutoBillService(std::shared_ptr<db::AppDatabase> database,
                                 std::shared_ptr<ledger::LedgerService> ledger, std::shared_ptr<AutoBillBridge> bridge,
                                 std::shared_ptr<AiBillParserClient> aiClient, AutoBillChangeCallback onChanged,
                                 std::shared_ptr<platform::CredentialStore> credentials)
    : m_db(std::move(database)), m_ledger(std::move(ledger)), m_bridge(std::move(bridge)), m_ai(std::move(aiClient)),
      m_onChanged(std::move(onChanged)), m_credentials(std::move(credentials)),
      m_reader(std::make_shared<BillReadingService>(m_db, m_ai, m_credentials)),
      m_ingest(std::make_unique<CaptureIngest>(*this)), m_drafts(std::make_unique<DraftCommands>(*this)),
      m_configuration(std::make_unique<CaptureConfiguration>(*this)), m_prompts(std::make_unique<PromptActions>(*this))
{}

AutoBillService::~AutoBillService() = default;

db::AccountBook AutoBillService::resolveBookIn(db::Connection& c, std::optional<qint64> bookId)
{
    if (bookId) {
        auto rows = c.selectRows(db::AccountBooksTable(), QStringLiteral("WHERE id = ?1"), {*bookId});
        if (!rows.empty())
            return rows.front();
    }
    bool ok = false;
    // A missing row becomes empty text, which toLongLong rejects, so missing, blank and "abc" all
    // lead to book 1, while " 7 " gives 7.
    qint64 current = readPreferenceIn(c, db::prefs::currentBookId).value_or(QString()).trimmed().toLongLong(&ok);
    if (!ok)
        current = 1;
    auto rows = c.selectRows(db::AccountBooksTable(), QStringLiteral("WHERE id = ?1"), {current});
    if (!rows.empty())
        return rows.front();
    // Reached when the preferred book no longer exists, for example a stored 5 after book 5 was
    // deleted.
    rows = c.selectRows(db::AccountBooksTable(), QStringLiteral("ORDER BY id ASC LIMIT 1"));
    if (rows.empty())
        throwValidation(QStringLiteral("当前尚无可用账本"));
    return rows.front();
}

std::optional<QString> AutoBillService::readPreferenceIn(db::Connection& c, const db::PreferenceKey& key)
{
    return db::readPreference(c, key);
}

void AutoBillService::writePreferenceIn(db::Connection& c, const db::PreferenceKey& key, const QString& value)
{
    db::writePreference(c, key, value);
}

QCoro::Task<QString> AutoBillService::commandThenNotify(QString commandId, Command cmd)
{
    std::optional<QString> result;
    // The error is held, not thrown, so that the notice also runs after a failed command.
    // Dereferencing the result below relies on it being filled whenever no error came back.
    const std::exception_ptr error = co_await db::awaitedErrorOf(command(std::move(commandId), std::move(cmd)), result);
    co_await notifyChanged();
    if (error)
        std::rethrow_exception(error);
    co_return *result;
}

QCoro::Task<QString> AutoBillService::command(QString commandId, Command command)
{
    co_return co_await awaitCommand(m_db, std::move(commandId), std::move(command));
}

QCoro::Task<> AutoBillService::notifyChanged()
{
    // Calling an empty std::function would throw std::bad_function_call.
    if (!m_onChanged)
        co_return;
    try {
        co_await m_onChanged();
    } catch (const Failure&) {
        // A listener that fails never fails the write that changed the
        // drafts; it reads them again at its next change.
        countDropped(DropReason::backgroundChore);
    }
}

} // namespace zm::auto_bill
