/*
 * Builds the live queries behind the loan screens. Each method wraps its parameters and a select
 * in a function of a connection and hands it to the database's watch, together with the two
 * handlers and the set of tables whose writes rerun it. That set has to cover the tables the
 * select reads, or a change to one of them would leave the screen with old rows. The account and
 * record selects return whole rows; the book query collects bare ids.
 */
#include "data/debt/debt_queries.h"

#include "data/db/query_rows.h"
#include "data/db/tables/record_table.h"
#include "data/db/tables/asset_table.h"
#include "data/db/tables/asset_book_table.h"
#include "data/db/live_query.h"
#include "domain/ledger/account_codes.h"
#include "domain/ledger/ledger_entry.h"

namespace zm::debt {

namespace {

using db::Connection;
using namespace db;

// The record types a loan account's page lists.
const QString kLoanRecordTypes = QStringLiteral("%1, %2, %3, %4, %5")
                                     .arg(ledger::recordTypeCode(ledger::RecordType::borrowing))
                                     .arg(ledger::recordTypeCode(ledger::RecordType::lending))
                                     .arg(ledger::recordTypeCode(ledger::RecordType::repayment))
                                     .arg(ledger::recordTypeCode(ledger::RecordType::collection))
                                     .arg(ledger::recordTypeCode(ledger::RecordType::loanInterest));

account::AccountQueryTypes::Records loanRecordsWhere(Connection& c, const QString& tail, qint64 accountId)
{
    // The tail carries its own WHERE and ORDER BY and may use ?1 several times, since the one
    // bound value serves each occurrence.
    return c.selectRows(db::RecordsTable(), tail, {accountId});
}

account::AccountQueryTypes::Assets loanAccounts(Connection& c, std::optional<qint64> bookId)
{
    const db::AssetsTable assets;
    // The id comes last as a tie-breaker, so accounts with equal sort and creation time keep a
    // fixed order between reruns.
    const QString order = QStringLiteral(" ORDER BY sort ASC, create_date DESC, id DESC");
    if (!bookId)
        return c.selectRows(assets, QStringLiteral("WHERE type = ?1") + order, {ledger::kLoanAccountType});
    if (*bookId == ledger::kDefaultBookId)
        // The default book also holds every loan account bound to no book.
        return c.selectRows(
            assets,
            QStringLiteral("WHERE type = ?1 AND (id IN (SELECT asset_id FROM asset_book WHERE book_id = "
                           "?2) OR id NOT IN (SELECT asset_id FROM asset_book))")
                + order,
            {ledger::kLoanAccountType, *bookId});
    // Any book other than the default lists bound accounts alone. An account bound to books 1 and
    // 5 shows in both; one bound to none shows in book 1 only.
    return c.selectRows(assets,
                        QStringLiteral("WHERE type = ?1 AND id IN (SELECT asset_id FROM asset_book WHERE book_id = ?2)")
                            + order,
                        {ledger::kLoanAccountType, *bookId});
}

} // namespace

std::unique_ptr<db::Subscription> DebtQueries::watchDebts(std::optional<qint64> bookId,
                                                          std::function<void(Assets)> onResult, OnError onError)
{
    // The book id is captured by value because the select runs again long after this call has
    // returned. asset_book is watched too: binding a loan to a book changes the list without
    // touching an asset row.
    return m_db->watch([bookId](Connection& c) { return loanAccounts(c, bookId); }, std::move(onResult),
                       std::move(onError), db::tablesOf<db::AssetsTable, db::AssetBooksTable>());
}

std::unique_ptr<db::Subscription>
DebtQueries::watchDebt(qint64 accountId, std::function<void(std::optional<db::Asset>)> onResult, OnError onError)
{
    // The type is part of the WHERE, so the id of an ordinary account gives no row, just as an
    // unknown id does, and the handler receives an empty optional.
    auto debt = [accountId](Connection& c) -> std::optional<db::Asset> {
        return firstRow(c.selectRows(db::AssetsTable(), QStringLiteral("WHERE id = ?1 AND type = ?2"),
                                     {accountId, ledger::kLoanAccountType}));
    };
    return m_db->watch(debt, std::move(onResult), std::move(onError), db::tablesOf<db::AssetsTable>());
}

std::unique_ptr<db::Subscription> DebtQueries::watchDebtRecords(qint64 accountId, std::function<void(Records)> onResult,
                                                                OnError onError)
{
    // Two kinds of placeholder meet here: %1 is filled with the constant type codes while the text
    // is built, and ?1 is bound by SQLite. The brackets around the three account tests matter,
    // because AND binds tighter than OR and the type filter would otherwise apply to the last test
    // alone.
    auto records = [accountId](Connection& c) {
        return loanRecordsWhere(
            c,
            QStringLiteral("WHERE (from_asset_id = ?1 OR to_asset_id = ?1 OR asset_id = ?1) AND type "
                           "IN (%1) ORDER BY record_time DESC, create_date DESC, record_id DESC")
                .arg(kLoanRecordTypes),
            accountId);
    };
    return m_db->watch(records, std::move(onResult), std::move(onError),
                       db::tablesOf<db::RecordsTable, db::AssetsTable>());
}

std::unique_ptr<db::Subscription>
DebtQueries::watchDebtBookIds(qint64 accountId, std::function<void(std::vector<qint64>)> onResult, OnError onError)
{
    // Reads the single column straight from the cursor at position 0, so no binding rows are
    // built. The vector is made anew in each run and nothing carries over from the run before.
    auto books = [accountId](Connection& c) {
        std::vector<qint64> ids;
        c.forEachRow(QStringLiteral("SELECT book_id FROM asset_book WHERE asset_id = ?1 ORDER BY book_id ASC"),
                     {accountId}, [&ids](const db::RowCursor& row) { ids.push_back(row.integer(0)); });
        return ids;
    };
    return m_db->watch(books, std::move(onResult), std::move(onError), db::tablesOf<db::AssetBooksTable>());
}

std::unique_ptr<db::Subscription> DebtQueries::watchFundingAccounts(std::function<void(Assets)> onResult,
                                                                    OnError onError)
{
    // Nothing is captured: the filter consists of constants. An account that is settled or hidden
    // drops out at the next run, since its status lives in the watched asset table.
    auto funding = [](Connection& c) {
        return c.selectRows(db::AssetsTable(),
                            QStringLiteral("WHERE type != ?1 AND status = ?2 ORDER BY sort ASC, id ASC"),
                            {ledger::kLoanAccountType, ledger::kAccountActive});
    };
    return m_db->watch(funding, std::move(onResult), std::move(onError), db::tablesOf<db::AssetsTable>());
}

} // namespace zm::debt
