/*
 * Reads one amount of money and one point in time from colloquial Chinese text.
 * findColloquialAmount walks an ordered table that pairs a pattern with a function turning its
 * match into hundredths of a yuan, and the first match whose value is in range wins. Those
 * functions lean on parseChineseInteger, arabicUnits and multiplierUnits for the arithmetic.
 * resolveColloquialTime reads day word, date, part of the day, clock and meal in a fixed order,
 * since later steps adjust or fill in what earlier ones found, then sets the result in local time.
 * Both report the spans they read, in the form blankSpans takes to overwrite them.
 */
#include "domain/auto_bill/colloquial_amounts.h"

#include "core/failure.h"
#include "core/local_zone.h"

#include <QDateTime>

#include <algorithm>
#include <limits>

namespace zm::auto_bill {

ZM_ECMA_REGEX(colloquialDayWordPattern, uR"re(大前天|前天|昨天|昨日|今天|今日|刚才|刚刚)re")
ZM_ECMA_REGEX(colloquialPeriodWordPattern,
              uR"re(今早|今晨|今晚|昨早|昨晚|昨夜|前晚|早上|早晨|上午|中午|下午|傍晚|晚上|夜里|凌晨)re")
ZM_ECMA_REGEX(colloquialMealWordPattern, uR"re(早饭|早餐|午饭|午餐|中饭|晚饭|晚餐|夜宵|宵夜)re")

namespace {

// The tail after 万 or 千 has three forms: thousands with an optional hundreds digit (3万5千2), a zero
// with up to three digits (3万零500), or one bare digit (3万5). The closing look-ahead keeps counts
// such as 3万步 from being read as money.
ZM_ECMA_REGEX(
    arabicMultiplierPattern,
    uR"re((?<int>\d{1,3}(?:,\d{3})+|\d+)(?:\.(?<frac>\d+))?\s*(?<mult>万|千)(?:(?:\s*(?<subQian>\d)\s*千(?:\s*(?<subBai>\d)(?![\d.]))?)|(?:\s*(?:零|0)\s*(?<zeroTail>\d{1,3})(?![\d.]))|(?:\s*(?<subInt>\d)(?![\d.])))?(?:\s*(?:元|块|圆|RMB|rmb|CNY))?(?!\s*(?:步|卡|大卡|千卡|焦|米|公里|千米|字|人|粉丝|阅读|播放|赞|次|个|份|吨|斤|克|毫克|升|毫升|平|平米|岁|年|天|小时|分钟|里|瓦|度|像素|帧|伴|强)))re")
// A unit amount with its small units: 12块5, 12块05, 12块5毛3, 8块半. The
// jiao digit is followed by 毛 or 角 (then an optional fen digit) or by no
// digit: with the unit optional before the look-ahead, 「12块5毛3」 would
// drop to 12块5.
ZM_ECMA_REGEX(
    arabicUnitAmountPattern,
    uR"re((?<int>\d{1,3}(?:,\d{3})+|\d+)(?:\.(?<frac>\d+))?\s*(?:元|块|圆|RMB|rmb|CNY)(?:(?<half>半)|(?:零|0)\s*(?<zfen>\d|[一二两三四五六七八九])\s*分?|(?<jiao>\d)(?:毛|角|(?!\d))(?:(?<fen>\d)分?)?)?)re")
ZM_ECMA_REGEX(arabicSignAmountPattern, uR"re([¥￥]\s*(?<int>\d{1,3}(?:,\d{3})+|\d+)(?:\.(?<frac>\d+))?)re")
ZM_ECMA_REGEX(
    arabicJiaoAmountPattern,
    uR"re((?<![\d.牛羊猪鸡鸭鹅眉眼嘴墙桌衣羽绒皮主配死广直锐钝视号第])(?<jiao>\d)\s*(?:毛|角)(?:(?<fen>\d)分?)?(?![场星洲形度架楼院落色演币票衣巾毯线笔刷肚豆血虫病雨利肌笼亭裤桂香椒桌椅柜塔门街巷路桥镇村湾湖山园寺店馆厅房包饼酥糖]))re")
ZM_ECMA_REGEX(
    cnUnitAmountPattern,
    uR"re((?<cn>[零〇一二两三四五六七八九十百千万亿壹贰叁肆伍陆柒捌玖拾佰仟]+)\s*(?:元|块|圆)(?:(?<half>半)|(?:零|〇)\s*(?<zfen>[一二两三四五六七八九]|\d)\s*分?|(?<cjiao>[一二两三四五六七八九])(?:毛|角)?(?:(?<cfen>[一二两三四五六七八九])分?)?)?)re")
ZM_ECMA_REGEX(
    cnVerbAmountPattern,
    uR"re((?:花了|花费|付了|付款|收了|收到|共计|一共|总共|合计|消费)\s*(?<cn>[零〇一二两三四五六七八九十百千万亿壹贰叁肆伍陆柒捌玖拾佰仟]{1,12})(?![零〇一二两三四五六七八九十百千万亿壹贰叁肆伍陆柒捌玖拾佰仟个份杯件次斤瓶袋盒包张本支台只条位天小分钟年月日号人]))re")
ZM_ECMA_REGEX(
    cnCompoundMultiplierAmountPattern,
    uR"re((?<!第)(?<cn>[一二两三四五六七八九十壹贰叁肆伍陆柒捌玖拾][零〇一二两三四五六七八九十百千万亿壹贰叁肆伍陆柒捌玖拾佰仟]*[百佰千仟万亿][零〇一二两三四五六七八九十百千万亿壹贰叁肆伍陆柒捌玖拾佰仟]*)(?![零〇一二两三四五六七八九十百千万亿壹贰叁肆伍陆柒捌玖拾佰仟个份杯件次斤公斤克米公里步卡字人岁天年号楼层瓶袋盒包张本支台只条位晚小分钟月日周期点时粉丝度瓦平里伴强]))re")
ZM_ECMA_REGEX(
    verbBareArabicPattern,
    uR"re((?:花了|花费|付了|付款|支付|刷了|刷卡|消费|收了|收到|转到|转入|转账|转出|转了|提现|还款|还了|充值|充了|充|红包)\s*(?<int>\d{1,3}(?:,\d{3})+|\d+)(?:\.(?<frac>\d{1,2}))?(?![\d.]|\s*(?:个|份|杯|件|次|斤|公斤|kg|KG|g|克|km|公里|折|%|岁|天|人|号|楼|层|瓶|袋|盒|包|张|本|支|台|只|条|位|晚|分钟|小时|年|月|日|周|期|点|时|:|：|万|千|亿)))re")
ZM_ECMA_REGEX(
    cnJiaoAmountPattern,
    uR"re((?<![牛羊猪鸡鸭鹅眉眼嘴墙桌衣羽绒皮主配死广直锐钝视号第])(?<cjiao>[一二两三四五六七八九])\s*(?:毛|角)(?:(?<cfen>[一二两三四五六七八九])分?)?(?![场星洲形度架楼院落色演币票衣巾毯线笔刷肚豆血虫病雨利肌笼亭裤桂香椒桌椅柜塔门街巷路桥镇村湾湖山园寺店馆厅房包饼酥糖]))re")
ZM_ECMA_REGEX(
    bareArabicPattern,
    uR"re((?<![\d.,])(?<int>\d{1,3}(?:,\d{3})+|\d+)(?:\.(?<frac>\d{1,2}))?(?![\d.]|\s*(?:个|份|杯|件|次|斤|公斤|kg|KG|g|克|km|公里|折|%|岁|天|人|号|楼|层|瓶|袋|盒|包|张|本|支|台|只|条|位|晚|分钟|小时|年|月|日|周|期|点|时|:|：|万|千|亿)))re")
ZM_ECMA_REGEX(colloquialDatePattern, uR"re((?<mo>\d{1,2})月(?<d>\d{1,2})[日号])re")
ZM_ECMA_REGEX(colloquialClockPattern, uR"re((?<![\d.])(?<h>\d{1,2})[:：](?<m>\d{2})(?!\d))re")
ZM_ECMA_REGEX(
    colloquialHourPattern,
    uR"re((?<h>\d{1,2}|[零一二两三四五六七八九十]{1,3})\s*[点时](?:\s*(?<half>半|一刻|三刻)|\s*(?<m>\d{1,2}|[零一二三四五六七八九十]{1,3})\s*分?)?)re")

constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;

// The value of one Chinese digit character, or -1.
int chineseDigit(QChar c)
{
    switch (c.unicode()) {
    case u'零':
    case u'〇': return 0;
    case u'一':
    case u'壹': return 1;
    case u'二':
    case u'贰':
    case u'两': return 2;
    case u'三':
    case u'叁': return 3;
    case u'四':
    case u'肆': return 4;
    case u'五':
    case u'伍': return 5;
    case u'六':
    case u'陆': return 6;
    case u'七':
    case u'柒': return 7;
    case u'八':
    case u'捌': return 8;
    case u'九':
    case u'玖': return 9;
    default: return -1;
    }
}

// The multiplier of a unit inside one section, or 0 for other characters. 万 and 亿 also give 0
// here, because parseChineseInteger closes a section on them instead of multiplying a single
// digit.
int chineseUnit(QChar c)
{
    switch (c.unicode()) {
    case u'十':
    case u'拾': return 10;
    case u'百':
    case u'佰': return 100;
    case u'千':
    case u'仟': return 1000;
    default: return 0;
    }
}

// A digit given as an ASCII digit or a Chinese digit; 0 when unreadable.
int digitOf(const std::optional<QString>& text)
{
    // A group that took no part in the match arrives as none and counts 0, so callers can add
    // optional jiao and fen digits without testing them first.
    if (!text || text->isEmpty())
        return 0;
    const QChar c = text->front();
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    return std::max(0, chineseDigit(c));
}

// Zero fails here as well as amounts above the maximum. findColloquialAmount then moves on to the
// next match, so 0元 does not end the search.
std::optional<Money> positiveMoney(const BigInt& units)
{
    if (units <= 0 || units > maxSmartBillAmountMinor)
        return std::nullopt;
    return Money::minor(units);
}

// Returns the decimal as a whole number of units of ten to the minus scale, rounded half up:
// 12.345 at scale 2 gives 1235. A Failure becomes none, so an unreadable number costs one match
// and not the whole search.
std::optional<BigInt> scaledDecimal(const QString& text, int scale)
{
    try {
        return DecimalValue::parse(text).unitsAt(scale, RoundingMode::halfUp);
    } catch (const Failure&) {
        return std::nullopt;
    }
}

// The value of one match of a candidate, or none to pass it over.
using AmountValue = std::optional<BigInt> (*)(const QRegularExpressionMatch&, const QString& text);

std::optional<BigInt> multiplierValue(const QRegularExpressionMatch& m, const QString&)
{
    return multiplierUnits(regexGroup(m, QStringLiteral("int")), regexGroup(m, QStringLiteral("frac")),
                           regexGroup(m, QStringLiteral("mult")).value_or(QString()),
                           regexGroup(m, QStringLiteral("subBai")), regexGroup(m, QStringLiteral("subInt")),
                           regexGroup(m, QStringLiteral("subQian")), regexGroup(m, QStringLiteral("zeroTail")));
}

// Serves the patterns whose amount is just the int and frac groups in yuan, and gives
// unitArabicValue its starting value.
std::optional<BigInt> plainArabicValue(const QRegularExpressionMatch& m, const QString&)
{
    return arabicUnits(regexGroup(m, QStringLiteral("int")), regexGroup(m, QStringLiteral("frac")));
}

std::optional<BigInt> unitArabicValue(const QRegularExpressionMatch& m, const QString& text)
{
    auto units = plainArabicValue(m, text);
    // A written fraction already fills the jiao and fen places, so digits after the unit are left
    // out: 12.5块5 gives 1250.
    if (!units || regexGroup(m, QStringLiteral("frac")))
        return units;
    if (regexGroup(m, QStringLiteral("half")))
        return *units + 50;
    // A zero after the unit moves the digit to the fen place: 12块05 gives 1200 + 5 = 1205, while
    // 12块5 gives 1250.
    if (const auto zfen = regexGroup(m, QStringLiteral("zfen")))
        return *units + digitOf(zfen);
    // 12块5毛3 gives 1200 + 5 * 10 + 3 = 1253.
    return *units + digitOf(regexGroup(m, QStringLiteral("jiao"))) * 10 + digitOf(regexGroup(m, QStringLiteral("fen")));
}

// No yuan part here: 5毛3 gives 5 * 10 + 3 = 53.
std::optional<BigInt> jiaoValue(const QRegularExpressionMatch& m, const QString&)
{
    return BigInt(digitOf(regexGroup(m, QStringLiteral("jiao"))) * 10 + digitOf(regexGroup(m, QStringLiteral("fen"))));
}

std::optional<BigInt> cnNumeralValue(const QRegularExpressionMatch& m, const QString&)
{
    const auto n = parseChineseInteger(regexGroup(m, QStringLiteral("cn")).value_or(QString()));
    if (!n)
        return std::nullopt;
    // The numeral counts whole yuan, so 三十五 gives 35 * 100 = 3500.
    return *n * 100;
}

// The counterpart of unitArabicValue for Chinese numerals: 十二块五 gives 1200 + 50 = 1250, and 八块半
// gives 850.
std::optional<BigInt> cnUnitValue(const QRegularExpressionMatch& m, const QString& text)
{
    auto units = cnNumeralValue(m, text);
    if (!units)
        return units;
    if (regexGroup(m, QStringLiteral("half")))
        return *units + 50;
    if (const auto zfen = regexGroup(m, QStringLiteral("zfen")))
        return *units + digitOf(zfen);
    return *units + digitOf(regexGroup(m, QStringLiteral("cjiao"))) * 10
        + digitOf(regexGroup(m, QStringLiteral("cfen")));
}

std::optional<BigInt> cnJiaoValue(const QRegularExpressionMatch& m, const QString& text)
{
    // 「买两毛 12」: a jiao after a buying or cooking verb is a quantity when
    // a bare number is there too.
    const qsizetype start = m.capturedStart(0);
    // The test of start comes first because a match at the head of the text has no character
    // before it. In the example above the jiao match is dropped, and the search goes on to
    // bareArabicPattern, which gives 1200.
    if (start > 0 && QStringView(u"买炒炖卤煮放加").contains(text[start - 1]) && bareArabicPattern().matchesIn(text))
        return std::nullopt;
    return BigInt(digitOf(regexGroup(m, QStringLiteral("cjiao"))) * 10
                  + digitOf(regexGroup(m, QStringLiteral("cfen"))));
}

// Which part of a match is reported as the amount: all of it, from the cn group to the end, or
// just the closing number. The last two keep a verb such as 花了 out of the span.
enum class SpanRule { whole, fromNumeral, numberOnly };

// One row of the search table. strength is passed on unchanged in the hit; the order of the rows,
// not this number, decides which candidate wins.
struct ColloquialAmountCandidate {
    const EcmaRegex& (*pattern)();
    AmountValue value;
    qint64 strength;
    SpanRule span;
};

TextSpan spanOf(const QRegularExpressionMatch& m, SpanRule rule)
{
    switch (rule) {
    case SpanRule::fromNumeral: return {m.capturedStart(QStringLiteral("cn")), m.capturedEnd(0)};
    // Counts back from the end of the match, so it needs a pattern that ends with its number. For
    // 花了12.50 the length is 2 + 1 + 2 = 5, the 1 being the decimal point.
    case SpanRule::numberOnly: {
        qsizetype length = m.capturedLength(QStringLiteral("int"));
        if (m.capturedStart(QStringLiteral("frac")) >= 0)
            length += 1 + m.capturedLength(QStringLiteral("frac"));
        return {m.capturedEnd(0) - length, m.capturedEnd(0)};
    }
    case SpanRule::whole: break;
    }
    return {m.capturedStart(0), m.capturedEnd(0)};
}

// In these periods an hour from 0 to 4 is after midnight: 晚上2点 stays 2, while 下午2点 becomes 14.
bool isPeriodWithNightHours(const QString& word)
{
    for (const char16_t* w : {u"夜里", u"今晚", u"昨晚", u"昨夜", u"前晚", u"晚上"}) {
        if (word == QStringView(w))
            return true;
    }
    return false;
}

// The hour for a part of the day named without a clock time. The final 20 takes the evening and
// night words left over from colloquialPeriodWordPattern, so a word added to that pattern lands
// there unless it gets a case above.
int defaultPeriodHour(const QString& word)
{
    for (const char16_t* w : {u"今早", u"今晨", u"昨早", u"早上", u"早晨"}) {
        if (word == QStringView(w))
            return 8;
    }
    if (word == u"上午")
        return 10;
    if (word == u"中午")
        return 12;
    if (word == u"下午")
        return 15;
    if (word == u"傍晚")
        return 18;
    if (word == u"凌晨")
        return 2;
    return 20;
}

int mealHour(const QString& word)
{
    if (word == u"早饭" || word == u"早餐")
        return 8;
    if (word == u"午饭" || word == u"午餐" || word == u"中饭")
        return 12;
    if (word == u"晚饭" || word == u"晚餐")
        return 19;
    // What remains of colloquialMealWordPattern is 夜宵 and 宵夜.
    return 22;
}

} // namespace

// The list is kept by hand and includes the day, clock and meal patterns, so a pattern added above
// needs its entry here too.
QList<NamedPaymentPattern> colloquialAmountPatterns()
{
    return {
        {"colloquialDayWordPattern", colloquialDayWordPattern},
        {"colloquialPeriodWordPattern", colloquialPeriodWordPattern},
        {"colloquialMealWordPattern", colloquialMealWordPattern},
        {"arabicMultiplierPattern", arabicMultiplierPattern},
        {"arabicUnitAmountPattern", arabicUnitAmountPattern},
        {"arabicSignAmountPattern", arabicSignAmountPattern},
        {"arabicJiaoAmountPattern", arabicJiaoAmountPattern},
        {"cnUnitAmountPattern", cnUnitAmountPattern},
        {"cnVerbAmountPattern", cnVerbAmountPattern},
        {"cnCompoundMultiplierAmountPattern", cnCompoundMultiplierAmountPattern},
        {"verbBareArabicPattern", verbBareArabicPattern},
        {"cnJiaoAmountPattern", cnJiaoAmountPattern},
        {"bareArabicPattern", bareArabicPattern},
        {"colloquialDatePattern", colloquialDatePattern},
        {"colloquialClockPattern", colloquialClockPattern},
        {"colloquialHourPattern", colloquialHourPattern},
    };
}

// Reads the numeral from left to right. pending holds a digit waiting for its unit, section sums
// the part below the next 万 or 亿, and total holds the parts already closed. For 三万二千, 万 closes
// section 3 into total 30000, then 二千 makes section 2000, and the result is 32000.
std::optional<BigInt> parseChineseInteger(const QString& raw)
{
    const QString text = raw.trimmed();
    if (text.isEmpty() || text.size() > 24)
        return std::nullopt;
    BigInt total = 0;
    BigInt section = 0;
    std::optional<int> pending;
    BigInt lastUnit = 0;
    bool afterUnit = false;
    bool digitAfterUnit = false;
    bool zeroSeen = false;
    for (const QChar c : text) {
        const int digit = chineseDigit(c);
        if (digit > 0) {
            // Two digits with no unit between them, as in 三五, are not read as a numeral.
            if (pending && !afterUnit)
                return std::nullopt;
            pending = digit;
            digitAfterUnit = afterUnit;
            afterUnit = false;
            continue;
        }
        // A zero marks a skipped place, which stops the last digit from being read as a shortened
        // unit: 一百零五 gives 105, but 一百五 gives 150.
        if (digit == 0) {
            zeroSeen = true;
            pending.reset();
            afterUnit = false;
            continue;
        }
        if (const int unit = chineseUnit(c)) {
            int d = 0;
            // 十 may stand without a digit, so 十五 gives 15; 百 and 千 without one make the whole text
            // unreadable.
            if (pending)
                d = *pending;
            else if (unit == 10)
                d = 1;
            else
                return std::nullopt;
            section += BigInt(d) * unit;
            lastUnit = unit;
            afterUnit = true;
            zeroSeen = false;
            pending.reset();
            continue;
        }
        if (c == u'万' || c == u'亿') {
            // The ones digit of the section has no unit of its own and must be added before the
            // section is scaled: in 二十五万 the section becomes 20 + 5 = 25.
            if (pending && *pending > 0)
                section += *pending;
            if (section == 0 && total == 0)
                return std::nullopt;
            // 亿 scales everything read so far, 万 just the current section. So 一万亿 gives 10000 *
            // 10^8, and 三亿二万 gives 300000000 + 20000.
            if (c == u'亿') {
                total = (total + section) * powerOfTen(8);
                lastUnit = powerOfTen(8);
            } else {
                total = total + section * powerOfTen(4);
                lastUnit = powerOfTen(4);
            }
            section = 0;
            afterUnit = true;
            zeroSeen = false;
            pending.reset();
            continue;
        }
        return std::nullopt;
    }
    if (pending && *pending > 0) {
        // A last digit straight after a unit of 100 or more takes the next lower place: 三千五 gives
        // 3000 + 5 * 100 = 3500, and 一万二 gives 10000 + 2 * 1000 = 12000. After 十 it is a plain
        // ones digit, so 二十五 gives 25.
        if (digitAfterUnit && !zeroSeen && lastUnit >= 100)
            section += BigInt(*pending) * (lastUnit / 10);
        else
            section += *pending;
    }
    return total + section;
}

std::optional<BigInt> arabicUnits(const std::optional<QString>& intText, const std::optional<QString>& fracText)
{
    // A missing whole part counts as 0 rather than none; positiveMoney later turns the zero away.
    if (!intText || intText->isEmpty())
        return BigInt(0);
    QString digits = *intText;
    digits.remove(u',');
    // The length is checked without commas and before the fraction is joined on, so it limits the
    // whole part alone.
    if (digits.size() > 11)
        return std::nullopt;
    if (fracText && !fracText->isEmpty())
        digits += u'.' + *fracText;
    return scaledDecimal(digits, 2);
}

std::optional<BigInt> multiplierUnits(const std::optional<QString>& intText, const std::optional<QString>& fracText,
                                      const QString& mult, const std::optional<QString>& subBai,
                                      const std::optional<QString>& subInt, const std::optional<QString>& subQian,
                                      const std::optional<QString>& zeroTail)
{
    if (!intText || intText->isEmpty())
        return std::nullopt;
    QString digits = *intText;
    digits.remove(u',');
    if (digits.size() >= 10)
        return std::nullopt;
    const bool hasFraction = fracText && !fracText->isEmpty();
    if (hasFraction)
        digits += u'.' + *fracText;
    const bool wan = mult == u"万";
    // 万 is 10^4 yuan, 千 is 10^3, and a yuan is 100 units, hence scales 6 and 5: 3万 gives 3000000
    // units, and 1.2千 gives 120000.
    auto units = scaledDecimal(digits, wan ? 6 : 5);
    // A fraction already states the lower places, so a tail after 1.5万 adds nothing.
    if (!units || hasFraction)
        return units;
    auto number = [](const std::optional<QString>& t) { return t ? BigInt(t->toLongLong()) : BigInt(0); };
    // 3万5千2 gives 3000000 + 5 * 100000 + 2 * 10000 = 3520000 units, which is 35200 yuan.
    if (wan && subQian)
        return *units + number(subQian) * 100000 + number(subBai) * 10000;
    // Digits after a zero are whole yuan: 3万零500 gives 3000000 + 500 * 100 = 3050000 units.
    if (zeroTail)
        return *units + number(zeroTail) * 100;
    // A bare digit takes the place just below the unit: 3万5 is 35000 yuan, and 3千5 is 3500 yuan.
    if (subInt)
        return *units + number(subInt) * (wan ? 100000 : 10000);
    return units;
}

std::optional<qint64> smallNumber(const QString& text)
{
    std::optional<BigInt> value = parseBigInt(text);
    if (!value)
        value = parseChineseInteger(text);
    if (!value)
        return std::nullopt;
    // The limits are tested before the conversion, so a number too large for qint64 gives the
    // nearest limit instead of a wrong value.
    if (*value > std::numeric_limits<qint64>::max())
        return std::numeric_limits<qint64>::max();
    if (*value < std::numeric_limits<qint64>::min())
        return std::numeric_limits<qint64>::min();
    return value->convert_to<qint64>();
}

std::optional<QString> regexGroup(const QRegularExpressionMatch& match, const QString& name)
{
    // capturedStart is -1 for a group that took no part and for a name the
    // pattern does not have.
    if (match.capturedStart(name) < 0)
        return std::nullopt;
    // A group that took part but matched no characters gives an empty string, not none.
    return match.captured(name);
}

// Characters are overwritten, not removed, so the length stays the same and other spans of the
// same text remain valid. Empty, reversed and negative spans are skipped, and an end beyond the
// text is cut off.
QString blankSpans(const QString& text, const QList<TextSpan>& spans, QChar fill)
{
    QString out = text;
    for (const auto& [start, end] : spans) {
        if (start < 0 || end <= start)
            continue;
        for (qsizetype i = start; i < end && i < out.size(); ++i)
            out[i] = fill;
    }
    return out;
}

std::optional<ColloquialAmountHit> findColloquialAmount(const QString& text)
{
    // Row order is the priority, whatever the position in the text. bareArabicPattern comes last
    // because it accepts plain numbers: in 「12 花了20」 the verb row is tried earlier and gives 2000,
    // where the bare row would have taken the 12.
    static const ColloquialAmountCandidate candidates[] = {
        {arabicMultiplierPattern, multiplierValue, 3, SpanRule::whole},
        {arabicUnitAmountPattern, unitArabicValue, 3, SpanRule::whole},
        {arabicSignAmountPattern, plainArabicValue, 3, SpanRule::whole},
        {arabicJiaoAmountPattern, jiaoValue, 3, SpanRule::whole},
        {cnUnitAmountPattern, cnUnitValue, 2, SpanRule::whole},
        {cnVerbAmountPattern, cnNumeralValue, 2, SpanRule::fromNumeral},
        {cnCompoundMultiplierAmountPattern, cnNumeralValue, 2, SpanRule::whole},
        {verbBareArabicPattern, plainArabicValue, 2, SpanRule::numberOnly},
        {cnJiaoAmountPattern, cnJiaoValue, 2, SpanRule::whole},
        {bareArabicPattern, plainArabicValue, 1, SpanRule::whole},
    };
    for (const auto& candidate : candidates) {
        // Within one row the matches are tried from left to right, and one without a usable value
        // gives way to the next.
        auto it = candidate.pattern().globalMatch(text);
        while (it.hasNext()) {
            const auto m = it.next();
            const auto units = candidate.value(m, text);
            if (!units)
                continue;
            const auto money = positiveMoney(*units);
            if (!money)
                continue;
            const auto [start, end] = spanOf(m, candidate.span);
            return ColloquialAmountHit{*money, start, end, candidate.strength};
        }
    }
    return std::nullopt;
}

ColloquialTimeResult resolveColloquialTime(const QString& text, qint64 nowMs)
{
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(nowMs, Qt::LocalTime);
    // Text without time words returns this unchanged: nowMs and no spans.
    ColloquialTimeResult result{nowMs, {}};
    // Spans are stored in the order the parts are read, which need not be their order in the text.
    auto record = [&](const QRegularExpressionMatch& m) {
        result.spans.push_back({m.capturedStart(0), m.capturedEnd(0)});
    };

    // The day word.
    int dayOffset = 0;
    bool dayNamed = false;
    if (const auto m = colloquialDayWordPattern().match(text); m.hasMatch()) {
        record(m);
        const QString w = m.captured(0);
        dayOffset = w == u"大前天" ? -3 : w == u"前天" ? -2 : (w == u"昨天" || w == u"昨日") ? -1 : 0;
        // 刚才 and 刚刚 are recorded but name no day, so alone they leave the time at nowMs. 今天 also
        // has offset 0, yet counts as named.
        dayNamed = w != u"刚才" && w != u"刚刚";
    }

    // An explicit month and day, in this year unless that lies more than a
    // day ahead.
    std::optional<QDate> explicitDate;
    if (const auto m = colloquialDatePattern().match(text); m.hasMatch()) {
        const int month = m.captured(QStringLiteral("mo")).toInt();
        const int day = m.captured(QStringLiteral("d")).toInt();
        const int year = now.date().year();
        // The month is checked before QDate is built from it. A date that this year lacks, such as
        // 2月30日, is ignored and leaves no span.
        if (month >= 1 && month <= 12 && day >= 1 && day <= 31 && day <= QDate(year, month, 1).daysInMonth()) {
            QDate date(year, month, day);
            const QTime clock(now.time().hour(), now.time().minute());
            // Read in January, 12月30日 becomes a day of the previous year, while tomorrow's date
            // stays in this year. Counting days from the first of the month keeps the date valid:
            // 29 February turns into 1 March when the previous year has no such day.
            if (localZoneWallMs(date, clock) > nowMs + kDayMs)
                date = QDate(year - 1, month, 1).addDays(day - 1);
            explicitDate = date;
            record(m);
        }
    }

    // The part of the day.
    QString period;
    if (const auto m = colloquialPeriodWordPattern().match(text); m.hasMatch()) {
        record(m);
        period = m.captured(0);
        // 昨晚 and 前晚 carry their own day and replace the offset of a day word; a word with 今 leaves
        // the offset alone and just marks the day as named.
        if (period.startsWith(u'昨')) {
            dayOffset = -1;
            dayNamed = true;
        } else if (period.startsWith(u'前')) {
            dayOffset = -2;
            dayNamed = true;
        } else if (period.startsWith(u'今')) {
            dayNamed = true;
        }
    }

    // A clock time, else an hour with its minutes.
    std::optional<int> hour;
    int minute = 0;
    if (const auto m = colloquialClockPattern().match(text); m.hasMatch()) {
        const int h = m.captured(QStringLiteral("h")).toInt();
        const int mi = m.captured(QStringLiteral("m")).toInt();
        // A clock out of range, such as 25:70, leaves hour unset, so the hour pattern below still
        // gets its turn.
        if (h <= 23 && mi <= 59) {
            hour = h;
            minute = mi;
            record(m);
        }
    }
    if (!hour) {
        auto it = colloquialHourPattern().globalMatch(text);
        while (it.hasNext()) {
            const auto m = it.next();
            const QString h = m.captured(QStringLiteral("h"));
            std::optional<BigInt> value = parseBigInt(h);
            if (!value)
                value = parseChineseInteger(h);
            // An hour of 25 or more is passed over and the next match is tried; 24 is accepted and
            // read as 0.
            if (!value || *value >= 25)
                continue;
            hour = value->convert_to<int>() == 24 ? 0 : value->convert_to<int>();
            const auto half = regexGroup(m, QStringLiteral("half"));
            if (half)
                minute = *half == u"半" ? 30 : *half == u"一刻" ? 15 : 45;
            else if (const auto mi = regexGroup(m, QStringLiteral("m")))
                minute = int(std::clamp<qint64>(smallNumber(*mi).value_or(0), -1, 60));
            // A minute out of range falls back to 0 and the hour is kept: 3点75 gives 3:00. The
            // clamp above lets such values arrive as -1 or 60, which fit an int and still fail
            // this test.
            if (minute < 0 || minute > 59)
                minute = 0;
            record(m);
            break;
        }
    }

    // The hour read in its part of the day: afternoon and evening hours
    // move by 12, night hours up to 4 stay.
    if (hour && !period.isEmpty()) {
        // 中午1点 becomes 13, while 11 and 12 stay as they are.
        if (period == u"中午") {
            if (*hour <= 2)
                *hour += 12;
        } else if (period.contains(u"下午") || period.contains(u"傍晚") || period.contains(u'晚')
                   || period.contains(u'夜')) {
            const bool nightHour = *hour <= 4 && isPeriodWithNightHours(period);
            // Hours from 12 up are already in 24-hour form: 晚上8点 becomes 20, and 晚上20点 stays 20.
            if (*hour < 12 && !nightHour)
                *hour += 12;
        }
    }
    const bool isExplicit = hour || explicitDate || dayNamed;
    if (!hour && !period.isEmpty()) {
        hour = defaultPeriodHour(period);
        minute = 0;
    }
    // A meal sets the hour just for another day or a written date: 昨天午饭 gives 12:00 yesterday, but
    // 今天午饭 keeps the current time. The meal word is not recorded as a span, so blanking the spans
    // leaves it in the text.
    if (!hour && ((dayNamed && dayOffset != 0) || explicitDate)) {
        if (const auto m = colloquialMealWordPattern().match(text); m.hasMatch()) {
            hour = mealHour(m.captured(0));
            minute = 0;
        }
    }

    // A written date takes precedence over the offset from a day word or period.
    const QDate base = explicitDate ? *explicitDate : localZoneDateOf(nowMs + dayOffset * kDayMs);
    if (hour || isExplicit) {
        // With a day but no hour, the current hour and minute carry over, so 昨天 alone means this
        // time yesterday, with the seconds set to zero.
        const QTime clock(hour.value_or(now.time().hour()), hour ? minute : now.time().minute());
        result.timeMs = localZoneWallMs(base, clock);
    }
    return result;
}

} // namespace zm::auto_bill
