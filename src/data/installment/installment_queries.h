// The read side of the instalment screens: plan rows, the active and
// finished tabs as summaries (schedule and progress from the instalment
// rules), the records a plan posted, grouped by period for the detail page,
// and the totals card of a tab in the base currency. Live reads run now and
// again after each committed write to the table they read (reader
// connection, one run at a time, delivered on the UI loop) until their
// subscription is destroyed; a failing run reaches the error handler and
// the stream stays open. Nothing writes.
#pragma once

#include "data/db/database.h"
#include "data/db/tables/installment_table.h"
#include "data/db/tables/record_table.h"
#include "domain/installment/installment_rules.h"
#include "domain/ledger/rate_table.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace zm::installment {

// One plan with its schedule and progress. Immutable.
struct InstallmentSummaryView {
    db::Installment row;
    QList<InstallmentPeriodItem> schedule;
    InstallmentProgress progress;
    InstallmentExtra extra;

    // The next period to post lies past the last one.
    bool isFinished() const { return progress.nextPeriod > progress.periods; }

    // The summary of a stored plan. Fails with corruptData "分期已入账期次格式损坏"
    // (credited is not a JSON list), validation "分期期数须大于 0" (periods
    // below 1) or corruptData "分期附加信息格式损坏" (exi is not an object).
    static InstallmentSummaryView fromRow(const db::Installment& row);
};

// The records of one period of a plan.
struct InstallmentPeriodRecords {
    qint64 period = 0;
    std::vector<db::LedgerRecord> records;
};

// A plan with its records. Immutable.
struct InstallmentDetailView {
    InstallmentSummaryView summary;
    // The groups in the order their periods first occur in the record list
    // given to compose; within a group the fee records (type 12) come last,
    // each side newest first (equal times keep the given order).
    std::vector<InstallmentPeriodRecords> recordsByPeriod;
    // Every record of the plan, in the given order.
    std::vector<db::LedgerRecord> allRecords;

    // The records of one period; empty when it has none.
    const std::vector<db::LedgerRecord>& recordsOfPeriod(qint64 period) const;

    // Joins the plan with the records whose instalment key names it (others
    // are left out). Fails like InstallmentSummaryView::fromRow.
    static InstallmentDetailView compose(const db::Installment& row, const std::vector<db::LedgerRecord>& records);
};

// The totals card of a tab, in the base currency. Immutable.
struct InstallmentTabTotals {
    qint64 planCount = 0;
    BigInt principalTotalMinor;
    BigInt feeTotalMinor;
    BigInt remainingPrincipalMinor;
    BigInt remainingFeeMinor;

    BigInt remainingTotalMinor() const { return remainingPrincipalMinor + remainingFeeMinor; }

    // Sums the plans' amounts converted from their credit account's currency
    // (trimmed, upper case; missing or blank: the base) to the rate table's
    // base ("CNY" without a table; without a table nothing is converted, and a
    // missing rate leaves an amount unchanged). Never fails.
    static InstallmentTabTotals fromItems(const std::vector<InstallmentSummaryView>& items,
                                          const std::map<qint64, std::optional<QString>>& accountCurrencies,
                                          const std::optional<ledger::RateTable>& rateTable);
};

// The summaries of the plans a live list read last, by plan id: a re-run
// builds again only the summaries of plans whose row changed (a summary
// depends on its row alone) and reuses the others. One per live read; runs
// of one read never overlap, so it takes no lock.
class InstallmentSummaryCache {
public:
    // The summary of each plan, in the plans' order, equal to
    // InstallmentSummaryView::fromRow of it; forgets plans no longer given.
    // Fails like fromRow; what it keeps stays true to the rows it was built
    // from, so the next call is still right.
    std::vector<InstallmentSummaryView> summariesOf(const std::vector<db::Installment>& plans);

private:
    std::unordered_map<qint64, InstallmentSummaryView> m_byId;
};

class InstallmentQueries {
public:
    using OnError = std::function<void(std::exception_ptr)>;
    using Plans = std::vector<db::Installment>;
    using Summaries = std::vector<InstallmentSummaryView>;
    using Records = std::vector<db::LedgerRecord>;

    explicit InstallmentQueries(std::shared_ptr<db::AppDatabase> database) : m_db(std::move(database)) {}

    // The plan with that id; none when there is none.
    QCoro::Task<std::optional<db::Installment>> getInstallment(qint64 id);
    std::unique_ptr<db::Subscription> watchInstallment(qint64 id,
                                                       std::function<void(std::optional<db::Installment>)> onResult,
                                                       OnError onError = nullptr);
    // Every plan, or those of one book, newest creation first, then the larger id.
    std::unique_ptr<db::Subscription> watchInstallments(std::optional<qint64> bookId,
                                                        std::function<void(Plans)> onResult, OnError onError = nullptr);
    // The plans still to post, by next period date, ties by the larger id.
    // One unreadable plan fails the run (see InstallmentSummaryView::fromRow).
    std::unique_ptr<db::Subscription> watchActiveInstallments(std::optional<qint64> bookId,
                                                              std::function<void(Summaries)> onResult,
                                                              OnError onError = nullptr);
    // The finished plans, newest creation first, ties by the larger id.
    std::unique_ptr<db::Subscription> watchFinishedInstallments(std::optional<qint64> bookId,
                                                                std::function<void(Summaries)> onResult,
                                                                OnError onError = nullptr);
    // The records whose instalment key names the plan, newest first, then by
    // create_date and record_id, both descending.
    std::unique_ptr<db::Subscription> watchRecordsForInstallment(qint64 planId, std::function<void(Records)> onResult,
                                                                 OnError onError = nullptr);

    // The summaries of a tab from the plans in their row order.
    static Summaries activeSummaries(const Plans& plans);
    static Summaries finishedSummaries(const Plans& plans);
    // The same from the summaries of every plan, in the plans' row order.
    static Summaries activeOf(Summaries all);
    static Summaries finishedOf(Summaries all);

private:
    std::unique_ptr<db::Subscription> watchSummaries(std::optional<qint64> bookId, bool finished,
                                                     std::function<void(Summaries)> onResult, OnError onError);

    std::shared_ptr<db::AppDatabase> m_db;
};

} // namespace zm::installment
