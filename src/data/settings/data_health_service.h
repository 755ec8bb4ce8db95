// DataHealthService: where the data health check meets the database. It
// reads the eleven tables the check needs (asset, record, account_book,
// record_category, tag, tag_record, currency, budget, money_save_plan,
// money_save_plan_record, installment) into the evaluation's rows, runs
// evaluateDataHealth and, on request, applies the report's repair patches
// as one idempotent command ("repair-data-health-v1", a payload without
// arguments) in one write transaction.
//
// The check lists the orphan image files first (outside any transaction; any
// error gives no names), then reads every table in one read unit so the rows
// are one consistent state, and evaluates them on a pool thread: neither the
// UI loop nor the reader that serves live queries carries the evaluation.
//
// The repair runs inside the command's transaction: the orphan scan and the
// evaluation of the state it repairs, the patches (balances through the
// ledger's cached-balance write, loan state, orphan tag links, savings
// progress, card instalment state), the deletion of the orphan files, and a
// second scan and evaluation whose errors and warnings are the remaining
// manual issues. A repair changes cached values and link rows only: no
// record is written and credit balances and limits stay as they are. Files
// deleted before a transaction that then fails stay deleted (they were
// unreferenced and unpinned).
#pragma once

#include "data/attachment/bill_attachment_service.h"
#include "data/command/command.h"
#include "data/db/database.h"
#include "domain/health/data_health.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace zm::settings {

inline const char* const kRepairDataHealthCommand = "repair-data-health-v1";

class DataHealthService {
public:
    DataHealthService(std::shared_ptr<db::AppDatabase> database,
                      std::shared_ptr<attachment::BillAttachmentService> attachments)
        : m_db(std::move(database)), m_attachments(std::move(attachments))
    {}

    // The report of the ledger as it is now. Storage errors arrive as their
    // Failures; an unreadable attachments directory only means no orphan
    // names.
    QCoro::Task<health::DataHealthReport> checkHealth();

    // Repairs what the current report can repair, as one command under
    // `commandId`; a repeated id returns the first result unchanged. Fails
    // with validation "提交标识无效" (before the database is touched),
    // conflict "同一提交标识的内容发生变化", validation "币种代码无效" /
    // "金额超出可存储范围" for a patch that cannot be stored (all rolled
    // back), and storage Failures.
    QCoro::Task<health::DataHealthRepairResult> repairDataHealth(QString commandId);

    // ---- the same work, synchronously, over the caller's connection ----

    // The evaluation's input rows of every table as they are now.
    static health::DataHealthInput readHealthInputIn(db::Connection& c, qint64 nowMs, const QStringList& orphanNames);
    // The orphan image names of `directory` (none when it is absent or the
    // scan fails for any reason).
    static QStringList scanOrphanNamesIn(db::Connection& c, const std::optional<QString>& directory);
    // Applies the patches of `report` and deletes its orphan files; returns
    // the counts of the repair (a skipped patch counted, the files actually
    // deleted) with remainingManualIssueCount 0. Fails like repairDataHealth
    // for a patch that cannot be stored; the caller's transaction rolls back.
    static health::DataHealthRepairResult applyRepairIn(db::Connection& c, const health::DataHealthReport& report,
                                                        const std::optional<QString>& directory);
    // The repair as a command value; `directory` is the attachments
    // directory, none when it cannot be named. The result is the repair
    // result's JSON text.
    static Command repairCommand(std::optional<QString> directory);

private:
    // The attachments directory, none when the system names none.
    std::optional<QString> directoryOrNone() const;

    std::shared_ptr<db::AppDatabase> m_db;
    std::shared_ptr<attachment::BillAttachmentService> m_attachments;
};

} // namespace zm::settings
