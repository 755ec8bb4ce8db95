/*
 * Turns a set of learned keyword rules and the texts of one capture into merged targets, then
 * decides whether the result may skip review. matchAutoMapRules lower-cases the texts, walks the
 * rules in the order sortAutoMapRulesForMatching gives, and lets each rule fill only targets that
 * are still open. It also keeps the rule behind each account and category, because canAutoConfirm
 * asks those rules, not the merged ids, for permission.
 */
#include "domain/auto_bill/learned_rules.h"

#include "domain/auto_bill/auto_map_keys.h"
#include "domain/ledger/ledger_entry.h"

#include <algorithm>

namespace zm::auto_bill {

const AutoMapMatchResult& AutoMapMatchResult::empty()
{
    static const AutoMapMatchResult result;
    return result;
}

// The arguments are the capture's final values, which may differ from the ids the rules supplied.
bool AutoMapMatchResult::canAutoConfirm(bool autoConfirmEnabled, std::optional<qint64> asset, int billType,
                                        std::optional<qint64> category, std::optional<qint64> toAsset) const
{
    if (!autoConfirmEnabled || matchedRules.isEmpty())
        return false;
    if (assetRule && !assetRule->info.allowAutoConfirm())
        return false;
    if (toAssetRule && !toAssetRule->info.allowAutoConfirm())
        return false;
    const auto positive = [](std::optional<qint64> id) { return id && *id > 0; };
    if (ledger::recordTypeOf(billType) == ledger::RecordType::expense
        || ledger::recordTypeOf(billType) == ledger::RecordType::income) {
        // The category must still be the one the rule gave: with a rule for 7 and a final category
        // of 9, the answer is no. The positive test also stops two absent ids from comparing
        // equal.
        return categoryRule && categoryRule->info.allowAutoConfirm() && positive(category)
            && category == categoryRule->info.mapCategoryId() && positive(asset);
    }
    if (ledger::recordTypeOf(billType) == ledger::RecordType::transfer) {
        if (!assetRule && !toAssetRule)
            return false;
        if (categoryRule && !categoryRule->info.allowAutoConfirm())
            return false;
        return positive(asset) && positive(toAsset) && *asset != *toAsset;
    }
    return false;
}

QList<AutoMapRule> sortAutoMapRulesForMatching(const QList<AutoMapRule>& rules)
{
    QList<AutoMapRule> kept;
    for (const AutoMapRule& rule : rules) {
        if (isAutoMapRuleKey(rule.keyword))
            kept.append(rule);
    }
    // Trimmed lengths are compared, so padding cannot lift a keyword in the order.
    std::stable_sort(kept.begin(), kept.end(), [](const AutoMapRule& a, const AutoMapRule& b) {
        const qsizetype la = a.keyword.trimmed().size();
        const qsizetype lb = b.keyword.trimmed().size();
        return la != lb ? la > lb : a.id < b.id;
    });
    return kept;
}

AutoMapMatchResult matchAutoMapRules(const QList<AutoMapRule>& rules, const QStringList& texts)
{
    QStringList normalized;
    for (const QString& text : texts) {
        const QString t = text.trimmed().toLower();
        if (!t.isEmpty())
            normalized.append(t);
    }
    if (normalized.isEmpty())
        return AutoMapMatchResult::empty();

    AutoMapMatchResult result;
    for (const AutoMapRule& rule : sortAutoMapRulesForMatching(rules)) {
        const QString keyword = rule.keyword.trimmed().toLower();
        // Every text contains the empty string, so an empty keyword would match everything.
        if (keyword.isEmpty())
            continue;
        const bool matches =
            std::any_of(normalized.cbegin(), normalized.cend(), [&](const QString& t) { return t.contains(keyword); });
        if (!matches)
            continue;
        result.matchedRules.append(rule);
        const AutoMapInfo& info = rule.info;
        // Each target is settled separately: if the longest match gives only category 7 and a
        // shorter one gives category 9 and account 3, the result is category 7 with account 3.
        if (!result.assetId && info.mapAssetId()) {
            result.assetId = info.mapAssetId();
            result.assetRule = rule;
        }
        if (!result.toAssetId && info.toAssetId()) {
            result.toAssetId = info.toAssetId();
            result.toAssetRule = rule;
        }
        if (!result.categoryId && info.mapCategoryId()) {
            result.categoryId = info.mapCategoryId();
            result.categoryRule = rule;
        }
        if (!result.bookId && info.bookId())
            result.bookId = info.bookId();
        if (!result.recordType && info.recordType())
            result.recordType = info.recordType();
        if (!result.remark && info.remark())
            result.remark = info.remark();
    }
    return result;
}

} // namespace zm::auto_bill
