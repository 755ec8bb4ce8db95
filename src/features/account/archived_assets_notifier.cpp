/*
 * Splits the book's non-active accounts into hidden and settled rows for a sheet and restores one
 * of them on request. A change of the followed inputs goes through inputsChanged, which refreshes
 * the status and the m_archived copy; rebuild then turns that copy into rows and emits only when
 * they differ. restoreAsync marks an id in m_restoring, runs the write through m_action and
 * unmarks the id. It leaves m_archived alone, so a restored account goes only when a later input
 * stops listing it as archived.
 */
#include "features/account/archived_assets_notifier.h"

#include "core/failure.h"
#include "data/debt/debt_service.h"
#include "data/ledger/ledger_service.h"
#include "domain/account/credit_card_summary.h"
#include "domain/ledger/account_codes.h"
#include "features/backup/backup_public.h"
#include "features/framework/command_ids.h"
#include "features/debt/debt_public.h"
#include "ui/kit/amount_text.h"
#include "ui/kit/display_format.h"

#include <QPointer>

namespace zm::account {

QString archivedAssetAmountText(const db::Asset& asset, bool masked)
{
    // Masking is tested first, so a masked row does not even show that its loan is settled or its
    // card in debt.
    if (masked)
        return ui::maskedText();
    if (asset.type == ledger::kLoanAccountType) {
        const bool hasCurrency = asset.currency && !asset.currency->trimmed().isEmpty();
        // A loan with currency "USD" and balance -500 shows zero, as does a settled one at 300;
        // with no currency, or a blank one, -500 is formatted as it stands.
        const bool shownZero = asset.status == ledger::kAccountSettled || (hasCurrency && asset.balanceMinor < 0);
        return ui::formatMinor(shownZero ? BigInt(0) : asset.balanceMinor);
    }
    if (asset.type == ledger::kCreditAccountType)
        return creditBalanceLabel(asset.balanceMinor);
    return ui::formatMinor(asset.balanceMinor);
}

QString archivedAssetKindText(const db::Asset& asset)
{
    QString kind = asset.type == ledger::kLoanAccountType
        ? (asset.subType == ledger::kLoanSubTypeLent ? QStringLiteral("借出") : QStringLiteral("借入"))
        : asset.type == ledger::kCreditAccountType ? QStringLiteral("信用账户")
                                                   : QStringLiteral("资金账户");
    if (asset.currency && !asset.currency->isEmpty())
        kind += QStringLiteral(" · ") + *asset.currency;
    return kind;
}

ArchivedAssetsNotifier::ArchivedAssetsNotifier(QObject* parent) : fw::ScreenViewModel(parent) {}

// Started restores hold `this`, so the action must learn here that its owner is going.
ArchivedAssetsNotifier::~ArchivedAssetsNotifier() { m_action.ownerGone(); }

void ArchivedAssetsNotifier::setHideAllAmounts(bool on)
{
    if (m_hideAllAmounts == on)
        return;
    m_hideAllAmounts = on;
    emit hideAllAmountsChanged();
    // The amount texts are stored inside the rows, so a new mask needs new rows.
    rebuild();
}

void ArchivedAssetsNotifier::setTab(int tab)
{
    // Any code but kAccountSettled selects the hidden tab, so m_tab holds one of two values.
    const int t = int(tab == ledger::kAccountSettled ? ledger::kAccountSettled : ledger::kAccountHidden);
    if (t == m_tab)
        return;
    m_tab = t;
    emit tabChanged();
}

void ArchivedAssetsNotifier::followInputs()
{
    inputs().follow(bookAssetsProvider);
    inputs().follow(assetListDisplayPrefsProvider);
}

void ArchivedAssetsNotifier::inputsChanged()
{
    const auto assets = inputs().valueOf(bookAssetsProvider);
    const QString error = inputs().errorMessage();
    const bool loading = !assets && error.isEmpty();
    if (error != m_error || loading != m_loading) {
        m_error = error;
        m_loading = loading;
        emit statusChanged();
    }
    // Without a list the earlier accounts stay, so an error neither empties the sheet nor asks it
    // to close.
    if (assets) {
        m_archived.clear();
        for (const db::Asset& a : *assets) {
            if (a.status != ledger::kAccountActive)
                m_archived.push_back(a);
        }
        qsizetype hidden = 0;
        for (const db::Asset& a : m_archived)
            hidden += a.status != ledger::kAccountSettled ? 1 : 0;
        const qsizetype settled = qsizetype(m_archived.size()) - hidden;
        // The first list decides the tab: "已结清" when it alone has accounts.
        if (!m_tabDecided) {
            m_tabDecided = true;
            // With 0 hidden and 2 settled accounts the settled tab opens; with 1 and 2, or with
            // none at all, the hidden one does.
            setTab(int(hidden == 0 && settled > 0 ? ledger::kAccountSettled : ledger::kAccountHidden));
        }
        if (!m_archived.empty()) {
            m_shownArchived = true;
        } else if (m_shownArchived) {
            // Clearing the flag gives one close request per emptying; a sheet that never had an
            // account is not asked to close.
            m_shownArchived = false;
            // Queued, so the request arrives after this method has rebuilt the rows, and a
            // receiver may then destroy the sheet.
            QMetaObject::invokeMethod(this, &ArchivedAssetsNotifier::closeRequested, Qt::QueuedConnection);
        }
    }
    rebuild();
}

ArchivedAssetRow ArchivedAssetsNotifier::rowOf(const db::Asset& asset, bool masked) const
{
    ArchivedAssetRow out;
    out.id = int(asset.id);
    out.name = asset.name;
    out.type = int(asset.type);
    out.subType = int(asset.subType);
    out.icon = asset.icon;
    out.color = asset.color.value_or(QString());
    out.kindText = archivedAssetKindText(asset);
    out.amount = archivedAssetAmountText(asset, masked);
    out.restoring = m_restoring.contains(asset.id);
    return out;
}

void ArchivedAssetsNotifier::rebuild()
{
    const AmountMask mask = inputs().amountMask().value_or(AmountMask());
    QList<ArchivedAssetRow> hiddenRows, settledRows;
    for (const db::Asset& a : m_archived) {
        // The sheet's own switch hides each amount; otherwise the mask decides by account.
        const bool masked = m_hideAllAmounts || mask.hides(a.id);
        (a.status == ledger::kAccountSettled ? settledRows : hiddenRows) << rowOf(a, masked);
    }
    if (hiddenRows != m_hiddenRows || settledRows != m_settledRows) {
        m_hiddenRows = std::move(hiddenRows);
        m_settledRows = std::move(settledRows);
        emit rowsChanged();
    }
}

bool ArchivedAssetsNotifier::isLoan(int id) const
{
    for (const db::Asset& a : m_archived) {
        if (a.id == id)
            return a.type == ledger::kLoanAccountType;
    }
    return false;
}

// A QCoro task starts at once and runs on when its handle is dropped; a failure reaches the view
// through `message`.
void ArchivedAssetsNotifier::restore(int id) { restoreAsync(id); }

QCoro::Task<bool> ArchivedAssetsNotifier::restoreAsync(qint64 id)
{
    std::optional<db::Asset> account;
    for (const db::Asset& a : m_archived) {
        if (a.id == id)
            account = a;
    }
    // The m_restoring test keeps a second tap from sending a second write while the first runs.
    if (!account || m_restoring.contains(id))
        co_return false;
    m_restoring.insert(id);
    rebuild();
    QPointer<fw::ProviderContainer> c = container();
    // Only a settled loan takes the debt service; a merely hidden loan returns through the ledger
    // like other accounts.
    const bool settledLoan = account->type == ledger::kLoanAccountType && account->status == ledger::kAccountSettled;
    std::function<QCoro::Task<>()> body = [this, c, id, settledLoan]() -> QCoro::Task<> {
        if (!c)
            co_return;
        if (settledLoan) {
            std::shared_ptr<debt::DebtService> debts = co_await m_action.step(c->read(debt::debtServiceProvider));
            co_await m_action.step(debts->reopenDebt(fw::freshUuid(), id));
        } else {
            std::shared_ptr<ledger::LedgerService> ledger = co_await m_action.step(c->read(ledgerServiceProvider));
            co_await m_action.step(ledger->setAssetStatus(fw::freshUuid(), id, ledger::kAccountActive));
        }
    };
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) { emit message(failureMessageOf(e)); };
    // Taken before the await: afterwards `this` may be gone, and only this local can tell without
    // touching a member.
    const fw::Liveness alive = m_action.liveness();
    const bool ok = co_await m_action.launch(std::move(body), std::move(failed));
    if (alive) {
        // Done after success and failure alike, so a failed restore can be tried again.
        m_restoring.remove(id);
        rebuild();
    }
    co_return ok;
}

} // namespace zm::account
