#include "domain/catalog/currency_catalog.h"

#include "support/failure_expect.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

using namespace zm;
using namespace zm::catalog;

TEST(CurrencyCatalogTest, CatalogueShape)
{
    const auto& rows = worldCurrencyCatalog();
    ASSERT_EQ(rows.size(), 159u);
    QSet<QString> codes;
    for (size_t i = 0; i < rows.size(); ++i) {
        const WorldCurrencySpec& r = rows[i];
        SCOPED_TRACE(r.code.toStdString());
        EXPECT_EQ(r.common, i < 24);
        EXPECT_FALSE(r.symbol.trimmed().isEmpty());
        EXPECT_FALSE(r.name.isEmpty());
        EXPECT_FALSE(r.keywords.isEmpty());
        EXPECT_EQ(r.keywords, r.keywords.trimmed());
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Z]{3}$")).match(r.code).hasMatch());
        codes.insert(r.code);
    }
    EXPECT_EQ(codes.size(), 159) << "codes are unique";
    EXPECT_FALSE(codes.contains(QStringLiteral("CNY")));
    EXPECT_EQ(rows.front().code, QStringLiteral("USD"));
    EXPECT_EQ(rows[23].code, QStringLiteral("EGP"));
    EXPECT_EQ(rows[23].symbol, QStringLiteral("E£"));
    EXPECT_EQ(rows[24].code, QStringLiteral("AFN"));
    EXPECT_EQ(rows[24].keywords, QStringLiteral("阿富汗 喀布尔 afghanistan afghani"));
    EXPECT_EQ(rows.back().code, QStringLiteral("ZWL"));
    EXPECT_EQ(
        rows[1].keywords,
        QStringLiteral("欧盟 欧洲 德国 法国 意大利 西班牙 荷兰 葡萄牙 希腊 奥地利 芬兰 爱尔兰 比利时 euro europe"));
    EXPECT_EQ(rows[0].toString(), QStringLiteral("WorldCurrencySpec(USD, 美元, $)"));
    WorldCurrencySpec copy = rows[0];
    EXPECT_EQ(copy, rows[0]);
    EXPECT_EQ(copy.hash(), rows[0].hash());
    copy.keywords += QStringLiteral(" x");
    EXPECT_NE(copy, rows[0]);
}

TEST(CurrencyCatalogTest, LookupAndSymbols)
{
    EXPECT_EQ(defaultCurrencySymbol(QStringLiteral(" cny ")), QStringLiteral("¥"));
    EXPECT_EQ(defaultCurrencySymbol(QStringLiteral("usd")), QStringLiteral("$"));
    EXPECT_EQ(defaultCurrencySymbol(QStringLiteral("CHF")), QStringLiteral("CHF"));
    EXPECT_EQ(defaultCurrencySymbol(QStringLiteral("XYZ")), QStringLiteral("XYZ"));
    EXPECT_EQ(defaultCurrencySymbol(QStringLiteral("jpy")), QStringLiteral("¥"));
    EXPECT_EQ(defaultCurrencySymbol(QString()), QString());
    EXPECT_EQ(defaultCurrencySymbol(QStringLiteral("  ")), QString());
    const auto eur = findWorldCurrency(QStringLiteral("eur"));
    ASSERT_TRUE(eur.has_value());
    EXPECT_EQ(eur->name, QStringLiteral("欧元"));
    EXPECT_EQ(findWorldCurrency(QStringLiteral("CNY")), std::nullopt);
    EXPECT_EQ(findWorldCurrency(QString()), std::nullopt);
    EXPECT_EQ(findWorldCurrency(QStringLiteral("uzs"))->symbol, QStringLiteral("so'm"));
}

TEST(CurrencyCatalogTest, SearchListsCommonRowsFirstThenOthersByCode)
{
    const auto all = searchWorldCurrencies({});
    ASSERT_EQ(all.size(), 159u);
    EXPECT_EQ(all[0].code, QStringLiteral("USD"));
    EXPECT_EQ(all[23].code, QStringLiteral("EGP"));
    const QStringList firstOthers = {"AFN", "ALL", "AMD", "ANG", "AOA", "ARS", "AWG", "AZN"};
    for (int i = 0; i < firstOthers.size(); ++i)
        EXPECT_EQ(all[static_cast<size_t>(24 + i)].code, firstOthers[i]);
    EXPECT_EQ(all[157].code, QStringLiteral("ZWG"));
    EXPECT_EQ(all[158].code, QStringLiteral("ZWL"));
    for (size_t i = 25; i < all.size(); ++i)
        EXPECT_LT(all[i - 1].code, all[i].code);

    const auto rest = searchWorldCurrencies(
        {QStringLiteral(" usd"), QStringLiteral("GBP"), QStringLiteral(""), QStringLiteral("cny")});
    ASSERT_EQ(rest.size(), 157u);
    EXPECT_EQ(rest[0].code, QStringLiteral("EUR"));
    EXPECT_EQ(rest[1].code, QStringLiteral("JPY"));
    EXPECT_EQ(rest[2].code, QStringLiteral("HKD"));
    EXPECT_EQ(rest[3].code, QStringLiteral("THB"));
}

TEST(CurrencyCatalogTest, ShownPriceFallsBackToEightDecimalsForLargeRates)
{
    struct Case {
        const char* rate;
        const char* shown;
    };
    for (const Case& c : {Case{"0.14", "7.1429"}, Case{"2200", "0.0005"}, Case{"12000", "0.0001"},
                          Case{"20000", "0.0001"}, Case{"25000", "0.00004"}, Case{"300000000", "0"},
                          Case{"150000000", "0.00000001"}, Case{"0", "0"}, Case{"-5", "0"}})
        EXPECT_EQ(displayPriceFromRateToAnchor(QString::fromLatin1(c.rate)), QString::fromLatin1(c.shown)) << c.rate;
}

TEST(CurrencyCatalogTest, RateAndPriceTexts)
{
    struct Case {
        const char* in;
        const char* out;
    };
    for (const Case& c : {Case{"0.14", "7.1429"}, Case{"1", "1"}, Case{"7.1", "0.1408"}, Case{"0", "0"},
                          Case{"-1", "0"}, Case{"0.00000001", "100000000"}, Case{"3", "0.3333"}})
        EXPECT_EQ(priceFromRateToAnchor(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
    EXPECT_FAILURE(priceFromRateToAnchor(QStringLiteral("abc")), validation, "请输入十进制金额");
    EXPECT_FAILURE(priceFromRateToAnchor(QStringLiteral(" 1")), validation, "请输入十进制金额");
    EXPECT_FAILURE(priceFromRateToAnchor(QStringLiteral("0.") + QString(27, QLatin1Char('1'))), validation,
                   "精度须在 0–30 之间");
    EXPECT_EQ(priceFromRateToAnchor(QStringLiteral("0.") + QString(26, QLatin1Char('1'))), QStringLiteral("9"));

    for (const Case& c : {Case{"7", "0.142857142857"}, Case{" 1 ", "1"}, Case{"0.5", "2"},
                          Case{"2000000000000", "0.000000000001"}, Case{"7.1", "0.140845070423"}})
        EXPECT_EQ(rateToAnchorFromPrice(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
    EXPECT_FAILURE(rateToAnchorFromPrice(QStringLiteral("3000000000000")), validation, "汇率过大");
    for (const char* bad : {"abc", "0", "-2", "", "1e3"})
        EXPECT_FAILURE(rateToAnchorFromPrice(QString::fromLatin1(bad)), validation, "汇率须为正数");
    EXPECT_FAILURE(rateToAnchorFromPrice(QStringLiteral("0.") + QString(19, QLatin1Char('1'))), validation,
                   "精度须在 0–30 之间");

    EXPECT_EQ(formatRateDecimal(BigInt(-12345), 2), QStringLiteral("-123.45"));
    EXPECT_EQ(formatRateDecimal(BigInt(5), 4), QStringLiteral("0.0005"));
    EXPECT_EQ(formatRateDecimal(BigInt(1000), 2), QStringLiteral("10"));
    EXPECT_EQ(formatRateDecimal(BigInt(0), 4), QStringLiteral("0"));
    EXPECT_EQ(formatRateDecimal(BigInt(1200), 0), QStringLiteral("1200"));
    EXPECT_EQ(formatRateDecimal(BigInt(-50), 3), QStringLiteral("-0.05"));
}
