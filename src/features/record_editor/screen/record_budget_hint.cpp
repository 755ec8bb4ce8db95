/*
 * Finds the budget that the record being edited falls under and keeps its hint text current while
 * the form changes. Each setter stores its value and calls requery, which turns the inputs into
 * one query value, or none if no hint applies. A changed query replaces the database watch; its
 * function reads settings, categories, budgets and records, and the answer reaches show, which
 * formats it through budgetHintView. Values set before start are kept and used once the database
 * is there.
 */
#include "features/record_editor/screen/record_budget_hint.h"

#include "data/db/preferences.h"
#include "data/db/tables/account_book_table.h"
#include "data/db/tables/budget_table.h"
#include "data/ledger/ledger_queries.h"
#include "domain/ledger/ledger_entry.h"
#include "domain/settings/app_settings.h"
#include "features/record_editor/screen/app_database_start.h"
#include "features/record_editor/screen/editor_screen_rules.h"

#include <QPointer>

namespace zm::editor {

namespace {


int bookStartDay(db::Connection& c, qint64 bookId)
{
    // A book that is not found is treated as starting its month on day 1.
    const auto books = c.selectRows(db::AccountBooksTable(), QStringLiteral("WHERE id = ?1"), {bookId});
    return books.empty() ? 1 : books.front().startDay;
}

// The usage of the budget the record falls under in one mode's period, or
// nothing when that period has no budgets or none applies.
std::optional<BudgetUsage> resolveForMode(db::Connection& c, const RecordBudgetHintQuery& query, BudgetMode mode,
                                          int startDay, const std::map<qint64, BudgetCategoryNode>& nodes)
{
    // The period is the one holding the record's own time, not today, so editing an old record
    // shows that period's budget.
    const BillingPeriod period = mode == BudgetMode::yearly
        ? BillingPeriod::containingYear(query.recordTimeMs, startDay)
        : BillingPeriod::containing(query.recordTimeMs, startDay);
    // The order matters to the loop below: the first matching total budget is used, while for a
    // category budget a later row replaces an earlier one.
    const auto budgets = c.selectRows(
        db::BudgetsTable(),
        QStringLiteral("WHERE book_id = ?1 AND section = ?2 ORDER BY budget_type ASC, sort ASC, id ASC"),
        {query.bookId, budgetSectionFor(mode, period)});
    // Leaves before the period's records are read, which would be wasted work without budgets.
    if (budgets.empty())
        return std::nullopt;

    std::vector<LedgerEntry> entries;
    for (const db::LedgerRecord& record : bookRecordWindow(c, query.bookId, period.startMs(), period.endMs(), false))
        entries.push_back(statEntryOf(record));

    // The usage calculation takes a list, whereas the lookups by id need the map.
    std::vector<BudgetCategoryNode> nodeList;
    nodeList.reserve(nodes.size());
    for (const auto& [id, node] : nodes)
        nodeList.push_back(node);

    std::optional<BudgetUsage> total;
    std::map<qint64, BudgetUsage> usages;
    for (const db::Budget& budget : budgets) {
        // A total budget has type 0 and category −1; a type 0 row with a real category falls
        // through and is skipped by the next check.
        if (budget.budgetType == 0 && budget.recordCatId == -1) {
            if (!total)
                total = computeTotalBudgetUsage(budget.amountMinor, entries);
            continue;
        }
        if (budget.budgetType != 1 && budget.budgetType != 2)
            continue;
        // A budget whose category is not among the book's categories is ignored.
        const auto node = nodes.find(budget.recordCatId);
        if (node == nodes.end())
            continue;
        usages[budget.recordCatId] =
            computeCategoryBudgetUsage(nodeList, budget.amountMinor, int(budget.budgetType), node->second, entries);
    }
    return resolveRecordBudgetHint(usages, nodes, query.incomeSide, query.categoryId, total);
}

} // namespace

std::optional<ResolvedRecordBudgetHint> resolveRecordBudgetHintIn(db::Connection& c,
                                                                  const RecordBudgetHintQuery& query)
{
    // Income without a category has no budget to look for, while an expense without one goes on.
    // recordBudgetHintApplies draws the same line for the form.
    if (query.categoryId <= 0 && query.incomeSide != 0)
        return std::nullopt;
    const AppSettings settings = AppSettings::parse(db::readPreference(c, db::prefs::appSettings));
    if (!settings.showRecordBudgetHint())
        return std::nullopt;

    const int startDay = bookStartDay(c, query.bookId);
    // Built once, because automatic mode may need the nodes for both the monthly and the yearly
    // attempt.
    std::map<qint64, BudgetCategoryNode> nodes;
    for (const db::RecordCategory& category : bookCategories(c, query.bookId))
        nodes.emplace(category.id, budgetCategoryNodeOf(category));

    // Stores the mode with the usage, so that show can tell a yearly budget from a monthly one in
    // the label.
    auto attempt = [&](BudgetMode mode) -> std::optional<ResolvedRecordBudgetHint> {
        std::optional<BudgetUsage> usage = resolveForMode(c, query, mode, startDay, nodes);
        if (!usage)
            return std::nullopt;
        return ResolvedRecordBudgetHint { mode, std::move(*usage) };
    };
    switch (settings.recordBudgetHintMode()) {
    case RecordBudgetHintMode::yearly:
        return attempt(BudgetMode::yearly);
    case RecordBudgetHintMode::monthly:
        return attempt(BudgetMode::monthly);
    case RecordBudgetHintMode::automatic:
        break;
    }
    // Automatic mode prefers the monthly budget; the yearly one is computed only if the month
    // gives nothing.
    if (auto monthly = attempt(BudgetMode::monthly))
        return monthly;
    return attempt(BudgetMode::yearly);
}

// Expense kinds qualify even without a category, income kinds need one, and the remaining types,
// such as transfers, get no hint.
bool recordBudgetHintApplies(int type, qint64 categoryId)
{
    switch (recordTypeOf(type)) {
    case RecordType::expense:
    case RecordType::reimbursableExpense:
    case RecordType::advanceExpense:
        return true;
    case RecordType::income:
    case RecordType::advanceIncome:
        return categoryId > 0;
    default:
        return false;
    }
}

RecordBudgetHintSource::RecordBudgetHintSource(QObject* parent) : QObject(parent) {}

RecordBudgetHintSource::~RecordBudgetHintSource() = default;

void RecordBudgetHintSource::componentComplete()
{
    // Without a database the bar stays out.
    startWithAppDatabase(this, [this](std::shared_ptr<db::AppDatabase> database) { start(std::move(database)); });
}

void RecordBudgetHintSource::start(std::shared_ptr<db::AppDatabase> database)
{
    // A null database leaves m_started unset, so a later call can still start; after a successful
    // start further calls do nothing.
    if (m_started || !database)
        return;
    m_started = true;
    m_db = std::move(database);
    requery();
}

// Like the other setters, returns early on an equal value, which also stops a binding that writes
// back the same value from looping.
void RecordBudgetHintSource::setBookId(qint64 id)
{
    if (id == m_bookId)
        return;
    m_bookId = id;
    emit inputsChanged();
    requery();
}

void RecordBudgetHintSource::setRecordTime(const QDateTime& time)
{
    // QDateTime equality compares moments, so the same instant in another time zone counts as
    // unchanged; the query uses just the milliseconds.
    if (time == m_recordTime)
        return;
    m_recordTime = time;
    emit inputsChanged();
    requery();
}

void RecordBudgetHintSource::setCategoryId(qint64 id)
{
    if (id == m_categoryId)
        return;
    m_categoryId = id;
    emit inputsChanged();
    requery();
}

void RecordBudgetHintSource::setExcludeBudget(bool on)
{
    if (on == m_excludeBudget)
        return;
    m_excludeBudget = on;
    emit inputsChanged();
    requery();
}

void RecordBudgetHintSource::setRecordType(int type)
{
    if (type == m_type)
        return;
    m_type = type;
    emit inputsChanged();
    requery();
}

void RecordBudgetHintSource::requery()
{
    // Before the start the setters merely store their values, and start calls this again to pick
    // them up.
    if (!m_started)
        return;
    std::optional<RecordBudgetHintQuery> query;
    if (!m_excludeBudget && m_bookId > 0 && m_recordTime.isValid() && recordBudgetHintApplies(m_type, m_categoryId)) {
        const bool incomeSide = recordTypeOf(m_type) == RecordType::income || recordTypeOf(m_type) == RecordType::advanceIncome;
        query = RecordBudgetHintQuery { m_bookId, m_recordTime.toMSecsSinceEpoch(), m_categoryId,
                                        incomeSide ? 1 : 0 };
    }
    // Different inputs can ask the same question: changing an expense to a reimbursable one with
    // the same category gives an equal query, so the running watch and its hint stay.
    if (query == m_query)
        return;
    m_query = query;
    // The old watch goes before show is called, so that clearing the bar is not counted as a
    // delivery.
    m_watch.reset();
    if (!query) {
        show(std::nullopt);
        return;
    }
    // Until the new question is answered the bar shows nothing.
    show(std::nullopt);
    // The callbacks hold a guarded pointer, which becomes null if this object is destroyed before
    // an answer comes.
    QPointer<RecordBudgetHintSource> self = this;
    // The query function gets its own copy and touches no member, so later setter calls cannot
    // alter a question already asked.
    const RecordBudgetHintQuery q = *query;
    m_watch = m_db->watch([q](db::Connection& c) { return resolveRecordBudgetHintIn(c, q); },
                          [self](std::optional<ResolvedRecordBudgetHint> hint) {
                              if (self)
                                  self->show(std::move(hint));
                          },
                          [self](std::exception_ptr) {
                              // A failed query looks the same as having no hint.
                              if (self)
                                  self->show(std::nullopt);
                          });
}

void RecordBudgetHintSource::show(std::optional<ResolvedRecordBudgetHint> hint)
{
    // Counts answers from a watch, including failed ones and those without a hint.
    if (m_watch)
        ++m_deliveries;
    m_hint = std::move(hint);
    if (m_hint) {
        const BudgetUsage& u = m_hint->usage;
        const BudgetHintView view =
            budgetHintView(m_hint->mode == BudgetMode::yearly, u.budgetType, u.amountMinor, u.usedMinor, u.percent());
        m_text = view.text;
        m_tone = view.tone;
        m_warning = view.warning;
    } else {
        m_text.clear();
        m_tone.clear();
        m_warning = false;
    }
    // Emitted on each call, even if the text is the same as before.
    emit changed();
}

} // namespace zm::editor
