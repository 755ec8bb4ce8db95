#include "features/framework/debt_service_provider.h"

namespace zm {

namespace {

QCoro::Task<std::shared_ptr<DebtService>> makeDebtService(fw::Ref ref)
{
    DatabasePtr database = co_await ref.watch(databaseProvider);
    auto service = std::make_shared<DebtService>(database);
    co_return service;
}

} // namespace

const fw::Provider<std::shared_ptr<DebtService>> debtServiceProvider =
    fw::futureProvider<std::shared_ptr<DebtService>>(QStringLiteral("debtService"), &makeDebtService);

} // namespace zm
