/*
 * Provides the batch screen's snapshot as a stream per BatchQuery: each page of records from the
 * ledger queries is shaped into a BatchSnapshot and emitted in shared form.
 */
#include "features/batch/batch_providers.h"

#include "features/framework/provider_streams.h"

namespace zm::batch {

namespace {

// ref and key are taken by value because the coroutine and its callbacks outlive the call.
QCoro::Task<> watchBatchSnapshot(fw::Ref ref, BatchQuery key)
{
    std::shared_ptr<ledger::LedgerQueries> q = co_await ref.watch(queriesProvider);
    std::function<BatchSnapshot(ledger::BookRecordsPage)> shape = [key](ledger::BookRecordsPage page) {
        return batchSnapshotOf(key, std::move(page));
    };
    std::function<void(BatchSnapshot)> onResult = [ref](BatchSnapshot s) {
        ref.emitValue(fw::Shared<BatchSnapshot>(std::move(s)));
    };
    // Ties the watch to the provider's lifetime; errors go to the same ref.
    fw::holdUntilDisposed(ref,
                          q->watchBookRecordsPage<BatchSnapshot>(batchBookChoice(key), std::move(shape),
                                                                 std::move(onResult), fw::failTo(ref)));
}

QString bookText(const std::optional<qint64>& id) { return id ? QString::number(*id) : QStringLiteral("-"); }

} // namespace

// Page book 3 without a current book gives "3:-".
QString keyText(const BatchQuery& key)
{
    return bookText(key.pageBookId) + QLatin1Char(':') + bookText(key.currentBookId);
}

const fw::StreamFamily<BatchQuery, fw::Shared<BatchSnapshot>> batchSnapshotProvider{
    QStringLiteral("batchSnapshot"), &watchBatchSnapshot, fw::ProviderLifetime::autoDispose};

} // namespace zm::batch
