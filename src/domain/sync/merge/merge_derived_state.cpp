/*
 * Rebuilds the columns of a merged ledger that follow from other rows: counters and state of
 * periodic rules, instalment progress, savings totals and status, and account balances. Each
 * recompute function changes one merged table in place, and MergeSideRows supplies the base, local
 * and remote versions of a row under the same key. recomputeMergedInstallments has to run before
 * recomputeMergedAccounts, which takes its returned states to rebuild the cards' instalment lists.
 * Most results are the base value plus what the merged records add to it, so amounts that no
 * record explains survive the merge. Unreadable currency data raises a failure, while a conflict
 * between accounts comes back as a refusal text.
 */
#include "domain/sync/merge/merge_derived_state.h"

#include "core/calendar.h"
#include "core/failure.h"
#include "domain/backup/snapshot_values.h"
#include "domain/debt/loan_rules.h"
#include "domain/ledger/asset_extra.h"
#include "domain/ledger/ledger_entry.h"
#include "domain/ledger/record_types.h"
#include "domain/ledger/side_data_utf8.h"
#include "domain/periodic/periodic_records.h"
#include "domain/savings/savings_plan.h"
#include "domain/sync/merge/merge_columns.h"
#include "domain/sync/merge/merge_consistency.h"

#include <QSet>

#include <algorithm>

namespace zm::sync {

namespace derived {
namespace {

const QString kRecord = QStringLiteral("record");
const QString kAsset = QStringLiteral("asset");
const QString kPeriod = QStringLiteral("record_period");
const QString kInstallment = QStringLiteral("installment");
const QString kPlan = QStringLiteral("money_save_plan");
const QString kPlanRecord = QStringLiteral("money_save_plan_record");

const Json& col(const Json& row, const char* name)
{
    // Static because the function returns a reference: a local null would be gone when the caller
    // reads it. A found value is a reference into the row, so the row has to outlive its use.
    static const Json null;
    if (!row.is_object())
        return null;
    const auto it = row.find(name);
    return it == row.end() ? null : *it;
}

qint64 intCol(const Json& row, const char* name, qint64 fallback = 0) { return asInt(col(row, name), fallback); }
std::optional<QString> textCol(const Json& row, const char* name) { return asNullableString(col(row, name)); }
BigInt minorCol(const Json& row, const char* name) { return BigInt(asMinor(col(row, name))); }

// The currency snapshot of a record's extra_info, none when the text is
// blank; an unreadable text fails with corruptData.
std::optional<ledger::CurrencySnapshot> snapshotOfExtraInfo(const Json& value)
{
    // The usual text, a JSON object, is read from its bytes as they are.
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        const size_t first = text.find_first_not_of(" \t\n\r");
        if (first != std::string::npos && text[first] == '{')
            return ledger::currencyOfExtraInfoUtf8(QByteArrayView(text.data(), qsizetype(text.size())),
                                                   ledger::BadSideData::refuse);
    }
    // Null and other non-text values, blank text and text that does not begin with "{" come this
    // way. Both ways use the refuse mode, so bad text is not silently read as having no currency.
    const auto extra = asNullableString(value);
    if (jsontext::isBlank(extra))
        return std::nullopt;
    return ledger::currencyOfExtraInfo(extra, ledger::BadSideData::refuse);
}

std::optional<ledger::CurrencySnapshot> snapshotOf(const Json& row)
{
    return snapshotOfExtraInfo(col(row, "extra_info"));
}

// The transfer-fee parent id of a record: the "tfobid" of its fee link;
// none without rel_info, without the link or for unreadable rel_info.
std::optional<QString> transferFeeParentOf(const Json& row)
{
    const auto rel = textCol(row, "rel_info");
    if (jsontext::isBlank(rel))
        return std::nullopt;
    try {
        const auto link = ledger::RecordRelations::parse(rel).transferFee();
        if (!link)
            return std::nullopt;
        return link->tfobid;
    } catch (const Failure&) {
        // Bad link data is tolerated here, unlike bad extra_info. recomputeMergedPeriodicRules
        // then treats the record as having no parent and counts it as an occurrence of its rule.
        return std::nullopt;
    }
}

std::vector<const Json*> rowsOf(const MergedTableRows* table)
{
    // The pointers lead into the table's own entries, so they hold only while no record row is
    // added, removed or moved. An absent table gives an empty list.
    std::vector<const Json*> rows;
    if (!table)
        return rows;
    rows.reserve(table->size());
    for (const auto& [key, row] : table->entries())
        rows.push_back(&row);
    return rows;
}

std::vector<const Json*> rowsOf(const SyncRowIndex& index)
{
    std::vector<const Json*> rows;
    rows.reserve(index.size());
    for (const auto& [key, row] : index.entries())
        rows.push_back(row);
    return rows;
}

BigInt effectOf(const std::unordered_map<qint64, BigInt>& effects, qint64 assetId)
{
    // An account that no record touches has no entry in the map, and its effect is zero.
    const auto it = effects.find(assetId);
    return it == effects.end() ? BigInt(0) : it->second;
}

// ---- periodic rules ----

void recomputeRule(Json& rule, const Json* local, const Json* remote, const Json* base,
                   const std::vector<qint64>& occurrences)
{
    // The date only moves forward: the latest of the merged row, both sides and the midnights of
    // the new records wins. With nothing known it stays -1.
    qint64 lastAdd = intCol(rule, "last_add_date", -1);
    for (const Json* side : {local, remote})
        if (side)
            lastAdd = std::max(lastAdd, intCol(*side, "last_add_date", -1));
    for (qint64 midnight : occurrences)
        lastAdd = std::max(lastAdd, midnight);

    qint64 addTimes = 0;
    // Without a base there is nothing to add new records to, so the highest counter among the
    // merged row and the sides is taken.
    if (!base) {
        addTimes = intCol(rule, "period_add_times");
        for (const Json* side : {local, remote})
            addTimes = std::max(addTimes, side ? intCol(*side, "period_add_times") : 0);
    } else {
        // The records both devices added are counted on top of the base, and a side that counted
        // higher still wins. With base 5, local 7, remote 6 and three new records this gives
        // max(7, 6, 5 + 3) = 8. A missing side stands at the base count.
        const qint64 baseTimes = intCol(*base, "period_add_times");
        addTimes = std::max({local ? intCol(*local, "period_add_times") : baseTimes,
                             remote ? intCol(*remote, "period_add_times") : baseTimes,
                             baseTimes + static_cast<qint64>(occurrences.size())});
    }

    qint64 state = intCol(rule, "state");
    // State 2 is kept whatever the dates and counts say. Any other state is derived again as 1
    // when the rule has ended and 0 when not, so a rule marked 1 can return to 0.
    if (state != 2) {
        const qint64 endDate = intCol(rule, "period_end_date", -1);
        bool ended = false;
        try {
            periodic::PeriodScheduleSpec spec;
            spec.periodType = static_cast<int>(intCol(rule, "period_type"));
            spec.periodTypeDate = textCol(rule, "period_type_date").value_or(QStringLiteral("[]"));
            spec.frequency = static_cast<int>(intCol(rule, "frequency", 1));
            spec.periodStartDate = intCol(rule, "period_start_date");
            spec.periodEndDate = endDate;
            // The end test needs the merged date and count computed above. The rule row still
            // holds its old values at this point, because they are written back only at the end.
            spec.lastAddDateMs = lastAdd;
            spec.periodAddTimes = static_cast<int>(addTimes);
            spec.state = static_cast<int>(state);
            ended = periodic::shouldRuleEnd(spec);
        } catch (const std::exception&) {
            // The end date decides alone; an invalid one fails here.
            ended = periodic::classifyPeriodEndDate(endDate) == periodic::PeriodEndMode::count && addTimes >= endDate;
        }
        state = ended ? 1 : 0;
    }
    rule["last_add_date"] = lastAdd;
    rule["period_add_times"] = addTimes;
    rule["state"] = state;
}

// ---- savings plans ----

struct DepositRow {
    qint64 date = 0;
    qint64 id = 0;
    BigInt amount;
};

qint64 nextSaveDate(const Json& plan, std::vector<DepositRow> deposits)
{
    savings::SavingsScheduleParams params;
    params.planType = intCol(plan, "plan_type");
    params.cycleType = intCol(plan, "cycle_type");
    params.startDate = intCol(plan, "start_date", -1);
    params.endDate = intCol(plan, "end_date", -1);
    params.startMoneyMinor = minorCol(plan, "start_money_minor");
    params.incrementalMinor = minorCol(plan, "incremental_minor");
    const auto schedule = savings::mergeSavingsSchedule(
        params, std::move(deposits), [](const DepositRow& r) { return r.date; },
        [](const DepositRow& r) { return r.id; }, [](const DepositRow& r) { return r.amount; });
    // The first slot no deposit fills is the next date. If the first two of four slots have
    // deposits, the third slot's midnight is returned; -1 means that no slot is free.
    for (const auto& slot : schedule.scheduleSlots)
        if (!slot.record)
            return slot.slot.date.startOfDayMs();
    return -1;
}

// ---- accounts ----

QList<ledger::LedgerEntry> debtEntriesOf(std::vector<const Json*> records)
{
    // Time, then creation date, then record id fix the order, so the debt computation does not
    // depend on the order in which the merged table holds its rows. Only the local list of
    // pointers is sorted, not the table.
    std::stable_sort(records.begin(), records.end(), [](const Json* a, const Json* b) {
        const qint64 ta = intCol(*a, "record_time");
        const qint64 tb = intCol(*b, "record_time");
        if (ta != tb)
            return ta < tb;
        const qint64 ca = intCol(*a, "create_date");
        const qint64 cb = intCol(*b, "create_date");
        if (ca != cb)
            return ca < cb;
        return textCol(*a, "record_id").value_or(QString()) < textCol(*b, "record_id").value_or(QString());
    });
    QList<ledger::LedgerEntry> entries;
    for (const Json* row : records) {
        ledger::LedgerEntry entry;
        entry.recordId = textCol(*row, "record_id").value_or(QString());
        entry.type = ledger::recordTypeOf(intCol(*row, "type"));
        entry.moneyMinor = minorCol(*row, "money_minor");
        entry.curr = snapshotOf(*row);
        entries.append(entry);
    }
    return entries;
}

// The matured deposits the merge carried, written back into the list.
void applyCarriedDeposits(Json& asset, const QHash<QString, deposit::FixedDepositItem>& carried,
                          const MergeDerivedRules& rules)
{
    const auto text = textCol(asset, "fixed_deposit_info");
    if (!text || text->isEmpty())
        return;
    auto deposits = deposit::decodeFixedDepositList(text);
    // Deposits with equal signatures are told apart by their count so far: two identical ones look
    // up "<signature>#0" and "<signature>#1". The producer of the carried map has to number them
    // in the same list order. The signature is taken before the item is replaced, since the
    // carried version may sign differently.
    QHash<QString, int> seen;
    for (auto& item : deposits) {
        const QString signature = rules.fixedDepositSignature(item);
        const int occurrence = seen[signature]++;
        const auto found = carried.constFind(signature + QLatin1Char('#') + QString::number(occurrence));
        if (found != carried.constEnd())
            item = *found;
    }
    const auto encoded = deposit::encodeFixedDepositList(deposits);
    asset["fixed_deposit_info"] = encoded ? Json(jsontext::toStd(*encoded)) : Json();
}

// The card's "inst" list rebuilt from its merged instalments.
void rebuildCardInstallments(Json& asset, qint64 assetId, const std::vector<MergedInstallmentState>& installments)
{
    std::vector<const MergedInstallmentState*> plans;
    for (const auto& plan : installments)
        if (plan.assetId == assetId)
            plans.push_back(&plan);
    // Sorting by id makes the rebuilt list independent of the order in which the plans were
    // computed.
    std::stable_sort(plans.begin(), plans.end(),
                     [](const auto* a, const auto* b) { return a->installmentId < b->installmentId; });
    const auto creditText = textCol(asset, "credit_info");
    auto info = ledger::CreditInfo::parse(creditText);
    // With no plan and no stored list there is nothing to rebuild, and returning here leaves the
    // credit text exactly as it was instead of encoding it again.
    if (plans.empty() && !info.installments())
        return;
    // The old list is emptied first, so that an instalment the merge removed does not linger on
    // the card. Each call below then adds one plan to the text the previous call returned.
    info.setInstallments({});
    std::optional<QString> text = info.encode();
    for (const auto* plan : plans)
        text = installment::syncCreditInfoInstallment(
            text, plan->installmentId, plan->extra.interestCounted(), plan->liability.isFinished,
            plan->extra.principalCounted(), plan->liability.remainingFeeMinor, plan->liability.remainingPrincipalMinor);
    asset["credit_info"] = text ? Json(jsontext::toStd(*text)) : Json();
}

} // namespace
} // namespace derived

// This constructor owns the MergeSides it builds. m_sides is set from m_owned.get(), so m_owned
// has to be declared before m_sides in the class; members are initialised in declaration order.
MergeSideRows::MergeSideRows(const BaseLocalDiffRepresentation& baseDiff, const Json& localTables,
                             const Json& remoteTables)
    : m_owned(std::make_unique<const MergeSides>(baseDiff, localTables, remoteTables)), m_sides(m_owned.get())
{}

// Only borrows: the caller has to keep `sides` alive as long as this object is used.
MergeSideRows::MergeSideRows(const MergeSides& sides) : m_sides(&sides) {}

const SyncRowIndex& MergeSideRows::local(const QString& table) const { return m_sides->localIndex(table); }
const SyncRowIndex& MergeSideRows::remote(const QString& table) const { return m_sides->remoteIndex(table); }

const Json* MergeSideRows::localRow(const QString& table, const SyncRowKey& key) const
{
    return local(table).find(key);
}
const Json* MergeSideRows::remoteRow(const QString& table, const SyncRowKey& key) const
{
    return remote(table).find(key);
}

const Json* MergeSideRows::baseRow(const QString& table, const SyncRowKey& key) const
{
    return m_sides->baseRow(table, key);
}

bool MergeSideRows::isBaseKey(const QString& table, const SyncRowKey& key) const
{
    return m_sides->isBaseKey(table, key);
}

// For callers that already hold the key's hash, as recomputeMergedPeriodicRules does through
// hashAt. The hash has to belong to this very key.
bool MergeSideRows::isBaseKey(const QString& table, const SyncRowKey& key, size_t hash) const
{
    return m_sides->isBaseKey(table, key, hash);
}

void MergeSideRows::forEachBaseRow(const QString& table, const BaseLocalTableDiff::Visitor& visitor) const
{
    // The diff describes the base relative to the local rows, so the walk needs the local index of
    // the same table.
    m_sides->diff(table).forEachBaseRow(local(table), visitor);
}

// Sums the balance changes of the records by account id. One record may touch several accounts,
// and amounts add up exactly in BigInt. `known` may be null; otherwise it carries parsed currency
// snapshots from one call to the next.
std::unordered_map<qint64, BigInt> computeEffectsMap(const std::vector<const Json*>& records, ExtraInfoSnapshots* known)
{
    using namespace derived;
    std::unordered_map<qint64, BigInt> effects;
    std::vector<ledger::AssetDelta> deltas;
    const mcol::ColumnReader type("type"), subType("sub_type"), money("money_minor"), asset("asset_id"),
        fromAsset("from_asset_id"), toAsset("to_asset_id"), extraInfo("extra_info");
    for (const Json* row : records) {
        ledger::LedgerEntry entry;
        entry.type = ledger::recordTypeOf(asInt(type(*row), 0));
        entry.subType = asInt(subType(*row), -1);
        entry.moneyMinor = BigInt(asMinor(money(*row)));
        entry.assetId = asInt(asset(*row), -1);
        entry.fromAssetId = asInt(fromAsset(*row), -1);
        entry.toAssetId = asInt(toAsset(*row), -1);
        const Json& extra = extraInfo(*row);
        // Only text values are looked up and stored. A blank text is stored too, with an empty
        // snapshot, so it is not read again. An unreadable text throws before anything is stored
        // for it.
        if (known && extra.is_string()) {
            const std::string_view text = extra.get_ref<const std::string&>();
            if (const auto found = known->find(text); found != known->end()) {
                entry.curr = found->second;
            } else {
                entry.curr = snapshotOfExtraInfo(extra);
                known->emplace(text, entry.curr);
            }
        } else {
            entry.curr = snapshotOfExtraInfo(extra);
        }
        // appendBalanceEffects appends to the list; without this clear the changes of earlier
        // records would be counted again.
        deltas.clear();
        ledger::appendBalanceEffects(entry, deltas);
        for (const auto& delta : deltas)
            effects[delta.assetId] += delta.delta;
    }
    return effects;
}

void recomputeMergedPeriodicRules(MergedTables& merged, const MergeSideRows& sides)
{
    using namespace derived;
    auto& rules = merged.table(kPeriod);
    if (rules.empty())
        return;
    // Occurrences the merge added: local midnights per rule.
    QHash<qint64, std::vector<qint64>> occurrences;
    if (const auto* records = merged.find(kRecord))
        for (size_t i = 0; i < records->size(); ++i) {
            const auto& [key, row] = records->entries()[i];
            // A record the base already had is part of the base counter, so only records new since
            // the base count as occurrences.
            if (sides.isBaseKey(kRecord, key, records->hashAt(i)))
                continue;
            const qint64 periodId = intCol(row, "period_id", -1);
            // A transfer and its fee record may both name the same rule. Skipping the one with a
            // parent makes such a pair count once, not twice.
            if (periodId == -1 || transferFeeParentOf(row))
                continue;
            // One entry is added per record, not per day: two records on the same date give two
            // equal midnights and raise the counter by two.
            occurrences[periodId].push_back(LocalCalendarDate::fromEpochMs(intCol(row, "record_time")).startOfDayMs());
        }
    for (auto& [key, rule] : rules.entries()) {
        // Records without a period id were skipped above, so -1 is never a key here and a rule
        // without an id gets no occurrences.
        const auto found = occurrences.constFind(intCol(rule, "id", -1));
        static const std::vector<qint64> none;
        recomputeRule(rule, sides.localRow(kPeriod, key), sides.remoteRow(kPeriod, key), sides.baseRow(kPeriod, key),
                      found == occurrences.constEnd() ? none : *found);
    }
}

std::vector<MergedInstallmentState> recomputeMergedInstallments(MergedTables& merged, const MergeSideRows& sides)
{
    using namespace derived;
    std::vector<MergedInstallmentState> states;
    auto& plans = merged.table(kInstallment);
    if (plans.empty())
        return states;
    // Periods that have a record in the merged ledger, by instalment id. The set collapses two
    // records for the same period, for example when both devices posted it.
    QHash<qint64, QSet<qint64>> posted;
    if (const auto* records = merged.find(kRecord))
        for (const auto& [key, row] : records->entries())
            if (const auto parsed = installment::parseInstallmentRecordKey(textCol(row, "installment")))
                posted[parsed->installmentId].insert(parsed->period);

    for (auto& [key, plan] : plans.entries()) {
        const qint64 id = intCol(plan, "id");
        const qint64 periods = intCol(plan, "periods", 1);
        // The union of what either side credited and what merged records show; the merged row's
        // own list is not read. With 12 periods, local 1 and 2, remote 1 and 3, and a record for
        // period 4, the result is 1 to 4. Periods outside 1 to 12 are dropped.
        QSet<qint64> credited;
        for (const Json* side : {sides.localRow(kInstallment, key), sides.remoteRow(kInstallment, key)})
            if (side)
                for (qint64 period : installment::parseCreditedPeriods(textCol(*side, "credited"), periods))
                    if (period >= 1 && period <= periods)
                        credited.insert(period);
        const QSet<qint64> livePeriods = posted.value(id);
        for (qint64 period : livePeriods)
            if (period >= 1 && period <= periods)
                credited.insert(period);
        const auto extra = installment::InstallmentExtra::parse(textCol(plan, "exi"));
        const bool settledEarly = extra.settledEarly();
        // Early settlement leaves no period to charge, so every period counts as credited even
        // where no record exists.
        if (settledEarly)
            for (qint64 period = 1; period <= periods; ++period)
                credited.insert(period);
        QList<qint64> creditedList(credited.begin(), credited.end());
        // A QSet has no fixed order, so the list is sorted before the schedule is built from it.
        std::sort(creditedList.begin(), creditedList.end());

        const auto calWay = static_cast<installment::InstallmentRounding>(intCol(plan, "cal_way"));
        const auto chargeWay = static_cast<installment::FeeCharging>(intCol(plan, "charge_way"));
        const auto remainderIn = static_cast<installment::RemainderPeriod>(intCol(plan, "remainder_in"));
        const BigInt charge = minorCol(plan, "charge_minor");
        const BigInt principal = minorCol(plan, "principal_minor");
        const qint64 start = intCol(plan, "start_date");
        const auto schedule = installment::buildInstallmentSchedule(calWay, charge, chargeWay, periods, principal,
                                                                    remainderIn, start, creditedList);
        const auto progress = installment::computeInstallmentProgress(charge, 1, principal, schedule, start);
        plan["credited"] = jsontext::toStd(installment::encodeCreditedPeriods(progress.creditedPeriods, periods));
        // A plan settled early points just past its end: with 12 periods the next one is 13.
        plan["next_period"] = settledEarly ? periods + 1 : progress.nextPeriod;
        plan["next_period_date"] = progress.nextPeriodDateMs;

        MergedInstallmentState state;
        state.installmentId = id;
        state.assetId = intCol(plan, "asset_id", -1);
        // Takes the credited periods and, separately, the periods that have live records. The
        // latter go in as found, without the range filter applied to the credited set. The result
        // feeds rebuildCardInstallments.
        state.liability = installment::computeEffectiveLiveInstallmentLiability(
            calWay, charge, chargeWay, progress.creditedPeriods, extra, livePeriods, periods, principal, remainderIn,
            start);
        state.extra = extra;
        states.push_back(std::move(state));
    }
    return states;
}

void recomputeMergedSavingsPlans(MergedTables& merged, const MergeSideRows& sides, const MergeDerivedRules& rules)
{
    using namespace derived;
    auto& plans = merged.table(kPlan);
    if (plans.empty())
        return;
    // Deposits of the base, summed by plan. They are subtracted below, so that only the change
    // since the base moves the saved amount.
    QHash<qint64, BigInt> baseSums;
    sides.forEachBaseRow(kPlanRecord, [&baseSums](const SyncRowKey&, const Json& row) {
        baseSums[intCol(row, "plan_id")] += minorCol(row, "record_money_minor");
    });
    QHash<qint64, BigInt> mergedSums;
    QHash<qint64, std::vector<DepositRow>> deposits;
    if (const auto* records = merged.find(kPlanRecord))
        for (const auto& [key, row] : records->entries()) {
            const qint64 planId = intCol(row, "plan_id");
            const BigInt amount = minorCol(row, "record_money_minor");
            mergedSums[planId] += amount;
            deposits[planId].push_back({intCol(row, "record_date"), intCol(row, "id"), amount});
        }

    for (auto& [key, plan] : plans.entries()) {
        const qint64 id = intCol(plan, "id");
        const Json* base = sides.baseRow(kPlan, key);
        const Json* local = sides.localRow(kPlan, key);
        const Json* remote = sides.remoteRow(kPlan, key);
        const BigInt baseSaved = base ? minorCol(*base, "saved_money_minor") : BigInt(0);
        // A saved amount that deposits do not explain is kept. Base saved 1000 with base deposits
        // 800 and merged deposits 1100 gives 1000 + 1100 - 800 = 1300. A plan without a base is
        // worth the sum of its deposits.
        const BigInt saved =
            base ? baseSaved + mergedSums.value(id) - baseSums.value(id) : mergedSums.value(id, BigInt(0));
        plan["saved_money_minor"] = backup::encodeMinorJson(saved);

        qint64 status = intCol(plan, "status");
        bool autoPlan = asBool(col(plan, "auto_plan"));
        bool reopened = false;
        // A status change that the rules do not class as derived outranks a derived one, with the
        // local side asked first. If both sides' changes are derived, the base status stands and
        // the amounts below decide. auto_plan is settled the same way, independently of the
        // status.
        if (base && local && remote) {
            bool taken = true;
            if (!rules.isAutoDerivedSavingsStatusChange(*base, *local))
                status = intCol(*local, "status");
            else if (!rules.isAutoDerivedSavingsStatusChange(*base, *remote))
                status = intCol(*remote, "status");
            else {
                status = intCol(*base, "status");
                taken = false;
            }
            // True when a chosen side turned a finished plan back to open. Falling back to the
            // base status does not count as a reopening.
            reopened = taken && intCol(*base, "status") == 1 && status == 0;
            if (!rules.isAutoDerivedSavingsAutoPlanChange(*base, *local))
                autoPlan = asBool(col(*local, "auto_plan"));
            else if (!rules.isAutoDerivedSavingsAutoPlanChange(*base, *remote))
                autoPlan = asBool(col(*remote, "auto_plan"));
            else
                autoPlan = asBool(col(*base, "auto_plan"));
        }
        // Keeps a reopened plan from closing at once because its target is still met. With target
        // and base saved both 1000, a reopened plan stays open at 1000 and closes again once new
        // deposits bring it to 1100.
        const bool heldOpen = reopened && saved <= baseSaved;
        const BigInt target = minorCol(plan, "plan_money_minor");

        if (intCol(plan, "plan_type") == 3) {
            // This type closes on its amount only if the amount also grew since the base, so
            // reaching the target earlier is not enough by itself. It gets no next date and no
            // automatic saving, whether open or done.
            const bool done = status == 1 || (!heldOpen && target > 0 && saved > baseSaved && saved >= target);
            plan["status"] = done ? 1 : 0;
            plan["auto_plan"] = false;
            plan["next_save_date"] = -1;
            continue;
        }
        const qint64 next = nextSaveDate(plan, deposits.value(id));
        // A target of zero or less is never reached by amount, so such a plan closes only through
        // its status.
        if (status != 1 && (heldOpen || target <= 0 || saved < target)) {
            plan["status"] = 0;
            plan["next_save_date"] = next;
            // Automatic saving needs a free slot; once the schedule is full it is switched off,
            // even though the plan stays open.
            plan["auto_plan"] = autoPlan && next != -1;
        } else {
            plan["status"] = 1;
            plan["auto_plan"] = false;
            plan["next_save_date"] = -1;
        }
    }
}

// Returns a refusal text, or none when every account was recomputed. After a refusal or a failure
// the accounts handled earlier are already rewritten, so the merged tables are then only partly
// updated.
std::optional<QString> recomputeMergedAccounts(MergedTables& merged, const MergeSideRows& sides,
                                               const std::vector<const Json*>& effectiveLocalRecords,
                                               const std::vector<MergedInstallmentState>& installments,
                                               const CarriedFixedDeposits& carried, const MergeDerivedRules& rules,
                                               const ledger::RateTable& rateTable, qint64 nowMs)
{
    using namespace derived;
    auto& assets = merged.table(kAsset);
    const auto mergedRecords = rowsOf(merged.find(kRecord));

    // Effects maps of the four record sets.
    std::vector<const Json*> baseRecords;
    // The addresses are used after the walk has ended, so forEachBaseRow has to hand out rows that
    // live on, not temporaries.
    sides.forEachBaseRow(kRecord, [&baseRecords](const SyncRowKey&, const Json& row) { baseRecords.push_back(&row); });
    // The four sets share most records: each extra_info text is read once.
    ExtraInfoSnapshots snapshots;
    snapshots.reserve(baseRecords.size() + baseRecords.size() / 4);
    const auto baseEffects = computeEffectsMap(baseRecords, &snapshots);
    const auto localEffects = computeEffectsMap(effectiveLocalRecords, &snapshots);
    const auto remoteEffects = computeEffectsMap(rowsOf(sides.remote(kRecord)), &snapshots);
    const auto mergedEffects = computeEffectsMap(mergedRecords, &snapshots);

    // Debt records by account.
    std::unordered_map<qint64, std::vector<const Json*>> debtRecords;
    for (const Json* row : mergedRecords) {
        if (!ledger::isDebtMovement(ledger::recordTypeOf(intCol(*row, "type"))))
            continue;
        const qint64 from = intCol(*row, "from_asset_id", -1);
        const qint64 to = intCol(*row, "to_asset_id", -1);
        if (from != -1)
            debtRecords[from].push_back(row);
        // A debt record belongs to both accounts it names, but if the two are the same it must
        // enter the list once, or its amount would count twice.
        if (to != -1 && to != from)
            debtRecords[to].push_back(row);
    }

    // One default account, the remote side's mark first.
    std::optional<SyncRowKey> defaultKey;
    // Takes the first account marked default in both the merged and the remote row. Failing that,
    // the first merged mark is used; with no mark at all, every account ends up not default.
    for (const auto& [key, row] : assets.entries()) {
        const Json* remote = sides.remoteRow(kAsset, key);
        if (asBool(col(row, "is_default")) && remote && asBool(col(*remote, "is_default"))) {
            defaultKey = key;
            break;
        }
    }
    if (!defaultKey)
        for (const auto& [key, row] : assets.entries())
            if (asBool(col(row, "is_default"))) {
                defaultKey = key;
                break;
            }
    for (auto& [key, row] : assets.entries())
        row["is_default"] = defaultKey && *defaultKey == key;

    for (auto& [key, row] : assets.entries()) {
        const Json* base = sides.baseRow(kAsset, key);
        const Json* local = sides.localRow(kAsset, key);
        const Json* remote = sides.remoteRow(kAsset, key);
        const qint64 id = intCol(row, "id");

        // Uses on both devices add up: base 10, local 13 and remote 12 give 15. The floor of 0
        // covers counters that were lowered. Without all three versions the merged value stays.
        if (base && local && remote)
            row["used_times"] = std::max<qint64>(
                0, intCol(*local, "used_times") + intCol(*remote, "used_times") - intCol(*base, "used_times"));
        // Has to come before the balance, because the principal taken from fixed_deposit_info
        // further down must already reflect the carried deposits.
        if (const auto found = carried.find(id); found != carried.end())
            applyCarriedDeposits(row, found->second, rules);

        const qint64 type = intCol(row, "type");
        const BigInt mergedEffect = effectOf(mergedEffects, id);
        // A loan account's balance, status and loan data are computed anew from its debt records,
        // not from the base balance.
        if (type == 4) {
            const QString currency = ledger::normalizeCurrency(textCol(row, "currency")).value_or(rateTable.anchor());
            const auto found = debtRecords.find(id);
            const auto entries = debtEntriesOf(found == debtRecords.end() ? std::vector<const Json*>{} : found->second);
            const auto result = debt::recomputeDebtPrincipal(
                entries, debt::LoanInfo::parse(textCol(row, "loan_info")), static_cast<int>(intCol(row, "status")),
                currency, static_cast<int>(intCol(row, "sub_type")), rateTable, false, nowMs);
            // Refuses only an over-repayment that the merge itself created. A loan of 1000 repaid
            // by 600 on each device is fine on either one but reaches 1200 merged. If either side
            // was already over-settled, the merge goes on with the computed result.
            if (result.overRepaid && !_isDebtAssetOverSettledInTables(id, sides.localTables(), rateTable)
                && !_isDebtAssetOverSettledInTables(id, sides.remoteTables(), rateTable))
                return QStringLiteral("借贷账户（") + textCol(row, "name").value_or(QString::number(id))
                    + QStringLiteral("）在双端并发超额收还款，需人工确认");
            row["balance_minor"] = backup::encodeMinorJson(result.remainingMinor);
            row["status"] = result.status;
            row["loan_info"] = jsontext::toStd(result.loanInfo.encode());
            continue;
        }

        BigInt balance;
        if (type == 6) {
            // Only the records' change since the base moves a card's balance: base balance -500,
            // base effect -400 and merged effect -700 give -800. The -100 that no record explains
            // is kept.
            if (base) {
                balance = minorCol(*base, "balance_minor") + mergedEffect - effectOf(baseEffects, id);
            } else if (local && remote) {
                // A card new on both sides has no common base, so its opening amount is found by
                // taking each side's own records off its balance. The two must agree, since
                // neither could be preferred.
                const BigInt localOpening = minorCol(*local, "balance_minor") - effectOf(localEffects, id);
                const BigInt remoteOpening = minorCol(*remote, "balance_minor") - effectOf(remoteEffects, id);
                if (localOpening != remoteOpening)
                    return QStringLiteral("新建信用卡期初差额在双端不一致");
                balance = localOpening + mergedEffect;
            } else if (local || remote) {
                const Json& side = local ? *local : *remote;
                const auto& sideEffects = local ? localEffects : remoteEffects;
                // A card on one side only keeps that side's opening amount and gets the merged
                // records on top.
                balance = minorCol(side, "balance_minor") - effectOf(sideEffects, id) + mergedEffect;
            } else {
                balance = mergedEffect;
            }
        } else {
            // Fixed deposit principal that the records do not carry. It is a part of the balance
            // beside the initial money and the record effects, so its changes are followed
            // separately.
            auto recordless = [](const Json& r) {
                return deposit::recordlessFixedDepositPrincipalMinor(textCol(r, "fixed_deposit_info"));
            };
            const BigInt mergedInit = minorCol(row, "init_money_minor");
            const BigInt mergedRecordless = recordless(row);
            if (base) {
                // Adds the change of the initial money, the records and the recordless principal
                // to the base balance. Base balance 1000, initial money 100 to 150, effects 900 to
                // 1200 and unchanged principal give 1000 + 50 + 300 = 1350.
                balance = minorCol(*base, "balance_minor") + (mergedInit - minorCol(*base, "init_money_minor"))
                    + (mergedEffect - effectOf(baseEffects, id)) + (mergedRecordless - recordless(*base));
            } else if (local && remote) {
                // With no base but two sides, the balance is built from its three parts alone;
                // whatever else either side's stored balance held is not carried over.
                balance = mergedInit + mergedEffect + mergedRecordless;
            } else if (local || remote) {
                const Json& side = local ? *local : *remote;
                const auto& sideEffects = local ? localEffects : remoteEffects;
                // The bracket is the part of the side's balance that its own parts do not explain.
                // Balance 530, initial money 100 and effect 400 leave 30; with a merged effect of
                // 450 the result is 100 + 450 + 30 = 580.
                balance = mergedInit + mergedEffect + mergedRecordless
                    + (minorCol(side, "balance_minor") - minorCol(side, "init_money_minor") - effectOf(sideEffects, id)
                       - recordless(side));
            } else {
                balance = mergedInit + mergedEffect + mergedRecordless;
            }
        }
        row["balance_minor"] = backup::encodeMinorJson(balance);
        if (type == 6)
            rebuildCardInstallments(row, id, installments);
    }
    return std::nullopt;
}

} // namespace zm::sync
