// The record detail screen's state: follows one record, its accounts,
// categories, tags and link state live, builds the view, and runs the
// screen's writes (delete, refund, reimbursement, settlement) as commands
// with ids from the screen's own CommandIds. Navigation is left to the QML
// page, which knows how the screen was opened.
#pragma once

#include "data/ledger/ledger_queries.h"
#include "features/record_detail/record_child_form.h"
#include "features/framework/async_action.h"
#include "features/framework/command_ids.h"
#include "features/framework/screen_inputs.h"
#include "features/record_detail/record_detail_view.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace zm::fw {
class ProviderContainer;
}

namespace zm::record_detail {

// The link-state streams of the current database.
extern const fw::Provider<std::shared_ptr<RecordLinkStateHub>> recordLinkStateHubProvider;

class RecordDetailNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString recordId READ recordId WRITE setRecordId NOTIFY recordIdChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY viewChanged)
    Q_PROPERTY(zm::record_detail::RecordDetailView view READ view NOTIFY viewChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    explicit RecordDetailNotifier(QObject* parent = nullptr);
    ~RecordDetailNotifier() override;

    QString recordId() const { return m_recordId; }
    // A new id resets busy and the error and follows the new record.
    void setRecordId(const QString& id);
    bool loading() const { return !m_hasRecordValue; }
    RecordDetailView view() const { return m_view; }
    const RecordDetailView& detailView() const { return m_view; }
    bool busy() const { return m_action.busy(); }
    QString error() const { return m_action.errorMessage(); }
    // The record as last read; none while loading or when it is gone.
    const std::optional<db::LedgerRecord>& record() const { return m_inputs.record; }

    // The inputs of the refund / reimbursement dialog: title, the offered
    // accounts, the preselected account id and the currency symbol of the
    // record's origin currency.
    Q_INVOKABLE zm::record_detail::DetailChildDialogSetup linkDialogSetup(bool isRefund) const;
    // The inputs of the settlement dialog: those of a refund, with the
    // record's own account preselected, its amount and its advance kind.
    Q_INVOKABLE zm::record_detail::DetailChildDialogSetup settleDialogSetup() const;

    // The writes; each runs only while not busy. Results: `deleted()`,
    // `linkAdded(id)`, `settled(id)`; a failure sets `error`.
    Q_INVOKABLE void deleteRecord();
    // A blank form of the child dialogs, for QML to fill in.
    Q_INVOKABLE zm::record_detail::RecordChildForm newChildForm() const { return {}; }
    // A refund or reimbursement of the record.
    Q_INVOKABLE void submitLink(bool isRefund, const zm::record_detail::RecordChildForm& form);
    // The settlement of an advance (with `finish`).
    Q_INVOKABLE void submitSettlement(const zm::record_detail::RecordChildForm& form);
    // Clears busy once the settlement record opened by the screen is closed.
    Q_INVOKABLE void finishSettlementFollowUp();

    // Awaitable forms for C++ callers and tests.
    QCoro::Task<> deleteRecordAsync();
    QCoro::Task<> submitLinkAsync(bool isRefund, RecordChildForm form);
    QCoro::Task<> submitSettlementAsync(RecordChildForm form);

signals:
    void recordIdChanged();
    void viewChanged();
    void busyChanged();
    void errorChanged();
    void deleted();
    void linkAdded(const QString& childId);
    void settled(const QString& settlementId);

private:
    enum class ChildKind { refund, reimbursement, settlement };
    QCoro::Task<> submitChildAsync(ChildKind kind, RecordChildForm form);
    void followInputs() override;
    void inputsChanged() override;
    void onHub();
    void holdLinkState();
    // Follows the record's members (the record and its tags).
    void followRecord();
    // The inputs of the view from the followed providers; the record's
    // failure becomes the error once.
    void readInputs();
    void rebuild();
    void setBusy(bool busy);
    void setError(const QString& error);
    // Emits busyChanged / errorChanged for what the action changed.
    void announceAction();
    // Writes the refund, reimbursement or settlement the dialog returned;
    // answers the new record's id. Fails with the dialog's amount and the
    // service's refusals.
    QCoro::Task<QString> writeChild(ChildKind kind, const RecordChildForm& form);
    std::vector<db::Asset> eligibleAssets() const;
    QString symbolFor(const QString& code) const;

    DatabasePtr m_db; // the database the reads above run on
    std::shared_ptr<RecordLinkStateHub> m_hub;

    QString m_recordId;
    bool m_recordFailed = false; // the record's read failed and its error is shown
    std::unique_ptr<RecordLinkStateHub::Hold> m_linkHold;

    RecordDetailInputs m_inputs;
    std::vector<db::AssetBook> m_assetBooks;
    std::vector<db::Currency> m_currencies;
    bool m_hasRecordValue = false;
    RecordDetailView m_view;

    fw::CommandIds m_commandIds;
    qint64 m_submitSeq = 0;
    bool m_shownBusy = false;
    QString m_shownError;
    // Deletions and child records (busy, error) and the liveness of the
    // watches. The last member: destroyed first.
    fw::AsyncAction m_action{[this] { announceAction(); }};
};

} // namespace zm::record_detail
