// The preferences that point into the data, repaired after the 22 tables
// were replaced wholesale (restore, sync pull, merge apply). Each repair
// reads its one preference row and writes it at most once, on the caller's
// connection, so it commits or rolls back with the replaced tables. None
// reads the data tables: the caller passes the rows it has just inserted.
// A missing row is never created, an empty value never rewritten, and
// running a repair twice with the same rows changes nothing.
#pragma once

#include "data/archive/snapshot_document.h"

#include <vector>

namespace zm::db {
class Connection;
}

namespace zm::archive {

// "record_diy_toolbar": a default account that is not among `assets`, or is
// hidden (status other than 0) or a loan account (type 4), is cleared (-1)
// with automatic selection off; automatic selection without a default
// account is switched off. Storage errors propagate.
void sanitizeDiyDefaultAccountInTransaction(db::Connection& c, const std::vector<db::Asset>& assets);

// "asset_list_display_prefs": hidden-amount ids that name no restored
// account are dropped (written only when one was). Storage errors propagate.
void sanitizeAssetDisplayPrefsInTransaction(db::Connection& c, const std::vector<db::Asset>& assets);

// "online_rate_settings": lastSyncedAtMs is raised to the newest rate
// refresh time among the restored currencies other than CNY (code trimmed,
// upper-cased). An unreadable document or a failed write leaves the row as
// it was; only a failed read of the row propagates.
void alignOnlineRateCooldownInTransaction(db::Connection& c, const std::vector<db::Currency>& currencies);

// The three repairs in order, then "current_book_id" written with
// resolveRestoredActiveBookId over the restored books.
void repairPreferencesAfterReplaceInTransaction(db::Connection& c, const SnapshotRows& restored);

} // namespace zm::archive
