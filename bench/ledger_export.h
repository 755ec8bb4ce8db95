// The CSV export of the shared generated ledger (generated_ledger.h), made
// once per process through the export service: about 12 MB of UTF-8 with
// its mark, the bytes the import benchmarks read back.
#pragma once

#include "bench_async.h"
#include "generated_ledger.h"

#include "data/db/database.h"
#include "data/import/csv_excel_service.h"

#include <QByteArray>

namespace zm::bench {

inline const QByteArray& generatedLedgerExport()
{
    static const QByteArray bytes = [] {
        auto database = db::openDatabaseFile(generatedLedgerFile());
        imports::CsvExcelService service(database);
        const QByteArray out = block(service.exportCsv({})).bytes;
        block(database->close());
        return out;
    }();
    return bytes;
}

} // namespace zm::bench
