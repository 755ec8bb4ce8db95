// PeriodicService: the writer of periodic rules (record_period) and of the
// records they produce. Four rule writes, each one idempotent command in one
// transaction (save, pause, resume, delete), and the catch-up that turns
// every due date of every active rule into ledger records with their balance
// effects, exactly once.
//
// One static `…Command` per rule write builds the command value; callers
// holding a connection run it with runCommandIn, the awaited methods run it
// on the writer. The catch-up body (catchUpIn) runs inside the caller's
// transaction; runCatchUp serialises runs per database object (first in,
// first out) and runs the body as one write unit. The service holds only
// the database.
//
// Unforced catch-ups are throttled to one per kThrottleMs on
// "periodic_last_check_ms". A run reads the active rules once and the
// catalogue only when a rule has a due date, writes expense, income and
// transfer records (the fee at t + 1 ms), and one balance and one use-count
// write per account. Resume fast-forwards past the missed dates; delete keeps
// the records' period_id.
#pragma once

#include "data/command/command.h"
#include "data/db/database.h"
#include "domain/periodic/periodic_draft.h"

#include <QCoro/QCoroTask>

#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace zm::periodic {

inline const QString kPeriodMissingMessage = QStringLiteral("周期记账规则不存在或已删除");

// A rule that was due but could not be generated, with the reason.
struct SkippedPeriodRule {
    qint64 ruleId = 0;
    QString reason;
    bool operator==(const SkippedPeriodRule&) const = default;
};

struct CatchUpResult {
    bool throttled = false;
    QStringList generatedIds; // expense, income and transfer records (no fees)
    std::vector<SkippedPeriodRule> skipped;

    int generatedCount() const { return int(generatedIds.size()); }
    int skippedCount() const { return int(skipped.size()); }
};

class PeriodicService {
public:
    // An unforced run this close to the last unforced one is throttled.
    static constexpr qint64 kThrottleMs = 600000;

    explicit PeriodicService(std::shared_ptr<db::AppDatabase> database) : m_db(std::move(database)) {}

    // ---- commands (the journal stores the rule id as decimal text) ----

    // "periodic-save-v1": a new rule (no id) or an edit of rule `id`.
    // Validation in order: record type, amount, fee, tags, remark (length,
    // then "备注包含无效字符" for half a character), book, accounts and
    // category, period type, date tokens, start date and end date (each on a
    // day from 2000-01-01 to 2100-12-31, see requirePickerDay), end value,
    // record time; an edit of a missing rule fails with conflict
    // "周期记账规则不存在或已删除". Result: the rule id.
    static Command saveCommand(const PeriodicDraft& draft, std::optional<qint64> id);
    // "periodic-pause-v1": state 2. Missing rule: conflict as above.
    static Command pauseCommand(qint64 id);
    // "periodic-resume-v1": the missed dates before today are skipped (not
    // generated); state 0, or 1 when the rule cannot run any more.
    static Command resumeCommand(qint64 id);
    // "periodic-delete-v1": the row goes; a missing row is no error; the
    // records the rule made keep their period_id.
    static Command deleteCommand(qint64 id);

    // The catch-up body over the caller's connection, inside its own
    // transaction level (a SAVEPOINT when one is open). Returns the run's
    // result; fails with the first Failure (storage, or "金额超出可存储范围"),
    // the level then rolled back.
    static CatchUpResult catchUpIn(db::Connection& c, qint64 nowMs, bool force);

    // ---- awaited forms ----

    QCoro::Task<qint64> savePeriod(QString commandId, PeriodicDraft draft, std::optional<qint64> id);
    QCoro::Task<> pausePeriod(QString commandId, qint64 id);
    QCoro::Task<> resumePeriod(QString commandId, qint64 id);
    QCoro::Task<> deletePeriod(QString commandId, qint64 id);
    // One catch-up run after the runs asked for before it (per database
    // object, first in, first out); the clock is read once the run's turn
    // has come. Fails as catchUpIn; nothing of a failed run remains.
    QCoro::Task<CatchUpResult> runCatchUp(bool force);

private:
    std::shared_ptr<db::AppDatabase> m_db;
};

} // namespace zm::periodic
