/*
 * Removes a record together with its fee and linked children, and repairs the advances and
 * settlements whose links the removal cuts. deleteRecordWithDependents checks the lock, gathers
 * the doomed rows, unlinks the target from what stays and passes the whole set to
 * handleAdvanceLinksForDeletedRecords. That step sorts the set into deleted advances and deleted
 * settlements of advances that stay, and treats the two differently. It works from the table as
 * well as from the set, so it has to run while the doomed rows still exist. The lookups for
 * savings plans and fixed deposits stand apart and write nothing.
 */
#include "data/ledger/record_deletion.h"
#include "core/dropped.h"
#include "data/ledger/record_posting.h"

#include "data/db/tables/tag_table.h"
#include "data/ledger/record_facts.h"
#include "domain/deposit/fixed_deposit.h"

#include <algorithm>

namespace zm::ledger {

namespace {

bool isAdvanceType(qint64 type)
{
    return recordTypeOf(type) == RecordType::advanceIncome || recordTypeOf(type) == RecordType::advanceExpense;
}

// A non-blank text under `key`, trimmed; none otherwise.
std::optional<QString> trimmedText(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    const QString text = jsontext::stringOf(*it).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// An integer held as a decimal text or a JSON integer; none when absent or
// unreadable.
std::optional<BigInt> lenientInteger(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end())
        return std::nullopt;
    // is_number_integer holds for signed and unsigned JSON numbers alike. Values above the signed
    // 64-bit maximum are stored unsigned and would turn negative if read as qint64.
    if (it->is_number_integer())
        return it->is_number_unsigned() ? BigInt(it->get<quint64>()) : BigInt(it->get<qint64>());
    if (it->is_string())
        return parseBigInt(jsontext::stringOf(*it).trimmed());
    return std::nullopt;
}

// The amount a settlement record took off its advance; none for a full
// settlement (absent, unreadable, zero or negative).
std::optional<BigInt> partialDeducted(const RecordExtra& extra)
{
    // This is what tells the two kinds of settlement apart: "300" under the key means a partial
    // settlement of 300, while "0", "-5" or no key at all means a full one.
    auto deducted = lenientInteger(extra.raw(), "adbi_partial_deducted");
    if (!deducted || *deducted <= 0)
        return std::nullopt;
    return deducted;
}

// False when the side data cannot name the settlement origin key: JSON
// text spells it out, or with \u escapes. Most records name no advance: the
// check spares a large deletion the parse of every record's side data.
bool mayNameSettlementOrigin(const std::optional<QString>& extraInfo)
{
    if (!extraInfo)
        return false;
    // A hit is only a maybe, since the text may stand elsewhere in the JSON; the caller still
    // parses and reads the key itself.
    return extraInfo->contains(QLatin1String(kSettlementOriginKey)) || extraInfo->contains(QLatin1String("\\u"));
}

void writeExtra(Connection& db, const QString& recordId, const RecordExtra& extra)
{
    db.update(db::RecordsTable(), db::RecordsCompanion{.extraInfo = extra.encode()}, QStringLiteral("record_id = ?"),
              {recordId});
}

// The amount and the side data go out in one update because the currency snapshot inside the side
// data has to agree with money_minor.
void writeMoneyAndExtra(Connection& db, const QString& recordId, const BigInt& money, const RecordExtra& extra)
{
    db.update(db::RecordsTable(), db::RecordsCompanion{.moneyMinor = money, .extraInfo = extra.encode()},
              QStringLiteral("record_id = ?"), {recordId});
}

// A snapshot carrying only the source, account and base parts.
CurrencySnapshot amountsSnapshot(const CurrencySnapshot& from, const BigInt& sm, const BigInt& am, const BigInt& bm)
{
    CurrencySnapshot s;
    s.sourceCurrency = from.sourceCurrency;
    s.sourceMinor = sm;
    s.accountCurrency = from.accountCurrency;
    s.accountMinor = am;
    s.baseCurrency = from.baseCurrency;
    s.baseMinor = bm;
    return s;
}

// Clears both marks by which restoreAdvanceAfterSettlementsDeleted recognises a closed advance.
// Afterwards the advance counts as open, and a later deletion of a partial settlement simply adds
// its amount back.
void removeAdvanceSettledState(RecordExtra& extra)
{
    extra.setAdvance(std::nullopt);
    extra.raw().erase("adbi_settled_id");
}

// Pass 2: the settlement records of a deleted advance that stay lose every
// link to it and become ordinary records.
void detachSettlementsOfDeletedAdvance(Connection& db, const LedgerRecord& advance, const QSet<QString>& deletedIds)
{
    // The link is stored on both sides: settlements name their advance, and a closed advance names
    // the settlement that closed it. Both are followed, so a settlement known from one side alone
    // is still detached.
    QStringList ids = findAdvanceSettlementChildIds(db, advance.recordId);
    try {
        if (auto settled = trimmedText(RecordExtra::parse(advance.extraInfo).raw(), "adbi_settled_id");
            settled && !ids.contains(*settled))
            ids << *settled;
    } catch (const Failure&) {
        // an unreadable advance has no settled id
        countDropped(DropReason::damagedData);
    }
    for (const QString& id : ids) {
        if (deletedIds.contains(id))
            continue;
        const auto record = findRecord(db, id);
        if (!record)
            continue;
        try {
            RecordExtra extra = RecordExtra::parse(record->extraInfo);
            bool removed = false;
            // erase stands before removed in the condition on purpose: the other way round, the
            // first hit would short-circuit and leave the remaining keys in place.
            for (const char* key :
                 {kSettlementOriginKey, "adbi_partial_deducted", "adbi_partial_source", "adbi_partial_base"})
                removed = extra.raw().erase(key) > 0 || removed;
            // A settlement that is itself an advance keeps its advance info, because that
            // describes its own state and not the link being cut.
            if (!isAdvanceType(record->type) && extra.advance()) {
                extra.setAdvance(std::nullopt);
                removed = true;
            }
            if (removed)
                writeExtra(db, record->recordId, extra);
        } catch (const Failure&) {
            // this record stays as it was
            countDropped(DropReason::damagedData);
        }
    }
}

// Pass 3: an advance that stays gets back what its deleted settlement
// records took; a deleted full settlement reopens it.
void restoreAdvanceAfterSettlementsDeleted(Connection& db, const QString& advanceId,
                                           const std::vector<const LedgerRecord*>& group,
                                           const QSet<QString>& deletedIds)
{
    // The row is read afresh, so side data that the detaching pass has just rewritten is not
    // overwritten with an older copy. The id comes from a settlement's text and may name a missing
    // record or one that is no advance; there is nothing to restore then.
    const auto advance = findRecord(db, advanceId);
    if (!advance || !isAdvanceType(advance->type))
        return;
    RecordExtra extra;
    try {
        extra = RecordExtra::parse(advance->extraInfo);
    } catch (const Failure&) {
        return;
    }

    BigInt deducted = 0, source = 0, base = 0;
    bool groupHasFull = false;
    QSet<QString> groupIds;
    for (const LedgerRecord* r : group) {
        groupIds.insert(r->recordId);
        // Not guarded, because a record enters the group only after the same text was parsed once
        // in handleAdvanceLinksForDeletedRecords.
        const RecordExtra settlement = RecordExtra::parse(r->extraInfo);
        const auto d = partialDeducted(settlement);
        // A full settlement adds nothing to the sums: closing leaves the outstanding amount in the
        // advance's money_minor, so there is nothing to give back.
        if (!d) {
            groupHasFull = true;
            continue;
        }
        deducted += *d;
        // Without their own figures the source and base parts fall back to the deducted amount, so
        // a bare deduction of 300 gives back 300 in all three.
        source += lenientInteger(settlement.raw(), "adbi_partial_source").value_or(*d);
        base += lenientInteger(settlement.raw(), "adbi_partial_base").value_or(*d);
    }

    const auto settledId = trimmedText(extra.raw(), "adbi_settled_id");
    const bool hasAdvanceInfo = extra.advance().has_value();
    bool fullSettlementDeleted = false;
    // A stored settled id decides alone, so deleting some other settlement without a partial
    // amount does not reopen the advance. Without that id, any full settlement in the group counts
    // as the closing one.
    if (settledId)
        fullSettlementDeleted = groupIds.contains(*settledId);
    else if (hasAdvanceInfo)
        fullSettlementDeleted = groupHasFull;

    const auto snapshot = extra.currency();
    const bool validSnapshot = snapshot && snapshot->isValid();
    // Dereferences the snapshot, so it may be called only when validSnapshot holds. A missing
    // account amount starts from the advance's current money, a missing base amount from zero.
    auto givenBack = [&] {
        return amountsSnapshot(*snapshot, snapshot->sourceMinor + source,
                               snapshot->accountMinor.value_or(advance->moneyMinor) + deducted,
                               snapshot->baseMinor.value_or(0) + base);
    };

    // The advance is still open, so the deleted partial amounts are added back: 700 outstanding
    // plus a deleted partial of 300 makes 1000 again.
    if (!hasAdvanceInfo) {
        if (deducted <= 0)
            return;
        if (validSnapshot)
            extra.setCurrency(givenBack());
        writeMoneyAndExtra(db, advance->recordId, advance->moneyMinor + deducted, extra);
        return;
    }
    // Take an advance of 1000 with a partial settlement of 300 and a full one for the other 700.
    // Deleting only the full one reopens it at 700 and leaves the snapshot alone; deleting both
    // reopens it at 700 + 300 = 1000.
    if (fullSettlementDeleted) {
        removeAdvanceSettledState(extra);
        if (deducted > 0 && validSnapshot)
            extra.setCurrency(givenBack());
        writeMoneyAndExtra(db, advance->recordId, advance->moneyMinor + deducted, extra);
        return;
    }
    // From here on the advance is closed and its closing settlement was not found among the
    // deleted ones; without a deleted partial amount it stays closed as it is.
    if (deducted <= 0)
        return;

    // The full settlement that stays becomes a partial one of what was
    // outstanding when it closed the advance.
    std::optional<QString> keptFull;
    if (settledId && !deletedIds.contains(*settledId)) {
        keptFull = settledId;
    } else if (!settledId) {
        // With no settled id stored, the earliest remaining settlement without a partial amount is
        // taken as the closing one; the order of findAdvanceSettlementChildIds makes that choice
        // repeatable.
        for (const QString& id : findAdvanceSettlementChildIds(db, advance->recordId)) {
            if (deletedIds.contains(id))
                continue;
            const auto candidate = findRecord(db, id);
            if (candidate && !partialDeducted(RecordExtra::parse(candidate->extraInfo))) {
                keptFull = id;
                break;
            }
        }
    }
    if (keptFull) {
        if (const auto full = findRecord(db, *keptFull)) {
            RecordExtra fullExtra = RecordExtra::parse(full->extraInfo);
            // Take 1000 settled by a partial 300 and a full 700, with the partial one deleted. The
            // full one is marked as a partial of 700, the money the advance still holds, and the
            // advance reopens at 300. Deleting that settlement later adds its 700 back and reaches
            // 1000.
            fullExtra.raw()["adbi_partial_deducted"] = jsontext::toStd(bigIntText(advance->moneyMinor));
            if (validSnapshot) {
                fullExtra.raw()["adbi_partial_source"] = jsontext::toStd(bigIntText(snapshot->sourceMinor));
                fullExtra.raw()["adbi_partial_base"] = jsontext::toStd(bigIntText(snapshot->baseMinor.value_or(0)));
            }
            if (auto info = fullExtra.advance()) {
                info->advanceMoney = advance->moneyMinor;
                info->partialInclude = true;
                info->advanceDiffMoney = 0;
                fullExtra.setAdvance(info);
            }
            writeExtra(db, full->recordId, fullExtra);
        }
    }
    removeAdvanceSettledState(extra);
    // The sums replace the snapshot here and are not added to it: what was outstanding now belongs
    // to the kept settlement, and the advance holds only what the deleted ones gave back.
    if (validSnapshot)
        extra.setCurrency(amountsSnapshot(*snapshot, source, deducted, base));
    writeMoneyAndExtra(db, advance->recordId, deducted, extra);
}

} // namespace

std::optional<qint64> findSavingsPlanIdForRecord(Connection& db, const QString& recordId)
{
    const QString id = recordId.trimmed();
    if (id.isEmpty())
        return std::nullopt;
    const auto rows =
        db.select(QStringLiteral("SELECT plan_id FROM money_save_plan_record WHERE record_id = ? LIMIT 1"), {id});
    if (rows.empty())
        return std::nullopt;
    return rows.front().intValue(u"plan_id");
}

// The record ids sit inside each account's encoded deposit list, where SQL cannot match them, so
// the lists are decoded one by one until a deposit matches. The cost grows with the number of
// accounts holding deposits, which matters when calling this for many records.
std::optional<FixedDepositHost> findFixedDepositHostForRecord(Connection& db, const QString& recordId)
{
    const QString id = recordId.trimmed();
    if (id.isEmpty())
        return std::nullopt;
    const auto rows = db.select(QStringLiteral("SELECT id, name, fixed_deposit_info FROM asset WHERE "
                                               "fixed_deposit_info IS NOT NULL AND TRIM(fixed_deposit_info) != ''"));
    for (const db::ResultRow& row : rows) {
        QList<deposit::FixedDepositItem> items;
        try {
            items = deposit::decodeFixedDepositList(row.textValue(u"fixed_deposit_info"));
        } catch (const Failure&) {
            continue;
        }
        for (int i = 0; i < items.size(); ++i) {
            const deposit::FixedDepositItem& item = items[i];
            if (item.transferRecordId == id || item.adjustRecordId == id || item.incomeRecordId == id)
                return FixedDepositHost{i, item.remark, row.intValue(u"id").value_or(0),
                                        row.textValue(u"name").value_or(QString())};
        }
    }
    return std::nullopt;
}

QStringList findAdvanceSettlementChildIds(Connection& db, const QString& advanceRecordId)
{
    const QString id = advanceRecordId.trimmed();
    if (id.isEmpty())
        return {};
    // json_extract raises an error on malformed JSON, which would fail the whole query; the CASE
    // keeps it from running on such rows and yields NULL, which equals no id. The path must name
    // the same key as kSettlementOriginKey, which the grouping of deleted records reads.
    const auto rows =
        db.select(QStringLiteral("SELECT record_id FROM record WHERE CASE WHEN json_valid(extra_info) THEN "
                                 "json_extract(extra_info, '$.adbi_origin_id') END = ?1 "
                                 "ORDER BY record_time ASC, create_date ASC, record_id ASC"),
                  {id});
    QStringList ids;
    for (const db::ResultRow& r : rows)
        ids << r.textValue(u"record_id").value_or(QString());
    return ids;
}

void handleAdvanceLinksForDeletedRecords(Connection& db, const std::vector<LedgerRecord>& deleted,
                                         const QSet<QString>& deletedIds)
{
    // Grouping: deleted advances, and the deleted settlement records of
    // each advance that stays, in first-met order.
    std::vector<const LedgerRecord*> deletedAdvances;
    // Holds pointers into `deleted`, so that vector must not change during the call.
    std::vector<std::pair<QString, std::vector<const LedgerRecord*>>> groups;
    for (const LedgerRecord& record : deleted) {
        // No continue here: an advance can also be the settlement of another advance, and then
        // takes part in both passes.
        if (isAdvanceType(record.type))
            deletedAdvances.push_back(&record);
        if (!mayNameSettlementOrigin(record.extraInfo))
            continue;
        std::optional<QString> origin;
        try {
            origin = trimmedText(RecordExtra::parse(record.extraInfo).raw(), kSettlementOriginKey);
        } catch (const Failure&) {
            continue;
        }
        // When the advance goes as well, nobody is left to take the amount back.
        if (!origin || deletedIds.contains(*origin))
            continue;
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == *origin; });
        if (it == groups.end())
            groups.emplace_back(*origin, std::vector<const LedgerRecord*>{&record});
        else
            it->second.push_back(&record);
    }
    for (const LedgerRecord* advance : deletedAdvances)
        detachSettlementsOfDeletedAdvance(db, *advance, deletedIds);
    for (const auto& [advanceId, group] : groups)
        restoreAdvanceAfterSettlementsDeleted(db, advanceId, group, deletedIds);
}

void deleteRecordWithDependents(Connection& db, const QString& recordId, qint64 nowMs)
{
    const LedgerRecord target = liveRecord(db, recordId);
    // The lock is checked before the first write, so a refused deletion has changed nothing.
    checkAllowed(locksOf(readRecordFacts(db, target)), RecordAction::remove);

    // The deletion set: the target, its fee record, its linked children.
    // A record named twice (a child listed twice, a fee that is also a
    // child) is taken once, so its balance change is reversed once.
    std::vector<LedgerRecord> doomed{target};
    QSet<QString> doomedIds{target.recordId};
    // Accepts an empty lookup, so a missing fee record or a child id without a row is passed over.
    auto take = [&](std::optional<LedgerRecord> record) {
        if (record && !doomedIds.contains(record->recordId)) {
            doomedIds.insert(record->recordId);
            doomed.push_back(std::move(*record));
        }
    };
    take(feeChild(db, recordId));
    // Goes one level deep: children and fees of the children are not looked up.
    for (const QString& childId : childIds(RecordRelations::parse(target.relInfo)))
        take(findRecord(db, childId));
    if (isLinkedChild(target))
        unlinkFromOrigin(db, target);
    if (recordTypeOf(target.type) == RecordType::fee)
        unlinkFeeFromTransfer(db, target);
    // Needs the complete set, so that records leaving together are not repaired for each other,
    // and must precede removeRecords, since it still looks up rows and links in the table.
    handleAdvanceLinksForDeletedRecords(db, doomed, doomedIds);
    removeRecords(db, doomed, MissingAccount::refuse, RecordWriter{QString(), nowMs});
}

} // namespace zm::ledger
