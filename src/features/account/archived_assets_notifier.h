// The archived-accounts sheet's state: the book's hidden (status 1) and
// settled (status 2) accounts in list order, the tab (1 hidden, 2 settled;
// it opens on "已结清" when only settled accounts exist), the accounts whose
// restore runs, and the restore itself (a settled loan reopens through
// DebtService, anything else returns to status 0 through LedgerService).
// `closeRequested` asks the sheet to close once the last archived account
// it showed has left.
#pragma once

#include "domain/ledger/account_codes.h"
#include "features/framework/async_action.h"
#include "features/framework/screen_inputs.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

namespace zm::account {

// The amount an archived row shows ("***" when masked): a loan 0 when it is
// settled or has a currency and a negative balance; a card its
// creditBalanceLabel; anything else its balance.
QString archivedAssetAmountText(const db::Asset& asset, bool masked);
// "借出" / "借入" for loans, "信用账户", else "资金账户"; " · " and the
// currency when one is stored.
QString archivedAssetKindText(const db::Asset& asset);

// One archived account of the sheet.
class ArchivedAssetRow {
    Q_GADGET
    QML_VALUE_TYPE(archivedAssetRow)
    Q_PROPERTY(int id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(int type MEMBER type CONSTANT)
    Q_PROPERTY(int subType MEMBER subType CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(QString color MEMBER color CONSTANT)
    Q_PROPERTY(QString kindText MEMBER kindText CONSTANT)
    Q_PROPERTY(QString amount MEMBER amount CONSTANT)
    // Its restore runs.
    Q_PROPERTY(bool restoring MEMBER restoring CONSTANT)

public:
    int id = 0;
    QString name;
    int type = 0, subType = -1;
    QString icon, color, kindText, amount;
    bool restoring = false;

    friend bool operator==(const ArchivedAssetRow&, const ArchivedAssetRow&) = default;
};

struct ArchivedAssetRowList {
    Q_GADGET
    QML_FOREIGN(QList<zm::account::ArchivedAssetRow>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::account::ArchivedAssetRow)
};

class ArchivedAssetsNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool hideAllAmounts READ hideAllAmounts WRITE setHideAllAmounts NOTIFY hideAllAmountsChanged)
    // The AccountStatus code of the tab: hidden or settled.
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY tabChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY statusChanged)
    Q_PROPERTY(QString error READ error NOTIFY statusChanged)
    Q_PROPERTY(QList<zm::account::ArchivedAssetRow> hiddenRows READ hiddenRows NOTIFY rowsChanged)
    Q_PROPERTY(QList<zm::account::ArchivedAssetRow> settledRows READ settledRows NOTIFY rowsChanged)

public:
    explicit ArchivedAssetsNotifier(QObject* parent = nullptr);
    ~ArchivedAssetsNotifier() override;

    bool hideAllAmounts() const { return m_hideAllAmounts; }
    void setHideAllAmounts(bool on);
    int tab() const { return m_tab; }
    void setTab(int tab);
    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    QList<ArchivedAssetRow> hiddenRows() const { return m_hiddenRows; }
    QList<ArchivedAssetRow> settledRows() const { return m_settledRows; }

    Q_INVOKABLE void restore(int id);
    // True when the account is a loan (its detail is the loan's).
    Q_INVOKABLE bool isLoan(int id) const;
    QCoro::Task<bool> restoreAsync(qint64 id);

signals:
    void hideAllAmountsChanged();
    void tabChanged();
    void statusChanged();
    void rowsChanged();
    void message(const QString& text);
    void closeRequested();

private:
    void followInputs() override;
    void inputsChanged() override;
    void rebuild();
    ArchivedAssetRow rowOf(const db::Asset& asset, bool masked) const;

    bool m_hideAllAmounts = false;
    int m_tab = int(ledger::kAccountHidden);
    bool m_tabDecided = false;
    bool m_shownArchived = false;
    bool m_loading = true;
    QString m_error;
    std::vector<db::Asset> m_archived;
    QSet<qint64> m_restoring;
    QList<ArchivedAssetRow> m_hiddenRows;
    QList<ArchivedAssetRow> m_settledRows;
    fw::AsyncAction m_action;
};

} // namespace zm::account
