#include "data/ledger/ledger_service.h"

#include "data/ledger/record_deletion.h"

namespace zm {

Json LedgerService::saveRecordPayload(const RecordDraft& draft, const std::optional<QString>& recordId)
{
    Json payload = Json::array();
    payload.push_back(kSaveRecordCommand);
    payload.push_back(recordId ? Json(jsontext::toStd(*recordId)) : Json());
    for (auto& value : draft.payload())
        payload.push_back(std::move(value));
    return payload;
}

Json LedgerService::deleteRecordPayload(const QString& recordId)
{
    Json payload = Json::array();
    payload.push_back(kDeleteRecordCommand);
    payload.push_back(jsontext::toStd(recordId));
    return payload;
}

QString LedgerService::saveRecordIn(db::Connection& db, qint64 nowMs, const QString& commandId,
                                    const RecordDraft& draft, const std::optional<QString>& recordId,
                                    std::function<QString()> newRecordId)
{
    const CommandKey key = CommandKey::of(commandId, saveRecordPayload(draft, recordId));
    return executeCommand(db, key, nowMs, [&](db::Connection& c) {
               return ledger::saveRecordAction(c, ledger::SaveContext{nowMs, std::move(newRecordId)}, draft, recordId);
           }).result;
}

void LedgerService::deleteRecordIn(db::Connection& db, qint64 nowMs, const QString& commandId, const QString& recordId)
{
    const CommandKey key = CommandKey::of(commandId, deleteRecordPayload(recordId));
    executeCommand(db, key, nowMs, [&](db::Connection& c) {
        ledger::deleteRecordWithDependents(c, recordId, nowMs);
        return recordId;
    });
}

QCoro::Task<QString> LedgerService::saveRecord(QString commandId, RecordDraft draft, std::optional<QString> recordId)
{
    Json payload = saveRecordPayload(draft, recordId);
    auto action = [draft, recordId](db::Connection& c, qint64 nowMs) {
        return ledger::saveRecordAction(c, ledger::SaveContext{nowMs, {}}, draft, recordId);
    };
    auto identity = [](const QString& result) { return result; };
    QString id = co_await runCommand<QString>(m_db, commandId, std::move(payload), action, identity);
    co_return id;
}

QCoro::Task<> LedgerService::deleteRecord(QString commandId, QString recordId)
{
    Json payload = deleteRecordPayload(recordId);
    auto action = [recordId](db::Connection& c, qint64 nowMs) {
        ledger::deleteRecordWithDependents(c, recordId, nowMs);
        return recordId;
    };
    auto ignore = [](const QString&) {};
    co_await runCommand<void>(m_db, commandId, std::move(payload), action, ignore);
}

} // namespace zm
