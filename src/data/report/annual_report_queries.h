// AnnualReportQueries: one billing year of records with their top-level
// category and funding account, mapped to AnnualRecordItem (or, for the
// report, reduced row by row to compact AnnualEntry values) and summed by
// computeAnnualReport, and the years a user can pick. Every read is live on
// the tables it reads (reader connection, one run at a time, delivered on the
// UI loop) until its subscription is destroyed. A run that fails (storage
// error, unreadable side data) reaches the error handler and the stream
// stays open: the next write to its tables runs it again. Nothing writes.
#pragma once

#include "data/db/database.h"
#include "domain/report/annual_report.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zm::report {

class AnnualReportQueries {
public:
    using OnError = std::function<void(std::exception_ptr)>;
    using Items = std::vector<AnnualRecordItem>;

    explicit AnnualReportQueries(std::shared_ptr<db::AppDatabase> database) : m_db(std::move(database)) {}

    // The years from the later of the newest record's local year and the
    // current year down to the earlier of the oldest record's year and the
    // current year; [current year] when there is no record. Reimbursement
    // receipts (type 15) do not count. No book: all books.
    std::unique_ptr<db::Subscription> watchAvailableYears(std::optional<qint64> bookId,
                                                          std::function<void(std::vector<int>)> onResult,
                                                          OnError onError = nullptr);
    // The records with fromMs <= record_time <= toMs (type 15 left out),
    // newest first, ties by the larger record_id. Fails with the side
    // columns' corruptData when a record's extra_info or rel_info does not
    // parse. Live on record, record_category and asset.
    std::unique_ptr<db::Subscription> watchAnnualRecords(std::optional<qint64> bookId, qint64 fromMs, qint64 toMs,
                                                         std::function<void(Items)> onResult,
                                                         OnError onError = nullptr);
    // The report of the billing year of `year` (start day clamped to 1..28).
    // Fails like watchAnnualRecords.
    std::unique_ptr<db::Subscription> watchAnnualReport(std::optional<qint64> bookId, int startDay, int year,
                                                        std::function<void(AnnualReportResult)> onResult,
                                                        OnError onError = nullptr);

    // The read behind watchAnnualRecords, for a caller holding a connection.
    static Items readAnnualRecords(db::Connection& c, std::optional<qint64> bookId, qint64 fromMs, qint64 toMs);
    // The read behind watchAnnualReport: the same records, in the same
    // order, as compact entries (annualEntryOf of each item), so no record's
    // side data outlives its row. Fails like readAnnualRecords, and with
    // corruptData "账单关联信息格式损坏" where a record's links are unreadable
    // and the report's rules read them (as computeAnnualReport of the items
    // does for the records of its year).
    using Entries = std::vector<AnnualEntry>;
    static Entries readAnnualEntries(db::Connection& c, std::optional<qint64> bookId, qint64 fromMs, qint64 toMs);
    // The list of years between the record years and `currentYear` (see
    // watchAvailableYears); none for a bound means no records.
    static std::vector<int> yearsBetween(std::optional<qint64> minTimeMs, std::optional<qint64> maxTimeMs,
                                         int currentYear);

private:
    std::shared_ptr<db::AppDatabase> m_db;
};

} // namespace zm::report
