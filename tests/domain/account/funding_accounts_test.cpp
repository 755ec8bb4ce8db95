#include "domain/account/funding_accounts.h"

#include <gtest/gtest.h>

using namespace zm::account;

TEST(FundingAccounts, ActiveNonLoanAccountsUnboundOrBoundToTheBookInListOrder)
{
    // In list order: 7 unbound, 3 a loan, 5 hidden, 9 settled, 2 bound to
    // book 1, 4 bound to book 2, 6 bound to both, 8 with an empty binding.
    const QList<FundingCandidate> accounts{{7, 0, 0}, {3, 4, 0}, {5, 0, 1}, {9, 1, 2},
                                           {2, 1, 0}, {4, 0, 0}, {6, 2, 0}, {8, 3, 0}};
    const QHash<qint64, QSet<qint64>> books{{2, {1}}, {4, {2}}, {6, {1, 2}}, {8, {}}};
    EXPECT_EQ(fundingAccountIds(accounts, books, 1), (QList<qint64>{7, 2, 6, 8}));
    EXPECT_EQ(fundingAccountIds(accounts, books, 2), (QList<qint64>{7, 4, 6, 8}));
    EXPECT_EQ(fundingAccountIds(accounts, books, 3), (QList<qint64>{7, 8}));
    EXPECT_TRUE(fundingAccountIds({}, books, 1).isEmpty());
}
