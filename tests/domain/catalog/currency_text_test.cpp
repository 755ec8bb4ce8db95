#include "domain/catalog/currency_text.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::catalog;

TEST(CurrencyTextTest, ExplicitCurrencyInFixedOrder)
{
    struct Case {
        const char* text;
        const char* code; // null: none
    };
    const Case cases[] = {
        {"HK$ 100", "HKD"},  {"$5", "USD"},       {"5块", "CNY"},        {"JP¥ 5", "JPY"},       {"三角形", nullptr},
        {"usd 3", "USD"},    {"US$5", "USD"},     {"€ 2", "EUR"},        {"£1", "GBP"},          {"rmb 8", "CNY"},
        {"¥ -12", "CNY"},    {"五毛", "CNY"},     {"3元宵", "CNY"},      {"3元场", nullptr},     {"A$5", nullptr},
        {"  ", nullptr},     {"港币与$5", "HKD"}, {"共 12.5 元", "CNY"}, {"-1,234.50", nullptr}, {"25.5元", "CNY"},
        {"25.5 $", nullptr}, {"$ 25.5", "USD"},
    };
    for (const auto& c : cases) {
        const auto got = detectExplicitPaymentCurrency(QString::fromUtf8(c.text));
        if (c.code)
            EXPECT_EQ(got, QString::fromLatin1(c.code)) << c.text;
        else
            EXPECT_FALSE(got.has_value()) << c.text;
    }
    EXPECT_FALSE(detectExplicitPaymentCurrency(std::nullopt).has_value());
}
