#include "features/framework/record_locks.h"

#include "core/failure.h"
#include "data/ledger/record_list_sql.h"
#include "domain/ledger/record_extra.h"
#include "domain/ledger/record_types.h"
#include "domain/deposit/fixed_deposit.h"
#include "domain/installment/installment_rules.h"

namespace zm {

namespace {

const QString kAdvanceOriginExpr = QStringLiteral(
    "CASE WHEN json_valid(extra_info) THEN json_extract(extra_info, '$.adbi_origin_id') END");

void readSavingsRecordIds(db::Connection& c, RecordLockSet& out)
{
    c.forEachRow(QStringLiteral("SELECT record_id FROM money_save_plan_record "
                                "WHERE record_id IS NOT NULL AND TRIM(record_id) != ''"),
                 {}, [&out](const db::RowCursor& row) { out.savingsRecordIds.insert(row.text(0).trimmed()); });
}

void readAdvanceOrigins(db::Connection& c, RecordLockSet& out)
{
    // A range over the expression rather than "IS NOT NULL": SQLite walks the
    // record_advance_origin index for a range, but answers "IS NOT NULL" on an
    // expression with a scan of the whole table. Every origin id is text,
    // which sorts after every number, so the range keeps them all.
    c.forEachRow(QStringLiteral("SELECT DISTINCT %1 AS oid FROM record WHERE %1 >= -9e999").arg(kAdvanceOriginExpr),
                 {}, [&out](const db::RowCursor& row) {
                     const QString id = row.text(0).trimmed();
                     if (!id.isEmpty())
                         out.advanceOriginsWithChildren.insert(id);
                 });
}

// The listed advances (types 9 and 16) whose side data says they were
// settled; unreadable side data adds nothing.
void collectSettledAdvances(const std::vector<db::LedgerRecord>& listed, RecordLockSet& out)
{
    for (const db::LedgerRecord& r : listed) {
        if (r.type != RecordType::advanceIncome && r.type != RecordType::advanceExpense)
            continue;
        if (!r.extraInfo || r.extraInfo->trimmed().isEmpty())
            continue;
        try {
            if (RecordExtra::parse(r.extraInfo).advance())
                out.settledAdvanceIds.insert(r.recordId.trimmed());
        } catch (const Failure&) {
            // unreadable side data: this record adds nothing
        }
    }
}

// The instalment keys of the listed records that more than one stored record
// carries. The count runs over the whole table, but only for the keys the
// list holds, and not at all when it holds none (a scan of every record is
// the dearest part of the set, and most periods have no instalments).
void readSiblingInstallmentKeys(db::Connection& c, const std::vector<db::LedgerRecord>& listed, RecordLockSet& out)
{
    QSet<QString> keys;
    for (const db::LedgerRecord& r : listed) {
        if (r.installment && !r.installment->trimmed().isEmpty())
            keys.insert(*r.installment);
    }
    if (keys.isEmpty())
        return;
    c.forEachRow(QStringLiteral("SELECT installment FROM record WHERE installment IS NOT NULL "
                                "AND installment IN (SELECT value FROM json_each(?1)) "
                                "GROUP BY installment HAVING COUNT(*) > 1"),
                 {db::SqlValue(queries::sqlTextArrayParam(keys))},
                 [&out](const db::RowCursor& row) { out.siblingInstallmentKeys.insert(row.text(0).trimmed()); });
}

void readEarlySettledPlans(db::Connection& c, RecordLockSet& out)
{
    c.forEachRow(QStringLiteral("SELECT id, exi FROM installment"), {}, [&out](const db::RowCursor& row) {
        try {
            const InstallmentExtra extra =
                InstallmentExtra::parse(row.isNull(1) ? std::nullopt : std::optional<QString>(row.text(1)));
            if (extra.settledEarly())
                out.earlySettledInstallments.insert(row.integer(0), extra.settledPeriod());
        } catch (const Failure&) {
            // a plan whose data cannot be read is left out
        }
    });
}

void readFixedDepositIds(db::Connection& c, RecordLockSet& out)
{
    c.forEachRow(QStringLiteral("SELECT fixed_deposit_info FROM asset "
                                "WHERE fixed_deposit_info IS NOT NULL AND TRIM(fixed_deposit_info) != ''"),
                 {}, [&out](const db::RowCursor& row) {
                     db::Asset account;
                     account.fixedDepositInfo = row.text(0);
                     out.fixedDepositRecordIds.unite(fixedDepositRecordIdsOf({account}));
                 });
}

} // namespace

RecordLockSet readRecordLockSet(db::Connection& c, const std::vector<db::LedgerRecord>& listed)
{
    RecordLockSet out;
    readSavingsRecordIds(c, out);
    readAdvanceOrigins(c, out);
    collectSettledAdvances(listed, out);
    readSiblingInstallmentKeys(c, listed, out);
    readEarlySettledPlans(c, out);
    readFixedDepositIds(c, out);
    return out;
}

QSet<QString> recordLockTables()
{
    return {QStringLiteral("record"), QStringLiteral("money_save_plan_record"), QStringLiteral("installment"),
            QStringLiteral("asset")};
}

QSet<QString> fixedDepositRecordIdsOf(const std::vector<db::Asset>& accounts)
{
    QSet<QString> ids;
    for (const db::Asset& account : accounts) {
        if (!account.fixedDepositInfo || account.fixedDepositInfo->trimmed().isEmpty())
            continue;
        try {
            for (const FixedDepositItem& item : decodeFixedDepositList(account.fixedDepositInfo)) {
                for (const auto& id : {item.transferRecordId, item.adjustRecordId, item.incomeRecordId}) {
                    if (id && !id->trimmed().isEmpty())
                        ids.insert(id->trimmed());
                }
            }
        } catch (...) {
            // an account whose deposits cannot be decoded adds nothing
        }
    }
    return ids;
}

bool isEarlySettledInstallmentKey(const std::optional<QString>& installment,
                                  const QHash<qint64, std::optional<qint64>>& earlySettled)
{
    const auto key = parseInstallmentRecordKey(installment);
    if (!key)
        return false;
    const auto it = earlySettled.constFind(key->installmentId);
    if (it == earlySettled.constEnd())
        return false;
    return !it.value() || *it.value() <= key->period;
}

std::optional<QString> planDeleteLockReason(const QString& recordId, const std::optional<QString>& installment,
                                            const RecordLockSet& locks)
{
    if (isEarlySettledInstallmentKey(installment, locks.earlySettledInstallments))
        return QStringLiteral("提前结清生成的分期账单不支持直接删除，请前往分期详情管理");
    if (locks.savingsRecordIds.contains(recordId))
        return QStringLiteral("存钱计划打卡转账单不支持直接删除，请前往存钱计划管理");
    if (locks.fixedDepositRecordIds.contains(recordId))
        return QStringLiteral("定期存款关联账单不支持直接删除，请前往定期存款详情管理");
    return std::nullopt;
}

} // namespace zm
