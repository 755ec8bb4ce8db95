/*
 * Turns an app link into a command that the rest of the program can carry out. parseUrlScheme
 * checks length, syntax and scheme, finds the action, decodes the query into lower-cased names
 * with values, and hands these to the builder for that action. Builders read values through
 * firstNonBlank, which handles aliases, and produce either a structured bill or smart-bill
 * request, an in-app route, or both. Bad input leaves through refuse as a validation Failure.
 * tryResolvePureUiUrlSchemeRoute runs the same parser but answers none on failure, and gives a
 * route only when opening that page is all the link asks for.
 */
#include "domain/automation/url_scheme.h"

#include "core/decimal.h"
#include "core/ecma_regex.h"
#include "core/failure.h"
#include "core/utf8_bytes.h"
#include "core/local_zone.h"
#include "domain/catalog/currency_text.h"
#include "domain/backup/snapshot_values.h"
#include "domain/ledger/amount_limit.h"
#include "domain/ledger/ledger_entry.h"
#include "domain/settings/launch_routes.h"

#include <QDateTime>
#include <QHash>
#include <QUrl>

#include <algorithm>

namespace zm::automation {

namespace {

// The all-digit time patterns below are anchored and differ in length (8, 10, 12, 13 and 14
// digits), so a digit string fits at most one of them. A new one of an existing length would make
// the order of the tests matter.
ZM_ECMA_REGEX(tagSeparatorPattern, uR"([,，])")
ZM_ECMA_REGEX(epochMsPattern, uR"(^\d{13}$)")
ZM_ECMA_REGEX(epochSecondsPattern, uR"(^\d{10}$)")
ZM_ECMA_REGEX(compactSecondsPattern, uR"(^(\d{4})(\d{2})(\d{2})(\d{2})(\d{2})(\d{2})$)")
ZM_ECMA_REGEX(compactMinutesPattern, uR"(^(\d{4})(\d{2})(\d{2})(\d{2})(\d{2})$)")
ZM_ECMA_REGEX(compactDatePattern, uR"(^(\d{4})(\d{2})(\d{2})$)")
ZM_ECMA_REGEX(separatedDateTimePattern,
              uR"(^(\d{4})[-/.](\d{1,2})[-/.](\d{1,2})(?:[ T](\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?$)")

[[noreturn]] void refuse(const QString& message) { throw Failure(FailureCode::validation, message); }

// Compared with the lower-cased scheme of the link, so it has to stay lower case itself.
const QString kScheme = QStringLiteral("zorvelmoor");

// The value of `name` (lower-cased) or none.
std::optional<QString> valueOf(const UrlParameters& parameters, const char* name)
{
    // Keys were lower-cased by decodeQuery, so `name` must be given in lower case. Each key occurs
    // once there, which makes the first hit the only one.
    for (const auto& [key, value] : parameters) {
        if (key == QLatin1String(name))
            return value;
    }
    return std::nullopt;
}

bool isIntegerText(const QString& text) { return backup::parseLenientInteger(text).has_value(); }

const QString kMalformedUtf8Message = QStringLiteral("URL 链接包含无效的 UTF-8 编码");

// True when `bytes` are well-formed UTF-8 (no stray continuation byte, no
// cut or overlong sequence, no surrogate, nothing past U+10FFFF).
bool isWellFormedUtf8(const QByteArray& bytes)
{
    // The bytes are read as unsigned because plain char may be signed, and a lead byte such as
    // 0xE5 would then be negative and pass the ASCII test below.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto* end = p + bytes.size();
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const std::size_t length = utf8bytes::sequenceLength(p, end);
        // A zero length marks a malformed sequence. Returning here also keeps the loop from
        // standing still, since `p` would not advance.
        if (length == 0)
            return false;
        p += length;
    }
    return true;
}

// Percent-decodes a form component: "+" is a space, escapes are UTF-8. A
// component with neither is its own text. Escapes that do not spell
// well-formed UTF-8 are refused with "URL 链接包含无效的 UTF-8 编码".
QString formDecode(QStringView text)
{
    if (!text.contains(u'%') && !text.contains(u'+'))
        return text.toString();
    QByteArray bytes = text.toUtf8();
    // "+" has to be replaced before the escapes are decoded, or an escaped plus would turn into a
    // space too: "a+b%2Bc" must become "a b+c".
    bytes.replace('+', ' ');
    const QByteArray decoded = QByteArray::fromPercentEncoding(bytes);
    // The check comes before the conversion because QString::fromUtf8 does not fail on bad bytes
    // but puts replacement characters in their place.
    if (!isWellFormedUtf8(decoded))
        refuse(kMalformedUtf8Message);
    return QString::fromUtf8(decoded);
}

// The place of each name among the pairs of a query, in the order they
// first appeared. A link names a handful of parameters, which a scan finds
// faster than a hash table is built; past kScannedNames the names go into
// one, so that a link of many parameters stays linear.
class QueryNamePlaces {
public:
    // The place of `name`, or -1.
    qsizetype find(const QList<std::pair<QString, QString>>& pairs, const QString& name) const
    {
        // An empty hash means the scanning stage is still on. Once filled, the hash alone answers,
        // so it must know every name in `pairs`.
        if (!m_hashed.isEmpty()) {
            const auto at = m_hashed.constFind(name);
            return at == m_hashed.cend() ? -1 : *at;
        }
        for (qsizetype i = 0; i < pairs.size(); ++i)
            if (pairs[i].first == name)
                return i;
        return -1;
    }
    // Notes that `pairs` now ends with a new name.
    void added(const QList<std::pair<QString, QString>>& pairs)
    {
        // Must be called after each append, with the new pair already at the back, since the place
        // stored is size - 1. A skipped call would make find miss that name once hashing has
        // begun.
        if (!m_hashed.isEmpty()) {
            m_hashed.insert(pairs.back().first, pairs.size() - 1);
        } else if (pairs.size() > kScannedNames) {
            // The 17th name triggers the switch, and all 17 are entered at once; later names are
            // added singly.
            for (qsizetype i = 0; i < pairs.size(); ++i)
                m_hashed.insert(pairs[i].first, i);
        }
    }

private:
    static constexpr qsizetype kScannedNames = 16;
    QHash<QString, qsizetype> m_hashed;
};

// The query's pairs: a pair without "=" has the empty value, a pair with an
// empty name is dropped, a repeated name keeps its last value; then names
// are lower-cased, the spelling that first appears later winning.
UrlParameters decodeQuery(QStringView query)
{
    QList<std::pair<QString, QString>> byFirstAppearance;
    QueryNamePlaces places;
    qsizetype from = 0;
    // With "<=" a query ending in "&" gets one more round, whose empty element is skipped. For
    // "a=1&b" (size 5) `from` goes 0, 4, 6 and the loop ends.
    while (from <= query.size()) {
        qsizetype end = query.indexOf(u'&', from);
        if (end < 0)
            end = query.size();
        const QStringView element = query.mid(from, end - from);
        from = end + 1;
        if (element.isEmpty())
            continue;
        // Only the first "=" splits, so "a=b=c" gives the name "a" and the value "b=c".
        const qsizetype eq = element.indexOf(u'=');
        if (eq == 0)
            continue;
        QString name = formDecode(eq < 0 ? element : element.left(eq));
        QString value = eq < 0 ? QString() : formDecode(element.mid(eq + 1));
        // A repeat overwrites the value but keeps the place of the first appearance, and that
        // place decides the winner when spellings are merged below.
        if (const qsizetype at = places.find(byFirstAppearance, name); at >= 0) {
            byFirstAppearance[at].second = std::move(value);
        } else {
            byFirstAppearance.push_back({std::move(name), std::move(value)});
            places.added(byFirstAppearance);
        }
    }
    UrlParameters out;
    // Merging by lower case is a second pass, so the order of spellings counts, not that of
    // values. "Type=1&type=2&Type=3" first becomes Type=3, type=2, and then type=2 wins although 3
    // was written last.
    QueryNamePlaces lowered;
    for (auto& [name, value] : byFirstAppearance) {
        QString key = name.toLower();
        if (const qsizetype at = lowered.find(out, key); at >= 0) {
            out[at].second = std::move(value);
        } else {
            out.push_back({std::move(key), std::move(value)});
            lowered.added(out);
        }
    }
    return out;
}

// The link with each non-ASCII character written as its UTF-8 escapes, as
// a browser sends it (an ASCII link is itself).
QString asciiLink(const QString& link)
{
    // Characters below 0x80 are copied untouched, so escapes and separators already in the link
    // keep their meaning and are not encoded twice.
    if (std::all_of(link.cbegin(), link.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return link;
    QString out;
    out.reserve(link.size());
    for (qsizetype i = 0; i < link.size(); ++i) {
        const QChar c = link[i];
        if (c.unicode() < 0x80) {
            out += c;
            continue;
        }
        // A surrogate pair is encoded as one unit, because neither half has a UTF-8 form of its
        // own. The loop's own increment accounts for one of the n code units.
        qsizetype n = 1;
        if (c.isHighSurrogate() && i + 1 < link.size() && link[i + 1].isLowSurrogate())
            n = 2;
        out += QString::fromLatin1(link.mid(i, n).toUtf8().toPercentEncoding());
        i += n - 1;
    }
    return out;
}

QStringList tagPieces(const std::optional<QString>& text)
{
    QStringList pieces;
    if (!text)
        return pieces;
    qsizetype from = 0;
    // `take` reads `from` by reference, so it must run before `from` moves past the separator.
    // Blank pieces vanish: "a, ,b" gives "a" and "b". Repeated tags are kept.
    auto take = [&](qsizetype end) {
        const QString piece = text->mid(from, end - from).trimmed();
        if (!piece.isEmpty())
            pieces << piece;
    };
    auto it = tagSeparatorPattern().globalMatch(*text);
    while (it.hasNext()) {
        const auto m = it.next();
        take(m.capturedStart());
        from = m.capturedEnd();
    }
    // The text after the last separator has no match of its own; without this call the last tag,
    // or a single tag, would be lost.
    take(text->size());
    return pieces;
}

std::optional<QString> sourceCurrencyOf(const UrlParameters& p, const std::optional<QString>& amountText)
{
    // A currency parameter takes precedence over a currency written in the amount text. It is only
    // trimmed and upper-cased here, not checked against known codes.
    if (const auto code = firstNonBlank(p, {"currency", "curr", "sc", "sourcecurrency"}))
        return code->trimmed().toUpper();
    return catalog::detectExplicitPaymentCurrency(amountText);
}

bool typeTakesDiscount(int type) { return ledger::isBasicRecordType(ledger::recordTypeOf(type)); }

const QString kDiscountType = QStringLiteral("仅支出、收入或转账账单支持设置优惠金额");
const QString kDiscountAbove = QStringLiteral("优惠金额不能大于账单金额");
const QString kFeeType = QStringLiteral("仅转账账单支持设置手续费");

ParsedUrlSchemeCommand buildAddBill(const UrlParameters& p, const QString& link)
{
    UrlAddBillParams a;
    // The type is read first because the discount, fee and account rules below depend on it. A
    // link without a type counts as type 0.
    a.recordType = parseUrlRecordType(firstNonBlank(p, {"type"}));
    const auto amountText = firstNonBlank(p, {"money", "amount"});
    if (!amountText)
        refuse(QStringLiteral("addbill 缺少金额参数 money"));
    a.money = parseUrlMoney(*amountText, QStringLiteral("金额"));
    if (const auto d = firstNonBlank(p, {"discount"})) {
        const Money discount = parseUrlMoney(*d, QStringLiteral("优惠金额"), true);
        // A zero discount is treated as not given, so "discount=0" is accepted for every type and
        // leaves the field unset. The fee below follows the same rule.
        if (!discount.isZero()) {
            if (!typeTakesDiscount(a.recordType))
                refuse(kDiscountType);
            // Both sides are in minor units. A discount equal to the amount is allowed and brings
            // the net amount to zero.
            if (discount.units() > a.money.units())
                refuse(kDiscountAbove);
            a.discount = discount;
        }
    }
    if (const auto f = firstNonBlank(p, {"fee"})) {
        const Money fee = parseUrlMoney(*f, QStringLiteral("手续费"), true);
        if (!fee.isZero()) {
            if (ledger::recordTypeOf(a.recordType) != ledger::RecordType::transfer)
                refuse(kFeeType);
            a.fee = fee;
        }
    }
    a.fromAssetRef = firstNonBlank(p, {"asset1", "asset", "from", "assetid", "fromasset"});
    a.toAssetRef = firstNonBlank(p, {"asset2", "to", "toasset", "toassetid"});
    if (ledger::recordTypeOf(a.recordType) == ledger::RecordType::transfer && (!a.fromAssetRef || !a.toAssetRef))
        refuse(QStringLiteral("转账 addbill 必须同时提供转出账户（asset1）与转入账户（asset2）"));
    a.remark = firstNonBlank(p, {"remark", "note"}).value_or(QString());
    // The length is counted in UTF-16 code units after trimming, so a character outside the basic
    // plane counts as two.
    if (a.remark.size() > kUrlRemarkLimit)
        refuse(QStringLiteral("备注长度不能超过 2000 字"));
    a.recordTimeMs = parseUrlDateTimeMs(firstNonBlank(p, {"datetime", "time", "date"}));
    a.tagNames = tagPieces(firstNonBlank(p, {"tags", "tag"}));
    a.bookRef = firstNonBlank(p, {"book", "bookid"});
    a.categoryRef = firstNonBlank(p, {"category", "cat", "categoryid"});
    // Detection needs the amount as written, since the Money value parsed above no longer carries
    // a currency mark.
    a.sourceCurrency = sourceCurrencyOf(p, amountText);
    a.feeFromTarget = parseBoolFlag(firstNonBlank(p, {"feefromtarget"}));
    a.excludeBudget = parseBoolFlag(firstNonBlank(p, {"exbudget", "excludebudget"}));
    a.excludeExIn = parseBoolFlag(firstNonBlank(p, {"exstat", "excludeexin"}));

    ParsedUrlSchemeCommand c;
    c.rawUri = link;
    c.action = UrlSchemeAction::addBill;
    // Copied before `a` is moved on the next line. Callers can then read the book from the command
    // itself without looking into the bill.
    c.bookRef = a.bookRef;
    c.addBill = std::move(a);
    return c;
}

ParsedUrlSchemeCommand buildStat(const UrlParameters& p, const QString& link)
{
    ParsedUrlSchemeCommand c;
    c.rawUri = link;
    c.action = UrlSchemeAction::stat;
    if (const auto y = firstNonBlank(p, {"year"})) {
        const auto year = backup::parseLenientInteger(*y);
        if (!year || *year < 1970 || *year > 2100)
            refuse(QStringLiteral("年份参数无效：") + *y);
        c.year = int(*year);
    }
    if (const auto m = firstNonBlank(p, {"month"})) {
        const auto month = backup::parseLenientInteger(*m);
        if (!month || *month < 1 || *month > 12)
            refuse(QStringLiteral("月份参数无效：") + *m);
        c.month = int(*month);
    }
    c.bookRef = firstNonBlank(p, {"book", "bookid"});
    // A year with a month opens the month view, a year alone the annual view, and a month alone
    // the plain page, though c.month stays set on the command.
    if (c.year && c.month) {
        c.route = buildFormRoute(
            QStringLiteral("/stats"),
            {{QStringLiteral("year"), QString::number(*c.year)}, {QStringLiteral("month"), QString::number(*c.month)}});
    } else if (c.year) {
        UrlParameters q{{QStringLiteral("year"), QString::number(*c.year)}};
        if (c.bookRef) {
            // Only a numeric book goes into the route. A book given by name stays in c.bookRef, as
            // there is no catalogue here to look it up in.
            if (const auto book = backup::parseLenientInteger(*c.bookRef))
                q.push_back({QStringLiteral("bookId"), QString::number(*book)});
        }
        c.route = buildFormRoute(QStringLiteral("/stats/annual"), q);
    } else {
        c.route = QStringLiteral("/stats");
    }
    return c;
}

ParsedUrlSchemeCommand navigation(UrlSchemeAction action, const QString& route, const QString& link)
{
    ParsedUrlSchemeCommand c;
    c.rawUri = link;
    c.action = action;
    c.route = route;
    return c;
}

} // namespace

// ---- values -------------------------------------------------------------

Money UrlAddBillParams::netMoney() const
{
    // The type is tested again because the fields are open to change after parsing; a discount on
    // a type that does not take one leaves the amount as it is.
    if (discount && !discount->isZero() && typeTakesDiscount(recordType))
        return money - *discount;
    return money;
}

std::optional<SmartBillUrlMode> smartBillUrlModeFromWireKey(const QString& text)
{
    const QString key = text.trimmed().toLower();
    // Comparing against wireKey keeps reading and writing in step. A new mode must be added to
    // this list too, or its key would be refused.
    for (SmartBillUrlMode mode : {SmartBillUrlMode::automatic, SmartBillUrlMode::draft, SmartBillUrlMode::confirm}) {
        if (wireKey(mode) == key)
            return mode;
    }
    return std::nullopt;
}

QString wireKey(SmartBillUrlMode mode)
{
    switch (mode) {
    case SmartBillUrlMode::automatic: return QStringLiteral("auto");
    case SmartBillUrlMode::draft: return QStringLiteral("draft");
    case SmartBillUrlMode::confirm: return QStringLiteral("confirm");
    }
    // Reached only by a value outside the enumerators, which is written as "auto".
    return QStringLiteral("auto");
}

// ---- the supporting readers ---------------------------------------------

QString formEncode(const QString& text)
{
    QString out;
    for (const char byte : text.toUtf8()) {
        const auto b = static_cast<unsigned char>(byte);
        // Explicit ranges keep the result independent of the locale. Every other byte becomes two
        // upper-case hex digits, so "a b&" gives "a+b%26" and "午" gives "%E5%8D%88". formDecode
        // reverses this.
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.'
            || b == '_' || b == '~')
            out += QLatin1Char(char(b));
        else if (b == ' ')
            out += QLatin1Char('+');
        else
            out += QStringLiteral("%%1").arg(uint(b), 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

QString buildFormRoute(const QString& path, const UrlParameters& parameters)
{
    if (parameters.isEmpty())
        return path;
    QStringList pairs;
    for (const auto& [name, value] : parameters)
        pairs << formEncode(name) + u'=' + formEncode(value);
    return path + u'?' + pairs.join(u'&');
}

std::optional<QString> firstNonBlank(const UrlParameters& parameters, std::initializer_list<const char*> names)
{
    // The order of `names` sets the priority, not the order in the link, and a blank value does
    // not block the next alias: for money then amount, "amount=5&money=" gives "5". The result is
    // already trimmed.
    for (const char* name : names) {
        if (const auto value = valueOf(parameters, name)) {
            const QString t = value->trimmed();
            if (!t.isEmpty())
                return t;
        }
    }
    return std::nullopt;
}

bool parseBoolFlag(const std::optional<QString>& value)
{
    if (!value)
        return false;
    const QString v = value->trimmed().toLower();
    // Anything else, such as "on" or a misspelling, counts as false and is not refused.
    return v == u"1" || v == u"true" || v == u"yes";
}

int parseUrlRecordType(const std::optional<QString>& text)
{
    const QString t = text.value_or(QString()).trimmed();
    // Blank means type 0 here. A caller that must tell "not given" from "expense" has to test for
    // the parameter before calling.
    if (t.isEmpty())
        return 0;
    const QString w = t.toLower();
    struct Word {
        int code;
        const char16_t* word;
    };
    // Words are compared with the lower-cased input, so entries must be lower case. "Transfer"
    // becomes "transfer" and gives 2, while the refusal message quotes the text as the user typed
    // it.
    static const Word table[] = {
        {0, u"0"},
        {0, u"支出"},
        {0, u"expense"},
        {0, u"out"},
        {1, u"1"},
        {1, u"收入"},
        {1, u"income"},
        {1, u"in"},
        {2, u"2"},
        {2, u"转账"},
        {2, u"transfer"},
        {3, u"3"},
        {3, u"报销"},
        {3, u"reimbursable"},
        {3, u"reimburse"},
        {9, u"9"},
        {9, u"预收"},
        {9, u"advance_income"},
        {9, u"advanceincome"},
        {16, u"16"},
        {16, u"预支"},
        {16, u"advance_expense"},
        {16, u"advanceexpense"},
    };
    for (const auto& [code, word] : table) {
        if (w == QStringView(word))
            return code;
    }
    refuse(QStringLiteral("不支持的账单类型：") + t);
}

Money parseUrlMoney(const QString& text, const QString& label, bool allowZero)
{
    // "¥1,234.5元" loses the sign, then the unit, then the comma, and "1234.5" becomes 123450 minor
    // units. Each step trims again so that spaces between the marks do no harm.
    QString t = text.trimmed();
    if (t.startsWith(u'¥') || t.startsWith(u'￥')) {
        t = t.mid(1).trimmed();
    } else if (t.left(3).compare(QLatin1String("CNY"), Qt::CaseInsensitive) == 0
               || t.left(3).compare(QLatin1String("RMB"), Qt::CaseInsensitive) == 0) {
        t = t.mid(3).trimmed();
    }
    if (t.endsWith(u'元'))
        t = t.chopped(1).trimmed();
    // Commas are removed wherever they stand, without checking groups of three, so "1,2" reads as
    // 12. A comma is never a decimal point here.
    t.remove(u',');
    if (t.startsWith(u'+'))
        t = t.mid(1).trimmed();
    if (t.isEmpty())
        refuse(label + QStringLiteral("不能为空"));
    if (t.startsWith(u'.'))
        t.prepend(u'0');
    if (t.size() > 1 && t.endsWith(u'.'))
        t.chop(1);
    BigInt units;
    try {
        // The parser's own failure is replaced by one that names the field and quotes the original
        // text, which tells the user which parameter to correct.
        units = DecimalValue::parse(t).unitsAt(2, RoundingMode::halfUp);
    } catch (const Failure&) {
        refuse(label + QStringLiteral("格式无效：") + text);
    }
    // The sign, zero and limit checks look at the rounded amount. "0.004" becomes 0 units and is
    // refused unless zero is allowed, whereas "0.005" rounds up to 1 unit and passes.
    if (units < 0)
        refuse(label + (allowZero ? QStringLiteral("不能为负数") : QStringLiteral("须大于 0")));
    if (units == 0 && !allowZero)
        refuse(label + QStringLiteral("须大于 0"));
    if (units > maxUrlSchemeAmountMinor)
        refuse(label + QStringLiteral("不能超过 " ZM_MAX_AMOUNT_TEXT));
    return Money::minor(units);
}

qint64 validatedLocalDateTime(int year, int month, int day, int hour, int minute, int second, const QString& raw)
{
    // The ranges are checked before any date is built, so the day arithmetic below moves at most
    // into the next month.
    if (year < 1970 || year > 2100 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23
        || minute < 0 || minute > 59 || second < 0 || second > 59)
        refuse(QStringLiteral("日期时间超出有效范围：") + raw);
    // Counting days from the first of the month makes an impossible day roll over: for 2023-02-30,
    // 1 February plus 29 days is 2 March, the month differs, and the date is refused.
    const QDate date = QDate(year, month, 1).addDays(day - 1);
    if (date.year() != year || date.month() != month || date.day() != day)
        refuse(QStringLiteral("不存在的日历日期：") + raw);
    return localZoneWallMs(date, QTime(hour, minute, second));
}

std::optional<qint64> parseUrlDateTimeMs(const std::optional<QString>& text)
{
    const QString t = text.value_or(QString()).trimmed();
    // Blank gives none and not the current time, so the choice of a default stays with the caller.
    if (t.isEmpty())
        return std::nullopt;
    // Epoch values are told apart by digit count alone and skip the 1970 to 2100 check that
    // calendar forms go through.
    if (epochMsPattern().matchesIn(t))
        return t.toLongLong();
    if (epochSecondsPattern().matchesIn(t))
        return t.toLongLong() * 1000;
    // An optional group that took no part in the match has the start position -1, and then the
    // fallback is used.
    auto part = [](const QRegularExpressionMatch& m, int g, int fallback) {
        return m.capturedStart(g) >= 0 ? m.captured(g).toInt() : fallback;
    };
    if (const auto m = compactSecondsPattern().match(t); m.hasMatch())
        return validatedLocalDateTime(part(m, 1, 0), part(m, 2, 0), part(m, 3, 0), part(m, 4, 0), part(m, 5, 0),
                                      part(m, 6, 0), t);
    if (const auto m = compactMinutesPattern().match(t); m.hasMatch())
        return validatedLocalDateTime(part(m, 1, 0), part(m, 2, 0), part(m, 3, 0), part(m, 4, 0), part(m, 5, 0), 0, t);
    // A date without a time is set to noon, as in the separated form below.
    if (const auto m = compactDatePattern().match(t); m.hasMatch())
        return validatedLocalDateTime(part(m, 1, 0), part(m, 2, 0), part(m, 3, 0), 12, 0, 0, t);
    if (const auto m = separatedDateTimePattern().match(t); m.hasMatch()) {
        // The hour group tells whether a time was written: "2024/3/5" becomes 12:00:00 and
        // "2024-3-5 8:07" becomes 08:07:00, with missing seconds read as 0.
        const bool timed = m.capturedStart(4) >= 0;
        return validatedLocalDateTime(part(m, 1, 0), part(m, 2, 0), part(m, 3, 0), timed ? part(m, 4, 0) : 12,
                                      timed ? part(m, 5, 0) : 0, part(m, 6, 0), t);
    }
    // A plain "2024-03-05T08:00:00" was already taken by the pattern above, so this stage serves
    // texts with fractions of a second or a zone, such as a trailing "Z".
    QDateTime iso = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!iso.isValid())
        iso = QDateTime::fromString(t, Qt::ISODate);
    if (iso.isValid())
        return iso.toMSecsSinceEpoch();
    refuse(QStringLiteral("日期时间格式无效：") + t);
}

QString validateReminderOpenRoute(const std::optional<QString>& route)
{
    const QString r = route.value_or(QString()).trimmed();
    if (r == u"/record/new" || r == u"/reminders" || r == u"/periodic")
        return r;
    for (const EcmaRegex* pattern : {&settings::reminderAssetRoutePattern(), &settings::reminderDebtRoutePattern(),
                                     &settings::reminderDepositRoutePattern()}) {
        const auto m = pattern->match(r);
        // toULongLong gives 0 for a number that does not fit as well as for "0", so the one
        // comparison refuses both.
        if (m.hasMatch() && m.captured(1).toULongLong() > 0)
            return r;
    }
    refuse(QStringLiteral("不支持的提醒跳转路由：") + r);
}

ParsedUrlSchemeCommand buildNewBillNavigation(UrlSchemeAction action, const UrlParameters& p, const QString& link)
{
    UrlParameters q;
    auto add = [&](const char* name, const QString& value) { q.push_back({QString::fromLatin1(name), value}); };

    const auto typeText = firstNonBlank(p, {"type"});
    // Kept optional so that rules tied to a type apply only when the link names one. Defaulting to
    // 0 here would refuse a fee in a link that leaves the type open.
    const std::optional<int> type = typeText ? std::optional(parseUrlRecordType(typeText)) : std::nullopt;
    if (type)
        add("type", QString::number(*type));
    const auto amountText = firstNonBlank(p, {"money", "amount"});
    std::optional<Money> amount;
    if (amountText) {
        // Unlike buildAddBill, zero is accepted and the amount may be missing altogether, since
        // this path only prefills a form.
        amount = parseUrlMoney(*amountText, QStringLiteral("金额"), true);
        add("amount", amount->decimal());
    }
    if (firstNonBlank(p, {"currency", "curr", "sc", "sourcecurrency"}) || amountText) {
        if (const auto sc = sourceCurrencyOf(p, amountText))
            add("sc", *sc);
    }
    if (const auto d = firstNonBlank(p, {"discount"})) {
        const Money discount = parseUrlMoney(*d, QStringLiteral("优惠金额"), true);
        if (!discount.isZero()) {
            if (type && !typeTakesDiscount(*type))
                refuse(kDiscountType);
            if (amount && discount.units() > amount->units())
                refuse(kDiscountAbove);
            add("discount", discount.decimal());
        }
    }
    if (const auto f = firstNonBlank(p, {"fee"})) {
        const Money fee = parseUrlMoney(*f, QStringLiteral("手续费"), true);
        if (!fee.isZero()) {
            if (type && ledger::recordTypeOf(*type) != ledger::RecordType::transfer)
                refuse(kFeeType);
            add("fee", fee.decimal());
        }
    }
    if (parseBoolFlag(firstNonBlank(p, {"feefromtarget"})))
        add("feefromtarget", QStringLiteral("1"));
    // An id and a name travel under different keys. tryResolvePureUiUrlSchemeRoute relies on this:
    // "category" in the route means that a name still has to be looked up.
    if (const auto category = firstNonBlank(p, {"category", "cat", "categoryid"}))
        add(isIntegerText(*category) ? "cat" : "category", *category);
    // The source account is called "from" only when the link states a transfer; otherwise it is
    // "asset", also when no type was given.
    if (const auto from = firstNonBlank(p, {"asset1", "asset", "from", "assetid", "fromasset"}))
        add(type.value_or(0) == 2 ? "from" : "asset", *from);
    if (const auto to = firstNonBlank(p, {"asset2", "to", "toasset", "toassetid"}))
        add("to", *to);
    if (const auto remark = firstNonBlank(p, {"remark", "note"}))
        add("remark", *remark);
    // Whatever form the time had in the link, the route carries epoch milliseconds, so the page
    // has one format to read.
    if (const auto time = parseUrlDateTimeMs(firstNonBlank(p, {"datetime", "time", "date"})))
        add("time", QString::number(*time));
    const QStringList tags = tagPieces(firstNonBlank(p, {"tags", "tag"}));
    // No piece can contain either comma, because tagPieces split on both, so joining with ","
    // loses nothing.
    if (!tags.isEmpty())
        add("tags", tags.join(u','));
    if (parseBoolFlag(firstNonBlank(p, {"exbudget", "excludebudget"})))
        add("exbudget", QStringLiteral("1"));
    if (parseBoolFlag(firstNonBlank(p, {"exstat", "excludeexin"})))
        add("exstat", QStringLiteral("1"));

    ParsedUrlSchemeCommand c = navigation(action, buildFormRoute(QStringLiteral("/record/new"), q), link);
    // The book is passed beside the route and not inside it, which is how later steps notice that
    // a book still has to be chosen.
    c.bookRef = firstNonBlank(p, {"book", "bookid"});
    return c;
}

ParsedUrlSchemeCommand buildSmartBill(const UrlParameters& p, const QString& link)
{
    UrlSmartBillParams s;
    s.text = firstNonBlank(p, {"text", "content", "t"});
    s.readClipboard = parseBoolFlag(firstNonBlank(p, {"clipboard"}));
    // Text or an explicit clipboard flag is required; the clipboard is never assumed as the source
    // when the text is missing.
    if (!s.text && !s.readClipboard)
        refuse(QStringLiteral("smartbill 需要 text 参数，或使用 clipboard=1 主动读取剪贴板"));
    if (s.text && s.text->size() > kUrlSmartBillTextLimit)
        refuse(QStringLiteral("识别文本过长（最多 5000 字）"));
    if (const auto mode = firstNonBlank(p, {"mode"})) {
        const auto known = smartBillUrlModeFromWireKey(*mode);
        if (!known)
            refuse(QStringLiteral("不支持的 smartbill 模式：") + *mode);
        s.mode = *known;
    }
    s.sourceApp = firstNonBlank(p, {"app", "source"});

    ParsedUrlSchemeCommand c;
    c.rawUri = link;
    c.action = UrlSchemeAction::smartBill;
    // A page opens when the text has yet to come from the clipboard or when confirmation is
    // wanted. Text in another mode gets no route, even if clipboard=1 is also set.
    // tryResolvePureUiUrlSchemeRoute repeats this condition, so the two must change together.
    if ((s.readClipboard && !s.text) || s.mode == SmartBillUrlMode::confirm) {
        UrlParameters q;
        if (s.text)
            q.push_back({QStringLiteral("text"), *s.text});
        if (s.readClipboard)
            q.push_back({QStringLiteral("clipboard"), QStringLiteral("1")});
        if (s.sourceApp)
            q.push_back({QStringLiteral("app"), *s.sourceApp});
        c.route = buildFormRoute(QStringLiteral("/automation/smart-bill"), q);
    }
    // Moved last, because the route above is built from its fields.
    c.smartBill = std::move(s);
    return c;
}

// ---- the link -----------------------------------------------------------

UrlParameters urlSchemeParameters(const QString& link)
{
    // The query is cut from the text itself and not taken from QUrl, so formDecode sees "+" and
    // the escapes exactly as written.
    const QString ascii = asciiLink(link.trimmed());
    const qsizetype q = ascii.indexOf(u'?');
    if (q < 0)
        return {};
    QStringView query = QStringView(ascii).mid(q + 1);
    // A "#" after the question mark ends the query: "x?a=1#b&c=2" yields only a=1. A literal "#"
    // in a value has to be escaped.
    if (const qsizetype hash = query.indexOf(u'#'); hash >= 0)
        query = query.left(hash);
    return decodeQuery(query);
}

QList<NamedEcmaPattern> urlSchemePatterns()
{
    // Pairs each pattern accessor with its name. The local patterns live in the unnamed namespace,
    // so this list is how code outside can reach them; a new pattern has to be added by hand.
    return {
        {"tagSeparatorPattern", tagSeparatorPattern},
        {"epochMsPattern", epochMsPattern},
        {"epochSecondsPattern", epochSecondsPattern},
        {"compactSecondsPattern", compactSecondsPattern},
        {"compactMinutesPattern", compactMinutesPattern},
        {"compactDatePattern", compactDatePattern},
        {"separatedDateTimePattern", separatedDateTimePattern},
        {"reminderAssetRoutePattern", settings::reminderAssetRoutePattern},
        {"reminderDebtRoutePattern", settings::reminderDebtRoutePattern},
        {"reminderDepositRoutePattern", settings::reminderDepositRoutePattern},
        {"externalAutoBillDraftRoutePattern", settings::externalAutoBillDraftRoutePattern},
        {"externalAutoBillCaptureRoutePattern", settings::externalAutoBillCaptureRoutePattern},
        {"externalRecordRoutePattern", settings::externalRecordRoutePattern},
    };
}

ParsedUrlSchemeCommand parseUrlScheme(const QString& rawLink)
{
    const QString link = rawLink.trimmed();
    if (link.isEmpty())
        refuse(QStringLiteral("URL 链接不能为空"));
    // A UTF-16 code unit takes at most 3 bytes in UTF-8, so a link whose size times 3 is within
    // the limit cannot exceed it. Only longer ones pay for the conversion that gives the exact
    // size.
    if (link.size() * 3 > kLongestUrlSchemeLinkBytes && link.toUtf8().size() > kLongestUrlSchemeLinkBytes)
        refuse(urlLinkTooLongMessage());
    // Non-ASCII characters are escaped first so that strict parsing judges the structure of the
    // link and does not stumble over Chinese text typed straight into it.
    const QString ascii = asciiLink(link);
    const QUrl url(ascii, QUrl::StrictMode);
    if (!url.isValid())
        refuse(QStringLiteral("URL 链接格式无效：") + link);
    const QString scheme = url.scheme().toLower();
    if (scheme != kScheme)
        refuse(QStringLiteral("不支持的协议头：") + (scheme.isEmpty() ? link : scheme)
               + QStringLiteral("（仅支持 zorvelmoor://）"));

    QString action = url.host(QUrl::FullyDecoded).trimmed().toLower();
    if (action.isEmpty()) {
        const QString fullPath = url.path(QUrl::FullyDecoded);
        QStringView path(fullPath);
        if (path.startsWith(u'/'))
            path = path.mid(1);
        const qsizetype slash = path.indexOf(u'/');
        action = (slash < 0 ? path : path.left(slash)).toString().trimmed().toLower();
    }
    if (action.isEmpty())
        refuse(QStringLiteral("URL 链接缺少动作名称"));

    // The query as written (before any fragment), decoded as a form.
    const UrlParameters p = urlSchemeParameters(link);

    if (action == u"reminder") {
        ParsedUrlSchemeCommand c;
        c.rawUri = link;
        c.action = UrlSchemeAction::internalReminder;
        return c;
    }
    if (action == u"reminder-open") {
        // valueOf is used here and not firstNonBlank, so a route that is present but blank goes to
        // the validator. Only a missing parameter falls back to the new-bill page.
        const auto given = valueOf(p, "route");
        const QString route = given ? validateReminderOpenRoute(given) : QStringLiteral("/record/new");
        return navigation(route == u"/record/new" ? UrlSchemeAction::newBill : UrlSchemeAction::internalReminder, route,
                          link);
    }
    if (action == u"home" || action == u"main")
        return navigation(UrlSchemeAction::home, QStringLiteral("/"), link);
    if (action == u"calendar")
        return navigation(UrlSchemeAction::calendar, QStringLiteral("/calendar"), link);
    if (action == u"stat" || action == u"stats")
        return buildStat(p, link);
    if (action == u"smartbill" || action == u"smart-bill" || action == u"smart")
        return buildSmartBill(p, link);
    if (action == u"drafts" || action == u"draft")
        return navigation(UrlSchemeAction::drafts, QStringLiteral("/automation/auto-bill?tab=drafts"), link);
    if (action == u"ocr")
        return navigation(UrlSchemeAction::ocr, QStringLiteral("/automation/ocr"), link);
    if (action == u"newbill")
        return buildNewBillNavigation(UrlSchemeAction::newBill, p, link);
    if (action == u"addbill") {
        // With showsheet the bill goes to the form for editing: the action stays addBill, but
        // c.addBill is unset and c.route is filled, and the amount is no longer required.
        if (parseBoolFlag(firstNonBlank(p, {"showsheet"})))
            return buildNewBillNavigation(UrlSchemeAction::addBill, p, link);
        return buildAddBill(p, link);
    }
    refuse(QStringLiteral("不支持的 URL 动作：") + action);
}

std::optional<QString> tryResolvePureUiUrlSchemeRoute(const QString& link)
{
    ParsedUrlSchemeCommand c;
    try {
        c = parseUrlScheme(link);
    } catch (const Failure&) {
        return std::nullopt;
    }
    // A bill to store or a book to select takes more than opening a page, so such links are left
    // to the caller's fuller handling.
    if (c.addBill || c.bookRef)
        return std::nullopt;
    if (c.smartBill) {
        const bool opensPage =
            (c.smartBill->readClipboard && !c.smartBill->text) || c.smartBill->mode == SmartBillUrlMode::confirm;
        return opensPage ? c.route : std::nullopt;
    }
    if (!c.route || c.route->isEmpty())
        return std::nullopt;
    // The other routes consist of fixed paths, checked ids and numbers, so they need no lookup and
    // are returned directly.
    if (!c.route->startsWith(QLatin1String("/record/new")))
        return c.route;
    const qsizetype q = c.route->indexOf(u'?');
    // The route was written by buildFormRoute, so the query decoder reads back the same values
    // that the builder put in.
    const UrlParameters p = q < 0 ? UrlParameters{} : decodeQuery(QStringView(*c.route).mid(q + 1));
    // These hold names or a currency that the form cannot take as they stand. A category id
    // travels as "cat" and does not stop the route.
    for (const char* name : {"category", "tags", "sc"}) {
        if (valueOf(p, name))
            return std::nullopt;
    }
    // Accounts are fine as ids but not as names: "asset=12" keeps the route, while "asset=cash"
    // gives none because the name must first be matched to an account.
    for (const char* name : {"asset", "from", "to"}) {
        if (const auto value = valueOf(p, name); value && !isIntegerText(value->trimmed()))
            return std::nullopt;
    }
    return c.route;
}

} // namespace zm::automation
