// BudgetQueries: the reads behind the budget screens and the record editor's
// budget hint: a book's budgets of one period section, its categories, its
// records within a time range, and its budget mode. Every read exists once
// (get: a task on the reader connection) and live (watch: runs now and again
// after every committed write to the table it reads, never two runs at once,
// delivering on the UI loop). Storage errors: the task throws, a live read
// hands them to `onError` and stays open.
#pragma once

#include "data/db/database.h"
#include "data/db/live_query.h"
#include "data/budget/record_budget_hint.h"
#include "data/db/tables/budget_table.h"
#include "data/db/tables/record_category_table.h"
#include "data/db/tables/record_table.h"
#include "domain/ledger/billing_period.h"
#include "domain/stats/category_stats.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace zm::budget {

class BudgetQueries {
public:
    using Budgets = std::vector<db::Budget>;
    using Categories = std::vector<db::RecordCategory>;
    using Records = std::vector<db::LedgerRecord>;
    using OnError = db::OnError;
    template <typename T>
    using OnResult = db::OnResult<T>;
    using Subscription = db::LiveSubscription;

    explicit BudgetQueries(std::shared_ptr<db::AppDatabase> database) : m_db(std::move(database)) {}

    // The book's budgets of one section (the period key), by budget type,
    // then sort, then id.
    QCoro::Task<Budgets> getBudgets(qint64 bookId, QString section);
    Subscription watchBudgets(qint64 bookId, QString section, OnResult<Budgets> onResult, OnError onError = nullptr);

    // The book's categories, hidden ones included, by sort then id.
    QCoro::Task<Categories> getBookCategories(qint64 bookId);

    // The book's records with startMs <= record_time <= endMs, neither balance
    // adjustments nor reimbursement receipts; records excluded from budgets or
    // from income and expense are kept (the budget rules decide). Newest
    // first; records of equal time by create_date, then record_id, both
    // descending.
    QCoro::Task<Records> getBudgetPeriodRecords(qint64 bookId, qint64 startMs, qint64 endMs);
    Subscription watchBudgetPeriodRecords(qint64 bookId, qint64 startMs, qint64 endMs, OnResult<Records> onResult,
                                          OnError onError = nullptr);

    // The same records as the entries the budget rules count (each what
    // statEntryOf gives for the row), in the same order, read straight from
    // the statement without whole rows and shared. Fails with corruptData
    // when a record's extra_info or rel_info is unreadable, as statEntryOf
    // does.
    static stats::SharedLedgerEntries readBudgetPeriodEntries(db::Connection& c, qint64 bookId, qint64 startMs,
                                                              qint64 endMs);
    // The entries of readBudgetPeriodEntries whose category is one of
    // `categoryIds`, in the same order: the records a category budget
    // counts, without reading the rest of the period. Nothing for an empty
    // set. Fails like readBudgetPeriodEntries, for the records it reads.
    static std::vector<ledger::LedgerEntry> readBudgetCategoryEntries(db::Connection& c, qint64 bookId, qint64 startMs,
                                                                      qint64 endMs,
                                                                      std::span<const qint64> categoryIds);
    Subscription watchBudgetPeriodEntries(qint64 bookId, qint64 startMs, qint64 endMs,
                                          OnResult<stats::SharedLedgerEntries> onResult, OnError onError = nullptr);

    // The book's mode from "budget_mode_<id>": yearly only when the value is
    // the integer 1, monthly otherwise (no row included).
    QCoro::Task<ledger::BudgetMode> getBudgetMode(qint64 bookId);
    Subscription watchBudgetMode(qint64 bookId, OnResult<ledger::BudgetMode> onResult, OnError onError = nullptr);

    // The record editor's budget hint for `query`, live.
    Subscription watchRecordBudgetHint(RecordBudgetHintQuery query,
                                       OnResult<std::optional<ResolvedRecordBudgetHint>> onResult,
                                       OnError onError = nullptr);

private:
    std::shared_ptr<db::AppDatabase> m_db;
};

} // namespace zm::budget
