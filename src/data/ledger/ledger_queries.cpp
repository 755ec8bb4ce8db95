/*
 * Reads books, accounts, currencies, categories and records through small functions that take a
 * Connection, and offers them as one-shot tasks (db::readOnce) and live watches (m_db->watch). A
 * getter and its watcher mostly share one reader function, so a change to its SQL reaches both.
 * Ids and window bounds are captured by value, because the reader runs after the calling method's
 * arguments are gone. The record window exists twice, as whole rows and as labelled entries, and
 * the filter and order of the two must stay equal. The current book id is the one value whose
 * getter and watcher fall back differently.
 */
#include "data/ledger/ledger_queries.h"

#include "data/db/live_query.h"
#include "data/db/preferences.h"
#include "data/db/tables/record_table.h"
#include "data/ledger/ledger_entry_read.h"
#include "data/ledger/ledger_records.h"
#include "data/db/query_rows.h"
#include "data/ledger/record_list_sql.h"
#include "domain/ledger/account_codes.h"

#include <algorithm>
#include <limits>

namespace zm::ledger {

namespace {

using db::Connection;

LedgerQueries::Books allBooks(Connection& c)
{
    // The id breaks ties in sort, so books with an equal sort value keep the same order from one
    // read to the next.
    return c.selectRows(db::AccountBooksTable(), QStringLiteral("ORDER BY sort ASC, id ASC"));
}

std::optional<db::AccountBook> bookById(Connection& c, qint64 bookId)
{
    return db::firstRow(c.selectRows(db::AccountBooksTable(), QStringLiteral("WHERE id = ?1"), {bookId}));
}

LedgerQueries::Assets assetsOf(Connection& c, bool includeArchived)
{
    // Both branches order alike, so taking in the archived accounts adds rows without moving the
    // open ones relative to each other.
    return c.selectRows(db::AssetsTable(),
                        includeArchived ? QStringLiteral("ORDER BY sort ASC, id ASC")
                                        : QStringLiteral("WHERE status = 0 ORDER BY sort ASC, id ASC"));
}

std::optional<db::Asset> assetById(Connection& c, qint64 assetId)
{
    return db::firstRow(c.selectRows(db::AssetsTable(), QStringLiteral("WHERE id = ?1"), {assetId}));
}

LedgerQueries::AssetBooks allAssetBooks(Connection& c) { return c.selectRows(db::AssetBooksTable()); }

LedgerQueries::Currencies allCurrencies(Connection& c) { return c.selectRows(db::CurrenciesTable()); }

std::optional<db::LedgerRecord> recordById(Connection& c, const QString& recordId)
{
    return ledger::findRecord(c, recordId);
}

// The stored current book id, none when the row is missing or its value is
// not a decimal integer.
std::optional<qint64> storedCurrentBookId(Connection& c)
{
    // A missing row turns into a null string, which toLongLong rejects just as it rejects "12a",
    // so both cases end as none through the one `ok` flag. Without the flag they would read as
    // book 0.
    const std::optional<QString> value = db::readPreference(c, db::prefs::currentBookId);
    bool ok = false;
    const qint64 id = value.value_or(QString()).toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

} // namespace

std::vector<db::RecordCategory> bookCategories(Connection& c, qint64 bookId)
{
    return c.selectRows(db::RecordCategoriesTable(),
                        QStringLiteral("WHERE account_book_id = ?1 ORDER BY sort ASC, id ASC"), {bookId});
}

std::vector<db::LedgerRecord> bookRecordWindow(Connection& c, qint64 bookId, qint64 fromMs, qint64 toMs,
                                               bool keepAdjustments)
{
    // The two texts differ only in the ?5 condition. The argument lists below must keep the order
    // of the placeholders: book, from, to, receipt, adjustment.
    static const QString withAdjustments =
        QStringLiteral("WHERE account_book_id = ?1 AND record_time BETWEEN ?2 AND ?3 AND type <> ?4 ")
        + ledger::kRecordListOrder;
    static const QString withoutAdjustments =
        QStringLiteral("WHERE account_book_id = ?1 AND record_time BETWEEN ?2 AND ?3 AND type <> ?4 AND type <> ?5 ")
        + ledger::kRecordListOrder;
    const qint64 receipt = recordTypeCode(RecordType::reimbursementReceipt);
    if (keepAdjustments)
        return c.selectRows(db::RecordsTable(), withAdjustments, {bookId, fromMs, toMs, receipt});
    const qint64 adjustment = recordTypeCode(RecordType::balanceAdjustment);
    return c.selectRows(db::RecordsTable(), withoutAdjustments, {bookId, fromMs, toMs, receipt, adjustment});
}

namespace {

// The entry columns with side data refused when unreadable, then the
// extra_info of an advance (NULL for every other type), from which only its
// settlement state is read.
struct LabelledEntryRead {
    using Entry = LedgerEntryRead<BadSideData::refuse>;

    // SELECT <the entry's columns>, <an advance's extra_info> FROM "record".
    static QString selectText()
    {
        // The type codes are written into the text rather than bound, which leaves the numbers ?1
        // to ?5 free for the WHERE part that bookEntryWindow appends.
        return Entry::selectTextWith(QStringLiteral("CASE WHEN type IN (%1, %2) THEN extra_info END")
                                         .arg(recordTypeCode(RecordType::advanceIncome))
                                         .arg(recordTypeCode(RecordType::advanceExpense)));
    }
    static void read(const db::RowCursor& row, LabelledEntry& out)
    {
        Entry::read(row, out.entry);
        // Column indices start at 0, so the column added after the entry's own has the index
        // columnCount(): with 20 entry columns they are 0 to 19 and this one is 20.
        constexpr int advanceInfo = Entry::columnCount();
        // NULL stands for a record that is no advance or for an advance without extra_info; both
        // keep the default state, pending.
        if (!row.isNull(advanceInfo))
            out.advance = advanceStateOfExtraInfo(row.text(advanceInfo));
    }
};

// Whether `a` comes before `b` among records of the same time in the
// window's order: the later creation first (none last), then the greater
// record id, compared bytewise as SQLite compares text.
bool createdLaterOrGreaterId(const LedgerEntry& a, const LedgerEntry& b)
{
    // A missing date counts as the smallest qint64 and so sorts last, which matches SQLite, where
    // NULL comes last in descending order.
    if (a.createDate != b.createDate)
        return a.createDate.value_or(std::numeric_limits<qint64>::min())
            > b.createDate.value_or(std::numeric_limits<qint64>::min());
    // QString would compare UTF-16 units, which orders some characters differently. U+1F600 starts
    // with the unit D83D, below U+FF01, but its UTF-8 form starts with F0, above the EF of U+FF01.
    return a.recordId.toUtf8() > b.recordId.toUtf8();
}

} // namespace

std::vector<LabelledEntry> bookEntryWindow(Connection& c, qint64 bookId, qint64 fromMs, qint64 toMs)
{
    // The book-and-time index gives the rows newest first; only records of
    // one time are ordered here (few, and most times hold one record).
    static const QString select = LabelledEntryRead::selectText()
        + QStringLiteral(" WHERE account_book_id = ?1 AND record_time BETWEEN ?2 AND ?3 AND type <> ?4 AND type <> ?5 "
                         "ORDER BY record_time DESC");
    std::vector<LabelledEntry> out;
    // Each row is read straight into a new last element. When a row's side data is refused, the
    // exception leaves the function and the entries read so far are dropped, so a caller gets the
    // whole window or an error.
    c.forEachRow(select,
                 {bookId, fromMs, toMs, recordTypeCode(RecordType::reimbursementReceipt),
                  recordTypeCode(RecordType::balanceAdjustment)},
                 [&](const db::RowCursor& row) { LabelledEntryRead::read(row, out.emplace_back()); });
    // Walks over runs of equal record_time. For the times 900, 500, 500, 300 the runs have 1, 2
    // and 1 entries, and only the middle one is sorted. `run` always matches its own time, so
    // `end` lies at least one further and the loop ends.
    for (auto run = out.begin(); run != out.end();) {
        const auto end = std::find_if(
            run, out.end(), [&](const LabelledEntry& e) { return e.entry.recordTime != run->entry.recordTime; });
        if (end - run > 1)
            std::sort(run, end, [](const LabelledEntry& a, const LabelledEntry& b) {
                return createdLaterOrGreaterId(a.entry, b.entry);
            });
        run = end;
    }
    return out;
}

// Must name every table the select of bookEntryWindow reads; if a join is added there, its table
// belongs here too, or a watch that relies on this set misses writes to it.
QSet<QString> bookEntryWindowTables() { return db::tablesOf<db::RecordsTable>(); }

std::vector<db::Asset> bookAssetsOf(const std::vector<db::Asset>& accounts, const std::vector<db::AssetBook>& bindings,
                                    qint64 bookId)
{
    // Groups the links by account in one pass. The set absorbs duplicate links, and an account
    // without any link has no key at all, which is how the loop below recognises an unbound
    // account.
    QHash<qint64, QSet<qint64>> booksOf;
    for (const db::AssetBook& b : bindings)
        booksOf[b.assetId].insert(b.bookId);
    std::vector<db::Asset> out;
    for (const db::Asset& a : accounts) {
        const auto it = booksOf.constFind(a.id);
        const bool bound = it != booksOf.constEnd();
        // The first link switches an account to the bound rule, whatever its type. A loan account
        // linked to book 2 shows there and no longer in book 1; without links it shows in book 1
        // only.
        if (bound ? it->contains(bookId) : (a.type != kLoanAccountType || bookId == 1))
            out.push_back(a);
    }
    return out;
}

account::OverviewAccount overviewAccountOf(const db::Asset& a)
{
    account::OverviewAccount o;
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

// Uses the same refusing mode as LabelledEntryRead, so a record with unreadable side data fails in
// both ways of reading instead of entering a total with guessed values.
LedgerEntry statEntryOf(const db::LedgerRecord& record) { return ledgerEntryOf(record, BadSideData::refuse); }

QCoro::Task<LedgerQueries::Books> LedgerQueries::getBooks() { return db::readOnce(m_db, allBooks); }

LedgerQueries::Subscription LedgerQueries::watchBooks(OnResult<Books> onResult, OnError onError)
{
    return m_db->watch(allBooks, std::move(onResult), std::move(onError));
}

QCoro::Task<std::optional<db::AccountBook>> LedgerQueries::getBook(qint64 bookId)
{
    return db::readOnce(m_db, [bookId](Connection& c) { return bookById(c, bookId); });
}

LedgerQueries::Subscription LedgerQueries::watchBook(qint64 bookId, OnResult<std::optional<db::AccountBook>> onResult,
                                                     OnError onError)
{
    return m_db->watch([bookId](Connection& c) { return bookById(c, bookId); }, std::move(onResult),
                       std::move(onError));
}

QCoro::Task<LedgerQueries::Assets> LedgerQueries::getAssets(bool includeArchived)
{
    return db::readOnce(m_db, [includeArchived](Connection& c) { return assetsOf(c, includeArchived); });
}

LedgerQueries::Subscription LedgerQueries::watchAssets(OnResult<Assets> onResult, OnError onError)
{
    // Passes true, so settled and hidden accounts arrive as well; a receiver that wants only open
    // ones has to filter by status.
    return m_db->watch([](Connection& c) { return assetsOf(c, true); }, std::move(onResult), std::move(onError));
}

QCoro::Task<std::optional<db::Asset>> LedgerQueries::getAsset(qint64 assetId)
{
    return db::readOnce(m_db, [assetId](Connection& c) { return assetById(c, assetId); });
}

LedgerQueries::Subscription LedgerQueries::watchAsset(qint64 assetId, OnResult<std::optional<db::Asset>> onResult,
                                                      OnError onError)
{
    return m_db->watch([assetId](Connection& c) { return assetById(c, assetId); }, std::move(onResult),
                       std::move(onError));
}

QCoro::Task<LedgerQueries::AssetBooks> LedgerQueries::getAssetBooks() { return db::readOnce(m_db, allAssetBooks); }

LedgerQueries::Subscription LedgerQueries::watchAssetBooks(OnResult<AssetBooks> onResult, OnError onError)
{
    return m_db->watch(allAssetBooks, std::move(onResult), std::move(onError));
}

QCoro::Task<LedgerQueries::Currencies> LedgerQueries::getCurrencies() { return db::readOnce(m_db, allCurrencies); }

LedgerQueries::Subscription LedgerQueries::watchCurrencies(OnResult<Currencies> onResult, OnError onError)
{
    return m_db->watch(allCurrencies, std::move(onResult), std::move(onError));
}

QCoro::Task<LedgerQueries::Categories> LedgerQueries::getCategories(qint64 bookId)
{
    return db::readOnce(m_db, [bookId](Connection& c) { return bookCategories(c, bookId); });
}

LedgerQueries::Subscription LedgerQueries::watchCategories(qint64 bookId, OnResult<Categories> onResult,
                                                           OnError onError)
{
    return m_db->watch([bookId](Connection& c) { return bookCategories(c, bookId); }, std::move(onResult),
                       std::move(onError));
}

QCoro::Task<LedgerQueries::Records> LedgerQueries::getRecords(qint64 bookId, qint64 fromMs, qint64 toMs)
{
    // The fixed false leaves balance adjustments out; only watchRecords lets its caller choose.
    return db::readOnce(
        m_db, [bookId, fromMs, toMs](Connection& c) { return bookRecordWindow(c, bookId, fromMs, toMs, false); });
}

LedgerQueries::Subscription LedgerQueries::watchRecords(qint64 bookId, qint64 fromMs, qint64 toMs, bool keepAdjustments,
                                                        OnResult<Records> onResult, OnError onError)
{
    // The window and the flag are frozen into the subscription and reused on every re-run, so
    // another period or another flag needs a new subscription.
    return m_db->watch([bookId, fromMs, toMs, keepAdjustments](
                           Connection& c) { return bookRecordWindow(c, bookId, fromMs, toMs, keepAdjustments); },
                       std::move(onResult), std::move(onError));
}

QCoro::Task<std::optional<db::LedgerRecord>> LedgerQueries::getRecord(QString recordId)
{
    return db::readOnce(m_db, [recordId](Connection& c) { return recordById(c, recordId); });
}

LedgerQueries::Subscription
LedgerQueries::watchRecord(QString recordId, OnResult<std::optional<db::LedgerRecord>> onResult, OnError onError)
{
    return m_db->watch([recordId](Connection& c) { return recordById(c, recordId); }, std::move(onResult),
                       std::move(onError));
}

QCoro::Task<std::optional<db::LedgerRecord>> LedgerQueries::feeChildOf(QString transferRecordId)
{
    // The search goes through the fee records and the transfer id they store, not through whatever
    // the transfer's own rel_info says about its fee.
    return db::readOnce(m_db, [transferRecordId](Connection& c) { return ledger::feeChild(c, transferRecordId); });
}

LedgerQueries::Subscription LedgerQueries::watchFeeChildOf(QString transferRecordId,
                                                           OnResult<std::optional<db::LedgerRecord>> onResult,
                                                           OnError onError)
{
    return m_db->watch([transferRecordId](Connection& c) { return ledger::feeChild(c, transferRecordId); },
                       std::move(onResult), std::move(onError));
}

qint64 currentBookId(Connection& c)
{
    // A stored id wins even when no book has it, so callers must be ready to find no such book.
    if (const std::optional<qint64> stored = storedCurrentBookId(c))
        return *stored;
    // Only reached without a usable stored id. The order equals that of allBooks, so this is the
    // book that heads the book list.
    const std::optional<db::AccountBook> first =
        db::firstRow(c.selectRows(db::AccountBooksTable(), QStringLiteral("ORDER BY sort ASC, id ASC LIMIT 1")));
    return first ? first->id : 1;
}

QCoro::Task<qint64> LedgerQueries::getCurrentBookId() { return db::readOnce(m_db, currentBookId); }

LedgerQueries::Subscription LedgerQueries::watchCurrentBookId(OnResult<qint64> onResult, OnError onError)
{
    // Reads the preference alone. With no stored id and books 3 and 5 in that order,
    // getCurrentBookId gives 3 while this watch gives 1, and a change to the books does not alter
    // its result.
    return m_db->watch([](Connection& c) { return storedCurrentBookId(c).value_or(1); }, std::move(onResult),
                       std::move(onError));
}

} // namespace zm::ledger
