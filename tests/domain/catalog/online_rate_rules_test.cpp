// The online-rate settings document and the rate payload parser.
#include "domain/catalog/online_rate_rules.h"
#include "support/failure_expect.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::catalog;
namespace {

using Json = nlohmann::ordered_json;

TEST(OnlineRateSettingsTest, ParseReadsDefaultsAndRefusesWrongTypesAsCorrupt)
{
    for (const std::optional<QString>& text :
         {std::optional<QString>(), std::optional<QString>(QString()), std::optional<QString>(QStringLiteral("  ")),
          std::optional<QString>(QStringLiteral("{}")), std::optional<QString>(QStringLiteral(R"({"enabled":null})"))})
        EXPECT_EQ(OnlineRateSettings::parse(text), OnlineRateSettings());
    for (const char* corrupt :
         {"{broken", "[]", R"({"enabled":"true"})", R"({"syncIntervalHours":24.0})", R"({"syncIntervalHours":0})",
          R"({"syncIntervalHours":8761})", R"({"lastSyncedAtMs":-1})", R"({"customEndpointUrl":"ftp://x"})"})
        expectFailure([&] { OnlineRateSettings::parse(QString::fromUtf8(corrupt)); }, FailureCode::corruptData,
                      QStringLiteral("在线汇率设置格式损坏"));
    for (int hours : {1, 8760})
        EXPECT_EQ(
            OnlineRateSettings::parse(QStringLiteral(R"({"syncIntervalHours":%1})").arg(hours)).syncIntervalHours(),
            hours);

    const OnlineRateSettings s(true, false, 12, QStringLiteral("http://h/x"), 5, QStringLiteral("src"));
    EXPECT_EQ(s.encode(),
              QStringLiteral(R"({"enabled":true,"autoSyncOnLaunch":false,"syncIntervalHours":12,)"
                             R"("customEndpointUrl":"http://h/x","lastSyncedAtMs":5,"lastSyncSource":"src"})"));
    EXPECT_EQ(OnlineRateSettings::parse(s.encode()), s);
}

TEST(OnlineRateSettingsTest, CustomAddressCheck)
{
    EXPECT_EQ(validateCustomRateEndpointUrl(QStringLiteral("  https://rates.example/a?b=1 ")),
              QStringLiteral("https://rates.example/a?b=1"));
    EXPECT_EQ(validateCustomRateEndpointUrl(QStringLiteral("   ")), QString());
    for (const char* bad : {"ftp://rates.example/", "https:///path", "rates.example/x", "/relative"})
        expectFailure([&] { validateCustomRateEndpointUrl(QString::fromUtf8(bad)); }, FailureCode::validation,
                      QStringLiteral("自定义汇率源须为有效的 https:// 或 http:// 地址"));
    const QString prefix = QStringLiteral("https://h.example/");
    EXPECT_NO_THROW(validateCustomRateEndpointUrl(prefix + QString(512 - prefix.size(), QLatin1Char('a'))));
    EXPECT_FAILURE(validateCustomRateEndpointUrl(prefix + QString(513 - prefix.size(), QLatin1Char('a'))), validation,
                   "自定义汇率源地址长度不能超过 512 字符");
    EXPECT_FALSE(OnlineRateSettings().copyWith(std::nullopt, std::nullopt, QStringLiteral("  ")).hasCustomEndpoint());
}

TEST(OnlineRateSettingsTest, CustomAddressWithCredentialsIsRefused)
{
    // Whatever stands before the host would be stored and shown in clear.
    for (const char* bad : {"https://user:secret@rates.example/latest", "https://user@rates.example/latest",
                            "http://:secret@127.0.0.1:8080/r", "https://@rates.example/latest"})
        expectFailure([&] { validateCustomRateEndpointUrl(QString::fromUtf8(bad)); }, FailureCode::validation,
                      QStringLiteral("自定义汇率源地址不能包含用户名或密码"));
    // An "@" after the host is part of the path or query, and plain http stays accepted.
    EXPECT_EQ(validateCustomRateEndpointUrl(QStringLiteral("http://127.0.0.1:8080/r?who=a@b")),
              QStringLiteral("http://127.0.0.1:8080/r?who=a@b"));
    // The service refuses it too, through the settings' check.
    EXPECT_FAILURE(OnlineRateSettings()
                       .copyWith(true, std::nullopt, QStringLiteral("https://user:secret@rates.example/latest"))
                       .validated(),
                   validation, "自定义汇率源地址不能包含用户名或密码");
}

TEST(OnlineRateSettingsTest, ShouldAutoSync)
{
    const qint64 last = 1000;
    const OnlineRateSettings on = OnlineRateSettings().copyWith(true, std::nullopt, std::nullopt, last);
    EXPECT_FALSE(on.copyWith(false).shouldAutoSync(last * 1000000));
    EXPECT_FALSE(on.copyWith(std::nullopt, false).shouldAutoSync(last * 1000000));
    EXPECT_TRUE(on.copyWith(std::nullopt, std::nullopt, std::nullopt, 0).shouldAutoSync(1));
    EXPECT_FALSE(on.shouldAutoSync(last + 86399999));
    EXPECT_TRUE(on.shouldAutoSync(last + 86400000));
    EXPECT_FALSE(on.shouldAutoSync(last - 1));
    const OnlineRateSettings zeroInterval(true, true, 0, QString(), last, QString());
    EXPECT_TRUE(zeroInterval.shouldAutoSync(last + 86400000));
    EXPECT_FALSE(zeroInterval.shouldAutoSync(last + 86399999));
}

TEST(OnlineRateQuoteTest, QuotesConvertToTwelveDigitRatesOrFail)
{
    const struct {
        Json quote;
        const char* rate;
    } accepted[] = {
        {"0.14", "0.14"},
        {0.14, "0.14"},
        {1.4e-7, "0.00000014"},
        {"1.4E-7", "0.00000014"},
        {"5e-13", "0.000000000001"},
        {"1000000000", "1000000000"},
        {" 2 ", "2"},
        // 31 fraction digits take the scientific route: rounded to 18 digits
        // first (0.0000000000005), then half up to 12.
        {"0.0000000000004999999999999999995", "0.000000000001"},
    };
    for (size_t i = 0; i < std::size(accepted); ++i)
        EXPECT_EQ(convertOnlineQuoteToRateToAnchor(accepted[i].quote), QString::fromUtf8(accepted[i].rate))
            << accepted[i].quote.dump();

    const struct {
        Json quote;
        const char* message;
    } refused[] = {
        {"0", "汇率须为正数"},
        {-1, "汇率须为正数"},
        {"abc", "汇率格式无效"},
        {"NaN", "汇率值不能为 NaN 或无穷大"},
        {Json(std::numeric_limits<double>::infinity()), "汇率值不能为 NaN 或无穷大"},
        {true, "汇率值须为正十进制数"},
        {Json::array(), "汇率值须为正十进制数"},
        {Json::object(), "汇率值须为正十进制数"},
        {"  ", "汇率值不能为空"},
        {"4e-13", "汇率过小，四舍五入后为 0"},
        {"1e-19", "汇率过小，超出精度下限"},
        {"1e13", "汇率超出合理上限"},
        {"1000000000.000000000001", "汇率超出合理上限"},
    };
    for (const auto& r : refused)
        expectFailure([&] { convertOnlineQuoteToRateToAnchor(r.quote); }, FailureCode::validation,
                      QString::fromUtf8(r.message));
    EXPECT_EQ(convertOnlineQuoteToRateToAnchor("2150", DecimalValue(100, 0)), QStringLiteral("21.5"));
    EXPECT_FAILURE(convertOnlineQuoteToRateToAnchor("1", DecimalValue(0, 0)), validation, "基准金额须为正数");
}

TEST(OnlineRatePayloadTest, TheShapesOfTheSourcesAreRead)
{
    const auto rates = [](const char* text) {
        return parseOnlineRatesPayload(QString::fromUtf8(text), QStringLiteral("cny")).rates;
    };
    using Map = QMap<QString, QString>;
    EXPECT_EQ(rates(R"({"result":"success","base_code":"CNY","rates":{"CNY":1,"USD":0.14,"JPY":21.5}})"),
              (Map{{"USD", "0.14"}, {"JPY", "21.5"}}));
    EXPECT_EQ(rates(R"({"date":"2024-01-02","cny":{"usd":0.14,"eur":"0.128"}})"),
              (Map{{"USD", "0.14"}, {"EUR", "0.128"}}));
    EXPECT_EQ(rates(R"({"amount":100,"base":"CNY","date":"2024-01-02","rates":{"USD":14}})"), (Map{{"USD", "0.14"}}));
    EXPECT_EQ(rates(R"({"data":{"base":"CNY","rates":{"USD":0.14}}})"), (Map{{"USD", "0.14"}}));
    EXPECT_EQ(rates(R"({"data":{"USD":0.14}})"), (Map{{"USD", "0.14"}}));
    EXPECT_EQ(
        rates(R"({"timestamp":1700000000,"provider":"x","usd":0.14," gbpx ":"0.1","XX":1,"ABCDEFGHI":2,"123":3})"),
        (Map{{"USD", "0.14"}, {"GBPX", "0.1"}}));
    EXPECT_EQ(rates(R"({"success":"false","rates":{"USD":0.14}})"), (Map{{"USD", "0.14"}}));

    const struct {
        const char* text;
        const char* message;
    } refused[] = {
        {R"({"result":"success","base_code":"USD","rates":{"EUR":1}})", "汇率源基准币种不匹配：期望 CNY，实际为 USD"},
        {R"({"data":{"base":"USD","rates":{"EUR":1}}})", "汇率源基准币种不匹配：期望 CNY，实际为 USD"},
        {R"({"result":" Error "})", "汇率源返回错误状态"},
        {R"({"success":false,"rates":{"USD":1}})", "汇率源返回失败状态"},
        {R"({"rates":{"USD":0,"EUR":"abc","JPY":true,"GBP":[],"AUD":{}}})", "未从响应中解析到任何有效外币汇率"},
        {"  ", "汇率响应内容为空"},
        {"{", "汇率响应不是合法的 JSON"},
        {"[1]", "汇率响应须为 JSON 对象"},
        {R"({"amount":0,"rates":{"USD":1}})", "汇率须为正数"},
    };
    for (const auto& r : refused)
        expectFailure([&] { parseOnlineRatesPayload(QString::fromUtf8(r.text), QStringLiteral("CNY")); },
                      FailureCode::validation, QString::fromUtf8(r.message));
    EXPECT_FAILURE(parseOnlineRatesPayload(QStringLiteral("{}"), QStringLiteral("C1")), validation,
                   "目标本位币代码无效");
}

} // namespace
} // namespace zm::test
