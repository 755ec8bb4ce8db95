/*
 * Builds the bill capture, image recognition, speech and URL scheme services as providers of one
 * container. Each factory coroutine awaits what it needs through ref.watch and then makes a shared
 * object from it. Two plain state providers, the host messenger and the HTTP clients, are the
 * inputs and start out with default values. The URL scheme service sits at the end of the chain,
 * since it is built from the capture service as well as from the database, ledger and bridge.
 * After a database replacement, the services that were given a database are dropped together.
 */
#include "features/framework/automation_providers.h"

#include "features/framework/after_replace.h"
#include "features/framework/app_providers.h"
#include "features/framework/backup_sync.h"
#include "features/framework/provider_streams.h"
#include "data/recognition/http/ai_bill_parser_client.h"
#include "data/recognition/http/http_ocr_exchange.h"
#include "platform/image_codec.h"

namespace zm::fw {

namespace {

QCoro::Task<AutoBillBridgePtr> makeAutoBillBridge(Ref ref)
{
    // The messenger is a raw pointer that nobody here owns, and it is null while the provider has
    // its default state. It goes to the channel unchecked, so the bridge is built either way.
    const HostMessenger host = co_await ref.watch(hostMessengerProvider);
    co_return std::make_shared<auto_bill::MethodChannelAutoBillBridge>(
        embedding::MethodChannel(host.messenger, embedding::automationChannelName()));
}

QCoro::Task<AiBillParserClientPtr> makeAiBillParserClient(Ref ref)
{
    const RecognitionHttpClients clients = co_await ref.watch(recognitionHttpClientsProvider);
    // The image codec belongs to this client alone; makeOcrService creates another one for its
    // engines.
    AiBillParserClientPtr client = std::make_shared<recognition::OpenAiCompatibleBillParserClient>(
        clients.factory, std::make_shared<platform::QtImageCodec>());
    co_return client;
}

QCoro::Task<AutoBillServicePtr> makeAutoBillService(Ref ref)
{
    // The dependencies are awaited one after another, so one that fails ends the build before the
    // later ones are asked for.
    DatabasePtr database = co_await ref.watch(databaseProvider);
    std::shared_ptr<ledger::LedgerService> ledger = co_await ref.watch(ledgerServiceProvider);
    AutoBillBridgePtr bridge = co_await ref.watch(autoBillBridgeProvider);
    AiBillParserClientPtr ai = co_await ref.watch(aiBillParserClientProvider);
    std::shared_ptr<sync::CredentialStore> credentials = co_await ref.watch(backupCredentialStoreProvider);
    co_return std::make_shared<auto_bill::AutoBillService>(std::move(database), std::move(ledger), std::move(bridge),
                                                           std::move(ai), auto_bill::AutoBillChangeCallback(),
                                                           std::move(credentials));
}

QCoro::Task<OcrServicePtr> makeOcrService(Ref ref)
{
    DatabasePtr database = co_await ref.watch(databaseProvider);
    std::shared_ptr<ledger::LedgerService> ledger = co_await ref.watch(ledgerServiceProvider);
    const RecognitionHttpClients clients = co_await ref.watch(recognitionHttpClientsProvider);
    AutoBillBridgePtr bridge = co_await ref.watch(autoBillBridgeProvider);
    AiBillParserClientPtr ai = co_await ref.watch(aiBillParserClientProvider);
    std::shared_ptr<sync::CredentialStore> credentials = co_await ref.watch(backupCredentialStoreProvider);
    // This desktop's host recognises no image offline.
    recognition::OcrEngineParts engines;
    // The factory is passed without a move because the OcrService constructor below takes the same
    // one again.
    engines.http = std::make_shared<recognition::HttpOcrExchange>(clients.factory);
    engines.codec = std::make_shared<platform::QtImageCodec>();
    co_return std::make_shared<recognition::OcrService>(std::move(database), std::move(ledger), clients.factory,
                                                        std::move(bridge), std::move(ai), std::move(credentials),
                                                        std::move(engines));
}

QCoro::Task<SpeechTranscriberPtr> makeSpeechTranscriber(Ref ref)
{
    const RecognitionHttpClients clients = co_await ref.watch(recognitionHttpClientsProvider);
    // Built from the HTTP factory only. With no database involved, resetAutoBillAfterReplace
    // leaves this provider alone.
    co_return std::make_shared<recognition::CustomHttpSpeechTranscriber>(clients.factory);
}

QCoro::Task<SpeechBridgePtr> makeSpeechBridge(Ref ref)
{
    const HostMessenger host = co_await ref.watch(hostMessengerProvider);
    SpeechBridgePtr bridge = recognition::createSpeechBridge(host.messenger);
    // The callback holds its own shared pointer, so the bridge still exists when dispose() is
    // called on it, even if every other holder has let go by then.
    ref.onDispose([bridge] { bridge->dispose(); });
    co_return bridge;
}

QCoro::Task<> watchSpeechEngineConfig(Ref ref)
{
    OcrServicePtr service = co_await ref.watch(ocrServiceProvider);
    // The await above can suspend, and this build may be outdated when it resumes. Throwing here
    // keeps an outdated build from opening a subscription.
    ref.throwIfStale();
    // The coroutine ends right after this line, while configurations keep arriving: values go
    // through emitTo and errors through failTo. The subscription is therefore tied to `ref` and
    // not to this frame.
    holdUntilDisposed(ref, service->watchSpeechConfig(emitTo<recognition::SpeechEngineConfig>(ref), failTo(ref)));
}

QCoro::Task<UrlSchemeServicePtr> makeUrlSchemeService(Ref ref)
{
    DatabasePtr database = co_await ref.watch(databaseProvider);
    std::shared_ptr<ledger::LedgerService> ledger = co_await ref.watch(ledgerServiceProvider);
    AutoBillBridgePtr bridge = co_await ref.watch(autoBillBridgeProvider);
    // The capture service comes from the same container as the bridge and ledger above, so both
    // services work over the same bridge object.
    AutoBillServicePtr autoBill = co_await ref.watch(autoBillServiceProvider);
    co_return std::make_shared<automation::UrlSchemeService>(std::move(database), std::move(ledger), std::move(bridge),
                                                             std::move(autoBill));
}

} // namespace

// The automation bridge and the speech bridge both take their messenger from this state.
const Provider<HostMessenger> hostMessengerProvider =
    stateProvider<HostMessenger>(QStringLiteral("hostMessenger"), HostMessenger());

const Provider<AutoBillBridgePtr> autoBillBridgeProvider =
    futureProvider<AutoBillBridgePtr>(QStringLiteral("autoBillBridge"), &makeAutoBillBridge);

// The bill parser client, the OCR service and the speech transcriber all take their factory from
// here, so one value set in this state serves all three.
const Provider<RecognitionHttpClients> recognitionHttpClientsProvider =
    stateProvider<RecognitionHttpClients>(QStringLiteral("recognitionHttpClients"), RecognitionHttpClients());

const Provider<AiBillParserClientPtr> aiBillParserClientProvider =
    futureProvider<AiBillParserClientPtr>(QStringLiteral("aiBillParserClient"), &makeAiBillParserClient);

// The factory names providers defined in other files, but only inside its body. The order in which
// static objects of different files are initialized therefore does not matter, as long as no
// provider is read before main.
const Provider<AutoBillServicePtr> autoBillServiceProvider =
    futureProvider<AutoBillServicePtr>(QStringLiteral("autoBillService"), &makeAutoBillService);

const Provider<OcrServicePtr> ocrServiceProvider =
    futureProvider<OcrServicePtr>(QStringLiteral("ocrService"), &makeOcrService);

const Provider<SpeechTranscriberPtr> speechTranscriberProvider =
    futureProvider<SpeechTranscriberPtr>(QStringLiteral("speechTranscriber"), &makeSpeechTranscriber);

const Provider<SpeechBridgePtr> speechBridgeProvider =
    futureProvider<SpeechBridgePtr>(QStringLiteral("speechBridge"), &makeSpeechBridge);

// Unlike the future providers around it, this one gets no value from its factory's return; values
// come only through emitTo.
const Provider<recognition::SpeechEngineConfig> speechEngineConfigProvider =
    streamProvider<recognition::SpeechEngineConfig>(QStringLiteral("speechEngineConfig"), &watchSpeechEngineConfig);

const Provider<UrlSchemeServicePtr> urlSchemeServiceProvider =
    futureProvider<UrlSchemeServicePtr>(QStringLiteral("urlSchemeService"), &makeUrlSchemeService);

void resetAutoBillAfterReplace(ProviderContainer& c)
{
    // All three were handed a database pointer when they were built, and the URL scheme service
    // was also handed the capture service. Dropping only some of them would leave a service
    // working with objects from before the replacement.
    dropAllAfterReplace(c, autoBillServiceProvider, urlSchemeServiceProvider, ocrServiceProvider);
}

} // namespace zm::fw
