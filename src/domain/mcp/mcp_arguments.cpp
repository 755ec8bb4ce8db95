/*
 * Turns the JSON arguments of MCP tool calls into checked values: whole numbers, flags, texts,
 * money, times, names, colors, record types and books. The optional readers give none for null and
 * mostly for blank text too, and the required ones build on them or refuse null themselves. Text
 * generally passes through validateMcpSafeText before it is interpreted, and numeric forms share
 * jsonInteger and digitsToInt64, so a number and its text are read alike. Bad input ends in
 * throwValidation with a message that usually names the argument.
 */
#include "domain/mcp/mcp_arguments.h"

#include "core/failure.h"
#include "core/money.h"
#include "core/text_limit.h"
#include "domain/ledger/amount_limit.h"

#include <QHash>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>

namespace zm::mcp {

namespace {

constexpr qint64 kMaxAmountMinor = ledger::kMaxStrictBillAmountMinor;
// The last millisecond of the year 2200 in UTC.
constexpr qint64 kMaxEpochMs = 7289654399999;

QString argumentMessage(const QString& name, const char* tail)
{
    return QStringLiteral("参数 ") + name + QString::fromUtf8(tail);
}

// The pattern is stricter than toLongLong, which would also take a leading plus sign. Digits
// beyond 64 bits match the pattern but fail the conversion, so they give none as well; a caller
// that must tell the two apart has to test the pattern itself.
std::optional<qint64> digitsToInt64(const QString& text)
{
    static const QRegularExpression integer(QStringLiteral("^-?[0-9]+$"));
    if (!integer.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// A fraction type gives none even when whole, so 5.0 is not an integer here. The unsigned check
// has to precede the signed read, which would wrap values above INT64_MAX to negative ones.
std::optional<qint64> jsonInteger(const Json& value)
{
    if (!value.is_number_integer())
        return std::nullopt;
    if (value.is_number_unsigned() && value.get<quint64>() > quint64(INT64_MAX))
        return std::nullopt;
    return value.get<qint64>();
}

// The shortest text that reads back as `d`: ".0" for whole numbers, the
// exponent form below 1e-6 and from 1e21 up.
QString realText(double d)
{
    const double magnitude = std::fabs(d);
    // Zero is kept out of the exponent form and becomes "0.0" further down.
    if (d != 0 && (magnitude < 1e-6 || magnitude >= 1e21)) {
        QString text = QString::number(d, 'g', QLocale::FloatingPointShortest);
        // Qt pads the exponent to two digits: 1e-7 comes out as "1e-07" and becomes "1e-7".
        // "1e+21" has no leading zero and stays as it is.
        static const QRegularExpression exponentZeros(QStringLiteral("e([+-])0+(\\d)"));
        text.replace(exponentZeros, QStringLiteral("e\\1\\2"));
        return text;
    }
    if (d == std::trunc(d))
        return QString::number(d, 'f', 0) + QStringLiteral(".0");
    return QString::number(d, 'f', QLocale::FloatingPointShortest);
}

QString timeMessage(const QString& name, const char* tail)
{
    return QStringLiteral("时间参数 ") + name + QString::fromUtf8(tail);
}

// Tells seconds from milliseconds by size. 1700000000 is below 100000000000, so it counts as
// seconds and becomes 1700000000000; 1700000000000 itself is taken as milliseconds. The product
// cannot overflow, as the factor is below 10^11.
qint64 normalizeNumericEpochInput(qint64 value, const QString& name)
{
    if (value < 0)
        throwValidation(timeMessage(name, " 不能为负数"));
    if (value == 0)
        return 0;
    // Small numbers are refused, not read as seconds: a date written as 20240115 would otherwise
    // become a day in 1970.
    if (value < 100000000)
        throwValidation(timeMessage(name, " 格式无效（请传毫秒时间戳或 YYYY-MM-DD 日期）"));
    if (value < 100000000000)
        return validateMcpEpochMs(value * 1000, name);
    return validateMcpEpochMs(value, name);
}

// An ISO 8601 date-time (year of 4 to 6 digits with an optional sign,
// separators optional, fields rolling over), in local time without a zone.
std::optional<qint64> isoInstant(const QString& text)
{
    static const QRegularExpression iso(QStringLiteral(
        "^([+-]?\\d{4,6})-?(\\d\\d)-?(\\d\\d)(?:[T ](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,](\\d+))?)?)?)?"
        "(?: ?(z|Z|[+-]\\d\\d(?::?\\d\\d)?))?$"));
    const QRegularExpressionMatch m = iso.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int year = m.captured(1).toInt();
    const int month = m.captured(2).toInt();
    const int day = m.captured(3).toInt();
    const qint64 hour = m.captured(4).toLongLong();
    const qint64 minute = m.captured(5).toLongLong();
    const qint64 second = m.captured(6).toLongLong();
    // Keeps three digits of the fraction, padded on the right: ".5" gives 500 ms and ".1239" gives
    // 123 ms, cut and not rounded.
    const qint64 ms = m.captured(7).isEmpty() ? 0 : m.captured(7).left(3).leftJustified(3, u'0').toLongLong();
    const QString zone = m.captured(8);
    QTimeZone timeZone = QTimeZone::systemTimeZone();
    qint64 offsetSeconds = 0;
    if (!zone.isEmpty()) {
        // A zone in the text moves the calculation to UTC, with the offset taken off at the end.
        // Without one the fields are local time.
        timeZone = QTimeZone::utc();
        if (zone != QLatin1String("z") && zone != QLatin1String("Z")) {
            const QString digits = QString(zone).remove(u':');
            // With the colon removed, "+08:00" and "+0800" read alike: 8 * 3600 + 0 = 28800
            // seconds. For "+08" the minutes are an empty text, which converts to 0.
            offsetSeconds = digits.mid(1, 2).toLongLong() * 3600 + digits.mid(3, 2).toLongLong() * 60;
            if (digits.startsWith(u'-'))
                offsetSeconds = -offsetSeconds;
        }
    }
    // Refuses years the calendar type cannot hold, such as 0000, before months and days are added.
    const QDate start(year, 1, 1);
    if (!start.isValid())
        return std::nullopt;
    // Starting from January 1 is what makes fields roll over: for 2024-02-30, one month leads to
    // February 1 and 29 days more to March 1.
    const QDate date = start.addMonths(month - 1).addDays(day - 1);
    // The offset is subtracted because local time is ahead of UTC for a positive one: 10:00+08:00
    // is 02:00 UTC.
    const QDateTime at =
        QDateTime(date, QTime(0, 0), timeZone).addSecs(hour * 3600 + minute * 60 + second - offsetSeconds).addMSecs(ms);
    if (!at.isValid())
        return std::nullopt;
    return at.toMSecsSinceEpoch();
}

} // namespace

QString validateMcpSafeText(const QString& text, const QString& name, bool allowEmpty, bool allowLineBreaks,
                            qsizetype maxLength)
{
    // Tests the text before trimming, so a refused line break at either end fails and is not
    // silently trimmed away.
    if (holdsRefusedTextCharacter(text, allowLineBreaks ? LineBreaks::lineFeedAndReturn : LineBreaks::none))
        throwValidation(argumentMessage(name, " 包含不允许的控制字符或双向排版字符"));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() && !allowEmpty)
        throwValidation(argumentMessage(name, " 不能为空"));
    // Counts UTF-16 units of the trimmed text, so surrounding blanks do not use up the limit,
    // while a character outside the basic plane counts as two.
    if (trimmed.size() > maxLength)
        throwValidation(argumentMessage(name, " 长度不能超过 ") + QString::number(maxLength) + QStringLiteral(" 字符"));
    return trimmed;
}

// Blank text counts as absent, like null. Fractions, booleans and integers outside 64 bits fall
// through to the failure, whether sent as a number or as text.
std::optional<qint64> mcpOptInt(const Json& value, const QString& name)
{
    if (value.is_null())
        return std::nullopt;
    if (const std::optional<qint64> integer = jsonInteger(value))
        return integer;
    if (value.is_string()) {
        const QString text = jsontext::stringOf(value).trimmed();
        if (text.isEmpty())
            return std::nullopt;
        if (const std::optional<qint64> parsed = digitsToInt64(text))
            return parsed;
    }
    throwValidation(argumentMessage(name, " 必须为整数"));
}

// Null and blank text, which mcpOptInt lets through as none, fail here with the same message as a
// value of the wrong type.
qint64 mcpReqInt(const Json& value, const QString& name)
{
    const std::optional<qint64> integer = mcpOptInt(value, name);
    if (!integer)
        throwValidation(argumentMessage(name, " 必须为整数"));
    return *integer;
}

std::optional<bool> mcpOptBool(const Json& value, const QString& name)
{
    if (value.is_null())
        return std::nullopt;
    if (value.is_boolean())
        return value.get<bool>();
    if (const std::optional<qint64> integer = jsonInteger(value)) {
        // Another integer, such as 2, leaves this branch without a result and reaches the failure
        // at the end.
        if (*integer == 0 || *integer == 1)
            return *integer == 1;
    } else if (value.is_string()) {
        const QString text = jsontext::stringOf(value).trimmed().toLower();
        if (text.isEmpty())
            return std::nullopt;
        if (text == QLatin1String("true") || text == QLatin1String("1"))
            return true;
        if (text == QLatin1String("false") || text == QLatin1String("0"))
            return false;
    }
    throwValidation(argumentMessage(name, " 必须为布尔值"));
}

std::optional<QString> mcpOptTextStr(const Json& value, const QString& name, bool allowLineBreaks, qsizetype maxLength)
{
    if (value.is_null())
        return std::nullopt;
    if (!value.is_string())
        throwValidation(argumentMessage(name, " 必须为字符串"));
    // Empty text is allowed through here so that blank input becomes none below, not an error.
    const QString text = validateMcpSafeText(jsontext::stringOf(value), name, true, allowLineBreaks, maxLength);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// Since mcpOptTextStr gives none for null and for blank text, both are reported as a missing
// argument.
QString mcpReqTextStr(const Json& value, const QString& name, bool allowLineBreaks, qsizetype maxLength)
{
    const std::optional<QString> text = mcpOptTextStr(value, name, allowLineBreaks, maxLength);
    if (!text)
        throwValidation(QStringLiteral("缺少必填参数：") + name);
    return *text;
}

// Hands the text over exactly as sent: no trimming, no length limit and no character check, and an
// empty string is accepted. A caller that needs any of these must apply them itself.
QString mcpReqRawString(const Json& value, const QString& name)
{
    if (value.is_null())
        throwValidation(QStringLiteral("缺少必填参数：") + name);
    if (!value.is_string())
        throwValidation(argumentMessage(name, " 必须为字符串"));
    return jsontext::stringOf(value);
}

// The integer 12 and the text "12" both give "12", so callers handle one form. Text stays text:
// "007" keeps its zeros.
std::optional<QString> mcpOptRefStr(const Json& value, const QString& name, qsizetype maxLength)
{
    if (value.is_null())
        return std::nullopt;
    if (const std::optional<qint64> integer = jsonInteger(value))
        return QString::number(*integer);
    if (!value.is_string())
        throwValidation(argumentMessage(name, " 必须为字符串或整数标识"));
    const QString text = validateMcpSafeText(jsontext::stringOf(value), name, true, false, maxLength);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// Gives the amount as text without parsing it as money, so a result may still be no valid amount.
// A JSON 12.5 becomes "12.5" and 12.0 becomes "12.0".
std::optional<QString> mcpOptMoneyInputStr(const Json& value, const QString& name)
{
    if (value.is_null())
        return std::nullopt;
    if (const std::optional<qint64> integer = jsonInteger(value))
        return QString::number(*integer);
    if (value.is_number_float())
        return realText(value.get<double>());
    if (!value.is_string())
        throwValidation(QStringLiteral("金额参数 ") + name + QStringLiteral(" 格式无效"));
    const QString text = validateMcpSafeText(jsontext::stringOf(value), name, true, false, 32);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// Numbers are first put into text, so amounts in each accepted form go through the same
// Money::parse. Unlike mcpOptMoneyInputStr, blank text is an error here, and so is a negative
// amount; zero passes.
qint64 mcpParseStrictMoney(const Json& value, const QString& name, const QString& currency)
{
    if (value.is_null())
        throwValidation(QStringLiteral("缺少金额参数：") + name);
    QString text;
    if (const std::optional<qint64> integer = jsonInteger(value))
        text = QString::number(*integer);
    else if (value.is_number_float())
        text = realText(value.get<double>());
    else if (value.is_string())
        text = jsontext::stringOf(value);
    else
        throwValidation(QStringLiteral("金额参数 ") + name + QStringLiteral(" 格式无效"));
    // Grouping commas go after the check, so they count toward the 32 characters: "1,234.50" is
    // parsed as "1234.50".
    text = validateMcpSafeText(text, name, false, false, 32).remove(u',');
    const Money money = Money::parse(text, currency);
    if (money.units() < 0)
        throwValidation(QStringLiteral("金额参数 ") + name + QStringLiteral(" 不能为负数"));
    const qint64 minor = money.storageMinor64();
    if (minor > kMaxAmountMinor)
        throwValidation(QStringLiteral("金额参数 ") + name + QStringLiteral(" 不能超过 " ZM_MAX_AMOUNT_TEXT));
    return minor;
}

// Both ends are included: 0 and kMaxEpochMs pass.
qint64 validateMcpEpochMs(qint64 ms, const QString& name)
{
    if (ms < 0 || ms > kMaxEpochMs)
        throwValidation(timeMessage(name, " 超出有效范围（须在 1970–2200 年之间）"));
    return ms;
}

QDateTime buildStrictLocalDateTime(int year, int month, int day, int hour, int minute, int second, int ms,
                                   const QString& text)
{
    // A coarse range check on each field; day 31 of a shorter month still passes and is caught by
    // the calendar check below.
    if (year < 1970 || year > 2200 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23
        || minute < 0 || minute > 59 || second < 0 || second > 59 || ms < 0 || ms > 999)
        throwValidation(QStringLiteral("无效的日期或时间参数：") + text);
    const QDate date(year, month, day);
    const QDateTime at(date, QTime(hour, minute, second, ms), QTimeZone::systemTimeZone());
    // Reading the fields back catches a local time that does not exist, such as one skipped when
    // clocks go forward, which Qt may shift to another hour.
    if (!date.isValid() || !at.isValid() || at.date() != date || at.time().hour() != hour
        || at.time().minute() != minute || at.time().second() != second)
        throwValidation(QStringLiteral("无效的日历日期：") + text);
    // A valid local date can still lie before the epoch: at UTC+8, 1970-01-01 00:00 is -28800000
    // ms and is refused.
    validateMcpEpochMs(at.toMSecsSinceEpoch());
    return at;
}

// Tries the forms from strict to loose: number, digits, local date, local date and time, then ISO
// 8601. The order matters, because isoInstant also accepts plain dates but rolls bad fields over
// where the local forms refuse them. Null or blank text gives `nowMs` as passed in, without a
// range check.
qint64 mcpParseTimestampOrNow(const Json& value, const QString& name, qint64 nowMs)
{
    if (value.is_null())
        return nowMs;
    if (value.is_number_integer()) {
        // An unsigned number above INT64_MAX gives none here and is reported as out of range, not
        // as a wrong format.
        const std::optional<qint64> integer = jsonInteger(value);
        if (!integer)
            throwValidation(timeMessage(name, " 超出有效范围"));
        return normalizeNumericEpochInput(*integer, name);
    }
    if (!value.is_string())
        throwValidation(timeMessage(name, " 格式无效"));
    const QString text = validateMcpSafeText(jsontext::stringOf(value), name, true, false, 64);
    if (text.isEmpty())
        return nowMs;
    static const QRegularExpression digits(QStringLiteral("^-?[0-9]+$"));
    if (digits.match(text).hasMatch()) {
        const std::optional<qint64> integer = digitsToInt64(text);
        if (!integer)
            throwValidation(timeMessage(name, " 超出有效范围"));
        return normalizeNumericEpochInput(*integer, name);
    }
    static const QRegularExpression localDate(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    static const QRegularExpression localDateTime(
        QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})[ T](\\d{1,2}):(\\d\\d)(?::(\\d\\d))?$"));
    // A date alone means local midnight.
    if (const QRegularExpressionMatch m = localDate.match(text); m.hasMatch())
        return buildStrictLocalDateTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), 0, 0, 0, 0,
                                        text)
            .toMSecsSinceEpoch();
    // Seconds left out are an empty capture, which converts to 0.
    if (const QRegularExpressionMatch m = localDateTime.match(text); m.hasMatch())
        return buildStrictLocalDateTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                                        m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), 0, text)
            .toMSecsSinceEpoch();
    static const QRegularExpression datePrefix(QStringLiteral("^(\\d{4})-(\\d\\d)-(\\d\\d)[Tt ]"));
    // Called only for its failure; the result is dropped. It stops 2024-02-30T10:00Z, which
    // isoInstant would otherwise turn into March 1.
    if (const QRegularExpressionMatch m = datePrefix.match(text); m.hasMatch())
        buildStrictLocalDateTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), 0, 0, 0, 0, text);
    const std::optional<qint64> instant = isoInstant(text);
    if (!instant)
        throwValidation(QStringLiteral("无法解析时间参数：") + text);
    return validateMcpEpochMs(*instant, name);
}

QString validateMcpTagName(const QString& name)
{
    const QString text = validateMcpSafeText(name, QStringLiteral("name"), false, false, 32);
    // Refuses the full-width comma as well as the ASCII one.
    if (text.contains(u',') || text.contains(QChar(0xFF0C)))
        throwValidation(QStringLiteral("标签名称不能包含逗号分隔符"));
    return text;
}

QString validateMcpCategoryName(const QString& name)
{
    const QString text = validateMcpSafeText(name, QStringLiteral("name"), false, false, 32);
    for (QChar c : {QChar(u'>'), QChar(u'/'), QChar(0xFF0F), QChar(u'-')})
        if (text.contains(c))
            throwValidation(QStringLiteral("分类名称不能包含路径分隔符（>、/、／、-）"));
    return text;
}

// One leading '#' is optional and the result has it, in upper case: "1e88e5" and "#1e88e5" both
// give "#1E88E5". Eight digits keep their order. Null or blank input gives none.
std::optional<QString> validateMcpHexColor(const std::optional<QString>& color)
{
    if (!color)
        return std::nullopt;
    QString text = validateMcpSafeText(*color, QStringLiteral("color"), true, false, 16);
    if (text.isEmpty())
        return std::nullopt;
    if (text.startsWith(u'#'))
        text.remove(0, 1);
    static const QRegularExpression hex(QStringLiteral("^(?:[0-9a-fA-F]{6}|[0-9a-fA-F]{8})$"));
    if (!hex.match(text).hasMatch())
        throwValidation(QStringLiteral("颜色参数须为 6 位或 8 位十六进制颜色值（如 #1E88E5）"));
    return u'#' + text.toUpper();
}

// Accepts a code as a number or as text, or a word from the table: 3, "3" and "Reimburse" all give
// 3. Codes are tried first, so a word made only of digits could never be found. A new code needs
// the upper bound raised as well as its rows added.
std::optional<int> mcpParseQueryRecordType(const Json& value)
{
    const std::optional<QString> reference = mcpOptRefStr(value, QStringLiteral("type"));
    if (!reference)
        return std::nullopt;
    const QString text = reference->toLower();
    if (const std::optional<qint64> code = digitsToInt64(text)) {
        if (*code < 0 || *code > 17)
            throwValidation(QStringLiteral("无效的账单类型编码：") + *reference);
        return int(*code);
    }
    // Built once, on first use. Keys must be lower case, because the lookup uses the lowered text.
    static const QHash<QString, int> words = [] {
        const std::pair<int, const char*> rows[] = {
            {0, "expense"},
            {0, "支出"},
            {1, "income"},
            {1, "收入"},
            {2, "transfer"},
            {2, "转账"},
            {3, "reimbursable"},
            {3, "reimburse"},
            {3, "报销"},
            {3, "报销支出"},
            {4, "balance_adjust"},
            {4, "balanceadjust"},
            {4, "余额变更"},
            {4, "平账"},
            {5, "borrow_in"},
            {5, "borrowin"},
            {5, "借入"},
            {6, "lend_out"},
            {6, "lendout"},
            {6, "借出"},
            {7, "repay"},
            {7, "还款"},
            {8, "collect"},
            {8, "收款"},
            {9, "advance_income"},
            {9, "advanceincome"},
            {9, "预收"},
            {10, "debt_interest"},
            {10, "debtinterest"},
            {10, "借贷利息"},
            {11, "reimburse_diff"},
            {11, "reimbursediff"},
            {11, "报销差额"},
            {12, "fee"},
            {12, "手续费"},
            {13, "bill_installment"},
            {13, "billinstallment"},
            {13, "账单分期"},
            {14, "installment_principal"},
            {14, "installmentprincipal"},
            {14, "分期本金"},
            {15, "reimburse_receipt"},
            {15, "reimbursereceipt"},
            {15, "报销收款"},
            {16, "advance_expense"},
            {16, "advanceexpense"},
            {16, "预支"},
            {17, "deposit_interest"},
            {17, "depositinterest"},
            {17, "定存收益"},
        };
        QHash<QString, int> out;
        for (const auto& [code, word] : rows)
            out.insert(QString::fromUtf8(word), code);
        return out;
    }();
    const auto it = words.constFind(text);
    if (it == words.constEnd())
        throwValidation(QStringLiteral("未知的账单类型参数：") + *reference);
    return *it;
}

// Local time to the minute; seconds are dropped, so the text cannot restore `ms`. In UTC,
// 1700000000000 gives "2023-11-14 22:13". Extreme values are clamped, not refused.
QString mcpFormatEpochMs(qint64 ms)
{
    constexpr qint64 limit = 8640000000000000;
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(std::clamp(ms, -limit, limit), QTimeZone::systemTimeZone());
    return QStringLiteral("%1-%2-%3 %4:%5")
        .arg(at.date().year())
        .arg(at.date().month(), 2, 10, QChar(u'0'))
        .arg(at.date().day(), 2, 10, QChar(u'0'))
        .arg(at.time().hour(), 2, 10, QChar(u'0'))
        .arg(at.time().minute(), 2, 10, QChar(u'0'));
}

// A given reference must match or the call fails; it does not fall back to the current book. Only
// a missing or blank one picks the current book, or the first in the list when `currentBookId` is
// not there.
McpBookRef resolveMcpBook(const QList<McpBookRef>& books, qint64 currentBookId, const std::optional<QString>& reference)
{
    if (books.isEmpty())
        throwValidation(QStringLiteral("当前尚无可用账本"));
    if (reference && !reference->trimmed().isEmpty()) {
        const QString wanted = reference->trimmed();
        // An id match goes before names, yet digits that match no id go on to the names, so a book
        // called "2024" can still be found.
        if (const std::optional<qint64> id = digitsToInt64(wanted))
            for (const McpBookRef& book : books)
                if (book.id == *id)
                    return book;
        // Names are compared trimmed and without regard to case; among equal names the first in
        // the list wins.
        for (const McpBookRef& book : books)
            if (book.name.trimmed().toLower() == wanted.toLower())
                return book;
        throwValidation(QStringLiteral("找不到账本：") + wanted);
    }
    for (const McpBookRef& book : books)
        if (book.id == currentBookId)
            return book;
    return books.first();
}

} // namespace zm::mcp
