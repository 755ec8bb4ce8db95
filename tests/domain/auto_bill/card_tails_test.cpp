/*
 * Checks how the last four digits of a card lead to one of the user's accounts.
 * matchBankCardOrAssetByTail looks for the digits in account names and in the card memos linked to
 * accounts, then uses the bank and the card kind found in the hint or the raw text to choose among
 * several. When the cues leave a tie it returns nothing instead of guessing. The last test checks
 * the bank and kind detectors by themselves.
 */
#include "domain/auto_bill/card_tails.h"

#include "domain/bank_card/bank_card_rules.h"
#include "domain/ledger/account_codes.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::auto_bill;

namespace {

constexpr qint64 kOrdinary = ledger::kOrdinaryAccountType;
constexpr qint64 kCredit = ledger::kCreditAccountType;
// The bank card kinds are cast because the memo candidates hold their type as a plain qint64.
constexpr qint64 kDebitCard = static_cast<qint64>(bank_card::BankCardType::debit);
constexpr qint64 kCreditCard = static_cast<qint64>(bank_card::BankCardType::credit);

AssetTailCandidate asset(qint64 id, const char* name, qint64 type, qint64 status = ledger::kAccountActive)
{
    return {id, QString::fromUtf8(name), type, status, true};
}

// A null pointer becomes "not given", while an empty literal stays a present but empty text.
std::optional<QString> t(const char* s) { return s ? std::optional<QString>(QString::fromUtf8(s)) : std::nullopt; }

// The tail is 1234 unless a case passes nullptr for it, which forces the matcher to find the
// digits in the hint or the raw text.
std::optional<qint64> match(const QList<AssetTailCandidate>& assets, const QList<BankCardTailCandidate>& cards,
                            const char* hint, const char* raw = nullptr, const char* tail = "1234")
{
    return matchBankCardOrAssetByTail(assets, cards, t(tail), t(hint), t(raw), std::nullopt);
}

} // namespace

TEST(CardTailsTest, MatchesAccountsByName)
{
    // Both names carry 1234, so the tail alone cannot decide and a missing hint gives no match.
    // 招商银行 in the hint fits the short form 招行 in the first name, and 信用卡 selects the second.
    const QList<AssetTailCandidate> assets{asset(1, "招行储蓄卡1234", kOrdinary), asset(2, "工行信用卡1234", kCredit)};
    EXPECT_EQ(match(assets, {}, "招商银行(1234)"), 1);
    EXPECT_EQ(match(assets, {}, nullptr), std::nullopt);
    EXPECT_EQ(match(assets, {}, "尾号1234的信用卡"), 2);
    // The tail read from the hint or text when none is given.
    EXPECT_EQ(match(assets, {}, "招商银行(1234)", nullptr, nullptr), 1);
    EXPECT_EQ(match(assets, {}, nullptr, "工商银行 尾号1234", nullptr), 2);

    // A debit cue no account carries falls back to the ordinary one.
    const QList<AssetTailCandidate> plain{asset(3, "账户甲 1234", kOrdinary), asset(4, "账户乙 1234", 3)};
    EXPECT_EQ(match(plain, {}, "储蓄卡"), 3);

    // Digits inside a longer number do not count, unless at least four
    // digits stand before them or they end the name.
    EXPECT_EQ(match({asset(5, "卡 51234 号", kOrdinary)}, {}, nullptr), std::nullopt);
    // One digit before 1234 is not enough in the middle of a name, as the case above shows, but
    // the same digits count at the end. In the last case the hyphen is ignored, so 12-34 reads as
    // 1234.
    EXPECT_EQ(match({asset(5, "卡 51234", kOrdinary)}, {}, nullptr), 5);
    EXPECT_EQ(match({asset(5, "卡 62221234", kOrdinary)}, {}, nullptr), 5);
    EXPECT_EQ(match({asset(5, "卡12-34", kOrdinary)}, {}, nullptr), 5);
}

TEST(CardTailsTest, MatchesAccountsThroughMemos)
{
    const QList<AssetTailCandidate> assets{asset(1, "工资卡", kOrdinary), asset(2, "信用卡", kCredit)};
    // The account names hold no digits here, so a match must go through a memo, whose fourth value
    // is the id of the account it belongs to. Blanks, asterisks and hyphens in the card number do
    // not hinder reading its last four digits.
    const QList<BankCardTailCandidate> cards{
        {kDebitCard, QStringLiteral("招商银行"), QStringLiteral("6225 **** **** 1234"), 1, QString()},
        {kCreditCard, QStringLiteral("招商银行"), QStringLiteral("6225-8888-8888-1234"), 2, QString()},
    };
    // Both memos are of the same bank, so the bank name leaves a tie and nothing matches. The card
    // kind in the next two cases breaks it, whether it comes from the hint or the raw text.
    EXPECT_EQ(match(assets, cards, "招商银行(1234)"), std::nullopt);
    EXPECT_EQ(match(assets, cards, "储蓄卡尾号1234"), 1);
    EXPECT_EQ(match(assets, cards, nullptr, "您尾号1234的信用卡消费"), 2);
    // A memo of another bank than the text names is skipped.
    EXPECT_EQ(match(assets, {cards[0]}, "工商银行(1234)"), std::nullopt);

    // Hidden and loan accounts, and short numbers, never match.
    const QList<AssetTailCandidate> odd{asset(7, "隐藏", kOrdinary, ledger::kAccountHidden),
                                        asset(8, "借款", ledger::kLoanAccountType), asset(9, "零钱", kOrdinary)};
    // Account 7 is hidden, 8 is a loan, and the number linked to 9 has three digits, so each memo
    // fails for its own reason.
    const QList<BankCardTailCandidate> oddCards{
        {kDebitCard, QString(), QStringLiteral("1234"), 7, QString()},
        {kDebitCard, QString(), QStringLiteral("1234"), 8, QString()},
        {kDebitCard, QString(), QStringLiteral("*234"), 9, QString()},
    };
    EXPECT_EQ(match(odd, oddCards, nullptr), std::nullopt);
    EXPECT_EQ(countDistinctAssetsWithCardTail(odd, oddCards, QStringLiteral("1234")), 0);
    // Counting trims the tail it is given and then needs four digits: " 1234 " finds both
    // accounts, "234" none.
    EXPECT_EQ(countDistinctAssetsWithCardTail(assets, cards, QStringLiteral(" 1234 ")), 2);
    EXPECT_EQ(countDistinctAssetsWithCardTail(assets, cards, QStringLiteral("234")), 0);
}

TEST(CardTailsTest, BankCodesAndCardKinds)
{
    struct Case {
        const char* text;
        const char* code; // null: none
    };
    // 公交行程 contains 交行, the short name of a bank, across two words and must not count. A Latin
    // code must not continue a word, so "xcmb" fails while "cmb.pb" passes. 平安 needs more context
    // than a travel phrase gives. A text with two banks still yields one code.
    const Case cases[] = {
        {"公交行程", nullptr},
        {"CMBC", "cmbc"},
        {"平安卡", "pingan"},
        {"中国工商银行", "icbc"},
        {"工商银行转入招商银行", "cmb"},
        {"xcmb", nullptr},
        {"cmb.pb", "cmb"},
        {"平安出行", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(detectCanonicalBankCode(QString::fromUtf8(c.text)), t(c.code)) << c.text;

    EXPECT_EQ(detectCardKindCue(QStringLiteral("掌上生活")), CardKind::credit);
    EXPECT_EQ(detectCardKindCue(QStringLiteral("Ⅰ类户")), CardKind::debit);
    EXPECT_EQ(detectCardKindCue(QStringLiteral("I类户")), CardKind::debit);
    // Cues for both kinds cancel out, and the result is the same as for a text with no cue at all.
    EXPECT_EQ(detectCardKindCue(QStringLiteral("信用卡还储蓄卡")), std::nullopt);
    EXPECT_EQ(detectCardKindCue(QStringLiteral("现金")), std::nullopt);
}
