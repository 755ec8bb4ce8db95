// The batch side of CsvExcelService: undo and the hidden flag.
#include "data/import/csv_excel_service.h"

#include "core/failure.h"
#include "core/json_text.h"
#include "data/db/awaited_error.h"
#include "data/db/tables/import_platform_table.h"
#include "data/db/tables/record_table.h"
#include "data/ledger/ledger_records.h"
#include "data/ledger/record_deletion.h"
#include "data/ledger/record_facts.h"
#include "data/ledger/record_list_sql.h"
#include "data/ledger/record_posting.h"
#include "domain/ledger/record_images.h"
#include "domain/ledger/record_lock.h"
#include "domain/ledger/record_relations.h"

#include <QSet>
#include <QUuid>

#include <map>
#include <optional>
#include <vector>

namespace zm::imports {

namespace {

using db::Connection;
using db::LedgerRecord;

const char* const kUndoCommand = "csv-undo-batch-v1";
const char* const kHideCommand = "csv-set-batch-hidden-v1";
const QString kHalfInstallment =
    QStringLiteral("导入批次包含半边分期关联账单，不能单独撤销删除；请前往分期详情统一管理");

bool batchExists(Connection& c, qint64 batchId)
{
    return !c.select(QStringLiteral("SELECT id FROM import_platform WHERE id = ?1"), {batchId}).empty();
}

// The records an undo removes, each once, in first-seen order, with the
// rowids they were read at.
class DeletionSet {
public:
    // Takes the records of `read` that are not taken yet.
    void takeAll(ledger::StoredRecords&& read)
    {
        for (size_t i = 0; i < read.rows.size(); ++i) {
            LedgerRecord& record = read.rows[i];
            if (m_ids.contains(record.recordId))
                continue;
            m_ids.insert(record.recordId);
            m_stored.rows.push_back(std::move(record));
            m_stored.rowids.push_back(read.rowids[i]);
            m_relations.emplace_back();
        }
    }
    // The links of the record at `index`, parsed on first use (corruptData
    // for unreadable rel_info, as RecordRelations::parse).
    const ledger::RecordRelations& relationsOf(size_t index)
    {
        std::optional<ledger::RecordRelations>& parsed = m_relations[index];
        if (!parsed)
            parsed.emplace(ledger::RecordRelations::parse(m_stored.rows[index].relInfo));
        return *parsed;
    }
    bool contains(const QString& id) const { return m_ids.contains(id); }
    const std::vector<LedgerRecord>& records() const { return m_stored.rows; }
    const ledger::StoredRecords& stored() const { return m_stored; }
    const QSet<QString>& ids() const { return m_ids; }

private:
    ledger::StoredRecords m_stored;
    QSet<QString> m_ids;
    std::vector<std::optional<ledger::RecordRelations>> m_relations;
};

// The batch's records, the fee records of its transfers and the refunds
// and reimbursements linked to its records (one level).
DeletionSet deletionSetOf(Connection& c, qint64 batchId)
{
    DeletionSet set;
    set.takeAll(ledger::readStoredRecords(c, QStringLiteral("WHERE platform_id = ?1"), {batchId}));
    // The batch's own records lead the set.
    const size_t batchCount = set.records().size();
    QStringList transfers;
    for (size_t i = 0; i < batchCount; ++i) {
        const LedgerRecord& r = set.records()[i];
        if (ledger::recordTypeOf(r.type) == ledger::RecordType::transfer)
            transfers.append(r.recordId);
    }
    if (!transfers.isEmpty()) {
        // The literal type lets the partial index over fee records serve.
        static const QString feeTail = QStringLiteral("WHERE type = %1 AND CASE WHEN json_valid(rel_info) THEN "
                                                      "json_extract(rel_info, '$.ltfeei.tfobid') END IN "
                                                      "(SELECT value FROM json_each(?1))")
                                           .arg(ledger::recordTypeCode(ledger::RecordType::fee));
        set.takeAll(ledger::readStoredRecords(c, feeTail, {ledger::sqlTextArrayParam(transfers)}));
    }
    QStringList children;
    for (size_t i = 0; i < batchCount; ++i) {
        for (const QString& child : ledger::childIds(set.relationsOf(i))) {
            const QString id = child.trimmed();
            if (!id.isEmpty() && !set.contains(id) && !children.contains(id))
                children.append(id);
        }
    }
    if (!children.isEmpty()) {
        set.takeAll(ledger::readStoredRecords(c, QStringLiteral("WHERE record_id IN (SELECT value FROM json_each(?1))"),
                                              {ledger::sqlTextArrayParam(children)}));
    }
    return set;
}

// Refuses an undo that would remove one record of an instalment period.
void refuseHalfInstallments(Connection& c, const DeletionSet& set)
{
    QSet<QString> keys;
    for (const LedgerRecord& r : set.records()) {
        if (!jsontext::isBlank(r.installment))
            keys.insert(r.installment->trimmed());
    }
    for (const QString& key : keys) {
        for (const db::ResultRow& row :
             c.select(QStringLiteral("SELECT record_id FROM record WHERE installment = ?1"), {key})) {
            if (!set.contains(row.textValue(u"record_id").value_or(QString())))
                throwValidation(kHalfInstallment);
        }
    }
}

// Origins that stay lose the children that go; transfers that stay lose
// the fee records that go.
void repairSurvivingLinks(Connection& c, DeletionSet& set)
{
    std::vector<QString> origins;
    std::map<QString, QSet<QString>> childrenOf;
    auto addChild = [&](const std::optional<QString>& origin, const QString& child) {
        if (jsontext::isBlank(origin))
            return;
        const QString id = origin->trimmed();
        if (set.contains(id))
            return;
        if (!childrenOf.count(id))
            origins.push_back(id);
        childrenOf[id].insert(child);
    };
    for (size_t i = 0; i < set.records().size(); ++i) {
        const LedgerRecord& r = set.records()[i];
        const ledger::RecordRelations& relations = set.relationsOf(i);
        if (const auto refunds = relations.refunds())
            addChild(refunds->originId, r.recordId);
        if (const auto receipts = relations.reimbursements())
            addChild(receipts->originId, r.recordId);
        if (ledger::recordTypeOf(r.type) == ledger::RecordType::fee) {
            const auto link = relations.transferFee();
            if (link && !link->tfobid.trimmed().isEmpty() && !set.contains(link->tfobid.trimmed()))
                ledger::unlinkFeeFromTransfer(c, r);
        }
    }
    for (const QString& origin : origins)
        ledger::unlinkAndReanchorSurvivingOrigin(c, childrenOf[origin], origin);
}

QString runUndo(Connection& c, qint64 now, qint64 batchId, QStringList& candidates, const QString& operation)
{
    if (!batchExists(c, batchId))
        throwValidation(QStringLiteral("导入批次不存在或已撤销"));
    DeletionSet set = deletionSetOf(c, batchId);
    const std::vector<LedgerRecord>& doomed = set.records();
    for (const ledger::RecordFacts& facts : ledger::readRecordFacts(c, doomed))
        ledger::checkAllowed(facts, ledger::RecordAction::batchRemove);
    refuseHalfInstallments(c, set);
    QList<std::optional<QString>> images;
    for (const LedgerRecord& r : doomed)
        images.append(r.images);
    const QStringList names = ledger::collectReferencedAttachmentNames(images);
    if (!doomed.empty()) {
        repairSurvivingLinks(c, set);
        ledger::handleAdvanceLinksForDeletedRecords(c, doomed, set.ids());
        // Balances reversed (loan accounts passed over, their owner
        // recomputes them), rows and tag links deleted, owners told.
        ledger::removeRecords(c, set.stored(), ledger::MissingAccount::passOver, ledger::RecordWriter{QString(), now});
    }
    c.execute(QStringLiteral("DELETE FROM import_platform WHERE id = ?1"), {batchId});
    if (!operation.isEmpty())
        CsvExcelService::listPendingImportPicturesIn(c, operation, names);
    candidates.append(names);
    return QString::number(batchId);
}

} // namespace

Command CsvExcelService::undoBatchCommand(qint64 batchId, std::shared_ptr<QStringList> candidates, QString operation)
{
    return Command{Json::array({kUndoCommand, batchId}), [batchId, candidates, operation](Connection& c, qint64 nowMs) {
                       return runUndo(c, nowMs, batchId, *candidates, operation);
                   }};
}

QCoro::Task<void> CsvExcelService::undoBatch(qint64 batchId, QString commandId)
{
    // The pictures of the removed records are listed inside the undo's
    // transaction and settled after it: a kill in between leaves them to
    // the next start or import.
    auto candidates = std::make_shared<QStringList>();
    const QString operation = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_runningPictureOperations.insert(operation);
    std::optional<QString> done;
    const std::exception_ptr error = co_await db::awaitedErrorOf(
        awaitCommand(m_db, std::move(commandId), undoBatchCommand(batchId, candidates, operation)), done);
    // Committed by now, or nothing was listed. A replay ran nothing and has
    // no candidates; the clean-up is best effort.
    if (error) {
        m_runningPictureOperations.remove(operation);
        std::rethrow_exception(error);
    }
    if (candidates->isEmpty()) {
        m_runningPictureOperations.remove(operation);
        co_return;
    }
    co_await settlePendingPictures(operation, QStringList());
}

Command CsvExcelService::setBatchHiddenCommand(qint64 batchId, bool hidden)
{
    return Command{Json::array({kHideCommand, batchId, hidden}), [batchId, hidden](Connection& c, qint64) {
                       if (!batchExists(c, batchId))
                           throwValidation(QStringLiteral("导入批次不存在"));
                       c.update(db::ImportPlatformsTable(), db::ImportPlatformsCompanion{.hidden = hidden},
                                QStringLiteral("id = ?"), {batchId});
                       return QString::number(batchId);
                   }};
}

QCoro::Task<void> CsvExcelService::setBatchHidden(qint64 batchId, QString commandId, bool hidden)
{
    auto task = awaitCommand(m_db, std::move(commandId), setBatchHiddenCommand(batchId, hidden));
    co_await std::move(task);
}

} // namespace zm::imports
