/*
 * Moves or removes the references that auto-map rows, remarks and budgets hold to categories being
 * deleted, and counts such references beforehand. Auto-map ids sit inside JSON text, so those rows
 * are all read and filtered in code, while the other tables are matched by their category column
 * in SQL. Budgets take the longest path: migrateBudgets groups them by section, sums each group,
 * merges the sum into the target category, stores one row and then raises the section's total if
 * needed. All functions work on the caller's connection and open no transaction, so a change of
 * several rows is all-or-nothing only inside a transaction of the caller.
 */
#include "data/catalog/reference_migration.h"

#include "core/decimal.h"
#include "core/json_text.h"
#include "data/db/tables/auto_map_table.h"
#include "data/db/tables/budget_table.h"
#include "data/db/tables/remark_table.h"
#include "domain/auto_bill/auto_map_keys.h"
#include "domain/auto_bill/auto_map_rules.h"
#include "domain/budget/budget_rules.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <map>

namespace zm::catalog {

namespace {

using Json = nlohmann::ordered_json;

// Tells where a row keeps its category id: a rule in map_info, a draft in its draft text. Counting
// and migrating skip config and none; cleanBookFromAutoMap skips only config.
enum class AutoMapRowKind { none, config, draft, rule };

// The two fixed keys are tested before the rule test, so they can't be taken for rules. They match
// regardless of case and outer spaces, while isAutoMapRuleKey receives the key as stored.
AutoMapRowKind kindOfKey(const QString& key)
{
    const QString normalized = key.trimmed().toUpper();
    if (normalized == QLatin1String(auto_bill::kAutoMapConfigKey))
        return AutoMapRowKind::config;
    if (normalized == QLatin1String(auto_bill::kAutoMapDraftKey))
        return AutoMapRowKind::draft;
    return auto_bill::isAutoMapRuleKey(key) ? AutoMapRowKind::rule : AutoMapRowKind::none;
}

bool isBlank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

// A positive id from a JSON integer or a trimmed decimal text; else none.
std::optional<qint64> positiveIdOf(const Json& value)
{
    if (value.is_number_integer()) {
        // An unsigned value above the signed range turns negative in the cast and is then refused
        // by the test below: 18446744073709551615 becomes -1. A number written as 5.0 is not an
        // integer for the JSON library and gives none.
        const qint64 id = value.is_number_unsigned() ? static_cast<qint64>(value.get<quint64>()) : value.get<qint64>();
        return id >= 1 ? std::optional<qint64>(id) : std::nullopt;
    }
    if (value.is_string()) {
        bool ok = false;
        // The whole text must be a number in range: " 42 " gives 42, while "42a" and an empty text
        // give none.
        const qint64 id = jsontext::stringOf(value).trimmed().toLongLong(&ok);
        return ok && id >= 1 ? std::optional<qint64>(id) : std::nullopt;
    }
    return std::nullopt;
}

// The JSON object of a text; none for null, blank, malformed or non-object text.
std::optional<Json> objectOf(const std::optional<QString>& text)
{
    if (isBlank(text))
        return std::nullopt;
    std::optional<Json> value = jsontext::tryParse(*text);
    if (!value || !value->is_object())
        return std::nullopt;
    return value;
}

// The category id of a draft object: "categoryId", or "cate" when absent or null.
std::optional<qint64> draftCategoryIdOf(const Json& object)
{
    auto it = object.find("categoryId");
    // Only an absent or null "categoryId" falls back. An unusable one does not: {"categoryId": 0,
    // "cate": 7} gives none, not 7.
    if (it == object.end() || it->is_null())
        it = object.find("cate");
    if (it == object.end())
        return std::nullopt;
    return positiveIdOf(*it);
}

// The text a draft row keeps its draft in: `draft`, or `map_info` when the
// draft column is null.
const std::optional<QString>& draftTextOf(const db::AutoMap& row) { return row.draft ? row.draft : row.mapInfo; }

// Called for its exception alone; the converted value is dropped. Budget sums are built as BigInt
// and may pass the 64-bit range, so they are checked just before they are stored.
void checkStorable(const BigInt& value)
{
    storageMinor(value); // validation "金额超出可存储范围" outside the signed 64-bit range
}

} // namespace

// Joins ids for an SQL IN list: 3 and 7 give "3,7". The ids go into the statement as text, which
// works without quoting because they are integers.
QString idList(const QList<qint64>& ids)
{
    QStringList parts;
    parts.reserve(ids.size());
    for (qint64 id : ids)
        parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

// Adds up one COUNT per table in a single statement. The result counts rows, not categories: two
// records and one budget of the same category give 3.
qint64 countCategoryColumnRefs(db::Connection& db, const QList<qint64>& ids)
{
    // A table with a category column that is not listed here is left out of the count.
    static const char* const kColumns[][2] = {
        {"record", "record_cat_id"},          {"installment", "cat_id"},   {"record_period", "cat_id"},
        {"record_template", "record_cat_id"}, {"budget", "record_cat_id"}, {"remark", "record_cat_id"},
    };
    QStringList parts;
    const QString list = idList(ids);
    for (const auto& col : kColumns)
        parts << QStringLiteral("(SELECT COUNT(*) FROM %1 WHERE %2 IN (%3))")
                     .arg(QLatin1String(col[0]), QLatin1String(col[1]), list);
    const db::ResultRows rows =
        db.select(QStringLiteral("SELECT COALESCE(%1, 0) AS c").arg(parts.join(QStringLiteral(" + "))));
    return rows.empty() ? 0 : rows.front().intValue(u"c").value_or(0);
}

std::optional<qint64> draftCategoryId(const QString& draftText)
{
    const std::optional<Json> object = objectOf(draftText);
    return object ? draftCategoryIdOf(*object) : std::nullopt;
}

// Counts rows whose rule or draft names one of the categories; a row adds at most 1. The whole
// table is read because the id can't be matched as a column.
qint64 countAutoMapCategoryRefs(db::Connection& db, const QList<qint64>& categoryIds)
{
    if (categoryIds.isEmpty())
        return 0;
    qint64 count = 0;
    for (const db::AutoMap& row : db.selectRows(db::AutoMapsTable())) {
        std::optional<qint64> categoryId;
        switch (kindOfKey(row.key)) {
        case AutoMapRowKind::rule: categoryId = auto_bill::AutoMapInfo::parse(row.mapInfo).mapCategoryId(); break;
        case AutoMapRowKind::draft:
            if (const auto& text = draftTextOf(row))
                categoryId = draftCategoryId(*text);
            break;
        case AutoMapRowKind::config:
        case AutoMapRowKind::none: break;
        }
        if (categoryId && categoryIds.contains(*categoryId))
            ++count;
    }
    return count;
}

// Points rules and drafts that name a category in `oldIds` at `newId`, and writes only those rows.
// Despite the name, atomicity comes from the caller's transaction.
void migrateAutoMapCategoriesAtomic(db::Connection& db, const QList<qint64>& oldIds, qint64 newId)
{
    if (oldIds.isEmpty())
        return;
    for (const db::AutoMap& row : db.selectRows(db::AutoMapsTable())) {
        const AutoMapRowKind kind = kindOfKey(row.key);
        if (kind == AutoMapRowKind::rule) {
            const auto_bill::AutoMapInfo info = auto_bill::AutoMapInfo::parse(row.mapInfo);
            if (!info.mapCategoryId() || !oldIds.contains(*info.mapCategoryId()))
                continue;
            // The constructor takes every field, so all but the category are handed over from
            // `info`. Several neighbouring arguments are ids, so their order matters.
            const auto_bill::AutoMapInfo moved(info.mapAssetId(), newId, info.bookId(), info.recordType(),
                                               info.toAssetId(), info.remark(), info.allowAutoConfirm(), info.raw());
            db.update(db::AutoMapsTable(), db::AutoMapsCompanion{.mapInfo = moved.encode()}, QStringLiteral("id = ?"),
                      {row.id});
        } else if (kind == AutoMapRowKind::draft) {
            // A draft kept only in map_info is rewritten there, so the deleted
            // category never stays behind as a dangling id.
            const bool inDraftColumn = row.draft.has_value();
            // draftTextOf chooses by null, not by blank: an empty draft column still wins over
            // map_info, gives no object, and the row is skipped.
            std::optional<Json> object = objectOf(draftTextOf(row));
            if (!object)
                continue;
            const std::optional<qint64> categoryId = draftCategoryIdOf(*object);
            if (!categoryId || !oldIds.contains(*categoryId))
                continue;
            (*object)["categoryId"] = newId;
            // The new id went to "categoryId" even when the old one was read from "cate". A draft
            // {"cate": 5} moved to 9 then holds both keys and reads as 9, because
            // draftCategoryIdOf looks at "categoryId" first.
            db::AutoMapsCompanion change;
            if (inDraftColumn)
                change.draft = jsontext::dump(*object);
            else
                change.mapInfo = jsontext::dump(*object);
            db.update(db::AutoMapsTable(), change, QStringLiteral("id = ?"), {row.id});
        }
    }
}

// Moves the remarks to the target category and merges those with equal content by adding their use
// counts. `targetId` must not be in `deletionSet`: a remark would then find itself as its own
// match, be doubled and be deleted.
void migrateRemarks(db::Connection& db, const QList<qint64>& deletionSet, qint64 targetId)
{
    const std::vector<db::Remark> sources =
        db.selectRows(db::RemarksTable(), QStringLiteral("WHERE record_cat_id IN (%1)").arg(idList(deletionSet)));
    if (sources.empty())
        return;
    // The target's remarks by content, kept up to date during the loop. Where the target already
    // has two rows with the same content, the one read last is used.
    QHash<QString, db::Remark> byContent;
    for (const db::Remark& r : db.selectRows(db::RemarksTable(), QStringLiteral("WHERE record_cat_id = ?"), {targetId}))
        byContent.insert(r.content, r);
    for (const db::Remark& source : sources) {
        auto it = byContent.find(source.content);
        if (it == byContent.end()) {
            db.update(db::RemarksTable(), db::RemarksCompanion{.recordCatId = targetId}, QStringLiteral("id = ?"),
                      {source.id});
            // The moved remark joins the map so that a later source with the same content merges
            // into it. Sources "lunch" with 2 and 4 uses and no target row end as one row with 6.
            db::Remark moved = source;
            moved.recordCatId = targetId;
            byContent.insert(source.content, moved);
        } else {
            // The copy in the map is raised as well, because the update writes the full count and
            // the next equal source adds to it. A target with 3 uses and sources with 2 and 4 goes
            // to 5, then 9.
            it->usedTimes += source.usedTimes;
            db.update(db::RemarksTable(), db::RemarksCompanion{.usedTimes = it->usedTimes}, QStringLiteral("id = ?"),
                      {it->id});
            db.deleteWhere(db::RemarksTable(), QStringLiteral("id = ?"), {source.id});
        }
    }
}

// Budgets belong together when book, section and budget type all match. Groups keep the order of
// first appearance and budgets the input order, so input sorted by id puts the lowest id at the
// front of each group.
std::vector<BudgetSectionGroup> groupBudgetsBySection(const std::vector<db::Budget>& budgets)
{
    std::vector<BudgetSectionGroup> groups;
    for (const db::Budget& b : budgets) {
        auto it = std::find_if(groups.begin(), groups.end(), [&](const BudgetSectionGroup& g) {
            return g.bookId == b.bookId && g.section == b.section && g.budgetType == b.budgetType;
        });
        if (it == groups.end())
            groups.push_back({b.bookId, b.section, b.budgetType, {b}});
        else
            it->budgets.push_back(b);
    }
    return groups;
}

// Works out what a deleted category and its children bring to the target. For a child category it
// is the plain sum. For a top-level one the own budget and its children's overlap, so the larger
// side counts: own 500 with children 200 and 100 gives 500, with children 400 and 300 gives 700.
MigratedBudgetSum sumMigratedBudgets(const std::vector<db::Budget>& group, qint64 sourceId, bool sourceIsTopLevel)
{
    MigratedBudgetSum sum;
    std::vector<BigInt> bases;
    bases.reserve(group.size());
    for (size_t i = 0; i < group.size(); ++i) {
        const budget::BudgetExtra extra = budget::BudgetExtra::fromJson(group[i].extraInfo, group[i].amountMinor);
        bases.push_back(extra.baseMinor);
        // Each flag is on in the result as soon as one merged budget has it on.
        sum.autoCopy = sum.autoCopy || extra.autoCopy;
        sum.forward = sum.forward || extra.forward;
        // Only the first budget of the source category is its own; a further one is added with the
        // others.
        if (!sum.ownIndex && group[i].recordCatId == sourceId)
            sum.ownIndex = i;
    }
    if (!sourceIsTopLevel) {
        for (size_t i = 0; i < group.size(); ++i) {
            sum.amount += group[i].amountMinor;
            sum.base += bases[i];
        }
        return sum;
    }
    BigInt othersAmount = 0;
    BigInt othersBase = 0;
    for (size_t i = 0; i < group.size(); ++i) {
        if (sum.ownIndex && i == *sum.ownIndex)
            continue;
        othersAmount += group[i].amountMinor;
        othersBase += bases[i];
    }
    const BigInt ownAmount = sum.ownIndex ? BigInt(group[*sum.ownIndex].amountMinor) : BigInt(0);
    const BigInt ownBase = sum.ownIndex ? bases[*sum.ownIndex] : BigInt(0);
    // Amount and base are compared separately, so one may come from the own budget and the other
    // from the children.
    sum.amount = std::max(ownAmount, othersAmount);
    sum.base = std::max(ownBase, othersBase);
    return sum;
}

// Gives the row with the lowest id when a section holds several budgets for the category.
std::optional<db::Budget> sectionBudgetOf(db::Connection& db, qint64 bookId, const QString& section, qint64 budgetType,
                                          qint64 categoryId)
{
    const std::vector<db::Budget> rows = db.selectRows(
        db::BudgetsTable(),
        QStringLiteral(
            "WHERE book_id = ?1 AND section = ?2 AND budget_type = ?3 AND record_cat_id = ?4 ORDER BY id LIMIT 1"),
        {bookId, section, budgetType, categoryId});
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

// Returns the amount total first and the base total second. No categories gives two zeros without
// a query.
std::pair<BigInt, BigInt> sumSectionBudgets(db::Connection& db, qint64 bookId, const QString& section,
                                            qint64 budgetType, const QList<qint64>& categoryIds)
{
    BigInt amount = 0;
    BigInt base = 0;
    if (categoryIds.isEmpty())
        return {amount, base};
    for (const db::Budget& b : db.selectRows(
             db::BudgetsTable(),
             QStringLiteral("WHERE book_id = ?1 AND section = ?2 AND budget_type = ?3 AND record_cat_id IN (%1)")
                 .arg(idList(categoryIds)),
             {bookId, section, budgetType})) {
        amount += b.amountMinor;
        base += budget::BudgetExtra::fromJson(b.extraInfo, b.amountMinor).baseMinor;
    }
    return {amount, base};
}

// Leaves one budget row for the whole group. With a target row, that row takes the merged values
// and every row of the group is deleted; without one, a row of the group is pointed at the target
// category and the rest are deleted. The target row must not be in the group, or it would be
// deleted right after its update.
void storeMergedBudget(db::Connection& db, const BudgetSectionGroup& group, const MigratedBudgetSum& sum,
                       const std::optional<db::Budget>& target, qint64 targetId, const BigInt& amount,
                       const BigInt& base)
{
    // Both values are checked before the first write, so a refused one leaves the rows as they
    // were.
    checkStorable(amount);
    checkStorable(base);
    // The flags come from `sum` alone, so the caller must have merged the target's own flags into
    // it.
    const QString extraText = budget::BudgetExtra{sum.autoCopy, sum.forward, base}.toJsonString();
    QList<qint64> ids;
    for (const db::Budget& b : group.budgets)
        ids << b.id;
    if (target) {
        db.update(db::BudgetsTable(), db::BudgetsCompanion{.amountMinor = amount, .extraInfo = extraText},
                  QStringLiteral("id = ?"), {target->id});
        db.deleteWhere(db::BudgetsTable(), QStringLiteral("id IN (%1)").arg(idList(ids)));
        return;
    }
    // Prefers the deleted category's own budget; when only its children had budgets, the first row
    // of the group is kept.
    const db::Budget& keeper = sum.ownIndex ? group.budgets[*sum.ownIndex] : group.budgets.front();
    db.update(db::BudgetsTable(),
              db::BudgetsCompanion{.recordCatId = targetId, .amountMinor = amount, .extraInfo = extraText},
              QStringLiteral("id = ?"), {keeper.id});
    db.deleteWhere(db::BudgetsTable(), QStringLiteral("id IN (%1) AND id != ?").arg(idList(ids)), {keeper.id});
}

// Gives the tree totals of a section's category budgets, amount first and base second. Rows are
// first added up per category, then budget::sumCategoryTreeBudgets combines them along `parents`.
std::pair<BigInt, BigInt> sectionExpenseTreeSums(db::Connection& db, qint64 bookId, const QString& section,
                                                 const std::map<qint64, qint64>& parents)
{
    std::vector<std::pair<qint64, BigInt>> amounts;
    std::vector<std::pair<qint64, BigInt>> bases;
    // Adds to the entry of a category or appends a new one, so several rows of one category become
    // one entry and the order by id is kept.
    auto addTo = [](std::vector<std::pair<qint64, BigInt>>& values, qint64 id, const BigInt& v) {
        auto it = std::find_if(values.begin(), values.end(), [&](const auto& p) { return p.first == id; });
        if (it == values.end())
            values.push_back({id, v});
        else
            it->second += v;
    };
    for (const db::Budget& b :
         db.selectRows(db::BudgetsTable(),
                       QStringLiteral("WHERE book_id = ? AND section = ? AND budget_type = 1 ORDER BY id ASC"),
                       {bookId, section})) {
        addTo(amounts, b.recordCatId, b.amountMinor);
        addTo(bases, b.recordCatId, budget::BudgetExtra::fromJson(b.extraInfo, b.amountMinor).baseMinor);
    }
    return {budget::sumCategoryTreeBudgets(amounts, parents), budget::sumCategoryTreeBudgets(bases, parents)};
}

// Raises the section's total budget to the category tree's sums and never lowers it: a total of
// 1000 becomes 1200 for a tree of 1200 and stays 1000 for a tree of 800. A section without a total
// gets none.
void coverSectionTotalBudget(db::Connection& db, qint64 bookId, const QString& section,
                             const std::map<qint64, qint64>& parents)
{
    const auto [treeAmount, treeBase] = sectionExpenseTreeSums(db, bookId, section, parents);
    const std::vector<db::Budget> totals = db.selectRows(
        db::BudgetsTable(),
        QStringLiteral(
            "WHERE book_id = ? AND section = ? AND budget_type = 0 AND record_cat_id = -1 ORDER BY id LIMIT 1"),
        {bookId, section});
    if (totals.empty())
        return;
    const db::Budget& total = totals.front();
    const budget::BudgetExtra totalExtra = budget::BudgetExtra::fromJson(total.extraInfo, total.amountMinor);
    if (treeAmount <= total.amountMinor && treeBase <= totalExtra.baseMinor)
        return;
    // Amount and base are raised independently, so the one that already covers the tree keeps its
    // value. The flags are carried over.
    const budget::BudgetExtra raised{totalExtra.autoCopy, totalExtra.forward, std::max(totalExtra.baseMinor, treeBase)};
    db.update(db::BudgetsTable(),
              db::BudgetsCompanion{.amountMinor = std::max(total.amountMinor, treeAmount),
                                   .extraInfo = raised.toJsonString()},
              QStringLiteral("id = ?"), {total.id});
}

// Merges the budgets of the deleted categories into the target, section by section. `deleted` is
// the root of the deletion and must still carry its old parent, which decides how its group is
// summed. `targetId` must lie outside `deletionSet`.
void migrateBudgets(db::Connection& db, const QList<qint64>& deletionSet, const db::RecordCategory& deleted,
                    qint64 targetId)
{
    const std::vector<db::Budget> budgets = db.selectRows(
        db::BudgetsTable(), QStringLiteral("WHERE record_cat_id IN (%1) ORDER BY id ASC").arg(idList(deletionSet)));
    if (budgets.empty())
        return;

    // The surviving category tree of the book.
    std::map<qint64, qint64> parents;
    // -1 marks a top-level category, and is also what remains when the target is not found in the
    // book.
    qint64 targetParent = -1;
    QList<qint64> targetChildren;
    for (const db::RecordCategory& c : db.selectRows(
             db::RecordCategoriesTable(), QStringLiteral("WHERE account_book_id = ?"), {deleted.accountBookId})) {
        if (c.id == targetId)
            targetParent = c.parentCatId;
        // Categories being deleted are left out of the tree even if their rows still exist, so the
        // sums below follow surviving categories only.
        if (deletionSet.contains(c.id))
            continue;
        parents[c.id] = c.parentCatId;
    }
    // Only a top-level target has children to respect. They come from `parents`, so a child being
    // deleted into its own parent is counted once, in the group's sum, and not again among the
    // children.
    if (targetParent == -1) {
        for (const auto& [id, parent] : parents)
            if (parent == targetId)
                targetChildren << id;
    }

    for (const BudgetSectionGroup& group : groupBudgetsBySection(budgets)) {
        MigratedBudgetSum sum = sumMigratedBudgets(group.budgets, deleted.id, deleted.parentCatId == -1);
        const std::optional<db::Budget> target =
            sectionBudgetOf(db, group.bookId, group.section, group.budgetType, targetId);
        BigInt targetAmount = 0;
        BigInt targetBase = 0;
        if (target) {
            const budget::BudgetExtra extra = budget::BudgetExtra::fromJson(target->extraInfo, target->amountMinor);
            targetAmount = target->amountMinor;
            targetBase = extra.baseMinor;
            // Taken over before storing, because storeMergedBudget writes the flags of `sum` over
            // the target's row.
            sum.autoCopy = sum.autoCopy || extra.autoCopy;
            sum.forward = sum.forward || extra.forward;
        }
        const auto [childrenAmount, childrenBase] =
            sumSectionBudgets(db, group.bookId, group.section, group.budgetType, targetChildren);

        // With neither an amount nor a base above zero there is nothing to bring over: the rows go
        // and the target's budget stays as it is. One positive value is enough to merge.
        if (sum.amount <= 0 && sum.base <= 0) {
            QList<qint64> ids;
            for (const db::Budget& b : group.budgets)
                ids << b.id;
            db.deleteWhere(db::BudgetsTable(), QStringLiteral("id IN (%1)").arg(idList(ids)));
        } else {
            const auto [mergedAmount, mergedBase] = budget::computeMergedCategoryTargetBudget(
                targetAmount, targetBase, deleted.id, deleted.parentCatId, sum.amount, sum.base, childrenAmount,
                childrenBase, targetId, targetParent);
            storeMergedBudget(db, group, sum, target, targetId, mergedAmount, mergedBase);
        }

        // Must follow the store or delete above, since the tree sums are read back from the
        // database.
        if (group.budgetType == 1) // keep the section's total at least as large as the category tree
            coverSectionTotalBudget(db, group.bookId, group.section, parents);
    }
}

// Removes a book and its categories from the JSON of auto-map rows; the rows themselves stay. For
// book 3 and category 8, {"bookId": 3, "categoryId": 8, "remark": "x"} becomes {"remark": "x"}.
void cleanBookFromAutoMap(db::Connection& db, qint64 bookId, const QList<qint64>& categoryIds)
{
    // The text without the book and its categories, or none when nothing was removed.
    auto cleanJsonBlob = [&](const std::optional<QString>& text) -> std::optional<QString> {
        // Text that is not a JSON object also counts as unchanged, so it is kept as stored.
        std::optional<Json> object = objectOf(text);
        if (!object)
            return std::nullopt;
        bool removed = false;
        // positiveIdOf accepts both 3 and "3"; an unusable id gives none, which never equals a
        // book id.
        if (auto it = object->find("bookId"); it != object->end() && positiveIdOf(*it) == bookId) {
            object->erase("bookId");
            removed = true;
        }
        // Both names are tried in each text, whatever kind of row or column it came from.
        for (const char* key : {"mapCategoryId", "categoryId"}) {
            auto it = object->find(key);
            if (it == object->end())
                continue;
            if (const std::optional<qint64> id = positiveIdOf(*it); id && categoryIds.contains(*id)) {
                object->erase(key);
                removed = true;
            }
        }
        return removed ? std::optional<QString>(jsontext::dump(*object)) : std::nullopt;
    };

    for (const db::AutoMap& row : db.selectRows(db::AutoMapsTable())) {
        // Unlike the migration, rows of kind none are cleaned too; only the config row is passed
        // over.
        if (kindOfKey(row.key) == AutoMapRowKind::config)
            continue;
        // Both columns are cleaned, not just the one draftTextOf would choose, so no reference
        // stays in a map_info behind a draft.
        const std::optional<QString> mapInfo = cleanJsonBlob(row.mapInfo);
        const std::optional<QString> draft = cleanJsonBlob(row.draft);
        if (!mapInfo && !draft)
            continue;
        // Only a column that lost a key is set, and the other keeps its stored text.
        db::AutoMapsCompanion change;
        if (mapInfo)
            change.mapInfo = *mapInfo;
        if (draft)
            change.draft = *draft;
        db.update(db::AutoMapsTable(), change, QStringLiteral("id = ?"), {row.id});
    }
}

} // namespace zm::catalog
