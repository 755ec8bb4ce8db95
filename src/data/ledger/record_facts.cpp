#include "data/ledger/record_facts.h"

#include "core/dropped.h"
#include "core/json_text.h"
#include "data/db/live_query.h"
#include "data/ledger/record_owner.h"

#include "core/failure.h"
#include "data/ledger/record_list_sql.h"
#include "domain/deposit/fixed_deposit.h"
#include "domain/installment/installment_rules.h"
#include "domain/ledger/record_extra.h"
#include "domain/ledger/record_types.h"

#include <QStringList>

namespace zm::ledger {

namespace {

const QString kAdvanceOriginExpr =
    QStringLiteral("CASE WHEN json_valid(extra_info) THEN json_extract(extra_info, '$.adbi_origin_id') END");

bool isAdvanceRecordType(qint64 type)
{
    return recordTypeOf(type) == RecordType::advanceIncome || recordTypeOf(type) == RecordType::advanceExpense;
}

// Each statement below reads either whole (`only` null: the lock set of a
// list) or limited to the given ids or keys (`only` set: the facts of given
// records; an empty set reads nothing).

void readAdvanceOrigins(db::Connection& c, const QSet<QString>* only, RecordLockSet& out)
{
    auto take = [&out](const db::RowCursor& row) {
        const QString id = row.text(0).trimmed();
        if (!id.isEmpty())
            out.advanceOriginsWithChildren.insert(id);
    };
    if (!only) {
        // A range over the expression rather than "IS NOT NULL": SQLite walks
        // the record_advance_origin index for a range, but answers "IS NOT
        // NULL" on an expression with a scan of the whole table. Every origin
        // id is text, which sorts after every number, so the range keeps them
        // all.
        c.forEachRow(QStringLiteral("SELECT DISTINCT %1 AS oid FROM record WHERE %1 >= -9e999").arg(kAdvanceOriginExpr),
                     {}, take);
    } else if (!only->isEmpty()) {
        c.forEachRow(
            QStringLiteral("SELECT DISTINCT %1 AS oid FROM record WHERE %1 IN (SELECT value FROM json_each(?1))")
                .arg(kAdvanceOriginExpr),
            {db::SqlValue(ledger::sqlTextArrayParam(*only))}, take);
    }
}

// The listed advances (types 9 and 16) whose side data says they were
// settled; unreadable side data adds nothing.
void collectSettledAdvances(const std::vector<db::LedgerRecord>& listed, RecordLockSet& out)
{
    for (const db::LedgerRecord& r : listed) {
        if (!isAdvanceRecordType(r.type))
            continue;
        if (!r.extraInfo || r.extraInfo->trimmed().isEmpty())
            continue;
        try {
            if (RecordExtra::parse(r.extraInfo).advance())
                out.settledAdvanceIds.insert(r.recordId.trimmed());
        } catch (const Failure&) {
            // unreadable side data: this record adds nothing
            countDropped(DropReason::damagedData);
        }
    }
}

} // namespace

RecordOwners RecordLockSet::ownersOf(const db::LedgerRecord& record) const
{
    RecordOwners o;
    o.savingsPlan = savingsRecordIds.contains(record.recordId);
    o.fixedDeposit = fixedDepositRecordIds.contains(record.recordId);
    o.settlementRecords = advanceOriginsWithChildren.contains(record.recordId);
    o.earlySettled = isEarlySettledInstallmentKey(record.installment, earlySettledInstallments);
    o.installmentSibling = record.installment && siblingInstallmentKeys.contains(record.installment->trimmed());
    return o;
}

RecordLockSet readRecordLockSet(db::Connection& c, const std::vector<db::LedgerRecord>& listed)
{
    RecordLockSet out;
    readAdvanceOrigins(c, nullptr, out);
    collectSettledAdvances(listed, out);
    const QSet<QString> none;
    const RecordFactQuery query{listed, true, none};
    for (const RecordOwner* owner : recordOwners())
        owner->readRecordFacts(c, query, out);
    return out;
}

QSet<QString> recordLockTables()
{
    QSet<QString> tables = db::tablesOf<db::RecordsTable>();
    tables.unite(recordOwnerFactTables());
    return tables;
}

std::vector<RecordFacts> readRecordFacts(db::Connection& c, const std::vector<db::LedgerRecord>& records)
{
    QSet<QString> ids;
    QSet<QString> advanceIds;
    for (const db::LedgerRecord& r : records) {
        const QString id = r.recordId.trimmed();
        if (id.isEmpty())
            continue;
        ids.insert(id);
        if (isAdvanceRecordType(r.type))
            advanceIds.insert(id);
    }
    RecordLockSet found;
    readAdvanceOrigins(c, &advanceIds, found);
    const RecordFactQuery query{records, false, ids};
    for (const RecordOwner* owner : recordOwners())
        owner->readRecordFacts(c, query, found);

    std::vector<RecordFacts> facts;
    facts.reserve(records.size());
    for (const db::LedgerRecord& r : records) {
        const QString id = r.recordId.trimmed();
        RecordOwners o;
        if (!id.isEmpty()) {
            o.savingsPlan = found.savingsRecordIds.contains(id);
            o.fixedDeposit = found.fixedDepositRecordIds.contains(id);
            o.settlementRecords = isAdvanceRecordType(r.type) && found.advanceOriginsWithChildren.contains(id);
        }
        o.earlySettled = isEarlySettledInstallmentKey(r.installment, found.earlySettledInstallments);
        o.installmentSibling = r.installment && found.siblingInstallmentKeys.contains(r.installment->trimmed());
        facts.push_back(RecordFacts::of(r, o));
    }
    return facts;
}

RecordFacts readRecordFacts(db::Connection& c, const db::LedgerRecord& record)
{
    return readRecordFacts(c, std::vector<db::LedgerRecord>{record}).front();
}

QSet<QString> fixedDepositRecordIdsOf(const std::vector<db::Asset>& accounts)
{
    QSet<QString> ids;
    for (const db::Asset& account : accounts) {
        if (!account.fixedDepositInfo || account.fixedDepositInfo->trimmed().isEmpty())
            continue;
        try {
            for (const deposit::FixedDepositItem& item : deposit::decodeFixedDepositList(account.fixedDepositInfo)) {
                for (const auto& id : {item.transferRecordId, item.adjustRecordId, item.incomeRecordId}) {
                    if (id && !id->trimmed().isEmpty())
                        ids.insert(id->trimmed());
                }
            }
        } catch (const Failure&) {
            // an account whose deposits cannot be decoded adds nothing
            countDropped(DropReason::damagedData);
        } catch (const jsontext::Json::exception&) {
            // nor does one whose deposits have the wrong shape
            countDropped(DropReason::damagedData);
        }
    }
    return ids;
}

bool isEarlySettledInstallmentKey(const std::optional<QString>& installment,
                                  const QHash<qint64, std::optional<qint64>>& earlySettled)
{
    const auto key = installment::parseInstallmentRecordKey(installment);
    if (!key)
        return false;
    const auto it = earlySettled.constFind(key->installmentId);
    if (it == earlySettled.constEnd())
        return false;
    return !it.value() || *it.value() <= key->period;
}

} // namespace zm::ledger
