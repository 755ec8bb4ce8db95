/*
 * Tests a merged snapshot in two ways: whether child rows still point at existing parents, and
 * whether the data health rules find trouble. Each refusal runs its test on the merged tables
 * first and, if something turns up, on the local and remote ones, so that most trouble a side
 * already had does not block the merge. Links between assets and books and health errors refuse
 * even when they are old. A refusal is a message text, and no value means the test passed. A
 * separate test replays the records of one debt account to see whether it was repaid beyond its
 * principal.
 */
#include "domain/sync/merge/merge_consistency.h"

#include "domain/auto_bill/auto_map_rules.h"
#include "domain/debt/loan_rules.h"
#include "domain/ledger/ledger_entry.h"
#include "domain/sync/merge/merge_columns.h"
#include "domain/sync/sync_row_keys.h"

#include <QHash>

#include <algorithm>

namespace zm::sync {

namespace consistency {
namespace {

// A single static value, so that column() can return a reference for a missing column.
const Json& nullJson()
{
    static const Json value;
    return value;
}

// The rows of a table in a snapshot "tables" object (an empty list when
// missing or not a list).
const Json& tableRows(const Json& tables, const char* name)
{
    static const Json empty = Json::array();
    if (!tables.is_object())
        return empty;
    const auto it = tables.find(name);
    return it != tables.end() && it->is_array() ? *it : empty;
}

const Json& column(const Json& row, const char* name)
{
    if (!row.is_object())
        return nullJson();
    const auto it = row.find(name);
    return it == row.end() ? nullJson() : *it;
}

// Integers that cannot be converted read as the fallback; a damaged column then shows up as a
// missing parent or a default, not as an exception.
qint64 intValue(const Json& value, qint64 fallback)
{
    try {
        return asInt(value, fallback);
    } catch (const std::exception&) {
        return fallback;
    }
}

qint64 intColumn(const Json& row, const char* name, qint64 fallback) { return intValue(column(row, name), fallback); }

QString textColumn(const Json& row, const char* name)
{
    return asNullableString(column(row, name)).value_or(QString());
}

// Keeps null apart from an empty text, a difference textColumn() drops.
std::optional<QString> nullableTextColumn(const Json& row, const char* name)
{
    return asNullableString(column(row, name));
}

// The parent sets of one snapshot.
struct ParentSets {
    QSet<qint64> books;
    QSet<qint64> assets;
    // Category id to the book it belongs to; when an id occurs twice, the later row's book counts.
    QHash<qint64, qint64> categoryBook;
    QSet<QString> tags;
    QSet<qint64> plans;

    // A parent row without an id is filed under 0, while the child columns read in the tests
    // default to -1, so two missing values do not match each other.
    explicit ParentSets(const Json& tables) : m_tables(tables)
    {
        for (const auto& row : tableRows(tables, "account_book"))
            books.insert(intColumn(row, "id", 0));
        for (const auto& row : tableRows(tables, "asset"))
            assets.insert(intColumn(row, "id", 0));
        for (const auto& row : tableRows(tables, "record_category"))
            categoryBook.insert(intColumn(row, "id", 0), intColumn(row, "account_book_id", 1));
        for (const auto& row : tableRows(tables, "tag"))
            tags.insert(textColumn(row, "tag_id"));
        for (const auto& row : tableRows(tables, "money_save_plan"))
            plans.insert(intColumn(row, "id", 0));
    }

    // False both for an unknown category and for one that belongs to another book.
    bool categoryOfBook(qint64 categoryId, qint64 bookId) const
    {
        const auto it = categoryBook.find(categoryId);
        return it != categoryBook.end() && it.value() == bookId;
    }

    // Whether a record has this id; the set is built on the first question
    // (most ledgers never ask: only savings check-ins name records).
    bool hasRecord(const QString& recordId) const
    {
        // The optional tells "not built yet" from "no records", so an empty record table is not
        // scanned again on each question. The set is filled in a const method without a lock, so
        // one object belongs to one thread.
        if (!m_records) {
            m_records.emplace();
            const Json& rows = tableRows(m_tables, "record");
            m_records->reserve(qsizetype(rows.size()));
            const mcol::ColumnReader id("record_id");
            for (const auto& row : rows)
                m_records->insert(asNullableString(id(row)).value_or(QString()));
        }
        return m_records->contains(recordId);
    }

private:
    // Read again when the record set is built, so the tables must outlive this object.
    const Json& m_tables;
    mutable std::optional<QSet<QString>> m_records;
};

// Violation texts in first-found order, each once.
class Violations {
public:
    // Joins the parts with bars, as in "installment|cat|2|12", or "asset_book|5|2" without a
    // relation. foreignKeyRefusal compares these texts between snapshots and looks for the
    // "asset_book|" prefix, so a changed format must be changed there too.
    void add(const QString& table, const QString& relation, const QStringList& values)
    {
        QString text = table;
        if (!relation.isEmpty())
            text += QLatin1Char('|') + relation;
        for (const auto& value : values)
            text += QLatin1Char('|') + value;
        if (!m_seen.contains(text)) {
            m_seen.insert(text);
            m_list.append(text);
        }
    }
    // Empties the list, so it is called once, after the last add().
    QStringList take() { return std::move(m_list); }

private:
    QSet<QString> m_seen;
    QStringList m_list;
};

QString num(qint64 value) { return QString::number(value); }

// The tests every table with a book, an optional category and accounts
// shares: record_period, installment, record_template.
void checkBookCategoryAssets(const char* table, const Json& row, const ParentSets& parents, Violations& out,
                             const char* categoryColumn,
                             std::initializer_list<std::pair<const char*, const char*>> assets, bool withTags)
{
    const QString name = QLatin1String(table);
    // The book is required: a missing one reads as -1 and is looked up like any other. Category
    // and accounts are optional, and values of 0 or less are skipped.
    const qint64 book = intColumn(row, "book_id", -1);
    if (!parents.books.contains(book))
        out.add(name, QStringLiteral("book"), {num(book)});
    const qint64 category = intColumn(row, categoryColumn, -1);
    // The category has to belong to the row's own book. Category 12 of book 1 used by an
    // installment of book 2 gives "installment|cat|2|12".
    if (category > 0 && !parents.categoryOfBook(category, book))
        out.add(name, QStringLiteral("cat"), {num(book), num(category)});
    // Each account column has its own relation text, so the same missing account in two columns
    // gives two violations.
    for (const auto& [assetColumn, relation] : assets) {
        const qint64 asset = intColumn(row, assetColumn, -1);
        if (asset > 0 && !parents.assets.contains(asset))
            out.add(name, QLatin1String(relation), {num(asset)});
    }
    if (!withTags)
        return;
    QStringList tagIds = _extractTagIdsFromRawField(column(row, "tags")).values();
    // A QSet has no fixed order; sorting makes the order of the violations, and so the one
    // reported first, the same on each run.
    std::sort(tagIds.begin(), tagIds.end());
    for (const auto& tag : tagIds)
        if (!parents.tags.contains(tag))
            out.add(name, QStringLiteral("tag"), {tag});
}

void checkAutoMap(const Json& row, const ParentSets& parents, Violations& out)
{
    // Normalized the same way as autoMapMatchingKey(). Rows with an empty, draft or configuration
    // key are not tested at all.
    const QString key = textColumn(row, "key").trimmed().toUpper();
    if (key.isEmpty() || key == QLatin1String("KEY_DRAFT") || key == QLatin1String("KEY_CONFIG"))
        return;
    const auto info = auto_bill::AutoMapInfo::parse(nullableTextColumn(row, "map_info"));
    const QString table = QStringLiteral("auto_map");
    const auto book = info.bookId();
    const auto category = info.mapCategoryId();
    if (book && !parents.books.contains(*book))
        out.add(table, QStringLiteral("book"), {num(*book)});
    // Without a book the category only has to exist; with one it must belong to that book. The two
    // conditions exclude each other, so a row adds at most one category violation.
    if (category && !book && !parents.categoryBook.contains(*category))
        out.add(table, QStringLiteral("cat"), {num(*category)});
    if (category && book && !parents.categoryOfBook(*category, *book))
        out.add(table, QStringLiteral("cat"), {num(*book), num(*category)});
    if (const auto asset = info.mapAssetId(); asset && !parents.assets.contains(*asset))
        out.add(table, QStringLiteral("asset"), {num(*asset)});
    if (const auto target = info.toAssetId(); target && !parents.assets.contains(*target))
        out.add(table, QStringLiteral("target_asset"), {num(*target)});
}

} // namespace
} // namespace consistency

// Reads both forms of the column: the JSON list ["t1"," t2 "] and the plain text "t1, t2,," each
// give t1 and t2. Blank pieces are dropped and duplicates merge in the set; anything but a string
// gives no ids.
QSet<QString> _extractTagIdsFromRawField(const Json& value)
{
    QSet<QString> ids;
    if (!value.is_string())
        return ids;
    const QString text = jsontext::stringOf(value).trimmed();
    if (text.isEmpty())
        return ids;
    if (text.startsWith(QLatin1Char('['))) {
        const auto parsed = jsontext::tryParse(text);
        if (parsed && parsed->is_array()) {
            for (const auto& element : *parsed) {
                const QString id = element.is_null() ? QString() : asNullableString(element).value_or(QString());
                if (!id.trimmed().isEmpty())
                    ids.insert(id.trimmed());
            }
            // A list that parsed is final even when it is empty, so "[]" gives no ids instead of
            // being split as text.
            return ids;
        }
    }
    // Also reached by text that starts with a bracket but is no JSON list: "[a,b" gives "[a" and
    // "b".
    for (const auto& piece : text.split(QLatin1Char(',')))
        if (!piece.trimmed().isEmpty())
            ids.insert(piece.trimmed());
    return ids;
}

// Walks the child tables in a fixed order against one set of parents. That order decides which
// violation a refusal names, since foreignKeyRefusal reports the first that counts.
QStringList _collectChildForeignKeyViolations(const Json& tables)
{
    using namespace consistency;
    const ParentSets parents(tables);
    Violations out;

    for (const auto& row : tableRows(tables, "asset_book")) {
        const qint64 asset = intColumn(row, "asset_id", -1);
        const qint64 book = intColumn(row, "book_id", -1);
        // Both ends of the link are required, and the pair is reported once even when both are
        // missing.
        if (!parents.assets.contains(asset) || !parents.books.contains(book))
            out.add(QStringLiteral("asset_book"), QString(), {num(asset), num(book)});
    }
    for (const auto& row : tableRows(tables, "budget")) {
        const qint64 book = intColumn(row, "book_id", -1);
        if (!parents.books.contains(book))
            out.add(QStringLiteral("budget"), QStringLiteral("book"), {num(book)});
        const qint64 category = intColumn(row, "record_cat_id", -1);
        // Rows of budget type 0 are not tested for a category; the others are, when they name one
        // above 0.
        if (intColumn(row, "budget_type", 0) != 0 && category > 0 && !parents.categoryOfBook(category, book))
            out.add(QStringLiteral("budget"), QStringLiteral("cat"), {num(book), num(category)});
    }
    for (const auto& row : tableRows(tables, "record_period"))
        checkBookCategoryAssets("record_period", row, parents, out, "cat_id",
                                {{"asset_id", "asset"}, {"asset_id2", "asset2"}}, true);
    for (const auto& row : tableRows(tables, "installment"))
        checkBookCategoryAssets("installment", row, parents, out, "cat_id", {{"asset_id", "asset"}}, true);
    for (const auto& row : tableRows(tables, "money_save_plan")) {
        const QString table = QStringLiteral("money_save_plan");
        const qint64 book = intColumn(row, "book_id", -1);
        // A savings plan may do without a book, unlike a budget: 0 or less is skipped here.
        if (book > 0 && !parents.books.contains(book))
            out.add(table, QStringLiteral("book"), {num(book)});
        for (const auto& [assetColumn, relation] :
             {std::pair{"from_asset_id", "from_asset"}, std::pair{"to_asset_id", "to_asset"}}) {
            const qint64 asset = intColumn(row, assetColumn, -1);
            if (asset > 0 && !parents.assets.contains(asset))
                out.add(table, QLatin1String(relation), {num(asset)});
        }
    }
    for (const auto& row : tableRows(tables, "money_save_plan_record")) {
        const QString table = QStringLiteral("money_save_plan_record");
        const qint64 plan = intColumn(row, "plan_id", -1);
        // The plan is required, so a check-in without one is reported with -1.
        if (!parents.plans.contains(plan))
            out.add(table, QStringLiteral("plan"), {num(plan)});
        for (const auto& [assetColumn, relation] :
             {std::pair{"from_asset_id", "from_asset"}, std::pair{"to_asset_id", "to_asset"}}) {
            const qint64 asset = intColumn(row, assetColumn, -1);
            if (asset > 0 && !parents.assets.contains(asset))
                out.add(table, QLatin1String(relation), {num(asset)});
        }
        const auto record = nullableTextColumn(row, "record_id");
        // A check-in without a record is allowed. The blank test comes before hasRecord(), which
        // may have to build the set of all record ids.
        if (record && !record->trimmed().isEmpty() && !parents.hasRecord(record->trimmed()))
            out.add(table, QStringLiteral("record"), {record->trimmed()});
    }
    for (const auto& row : tableRows(tables, "record_template"))
        checkBookCategoryAssets("record_template", row, parents, out, "record_cat_id",
                                {{"asset_id", "asset"}, {"asset_id2", "asset2"}}, true);
    for (const auto& row : tableRows(tables, "remark")) {
        const qint64 category = intColumn(row, "record_cat_id", -1);
        // A remark is tested without a book, so its category only has to exist in some book.
        if (category >= 1 && !parents.categoryBook.contains(category))
            out.add(QStringLiteral("remark"), QStringLiteral("cat"), {num(category)});
    }
    for (const auto& row : tableRows(tables, "bank_card")) {
        const qint64 asset = intColumn(row, "card_asset_id", -1);
        if (asset >= 1 && !parents.assets.contains(asset))
            out.add(QStringLiteral("bank_card"), QStringLiteral("asset"), {num(asset)});
    }
    for (const auto& row : tableRows(tables, "stat_story")) {
        const qint64 book = intColumn(row, "book_id", -1);
        if (book >= 1 && !parents.books.contains(book))
            out.add(QStringLiteral("stat_story"), QStringLiteral("book"), {num(book)});
    }
    for (const auto& row : tableRows(tables, "auto_map"))
        checkAutoMap(row, parents, out);
    return out.take();
}

// Copies the columns the health rules read into plain rows, table by table, in the order of the
// snapshot. The texts are passed on unparsed, so null and malformed side data reach the rules as
// they are.
health::DataHealthInput healthInputOfTables(const Json& tables, qint64 nowMs)
{
    using namespace consistency;
    health::DataHealthInput in;
    in.nowMs = nowMs;
    for (const auto& row : tableRows(tables, "asset")) {
        health::HealthAssetRow a;
        a.id = intColumn(row, "id", 0);
        a.name = textColumn(row, "name");
        a.type = intColumn(row, "type", 0);
        a.subType = intColumn(row, "sub_type", -1);
        a.status = intColumn(row, "status", 0);
        // Unlike the integer columns, amounts have no fallback for a malformed value: asMinor()
        // throws, which ends the whole check instead of letting it judge a wrong balance.
        a.balanceMinor = asMinor(column(row, "balance_minor"));
        a.initMoneyMinor = asMinor(column(row, "init_money_minor"));
        a.currency = nullableTextColumn(row, "currency");
        a.extraInfo = nullableTextColumn(row, "extra_info");
        a.loanInfo = nullableTextColumn(row, "loan_info");
        a.creditInfo = nullableTextColumn(row, "credit_info");
        a.fixedDepositInfo = nullableTextColumn(row, "fixed_deposit_info");
        in.assets.push_back(std::move(a));
    }
    // The two tables share one list, so each entry carries its table, its id as text and the name
    // of the column the text came from.
    for (const char* table : {"budget", "money_save_plan"})
        for (const auto& row : tableRows(tables, table))
            in.auxJsonRows.push_back({QLatin1String(table), textColumn(row, "id"), QStringLiteral("extra_info"),
                                      nullableTextColumn(row, "extra_info")});
    for (const auto& row : tableRows(tables, "account_book"))
        in.books.push_back({intColumn(row, "id", 0), textColumn(row, "name"), nullableTextColumn(row, "extra_info")});
    for (const auto& row : tableRows(tables, "record_category"))
        in.categories.push_back(
            {intColumn(row, "id", 0), textColumn(row, "name"), nullableTextColumn(row, "extra_info")});
    for (const auto& row : tableRows(tables, "installment")) {
        health::HealthInstallmentRow p;
        p.id = intColumn(row, "id", 0);
        p.name = textColumn(row, "name");
        p.assetId = intColumn(row, "asset_id", -1);
        p.principalMinor = asMinor(column(row, "principal_minor"));
        p.chargeMinor = asMinor(column(row, "charge_minor"));
        // Defaults to 1 and not to 0, so a plan without the column counts as having a single
        // period.
        p.periods = intColumn(row, "periods", 1);
        p.chargeWay = intColumn(row, "charge_way", 0);
        p.calWay = intColumn(row, "cal_way", 0);
        p.remainderIn = intColumn(row, "remainder_in", 0);
        p.startDate = intColumn(row, "start_date", 0);
        p.credited = nullableTextColumn(row, "credited");
        p.exi = nullableTextColumn(row, "exi");
        in.installments.push_back(std::move(p));
    }
    const Json& records = tableRows(tables, "record");
    in.records.reserve(records.size());
    // One reader per column, because each remembers the position where it last found its name.
    // When the rows list their columns in one order, searching by name is needed only for the
    // first row.
    const mcol::ColumnReader recordId("record_id"), type("type"), subType("sub_type"), money("money_minor"),
        discount("discount_minor"), recordTime("record_time"), createDate("create_date"), category("record_cat_id"),
        asset("asset_id"), fromAsset("from_asset_id"), toAsset("to_asset_id"), book("account_book_id"),
        installment("installment"), relInfo("rel_info"), extraInfo("extra_info");
    for (const auto& row : records) {
        health::HealthRecordRow r;
        r.recordId = asNullableString(recordId(row)).value_or(QString());
        r.type = intValue(type(row), 0);
        r.subType = intValue(subType(row), -1);
        r.moneyMinor = asMinor(money(row));
        // A null discount stays absent instead of becoming a discount of 0.
        if (const auto discountMinor = asNullableMinor(discount(row)))
            r.discountMinor = BigInt(*discountMinor);
        r.recordTime = intValue(recordTime(row), 0);
        // A null creation date leaves the field untouched; one that is present but unreadable
        // becomes 0.
        if (const Json& created = createDate(row); !created.is_null())
            r.createDate = intValue(created, 0);
        r.recordCatId = intValue(category(row), -1);
        r.assetId = intValue(asset(row), -1);
        r.fromAssetId = intValue(fromAsset(row), -1);
        r.toAssetId = intValue(toAsset(row), -1);
        r.accountBookId = intValue(book(row), 1);
        r.installment = asNullableString(installment(row));
        r.relInfo = asNullableString(relInfo(row));
        r.extraInfo = asNullableString(extraInfo(row));
        in.records.push_back(std::move(r));
    }
    for (const auto& row : tableRows(tables, "money_save_plan_record"))
        in.savingsPlanRecords.push_back({intColumn(row, "id", 0), intColumn(row, "plan_id", 0),
                                         asMinor(column(row, "record_money_minor")),
                                         nullableTextColumn(row, "record_id")});
    for (const auto& row : tableRows(tables, "money_save_plan"))
        in.savingsPlans.push_back({intColumn(row, "id", 0), textColumn(row, "name"),
                                   asMinor(column(row, "saved_money_minor")), nullableTextColumn(row, "extra_info")});
    const Json& links = tableRows(tables, "tag_record");
    in.tagRecords.reserve(links.size());
    // Fresh readers, since a position remembered from the record table would mean nothing in this
    // one.
    const mcol::ColumnReader linkTag("tag_id"), linkRecord("record_id");
    for (const auto& row : links)
        in.tagRecords.push_back({asNullableString(linkTag(row)).value_or(QString()),
                                 asNullableString(linkRecord(row)).value_or(QString())});
    for (const auto& row : tableRows(tables, "tag"))
        in.tags.push_back({textColumn(row, "tag_id"), textColumn(row, "name"), nullableTextColumn(row, "extra_info")});
    return in;
}

// The time is passed in and not read from the clock, so that healthCheckRefusal judges its three
// snapshots at the same moment. A malformed amount throws from here.
health::DataHealthReport _runHealthCheckOnTables(const Json& tables, const ledger::RateTable& rateTable, qint64 nowMs)
{
    return health::evaluateDataHealth(healthInputOfTables(tables, nowMs), rateTable);
}

// Collects the debt movements that touch the account, puts them in time order and has the
// principal recomputed from them; the answer is that result's over-repaid flag. It is false for an
// unknown id and for accounts of other types.
bool _isDebtAssetOverSettledInTables(qint64 assetId, const Json& tables, const ledger::RateTable& rateTable)
{
    using namespace consistency;
    const Json* account = nullptr;
    for (const auto& row : tableRows(tables, "asset"))
        if (intColumn(row, "id", 0) == assetId) {
            account = &row;
            break;
        }
    if (!account || intColumn(*account, "type", 0) != 4)
        return false;
    // Only these two sub types go on to the recomputation, which receives the sub type as well.
    const qint64 subType = intColumn(*account, "sub_type", -1);
    if (subType != 99 && subType != 100)
        return false;
    // An account without a usable currency is taken to be in the rate table's anchor currency.
    const QString currency =
        ledger::normalizeCurrency(nullableTextColumn(*account, "currency")).value_or(rateTable.anchor());
    const auto loan = debt::LoanInfo::parse(nullableTextColumn(*account, "loan_info"));

    // Pointers into the tables, so sorting moves no rows; they are valid while the tables are
    // unchanged.
    std::vector<const Json*> records;
    for (const auto& row : tableRows(tables, "record")) {
        const qint64 type = intColumn(row, "type", 0);
        if (!ledger::isDebtMovement(ledger::recordTypeOf(type)))
            continue;
        // The account may stand in any of the three columns; a record naming it in more than one
        // is still taken once.
        if (intColumn(row, "from_asset_id", -1) == assetId || intColumn(row, "to_asset_id", -1) == assetId
            || intColumn(row, "asset_id", -1) == assetId)
            records.push_back(&row);
    }
    // The recomputation gets the records in sequence, so the order must not depend on how a merge
    // arranged the rows. Equal times are split by creation date, then by record id: two repayments
    // at 1000 created at 1005 and 1002 are replayed with the latter first.
    std::stable_sort(records.begin(), records.end(), [](const Json* a, const Json* b) {
        const qint64 ta = intColumn(*a, "record_time", 0);
        const qint64 tb = intColumn(*b, "record_time", 0);
        if (ta != tb)
            return ta < tb;
        const qint64 ca = intColumn(*a, "create_date", 0);
        const qint64 cb = intColumn(*b, "create_date", 0);
        if (ca != cb)
            return ca < cb;
        return textColumn(*a, "record_id") < textColumn(*b, "record_id");
    });
    QList<ledger::LedgerEntry> entries;
    for (const Json* row : records) {
        ledger::LedgerEntry entry;
        entry.recordId = textColumn(*row, "record_id");
        entry.type = ledger::recordTypeOf(intColumn(*row, "type", 0));
        entry.moneyMinor = asMinor(column(*row, "money_minor"));
        const auto extra = nullableTextColumn(*row, "extra_info");
        // Blank text leaves the currency unset; text that is present but unreadable is refused
        // with an exception.
        if (!jsontext::isBlank(extra))
            entry.curr = ledger::currencyOfExtraInfo(extra, ledger::BadSideData::refuse);
        entries.append(entry);
    }
    const auto result = debt::recomputeDebtPrincipal(entries, loan, static_cast<int>(intColumn(*account, "status", 0)),
                                                     currency, static_cast<int>(subType), rateTable, false);
    return result.overRepaid;
}

// Names the first violation of the merged tables that counts. One that either side already had is
// tolerated, so old damage does not block syncing for good.
std::optional<QString> foreignKeyRefusal(const Json& mergedTables, const Json& localTables, const Json& remoteTables)
{
    const QStringList merged = _collectChildForeignKeyViolations(mergedTables);
    // The usual case; the two other snapshots are not read then.
    if (merged.isEmpty())
        return std::nullopt;
    const QStringList local = _collectChildForeignKeyViolations(localTables);
    const QStringList remote = _collectChildForeignKeyViolations(remoteTables);
    const QSet<QString> before(local.begin(), local.end());
    const QSet<QString> remoteBefore(remote.begin(), remote.end());
    // If "budget|cat|2|12" also stands in the local list, it passes. An "asset_book|" violation
    // refuses even when both sides have it.
    for (const auto& violation : merged)
        if (violation.startsWith(QLatin1String("asset_book|"))
            || (!before.contains(violation) && !remoteBefore.contains(violation)))
            return QStringLiteral("合并后存在跨表外键冲突：") + violation;
    return std::nullopt;
}

// Stops at the first issue that counts and returns its title. Issues are compared by signature, so
// one counts as old only when a side yields the same signature.
std::optional<QString> healthCheckRefusal(const Json& mergedTables, const Json& localTables, const Json& remoteTables,
                                          const ledger::RateTable& rateTable, qint64 nowMs)
{
    const auto merged = _runHealthCheckOnTables(mergedTables, rateTable, nowMs);
    if (merged.isHealthy())
        return std::nullopt;
    QSet<QString> before;
    // Both sides go into one set: an issue is old if either of them had it. An exception from
    // either check passes through to the caller.
    for (const Json* tables : {&localTables, &remoteTables})
        for (const auto& issue : _runHealthCheckOnTables(*tables, rateTable, nowMs).issues)
            before.insert(issue.signature());
    for (const auto& issue : merged.issues) {
        // Issues of mere information do not refuse a merge, not even new ones.
        if (issue.severity == health::DataHealthSeverity::info)
            continue;
        // An error refuses whether it is old or new; an issue of lesser severity refuses only when
        // neither side had it.
        if (issue.severity == health::DataHealthSeverity::error || !before.contains(issue.signature()))
            return QStringLiteral("合并后数据体检拦截：") + issue.title;
    }
    return std::nullopt;
}

} // namespace zm::sync
