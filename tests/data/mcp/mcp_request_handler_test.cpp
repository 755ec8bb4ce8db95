/*
 * Drives the MCP HTTP handler through a real listening server and checks its raw answers. Each
 * scenario builds a Served for a Mode, which puts scripted config, lock and dispatch callbacks
 * behind the handler; a raw client then sends hand-built request bytes to the port the server
 * reports. The table test compares status, ordered headers, body and connection state for many
 * requests, and the second test checks which requests reach the counter and the dispatcher. The
 * callbacks write into the Served object, so it has to outlive the server it owns.
 */
#include "data/mcp/mcp_request_handler.h"

#include "core/failure.h"

#include "domain/mcp/mcp_json_rpc.h"
#include "data/mcp/mcp_http_test_client.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::mcp;
namespace {

const QString kToken = QStringLiteral("5f2b7d4c9a1e3f6b8c0d2e4f6a8b0c1d3e5f7a9b1c3d5e7f9a0b2c4d6e8f0a1b");

// Modes feed two independent switches, the config flags and the lock probe, which is why lanLocked
// is tested in both places. The last two make a callback throw instead of returning a value.
enum class Mode { loopback, loopbackOpen, lan, lanLocked, locked, lockProbeFails, noToken };

McpServerConfig configFor(Mode mode)
{
    // The modes locked and lockProbeFails get the same config as loopback, so a different answer
    // there comes from the lock probe alone. The port 39179 is config data; the test server
    // listens elsewhere.
    return McpServerConfig(kToken, true, 39179, mode == Mode::lan || mode == Mode::lanLocked,
                           mode != Mode::loopbackOpen);
}

// A server with the handler in the given mode over a dispatcher that answers
// every body with {"echo": body} or, for a body of notifications, nothing.
struct Served {
    explicit Served(Mode mode)
    {
        // The handler lambda below holds a shared reference, which keeps this object alive after
        // the constructor returns. The callbacks are coroutine lambdas whose captures live in the
        // closure and not in the coroutine frame, so the closures must outlast a task that is
        // still running.
        auto environment = std::make_shared<McpRequestEnvironment>();
        environment->config = [mode]() -> QCoro::Task<McpServerConfig> {
            // The exception is stored in the task and surfaces where the handler awaits it. The
            // "token unavailable" case expects the same 401 body as a wrong token, so the storage
            // message must not reach the client.
            if (mode == Mode::noToken)
                throw Failure(FailureCode::storageUnavailable, QStringLiteral("系统凭据存储不可用，无法安全保存密码"));
            co_return configFor(mode);
        };
        environment->isAppLocked = [mode]() -> QCoro::Task<bool> {
            // Thrown as a plain std::runtime_error and not as a Failure, so handling Failure alone
            // would not be enough. The expected answer is 423: a probe that cannot tell counts as
            // locked.
            if (mode == Mode::lockProbeFails)
                throw std::runtime_error("probe");
            co_return mode == Mode::locked || mode == Mode::lanLocked;
        };
        environment->dispatch = [this](QString body, McpPermissionTier) -> QCoro::Task<std::optional<Json>> {
            // Recorded before the branches, so notification and oversized bodies show up in the
            // list too.
            dispatched.append(body);
            // This is a plain substring test on the raw text and no JSON is parsed; a body with
            // this text anywhere in it gets no answer. The handler is then expected to send 202
            // with an empty body.
            if (body.contains(QLatin1String("notifications/")))
                co_return std::nullopt;
            // The text alone is kMcpMaxAnswerBytes long, so the JSON around it pushes the answer
            // over the limit. The request body "huge" carries no id, so the 7 in the expected
            // -32003 error has to come from this result.
            if (body.contains(QLatin1String("huge")))
                co_return buildJsonRpcResult(7, Json::object({{"text", std::string(kMcpMaxAnswerBytes, 'x')}}));
            // The body is stored as a JSON string, not as nested JSON, which is why the expected
            // echoes contain escaped quotes.
            co_return Json::object({{"echo", jsontext::toStd(body)}});
        };
        environment->countRequest = [this] { ++counted; };
        // Port 0 lets the system pick a free port, so clients must ask server->port(). The default
        // host header still says 39179, so requests are accepted although that differs from the
        // port they arrive on.
        server = McpHttpBinding().bind(QStringLiteral("127.0.0.1"), 0,
                                       [environment](McpHttpRequestContext request) {
                                           return handleMcpHttpRequest(std::move(request), environment);
                                       },
                                       {});
    }
    ~Served()
    {
        // Members are destroyed after this body has run. Closing, running the event loop briefly
        // and flushing deferred deletes here lets pending work finish while dispatched and counted
        // still exist for the callbacks that write to them.
        server->close();
        QTest::qWait(1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QStringList dispatched;
    int counted = 0;
    // Declared last and therefore destroyed first, before the members that the callbacks use.
    std::unique_ptr<BoundMcpHttpServer> server;
};

// One table row: the request bytes to send to a fresh server in the given mode, and the exact
// answer expected.
struct Case {
    const char* name;
    Mode mode;
    QByteArray request;
    int status;
    QList<std::pair<QByteArray, QByteArray>> headers; // before content-length / connection
    QByteArray body;
    // True if the connection must stay open after the answer. False also adds "connection: close"
    // to the expected headers. In the table it is true for the 2xx rows and false for the rest.
    bool kept;
};

// Builds the raw bytes of a request. Each line in extraHeaders must end with its own CRLF, because
// the blank line that ends the head follows directly. A POST gets a content-length even when
// empty; for other methods it is added only with a body.
QByteArray request(const QByteArray& method, const QByteArray& path, const QByteArray& extraHeaders = {},
                   const QByteArray& body = {}, const QByteArray& host = "127.0.0.1:39179")
{
    QByteArray out = method + ' ' + path + " HTTP/1.1\r\nhost: " + host + "\r\n" + extraHeaders;
    if (!body.isEmpty() || method == "POST")
        out += "content-length: " + QByteArray::number(body.size()) + "\r\n";
    return out + "\r\n" + body;
}

// Reads kToken during static initialisation, so it must stay below it: objects in one source file
// are initialised from top to bottom.
const QByteArray kAuth = "authorization: Bearer " + kToken.toUtf8() + "\r\n";
const QByteArray kJson = "content-type: application/json\r\n";
const QList<std::pair<QByteArray, QByteArray>> kJsonHeaders{{"content-type", "application/json; charset=utf-8"},
                                                            {"cache-control", "no-store"}};
// Appends at the end, and the comparison depends on order. The "health head" row spells out its
// list because there the extra header comes first.
QList<std::pair<QByteArray, QByteArray>> jsonWith(const QByteArray& name, const QByteArray& value)
{
    auto headers = kJsonHeaders;
    headers.append({name, value});
    return headers;
}
// Gives the exact bytes of an error with a null id, so key order matters. The message is inserted
// without escaping and must not contain quotes or backslashes.
QByteArray rpcError(int code, const char* message)
{
    return QByteArray(R"({"jsonrpc":"2.0","id":null,"error":{"code":)") + QByteArray::number(code) + R"(,"message":")"
        + message + R"("}})";
}

TEST(McpRequestHandlerTest, RoutingAndChecksTable)
{
    const QByteArray ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
    const QByteArray unauthorized = rpcError(-32001, "Unauthorized: valid Bearer token required");
    const QByteArray badHost = rpcError(-32600, "Forbidden: invalid or untrusted Host header");
    const QByteArray badOrigin = rpcError(-32600, "Forbidden: cross-origin or browser requests are not permitted");
    const QByteArray locked = rpcError(-32002, "应用安全锁已锁定，请先在Brisaleth内解锁后再访问 MCP 服务");
    const QList<std::pair<QByteArray, QByteArray>> preflight{{"allow", "POST, DELETE, OPTIONS"},
                                                             {"cache-control", "no-store"}};
    const std::vector<Case> cases{
        {"wrong token", Mode::loopback, request("POST", "/mcp", "authorization: Bearer nope\r\n" + kJson, ping), 401,
         jsonWith("www-authenticate", R"(Bearer realm="zorvelmoor-mcp")"), unauthorized, false},
        {"no token", Mode::loopback, request("POST", "/mcp", kJson, ping), 401,
         jsonWith("www-authenticate", R"(Bearer realm="zorvelmoor-mcp")"), unauthorized, false},
        {"x-mcp-token", Mode::loopback,
         request("POST", "/mcp", "x-mcp-token: " + kToken.toUtf8() + "\r\n" + kJson, ping), 200, kJsonHeaders,
         R"({"echo":"{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}"})", true},
        {"token unavailable", Mode::noToken, request("POST", "/mcp", kAuth + kJson, ping), 401,
         jsonWith("www-authenticate", R"(Bearer realm="zorvelmoor-mcp")"), unauthorized, false},
        {"lan health without token", Mode::lan, request("GET", "/health"), 401, jsonWith("www-authenticate", "Bearer"),
         R"({"error":"Unauthorized"})", false},
        {"lan health", Mode::lan, request("GET", "/health", kAuth), 200, kJsonHeaders, R"({"status":"ok"})", true},
        {"health", Mode::loopback, request("GET", "/health/"), 200, kJsonHeaders,
         R"({"status":"ok","service":"zorvelmoor-mcp","version":"1.2.2"})", true},
        {"health head",
         Mode::loopback,
         request("HEAD", "/health"),
         405,
         {{"allow", "GET"}, {"content-type", "application/json; charset=utf-8"}, {"cache-control", "no-store"}},
         R"({"error":"Method Not Allowed"})",
         false},
        {"evil host", Mode::loopback, request("GET", "/health", {}, {}, "evil.example.com"), 403, kJsonHeaders, badHost,
         false},
        {"ipv6 host", Mode::loopback, request("GET", "/health", {}, {}, "[::1]:39179"), 200, kJsonHeaders,
         R"({"status":"ok","service":"zorvelmoor-mcp","version":"1.2.2"})", true},
        {"mapped host", Mode::loopback, request("GET", "/health", {}, {}, "[::ffff:127.0.0.1]"), 200, kJsonHeaders,
         R"({"status":"ok","service":"zorvelmoor-mcp","version":"1.2.2"})", true},
        {"local name, loopback", Mode::loopback, request("GET", "/health", {}, {}, "my-pc.local"), 403, kJsonHeaders,
         badHost, false},
        {"local name, lan", Mode::lan, request("GET", "/health", kAuth, {}, "my-pc.local"), 200, kJsonHeaders,
         R"({"status":"ok"})", true},
        {"lan address, loopback", Mode::loopback, request("GET", "/health", {}, {}, "192.168.1.20:39179"), 403,
         kJsonHeaders, badHost, false},
        {"lan address, lan", Mode::lan, request("GET", "/health", kAuth, {}, "192.168.1.20:39179"), 200, kJsonHeaders,
         R"({"status":"ok"})", true},
        {"colons", Mode::lan, request("GET", "/health", kAuth, {}, "a:b:c"), 403, kJsonHeaders, badHost, false},
        {"user part", Mode::lan, request("GET", "/health", kAuth, {}, "u@localhost"), 403, kJsonHeaders, badHost,
         false},
        {"null origin", Mode::loopback, request("POST", "/mcp", "origin: null\r\n" + kAuth + kJson, ping), 403,
         kJsonHeaders, badOrigin, false},
        {"local origin", Mode::loopback,
         request("POST", "/mcp", "origin: http://localhost:5173\r\n" + kAuth + kJson, ping), 200, kJsonHeaders,
         R"({"echo":"{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}"})", true},
        {"any origin, auth off", Mode::loopbackOpen,
         request("POST", "/mcp", "origin: http://localhost:5173\r\n" + kJson, ping), 403, kJsonHeaders, badOrigin,
         false},
        {"locked", Mode::locked, request("POST", "/mcp", kAuth + kJson, ping), 423, kJsonHeaders, locked, false},
        {"locked health", Mode::locked, request("GET", "/health"), 423, kJsonHeaders, locked, false},
        {"locked elsewhere", Mode::locked, request("GET", "/nowhere"), 423, kJsonHeaders, locked, false},
        {"probe fails", Mode::lockProbeFails, request("GET", "/health"), 423, kJsonHeaders, locked, false},
        {"lan preflight, locked", Mode::lanLocked, request("OPTIONS", "/mcp"), 204, preflight, {}, true},
        {"lan health, locked", Mode::lanLocked, request("GET", "/health", kAuth), 423, kJsonHeaders, locked, false},
        {"loopback options", Mode::loopback, request("OPTIONS", "/mcp/"), 204, preflight, {}, true},
        {"get mcp", Mode::loopback, request("GET", "/mcp", kAuth), 405, jsonWith("allow", "POST, DELETE, OPTIONS"),
         rpcError(-32600, "Method Not Allowed: stateless Streamable HTTP endpoint accepts POST /mcp"), false},
        {"delete mcp", Mode::loopback, request("DELETE", "/mcp", kAuth), 200, kJsonHeaders, R"({"terminated":true})",
         true},
        {"put mcp", Mode::loopback, request("PUT", "/mcp", kAuth), 405, jsonWith("allow", "POST, DELETE, OPTIONS"),
         R"({"error":"Method Not Allowed"})", false},
        {"not found", Mode::loopback, request("GET", "/"), 404, kJsonHeaders, R"({"error":"Not Found"})", false},
        {"two content types", Mode::loopback,
         request("POST", "/mcp", kAuth + "content-type: application/json, text/plain\r\n", ping), 415, kJsonHeaders,
         rpcError(-32600, "Unsupported Media Type: Content-Type must be application/json"), false},
        {"no content type", Mode::loopback, request("POST", "/mcp", kAuth, ping), 415, kJsonHeaders,
         rpcError(-32600, "Unsupported Media Type: Content-Type must be application/json"), false},
        {"charset", Mode::loopback,
         request("POST", "/mcp", kAuth + "content-type: application/json; charset=utf-8\r\n", ping), 200, kJsonHeaders,
         R"({"echo":"{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}"})", true},
        {"protocol header", Mode::loopback,
         request("POST", "/mcp", kAuth + kJson + "mcp-protocol-version: 2025-11-25\r\n", ping), 400, kJsonHeaders,
         rpcError(-32600, "Unsupported MCP-Protocol-Version header"), false},
        {"bad utf-8", Mode::loopback, request("POST", "/mcp", kAuth + kJson, "\xFF\xFE"), 400, kJsonHeaders,
         rpcError(-32700, "Parse error: invalid UTF-8 payload"), false},
        {"notifications only",
         Mode::loopback,
         request("POST", "/mcp", kAuth + kJson, R"({"jsonrpc":"2.0","method":"notifications/initialized"})"),
         202,
         {{"cache-control", "no-store"}},
         {},
         true},
        {"too large", Mode::loopback, request("POST", "/mcp", kAuth + kJson, "huge"), 200, kJsonHeaders,
         R"({"jsonrpc":"2.0","id":7,"error":{"code":-32003,"message":"响应数据超出安全体积上限，请缩小筛选范围或调小分页条数"}})",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server per row keeps state and closed connections from leaking into the next one.
        Served served(c.mode);
        RawHttpClient client(QHostAddress::LocalHost, served.server->port());
        client.send(c.request);
        const auto answer = client.next();
        // A missing answer ends the whole test, so later rows do not run; the EXPECT checks below
        // let the loop go on.
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, c.status);
        auto expectedHeaders = c.headers;
        // Lists are compared in order, so these two must come last, content-length first. An empty
        // body still expects "content-length: 0".
        expectedHeaders.append(std::pair<QByteArray, QByteArray>("content-length", QByteArray::number(c.body.size())));
        if (!c.kept)
            expectedHeaders.append(std::pair<QByteArray, QByteArray>("connection", "close"));
        EXPECT_EQ(answer->headers, expectedHeaders);
        EXPECT_EQ(answer->body, c.body);
        // A kept connection is confirmed by waiting without seeing a close, so that wait is short;
        // an expected close gets more time.
        EXPECT_EQ(client.closedWithin(c.kept ? 50 : 1000), !c.kept);
    }
}

TEST(McpRequestHandlerTest, OnlyBodiesThatReachTheDispatcherAreCounted)
{
    Served served(Mode::loopback);
    RawHttpClient client(QHostAddress::LocalHost, served.server->port());
    client.send(request("POST", "/mcp", kAuth + kJson, "{}"));
    ASSERT_TRUE(client.next());
    RawHttpClient refused(QHostAddress::LocalHost, served.server->port());
    // Sent without a token, so it is refused before it reaches the dispatcher.
    refused.send(request("POST", "/mcp", kJson, "{}"));
    ASSERT_TRUE(refused.next());
    RawHttpClient big(QHostAddress::LocalHost, served.server->port());
    // Declares 1048577 bytes, one more than 1 MiB (1048576), and sends no body. The 413 must
    // therefore be decided from the header; a handler that waited for the body would not answer.
    big.send("POST /mcp HTTP/1.1\r\nhost: localhost\r\n" + kAuth + kJson + "content-length: 1048577\r\n\r\n");
    const auto tooLarge = big.next();
    ASSERT_TRUE(tooLarge);
    EXPECT_EQ(tooLarge->status, 413);
    EXPECT_EQ(tooLarge->body, rpcError(-32600, "Payload Too Large: maximum body size is 1 MiB"));
    // Checked after all three answers have arrived: of three requests, just the first may be
    // counted and dispatched.
    EXPECT_EQ(served.counted, 1);
    EXPECT_EQ(served.dispatched, QStringList{QStringLiteral("{}")});
}

} // namespace
} // namespace zm::test
