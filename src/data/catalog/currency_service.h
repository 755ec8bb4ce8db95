// CurrencyService: the writer of the currency table and of the online-rate
// settings. Every write is one idempotent command; the service holds only the
// database. The anchor currency "CNY" is fixed: it cannot be saved or deleted.
//
// saveCurrency ("save-currency-v1", or "-v2" with a rate text or source)
// stores 1 / price at 12 digits, or the given rate; deleteCurrency is refused
// while an account or a record snapshot uses the code. The online-rate
// synchronisation checks the journal (journalledResult), fetches outside any
// transaction, then runs the command, which checks the journal again and
// stores only changed rates; a missing or corrupt settings document reads as
// the defaults (readOnlineRateSettingsLenient). The fetch goes through an
// ExchangeRateProvider (exchange_rate_provider.h): bounded time, bodies capped
// while reading, redirects followed by hand and never from https to http, TLS
// verified as Qt sets it. Tests serve rates on 127.0.0.1.
#pragma once

#include "data/catalog/exchange_rate_provider.h"
#include "data/db/database.h"
#include "data/command/command.h"
#include "domain/catalog/online_rate_rules.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace zm::catalog {

// The editor's suggestion from a fetched rate set.
struct FetchedRateSuggestion {
    QString price; // CNY per unit
    QString rateToAnchor; // units per CNY, the text to store
    QString source; // the label of the source
    bool operator==(const FetchedRateSuggestion&) const = default;
};

// The rate text trimmed and brought to at most 12 fraction digits (half up,
// trailing zeros removed); plain or scientific notation. Fails with the
// validation messages of convertOnlineQuoteToRateToAnchor.
QString parseRateToAnchor(const QString& text);

// The online-rate settings stored on the connection; the defaults when the
// document is missing or unreadable. Storage errors pass through.
OnlineRateSettings readOnlineRateSettingsLenient(db::Connection& db);

// Stores the validated settings (insert or replace). Fails with the
// validation messages of OnlineRateSettings::validated.
void writeOnlineRateSettings(db::Connection& db, const OnlineRateSettings& settings);

// A currency as the editor submits it (texts as typed).
struct CurrencyDraft {
    QString name{};
    QString symbol{}; // blank: the code
    QString price{}; // CNY per unit
    std::optional<QString> rateToAnchor{}; // units per CNY; wins over the price when given
    std::optional<QString> rateSource{}; // a non-blank source is noted in the online-rate settings
};

class CurrencyService {
public:
    explicit CurrencyService(std::shared_ptr<db::AppDatabase> database) : m_db(std::move(database)) {}

    // Adds the currency `code` or replaces its name, symbol, rate and refresh
    // time. The rate is the draft's `rateToAnchor` when given, else 1 ÷
    // `price`. A non-blank `rateSource` is noted in the online-rate settings with the command's
    // time. Fails with validation on a bad code ("币种代码须为 3–8 位英文字母"),
    // the anchor ("人民币是本位币，汇率固定为 1"), a bad name ("币种名称须为
    // 1–30 字"), a bad price or rate, or a source over 200 characters.
    QCoro::Task<> saveCurrency(QString commandId, QString code, CurrencyDraft draft);

    // Deletes the currency. Fails with validation "本位币不能删除" for a blank
    // code or "CNY", and "已有账户或账单使用该币种，不能删除" while an account or a
    // record's currency snapshot uses it. A missing row is no error.
    QCoro::Task<> deleteCurrency(QString commandId, QString code);

    // The editor's suggestion for `code` from a fetched set; none for "CNY",
    // a missing or unusable entry, or a price that rounds to 0 even at 8
    // fraction digits. Never fails.
    static std::optional<FetchedRateSuggestion> lookupFetchedRate(const FetchedExchangeRates& rates,
                                                                  const QString& code);

    // ---- online-rate settings ----

    // The stored settings, the defaults when missing or corrupt. Storage
    // errors come as their Failure.
    QCoro::Task<OnlineRateSettings> getOnlineRateSettings();
    // Emits the settings now and after every committed change of the
    // preferences (the defaults when missing or corrupt).
    std::unique_ptr<db::Subscription>
    watchOnlineRateSettings(std::function<void(OnlineRateSettings)> onResult,
                            std::function<void(std::exception_ptr)> onError = nullptr);
    // Validates (before the command), stores and returns the settings as
    // stored, on a first run and on a replay alike.
    QCoro::Task<OnlineRateSettings> saveOnlineRateSettings(QString commandId, OnlineRateSettings settings);

    // ---- online rates ----

    // Fetches the rates relative to "CNY" outside any transaction, then in
    // one command stores the rates that changed, notes the time and source in
    // the settings and journals the outcome. The journal is checked before
    // the fetch and again inside the write: a known id replays its stored
    // outcome without fetching. Without foreign currencies nothing is fetched.
    // Fails with the command id's failures, unsupportedCapability (provider
    // not available), the fetch's failure, or validation "汇率来源标识过长".
    QCoro::Task<OnlineRateSyncResult> syncOnlineRates(QString commandId,
                                                      std::shared_ptr<ExchangeRateProvider> provider);

    // Runs syncOnlineRates with an automatic id when the settings say it is
    // due (a currency refreshed after the last recorded synchronisation
    // counts as one). Gives nothing when not due, when the provider is not
    // available, or when the synchronisation fails for any reason; storage
    // errors while reading the settings and currencies pass through.
    QCoro::Task<std::optional<OnlineRateSyncResult>>
    runAutoSyncIfNeeded(std::shared_ptr<ExchangeRateProvider> provider);

    // Fetches the rates without storing any currency, and notes the time and
    // source of the fetch in the settings. Fails like syncOnlineRates.
    QCoro::Task<FetchedExchangeRates> fetchLiveExchangeRates(std::shared_ptr<ExchangeRateProvider> provider);

    // ---- the commands as values (run awaited above, or with runCommandIn
    // inside a caller's transaction). Results: the normalised code, the
    // settings' stored text (OnlineRateSettings::parse), the sync outcome's
    // text (OnlineRateSyncResult::parse) ----
    static Command saveCurrencyCommand(const QString& code, const CurrencyDraft& draft);
    static Command deleteCurrencyCommand(const QString& code);
    // Validates the settings first (the builder throws the validation).
    static Command saveOnlineRateSettingsCommand(const OnlineRateSettings& settings);
    // Stores the fetched rates that changed; none: nothing was fetched (no
    // foreign currency), only the time is noted in the outcome.
    static Command syncOnlineRatesCommand(std::optional<FetchedExchangeRates> fetched);

private:
    std::shared_ptr<db::AppDatabase> m_db;
};

} // namespace zm::catalog
