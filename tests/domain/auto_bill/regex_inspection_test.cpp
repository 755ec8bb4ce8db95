/*
 * Runs the checker for user-written regular expressions over a table of patterns and compares the
 * one message it returns, or the lack of one for an accepted pattern. Rows are grouped by subject,
 * from repeated groups and unbounded runs to brackets and escapes. Many refused patterns sit
 * beside a close one that passes, to mark where the rule ends. A second test pins the length
 * limits, which are checked ahead of the rest.
 */
#include "domain/auto_bill/regex_inspection.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::auto_bill;

namespace {

const char* const kNested = "正则表达式包含嵌套可变长重复量词（存在灾难性回溯风险），请移除外层或内层量词";
const char* const kOverlap = "分支括号组外带重复量词存在重叠回溯风险，请精简分支结构";
const char* const kConsecutive = "正则表达式包含连续重复的无界量词（如 \\d+\\d+），请合并为单个量词";
const char* const kTooMany = "正则表达式包含过多紧邻重叠的无界量词，请补充定界符或改用 {m,n} 限定长度";
const char* const kWildcards = "正则表达式包含连续无界通配符（如 .*.*），请合并为单个通配符";
const char* const kFourWildcards = "单条正则表达式最多包含 4 处无界通配符（.* / .+），请使用更精确的字符范围";
const char* const kEmptyBracket = "字符组 [...] 不能为空，且字面「]」请转义为「\\]」以确保双端一致";
// The escaped letter fills %1 through arg(), so the rows for \v and \p share this one template.
const char* const kLetterEscape = "不支持跨引擎行为不一致的字母转义「\\%1」";

// The prefix decides which rule a row reaches. A pattern with no other fault is refused for
// lacking a capture group, so most rows run behind "(a)". Rows such as "{2}" and "+" must stand
// alone, since behind the group they would have something to repeat.
struct InspectionCase {
    const char* pattern;
    bool alone; // false: the group (a) comes first
    QString message; // empty: accepted
};

QString m(const char* s) { return QString::fromUtf8(s); }

} // namespace

TEST(RegexInspectionTest, RefusesWhatIsUnsafeOrReadsDifferentlyWithTheFirstMessage)
{
    // Several rows depend on the order of the checks: ".*.*" is also a pair of wildcards but
    // reports the run. In ".* .*" the blank separates the runs but not the wildcards, hence the
    // other message. Three different adjacent runs pass, as in "\w*[a-z]*\d*", and a fourth brings
    // the too-many message. The twenty-digit bound exceeds 64 bits and must still be reported as
    // above 200.
    const InspectionCase cases[] = {
        {"(?<amount>\\d+\\.\\d{2})", true, {}},
        {"\\d+\\.\\d{2}", true, m("正则表达式至少需要包含一个金额捕获组，如 (?<amount>\\d+\\.\\d{2})")},
        {"支出(?<amount>\\d+(?:\\.\\d+)?)元", true, {}},
        // Repeated groups.
        {"(\\d+)+", false, m(kNested)},
        {"(\\d?)*", false, m(kNested)},
        {"(a|)+", false, m(kNested)},
        {"(|a)+", false, m(kNested)},
        {"(\\d{3},)+", false, {}},
        {"(a|b)+", false, {}},
        {"(a|ab)+", false, m(kOverlap)},
        {"(\\d|x)*", false, m(kOverlap)},
        {"(a|(b|bc))+", false, m(kOverlap)},
        {"(?:a|b)?", false, {}},
        // Unbounded runs.
        {"\\d+\\d+", false, m(kConsecutive)},
        {"(\\d+)\\d+", false, m(kConsecutive)},
        {"(b)+(c)+", false, m(kConsecutive)},
        {".*.*", false, m(kConsecutive)},
        {"\\d+x\\d+", false, {}},
        {"\\d+\\s*\\d+", false, {}},
        {"(b)+c(d)+", false, {}},
        {"\\w*[a-z]*\\d*", false, {}},
        {"\\w*[a-z]*\\d*[0-9]*", false, m(kTooMany)},
        {"\\d+|\\d+", false, {}},
        // Wildcards.
        {".* .*", false, m(kWildcards)},
        {".*\\s.*", false, m(kWildcards)},
        // An anchor separates neither the runs nor the wildcards.
        {".*^.*", false, m(kConsecutive)},
        {".*^ .*", false, m(kWildcards)},
        {".*b.*", false, {}},
        {"[^x]*b.*c.*d.*", false, {}},
        {".*b.*c.*d.*e.*", false, m(kFourWildcards)},
        // Quantifiers.
        {"a*+", false, m("不支持占有量词或连续量词「*+」")},
        {"a{2}*", false, m("不支持占有量词或连续量词「{2}*」")},
        {"a*?", false, {}},
        {"a{2,3}?", false, {}},
        {"{2}", true, m("量词「{2}」前缺少可重复匹配的表达式")},
        {"+", true, m("量词「+」前缺少可重复匹配的表达式")},
        {"a{201}", false, m("量词重复上限不能超过 200")},
        {"a{1,201}", false, m("量词重复上限不能超过 200")},
        {"a{99999999999999999999}", false, m("量词重复上限不能超过 200")},
        {"a{200}", false, {}},
        {"a{5,2}", false, m("量词区间「{5,2}」下界不能大于上界")},
        {"a{,3}", false, m("未转义的字面「{」请写为「\\{」，或使用合法量词 {m,n}")},
        {"a}", false, m("未转义的字面「}」请写为「\\}」以确保后台引擎一致")},
        // Groups.
        {"(?<=b+)", false, m("后行断言 (?<=...) 内不支持可变长度量词，请改用普通分组")},
        {"(?<=(?:b)?)", false, m("后行断言 (?<=...) 内不支持可变长度量词，请改用普通分组")},
        {"(?<=bc)", false, {}},
        {"(?<!b{2})", false, {}},
        {"(?i)abc", false, m("不支持内联分组修饰符「(?i」，请移除修饰符")},
        {"(?P<x>)", false, m("不支持内联分组修饰符「(?P」，请移除修饰符")},
        {"(?", false, m("括号分组「(?」语法不完整")},
        {"(?<amt_1>\\d+)", false, m("命名捕获组名称「amt_1」仅支持英文字母开头与字母数字（不可含下划线或中文）")},
        {"(?<1a>\\d+)", false, m("命名捕获组名称「1a」仅支持英文字母开头与字母数字（不可含下划线或中文）")},
        {"(?<amount", false, m("命名捕获组「(?<...>」缺少右尖括号")},
        {"((b)", false, m("正则表达式存在未闭合左括号「(」")},
        {"b)", false, m("正则表达式存在多余的右括号「)」")},
        // Brackets.
        {"[]", false, m(kEmptyBracket)},
        {"[]]", false, m(kEmptyBracket)},
        {"[^]", false, m(kEmptyBracket)},
        {"[a", false, m("正则表达式存在未闭合字符组「[」")},
        {"[a[b]", false, m("字符组 [...] 内的字面「[」请转义为「\\[」，以确保后台引擎一致")},
        {"[a&&b]", false, m("字符组 [...] 内不支持集合操作符「&&」，请使用「\\&」转义以确保双端一致")},
        {"[a--b]", false, m("字符组 [...] 内不支持集合操作符「--」，请使用「\\-」转义以确保双端一致")},
        {"[\\b]", false, m("字符组 [...] 内不支持转义符「\\b」以确保双端一致")},
        {"[\\1]", false, m("字符组 [...] 内不支持转义符「\\1」以确保双端一致")},
        {"[\\x4]", false, m("字符组 [...] 内「\\x」后须紧跟 2 位十六进制数字")},
        {"[\\u12]", false, m("字符组 [...] 内「\\u」后须紧跟 4 位十六进制数字")},
        {"[a\\", false, m("字符组 [...] 内存在未闭合转义符")},
        {"[\\]\\x41\\u00a5\\d.-]+", false, {}},
        // Escapes.
        {"\\1", false, m("不支持反向引用或八进制转义（\\1），以防止回溯卡死与双端分歧")},
        {"\\k<amount>", false, m("不支持命名反向引用（\\k<...>），以防止灾难性回溯卡死")},
        {"\\Z", false, m("不支持跨引擎语义不一致的转义锚点「\\Z」，请改用 ^ 或 $")},
        {"\\v", false, m(kLetterEscape).arg(QChar(u'v'))},
        {"\\p", false, m(kLetterEscape).arg(QChar(u'p'))},
        {"\\x4", false, m("十六进制转义「\\x」后须紧跟 2 位十六进制数字（如 \\x20）")},
        {"\\u12", false, m("Unicode 转义「\\u」后须紧跟 4 位十六进制数字（如 \\u00A5）")},
        {"\\", false, m("正则表达式末尾存在未闭合转义符「\\」")},
        {"\\bx\\B\\x20\\u00A5\\.", false, {}},
        // White space written by code separates nothing.
        {".*\\x20.*", false, m(kWildcards)},
    };
    for (const InspectionCase& c : cases) {
        const QString pattern = (c.alone ? QString() : QStringLiteral("(a)")) + QString::fromUtf8(c.pattern);
        const auto got = inspectCustomRegexSafetyAndDialect(pattern);
        // An accepted pattern gives no value, which becomes an empty string here and equals the
        // row's empty message. A refusal with an empty text would therefore look like acceptance.
        EXPECT_EQ(got.value_or(QString()).toStdString(), c.message.toStdString()) << pattern.toStdString();
    }
}

TEST(RegexInspectionTest, LengthIsCheckedBeforeAnythingElse)
{
    // The empty pattern gets its own prompt, not the message about a missing capture group.
    EXPECT_EQ(inspectCustomRegexSafetyAndDialect(QString()), QStringLiteral("请输入正则表达式"));
    // The group takes 14 characters and 486 letters fill it up to 500, the longest accepted
    // length. One more letter gives 501 and the length message, although the pattern is otherwise
    // well formed.
    const QString fine = QStringLiteral("(?<amount>\\d+)") + QString(486, u'x');
    ASSERT_EQ(fine.size(), 500);
    EXPECT_EQ(inspectCustomRegexSafetyAndDialect(fine), std::nullopt);
    EXPECT_EQ(inspectCustomRegexSafetyAndDialect(fine + u'x'), QStringLiteral("正则表达式长度不能超过 500 个字符"));
}
