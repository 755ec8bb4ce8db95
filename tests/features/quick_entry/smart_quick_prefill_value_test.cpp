// The prefill value and its QML form: a result keeps gross amount and
// discount apart through the round trip, a transfer keeps no category and
// both accounts, blanks and a zero discount read as none, and amounts that
// do not parse are refused.
#include "features/quick_entry/quick_entry_public.h"

#include "core/failure.h"

#include <gtest/gtest.h>

namespace zm::test {
namespace {

using entry::SmartQuickPrefillResult;
using quick_entry::SmartQuickPrefillValue;

TEST(SmartQuickPrefill, ResultsSurviveTheQmlFormWithAmountAndDiscountApart)
{
    // Only the fields an expense needs are filled; toAssetId stays unset here, which the -1 check
    // below relies on.
    SmartQuickPrefillResult::Fields expense;
    expense.type = 0;
    expense.amount = Money::minor(1250);
    expense.discount = Money::minor(200);
    expense.currency = QStringLiteral("USD");
    expense.categoryId = 7;
    expense.assetId = 3;
    // The padded remark is trimmed while the result is being built, so the trimmed text is what
    // the round trip has to preserve.
    expense.remark = QStringLiteral("  奶茶 ");
    expense.recordTime = 1767000000000;
    const SmartQuickPrefillResult a(expense);
    EXPECT_EQ(a.remark(), QStringLiteral("奶茶"));

    const SmartQuickPrefillValue v = SmartQuickPrefillValue::of(a);
    // Text carries major units with two decimals: 1250 minor units become "12.50" and the discount
    // of 200 becomes "2.00". The amount is not reduced to 10.50.
    EXPECT_EQ(v.amount, QStringLiteral("12.50"));
    EXPECT_EQ(v.discount, QStringLiteral("2.00"));
    // The QML form has no optionals, so -1 stands for an absent id, and result() must turn it back
    // into none.
    EXPECT_EQ(v.toAssetId, -1);
    EXPECT_EQ(v.result(), a);

    SmartQuickPrefillResult::Fields transfer;
    transfer.type = 2;
    transfer.amount = Money::minor(10000);
    transfer.assetId = 3;
    transfer.toAssetId = 4;
    const SmartQuickPrefillResult t(transfer);
    const SmartQuickPrefillValue tv = SmartQuickPrefillValue::of(t);
    EXPECT_EQ(tv.categoryId, -1);
    EXPECT_EQ(tv.assetId, 3);
    EXPECT_EQ(tv.toAssetId, 4);
    const SmartQuickPrefillResult back = tv.result();
    EXPECT_EQ(back.type(), 2);
    EXPECT_FALSE(back.categoryId().has_value());
    EXPECT_EQ(back.assetId(), 3);
    EXPECT_EQ(back.toAssetId(), 4);
    EXPECT_FALSE(back.discount().has_value());
}

TEST(SmartQuickPrefill, BlanksAndZeroReadAsNoneAndBadAmountsAreRefused)
{
    SmartQuickPrefillResult::Fields f;
    f.amount = Money::minor(900);
    // Zero is set explicitly here, unlike an unset discount, yet both must come out as no discount
    // and as empty text.
    f.discount = Money::zero();
    f.currency = QStringLiteral("  ");
    const SmartQuickPrefillResult zeroDiscount(f);
    EXPECT_FALSE(zeroDiscount.currency().has_value());
    EXPECT_FALSE(zeroDiscount.hasDiscount());
    EXPECT_EQ(SmartQuickPrefillValue::of(zeroDiscount).discount, QString());

    // Starting from a default value shows that an untouched categoryId already reads as none.
    SmartQuickPrefillValue v;
    v.amount = QStringLiteral("9");
    v.discount = QStringLiteral(" ");
    v.currency = QStringLiteral(" ");
    const SmartQuickPrefillResult r = v.result();
    EXPECT_EQ(r.amount(), Money::minor(900));
    EXPECT_FALSE(r.discount().has_value());
    EXPECT_FALSE(r.currency().has_value());
    EXPECT_FALSE(r.categoryId().has_value());

    v.amount = QStringLiteral("abc");
    EXPECT_THROW(v.result(), Failure);
    // The amount is made valid again so that only the discount, with its three decimals, can cause
    // the second refusal.
    v.amount = QStringLiteral("9");
    v.discount = QStringLiteral("1.234");
    EXPECT_THROW(v.result(), Failure);
}

} // namespace
} // namespace zm::test
