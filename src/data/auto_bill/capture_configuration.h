#pragma once

// CaptureConfiguration: the job of AutoBillService that reads and writes
// what steers the capture: the learned keyword rules, the capture settings,
// the AI reader's endpoint and the custom pattern rules, as idempotent
// commands; the push of the capture configuration to the host and the
// host's permission answers. The AI endpoint's key and header values never
// reach the journal or the settings row: the payload is only hashed, the
// result is "ok", the document names them by reference in the credential
// store, and every older journal result that names them is overwritten
// with "redacted" in the same transaction.

#include "data/auto_bill/auto_bill_bridge.h"
#include "data/db/database.h"
#include "domain/auto_bill/ai_bill_parser.h"
#include "domain/auto_bill/auto_map_rules.h"
#include "domain/auto_bill/capture_settings.h"
#include "domain/auto_bill/custom_regex_rules.h"
#include "platform/credential_store.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace zm::auto_bill {

class AutoBillService;

class CaptureConfiguration {
public:
    // Works in the frame of `service`, which owns it and outlives it.
    explicit CaptureConfiguration(AutoBillService& service) : m_service(service) {}
    CaptureConfiguration(const CaptureConfiguration&) = delete;
    CaptureConfiguration& operator=(const CaptureConfiguration&) = delete;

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

private:
    AutoBillService& m_service;
};

} // namespace zm::auto_bill
