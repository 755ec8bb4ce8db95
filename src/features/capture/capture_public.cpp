/*
 * Wires the bridges, recognition services, live reads and widget snapshot of the capture feature
 * into the provider graph. Factory coroutines await their dependencies through the ref, and the
 * provider definitions further down bind each factory to an id. The host messenger and the HTTP
 * clients are the inputs: they start as default values, and the bridges and recognition clients
 * are built from what they hold. Streams open a subscription that lives as long as their ref,
 * while one-off reads ask a bridge or service once per computation. After a replace, the two reset
 * functions drop the services and reads that were built on the earlier data.
 */
#include "features/capture/capture_public.h"

#include "core/dropped.h"
#include "features/framework/after_replace.h"
#include "features/framework/app_providers.h"
#include "features/backup/backup_public.h"
#include "features/framework/live_providers.h"
#include "features/integrations/integrations_public.h"
#include "features/framework/provider_streams.h"
#include "data/files/file_access.h"
#include "data/recognition/http/ai_bill_parser_client.h"
#include "data/recognition/http/http_ocr_exchange.h"
#include "platform/image_codec.h"

namespace zm::capture {

namespace {

QCoro::Task<AutoBillBridgePtr> makeAutoBillBridge(fw::Ref ref)
{
    // Watched and not just read, so the bridge depends on the messenger it was built with.
    const HostMessenger host = co_await ref.watch(hostMessengerProvider);
    co_return std::make_shared<auto_bill::MethodChannelAutoBillBridge>(
        embedding::MethodChannel(host.messenger, embedding::automationChannelName()));
}

QCoro::Task<AiBillParserClientPtr> makeAiBillParserClient(fw::Ref ref)
{
    const RecognitionHttpClients clients = co_await ref.watch(ocrHttpClientFactoryProvider);
    // The parser is given the factory and not a finished client, together with its own image
    // codec.
    AiBillParserClientPtr client = std::make_shared<recognition::OpenAiCompatibleBillParserClient>(
        clients.factory, std::make_shared<platform::QtImageCodec>());
    co_return client;
}

// The service is built only after all five dependencies have arrived; an exception from any of
// them ends the coroutine with no service made.
QCoro::Task<AutoBillServicePtr> makeAutoBillService(fw::Ref ref)
{
    DatabasePtr database = co_await ref.watch(databaseProvider);
    std::shared_ptr<ledger::LedgerService> ledger = co_await ref.watch(ledgerServiceProvider);
    AutoBillBridgePtr bridge = co_await ref.watch(autoBillBridgeProvider);
    AiBillParserClientPtr ai = co_await ref.watch(aiBillParserClientProvider);
    std::shared_ptr<platform::CredentialStore> credentials = co_await ref.watch(backupCredentialStoreProvider);
    // The change hook pushes the widget snapshot where the platform shows
    // widgets; here the bridge is unsupported, so it pushes nothing and the
    // desktop-widget follower pushes after writes instead.
    QPointer<fw::ProviderContainer> container = ref.container();
    // The service keeps this callback long after the factory has returned, so it holds a QPointer
    // that turns null with the container. A change reported after that does nothing.
    auto_bill::AutoBillChangeCallback onChanged = [container]() -> QCoro::Task<> {
        if (!container)
            co_return;
        // Read at call time instead of watched above, so the auto-bill service does not depend on
        // the widget service. A lambda's captures live in the closure and not in the coroutine
        // frame, so after this await only the local pointer is used; keep it that way when adding
        // steps.
        WidgetSnapshotServicePtr widgets = co_await container->read(widgetSnapshotServiceProvider);
        if (widgets && widgets->capability().isAvailable())
            co_await widgets->syncToPlatform();
    };
    co_return std::make_shared<auto_bill::AutoBillService>(std::move(database), std::move(ledger), std::move(bridge),
                                                           std::move(ai), std::move(onChanged), std::move(credentials));
}

QCoro::Task<OcrServicePtr> makeOcrService(fw::Ref ref)
{
    DatabasePtr database = co_await ref.watch(databaseProvider);
    std::shared_ptr<ledger::LedgerService> ledger = co_await ref.watch(ledgerServiceProvider);
    const RecognitionHttpClients clients = co_await ref.watch(ocrHttpClientFactoryProvider);
    AutoBillBridgePtr bridge = co_await ref.watch(autoBillBridgeProvider);
    AiBillParserClientPtr ai = co_await ref.watch(aiBillParserClientProvider);
    std::shared_ptr<platform::CredentialStore> credentials = co_await ref.watch(backupCredentialStoreProvider);
    // This desktop's host recognises no image offline.
    recognition::OcrEngineParts engines;
    // The exchange and the service below share one client factory, so both follow the same HTTP
    // setup.
    engines.http = std::make_shared<recognition::HttpOcrExchange>(clients.factory);
    engines.codec = std::make_shared<platform::QtImageCodec>();
    // The factory is copied because clients is const; the other arguments are local pointers that
    // are not needed again and are moved.
    co_return std::make_shared<recognition::OcrService>(std::move(database), std::move(ledger), clients.factory,
                                                        std::move(bridge), std::move(ai), std::move(credentials),
                                                        std::move(engines));
}

QCoro::Task<SpeechTranscriberPtr> makeSpeechTranscriber(fw::Ref ref)
{
    const RecognitionHttpClients clients = co_await ref.watch(ocrHttpClientFactoryProvider);
    co_return std::make_shared<recognition::CustomHttpSpeechTranscriber>(clients.factory);
}

QCoro::Task<SpeechBridgePtr> makeSpeechBridge(fw::Ref ref)
{
    const HostMessenger host = co_await ref.watch(hostMessengerProvider);
    SpeechBridgePtr bridge = recognition::createSpeechBridge(host.messenger);
    // The lambda holds its own share of the bridge, so the object is still alive when dispose
    // runs, even if every other holder has let go.
    ref.onDispose([bridge] { bridge->dispose(); });
    co_return bridge;
}

QCoro::Task<> watchSpeechEngineConfig(fw::Ref ref)
{
    OcrServicePtr service = co_await ref.watch(ocrServiceProvider);
    // The await may finish after this run has been superseded. Checking here, before the
    // subscription is opened, keeps a stale run from starting one.
    ref.throwIfStale();
    // Ties the subscription to the ref: values go out through emitTo, errors through failTo, and
    // it is held until the ref is disposed.
    fw::holdUntilDisposed(
        ref, service->watchSpeechConfig(fw::emitTo<recognition::SpeechEngineConfig>(ref), fw::failTo(ref)));
}

// Keeps the auto-bill service as well as the database and ledger, which is why
// resetAutoBillAfterReplace drops this service together with that one.
QCoro::Task<UrlSchemeServicePtr> makeUrlSchemeService(fw::Ref ref)
{
    DatabasePtr database = co_await ref.watch(databaseProvider);
    std::shared_ptr<ledger::LedgerService> ledger = co_await ref.watch(ledgerServiceProvider);
    AutoBillBridgePtr bridge = co_await ref.watch(autoBillBridgeProvider);
    AutoBillServicePtr autoBill = co_await ref.watch(autoBillServiceProvider);
    co_return std::make_shared<automation::UrlSchemeService>(std::move(database), std::move(ledger), std::move(bridge),
                                                             std::move(autoBill));
}

// ---- the automation screens' graph ----

// The draft count: the last list's length, kept through reloads and
// failures; 0 before the first list.
QCoro::Task<> followDraftCount(fw::Ref ref)
{
    fw::ProviderContainer* c = ref.container();
    // Starts from the count of the previous run, so a rebuild does not flash 0. It is shared
    // because publish goes on using it after this coroutine has returned.
    auto last = std::make_shared<int>(ref.previous<int>().value_or(0));
    // Emitted at once, so the count has a value before the drafts have loaded.
    ref.emitValue(*last);
    auto publish = [ref, c, last] {
        const fw::ProviderSnapshot s = c->snapshot(autoBillDraftsProvider, false);
        // A reload or an error can still carry an old list, so having a value is not enough: the
        // status must be data too.
        if (!s.hasValue || s.status != fw::ProviderStatus::data)
            return;
        const int count = int(s.value.value<QList<auto_bill::AutoBillDraft>>().size());
        // With 3 as the last count, a new list of 3 emits nothing and a list of 5 emits 5.
        if (count == *last)
            return;
        *last = count;
        ref.emitValue(count);
    };
    // The listener is only a signal: publish takes the list from the container's snapshot itself.
    const quint64 handle = c->listen(autoBillDraftsProvider.def, publish);
    QPointer<fw::ProviderContainer> weak = c;
    // The container may be gone before this runs, so the handle is given back only while the weak
    // pointer still holds.
    ref.onDispose([weak, handle] {
        if (weak)
            weak->unlisten(handle);
    });
    // Run once by hand, so a draft list that is already loaded counts now and not only at its next
    // change.
    publish();
    co_return;
}

QCoro::Task<> watchCustomRegexRules(fw::Ref ref)
{
    std::shared_ptr<auto_bill::AutoBillQueries> q = co_await ref.watch(autoBillQueriesProvider);
    ref.throwIfStale();
    fw::holdUntilDisposed(
        ref, q->watchCustomRegexRules(fw::emitTo<QList<auto_bill::CustomRegexExtractRule>>(ref), fw::failTo(ref)));
}

QCoro::Task<> watchRecentCapturesSig(fw::Ref ref)
{
    std::shared_ptr<auto_bill::AutoBillQueries> q = co_await ref.watch(autoBillQueriesProvider);
    ref.throwIfStale();
    // An empty optional equals no number, so the first signature is always emitted, even 0. A
    // plain integer starting at 0 would swallow that one.
    auto last = std::make_shared<std::optional<qint64>>();
    std::function<void(qint64)> onResult = [ref, last](qint64 sig) {
        // Signatures 7, 7, 9 reach the watchers as 7, 9, so they are not woken for a result that
        // did not change.
        if (*last == sig)
            return;
        *last = sig;
        ref.emitValue(sig);
    };
    fw::holdUntilDisposed(ref, q->watchRecentCapturesSignature(std::move(onResult), fw::failTo(ref)));
}

// Selector for computeWidgetSnapshot, which needs this one field and not the whole settings
// object.
bool hideAssetMoneyOf(const settings::AppSettings& s) { return s.hideAssetMoney(); }

QCoro::Task<automation::WidgetSnapshotPayload> computeWidgetSnapshot(fw::Ref ref)
{
    // The results of these three awaits are dropped on purpose: they make the snapshot depend on
    // the book, the records and the drafts, while the service gathers the figures itself. Unlike
    // the settings below, a failure here is not caught and fails the snapshot.
    co_await ref.watch(currentBookProvider);
    co_await ref.watch(periodRecordsProvider);
    co_await ref.watch(autoBillDraftsProvider);
    try {
        co_await ref.watchSelect(appSettingsProvider, &hideAssetMoneyOf);
    } catch (const fw::StaleComputation&) {
        // A superseded run is not a missing setting: it has to end here instead of being counted
        // as a display fallback and going on.
        throw;
    } catch (const Failure&) {
        // No settings value: amounts shown, as the defaults say.
        countDropped(DropReason::displayFallback);
    }
    WidgetSnapshotServicePtr service = co_await ref.watch(widgetSnapshotServiceProvider);
    automation::WidgetSnapshotPayload payload = co_await service->computeCurrentSnapshot();
    // The computation can outlast its inputs; the check stops a payload made from older ones from
    // being returned as current.
    ref.throwIfStale();
    co_return payload;
}

QCoro::Task<> watchOcrConfig(fw::Ref ref)
{
    OcrServicePtr service = co_await ref.watch(ocrServiceProvider);
    ref.throwIfStale();
    fw::holdUntilDisposed(ref, service->watchConfig(fw::emitTo<recognition::OcrEndpointConfig>(ref), fw::failTo(ref)));
}

QCoro::Task<> watchOcrProvider(fw::Ref ref)
{
    OcrServicePtr service = co_await ref.watch(ocrServiceProvider);
    ref.throwIfStale();
    fw::holdUntilDisposed(ref, service->watchProvider(fw::emitTo<recognition::OcrProviderPtr>(ref), fw::failTo(ref)));
}

QCoro::Task<automation::WidgetCounts> readActiveWidgetCounts(fw::Ref ref)
{
    WidgetSnapshotServicePtr service = co_await ref.watch(widgetSnapshotServiceProvider);
    // The counts come from a plain call with no further await, so no stale check is needed after
    // it.
    co_return service->getActiveWidgetCounts();
}

// The bridge is asked once per run and nothing subscribes to it, so a permission changed in the
// system's settings shows only after this provider has run again. The two status reads below work
// the same way.
QCoro::Task<auto_bill::AutoBillPermissionStatus> readOverlayPermission(fw::Ref ref)
{
    AutoBillBridgePtr bridge = co_await ref.watch(autoBillBridgeProvider);
    auto_bill::AutoBillPermissionStatus status = co_await bridge->getOverlayPermissionStatus();
    ref.throwIfStale();
    co_return status;
}

QCoro::Task<auto_bill::AutoBillPermissionStatus> readNotificationListenerStatus(fw::Ref ref)
{
    AutoBillBridgePtr bridge = co_await ref.watch(autoBillBridgeProvider);
    auto_bill::AutoBillPermissionStatus status = co_await bridge->getNotificationListenerStatus();
    ref.throwIfStale();
    co_return status;
}

QCoro::Task<auto_bill::AccessibilityBridgeStatus> readAccessibilityStatus(fw::Ref ref)
{
    AutoBillBridgePtr bridge = co_await ref.watch(autoBillBridgeProvider);
    auto_bill::AccessibilityBridgeStatus status = co_await bridge->getAccessibilityStatus();
    ref.throwIfStale();
    co_return status;
}

QCoro::Task<bool> readSpeechInputAvailable(fw::Ref ref)
{
    const recognition::SpeechEngineConfig config = co_await ref.watch(speechEngineConfigProvider);
    // Watched before the mode is looked at, so the answer depends on both the configuration and
    // the bridge whichever branch is taken.
    SpeechBridgePtr bridge = co_await ref.watch(speechBridgeProvider);
    if (config.mode == recognition::SpeechEngineMode::customHttp) {
        // An incomplete custom endpoint means no speech input, whatever the host can record, so
        // the host is not asked.
        if (!config.isCustomHttpConfigured())
            co_return false;
        // The custom endpoint needs only a WAV recording from the host; the other path needs the
        // host's own speech recognition. A host that records but does not recognise gives true for
        // a configured custom endpoint and false otherwise.
        const recognition::WavCaptureCapability wav = co_await bridge->getWavCaptureCapability();
        ref.throwIfStale();
        co_return wav.supported;
    }
    const recognition::SpeechSttCapability stt = co_await bridge->getCapability();
    ref.throwIfStale();
    co_return stt.supported;
}

// ---- end of the automation screens' graph ----

} // namespace

// Holds a default HostMessenger until another one is set; both the auto-bill bridge and the speech
// bridge are built from it.
const fw::Provider<HostMessenger> hostMessengerProvider =
    fw::stateProvider<HostMessenger>(QStringLiteral("hostMessenger"), HostMessenger());

const fw::Provider<AutoBillBridgePtr> autoBillBridgeProvider =
    fw::futureProvider<AutoBillBridgePtr>(QStringLiteral("autoBillBridge"), &makeAutoBillBridge);

// Also starts as a default value. The bill parser, the OCR service and the speech transcriber all
// take their factory from here.
const fw::Provider<RecognitionHttpClients> ocrHttpClientFactoryProvider =
    fw::stateProvider<RecognitionHttpClients>(QStringLiteral("ocrHttpClientFactory"), RecognitionHttpClients());

namespace {
std::shared_ptr<files::FileAccess> makeOcrFileAccess() { return std::make_shared<files::FileAccess>(); }
} // namespace

// Gets a function that makes the object, where the two state providers above get a finished value.
const fw::Provider<std::shared_ptr<files::FileAccess>> ocrFileAccessProvider =
    fw::lazyStateProvider<std::shared_ptr<files::FileAccess>>(QStringLiteral("ocrFileAccess"), &makeOcrFileAccess);

const fw::Provider<AiBillParserClientPtr> aiBillParserClientProvider =
    fw::futureProvider<AiBillParserClientPtr>(QStringLiteral("aiBillParserClient"), &makeAiBillParserClient);

const fw::Provider<AutoBillServicePtr> autoBillServiceProvider =
    fw::futureProvider<AutoBillServicePtr>(QStringLiteral("autoBillService"), &makeAutoBillService);

const fw::Provider<OcrServicePtr> ocrServiceProvider =
    fw::futureProvider<OcrServicePtr>(QStringLiteral("ocrService"), &makeOcrService);

const fw::Provider<SpeechTranscriberPtr> speechTranscriberProvider =
    fw::futureProvider<SpeechTranscriberPtr>(QStringLiteral("speechTranscriber"), &makeSpeechTranscriber);

const fw::Provider<SpeechBridgePtr> speechBridgeProvider =
    fw::futureProvider<SpeechBridgePtr>(QStringLiteral("speechBridge"), &makeSpeechBridge);

// A stream and not a single read, so speechInputAvailableProvider, which watches it, follows a
// changed engine mode.
const fw::Provider<recognition::SpeechEngineConfig> speechEngineConfigProvider =
    fw::streamProvider<recognition::SpeechEngineConfig>(QStringLiteral("speechEngineConfig"), &watchSpeechEngineConfig);

const fw::Provider<UrlSchemeServicePtr> urlSchemeServiceProvider =
    fw::futureProvider<UrlSchemeServicePtr>(QStringLiteral("urlSchemeService"), &makeUrlSchemeService);

void resetAutoBillAfterReplace(fw::ProviderContainer& c)
{
    // These three keep the database and ledger pointers they were built with, so they must be
    // built anew. The bridge and the parser client hold neither and can stay.
    fw::dropAllAfterReplace(c, autoBillServiceProvider, urlSchemeServiceProvider, ocrServiceProvider);
}

// ---- the automation screens' graph ----

const fw::Provider<std::shared_ptr<auto_bill::AutoBillQueries>> autoBillQueriesProvider =
    fw::overDatabase<auto_bill::AutoBillQueries>(QStringLiteral("autoBillQueries"));
// The queries provider is passed by value or reference while this global is being initialised, so
// its definition has to stay above this one. Providers named inside the factory functions are
// looked up only when those run, and their order does not matter.
const fw::Provider<QList<auto_bill::AutoBillDraft>> autoBillDraftsProvider = fw::liveProvider(
    QStringLiteral("autoBillDrafts"), autoBillQueriesProvider, &auto_bill::AutoBillQueries::watchDrafts);
const fw::Provider<int> autoBillDraftCountProvider =
    fw::streamProvider<int>(QStringLiteral("autoBillDraftCount"), &followDraftCount);
const fw::Provider<QList<auto_bill::RecentAutoConfirmedBill>> recentAutoConfirmedBillsProvider =
    fw::liveProvider(QStringLiteral("recentAutoConfirmedBills"), autoBillQueriesProvider,
                     &auto_bill::AutoBillQueries::watchRecentAutoConfirmedBills);
const fw::Provider<QList<auto_bill::AutoMapRule>> autoMapRulesProvider =
    fw::liveProvider(QStringLiteral("autoMapRules"), autoBillQueriesProvider, &auto_bill::AutoBillQueries::watchRules);
const fw::Provider<auto_bill::AutoBillSettings> autoBillSettingsProvider = fw::liveProvider(
    QStringLiteral("autoBillSettings"), autoBillQueriesProvider, &auto_bill::AutoBillQueries::watchSettings);
const fw::Provider<auto_bill::AiBillParserConfig> aiBillParserConfigProvider = fw::liveProvider(
    QStringLiteral("aiBillParserConfig"), autoBillQueriesProvider, &auto_bill::AutoBillQueries::watchAiParserConfig);
const fw::Provider<QList<auto_bill::CustomRegexExtractRule>> customRegexRulesProvider =
    fw::streamProvider<QList<auto_bill::CustomRegexExtractRule>>(QStringLiteral("customRegexRules"),
                                                                 &watchCustomRegexRules);
const fw::Provider<qint64> autoBillRecentCapturesSigProvider =
    fw::streamProvider<qint64>(QStringLiteral("autoBillRecentCapturesSig"), &watchRecentCapturesSig);
// Takes its id from the shared backup ids and not from a literal, so both sides name the same
// provider.
const fw::Provider<automation::WidgetSnapshotPayload> widgetSnapshotProvider =
    fw::futureProvider<automation::WidgetSnapshotPayload>(backup_provider_ids::widgetSnapshot, &computeWidgetSnapshot);
const fw::Provider<automation::WidgetCounts> activeWidgetCountsProvider =
    fw::futureProvider<automation::WidgetCounts>(QStringLiteral("activeWidgetCounts"), &readActiveWidgetCounts);
const fw::Provider<recognition::OcrEndpointConfig> ocrConfigProvider =
    fw::streamProvider<recognition::OcrEndpointConfig>(QStringLiteral("ocrConfig"), &watchOcrConfig);
const fw::Provider<recognition::OcrProviderPtr> ocrProviderInstanceProvider =
    fw::streamProvider<recognition::OcrProviderPtr>(QStringLiteral("ocrProviderInstance"), &watchOcrProvider);
const fw::Provider<auto_bill::AutoBillPermissionStatus> overlayPermissionStatusProvider =
    fw::futureProvider<auto_bill::AutoBillPermissionStatus>(QStringLiteral("overlayPermissionStatus"),
                                                            &readOverlayPermission);
const fw::Provider<auto_bill::AutoBillPermissionStatus> notificationListenerStatusProvider =
    fw::futureProvider<auto_bill::AutoBillPermissionStatus>(QStringLiteral("notificationListenerStatus"),
                                                            &readNotificationListenerStatus);
const fw::Provider<auto_bill::AccessibilityBridgeStatus> accessibilityStatusProvider =
    fw::futureProvider<auto_bill::AccessibilityBridgeStatus>(QStringLiteral("accessibilityStatus"),
                                                             &readAccessibilityStatus);
const fw::Provider<bool> speechInputAvailableProvider =
    fw::futureProvider<bool>(QStringLiteral("speechInputAvailable"), &readSpeechInputAvailable);

// The pointer is taken by value, so the coroutine frame owns its copy and can still test it when
// the caller's is gone.
QCoro::Task<> syncDesktopWidgetsBestEffort(QPointer<fw::ProviderContainer> c)
{
    // Only the two exception types below are swallowed; anything else still reaches whoever awaits
    // the task.
    try {
        if (!c)
            co_return;
        WidgetSnapshotServicePtr service = co_await c->read(widgetSnapshotServiceProvider);
        if (service)
            co_await service->syncToPlatform();
    } catch (const Failure&) {
        // Best effort: the previous snapshot stays on the platform side.
        countDropped(DropReason::backgroundChore);
    } catch (const fw::ContainerDisposed&) {
        // The scope went meanwhile: there is nothing left to snapshot.
        countDropped(DropReason::scopeGone);
    }
}

void resetAutomationReadsAfterReplace(fw::ProviderContainer& c)
{
    // Lists reads, where resetAutoBillAfterReplace lists services. The draft count needs no entry:
    // it listens to the drafts and keeps its number until a fresh list arrives. A new provider
    // that caches replaced data needs a place in one of the two lists.
    fw::dropAllAfterReplace(c, activeWidgetCountsProvider, autoBillSettingsProvider, customRegexRulesProvider,
                            aiBillParserConfigProvider, ocrConfigProvider, ocrProviderInstanceProvider,
                            speechEngineConfigProvider, speechInputAvailableProvider, autoMapRulesProvider,
                            autoBillDraftsProvider, recentAutoConfirmedBillsProvider, mcpServerConfigProvider,
                            mcpRuntimeStatusProvider);
}

// ---- end of the automation screens' graph ----

} // namespace zm::capture
