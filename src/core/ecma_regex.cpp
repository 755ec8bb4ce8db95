#include "core/ecma_regex.h"

#include "core/ecma_search_trace.h"

#include <cstring>

namespace zm {

namespace {

// ECMAScript's white space and line terminators, as bracket items.
constexpr QLatin1String kEcmaSpaceItems(
    "\\t-\\r \\x{a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}\\x{202f}\\x{205f}\\x{3000}\\x{feff}");
constexpr QLatin1String kLineTerminators("[\\n\\r\\x{2028}\\x{2029}]");
// The two characters PCRE2 folds onto k and s that ECMAScript keeps apart.
constexpr QLatin1String kFoldOnlyInPcre("(?-i:[\\x{17f}\\x{212a}])");

bool isHex(QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

bool isFoldCase(char16_t c) { return c == u'k' || c == u'K' || c == u's' || c == u'S'; }

// A code unit written so PCRE2 reads it literally inside or outside brackets.
QString literalUnit(char16_t c)
{
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c > 0x7f)
        return QString(QChar(c));
    if (c < 0x20 || c == 0x7f)
        return QStringLiteral("\\x{%1}").arg(int(c), 0, 16);
    return QStringLiteral("\\") + QChar(c);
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
                if (m_ignoreCase && isFoldCase(c))
                    m_out += QStringLiteral("(?-i:[%1%2])").arg(QChar(c).toLower(), QChar(c).toUpper());
                else
                    m_out += QChar(c);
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
        if (m_ignoreCase && isFoldCase(c))
            m_out += QStringLiteral("(?-i:[%1%2])").arg(QChar(c).toLower(), QChar(c).toUpper());
        else
            m_out += literalUnit(c);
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
        bool folds = false; // holds k, K, s or S (by item or range)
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
                if ((lastUnit <= u'K' && unit >= u'K') || (lastUnit <= u'S' && unit >= u'S')
                    || (lastUnit <= u'k' && unit >= u'k') || (lastUnit <= u's' && unit >= u's'))
                    folds = true;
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
            if (isFoldCase(char16_t(unit)))
                folds = true;
            items += literalUnit(char16_t(unit));
            lastUnit = unit;
        }
        if (m_i < m_src.size())
            ++m_i; // the closing ']'
        m_out += bracketText(items, negated, notSpace, folds && m_ignoreCase);
    }

    static QString bracketText(const QString& items, bool negated, bool notSpace, bool guardFolds)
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
            if (guardFolds)
                text = QStringLiteral("(?:(?!%1)%2)").arg(kFoldOnlyInPcre, text);
            if (notSpace)
                text = text.isEmpty() ? nonSpace : QStringLiteral("(?:%1|%2)").arg(text, nonSpace);
            return text;
        }
        // Negated: a character in none of the items.
        if (notSpace) {
            // Only white space is left, minus the items.
            return items.isEmpty() ? space : QStringLiteral("(?:(?![%1])%2)").arg(items, space);
        }
        QString text = QStringLiteral("[^") + items + u']';
        if (guardFolds)
            text = QStringLiteral("(?:%1|%2)").arg(kFoldOnlyInPcre, text);
        return text;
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
