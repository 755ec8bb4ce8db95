// libFuzzer target over what the agent endpoint reads from a client: the
// raw bytes of one connection through the server's own HTTP/1.1 request
// reader (McpHttpRequestReader, paused and resumed as the server's
// connection does), once at a time and once in small pieces, which must
// give the same requests; then, for each of the first requests read to
// their end, the header checks (Host authority, Origin, token, content
// type, protocol version) in both access modes, the JSON-RPC dispatcher
// over the body (nesting scan, parse, validation, batches, methods, tool
// routing) and, when the body is a JSON object, that object as the
// arguments of one of the 20 tools (picked by the input's length), on a
// real database file with a small ledger. Every input must be answered or
// refused without an exception escaping, a crash, a reader that stops
// taking bytes without a pause or an error, or a sanitizer report.
#include "core/json_text.h"
#include "data/db/database.h"
#include "data/mcp/mcp_http_reader.h"
#include "data/mcp/mcp_tool_dispatcher.h"
#include "domain/mcp/mcp_json_rpc.h"
#include "domain/mcp/mcp_request_checks.h"
#include "domain/mcp/mcp_tool_catalogue.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// The body limit of the endpoint's handler.
constexpr qsizetype kBodyLimit = 1024 * 1024;
// How many requests of one input reach the checks and the dispatcher.
constexpr qsizetype kDispatchedRequests = 2;

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "mcp_endpoint_fuzz: %s\n", what);
    std::abort();
}

struct ReadRequest {
    zm::mcp::McpHttpRequestHead head;
    QByteArray body;
    bool tooLarge = false;
    bool complete = false;
    bool operator==(const ReadRequest&) const = default;
};

struct ReadConnection {
    QList<ReadRequest> requests;
    int errorStatus = 0;
    bool operator==(const ReadConnection&) const = default;
};

// What a connection's reader hands on, paused after each head and each
// request as the server's connection pauses it; `resume` stands for the
// handler asking for the body and for the answer being written.
class Collector : public zm::mcp::McpHttpRequestSink {
public:
    explicit Collector(zm::mcp::McpHttpRequestReader*& reader) : m_reader(reader) {}
    void requestHead(zm::mcp::McpHttpRequestHead head) override
    {
        read.requests.append({std::move(head)});
        m_reader->pause();
    }
    void requestBody(const char* at, size_t length) override
    {
        if (read.requests.isEmpty())
            fail("body before a head");
        ReadRequest& request = read.requests.last();
        if (request.body.size() + qsizetype(length) > kBodyLimit)
            request.tooLarge = true;
        else
            request.body.append(at, qsizetype(length));
    }
    void requestComplete() override
    {
        if (read.requests.isEmpty())
            fail("request end before a head");
        read.requests.last().complete = true;
        m_reader->pause();
    }
    ReadConnection read;

private:
    zm::mcp::McpHttpRequestReader*& m_reader;
};

// Reads `bytes` as one connection's stream, fed in pieces of `piece` bytes.
ReadConnection readConnection(const QByteArray& bytes, qsizetype piece)
{
    zm::mcp::McpHttpRequestReader* reader = nullptr;
    Collector collector(reader);
    zm::mcp::McpHttpRequestReader instance(collector);
    reader = &instance;
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype length = std::min(piece, bytes.size() - at);
        const size_t taken = instance.feed(bytes.constData() + at, size_t(length));
        at += qsizetype(taken);
        if (instance.errorStatus() != 0)
            break;
        if (instance.isPaused())
            instance.resume();
        else if (taken < size_t(length))
            fail("the reader took fewer bytes without a pause or an error"); // the server's pump would spin
    }
    collector.read.errorStatus = instance.errorStatus();
    return collector.read;
}

struct Harness {
    Harness()
    {
        static int argc = 1;
        static char name[] = "fuzz_mcp_endpoint";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
        database = zm::db::openDatabaseFile(dir.filePath(QStringLiteral("fuzz.sqlite")));
        dispatcher = std::make_unique<zm::mcp::McpToolDispatcher>(database);
        for (const char* arguments :
             {R"({"kind":"tag","name":"日常"})", R"({"kind":"category","name":"早餐","parent_category":"餐饮"})"})
            call("create_category_or_tag", zm::Json::parse(arguments));
        for (const char* arguments : {R"({"amount":"35.80","tags":"日常","remark":"午饭"})",
                                      R"({"amount":"12","type":"income"})", R"({"content":"便签"})"})
            call(zm::Json::parse(arguments).contains("content") ? "create_note" : "create_record",
                 zm::Json::parse(arguments));
    }
    void call(const QString& tool, zm::Json arguments)
    {
        zm::Json message = zm::Json::object();
        message["jsonrpc"] = "2.0";
        message["id"] = 1;
        message["method"] = "tools/call";
        message["params"] = zm::Json::object({{"name", tool.toStdString()}, {"arguments", std::move(arguments)}});
        QCoro::waitFor(dispatcher->dispatchDecoded(std::move(message), zm::mcp::McpPermissionTier::fullAccess));
    }
    std::unique_ptr<QCoreApplication> app;
    QTemporaryDir dir;
    std::shared_ptr<zm::db::AppDatabase> database;
    std::unique_ptr<zm::mcp::McpToolDispatcher> dispatcher;
};

Harness& harness()
{
    static Harness h;
    return h;
}

void checkHeaders(const zm::mcp::McpHeaders& headers)
{
    for (const zm::mcp::McpAccessMode mode : {zm::mcp::McpAccessMode{false, true}, zm::mcp::McpAccessMode{true, true},
                                              zm::mcp::McpAccessMode{false, false}}) {
        zm::mcp::verifyMcpHostHeader(headers, mode);
        zm::mcp::verifyMcpOriginHeader(headers, mode);
        zm::mcp::verifyMcpRequestAuth(headers, mode, QStringLiteral("0123456789abcdef0123456789abcdef"));
    }
    zm::mcp::verifyMcpJsonContentType(headers);
    zm::mcp::verifyMcpProtocolVersionHeader(headers);
}

void dispatchBody(const QByteArray& body, size_t inputSize)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(body);
    if (decoder.hasError())
        return;
    Harness& h = harness();
    QCoro::waitFor(h.dispatcher->dispatchRawJson(text, zm::mcp::McpPermissionTier::fullAccess));
    if (zm::mcp::validateMcpJsonNestingDepth(text))
        return;
    const std::optional<zm::Json> arguments = zm::jsontext::tryParse(text);
    if (!arguments || !arguments->is_object())
        return;
    static const QList<zm::mcp::McpToolSpec> tools =
        zm::mcp::mcpToolsForPermissionTier(zm::mcp::McpPermissionTier::fullAccess);
    h.call(tools[qsizetype(inputSize % size_t(tools.size()))].name, *arguments);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const ReadConnection whole = readConnection(bytes, qMax<qsizetype>(bytes.size(), 1));
    const ReadConnection pieces = readConnection(bytes, qsizetype(1 + size % 7));
    if (!(whole == pieces))
        fail("the requests read depend on how the bytes were split");
    qsizetype dispatched = 0;
    for (const ReadRequest& request : whole.requests) {
        if (!request.complete || request.tooLarge || dispatched++ == kDispatchedRequests)
            break;
        checkHeaders(request.head.headers);
        dispatchBody(request.body, size);
    }
    return 0;
}
