/*
 * Answers the statistics and budget tools: each handler turns JSON arguments into database reads
 * or a single command and shapes the result as JSON. mcpStatisticsTools hands out the table that
 * ties the handlers to their catalogue rows. The statistics handler loads the entries of a range
 * once and feeds the same list to the totals, the category rankings and the tag rankings, so these
 * must share one range, book filter and budget flag. Reading and setting budgets both go through
 * resolveMcpBudgetPeriod, which fixes the section text that budget rows are matched by. The
 * writing handlers check their arguments first and then run one command on the connection they are
 * given, opening no transaction themselves.
 */
#include "data/mcp/mcp_statistics_tools.h"

#include "core/failure.h"
#include "data/mcp/mcp_tool.h"
#include "data/budget/budget_queries.h"
#include "data/budget/budget_service.h"
#include "data/command/command.h"
#include "data/db/preferences.h"
#include "data/db/tables/budget_table.h"
#include "data/db/tables/record_category_table.h"
#include "data/db/tables/tag_table.h"
#include "data/ledger/ledger_entry_read.h"
#include "data/ledger/ledger_queries.h"
#include "data/ledger/ordered_entry_read.h"
#include "data/stats/category_stats_queries.h"
#include "data/mcp/mcp_overview_tools.h"
#include "data/mcp/mcp_record_query.h"
#include "domain/automation/entity_refs.h"
#include "domain/budget/budget_rules.h"
#include "domain/ledger/income_expense.h"
#include "domain/mcp/mcp_arguments.h"
#include "domain/stats/category_stats.h"
#include "domain/stats/tag_stats.h"

#include <QRegularExpression>
#include <QHash>

#include <algorithm>
#include <array>

namespace zm::mcp {

namespace {

// The currency label of each amount these handlers write; nothing here converts between
// currencies.
const QString kCny = QStringLiteral("CNY");

// The day is taken in the machine's local time zone, so the same instant can give another date
// under another zone.
QString localDate(qint64 ms) { return formatMcpDate(QDateTime::fromMSecsSinceEpoch(ms)); }

// ---- statistics --------------------------------------------------------------------------------

// The records of the range that statistics read (neither balance
// adjustments nor reimbursement receipts), of one book or of all, as the
// statistics' compact entries (each what the whole ledger entry of the row
// gives the rules, refused for the same unreadable side data). Fails as the
// statement or the side data's reading fails.
stats::SharedStatEntries statisticsEntries(db::Connection& c, std::optional<qint64> bookId, qint64 startMs,
                                           qint64 endMs)
{
    // The SQL below and in statisticsTagLinks spells these two codes as the literals 4 and 15. The
    // build stops here if either code changes, and then all of those statements need the new
    // number.
    static_assert(ledger::recordTypeCode(ledger::RecordType::reimbursementReceipt) == 15
                  && ledger::recordTypeCode(ledger::RecordType::balanceAdjustment) == 4);
    // The book (when one) and the time span alone bound the result through
    // the book-and-time index.
    const QString window = bookId ? QStringLiteral("WHERE account_book_id = ?1 AND record_time BETWEEN ?2 AND ?3")
                                  : QStringLiteral("WHERE record_time BETWEEN ?1 AND ?2");
    // The order of the values follows the numbered placeholders in `window`: with a book the id is
    // ?1 and the times move to ?2 and ?3. Both choices must switch on the same condition. BETWEEN
    // includes both ends.
    const db::SqlArgs bounds = bookId ? db::SqlArgs{*bookId, startMs, endMs} : db::SqlArgs{startMs, endMs};
    return stats::CategoryStatsQueries::readCompactEntriesWhere(c, window + QStringLiteral(" AND type NOT IN (4, 15)"),
                                                                bounds, window, bounds);
}

// The tag links of `entries` (and maybe of other records, which the
// rankings never look up), in link order. A range holding many records
// relative to the link table reads the whole table once and keeps the links
// of the range's records; a short range probes the links of each record of
// the range. Throws the SqliteError of a failing statement.
stats::RecordTagIds statisticsTagLinks(db::Connection& c, std::span<const ledger::StatEntry> entries,
                                       std::optional<qint64> bookId, qint64 startMs, qint64 endMs)
{
    // Records without any link get no key in the result, whichever way the links are read. An
    // empty range returns before the database is asked.
    stats::RecordTagIds out;
    if (entries.empty())
        return out;
    // The largest row id bounds the number of links from above in one probe.
    qint64 linkRows = 0;
    // Deleted links leave gaps, so the largest row id can exceed the real count; that only tips
    // the choice towards probing. With 500 entries, a largest row id up to 2000 takes the whole
    // pass and 2001 takes the probes.
    c.forEachRow(QStringLiteral("SELECT MAX(rowid) FROM tag_record"), {},
                 [&linkRows](const db::RowCursor& row) { linkRows = row.integer(0); });
    if (linkRows <= 0)
        return out;
    // Reading one link of a whole pass costs about a fifth of probing the
    // links of one record.
    if (linkRows <= qint64(entries.size()) * 4) {
        // The range's ids by view; a link's id is looked up without a copy
        // when it is short ASCII (as generated ids are), else decoded.
        QHash<QStringView, const QString*> wanted;
        // The keys are views into the entries' own id strings and the values point at those
        // strings, so `entries` must stay alive and unchanged until the pass ends. A repeated id
        // merely replaces an equal key.
        wanted.reserve(qsizetype(entries.size()));
        for (const ledger::StatEntry& entry : entries)
            wanted.insert(QStringView(entry.recordId), &entry.recordId);
        // Both buffers live outside the callback because `id` below is a view into one of them,
        // and they are reused for each row instead of allocating for each link.
        std::array<char16_t, 64> units{};
        QString decoded;
        // Reading by rowid makes the tag ids of each record pile up in the order the links were
        // added.
        c.forEachRow(QStringLiteral("SELECT record_id, tag_id FROM tag_record ORDER BY rowid"), {},
                     [&](const db::RowCursor& row) {
                         const QByteArrayView bytes = row.utf8(0);
                         QStringView id;
                         if (bytes.size() <= qsizetype(units.size())
                             && std::all_of(bytes.begin(), bytes.end(), [](char b) { return uchar(b) < 0x80; })) {
                             // Below 0x80 each UTF-8 byte is exactly one UTF-16 unit of the same
                             // value, so widening the bytes equals decoding them. A plain
                             // 36-character id takes this way; one of 65 bytes, or one with a
                             // non-ASCII letter, is decoded instead.
                             std::copy(bytes.begin(), bytes.end(), units.begin());
                             id = QStringView(units.data(), bytes.size());
                         } else {
                             decoded = QString::fromUtf8(bytes);
                             id = decoded;
                         }
                         // `id` is good only until the next row overwrites its buffer, so it
                         // serves the lookup alone. The key stored in `out` is the entry's own
                         // string, reached through the pointer.
                         const auto found = wanted.constFind(id);
                         if (found != wanted.constEnd())
                             out[**found] << row.text(1);
                     });
        return out;
    }
    // Indexing creates the list on a record's first link and later links append to it. The joins
    // below repeat the time span, book and type filter of statisticsEntries; if one side changes,
    // the links no longer cover the same records.
    auto collect = [&out](const db::RowCursor& row) { out[row.text(0)] << row.text(1); };
    if (bookId)
        c.forEachRow(QStringLiteral("SELECT tr.record_id, tr.tag_id FROM tag_record tr INNER JOIN record r ON "
                                    "r.record_id = tr.record_id WHERE r.account_book_id = ? AND r.record_time BETWEEN "
                                    "? AND ? AND r.type NOT IN (4, 15)"),
                     {*bookId, startMs, endMs}, collect);
    else
        c.forEachRow(QStringLiteral("SELECT tr.record_id, tr.tag_id FROM tag_record tr INNER JOIN record r ON "
                                    "r.record_id = tr.record_id WHERE r.record_time BETWEEN ? AND ? AND r.type NOT IN "
                                    "(4, 15)"),
                     {startMs, endMs}, collect);
    return out;
}

// Calls itself once for the children and passes `child` as true, which stops the nesting at two
// levels. A child gives its ratio as text only, without the basis points, and a row without
// children has no "children" key at all.
Json categoryRowJson(const stats::CategoryRowItem& row, bool child)
{
    Json out = Json::object();
    out["category_id"] = row.categoryId;
    out["name"] = jsontext::toStd(row.name);
    putMcpAmount(out, "money_minor", "decimal", row.moneyMinor, kCny, false);
    out["count"] = row.count;
    if (!child)
        out["ratio_basis_points"] = row.ratioBasisPoints;
    out["ratio_text"] = jsontext::toStd(stats::formatBasisPoints(row.ratioBasisPoints));
    if (!child && !row.children.empty()) {
        Json children = Json::array();
        for (const stats::CategoryRowItem& item : row.children)
            children.push_back(categoryRowJson(item, true));
        out["children"] = std::move(children);
    }
    return out;
}

// Keeps the order of the aggregated result, and gives an empty array rather than null when there
// are no rows.
Json categoryRows(const stats::CategoryStatsResult& result)
{
    Json rows = Json::array();
    for (const stats::CategoryRowItem& row : result.rows)
        rows.push_back(categoryRowJson(row, false));
    return rows;
}

// Flat rows in the order of the ranking. A tag without a parent still carries "parent_name", set
// to null, so the key can be relied on.
Json tagRows(const stats::TagRankingsResult& result)
{
    Json rows = Json::array();
    for (const stats::TagRankingItem& item : result.items) {
        Json row = Json::object();
        row["tag_id"] = jsontext::toStd(item.tagId);
        row["name"] = jsontext::toStd(item.name);
        row["parent_name"] = item.parentName ? Json(jsontext::toStd(*item.parentName)) : Json(nullptr);
        putMcpAmount(row, "money_minor", "decimal", item.moneyMinor, kCny, false);
        row["count"] = item.count;
        row["ratio_basis_points"] = item.ratioBasisPoints;
        row["ratio_text"] = jsontext::toStd(stats::formatBasisPoints(item.ratioBasisPoints));
        rows.push_back(std::move(row));
    }
    return rows;
}

// ---- budgets -----------------------------------------------------------------------------------

// A budget row's flag as stored: true, 1 and "true" count as true.
bool storedFlag(const std::optional<QString>& extraInfo, const char* key)
{
    // Absent text, text that does not parse, JSON that is not an object and a missing key all read
    // as false, so a damaged row never fails the call.
    const std::optional<Json> extra = extraInfo ? jsontext::tryParse(*extraInfo) : std::nullopt;
    if (!extra || !extra->is_object() || !extra->contains(key))
        return false;
    // The type is tested before each get, since reading a value as the wrong type would throw. The
    // match is narrow: 2, 1.0, "1" and "True" all count as false.
    const Json& value = (*extra)[key];
    return (value.is_boolean() && value.get<bool>()) || (value.is_number_integer() && value.get<qint64>() == 1)
        || (value.is_string() && value.get<std::string>() == "true");
}

// The used share of a budget in ten-thousandths, where 10000 means fully used. It is not capped at
// 10000, so overspending shows as a larger figure.
int usageBasisPoints(const BigInt& shownUsed, const BigInt& amount)
{
    // Avoids dividing by zero: with no amount to measure against, any use counts as 100% and no
    // use as 0%.
    if (amount <= 0)
        return shownUsed > 0 ? 10000 : 0;
    const BigInt scaled = shownUsed * 10000;
    // Adding half the divisor before the integer division rounds halves up. With 2 used of 3,
    // scaled is 20000 and (40000 + 3) / 6 gives 6667, where plain division would give 6666.
    const BigInt rounded = (scaled * 2 + amount) / (amount * 2);
    // A tiny amount with large use can pass the range of int. The comparison is made in BigInt
    // before narrowing, so the result stops at the largest int instead of wrapping.
    return rounded > BigInt(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(rounded);
}

// Builds the one budget shape that get_budgets uses for the total and for each category row.
// `categoryName` is empty for the total and becomes null.
Json usageJson(const db::Budget& row, const budget::BudgetUsage& usage, const std::optional<QString>& categoryName)
{
    Json out = Json::object();
    out["budget_id"] = row.id;
    out["budget_type"] = row.budgetType;
    // -1 is how a row stores that it has no category; callers see null instead of that marker.
    out["category_id"] = row.recordCatId == -1 ? Json(nullptr) : Json(row.recordCatId);
    out["category_name"] = categoryName ? Json(jsontext::toStd(*categoryName)) : Json(nullptr);
    // Used, remaining, the overspent flag and the percentage all start from this one figure, so
    // they cannot contradict each other. With 120 used of 100 the remainder is -20 and the flag is
    // true; at exactly 100 the remainder is 0 and the flag stays false.
    const BigInt shownUsed = usage.displayUsedMinor();
    putMcpAmount(out, "amount_minor", "amount_decimal", row.amountMinor, kCny, false);
    putMcpAmount(out, "used_minor", "used_decimal", shownUsed, kCny, false);
    putMcpAmount(out, "remaining_minor", "remaining_decimal", row.amountMinor - shownUsed, kCny, false);
    out["is_overspent"] = shownUsed > row.amountMinor;
    const int points = usageBasisPoints(shownUsed, row.amountMinor);
    out["usage_basis_points"] = points;
    out["usage_percent_text"] = jsontext::toStd(stats::formatBasisPoints(points));
    out["bill_count"] = usage.billCount;
    out["auto_copy"] = storedFlag(row.extraInfo, "acopy");
    out["forward"] = storedFlag(row.extraInfo, "forward");
    return out;
}

// Finds the row by book, section, type and category, with -1 as the category of the total. If
// several rows match, the lowest sort and then the lowest id wins, which keeps the pick stable
// between calls.
std::optional<db::Budget> storedBudget(db::Connection& c, qint64 bookId, const QString& section, qint64 type,
                                       qint64 categoryId)
{
    const std::vector<db::Budget> rows =
        c.selectRows(db::BudgetsTable(),
                     QStringLiteral("WHERE book_id = ?1 AND section = ?2 AND budget_type = ?3 AND record_cat_id = ?4 "
                                    "ORDER BY sort ASC, id ASC LIMIT 1"),
                     {bookId, section, type, categoryId});
    return rows.empty() ? std::nullopt : std::optional<db::Budget>(rows.front());
}

// The values are filled in by position, so their order must follow the fields of CategoryRef.
// Hidden categories are passed on with their flag, not dropped here.
QList<catalog::CategoryRef> categoryRefs(const std::vector<db::RecordCategory>& categories)
{
    QList<catalog::CategoryRef> out;
    for (const db::RecordCategory& category : categories)
        out.push_back({category.id, category.name, category.type, category.parentCatId, category.isHide});
    return out;
}

} // namespace

// Gives the section text, the time span and the mode together, so callers never derive one from
// another. Without a section, the book's stored mode picks the month or year around `nowMs`; with
// one, the form of the text decides and the stored mode is not read.
McpBudgetPeriod resolveMcpBudgetPeriod(db::Connection& c, const db::AccountBook& book,
                                       const std::optional<QString>& section, qint64 nowMs)
{
    const int startDay = int(book.startDay);
    if (!section) {
        // The preference is kept per book. A book that has none passes a null pointer, which
        // leaves the choice of mode to budgetModeFromStored.
        const std::optional<QString> stored = db::readPreference(c, db::prefs::budgetMode.of(book.id));
        const ledger::BudgetMode mode = ledger::budgetModeFromStored(stored ? &*stored : nullptr);
        const ledger::BillingPeriod period = mode == ledger::BudgetMode::yearly
            ? ledger::BillingPeriod::containingYear(nowMs, startDay)
            : ledger::BillingPeriod::containing(nowMs, startDay);
        return McpBudgetPeriod{ledger::budgetSectionFor(mode, period), period, mode};
    }
    const QString trimmed = section->trimmed();
    // Four digits for the year and at most two for the month, so the toInt calls below cannot
    // overflow or fail. The anchors refuse extra text on either side.
    static const QRegularExpression month(QStringLiteral("^(\\d{4})-(\\d{1,2})$"));
    static const QRegularExpression year(QStringLiteral("^\\d{4}$"));
    if (const QRegularExpressionMatch m = month.match(trimmed); m.hasMatch()) {
        const int y = m.captured(1).toInt();
        const int mo = m.captured(2).toInt();
        if (y < 1970 || y > 2200 || mo < 1 || mo > 12)
            throwValidation(QStringLiteral("无效的预算月份：") + trimmed);
        // The section is rebuilt from the numbers, which drops a leading zero: "2026-03" becomes
        // "2026-3". Queries compare the section as exact text, so passing the typed form on would
        // miss the rows stored under the short one.
        return McpBudgetPeriod{QString::number(y) + u'-' + QString::number(mo),
                               ledger::BillingPeriod::starting(y, mo, startDay), ledger::BudgetMode::monthly};
    }
    // A year alone selects a yearly budget even when the book's stored mode is monthly. The years
    // accepted are the same as for months, 1970 to 2200.
    if (year.match(trimmed).hasMatch()) {
        const int y = trimmed.toInt();
        if (y < 1970 || y > 2200)
            throwValidation(QStringLiteral("无效的预算年份：") + trimmed);
        return McpBudgetPeriod{QString::number(y), ledger::BillingPeriod::year(y, startDay),
                               ledger::BudgetMode::yearly};
    }
    // Whatever fits neither form ends here, such as "2026/3" or a text of blanks only.
    throwValidation(QStringLiteral("预算周期格式须为 \"YYYY-M\"（月度）或 \"YYYY\"（年度），收到：") + trimmed);
}

// Works in a fixed order: arguments and range first, then the entries, then totals, categories and
// tags from those entries, and the JSON last. A bad range is refused before any record is read.
Json mcpGetStatistics(db::Connection& c, const Json& arguments, qint64 nowMs)
{
    const bool allBooks =
        mcpOptBool(mcpArgumentOf(arguments, "all_books"), QStringLiteral("all_books")).value_or(false);
    const bool includeExcludeBudget =
        mcpOptBool(mcpArgumentOf(arguments, "include_exclude_budget"), QStringLiteral("include_exclude_budget"))
            .value_or(true);
    // The book is resolved even when all books are asked for, because its start day still shapes
    // the default range.
    const McpBookChoice book = chooseMcpBook(c, arguments);
    const ledger::BillingPeriod month = ledger::BillingPeriod::containing(nowMs, int(book.selected.startDay));
    // Each bound falls back to the current period on its own. If that period began on 1 November
    // and only an end date of 31 October is given, the start stays on 1 November and the check
    // below refuses the range.
    const qint64 startMs =
        parseMcpFilterDateBound(mcpArgumentOf(arguments, "start_date"), QStringLiteral("start_date"), false, nowMs)
            .value_or(month.startMs());
    const qint64 endMs =
        parseMcpFilterDateBound(mcpArgumentOf(arguments, "end_date"), QStringLiteral("end_date"), true, nowMs)
            .value_or(month.endMs());
    if (endMs < startMs)
        throwValidation(QStringLiteral("结束日期不能早于起始日期"));
    const ledger::BillingPeriod period =
        ledger::BillingPeriod::custom(QDateTime::fromMSecsSinceEpoch(startMs), QDateTime::fromMSecsSinceEpoch(endMs));
    // Empty means every book. The entries and the tag links must both get this same value, or the
    // links would belong to other records than those counted.
    const std::optional<qint64> bookFilter = allBooks ? std::nullopt : std::optional<qint64>(book.selected.id);

    // `list` is only a view, so `entries` has to outlive every use of it below.
    const stats::SharedStatEntries entries = statisticsEntries(c, bookFilter, startMs, endMs);
    const std::span<const ledger::StatEntry> list(entries.get());
    // The argument says whether to include the marked records while the scope takes the opposite,
    // hence the negation. The category and tag calls below take the argument as it is; all three
    // must follow it, or the totals and the rankings would count different records.
    ledger::IncomeExpenseAccumulator accumulated(ledger::StatScope{true, !includeExcludeBudget}, kCny);
    for (const ledger::StatEntry& entry : list)
        accumulated.add(entry);
    const ledger::IncomeExpense totals = accumulated.result();

    // Entries of all books can point at categories of any book, so that case loads the whole
    // category table. If an id came twice, emplace would keep the first.
    std::map<qint64, stats::CategoryMeta> metas;
    const std::vector<db::RecordCategory> categories = allBooks
        ? c.selectRows(db::RecordCategoriesTable(), QStringLiteral("ORDER BY sort ASC, id ASC"))
        : ledger::bookCategories(c, book.selected.id);
    for (const db::RecordCategory& category : categories)
        metas.emplace(category.id, stats::categoryMetaOf(category));
    const stats::RecordTagIds links = statisticsTagLinks(c, list, bookFilter, startMs, endMs);
    std::vector<stats::TagStatMeta> tags;
    // Hidden tags are left out of what the ranking is given, although `links` may still name them.
    // The tags are not narrowed by book.
    for (const db::Tag& tag : c.selectRows(db::TagsTable(), QStringLiteral("WHERE hidden = 0")))
        tags.push_back(stats::tagStatMetaOf(tag));

    // Expense and income are two passes over the same entries that differ only in the dimension,
    // so their other arguments should change together.
    stats::CategoryStatsOptions options;
    options.nowMs = nowMs;
    const stats::CategoryStatsResult expense =
        stats::aggregateCategoryStats(metas, stats::StatDimension::expense, entries, includeExcludeBudget, period,
                                      stats::StatRangeKind::custom, options);
    const stats::CategoryStatsResult income =
        stats::aggregateCategoryStats(metas, stats::StatDimension::income, entries, includeExcludeBudget, period,
                                      stats::StatRangeKind::custom, options);
    const stats::TagRankingOptions tagOptions{includeExcludeBudget, false};
    const stats::TagRankingPair tagRankings = stats::computeTagRankingPair(list, links, tags, kCny, tagOptions);

    // Income, expense and balance come from the accumulator, but the daily average comes from the
    // expense category result. The two agree only because both were given the same entries and
    // budget flag.
    Json summary = Json::object();
    putMcpAmount(summary, "income_minor", "income_decimal", totals.incomeSumMinor, kCny, false);
    putMcpAmount(summary, "expense_minor", "expense_decimal", totals.expenseSumMinor, kCny, false);
    putMcpAmount(summary, "balance_minor", "balance_decimal", totals.balance(), kCny, false);
    summary["income_count"] = totals.incomeRecordCount;
    summary["expense_count"] = totals.expenseRecordCount;
    putMcpAmount(summary, "daily_average_expense_minor", "daily_average_expense_decimal", expense.dailyAverageMinor,
                 kCny, false);
    Json categoryStats = Json::object();
    categoryStats["expense"] = categoryRows(expense);
    categoryStats["income"] = categoryRows(income);
    // The uncategorized keys appear only when there is such a sum; a reader must treat a missing
    // key as none.
    if (expense.uncategorized)
        putMcpAmount(categoryStats, "uncategorized_expense_minor", "uncategorized_expense_decimal",
                     expense.uncategorized->moneyMinor, kCny, false);
    if (income.uncategorized)
        putMcpAmount(categoryStats, "uncategorized_income_minor", "uncategorized_income_decimal",
                     income.uncategorized->moneyMinor, kCny, false);
    Json tagStats = Json::object();
    tagStats["expense"] = tagRows(tagRankings.expense);
    tagStats["income"] = tagRows(tagRankings.income);

    Json out = Json::object();
    // "scope" holds either a fixed word or a book's name, and a book could carry that very name. A
    // null "book_id" is the sure sign of all books.
    out["scope"] = allBooks ? Json("all_books") : Json(jsontext::toStd(book.selected.name));
    out["book_id"] = allBooks ? Json(nullptr) : Json(book.selected.id);
    out["start_ms"] = startMs;
    out["end_ms"] = endMs;
    out["start_date"] = jsontext::toStd(localDate(startMs));
    out["end_date"] = jsontext::toStd(localDate(endMs));
    out["summary"] = std::move(summary);
    out["category_stats"] = std::move(categoryStats);
    out["tag_stats"] = std::move(tagStats);
    return out;
}

// Reads the budget rows of one section and the period's entries once each, then works out the
// usage of each row from that shared list.
Json mcpGetBudgets(db::Connection& c, const Json& arguments, qint64 nowMs)
{
    const McpBookChoice book = chooseMcpBook(c, arguments);
    const McpBudgetPeriod period = resolveMcpBudgetPeriod(
        c, book.selected, mcpOptTextStr(mcpArgumentOf(arguments, "section"), QStringLiteral("section"), false, 32),
        nowMs);
    // Sorting by type puts the total, type 0, ahead of the category budgets; the array below keeps
    // this order.
    const std::vector<db::Budget> rows =
        c.selectRows(db::BudgetsTable(),
                     QStringLiteral("WHERE book_id = ?1 AND section = ?2 ORDER BY budget_type ASC, sort ASC, id ASC"),
                     {book.selected.id, period.section});
    const stats::SharedLedgerEntries entries = budget::BudgetQueries::readBudgetPeriodEntries(
        c, book.selected.id, period.period.startMs(), period.period.endMs());
    // A view into `entries`, which must stay in scope until the last usage is computed.
    const std::span<const ledger::LedgerEntry> list(entries.get());
    std::vector<budget::BudgetCategoryNode> nodes;
    for (const db::RecordCategory& category : ledger::bookCategories(c, book.selected.id))
        nodes.push_back(budget::budgetCategoryNodeOf(category));

    // Stays null when the section has no total row, while the category list is an empty array when
    // it has none.
    Json total = nullptr;
    Json categoryBudgets = Json::array();
    for (const db::Budget& row : rows) {
        // Only type 0 together with category -1 is the total. A row with -1 and another type goes
        // on to the category list under a fixed label.
        if (row.budgetType == 0 && row.recordCatId == -1) {
            total = usageJson(row, budget::computeTotalBudgetUsage(row.amountMinor, list), std::nullopt);
            continue;
        }
        budget::BudgetCategoryNode node;
        if (row.recordCatId == -1) {
            node.name = QStringLiteral("专项预算");
        } else {
            // The placeholder name stays if the row's category is not among the book's categories,
            // so such a budget is still listed with its id. A match replaces the whole node, not
            // just its name.
            node.id = row.recordCatId;
            node.name = QStringLiteral("未知分类");
            for (const budget::BudgetCategoryNode& known : nodes) {
                if (known.id == row.recordCatId)
                    node = known;
            }
        }
        const budget::BudgetUsage usage =
            budget::computeCategoryBudgetUsage(nodes, row.amountMinor, int(row.budgetType), node, list);
        categoryBudgets.push_back(usageJson(row, usage, node.name));
    }
    Json out = Json::object();
    out["book_id"] = book.selected.id;
    out["book_name"] = jsontext::toStd(book.selected.name);
    // Tells the mode of the resolved period, not of the book: asking a monthly book for "2026"
    // answers "yearly".
    out["mode"] = period.mode == ledger::BudgetMode::yearly ? "yearly" : "monthly";
    out["section"] = jsontext::toStd(period.section);
    out["period_start_date"] = jsontext::toStd(formatMcpDate(period.period.start()));
    out["period_end_date"] = jsontext::toStd(formatMcpDate(period.period.end()));
    out["total_budget"] = std::move(total);
    out["category_budgets"] = std::move(categoryBudgets);
    return out;
}

// Settles every argument and the final flags before the one command runs, so a refused argument
// writes nothing. The steps are period and amount, then which kind of budget, then the flags kept
// from the stored row, then the command.
Json mcpUpsertBudgetInTx(db::Connection& c, const Json& arguments, const QString& innerCommandId, qint64 nowMs)
{
    const McpBookChoice book = chooseMcpBook(c, arguments);
    const McpBudgetPeriod period = resolveMcpBudgetPeriod(
        c, book.selected, mcpOptTextStr(mcpArgumentOf(arguments, "section"), QStringLiteral("section"), false, 32),
        nowMs);
    const qint64 amount = mcpParseStrictMoney(mcpArgumentOf(arguments, "amount"), QStringLiteral("amount"));
    // Both flags stay optional because leaving one out means keeping the stored value, which
    // differs from an explicit false.
    const std::optional<bool> autoCopyArg =
        mcpOptBool(mcpArgumentOf(arguments, "auto_copy"), QStringLiteral("auto_copy"));
    const std::optional<bool> forwardArg = mcpOptBool(mcpArgumentOf(arguments, "forward"), QStringLiteral("forward"));
    // Only an open contradiction is refused. Forward set to true with auto_copy left out passes,
    // and auto_copy is switched on further down.
    if (forwardArg.value_or(false) && autoCopyArg && !*autoCopyArg)
        throwValidation(QStringLiteral("开启结余自动结转（forward=true）时必须同时开启自动复制（auto_copy=true）"));
    const std::optional<QString> category =
        mcpOptRefStr(mcpArgumentOf(arguments, "category"), QStringLiteral("category"), 256);
    std::optional<QString> budgetType =
        mcpOptTextStr(mcpArgumentOf(arguments, "budget_type"), QStringLiteral("budget_type"), false, 32);
    // Lower-casing comes before the check, so "Expense" is accepted, and the comparisons below
    // need to know only the lower-case words and digits.
    if (budgetType) {
        *budgetType = budgetType->toLower();
        static const QStringList words{QStringLiteral("total"), QStringLiteral("0"),      QStringLiteral("expense"),
                                       QStringLiteral("1"),     QStringLiteral("saving"), QStringLiteral("2")};
        if (!words.contains(*budgetType))
            throwValidation(QStringLiteral("无效的预算类型参数：") + *budgetType);
    }
    const bool totalWord = budgetType && (*budgetType == QLatin1String("total") || *budgetType == QLatin1String("0"));
    // A category or a type other than total makes it a category budget. So "expense" without a
    // category, and a category together with "total", both enter the branch below and are refused
    // there; with neither argument the book's total is set.
    const bool categoryBudget = category || (budgetType && !totalWord);

    // Type 0 with category -1 is how a total is stored. These defaults stand when the branch is
    // skipped, and the lookup of the stored row relies on them.
    qint64 type = 0;
    qint64 categoryId = -1;
    QString categoryName;
    if (categoryBudget) {
        if (!category)
            throwValidation(QStringLiteral("设置分类预算时必须指定 category"));
        if (totalWord)
            throwValidation(QStringLiteral("指定了 category 时不能将 budget_type 设为 total(0)"));
        // Only the chosen book's categories are searched, so the name of another book's category
        // is reported as not found.
        const std::optional<catalog::CategoryRef> match =
            automation::matchCategoryByRef(categoryRefs(ledger::bookCategories(c, book.selected.id)), *category, true);
        if (!match)
            throwValidation(QStringLiteral("在账本“") + book.selected.name + QStringLiteral("”中找不到分类：")
                            + *category);
        categoryId = match->id;
        categoryName = match->name;
        // Type 1 marks an income category here. Saving budgets (2) need one and expense budgets
        // (1) refuse one; with no type given, the category decides, so an income category gets 2.
        const bool incomeCategory = match->type == 1;
        if (budgetType && (*budgetType == QLatin1String("saving") || *budgetType == QLatin1String("2"))) {
            if (!incomeCategory)
                throwValidation(QStringLiteral("支出分类“") + categoryName
                                + QStringLiteral("”不能设置为储蓄/收入预算"));
            type = 2;
        } else if (budgetType) {
            if (incomeCategory)
                throwValidation(QStringLiteral("收入分类“") + categoryName + QStringLiteral("”不能设置为支出预算"));
            type = 1;
        } else {
            type = incomeCategory ? 2 : 1;
        }
    }

    // Read before the command, since its flags fill in for the arguments that were left out. With
    // no stored row both flags default to false.
    const std::optional<db::Budget> stored = storedBudget(c, book.selected.id, period.section, type, categoryId);
    bool forward = forwardArg.value_or(stored && storedFlag(stored->extraInfo, "forward"));
    bool autoCopy = autoCopyArg.value_or(stored && storedFlag(stored->extraInfo, "acopy"));
    // Take a stored row with both flags on and a call with only auto_copy=false. Forward would be
    // kept as true, and the next step would turn auto_copy on again, undoing the request. Clearing
    // forward first lets the explicit false win.
    if (autoCopyArg && !*autoCopyArg && !forwardArg)
        forward = false;
    // Forwarding never goes without auto copy, so this must come after both flags have their
    // values.
    if (forward)
        autoCopy = true;

    const Command command = categoryBudget
        ? budget::BudgetService::upsertCategoryBudgetCommand(
            book.selected.id, period.section, categoryId, budget::BudgetType(type), BigInt(amount), autoCopy, forward)
        : budget::BudgetService::upsertTotalBudgetCommand(book.selected.id, period.section, BigInt(amount), autoCopy,
                                                          forward);
    // The command returns its result as text; here that is the budget's id, turned back into a
    // number for the reply.
    const qint64 id = runCommandIn(c, nowMs, innerCommandId, command).toLongLong();
    Json out = Json::object();
    out["budget_id"] = id;
    out["book_id"] = book.selected.id;
    out["section"] = jsontext::toStd(period.section);
    // The reply shows the type and flags as worked out above, not as sent, so a caller sees when
    // auto_copy was switched on for it. The category keys are present only for a category budget.
    out["budget_type"] = type;
    if (categoryBudget) {
        out["category_id"] = categoryId;
        out["category_name"] = jsontext::toStd(categoryName);
    }
    putMcpAmount(out, "amount_minor", "amount_decimal", BigInt(amount), kCny, false);
    out["auto_copy"] = autoCopy;
    out["forward"] = forward;
    return out;
}

// Deletes by id alone; no book is chosen or compared.
Json mcpDeleteBudgetInTx(db::Connection& c, const Json& arguments, const QString& innerCommandId, qint64 nowMs)
{
    const qint64 id = mcpReqInt(mcpArgumentOf(arguments, "budget_id"), QStringLiteral("budget_id"));
    // Looks first so that an unknown id gets a validation message naming it, and no command runs
    // for it.
    if (c.selectRows(db::BudgetsTable(), QStringLiteral("WHERE id = ?1"), {id}).empty())
        throwValidation(QStringLiteral("找不到待删除的预算项：") + QString::number(id));
    runCommandIn(c, nowMs, innerCommandId, budget::BudgetService::deleteBudgetCommand(id));
    Json out = Json::object();
    out["budget_id"] = id;
    out["deleted"] = true;
    return out;
}

namespace {

// The catalogue rows of this family: what tools/list shows.
// clang-format off
const McpToolArgument kGetStatisticsArguments[] = {
    {"book", "string", "账本 ID 或名称；省略时使用当前激活账本。", nullptr},
    {"all_books", "boolean", "是否汇总全部账本（默认 false）。", nullptr},
    {"start_date", "string", "起始日期 YYYY-MM-DD；省略时取当前账期起点。", nullptr},
    {"end_date", "string", "结束日期 YYYY-MM-DD；省略时取当前账期终点。", nullptr},
    {"include_exclude_budget", "boolean", "是否包含标记为“不计入预算”的账单（默认 true）。", nullptr},
};
// The defaults told in these texts are carried out in mcpGetStatistics: all_books false,
// include_exclude_budget true and missing dates from the current period. Change both places
// together.
const McpToolCatalogueRow kGetStatisticsRow = {"get_statistics", McpToolTier::read, "获取区间收支、分类与标签统计", "计算指定日期区间（缺省为当前账期）的总收入/总支出/结余、一级与二级分类排行及标签统计排行。", true, false, true, kGetStatisticsArguments, nullptr};
const McpToolArgument kGetBudgetsArguments[] = {
    {"book", "string", "账本 ID 或名称；省略时使用当前激活账本。", nullptr},
    {"section", "string", "预算周期标识：月预算传 \"YYYY-M\"（如 \"2026-11\"），年预算传 \"YYYY\"（如 \"2026\"）。", nullptr},
};
// Values are given by position. The section forms named here are the ones resolveMcpBudgetPeriod
// accepts, and it refuses all others.
const McpToolCatalogueRow kGetBudgetsRow = {"get_budgets", McpToolTier::read, "获取月度或年度预算执行进度", "查询指定账本在月度（YYYY-M）或年度（YYYY）的总预算及各分类预算已用、剩余与超支状态。", true, false, true, kGetBudgetsArguments, nullptr};
// mcpUpsertBudgetInTx does not read command_id from these arguments; it gets its command id as a
// separate parameter.
const McpToolArgument kUpsertBudgetArguments[] = {
    {"book", "string", "账本 ID 或名称（默认当前账本）。", nullptr},
    {"section", "string", "预算周期：\"YYYY-M\"（月预算，如 \"2026-11\"）或 \"YYYY\"（年预算）；省略时按账本预算模式取当期。", nullptr},
    {"category", "string", "分类 ID、名称或 \"父>子\"；省略时设置账本总预算。", nullptr},
    {"budget_type", "string", "可选类型：total(0) / expense(1) / saving(2)。", nullptr},
    {"amount", "string", "预算金额十进制字符串（>= 0，如 \"3000.00\"）。", nullptr},
    {"auto_copy", "boolean", "是否下期自动复制（省略时保留原值，新建默认 false）。", nullptr},
    {"forward", "boolean", "是否结余/超支自动结转（开启时自动联动启用 auto_copy）。", nullptr},
    {"command_id", "string", nullptr, nullptr},
};
// A writing tool, so it asks for the full tier where the two reading tools ask only for read. The
// promise that omitted flags keep their values rests on the stored row looked up in
// mcpUpsertBudgetInTx.
const McpToolCatalogueRow kUpsertBudgetRow = {"upsert_budget", McpToolTier::full, "设置或更新总预算/分类预算", "按账本与周期（YYYY-M 月预算或 YYYY 年预算）设置总预算或分类预算，未传 auto_copy/forward 时保留既有配置，支出分类预算之和超总预算时自动联动上调总预算。", false, false, true, kUpsertBudgetArguments, "amount"};
const McpToolArgument kDeleteBudgetArguments[] = {
    {"budget_id", "integer", "预算主键 budget_id。", nullptr},
    {"command_id", "string", nullptr, nullptr},
};
const McpToolCatalogueRow kDeleteBudgetRow = {"delete_budget", McpToolTier::full, "删除预算项", "按 budget_id 物理删除一条已存在的总预算或分类预算记录。", false, true, true, kDeleteBudgetArguments, "budget_id"};
// clang-format on

} // namespace

// The table is built on the first call and lives until the program ends, so the returned view
// stays valid. Reading tools fill `read` and take the current time from the context; writing tools
// fill `run` with the handler itself.
std::span<const McpTool> mcpStatisticsTools()
{
    static const McpTool tools[] = {
        {.listed = 5,
         .catalogue = kGetStatisticsRow,
         .refreshesWidgets = false,
         .read = [](db::Connection& c, const Json& arguments,
                    const McpReadContext& context) { return mcpGetStatistics(c, arguments, context.nowMs); }},
        {.listed = 6,
         .catalogue = kGetBudgetsRow,
         .refreshesWidgets = false,
         .read = [](db::Connection& c, const Json& arguments,
                    const McpReadContext& context) { return mcpGetBudgets(c, arguments, context.nowMs); }},
        {.listed = 19,
         .catalogue = kUpsertBudgetRow,
         .refreshesWidgets = true,
         .run = mcpUpsertBudgetInTx,
         .live =
             [](db::Connection& c, const Json& stored, bool) {
                 // Tells whether the budget named in a stored result still exists. The key must
                 // stay the one mcpUpsertBudgetInTx writes. The delete entry sets no such check,
                 // as its row is gone after a success.
                 const Json& id = mcpStoredMember(stored, "budget_id");
                 // The type test comes first and guards the get, so a stored value without an
                 // integer id counts as no longer there instead of throwing.
                 return id.is_number_integer()
                     && mcpRowExists(c, QStringLiteral("SELECT 1 FROM budget WHERE id = ?1"), {id.get<qint64>()});
             },
         .repeat = McpAnonymousRepeat::clearsMemory},
        {.listed = 20,
         .catalogue = kDeleteBudgetRow,
         .refreshesWidgets = true,
         .run = mcpDeleteBudgetInTx,
         .repeat = McpAnonymousRepeat::clearsMemory},
    };
    return tools;
}

} // namespace zm::mcp
