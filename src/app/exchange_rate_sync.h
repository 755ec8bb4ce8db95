// The exchange-rate chore of the lifecycle sync: at start-up and on every
// return to the foreground, when the online-rate settings say an automatic
// synchronisation is due, the currency service fetches the rates of the
// configured source and stores them, every wait bounded by 4 seconds so that
// a slow or silent source never holds back the chores after it. The
// settings and the configured source are the online-rate providers
// (features/currencies/online_rate_providers.h).
#pragma once

#include "data/catalog/exchange_rate_provider.h"
#include "features/currencies/online_rate_providers.h"
#include "features/framework/app_providers.h"
#include "domain/catalog/online_rate_rules.h"
#include "features/backup/backup_public.h"
#include "features/framework/provider_container.h"

#include <QPointer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>

namespace zm::catalog {
class CurrencyService;
}
namespace zm {

// The bound of each wait of the chore.
inline constexpr std::chrono::milliseconds kLifecycleRateWait{4000};

// An exchange-rate source that bounds another: its fetch fails with
// remoteUnavailable "请求超时" when the inner source has not answered within
// the time-out. The inner fetch still runs to its own end (the inner source
// is kept alive until then); its late answer is dropped. The capability is
// the inner source's.
class TimeBoundedExchangeRateProvider : public catalog::ExchangeRateProvider {
public:
    TimeBoundedExchangeRateProvider(std::shared_ptr<catalog::ExchangeRateProvider> inner,
                                    std::chrono::milliseconds timeout)
        : m_inner(std::move(inner)), m_timeout(timeout)
    {}
    settings::Capability capability() const override { return m_inner->capability(); }
    QCoro::Task<catalog::FetchedExchangeRates> fetchRatesRelativeToBase(QString base) override;

private:
    std::shared_ptr<catalog::ExchangeRateProvider> m_inner;
    std::chrono::milliseconds m_timeout;
};

// Where the chore reads what it needs; tests put a source on 127.0.0.1 in
// place of the configured one.
struct ExchangeRateSyncSources {
    fw::Provider<DatabasePtr> database = databaseProvider;
    fw::Provider<std::shared_ptr<catalog::CurrencyService>> currencyService = currencyServiceProvider;
    fw::Provider<std::shared_ptr<catalog::ExchangeRateProvider>> rateProvider =
        currencies::exchangeRateProviderInstanceProvider;
    fw::Provider<BackupServicePtr> backupService = zorvelBackupServiceProvider;
    // The id of the currency list the screens watch, refreshed when rates
    // were updated.
    QString currenciesId = QStringLiteral("currencies");
};

// Runs the chore: reads the currency service and the settings; when the
// settings' shouldAutoSync holds at the database's clock, reads the source
// and the backup service and runs CurrencyService::runAutoSyncIfNeeded with
// the source bounded by 4 s, inside the backup service's silent-maintenance
// scope (directly when there is none yet). After a synchronisation that gave
// a result the settings are read again, and the currency list too
// when a rate changed. Each wait is bounded by 4 s; an expired wait or a
// failed read ends the chore with that failure (the lifecycle sync swallows
// it). Nothing more happens once `container` is gone.
QCoro::Task<> runLifecycleExchangeRateSync(QPointer<fw::ProviderContainer> container, ExchangeRateSyncSources sources);

} // namespace zm
