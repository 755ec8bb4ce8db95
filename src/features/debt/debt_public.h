// The loan write service over the one database, for every screen that
// writes loans: the loan screens (features/debt/debt_providers.h) and the
// account screens that delete, settle or reopen a loan account.
#pragma once

#include "data/debt/debt_service.h"
#include "features/framework/app_providers.h"

#include <memory>

namespace zm::debt {

// A new DebtService over the database (recreated with it).
extern const fw::Provider<std::shared_ptr<debt::DebtService>> debtServiceProvider;

} // namespace zm::debt
