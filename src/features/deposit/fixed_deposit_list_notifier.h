// The fixed-deposit list's state: the overview of the current account filter
// (live; every write of the deposit service reaches it by itself), the three
// base-currency totals, one card per deposit, the filter options, and the
// list's actions: settling matured deposits, deleting a deposit and opening
// the interest record of a settled one. Snack-bar texts arrive through
// `message`; the screen owns the dialogs.
#pragma once

#include "core/local_zone.h"
#include "features/deposit/deposit_providers.h"
#include "features/framework/async_action.h"
#include "features/framework/screen_inputs.h"
#include "ui/kit/option_value.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

namespace zm::deposit {

// One deposit's card.
class FixedDepositCard {
    Q_GADGET
    QML_VALUE_TYPE(fixedDepositCard)
    Q_PROPERTY(QString key MEMBER key CONSTANT) // "<host>_<index>"
    Q_PROPERTY(int hostId MEMBER hostId CONSTANT)
    Q_PROPERTY(int index MEMBER index CONSTANT)
    Q_PROPERTY(QString hostName MEMBER hostName CONSTANT)
    Q_PROPERTY(bool settled MEMBER settled CONSTANT)
    Q_PROPERTY(QString statusText MEMBER statusText CONSTANT)
    Q_PROPERTY(QString principalText MEMBER principalText CONSTANT)
    Q_PROPERTY(QString incomeText MEMBER incomeText CONSTANT)
    Q_PROPERTY(QString rateLine MEMBER rateLine CONSTANT)
    Q_PROPERTY(QString sourceLine MEMBER sourceLine CONSTANT) // "" without a source account
    Q_PROPERTY(QString remarkLine MEMBER remarkLine CONSTANT) // "" without a remark
    Q_PROPERTY(bool masked MEMBER masked CONSTANT)

public:
    QString key;
    int hostId = 0, index = 0;
    QString hostName;
    bool settled = false;
    QString statusText, principalText, incomeText, rateLine, sourceLine, remarkLine;
    bool masked = false;

    friend bool operator==(const FixedDepositCard&, const FixedDepositCard&) = default;
};

struct FixedDepositCardList {
    Q_GADGET
    QML_FOREIGN(QList<zm::deposit::FixedDepositCard>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::deposit::FixedDepositCard)
};

class FixedDepositListNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    // The account filter: an account id, or -1 for every eligible account.
    // Setting it from QML (the hub's initial filter) starts no settlement.
    Q_PROPERTY(int filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY statusChanged)
    Q_PROPERTY(QString error READ error NOTIFY statusChanged)
    Q_PROPERTY(bool settling READ settling NOTIFY settlingChanged)
    // "全部合格账户" (-1) and each eligible account.
    Q_PROPERTY(QList<zm::ui::OptionValue> filterOptions READ filterOptions NOTIFY optionsChanged)
    // The filter the bar shows: the filter when it is listed, else -1.
    Q_PROPERTY(int shownFilter READ shownFilter NOTIFY optionsChanged)
    // The three totals and one card per deposit in overview order.
    Q_PROPERTY(QString principalText READ principalText NOTIFY entriesChanged)
    Q_PROPERTY(QString pendingIncomeText READ pendingIncomeText NOTIFY entriesChanged)
    Q_PROPERTY(QString settledIncomeText READ settledIncomeText NOTIFY entriesChanged)
    Q_PROPERTY(QList<zm::deposit::FixedDepositCard> entries READ entries NOTIFY entriesChanged)

public:
    explicit FixedDepositListNotifier(QObject* parent = nullptr);
    ~FixedDepositListNotifier() override;

    int filter() const { return int(m_filter.value_or(kAllDepositHosts)); }
    void setFilter(int filter);
    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    bool settling() const { return m_settling; }
    QList<ui::OptionValue> filterOptions() const { return m_options; }
    int shownFilter() const { return m_shownFilter; }
    QString principalText() const { return m_principal; }
    QString pendingIncomeText() const { return m_pending; }
    QString settledIncomeText() const { return m_settled; }
    QList<FixedDepositCard> entries() const { return m_entries; }

    // The filter bar's choice: sets the filter (-1: none) and settles.
    Q_INVOKABLE void chooseFilter(int filter);
    // After the first frame: settles unless the start-up sync still runs.
    Q_INVOKABLE void openingSettle();
    // Settles the matured deposits of the current filter; a call while one
    // runs does nothing.
    Q_INVOKABLE void triggerSettle();
    QCoro::Task<> triggerSettleAsync();
    // After the editor closed (saved or not): every overview again, settle.
    Q_INVOKABLE void editorClosed();
    // Deletes the deposit (after the screen's confirmation) under a fresh id.
    Q_INVOKABLE void deleteDeposit(int hostId, int index);
    QCoro::Task<bool> deleteDepositAsync(qint64 hostId, qint64 index);
    // A settled deposit's income chip: `openRecord(id)` when its interest
    // record exists, else the message "账单已不存在".
    Q_INVOKABLE void openIncome(int hostId, int index);
    QCoro::Task<> openIncomeAsync(qint64 hostId, qint64 index);

    // One deposit's card.
    static FixedDepositCard cardOf(const FixedDepositEntry& entry, bool masked, const LocalClock& clock);

signals:
    void filterChanged();
    void statusChanged();
    void optionsChanged();
    void entriesChanged();
    void settlingChanged(bool settling);
    void message(const QString& text);
    void openRecord(const QString& recordId);

private:
    void followInputs() override;
    void inputsChanged() override;
    void listenToOverview();
    void setSettling(bool settling);
    std::optional<FixedDepositEntry> entryAt(qint64 hostId, qint64 index) const;

    std::optional<qint64> m_filter;
    quint64 m_overviewHandle = 0;
    QPointer<fw::ProviderContainer> m_listened;
    std::optional<FixedDepositOverview> m_overview;
    bool m_loading = true;
    bool m_settling = false;
    QString m_error;
    QList<ui::OptionValue> m_options;
    int m_shownFilter = -1;
    QString m_principal, m_pending, m_settled;
    QList<FixedDepositCard> m_entries;
    fw::AsyncAction m_action;
};

} // namespace zm::deposit
