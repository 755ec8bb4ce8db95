/*
 * Decides from wording alone whether a text is noise rather than a finished payment, and cleans
 * texts of misleading amounts and reward tails. The main gate first tests for one-time codes, then
 * strips reward tails, tests for unpaid or failed payments, and only outside relaxed mode goes on
 * to titles, coupons, promotions, digests and bill reminders. The order of these steps decides the
 * outcome, since each one returns as soon as it has an answer. User-defined excluded keywords are
 * a separate check that the main gate does not call.
 */
#include "domain/auto_bill/noise_gates.h"
#include "domain/auto_bill/payment_patterns.h"

namespace zm::auto_bill {

// Each macro line defines a pattern reached by calling its name. Many words carry a negative
// lookahead that spares a payment reading: 立减金(?!额) matches 立减金 but not 立减金额, and 红包(?!入账|到账|收款)
// skips red packets that were received.
ZM_ECMA_REGEX(otpNoisePattern, uR"re(验证码|动态码|校验码)re")
ZM_ECMA_REGEX(
    unpaidOrFailedPattern,
    uR"re(待付款|等待付款|等待买家付款|未付款|请尽快支付|请在.{0,12}内(?:完成)?支付|支付失败|付款失败|扣款失败|交易失败|交易关闭|订单已?关闭|订单已?取消|取消支付)re")
ZM_ECMA_REGEX(
    nonLedgerTitlePattern,
    uR"re(^(?:【[^】]{1,12}】)?[^\n\d：:]{0,10}(?:卡包|会员(?!店|商店|超市|卖场)|积分|消费圈|生活号|芭芭农场|农场|蚂蚁森林|蚂蚁庄园|运动|玩赚|福利|权益|(?:积分|金币|京豆|里程|福利|权益|会员|兑换)商城|直播|视频|游戏|蚂蚁保|菜鸟(?!驿站)|客服|安全中心)(?:中心|商城|助手|通知|提醒|号|间|社|官|频道|乐园|大厅)?(?:\s*[：:\-—·|]\s*(?!.*(?:付款成功|支付成功|交易成功|扣款成功|收款到账|退款成功)).*)?$)re")
ZM_ECMA_REGEX(
    generalizedCouponOrFundPattern,
    uR"re([^\s，,。；;：:“”"''（）()【】]{0,8}(?:优惠券|代金券|消费券|立减券|折扣券|返现券|支付券|还款券|免息券|抵扣券|出行券|打车券|外卖券|话费券|流量券|酒店券|机票券|闪购券|神券|好券|礼券|卡券|券包|立减金(?!额)|体验金|消费金(?!额)|奖励金|福利金|备用金|鼓励金|淘礼金|津贴))re")
ZM_ECMA_REGEX(
    inventoryReminderPattern,
    uR"re((?:你|您)有(?!一笔\s*(?:人民币|CNY|RMB)?\s*[+-]?\s*[¥￥]?\s*[\d,.]+\s*元的?(?:转账)?(?:支出|消费|付款|扣款|转出|转账|收款|收入|入账|到账|退款|还款))[^\n。！!？?]{0,30}(?:红包(?!入账|到账|收款)|券|立减金(?!额)|体验金|消费金(?!额)|奖励金|福利金|备用金|鼓励金|淘礼金|好礼|礼包|礼金|礼品卡|礼遇|新人礼|专属礼|礼券|福利|权益|免单|津贴|失效|到期|过期|待领|待用|可用(?!余额|额度)))re")
ZM_ECMA_REGEX(
    marketingOrLoanPromoPattern,
    uR"re(玩赚中心|活动邀请|任务达标|抽奖|立抽|抽最高|赢最高|最高可?(?:抽|赢|减|领|享|得|借)|瓜分|中奖|您的?奖品|奖品|今晚失效|即将失效|已失效|到期失效|过期失效|即将到期|快到期|即将过期|已过期|无门槛|满\s*\d+(?:\.\d+)?\s*元?\s*(?:可用|使用|可抵|抵扣|立减|起用|减|返|赠|抽|送)|请及时使用|尽快使用|如已使用|请忽略|点我|点击领取|立即领取|免费领|待领取|快去领取|去使用|立即使用|限时抢|秒杀|拼团|0元购|免单机会|定金膨胀|膨胀|签到领|达标可领|积分兑|领券|送您一张|获得.{0,12}(?:券|红包|机会|资格)|消费满\s*\d|仅差\s*\d|低至\s*\d|\d+(?:\.\d+)?\s*折起|到手价|补贴价|降价\s*\d|最高可借|可借额度|授信额度|年化收益|七日年化|昨日收益|万份收益|免费保额|赠险|生意兴隆|财源不断|财源广进|已发货|派送中|已签收|取件码|(?:已到达|到达|放至|送至|存入).{0,10}驿站|待取件|套餐余量|剩余流量|通用流量|(?:\d+(?:\.\d+)?\s*元起)\s*(?:优惠券|代金券|消费券|立减券|折扣券|住|订|飞|游|抢|享)|(?:送您|赠送您?|送你|免费送).{0,12}(?:优惠券|代金券|消费券|立减券|折扣券|出行券|酒店券|机票券|红包)|真划算|限时特惠|拒收请?回复|退订请?回|回\s*[A-Za-z0-9]{1,4}\s*退订|回复\s*[A-Za-z0-9]{1,4}\s*(?:退订|拒收)?$)re")
ZM_ECMA_REGEX(
    periodicSummaryDigestPattern,
    uR"re(周账单|月账单|月度账单|季度账单|年账单|年度账单|日账单|账单汇总|收款汇总|经营汇总|日汇总|(?:月度|季度|年度|今日|每日|昨日|本周|上周|本月|上月|本季|本年)[^\n，,。；;]{0,8}(?:汇总|总览|概览|统计|报表)|收款分析|经营分析|账单分析|消费分析|收支分析|资产分析|消费周报|消费月报|消费季报|消费年报|收支周报|收支月报|收支季报|收支年报|记账周报|记账月报|收款日报|收款周报|收款月报|经营日报|经营周报|经营月报|查看更多.{0,10}(?:分析|周报|月报|季报|日报|年报|报表|账单|汇总)|(?:近|最近|过去)\s*(?:一?周|七天|7天|半个月|一?个月|30天|一?个?季度|一年).{0,16}(?:月付|二维码|经营|商家|累计|共|总计)?(?:收款|消费|支出|入账|收入|账单)|(?:上周|上月|上季度|本季|本季度|本周|本月|今年|本年|昨日|昨天|今日|今天|月度|季度|年度|每日)[^\n，,。；;]{0,14}(?:(?:二维码|经营|商家|门店)(?:累计|共|合计|总计)?|(?:累计|共|合计|总计))(?:收款|消费|支出|收入|入账|收益|\d+\s*笔)|(?:上周|上月|本周|本月|本季|本季度)(?!\s*\d)[^\n\d，,。；;]{0,10}(?:收款|消费|支出|收入|入账|收益)|(?<!\d)\d{4}年度?(?!\d|\s*\d{1,2}月)[^\n，,。；;]{0,16}(?:累计|共|合计|总计|全年|年度)(?:收款|消费|支出|收入|入账|收益|账单|汇总)|(?:\d{4}年)?(?<!\d)\d{1,2}月(?!\s*(?:\d|[日号]|份?(?:电费|水费|燃气|话费|宽带|物业|房租)))[^\n，,。；;！!？?]{0,16}(?:二维码|经营|商家|个人|门店)?(?:累计|共|合计|总计)?(?:收款(?!到账|成功)|消费|支出|收入|入账|进账|交易(?!成功|提醒)|账单|月报|汇总))re")
ZM_ECMA_REGEX(
    creditBillReminderPattern,
    uR"re((?:本期|当期|本月|\d{1,2}月)账单.{0,20}(?:应还|最低还款|已出)|月付.{0,8}账单提醒|花呗.{0,8}账单|白条.{0,8}账单|最低还款|距离还款日|最后还款日|到期还款日|还款提醒|账单日提醒)re")
ZM_ECMA_REGEX(repaymentCompletedPattern, uR"re(还款成功|已自动还款|已还款)re")
ZM_ECMA_REGEX(
    scrubInterferencePattern,
    uR"re((?:可用余额|账户余额|当前余额|余额|可用额度|信用额度|总额度|额度|保额|保障额度|最低还款额|最低还款金额|最低还款|[^\s，,。；;：:“”"''（）()【】\d]{0,6}(?:优惠券|代金券|消费券|立减券|折扣券|返现券|支付券|还款券|免息券|抵扣券|出行券|打车券|外卖券|话费券|流量券|酒店券|机票券|闪购券|神券|好券|礼券|卡券|券包|立减金(?!额)|体验金|消费金(?!额)|奖励金|福利金|备用金|鼓励金|淘礼金|津贴)(?:抵扣|立减|优惠|减免|直减)?|随机立减|红包抵扣|立减|优惠|消费满|满减|立抽|抽最高|手续费)[：: \t]*(?:人民币|CNY|RMB)?[ \t]*[+-]?[¥￥]?[ \t]*\d[\d,]*(?:\.\d+)?[ \t]*元?)re")
ZM_ECMA_REGEX(
    scrubSuffixCouponPattern,
    uR"re([+-]?[ \t]*[¥￥]?[ \t]*\d[\d,]*(?:\.\d+)?[ \t]*(?:元|块)?[ \t]*(?:起|无门槛|专属|大额|闪购|通用)?[ \t]*(?:[^\s，,。；;：:“”"''（）()【】\d]{0,8}(?:券|卡券|券包|立减金(?!额)|体验金|消费金(?!额)|奖励金|福利金|备用金|鼓励金|淘礼金|津贴)|红包(?!入账|到账|收款)|礼包|礼金|好礼|礼券|积分|能量|金币|京豆|淘金币|豆|折(?![算扣])|可用(?!余额|额度)|封顶|保额))re")
ZM_ECMA_REGEX(
    trailingLoyaltyTailPattern,
    uR"re([，,。；;！!\s]*(?:点击|立即|去|点此)?领取\s*\d*\s*(?:个|份|笔)?(?:支付宝|微信|支付|会员|消费)?(?:积分|能量|奖励金|立减金)(?:吧)?[。！!>》\s]*$)re")
ZM_ECMA_REGEX(
    completedCheckoutAnchorPattern,
    uR"re(付款成功|支付成功|成功付款|交易成功|扣款成功|消费成功|收款成功|成功收款|收款到账|二维码收款到账|转账成功|还款成功|提现成功|充值成功|已存入零钱|已收款|已支付|已付款|已全额退款|退款成功)re")
ZM_ECMA_REGEX(
    postCheckoutPromoLinePattern,
    uR"re(^(?:(?:恭喜(?:您|你)?[，,\s]*)?(?:本单|本次|支付)?(?:获得|赠送|返|得)[^\n]{0,20}(?:支付券|立减券|优惠券|代金券|消费券|返现券|券|立减金|奖励金|体验金|红包|积分|能量)[^\n]*|(?:立即领取|点击领取|去领取|快去领取|开心收下)[>》！!\s]*)$)re")

QString scrubPaymentText(const QString& text)
{
    // The inner pass removes amounts that follow their label, the outer one amounts that come
    // before it. In "支付12元，余额100元" the balance goes and 12元 stays; "5元优惠券" goes in the second
    // pass. A space is left in place of each match so that the text on either side does not run
    // together.
    return scrubSuffixCouponPattern().replaceAll(scrubInterferencePattern().replaceAll(text, u" "), u" ");
}

QStringList paymentTextLines(const QString& text)
{
    QStringList lines;
    for (const auto& piece : QStringView(text).split(u'\n')) {
        const auto line = piece.trimmed();
        if (!line.isEmpty())
            lines << line.toString();
    }
    return lines;
}

QString stripTrailingLoyaltyTail(const QString& text)
{
    // Judged on the whole text before anything is cut, so a success phrase on any line allows
    // promotional lines to be dropped.
    const bool anchored = completedCheckoutAnchorPattern().matchesIn(text);
    const QStringList pieces = text.split(u'\n');
    QStringList kept;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        // Cuts only the end of a line: "支付成功，领取3个积分" becomes "支付成功".
        QString s = trailingLoyaltyTailPattern().replaceAll(pieces[i], u"");
        while (!s.isEmpty() && s.back().isSpace())
            s.chop(1);
        if (s.trimmed().isEmpty())
            continue;
        // The first piece is never dropped as promotion, and without a success phrase no line is.
        if (anchored && i > 0 && postCheckoutPromoLinePattern().matchesIn(s.trimmed()))
            continue;
        kept << s;
    }
    return kept.join(u'\n').trimmed();
}

bool isExplicitlyRejectedPaymentNoise(const QString& text, AutoBillCaptureStrictness strictness)
{
    // Line ends are unified first because the later steps split at "\n" alone.
    QString s = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).trimmed();
    if (s.isEmpty())
        return false;
    if (otpNoisePattern().matchesIn(s))
        return true;
    // Reward lines after a finished payment must go before the promotion tests. In "支付成功\n获得5元红包"
    // the second line would match the marketing pattern and get a real payment refused.
    s = stripTrailingLoyaltyTail(s);
    if (s.isEmpty())
        return false;
    if (unpaidOrFailedPattern().matchesIn(s))
        return true;
    // Relaxed mode stops here, so one-time codes and unpaid or failed payments are refused at
    // every strictness.
    if (strictness == AutoBillCaptureStrictness::relaxed)
        return false;
    const QStringList lines = paymentTextLines(s);
    if (lines.isEmpty())
        return false;
    if (nonLedgerTitlePattern().matchesIn(lines.first()))
        return true;
    // Tested on the scrubbed text: "优惠券抵扣5元" beside a payment is removed first and does no harm,
    // while a coupon named without an amount, as in "您的优惠券已到账", remains and refuses the text.
    if (generalizedCouponOrFundPattern().matchesIn(scrubPaymentText(s)))
        return true;
    if (inventoryReminderPattern().matchesIn(s) || marketingOrLoanPromoPattern().matchesIn(s))
        return true;
    // Has to precede the last two tests: "花呗账单已自动还款" reports money that has moved, yet would match
    // the bill reminder pattern.
    if (repaymentCompletedPattern().matchesIn(s))
        return false;
    return periodicSummaryDigestPattern().matchesIn(s) || creditBillReminderPattern().matchesIn(s);
}

bool matchesAutoBillExcludedKeywords(const QString& text, const QStringList& excludedKeywords)
{
    if (text.isEmpty())
        return false;
    const QString lower = text.toLower();
    for (const auto& keyword : excludedKeywords) {
        // A blank keyword is skipped, since every text contains the empty string and all captures
        // would be excluded. Matching ignores case and finds the keyword anywhere, even inside a
        // longer word.
        const QString k = keyword.trimmed().toLower();
        if (!k.isEmpty() && lower.contains(k))
            return true;
    }
    return false;
}

// Pairs the name of each of the fourteen patterns above with its accessor. The list is kept by
// hand, so a new pattern appears here only when it is added.
QList<NamedPaymentPattern> noiseGatePatterns()
{
    return {
        {"otpNoisePattern", &otpNoisePattern},
        {"unpaidOrFailedPattern", &unpaidOrFailedPattern},
        {"nonLedgerTitlePattern", &nonLedgerTitlePattern},
        {"generalizedCouponOrFundPattern", &generalizedCouponOrFundPattern},
        {"inventoryReminderPattern", &inventoryReminderPattern},
        {"marketingOrLoanPromoPattern", &marketingOrLoanPromoPattern},
        {"periodicSummaryDigestPattern", &periodicSummaryDigestPattern},
        {"creditBillReminderPattern", &creditBillReminderPattern},
        {"repaymentCompletedPattern", &repaymentCompletedPattern},
        {"scrubInterferencePattern", &scrubInterferencePattern},
        {"scrubSuffixCouponPattern", &scrubSuffixCouponPattern},
        {"trailingLoyaltyTailPattern", &trailingLoyaltyTailPattern},
        {"completedCheckoutAnchorPattern", &completedCheckoutAnchorPattern},
        {"postCheckoutPromoLinePattern", &postCheckoutPromoLinePattern},
    };
}

} // namespace zm::auto_bill
