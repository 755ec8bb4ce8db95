/*
 * Turns recognised text into bill candidates by trying four readers in turn and stopping at the
 * first that yields something. The entry point cuts the text into trimmed lines; labels and a
 * single headline mark a detail page, signed amounts a list, a total a receipt, and what is left
 * goes to the natural-language reader. The readers share helpers for noise lines, dates, amounts
 * and category words, so a change to one pattern can shift which reader accepts a text.
 */
#include "domain/recognition/ocr_bill_rules.h"

#include "core/decimal.h"
#include "core/failure.h"
#include "domain/auto_bill/colloquial_bill.h"
#include "domain/auto_bill/payment_details.h"
#include "domain/auto_bill/payment_notification.h"
#include "domain/ledger/ledger_entry.h"

#include <QSet>

#include <limits>

namespace zm::recognition {

using F = EcmaRegex::Flag;

// The sign is required and decimals are optional, so "-12" and "+¥1,200.50" match but "12.00" does
// not. Group 1 is the sign and group 2 the number. The inline pattern below keeps these groups but
// insists on decimals, so a stray "-3" inside a sentence is no amount.
ZM_ECMA_REGEX(
    signedAmountWholeLinePattern,
    uR"re(^([+-])\s*(?:HK\$|US\$|[¥￥$€£]|(?:USD|HKD|EUR|GBP|JPY|CNY|RMB)\s*)?\s*((?:\d{1,3}(?:,\d{3})+|\d+)(?:\.\d{1,2})?)(?![\d.])$)re",
    F::ignoreCase)
ZM_ECMA_REGEX(
    signedAmountInlinePattern,
    uR"re((?:^|\s)([+-])\s*(?:HK\$|US\$|[¥￥$€£]|(?:USD|HKD|EUR|GBP|JPY|CNY|RMB)\s*)?\s*((?:\d{1,3}(?:,\d{3})+|\d+)\.\d{1,2})(?![\d.])(?=\s|$))re",
    F::ignoreCase)
ZM_ECMA_REGEX(
    detailMarkerPattern,
    uR"re(^(?:支付时间|交易时间|创建时间|付款时间|支付方式|付款方式|当前状态|交易状态|商品说明|商品|收单机构|交易单号|订单号|商户单号))re")
ZM_ECMA_REGEX(
    detailHeadlineAmountLinePattern,
    uR"re(^(?:([+-])\s*(?:HK\$|US\$|[¥￥$€£]|(?:USD|HKD|EUR|GBP|JPY|CNY|RMB)\s*)?|(?:HK\$|US\$|[¥￥$€£]|(?:USD|HKD|EUR|GBP|JPY)\s+)\s*([+-])?)\s*((?:\d{1,3}(?:,\d{3})+|\d+)(?:\.\d{1,2})?)(?![\d.])$)re",
    F::ignoreCase)

namespace {

// Groups 1 to 3 are year, month and day, and 4 to 6 the optional time. The month-day pattern has
// no year, so its groups start one lower; ocrDateOfParts takes the month's group number to serve
// both and breaks if a group is added.
ZM_ECMA_REGEX(ocrFullDatePattern,
              uR"re((\d{4})[-年/.](\d{1,2})[-月/.](\d{1,2})日?(?:\s+(\d{1,2}):(\d{2})(?::(\d{2}))?)?)re")
ZM_ECMA_REGEX(ocrMonthDayPattern, uR"re((\d{1,2})(?:月|[-/])(\d{1,2})日?(?:\s+(\d{1,2}):(\d{2})(?::(\d{2}))?)?)re")
ZM_ECMA_REGEX(
    ocrNoiseHeadingPattern,
    uR"re(^(?:账单|账单明细|零钱明细|收支明细|统计|筛选|全部账单|本月|支出\s*[¥￥]?|收入\s*[¥￥]?|余额\s*[¥￥:]|剩余))re")
ZM_ECMA_REGEX(ocrNoiseMonthPattern, uR"re(^\d{4}年\d{1,2}月$)re")
ZM_ECMA_REGEX(ocrNoiseOrderNumberPattern, uR"re(^\d{12,}$)re")
ZM_ECMA_REGEX(ocrNoiseStatusPattern, uR"re(^(?:交易成功|支付成功|已全额退款|退款成功|已完成|待收货)$)re")
ZM_ECMA_REGEX(ocrFoodPattern,
              uR"re(餐饮|美食|咖啡|瑞幸|星巴克|外卖|饿了么|美团|麦当劳|肯德基|奶茶|超市生鲜|火锅|早餐|午餐|晚餐)re")
ZM_ECMA_REGEX(ocrTransportPattern, uR"re(交通|出行|地铁|公交|滴滴|打车|高铁|停车|加油)re")
ZM_ECMA_REGEX(ocrShoppingPattern, uR"re(购物|百货|服饰|日用|便利店|全家|罗森|沃尔玛|山姆|京东|淘宝|拼多多)re")
ZM_ECMA_REGEX(ocrEntertainmentPattern, uR"re(娱乐|电影|游戏|会员|视频|音乐)re")
ZM_ECMA_REGEX(ocrMedicalPattern, uR"re(医疗|医院|药房|药店|门诊)re")
ZM_ECMA_REGEX(ocrPhonePattern, uR"re(话费|通讯|移动|联通|电信|宽带)re")
ZM_ECMA_REGEX(ocrSalaryPattern, uR"re(工资|薪资|奖金)re")
ZM_ECMA_REGEX(ocrProductLabelPattern, uR"re(^(?:商品说明|商品))re")
ZM_ECMA_REGEX(ocrTimeLabelPattern, uR"re(^(?:支付时间|交易时间|创建时间|付款时间))re")
ZM_ECMA_REGEX(ocrPaymentLabelPattern, uR"re(^(?:支付方式|付款方式))re")
ZM_ECMA_REGEX(ocrLabelSeparatorPattern, uR"re(^[：:\s]+)re")
ZM_ECMA_REGEX(ocrTimeAlonePattern, uR"re(^\d{1,2}:\d{2}(?::\d{2})?$)re")
ZM_ECMA_REGEX(ocrDetailPageTitlePattern, uR"re(^(?:账单详情|交易详情|全部账单)$)re")
ZM_ECMA_REGEX(ocrIncomeWordPattern, uR"re(收款(?!方|人|码)|退款|入账|收入)re")
ZM_ECMA_REGEX(ocrMonthHeadingPattern, uR"re(^(\d{4})年\d{1,2}月)re")
ZM_ECMA_REGEX(ocrStripFullDatePattern, uR"re(\d{4}[-年/.]\d{1,2}[-月/.]\d{1,2}日?(?:\s+\d{1,2}:\d{2}(?::\d{2})?)?)re")
ZM_ECMA_REGEX(ocrStripMonthDayPattern, uR"re(\d{1,2}(?:月|[-/])\d{1,2}日?(?:\s+\d{1,2}:\d{2}(?::\d{2})?)?)re")
ZM_ECMA_REGEX(ocrWhiteRunPattern, uR"re(\s+)re")
ZM_ECMA_REGEX(
    ocrReceiptTotalPattern,
    uR"re((?:实付金额|实付款|实付|实收|应付金额|应付|应收|合计金额|总计|合计|TOTAL|Total)[：:\s]*(?:共?\s*\d+\s*(?:件|项|个|份)\s*)?[¥￥$]?\s*((?:\d{1,3}(?:,\d{3})+|\d+)(?:\.\d{1,2})?)(?![\d.])\s*元?)re")
ZM_ECMA_REGEX(ocrReceiptCurrencyMarkPattern, uR"re([¥￥]\s*((?:\d{1,3}(?:,\d{3})+|\d+)(?:\.\d{1,2})?)(?![\d.]))re")
ZM_ECMA_REGEX(ocrReceiptNonTitlePattern,
              uR"re((?:欢迎光临|收银员|单号|机号|小票|合计|实付|应付|找零|谢谢惠顾|日期|时间|\d{2}:\d{2}))re")
ZM_ECMA_REGEX(ocrReceiptFiguresOnlyPattern, uR"re(^[¥￥\d.,+-\s]+$)re")

constexpr qint64 kAheadToleranceMs = 24LL * 60 * 60 * 1000;
constexpr int kMaxTitleLength = 32;

const QString& cny()
{
    static const QString code = QStringLiteral("CNY");
    return code;
}

// The number of a captured group; 0 when absent.
int ocrGroupInt(const QRegularExpressionMatch& m, int group) { return m.captured(group).toInt(); }

// The local time of the parts when they pass the range tests (a missing
// time is noon); none otherwise.
std::optional<qint64> ocrDateOfParts(int year, const QRegularExpressionMatch& m, int monthGroup)
{
    const int month = ocrGroupInt(m, monthGroup);
    const int day = ocrGroupInt(m, monthGroup + 1);
    // Tested on its own because toInt gives 0 for an absent group: "03-05" becomes noon, while
    // "03-05 00:00" stays midnight.
    const bool hasTime = m.hasCaptured(monthGroup + 2);
    const int hour = hasTime ? ocrGroupInt(m, monthGroup + 2) : 12;
    const int minute = hasTime ? ocrGroupInt(m, monthGroup + 3) : 0;
    const int second = hasTime ? ocrGroupInt(m, monthGroup + 4) : 0;
    // Seconds are not tested and day 31 passes in every month, as the call below rolls the excess
    // over: 31 April becomes 1 May.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59)
        return std::nullopt;
    return auto_bill::rolledLocalDateTimeMs(year, month, day, hour, minute, second);
}

QString cutTitle(const QString& title) { return title.size() > kMaxTitleLength ? title.left(kMaxTitleLength) : title; }

// The line with its full and month-day dates taken out, white space
// collapsed, trimmed.
QString withoutDates(const QString& line)
{
    // Full dates must go first. The month-day pattern alone would take "24-01" out of "2024-01-05"
    // and leave "20 -05" in the title.
    QString rest = ocrStripFullDatePattern().replaceAll(line, u" ");
    rest = ocrStripMonthDayPattern().replaceAll(rest, u" ");
    return ocrWhiteRunPattern().replaceAll(rest, u" ").trimmed();
}

// The first context line that is not noise, or none.
std::optional<qsizetype> firstTitleLine(const QStringList& context)
{
    // Context is kept oldest first, so the topmost usable line wins, not the one nearest the
    // amount.
    for (qsizetype i = 0; i < context.size(); ++i)
        if (!isLedgerNoiseLine(context[i]))
            return i;
    return std::nullopt;
}

// The value of a labelled field of a detail page (see the header of the
// detail parser); the positions of the lines it took join `used`.
std::optional<QString> detailValueOf(const QStringList& lines, const EcmaRegex& label, QSet<qsizetype>& used)
{
    // A label with neither text after it nor a usable line below does not end the search; a later
    // line with the same kind of label may still give the value.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto m = label.match(lines[i]);
        if (!m.hasMatch())
            continue;
        // The product label lists 商品说明 before 商品, so "商品说明：咖啡" leaves "：咖啡" and then "咖啡". With
        // the shorter word first, "说明：咖啡" would remain.
        const QString rest = ocrLabelSeparatorPattern().replaceAll(lines[i].mid(m.capturedEnd(0)), u"").trimmed();
        if (!rest.isEmpty())
            return rest;
        if (i + 1 < lines.size()) {
            const QString next = lines[i + 1].trimmed();
            // Without these tests an empty field would swallow the label, amount or status line
            // that follows it.
            if (!next.isEmpty() && !detailMarkerPattern().matchesIn(next)
                && !detailHeadlineAmountLinePattern().matchesIn(next) && !isLedgerNoiseLine(next)) {
                used.insert(i + 1);
                QString value = next;
                // A date and its time may stand on two lines: "2024-03-05" and "14:30" are joined
                // to "2024-03-05 14:30", which the date pattern reads as one.
                if (i + 2 < lines.size()) {
                    const QString time = lines[i + 2].trimmed();
                    if (ocrTimeAlonePattern().matchesIn(time)) {
                        used.insert(i + 2);
                        value += u' ' + time;
                    }
                }
                return value;
            }
        }
    }
    return std::nullopt;
}

OcrBillCandidate makeCandidate(int index, int type, const Money& money, qint64 time, const QString& title,
                               const QString& remark)
{
    OcrBillCandidate c;
    c.index = index;
    c.type = type;
    c.money = money;
    c.recordTime = time;
    c.title = title;
    c.remark = remark;
    c.selected = true;
    return c;
}

} // namespace

OcrBillCandidate OcrBillCandidate::copyWith(const OcrBillCandidateChange& change) const
{
    OcrBillCandidate out = *this;
    if (change.assetId)
        out.assetId = change.assetId;
    if (change.categoryId)
        out.categoryId = change.categoryId;
    if (change.money)
        out.money = *change.money;
    if (change.remark)
        out.remark = *change.remark;
    if (change.selected)
        out.selected = *change.selected;
    if (change.type)
        out.type = *change.type;
    return out;
}

std::optional<Money> parsePositiveMoney(const QString& text)
{
    QString cleaned = text;
    cleaned.remove(u',');
    cleaned = cleaned.trimmed();
    try {
        // The range is tested on the BigInt, before any narrowing, and after rounding: "1,234.5"
        // gives 123450 units, "0.005" gives 1, and "0.004" gives 0 and so none.
        const BigInt units = DecimalValue::parse(cleaned).unitsAt(2, RoundingMode::halfUp);
        if (units <= 0 || units > BigInt(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return Money(units, cny());
    } catch (const Failure&) {
        return std::nullopt;
    }
}

std::optional<qint64> tryExtractLineDateMs(const QString& line, int year, std::optional<qint64> pastOfMs)
{
    // A full date outside the ranges does not end the search; the month-day pattern gets the line
    // next. A valid one keeps its own year, whatever `year` and `pastOfMs` say.
    if (const auto full = ocrFullDatePattern().match(line); full.hasMatch())
        if (const auto ms = ocrDateOfParts(ocrGroupInt(full, 1), full, 2))
            return ms;
    const auto m = ocrMonthDayPattern().match(line);
    if (!m.hasMatch())
        return std::nullopt;
    const auto ms = ocrDateOfParts(year, m, 1);
    // With now at 2 January 15:00, "01-03" means noon tomorrow, 21 hours ahead, and keeps its
    // year; "01-04" is 45 hours ahead and moves back. The earlier date is built anew from its
    // parts, so leap years need no correction.
    if (ms && pastOfMs && *ms > *pastOfMs + kAheadToleranceMs)
        return ocrDateOfParts(year - 1, m, 1);
    return ms;
}

bool isLedgerNoiseLine(const QString& line)
{
    // Headings match by prefix, so "支出 ¥300" is noise. The other three need the whole line: "支付成功"
    // is noise but "支付成功 咖啡" is not, and a line of digits counts from 12 digits on.
    return ocrNoiseHeadingPattern().matchesIn(line) || ocrNoiseMonthPattern().matchesIn(line)
        || ocrNoiseOrderNumberPattern().matchesIn(line) || ocrNoiseStatusPattern().matchesIn(line);
}

std::optional<QString> inferOcrCategory(const QString& text)
{
    // Order decides when several patterns match: "美团打车" holds a food word and a transport word and
    // gets 餐饮, because food comes first. The place of a new row matters as much as its words.
    static const std::pair<const EcmaRegex& (*)(), const char16_t*> table[] = {
        {&ocrFoodPattern, u"餐饮"},          {&ocrTransportPattern, u"交通"}, {&ocrShoppingPattern, u"购物"},
        {&ocrEntertainmentPattern, u"娱乐"}, {&ocrMedicalPattern, u"医疗"},   {&ocrPhonePattern, u"话费"},
        {&ocrSalaryPattern, u"工资"},
    };
    for (const auto& [pattern, name] : table)
        if (pattern().matchesIn(text))
            return QString::fromUtf16(name);
    return std::nullopt;
}

std::optional<OcrBillCandidate> parseBillDetailCandidate(const QStringList& lines, int year, qint64 nowMs,
                                                         const QString& text)
{
    // A detail page: two field labels at least and exactly one headline.
    qsizetype markers = 0;
    QList<qsizetype> headlines;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (detailMarkerPattern().matchesIn(lines[i]))
            ++markers;
        if (detailHeadlineAmountLinePattern().matchesIn(lines[i]))
            headlines.append(i);
    }
    // The headline pattern needs a sign or a currency, so a bare "25.00" is not counted. Two or
    // more amount lines, as in a bill list, fail the test and leave the text to the later readers.
    if (markers < 2 || headlines.size() != 1)
        return std::nullopt;
    const qsizetype headline = headlines.front();
    const auto m = detailHeadlineAmountLinePattern().match(lines[headline]);
    // The sign is in group 1 when it stands before the currency ("-¥25") and in group 2 when it
    // stands after ("¥-25"). With neither it is empty, and only an income word can make the bill
    // an income.
    const QString sign = m.hasCaptured(1) ? m.captured(1) : m.captured(2);
    const std::optional<Money> amount = parsePositiveMoney(m.captured(3));
    if (!amount)
        return std::nullopt;

    // The fields, each line taken once.
    QSet<qsizetype> used;
    // The three look-ups must run before the title search, which skips the positions they put in
    // `used`; otherwise a product name on its own line above the headline could become the title.
    const std::optional<QString> product = detailValueOf(lines, ocrProductLabelPattern(), used);
    const std::optional<QString> timeText = detailValueOf(lines, ocrTimeLabelPattern(), used);
    const std::optional<QString> payment = detailValueOf(lines, ocrPaymentLabelPattern(), used);

    // The title: the nearest free line above the headline.
    QString title = QStringLiteral("账单识别");
    for (qsizetype i = headline - 1; i >= 0; --i) {
        const QString& line = lines[i];
        // A label line is not in `used`, even when its value is; the marker test is what skips it.
        if (used.contains(i) || isLedgerNoiseLine(line) || detailMarkerPattern().matchesIn(line)
            || ocrDetailPageTitlePattern().matchesIn(line))
            continue;
        title = cutTitle(line);
        break;
    }

    // The words are searched in the whole page, not just the headline. The pattern leaves out 收款方,
    // 收款人 and 收款码, which can stand on a payment page and would otherwise make it an income.
    const int type = (sign == u"+" || ocrIncomeWordPattern().matchesIn(text)) ? 1 : 0;
    QString remark = title;
    if (product && *product != title)
        remark += u' ' + *product;
    std::optional<qint64> time;
    if (timeText)
        time = tryExtractLineDateMs(*timeText, year, nowMs);

    OcrBillCandidate c = makeCandidate(0, type, *amount, time.value_or(nowMs), title, remark);
    c.categoryHint = inferOcrCategory(title);
    if (!c.categoryHint && product)
        c.categoryHint = inferOcrCategory(*product);
    c.assetHint = payment;
    // The headline goes first, so a currency named beside the amount wins over one mentioned
    // elsewhere on the page.
    c.currency = auto_bill::detectExplicitPaymentCurrency(lines[headline]);
    if (!c.currency)
        c.currency = auto_bill::detectExplicitPaymentCurrency(text);
    return c;
}

// One pass that carries three things from line to line: `context`, the text seen since the last
// bill; `pending`, a date waiting for its amount; and the year set by month headings. Each line is
// tested as heading, noise, whole amount, inline amount, then date or text.
QList<OcrBillCandidate> parseLedgerListCandidates(const QStringList& lines, int year, qint64 nowMs)
{
    QList<OcrBillCandidate> out;
    QStringList context;
    std::optional<qint64> pending;
    int workingYear = year;
    bool yearFromHeading = false;
    const auto dateOf = [&](const QString& line) {
        // Under a month heading the year is stated, so no date is moved to the year before.
        return tryExtractLineDateMs(line, workingYear, yearFromHeading ? std::nullopt : std::optional<qint64>(nowMs));
    };
    const auto flush = [&](OcrBillCandidate c) {
        out.append(std::move(c));
        // Clearing both keeps the next bill from taking this one's title or date.
        context.clear();
        pending.reset();
    };

    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        // This test must precede the noise test, which would drop a bare "2024年12月" before its
        // year is taken. The year holds until the next heading.
        if (const auto heading = ocrMonthHeadingPattern().match(line); heading.hasMatch()) {
            workingYear = heading.captured(1).toInt();
            yearFromHeading = true;
            continue;
        }
        if (isLedgerNoiseLine(line))
            continue;

        // A line that is only a signed amount: its bill takes its title from
        // the context above and a date from the line below.
        if (const auto whole = signedAmountWholeLinePattern().match(line); whole.hasMatch()) {
            // A zero such as "-0.00" gives no money; the line is dropped, while context and any
            // pending date stay for the next amount.
            const std::optional<Money> amount = parsePositiveMoney(whole.captured(2));
            if (!amount)
                continue;
            // A date already waiting from above wins. The line below is taken only if it holds no
            // amount: "03-05 茶 -8.00" is a bill of its own.
            if (!pending && i + 1 < lines.size()) {
                const QString& next = lines[i + 1];
                if (const auto date = dateOf(next); date && !signedAmountWholeLinePattern().matchesIn(next)
                    && !signedAmountInlinePattern().matchesIn(next)) {
                    pending = date;
                    // Skips the date line, which would otherwise be read again and wait as the
                    // date of the next bill.
                    ++i;
                }
            }
            const std::optional<qsizetype> titleAt = firstTitleLine(context);
            const QString title = titleAt ? context[*titleAt] : QStringLiteral("账单识别");
            std::optional<QString> hint;
            // The lines beside the title are asked first, as one may be a category label. Context
            // "全家便利店", "餐饮美食" gives the title 全家便利店 and the hint 餐饮, where the title alone would
            // give 购物.
            for (qsizetype k = 0; k < context.size() && !hint; ++k)
                if (k != titleAt)
                    hint = inferOcrCategory(context[k]);
            if (!hint)
                hint = inferOcrCategory(title);
            OcrBillCandidate c = makeCandidate(int(out.size()), whole.captured(1) == u"+" ? 1 : 0, *amount,
                                               pending.value_or(nowMs), title, title);
            c.categoryHint = hint;
            c.currency = auto_bill::detectExplicitPaymentCurrency(line);
            flush(std::move(c));
            continue;
        }

        // A signed amount with decimals inside the line: the rest is the
        // title and may hold the date.
        if (const auto inline_ = signedAmountInlinePattern().match(line); inline_.hasMatch()) {
            // "咖啡 -12.00 03-05" leaves "咖啡" and "03-05", so the date comes from the rest and the
            // title is 咖啡. If the amount is zero, the line falls through and is treated as plain
            // text.
            if (const std::optional<Money> amount = parsePositiveMoney(inline_.captured(2))) {
                const QString rest =
                    (line.left(inline_.capturedStart(0)) + u' ' + line.mid(inline_.capturedEnd(0))).trimmed();
                const std::optional<qint64> date = dateOf(rest);
                QString title = withoutDates(rest);
                // "03-05 -12.00" has nothing left once its date is gone, so the title comes from
                // above.
                if (title.isEmpty()) {
                    const std::optional<qsizetype> titleAt = firstTitleLine(context);
                    title = titleAt ? context[*titleAt] : QStringLiteral("账单识别");
                }
                // The line's own date beats a pending one, and the current time is the last
                // resort.
                OcrBillCandidate c = makeCandidate(int(out.size()), inline_.captured(1) == u"+" ? 1 : 0, *amount,
                                                   date ? *date : pending.value_or(nowMs), title, title);
                c.categoryHint = inferOcrCategory(title);
                c.currency = auto_bill::detectExplicitPaymentCurrency(line);
                flush(std::move(c));
                continue;
            }
        }

        // Any other line: a date waits for the next bill; text is context.
        if (const std::optional<qint64> date = dateOf(line)) {
            pending = date;
            const QString rest = withoutDates(line);
            if (!rest.isEmpty() && !isLedgerNoiseLine(rest))
                context.append(rest);
        } else {
            // Text lines A to E leave B to E, so text far up the page stops being the first choice
            // for a title.
            context.append(line);
            if (context.size() > 4)
                context.removeFirst();
        }
    }
    return out;
}

std::optional<OcrBillCandidate> parseSingleReceiptCandidate(const QStringList& lines, int year, qint64 nowMs,
                                                            const QString& text)
{
    // The amount: the last total line, else the first currency mark.
    std::optional<Money> amount;
    {
        // Of "合计 30.00" and a later "实付 25.00", 25.00 is kept. The pattern steps over an item
        // count, so "合计 共3件 ¥45.00" gives 45.00, and as \s spans line breaks the amount may stand
        // on the line below its label.
        QRegularExpressionMatch last;
        for (auto it = ocrReceiptTotalPattern().globalMatch(text); it.hasNext();)
            last = it.next();
        if (last.hasMatch())
            amount = parsePositiveMoney(last.captured(1));
    }
    // Also reached when a total was found but is zero.
    if (!amount) {
        if (const auto mark = ocrReceiptCurrencyMarkPattern().match(text); mark.hasMatch())
            amount = parsePositiveMoney(mark.captured(1));
    }
    if (!amount)
        return std::nullopt;

    std::optional<qint64> time;
    // The assignment inside the condition leaves `time` with the first date found, or empty when
    // no line has one.
    for (const QString& line : lines)
        if ((time = tryExtractLineDateMs(line, year, nowMs)))
            break;

    QString title = QStringLiteral("小票识别");
    for (const QString& line : lines) {
        if (isLedgerNoiseLine(line) || ocrReceiptNonTitlePattern().matchesIn(line)
            || ocrReceiptFiguresOnlyPattern().matchesIn(line))
            continue;
        title = cutTitle(line);
        break;
    }

    // The type is fixed at 0: a receipt is read as an expense whatever its words say.
    OcrBillCandidate c = makeCandidate(0, 0, *amount, time.value_or(nowMs), title, title);
    c.categoryHint = inferOcrCategory(title);
    if (!c.categoryHint)
        c.categoryHint = inferOcrCategory(text);
    c.currency = auto_bill::detectExplicitPaymentCurrency(text);
    return c;
}

QList<OcrBillCandidate> parseColloquialLines(const QStringList& lines, qint64 nowMs)
{
    QList<OcrBillCandidate> out;
    for (const QString& line : lines) {
        const auto bill = auto_bill::parseNaturalLanguageBill(line, nowMs, {}, {});
        // Candidates know only expense and income, so transfers are left out. Low confidence is
        // refused because any line of a page that no layout fits comes through here.
        if (!bill || ledger::recordTypeOf(bill->type) == ledger::RecordType::transfer
            || bill->confidence == auto_bill::SmartBillConfidence::low)
            continue;
        const QString remark = bill->remark.isEmpty() ? line : bill->remark;
        OcrBillCandidate c =
            makeCandidate(int(out.size()), int(bill->type), bill->amount, bill->timeMs, remark, remark);
        c.categoryHint = bill->categoryName;
        c.assetHint = bill->assetName;
        c.currency = auto_bill::detectExplicitPaymentCurrency(line);
        out.append(std::move(c));
    }
    return out;
}

QList<OcrBillCandidate> parseOcrBillCandidates(const QString& text, int year, qint64 nowMs)
{
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized = normalized.trimmed();
    if (normalized.isEmpty())
        return {};
    QStringList lines;
    for (const QString& piece : normalized.split(u'\n')) {
        // Many line patterns are anchored at the start or at both ends, so stray spaces would hide
        // an amount or a label.
        const QString line = piece.trimmed();
        if (!line.isEmpty())
            lines.append(line);
    }
    if (lines.isEmpty())
        return {};
    // The order matters: a detail page's signed headline would also pass as a one-bill list,
    // losing its payment method and product.
    if (auto detail = parseBillDetailCandidate(lines, year, nowMs, normalized))
        return {*detail};
    if (auto list = parseLedgerListCandidates(lines, year, nowMs); !list.isEmpty())
        return list;
    if (auto receipt = parseSingleReceiptCandidate(lines, year, nowMs, normalized))
        return {*receipt};
    return parseColloquialLines(lines, nowMs);
}

QList<const EcmaRegex*> ocrBillPatterns()
{
    // Kept by hand: a pattern added above is included only when its accessor is listed here too.
    return {&signedAmountWholeLinePattern(),
            &signedAmountInlinePattern(),
            &detailMarkerPattern(),
            &detailHeadlineAmountLinePattern(),
            &ocrFullDatePattern(),
            &ocrMonthDayPattern(),
            &ocrNoiseHeadingPattern(),
            &ocrNoiseMonthPattern(),
            &ocrNoiseOrderNumberPattern(),
            &ocrNoiseStatusPattern(),
            &ocrFoodPattern(),
            &ocrTransportPattern(),
            &ocrShoppingPattern(),
            &ocrEntertainmentPattern(),
            &ocrMedicalPattern(),
            &ocrPhonePattern(),
            &ocrSalaryPattern(),
            &ocrProductLabelPattern(),
            &ocrTimeLabelPattern(),
            &ocrPaymentLabelPattern(),
            &ocrLabelSeparatorPattern(),
            &ocrTimeAlonePattern(),
            &ocrDetailPageTitlePattern(),
            &ocrIncomeWordPattern(),
            &ocrMonthHeadingPattern(),
            &ocrStripFullDatePattern(),
            &ocrStripMonthDayPattern(),
            &ocrWhiteRunPattern(),
            &ocrReceiptTotalPattern(),
            &ocrReceiptCurrencyMarkPattern(),
            &ocrReceiptNonTitlePattern(),
            &ocrReceiptFiguresOnlyPattern()};
}

} // namespace zm::recognition
