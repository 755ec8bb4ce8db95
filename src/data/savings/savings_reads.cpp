/*
 * Groups account ids by plan in memory during a single pass over the deposit table, and offers the
 * same pass as a live watch.
 */
#include "data/savings/savings_reads.h"

namespace zm::savings {

SavingsHistoricalAssetIds readSavingsHistoricalAssetIds(db::Connection& c)
{
    SavingsHistoricalAssetIds out;
    c.forEachRow(QStringLiteral("SELECT plan_id, from_asset_id, to_asset_id FROM money_save_plan_record"), {},
                 [&out](const db::RowCursor& row) {
                     // The lookup creates the plan's entry before the ids are tested, so a plan
                     // whose deposits name no usable account still gets an empty set. A row for
                     // plan 7 from account 3 to account 0 adds only 3.
                     QSet<qint64>& ids = out[row.integer(0)];
                     if (row.integer(1) > 0)
                         ids.insert(row.integer(1));
                     if (row.integer(2) > 0)
                         ids.insert(row.integer(2));
                 });
    return out;
}

std::unique_ptr<db::Subscription>
watchSavingsHistoricalAssetIds(const std::shared_ptr<db::AppDatabase>& database,
                               std::function<void(SavingsHistoricalAssetIds)> onResult,
                               std::function<void(std::exception_ptr)> onError)
{
    return database->watch([](db::Connection& c) { return readSavingsHistoricalAssetIds(c); }, std::move(onResult),
                           std::move(onError), {QStringLiteral("money_save_plan_record")});
}

} // namespace zm::savings
