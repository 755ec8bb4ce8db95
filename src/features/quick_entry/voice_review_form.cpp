#include "features/quick_entry/voice_review_form.h"

#include "core/failure.h"
#include "core/json_text.h"
#include "domain/auto_bill/auto_map_keys.h"
#include "domain/auto_bill/quick_entry_accounts.h"
#include "domain/automation/entity_refs.h"
#include "domain/automation/url_scheme.h"
#include "domain/ledger/ledger_entry.h"
#include "domain/ledger/rate_table.h"
#include "features/framework/shell_messages.h"

namespace zm::quick_entry {

using automation::parseUrlMoney;

namespace {

const QString kAnchorCode = QStringLiteral("CNY");

Failure invalid(const char* message) { return Failure(FailureCode::validation, QString::fromUtf8(message)); }

QString decimalOrEmpty(const std::optional<Money>& m) { return m && !m->isZero() ? m->decimal() : QString(); }

std::optional<catalog::CategoryRef> visibleCategory(const QList<catalog::CategoryRef>& categories, int type,
                                                    std::optional<qint64> id)
{
    if (!id)
        return std::nullopt;
    for (const catalog::CategoryRef& c : automation::filterVisibleCategories(
             categories, ledger::recordTypeOf(type) == ledger::RecordType::income ? 1 : 0))
        if (c.id == *id)
            return c;
    return std::nullopt;
}

const VoiceListedAccount* listed(const QList<VoiceListedAccount>& accounts, std::optional<qint64> id)
{
    if (!id)
        return nullptr;
    for (const VoiceListedAccount& a : accounts)
        if (a.id == *id)
            return &a;
    return nullptr;
}

std::optional<db::Asset> rowOf(const std::vector<db::Asset>& accounts, std::optional<qint64> id)
{
    if (!id)
        return std::nullopt;
    for (const db::Asset& a : accounts)
        if (a.id == *id)
            return a;
    return std::nullopt;
}

nlohmann::ordered_json idOrNull(std::optional<qint64> id)
{
    return id ? nlohmann::ordered_json(*id) : nlohmann::ordered_json(nullptr);
}

// The booking of a checked bill; the record's amount and symbol for the
// notice. Fails with the currency step's and the ledger's Failures.
struct Booked {
    Money money = Money::zero();
    QString currencyCode;
};

QCoro::Task<Booked> bookReviewed(VoiceReviewForm form, VoiceReviewDraft d, std::vector<db::Asset> accounts,
                                 qint64 bookId, VoiceConfirmContext ctx)
{
    const bool transfer = ledger::recordTypeOf(d.type) == ledger::RecordType::transfer;
    const Money net = d.discount ? Money::minor(d.amount.units() - d.discount->units(), d.amount.currency()) : d.amount;
    const std::optional<db::Asset> account = rowOf(accounts, d.assetId);
    const std::optional<db::Asset> receiving = transfer ? rowOf(accounts, d.toAssetId) : std::nullopt;
    const auto_bill::CurrencyBooking booking = co_await auto_bill::buildCurrencyExtra(
        ctx.database, d.discount, form.currency, d.amount, net, account, d.type, receiving);

    const nlohmann::ordered_json payload = nlohmann::ordered_json::array(
        {"voice-manual-save", ctx.nextSequence(), bookId, d.type, d.amount.toJson(),
         d.discount ? d.discount->toJson() : nlohmann::ordered_json(nullptr), idOrNull(d.categoryId),
         idOrNull(d.assetId), idOrNull(d.toAssetId), jsontext::toStd(d.remark), form.recordTimeMs});
    const QString commandId = hashedVoiceCommandId(QStringLiteral("voice-m:"), *ctx.commandIds, payload);

    ledger::RecordDraft draft;
    draft.type = ledger::recordTypeOf(d.type);
    draft.bookId = bookId;
    draft.money = booking.money;
    draft.recordTime = form.recordTimeMs;
    draft.remark = d.remark;
    draft.extra = booking.extra;
    draft.discount = booking.discount;
    if (transfer) {
        draft.categoryId = -1;
        draft.assetId = -1;
        draft.fromAssetId = d.assetId.value_or(-1);
        draft.toAssetId = d.toAssetId.value_or(-1);
    } else {
        draft.categoryId = d.categoryId.value_or(-1);
        draft.assetId = d.assetId.value_or(-1);
    }
    co_await ctx.ledger->createRecord(commandId, draft);
    Booked out;
    out.money = booking.money;
    out.currencyCode = (account ? ledger::normalizeCurrency(account->currency) : std::nullopt).value_or(kAnchorCode);
    co_return out;
}

} // namespace

VoiceReviewForm VoiceReviewForm::ofDraft(const VoicePreParsedDraft& d)
{
    VoiceReviewForm f;
    f.amountText = d.amount.decimal();
    f.discountText = decimalOrEmpty(d.discount);
    f.remarkText = d.remark;
    f.recordType = d.type;
    f.categoryId = d.categoryId;
    f.assetId = d.assetId;
    f.toAssetId = d.toAssetId;
    f.currency = d.currency;
    f.recordTimeMs = d.recordTime;
    f.ruleKeyword = d.ruleKeyword;
    return f;
}

VoiceReviewForm VoiceReviewForm::ofRestored(const VoiceRestoredDraft& r)
{
    VoiceReviewForm f;
    f.amountText = r.amount.decimal();
    f.discountText = decimalOrEmpty(r.discount);
    f.remarkText = r.remark;
    f.recordType = r.type;
    f.categoryId = r.categoryId;
    f.assetId = r.assetId;
    f.toAssetId = r.toAssetId;
    f.currency = r.currency;
    f.recordTimeMs = r.recordTime;
    f.ruleKeyword = r.ruleKeyword;
    return f;
}

VoiceReviewDraft draftOf(const VoiceReviewForm& form, const QList<catalog::CategoryRef>& categories,
                         const QList<qint64>& accountIds)
{
    VoiceReviewDraft d;
    d.type = form.recordType;
    const bool transfer = ledger::recordTypeOf(d.type) == ledger::RecordType::transfer;
    d.amount = parseUrlMoney(form.amountText, QStringLiteral("金额"));
    const QString discount = form.discountText.trimmed();
    if (!discount.isEmpty()) {
        const Money m = parseUrlMoney(discount, QStringLiteral("优惠金额"), true);
        if (m.units() > d.amount.units())
            throw invalid("优惠金额不能大于账单金额");
        if (!m.isZero())
            d.discount = m;
    }
    if (!transfer)
        if (const auto c = visibleCategory(categories, d.type, form.categoryId))
            d.categoryId = c->id;
    if (form.assetId && accountIds.contains(*form.assetId))
        d.assetId = form.assetId;
    if (form.toAssetId && accountIds.contains(*form.toAssetId))
        d.toAssetId = form.toAssetId;
    if (transfer && (!d.assetId || !d.toAssetId))
        throw invalid("转账必须同时选择转出账户与转入账户");
    if (transfer && *d.assetId == *d.toAssetId)
        throw invalid("转出账户和转入账户不能相同");
    if (!transfer)
        d.toAssetId.reset();
    if (!transfer && !d.categoryId)
        throw invalid("请选择账单分类");
    d.remark = form.remarkText.trimmed();
    const QString keyword = form.ruleKeyword.trimmed();
    d.ruleKeyword = keyword.isEmpty() ? d.remark : keyword;
    return d;
}

QList<VoiceListedAccount> voiceListedAccounts(const std::vector<db::Asset>& accounts,
                                              const QList<automation::AssetBookLink>& links, qint64 bookId)
{
    QList<automation::FundingAssetRef> refs;
    for (const db::Asset& a : accounts)
        refs.append({a.id, a.name, a.type, a.status});
    QList<VoiceListedAccount> out;
    for (const automation::FundingAssetRef& r : auto_bill::quickEntryCandidateAccounts(refs, links, bookId))
        for (const db::Asset& a : accounts)
            if (a.id == r.id) {
                out.append({a.id, a.name, a.currency.value_or(QString())});
                break;
            }
    return out;
}

QString voiceDisplayCurrency(const VoiceReviewForm& form, const QList<VoiceListedAccount>& accounts)
{
    if (const auto code = ledger::normalizeCurrency(form.currency))
        return *code;
    if (const VoiceListedAccount* a = listed(accounts, form.assetId))
        if (const auto code = ledger::normalizeCurrency(a->currency))
            return *code;
    return kAnchorCode;
}

QString voiceAmountLabel(const QString& code)
{
    return code == kAnchorCode ? QStringLiteral("金额（元）") : QStringLiteral("金额（%1）").arg(code);
}

QString voiceDiscountLabel(const QString& code)
{
    return code == kAnchorCode ? QStringLiteral("优惠减免（元，可选）")
                               : QStringLiteral("优惠减免（%1，可选）").arg(code);
}

QString voiceRuleLine(const VoiceReviewForm& form, const QList<catalog::CategoryRef>& categories,
                      const QList<VoiceListedAccount>& accounts)
{
    const QString keyword = (form.ruleKeyword.trimmed().isEmpty() ? form.remarkText : form.ruleKeyword).trimmed();
    if (keyword.isEmpty() || !auto_bill::isAutoMapRuleKey(keyword))
        return QString();
    QString target;
    if (ledger::recordTypeOf(form.recordType) == ledger::RecordType::transfer) {
        const VoiceListedAccount* from = listed(accounts, form.assetId);
        const VoiceListedAccount* to = listed(accounts, form.toAssetId);
        target = (from ? from->name : QStringLiteral("转出")) + QStringLiteral(" → ")
            + (to ? to->name : QStringLiteral("转入"));
    } else {
        QStringList parts;
        if (const auto c = visibleCategory(categories, form.recordType, form.categoryId))
            parts.append(c->name);
        const VoiceListedAccount* a = listed(accounts, form.assetId);
        parts.append(a ? a->name : QStringLiteral("未选账户"));
        target = parts.join(QStringLiteral(" · "));
    }
    return QStringLiteral("记住「") + keyword + QStringLiteral(" → ") + target + QStringLiteral("」");
}

QCoro::Task<VoiceConfirmResult> confirmVoiceReview(VoiceReviewForm form, QList<catalog::CategoryRef> categories,
                                                   std::vector<db::Asset> accounts, qint64 bookId,
                                                   VoiceConfirmContext ctx)
{
    const auto shown = [&ctx] { return !ctx.isShown || ctx.isShown(); };
    VoiceConfirmResult result;
    VoiceReviewDraft d;
    std::optional<Booked> booked;
    try {
        QList<qint64> ids;
        for (const db::Asset& a : accounts)
            ids.append(a.id);
        d = draftOf(form, categories, ids);

        auto_bill::LearnedRuleInput rule;
        rule.remember = form.rememberRule;
        rule.assetId = d.assetId;
        rule.bookId = bookId;
        rule.categoryId = d.categoryId;
        rule.keyword = d.ruleKeyword;
        rule.toAssetId = d.toAssetId;
        rule.type = d.type;
        co_await auto_bill::maybeSaveLearnedRule(ctx.ruleStep, rule);

        if (ctx.onPrefill) {
            entry::SmartQuickPrefillResult::Fields f;
            f.type = d.type;
            f.amount = d.amount;
            f.discount = d.discount;
            f.currency = form.currency;
            f.categoryId = d.categoryId;
            f.assetId = d.assetId;
            f.toAssetId = d.toAssetId;
            f.remark = d.remark;
            f.recordTime = form.recordTimeMs;
            ctx.onPrefill(entry::SmartQuickPrefillResult(std::move(f)));
            result.close = shown();
            co_return result;
        }
        booked = co_await bookReviewed(form, d, accounts, bookId, ctx);
    } catch (const Failure& f) {
        result.errorText = f.message();
    }
    if (!booked) {
        if (!shown())
            result.errorText.clear();
        co_return result;
    }

    // Saved: the confirmation succeeds whatever the symbol read does.
    QString symbol;
    try {
        symbol = co_await auto_bill::resolveCurrencySymbol(ctx.database, booked->currencyCode);
    } catch (const Failure&) {
        symbol = auto_bill::fallbackCurrencySymbol(booked->currencyCode);
    }
    if (!shown())
        co_return result;
    if (ctx.messenger) {
        ctx.messenger->clearAll();
        ctx.messenger->showShort(QStringLiteral("已确认入账 ") + symbol + booked->money.decimal());
    }
    result.close = true;
    co_return result;
}

} // namespace zm::quick_entry
