// What one row of the account list shows: the subtitle under the name, the
// amount column (amount, pending repayment line, quiet style), whether an
// account counts as an idle zero account for folding, and how a drag within
// a group becomes the group's new order. Pure functions.
#pragma once

#include "core/decimal.h"
#include "domain/account/credit_card_summary.h"

#include <QList>
#include <QString>

#include <optional>

namespace zm::account {

// The parts of an account row the list reads.
struct AccountListRow {
    qint64 id = 0;
    qint64 type = 0;
    qint64 subType = -1;
    BigInt balanceMinor;
    std::optional<QString> currency;
    std::optional<QString> remark;
    std::optional<QString> creditInfo;
};

struct AccountRowSubtitle {
    QString text; // empty: no subtitle
    QString dueText; // the leading due piece of a card, when any
    bool dueOverdue = false;
};

struct AccountRowAmount {
    QString amount;
    QString pending; // empty: no pending line
    bool pendingAlert = false;
    bool quiet = false; // muted, normal weight
};

// The subtitle: a loan row's direction, currency and remark; a card's due
// text, remaining limit ("***" when masked), non-CNY currency and remark;
// otherwise the currency as stored and the remark; pieces joined by " · ".
AccountRowSubtitle accountRowSubtitle(const AccountListRow& row, const std::optional<CreditCardListSummary>& summary,
                                      bool amountMasked, bool remainingMasked, bool loanRow);

// The amount column of a row.
AccountRowAmount accountRowAmount(const AccountListRow& row, const std::optional<CreditCardListSummary>& summary,
                                  bool amountMasked, bool loanRow);

// Whether the account is folded away as an idle zero account: never when its
// amount is hidden; a loan with a currency at or below 0, without one at 0;
// a card at 0 with nothing pending and no unbilled instalments; any other
// account at 0.
bool isZeroIdleAccount(const AccountListRow& row, const std::optional<CreditCardListSummary>& summary,
                       bool individuallyHidden, bool loanRow);

// The group's ids after the shown row at `from` was dragged to `to` (final
// positions within `shownIds`): the shown rows take their new order in the
// slots they held, rows left out by folding keep theirs. None when a
// position lies outside the shown rows or both are equal.
std::optional<QList<qint64>> reorderedGroupIds(const QList<qint64>& groupIds, const QList<qint64>& shownIds, int from,
                                               int to);

} // namespace zm::account
