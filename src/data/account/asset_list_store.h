// What the account list and the account editor read and write beside the
// ledger's account commands: the display preferences of the list (a plain
// preference row, no command) and why an account's currency is locked.
#pragma once

#include "data/db/database.h"
#include "domain/account/account_overview.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace zm::account {

// Stores `prefs` (AssetListDisplayPrefs::encode) under
// "asset_list_display_prefs", creating or replacing the row. No command id
// and no journal row: the write goes straight to the table. Storage errors
// reach the caller as Failures.
QCoro::Task<> saveAssetListDisplayPrefs(std::shared_ptr<db::AppDatabase> database, AssetListDisplayPrefs prefs);

// Why the account's currency may no longer change (a record, periodic rule,
// instalment plan, savings plan or fixed deposit uses it), or none. Fails
// with conflict "账户不存在或已删除" when there is no such account.
QCoro::Task<std::optional<QString>> readAssetReferenceReason(std::shared_ptr<db::AppDatabase> database, qint64 assetId);

} // namespace zm::account
