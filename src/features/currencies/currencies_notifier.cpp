/*
 * Turns the currency list and the online-rate settings into the values the page draws, and runs
 * the page's writes as coroutines. Input changes arrive in inputsChanged, which compares the new
 * state with the held one and signals only a difference. A write takes its command id from a
 * payload holding the counter, waits for the service through m_action.step, and moves the counter
 * only afterwards. The writes share m_counter, m_commandIds and m_action, so the order of these
 * steps matters in each of them.
 */
#include "features/currencies/currencies_notifier.h"

#include "core/dropped.h"
#include "core/failure.h"
#include "data/catalog/currency_service.h"
#include "domain/ledger/rate_table.h"
#include "features/currencies/online_rate_providers.h"
#include "features/framework/app_providers.h"
#include "features/backup/backup_public.h"

#include <algorithm>

namespace zm::currencies {

CurrenciesNotifier::CurrenciesNotifier(QObject* parent) : fw::ScreenViewModel(parent)
{
    coalesceInputChanges();
    // Fills the card's texts from default settings, so it is complete before any input has a
    // value.
    redrawCard();
}

CurrenciesNotifier::~CurrenciesNotifier() = default;

void CurrenciesNotifier::followInputs()
{
    inputs().follow(currenciesProvider);
    inputs().follow(onlineRateSettingsProvider);
}

void CurrenciesNotifier::inputsChanged()
{
    // A missing value leaves the previous settings in place, so the card keeps what it last drew.
    if (std::optional<catalog::OnlineRateSettings> settings = inputs().valueOf(onlineRateSettingsProvider))
        m_settings = std::move(*settings);
    redrawCard();

    CurrenciesListState next;
    const std::optional<std::vector<db::Currency>> currencies = inputs().valueOf(currenciesProvider);
    if (currencies) {
        // The settings stream and the list re-emit apart after a write:
        // rows are built again only when the list itself changed.
        if (!m_rowsBuiltFrom || *m_rowsBuiltFrom != *currencies) {
            m_rows.setRows(currencyRowsOf(*currencies));
            m_rowsBuiltFrom = *currencies;
        }
        next.loading = false;
        next.hasRows = !m_rows.rows().empty();
        for (const CurrencyRow& row : m_rows.rows())
            next.codes.append(row.code);
    } else {
        // A database that cannot be opened fails the list too.
        next.errorMessage = container() ? container()->snapshot(currenciesProvider, false).errorMessage : QString();
        // Neither a value nor an error text means the list is still loading; an error text ends
        // the loading state.
        next.loading = next.errorMessage.isEmpty();
    }
    if (next != m_list) {
        // Replaced before the signal, because QML reads the state back through list() when
        // notified.
        m_list = std::move(next);
        emit listChanged();
    }
}

// The card and the switches both start from this value, so a save changes one field of what is
// shown.
catalog::OnlineRateSettings CurrenciesNotifier::drawnSettings() const
{
    return m_settings.value_or(catalog::OnlineRateSettings());
}

// Composes the whole card anew from m_settings and m_syncing, so callers change those first and
// then call this.
void CurrenciesNotifier::redrawCard()
{
    const catalog::OnlineRateSettings s = drawnSettings();
    OnlineRateCard next;
    next.enabled = s.enabled();
    next.autoSync = s.autoSyncOnLaunch();
    next.customEndpointUrl = s.customEndpointUrl();
    next.sourceLine = sourceLineOf(s);
    next.lastSyncLine = lastSyncLineOf(s);
    next.syncing = m_syncing;
    if (next != m_card) {
        m_card = std::move(next);
        emit cardChanged();
    }
}

// Retires the ids of earlier payloads: after a deletion, ["delete", 3, "USD"] becomes ["delete",
// 4, "USD"]. A failed write never gets here, so its retry builds the payload with 3 again.
void CurrenciesNotifier::countWrite()
{
    ++m_counter;
    emit writeCounterChanged();
}

void CurrenciesNotifier::report(std::exception_ptr failure) { emit message(failureMessageOf(failure)); }

void CurrenciesNotifier::dialogSaved() { countWrite(); }

// ---- delete ----

void CurrenciesNotifier::deleteCurrency(const QString& code)
{
    // The anchor currency is never deleted from this page; the call returns without a message.
    if (code.isEmpty() || code == ledger::kAnchorCurrency)
        return;
    deleteImpl(code);
}

// The code is taken by value because the coroutine can outlive the string its caller referred to.
QCoro::Task<> CurrenciesNotifier::deleteImpl(QString code)
{
    std::function<QCoro::Task<>()> body = [this, code]() -> QCoro::Task<> {
        const nlohmann::ordered_json payload = nlohmann::ordered_json::array({"delete", m_counter, code.toStdString()});
        // The id is settled before the first wait, so a counter that moves meanwhile does not
        // change this command.
        const QString id = m_commandIds.forPayload(payload);
        std::shared_ptr<catalog::CurrencyService> service =
            co_await m_action.step(container()->read(currencyServiceProvider));
        QCoro::Task<> deleting = service->deleteCurrency(id, code);
        co_await m_action.step(std::move(deleting));
        countWrite();
    };
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) { report(e); };
    co_await m_action.launch(std::move(body), std::move(failed));
}

// ---- settings ----

QCoro::Task<bool> CurrenciesNotifier::saveSettings(catalog::OnlineRateSettings settings)
{
    // The settings are part of the payload, so a retry with different values is a different
    // command. The result is true once they are stored and false after a Failure that has already
    // been reported.
    const nlohmann::ordered_json payload =
        nlohmann::ordered_json::array({"online-settings", m_counter, settings.toJson()});
    const QString id = m_commandIds.forPayload(payload);
    try {
        std::shared_ptr<catalog::CurrencyService> service =
            co_await m_action.step(container()->read(currencyServiceProvider));
        QCoro::Task<catalog::OnlineRateSettings> saving = service->saveOnlineRateSettings(id, settings);
        co_await m_action.step(std::move(saving));
    } catch (const fw::OwnerGone&) {
        // The page is gone, so none of its members may be touched; the exception travels on and
        // ends the calling body too.
        throw;
    } catch (const Failure&) {
        report(std::current_exception());
        co_return false;
    }
    countWrite();
    if (container())
        invalidateOnlineRateProviders(*container());
    co_return true;
}

void CurrenciesNotifier::setOnlineEnabled(bool enabled)
{
    if (m_syncing || !container())
        return;
    std::function<QCoro::Task<>()> body = [this, enabled]() -> QCoro::Task<> {
        co_await saveSettings(drawnSettings().copyWith(enabled));
    };
    m_action.launch(std::move(body));
}

void CurrenciesNotifier::setAutoSync(bool autoSync)
{
    if (m_syncing || !container())
        return;
    std::function<QCoro::Task<>()> body = [this, autoSync]() -> QCoro::Task<> {
        // nullopt keeps a field as it is, so only the second one, the automatic synchronisation,
        // is replaced.
        co_await saveSettings(drawnSettings().copyWith(std::nullopt, autoSync));
    };
    m_action.launch(std::move(body));
}

void CurrenciesNotifier::saveCustomSource(const QString& url)
{
    if (m_syncing || !container())
        return;
    saveSourceImpl(url);
}

QCoro::Task<> CurrenciesNotifier::saveSourceImpl(QString url)
{
    std::function<QCoro::Task<>()> body = [this, url]() -> QCoro::Task<> {
        // An empty url is still a value, unlike nullopt, so it replaces the stored address and
        // brings back the public sources.
        const bool saved = co_await saveSettings(drawnSettings().copyWith(std::nullopt, std::nullopt, url));
        if (saved)
            emit message(url.isEmpty() ? QStringLiteral("已恢复使用默认公共汇率源")
                                       : QStringLiteral("已保存自定义汇率源"));
    };
    co_await m_action.launch(std::move(body));
}

// ---- manual synchronisation ----

void CurrenciesNotifier::syncNow()
{
    if (m_syncing || !container())
        return;
    // Set before the coroutine starts, so a second call during any of its waits stops at the check
    // above.
    m_syncing = true;
    redrawCard();
    syncImpl();
}

QCoro::Task<> CurrenciesNotifier::syncImpl()
{
    std::function<QCoro::Task<>()> body = [this]() -> QCoro::Task<> {
        const nlohmann::ordered_json payload = nlohmann::ordered_json::array({"online-sync-now", m_counter});
        const QString id = m_commandIds.forPayload(payload);
        std::shared_ptr<catalog::CurrencyService> service =
            co_await m_action.step(container()->read(currencyServiceProvider));
        std::shared_ptr<catalog::ExchangeRateProvider> source =
            co_await m_action.step(container()->read(exchangeRateProviderInstanceProvider));
        QCoro::Task<catalog::OnlineRateSyncResult> syncing = service->syncOnlineRates(id, source);
        const catalog::OnlineRateSyncResult result = co_await m_action.step(std::move(syncing));
        // The settings stream and the list follow the write by themselves.
        countWrite();
        // The rows may not have followed the write yet, so updated rates also prove that foreign
        // currencies exist: with only the anchor row present and updatedCount 2, the second
        // argument below is still true.
        const bool hasForeign =
            std::any_of(m_rows.rows().begin(), m_rows.rows().end(), [](const CurrencyRow& r) { return !r.anchor; });
        emit message(syncMessageOf(result, hasForeign || result.updatedCount > 0));
    };
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) { report(e); };
    const bool alive = co_await m_action.launch(std::move(body), std::move(failed));
    Q_UNUSED(alive);
    // launch ends quietly when the page went; the flag is only touched while it lives.
    if (m_action.liveness()) {
        // Cleared after a reported failure as well as after a success, so syncNow can be used
        // again.
        m_syncing = false;
        redrawCard();
    }
}

// ---- automatic synchronisation on opening ----

void CurrenciesNotifier::checkAutoSyncOnOpen()
{
    if (m_autoSyncStarted || !container())
        return;
    // Never reset, so an attempt that fails or finds nothing due is not repeated by this page.
    m_autoSyncStarted = true;
    autoSyncImpl();
}

QCoro::Task<> CurrenciesNotifier::autoSyncImpl()
{
    // Taken before the first wait and kept in the coroutine, so the check at the end does not read
    // a member of a page that may be gone.
    fw::Liveness alive = m_action.liveness();
    std::function<QCoro::Task<>()> body = [this]() -> QCoro::Task<> {
        std::shared_ptr<catalog::CurrencyService> service =
            co_await m_action.step(container()->read(currencyServiceProvider));
        // Asked from the service, since m_settings may still be empty when the page has just
        // opened.
        const catalog::OnlineRateSettings settings = co_await m_action.step(service->getOnlineRateSettings());
        const DatabasePtr database = co_await m_action.step(container()->read(databaseProvider));
        // The database's clock decides whether a synchronisation is due; if not, the rate source
        // and the backup service are not even read.
        if (!settings.shouldAutoSync(database->clock()))
            co_return;
        std::shared_ptr<catalog::ExchangeRateProvider> source =
            co_await m_action.step(container()->read(exchangeRateProviderInstanceProvider));
        const BackupServicePtr backup = co_await m_action.step(container()->read(zorvelBackupServiceProvider));
        // The task below returns nothing, so its result comes back through this shared slot. The
        // lambda holds shared pointers and not this, so the work itself uses nothing the page
        // owns.
        auto outcome = std::make_shared<std::optional<catalog::OnlineRateSyncResult>>();
        std::function<QCoro::Task<>()> run = [service, source, outcome]() -> QCoro::Task<> {
            *outcome = co_await service->runAutoSyncIfNeeded(source);
        };
        if (backup) {
            QCoro::Task<> scoped = backup->runInSilentMaintenanceScope(std::move(run));
            co_await m_action.step(std::move(scoped));
        } else {
            co_await m_action.step(run());
        }
        // An empty slot means there is no result to show, so no provider is invalidated.
        if (!outcome->has_value())
            co_return;
        // Any result refreshes the settings, but the currency list is reloaded only when a rate
        // was updated; updatedCount 0 leaves it alone.
        container()->invalidate(onlineRateSettingsProvider);
        if ((*outcome)->updatedCount > 0)
            container()->invalidate(currenciesProvider);
    };
    fw::AsyncAction::FailureHandler silent = [](std::exception_ptr) {};
    // Wraps the body so that a Failure is counted before it is dropped; the empty handler alone
    // would leave no trace of it.
    std::function<QCoro::Task<>()> guarded = [body]() -> QCoro::Task<> {
        try {
            co_await body();
        } catch (const fw::OwnerGone&) {
            throw;
        } catch (const Failure&) {
            // The automatic synchronisation says nothing about its failures.
            countDropped(DropReason::outsideRefusal);
        }
    };
    co_await m_action.launch(std::move(guarded), std::move(silent));
    if (alive)
        emit autoSyncChecked();
}

} // namespace zm::currencies
