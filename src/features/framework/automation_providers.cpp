#include "features/framework/automation_providers.h"

#include "features/framework/after_replace.h"
#include "features/framework/app_providers.h"
#include "features/framework/backup_sync.h"

namespace zm::fw {

namespace {

QCoro::Task<AutoBillBridgePtr> makeAutoBillBridge(Ref ref)
{
    const HostMessenger host = co_await ref.watch(hostMessengerProvider);
    co_return std::make_shared<auto_bill::MethodChannelAutoBillBridge>(
        embedding::MethodChannel(host.messenger, embedding::automationChannelName()));
}

QCoro::Task<AutoBillServicePtr> makeAutoBillService(Ref ref)
{
    DatabasePtr database = co_await ref.watch(databaseProvider);
    std::shared_ptr<ledger::LedgerService> ledger = co_await ref.watch(ledgerServiceProvider);
    AutoBillBridgePtr bridge = co_await ref.watch(autoBillBridgeProvider);
    std::shared_ptr<sync::CredentialStore> credentials = co_await ref.watch(backupCredentialStoreProvider);
    co_return std::make_shared<auto_bill::AutoBillService>(std::move(database), std::move(ledger), std::move(bridge),
                                                           nullptr, auto_bill::AutoBillChangeCallback(),
                                                           std::move(credentials));
}

} // namespace

const Provider<HostMessenger> hostMessengerProvider =
    stateProvider<HostMessenger>(QStringLiteral("hostMessenger"), HostMessenger());

const Provider<AutoBillBridgePtr> autoBillBridgeProvider =
    futureProvider<AutoBillBridgePtr>(QStringLiteral("autoBillBridge"), &makeAutoBillBridge);

const Provider<AutoBillServicePtr> autoBillServiceProvider =
    futureProvider<AutoBillServicePtr>(QStringLiteral("autoBillService"), &makeAutoBillService);

void resetAutoBillAfterReplace(ProviderContainer& c) { dropAllAfterReplace(c, autoBillServiceProvider); }

} // namespace zm::fw
