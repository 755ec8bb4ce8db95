#include "data/mcp/mcp_write_path.h"

#include "core/failure.h"
#include "core/sha256.h"
#include "data/command/command_journal.h"
#include "data/command/write_command.h"
#include "data/ledger/ledger_queries.h"
#include "data/ledger/ledger_records.h"
#include "data/mcp/mcp_overview_tools.h"
#include "data/mcp/mcp_plan_tools.h"
#include "data/mcp/mcp_privacy.h"
#include "data/mcp/mcp_record_writes.h"
#include "data/mcp/mcp_statistics_tools.h"
#include "domain/auto_bill/auto_map_keys.h"
#include "domain/ledger/account_codes.h"
#include "domain/mcp/mcp_json_rpc.h"

#include <QUuid>

namespace zm::mcp {

namespace {

const QString kJournalPrefix = QStringLiteral("mcp-ext:");

QString freshUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// "mcp-auto:<uuid>" without a caller's id, else "mcp-in:" and 48 hex digits
// of a hash over the tool, the caller's id and a fresh uuid: the services
// never replay on their own.
QString innerCommandId(const QString& toolName, const std::optional<QString>& commandId)
{
    if (!commandId)
        return QStringLiteral("mcp-auto:") + freshUuid();
    const QByteArray digest = crypto::sha256((toolName + u':' + *commandId + u':' + freshUuid()).toUtf8()).toHex();
    return QStringLiteral("mcp-in:") + QString::fromLatin1(digest.left(48));
}

const Json& resultMember(const Json& object, const char* key)
{
    static const Json absent;
    const auto it = object.find(key);
    return it != object.end() ? *it : absent;
}

QString nonEmptyText(const Json& object, const char* key)
{
    const Json& value = resultMember(object, key);
    return value.is_string() ? jsontext::stringOf(value) : QString();
}

bool rowExists(db::Connection& c, const QString& sql, const db::SqlArgs& args)
{
    bool found = false;
    c.forEachRow(sql, args, [&found](const db::RowCursor&) { found = true; });
    return found;
}

bool recordLive(db::Connection& c, const QString& id, bool anonymous)
{
    if (id.isEmpty())
        return false;
    const std::optional<db::LedgerRecord> record = ledger::findRecord(c, id);
    return record && !(anonymous && hasMcpHiddenAssetOnRecord(c, *record));
}

// Masks a pair of amount keys (where the decimal key is present).
void maskPair(Json& out, const char* minorKey, const char* decimalKey)
{
    if (!out.contains(decimalKey))
        return;
    out[minorKey] = nullptr;
    out[decimalKey] = "***";
    out["money_hidden"] = true;
}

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
    for (const qint64 id : {record->assetId, record->fromAssetId, record->toAssetId}) {
        if (id != -1 && isHiddenAsset(assets, Json(id)))
            return true;
    }
    return false;
}

std::optional<db::LedgerRecord> recordNamedBy(db::Connection& c, const Json& stored,
                                              std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        const Json& value = resultMember(stored, key);
        if (value.is_null())
            continue;
        return value.is_string() ? ledger::findRecord(c, jsontext::stringOf(value)) : std::nullopt;
    }
    return std::nullopt;
}

// The record writes' replay masking: a hidden account anywhere hides its
// amounts and the account; masked amounts hide the balance (and the
// amounts, except for create_record).
void maskRecordWriteResult(db::Connection& c, const QString& toolName, Json& out, const McpPrivacySettings& privacy)
{
    const McpAssetMap assets =
        mcpAssetMap(c.selectRows(db::AssetsTable(), QStringLiteral("ORDER BY sort ASC, id ASC")));
    const std::optional<db::LedgerRecord> record =
        recordNamedBy(c, out, {"record_id", "refund_record_id", "receipt_record_id"});
    const std::optional<db::LedgerRecord> origin = recordNamedBy(c, out, {"origin_id"});
    const Json assetId = resultMember(out, "asset_id");
    if (isHiddenAsset(assets, assetId) || touchesHidden(record, assets) || touchesHidden(origin, assets)) {
        if (out.contains("asset_id"))
            out["asset_id"] = nullptr;
        out.erase("asset_name");
        out.erase("asset_balance_minor");
        out.erase("asset_balance_decimal");
        maskPair(out, "money_minor", "money_decimal");
        maskPair(out, "discount_minor", "discount_decimal");
        maskPair(out, "target_money_minor", "target_money_decimal");
        maskPair(out, "amount_minor", "amount_decimal");
        out["money_hidden"] = true;
        return;
    }
    const bool masked = privacy.hideAssetMoney
        || (assetId.is_number_integer() && privacy.mask.hiddenAccountIds.contains(assetId.get<qint64>()))
        || (record && isMcpRecordMoneyMasked(*record, privacy, &assets))
        || (origin && isMcpRecordMoneyMasked(*origin, privacy, &assets));
    if (!masked)
        return;
    maskPair(out, "asset_balance_minor", "asset_balance_decimal");
    if (toolName != QLatin1String("create_record")) {
        maskPair(out, "money_minor", "money_decimal");
        maskPair(out, "amount_minor", "amount_decimal");
    }
}

// The writing tools of this endpoint.
Json dispatchWriteTool(db::Connection& c, const QString& toolName, const Json& arguments, const QString& innerId,
                       qint64 nowMs)
{
    using Tool = Json (*)(db::Connection&, const Json&, const QString&, qint64);
    static const QHash<QString, Tool> tools{
        {QStringLiteral("create_category_or_tag"), mcpCreateCategoryOrTagInTx},
        {QStringLiteral("create_record"), mcpCreateRecordInTx},
        {QStringLiteral("create_record_draft"), mcpCreateRecordDraftInTx},
        {QStringLiteral("update_record"), mcpUpdateRecordInTx},
        {QStringLiteral("delete_record"), mcpDeleteRecordInTx},
        {QStringLiteral("record_refund"), mcpRecordRefundInTx},
        {QStringLiteral("record_reimbursement"), mcpRecordReimbursementInTx},
        {QStringLiteral("create_note"), mcpCreateNoteInTx},
        {QStringLiteral("update_note"), mcpUpdateNoteInTx},
        {QStringLiteral("trash_note"), mcpTrashNoteInTx},
        {QStringLiteral("create_wish"), mcpCreateWishInTx},
        {QStringLiteral("upsert_budget"), mcpUpsertBudgetInTx},
        {QStringLiteral("delete_budget"), mcpDeleteBudgetInTx},
    };
    if (const Tool tool = tools.value(toolName))
        return tool(c, arguments, innerId, nowMs);
    throwValidation(QStringLiteral("未知写入工具：") + toolName);
}

} // namespace

QString mcpWritePayloadHash(const QString& toolName, const Json& arguments)
{
    Json rest = arguments.is_object() ? arguments : Json::object();
    rest.erase("command_id");
    return commandPayloadHash(Json::array({"mcp-write-v1", jsontext::toStd(toolName), canonicalizeMcpJsonValue(rest)}));
}

bool isMcpCachedWriteTargetLive(db::Connection& c, const QString& toolName, const Json& stored, bool anonymous)
{
    if (toolName == QLatin1String("create_record"))
        return recordLive(c, nonEmptyText(stored, "record_id"), anonymous);
    if (toolName == QLatin1String("record_refund"))
        return recordLive(c, nonEmptyText(stored, "refund_record_id"), anonymous);
    if (toolName == QLatin1String("record_reimbursement"))
        return recordLive(c, nonEmptyText(stored, "receipt_record_id"), anonymous);
    if (toolName == QLatin1String("create_record_draft")) {
        // The tool answers the id as a decimal text; an integer is read too.
        const Json& id = resultMember(stored, "draft_id");
        bool isNumber = id.is_number_integer();
        const qint64 draftId = isNumber ? id.get<qint64>() : nonEmptyText(stored, "draft_id").toLongLong(&isNumber);
        return isNumber
            && rowExists(c, QStringLiteral("SELECT 1 FROM auto_map WHERE id = ?1 AND key = ?2"),
                         {draftId, QString::fromLatin1(auto_bill::kAutoMapDraftKey)});
    }
    if (toolName == QLatin1String("create_note")) {
        const Json& id = resultMember(stored, "id");
        return id.is_number_integer()
            && rowExists(c, QStringLiteral("SELECT 1 FROM note WHERE id = ?1 AND trash_time < 1"), {id.get<qint64>()});
    }
    if (toolName == QLatin1String("create_wish")) {
        const QString id = nonEmptyText(stored, "id");
        return !id.isEmpty() && rowExists(c, QStringLiteral("SELECT 1 FROM wish WHERE id = ?1"), {id});
    }
    if (toolName == QLatin1String("upsert_budget")) {
        const Json& id = resultMember(stored, "budget_id");
        return id.is_number_integer()
            && rowExists(c, QStringLiteral("SELECT 1 FROM budget WHERE id = ?1"), {id.get<qint64>()});
    }
    if (toolName == QLatin1String("create_category_or_tag")) {
        const QString kind = nonEmptyText(stored, "kind");
        if (kind == QLatin1String("category")) {
            const Json& id = resultMember(stored, "id");
            return id.is_number_integer()
                && rowExists(c, QStringLiteral("SELECT 1 FROM record_category WHERE id = ?1"), {id.get<qint64>()});
        }
        if (kind == QLatin1String("tag")) {
            const QString id = nonEmptyText(stored, "tag_id");
            return !id.isEmpty() && rowExists(c, QStringLiteral("SELECT 1 FROM tag WHERE tag_id = ?1"), {id});
        }
    }
    return true;
}

Json applyMcpPrivacyToCachedWriteResult(db::Connection& c, const QString& toolName, const Json& stored)
{
    Json out = stored;
    const McpPrivacySettings privacy = loadMcpPrivacySettings(c);
    if (toolName == QLatin1String("create_wish")) {
        if (privacy.hideAssetMoney)
            maskPair(out, "value_minor", "value_decimal");
        return out;
    }
    if (toolName == QLatin1String("create_record") || toolName == QLatin1String("update_record")
        || toolName == QLatin1String("record_refund") || toolName == QLatin1String("record_reimbursement")) {
        maskRecordWriteResult(c, toolName, out, privacy);
        return out;
    }
    const Json& assetId = resultMember(out, "asset_id");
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

McpWriteOutcome runMcpWriteInTx(db::Connection& c, const McpWriteCall& call, const McpAnonymousWriteCache& recent,
                                qint64 nowMs)
{
    McpWriteOutcome out;
    out.cacheKey = QString::number(ledger::currentBookId(c)) + u':' + call.payloadHash;
    const auto replay = [&](const Json& stored) {
        out.result = applyMcpPrivacyToCachedWriteResult(c, call.toolName, stored);
        out.replayed = true;
        return out;
    };
    if (!call.commandId && isMcpDeduplicatedWriteTool(call.toolName)) {
        if (const McpAnonymousWriteCache::Entry* entry = recent.find(out.cacheKey, nowMs);
            entry && isMcpCachedWriteTargetLive(c, call.toolName, entry->result, true))
            return replay(entry->result);
    }
    const QString journalId = call.commandId ? kJournalPrefix + *call.commandId : QString();
    if (call.commandId) {
        if (const std::optional<db::WriteCommand> row = findWriteCommand(c, journalId)) {
            if (row->payloadHash != call.payloadHash)
                throw Failure(FailureCode::conflict, kCommandChangedMessage);
            const std::optional<Json> stored = jsontext::tryParse(row->resultId);
            if (stored && stored->is_object() && isMcpCachedWriteTargetLive(c, call.toolName, *stored, false))
                return replay(*stored);
        }
    }
    out.result =
        dispatchWriteTool(c, call.toolName, call.arguments, innerCommandId(call.toolName, call.commandId), nowMs);
    if (call.commandId)
        replaceWriteCommand(c, journalId, call.payloadHash, jsontext::dump(out.result), nowMs);
    return out;
}

} // namespace zm::mcp
