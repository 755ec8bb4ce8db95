/*
 * Wraps one database callable in each coroutine: a write that stores already encoded text, and a
 * read that looks up an account and then what refers to it.
 */
#include "data/account/asset_list_store.h"

#include "core/failure.h"
#include "data/db/preferences.h"
#include "data/ledger/account_commands.h"
#include "data/ledger/ledger_records.h"

namespace zm::account {

QCoro::Task<> saveAssetListDisplayPrefs(std::shared_ptr<db::AppDatabase> database, AssetListDisplayPrefs prefs)
{
    // Encoded up front, so the callable owns a plain string and needs nothing from `prefs`.
    const QString text = prefs.encode();
    // Named before the co_await: GCC 12 destroys a temporary inside one twice.
    auto body = [text](Connection& c) {
        db::writePreference(c, db::prefs::assetListDisplay, text);
        return true;
    };
    co_await database->write(std::move(body));
}

QCoro::Task<std::optional<QString>> readAssetReferenceReason(std::shared_ptr<db::AppDatabase> database, qint64 assetId)
{
    auto body = [assetId](Connection& c) -> std::optional<QString> {
        const std::optional<db::Asset> row = ledger::findAsset(c, assetId);
        // An empty result already means that nothing refers to the account, so a missing account
        // has to be a Failure instead.
        if (!row)
            throw Failure(FailureCode::conflict, QStringLiteral("账户不存在或已删除"));
        return ledger::findAssetReferenceReason(c, assetId, *row);
    };
    std::optional<QString> reason = co_await database->read(std::move(body));
    co_return reason;
}

} // namespace zm::account
