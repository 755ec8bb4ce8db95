// The import and export service. For now its export: the expenses,
// incomes and transfers of one book or of all books, optionally within a
// time window, as the CSV layout the import reads back (csv_export_rules.h).
// Fees a receiving side bears get rows of their own before their transfer;
// a sender's fee folds into the transfer's "手续费" cell. Without the "币种"
// column every amount is written in its account's currency: from the
// record's currency snapshot where it has the amount, else converted with a
// positive rate, and an export that would need a rate the ledger lacks fails
// with "请先设置 <code> 的有效汇率" (rather than writing a dollar amount as
// yuan). It only reads: one read unit on the reader connection, which also
// encodes the bytes, so the UI loop only awaits.
#pragma once

#include "data/db/database.h"
#include "domain/import/csv_export_rules.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace zm::imports {

struct CsvExportOptions {
    std::optional<qint64> bookId; // none or -1: every book
    std::optional<qint64> startMs; // inclusive bounds on record_time
    std::optional<qint64> endMs;
    bool includeCurrency = true;
    bool utf8WithBom = true; // false: GBK
};

struct CsvExportResult {
    QString fileName;
    QByteArray bytes;
    int rowCount = 0; // data rows, fee rows included
};

class CsvExcelService {
public:
    explicit CsvExcelService(std::shared_ptr<db::AppDatabase> database) : m_db(std::move(database)) {}

    // The export. Fails with validation "开始时间不能晚于结束时间" when both
    // bounds are given and the end is before the start; corruptData
    // "账单关联信息格式损坏" / "账单附加信息格式损坏" for unreadable side data of an
    // exported or fee record; validation "请先设置 <code> 的有效汇率" without the
    // currency column when a needed rate is missing or not positive; storage
    // failures as the unit runner maps them. Writes nothing.
    QCoro::Task<CsvExportResult> exportCsv(CsvExportOptions options);

    // The rows of the export, in file order (each fee row before its
    // transfer), read on `c`; the failures of exportCsv but the bounds check.
    static QList<CsvExportRowInput> exportRowsIn(db::Connection& c, const CsvExportOptions& options);

private:
    std::shared_ptr<db::AppDatabase> m_db;
};

} // namespace zm::imports
