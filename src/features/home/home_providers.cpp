/*
 * Produces the home snapshots: each member waits for the queries, watches the record list for its
 * key and emits every result wrapped as a shared value, until the member is disposed.
 */
#include "features/home/home_providers.h"

namespace zm::home {

namespace {

QCoro::Task<> watchHomeSnapshot(fw::Ref ref, HomeListKey key)
{
    std::shared_ptr<ledger::LedgerQueries> q = co_await ref.watch(queriesProvider);
    std::function<void(HomeSnapshot)> onResult = [ref](HomeSnapshot s) {
        ref.emitValue(fw::Shared<HomeSnapshot>(std::move(s)));
    };
    fw::holdUntilDisposed(
        ref, q->watchRecordListPage<HomeSnapshot>(key.query, &homeSnapshotOf, std::move(onResult), fw::failTo(ref)));
}

} // namespace

// For book 1, bounds 0 and 1000 and no adjustments this gives "1:0:1000:0".
QString keyText(const HomeListKey& key)
{
    return QStringLiteral("%1:%2:%3:%4")
        .arg(key.query.bookId)
        .arg(key.query.fromMs)
        .arg(key.query.toMs)
        .arg(key.query.keepAdjustments ? 1 : 0);
}

const fw::StreamFamily<HomeListKey, fw::Shared<HomeSnapshot>> homeSnapshotProvider{
    QStringLiteral("homeSnapshot"), &watchHomeSnapshot, fw::ProviderLifetime::autoDispose};

} // namespace zm::home
