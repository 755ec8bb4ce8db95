// The online exchange rates as the screens and the lifecycle chore reach
// them: the live settings, the rate source built from them and the HTTP
// client factory the source uses. All three are kept for the provider
// scope's life (never auto-disposed).
//
// onlineRateSettingsProvider follows CurrencyService::watchOnlineRateSettings
// (the defaults when nothing usable is stored) and re-emits after every
// change of the stored document. exchangeRateProviderInstanceProvider is a
// new HttpExchangeRateProvider over the latest settings, the factory and an
// 8-second bound per request; it is built again when the switch or the
// address changes (a synchronisation, which only notes its time, keeps it),
// the database is replaced or the factory changes.
// onlineRateHttpClientFactoryProvider holds no factory in the application
// (the source then makes plain clients); tests set one with setState.
// Writers of the settings invalidate the first two
// (invalidateOnlineRateProviders); so does the refresh after a database
// replacement.
#pragma once

#include "data/catalog/exchange_rate_provider.h"
#include "data/catalog/http_exchange_rate_provider.h"
#include "domain/catalog/online_rate_rules.h"
#include "features/framework/provider_container.h"

#include <chrono>
#include <memory>

namespace zm::currencies {

// The time-out of each request of the configured source.
inline constexpr std::chrono::milliseconds kOnlineRateRequestTimeout{8000};

// A factory of the HTTP clients of a rate source; null: plain clients.
using OnlineRateClientFactory = std::shared_ptr<const catalog::HttpExchangeRateProvider::ClientFactory>;

extern const fw::Provider<catalog::OnlineRateSettings> onlineRateSettingsProvider;
extern const fw::Provider<std::shared_ptr<catalog::ExchangeRateProvider>> exchangeRateProviderInstanceProvider;
extern const fw::Provider<OnlineRateClientFactory> onlineRateHttpClientFactoryProvider;

// A new HTTP source over `settings` with the factory (null: plain clients)
// and the 8-second bound: what the configured source is, and what the
// currency dialog builds from the settings it has just read.
std::shared_ptr<catalog::ExchangeRateProvider> makeOnlineRateSource(const catalog::OnlineRateSettings& settings,
                                                                    const OnlineRateClientFactory& factory);

// Invalidates the settings and the configured source (after a settings write).
void invalidateOnlineRateProviders(fw::ProviderContainer& container);

} // namespace zm::currencies
