// A database file with a fixed clock, a provider container over it whose
// online-rate clients never leave 127.0.0.1, and a rate source there; reads
// of the currency rows and the online-rate settings straight from the file.
#pragma once

#include "data/catalog/currency_service.h"
#include "data/db/connection.h"
#include "data/db/database.h"
#include "features/currencies/online_rate_providers.h"
#include "features/framework/provider_container.h"
#include "features/framework/screen_inputs.h"
#include "support/ledger_builder.h"
#include "support/loopback_rate_source.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace zm::test {

constexpr qint64 kCurrencyNow = 1709600000000; // 2024-03-05 08:53 in Shanghai

class CurrenciesFixture : public ::testing::Test {
protected:
    CurrenciesFixture()
    {
        fw::ScreenInputs::injectDatabase(&container, database);
        container.setState(currencies::onlineRateHttpClientFactoryProvider, loopbackOnlyClients());
    }
    ~CurrenciesFixture() override
    {
        waitUntil([&] { return container.isIdle(); });
        await(database->close());
    }

    // Online rates on (or off) with the loopback source as the custom address.
    void onlineRates(bool enabled, qint64 lastSyncedAtMs = 0)
    {
        const catalog::OnlineRateSettings settings =
            catalog::OnlineRateSettings().copyWith(enabled, std::nullopt, source.url(), lastSyncedAtMs);
        buildLedger(database, [&](LedgerBuilder& b) { b.onlineRateSettings(settings); });
    }
    void addCurrency(const QString& code, const QString& rate, const QString& name = {})
    {
        buildLedger(database, [&](LedgerBuilder& b) { b.currency(code, rate, name); });
    }
    std::optional<QString> column(const QString& code, const QString& column)
    {
        return await(database->read([code, column](db::Connection& c) -> std::optional<QString> {
            const auto rows =
                c.select(QStringLiteral("SELECT %1 AS v FROM currency WHERE code = ?").arg(column), {code});
            if (rows.empty())
                return std::nullopt;
            return rows.front().textValue(u"v");
        }));
    }
    std::optional<QString> rateOf(const QString& code) { return column(code, QStringLiteral("rate_to_anchor")); }
    catalog::OnlineRateSettings storedSettings() { return await(service.getOnlineRateSettings()); }

    TempDir dir;
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(
        dir.file(QStringLiteral("currencies.sqlite")), db::DatabaseOptions{[] { return kCurrencyNow; }, {}});
    catalog::CurrencyService service{database};
    fw::ProviderContainer container;
    LoopbackRateSource source{{{QStringLiteral("USD"), QStringLiteral("0.14")},
                               {QStringLiteral("EUR"), QStringLiteral("0.128")},
                               {QStringLiteral("IDR"), QStringLiteral("2200")}}};
};

} // namespace zm::test
