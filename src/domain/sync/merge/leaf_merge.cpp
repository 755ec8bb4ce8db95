/*
 * Merges the rows of integer-keyed tables in three passes over one shared frame. Rows that only
 * the remote side added enter the result first, under their own ids; then each base key is decided
 * from its local and its remote row; then local additions are folded into a remote one or placed.
 * This order must stay: since remote additions are in place first, an id clash is settled by
 * renumbering the local row. A conflict ends the merge with no result, so a half-merged table is
 * not returned.
 */
#include "domain/sync/merge/leaf_merge.h"

#include "domain/sync/merge/merge_columns.h"

#include <QHash>

#include <cmath>
#include <functional>
#include <vector>

namespace zm::sync {

namespace {

const QString kRemarkTable = QStringLiteral("remark");

// A remark's usage counter; 1 for a missing or unreadable value.
qint64 leafRemarkCounter(const Json& row)
{
    const Json& value = mcol::col(row, "used_times");
    // Tested before is_number(), which also accepts NaN and infinity, values with no integer to
    // convert to.
    if (value.is_number_float() && !std::isfinite(value.get<double>()))
        return 1;
    if (value.is_number())
        return asInt(value);
    if (value.is_string()) {
        bool ok = false;
        const qint64 parsed = jsontext::stringOf(value).trimmed().toLongLong(&ok, 10);
        // The whole trimmed text must be a number: " 7 " gives 7, while "7.5" and "" give 1.
        return ok ? parsed : 1;
    }
    return 1;
}

// Category id and content: "12|午饭".
QString leafRemarkIdentity(const Json& row)
{
    // The id part holds no bar, so the first bar ends it and a content with bars of its own cannot
    // pass for another pair.
    return QString::number(mcol::intCol(row, "record_cat_id")) + QLatin1Char('|') + mcol::textOrEmpty(row, "content");
}

// Lets two additions be compared by content alone, since each device hands out ids by itself.
Json leafWithoutId(const Json& row)
{
    Json copy = row;
    if (copy.is_object())
        copy.erase("id");
    return copy;
}

// Throws when the key holds something other than an integer, so the frame serves only tables with
// integer keys.
qint64 leafIntKey(const SyncRowKey& key) { return std::get<qint64>(key); }

// The shared frame of both merges; the table rules fill in three steps.
struct LeafMergeFrame {
    // Held by reference, and the indexes point into the row lists, so the diff and both lists must
    // outlive the frame.
    const BaseLocalTableDiff& diff;
    SyncRowIndex local;
    SyncRowIndex remote;
    MergedTableRows result;
    // The highest id seen on either side, raised before each use: with local ids up to 7 and
    // remote ids up to 9, the first fresh id is 10.
    qint64 nextFree = 0;

    LeafMergeFrame(const BaseLocalTableDiff& d, const QString& table, const Json* localRows, const Json* remoteRows)
        : diff(d), local(indexTableRows(table, localRows)), remote(indexTableRows(table, remoteRows))
    {
        for (const SyncRowIndex* index : {&local, &remote})
            for (const auto& entry : index->entries())
                nextFree = std::max(nextFree, leafIntKey(entry.first));
    }

    // Every base key with its base row, in the diff's order; false as soon
    // as `visit` reports a conflict.
    bool forEachBaseKey(const std::function<bool(const SyncRowKey&, const Json&)>& visit) const
    {
        // The diff names unchanged rows by key only, so the local row stands in for the base row.
        for (const SyncRowKey& key : diff.unchangedKeys())
            if (const Json* row = local.find(key))
                if (!visit(key, *row))
                    return false;
        for (const auto& [key, row] : diff.modifiedBaseRows())
            if (!visit(key, row))
                return false;
        for (const auto& [key, row] : diff.deletedBaseRows())
            if (!visit(key, row))
                return false;
        return true;
    }

    // A base row kept on one side only: true (stays out) when that side
    // left it as it was, false (conflict) when it changed it.
    static bool survivorUnchanged(const Json& base, const Json* localRow, const Json* remoteRow)
    {
        // Needs at least one of the two rows; both callers return earlier when neither side has
        // the key.
        const Json* survivor = localRow ? localRow : remoteRow;
        return canonicalRowEqual(*survivor, base);
    }

    // A local addition placed under its own key, or under a fresh id when
    // that key is taken.
    void placeLocalAddition(const SyncRowKey& key, const Json& row)
    {
        if (!result.contains(key)) {
            result.put(key, row);
            return;
        }
        Json copy = row;
        // If both devices added id 8 and the highest id is 9, the remote row keeps 8 and the local
        // one becomes 10, in its key and its id column alike.
        const qint64 fresh = ++nextFree;
        copy["id"] = fresh;
        result.put(SyncRowKey(fresh), std::move(copy));
    }
};

} // namespace

QString autoMapMatchingKey(const Json& row) { return mcol::textOrEmpty(row, "key").trimmed().toUpper(); }

std::optional<MergedTableRows> mergeRemarkRows(const BaseLocalTableDiff& diff, const Json* localRows,
                                               const Json* remoteRows)
{
    LeafMergeFrame frame(diff, kRemarkTable, localRows, remoteRows);

    QHash<QString, SyncRowKey> filed;
    for (const auto& [key, row] : frame.remote.entries()) {
        if (diff.containsBaseKey(key))
            continue;
        frame.result.put(key, *row);
        // When two remote additions share an identity both stay in the result, and the later one
        // collects the local count.
        filed.insert(leafRemarkIdentity(*row), key);
    }

    const bool ok = frame.forEachBaseKey([&](const SyncRowKey& key, const Json& base) {
        const Json* l = frame.local.find(key);
        const Json* r = frame.remote.find(key);
        if (!l && !r)
            return true;
        if (!l || !r)
            return LeafMergeFrame::survivorUnchanged(base, l, r);
        const QString idB = leafRemarkIdentity(base);
        const QString idL = leafRemarkIdentity(*l);
        const QString idR = leafRemarkIdentity(*r);
        // Both sides may have changed the identity as long as they arrived at the same one.
        if (idL != idB && idR != idB && idL != idR)
            return false;
        // The side that changed the identity supplies the whole row; only the counter is combined.
        Json merged = idL == idB ? *r : *l;
        // Adds the growth of both sides to the base: base 5, local 8 and remote 6 give 8 + 6 - 5 =
        // 9.
        const qint64 used = leafRemarkCounter(*l) + leafRemarkCounter(*r) - leafRemarkCounter(base);
        // Counters that were lowered can push the sum below zero: base 5 with 1 on both sides
        // gives -3, stored as 0.
        merged["used_times"] = std::max<qint64>(used, 0);
        frame.result.put(key, std::move(merged));
        return true;
    });
    if (!ok)
        return std::nullopt;

    for (const auto& [key, row] : frame.local.entries()) {
        if (diff.containsBaseKey(key))
            continue;
        auto match = filed.constFind(leafRemarkIdentity(*row));
        if (match != filed.constEnd()) {
            // Found for certain, because the first pass put each filed key into the result. New
            // rows have no base to subtract, so 3 and 2 give 5.
            Json* kept = frame.result.find(*match);
            (*kept)["used_times"] = leafRemarkCounter(*kept) + leafRemarkCounter(*row);
            continue;
        }
        frame.placeLocalAddition(key, *row);
    }
    return std::move(frame.result);
}

std::optional<MergedTableRows> mergeLeafIntPkRows(const BaseLocalTableDiff& diff, const Json* localRows,
                                                  const Json* remoteRows, const QString& table)
{
    LeafMergeFrame frame(diff, table, localRows, remoteRows);
    const bool isAutoMap = table == QLatin1String("auto_map");
    // Rows with an empty or draft key are not identified by it and are matched by content instead,
    // like those of the other tables.
    const auto takesPartInKeyMatching = [](const QString& matchingKey) {
        return !matchingKey.isEmpty() && matchingKey != QLatin1String("KEY_DRAFT");
    };

    struct KeptRemote {
        Json withoutId;
        // A remote addition absorbs one local row at most, so two equal local rows against one
        // remote row leave two rows.
        bool consumed = false;
    };
    std::vector<KeptRemote> keptRemote;
    QHash<QString, const Json*> filedByKey;
    for (const auto& [key, row] : frame.remote.entries()) {
        if (diff.containsBaseKey(key))
            continue;
        frame.result.put(key, *row);
        keptRemote.push_back({leafWithoutId(*row)});
        if (isAutoMap) {
            const QString matchingKey = autoMapMatchingKey(*row);
            if (takesPartInKeyMatching(matchingKey))
                filedByKey.insert(matchingKey, row);
        }
    }

    const bool ok = frame.forEachBaseKey([&](const SyncRowKey& key, const Json& base) {
        const Json* l = frame.local.find(key);
        const Json* r = frame.remote.find(key);
        if (!l && !r)
            return true;
        if (!l || !r)
            return LeafMergeFrame::survivorUnchanged(base, l, r);
        const bool localChanged = !canonicalRowEqual(*l, base);
        const bool remoteChanged = !canonicalRowEqual(*r, base);
        // The same change made on both sides is no conflict.
        if (localChanged && remoteChanged && !canonicalRowEqual(*l, *r))
            return false;
        frame.result.put(key, localChanged ? *l : *r);
        return true;
    });
    if (!ok)
        return std::nullopt;

    for (const auto& [key, row] : frame.local.entries()) {
        if (diff.containsBaseKey(key))
            continue;
        const Json withoutId = leafWithoutId(*row);
        if (isAutoMap) {
            const QString matchingKey = autoMapMatchingKey(*row);
            if (takesPartInKeyMatching(matchingKey)) {
                if (const Json* filed = filedByKey.value(matchingKey, nullptr)) {
                    // Under one matching key the contents must agree apart from the id; there is
                    // no rule for choosing between them.
                    if (!canonicalRowEqual(leafWithoutId(*filed), withoutId))
                        return std::nullopt;
                    continue;
                }
            }
        }
        auto match = std::find_if(keptRemote.begin(), keptRemote.end(), [&](const KeptRemote& kept) {
            return !kept.consumed && canonicalRowEqual(kept.withoutId, withoutId);
        });
        if (match != keptRemote.end()) {
            match->consumed = true;
            continue;
        }
        frame.placeLocalAddition(key, *row);
    }
    return std::move(frame.result);
}

} // namespace zm::sync
