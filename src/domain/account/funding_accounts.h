// The accounts a panel offers to fund a bill of one book: not loan accounts
// (type 4), active (status 0), and either bound to no book or bound to that
// book, in the order of the account list.
#pragma once

#include <QHash>
#include <QList>
#include <QSet>

namespace zm::account {

struct FundingCandidate {
    qint64 id = 0;
    qint64 type = 0;
    qint64 status = 0;
};

// The ids of `accounts` that fund a bill of `bookId`; `booksByAccount` maps
// an account to the books it is bound to (absent: bound to none).
QList<qint64> fundingAccountIds(const QList<FundingCandidate>& accounts,
                                const QHash<qint64, QSet<qint64>>& booksByAccount, qint64 bookId);

} // namespace zm::account
