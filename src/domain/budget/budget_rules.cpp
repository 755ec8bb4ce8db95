/*
 * Works out how much of a budget is used, reads and writes its side data, and decides how budgets
 * combine and which one a record falls under. The usage functions put a ledger record through an
 * accumulator of its own and pass the result to one shared counting step, so the single and the
 * batched category variants count alike. Side data is read leniently, with bad input turning into
 * defaults. The hint resolver derives the budgeted ids from its usages and leaves the choice to
 * the pick function. Nothing is kept between calls, and money becomes a double only for the
 * percentage.
 */
#include "domain/budget/budget_rules.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <set>
#include <unordered_map>

namespace zm::budget {

namespace {

// An absent key or a value of an unexpected kind reads as false rather than failing. A number is
// true only when it equals 1, so 2 is false, and a string only when it is exactly "true", so "1"
// and "True" are false.
bool readFlag(const nlohmann::json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end())
        return false;
    if (it->is_boolean())
        return it->get<bool>();
    // nlohmann answers is_number_integer for unsigned values too, so they are split here and read
    // in their own type.
    if (it->is_number_integer())
        return it->is_number_unsigned() ? it->get<std::uint64_t>() == 1 : it->get<qint64>() == 1;
    if (it->is_number_float())
        return it->get<double>() == 1.0;
    if (it->is_string())
        return it->get<std::string>() == "true";
    return false;
}

// A signed 64-bit integer written in decimal or as 0x hexadecimal, with
// blanks allowed around it and an optional sign.
std::optional<BigInt> parseBaseText(const QString& text)
{
    // Sign, prefix and digits are taken in that order. For "-0x1F" the sign is noted, the prefix
    // switches to base 16, the digits give 1 * 16 + 15 = 31, and the result is -31.
    const QString t = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) {
        negative = t[i] == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i + 1 < t.size() && t[i] == QLatin1Char('0')
        && (t[i + 1] == QLatin1Char('x') || t[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    // Blank text, a lone sign and a bare "0x" have no digits and end here. A plain "0" passes,
    // because the prefix test needs a second character.
    if (i >= t.size())
        return std::nullopt;
    BigInt value = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        // This also refuses a second sign, a blank between digits and a hexadecimal letter in a
        // decimal number.
        if (digit < 0)
            return std::nullopt;
        value = value * base + digit;
    }
    if (negative)
        value = -value;
    // The range is tested on the signed value, since a signed 64-bit range reaches one further
    // below zero than above it.
    if (!fitsStorageMinor(value))
        return std::nullopt;
    return value;
}

} // namespace

BudgetExtra BudgetExtra::fromJson(const std::optional<QString>& text, const BigInt& amountMinor)
{
    BudgetExtra fallback;
    fallback.baseMinor = amountMinor;
    if (!text || text->trimmed().isEmpty())
        return fallback;
    const QByteArray utf8 = text->toUtf8();
    // The last argument turns exceptions off, so malformed text comes back as a discarded value
    // and is caught by the next test.
    const auto json = nlohmann::json::parse(utf8.constData(), utf8.constData() + utf8.size(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return fallback;

    BudgetExtra extra;
    extra.autoCopy = readFlag(json, "acopy");
    extra.forward = readFlag(json, "forward");
    // The amount is set before "base" is looked at, so a missing, null, empty or unparsable base
    // leaves it in place while the flags already read are kept.
    extra.baseMinor = amountMinor;
    const auto it = json.find("base");
    if (it == json.end())
        return extra;
    if (it->is_string()) {
        const QString s = QString::fromStdString(it->get<std::string>());
        if (!s.isEmpty()) {
            if (const auto parsed = parseBaseText(s))
                extra.baseMinor = *parsed;
        }
    } else if (it->is_number_unsigned()) {
        // Unsigned has to be tested before integer, because nlohmann counts an unsigned value as
        // an integer as well and would send it to the signed branch.
        extra.baseMinor = BigInt(it->get<std::uint64_t>());
    } else if (it->is_number_integer()) {
        extra.baseMinor = BigInt(it->get<qint64>());
    } else if (it->is_number_float()) {
        const double d = it->get<double>();
        // Unlike an unusable string, a non-finite number gives up the whole object, including the
        // two flags read above.
        if (!std::isfinite(d))
            return fallback;
        // The fraction is cut towards zero: 12.9 gives 12 and -12.9 gives -12.
        extra.baseMinor = BigInt(std::trunc(d));
    }
    return extra;
}

QString BudgetExtra::toJsonString() const
{
    // An ordered_json keeps insertion order, so the order of these assignments is the order of the
    // keys in the text.
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["acopy"] = autoCopy;
    j["forward"] = forward;
    // Written as a string, so fromJson takes it back through parseBaseText.
    j["base"] = bigIntStdText(baseMinor);
    return QString::fromStdString(j.dump());
}

BigInt BudgetUsage::displayUsedMinor() const { return usedMinor < 0 ? BigInt(0) : usedMinor; }

// Works from the clamped usage, so net refunds never raise the remainder above the amount: 100
// with -20 used leaves 100, not 120.
BigInt BudgetUsage::remainingMinor() const { return amountMinor - displayUsedMinor(); }

// Using exactly the amount is not overspending.
bool BudgetUsage::isOverspent() const { return displayUsedMinor() > amountMinor; }

double BudgetUsage::percent() const
{
    const BigInt used = displayUsedMinor();
    // Keeps a zero amount out of the division below and gives a negative one no meaningless
    // negative percentage.
    if (amountMinor <= 0)
        return used > 0 ? 100.0 : 0.0;
    // Both sides are converted before dividing, because an integer division would drop the
    // fraction: 150 of 200 gives 75.0.
    return used.convert_to<double>() / amountMinor.convert_to<double>() * 100.0;
}

namespace {

// A fresh accumulator per record keeps the sums apart, which lets the caller tell which record
// contributed and list its id.
ledger::IncomeExpense aggregateAlone(const ledger::LedgerEntry& entry)
{
    ledger::IncomeExpenseAccumulator accumulator(ledger::StatScope::budgetScope(), QStringLiteral("CNY"));
    accumulator.add(entry);
    return accumulator.result();
}

// Counts one record, aggregated alone as `ie`, on the expense side (or the
// income side) of a usage.
void countAggregatedRecord(BudgetUsage& usage, const ledger::LedgerEntry& record, const ledger::IncomeExpense& ie,
                           bool incomeSide)
{
    const BigInt& own = incomeSide ? ie.incomeSumMinor : ie.expenseSumMinor;
    const BigInt& other = incomeSide ? ie.expenseSumMinor : ie.incomeSumMinor;
    const qint64 ownCount = incomeSide ? ie.incomeRecordCount : ie.expenseRecordCount;
    // A sum below zero counts as well and lowers usedMinor. The bill count grows by the
    // accumulator's own record count, not by a fixed 1.
    if (own != 0) {
        usage.recordIds.push_back(record.recordId);
        usage.usedMinor += own;
        usage.billCount += static_cast<int>(ownCount);
        return;
    }
    const ledger::RecordType ownType = incomeSide ? ledger::RecordType::income : ledger::RecordType::expense;
    // Reached when this side's sum is zero. A record is still listed if it is of this side's type
    // with a positive amount, has nothing on the other side and was counted by the accumulator;
    // one with a count of 0 stays out.
    if (record.type == ownType && record.moneyMinor > 0 && other == 0 && ownCount > 0) {
        usage.recordIds.push_back(record.recordId);
        usage.billCount += 1;
    }
}

void countRecord(BudgetUsage& usage, const ledger::LedgerEntry& record, bool incomeSide)
{
    countAggregatedRecord(usage, record, aggregateAlone(record), incomeSide);
}

} // namespace

BudgetUsage computeTotalBudgetUsage(const BigInt& amountMinor, std::span<const ledger::LedgerEntry> records)
{
    BudgetUsage usage;
    usage.budgetType = 0;
    usage.amountMinor = amountMinor;
    for (const ledger::LedgerEntry& record : records)
        countRecord(usage, record, false);
    return usage;
}

BudgetUsage computeCategoryBudgetUsage(const std::vector<BudgetCategoryNode>& nodes, const BigInt& amountMinor,
                                       int budgetType, const BudgetCategoryNode& node,
                                       std::span<const ledger::LedgerEntry> records)
{
    BudgetUsage usage;
    usage.budgetType = budgetType;
    usage.amountMinor = amountMinor;
    // Must return before the child search: -1 is also the parentId of top-level categories, so
    // such a node would otherwise collect them as its children.
    if (node.id == -1)
        return usage;
    std::set<qint64> categories{node.id};
    if (node.parentId == -1) {
        for (const BudgetCategoryNode& n : nodes) {
            if (n.parentId == node.id)
                categories.insert(n.id);
        }
    }
    for (const ledger::LedgerEntry& record : records) {
        if (categories.count(record.recordCatId))
            countRecord(usage, record, budgetType != budgetTypeCode(BudgetType::expenseCategory));
    }
    return usage;
}

std::vector<BudgetUsage> computeCategoryBudgetUsages(const std::vector<BudgetCategoryNode>& nodes,
                                                     std::span<const CategoryBudgetQuestion> questions,
                                                     std::span<const ledger::LedgerEntry> records)
{
    std::vector<BudgetUsage> usages(questions.size());
    // Which questions count a record of each category: the category's own
    // budgets and, for a child, its top-level parent's.
    std::unordered_map<qint64, std::vector<size_t>> counting;
    // Skips a question already listed for the category. Comparing with the last entry is enough
    // because questions are added in ascending order, so a repeat of the current one can only be
    // at the end.
    auto ask = [&counting](qint64 category, size_t question) {
        std::vector<size_t>& list = counting[category];
        if (list.empty() || list.back() != question)
            list.push_back(question);
    };
    for (size_t i = 0; i < questions.size(); ++i) {
        const CategoryBudgetQuestion& q = questions[i];
        usages[i].budgetType = q.budgetType;
        usages[i].amountMinor = q.amountMinor;
        if (q.node.id == -1)
            continue;
        // With question 0 on top-level category 10 and question 1 on its child 11, category 10
        // maps to {0} and 11 to {0, 1}, so a record in 11 adds to both usages.
        ask(q.node.id, i);
        if (q.node.parentId == -1) {
            for (const BudgetCategoryNode& n : nodes) {
                if (n.parentId == q.node.id)
                    ask(n.id, i);
            }
        }
    }
    for (const ledger::LedgerEntry& record : records) {
        // Looked up before aggregating, so records that no question covers cost no aggregation.
        const auto found = counting.find(record.recordCatId);
        if (found == counting.end())
            continue;
        const ledger::IncomeExpense ie = aggregateAlone(record);
        for (size_t i : found->second)
            countAggregatedRecord(usages[i], record, ie,
                                  questions[i].budgetType != budgetTypeCode(BudgetType::expenseCategory));
    }
    return usages;
}

BigInt sumCategoryTreeBudgets(const std::vector<std::pair<qint64, BigInt>>& amounts,
                              const std::map<qint64, qint64>& parents)
{
    if (amounts.empty())
        return 0;
    std::map<qint64, BigInt> own;
    std::map<qint64, BigInt> children;
    std::vector<qint64> roots;
    std::set<qint64> rootSet;
    // The set finds repeats while the vector keeps the order in which roots first appeared.
    const auto markRoot = [&](qint64 id) {
        if (rootSet.insert(id).second)
            roots.push_back(id);
    };
    for (const auto& [category, amount] : amounts) {
        if (amount <= 0)
            continue;
        const auto p = parents.find(category);
        if (p == parents.end() || p->second == -1 || p->second == category) {
            own[category] += amount;
            markRoot(category);
        } else {
            // The parent becomes a root even without a budget of its own; its own part then counts
            // as 0 below.
            children[p->second] += amount;
            markRoot(p->second);
        }
    }
    BigInt total = 0;
    for (qint64 root : roots) {
        const BigInt o = own.count(root) ? own[root] : BigInt(0);
        const BigInt c = children.count(root) ? children[root] : BigInt(0);
        // A root with 300 and children of 200 and 150 adds 350; with 400 of its own it adds 400.
        total += o >= c ? o : c;
    }
    return total;
}

std::pair<BigInt, BigInt> computeMergedCategoryTargetBudget(
    const BigInt& targetAmount, const BigInt& targetBase, qint64 sourceCategoryId, qint64 sourceParentId,
    const BigInt& sourceAmount, const BigInt& sourceBase, const BigInt& targetChildrenAmount,
    const BigInt& targetChildrenBase, qint64 targetCategoryId, qint64 targetParentId,
    const std::optional<BigInt>& otherSourceChildAmountMinor, const std::optional<BigInt>& otherSourceChildBaseMinor)
{
    const auto maxOf = [](const BigInt& a, const BigInt& b) { return a >= b ? a : b; };
    // Child into parent. The source is added to the children's sum, so a sum that already held it
    // would count it twice. Target 500, children 400 and source 200 give max(500, 600) = 600.
    if (sourceParentId == targetCategoryId) {
        return {maxOf(targetAmount, targetChildrenAmount + sourceAmount),
                maxOf(targetBase, targetChildrenBase + sourceBase)};
    }
    // Unrelated categories. A top-level target first rises to cover its children, so the same
    // numbers give max(500, 400) + 200 = 700; a child target just adds the source.
    if (targetParentId != sourceCategoryId) {
        if (targetParentId == -1) {
            return {maxOf(targetAmount, targetChildrenAmount) + sourceAmount,
                    maxOf(targetBase, targetChildrenBase) + sourceBase};
        }
        return {targetAmount + sourceAmount, targetBase + sourceBase};
    }
    // Parent into child. The part of the source that belongs to its other children is taken off
    // first: target 100, source 500 and others 300 give max(100, 200) = 200.
    const BigInt otherAmount = otherSourceChildAmountMinor.value_or(BigInt(0));
    const BigInt otherBase = otherSourceChildBaseMinor.value_or(BigInt(0));
    return {maxOf(targetAmount, sourceAmount - otherAmount), maxOf(targetBase, sourceBase - otherBase)};
}

RecordBudgetHintPick pickRecordBudgetHint(const std::set<qint64>& budgeted,
                                          const std::map<qint64, BudgetCategoryNode>& nodes, int incomeSide,
                                          qint64 categoryId, bool hasTotal)
{
    using Kind = RecordBudgetHintPick::Kind;
    const RecordBudgetHintPick total{hasTotal ? Kind::total : Kind::none, -1};
    // An id of 0 or less means no category and goes straight to the side test at the end.
    if (categoryId > 0) {
        if (budgeted.count(categoryId))
            return {Kind::category, categoryId};
        const auto node = nodes.find(categoryId);
        // For a known category its own type decides about the total and incomeSide is not
        // consulted; incomeSide matters only for a missing or unknown category.
        if (node != nodes.end()) {
            if (node->second.parentId != -1 && budgeted.count(node->second.parentId))
                return {Kind::category, node->second.parentId};
            if (node->second.type != 0)
                return {};
            return total;
        }
    }
    if (incomeSide != 0)
        return {};
    return total;
}

std::optional<BudgetUsage> resolveRecordBudgetHint(const std::map<qint64, BudgetUsage>& usages,
                                                   const std::map<qint64, BudgetCategoryNode>& nodes, int incomeSide,
                                                   qint64 categoryId, const std::optional<BudgetUsage>& totalUsage)
{
    std::set<qint64> budgeted;
    for (const auto& [id, usage] : usages)
        budgeted.insert(id);
    const RecordBudgetHintPick pick =
        pickRecordBudgetHint(budgeted, nodes, incomeSide, categoryId, totalUsage.has_value());
    switch (pick.kind) {
    // at() finds the key, because a picked category id comes from `budgeted`, which was filled
    // from the keys of `usages`.
    case RecordBudgetHintPick::Kind::category: return usages.at(pick.categoryId);
    case RecordBudgetHintPick::Kind::total: return totalUsage;
    case RecordBudgetHintPick::Kind::none: break;
    }
    return std::nullopt;
}

} // namespace zm::budget
