#include "data/auto_bill/auto_bill_service.h"

#include "core/dropped.h"
#include "core/failure.h"
#include "data/auto_bill/bill_reading_service.h"
#include "data/db/preferences.h"

namespace zm::auto_bill {

namespace {

QString newSecretReference(const char* kind) { return platform::newCredentialReference(QLatin1String(kind)); }

void rewriteWithoutTraceIn(db::Connection& c, const QString& before, const QString& rewritten)
{
    db::replacePreferenceWithoutTraceIn(c, db::prefs::aiBillParserConfig, before, rewritten);
}

} // namespace

AutoBillService::AutoBillService(std::shared_ptr<db::AppDatabase> database,
                                 std::shared_ptr<ledger::LedgerService> ledger, std::shared_ptr<AutoBillBridge> bridge,
                                 std::shared_ptr<AiBillParserClient> aiClient, AutoBillChangeCallback onChanged,
                                 std::shared_ptr<platform::CredentialStore> credentials)
    : m_db(std::move(database)), m_ledger(std::move(ledger)), m_bridge(std::move(bridge)), m_ai(std::move(aiClient)),
      m_onChanged(std::move(onChanged)), m_credentials(std::move(credentials)),
      m_reader(std::make_shared<BillReadingService>(m_db, m_ai, m_credentials))
{}

db::AccountBook AutoBillService::resolveBookIn(db::Connection& c, std::optional<qint64> bookId)
{
    if (bookId) {
        auto rows = c.selectRows(db::AccountBooksTable(), QStringLiteral("WHERE id = ?1"), {*bookId});
        if (!rows.empty())
            return rows.front();
    }
    bool ok = false;
    qint64 current = readPreferenceIn(c, db::prefs::currentBookId).value_or(QString()).trimmed().toLongLong(&ok);
    if (!ok)
        current = 1;
    auto rows = c.selectRows(db::AccountBooksTable(), QStringLiteral("WHERE id = ?1"), {current});
    if (!rows.empty())
        return rows.front();
    rows = c.selectRows(db::AccountBooksTable(), QStringLiteral("ORDER BY id ASC LIMIT 1"));
    if (rows.empty())
        throwValidation(QStringLiteral("当前尚无可用账本"));
    return rows.front();
}

std::optional<QString> AutoBillService::readPreferenceIn(db::Connection& c, const db::PreferenceKey& key)
{
    return db::readPreference(c, key);
}

void AutoBillService::writePreferenceIn(db::Connection& c, const db::PreferenceKey& key, const QString& value)
{
    db::writePreference(c, key, value);
}

QCoro::Task<AutoBillSettings> AutoBillService::getSettings()
{
    const std::optional<QString> text =
        co_await m_db->read([](db::Connection& c) { return readPreferenceIn(c, db::prefs::autoBillSettings); });
    co_return AutoBillSettings::parse(text);
}

QCoro::Task<QList<CustomRegexExtractRule>> AutoBillService::getCustomRegexRules()
{
    const std::optional<QString> text =
        co_await m_db->read([](db::Connection& c) { return readPreferenceIn(c, db::prefs::autoBillSettings); });
    co_return parseCustomRegexRulesFromSettingsJson(text.value_or(QString()));
}

QCoro::Task<AiBillParserConfig> AutoBillService::getAiParserConfig()
{
    std::optional<QString> stored =
        co_await m_db->read([](db::Connection& c) { return readPreferenceIn(c, db::prefs::aiBillParserConfig); });
    auto resolve = resolveAiParserConfig(m_db, m_credentials, std::move(stored));
    const AiBillParserConfig config = co_await std::move(resolve);
    co_return config;
}

QCoro::Task<AiBillParserConfig> AutoBillService::resolveAiParserConfig(std::shared_ptr<db::AppDatabase> database,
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
            try {
                QString keyRef = doc.apiKeyRef;
                QString headersRef = doc.customHeadersRef;
                if (doc.hasLegacyApiKey) {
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
                countDropped(DropReason::secretStoreAway);
            }
        }
        co_return doc.config;
    }
    if (store && !doc.apiKeyRef.isEmpty())
        doc.config.apiKey = (co_await store->readSecret(doc.apiKeyRef)).trimmed();
    if (store && !doc.customHeadersRef.isEmpty()) {
        try {
            doc.config.customHeaders = parseHttpCustomHeadersText(co_await store->readSecret(doc.customHeadersRef));
        } catch (const Failure&) {
            doc.config.customHeaders.clear();
        }
    }
    co_return doc.config;
}

QCoro::Task<QString> AutoBillService::command(QString commandId, Command command)
{
    co_return co_await awaitCommand(m_db, std::move(commandId), std::move(command));
}

QCoro::Task<> AutoBillService::notifyChanged()
{
    if (!m_onChanged)
        co_return;
    try {
        co_await m_onChanged();
    } catch (const Failure&) {
        // A listener that fails never fails the write that changed the
        // drafts; it reads them again at its next change.
        countDropped(DropReason::backgroundChore);
    }
}

} // namespace zm::auto_bill
