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

QVariantMap DebtListNotifier::itemMap(const DebtListItem& item, bool hidden)
{
    const db::Asset& a = item.asset;
    const bool borrowed = a.subType == ledger::kLoanSubTypeBorrowed;
    QStringList parts{borrowed ? QStringLiteral("借入") : QStringLiteral("借出"),
                      QStringLiteral("总额 ") + ui::amountText(item.totalPrincipalMinor, hidden)};
    if (a.currency)
        parts << *a.currency;
    if (!item.counted)
        parts << QStringLiteral("不计入资产");
    if (item.loanInfo.endDate >= 1)
        parts << QStringLiteral("到期 ") + ui::formatDate(QDateTime::fromMSecsSinceEpoch(item.loanInfo.endDate).date());
    return QVariantMap{{QStringLiteral("id"), a.id},
                       {QStringLiteral("name"), a.name},
                       {QStringLiteral("borrowed"), borrowed},
                       {QStringLiteral("balance"), ui::amountText(item.remainingMinor, hidden)},
                       {QStringLiteral("detail"), parts.join(QStringLiteral(" · "))},
                       {QStringLiteral("progress"), ui::amountText(item.progressText, hidden)},
                       {QStringLiteral("hidden"), hidden}};
}

void DebtListNotifier::inputsChanged()
{
    m_statusTab = inputs().valueOf(debtStatusTabProvider).value_or(0);
    m_allBooks = inputs().valueOf(debtAllBooksScopeProvider).value_or(false);
    const auto book = inputs().currentBook();
    m_scopeLabel = m_allBooks ? QStringLiteral("全部账本") : book ? book->name : QStringLiteral("当前账本");
    m_error = inputs().errorMessage();
    const auto view = inputs().valueOf(debtListViewProvider);
    const account::AmountMask mask = inputs().amountMask().value_or(account::AmountMask());
    const account::AssetListDisplayPrefs prefs =
        inputs().valueOf(assetListDisplayPrefsProvider).value_or(account::AssetListDisplayPrefs());
    m_loading = !view && m_error.isEmpty();
    if (view) {
        // The totals hide with hide-all, the header switch or any hidden active loan.
        bool masked = mask.hideAll || prefs.hideOverviewHeader();
        m_active.clear();
        m_settled.clear();
        for (const DebtListItem& item : view->activeItems) {
            const bool hidden = mask.hides(item.asset.id);
            masked = masked || hidden;
            m_active << itemMap(item, hidden);
        }
        for (const DebtListItem& item : view->settledItems)
            m_settled << itemMap(item, mask.hides(item.asset.id));
        m_receivable = ui::amountText(view->overview.receivableMinor, masked);
        m_payable = ui::amountText(view->overview.payableMinor, masked);
        m_net = ui::amountText(view->overview.receivableMinor - view->overview.payableMinor, masked);
    }
    emit changed();
}

void DebtListNotifier::setStatusTab(int status)
{
    if (container())
        DebtScreenState::setStatusTab(*container(), status == 2 ? 2 : 0);
}

void DebtListNotifier::toggleScope()
{
    if (container())
        DebtScreenState::toggleAllBooksScope(*container());
}

} // namespace zm::debt
