#include "features/quick_entry/smart_quick_review.h"

#include "core/failure.h"
#include "core/json_text.h"
#include "domain/auto_bill/auto_map_keys.h"
#include "domain/automation/entity_refs.h"
#include "domain/automation/url_scheme.h"
#include "domain/ledger/ledger_entry.h"
#include "domain/ledger/rate_table.h"
#include "features/quick_entry/voice_evaluation.h"
#include "features/framework/shell_messages.h"

namespace zm::quick_entry {

using automation::filterVisibleCategories;
using automation::parseUrlMoney;

namespace {

const QString kSmartAnchorCode = QStringLiteral("CNY");

Failure smartInvalid(const char* message) { return Failure(FailureCode::validation, QString::fromUtf8(message)); }

const CandidateAccount* smartListed(const QList<CandidateAccount>& accounts, std::optional<qint64> id)
{
    if (!id)
        return nullptr;
    for (const CandidateAccount& a : accounts)
        if (a.id == *id)
            return &a;
    return nullptr;
}

std::optional<db::Asset> smartRowOf(const std::vector<db::Asset>& accounts, std::optional<qint64> id)
{
    if (!id)
        return std::nullopt;
    for (const db::Asset& a : accounts)
        if (a.id == *id)
            return a;
    return std::nullopt;
}

nlohmann::ordered_json smartIdOrNull(std::optional<qint64> id)
{
    return id ? nlohmann::ordered_json(*id) : nlohmann::ordered_json(nullptr);
}

std::optional<QString> smartCategoryName(const QList<catalog::CategoryRef>& categories, std::optional<qint64> id)
{
    if (id)
        for (const catalog::CategoryRef& c : categories)
            if (c.id == *id)
                return c.name;
    return std::nullopt;
}

// The booked record: its amount and the currency of its account, for the
// notice.
struct SmartBooked {
    Money money = Money::zero();
    QString currencyCode;
};

// The currency step, the command id and the save of a checked bill. Fails
// with the currency step's and the ledger's Failures.
QCoro::Task<SmartBooked> bookSmartReviewed(SmartQuickReviewForm form, SmartQuickReviewDraft d,
                                           std::vector<db::Asset> accounts, qint64 bookId, SmartQuickConfirmContext ctx)
{
    const bool transfer = ledger::recordTypeOf(d.type) == ledger::RecordType::transfer;
    const Money net = d.discount ? Money::minor(d.amount.units() - d.discount->units(), d.amount.currency()) : d.amount;
    const std::optional<db::Asset> account = smartRowOf(accounts, d.assetId);
    const std::optional<db::Asset> receiving = transfer ? smartRowOf(accounts, d.toAssetId) : std::nullopt;
    const auto_bill::CurrencyBooking booking = co_await auto_bill::buildCurrencyExtra(
        ctx.database, d.discount, form.explicitCurrency, d.amount, net, account, d.type, receiving);

    const nlohmann::ordered_json currency = form.explicitCurrency
        ? nlohmann::ordered_json(jsontext::toStd(*form.explicitCurrency))
        : nlohmann::ordered_json(nullptr);
    const nlohmann::ordered_json payload = nlohmann::ordered_json::array(
        {"smart-quick-save", ctx.nextSequence(), bookId, d.type, d.amount.toJson(),
         d.discount ? d.discount->toJson() : nlohmann::ordered_json(nullptr), currency, smartIdOrNull(d.categoryId),
         smartIdOrNull(d.assetId), smartIdOrNull(d.toAssetId), jsontext::toStd(d.remark), form.recordTime});
    const QString commandId = hashedVoiceCommandId(QStringLiteral("smart-q:"), *ctx.commandIds, payload);

    ledger::RecordDraft draft;
    draft.type = ledger::recordTypeOf(d.type);
    draft.bookId = bookId;
    draft.money = booking.money;
    draft.recordTime = form.recordTime;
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
    SmartBooked out;
    out.money = booking.money;
    out.currencyCode =
        (account ? ledger::normalizeCurrency(account->currency) : std::nullopt).value_or(kSmartAnchorCode);
    co_return out;
}

} // namespace

SmartQuickReviewForm SmartQuickReviewForm::ofDraft(const SmartQuickDraft& d)
{
    SmartQuickReviewForm f;
    f.amountText = d.amount.decimal();
    f.discountText = d.discount && !d.discount->isZero() ? d.discount->decimal() : QString();
    f.remarkText = d.remark;
    f.type = d.type;
    f.categoryId = d.categoryId;
    f.assetId = d.assetId;
    f.toAssetId = d.toAssetId;
    f.explicitCurrency = d.explicitCurrency;
    f.recordTime = d.recordTime;
    f.ruleKeyword = d.ruleKeyword.trimmed();
    f.engineLabel = d.engineLabel;
    return f;
}

std::optional<qint64> effectiveCategory(const SmartQuickReviewForm& form, const QList<catalog::CategoryRef>& categories)
{
    if (ledger::recordTypeOf(form.type) == ledger::RecordType::transfer)
        return std::nullopt;
    const QList<catalog::CategoryRef> visible =
        filterVisibleCategories(categories, ledger::recordTypeOf(form.type) == ledger::RecordType::income ? 1 : 0);
    if (form.categoryId)
        for (const catalog::CategoryRef& c : visible)
            if (c.id == *form.categoryId)
                return c.id;
    if (visible.isEmpty())
        return std::nullopt;
    return visible.first().id;
}

std::optional<qint64> effectiveAccount(const SmartQuickReviewForm& form, const QList<CandidateAccount>& accounts)
{
    return smartListed(accounts, form.assetId) ? form.assetId : std::nullopt;
}

std::optional<qint64> effectiveToAccount(const SmartQuickReviewForm& form, const QList<CandidateAccount>& accounts)
{
    return smartListed(accounts, form.toAssetId) ? form.toAssetId : std::nullopt;
}

SmartQuickReviewDraft draftOf(const SmartQuickReviewForm& form, const QList<catalog::CategoryRef>& categories,
                              const QList<CandidateAccount>& accounts)
{
    SmartQuickReviewDraft d;
    d.type = form.type;
    const bool transfer = ledger::recordTypeOf(d.type) == ledger::RecordType::transfer;
    d.amount = parseUrlMoney(form.amountText, QStringLiteral("金额"));
    const QString discount = form.discountText.trimmed();
    if (!discount.isEmpty()) {
        const Money m = parseUrlMoney(discount, QStringLiteral("优惠金额"), true);
        if (m.units() > d.amount.units())
            throw smartInvalid("优惠金额不能大于账单金额");
        if (!m.isZero())
            d.discount = m;
    }
    d.categoryId = effectiveCategory(form, categories);
    d.assetId = effectiveAccount(form, accounts);
    if (transfer)
        d.toAssetId = effectiveToAccount(form, accounts);
    if (transfer && (!d.assetId || !d.toAssetId))
        throw smartInvalid("转账必须同时选择转出账户与转入账户");
    if (transfer && *d.assetId == *d.toAssetId)
        throw smartInvalid("转出账户和转入账户不能相同");
    if (!transfer && !d.categoryId)
        throw smartInvalid("请选择账单分类");
    d.remark = form.remarkText.trimmed();
    const QString keyword = form.ruleKeyword.trimmed();
    d.ruleKeyword = keyword.isEmpty() ? d.remark : keyword;
    return d;
}

QString smartQuickDisplayCurrency(const SmartQuickReviewForm& form, const QList<CandidateAccount>& accounts)
{
    if (const auto code = ledger::normalizeCurrency(form.explicitCurrency))
        return *code;
    if (const CandidateAccount* a = smartListed(accounts, form.assetId))
        if (const auto code = ledger::normalizeCurrency(a->currency))
            return *code;
    return kSmartAnchorCode;
}

QString smartQuickAmountLabel(const QString& code)
{
    return code == kSmartAnchorCode ? QStringLiteral("金额（元）") : QStringLiteral("金额（%1）").arg(code);
}

QString smartQuickDiscountLabel(const QString& code)
{
    return code == kSmartAnchorCode ? QStringLiteral("优惠减免（元，可选）")
                                    : QStringLiteral("优惠减免（%1，可选）").arg(code);
}

QString smartQuickRuleLine(const SmartQuickReviewForm& form, const QList<catalog::CategoryRef>& categories,
                           const QList<CandidateAccount>& accounts)
{
    const QString keyword = (form.ruleKeyword.trimmed().isEmpty() ? form.remarkText : form.ruleKeyword).trimmed();
    if (keyword.isEmpty() || !auto_bill::isAutoMapRuleKey(keyword))
        return QString();
    QString target;
    if (ledger::recordTypeOf(form.type) == ledger::RecordType::transfer) {
        const CandidateAccount* from = smartListed(accounts, form.assetId);
        const CandidateAccount* to = smartListed(accounts, form.toAssetId);
        target = (from ? from->name : QStringLiteral("转出")) + QStringLiteral(" → ")
            + (to ? to->name : QStringLiteral("转入"));
    } else {
        QStringList parts;
        if (const auto name = smartCategoryName(categories, effectiveCategory(form, categories)))
            parts.append(*name);
        const CandidateAccount* a = smartListed(accounts, form.assetId);
        parts.append(a ? a->name : QStringLiteral("未选账户"));
        target = parts.join(QStringLiteral(" · "));
    }
    return QStringLiteral("记住「") + keyword + QStringLiteral(" → ") + target + QStringLiteral("」");
}

QList<CandidateAccount> candidateAccountsOf(const std::vector<db::Asset>& candidates)
{
    QList<CandidateAccount> out;
    for (const db::Asset& a : candidates)
        out.append({a.id, a.name, a.currency.value_or(QString())});
    return out;
}

QCoro::Task<SmartQuickConfirmResult> confirmSmartQuickReview(SmartQuickReviewForm form,
                                                             QList<catalog::CategoryRef> categories,
                                                             std::vector<db::Asset> accounts, qint64 bookId,
                                                             SmartQuickConfirmContext ctx)
{
    const auto shown = [&ctx] { return !ctx.isShown || ctx.isShown(); };
    SmartQuickConfirmResult result;
    std::optional<SmartBooked> booked;
    try {
        const SmartQuickReviewDraft d = draftOf(form, categories, candidateAccountsOf(accounts));

        auto_bill::LearnedRuleInput rule;
        rule.remember = form.learnRule;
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
            f.currency = form.explicitCurrency;
            f.categoryId = d.categoryId;
            f.assetId = d.assetId;
            f.toAssetId = d.toAssetId;
            f.remark = d.remark;
            f.recordTime = form.recordTime;
            if (shown()) {
                ctx.onPrefill(entry::SmartQuickPrefillResult(std::move(f)));
                result.prefilled = true;
            }
            co_return result;
        }
        booked = co_await bookSmartReviewed(form, d, accounts, bookId, ctx);
    } catch (const Failure& f) {
        result.errorText = f.message();
    }
    if (!booked) {
        if (!shown())
            result.errorText.clear();
        co_return result;
    }

    // Saved: from here the confirmation succeeds whatever the symbol read
    // does, so the next press cannot book the bill a second time.
    result.booked = true;
    QString symbol;
    try {
        symbol = co_await auto_bill::resolveCurrencySymbol(ctx.database, booked->currencyCode);
    } catch (const Failure&) {
        symbol = auto_bill::fallbackCurrencySymbol(booked->currencyCode);
    }
    result.notice = QStringLiteral("已确认入账 ") + symbol + booked->money.decimal();
    if (shown() && ctx.messenger && !ctx.panelShowsNotice)
        ctx.messenger->showShort(result.notice);
    co_return result;
}

void SmartQuickSingleReview::apply(const SmartQuickDraft& draft, std::optional<QString> infoText)
{
    form = SmartQuickReviewForm::ofDraft(draft);
    hasDraft = true;
    info = std::move(infoText);
    error.reset();
}

std::optional<SmartQuickReviewForm> SmartQuickSingleReview::beginConfirm()
{
    if (submitting)
        return std::nullopt;
    submitting = true;
    error.reset();
    return form;
}

SmartQuickSingleReview::End SmartQuickSingleReview::finishConfirm(const SmartQuickConfirmResult& result,
                                                                  bool hasOnCompleted)
{
    submitting = false;
    End end;
    if (!result.errorText.isEmpty()) {
        error = result.errorText;
        return end;
    }
    if (!result.booked)
        return end; // a hand-over keeps the form; the host closes
    if (hasOnCompleted) {
        end.callCompleted = true;
        return end;
    }
    form.amountText.clear();
    form.discountText.clear();
    form.remarkText.clear();
    form.explicitCurrency.reset();
    hasDraft = false;
    info = result.notice;
    end.clearInput = true;
    return end;
}

} // namespace zm::quick_entry
