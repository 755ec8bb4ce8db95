// The instalment screens' shared texts: the signed amount with its currency
// symbol, the rule labels, and the rows of the editor's schedule preview.
#include "features/installment/installment_detail_notifier.h"
#include "features/installment/installment_editor_notifier.h"
#include "features/installment/installment_list_notifier.h"
#include "support/local_time.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::installment;
namespace {

// These tests check pure text functions, with no database or container. Amounts go through
// installmentCurrencySymbol() and then formatInstallmentAmount(), rule numbers go straight to
// their labels, and a schedule built by buildInstallmentSchedule() is condensed by
// installmentPreviewOf(). In the amounts table the minus sign stands before the symbol, " usd " is
// read as USD, and an account without a currency gets ¥.
TEST(InstallmentTexts, AmountsCarryTheAccountsSymbolAndSign)
{
    struct Case {
        std::optional<QString> currency;
        qint64 minor;
        const char* text;
    };
    const Case cases[] = {
        {QStringLiteral("USD"), 1200, "USD 12.00"},
        {QStringLiteral(" usd "), -300, "-USD 3.00"},
        {std::nullopt, 995, "¥9.95"},
        {QStringLiteral("CNY"), 0, "¥0.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatInstallmentAmount(c.minor, installmentCurrencySymbol(c.currency)), QString::fromUtf8(c.text));
    // With the third argument true the amount is masked completely, symbol included.
    EXPECT_EQ(formatInstallmentAmount(1200, QStringLiteral("¥"), true), QStringLiteral("***"));
}

TEST(InstallmentTexts, RuleLabelsFallBackToTheDefaults)
{
    EXPECT_EQ(installmentFeeWayLabel(0), QStringLiteral("首期全额收取"));
    // 7 is no known way, so the label of the default comes back; 9 and 5 below do the same for
    // rounding and remainder.
    EXPECT_EQ(installmentFeeWayLabel(7), QStringLiteral("每期均摊收取"));
    EXPECT_EQ(installmentRoundingLabel(3), QStringLiteral("取整（舍去余数）"));
    EXPECT_EQ(installmentRoundingLabel(9), QStringLiteral("保留两位小数（四舍五入）"));
    EXPECT_EQ(installmentRemainderLabel(1), QStringLiteral("计入末期"));
    EXPECT_EQ(installmentRemainderLabel(5), QStringLiteral("计入首期"));
}

TEST(InstallmentTexts, PreviewShowsFirstMiddleAndLastRows)
{
    // The start date and the labels both depend on the local zone. Berlin changes to summer time
    // between 15 March and 15 April 2026, yet the labels must stay on the 15th.
    ScopedTimeZone zone{"Europe/Berlin"};
    struct Case {
        qint64 periods;
        QStringList labels;
    };
    // Up to three periods each get a row of their own. With 12, periods 2 to 11 share one row that
    // carries the date of period 2, and the last row is eleven months after the start, 2027-02-15.
    const Case cases[] = {
        {1, {QStringLiteral("第 1 期 · 2026-03-15")}},
        {2, {QStringLiteral("第 1 期 · 2026-03-15"), QStringLiteral("第 2 期 · 2026-04-15")}},
        {3,
         {QStringLiteral("第 1 期 · 2026-03-15"), QStringLiteral("第 2 期 · 2026-04-15"),
          QStringLiteral("第 3 期 · 2026-05-15")}},
        {12,
         {QStringLiteral("第 1 期 · 2026-03-15"), QStringLiteral("第 2..11 期 · 2026-04-15"),
          QStringLiteral("第 12 期 · 2027-02-15")}},
    };
    for (const Case& c : cases) {
        const auto schedule = buildInstallmentSchedule(InstallmentRounding::halfUpMinor, 1200, FeeCharging::spread,
                                                       c.periods, 120000, RemainderPeriod::first, localMs(2026, 3, 15));
        const InstallmentPreview preview = installmentPreviewOf(schedule, QStringLiteral("¥"));
        EXPECT_TRUE(preview.shown);
        EXPECT_EQ(preview.rowLabels, c.labels) << c.periods;
        EXPECT_EQ(preview.rowAmounts.size(), c.labels.size()) << c.periods;
        // 120000 plus a fee of 1200 is 121200 minor units, or ¥1212.00, however many periods share
        // it.
        EXPECT_EQ(preview.total, QStringLiteral("合计应还 ¥1212.00（本金 ¥1200.00 + 手续费 ¥12.00）"));
    }
    EXPECT_FALSE(installmentPreviewOf({}, QStringLiteral("¥")).shown);
}

} // namespace
} // namespace zm::test
