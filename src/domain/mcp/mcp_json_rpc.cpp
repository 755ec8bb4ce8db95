/*
 * Checks and shapes JSON-RPC messages without keeping state between calls. The nesting scan works
 * on raw text, while validateJsonRpcObject takes a parsed value and returns a request, a finished
 * error object or the order to stay silent. Tool answers are wrapped by toolResult, and
 * encodeMcpJsonUtf8Bounded turns a value into bytes, giving up once the limit is passed. The scan
 * and canonicalizeMcpJsonValue share kMcpMaxJsonDepth, so both accept 64 nested containers and
 * refuse the 65th.
 */
#include "domain/mcp/mcp_json_rpc.h"

#include "core/failure.h"

#include <cmath>
#include <vector>

namespace zm::mcp {

std::optional<McpJsonFormatError> validateMcpJsonNestingDepth(QStringView text)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == u'\\')
                escaped = true;
            else if (c == u'"')
                inString = false;
            continue;
        }
        if (c == u'"') {
            inString = true;
        } else if (c == u'[' || c == u'{') {
            if (++depth > kMcpMaxJsonDepth)
                return McpJsonFormatError{QStringLiteral("JSON nesting depth exceeds maximum of 64"), i};
        } else if ((c == u']' || c == u'}') && depth > 0) {
            // Bracket kinds are not matched, and a surplus closing bracket is ignored so that
            // depth never goes negative; this scan does not judge the syntax.
            --depth;
        }
    }
    return std::nullopt;
}

Json buildJsonRpcResult(const Json& id, const Json& result)
{
    Json json = Json::object();
    json["jsonrpc"] = "2.0";
    json["id"] = id;
    json["result"] = result;
    return json;
}

Json buildJsonRpcError(int code, const Json& id, const QString& message)
{
    Json error = Json::object();
    error["code"] = code;
    error["message"] = jsontext::toStd(message);
    Json json = Json::object();
    json["jsonrpc"] = "2.0";
    json["id"] = id;
    json["error"] = error;
    return json;
}

JsonRpcValidationResult validateJsonRpcObject(const Json& value)
{
    if (!value.is_object())
        return buildJsonRpcError(rpc::invalidRequest, nullptr, QStringLiteral("Invalid Request: expected JSON object"));
    const auto idIt = value.find("id");
    const bool hasId = idIt != value.end();
    Json id = nullptr;
    if (hasId) {
        const Json& raw = *idIt;
        const bool finiteNumber = raw.is_number() && (!raw.is_number_float() || std::isfinite(raw.get<double>()));
        if (!raw.is_null() && !raw.is_string() && !finiteNumber)
            return buildJsonRpcError(rpc::invalidRequest, nullptr,
                                     QStringLiteral("Invalid Request: id must be string, number, or null"));
        // Kept before the remaining checks so that their errors carry the caller's id. An explicit
        // null id still counts as a request, because only a missing member makes a notification.
        id = raw;
    }
    const auto version = value.find("jsonrpc");
    if (version == value.end() || !version->is_string() || version->get<std::string>() != "2.0")
        return buildJsonRpcError(rpc::invalidRequest, id, QStringLiteral("Invalid Request: jsonrpc must be \"2.0\""));
    const auto method = value.find("method");
    const QString methodText =
        method != value.end() && method->is_string() ? jsontext::stringOf(*method).trimmed() : QString();
    if (methodText.isEmpty())
        return buildJsonRpcError(rpc::invalidRequest, id,
                                 QStringLiteral("Invalid Request: method must be a non-empty string"));
    const auto params = value.find("params");
    const bool hasParams = params != value.end() && !params->is_null();
    if (hasParams && !params->is_object()) {
        // With params [1], a message with id 7 gets invalidParams and one without an id gets no
        // answer. The checks above do answer without an id, using null.
        if (!hasId)
            return JsonRpcIgnore{};
        if (params->is_array())
            return buildJsonRpcError(rpc::invalidParams, id,
                                     QStringLiteral("Invalid params: MCP methods require named object params"));
        return buildJsonRpcError(rpc::invalidRequest, id, QStringLiteral("Invalid Request: params must be an object"));
    }
    ValidatedJsonRpcRequest request;
    request.id = id;
    request.isNotification = !hasId;
    request.method = methodText;
    if (hasParams)
        request.params = *params;
    return request;
}

QString negotiateMcpProtocolVersion(const std::optional<QString>& requested)
{
    if (requested) {
        const QString trimmed = requested->trimmed();
        if (kMcpSupportedProtocolVersions.contains(trimmed))
            return trimmed;
    }
    return kMcpFallbackProtocolVersion;
}

namespace {

// Scalars return before the depth test, so a number inside the 64th container passes while another
// container there throws. Arrays keep their element order; only object keys are sorted.
Json canonicalAt(const Json& value, int depth)
{
    if (!value.is_object() && !value.is_array())
        return value;
    if (depth >= kMcpMaxJsonDepth)
        throwValidation(QStringLiteral("JSON 参数嵌套层级超过上限（最多 64 层）"));
    if (value.is_array()) {
        Json out = Json::array();
        for (const Json& element : value)
            out.push_back(canonicalAt(element, depth + 1));
        return out;
    }
    std::vector<std::pair<QString, const Json*>> members;
    members.reserve(value.size());
    for (auto it = value.begin(); it != value.end(); ++it)
        members.emplace_back(jsontext::fromStd(it.key()), &it.value());
    // QString compares UTF-16 units, which can differ from the order of the UTF-8 bytes: U+1F600
    // starts with the unit D83D and so sorts before U+FF5E.
    std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Json out = Json::object();
    for (const auto& [key, member] : members)
        out[jsontext::toStd(key)] = canonicalAt(*member, depth + 1);
    return out;
}

Json toolResult(bool isError, const QString& text)
{
    Json item = Json::object();
    item["type"] = "text";
    item["text"] = jsontext::toStd(text);
    Json json = Json::object();
    json["isError"] = isError;
    json["content"] = Json::array({item});
    return json;
}

// Thrown by BoundedSink to stop the encoder midway, and caught in encodeMcpJsonUtf8Bounded.
struct AnswerTooLarge {};

// Collects the encoder's bytes up to the limit.
class BoundedSink : public nlohmann::detail::output_adapter_protocol<char> {
public:
    BoundedSink(QByteArray& out, qsizetype limit) : m_out(out), m_limit(limit) {}
    void write_character(char c) override { write_characters(&c, 1); }
    void write_characters(const char* s, std::size_t length) override
    {
        if (length == 0)
            return;
        // Tested before appending, so m_out never exceeds the limit: with 8 bytes held and a limit
        // of 10, 2 more pass and 3 throw.
        if (m_out.size() + qsizetype(length) > m_limit)
            throw AnswerTooLarge{};
        m_out.append(s, qsizetype(length));
    }

private:
    QByteArray& m_out;
    qsizetype m_limit;
};

} // namespace

Json canonicalizeMcpJsonValue(const Json& value) { return canonicalAt(value, 0); }

std::optional<QByteArray> encodeMcpJsonUtf8Bounded(const Json& value, qsizetype limit)
{
    QByteArray out;
    try {
        // The serializer is used directly because it accepts a custom sink. It belongs to the
        // library's internal detail namespace, so check this call when upgrading the library.
        nlohmann::detail::serializer<Json> encoder(std::make_shared<BoundedSink>(out, limit), ' ',
                                                   nlohmann::detail::error_handler_t::replace);
        encoder.dump(value, false, false, 0);
    } catch (const AnswerTooLarge&) {
        return std::nullopt;
    }
    return out;
}

// The payload travels as a string inside the result, so its quotes are escaped again when the
// whole answer is encoded.
Json mcpToolSuccessResult(const Json& payload) { return toolResult(false, jsontext::dump(payload)); }

Json mcpToolErrorResult(const QString& message) { return toolResult(true, message); }

} // namespace zm::mcp
