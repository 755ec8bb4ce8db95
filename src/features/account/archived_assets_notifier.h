// The archived-accounts sheet's state: the book's hidden (status 1) and
// settled (status 2) accounts in list order, the tab (1 hidden, 2 settled;
// it opens on "已结清" when only settled accounts exist), the accounts whose
// restore runs, and the restore itself (a settled loan reopens through
// DebtService, anything else returns to status 0 through LedgerService).
// `closeRequested` asks the sheet to close once the last archived account
// it showed has left.
#pragma once

#include "features/framework/async_action.h"
#include "features/framework/screen_inputs.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace zm::account {

// The amount an archived row shows ("***" when masked): a loan 0 when it is
// settled or has a currency and a negative balance; a card its
// creditBalanceLabel; anything else its balance.
QString archivedAssetAmountText(const db::Asset& asset, bool masked);
// "借出" / "借入" for loans, "信用账户", else "资金账户"; " · " and the
// currency when one is stored.
QString archivedAssetKindText(const db::Asset& asset);

class ArchivedAssetsNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool hideAllAmounts READ hideAllAmounts WRITE setHideAllAmounts NOTIFY changed)
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QVariantList hiddenRows READ hiddenRows NOTIFY changed)
    Q_PROPERTY(QVariantList settledRows READ settledRows NOTIFY changed)

public:
    explicit ArchivedAssetsNotifier(QObject* parent = nullptr);
    ~ArchivedAssetsNotifier() override;

    bool hideAllAmounts() const { return m_hideAllAmounts; }
    void setHideAllAmounts(bool on);
    int tab() const { return m_tab; }
    void setTab(int tab);
    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    QVariantList hiddenRows() const { return m_hiddenRows; }
    QVariantList settledRows() const { return m_settledRows; }

    Q_INVOKABLE void restore(int id);
    // True when the account is a loan (its detail is the loan's).
    Q_INVOKABLE bool isLoan(int id) const;
    QCoro::Task<bool> restoreAsync(qint64 id);

signals:
    void changed();
    void message(const QString& text);
    void closeRequested();

private:
    void followInputs() override;
    void inputsChanged() override;
    void rebuild();
    QVariantMap rowMap(const db::Asset& asset, bool masked) const;

    bool m_hideAllAmounts = false;
    int m_tab = 1;
    bool m_tabDecided = false;
    bool m_shownArchived = false;
    bool m_loading = true;
    QString m_error;
    std::vector<db::Asset> m_archived;
    QSet<qint64> m_restoring;
    QVariantList m_hiddenRows;
    QVariantList m_settledRows;
    fw::AsyncAction m_action{[this] { emit changed(); }};
};

} // namespace zm::account
