/*
 * Computes the total of the active plans and the detail of a single plan, and recomputes them when
 * the providers they watch change. For a detail, computeSavingsDetail gathers the plan's rows,
 * accounts and currencies, and buildSavingsDetailView turns them into a view, with
 * detailScheduleOf matching rows to planned slots. Planned slots are immutable and shared between
 * successive views, so a new check-in does not generate the schedule again. resetAfterReplace and
 * runSavingsAutoSaveChore work on a container handed in from outside.
 */
#include "features/savings/savings_providers.h"

#include "core/dropped.h"
#include "features/backup/backup_public.h"
#include "features/framework/live_providers.h"
#include "features/framework/provider_streams.h"

#include <algorithm>
#include <iterator>

namespace zm::savings {

namespace {

const QString kDetailFamily = QStringLiteral("savingsDetailView");
// Named once because resetAfterReplace invalidates the family by this same string; a different
// spelling there would miss it.
const QString kDetailSourceFamily = QStringLiteral("savingsDetailSource");

// One member per plan: the plan, its rows and live transfer ids in one value,
// so a check-in, which changes all three, recomputes the detail once. Released
// with the last detail that reads it.
const fw::StreamFamily<qint64, SavingsPlanDetailSource> detailSourceProvider =
    fw::liveFamily(kDetailSourceFamily, savingsQueriesProvider, &SavingsQueries::watchPlanDetailSource);

QCoro::Task<SavingsActiveSummary> computeSavingsSummary(fw::Ref ref)
{
    const std::vector<db::MoneySavePlan> plans = co_await ref.watch(activeSavingsPlansProvider);
    const std::vector<db::Currency> currencies = co_await ref.watch(currenciesProvider);
    std::vector<SavingsActivePlanInput> inputs;
    inputs.reserve(plans.size());
    for (const auto& plan : plans)
        inputs.push_back(SavingsActivePlanInput{plan.savedMoneyMinor, savingsPlanCurrency(plan)});
    // Later rows of one code replace earlier ones.
    SavingsRawRates rates;
    // A repeated code keeps its first place and takes the last rate: (USD, 7.1), (JPY, 0.05),
    // (USD, 7.2) becomes (USD, 7.2), (JPY, 0.05).
    for (const auto& [code, rate] : savingsRawRates(currencies)) {
        auto same = std::find_if(rates.begin(), rates.end(), [&](const auto& e) { return e.first == code; });
        if (same != rates.end())
            same->second = rate;
        else
            rates.emplace_back(code, rate);
    }
    SavingsActiveSummary summary = summarizeActiveSavingsPlans(inputs, rates);
    co_return summary;
}

// The planned slots of the view this member held before it was asked
// again; null when there is none.
std::shared_ptr<const SavingsPlannedSlots> previousPlannedSlots(const fw::Ref& ref)
{
    // Two levels can be empty: there was no earlier value, or the earlier value was nullopt
    // because the plan did not exist.
    const auto view = ref.previous<std::optional<SavingsPlanDetailView>>();
    return view && *view ? (*view)->schedule.scheduleSlots.planned() : nullptr;
}

QCoro::Task<std::optional<SavingsPlanDetailView>> computeSavingsDetail(fw::Ref ref, qint64 id)
{
    // The shared pointer keeps the old slots alive across the awaits below, even if the view they
    // came from is released meanwhile.
    std::shared_ptr<const SavingsPlannedSlots> known = previousPlannedSlots(ref);
    const SavingsPlanDetailSource source = co_await ref.watch(detailSourceProvider(id));
    // A missing plan is a normal result, not an error. Returning here also means accounts, books
    // and currencies are not watched for it.
    if (!source.plan)
        co_return std::nullopt;
    const std::vector<db::Asset> assets = co_await ref.watch(assetsProvider);
    // The value is not used. Watching it makes the detail wait for the books and recompute when
    // they change.
    co_await ref.watch(booksProvider);
    const std::vector<db::Currency> currencies = co_await ref.watch(currenciesProvider);
    std::optional<SavingsPlanDetailView> view =
        buildSavingsDetailView(*source.plan, source.rows, source.liveTransferIds, assets, currencies, std::move(known));
    co_return view;
}

} // namespace

const fw::Provider<std::shared_ptr<SavingsService>> savingsServiceProvider =
    fw::overDatabase<SavingsService>(QStringLiteral("savingsService"));
const fw::Provider<SavingsActiveSummary> savingsActiveSummaryProvider =
    fw::futureProvider<SavingsActiveSummary>(QStringLiteral("savingsActiveSummary"), &computeSavingsSummary);
const fw::FutureFamily<qint64, std::optional<SavingsPlanDetailView>> savingsDetailViewProvider{
    kDetailFamily, &computeSavingsDetail, fw::ProviderLifetime::autoDispose};

std::vector<SavingsCurrencySymbol> savingsCurrencySymbols(const std::vector<db::Currency>& currencies)
{
    std::vector<SavingsCurrencySymbol> out;
    out.reserve(currencies.size());
    for (const auto& c : currencies)
        out.push_back(SavingsCurrencySymbol{c.code, c.symbol});
    return out;
}

SavingsRawRates savingsRawRates(const std::vector<db::Currency>& currencies)
{
    SavingsRawRates out;
    out.reserve(currencies.size());
    for (const auto& c : currencies)
        out.emplace_back(c.code, c.rateToAnchor);
    return out;
}

// Parses extraInfo on each call, so a caller that needs the currency repeatedly should keep the
// result.
QString savingsPlanCurrency(const db::MoneySavePlan& plan)
{
    return SavingsPlanExtra::parse(plan.extraInfo).currency();
}

// `matches` must be in ascending slot index, as operator[] searches them by bisection; an unsorted
// list would show saved slots as pending.
SavingsDetailSlots::SavingsDetailSlots(std::shared_ptr<const SavingsPlannedSlots> planned, std::vector<Match> matches)
    : m_planned(std::move(planned)),
      m_matches(std::make_move_iterator(matches.begin()), std::make_move_iterator(matches.end()))
{}

// Only saved slots are stored as matches; the others are answered with an empty record. With
// matches at 0 and 2, asking for 1 lands on the entry for 2, whose index differs, so slot 1 is
// pending. There is no bounds check: `i` must be below the number of planned items, and a planned
// list must exist.
SavingsDetailSlot SavingsDetailSlots::operator[](size_t i) const
{
    static const std::optional<db::MoneySavePlanRecord> pending;
    const auto it = std::lower_bound(m_matches.cbegin(), m_matches.cend(), i,
                                     [](const Match& m, size_t index) { return m.first < index; });
    const bool saved = it != m_matches.cend() && it->first == i;
    return SavingsDetailSlot{m_planned->items[i], saved ? it->second : pending};
}

namespace {

std::shared_ptr<const SavingsPlannedSlots> plannedSlotsOf(const SavingsScheduleParams& p)
{
    auto planned = std::make_shared<SavingsPlannedSlots>();
    // Stored beside the items so that a later view can tell whether these slots still fit its
    // plan.
    planned->params = p;
    planned->items =
        generateScheduleSlots(p.cycleType, p.planType, LocalCalendarDate::fromEpochMs(p.startDate),
                              LocalCalendarDate::fromEpochMs(p.endDate), p.startMoneyMinor, p.incrementalMinor);
    return planned;
}

// The plan's rows placed as mergeSavingsSchedule places them, over planned
// slots made only when `known` was made for other schedule fields.
SavingsDetailSchedule detailScheduleOf(const SavingsScheduleParams& p, SavingsPlanRows rows,
                                       std::shared_ptr<const SavingsPlannedSlots> known)
{
    using Row = db::MoneySavePlanRecord;
    auto dateOf = [](const Row& r) { return r.recordDate; };
    // `rows` is this function's own copy, free to be sorted and moved from. Everything below
    // relies on the order by date, with the id settling equal dates.
    sortSavingsRows(rows, dateOf, [](const Row& r) { return r.id; });
    SavingsDetailSchedule out;
    if (isFreeSavingsPlan(p.planType)) {
        std::vector<FreePlanRecordRow<Row>> free =
            freePlanRecordRows(rows, [](const Row& r) { return r.recordMoneyMinor; });
        out.freeRows =
            QList<FreePlanRecordRow<Row>>(std::make_move_iterator(free.begin()), std::make_move_iterator(free.end()));
        return out;
    }
    // Without a schedule there are no slots to match, so each row becomes an extra record, newest
    // first through the reverse iterators.
    if (!hasUsableSchedule(p)) {
        out.extraRecords = QList<Row>(std::make_move_iterator(rows.rbegin()), std::make_move_iterator(rows.rend()));
        return out;
    }
    // A check-in leaves the schedule fields alone, so the slots are reused; changing, say, the
    // start date makes `params` differ and generates new ones. `known` is tested for null first
    // and moved from only when it is used.
    std::shared_ptr<const SavingsPlannedSlots> planned =
        known && known->params == p ? std::move(known) : plannedSlotsOf(p);
    std::vector<SavingsDetailSlots::Match> matches;
    std::vector<Row> extra;
    const std::vector<SavingsScheduleSlot>& planSlots = planned->items;
    // A row goes to one of the two callbacks: with its slot's index when it fills a slot,
    // otherwise to the extras. The rows are moved out, so `rows` must not be read afterwards.
    placeSavingsRows(
        rows, planSlots.size(), [&planSlots](size_t i) { return planSlots[i].date; }, dateOf,
        [&matches](size_t i, Row&& row) { matches.emplace_back(i, std::move(row)); },
        [&extra](Row&& row) { extra.push_back(std::move(row)); });
    // Rows come by date and so do the slots: the matches are already by index.
    std::reverse(extra.begin(), extra.end());
    out.scheduleSlots = SavingsDetailSlots(std::move(planned), std::move(matches));
    // Newest first after the reversal, the same order as in the branch without a usable schedule.
    out.extraRecords = QList<Row>(std::make_move_iterator(extra.begin()), std::make_move_iterator(extra.end()));
    return out;
}

} // namespace

// `rows` is copied into detailScheduleOf, which sorts and empties its copy; the loop over `rows`
// further down still sees the full list. An account that is not in `assets` leaves its side of the
// view empty.
SavingsPlanDetailView buildSavingsDetailView(const db::MoneySavePlan& plan, const SavingsPlanRows& rows,
                                             const QSet<QString>& liveTransferIds, const std::vector<db::Asset>& assets,
                                             const std::vector<db::Currency>& currencies,
                                             std::shared_ptr<const SavingsPlannedSlots> known)
{
    SavingsPlanDetailView view;
    view.plan = plan;
    view.currency = savingsPlanCurrency(plan);
    view.currencySymbol = resolveCurrencySymbol(view.currency, savingsCurrencySymbols(currencies));
    for (const auto& asset : assets) {
        // -1 stands for no linked account and is kept from matching anything.
        if (plan.fromAssetId != -1 && asset.id == plan.fromAssetId)
            view.fromAsset = asset;
        if (plan.toAssetId != -1 && asset.id == plan.toAssetId)
            view.toAsset = asset;
    }
    view.schedule = detailScheduleOf(SavingsScheduleParams{plan.planType, plan.cycleType, plan.startDate, plan.endDate,
                                                           plan.startMoneyMinor, plan.incrementalMinor},
                                     rows, std::move(known));
    for (const auto& row : rows) {
        if (row.recordId && !row.recordId->isEmpty())
            view.hasLinkedRecords = true;
        // Ids below 1 name no account, so the -1 of an unlinked side stays out of the set.
        if (row.fromAssetId >= 1)
            view.historicalAssetIds.insert(row.fromAssetId);
        if (row.toAssetId >= 1)
            view.historicalAssetIds.insert(row.toAssetId);
    }
    view.liveTransferIds = liveTransferIds;
    return view;
}

// Makes the savings state reload after the data beneath it was replaced. Detail views need no
// entry of their own: they watch the detail source family and follow when it is invalidated. A new
// provider that holds savings rows has to be added here.
void resetAfterReplace(fw::ProviderContainer& container)
{
    container.invalidate(activeSavingsPlansProvider);
    container.invalidate(archivedSavingsPlansProvider);
    container.invalidateFamily(kDetailSourceFamily);
    container.invalidate(savingsHistoricalAssetIdsByPlanProvider);
    container.invalidate(savingsActiveSummaryProvider);
}

// Runs one automatic saving in the background. A Failure or a disposed container is counted and
// swallowed, while any other exception reaches whoever awaits the task.
QCoro::Task<> runSavingsAutoSaveChore(QPointer<fw::ProviderContainer> container)
{
    try {
        if (!container)
            co_return;
        // The local shared pointer keeps the service alive while runAutoSave is suspended. The
        // container is not touched again after this await, so one test of the pointer is enough.
        std::shared_ptr<SavingsService> service = co_await container->read(savingsServiceProvider);
        co_await service->runAutoSave();
    } catch (const Failure&) {
        // Dropped here: the next pass or the plan screen saves again.
        countDropped(DropReason::backgroundChore);
    } catch (const fw::ContainerDisposed&) {
        countDropped(DropReason::scopeGone);
    }
}

} // namespace zm::savings
