// App-wide providers of automatic bill capture: the host's messenger (set
// by the application's entry; none in tests and tools), the automation
// bridge over its "/automation" channel, one for the life of the container,
// and the capture service.
// Without a messenger every bridge call answers not implemented, which the
// bridge turns into its neutral answers.
#pragma once

#include "data/auto_bill/auto_bill_bridge.h"
#include "data/auto_bill/auto_bill_service.h"
#include "features/framework/provider_container.h"

#include <memory>

namespace zm::embedding {
class Messenger;
}

namespace zm::fw {

// The messenger the host hands over; it outlives the engine.
struct HostMessenger {
    embedding::Messenger* messenger = nullptr;
};

extern const Provider<HostMessenger> hostMessengerProvider;

using AutoBillBridgePtr = std::shared_ptr<auto_bill::AutoBillBridge>;
// The channel-backed bridge (MethodChannelAutoBillBridge).
extern const Provider<AutoBillBridgePtr> autoBillBridgeProvider;

using AutoBillServicePtr = std::shared_ptr<auto_bill::AutoBillService>;
// The capture service over the database, the ledger service, the bridge
// above and the store of backupCredentialStoreProvider; no AI client yet and
// no change callback (the desktop-widget follower pushes after writes to
// the tables it reads).
extern const Provider<AutoBillServicePtr> autoBillServiceProvider;

// After the database was replaced: the capture service is built again over
// the current database and credential store. The bridge, which holds the
// host's handlers and listeners, lives as long as the container.
void resetAutoBillAfterReplace(ProviderContainer& c);

} // namespace zm::fw
