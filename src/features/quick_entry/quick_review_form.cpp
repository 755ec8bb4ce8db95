/*
 * Turns a review form into the values a screen shows and, on confirmation, into a handed-back
 * prefill or a booked record. The view and the draft resolve category and accounts through the
 * same effective functions, so what is shown is what gets booked. draftOf makes the checks and
 * throws a Failure, which confirmQuickReview turns into errorText. Confirmation runs in a fixed
 * order: draft, learned rule, then either the prefill or the currency step and save, with the
 * notice last.
 */
#include "features/quick_entry/quick_review_form.h"

#include "core/failure.h"
#include "core/json_text.h"
#include "domain/auto_bill/auto_map_keys.h"
#include "domain/automation/entity_refs.h"
#include "domain/automation/url_scheme.h"
#include "domain/ledger/ledger_entry.h"
#include "domain/ledger/rate_table.h"
#include "features/quick_entry/voice_evaluation.h"
#include "ui/kit/display_format.h"
#include "ui/kit/kit_rules.h"

#include <QDateTime>

namespace zm::quick_entry {

namespace {

// The currency assumed when neither the form nor the account names a usable one; its labels say 元
// instead of a code.
const QString kReviewAnchorCode = QStringLiteral("CNY");

Failure reviewInvalid(const char* message) { return Failure(FailureCode::validation, QString::fromUtf8(message)); }

// Returns a copy of the row; no id, or an id that is not in the list, gives none.
std::optional<db::Asset> reviewRowOf(const std::vector<db::Asset>& accounts, std::optional<qint64> id)
{
    if (!id)
        return std::nullopt;
    for (const db::Asset& a : accounts)
        if (a.id == *id)
            return a;
    return std::nullopt;
}

nlohmann::ordered_json reviewIdOrNull(std::optional<qint64> id)
{
    return id ? nlohmann::ordered_json(*id) : nlohmann::ordered_json(nullptr);
}

std::optional<QString> reviewCategoryName(const QList<catalog::CategoryRef>& categories, std::optional<qint64> id)
{
    if (id)
        for (const catalog::CategoryRef& c : categories)
            if (c.id == *id)
                return c.name;
    return std::nullopt;
}

// The booked record: its amount and the currency of its account, for the
// notice.
struct ReviewBooked {
    Money money = Money::zero();
    QString currencyCode;
};

// Builds the array the command id is made from, so the order and number of its slots matter. A
// missing value is written as null to hold its place. Each call draws a new number from
// ctx.nextSequence(), so it is called once per booking.
nlohmann::ordered_json bookingPayload(const QuickReviewForm& form, const QuickReviewDraft& d, qint64 bookId,
                                      const ReviewBooking& booking, const QuickReviewContext& ctx)
{
    nlohmann::ordered_json payload =
        nlohmann::ordered_json::array({booking.payloadName, ctx.nextSequence(), bookId, d.type, d.amount.toJson(),
                                       d.discount ? d.discount->toJson() : nlohmann::ordered_json(nullptr)});
    // This slot exists only for booking kinds that ask for it: the array has 12 entries with it
    // and 11 without. Within such a kind an unnamed currency is still written, as null.
    if (booking.payloadNamesCurrency)
        payload.push_back(form.currency ? nlohmann::ordered_json(jsontext::toStd(*form.currency))
                                        : nlohmann::ordered_json(nullptr));
    payload.push_back(reviewIdOrNull(d.categoryId));
    payload.push_back(reviewIdOrNull(d.assetId));
    payload.push_back(reviewIdOrNull(d.toAssetId));
    payload.push_back(jsontext::toStd(d.remark));
    payload.push_back(form.recordTime);
    return payload;
}

// The currency step, the command id and the save of a checked bill. Fails
// with the currency step's and the ledger's Failures.
QCoro::Task<ReviewBooked> bookReviewed(QuickReviewForm form, QuickReviewDraft d, std::vector<db::Asset> accounts,
                                       qint64 bookId, ReviewBooking kind, QuickReviewContext ctx)
{
    const bool transfer = ledger::recordTypeOf(d.type) == ledger::RecordType::transfer;
    // The net is worked out in minor units: 100.00 less 10.00 is 10000 - 1000 = 9000, or 90.00.
    // draftOf has refused a discount above the amount, so the result cannot be negative.
    const Money net = d.discount ? Money::minor(d.amount.units() - d.discount->units(), d.amount.currency()) : d.amount;
    const std::optional<db::Asset> account = reviewRowOf(accounts, d.assetId);
    const std::optional<db::Asset> receiving = transfer ? reviewRowOf(accounts, d.toAssetId) : std::nullopt;
    const auto_bill::CurrencyBooking booking = co_await auto_bill::buildCurrencyExtra(
        ctx.database, d.discount, form.currency, d.amount, net, account, d.type, receiving);

    // The payload takes the amounts as reviewed, from the draft, and not those the currency step
    // returned.
    const nlohmann::ordered_json payload = bookingPayload(form, d, bookId, kind, ctx);
    const QString commandId = hashedVoiceCommandId(QString::fromLatin1(kind.idPrefix), *ctx.commandIds, payload);

    ledger::RecordDraft draft;
    draft.type = ledger::recordTypeOf(d.type);
    draft.bookId = bookId;
    // Money, discount and extra come from the currency step's result, so the ledger stores its
    // figures and not the typed ones.
    draft.money = booking.money;
    draft.recordTime = form.recordTime;
    draft.remark = d.remark;
    draft.extra = booking.extra;
    draft.discount = booking.discount;
    // A transfer puts its paying account into fromAssetId and leaves assetId and categoryId at -1,
    // the mark for none. Other types use assetId and leave the two transfer fields alone.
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
    ReviewBooked out;
    out.money = booking.money;
    // The notice needs the currency of the paying account, even for a transfer. No account, or one
    // without a usable code, falls back to CNY.
    out.currencyCode =
        (account ? ledger::normalizeCurrency(account->currency) : std::nullopt).value_or(kReviewAnchorCode);
    co_return out;
}

} // namespace

// A choice counts only while it is among the visible categories of the form's type. If expense
// category 7 was chosen and the type then becomes income, 7 is no longer listed: chosenOnly gives
// none, and otherwise the first visible income category is taken. Transfers have no category.
std::optional<qint64> effectiveCategory(const QuickReviewForm& form, const QList<catalog::CategoryRef>& categories,
                                        ReviewCategoryRule rule)
{
    if (ledger::recordTypeOf(form.type) == ledger::RecordType::transfer)
        return std::nullopt;
    const QList<catalog::CategoryRef> visible = automation::filterVisibleCategories(
        categories, ledger::recordTypeOf(form.type) == ledger::RecordType::income ? 1 : 0);
    if (form.categoryId)
        for (const catalog::CategoryRef& c : visible)
            if (c.id == *form.categoryId)
                return c.id;
    if (rule == ReviewCategoryRule::chosenOnly || visible.isEmpty())
        return std::nullopt;
    return visible.first().id;
}

// An id that is missing from the listed accounts counts as not chosen, so a stale choice is
// neither shown nor booked.
std::optional<qint64> effectiveAccount(const QuickReviewForm& form, const QList<CandidateAccount>& accounts)
{
    return listedCandidateAccount(accounts, form.assetId) ? form.assetId : std::nullopt;
}

std::optional<qint64> effectiveToAccount(const QuickReviewForm& form, const QList<CandidateAccount>& accounts)
{
    return listedCandidateAccount(accounts, form.toAssetId) ? form.toAssetId : std::nullopt;
}

QuickReviewView quickReviewViewOf(const QuickReviewForm& f, const QList<catalog::CategoryRef>& categories,
                                  const QList<CandidateAccount>& accounts, ReviewCategoryRule rule)
{
    QuickReviewView v;
    v.recordType = f.type;
    v.transfer = ledger::recordTypeOf(f.type) == ledger::RecordType::transfer;
    v.amountText = f.amountText;
    v.discountText = f.discountText;
    v.remarkText = f.remarkText;
    // This looks at the text and not at its value, so "0" still shows the discount although
    // draftOf turns a zero into no discount.
    v.showDiscount = !f.discountText.trimmed().isEmpty();
    const QString display = reviewDisplayCurrency(f, accounts);
    v.amountLabel = reviewAmountLabel(display);
    v.discountLabel = reviewDiscountLabel(display);
    // From here -1 stands for none, as the view holds plain numbers.
    v.shownCategoryId = effectiveCategory(f, categories, rule).value_or(-1);
    v.shownAssetId = effectiveAccount(f, accounts).value_or(-1);
    v.shownToAssetId = effectiveToAccount(f, accounts).value_or(-1);
    v.ruleLine = reviewRuleLine(f, categories, accounts, rule);
    v.learnRule = f.learnRule;
    v.engineLabel = f.engineLabel;
    v.recordTimeMs = f.recordTime;
    v.recordTimeText = ui::formatDateTime(QDateTime::fromMSecsSinceEpoch(f.recordTime));
    return v;
}

QList<ui::OptionValue> reviewCategoryOptions(const std::vector<db::RecordCategory>& rows, qint64 type,
                                             const QString& testIdPrefix)
{
    // The rows are copied into the kit's own type so that its filter and option builder can be
    // used. The hidden flag and the parent id go along because both are part of that row.
    std::vector<ui::CategoryRow> kitRows;
    kitRows.reserve(rows.size());
    for (const db::RecordCategory& c : rows)
        kitRows.push_back({c.id, c.name, c.icon, c.type, c.parentCatId, c.colorFill.value_or(QString()), c.isHide});
    QList<ui::OptionValue> options;
    for (const ui::CategoryOption& o : ui::buildCategoryOptions(ui::filterVisibleCategories(kitRows, type)))
        options.append(
            ui::OptionValue{QVariant::fromValue(o.value), o.label, QString(), testIdPrefix + QString::number(o.value)});
    return options;
}

// The order of the checks decides which message appears when several things are wrong: amount,
// discount, transfer accounts, then category. The first failure is thrown and ends the draft.
QuickReviewDraft draftOf(const QuickReviewForm& form, const QList<catalog::CategoryRef>& categories,
                         const QList<CandidateAccount>& accounts, ReviewCategoryRule rule)
{
    QuickReviewDraft d;
    d.type = form.type;
    const bool transfer = ledger::recordTypeOf(d.type) == ledger::RecordType::transfer;
    d.amount = automation::parseUrlMoney(form.amountText, QStringLiteral("金额"));
    const QString discount = form.discountText.trimmed();
    if (!discount.isEmpty()) {
        const Money m = automation::parseUrlMoney(discount, QStringLiteral("优惠金额"), true);
        // A discount equal to the amount passes. A zero leaves d.discount empty, so later steps
        // see one form of "no discount".
        if (m.units() > d.amount.units())
            throw reviewInvalid("优惠金额不能大于账单金额");
        if (!m.isZero())
            d.discount = m;
    }
    d.categoryId = effectiveCategory(form, categories, rule);
    d.assetId = effectiveAccount(form, accounts);
    // Filled for transfers only, so a receiving account left over from an earlier type does not
    // reach the payload, the rule or the prefill.
    if (transfer)
        d.toAssetId = effectiveToAccount(form, accounts);
    // Has to precede the comparison below, which dereferences both ids.
    if (transfer && (!d.assetId || !d.toAssetId))
        throw reviewInvalid("转账必须同时选择转出账户与转入账户");
    if (transfer && *d.assetId == *d.toAssetId)
        throw reviewInvalid("转出账户和转入账户不能相同");
    // With the rule that falls back to the first visible category, this is reached only when the
    // type has no visible category at all.
    if (!transfer && !d.categoryId)
        throw reviewInvalid("请选择账单分类");
    d.remark = form.remarkText.trimmed();
    const QString keyword = form.ruleKeyword.trimmed();
    // Without a keyword of its own the rule uses the trimmed remark, which may itself be empty.
    d.ruleKeyword = keyword.isEmpty() ? d.remark : keyword;
    return d;
}

// The currency named on the form wins, then that of the account in assetId, then CNY. A code that
// normalizeCurrency rejects is passed over like a missing one.
QString reviewDisplayCurrency(const QuickReviewForm& form, const QList<CandidateAccount>& accounts)
{
    if (const auto code = ledger::normalizeCurrency(form.currency))
        return *code;
    if (const CandidateAccount* a = listedCandidateAccount(accounts, form.assetId))
        if (const auto code = ledger::normalizeCurrency(a->currency))
            return *code;
    return kReviewAnchorCode;
}

QString reviewAmountLabel(const QString& code)
{
    return code == kReviewAnchorCode ? QStringLiteral("金额（元）") : QStringLiteral("金额（%1）").arg(code);
}

QString reviewDiscountLabel(const QString& code)
{
    return code == kReviewAnchorCode ? QStringLiteral("优惠减免（元，可选）")
                                     : QStringLiteral("优惠减免（%1，可选）").arg(code);
}

// Previews the rule that learning would save, or gives an empty text when the keyword cannot serve
// as a rule key. Keyword 咖啡 with category 餐饮 and no account gives 记住「咖啡 → 餐饮 · 未选账户」.
QString reviewRuleLine(const QuickReviewForm& form, const QList<catalog::CategoryRef>& categories,
                       const QList<CandidateAccount>& accounts, ReviewCategoryRule rule)
{
    // The same choice as in draftOf: the keyword first, then the remark. The two must stay alike,
    // or the line would promise a different rule from the one saved.
    const QString keyword = (form.ruleKeyword.trimmed().isEmpty() ? form.remarkText : form.ruleKeyword).trimmed();
    if (keyword.isEmpty() || !auto_bill::isAutoMapRuleKey(keyword))
        return QString();
    QString target;
    if (ledger::recordTypeOf(form.type) == ledger::RecordType::transfer) {
        const CandidateAccount* from = listedCandidateAccount(accounts, form.assetId);
        const CandidateAccount* to = listedCandidateAccount(accounts, form.toAssetId);
        target = (from ? from->name : QStringLiteral("转出")) + QStringLiteral(" → ")
            + (to ? to->name : QStringLiteral("转入"));
    } else {
        QStringList parts;
        // A missing category is left out of the line, while a missing account is named as not
        // chosen.
        if (const auto name = reviewCategoryName(categories, effectiveCategory(form, categories, rule)))
            parts.append(*name);
        const CandidateAccount* a = listedCandidateAccount(accounts, form.assetId);
        parts.append(a ? a->name : QStringLiteral("未选账户"));
        target = parts.join(QStringLiteral(" · "));
    }
    return QStringLiteral("记住「") + keyword + QStringLiteral(" → ") + target + QStringLiteral("」");
}

QList<CandidateAccount> candidateAccountsOf(const std::vector<db::Asset>& rows)
{
    QList<CandidateAccount> out;
    for (const db::Asset& a : rows)
        out.append({a.id, a.name, a.currency.value_or(QString())});
    return out;
}

// The arguments are taken by value because the coroutine outlives its first suspension; a
// reference to the caller's form or lists could dangle by then.
QCoro::Task<QuickReviewOutcome> confirmQuickReview(QuickReviewForm form, QList<catalog::CategoryRef> categories,
                                                   std::vector<db::Asset> accounts, qint64 bookId,
                                                   ReviewBooking booking, ReviewCategoryRule categoryRule,
                                                   QuickReviewContext ctx)
{
    QuickReviewOutcome result;
    // Filled only after createRecord has finished, so it tells a saved bill from a failed one
    // after the try block.
    std::optional<ReviewBooked> booked;
    try {
        const QuickReviewDraft d = draftOf(form, categories, candidateAccountsOf(accounts), categoryRule);

        auto_bill::LearnedRuleInput rule;
        rule.remember = form.learnRule;
        rule.assetId = d.assetId;
        rule.bookId = bookId;
        rule.categoryId = d.categoryId;
        rule.keyword = d.ruleKeyword;
        rule.toAssetId = d.toAssetId;
        rule.type = d.type;
        // Runs ahead of the prefill branch, so a bill that is handed back can teach its rule too.
        // A Failure leaving this step ends in errorText with nothing booked.
        co_await auto_bill::maybeSaveLearnedRule(ctx.ruleStep, rule);

        // With onPrefill set the bill is returned and not booked, so result.booked is not set
        // here. The amount stays gross with the discount beside it, and the currency is passed on
        // as the form names it.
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
            f.recordTime = form.recordTime;
            result.prefill = entry::SmartQuickPrefillResult(std::move(f));
            co_return result;
        }
        booked = co_await bookReviewed(form, d, accounts, bookId, booking, ctx);
    } catch (const Failure& f) {
        result.errorText = f.message();
    }
    // Reached without a booking only after a Failure, so errorText is already set; the prefill
    // path has returned above.
    if (!booked)
        co_return result;

    // Saved: from here the confirmation succeeds whatever the symbol read
    // does, so the next press cannot book the bill a second time.
    result.booked = true;
    QString symbol;
    try {
        symbol = co_await auto_bill::resolveCurrencySymbol(ctx.database, booked->currencyCode);
    } catch (const Failure&) {
        // The fallback is a plain call, as co_await is not allowed inside a catch handler.
        symbol = auto_bill::fallbackCurrencySymbol(booked->currencyCode);
    }
    // Shows the amount the currency step settled on, with the paying account's symbol, which may
    // differ from the amount typed.
    result.notice = QStringLiteral("已确认入账 ") + symbol + booked->money.decimal();
    co_return result;
}

} // namespace zm::quick_entry
