/*
 * Merges a local and a remote ledger against their common base, holding the merged rows in one
 * working set that later steps change in place. Side preparation supplies the effective local
 * rows, each table is then merged by its strategy, and derived values, budgets and attachments are
 * worked out from the merged rows. The last step moves the rows into sorted JSON, checks the whole
 * and computes the changes against the local tables. Conflicts leave at any depth as a
 * MergeRefusal exception, which the entry function turns into an aborted result, so no partly
 * merged ledger gets out.
 */
#include "domain/sync/merge/three_way_merge.h"

#include "core/failure.h"
#include "domain/backup/archive_paths.h"
#include "domain/backup/attachment_references.h"
#include "domain/ledger/rate_table.h"
#include "domain/sync/merge/config_projection.h"
#include "domain/sync/merge/leaf_merge.h"
#include "domain/sync/merge/merge_budgets.h"
#include "domain/sync/merge/merge_columns.h"
#include "domain/sync/merge/merge_consistency.h"
#include "domain/sync/merge/merge_derived_state.h"
#include "domain/sync/merge/merge_sides.h"
#include "domain/sync/merge/record_checks.h"
#include "domain/sync/sync_digest.h"

#include <QSet>

#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <unordered_set>

namespace zm::sync {

namespace {

// Selects the merge rule of a table: remark and leaf go to the row mergers of leaf_merge.h, while
// configuration and plain both run through ThreeWayTable and differ in how rows are compared and
// combined.
enum class TableStrategy { remark, leaf, configuration, plain };

// A table named in none of the lists falls through to plain, so a new sync table gets whole-row
// comparison unless it is added here.
TableStrategy strategyOf(const QString& table)
{
    static const QSet<QString> leaves{QStringLiteral("auto_map"), QStringLiteral("note"), QStringLiteral("bank_card"),
                                      QStringLiteral("reminder_event"), QStringLiteral("record_template")};
    static const QSet<QString> configurations{QStringLiteral("asset"), QStringLiteral("record_period"),
                                              QStringLiteral("installment"), QStringLiteral("money_save_plan"),
                                              QStringLiteral("currency")};
    if (table == QLatin1String("remark"))
        return TableStrategy::remark;
    if (leaves.contains(table))
        return TableStrategy::leaf;
    if (configurations.contains(table))
        return TableStrategy::configuration;
    return TableStrategy::plain;
}

// The four tables whose local side is the effective rows of the checks.
bool usesEffectiveLocalRows(const QString& table)
{
    return table == QLatin1String("record") || table == QLatin1String("tag_record")
        || table == QLatin1String("money_save_plan_record") || table == QLatin1String("budget");
}

// Throws, so callers need no return path after a conflict; tryThreeWayMergeSyncSnapshots catches
// the exception and keeps the reason text as it is.
[[noreturn]] void refuseMerge(const QString& reason) { throw MergeRefusal{reason}; }

QString tableReason(const QString& table, const char* text)
{
    return QStringLiteral("表 ") + table + QLatin1Char(' ') + QString::fromUtf8(text);
}

// A null table counts as an empty one. The pointers lead into the caller's JSON array, which must
// stay alive and unchanged while they are in use.
std::vector<const Json*> rowPointers(const Json* rows)
{
    std::vector<const Json*> out;
    if (!rows)
        return out;
    out.reserve(rows->size());
    for (const Json& row : *rows)
        out.push_back(&row);
    return out;
}

// The three-way row rule of one plain or configuration table.
class ThreeWayTable {
public:
    // Keeps references to all its arguments, the table name included, so the object must not
    // outlive them; mergeTables runs it as a temporary.
    ThreeWayTable(const QString& table, const MergeSides& sides, const RowRefs& local, MergedTableRows& out)
        : m_table(table), m_config(strategyOf(table) == TableStrategy::configuration),
          m_plan(table == QLatin1String("money_save_plan")), m_sides(sides), m_diff(sides.diff(table)), m_local(local),
          m_remote(sides.remoteIndex(table)), m_out(out)
    {}

    void run()
    {
        // The larger side is only a starting capacity: rows added on both sides can make the
        // merged table longer than either one.
        m_out.reserve(std::max(m_local.entries().size(), m_remote.entries().size()));
        // Three passes split the keys so that each is decided once: base keys here, then local
        // additions with their remote counterpart, then additions found on the remote side alone.
        // Output order does not matter yet, because assemble sorts every table.
        m_diff.forEachBaseRow(
            m_sides.localIndex(m_table),
            BaseLocalTableDiff::HashedVisitor(
                [this](const SyncRowKey& key, size_t hash, const Json& base) { mergeBaseKey(key, hash, base); }));
        const auto& localEntries = m_local.entries();
        for (size_t i = 0; i < localEntries.size(); ++i) {
            const auto& [key, row] = localEntries[i];
            const size_t hash = m_local.hashAt(i);
            // A key outside the base is an addition. The remote lookup may give null, which means
            // that only this side added the row.
            if (!m_diff.containsBaseKey(key, hash))
                mergeAddition(key, hash, row, m_remote.find(key, hash));
        }
        const auto& remoteEntries = m_remote.entries();
        for (size_t i = 0; i < remoteEntries.size(); ++i) {
            const auto& [key, row] = remoteEntries[i];
            const size_t hash = m_remote.hashAt(i);
            // Keys that the local side also holds were already settled in the pass above; without
            // the second test they would be put twice.
            if (!m_diff.containsBaseKey(key, hash) && !m_local.find(key, hash))
                m_out.put(key, hash, *row);
        }
    }

private:
    // Decides a key the base knows. Writing nothing to the output is how a deletion is expressed,
    // so the early returns below drop the row.
    void mergeBaseKey(const SyncRowKey& key, size_t hash, const Json& base)
    {
        const Json* local = m_local.find(key, hash);
        const Json* remote = m_remote.find(key, hash);
        // Deleted on both sides, so there is nothing to compare.
        if (!local && !remote)
            return;
        if (!local) {
            // A deletion wins only over an untouched row. The comparison covers the whole row for
            // configuration tables too, so a difference outside their projection also refuses
            // here.
            if (!canonicalRowEqual(*remote, base))
                refuseMerge(tableReason(m_table, "同一记录在一端被删除、另一端被修改"));
            return;
        }
        if (!remote) {
            if (!canonicalRowEqual(*local, base))
                refuseMerge(tableReason(m_table, "同一记录在一端被修改、另一端被删除"));
            return;
        }
        // Configuration rows branch off before the whole-row comparison, because both sides may
        // differ in columns outside the projection without being in conflict.
        if (m_config) {
            m_out.put(key, hash, mergeConfiguration(base, *local, *remote));
            return;
        }
        const bool localChanged = !canonicalRowEqual(*local, base);
        const bool remoteChanged = !canonicalRowEqual(*remote, base);
        // Equal changes on both sides are no conflict. With a base value of 10, local 12 and
        // remote 12 pass, while local 12 and remote 15 refuse.
        if (localChanged && remoteChanged && !canonicalRowEqual(*local, *remote))
            refuseMerge(tableReason(m_table, "同一记录在双端被修改为不同值"));
        // The remote copy is taken first, which also covers the case where both sides made the
        // same change. With base 10, local 12 and remote 10, the next branch keeps 12.
        if (remoteChanged)
            m_out.put(key, hash, *remote);
        else if (localChanged)
            m_out.put(key, hash, *local);
        else
            m_out.put(key, hash, base);
    }

    // Tells whether a side changed the configuration itself. Savings plans get a second test on
    // their status and auto_plan columns, where a change that counts as automatically derived is
    // not taken as an edit.
    bool sideChanged(const Json& baseProjection, const Json& base, const Json& side) const
    {
        if (!canonicalRowEqual(configProjection(m_table, side), baseProjection))
            return true;
        return m_plan
            && !(isAutoDerivedSavingsStatusChange(base, side) && isAutoDerivedSavingsAutoPlanChange(base, side));
    }

    // Combines two surviving copies of a base row. The base projection is computed once and handed
    // to both side checks.
    Json mergeConfiguration(const Json& base, const Json& local, const Json& remote) const
    {
        const Json baseProjection = configProjection(m_table, base);
        const bool localChanged = sideChanged(baseProjection, base, local);
        const bool remoteChanged = sideChanged(baseProjection, base, remote);
        if (localChanged && remoteChanged) {
            // When both sides changed, their projections must agree, and for savings plans status
            // and auto_plan must agree as well, since sideChanged can report a change on account
            // of those two columns alone.
            const bool compatible =
                canonicalRowEqual(configProjection(m_table, local), configProjection(m_table, remote))
                && (!m_plan
                    || (mcol::intCol(local, "status") == mcol::intCol(remote, "status")
                        && mcol::boolCol(local, "auto_plan") == mcol::boolCol(remote, "auto_plan")));
            if (!compatible)
                refuseMerge(tableReason(m_table, "同一主数据配置在双端同时修改"));
        }
        // Local is preferred only when it alone changed. Remote is preferred in the other three
        // cases: only remote changed, both changed compatibly, or neither changed.
        const Json& preferred = localChanged && !remoteChanged ? local : remote;
        return mergeCompatibleMasterRow(&base, local, remote, m_table, &preferred);
    }

    // Handles a key the base does not hold. Two additions under the same key must match, on the
    // projection for configuration tables and on the whole row otherwise; there is no base row to
    // tell which one is newer.
    void mergeAddition(const SyncRowKey& key, size_t hash, const Json* local, const Json* remote)
    {
        if (!remote) {
            m_out.put(key, hash, *local);
            return;
        }
        const bool equal = m_config
            ? canonicalRowEqual(configProjection(m_table, *local), configProjection(m_table, *remote))
            : canonicalRowEqual(*local, *remote);
        if (!equal)
            refuseMerge(tableReason(m_table, "新增同主键记录存在双端冲突"));
        // A null base tells the master-row merge that this is an addition. Plain rows were just
        // found equal, so either copy would do and the remote one is written.
        m_out.put(key, hash, m_config ? mergeCompatibleMasterRow(nullptr, *local, *remote, m_table) : *remote);
    }

    const QString& m_table;
    const bool m_config;
    const bool m_plan;
    const MergeSides& m_sides;
    const BaseLocalTableDiff& m_diff;
    const RowRefs& m_local;
    const SyncRowIndex& m_remote;
    MergedTableRows& m_out;
};

// One merge call: the sides, the checks' working state and the merged tables.
class ThreeWayMerge {
public:
    // Keeps references to the inputs, so they must outlive the object. The initialisers run in
    // member declaration order, which is why m_sides is declared ahead of m_sideRows and m_checks,
    // both built from it.
    ThreeWayMerge(const BaseLocalDiffRepresentation& diff, const Json& localTables, qint64 nowMs,
                  const QMap<QString, QString>& remoteAttachments, const Json& remoteTables)
        : m_diff(diff), m_localTables(localTables), m_remoteTables(remoteTables), m_nowMs(nowMs),
          m_remoteAttachments(remoteAttachments), m_sides(diff, localTables, remoteTables), m_sideRows(m_sides),
          m_checks(m_sides)
    {
        // Every table exists before any step holds a reference to one.
        for (const QString& name : syncTableNames())
            m_merged.table(name);
    }

    SyncThreeWayMergeResult run()
    {
        // Must come first: the effective local rows read next, and again in mergeTables, are the
        // outcome of this preparation.
        m_checks.prepare();
        // Kept in a member because three later steps use the same rows: the record table's merge,
        // the side inspection and the account step.
        m_effectiveRecords = m_checks.effectiveLocalTableRows(QStringLiteral("record"));
        m_effectiveRecordRefs = RowRefs(QStringLiteral("record"), m_effectiveRecords);
        mergeTables();
        m_checks.crossCheckSides(m_effectiveRecordRefs);
        cleanUpTagLinks();
        // Runs before the account step, which takes the instalment states that this call stores in
        // m_installments.
        recomputeRules();
        // Built after the table merge so that it reflects the merged currency rows. The account
        // step and the health check in assemble share this one table.
        const ledger::RateTable rates = mergedRateTable();
        if (const std::optional<QString> refusal =
                recomputeMergedAccounts(m_merged, m_sideRows, m_effectiveRecords, m_installments,
                                        m_checks.carriedDeposits(), derivedRules(), rates, m_nowMs))
            refuseMerge(*refusal);
        // Works on the merged tables in place and needs the checks' list of new budget slots;
        // without merged budgets there is nothing to forward or raise.
        if (!table("budget").empty())
            _recomputeForwardBudgetsAndR7Upscale(table("account_book"), table("budget"), table("record_category"),
                                                 table("record"), m_checks.newBudgetSlots());
        // Has to follow the table merge and precede assemble: it reads the image columns of the
        // merged rows, and assemble moves those rows away.
        QMap<QString, MergedAttachmentEntry> attachments = mergeAttachments();
        return assemble(std::move(attachments), rates);
    }

private:
    MergedTableRows& table(const char* name) { return m_merged.table(QString::fromLatin1(name)); }

    void mergeTables()
    {
        for (const QString& name : syncTableNames()) {
            MergedTableRows& out = m_merged.table(name);
            switch (strategyOf(name)) {
            case TableStrategy::remark: {
                // No value means that both sides changed the same row differently; the merger
                // reports it that way, and the refusal with its text is raised here.
                std::optional<MergedTableRows> rows =
                    mergeRemarkRows(m_sides.diff(name), m_sides.localRows(name), m_sides.remoteRows(name));
                if (!rows)
                    refuseMerge(QStringLiteral("常用备注同主键记录在双端被同时修改为不同内容"));
                out = std::move(*rows);
                break;
            }
            case TableStrategy::leaf: {
                std::optional<MergedTableRows> rows =
                    mergeLeafIntPkRows(m_sides.diff(name), m_sides.localRows(name), m_sides.remoteRows(name), name);
                if (!rows)
                    refuseMerge(tableReason(name, "同记录在双端存在冲突修改"));
                out = std::move(*rows);
                break;
            }
            case TableStrategy::configuration:
            case TableStrategy::plain: {
                // The record table reuses the key index that run() has already built rather than
                // indexing the largest effective row list again.
                if (name == QLatin1String("record")) {
                    ThreeWayTable(name, m_sides, m_effectiveRecordRefs, out).run();
                    break;
                }
                // Local rows come from the checks for the tables whose rows the preparation may
                // have altered, and straight from the input for the rest. This index must live
                // until run() returns, because ThreeWayTable only refers to it.
                const RowRefs local(name,
                                    usesEffectiveLocalRows(name) ? m_checks.effectiveLocalTableRows(name)
                                                                 : rowPointers(m_sides.localRows(name)));
                ThreeWayTable(name, m_sides, local, out).run();
                break;
            }
            }
        }
    }

    // Links whose tag or record the merge no longer has: a base link goes
    // with them, a new link to something the other side deleted refuses.
    void cleanUpTagLinks()
    {
        MergedTableRows& links = table("tag_record");
        const MergedTableRows& tags = table("tag");
        const MergedTableRows& records = table("record");
        const BaseLocalTableDiff& diff = m_sides.diff(QStringLiteral("tag_record"));
        // Keys are collected first and removed after the loop, since removing entries while
        // walking them would disturb the iteration.
        std::unordered_set<SyncRowKey, SyncRowKeyHash> removed;
        for (const auto& [key, row] : links.entries()) {
            if (tags.contains(mcol::textOrEmpty(row, "tag_id"))
                && records.contains(mcol::textOrEmpty(row, "record_id")))
                continue;
            // If one side deleted tag T, a base link to T is dropped with it, but a link to T that
            // the base does not hold refuses the merge, as dropping it would silently lose a new
            // entry.
            if (!diff.containsBaseKey(key))
                refuseMerge(QStringLiteral("新增账单引用了另一端已删除的标签或关联账单"));
            removed.insert(key);
        }
        if (!removed.empty())
            links.removeIf([&removed](const SyncRowKey& key, const Json&) { return removed.count(key) != 0; });
    }

    // Bundles the rule functions that the derivation steps receive as arguments; savings plans and
    // accounts get the same set.
    static MergeDerivedRules derivedRules()
    {
        return MergeDerivedRules{fdConfigItemSignature, isAutoDerivedSavingsStatusChange,
                                 isAutoDerivedSavingsAutoPlanChange};
    }

    // Derives rule state again from the merged rows. Each step is skipped for an empty table, and
    // m_installments then stays empty for the account step.
    void recomputeRules()
    {
        if (!table("record_period").empty())
            recomputeMergedPeriodicRules(m_merged, m_sideRows);
        if (!table("installment").empty())
            m_installments = recomputeMergedInstallments(m_merged, m_sideRows);
        if (!table("money_save_plan").empty())
            recomputeMergedSavingsPlans(m_merged, m_sideRows, derivedRules());
    }

    ledger::RateTable mergedRateTable()
    {
        std::vector<ledger::RateRow> rows;
        // A row without a code counts as CNY and one without a rate as 1, so a missing column does
        // not stop the table from being built.
        for (const auto& [key, row] : table("currency").entries())
            rows.push_back({mcol::textCol(row, "code").value_or(QStringLiteral("CNY")),
                            mcol::textCol(row, "rate_to_anchor").value_or(QStringLiteral("1"))});
        return ledger::RateTable::usable(rows);
    }

    QMap<QString, MergedAttachmentEntry> mergeAttachments() const;
    SyncThreeWayMergeResult assemble(QMap<QString, MergedAttachmentEntry> attachments, const ledger::RateTable& rates);

    const BaseLocalDiffRepresentation& m_diff;
    const Json& m_localTables;
    const Json& m_remoteTables;
    const qint64 m_nowMs;
    const QMap<QString, QString>& m_remoteAttachments;
    // The next two members are constructed from this one, so it has to stay declared before them.
    const MergeSides m_sides;
    const MergeSideRows m_sideRows;
    RecordMergeChecks m_checks;
    std::vector<const Json*> m_effectiveRecords;
    // The effective local records by key, for the record table's merge and
    // the side inspection.
    RowRefs m_effectiveRecordRefs;
    // The working state of the merge: filled by mergeTables, adjusted in place by the later steps
    // and emptied of its row contents by assemble.
    MergedTables m_merged;
    std::vector<MergedInstallmentState> m_installments;
};

// Merges the path-to-digest maps of base, local and remote. It dereferences the table lookups
// without a check, which holds because the constructor creates every sync table.
QMap<QString, MergedAttachmentEntry> ThreeWayMerge::mergeAttachments() const
{
    QMap<QString, QString> remote;
    // Remote keys may be bare names and digests may be in upper case, so both are brought to one
    // form before they are compared with the base and local maps. If two keys normalise to the
    // same path, the later one in map order replaces the earlier.
    for (auto it = m_remoteAttachments.constBegin(); it != m_remoteAttachments.constEnd(); ++it)
        remote.insert(backup::normalizeAttachmentArchivePath(it.key()), it.value().toLower());
    const QSet<QString> referenced = collectReferencedAttachmentArchivePaths(
        *m_merged.find(QStringLiteral("record")), *m_merged.find(QStringLiteral("record_period")),
        *m_merged.find(QStringLiteral("installment")));

    const QMap<QString, QString>& base = m_diff.baseAttachments;
    const QMap<QString, QString>& local = m_diff.localAttachments;
    QSet<QString> paths;
    for (const QMap<QString, QString>* side : {&base, &local, static_cast<const QMap<QString, QString>*>(&remote)})
        for (auto it = side->constBegin(); it != side->constEnd(); ++it)
            paths.insert(it.key());
    // A QSet has no fixed order. Sorting makes the path named in the first refusal the same on
    // every run with the same input.
    QStringList ordered(paths.begin(), paths.end());
    ordered.sort();

    QMap<QString, MergedAttachmentEntry> out;
    for (const QString& path : ordered) {
        // An absent path becomes an empty optional, which keeps "no such attachment" apart from an
        // entry whose digest is an empty string.
        const std::optional<QString> b = base.contains(path) ? std::optional(base.value(path)) : std::nullopt;
        const std::optional<QString> l = local.contains(path) ? std::optional(local.value(path)) : std::nullopt;
        const std::optional<QString> r = remote.contains(path) ? std::optional(remote.value(path)) : std::nullopt;
        std::optional<QString> kept;
        if (b) {
            if (!l && !r) {
                // deleted on both sides
            } else if (!l || !r) {
                // Exactly one side still has the file. If its digest differs from the base, that
                // side replaced what the other deleted, and the merge refuses.
                const QString& survivor = l ? *l : *r;
                if (survivor != *b)
                    refuseMerge((l ? QStringLiteral("附件在一端被替换、另一端被删除：")
                                   : QStringLiteral("附件在一端被删除、另一端被替换："))
                                + path);
                // An unchanged file deleted on one side stays if a merged row still names it;
                // otherwise the deletion stands. This is the only branch that looks at references.
                if (referenced.contains(path))
                    kept = *b;
            } else if (*l != *b && *r != *b && *l != *r) {
                // Reached only when all three digests differ, for example base A, local B and
                // remote C.
                refuseMerge(QStringLiteral("同一附件在双端被修改为不同内容：") + path);
            } else {
                // With base A, local B and remote A this gives B. If remote alone changed, or both
                // hold the same digest, the remote value is right.
                kept = *l != *b && *r == *b ? *l : *r;
            }
        } else if (l && r) {
            // Without a base there is no older version to choose from, so the same path with two
            // digests cannot be resolved.
            if (*l != *r)
                refuseMerge(QStringLiteral("同名附件图片内容冲突：") + path);
            kept = *r;
        } else {
            // The path came from one of the three maps and is not in the base, so exactly one side
            // has it: an addition to keep.
            kept = l ? *l : *r;
        }
        if (kept)
            out.insert(path, MergedAttachmentEntry{*kept});
    }
    return out;
}

// Must be the last step and run once, because it moves the row contents out of m_merged. The keys
// and hashes stay behind, and the delta pass still relies on them.
SyncThreeWayMergeResult ThreeWayMerge::assemble(QMap<QString, MergedAttachmentEntry> attachments,
                                                const ledger::RateTable& rates)
{
    // Each table sorted by key; the keys stay beside the rows for the deltas.
    // The object's storage is reserved up front: growing it would copy every
    // table already in it (its entries' keys are const, so they never move).
    Json tables = Json::object();
    tables.get_ref<Json::object_t&>().reserve(syncTableNames().size());
    // Parallel to the tables in sync order and to each sorted list, so keys[t][i] belongs to row i
    // of table t.
    std::vector<std::vector<std::pair<SyncRowKey, size_t>>> keys;
    for (const QString& name : syncTableNames()) {
        MergedTableRows& merged = m_merged.table(name);
        auto& entries = merged.entries();
        // Positions are sorted in place of the entries, so that hashAt still matches each entry.
        // Entries with the keys c, a, b give the order 1, 2, 0.
        std::vector<size_t> order(entries.size());
        std::iota(order.begin(), order.end(), size_t(0));
        const SyncRowKeyOrder keyOrder(name);
        std::sort(order.begin(), order.end(),
                  [&](size_t a, size_t b) { return keyOrder(entries[a].first, entries[b].first) < 0; });
        Json list = Json::array();
        list.get_ref<Json::array_t&>().reserve(order.size());
        std::vector<std::pair<SyncRowKey, size_t>> tableKeys;
        tableKeys.reserve(order.size());
        for (size_t i : order) {
            tableKeys.emplace_back(entries[i].first, merged.hashAt(i));
            // Only the row is moved; its key stays in the entry, so looking up keys in the merged
            // table still works below.
            list.push_back(std::move(entries[i].second));
        }
        tables[name.toStdString()] = std::move(list);
        keys.push_back(std::move(tableKeys));
    }

    if (tables["account_book"].empty())
        refuseMerge(QStringLiteral("合并后账本列表为空（双端同时删除了各自保留的账本）"));
    const Json& currencies = tables["currency"];
    // The code is trimmed and upper-cased before the comparison, so " cny " also counts as the
    // base currency.
    if (std::none_of(currencies.begin(), currencies.end(), [](const Json& row) {
            return mcol::textOrEmpty(row, "code").trimmed().toUpper() == QLatin1String("CNY");
        }))
        refuseMerge(QStringLiteral("合并后缺少本位币 CNY 记录"));
    // Both input ledgers are passed along with the merged tables so that the check can tell what
    // was already there from what the merge brought in. References are checked before the health
    // check, so their reason is the one reported when both would refuse.
    if (std::optional<QString> refusal = foreignKeyRefusal(tables, m_localTables, m_remoteTables))
        refuseMerge(*refusal);
    if (std::optional<QString> refusal = healthCheckRefusal(tables, m_localTables, m_remoteTables, rates, m_nowMs))
        refuseMerge(*refusal);

    std::vector<std::pair<QString, SyncTableDelta>> deltas;
    const auto& names = syncTableNames();
    for (size_t t = 0; t < names.size(); ++t) {
        const QString& name = names[t];
        const Json& rows = tables[name.toStdString()];
        // Deltas are taken against the raw local rows, not the effective ones. A local row that
        // the preparation gave a new id thus appears as an upsert under the new key and a deletion
        // of the old one.
        const SyncRowIndex& local = m_sides.localIndex(name);
        const MergedTableRows& merged = m_merged.table(name);
        SyncTableDelta delta;
        for (size_t i = 0; i < rows.size(); ++i) {
            const auto& [key, hash] = keys[t][i];
            const Json* localRow = local.find(key, hash);
            // A row the local table lacks and a row whose content differs are both sent as a full
            // upsert; equal rows produce nothing.
            if (!localRow || !canonicalRowEqual(*localRow, rows[i]))
                delta.upserts.push_back(rows[i]);
        }
        const auto& localEntries = local.entries();
        // Local keys without a merged counterpart become deletions. The lookup needs only keys, so
        // the rows already moved away do not matter.
        for (size_t i = 0; i < localEntries.size(); ++i)
            if (!merged.contains(localEntries[i].first, local.hashAt(i)))
                delta.deleteKeys.push_back(localEntries[i].first);
        if (!delta.upserts.empty() || !delta.deleteKeys.empty())
            deltas.emplace_back(name, std::move(delta));
    }
    return SyncThreeWayMergeResult::succeeded(std::move(attachments), std::move(tables), std::move(deltas));
}

} // namespace

// Sets the flag and all three payloads together and leaves the reason empty, so a result carries
// either a reason or the merged data.
SyncThreeWayMergeResult SyncThreeWayMergeResult::succeeded(QMap<QString, MergedAttachmentEntry> mergedAttachments,
                                                           Json mergedTables,
                                                           std::vector<std::pair<QString, SyncTableDelta>> tableDeltas)
{
    SyncThreeWayMergeResult result;
    result.m_merged = true;
    result.m_mergedAttachments = std::move(mergedAttachments);
    result.m_mergedTables = std::move(mergedTables);
    result.m_tableDeltas = std::move(tableDeltas);
    return result;
}

// Fills the reason alone: the merged flag keeps its default of false and the payloads stay without
// a value.
SyncThreeWayMergeResult SyncThreeWayMergeResult::aborted(QString reason)
{
    SyncThreeWayMergeResult result;
    result.m_reason = std::move(reason);
    return result;
}

// Null can mean a refused merge or a table without changes; merged() tells the two apart. The
// pointer leads into this result and is valid only as long as the result lives.
const SyncTableDelta* SyncThreeWayMergeResult::deltaOf(const QString& table) const
{
    if (!m_tableDeltas)
        return nullptr;
    for (const auto& [name, delta] : *m_tableDeltas)
        if (name == table)
            return &delta;
    return nullptr;
}

QSet<QString> collectReferencedAttachmentArchivePaths(const MergedTableRows& records, const MergedTableRows& periods,
                                                      const MergedTableRows& installments)
{
    std::vector<Json> images;
    for (const MergedTableRows* rows : {&records, &periods, &installments})
        for (const auto& [key, row] : rows->entries()) {
            // Rows with a null images column are skipped, so the extraction receives only columns
            // that hold something. Paths named by several rows collapse in the returned set.
            const Json& value = mcol::col(row, "images");
            if (!value.is_null())
                images.push_back(value);
        }
    const QStringList paths = backup::extractReferencedAttachmentArchivePathsFromColumns(images);
    return QSet<QString>(paths.begin(), paths.end());
}

// Builds the merge object inside the try block, so a refusal or error raised while the sides are
// being prepared ends in an aborted result just like one from run().
SyncThreeWayMergeResult tryThreeWayMergeSyncSnapshots(const BaseLocalDiffRepresentation& baseLocalDiff,
                                                      const Json& localTables, qint64 nowMs,
                                                      const QMap<QString, QString>& remoteAttachments,
                                                      const Json& remoteTables)
{
    const QString guard = QStringLiteral("合并校验异常：");
    try {
        return ThreeWayMerge(baseLocalDiff, localTables, nowMs, remoteAttachments, remoteTables).run();
    } catch (const MergeRefusal& refusal) {
        return SyncThreeWayMergeResult::aborted(refusal.reason);
    } catch (const Failure& failure) {
        return SyncThreeWayMergeResult::aborted(guard + failure.toText());
    } catch (const std::exception& error) {
        return SyncThreeWayMergeResult::aborted(guard + QString::fromUtf8(error.what()));
    }
}

} // namespace zm::sync
