// The providers of the import, export and batch screens: the one import
// and export service and the batch queries over the database (made again
// with it), the batch lists (visible or hidden, by key), one batch and its
// records, live and released once no screen watches them.
#pragma once

#include "data/import/csv_excel_service.h"
#include "data/import/import_batch_queries.h"
#include "features/framework/provider_container.h"

#include <QPointer>

#include <memory>
#include <optional>

namespace zm::imports {

extern const fw::Provider<std::shared_ptr<CsvExcelService>> csvExcelServiceProvider;
extern const fw::Provider<std::shared_ptr<ImportBatchQueries>> importBatchQueriesProvider;
// Key: hidden. Newest import first, then the larger id.
extern const fw::StreamFamily<bool, ImportBatchQueries::Summaries> importBatchesProvider;
// Key: batch id; none once the batch is gone.
extern const fw::StreamFamily<qint64, std::optional<db::ImportPlatform>> importBatchProvider;
// Key: batch id; newest record first.
extern const fw::StreamFamily<qint64, ImportBatchQueries::Items> importBatchRecordsProvider;

// Key: an export's scope; the records of it the CSV leaves out, per type.
extern const fw::StreamFamily<ExportScope, QList<UnexportedKind>> unexportedRecordsProvider;

// The start-up chore: settles the pictures of imports and batch undos that
// were cut short (CsvExcelService::cleanupPendingImportPictures). Failures
// are dropped: the entries stay for the next start or import.
QCoro::Task<> runPendingImportPicturesChore(QPointer<fw::ProviderContainer> container);

// After a replacement of the database (features/framework/after_replace.h): the batch lists, every batch and its
// records and the export's unexported counts computed again.
void resetAfterReplace(fw::ProviderContainer& c);

} // namespace zm::imports
