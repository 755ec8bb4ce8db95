/*
 * Holds the state and the writes of the budget page and of the drill-down list that opens from it.
 * The page copies the values of the providers it follows into members, and publish() compares the
 * whole visible state with the last one to emit just the signals whose group changed. Writes run
 * as coroutines under m_action and do not touch the shown figures themselves; these change when
 * the followed providers deliver again. drilldownArgs() hands the drill-down its starting values,
 * after which BudgetDrilldownNotifier follows the overview itself and filters the period's records
 * by the ids the budget counted.
 */
#include "features/budget/budget_page_notifier.h"

#include "core/failure.h"
#include "data/budget/budget_service.h"
#include "data/settings/settings_service.h"
#include "domain/entry/plain_amount.h"
#include "features/budget/budget_card_model.h"
#include "ui/kit/display_format.h"

#include <QDateTime>
#include <QSet>
#include <QUuid>

namespace zm::budget {

using ui::formatCurrencyMinor;
using ui::formatDateTime;
using ui::formatMinor;

namespace {

// The usage of the period's budget of that kind (0 the total, 1 an expense
// category, 2 a savings category) on the category; none when the period has
// no such budget.
std::optional<BudgetUsage> usageIn(const BudgetOverview& overview, int budgetType, qint64 categoryId)
{
    // The category id plays no part for the total. Below, each type other than savings is looked
    // up among the expense budgets.
    if (budgetType == budgetTypeCode(BudgetType::total))
        return overview.totalUsage;
    for (const CategoryBudgetDetail& d :
         budgetType == budgetTypeCode(BudgetType::savingsCategory) ? overview.savingDetails : overview.expenseDetails) {
        if (d.category.id == categoryId)
            return d.usage;
    }
    return std::nullopt;
}

// The drill-down header's sum line: "已用 ¥X / 预算 ¥Y", for savings
// "已存 ¥X / 目标 ¥Y".
QString drilldownSumLine(const BudgetUsage& usage, bool savings)
{
    const QString used = formatCurrencyMinor(usage.displayUsedMinor());
    const QString amount = formatCurrencyMinor(usage.amountMinor);
    return savings ? QStringLiteral("已存 ") + used + QStringLiteral(" / 目标 ") + amount
                   : QStringLiteral("已用 ") + used + QStringLiteral(" / 预算 ") + amount;
}

QString drilldownCountText(qsizetype count) { return QStringLiteral("共 %1 笔").arg(count); }

// The row of one category budget as the page lists it.
BudgetCategoryRowValue categoryRow(const CategoryBudgetDetail& d, bool savings)
{
    const BudgetUsage& u = d.usage;
    const BudgetUsageTexts t = budgetUsageTexts(u);
    const BudgetExtra extra = BudgetExtra::fromJson(d.budget.extraInfo, d.budget.amountMinor);
    const QString percent = QStringLiteral(" (") + t.percentText + QLatin1Char(')');
    BudgetCategoryRowValue row;
    row.budgetId = d.budget.id;
    row.categoryId = d.category.id;
    row.name = d.category.name;
    // A child category shows its parent in front, as in "餐饮 / 早餐", while `name` stays the bare
    // category name.
    row.title = d.parentCategory ? d.parentCategory->name + QStringLiteral(" / ") + d.category.name : d.category.name;
    // The bare number, without the currency sign that amountText carries.
    row.editAmount = formatMinor(d.budget.amountMinor);
    row.fraction = t.fraction;
    row.overspent = t.overspent;
    row.acopy = extra.autoCopy;
    row.forward = extra.forward;
    if (savings) {
        row.amountText = QStringLiteral("目标: ¥") + formatMinor(d.budget.amountMinor);
        row.leftText = QStringLiteral("已存: ") + formatCurrencyMinor(u.displayUsedMinor()) + percent;
        // Meeting the target exactly counts as reached: with 100000 minor units as target and as
        // much saved, the remainder is 0. Going beyond it is a success for savings, so the tone
        // depends on this and not on `overspent`.
        const bool reached = u.remainingMinor() <= 0;
        row.rightText =
            reached ? QStringLiteral("已达成目标") : QStringLiteral("待存: ") + formatCurrencyMinor(u.remainingMinor());
        row.tone = reached ? QStringLiteral("teal") : QStringLiteral("muted");
    } else {
        row.amountText = QStringLiteral("¥") + formatMinor(d.budget.amountMinor);
        row.leftText = QStringLiteral("已用: ") + formatCurrencyMinor(u.displayUsedMinor()) + percent;
        row.rightText = t.rightText;
        row.tone = t.overspent ? QStringLiteral("red") : QStringLiteral("green");
    }
    return row;
}

// The amount of a dialog: trimmed, parsed at two decimals without rounding.
std::optional<BigInt> dialogAmount(const QString& text)
{
    const QString trimmed = text.trimmed();
    // Blank input gives no amount, and both saves then return false without a message.
    if (trimmed.isEmpty())
        return std::nullopt;
    return entry::parsePlainAmount(trimmed).storageMinor();
}

} // namespace

// The action's callback is publish(), so a change of busy() comes out through the same comparison
// as the rest of the state.
BudgetPageNotifier::BudgetPageNotifier(QObject* parent) : fw::ScreenViewModel(parent), m_action([this] { publish(); })
{}

// Bodies still waiting capture `this`; the action is told first so that they do not go on with a
// destroyed page.
BudgetPageNotifier::~BudgetPageNotifier() { m_action.ownerGone(); }

void BudgetPageNotifier::followInputs()
{
    // The categories are missing here because their provider depends on the book; inputsChanged()
    // follows it once the id is known.
    inputs().follow(budgetModeProvider);
    inputs().follow(budgetOffsetProvider);
    inputs().follow(budgetPeriodProvider);
    inputs().follow(budgetOverviewProvider);
}

void BudgetPageNotifier::inputsChanged()
{
    fw::ProviderContainer* c = container();
    if (!c)
        return;
    const std::optional<qint64> book = inputs().currentBookId();
    // Until the current book is known, the categories of book 1 are used. The provider is followed
    // again only when the id changes, not on each input change.
    const qint64 categoryBook = book.value_or(1);
    if (m_followedBook != categoryBook) {
        m_followedBook = categoryBook;
        inputs().follow(categoriesProvider(categoryBook));
    }
    m_mode = inputs().valueOf(budgetModeProvider);
    // The snapshot tells the status and the error, valueOf() the value. They are kept apart
    // because a failed reload can still have an earlier value.
    const fw::ProviderSnapshot period = c->snapshot(budgetPeriodProvider, false);
    m_period = inputs().valueOf(budgetPeriodProvider);
    m_periodError = period.status == fw::ProviderStatus::error ? period.errorMessage : QString();
    const fw::ProviderSnapshot overview = c->snapshot(budgetOverviewProvider, false);
    // Unlike the summary card, the page drops the overview while it loads, so the rows of one
    // period are not listed under the title of another. Rows, total and drill-down arguments are
    // empty meanwhile.
    m_overview =
        overview.status == fw::ProviderStatus::loading ? std::nullopt : inputs().valueOf(budgetOverviewProvider);
    m_overviewError = overview.status == fw::ProviderStatus::error ? overview.errorMessage : QString();
    m_categories = inputs().valueOf(categoriesProvider(categoryBook)).value_or(std::vector<db::RecordCategory>{});
    publish();
}

void BudgetPageNotifier::publish()
{
    // Everything QML can read is gathered first and compared afterwards, so an input change that
    // alters nothing visible emits nothing.
    Shown next;
    next.modeLoaded = modeLoaded();
    next.yearly = yearly();
    next.offset = offset();
    next.periodLoaded = periodLoaded();
    next.periodError = m_periodError;
    next.periodTitle = periodTitle();
    next.periodYear = periodYear();
    next.periodMonth = periodMonth();
    // The current year and month come from the clock and have no provider behind them, so a change
    // of date is noticed at the next publish().
    next.currentYear = currentYear();
    next.currentMonth = currentMonth();
    next.overviewLoaded = overviewLoaded();
    next.overviewError = m_overviewError;
    next.periodLabel = periodLabel();
    next.total = buildTotal();
    next.expenseRows = rowsOf(false);
    next.savingRows = rowsOf(true);
    next.expenseOptions = optionsOf(0);
    next.savingOptions = optionsOf(1);
    next.settingsLoaded = settingsLoaded();
    next.showHomeCard = showHomeCard();
    next.busy = busy();
    // The new state is stored before the first signal. A slot that leads back into publish() then
    // compares with this state and does not emit the same change again.
    const Shown last = std::exchange(m_shown, next);
    if (last.modeLoaded != next.modeLoaded || last.yearly != next.yearly)
        emit modeChanged();
    if (last.offset != next.offset || last.periodLoaded != next.periodLoaded || last.periodError != next.periodError
        || last.periodTitle != next.periodTitle || last.periodYear != next.periodYear
        || last.periodMonth != next.periodMonth || last.currentYear != next.currentYear
        || last.currentMonth != next.currentMonth)
        emit periodChanged();
    // The option lists belong to this group because they leave out categories that already have a
    // budget in the overview.
    if (last.overviewLoaded != next.overviewLoaded || last.overviewError != next.overviewError
        || last.periodLabel != next.periodLabel || !(last.total == next.total) || last.expenseRows != next.expenseRows
        || last.savingRows != next.savingRows || last.expenseOptions != next.expenseOptions
        || last.savingOptions != next.savingOptions)
        emit overviewChanged();
    if (last.settingsLoaded != next.settingsLoaded || last.showHomeCard != next.showHomeCard)
        emit settingsChanged();
    if (last.busy != next.busy)
        emit busyChanged();
}

qint64 BudgetPageNotifier::offset() const { return inputs().valueOf(budgetOffsetProvider).value_or(0); }

QString BudgetPageNotifier::periodTitle() const
{
    if (!m_period)
        return QString();
    if (m_mode == ledger::BudgetMode::yearly)
        return QStringLiteral("%1 年").arg(m_period->year());
    return QStringLiteral("%1 年 %2 月").arg(m_period->year()).arg(m_period->month());
}

QString BudgetPageNotifier::periodLabel() const
{
    // Mode and period come from the overview itself and not from m_mode and m_period, so the label
    // fits the figures it stands beside even while the page is changing period.
    if (!m_overview)
        return QString();
    return budgetPeriodLabel(m_overview->mode, m_overview->period);
}

int BudgetPageNotifier::startDay() const
{
    const std::optional<db::AccountBook> book = inputs().currentBook();
    // Without a loaded book the period starts on day 1, as in a calendar month.
    return book ? int(book->startDay) : 1;
}

int BudgetPageNotifier::currentYear() const
{
    // The year is that of the billing period around now under the mode shown, so picking this same
    // year in yearly mode gives offset 0.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    return yearly() ? ledger::BillingPeriod::containingYear(now, startDay()).year()
                    : ledger::BillingPeriod::containing(now, startDay()).year();
}

int BudgetPageNotifier::currentMonth() const
{
    // This is the monthly period in both modes, as a yearly period has no month to pick.
    return ledger::BillingPeriod::containing(QDateTime::currentMSecsSinceEpoch(), startDay()).month();
}

BudgetTotalValue BudgetPageNotifier::buildTotal() const
{
    // An overview without a total budget gives the default value, the same as no overview at all.
    if (!m_overview || !m_overview->hasTotal())
        return {};
    const db::Budget& b = *m_overview->totalBudget;
    const BudgetExtra extra = BudgetExtra::fromJson(b.extraInfo, b.amountMinor);
    // The values are matched by position. The two flags at the end are both bool, so swapping
    // those fields in the struct would still compile and exchange their meaning.
    return {true, b.id, formatMinor(b.amountMinor), extra.autoCopy, extra.forward};
}

QList<BudgetCategoryRowValue> BudgetPageNotifier::rowsOf(bool savings) const
{
    QList<BudgetCategoryRowValue> rows;
    if (!m_overview)
        return rows;
    for (const CategoryBudgetDetail& d : savings ? m_overview->savingDetails : m_overview->expenseDetails)
        rows << categoryRow(d, savings);
    return rows;
}

std::optional<qint64> BudgetPageNotifier::budgetIdOf(int budgetType, qint64 categoryId) const
{
    // Only category budgets are searched, by the same split of lists as in usageIn(). Without an
    // overview no budget is found.
    if (!m_overview)
        return std::nullopt;
    for (const CategoryBudgetDetail& d : budgetType == budgetTypeCode(BudgetType::savingsCategory)
             ? m_overview->savingDetails
             : m_overview->expenseDetails) {
        if (d.category.id == categoryId)
            return d.budget.id;
    }
    return std::nullopt;
}

QList<ui::OptionValue> BudgetPageNotifier::optionsOf(qint64 type) const
{
    // Categories and budgets number their kinds differently: savings are category type 1 but
    // budget type 2, expenses category type 0 but budget type 1.
    const int budgetType = type == 1 ? 2 : 1;
    QList<ui::OptionValue> options;
    for (const db::RecordCategory& c : m_categories) {
        // Hidden categories and those with a budget in this period are left out, so the list
        // offers only categories that can get a new one.
        if (c.type != type || c.isHide || budgetIdOf(budgetType, c.id))
            continue;
        // A parent id of -1 marks a top-level category. Any other gets the branch sign, even when
        // its parent was left out above.
        options << ui::OptionValue{c.id, c.parentCatId == -1 ? c.name : QStringLiteral("  └ ") + c.name, {}, {}};
    }
    return options;
}

bool BudgetPageNotifier::showHomeCard() const
{
    // The default stands in until the settings are read; settingsLoaded() is published beside it
    // to tell the two cases apart.
    return inputs().settings().value_or(settings::AppSettings::defaults()).showHomeBudgetCard();
}

// ---- the period ---------------------------------------------------------------------

void BudgetPageNotifier::applyInitialOffset(const QVariant& initialOffset)
{
    fw::ProviderContainer* c = container();
    if (!c)
        return;
    // `ok` starts false and stays so when there is no value, so a missing offset and an unreadable
    // one both end at 0. The text " -1 " gives -1, while "1.5" fails to parse and gives 0.
    bool ok = false;
    qint64 wanted =
        initialOffset.isValid() && !initialOffset.isNull() ? initialOffset.toString().trimmed().toLongLong(&ok) : 0;
    if (!ok)
        wanted = 0;
    // The offset is shared with the other budget views, so it is written only when it really
    // differs.
    if (offset() != wanted)
        BudgetOffset::set(*c, wanted);
}

void BudgetPageNotifier::previous()
{
    if (fw::ProviderContainer* c = container())
        BudgetOffset::previous(*c);
}

void BudgetPageNotifier::next()
{
    if (fw::ProviderContainer* c = container())
        BudgetOffset::next(*c);
}

void BudgetPageNotifier::resetOffset()
{
    if (fw::ProviderContainer* c = container())
        BudgetOffset::reset(*c);
}

void BudgetPageNotifier::pickYear(int year)
{
    // One step of the offset is a year in yearly mode: with 2025 as the current year, picking 2023
    // sets -2.
    if (fw::ProviderContainer* c = container())
        BudgetOffset::set(*c, year - currentYear());
}

void BudgetPageNotifier::pickMonth(int year, int month)
{
    // The distance is counted from the billing month around now, not from the calendar month.
    const ledger::BillingPeriod now =
        ledger::BillingPeriod::containing(QDateTime::currentMSecsSinceEpoch(), startDay());
    if (fw::ProviderContainer* c = container())
        BudgetOffset::set(*c, qint64(year - now.year()) * 12 + month - now.month());
}

// ---- writes ------------------------------------------------------------------------------

QCoro::Task<std::pair<qint64, QString>> BudgetPageNotifier::resolveBookAndSection()
{
    // Finds the book and the section a save writes to. The mode is asked from the queries again
    // instead of taken from m_mode, so the section fits the stored mode even if the page has not
    // shown it yet. The container is used unchecked: callers must have one.
    fw::ProviderContainer* c = container();
    const qint64 bookId = co_await m_action.step(c->read(currentBookIdProvider));
    std::shared_ptr<BudgetQueries> queries = co_await m_action.step(c->read(budgetQueriesProvider));
    const ledger::BudgetMode mode = co_await m_action.step(queries->getBudgetMode(bookId));
    const QDate today = inputs().localDate();
    const ledger::BillingPeriod period = budgetPeriodForOffset(mode, offset(), startDay(), today);
    std::pair<qint64, QString> out{bookId, ledger::budgetSectionFor(mode, period)};
    co_return out;
}

void BudgetPageNotifier::setYearly(bool yearlyMode)
{
    std::function<QCoro::Task<>()> body = [this, yearlyMode]() -> QCoro::Task<> {
        fw::ProviderContainer* c = container();
        const ledger::BudgetMode mode = yearlyMode ? ledger::BudgetMode::yearly : ledger::BudgetMode::monthly;
        const qint64 bookId = co_await m_action.step(c->read(currentBookIdProvider));
        std::shared_ptr<BudgetService> service = co_await m_action.step(c->read(budgetServiceProvider));
        // The fresh UUID makes each call's payload differ from the earlier ones. Switching to
        // yearly, back and to yearly again is therefore three separate commands, although the
        // first and third are otherwise equal.
        const QString id = m_commandIds.forPayload(nlohmann::ordered_json::array(
            {"set_mode", bookId, ledger::budgetModeValue(mode), fw::freshUuid().toStdString()}));
        co_await m_action.step(service->setBudgetMode(bookId, id, mode));
        // An offset counts months in one mode and years in the other: -3 would turn from three
        // months back into three years back. It is reset only after the write, so a failed switch
        // leaves the period as it was.
        BudgetOffset::reset(*c);
    };
    auto quiet = [](std::exception_ptr) {}; // the providers keep showing the stored mode
    m_action.launch(std::move(body), std::move(quiet));
}

QCoro::Task<bool> BudgetPageNotifier::saveTotalAsync(QString amountText, bool autoCopy, bool forward)
{
    // The body holds a reference to this local. That works because run() is awaited below, which
    // keeps this frame alive until the body has ended.
    bool done = false;
    std::function<QCoro::Task<>()> body = [this, amountText, autoCopy, forward, &done]() -> QCoro::Task<> {
        const std::optional<BigInt> amount = dialogAmount(amountText);
        // Leaving here, or at the empty section below, is neither success nor failure: no signal
        // is emitted and the result is false.
        if (!amount)
            co_return;
        std::shared_ptr<BudgetService> service = co_await m_action.step(container()->read(budgetServiceProvider));
        const auto [bookId, section] = co_await resolveBookAndSection();
        if (section.isEmpty())
            co_return;
        // The amount goes into the payload as text, since a BigInt need not fit a JSON number.
        const QString id = m_commandIds.forPayload(
            nlohmann::ordered_json::array({"total", bookId, section.toStdString(), bigIntStdText(*amount), autoCopy,
                                           forward, fw::freshUuid().toStdString()}));
        co_await m_action.step(service->upsertTotalBudget(bookId, section, *amount, autoCopy, forward, id));
        // Reached only when the service has finished; a failure throws past both lines to
        // onFailure, so a call cannot emit saved() for a write that failed.
        done = true;
        emit saved();
    };
    auto onFailure = [this](std::exception_ptr e) { emit failed(QStringLiteral("保存失败: ") + failureMessageOf(e)); };
    co_await m_action.run(std::move(body), std::move(onFailure));
    co_return done;
}

QCoro::Task<bool> BudgetPageNotifier::saveCategoryAsync(int budgetType, qint64 categoryId, QString amountText,
                                                        bool autoCopy, bool forward, qint64 openedBudgetId)
{
    bool done = false;
    std::function<QCoro::Task<>()> body = [this, budgetType, categoryId, amountText, autoCopy, forward, openedBudgetId,
                                           &done]() -> QCoro::Task<> {
        // An id of 0 or less stands for no category, and the save ends quietly with false.
        if (categoryId <= 0)
            co_return;
        // The write below is an upsert and would replace a budget the category already has. With
        // budget 12 in the list, a dialog opened on 12 may save, while any other openedBudgetId is
        // refused.
        const std::optional<qint64> existing = budgetIdOf(budgetType, categoryId);
        // The exception is caught by the action and reaches the page through failed(), with the
        // same prefix as an error from the service.
        if (existing && *existing != openedBudgetId)
            throwValidation(QStringLiteral("该分类本期已有预算，请在列表中修改"));
        const std::optional<BigInt> amount = dialogAmount(amountText);
        if (!amount)
            co_return;
        std::shared_ptr<BudgetService> service = co_await m_action.step(container()->read(budgetServiceProvider));
        const auto [bookId, section] = co_await resolveBookAndSection();
        if (section.isEmpty())
            co_return;
        // Category and budget type are part of the payload, which sets it apart from the one of
        // the total budget.
        const QString id = m_commandIds.forPayload(
            nlohmann::ordered_json::array({"cat_bg", bookId, section.toStdString(), categoryId, budgetType,
                                           bigIntStdText(*amount), autoCopy, forward, fw::freshUuid().toStdString()}));
        // The cast turns the code back into the enum, so the enum's values must stay equal to the
        // codes that budgetTypeCode() gives.
        co_await m_action.step(service->upsertCategoryBudget(
            bookId, section, categoryId, static_cast<BudgetType>(budgetType), *amount, autoCopy, forward, id));
        done = true;
        emit saved();
    };
    auto onFailure = [this](std::exception_ptr e) { emit failed(QStringLiteral("保存失败: ") + failureMessageOf(e)); };
    co_await m_action.run(std::move(body), std::move(onFailure));
    co_return done;
}

void BudgetPageNotifier::saveTotal(const QString& amountText, bool autoCopy, bool forward)
{
    // The task is not awaited; QML learns the outcome from saved() or failed(). The coroutine
    // takes its text by value because it can outlive the string this reference points to.
    saveTotalAsync(amountText, autoCopy, forward);
}

void BudgetPageNotifier::saveCategory(BudgetType budgetType, qint64 categoryId, const QString& amountText,
                                      bool autoCopy, bool forward, qint64 openedBudgetId)
{
    // The enum is passed on as its code, the form in which budgetIdOf() and the command payload
    // use it.
    saveCategoryAsync(int(budgetTypeCode(budgetType)), categoryId, amountText, autoCopy, forward, openedBudgetId);
}

void BudgetPageNotifier::deleteBudget(qint64 budgetId, bool category)
{
    std::function<QCoro::Task<>()> body = [this, budgetId, category]() -> QCoro::Task<> {
        std::shared_ptr<BudgetService> service = co_await m_action.step(container()->read(budgetServiceProvider));
        // `category` only changes the tag in the command's payload; the budget to delete is found
        // by its id alone.
        const QString id = m_commandIds.forPayload(
            nlohmann::ordered_json::array({category ? "del_cat" : "del", budgetId, fw::freshUuid().toStdString()}));
        co_await m_action.step(service->deleteBudget(budgetId, id));
    };
    // A failed delete emits no message.
    auto quiet = [](std::exception_ptr) {};
    m_action.launch(std::move(body), std::move(quiet));
}

void BudgetPageNotifier::setShowHomeCard(bool on)
{
    // The write needs the present settings as its base, so nothing happens before they are loaded.
    // The body dereferences them on the strength of this test.
    if (!inputs().settings())
        return;
    std::function<QCoro::Task<>()> body = [this, on]() -> QCoro::Task<> {
        const settings::AppSettings base = *inputs().settings();
        std::shared_ptr<settings::SettingsService> service =
            co_await m_action.step(container()->read(appSettingsServiceProvider));
        const QString id = m_commandIds.forPayload(
            nlohmann::ordered_json::array({"budget-home-card", on, fw::freshUuid().toStdString()}));
        settings::AppSettingsChanges change;
        change.showHomeBudgetCard = on;
        // The service gets the base along with the changed copy, in which only the home card's
        // switch was set.
        co_await m_action.step(service->changeSettings(id, base, base.copyWith(change)));
    };
    // The message goes out without the "保存失败: " that the budget saves put in front.
    auto onFailure = [this](std::exception_ptr e) { emit failed(failureMessageOf(e)); };
    m_action.launch(std::move(body), std::move(onFailure));
}

BudgetDrilldownArgs BudgetPageNotifier::drilldownArgs(BudgetType type, qint64 categoryId) const
{
    const int budgetType = int(budgetTypeCode(type));
    BudgetDrilldownArgs args;
    // Without an overview, or without such a budget in the period, the caller gets default
    // arguments with no title and no records.
    if (!m_overview)
        return args;
    const std::optional<BudgetUsage> usage = usageIn(*m_overview, budgetType, categoryId);
    if (!usage)
        return args;
    QString title = QStringLiteral("总预算明细");
    if (budgetType != budgetTypeCode(BudgetType::total)) {
        for (const CategoryBudgetDetail& d : budgetType == budgetTypeCode(BudgetType::savingsCategory)
                 ? m_overview->savingDetails
                 : m_overview->expenseDetails) {
            // The name is followed directly by the kind, as in "餐饮支出明细"; the total keeps the title
            // set above.
            if (d.category.id == categoryId)
                title = d.category.name
                    + (budgetType == budgetTypeCode(BudgetType::savingsCategory) ? QStringLiteral("储蓄明细")
                                                                                 : QStringLiteral("支出明细"));
        }
    }
    const bool savings = budgetType == budgetTypeCode(BudgetType::savingsCategory);
    QStringList ids;
    for (const QString& id : usage->recordIds)
        ids << id;
    args.title = title;
    args.budgetType = type;
    args.categoryId = categoryId;
    args.recordIds = ids;
    args.periodLabel = periodLabel();
    args.isSavings = savings;
    // This line and the count are fixed at the moment of opening. The drill-down computes its own
    // from the live usage once it has one.
    args.sumLine = drilldownSumLine(*usage, savings);
    args.countText = drilldownCountText(ids.size());
    return args;
}

// ---- the drill-down ------------------------------------------------------------------------

BudgetDrilldownNotifier::BudgetDrilldownNotifier(QObject* parent) : fw::ScreenViewModel(parent) {}

void BudgetDrilldownNotifier::setRecordIds(const QStringList& ids)
{
    // Setting the same list again emits nothing. The ids given here decide the rows only until a
    // live usage is found.
    if (ids == m_recordIds)
        return;
    m_recordIds = ids;
    emit argsChanged();
    publish();
}

void BudgetDrilldownNotifier::setIsSavings(bool savings)
{
    if (savings == m_isSavings)
        return;
    m_isSavings = savings;
    emit argsChanged();
    publish();
}

void BudgetDrilldownNotifier::setBudgetType(int budgetType)
{
    if (budgetType == m_budgetType)
        return;
    m_budgetType = budgetType;
    // refreshLiveUsage() keeps the old usage when it finds no new one, so it has to be cleared
    // first or the previous budget's records would stay listed.
    m_liveUsage.reset();
    refreshLiveUsage();
    emit argsChanged();
    publish();
}

void BudgetDrilldownNotifier::setCategoryId(qint64 categoryId)
{
    if (categoryId == m_categoryId)
        return;
    m_categoryId = categoryId;
    // Type and category arrive through separate setters, so for a moment the pair may match no
    // budget; the cleared usage then lets the given record ids stand in.
    m_liveUsage.reset();
    refreshLiveUsage();
    emit argsChanged();
    publish();
}

void BudgetDrilldownNotifier::followInputs()
{
    inputs().follow(budgetPeriodRecordsProvider);
    inputs().follow(budgetOverviewProvider);
}

void BudgetDrilldownNotifier::inputsChanged()
{
    const qint64 book = inputs().currentBookId().value_or(1);
    if (m_followedBook != book) {
        m_followedBook = book;
        inputs().follow(categoriesProvider(book));
    }
    // The usage must be renewed before publish(), which builds the sum line, the count and the
    // rows from it.
    refreshLiveUsage();
    publish();
}

void BudgetDrilldownNotifier::publish()
{
    // All visible content is compared as one value, so a provider update that changes none of it
    // does not rebuild the list in QML.
    Content next{loaded(), errorMessage(), sumLine(), countText(), buildRows()};
    if (next == m_content)
        return;
    m_content = std::move(next);
    emit contentChanged();
}

void BudgetDrilldownNotifier::refreshLiveUsage()
{
    // A negative type means that no budget was named, and the list stays with the record ids it
    // was given.
    if (m_budgetType < 0)
        return;
    const std::optional<BudgetOverview> overview = inputs().valueOf(budgetOverviewProvider);
    if (!overview)
        return;
    // A budget no longer found, for example after its deletion, leaves the last usage in place
    // instead of emptying the list.
    if (std::optional<BudgetUsage> usage = usageIn(*overview, m_budgetType, m_categoryId))
        m_liveUsage = std::move(usage);
}

QStringList BudgetDrilldownNotifier::countedRecordIds() const
{
    // The live usage wins even when it counts no records: an empty live list means no rows, not a
    // return to the given ids.
    if (!m_liveUsage)
        return m_recordIds;
    QStringList ids;
    for (const QString& id : m_liveUsage->recordIds)
        ids << id;
    return ids;
}

QString BudgetDrilldownNotifier::sumLine() const
{
    return m_liveUsage ? drilldownSumLine(*m_liveUsage, m_isSavings) : QString();
}

QString BudgetDrilldownNotifier::countText() const
{
    return m_liveUsage ? drilldownCountText(qsizetype(m_liveUsage->recordIds.size())) : QString();
}

// A period with no records is loaded as well; only a missing value counts as not loaded.
bool BudgetDrilldownNotifier::loaded() const { return inputs().valueOf(budgetPeriodRecordsProvider).has_value(); }

QString BudgetDrilldownNotifier::errorMessage() const
{
    fw::ProviderContainer* c = container();
    if (!c)
        return QString();
    const fw::ProviderSnapshot s = c->snapshot(budgetPeriodRecordsProvider, false);
    // An error is reported only when there is nothing to show. If a reload fails while earlier
    // records are still held, the rows stay without a message.
    return s.status == fw::ProviderStatus::error && !s.hasValue ? s.errorMessage : QString();
}

QList<BudgetDrilldownRow> BudgetDrilldownNotifier::buildRows() const
{
    QList<BudgetDrilldownRow> rows;
    const std::optional<BudgetQueries::Records> records = inputs().valueOf(budgetPeriodRecordsProvider);
    if (!records)
        return rows;
    std::map<qint64, QString> names;
    if (m_followedBook) {
        for (const db::RecordCategory& c :
             inputs().valueOf(categoriesProvider(*m_followedBook)).value_or(std::vector<db::RecordCategory>{}))
            names.emplace(c.id, c.name);
    }
    const QStringList counted = countedRecordIds();
    // The set lets each record be checked without a scan through the id list.
    const QSet<QString> wanted(counted.begin(), counted.end());
    // Rows come in the order of the period's records, not of the ids, and an id without a record
    // in the period gives no row.
    for (const db::LedgerRecord& r : *records) {
        if (!wanted.contains(r.recordId))
            continue;
        const auto name = names.find(r.recordCatId);
        BudgetDrilldownRow row;
        row.recordId = r.recordId;
        // This also covers the time before the categories are loaded; the names appear when
        // inputsChanged() runs for them.
        row.categoryName = name == names.end() ? QStringLiteral("无分类") : name->second;
        row.remark = r.remark;
        // The minus goes before the currency sign: -1250 minor units read "-¥12.50" and not
        // "¥-12.50".
        row.amountText = r.moneyMinor < 0 ? QStringLiteral("-¥") + formatMinor(-r.moneyMinor)
                                          : QStringLiteral("¥") + formatMinor(r.moneyMinor);
        // The stored milliseconds become local time here, so the text depends on the device's time
        // zone.
        row.timeText = formatDateTime(QDateTime::fromMSecsSinceEpoch(r.recordTime));
        rows << row;
    }
    return rows;
}

} // namespace zm::budget
