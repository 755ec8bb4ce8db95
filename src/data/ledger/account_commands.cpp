/*
 * Builds account commands, each pairing a JSON array payload that starts with the command name
 * with an action that does the work on a connection. The builders check nothing themselves: names,
 * limits, statuses and references are checked inside the action, and the refusals raised here come
 * before its first write. Deletion asks findAssetReferenceReason first, then clears the links
 * other rows hold, then removes the account and mends the preferences. The default-account
 * preference is shared state: creating, editing, changing status and deleting can all rewrite it,
 * so these paths must agree on when an account may hold it.
 */
#include "data/ledger/account_commands.h"
#include "core/dropped.h"
#include "domain/ledger/account_text_limits.h"
#include "data/ledger/record_posting.h"
#include "domain/ledger/rate_table.h"

#include "core/text_limit.h"
#include "data/catalog/catalog_service.h"
#include "data/db/preferences.h"
#include "data/db/tables/asset_book_table.h"
#include "data/db/tables/auto_map_table.h"
#include "data/db/tables/record_template_table.h"
#include "data/db/tables/row_rules.h"
#include "data/settings/settings_service.h"
#include "domain/ledger/asset_extra.h"
#include "domain/account/account_overview.h"
#include "domain/account/credit_card_settings.h"
#include "domain/auto_bill/auto_map_keys.h"
#include "domain/auto_bill/auto_map_rules.h"
#include "domain/entry/entry_preferences.h"
#include "domain/deposit/fixed_deposit.h"
#include "domain/entry/template_rules.h"

#include <QUuid>

#include <limits>

namespace zm::ledger {

namespace {

// Compared with QString::size(), so a character outside the basic plane counts as two: 1000 emoji
// of one surrogate pair each fill the limit, and 2001 plain letters exceed it.
constexpr int kMaxAssetRemarkLength = 2000;

// An absent text becomes JSON null while a present but empty one stays "", so the payload keeps
// the two cases apart.
Json textOrNull(const std::optional<QString>& text) { return text ? Json(jsontext::toStd(*text)) : Json(); }
Json moneyOrNull(const std::optional<Money>& money) { return money ? Json(money->toJson()) : Json(); }

// The trimmed name; empty or longer than kAccountNameLimit units fails.
QString assetName(const QString& name)
{
    // Trimming comes before measuring, so blanks around a name never count against the limit and a
    // name of blanks alone is refused as empty.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > kAccountNameLimit)
        throwValidation(kAccountNameLengthMessage);
    return trimmed;
}

// The remark and the credit settings an account of `kind` may hold: a
// remark of at most 2000 UTF-16 units ("备注过长") of whole characters, and
// for a credit card settings whose days the pickers offer (the refusals of
// validateCreditDays; text that is no settings object fails with
// "账单与还款设置格式无效"). The name's characters are checked as well.
void checkAssetTexts(const QString& name, const AssetFields& f, qint64 kind)
{
    requireWholeCharacters(name, QStringLiteral("账户名称"));
    if (f.remark) {
        if (f.remark->size() > kMaxAssetRemarkLength)
            throwValidation(QStringLiteral("备注过长"));
        requireWholeCharacters(*f.remark, QStringLiteral("备注"));
    }
    // Settings submitted for another kind of account are not parsed here, and a credit card
    // without settings passes.
    if (kind != kCreditAccountType || !f.creditInfo)
        return;
    CreditInfo info;
    // Only the parse sits inside the try. validateCreditDays runs after it, so its own refusal
    // texts reach the user instead of being replaced by the format message.
    try {
        info = CreditInfo::parse(f.creditInfo);
    } catch (const Failure&) {
        throwValidation(QStringLiteral("账单与还款设置格式无效"));
    }
    account::validateCreditDays(info);
}

// Zero is an accepted limit, and so is none at all.
void refuseNegativeLimit(const std::optional<Money>& limit)
{
    if (limit && limit->units() < 0)
        throwValidation(QStringLiteral("额度不能为负数"));
}

// Turns blank text into none, so a colour of "  " is stored as no colour and " red " as "red".
std::optional<QString> trimmedOrNull(const std::optional<QString>& text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text->trimmed();
}

// ---- default account of the record editor -------------------------------------

// Stores the default-account pair of the record-entry preferences, nothing else.
void storeDefaultAccount(Connection& db, bool autoSelect, qint64 accountId)
{
    entry::DiyToolbarChanges changes;
    changes.defaultAccount = entry::DiyDefaultAccount{autoSelect, accountId};
    settings::SettingsService::applyEntryPreferenceChanges(db, changes);
}

// Settles the preference after an account was saved. With account 7 as the default, saving 7 with
// the flag off clears it, saving 9 with the flag off changes nothing, and saving an active,
// non-loan 9 with the flag on replaces 7.
void applyDefaultAccountPreference(Connection& db, qint64 assetId, bool setAsDefault, qint64 status, qint64 kind)
{
    const entry::DiyToolbarConfig config = settings::SettingsService::readEntryPreferences(db);
    // A hidden, settled or loan account cannot become the default even when the flag asks for it;
    // if it already is the default, it loses that place.
    if (!setAsDefault || status != kAccountActive || kind == kLoanAccountType) {
        if (config.defaultAccountId() == assetId)
            storeDefaultAccount(db, false, kNoAccount);
        return;
    }
    // Both parts must match before the write is skipped: when the id is right but automatic
    // selection is off, the pair is stored again to switch it on.
    if (config.autoSelectDefaultAccount() && config.defaultAccountId() == assetId)
        return;
    storeDefaultAccount(db, true, assetId);
}

// A missing document names no account (-1), so nothing is written for it.
void clearDefaultAccountIfMatches(Connection& db, qint64 assetId)
{
    if (settings::SettingsService::readEntryPreferences(db).defaultAccountId() == assetId)
        storeDefaultAccount(db, false, kNoAccount);
}

// ---- reference checks -------------------------------------------------------------

bool counts(Connection& db, const QString& sql, qint64 assetId)
{
    // COUNT yields a row even when nothing matches, which is why front() can be read directly. The
    // statement must name its result n and take the account as its single parameter ?1.
    return db.select(sql, {assetId}).front().intValue(u"n").value_or(0) > 0;
}

// ---- clean-up of soft references --------------------------------------------------

// An integer held as a JSON integer or as a decimal text; none otherwise.
std::optional<qint64> lenientId(const Json& value)
{
    // Unsigned numbers are tested first because is_number_integer accepts them too. Read as
    // qint64, 18446744073709551615 would turn into -1, the value that stands for no account; here
    // it gives none.
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        return v <= std::uint64_t(std::numeric_limits<qint64>::max()) ? std::optional<qint64>(qint64(v)) : std::nullopt;
    }
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_string()) {
        const auto parsed = parseBigInt(jsontext::stringOf(value).trimmed());
        if (parsed)
            return int64Of(*parsed);
    }
    return std::nullopt;
}

void cleanTemplates(Connection& db, qint64 assetId)
{
    // A template that names the account on both sides is returned once, and one update then clears
    // both columns.
    const auto templates =
        db.selectRows(db::RecordTemplatesTable(), QStringLiteral("WHERE asset_id = ?1 OR asset_id2 = ?1"), {assetId});
    for (const db::RecordTemplate& t : templates) {
        // Starts as the stored text, so when parsing fails below the update writes that same text
        // back and the account columns are still cleared.
        std::optional<QString> exi = t.exi;
        try {
            entry::TemplateExtra extra = entry::TemplateExtra::parse(t.exi);
            extra.setUnboundAsset(true);
            exi = extra.encode();
        } catch (const Failure&) {
            // An unreadable exi stays as it is.
            countDropped(DropReason::damagedData);
        }
        // Both columns are written each time, and the side that names another account gets its own
        // value back. Deleting 5 from a template with accounts 5 and 8 leaves -1 and 8.
        db::RecordTemplatesCompanion changes{
            .assetId = t.assetId == assetId ? kNoAccount : t.assetId,
            .assetId2 = t.assetId2 == assetId ? kNoAccount : t.assetId2,
            .exi = exi,
        };
        // A template that has just lost an account must not go on saving by itself.
        if (t.autoSave)
            changes.autoSave = false;
        db.update(db::RecordTemplatesTable(), changes, QStringLiteral("id = ?"), {t.id});
    }
}

void cleanAutoMapRows(Connection& db, qint64 assetId)
{
    // The account ids sit inside JSON text, so the rows are read whole and examined here rather
    // than selected by a WHERE clause.
    for (const db::AutoMap& row : db.selectRows(db::AutoMapsTable())) {
        // The row under the configuration key is not a rule and is left alone; blanks around the
        // key and its letter case make no difference to the match.
        if (row.key.trimmed().toUpper() == QLatin1String(auto_bill::kAutoMapConfigKey))
            continue;
        const auto mapInfo = cleanAssetJson(row.mapInfo, assetId);
        const auto draft = cleanAssetJson(row.draft, assetId);
        if (!mapInfo && !draft)
            continue;
        // Judges the mapping as it will be after the clean-up, falling back to the stored text
        // when only the draft changed. A rule with no mapping left is deleted together with its
        // draft; a row whose key is not a rule key is kept and updated even then.
        if (auto_bill::isAutoMapRuleKey(row.key)
            && !auto_bill::AutoMapInfo::parse(mapInfo ? mapInfo : row.mapInfo).hasAnyMapping()) {
            db.deleteWhere(db::AutoMapsTable(), QStringLiteral("id = ?1"), {row.id});
            continue;
        }
        db::AutoMapsCompanion changes;
        // Each text is set only if a key was removed from it, so an untouched one is not
        // rewritten.
        if (mapInfo)
            changes.mapInfo = mapInfo;
        if (draft)
            changes.draft = draft;
        db.update(db::AutoMapsTable(), changes, QStringLiteral("id = ?"), {row.id});
    }
}

// The side column without the key naming the account, or none when the
// column is blank, unreadable or does not name it.
template <typename Wrapper, typename ReadId>
std::optional<std::optional<QString>> withoutAccountKey(const std::optional<QString>& text, qint64 assetId,
                                                        const char* key, ReadId readId)
{
    // The result has two levels: an empty outer optional tells the caller to leave the column
    // alone, while the inner one is the new column value.
    if (jsontext::isBlank(text))
        return std::nullopt;
    try {
        Wrapper wrapper = Wrapper::parse(text);
        if (readId(wrapper) != assetId)
            return std::nullopt;
        // Erases the one key from the raw object and leaves its other keys in place for encode().
        wrapper.raw().erase(key);
        return wrapper.encode();
    } catch (const Failure&) {
        // Damaged text in another account's row must not block the deletion, so it counts as not
        // naming the account.
        return std::nullopt;
    }
}

void cleanOtherAccounts(Connection& db, qint64 assetId)
{
    // The account's own row is left out because deleteAssetCommand removes it afterwards.
    const auto others = db.selectRows(db::AssetsTable(), QStringLiteral("WHERE id != ?1"), {assetId});
    for (const db::Asset& other : others) {
        // The two links are looked up independently: an account can name the deleted one under
        // repay_asset, under share_amt_asset, under both or under neither.
        const auto extra = withoutAccountKey<AssetExtra>(other.extraInfo, assetId, "repay_asset",
                                                         [](const AssetExtra& e) { return e.repayAssetId(); });
        const auto credit = withoutAccountKey<CreditInfo>(other.creditInfo, assetId, "share_amt_asset",
                                                          [](const CreditInfo& c) { return c.sharedLimitAssetId(); });
        if (!extra && !credit)
            continue;
        db::AssetsCompanion changes;
        // The dereference takes off the outer level only; what is assigned is the inner optional
        // returned by encode().
        if (extra)
            changes.extraInfo = *extra;
        if (credit)
            changes.creditInfo = *credit;
        db.update(db::AssetsTable(), changes, QStringLiteral("id = ?"), {other.id});
    }
}

// Handles the references that do not stand in the way of a deletion. The rows holding them
// survive, apart from rules left without a mapping.
void cleanDanglingAssetReferences(Connection& db, qint64 assetId)
{
    db.execute(QStringLiteral("UPDATE bank_card SET card_asset_id = -1 WHERE card_asset_id = ?1"), {assetId});
    cleanTemplates(db, assetId);
    cleanAutoMapRows(db, assetId);
    cleanOtherAccounts(db, assetId);
}

} // namespace

std::optional<QString> cleanAssetJson(const std::optional<QString>& text, qint64 assetId)
{
    if (jsontext::isBlank(text))
        return std::nullopt;
    auto object = jsontext::tryParse(*text);
    if (!object || !object->is_object())
        return std::nullopt;
    bool removed = false;
    // Each key is compared on its own. For account 5, {"assetId":"5","toAssetId":7} becomes
    // {"toAssetId":7}, since a key naming another account stays.
    for (const char* key : {"mapAssetId", "assetId", "toAssetId", "mapAssetId2"}) {
        const auto it = object->find(key);
        // A value lenientId cannot read gives none, which equals no id, so such a key is kept.
        if (it != object->end() && lenientId(*it) == assetId) {
            object->erase(key);
            removed = true;
        }
    }
    if (!removed)
        return std::nullopt;
    return jsontext::dump(*object);
}

// The checks run in a fixed order and the first hit decides the text, so an account with both
// records and an instalment plan is reported for its records. The caller passes the stored row as
// `asset`, because its own deposit list is read from there.
std::optional<QString> findAssetReferenceReason(Connection& db, qint64 assetId, const db::Asset& asset)
{
    if (counts(db,
               QStringLiteral("SELECT COUNT(*) AS n FROM record WHERE asset_id = ?1 OR from_asset_id = ?1 OR "
                              "to_asset_id = ?1"),
               assetId))
        return QStringLiteral("该账户已有账单，不能删除；可以改为“隐藏”或“已结清”");
    if (counts(db, QStringLiteral("SELECT COUNT(*) AS n FROM record_period WHERE asset_id = ?1 OR asset_id2 = ?1"),
               assetId))
        return QStringLiteral("该账户已关联周期记账规则，不能删除；请先修改或删除对应周期规则，或改为“隐藏”");
    if (counts(db, QStringLiteral("SELECT COUNT(*) AS n FROM installment WHERE asset_id = ?1"), assetId))
        return QStringLiteral("该账户已关联分期计划，不能删除；请先删除对应分期计划，或改为“隐藏”");
    // Adds the counts of the plans and of their records, so one number above zero covers either
    // table.
    if (counts(db,
               QStringLiteral("SELECT ((SELECT COUNT(*) FROM money_save_plan WHERE from_asset_id = ?1 OR to_asset_id "
                              "= ?1) + (SELECT COUNT(*) FROM money_save_plan_record WHERE from_asset_id = ?1 OR "
                              "to_asset_id = ?1)) AS n"),
               assetId))
        return QStringLiteral("该账户已关联存钱计划，不能删除；请先修改或删除对应存钱计划，或改为“隐藏”");

    if (!jsontext::isBlank(asset.fixedDepositInfo)) {
        // Starts as true so that a list that fails to decode refuses the deletion; only a list
        // decoded as empty clears it.
        bool holdsDeposits = true;
        try {
            holdsDeposits = !deposit::decodeFixedDepositList(asset.fixedDepositInfo).isEmpty();
        } catch (const Failure&) {
            // A list that cannot be read may hold deposits.
            countDropped(DropReason::damagedData);
        }
        if (holdsDeposits)
            return QStringLiteral("该账户下存在定期存款记录，不能删除；请先删除对应定期存款，或改为“隐藏”");
    }

    // The account's own list was dealt with above. This looks at deposits held under other
    // accounts whose money came from this one.
    const auto hosts = db.select(QStringLiteral("SELECT fixed_deposit_info FROM asset WHERE id != ?1 AND "
                                                "fixed_deposit_info IS NOT NULL AND TRIM(fixed_deposit_info) != ''"),
                                 {assetId});
    for (const db::ResultRow& host : hosts) {
        QList<deposit::FixedDepositItem> deposits;
        try {
            deposits = deposit::decodeFixedDepositList(host.textValue(u"fixed_deposit_info"));
        } catch (const Failure& failure) {
            // Rethrown unchanged, so both a deletion and a currency change stop here before they
            // have written anything.
            if (failure.code() == FailureCode::validation)
                throw;
            continue;
        }
        for (const deposit::FixedDepositItem& deposit : deposits) {
            if (deposit.fromAssetId == assetId)
                return QStringLiteral("该账户已被定期存款关联为转出账户，不能删除；请先删除对应定期存款，或改为“隐藏”");
        }
    }
    return std::nullopt;
}

void removeDeletedAssetFromDisplayPrefs(Connection& db, qint64 assetId)
{
    const auto stored = db::readPreference(db, db::prefs::assetListDisplay);
    if (!stored)
        return;
    const account::AssetListDisplayPrefs prefs = account::AssetListDisplayPrefs::parse(stored);
    QList<qint64> hidden = prefs.hiddenAmountAssetIds();
    // removeAll returns how many entries it took out; zero means the account was not listed and
    // the stored text stays as it is.
    if (!hidden.removeAll(assetId))
        return;
    db::writePreference(
        db, db::prefs::assetListDisplay,
        prefs
            .copyWith(account::AssetListDisplayPrefs::Changes{.groupOrder = std::nullopt,
                                                              .collapsedGroups = std::nullopt,
                                                              .hiddenAmountAssetIds = hidden,
                                                              .hideOverviewHeader = std::nullopt,
                                                              .collapseZeroBalanceAssets = std::nullopt})
            .encode());
}

Command createAssetCommand(const NewAsset& asset)
{
    const AssetFields& f = asset.fields;
    // Positions carry the meaning, so the fixed -1 and null must keep their slots. The name goes
    // in as submitted, while the action stores it trimmed.
    Json payload = Json::array({kCreateAssetCommand, jsontext::toStd(f.name), asset.openingBalance.toJson(), asset.kind,
                                -1, jsontext::toStd(f.icon), textOrNull(trimmedOrNull(f.color)), textOrNull(f.currency),
                                nullptr, textOrNull(f.remark), f.countedInTotals, moneyOrNull(f.limit),
                                textOrNull(f.creditInfo), textOrNull(f.extraInfo)});
    // Appended only when the editor sent a choice: the array has 14 entries without it and 15 with
    // it.
    if (f.setAsDefaultAccount)
        payload.push_back(*f.setAsDefaultAccount);
    // Captures the whole asset by value because the action runs after the builder has returned.
    // For the same reason `f` is bound again inside instead of using the outer reference.
    auto action = [asset](Connection& db, qint64 nowMs) {
        const AssetFields& f = asset.fields;
        const QString name = assetName(f.name);
        checkAssetTexts(name, f, asset.kind);
        refuseNegativeLimit(f.limit);
        const BigInt opening = asset.openingBalance.storageMinor();
        // initMoneyMinor holds the limit when there is one and the opening balance otherwise. With
        // an opening balance of -200 and a limit of 5000, the balance is -200 and initMoneyMinor
        // is 5000.
        const qint64 id = catalog::CatalogService::insertAccountIn(
            db,
            db::AssetsCompanion{.name = name,
                                .balanceMinor = opening,
                                .type = asset.kind,
                                .subType = qint64(-1),
                                .createDate = nowMs,
                                .icon = f.icon,
                                .remark = f.remark,
                                .initMoneyMinor = f.limit ? f.limit->storageMinor() : opening,
                                .isEffectiveAsset = assetEffectiveValue(asset.kind, f.countedInTotals),
                                .color = trimmedOrNull(f.color),
                                .extraInfo = f.extraInfo,
                                .creditInfo = f.creditInfo,
                                .currency = normalizeCurrency(f.currency)},
            catalog::AccountPlace::first);
        // Has to follow the insert, which supplies the id. An absent flag leaves the preference
        // alone, unlike a flag of false.
        if (f.setAsDefaultAccount)
            applyDefaultAccountPreference(db, id, *f.setAsDefaultAccount, kAccountActive, asset.kind);
        return QString::number(id);
    };
    return Command{std::move(payload), action};
}

Command updateAssetCommand(qint64 assetId, const AssetChanges& changes)
{
    const AssetFields& f = changes.fields;
    Json payload =
        Json::array({kUpdateAssetCommand, assetId, jsontext::toStd(f.name), jsontext::toStd(f.icon),
                     textOrNull(f.color), changes.subType ? Json(*changes.subType) : Json(), textOrNull(f.remark),
                     textOrNull(changes.groupName), textOrNull(f.currency), f.countedInTotals, moneyOrNull(f.limit),
                     textOrNull(f.creditInfo), textOrNull(f.extraInfo)});
    if (f.setAsDefaultAccount)
        payload.push_back(*f.setAsDefaultAccount);
    auto action = [assetId, changes](Connection& db, qint64) {
        const AssetFields& f = changes.fields;
        // The kind and status used below come from the stored row, since an edit does not submit
        // them.
        const db::Asset stored = requireAsset(db, assetId);
        const QString name = assetName(f.name);
        checkAssetTexts(name, f, stored.type);
        refuseNegativeLimit(f.limit);
        // Blank counts as the anchor currency on both sides, so going from no currency to the
        // anchor currency is not a change and needs no reference check.
        const QString storedCurrency = normalizeCurrency(stored.currency).value_or(kAnchorCurrency);
        const QString newCurrency = normalizeCurrency(f.currency).value_or(kAnchorCurrency);
        // The reference search runs only when the currency really differs. Its text speaks of
        // deletion, so just its presence is used and another message is thrown.
        if (storedCurrency != newCurrency && findAssetReferenceReason(db, assetId, stored))
            throwValidation(QStringLiteral("该账户已有流水或计划关联，不能修改币种"));
        // The balance is not part of this row; correcting it is left to adjustBalanceCommand.
        db::AssetsCompanion row{.name = name,
                                .icon = f.icon,
                                .remark = f.remark,
                                .isEffectiveAsset = assetEffectiveValue(stored.type, f.countedInTotals),
                                .color = trimmedOrNull(f.color),
                                .extraInfo = f.extraInfo,
                                .creditInfo = f.creditInfo,
                                .groupName = changes.groupName,
                                .currency = normalizeCurrency(f.currency)};
        if (changes.subType)
            row.subType = *changes.subType;
        if (f.limit)
            row.initMoneyMinor = f.limit->storageMinor();
        db.update(db::AssetsTable(), row, QStringLiteral("id = ?"), {assetId});
        // Passing the stored status means that saving a hidden or settled account with the flag on
        // cannot make it the default.
        if (f.setAsDefaultAccount)
            applyDefaultAccountPreference(db, assetId, *f.setAsDefaultAccount, stored.status, stored.type);
        return QString::number(assetId);
    };
    return Command{std::move(payload), action};
}

Command setAssetStatusCommand(qint64 assetId, qint64 status)
{
    Json payload = Json::array({kSetAssetStatusCommand, assetId, status});
    auto action = [assetId, status](Connection& db, qint64) {
        // The row itself is not needed; the call is made for its check that the account exists.
        requireAsset(db, assetId);
        if (status != kAccountActive && status != kAccountHidden && status != kAccountSettled)
            throwValidation(QStringLiteral("账户状态无效"));
        db.update(db::AssetsTable(), db::AssetsCompanion{.status = status}, QStringLiteral("id = ?"), {assetId});
        // Leaving the active status gives up the default place, and becoming active again does not
        // bring it back.
        if (status != kAccountActive)
            clearDefaultAccountIfMatches(db, assetId);
        return QString::number(assetId);
    };
    return Command{std::move(payload), action};
}

Command reorderAssetsCommand(const QList<qint64>& orderedIds)
{
    Json list = Json::array();
    for (qint64 id : orderedIds)
        list.push_back(id);
    Json payload = Json::array({kReorderAssetsCommand, std::move(list)});
    auto action = [orderedIds](Connection& db, qint64) {
        // Repeats collapse to their first position, so 3, 5, 3 is handled as 3, 5. The slot
        // filling below relies on each id appearing once.
        QList<qint64> listed;
        for (qint64 id : orderedIds) {
            if (!listed.contains(id))
                listed << id;
        }
        std::vector<std::pair<qint64, qint64>> places; // (id, stored sort) in list order
        // Equal sort values are ordered by id, which keeps the starting order definite.
        for (const db::ResultRow& r : db.select(QStringLiteral("SELECT id, sort FROM asset ORDER BY sort ASC, id ASC")))
            places.emplace_back(r.intValue(u"id").value_or(0), r.intValue(u"sort").value_or(0));
        // Refuses unknown ids before the first update. The find_if below depends on this, as it
        // dereferences its result without comparing it with end().
        for (qint64 id : listed) {
            if (std::none_of(places.begin(), places.end(), [id](const auto& s) { return s.first == id; }))
                throwValidation(kAccountMissingMessage);
        }
        qsizetype next = 0;
        for (size_t place = 0; place < places.size(); ++place) {
            const auto& [storedId, storedSort] = places[place];
            // A slot held by a listed account takes the next listed id; other slots keep theirs.
            // Stored order 1, 2, 3, 4 with the list 4, 2 becomes 1, 4, 3, 2. `next` stays in range
            // because there are as many such slots as listed ids.
            const qint64 id = listed.contains(storedId) ? listed[next++] : storedId;
            const qint64 stored = id == storedId
                ? storedSort
                : std::find_if(places.begin(), places.end(), [id](const auto& s) { return s.first == id; })->second;
            // Compares the account's own old sort, not that of the slot's former holder, so rows
            // already at the right number are not written. Sorts -1, 0, 1 still become 0, 1, 2
            // when no account moves.
            if (stored != qint64(place))
                db.update(db::AssetsTable(), db::AssetsCompanion{.sort = qint64(place)}, QStringLiteral("id = ?"),
                          {id});
        }
        return QStringLiteral("ok");
    };
    return Command{std::move(payload), action};
}

Command adjustBalanceCommand(qint64 assetId, qint64 bookId, qint64 recordTime, const Money& target)
{
    Json payload = Json::array({kAdjustBalanceCommand, assetId, target.toJson(), bookId, "", recordTime});
    auto action = [assetId, bookId, recordTime, target](Connection& db, qint64 nowMs) {
        const db::Asset asset = requireAsset(db, assetId);
        if (asset.type == kLoanAccountType)
            throwValidation(QStringLiteral("借贷账户不支持直接余额变更"));
        // Both values fit 64 bits, their difference need not: the record's
        // amount is checked like any other stored amount.
        const BigInt difference = BigInt(storageMinor(target.storageMinor() - asset.balanceMinor));
        // Nothing is posted when there is nothing to correct, and the empty text tells the caller
        // that no record exists.
        if (difference.is_zero())
            return QString();
        const QString currency = normalizeCurrency(asset.currency).value_or(kAnchorCurrency);
        RecordExtra extra;
        // Rates are loaded only for an account outside the anchor currency; otherwise the extra
        // carries no currency snapshot.
        if (currency != kAnchorCurrency)
            extra.setCurrency(
                billSnapshot(currency, difference, loadRates(db), currency, difference, std::nullopt, true));
        NewRecord row;
        row.type = RecordType::balanceAdjustment;
        // Signed: a target of 100 against a balance of 130 gives -30. The asset row is not updated
        // here, as the correction travels with the posted record.
        row.moneyMinor = difference;
        row.recordTime = recordTime;
        row.fromAssetId = assetId;
        row.bookId = bookId;
        row.extraInfo = extra.encode();
        row.createDate = nowMs;
        row.countsUse = false;
        row.accountsOfAnyBook = true;
        return postRecords(db, std::span(&row, 1)).front();
    };
    return Command{std::move(payload), action};
}

Command deleteAssetCommand(qint64 assetId)
{
    Json payload = Json::array({kDeleteAssetCommand, assetId});
    auto action = [assetId](Connection& db, qint64) {
        const db::Asset asset = requireAsset(db, assetId);
        // Must come before the clean-up, so that a refused deletion leaves templates, rules and
        // other accounts untouched.
        if (const auto reason = findAssetReferenceReason(db, assetId, asset))
            throwValidation(*reason);
        cleanDanglingAssetReferences(db, assetId);
        db.deleteWhere(db::AssetBooksTable(), QStringLiteral("asset_id = ?1"), {assetId});
        db.deleteWhere(db::AssetsTable(), QStringLiteral("id = ?1"), {assetId});
        // Works from the preference alone, so it does not need the account row that has just been
        // deleted.
        clearDefaultAccountIfMatches(db, assetId);
        removeDeletedAssetFromDisplayPrefs(db, assetId);
        return QString::number(assetId);
    };
    return Command{std::move(payload), action};
}

} // namespace zm::ledger
