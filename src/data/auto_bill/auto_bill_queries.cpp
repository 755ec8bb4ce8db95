/*
 * Reads what automatic capture has stored and turns it into values for the capture screens. The
 * static functions ending in In do the database work on a connection the caller holds. The listing
 * and resolving methods run them once through readOnce, while the watching ones hand a read to the
 * database together with the tables whose writes rerun it. Rules and drafts share the auto_map
 * table and are told apart by key, whereas settings and the capture log are texts in the
 * preferences. The log holds ids only, so booked bills are joined in memory with records,
 * accounts, categories and currencies.
 */
#include "data/auto_bill/auto_bill_queries.h"

#include "core/dropped.h"
#include "core/failure.h"
#include "data/auto_bill/capture_log.h"
#include "data/db/column_subset.h"
#include "data/db/live_query.h"
#include "data/db/preferences.h"
#include "data/db/tables/asset_table.h"
#include "data/db/tables/auto_map_table.h"
#include "data/db/tables/currency_table.h"
#include "data/db/tables/preference_table.h"
#include "data/db/tables/record_category_table.h"
#include "data/db/tables/record_table.h"
#include "domain/auto_bill/auto_map_keys.h"

#include <QHash>
#include <QSet>

namespace zm::auto_bill {

namespace {

// An id without an entry gives nullopt, which keeps a missing category distinct from one whose
// name is empty.
std::optional<QString> nameOf(const QHash<qint64, QString>& names, qint64 id)
{
    const auto it = names.constFind(id);
    if (it == names.constEnd())
        return std::nullopt;
    return *it;
}

// The whole log is one preference text, so each call parses it afresh. Its entries run from oldest
// to newest, which is why the callers walk them in reverse.
RecentCaptureLog recentLogIn(db::Connection& c)
{
    return RecentCaptureLog::parse(db::readPreference(c, db::prefs::autoBillRecentCaptures));
}

// Whether the draft carries the capture id as its own or among "cids".
bool draftHoldsCapture(const AutoBillDraft& draft, const QString& captureId)
{
    // The draft's own id is compared as it stands, so captureId must already be trimmed by the
    // caller.
    if (draft.captureId && *draft.captureId == captureId)
        return true;
    // The list is looked up in the draft's raw JSON. A missing member, or one that is not an
    // array, means no further ids.
    const Json* cids = jsontext::presentMember(draft.raw, "cids");
    if (!cids || !cids->is_array())
        return false;
    // Items that are not strings are passed over, and the others are trimmed first, so " a1 "
    // matches "a1".
    for (const Json& item : *cids)
        if (item.is_string() && jsontext::stringOf(item).trimmed() == captureId)
            return true;
    return false;
}

// The columns the list of booked bills shows, read without the rest of
// their rows.
struct BookedRecordRow {
    QString recordId;
    qint64 type = 0;
    // The amount is a bare count of minor units. The row carries no currency, so it gets its
    // meaning only once the account is found.
    BigInt moneyMinor;
    QString remark;
    qint64 recordTime = 0;
    qint64 recordCatId = -1;
    qint64 assetId = -1;
    qint64 fromAssetId = -1;
    qint64 toAssetId = -1;
};
using BookedRecordRead = db::ColumnSubset<db::RecordsTable, BookedRecordRow,
                                          db::Pick<db::RecordsTable::k_recordId, &BookedRecordRow::recordId>,
                                          db::Pick<db::RecordsTable::k_type, &BookedRecordRow::type>,
                                          db::Pick<db::RecordsTable::k_moneyMinor, &BookedRecordRow::moneyMinor>,
                                          db::Pick<db::RecordsTable::k_remark, &BookedRecordRow::remark>,
                                          db::Pick<db::RecordsTable::k_recordTime, &BookedRecordRow::recordTime>,
                                          db::Pick<db::RecordsTable::k_recordCatId, &BookedRecordRow::recordCatId>,
                                          db::Pick<db::RecordsTable::k_assetId, &BookedRecordRow::assetId>,
                                          db::Pick<db::RecordsTable::k_fromAssetId, &BookedRecordRow::fromAssetId>,
                                          db::Pick<db::RecordsTable::k_toAssetId, &BookedRecordRow::toAssetId>>;

struct AccountNameRow {
    qint64 id = 0;
    QString name;
    // May be absent or blank; the bill then falls back to CNY.
    std::optional<QString> currency;
};
using AccountNameRead =
    db::ColumnSubset<db::AssetsTable, AccountNameRow, db::Pick<db::AssetsTable::k_id, &AccountNameRow::id>,
                     db::Pick<db::AssetsTable::k_name, &AccountNameRow::name>,
                     db::Pick<db::AssetsTable::k_currency, &AccountNameRow::currency>>;

struct CategoryNameRow {
    qint64 id = 0;
    QString name;
};
using CategoryNameRead = db::ColumnSubset<db::RecordCategoriesTable, CategoryNameRow,
                                          db::Pick<db::RecordCategoriesTable::k_id, &CategoryNameRow::id>,
                                          db::Pick<db::RecordCategoriesTable::k_name, &CategoryNameRow::name>>;

struct CurrencySymbolRow {
    QString code;
    QString symbol;
};
using CurrencySymbolRead = db::ColumnSubset<db::CurrenciesTable, CurrencySymbolRow,
                                            db::Pick<db::CurrenciesTable::k_code, &CurrencySymbolRow::code>,
                                            db::Pick<db::CurrenciesTable::k_symbol, &CurrencySymbolRow::symbol>>;

} // namespace

// The table also holds drafts, so rows are filtered by key here before their mapInfo is parsed.
// Descending id puts the newest first.
QList<AutoMapRule> AutoBillQueries::readRulesIn(db::Connection& c)
{
    QList<AutoMapRule> rules;
    for (const db::AutoMap& row : c.selectRows(db::AutoMapsTable(), QStringLiteral("ORDER BY id DESC")))
        if (isAutoMapRuleKey(row.key))
            rules.append(AutoMapRule{row.id, row.key, AutoMapInfo::parse(row.mapInfo)});
    return rules;
}

QList<AutoBillDraft> AutoBillQueries::readDraftsIn(db::Connection& c, qint64 nowMs)
{
    QList<AutoBillDraft> drafts;
    for (const db::AutoMap& row :
         c.selectRows(db::AutoMapsTable(), QStringLiteral("WHERE key = 'KEY_DRAFT' ORDER BY id DESC"))) {
        // The try sits inside the loop so that one unreadable draft costs only itself. An
        // exception other than Failure still ends the whole read.
        try {
            drafts.append(AutoBillDraft::parse(row.draft, nowMs, row.id));
        } catch (const Failure&) {
            countDropped(DropReason::damagedData);
        }
    }
    return drafts;
}

// Works in three steps: collect record ids from the log, load the rows they need, then walk the
// log entries again to build the bills. The second walk is what gives the result its order, since
// the record query asks for none.
QList<RecentAutoConfirmedBill> AutoBillQueries::readRecentAutoConfirmedBillsIn(db::Connection& c)
{
    // The booked entries of the log, newest first.
    const RecentCaptureLog log = recentLogIn(c);
    QList<RecentCaptureEntry> entries;
    QStringList ids;
    // Entries without a record id were not booked, and undone ones no longer count; both are left
    // out here.
    for (auto it = log.entries().crbegin(); it != log.entries().crend(); ++it)
        if (it->recordId && !it->undone) {
            entries.append(*it);
            // A record may appear in several entries. For R1, R2, R1 the query gets two ids while
            // entries keeps all three, and the used set below drops the repeat.
            if (!ids.contains(*it->recordId))
                ids.append(*it->recordId);
        }
    // Returns before an IN list without placeholders is built and before four tables are read for
    // nothing.
    if (ids.isEmpty())
        return {};

    // Their records, accounts, categories and currency symbols.
    QString placeholders;
    db::SqlArgs args;
    // Three ids give "?,?,?" with three bound arguments, so marks and arguments must grow
    // together.
    for (const QString& id : ids) {
        placeholders += placeholders.isEmpty() ? QStringLiteral("?") : QStringLiteral(",?");
        args.push_back(id);
    }
    QHash<QString, BookedRecordRow> records;
    for (BookedRecordRow& r :
         BookedRecordRead::select(c, QStringLiteral("WHERE record_id IN (%1)").arg(placeholders), args))
        records.insert(r.recordId, std::move(r));
    // None of the logged records is left in the ledger, so the name tables need not be read.
    if (records.isEmpty())
        return {};
    QHash<qint64, AccountNameRow> assets;
    for (AccountNameRow& a : AccountNameRead::select(c))
        assets.insert(a.id, std::move(a));
    QHash<qint64, QString> categories;
    for (CategoryNameRow& cat : CategoryNameRead::select(c))
        categories.insert(cat.id, std::move(cat.name));
    // In table order: of two codes equal but for case, the later one's
    // symbol stands.
    QHash<QString, QString> symbols{{QStringLiteral("CNY"), QStringLiteral("¥")}};
    // A row with a blank symbol is skipped, so it cannot replace a symbol already present,
    // including the CNY one set above. Codes are stored in upper case to match the lookup below.
    for (const CurrencySymbolRow& cur : CurrencySymbolRead::select(c, QStringLiteral("ORDER BY rowid")))
        if (!cur.symbol.trimmed().isEmpty())
            symbols.insert(cur.code.toUpper(), cur.symbol.trimmed());

    // The bills.
    QList<RecentAutoConfirmedBill> out;
    QSet<QString> used;
    for (const RecentCaptureEntry& entry : entries) {
        const QString& id = *entry.recordId;
        const auto found = records.constFind(id);
        // The newest entry for a record wins, and its source app is the one shown. A record gone
        // from the ledger is skipped without using up a place in the limit.
        if (used.contains(id) || found == records.constEnd())
            continue;
        used.insert(id);
        const BookedRecordRow& r = *found;
        const bool transfer = ledger::recordTypeOf(r.type) == ledger::RecordType::transfer;
        // A transfer has two accounts; the one the money leaves stands as the main account and
        // decides the currency.
        const auto accountIt = assets.constFind(transfer ? r.fromAssetId : r.assetId);
        const AccountNameRow* account = accountIt == assets.constEnd() ? nullptr : &*accountIt;
        // A stored " usd " becomes "USD". An unknown account, no currency and a blank one all end
        // as an empty code.
        QString code = account ? account->currency.value_or(QString()).trimmed().toUpper() : QString();
        if (code.isEmpty())
            code = QStringLiteral("CNY");
        RecentAutoConfirmedBill bill;
        bill.recordId = id;
        bill.recordType = int(r.type);
        bill.money = Money::minor(r.moneyMinor, code);
        // A currency without a known symbol shows its code instead.
        bill.currencySymbol = symbols.value(code, code);
        bill.remark = r.remark.trimmed();
        bill.recordTime = r.recordTime;
        bill.sourceApp = entry.sourceApp.value_or(QString());
        if (!transfer)
            bill.categoryName = nameOf(categories, r.recordCatId);
        if (account)
            bill.assetName = account->name;
        // The receiving account is looked up for transfers only; if it has no row, the name stays
        // unset.
        if (transfer)
            if (const auto to = assets.constFind(r.toAssetId); to != assets.constEnd())
                bill.toAssetName = to->name;
        out.append(std::move(bill));
        // Counts finished bills, not entries: with 14 distinct entries of which 3 have lost their
        // record, the loop stops at the tenth of the remaining 11.
        if (out.size() == kRecentAutoConfirmedLimit)
            break;
    }
    return out;
}

// Looks in the drafts themselves first and turns to the log only when none of them holds the id.
std::optional<qint64> AutoBillQueries::resolveDraftIdForCaptureIdIn(db::Connection& c, qint64 nowMs,
                                                                    const QString& captureId)
{
    const QString id = captureId.trimmed();
    if (id.isEmpty())
        return std::nullopt;
    const QList<AutoBillDraft> drafts = readDraftsIn(c, nowMs);
    const bool anyPending =
        !c.select(QStringLiteral("SELECT 1 FROM auto_map WHERE key = 'KEY_DRAFT' LIMIT 1"), {}).empty();
    if (!anyPending)
        return std::nullopt;
    QSet<qint64> pending;
    for (const AutoBillDraft& draft : drafts) {
        // Drafts come newest first, so if two hold the same capture the newer one is returned.
        if (draftHoldsCapture(draft, id))
            return draft.id;
        // By the end of the loop this holds the id of each draft that could be read, which the log
        // search relies on.
        pending.insert(*draft.id);
    }
    const RecentCaptureLog log = recentLogIn(c);
    for (auto it = log.entries().crbegin(); it != log.entries().crend(); ++it) {
        // The log can name drafts that are no longer pending. With 15 and 9 pending, an entry
        // pointing to 12 is passed over and the search goes on to older entries.
        if (!it->draftId || !pending.contains(*it->draftId))
            continue;
        if (it->captureId == id || it->mergedCaptureIds.contains(id))
            return it->draftId;
    }
    return std::nullopt;
}

QCoro::Task<QList<AutoMapRule>> AutoBillQueries::listRules()
{
    co_return co_await db::readOnce(m_db, [](db::Connection& c) { return readRulesIn(c); });
}

std::unique_ptr<db::Subscription> AutoBillQueries::watchRules(std::function<void(QList<AutoMapRule>)> onResult,
                                                              OnError onError)
{
    // Drafts live in the same table, so a write to a draft reruns this read too.
    return m_db->watch([](db::Connection& c) { return readRulesIn(c); }, std::move(onResult), std::move(onError),
                       db::tablesOf<db::AutoMapsTable>());
}

std::unique_ptr<db::Subscription> AutoBillQueries::watchDrafts(std::function<void(QList<AutoBillDraft>)> onResult,
                                                               OnError onError)
{
    // The clock is read inside the callback, so each run parses drafts against its own current
    // time, not the time the watch began. The captured pointer does not own the database.
    return m_db->watch([db = m_db.get()](db::Connection& c) { return readDraftsIn(c, db->clock()); },
                       std::move(onResult), std::move(onError), db::tablesOf<db::AutoMapsTable>());
}

std::unique_ptr<db::Subscription> AutoBillQueries::watchSettings(std::function<void(AutoBillSettings)> onResult,
                                                                 OnError onError)
{
    // The watch covers the whole preferences table, so a write to an unrelated preference also
    // runs this read again.
    return m_db->watch(
        [](db::Connection& c) { return AutoBillSettings::parse(db::readPreference(c, db::prefs::autoBillSettings)); },
        std::move(onResult), std::move(onError), db::tablesOf<db::PreferencesTable>());
}

std::unique_ptr<db::Subscription> AutoBillQueries::watchAiParserConfig(std::function<void(AiBillParserConfig)> onResult,
                                                                       OnError onError)
{
    return m_db->watch(
        [](db::Connection& c) {
            return decodeAiBillParserDocument(db::readPreference(c, db::prefs::aiBillParserConfig)).config;
        },
        std::move(onResult), std::move(onError), db::tablesOf<db::PreferencesTable>());
}

std::unique_ptr<db::Subscription>
AutoBillQueries::watchCustomRegexRules(std::function<void(QList<CustomRegexExtractRule>)> onResult, OnError onError)
{
    return m_db->watch(
        [](db::Connection& c) {
            // Parses the same row as watchSettings, but takes only the custom rules from it.
            return parseCustomRegexRulesFromSettingsJson(
                db::readPreference(c, db::prefs::autoBillSettings).value_or(QString()));
        },
        std::move(onResult), std::move(onError), db::tablesOf<db::PreferencesTable>());
}

std::unique_ptr<db::Subscription> AutoBillQueries::watchRecentCapturesSignature(std::function<void(qint64)> onResult,
                                                                                OnError onError)
{
    return m_db->watch(
        [](db::Connection& c) {
            return recentCapturesSignature(db::readPreference(c, db::prefs::autoBillRecentCaptures));
        },
        std::move(onResult), std::move(onError), db::tablesOf<db::PreferencesTable>());
}

// Lets a watcher notice a changed log without parsing it. Equal texts give equal values, though
// two different texts could in principle collide.
qint64 AutoBillQueries::recentCapturesSignature(const std::optional<QString>& text)
{
    if (!text)
        return 0;
    quint64 h = 14695981039346656037ULL;
    for (const QChar ch : *text) {
        // The exclusive or comes before the multiplication, as FNV-1a requires; swapping them
        // would change each signature. The unsigned product wraps at 64 bits by definition.
        h ^= ch.unicode();
        h *= 1099511628211ULL;
    }
    // Zero is kept for a missing text, so a hash that lands on it becomes 1. Hashes with the top
    // bit set come out negative, so the value is fit for equality tests, not for ordering.
    return h == 0 ? 1 : qint64(h);
}

QCoro::Task<QList<RecentAutoConfirmedBill>> AutoBillQueries::listRecentAutoConfirmedBills()
{
    co_return co_await db::readOnce(m_db, [](db::Connection& c) { return readRecentAutoConfirmedBillsIn(c); });
}

std::unique_ptr<db::Subscription>
AutoBillQueries::watchRecentAutoConfirmedBills(std::function<void(QList<RecentAutoConfirmedBill>)> onResult,
                                               OnError onError)
{
    return m_db->watch(
        [](db::Connection& c) { return readRecentAutoConfirmedBillsIn(c); }, std::move(onResult), std::move(onError),
        db::tablesOf<db::PreferencesTable, db::RecordsTable, db::AssetsTable, db::RecordCategoriesTable>());
}

// The id is taken by value and copied into the callback, so it stays valid while the coroutine is
// suspended, whatever becomes of the caller's string.
QCoro::Task<std::optional<qint64>> AutoBillQueries::resolveDraftIdForCaptureId(QString captureId)
{
    co_return co_await db::readOnce(m_db, [captureId, db = m_db.get()](db::Connection& c) {
        return resolveDraftIdForCaptureIdIn(c, db->clock(), captureId);
    });
}

} // namespace zm::auto_bill
