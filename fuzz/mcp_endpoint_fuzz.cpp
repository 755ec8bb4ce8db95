// libFuzzer target over what the agent endpoint reads from a client: the
// header checks (Host authority, Origin, token, content type, protocol
// version) in both access modes, the JSON-RPC dispatcher over the body
// (nesting scan, parse, validation, batches, methods, tool routing) and,
// when the body is a JSON object, that object as the arguments of one of
// the 20 tools (picked by the input's length), on a real database file
// with a small ledger. Every input must be answered or refused without an
// exception escaping, a crash or a sanitizer report.
#include "core/json_text.h"
#include "data/db/database.h"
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

namespace {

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype split = bytes.indexOf("\n\n");
    const QByteArray head = split < 0 ? QByteArray() : bytes.left(split);
    const QByteArray body = split < 0 ? bytes : bytes.mid(split + 2);

    zm::mcp::McpHeaders headers;
    for (const QByteArray& line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            headers.insert(QString::fromLatin1(line.left(colon)).toLower(), QString::fromUtf8(line.mid(colon + 1)));
    }
    for (const zm::mcp::McpAccessMode mode : {zm::mcp::McpAccessMode{false, true}, zm::mcp::McpAccessMode{true, true},
                                              zm::mcp::McpAccessMode{false, false}}) {
        zm::mcp::verifyMcpHostHeader(headers, mode);
        zm::mcp::verifyMcpOriginHeader(headers, mode);
        zm::mcp::verifyMcpRequestAuth(headers, mode, QStringLiteral("0123456789abcdef0123456789abcdef"));
    }
    zm::mcp::verifyMcpJsonContentType(headers);
    zm::mcp::verifyMcpProtocolVersionHeader(headers);

    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(body);
    if (decoder.hasError())
        return 0;
    Harness& h = harness();
    QCoro::waitFor(h.dispatcher->dispatchRawJson(text, zm::mcp::McpPermissionTier::fullAccess));
    if (zm::mcp::validateMcpJsonNestingDepth(text))
        return 0;
    const std::optional<zm::Json> arguments = zm::jsontext::tryParse(text);
    if (!arguments || !arguments->is_object())
        return 0;
    static const QList<zm::mcp::McpToolSpec> tools =
        zm::mcp::mcpToolsForPermissionTier(zm::mcp::McpPermissionTier::fullAccess);
    h.call(tools[qsizetype(size % size_t(tools.size()))].name, *arguments);
    return 0;
}
