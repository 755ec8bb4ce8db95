/*
 * Copies the watched providers into ready-made texts and cards for QML and raises a change signal
 * only for a group that differs. inputsChanged works in a fixed order: scope, status, cards,
 * totals; the last two wait until a view exists. setStatusTab and toggleScope leave the members
 * alone and write the shared screen state, which followInputs watches, so their effect comes back
 * through inputsChanged.
 */
#include "features/debt/debt_list_notifier.h"

#include "ui/kit/amount_text.h"
#include "ui/kit/display_format.h"

#include <QDateTime>

namespace zm::debt {

DebtListNotifier::DebtListNotifier(QObject* parent) : fw::ScreenViewModel(parent) {}

void DebtListNotifier::followInputs()
{
    inputs().follow(debtListViewProvider);
    inputs().follow(debtStatusTabProvider);
    inputs().follow(debtAllBooksScopeProvider);
    inputs().follow(assetListDisplayPrefsProvider);
}

// Masks the total, the balance and the progress, but leaves name, direction, currency and due date
// readable on a hidden card.
DebtListCard DebtListNotifier::cardOf(const DebtListItem& item, bool hidden)
{
    const db::Asset& a = item.asset;
    const bool borrowed = a.subType == ledger::kLoanSubTypeBorrowed;
    QStringList parts{borrowed ? QStringLiteral("借入") : QStringLiteral("借出"),
                      QStringLiteral("总额 ") + ui::amountText(item.totalPrincipalMinor, hidden)};
    if (a.currency)
        parts << *a.currency;
    if (!item.counted)
        parts << QStringLiteral("不计入资产");
    // An end date of -1 or 0 means no due date, so nothing is added.
    if (item.loanInfo.endDate >= 1)
        parts << QStringLiteral("到期 ") + ui::formatDate(QDateTime::fromMSecsSinceEpoch(item.loanInfo.endDate).date());
    DebtListCard out;
    out.id = int(a.id);
    out.name = a.name;
    out.borrowed = borrowed;
    out.balance = ui::amountText(item.remainingMinor, hidden);
    out.detail = parts.join(QStringLiteral(" · "));
    out.progress = ui::amountText(item.progressText, hidden);
    out.hidden = hidden;
    return out;
}

// m_statusTab holds the raw state value; anything but settled is reported as active.
int DebtListNotifier::statusTab() const
{
    return int(m_statusTab == ledger::kAccountSettled ? ledger::kAccountSettled : ledger::kAccountActive);
}

// Reads every input and emits the signal of each group that changed.
void DebtListNotifier::inputsChanged()
{
    const qint64 tab = inputs().valueOf(debtStatusTabProvider).value_or(ledger::kAccountActive);
    const bool allBooks = inputs().valueOf(debtAllBooksScopeProvider).value_or(false);
    const auto book = inputs().currentBook();
    const QString scopeLabel = allBooks ? QStringLiteral("全部账本") : book ? book->name : QStringLiteral("当前账本");
    // The members are assigned before the signal, since QML bindings read the getters again when
    // it fires.
    if (tab != m_statusTab || allBooks != m_allBooks || scopeLabel != m_scopeLabel) {
        m_statusTab = tab;
        m_allBooks = allBooks;
        m_scopeLabel = scopeLabel;
        emit scopeChanged();
    }
    const QString error = inputs().errorMessage();
    const auto view = inputs().valueOf(debtListViewProvider);
    const account::AmountMask mask = inputs().amountMask().value_or(account::AmountMask());
    const account::AssetListDisplayPrefs prefs =
        inputs().valueOf(assetListDisplayPrefsProvider).value_or(account::AssetListDisplayPrefs());
    // An error ends the loading state even though no view has arrived.
    const bool loading = !view && error.isEmpty();
    if (error != m_error || loading != m_loading) {
        m_error = error;
        m_loading = loading;
        emit statusChanged();
    }
    // Without a view the last cards and totals stay as they are; scope and status are already up
    // to date.
    if (!view)
        return;
    // The totals hide with hide-all, the header switch or any hidden active loan.
    bool masked = mask.hideAll || prefs.hideOverviewHeader();
    QList<DebtListCard> active, settled;
    for (const DebtListItem& item : view->activeItems) {
        const bool hidden = mask.hides(item.asset.id);
        masked = masked || hidden;
        active << cardOf(item, hidden);
    }
    // Unlike an active loan, a hidden settled one masks its own card only, not the totals.
    for (const DebtListItem& item : view->settledItems)
        settled << cardOf(item, mask.hides(item.asset.id));
    if (active != m_active || settled != m_settled) {
        m_active = std::move(active);
        m_settled = std::move(settled);
        emit itemsChanged();
    }
    const QString receivable = ui::amountText(view->overview.receivableMinor, masked);
    const QString payable = ui::amountText(view->overview.payableMinor, masked);
    // Subtracted before masking, in minor units: 50000 receivable and 20000 payable give 30000,
    // and more payable than receivable gives a negative net.
    const QString net = ui::amountText(view->overview.receivableMinor - view->overview.payableMinor, masked);
    if (receivable != m_receivable || payable != m_payable || net != m_net) {
        m_receivable = receivable;
        m_payable = payable;
        m_net = net;
        emit totalsChanged();
    }
}

void DebtListNotifier::setStatusTab(int status)
{
    if (container())
        DebtScreenState::setStatusTab(
            *container(), status == ledger::kAccountSettled ? ledger::kAccountSettled : ledger::kAccountActive);
}

void DebtListNotifier::toggleScope()
{
    if (container())
        DebtScreenState::toggleAllBooksScope(*container());
}

} // namespace zm::debt
