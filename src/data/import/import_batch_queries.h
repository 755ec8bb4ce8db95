// The read side of the import-batch screens: the batches with how many of
// their bills still exist, one batch, and a batch's records with the names
// of their book, category and accounts. Live reads run now and again after
// each committed write to a table they read (reader connection, one run at a
// time, delivered on the UI loop) until their subscription is destroyed;
// storage errors reach the error handler unmapped and the stream stays open.
// Nothing writes.
#pragma once

#include "data/db/database.h"
#include "data/import/csv_excel_service.h"
#include "data/db/tables/import_platform_table.h"
#include "data/db/tables/record_table.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zm::imports {

// A batch with the number of its records that still exist and are not fee
// records (type 12). Immutable.
struct ImportBatchSummary {
    db::ImportPlatform batch;
    qint64 liveBillCount = 0;
};

// A record of a batch with the names it refers to; a name is none when its
// row does not exist. Immutable.
struct BatchRecordItem {
    db::LedgerRecord ledgerRecord;
    std::optional<QString> bookName;
    std::optional<QString> catName;
    std::optional<QString> accountName;
    std::optional<QString> fromAccountName;
    std::optional<QString> toAccountName;
};

class ImportBatchQueries {
public:
    using OnError = std::function<void(std::exception_ptr)>;
    using Summaries = std::vector<ImportBatchSummary>;
    using Items = std::vector<BatchRecordItem>;

    explicit ImportBatchQueries(std::shared_ptr<db::AppDatabase> database) : m_db(std::move(database)) {}

    // The batches whose hidden flag is `hidden`, newest import first, ties by
    // the larger id. Live on import_platform and record.
    std::unique_ptr<db::Subscription> watchBatches(bool hidden, std::function<void(Summaries)> onResult,
                                                   OnError onError = nullptr);
    // The batch with that id; none when there is none.
    std::unique_ptr<db::Subscription>
    watchBatch(qint64 id, std::function<void(std::optional<db::ImportPlatform>)> onResult, OnError onError = nullptr);
    // The batch's records, newest first, then by create_date and record_id,
    // both descending. Live on record, account_book, record_category and asset.
    std::unique_ptr<db::Subscription> watchBatchRecords(qint64 batchId, std::function<void(Items)> onResult,
                                                        OnError onError = nullptr);

    // The records of an export's scope the CSV leaves out
    // (CsvExcelService::unexportedRecordsIn). Live on record.
    std::unique_ptr<db::Subscription> watchUnexportedRecords(ExportScope scope,
                                                             std::function<void(QList<UnexportedKind>)> onResult,
                                                             OnError onError = nullptr);

private:
    std::shared_ptr<db::AppDatabase> m_db;
};

} // namespace zm::imports
