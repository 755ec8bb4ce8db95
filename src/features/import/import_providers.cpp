/*
 * Defines the import feature's providers: two objects built over the database, and live stream
 * families keyed by the query's argument. The four families read through
 * importBatchQueriesProvider and the matching watch method of ImportBatchQueries. A start-up
 * coroutine uses the service provider, and resetAfterReplace() renews the four families.
 */
#include "features/import/import_providers.h"

#include "core/dropped.h"
#include "core/failure.h"
#include "features/framework/after_replace.h"
#include "features/framework/live_providers.h"

namespace zm::imports {

const fw::Provider<std::shared_ptr<CsvExcelService>> csvExcelServiceProvider =
    fw::overDatabase<CsvExcelService>(QStringLiteral("csvExcelService"));
const fw::Provider<std::shared_ptr<ImportBatchQueries>> importBatchQueriesProvider =
    fw::overDatabase<ImportBatchQueries>(QStringLiteral("importBatchQueries"));
const fw::StreamFamily<bool, ImportBatchQueries::Summaries> importBatchesProvider =
    fw::liveFamily(QStringLiteral("importBatches"), importBatchQueriesProvider, &ImportBatchQueries::watchBatches);
const fw::StreamFamily<qint64, std::optional<db::ImportPlatform>> importBatchProvider =
    fw::liveFamily(QStringLiteral("importBatch"), importBatchQueriesProvider, &ImportBatchQueries::watchBatch);
const fw::StreamFamily<qint64, ImportBatchQueries::Items> importBatchRecordsProvider = fw::liveFamily(
    QStringLiteral("importBatchRecords"), importBatchQueriesProvider, &ImportBatchQueries::watchBatchRecords);

const fw::StreamFamily<ExportScope, QList<UnexportedKind>> unexportedRecordsProvider = fw::liveFamily(
    QStringLiteral("unexportedRecords"), importBatchQueriesProvider, &ImportBatchQueries::watchUnexportedRecords);

// Awaited work ends quietly on the two caught kinds of exception; another exception type still
// reaches whoever awaits the task.
QCoro::Task<> runPendingImportPicturesChore(QPointer<fw::ProviderContainer> container)
{
    try {
        // The QPointer reads null once the container is destroyed, and then there is nothing to
        // read the service from.
        if (!container)
            co_return;
        // The local shared_ptr keeps the service alive while its cleanup is suspended.
        std::shared_ptr<CsvExcelService> service = co_await container->read(csvExcelServiceProvider);
        co_await service->cleanupPendingImportPictures();
    } catch (const Failure&) {
        // Dropped here: the entries stay for the next start or import.
        countDropped(DropReason::backgroundChore);
    } catch (const fw::ContainerDisposed&) {
        // Counted under its own reason, because the container went away during the work and the
        // cleanup itself did not fail.
        countDropped(DropReason::scopeGone);
    }
}

void resetAfterReplace(fw::ProviderContainer& c)
{
    fw::dropAllAfterReplace(c, importBatchesProvider, importBatchProvider, importBatchRecordsProvider,
                            unexportedRecordsProvider);
}

} // namespace zm::imports
