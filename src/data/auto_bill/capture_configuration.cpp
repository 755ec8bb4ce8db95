/*
 * Reads and writes the data that steers the capture: keyword rules in their table, two preference
 * texts, and secrets in the credential store. A read fetches the row and decodes it outside the
 * database callback. A write packs its arguments into a command payload, runs its checks and
 * changes inside the command's action, and turns the command's text result back into the returned
 * value. The capture settings and the custom pattern rules share one preference row, so each
 * writer keeps the other's part. Both of those saves then push the configuration to the host,
 * which reads that row again and so must come after the write.
 */
#include "data/auto_bill/capture_configuration.h"

#include "data/auto_bill/auto_bill_service.h"

#include "core/dropped.h"
#include "core/failure.h"
#include "data/auto_bill/capture_prefill.h"
#include "data/command/command_journal.h"
#include "data/db/preferences.h"
#include "data/db/tables/asset_table.h"
#include "data/db/tables/auto_map_table.h"
#include "data/db/tables/record_category_table.h"
#include "domain/auto_bill/auto_map_keys.h"

#include <QUuid>

namespace zm::auto_bill {

namespace {

// Each tag opens its command's payload, which keeps payloads of different kinds apart even when
// their arguments agree. A changed tag changes the payload of every such command.
const char* const kSaveRule = "auto-map-save-rule-v1";
const char* const kDeleteRule = "auto-map-delete-rule-v1";
const char* const kSaveSettings = "auto-bill-save-settings-v1";
const char* const kSaveAiConfig = "ai-parser-save-config-v1";
const char* const kSaveCustomRegex = "auto-bill-save-custom-regex-v1";
constexpr qint64 kLoanAccountType = 4;

bool rowExistsIn(db::Connection& c, const char* sql, qint64 id)
{
    return !c.select(QString::fromLatin1(sql), {id}).empty();
}

// Runs in the same action as the rule's write, so a target cannot disappear between the check and
// the write. Targets left unset are not checked, and the first bad one ends the save.
void checkRuleTargetsIn(db::Connection& c, const AutoMapInfo& info)
{
    if (info.bookId() && !rowExistsIn(c, "SELECT 1 FROM account_book WHERE id = ?1", *info.bookId()))
        throwValidation(QStringLiteral("映射的目标账本不存在"));
    // A missing account and a loan account (type 4) are refused alike, with the caller's message.
    const auto usableAccount = [&](qint64 id) {
        auto rows = c.selectRows(db::AssetsTable(), QStringLiteral("WHERE id = ?1"), {id});
        return !rows.empty() && rows.front().type != kLoanAccountType;
    };
    if (info.mapAssetId() && !usableAccount(*info.mapAssetId()))
        throwValidation(QStringLiteral("映射的目标账户无效"));
    if (info.toAssetId() && !usableAccount(*info.toAssetId()))
        throwValidation(QStringLiteral("映射的目标转入账户无效"));
    if (info.mapCategoryId() && !rowExistsIn(c, "SELECT 1 FROM record_category WHERE id = ?1", *info.mapCategoryId()))
        throwValidation(QStringLiteral("映射的目标分类不存在"));
}

// Every refusal comes before the first write. The id is returned as text because a command's
// result is text.
QString saveRuleIn(db::Connection& c, std::optional<qint64> ruleId, const QString& keyword, const AutoMapInfo& info)
{
    const QString key = validateAutoMapRuleKey(keyword);
    if (!info.hasAnyMapping())
        throwValidation(QStringLiteral("请至少配置一项映射目标（账户或分类）"));
    checkRuleTargetsIn(c, info);
    // Keywords are compared without regard to case, while the stored key keeps the case the
    // validation returned. A new "Coffee" gives "coffee" here and so conflicts with a stored
    // "COFFEE".
    const QString wanted = key.toLower();
    bool found = false;
    for (const db::AutoMap& row : c.selectRows(db::AutoMapsTable(), QStringLiteral("ORDER BY id ASC"))) {
        // A row whose key is no rule key neither conflicts nor counts as the rule being edited, so
        // passing the id of such a row ends in the not-found conflict below.
        if (!isAutoMapRuleKey(row.key))
            continue;
        // The edited rule is no conflict with itself, so it may keep its keyword or change only
        // its case. The scan goes on, since another row may still hold the wanted keyword.
        if (ruleId && row.id == *ruleId) {
            found = true;
            continue;
        }
        if (row.key.trimmed().toLower() == wanted)
            throw Failure(FailureCode::conflict,
                          QStringLiteral("关键词“") + key + QStringLiteral("”已存在映射规则，请直接编辑原有规则"));
    }
    if (!ruleId)
        return QString::number(c.insert(
            db::AutoMapsTable(), db::AutoMapsCompanion{.key = key, .mapInfo = std::optional<QString>(info.encode())}));
    // Without this check the update would match no row and the id would still be reported as
    // saved.
    if (!found)
        throw Failure(FailureCode::conflict, QStringLiteral("该映射规则不存在或已删除"));
    // The mapping text is replaced as a whole, not merged with the old one.
    c.update(db::AutoMapsTable(), db::AutoMapsCompanion{.key = key, .mapInfo = std::optional<QString>(info.encode())},
             QStringLiteral("id = ?"), {*ruleId});
    return QString::number(*ruleId);
}

// The new settings text, carrying over the stored custom rules when the
// new document has none.
QString settingsTextToWriteIn(db::Connection& c, const QString& encoded)
{
    // Read inside the write's own action, so the rules carried over are the ones stored at that
    // moment.
    const std::optional<QString> stored = AutoBillService::readPreferenceIn(c, db::prefs::autoBillSettings);
    if (jsontext::isBlank(stored))
        return encoded;
    const std::optional<Json> old = jsontext::tryParse(*stored);
    std::optional<Json> fresh = jsontext::tryParse(encoded);
    // A stored text that does not parse to an object has nothing to carry over and is simply
    // replaced.
    if (!old || !fresh || !old->is_object() || !fresh->is_object())
        return encoded;
    // The test is for the key's presence, not for rules in it: a new document with an empty
    // "customRegexRules" list clears the stored rules, while one without the key inherits them.
    if (!old->contains("customRegexRules") || fresh->contains("customRegexRules"))
        return encoded;
    (*fresh)["customRegexRules"] = (*old)["customRegexRules"];
    return jsontext::dump(*fresh);
}

// The random UUID gives each new secret its own name, so storing it cannot overwrite another one;
// the kind only makes the name readable.
QString newCredentialReference(const char* kind)
{
    return QStringLiteral("zorvelmoor-") + QLatin1String(kind) + QLatin1Char('-')
        + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Gathers everything from one connection. Having no usable book is a Failure here, which
// syncNativeConfig answers with false.
AutoBillNativeConfig nativeConfigIn(db::Connection& c, const AutoBillSettings& settings,
                                    const QList<CustomRegexExtractRule>& rules)
{
    const db::AccountBook book = AutoBillService::resolveBookIn(c, std::nullopt);
    AutoBillNativeConfig config;
    config.enableNotificationCapture = settings.enableNotificationCapture();
    config.enableAccessibilityCapture = settings.enableAccessibilityCapture();
    config.promptMode = settings.promptMode();
    config.captureStrictness = settings.captureStrictness();
    config.excludedKeywords = normalizeAutoBillExcludedKeywords(settings.excludedKeywords());
    config.monitoredPackages = settings.effectiveMonitoredPackages();
    for (const CustomRegexExtractRule& rule : rules)
        config.customRegexRules.append(rule.toJson());
    // The book's visible categories in sort order over both types.
    std::vector<db::RecordCategory> rows = c.selectRows(
        db::RecordCategoriesTable(), QStringLiteral("WHERE account_book_id = ?1 ORDER BY sort ASC, id ASC"), {book.id});
    // Hidden categories are included, with their flag and parent id, so that the filter decides on
    // the book's full list.
    QList<catalog::CategoryRef> refs;
    for (const db::RecordCategory& row : rows)
        refs.append(catalog::CategoryRef{row.id, row.name, row.type, row.parentCatId, row.isHide});
    // Only types 0 and 1 are passed on, which also makes the narrowing to int lossless.
    for (const catalog::CategoryRef& cat : automation::filterVisibleCategories(refs))
        if (cat.type == 0 || cat.type == 1)
            config.categories.append(AutoBillNativeConfig::Category{cat.id, cat.name, int(cat.type), cat.parentId});
    const PrefillAccounts accounts = PrefillAccounts::readIn(c);
    for (const db::Asset& asset : accounts.rows)
        if (accounts.usableInBook(asset, book.id))
            config.assets.append(AutoBillNativeConfig::Asset{asset.id, asset.name});
    return config;
}

// Serves the move of clear values in resolveAiParserConfig; saveAiParserConfig names its secrets
// with newCredentialReference above.
QString newSecretReference(const char* kind) { return platform::newCredentialReference(QLatin1String(kind)); }

void rewriteWithoutTraceIn(db::Connection& c, const QString& before, const QString& rewritten)
{
    db::replacePreferenceWithoutTraceIn(c, db::prefs::aiBillParserConfig, before, rewritten);
}

} // namespace

QCoro::Task<AutoBillSettings> CaptureConfiguration::getSettings()
{
    const std::optional<QString> text = co_await m_service.database()->read(
        [](db::Connection& c) { return AutoBillService::readPreferenceIn(c, db::prefs::autoBillSettings); });
    co_return AutoBillSettings::parse(text);
}

// Reads the same row as getSettings, since the rules are one key of the settings document. A
// missing row is parsed as empty text.
QCoro::Task<QList<CustomRegexExtractRule>> CaptureConfiguration::getCustomRegexRules()
{
    const std::optional<QString> text = co_await m_service.database()->read(
        [](db::Connection& c) { return AutoBillService::readPreferenceIn(c, db::prefs::autoBillSettings); });
    co_return parseCustomRegexRulesFromSettingsJson(text.value_or(QString()));
}

QCoro::Task<AiBillParserConfig> CaptureConfiguration::getAiParserConfig()
{
    std::optional<QString> stored = co_await m_service.database()->read(
        [](db::Connection& c) { return AutoBillService::readPreferenceIn(c, db::prefs::aiBillParserConfig); });
    auto resolve = resolveAiParserConfig(m_service.database(), m_service.credentials(), std::move(stored));
    const AiBillParserConfig config = co_await std::move(resolve);
    co_return config;
}

// The arguments are taken by value because the coroutine suspends: references could dangle, and
// the shared pointers keep the database and the store alive across the waits. The store may be
// null.
QCoro::Task<AiBillParserConfig>
CaptureConfiguration::resolveAiParserConfig(std::shared_ptr<db::AppDatabase> database,
                                            std::shared_ptr<platform::CredentialStore> store,
                                            std::optional<QString> stored)
{
    AiBillParserDocument doc = decodeAiBillParserDocument(stored);
    if (doc.hasLegacySecrets()) {
        // Move the clear values into the credential store, then rewrite the
        // row with references unless it changed meanwhile. When the store
        // cannot take them the document stays and the values serve from
        // memory.
        if (store) {
            // The order matters: the secrets are stored first and the row is rewritten last. If
            // storing fails, the row still holds the only copy of the values.
            try {
                QString keyRef = doc.apiKeyRef;
                QString headersRef = doc.customHeadersRef;
                if (doc.hasLegacyApiKey) {
                    // A reference the document already names is used again, so the secret stays
                    // under one name.
                    if (keyRef.isEmpty())
                        keyRef = newSecretReference("ai-key");
                    co_await store->storeSecret(keyRef, doc.config.apiKey);
                }
                if (doc.hasLegacyHeaders) {
                    if (headersRef.isEmpty())
                        headersRef = newSecretReference("ai-headers");
                    co_await store->storeSecret(headersRef, formatHttpCustomHeadersText(doc.config.customHeaders));
                }
                const QString rewritten = encodeAiBillParserDocument(doc.config, keyRef, headersRef);
                const QString before = stored.value_or(QString());
                co_await database->run(
                    [before, rewritten](db::Connection& c) { rewriteWithoutTraceIn(c, before, rewritten); });
            } catch (const Failure&) {
                // The row still holds the clear values in that case, so the next call tries the
                // move again.
                countDropped(DropReason::secretStoreAway);
            }
        }
        co_return doc.config;
    }
    // Trimming keeps a stray space or line end in the stored secret out of the key.
    if (store && !doc.apiKeyRef.isEmpty())
        doc.config.apiKey = (co_await store->readSecret(doc.apiKeyRef)).trimmed();
    if (store && !doc.customHeadersRef.isEmpty()) {
        // A Failure while reading or parsing the headers costs only the headers; the rest of the
        // configuration is still returned.
        try {
            doc.config.customHeaders = parseHttpCustomHeadersText(co_await store->readSecret(doc.customHeadersRef));
        } catch (const Failure&) {
            doc.config.customHeaders.clear();
        }
    }
    co_return doc.config;
}

QCoro::Task<qint64> CaptureConfiguration::saveRule(QString commandId, std::optional<qint64> ruleId, QString keyword,
                                                   AutoMapInfo info)
{
    Command cmd;
    // Null in the second place stands for a new rule, so adding and editing with the same keyword
    // give different payloads.
    cmd.payload = Json::array(
        {kSaveRule, ruleId ? Json(*ruleId) : Json(nullptr), jsontext::toStd(keyword), jsontext::toStd(info.encode())});
    cmd.action = [ruleId, keyword, info](db::Connection& c, qint64) { return saveRuleIn(c, ruleId, keyword, info); };
    const QString result = co_await m_service.command(std::move(commandId), std::move(cmd));
    // The id is taken from the command's result, not from the action, so a repeated command id
    // yields the id of its first run: "42" becomes 42.
    co_return result.toLongLong();
}

QCoro::Task<> CaptureConfiguration::deleteRule(QString commandId, qint64 ruleId)
{
    Command cmd;
    cmd.payload = Json::array({kDeleteRule, ruleId});
    cmd.action = [ruleId](db::Connection& c, qint64) {
        // The key conditions protect the table's other rows: the id of a draft matches nothing
        // here. The number of deleted rows is not looked at, so the result is the id either way.
        c.deleteWhere(db::AutoMapsTable(), QStringLiteral("id = ? AND key <> 'KEY_DRAFT' AND key <> 'KEY_CONFIG'"),
                      {ruleId});
        return QString::number(ruleId);
    };
    co_await m_service.command(std::move(commandId), std::move(cmd));
}

QCoro::Task<AutoBillSettings> CaptureConfiguration::saveSettings(QString commandId, AutoBillSettings settings)
{
    // Encoded once, so the payload and the action work on the same text.
    const QString encoded = settings.encode();
    Command cmd;
    cmd.payload = Json::array({kSaveSettings, jsontext::toStd(encoded)});
    cmd.action = [encoded](db::Connection& c, qint64) {
        // The written text may hold more than the payload, namely the carried-over custom rules,
        // and it is this text that becomes the result.
        const QString text = settingsTextToWriteIn(c, encoded);
        AutoBillService::writePreferenceIn(c, db::prefs::autoBillSettings, text);
        return text;
    };
    const QString written = co_await m_service.command(std::move(commandId), std::move(cmd));
    const AutoBillSettings saved = AutoBillSettings::parse(written);
    // Needs the finished write, because the custom rules are read back from the row. The answer is
    // ignored: the settings stay saved when the host does not take them.
    co_await syncNativeConfig(saved);
    co_return saved;
}

QCoro::Task<AiBillParserConfig> CaptureConfiguration::saveAiParserConfig(QString commandId, AiBillParserConfig config)
{
    // Validation comes first, so a refused configuration touches neither the credential store nor
    // the row.
    const AiBillParserConfig valid = config.validated();
    const bool isDefault = valid == AiBillParserConfig();
    // The secrets go to the credential store first, under the references
    // the stored document already names (new ones otherwise).
    QString keyRef;
    QString headersRef;
    // The default configuration is represented by having no row, so it needs no references and
    // skips the credential store.
    if (!isDefault) {
        // The stored document is read for its reference names: a new value then replaces the old
        // secret under the same name.
        const std::optional<QString> stored = co_await m_service.database()->read(
            [](db::Connection& c) { return AutoBillService::readPreferenceIn(c, db::prefs::aiBillParserConfig); });
        const AiBillParserDocument doc = decodeAiBillParserDocument(stored);
        // An empty key leaves its reference empty. The store is therefore required only when there
        // is a secret to keep; a configuration without secrets can be saved without one.
        if (!valid.apiKey.isEmpty()) {
            keyRef = doc.apiKeyRef.isEmpty() ? newCredentialReference("ai-key") : doc.apiKeyRef;
            if (!m_service.credentials())
                throw Failure(FailureCode::unsupportedCapability,
                              QStringLiteral("系统凭据存储不可用，无法保存 API Key"));
            // Stored before the command runs, so that a failure here leaves the row unchanged and
            // no document names a secret that was not kept.
            co_await m_service.credentials()->storeSecret(keyRef, valid.apiKey);
        }
        if (!valid.customHeaders.isEmpty()) {
            headersRef = doc.customHeadersRef.isEmpty() ? newCredentialReference("ai-headers") : doc.customHeadersRef;
            if (!m_service.credentials())
                throw Failure(FailureCode::unsupportedCapability, QStringLiteral("系统凭据存储不可用，无法保存请求头"));
            co_await m_service.credentials()->storeSecret(headersRef, formatHttpCustomHeadersText(valid.customHeaders));
        }
    }
    const QString document = isDefault ? QString() : encodeAiBillParserDocument(valid, keyRef, headersRef);
    Command cmd;
    // Built from the caller's configuration and not from the document, because a new reference is
    // random and would make a repeat of the same command look like a different request.
    cmd.payload = Json::array({kSaveAiConfig, jsontext::toStd(valid.encode())});
    cmd.action = [isDefault, document](db::Connection& c, qint64) {
        // Also runs when the row is deleted, so returning to the default cleans the older results
        // too.
        scrubSecretWriteCommandResults(c);
        if (isDefault)
            db::deletePreference(c, db::prefs::aiBillParserConfig);
        else
            AutoBillService::writePreferenceIn(c, db::prefs::aiBillParserConfig, document);
        return QStringLiteral("ok");
    };
    co_await m_service.command(std::move(commandId), std::move(cmd));
    co_return valid;
}

QCoro::Task<QList<CustomRegexExtractRule>>
CaptureConfiguration::saveCustomRegexRules(QString commandId, QList<CustomRegexExtractRule> rules)
{
    Json items = Json::array();
    for (const CustomRegexExtractRule& rule : rules)
        items.push_back(rule.toJson());
    Json maps = Json::array();
    // Normalised before the command is built, so a refused rule writes nothing, and the payload,
    // the row and the result all hold the same normalised list.
    for (const CustomRegexExtractRule& rule : normalizeCustomRegexExtractRules(items, true))
        maps.push_back(rule.toJson());
    Command cmd;
    cmd.payload = Json::array({kSaveCustomRegex, maps});
    cmd.action = [maps](db::Connection& c, qint64) {
        const std::optional<QString> stored = AutoBillService::readPreferenceIn(c, db::prefs::autoBillSettings);
        // The defaults are only the starting point: a stored object replaces them whole, and a
        // blank text or one such as "[1]" leaves them in place. Changing the parsed document
        // directly preserves its other keys.
        Json doc = AutoBillSettings().toJson();
        if (!jsontext::isBlank(stored))
            if (std::optional<Json> parsed = jsontext::tryParse(*stored); parsed && parsed->is_object())
                doc = std::move(*parsed);
        doc["customRegexRules"] = maps;
        AutoBillService::writePreferenceIn(c, db::prefs::autoBillSettings, jsontext::dump(doc));
        // The result holds the rules alone, since that is all the caller gets back.
        return jsontext::dump(maps);
    };
    const QString result = co_await m_service.command(std::move(commandId), std::move(cmd));
    co_await syncNativeConfig();
    const std::optional<Json> parsed = jsontext::tryParse(result);
    // The rules come from the command's result, and a result that does not parse reads as no
    // rules.
    co_return normalizeCustomRegexExtractRules(parsed ? *parsed : Json::array(), false);
}

// A given argument replaces only the settings; the custom rules are taken from the stored row in
// both cases. A caller passing new settings must therefore have written them first.
QCoro::Task<bool> CaptureConfiguration::syncNativeConfig(std::optional<AutoBillSettings> settings)
{
    AutoBillNativeConfig config;
    // A Failure while gathering ends the push before the host is called, so it never receives a
    // partly filled configuration.
    try {
        const std::optional<QString> text = co_await m_service.database()->read(
            [](db::Connection& c) { return AutoBillService::readPreferenceIn(c, db::prefs::autoBillSettings); });
        const AutoBillSettings effective = settings ? *settings : AutoBillSettings::parse(text);
        const QList<CustomRegexExtractRule> rules = parseCustomRegexRulesFromSettingsJson(text.value_or(QString()));
        config = co_await m_service.database()->read(
            [effective, rules](db::Connection& c) { return nativeConfigIn(c, effective, rules); });
    } catch (const Failure&) {
        co_return false;
    }
    try {
        // False can thus be the host's own answer or a Failure of the bridge; the caller cannot
        // tell them apart.
        co_return co_await m_service.bridge()->syncAndroidAutoBillConfig(std::move(config));
    } catch (const Failure&) {
        co_return false;
    }
}

// This and the calls below add no handling of their own: unlike in syncNativeConfig, a Failure of
// the bridge reaches the caller.
QCoro::Task<AccessibilityBridgeStatus> CaptureConfiguration::getAccessibilityStatus()
{
    co_return co_await m_service.bridge()->getAccessibilityStatus();
}

QCoro::Task<AutoBillPermissionStatus> CaptureConfiguration::getNotificationListenerStatus()
{
    co_return co_await m_service.bridge()->getNotificationListenerStatus();
}

QCoro::Task<bool> CaptureConfiguration::openOverlaySettings()
{
    co_return co_await m_service.bridge()->openOverlaySettings();
}

QCoro::Task<bool> CaptureConfiguration::openAccessibilitySettings()
{
    co_return co_await m_service.bridge()->openAccessibilitySettings();
}

QCoro::Task<bool> CaptureConfiguration::openNotificationListenerSettings()
{
    co_return co_await m_service.bridge()->openNotificationListenerSettings();
}

} // namespace zm::auto_bill
