// The account operations of the ledger: creating, editing, hiding or
// settling, ordering, correcting the balance of and deleting accounts
// (table asset), with the record editor's default account
// ("record_diy_toolbar") and the account list's hidden amounts kept in step.
// Each operation is a command (payload and action) that LedgerService runs;
// the actions open no transaction of their own.
//
// A new account takes the smallest sort - 1; a currency change is refused
// while findAssetReferenceReason names a use; the balance correction is one
// type-4 record of target - balance, checked against the 64-bit range. The
// deletion is refused by records, periodic rules, instalment plans, savings
// plans and fixed deposits; otherwise bank cards, templates, bill-capture
// rules and drafts, other accounts' repayment and shared-limit links and the
// account's book bindings are cleared in the same transaction.
#pragma once

#include "core/money.h"
#include "data/command/command.h"
#include "data/ledger/ledger_records.h"

namespace zm::ledger {

inline const char* const kCreateAssetCommand = "create-asset-v2";
inline const char* const kUpdateAssetCommand = "update-asset-v1";
inline const char* const kSetAssetStatusCommand = "set-asset-status-v1";
inline const char* const kReorderAssetsCommand = "reorder-assets-v1";
inline const char* const kAdjustBalanceCommand = "adjust-balance-v1";
inline const char* const kDeleteAssetCommand = "delete-asset-v1";

// What the account editor submits, for a new account and an edit alike.
struct AssetFields {
    QString name; // trimmed on write, 1 to 50 characters
    QString icon; // the empty text when none
    std::optional<QString> color; // trimmed on write, NULL when blank
    std::optional<QString> currency; // normalised on write, NULL when blank
    std::optional<QString> remark;
    bool countedInTotals = true; // stored inverted for loan accounts
    std::optional<Money> limit; // a credit limit, not negative
    std::optional<QString> creditInfo; // written as given
    std::optional<QString> extraInfo; // written as given
    std::optional<bool> setAsDefaultAccount;
};

struct NewAsset {
    AssetFields fields;
    Money openingBalance = Money::zero();
    qint64 kind = 0;
};

struct AssetChanges {
    AssetFields fields;
    std::optional<QString> groupName;
    std::optional<qint64> subType; // none keeps the stored sub-type
};

// Creates the account at the top of the list; returns its id as decimal text.
Command createAssetCommand(const NewAsset& asset);
// Edits the account; a change of currency is refused while anything refers
// to the account. Returns the account id as text.
Command updateAssetCommand(qint64 assetId, const AssetChanges& changes);
// Sets status 0 active, 1 hidden or 2 settled ("账户状态无效" otherwise).
Command setAssetStatusCommand(qint64 assetId, qint64 status);
// Puts the listed accounts, in list order, into the places they occupy;
// every account's sort becomes its place from 0. Returns "ok".
Command reorderAssetsCommand(const QList<qint64>& orderedIds);
// Writes a balance adjustment record that brings the balance to `target`;
// returns its id, or the empty text when the balance already is the target.
Command adjustBalanceCommand(qint64 assetId, qint64 bookId, qint64 recordTime, const Money& target);
// Deletes an account nothing of weight refers to, clearing the references
// other rows keep to it. Returns the account id as text.
Command deleteAssetCommand(qint64 assetId);

// The refusal text naming the first record, periodic rule, instalment plan,
// savings plan or fixed deposit that uses the account, or none when it is
// free. Reads only. A damaged deposit list of another account fails with its
// validation Failure and is passed over for any other Failure.
std::optional<QString> findAssetReferenceReason(Connection& db, qint64 assetId, const db::Asset& asset);

// Removes the account from the hidden-amount list of the account list's
// display preferences; writes only when it was listed.
void removeDeletedAssetFromDisplayPrefs(Connection& db, qint64 assetId);

// The JSON object text without the keys "mapAssetId", "assetId", "toAssetId"
// and "mapAssetId2" that name the account (an integer, or a decimal text with
// blanks around it); none when nothing was removed or the text is blank, not
// JSON or not an object.
std::optional<QString> cleanAssetJson(const std::optional<QString>& text, qint64 assetId);

} // namespace zm::ledger
