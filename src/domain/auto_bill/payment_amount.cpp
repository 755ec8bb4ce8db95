/*
 * Reads the money facts of a payment text with regular expressions. The amount search works on a
 * scrubbed copy of the text, while its symbol gate judges the text as it came, so wording that the
 * scrub blanks still counts as context. The sign flags of the amount are what detectDirection
 * takes, and the amount together with the result of extractDiscount is what
 * reconcileGrossAndDiscount takes. These steps do not call one another and keep no state between
 * calls. Every number passes through tryParsePositiveMoney, so one rule decides what counts as an
 * amount.
 */
#include "domain/auto_bill/payment_amount.h"
#include "domain/auto_bill/payment_patterns.h"

#include "core/failure.h"
#include "domain/auto_bill/noise_gates.h"
#include "domain/entry/keypad.h"

namespace zm::auto_bill {

using F = EcmaRegex::Flag;

// Group 1 is the sign and group 2 the amount, as extractPrimaryAmount expects. The lookahead after
// the number refuses a digit or a dot, so 12.345 gives no match instead of 12.34. The long
// lookahead at the end refuses figures that count coupons, points or caps: 付款20元优惠券 is not a
// payment of 20. It begins with 元 so that backtracking cannot give up the optional unit and slip
// past the coupon words.
ZM_ECMA_REGEX(
    explicitActionAmountPattern,
    uR"re((?<!累计|最高|预计|最低|满额|单笔|日均|待还|应还|可借|未还)(?:(?:付款|实付|消费(?!满|券|金(?!额)|返)|支付(?!宝|方式|券)|扣款|支出|支取|转出|转入|转账|收款(?!方|人|码)|收到|收入|入账|到账|存入|代发(?:工资)?|工资|结息|充值|还款(?!券|日|提醒)|提现|退回|退款)(?:金额|成功|到账)?(?:[（(][^）)\n]{1,16}[)）])?|交易金额|入账金额|支付金额)[：:\s]*(?:人民币|CNY|RMB|美元|USD|港币|港元|HKD|欧元|EUR|英镑|GBP|日元|JPY)?[ \t]*([+-])?[ \t]*(?:HK\$|US\$|[¥￥$€£])?[ \t]*(?:USD|HKD|EUR|GBP|JPY|CNY|RMB)?[ \t]*((?:\d{1,3}(?:,\d{3})+|\d+)(?:\.\d{1,2})?)(?![\d.])(?:[ \t]*(?:元|美元|港币|港元|欧元|英镑|日元))?(?![ \t]*元|[ \t]*(?:起|无门槛|专属|大额|闪购|通用)?[ \t]*(?:[^\s，,。；;：:“”"''（）()【】\d]{0,8}(?:券|卡券|券包|立减金(?!额)|体验金|消费金(?!额)|奖励金|福利金|备用金|鼓励金|淘礼金|津贴)|红包(?!入账|到账|收款)|礼包|礼金|好礼|礼券|积分|能量|金币|京豆|淘金币|豆|折(?![算扣])|可用(?!余额|额度)|封顶|保额)|起(?!点)))re",
    ::zm::EcmaRegex::Flag::ignoreCase)
ZM_ECMA_REGEX(
    amountBeforeActionPattern,
    uR"re((?:有一笔|发生一笔|完成一笔|新增一笔)\s*(?:人民币|CNY|RMB|美元|USD|港币|港元|HKD|欧元|EUR|英镑|GBP|日元|JPY)?\s*([+-])?\s*(?:HK\$|US\$|[¥￥$€£])?\s*((?:\d{1,3}(?:,\d{3})+|\d+)(?:\.\d{1,2})?)(?![\d.])\s*(?:元|美元|港币|港元|欧元|英镑|日元)的?(?:转账)?(?:支出|消费|付款|扣款|转出|转账|收款(?!方|人|码)|收入|入账|到账|退款|还款))re",
    ::zm::EcmaRegex::Flag::ignoreCase)
ZM_ECMA_REGEX(
    currencySymbolAmountPattern,
    uR"re((?:([+-])[ \t]*[¥￥]|[¥￥][ \t]*([+-])?)[ \t]*((?:\d{1,3}(?:,\d{3})+|\d+)(?:\.\d{1,2})?)(?![\d.]))re")
ZM_ECMA_REGEX(
    foreignCurrencyAmountPattern,
    uR"re(([+-])?[ \t]*(?:HK\$|US\$|[€£]|(?<![A-Za-z])\$|(?:USD|HKD|EUR|GBP|JPY|CAD|AUD|SGD|CHF|KRW|THB|MYR|TWD|MOP)(?![A-Za-z]))[ \t]*([+-])?[ \t]*((?:\d{1,3}(?:,\d{3})+|\d+)(?:\.\d{1,2})?)(?![\d.]))re",
    ::zm::EcmaRegex::Flag::ignoreCase)
ZM_ECMA_REGEX(signedDecimalAmountPattern, uR"re(([+-])[ \t]*((?:\d{1,3}(?:,\d{3})+|\d+)\.\d{2})(?![\d.]))re")
ZM_ECMA_REGEX(
    broadYuanAmountPattern,
    uR"re(((?:\d{1,3}(?:,\d{3})+|\d+)(?:\.\d{1,2})?)(?![\d.])[ \t]*(?:元|美元|港币|港元|欧元|英镑|日元)(?!起(?!点)))re")
ZM_ECMA_REGEX(
    strictStandaloneLinePattern,
    uR"re(^(?:([+-])[ \t]*[¥￥]?|[¥￥][ \t]*([+-])?)[ \t]*((?:\d{1,3}(?:,\d{3})+|\d+)\.\d{1,2})(?![\d.])[ \t]*元?$|^([+-])?[ \t]*((?:\d{1,3}(?:,\d{3})+|\d+)\.\d{1,2})(?![\d.])[ \t]*元$)re")
ZM_ECMA_REGEX(
    relaxedStandaloneLinePattern,
    uR"re(^(?:([+-])[ \t]*[¥￥]?|[¥￥][ \t]*([+-])?)?[ \t]*((?:\d{1,3}(?:,\d{3})+|\d+)\.\d{1,2})(?![\d.])[ \t]*元?$)re")
ZM_ECMA_REGEX(
    scrubBalanceOnlyPattern,
    uR"re((?:可用余额|账户余额|当前余额|余额)[：: \t]*(?:人民币|CNY|RMB)?[ \t]*[+-]?[¥￥]?[ \t]*\d[\d,]*(?:\.\d+)?[ \t]*元?)re")
ZM_ECMA_REGEX(
    strictVoucherContextPattern,
    uR"re(付款金额|支付金额|实付金额|消费金额|扣款金额|支出金额|收款金额|入账金额|到账金额|退款金额|转账金额|交易金额|微信支付凭证|付款成功|支付成功|成功付款|交易成功|扣款成功|消费成功|自动扣款|免密支付|商家收款(?!码)|收款成功|成功收款|收款到账|二维码收款(?!码)|已收钱|已收款|已存入零钱|已支付|已付款|收到红包|红包入账|红包到账|转账成功|提现成功|提现到账|充值成功|退款成功|退款到账|已全额退款|已退款|已原路退回|原路退回|还款成功|已自动还款|入账成功|到账成功|交易提醒|动账通知|动账提醒|付款方式|支付方式|扣款账户|收款账户|入账账户|收款方|商户名称|商户全称|(?:支付时间|到账时间|交易单号)[：:\s]|(?:[(（](?:微信支付|支付宝|云闪付|银联|京东支付|美团支付|抖音支付)[)）])|(?:(?:HK\$|US\$|[€£])|(?<![A-Za-z])\$|(?:USD|EUR|GBP|HKD|JPY|CAD|AUD|SGD|CHF|KRW|THB|MYR|TWD|MOP)(?![A-Za-z]))[ \t]*[+-]?[ \t]*\d|(?:尾号|末四位|账户|卡号|一卡通|储蓄卡|借记卡|信用卡|贷记卡|活期)[^\n]{0,40}(?:消费(?!满|券|金(?!额)|返)|扣款|支出|支取|付款|支付(?!宝|方式|券)|转出|转入|入账|存入|收款|到账|代发|工资|结息|退款|退回|还款(?!券|日|提醒)))re",
    ::zm::EcmaRegex::Flag::ignoreCase)
ZM_ECMA_REGEX(
    balancedPaymentContextPattern,
    uR"re((?:尾号|末四位|账户|卡号|一卡通|储蓄卡|借记卡|信用卡|活期)[^\n]{0,40}(?:变动|发生额)|(?<!累计|最高|预计|最低|满额|单笔|日均|待还|应还|可借|未还)(?:实付|付款|扣款|支出|支取|转出|收款(?!汇总|分析|日报|周报|月报)|转入|入账|到账|存入|提现|退回|退款|已支付|已付款|已收款|扫码付|自动扣费))re")
ZM_ECMA_REGEX(wechatConciseActionPattern, uR"re(微信支付(?:收款|付款))re")
ZM_ECMA_REGEX(
    explicitOrderGrossPattern,
    uR"re((?:订单金额|商品金额|商品总价|应付金额|原价|消费金额)[：:\s]*(?:人民币|CNY|RMB|美元|USD|港币|港元|HKD|欧元|EUR|英镑|GBP|日元|JPY)?[ \t]*[+-]?[ \t]*(?:HK\$|US\$|[¥￥$€£])?[ \t]*(?:USD|HKD|EUR|GBP|JPY|CNY|RMB)?[ \t]*((?:\d{1,3}(?:,\d{3})+|\d{1,4}(?:,\d{4})+|\d+)(?:\.\d{1,4})?)(?![\d.,]))re",
    ::zm::EcmaRegex::Flag::ignoreCase)
ZM_ECMA_REGEX(
    explicitNetPaidPattern,
    uR"re((?:实付|实际支付|实扣|实际扣款|支付金额|付款金额|扣款金额|折后(?:实付|金额|价)?|补贴后(?:实付|金额)?|券后(?:实付|金额|价)?|优惠后(?:实付|金额)?)(?:金额)?[：:\s]*(?:人民币|CNY|RMB|美元|USD|港币|港元|HKD|欧元|EUR|英镑|GBP|日元|JPY)?[ \t]*[+-]?[ \t]*(?:HK\$|US\$|[¥￥$€£])?[ \t]*(?:USD|HKD|EUR|GBP|JPY|CNY|RMB)?[ \t]*((?:\d{1,3}(?:,\d{3})+|\d{1,4}(?:,\d{4})+|\d+)(?:\.\d{1,4})?)(?![\d.,]))re",
    ::zm::EcmaRegex::Flag::ignoreCase)
ZM_ECMA_REGEX(transferCuePattern,
              uR"re(信用卡还款|零钱提现|提现到|提现至|转入余额宝|转入零钱通|向.{1,20}转账.*转入|储蓄卡向.*转账)re")
ZM_ECMA_REGEX(incomeAmountBeforeCuePattern,
              uR"re((?:元|美元|港币|港元|欧元|英镑|日元)的?(?:转账)?(?:收款(?!方|人|码)|收入|入账|到账|退款))re")
ZM_ECMA_REGEX(expenseAmountBeforeCuePattern,
              uR"re((?:元|美元|港币|港元|欧元|英镑|日元)的?(?:支出|消费|付款|扣款|转出|支付))re")
ZM_ECMA_REGEX(explicitExpenseCompletionPattern, uR"re(付款成功|支付成功|成功付款|消费成功|扣款成功|已支付|已付款)re")
ZM_ECMA_REGEX(
    explicitIncomingNoticePattern,
    uR"re(商家收款(?!码)|二维码收款(?!码)|收款到账|收款成功|成功收款|已收款|已收钱|已存入零钱|收到红包|红包入账|红包到账|转入(?!余额宝|零钱通))re")
ZM_ECMA_REGEX(
    incomeCuePattern,
    uR"re(收款(?!方|人|码)|收到|转入(?!余额宝|零钱通)|已存入零钱|已收款|已收钱|收入|代发(?:工资)?|工资|奖金|退款到账|收益|红包入账|红包到账|入账)re")
ZM_ECMA_REGEX(payeeFieldPattern, uR"re((?:收款方|收款人|商户名称|商户全称|商户)[：:\s])re")
ZM_ECMA_REGEX(
    refundCue,
    uR"re(退款成功|退款到账|已全额退款|已退款|退货退款|已原路退回|原路退回|款项已?退回|已退回|退回(?:至|到|零钱|账户|卡|原支付)|退款.{0,12}(?:到账|退回|原路))re")
ZM_ECMA_REGEX(
    discountAmountPattern,
    uR"re((?:优惠|立减|随机立减|红包抵扣|[^\s，,。；;：:“”"''（）()【】\d]{0,6}(?:优惠券|代金券|消费券|立减券|折扣券|返现券|支付券|立减金(?!额)|消费金(?!额)|奖励金|福利金|鼓励金|津贴)(?:抵扣|立减|优惠|减免|直减)?)[：: \t]*[+-]?[¥￥]?[ \t]*((?:\d{1,3}(?:,\d{3})+|\d+)(?:\.\d{1,2})?)(?![\d.])[ \t]*元?)re")

namespace {

// One amount candidate: its pattern, the group of the amount, the groups
// that may hold the sign (the first that took part counts).
struct AmountCandidate {
    // Held by reference, so the regex must outlive the candidate.
    const EcmaRegex& pattern;
    // Counts capturing groups only; a capturing group added to the pattern before the amount
    // shifts this number and the ones in signGroups.
    int amountGroup;
    // The list does not own its array. The array lives as long as a candidate that is
    // brace-initialised in place, so a copy must not be kept beyond the original.
    std::initializer_list<int> signGroups;
};

// The amount of the first match of `c` in `text`, or none when there is
// no match or its number does not parse.
std::optional<CapturedAmount> firstMatchAmount(const AmountCandidate& c, const QString& text)
{
    const auto m = c.pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // A first match that does not parse ends this candidate, even when a later match would. With
    // ¥0.00 on one line and ¥12.00 on the next, the currency candidate stops at the zero, and
    // 12.00 can still be found by standaloneLineAmount, which goes on to the next line.
    const auto money = tryParsePositiveMoney(m.captured(c.amountGroup));
    if (!money)
        return std::nullopt;
    CapturedAmount out{*money, false, false};
    for (int g : c.signGroups) {
        // A group that took no part has start -1. For ¥-5 the sign sits in group 2, so group 1 is
        // passed over; for ¥5 both are passed over and both flags stay false.
        if (m.capturedStart(g) < 0)
            continue;
        const QString sign = m.captured(g);
        out.minusSeen = sign == u"-";
        out.plusSeen = sign == u"+";
        break;
    }
    return out;
}

// The standalone amount line: the first line whose match parses. The
// strict pattern's second alternative carries its amount in group 5 and
// its sign in group 4.
std::optional<CapturedAmount> standaloneLineAmount(const QString& scrubbed, bool relaxed)
{
    const EcmaRegex& pattern = relaxed ? relaxedStandaloneLinePattern() : strictStandaloneLinePattern();
    // The lines are cut again from the scrubbed text, so an amount that the scrub blanked cannot
    // come back through the caller's own lines.
    for (const QString& line : paymentTextLines(scrubbed)) {
        const auto m = pattern.match(line);
        if (!m.hasMatch())
            continue;
        // The relaxed pattern has groups 1 to 3 only, so its matches take this branch too.
        const bool first = m.capturedStart(3) >= 0;
        const auto money = tryParsePositiveMoney(m.captured(first ? 3 : 5));
        if (!money)
            continue;
        CapturedAmount out{*money, false, false};
        QString sign;
        if (first)
            sign = m.capturedStart(1) >= 0 ? m.captured(1) : m.captured(2);
        else
            sign = m.captured(4);
        out.minusSeen = sign == u"-";
        out.plusSeen = sign == u"+";
        return out;
    }
    return std::nullopt;
}

// Decides whether an amount without payment wording beside it may be read. Strict wants a voucher,
// balanced also accepts account movement wording, and relaxed wants nothing. For example
// 尾号1234账户变动 opens the gate under balanced but not under strict.
bool symbolGateOpen(const QString& text, const QStringList& lines, AutoBillCaptureStrictness strictness)
{
    if (strictness == AutoBillCaptureStrictness::relaxed)
        return true;
    const bool voucher = strictVoucherContextPattern().matchesIn(text) || isWeChatConciseVoucher(lines, text);
    if (strictness == AutoBillCaptureStrictness::balanced)
        return voucher || balancedPaymentContextPattern().matchesIn(text);
    return voucher;
}

// Reads the first labelled figure; both patterns it serves keep the number in group 1. They accept
// four-digit grouping and up to four decimals, so 1,2345 becomes 12345.00 and 12.345 becomes
// 12.35. A label whose figure does not parse counts as no label.
std::optional<Money> labelledFigure(const EcmaRegex& pattern, const QString& text)
{
    const auto m = pattern.match(text);
    return m.hasMatch() ? tryParsePositiveMoney(m.captured(1)) : std::nullopt;
}

} // namespace

std::optional<Money> tryParsePositiveMoney(const QString& text)
{
    const QString digits = QString(text).remove(u',').trimmed();
    try {
        const BigInt units = DecimalValue::parse(digits).unitsAt(Money::kScale, RoundingMode::halfUp);
        // Tested after rounding, so a positive text can still fail: 0.004 rounds to 0 units and
        // gives none.
        if (units <= 0 || units > BigInt(entry::kMaxKeypadAmountMinor))
            return std::nullopt;
        return Money(units, QStringLiteral("CNY"));
    } catch (const Failure&) {
        // Text that is not a number ends here, so callers can treat it like a missing amount and
        // need no exception handling.
        return std::nullopt;
    }
}

bool isWeChatConciseVoucher(const QStringList& lines, const QString& text)
{
    if (wechatConciseActionPattern().matchesIn(text))
        return true;
    // The title must be the whole first line. The lines below it are tested with the strict
    // pattern at every strictness, so ¥28.50 makes a voucher while 28.50 or ¥28 does not.
    if (lines.isEmpty() || lines.first() != u"微信支付")
        return false;
    for (const auto& line : lines) {
        if (strictStandaloneLinePattern().matchesIn(line))
            return true;
    }
    return false;
}

std::optional<CapturedAmount> extractPrimaryAmount(const QString& text, const QStringList& lines,
                                                   AutoBillCaptureStrictness strictness)
{
    // Only the searches use this copy; the gate and the last relaxed search go back to the
    // original text.
    const QString scrubbed = scrubPaymentText(text);
    const AmountCandidate explicitAction{explicitActionAmountPattern(), 2, {1}};
    const AmountCandidate beforeAction{amountBeforeActionPattern(), 2, {1}};
    const AmountCandidate symbol{currencySymbolAmountPattern(), 3, {1, 2}};
    const AmountCandidate foreign{foreignCurrencyAmountPattern(), 3, {1, 2}};
    const AmountCandidate signedDecimal{signedDecimalAmountPattern(), 2, {1}};
    const AmountCandidate broadYuan{broadYuanAmountPattern(), 1, {}};

    // These two candidates need no gate, because the payment wording is part of the match.
    if (auto a = firstMatchAmount(explicitAction, scrubbed))
        return a;
    if (auto a = firstMatchAmount(beforeAction, scrubbed))
        return a;
    const bool relaxed = strictness == AutoBillCaptureStrictness::relaxed;
    if (symbolGateOpen(text, lines, strictness)) {
        // The order is a preference: an amount with a yuan symbol wins over a foreign one even
        // when the foreign one stands earlier in the text.
        for (const AmountCandidate* c : {&symbol, &foreign, &signedDecimal}) {
            if (auto a = firstMatchAmount(*c, scrubbed))
                return a;
        }
        // Strict leaves out any number that merely precedes 元. In 交易提醒 28元 the gate is open, yet
        // strict finds nothing while balanced reads 28.00.
        if (strictness != AutoBillCaptureStrictness::strict) {
            if (auto a = firstMatchAmount(broadYuan, scrubbed))
                return a;
        }
        if (auto a = standaloneLineAmount(scrubbed, relaxed))
            return a;
    }
    if (relaxed) {
        // Reached when every search of the scrubbed text has failed. It starts again from the
        // original text, so figures the scrubs had blanked are candidates again, while balances
        // are blanked here so that 余额 100.00元 is not read as the payment.
        const QString balanceless = scrubBalanceOnlyPattern().replaceAll(text, u" ");
        for (const AmountCandidate* c : {&symbol, &foreign, &broadYuan}) {
            if (auto a = firstMatchAmount(*c, balanceless))
                return a;
        }
    }
    return std::nullopt;
}

std::optional<Money> extractDiscount(const QString& text)
{
    // A sign before the figure is matched but not captured: 红包抵扣-¥3.00 gives 3.00. A stated
    // discount of zero does not parse and gives none.
    const auto m = discountAmountPattern().match(text);
    return m.hasMatch() ? tryParsePositiveMoney(m.captured(1)) : std::nullopt;
}

ReconciledAmount reconcileGrossAndDiscount(const QString& text, const Money& amount,
                                           const std::optional<Money>& discount)
{
    // Without a discount the amount stands as it is, and labelled figures in the text are not
    // consulted.
    if (!discount || discount->isZero())
        return {amount, std::nullopt};
    const auto gross = labelledFigure(explicitOrderGrossPattern(), text);
    const auto net = labelledFigure(explicitNetPaidPattern(), text);
    // With gross 100.00, net 88.00 and a stated discount of 10.00, an amount of 88.00 or 100.00
    // becomes 100.00 with a discount of 12.00. The full difference replaces the stated part, which
    // must not exceed it.
    if (gross && net && gross->units() > net->units()) {
        const Money difference = *gross - *net;
        if ((amount == *net || amount == *gross) && discount->units() <= difference.units())
            return {*gross, difference};
    }
    // One label is enough from here on: gross 100.00 with amount 88.00 and discount 12.00 gives
    // 100.00 and 12.00.
    if (gross && *gross == amount + *discount)
        return {*gross, discount};
    // The sum is checked against the keypad limit, because adding two valid amounts can pass it.
    if (net && *net == amount && (amount + *discount).units() <= BigInt(entry::kMaxKeypadAmountMinor))
        return {Money(amount.units() + discount->units(), QStringLiteral("CNY")), discount};
    if (discount->units() <= amount.units())
        return {amount, discount};
    // A discount above the amount is dropped: 5.00 with a discount of 20.00 stays 5.00 without
    // one.
    return {amount, std::nullopt};
}

ledger::RecordType detectDirection(const QString& text, bool minusSeen, bool plusSeen)
{
    using ledger::RecordType;
    // Tested before the signs, so a credit card repayment shown as -500.00 is a transfer and not
    // an expense.
    if (transferCuePattern().matchesIn(text))
        return RecordType::transfer;
    if (minusSeen && !plusSeen)
        return RecordType::expense;
    // Stands before the expense wording, because a refund text may also say that the order was
    // paid.
    if (refundCue().matchesIn(text) || incomeAmountBeforeCuePattern().matchesIn(text))
        return RecordType::income;
    if (expenseAmountBeforeCuePattern().matchesIn(text) || explicitExpenseCompletionPattern().matchesIn(text))
        return RecordType::expense;
    if (explicitIncomingNoticePattern().matchesIn(text))
        return RecordType::income;
    // A payee field weakens income words, since they may be part of a name: 商户名称：工资管家 contains 工资
    // but stays an expense unless a plus sign was captured.
    if (incomeCuePattern().matchesIn(text) && (!payeeFieldPattern().matchesIn(text) || plusSeen))
        return RecordType::income;
    // The plus sign comes after the wording, so +28.50 beside 支付成功 is still an expense.
    if (plusSeen && !minusSeen)
        return RecordType::income;
    return RecordType::expense;
}

QList<NamedPaymentPattern> paymentAmountPatterns()
{
    // The entries hold function addresses, so building the list runs no match. Name and function
    // are paired by hand and must be kept in step when a pattern is renamed.
    return {
        {"explicitActionAmountPattern", &explicitActionAmountPattern},
        {"amountBeforeActionPattern", &amountBeforeActionPattern},
        {"currencySymbolAmountPattern", &currencySymbolAmountPattern},
        {"foreignCurrencyAmountPattern", &foreignCurrencyAmountPattern},
        {"signedDecimalAmountPattern", &signedDecimalAmountPattern},
        {"broadYuanAmountPattern", &broadYuanAmountPattern},
        {"strictStandaloneLinePattern", &strictStandaloneLinePattern},
        {"relaxedStandaloneLinePattern", &relaxedStandaloneLinePattern},
        {"scrubBalanceOnlyPattern", &scrubBalanceOnlyPattern},
        {"strictVoucherContextPattern", &strictVoucherContextPattern},
        {"balancedPaymentContextPattern", &balancedPaymentContextPattern},
        {"wechatConciseActionPattern", &wechatConciseActionPattern},
        {"explicitOrderGrossPattern", &explicitOrderGrossPattern},
        {"explicitNetPaidPattern", &explicitNetPaidPattern},
        {"transferCuePattern", &transferCuePattern},
        {"incomeAmountBeforeCuePattern", &incomeAmountBeforeCuePattern},
        {"expenseAmountBeforeCuePattern", &expenseAmountBeforeCuePattern},
        {"explicitExpenseCompletionPattern", &explicitExpenseCompletionPattern},
        {"explicitIncomingNoticePattern", &explicitIncomingNoticePattern},
        {"incomeCuePattern", &incomeCuePattern},
        {"payeeFieldPattern", &payeeFieldPattern},
        {"refundCue", &refundCue},
        {"discountAmountPattern", &discountAmountPattern},
    };
}

} // namespace zm::auto_bill
