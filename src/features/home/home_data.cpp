#include "features/home/home_data.h"

#include "core/failure.h"
#include "data/db/preferences.h"
#include "data/ledger/ledger_queries.h"
#include "data/db/tables/asset_book_table.h"
#include "data/db/tables/currency_table.h"
#include "domain/ledger/ledger_entry.h"
#include "domain/ledger/record_types.h"
#include "domain/ledger/rate_table.h"
#include "domain/ledger/record_labels.h"
#include "ui/kit/display_format.h"

#include <QDateTime>

namespace zm {

namespace {

// Tag names per record of the period, in tag sort order.
QHash<QString, QStringList> readPeriodTags(db::Connection& c, const HomeQuery& q)
{
    QHash<QString, QStringList> out;
    c.forEachRow(QStringLiteral("SELECT tr.record_id, t.name FROM tag_record tr "
                                "JOIN tag t ON t.tag_id = tr.tag_id "
                                "JOIN record r ON r.record_id = tr.record_id "
                                "WHERE r.account_book_id = ?1 AND r.record_time >= ?2 AND r.record_time <= ?3 "
                                "ORDER BY t.sort ASC, t.name ASC"),
                 {db::SqlValue(q.bookId), db::SqlValue(q.startMs), db::SqlValue(q.endMs)},
                 [&out](const db::RowCursor& row) { out[row.text(0)].append(row.text(1)); });
    return out;
}

OverviewAccount overviewAccountOf(const db::Asset& a)
{
    OverviewAccount o;
    o.id = a.id;
    o.type = a.type;
    o.subType = a.subType;
    o.balanceMinor = BigInt(a.balanceMinor);
    o.isEffectiveAsset = a.isEffectiveAsset;
    o.status = a.status;
    o.currency = a.currency;
    o.creditInfo = a.creditInfo;
    return o;
}

// The accounts shown in the book: no binding rows, or one for the book.
std::vector<OverviewAccount> bookAccountsOf(db::Connection& c, const std::vector<db::Asset>& accounts, qint64 bookId)
{
    QHash<qint64, QSet<qint64>> bindings;
    c.forEachRow(QStringLiteral("SELECT asset_id, book_id FROM asset_book"), {},
                 [&bindings](const db::RowCursor& row) { bindings[row.integer(0)].insert(row.integer(1)); });
    std::vector<OverviewAccount> out;
    for (const db::Asset& a : accounts) {
        const auto it = bindings.constFind(a.id);
        if (it == bindings.constEnd() || it->contains(bookId))
            out.push_back(overviewAccountOf(a));
    }
    return out;
}

RateTable readRates(db::Connection& c)
{
    std::vector<RateRow> rows;
    c.forEachRow(QStringLiteral("SELECT code, rate_to_anchor FROM currency"), {},
                 [&rows](const db::RowCursor& row) { rows.push_back({row.text(0), row.text(1)}); });
    return RateTable::usable(rows);
}

} // namespace

std::vector<HomeDay> buildRecordDays(const std::vector<db::LedgerRecord>& records,
                                     const std::vector<db::RecordCategory>& categories,
                                     const std::vector<db::Asset>& accounts, const QHash<QString, QStringList>& tags,
                                     const RecordLockSet& locks)
{
    std::vector<HomeDay> days;
    std::vector<CategoryMeta> metas;
    metas.reserve(categories.size());
    for (const auto& c : categories)
        metas.push_back(categoryMetaOf(c));
    std::vector<LabelAccount> labelAccounts;
    labelAccounts.reserve(accounts.size());
    for (const auto& a : accounts)
        labelAccounts.push_back(labelAccountOf(a));
    std::vector<qint64> times;
    times.reserve(records.size());
    for (const auto& r : records)
        times.push_back(r.recordTime);
    for (const ui::DayGroup& g : ui::groupByLocalDay(times)) {
        HomeDay day;
        day.day = g.day;
        std::vector<LedgerEntry> dayEntries;
        dayEntries.reserve(g.indices.size());
        for (int i : g.indices)
            dayEntries.push_back(ledgerEntryOf(records[size_t(i)], BadSideData::ignore));
        try {
            const IncomeExpense totals = aggregateIncomeExpense(dayEntries);
            day.expenseMinor = totals.expenseSumMinor;
            day.incomeMinor = totals.incomeSumMinor;
        } catch (const Failure&) {
            // unreadable links of a record: the day shows no totals
        }
        for (int i : g.indices) {
            const db::LedgerRecord& r = records[size_t(i)];
            HomeRow row;
            row.recordId = r.recordId;
            row.type = int(r.type);
            row.subType = int(r.subType);
            row.recordTimeMs = r.recordTime;
            row.category = recordCategoryDisplay(r.recordCatId, categories);
            row.refund = isRefundLook(r);
            row.tags = tags.value(r.recordId);
            row.actions = homeRecordActions(r, locks, locks.fixedDepositRecordIds);
            const RecordLabel label = recordLabelOf(r, metas, labelAccounts);
            row.title = label.title;
            row.subtitle = label.subtitle;
            row.amountText = label.amountText;
            day.rows.push_back(std::move(row));
        }
        days.push_back(std::move(day));
    }
    return days;
}

HomeSnapshot readHomeSnapshot(db::Connection& c, const HomeQuery& query)
{
    HomeSnapshot s;
    s.query = query;
    // The same period read as LedgerQueries::watchRecords, inside this unit.
    s.records = bookRecordWindow(c, query.bookId, query.startMs, query.endMs, query.showBalanceChanges);
    const auto categories = bookCategories(c, query.bookId);
    const auto accounts = c.selectRows(db::AssetsTable(), QStringLiteral("ORDER BY sort, id"));
    const auto tags = readPeriodTags(c, query);
    s.locks = readRecordLockSet(c, s.records);

    std::vector<LedgerEntry> entries;
    entries.reserve(s.records.size());
    for (const auto& r : s.records)
        entries.push_back(ledgerEntryOf(r, BadSideData::ignore));
    try {
        s.summary = aggregateIncomeExpense(entries);
    } catch (const Failure&) {
        s.summary = IncomeExpense::zero();
    }
    s.days = buildRecordDays(s.records, categories, accounts, tags, s.locks);

    s.bookAccounts = bookAccountsOf(c, accounts, query.bookId);
    s.overview = computeAssetOverview(s.bookAccounts, readRates(c));
    s.displayPrefs = AssetListDisplayPrefs::parse(db::readPreference(c, db::prefs::assetListDisplay));
    return s;
}

QSet<QString> homeSnapshotTables()
{
    QSet<QString> tables = recordLockTables();
    tables.unite({QStringLiteral("record"), QStringLiteral("record_category"), QStringLiteral("asset"),
                  QStringLiteral("asset_book"), QStringLiteral("currency"), QStringLiteral("tag"),
                  QStringLiteral("tag_record"), QStringLiteral("preference")});
    return tables;
}

} // namespace zm
