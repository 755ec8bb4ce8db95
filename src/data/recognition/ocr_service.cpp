/*
 * Keeps the OCR and speech settings documents, and builds the recognition engine that the stored
 * settings call for. A document lives in a preference row that names its secrets by reference,
 * while the secrets themselves sit in the credential store. The templates here are written once
 * and take what differs between the two documents from a kind struct. Saving stores new secrets
 * first, then writes the row in a journalled command, and deletes the replaced references last, so
 * the row does not name a secret that was never stored. Reading resolves the references and moves
 * clear values of older rows into the store. Watches number their resolutions, because these wait
 * on the store and can finish out of order.
 */
#include "data/recognition/ocr_service.h"

#include "core/dropped.h"
#include "data/db/awaited_error.h"
#include "core/failure.h"
#include "data/command/command_journal.h"
#include "data/db/live_query.h"
#include "data/db/preferences.h"

namespace zm::recognition {
namespace {

using auto_bill::formatHttpCustomHeadersText;
using auto_bill::parseHttpCustomHeadersText;

// Compile-time description of the OCR document: its row, its codec, the prefixes of its credential
// references and its commands. The templates look these members up by name, so `SpeechKind` has to
// offer the same set with matching signatures.
struct OcrKind {
    using Config = OcrEndpointConfig;
    static const db::PreferenceKey& key() { return db::prefs::ocrProviderConfig; }
    static StoredOcrDocument decode(const std::optional<QString>& text) { return decodeStoredOcrDocument(text); }
    static QString encodeStored(const Config& c, const QString& keyRef, const QString& headersRef)
    {
        return encodeStoredOcrDocument(c, keyRef, headersRef);
    }
    static QString keyKind() { return QStringLiteral("ocr-key"); }
    static QString headersKind() { return QStringLiteral("ocr-headers"); }
    static Command saveCommand(const Config& c, std::optional<QString> text, std::shared_ptr<QStringList> refs)
    {
        return OcrService::saveConfigCommand(c, std::move(text), std::move(refs));
    }
    static Command clearCommand(std::shared_ptr<QStringList> refs)
    {
        return OcrService::clearConfigCommand(std::move(refs));
    }
};

// The speech counterpart of `OcrKind`. A member that a shared template starts to use has to be
// added to both, or the other instantiation stops compiling.
struct SpeechKind {
    using Config = SpeechEngineConfig;
    static const db::PreferenceKey& key() { return db::prefs::speechEngineConfig; }
    static StoredSpeechDocument decode(const std::optional<QString>& text) { return decodeStoredSpeechDocument(text); }
    static QString encodeStored(const Config& c, const QString& keyRef, const QString& headersRef)
    {
        return encodeStoredSpeechDocument(c, keyRef, headersRef);
    }
    static QString keyKind() { return QStringLiteral("speech-key"); }
    static QString headersKind() { return QStringLiteral("speech-headers"); }
    static Command saveCommand(const Config& c, std::optional<QString> text, std::shared_ptr<QStringList> refs)
    {
        return OcrService::saveSpeechConfigCommand(c, std::move(text), std::move(refs));
    }
    static Command clearCommand(std::shared_ptr<QStringList> refs)
    {
        return OcrService::clearSpeechConfigCommand(std::move(refs));
    }
};

// Deletes each reference, ignoring failures (an unreachable store leaves an
// entry nothing names).
QCoro::Task<> deleteReferences(std::shared_ptr<platform::CredentialStore> store, QStringList refs)
{
    // Lets callers pass a null store without checking; there is then nothing to delete from.
    if (!store)
        co_return;
    for (const QString& ref : refs) {
        // An empty reference means the document had no such secret. `referencesOf` returns empties
        // as well, so they are filtered here.
        if (ref.isEmpty())
            continue;
        try {
            co_await store->deleteSecret(ref);
        } catch (const Failure&) {
            // The failure is counted and the loop goes on, so one unreachable entry does not keep
            // the remaining ones from being tried.
            countDropped(DropReason::secretStoreAway);
        }
    }
}

// The document of a row with its secrets resolved; an older document's
// clear values are moved into the store (see the header).
template <typename Kind>
QCoro::Task<typename Kind::Config> resolveStored(std::shared_ptr<db::AppDatabase> database,
                                                 std::shared_ptr<platform::CredentialStore> store,
                                                 std::optional<QString> text)
{
    auto doc = Kind::decode(text);
    if (doc.hasLegacySecrets()) {
        // Without a store nothing is moved, and the clear values are served as decoded.
        if (store) {
            // A reference is noted here before its secret is stored, so a store call that fails
            // partway is cleaned up too.
            QStringList fresh;
            bool moveFailed = false;
            try {
                // Starts from the references the row already has. A row with a clear key and a
                // headers reference "h1" thus gets a new key reference and keeps "h1".
                QString keyRef = doc.apiKeyRef;
                QString headersRef = doc.customHeadersRef;
                if (doc.hasLegacyApiKey) {
                    keyRef = platform::newCredentialReference(Kind::keyKind());
                    fresh << keyRef;
                    co_await store->storeSecret(keyRef, doc.config.apiKey);
                }
                if (doc.hasLegacyHeaders) {
                    headersRef = platform::newCredentialReference(Kind::headersKind());
                    fresh << headersRef;
                    co_await store->storeSecret(headersRef, formatHttpCustomHeadersText(doc.config.customHeaders));
                }
                const QString before = text.value_or(QString());
                const QString rewritten = Kind::encodeStored(doc.config, keyRef, headersRef);
                // The text read earlier goes along with the rewritten one, so the replacement is
                // tied to the row this move started from. If it reports false, the row does not
                // name the fresh references, and they are deleted again.
                const bool replaced = co_await database->run([before, rewritten](db::Connection& c) {
                    return db::replacePreferenceWithoutTraceIn(c, Kind::key(), before, rewritten);
                });
                if (!replaced)
                    co_await deleteReferences(store, fresh);
            } catch (const Failure&) {
                // The store or the rewrite failed: the values serve from the
                // row this time, and a later read moves them.
                moveFailed = true;
            }
            // C++ forbids `co_await` inside a catch handler, so the flag carries the failure out
            // and the cleanup waits here.
            if (moveFailed)
                co_await deleteReferences(store, fresh);
        }
        // With both secrets in the clear there is nothing left to look up. With only one, the code
        // below still fetches the other by its reference.
        if (doc.hasLegacyApiKey && doc.hasLegacyHeaders)
            co_return doc.config;
    }
    // A clear value takes precedence over a reference. A failed read of the key is not caught here
    // and fails the whole resolution, unlike a failed read of the headers.
    if (store && !doc.hasLegacyApiKey && !doc.apiKeyRef.isEmpty())
        doc.config.apiKey = (co_await store->readSecret(doc.apiKeyRef)).trimmed();
    if (store && !doc.hasLegacyHeaders && !doc.customHeadersRef.isEmpty()) {
        // Unreadable or unparsable headers leave the configuration without custom headers instead
        // of making it unavailable.
        try {
            doc.config.customHeaders = parseHttpCustomHeadersText(co_await store->readSecret(doc.customHeadersRef));
        } catch (const Failure&) {
            doc.config.customHeaders.clear();
        }
    }
    co_return doc.config;
}

// Delivers a watch's resolved values in order: a value whose resolution
// ends after a newer one started is dropped; nothing after the end.
template <typename Config>
struct OrderedDelivery {
    // Number of the newest resolution started, 0 before the first one.
    quint64 latest = 0;
    // Cleared when the watch is closed. The struct is shared, so a resolution still in flight can
    // read this flag after the subscription is gone.
    bool alive = true;
    std::function<void(Config)> onValue;
    std::function<void(std::exception_ptr)> onError;
};

template <typename Kind>
QCoro::Task<> deliverResolved(std::shared_ptr<OrderedDelivery<typename Kind::Config>> delivery,
                              std::shared_ptr<db::AppDatabase> database,
                              std::shared_ptr<platform::CredentialStore> store, std::optional<QString> text)
{
    // Taken before the first wait, so numbers follow the order of the changes. If changes 1 and 2
    // overlap and 2 finishes first, 2 is delivered; 1 then finds `latest` at 2 and is dropped.
    const quint64 mine = ++delivery->latest;
    std::optional<typename Kind::Config> config;
    // A configuration that cannot be resolved goes to the watcher's error
    // callback.
    const std::exception_ptr error = co_await db::awaitedErrorOf(
        resolveStored<Kind>(std::move(database), std::move(store), std::move(text)), config);
    // Only values are compared with `latest`. An error is passed on whatever its number, as long
    // as the watch is open and has an error callback.
    if (!error && delivery->alive && mine == delivery->latest)
        delivery->onValue(*config);
    else if (error && delivery->alive && delivery->onError)
        delivery->onError(error);
}

template <typename Kind>
std::unique_ptr<db::Subscription>
watchDocument(std::shared_ptr<db::AppDatabase> database, std::shared_ptr<platform::CredentialStore> store,
              std::function<void(typename Kind::Config)> onConfig, std::function<void(std::exception_ptr)> onError)
{
    auto delivery = std::make_shared<OrderedDelivery<typename Kind::Config>>();
    delivery->onValue = std::move(onConfig);
    // Copied here and moved into the database watch below, so failures of the row read and
    // failures of the resolution reach the same callback.
    delivery->onError = onError;
    auto read = [](db::Connection& c) { return db::readPreference(c, Kind::key()); };
    std::shared_ptr<db::Subscription> inner = database->watch(
        read,
        [delivery, database, store](std::optional<QString> text) {
            // The returned task is not awaited; a QCoro task runs on without its handle. No caller
            // would see an exception from it, which is why `deliverResolved` turns errors into
            // callbacks. Its parameters are taken by value, so the coroutine frame owns them.
            deliverResolved<Kind>(delivery, database, store, std::move(text));
        },
        std::move(onError), db::tablesOf<db::PreferencesTable>());
    // `alive` goes down before the database watch is released, so a resolution that resumes later
    // delivers nothing. The lambda is `mutable` because it resets its own captured pointer.
    return std::make_unique<db::Subscription>([inner, delivery]() mutable {
        delivery->alive = false;
        inner.reset();
    });
}

// The references a stored row names.
template <typename Kind>
QStringList referencesOf(const std::optional<QString>& text)
{
    // Gives two entries in every case, key first and headers second, either of them possibly
    // empty. `save` relies on the list not being empty to tell that the command body ran.
    const auto doc = Kind::decode(text);
    return {doc.apiKeyRef, doc.customHeadersRef};
}

// A save or clear: scrub the journal, then write (or delete) the row; the
// replaced row's references go to `previousRefs`.
template <typename Kind>
Command documentCommand(Json payload, std::optional<QString> storedText, QString result,
                        std::shared_ptr<QStringList> previousRefs)
{
    return Command{
        std::move(payload),
        [storedText = std::move(storedText), result = std::move(result), previousRefs](db::Connection& c, qint64) {
            // Has to be read before the write or delete below, which would lose the old
            // references.
            const std::optional<QString> before = db::readPreference(c, Kind::key());
            scrubSecretWriteCommandResults(c);
            // No text means no row: a clear and a save of the default configuration both end in
            // the delete.
            if (storedText)
                db::writePreference(c, Kind::key(), *storedText);
            else
                db::deletePreference(c, Kind::key());
            // A side channel out of the command, filled only when the body runs; a replayed
            // command leaves the list as it was. The pointer is null when a command is built just
            // for its payload.
            if (previousRefs)
                *previousRefs = referencesOf<Kind>(before);
            return result;
        }};
}

// The two rows that choose the engine.
struct EngineRows {
    std::optional<QString> ocr;
    std::optional<QString> ai;
};

EngineRows readEngineRowsIn(db::Connection& c)
{
    // Both rows come from one read callback, in the order of the struct's fields, so an engine is
    // not put together from two separate reads.
    return {db::readPreference(c, db::prefs::ocrProviderConfig), db::readPreference(c, db::prefs::aiBillParserConfig)};
}

// The engine of the rows, each document's secrets resolved as its owner
// resolves them.
QCoro::Task<OcrProviderPtr> providerForRows(std::shared_ptr<db::AppDatabase> database,
                                            std::shared_ptr<platform::CredentialStore> store, OcrEngineParts parts,
                                            EngineRows rows)
{
    // Both documents are resolved whichever mode is chosen, because `providerForConfig` takes
    // both. A failure in either one fails the whole build.
    auto ocrTask = resolveStored<OcrKind>(database, store, std::move(rows.ocr));
    const OcrEndpointConfig ocr = co_await std::move(ocrTask);
    auto aiTask = auto_bill::CaptureConfiguration::resolveAiParserConfig(database, store, std::move(rows.ai));
    const auto_bill::AiBillParserConfig ai = co_await std::move(aiTask);
    co_return providerForConfig(ocr, ai, parts);
}

QCoro::Task<> deliverProvider(std::shared_ptr<OrderedDelivery<OcrProviderPtr>> delivery,
                              std::shared_ptr<db::AppDatabase> database,
                              std::shared_ptr<platform::CredentialStore> store, OcrEngineParts parts, EngineRows rows)
{
    // The same numbering as in `deliverResolved`, here spanning the resolution of both documents,
    // so an engine built from older rows cannot replace a newer one.
    const quint64 mine = ++delivery->latest;
    std::optional<OcrProviderPtr> provider;
    // A provider that cannot be built goes to the watcher's error callback.
    const std::exception_ptr error = co_await db::awaitedErrorOf(
        providerForRows(std::move(database), std::move(store), std::move(parts), std::move(rows)), provider);
    if (!error && delivery->alive && mine == delivery->latest)
        delivery->onValue(std::move(*provider));
    else if (error && delivery->alive && delivery->onError)
        delivery->onError(error);
}

} // namespace

OcrService::OcrService(std::shared_ptr<db::AppDatabase> database, std::shared_ptr<ledger::LedgerService> ledger,
                       net::HttpClientFactory httpClientFactory, std::shared_ptr<auto_bill::AutoBillBridge> bridge,
                       std::shared_ptr<auto_bill::AiBillParserClient> aiClient,
                       std::shared_ptr<platform::CredentialStore> credentials, OcrEngineParts engines)
    : m_db(std::move(database)), m_ledger(std::move(ledger)), m_httpClientFactory(std::move(httpClientFactory)),
      m_bridge(std::move(bridge)), m_ai(std::move(aiClient)), m_credentials(std::move(credentials)),
      m_engines(std::move(engines))
{
    // The separate arguments win over whatever `engines` carried, so the engines and the service
    // share one bridge and one AI client. The members are read because the parameters have been
    // moved from.
    m_engines.bridge = m_bridge;
    m_engines.ai = m_ai;
}

Command OcrService::saveConfigCommand(const OcrEndpointConfig& validated, std::optional<QString> storedText,
                                      std::shared_ptr<QStringList> previousRefs)
{
    // The payload comes from the validated configuration and not from `storedText`: the latter
    // holds fresh references on each attempt, so a repeat of the same save would otherwise look
    // like a different command.
    return documentCommand<OcrKind>(Json::array({"ocr-save-config-v1", jsontext::toStd(validated.encode())}),
                                    std::move(storedText), QStringLiteral("ok"), std::move(previousRefs));
}

Command OcrService::clearConfigCommand(std::shared_ptr<QStringList> previousRefs)
{
    // No stored text makes the shared body delete the row.
    return documentCommand<OcrKind>(Json::array({"ocr-clear-config-v1"}), std::nullopt, QStringLiteral("cleared"),
                                    std::move(previousRefs));
}

Command OcrService::saveSpeechConfigCommand(const SpeechEngineConfig& validated, std::optional<QString> storedText,
                                            std::shared_ptr<QStringList> previousRefs)
{
    // The tag differs from the OCR one, so equal content saved for the two documents still gives
    // different payloads.
    return documentCommand<SpeechKind>(Json::array({"speech-save-config-v1", jsontext::toStd(validated.encode())}),
                                       std::move(storedText), QStringLiteral("ok"), std::move(previousRefs));
}

Command OcrService::clearSpeechConfigCommand(std::shared_ptr<QStringList> previousRefs)
{
    return documentCommand<SpeechKind>(Json::array({"speech-clear-config-v1"}), std::nullopt, QStringLiteral("cleared"),
                                       std::move(previousRefs));
}

// Validates, stores secrets, writes the row, then deletes whichever references ended up unused:
// the new ones after a failure or replay, the old ones after a success. Members are used after
// waits, so the service has to outlive the task.
template <typename Kind>
QCoro::Task<typename Kind::Config> OcrService::save(QString commandId, typename Kind::Config config)
{
    const typename Kind::Config validated = config.validated();
    // A bad id fails before a secret is stored.
    CommandKey::of(commandId, Kind::saveCommand(validated, std::nullopt, nullptr).payload);

    // The secrets first, under fresh references.
    QStringList fresh;
    // Stays empty for a default configuration, which turns the save into a deletion of the row and
    // stores no secret.
    std::optional<QString> storedText;
    if (!validated.isDefault()) {
        QString keyRef;
        QString headersRef;
        const QString headersText = formatHttpCustomHeadersText(validated.customHeaders);
        // The store is required only when there is a secret to keep; a configuration without key
        // and headers can be saved without one.
        if (!validated.apiKey.isEmpty() || !headersText.isEmpty()) {
            if (!m_credentials)
                throw Failure(FailureCode::storageUnavailable, platform::kCredentialStoreUnavailable);
            // Holds the exception until the handler is left, since the cleanup has to `co_await`
            // and a catch handler cannot.
            std::exception_ptr storeFailed;
            try {
                if (!validated.apiKey.isEmpty()) {
                    keyRef = platform::newCredentialReference(Kind::keyKind());
                    // Noted before the store call, so the cleanup also covers a secret whose
                    // storing failed midway.
                    fresh << keyRef;
                    co_await m_credentials->storeSecret(keyRef, validated.apiKey);
                }
                if (!headersText.isEmpty()) {
                    headersRef = platform::newCredentialReference(Kind::headersKind());
                    fresh << headersRef;
                    co_await m_credentials->storeSecret(headersRef, headersText);
                }
            } catch (const Failure&) {
                storeFailed = std::current_exception();
            }
            if (storeFailed) {
                co_await deleteReferences(m_credentials, fresh);
                std::rethrow_exception(storeFailed);
            }
        }
        // A secret that is not set keeps an empty reference in the row.
        storedText = Kind::encodeStored(validated, keyRef, headersRef);
    }

    // The row in the command's unit; then the references that went out of use.
    auto previous = std::make_shared<QStringList>();
    // The error is returned as a value, so the fresh secrets can be deleted before it is rethrown.
    const std::exception_ptr failed = co_await db::awaitedErrorOf(
        awaitCommand(m_db, std::move(commandId), Kind::saveCommand(validated, storedText, previous)));
    // The body always leaves the two references of the row it replaced.
    const bool ran = !failed && !previous->isEmpty();
    // On a first save there is no old row, yet `previous` holds two empty strings, so the command
    // counts as run. On a replay the body is skipped, `previous` stays empty, and the secrets just
    // stored are removed because no row names them.
    if (failed || !ran) {
        // A failure or a replay: the row names what it named before.
        co_await deleteReferences(m_credentials, fresh);
        if (failed)
            std::rethrow_exception(failed);
    } else {
        // Drops what the old row named, leaving out any reference that the new row uses.
        QStringList stale;
        for (const QString& ref : *previous)
            if (!fresh.contains(ref))
                stale << ref;
        co_await deleteReferences(m_credentials, stale);
    }
    co_return validated;
}

template <typename Kind>
QCoro::Task<> OcrService::clear(QString commandId)
{
    auto previous = std::make_shared<QStringList>();
    // If this throws, the deletion below is skipped and the row's references stay usable. A replay
    // leaves `previous` empty, so nothing is deleted then either.
    co_await awaitCommand(m_db, std::move(commandId), Kind::clearCommand(previous));
    co_await deleteReferences(m_credentials, *previous);
}

QCoro::Task<OcrEndpointConfig> OcrService::getConfig()
{
    std::optional<QString> text =
        co_await m_db->read([](db::Connection& c) { return db::readPreference(c, OcrKind::key()); });
    // Runs after the database read has finished, so waiting for the store does not hold that read
    // open. For an older row, this read can also rewrite the row.
    auto task = resolveStored<OcrKind>(m_db, m_credentials, std::move(text));
    const OcrEndpointConfig config = co_await std::move(task);
    co_return config;
}

QCoro::Task<SpeechEngineConfig> OcrService::getSpeechConfig()
{
    std::optional<QString> text =
        co_await m_db->read([](db::Connection& c) { return db::readPreference(c, SpeechKind::key()); });
    // Goes through the same steps as `getConfig`, including the move of clear values into the
    // store.
    auto task = resolveStored<SpeechKind>(m_db, m_credentials, std::move(text));
    const SpeechEngineConfig config = co_await std::move(task);
    co_return config;
}

std::unique_ptr<db::Subscription> OcrService::watchConfig(std::function<void(OcrEndpointConfig)> onConfig,
                                                          std::function<void(std::exception_ptr)> onError)
{
    // The callback receives resolved configurations with their secrets filled in, not the stored
    // text.
    return watchDocument<OcrKind>(m_db, m_credentials, std::move(onConfig), std::move(onError));
}

std::unique_ptr<db::Subscription> OcrService::watchSpeechConfig(std::function<void(SpeechEngineConfig)> onConfig,
                                                                std::function<void(std::exception_ptr)> onError)
{
    return watchDocument<SpeechKind>(m_db, m_credentials, std::move(onConfig), std::move(onError));
}

QCoro::Task<OcrEndpointConfig> OcrService::saveConfig(QString commandId, OcrEndpointConfig config)
{
    // The kind is named explicitly because it cannot be deduced from the nested `Config` type.
    auto task = save<OcrKind>(std::move(commandId), std::move(config));
    const OcrEndpointConfig saved = co_await std::move(task);
    co_return saved;
}

QCoro::Task<SpeechEngineConfig> OcrService::saveSpeechConfig(QString commandId, SpeechEngineConfig config)
{
    auto task = save<SpeechKind>(std::move(commandId), std::move(config));
    const SpeechEngineConfig saved = co_await std::move(task);
    co_return saved;
}

QCoro::Task<> OcrService::clearConfig(QString commandId)
{
    auto task = clear<OcrKind>(std::move(commandId));
    co_await std::move(task);
}

QCoro::Task<> OcrService::clearSpeechConfig(QString commandId)
{
    auto task = clear<SpeechKind>(std::move(commandId));
    co_await std::move(task);
}

QCoro::Task<OcrProviderPtr> OcrService::getProvider()
{
    EngineRows rows = co_await m_db->read(&readEngineRowsIn);
    // The engine gets its own copies of the settings, so it reflects the rows as read here; later
    // saves need a new call or `watchProvider`.
    auto task = providerForRows(m_db, m_credentials, m_engines, std::move(rows));
    OcrProviderPtr provider = co_await std::move(task);
    co_return provider;
}

std::unique_ptr<db::Subscription> OcrService::watchProvider(std::function<void(OcrProviderPtr)> onProvider,
                                                            std::function<void(std::exception_ptr)> onError)
{
    auto delivery = std::make_shared<OrderedDelivery<OcrProviderPtr>>();
    delivery->onValue = std::move(onProvider);
    delivery->onError = onError;
    std::shared_ptr<db::Subscription> inner = m_db->watch(
        &readEngineRowsIn,
        [delivery, database = m_db, store = m_credentials, parts = m_engines](EngineRows rows) {
            deliverProvider(delivery, database, store, parts, std::move(rows));
        },
        std::move(onError), db::tablesOf<db::PreferencesTable>());
    return std::make_unique<db::Subscription>([inner, delivery]() mutable {
        // Closed in the same order as in `watchDocument`: deliveries are silenced first, then the
        // database watch is released.
        delivery->alive = false;
        inner.reset();
    });
}

QCoro::Task<std::pair<QString, QList<OcrBillCandidate>>>
OcrService::recognizeImageToCandidates(QByteArray bytes, std::optional<qint64> bookId, QString fileName)
{
    // The engine is chosen anew for each image, so a changed setting takes effect with the next
    // call.
    auto choose = getProvider();
    // Held in a local so that the engine lives until its recognition has finished.
    const OcrProviderPtr provider = co_await std::move(choose);
    auto recognize = provider->recognizeImage(std::move(bytes), std::move(fileName));
    const QString text = co_await std::move(recognize);
    // Called on the service after two waits, so the service has to stay alive until the whole task
    // ends.
    auto parse = parseTextToCandidates(text, bookId);
    QList<OcrBillCandidate> candidates = co_await std::move(parse);
    // The recognised text is returned along with the candidates, so the caller has it even when
    // the list is empty.
    co_return std::make_pair(text, std::move(candidates));
}

// Tests the configuration passed in, which need not be saved; neither the rows nor the credential
// store are touched.
QCoro::Task<QString> OcrService::testHttpEndpoint(OcrEndpointConfig config)
{
    std::shared_ptr<OcrHttpExchange> http = m_engines.http;
    if (!http) {
        // Without an exchange no request can be made, but the settings are still validated, with
        // the mode forced to the HTTP endpoint so that its rules apply. Only a throw matters,
        // hence the discarded result: invalid settings report their own failure, valid ones the
        // unavailable exchange.
        OcrEndpointConfigChange toHttp;
        toHttp.mode = OcrModePreference::customHttp;
        (void)config.copyWith(toHttp).validated();
        throw Failure(FailureCode::remoteUnavailable, QStringLiteral("OCR 识别请求未完成，请检查接口配置"));
    }
    auto test = http->testEndpoint(std::move(config));
    const QString status = co_await std::move(test);
    co_return status;
}

} // namespace zm::recognition
