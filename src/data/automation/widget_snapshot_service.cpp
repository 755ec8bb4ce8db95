/*
 * Builds the desktop-widget summary from the ledger and hands it to the widget bridge.
 * readSnapshot gathers the book, its period's entries, today's expense and the budget into one
 * struct, and payloadOf turns that struct into the payload without touching the database. Between
 * the two, computeCurrentSnapshot may carry budgets over into an empty section and read the total
 * again. syncToPlatform asks for the lock before and after the computation; m_syncDeferred
 * remembers a push withheld by either check until a later sync goes through.
 */
#include "data/automation/widget_snapshot_service.h"

#include "data/budget/budget_service.h"
#include "data/db/preference_keys.h"
#include "data/db/live_query.h"
#include "data/db/preferences.h"
#include "data/db/tables/account_book_table.h"
#include "data/db/tables/asset_table.h"
#include "data/db/tables/auto_map_table.h"
#include "data/db/tables/budget_table.h"
#include "data/db/tables/preference_table.h"
#include "data/db/tables/record_table.h"
#include "data/ledger/ledger_entry_read.h"
#include "data/ledger/ordered_entry_read.h"
#include "domain/auto_bill/auto_map_keys.h"
#include "domain/ledger/income_expense.h"
#include "domain/settings/app_settings.h"

#include <QDateTime>

namespace zm::automation {

namespace {

using db::Connection;

// The book the widget shows: the row of "current_book_id" (1 when the key is
// missing or not a number), else the one with the smallest id.
struct WidgetBook {
    qint64 id = 0;
    QString name;
    int startDay = 1;
};

std::optional<WidgetBook> widgetBookOf(Connection& c)
{
    const std::optional<QString> stored = db::readPreference(c, db::prefs::currentBookId);
    bool ok = false;
    // The flag starts false and is set only by the parse, so a missing key falls back just as
    // unreadable text does. A stored " 7 " gives 7, while "7a" gives 1.
    qint64 wanted = stored ? stored->trimmed().toLongLong(&ok) : 0;
    if (!ok)
        wanted = 1;
    auto rows = c.selectRows(db::AccountBooksTable(), QStringLiteral("WHERE id = ?1"), {wanted});
    if (rows.empty())
        rows = c.selectRows(db::AccountBooksTable(), QStringLiteral("ORDER BY id ASC LIMIT 1"));
    // No row even here means the ledger has no book at all; payloadOf then answers the empty
    // payload.
    if (rows.empty())
        return std::nullopt;
    return WidgetBook{rows.front().id, rows.front().name, int(rows.front().startDay)};
}

// Counts drafts over the whole ledger and not per book, so the number is known even when no book
// exists.
qint64 pendingDraftsOf(Connection& c)
{
    const db::ResultRows rows = c.select(QStringLiteral("SELECT COUNT(*) AS n FROM auto_map WHERE key = ?1"),
                                         {QString::fromLatin1(auto_bill::kAutoMapDraftKey)});
    return rows.empty() ? 0 : rows.front().intValue(u"n").value_or(0);
}

// The records of the book within [startMs, endMs] that summaries count:
// every type but reimbursement receipts and balance adjustments.
std::vector<ledger::LedgerEntry> summaryEntriesOf(Connection& c, qint64 bookId, qint64 startMs, qint64 endMs)
{
    // Both bounds are inclusive, which is why todaySpanOf ends one millisecond before the next
    // midnight.
    const ledger::RecordFilter filter{
        QStringLiteral("WHERE account_book_id = ?1 AND record_time >= ?2 AND record_time <= ?3 "
                       "AND type NOT IN (?4, ?5)"),
        {bookId, startMs, endMs, ledger::recordTypeCode(ledger::RecordType::reimbursementReceipt),
         ledger::recordTypeCode(ledger::RecordType::balanceAdjustment)}};
    return ledger::selectEntriesOrdered<ledger::LedgerEntryRead<ledger::BadSideData::refuse>>(
        c, filter, ledger::EntryOrder::timeThenCreatedThenId, ledger::RowScan::any, std::nullopt);
}

// The amount of the book's total budget in `section`, when one is stored.
std::optional<BigInt> totalBudgetOf(Connection& c, qint64 bookId, const QString& section)
{
    // The total is the row of type total under the reserved category kTotalBudgetCategory. Should
    // several match, the smallest id wins, so repeated reads agree.
    const auto rows =
        c.selectRows(db::BudgetsTable(),
                     QStringLiteral("WHERE book_id = ?1 AND budget_type = ?2 AND record_cat_id = ?3 AND section = ?4 "
                                    "ORDER BY id ASC LIMIT 1"),
                     {bookId, qint64(budget::BudgetType::total), budget::kTotalBudgetCategory, section});
    if (rows.empty())
        return std::nullopt;
    return BigInt(rows.front().amountMinor);
}

// Looks for a budget of any type: a section that holds budgets but no total counts as filled and
// gets no carry-over, although totalBudgetOf finds nothing there.
bool sectionHasBudgets(Connection& c, qint64 bookId, const QString& section)
{
    return !c.select(QStringLiteral("SELECT 1 AS one FROM budget WHERE book_id = ?1 AND section = ?2 LIMIT 1"),
                     {bookId, section})
                .empty();
}

// What one read of the ledger gives; the budget figure may need a second
// read after the carry-over.
struct SnapshotRead {
    qint64 nowMs = 0;
    qint64 pendingDrafts = 0;
    bool hideAmounts = false;
    std::optional<WidgetBook> book;
    // A placeholder date, overwritten by readSnapshot once a book is found; payloadOf reads the
    // period only when there is a book.
    ledger::BillingPeriod period = ledger::BillingPeriod::starting(2000, 1, 1);
    ledger::BudgetMode mode = ledger::BudgetMode::monthly;
    ledger::BillingPeriod budgetPeriod = ledger::BillingPeriod::starting(2000, 1, 1);
    QString section;
    ledger::IncomeExpense periodTotals;
    BigInt todayExpenseMinor;
    // Expense of the budget's records in the budget scope.
    BigInt budgetSpentMinor;
    // Set when the section has no budget row; the carry-over itself writes, so it waits until this
    // read is over.
    bool needsCarryover = false;
    std::optional<BigInt> totalBudgetMinor;
};

// Today's span: local midnight to the last millisecond before the next one.
std::pair<qint64, qint64> todaySpanOf(qint64 nowMs)
{
    // Both ends come from calendar dates and not from start plus 24 hours, so a day of 23 or 25
    // hours at a clock change keeps its true length.
    const QDate today = QDateTime::fromMSecsSinceEpoch(nowMs).date();
    const qint64 start = today.startOfDay().toMSecsSinceEpoch();
    const qint64 end = today.addDays(1).startOfDay().toMSecsSinceEpoch() - 1;
    return {start, end};
}

BigInt todayExpenseOf(Connection& c, const SnapshotRead& read, const std::vector<ledger::LedgerEntry>& periodEntries)
{
    const auto [start, end] = todaySpanOf(read.nowMs);
    std::vector<ledger::LedgerEntry> today;
    // When the period holds the whole day, the entries already loaded include all of today's and
    // no second query is needed. A day only partly inside the period is read on its own.
    if (read.period.contains(start) && read.period.contains(end)) {
        for (const ledger::LedgerEntry& e : periodEntries)
            if (e.recordTime >= start && e.recordTime <= end)
                today.push_back(e);
    } else {
        today = summaryEntriesOf(c, read.book->id, start, end);
    }
    return aggregateIncomeExpense(today).expenseSumMinor;
}

BigInt budgetSpentOf(Connection& c, const SnapshotRead& read, const std::vector<ledger::LedgerEntry>& periodEntries)
{
    // The yearly budget reaches beyond the current billing period and needs its own query. In the
    // other case budgetPeriod equals period, so the loaded entries serve again under the budget
    // scope.
    const ledger::IncomeExpense spent = read.mode == ledger::BudgetMode::yearly
        ? aggregateIncomeExpense(
            summaryEntriesOf(c, read.book->id, read.budgetPeriod.startMs(), read.budgetPeriod.endMs()),
            ledger::StatScope::budgetScope())
        : aggregateIncomeExpense(periodEntries, ledger::StatScope::budgetScope());
    // A negative sum counts as nothing spent, so the remainder cannot exceed the total: a total of
    // 1000 with a sum of -200 leaves 1000, not 1200.
    return spent.expenseSumMinor < 0 ? BigInt(0) : spent.expenseSumMinor;
}

SnapshotRead readSnapshot(Connection& c, qint64 nowMs)
{
    SnapshotRead read;
    read.nowMs = nowMs;
    // Drafts and hidden amounts are read before the book because the empty payload of a ledger
    // without one carries both.
    read.pendingDrafts = pendingDraftsOf(c);
    read.hideAmounts = settings::AppSettings::parse(db::readPreference(c, db::prefs::appSettings)).hideAssetMoney();
    read.book = widgetBookOf(c);
    if (!read.book)
        return read;
    const int startDay = read.book->startDay;
    read.period = ledger::BillingPeriod::containing(nowMs, startDay);
    const std::vector<ledger::LedgerEntry> periodEntries =
        summaryEntriesOf(c, read.book->id, read.period.startMs(), read.period.endMs());
    read.periodTotals = aggregateIncomeExpense(periodEntries);
    // todayExpenseOf takes the clock, the book and the period out of `read`, so it must follow
    // their assignment. budgetSpentOf further down depends on the mode and budget period in the
    // same way.
    read.todayExpenseMinor = todayExpenseOf(c, read, periodEntries);

    // The budget mode is stored per book; a missing key is passed on as a null pointer for
    // budgetModeFromStored to resolve.
    const std::optional<QString> storedMode = db::readPreference(c, db::prefs::budgetMode.of(read.book->id));
    read.mode = ledger::budgetModeFromStored(storedMode ? &*storedMode : nullptr);
    read.budgetPeriod =
        read.mode == ledger::BudgetMode::yearly ? ledger::BillingPeriod::containingYear(nowMs, startDay) : read.period;
    read.section = ledger::budgetSectionFor(read.mode, read.budgetPeriod);
    read.needsCarryover = !sectionHasBudgets(c, read.book->id, read.section);
    read.totalBudgetMinor = totalBudgetOf(c, read.book->id, read.section);
    // An empty section may receive a total from the carry-over: the spent
    // amount is then ready, and only the total is read again.
    if (read.needsCarryover || (read.totalBudgetMinor && *read.totalBudgetMinor > 0))
        read.budgetSpentMinor = budgetSpentOf(c, read, periodEntries);
    return read;
}

WidgetSnapshotPayload payloadOf(const SnapshotRead& read)
{
    if (!read.book)
        return WidgetSnapshotPayload::empty(read.hideAmounts, read.nowMs, read.pendingDrafts);
    WidgetSnapshotPayload payload;
    payload.bookName = read.book->name;
    payload.periodLabel = widgetPeriodLabel(read.period, read.book->startDay);
    payload.periodExpenseMinor = read.periodTotals.expenseSumMinor;
    payload.periodIncomeMinor = read.periodTotals.incomeSumMinor;
    payload.periodBalanceMinor = read.periodTotals.balance();
    payload.todayExpenseMinor = read.todayExpenseMinor;
    // Only a positive total counts as a budget; otherwise the field keeps its default. The
    // remainder may be negative: a total of 5000 with 6200 spent gives -1200.
    if (read.totalBudgetMinor && *read.totalBudgetMinor > 0)
        payload.budgetRemainingMinor = *read.totalBudgetMinor - read.budgetSpentMinor;
    payload.updatedAtMs = read.nowMs;
    payload.pendingDraftCount = read.pendingDrafts;
    payload.hideAmounts = read.hideAmounts;
    return payload;
}

} // namespace

WidgetSnapshotService::WidgetSnapshotService(std::shared_ptr<db::AppDatabase> database,
                                             std::shared_ptr<AppWidgetBridge> bridge, LockCheck isAppLocked)
    : m_db(std::move(database)), m_bridge(bridge ? std::move(bridge) : createAppWidgetBridge()),
      m_isAppLocked(std::move(isAppLocked))
{}

// Asks anew on each call and keeps no answer, which lets syncToPlatform notice a lock that engaged
// while it was computing.
QCoro::Task<bool> WidgetSnapshotService::checkLocked()
{
    if (!m_isAppLocked)
        co_return false;
    const bool locked = co_await m_isAppLocked();
    co_return locked;
}

QSet<QString> WidgetSnapshotService::tablesRead()
{
    // The records of the period, the book, its budgets and budget mode, the
    // settings (hidden amounts), the pending auto-bill drafts; the accounts,
    // whose adjustments, hiding and settling the summary follows.
    return db::tablesOf<db::RecordsTable, db::AccountBooksTable, db::BudgetsTable, db::PreferencesTable,
                        db::AutoMapsTable, db::AssetsTable>();
}

QCoro::Task<WidgetSnapshotPayload> WidgetSnapshotService::computeCurrentSnapshot()
{
    // One clock value serves the whole snapshot, so the period, today's span and the update time
    // agree even if midnight passes meanwhile.
    const qint64 nowMs = m_db->clock();
    auto readAll = [nowMs](Connection& c) { return readSnapshot(c, nowMs); };
    SnapshotRead read = co_await m_db->read(std::move(readAll));
    if (read.book && read.needsCarryover) {
        // The id depends only on book, mode and section, so a repeated attempt for the same
        // section names the same command.
        const QString commandId = QStringLiteral("widget-carryover-%1-%2-%3")
                                      .arg(read.book->id)
                                      .arg(ledger::budgetModeValue(read.mode))
                                      .arg(read.section);
        // The quiet scope takes a task without a result, so the count of copied budgets comes back
        // through this shared cell.
        auto copied = std::make_shared<int>(0);
        auto budgets = std::make_shared<budget::BudgetService>(m_db);
        const qint64 bookId = read.book->id;
        const ledger::BillingPeriod period = read.budgetPeriod;
        const ledger::BudgetMode mode = read.mode;
        const int startDay = int(read.book->startDay);
        std::function<QCoro::Task<>()> carry = [copied, budgets, bookId, commandId, period, mode,
                                                startDay]() -> QCoro::Task<> {
            *copied = co_await budgets->ensureAutoCarryoverIfNeeded(bookId, commandId, period, mode, startDay);
        };
        try {
            if (m_quietScope)
                co_await m_quietScope(std::move(carry));
            else
                co_await carry();
        } catch (const Failure&) {
            *copied = 0; // the summary stands without the carried budgets
        }
        // The total is read again only after something was copied; a count of 0, also after a
        // dropped failure, keeps the total of the first read.
        if (*copied > 0) {
            const QString section = read.section;
            // Named before the await: GCC 12 frees a closure temporary inside
            // co_await twice.
            auto readTotal = [bookId, section](Connection& c) { return totalBudgetOf(c, bookId, section); };
            read.totalBudgetMinor = co_await m_db->read(std::move(readTotal));
        }
    }
    co_return payloadOf(read);
}

QCoro::Task<WidgetSync> WidgetSnapshotService::syncToPlatform()
{
    // Each await stands alone: GCC 12 miscompiles co_await inside a
    // condition or a short-circuit expression.
    const bool lockedBefore = co_await checkLocked();
    if (lockedBefore) {
        m_syncDeferred = true;
        co_return WidgetSync{WidgetSnapshotPayload::empty(true, m_db->clock()), {}};
    }
    WidgetSnapshotPayload payload = co_await computeCurrentSnapshot();
    // The lock may engage during the awaits above, so it is asked again right before the push. The
    // computed figures are then discarded and only their time is kept.
    const bool lockedAfter = co_await checkLocked();
    if (lockedAfter) {
        m_syncDeferred = true;
        co_return WidgetSync{WidgetSnapshotPayload::empty(true, payload.updatedAtMs), {}};
    }
    m_syncDeferred = false;
    WidgetCounts counts = m_bridge->updateSnapshot(payload);
    co_return WidgetSync{std::move(payload), std::move(counts)};
}

QCoro::Task<bool> WidgetSnapshotService::flushDeferredSyncIfNeeded()
{
    if (!m_syncDeferred)
        co_return false;
    const bool locked = co_await checkLocked();
    if (locked)
        co_return false;
    m_syncDeferred = false;
    const WidgetSync pushed = co_await syncToPlatform();
    (void)pushed;
    // syncToPlatform sets the flag again when the lock engages meanwhile, so the flag tells here
    // whether the push took place.
    co_return !m_syncDeferred;
}

// The sync goes first so that the host has a current snapshot when the widget is placed. While
// locked it pushes nothing, yet the request still reaches the host.
QCoro::Task<bool> WidgetSnapshotService::requestPinWidget(DesktopWidgetKind kind)
{
    const WidgetSync pushed = co_await syncToPlatform();
    (void)pushed;
    co_return m_bridge->requestPinWidget(kind);
}

} // namespace zm::automation
