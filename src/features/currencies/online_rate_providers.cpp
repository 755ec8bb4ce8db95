/*
 * Defines the providers behind the online exchange rates and builds the HTTP rate source from
 * them. The source depends on a key of the settings, the database and the client factory, and a
 * change of one of these leads to a new source.
 */
#include "features/currencies/online_rate_providers.h"

#include "data/catalog/currency_service.h"
#include "features/framework/app_providers.h"
#include "features/framework/live_providers.h"

namespace zm::currencies {

namespace {

// The part of the settings the source is built from: the switch and the
// address. A synchronisation, which only notes its time and source, keeps
// the source built.
QString sourceKeyOf(const catalog::OnlineRateSettings& settings)
{
    // On with an address gives "on " plus that address, and off with none gives "off ". Another
    // setting that the source must react to has to enter this key.
    return (settings.enabled() ? QStringLiteral("on ") : QStringLiteral("off ")) + settings.customEndpointUrl();
}

QCoro::Task<std::shared_ptr<catalog::ExchangeRateProvider>> buildConfiguredSource(fw::Ref ref)
{
    co_await ref.watchSelect(onlineRateSettingsProvider, &sourceKeyOf);
    // The full settings are read, not watched: only the key above is a dependency. Watching them
    // here would rebuild the source after each noted sync time.
    const catalog::OnlineRateSettings settings = co_await ref.read(onlineRateSettingsProvider);
    co_await ref.watch(databaseProvider); // a replaced database builds the source again
    const OnlineRateClientFactory factory = co_await ref.watch(onlineRateHttpClientFactoryProvider);
    std::shared_ptr<catalog::ExchangeRateProvider> source = makeOnlineRateSource(settings, factory);
    co_return source;
}

} // namespace

const fw::Provider<catalog::OnlineRateSettings> onlineRateSettingsProvider =
    fw::liveProvider(QStringLiteral("onlineRateSettings"), currencyServiceProvider,
                     &catalog::CurrencyService::watchOnlineRateSettings, fw::ProviderLifetime::kept);
const fw::Provider<std::shared_ptr<catalog::ExchangeRateProvider>> exchangeRateProviderInstanceProvider =
    fw::futureProvider<std::shared_ptr<catalog::ExchangeRateProvider>>(QStringLiteral("exchangeRateProviderInstance"),
                                                                       &buildConfiguredSource);
const fw::Provider<OnlineRateClientFactory> onlineRateHttpClientFactoryProvider =
    fw::stateProvider<OnlineRateClientFactory>(QStringLiteral("onlineRateHttpClientFactory"), nullptr);

std::shared_ptr<catalog::ExchangeRateProvider> makeOnlineRateSource(const catalog::OnlineRateSettings& settings,
                                                                    const OnlineRateClientFactory& factory)
{
    catalog::HttpExchangeRateProvider::ClientFactory make;
    // Without a factory, make stays an empty function, which the source receives as it is.
    if (factory)
        make = *factory;
    return std::make_shared<catalog::HttpExchangeRateProvider>(
        settings, std::move(make), catalog::HttpExchangeRateProvider::PublicEndpoints{}, kOnlineRateRequestTimeout);
}

void invalidateOnlineRateProviders(fw::ProviderContainer& container)
{
    container.invalidate(onlineRateSettingsProvider);
    // The source watches just the settings' key, and an unchanged key would leave it in place, so
    // it is invalidated by itself.
    container.invalidate(exchangeRateProviderInstanceProvider);
}

} // namespace zm::currencies
