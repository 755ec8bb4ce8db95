/*
 * Turns an agent's filters into conditions on the record table and answers one page of summaries
 * with the total count. Arguments are read first, then names of categories, accounts and tags are
 * resolved to id sets, and a filter that resolves to nothing ends in an empty page. Rows excluded
 * because of hidden accounts are kept apart from the filters, since counting and paging use them
 * differently. Without an amount bound SQLite counts and pages; with one, the candidates are
 * walked in list order and converted here. Parameters are bound by position throughout, so every
 * condition and its values have to be added in the same order. The lookups and the summary writer
 * are also used for the detail of a single record.
 */
#include "data/mcp/mcp_record_query.h"

#include "core/failure.h"
#include "core/money.h"
#include "data/ledger/ledger_queries.h"
#include "data/ledger/ledger_records.h"
#include "data/ledger/record_list_sql.h"
#include "data/mcp/mcp_overview_tools.h"
#include "data/mcp/mcp_write_resolution.h"
#include "data/search/search_queries.h"
#include "domain/ledger/account_codes.h"
#include "domain/ledger/record_extra.h"
#include "domain/ledger/record_types.h"
#include "domain/mcp/mcp_arguments.h"

#include <QRegularExpression>

#include <algorithm>

namespace zm::mcp {

namespace {

// Left out of queries that give no type; a type that is given is compared as it stands.
constexpr qint64 kReimbursementReceiptType = 15;

// A type the ledger does not know comes out as its number in text, so an odd row can still be
// listed.
QString typeName(qint64 type)
{
    if (!ledger::isKnownRecordType(ledger::recordTypeOf(type)))
        return QString::number(type);
    return ledger::recordTypeLabel(ledger::RecordType(type));
}

// The id and name of one of a record's accounts (null for none or hidden).
void putAccount(Json& out, const char* idKey, const char* nameKey, qint64 id, const McpAssetMap& assets)
{
    // An id without an account row keeps the id beside a null name; only -1 and a hidden account
    // give null for both.
    const auto it = id == -1 ? assets.constEnd() : assets.constFind(id);
    const bool hidden = it != assets.constEnd() && it->status == ledger::kAccountHidden;
    out[idKey] = id == -1 || hidden ? Json(nullptr) : Json(id);
    out[nameKey] = it == assets.constEnd() || hidden ? Json(nullptr) : Json(jsontext::toStd(it->name));
}

// A snapshot that fails its own validity test counts as none, so callers fall back to the
// account's currency and the plain amount. A failure to parse the column is not caught here.
std::optional<ledger::CurrencySnapshot> validSnapshot(const db::LedgerRecord& record)
{
    std::optional<ledger::CurrencySnapshot> snapshot = ledger::RecordExtra::parse(record.extraInfo).currency();
    if (snapshot && !snapshot->isValid())
        return std::nullopt;
    return snapshot;
}

QString orPrimary(const std::optional<QString>& code, const QString& primary) { return code.value_or(primary); }

// ---- the query's conditions --------------------------------------------------------------------

struct Conditions {
    // The two lists grow in step: the placeholders of the joined parts, read from left to right,
    // must meet their values in the same order.
    QStringList parts;
    db::SqlArgs args;

    // The number of values must equal the number of placeholders in `sql`, else every later
    // condition is bound to the wrong value.
    void add(const QString& sql, std::initializer_list<db::SqlValue> values)
    {
        parts << sql;
        for (const db::SqlValue& value : values)
            args.push_back(value);
    }
    // Needs at least one part, as a bare WHERE is no valid SQL. mcpQueryRecords meets this by
    // always adding a condition on the type.
    QString where() const { return QStringLiteral("WHERE ") + parts.join(QStringLiteral(" AND ")); }
};

// The whole id set travels as one JSON text in one parameter, so neither the SQL nor the number of
// bound values grows with the set.
const QString kInIds = QStringLiteral("IN (SELECT value FROM json_each(?))");

// arg() fills all three places, so the text has three placeholders and the caller must bind the
// same list three times.
QString threeAccountCondition()
{
    return QStringLiteral("(asset_id %1 OR from_asset_id %1 OR to_asset_id %1)").arg(kInIds);
}

// EXISTS rather than a join, so a record carrying two of the tags is still returned and counted
// once. The outer table must go by the name `record`. Takes one parameter.
QString tagCondition()
{
    return QStringLiteral("EXISTS (SELECT 1 FROM tag_record tr WHERE tr.record_id = record.record_id AND tr.tag_id %1)")
        .arg(kInIds);
}

// A set has no fixed order; sorting makes the same ids give the same parameter text.
QList<qint64> sortedIds(const QSet<qint64>& ids)
{
    QList<qint64> out(ids.begin(), ids.end());
    std::sort(out.begin(), out.end());
    return out;
}

QStringList sortedTexts(const QSet<QString>& ids)
{
    QStringList out(ids.begin(), ids.end());
    std::sort(out.begin(), out.end());
    return out;
}

// Carries the same keys as a full answer, so a filter that names nothing reads as "no records" and
// not as an error.
Json emptyPage(qint64 limit, qint64 offset)
{
    Json out = Json::object();
    out["total_count"] = 0;
    out["limit"] = limit;
    out["offset"] = offset;
    out["has_more"] = false;
    out["records"] = Json::array();
    return out;
}

// The query's arguments as read, in their order.
struct QueryArguments {
    std::optional<qint64> bookId; // none: every book
    std::optional<qint64> startMs;
    // Both time bounds are inclusive milliseconds.
    std::optional<qint64> endMs;
    std::optional<int> type;
    // Compared with absolute amounts in the base currency, not with the record's own signed
    // amount.
    std::optional<qint64> minMinor;
    std::optional<qint64> maxMinor;
    qint64 limit = 50;
    qint64 offset = 0;
    std::optional<QString> category;
    std::optional<QString> asset;
    std::optional<QString> tag;
    QString keyword; // lower-cased
};

// Throws at the first argument that fails, so the order of the steps decides which message an
// agent sees when several are wrong.
QueryArguments readArguments(db::Connection& c, const Json& arguments, const std::vector<db::AccountBook>& books,
                             qint64 nowMs)
{
    QueryArguments out;
    const bool allBooks =
        mcpOptBool(mcpArgumentOf(arguments, "all_books"), QStringLiteral("all_books")).value_or(false);
    const std::optional<QString> book = mcpOptRefStr(mcpArgumentOf(arguments, "book"), QStringLiteral("book"));
    // A named book wins over all_books. With neither given, the current book applies, so the id
    // stays empty only for all_books without a book.
    if (!allBooks || book) {
        QList<McpBookRef> refs;
        for (const db::AccountBook& row : books)
            refs.push_back({row.id, row.name});
        out.bookId = resolveMcpBook(refs, ledger::currentBookId(c), book).id;
    }
    out.startMs =
        parseMcpFilterDateBound(mcpArgumentOf(arguments, "start_date"), QStringLiteral("start_date"), false, nowMs);
    out.endMs = parseMcpFilterDateBound(mcpArgumentOf(arguments, "end_date"), QStringLiteral("end_date"), true, nowMs);
    // Equal bounds are allowed and select a single instant, or a single day when both are plain
    // dates.
    if (out.startMs && out.endMs && *out.endMs < *out.startMs)
        throwValidation(QStringLiteral("结束日期不能早于起始日期"));
    out.type = mcpParseQueryRecordType(mcpArgumentOf(arguments, "type"));
    out.minMinor = parseMcpOptionalMoneyMinor(mcpArgumentOf(arguments, "min_amount"), QStringLiteral("min_amount"));
    out.maxMinor = parseMcpOptionalMoneyMinor(mcpArgumentOf(arguments, "max_amount"), QStringLiteral("max_amount"));
    if (out.minMinor && out.maxMinor && *out.minMinor > *out.maxMinor)
        throwValidation(QStringLiteral("最小金额不能大于最大金额"));
    if (const std::optional<qint64> limit = mcpOptInt(mcpArgumentOf(arguments, "limit"), QStringLiteral("limit"))) {
        if (*limit <= 0)
            throwValidation(QStringLiteral("分页条数 limit 必须大于 0"));
        // A larger limit is lowered without an error: 500 is served as 200, and the answer reports
        // 200 as its limit.
        out.limit = std::min<qint64>(*limit, 200);
    }
    out.offset = mcpOptInt(mcpArgumentOf(arguments, "offset"), QStringLiteral("offset")).value_or(0);
    if (out.offset < 0)
        throwValidation(QStringLiteral("分页偏移量 offset 不能为负数"));
    out.category = mcpOptRefStr(mcpArgumentOf(arguments, "category"), QStringLiteral("category"));
    out.asset = mcpOptRefStr(mcpArgumentOf(arguments, "asset"), QStringLiteral("asset"));
    out.tag = mcpOptRefStr(mcpArgumentOf(arguments, "tag"), QStringLiteral("tag"));
    // Lower-cased once here because it is compared with lower-cased remarks and names. An absent
    // keyword becomes an empty text, which adds no condition.
    out.keyword = mcpOptTextStr(mcpArgumentOf(arguments, "keyword"), QStringLiteral("keyword"), false, 200)
                      .value_or(QString())
                      .toLower();
    return out;
}

// The accounts an account reference names among `candidates`: by id only
// for an integer, else by trimmed case-insensitive name.
QSet<qint64> matchAccounts(const std::vector<db::Asset>& candidates, const QString& reference)
{
    QSet<qint64> out;
    const QString trimmed = reference.trimmed();
    bool isId = false;
    const qint64 id = trimmed.toLongLong(&isId);
    for (const db::Asset& asset : candidates) {
        // Names need not be unique, so all accounts of that name are taken. A name made of digits
        // only is read as an id and is not tried as a name.
        if (isId ? asset.id == id : asset.name.trimmed().toLower() == trimmed.toLower())
            out.insert(asset.id);
    }
    return out;
}

// The tags a tag reference selects: the tag of that id unless hidden, else
// the visible tags of that name; a group adds its visible children.
QSet<QString> matchTags(const std::vector<db::Tag>& tags, const QString& reference)
{
    std::vector<const db::Tag*> taken;
    bool idMatched = false;
    for (const db::Tag& tag : tags) {
        if (tag.tagId == reference) {
            // Set for a hidden tag as well, so that its id does not go on to the name search; the
            // result is then empty, just as for an unknown tag.
            idMatched = true;
            if (!tag.hidden)
                taken.push_back(&tag);
        }
    }
    if (!idMatched) {
        const QString lowered = reference.toLower();
        for (const db::Tag& tag : tags) {
            if (!tag.hidden && tag.name.trimmed().toLower() == lowered)
                taken.push_back(&tag);
        }
    }
    QSet<QString> out;
    for (const db::Tag* tag : taken) {
        // The set absorbs repeats, as when a group and its own child share the searched name.
        out.insert(tag->tagId);
        if (tag->parent != 1)
            continue;
        // Only direct children are added; a child is not searched for children of its own.
        for (const db::Tag& child : tags) {
            if (!child.hidden && child.parentTagId && *child.parentTagId == tag->tagId)
                out.insert(child.tagId);
        }
    }
    return out;
}

// The keyword's alternatives: remarks, category paths, account names and
// tag names holding it.
void addKeywordCondition(Conditions& where, const QString& keyword, const McpRecordLookups& lookups,
                         const std::vector<db::RecordCategory>& categories, const std::vector<db::Asset>& visible,
                         const std::vector<db::Tag>& tags)
{
    // The remark test is always there, so the list is never empty. The keyword must not be empty,
    // since it would then match every remark. ESCAPE has to name the character escapeSqlLike uses.
    QStringList alternatives{QStringLiteral("LOWER(remark) LIKE ? ESCAPE '\\'")};
    db::SqlArgs args{QStringLiteral("%") + search::escapeSqlLike(keyword) + QStringLiteral("%")};
    // The path label is searched, so a keyword found in a parent's name also selects its children:
    // "food" matches "Food>Lunch". Categories of all books are tried, which does no harm because
    // the book condition still holds.
    QList<qint64> categoryIds;
    for (const db::RecordCategory& category : categories) {
        if (mcpCategoryPathLabel(category.id, lookups.categories).toLower().contains(keyword))
            categoryIds << category.id;
    }
    if (!categoryIds.isEmpty()) {
        alternatives << QStringLiteral("record_cat_id ") + kInIds;
        args.push_back(mcpIdArrayParam(categoryIds));
    }
    // Only visible accounts are searched, so a keyword cannot find records through the name of a
    // hidden one.
    QList<qint64> assetIds;
    for (const db::Asset& asset : visible) {
        if (asset.name.toLower().contains(keyword))
            assetIds << asset.id;
    }
    if (!assetIds.isEmpty()) {
        alternatives << threeAccountCondition();
        const QString list = mcpIdArrayParam(assetIds);
        for (int round = 0; round < 3; ++round)
            args.push_back(list);
    }
    QStringList tagIds;
    for (const db::Tag& tag : tags) {
        if (!tag.hidden && tag.name.toLower().contains(keyword))
            tagIds << tag.tagId;
    }
    // Like the lists above, an empty one adds neither an alternative nor a value, which keeps both
    // sides in step.
    if (!tagIds.isEmpty()) {
        alternatives << tagCondition();
        args.push_back(mcpIdArrayParam(tagIds));
    }
    where.parts << u'(' + alternatives.join(QStringLiteral(" OR ")) + u')';
    // The alternatives went in as one parenthesized part, so the ANDs around it do not split the
    // ORs; their values follow here in the order in which the alternatives were added.
    for (db::SqlValue& value : args)
        where.args.push_back(std::move(value));
}

// How many records pass `filterSql` and are not among the excluded rows
// (`excludedList`, row ids, each once): all that pass, less the excluded
// that pass, each looked up by its row id, so that no row of the whole
// ledger is probed against the excluded set. No list: nothing excluded.
qint64 countWithout(db::Connection& c, const QString& filterSql, const db::SqlArgs& filterArgs,
                    const QString& excludedList)
{
    qint64 passing = 0;
    c.forEachRow(QStringLiteral("SELECT COUNT(*) FROM record ") + filterSql, filterArgs,
                 [&passing](const db::RowCursor& row) { passing = row.integer(0); });
    if (excludedList.isEmpty() || passing == 0)
        return passing;
    // The list's placeholder stands in the FROM clause, ahead of those of the filter, so its value
    // goes first.
    db::SqlArgs args{excludedList};
    args.insert(args.end(), filterArgs.begin(), filterArgs.end());
    qint64 dropped = 0;
    // CROSS JOIN keeps the excluded rows as the outer loop; the list is a
    // subquery so that only its row ids join the filter's names.
    c.forEachRow(QStringLiteral("SELECT COUNT(*) FROM (SELECT value AS rid FROM json_each(?)) AS excluded CROSS JOIN "
                                "record ON record.rowid = excluded.rid ")
                     + filterSql,
                 args, [&dropped](const db::RowCursor& row) { dropped = row.integer(0); });
    // With 100 records passing the filter and 7 excluded rows of which 3 pass it, 97 remain. A row
    // id listed twice would be subtracted twice.
    return passing - dropped;
}

// The record columns the amount bound and the masking read, in the order
// readFilterColumns takes them after the row id.
const QString kFilterColumns =
    QStringLiteral("record_id, type, sub_type, money_minor, asset_id, from_asset_id, to_asset_id, extra_info");

// Reads the filter columns of `row` (after its row id) into `out`, decoded
// as a whole row's are; the other fields keep what they hold.
void readFilterColumns(const db::RowCursor& row, db::LedgerRecord& out)
{
    const db::TableInfo& info = db::LedgerRecord::tableInfo();
    // Column 0 is the row id. The reads below go by position and must follow the order of
    // kFilterColumns; a column added to one needs its place in the other.
    int position = 1;
    db::detail::readField(row, position++, out.recordId, info, db::RecordsTable::k_recordId);
    db::detail::readField(row, position++, out.type, info, db::RecordsTable::k_type);
    db::detail::readField(row, position++, out.subType, info, db::RecordsTable::k_subType);
    db::detail::readField(row, position++, out.moneyMinor, info, db::RecordsTable::k_moneyMinor);
    db::detail::readField(row, position++, out.assetId, info, db::RecordsTable::k_assetId);
    db::detail::readField(row, position++, out.fromAssetId, info, db::RecordsTable::k_fromAssetId);
    db::detail::readField(row, position++, out.toAssetId, info, db::RecordsTable::k_toAssetId);
    db::detail::readField(row, position++, out.extraInfo, info, db::RecordsTable::k_extraInfo);
}

// The row ids of the records `ids` names.
QList<qint64> linkedRowIds(db::Connection& c, const QSet<QString>& ids)
{
    // An id without a record simply yields no row, so the result may be shorter than the set.
    QList<qint64> out;
    if (ids.isEmpty())
        return out;
    c.forEachRow(QStringLiteral("SELECT rowid FROM record WHERE record_id ") + kInIds,
                 {mcpIdArrayParam(QStringList(ids.begin(), ids.end()))},
                 [&out](const db::RowCursor& row) { out << row.integer(0); });
    return out;
}

// The page's tag ids per record, hidden tags left out.
QHash<QString, QStringList> pageTags(db::Connection& c, const std::vector<db::LedgerRecord>& page,
                                     const QHash<QString, db::Tag>& tags)
{
    // One query serves the whole page instead of one for each record. A record without visible
    // tags gets no entry, so readers need a default.
    QHash<QString, QStringList> out;
    if (page.empty())
        return out;
    QStringList ids;
    for (const db::LedgerRecord& record : page)
        ids << record.recordId;
    c.forEachRow(QStringLiteral("SELECT record_id, tag_id FROM tag_record WHERE record_id ") + kInIds,
                 {mcpIdArrayParam(ids)}, [&](const db::RowCursor& row) {
                     const QString tagId = row.text(1);
                     const auto tag = tags.constFind(tagId);
                     // An id missing from the tag table is kept; the summary then shows the id in
                     // place of a name.
                     if (tag == tags.constEnd() || !tag->hidden)
                         out[row.text(0)] << tagId;
                 });
    return out;
}

} // namespace

// Gives text such as "[3,7]" for kInIds. An empty list gives "[]", which matches nothing under IN
// and excludes nothing under NOT IN.
QString mcpIdArrayParam(const QList<qint64>& ids)
{
    Json array = Json::array();
    for (const qint64 id : ids)
        array.push_back(id);
    return jsontext::dump(array);
}

// Built through the JSON writer, not by joining, so an id holding a quote or a backslash stays one
// element.
QString mcpIdArrayParam(const QStringList& ids)
{
    Json array = Json::array();
    for (const QString& id : ids)
        array.push_back(jsontext::toStd(id));
    return jsontext::dump(array);
}

// Reads four whole tables, so it is meant to be called once per request and passed on. Hidden
// accounts and hidden tags are included; leaving them out is up to the code that uses the maps.
McpRecordLookups loadMcpRecordLookups(db::Connection& c)
{
    McpRecordLookups out;
    for (db::AccountBook& book : c.selectRows(db::AccountBooksTable(), QStringLiteral("ORDER BY sort ASC, id ASC")))
        out.books.insert(book.id, std::move(book));
    for (db::RecordCategory& category : c.selectRows(db::RecordCategoriesTable()))
        out.categories.insert(category.id, std::move(category));
    out.assets = mcpAssetMap(c.selectRows(db::AssetsTable(), QStringLiteral("ORDER BY sort ASC, id ASC")));
    for (db::Tag& tag : c.selectRows(db::TagsTable()))
        out.tags.insert(tag.tagId, std::move(tag));
    return out;
}

// Goes up one level only: a child gives "Parent>Child", a top category or one whose parent is gone
// gives its own name, and an unknown id gives an empty text.
QString mcpCategoryPathLabel(qint64 categoryId, const QHash<qint64, db::RecordCategory>& categories)
{
    const auto it = categories.constFind(categoryId);
    if (it == categories.constEnd())
        return QString();
    if (it->parentCatId == -1)
        return it->name;
    const auto parent = categories.constFind(it->parentCatId);
    if (parent == categories.constEnd())
        return it->name;
    return parent->name + u'>' + it->name;
}

// The caller decides on masking and filters the tags; nothing is checked again here. Under masking
// the amount keys stay, with null or "***" as values, so readers can rely on them.
Json serializeMcpRecordSummary(const db::LedgerRecord& record, const McpRecordLookups& lookups, bool masked,
                               const QStringList& tagIds)
{
    const QString primary = resolveMcpRecordPrimaryCurrency(record, lookups.assets);
    const std::optional<ledger::CurrencySnapshot> snapshot = validSnapshot(record);
    // A discount of zero is treated like none.
    const bool hasDiscount = record.discountMinor && !record.discountMinor->is_zero();
    Json out = Json::object();
    out["record_id"] = jsontext::toStd(record.recordId);
    out["book_id"] = record.accountBookId;
    const auto book = lookups.books.constFind(record.accountBookId);
    out["book_name"] = book == lookups.books.constEnd() ? Json(nullptr) : Json(jsontext::toStd(book->name));
    out["type"] = record.type;
    out["type_name"] = jsontext::toStd(typeName(record.type));
    if (masked)
        out["money_hidden"] = true;
    if (masked) {
        out["money_minor"] = nullptr;
        out["decimal"] = "***";
        out["money_decimal"] = "***";
    } else {
        const QString decimal = Money::minor(record.moneyMinor, primary).decimal();
        out["money_minor"] = record.moneyMinor.str();
        out["decimal"] = jsontext::toStd(decimal);
        out["money_decimal"] = jsontext::toStd(decimal);
    }
    // On a transfer or repayment the discount is in the record's primary currency. On other types
    // it is in the currency the bill was made out in, if the snapshot has a usable code for it.
    const QString discountCurrency = ledger::recordTypeOf(record.type) == ledger::RecordType::transfer
            || ledger::recordTypeOf(record.type) == ledger::RecordType::repayment
        ? primary
        : orPrimary(snapshot ? ledger::normalizeCurrency(snapshot->sourceCurrency) : std::nullopt, primary);
    // discount_minor is null both for a masked discount and for none; discount_decimal tells the
    // two apart with "***" against null.
    out["discount_minor"] = masked || !hasDiscount ? Json(nullptr) : Json(record.discountMinor->str());
    if (!hasDiscount)
        out["discount_decimal"] = nullptr;
    else if (masked)
        out["discount_decimal"] = "***";
    else
        out["discount_decimal"] = jsontext::toStd(Money::minor(*record.discountMinor, discountCurrency).decimal());
    if (hasDiscount && discountCurrency != primary)
        out["discount_currency"] = jsontext::toStd(discountCurrency);
    out["currency"] = jsontext::toStd(primary);
    if (ledger::recordTypeOf(record.type) == ledger::RecordType::transfer) {
        // The receiving currency is taken from the snapshot, else from the receiving account, else
        // it is the primary one.
        std::optional<QString> target = snapshot ? ledger::normalizeCurrency(snapshot->accountCurrency) : std::nullopt;
        if (!target) {
            const auto to =
                record.toAssetId == -1 ? lookups.assets.constEnd() : lookups.assets.constFind(record.toAssetId);
            if (to != lookups.assets.constEnd())
                target = ledger::normalizeCurrency(to->currency);
        }
        const QString targetCurrency = target.value_or(primary);
        // The snapshot's own amount wins, as it is already in the receiving currency. Without it a
        // positive discount is added to what was sent: 10000 with a discount of 500 arrives as
        // 10500.
        BigInt targetMinor = record.moneyMinor;
        if (snapshot && snapshot->accountMinor)
            targetMinor = *snapshot->accountMinor;
        else if (record.discountMinor && *record.discountMinor > 0)
            targetMinor += *record.discountMinor;
        // The target keys appear only when they say something new; 10000 sent and 10000 received
        // in one currency leaves them out.
        if (targetCurrency != primary || targetMinor != record.moneyMinor) {
            out["target_currency"] = jsontext::toStd(targetCurrency);
            out["target_money_minor"] = masked ? Json(nullptr) : Json(targetMinor.str());
            out["target_money_decimal"] =
                masked ? Json("***") : Json(jsontext::toStd(Money::minor(targetMinor, targetCurrency).decimal()));
        }
    }
    // -1 gives null for both keys, whereas the id of a category that no longer exists stays, with
    // an empty name.
    out["category_id"] = record.recordCatId == -1 ? Json(nullptr) : Json(record.recordCatId);
    out["category_name"] = record.recordCatId == -1
        ? Json(nullptr)
        : Json(jsontext::toStd(mcpCategoryPathLabel(record.recordCatId, lookups.categories)));
    putAccount(out, "asset_id", "asset_name", record.assetId, lookups.assets);
    putAccount(out, "from_asset_id", "from_asset_name", record.fromAssetId, lookups.assets);
    putAccount(out, "to_asset_id", "to_asset_name", record.toAssetId, lookups.assets);
    out["record_time_ms"] = record.recordTime;
    out["record_time"] = jsontext::toStd(mcpFormatEpochMs(record.recordTime));
    out["remark"] = jsontext::toStd(record.remark);
    out["exclude_budget"] = record.excludeBudget;
    out["exclude_ex_in"] = record.excludeExIn;
    Json tags = Json::array();
    for (const QString& id : tagIds) {
        // A tag without a row is shown with its id as the name.
        const auto tag = lookups.tags.constFind(id);
        tags.push_back(Json::object({{"tag_id", jsontext::toStd(id)},
                                     {"name", jsontext::toStd(tag == lookups.tags.constEnd() ? id : tag->name)}}));
    }
    out["tags"] = std::move(tags);
    return out;
}

// Tries the forms from the plainest on: null, integer, digits in a string, a plain date, then
// whatever mcpParseTimestampOrNow accepts. No value and blank text both mean no bound.
std::optional<qint64> parseMcpFilterDateBound(const Json& value, const QString& name, bool endOfDay, qint64 nowMs)
{
    if (value.is_null())
        return std::nullopt;
    if (value.is_number_integer())
        return mcpParseTimestampOrNow(value, name, nowMs);
    if (!value.is_string())
        throwValidation(QStringLiteral("日期参数 ") + name + QStringLiteral(" 格式无效"));
    const QString trimmed = validateMcpSafeText(jsontext::stringOf(value), name, true, false, 64);
    if (trimmed.isEmpty())
        return std::nullopt;
    static const QRegularExpression digits(QStringLiteral("^-?\\d+$"));
    // Tested before the date pattern so that a timestamp sent as a string acts like the number.
    // One too long for 64 bits is refused here instead of passing on the 0 that toLongLong
    // returns.
    if (digits.match(trimmed).hasMatch()) {
        bool ok = false;
        const qint64 integer = trimmed.toLongLong(&ok);
        if (!ok)
            throwValidation(QStringLiteral("日期参数 ") + name + QStringLiteral(" 超出有效范围"));
        return mcpParseTimestampOrNow(Json(integer), name, nowMs);
    }
    static const QRegularExpression date(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    if (const QRegularExpressionMatch m = date.match(trimmed); m.hasMatch()) {
        const int year = m.captured(1).toInt();
        const int month = m.captured(2).toInt();
        const int day = m.captured(3).toInt();
        // `endOfDay` matters only for plain dates. An end of 2024-3-5 becomes 23:59:59.999 local
        // time on that day, so a record made at 18:00 is still within the bound.
        const QDateTime local = endOfDay ? buildStrictLocalDateTime(year, month, day, 23, 59, 59, 999, trimmed)
                                         : buildStrictLocalDateTime(year, month, day, 0, 0, 0, 0, trimmed);
        return local.toMSecsSinceEpoch();
    }
    return mcpParseTimestampOrNow(Json(jsontext::toStd(trimmed)), name, nowMs);
}

// No result means no bound, which differs from 0: a maximum of 0 still filters.
std::optional<qint64> parseMcpOptionalMoneyMinor(const Json& value, const QString& name)
{
    const std::optional<QString> input = mcpOptMoneyInputStr(value, name);
    if (!input)
        return std::nullopt;
    return mcpParseStrictMoney(Json(jsontext::toStd(*input)), name);
}

// Three readings are tried in turn, as id, as parent and child, as plain name, and the first that
// finds something is the answer. Choosing a top category also brings its children, since records
// may be booked on either level.
QSet<qint64> matchMcpCategoryIdsAcrossScope(const std::vector<db::RecordCategory>& categories, const QString& reference)
{
    QSet<qint64> out;
    const QString trimmed = reference.trimmed();
    if (trimmed.isEmpty())
        return out;
    bool isId = false;
    const qint64 id = trimmed.toLongLong(&isId);
    if (isId) {
        for (const db::RecordCategory& category : categories) {
            if (category.id != id)
                continue;
            out.insert(category.id);
            // A child is taken alone; a top category goes on to collect its children.
            if (category.parentCatId != -1)
                continue;
            for (const db::RecordCategory& child : categories) {
                if (child.parentCatId == id)
                    out.insert(child.id);
            }
        }
        // A number that is no category's id goes on to the name search, so a category named "2024"
        // can still be found.
        if (!out.isEmpty())
            return out;
    }
    // The first group is lazy, so the split falls at the first separator with text on both sides:
    // "A-B-C" is read as parent "A" and child "B-C".
    static const QRegularExpression path(QStringLiteral("^(.+?)\\s*[>/／\\-]\\s*(.+)$"));
    if (const QRegularExpressionMatch m = path.match(trimmed); m.hasMatch()) {
        const QString parentName = m.captured(1).trimmed().toLower();
        const QString childName = m.captured(2).trimmed().toLower();
        // Over several books more than one top category can have the name; children of each of
        // them are accepted.
        QSet<qint64> parents;
        for (const db::RecordCategory& category : categories) {
            if (category.parentCatId == -1 && category.name.trimmed().toLower() == parentName)
                parents.insert(category.id);
        }
        for (const db::RecordCategory& category : categories) {
            if (parents.contains(category.parentCatId) && category.name.trimmed().toLower() == childName)
                out.insert(category.id);
        }
        // A name that merely contains a separator, such as a hyphen, usually finds no such pair
        // and is then looked up whole below.
        if (!out.isEmpty())
            return out;
    }
    const QString lowered = trimmed.toLower();
    QSet<qint64> tops;
    for (const db::RecordCategory& category : categories) {
        if (category.name.trimmed().toLower() != lowered)
            continue;
        out.insert(category.id);
        // Only matches on the top level bring children along; a child that shares the name is
        // added by itself.
        if (category.parentCatId == -1)
            tops.insert(category.id);
    }
    for (const db::RecordCategory& category : categories) {
        if (tops.contains(category.parentCatId))
            out.insert(category.id);
    }
    return out;
}

// The sign is dropped so that a bound works alike for negative and positive amounts: -2500 is
// compared as 2500.
BigInt mcpBaseAbsMinorForFilter(const db::LedgerRecord& record, const McpAssetMap& assets,
                                const ledger::RateTable& rates)
{
    // A stored base amount is used before any rate, so the result does not move with today's
    // rates.
    if (const std::optional<ledger::CurrencySnapshot> snapshot = validSnapshot(record); snapshot && snapshot->baseMinor)
        return absOf(*snapshot->baseMinor);
    const QString primary = resolveMcpRecordPrimaryCurrency(record, assets);
    const BigInt amount = absOf(record.moneyMinor);
    // Without a valid rate the amount is compared unconverted, in minor units of its own currency.
    if (primary != QLatin1String("CNY") && rates.hasValidPositiveRate(primary))
        return rates.convert(amount, primary, QStringLiteral("CNY"));
    return amount;
}

// Filters are joined by AND. Privacy enters twice: hidden accounts remove records altogether,
// while masked amounts leave them in the list with the amounts withheld, except under an amount
// bound.
Json mcpQueryRecords(db::Connection& c, const Json& arguments, qint64 nowMs)
{
    const std::vector<db::AccountBook> books =
        c.selectRows(db::AccountBooksTable(), QStringLiteral("ORDER BY sort ASC, id ASC"));
    const QueryArguments query = readArguments(c, arguments, books, nowMs);

    const McpRecordLookups lookups = loadMcpRecordLookups(c);
    const std::vector<db::Asset> allAssets =
        c.selectRows(db::AssetsTable(), QStringLiteral("ORDER BY sort ASC, id ASC"));
    // Splitting the accounts once lets every name search below work on the visible ones alone.
    QList<qint64> hiddenIds;
    std::vector<db::Asset> visible;
    for (const db::Asset& asset : allAssets) {
        if (asset.status == ledger::kAccountHidden)
            hiddenIds << asset.id;
        else
            visible.push_back(asset);
    }
    std::sort(hiddenIds.begin(), hiddenIds.end());
    const McpPrivacySettings privacy = loadMcpPrivacySettings(c);
    const std::vector<db::Tag> tags = c.selectRows(db::TagsTable());
    // A category filter looks only at the chosen book's categories, the keyword at all of them.
    std::vector<db::RecordCategory> scopeCategories;
    std::vector<db::RecordCategory> allCategories;
    for (const db::RecordCategory& category :
         c.selectRows(db::RecordCategoriesTable(), QStringLiteral("ORDER BY sort ASC, id ASC"))) {
        allCategories.push_back(category);
        if (!query.bookId || category.accountBookId == *query.bookId)
            scopeCategories.push_back(category);
    }

    // What hidden accounts exclude: their records and the records linked to
    // them (the list names only those not on a hidden account themselves).
    // Both go by row id: one test of an integer per row costs a fraction of
    // tests of three accounts and a text id.
    Conditions exclusion;
    // Stays empty when no account is hidden, which countWithout takes as nothing to subtract.
    QString excludedList;
    if (!hiddenIds.isEmpty()) {
        QList<qint64> excludedRows;
        const QSet<QString> linked = collectMcpLinkedRecordIdsForAssets(c, hiddenIds, false, &excludedRows);
        excludedRows << linkedRowIds(c, linked);
        // Sorted and made unique because the touching and the linked rows may overlap, and
        // countWithout subtracts once per entry.
        std::sort(excludedRows.begin(), excludedRows.end());
        excludedRows.erase(std::unique(excludedRows.begin(), excludedRows.end()), excludedRows.end());
        excludedList = mcpIdArrayParam(excludedRows);
        exclusion.add(QStringLiteral("rowid NOT ") + kInIds, {excludedList});
    }
    Conditions where;
    if (query.bookId)
        where.add(QStringLiteral("account_book_id = ?"), {*query.bookId});
    if (query.startMs)
        where.add(QStringLiteral("record_time >= ?"), {*query.startMs});
    if (query.endMs)
        where.add(QStringLiteral("record_time <= ?"), {*query.endMs});
    if (query.type)
        where.add(QStringLiteral("type = ?"), {qint64(*query.type)});
    else
        where.add(QStringLiteral("type != ?"), {kReimbursementReceiptType});
    // Resolved within the scope, so a name that exists only in another book gives an empty page.
    if (query.category) {
        const QSet<qint64> ids = matchMcpCategoryIdsAcrossScope(scopeCategories, *query.category);
        if (ids.isEmpty())
            return emptyPage(query.limit, query.offset);
        where.add(QStringLiteral("record_cat_id ") + kInIds, {mcpIdArrayParam(sortedIds(ids))});
    }
    // Hidden accounts are not among the candidates, so naming one gives the same empty page as
    // naming an account that does not exist.
    if (query.asset) {
        const std::vector<db::Asset> candidates =
            query.bookId ? ledger::bookAssetsOf(visible, c.selectRows(db::AssetBooksTable()), *query.bookId) : visible;
        const QSet<qint64> ids = matchAccounts(candidates, *query.asset);
        if (ids.isEmpty())
            return emptyPage(query.limit, query.offset);
        const QString list = mcpIdArrayParam(sortedIds(ids));
        where.add(threeAccountCondition(), {list, list, list});
    }
    if (query.tag) {
        const QSet<QString> ids = matchTags(tags, *query.tag);
        if (ids.isEmpty())
            return emptyPage(query.limit, query.offset);
        where.add(tagCondition(), {mcpIdArrayParam(sortedTexts(ids))});
    }
    // Added last because it brings a varying number of values.
    if (!query.keyword.isEmpty())
        addKeywordCondition(where, query.keyword, lookups, allCategories, visible, tags);

    const QSet<QString> maskedLinked = mcpMaskedLinkedRecordIds(c, privacy);
    // Copied before the exclusion is put in front, as countWithout needs the filter alone. The
    // exclusion's parts and values must then both go to the front, or the bindings shift.
    const QString filterSql = where.where();
    const db::SqlArgs filterArgs = where.args;
    where.parts = exclusion.parts + where.parts;
    where.args.insert(where.args.begin(), exclusion.args.begin(), exclusion.args.end());
    const QString whereSql = where.where();
    qint64 total = 0;
    std::vector<db::LedgerRecord> page;
    if (!query.minMinor && !query.maxMinor) {
        total = countWithout(c, filterSql, filterArgs, excludedList);
        // An offset past the end needs no second query; the page stays empty while the total is
        // still reported.
        if (total > 0 && query.offset < total) {
            // The placeholders of LIMIT and OFFSET end the statement, so their values are appended
            // last and in that order.
            db::SqlArgs args = where.args;
            args.push_back(query.limit);
            args.push_back(query.offset);
            page = c.selectRows(db::RecordsTable(),
                                whereSql + u' ' + ledger::kRecordListOrder + QStringLiteral(" LIMIT ? OFFSET ?"), args);
        }
    } else {
        // One ordered pass over the candidates, reading only what the bound
        // and the masking need: each needs its converted base amount and its
        // masking, which SQL does not know. The page's rows are then read
        // whole by row id.
        const ledger::RateTable rates = ledger::loadRates(c);
        QList<qint64> pageRowIds;
        // One record is reused for all rows. Only the columns in kFilterColumns are filled, so the
        // masking and the conversion must not read others here.
        db::LedgerRecord probe;
        c.forEachRow(QStringLiteral("SELECT rowid, ") + kFilterColumns + QStringLiteral(" FROM record ") + whereSql
                         + u' ' + ledger::kRecordListOrder,
                     where.args, [&](const db::RowCursor& row) {
                         readFilterColumns(row, probe);
                         // Masked records are neither listed nor counted under an amount bound;
                         // otherwise an agent could narrow the bounds until the withheld amount is
                         // known.
                         if (isMcpRecordMoneyMasked(probe, privacy, &lookups.assets, maskedLinked))
                             return;
                         const BigInt base = mcpBaseAbsMinorForFilter(probe, lookups.assets, rates);
                         // Both bounds are inclusive.
                         if ((query.minMinor && base < *query.minMinor) || (query.maxMinor && base > *query.maxMinor))
                             return;
                         // Before it is raised, `total` is the position of this record among those
                         // that pass. With offset 2 and limit 2, positions 2 and 3 are taken, and
                         // later ones are only counted.
                         if (total >= query.offset && pageRowIds.size() < query.limit)
                             pageRowIds << row.integer(0);
                         ++total;
                     });
        // The order is given again because IN does not return rows in the order of its list.
        if (!pageRowIds.isEmpty())
            page = c.selectRows(db::RecordsTable(),
                                QStringLiteral("WHERE rowid ") + kInIds + u' ' + ledger::kRecordListOrder,
                                {mcpIdArrayParam(pageRowIds)});
    }

    const QHash<QString, QStringList> tagIds = pageTags(c, page, lookups.tags);
    Json records = Json::array();
    for (const db::LedgerRecord& record : page) {
        const bool masked = isMcpRecordMoneyMasked(record, privacy, &lookups.assets, maskedLinked);
        // value() gives an empty list for a record that has no entry in the tag map.
        records.push_back(serializeMcpRecordSummary(record, lookups, masked, tagIds.value(record.recordId)));
    }
    Json out = Json::object();
    out["total_count"] = total;
    out["limit"] = query.limit;
    out["offset"] = query.offset;
    // Uses the rows actually returned: offset 100 with 20 rows of 120 leaves nothing more. For an
    // offset past the end this is false as well.
    out["has_more"] = query.offset + qint64(page.size()) < total;
    out["records"] = std::move(records);
    return out;
}

} // namespace zm::mcp
