/*
 * Backs the currency dialog: edits and lookups change member fields, and redraw() turns them into
 * one form snapshot, published when it differs from the last. Automatic lookups, the fetch button
 * and a save without a price meet in fetchAndApply, which gets its rates from ensureRatesFetched,
 * either those already held or those of a shared job. A generation counter lets a late automatic
 * result be dropped once newer input has arrived. A save with a price goes through saveImpl to
 * persist; one without a price first needs a quote, and asks the user when online rates are off.
 */
#include "features/currencies/currency_dialog_notifier.h"

#include "core/dropped.h"
#include "data/db/awaited_error.h"
#include "core/failure.h"
#include "data/catalog/currency_service.h"
#include "domain/catalog/currency_catalog.h"
#include "domain/ledger/rate_table.h"
#include "features/currencies/online_rate_providers.h"
#include "features/framework/app_providers.h"

#include <QRegularExpression>

#include <coroutine>
#include <exception>
#include <utility>
#include <vector>

namespace zm::currencies {

namespace {

// Compared with QString::size(), which counts UTF-16 units, so a character outside the basic plane
// counts as two. The error text in save() spells out the same limit and has to change with it.
constexpr qsizetype kMaxDialogNameLength = 30;

const QString kOffline = QStringLiteral("默认离线（未开启联网汇率）");

QString missingRateText(const QString& code)
{
    return QStringLiteral("未查询到 ") + code + QStringLiteral(" 的在线汇率，请手动填写汇率");
}

} // namespace

// One network fetch of the dialog, which every lookup started meanwhile
// joins. Finished once, by the coroutine that runs the fetch.
struct CurrencyDialogNotifier::FetchJob {
    // Set before the waiters are resumed, so a coroutine that awaits the job during or after
    // finish() goes straight on instead of joining a list that is not resumed again.
    bool done = false;
    // joinFetch looks at the error first and dereferences the rates only without one, so a job
    // finished without an error must hold rates.
    std::optional<catalog::FetchedExchangeRates> rates;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;

    void finish()
    {
        done = true;
        // The list is swapped out before the loop, so a resumed coroutine that adds a waiter
        // cannot invalidate the iteration.
        for (std::coroutine_handle<> h : std::exchange(waiters, {}))
            h.resume();
    }
};

namespace {

struct FetchJobAwaiter {
    // Shared ownership keeps the job alive for a suspended joiner even after m_inFlight has been
    // reset or points to a newer job.
    std::shared_ptr<CurrencyDialogNotifier::FetchJob> job;
    bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<> h) const;
    void await_resume() const noexcept {}
};

} // namespace

CurrencyDialogNotifier::CurrencyDialogNotifier(QObject* parent) : fw::ScreenViewModel(parent) { redraw(); }

CurrencyDialogNotifier::~CurrencyDialogNotifier() = default;

// ---- opening ----

void CurrencyDialogNotifier::beginAdd(const QStringList& existingCodes)
{
    m_existing.reset();
    m_presets.clear();
    for (const catalog::WorldCurrencySpec& spec : catalog::searchWorldCurrencies(existingCodes)) {
        CurrencyPresetOption option;
        option.value = spec.code;
        option.label = spec.name + QStringLiteral("（") + spec.code + QStringLiteral("）");
        // The avatar falls back to the code, so a currency without a symbol still gets a
        // character.
        option.avatarText = firstGrapheme(spec.symbol.isEmpty() ? spec.code : spec.symbol);
        option.searchText = spec.code + QLatin1Char(' ') + spec.name + QLatin1Char(' ') + spec.symbol + QLatin1Char(' ')
            + spec.keywords;
        option.tileKey = QStringLiteral("currency-preset-") + spec.code;
        m_presets.append(std::move(option));
    }
    emit presetsChanged();
    redraw();
}

void CurrencyDialogNotifier::beginEdit(const CurrencyEntry& existing, const QStringList& existingCodes)
{
    // Editing offers no catalogue and editCode() refuses changes, so there is no choice from which
    // existing codes would have to be excluded.
    Q_UNUSED(existingCodes);
    m_existing = existing;
    m_presets.clear();
    emit presetsChanged();
    m_code = existing.code;
    m_name = existing.name;
    m_symbol = existing.symbol;
    m_price = shownPriceOf(existing.rateToAnchor);
    // Remembered so that saveImpl can tell an untouched price from an edited one and keep the
    // stored rate for the former.
    m_firstPrice = m_price;
    redraw();
}

// ---- drawing ----

QString CurrencyDialogNotifier::normalizedCode() const { return ledger::normalizeCurrency(m_code).value_or(QString()); }

bool CurrencyDialogNotifier::validCode(const QString& code) const
{
    // The end is \z because $ would also accept a trailing newline. The pattern takes upper case
    // only, so callers pass the normalized code: USD matches, while US is too short and a
    // nine-letter code too long.
    static const QRegularExpression pattern(QStringLiteral("^[A-Z]{3,8}\\z"));
    return pattern.match(code).hasMatch();
}

// Rebuilds the whole snapshot from the members, so a method that changes one of them calls this
// afterwards. Comparing with the last form means a call that alters nothing visible sends no
// signal. The busy property also notifies through formChanged, so the saving flag has to stay part
// of the snapshot.
void CurrencyDialogNotifier::redraw()
{
    CurrencyDialogForm next;
    next.editMode = m_existing.has_value();
    next.title = next.editMode ? QStringLiteral("修改汇率") : QStringLiteral("添加币种");
    next.code = m_code;
    next.name = m_name;
    next.symbol = m_symbol;
    next.price = m_price;
    const QString code = normalizedCode();
    next.pricePrefix = QStringLiteral("1 ") + (code.isEmpty() ? QStringLiteral("外币") : code) + QStringLiteral(" = ");
    next.rateLabel = next.editMode ? QStringLiteral("汇率") : QStringLiteral("汇率（留空或点下方可自动联网获取）");
    // The order is a priority. A running fetch hides everything else, and a hand-typed price hides
    // the source label even while a quote is still remembered, because that quote no longer
    // describes the number shown.
    if (m_fetching)
        next.helpText = QStringLiteral("正在联网获取最新汇率…");
    else if (m_priceTyped)
        next.helpText = m_status;
    else if (m_applied)
        next.helpText = QStringLiteral("实时汇率来源：") + m_applied->sourceLabel;
    else
        next.helpText = m_status;
    next.errorText = m_error;
    next.fetching = m_fetching;
    next.saving = m_saving;
    // The normalized code is compared, not the raw text. Without a match presetValue stays null,
    // as it does in edit mode, where the option list is empty.
    for (const CurrencyPresetOption& option : std::as_const(m_presets)) {
        if (option.value.toString() == code) {
            next.presetValue = code;
            break;
        }
    }
    if (next != m_form) {
        m_form = std::move(next);
        emit formChanged();
    }
}

// Fills only blank fields, so text already entered survives, and an unknown code changes nothing.
// The caller does the redraw.
void CurrencyDialogNotifier::autoFillPresetMetadata(const QString& code)
{
    const std::optional<catalog::WorldCurrencySpec> spec = catalog::findWorldCurrency(code);
    if (!spec)
        return;
    if (m_name.trimmed().isEmpty())
        m_name = spec->name;
    if (m_symbol.trimmed().isEmpty())
        m_symbol = spec->symbol;
}

// Without a quote for the code this returns with everything unchanged, so callers that need a
// message test the lookup first. On success the price counts as not typed, which lets redraw()
// show the source and saveImpl use the exact rate.
void CurrencyDialogNotifier::apply(const QString& code, const catalog::FetchedExchangeRates& rates)
{
    const std::optional<catalog::FetchedRateSuggestion> quote =
        catalog::CurrencyService::lookupFetchedRate(rates, code);
    if (!quote)
        return;
    m_price = quote->price;
    m_priceTyped = false;
    // The displayed price is kept beside the exact rate: comparing it with the field later shows
    // whether the quote still stands.
    m_applied = AppliedQuote{code, quote->rateToAnchor, quote->price, quote->source};
    m_error.clear();
    m_status.clear();
}

// Needs m_fetched to be set, since it is dereferenced unchecked. No network request is made here.
bool CurrencyDialogNotifier::applyHeldRate(const QString& code, bool emptyPriceOnMiss)
{
    if (!catalog::CurrencyService::lookupFetchedRate(*m_fetched, code)) {
        // pickPreset asks for this because the field may still show the previous currency's price;
        // editCode has already cleared an untyped price when the code moved away from the applied
        // quote.
        if (emptyPriceOnMiss)
            m_price.clear();
        m_status = missingRateText(code);
        return false;
    }
    apply(code, *m_fetched);
    return true;
}

// ---- edits ----

void CurrencyDialogNotifier::editCode(const QString& text)
{
    if (m_existing)
        return;
    m_code = text;
    const QString code = normalizedCode();
    const std::optional<catalog::WorldCurrencySpec> spec = catalog::findWorldCurrency(code);
    m_error.clear();
    m_status.clear();
    // Until the user types a name it follows the code, and an unknown code empties it, so the name
    // of an earlier code does not linger. The symbol works the same way.
    if (!m_nameTyped)
        m_name = spec ? spec->name : QString();
    if (!m_symbolTyped)
        m_symbol = spec ? spec->symbol : QString();
    // A quote belongs to one code and is dropped when the code changes. A price typed by hand
    // stays.
    if (!m_applied || m_applied->code != code) {
        if (!m_priceTyped)
            m_price.clear();
        m_applied.reset();
    }
    // Waiting for a valid code means that typing U, then US, starts no lookup; the third letter
    // does. The anchor currency is left out because its rate is fixed at 1.
    const bool lookable = !m_priceTyped && validCode(code) && code != ledger::kAnchorCurrency;
    if (lookable && m_fetched)
        applyHeldRate(code, false);
    // Held rates were applied above, so this draw already shows them. Without held rates the new
    // code is drawn first and the lookup starts afterwards.
    redraw();
    if (lookable && !m_fetched)
        autoFetchIfEnabled(code);
}

void CurrencyDialogNotifier::editName(const QString& text)
{
    m_name = text;
    // Text of blanks alone counts as not typed, so the next code change fills the name again.
    m_nameTyped = !text.trimmed().isEmpty();
    m_error.clear();
    redraw();
}

void CurrencyDialogNotifier::editSymbol(const QString& text)
{
    m_symbol = text;
    m_symbolTyped = !text.trimmed().isEmpty();
    redraw();
}

void CurrencyDialogNotifier::editPrice(const QString& text)
{
    m_price = text;
    m_error.clear();
    const QString t = text.trimmed();
    // Emptying the field hands the price back to the automatic lookups and forgets the quote.
    if (t.isEmpty()) {
        m_priceTyped = false;
        m_applied.reset();
    } else if (!m_applied || t != m_applied->displayPrice) {
        // Reached when the text differs from the applied price. With 7.1 applied, 7.15 marks the
        // price as typed, while a report of 7.1 itself leaves the flag as it was.
        m_priceTyped = true;
    }
    redraw();
}

void CurrencyDialogNotifier::pickPreset(const QString& picked)
{
    const std::optional<catalog::WorldCurrencySpec> spec = catalog::findWorldCurrency(picked);
    if (!spec || m_existing)
        return;
    m_code = spec->code;
    m_name = spec->name;
    m_symbol = spec->symbol;
    // A pick replaces all the texts, typed ones included, so the flags are cleared and later code
    // edits may fill the fields again.
    m_nameTyped = m_symbolTyped = m_priceTyped = false;
    m_error.clear();
    m_status.clear();
    m_applied.reset();
    if (m_fetched)
        applyHeldRate(spec->code, true);
    else
        m_price.clear();
    redraw();
    if (!m_fetched)
        autoFetchIfEnabled(spec->code);
}

// ---- lookups ----

bool CurrencyDialogNotifier::lookupStillWanted(bool askedByUser, quint64 generation, const QString& code) const
{
    // A lookup the user asked for is always wanted. An automatic one must pass all three tests:
    // started as generation 4, for example, it is ignored once the counter stands at 5, even if
    // the code is the same.
    return askedByUser || (generation == m_generation && !m_priceTyped && normalizedCode() == code);
}

QCoro::Task<> CurrencyDialogNotifier::autoFetchIfEnabled(QString code)
{
    // Taken before the first suspension, so the newest call makes earlier automatic lookups stale.
    // The checks after each await are needed because the user can edit the form in between.
    const quint64 g = ++m_generation;
    std::function<QCoro::Task<>()> body = [this, code, g]() -> QCoro::Task<> {
        std::shared_ptr<catalog::CurrencyService> service =
            co_await m_action.step(container()->read(currencyServiceProvider));
        if (g != m_generation)
            co_return;
        const catalog::OnlineRateSettings settings = co_await m_action.step(service->getOnlineRateSettings());
        if (g != m_generation || !settings.enabled())
            co_return;
        if (!m_priceTyped && normalizedCode() == code)
            co_await fetchAndApply(code, false, false, g, false);
    };
    // Holds a copy of body because a coroutine lambda reads its captures through the closure
    // object, which must live until the coroutine ends.
    std::function<QCoro::Task<>()> swallowing = [body]() -> QCoro::Task<> {
        try {
            co_await body();
        } catch (const fw::OwnerGone&) {
            throw;
        } catch (const Failure&) {
            // The automatic lookup says nothing about its failures; typing a price still works.
            countDropped(DropReason::outsideRefusal);
        }
    };
    if (!container())
        co_return;
    co_await m_action.launch(std::move(swallowing));
}

void CurrencyDialogNotifier::fetchOnline()
{
    if (m_fetching || m_saving || !container())
        return;
    const QString code = normalizedCode();
    if (!validCode(code)) {
        m_error = QStringLiteral("请先选择常用币种或输入 3–8 位币种代码");
        redraw();
        return;
    }
    if (code == ledger::kAnchorCurrency) {
        m_error = QStringLiteral("人民币是本位币，汇率固定为 1");
        redraw();
        return;
    }
    autoFillPresetMetadata(code);
    m_error.clear();
    m_status.clear();
    // Pressing the button gives up a typed price, though its text stays in the field until a quote
    // replaces it.
    m_priceTyped = false;
    std::optional<catalog::FetchedRateSuggestion> held;
    if (m_fetched)
        held = catalog::CurrencyService::lookupFetchedRate(*m_fetched, code);
    // Forces a new request only when the field already shows the held price. With 7.1 held and 7.1
    // shown, the press fetches again; with 7.3 shown, the held 7.1 is applied without a request.
    const bool forced = held && m_price.trimmed() == held->price;
    redraw();
    // Outdates pending automatic lookups, so that their late result or message cannot replace this
    // one's.
    const quint64 g = ++m_generation;
    std::function<QCoro::Task<>()> body = [this, code, g, forced]() -> QCoro::Task<> {
        co_await fetchAndApply(code, true, true, g, forced);
    };
    m_action.launch(std::move(body));
}

// Yields the applied quote, or nothing when the fetch failed, the code has no rate or the lookup
// is no longer wanted. The first two are written to the form here, so callers need no message of
// their own.
QCoro::Task<std::optional<CurrencyDialogNotifier::AppliedQuote>>
CurrencyDialogNotifier::fetchAndApply(QString code, bool maySwitchOn, bool askedByUser, quint64 generation,
                                      bool forceRefresh)
{
    std::optional<catalog::FetchedExchangeRates> rates;
    try {
        QCoro::Task<catalog::FetchedExchangeRates> fetching = ensureRatesFetched(maySwitchOn, forceRefresh);
        rates = co_await m_action.step(std::move(fetching));
    } catch (const fw::OwnerGone&) {
        // Must leave before the Failure branch and the code below, which write members and emit
        // signals of the dialog.
        throw;
    } catch (const Failure&) {
        if (lookupStillWanted(askedByUser, generation, code)) {
            const QString message = failureMessageOf(std::current_exception());
            // A failure the user asked for appears as an error. An automatic one becomes help text
            // that points to typing the rate, since nothing the user did was refused.
            if (askedByUser)
                m_error = message;
            else
                m_status = message + QStringLiteral("，可手动填写汇率");
            redraw();
        }
        emit lookupEnded();
        co_return std::nullopt;
    }
    std::optional<AppliedQuote> out;
    // Even when the result is not applied here, doFetch has already stored the rates, so the next
    // lookup can answer from them.
    if (lookupStillWanted(askedByUser, generation, code)) {
        // Tested before apply(), which is silent on a miss; otherwise m_applied could hand back a
        // quote from an earlier lookup.
        if (catalog::CurrencyService::lookupFetchedRate(*rates, code)) {
            apply(code, *rates);
            out = m_applied;
        } else if (askedByUser) {
            m_error = missingRateText(code);
        } else {
            m_status = missingRateText(code);
        }
        redraw();
    }
    emit lookupEnded();
    co_return out;
}

bool FetchJobAwaiter::await_ready() const noexcept { return job->done; }
void FetchJobAwaiter::await_suspend(std::coroutine_handle<> h) const { job->waiters.push_back(h); }

namespace {

// The rates of a job once it has ended, or its failure.
QCoro::Task<catalog::FetchedExchangeRates> joinFetch(std::shared_ptr<CurrencyDialogNotifier::FetchJob> job)
{
    FetchJobAwaiter awaiter{job};
    co_await awaiter;
    if (job->error)
        std::rethrow_exception(job->error);
    // Copied rather than moved, because other joiners read the same job.
    catalog::FetchedExchangeRates rates = *job->rates;
    co_return rates;
}

// Runs the fetch to its end and finishes the job with its outcome.
QCoro::Task<> driveFetch(std::shared_ptr<CurrencyDialogNotifier::FetchJob> job,
                         QCoro::Task<catalog::FetchedExchangeRates> fetch)
{
    // The failure arrives as a value, so finish() is reached after a failed fetch too; without
    // that call the joiners would stay suspended.
    job->error = co_await db::awaitedErrorOf(std::move(fetch), job->rates);
    job->finish();
}

} // namespace

QCoro::Task<catalog::FetchedExchangeRates> CurrencyDialogNotifier::ensureRatesFetched(bool maySwitchOn,
                                                                                      bool forceRefresh)
{
    if (!forceRefresh && m_fetched) {
        catalog::FetchedExchangeRates held = *m_fetched;
        co_return held;
    }
    // A forced refresh starts a new job even beside a running one. Coroutines already waiting keep
    // their own pointer and still get the older job's outcome.
    if (forceRefresh || !m_inFlight) {
        auto job = std::make_shared<FetchJob>();
        // Must precede driveFetch: QCoro tasks start running at the call, and doFetch reads
        // m_inFlight at once to learn which job it serves.
        m_inFlight = job;
        driveFetch(job, doFetch(maySwitchOn));
    }
    std::shared_ptr<FetchJob> job = m_inFlight;
    QCoro::Task<catalog::FetchedExchangeRates> joined = joinFetch(job);
    catalog::FetchedExchangeRates rates = co_await m_action.step(std::move(joined));
    co_return rates;
}

QCoro::Task<catalog::FetchedExchangeRates> CurrencyDialogNotifier::doFetch(bool maySwitchOn)
{
    // Kept to recognise its own job at the end, when a forced fetch may have put another one in
    // its place.
    const std::shared_ptr<FetchJob> job = m_inFlight;
    ++m_fetchesStarted;
    m_fetching.set(true);
    redraw();
    std::exception_ptr failure;
    std::optional<catalog::FetchedExchangeRates> fetched;
    try {
        std::shared_ptr<catalog::CurrencyService> service =
            co_await m_action.step(container()->read(currencyServiceProvider));
        catalog::OnlineRateSettings settings = co_await m_action.step(service->getOnlineRateSettings());
        if (!settings.enabled()) {
            if (!maySwitchOn)
                throw Failure(FailureCode::unsupportedCapability, kOffline);
            // The switch is a write of its own: the counter moves before it is sent.
            const int n = m_counter++;
            const nlohmann::ordered_json payload =
                nlohmann::ordered_json::array({"dialog-enable-online-rates", n, settings.toJson()});
            const QString id = m_commandIds.forPayload(payload);
            QCoro::Task<catalog::OnlineRateSettings> saving =
                service->saveOnlineRateSettings(id, settings.copyWith(true));
            // The saved settings replace the ones read earlier, so the rate source below is built
            // from the enabled state.
            settings = co_await m_action.step(std::move(saving));
            invalidateOnlineRateProviders(*container());
        }
        const OnlineRateClientFactory factory =
            co_await m_action.step(container()->read(onlineRateHttpClientFactoryProvider));
        std::shared_ptr<catalog::ExchangeRateProvider> source = makeOnlineRateSource(settings, factory);
        QCoro::Task<catalog::FetchedExchangeRates> fetching = service->fetchLiveExchangeRates(source);
        fetched = co_await m_action.step(std::move(fetching));
        // Assigned only after success, so a failed forced fetch leaves the earlier rates
        // available.
        m_fetched = fetched;
        container()->invalidate(onlineRateSettingsProvider);
    } catch (const fw::OwnerGone&) {
        throw;
    } catch (const Failure&) {
        // Stored instead of thrown on, so that the shared cleanup below runs first: the job is
        // released, the flag cleared and the form redrawn before joiners see the failure.
        failure = std::current_exception();
    }
    // Clears only its own job; a newer one must stay joinable.
    if (m_inFlight == job)
        m_inFlight.reset();
    m_fetching.set(false);
    redraw();
    if (failure)
        std::rethrow_exception(failure);
    co_return *fetched;
}

// ---- saving ----

void CurrencyDialogNotifier::save()
{
    if (m_saving || !container())
        return;
    const QString code = normalizedCode();
    // Runs before the name check, so a catalogue currency with a blank name passes with its
    // catalogue name.
    autoFillPresetMetadata(code);
    m_error.clear();
    if (!validCode(code))
        m_error = QStringLiteral("币种代码须为 3–8 位英文字母");
    else if (code == ledger::kAnchorCurrency)
        m_error = QStringLiteral("人民币是本位币，汇率固定为 1");
    else if (m_name.trimmed().isEmpty() || m_name.trimmed().size() > kMaxDialogNameLength)
        m_error = QStringLiteral("币种名称须为 1–30 字");
    redraw();
    if (!m_error.isEmpty())
        return;
    saveImpl(code, m_name.trimmed(), m_symbol.trimmed());
}

// Chooses the rate to store. A price leads directly to persist, with an exact rate where one is
// known; an empty price leads to a lookup or to the question whether to switch online rates on.
QCoro::Task<> CurrencyDialogNotifier::saveImpl(QString code, QString name, QString symbol)
{
    const QString price = m_price.trimmed();
    if (!price.isEmpty()) {
        // The applied quote shown unchanged keeps the source's exact rate; the
        // stored rate shown unchanged keeps itself (its 4- or 8-decimal
        // price cannot give it back); any other price is the reciprocal.
        std::optional<QString> rate;
        std::optional<QString> source;
        if (!m_priceTyped && m_applied && m_applied->code == code && m_applied->displayPrice == price
            && !m_applied->rateToAnchor.isEmpty()) {
            rate = m_applied->rateToAnchor;
            source = m_applied->sourceLabel;
        } else if (m_existing && m_existing->code == code && price == m_firstPrice.trimmed()
                   && !m_existing->rateToAnchor.trimmed().isEmpty()) {
            // Example at four decimals: a stored rate of 0.14 shows as 7.1429, whose reciprocal is
            // about 0.13999916, so recomputing would shift the rate on a save that changed only
            // the name.
            rate = m_existing->rateToAnchor.trimmed();
        } else {
            try {
                // Called only for the Failure it throws on an unusable price; the result is
                // dropped. The rate stays empty and persist passes on the price alone.
                catalog::rateToAnchorFromPrice(price);
            } catch (const Failure&) {
                m_error = failureMessageOf(std::current_exception());
                redraw();
                co_return;
            }
        }
        co_await persist(code, name, symbol, price, rate, source);
        co_return;
    }
    std::function<QCoro::Task<>()> body = [this, code, name, symbol]() -> QCoro::Task<> {
        std::shared_ptr<catalog::CurrencyService> service =
            co_await m_action.step(container()->read(currencyServiceProvider));
        const catalog::OnlineRateSettings settings = co_await m_action.step(service->getOnlineRateSettings());
        if (settings.enabled()) {
            co_await fetchThenSave(code, name, symbol, false);
            co_return;
        }
        // Stored before the signal, because a directly connected slot may call answerOnlineFetch
        // before emit returns.
        m_pendingSaveCode = code;
        emit askOnlineFetch(QStringLiteral("尚未填写汇率，是否开启联网汇率并自动获取 ") + code
                            + QStringLiteral(" 的最新人民币汇率后保存？"));
    };
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) {
        m_error = failureMessageOf(e);
        redraw();
    };
    co_await m_action.launch(std::move(body), std::move(failed));
}

void CurrencyDialogNotifier::answerOnlineFetch(bool fetch)
{
    // Taken out whatever the answer, so one question leads to at most one save and a stray second
    // answer finds no code.
    const std::optional<QString> code = std::exchange(m_pendingSaveCode, std::nullopt);
    if (!fetch || !code || m_saving || !container())
        return;
    const QString name = m_name.trimmed();
    const QString symbol = m_symbol.trimmed();
    std::function<QCoro::Task<>()> body = [this, code = *code, name, symbol]() -> QCoro::Task<> {
        co_await fetchThenSave(code, name, symbol, true);
    };
    m_action.launch(std::move(body));
}

QCoro::Task<> CurrencyDialogNotifier::fetchThenSave(QString code, QString name, QString symbol, bool maySwitchOn)
{
    const quint64 g = ++m_generation;
    // Counts as asked by the user, so a failure lands in the error text and later edits do not
    // cancel it. Held rates are good enough, as no refresh is forced.
    QCoro::Task<std::optional<AppliedQuote>> lookup = fetchAndApply(code, maySwitchOn, true, g, false);
    const std::optional<AppliedQuote> quote = co_await std::move(lookup);
    if (!quote)
        co_return;
    // Saves the quote's own price rather than the field, so price, rate and source belong together
    // even if the field was edited meanwhile.
    co_await persist(code, name, symbol, quote->displayPrice, quote->rateToAnchor, quote->sourceLabel);
}

QCoro::Task<> CurrencyDialogNotifier::persist(QString code, QString name, QString symbol, QString price,
                                              std::optional<QString> rate, std::optional<QString> source)
{
    // Nothing suspends between this test and setting the flag, so two overlapping saves cannot
    // both get through.
    if (m_saving)
        co_return;
    m_saving.set(true);
    m_error.clear();
    redraw();
    std::function<QCoro::Task<>()> body = [this, code, name, symbol, price, rate, source]() -> QCoro::Task<> {
        // Null keeps an absent rate or source distinct from an empty string in the payload.
        const auto orNull = [](const std::optional<QString>& v) {
            return v ? nlohmann::ordered_json(v->toStdString()) : nlohmann::ordered_json(nullptr);
        };
        // The counter is part of the payload and moves only after success. Retrying a failed save
        // with the same fields thus gives the same payload, while saving again after a success
        // gives a different one.
        const nlohmann::ordered_json payload =
            nlohmann::ordered_json::array({"save-currency-dialog", m_counter, code.toStdString(), name.toStdString(),
                                           symbol.toStdString(), price.toStdString(), orNull(rate), orNull(source)});
        const QString id = m_commandIds.forPayload(payload);
        std::shared_ptr<catalog::CurrencyService> service =
            co_await m_action.step(container()->read(currencyServiceProvider));
        catalog::CurrencyDraft draft{name, symbol, price, rate, source};
        QCoro::Task<> saving = service->saveCurrency(id, code, std::move(draft));
        co_await m_action.step(std::move(saving));
        ++m_counter;
        if (source && !source->trimmed().isEmpty())
            container()->invalidate(onlineRateSettingsProvider);
        // The saving flag is not cleared on success, so further saves and fetches stay refused
        // while the dialog closes.
        emit saved();
    };
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) {
        // Cleared on failure so that the user can correct the form and save again.
        m_saving.set(false);
        m_error = failureMessageOf(e);
        redraw();
    };
    co_await m_action.launch(std::move(body), std::move(failed));
}

} // namespace zm::currencies
