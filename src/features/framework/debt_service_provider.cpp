/*
 * Builds the shared debt service on the database that databaseProvider yields; the co_await holds
 * back its construction until that database has been delivered.
 */
#include "features/framework/debt_service_provider.h"

namespace zm {

namespace {

QCoro::Task<std::shared_ptr<debt::DebtService>> makeDebtService(fw::Ref ref)
{
    DatabasePtr database = co_await ref.watch(databaseProvider);
    auto service = std::make_shared<debt::DebtService>(database);
    co_return service;
}

} // namespace

const fw::Provider<std::shared_ptr<debt::DebtService>> debtServiceProvider =
    fw::futureProvider<std::shared_ptr<debt::DebtService>>(QStringLiteral("debtService"), &makeDebtService);

} // namespace zm
