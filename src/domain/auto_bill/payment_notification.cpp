/*
 * Works out which app a captured text came from and holds the channel patterns that the parser's
 * gates test. A package name other than the shortcuts ids settles the source directly; otherwise
 * the text is searched in a fixed order and the first hit wins. The patterns are also listed by
 * name, joined with the currency patterns, so that a caller can walk them as one list.
 */
#include "domain/auto_bill/payment_notification.h"
#include "domain/auto_bill/payment_patterns.h"

#include "domain/auto_bill/auto_map_rules.h"
#include "domain/catalog/currency_text.h"

#include <algorithm>

namespace zm::auto_bill {

using F = EcmaRegex::Flag;

// The (?!码) lookaheads keep a payment code such as 商家收款码 from counting as a receipt. The labels in
// the last group need a colon or whitespace after them, so "交易单号：" matches and "交易单号" inside a
// sentence does not.
ZM_ECMA_REGEX(
    wechatOfficialChannelPattern,
    uR"re(微信支付|微信支付凭证|微信收款助手|微信收款商业版|商家收款(?!码)|服务通知|二维码收款(?!码)|收款到账|微信转账|微信红包|收到红包|已存入零钱|已收款|已全额退款|零钱提现|付款金额|收款金额|支付方式|付款方式|收款方|账单详情|交易详情|收款详情|红包详情|退款详情|(?:当前状态|交易状态|商品说明|商户全称|支付时间|到账时间|交易单号)[：:\s])re")
ZM_ECMA_REGEX(
    bankChannelHeaderOrAccountPattern,
    uR"re(尾号|末四位|账户|卡号|一卡通|储蓄卡|借记卡|信用卡|贷记卡|活期|电子账户|动账通知|动账提醒|交易提醒|消费提醒|扣款通知|扣款提醒|入账通知|入账提醒|还款通知|还款成功|已自动还款|转账成功|支付成功|付款成功|扣款成功|退款成功|已全额退款|账单详情|交易详情|收款详情|退款详情|(?:当前状态|交易状态|交易单号)[：:\s])re")
ZM_ECMA_REGEX(
    ecommerceCompletionPattern,
    uR"re(支付成功|付款成功|成功付款|交易成功|扣款成功|消费成功|免密支付|自动扣款|月付[^\n]{0,16}(?:成功|扣款|已付|支付)|白条[^\n]{0,16}(?:成功|扣款|已付|支付)|极速付|先用后付[^\n]{0,16}(?:扣款|成功|支付)|退款成功|退款到账|已全额退款|已退款|已原路退回)re")
ZM_ECMA_REGEX(bankSenderPattern, uR"re(【([^】]{0,12}(?:银行|农信|信用社|信用卡|邮储))】)re")

QString detectSourceApp(const QString& rawText, const std::optional<QString>& packageOrApp)
{
    const QString id = packageOrApp.value_or(QString()).trimmed();
    const QString lowerId = id.toLower();
    // A shortcuts id names only the carrier of the text, so it falls through to the text search
    // and matters again only when nothing is found.
    const bool isShortcuts = lowerId == u"shortcuts" || lowerId == u"com.apple.shortcuts";
    if (!id.isEmpty() && !isShortcuts)
        return friendlyAutoBillAppName(id);

    const QString lower = rawText.toLower();
    const auto has = [&](const char16_t* word) { return rawText.contains(QStringView(word)); };
    // Wallet words are tested before the bank sender, so a 【招商银行】 text that mentions 支付宝 yields
    // 支付宝, not 短信.
    if (has(u"微信支付") || has(u"微信红包") || has(u"微信转账") || lower.contains(u"wechat"))
        return QStringLiteral("微信");
    if (has(u"支付宝") || has(u"花呗") || has(u"余额宝") || lower.contains(u"alipay"))
        return QStringLiteral("支付宝");
    if (has(u"云闪付") || lower.contains(u"unionpay"))
        return QStringLiteral("云闪付");
    if (has(u"数字人民币"))
        return QStringLiteral("数字人民币");
    if (has(u"抖音支付") || has(u"抖音月付"))
        return QStringLiteral("抖音");
    if (bankSenderPattern().matchesIn(rawText))
        return QStringLiteral("短信");
    return isShortcuts ? QStringLiteral("快捷指令") : QStringLiteral("自动识别");
}

QList<NamedPaymentPattern> paymentNotificationPatterns()
{
    return QList<NamedPaymentPattern>{
               {"wechatOfficialChannelPattern", &wechatOfficialChannelPattern},
               {"bankChannelHeaderOrAccountPattern", &bankChannelHeaderOrAccountPattern},
               {"ecommerceCompletionPattern", &ecommerceCompletionPattern},
               {"bankSenderPattern", &bankSenderPattern},
           }
    + catalog::explicitCurrencyPatterns();
}

} // namespace zm::auto_bill
