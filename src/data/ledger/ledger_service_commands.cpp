// LedgerService's refunds, reimbursements, advance settlement and account
// operations: each runs its command (record_children.h, account_commands.h)
// as one awaited worker unit.
#include "data/ledger/ledger_service.h"

namespace zm {

template <typename T>
QCoro::Task<T> LedgerService::run(QString commandId, Command command,
                                  std::function<T(const QString&)> decode)
{
    if constexpr (std::is_void_v<T>) {
        co_await runCommand<void>(m_db, std::move(commandId), std::move(command.payload), command.action, decode);
    } else {
        T value = co_await runCommand<T>(m_db, std::move(commandId), std::move(command.payload), command.action, decode);
        co_return value;
    }
}

namespace {

QString identity(const QString& result) { return result; }
void ignore(const QString&) {}

} // namespace

QCoro::Task<QString> LedgerService::addRefund(QString commandId, Money amount, qint64 assetId, QString originId,
                                              qint64 recordTime, QString remark)
{
    Command command = ledger::addRefundCommand(amount, assetId, originId, recordTime, remark);
    QString id = co_await run<QString>(std::move(commandId), std::move(command), identity);
    co_return id;
}

QCoro::Task<QString> LedgerService::addReimbursement(QString commandId, Money amount, qint64 assetId,
                                                     QString originId, qint64 recordTime, QString remark)
{
    Command command = ledger::addReimbursementCommand(amount, assetId, originId, recordTime, remark);
    QString id = co_await run<QString>(std::move(commandId), std::move(command), identity);
    co_return id;
}

QCoro::Task<QStringList> LedgerService::addReimbursementsBatch(QString commandId, qint64 assetId,
                                                               std::vector<ledger::ReimbursementItem> items,
                                                               qint64 recordTime, QString remark)
{
    Command command = ledger::addReimbursementsBatchCommand(assetId, items, recordTime, remark);
    QStringList ids = co_await run<QStringList>(std::move(commandId), std::move(command), ledger::decodeReceiptIds);
    co_return ids;
}

QCoro::Task<QString> LedgerService::settleAdvance(QString commandId, Money amount, qint64 assetId, bool finish,
                                                  QString originId, qint64 recordTime, QString remark)
{
    Command command
        = ledger::settleAdvanceCommand(amount, assetId, finish, originId, recordTime, remark);
    QString id = co_await run<QString>(std::move(commandId), std::move(command), identity);
    co_return id;
}

QCoro::Task<qint64> LedgerService::createAsset(QString commandId, ledger::NewAsset asset)
{
    Command command = ledger::createAssetCommand(asset);
    auto decode = [](const QString& result) { return result.toLongLong(); };
    qint64 id = co_await run<qint64>(std::move(commandId), std::move(command), decode);
    co_return id;
}

QCoro::Task<> LedgerService::updateAsset(QString commandId, qint64 assetId, ledger::AssetChanges changes)
{
    Command command = ledger::updateAssetCommand(assetId, changes);
    co_await run<void>(std::move(commandId), std::move(command), ignore);
}

QCoro::Task<> LedgerService::setAssetStatus(QString commandId, qint64 assetId, qint64 status)
{
    Command command = ledger::setAssetStatusCommand(assetId, status);
    co_await run<void>(std::move(commandId), std::move(command), ignore);
}

QCoro::Task<> LedgerService::reorderAssets(QString commandId, QList<qint64> orderedIds)
{
    Command command = ledger::reorderAssetsCommand(orderedIds);
    co_await run<void>(std::move(commandId), std::move(command), ignore);
}

QCoro::Task<std::optional<QString>> LedgerService::adjustBalance(QString commandId, qint64 assetId, qint64 bookId,
                                                                 qint64 recordTime, Money target)
{
    Command command = ledger::adjustBalanceCommand(assetId, bookId, recordTime, target);
    auto decode = [](const QString& result) {
        return result.isEmpty() ? std::nullopt : std::optional<QString>(result);
    };
    std::optional<QString> id = co_await run<std::optional<QString>>(std::move(commandId), std::move(command), decode);
    co_return id;
}

QCoro::Task<> LedgerService::deleteAsset(QString commandId, qint64 assetId)
{
    Command command = ledger::deleteAssetCommand(assetId);
    co_await run<void>(std::move(commandId), std::move(command), ignore);
}

} // namespace zm
