#pragma once

// AutoBillService: the one service of automatic bill capture. It holds its
// five collaborators (the database, the ledger service, the automation
// bridge, the AI bill reader client, which may be absent, and an optional
// change callback) and the credential store that keeps the AI endpoint's
// key and custom header values; it keeps no state of its own: settings,
// rules, drafts and the recent capture log are read from the database by
// every operation. Every write runs through `command` (the journalled
// command on the database's clock); records only through the ledger's
// commands.

#include "data/auto_bill/auto_bill_bridge.h"
#include "data/auto_bill/capture_duplicates.h"
#include "data/command/command.h"
#include "data/db/database.h"
#include "data/db/preference_keys.h"
#include "data/db/tables/account_book_table.h"
#include "data/ledger/ledger_service.h"
#include "data/sync/credential_store.h"
#include "domain/auto_bill/ai_bill_parser.h"
#include "domain/auto_bill/capture_settings.h"
#include "domain/auto_bill/custom_regex_rules.h"

#include <QCoro/QCoroTask>

#include <QSet>

#include <functional>
#include <memory>

namespace zm::auto_bill {

// The AI bill reader's HTTP client (data/recognition/http/ai_bill_parser_client.h).
class AiBillParserClient {
public:
    virtual ~AiBillParserClient() = default;
    // A non-empty list of bills for `text`, or a Failure ("待识别文本为空",
    // "AI 返回内容中没有可识别的有效账单", or the transport's own).
    virtual QCoro::Task<QList<SmartBillParseResult>> parseText(QString text, AiBillParserConfig config,
                                                               qint64 referenceTimeMs, QStringList categoryNames,
                                                               QStringList assetNames) = 0;
    // The text of a bill image (`fileName` may be empty), trimmed and not
    // empty, or a Failure.
    virtual QCoro::Task<QString> transcribeImage(QByteArray bytes, AiBillParserConfig config, QString fileName) = 0;
    // The status line of a successful test request, or a Failure.
    virtual QCoro::Task<QString> testConnection(AiBillParserConfig config) = 0;
};

// Run after a new draft or booked record; its errors are dropped.
using AutoBillChangeCallback = std::function<QCoro::Task<>()>;

// How one captured event is ingested.
struct IngestEventOptions {
    bool forceDraftOnly = false;
    std::optional<AutoBillSettings> settings; // read afresh when none
    std::optional<QList<CustomRegexExtractRule>> customRules; // read afresh when none
    bool suppressPrompt = false;
};

// How one text is ingested.
struct IngestTextOptions {
    std::optional<bool> allowColloquialFallback;
    bool allowNonPaymentSkip = false;
    std::optional<QString> captureId;
    std::optional<qint64> capturedAtMs;
    std::optional<QString> channel;
    bool customRegexOnly = false;
};

class AutoBillService {
public:
    AutoBillService(std::shared_ptr<db::AppDatabase> database, std::shared_ptr<ledger::LedgerService> ledger,
                    std::shared_ptr<AutoBillBridge> bridge, std::shared_ptr<AiBillParserClient> aiClient,
                    AutoBillChangeCallback onChanged, std::shared_ptr<sync::CredentialStore> credentials);

    const std::shared_ptr<AutoBillBridge>& bridge() const { return m_bridge; }
    const std::shared_ptr<db::AppDatabase>& database() const { return m_db; }

    // "auto_bill_settings" read leniently (defaults when absent or damaged).
    QCoro::Task<AutoBillSettings> getSettings();
    // "ai_bill_parser_config" with the key and the header values read from
    // the credential store (empty when it cannot be reached). A document
    // that still holds them in clear has them moved there and is rewritten
    // with references, unless it changed meanwhile or the store refuses.
    QCoro::Task<AiBillParserConfig> getAiParserConfig();
    // The custom pattern rules of "auto_bill_settings" (none when blank or
    // damaged).
    QCoro::Task<QList<CustomRegexExtractRule>> getCustomRegexRules();

    // ---- the ingest (capture_ingest.cpp) ----
    // Ingests every event the bridge holds, one after another in its order,
    // and returns how many became a draft or a record. Prompts are kept back
    // for the events of `captureIds` and their twins from other channels.
    // Every event is ingested even when one fails; the first failure is
    // raised after the last event.
    QCoro::Task<int> ingestCapturedEvents(std::optional<QSet<QString>> captureIds = std::nullopt,
                                          bool forceDraftOnly = false);
    // The same with one outcome per event.
    QCoro::Task<QList<AutoBillIngestOutcome>>
    ingestCapturedEventsWithOutcomes(std::optional<QSet<QString>> captureIds = std::nullopt,
                                     bool forceDraftOnly = false);
    // One captured event; `ordinal` enters its command id ("acc-ev:" + 40
    // hex digits). `skipped` for a switched-off channel or an unmonitored
    // app no custom rule may read.
    QCoro::Task<AutoBillIngestOutcome> ingestCapturedEvent(CapturedPaymentEvent event, int ordinal,
                                                           IngestEventOptions options = {});
    // One text under `commandId`: a replay returns the stored outcome before
    // anything is parsed; else the text is parsed (excluded keywords, the
    // user's rules, the built-in parser, the colloquial and the AI reader as
    // allowed) and the bill ingested in one command. Fails with validation
    // "未从文本中识别出有效收支金额，请检查粘贴内容" for a text without a bill
    // (unless `allowNonPaymentSkip`), conflict "同一提交标识的内容发生变化",
    // "提交标识无效", and the failures of ingestCandidateIn.
    QCoro::Task<AutoBillIngestOutcome> ingestPaymentTextWithOutcome(bool allowAutoConfirm, QString commandId,
                                                                    bool showPrompt, std::optional<QString> source,
                                                                    QString text, IngestTextOptions options = {});
    // A text pasted or shared by the user (smart entry, a link).
    QCoro::Task<AutoBillIngestOutcome> ingestSmartText(bool allowAutoConfirm, QString commandId,
                                                       std::optional<QString> source, QString text);

    // ---- the draft commands (draft_commands.cpp) ----
    // Stores `draft` as a new pending draft (no id) or replaces the draft
    // column of the pending draft with its id; the journal keeps the row id
    // as text. Fails with validation "待确认账单金额须大于 0 且不能超过
    // 88888888888.00", "优惠金额无效", "优惠金额不能大于待确认账单金额" and
    // conflict "该待确认账单不存在或已处理".
    static Command saveDraftCommand(const AutoBillDraft& draft);
    // saveDraftCommand run under `commandId`; returns the draft id.
    QCoro::Task<qint64> saveDraft(QString commandId, AutoBillDraft draft);

    // Runs the journalled command on the database's writer, committed at the
    // database's clock. Fails as awaitCommand.
    QCoro::Task<QString> command(QString commandId, Command command);
    // Calls the change callback and waits for it; its errors are dropped.
    QCoro::Task<> notifyChanged();

    // The book `bookId` when it exists; else the book of "current_book_id"
    // (1 when missing or not a number); else the lowest id. Throws
    // Failure(validation) "当前尚无可用账本" without books.
    static db::AccountBook resolveBookIn(db::Connection& c, std::optional<qint64> bookId);
    // The preference's value, none when the row is missing.
    static std::optional<QString> readPreferenceIn(db::Connection& c, const db::PreferenceKey& key);
    // Inserts or updates the preference row.
    static void writePreferenceIn(db::Connection& c, const db::PreferenceKey& key, const QString& value);

private:
    struct ParseInputs;
    QCoro::Task<std::optional<IngestCandidate>> preParse(QString text, ParseInputs inputs);

    std::shared_ptr<db::AppDatabase> m_db;
    std::shared_ptr<ledger::LedgerService> m_ledger;
    std::shared_ptr<AutoBillBridge> m_bridge;
    std::shared_ptr<AiBillParserClient> m_ai;
    AutoBillChangeCallback m_onChanged;
    std::shared_ptr<sync::CredentialStore> m_credentials;
};

} // namespace zm::auto_bill
