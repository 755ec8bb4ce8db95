/*
 * Runs the online rate synchronisation of CurrencyService with a provider held in memory, so that
 * rates, failures and availability are set by the test. Control goes from the service to the
 * provider and back, and the result is checked in the currency rows, the settings and the command
 * journal. The provider's fetch counter tells a real run from a replay or a run that was not due.
 * Tests change the provider and the tables between calls, so the order of their steps matters.
 */
#include "data/catalog/catalog_fixture.h"
#include "data/catalog/currency_service.h"
#include "data/db/preference_keys.h"

namespace zm::test {
using namespace zm::catalog;
namespace {

// A provider that answers from memory and counts its fetches.
class MemoryRateProvider : public ExchangeRateProvider {
public:
    settings::Capability capability() const override
    {
        return available ? settings::Capability::available(QStringLiteral("可用"))
                         : settings::Capability::unconfigured(QStringLiteral("关"));
    }
    // Counts before it throws, so failed attempts are included. The exception is kept in the task
    // and surfaces where the task is awaited. The base currency is ignored.
    QCoro::Task<FetchedExchangeRates> fetchRatesRelativeToBase(QString) override
    {
        ++fetches;
        if (failure)
            throw *failure;
        co_return FetchedExchangeRates{rates, QStringLiteral("测试源")};
    }

    bool available = true;
    std::optional<Failure> failure;
    QMap<QString, QString> rates;
    int fetches = 0;
};

class OnlineRateSyncTest : public CatalogFixture {
public:
    CurrencyService currencies{database};
    // Shared with the service during a call, while the test keeps its own handle to change the
    // answers in between.
    std::shared_ptr<MemoryRateProvider> provider = std::make_shared<MemoryRateProvider>();

    // Inserts directly, without the service's checks, so a test can have blank or lower-case codes
    // and unreadable rates. The code also serves as name and symbol.
    void addCurrency(const QString& code, const QString& rate, qint64 refreshed = 0)
    {
        exec(QStringLiteral("INSERT INTO currency (code, name, symbol, rate_to_anchor, anchor_code, rate_refresh_time) "
                            "VALUES (?1, ?1, ?1, ?2, 'CNY', ?3)"),
             {code, rate, refreshed});
    }
    // Shows code, rate and refresh time in one string per row. The rows include the fixture's CNY,
    // and lower-case codes sort after upper-case ones.
    QStringList rates()
    {
        return column(QStringLiteral("SELECT code || '=' || rate_to_anchor || '@' || rate_refresh_time FROM currency "
                                     "ORDER BY code"));
    }
    OnlineRateSettings settings() { return await(currencies.getOnlineRateSettings()); }
    // Writes the preference row directly, so it adds no journal entry and the counts of
    // zm_write_command reflect the synchronisations alone.
    void storeSettings(const OnlineRateSettings& s)
    {
        exec(QStringLiteral("INSERT OR REPLACE INTO zm_preference (key, value) VALUES (?1, ?2)"),
             {db::prefs::onlineRateSettings.name(), s.encode()});
    }
};

TEST_F(OnlineRateSyncTest, WithoutForeignCurrenciesNothingIsFetchedButTheOutcomeIsJournalled)
{
    // A blank code does not count as a foreign currency, so with CNY alone beside it there is
    // nothing to ask the provider for.
    addCurrency(QStringLiteral("  "), QStringLiteral("1"));
    const OnlineRateSyncResult result = await(currencies.syncOnlineRates(QStringLiteral("s1"), provider));
    EXPECT_EQ(result, (OnlineRateSyncResult{0, {}, {}, kCatalogNow, QString()}));
    EXPECT_EQ(provider->fetches, 0);
    // Without a fetch there is no source to note, so the settings stay unwritten even though the
    // result carries the current time.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM zm_preference WHERE key = ?1"),
                     {db::prefs::onlineRateSettings.name()}),
              0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM zm_write_command WHERE command_id = 's1'")), 1);
}

TEST_F(OnlineRateSyncTest, StoresChangedRatesSkipsMissingOnesAndNotesTheSource)
{
    // One row per outcome. usd changes from 0.15 to 0.14, EUR holds the same number written as
    // 0.1400, GBP has an unreadable old rate, and KRW is missing from the fetched rates.
    addCurrency(QStringLiteral("usd"), QStringLiteral("0.15"), 5);
    addCurrency(QStringLiteral("EUR"), QStringLiteral("0.1400"), 6);
    addCurrency(QStringLiteral("GBP"), QStringLiteral("n/a"), 7);
    addCurrency(QStringLiteral("KRW"), QStringLiteral("190"), 8);
    provider->rates = {{QStringLiteral("USD"), QStringLiteral("0.14")},
                       {QStringLiteral("EUR"), QStringLiteral("0.14")},
                       {QStringLiteral("GBP"), QStringLiteral("0.11")}};

    const OnlineRateSyncResult result = await(currencies.syncOnlineRates(QStringLiteral("s1"), provider));
    // EUR is in neither list: equal by value, it is not an update, and since it was quoted it is
    // not skipped. An unreadable old rate counts as changed.
    EXPECT_EQ(result.updatedCodes, (QStringList{"USD", "GBP"}));
    EXPECT_EQ(result.updatedCount, 2);
    EXPECT_EQ(result.skippedCodes, QStringList{"KRW"});
    EXPECT_EQ(result.sourceLabel, QStringLiteral("测试源"));
    const QString now = QString::number(kCatalogNow);
    // Untouched rows keep their text and refresh time, as EUR does with 0.1400@6. The usd row
    // keeps its lower-case code although the result reports USD.
    EXPECT_EQ(rates(), (QStringList{"CNY=1@0", "EUR=0.1400@6", "GBP=0.11@" + now, "KRW=190@8", "usd=0.14@" + now}));
    EXPECT_EQ(settings().lastSyncedAtMs(), kCatalogNow);
    EXPECT_EQ(settings().lastSyncSource(), QStringLiteral("测试源"));

    // A replay neither fetches nor writes, even with the provider switched off.
    provider->available = false;
    // Emptied so that a second fetch would produce a different result than the journalled one.
    provider->rates.clear();
    EXPECT_EQ(await(currencies.syncOnlineRates(QStringLiteral("s1"), provider)), result);
    EXPECT_EQ(provider->fetches, 1);
    // A new id has no stored result, so this call gets as far as the capability check, which the
    // replay did not.
    EXPECT_FAILURE(await(currencies.syncOnlineRates(QStringLiteral("s2"), provider)), unsupportedCapability, "关");
}

TEST_F(OnlineRateSyncTest, AFailedFetchOrARefusedSourceStoresNothing)
{
    addCurrency(QStringLiteral("USD"), QStringLiteral("0.15"));
    provider->failure = Failure(FailureCode::remoteUnavailable, QStringLiteral("断网"));
    EXPECT_FAILURE(await(currencies.syncOnlineRates(QStringLiteral("s1"), provider)), remoteUnavailable, "断网");
    // The fetch comes before anything is stored, so its failure leaves no journal row for s1.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM zm_write_command")), 0);
    EXPECT_EQ(rates(), (QStringList{"CNY=1@0", "USD=0.15@0"}));
    // The provider is still set to fail, yet the error is about the id: an empty id is refused
    // before any fetch.
    EXPECT_FAILURE(await(currencies.syncOnlineRates(QString(), provider)), validation, "提交标识无效");
}

TEST_F(OnlineRateSyncTest, AutomaticRunOnlyWhenDue)
{
    addCurrency(QStringLiteral("USD"), QStringLiteral("0.15"));
    provider->rates = {{QStringLiteral("USD"), QStringLiteral("0.14")}};
    // 24 * 60 * 60 * 1000 milliseconds, the interval that applies with the default settings.
    const qint64 day = 86400000;

    // Off, or not allowed on launch: nothing.
    EXPECT_FALSE(await(currencies.runAutoSyncIfNeeded(provider)));
    storeSettings(OnlineRateSettings().copyWith(true, false));
    EXPECT_FALSE(await(currencies.runAutoSyncIfNeeded(provider)));
    EXPECT_EQ(provider->fetches, 0);

    // A currency saved by hand after the last synchronisation postpones the run.
    storeSettings(OnlineRateSettings().copyWith(true, true, std::nullopt, kCatalogNow - 2 * day));
    // The last synchronisation is two days old, but the wait counts from the later of that time
    // and the newest refresh time. Only 86399999 ms have passed since the latter, one short of a
    // day.
    exec(QStringLiteral("UPDATE currency SET rate_refresh_time = ?1 WHERE code = 'USD'"), {kCatalogNow - day + 1});
    EXPECT_FALSE(await(currencies.runAutoSyncIfNeeded(provider)));
    EXPECT_EQ(provider->fetches, 0);

    // Sources failing: nothing, nothing stored.
    exec(QStringLiteral("UPDATE currency SET rate_refresh_time = ?1 WHERE code = 'USD'"), {kCatalogNow - day});
    provider->failure = Failure(FailureCode::remoteUnavailable, QStringLiteral("断网"));
    // With the refresh time exactly one day back the run is due, so the boundary is inclusive. The
    // provider is asked once, and its failure becomes an empty result instead of an exception.
    EXPECT_FALSE(await(currencies.runAutoSyncIfNeeded(provider)));
    EXPECT_EQ(provider->fetches, 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM zm_write_command")), 0);

    // Due: synchronises under the automatic id.
    provider->failure.reset();
    const auto result = await(currencies.runAutoSyncIfNeeded(provider));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->updatedCodes, QStringList{"USD"});
    // The id is made of the current time and the time the wait was counted from, here the refresh
    // time one day ago and not the synchronisation two days ago.
    EXPECT_EQ(column(QStringLiteral("SELECT command_id FROM zm_write_command")),
              QStringList{QStringLiteral("auto-online-rate-sync-%1-%2").arg(kCatalogNow).arg(kCatalogNow - day)});

    // Never synchronised: runs whatever the refresh times.
    storeSettings(OnlineRateSettings().copyWith(true));
    // Has no WHERE clause, so CNY is marked as fresh too; recent refresh times do not hold back
    // the first synchronisation.
    exec(QStringLiteral("UPDATE currency SET rate_refresh_time = ?1, rate_to_anchor = '0.2'"), {kCatalogNow});
    ASSERT_TRUE(await(currencies.runAutoSyncIfNeeded(provider)));
    // The failed attempt, the due run and this one. A third fetch also shows that the last run was
    // not answered from the journal.
    EXPECT_EQ(provider->fetches, 3);
}

TEST_F(OnlineRateSyncTest, LiveFetchNotesTheSourceOnly)
{
    addCurrency(QStringLiteral("USD"), QStringLiteral("0.15"));
    provider->rates = {{QStringLiteral("USD"), QStringLiteral("0.14")}};
    // Returns the rates to the caller and records time and source in the settings. The stored USD
    // rate stays at 0.15, and no command id is involved, so nothing is journalled.
    const FetchedExchangeRates fetched = await(currencies.fetchLiveExchangeRates(provider));
    EXPECT_EQ(fetched.rates, provider->rates);
    EXPECT_EQ(settings().lastSyncSource(), QStringLiteral("测试源"));
    EXPECT_EQ(settings().lastSyncedAtMs(), kCatalogNow);
    EXPECT_EQ(rates(), (QStringList{"CNY=1@0", "USD=0.15@0"}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM zm_write_command")), 0);

    provider->available = false;
    EXPECT_FAILURE(await(currencies.fetchLiveExchangeRates(provider)), unsupportedCapability, "关");
}

TEST(OnlineRateSyncResultTest, ReadsLenientlyAndRoundTrips)
{
    const OnlineRateSyncResult full{2, {"USD", "EUR"}, {"KRW"}, 9, QStringLiteral("源")};
    EXPECT_EQ(full.encode(),
              QStringLiteral(R"({"updatedCount":2,"updatedCodes":["USD","EUR"],"skippedCodes":["KRW"],)"
                             R"("syncedAtMs":9,"sourceLabel":"源"})"));
    EXPECT_EQ(OnlineRateSyncResult::parse(full.encode()), full);
    // A missing count is taken from the codes that were read: the number 1 is dropped from the
    // list, which leaves two. Other missing fields become empty or zero.
    EXPECT_EQ(OnlineRateSyncResult::parse(QStringLiteral(R"({"updatedCodes":["USD",1,"EUR"]})")),
              (OnlineRateSyncResult{2, {"USD", "EUR"}, {}, 0, QString()}));
    // Leniency covers fields, not the outer shape: anything to be read must be a JSON object, and
    // an array is reported as corrupt data.
    EXPECT_FAILURE(OnlineRateSyncResult::parse(QStringLiteral("[]")), corruptData, "提交结果格式损坏");
}

} // namespace
} // namespace zm::test
