// The read side of the fixed-deposit screens. Fixed deposits live in the
// JSON list of their host account's fixed_deposit_info; FixedDepositQueries
// gathers them with a base-currency header (the savings plans' reads are in
// data/savings/savings_queries.h). Live reads run now and again
// after each committed write to a table they read (reader connection, one run
// at a time, delivered on the UI loop) until their subscription is destroyed;
// a failing run reaches the error handler and the stream stays open. Nothing
// writes.
#pragma once

#include "data/db/database.h"
#include "data/db/tables/asset_table.h"
#include "data/db/tables/record_table.h"
#include "domain/deposit/fixed_deposit.h"

#include <QCoro/QCoroTask>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zm::deposit {

// One deposit with its host account. Immutable.
struct FixedDepositEntry {
    db::Asset hostAsset;
    qint64 depositIndex = 0; // position in the host's list, from 0
    FixedDepositItem deposit;
    std::optional<QString> sourceAssetName; // none for -1 or an account that is gone

    // The deposit's currency, else the host account's, else "CNY" (normalised).
    QString effectiveCurrency() const;
};

// Every deposit of the considered host accounts. Immutable.
struct FixedDepositOverview {
    // By status, then due date, then host account id, then list position.
    std::vector<FixedDepositEntry> entries;
    FixedDepositHeaderSummary header;
    // Every eligible host account (open, neither credit card nor loan), by
    // sort then id, also when one account was asked for.
    std::vector<db::Asset> eligibleAssets;
};

class FixedDepositQueries {
public:
    using OnError = std::function<void(std::exception_ptr)>;
    using Assets = std::vector<db::Asset>;

    explicit FixedDepositQueries(std::shared_ptr<db::AppDatabase> database) : m_db(std::move(database)) {}

    // The deposits of every eligible host account, or of the one given (no
    // entries when that account is not eligible). Fails with corruptData
    // "定期存款数据格式损坏" for a host whose list does not decode, or with the
    // snapshot parser's failure for an income record with unreadable
    // extra_info. The stream re-runs after every write to asset, record or
    // currency; runs never overlap and arrive in order.
    std::unique_ptr<db::Subscription> watchOverview(std::optional<qint64> hostAccountId,
                                                    std::function<void(FixedDepositOverview)> onResult,
                                                    OnError onError = nullptr);
    // Eligible host accounts by sort then id.
    QCoro::Task<Assets> getEligibleAssets();
    std::unique_ptr<db::Subscription> watchEligibleAssets(std::function<void(Assets)> onResult,
                                                          OnError onError = nullptr);
    // The record with that id, none when it is gone.
    QCoro::Task<std::optional<db::LedgerRecord>> getLiveRecord(QString recordId);

    // The read behind the overview, for a caller holding a connection.
    static FixedDepositOverview readOverview(db::Connection& c, std::optional<qint64> hostAccountId);

private:
    std::shared_ptr<db::AppDatabase> m_db;
};

} // namespace zm::deposit
