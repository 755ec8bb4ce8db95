/*
 * Extracts the time, the accounts, the merchant and a category keyword from a payment text. The
 * steps are separate calls but feed one another through their arguments: the first account hint
 * keeps extractMerchant from taking the paying account for a shop, and the merchant is searched
 * for category words together with the text. Each step tries explicit wording first and falls back
 * to weaker evidence, so the order of the tests decides the result. Titles, statuses and noise are
 * filtered through shared predicates. The only state kept is the constant set of titles and the
 * patterns.
 */
#include "domain/auto_bill/payment_details.h"
#include "domain/auto_bill/payment_patterns.h"

#include "core/local_zone.h"
#include "domain/auto_bill/card_tails.h"
#include "domain/auto_bill/category_lexicon.h"
#include "domain/auto_bill/noise_gates.h"
#include "domain/auto_bill/payment_notification.h"

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QTime>

namespace zm::auto_bill {

using F = EcmaRegex::Flag;

// The pattern bounds the number of digits, not their values, so 14:75 matches and rolledLocalMs
// carries the excess into the next hour. Group 6, the seconds, may be unset and then reads as 0.
ZM_ECMA_REGEX(
    fullDateTimePattern,
    uR"re((\d{4})[-年/.](\d{1,2})[-月/.](\d{1,2})日?\s*(\d{1,2})(?::|时)(\d{1,2})(?:(?::|分)(\d{1,2})秒?|分)?)re")
ZM_ECMA_REGEX(monthDayTimePattern,
              uR"re((\d{1,2})(?:月|[-/])(\d{1,2})日?\s*(\d{1,2})(?::|时)(\d{1,2})(?:(?::|分)(\d{1,2})秒?|分)?)re")
ZM_ECMA_REGEX(dayTimePattern,
              uR"re((?<!\d)(\d{1,2})日\s*(\d{1,2})(?:时|:)(\d{1,2})(?:分(?:\s*(\d{1,2})秒?)?|:(\d{1,2}))?)re")
ZM_ECMA_REGEX(fullDatePattern, uR"re((?<!\d)(\d{4})(?:年(\d{1,2})月(\d{1,2})日?|[-/.](\d{1,2})[-/.](\d{1,2})(?!\d)))re")
ZM_ECMA_REGEX(monthDayPattern, uR"re((?<!\d)(\d{1,2})月(\d{1,2})日)re")
ZM_ECMA_REGEX(accountFieldPattern,
              uR"re((?:支付方式|付款方式|扣款账户|交易方式|收款账户|入账账户)[：:\s]+([^\n，,。；;]+))re")
ZM_ECMA_REGEX(
    destinationAccountPattern,
    uR"re((?:向尾号|转入尾号|转至|提现到|提现至)[：:\s]*([^\n，,。；;0-9]*\d{4}|余额宝|零钱通|微信零钱|[^\n，,。；;]{2,12}(?:银行|储蓄卡|借记卡|一卡通)(?:[（(]\d{4}[)）])?))re")
ZM_ECMA_REGEX(bankSenderTailPattern,
              uR"re(【([^】]{2,12}银行)】.*?(?:(?:尾号|末四位)(?:为|是)?|账户)\s*[*＊]*\s*(\d{4})(?!\d))re")
ZM_ECMA_REGEX(cardTailHintPattern,
              uR"re(尾号(?:为|是)?\s*[*＊]*\s*(\d{4})(?!\d)(?:的?(?:银行卡|储蓄卡|借记卡|信用卡|卡))?)re")
ZM_ECMA_REGEX(
    bankCardInBracketsPattern,
    uR"re(([^\n，,。；;：:\s]{2,18}(?:银行|储蓄卡|借记卡|信用卡|贷记卡|一卡通)\s*[（(\[【]\s*[*＊]*\s*\d{4}\s*[)）\]】]))re")
ZM_ECMA_REGEX(merchantFieldPattern,
              uR"re((?:收款方|商户名称|商户全称|商户|商品说明|交易对象|摘要)[：:\s]+([^\n，,。；;]+))re")
ZM_ECMA_REGEX(
    placeOfSpendingPattern,
    uR"re((?:(?<!正)在|于(?:\d{1,2}月)?\d{1,2}日(?:\s*\d{1,2}(?::|时)\d{1,2}分?)?在)([^\n，,。；;]{2,24}?)(?:消费|支付|扣款))re")
ZM_ECMA_REGEX(transferCounterpartyPattern, uR"re(向(?!您)([^\n，,。；;0-9]{1,16})转账)re")
ZM_ECMA_REGEX(leadingBracketSenderPattern, uR"re(^【[^】]+】)re")
ZM_ECMA_REGEX(
    amountAloneLinePattern,
    uR"re(^(?:[+-]?\s*(?:HK\$|US\$|[¥￥$€£])?\s*[+-]?\s*|(?:USD|HKD|EUR|GBP|JPY)\s+)\d[\d,]*(?:\.\d+)?\s*(?:元|美元|港币|港元|欧元|英镑|日元)?$)re",
    F::ignoreCase)
ZM_ECMA_REGEX(
    fieldLabelLinePattern,
    uR"re(^(?:支付方式|付款方式|扣款账户|交易方式|收款账户|入账账户|收单机构|清算机构|服务商|交易时间|支付时间|付款时间|创建时间|到账时间|收款时间|转账时间|退款时间|订单号|交易单号|商户单号|商家订单号|凭证号|当前状态|交易状态|收款状态|退款状态|账单分类|转账备注|收款方备注|可用余额|账户余额|当前余额|余额|优惠|立减|随机立减|红包抵扣))re")
ZM_ECMA_REGEX(
    bareBankSenderTitlePattern,
    uR"re(^(?:(?:中国)?(?:招商|工商|建设|农业|中国|交通|邮储|邮政储蓄|中信|光大|浦发|民生|兴业|平安|华夏|广发|浙商|渤海|恒丰|北京|上海|江苏|宁波|南京|杭州|徽商|众安|微众|网商)银行(?:信用卡|掌上生活|买单吧|动卡空间|发现精彩|口袋银行|缤纷生活)?|掌上生活|买单吧|动卡空间|发现精彩|平安口袋银行|缤纷生活)$)re")
ZM_ECMA_REGEX(inlineAmountTokenPattern,
              uR"re((?:人民币|CNY|RMB)?\s*[+-]?\s*(?:[¥￥]\s*\d[\d,]*(?:\.\d+)?\s*元?|\d[\d,]*(?:\.\d+)?\s*元))re")
ZM_ECMA_REGEX(
    edgeGenericPaymentPhrasePattern,
    uR"re(^(?:[\s：:，,。；;·\-—]|微信支付|微信|支付宝通知|支付宝|云闪付通知|云闪付|抖音支付|数字人民币|支付助手|二维码收款到账|收款到账|付款成功|支付成功|交易成功|扣款成功|收款成功|退款成功|还款成功|已自动还款|已还款|已原路退回|原路退回|付款金额|实付金额|消费金额|订单金额|交易金额|入账金额|支付金额|付款|实付|消费|支付|收款|扣款|入账|到账)+|(?:[\s：:，,。；;·\-—]|微信支付|微信|支付宝通知|支付宝|云闪付通知|云闪付|抖音支付|数字人民币|支付助手|二维码收款到账|收款到账|付款成功|支付成功|交易成功|扣款成功|收款成功|退款成功|还款成功|已自动还款|已还款|已原路退回|原路退回|付款金额|实付金额|消费金额|订单金额|交易金额|入账金额|支付金额|付款|实付|消费|支付|收款|扣款|入账|到账)+$)re")
ZM_ECMA_REGEX(
    compoundModuleStatusPattern,
    uR"re(^(?:支付助手|微信支付|微信|支付宝通知|支付宝|云闪付通知|云闪付|数字人民币|抖音支付|京东支付|美团支付|玩赚中心|消息通知|消息中心|交易提醒|动账通知|动账提醒|消费提醒|消费通知|付款通知|付款提醒|收款通知|收款提醒|服务通知|服务提醒|账户通知|账户变动提醒|账单提醒|还款提醒|入账通知|扣款通知|转账通知|退款通知)\s*[：:\-—·|]\s*(?:付款成功|支付成功|交易成功|扣款成功|消费成功|收款成功|收款到账|二维码收款到账|转账成功|退款成功|还款成功|充值成功|提现成功|入账成功|到账成功|已支付|已付款|已收款|消费提醒|动账提醒|动账通知|交易提醒|付款通知|收款通知|还款提醒|账单提醒|活动邀请|任务达标提醒|消息通知)$)re")
ZM_ECMA_REGEX(
    genericTransactionNarrativePattern,
    uR"re(^(?:你|您)?(?:刚)?(?:有一笔|发生一笔|完成一笔|新增一笔).*的?(?:支出|消费|付款|扣款|转出|收款|收入|入账|到账|退款).*$)re")

namespace {

// isGenericTitleOrStatus splits only at the first match, so a title with two separators leaves the
// second one in the right part.
ZM_ECMA_REGEX(titleSeparatorPattern, uR"re([：:\-—·|])re")
ZM_ECMA_REGEX(
    accountNarrativeOpeningPattern,
    uR"re(^(?:尊敬的[^，,：:]*[，,：:\s]*)?(?:您的?|本行)?(?:尾号|末四位|账户|卡号|借记卡|储蓄卡|信用卡|银行卡|活期账户|电子账户))re")
ZM_ECMA_REGEX(
    cardMovementNarrativePattern,
    uR"re((?:尾号|末四位|借记卡|储蓄卡|信用卡|银行卡).*(?:消费|付款|支付|扣款|支出|转出|转账|收款|收到|收入|入账|到账|存入|还款|提现|退回|退款))re")
ZM_ECMA_REGEX(salaryKeywordPattern, uR"re(工资|代发工资|薪资)re")
ZM_ECMA_REGEX(diningKeywordPattern,
              uR"re(咖啡|瑞幸|星巴克|美团外卖|饿了么|餐饮|麦当劳|肯德基|奶茶|喜茶|霸王茶姬|早餐|午餐|晚餐|食堂|火锅)re")
ZM_ECMA_REGEX(transportKeywordPattern, uR"re(地铁|公交|滴滴|打车|出行|高铁|12306|停车|加油|交通)re")
ZM_ECMA_REGEX(shoppingKeywordPattern, uR"re(超市|便利店|全家|罗森|7-11|沃尔玛|山姆|盒马|京东|淘宝|拼多多|购物)re")
ZM_ECMA_REGEX(telecomKeywordPattern, uR"re(话费|流量|中国移动|中国联通|中国电信|宽带)re")
ZM_ECMA_REGEX(medicalKeywordPattern, uR"re(医院|药房|药店|门诊|医保|医疗)re")

constexpr qint64 kAheadToleranceMs = 24LL * 60 * 60 * 1000;
// Counted in UTF-16 units, as QString::left does. It cuts merchants taken from a line, not those
// taken from a labelled field, a place or a transfer.
constexpr qsizetype kMerchantLineLimit = 40;

// The set is filled on the first call and shared afterwards. Lookups are exact, so the caller must
// trim the text first.
const QSet<QString>& genericTitles()
{
    static const QSet<QString> titles = [] {
        QSet<QString> set;
        for (const char16_t* t :
             {u"微信支付",     u"微信",       u"微信红包",     u"微信转账",       u"微信卡包",   u"微信会员",
              u"微信运动",     u"微信游戏",   u"视频号",       u"支付宝",         u"支付宝通知", u"支付宝卡包",
              u"支付宝会员",   u"支付宝积分", u"支付宝运动",   u"支付宝生活号",   u"卡包",       u"消费圈",
              u"生活号",       u"芭芭农场",   u"蚂蚁森林",     u"蚂蚁庄园",       u"蚂蚁保",     u"菜鸟",
              u"会员中心",     u"积分商城",   u"福利中心",     u"权益中心",       u"客服中心",   u"安全中心",
              u"云闪付",       u"云闪付通知", u"数字人民币",   u"抖音支付",       u"抖音月付",   u"京东支付",
              u"美团支付",     u"多多支付",   u"自动识别",     u"短信",           u"支付助手",   u"玩赚中心",
              u"消息通知",     u"消息中心",   u"交易提醒",     u"动账通知",       u"动账提醒",   u"消费提醒",
              u"消费通知",     u"付款通知",   u"付款提醒",     u"收款通知",       u"收款提醒",   u"服务通知",
              u"服务提醒",     u"账户通知",   u"账户变动提醒", u"账单详情",       u"交易详情",   u"收款详情",
              u"红包详情",     u"退款详情",   u"账单提醒",     u"还款提醒",       u"账单日提醒", u"入账通知",
              u"入账提醒",     u"扣款通知",   u"扣款提醒",     u"转账通知",       u"退款通知",   u"活动邀请",
              u"任务达标提醒", u"支付成功",   u"交易成功",     u"付款成功",       u"扣款成功",   u"消费成功",
              u"收款成功",     u"转账成功",   u"退款成功",     u"还款成功",       u"充值成功",   u"提现成功",
              u"入账成功",     u"到账成功",   u"已支付",       u"已付款",         u"已收款",     u"已收钱",
              u"已存入零钱",   u"已全额退款", u"商家收款",     u"二维码收款到账", u"收款到账",   u"收单机构",
              u"清算机构",     u"服务商",     u"商品",         u"商品说明",       u"商品名称",   u"商品详情",
              u"商户全称",     u"商户名称",   u"收款方",       u"收款方全称",     u"付款方",     u"对方账户",
              u"转账备注",     u"收款方备注", u"商家订单号"})
            set.insert(QString::fromUtf16(t));
        return set;
    }();
    return titles;
}

// An unset group reads as 0, which suits missing seconds. For a day or month the 0 must be refused
// by the caller's own range check.
int groupInt(const QRegularExpressionMatch& m, int group)
{
    return m.capturedStart(group) >= 0 ? m.captured(group).toInt() : 0;
}

// The local wall-clock time of year, month, day, hour, minute, second with
// out-of-range parts rolled into the next unit (month 13 is January of
// the next year, minute 75 the next hour), as epoch ms; none when even
// that is no date.
std::optional<qint64> rolledLocalMs(int year, int month, int day, int hour, int minute, int second)
{
    // QDate has no year 0, so a text with the year 0000 ends here.
    const QDate first(year, 1, 1);
    if (!first.isValid())
        return std::nullopt;
    // Starting from 1 January keeps addMonths from shortening the day, since every month has a
    // first. Days are added afterwards: 30 February becomes 1 or 2 March, depending on the year.
    QDate date = first.addMonths(month - 1).addDays(day - 1);
    // The clock is summed in seconds and split into whole days and a rest. For 23:75 the sum is
    // 87300, which is one day and 900 seconds, so the result is 00:15 on the next day.
    qint64 seconds = qint64(hour) * 3600 + qint64(minute) * 60 + second;
    date = date.addDays(seconds / 86400);
    seconds %= 86400;
    if (!date.isValid())
        return std::nullopt;
    const QTime time(int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60));
    // When no instant is returned for this wall time, localZoneWallMs supplies the value, so a
    // valid date does not end as none at this point.
    if (const auto instant = localZoneInstantOf(date, time))
        return *instant;
    return localZoneWallMs(date, time);
}

// For a year and month that form no date, daysInMonth is 0, so the answer is false for every day.
bool dayExists(int year, int month, int day) { return day >= 1 && day <= QDate(year, month, 1).daysInMonth(); }

std::optional<qint64> monthDayTime(const QString& text, qint64 referenceTimeMs, const QDate& reference)
{
    const auto m = monthDayTimePattern().match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int month = groupInt(m, 1), day = groupInt(m, 2), hour = groupInt(m, 3), minute = groupInt(m, 4);
    const int second = groupInt(m, 5);
    // Only the ranges are tested, not the calendar. 4月31日 passes and rolls to 1 May, and seconds
    // are not tested at all: 14:30:75 becomes 14:31:15.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59)
        return std::nullopt;
    const int year = reference.year();
    const auto candidate = rolledLocalMs(year, month, day, hour, minute, second);
    // A missing candidate is returned as none. A time up to 24 hours ahead of the reference is
    // accepted in its own year.
    if (!candidate || *candidate <= referenceTimeMs + kAheadToleranceMs)
        return candidate;
    // Ahead of the capture: the payment was last year. A day that year
    // lacks (29 February) is no date here.
    if (dayExists(year, month, day) && !dayExists(year - 1, month, day))
        return std::nullopt;
    // Covers a notice read just after New Year: with a reference on 2 January, 12月31日 23:50 would
    // lie almost a year ahead and so goes to the year before.
    return rolledLocalMs(year - 1, month, day, hour, minute, second);
}

// Gives a time in every case: whatever it cannot use becomes the reference time, so the caller
// cannot tell a refused text from one that states the reference itself.
qint64 dayTime(const QString& text, qint64 referenceTimeMs, const QDate& reference)
{
    const auto m = dayTimePattern().match(text);
    if (!m.hasMatch())
        return referenceTimeMs;
    const int day = groupInt(m, 1), hour = groupInt(m, 2), minute = groupInt(m, 3);
    // The seconds sit in group 4 after 分 and in group 5 after a colon; when both are unset the
    // result is 0.
    const int second = m.capturedStart(4) >= 0 ? groupInt(m, 4) : groupInt(m, 5);
    if (day == 0 || day > 31 || hour > 23 || minute > 59 || second > 59)
        return referenceTimeMs;
    const QTime time(hour, minute, second);
    // Refuses a month that lacks the day, because rolledLocalMs would otherwise carry day 31 into
    // the following month.
    const auto at = [&](const QDate& monthStart) -> std::optional<qint64> {
        if (!dayExists(monthStart.year(), monthStart.month(), day))
            return std::nullopt;
        return rolledLocalMs(monthStart.year(), monthStart.month(), day, hour, minute, second);
    };
    // The first of the month is the anchor, so stepping back a month cannot be shortened and
    // January leads to December of the year before.
    const QDate thisMonth(reference.year(), reference.month(), 1);
    if (const auto inMonth = at(thisMonth); inMonth && *inMonth <= referenceTimeMs + kAheadToleranceMs)
        return *inMonth;
    // Only one month back is tried. With a reference on 2 March, 28日 10:15 means 28 February,
    // while 30日 10:15 is ahead in March and lacking in February, so the reference time is used.
    if (const auto before = at(thisMonth.addMonths(-1)))
        return *before;
    return referenceTimeMs;
}

// The day a date without a clock time names: a full date as it is, a month
// and day in the reference's year (last year's when more than a day after
// the reference's day); none for a day the calendar lacks or a full date
// more than a day after the reference's day.
std::optional<QDate> statedDateWithoutTime(const QString& text, const QDate& reference)
{
    const QDate latest = reference.addDays(1);
    if (const auto m = fullDatePattern().match(text); m.hasMatch()) {
        // The written form 年月日 fills groups 2 and 3, the form with separators groups 4 and 5.
        // Exactly one pair takes part.
        const bool written = m.capturedStart(2) >= 0;
        const QDate day(groupInt(m, 1), groupInt(m, written ? 2 : 4), groupInt(m, written ? 3 : 5));
        // A refused full date ends the search here; its month and day are not tried again with
        // another year.
        if (!day.isValid() || day > latest)
            return std::nullopt;
        return day;
    }
    const auto m = monthDayPattern().match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int month = groupInt(m, 1), dayOfMonth = groupInt(m, 2);
    // Built without rolling, unlike the dates that carry a clock time: 2月30日 is refused and does
    // not become a day in March.
    const QDate day(reference.year(), month, dayOfMonth);
    if (!day.isValid())
        return std::nullopt;
    if (day <= latest)
        return day;
    const QDate lastYear(reference.year() - 1, month, dayOfMonth);
    return lastYear.isValid() ? std::optional<QDate>(lastYear) : std::nullopt;
}

// Epoch ms of a date the text states without a clock time: the reference
// itself on the reference's own day, else 12:00 local time of that day.
std::optional<qint64> dateWithoutTime(const QString& text, qint64 referenceTimeMs, const QDate& reference)
{
    const std::optional<QDate> day = statedDateWithoutTime(text, reference);
    if (!day)
        return std::nullopt;
    if (*day == reference)
        return referenceTimeMs;
    // Tomorrow's date also passes, so noon of that day can lie up to about 36 hours after the
    // reference.
    return rolledLocalMs(day->year(), day->month(), day->day(), 12, 0, 0);
}

// These two source names are not compared with a line. Both are also in genericTitles(), so a line
// that consists of one of them is refused there.
bool isSourceAppComparable(const QString& sourceApp) { return sourceApp != u"自动识别" && sourceApp != u"短信"; }

// Whether the candidate line `c` is no merchant: empty, a title or status,
// a bank name, a card narrative, the paying account or the source app.
bool isNonMerchantCandidate(const QString& c, const std::optional<QString>& accountHint1, const QString& sourceApp)
{
    // Applied to what is left of a line after its amounts and phrases are removed, because that
    // removal can lay bare a title or bank name which the whole line was not.
    return c.isEmpty() || isGenericTitleOrStatus(c) || bareBankSenderTitlePattern().matchesIn(c)
        || isBankCardNarrativeWithoutMerchant(c) || (accountHint1 && c == *accountHint1)
        || (isSourceAppComparable(sourceApp) && c == sourceApp);
}

std::optional<QString> merchantOfLine(const QString& line, const std::optional<QString>& accountHint1,
                                      const QString& sourceApp)
{
    const QString c = leadingBracketSenderPattern().replaceAll(line, u"").trimmed();
    // Refuses the whole line before any cleaning. The interference test catches lines made up of
    // nothing but text that the scrub removes.
    if (c.isEmpty() || isGenericTitleOrStatus(c) || amountAloneLinePattern().matchesIn(c)
        || scrubInterferencePattern().replaceAll(c, u"").trimmed().isEmpty() || fieldLabelLinePattern().matchesIn(c)
        || (accountHint1 && c == *accountHint1) || (isSourceAppComparable(sourceApp) && c == sourceApp)
        || bareBankSenderTitlePattern().matchesIn(c) || isBankCardNarrativeWithoutMerchant(c))
        return std::nullopt;
    // A line without an amount is taken unchanged, with any payment phrase at its edges still in
    // place. A number counts as an amount here only with a yuan symbol or 元.
    if (!inlineAmountTokenPattern().matchesIn(c))
        return c;
    // The two scrubs run in the order the noise gates require, and before the amounts are blanked,
    // so they still see each figure beside its words.
    QString cleaned = scrubInterferencePattern().replaceAll(c, u" ");
    cleaned = scrubSuffixCouponPattern().replaceAll(cleaned, u" ");
    cleaned = inlineAmountTokenPattern().replaceAll(cleaned, u" ");
    // Strips runs of payment phrases and punctuation at both ends. From 支付成功 老街面馆 ¥12.50 the
    // amount is already gone, and this step leaves 老街面馆.
    cleaned = edgeGenericPaymentPhrasePattern().replaceAll(cleaned, u"").trimmed();
    if (isNonMerchantCandidate(cleaned, accountHint1, sourceApp))
        return std::nullopt;
    return cleaned;
}

std::optional<QString> trimmedGroup(const EcmaRegex& pattern, const QString& text, int group = 1)
{
    const auto m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // A group that matched only blanks comes back as an empty string, not as none, so a present
    // value may still be empty.
    return m.captured(group).trimmed();
}

} // namespace

// Makes the rolling arithmetic available outside the unnamed namespace.
std::optional<qint64> rolledLocalDateTimeMs(int year, int month, int day, int hour, int minute, int second)
{
    return rolledLocalMs(year, month, day, hour, minute, second);
}

qint64 extractDateTimeMs(const QString& text, qint64 referenceTimeMs)
{
    // The fullest form is tried first, because the shorter patterns also match inside it. Its
    // result is not compared with the reference, so a year written in the text is kept even when
    // it lies ahead.
    if (const auto m = fullDateTimePattern().match(text); m.hasMatch()) {
        if (const auto ms = rolledLocalMs(groupInt(m, 1), groupInt(m, 2), groupInt(m, 3), groupInt(m, 4),
                                          groupInt(m, 5), groupInt(m, 6)))
            return *ms;
        return referenceTimeMs;
    }
    const QDate reference = QDateTime::fromMSecsSinceEpoch(referenceTimeMs, Qt::LocalTime).date();
    // Must run before the day pattern: 3月5日 14:30 also contains 5日 14:30, which would lose the
    // month. When the month is refused, as in 13月5日 14:30, the search goes on and the day pattern
    // reads the 5th.
    if (const auto ms = monthDayTime(text, referenceTimeMs, reference))
        return *ms;
    // Once a day with a clock time matches, dayTime has the last word and the date-only patterns
    // are not tried.
    if (dayTimePattern().matchesIn(text))
        return dayTime(text, referenceTimeMs, reference);
    return dateWithoutTime(text, referenceTimeMs, reference).value_or(referenceTimeMs);
}

AccountHints extractAccountHints(const QString& text, const QString& sourceApp)
{
    AccountHints hints;
    // The separator class includes line breaks, so the value may stand on the line below its
    // label.
    hints.accountHint1 = trimmedGroup(accountFieldPattern(), text);
    // The bare word is made specific only for this source app; from any other source it stays as
    // written.
    if (sourceApp == u"微信" && hints.accountHint1 == u"零钱")
        hints.accountHint1 = QStringLiteral("微信零钱");
    const auto destination = destinationAccountPattern().match(text);
    if (destination.hasMatch())
        hints.accountHint2 = destination.captured(1).trimmed();

    if (!hints.accountHint1) {
        // Needs the bank in brackets and the tail on the same line, since the dot does not cross a
        // line break. 【某某银行】您尾号1234 gives 某某银行(1234).
        if (const auto m = bankSenderTailPattern().match(text); m.hasMatch()) {
            hints.accountHint1 = m.captured(1) + u'(' + m.captured(2) + u')';
        } else {
            // The scrub runs before the tail search, so four digits that it blanks cannot be taken
            // for a card.
            QString t = nonCardFourDigitContextScrub().replaceAll(text, u" ");
            if (destination.hasMatch()) {
                // The receiving account is blanked so that it does not become the paying one. In
                // 转出尾号1234转入尾号5678 the second hint is 5678, and with that phrase gone the first
                // hint becomes 尾号1234.
                const QString whole = destination.captured(0);
                const qsizetype at = t.indexOf(whole);
                // The phrase was found in the original text, so it may be absent from the scrubbed
                // copy.
                if (at >= 0)
                    t.replace(at, whole.size(), QStringLiteral(" "));
            }
            // The evidence weakens step by step: a sender bank with a tail, then the tail alone,
            // then a bank card written with its digits in brackets. The bank is looked up in the
            // original text, so it may stand on another line than the tail.
            const auto tail = cardTailHintPattern().match(t);
            const auto bank = bankSenderPattern().match(text);
            if (tail.hasMatch() && bank.hasMatch())
                hints.accountHint1 = bank.captured(1) + u'(' + tail.captured(1) + u')';
            else if (tail.hasMatch())
                hints.accountHint1 = QStringLiteral("尾号") + tail.captured(1);
            else
                hints.accountHint1 = trimmedGroup(bankCardInBracketsPattern(), t);
        }
    }
    // A wallet word anywhere in the text counts, so this runs only when no field or card was
    // found. The source app is the last resort, and for other apps the hint stays none.
    if (!hints.accountHint1) {
        if (text.contains(u"花呗"))
            hints.accountHint1 = QStringLiteral("花呗");
        else if (text.contains(u"余额宝"))
            hints.accountHint1 = QStringLiteral("余额宝");
        else if (text.contains(u"零钱通"))
            hints.accountHint1 = QStringLiteral("零钱通");
        else if (sourceApp == u"微信")
            hints.accountHint1 = QStringLiteral("微信零钱");
        else if (sourceApp == u"支付宝")
            hints.accountHint1 = QStringLiteral("支付宝");
    }
    return hints;
}

QString extractMerchant(const QString& text, const QStringList& lines, const std::optional<QString>& accountHint1,
                        const QString& sourceApp)
{
    // Only the first labelled field is looked at. If its value is a mere title or status, the
    // search moves on to the weaker forms and not to a second field.
    if (const auto field = trimmedGroup(merchantFieldPattern(), text); field && !isGenericTitleOrStatus(*field))
        return *field;
    if (const auto place = trimmedGroup(placeOfSpendingPattern(), text); place && !isGenericTitleOrStatus(*place))
        return *place;
    // The counterparty is not tested against the titles; the prefix marks the result as a person
    // or account and not a shop.
    if (const auto payee = trimmedGroup(transferCounterpartyPattern(), text))
        return QStringLiteral("转账给") + *payee;
    // The first line that survives wins, so the order of the lines matters. An empty result means
    // that no merchant was found.
    for (const QString& line : lines) {
        if (const auto merchant = merchantOfLine(line, accountHint1, sourceApp))
            return merchant->left(kMerchantLineLimit);
    }
    return {};
}

bool isGenericTitleOrStatus(const QString& text)
{
    const QString t = text.trimmed();
    // Empty text counts as generic, which lets callers reject blank values with the same test.
    if (t.isEmpty() || genericTitles().contains(t) || nonLedgerTitlePattern().matchesIn(t)
        || compoundModuleStatusPattern().matchesIn(t))
        return true;
    // Catches pairs that the compound pattern does not list: in 服务通知·账单详情 both halves are known
    // titles. One unknown half is enough to keep the text as a possible merchant.
    const auto sep = titleSeparatorPattern().match(t);
    if (!sep.hasMatch())
        return false;
    const QString left = t.left(sep.capturedStart()).trimmed();
    const QString right = t.mid(sep.capturedEnd()).trimmed();
    return genericTitles().contains(left) && genericTitles().contains(right);
}

bool isBankCardNarrativeWithoutMerchant(const QString& text)
{
    // One hit is enough. Beside the card wording it reuses the noise patterns, so a summary,
    // coupon or loan line cannot end up as a merchant. The coupon pattern alone gets scrubbed
    // text, as its declaration asks; the others see the text as it is.
    return genericTransactionNarrativePattern().matchesIn(text) || accountNarrativeOpeningPattern().matchesIn(text)
        || cardMovementNarrativePattern().matchesIn(text) || periodicSummaryDigestPattern().matchesIn(text)
        || creditBillReminderPattern().matchesIn(text)
        || generalizedCouponOrFundPattern().matchesIn(scrubPaymentText(text))
        || inventoryReminderPattern().matchesIn(text) || marketingOrLoanPromoPattern().matchesIn(text);
}

std::optional<QString> inferCategoryKeyword(const QString& merchant, const QString& text, bool isIncome)
{
    // The space keeps the end of the merchant and the start of the text from forming a keyword
    // together.
    const QString joined = merchant + u' ' + text;
    // The keyword tables are split by direction, so 工资 in an expense does not give the salary
    // category here.
    if (isIncome) {
        if (salaryKeywordPattern().matchesIn(joined))
            return QStringLiteral("工资");
    } else {
        struct Keyword {
            // A reference to the regex, used only while the table below is alive.
            const EcmaRegex& pattern;
            const char16_t* name;
        };
        // The order settles texts with several keywords: a lunch bought in a supermarket hits the
        // dining table first and never reaches the shopping one.
        const Keyword tables[] = {
            {diningKeywordPattern(), u"餐饮"},   {transportKeywordPattern(), u"交通"},
            {shoppingKeywordPattern(), u"购物"}, {telecomKeywordPattern(), u"话费"},
            {medicalKeywordPattern(), u"医疗"},
        };
        for (const auto& k : tables) {
            if (k.pattern.matchesIn(joined))
                return QString::fromUtf16(k.name);
        }
    }
    const QStringList candidates = inferCategoryCandidatesFromLexicon(merchant + u'\n' + text, isIncome, std::nullopt);
    // Tested before last(), which must not be called on an empty list.
    if (candidates.isEmpty())
        return std::nullopt;
    // Of several candidates the one at the end of the lexicon's list is taken, so a change to the
    // order of that list changes the category.
    return candidates.last();
}

QList<NamedPaymentPattern> paymentDetailPatterns()
{
    // Each entry pairs a name with the address of the function that returns the regex, so nothing
    // is matched here. The pairing is by hand, and patterns from the unnamed namespace become
    // reachable from outside through this list.
    return {
        {"fullDateTimePattern", &fullDateTimePattern},
        {"monthDayTimePattern", &monthDayTimePattern},
        {"dayTimePattern", &dayTimePattern},
        {"accountFieldPattern", &accountFieldPattern},
        {"destinationAccountPattern", &destinationAccountPattern},
        {"bankSenderTailPattern", &bankSenderTailPattern},
        {"cardTailHintPattern", &cardTailHintPattern},
        {"bankCardInBracketsPattern", &bankCardInBracketsPattern},
        {"merchantFieldPattern", &merchantFieldPattern},
        {"placeOfSpendingPattern", &placeOfSpendingPattern},
        {"transferCounterpartyPattern", &transferCounterpartyPattern},
        {"leadingBracketSenderPattern", &leadingBracketSenderPattern},
        {"amountAloneLinePattern", &amountAloneLinePattern},
        {"fieldLabelLinePattern", &fieldLabelLinePattern},
        {"bareBankSenderTitlePattern", &bareBankSenderTitlePattern},
        {"inlineAmountTokenPattern", &inlineAmountTokenPattern},
        {"edgeGenericPaymentPhrasePattern", &edgeGenericPaymentPhrasePattern},
        {"compoundModuleStatusPattern", &compoundModuleStatusPattern},
        {"genericTransactionNarrativePattern", &genericTransactionNarrativePattern},
        {"titleSeparatorPattern", &titleSeparatorPattern},
        {"accountNarrativeOpeningPattern", &accountNarrativeOpeningPattern},
        {"cardMovementNarrativePattern", &cardMovementNarrativePattern},
        {"salaryKeywordPattern", &salaryKeywordPattern},
        {"diningKeywordPattern", &diningKeywordPattern},
        {"transportKeywordPattern", &transportKeywordPattern},
        {"shoppingKeywordPattern", &shoppingKeywordPattern},
        {"telecomKeywordPattern", &telecomKeywordPattern},
        {"medicalKeywordPattern", &medicalKeywordPattern},
    };
}

} // namespace zm::auto_bill
