// InstallmentService: the writer of instalment plans. It creates, edits,
// settles early and deletes plans, posts single periods, and catches up every
// period that has fallen due (at start-up, on return to the foreground and
// from the list screen). Each posted period is a principal record and, when
// its fee is not 0, a fee record on the plan's account, keyed "<plan>-<n>";
// the plan's entry in its credit account's list of unposted instalments
// follows (data/installment/installment_credit_sync.h).
//
// One static `…Command` per operation builds the command value; callers
// holding a connection run it with runCommandIn, the awaited methods run it
// on the writer while holding the database's instalment lock
// (installmentCommandLock), which the catch-up takes too, so posts never
// interleave. Refusals are Failure(validation) with the messages below,
// except "分期计划不存在或已删除" and "该期已入账，请勿重复入账" (conflict); a
// failed command writes nothing.
//
// runCatchUp reads the clock once and runs catchUpAllIn: every active plan by
// id in a transaction of its own; a plan that fails rolls back alone, the
// others still post, and the run ends with the first failure. A plan with
// nothing due and a sound cursor is left after reading its cursor columns.
// A plan's records are found by the key range `installment >= 'N-' AND
// installment < 'N.'` (kPlanRecordKeyRange) on the partial index
// record_installment. Rule codes are enum classes (InstallmentRounding,
// RemainderPeriod, FeeCharging); the stored integers appear only where a row
// or payload is read or written.
#pragma once

#include "core/money.h"
#include "data/command/command.h"
#include "data/db/database.h"
#include "data/db/exclusive_lock.h"
#include "data/db/tables/asset_table.h"
#include "data/db/tables/installment_table.h"
#include "domain/installment/installment_rules.h"
#include "domain/ledger/rate_table.h"

#include <QCoro/QCoroTask>

#include <QStringList>

#include <memory>
#include <optional>

namespace zm::installment {

// What one catch-up run posted.
struct InstallmentCatchUpResult {
    qint64 postedCount = 0;
};

// What the catch-up did to one plan.
struct InstallmentPlanCatchUp {
    qint64 postedCount = 0;
    QStringList recordIds; // in creation order
    bool skipped = false; // the plan cannot be posted now (see catchUpPlanIn)
};

// The editable data of an existing plan.
struct InstallmentUpdate {
    qint64 id = 0;
    QString name; // as typed; trimmed when stored
    qint64 catId = -1;
    qint64 bookId = 0;
    bool excludeBudget = false;
    bool excludeExIn = false;
    QStringList tags;
    bool principalCounted = true;
    bool interestCounted = false;
};

// One posting of a period: the amounts, remarks and time the records get.
struct InstallmentPosting {
    qint64 period = 0;
    BigInt principalMinor;
    BigInt feeMinor;
    QString remark;
    QString feeRemark;
    qint64 recordTimeMs = 0;
};

class InstallmentService {
public:
    explicit InstallmentService(std::shared_ptr<db::AppDatabase> database) : m_db(std::move(database)) {}

    // ---- command values ----------------------------------------------------

    // Result: the new plan id as decimal text.
    static Command createInstallmentCommand(const InstallmentDraft& draft);
    // Result: the plan id as decimal text.
    static Command updateInstallmentCommand(const InstallmentUpdate& update);
    // Result: JSON array of the new record ids.
    static Command postPeriodCommand(qint64 planId, qint64 period);
    // Result: JSON array of the new record ids.
    static Command settleEarlyCommand(qint64 planId, const Money& fee);
    // Result: the plan id as decimal text.
    static Command deleteInstallmentCommand(bool deleteRecords, qint64 planId);

    // ---- synchronous bodies (caller's connection) ---------------------------

    // Posts every due period of every active plan (by id), each plan in a
    // transaction of its own (a savepoint inside an open transaction), all
    // judged against `nowMs`. A plan whose transaction fails is rolled back
    // alone and the others go on; the run then ends with the first failure.
    static InstallmentCatchUpResult catchUpAllIn(db::Connection& db, qint64 nowMs);
    // Posts the due periods of one plan inside the caller's transaction from
    // its stored next period on; skips (without change) a plan whose book,
    // category, account or exchange rate is not usable. Fails with corrupt
    // side columns, out-of-range balances and strict conversion failures.
    static InstallmentPlanCatchUp catchUpPlanIn(db::Connection& db, qint64 planId, qint64 nowMs);
    // Writes the records of one period and moves the account's balance;
    // returns the ids, principal first. Fails with "金额超出可存储范围" and
    // with the strict snapshot's failures.
    static QStringList insertPeriodRecordsIn(db::Connection& db, const db::Asset& account, const db::Installment& plan,
                                             const InstallmentPosting& posting, const ledger::RateTable& rates,
                                             qint64 nowMs);
    // The rate table for postings on `account`, or none when its currency
    // has no usable rate.
    static std::optional<ledger::RateTable> rateTableForAccount(db::Connection& db, const db::Asset& account);

    // The remarks of an ordinary posting of period n: "name (n/periods期)" and
    // "name (n/periods期手续费)".
    static QString periodRemark(const db::Installment& plan, qint64 period);
    static QString periodFeeRemark(const db::Installment& plan, qint64 period);

    // ---- awaited (UI loop) ---------------------------------------------------

    // catchUpAllIn on the writer under the instalment lock, with one clock
    // read. Fails with the first plan's failure (storage errors mapped).
    QCoro::Task<InstallmentCatchUpResult> runCatchUp();
    QCoro::Task<qint64> createInstallment(QString commandId, InstallmentDraft draft);
    QCoro::Task<> updateInstallment(QString commandId, InstallmentUpdate update);
    QCoro::Task<QStringList> postPeriod(QString commandId, qint64 planId, qint64 period);
    QCoro::Task<QStringList> settleEarly(QString commandId, qint64 planId, Money fee);
    QCoro::Task<> deleteInstallment(QString commandId, bool deleteRecords, qint64 planId);

    const std::shared_ptr<db::AppDatabase>& database() const { return m_db; }

private:
    QCoro::Task<QString> run(QString commandId, Command command);

    std::shared_ptr<db::AppDatabase> m_db;
};

// The lock that serialises the instalment commands with the instalment
// catch-up job: one per database object, first in, first out.
db::ExclusiveLock& installmentCommandLock(db::AppDatabase& database);

} // namespace zm::installment
