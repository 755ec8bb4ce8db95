// SearchQueries: the read side of the record search. A SearchFilter becomes
// one query over `record` with optional category, tag, account, type, time
// and remark-keyword conditions; an amount range measured in "CNY" is
// applied to the rows afterwards; the result is cut to a growing page. The
// income and expense of everything that matches is summed live as well.
//
// Live reads run now and again after every committed write to a table they
// read, never two runs at once, delivering on the UI loop; storage errors
// and mapping failures reach `onError` and the stream stays open. One-shot
// reads throw them.
#pragma once

#include "data/db/database.h"
#include "data/db/live_query.h"
#include "data/db/tables/record_table.h"
#include "domain/ledger/income_expense.h"

#include <QCoro/QCoroTask>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zm::search {

// The page size the search screen starts with, and the step by which it
// grows the page each time the user asks for more.
inline constexpr qint64 kSearchPageSize = 50;

// The criteria of a search. An empty set and a blank keyword impose no
// condition, exactly like an absent value; accountId -1 neither.
struct SearchFilter {
    qint64 bookId = 1;
    std::optional<qint64> fromMs; // record_time >= this
    std::optional<qint64> toMs; // record_time <= this
    std::optional<qint64> recordType; // type equals this code
    std::optional<QSet<qint64>> categoryIds; // the category or one of its direct children
    std::optional<qint64> accountId; // asset_id, from_asset_id or to_asset_id
    std::optional<QSet<QString>> tagIds; // carries at least one of these tags
    std::optional<QString> keyword; // remark contains the trimmed keyword
    std::optional<qint64> minBaseMinor; // |amount in CNY| >= this
    std::optional<qint64> maxBaseMinor; // |amount in CNY| <= this
    qint64 limit = kSearchPageSize; // page size when paginating

    // Field by field; the sets compare as sets (absent equals only absent).
    bool operator==(const SearchFilter&) const = default;
    bool hasAmountBounds() const { return minBaseMinor.has_value() || maxBaseMinor.has_value(); }
    // Agrees with ==; each set hashes without regard to order.
    size_t hash(size_t seed) const;
    friend size_t qHash(const SearchFilter& filter, size_t seed = 0) { return filter.hash(seed); }
};

// The text with every "\" doubled, then every "%" and "_" preceded by "\",
// for a LIKE pattern with ESCAPE '\'.
QString escapeSqlLike(const QString& text);

class SearchQueries {
public:
    using Records = std::vector<db::LedgerRecord>;
    using OnError = db::OnError;
    template <typename T>
    using OnResult = db::OnResult<T>;
    using Subscription = db::LiveSubscription;

    explicit SearchQueries(std::shared_ptr<db::AppDatabase> database) : m_db(std::move(database)) {}

    // The matching records, newest first (record_time, create_date,
    // record_id, all descending); reimbursement receipts are never found.
    // With `paginate`, at most `filter.limit` of them. Re-runs after writes
    // to record, and to record_category / tag_record when the filter uses
    // them; with an amount bound also after writes to asset and currency.
    QCoro::Task<Records> getRecords(SearchFilter filter, bool paginate = true);
    Subscription watchRecords(SearchFilter filter, OnResult<Records> onResult, OnError onError = nullptr);

    // Income and expense in "CNY" over every matching record (never
    // paginated), records flagged exclude_ex_in skipped, refunds and
    // reimbursements netted through their links. A matching record with
    // unreadable links is an error event (corruptData "账单关联信息格式损坏").
    Subscription watchSummary(SearchFilter filter, OnResult<ledger::IncomeExpense> onResult, OnError onError = nullptr);

private:
    std::shared_ptr<db::AppDatabase> m_db;
};

// The search itself over a connection (what every read above runs), for
// callers that already hold one.
std::vector<db::LedgerRecord> searchRecords(db::Connection& c, const SearchFilter& filter, bool paginate);

} // namespace zm::search
