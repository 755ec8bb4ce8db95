/*
 * Decides which ledger records an MCP reply must mask and which writes it must refuse because a
 * hidden account is involved. Settings are loaded into one structure holding the global switch and
 * the mask of hidden account ids, and the masking test combines these with account status and a
 * set of record ids worked out beforehand. That set comes from a collector that starts at given
 * accounts, finds the records touching them and returns the records one link away. The guards for
 * writes walk the same kinds of link starting from a single record, and raise a validation failure
 * instead of answering yes or no.
 */
#include "data/mcp/mcp_privacy.h"

#include "core/dropped.h"
#include "core/failure.h"
#include "core/json_text.h"
#include "data/db/preferences.h"
#include "data/ledger/record_deletion.h"
#include "domain/ledger/account_codes.h"
#include "domain/ledger/record_extra.h"
#include "domain/ledger/record_relations.h"
#include "domain/settings/app_settings.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace zm::mcp {

namespace {

// The three account slots of a record, in a fixed order and unfiltered. An unused slot holds -1,
// so callers skip that value before looking an account up.
QList<qint64> accountsOf(const db::LedgerRecord& record)
{
    return {record.assetId, record.fromAssetId, record.toAssetId};
}

// The side column as JSON; throws a plain error (not a Failure) for text
// that is not JSON at all, none for absent or empty text.
std::optional<Json> sideJsonOrThrow(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    std::optional<Json> parsed = jsontext::tryParse(*text);
    if (!parsed)
        throw std::runtime_error("record side column is not JSON");
    return parsed;
}

// Yields an empty string for a side that is not an object, a missing key or a value that is not a
// string, so a number under `key` counts as no id and is not converted.
QString trimmedSideText(const Json& object, const char* key)
{
    if (!object.is_object())
        return {};
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? jsontext::stringOf(*it).trimmed() : QString();
}

// The ids one link away that a record's relations name.
void addRelationIds(const ledger::RecordRelations& relations, QSet<QString>& out)
{
    const auto addLinks = [&out](const std::optional<ledger::BillLinks>& links) {
        if (!links)
            return;
        if (links->originId && !links->originId->trimmed().isEmpty())
            out.insert(links->originId->trimmed());
        for (const ledger::LinkedBill& link : links->links) {
            if (!link.childId.trimmed().isEmpty())
                out.insert(link.childId.trimmed());
        }
    };
    addLinks(relations.refunds());
    addLinks(relations.reimbursements());
    if (const std::optional<ledger::TransferFeeLink> fee = relations.transferFee();
        fee && !fee->tfobid.trimmed().isEmpty())
        out.insert(fee->tfobid.trimmed());
}

// The side-column keys that name linked records.
constexpr std::string_view kRelationKeys[] = {"lrefundi", "lreimbursei", "ltfeei"};
// The collector reads these same two keys from the parsed column. A key read there but missing
// here would go unnoticed, because valid JSON without a listed key is dropped before parsing.
constexpr std::string_view kExtraKeys[] = {ledger::kSettlementOriginKey, "adbi_settled_id"};

// A side column as the collection reads it: its decoded JSON, or its text
// when the bytes as stored are not JSON (decoded again as text, which may
// still fail the read), or nothing.
struct SideRead {
    std::optional<Json> json;
    std::optional<QString> text;
};

// Column `i` of `row` when reading it can name a linked record or fail the
// read (text that is not JSON); nothing for an absent or empty text and for
// JSON that holds none of `keys`. The bytes are looked at as stored: JSON
// that spells no key, and no escape that could spell one, names no linked
// record, so only such texts are decoded.
template <size_t N>
SideRead sideToRead(const db::RowCursor& row, int i, const std::string_view (&keys)[N])
{
    if (row.isNull(i))
        return {};
    const QByteArrayView bytes = row.utf8(i);
    if (bytes.isEmpty())
        return {};
    const std::string_view text(bytes.data(), size_t(bytes.size()));
    const bool mayName = text.find('\\') != std::string_view::npos
        || std::any_of(std::begin(keys), std::end(keys),
                       [&text](std::string_view key) { return text.find(key) != std::string_view::npos; });
    if (mayName) {
        Json parsed = jsontext::parseOrDiscarded(text);
        if (!parsed.is_discarded())
            return {std::move(parsed), std::nullopt};
    } else if (Json::accept(text)) {
        return {};
    }
    // Reached only for text that did not parse. It is carried along rather than rejected here, so
    // the error is raised later, when the collected sides are turned into JSON.
    return {std::nullopt, row.text(i)};
}

// The side's JSON: as decoded, else from its text; throws a plain error (not
// a Failure) for text that is not JSON at all.
std::optional<Json> sideJsonOrThrow(SideRead side)
{
    if (side.json)
        return std::move(side.json);
    return sideJsonOrThrow(side.text);
}

} // namespace

// A Failure while reading or parsing the app settings falls back to the defaults. The display
// preferences are read outside that try, so a Failure there would reach the caller. The mask is
// built last because it needs both results.
McpPrivacySettings loadMcpPrivacySettings(db::Connection& c)
{
    McpPrivacySettings out;
    settings::AppSettings app;
    try {
        app = settings::AppSettings::parse(db::readPreference(c, db::prefs::appSettings));
    } catch (const Failure&) {
        app = settings::AppSettings::defaults();
    }
    out.hideAssetMoney = app.hideAssetMoney();
    out.showAssetSummaryBanner = app.showHomeAssetSummaryBanner();
    out.displayPrefs = account::AssetListDisplayPrefs::parse(db::readPreference(c, db::prefs::assetListDisplay));
    out.mask = account::AmountMask::of(out.hideAssetMoney, out.displayPrefs);
    return out;
}

// Indexes the accounts by id; if an id occurs twice, the later entry replaces the earlier.
McpAssetMap mcpAssetMap(const std::vector<db::Asset>& assets)
{
    McpAssetMap out;
    out.reserve(qsizetype(assets.size()));
    for (const db::Asset& asset : assets)
        out.insert(asset.id, asset);
    return out;
}

// One hidden account is enough: with slots -1, 7 and 9, where only 9 is hidden, the record is
// masked. `extraMaskedRecordIds` covers records whose own accounts are visible but which are
// linked to a hidden one. With a null `assetById` the status test is skipped, and an id absent
// from the map does not mask.
bool isMcpRecordMoneyMasked(const db::LedgerRecord& record, const McpPrivacySettings& settings,
                            const McpAssetMap* assetById, const QSet<QString>& extraMaskedRecordIds)
{
    if (settings.hideAssetMoney || extraMaskedRecordIds.contains(record.recordId))
        return true;
    for (const qint64 id : accountsOf(record)) {
        if (id == -1)
            continue;
        if (settings.mask.hiddenAccountIds.contains(id))
            return true;
        if (assetById) {
            const auto it = assetById->constFind(id);
            if (it != assetById->constEnd() && it->status == ledger::kAccountHidden)
                return true;
        }
    }
    return false;
}

// Rows are first read to the end, keeping decoded sides and the ids of transfers and advances;
// links are resolved afterwards with further lookups on the same connection. Without
// `withTouching` the result holds linked records only, though a touching record still appears if
// another one links to it. `touchingRowIds` is appended to, never cleared, and an empty `assetIds`
// leaves it alone.
QSet<QString> collectMcpLinkedRecordIdsForAssets(db::Connection& c, const QList<qint64>& assetIds, bool withTouching,
                                                 QList<qint64>* touchingRowIds)
{
    QSet<QString> out;
    if (assetIds.isEmpty())
        return out;
    // The ids go in as one JSON array: no list meets SQLite's variable limit.
    Json idArray = Json::array();
    for (const qint64 id : assetIds)
        idArray.push_back(id);
    const QString list = jsontext::dump(idArray);
    // Without the touching records themselves only those that can link
    // further are looked at: a side column, a transfer (its fee) or an
    // advance (its settlements); only those are read unless every row id is
    // wanted.
    const bool onlyLinking = !withTouching && !touchingRowIds;
    // The type list must admit every type the row callback treats as a transfer or an advance.
    // Otherwise such a record with both side columns null would be filtered out here and its fee
    // or settlements never found.
    const QString sql =
        QStringLiteral("SELECT record_id, type, rel_info, extra_info, rowid FROM record WHERE (asset_id IN (SELECT "
                       "value FROM json_each(?1)) OR from_asset_id IN (SELECT value FROM json_each(?1)) OR "
                       "to_asset_id IN (SELECT value FROM json_each(?1)))%1")
            .arg(onlyLinking
                     ? QStringLiteral(" AND (rel_info IS NOT NULL OR extra_info IS NOT NULL OR type IN (2, 9, 16))")
                     : QString());
    const db::SqlArgs args{list};
    QStringList transfers;
    QStringList advances;
    struct Side {
        SideRead relInfo;
        SideRead extraInfo;
    };
    std::vector<Side> sides;
    c.forEachRow(sql, args, [&](const db::RowCursor& row) {
        // Stands before the early return below, so a row that links to nothing is still reported
        // to the caller.
        if (touchingRowIds)
            touchingRowIds->push_back(row.integer(4));
        const ledger::RecordType type = ledger::recordTypeOf(row.integer(1));
        // Needed when row ids are wanted without the touching records: the query then has no
        // narrowing clause, and rows that cannot link further are dropped here.
        if (!withTouching && row.isNull(2) && row.isNull(3) && type != ledger::RecordType::transfer
            && !ledger::isAdvance(type))
            return;
        const QString id = row.text(0);
        if (withTouching)
            out.insert(id);
        if (type == ledger::RecordType::transfer)
            transfers << id;
        else if (ledger::isAdvance(type))
            advances << id;
        Side side{sideToRead(row, 2, kRelationKeys), sideToRead(row, 3, kExtraKeys)};
        if (side.relInfo.json || side.relInfo.text || side.extraInfo.json || side.extraInfo.text)
            sides.push_back(std::move(side));
    });
    for (Side& side : sides) {
        // Two kinds of damage are treated differently. Text that is not JSON throws outside the
        // try and ends the whole collection, while JSON that raises a Failure is counted and
        // skipped, so the links of other records are still gathered. Ids inserted before such a
        // Failure stay in the set.
        if (std::optional<Json> rel = sideJsonOrThrow(std::move(side.relInfo))) {
            try {
                addRelationIds(ledger::RecordRelations(std::move(*rel)), out);
            } catch (const Failure&) {
                countDropped(DropReason::damagedData);
            }
        }
        if (std::optional<Json> extra = sideJsonOrThrow(std::move(side.extraInfo))) {
            try {
                const ledger::RecordExtra parsed(std::move(*extra));
                for (const char* key : {ledger::kSettlementOriginKey, "adbi_settled_id"}) {
                    const QString id = trimmedSideText(parsed.raw(), key);
                    if (!id.isEmpty())
                        out.insert(id);
                }
            } catch (const Failure&) {
                countDropped(DropReason::damagedData);
            }
        }
    }
    for (const QString& advance : advances) {
        for (const QString& child : ledger::findAdvanceSettlementChildIds(c, advance))
            out.insert(child);
    }
    if (!transfers.isEmpty()) {
        // The fee records of every transfer in one statement (the partial
        // index over fee records serves it).
        Json transferArray = Json::array();
        for (const QString& transfer : transfers)
            transferArray.push_back(jsontext::toStd(transfer));
        // The CASE keeps json_extract away from malformed text, which would make SQLite fail the
        // statement. For invalid or null `rel_info` it gives NULL, which matches no transfer.
        c.forEachRow(QStringLiteral("SELECT record_id FROM record WHERE type = 12 AND CASE WHEN json_valid(rel_info) "
                                    "THEN json_extract(rel_info, '$.ltfeei.tfobid') END IN "
                                    "(SELECT value FROM json_each(?1))"),
                     {jsontext::dump(transferArray)}, [&out](const db::RowCursor& row) { out.insert(row.text(0)); });
    }
    return out;
}

// Goes by account status alone, whatever the display settings say; the next function goes by the
// mask's ids.
QSet<QString> mcpHiddenLinkedRecordIds(db::Connection& c)
{
    QList<qint64> hidden;
    c.forEachRow(QStringLiteral("SELECT id FROM asset WHERE status = ?1 ORDER BY id"), {ledger::kAccountHidden},
                 [&hidden](const db::RowCursor& row) { hidden << row.integer(0); });
    return collectMcpLinkedRecordIdsForAssets(c, hidden);
}

QSet<QString> mcpMaskedLinkedRecordIds(db::Connection& c, const McpPrivacySettings& settings)
{
    // With the global switch on, the masking test already answers true for every record, so the
    // lookup would add nothing.
    if (settings.hideAssetMoney || settings.mask.hiddenAccountIds.isEmpty())
        return {};
    QList<qint64> ids(settings.mask.hiddenAccountIds.begin(), settings.mask.hiddenAccountIds.end());
    // A set has no dependable iteration order; sorting makes the array bound to the query the same
    // each time.
    std::sort(ids.begin(), ids.end());
    return collectMcpLinkedRecordIdsForAssets(c, ids);
}

// Ids missing from the map pass. `label` ends the message, so it should name the forbidden action.
void ensureMcpNoHiddenAssetReferenced(const QList<qint64>& assetIds, const McpAssetMap& assetById, const QString& label)
{
    for (const qint64 id : assetIds) {
        if (id == -1)
            continue;
        const auto it = assetById.constFind(id);
        if (it != assetById.constEnd() && it->status == ledger::kAccountHidden)
            throwValidation(QStringLiteral("该账单关联已隐藏账户，禁止通过 MCP ") + label);
    }
}

// Gathers the accounts of the record and of those one link away, then checks them together. A
// transfer between visible accounts is thus refused when its fee record sits on a hidden one.
// Links are not followed further, and blank or unknown record ids are ignored.
void ensureMcpRecordTreeNoHiddenAssets(db::Connection& c, const db::LedgerRecord& record, const McpAssetMap& assetById,
                                       const QString& label)
{
    QList<qint64> ids = accountsOf(record);
    const auto addRecord = [&](const QString& id) {
        if (id.trimmed().isEmpty())
            return;
        if (const std::optional<db::LedgerRecord> other = ledger::findRecord(c, id.trimmed()))
            ids << accountsOf(*other);
    };
    // Nothing is caught in this function: a side column that fails to parse stops the call,
    // whereas the collector counts it and goes on.
    const ledger::RecordRelations relations = ledger::RecordRelations::parse(record.relInfo);
    const std::optional<ledger::BillLinks> refunds = relations.refunds();
    const std::optional<ledger::BillLinks> reimbursements = relations.reimbursements();
    for (const auto* links : {&refunds, &reimbursements}) {
        if (*links) {
            for (const ledger::LinkedBill& link : (*links)->links)
                addRecord(link.childId);
        }
    }
    for (const auto* links : {&refunds, &reimbursements}) {
        if (*links && (*links)->originId)
            addRecord(*(*links)->originId);
    }
    // The fee link is stored on the fee record, so a transfer has to search for its fee, while a
    // fee reads its transfer's id directly.
    if (ledger::recordTypeOf(record.type) == ledger::RecordType::transfer) {
        if (const std::optional<db::LedgerRecord> fee = ledger::feeChild(c, record.recordId))
            ids << accountsOf(*fee);
    } else if (ledger::recordTypeOf(record.type) == ledger::RecordType::fee) {
        if (const std::optional<ledger::TransferFeeLink> fee = relations.transferFee())
            addRecord(fee->tfobid);
    }
    const ledger::RecordExtra extra = ledger::RecordExtra::parse(record.extraInfo);
    addRecord(trimmedSideText(extra.raw(), ledger::kSettlementOriginKey));
    if (ledger::isAdvance(ledger::recordTypeOf(record.type))) {
        for (const QString& child : ledger::findAdvanceSettlementChildIds(c, record.recordId))
            addRecord(child);
        addRecord(trimmedSideText(extra.raw(), "adbi_settled_id"));
    }
    ensureMcpNoHiddenAssetReferenced(ids, assetById, label);
}

// Raises only when `reference` exactly names an account that may not be used; no match returns
// quietly and leaves the matter to the caller.
void rejectMcpExactForbiddenAsset(const std::vector<db::Asset>& allAssets, qint64 bookId, const QString& role,
                                  const std::vector<db::AssetBook>& bindings, const QString& reference)
{
    const QString trimmed = reference.trimmed();
    bool isId = false;
    const qint64 id = trimmed.toLongLong(&isId, 10);
    const QString lowered = trimmed.toLower();
    const db::Asset* found = nullptr;
    for (const db::Asset& asset : allAssets) {
        // A reference that reads as a whole number is compared with ids only, so "12" never
        // matches an account named 12. Other text is compared with trimmed names, ignoring case,
        // and the first match wins.
        if (isId ? asset.id == id : asset.name.trimmed().toLower() == lowered) {
            found = &asset;
            break;
        }
    }
    if (!found)
        return;
    if (found->type == ledger::kLoanAccountType)
        throwValidation(QStringLiteral("不能选择借贷账户作为") + role);
    if (found->status == ledger::kAccountHidden)
        throwValidation(QStringLiteral("所选") + role + QStringLiteral("已隐藏或不可用：") + trimmed);
    if (found->status == ledger::kAccountSettled)
        throwValidation(QStringLiteral("所选") + role + QStringLiteral("已结清，请更换账户"));
    // An account with no bindings is accepted for any book. If it is bound to books 1 and 2, book
    // 2 returns at the second binding, while book 3 runs through the loop with `bound` set and is
    // refused.
    bool bound = false;
    for (const db::AssetBook& binding : bindings) {
        if (binding.assetId != found->id)
            continue;
        if (binding.bookId == bookId)
            return;
        bound = true;
    }
    if (bound)
        throwValidation(QStringLiteral("所选") + role + QStringLiteral("未绑定到当前账本"));
}

// Looks at the record's own accounts only, not at linked records, and fetches each from the
// database, so no account map is needed. An account that is not found does not count as hidden.
bool hasMcpHiddenAssetOnRecord(db::Connection& c, const db::LedgerRecord& record)
{
    for (const qint64 id : accountsOf(record)) {
        if (id == -1)
            continue;
        if (const std::optional<db::Asset> asset = ledger::findAsset(c, id);
            asset && asset->status == ledger::kAccountHidden)
            return true;
    }
    return false;
}

} // namespace zm::mcp
