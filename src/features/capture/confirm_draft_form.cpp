/*
 * Turns a pending draft and the user's edits into the arguments of a confirm call, with no state
 * beyond what is passed in. The form keeps raw choices, and effectiveSelections checks them
 * against the current lists on each use, so a choice that left a list falls away without the form
 * being rewritten. The book is settled first, because the funding accounts depend on it. draftOf
 * sends those same effective selections, so the call matches what the panel shows.
 */
#include "features/capture/confirm_draft_form.h"

#include "core/failure.h"
#include "core/json_text.h"
#include "domain/account/funding_accounts.h"
#include "domain/automation/url_scheme.h"
#include "features/capture/auto_bill_cards.h"
#include "ui/kit/kit_rules.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace zm::capture {

using automation::parseUrlMoney;

namespace {

// An id that is none or no longer listed gives none: with ids 3 and 5, 5 gives 5 and 9 gives none.
std::optional<qint64> among(std::optional<qint64> id, const std::vector<qint64>& ids)
{
    if (id && std::find(ids.begin(), ids.end(), *id) != ids.end())
        return id;
    return std::nullopt;
}

std::vector<qint64> idsOf(const std::vector<db::Asset>& accounts)
{
    std::vector<qint64> out;
    for (const db::Asset& a : accounts)
        out.push_back(a.id);
    return out;
}

// Writes a missing id as null, so the payload list keeps its length and positions.
nlohmann::ordered_json optionalId(const std::optional<qint64>& id)
{
    return id ? nlohmann::ordered_json(*id) : nlohmann::ordered_json(nullptr);
}

} // namespace

ConfirmDraftForm ConfirmDraftForm::of(const auto_bill::AutoBillDraft& draft)
{
    ConfirmDraftForm f;
    f.amountText = draft.money.decimal();
    // A zero discount opens as blank text, the same as no discount.
    if (draft.discount && !draft.discount->isZero())
        f.discountText = draft.discount->decimal();
    f.remarkText = draft.primaryRemark().trimmed();
    // The keyword starts as the remark, so setLearnRule has something to fill only after the
    // keyword was blank or blanked.
    f.ruleKeywordText = f.remarkText;
    f.recordType = draft.billType;
    f.categoryId = draft.categoryId;
    f.assetId = draft.assetId;
    f.toAssetId = draft.toAssetId;
    return f;
}

void ConfirmDraftForm::setLearnRule(bool on)
{
    // Only the step from off to on fills the keyword, and a keyword already typed is kept.
    if (on && !learnRule && ruleKeywordText.trimmed().isEmpty() && !remarkText.trimmed().isEmpty())
        ruleKeywordText = remarkText.trimmed();
    learnRule = on;
}

qint64 effectiveBookId(const auto_bill::AutoBillDraft& draft, const ConfirmDraftLists& lists)
{
    if (!draft.bookId)
        return lists.currentBookId;
    // A list that is loading or empty cannot show that the book is gone, so the draft's own book
    // stands. With books 1 and 2 loaded and 2 current, a draft of book 7 goes to 2.
    if (!lists.books || lists.books->empty())
        return *draft.bookId;
    for (const db::AccountBook& b : *lists.books) {
        if (b.id == *draft.bookId)
            return *draft.bookId;
    }
    return lists.currentBookId;
}

std::vector<db::RecordCategory> categoryChoices(const std::vector<db::RecordCategory>& categories, int recordType)
{
    std::vector<ui::CategoryRow> rows;
    rows.reserve(categories.size());
    for (const db::RecordCategory& c : categories)
        rows.push_back({c.id, c.name, c.icon, c.type, c.parentCatId, c.colorFill.value_or(QString()), c.isHide});
    // The filter knows only income (1) and expense (0), so a transfer gets the expense categories
    // here; draftOf drops the category for transfers.
    const std::vector<ui::CategoryRow> visible =
        ui::filterVisibleCategories(rows, ledger::recordTypeOf(recordType) == ledger::RecordType::income ? 1 : 0);
    QSet<qint64> keep;
    for (const ui::CategoryRow& r : visible)
        keep.insert(r.id);
    // Walking the input again by id returns the full rows in their original order, whatever order
    // the filter gave.
    std::vector<db::RecordCategory> out;
    for (const db::RecordCategory& c : categories) {
        if (keep.contains(c.id))
            out.push_back(c);
    }
    return out;
}

std::vector<db::Asset> fundingAccounts(const ConfirmDraftLists& lists, qint64 bookId)
{
    QList<account::FundingCandidate> candidates;
    for (const db::Asset& a : lists.accounts)
        candidates.append({a.id, a.type, a.status});
    // Maps each account to the books it is linked to. An account without links has no entry, and
    // fundingAccountIds decides what that means.
    QHash<qint64, QSet<qint64>> books;
    for (const db::AssetBook& link : lists.assetBooks)
        books[link.assetId].insert(link.bookId);
    const QList<qint64> ids = account::fundingAccountIds(candidates, books, bookId);
    const QSet<qint64> keep(ids.begin(), ids.end());
    std::vector<db::Asset> out;
    for (const db::Asset& a : lists.accounts) {
        if (keep.contains(a.id))
            out.push_back(a);
    }
    return out;
}

EffectiveSelections effectiveSelections(const ConfirmDraftForm& form, const auto_bill::AutoBillDraft& draft,
                                        const ConfirmDraftLists& lists)
{
    EffectiveSelections s;
    s.bookId = effectiveBookId(draft, lists);
    const std::vector<db::RecordCategory> choices = categoryChoices(lists.categories, form.recordType);
    if (!choices.empty()) {
        // The first choice is the fallback. With choices 4 and 9, a form holding 9 gives 9, while
        // 12 or none gives 4; this is also what happens when the type changes and the old category
        // belongs to the other type.
        s.categoryId = choices.front().id;
        for (const db::RecordCategory& c : choices) {
            if (form.categoryId && c.id == *form.categoryId)
                s.categoryId = c.id;
        }
    }
    const std::vector<qint64> funding = idsOf(fundingAccounts(lists, s.bookId));
    // Unlike the category, an account that no longer qualifies is not replaced by another one.
    s.assetId = among(form.assetId, funding);
    s.toAssetId = among(form.toAssetId, funding);
    return s;
}

QString labelCurrency(const auto_bill::AutoBillDraft& draft, const std::optional<QString>& accountCurrency)
{
    return draftCurrencyCode(draft, accountCurrency);
}

QString amountLabel(const QString& currency)
{
    return currency == QLatin1String("CNY") ? QStringLiteral("金额（元）") : QStringLiteral("金额（%1）").arg(currency);
}

QString discountLabel(const QString& currency)
{
    return currency == QLatin1String("CNY") ? QStringLiteral("优惠减免（元，可清空）")
                                            : QStringLiteral("优惠减免（%1，可清空）").arg(currency);
}

QString learnRuleTitle(const QString& keyword)
{
    const QString k = keyword.trimmed();
    return k.isEmpty() ? QStringLiteral("同时记住为关键词映射规则") : QStringLiteral("记住「%1」下次自动匹配").arg(k);
}

std::variant<ConfirmDraftCall, QString> draftOf(const ConfirmDraftForm& form, const auto_bill::AutoBillDraft& draft,
                                                const ConfirmDraftLists& lists)
{
    Money amount = Money::zero();
    std::optional<Money> discount;
    // parseUrlMoney reports bad text by throwing a Failure, whose message becomes the refusal. The
    // amount is parsed first, so its message wins when both fields are wrong.
    try {
        amount = parseUrlMoney(form.amountText, QStringLiteral("入账金额"));
        if (!form.discountText.trimmed().isEmpty()) {
            const Money d = parseUrlMoney(form.discountText, QStringLiteral("优惠金额"), true);
            // A discount equal to the amount passes: 20 off 20 is accepted, 21 off 20 is refused.
            if (d.units() > amount.units())
                return QStringLiteral("优惠金额不能大于账单金额");
            if (!d.isZero())
                discount = d;
        }
    } catch (const Failure& f) {
        return f.message();
    }
    const EffectiveSelections s = effectiveSelections(form, draft, lists);
    const bool transfer = ledger::recordTypeOf(form.recordType) == ledger::RecordType::transfer;
    // effectiveSelections picks a category for a transfer too, so it has to be removed here.
    const std::optional<qint64> categoryId = transfer ? std::nullopt : s.categoryId;
    const QString remark = form.remarkText.trimmed();
    const QString keyword = form.ruleKeywordText.trimmed();

    ConfirmDraftCall call;
    call.draftId = draft.id.value_or(0);
    // The notifier obtains the command id from this list. A value newly added to the overrides
    // belongs here as well, or two calls differing only in that value would present the same
    // payload.
    call.payload = nlohmann::ordered_json::array(
        {"confirm-dialog", call.draftId, s.bookId, form.recordType, amount.toJson(),
         discount ? discount->toJson() : nlohmann::ordered_json(nullptr), optionalId(categoryId), optionalId(s.assetId),
         optionalId(transfer ? s.toAssetId : std::nullopt), jsontext::toStd(remark), form.learnRule,
         jsontext::toStd(keyword)});
    auto_bill::ConfirmDraftOverrides& o = call.overrides;
    o.bookId = s.bookId;
    o.recordType = form.recordType;
    o.money = amount;
    o.discount = discount;
    // Set with or without a discount: when the field was emptied, o.discount is none and this flag
    // is what marks the discount as cleared.
    o.clearDiscount = true;
    o.categoryId = categoryId;
    // -1 states "no account" explicitly, so the override is set even when nothing is chosen.
    o.assetId = s.assetId.value_or(-1);
    // For other types the target stays unset, even if the form still holds one from an earlier
    // switch to transfer.
    if (transfer)
        o.toAssetId = s.toAssetId.value_or(-1);
    o.remark = remark;
    o.learnRule = form.learnRule;
    if (!keyword.isEmpty())
        o.ruleKeyword = keyword;
    return call;
}

} // namespace zm::capture
