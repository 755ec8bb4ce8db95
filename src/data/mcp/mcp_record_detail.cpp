/*
 * Builds the full answer for one record in two stages: first it gathers and checks everything,
 * then it writes the JSON. The record is found, its family is checked against hidden accounts, and
 * its side columns are parsed into relations and extra facts. From these, together with the fee
 * and the linked records, one masking flag is settled. No row is written before that flag is
 * final, because link rows, summary, currency snapshot, advance facts and fee summary all take it.
 * The helpers above the entry function turn gone records and unreadable optional parts into nulls
 * or empty arrays, so that these do not end the call.
 */
#include "data/mcp/mcp_record_detail.h"

#include "core/failure.h"
#include "core/money.h"
#include "data/ledger/ledger_records.h"
#include "data/ledger/record_deletion.h"
#include "data/mcp/mcp_privacy.h"
#include "data/mcp/mcp_record_query.h"
#include "data/mcp/mcp_write_resolution.h"
#include "domain/ledger/account_codes.h"
#include "domain/ledger/record_extra.h"
#include "domain/ledger/record_images.h"
#include "domain/ledger/record_relations.h"
#include "domain/mcp/mcp_arguments.h"

namespace zm::mcp {

namespace {

// An absent key, a value that is not a string and an object that is no object all give an empty
// text, which relatedIds then drops.
QString trimmedText(const Json& object, const char* key)
{
    if (!object.is_object())
        return {};
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? jsontext::stringOf(*it).trimmed() : QString();
}

// One link with the record it names (none when that record is gone).
struct LinkEntry {
    ledger::LinkedBill link;
    std::optional<db::LedgerRecord> record;
};

// Keeps the order of the links and looks each record up on its own. A link whose record is gone
// stays in the list without a record, so its row still shows the id and the amount the link itself
// holds.
std::vector<LinkEntry> linkEntries(db::Connection& c, const std::optional<ledger::BillLinks>& links)
{
    std::vector<LinkEntry> out;
    if (!links)
        return out;
    for (const ledger::LinkedBill& link : links->links)
        out.push_back({link, ledger::findRecord(c, link.childId)});
    return out;
}

// The amount comes from the link, not from the linked record, so a refund of part of a bill shows
// the linked part. The keys from record_time_ms on are missing altogether when the record is gone.
Json linkRow(const LinkEntry& entry, const QString& primary, bool masked, const McpAssetMap& assets)
{
    const QString currency = ledger::normalizeCurrency(entry.link.accountCurrency).value_or(primary);
    Json row = Json::object();
    row["bill_id"] = jsontext::toStd(entry.link.childId);
    row["currency"] = jsontext::toStd(currency);
    if (masked) {
        row["amount_minor"] = nullptr;
        row["amount_decimal"] = "***";
        row["money_hidden"] = true;
    } else {
        // Written as text because the amount is a big integer and a JSON number may lose digits in
        // a reader.
        row["amount_minor"] = entry.link.amountMinor.str();
        row["amount_decimal"] = jsontext::toStd(Money::minor(entry.link.amountMinor, currency).decimal());
    }
    if (!entry.record)
        return row;
    const db::LedgerRecord& linked = *entry.record;
    row["record_time_ms"] = linked.recordTime;
    row["record_time"] = jsontext::toStd(mcpFormatEpochMs(linked.recordTime));
    // Both -1 (no account) and an id without an account row end at constEnd and give a null name,
    // but an unknown id is still written as asset_id.
    const auto asset = linked.assetId == -1 ? assets.constEnd() : assets.constFind(linked.assetId);
    const bool hidden = asset != assets.constEnd() && asset->status == ledger::kAccountHidden;
    row["asset_id"] = linked.assetId == -1 || hidden ? Json(nullptr) : Json(linked.assetId);
    row["asset_name"] = asset == assets.constEnd() ? Json(nullptr) : Json(jsontext::toStd(asset->name));
    row["remark"] = jsontext::toStd(linked.remark);
    return row;
}

// The records whose masking masks the detail besides the record, its fee
// and its links: origins, the fee's transfer, the advance it settles or
// that settles it, and an advance's settlements; each once.
QStringList relatedIds(db::Connection& c, const db::LedgerRecord& record, const ledger::RecordRelations& relations,
                       const ledger::RecordExtra& extra)
{
    QStringList out;
    // One id can come from several places, for instance as refund origin and as reimbursement
    // origin; testing it once is enough, since one masked record settles the answer.
    const auto add = [&out](const QString& id) {
        const QString trimmed = id.trimmed();
        if (!trimmed.isEmpty() && !out.contains(trimmed))
            out << trimmed;
    };
    if (const std::optional<ledger::BillLinks> refunds = relations.refunds(); refunds && refunds->originId)
        add(*refunds->originId);
    if (const std::optional<ledger::BillLinks> links = relations.reimbursements(); links && links->originId)
        add(*links->originId);
    if (const std::optional<ledger::TransferFeeLink> fee = relations.transferFee())
        add(fee->tfobid);
    add(trimmedText(extra.raw(), ledger::kSettlementOriginKey));
    add(trimmedText(extra.raw(), "adbi_settled_id"));
    // Settlements point at their advance, so they have to be searched for in the database; the
    // search is spared for all other types.
    if (ledger::isAdvance(ledger::recordTypeOf(record.type))) {
        for (const QString& child : ledger::findAdvanceSettlementChildIds(c, record.recordId))
            add(child);
    }
    return out;
}

std::optional<QString> originOf(const std::optional<ledger::BillLinks>& links)
{
    if (!links || !links->originId)
        return std::nullopt;
    return links->originId;
}

// The place is an extra, so a Failure while reading it gives null and the rest of the detail still
// goes out. Other exceptions pass.
Json locationOf(const ledger::RecordExtra& extra)
{
    try {
        const std::optional<ledger::BillLocationInfo> location = ledger::readBillLocation(extra.raw());
        if (!location)
            return nullptr;
        Json out = Json::object();
        out["name"] = jsontext::toStd(location->name());
        out["simpleName"] = jsontext::toStd(location->simpleName());
        // Coordinates are written as a pair or not at all; half a position would be of no use to
        // the reader.
        if (location->latitude() && location->longitude()) {
            out["latitude"] = *location->latitude();
            out["longitude"] = *location->longitude();
        }
        return out;
    } catch (const Failure&) {
        return nullptr;
    }
}

// All names or none: a Failure gives an empty array, not the names read so far.
Json imagesOf(const db::LedgerRecord& record)
{
    Json out = Json::array();
    try {
        for (const QString& name : ledger::parseRecordImages(record.images))
            out.push_back(jsontext::toStd(name));
    } catch (const Failure&) {
        return Json::array();
    }
    return out;
}

} // namespace

Json mcpGetRecordDetail(db::Connection& c, const Json& arguments)
{
    // Arguments that are no object and a missing key both hand a null value to mcpReqTextStr, so
    // one check covers them. The object test is repeated below so that find and end are only
    // compared on an object.
    const auto it = arguments.is_object() ? arguments.find("record_id") : arguments.end();
    const QString recordId = mcpReqTextStr(arguments.is_object() && it != arguments.end() ? *it : Json(),
                                           QStringLiteral("record_id"), false, 128);
    const std::optional<db::LedgerRecord> found = ledger::findRecord(c, recordId);
    if (!found)
        throwValidation(QStringLiteral("找不到账单：") + recordId);
    const db::LedgerRecord& record = *found;
    const McpRecordLookups lookups = loadMcpRecordLookups(c);
    // Must stay ahead of everything that builds output: it throws when the record or its family
    // touches a hidden account, and the steps below rely on that.
    ensureMcpRecordTreeNoHiddenAssets(c, record, lookups.assets, QStringLiteral("读取详情"));
    const McpPrivacySettings privacy = loadMcpPrivacySettings(c);

    // Hidden tags are dropped here because the summary writes whatever ids it is given. An id
    // without a tag row is kept.
    QStringList tagIds;
    c.forEachRow(QStringLiteral("SELECT tag_id FROM tag_record WHERE record_id = ?1"), {record.recordId},
                 [&](const db::RowCursor& row) {
                     const QString tagId = row.text(0);
                     const auto tag = lookups.tags.constFind(tagId);
                     if (tag == lookups.tags.constEnd() || !tag->hidden)
                         tagIds << tagId;
                 });

    const ledger::RecordExtra extra = ledger::RecordExtra::parse(record.extraInfo);
    const ledger::RecordRelations relations = ledger::RecordRelations::parse(record.relInfo);
    const std::optional<db::LedgerRecord> fee = ledger::recordTypeOf(record.type) == ledger::RecordType::transfer
        ? ledger::feeChild(c, record.recordId)
        : std::optional<db::LedgerRecord>();

    // The one masking decision of the whole answer.
    bool masked = isMcpRecordMoneyMasked(record, privacy, &lookups.assets)
        || (fee && isMcpRecordMoneyMasked(*fee, privacy, &lookups.assets));
    // Each related id costs a database read, so this runs only while the answer is still open, and
    // it stops at the first masked record. A related record that is gone masks nothing.
    if (!masked) {
        for (const QString& id : relatedIds(c, record, relations, extra)) {
            const std::optional<db::LedgerRecord> related = ledger::findRecord(c, id);
            if (related && isMcpRecordMoneyMasked(*related, privacy, &lookups.assets)) {
                masked = true;
                break;
            }
        }
    }
    const std::optional<ledger::BillLinks> refundLinks = relations.refunds();
    const std::optional<ledger::BillLinks> reimburseLinks = relations.reimbursements();
    const std::vector<LinkEntry> refunds = linkEntries(c, refundLinks);
    const std::vector<LinkEntry> reimbursements = linkEntries(c, reimburseLinks);
    // One masked record is enough: with three refunds of which one lies on a hidden-amount
    // account, all three rows and the record itself lose their amounts. Otherwise the masked one
    // could be worked out from the rest.
    for (const std::vector<LinkEntry>* list : {&refunds, &reimbursements}) {
        for (const LinkEntry& entry : *list) {
            if (!masked && entry.record && isMcpRecordMoneyMasked(*entry.record, privacy))
                masked = true;
        }
    }

    // Stands in for the currency of a link whose own code does not normalize.
    const QString primary = resolveMcpRecordPrimaryCurrency(record, lookups.assets);
    Json refundRows = Json::array();
    for (const LinkEntry& entry : refunds)
        refundRows.push_back(linkRow(entry, primary, masked, lookups.assets));
    Json reimburseRows = Json::array();
    for (const LinkEntry& entry : reimbursements)
        reimburseRows.push_back(linkRow(entry, primary, masked, lookups.assets));

    Json out = serializeMcpRecordSummary(record, lookups, masked, tagIds);
    const std::optional<ledger::CurrencySnapshot> snapshot = extra.currency();
    // The snapshot and the advance facts hold amounts of their own, so both become null as a whole
    // under masking.
    out["currency_snapshot"] = masked || !snapshot ? Json(nullptr) : snapshot->toJson();
    const std::optional<ledger::AdvanceBillInfo> advance = extra.advance();
    out["advance_info"] = masked || !advance ? Json(nullptr) : advance->toJson();
    out["location"] = locationOf(extra);
    out["images"] = imagesOf(record);
    const std::optional<QString> refundOrigin = originOf(refundLinks);
    out["refund_origin_id"] = refundOrigin ? Json(jsontext::toStd(*refundOrigin)) : Json(nullptr);
    out["refunds"] = std::move(refundRows);
    const std::optional<QString> reimburseOrigin = originOf(reimburseLinks);
    out["reimburse_origin_id"] = reimburseOrigin ? Json(jsontext::toStd(*reimburseOrigin)) : Json(nullptr);
    out["reimbursements"] = std::move(reimburseRows);
    // Takes the shared flag rather than one of its own, and an empty tag list. Null for a transfer
    // without a fee and for every other type.
    out["transfer_fee_child"] = fee ? serializeMcpRecordSummary(*fee, lookups, masked, {}) : Json(nullptr);
    return out;
}

} // namespace zm::mcp
