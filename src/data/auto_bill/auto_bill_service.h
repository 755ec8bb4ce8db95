#pragma once

// AutoBillService: the one object of automatic bill capture per open
// database. This is its frame: the collaborators (the database, the ledger
// service, the automation bridge, the AI bill reader client, which may be
// absent, an optional change callback and the credential store that keeps
// the AI endpoint's key and custom header values), the journalled command
// every write runs through (on the database's clock; records only through
// the ledger's commands) and the change notice. It keeps no state of its
// own: settings, rules, drafts and the recent capture log are read from the
// database by every operation. It hands out its jobs: CaptureIngest
// (capture_ingest.h: captured events and texts into drafts and records),
// DraftCommands (draft_commands.h: the inbox's writes), CaptureConfiguration
// (capture_configuration.h: rules, settings, the AI endpoint, custom rules,
// the host's configuration and permissions) and PromptActions
// (prompt_actions.h: taps on capture prompts).

#include "data/auto_bill/auto_bill_bridge.h"
#include "data/auto_bill/auto_bill_queries.h"
#include "data/auto_bill/candidate_ingest.h"
#include "data/auto_bill/capture_configuration.h"
#include "data/auto_bill/capture_duplicates.h"
#include "data/auto_bill/capture_ingest.h"
#include "data/auto_bill/draft_commands.h"
#include "data/auto_bill/prompt_actions.h"
#include "data/command/command.h"
#include "data/db/database.h"
#include "data/db/preference_keys.h"
#include "data/db/tables/account_book_table.h"
#include "data/ledger/ledger_service.h"
#include "domain/auto_bill/ai_bill_parser.h"
#include "domain/auto_bill/capture_settings.h"
#include "domain/auto_bill/custom_regex_rules.h"
#include "platform/credential_store.h"

#include <QCoro/QCoroTask>

#include <QSet>

#include <functional>
#include <memory>

namespace zm::auto_bill {

class BillReadingService;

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

class AutoBillService {
public:
    AutoBillService(std::shared_ptr<db::AppDatabase> database, std::shared_ptr<ledger::LedgerService> ledger,
                    std::shared_ptr<AutoBillBridge> bridge, std::shared_ptr<AiBillParserClient> aiClient,
                    AutoBillChangeCallback onChanged, std::shared_ptr<platform::CredentialStore> credentials);
    ~AutoBillService();
    AutoBillService(const AutoBillService&) = delete;
    AutoBillService& operator=(const AutoBillService&) = delete;

    const std::shared_ptr<AutoBillBridge>& bridge() const { return m_bridge; }
    const std::shared_ptr<db::AppDatabase>& database() const { return m_db; }
    const std::shared_ptr<AiBillParserClient>& aiClient() const { return m_ai; }
    const std::shared_ptr<platform::CredentialStore>& credentials() const { return m_credentials; }
    // The reading of texts into bills over this service's database, AI
    // client and credential store.
    const std::shared_ptr<BillReadingService>& billReader() const { return m_reader; }

    // The ingest: captured events and texts into drafts and records.
    CaptureIngest& ingest() const { return *m_ingest; }
    // The inbox's writes: save, confirm, delete, clear, undo.
    DraftCommands& drafts() const { return *m_drafts; }
    // Rules, settings, the AI endpoint, custom rules, the host's
    // configuration and permission answers.
    CaptureConfiguration& configuration() const { return *m_configuration; }
    // Taps on capture prompts and the reads their host asks for.
    PromptActions& prompts() const { return *m_prompts; }

    // Runs the journalled command on the database's writer, committed at the
    // database's clock. Fails as awaitCommand.
    QCoro::Task<QString> command(QString commandId, Command command);
    // command, then notifyChanged whether it succeeded or failed.
    QCoro::Task<QString> commandThenNotify(QString commandId, Command cmd);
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
    std::shared_ptr<db::AppDatabase> m_db;
    std::shared_ptr<ledger::LedgerService> m_ledger;
    std::shared_ptr<AutoBillBridge> m_bridge;
    std::shared_ptr<AiBillParserClient> m_ai;
    AutoBillChangeCallback m_onChanged;
    std::shared_ptr<platform::CredentialStore> m_credentials;
    std::shared_ptr<BillReadingService> m_reader;
    std::unique_ptr<CaptureIngest> m_ingest;
    std::unique_ptr<DraftCommands> m_drafts;
    std::unique_ptr<CaptureConfiguration> m_configuration;
    std::unique_ptr<PromptActions> m_prompts;
};

} // namespace zm::auto_bill
