// The app-wide state of savings plans: the write service and the query
// object over the one database, the plans by status, the accounts each plan
// ever used, the total of the active plans and the assembled view of one
// plan's detail screen (one member per plan id, released when no screen
// shows the plan). Screens and the lifecycle
// sync reach them here; nothing in this file writes except the chore.
//
// The detail view reads plan, rows and live transfer ids in one read
// (SavingsQueries::watchPlanDetailSource), so a check-in recomputes it once;
// its schedule holds shared immutable lists, so copies through the container
// copy no slot. runSavingsAutoSaveChore is the "savings" chore (catch-up
// phase, after the instalments, before the deposits); resetAfterReplace
// is the savings step of the refresh after a replacement (after_replace.h).
#pragma once

#include "data/savings/savings_queries.h"
#include "data/savings/savings_reads.h"
#include "data/savings/savings_service.h"
#include "features/framework/app_providers.h"
#include "features/savings/savings_public.h"

#include <QList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace zm::savings {

using SavingsPlanRows = std::vector<db::MoneySavePlanRecord>;

// The slots of one schedule, made for its fields; shared by every view of
// a plan while those fields stay as they are.
struct SavingsPlannedSlots {
    SavingsScheduleParams params;
    std::vector<SavingsScheduleSlot> items; // schedule order
};

// One slot of the detail's schedule with the deposit row that took it (none
// while the slot is pending). Refers into the schedule it came from.
struct SavingsDetailSlot {
    const SavingsScheduleSlot& slot;
    const std::optional<db::MoneySavePlanRecord>& record;
};

// The slots of the detail's schedule: the planned slots (shared, see
// SavingsPlannedSlots) and the few deposit rows matched to them, so a new
// deposit makes a new match list and no slot. Immutable.
class SavingsDetailSlots {
public:
    using Match = std::pair<size_t, std::optional<db::MoneySavePlanRecord>>;

    SavingsDetailSlots() = default;
    // `matches` by ascending slot index.
    SavingsDetailSlots(std::shared_ptr<const SavingsPlannedSlots> planned, std::vector<Match> matches);

    size_t size() const { return m_planned ? m_planned->items.size() : 0; }
    bool empty() const { return size() == 0; }
    SavingsDetailSlot operator[](size_t i) const;
    const std::shared_ptr<const SavingsPlannedSlots>& planned() const { return m_planned; }

    class Iterator {
    public:
        Iterator(const SavingsDetailSlots* owner, size_t i) : m_owner(owner), m_i(i) {}
        SavingsDetailSlot operator*() const { return (*m_owner)[m_i]; }
        Iterator& operator++()
        {
            ++m_i;
            return *this;
        }
        bool operator==(const Iterator&) const = default;

    private:
        const SavingsDetailSlots* m_owner;
        size_t m_i;
    };
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, size()); }

private:
    std::shared_ptr<const SavingsPlannedSlots> m_planned;
    QList<Match> m_matches; // by ascending slot index
};

// The detail's schedule: the slots with their matched rows, the rows matched
// to no slot and, for free plans, the rows with running totals. The rows of a
// plan are placed as mergeSavingsSchedule places them. The lists are Qt's
// implicitly shared ones: the view passes through the provider container and
// into its view model by value without copying a row (read them through
// const access, or a copy detaches).
struct SavingsDetailSchedule {
    SavingsDetailSlots scheduleSlots; // schedule order
    QList<db::MoneySavePlanRecord> extraRecords; // newest first
    QList<FreePlanRecordRow<db::MoneySavePlanRecord>> freeRows; // newest first
};

// What the detail screen shows of one plan.
struct SavingsPlanDetailView {
    db::MoneySavePlan plan;
    QString currency;
    QString currencySymbol;
    std::optional<db::Asset> fromAsset;
    std::optional<db::Asset> toAsset;
    SavingsDetailSchedule schedule;
    QSet<QString> liveTransferIds;
    bool hasLinkedRecords = false;
    QSet<qint64> historicalAssetIds;
};

extern const fw::Provider<std::shared_ptr<SavingsService>> savingsServiceProvider;
// The plan lists and the plans' accounts are the area's public face
// (savings_public.h): the data health page masks by them too.
// Fails with "金额超出可存储范围" for a total outside the storable range.
extern const fw::Provider<SavingsActiveSummary> savingsActiveSummaryProvider;
// None when the plan does not exist; fails as mergeSavingsSchedule. One member
// per plan, released (with the plan's watch) once no screen reads it.
extern const fw::FutureFamily<qint64, std::optional<SavingsPlanDetailView>> savingsDetailViewProvider;

// The currency rows as the prefix lookup and the rate rules read them.
std::vector<SavingsCurrencySymbol> savingsCurrencySymbols(const std::vector<db::Currency>& currencies);
SavingsRawRates savingsRawRates(const std::vector<db::Currency>& currencies);
// The plan's currency, "CNY" when its side data names none.
QString savingsPlanCurrency(const db::MoneySavePlan& plan);
// The detail view of a plan over its rows, live transfer ids, the accounts
// and the currency rows. The planned slots of an earlier view (`known`) are
// reused when they were made for the plan's schedule fields. Fails as
// mergeSavingsSchedule.
SavingsPlanDetailView buildSavingsDetailView(const db::MoneySavePlan& plan, const SavingsPlanRows& rows,
                                             const QSet<QString>& liveTransferIds, const std::vector<db::Asset>& assets,
                                             const std::vector<db::Currency>& currencies,
                                             std::shared_ptr<const SavingsPlannedSlots> known = nullptr);

// Recomputes every savings holder (after the whole database was replaced).
void resetAfterReplace(fw::ProviderContainer& container);

// The lifecycle chore: the automatic saving; errors dropped (the desktop
// widget follows its writes by itself).
QCoro::Task<> runSavingsAutoSaveChore(QPointer<fw::ProviderContainer> container);

} // namespace zm::savings
