// The JSON-RPC 2.0 shapes the agent endpoint speaks: the protocol versions
// and the server's identity, the nesting scan that runs before any parse,
// the validation of one message, the result and error objects, and the
// canonical form of tool arguments that write hashes are taken over. Pure.
#pragma once

#include "core/json_text.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <variant>

namespace zm::mcp {

inline const QStringList kMcpSupportedProtocolVersions{QStringLiteral("2025-06-18"), QStringLiteral("2025-03-26"),
                                                       QStringLiteral("2024-11-05")};
inline const QString kMcpFallbackProtocolVersion = QStringLiteral("2025-03-26");
inline constexpr const char* kMcpServerName = "zorvelmoor-mcp";
inline constexpr int kMcpMaxJsonDepth = 64;
inline constexpr int kMcpMaxBatchSize = 20;
inline constexpr qsizetype kMcpMaxBodyBytes = 1048576;
inline constexpr qsizetype kMcpMaxAnswerBytes = 2097152;

// The server's error codes.
namespace rpc {
inline constexpr int parseError = -32700;
inline constexpr int invalidRequest = -32600;
inline constexpr int methodNotFound = -32601;
inline constexpr int invalidParams = -32602;
inline constexpr int internalError = -32603;
inline constexpr int unauthorized = -32001;
inline constexpr int appLocked = -32002;
inline constexpr int answerTooLarge = -32003;
} // namespace rpc

// Where a text's nesting first passes 64 levels.
struct McpJsonFormatError {
    QString message;
    qsizetype offset = 0;
};
// One pass over the UTF-16 units of `text`: brackets and braces outside
// strings count (escapes inside strings respected); the error "JSON nesting
// depth exceeds maximum of 64" at the bracket that opens level 65, none when
// the text stays within 64 levels.
std::optional<McpJsonFormatError> validateMcpJsonNestingDepth(QStringView text);

// {"jsonrpc":"2.0","id":id,"result":result}
Json buildJsonRpcResult(const Json& id, const Json& result);
// {"jsonrpc":"2.0","id":id,"error":{"code":code,"message":message}}
Json buildJsonRpcError(int code, const Json& id, const QString& message);

// One accepted message.
struct ValidatedJsonRpcRequest {
    Json id; // null when absent
    bool isNotification = false; // no "id" member at all
    QString method; // trimmed
    Json params = Json::object(); // an object; empty for absent or null params
};
// Drop the message without an answer.
struct JsonRpcIgnore {};
using JsonRpcValidationResult = std::variant<ValidatedJsonRpcRequest, Json, JsonRpcIgnore>;
// The request, the error object to answer with, or ignore; the first failing
// rule wins (object, id kind, jsonrpc, method, params).
JsonRpcValidationResult validateJsonRpcObject(const Json& value);

// The trimmed request when it is a supported version, else the fallback.
QString negotiateMcpProtocolVersion(const std::optional<QString>& requested);

// The arguments with every object's keys in ascending UTF-16 order, at any
// depth; throws validation "JSON 参数嵌套层级超过上限（最多 64 层）" for an
// object or array at depth 64 or deeper (the top value is depth 0).
Json canonicalizeMcpJsonValue(const Json& value);

// The compact UTF-8 JSON text of `value` (invalid UTF-8 in strings replaced),
// or none as soon as it passes `limit` bytes: the text is never held whole
// beyond the limit. Exactly `limit` bytes pass.
std::optional<QByteArray> encodeMcpJsonUtf8Bounded(const Json& value, qsizetype limit = kMcpMaxAnswerBytes);

// {"isError":false,"content":[{"type":"text","text":compact payload}]}
Json mcpToolSuccessResult(const Json& payload);
// {"isError":true,"content":[{"type":"text","text":message}]}
Json mcpToolErrorResult(const QString& message);

} // namespace zm::mcp
