/*
 * Builds the MCP server service as a provider over the database, the backup credential store and
 * the app lock check, and offers three calls that act on it through a container. The sync call may
 * create the service, but only where the database provider already exists; the resync and stop
 * calls act only on a service that exists already.
 */
#include "features/framework/mcp_server.h"

#include "features/framework/app_providers.h"
#include "features/framework/backup_sync.h"

namespace zm {

namespace {

QCoro::Task<McpServerServicePtr> makeMcpServerService(fw::Ref ref)
{
    DatabasePtr database = co_await ref.watch(databaseProvider);
    std::shared_ptr<sync::CredentialStore> credentials = co_await ref.watch(backupCredentialStoreProvider);
    automation::WidgetSnapshotService::LockCheck locked = co_await ref.watch(appLockCheckProvider);
    // The lock is asked anew at each call of this wrapper, so the service follows its present
    // state.
    mcp::McpAppLockCheck check = [locked]() -> QCoro::Task<bool> {
        if (!locked)
            co_return false; // the shell has no app lock to ask
        co_return co_await locked();
    };
    co_return std::make_shared<mcp::McpServerService>(std::move(database), std::move(credentials), std::move(check));
}

} // namespace

const fw::Provider<McpServerServicePtr> mcpServerServiceProvider =
    fw::futureProvider<McpServerServicePtr>(QStringLiteral("mcpServerService"), &makeMcpServerService);

QCoro::Task<> syncMcpServerWithStoredConfig(QPointer<fw::ProviderContainer> container)
{
    if (!container || !container->exists(databaseProvider.id()))
        co_return;
    try {
        McpServerServicePtr service = co_await container->read(mcpServerServiceProvider);
        if (service)
            co_await service->syncWithStoredConfig();
    } catch (...) {}
}

QCoro::Task<> resyncMcpServerAfterReplace(QPointer<fw::ProviderContainer> container)
{
    // Without this test the sync below would create a service that nobody had asked for yet.
    if (!container || !container->exists(mcpServerServiceProvider.id()))
        co_return;
    co_await syncMcpServerWithStoredConfig(container);
}

QCoro::Task<> stopMcpServer(QPointer<fw::ProviderContainer> container)
{
    if (!container || !container->exists(mcpServerServiceProvider.id()))
        co_return;
    try {
        McpServerServicePtr service = co_await container->read(mcpServerServiceProvider);
        if (service)
            co_await service->stop();
    } catch (...) {}
}

} // namespace zm
