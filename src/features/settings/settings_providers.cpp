/*
 * Builds the data health service from the database and the attachment service and runs its check
 * as a second provider. Each stage watches the one before it, so a new database leads to a new
 * service and then a new report.
 */
#include "features/settings/settings_providers.h"

namespace zm::settings {

namespace {

QCoro::Task<std::shared_ptr<DataHealthService>> makeDataHealthService(fw::Ref ref)
{
    DatabasePtr database = co_await ref.watch(databaseProvider);
    std::shared_ptr<attachment::BillAttachmentService> attachments = co_await ref.watch(billAttachmentServiceProvider);
    co_return std::make_shared<DataHealthService>(database, attachments);
}

QCoro::Task<health::DataHealthReport> checkDataHealth(fw::Ref ref)
{
    std::shared_ptr<DataHealthService> service = co_await ref.watch(dataHealthServiceProvider);
    health::DataHealthReport report = co_await service->checkHealth();
    co_return report;
}

} // namespace

const fw::Provider<std::shared_ptr<DataHealthService>> dataHealthServiceProvider =
    fw::futureProvider<std::shared_ptr<DataHealthService>>(QStringLiteral("dataHealthService"), &makeDataHealthService);
const fw::Provider<health::DataHealthReport> dataHealthReportProvider =
    fw::futureProvider<health::DataHealthReport>(QStringLiteral("dataHealthReport"), &checkDataHealth);

// Invalidating the report is enough to have the check run again; the service is left alone because
// it watches databaseProvider itself.
void resetAfterReplace(fw::ProviderContainer& container) { container.invalidate(dataHealthReportProvider); }

} // namespace zm::settings
