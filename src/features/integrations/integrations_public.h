// The local agent server of the application: one McpServerService over the
// database, the credential store of backupCredentialStoreProvider (the token
// lives there) and the app lock's check of appLockCheckProvider (a check
// that throws counts as locked). The root syncs it with the stored document
// at start-up, on resume and after a database replacement, and stops it when
// it goes.
#pragma once

#include "data/mcp/mcp_server_service.h"
#include "features/framework/provider_container.h"

#include <QPointer>

#include <memory>

namespace zm {

using McpServerServicePtr = std::shared_ptr<mcp::McpServerService>;

extern const fw::Provider<McpServerServicePtr> mcpServerServiceProvider;
// The server's status now and after every change (loading until the server
// is built).
extern const fw::Provider<mcp::McpRuntimeStatus> mcpRuntimeStatusProvider;
// The stored document (read, and repaired when needed, by getConfig) and
// every document the server takes afterwards; fails as getConfig does.
extern const fw::Provider<mcp::McpServerConfig> mcpServerConfigProvider;

// Brings the server of `container` in line with the stored document; every
// error is dropped (a bind problem is in the server's status).
QCoro::Task<> syncMcpServerWithStoredConfig(QPointer<fw::ProviderContainer> container);
// After a replacement of the database (features/framework/after_replace.h): the server follows the new file's
// document, when one was built (this never builds it); every error is dropped.
QCoro::Task<> resyncMcpServerAfterReplace(QPointer<fw::ProviderContainer> container);
// Stops the server of `container` when one was built; errors are dropped.
QCoro::Task<> stopMcpServer(QPointer<fw::ProviderContainer> container);

} // namespace zm
