/*
 * Checks a user's regular expression by scanning its text once, without compiling or running it,
 * and reports the first construct it refuses as a message for the user, or nothing when it finds
 * none. The scan loop hands each character to a handler that moves the position past what it read.
 * Atoms leave a token and a pending mark, which the quantifier handler uses to judge repeats that
 * sit next to each other. Open groups form a stack of frames, and a closing group passes what it
 * learned to the group around it, so nested repeats are seen at any depth.
 */
#include "domain/auto_bill/regex_inspection.h"

#include <QList>
#include <QSet>

#include <limits>

namespace zm::auto_bill {

namespace {

// These are the characters that \s matches in ECMAScript, so a literal space, tab or ideographic
// space is treated like \s in the checks for adjacent repeats.
bool isInspectionWhitespace(char16_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A)
        || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

bool isHexDigit(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

bool isAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The escapes both engines read alike: the class escapes and the four
// control characters.
bool isSharedLetterEscape(char16_t c) { return QStringView(u"dDwWsSnrtf").contains(QChar(c)); }

// Two atom tokens are disjoint only for white space against a non-space
// class, a digit, a word character or a literal.
bool areDisjointSpacePair(const QString& a, const QString& b)
{
    // Bracket classes and the dot are not looked into, so \s next to [0-9] counts as overlapping
    // although the two share no character.
    auto oneWay = [](const QString& x, const QString& y) {
        return x == u"\\s" && (y == u"\\S" || y == u"\\d" || y == u"\\w" || y.startsWith(u"lit:"));
    };
    return oneWay(a, b) || oneWay(b, a);
}

// What is known about one open group. The start tokens hold the first atom of each branch, where
// "*" stands for anything other than a single character; awaitingBranchStart is true until the
// current branch has its first atom, so an empty branch can be recognised at the next "|" or ")".
struct RegexGroupFrame {
    bool inLookbehind = false;
    bool hasVariableRepeat = false;
    int branchCount = 1;
    QSet<QString> branchStartTokens;
    bool awaitingBranchStart = true;
    bool hasOverlappingBranches = false;
};

// The scanner for one pattern. It keeps a reference, so the pattern must outlive it, and its state
// is never reset, so one object serves one run. The pending fields describe the atom a quantifier
// would apply to, the run fields follow unbounded repeats that touch, and the lastClosed fields
// describe the group just closed.
class RegexInspector {
public:
    explicit RegexInspector(const QString& pattern) : p(pattern) {}

    std::optional<QString> run();

private:
    const QString& p;
    qsizetype pos = 0;
    QList<RegexGroupFrame> frames;
    int captureCount = 0;
    bool pending = false;
    bool pendingIsGroup = false;
    bool delimiterEnd = false;
    QString atomToken;
    bool wide = false;
    QString runToken;
    int runLength = 0;
    bool wildcardRun = false;
    int wildcardCount = 0;
    bool lastClosedVariable = false;
    bool lastClosedOverlapping = false;

    // Reading past the end gives NUL, so handlers can look several characters ahead without a
    // bounds check; has() tells the end from a real NUL in the pattern.
    char16_t at(qsizetype i) const { return i < p.size() ? p[i].unicode() : u'\0'; }
    bool has(qsizetype i) const { return i < p.size(); }

    void clearRun()
    {
        runToken.clear();
        runLength = 0;
    }

    // Called before each new element, while the pending fields still describe the previous one. A
    // previous atom without a quantifier must be matched exactly once and so separates repeats: in
    // \d+a\d+ the "a" ends the run before the second \d. A group separates only when it ended in
    // such an atom.
    void beginElement()
    {
        if (pending && (!pendingIsGroup || delimiterEnd))
            clearRun();
        delimiterEnd = false;
    }

    void recordBranchStart(const QString& t)
    {
        if (frames.isEmpty())
            return;
        RegexGroupFrame& f = frames.back();
        if (!f.awaitingBranchStart)
            return;
        f.awaitingBranchStart = false;
        // A start that equals an earlier one, or a "*" on either side, means two branches may
        // begin with the same character. (a|b) stays distinct; (ab|ac) and (\d|a) are marked as
        // overlapping, which matters only if the group is repeated.
        if (!f.branchStartTokens.isEmpty()
            && (t == u"*" || f.branchStartTokens.contains(QStringLiteral("*")) || f.branchStartTokens.contains(t)))
            f.hasOverlappingBranches = true;
        f.branchStartTokens.insert(t);
    }

    // A single character read as an atom (literal, escaped or by code).
    void characterAtom(char16_t c)
    {
        beginElement();
        recordBranchStart(QString(QChar(c)));
        const bool space = isInspectionWhitespace(c);
        // All white space shares the token of \s, so a repeated space followed by \s+ is seen as
        // the same repeat twice. White space also leaves the wildcard run open, because a wildcard
        // can match it too.
        atomToken = space ? QStringLiteral("\\s") : QStringLiteral("lit:") + QChar(c);
        wide = false;
        if (!space)
            wildcardRun = false;
        pending = true;
        pendingIsGroup = false;
    }

    void anchor()
    {
        // An anchor consumes nothing, so it does not separate repeats by itself: \d+\b\d+ is still
        // refused. Clearing pending afterwards makes a quantifier on an anchor an error.
        beginElement();
        pending = false;
        pendingIsGroup = false;
        delimiterEnd = false;
        wide = false;
    }

    std::optional<QString> escape();
    std::optional<QString> bracket();
    std::optional<QString> openGroup();
    std::optional<QString> closeGroup();
    void alternation();
    std::optional<QString> quantifier();
};

std::optional<QString> RegexInspector::escape()
{
    if (!has(pos + 1))
        return QStringLiteral("正则表达式末尾存在未闭合转义符「\\」");
    const char16_t c = at(pos + 1);
    const QString letter = QString(QChar(c));
    if (isAsciiDigit(c))
        return QStringLiteral("不支持反向引用或八进制转义（\\%1），以防止回溯卡死与双端分歧").arg(letter);
    if (c == u'k')
        return QStringLiteral("不支持命名反向引用（\\k<...>），以防止灾难性回溯卡死");
    if (c == u'A' || c == u'Z' || c == u'z' || c == u'G')
        return QStringLiteral("不支持跨引擎语义不一致的转义锚点「\\%1」，请改用 ^ 或 $").arg(letter);
    // The escapes with a meaning of their own, here and for \b below, must be handled before the
    // general refusal of letters, which would reject them. \x41 is read as the literal A and moves
    // the position by four.
    if (c == u'x' || c == u'u') {
        const int digits = c == u'x' ? 2 : 4;
        for (int i = 0; i < digits; ++i) {
            if (!isHexDigit(at(pos + 2 + i))) {
                return c == u'x' ? QStringLiteral("十六进制转义「\\x」后须紧跟 2 位十六进制数字（如 \\x20）")
                                 : QStringLiteral("Unicode 转义「\\u」后须紧跟 4 位十六进制数字（如 \\u00A5）");
            }
        }
        const char16_t code = char16_t(p.mid(pos + 2, digits).toUInt(nullptr, 16));
        characterAtom(code);
        pos += 2 + digits;
        return std::nullopt;
    }
    if (c == u'b' || c == u'B') {
        anchor();
        pos += 2;
        return std::nullopt;
    }
    if (isAsciiLetter(c) && !isSharedLetterEscape(c))
        return QStringLiteral("不支持跨引擎行为不一致的字母转义「\\%1」").arg(letter);

    pos += 2;
    if (QStringView(u"dDwWsS").contains(QChar(c))) {
        beginElement();
        recordBranchStart(QStringLiteral("*"));
        atomToken = QStringLiteral("\\") + letter;
        // The negated classes match nearly everything and count as wildcards. \d and \w end a
        // wildcard run, while \s leaves it open like a literal space.
        wide = c == u'D' || c == u'W' || c == u'S';
        if (c == u'd' || c == u'w')
            wildcardRun = false;
        pending = true;
        pendingIsGroup = false;
        return std::nullopt;
    }
    if (QStringView(u"nrtf").contains(QChar(c))) {
        // The control escapes become the character they stand for, so \n+ after \s+ is caught as a
        // repeat of the same token.
        const char16_t control = c == u'n' ? u'\n' : c == u'r' ? u'\r' : c == u't' ? u'\t' : u'\f';
        characterAtom(control);
        return std::nullopt;
    }
    characterAtom(c);
    return std::nullopt;
}

std::optional<QString> RegexInspector::bracket()
{
    beginElement();
    const qsizetype start = pos;
    qsizetype i = pos + 1;
    const bool negated = at(i) == u'^' && has(i);
    if (negated)
        ++i;
    // A "]" in first place is refused, after "^" as well, because engines differ on whether it
    // closes an empty class or is a literal.
    if (has(i) && at(i) == u']')
        return QStringLiteral("字符组 [...] 不能为空，且字面「]」请转义为「\\]」以确保双端一致");
    bool space = false, nonSpace = false, digit = false, nonDigit = false, word = false, nonWord = false;
    for (;;) {
        if (!has(i))
            return QStringLiteral("正则表达式存在未闭合字符组「[」");
        const char16_t c = at(i);
        if (c == u']')
            break;
        if (c == u'\\') {
            if (!has(i + 1))
                return QStringLiteral("字符组 [...] 内存在未闭合转义符");
            const char16_t e = at(i + 1);
            if (e == u'x' || e == u'u') {
                const int digits = e == u'x' ? 2 : 4;
                for (int k = 0; k < digits; ++k) {
                    if (!isHexDigit(at(i + 2 + k))) {
                        return e == u'x' ? QStringLiteral("字符组 [...] 内「\\x」后须紧跟 2 位十六进制数字")
                                         : QStringLiteral("字符组 [...] 内「\\u」后须紧跟 4 位十六进制数字");
                    }
                }
                i += 2 + digits;
                continue;
            }
            // Only the shared letter escapes and escaped punctuation pass here; \b is refused too,
            // since inside brackets it would no longer mean a word boundary.
            if (isAsciiDigit(e) || (isAsciiLetter(e) && !isSharedLetterEscape(e)))
                return QStringLiteral("字符组 [...] 内不支持转义符「\\%1」以确保双端一致").arg(QChar(e));
            space |= e == u's';
            nonSpace |= e == u'S';
            digit |= e == u'd';
            nonDigit |= e == u'D';
            word |= e == u'w';
            nonWord |= e == u'W';
            i += 2;
            continue;
        }
        if (c == u'[')
            return QStringLiteral("字符组 [...] 内的字面「[」请转义为「\\[」，以确保后台引擎一致");
        // Doubled "&", "-" or "~" is a set operator in some engines and plain characters in
        // others.
        if ((c == u'&' || c == u'-' || c == u'~') && has(i + 1) && at(i + 1) == c) {
            return QStringLiteral("字符组 [...] 内不支持集合操作符「%1%1」，请使用「\\%1」转义以确保双端一致")
                .arg(QChar(c));
        }
        ++i;
    }
    pos = i + 1;
    recordBranchStart(QStringLiteral("*"));
    // The token is the class as written, so [0-9]+[0-9]+ is the same repeat twice, while [0-9]+\d+
    // only counts as two overlapping neighbours.
    atomToken = QStringLiteral("cls:") + p.mid(start, pos - start);
    // A class that joins an escape with its opposite, such as [\s\S], matches any character and is
    // counted like the dot.
    wide = negated || (space && nonSpace) || (digit && nonDigit) || (word && nonWord);
    if (!wide)
        wildcardRun = false;
    pending = true;
    pendingIsGroup = false;
    return std::nullopt;
}

std::optional<QString> RegexInspector::openGroup()
{
    beginElement();
    bool lookbehind = false;
    if (at(pos + 1) == u'?' && has(pos + 1)) {
        if (!has(pos + 2))
            return QStringLiteral("括号分组「(?」语法不完整");
        const char16_t c = at(pos + 2);
        // The lookbehind test must come before the one for named groups, since both begin with
        // "(?<".
        if (c == u'<' && (at(pos + 3) == u'=' || at(pos + 3) == u'!') && has(pos + 3)) {
            lookbehind = true;
            pos += 4;
        } else if (c == u':' || c == u'=' || c == u'!') {
            pos += 3;
        } else if (c == u'<') {
            const qsizetype close = p.indexOf(u'>', pos + 3);
            if (close < 0)
                return QStringLiteral("命名捕获组「(?<...>」缺少右尖括号");
            const QString name = p.mid(pos + 3, close - pos - 3);
            bool valid = !name.isEmpty() && isAsciiLetter(name[0].unicode());
            for (QChar ch : name)
                valid = valid && (isAsciiLetter(ch.unicode()) || isAsciiDigit(ch.unicode()));
            if (!valid)
                return QStringLiteral("命名捕获组名称「%1」仅支持英文字母开头与字母数字（不可含下划线或中文）")
                    .arg(name);
            ++captureCount;
            pos = close + 1;
        } else {
            return QStringLiteral("不支持内联分组修饰符「(?%1」，请移除修饰符").arg(QChar(c));
        }
    } else {
        ++captureCount;
        pos += 1;
    }
    // Recorded before the new frame is pushed, so the group counts as the start of a branch in the
    // group around it and not as the start of its own first branch.
    recordBranchStart(QStringLiteral("*"));
    RegexGroupFrame frame;
    // Groups nested in a lookbehind inherit the flag, so a variable quantifier is refused there at
    // any depth.
    frame.inLookbehind = lookbehind || (!frames.isEmpty() && frames.back().inLookbehind);
    frames.push_back(frame);
    pending = false;
    pendingIsGroup = false;
    return std::nullopt;
}

std::optional<QString> RegexInspector::closeGroup()
{
    if (frames.isEmpty())
        return QStringLiteral("正则表达式存在多余的右括号「)」");
    RegexGroupFrame frame = frames.takeLast();
    // The last branch is empty, as in (a|). Such a group can match nothing, so repeating it is
    // treated like a nested variable repeat.
    if (frame.branchCount > 1 && frame.awaitingBranchStart) {
        frame.hasVariableRepeat = true;
        frame.hasOverlappingBranches = true;
    }
    // Passing the marks outwards is what catches ((a+)b)*: the inner a+ marks the inner group,
    // then the outer one, and the star finds the mark.
    if (!frames.isEmpty()) {
        frames.back().hasVariableRepeat |= frame.hasVariableRepeat;
        frames.back().hasOverlappingBranches |= frame.hasOverlappingBranches;
    }
    // True when the group ends in an atom without a quantifier, directly or through a nested
    // group. After (\d+a) the run ends, after (\d+) it goes on, so (\d+)(\d+) is refused like
    // \d+\d+.
    delimiterEnd = pending && (pendingIsGroup ? delimiterEnd : true);
    pending = true;
    pendingIsGroup = true;
    lastClosedVariable = frame.hasVariableRepeat;
    lastClosedOverlapping = frame.hasOverlappingBranches;
    atomToken = QStringLiteral("grp");
    wide = false;
    ++pos;
    return std::nullopt;
}

void RegexInspector::alternation()
{
    // Only branches inside a group are tracked, because nothing can repeat the pattern as a whole.
    if (!frames.isEmpty()) {
        RegexGroupFrame& f = frames.back();
        if (f.awaitingBranchStart) {
            f.hasVariableRepeat = true;
            f.hasOverlappingBranches = true;
        }
        ++f.branchCount;
        f.awaitingBranchStart = true;
    }
    // What stands left and right of "|" is never matched in sequence, so no run may cross it. The
    // count of wildcards is kept, as its limit holds for the whole pattern.
    clearRun();
    pending = false;
    pendingIsGroup = false;
    delimiterEnd = false;
    wildcardRun = false;
    wide = false;
    ++pos;
}

std::optional<QString> RegexInspector::quantifier()
{
    const char16_t c = at(pos);
    QString text;
    qint64 min = 0;
    std::optional<qint64> max; // none: unbounded
    bool tooLarge = false;
    if (c == u'{') {
        // ^\{(\d+)(?:,(\d*))?\}
        qsizetype i = pos + 1;
        const qsizetype mStart = i;
        while (isAsciiDigit(at(i)) && has(i))
            ++i;
        const QString mText = p.mid(mStart, i - mStart);
        bool comma = false;
        QString nText;
        bool ok = !mText.isEmpty();
        if (ok && at(i) == u',' && has(i)) {
            comma = true;
            const qsizetype nStart = ++i;
            while (isAsciiDigit(at(i)) && has(i))
                ++i;
            nText = p.mid(nStart, i - nStart);
        }
        ok = ok && has(i) && at(i) == u'}';
        if (!ok)
            return QStringLiteral("未转义的字面「{」请写为「\\{」，或使用合法量词 {m,n}");
        text = p.mid(pos, i + 1 - pos);
        pos = i + 1;
        bool readM = false;
        min = mText.toLongLong(&readM);
        // More than 12 digits is refused whatever the value; an upper bound that is too long
        // becomes the largest integer and so fails the same limit of 200.
        tooLarge = !readM || mText.size() > 12;
        if (!comma)
            max = min;
        else if (!nText.isEmpty()) {
            bool readN = false;
            const qint64 n = nText.toLongLong(&readN);
            max = readN && nText.size() <= 12 ? n : std::numeric_limits<qint64>::max();
        }
        if (!pending)
            return QStringLiteral("量词「%1」前缺少可重复匹配的表达式").arg(text);
        if (tooLarge || min > 200)
            return QStringLiteral("量词重复上限不能超过 200");
        if (comma && !nText.isEmpty()) {
            if (*max > 200)
                return QStringLiteral("量词重复上限不能超过 200");
            if (*max < min)
                return QStringLiteral("量词区间「%1」下界不能大于上界").arg(text);
        }
    } else {
        text = QString(QChar(c));
        ++pos;
        if (!pending)
            return QStringLiteral("量词「%1」前缺少可重复匹配的表达式").arg(text);
        min = c == u'+' ? 1 : 0;
        if (c == u'?')
            max = 1;
    }

    // {3} repeats but is not variable, ? is variable but does not repeat, {2,5} is both, and *, +
    // and {2,} are also unbounded.
    const bool repeats = !max || *max > 1;
    const bool variable = !max || *max != min;
    const bool unbounded = !max;

    // A "?" here only makes the quantifier lazy. It is consumed, and the checks below treat lazy
    // and greedy forms alike.
    if (has(pos) && at(pos) == u'?') {
        ++pos;
    } else if (has(pos) && (at(pos) == u'+' || at(pos) == u'*')) {
        return QStringLiteral("不支持占有量词或连续量词「%1%2」").arg(text, QChar(at(pos)));
    }
    if (variable && !frames.isEmpty() && frames.back().inLookbehind)
        return QStringLiteral("后行断言 (?<=...) 内不支持可变长度量词，请改用普通分组");
    // The lastClosed marks belong to the pending group only when pendingIsGroup is set. (a+){3}
    // and (a?)+ are refused, while (a+)? passes because it does not repeat.
    if (pendingIsGroup && repeats) {
        if (lastClosedVariable)
            return QStringLiteral("正则表达式包含嵌套可变长重复量词（存在灾难性回溯风险），请移除外层或内层量词");
        if (lastClosedOverlapping)
            return QStringLiteral("分支括号组外带重复量词存在重叠回溯风险，请精简分支结构");
    }
    if (variable && !frames.isEmpty())
        frames.back().hasVariableRepeat = true;

    if (unbounded) {
        if (!runToken.isEmpty() && runToken == atomToken)
            return QStringLiteral("正则表达式包含连续重复的无界量词（如 \\d+\\d+），请合并为单个量词");
        if (!runToken.isEmpty() && !areDisjointSpacePair(runToken, atomToken)) {
            // The fourth neighbour is refused: \d+\w+\d+\w+ counts 1, 2, 3, 4. In \d+\s+\d+ each
            // step is disjoint from the last, so the count restarts at 1.
            if (++runLength > 3)
                return QStringLiteral("正则表达式包含过多紧邻重叠的无界量词，请补充定界符或改用 {m,n} 限定长度");
        } else {
            runLength = 1;
        }
        runToken = atomToken;
    } else {
        clearRun();
    }

    if (wide) {
        if (unbounded) {
            // The token test above catches .*.* already; this one catches different wildcards in a
            // row, as in .*\S*, and those parted only by white space, as in .* .* with a space
            // between.
            if (wildcardRun)
                return QStringLiteral("正则表达式包含连续无界通配符（如 .*.*），请合并为单个通配符");
            if (++wildcardCount > 4)
                return QStringLiteral("单条正则表达式最多包含 4 处无界通配符（.* / .+），请使用更精确的字符范围");
            wildcardRun = true;
        } else {
            wildcardRun = false;
        }
    }

    // The atom is used up, so a second quantifier such as the {3} in a{2}{3} finds nothing to
    // repeat and is refused.
    pending = false;
    pendingIsGroup = false;
    delimiterEnd = false;
    wide = false;
    return std::nullopt;
}

std::optional<QString> RegexInspector::run()
{
    if (p.isEmpty())
        return QStringLiteral("请输入正则表达式");
    if (p.size() > 500)
        return QStringLiteral("正则表达式长度不能超过 500 个字符");
    // Each case either moves the position forward or returns a problem, so the loop ends. The
    // first problem found is the one reported.
    while (pos < p.size()) {
        const char16_t c = at(pos);
        std::optional<QString> problem;
        switch (c) {
        case u'\\': problem = escape(); break;
        case u'[': problem = bracket(); break;
        case u'(': problem = openGroup(); break;
        case u')': problem = closeGroup(); break;
        case u'|': alternation(); break;
        case u'*':
        case u'+':
        case u'?':
        case u'{': problem = quantifier(); break;
        case u'}': return QStringLiteral("未转义的字面「}」请写为「\\}」以确保后台引擎一致");
        case u'^':
        case u'$':
            anchor();
            ++pos;
            break;
        case u'.':
            beginElement();
            recordBranchStart(QStringLiteral("*"));
            atomToken = QStringLiteral(".");
            wide = true;
            pending = true;
            pendingIsGroup = false;
            ++pos;
            break;
        default:
            characterAtom(c);
            ++pos;
            break;
        }
        if (problem)
            return problem;
    }
    // Unclosed groups show only at the end, when frames are left over.
    if (!frames.isEmpty())
        return QStringLiteral("正则表达式存在未闭合左括号「(」");
    // Plain and named groups both count; (?:...) and lookarounds do not.
    if (captureCount == 0)
        return QStringLiteral("正则表达式至少需要包含一个金额捕获组，如 (?<amount>\\d+\\.\\d{2})");
    return std::nullopt;
}

} // namespace

// A new inspector for each call keeps calls independent, and the caller's pattern outlives it.
std::optional<QString> inspectCustomRegexSafetyAndDialect(const QString& pattern)
{
    return RegexInspector(pattern).run();
}

} // namespace zm::auto_bill
