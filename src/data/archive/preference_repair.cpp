/*
 * Brings stored preferences back in line with rows the caller has just restored. Each repair reads
 * its row, decodes it, returns early when nothing conflicts, and otherwise writes a changed copy
 * on the same connection. The last function runs the repairs in turn and then sets the current
 * book.
 */
#include "data/archive/preference_repair.h"

#include "core/dropped.h"
#include "data/catalog/currency_service.h"
#include "data/db/connection.h"
#include "data/db/preferences.h"
#include "data/settings/settings_service.h"
#include "domain/account/account_overview.h"
#include "domain/backup/restored_book.h"
#include "domain/catalog/online_rate_rules.h"
#include "domain/entry/entry_preferences.h"

#include <QSet>

#include <algorithm>

namespace zm::archive {

namespace {

constexpr qint64 kLoanAssetType = 4;

// An id that matches no row is unusable, so an empty account list rejects every id.
bool isUsableDefaultAccount(const std::vector<db::Asset>& assets, qint64 id)
{
    return std::any_of(assets.begin(), assets.end(),
                       [id](const db::Asset& a) { return a.id == id && a.status == 0 && a.type != kLoanAssetType; });
}

} // namespace

void sanitizeDiyDefaultAccountInTransaction(db::Connection& c, const std::vector<db::Asset>& assets)
{
    const std::optional<QString> stored = db::readPreference(c, db::prefs::entryPreferences);
    if (!stored || stored->isEmpty())
        return;
    const entry::DiyToolbarConfig config = entry::DiyToolbarConfig::decode(stored);
    // -1 stands for no default account; with automatic selection off as well, there is nothing to
    // clear.
    if (config.defaultAccountId() == -1 && !config.autoSelectDefaultAccount())
        return;
    // A usable account leaves the row untouched, whatever the automatic selection flag says. An id
    // of -1 with the flag on falls through to the reset.
    if (config.defaultAccountId() != -1 && isUsableDefaultAccount(assets, config.defaultAccountId()))
        return;
    // Only the default account is set in the change; after it is applied, the next run stops at
    // the first check.
    entry::DiyToolbarChanges changes;
    changes.defaultAccount = entry::DiyDefaultAccount{false, -1};
    settings::SettingsService::applyEntryPreferenceChanges(c, changes);
}

void sanitizeAssetDisplayPrefsInTransaction(db::Connection& c, const std::vector<db::Asset>& assets)
{
    const std::optional<QString> stored = db::readPreference(c, db::prefs::assetListDisplay);
    if (!stored || stored->isEmpty())
        return;
    const account::AssetListDisplayPrefs prefs = account::AssetListDisplayPrefs::parse(stored);
    const QList<qint64>& hidden = prefs.hiddenAmountAssetIds();
    if (hidden.isEmpty())
        return;
    QSet<qint64> restoredIds;
    for (const db::Asset& asset : assets)
        restoredIds.insert(asset.id);
    QList<qint64> kept;
    for (qint64 id : hidden)
        if (restoredIds.contains(id))
            kept.append(id);
    // `kept` is a filtered copy, so equal sizes mean nothing was dropped. Hidden 3, 5, 9 with
    // accounts 3 and 9 restored keeps 3, 9 and goes on to write.
    if (kept.size() == hidden.size())
        return;
    account::AssetListDisplayPrefs::Changes changes;
    changes.hiddenAmountAssetIds = kept;
    // Starting from the parsed preferences carries the other display settings along.
    db::writePreference(c, db::prefs::assetListDisplay, prefs.copyWith(changes).encode());
}

void alignOnlineRateCooldownInTransaction(db::Connection& c, const std::vector<db::Currency>& currencies)
{
    // Stays 0 when there is no currency but CNY or no other one has a refresh time above 0; the
    // stored settings are then left alone.
    qint64 newest = 0;
    for (const db::Currency& currency : currencies)
        if (currency.code.trimmed().toUpper() != QLatin1String("CNY"))
            newest = std::max(newest, currency.rateRefreshTime);
    if (newest == 0)
        return;
    // Read outside the try, so a storage error here still reaches the caller.
    const std::optional<QString> stored = db::readPreference(c, db::prefs::onlineRateSettings);
    if (!stored || stored->trimmed().isEmpty())
        return;
    try {
        const catalog::OnlineRateSettings settings = catalog::OnlineRateSettings::parse(stored);
        // The time is only ever raised: with a newest refresh of 5000, a stored 1000 becomes 5000
        // while 8000 stays.
        if (settings.lastSyncedAtMs() < newest)
            catalog::writeOnlineRateSettings(c, settings.copyWith(std::nullopt, std::nullopt, std::nullopt, newest));
    } catch (const Failure&) {
        // Dropped: an unreadable document or a failed write keeps the
        // stored value; the replacement goes on.
        countDropped(DropReason::damagedData);
    }
}

// A Failure from either account repair ends the sequence before the book is written; one caught
// while aligning the rate settings does not.
void repairPreferencesAfterReplaceInTransaction(db::Connection& c, const SnapshotRows& restored)
{
    sanitizeDiyDefaultAccountInTransaction(c, restored.assets);
    sanitizeAssetDisplayPrefsInTransaction(c, restored.assets);
    alignOnlineRateCooldownInTransaction(c, restored.currencies);
    std::vector<backup::RestoredBook> books;
    books.reserve(restored.accountBooks.size());
    for (const db::AccountBook& book : restored.accountBooks)
        books.push_back({book.id, book.sort});
    // Written without looking at the stored value, unlike the repairs above.
    db::writePreference(c, db::prefs::currentBookId, QString::number(backup::resolveRestoredActiveBookId(books)));
}

} // namespace zm::archive
