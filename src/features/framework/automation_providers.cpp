#include "features/framework/automation_providers.h"

namespace zm::fw {

namespace {

QCoro::Task<AutoBillBridgePtr> makeAutoBillBridge(Ref ref)
{
    const HostMessenger host = co_await ref.watch(hostMessengerProvider);
    co_return std::make_shared<auto_bill::MethodChannelAutoBillBridge>(
        embedding::MethodChannel(host.messenger, embedding::automationChannelName()));
}

} // namespace

const Provider<HostMessenger> hostMessengerProvider =
    stateProvider<HostMessenger>(QStringLiteral("hostMessenger"), HostMessenger());

const Provider<AutoBillBridgePtr> autoBillBridgeProvider =
    futureProvider<AutoBillBridgePtr>(QStringLiteral("autoBillBridge"), &makeAutoBillBridge);

} // namespace zm::fw
