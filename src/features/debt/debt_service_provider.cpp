#include "features/framework/debt_service_provider.h"

#include "features/framework/live_providers.h"

namespace zm {

const fw::Provider<std::shared_ptr<debt::DebtService>> debtServiceProvider =
    fw::overDatabase<debt::DebtService>(QStringLiteral("debtService"));

} // namespace zm
