// The read side of the account screens: an account's flow (AssetFlowQueries)
// and the credit cards (CreditQueries); the loan accounts are read by
// DebtQueries (data/debt/debt_queries.h). Every
// read is live: it runs now and again after each committed write to a table
// it reads (reader connection, one run at a time, delivered on the UI loop)
// until the returned subscription is destroyed. Storage errors reach the
// error handler unmapped and the stream stays open. Nothing writes.
#pragma once

#include "data/db/database.h"
#include "data/db/tables/asset_table.h"
#include "data/db/tables/record_category_table.h"
#include "data/db/tables/record_table.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zm::account {

// The row lists the account queries deliver.
struct AccountQueryTypes {
    using Records = std::vector<db::LedgerRecord>;
    using Assets = std::vector<db::Asset>;
    using Categories = std::vector<db::RecordCategory>;
    using OnError = std::function<void(std::exception_ptr)>;
};

class AssetFlowQueries : public AccountQueryTypes {
public:
    explicit AssetFlowQueries(std::shared_ptr<db::AppDatabase> database) : m_db(std::move(database)) {}

    // Every category of every book, hidden ones included, by sort then id.
    std::unique_ptr<db::Subscription> watchAllCategories(std::function<void(Categories)> onResult,
                                                         OnError onError = nullptr);
    // The records that name the account as account, source or target (each
    // once), newest first, ties by the larger record_id. Live on record and asset.
    std::unique_ptr<db::Subscription> watchAssetRecords(qint64 accountId, std::function<void(Records)> onResult,
                                                        OnError onError = nullptr);

private:
    std::shared_ptr<db::AppDatabase> m_db;
};

class CreditQueries : public AccountQueryTypes {
public:
    explicit CreditQueries(std::shared_ptr<db::AppDatabase> database) : m_db(std::move(database)) {}

    // Accounts of type 6 of every status, by sort then id.
    std::unique_ptr<db::Subscription> watchCreditCards(std::function<void(Assets)> onResult, OnError onError = nullptr);
    // The records that name the card in any account column, newest first,
    // then by create_date and record_id, both descending.
    std::unique_ptr<db::Subscription> watchCardRecords(qint64 accountId, std::function<void(Records)> onResult,
                                                       OnError onError = nullptr);

private:
    std::shared_ptr<db::AppDatabase> m_db;
};

} // namespace zm::account
