/*
 * Checks the path from a stored AI configuration to the bills read out of a model's reply. The
 * configuration is read, validated and turned into an endpoint address; prompt messages are built
 * from the input text and the user's lists; the reply is cut down to a JSON slice and its items
 * become parse results. Reading a stored configuration falls back to defaults on bad input,
 * whereas validation, header text and replies without bills throw a failure whose message the
 * tests spell out.
 */
#include "domain/auto_bill/ai_bill_parser.h"
#include "support/failure_expect.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::auto_bill;

namespace {

AiBillParserConfig config(AiApiProtocol protocol, const char* base, const char* model = "")
{
    AiBillParserConfig c;
    c.protocol = protocol;
    c.baseUrl = QString::fromUtf8(base);
    c.model = QString::fromUtf8(model);
    return c;
}

AiBillParserConfig parsed(const char* json) { return AiBillParserConfig::parse(QString::fromUtf8(json)); }

// 1000 is the fallback time, given to a bill whose reply has no readable time. A reply with no
// usable bill throws instead of returning an empty list.
QList<SmartBillParseResult> reply(const char* text, const char* source = "")
{
    return parseAiBillJsonResponse(QString::fromUtf8(text), 1000, QString::fromUtf8(source));
}

// For JSON that was readable but held no usable bill; text that is not JSON has a different
// message.
const QString kNoBill = QStringLiteral("AI 返回内容中没有可识别的有效账单");

} // namespace

TEST(AiBillParserConfigTest, EndpointPathsPerProtocol)
{
    struct Case {
        AiApiProtocol protocol;
        const char* base;
        const char* model;
        const char* expected;
    };
    // A base with a path gets the protocol's ending, without a doubled slash. A bare host also
    // gets a version part: v1 for the OpenAI and Anthropic forms, v1beta for Gemini, none for
    // Ollama. For Gemini an empty model becomes gemini-2.0-flash, and a leading models/ is not
    // added twice.
    const Case cases[] = {
        {AiApiProtocol::openaiCompatible, "https://h/v1/", "", "https://h/v1/chat/completions"},
        {AiApiProtocol::anthropicMessages, "https://h/v1/", "", "https://h/v1/messages"},
        {AiApiProtocol::geminiGenerateContent, "https://h/v1/", "",
         "https://h/v1/models/gemini-2.0-flash:generateContent"},
        {AiApiProtocol::ollamaChat, "https://h/v1/", "", "https://h/v1/api/chat"},
        {AiApiProtocol::openaiCompatible, "https://h", "", "https://h/v1/chat/completions"},
        {AiApiProtocol::anthropicMessages, "https://h", "", "https://h/v1/messages"},
        {AiApiProtocol::geminiGenerateContent, "https://h", "",
         "https://h/v1beta/models/gemini-2.0-flash:generateContent"},
        {AiApiProtocol::ollamaChat, "https://h/", "", "https://h/api/chat"},
        // Completed paths are kept; the query, port and user stay.
        {AiApiProtocol::openaiCompatible, "http://u@h:8080/x/chat/completions?k=1", "",
         "http://u@h:8080/x/chat/completions?k=1"},
        {AiApiProtocol::openaiCompatible, "https://h/proxy?k=1#f", "", "https://h/proxy/chat/completions?k=1#f"},
        {AiApiProtocol::ollamaChat, "http://127.0.0.1:11434/api", "", "http://127.0.0.1:11434/api/chat"},
        {AiApiProtocol::geminiGenerateContent, "https://h/v1beta", "models/gemini-1.5-pro",
         "https://h/v1beta/models/gemini-1.5-pro:generateContent"},
        {AiApiProtocol::geminiGenerateContent, "https://h/v1beta/models/x:generateContent", "m",
         "https://h/v1beta/models/x:generateContent"},
        // An address without authority gets the OpenAI path whatever the protocol.
        {AiApiProtocol::anthropicMessages, "h/base//", "", "h/base/v1/chat/completions"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        EXPECT_EQ(config(c.protocol, c.base, c.model).resolveEndpointUri().toString(), QString::fromUtf8(c.expected));
    }
}

TEST(AiBillParserConfigTest, ValidationMessages)
{
    // A switched-off configuration may be left empty, but an address that is filled in is checked
    // all the same.
    AiBillParserConfig disabled;
    EXPECT_NO_THROW(disabled.validated());
    disabled.baseUrl = QStringLiteral("ftp://h");
    EXPECT_FAILURE(disabled.validated(), validation, "AI 接口地址须以 http:// 或 https:// 开头且包含有效域名或 IP");
    AiBillParserConfig enabled;
    // The order of the checks is fixed: with both missing, the address is reported first and the
    // model after it.
    enabled.enabled = true;
    EXPECT_FAILURE(enabled.validated(), validation, "启用 AI 识账前请填写接口地址");
    enabled.baseUrl = QStringLiteral(" https://api.example.com ");
    EXPECT_FAILURE(enabled.validated(), validation, "启用 AI 识账前请填写模型名称");
    enabled.model = QStringLiteral(" gpt ");
    // validated trims address and model in its result and brings the timeout down from 900 to the
    // ceiling of 120.
    enabled.timeoutSeconds = 900;
    const AiBillParserConfig ok = enabled.validated();
    EXPECT_EQ(ok.baseUrl, QStringLiteral("https://api.example.com"));
    EXPECT_EQ(ok.model, QStringLiteral("gpt"));
    EXPECT_EQ(ok.timeoutSeconds, 120);
    EXPECT_TRUE(ok.isConfigured());
    EXPECT_FALSE(ok.copyWith(false).isConfigured());
}

TEST(AiBillParserConfigTest, LenientReadingAndEncoding)
{
    struct Timeout {
        const char* json;
        int seconds;
    };
    // Numbers are held between 5 and 120, so 500 becomes 120 and both 2 and -7 become 5. The text
    // "45" is not taken as a number and leaves the default of 30.
    const Timeout timeouts[] = {
        {R"({"timeoutSeconds":500})", 120}, {R"({"timeoutSeconds":2})", 5},  {R"({"timeoutSeconds":"45"})", 30},
        {R"({"timeoutSeconds":30.0})", 30}, {R"({"timeoutSeconds":-7})", 5},
    };
    for (const Timeout& t : timeouts)
        EXPECT_EQ(parsed(t.json).timeoutSeconds, t.seconds) << t.json;

    // Missing text, a JSON array and plain text all read as the default configuration without
    // throwing.
    EXPECT_EQ(AiBillParserConfig::parse(std::nullopt), AiBillParserConfig());
    EXPECT_EQ(parsed("[1]"), AiBillParserConfig());
    EXPECT_EQ(parsed("not json"), AiBillParserConfig());

    // The protocol name is read without regard to case or outer spaces. "no" is not a boolean, so
    // fallbackOnly keeps its default of true. The header name with a space is dropped, while X-A
    // and x-a count as one name, for which the later spelling and value win.
    const AiBillParserConfig c =
        parsed(R"({"enabled":true,"protocol":" Gemini ","baseUrl":" ftp://x ","model":" m ","fallbackOnly":"no",)"
               R"("customHeaders":{"X-A":" 1 ","bad name":"2","x-a":"3"}})");
    EXPECT_TRUE(c.enabled);
    EXPECT_EQ(c.protocol, AiApiProtocol::geminiGenerateContent);
    EXPECT_EQ(c.baseUrl, QStringLiteral("ftp://x")); // read unchanged, just not configured
    EXPECT_FALSE(c.isConfigured());
    EXPECT_TRUE(c.fallbackOnly);
    EXPECT_EQ(c.customHeaders, (HttpHeaderList{{QStringLiteral("x-a"), QStringLiteral("3")}}));
    // The text is compared whole, so the key order and the writing out of default values are
    // pinned as well.
    EXPECT_EQ(
        c.encode(),
        QStringLiteral(R"({"v":1,"enabled":true,"protocol":"gemini","baseUrl":"ftp://x","apiKey":"","model":"m",)"
                       R"("useForImages":false,"fallbackOnly":true,"timeoutSeconds":30,"customHeaders":{"x-a":"3"}})"));
    EXPECT_EQ(AiBillParserConfig::parse(c.encode()), c);
    EXPECT_EQ(AiBillParserConfig::parse(c.encode()).hash(), c.hash());

    // The prompt is cut to 1000 code points; equality compares the cut form.
    AiBillParserConfig longPrompt;
    longPrompt.customPrompt = QString(1001, QLatin1Char('p'));
    AiBillParserConfig cut;
    cut.customPrompt = QString(1000, QLatin1Char('p'));
    EXPECT_EQ(longPrompt, cut);
    EXPECT_EQ(longPrompt.hash(), cut.hash());
}

TEST(AiBillParserConfigTest, HeaderText)
{
    // Lines may end in CRLF and blank ones are skipped. Names match without regard to case, so the
    // last line replaces the first.
    EXPECT_EQ(parseHttpCustomHeadersText(QStringLiteral("X-Token: a\r\n\r\nx-token: b")),
              (HttpHeaderList{{QStringLiteral("x-token"), QStringLiteral("b")}}));
    EXPECT_TRUE(parseHttpCustomHeadersText(QStringLiteral("  \n ")).isEmpty());
    const QString format = QStringLiteral("自定义请求头格式有误，请按“Header-Name: 值”每行填写一条");
    // One bad line refuses the whole text, even after a good one, unlike the stored configuration,
    // whose bad headers are dropped.
    for (const char* bad : {"X-Token", ": a", "A: 1\nno colon"})
        zm::test::expectFailure([&] { parseHttpCustomHeadersText(QString::fromUtf8(bad)); }, FailureCode::validation,
                                format);
    EXPECT_FAILURE(parseHttpCustomHeadersText(QStringLiteral("X Token: a")), validation,
                   "请求头名称“X Token”包含非法字符");
    EXPECT_FAILURE(parseHttpCustomHeadersText(QStringLiteral("X-Empty:  ")), validation,
                   "请求头“X-Empty”的值不能为空或超长");
    EXPECT_FAILURE(parseHttpCustomHeadersText(QStringLiteral("X-Long: ") + QString(513, QLatin1Char('v'))), validation,
                   "请求头“X-Long”的值不能为空或超长");

    QStringList lines;
    // 25 valid lines go in and the first 20 come out; the surplus is dropped without a failure.
    for (int i = 0; i < 25; ++i)
        lines.append(QStringLiteral("H%1: v%1").arg(i));
    const HttpHeaderList twenty = parseHttpCustomHeadersText(lines.join(QLatin1Char('\n')));
    ASSERT_EQ(twenty.size(), 20);
    EXPECT_EQ(twenty.last().first, QStringLiteral("H19"));
    EXPECT_EQ(formatHttpCustomHeadersText(twenty.mid(0, 2)), QStringLiteral("H0: v0\nH1: v1"));

    // Equality ignores order but not the case of names.
    const HttpHeaderList ab{{QStringLiteral("A"), QStringLiteral("1")}, {QStringLiteral("B"), QStringLiteral("2")}};
    const HttpHeaderList ba{{QStringLiteral("B"), QStringLiteral("2")}, {QStringLiteral("A"), QStringLiteral("1")}};
    EXPECT_TRUE(httpHeadersEqual(ab, ba));
    EXPECT_EQ(httpHeadersHash(ab), httpHeadersHash(ba));
    EXPECT_FALSE(
        httpHeadersEqual(ab, {{QStringLiteral("a"), QStringLiteral("1")}, {QStringLiteral("B"), QStringLiteral("2")}}));
}

TEST(AiBillParserConfigTest, TruncateRunesCountsSurrogatePairsOnce)
{
    // The emoji takes two UTF-16 units, so this is four units but three code points. Cutting at
    // two units would split the pair.
    const QString emoji = QString::fromUtf8("a😀b");
    EXPECT_EQ(truncateRunes(emoji, 2), QString::fromUtf8("a😀"));
    EXPECT_EQ(truncateRunes(emoji, 3), emoji);
    EXPECT_EQ(truncateRunes(emoji, 0), QString());
}

TEST(AiBillMessagesTest, SystemPromptLines)
{
    const qint64 now = QDateTime(QDate(2026, 3, 5), QTime(8, 3, 59), Qt::LocalTime).toMSecsSinceEpoch();
    // Empty lists and a blank prompt add no lines, which leaves six with the time last; its 59
    // seconds are cut off, not rounded.
    const QList<AiChatMessage> bare =
        buildAiBillParserMessages(QStringLiteral("  午餐 12  "), {}, {}, QStringLiteral("  "), now);
    ASSERT_EQ(bare.size(), 2);
    EXPECT_EQ(bare[0].role, QStringLiteral("system"));
    const QStringList lines = bare[0].content.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines.last(), QStringLiteral("当前时间：2026-03-05 08:03"));
    EXPECT_EQ(bare[1], (AiChatMessage{QStringLiteral("user"), QStringLiteral("午餐 12")}));

    QStringList categories;
    for (int i = 0; i < 90; ++i)
        categories.append(QStringLiteral("c%1").arg(i));
    // Categories, accounts and the user's prompt follow the six fixed lines and make ten. Of the
    // 90 categories the first 80 are kept; repeated accounts stay as given.
    const QList<AiChatMessage> full =
        buildAiBillParserMessages(QStringLiteral("x"), {QStringLiteral("现金"), QStringLiteral("现金")}, categories,
                                  QStringLiteral(" 咖啡记餐饮 "), now);
    const QStringList fullLines = full[0].content.split(QLatin1Char('\n'));
    ASSERT_EQ(fullLines.size(), 10);
    EXPECT_TRUE(fullLines[6].startsWith(QStringLiteral("可选分类：c0、c1")));
    EXPECT_TRUE(fullLines[6].endsWith(QStringLiteral("、c79")));
    EXPECT_EQ(fullLines[7], QStringLiteral("可选账户：现金、现金"));
    EXPECT_EQ(fullLines[9], QStringLiteral("咖啡记餐饮"));
}

TEST(AiBillReplyTest, ReadsBillsFromReplies)
{
    // The thinking block holds a complete JSON object with no bills. It has to be passed over, or
    // that empty list would be taken for the reply. 18.5 becomes 1850 minor units.
    const QList<SmartBillParseResult> fenced = reply(
        "<think>\n{\"bills\":[]} maybe\n</think>\nHere:\n```json\n{\"bills\":[{\"amount\":18.5,\"type\":\"expense\","
        "\"remark\":\"咖啡\",\"account\":\"微信\"}]}\n```");
    ASSERT_EQ(fenced.size(), 1);
    EXPECT_EQ(fenced[0].type, 0);
    EXPECT_EQ(fenced[0].amount, Money::minor(1850));
    EXPECT_EQ(fenced[0].confidence, SmartBillConfidence::high);
    EXPECT_EQ(fenced[0].source, QStringLiteral("ai"));
    EXPECT_EQ(fenced[0].timeMs, 1000);
    EXPECT_EQ(fenced[0].assetName, QStringLiteral("微信"));

    // value(0) gives a default result on an empty list, so a wrong count shows as a failed check
    // and not as an access out of range.
    const auto one = [](const char* json, const char* source = "") {
        const QList<SmartBillParseResult> bills = reply(json, source);
        EXPECT_EQ(bills.size(), 1) << json;
        return bills.value(0);
    };
    const SmartBillParseResult yuan = one(R"({"amount":"¥1,234.50元","discount":"-3","type":"收入"})");
    EXPECT_EQ(yuan.amount, Money::minor(123450));
    EXPECT_EQ(yuan.discount, std::nullopt);
    EXPECT_EQ(yuan.type, 1);
    EXPECT_EQ(one(R"([{"money":"1.2e3","recordType":"2"}])").amount, Money::minor(120000));
    // A discount may reach the full amount but not pass it, and a zero one is read as none.
    EXPECT_EQ(one(R"({"amount":"10","discount":"10"})").discount, Money::minor(1000));
    EXPECT_EQ(one(R"({"amount":"10","discount":"10.01"})").discount, std::nullopt);
    EXPECT_EQ(one(R"({"amount":"10","discount":"0"})").discount, std::nullopt);
    // A valid code is upper-cased. "abcd" is not accepted as one, so the HK$ in the amount
    // decides; with no such sign the currency stays unset.
    EXPECT_EQ(one(R"({"amount":"10","currency":"usd"})").currency, QStringLiteral("USD"));
    EXPECT_EQ(one(R"({"amount":"HK$10","currency":"abcd"})").currency, QStringLiteral("HKD"));
    EXPECT_EQ(one(R"({"amount":"10","currency":"abcd"})").currency, std::nullopt);
    // Without source text the raw text is joined from remark, category and the amount with two
    // decimals; a given source is trimmed and used instead.
    EXPECT_EQ(one(R"({"amount":"12","remark":"午餐","category":"餐饮"})").rawText, QStringLiteral("午餐 餐饮 12.00"));
    EXPECT_EQ(one(R"({"amount":"12","remark":"午餐"})", "  原文  ").rawText, QStringLiteral("原文"));
    const qint64 at = QDateTime(QDate(2026, 3, 5), QTime(9, 30), Qt::LocalTime).toMSecsSinceEpoch();
    EXPECT_EQ(one(R"({"amount":"1","time":"2026-03-05 09:30"})").timeMs, at);
    EXPECT_EQ(one(R"({"amount":"1","time":"昨天"})").timeMs, 1000);
    // Items without a usable amount are skipped, the others kept.
    EXPECT_EQ(reply(R"({"items":[{"amount":"1e30"},"x",{"amount":"-5"},{"total":"0"},{"price":"3"}]})").size(), 2);
}

TEST(AiBillReplyTest, RepliesWithoutBillsFail)
{
    for (const char* text : {R"({"amount":"1e30"})", R"({"bills":[]})", R"({"bills":[{"remark":"x"}]})", "[]"})
        zm::test::expectFailure([&] { reply(text); }, FailureCode::validation, kNoBill);
    for (const char* text : {"好的", "{\"bills\":[", "{]"})
        EXPECT_FAILURE(reply(text), validation, "AI 返回内容不是有效 JSON");
}

TEST(AiBillReplyTest, NumericLiteralsAndSlices)
{
    // Numbers outside strings are wrapped in quotes, which keeps their exact digits as text. A
    // number does not go on after a leading zero, so 01 gives 0"1". Digits inside strings stay as
    // they are, also after an escaped quote.
    EXPECT_EQ(quoteJsonNumericLiterals(QStringLiteral(R"({"a":-1.5e3,"b":"7","c":[0,12],"d":01,"e":"x\"1"})")),
              QStringLiteral(R"({"a":"-1.5e3","b":"7","c":["0","12"],"d":0"1","e":"x\"1"})"));
    // The opening {a] does not balance, so the search moves on, and the brace inside the string
    // does not close the object.
    EXPECT_EQ(extractBalancedAiJsonSlice(QStringLiteral("note {a] then {\"k\":\"}\"} tail")),
              QStringLiteral("{\"k\":\"}\"}"));
    // A closed thinking block is skipped whatever the case of its tag; without a closing tag the
    // text after it is still searched.
    EXPECT_EQ(extractBalancedAiJsonSlice(QStringLiteral("<THINK>open only {\"x\":1}</think> [1]")),
              QStringLiteral("[1]"));
    EXPECT_EQ(extractBalancedAiJsonSlice(QStringLiteral("<think>never closed {\"x\":1}")), QStringLiteral("{\"x\":1}"));
    EXPECT_EQ(extractBalancedAiJsonSlice(QStringLiteral("none here")), std::nullopt);

    struct Case {
        const char* text;
        std::optional<QString> digits;
    };
    // The exponent moves the decimal point, so 12e-3 becomes 0.012 and 1.25e1 becomes 12.5.
    // nullopt marks refused text: 1e21, a bare trailing point and empty input.
    const Case cases[] = {
        {"1,234.5", QStringLiteral("1234.5")},
        {"+12", QStringLiteral("12")},
        {"1.2e3", QStringLiteral("1200")},
        {"12e-3", QStringLiteral("0.012")},
        {"1.25e1", QStringLiteral("12.5")},
        {"1e21", std::nullopt},
        {"1.", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(expandExactDecimalOrScientific(QString::fromUtf8(c.text)), c.digits) << c.text;
    // The sign is reported apart from the digits, and is found before the currency sign as well as
    // after it.
    EXPECT_EQ(normalizeAiMoneyField(QStringLiteral("-US$ 5.00")),
              (AiMoneyField{QStringLiteral("5.00"), true, QStringLiteral("USD")}));
    EXPECT_EQ(normalizeAiMoneyField(QStringLiteral("¥-3")).negative, true);
}
