// The app-wide state of the data health check: the service over the
// database and the bill images, and the report of its last check. The data
// health page watches the report and invalidates it to check again; the
// refresh after a whole-database replacement invalidates it too
// (resetAfterReplace).
#pragma once

#include "data/settings/data_health_service.h"
#include "features/framework/app_providers.h"

#include <memory>

namespace zm::settings {

extern const fw::Provider<std::shared_ptr<DataHealthService>> dataHealthServiceProvider;
// checkHealth's report; fails with its Failure.
extern const fw::Provider<health::DataHealthReport> dataHealthReportProvider;

// The data health line of the refresh after a replacement.
void resetAfterReplace(fw::ProviderContainer& container);

} // namespace zm::settings
