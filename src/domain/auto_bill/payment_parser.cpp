/*
 * Turns one captured text into a payment or nothing, passing it through gates ordered from cheap
 * refusals to field readers. Exclusions and the verification-code check see the raw text; the
 * noise gates and built-in readers see the body with its loyalty tail removed. The user's rules
 * run between the noise gates and the channel gate, and their first result ends the parse. In the
 * built-in path, account hints feed the merchant, and the merchant feeds the category, so those
 * steps must keep their order.
 */
#include "domain/auto_bill/payment_parser.h"

#include "domain/auto_bill/card_tails.h"
#include "domain/auto_bill/noise_gates.h"
#include "domain/auto_bill/payment_amount.h"
#include "domain/auto_bill/payment_details.h"

#include <QSet>

namespace zm::auto_bill {

namespace {

// Membership is an exact, case-sensitive match on the trimmed package id. A package added here
// must then show a bank header or account word in its texts, or the built-in readers refuse them
// outside relaxed mode.
const QSet<QString>& bankChannelPackages()
{
    static const QSet<QString> set{
        QStringLiteral("com.icbc"),
        QStringLiteral("com.chinamworld.main"),
        QStringLiteral("com.android.bankabc"),
        QStringLiteral("com.chinamworld.bocmbci"),
        QStringLiteral("cmb.pb"),
        QStringLiteral("com.cmbchina.ccd.pluto.cmbActivity"),
        QStringLiteral("com.bankcomm.Bankcomm"),
        QStringLiteral("com.bankcomm.maidanba"),
        QStringLiteral("com.yitong.mbank.psbc"),
        QStringLiteral("com.ecitic.bank.mobile"),
        QStringLiteral("com.citiccard.mobilebank"),
        QStringLiteral("com.cebbank.mobile.cemb"),
        QStringLiteral("cn.com.spdb.mobilebank.per"),
        QStringLiteral("cn.com.cmbc.newmbank"),
        QStringLiteral("com.cib.cibmb"),
        QStringLiteral("com.pingan.paces.ccms"),
        QStringLiteral("com.cgbchina.xpt"),
        QStringLiteral("com.zabank.app"),
    };
    return set;
}

const QSet<QString>& shopChannelPackages()
{
    static const QSet<QString> set{
        QStringLiteral("com.jingdong.app.mall"),    QStringLiteral("com.jd.jrapp"),
        QStringLiteral("com.sankuai.meituan"),      QStringLiteral("com.sankuai.meituan.takeoutnew"),
        QStringLiteral("com.xunmeng.pinduoduo"),    QStringLiteral("com.taobao.taobao"),
        QStringLiteral("com.ss.android.ugc.aweme"), QStringLiteral("com.ss.android.ugc.aweme.lite"),
    };
    return set;
}

const QString kWeChatPackage = QStringLiteral("com.tencent.mm");

// The noise gates below `relaxed`: true when one refuses the text.
bool refusedByNoiseGates(const QString& body, const QStringList& lines, const QString& scrubbedBody)
{
    // Only the first line is tested as a title, so the caller must pass a non-empty list.
    if (nonLedgerTitlePattern().matchesIn(lines.front()))
        return true;
    if (unpaidOrFailedPattern().matchesIn(body))
        return true;
    // This gate alone reads the scrubbed body; the others need the wording as it stands.
    if (generalizedCouponOrFundPattern().matchesIn(scrubbedBody))
        return true;
    if (inventoryReminderPattern().matchesIn(body))
        return true;
    if (marketingOrLoanPromoPattern().matchesIn(body))
        return true;
    // A completed repayment lifts the digest and reminder gates, because such a text can also
    // carry bill wording while reporting money that really moved. It does not lift the gates
    // above, which have already refused by this point.
    if (!repaymentCompletedPattern().matchesIn(body)
        && (periodicSummaryDigestPattern().matchesIn(body) || creditBillReminderPattern().matchesIn(body)))
        return true;
    return false;
}

// The channel gates below `relaxed`: true when the package's channel
// pattern is required and missing.
bool refusedByChannelGate(const QString& packageId, const QString& body)
{
    if (packageId == kWeChatPackage)
        return !wechatOfficialChannelPattern().matchesIn(body);
    if (bankChannelPackages().contains(packageId))
        return !bankChannelHeaderOrAccountPattern().matchesIn(body);
    if (shopChannelPackages().contains(packageId))
        return !ecommerceCompletionPattern().matchesIn(body);
    // A package in none of the groups, or an empty one, has no required pattern and passes.
    return false;
}

// The first payment the user's rules read, or none.
std::optional<ParsedPaymentNotification> fromCustomRules(const QString& rawText, const QString& body,
                                                         const QList<CustomRegexExtractRule>& rules,
                                                         const QString& sourceApp, const QString& packageId,
                                                         const std::optional<QString>& packageOrApp,
                                                         qint64 referenceTimeMs, AutoBillCaptureStrictness strictness)
{
    // Rules read the raw text, cut to the length allowed for custom patterns, not the stripped
    // body. A rule can therefore match a line that the tail stripping removed.
    const QString ruleText = truncateForCustomRegex(rawText);
    const QStringList ruleLines = paymentTextLines(ruleText);
    if (ruleLines.isEmpty())
        return std::nullopt;
    // Outside relaxed mode, a WeChat text without official wording is open only to rules that name
    // a source filter; a rule with a blank filter is skipped for it. The wording is looked for in
    // the body, although the rules themselves read the raw text.
    const bool wechatUnofficial = strictness != AutoBillCaptureStrictness::relaxed && packageId == kWeChatPackage
        && !wechatOfficialChannelPattern().matchesIn(body);
    // Prepared once and lent to each rule by pointer, so it must outlive the loop.
    const QString subject = EcmaRegex::wellFormed(ruleText);
    for (const auto& rule : rules) {
        if (!rule.enabled)
            continue;
        if (wechatUnofficial && rule.sourceFilter.trimmed().isEmpty())
            continue;
        auto result = evaluateSingleCustomRegexRule(rule, sourceApp, true, referenceTimeMs, ruleLines, packageOrApp,
                                                    ruleText, &subject);
        // List order is priority: a rule that yields nothing passes the text on to the next one.
        if (result.parsed)
            return result.parsed;
    }
    return std::nullopt;
}

} // namespace

std::optional<ParsedPaymentNotification>
parsePaymentText(const QString& text, const QList<CustomRegexExtractRule>& customRules,
                 const QStringList& excludedKeywords, qint64 referenceTimeMs, AutoBillCaptureStrictness strictness,
                 const std::optional<QString>& packageOrApp, bool customRegexOnly)
{
    // Exclusions and the verification-code gate, on the raw text.
    QString rawText = text;
    // Line ends are folded before anything else, so later steps split and match on LF alone; this
    // folded, trimmed form is also what the result stores as rawText.
    rawText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    rawText = rawText.trimmed();
    if (rawText.isEmpty())
        return std::nullopt;
    // This check and the next hold in relaxed mode too, and come before the user's rules, so no
    // rule can bring back an excluded text.
    if (matchesAutoBillExcludedKeywords(rawText, excludedKeywords))
        return std::nullopt;
    if (otpNoisePattern().matchesIn(rawText))
        return std::nullopt;

    // The body without claim tails and promotion lines, and its scrubs.
    const QString body = stripTrailingLoyaltyTail(rawText);
    if (body.isEmpty())
        return std::nullopt;
    const QStringList lines = paymentTextLines(body);
    if (lines.isEmpty())
        return std::nullopt;
    const bool relaxed = strictness == AutoBillCaptureStrictness::relaxed;
    // Runs ahead of the user's rules, so outside relaxed mode a rule never sees a text refused as
    // noise. The channel gate comes after them, so a rule can still read a text that lacks its
    // channel's wording.
    if (!relaxed && refusedByNoiseGates(body, lines, scrubPaymentText(body)))
        return std::nullopt;

    const QString sourceApp = detectSourceApp(rawText, packageOrApp);
    const QString packageId = packageOrApp.value_or(QString()).trimmed();

    if (!customRules.isEmpty()) {
        if (auto parsed = fromCustomRules(rawText, body, customRules, sourceApp, packageId, packageOrApp,
                                          referenceTimeMs, strictness))
            return parsed;
    }
    // With customRegexOnly set and no rule matching, or no rules given, the result is none.
    if (customRegexOnly)
        return std::nullopt;
    if (!relaxed && refusedByChannelGate(packageId, body))
        return std::nullopt;

    // The built-in readers.
    const auto discount = extractDiscount(body);
    const auto primary = extractPrimaryAmount(body, lines, strictness);
    // A zero amount counts as no payment, which keeps the stored amount positive.
    if (!primary || primary->amount.units() <= 0)
        return std::nullopt;
    const ReconciledAmount money = reconcileGrossAndDiscount(body, primary->amount, discount);
    // The signs seen beside the amount are passed on as evidence for the direction, since the
    // amount itself carries none.
    const ledger::RecordType direction = detectDirection(body, primary->minusSeen, primary->plusSeen);
    const bool income = direction == ledger::RecordType::income;

    ParsedPaymentNotification p;
    p.direction = direction;
    p.amount = money.amount;
    p.discount = money.discount;
    p.timeMs = extractDateTimeMs(body, referenceTimeMs);
    const AccountHints hints = extractAccountHints(body, sourceApp);
    p.accountHint1 = hints.accountHint1;
    p.accountHint2 = hints.accountHint2;
    p.merchant = extractMerchant(body, lines, hints.accountHint1, sourceApp);
    p.categoryHint = inferCategoryKeyword(p.merchant, body, income);
    // Refund wording counts only on income; an expense that mentions a refund stays an ordinary
    // expense.
    p.isRefund = income && refundCue().matchesIn(body);
    // The tail in the first account hint wins over one found elsewhere in the body, so when a text
    // names two cards, the one tied to that hint is preferred.
    p.cardTail = extractFourDigitCardTail(hints.accountHint1);
    if (!p.cardTail)
        p.cardTail = extractFourDigitCardTail(body);
    p.sourceApp = sourceApp;
    p.rawText = rawText;
    return p;
}

} // namespace zm::auto_bill
