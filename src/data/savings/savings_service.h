// SavingsService: the only writer of savings plans and their deposits.
// Saving, archiving and deleting a plan, a check-in and the cancellation of
// a deposit are idempotent commands (the plan, its deposit rows, the linked
// ledger transfers and the balances change in one transaction or not at
// all). The automatic saving is no command: it runs under the database's
// own auto-save lock, one transaction per plan, and may run any number of
// times without saving a slot twice.
//
// One static `…Command` per operation builds the command value; callers
// holding a connection run it with runCommandIn, the awaited methods run it
// on the writer. Refusals are Failure(validation) with the messages named
// below; "存钱计划不存在或已删除", "存入记录不存在或已取消" and
// "该日期期次已打卡存入" are conflicts.
//
// Ids are MAX(id) + 1; a new plan sorts first. A deposit posts a transfer
// only when both accounts can take part (else the row has no record);
// balances move through netEffects, passing over missing and loan accounts.
// A file-local transfer poster reads both accounts, the book and the rates
// once per plan, checks everything before inserting and writes the balances
// once at the end. next_save_date is the auto-save cursor; completing a plan
// with auto-save on, or pausing auto-save, leaves markers in extra_info so a
// cancellation or a resume never saves a slot twice. runAutoSave runs one
// write unit per due plan under savingsAutoSaveLock; healSavedMoneyIn repairs
// the saved amount from the rows.
#pragma once

#include "data/command/command.h"
#include "data/db/database.h"
#include "data/db/exclusive_lock.h"
#include "domain/savings/savings_plan.h"
#include "domain/savings/savings_text_limits.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace zm::savings {

inline const char* const kSavingsSavePlanCommand = "savings-save-plan-v1";
inline const char* const kSavingsSetArchivedCommand = "savings-set-archived-v1";
inline const char* const kSavingsDeletePlanCommand = "savings-delete-plan-v1";
inline const char* const kSavingsCheckInCommand = "savings-checkin-v1";
inline const char* const kSavingsCancelDepositCommand = "savings-cancel-deposit-v1";

inline const QString kSavingsPlanMissingMessage = QStringLiteral("存钱计划不存在或已删除");
inline const QString kSavingsDepositMissingMessage = QStringLiteral("存入记录不存在或已取消");
inline const QString kSavingsDayTakenMessage = QStringLiteral("该日期期次已打卡存入");
// The remark of every savings transfer: this prefix and the plan name.
inline const QString kSavingsTransferRemarkPrefix = QStringLiteral("存钱 - ");

// The editor's input.
struct SavingsPlanDraft {
    QString name;
    QString remark;
    qint64 planType = 1;
    qint64 cycleType = 1;
    qint64 startDate = -1;
    qint64 endDate = -1;
    std::optional<BigInt> startMoneyMinor;
    std::optional<BigInt> incrementalMinor;
    std::optional<BigInt> customPlanMoneyMinor;
    bool autoPlan = false;
    qint64 fromAssetId = -1;
    qint64 toAssetId = -1;
    qint64 bookId = -1;
    std::optional<QString> currency;
    std::optional<QString> icon;

    // The 15 fields in order, amounts as decimal text (none stays null).
    Json payload() const;
    bool operator==(const SavingsPlanDraft&) const = default;
};

struct AutoSaveResult {
    int savedCount = 0;
};

// The first-in, first-out lock of the automatic saving: one per database
// object, living as long as it.
db::ExclusiveLock& savingsAutoSaveLock(db::AppDatabase& database);

class SavingsService {
public:
    explicit SavingsService(std::shared_ptr<db::AppDatabase> database) : m_db(std::move(database)) {}

    // ---- commands ----

    // "savings-save-plan-v1": creates (no id) or edits a plan; the result is
    // the plan id. Refusals in order: name, remark (each also with
    // "…包含无效字符" for half a character), type, accounts, plan, book,
    // accounts, currency, schedule (a given start or end date must be a day
    // from 2000-01-01 to 2100-12-31), amounts.
    static Command savePlanCommand(const SavingsPlanDraft& draft, std::optional<qint64> planId);
    // "savings-set-archived-v1": archives or restores; auto-save goes off.
    static Command setPlanArchivedCommand(bool archived, qint64 planId);
    // "savings-delete-plan-v1": the plan and its deposit rows; with the flag
    // also each linked transfer once (its fee record and tags with it, the
    // balances reversed).
    static Command deletePlanCommand(bool deleteTransfers, qint64 planId);
    // "savings-checkin-v1": one deposit; the result is the deposit id. A
    // target cumulative amount (free plans) wins over an amount. The remark
    // is checked as the plan's; the time must fall on a day from 2000-01-01
    // to 2100-12-31 ("存入日期须在 …").
    static Command checkInCommand(qint64 planId, qint64 recordTimeMs, const QString& remark,
                                  std::optional<BigInt> amountMinor, std::optional<BigInt> targetCumulativeMinor);
    // "savings-cancel-deposit-v1": undoes one deposit and its transfer.
    static Command cancelDepositCommand(qint64 depositId);

    // The automatic saving inside the caller's connection: the due plans in
    // order, each in its own transaction (a savepoint when one is open).
    // Returns the number of deposit rows made. A failing transfer quote only
    // stops its plan; any other failure rolls back that plan and ends the run.
    static AutoSaveResult runAutoSaveIn(db::Connection& c, qint64 nowMs);
    // One plan's repair in the caller's transaction: the sum of its deposit
    // rows, written when it differs; 0 for a missing plan.
    static BigInt healSavedMoneyIn(db::Connection& c, qint64 planId);

    // ---- awaited forms ----

    QCoro::Task<qint64> savePlan(QString commandId, SavingsPlanDraft draft, std::optional<qint64> planId);
    QCoro::Task<> setPlanArchived(bool archived, QString commandId, qint64 planId);
    QCoro::Task<> deletePlan(QString commandId, bool deleteTransfers, qint64 planId);
    QCoro::Task<qint64> checkIn(QString commandId, qint64 planId, qint64 recordTimeMs, QString remark,
                                std::optional<BigInt> amountMinor, std::optional<BigInt> targetCumulativeMinor);
    QCoro::Task<> cancelDeposit(QString commandId, qint64 depositId);
    // Under the auto-save lock; each plan is its own write unit.
    QCoro::Task<AutoSaveResult> runAutoSave();
    QCoro::Task<BigInt> healSavedMoney(qint64 planId);

    const std::shared_ptr<db::AppDatabase>& database() const { return m_db; }

private:
    std::shared_ptr<db::AppDatabase> m_db;
};

} // namespace zm::savings
