/*
 * Compares the exported tables of the two sides, condenses the result into counts and a few sample
 * bills, and converts that result to and from its stored JSON. computeSyncConflictComparison
 * indexes each side into a ComparisonSide, matches the two record indexes by row key, and hands
 * the differing rows to comparisonSamplesOf, which builds bills from the newest ones. The indexes
 * hold plain pointers into the caller's tables, so those tables must stay alive and unchanged
 * until the computation returns. Integers in table rows are read leniently through comparisonInt,
 * while the comparisonStored readers used by the fromJson methods throw on a wrong type.
 */
#include "domain/sync/conflict_comparison.h"

#include "core/dropped.h"
#include "domain/backup/snapshot_values.h"
#include "domain/ledger/rate_table.h"
#include "domain/ledger/record_extra.h"
#include "domain/ledger/record_relations.h"
#include "domain/sync/sync_row_keys.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <stdexcept>

namespace zm::sync {

namespace {

constexpr int kComparisonSampleCount = 5;
// The record type that prefers the source currency in comparisonSampleOf; other types prefer the
// account currency.
constexpr qint64 kComparisonTransferType = 2;

// Lives as long as the program, so comparisonMember can return a reference to it when there is no
// member to refer to.
const Json kComparisonNull;

// A row that is no object, an absent key and a stored null all look the same to the caller: a null
// value. The reference may point into the row, so it must not outlive it.
const Json& comparisonMember(const Json& row, const char* key)
{
    if (!row.is_object())
        return kComparisonNull;
    const auto it = row.find(key);
    return it == row.end() ? kComparisonNull : *it;
}

// The comparison's integer reader: integers, other numbers truncated, and
// decimal texts; anything else (or a non-finite number) the fallback.
qint64 comparisonInt(const Json& value, qint64 fallback)
{
    // NaN and the infinities have no integer value, so they leave before any conversion is tried.
    if (value.is_number_float() && !std::isfinite(value.get<double>()))
        return fallback;
    if (value.is_number() || value.is_string()) {
        // A text that asInt refuses by throwing ends as the fallback, so one damaged cell cannot
        // stop the whole comparison.
        try {
            return asInt(value, fallback);
        } catch (const std::exception&) {
            return fallback;
        }
    }
    return fallback;
}

QString comparisonText(const Json& value)
{
    const std::optional<QString> text = asNullableString(value);
    return text.value_or(QString());
}

// Takes strings only: a number 42 gives nothing, not "42". The text comes back trimmed, so " a1 "
// is looked up as "a1".
std::optional<QString> comparisonNonBlank(const Json& value)
{
    if (!value.is_string())
        return std::nullopt;
    const QString text = jsontext::stringOf(value).trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// The tables' rows of one side, indexed.
struct ComparisonSide {
    // Null when the table is absent or no array. These pointers and those in assetsById refer to
    // the caller's rows; nothing is copied.
    const Json* records = nullptr;
    const Json* assets = nullptr;
    const Json* notes = nullptr;
    QHash<qint64, const Json*> assetsById;
    QHash<QString, const Json*> recordsById;
    // Matches rows between the sides; recordsById is filled from its entries and serves the
    // look-ups by id text.
    SyncRowIndex recordIndex;

    // Counts array elements rather than index entries, so rows that share a key each count.
    static qint64 countOf(const Json* rows) { return rows && rows->is_array() ? qint64(rows->size()) : 0; }
};

// A value that is no array is treated like an absent table, so callers can iterate over a non-null
// result without checking its type.
const Json* comparisonTable(const Json& tables, const char* name)
{
    if (!tables.is_object())
        return nullptr;
    const auto it = tables.find(name);
    return it == tables.end() || !it->is_array() ? nullptr : &*it;
}

ComparisonSide indexComparisonSide(const Json& tables)
{
    ComparisonSide side;
    side.records = comparisonTable(tables, "record");
    side.assets = comparisonTable(tables, "asset");
    side.notes = comparisonTable(tables, "note");
    // An asset without a readable id lands under -1, which the look-ups skip as "no account". When
    // an id occurs twice, the later row replaces the earlier one.
    if (side.assets)
        for (const Json& asset : *side.assets)
            side.assetsById.insert(comparisonInt(comparisonMember(asset, "id"), -1), &asset);
    side.recordIndex = indexTableRows(QStringLiteral("record"), side.records);
    // Parent links in a record hold ids as text, so the keys are turned into text once here. This
    // has to follow the building of recordIndex.
    for (const auto& [key, row] : side.recordIndex.entries())
        side.recordsById.insert(syncRowKeyText(key), row);
    return side;
}

// The accounts a record names, with -1 for an absent one. none() decides whether a bill borrows
// the accounts of a parent record.
struct ComparisonAccountIds {
    qint64 asset = -1;
    qint64 from = -1;
    qint64 to = -1;
    bool none() const { return asset == -1 && from == -1 && to == -1; }
};

ComparisonAccountIds comparisonAccountIds(const Json& row)
{
    return {comparisonInt(comparisonMember(row, "asset_id"), -1),
            comparisonInt(comparisonMember(row, "from_asset_id"), -1),
            comparisonInt(comparisonMember(row, "to_asset_id"), -1)};
}

// Status 1 marks a hidden account. An id without an asset row, or an asset without a readable
// status, counts as not hidden.
bool comparisonTouchesHidden(const ComparisonSide& side, const ComparisonAccountIds& ids)
{
    for (qint64 id : {ids.asset, ids.from, ids.to}) {
        if (id == -1)
            continue;
        const Json* asset = side.assetsById.value(id, nullptr);
        if (asset && comparisonInt(comparisonMember(*asset, "status"), 0) == 1)
            return true;
    }
    return false;
}

// Gives nothing for no account, an unknown account or a null currency, so the caller can move on
// to its next source.
std::optional<QString> comparisonAccountCurrency(const ComparisonSide& side, qint64 id)
{
    if (id == -1)
        return std::nullopt;
    const Json* asset = side.assetsById.value(id, nullptr);
    if (!asset)
        return std::nullopt;
    const Json& currency = comparisonMember(*asset, "currency");
    if (currency.is_null())
        return std::nullopt;
    return ledger::normalizeCurrency(comparisonText(currency));
}

// The order of the steps matters: the side data names the parents, the parents may supply missing
// accounts, and only then is the currency looked up through those accounts. Rows are resolved
// against the given side, which must be the one the row came from.
SyncConflictSampleBill comparisonSampleOf(const Json& row, const ComparisonSide& side)
{
    SyncConflictSampleBill bill;
    ComparisonAccountIds ids = comparisonAccountIds(row);
    bill.type = comparisonInt(comparisonMember(row, "type"), 0);

    // The currency snapshot and the parents named in the side data.
    std::optional<QString> sourceCurrency;
    std::optional<QString> snapshotAccountCurrency;
    QStringList parents;
    const Json& extraValue = comparisonMember(row, "extra_info");
    // Blank text is skipped before parsing, so that a record without side data is not counted as
    // damaged.
    if (extraValue.is_string() && !jsontext::stringOf(extraValue).trimmed().isEmpty()) {
        try {
            const ledger::RecordExtra extra = ledger::RecordExtra::parse(jsontext::stringOf(extraValue));
            if (const std::optional<ledger::CurrencySnapshot> snapshot = extra.currency()) {
                sourceCurrency = ledger::normalizeCurrency(snapshot->sourceCurrency);
                snapshotAccountCurrency = ledger::normalizeCurrency(snapshot->accountCurrency);
            }
            // Parents are later tried in list order, so the ids found here come before those from
            // rel_info.
            for (const char* key : {"adbi_origin_id", "adbi_settled_id"})
                if (const std::optional<QString> id = comparisonNonBlank(comparisonMember(extra.raw(), key)))
                    parents << *id;
        } catch (const std::exception&) {
            // Unreadable side data contributes nothing.
            countDropped(DropReason::damagedData);
        }
    }
    const Json& relValue = comparisonMember(row, "rel_info");
    if (relValue.is_string() && !jsontext::stringOf(relValue).trimmed().isEmpty()) {
        try {
            const ledger::RecordRelations relations = ledger::RecordRelations::parse(jsontext::stringOf(relValue));
            for (const std::optional<ledger::BillLinks>& links : {relations.refunds(), relations.reimbursements()})
                if (links && links->originId && !links->originId->trimmed().isEmpty())
                    parents << links->originId->trimmed();
            if (const std::optional<ledger::TransferFeeLink> fee = relations.transferFee())
                if (!fee->tfobid.trimmed().isEmpty())
                    parents << fee->tfobid.trimmed();
        } catch (const std::exception&) {
            // Unreadable relations contribute nothing.
            countDropped(DropReason::damagedData);
        }
    }

    // Tested on the record's own accounts before the loop can replace ids. The loop only ever sets
    // the flag, so a hidden account found here stays reported.
    bill.touchesHiddenAsset = comparisonTouchesHidden(side, ids);
    for (const QString& parentId : parents) {
        // A parent that is not among this side's records is passed over.
        const Json* parent = side.recordsById.value(parentId, nullptr);
        if (!parent)
            continue;
        const ComparisonAccountIds parentIds = comparisonAccountIds(*parent);
        if (comparisonTouchesHidden(side, parentIds))
            bill.touchesHiddenAsset = true;
        // The first parent with an account wins. For a record without accounts whose parents hold
        // none, asset 7 and asset 9, the bill takes 7; the parent with 9 can still set the hidden
        // flag.
        if (ids.none())
            ids = parentIds;
    }
    bill.assetId = ids.asset;
    bill.fromAssetId = ids.from;
    bill.toAssetId = ids.to;

    std::optional<QString> currency;
    // A transfer takes the snapshot's source currency, then the currency of the account it leaves,
    // then the snapshot's account currency.
    if (bill.type == kComparisonTransferType) {
        currency = sourceCurrency;
        if (!currency && ids.from != -1)
            currency = comparisonAccountCurrency(side, ids.from);
        if (!currency)
            currency = snapshotAccountCurrency;
    } else {
        currency = snapshotAccountCurrency;
        // The first hit stays. Without a snapshot, a record with asset -1, from 7 and to 9 takes
        // the currency of account 7, and that of 9 only if 7 has none. These ids may already be a
        // parent's.
        for (qint64 id : {ids.asset, ids.from, ids.to})
            if (!currency)
                currency = comparisonAccountCurrency(side, id);
        if (!currency)
            currency = sourceCurrency;
    }
    bill.currencyCode = currency.value_or(QStringLiteral("CNY"));

    bill.recordId = comparisonText(comparisonMember(row, "record_id"));
    bill.recordTime = comparisonInt(comparisonMember(row, "record_time"), 0);
    bill.moneyMinor = asMinor(comparisonMember(row, "money_minor"));
    bill.remark = comparisonText(comparisonMember(row, "remark"));
    // fromJson can give false here, for a stored bill that has neither this flag nor "assetId".
    bill.hasAssetMeta = true;
    return bill;
}

// Takes the list by value because it reorders it; callers move theirs in.
std::vector<SyncConflictSampleBill> comparisonSamplesOf(std::vector<const Json*> rows, const ComparisonSide& side)
{
    // Newest first. The sort is stable, so rows with equal times keep their order in the list, and
    // a row without a readable time sorts as 0.
    std::stable_sort(rows.begin(), rows.end(), [](const Json* a, const Json* b) {
        return comparisonInt(comparisonMember(*a, "record_time"), 0)
            > comparisonInt(comparisonMember(*b, "record_time"), 0);
    });
    std::vector<SyncConflictSampleBill> out;
    // Bills are built only for the rows that are kept: of 12 rows, 5 are parsed and 7 are never
    // looked into beyond their time.
    for (size_t i = 0; i < rows.size() && i < size_t(kComparisonSampleCount); ++i)
        out.push_back(comparisonSampleOf(*rows[i], side));
    return out;
}

// Typed readers of the stored form: null and absent give the fallback, a
// value of another type throws.
[[noreturn]] void comparisonWrongType(const char* key)
{
    throw std::invalid_argument(std::string("conflict summary: wrong type at ") + key);
}

// Stricter than comparisonInt: the text "5" and the number 5.0 both throw here.
qint64 comparisonStoredInt(const Json& object, const char* key, qint64 fallback)
{
    const Json& value = comparisonMember(object, key);
    if (value.is_null())
        return fallback;
    if (!value.is_number_integer())
        comparisonWrongType(key);
    return value.get<qint64>();
}

// An empty string is a value and is kept; only null or absent gives the fallback.
QString comparisonStoredText(const Json& object, const char* key, const QString& fallback)
{
    const Json& value = comparisonMember(object, key);
    if (value.is_null())
        return fallback;
    if (!value.is_string())
        comparisonWrongType(key);
    return jsontext::stringOf(value);
}

// The numbers 0 and 1 are not accepted as booleans and throw.
bool comparisonStoredBool(const Json& object, const char* key, bool fallback)
{
    const Json& value = comparisonMember(object, key);
    if (value.is_null())
        return fallback;
    if (!value.is_boolean())
        comparisonWrongType(key);
    return value.get<bool>();
}

Json comparisonSamplesJson(const std::vector<SyncConflictSampleBill>& bills)
{
    // Starts as an array so that no bills are written as [] and not as null.
    Json out = Json::array();
    for (const SyncConflictSampleBill& bill : bills)
        out.push_back(bill.toJson());
    return out;
}

// Lenient about the list but not about its contents: a wrong type inside a sample object still
// throws from SyncConflictSampleBill::fromJson and ends the reading of the whole comparison.
std::vector<SyncConflictSampleBill> comparisonStoredSamples(const Json& object, const char* key)
{
    std::vector<SyncConflictSampleBill> out;
    const Json& value = comparisonMember(object, key);
    if (!value.is_array())
        return out;
    for (const Json& element : value)
        if (element.is_object())
            out.push_back(SyncConflictSampleBill::fromJson(element));
    return out;
}

} // namespace

Json SyncConflictSampleBill::toJson() const
{
    Json out = Json::object();
    out["recordId"] = jsontext::toStd(recordId);
    out["recordTime"] = recordTime;
    out["type"] = type;
    // An amount of -1250 is written as "-1250", which fromJson reads back to the same number.
    out["moneyMinor"] = std::to_string(moneyMinor);
    out["currencyCode"] = jsontext::toStd(currencyCode);
    out["remark"] = jsontext::toStd(remark);
    out["assetId"] = assetId;
    out["fromAssetId"] = fromAssetId;
    out["toAssetId"] = toAssetId;
    out["touchesHiddenAsset"] = touchesHiddenAsset;
    out["hasAssetMeta"] = hasAssetMeta;
    return out;
}

SyncConflictSampleBill SyncConflictSampleBill::fromJson(const Json& object)
{
    // Admits an optional sign and ASCII digits only, so "12.50" and an empty text do not match and
    // give 0. Static, so the pattern is built once.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+\\z"));
    SyncConflictSampleBill bill;
    bill.recordId = comparisonStoredText(object, "recordId", QString());
    bill.recordTime = comparisonStoredInt(object, "recordTime", 0);
    bill.type = comparisonStoredInt(object, "type", 0);
    const Json& money = comparisonMember(object, "moneyMinor");
    // The one field read through its text form instead of a type check.
    const QString moneyText = money.is_null() ? QStringLiteral("0") : jsontext::textForm(money).trimmed();
    bool ok = false;
    // ok stays false without a match and is set to false on overflow, so "99999999999999999999",
    // too large for 64 bits, also ends as 0.
    const qint64 parsed = decimal.match(moneyText).hasMatch() ? moneyText.toLongLong(&ok) : 0;
    bill.moneyMinor = ok ? parsed : 0;
    bill.currencyCode = comparisonStoredText(object, "currencyCode", QStringLiteral("CNY"));
    bill.remark = comparisonStoredText(object, "remark", QString());
    bill.assetId = comparisonStoredInt(object, "assetId", -1);
    bill.fromAssetId = comparisonStoredInt(object, "fromAssetId", -1);
    bill.toAssetId = comparisonStoredInt(object, "toAssetId", -1);
    bill.touchesHiddenAsset = comparisonStoredBool(object, "touchesHiddenAsset", false);
    // Without the flag, the mere presence of the "assetId" key decides, even when its value is
    // null.
    bill.hasAssetMeta = comparisonStoredBool(object, "hasAssetMeta", object.is_object() && object.contains("assetId"));
    return bill;
}

Json SyncConflictComparison::toJson() const
{
    Json out = Json::object();
    out["localDeviceName"] = jsontext::toStd(localDeviceName);
    out["remoteDeviceName"] = jsontext::toStd(remoteDeviceName);
    out["remoteRevision"] = remoteRevision;
    // An unknown time is written as null, which fromJson turns back into an empty optional.
    out["remoteUpdatedAtMs"] = remoteUpdatedAtMs ? Json(*remoteUpdatedAtMs) : Json();
    out["localRecordCount"] = localRecordCount;
    out["remoteRecordCount"] = remoteRecordCount;
    out["localAssetCount"] = localAssetCount;
    out["remoteAssetCount"] = remoteAssetCount;
    out["localNoteCount"] = localNoteCount;
    out["remoteNoteCount"] = remoteNoteCount;
    out["localOnlyRecordCount"] = localOnlyRecordCount;
    out["remoteOnlyRecordCount"] = remoteOnlyRecordCount;
    out["modifiedRecordCount"] = modifiedRecordCount;
    out["localSampleBills"] = comparisonSamplesJson(localSampleBills);
    out["remoteSampleBills"] = comparisonSamplesJson(remoteSampleBills);
    return out;
}

SyncConflictComparison SyncConflictComparison::fromJson(const Json& object)
{
    SyncConflictComparison c;
    c.localDeviceName = comparisonStoredText(object, "localDeviceName", QStringLiteral("本机"));
    c.remoteDeviceName = comparisonStoredText(object, "remoteDeviceName", QStringLiteral("云端设备"));
    c.remoteRevision = comparisonStoredInt(object, "remoteRevision", 0);
    // Tested for null first, so that an unknown time stays empty and does not become 0.
    if (!comparisonMember(object, "remoteUpdatedAtMs").is_null())
        c.remoteUpdatedAtMs = comparisonStoredInt(object, "remoteUpdatedAtMs", 0);
    c.localRecordCount = comparisonStoredInt(object, "localRecordCount", 0);
    c.remoteRecordCount = comparisonStoredInt(object, "remoteRecordCount", 0);
    c.localAssetCount = comparisonStoredInt(object, "localAssetCount", 0);
    c.remoteAssetCount = comparisonStoredInt(object, "remoteAssetCount", 0);
    c.localNoteCount = comparisonStoredInt(object, "localNoteCount", 0);
    c.remoteNoteCount = comparisonStoredInt(object, "remoteNoteCount", 0);
    c.localOnlyRecordCount = comparisonStoredInt(object, "localOnlyRecordCount", 0);
    c.remoteOnlyRecordCount = comparisonStoredInt(object, "remoteOnlyRecordCount", 0);
    c.modifiedRecordCount = comparisonStoredInt(object, "modifiedRecordCount", 0);
    c.localSampleBills = comparisonStoredSamples(object, "localSampleBills");
    c.remoteSampleBills = comparisonStoredSamples(object, "remoteSampleBills");
    return c;
}

SyncConflictComparison computeSyncConflictComparison(const QString& localDeviceName, const Json& localTables,
                                                     const std::optional<CloudSyncHead>& remoteHead,
                                                     const std::optional<Json>& remoteTables)
{
    SyncConflictComparison c;
    c.localDeviceName = localDeviceName;
    const ComparisonSide local = indexComparisonSide(localTables);
    // Without a head the remote name keeps its default, the revision stays 0 and the time stays
    // empty.
    if (remoteHead) {
        const QString name = remoteHead->deviceName().trimmed();
        // A blank name in the head leaves the default name in place, so the result always has some
        // remote name unless the head gives one.
        if (!name.isEmpty())
            c.remoteDeviceName = name;
        c.remoteRevision = remoteHead->revision();
        c.remoteUpdatedAtMs = remoteHead->updatedAtMs();
    }
    c.localRecordCount = ComparisonSide::countOf(local.records);
    c.localAssetCount = ComparisonSide::countOf(local.assets);
    c.localNoteCount = ComparisonSide::countOf(local.notes);

    // Without the remote rows nothing can be matched: the samples come from all local records, the
    // record count comes from the head, and the remote asset and note counts and the three
    // difference counts stay 0.
    if (!remoteTables) {
        std::vector<const Json*> all;
        if (local.records)
            for (const Json& row : *local.records)
                all.push_back(&row);
        c.localSampleBills = comparisonSamplesOf(std::move(all), local);
        c.remoteRecordCount = remoteHead ? remoteHead->recordCount() : 0;
        return c;
    }

    const ComparisonSide remote = indexComparisonSide(*remoteTables);
    c.remoteRecordCount = ComparisonSide::countOf(remote.records);
    c.remoteAssetCount = ComparisonSide::countOf(remote.assets);
    c.remoteNoteCount = ComparisonSide::countOf(remote.notes);
    std::vector<const Json*> localList;
    std::vector<const Json*> remoteList;
    // Finds the local-only and the modified records. With local keys 1, 2, 3 and remote keys 2, 3,
    // 4, where 3 differs, key 1 is local only, 2 is equal and left out, and 3 is modified.
    for (const auto& [key, row] : local.recordIndex.entries()) {
        const Json* other = remote.recordIndex.find(key);
        if (!other) {
            localList.push_back(row);
            ++c.localOnlyRecordCount;
        } else if (!canonicalRowEqual(*row, *other)) {
            // Both versions are listed, so each side's samples can show its own state of the
            // record.
            localList.push_back(row);
            remoteList.push_back(other);
            ++c.modifiedRecordCount;
        }
    }
    // Only records missing locally are added, since the first loop has already handled every
    // shared key. In the example above that is key 4, so the remote list holds 3 and 4.
    for (const auto& [key, row] : remote.recordIndex.entries()) {
        if (!local.recordIndex.find(key)) {
            remoteList.push_back(row);
            ++c.remoteOnlyRecordCount;
        }
    }
    // Each list goes with its own side, because the accounts and parents of a row must be looked
    // up in the tables it came from.
    c.localSampleBills = comparisonSamplesOf(std::move(localList), local);
    c.remoteSampleBills = comparisonSamplesOf(std::move(remoteList), remote);
    return c;
}

} // namespace zm::sync
