#include "data/report/annual_report_queries.h"

#include "core/failure.h"
#include "data/ledger/ledger_entry_read.h"
#include "data/ledger/ordered_entry_read.h"
#include "data/db/query_rows.h"
#include "data/db/tables/record_table.h"
#include "data/db/live_query.h"
#include "domain/ledger/account_codes.h"
#include "domain/ledger/billing_period.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <exception>

namespace zm::report {

namespace {

using db::Connection;
using namespace db;
using db::RowCursor;

const QSet<QString> kAnnualTables{QStringLiteral("record"), QStringLiteral("record_category"), QStringLiteral("asset")};

// The record columns, the top-level category and the funding account of one
// record. A funding account is never a loan account and never one that is
// gone; a reimbursable expense names its source account first.
const QString kAnnualBody =
    QStringLiteral(
        "SELECT   r.record_id, r.type, r.sub_type, r.money_minor, r.discount_minor,   r.extra_info, r.rel_info, "
        "r.installment, r.exclude_ex_in, r.exclude_budget,   r.record_time, r.account_book_id,   CASE WHEN "
        "c.parent_cat_id IS NOT NULL AND c.parent_cat_id != -1 AND pc.id IS NOT NULL        THEN pc.id ELSE "
        "r.record_cat_id END AS effective_cat_id,   r.asset_id, r.from_asset_id, r.to_asset_id,   COALESCE(pc.name, "
        "c.name) AS category_name,   COALESCE(pc.icon, c.icon) AS category_icon,   CASE WHEN r.type = %1 THEN "
        "COALESCE(fa.id, a.id, ta.id)        ELSE COALESCE(a.id, fa.id, ta.id) END AS funding_asset_id,   CASE WHEN "
        "r.type = %1 THEN COALESCE(fa.name, a.name, ta.name)        ELSE COALESCE(a.name, fa.name, ta.name) END AS "
        "asset_name FROM record r LEFT JOIN record_category c ON r.record_cat_id = c.id LEFT JOIN record_category pc ON "
        "c.parent_cat_id = pc.id AND c.parent_cat_id != -1 LEFT JOIN asset a ON r.asset_id = a.id AND a.type != %2 LEFT "
        "JOIN asset fa ON r.from_asset_id = fa.id AND fa.type != %2 LEFT JOIN asset ta ON r.to_asset_id = ta.id AND "
        "ta.type != %2 WHERE r.record_time BETWEEN ? AND ?   AND r.type != %3   ")
        .arg(ledger::recordTypeCode(ledger::RecordType::reimbursableExpense))
        .arg(ledger::kLoanAccountType)
        .arg(ledger::recordTypeCode(ledger::RecordType::reimbursementReceipt));
const QString kAnnualBookFilter = QStringLiteral("AND r.account_book_id = ? ");

// One result row of the annual statement under the record's field names, so
// that annualRecordItemOf maps it like any record row.
struct AnnualRow {
    QString recordId;
    qint64 type = 0;
    qint64 subType = -1;
    BigInt moneyMinor;
    std::optional<BigInt> discountMinor;
    std::optional<QString> extraInfo;
    std::optional<QString> relInfo;
    std::optional<QString> installment;
    bool excludeExIn = false;
    bool excludeBudget = false;
    qint64 recordTime = 0;
    qint64 accountBookId = -1;
    qint64 effectiveCatId = ledger::kNoCategory;
    qint64 assetId = ledger::kNoAccount;
    qint64 fromAssetId = ledger::kNoAccount;
    qint64 toAssetId = ledger::kNoAccount;
    std::optional<QString> categoryName;
    std::optional<QString> categoryIcon;
    std::optional<QString> assetName;
};

std::optional<QString> optionalText(const RowCursor& row, int i)
{
    if (row.isNull(i))
        return std::nullopt;
    return row.text(i);
}

// The names joined to every record repeat across the rows of one result:
// each distinct text is decoded once and then shared by the rows holding it.
class SharedNames {
public:
    std::optional<QString> textOf(const RowCursor& row, int i)
    {
        if (row.isNull(i))
            return std::nullopt;
        const QByteArrayView bytes = row.utf8(i);
        const QByteArray key = QByteArray::fromRawData(bytes.data(), bytes.size());
        if (const auto it = m_texts.constFind(key); it != m_texts.cend())
            return it.value();
        const QString text = QString::fromUtf8(bytes);
        m_texts.insert(QByteArray(bytes.data(), bytes.size()), text);
        return text;
    }

private:
    QHash<QByteArray, QString> m_texts;
};

// The row in the statement's column order (funding_asset_id, position 18, is
// read by the statement but not used).
AnnualRow annualRowOf(const RowCursor& row, SharedNames& names)
{
    AnnualRow r;
    r.recordId = row.text(0);
    r.type = row.integer(1);
    r.subType = row.integer(2);
    r.moneyMinor = row.integer(3);
    if (!row.isNull(4))
        r.discountMinor = BigInt(row.integer(4));
    r.extraInfo = optionalText(row, 5);
    r.relInfo = optionalText(row, 6);
    r.installment = optionalText(row, 7);
    r.excludeExIn = row.integer(8) != 0;
    r.excludeBudget = row.integer(9) != 0;
    r.recordTime = row.integer(10);
    r.accountBookId = row.integer(11);
    r.effectiveCatId = row.integer(12);
    r.assetId = row.integer(13);
    r.fromAssetId = row.integer(14);
    r.toAssetId = row.integer(15);
    r.categoryName = names.textOf(row, 16);
    r.categoryIcon = names.textOf(row, 17);
    r.assetName = names.textOf(row, 19);
    return r;
}

// The item of one row as annualRecordItemOf(annualRowOf(row)) gives it, for
// the report's read: the side columns are parsed from the statement's bytes
// (no QString of extra_info or rel_info on the way) and the icon, which the
// report never shows, is not read. Fails with the side columns' corruptData
// as annualRowOf's mapping does, extra_info before rel_info.
AnnualRecordItem annualItemOfCells(const RowCursor& row, SharedNames& names)
{
    AnnualRecordItem item;
    ledger::LedgerEntry& e = item.entry;
    e.recordId = row.text(0);
    e.type = ledger::recordTypeOf(row.integer(1));
    e.subType = row.integer(2);
    e.moneyMinor = row.integer(3);
    if (!row.isNull(4))
        e.discountMinor = BigInt(row.integer(4));
    e.curr = ledger::snapshotOfExtraInfoCell(row, 5, ledger::BadSideData::refuse);
    e.relations = ledger::relationsOfRelInfoCell(row, 6, ledger::BadSideData::refuse);
    e.installment = optionalText(row, 7);
    e.excludeExIn = row.integer(8) != 0;
    e.excludeBudget = row.integer(9) != 0;
    e.recordTime = row.integer(10);
    e.accountBookId = row.integer(11);
    item.categoryId = row.integer(12);
    e.assetId = row.integer(13);
    e.fromAssetId = row.integer(14);
    e.toAssetId = row.integer(15);
    item.categoryName = names.textOf(row, 16);
    item.assetName = names.textOf(row, 19);
    return item;
}

int localYearOf(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).date().year(); }

struct TimeBounds {
    std::optional<qint64> min;
    std::optional<qint64> max;
};

TimeBounds recordTimeBounds(Connection& c, std::optional<qint64> bookId)
{
    QString sql = QStringLiteral(
                      "SELECT MIN(record_time) AS min_time, MAX(record_time) AS max_time FROM record WHERE type != %1 ")
                      .arg(ledger::recordTypeCode(ledger::RecordType::reimbursementReceipt));
    db::SqlArgs args;
    if (bookId) {
        sql += QStringLiteral("AND account_book_id = ?");
        args.push_back(*bookId);
    }
    TimeBounds out;
    c.forEachRow(sql, args, [&out](const RowCursor& row) {
        if (!row.isNull(0))
            out.min = row.integer(0);
        if (!row.isNull(1))
            out.max = row.integer(1);
    });
    return out;
}

} // namespace

AnnualReportQueries::Items AnnualReportQueries::readAnnualRecords(Connection& c, std::optional<qint64> bookId,
                                                                  qint64 fromMs, qint64 toMs)
{
    db::SqlArgs args{fromMs, toMs};
    QString sql = kAnnualBody;
    // The time span (and book) alone, which the book-and-time index answers:
    // a superset of the rows, to size the result.
    ledger::RecordFilter indexed{QStringLiteral("WHERE record_time BETWEEN ?1 AND ?2"), args};
    if (bookId) {
        sql += kAnnualBookFilter;
        args.push_back(*bookId);
        indexed.where += QStringLiteral(" AND account_book_id = ?3");
        indexed.args.push_back(*bookId);
    }
    // Newest first (record_time DESC, record_id DESC), ordered here: SQLite
    // would sort the whole joined rows with their side data, which costs
    // as much as reading them.
    Items out;
    ledger::EntrySortKeys keys;
    const size_t bound = ledger::countRecords(c, indexed);
    out.reserve(bound);
    keys.reserve(bound);
    SharedNames names;
    c.forEachRow(sql, args, [&](const RowCursor& row) {
        out.push_back(annualRecordItemOf(annualRowOf(row, names)));
        keys.add(out.back().entry.recordTime, std::nullopt, row.utf8(0)); // column 0: record_id
    });
    keys.apply(out, ledger::EntryOrder::timeThenId);
    return out;
}

AnnualReportQueries::Entries AnnualReportQueries::readAnnualEntries(Connection& c, std::optional<qint64> bookId,
                                                                    qint64 fromMs, qint64 toMs)
{
    db::SqlArgs args{fromMs, toMs};
    QString sql = kAnnualBody;
    ledger::RecordFilter indexed{QStringLiteral("WHERE record_time BETWEEN ?1 AND ?2"), args};
    if (bookId) {
        sql += kAnnualBookFilter;
        args.push_back(*bookId);
        indexed.where += QStringLiteral(" AND account_book_id = ?3");
        indexed.args.push_back(*bookId);
    }
    // Each row becomes an item only for as long as the rules reduce it.
    Entries out;
    ledger::EntrySortKeys keys;
    const size_t bound = ledger::countRecords(c, indexed);
    out.reserve(bound);
    keys.reserve(bound);
    SharedNames names;
    // A row that does not read fails the read at once, as readAnnualRecords
    // does; a failure of the rules waits until every row has read, as it
    // comes after the read there.
    std::exception_ptr ruleFailure;
    c.forEachRow(sql, args, [&](const RowCursor& row) {
        const AnnualRecordItem item = annualItemOfCells(row, names);
        if (ruleFailure)
            return;
        try {
            out.push_back(annualEntryOf(item));
        } catch (const Failure&) {
            ruleFailure = std::current_exception();
            return;
        }
        keys.add(out.back().recordTime, std::nullopt, row.utf8(0)); // column 0: record_id
    });
    if (ruleFailure)
        std::rethrow_exception(ruleFailure);
    keys.apply(out, ledger::EntryOrder::timeThenId);
    return out;
}

std::vector<int> AnnualReportQueries::yearsBetween(std::optional<qint64> minTimeMs, std::optional<qint64> maxTimeMs,
                                                   int currentYear)
{
    if (!minTimeMs || !maxTimeMs)
        return {currentYear};
    const int first = std::min(localYearOf(*minTimeMs), currentYear);
    const int last = std::max(localYearOf(*maxTimeMs), currentYear);
    std::vector<int> years;
    years.reserve(static_cast<size_t>(last - first + 1));
    for (int y = last; y >= first; --y)
        years.push_back(y);
    return years;
}

std::unique_ptr<db::Subscription>
AnnualReportQueries::watchAvailableYears(std::optional<qint64> bookId, std::function<void(std::vector<int>)> onResult,
                                         OnError onError)
{
    // The current year is taken when a result is delivered, from the
    // database's clock on the UI loop.
    std::weak_ptr<db::AppDatabase> weak = m_db;
    auto deliver = [weak, onResult = std::move(onResult)](TimeBounds bounds) {
        const std::shared_ptr<db::AppDatabase> database = weak.lock();
        if (!database)
            return;
        onResult(yearsBetween(bounds.min, bounds.max, localYearOf(database->clock())));
    };
    return m_db->watch([bookId](Connection& c) { return recordTimeBounds(c, bookId); }, std::move(deliver),
                       std::move(onError), db::tablesOf<db::RecordsTable>());
}

std::unique_ptr<db::Subscription> AnnualReportQueries::watchAnnualRecords(std::optional<qint64> bookId, qint64 fromMs,
                                                                          qint64 toMs,
                                                                          std::function<void(Items)> onResult,
                                                                          OnError onError)
{
    return m_db->watch([bookId, fromMs, toMs](Connection& c) { return readAnnualRecords(c, bookId, fromMs, toMs); },
                       std::move(onResult), std::move(onError), kAnnualTables);
}

std::unique_ptr<db::Subscription>
AnnualReportQueries::watchAnnualReport(std::optional<qint64> bookId, int startDay, int year,
                                       std::function<void(AnnualReportResult)> onResult, OnError onError)
{
    const int day = std::clamp(startDay, 1, 28);
    const ledger::BillingPeriod period = ledger::BillingPeriod::year(year, day);
    const qint64 fromMs = period.startMs();
    const qint64 toMs = period.endMs();
    // The report is computed on the reader thread with the rows, so a long
    // year never holds up the UI loop.
    auto report = [bookId, fromMs, toMs, day, year](Connection& c) {
        const Entries entries = readAnnualEntries(c, bookId, fromMs, toMs);
        return computeAnnualReport(std::span<const AnnualEntry>(entries), day, year);
    };
    return m_db->watch(report, std::move(onResult), std::move(onError), kAnnualTables);
}

} // namespace zm::report
