/*
 * Supplies readBill with its outside data as callbacks: names, AI settings and the AI request
 * itself. Each callback starts one of the free coroutines below, so a database read or network
 * call happens only when the reading asks for it. Nothing is cached between readings, and changed
 * categories, accounts or settings are seen by the next one.
 */
#include "data/auto_bill/bill_reading_service.h"

#include "data/auto_bill/auto_bill_service.h"
#include "data/auto_bill/capture_prefill.h"
#include "data/db/tables/record_category_table.h"
#include "domain/automation/entity_refs.h"

namespace zm::auto_bill {

namespace {

// The visible categories of the current book and the accounts usable in it,
// by name.
BillNames currentBookNamesIn(db::Connection& c)
{
    // With no book asked for, resolveBookIn goes straight to the current book preference and its
    // fallbacks, and throws when there are no books.
    const qint64 bookId = AutoBillService::resolveBookIn(c, std::nullopt).id;
    QList<catalog::CategoryRef> categories;
    // Hidden rows are loaded as well, with their parent id and hide flag, because
    // filterVisibleCategories makes the choice from the full list.
    for (const db::RecordCategory& row :
         c.selectRows(db::RecordCategoriesTable(),
                      QStringLiteral("WHERE account_book_id = ?1 ORDER BY sort ASC, id ASC"), {bookId}))
        categories.append(catalog::CategoryRef{row.id, row.name, row.type, row.parentCatId, row.isHide});
    BillNames names;
    for (const catalog::CategoryRef& cat : automation::filterVisibleCategories(categories))
        names.categories.append(cat.name);
    const PrefillAccounts accounts = PrefillAccounts::readIn(c);
    for (const db::Asset& a : accounts.rows)
        if (accounts.usableInBook(a, bookId))
            names.accounts.append(a.name);
    return names;
}

// Takes its arguments by value, so the coroutine frame owns them while it is suspended.
QCoro::Task<BillNames> namesOf(std::shared_ptr<db::AppDatabase> database, std::optional<BillNames> given)
{
    // Given names win even when their lists are empty; only an absent value leads to the database.
    if (given)
        co_return *given;
    const BillNames names = co_await database->read([](db::Connection& c) { return currentBookNamesIn(c); });
    co_return names;
}

QCoro::Task<AiBillParserConfig> aiConfigOf(std::shared_ptr<db::AppDatabase> database,
                                           std::shared_ptr<platform::CredentialStore> credentials)
{
    std::optional<QString> stored = co_await database->read(
        [](db::Connection& c) { return AutoBillService::readPreferenceIn(c, db::prefs::aiBillParserConfig); });
    // The stored text may be none when the preference was never written; resolveAiParserConfig
    // receives it as it is.
    auto resolve =
        CaptureConfiguration::resolveAiParserConfig(std::move(database), std::move(credentials), std::move(stored));
    const AiBillParserConfig config = co_await std::move(resolve);
    co_return config;
}

QCoro::Task<QList<SmartBillParseResult>> askAiOf(std::shared_ptr<AiBillParserClient> ai, QString text,
                                                 AiBillParserConfig config, qint64 referenceMs, BillNames names)
{
    QList<SmartBillParseResult> bills =
        co_await ai->parseText(std::move(text), std::move(config), referenceMs, names.categories, names.accounts);
    co_return bills;
}

} // namespace

BillReadingService::BillReadingService(std::shared_ptr<db::AppDatabase> database,
                                       std::shared_ptr<AiBillParserClient> ai,
                                       std::shared_ptr<platform::CredentialStore> credentials)
    : m_db(std::move(database)), m_ai(std::move(ai)), m_credentials(std::move(credentials))
{}

QCoro::Task<BillReading> BillReadingService::read(QString text, BillReadInputs inputs, BillReadPolicy policy,
                                                  std::optional<BillNames> names) const
{
    BillReadSteps steps;
    // The lambdas are plain functions that pass copies of their captures to a free coroutine. If a
    // lambda were itself the coroutine, it would reach its captures through the lambda object and
    // break once that object was gone. Capturing the shared pointers, not this, also keeps the
    // database and client alive for the steps.
    steps.names = [database = m_db, names] { return namesOf(database, names); };
    steps.aiConfig = [database = m_db, credentials = m_credentials] { return aiConfigOf(database, credentials); };
    // Without a client the step stays an empty function, which is how readBill learns that there
    // is no AI to ask.
    if (m_ai)
        steps.askAi = [ai = m_ai](QString text, AiBillParserConfig config, qint64 referenceMs, BillNames names) {
            return askAiOf(ai, std::move(text), std::move(config), referenceMs, std::move(names));
        };
    BillReading reading = co_await readBill(std::move(text), std::move(inputs), policy, std::move(steps));
    co_return reading;
}

} // namespace zm::auto_bill
