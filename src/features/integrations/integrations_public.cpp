#include "features/integrations/integrations_public.h"

#include "core/dropped.h"
#include "features/framework/app_providers.h"
#include "features/backup/backup_public.h"

namespace zm {

namespace {

QCoro::Task<McpServerServicePtr> makeMcpServerService(fw::Ref ref)
{
    DatabasePtr database = co_await ref.watch(databaseProvider);
    std::shared_ptr<platform::CredentialStore> credentials = co_await ref.watch(backupCredentialStoreProvider);
    automation::WidgetSnapshotService::LockCheck locked = co_await ref.watch(appLockCheckProvider);
    mcp::McpAppLockCheck check = [locked]() -> QCoro::Task<bool> {
        if (!locked)
            co_return false; // the shell has no app lock to ask
        co_return co_await locked();
    };
    co_return std::make_shared<mcp::McpServerService>(std::move(database), std::move(credentials), std::move(check));
}

QCoro::Task<> watchMcpRuntimeStatus(fw::Ref ref)
{
    McpServerServicePtr service = co_await ref.watch(mcpServerServiceProvider);
    ref.throwIfStale();
    const QMetaObject::Connection relay =
        QObject::connect(service.get(), &mcp::McpServerService::runtimeStatusChanged, service.get(),
                         [ref](const mcp::McpRuntimeStatus& status) { ref.emitValue(status); });
    ref.onDispose([relay] { QObject::disconnect(relay); });
    ref.emitValue(service->status());
}

QCoro::Task<> watchMcpServerConfig(fw::Ref ref)
{
    McpServerServicePtr service = co_await ref.watch(mcpServerServiceProvider);
    ref.throwIfStale();
    // A document taken while the first read runs is newer than that read.
    auto newer = std::make_shared<bool>(false);
    const QMetaObject::Connection relay =
        QObject::connect(service.get(), &mcp::McpServerService::configChanged, service.get(),
                         [ref, newer](const mcp::McpServerConfig& config) {
                             *newer = true;
                             ref.emitValue(config);
                         });
    ref.onDispose([relay] { QObject::disconnect(relay); });
    const mcp::McpServerConfig first = co_await service->getConfig();
    ref.throwIfStale();
    if (!*newer)
        ref.emitValue(first);
}

} // namespace

const fw::Provider<McpServerServicePtr> mcpServerServiceProvider =
    fw::futureProvider<McpServerServicePtr>(QStringLiteral("mcpServerService"), &makeMcpServerService);
const fw::Provider<mcp::McpRuntimeStatus> mcpRuntimeStatusProvider =
    fw::streamProvider<mcp::McpRuntimeStatus>(QStringLiteral("mcpRuntimeStatus"), &watchMcpRuntimeStatus);
const fw::Provider<mcp::McpServerConfig> mcpServerConfigProvider =
    fw::streamProvider<mcp::McpServerConfig>(QStringLiteral("mcpServerConfig"), &watchMcpServerConfig);

QCoro::Task<> syncMcpServerWithStoredConfig(QPointer<fw::ProviderContainer> container)
{
    if (!container || !container->exists(databaseProvider.id()))
        co_return;
    try {
        McpServerServicePtr service = co_await container->read(mcpServerServiceProvider);
        if (service)
            co_await service->syncWithStoredConfig();
    } catch (const Failure&) {
        // The server keeps its last state; the settings page shows the
        // stored configuration and the runtime status apart.
        countDropped(DropReason::backgroundChore);
    } catch (const fw::ContainerDisposed&) {
        // The scope went meanwhile: no server is left to align.
        countDropped(DropReason::scopeGone);
    }
}

QCoro::Task<> resyncMcpServerAfterReplace(QPointer<fw::ProviderContainer> container)
{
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
    } catch (const Failure&) {
        // A stop that fails leaves nothing to undo: the process is ending
        // or the database is being replaced.
        countDropped(DropReason::teardown);
    } catch (const fw::ContainerDisposed&) {
        // The scope went meanwhile: the server went with it.
        countDropped(DropReason::scopeGone);
    }
}

} // namespace zm
