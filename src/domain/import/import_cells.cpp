#include "domain/import/import_cells.h"

#include "core/failure.h"
#include "domain/catalog/currency_catalog.h"
#include "domain/ledger/rate_table.h"
#include "domain/ledger/record_images.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTime>

#include <algorithm>
#include <array>
#include <string_view>

namespace zm::imports {

namespace {

// ---- dates ----

struct DateForm {
    char16_t separator; // between the date parts
    bool monthFirst; // M-D-Y
    int timeParts; // 0 none, 2 h:m, 3 h:m:s
};

DateForm formOf(ImportDatePattern p)
{
    switch (p) {
    case ImportDatePattern::dashDateTimeSec: return {u'-', false, 3};
    case ImportDatePattern::dashDateTimeMin: return {u'-', false, 2};
    case ImportDatePattern::dashDate: return {u'-', false, 0};
    case ImportDatePattern::slashDateTimeSec: return {u'/', false, 3};
    case ImportDatePattern::slashDateTimeMin: return {u'/', false, 2};
    case ImportDatePattern::slashDate: return {u'/', false, 0};
    case ImportDatePattern::dotDateTimeSec: return {u'.', false, 3};
    case ImportDatePattern::dotDateTimeMin: return {u'.', false, 2};
    case ImportDatePattern::dotDate: return {u'.', false, 0};
    case ImportDatePattern::usDashDate: return {u'-', true, 0};
    }
    return {u'-', false, 0};
}

// Reads between `min` and `max` ASCII digits at `pos`; none when fewer.
std::optional<int> digitsAt(QStringView s, qsizetype& pos, int min, int max)
{
    int value = 0;
    int count = 0;
    while (pos < s.size() && count < max && s[pos] >= u'0' && s[pos] <= u'9') {
        value = value * 10 + (s[pos].unicode() - u'0');
        ++pos;
        ++count;
    }
    if (count < min)
        return std::nullopt;
    return value;
}

bool takeChar(QStringView s, qsizetype& pos, char16_t c)
{
    if (pos < s.size() && s[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

// A date and time of day as read, before the local time zone applies.
struct LocalStamp {
    QDate date;
    int secondOfDay = 0;
};

std::optional<LocalStamp> readDate(QStringView s, ImportDatePattern pattern, bool lenient)
{
    const DateForm form = formOf(pattern);
    qsizetype pos = 0;
    std::optional<int> year, month, day;
    if (form.monthFirst) {
        month = digitsAt(s, pos, 1, 2);
        if (!month || !takeChar(s, pos, form.separator) || !(day = digitsAt(s, pos, 1, 2))
            || !takeChar(s, pos, form.separator) || !(year = digitsAt(s, pos, 4, 4)))
            return std::nullopt;
    } else {
        year = digitsAt(s, pos, 4, 4);
        if (!year || !takeChar(s, pos, form.separator) || !(month = digitsAt(s, pos, 1, 2))
            || !takeChar(s, pos, form.separator) || !(day = digitsAt(s, pos, 1, 2)))
            return std::nullopt;
    }
    int hour = 0, minute = 0, second = 0;
    if (form.timeParts > 0) {
        const qsizetype spaceStart = pos;
        while (pos < s.size() && s[pos].isSpace())
            ++pos;
        if (pos == spaceStart)
            return std::nullopt;
        const auto h = digitsAt(s, pos, 1, 2);
        if (!h || !takeChar(s, pos, u':'))
            return std::nullopt;
        const auto m = digitsAt(s, pos, 1, 2);
        if (!m)
            return std::nullopt;
        hour = *h;
        minute = *m;
        if (form.timeParts == 3) {
            if (!takeChar(s, pos, u':'))
                return std::nullopt;
            const auto sec = digitsAt(s, pos, 1, 2);
            if (!sec)
                return std::nullopt;
            second = *sec;
        } else if (lenient && takeChar(s, pos, u':')) {
            const auto sec = digitsAt(s, pos, 1, 2);
            if (!sec || *sec > 59)
                return std::nullopt;
        }
    }
    if (pos != s.size())
        return std::nullopt;
    if (*year < 1900 || *year > 9999 || *month < 1 || *month > 12 || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    const QDate date(*year, *month, 1);
    if (*day < 1 || *day > date.daysInMonth())
        return std::nullopt;
    return LocalStamp{QDate(*year, *month, *day), hour * 3600 + minute * 60 + second};
}

constexpr std::array kAllPatterns{
    ImportDatePattern::dashDateTimeSec,  ImportDatePattern::dashDateTimeMin,  ImportDatePattern::dashDate,
    ImportDatePattern::slashDateTimeSec, ImportDatePattern::slashDateTimeMin, ImportDatePattern::slashDate,
    ImportDatePattern::dotDateTimeSec,   ImportDatePattern::dotDateTimeMin,   ImportDatePattern::dotDate,
    ImportDatePattern::usDashDate,
};

// ---- amounts ----

const QStringList& removedAmountTexts()
{
    static const QStringList texts{
        QStringLiteral("HK$"), QStringLiteral("US$"), QStringLiteral("NT$"),  QStringLiteral("MOP$"),
        QStringLiteral("NZ$"), QStringLiteral("JP¥"), QStringLiteral("JP￥"), QStringLiteral("¥"),
        QStringLiteral("￥"),  QStringLiteral("$"),   QStringLiteral("€"),    QStringLiteral("£"),
        QStringLiteral("₩"),   QStringLiteral("฿"),   QStringLiteral("₽"),  QStringLiteral("₫"),
        QStringLiteral("₱"),   QStringLiteral("₹"),   QStringLiteral("₺"),    QStringLiteral("金额"),
        QStringLiteral("元"),
    };
    return texts;
}

BigInt pow10(int n)
{
    BigInt r = 1;
    for (int i = 0; i < n; ++i)
        r *= 10;
    return r;
}

// ---- currencies ----

const QHash<QString, QString>& currencyAliases()
{
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        auto add = [&t](const char* code, std::initializer_list<const char16_t*> texts) {
            for (const char16_t* text : texts)
                t.insert(QString::fromUtf16(text), QString::fromLatin1(code));
        };
        add("CNY", {u"￥", u"¥", u"CN¥", u"CN￥", u"RMB", u"CNH", u"人民币", u"元"});
        add("USD", {u"$", u"US$", u"U$", u"美元", u"美金"});
        add("EUR", {u"€", u"欧元"});
        add("HKD", {u"HK$", u"港币", u"港元"});
        add("JPY", {u"JP¥", u"JP￥", u"J¥", u"J￥", u"日元", u"日币"});
        add("GBP", {u"£", u"UK£", u"英镑"});
        add("TWD", {u"NT$", u"NTD", u"新台币", u"台币"});
        add("MOP", {u"MOP$", u"澳门元", u"葡币"});
        add("SGD", {u"S$", u"SG$", u"新加坡元", u"新币"});
        add("AUD", {u"A$", u"AU$", u"澳元", u"澳币"});
        add("CAD", {u"C$", u"CA$", u"加元", u"加币"});
        add("NZD", {u"NZ$", u"新西兰元", u"纽元"});
        add("KRW", {u"₩", u"KR₩", u"韩元", u"韩币"});
        add("THB", {u"฿", u"泰铢"});
        add("MYR", {u"RM", u"林吉特", u"马币", u"马来西亚林吉特"});
        add("RUB", {u"₽", u"卢布", u"俄罗斯卢布"});
        add("VND", {u"₫", u"越南盾"});
        add("PHP", {u"₱", u"菲律宾比索"});
        add("IDR", {u"RP", u"Rp", u"印尼盾"});
        add("INR", {u"₹", u"印度卢比"});
        add("TRY", {u"₺", u"土耳其里拉"});
        add("CHF", {u"瑞郎", u"瑞士法郎"});
        return t;
    }();
    return table;
}

bool isAsciiLetters(const QString& s)
{
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (!((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z')))
            return false;
    }
    return true;
}

bool isAsciiUpper(const QString& s)
{
    return std::all_of(s.cbegin(), s.cend(), [](QChar c) { return c.unicode() >= u'A' && c.unicode() <= u'Z'; });
}

// The amount of a plain cell, the usual one: an optional "-", 1 to 15
// digits and at most two places, nothing else. What the full reading gives
// for such a text; none for any other text.
std::optional<qint64> plainAmountMinor(QStringView text)
{
    qsizetype pos = 0;
    const qsizetype n = text.size();
    const bool negative = n > 0 && text[0] == u'-';
    if (negative)
        ++pos;
    qint64 value = 0;
    const qsizetype intStart = pos;
    while (pos < n && text[pos] >= u'0' && text[pos] <= u'9') {
        if (pos - intStart == 15)
            return std::nullopt; // more integer digits than the plain form holds
        value = value * 10 + (text[pos++].unicode() - u'0');
    }
    if (pos == intStart)
        return std::nullopt;
    int places = 0;
    if (pos < n && text[pos] == u'.') {
        ++pos;
        while (pos < n && places < 3 && text[pos] >= u'0' && text[pos] <= u'9') {
            value = value * 10 + (text[pos++].unicode() - u'0');
            ++places;
        }
        if (places == 0 || places > 2)
            return std::nullopt;
    }
    if (pos != n)
        return std::nullopt;
    for (; places < 2; ++places)
        value *= 10;
    return negative ? -value : value;
}

bool isWebAddress(const QString& name)
{
    return name.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive)
        || name.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive);
}

} // namespace

qint64 SheetDateParser::localMs(const QDate& date, int secondOfDay)
{
    // The local clock of most days runs 86,399 seconds from 00:00:00 to
    // 23:59:59: such a day's times are its midnight plus their seconds, and
    // the time zone is asked once a day (each question reads the zone file
    // again when TZ is unset). Days with a change of offset, or whose
    // midnight does not exist, ask for every time.
    //
    // Rows often run backwards day by day (an export, newest first): the
    // day before the one known runs evenly when its midnight lies a whole
    // day before the known one's, which saves asking for its end.
    const qint64 day = date.toJulianDay();
    if (day != m_day) {
        constexpr qint64 kDayMs = qint64(86400) * 1000;
        const qint64 startMs = QDateTime(date, QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch();
        if (day + 1 == m_day) {
            m_dayRunsEvenly = m_dayStartMs - startMs == kDayMs;
        } else {
            const qint64 dayEndMs = QDateTime(date, QTime(23, 59, 59), Qt::LocalTime).toMSecsSinceEpoch();
            m_dayRunsEvenly = dayEndMs - startMs == qint64(86399) * 1000;
        }
        m_day = day;
        m_dayStartMs = startMs;
    }
    if (m_dayRunsEvenly)
        return m_dayStartMs + qint64(secondOfDay) * 1000;
    return QDateTime(date, QTime(0, 0).addSecs(secondOfDay), Qt::LocalTime).toMSecsSinceEpoch();
}

std::optional<qint64> SheetDateParser::parseMs(QStringView text)
{
    // Every form starts with a digit (checked before trimming when the
    // text starts with no white space: the usual cell).
    if (!text.isEmpty() && (text[0] < u'0' || text[0] > u'9') && !text[0].isSpace())
        return std::nullopt;
    const QStringView t = text.trimmed();
    // Every form starts with a digit: any other text is no date in none.
    if (t.isEmpty() || t[0] < u'0' || t[0] > u'9')
        return std::nullopt;
    if (m_locked) {
        if (const auto stamp = readDate(t, *m_locked, true))
            return localMs(stamp->date, stamp->secondOfDay);
    }
    // No two forms read one text differently (the year's place and the
    // separators tell them apart), so a text the locked form refuses is
    // read by the others, strictly, as before the lock; the lock stays.
    for (ImportDatePattern p : kAllPatterns) {
        if (m_locked && p == *m_locked)
            continue;
        if (const auto stamp = readDate(t, p, false)) {
            if (!m_locked)
                m_locked = p;
            return localMs(stamp->date, stamp->secondOfDay);
        }
    }
    return std::nullopt;
}

std::optional<BigInt> parseImportAmountMinor(QStringView text)
{
    if (const std::optional<qint64> plain = plainAmountMinor(text))
        return BigInt(*plain);
    QString s = text.toString();
    s.remove(QLatin1Char(','));
    // Every removed text holds a character outside the plain number
    // characters, so a plain number (the usual cell) skips the searches.
    const bool plain = std::all_of(s.cbegin(), s.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'0' && u <= u'9') || u == u'.' || u == u'-' || u == u'+' || u == u'e' || u == u'E' || u == u' '
            || (u >= u'\t' && u <= u'\r');
    });
    if (!plain) {
        for (const QString& sign : removedAmountTexts())
            s.remove(sign);
    }
    QString compact;
    if (std::none_of(s.cbegin(), s.cend(), [](QChar c) { return c.isSpace(); })) {
        compact = s;
    } else {
        compact.reserve(s.size());
        for (QChar c : s) {
            if (!c.isSpace())
                compact.append(c);
        }
    }
    if (compact.startsWith(QLatin1Char('+')))
        compact.remove(0, 1);
    if (compact.isEmpty())
        return std::nullopt;

    // -?digits(.digits)?([eE][+-]?digits)?
    qsizetype pos = 0;
    const qsizetype n = compact.size();
    auto isDigit = [&](qsizetype i) { return i < n && compact[i] >= u'0' && compact[i] <= u'9'; };
    const bool negative = compact[0] == u'-';
    if (negative)
        ++pos;
    const qsizetype intStart = pos;
    while (isDigit(pos))
        ++pos;
    const qsizetype intEnd = pos;
    if (intEnd == intStart)
        return std::nullopt;
    qsizetype fracStart = pos, fracEnd = pos;
    if (pos < n && compact[pos] == u'.') {
        fracStart = ++pos;
        while (isDigit(pos))
            ++pos;
        fracEnd = pos;
        if (fracEnd == fracStart)
            return std::nullopt;
    }
    qint64 exponent = 0;
    if (pos < n && (compact[pos] == u'e' || compact[pos] == u'E')) {
        ++pos;
        bool expNegative = false;
        if (pos < n && (compact[pos] == u'+' || compact[pos] == u'-'))
            expNegative = compact[pos++] == u'-';
        const qsizetype expStart = pos;
        while (isDigit(pos))
            ++pos;
        if (pos == expStart)
            return std::nullopt;
        // Only the range -20..20 is accepted: more than three digits (after
        // leading zeros) is out of range without reading them.
        qsizetype first = expStart;
        while (first < pos - 1 && compact[first] == u'0')
            ++first;
        if (pos - first > 3)
            return std::nullopt;
        exponent = compact.mid(first, pos - first).toLongLong();
        if (expNegative)
            exponent = -exponent;
    }
    if (pos != n || exponent < -20 || exponent > 20)
        return std::nullopt;

    // The digits without leading zeros (one kept for zero), the integer
    // digits then the fraction's, read in place; the value is
    // digits × 10^(2 − shift).
    const QStringView whole = QStringView(compact).sliced(intStart, intEnd - intStart);
    const QStringView fraction = QStringView(compact).sliced(fracStart, fracEnd - fracStart);
    const qsizetype allDigits = whole.size() + fraction.size();
    const auto digitAt = [&](qsizetype k) { return k < whole.size() ? whole[k] : fraction[k - whole.size()]; };
    qsizetype lead = 0;
    while (lead < allDigits - 1 && digitAt(lead) == u'0')
        ++lead;
    const qsizetype digitCount = allDigits - lead;
    const auto digit = [&](qsizetype k) { return int(digitAt(lead + k).unicode() - u'0'); };
    const auto digitText = [&](qsizetype count) {
        std::string text;
        text.reserve(size_t(count));
        for (qsizetype k = 0; k < count; ++k)
            text.push_back(char('0' + digit(k)));
        return text;
    };
    const qint64 shift = qint64(fracEnd - fracStart) - exponent;
    const qint64 scaleUp = 2 - shift; // positive: multiply; negative: divide
    // Range checks before arithmetic: the integer digits of the result.
    const qint64 resultDigits = qint64(digitCount) + scaleUp;
    const bool zero = digitCount == 1 && digit(0) == 0;
    if (!zero && resultDigits > 19)
        return std::nullopt;
    if (resultDigits < 0)
        return BigInt(0); // below half a minor unit
    BigInt value;
    if (scaleUp >= 0 && resultDigits <= 18) {
        // Fits 64 bits: no big-number arithmetic.
        qint64 small = 0;
        for (qsizetype k = 0; k < digitCount; ++k)
            small = small * 10 + digit(k);
        for (qint64 i = 0; i < scaleUp; ++i)
            small *= 10;
        value = BigInt(small);
    } else if (scaleUp >= 0) {
        value = bigIntFromDigits(digitText(digitCount)) * pow10(int(scaleUp));
    } else {
        // Half up on the magnitude: keep the leading digits, the next one
        // decides; the rest cannot change the result.
        const qsizetype kept = qsizetype(resultDigits);
        value = kept > 0 ? bigIntFromDigits(digitText(kept)) : BigInt(0);
        if (digit(kept) >= 5)
            value += 1;
    }
    if (negative)
        value = -value;
    if (!fitsStorageMinor(value))
        return std::nullopt;
    return value;
}

std::optional<QString> normalizeImportCurrencyCode(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    if (t.size() >= 3 && t.size() <= 8 && isAsciiLetters(t)) {
        // A code (the usual cell): the aliases of 3 to 8 letters are the
        // three below, in any case.
        const QString upper = isAsciiUpper(t) ? t : t.toUpper();
        if (upper == QLatin1String("RMB") || upper == QLatin1String("CNH"))
            return QStringLiteral("CNY");
        if (upper == QLatin1String("NTD"))
            return QStringLiteral("TWD");
        return upper;
    }
    const QHash<QString, QString>& aliases = currencyAliases();
    if (const auto it = aliases.constFind(t); it != aliases.cend())
        return *it;
    const QString upper = t.toUpper();
    if (const auto it = aliases.constFind(upper); it != aliases.cend())
        return *it;
    for (const catalog::WorldCurrencySpec& spec : catalog::worldCurrencyCatalog()) {
        if (spec.name == t || spec.symbol == t)
            return spec.code;
    }
    return ledger::normalizeCurrency(t);
}

bool parseImportBool(QStringView text)
{
    const QStringView t = text.trimmed();
    if (t.isEmpty() || t.size() > 4)
        return false;
    if (t == u"是")
        return true;
    // The other words are ASCII, and no other character lowers to one of
    // their letters: lowering ASCII alone decides.
    char lowered[4] = {};
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char16_t u = t[i].unicode();
        if (u >= 0x80)
            return false;
        lowered[i] = char(u >= u'A' && u <= u'Z' ? u - u'A' + u'a' : u);
    }
    const std::string_view word(lowered, size_t(t.size()));
    return word == "1" || word == "true" || word == "yes" || word == "y";
}

QStringList parseImportTags(const QString& text)
{
    QStringList tags;
    if (text.isEmpty())
        return tags;
    for (const QString& piece : text.split(QLatin1Char(','))) {
        QString part = piece.trimmed();
        while (part.startsWith(QLatin1Char('#')))
            part = part.mid(1).trimmed();
        if (part.isEmpty())
            continue;
        part = truncateRunes(part, 20);
        if (tags.contains(part))
            continue;
        tags.append(part);
        if (tags.size() == 8)
            break;
    }
    return tags;
}

QStringList parseImportImages(const QString& text)
{
    QStringList names;
    if (text.isEmpty())
        return names;
    for (const QString& piece : text.split(QLatin1Char(','))) {
        const QString part = piece.trimmed();
        if (part.isEmpty())
            continue;
        names.append(part);
        if (names.size() == 3)
            break;
    }
    return names;
}

ImportCellImages resolveImportCellImages(const ImportImageResolver& resolver, const QList<QByteArray>& embeddedImages,
                                         const QString& text)
{
    constexpr int kMax = ledger::kMaxRecordImages;
    ImportCellImages out;
    for (const QByteArray& image : embeddedImages) {
        if (out.images.size() >= kMax)
            break;
        if (!image.isEmpty())
            out.images.append(image);
    }
    QStringList names;
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty()) {
        static const QRegularExpression separators(QStringLiteral("[,;\\n\\r]+"));
        for (const QString& piece : trimmed.split(separators)) {
            const QString part = piece.trimmed();
            if (!part.isEmpty())
                names.append(part);
        }
    }
    if (resolver && out.images.size() < kMax) {
        for (const QString& name : names) {
            if (out.images.size() >= kMax)
                break;
            if (const auto bytes = resolver(name); bytes && !bytes->isEmpty())
                out.images.append(*bytes);
        }
    }
    if (!out.images.isEmpty())
        return out;
    for (const QString& name : names) {
        if (out.fileNames.size() >= kMax)
            break;
        if (isWebAddress(name))
            continue;
        QString valid;
        try {
            valid = ledger::validateAttachmentFileName(name);
        } catch (const Failure&) {
            continue;
        }
        if (!out.fileNames.contains(valid))
            out.fileNames.append(valid);
    }
    return out;
}

QString truncateRunes(const QString& text, int max)
{
    if (max <= 0 || text.isEmpty())
        return QString();
    if (max >= text.size())
        return text;
    qsizetype pos = 0;
    int runes = 0;
    while (pos < text.size() && runes < max) {
        pos += (text[pos].isHighSurrogate() && pos + 1 < text.size() && text[pos + 1].isLowSurrogate()) ? 2 : 1;
        ++runes;
    }
    return pos < text.size() ? text.left(pos) : text;
}

} // namespace zm::imports
