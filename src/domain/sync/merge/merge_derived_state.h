// The derived columns of a merged ledger, computed again from the merged
// records, the base values and what each device changed: the periodic
// rules' counters and state, instalment progress, savings progress and
// state, and account use counters, matured deposits, balances (by account
// kind), card instalments and loan principals. The driver runs the rule
// steps after the tag-link clean-up (periodic rules, instalments, savings
// plans, in that order) and the account step after it has built the merged
// rate table. Pure; changes the merged rows in place.
#pragma once

#include "core/decimal.h"
#include "domain/deposit/fixed_deposit.h"
#include "domain/installment/installment_rules.h"
#include "domain/ledger/ledger_entry.h"
#include "domain/ledger/rate_table.h"
#include "domain/sync/merge/merge_sides.h"
#include "domain/sync/merge/merged_table.h"
#include "domain/sync/sync_row_keys.h"

#include <QHash>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zm::sync {

// The base, local and remote rows of one merge by table and key, read
// through the merge's side index (merge_sides.h). The base row of a key is
// looked up through the base-local diff. Points into its arguments, which
// must outlive it.
class MergeSideRows {
public:
    // Over sides indexed here, for a caller without a merge's side index.
    MergeSideRows(const BaseLocalDiffRepresentation& baseDiff, const Json& localTables, const Json& remoteTables);
    // Over the merge's side index.
    explicit MergeSideRows(const MergeSides& sides);

    // The row of a key on each side, or null.
    const Json* baseRow(const QString& table, const SyncRowKey& key) const;
    const Json* localRow(const QString& table, const SyncRowKey& key) const;
    const Json* remoteRow(const QString& table, const SyncRowKey& key) const;
    bool isBaseKey(const QString& table, const SyncRowKey& key) const;
    // The same for a key whose syncRowKeyHash is known.
    bool isBaseKey(const QString& table, const SyncRowKey& key, size_t hash) const;

    // A side's rows of a table by key (empty for a missing table).
    const SyncRowIndex& local(const QString& table) const;
    const SyncRowIndex& remote(const QString& table) const;
    // Every base row of a table once (see BaseLocalTableDiff::forEachBaseRow).
    void forEachBaseRow(const QString& table, const BaseLocalTableDiff::Visitor& visitor) const;

    const Json& localTables() const { return m_sides->localTables(); }
    const Json& remoteTables() const { return m_sides->remoteTables(); }

private:
    std::unique_ptr<const MergeSides> m_owned;
    const MergeSides* m_sides;
};

// The currency snapshots of record extra_info texts already read, by text,
// for passes over many rows that share their texts (the sides of one
// merge). Only texts that were read without failure are kept. Refers to the
// rows' texts, which must outlive it.
using ExtraInfoSnapshots = std::unordered_map<std::string_view, ledger::SharedCurrencySnapshot>;

// Account id -> the summed balance effects (minor units) of the records.
// Throws corruptData "账单附加信息格式损坏" for a record whose extra_info is
// unreadable, and the failures of balanceEffects and decodeMinorJson.
// `known` (optional) serves and keeps the snapshots read.
std::unordered_map<qint64, BigInt> computeEffectsMap(const std::vector<const Json*>& records,
                                                     ExtraInfoSnapshots* known = nullptr);

// The live state of one merged instalment, kept for the card step.
struct MergedInstallmentState {
    qint64 installmentId = 0;
    qint64 assetId = -1;
    installment::EffectiveInstallmentLiability liability;
    installment::InstallmentExtra extra;
};

// Carried fixed deposits: account id -> (deposit occurrence key, the
// configuration signature + "#" + its occurrence number among equal
// signatures) -> the deposit the merge keeps for it.
using CarriedFixedDeposits = std::map<qint64, QHash<QString, deposit::FixedDepositItem>>;

// The rules of the configuration projections that the derived state needs.
struct MergeDerivedRules {
    // The configuration signature of one fixed deposit.
    std::function<QString(const deposit::FixedDepositItem&)> fixedDepositSignature;
    // Whether a side's savings status (resp. auto-plan) change against the
    // base row is the savings service's own, not a user edit.
    std::function<bool(const Json& base, const Json& side)> isAutoDerivedSavingsStatusChange;
    std::function<bool(const Json& base, const Json& side)> isAutoDerivedSavingsAutoPlanChange;
};

// Periodic rules (when the merged record_period table is not empty): last
// add date, add count and state from the merged records. Throws a Failure
// for an end date the periodic rules refuse.
void recomputeMergedPeriodicRules(MergedTables& merged, const MergeSideRows& sides);

// Instalments (when the merged installment table is not empty): credited
// periods, next period and its date; returns the live state of every
// merged instalment. Throws the Failure of unreadable `credited` or `exi`.
std::vector<MergedInstallmentState> recomputeMergedInstallments(MergedTables& merged, const MergeSideRows& sides);

// Savings plans (when the merged money_save_plan table is not empty): saved
// amount, status, automatic saving and next save date. Throws the failures
// of decodeMinorJson and of the savings schedule.
void recomputeMergedSavingsPlans(MergedTables& merged, const MergeSideRows& sides, const MergeDerivedRules& rules);

// Accounts: the default account, use counters, matured deposits, balances
// by account kind, card instalments and loan principals. Returns the
// refusal reason ("新建信用卡期初差额在双端不一致", or "借贷账户（<name>）在双端
// 并发超额收还款，需人工确认"), none when the accounts merged. Throws the
// Failures of malformed side data and of a loan sub-type the debt rules
// refuse.
std::optional<QString> recomputeMergedAccounts(MergedTables& merged, const MergeSideRows& sides,
                                               const std::vector<const Json*>& effectiveLocalRecords,
                                               const std::vector<MergedInstallmentState>& installments,
                                               const CarriedFixedDeposits& carried, const MergeDerivedRules& rules,
                                               const ledger::RateTable& rateTable, qint64 nowMs);

} // namespace zm::sync
