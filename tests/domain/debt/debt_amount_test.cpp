// The debt amount fields: the parser's table, the discount preview and when
// the editor's funding amount counts.
#include "domain/debt/debt_amount.h"

#include "support/failure_expect.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::debt;
namespace {

TEST(DebtAmountTest, ParserTable)
{
    struct Case {
        const char* text;
        const char* currency;
        std::optional<qint64> minor; // none: refused
        QString message;
    };
    const std::vector<Case> cases = {
        {"", "CNY", 0, {}},
        {"   ", "CNY", 0, {}},
        {"5.", "CNY", 500, {}},
        {".5", "CNY", 50, {}},
        {" 12.34 ", "USD", 1234, {}},
        {".", "CNY", std::nullopt, "请输入十进制金额"},
        {"88888888888.00", "CNY", 8888888888800, {}},
        {"88888888888.01", "CNY", std::nullopt, "金额不能超过 88888888888.00"},
        {"88888888888.01", "JPY", std::nullopt, "金额不能超过 88888888888.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString currency = QString::fromUtf8(c.currency);
        if (c.minor) {
            const Money m = parseDebtAmount(QString::fromUtf8(c.text), currency);
            EXPECT_EQ(m.units(), BigInt(*c.minor));
            EXPECT_EQ(m.currency(), currency);
        } else {
            expectFailure([&] { parseDebtAmount(QString::fromUtf8(c.text), currency); }, FailureCode::validation,
                          c.message);
        }
    }
    EXPECT_EQ(filterDebtAmountInput(QStringLiteral("12.345a")), QStringLiteral("12.34"));
    EXPECT_EQ(filterDebtAmountInput(QStringLiteral("-3")), QString());
}

TEST(DebtAmountTest, DiscountPreview)
{
    const ledger::RateTable rates({{QStringLiteral("USD"), QStringLiteral("0.14")}}, QStringLiteral("CNY"));
    using P = DebtDiscountPreview;
    struct Case {
        const char* name;
        QString loan, discount, funding, principal;
        const ledger::RateTable* rates;
        std::optional<P> preview;
    };
    const QString cny = QStringLiteral("CNY");
    const QString usd = QStringLiteral("USD");
    const std::vector<Case> cases = {
        {"net", cny, QStringLiteral("30"), cny, QStringLiteral("100.00"), nullptr,
         P{QStringLiteral("资金账户实扣 ¥70.00"), false}},
        {"above principal", cny, QStringLiteral("120"), cny, QStringLiteral("100"), nullptr,
         P{QStringLiteral("优惠不能大于应付本金（¥100.00）"), true}},
        {"zero principal", cny, QStringLiteral("5"), cny, QStringLiteral("0"), nullptr,
         P{QStringLiteral("本金为 0 时无法使用还款优惠"), true}},
        {"no discount", cny, QString(), cny, QStringLiteral("100"), nullptr, std::nullopt},
        {"lone point", cny, QStringLiteral("."), cny, QStringLiteral("100"), nullptr, std::nullopt},
        {"no rate for the loan currency", usd, QStringLiteral("1"), cny, QStringLiteral("10"), nullptr, std::nullopt},
        {"converted into the funding currency", cny, QStringLiteral("1"), usd, QStringLiteral("100"), &rates,
         P{QStringLiteral("资金账户实扣 USD 13.00"), false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(buildRepayDiscountPreview(c.loan, c.discount, c.funding, c.principal, c.rates), c.preview);
    }
}

TEST(DebtAmountTest, FundingAmountCountsOnlyForAnAccountInAnotherCurrency)
{
    EXPECT_TRUE(debtFundingAmountApplies(true, QStringLiteral("usd"), QStringLiteral("CNY")));
    EXPECT_FALSE(debtFundingAmountApplies(true, QStringLiteral("CNY"), QString()));
    EXPECT_FALSE(debtFundingAmountApplies(false, QStringLiteral("USD"), QStringLiteral("CNY")));
}

} // namespace
} // namespace zm::test
