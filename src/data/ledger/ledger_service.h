// LedgerService: the writer of records. Every write is one idempotent
// command; the service holds only the database and keeps no state between
// calls, so any number of instances over one database behave as one.
//
// Commands: createRecord/updateRecord ("save-record-v1": the record id or
// null, then RecordDraft::payload()) and deleteRecord ("delete-record-v1",
// the journal stores the record id); the actions are record_save.h and
// record_deletion.h. The children (refunds, reimbursements, settlements,
// record_children.h) and the account operations (account_commands.h) are
// commands of their own that this service runs awaited; other services and
// tests run the same values with runCommandIn. Lookups by a JSON key guard the
// column with json_valid, so one damaged row never aborts another record's
// edit or deletion.
#pragma once

#include "data/db/database.h"
#include "data/ledger/account_commands.h"
#include "data/ledger/record_children.h"
#include "data/ledger/record_save.h"
#include "data/command/command.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace zm::ledger {

inline const char* const kSaveRecordCommand = "save-record-v1";
inline const char* const kDeleteRecordCommand = "delete-record-v1";

class LedgerService {
public:
    explicit LedgerService(std::shared_ptr<db::AppDatabase> database) : m_db(std::move(database)) {}

    // Creates a record, or edits the record `recordId`; returns its id. A
    // replay of the command returns the id stored in the journal. Fail with
    // the command's, the validation's and the save's Failures.
    QCoro::Task<QString> createRecord(QString commandId, RecordDraft draft);
    QCoro::Task<QString> updateRecord(QString commandId, QString recordId, RecordDraft draft);

    // Deletes the record with its fee record and linked children. A replay
    // returns without touching the ledger. Fails with the command's and the
    // deletion's Failures.
    QCoro::Task<> deleteRecord(QString commandId, QString recordId);

    // Adds a refund child to the expense, income or reimbursable expense
    // `originId`; returns the child's id (see addRefundCommand).
    QCoro::Task<QString> addRefund(QString commandId, QString originId, ledger::ChildRecordDraft draft);
    // Registers a reimbursement receipt; returns its id.
    QCoro::Task<QString> addReimbursement(QString commandId, QString originId, ledger::ChildRecordDraft draft);
    // Registers one receipt per item in one command, all or nothing; returns
    // the receipt ids in item order.
    QCoro::Task<QStringList> addReimbursementsBatch(QString commandId, ledger::ReimbursementBatchDraft draft);
    // Settles an advance income or expense, partially or fully; returns the
    // settlement record's id.
    QCoro::Task<QString> settleAdvance(QString commandId, QString originId, ledger::ChildRecordDraft draft,
                                       bool finish);

    // ---- accounts (see account_commands.h) ----
    QCoro::Task<qint64> createAsset(QString commandId, ledger::NewAsset asset);
    QCoro::Task<> updateAsset(QString commandId, qint64 assetId, ledger::AssetChanges changes);
    QCoro::Task<> setAssetStatus(QString commandId, qint64 assetId, qint64 status);
    QCoro::Task<> reorderAssets(QString commandId, QList<qint64> orderedIds);
    // The adjustment record's id, or none when the balance already is `target`.
    QCoro::Task<std::optional<QString>> adjustBalance(QString commandId, qint64 assetId, qint64 bookId,
                                                      qint64 recordTime, Money target);
    QCoro::Task<> deleteAsset(QString commandId, qint64 assetId);

    // ---- the record commands as values (run awaited above, or with
    // runCommandIn inside a caller's transaction); the results are the
    // record's id. `newRecordId` names a new record (a random UUID when
    // none; the ledger generator and the test ledger builder give their own).
    // The refund, reimbursement, settlement and account commands are in
    // record_children.h and account_commands.h ----
    // Both are the journalled "save-record-v1" command (its payload names
    // the edited record's id, or null for a new record).
    static Command createRecordCommand(const RecordDraft& draft, std::function<QString()> newRecordId = {});
    static Command updateRecordCommand(const QString& recordId, const RecordDraft& draft);
    static Command deleteRecordCommand(const QString& recordId);

private:
    std::shared_ptr<db::AppDatabase> m_db;
};

} // namespace zm::ledger
