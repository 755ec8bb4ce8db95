/*
 * Merges the four families' tools into one registry, built on first use and unchanged afterwards,
 * and answers lookups by name, permission tier and repeat rule from it. A name resolves to one
 * index that serves both the tool list and the spec list. The remaining functions work on stored
 * write results: liveness checks look the named rows up again, and the masking functions return a
 * changed copy and leave the stored value alone. Account status is read from the database on each
 * call, so an account hidden since the write already counts as hidden.
 */
#include "data/mcp/mcp_tool.h"

#include "data/ledger/ledger_queries.h"
#include "data/ledger/ledger_records.h"
#include "domain/ledger/account_codes.h"

#include <QHash>

#include <algorithm>

namespace zm::mcp {

namespace {

// An id that is missing, null or no integer, or that no asset row carries, counts as not hidden.
bool isHiddenAsset(const McpAssetMap& assets, const Json& id)
{
    if (!id.is_number_integer())
        return false;
    const auto it = assets.constFind(id.get<qint64>());
    return it != assets.constEnd() && it->status == ledger::kAccountHidden;
}

bool touchesHidden(const std::optional<db::LedgerRecord>& record, const McpAssetMap& assets)
{
    if (!record)
        return false;
    // A record can name up to three accounts and one hidden account is enough; -1 is passed over
    // as no account.
    for (const qint64 id : {record->assetId, record->fromAssetId, record->toAssetId}) {
        if (id != -1 && isHiddenAsset(assets, Json(id)))
            return true;
    }
    return false;
}

std::optional<db::LedgerRecord> recordNamedBy(db::Connection& c, const Json& stored,
                                              std::initializer_list<const char*> keys)
{
    // The first key with a non-null value decides: if that value is not text, the search ends
    // without a record and the later keys are not tried.
    for (const char* key : keys) {
        const Json& value = mcpStoredMember(stored, key);
        if (value.is_null())
            continue;
        return value.is_string() ? ledger::findRecord(c, jsontext::stringOf(value)) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace

namespace {

struct McpToolRegistry {
    QList<const McpTool*> tools;
    QList<McpToolSpec> specs;
    QHash<QString, qsizetype> byName;
};

// The families' tools ordered by their places; a place or a name given twice
// is a fault of the lists and stops the program at first use.
McpToolRegistry buildRegistry()
{
    McpToolRegistry out;
    for (const auto family : {mcpOverviewTools(), mcpRecordTools(), mcpStatisticsTools(), mcpPlanTools()}) {
        // The registry keeps pointers into the families' own arrays, so those arrays have to live
        // as long as it does.
        for (const McpTool& tool : family)
            out.tools.append(&tool);
    }
    std::sort(out.tools.begin(), out.tools.end(),
              [](const McpTool* a, const McpTool* b) { return a->listed < b->listed; });
    // After the sort the places must run 1, 2, 3 without a gap: tools listed 1, 2 and 4 fail at i
    // = 2, where 3 is expected. Each tool must also have exactly one of the two bodies, because
    // writes() tells the kinds apart by `run` alone.
    for (qsizetype i = 0; i < out.tools.size(); ++i) {
        const McpTool& tool = *out.tools[i];
        Q_ASSERT_X(tool.listed == i + 1, "mcpTools", tool.catalogue.name);
        Q_ASSERT_X(!out.byName.contains(QString::fromUtf8(tool.catalogue.name)), "mcpTools", tool.catalogue.name);
        Q_ASSERT_X((tool.read == nullptr) != (tool.run == nullptr), "mcpTools", tool.catalogue.name);
        // Specs are appended in the sorted order, so index i means the same tool in `specs` and in
        // `tools`.
        out.specs.append(mcpToolSpecOf(tool.catalogue));
        out.byName.insert(out.specs.last().name, i);
    }
    return out;
}

const McpToolRegistry& registry()
{
    static const McpToolRegistry built = buildRegistry();
    return built;
}

} // namespace

const QList<const McpTool*>& mcpTools() { return registry().tools; }

const McpTool* mcpToolNamed(const QString& name)
{
    const McpToolRegistry& r = registry();
    const auto it = r.byName.constFind(name);
    return it == r.byName.constEnd() ? nullptr : r.tools[*it];
}

const McpTool* findMcpWriteTool(const QString& name)
{
    const McpTool* tool = mcpToolNamed(name);
    return tool && tool->writes() ? tool : nullptr;
}

const QList<McpToolSpec>& mcpToolCatalogue() { return registry().specs; }

const McpToolSpec* findMcpTool(const QString& name)
{
    const McpToolRegistry& r = registry();
    const auto it = r.byName.constFind(name);
    return it == r.byName.constEnd() ? nullptr : &r.specs[*it];
}

QList<McpToolSpec> mcpToolsForPermissionTier(McpPermissionTier permission)
{
    QList<McpToolSpec> out;
    for (const McpToolSpec& spec : mcpToolCatalogue())
        if (mcpTierAllows(permission, spec.tier))
            out.append(spec);
    return out;
}

bool isMcpWidgetRefreshTool(const QString& toolName)
{
    const McpTool* tool = mcpToolNamed(toolName);
    return tool && tool->refreshesWidgets;
}

bool isMcpDeduplicatedWriteTool(const QString& toolName)
{
    const McpTool* tool = findMcpWriteTool(toolName);
    return tool && tool->repeat == McpAnonymousRepeat::remembered;
}

bool isMcpCacheClearingWriteTool(const QString& toolName)
{
    const McpTool* tool = findMcpWriteTool(toolName);
    return tool && tool->repeat == McpAnonymousRepeat::clearsMemory;
}

const Json& mcpStoredMember(const Json& stored, const char* key)
{
    // The shared null value lets both outcomes return a reference; a found member refers into
    // `stored` and is valid only while that member exists.
    static const Json absent;
    const auto it = stored.find(key);
    return it != stored.end() ? *it : absent;
}

QString mcpStoredText(const Json& stored, const char* key)
{
    const Json& value = mcpStoredMember(stored, key);
    return value.is_string() ? jsontext::stringOf(value) : QString();
}

bool mcpRowExists(db::Connection& c, const QString& sql, const db::SqlArgs& args)
{
    bool found = false;
    // The callback only raises a flag, so several matching rows give the same answer as one.
    c.forEachRow(sql, args, [&found](const db::RowCursor&) { found = true; });
    return found;
}

bool mcpStoredRecordLive(db::Connection& c, const QString& id, bool anonymous)
{
    if (id.isEmpty())
        return false;
    const std::optional<db::LedgerRecord> record = ledger::findRecord(c, id);
    return record && !(anonymous && hasMcpHiddenAssetOnRecord(c, *record));
}

void mcpMaskAmountPair(Json& out, const char* minorKey, const char* decimalKey)
{
    // The decimal key alone decides: 1250 with "12.50" becomes null with "***", while a result
    // without the decimal key stays as it is and gets no "money_hidden" from here.
    if (!out.contains(decimalKey))
        return;
    out[minorKey] = nullptr;
    out[decimalKey] = "***";
    out["money_hidden"] = true;
}

Json mcpMaskRecordWriteResult(db::Connection& c, const Json& stored, const McpPrivacySettings& privacy,
                              bool amountsFollowMask)
{
    Json out = stored;
    const McpAssetMap assets =
        mcpAssetMap(c.selectRows(db::AssetsTable(), QStringLiteral("ORDER BY sort ASC, id ASC")));
    const std::optional<db::LedgerRecord> record =
        recordNamedBy(c, out, {"record_id", "refund_record_id", "receipt_record_id"});
    const std::optional<db::LedgerRecord> origin = recordNamedBy(c, out, {"origin_id"});
    // This is a copy, so clearing "asset_id" in `out` further down cannot change the id being
    // tested.
    const Json assetId = mcpStoredMember(out, "asset_id");
    if (isHiddenAsset(assets, assetId) || touchesHidden(record, assets) || touchesHidden(origin, assets)) {
        if (out.contains("asset_id"))
            out["asset_id"] = nullptr;
        // The account's name and balance vanish from the result, whereas the amounts below keep
        // their keys with masked values.
        out.erase("asset_name");
        out.erase("asset_balance_minor");
        out.erase("asset_balance_decimal");
        mcpMaskAmountPair(out, "money_minor", "money_decimal");
        mcpMaskAmountPair(out, "discount_minor", "discount_decimal");
        mcpMaskAmountPair(out, "target_money_minor", "target_money_decimal");
        mcpMaskAmountPair(out, "amount_minor", "amount_decimal");
        out["money_hidden"] = true;
        return out;
    }
    // From here on no hidden account is involved. The general switch, the named account's place in
    // the mask, or a masked record or origin is each enough to hide the balance.
    const bool masked = privacy.hideAssetMoney
        || (assetId.is_number_integer() && privacy.mask.hiddenAccountIds.contains(assetId.get<qint64>()))
        || (record && isMcpRecordMoneyMasked(*record, privacy, &assets))
        || (origin && isMcpRecordMoneyMasked(*origin, privacy, &assets));
    if (!masked)
        return out;
    mcpMaskAmountPair(out, "asset_balance_minor", "asset_balance_decimal");
    // Without this flag the caller's amounts stay readable even though the balance next to them is
    // masked.
    if (amountsFollowMask) {
        mcpMaskAmountPair(out, "money_minor", "money_decimal");
        mcpMaskAmountPair(out, "amount_minor", "amount_decimal");
    }
    return out;
}

Json mcpMaskHiddenAssetOfResult(db::Connection& c, const Json& stored)
{
    Json out = stored;
    const Json& assetId = mcpStoredMember(out, "asset_id");
    if (assetId.is_number_integer()) {
        const std::optional<db::Asset> asset = ledger::findAsset(c, assetId.get<qint64>());
        if (asset && asset->status == ledger::kAccountHidden) {
            out["asset_id"] = nullptr;
            out.erase("asset_balance_minor");
            out.erase("asset_balance_decimal");
            out["money_hidden"] = true;
        }
    }
    return out;
}

} // namespace zm::mcp
