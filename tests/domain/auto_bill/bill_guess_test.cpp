// The capture's guess of type, merchant, category and accounts from the
// facts one read gives: a table of bills over one small ledger.
#include "domain/auto_bill/bill_guess.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace zm::auto_bill {

// googletest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of
// BillGuess. A failed EXPECT_EQ then shows both guesses field by field. A field compared but not
// printed here would make two unequal guesses look the same in the failure message.
void PrintTo(const BillGuess& g, std::ostream* os)
{
    // An absent id prints as "-", which keeps it apart from an id of 0.
    const auto id = [](std::optional<qint64> v) { return v ? std::to_string(*v) : std::string("-"); };
    *os << "{type " << g.type << ", merchant " << g.merchant.toStdString() << ", rule category " << id(g.ruleCategory)
        << ", category " << id(g.categoryId) << ", funding " << id(g.funding.id) << "/" << id(g.funding.confirmable)
        << ", target " << id(g.target.id) << "/" << id(g.target.confirmable) << ", rule asset " << g.ruleGaveAsset
        << ", confirms " << g.rulesConfirm << "}";
}

} // namespace zm::auto_bill

using namespace zm;
using namespace zm::auto_bill;

namespace {

// Accounts: 1 招商银行, 2 微信零钱, 3 旧卡 (hidden), 4 房贷 (loan), 5 旅行卡
// (bound to book 2), 6 工行卡1234 and 7 招行储蓄卡1234 (one tail, two
// accounts), 8 建设银行 (its card memo ends in 5678).
AccountFacts ledgerAccounts()
{
    AccountFacts a;
    // Each entry is id, name, kind and hidden flag: 4 in the third place makes 房贷 the loan, 1 in
    // the fourth hides 旧卡. Accounts 6 and 7 must keep the same last four digits, or the case of
    // the shared tail tests nothing.
    a.refs = {{1, QStringLiteral("招商银行"), 0, 0},       {2, QStringLiteral("微信零钱"), 0, 0},
              {3, QStringLiteral("旧卡"), 0, 1},           {4, QStringLiteral("房贷"), 4, 0},
              {5, QStringLiteral("旅行卡"), 0, 0},         {6, QStringLiteral("工行卡1234"), 0, 0},
              {7, QStringLiteral("招行储蓄卡1234"), 0, 0}, {8, QStringLiteral("建设银行"), 0, 0}};
    // Only account 5 is bound to a book. The others have no link, and the cases still expect
    // accounts 1 and 2 to serve in book 1.
    a.links = {{5, 2}};
    // The memo's own name differs from that of account 8, so it is the id 8 that ties the tail
    // 5678 to 建设银行.
    a.cards = {{1, QStringLiteral("建行储蓄卡"), QStringLiteral("6217 0000 0000 5678"), 8, QString()}};
    return a;
}

// Expense categories of book 1: 10 餐饮 > 11 午餐, 12 zz咖啡, 13 旧分类 (hidden).
QList<catalog::CategoryRef> ledgerCategories()
{
    // The fourth value is the parent's id, 0 for a top category; the last one hides the category.
    // 午餐 has parent 10, which is what the path 餐饮>午餐 relies on.
    return {{10, QStringLiteral("餐饮"), 0, 0, false},
            {11, QStringLiteral("午餐"), 0, 10, false},
            {12, QStringLiteral("zz咖啡"), 0, 0, false},
            {13, QStringLiteral("旧分类"), 0, 0, true}};
}

AutoMapRule rule(qint64 id, const char* keyword, const AutoMapInfo& info)
{
    return AutoMapRule{id, QString::fromUtf8(keyword), info};
}

// A plain notice without account hints, card tail or category hint. Its source, 短信, is no
// account's name, so a case that adds nothing expects no funding account. The raw text copies the
// merchant as it is now: for "zzq" it ends in "元 zzq", and a later change of merchant would not
// reach it.
IngestCandidate notice(const char* merchant)
{
    IngestCandidate c;
    c.sourceApp = QStringLiteral("短信");
    c.amount = Money::minor(1200);
    c.merchant = QString::fromUtf8(merchant);
    c.rawText = QStringLiteral("消费 12.00 元 ") + c.merchant;
    return c;
}

// The rows fill this by position, so a new field must go in at the same place in every row. As
// expected comes last, each row has to spell out autoConfirm and bookId even where the defaults
// would do.
struct GuessCase {
    const char* name;
    IngestCandidate candidate;
    QList<AutoMapRule> rules;
    bool autoConfirm = true;
    qint64 bookId = 1;
    BillGuess expected;
};

// ruleCategory is what a rule gave, categoryId what the guess ends with; they differ when the
// category is inferred. An AccountChoice of {8, std::nullopt} names account 8 without making it
// fit for booking, and {} names none.
BillGuess guessOf(int type, const char* merchant, std::optional<qint64> ruleCategory, std::optional<qint64> categoryId,
                  AccountChoice funding, AccountChoice target = {}, bool ruleGaveAsset = false,
                  bool rulesConfirm = false)
{
    return BillGuess{type,        QString::fromUtf8(merchant), ruleCategory, categoryId, funding, target, ruleGaveAsset,
                     rulesConfirm};
}

// The candidate comes in by value, so each row changes its own copy.
IngestCandidate with(IngestCandidate c, const std::function<void(IngestCandidate&)>& change)
{
    change(c);
    return c;
}

} // namespace

TEST(BillGuessTest, GuessesFromTheFactsOfOneRead)
{
    // The inner lambda keeps only the pointer, so the hint must outlive it; string literals do.
    const auto hinted = [](const char* hint) {
        return [hint](IngestCandidate& c) { c.accountHint1 = QString::fromUtf8(hint); };
    };
    // In the rows where the rule's account is hidden, a loan or of another book, funding comes
    // from the hint, yet ruleGaveAsset stays true: it records that the rule named an account, not
    // that the account was used. rulesConfirm is expected only when the rule's targets are usable,
    // the switch is on and the rule does not forbid booking.
    const std::vector<GuessCase> cases{
        {"a hint names the account",
         with(notice("zzq"), hinted("招商银行")),
         {},
         true,
         1,
         guessOf(0, "zzq", std::nullopt, std::nullopt, {1, 1})},
        {"no hint: the source app is the hint",
         with(notice("zzq"), [](IngestCandidate& c) { c.sourceApp = QStringLiteral("微信零钱"); }),
         {},
         true,
         1,
         guessOf(0, "zzq", std::nullopt, std::nullopt, {2, 2})},
        {"a rule's account and category book at once",
         notice("星巴克"),
         {rule(1, "星巴克", AutoMapInfo(1, 12))},
         true,
         1,
         guessOf(0, "星巴克", 12, 12, {1, 1}, {}, true, true)},
        {"the switch off keeps the rule's targets but not the booking",
         notice("星巴克"),
         {rule(1, "星巴克", AutoMapInfo(1, 12))},
         false,
         1,
         guessOf(0, "星巴克", 12, 12, {1, 1}, {}, true, false)},
        {"a rule that forbids booking",
         notice("星巴克"),
         {rule(1, "星巴克", AutoMapInfo(1, 12, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false))},
         true,
         1,
         guessOf(0, "星巴克", 12, 12, {1, 1}, {}, true, false)},
        {"a hidden rule account falls back to the hint; the lexicon files the merchant under 餐饮",
         with(notice("星巴克"), hinted("招商银行")),
         {rule(1, "星巴克", AutoMapInfo(3))},
         true,
         1,
         guessOf(0, "星巴克", std::nullopt, 10, {1, 1}, {}, true)},
        {"a loan account from a rule is passed over",
         with(notice("星巴克"), hinted("招商银行")),
         {rule(1, "星巴克", AutoMapInfo(4))},
         true,
         1,
         guessOf(0, "星巴克", std::nullopt, 10, {1, 1}, {}, true)},
        {"an account of another book is passed over",
         with(notice("星巴克"), hinted("招商银行")),
         {rule(1, "星巴克", AutoMapInfo(5))},
         true,
         1,
         guessOf(0, "星巴克", std::nullopt, 10, {1, 1}, {}, true)},
        {"in its own book it serves",
         notice("星巴克"),
         {rule(1, "星巴克", AutoMapInfo(5))},
         true,
         2,
         guessOf(0, "星巴克", std::nullopt, 10, {5, 5}, {}, true)},
        {"a hidden rule category is inferred instead",
         notice("zzq"),
         {rule(1, "zzq", AutoMapInfo(1, 13))},
         true,
         1,
         guessOf(0, "zzq", std::nullopt, std::nullopt, {1, 1}, {}, true, false)},
        {"a tail two accounts carry names none",
         with(notice("zzq"),
              [](IngestCandidate& c) {
                  // Accounts 6 and 7 both end in 1234, so neither may be picked and funding stays
                  // empty.
                  c.cardTail = QStringLiteral("1234");
                  c.rawText = QStringLiteral("您尾号1234的卡消费12.00元");
              }),
         {},
         true,
         1,
         guessOf(0, "zzq", std::nullopt, std::nullopt, {})},
        {"a card memo's tail claims its account, not for booking",
         with(notice("zzq"),
              [](IngestCandidate& c) {
                  // The memo's number ends in 5678 and leads to account 8, but the confirmable id
                  // stays empty.
                  c.cardTail = QStringLiteral("5678");
                  c.rawText = QStringLiteral("您尾号5678的卡消费12.00元");
              }),
         {},
         true,
         1,
         guessOf(0, "zzq", std::nullopt, std::nullopt, {8, std::nullopt})},
        {"a tail no account carries leaves the hint",
         with(notice("zzq"),
              [](IngestCandidate& c) {
                  // With no account for 9999, the hint decides. It holds more than the bare name
                  // 招商银行, so account 1 is named but not confirmable, unlike the first row's exact
                  // name, which gives {1, 1}.
                  c.cardTail = QStringLiteral("9999");
                  c.accountHint1 = QStringLiteral("招商银行(9999)");
              }),
         {},
         true,
         1,
         guessOf(0, "zzq", std::nullopt, std::nullopt, {1, std::nullopt})},
        {"a spoken bill's sub-category hint",
         with(notice("zzq"),
              [](IngestCandidate& c) {
                  c.parseSource = QStringLiteral("nlp");
                  // A parent>child path: it must end at 11, the child, not at 10.
                  c.categoryHint = QStringLiteral("餐饮>午餐");
              }),
         {},
         true,
         1,
         guessOf(0, "zzq", std::nullopt, 11, {})},
        {"a payment's hint names any visible category",
         with(notice("zzq"), [](IngestCandidate& c) { c.categoryHint = QStringLiteral("zz咖啡"); }),
         {},
         true,
         1,
         guessOf(0, "zzq", std::nullopt, 12, {})},
        {"the rule's remark is the merchant",
         notice("zzq"),
         {rule(1, "zzq",
               AutoMapInfo(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                           QStringLiteral("  午餐店 ")))},
         true,
         1,
         guessOf(0, "午餐店", std::nullopt, std::nullopt, {})},
        {"a rule makes it a transfer between two accounts",
         with(notice("zzq"), [](IngestCandidate& c) { c.accountHint2 = QStringLiteral("微信零钱"); }),
         {rule(1, "zzq", AutoMapInfo(1, 12, std::nullopt, 2))},
         true,
         1,
         guessOf(2, "zzq", std::nullopt, std::nullopt, {1, 1}, {2, 2}, true, true)},
    };
    for (const GuessCase& c : cases) {
        BillGuessFacts facts;
        // Rules are matched against the merchant and the raw text, and the match must be there
        // before guessedBillType reads it below.
        facts.match = matchAutoMapRules(c.rules, {c.candidate.merchant, c.candidate.rawText});
        facts.autoConfirmMatchedRules = c.autoConfirm;
        facts.bookId = c.bookId;
        // Type 2 is a transfer, which gets no categories. In the last row the rule names category
        // 12, yet both category fields are expected empty.
        if (guessedBillType(facts.match, c.candidate) != 2)
            facts.categories = ledgerCategories();
        facts.accounts = ledgerAccounts();
        EXPECT_EQ(guessBill(c.candidate, facts), c.expected) << c.name;
    }
}
