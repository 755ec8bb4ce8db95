/*
 * Turns currency edits and online exchange rates into journalled commands on the currency table
 * and the stored rate settings. An edit or deletion is checked inside the action that writes it,
 * on the connection the command runs with. A synchronisation looks up its command id first,
 * fetches outside any transaction, then applies the rates in one command. Currency rows carry
 * their own refresh time and the settings carry the last sync time and source; the automatic run
 * weighs both to decide whether a fetch is due.
 */
#include "data/catalog/currency_service.h"

#include "core/dropped.h"
#include "data/catalog/command_values.h"
#include "data/db/preferences.h"
#include "data/db/tables/currency_table.h"
#include "domain/catalog/currency_catalog.h"
#include "domain/ledger/rate_table.h"

#include <QRegularExpression>

namespace zm::catalog {

namespace {

using db::Connection;

constexpr int kMaxCurrencyNameLength = 30;

using catalog::invalid;
using catalog::jsonOptional;
using catalog::jsonText;

// Checks the draft in order, so the first problem found is the one reported, and writes only after
// the rate has parsed. Returns the normalised code as the command's result.
QString saveCurrencyAction(Connection& c, qint64 nowMs, const QString& code, const CurrencyDraft& draft)
{
    const QString& name = draft.name;
    const QString& symbol = draft.symbol;
    const QString& price = draft.price;
    const std::optional<QString>& rateToAnchor = draft.rateToAnchor;
    const std::optional<QString>& rateSource = draft.rateSource;
    // The pattern ends in \z, not $, because $ would also match before a trailing line break.
    // Being static, it is compiled once.
    static const QRegularExpression codePattern(QStringLiteral("^[A-Z]{3,8}\\z"));
    const std::optional<QString> normalized = ledger::normalizeCurrency(code);
    if (!normalized || !codePattern.match(*normalized).hasMatch())
        throw invalid(QStringLiteral("币种代码须为 3–8 位英文字母"));
    if (*normalized == ledger::kAnchorCurrency)
        throw invalid(QStringLiteral("人民币是本位币，汇率固定为 1"));
    const QString trimmedName = name.trimmed();
    if (trimmedName.isEmpty() || trimmedName.size() > kMaxCurrencyNameLength)
        throw invalid(QStringLiteral("币种名称须为 1–30 字"));
    // A rate given directly wins, and the price text is then not parsed at all. Without one, the
    // rate is derived from the price.
    const QString rate = rateToAnchor ? parseRateToAnchor(*rateToAnchor) : rateToAnchorFromPrice(price);
    const QString trimmedSymbol = symbol.trimmed();

    // The upsert also serves edits of an existing code. The refresh time is stamped even when only
    // the name changed, and runAutoSyncIfNeeded counts that stamp as a recent refresh. A blank
    // symbol falls back to the code, so a currency saved here without one still has something to
    // show.
    c.upsert(db::CurrenciesTable(),
             db::CurrenciesCompanion{.code = *normalized,
                                     .name = trimmedName,
                                     .symbol = trimmedSymbol.isEmpty() ? *normalized : trimmedSymbol,
                                     .rateToAnchor = rate,
                                     .anchorCode = ledger::kAnchorCurrency,
                                     .rateRefreshTime = nowMs});
    // Naming a source marks the rate as an online one, so the settings take this moment as the
    // last sync time. With an absent or blank source the settings stay untouched.
    const QString source = rateSource.value_or(QString()).trimmed();
    if (!source.isEmpty())
        writeOnlineRateSettings(
            c, readOnlineRateSettingsLenient(c).copyWith(std::nullopt, std::nullopt, std::nullopt, nowMs, source));
    return *normalized;
}

// Refuses while an account or a record still names the currency. A foreign code with no row passes
// the checks, deletes nothing and succeeds.
QString deleteCurrencyAction(Connection& c, const QString& code)
{
    const std::optional<QString> normalized = ledger::normalizeCurrency(code);
    if (!normalized || *normalized == ledger::kAnchorCurrency)
        throw invalid(QStringLiteral("本位币不能删除"));
    // Binds the one normalised code as ?1, which a query may use more than once, as the record
    // count does for its two JSON paths.
    auto countOf = [&](const QString& sql) {
        const db::ResultRows rows = c.select(sql, {*normalized});
        return rows.empty() ? 0 : rows.front().intValue(u"n").value_or(0);
    };
    // Account currencies are trimmed and upper-cased before comparing, so an account holding " usd
    // " still blocks the deletion of USD.
    const qint64 accounts = countOf(QStringLiteral("SELECT COUNT(*) AS n FROM asset WHERE UPPER(TRIM(currency)) = ?1"));
    // A damaged extra_info must not abort the count for every other record.
    const qint64 records = countOf(QStringLiteral(
        "SELECT COUNT(*) AS n FROM record WHERE CASE WHEN json_valid(extra_info) THEN json_extract(extra_info, "
        "'$.curr.sc') = ?1 OR json_extract(extra_info, '$.curr.ac') = ?1 ELSE 0 END"));
    if (accounts > 0 || records > 0)
        throw invalid(QStringLiteral("已有账户或账单使用该币种，不能删除"));
    c.deleteWhere(db::CurrenciesTable(), QStringLiteral("code = ?"), {*normalized});
    return *normalized;
}

} // namespace

QString parseRateToAnchor(const QString& text)
{
    // The text is wrapped as a JSON string value, not parsed as JSON, so typed rates go through
    // the same conversion as quotes from a provider: 7.2 arrives as the string "7.2".
    return convertOnlineQuoteToRateToAnchor(Json(jsontext::toStd(text.trimmed())));
}

// Settings text that fails to parse reads as the defaults, so a damaged preference cannot block a
// save or a sync. A caller that then writes back a modified copy replaces the damaged text for
// good.
OnlineRateSettings readOnlineRateSettingsLenient(Connection& db)
{
    const std::optional<QString> text = db::readPreference(db, db::prefs::onlineRateSettings);
    try {
        return OnlineRateSettings::parse(text);
    } catch (const Failure&) {
        return OnlineRateSettings();
    }
}

void writeOnlineRateSettings(Connection& db, const OnlineRateSettings& settings)
{
    db::writePreference(db, db::prefs::onlineRateSettings, settings.validated().encode());
}

namespace {

// The payload is part of the command's key together with its id, so a changed shape would no
// longer match commands already journalled. A draft with neither optional keeps the five-element
// v1 form; one with either uses v2, where the absent one is null.
Json saveCurrencyPayload(const QString& code, const CurrencyDraft& d)
{
    return d.rateToAnchor || d.rateSource
        ? Json::array({"save-currency-v2", jsonText(code), jsonText(d.name), jsonText(d.symbol), jsonText(d.price),
                       jsonOptional(d.rateToAnchor), jsonOptional(d.rateSource)})
        : Json::array({"save-currency-v1", jsonText(code), jsonText(d.name), jsonText(d.symbol), jsonText(d.price)});
}

} // namespace

Command CurrencyService::saveCurrencyCommand(const QString& code, const CurrencyDraft& draft)
{
    // Code and draft are captured by value because the action can run after the caller's
    // references have ended.
    return Command{saveCurrencyPayload(code, draft),
                   [code, draft](Connection& c, qint64 nowMs) { return saveCurrencyAction(c, nowMs, code, draft); }};
}

Command CurrencyService::deleteCurrencyCommand(const QString& code)
{
    return Command{Json::array({"delete-currency-v1", jsonText(code)}),
                   [code](Connection& c, qint64) { return deleteCurrencyAction(c, code); }};
}

QCoro::Task<> CurrencyService::saveCurrency(QString commandId, QString code, CurrencyDraft draft)
{
    co_await awaitCommand(m_db, std::move(commandId), saveCurrencyCommand(code, draft));
}

QCoro::Task<> CurrencyService::deleteCurrency(QString commandId, QString code)
{
    co_await awaitCommand(m_db, std::move(commandId), deleteCurrencyCommand(code));
}

// Offers a price for the editor without writing anything. The result is empty for a malformed
// code, the anchor, a code the fetch lacks, an unreadable quote, or a rate whose price would
// display as 0.
std::optional<FetchedRateSuggestion> CurrencyService::lookupFetchedRate(const FetchedExchangeRates& rates,
                                                                        const QString& code)
{
    const std::optional<QString> normalized = ledger::normalizeCurrency(code);
    if (!normalized || *normalized == ledger::kAnchorCurrency)
        return std::nullopt;
    const auto entry = rates.rates.constFind(*normalized);
    if (entry == rates.rates.constEnd())
        return std::nullopt;
    try {
        const QString rate = parseRateToAnchor(*entry);
        // A rate so large that four digits show no price shows eight.
        const QString price = displayPriceFromRateToAnchor(rate);
        if (price != QLatin1String("0"))
            return FetchedRateSuggestion{price, rate, rates.sourceLabel};
    } catch (const Failure&) {
        countDropped(DropReason::unparsedInput);
    }
    return std::nullopt;
}

QCoro::Task<OnlineRateSettings> CurrencyService::getOnlineRateSettings()
{
    auto reading = m_db->read([](Connection& c) { return readOnlineRateSettingsLenient(c); });
    OnlineRateSettings settings = co_await std::move(reading);
    co_return settings;
}

std::unique_ptr<db::Subscription>
CurrencyService::watchOnlineRateSettings(std::function<void(OnlineRateSettings)> onResult,
                                         std::function<void(std::exception_ptr)> onError)
{
    // Damaged settings text reaches onResult as default settings, not onError, because the lenient
    // read absorbs the parse failure.
    return m_db->watch([](Connection& c) { return readOnlineRateSettingsLenient(c); }, std::move(onResult),
                       std::move(onError), {QStringLiteral("zm_preference")});
}

Command CurrencyService::saveOnlineRateSettingsCommand(const OnlineRateSettings& settings)
{
    // Validated while the command is built, so the payload, the stored text and the result all
    // derive from the same value.
    const OnlineRateSettings valid = settings.validated();
    return Command{Json::array({"online-rate-settings-save-v1", valid.toJson()}), [valid](Connection& c, qint64) {
                       writeOnlineRateSettings(c, valid);
                       return valid.encode();
                   }};
}

QCoro::Task<OnlineRateSettings> CurrencyService::saveOnlineRateSettings(QString commandId, OnlineRateSettings settings)
{
    const QString result = co_await awaitCommand(m_db, std::move(commandId), saveOnlineRateSettingsCommand(settings));
    co_return OnlineRateSettings::parse(result);
}

// ---- online rates -------------------------------------------------------------

namespace {

const char* const kSyncOnlineRatesCommand = "sync-online-rates-v1";

bool isForeignCode(const QString& code)
{
    const std::optional<QString> normalized = ledger::normalizeCurrency(code);
    return normalized && *normalized != ledger::kAnchorCurrency;
}

// Whether the stored rate text already holds the fetched value.
bool sameRate(const QString& stored, const DecimalValue& fetched)
{
    try {
        const DecimalValue current = DecimalValue::parse(stored.trimmed());
        // Both values are compared as whole units at the larger scale: a stored 7.20 at scale 2
        // and a fetched 7.2 at scale 1 both count 720 units, so they are equal. Above scale 30
        // they count as different and the row is simply rewritten.
        const int scale = std::max(current.scale(), fetched.scale());
        return scale <= 30 && current.unitsAt(scale) == fetched.unitsAt(scale);
    } catch (const Failure&) {
        // A stored rate that cannot be read is never equal, so the sync replaces it.
        return false;
    }
}

void noteRateSource(Connection& c, qint64 nowMs, const QString& sourceLabel)
{
    writeOnlineRateSettings(
        c, readOnlineRateSettingsLenient(c).copyWith(std::nullopt, std::nullopt, std::nullopt, nowMs, sourceLabel));
}

// What a synchronisation reads before it fetches: the journalled result of
// its id, if any, and whether a foreign currency is in the table.
struct SyncStart {
    std::optional<QString> known;
    bool anyForeign = false;
};

bool hasForeignCurrency(Connection& c)
{
    for (const db::Currency& row : c.selectRows(db::CurrenciesTable()))
        if (isForeignCode(row.code))
            return true;
    return false;
}

// Only updates currencies already in the table; fetched codes without a row are ignored. A
// missing, unreadable or non-positive rate goes to skippedCodes, while an unchanged one appears in
// neither list. With USD changed, EUR equal and JPY not fetched, the result is updated USD,
// skipped JPY, count 1.
OnlineRateSyncResult applyFetchedRates(Connection& c, qint64 nowMs, const FetchedExchangeRates& fetched)
{
    OnlineRateSyncResult result;
    result.syncedAtMs = nowMs;
    result.sourceLabel = fetched.sourceLabel;
    for (const db::Currency& row : c.selectRows(db::CurrenciesTable())) {
        const QString code = row.code.trimmed().toUpper();
        if (code.isEmpty() || code == ledger::kAnchorCurrency)
            continue;
        const auto entry = fetched.rates.constFind(code);
        std::optional<DecimalValue> rate;
        if (entry != fetched.rates.constEnd()) {
            try {
                rate = DecimalValue::parse(*entry);
            } catch (const Failure&) {
                countDropped(DropReason::unparsedInput);
            }
        }
        if (!rate || rate->sign() <= 0) {
            result.skippedCodes << code;
            continue;
        }
        // An unchanged row keeps its old refresh time as well as its rate.
        if (sameRate(row.rateToAnchor, *rate))
            continue;
        // One cached statement for every changed row.
        c.execute(QStringLiteral("UPDATE currency SET rate_to_anchor = ?1, rate_refresh_time = ?2 WHERE code = ?3"),
                  {*entry, nowMs, row.code});
        result.updatedCodes << code;
    }
    result.updatedCount = result.updatedCodes.size();
    // Runs even when no rate changed, so the sync still counts as done and the next automatic run
    // measures from it.
    noteRateSource(c, nowMs, fetched.sourceLabel);
    return result;
}

} // namespace

Command CurrencyService::syncOnlineRatesCommand(std::optional<FetchedExchangeRates> fetched)
{
    // The fetched rates stay out of the payload. That lets syncOnlineRates compute the key before
    // it has fetched anything, and a repeat of the id matches even if the rates have moved since.
    return Command{Json::array({kSyncOnlineRatesCommand, jsontext::toStd(ledger::kAnchorCurrency)}),
                   [fetched = std::move(fetched)](Connection& c, qint64 nowMs) {
                       if (fetched)
                           return applyFetchedRates(c, nowMs, *fetched).encode();
                       // Without rates the command writes no currency row and no settings; its
                       // result carries just the time.
                       OnlineRateSyncResult empty;
                       empty.syncedAtMs = nowMs;
                       return empty.encode();
                   }};
}

QCoro::Task<OnlineRateSyncResult> CurrencyService::syncOnlineRates(QString commandId,
                                                                   std::shared_ptr<ExchangeRateProvider> provider)
{
    const CommandKey key = CommandKey::of(commandId, syncOnlineRatesCommand(std::nullopt).payload);

    // The journal and whether any foreign currency is there, in one unit.
    // Lambdas handed to a co_await are named locals (GCC 12 destroys
    // temporaries of a co_await expression twice).
    auto start = [key](Connection& c) {
        SyncStart s;
        s.known = journalledResult(c, key);
        if (!s.known)
            s.anyForeign = hasForeignCurrency(c);
        return s;
    };
    const SyncStart started = co_await awaitWriteUnit<SyncStart>(m_db, start);
    // A repeated id returns its stored result before the provider is consulted, so a repeat needs
    // no network.
    if (started.known)
        co_return OnlineRateSyncResult::parse(*started.known);
    provider->capability().ensureAvailable();

    const bool anyForeign = started.anyForeign;
    std::optional<FetchedExchangeRates> fetched;
    // The fetch runs outside any transaction; the command checks the journal again.
    if (anyForeign)
        fetched = co_await provider->fetchRatesRelativeToBase(ledger::kAnchorCurrency);
    const QString result =
        co_await awaitCommand(m_db, std::move(commandId), syncOnlineRatesCommand(std::move(fetched)));
    co_return OnlineRateSyncResult::parse(result);
}

QCoro::Task<std::optional<OnlineRateSyncResult>>
CurrencyService::runAutoSyncIfNeeded(std::shared_ptr<ExchangeRateProvider> provider)
{
    OnlineRateSettings settings = co_await getOnlineRateSettings();
    const qint64 nowMs = m_db->clock();
    qint64 lastSync = settings.lastSyncedAtMs();
    // A currency saved by hand stamps its row but may leave the settings alone, so the newest
    // foreign row can be later than the last sync. With a last sync at 1000 and a row refreshed at
    // 5000, the due check uses 5000. The adjusted settings are a local copy and are not stored.
    if (lastSync > 0) {
        auto newestForeignRefresh = [](Connection& c) {
            qint64 newest = 0;
            for (const db::Currency& row : c.selectRows(db::CurrenciesTable()))
                if (isForeignCode(row.code))
                    newest = std::max(newest, row.rateRefreshTime);
            return newest;
        };
        const qint64 newestRefresh = co_await awaitWriteUnit<qint64>(m_db, newestForeignRefresh);
        if (newestRefresh > lastSync) {
            lastSync = newestRefresh;
            settings = settings.copyWith(std::nullopt, std::nullopt, std::nullopt, lastSync);
        }
    }
    if (!settings.shouldAutoSync(nowMs) || !provider->capability().isAvailable())
        co_return std::nullopt;

    // The id joins the current time and the last sync, such as auto-online-rate-sync-90000-5000,
    // so a later run gets a fresh id and is not answered from the journal.
    const QString commandId = QStringLiteral("auto-online-rate-sync-%1-%2").arg(nowMs).arg(lastSync);
    std::optional<OnlineRateSyncResult> result;
    // Only a Failure from the sync is absorbed, and the caller then sees the same empty result as
    // when no sync was due. Failures of the earlier reads still reach the caller.
    try {
        result = co_await syncOnlineRates(commandId, provider);
    } catch (const Failure&) {
        // The automatic run stays silent; the next one tries again.
        result.reset();
    }
    co_return result;
}

// Returns live rates without changing any currency row, yet records the source and time in the
// settings, which moves the last sync time the automatic run starts from. If that write fails, the
// call fails although the fetch succeeded.
QCoro::Task<FetchedExchangeRates>
CurrencyService::fetchLiveExchangeRates(std::shared_ptr<ExchangeRateProvider> provider)
{
    provider->capability().ensureAvailable();
    FetchedExchangeRates fetched = co_await provider->fetchRatesRelativeToBase(ledger::kAnchorCurrency);
    const QString label = fetched.sourceLabel;
    const qint64 nowMs = m_db->clock();
    // No command wraps this write, so it opens its own transaction to keep reading and rewriting
    // the settings together.
    auto note = [label, nowMs](Connection& c) { c.transaction([&] { noteRateSource(c, nowMs, label); }); };
    co_await awaitWriteUnit<void>(m_db, note);
    co_return fetched;
}

} // namespace zm::catalog
