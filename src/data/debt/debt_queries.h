// The read side of the loan screens: the loan accounts, one loan, its
// records and books, and the accounts that may fund a loan record. Every read
// is live: it runs now and again after each committed write to a table it
// reads (reader connection, one run at a time, delivered on the UI loop)
// until the returned subscription is destroyed. Storage errors reach the
// error handler unmapped and the stream stays open. Nothing writes.
#pragma once

#include "data/account/account_queries.h"

namespace zm::debt {

class DebtQueries : public account::AccountQueryTypes {
public:
    explicit DebtQueries(std::shared_ptr<db::AppDatabase> database) : m_db(std::move(database)) {}

    // Loan accounts (type 4) of every status, by sort, then newest creation,
    // then the larger id. No book: all of them; book 1: those bound to book 1
    // and those bound to no book; another book: those bound to it. Live on
    // asset and asset_book.
    std::unique_ptr<db::Subscription> watchDebts(std::optional<qint64> bookId, std::function<void(Assets)> onResult,
                                                 OnError onError = nullptr);
    // The loan account with that id; none for a missing id or another type.
    std::unique_ptr<db::Subscription>
    watchDebt(qint64 accountId, std::function<void(std::optional<db::Asset>)> onResult, OnError onError = nullptr);
    // The account's borrowing, lending, repayment, collection and loan
    // interest records (types 5, 6, 7, 8, 10), newest first, then by
    // create_date and record_id. Live on record and asset.
    std::unique_ptr<db::Subscription> watchDebtRecords(qint64 accountId, std::function<void(Records)> onResult,
                                                       OnError onError = nullptr);
    // The books the account is bound to, ascending; empty for none.
    std::unique_ptr<db::Subscription>
    watchDebtBookIds(qint64 accountId, std::function<void(std::vector<qint64>)> onResult, OnError onError = nullptr);
    // Open accounts (status 0) that are not loan accounts, by sort then id.
    std::unique_ptr<db::Subscription> watchFundingAccounts(std::function<void(Assets)> onResult,
                                                           OnError onError = nullptr);

private:
    std::shared_ptr<db::AppDatabase> m_db;
};

} // namespace zm::debt
