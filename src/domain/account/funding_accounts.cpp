/*
 * Filters the account list in one pass and keeps the order of what remains.
 */
#include "domain/account/funding_accounts.h"

#include "domain/ledger/account_codes.h"

namespace zm::account {

QList<qint64> fundingAccountIds(const QList<FundingCandidate>& accounts,
                                const QHash<qint64, QSet<qint64>>& booksByAccount, qint64 bookId)
{
    QList<qint64> out;
    for (const FundingCandidate& a : accounts) {
        if (a.type == ledger::kLoanAccountType || a.status != 0)
            continue;
        const auto books = booksByAccount.constFind(a.id);
        // An empty set counts like a missing entry: the account is bound to no book and stays
        // available to every book.
        if (books != booksByAccount.constEnd() && !books->isEmpty() && !books->contains(bookId))
            continue;
        out.append(a.id);
    }
    return out;
}

} // namespace zm::account
