#pragma once

// OcrService: the recognition engines' settings storage, the engines built
// on it, and the bill candidates of recognised text with their one-command
// booking. It holds, all given at construction, the database, the ledger
// service, an optional HTTP-client factory, the automation bridge, the AI
// bill reader client, the credential store and the engines' parts (the OCR
// endpoint's exchange, the image codec, whether the platform recognises
// images offline); it keeps no state of its own: every read goes to the
// preference rows, so a saved setting applies to the next use, and the
// engine is never cached.
//
// Documents: "ocr_provider_config" (OcrEndpointConfig) and
// "speech_engine_config" (SpeechEngineConfig). The API key and the custom
// header values live in the credential store only: the row names them by
// reference ("apiKey_ref", "customHeaders_ref"; entries
// "zorvelmoor-ocr-key-<uuid>", "-ocr-headers-", "-speech-key-",
// "-speech-headers-"). The values the reads return carry them resolved (empty
// when the store cannot be reached). A document an older version wrote with
// them in clear is moved on its first read: the values go into the store and
// the row is rewritten with references and without trace (unless it changed
// meanwhile); when the store cannot take them the read uses them as stored
// and a later read moves them.
//
// Saves and clears are journalled commands ("ocr-save-config-v1" with the
// validated document's encode text, "ocr-clear-config-v1", and the speech
// pair). Secrets go into the store under fresh references before the
// command's unit; the unit scrubs older journal results that named a secret
// (scrubSecretWriteCommandResults) and writes the row (saving the defaults
// deletes it); after the commit the references the row named before are
// deleted, after a failure or a replay the fresh ones. A store that cannot
// take a secret fails the save with storageUnavailable
// "系统凭据存储不可用，无法安全保存密码" before anything is written.
//
// Candidates (ocr_candidates.cpp): `parseTextToCandidates` reads the text with
// the bill-candidate rules (domain/recognition/ocr_bill_rules.h), asks the AI
// bill reader when they find nothing (never for blank text or a text the
// strict noise gate rejects; its failures give no candidates), then gives
// each candidate a type, category, account and remark from the learned
// rules, the hints and the book. `confirmCandidates` books the ticked ones
// as the command "ocr-confirm-batch-v1"; each record is the ledger's
// "save-record-v1" under "ocr-rec:" + SHA-256(batch id + ":" + position),
// run with runCommandIn inside the batch's transaction, so a refused
// candidate leaves no record, no record row and no batch row, and a retry
// runs again. The result is the JSON list of the record ids; a replay
// returns it without writing.

#include "data/command/command.h"
#include "data/db/database.h"
#include "data/db/tables/account_book_table.h"
#include "data/recognition/ocr_providers.h"
#include "platform/net/http_client_factory.h"
#include "platform/credential_store.h"
#include "domain/recognition/engine_settings.h"
#include "domain/recognition/ocr_bill_rules.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace zm::ledger {
class LedgerService;
}
namespace zm::auto_bill {
class AutoBillBridge;
class AiBillParserClient;
} // namespace zm::auto_bill

namespace zm::recognition {

class OcrService {
public:
    OcrService(std::shared_ptr<db::AppDatabase> database, std::shared_ptr<ledger::LedgerService> ledger,
               net::HttpClientFactory httpClientFactory, std::shared_ptr<auto_bill::AutoBillBridge> bridge,
               std::shared_ptr<auto_bill::AiBillParserClient> aiClient,
               std::shared_ptr<platform::CredentialStore> credentials, OcrEngineParts engines = {});

    const std::shared_ptr<db::AppDatabase>& database() const { return m_db; }
    const std::shared_ptr<ledger::LedgerService>& ledger() const { return m_ledger; }
    const std::shared_ptr<auto_bill::AiBillParserClient>& aiClient() const { return m_ai; }
    const std::shared_ptr<auto_bill::AutoBillBridge>& bridge() const { return m_bridge; }
    const net::HttpClientFactory& httpClientFactory() const { return m_httpClientFactory; }

    // The stored document with its secrets (the defaults without a row).
    // Storage errors fail as the database's units map them.
    QCoro::Task<OcrEndpointConfig> getConfig();
    QCoro::Task<SpeechEngineConfig> getSpeechConfig();

    // The document now and after every change of the preferences, each
    // value resolved as the get does; a value whose resolution ends after a
    // newer one's is dropped. Ends with the subscription.
    std::unique_ptr<db::Subscription> watchConfig(std::function<void(OcrEndpointConfig)> onConfig,
                                                  std::function<void(std::exception_ptr)> onError = {});
    std::unique_ptr<db::Subscription> watchSpeechConfig(std::function<void(SpeechEngineConfig)> onConfig,
                                                        std::function<void(std::exception_ptr)> onError = {});

    // Validates and stores the document under `commandId`; returns the
    // validated document (also on a replay). Fails with the validation's
    // failures, "提交标识无效", conflict "同一提交标识的内容发生变化", the
    // store's storageUnavailable, and storage failures; nothing is written
    // then.
    QCoro::Task<OcrEndpointConfig> saveConfig(QString commandId, OcrEndpointConfig config);
    QCoro::Task<SpeechEngineConfig> saveSpeechConfig(QString commandId, SpeechEngineConfig config);
    // Deletes the row and its secrets. Fails as a save does.
    QCoro::Task<> clearConfig(QString commandId);
    QCoro::Task<> clearSpeechConfig(QString commandId);

    // The commands: `storedText` is the row to write (none: delete it).
    // Each body scrubs the journal and writes or deletes the row in one
    // unit; `previousRefs` receives the references the replaced row named.
    static Command saveConfigCommand(const OcrEndpointConfig& validated, std::optional<QString> storedText,
                                     std::shared_ptr<QStringList> previousRefs = nullptr);
    static Command clearConfigCommand(std::shared_ptr<QStringList> previousRefs = nullptr);
    static Command saveSpeechConfigCommand(const SpeechEngineConfig& validated, std::optional<QString> storedText,
                                           std::shared_ptr<QStringList> previousRefs = nullptr);
    static Command clearSpeechConfigCommand(std::shared_ptr<QStringList> previousRefs = nullptr);

    // ---- the engines ----
    // The engine the two settings rows ("ocr_provider_config",
    // "ai_bill_parser_config") choose, their secrets resolved. Storage
    // errors fail as the database's units map them.
    QCoro::Task<OcrProviderPtr> getProvider();
    // The engine now and after every change of the preferences; a value
    // whose resolution ends after a newer one's is dropped.
    std::unique_ptr<db::Subscription> watchProvider(std::function<void(OcrProviderPtr)> onProvider,
                                                    std::function<void(std::exception_ptr)> onError = {});
    // The current engine's text of the image and its candidates in the book
    // (see parseTextToCandidates). Fails with the engine's and the parse's
    // failures.
    QCoro::Task<std::pair<QString, QList<OcrBillCandidate>>>
    recognizeImageToCandidates(QByteArray bytes, std::optional<qint64> bookId, QString fileName = {});
    // The endpoint test of settings being edited: "接口连通正常（HTTP n · Nms）".
    // Fails with the validation's failures before any request, and with the
    // exchange's.
    QCoro::Task<QString> testHttpEndpoint(OcrEndpointConfig config);

    // ---- candidates (see the header note) ----
    // The candidates of the text in the book, ready to book (possibly none).
    // `allowAi` false never asks the AI bill reader. Fails with
    // "当前尚无可用账本" without books and with storage failures.
    QCoro::Task<QList<OcrBillCandidate>> parseTextToCandidates(QString text, std::optional<qint64> bookId,
                                                               bool allowAi = true);
    // The book `bookId` when it exists, else the current book, else the
    // lowest id. Fails with "当前尚无可用账本" without books.
    QCoro::Task<db::AccountBook> resolveBook(std::optional<qint64> bookId);
    // Books the ticked candidates under `commandId` and returns their record
    // ids in order. Fails with "请至少勾选一条需要入账的识别记录" (before any
    // database work), "提交标识无效", conflict "同一提交标识的内容发生变化", the
    // first refused candidate's Failure ("第 N 条记录…", the rate table's,
    // the ledger's) and storage failures; nothing is written then.
    QCoro::Task<QStringList> confirmCandidates(std::optional<qint64> bookId, QList<OcrBillCandidate> candidates,
                                               QString commandId, std::optional<qint64> defaultAssetId);
    // The batch command of the ticked candidates; `commandId` names the
    // records' own commands.
    static Command confirmCandidatesCommand(std::optional<qint64> bookId, const QList<OcrBillCandidate>& ticked,
                                            std::optional<qint64> defaultAssetId, const QString& commandId);

private:
    template <typename Kind>
    QCoro::Task<typename Kind::Config> save(QString commandId, typename Kind::Config config);
    template <typename Kind>
    QCoro::Task<> clear(QString commandId);

    std::shared_ptr<db::AppDatabase> m_db;
    std::shared_ptr<ledger::LedgerService> m_ledger;
    net::HttpClientFactory m_httpClientFactory;
    std::shared_ptr<auto_bill::AutoBillBridge> m_bridge;
    std::shared_ptr<auto_bill::AiBillParserClient> m_ai;
    std::shared_ptr<platform::CredentialStore> m_credentials;
    OcrEngineParts m_engines;
};

} // namespace zm::recognition
