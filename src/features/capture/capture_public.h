// App-wide providers of automatic bill capture and the recognition clients:
// the host's messenger (set by the application's entry; none in tests and
// tools), the automation bridge over its "/automation" channel, one for the
// life of the container, the capture service, the AI bill reader client,
// the recognition engines' service, the speech bridge over "/speech" and the
// speech settings.
// Without a messenger every bridge call answers not implemented, which the
// bridge turns into its neutral answers.
#pragma once

#include "data/auto_bill/auto_bill_bridge.h"
#include "data/auto_bill/auto_bill_service.h"
#include "data/automation/url_scheme_service.h"
#include "data/recognition/http/speech_transcriber.h"
#include "data/recognition/ocr_service.h"
#include "data/recognition/speech_bridge.h"
#include "domain/automation/widget_snapshot.h"
#include "features/framework/provider_container.h"

#include <QPointer>

#include <memory>

namespace zm::embedding {
class Messenger;
}

namespace zm::files {
class FileAccess;
}

namespace zm::capture {

// The messenger the host hands over; it outlives the engine.
struct HostMessenger {
    embedding::Messenger* messenger = nullptr;
};

extern const fw::Provider<HostMessenger> hostMessengerProvider;

using AutoBillBridgePtr = std::shared_ptr<auto_bill::AutoBillBridge>;
// The channel-backed bridge (MethodChannelAutoBillBridge).
extern const fw::Provider<AutoBillBridgePtr> autoBillBridgeProvider;

// The HTTP-client factory of the recognition clients: empty (a default
// client per request) unless a test sets one.
struct RecognitionHttpClients {
    net::HttpClientFactory factory;
};
extern const fw::Provider<RecognitionHttpClients> ocrHttpClientFactoryProvider;

// The file access of the recognition screens (picked images): one plain
// FileAccess for the whole application.
extern const fw::Provider<std::shared_ptr<files::FileAccess>> ocrFileAccessProvider;

using AiBillParserClientPtr = std::shared_ptr<auto_bill::AiBillParserClient>;
// The one AI bill reader client (OpenAiCompatibleBillParserClient) over the
// factory above and the Qt image codec.
extern const fw::Provider<AiBillParserClientPtr> aiBillParserClientProvider;

using AutoBillServicePtr = std::shared_ptr<auto_bill::AutoBillService>;
// The capture service over the database, the ledger service, the bridge
// above, the AI client and the store of backupCredentialStoreProvider. Its
// change hook pushes the widget snapshot only where the widget host's
// capability is available; on this platform it is not, and the
// desktop-widget follower pushes after writes to the tables the snapshot
// reads.
extern const fw::Provider<AutoBillServicePtr> autoBillServiceProvider;

using OcrServicePtr = std::shared_ptr<recognition::OcrService>;
// The recognition engines' service over the database, the ledger service,
// the HTTP-client factory, the automation bridge, the AI client, the
// credential store, the OCR endpoint's exchange (HttpOcrExchange over the
// factory) and the Qt image codec; no offline image recognition here.
extern const fw::Provider<OcrServicePtr> ocrServiceProvider;

using SpeechTranscriberPtr = std::shared_ptr<recognition::CustomHttpSpeechTranscriber>;
// The one speech transcriber over the factory above.
extern const fw::Provider<SpeechTranscriberPtr> speechTranscriberProvider;

using SpeechBridgePtr = std::shared_ptr<recognition::SpeechBridge>;
// The bridge over the host's "/speech" channel, made on first use and
// disposed with the provider.
extern const fw::Provider<SpeechBridgePtr> speechBridgeProvider;

// The speech settings as OcrService::watchSpeechConfig delivers them
// (loading until the first).
extern const fw::Provider<recognition::SpeechEngineConfig> speechEngineConfigProvider;

using UrlSchemeServicePtr = std::shared_ptr<automation::UrlSchemeService>;
// The link executor over the database, the ledger service, the bridge and
// the capture service above.
extern const fw::Provider<UrlSchemeServicePtr> urlSchemeServiceProvider;

// After the database was replaced: the capture service, the link executor
// and the recognition service are built again over the current database and
// credential store. The bridges, which hold the host's handlers and
// listeners, and the AI client, which holds no state, live as long as the
// container.
void resetAutoBillAfterReplace(fw::ProviderContainer& c);

// ---- The automation screens' graph ----
// The reads every automation screen, the home, the "more" hub and the shell
// follow, each kept for the life of the container (rebuilt with what it
// watches). Writes are the capture service's; nothing here writes.

// The capture reads over the one database.
extern const fw::Provider<std::shared_ptr<auto_bill::AutoBillQueries>> autoBillQueriesProvider;
// Pending drafts, newest first (AutoBillQueries::watchDrafts).
extern const fw::Provider<QList<auto_bill::AutoBillDraft>> autoBillDraftsProvider;
// The length of the last drafts list: kept while the list reloads or fails,
// 0 before the first list. Always has a value.
extern const fw::Provider<int> autoBillDraftCountProvider;
// The ten newest bills capture booked that are still in the ledger.
extern const fw::Provider<QList<auto_bill::RecentAutoConfirmedBill>> recentAutoConfirmedBillsProvider;
// Learned keyword rules, newest first.
extern const fw::Provider<QList<auto_bill::AutoMapRule>> autoMapRulesProvider;
extern const fw::Provider<auto_bill::AutoBillSettings> autoBillSettingsProvider;
extern const fw::Provider<auto_bill::AiBillParserConfig> aiBillParserConfigProvider;
// The custom pattern rules of the "auto_bill_settings" row (empty for no
// row, damaged text or a document without the list).
extern const fw::Provider<QList<auto_bill::CustomRegexExtractRule>> customRegexRulesProvider;
// A 64-bit hash of the "auto_bill_recent_captures" text; 0 only when the row
// is missing. Emits only when the value changes.
extern const fw::Provider<qint64> autoBillRecentCapturesSigProvider;
// The desktop-widget summary (id backup_provider_ids::widgetSnapshot):
// recomputed when the current book, the period's records, the drafts or the
// hidden-amounts setting change, not on any other setting.
extern const fw::Provider<automation::WidgetSnapshotPayload> widgetSnapshotProvider;
// The host's widget counts per kind.
extern const fw::Provider<automation::WidgetCounts> activeWidgetCountsProvider;
// The OCR endpoint's settings and the engine they choose, as
// OcrService::watchConfig and watchProvider deliver them (loading until the
// first). The agent server's status and document: integrations_public.h.
extern const fw::Provider<recognition::OcrEndpointConfig> ocrConfigProvider;
extern const fw::Provider<recognition::OcrProviderPtr> ocrProviderInstanceProvider;
// The bridge's permission answers; invalidate them to ask again.
extern const fw::Provider<auto_bill::AutoBillPermissionStatus> overlayPermissionStatusProvider;
extern const fw::Provider<auto_bill::AutoBillPermissionStatus> notificationListenerStatusProvider;
extern const fw::Provider<auto_bill::AccessibilityBridgeStatus> accessibilityStatusProvider;
// Whether speech input can be used: in the custom mode the recorder's
// capability once the endpoint is configured (false, the bridge not asked,
// before), else the system recogniser's.
extern const fw::Provider<bool> speechInputAvailableProvider;

// Pushes the desktop-widget snapshot through the service of `c`; never
// fails (every error is dropped).
QCoro::Task<> syncDesktopWidgetsBestEffort(QPointer<fw::ProviderContainer> c);

// After a replacement of the database: the reads above that show the ledger
// (the widget counts, the capture settings, custom rules, AI, OCR and speech
// settings, the OCR engine, speech availability, rules, drafts, recent
// bills) and the agent server's document and status dropped; no service or
// bridge, so the agent server keeps running. The widget summary is dropped
// by the desktop widget's own step (resetWidgetSnapshotAfterReplace).
void resetAutomationReadsAfterReplace(fw::ProviderContainer& c);
// ---- end of the automation screens' graph ----

} // namespace zm::capture
