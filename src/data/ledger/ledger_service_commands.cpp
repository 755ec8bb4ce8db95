// LedgerService's refunds, reimbursements, advance settlement and account
// operations: each awaits its command (record_children.h,
// account_commands.h) as one worker unit and decodes the result.
#include "data/ledger/ledger_service.h"

namespace zm::ledger {

// Parameters are taken by value, here and in the methods below, because the coroutine can suspend
// at co_await and outlive the caller's arguments. A failure of the command surfaces from that
// co_await, so the co_return is reached only on success.
QCoro::Task<QString> LedgerService::addRefund(QString commandId, QString originId, ledger::ChildRecordDraft draft)
{
    const QString id = co_await awaitCommand(m_db, std::move(commandId), ledger::addRefundCommand(originId, draft));
    co_return id;
}

QCoro::Task<QString> LedgerService::addReimbursement(QString commandId, QString originId,
                                                     ledger::ChildRecordDraft draft)
{
    const QString id =
        co_await awaitCommand(m_db, std::move(commandId), ledger::addReimbursementCommand(originId, draft));
    co_return id;
}

QCoro::Task<QStringList> LedgerService::addReimbursementsBatch(QString commandId, ledger::ReimbursementBatchDraft draft)
{
    // A command yields a single string, so the ids of all receipts travel encoded in it and are
    // unpacked only after the await.
    const QString result =
        co_await awaitCommand(m_db, std::move(commandId), ledger::addReimbursementsBatchCommand(draft));
    co_return ledger::decodeReceiptIds(result);
}

QCoro::Task<QString> LedgerService::settleAdvance(QString commandId, QString originId, ledger::ChildRecordDraft draft,
                                                  bool finish)
{
    // finish goes into the command along with the draft; nothing is decided about partial or full
    // settlement here.
    const QString id =
        co_await awaitCommand(m_db, std::move(commandId), ledger::settleAdvanceCommand(originId, draft, finish));
    co_return id;
}

QCoro::Task<qint64> LedgerService::createAsset(QString commandId, ledger::NewAsset asset)
{
    const QString result = co_await awaitCommand(m_db, std::move(commandId), ledger::createAssetCommand(asset));
    // The new account's id arrives as decimal text: "42" becomes 42.
    co_return result.toLongLong();
}

QCoro::Task<> LedgerService::updateAsset(QString commandId, qint64 assetId, ledger::AssetChanges changes)
{
    // There is no value to hand back, so the result is dropped; completing without an exception is
    // the success signal.
    co_await awaitCommand(m_db, std::move(commandId), ledger::updateAssetCommand(assetId, changes));
}

QCoro::Task<> LedgerService::setAssetStatus(QString commandId, qint64 assetId, qint64 status)
{
    co_await awaitCommand(m_db, std::move(commandId), ledger::setAssetStatusCommand(assetId, status));
}

QCoro::Task<> LedgerService::reorderAssets(QString commandId, QList<qint64> orderedIds)
{
    // The whole list goes into one command, so a single command id covers the entire reordering.
    co_await awaitCommand(m_db, std::move(commandId), ledger::reorderAssetsCommand(orderedIds));
}

QCoro::Task<std::optional<QString>> LedgerService::adjustBalance(QString commandId, qint64 assetId, qint64 bookId,
                                                                 qint64 recordTime, Money target)
{
    Command command = ledger::adjustBalanceCommand(assetId, bookId, recordTime, target);
    const QString result = co_await awaitCommand(m_db, std::move(commandId), std::move(command));
    // An empty result means the balance already equalled target and no adjustment record was
    // written, so it maps to nullopt; other text is the adjustment record's id.
    co_return result.isEmpty() ? std::nullopt : std::optional<QString>(result);
}

QCoro::Task<> LedgerService::deleteAsset(QString commandId, qint64 assetId)
{
    co_await awaitCommand(m_db, std::move(commandId), ledger::deleteAssetCommand(assetId));
}

} // namespace zm::ledger
