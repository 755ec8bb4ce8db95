/*
 * Defines the provider that builds the loan write service over the database.
 */
#include "features/debt/debt_public.h"

#include "features/framework/live_providers.h"

namespace zm::debt {

const fw::Provider<std::shared_ptr<debt::DebtService>> debtServiceProvider =
    fw::overDatabase<debt::DebtService>(QStringLiteral("debtService"));

} // namespace zm::debt
