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

namespace zm::fw {

namespace {

QCoro::Task<AutoBillBridgePtr> makeAutoBillBridge(Ref ref)
{
    const HostMessenger host = co_await ref.watch(hostMessengerProvider);
    co_return std::make_shared<auto_bill::MethodChannelAutoBillBridge>(
        embedding::MethodChannel(host.messenger, embedding::automationChannelName()));
}

QCoro::Task<AiBillParserClientPtr> makeAiBillParserClient(Ref ref)
{
    const RecognitionHttpClients clients = co_await ref.watch(ocrHttpClientFactoryProvider);
    AiBillParserClientPtr client = std::make_shared<recognition::OpenAiCompatibleBillParserClient>(
        clients.factory, std::make_shared<platform::QtImageCodec>());
    co_return client;
}

QCoro::Task<AutoBillServicePtr> makeAutoBillService(Ref ref)
{
    DatabasePtr database = co_await ref.watch(databaseProvider);
    std::shared_ptr<ledger::LedgerService> ledger = co_await ref.watch(ledgerServiceProvider);
    AutoBillBridgePtr bridge = co_await ref.watch(autoBillBridgeProvider);
    AiBillParserClientPtr ai = co_await ref.watch(aiBillParserClientProvider);
    std::shared_ptr<platform::CredentialStore> credentials = co_await ref.watch(backupCredentialStoreProvider);
    // The change hook pushes the widget snapshot where the platform shows
    // widgets; here the bridge is unsupported, so it pushes nothing and the
    // desktop-widget follower pushes after writes instead.
    QPointer<ProviderContainer> container = ref.container();
    auto_bill::AutoBillChangeCallback onChanged = [container]() -> QCoro::Task<> {
        if (!container)
            co_return;
        WidgetSnapshotServicePtr widgets = co_await container->read(widgetSnapshotServiceProvider);
        if (widgets && widgets->capability().isAvailable())
            co_await widgets->syncToPlatform();
    };
    co_return std::make_shared<auto_bill::AutoBillService>(std::move(database), std::move(ledger), std::move(bridge),
                                                           std::move(ai), std::move(onChanged), std::move(credentials));
}

QCoro::Task<OcrServicePtr> makeOcrService(Ref ref)
{
    DatabasePtr database = co_await ref.watch(databaseProvider);
    std::shared_ptr<ledger::LedgerService> ledger = co_await ref.watch(ledgerServiceProvider);
    const RecognitionHttpClients clients = co_await ref.watch(ocrHttpClientFactoryProvider);
    AutoBillBridgePtr bridge = co_await ref.watch(autoBillBridgeProvider);
    AiBillParserClientPtr ai = co_await ref.watch(aiBillParserClientProvider);
    std::shared_ptr<platform::CredentialStore> credentials = co_await ref.watch(backupCredentialStoreProvider);
    // This desktop's host recognises no image offline.
    recognition::OcrEngineParts engines;
    engines.http = std::make_shared<recognition::HttpOcrExchange>(clients.factory);
    engines.codec = std::make_shared<platform::QtImageCodec>();
    co_return std::make_shared<recognition::OcrService>(std::move(database), std::move(ledger), clients.factory,
                                                        std::move(bridge), std::move(ai), std::move(credentials),
                                                        std::move(engines));
}

QCoro::Task<SpeechTranscriberPtr> makeSpeechTranscriber(Ref ref)
{
    const RecognitionHttpClients clients = co_await ref.watch(ocrHttpClientFactoryProvider);
    co_return std::make_shared<recognition::CustomHttpSpeechTranscriber>(clients.factory);
}

QCoro::Task<SpeechBridgePtr> makeSpeechBridge(Ref ref)
{
    const HostMessenger host = co_await ref.watch(hostMessengerProvider);
    SpeechBridgePtr bridge = recognition::createSpeechBridge(host.messenger);
    ref.onDispose([bridge] { bridge->dispose(); });
    co_return bridge;
}

QCoro::Task<> watchSpeechEngineConfig(Ref ref)
{
    OcrServicePtr service = co_await ref.watch(ocrServiceProvider);
    ref.throwIfStale();
    holdUntilDisposed(ref, service->watchSpeechConfig(emitTo<recognition::SpeechEngineConfig>(ref), failTo(ref)));
}

QCoro::Task<UrlSchemeServicePtr> makeUrlSchemeService(Ref ref)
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
QCoro::Task<> followDraftCount(Ref ref)
{
    ProviderContainer* c = ref.container();
    auto last = std::make_shared<int>(ref.previous<int>().value_or(0));
    ref.emitValue(*last);
    auto publish = [ref, c, last] {
        const ProviderSnapshot s = c->snapshot(autoBillDraftsProvider, false);
        if (!s.hasValue || s.status != ProviderStatus::data)
            return;
        const int count = int(s.value.value<QList<auto_bill::AutoBillDraft>>().size());
        if (count == *last)
            return;
        *last = count;
        ref.emitValue(count);
    };
    const quint64 handle = c->listen(autoBillDraftsProvider.def, publish);
    QPointer<ProviderContainer> weak = c;
    ref.onDispose([weak, handle] {
        if (weak)
            weak->unlisten(handle);
    });
    publish();
    co_return;
}

QCoro::Task<> watchCustomRegexRules(Ref ref)
{
    std::shared_ptr<auto_bill::AutoBillQueries> q = co_await ref.watch(autoBillQueriesProvider);
    ref.throwIfStale();
    holdUntilDisposed(ref,
                      q->watchCustomRegexRules(emitTo<QList<auto_bill::CustomRegexExtractRule>>(ref), failTo(ref)));
}

QCoro::Task<> watchRecentCapturesSig(Ref ref)
{
    std::shared_ptr<auto_bill::AutoBillQueries> q = co_await ref.watch(autoBillQueriesProvider);
    ref.throwIfStale();
    auto last = std::make_shared<std::optional<qint64>>();
    std::function<void(qint64)> onResult = [ref, last](qint64 sig) {
        if (*last == sig)
            return;
        *last = sig;
        ref.emitValue(sig);
    };
    holdUntilDisposed(ref, q->watchRecentCapturesSignature(std::move(onResult), failTo(ref)));
}

bool hideAssetMoneyOf(const settings::AppSettings& s) { return s.hideAssetMoney(); }

QCoro::Task<automation::WidgetSnapshotPayload> computeWidgetSnapshot(Ref ref)
{
    co_await ref.watch(currentBookProvider);
    co_await ref.watch(periodRecordsProvider);
    co_await ref.watch(autoBillDraftsProvider);
    try {
        co_await ref.watchSelect(appSettingsProvider, &hideAssetMoneyOf);
    } catch (const StaleComputation&) {
        throw;
    } catch (const Failure&) {
        // No settings value: amounts shown, as the defaults say.
        countDropped(DropReason::displayFallback);
    }
    WidgetSnapshotServicePtr service = co_await ref.watch(widgetSnapshotServiceProvider);
    automation::WidgetSnapshotPayload payload = co_await service->computeCurrentSnapshot();
    ref.throwIfStale();
    co_return payload;
}

QCoro::Task<> watchOcrConfig(Ref ref)
{
    OcrServicePtr service = co_await ref.watch(ocrServiceProvider);
    ref.throwIfStale();
    holdUntilDisposed(ref, service->watchConfig(emitTo<recognition::OcrEndpointConfig>(ref), failTo(ref)));
}

QCoro::Task<> watchOcrProvider(Ref ref)
{
    OcrServicePtr service = co_await ref.watch(ocrServiceProvider);
    ref.throwIfStale();
    holdUntilDisposed(ref, service->watchProvider(emitTo<recognition::OcrProviderPtr>(ref), failTo(ref)));
}

QCoro::Task<automation::WidgetCounts> readActiveWidgetCounts(Ref ref)
{
    WidgetSnapshotServicePtr service = co_await ref.watch(widgetSnapshotServiceProvider);
    co_return service->getActiveWidgetCounts();
}

QCoro::Task<auto_bill::AutoBillPermissionStatus> readOverlayPermission(Ref ref)
{
    AutoBillBridgePtr bridge = co_await ref.watch(autoBillBridgeProvider);
    auto_bill::AutoBillPermissionStatus status = co_await bridge->getOverlayPermissionStatus();
    ref.throwIfStale();
    co_return status;
}

QCoro::Task<auto_bill::AutoBillPermissionStatus> readNotificationListenerStatus(Ref ref)
{
    AutoBillBridgePtr bridge = co_await ref.watch(autoBillBridgeProvider);
    auto_bill::AutoBillPermissionStatus status = co_await bridge->getNotificationListenerStatus();
    ref.throwIfStale();
    co_return status;
}

QCoro::Task<auto_bill::AccessibilityBridgeStatus> readAccessibilityStatus(Ref ref)
{
    AutoBillBridgePtr bridge = co_await ref.watch(autoBillBridgeProvider);
    auto_bill::AccessibilityBridgeStatus status = co_await bridge->getAccessibilityStatus();
    ref.throwIfStale();
    co_return status;
}

QCoro::Task<bool> readSpeechInputAvailable(Ref ref)
{
    const recognition::SpeechEngineConfig config = co_await ref.watch(speechEngineConfigProvider);
    SpeechBridgePtr bridge = co_await ref.watch(speechBridgeProvider);
    if (config.mode == recognition::SpeechEngineMode::customHttp) {
        if (!config.isCustomHttpConfigured())
            co_return false;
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

const Provider<HostMessenger> hostMessengerProvider =
    stateProvider<HostMessenger>(QStringLiteral("hostMessenger"), HostMessenger());

const Provider<AutoBillBridgePtr> autoBillBridgeProvider =
    futureProvider<AutoBillBridgePtr>(QStringLiteral("autoBillBridge"), &makeAutoBillBridge);

const Provider<RecognitionHttpClients> ocrHttpClientFactoryProvider =
    stateProvider<RecognitionHttpClients>(QStringLiteral("ocrHttpClientFactory"), RecognitionHttpClients());

namespace {
std::shared_ptr<files::FileAccess> makeOcrFileAccess() { return std::make_shared<files::FileAccess>(); }
} // namespace

const Provider<std::shared_ptr<files::FileAccess>> ocrFileAccessProvider =
    lazyStateProvider<std::shared_ptr<files::FileAccess>>(QStringLiteral("ocrFileAccess"), &makeOcrFileAccess);

const Provider<AiBillParserClientPtr> aiBillParserClientProvider =
    futureProvider<AiBillParserClientPtr>(QStringLiteral("aiBillParserClient"), &makeAiBillParserClient);

const Provider<AutoBillServicePtr> autoBillServiceProvider =
    futureProvider<AutoBillServicePtr>(QStringLiteral("autoBillService"), &makeAutoBillService);

const Provider<OcrServicePtr> ocrServiceProvider =
    futureProvider<OcrServicePtr>(QStringLiteral("ocrService"), &makeOcrService);

const Provider<SpeechTranscriberPtr> speechTranscriberProvider =
    futureProvider<SpeechTranscriberPtr>(QStringLiteral("speechTranscriber"), &makeSpeechTranscriber);

const Provider<SpeechBridgePtr> speechBridgeProvider =
    futureProvider<SpeechBridgePtr>(QStringLiteral("speechBridge"), &makeSpeechBridge);

const Provider<recognition::SpeechEngineConfig> speechEngineConfigProvider =
    streamProvider<recognition::SpeechEngineConfig>(QStringLiteral("speechEngineConfig"), &watchSpeechEngineConfig);

const Provider<UrlSchemeServicePtr> urlSchemeServiceProvider =
    futureProvider<UrlSchemeServicePtr>(QStringLiteral("urlSchemeService"), &makeUrlSchemeService);

void resetAutoBillAfterReplace(ProviderContainer& c)
{
    dropAllAfterReplace(c, autoBillServiceProvider, urlSchemeServiceProvider, ocrServiceProvider);
}

// ---- the automation screens' graph ----

const Provider<std::shared_ptr<auto_bill::AutoBillQueries>> autoBillQueriesProvider =
    overDatabase<auto_bill::AutoBillQueries>(QStringLiteral("autoBillQueries"));
const Provider<QList<auto_bill::AutoBillDraft>> autoBillDraftsProvider =
    liveProvider(QStringLiteral("autoBillDrafts"), autoBillQueriesProvider, &auto_bill::AutoBillQueries::watchDrafts);
const Provider<int> autoBillDraftCountProvider =
    streamProvider<int>(QStringLiteral("autoBillDraftCount"), &followDraftCount);
const Provider<QList<auto_bill::RecentAutoConfirmedBill>> recentAutoConfirmedBillsProvider =
    liveProvider(QStringLiteral("recentAutoConfirmedBills"), autoBillQueriesProvider,
                 &auto_bill::AutoBillQueries::watchRecentAutoConfirmedBills);
const Provider<QList<auto_bill::AutoMapRule>> autoMapRulesProvider =
    liveProvider(QStringLiteral("autoMapRules"), autoBillQueriesProvider, &auto_bill::AutoBillQueries::watchRules);
const Provider<auto_bill::AutoBillSettings> autoBillSettingsProvider = liveProvider(
    QStringLiteral("autoBillSettings"), autoBillQueriesProvider, &auto_bill::AutoBillQueries::watchSettings);
const Provider<auto_bill::AiBillParserConfig> aiBillParserConfigProvider = liveProvider(
    QStringLiteral("aiBillParserConfig"), autoBillQueriesProvider, &auto_bill::AutoBillQueries::watchAiParserConfig);
const Provider<QList<auto_bill::CustomRegexExtractRule>> customRegexRulesProvider =
    streamProvider<QList<auto_bill::CustomRegexExtractRule>>(QStringLiteral("customRegexRules"),
                                                             &watchCustomRegexRules);
const Provider<qint64> autoBillRecentCapturesSigProvider =
    streamProvider<qint64>(QStringLiteral("autoBillRecentCapturesSig"), &watchRecentCapturesSig);
const Provider<automation::WidgetSnapshotPayload> widgetSnapshotProvider =
    futureProvider<automation::WidgetSnapshotPayload>(backup_provider_ids::widgetSnapshot, &computeWidgetSnapshot);
const Provider<automation::WidgetCounts> activeWidgetCountsProvider =
    futureProvider<automation::WidgetCounts>(QStringLiteral("activeWidgetCounts"), &readActiveWidgetCounts);
const Provider<recognition::OcrEndpointConfig> ocrConfigProvider =
    streamProvider<recognition::OcrEndpointConfig>(QStringLiteral("ocrConfig"), &watchOcrConfig);
const Provider<recognition::OcrProviderPtr> ocrProviderInstanceProvider =
    streamProvider<recognition::OcrProviderPtr>(QStringLiteral("ocrProviderInstance"), &watchOcrProvider);
const Provider<auto_bill::AutoBillPermissionStatus> overlayPermissionStatusProvider =
    futureProvider<auto_bill::AutoBillPermissionStatus>(QStringLiteral("overlayPermissionStatus"),
                                                        &readOverlayPermission);
const Provider<auto_bill::AutoBillPermissionStatus> notificationListenerStatusProvider =
    futureProvider<auto_bill::AutoBillPermissionStatus>(QStringLiteral("notificationListenerStatus"),
                                                        &readNotificationListenerStatus);
const Provider<auto_bill::AccessibilityBridgeStatus> accessibilityStatusProvider =
    futureProvider<auto_bill::AccessibilityBridgeStatus>(QStringLiteral("accessibilityStatus"),
                                                         &readAccessibilityStatus);
const Provider<bool> speechInputAvailableProvider =
    futureProvider<bool>(QStringLiteral("speechInputAvailable"), &readSpeechInputAvailable);

QCoro::Task<> syncDesktopWidgetsBestEffort(QPointer<ProviderContainer> c)
{
    try {
        if (!c)
            co_return;
        WidgetSnapshotServicePtr service = co_await c->read(widgetSnapshotServiceProvider);
        if (service)
            co_await service->syncToPlatform();
    } catch (const Failure&) {
        // Best effort: the previous snapshot stays on the platform side.
        countDropped(DropReason::backgroundChore);
    } catch (const ContainerDisposed&) {
        // The scope went meanwhile: there is nothing left to snapshot.
        countDropped(DropReason::scopeGone);
    }
}

void resetAutomationReadsAfterReplace(ProviderContainer& c)
{
    dropAllAfterReplace(c, activeWidgetCountsProvider, autoBillSettingsProvider, customRegexRulesProvider,
                        aiBillParserConfigProvider, ocrConfigProvider, ocrProviderInstanceProvider,
                        speechEngineConfigProvider, speechInputAvailableProvider, autoMapRulesProvider,
                        autoBillDraftsProvider, recentAutoConfirmedBillsProvider, mcpServerConfigProvider,
                        mcpRuntimeStatusProvider);
}

// ---- end of the automation screens' graph ----

} // namespace zm::fw
