/*
 * Runs one writing tool call or answers it from an earlier result. Control tries the cache of
 * anonymous calls first, then the journal row of an identified call, and dispatches the tool only
 * when neither gives a live result. Both replay routes go through the liveness check and then the
 * mask. The cache is only read here; the outcome carries the key it was searched with.
 */
#include "data/mcp/mcp_write_path.h"

#include "core/failure.h"
#include "core/sha256.h"
#include "data/command/command_journal.h"
#include "data/command/write_command.h"
#include "data/ledger/ledger_queries.h"
#include "data/mcp/mcp_privacy.h"
#include "data/mcp/mcp_tool.h"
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
    // The result is 55 characters however long the caller's id is: "mcp-in:" and 48 of the 64 hex
    // digits.
    const QByteArray digest = crypto::sha256((toolName + u':' + *commandId + u':' + freshUuid()).toUtf8()).toHex();
    return QStringLiteral("mcp-in:") + QString::fromLatin1(digest.left(48));
}

// The writing tools of this endpoint.
Json dispatchWriteTool(db::Connection& c, const QString& toolName, const Json& arguments, const QString& innerId,
                       qint64 nowMs)
{
    if (const McpTool* tool = findMcpWriteTool(toolName))
        return tool->run(c, arguments, innerId, nowMs);
    throwValidation(QStringLiteral("未知写入工具：") + toolName);
}

} // namespace

QString mcpWritePayloadHash(const QString& toolName, const Json& arguments)
{
    // Works on a copy, so the call keeps its "command_id". Without that key, two calls that differ
    // only in their id hash alike. Arguments that are no object hash like an empty one.
    Json rest = arguments.is_object() ? arguments : Json::object();
    rest.erase("command_id");
    return commandPayloadHash(Json::array({"mcp-write-v1", jsontext::toStd(toolName), canonicalizeMcpJsonValue(rest)}));
}

bool isMcpCachedWriteTargetLive(db::Connection& c, const QString& toolName, const Json& stored, bool anonymous)
{
    const McpTool* tool = findMcpWriteTool(toolName);
    // A tool without a liveness check, or a name no tool has, counts as live.
    return !tool || !tool->live || tool->live(c, stored, anonymous);
}

Json applyMcpPrivacyToCachedWriteResult(db::Connection& c, const QString& toolName, const Json& stored)
{
    const McpPrivacySettings privacy = loadMcpPrivacySettings(c);
    const McpTool* tool = findMcpWriteTool(toolName);
    // The tool's own mask takes the place of the general one; the two are not combined.
    return tool && tool->mask ? tool->mask(c, stored, privacy) : mcpMaskHiddenAssetOfResult(c, stored);
}

McpWriteOutcome runMcpWriteInTx(db::Connection& c, const McpWriteCall& call, const McpAnonymousWriteCache& recent,
                                qint64 nowMs)
{
    McpWriteOutcome out;
    // With the book id in the key, an equal call made after the current book changes finds no
    // entry of the former book.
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
            // Compared before the stored result is read, so an id reused with other content is
            // refused even when the earlier target is gone.
            if (row->payloadHash != call.payloadHash)
                throw Failure(FailureCode::conflict, kCommandChangedMessage);
            // A stored text that is no JSON object, or whose target is gone, falls through and the
            // tool runs again.
            const std::optional<Json> stored = jsontext::tryParse(row->resultId);
            if (stored && stored->is_object() && isMcpCachedWriteTargetLive(c, call.toolName, *stored, false))
                return replay(*stored);
        }
    }
    out.result =
        dispatchWriteTool(c, call.toolName, call.arguments, innerCommandId(call.toolName, call.commandId), nowMs);
    // Reached only after the tool has returned, so a throwing tool writes no row here. It replaces
    // because a stale row under the same id may have been passed over above.
    if (call.commandId)
        replaceWriteCommand(c, journalId, call.payloadHash, jsontext::dump(out.result), nowMs);
    return out;
}

} // namespace zm::mcp
