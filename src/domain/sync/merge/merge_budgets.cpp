/*
 * Derives budget amounts again on the merged rows, in place. Each slot, a book with a period
 * section, is indexed to positions in the budget table, so rows may be edited but not added,
 * removed or reordered while the index is in use. New slots come first in the caller's order, the
 * rest follow in table order. In a new slot the remainder is carried forward before the total is
 * raised, because that step can change the category amounts the total must cover. Amounts are
 * written back at once, so a later slot that takes an earlier one as its previous period reads the
 * recomputed value.
 */
#include "domain/sync/merge/merge_budgets.h"

#include "domain/backup/snapshot_values.h"
#include "domain/budget/budget_rules.h"
#include "domain/ledger/ledger_entry.h"

#include <QHash>
#include <QRegularExpression>

#include <map>

namespace zm::sync {

namespace budgetmerge {
namespace {

// The reference points into the row or at a static null, so it must not be kept longer than the
// row.
const Json& budgetColumn(const Json& row, const char* name)
{
    static const Json null;
    if (!row.is_object())
        return null;
    const auto it = row.find(name);
    return it == row.end() ? null : *it;
}

qint64 intOf(const Json& row, const char* name, qint64 fallback)
{
    // A value that cannot be converted reads as the fallback, so one malformed column does not
    // stop the recomputation.
    try {
        return asInt(budgetColumn(row, name), fallback);
    } catch (const std::exception&) {
        return fallback;
    }
}

std::optional<QString> textOf(const Json& row, const char* name) { return asNullableString(budgetColumn(row, name)); }

// The separator cannot occur in the number, so book and section stay apart. The section is used as
// passed: raw for exact lookups, rewritten for canonical ones.
QString slotKey(qint64 book, const QString& section) { return QString::number(book) + QChar(0x1f) + section; }

// The book and section of a budget row.
BudgetSlot slotOf(const Json& row) { return {intOf(row, "book_id", 1), textOf(row, "section").value_or(QString())}; }

budget::BudgetExtra extraOf(const Json& row)
{
    return budget::BudgetExtra::fromJson(textOf(row, "extra_info"), asMinor(budgetColumn(row, "amount_minor")));
}

// The budget-relevant facts of a merged record row; unreadable side data
// fails with its corruptData.
ledger::LedgerEntry budgetEntryOf(const Json& row)
{
    ledger::LedgerEntry entry;
    entry.recordId = textOf(row, "record_id").value_or(QString());
    entry.type = ledger::recordTypeOf(intOf(row, "type", 0));
    entry.subType = intOf(row, "sub_type", -1);
    entry.moneyMinor = asMinor(budgetColumn(row, "money_minor"));
    if (const auto discount = asNullableMinor(budgetColumn(row, "discount_minor")))
        entry.discountMinor = BigInt(*discount);
    entry.recordTime = intOf(row, "record_time", 0);
    entry.recordCatId = intOf(row, "record_cat_id", -1);
    entry.accountBookId = intOf(row, "account_book_id", 1);
    entry.installment = textOf(row, "installment");
    entry.excludeExIn = asBool(budgetColumn(row, "exclude_ex_in"));
    entry.excludeBudget = asBool(budgetColumn(row, "exclude_budget"));
    const auto extra = textOf(row, "extra_info");
    // Blank side data counts as absent; only text that is there and cannot be read makes the entry
    // fail.
    if (!jsontext::isBlank(extra))
        entry.curr = ledger::currencyOfExtraInfo(extra, ledger::BadSideData::refuse);
    const auto rel = textOf(row, "rel_info");
    if (!jsontext::isBlank(rel))
        entry.relations = ledger::relationsOfRelInfo(rel, ledger::BadSideData::refuse);
    return entry;
}

// The category nodes of one book, by id, and in row order.
struct BookCategories {
    std::vector<budget::BudgetCategoryNode> nodes;
    QHash<qint64, size_t> byId;
};

std::map<qint64, BookCategories> categoriesByBook(const MergedTableRows& categories)
{
    std::map<qint64, BookCategories> books;
    for (const auto& [key, row] : categories.entries()) {
        budget::BudgetCategoryNode node;
        node.id = intOf(row, "id", 0);
        node.name = textOf(row, "name").value_or(QString());
        node.icon = textOf(row, "icon").value_or(QString());
        node.type = static_cast<int>(intOf(row, "type", 0));
        node.parentId = intOf(row, "parent_cat_id", -1);
        auto& book = books[intOf(row, "account_book_id", 1)];
        // A repeated id replaces the node where it stands, so the positions stored in byId stay
        // valid and the node is not counted twice.
        if (const auto it = book.byId.find(node.id); it != book.byId.end()) {
            book.nodes[it.value()] = node;
            continue;
        }
        // The size before the push is the position the node is about to take.
        book.byId.insert(node.id, book.nodes.size());
        book.nodes.push_back(std::move(node));
    }
    return books;
}

int bookStartDay(const MergedTableRows& books, qint64 bookId)
{
    if (const Json* row = books.find(SyncRowKey(bookId)))
        return static_cast<int>(intOf(*row, "start_day", 1));
    return 1;
}

// The slots' budget rows, as positions in the merged table's entries.
struct SlotIndex {
    // "2025-03" and "2025-3" of one book are two exact slots but share one canonical list.
    QHash<QString, std::vector<size_t>> exact;
    QHash<QString, std::vector<size_t>> canonical;
    std::vector<BudgetSlot> order; // first-named order

    explicit SlotIndex(const MergedTableRows& budgets)
    {
        const auto& entries = budgets.entries();
        for (size_t i = 0; i < entries.size(); ++i) {
            const BudgetSlot slot = slotOf(entries[i].second);
            const QString key = slotKey(slot.bookId, slot.section);
            // Must be asked before exact[key] below, which creates the entry and would hide the
            // first sighting.
            if (!exact.contains(key))
                order.push_back(slot);
            exact[key].push_back(i);
            canonical[slotKey(slot.bookId, _canonicalBudgetSection(slot.section))].push_back(i);
        }
    }
};

// Finds the previous period's budgets, works out what its records used of them, and gives each row
// of this slot that carries forward its own base plus the remainder. Rows without a counterpart
// keep their amount.
void forwardSlot(const BudgetSlot& slot, const std::vector<size_t>& rows, const SlotIndex& index,
                 MergedTableRows& budgets, const MergedTableRows& books, const std::map<qint64, BookCategories>& cats,
                 const MergedTableRows& records)
{
    auto& entries = budgets.entries();
    const auto previous = _resolvePreviousBudgetPeriod(slot.section, bookStartDay(books, slot.bookId));
    if (!previous)
        return;
    const auto& [period, previousSection] = *previous;
    const std::vector<size_t>* found = nullptr;
    // The spelling the period itself produces is tried first; the canonical list is the fallback
    // for rows written with or without a leading zero.
    if (const auto it = index.exact.constFind(slotKey(slot.bookId, previousSection)); it != index.exact.constEnd())
        found = &*it;
    else if (const auto canon =
                 index.canonical.constFind(slotKey(slot.bookId, _canonicalBudgetSection(previousSection)));
             canon != index.canonical.constEnd())
        found = &*canon;
    if (!found || found->empty())
        return;
    // Keyed by type and category, such as "1|12"; of several rows with one key the last counts.
    QHash<QString, size_t> previousBudgets;
    for (size_t at : *found) {
        const Json& row = entries[at].second;
        previousBudgets.insert(QString::number(intOf(row, "budget_type", 0)) + QLatin1Char('|')
                                   + QString::number(intOf(row, "record_cat_id", -1)),
                               at);
    }

    std::vector<ledger::LedgerEntry> periodRecords;
    for (const auto& [key, row] : records.entries()) {
        if (intOf(row, "account_book_id", 1) != slot.bookId)
            continue;
        // Records of other books and periods are dropped before they are decoded, so unreadable
        // side data in them cannot fail this slot.
        if (!period.contains(intOf(row, "record_time", 0)))
            continue;
        periodRecords.push_back(budgetEntryOf(row));
    }
    // Gives nodes something to refer to when the book has no categories; a total budget is still
    // computed then.
    static const std::vector<budget::BudgetCategoryNode> noNodes;
    const auto bookCats = cats.find(slot.bookId);
    const auto& nodes = bookCats == cats.end() ? noNodes : bookCats->second.nodes;

    for (size_t at : rows) {
        Json& row = entries[at].second;
        const auto extra = extraOf(row);
        // Both flags are needed; a budget entered by hand or one that does not carry forward keeps
        // its amount.
        if (!extra.autoCopy || !extra.forward)
            continue;
        const qint64 type = intOf(row, "budget_type", 0);
        const qint64 category = intOf(row, "record_cat_id", -1);
        const auto match =
            previousBudgets.constFind(QString::number(type) + QLatin1Char('|') + QString::number(category));
        if (match == previousBudgets.constEnd())
            continue;
        const BigInt previousAmount = asMinor(budgetColumn(entries[*match].second, "amount_minor"));
        BigInt used;
        if (type == budget::budgetTypeCode(budget::BudgetType::total)) {
            used = budget::computeTotalBudgetUsage(previousAmount, periodRecords).usedMinor;
        } else {
            // A category that is not in this book has no node to compute usage for, so its budget
            // is left alone.
            if (bookCats == cats.end() || !bookCats->second.byId.contains(category))
                continue;
            const auto& node = nodes[bookCats->second.byId.value(category)];
            used =
                budget::computeCategoryBudgetUsage(nodes, previousAmount, static_cast<int>(type), node, periodRecords)
                    .usedMinor;
        }
        // With a base of 50000, a previous amount of 50000 and 42000 used, the result is 58000.
        // Overspending reduces it: 60000 used gives 40000.
        BigInt amount = extra.baseMinor + (previousAmount - used);
        // With 120000 used the same figures give -20000, so the previous amount of 50000 is taken
        // instead.
        if (amount <= 0)
            amount = previousAmount;
        row["amount_minor"] = backup::encodeMinorJson(amount);
    }
}

// Lifts the slot's total budget to the tree sum of its expense-category budgets and never lowers
// it. Nothing happens without a total row, without category budgets or for a book without
// categories.
void raiseTotalBudget(const BudgetSlot& slot, const std::vector<size_t>& rows, MergedTableRows& budgets,
                      const std::map<qint64, BookCategories>& cats)
{
    auto& entries = budgets.entries();
    const auto bookCats = cats.find(slot.bookId);
    if (bookCats == cats.end())
        return;
    std::optional<size_t> total;
    std::vector<std::pair<qint64, BigInt>> amounts;
    std::vector<std::pair<qint64, BigInt>> bases;
    QHash<qint64, size_t> positions;
    for (size_t at : rows) {
        const Json& row = entries[at].second;
        const qint64 type = intOf(row, "budget_type", 0);
        if (type == budget::budgetTypeCode(budget::BudgetType::total)) {
            // If the slot holds several total rows, the last one is the one compared and raised.
            total = at;
            continue;
        }
        if (type != budget::budgetTypeCode(budget::BudgetType::expenseCategory))
            continue;
        const qint64 category = intOf(row, "record_cat_id", -1);
        // Budgets of categories missing from the book do not count towards the sum.
        if (!bookCats->second.byId.contains(category))
            continue;
        const BigInt amount = asMinor(budgetColumn(row, "amount_minor"));
        const BigInt base = extraOf(row).baseMinor;
        // A second row for a category replaces the first one's figures instead of adding to them.
        // Both lists are changed at the same position, which keeps them parallel.
        if (const auto it = positions.constFind(category); it != positions.constEnd()) {
            amounts[*it].second = amount;
            bases[*it].second = base;
            continue;
        }
        positions.insert(category, amounts.size());
        amounts.emplace_back(category, amount);
        bases.emplace_back(category, base);
    }
    if (!total || amounts.empty())
        return;
    std::map<qint64, qint64> parents;
    for (const auto& node : bookCats->second.nodes)
        parents[node.id] = node.parentId;
    const BigInt sum = budget::sumCategoryTreeBudgets(amounts, parents);
    Json& row = entries[*total].second;
    const BigInt amount = asMinor(budgetColumn(row, "amount_minor"));
    // A total of 300000 over categories summing to 350000 becomes 350000; one of 400000 stays.
    if (sum <= amount)
        return;
    const BigInt baseSum = budget::sumCategoryTreeBudgets(bases, parents);
    // Read before amount_minor is overwritten below, because extraOf also passes on the row's
    // current amount.
    auto extra = extraOf(row);
    // The base rises too, since carrying forward starts from it and not from the amount. A base of
    // 250000 with category bases summing to 280000 becomes 280000.
    extra.baseMinor = std::max(extra.baseMinor, baseSum);
    row["amount_minor"] = backup::encodeMinorJson(sum);
    row["extra_info"] = jsontext::toStd(extra.toJsonString());
}

} // namespace
} // namespace budgetmerge

QString _canonicalBudgetSection(const QString& section)
{
    static const QRegularExpression monthPattern(QStringLiteral("^([0-9]{4})-([0-9]{1,2})\\z"));
    const QString trimmed = section.trimmed();
    const auto match = monthPattern.match(trimmed);
    if (!match.hasMatch())
        return trimmed;
    // The numbers are rewritten without a range check: "2025-13" stays as it is, and "0999-01"
    // becomes "999-1".
    return QString::number(match.captured(1).toInt()) + QLatin1Char('-') + QString::number(match.captured(2).toInt());
}

std::optional<std::pair<ledger::BillingPeriod, QString>> _resolvePreviousBudgetPeriod(const QString& section,
                                                                                      int startDay)
{
    static const QRegularExpression monthPattern(QStringLiteral("^([0-9]{4})-([0-9]{1,2})\\z"));
    static const QRegularExpression yearPattern(QStringLiteral("^([0-9]{4})\\z"));
    const QString trimmed = section.trimmed();
    if (const auto match = monthPattern.match(trimmed); match.hasMatch()) {
        const int year = match.captured(1).toInt();
        const int month = match.captured(2).toInt();
        // "2025-03" leads to the period starting in February 2025, "2025-1" to the one starting in
        // December 2024.
        const auto period = month >= 2 ? ledger::BillingPeriod::starting(year, month - 1, startDay)
                                       : ledger::BillingPeriod::starting(year - 1, 12, startDay);
        // The section text comes from the period, so its spelling can differ from stored rows;
        // forwardSlot allows for that.
        return std::pair{period, period.monthlySection()};
    }
    if (const auto match = yearPattern.match(trimmed); match.hasMatch()) {
        const auto period = ledger::BillingPeriod::year(match.captured(1).toInt() - 1, startDay);
        return std::pair{period, period.yearlySection()};
    }
    return std::nullopt;
}

void _recomputeForwardBudgetsAndR7Upscale(const MergedTableRows& mergedBooks, MergedTableRows& mergedBudgets,
                                          const MergedTableRows& mergedCategories, const MergedTableRows& mergedRecords,
                                          const std::vector<BudgetSlot>& newSlots)
{
    using namespace budgetmerge;
    const SlotIndex index(mergedBudgets);
    QSet<QString> newKeys;
    std::vector<BudgetSlot> order;
    // A slot named twice is taken once, at its first place; carrying forward twice would be wasted
    // work.
    for (const auto& slot : newSlots)
        if (!newKeys.contains(slotKey(slot.bookId, slot.section))) {
            newKeys.insert(slotKey(slot.bookId, slot.section));
            order.push_back(slot);
        }
    for (const auto& slot : index.order)
        if (!newKeys.contains(slotKey(slot.bookId, slot.section)))
            order.push_back(slot);
    const auto categories = categoriesByBook(mergedCategories);

    for (const auto& slot : order) {
        const auto rows = index.exact.constFind(slotKey(slot.bookId, slot.section));
        // A slot named as new may have no row left in the merged table.
        if (rows == index.exact.constEnd() || rows->empty())
            continue;
        // Only new slots carry a remainder forward; in the others the merged amounts stand, and
        // just the total is checked.
        if (newKeys.contains(slotKey(slot.bookId, slot.section)))
            forwardSlot(slot, *rows, index, mergedBudgets, mergedBooks, categories, mergedRecords);
        raiseTotalBudget(slot, *rows, mergedBudgets, categories);
    }
}

} // namespace zm::sync
