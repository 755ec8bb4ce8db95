/*
 * Checks the asset overview and the display settings that go with it. Accounts and a rate table go
 * in, and out come assets, liabilities and uncredited instalments, with currencies that lack a
 * rate listed beside them. Masking is decided separately from the sums, by flags or by hidden
 * account ids, and can spread between cards that share a limit. The settings are read leniently
 * from JSON, edited through calls that return a new value, and written back in a fixed form.
 */
#include "domain/account/account_overview.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::account;

namespace {

// The defaults describe an account that counts: effective 1 and status 0. Loans are the exception,
// as they count with effective 0, so the loan cases have to pass it.
OverviewAccount overviewAccount(qint64 id, qint64 type, qint64 balance, std::optional<QString> currency = std::nullopt,
                                qint64 subType = -1, qint64 effective = 1, qint64 status = 0)
{
    OverviewAccount a;
    a.id = id;
    a.type = type;
    a.subType = subType;
    a.balanceMinor = balance;
    a.isEffectiveAsset = effective;
    a.status = status;
    a.currency = std::move(currency);
    return a;
}

OverviewAccount card(qint64 id, std::optional<QString> creditInfo, qint64 status = 0)
{
    OverviewAccount a = overviewAccount(id, ledger::kCreditAccountType, 0, std::nullopt, -1, 1, status);
    a.creditInfo = std::move(creditInfo);
    return a;
}

// One CNY buys 0.14 USD, so a USD balance is divided by the rate: 10000 / 0.14 = 71428.57, rounded
// to 71429.
ledger::RateTable overviewRates()
{
    return ledger::RateTable({{QStringLiteral("USD"), QStringLiteral("0.14")}}, QStringLiteral("CNY"));
}

struct Sums {
    qint64 assets;
    qint64 liabilities;
    qint64 uncredited;
};

// The totals are wide integers. Narrowing them to qint64 is fine for the small values used here
// and keeps the table of expected sums plain.
Sums sums(const AssetOverview& o)
{
    return {o.assetSumMinor.convert_to<qint64>(), o.liabilitySumMinor.convert_to<qint64>(),
            o.uncreditedInstallmentSumMinor.convert_to<qint64>()};
}

} // namespace

TEST(AccountOverviewTest, TotalsByAccountKind)
{
    struct Case {
        const char* name;
        std::vector<OverviewAccount> accounts;
        Sums expected;
    };
    const QString usd = QStringLiteral("USD");
    // The loan cases differ in subtype, 100 for borrowed and 99 for lent, and that decides the
    // side a balance falls on. A blank currency is treated as the base currency, so a borrowed
    // loan at -200 turns into an asset of 200, whereas the same loan in USD counts 0.
    const std::vector<Case> cases = {
        {"empty", {}, {0, 0, 0}},
        {"hidden and settled never count",
         {overviewAccount(1, 1, 500, std::nullopt, -1, 1, 1), overviewAccount(2, 1, 500, std::nullopt, -1, 1, 2)},
         {0, 0, 0}},
        {"borrowed loan is a liability", {overviewAccount(1, 4, 5000, std::nullopt, 100, 0)}, {0, 5000, 0}},
        {"lent loan is an asset", {overviewAccount(1, 4, 5000, std::nullopt, 99, 0)}, {5000, 0, 0}},
        {"negative ordinary account", {overviewAccount(1, 1, -300)}, {0, 300, 0}},
        {"foreign loan below zero counts 0", {overviewAccount(1, 4, -200, usd, 100, 0)}, {0, 0, 0}},
        {"blank-currency borrowed loan below zero",
         {overviewAccount(1, 4, -200, QStringLiteral(" "), 100, 0)},
         {200, 0, 0}},
        {"loan with effective 1 is not counted", {overviewAccount(1, 4, 5000, std::nullopt, 100, 1)}, {0, 0, 0}},
        {"ordinary with effective 0 is not counted", {overviewAccount(1, 1, 5000, std::nullopt, -1, 0)}, {0, 0, 0}},
        {"foreign balance converts", {overviewAccount(1, 1, 10000, usd)}, {71429, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Sums s = sums(computeAssetOverview(c.accounts, overviewRates()));
        EXPECT_EQ(s.assets, c.expected.assets);
        EXPECT_EQ(s.liabilities, c.expected.liabilities);
        EXPECT_EQ(s.uncredited, c.expected.uncredited);
    }
}

TEST(AccountOverviewTest, CreditCardInstalmentsAndMissingRates)
{
    // The instalments add up to 300 + 20 + 7 = 327. The text "x" adds nothing and the bare 5 is
    // skipped because it isn't an object. Together with the balance of -1000 this gives a
    // liability of 1327.
    OverviewAccount c = card(1, QStringLiteral(R"({"inst":[{"b":"300","i":"20"},{"b":7,"i":"x"},5]})"));
    c.balanceMinor = -1000;
    const AssetOverview o = computeAssetOverview({c}, overviewRates());
    EXPECT_EQ(o.liabilitySumMinor, 1327);
    EXPECT_EQ(o.uncreditedInstallmentSumMinor, 327);
    EXPECT_EQ(o.netAsset(), -1327);
    EXPECT_EQ(computeAssetGroupSubtotalMinor({c}, overviewRates()), -1327);

    // Without a rate the amounts count one to one, 900 + 100 = 1000, and the currency is reported.
    // "EUR" and "eur" are reported once, in upper case.
    const AssetOverview missing = computeAssetOverview({overviewAccount(1, 1, 900, QStringLiteral("EUR")),
                                                        overviewAccount(2, 1, 100, QStringLiteral("eur")),
                                                        overviewAccount(3, 4, 50, QStringLiteral("GBP"), 100, 1)},
                                                       overviewRates());
    EXPECT_EQ(missing.assetSumMinor, 1000);
    EXPECT_EQ(missing.missingRateCurrencies, (QStringList{QStringLiteral("EUR"), QStringLiteral("GBP")}))
        << "a skipped loan's missing rate stays recorded";
}

TEST(AccountOverviewTest, UncreditedInstallmentIsLenient)
{
    struct Case {
        const char* text;
        qint64 expected;
    };
    // An "inst" array takes precedence even when empty, so the "99" beside it is ignored; an
    // "inst" of another kind falls back to "installment". Fractions such as 4.5 or "1.5" count 0
    // instead of being rounded.
    const Case cases[] = {{"", 0},
                          {"not json", 0},
                          {"[1]", 0},
                          {R"({"inst":[{"b":"300","i":"20"},{"b":7,"i":"x"}]})", 327},
                          {R"({"inst":[],"installment":"99"})", 0},
                          {R"({"inst":{},"installment":"99"})", 99},
                          {R"({"installment":45})", 45},
                          {R"({"installment":4.5})", 0},
                          {R"({"inst":[{"b":"1.5","i":null}]})", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(uncreditedInstallment(QString::fromUtf8(c.text)), c.expected) << c.text;
    EXPECT_EQ(uncreditedInstallment(std::nullopt), 0);
}

TEST(AccountOverviewTest, MaskingRules)
{
    // Account 2 has effective 0 and is not part of the total, so hiding it need not mask the
    // summary, while hiding account 1 must.
    const std::vector<OverviewAccount> accounts = {overviewAccount(1, 1, 100),
                                                   overviewAccount(2, 1, 100, std::nullopt, -1, 0)};
    // Either flag on its own masks the summary, even with no hidden ids.
    EXPECT_TRUE(shouldMaskAssetOverviewSummary(accounts, {}, true, false));
    EXPECT_TRUE(shouldMaskAssetOverviewSummary(accounts, {}, false, true));
    EXPECT_FALSE(shouldMaskAssetOverviewSummary(accounts, {}, false, false));
    EXPECT_TRUE(shouldMaskAssetOverviewSummary(accounts, {1}, false, false));
    EXPECT_FALSE(shouldMaskAssetOverviewSummary(accounts, {2}, false, false)) << "account 2 is not counted";

    EXPECT_TRUE(shouldMaskAssetGroupSubtotal({1, 2}, {}, true));
    EXPECT_FALSE(shouldMaskAssetGroupSubtotal({1, 2}, {}, false));
    // One hidden member is enough to mask the subtotal, because the others could be subtracted
    // from it. Id 3 is outside the group and has no effect.
    EXPECT_TRUE(shouldMaskAssetGroupSubtotal({1, 2}, {2}, false));
    EXPECT_FALSE(shouldMaskAssetGroupSubtotal({1, 2}, {3}, false));

    // Account 3 has status 1 and is left out, so the subtotal is 123456 - 5 = 123451, shown as
    // 1234.51.
    const std::vector<OverviewAccount> group = {overviewAccount(1, 1, 123456), overviewAccount(2, 1, -5),
                                                overviewAccount(3, 1, 999999, std::nullopt, -1, 1, 1)};
    EXPECT_EQ(formatAssetGroupSubtotal(group, {}, false, overviewRates()), QStringLiteral("1234.51"));
    EXPECT_EQ(formatAssetGroupSubtotal(group, {3}, false, overviewRates()), QStringLiteral("1234.51"))
        << "a hidden-status account is not part of the subtotal";
    EXPECT_EQ(formatAssetGroupSubtotal(group, {2}, false, overviewRates()), QStringLiteral("***"));
    EXPECT_EQ(formatAssetGroupSubtotal(group, {}, true, overviewRates()), QStringLiteral("***"));
    EXPECT_EQ(formatAssetGroupSubtotal({overviewAccount(1, 1, -123456)}, {}, false, overviewRates()),
              QStringLiteral("-1234.56"));
}

TEST(AccountOverviewTest, SharedCreditLimitsSpreadTheMask)
{
    // B shares A's limit, C shares B's.
    const std::vector<OverviewAccount> cards = {card(1, std::nullopt),
                                                card(2, QStringLiteral(R"({"share_amt_asset":1})")),
                                                card(3, QStringLiteral(R"({"share_amt_asset":2})")),
                                                card(4, QStringLiteral(R"({"share_amt_asset":"1"})")),
                                                card(5, QStringLiteral(R"({"share_amt_asset":5})")),
                                                card(6, QStringLiteral("broken"))};
    // Links are followed through the whole chain and in both directions: masking card 1 reaches 3
    // by way of 2, and masking card 3 reaches 1.
    EXPECT_EQ(propagateSharedCreditPoolMaskedAssetIds(cards, {1}), (QSet<qint64>{1, 2, 3}));
    EXPECT_EQ(propagateSharedCreditPoolMaskedAssetIds(cards, {3}), (QSet<qint64>{1, 2, 3}));
    // Card 4 names its partner as the text "1" instead of a number, which doesn't count as a link,
    // so it stays on its own.
    EXPECT_EQ(propagateSharedCreditPoolMaskedAssetIds(cards, {4}), (QSet<qint64>{4}));
    EXPECT_EQ(propagateSharedCreditPoolMaskedAssetIds(cards, {}), QSet<qint64>{});
    std::vector<OverviewAccount> withHidden = cards;
    // The card at index 2 is card 3. Its hidden status starts the spread by itself, although the
    // set of masked ids is empty.
    withHidden[2].status = ledger::kAccountHidden;
    EXPECT_EQ(propagateSharedCreditPoolMaskedAssetIds(withHidden, {}), (QSet<qint64>{1, 2, 3}));
}

TEST(AssetListDisplayPrefsTest, ParseNormalisesFieldByField)
{
    const AssetListDisplayPrefs p = AssetListDisplayPrefs::parse(QStringLiteral(
        R"({"groupOrder":["debts"," credit ","x","debts",3],"hiddenAmountAssetIds":["5",0,-2,7.5," 9 ",5,"a"],"hideOverviewHeader":1,"collapsedGroups":"debts"})"));
    // Names are trimmed, while repeats, unknown names and the number 3 are dropped. The missing
    // "normal" is then appended, so the three groups are present.
    EXPECT_EQ(p.groupOrder(), (QStringList{"debts", "credit", "normal"}));
    // Whole numbers above 0 are accepted, also as padded text. 0, -2, 7.5 and "a" are dropped, and
    // the second 5 is merged with the first.
    EXPECT_EQ(p.hiddenAmountAssetIds(), (QList<qint64>{5, 9}));
    EXPECT_TRUE(p.hideOverviewHeader());
    // A text where a list is expected empties this field only; the fields around it are still
    // read.
    EXPECT_TRUE(p.collapsedGroups().isEmpty());
    EXPECT_FALSE(p.collapseZeroBalanceAssets());

    for (const char* text : {"[]", "null", "not json", "", "  "})
        EXPECT_EQ(AssetListDisplayPrefs::parse(QString::fromUtf8(text)), AssetListDisplayPrefs::defaults()) << text;
    EXPECT_EQ(AssetListDisplayPrefs::parse(std::nullopt), AssetListDisplayPrefs::defaults());
    // The number 1 was read as true above and 0 is read as false, but the text "true" is not
    // accepted as a flag.
    EXPECT_FALSE(AssetListDisplayPrefs::parse(QStringLiteral(R"({"hideOverviewHeader":0})")).hideOverviewHeader());
    EXPECT_FALSE(AssetListDisplayPrefs::parse(QStringLiteral(R"({"hideOverviewHeader":"true"})")).hideOverviewHeader());
    EXPECT_TRUE(AssetListDisplayPrefs::parse(QStringLiteral(R"({"collapseZeroBalanceAssets":true})"))
                    .collapseZeroBalanceAssets());
    EXPECT_EQ(normalizeAssetGroupOrder(std::nullopt), (QStringList{"normal", "credit", "debts"}));
}

TEST(AssetListDisplayPrefsTest, StoredFormAndEdits)
{
    const AssetListDisplayPrefs p({QStringList{"credit", "normal", "debts"}}, {"debts"}, {12, 3}, false, true);
    // The ids were given as 12, 3 and are written as 3, 12. Sorting gives equal settings the same
    // stored text regardless of the order in which accounts were hidden.
    EXPECT_EQ(
        p.encode(),
        QStringLiteral(
            R"({"groupOrder":["credit","normal","debts"],"collapsedGroups":["debts"],"hiddenAmountAssetIds":[3,12],"hideOverviewHeader":false,"collapseZeroBalanceAssets":true})"));
    EXPECT_EQ(AssetListDisplayPrefs::parse(p.encode()), p);
    EXPECT_EQ(
        AssetListDisplayPrefs::defaults().encode(),
        QStringLiteral(
            R"({"groupOrder":["normal","credit","debts"],"collapsedGroups":[],"hiddenAmountAssetIds":[],"hideOverviewHeader":false,"collapseZeroBalanceAssets":false})"));

    // Id 0 is not a valid account, so toggling it returns an equal value.
    EXPECT_EQ(p.toggleAssetHidden(0), p);
    EXPECT_EQ(p.toggleAssetHidden(7).toggleAssetHidden(7), p);
    // The getter keeps the order of insertion, with new ids at the end; only the encoded form is
    // sorted.
    EXPECT_EQ(p.toggleAssetHidden(7).hiddenAmountAssetIds(), (QList<qint64>{12, 3, 7}));
    EXPECT_EQ(p.toggleAssetHidden(12).hiddenAmountAssetIds(), (QList<qint64>{3}));
    EXPECT_TRUE(p.isGroupCollapsed(QStringLiteral("debts")));
    EXPECT_FALSE(p.toggleGroupCollapsed(QStringLiteral("debts")).isGroupCollapsed(QStringLiteral("debts")));
    // A group name outside the three known ones is ignored.
    EXPECT_EQ(p.toggleGroupCollapsed(QStringLiteral("other")), p);
    EXPECT_TRUE(p.hasCustomHiddenAmounts());
    // Fields left unset in Changes keep their current value, so a caller sets just what it wants
    // to alter.
    AssetListDisplayPrefs::Changes hideHeader;
    hideHeader.hideOverviewHeader = true;
    EXPECT_TRUE(p.copyWith(hideHeader).hideOverviewHeader());
    // Showing the amounts again resets both the hidden header and the hidden ids, but leaves the
    // unrelated folding of zero balances on.
    const AssetListDisplayPrefs shown = p.copyWith(hideHeader).showAllAmounts();
    EXPECT_FALSE(shown.hideOverviewHeader());
    EXPECT_TRUE(shown.hiddenAmountAssetIds().isEmpty());
    EXPECT_FALSE(shown.hasCustomHiddenAmounts());
    EXPECT_TRUE(shown.collapseZeroBalanceAssets());

    // Sets compare and hash without order; the group order does not.
    const AssetListDisplayPrefs q(std::nullopt, {"debts", "credit"}, {3, 12}, false, false);
    // The repeated 12 and the swapped groups must not matter, and equal values need equal hashes
    // to work as keys in a hash container.
    const AssetListDisplayPrefs r(std::nullopt, {"credit", "debts"}, {12, 3, 12}, false, false);
    EXPECT_EQ(q, r);
    EXPECT_EQ(q.hash(), r.hash());
    AssetListDisplayPrefs::Changes reorder;
    // A partial order is completed as in parsing: "debts" comes first and the missing groups
    // follow in their default order.
    reorder.groupOrder = QStringList{"debts"};
    EXPECT_NE(q, q.copyWith(reorder));
    EXPECT_EQ(q.copyWith(reorder).groupOrder(), (QStringList{"debts", "normal", "credit"}));
    EXPECT_EQ(q.copyWith(reorder).hiddenAmountAssetIds(), q.hiddenAmountAssetIds());
}
