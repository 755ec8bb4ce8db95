// One savings plan's detail screen: the header (status, conduct tip counted
// to localDateProvider's date, saved and target amounts, progress, accounts,
// remark), the merged schedule with
// its slots and the deposits outside it, or a free plan's deposits with
// their running totals; every amount masked as the hidden-amount settings
// and the hidden accounts (current and historical) ask. The writes of the
// screen (archive or restore, delete, cancel a deposit) and of its two
// check-in dialogs go through SavingsService under a fresh command id each;
// the saved-amount repair runs once when the screen first gets its inputs.
//
// The slot list can hold 36,600 slots: QML asks for one slot at a time
// (slotAt) as its list view scrolls, so only the shown rows are made.
#pragma once

#include "features/framework/async_action.h"
#include "features/framework/screen_inputs.h"
#include "features/savings/savings_detail_values.h"
#include "features/savings/savings_form.h"
#include "features/savings/savings_providers.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace zm::savings {

class SavingsDetailNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(int planId READ planId WRITE setPlanId NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // The plan is gone (deleted, or never existed).
    Q_PROPERTY(bool missing READ missing NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool masked READ masked NOTIFY changed)
    Q_PROPERTY(zm::savings::SavingsDetailHeader header READ header NOTIFY headerChanged)
    Q_PROPERTY(bool isFree READ isFree NOTIFY changed)
    Q_PROPERTY(int slotCount READ slotCount NOTIFY changed)
    // Free plans: one row per deposit, newest first.
    Q_PROPERTY(QList<zm::savings::SavingsDepositRow> freeRows READ freeRows NOTIFY rowsChanged)
    // Scheduled plans: the deposits matched to no slot, newest first.
    Q_PROPERTY(QList<zm::savings::SavingsDepositRow> extraRows READ extraRows NOTIFY rowsChanged)
    Q_PROPERTY(bool hasLinkedRecords READ hasLinkedRecords NOTIFY changed)
    // Bumped whenever the slots change, so the list's delegates ask again.
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    explicit SavingsDetailNotifier(QObject* parent = nullptr);
    ~SavingsDetailNotifier() override;

    int planId() const { return int(m_planId); }
    void setPlanId(int id);
    bool loading() const { return m_loading; }
    bool missing() const { return !m_loading && m_error.isEmpty() && !m_view; }
    QString error() const { return m_error; }
    bool masked() const { return m_masked; }
    SavingsDetailHeader header() const { return m_header; }
    bool isFree() const;
    int slotCount() const { return m_view ? int(m_view->schedule.scheduleSlots.size()) : 0; }
    QList<SavingsDepositRow> freeRows() const { return m_freeRows; }
    QList<SavingsDepositRow> extraRows() const { return m_extraRows; }
    bool hasLinkedRecords() const { return m_view && m_view->hasLinkedRecords; }
    int revision() const { return m_revision; }
    bool busy() const { return m_action.busy(); }

    // One slot of the schedule; not valid outside the list.
    Q_INVOKABLE zm::savings::SavingsSlotRow slotAt(int index) const;
    Q_INVOKABLE zm::savings::SavingsSlotDialogSetup slotDialogSetup(int index) const;
    Q_INVOKABLE zm::savings::SavingsFreeDialogSetup freeDialogSetup() const;
    // The cumulative mode's preview line for the typed target.
    Q_INVOKABLE QString cumulativePreview(const QString& targetText) const;

    // The screen's writes: `message(text)` is not used; `failed(text)` on a
    // refusal, `deleted()` after the plan was deleted.
    Q_INVOKABLE void setArchived(bool archived);
    Q_INVOKABLE void deletePlan(bool deleteTransfers);
    Q_INVOKABLE void cancelDeposit(int depositId);
    // The dialogs' writes, each ending with dialogFinished(ok, message).
    Q_INVOKABLE void submitSlotCheckIn(int index, const QString& amountText, const QString& remark);
    Q_INVOKABLE void submitFreeCheckIn(bool cumulative, const QString& amountText, const QString& remark);

    QCoro::Task<bool> setArchivedAsync(bool archived);
    QCoro::Task<bool> deletePlanAsync(bool deleteTransfers);
    QCoro::Task<bool> cancelDepositAsync(qint64 depositId);
    QCoro::Task<bool> submitSlotCheckInAsync(int index, QString amountText, QString remark, qint64 nowMs);
    QCoro::Task<bool> submitFreeCheckInAsync(bool cumulative, QString amountText, QString remark, qint64 nowMs);
    // The last command id a write used (tests).
    QString lastCommandId() const { return m_lastCommandId; }

    // parseSavingsDepositMinor (savings_form.h).
    static BigInt parseDepositMinor(const QString& text);
    // The instant of a slot check-in: the slot's day at the wall-clock time of `nowMs`.
    static qint64 slotCheckInTime(const LocalCalendarDate& slotDate, qint64 nowMs);

signals:
    void changed();
    void headerChanged();
    void rowsChanged();
    void failed(const QString& text);
    void deleted();
    void dialogFinished(bool ok, const QString& message);

private:
    void followInputs() override;
    void inputsChanged() override;
    void rebuild();
    void setHeader(SavingsDetailHeader header);
    // Emits rowsChanged when either list differs.
    void setRows(QList<SavingsDepositRow> free, QList<SavingsDepositRow> extra);
    // A write of the screen under a fresh command id; a refusal goes to `failed`.
    using ScreenWrite = std::function<QCoro::Task<>(std::shared_ptr<SavingsService>, QString commandId,
                                                    QPointer<fw::ProviderContainer> container)>;
    QCoro::Task<bool> runScreenWrite(ScreenWrite write);
    QCoro::Task<bool> runDialog(std::function<QCoro::Task<>(std::shared_ptr<SavingsService>)> write);
    // Writes the check-in of a dialog, or shows its refusal, through runDialog.
    QCoro::Task<bool> submitCheckIn(SavingsCheckInOutcome outcome);
    QString money(const BigInt& minor) const;

    qint64 m_planId = -1;
    bool m_loading = true;
    bool m_masked = false;
    int m_revision = 0;
    QString m_error;
    QString m_lastCommandId;
    std::optional<SavingsPlanDetailView> m_view;
    SavingsDetailHeader m_header;
    QList<SavingsDepositRow> m_freeRows;
    QList<SavingsDepositRow> m_extraRows;
    fw::AsyncAction m_action{[this] { emit changed(); }};
};

} // namespace zm::savings
