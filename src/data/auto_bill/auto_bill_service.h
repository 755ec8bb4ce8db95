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
#include "data/auto_bill/auto_bill_queries.h"
#include "data/auto_bill/capture_duplicates.h"
#include "data/command/command.h"
#include "data/db/database.h"
#include "data/db/preference_keys.h"
#include "data/db/tables/account_book_table.h"
#include "data/ledger/ledger_service.h"
#include "platform/credential_store.h"
#include "domain/auto_bill/ai_bill_parser.h"
#include "domain/auto_bill/bill_reader.h"
#include "domain/auto_bill/capture_settings.h"
#include "domain/auto_bill/custom_regex_rules.h"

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

// Named overrides of a draft's confirmation; unset members keep the draft's
// value. An `assetId` or `toAssetId` of -1 books without that account.
struct ConfirmDraftOverrides {
    std::optional<qint64> bookId;
    std::optional<int> recordType;
    std::optional<Money> money;
    std::optional<Money> discount;
    bool clearDiscount = false;
    std::optional<qint64> categoryId;
    std::optional<qint64> assetId;
    std::optional<qint64> toAssetId;
    std::optional<QString> remark;
    bool learnRule = false;
    std::optional<QString> ruleKeyword;
};

// What a tap on a capture prompt became: the draft acted on (for an undo the
// draft it made), a route to open, or the message of the refusal.
struct AutoBillPromptActionResult {
    QString action;
    std::optional<qint64> draftId;
    std::optional<QString> route;
    std::optional<QString> message;
    bool operator==(const AutoBillPromptActionResult&) const = default;
};

class AutoBillService {
public:
    AutoBillService(std::shared_ptr<db::AppDatabase> database, std::shared_ptr<ledger::LedgerService> ledger,
                    std::shared_ptr<AutoBillBridge> bridge, std::shared_ptr<AiBillParserClient> aiClient,
                    AutoBillChangeCallback onChanged, std::shared_ptr<platform::CredentialStore> credentials);

    const std::shared_ptr<AutoBillBridge>& bridge() const { return m_bridge; }
    const std::shared_ptr<db::AppDatabase>& database() const { return m_db; }
    // The reading of texts into bills over this service's database, AI
    // client and credential store.
    const std::shared_ptr<BillReadingService>& billReader() const { return m_reader; }

    // "auto_bill_settings" read leniently (defaults when absent or damaged).
    QCoro::Task<AutoBillSettings> getSettings();
    // "ai_bill_parser_config" with the key and the header values read from
    // the credential store (empty when it cannot be reached). A document
    // that still holds them in clear has them moved there and is rewritten
    // with references, unless it changed meanwhile or the store refuses.
    QCoro::Task<AiBillParserConfig> getAiParserConfig();
    // The same for the row's text `stored` (none: no row), for the services
    // that read the row themselves.
    static QCoro::Task<AiBillParserConfig> resolveAiParserConfig(std::shared_ptr<db::AppDatabase> database,
                                                                 std::shared_ptr<platform::CredentialStore> store,
                                                                 std::optional<QString> stored);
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
    // Books the draft through the ledger (inner id "draft-rec:" + sha256 of
    // the id), removes it and, when asked, learns a keyword rule; returns the
    // record id. Fails with conflict "该待确认账单已处理或已删除", the amount,
    // discount, book, category and account refusals, and the ledger's.
    QCoro::Task<QString> confirmDraft(QString commandId, qint64 draftId, ConfirmDraftOverrides overrides = {});
    // Confirms the distinct drafts in order in one command, all or none;
    // returns the record ids. Fails with validation "请至少勾选一条待确认账单"
    // for no ids and with "第 n 条待确认账单无法入账：" + the n-th draft's
    // refusal. Notifies the change either way.
    QCoro::Task<QStringList> confirmDraftsBatch(QString commandId, QList<qint64> draftIds);
    // Drops one pending draft (a missing one is no error).
    QCoro::Task<> deleteDraft(QString commandId, qint64 draftId);
    // Drops every pending draft; returns how many went.
    QCoro::Task<int> clearDrafts(QString commandId);
    // Deletes a booked record (inner id "undo-rec:" + sha256 of the id) and
    // puts it back as a draft; a record undone before returns that draft.
    // Fails with conflict "该账单已删除或已撤销" and validation
    // "仅支持撤销自动入账的收支或转账账单". Notifies the change either way.
    QCoro::Task<qint64> undoAutoConfirmedRecord(QString commandId, QString recordId);

    // The confirmation as a command value, its inner ids derived from
    // `commandId` (the id it will run under).
    static Command confirmDraftCommand(const QString& commandId, qint64 draftId,
                                       const ConfirmDraftOverrides& overrides);

    // ---- rules, settings and configuration (rule_commands.cpp) ----
    // Adds the learned rule (no id) or changes rule `ruleId`; returns its id.
    // Fails with validateAutoMapRuleKey's refusals, validation
    // "请至少配置一项映射目标（账户或分类）", "映射的目标账本不存在",
    // "映射的目标账户无效", "映射的目标转入账户无效", "映射的目标分类不存在",
    // conflict "关键词“…”已存在映射规则，请直接编辑原有规则" and
    // "该映射规则不存在或已删除".
    QCoro::Task<qint64> saveRule(QString commandId, std::optional<qint64> ruleId, QString keyword, AutoMapInfo info);
    // Deletes the rule row (never a draft or the reserved row); a missing
    // row is no error.
    QCoro::Task<> deleteRule(QString commandId, qint64 ruleId);
    // Writes the settings, keeping the stored custom rules when the new
    // document carries none; pushes the configuration to the host; returns
    // the settings as written.
    QCoro::Task<AutoBillSettings> saveSettings(QString commandId, AutoBillSettings settings);
    // Validates, keeps the key and header values in the credential store
    // and writes the document with references (deletes it for the default
    // configuration); first every journal result naming "apiKey" or
    // "customHeaders" becomes "redacted". The journal keeps "ok". Returns the
    // validated configuration.
    QCoro::Task<AiBillParserConfig> saveAiParserConfig(QString commandId, AiBillParserConfig config);
    // Replaces the settings' "customRegexRules" (strictly normalised first;
    // the default document when none is stored); returns the rules stored.
    QCoro::Task<QList<CustomRegexExtractRule>> saveCustomRegexRules(QString commandId,
                                                                    QList<CustomRegexExtractRule> rules);
    // Pushes the capture configuration (the settings given or stored, the
    // stored custom rules, the current book's visible categories and the
    // usable accounts) to the host; what it answers. False for any Failure
    // (no book, storage).
    QCoro::Task<bool> syncNativeConfig(std::optional<AutoBillSettings> settings = std::nullopt);
    // The bridge's answers, unchanged.
    QCoro::Task<AccessibilityBridgeStatus> getAccessibilityStatus();
    QCoro::Task<AutoBillPermissionStatus> getNotificationListenerStatus();
    QCoro::Task<bool> openOverlaySettings();
    QCoro::Task<bool> openAccessibilitySettings();
    QCoro::Task<bool> openNotificationListenerSettings();

    // ---- prompt actions (prompt_actions.cpp) ----
    // "prompt:" + the first 48 hex digits of sha256 of the event's values.
    static QString promptActionCommandId(const AutoBillPromptActionEvent& event);
    // Runs the tap: a confirmation or deletion of its draft, an undo, or the
    // route of an edit. Fails with validation "不支持的提醒操作：" + action and
    // with the draft commands' Failures.
    QCoro::Task<AutoBillPromptActionResult> executePromptAction(AutoBillPromptActionEvent event);
    // Runs every tap the bridge kept, in order; a refused one becomes a
    // result with its message. Other errors pass through.
    QCoro::Task<QList<AutoBillPromptActionResult>> consumeAndExecutePendingPromptActions();
    // The pending draft a captured notification became (AutoBillQueries).
    QCoro::Task<std::optional<qint64>> resolveDraftIdForCaptureId(QString captureId);
    // The newest ten bills capture booked that are still in the ledger.
    QCoro::Task<QList<RecentAutoConfirmedBill>> listRecentAutoConfirmedBills();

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
    // command, then notifyChanged whether it succeeded or failed.
    QCoro::Task<QString> commandThenNotify(QString commandId, Command cmd);

    // The reading of an ingested text as the candidate the ingest takes.
    QCoro::Task<std::optional<IngestCandidate>> preParse(QString text, BillReadInputs inputs, BillReadPolicy policy);

    std::shared_ptr<db::AppDatabase> m_db;
    std::shared_ptr<ledger::LedgerService> m_ledger;
    std::shared_ptr<AutoBillBridge> m_bridge;
    std::shared_ptr<AiBillParserClient> m_ai;
    AutoBillChangeCallback m_onChanged;
    std::shared_ptr<platform::CredentialStore> m_credentials;
    std::shared_ptr<BillReadingService> m_reader;
};

} // namespace zm::auto_bill
