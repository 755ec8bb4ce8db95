/*
 * Turns an account row and its optional card summary into display texts and style flags, and works
 * out folding and drag order. The subtitle, the amount column and the folding test each read the
 * same row independently and share no state. Masking is applied while the texts are built, so the
 * flags that would hint at a hidden amount are held back too. The caller passes loanRow separately
 * from the row's type, and it takes precedence over the card rules.
 */
#include "domain/account/account_list_rows.h"

#include "core/money.h"
#include "domain/account/account_overview.h"
#include "domain/ledger/account_codes.h"
#include "domain/ledger/rate_table.h"

namespace zm::account {

namespace {

const QString kMasked = QStringLiteral("***");

// A blank remark counts as none, so the joined subtitle does not end in an empty piece.
std::optional<QString> accountRowRemark(const AccountListRow& row)
{
    if (!row.remark)
        return std::nullopt;
    const QString t = row.remark->trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

// The line appears only when it adds something to the balance: a card at -50000 with 50000 pending
// gets none, with 30000 pending it does.
bool hasPendingLine(const AccountListRow& row, const std::optional<CreditCardListSummary>& summary, bool loanRow)
{
    if (loanRow || row.type != ledger::kCreditAccountType || !summary)
        return false;
    const BigInt absBalance = row.balanceMinor < 0 ? BigInt(-row.balanceMinor) : row.balanceMinor;
    return summary->pendingRepaymentMinor > 0 && summary->pendingRepaymentMinor != absBalance;
}

// A loan in a foreign currency shows nothing owed once its balance is not
// positive.
BigInt loanShownMinor(const AccountListRow& row)
{
    if (ledger::normalizeCurrency(row.currency) && row.balanceMinor < 0)
        return 0;
    return row.balanceMinor;
}

} // namespace

AccountRowSubtitle accountRowSubtitle(const AccountListRow& row, const std::optional<CreditCardListSummary>& summary,
                                      bool amountMasked, bool remainingMasked, bool loanRow)
{
    AccountRowSubtitle out;
    QStringList pieces;
    const std::optional<QString> remark = accountRowRemark(row);
    if (loanRow) {
        pieces << (row.subType == ledger::kLoanSubTypeLent ? QStringLiteral("借出") : QStringLiteral("借入"));
        if (row.currency && !row.currency->isEmpty())
            pieces << *row.currency;
    } else if (row.type == ledger::kCreditAccountType && summary) {
        // The due text goes in first, so it leads the joined text, and it is also returned on its
        // own beside its overdue flag.
        if (summary->dueText && !summary->dueText->isEmpty()) {
            out.dueText = *summary->dueText;
            out.dueOverdue = summary->isOverdue;
            pieces << *summary->dueText;
        }
        if (summary->totalLimitMinor > 0)
            pieces << (summary->sharesLimit ? QStringLiteral("共享剩余 ") : QStringLiteral("剩余 "))
                    + (amountMasked || remainingMasked ? kMasked : minorDecimalText(summary->availableMinor));
        // A card's code is normalised and dropped when it is the anchor currency; the branch below
        // shows the stored text whatever it is.
        const std::optional<QString> code = ledger::normalizeCurrency(row.currency);
        if (code && *code != ledger::kAnchorCurrency)
            pieces << *code;
    } else if (row.currency && !row.currency->isEmpty()) {
        pieces << *row.currency;
    }
    if (remark)
        pieces << *remark;
    out.text = pieces.join(QStringLiteral(" · "));
    return out;
}

AccountRowAmount accountRowAmount(const AccountListRow& row, const std::optional<CreditCardListSummary>& summary,
                                  bool amountMasked, bool loanRow)
{
    AccountRowAmount out;
    bool zero = false;
    if (loanRow) {
        const BigInt shown = loanShownMinor(row);
        out.amount = amountMasked ? kMasked : minorDecimalText(shown);
        zero = shown == 0;
    } else {
        out.amount = amountMasked                    ? kMasked
            : row.type == ledger::kCreditAccountType ? creditBalanceLabel(row.balanceMinor)
                                                     : minorDecimalText(row.balanceMinor);
        const bool pending = hasPendingLine(row, summary, loanRow);
        if (pending) {
            out.pending =
                QStringLiteral("待还 ") + (amountMasked ? kMasked : minorDecimalText(summary->pendingRepaymentMinor));
            out.pendingAlert = summary->isOverdue && !amountMasked;
        }
        // A card with pending repayment or uncredited instalments still has something owed, so a
        // zero balance alone does not make it quiet.
        zero = row.balanceMinor == 0 && !pending
            && (row.type != ledger::kCreditAccountType || uncreditedInstallment(row.creditInfo) <= 0);
    }
    // The quiet style would give away a zero behind the mask, so masked rows never get it.
    out.quiet = !amountMasked && zero;
    return out;
}

bool isZeroIdleAccount(const AccountListRow& row, const std::optional<CreditCardListSummary>& summary,
                       bool individuallyHidden, bool loanRow)
{
    if (individuallyHidden)
        return false;
    // The row's own type also counts here, so a loan passed without loanRow still follows the loan
    // rule.
    if (loanRow || row.type == ledger::kLoanAccountType)
        return ledger::normalizeCurrency(row.currency) ? row.balanceMinor <= 0 : row.balanceMinor == 0;
    if (row.type == ledger::kCreditAccountType)
        return row.balanceMinor == 0 && (!summary || summary->pendingRepaymentMinor == 0)
            && uncreditedInstallment(row.creditInfo) == 0;
    return row.balanceMinor == 0;
}

// With group 1,2,3,4, shown 1,3,4 and a drag from 0 to 2, the shown ids become 3,4,1 and the
// result is 3,2,4,1.
std::optional<QList<qint64>> reorderedGroupIds(const QList<qint64>& groupIds, const QList<qint64>& shownIds, int from,
                                               int to)
{
    if (from == to || from < 0 || to < 0 || from >= shownIds.size() || to >= shownIds.size())
        return std::nullopt;
    QList<qint64> moved = shownIds;
    moved.move(from, to);
    QList<qint64> out;
    out.reserve(groupIds.size());
    qsizetype next = 0;
    // Each match takes the next moved id, so groupIds must hold no more matches than shownIds has
    // entries; a repeated id would run past the end.
    for (qint64 id : groupIds)
        out << (shownIds.contains(id) ? moved.at(next++) : id);
    return out;
}

} // namespace zm::account
