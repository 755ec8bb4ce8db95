/*
 * Gathers what a quick bill entry needs from the database and saves what can be learned from it.
 * The read functions each open one read unit and do all their queries inside it, so their results
 * belong together; resolveCurrencySymbolIn serves callers that already hold a connection.
 * maybeSaveLearnedRule works through the service's configuration instead, in two stages: quiet
 * checks that may end it at once, then a lookup, a merge with any rule of the same keyword and the
 * save.
 */
#include "data/auto_bill/quick_entry_completion.h"

#include "core/dropped.h"
#include "core/json_text.h"
#include "data/db/tables/currency_table.h"
#include "domain/auto_bill/auto_map_keys.h"
#include "domain/ledger/rate_table.h"

namespace zm::auto_bill {

namespace {

const QString kAnchor = QStringLiteral("CNY");

// The rule value to save: the new targets, over the existing rule's where
// one is found (its remark, flag and other keys kept).
AutoMapInfo mergedRuleInfo(const AutoMapInfo& fresh, const std::optional<AutoMapRule>& existing)
{
    if (!existing)
        return fresh;
    const AutoMapInfo& old = existing->info;
    // Each target is decided on its own: a new value wins and an unset one falls back to the old.
    // With an old rule of asset 3 and category 8, a bill with asset 5 and no category saves asset
    // 5 and category 8.
    return AutoMapInfo(
        fresh.mapAssetId() ? fresh.mapAssetId() : old.mapAssetId(),
        fresh.mapCategoryId() ? fresh.mapCategoryId() : old.mapCategoryId(),
        fresh.bookId() ? fresh.bookId() : old.bookId(), fresh.recordType() ? fresh.recordType() : old.recordType(),
        fresh.toAssetId() ? fresh.toAssetId() : old.toAssetId(), old.remark(), old.allowAutoConfirm(), old.raw());
}

} // namespace

QCoro::Task<QuickEntryReads> readQuickEntryInputs(std::shared_ptr<db::AppDatabase> database, qint64 bookId)
{
    // Taken before the read unit starts and carried in by value, so nowMs is no later than the
    // rows.
    const qint64 now = database->clock();
    co_return co_await database->read([bookId, now](db::Connection& c) {
        QuickEntryReads r;
        r.categories = categoryRefsIn(c, bookId, 0);
        r.categories.append(categoryRefsIn(c, bookId, 1));
        r.accounts = PrefillAccounts::readIn(c);
        r.rules = loadRulesIn(c);
        r.nowMs = now;
        return r;
    });
}

QCoro::Task<CurrencyBooking> buildCurrencyExtra(std::shared_ptr<db::AppDatabase> database,
                                                std::optional<Money> discount, std::optional<QString> entryCurrency,
                                                Money amount, Money netAmount, std::optional<db::Asset> account,
                                                int type, std::optional<db::Asset> receiving)
{
    // Captured by value, so the closure owns the accounts that the two pointers below refer to. An
    // absent account becomes a null pointer.
    co_return co_await database->read([=](db::Connection& c) {
        return buildCurrencyExtraIn(c, discount, entryCurrency, amount.units(), netAmount.units(),
                                    account ? &*account : nullptr, type, receiving ? &*receiving : nullptr);
    });
}

QString fallbackCurrencySymbol(const QString& code)
{
    return code == kAnchor ? QStringLiteral("¥") : code + QLatin1Char(' ');
}

QString resolveCurrencySymbolIn(db::Connection& c, const QString& code)
{
    if (code == kAnchor)
        return QStringLiteral("¥");
    const auto rows = c.selectRows(db::CurrenciesTable(), QStringLiteral("WHERE code = ?1"), {code});
    // A symbol of only spaces counts as none: USD then gives "USD " with its trailing space.
    if (!rows.empty() && !rows.front().symbol.trimmed().isEmpty())
        return rows.front().symbol.trimmed();
    return fallbackCurrencySymbol(code);
}

QCoro::Task<QString> resolveCurrencySymbol(std::shared_ptr<db::AppDatabase> database, QString code)
{
    if (code == kAnchor)
        co_return QStringLiteral("¥");
    co_return co_await database->read([code](db::Connection& c) { return resolveCurrencySymbolIn(c, code); });
}

QCoro::Task<> maybeSaveLearnedRule(LearnedRuleStep step, LearnedRuleInput input)
{
    // The checks.
    if (!input.remember)
        co_return;
    const QString keyword = input.keyword.trimmed();
    if (keyword.isEmpty() || keyword.size() > 100 || !isAutoMapRuleKey(keyword))
        co_return;
    // A cleared field reads as unset in mergedRuleInfo, so updating an old rule leaves its own
    // value there instead of erasing it.
    const bool transfer = ledger::recordTypeOf(input.type) == ledger::RecordType::transfer;
    const std::optional<qint64> category = transfer ? std::nullopt : input.categoryId;
    const std::optional<qint64> toAsset = transfer ? input.toAssetId : std::nullopt;
    const AutoMapInfo fresh(input.assetId, category, input.bookId, input.type, toAsset);
    if (!fresh.hasAnyMapping())
        co_return;

    // From here every error is swallowed.
    try {
        const QList<AutoMapRule> rules = co_await step.queries->listRules();
        const QString key = keyword.toLower();
        // "Taxi " and "taxi" are one keyword here; if several stored rules match, the first in
        // list order is updated.
        std::optional<AutoMapRule> existing;
        for (const AutoMapRule& r : rules)
            if (r.keyword.trimmed().toLower() == key) {
                existing = r;
                break;
            }
        const AutoMapInfo value = mergedRuleInfo(fresh, existing);
        const std::optional<qint64> ruleId = existing ? std::optional<qint64>(existing->id) : std::nullopt;
        // The command id is made from this array, so its order and content matter. The sequence
        // number keeps two equal saves apart, and the encoded value is parsed back so that it
        // nests as JSON, not as a quoted string.
        const nlohmann::ordered_json payload = nlohmann::ordered_json::array(
            {jsontext::toStd(step.payloadTag), step.nextSequence(),
             ruleId ? nlohmann::ordered_json(*ruleId) : nlohmann::ordered_json(nullptr), jsontext::toStd(keyword),
             jsontext::parseOrThrow(jsontext::toStd(value.encode()))});
        const QString commandId = step.commandIdOf(payload);
        co_await step.service->configuration().saveRule(commandId, ruleId, keyword, value);
        // The host's capture learns the rule; nobody waits for it.
        [](std::shared_ptr<AutoBillService> s) -> QCoro::Task<> {
            // The service comes in as a parameter, not a capture, because the closure is gone
            // after this statement while the coroutine may still be suspended. The outer handlers
            // do not see what fails in here, as the task is not awaited.
            try {
                co_await s->configuration().syncNativeConfig();
            } catch (const Failure&) {
                // The host learns the rule at its next configuration sync.
                countDropped(DropReason::backgroundChore);
            }
        }(step.service);
    } catch (const Failure&) {
        // A rule that cannot be learned leaves the booking as it is.
        countDropped(DropReason::backgroundChore);
    } catch (const jsontext::Json::exception&) {
        // Nor does a stored rule value of the wrong shape.
        countDropped(DropReason::damagedData);
    }
}

} // namespace zm::auto_bill
