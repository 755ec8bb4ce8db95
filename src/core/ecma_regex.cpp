#include "core/ecma_regex.h"

#include "core/ecma_search_trace.h"

#include <cstring>
#include <string_view>

namespace zm {

namespace {

// ECMAScript's white space and line terminators, as bracket items.
constexpr QLatin1String kEcmaSpaceItems(
    "\\t-\\r \\x{a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}\\x{202f}\\x{205f}\\x{3000}\\x{feff}");
constexpr QLatin1String kLineTerminators("[\\n\\r\\x{2028}\\x{2029}]");

// The case classes of ECMAScript's non-Unicode ignore-case matching (two
// units match when toUpperCase of each, kept only when it is one unit and
// does not take a non-ASCII unit to ASCII, is the same) for every unit
// whose class differs from the one PCRE2 folds it into: the Kelvin sign,
// the long s, the Angstrom and Ohm signs, capital sharp s and the Greek
// letters with iota subscript stand alone, Unicode 16's new pairs fold.
// Every member of a listed class is listed.
constexpr std::u16string_view kEcmaCaseClasses[] = {
    u"Kk",           u"Ss",           u"\u00c5\u00e5", u"\u00df",
    u"\u017f",       u"\u019b\ua7dc", u"\u0264\ua7cb", u"\u0398\u03b8\u03d1",
    u"\u03a9\u03c9", u"\u03f4",       u"\u1c89\u1c8a", u"\u1e9e",
    u"\u1fb3",       u"\u1fbc",       u"\u1fc3",       u"\u1fcc",
    u"\u1ff3",       u"\u1ffc",       u"\u2126",       u"\u212a",
    u"\u212b",       u"\ua7cc\ua7cd", u"\ua7ce\ua7cf", u"\ua7d2\ua7d3",
    u"\ua7d4\ua7d5", u"\ua7da\ua7db",
};
// U+1F80 to U+1FAF (the Greek letters with iota subscript): each stands
// alone in ECMAScript, PCRE2 folds them in pairs.
constexpr char16_t kIotaSubscriptFirst = 0x1f80;
constexpr char16_t kIotaSubscriptLast = 0x1faf;

bool isHex(QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

// A code unit written so PCRE2 reads it literally inside or outside brackets.
QString literalUnit(char16_t c)
{
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c > 0x7f)
        return QString(QChar(c));
    if (c < 0x20 || c == 0x7f)
        return QStringLiteral("\\x{%1}").arg(int(c), 0, 16);
    return QStringLiteral("\\") + QChar(c);
}

// The units ECMAScript's ignore-case matching takes as `c` (c among them)
// when PCRE2 folds `c` otherwise; empty for every other unit.
QString ecmaCaseClassOf(char16_t c)
{
    if (c >= kIotaSubscriptFirst && c <= kIotaSubscriptLast)
        return QString(QChar(c));
    for (std::u16string_view members : kEcmaCaseClasses) {
        if (members.find(c) != std::u16string_view::npos)
            return QString::fromUtf16(members.data(), qsizetype(members.size()));
    }
    return {};
}

// Calls `f` with every unit of the listed case classes.
template <typename F>
void forEachListedUnit(F&& f)
{
    for (std::u16string_view members : kEcmaCaseClasses) {
        for (char16_t c : members)
            f(c);
    }
    for (char16_t c = kIotaSubscriptFirst; c <= kIotaSubscriptLast; ++c)
        f(c);
}

// A case-sensitive class of `units`.
QString exactClass(QStringView units)
{
    QString out = QStringLiteral("(?-i:[");
    for (QChar c : units)
        out += literalUnit(c.unicode());
    return out + QStringLiteral("])");
}

// A case-sensitive class of every unit of the listed case classes.
const QString& listedUnitsClass()
{
    static const QString text = [] {
        QString units;
        forEachListedUnit([&units](char16_t c) { units += QChar(c); });
        return exactClass(units);
    }();
    return text;
}

class Translator {
public:
    Translator(QStringView source, EcmaRegex::Flags flags)
        : m_src(source), m_ignoreCase(flags.testFlag(EcmaRegex::Flag::ignoreCase)),
          m_multiline(flags.testFlag(EcmaRegex::Flag::multiline))
    {}

    QString run()
    {
        while (m_i < m_src.size()) {
            const char16_t c = m_src[m_i].unicode();
            if (c == u'\\')
                outsideEscape();
            else if (c == u'[')
                bracket();
            else if (c == u'.') {
                m_out += QStringLiteral("[^\\n\\r\\x{2028}\\x{2029}]");
                ++m_i;
            } else if (c == u'$') {
                m_out += m_multiline ? QStringLiteral("(?=%1|\\z)").arg(kLineTerminators) : QStringLiteral("\\z");
                ++m_i;
            } else if (c == u'(' && m_src.mid(m_i).startsWith(u"(?<") && m_i + 3 < m_src.size()
                       && m_src[m_i + 3] != u'=' && m_src[m_i + 3] != u'!') {
                m_i += 3;
                m_out += QStringLiteral("(?<");
                copyName();
            } else if (c == u'^') {
                m_out += m_multiline ? QStringLiteral("(?:^|(?<=%1))").arg(kLineTerminators) : QStringLiteral("^");
                ++m_i;
            } else {
                const QString members = m_ignoreCase ? ecmaCaseClassOf(c) : QString();
                m_out += members.isEmpty() ? QString(QChar(c)) : exactClass(members);
                ++m_i;
            }
        }
        return m_out;
    }

private:
    // The code unit of a character escape at m_i (just after the
    // backslash) that stands for one character, advancing past it; -1 for
    // a class or assertion escape (not consumed).
    int characterEscape()
    {
        const char16_t c = m_src[m_i].unicode();
        auto hexRun = [&](qsizetype from, int n) -> int {
            if (from + n > m_src.size())
                return -1;
            int v = 0;
            for (int k = 0; k < n; ++k) {
                const QChar h = m_src[from + k];
                if (!isHex(h))
                    return -1;
                v = v * 16 + (h.isDigit() ? h.unicode() - u'0' : h.toLower().unicode() - u'a' + 10);
            }
            return v;
        };
        switch (c) {
        case u't': ++m_i; return 0x09;
        case u'n': ++m_i; return 0x0a;
        case u'v': ++m_i; return 0x0b;
        case u'f': ++m_i; return 0x0c;
        case u'r': ++m_i; return 0x0d;
        case u'0':
            if (m_i + 1 >= m_src.size() || !m_src[m_i + 1].isDigit()) {
                ++m_i;
                return 0;
            }
            break;
        case u'u': {
            const int v = hexRun(m_i + 1, 4);
            m_i += v >= 0 ? 5 : 1;
            return v >= 0 ? v : u'u';
        }
        case u'x': {
            const int v = hexRun(m_i + 1, 2);
            m_i += v >= 0 ? 3 : 1;
            return v >= 0 ? v : u'x';
        }
        case u'c':
            if (m_i + 1 < m_src.size() && m_src[m_i + 1].isLetter() && m_src[m_i + 1].unicode() < 0x80) {
                const int v = m_src[m_i + 1].unicode() % 32;
                m_i += 2;
                return v;
            }
            return u'\\'; // a lone "\c" is a backslash; the "c" stays
        default: break;
        }
        return -1;
    }

    void outsideEscape()
    {
        ++m_i;
        if (m_i >= m_src.size()) {
            m_out += QStringLiteral("\\\\");
            return;
        }
        const char16_t c = m_src[m_i].unicode();
        if (c == u's' || c == u'S') {
            m_out += (c == u's' ? QStringLiteral("[") : QStringLiteral("[^")) + kEcmaSpaceItems + u']';
            ++m_i;
            return;
        }
        if (c == u'd' || c == u'D' || c == u'w' || c == u'W' || c == u'b' || c == u'B') {
            m_out += u'\\';
            m_out += QChar(c);
            ++m_i;
            return;
        }
        if (c == u'k' && m_i + 1 < m_src.size() && m_src[m_i + 1] == u'<') {
            m_out += QStringLiteral("\\k<");
            m_i += 2;
            copyName();
            return;
        }
        if (c >= u'1' && c <= u'9') {
            m_out += u'\\';
            while (m_i < m_src.size() && m_src[m_i].isDigit() && m_src[m_i].unicode() < 0x80)
                m_out += m_src[m_i++];
            return;
        }
        const int unit = characterEscape();
        if (unit >= 0) {
            appendLiteral(char16_t(unit));
            return;
        }
        appendLiteral(c);
        ++m_i;
    }

    // A group name up to and with its '>', copied as written.
    void copyName()
    {
        while (m_i < m_src.size() && m_src[m_i] != u'>')
            m_out += m_src[m_i++];
        if (m_i < m_src.size())
            m_out += m_src[m_i++];
    }

    void appendLiteral(char16_t c)
    {
        const QString members = m_ignoreCase ? ecmaCaseClassOf(c) : QString();
        m_out += members.isEmpty() ? literalUnit(c) : exactClass(members);
    }

    // A bracket expression from m_i (at '['). Items are copied with `\s`
    // spelled out; a `\S` item turns the class into an alternation.
    void bracket()
    {
        ++m_i;
        bool negated = false;
        if (m_i < m_src.size() && m_src[m_i] == u'^') {
            negated = true;
            ++m_i;
        }
        QString items;
        bool notSpace = false; // a \S item
        int lastUnit = -1; // the previous single character, for ranges
        bool pendingRange = false;
        while (m_i < m_src.size() && m_src[m_i] != u']') {
            int unit = -1;
            bool escaped = false; // an escaped "-" is never a range
            const char16_t c = m_src[m_i].unicode();
            if (c == u'\\' && m_i + 1 < m_src.size()) {
                escaped = true;
                ++m_i;
                const char16_t e = m_src[m_i].unicode();
                // A class escape ends no range: the "-" before it is literal,
                // as ECMAScript reads "[+-\s]".
                if (pendingRange && (e == u's' || e == u'S' || e == u'd' || e == u'D' || e == u'w' || e == u'W')) {
                    items.chop(1);
                    items += QStringLiteral("\\-");
                    pendingRange = false;
                    lastUnit = -1;
                }
                if (e == u's') {
                    items += kEcmaSpaceItems;
                    ++m_i;
                } else if (e == u'S') {
                    notSpace = true;
                    ++m_i;
                } else if (e == u'd' || e == u'D' || e == u'w' || e == u'W') {
                    items += u'\\';
                    items += QChar(e);
                    ++m_i;
                } else if (e == u'b') {
                    unit = 0x08;
                    ++m_i;
                } else {
                    unit = characterEscape();
                    if (unit < 0) {
                        unit = e;
                        ++m_i;
                    }
                }
            } else {
                unit = c;
                ++m_i;
            }
            if (unit < 0) {
                lastUnit = -1;
                pendingRange = false;
                continue;
            }
            if (pendingRange && lastUnit >= 0) {
                items += literalUnit(char16_t(unit));
                lastUnit = -1;
                pendingRange = false;
                continue;
            }
            if (unit == u'-' && !escaped && lastUnit >= 0 && m_i < m_src.size() && m_src[m_i] != u']') {
                items += u'-';
                pendingRange = true;
                continue;
            }
            items += literalUnit(char16_t(unit));
            lastUnit = unit;
        }
        if (m_i < m_src.size())
            ++m_i; // the closing ']'
        const QString text = bracketText(items, negated, notSpace);
        m_out += m_ignoreCase ? foldedAsEcma(items, negated, notSpace, text) : text;
    }

    // `text`, a bracket's PCRE2 form under the ignore-case option, with each
    // unit of the listed case classes matched case-sensitively against what
    // ECMAScript's folding makes of the bracket: ECMAScript takes a unit when
    // a unit of its class is among the items (none of them, when negated).
    // `text` itself when PCRE2's folding already gives the same answers.
    static QString foldedAsEcma(const QString& items, bool negated, bool notSpace, const QString& text)
    {
        if (items.isEmpty() && !notSpace)
            return text;
        auto whole = [](const QString& t) { return QStringLiteral("\\A(?:%1)\\z").arg(t); };
        const QRegularExpression exact(whole(bracketText(items, false, notSpace)));
        const QRegularExpression folded(whole(text), QRegularExpression::CaseInsensitiveOption);
        QString ecmaTakes;
        bool differs = false;
        forEachListedUnit([&](char16_t unit) {
            bool among = false;
            for (QChar member : ecmaCaseClassOf(unit))
                among = among || exact.match(QString(member)).hasMatch();
            const bool takes = among != negated;
            if (takes)
                ecmaTakes += QChar(unit);
            differs = differs || takes != folded.match(QString(QChar(unit))).hasMatch();
        });
        if (!differs)
            return text;
        QString out = QStringLiteral("(?:(?!%1)%2").arg(listedUnitsClass(), text);
        if (!ecmaTakes.isEmpty())
            out += u'|' + exactClass(ecmaTakes);
        return out + u')';
    }

    static QString bracketText(const QString& items, bool negated, bool notSpace)
    {
        const QString nonSpace = QStringLiteral("[^") + kEcmaSpaceItems + u']';
        const QString space = QStringLiteral("[") + kEcmaSpaceItems + u']';
        if (items.isEmpty() && !notSpace)
            return negated ? QStringLiteral("[\\s\\S]") : QStringLiteral("(?!)");
        QString positive;
        if (!items.isEmpty())
            positive = QStringLiteral("[") + items + u']';
        if (!negated) {
            QString text = positive;
            if (notSpace)
                text = text.isEmpty() ? nonSpace : QStringLiteral("(?:%1|%2)").arg(text, nonSpace);
            return text;
        }
        // Negated: a character in none of the items.
        if (notSpace) {
            // Only white space is left, minus the items.
            return items.isEmpty() ? space : QStringLiteral("(?:(?![%1])%2)").arg(items, space);
        }
        return QStringLiteral("[^") + items + u']';
    }

    QStringView m_src;
    bool m_ignoreCase;
    bool m_multiline;
    qsizetype m_i = 0;
    QString m_out;
};

thread_local std::vector<EcmaSearch>* t_searchTrace = nullptr;

} // namespace

void setEcmaSearchTrace(std::vector<EcmaSearch>* trace) { t_searchTrace = trace; }

EcmaRegex::EcmaRegex(QStringView source, Flags flags)
    : m_source(source.toString()), m_flags(flags), m_translated(translate(source, flags))
{
    QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption;
    if (flags.testFlag(Flag::ignoreCase))
        options |= QRegularExpression::CaseInsensitiveOption;
    m_regex = QRegularExpression(m_translated, options);
    m_regex.optimize();
}

QString EcmaRegex::translate(QStringView source, Flags flags) { return Translator(source, flags).run(); }

namespace {

// Whether any UTF-16 unit of `d` is a surrogate, four units at a time.
bool hasSurrogateUnit(const char16_t* d, qsizetype n)
{
    constexpr quint64 kLaneTop = 0xF800F800F800F800ULL;
    constexpr quint64 kSurrogate = 0xD800D800D800D800ULL;
    constexpr quint64 kLaneOne = 0x0001000100010001ULL;
    constexpr quint64 kLaneHigh = 0x8000800080008000ULL;
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
        quint64 word;
        std::memcpy(&word, d + i, sizeof word);
        // A lane is a surrogate when its top five bits are 11011.
        const quint64 z = (word & kLaneTop) ^ kSurrogate;
        if (((z - kLaneOne) & ~z & kLaneHigh) != 0)
            return true;
    }
    for (; i < n; ++i) {
        if ((d[i] & 0xF800) == 0xD800)
            return true;
    }
    return false;
}

} // namespace

QString EcmaRegex::wellFormed(const QString& subject)
{
    const qsizetype n = subject.size();
    if (!hasSurrogateUnit(reinterpret_cast<const char16_t*>(subject.constData()), n))
        return subject;
    const QChar* d = subject.constData();
    qsizetype first = -1;
    for (qsizetype i = 0; i < n; ++i) {
        if (d[i].isHighSurrogate() && i + 1 < n && d[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (d[i].isSurrogate()) {
            first = i;
            break;
        }
    }
    if (first < 0)
        return subject;
    QString copy = subject;
    QChar* w = copy.data();
    for (qsizetype i = first; i < n; ++i) {
        if (w[i].isHighSurrogate() && i + 1 < n && w[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (w[i].isSurrogate())
            w[i] = QChar(QChar::ReplacementCharacter);
    }
    return copy;
}

QRegularExpressionMatch EcmaRegex::match(const QString& subject, qsizetype from) const
{
    const QString text = wellFormed(subject);
    if (t_searchTrace)
        t_searchTrace->push_back({this, text, false, from});
    return m_regex.match(text, from);
}

QRegularExpressionMatchIterator EcmaRegex::globalMatch(const QString& subject) const
{
    const QString text = wellFormed(subject);
    if (t_searchTrace)
        t_searchTrace->push_back({this, text, true, 0});
    return m_regex.globalMatch(text);
}

QString EcmaRegex::replaceAll(const QString& subject, QStringView with) const
{
    auto it = globalMatch(subject);
    if (!it.hasNext())
        return subject;
    QString out;
    out.reserve(subject.size());
    qsizetype copied = 0;
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(subject).mid(copied, m.capturedStart() - copied);
        out += with;
        copied = m.capturedEnd();
    }
    out += QStringView(subject).mid(copied);
    return out;
}

} // namespace zm
