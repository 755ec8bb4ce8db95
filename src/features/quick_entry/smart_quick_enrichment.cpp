/*
 * Builds a review draft from one parsed bill in a single pass: the bill's texts are matched
 * against the learned rules first, and most fields then take the rule's answer or fall back to the
 * parser's. The type is settled before the category and the accounts, because it decides whether a
 * category or a receiving account is looked up at all. Nothing is kept between calls.
 */
#include "features/quick_entry/smart_quick_enrichment.h"

#include "domain/auto_bill/auto_map_rules.h"
#include "domain/auto_bill/learned_rules.h"
#include "domain/auto_bill/payment_notification.h"

namespace zm::quick_entry {

using automation::filterVisibleCategories;

namespace {

// A learned rule can name an account that is no candidate here; its id is then dropped, so the
// caller's hint matching gets its turn.
std::optional<qint64> enrichCandidateId(const QList<FundingAssetRef>& candidates, std::optional<qint64> id)
{
    if (!id)
        return std::nullopt;
    for (const FundingAssetRef& a : candidates)
        if (a.id == *id)
            return id;
    return std::nullopt;
}

std::optional<qint64> enrichIdOf(const std::optional<FundingAssetRef>& account)
{
    return account ? std::optional<qint64>(account->id) : std::nullopt;
}

bool enrichHasText(const std::optional<QString>& text) { return text && !text->trimmed().isEmpty(); }

} // namespace

SmartQuickDraft enrichParsedSingle(const auto_bill::QuickParsedBill& bill, const QString& source,
                                   const SmartQuickEnrichInputs& in)
{
    QStringList texts;
    if (!bill.keywordText.isEmpty())
        texts.append(bill.keywordText);
    for (const std::optional<QString>& t : {bill.accountHint, bill.toAccountHint, bill.categoryHint})
        if (t)
            texts.append(*t);
    texts.append(source);
    texts.append(in.inputText);
    const auto_bill::AutoMapMatchResult match = auto_bill::matchAutoMapRules(in.rules, texts);

    SmartQuickDraft d;
    d.type = match.recordType.value_or(bill.type);
    const bool transfer = ledger::recordTypeOf(d.type) == ledger::RecordType::transfer;
    if (!transfer) {
        d.categoryId = auto_bill::resolveQuickCategory(bill, in.categories, in.inputText, d.type, match.categoryId);
        if (!d.categoryId) {
            // With nothing resolved, the first visible category of the direction stands in; the
            // field stays unset when there is none.
            const QList<catalog::CategoryRef> eligible = filterVisibleCategories(
                in.categories, ledger::recordTypeOf(d.type) == ledger::RecordType::income ? 1 : 0);
            if (!eligible.isEmpty())
                d.categoryId = eligible.first().id;
        }
    }

    d.assetId = enrichCandidateId(in.candidates, match.assetId);
    if (!d.assetId) {
        // A hint of blanks counts as missing, so the source is matched instead.
        const std::optional<QString> hint = enrichHasText(bill.accountHint) ? bill.accountHint : std::optional(source);
        d.assetId = enrichIdOf(auto_bill::matchAssetByHintOrTail(in.candidates, in.bankCards, in.bookId, in.links, hint,
                                                                 {bill.cardTail, in.inputText, source}));
    }
    if (transfer) {
        d.toAssetId = enrichCandidateId(in.candidates, match.toAssetId);
        if (!d.toAssetId)
            d.toAssetId = enrichIdOf(auto_bill::matchAssetByHintOrTail(in.candidates, in.bankCards, in.bookId, in.links,
                                                                       bill.toAccountHint));
    }

    const QString parserRemark = bill.keywordText.trimmed();
    d.remark = match.remark && !match.remark->trimmed().isEmpty() ? match.remark->trimmed() : parserRemark;
    d.explicitCurrency = bill.currency ? bill.currency : auto_bill::detectExplicitPaymentCurrency(in.inputText);
    // The parser's word is kept even when a rule rewrote the remark: rule remark "Lunch" with
    // keyword "cafe" gives remark "Lunch" and rule keyword "cafe".
    d.ruleKeyword = parserRemark.isEmpty() ? d.remark : parserRemark;
    d.engineLabel = auto_bill::friendlyAutoBillAppName(source);
    d.amount = bill.amount;
    d.discount = bill.discount;
    d.recordTime = bill.recordTime;
    return d;
}

} // namespace zm::quick_entry
