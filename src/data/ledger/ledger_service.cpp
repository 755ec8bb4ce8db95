/*
 * Turns record saves and deletions into Command values, each pairing a JSON payload with an action
 * that runs on the connection it is given. Create and edit share one builder and differ only in
 * whether a record id is present. The service's coroutines await the values made by the static
 * factories, so a caller that runs a factory's command itself gets the same work.
 */
#include "data/ledger/ledger_service.h"

#include "data/ledger/record_deletion.h"

namespace zm::ledger {

namespace {

Json saveRecordPayload(const RecordDraft& draft, const std::optional<QString>& recordId)
{
    Json payload = Json::array();
    payload.push_back(kSaveRecordCommand);
    // The id slot is filled even for a new record, so the draft's values start at index 2 either
    // way: ["save-record-v1", "r1", ...] for an edit of r1, ["save-record-v1", null, ...] for a
    // create.
    payload.push_back(recordId ? Json(jsontext::toStd(*recordId)) : Json());
    for (auto& value : draft.payload())
        payload.push_back(std::move(value));
    return payload;
}

Command saveRecordCommandOf(const RecordDraft& draft, const std::optional<QString>& recordId,
                            std::function<QString()> newRecordId)
{
    // The action owns copies of the draft and id because it runs after this function has returned.
    // newRecordId is not part of the payload.
    return Command{saveRecordPayload(draft, recordId),
                   [draft, recordId, newRecordId = std::move(newRecordId)](db::Connection& c, qint64 nowMs) {
                       return ledger::saveRecordAction(c, ledger::SaveContext{nowMs, newRecordId}, draft, recordId);
                   }};
}

} // namespace

Command LedgerService::createRecordCommand(const RecordDraft& draft, std::function<QString()> newRecordId)
{
    return saveRecordCommandOf(draft, std::nullopt, std::move(newRecordId));
}

Command LedgerService::updateRecordCommand(const QString& recordId, const RecordDraft& draft)
{
    // An edit already names its record, so the id generator stays empty.
    return saveRecordCommandOf(draft, recordId, {});
}

Command LedgerService::deleteRecordCommand(const QString& recordId)
{
    return Command{Json::array({kDeleteRecordCommand, jsontext::toStd(recordId)}),
                   [recordId](db::Connection& c, qint64 nowMs) {
                       ledger::deleteRecordWithDependents(c, recordId, nowMs);
                       // The id becomes the command's result; deleteRecord below discards it.
                       return recordId;
                   }};
}

QCoro::Task<QString> LedgerService::createRecord(QString commandId, RecordDraft draft)
{
    const QString id = co_await awaitCommand(m_db, std::move(commandId), createRecordCommand(draft));
    co_return id;
}

QCoro::Task<QString> LedgerService::updateRecord(QString commandId, QString recordId, RecordDraft draft)
{
    const QString id = co_await awaitCommand(m_db, std::move(commandId), updateRecordCommand(recordId, draft));
    co_return id;
}

QCoro::Task<> LedgerService::deleteRecord(QString commandId, QString recordId)
{
    co_await awaitCommand(m_db, std::move(commandId), deleteRecordCommand(recordId));
}

} // namespace zm::ledger
