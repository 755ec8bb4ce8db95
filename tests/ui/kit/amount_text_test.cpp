/*
 * Checks which text stands for an amount: the formatted figure, or three stars when a mask hides
 * it. The mask is built from a hide-all flag and the hidden account ids held in the list
 * preferences. One table runs its cases through overloads that take ready text or a raw BigInt,
 * and a list of accounts or a single one, so they have to agree. The later tests pin the calls
 * meant for QML and the mask's own fields, queries and equality.
 */
#include "ui/kit/amount_text.h"

#include "domain/account/account_overview.h"
#include "ui/kit/display_format.h"

#include <gtest/gtest.h>

namespace zm::ui {
namespace {

using account::AmountMask;

// (hide-all, hidden account ids, the amount's own account, the accounts it
// moved through) × amount → text.
TEST(AmountText, ShowsTheAmountOrStarsByTheOneMask)
{
    struct Case {
        const char* name;
        bool hideAll;
        QList<qint64> hiddenIds;
        qint64 account;
        QList<qint64> historical;
        qint64 minor;
        const char* text;
    };
    // Account 0 means no account: putting 0 among the hidden ids still shows 1.00, while hide-all
    // stars it.
    const Case cases[] = {
        {"nothing hidden", false, {}, 3, {}, 12345, "123.45"},
        {"nothing hidden, negative", false, {}, 3, {}, -5, "-0.05"},
        {"hide-all masks every account", true, {}, 3, {}, 12345, "***"},
        {"hide-all masks an amount without account", true, {}, 0, {}, 100, "***"},
        {"the account is hidden", false, {3}, 3, {}, 12345, "***"},
        {"another account is hidden", false, {4}, 3, {}, 12345, "123.45"},
        {"no account is never hidden by id", false, {0}, 0, {}, 100, "1.00"},
        {"a historical account is hidden", false, {7}, 3, {7}, 12345, "***"},
        {"historical accounts all shown", false, {9}, 3, {7, 8}, 12345, "123.45"},
        {"hide-all with historical accounts", true, {}, 3, {7}, 0, "***"},
        {"zero amount shown", false, {}, 3, {}, 0, "0.00"},
    };
    for (const Case& c : cases) {
        const AmountMask mask =
            AmountMask::of(c.hideAll, account::AssetListDisplayPrefs(std::nullopt, {}, c.hiddenIds, false, false));
        // One hidden id anywhere in this list is enough. Account 3 with history {7} is starred
        // once 7 is hidden, but history {7, 8} with only 9 hidden still shows 123.45.
        QList<qint64> involved{c.account};
        involved += c.historical;
        const QString shown = formatMinor(BigInt(c.minor));
        EXPECT_EQ(amountText(shown, mask, involved), QString::fromUtf8(c.text)) << c.name;
        // The single-account overloads have no place for a history, so they can only be held to
        // the rows without one.
        if (c.historical.isEmpty()) {
            EXPECT_EQ(amountText(shown, mask, c.account), QString::fromUtf8(c.text)) << c.name;
            EXPECT_EQ(amountText(BigInt(c.minor), mask, c.account), QString::fromUtf8(c.text)) << c.name;
        }
    }
}

TEST(AmountText, TheQmlFaceMasksLikeTheFunctions)
{
    EXPECT_EQ(AmountText::of(QStringLiteral("¥1.00"), false), QStringLiteral("¥1.00"));
    EXPECT_EQ(AmountText::of(QStringLiteral("¥1.00"), true), QStringLiteral("***"));
    EXPECT_EQ(AmountText::masked(), QStringLiteral("***"));
}

TEST(AmountText, TheMaskOfTheSettingsAndThePreferences)
{
    const account::AssetListDisplayPrefs prefs(std::nullopt, {}, {5, 6}, false, false);
    const AmountMask mask = AmountMask::of(false, prefs);
    EXPECT_FALSE(mask.hideAll);
    EXPECT_EQ(mask.hiddenAccountIds, (QSet<qint64>{5, 6}));
    EXPECT_TRUE(mask.hidesAny({1, 6}));
    // An empty list has no id to match, so hide-all alone can hide it, as the next check shows.
    EXPECT_FALSE(mask.hidesAny({}));
    EXPECT_TRUE(AmountMask::of(true, prefs).hidesAny({}));
    EXPECT_EQ(mask, AmountMask::of(false, prefs));
    EXPECT_NE(mask, AmountMask::of(true, prefs));
}

} // namespace
} // namespace zm::ui
