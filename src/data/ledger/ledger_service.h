// LedgerService: the writer of records. Every write is one idempotent
// command; the service holds only the database and keeps no state between
// calls, so any number of instances over one database behave as one.
#pragma once

#include "data/db/database.h"
#include "data/ledger/record_save.h"
#include "data/ledger/write_command.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace zm {

inline const char* const kSaveRecordCommand = "save-record-v1";
inline const char* const kDeleteRecordCommand = "delete-record-v1";

class LedgerService {
public:
    explicit LedgerService(std::shared_ptr<db::AppDatabase> database) : m_db(std::move(database)) {}

    // Creates a record (no `recordId`) or edits it; returns its id. A replay
    // of the command returns the id stored in the journal. Fails with the
    // command's, the validation's and the save's Failures.
    QCoro::Task<QString> saveRecord(QString commandId, RecordDraft draft, std::optional<QString> recordId = std::nullopt);

    // Deletes the record with its fee record and linked children. A replay
    // returns without touching the ledger. Fails with the command's and the
    // deletion's Failures.
    QCoro::Task<> deleteRecord(QString commandId, QString recordId);

    // ---- the same commands on a connection (for services that compose them
    // inside their own transaction; each runs under its own SAVEPOINT) ----
    static Json saveRecordPayload(const RecordDraft& draft, const std::optional<QString>& recordId);
    static Json deleteRecordPayload(const QString& recordId);
    static QString saveRecordIn(db::Connection& db, qint64 nowMs, const QString& commandId, const RecordDraft& draft,
                                const std::optional<QString>& recordId);
    static void deleteRecordIn(db::Connection& db, qint64 nowMs, const QString& commandId, const QString& recordId);

private:
    std::shared_ptr<db::AppDatabase> m_db;
};

} // namespace zm
