/*
 * Compares the additions two devices made since a common base and decides which local rows the
 * table merge should leave out, renumber or refuse. A preparation pass collects the rows absent
 * from the base, then runs one reconciliation per kind of automatic job, filling the drop sets,
 * the renumbered copies, the carried deposits and the list of budget slots. The table merge then
 * reads the local rows through a filter over those sets. A later cross check inspects the filtered
 * local records and the remote ones against the base and throws when both sides changed one
 * account in ways that cannot be combined. Rows are passed as pointers into the two sides, so
 * those must outlive this object and stay unchanged.
 */
#include "domain/sync/merge/record_checks.h"

#include "core/calendar.h"
#include "core/failure.h"
#include "domain/budget/budget_rules.h"
#include "domain/debt/loan_rules.h"
#include "domain/installment/installment_rules.h"
#include "domain/ledger/ledger_entry.h"
#include "domain/ledger/record_relations.h"
#include "domain/sync/merge/config_projection.h"
#include "domain/sync/merge/merge_columns.h"

#include <algorithm>
#include <cstdlib>

namespace zm::sync {

namespace {

const QString kRcRecord = QStringLiteral("record");
const QString kRcTagRecord = QStringLiteral("tag_record");
const QString kRcAsset = QStringLiteral("asset");
const QString kRcBudget = QStringLiteral("budget");
const QString kRcInstallment = QStringLiteral("installment");
const QString kRcPeriod = QStringLiteral("record_period");
const QString kRcPlan = QStringLiteral("money_save_plan");
const QString kRcPlanRecord = QStringLiteral("money_save_plan_record");

// Two occurrences of a rule this close (27 hours) are one occurrence posted
// on two devices in different hours or zones.
constexpr qint64 kPeriodicMatchWindowMs = 97'200'000;

QString rcRecordKey(const Json& record) { return mcol::textOrEmpty(record, "record_id"); }

QString rcLocalDayText(qint64 ms) { return localDateOf(ms).toString(Qt::ISODate); }

// Of key -> list entries in first-seen order, the list of a key.
template <typename T>
std::vector<T>& rcListOf(std::vector<std::pair<QString, std::vector<T>>>& lists, QHash<QString, size_t>& at,
                         const QString& key)
{
    // The hash stores positions in the vector, not pointers, because growing the vector moves its
    // elements. For the same reason the returned reference holds only until the next call that
    // appends a key.
    auto it = at.constFind(key);
    if (it == at.constEnd()) {
        // The size is read before the append, so it is the position the new entry is about to
        // take.
        it = at.insert(key, lists.size());
        lists.emplace_back(key, std::vector<T>{});
    }
    return lists[*it].second;
}

void rcAddLinks(std::vector<SyncRowKey>& out, const TagLinksByRecord& links, const QString& recordId)
{
    // A record without added links is simply not in the hash; then nothing is appended.
    auto it = links.constFind(recordId);
    if (it != links.constEnd())
        out.insert(out.end(), it->begin(), it->end());
}

qint64 rcFeeMinor(const PeriodicBundle& bundle) { return bundle.fee ? mcol::minorCol(*bundle.fee, "money_minor") : 0; }

bool rcSameAccounts(const Json& a, const Json& b)
{
    return mcol::intCol(a, "asset_id", -1) == mcol::intCol(b, "asset_id", -1)
        && mcol::intCol(a, "from_asset_id", -1) == mcol::intCol(b, "from_asset_id", -1)
        && mcol::intCol(a, "to_asset_id", -1) == mcol::intCol(b, "to_asset_id", -1);
}

// Lets the Failure of an unreadable exi pass to the caller, unlike transferFeeParentId: guessing
// "not settled" here could hide a conflict between the two sides.
bool rcSettledEarly(const Json& installment)
{
    return installment::InstallmentExtra::parse(mcol::textCol(installment, "exi")).settledEarly();
}

// A null asset reads as an account without deposits; a malformed list throws and so ends the merge
// preparation.
QList<deposit::FixedDepositItem> rcDepositsOf(const Json* asset)
{
    if (!asset)
        return {};
    return deposit::decodeFixedDepositList(mcol::textCol(*asset, "fixed_deposit_info"));
}

} // namespace

std::optional<QString> transferFeeParentId(const Json& record)
{
    const std::optional<QString> text = mcol::textCol(record, "rel_info");
    if (jsontext::isBlank(text))
        return std::nullopt;
    try {
        const std::optional<ledger::TransferFeeLink> link = ledger::RecordRelations::parse(text).transferFee();
        if (!link || link->tfobid.isEmpty())
            return std::nullopt;
        return link->tfobid;
    } catch (const Failure&) {
        // With an unreadable link the record counts as an ordinary one, so grouping gives it a
        // bundle of its own if it carries a period id.
        return std::nullopt;
    }
}

QSet<qint64> recordTouchedAssets(const Json& record)
{
    QSet<qint64> out;
    for (const char* column : {"asset_id", "from_asset_id", "to_asset_id"}) {
        // -1 stands for "no account", both as a stored value and as the default for a missing
        // column. The set folds repeats: a transfer from 3 to 3 yields just 3.
        const qint64 id = mcol::intCol(record, column, -1);
        if (id != -1)
            out.insert(id);
    }
    return out;
}

bool isManuallySettledDebtRow(const Json& asset)
{
    // The status is tested first, so loan_info is parsed for status 2 alone and a malformed
    // document on another status does not count as a manual settlement.
    const qint64 status = mcol::intCol(asset, "status");
    if (status != 2)
        return false;
    try {
        return debt::LoanInfo::parse(mcol::textCol(asset, "loan_info")).countsAsManuallySettled(int(status));
    } catch (const Failure&) {
        return true;
    }
}

// Two budgets added on different devices have unrelated ids, so they are matched by this text
// instead. The defaults make a missing column equal to its stored default: without book_id and
// record_cat_id, section S and budget_type 0 give "1|S|0|-1".
QString budgetSlotKey(const Json& budget)
{
    return QString::number(mcol::intCol(budget, "book_id", 1)) + QLatin1Char('|') + mcol::textOrEmpty(budget, "section")
        + QLatin1Char('|') + QString::number(mcol::intCol(budget, "budget_type")) + QLatin1Char('|')
        + QString::number(mcol::intCol(budget, "record_cat_id", -1));
}

std::vector<std::pair<QString, std::vector<PeriodicBundle>>>
groupPeriodicBundles(const std::vector<const Json*>& addedRecords, const TagLinksByRecord& links)
{
    // Fees are indexed in a pass of their own because a fee record may come before its parent in
    // the list. If two fees name one parent, the later one replaces the earlier.
    QHash<QString, const Json*> feeByParent;
    for (const Json* record : addedRecords)
        if (const std::optional<QString> parent = transferFeeParentId(*record))
            feeByParent.insert(*parent, record);

    std::vector<std::pair<QString, std::vector<PeriodicBundle>>> out;
    QHash<QString, size_t> at;
    for (const Json* record : addedRecords) {
        const qint64 periodId = mcol::intCol(*record, "period_id", -1);
        // A fee record may carry the rule's period id too; it is skipped here because it belongs
        // to its parent's bundle and would otherwise count as a second occurrence.
        if (periodId == -1 || transferFeeParentId(*record))
            continue;
        PeriodicBundle bundle;
        bundle.record = record;
        const QString recordId = rcRecordKey(*record);
        bundle.fee = feeByParent.value(recordId, nullptr);
        rcAddLinks(bundle.tagLinks, links, recordId);
        if (bundle.fee)
            rcAddLinks(bundle.tagLinks, links, rcRecordKey(*bundle.fee));
        // Both sides are grouped with the same day function, so equal instants land under equal
        // keys. Rule 7 gives "7|" followed by the local date of the record.
        const QString key =
            QString::number(periodId) + QLatin1Char('|') + rcLocalDayText(mcol::intCol(*record, "record_time"));
        rcListOf(out, at, key).push_back(std::move(bundle));
    }
    return out;
}

bool periodicBundlesSameShape(const PeriodicBundle& a, const PeriodicBundle& b)
{
    return mcol::intCol(*a.record, "type") == mcol::intCol(*b.record, "type")
        && mcol::minorCol(*a.record, "money_minor") == mcol::minorCol(*b.record, "money_minor")
        && rcSameAccounts(*a.record, *b.record) && rcFeeMinor(a) == rcFeeMinor(b);
}

// Collects the records that make up one instalment period, so that a period is compared by its
// sums and not record by record. For plan 5, period 3, a record of 1000 and a type 12 record of 30
// share the key "5-3", with principalMinor 1000 and feeMinor 30.
std::vector<std::pair<QString, InstallmentBundle>> groupInstallmentBundles(const std::vector<const Json*>& addedRecords,
                                                                           const TagLinksByRecord& links)
{
    std::vector<std::pair<QString, InstallmentBundle>> out;
    QHash<QString, size_t> at;
    for (const Json* record : addedRecords) {
        const std::optional<installment::InstallmentRecordKey> key =
            installment::parseInstallmentRecordKey(mcol::textCol(*record, "installment"));
        // Records without a usable instalment key are not part of a plan period and stay out of
        // the result.
        if (!key)
            continue;
        const QString bundleKey = QString::number(key->installmentId) + QLatin1Char('-') + QString::number(key->period);
        auto it = at.constFind(bundleKey);
        if (it == at.constEnd()) {
            it = at.insert(bundleKey, out.size());
            out.emplace_back(bundleKey, InstallmentBundle{});
        }
        // The reference is taken after the possible append, which may have moved the bundles, and
        // is used only within this round.
        InstallmentBundle& bundle = out[*it].second;
        bundle.records.push_back(record);
        rcAddLinks(bundle.tagLinks, links, rcRecordKey(*record));
        const qint64 amount = mcol::minorCol(*record, "money_minor");
        if (mcol::intCol(*record, "type") == 12)
            bundle.feeMinor += amount;
        else
            bundle.principalMinor += amount;
    }
    return out;
}

// The collection must come first, since the periodic and instalment steps read its lists. The
// periodic step must run before the others add to m_recordDrops, because it takes an entry there
// to mean "matched by the exact pass". Call this once per object: the collection appends without
// clearing, so a second run would list each addition twice.
void RecordMergeChecks::prepare()
{
    collectSideAdditions();
    reconcilePeriodicBundles();
    reconcileInstallmentBundles();
    reconcileSavingsDepositRecords();
    reconcileMaturedFixedDeposits();
    reconcileBudgets();
}

void RecordMergeChecks::collectSideAdditions()
{
    // A row counts as added when its key is absent from the base; edits of base rows are left to
    // the table merge and to inspectSide.
    const BaseLocalTableDiff& records = m_sides.diff(kRcRecord);
    for (const auto& [key, row] : m_sides.localIndex(kRcRecord).entries())
        if (!records.containsBaseKey(key))
            m_localAddedRecords.push_back(row);
    for (const auto& [key, row] : m_sides.remoteIndex(kRcRecord).entries())
        if (!records.containsBaseKey(key))
            m_remoteAddedRecords.push_back(row);

    // Links are filed under their record's id so that a bundle can pick up those of its record and
    // of its fee without a search through the table.
    const BaseLocalTableDiff& links = m_sides.diff(kRcTagRecord);
    for (const auto& [key, row] : m_sides.localIndex(kRcTagRecord).entries())
        if (!links.containsBaseKey(key))
            m_localAddedLinks[mcol::textOrEmpty(*row, "record_id")].push_back(key);
    for (const auto& [key, row] : m_sides.remoteIndex(kRcTagRecord).entries())
        if (!links.containsBaseKey(key))
            m_remoteAddedLinks[mcol::textOrEmpty(*row, "record_id")].push_back(key);
}

// Record, fee and links go together; a link left behind would point to a record that the merged
// data no longer takes from this side. Links are stored by key text, the same form
// effectiveLocalTableRows builds when it filters.
void RecordMergeChecks::dropLocalPeriodicBundle(const PeriodicBundle& bundle)
{
    m_recordDrops.insert(rcRecordKey(*bundle.record));
    if (bundle.fee)
        m_recordDrops.insert(rcRecordKey(*bundle.fee));
    for (const SyncRowKey& link : bundle.tagLinks)
        m_tagLinkDrops.insert(syncRowKeyText(link));
}

// Pairs local and remote occurrences in two passes, first by rule and day, then by rule and
// closeness in time. A local occurrence without a partner is no conflict: it stays as an ordinary
// addition.
void RecordMergeChecks::reconcilePeriodicBundles()
{
    auto local = groupPeriodicBundles(m_localAddedRecords, m_localAddedLinks);
    auto remote = groupPeriodicBundles(m_remoteAddedRecords, m_remoteAddedLinks);
    QHash<QString, size_t> remoteAt;
    for (size_t i = 0; i < remote.size(); ++i)
        remoteAt.insert(remote[i].first, i);

    // Exact pairs: one occurrence on each side on one day.
    QSet<const Json*> matchedRemote;
    for (const auto& [key, bundles] : local) {
        auto it = remoteAt.constFind(key);
        if (it == remoteAt.constEnd())
            continue;
        const std::vector<PeriodicBundle>& theirs = remote[*it].second;
        // A pair is taken here only when it is unambiguous. With two occurrences on either side,
        // or with a different amount, account or fee, the bundles go on to the pass by rule.
        if (bundles.size() == 1 && theirs.size() == 1 && periodicBundlesSameShape(bundles[0], theirs[0])) {
            dropLocalPeriodicBundle(bundles[0]);
            matchedRemote.insert(theirs[0].record);
        }
    }

    // The rest by rule: occurrences posted on different calendar days.
    std::vector<std::pair<QString, std::vector<PeriodicBundle>>> localByRule;
    std::vector<std::pair<QString, std::vector<PeriodicBundle>>> remoteByRule;
    QHash<QString, size_t> localRuleAt;
    QHash<QString, size_t> remoteRuleAt;
    for (const auto& [key, bundles] : local)
        for (const PeriodicBundle& bundle : bundles)
            if (!m_recordDrops.contains(rcRecordKey(*bundle.record)))
                rcListOf(localByRule, localRuleAt, QString::number(mcol::intCol(*bundle.record, "period_id", -1)))
                    .push_back(bundle);
    // Without local occurrences left there is nothing to drop, so the remote ones need not be
    // grouped.
    if (localByRule.empty())
        return;
    for (const auto& [key, bundles] : remote)
        for (const PeriodicBundle& bundle : bundles)
            if (!matchedRemote.contains(bundle.record))
                rcListOf(remoteByRule, remoteRuleAt, QString::number(mcol::intCol(*bundle.record, "period_id", -1)))
                    .push_back(bundle);

    const auto byTime = [](const PeriodicBundle& a, const PeriodicBundle& b) {
        return mcol::intCol(*a.record, "record_time") < mcol::intCol(*b.record, "record_time");
    };
    for (auto& [ruleText, mine] : localByRule) {
        auto theirsAt = remoteRuleAt.constFind(ruleText);
        if (theirsAt == remoteRuleAt.constEnd())
            continue;
        std::vector<PeriodicBundle>& theirs = remoteByRule[*theirsAt].second;
        const SyncRowKey ruleKey(ruleText.toLongLong());
        const Json* localRule = m_sides.localIndex(kRcPeriod).find(ruleKey);
        const Json* remoteRule = m_sides.remoteIndex(kRcPeriod).find(ruleKey);
        // Either side's copy of the rule serves to read its schedule, the local one first. If
        // neither side has the rule, the daily test is skipped and the time window alone decides.
        const Json* rule = localRule ? localRule : remoteRule;
        if (rule && mcol::intCol(*rule, "period_type") == 0 && mcol::intCol(*rule, "frequency", 1) <= 1) {
            // A daily rule posts every day: only counters that agree show
            // that the two sides posted the same days.
            const Json* baseRule = m_sides.baseRow(kRcPeriod, ruleKey);
            // The two negative defaults differ, so a rule missing on one side does not match a
            // missing rule on the other.
            const qint64 localTimes = localRule ? mcol::intCol(*localRule, "period_add_times") : -1;
            const qint64 remoteTimes = remoteRule ? mcol::intCol(*remoteRule, "period_add_times") : -2;
            const qint64 baseTimes = baseRule ? mcol::intCol(*baseRule, "period_add_times") : 0;
            // With a base counter of 10, two bundles on each side and both counters at 12,
            // matching goes on. With 12 against 13 the rule is skipped and the remaining bundles
            // of both sides stay, since a day's difference lies within the 27 hour window and
            // neighbouring days could be paired by mistake.
            if (mine.size() != theirs.size() || localTimes < baseTimes || localTimes != remoteTimes)
                continue;
        }
        // Sorting makes the pairing independent of row order: the earliest local occurrence
        // chooses first, and among equally distant remote ones the earlier wins because the
        // distance test is strict.
        std::stable_sort(mine.begin(), mine.end(), byTime);
        std::stable_sort(theirs.begin(), theirs.end(), byTime);
        std::vector<bool> taken(theirs.size(), false);
        for (const PeriodicBundle& bundle : mine) {
            const qint64 time = mcol::intCol(*bundle.record, "record_time");
            std::optional<size_t> best;
            qint64 bestDistance = 0;
            for (size_t i = 0; i < theirs.size(); ++i) {
                // A remote occurrence can stand for one local occurrence at most. Without the
                // taken flag two local postings could both be dropped against one remote posting
                // and one of them would be lost.
                if (taken[i] || !periodicBundlesSameShape(bundle, theirs[i]))
                    continue;
                const qint64 distance = std::llabs(mcol::intCol(*theirs[i].record, "record_time") - time);
                // For a local posting at 08:00, remote ones at 23:00 the evening before and at
                // 07:00 the next morning lie 9 and 23 hours away. Both fit the window and the
                // first is taken.
                if (distance <= kPeriodicMatchWindowMs && (!best || distance < bestDistance)) {
                    best = i;
                    bestDistance = distance;
                }
            }
            if (best) {
                taken[*best] = true;
                dropLocalPeriodicBundle(bundle);
            }
        }
    }
}

// Matches instalment periods by plan and period number, which both devices share, so no time
// window is needed. Here a disagreement refuses the merge, while differing periodic postings are
// both kept.
void RecordMergeChecks::reconcileInstallmentBundles()
{
    const auto local = groupInstallmentBundles(m_localAddedRecords, m_localAddedLinks);
    const auto remote = groupInstallmentBundles(m_remoteAddedRecords, m_remoteAddedLinks);
    QHash<QString, const InstallmentBundle*> remoteByKey;
    // The pointers lead into `remote`, which is const and outlives the lookup table.
    for (const auto& [key, bundle] : remote)
        remoteByKey.insert(key, &bundle);

    for (const auto& [key, mine] : local) {
        const InstallmentBundle* theirs = remoteByKey.value(key, nullptr);
        if (!theirs)
            continue;
        // The sums are compared, so a period may be split into a different number of records on
        // each side. front() is valid because groupInstallmentBundles creates a bundle together
        // with its first record.
        if (mine.principalMinor != theirs->principalMinor || mine.feeMinor != theirs->feeMinor
            || mcol::intCol(*mine.records.front(), "asset_id", -1)
                != mcol::intCol(*theirs->records.front(), "asset_id", -1))
            throw MergeRefusal{QStringLiteral("同一分期期次在双端产生了不同本息金额（如提前结清冲突）")};
        for (const Json* record : mine.records)
            m_recordDrops.insert(rcRecordKey(*record));
        for (const SyncRowKey& link : mine.tagLinks)
            m_tagLinkDrops.insert(syncRowKeyText(link));
    }

    const auto hasBundleOf = [](const std::vector<std::pair<QString, InstallmentBundle>>& bundles,
                                const QString& prefix) {
        return std::any_of(bundles.begin(), bundles.end(),
                           [&](const auto& entry) { return entry.first.startsWith(prefix); });
    };
    const SyncRowIndex& remotePlans = m_sides.remoteIndex(kRcInstallment);
    // This loop covers plans present on both sides, whether or not they were in the base; a plan
    // known to one side cannot conflict here.
    for (const auto& [key, localPlan] : m_sides.localIndex(kRcInstallment).entries()) {
        const Json* remotePlan = remotePlans.find(key);
        if (!remotePlan)
            continue;
        const bool localEarly = rcSettledEarly(*localPlan);
        const bool remoteEarly = rcSettledEarly(*remotePlan);
        if (localEarly == remoteEarly)
            continue;
        // The trailing dash ends the plan id: "1-" matches "1-4" but not "12-4".
        const QString prefix = syncRowKeyText(key) + QLatin1Char('-');
        // The bundles searched are those of the side that did not settle early. A period both
        // sides posted counts as well, because the bundles dropped above are still in `local` and
        // `remote`.
        if (hasBundleOf(localEarly ? remote : local, prefix))
            throw MergeRefusal{QStringLiteral("分期提前结清与另一端新增入账期次冲突")};
    }
}

// Matches added deposit records by plan, day, amount and accounts. A local duplicate is left out
// together with its transfer record; another local row whose id the remote side also used gets a
// new id.
void RecordMergeChecks::reconcileSavingsDepositRecords()
{
    const BaseLocalTableDiff& diff = m_sides.diff(kRcPlanRecord);
    const SyncRowIndex& local = m_sides.localIndex(kRcPlanRecord);
    const SyncRowIndex& remote = m_sides.remoteIndex(kRcPlanRecord);
    qint64 nextFree = 0;
    for (const SyncRowIndex* index : {&local, &remote})
        for (const auto& entry : index->entries())
            nextFree = std::max(nextFree, std::get<qint64>(entry.first));

    const auto dayKey = [](const Json& row) {
        return QString::number(mcol::intCol(row, "plan_id")) + QLatin1Char('|')
            + rcLocalDayText(mcol::intCol(row, "record_date"));
    };
    QHash<QString, std::vector<const Json*>> remoteByDay;
    QSet<qint64> remoteIds;
    for (const auto& [key, row] : remote.entries()) {
        if (diff.containsBaseKey(key))
            continue;
        remoteByDay[dayKey(*row)].push_back(row);
        remoteIds.insert(std::get<qint64>(key));
    }

    const BaseLocalTableDiff& records = m_sides.diff(kRcRecord);
    for (const auto& [key, row] : local.entries()) {
        if (diff.containsBaseKey(key))
            continue;
        const SyncRowKey planKey(mcol::intCol(*row, "plan_id"));
        const Json* plan = m_sides.remoteIndex(kRcPlan).find(planKey);
        if (!plan)
            plan = m_sides.localIndex(kRcPlan).find(planKey);
        // A plan found on neither side is treated as type 3, the type whose deposits are not
        // matched, so in doubt both rows are kept.
        const qint64 planType = plan ? mcol::intCol(*plan, "plan_type") : 3;
        const std::vector<const Json*>& sameDay = remoteByDay.value(dayKey(*row));
        // More than one remote deposit on that day is ambiguous, so then the local row is kept
        // too.
        const bool duplicate = planType != 3 && sameDay.size() == 1
            && mcol::minorCol(*sameDay[0], "record_money_minor") == mcol::minorCol(*row, "record_money_minor")
            && mcol::intCol(*sameDay[0], "from_asset_id", -1) == mcol::intCol(*row, "from_asset_id", -1)
            && mcol::intCol(*sameDay[0], "to_asset_id", -1) == mcol::intCol(*row, "to_asset_id", -1);
        const qint64 id = std::get<qint64>(key);
        if (duplicate) {
            m_depositRecordDrops.insert(id);
            const QString transfer = mcol::textOrEmpty(*row, "record_id");
            // Only a transfer record added since the base is left out. Dropping one the base knows
            // would look like a local deletion of it.
            if (!transfer.isEmpty() && !records.containsBaseKey(transfer))
                m_recordDrops.insert(transfer);
        } else if (remoteIds.contains(id)) {
            // The side's rows are read-only, so the new id goes into a copy. The copy is filed
            // under the old id, by which withoutDrops finds it.
            Json copy = *row;
            copy["id"] = ++nextFree;
            m_depositRenumbered.emplace(id, std::move(copy));
        }
    }
}

// Compares deposits that were unmatured in the base and decides which side's matured version the
// merged account must carry. Accounts missing on a side or in the base are passed over, as are
// accounts without base deposits.
void RecordMergeChecks::reconcileMaturedFixedDeposits()
{
    const SyncRowIndex& remoteAssets = m_sides.remoteIndex(kRcAsset);
    const BaseLocalTableDiff& records = m_sides.diff(kRcRecord);
    for (const auto& [key, localAsset] : m_sides.localIndex(kRcAsset).entries()) {
        const Json* remoteAsset = remoteAssets.find(key);
        const Json* baseAsset = m_sides.baseRow(kRcAsset, key);
        if (!remoteAsset || !baseAsset)
            continue;
        const QList<deposit::FixedDepositItem> baseList = rcDepositsOf(baseAsset);
        if (baseList.isEmpty())
            continue;
        const auto localIndex = indexFixedDepositByConfigOcc(rcDepositsOf(localAsset));
        const auto remoteIndex = indexFixedDepositByConfigOcc(rcDepositsOf(remoteAsset));
        const qint64 accountId = std::get<qint64>(key);
        QHash<QString, int> seen;
        for (const deposit::FixedDepositItem& baseItem : baseList) {
            const QString signature = fdConfigItemSignature(baseItem);
            // Deposits with equal settings are told apart by their running number. The number must
            // advance before the status test: if the first of two equal deposits had already
            // matured, skipping it uncounted would give the second the number of the first and
            // match it to the wrong entry.
            const QString occurrence = fixedDepositOccurrenceKey(signature, seen[signature]++);
            if (baseItem.status != 0)
                continue;
            auto mineAt = localIndex.constFind(occurrence);
            auto theirsAt = remoteIndex.constFind(occurrence);
            const bool localMatured = mineAt != localIndex.constEnd() && mineAt->status == 1;
            const bool remoteMatured = theirsAt != remoteIndex.constEnd() && theirsAt->status == 1;
            // An occurrence also goes missing when its settings were edited, since the signature
            // then changes. One side's matured deposit would have no counterpart to be merged
            // with, so the merge is refused.
            if ((localMatured && theirsAt == remoteIndex.constEnd())
                || (remoteMatured && mineAt == localIndex.constEnd()))
                throw MergeRefusal{QStringLiteral("定期存款在一端被删除或改动、另一端已自动到期结息，需人工确认")};
            if (localMatured && remoteMatured) {
                const std::optional<QString>& mineIncome = mineAt->incomeRecordId;
                const std::optional<QString>& theirsIncome = theirsAt->incomeRecordId;
                // With equal ids, with an id missing, or with a local income record the base
                // already holds, there is no separate local posting to remove.
                if (mineIncome && theirsIncome && *mineIncome != *theirsIncome
                    && !records.containsBaseKey(*mineIncome)) {
                    const Json* mineRecord = m_sides.localIndex(kRcRecord).find(*mineIncome);
                    const Json* theirsRecord = m_sides.remoteIndex(kRcRecord).find(*theirsIncome);
                    if (!mineRecord || !theirsRecord
                        || mcol::minorCol(*mineRecord, "money_minor") != mcol::minorCol(*theirsRecord, "money_minor"))
                        throw MergeRefusal{QStringLiteral("同一到期定存在双端结息金额不一致")};
                    m_recordDrops.insert(*mineIncome);
                }
                // The remote deposit is carried because its income id names the remote record,
                // which stays, while the local income record may just have been dropped.
                m_carried[accountId].insert(occurrence, *theirsAt);
            } else if (localMatured) {
                m_carried[accountId].insert(occurrence, *mineAt);
            } else if (remoteMatured) {
                m_carried[accountId].insert(occurrence, *theirsAt);
            }
        }
    }
}

void RecordMergeChecks::addNewSlot(const Json& budget)
{
    BudgetSlot slot{mcol::intCol(budget, "book_id", 1), mcol::textOrEmpty(budget, "section")};
    // Two slots are equal by book and section, so budgets of several categories in one section
    // lead to one entry. The linear search keeps the order of discovery.
    if (std::find(m_newSlots.begin(), m_newSlots.end(), slot) == m_newSlots.end())
        m_newSlots.push_back(std::move(slot));
}

// Matches added budgets by slot. Without a remote partner the local budget stays, with a new id if
// its own collides; with a partner it is dropped when the two agree and otherwise refuses the
// merge.
void RecordMergeChecks::reconcileBudgets()
{
    const BaseLocalTableDiff& diff = m_sides.diff(kRcBudget);
    const SyncRowIndex& local = m_sides.localIndex(kRcBudget);
    const SyncRowIndex& remote = m_sides.remoteIndex(kRcBudget);
    qint64 nextFree = 0;
    for (const SyncRowIndex* index : {&local, &remote})
        for (const auto& entry : index->entries())
            nextFree = std::max(nextFree, std::get<qint64>(entry.first));

    const auto extraOf = [](const Json& budget) {
        return budget::BudgetExtra::fromJson(mcol::textCol(budget, "extra_info"),
                                             BigInt(mcol::minorCol(budget, "amount_minor")));
    };
    QHash<QString, const Json*> remoteBySlot;
    QSet<qint64> remoteIds;
    std::vector<const Json*> remoteAdded;
    for (const auto& [key, row] : remote.entries()) {
        if (diff.containsBaseKey(key))
            continue;
        // Should two added remote budgets share a slot, the later one is the partner that local
        // rows are compared with.
        remoteBySlot.insert(budgetSlotKey(*row), row);
        remoteIds.insert(std::get<qint64>(key));
        remoteAdded.push_back(row);
    }

    for (const auto& [key, row] : local.entries()) {
        if (diff.containsBaseKey(key))
            continue;
        const budget::BudgetExtra mine = extraOf(*row);
        const qint64 id = std::get<qint64>(key);
        const Json* theirsRow = remoteBySlot.value(budgetSlotKey(*row), nullptr);
        if (!theirsRow) {
            // A budget carried over automatically is noted for recomputation even without a
            // partner.
            if (mine.autoCopy)
                addNewSlot(*row);
            if (remoteIds.contains(id)) {
                Json copy = *row;
                copy["id"] = ++nextFree;
                m_budgetRenumbered.emplace(id, std::move(copy));
            }
            continue;
        }
        const budget::BudgetExtra theirs = extraOf(*theirsRow);
        // Two automatic budgets agree when forward and baseMinor do; a difference in the other
        // columns is accepted, because the remote row stays and its slot is noted for
        // recomputation.
        if (mine.autoCopy && theirs.autoCopy && mine.forward == theirs.forward && mine.baseMinor == theirs.baseMinor) {
            m_budgetDrops.insert(id);
            addNewSlot(*theirsRow);
        } else if (canonicalRowEqual(*row, *theirsRow)) {
            m_budgetDrops.insert(id);
        } else {
            throw MergeRefusal{QStringLiteral("同一周期与分类的预算在双端被同时新增为不同金额")};
        }
    }
    // Remote automatic budgets are noted whether or not a local partner was found; addNewSlot
    // filters those already listed.
    for (const Json* row : remoteAdded)
        if (extraOf(*row).autoCopy)
            addNewSlot(*row);
}

// The result points either to the side's own rows or to the renumbered copies held in this object.
// The map's elements do not move, so the pointers last as long as the object and the sides do. A
// side without the table gives an empty list.
std::vector<const Json*> RecordMergeChecks::withoutDrops(const QString& table, const QSet<qint64>& drops,
                                                         const std::unordered_map<qint64, Json>& renumbered) const
{
    std::vector<const Json*> out;
    const Json* rows = m_sides.localRows(table);
    if (!rows)
        return out;
    out.reserve(rows->size());
    for (const Json& row : *rows) {
        const qint64 id = mcol::intCol(row, "id");
        if (drops.contains(id))
            continue;
        auto it = renumbered.find(id);
        out.push_back(it == renumbered.end() ? &row : &it->second);
    }
    return out;
}

std::vector<const Json*> RecordMergeChecks::effectiveLocalTableRows(const QString& table) const
{
    if (table == kRcPlanRecord)
        return withoutDrops(table, m_depositRecordDrops, m_depositRenumbered);
    if (table == kRcBudget)
        return withoutDrops(table, m_budgetDrops, m_budgetRenumbered);
    std::vector<const Json*> out;
    const Json* rows = m_sides.localRows(table);
    if (!rows)
        return out;
    out.reserve(rows->size());
    const bool records = table == kRcRecord;
    const bool links = table == kRcTagRecord;
    for (const Json& row : *rows) {
        // The emptiness test comes first so that without drops no key text is built for the rows;
        // this matters most for the links, whose key must be extracted and formatted.
        if (records && !m_recordDrops.isEmpty() && m_recordDrops.contains(rcRecordKey(row)))
            continue;
        if (links && !m_tagLinkDrops.isEmpty()
            && m_tagLinkDrops.contains(syncRowKeyText(extractSyncTableRowKey(table, row))))
            continue;
        out.push_back(&row);
    }
    return out;
}

SideRecordChanges RecordMergeChecks::inspectSideRecordChanges(const RowRefs& records,
                                                              const SyncRowIndex& accounts) const
{
    return inspectSide(records, accounts);
}

// A template so that the remote index and the filtered local rows take the same path without
// converting one into the other. Both uses are in this file, so the definition can stay here.
template <class RecordsByKey>
SideRecordChanges RecordMergeChecks::inspectSide(const RecordsByKey& records, const SyncRowIndex& accounts) const
{
    SideRecordChanges out;
    // Adjusted and loan accounts are a part of the touched ones, so in the cross check an
    // adjustment also conflicts with an adjustment on the other side.
    const auto note = [&out](const Json& record) {
        const QSet<qint64> assets = recordTouchedAssets(record);
        out.touched += assets;
        const qint64 type = mcol::intCol(record, "type");
        if (ledger::recordTypeOf(type) == ledger::RecordType::balanceAdjustment)
            out.adjusted += assets;
        if (ledger::isDebtMovement(ledger::recordTypeOf(type)))
            out.debtTouched += assets;
    };
    // A deleted record touches the accounts it had in the base. An edited one touches the old and
    // the new accounts: moving a record from account 3 to 7 changes both balances, so both are
    // noted. Unchanged records are not noted.
    const BaseLocalTableDiff& diff = m_sides.diff(kRcRecord);
    diff.forEachBaseRow(m_sides.localIndex(kRcRecord),
                        BaseLocalTableDiff::HashedVisitor([&](const SyncRowKey& key, size_t hash, const Json& base) {
                            const Json* side = records.find(key, hash);
                            if (!side) {
                                note(base);
                            } else if (!canonicalRowEqual(base, *side)) {
                                note(base);
                                note(*side);
                            }
                        }));
    const auto& entries = records.entries();
    // Entries and hashes share positions, so hashAt(i) belongs to entries[i] and the key need not
    // be hashed again.
    for (size_t i = 0; i < entries.size(); ++i)
        if (!diff.containsBaseKey(entries[i].first, records.hashAt(i)))
            note(*entries[i].second);

    for (const auto& [key, account] : accounts.entries()) {
        const Json* base = m_sides.baseRow(kRcAsset, key);
        // An account new on this side has no base value to differ from; its records were noted
        // above.
        if (!base)
            continue;
        const qint64 id = std::get<qint64>(key);
        if (mcol::minorCol(*account, "init_money_minor") != mcol::minorCol(*base, "init_money_minor"))
            out.touched.insert(id);
        // The comparison works in both directions, so settling a loan by hand and reopening it
        // both count.
        if (mcol::intCol(*account, "type") == 4
            && isManuallySettledDebtRow(*base) != isManuallySettledDebtRow(*account))
            out.settleToggled.insert(id);
    }
    return out;
}

// The local side must be given without its dropped duplicates, or an occurrence posted on both
// devices would count as a separate local change. The drop set holds only records added since the
// base, so a row left out is not mistaken for a deletion.
void RecordMergeChecks::crossCheckSides(const RowRefs& effectiveLocalRecords) const
{
    const SideRecordChanges local = inspectSide(effectiveLocalRecords, m_sides.localIndex(kRcAsset));
    const SideRecordChanges remote = inspectSide(m_sides.remoteIndex(kRcRecord), m_sides.remoteIndex(kRcAsset));
    // Example: one side adjusts the balance of account 5 while the other adds an expense there.
    // The adjustment was made against a balance without that expense, so the merge is refused
    // whichever side did which.
    if (local.adjusted.intersects(remote.touched) || remote.adjusted.intersects(local.touched))
        throw MergeRefusal{QStringLiteral("同一账户存在并发余额变更（平账）与流水改动，需人工确认")};
    if (local.settleToggled.intersects(remote.debtTouched) || remote.settleToggled.intersects(local.debtTouched))
        throw MergeRefusal{QStringLiteral("同一借贷账户一端手动结清或重开、另一端变动本金流水，需人工确认")};
}

} // namespace zm::sync
