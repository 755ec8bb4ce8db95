/*
 * Checks user-written regex rules from their JSON form to the result of a run on a sample text.
 * Most tests build a rule with customRule, which reads and validates it, and pass it to runSample,
 * which supplies a fixed clock and no blocked words. Others call the list reader, the field
 * parsers, the source filter or the package check directly. Refusals are compared by their exact
 * user-facing message, so a change of wording breaks them. The compile cache is the state shared
 * between tests, which is why its counter is only compared as a difference.
 */
#include "domain/auto_bill/custom_regex_rules.h"

#include "core/failure.h"
#include "sample_text.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::auto_bill;

namespace {

// A fixed "now" in local time. The expected times are built in local time as well, so the results
// do not depend on the time zone of the machine.
const qint64 kRuleNow = QDateTime(QDate(2026, 3, 15), QTime(10, 0), Qt::LocalTime).toMSecsSinceEpoch();

QString crText(const char* s) { return QString::fromUtf8(s); }

// The name gets a fixed prefix and so is never blank, which matters because strict reading refuses
// a rule without a name. For "id49" it is 规则id49.
Json ruleJson(const char* id, const char* pattern)
{
    Json j = Json::object();
    if (id)
        j["id"] = id;
    j["name"] = std::string("规则") + (id ? id : "");
    j["pattern"] = pattern;
    return j;
}

// Entries in extra overwrite the base fields before the rule is read. Validation throws on a bad
// rule, so a mistake in a test's pattern surfaces here and not as a puzzling "no match" later.
CustomRegexExtractRule customRule(const char* pattern, Json extra = Json::object())
{
    Json j = ruleJson("r", pattern);
    for (auto it = extra.begin(); it != extra.end(); ++it)
        j[it.key()] = it.value();
    return validateCustomRegexExtractRule(CustomRegexExtractRule::fromJson(j));
}

// The empty braces are the list of blocked words. The relaxed default keeps the strict capture
// gates out of tests that are about the rule itself.
CustomRegexTestResult runSample(const CustomRegexExtractRule& r, const QString& sample,
                                const std::optional<QString>& package = std::nullopt,
                                AutoBillCaptureStrictness strictness = AutoBillCaptureStrictness::relaxed)
{
    return testCustomRegexRule(r, sample, {}, package, strictness, kRuleNow);
}

// Returns an empty string when nothing was thrown, so comparing with "" asserts acceptance.
// Exceptions other than Failure pass through and fail the test.
std::string crFailure(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Failure& e) {
        return e.message().toStdString();
    }
    return {};
}

} // namespace

TEST(CustomRegexRulesTest, ListsKeepFiftyRulesAndTheFirstOfEachId)
{
    Json items = Json::array();
    for (int i = 0; i < 60; ++i)
        items.push_back(ruleJson(("id" + std::to_string(i)).c_str(), "(\\d+)元"));
    // The limit keeps rules from the front: of id0 to id59, id0 to id49 remain.
    const auto kept = normalizeCustomRegexExtractRules(items);
    ASSERT_EQ(kept.size(), 50);
    EXPECT_EQ(kept.back().id, crText("id49"));

    Json twice = Json::array({ruleJson("same", "(\\d+)元"), ruleJson("same", "(\\d+)块"), 7});
    for (bool strict : {false, true}) {
        // The 7 is not an object: lenient reading drops it, strict reading throws on it. It is
        // therefore removed before the strict pass, which relies on the lenient pass coming first
        // in the loop.
        if (strict)
            twice.erase(2);
        const auto rules = normalizeCustomRegexExtractRules(twice, strict);
        ASSERT_EQ(rules.size(), 1);
        EXPECT_EQ(rules[0].pattern, crText("(\\d+)元"));
    }
    EXPECT_EQ(crFailure([] { normalizeCustomRegexExtractRules(Json::array({7}), true); }), "自定义正则规则格式无效");
    // Broken items are dropped when reading the settings.
    const auto read = parseCustomRegexRulesFromSettingsJson(crText(
        R"j({"customRegexRules": [null, 3, {"id":"x","name":"n","pattern":"\\d+"}, {"id":"y","name":"n","pattern":"(\\d+)"}]})j"));
    // Only y survives of four items. The first two are not objects, and x differs from y, apart
    // from its id, only in having no capture group to take an amount from.
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0].id, crText("y"));
    // Unusable settings give an empty list and no exception, whether the text is empty, not JSON,
    // an array, or has an object where the rules should be.
    for (const char* text : {"", "not json", "[1]", R"({"customRegexRules": {}})"})
        EXPECT_TRUE(parseCustomRegexRulesFromSettingsJson(crText(text)).isEmpty()) << text;
}

TEST(CustomRegexRulesTest, MissingIdsAndNamesAreGeneratedOnlyWhenReading)
{
    // Two identical items without an id both survive, because the generated ids differ and so do
    // not count as duplicates. Strict reading fills in no name and refuses the first item instead.
    Json bare = Json::object();
    bare["pattern"] = "(\\d+)元";
    const Json items = Json::array({bare, bare});
    const auto rules = normalizeCustomRegexExtractRules(items);
    ASSERT_EQ(rules.size(), 2);
    EXPECT_EQ(rules[0].id, crText("regex_1"));
    EXPECT_EQ(rules[1].id, crText("regex_2"));
    EXPECT_EQ(rules[0].name, crText("自定义规则 1"));
    EXPECT_EQ(rules[1].name, crText("自定义规则 2"));
    EXPECT_EQ(crFailure([&] { normalizeCustomRegexExtractRules(items, true); }), "规则名称须为 1–60 字");
}

TEST(CustomRegexRulesTest, FieldsReadInTheirNormalForm)
{
    // Reads without validating, so the tests see what fromJson alone makes of odd values.
    auto read = [](const char* json) { return CustomRegexExtractRule::fromJson(Json::parse(json)); };
    // Only false and 0 switch a rule off. The string "false" and null both leave it enabled.
    EXPECT_TRUE(read(R"({"enabled": "false"})").enabled);
    EXPECT_FALSE(read(R"({"enabled": 0})").enabled);
    EXPECT_FALSE(read(R"({"enabled": false})").enabled);
    EXPECT_TRUE(read(R"({"enabled": null})").enabled);
    // The type is trimmed and lower-cased, and an unknown one becomes auto. The currency is
    // upper-cased, and one that is not a three-letter code falls back to CNY.
    EXPECT_EQ(read(R"({"fixedRecordType": " EXPENSE "})").fixedRecordType, crText("expense"));
    EXPECT_EQ(read(R"({"fixedRecordType": "refund"})").fixedRecordType, crText("auto"));
    EXPECT_EQ(read(R"({"defaultCurrency": "usd"})").defaultCurrency, crText("USD"));
    EXPECT_EQ(read(R"({"defaultCurrency": "US"})").defaultCurrency, crText("CNY"));
    // An out-of-range group number is dropped, not clamped, so the rule behaves as if none had
    // been set. A number written as text is accepted.
    EXPECT_EQ(read(R"({"amountGroup": 100})").amountGroup, std::nullopt);
    EXPECT_EQ(read(R"({"amountGroup": -1})").amountGroup, std::nullopt);
    EXPECT_EQ(read(R"({"amountGroup": "2"})").amountGroup, 2);
    EXPECT_EQ(read(R"({"id": 12, "name": " 名 "})").id, crText("12"));

    // The blank source filter is missing from the output below and unset groups are left out,
    // while defaults such as enabled and CNY are written. The comparison is on text, so the order
    // of the keys counts too.
    const auto r = read(R"j({"id":"a","name":"n","pattern":"(\\d+)","sourceFilter":"  ","timeGroup":3})j");
    EXPECT_EQ(
        jsontext::dump(r.toJson()),
        crText(
            R"j({"id":"a","name":"n","enabled":true,"pattern":"(\\d+)","fixedRecordType":"auto","defaultCurrency":"CNY","timeGroup":3})j"));
    EXPECT_EQ(CustomRegexExtractRule::fromJson(r.toJson()), r);
    auto other = r;
    other.currencyGroup = 1;
    EXPECT_NE(other, r);
    // Unequal values may share a hash in general. This check shows that currencyGroup takes part
    // in it.
    EXPECT_NE(qHash(other), qHash(r));
}

TEST(CustomRegexRulesTest, ValidationRefusesWithTheFirstProblem)
{
    auto problem = [](Json j) {
        return crFailure([&] { validateCustomRegexExtractRule(CustomRegexExtractRule::fromJson(j)); });
    };
    Json ok = ruleJson("a", "(\\d+)元");
    // The base rule must pass first. Each case below then breaks one field of it, so the message
    // can only come from that field.
    EXPECT_EQ(problem(ok), "");
    Json j = ok;
    j["id"] = std::string(81, 'x');
    EXPECT_EQ(problem(j), "正则规则标识无效");
    j = ok;
    j["pattern"] = "";
    EXPECT_EQ(problem(j), "请输入正则表达式");
    // \d* also matches zero digits, so the pattern would match an empty text.
    j["pattern"] = "(\\d*)";
    EXPECT_EQ(problem(j), "正则表达式不能匹配空文本（请避免单独使用 .* 或 \\d*）");
    j["pattern"] = "(?<amount>\\d+)(?<amount>x)";
    // Only the start of the message is compared, because the regex engine's own description
    // follows it. rfind with position 0 tests for a prefix.
    EXPECT_EQ(problem(j).rfind("正则表达式语法无效：", 0), 0u) << problem(j);
    j = ok;
    j["sourceFilter"] = std::string(121, 'x');
    EXPECT_EQ(problem(j), "来源应用过滤条件过长（最多 120 字）");
}

TEST(CustomRegexRulesTest, GroupsGiveTheAmountByNameNumberOrFirstGroup)
{
    EXPECT_EQ(runSample(customRule("消费(\\d+\\.\\d{2})"), crText("消费12.50元")).parsed->amount.decimal(),
              crText("12.50"));
    // A group named amount wins over amountGroup: going by number 1 the amount would be 3, the
    // count before 笔. The next rule has no such name, so its number 2 decides, and without either
    // the first group is used.
    const auto named = customRule("(\\d+)笔(?<amount>\\d+\\.\\d{2})", Json{{"amountGroup", 1}});
    EXPECT_EQ(runSample(named, crText("3笔45.60")).parsed->amount.decimal(), crText("45.60"));
    const auto numbered = customRule("(\\d+)笔(\\d+\\.\\d{2})", Json{{"amountGroup", 2}});
    EXPECT_EQ(runSample(numbered, crText("3笔45.60")).parsed->amount.decimal(), crText("45.60"));
}

TEST(CustomRegexRulesTest, CapturedAmountsCurrenciesAndTimes)
{
    // \S+ captures ¥1,234.50 whole, so removing the currency sign and the comma is left to the
    // money parser.
    const auto amountRule = customRule("金额(?<amount>\\S+)");
    EXPECT_EQ(runSample(amountRule, crText("金额¥1,234.50")).parsed->amount.decimal(), crText("1234.50"));
    const auto minus = parseCustomCapturedMoney(crText("-¥8"));
    ASSERT_TRUE(minus);
    EXPECT_TRUE(minus->minusSeen);
    EXPECT_FALSE(minus->plusSeen);
    // The pattern does match here, but zero is not a positive amount. The message differs from
    // that of a plain miss.
    EXPECT_EQ(runSample(amountRule, crText("金额0.00")).message, crText("正则已命中文本，但未提取到有效正数金额"));

    // Signs and currency names are mapped, and three letters are taken as a code. Anything else,
    // even 元, gives the fallback in upper case, here EUR.
    const struct {
        const char* capture;
        const char* currency;
    } currencies[] = {{"$", "USD"}, {"美元", "USD"}, {"xyz", "XYZ"}, {"元", "EUR"}, {"ABCD", "EUR"}};
    for (const auto& c : currencies)
        EXPECT_EQ(normalizeCapturedCurrency(crText(c.capture), crText("eur")), crText(c.currency)) << c.capture;
    const auto withCurrency = customRule("(?<currency>\\S+) (?<amount>\\d+)", Json{{"defaultCurrency", "JPY"}});
    EXPECT_EQ(runSample(withCurrency, crText("美元 12")).currency, crText("USD"));
    EXPECT_EQ(runSample(customRule("付(?<amount>\\d+)", Json{{"defaultCurrency", "JPY"}}), crText("付12")).currency,
              crText("JPY"));

    auto local = [](int y, int mo, int d, int h, int mi, int s) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime).toMSecsSinceEpoch();
    };
    EXPECT_EQ(extractCustomTimeMs(crText("202401021530"), kRuleNow), local(2024, 1, 2, 15, 30, 0));
    EXPECT_EQ(extractCustomTimeMs(crText("20240102153045"), kRuleNow), local(2024, 1, 2, 15, 30, 45));
    // Minute 75 is not refused but carried over: 15:00 plus 75 minutes is 16:15.
    EXPECT_EQ(extractCustomTimeMs(crText("202401021575"), kRuleNow), local(2024, 1, 2, 16, 15, 0));
    // A clock time alone falls on the day of kRuleNow. An impossible hour, or text with no time in
    // it, gives kRuleNow itself.
    EXPECT_EQ(extractCustomTimeMs(crText(" 9:05 "), kRuleNow), local(2026, 3, 15, 9, 5, 0));
    EXPECT_EQ(extractCustomTimeMs(crText("25:00"), kRuleNow), kRuleNow);
    EXPECT_EQ(extractCustomTimeMs(crText("明天"), kRuleNow), kRuleNow);
    // A captured date without a clock time is that day at 12:00.
    EXPECT_EQ(extractCustomTimeMs(crText("3月12日"), kRuleNow), local(2026, 3, 12, 12, 0, 0));
    EXPECT_EQ(extractCustomTimeMs(crText("2025-12-28"), kRuleNow), local(2025, 12, 28, 12, 0, 0));
    const auto timed = customRule("(?<amount>\\d+)元 (?<time>\\S+)");
    EXPECT_EQ(runSample(timed, crText("12元 9:05")).parsed->timeMs, local(2026, 3, 15, 9, 5, 0));
    EXPECT_EQ(runSample(timed, crText("12元 3月12日")).parsed->timeMs, local(2026, 3, 12, 12, 0, 0));
}

TEST(CustomRegexRulesTest, MerchantsAreCutAndLongSamplesTruncated)
{
    // A merchant of 50 characters is cut to its first 40, and the rule still matches.
    const auto r = customRule("商户(?<merchant>\\S+) (?<amount>\\d+)");
    const QString merchant(50, u'店');
    EXPECT_EQ(runSample(r, crText("商户") + merchant + crText(" 12")).parsed->merchant, QString(40, u'店'));

    // 3,000 characters: the amount after the 2,000th is not seen.
    const auto tail = customRule("尾(?<amount>\\d+)");
    const QString filler(2100, u'字');
    EXPECT_EQ(runSample(tail, filler + crText("尾12")).message, crText("未匹配样本文本"));
    EXPECT_TRUE(runSample(tail, crText("尾12") + filler).matched);
    EXPECT_EQ(truncateForCustomRegex(QString(3000, u'字')).size(), 2000);
    // Code points, not units: 2,000 emoji stay whole.
    const QString emoji = QString::fromUtf8("😀").repeated(2000);
    EXPECT_EQ(truncateForCustomRegex(emoji), emoji);
    // The same function turns full-width digits into ASCII. \d in ECMAScript takes only 0 to 9, so
    // without this step 付１２ would not match.
    EXPECT_EQ(truncateForCustomRegex(crText("１２３")), crText("123"));
    EXPECT_EQ(runSample(customRule("付(?<amount>\\d+)"), crText("付１２")).parsed->amount.decimal(), crText("12.00"));
}

TEST(CustomRegexRulesTest, SourceFiltersMatchPackagesNamesAndSenders)
{
    EXPECT_TRUE(
        matchesCustomRegexSourceFilter(crText("招商银行"), crText("招商银行"), crText("您的账户"), crText("cmb.pb")));
    // A filter may list several names separated by commas, and one hit is enough. The package
    // cmb.pb is matched here by its app name although the source is only 自动识别.
    EXPECT_TRUE(
        matchesCustomRegexSourceFilter(crText("x, 招商银行"), crText("自动识别"), std::nullopt, crText("cmb.pb")));
    EXPECT_TRUE(matchesCustomRegexSourceFilter(crText("CMB.PB"), crText("自动识别"), std::nullopt, crText("cmb.pb")));
    // The package is unlisted in both this case and the next. A first line beginning with 微信 does
    // not satisfy the filter 微信, while one beginning with 某银行 does satisfy 某银行.
    EXPECT_FALSE(matchesCustomRegexSourceFilter(crText("微信"), crText("自动识别"), crText("微信支付凭证"),
                                                crText("com.unknown")));
    EXPECT_TRUE(matchesCustomRegexSourceFilter(crText("某银行"), crText("自动识别"), crText("某银行通知"),
                                               crText("com.unknown")));
    // A known app's first line is not a sender.
    EXPECT_FALSE(matchesCustomRegexSourceFilter(crText("某银行"), crText("短信"), crText("某银行通知"),
                                                crText("com.android.mms")));
    EXPECT_TRUE(matchesCustomRegexSourceFilter(crText(" "), crText("x"), std::nullopt, std::nullopt));

    const auto filtered = customRule("付(?<amount>\\d+)", Json{{"sourceFilter", "招商银行"}});
    // The pattern would match this text, yet the message names the filter, because the source is
    // checked first.
    EXPECT_EQ(runSample(filtered, crText("付12"), crText("com.unknown")).message,
              crText("来源应用未匹配过滤条件「招商银行」"));
    EXPECT_FALSE(runSample(filtered, crText("付12"), crText("com.unknown")).sourceFilterMatched);
    EXPECT_TRUE(runSample(filtered, crText("付12"), crText("cmb.pb")).matched);
}

TEST(CustomRegexRulesTest, UnlistedPackagesNeedARuleThatCanSeeThem)
{
    auto withFilter = [](const char* filter, bool enabled = true) {
        auto r = customRule("付(?<amount>\\d+)", Json{{"sourceFilter", filter}});
        // Set after validation, directly on the finished rule.
        r.enabled = enabled;
        return r;
    };
    const QString bank = crText("com.somebank.mobile");
    // Part of the package name is enough. A filter in package form that does not occur in it rules
    // the package out.
    EXPECT_TRUE(canCustomRegexInspectUnlistedPackage(bank, {withFilter("somebank.mobile")}));
    EXPECT_FALSE(canCustomRegexInspectUnlistedPackage(bank, {withFilter("other.bank")}));
    // A filter made up only of listed apps cannot mean this bank. 某银行 is not such a name and may
    // still turn up as the sender, so the package is let through.
    EXPECT_FALSE(canCustomRegexInspectUnlistedPackage(bank, {withFilter("微信")}));
    EXPECT_FALSE(canCustomRegexInspectUnlistedPackage(bank, {withFilter("微信|支付宝")}));
    EXPECT_TRUE(canCustomRegexInspectUnlistedPackage(bank, {withFilter("某银行")}));
    EXPECT_TRUE(canCustomRegexInspectUnlistedPackage(bank, {withFilter("")}));
    EXPECT_FALSE(canCustomRegexInspectUnlistedPackage(bank, {withFilter("", false)}));
    // The empty filter would admit the package checked above, so these are refused for what they
    // are, whatever the rule says.
    for (const char* never : {"com.tencent.mm", "  ", "com.android.systemui", "com.sogou.inputmethod", "app.zorvelmoor",
                              "com.miui.home.launcher"})
        EXPECT_FALSE(canCustomRegexInspectUnlistedPackage(crText(never), {withFilter("")})) << never;
}

TEST(CustomRegexRulesTest, SandboxRunsTheGatesBeforeTheRule)
{
    const auto r = customRule("(?<amount>\\d+)元");
    EXPECT_EQ(runSample(r, crText(" \r\n ")).message, crText("请输入测试样本文本"));
    // In this test each refused sample after the blank one contains 30元 and would match the rule.
    // The gate's message therefore proves that the gate ran first.
    EXPECT_EQ(
        runSample(r, crText("晚上一起吃饭，我先垫了 30元"), crText("com.tencent.mm"), AutoBillCaptureStrictness::strict)
            .message,
        crText("普通微信聊天消息默认拦截（未含官方微信支付凭证）"));
    EXPECT_EQ(runSample(r, crText("您的验证码是 1234，30元"), std::nullopt, AutoBillCaptureStrictness::strict).message,
              crText("命中验证码防误抓门禁，后台将自动忽略该文本"));
    // Blocked words apply in relaxed mode too. The same sample matches below once the word is no
    // longer passed.
    EXPECT_EQ(testCustomRegexRule(r, crText("咖啡 30元"), {crText("咖啡")}, std::nullopt,
                                  AutoBillCaptureStrictness::relaxed, kRuleNow)
                  .message,
              crText("文本包含已配置的屏蔽词，后台将自动忽略"));
    const auto ok = runSample(r, crText("咖啡 30元"));
    ASSERT_TRUE(ok.matched);
    // The rule has no time group, so the time passed in as "now" is used.
    EXPECT_EQ(ok.parsed->timeMs, kRuleNow);
    EXPECT_EQ(ok.currency, crText("CNY"));
}

TEST(CustomRegexRulesTest, TheCacheKeepsTheLatest128Patterns)
{
    // The cache lives for the whole process: each run of this test uses
    // patterns no earlier run (--gtest_repeat) has put in it.
    static int run = 0;
    ++run;
    // Earlier tests in the same process have compiled patterns as well, so only differences from
    // this count mean anything.
    const qint64 before = customRegexCompileCount();
    auto pattern = [](int i) { return QStringLiteral("(?<amount>\\d+)缓存%1-%2").arg(run).arg(i); };
    // Patterns 0 to 128 are one more than the cache holds, so adding the last one pushes out
    // pattern 0. Asking for 128 again compiles nothing, while 0 costs a 130th compilation.
    for (int i = 0; i < 129; ++i)
        getOrCompileCustomRegex(pattern(i));
    EXPECT_EQ(customRegexCompileCount() - before, 129);
    getOrCompileCustomRegex(pattern(128));
    EXPECT_EQ(customRegexCompileCount() - before, 129);
    getOrCompileCustomRegex(pattern(0));
    EXPECT_EQ(customRegexCompileCount() - before, 130);
    // A syntax error is not cached: it compiles again every time.
    for (int i = 0; i < 2; ++i)
        EXPECT_THROW(getOrCompileCustomRegex(crText("(?<a>x)(?<a>y)")), CustomRegexSyntaxError);
    // 130 plus the two failed attempts: the counter includes compilations that throw.
    EXPECT_EQ(customRegexCompileCount() - before, 132);
}

TEST(CustomRegexRulesTest, APolynomialBacktrackerStopsAtTheMatchLimit)
{
    // The four runs of digits can share a long number in a huge number of ways: 5 digits split in
    // 4 ways, 2,000 digits in over a billion. With no 元 or 块 to end on, each split fails. Hitting
    // the limit must look like an ordinary miss, not throw or hang.
    const auto r = customRule("(?<amount>\\d+\\.?\\d+\\.?\\d+\\.?\\d+)[元块]");
    const auto result = runSample(r, QString(2000, u'1') + u'x');
    EXPECT_FALSE(result.matched);
    EXPECT_EQ(result.message, crText("未匹配样本文本"));
}
