// The loan editor's form: draftOf turns it into a new loan or the edit of an
// existing one, or refuses with the editor's exact message; the funding
// amount counts only while its field is shown.
#include "features/debt/debt_form.h"

#include <gtest/gtest.h>

#include <functional>

namespace zm::debt {
namespace {

constexpr qint64 kYuanAccount = 5; // CNY
constexpr qint64 kDollarAccount = 6; // USD
constexpr qint64 kStart = 1700000000000;

// Two accounts in different currencies, so a CNY loan can meet both a matching and a differing
// funding account.
std::vector<db::Asset> fundingAccounts()
{
    db::Asset yuan;
    yuan.id = kYuanAccount;
    yuan.name = QStringLiteral("钱包");
    yuan.currency = QStringLiteral("CNY");
    db::Asset dollar = yuan;
    dollar.id = kDollarAccount;
    dollar.name = QStringLiteral("美元卡");
    // Lower case on purpose: the cases below treat this account as USD, which holds only if the
    // currency is normalised before it is compared.
    dollar.currency = QStringLiteral("usd");
    return {yuan, dollar};
}

// A new loan of 100.00 lent in CNY in books 2 and 1, with a start date.
DebtForm sampleForm()
{
    DebtForm f;
    f.subType = ledger::kLoanSubTypeLent;
    f.name = QStringLiteral("借给小王");
    f.principalText = QStringLiteral("100");
    // Unsorted and with a duplicate; the drafts below must come out as 1, 2.
    f.bookIds = {2, 1, 2};
    f.startMs = kStart;
    f.remark = QStringLiteral("备注");
    return f;
}

// One way to spoil a valid form. A debtId of -1 stands for a new loan, and another id for the edit
// of that loan.
struct RefusalCase {
    const char* name;
    qint64 debtId;
    std::function<void(DebtForm&)> change;
    QString message;
};

TEST(DebtFormDraftOf, EveryRefusalOfTheEditorComesBackWithItsExactMessage)
{
    // Apart from the case with two faults, each change breaks a single rule. That case fixes the
    // order of the checks: the missing book is reported before the missing start date. The
    // principal of 88888888888.01 is one cent over the limit.
    const std::vector<RefusalCase> cases = {
        {"no book", -1, [](DebtForm& f) { f.bookIds.clear(); }, QStringLiteral("请至少选择一个关联账本")},
        {"no book when editing", 3, [](DebtForm& f) { f.bookIds.clear(); }, QStringLiteral("请至少选择一个关联账本")},
        {"no start date", -1, [](DebtForm& f) { f.startMs.reset(); }, QStringLiteral("请选择借款日期")},
        {"no book before no start date", -1,
         [](DebtForm& f) {
             f.bookIds.clear();
             f.startMs.reset();
         },
         QStringLiteral("请至少选择一个关联账本")},
        {"principal not a decimal", -1, [](DebtForm& f) { f.principalText = QStringLiteral("."); },
         QStringLiteral("请输入十进制金额")},
        {"principal above the limit", -1, [](DebtForm& f) { f.principalText = QStringLiteral("88888888888.01"); },
         QStringLiteral("金额不能超过 88888888888.00")},
        {"shown funding amount not a decimal", -1,
         [](DebtForm& f) {
             // The dollar account differs from the loan's CNY, which makes the funding amount
             // visible and therefore parsed. With the yuan account the same text would be ignored.
             f.fundingId = kDollarAccount;
             f.fundingAmountText = QStringLiteral(".");
         },
         QStringLiteral("请输入十进制金额")},
    };
    for (const RefusalCase& c : cases) {
        // Starts from a new valid form, so changes do not pile up from case to case.
        DebtForm f = sampleForm();
        c.change(f);
        const DebtFormOutcome out = draftOf(f, c.debtId, fundingAccounts());
        EXPECT_EQ(out.kind, DebtFormOutcome::Kind::refused) << c.name;
        EXPECT_EQ(out.code, FailureCode::validation) << c.name;
        EXPECT_EQ(out.message, c.message) << c.name;
    }
}

TEST(DebtFormDraftOf, ANewLoanTakesSortedBooksItsCurrencyAndTheShownFundingAmountOnly)
{
    const DebtFormOutcome plain = draftOf(sampleForm(), -1, fundingAccounts());
    ASSERT_EQ(plain.kind, DebtFormOutcome::Kind::create);
    EXPECT_EQ(plain.draft.subType, ledger::kLoanSubTypeLent);
    // The typed 100 becomes 10000 minor units, that is 100.00.
    EXPECT_EQ(plain.draft.principal.storageMinor64(), 10000);
    EXPECT_EQ(plain.draft.bookIds, (QList<qint64>{1, 2}));
    // The single book is the first of the sorted list, not the 2 that the form names first.
    EXPECT_EQ(plain.draft.bookId, 1);
    EXPECT_EQ(plain.draft.startDateMs, kStart);
    // A form without an end date is stored as -1, not as an empty value.
    EXPECT_EQ(plain.draft.endDateMs, -1);
    // The form names no currency, and the draft passes that on as unset instead of writing CNY
    // into it.
    EXPECT_FALSE(plain.draft.currency.has_value());
    EXPECT_FALSE(plain.draft.fundingAmount.has_value());
    EXPECT_EQ(plain.payload.at(0), "create-debt");

    struct FundingCase {
        const char* name;
        QString loanCurrency;
        qint64 fundingId;
        QString amountText;
        std::optional<qint64> expectedMinor; // none: no funding amount
    };
    // The amount counts when the account's currency differs from the loan's, with an empty loan
    // currency taken as CNY. A shown but blank field means no amount and is no error, while a
    // hidden field may even hold a lone point without a refusal.
    const FundingCase cases[] = {
        {"other currency, typed", QString(), kDollarAccount, QStringLiteral("14.5"), 1450},
        {"other currency, blank", QString(), kDollarAccount, QStringLiteral("  "), std::nullopt},
        {"same currency: hidden, not parsed", QString(), kYuanAccount, QStringLiteral("."), std::nullopt},
        {"no account: hidden", QString(), ledger::kNoAccount, QStringLiteral("5"), std::nullopt},
        {"loan in USD, account in USD", QStringLiteral("USD"), kDollarAccount, QStringLiteral("5"), std::nullopt},
        {"loan in USD, account in CNY", QStringLiteral("USD"), kYuanAccount, QStringLiteral("5"), 500},
    };
    for (const FundingCase& c : cases) {
        DebtForm f = sampleForm();
        f.currency = c.loanCurrency;
        f.fundingId = c.fundingId;
        f.fundingAmountText = c.amountText;
        const DebtFormOutcome out = draftOf(f, -1, fundingAccounts());
        ASSERT_EQ(out.kind, DebtFormOutcome::Kind::create) << c.name << ": " << out.message.toStdString();
        // The chosen account is kept in each case, even where the amount beside it is dropped.
        EXPECT_EQ(out.draft.fundingAccountId, c.fundingId) << c.name;
        EXPECT_EQ(out.draft.fundingAmount.has_value(), c.expectedMinor.has_value()) << c.name;
        // Both sides are checked before they are dereferenced; a mismatch has already been
        // reported by the line above.
        if (out.draft.fundingAmount && c.expectedMinor) {
            EXPECT_EQ(out.draft.fundingAmount->storageMinor64(), *c.expectedMinor) << c.name;
        }
    }

    // A sub-type that is neither borrowed nor lent is lent; borrowed stays.
    DebtForm odd = sampleForm();
    odd.subType = 99;
    EXPECT_EQ(draftOf(odd, -1, fundingAccounts()).draft.subType, ledger::kLoanSubTypeLent);
    odd.subType = ledger::kLoanSubTypeBorrowed;
    EXPECT_EQ(draftOf(odd, -1, fundingAccounts()).draft.subType, ledger::kLoanSubTypeBorrowed);
}

TEST(DebtFormDraftOf, AnEditKeepsOnlyTheDescriptiveFieldsAndIgnoresTheAmounts)
{
    DebtForm f = sampleForm();
    f.principalText = QStringLiteral("."); // not read for an existing loan
    // One day after the start, in milliseconds.
    f.endMs = kStart + 86400000;
    f.counted = false;
    const DebtFormOutcome out = draftOf(f, 3, fundingAccounts());
    ASSERT_EQ(out.kind, DebtFormOutcome::Kind::edit) << out.message.toStdString();
    // The id given to draftOf, not a field of the form, decides that this is an edit and which
    // loan it concerns.
    EXPECT_EQ(out.edit.debtId, 3);
    EXPECT_EQ(out.edit.name, QStringLiteral("借给小王"));
    EXPECT_EQ(out.edit.startDateMs, kStart);
    EXPECT_EQ(out.edit.endDateMs, kStart + 86400000);
    EXPECT_FALSE(out.edit.counted);
    EXPECT_EQ(out.edit.remark, QStringLiteral("备注"));
    // Books are sorted and freed of duplicates for an edit just as for a new loan.
    EXPECT_EQ(out.edit.bookIds, (QList<qint64>{1, 2}));
    EXPECT_EQ(out.payload.at(0), "edit-debt");
}

TEST(DebtFormDraftOf, TheFundingCurrencyIsTheAccountsNormalisedOrCny)
{
    EXPECT_EQ(fundingCurrencyOf(kDollarAccount, fundingAccounts()), QStringLiteral("USD"));
    EXPECT_EQ(fundingCurrencyOf(kYuanAccount, fundingAccounts()), QStringLiteral("CNY"));
    EXPECT_EQ(fundingCurrencyOf(ledger::kNoAccount, fundingAccounts()), QStringLiteral("CNY"));
    // An id that is not in the list falls back to CNY, the same as having no account.
    EXPECT_EQ(fundingCurrencyOf(77, fundingAccounts()), QStringLiteral("CNY"));
}

} // namespace
} // namespace zm::debt
