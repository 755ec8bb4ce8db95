/*
 * Answers one HTTP request to the MCP endpoint by passing it through a fixed row of gates, where
 * the first that fails decides the status. The entry point loads the config, checks token, Host,
 * Origin and app lock, and then routes by path and method; a POST to /mcp goes on to content
 * checks, body reading and dispatch. Nothing is kept between requests: config, lock and dispatcher
 * are reached through the shared environment. The order of the gates is part of the behaviour,
 * since it settles what a caller learns before passing the next one.
 */
#include "data/mcp/mcp_request_handler.h"

#include "core/carried_error.h"
#include "data/db/awaited_error.h"
#include "core/app_version.h"
#include "core/failure.h"

#include "domain/mcp/mcp_json_rpc.h"
#include "domain/mcp/mcp_request_checks.h"

#include <QStringDecoder>

namespace zm::mcp {

namespace {

using Headers = QList<std::pair<QByteArray, QByteArray>>;

const Headers& jsonHeaders()
{
    static const Headers headers{{"content-type", "application/json; charset=utf-8"}, {"cache-control", "no-store"}};
    return headers;
}

Headers jsonHeadersWith(const QByteArray& name, const QByteArray& value)
{
    // A copy is extended, because the list from jsonHeaders() is one static object shared by all
    // answers.
    Headers headers = jsonHeaders();
    headers.append({name, value});
    return headers;
}

QByteArray compact(const Json& value) { return jsontext::dump(value).toUtf8(); }

// The id is null because these errors arise before the JSON is parsed, so no request id is known
// yet.
QByteArray rpcError(int code, const QString& message) { return compact(buildJsonRpcError(code, nullptr, message)); }

McpHttpResponseData refusal(int status, Headers headers, QByteArray body)
{
    // The last field is true for answers built here and false for all others, including the
    // preflight and the JSON-RPC error for an oversized answer.
    return {status, std::move(headers), std::move(body), true};
}

McpHttpResponseData preflight()
{
    return {204, {{"allow", "POST, DELETE, OPTIONS"}, {"cache-control", "no-store"}}, {}, false};
}

// The shared pointer is taken by value so that the coroutine frame keeps the environment alive
// while the probe is suspended. Without a probe the app counts as unlocked.
QCoro::Task<bool> lockedOrUnknown(std::shared_ptr<const McpRequestEnvironment> environment)
{
    if (!environment->isAppLocked)
        co_return true;
    std::optional<bool> locked;
    // A lock that cannot be asked counts as locked, whatever the probe threw:
    // no data leaves while the answer is unknown.
    if (co_await db::awaitedErrorOf(environment->isAppLocked(), locked))
        co_return true;
    co_return *locked;
}

// The strict UTF-8 text of `bytes`; none for a malformed sequence.
std::optional<QString> strictUtf8(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end of the input an error instead of holding it
    // back for a further call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding runs on the conversion to QString, so hasError() means something only after this
    // line.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Header checks come before the body is read, so a wrong content type or protocol version costs no
// body transfer.
QCoro::Task<McpHttpResponseData> handlePost(McpHttpRequestContext request, McpServerConfig config,
                                            std::shared_ptr<const McpRequestEnvironment> environment)
{
    if (!verifyMcpJsonContentType(request.headers()))
        co_return refusal(415, jsonHeaders(),
                          rpcError(rpc::invalidRequest,
                                   QStringLiteral("Unsupported Media Type: Content-Type must be application/json")));
    if (!verifyMcpProtocolVersionHeader(request.headers()))
        co_return refusal(400, jsonHeaders(),
                          rpcError(rpc::invalidRequest, QStringLiteral("Unsupported MCP-Protocol-Version header")));
    QByteArray body;
    try {
        body = co_await request.readBody(kMcpMaxBodyBytes);
    } catch (const McpPayloadTooLargeException&) {
        body.clear();
        co_return refusal(
            413, jsonHeaders(),
            rpcError(rpc::invalidRequest, QStringLiteral("Payload Too Large: maximum body size is 1 MiB")));
    }
    const std::optional<QString> text = strictUtf8(body);
    // Drops the raw bytes once decoded, so that they are not held beside the text during dispatch.
    body = QByteArray();
    if (!text)
        co_return refusal(400, jsonHeaders(),
                          rpcError(rpc::parseError, QStringLiteral("Parse error: invalid UTF-8 payload")));
    // Counts only requests that reach dispatch; those turned away above with 415, 400 or 413 are
    // not included.
    if (environment->countRequest)
        environment->countRequest();
    const std::optional<Json> answer = co_await environment->dispatch(*text, config.permissionTier());
    // No answer means nothing to send back, as for a JSON-RPC notification: 202 with an empty
    // body.
    if (!answer)
        co_return McpHttpResponseData{202, {{"cache-control", "no-store"}}, {}, false};
    if (std::optional<QByteArray> bytes = encodeMcpJsonUtf8Bounded(*answer))
        co_return McpHttpResponseData{200, jsonHeaders(), std::move(*bytes), false};
    // Keeps the id so the client can match the error to its call; an answer that is not an object,
    // such as a batch array, gets null.
    const Json id = answer->is_object() && answer->contains("id") ? (*answer)["id"] : Json(nullptr);
    co_return McpHttpResponseData{
        200, jsonHeaders(),
        compact(buildJsonRpcError(rpc::answerTooLarge, id,
                                  QStringLiteral("响应数据超出安全体积上限，请缩小筛选范围或调小分页条数"))),
        false};
}

} // namespace

QCoro::Task<McpHttpResponseData> handleMcpHttpRequest(McpHttpRequestContext request,
                                                      std::shared_ptr<const McpRequestEnvironment> environment)
{
    std::optional<McpServerConfig> loaded;
    try {
        loaded = co_await environment->config();
    } catch (const Failure& failure) {
        // A token the credential store cannot keep is no token: nobody passes.
        if (failure.code() != FailureCode::storageUnavailable)
            throw;
    }
    if (!loaded)
        co_return refusal(401, jsonHeadersWith("www-authenticate", R"(Bearer realm="zorvelmoor-mcp")"),
                          rpcError(rpc::unauthorized, QStringLiteral("Unauthorized: valid Bearer token required")));
    const McpServerConfig config = *loaded;
    const McpAccessMode mode{config.bindLan(), config.requireAuth()};
    const McpHeaders& headers = request.headers();
    QString path = request.path();
    // Drops a single slash: "/mcp/" becomes "/mcp", "/" stays, and "/mcp//" becomes "/mcp/", which
    // matches no route.
    if (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    const QString& method = request.method();
    const bool isMcp = path == QLatin1String("/mcp");
    // Browsers send preflights without credentials, so this one case skips the token check, yet it
    // must still pass Host and Origin.
    const bool lanPreflight = config.bindLan() && isMcp && method == QLatin1String("OPTIONS");

    // With bindLan the token check precedes routing, so it covers /health and unknown paths too.
    // Without it, the check waits until the /mcp branch further down.
    if (config.bindLan() && !lanPreflight && !verifyMcpRequestAuth(headers, mode, config.authToken()))
        co_return refusal(401, jsonHeadersWith("www-authenticate", "Bearer"), R"({"error":"Unauthorized"})");
    if (!verifyMcpHostHeader(headers, mode))
        co_return refusal(403, jsonHeaders(),
                          rpcError(rpc::invalidRequest, QStringLiteral("Forbidden: invalid or untrusted Host header")));
    if (!verifyMcpOriginHeader(headers, mode))
        co_return refusal(403, jsonHeaders(),
                          rpcError(rpc::invalidRequest,
                                   QStringLiteral("Forbidden: cross-origin or browser requests are not permitted")));
    if (lanPreflight)
        co_return preflight();
    // Stands before routing, so a locked app answers 423 even on /health.
    if (co_await lockedOrUnknown(environment))
        co_return refusal(
            423, jsonHeaders(),
            rpcError(rpc::appLocked, QStringLiteral("应用安全锁已锁定，请先在Brisaleth内解锁后再访问 MCP 服务")));

    if (path == QLatin1String("/health")) {
        if (method != QLatin1String("GET"))
            co_return refusal(
                405,
                {{"allow", "GET"}, {"content-type", "application/json; charset=utf-8"}, {"cache-control", "no-store"}},
                R"({"error":"Method Not Allowed"})");
        // With bindLan the answer leaves out the server name and version.
        if (config.bindLan())
            co_return McpHttpResponseData{200, jsonHeaders(), R"({"status":"ok"})", false};
        co_return McpHttpResponseData{200, jsonHeaders(),
                                      QByteArray(R"({"status":"ok","service":")") + kMcpServerName + R"(","version":")"
                                          + appVersion().toUtf8() + R"("})",
                                      false};
    }
    if (!isMcp)
        co_return refusal(404, jsonHeaders(), R"({"error":"Not Found"})");
    // Reached only without bindLan, as the LAN preflight was answered before the lock check.
    if (method == QLatin1String("OPTIONS"))
        co_return preflight();
    if (!config.bindLan() && !verifyMcpRequestAuth(headers, mode, config.authToken()))
        co_return refusal(401, jsonHeadersWith("www-authenticate", R"(Bearer realm="zorvelmoor-mcp")"),
                          rpcError(rpc::unauthorized, QStringLiteral("Unauthorized: valid Bearer token required")));
    if (method == QLatin1String("GET"))
        co_return refusal(
            405, jsonHeadersWith("allow", "POST, DELETE, OPTIONS"),
            rpcError(rpc::invalidRequest,
                     QStringLiteral("Method Not Allowed: stateless Streamable HTTP endpoint accepts POST /mcp")));
    // There is no session to end, so DELETE just confirms.
    if (method == QLatin1String("DELETE"))
        co_return McpHttpResponseData{200, jsonHeaders(), R"({"terminated":true})", false};
    // The request is moved away here; `headers` and `method` may refer into it and must not be
    // read afterwards.
    if (method == QLatin1String("POST"))
        co_return co_await handlePost(std::move(request), config, environment);
    co_return refusal(405, jsonHeadersWith("allow", "POST, DELETE, OPTIONS"), R"({"error":"Method Not Allowed"})");
}

} // namespace zm::mcp
