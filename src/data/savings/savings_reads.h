// Reads of savings plans that the plan queries do not cover: the accounts
// each plan's deposits ever moved money between.
#pragma once

#include "data/db/database.h"

#include <QHash>
#include <QSet>

#include <functional>
#include <memory>

namespace zm::savings {

// Plan id → every from and to account id of its deposit rows that is 1 or
// more. Plans without deposit rows have no entry.
using SavingsHistoricalAssetIds = QHash<qint64, QSet<qint64>>;

SavingsHistoricalAssetIds readSavingsHistoricalAssetIds(db::Connection& c);

// The map above, re-read after every change of money_save_plan_record.
std::unique_ptr<db::Subscription>
watchSavingsHistoricalAssetIds(const std::shared_ptr<db::AppDatabase>& database,
                               std::function<void(SavingsHistoricalAssetIds)> onResult,
                               std::function<void(std::exception_ptr)> onError = nullptr);

} // namespace zm::savings
