// The agent endpoint's request handler: routes /mcp and /health and checks,
// in this order, the token (LAN mode), Host, Origin, the app lock, then per
// path the token (loopback mode), content type and protocol header, before
// it reads at most 1 MiB of body and hands the text to the dispatcher. Every
// refusal is an answer; an answer over 2 MiB is replaced by a -32003 error.
#pragma once

#include "core/json_text.h"
#include "data/mcp/mcp_http_binding.h"
#include "domain/mcp/mcp_config.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace zm::mcp {

// What the handler needs of the service, for the life of every request.
struct McpRequestEnvironment {
    // The configuration: the cached one, or a fresh read.
    std::function<QCoro::Task<McpServerConfig>()> config;
    // Whether the app lock is in force; an absent or failing probe counts as locked.
    std::function<QCoro::Task<bool>()> isAppLocked;
    // The dispatcher: a JSON-RPC answer (object or batch array) or none.
    std::function<QCoro::Task<std::optional<Json>>(QString body, McpPermissionTier tier)> dispatch;
    // Counts a request that reached the dispatcher.
    std::function<void()> countRequest;
};

QCoro::Task<McpHttpResponseData> handleMcpHttpRequest(McpHttpRequestContext request,
                                                      std::shared_ptr<const McpRequestEnvironment> environment);

} // namespace zm::mcp
