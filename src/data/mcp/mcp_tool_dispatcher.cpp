/*
 * Turns one request body into JSON-RPC answers. The text is checked and parsed, each message is
 * validated, and its method is routed to a fixed answer, a resource or a tool; errors thrown on
 * the way are turned into answers at the level that awaits them. Read tools run in a read unit,
 * writing tools in a write unit under the database's exclusive lock. The memory of anonymous
 * writes is the only state that changes between calls, and after construction it is touched only
 * while that lock is held.
 */
#include "data/mcp/mcp_tool_dispatcher.h"

#include "core/carried_error.h"
#include "data/db/awaited_error.h"
#include "core/app_version.h"
#include "core/failure.h"
#include "data/db/database.h"
#include "data/mcp/mcp_overview_tools.h"
#include "data/mcp/mcp_tool.h"
#include "data/mcp/mcp_write_path.h"
#include "core/json_text.h"

namespace zm::mcp {

namespace {

struct ResourceRow {
    const char* uri;
    const char* name;
    const char* description;
};

// A URI listed here also needs its own branch in handleResourcesRead, which compares the texts
// itself; otherwise a client is offered a resource that is then answered as unknown.
const ResourceRow kResources[] = {
    {"zorvelmoor://overview", "Brisaleth账本与净资产总览",
     "当前激活账本、全部账本列表、实时净资产/总资产/总负债与当期收支概览"},
    {"zorvelmoor://books", "账本列表", "全部账本及其月起始日配置与当前激活状态"},
    {"zorvelmoor://assets", "资产与负债账户列表", "当前账本可见活跃资金账户、信用账户与借入/借出账户实时余额"},
};

Json resourceList()
{
    Json resources = Json::array();
    for (const ResourceRow& row : kResources) {
        Json entry = Json::object();
        entry["uri"] = row.uri;
        entry["name"] = row.name;
        entry["description"] = row.description;
        entry["mimeType"] = "application/json";
        resources.push_back(entry);
    }
    return Json::object({{"resources", resources}});
}

Json initializeResult(const Json& params)
{
    // Stays empty when the client sends no version or one that is not text, and the negotiation
    // picks the answer in that case too.
    std::optional<QString> requested;
    const auto version = params.find("protocolVersion");
    if (version != params.end() && version->is_string())
        requested = jsontext::stringOf(*version);
    Json tools = Json::object();
    // Tells the client that no notice will follow when the tool list changes; the empty
    // "resources" object below announces resources without any optional feature.
    tools["listChanged"] = false;
    Json capabilities = Json::object();
    capabilities["tools"] = tools;
    capabilities["resources"] = Json::object();
    Json server = Json::object();
    server["name"] = kMcpServerName;
    server["version"] = jsontext::toStd(appVersion());
    Json result = Json::object();
    result["protocolVersion"] = jsontext::toStd(negotiateMcpProtocolVersion(requested));
    result["capabilities"] = capabilities;
    result["serverInfo"] = server;
    return result;
}

// A missing parameter and one of the wrong type both come back as empty text, so callers need a
// single emptiness test to refuse either.
Json paramText(const Json& params, const char* key)
{
    const auto it = params.find(key);
    return it != params.end() && it->is_string() ? *it : Json(std::string());
}

} // namespace

// `database` is already moved from when the memory is set up, so the generation is read through
// `m_database`. This relies on `m_database` being declared before `m_anonymousWrites`.
McpToolDispatcher::McpToolDispatcher(std::shared_ptr<db::AppDatabase> database, std::chrono::milliseconds writeWait)
    : m_database(std::move(database)), m_writeWait(writeWait),
      m_anonymousWrites(m_database->databaseReplaceGeneration())
{}

QCoro::Task<std::optional<Json>> McpToolDispatcher::dispatchRawJson(QString text, McpPermissionTier tier)
{
    // The depth is checked on the raw text, so a body nested too deeply is refused before any tree
    // is built from it.
    if (const std::optional<McpJsonFormatError> deep = validateMcpJsonNestingDepth(text))
        co_return buildJsonRpcError(rpc::parseError, nullptr, QStringLiteral("Parse error: ") + deep->message);
    Json value;
    try {
        value = jsontext::parseOrThrow(text.toStdString());
    } catch (const Json::exception& error) {
        value = Json();
        co_return buildJsonRpcError(rpc::parseError, nullptr,
                                    QStringLiteral("Parse error: ") + QString::fromUtf8(error.what()));
    }
    // A coroutine keeps its parameters until it ends; emptying the text here avoids holding the
    // whole body while the tools run.
    text = QString();
    if (!value.is_array())
        co_return co_await dispatchDecoded(std::move(value), tier);
    if (value.empty())
        co_return buildJsonRpcError(rpc::invalidRequest, nullptr, QStringLiteral("Invalid Request: empty batch"));
    if (value.size() > size_t(kMcpMaxBatchSize))
        co_return buildJsonRpcError(rpc::invalidRequest, nullptr,
                                    QStringLiteral("Invalid Request: batch size (%1) exceeds maximum of %2")
                                        .arg(value.size())
                                        .arg(kMcpMaxBatchSize));
    Json answers = Json::array();
    // Starts at 2 for the array's brackets, and each answer adds its bytes plus one for a comma.
    // Answers of 100 and 50 bytes count as 2 + 101 + 51 = 154, one more than the 153 really
    // needed, because the last has no comma.
    qsizetype size = 2;
    // Each element is awaited before the next starts, so writes in a batch take effect in the
    // order sent. Each one commits by itself and stays committed if the batch ends in the size
    // error below.
    for (Json& element : value) {
        std::optional<Json> one = co_await dispatchDecoded(std::move(element), tier);
        if (!one)
            continue;
        const std::optional<QByteArray> encoded = encodeMcpJsonUtf8Bounded(*one, kMcpMaxAnswerBytes);
        // An answer that could not be encoded within the limit counts as one byte more than the
        // limit, which makes the next test fail for certain.
        size += encoded ? encoded->size() + 1 : kMcpMaxAnswerBytes + 1;
        if (size > kMcpMaxAnswerBytes)
            co_return buildJsonRpcError(rpc::answerTooLarge, nullptr,
                                        QStringLiteral("批量响应数据超出安全体积上限，请减少单批请求数或调小分页条数"));
        answers.push_back(std::move(*one));
    }
    // A batch that produced no answers is met with silence, not with an empty array.
    if (answers.empty())
        co_return std::nullopt;
    co_return answers;
}

QCoro::Task<std::optional<Json>> McpToolDispatcher::dispatchDecoded(Json value, McpPermissionTier tier)
{
    JsonRpcValidationResult validated = validateJsonRpcObject(value);
    if (std::holds_alternative<JsonRpcIgnore>(validated))
        co_return std::nullopt;
    if (Json* error = std::get_if<Json>(&validated))
        co_return std::move(*error);
    ValidatedJsonRpcRequest request = std::get<ValidatedJsonRpcRequest>(std::move(validated));
    // Notifications end here without being routed, so a tools/call sent as one runs nothing.
    if (request.isNotification)
        co_return std::nullopt;
    // Copied first because `request` is moved into answer(), and the error answers below still
    // need the id.
    const Json id = request.id;
    std::optional<Json> answered;
    // Whatever answering threw is answered, never dropped: a Failure as the
    // request's invalid parameters, anything else as an internal error.
    const std::exception_ptr error = co_await db::awaitedErrorOf(answer(std::move(request), tier), answered);
    if (!error)
        co_return std::move(answered);
    // Only a Failure's message reaches the client; the text of other exceptions is replaced by a
    // fixed one.
    if (const std::optional<Failure> failure = errorAs<Failure>(error))
        co_return buildJsonRpcError(rpc::invalidParams, id, failure->message());
    co_return buildJsonRpcError(rpc::internalError, id, QStringLiteral("Internal server error"));
}

QCoro::Task<Json> McpToolDispatcher::answer(ValidatedJsonRpcRequest request, McpPermissionTier tier)
{
    // Refers into `request`, so it must not be read after the request is moved on; both branches
    // that move it return at once.
    const QString& method = request.method;
    if (method == QLatin1String("initialize"))
        co_return buildJsonRpcResult(request.id, initializeResult(request.params));
    // Messages flagged as notifications never get this far, so the two notification names are met
    // here only when sent as requests, and they get an empty result.
    if (method == QLatin1String("ping") || method == QLatin1String("notifications/initialized")
        || method == QLatin1String("notifications/cancelled"))
        co_return buildJsonRpcResult(request.id, Json::object());
    if (method == QLatin1String("tools/list")) {
        Json tools = Json::array();
        for (const McpToolSpec& spec : mcpToolsForPermissionTier(tier))
            tools.push_back(spec.toMcpJson());
        co_return buildJsonRpcResult(request.id, Json::object({{"tools", tools}}));
    }
    if (method == QLatin1String("tools/call"))
        co_return co_await handleToolsCall(std::move(request), tier);
    if (method == QLatin1String("resources/list"))
        co_return buildJsonRpcResult(request.id, resourceList());
    if (method == QLatin1String("resources/templates/list"))
        co_return buildJsonRpcResult(request.id, Json::object({{"resourceTemplates", Json::array()}}));
    if (method == QLatin1String("resources/read"))
        co_return co_await handleResourcesRead(std::move(request));
    co_return buildJsonRpcError(rpc::methodNotFound, request.id, QStringLiteral("Method not found: ") + method);
}

QCoro::Task<Json> McpToolDispatcher::handleToolsCall(ValidatedJsonRpcRequest request, McpPermissionTier tier)
{
    const QString name = jsontext::stringOf(paramText(request.params, "name")).trimmed();
    if (name.isEmpty())
        co_return buildJsonRpcError(rpc::invalidParams, request.id,
                                    QStringLiteral("Invalid params: tool name is required"));
    const auto argumentsIt = request.params.find("arguments");
    Json arguments = Json::object();
    // Missing and null arguments both mean an empty object; a list, text or number is refused.
    if (argumentsIt != request.params.end() && !argumentsIt->is_null()) {
        if (!argumentsIt->is_object())
            co_return buildJsonRpcError(rpc::invalidParams, request.id,
                                        QStringLiteral("Invalid params: arguments must be an object"));
        arguments = *argumentsIt;
    }
    const McpTool* tool = mcpToolNamed(name);
    if (!tool)
        co_return buildJsonRpcError(rpc::invalidParams, request.id, QStringLiteral("Unknown tool: ") + name);
    // Checked again at the call because a client can name a tool that its tools/list left out. The
    // refusal is an error result of the tool, while an unknown name is a protocol error.
    if (!mcpTierAllows(tier, tool->catalogue.tier))
        co_return buildJsonRpcResult(request.id,
                                     mcpToolErrorResult(mcpPermissionDeniedMessage(name, tool->catalogue.tier, tier)));
    std::optional<Json> output;
    // Whatever the tool threw becomes the tool's error result, never
    // dropped: a Failure with its message, anything else with a fixed text.
    const std::exception_ptr error =
        co_await db::awaitedErrorOf(tool->writes() ? executeMutatingTool(name, std::move(arguments))
                                                   : executeReadTool(*tool, std::move(arguments), tier),
                                    output);
    Json result;
    if (!error)
        result = mcpToolSuccessResult(std::move(*output));
    else if (const std::optional<Failure> failure = errorAs<Failure>(error))
        result = mcpToolErrorResult(failure->message());
    else
        result = mcpToolErrorResult(QStringLiteral("工具执行失败，请检查输入参数格式后重试。"));
    co_return buildJsonRpcResult(request.id, result);
}

// Nothing is caught here: a Failure from a read unit travels up to dispatchDecoded and becomes an
// invalid-parameters error, unlike a tool's Failure, which becomes a tool result.
QCoro::Task<Json> McpToolDispatcher::handleResourcesRead(ValidatedJsonRpcRequest request)
{
    const QString uri = jsontext::stringOf(paramText(request.params, "uri")).trimmed();
    if (uri.isEmpty())
        co_return buildJsonRpcError(rpc::invalidParams, request.id, QStringLiteral("Invalid params: uri is required"));
    Json payload;
    if (uri == QLatin1String("zorvelmoor://books"))
        payload = co_await m_database->read(readMcpBooksResource);
    else if (uri == QLatin1String("zorvelmoor://overview"))
        payload = co_await m_database->read(
            [now = m_database->clock()](db::Connection& c) { return mcpGetOverview(c, Json::object(), now); });
    else if (uri == QLatin1String("zorvelmoor://assets"))
        payload = co_await m_database->read(readMcpAssetsResource);
    else
        co_return buildJsonRpcError(rpc::invalidParams, request.id, QStringLiteral("Unknown resource URI: ") + uri);
    Json content = Json::object();
    content["uri"] = jsontext::toStd(uri);
    content["mimeType"] = "application/json";
    // The payload travels as text inside the answer, so {"a":1} arrives as a string that the
    // client has to parse once more.
    content["text"] = jsontext::toStd(jsontext::dump(payload));
    co_return buildJsonRpcResult(request.id, Json::object({{"contents", Json::array({content})}}));
}

QCoro::Task<Json> McpToolDispatcher::executeReadTool(const McpTool& tool, Json arguments, McpPermissionTier tier)
{
    // The clock is read before the unit is started, so the tool sees the time of the call. The
    // lambda owns the function pointer, arguments and context and needs nothing from `tool` later.
    const McpReadContext context{m_database->clock(), tier};
    auto unit = m_database->read([read = tool.read, arguments = std::move(arguments), context](db::Connection& c) {
        return read(c, arguments, context);
    });
    Json out = co_await std::move(unit);
    co_return out;
}

QCoro::Task<Json> McpToolDispatcher::executeMutatingTool(QString name, Json arguments)
{
    McpWriteCall call;
    // The contains() test matters: operator[] on a missing key would insert a null "command_id"
    // into the arguments that are hashed next.
    call.commandId = parseMcpOptionalCommandId(arguments.contains("command_id") ? arguments["command_id"] : Json());
    // Has to come before the two moves below, which empty the name and the arguments.
    call.payloadHash = mcpWritePayloadHash(name, arguments);
    call.toolName = std::move(name);
    call.arguments = std::move(arguments);
    // The captures live in the function object and not in the coroutine's frame, so the object
    // must outlive the task it returns; it is therefore handed over to the exclusive runner.
    std::function<QCoro::Task<Json>()> action = [this, call = std::move(call)]() -> QCoro::Task<Json> {
        // The generation is noted and old entries are pruned before the unit copies the memory, so
        // the lookup works on the state as of `now`.
        m_anonymousWrites.noteReplaceGeneration(m_database->databaseReplaceGeneration());
        const qint64 now = m_database->clock();
        m_anonymousWrites.prune(now);
        // The unit reads a copy: the memory changes only after the commit.
        auto unit = m_database->write([call, recent = m_anonymousWrites, now](db::Connection& c) {
            return runMcpWriteInTx(c, call, recent, now);
        });
        McpWriteOutcome outcome = co_await std::move(unit);
        // Reached only if the unit did not throw, so a failed write leaves the memory as it was.
        // Replays and calls with a command id do not touch it either.
        if (!outcome.replayed && !call.commandId) {
            if (isMcpCacheClearingWriteTool(call.toolName))
                m_anonymousWrites.clear();
            else
                m_anonymousWrites.store(outcome.cacheKey, m_database->clock(), outcome.result);
        }
        co_return std::move(outcome.result);
    };
    // The wait limit is passed along with the action, so the hash and the command id are ready
    // before the lock is requested, and the clock is read only once the action runs.
    auto exclusive = m_database->runBackupOrExternalWriteExclusive<Json>(std::move(action), m_writeWait);
    Json result = co_await std::move(exclusive);
    co_return result;
}

} // namespace zm::mcp
