// What the agent endpoint keeps from an agent: accounts the user hid (status
// 1) are never listed, never read through a record and never written
// through one; amounts the user masked on screen (every amount with the
// hide-asset-money setting, else the accounts on the list's hidden-amount
// list) are answered as null and "***". Aggregated income and expense
// totals are never masked. The settings are read afresh at every call.
//
// Every function runs on the caller's connection (a read unit or the write
// path's transaction) and keeps no state.
#pragma once

#include "data/db/connection.h"
#include "data/db/tables/asset_book_table.h"
#include "data/db/tables/asset_table.h"
#include "data/db/tables/record_table.h"
#include "domain/account/account_overview.h"
#include "domain/account/amount_mask.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <vector>

namespace zm::mcp {

// The two privacy choices as stored now.
struct McpPrivacySettings {
    bool hideAssetMoney = false;
    bool showAssetSummaryBanner = true;
    account::AssetListDisplayPrefs displayPrefs;
    account::AmountMask mask; // of hideAssetMoney and the display preferences

    // Whether the account's amounts are masked: always with hideAssetMoney,
    // else when the id (at least 1) is on the hidden-amount list.
    bool isAssetAmountHidden(qint64 assetId) const { return mask.hides(assetId); }
};

// The settings ("app_settings", an unreadable document giving the defaults)
// and the account list's display preferences (lenient). Storage errors pass.
McpPrivacySettings loadMcpPrivacySettings(db::Connection& c);

using McpAssetMap = QHash<qint64, db::Asset>;
McpAssetMap mcpAssetMap(const std::vector<db::Asset>& assets);

// Whether a record's amounts are masked: hideAssetMoney, the record among
// `extraMaskedRecordIds`, or one of its three accounts on the hidden-amount
// list or (with `assetById`) hidden.
bool isMcpRecordMoneyMasked(const db::LedgerRecord& record, const McpPrivacySettings& settings,
                            const McpAssetMap* assetById = nullptr, const QSet<QString>& extraMaskedRecordIds = {});

// The records that touch one of `assetIds` and the records one link away
// from them (refund and reimbursement origins and children, the transfer of
// a fee and the fee of a transfer, advance settlements both ways). A side
// column its parser refuses adds nothing; one that is not JSON at all ends
// the call with the reader's error. No ids: no query. Without
// `withTouching` the records touching the accounts are left out unless
// another of them links to them (for a caller that excludes those by their
// accounts already): far fewer ids for the same exclusion. A given
// `touchingRowIds` receives the row ids of every record touching the
// accounts, read in the same pass.
QSet<QString> collectMcpLinkedRecordIdsForAssets(db::Connection& c, const QList<qint64>& assetIds,
                                                 bool withTouching = true, QList<qint64>* touchingRowIds = nullptr);
// The linked records of every hidden account.
QSet<QString> mcpHiddenLinkedRecordIds(db::Connection& c);
// The linked records of the hidden-amount list; empty when hideAssetMoney
// masks everything anyway or the list is empty.
QSet<QString> mcpMaskedLinkedRecordIds(db::Connection& c, const McpPrivacySettings& settings);

// Fails with validation "该账单关联已隐藏账户，禁止通过 MCP <label>" when one of
// `assetIds` (-1 and unknown ids skipped) is a hidden account.
void ensureMcpNoHiddenAssetReferenced(const QList<qint64>& assetIds, const McpAssetMap& assetById,
                                      const QString& label);
// The same over the accounts of the record and of its family: its refund and
// reimbursement children and origin, its fee or its transfer, the advance it
// settles and its settlements. Records that are gone are skipped; a corrupt
// side column of `record` ends the call with the parser's corruptData.
void ensureMcpRecordTreeNoHiddenAssets(db::Connection& c, const db::LedgerRecord& record, const McpAssetMap& assetById,
                                       const QString& label);

// Refuses an account reference an agent gave for `role` ("账户", "转出账户",
// "转入账户") when it names (an integer: by id; else by trimmed,
// case-insensitive name; among `allAssets` in list order) a loan account,
// a hidden or settled account, or one bound to other books only; a
// reference that names no account passes. Validation failures.
void rejectMcpExactForbiddenAsset(const std::vector<db::Asset>& allAssets, qint64 bookId, const QString& role,
                                  const std::vector<db::AssetBook>& bindings, const QString& reference);

// Whether one of the record's accounts is hidden (read from the database).
bool hasMcpHiddenAssetOnRecord(db::Connection& c, const db::LedgerRecord& record);

} // namespace zm::mcp
