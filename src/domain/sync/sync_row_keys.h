// The identity of a row across three snapshots (its sync row key), the
// order of keys, canonical row and value equality, the lenient value
// readers, and the base snapshot reduced to what differs from the local
// data. Pure; rows are JSON objects as the export writes them.
#pragma once

#include "core/json_text.h"
#include "domain/sync/sync_key_table.h"

#include <QMap>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace zm::sync {

// syncRowKeyHash (sync_key_table.h) for the standard containers.
struct SyncRowKeyHash {
    size_t operator()(const SyncRowKey& key) const;
};

// The key of a row of `table`. Throws std::invalid_argument
// "Unknown sync table: " + table for a name outside the 22.
SyncRowKey extractSyncTableRowKey(const QString& table, const Json& row);
// extractSyncTableRowKey of one table, its rule looked up once for many
// rows. Throws like it for a name outside the 22.
struct SyncTableKeyRule;
class SyncRowKeyReader {
public:
    explicit SyncRowKeyReader(const QString& table);
    SyncRowKey operator()(const Json& row) const;

private:
    const SyncTableKeyRule* m_rule;
};
// The text form of a key cut at its first NUL; (whole text, "") without one.
std::pair<QString, QString> splitCompositeSyncKey(const SyncRowKey& key);
// The text form of a key (an integer in decimal).
QString syncRowKeyText(const SyncRowKey& key);

// Rows by key in first-seen order; of two rows with one key the later wins
// at the position of the first. Points into `rows`, which must outlive it.
class SyncRowIndex {
public:
    // The row of a key, or null; `hash` is syncRowKeyHash(key).
    const Json* find(const SyncRowKey& key) const { return find(key, syncRowKeyHash(key)); }
    const Json* find(const SyncRowKey& key, size_t hash) const
    {
        const Json* const* row = m_rows.find(key, hash);
        return row ? *row : nullptr;
    }
    const std::vector<std::pair<SyncRowKey, const Json*>>& entries() const { return m_rows.entries(); }
    // The hash of the key of entries()[position].
    size_t hashAt(size_t position) const { return m_rows.hashAt(position); }
    size_t size() const { return m_rows.size(); }

private:
    friend SyncRowIndex indexTableRows(const QString& table, const Json* rows);
    SyncKeyTable<const Json*> m_rows;
};
// The index of a table's rows; an absent (null pointer) or empty list gives
// an empty index.
SyncRowIndex indexTableRows(const QString& table, const Json* rows);

// Negative, zero or positive: integers for the 15 integer-key tables,
// asset_book by its two numbers, every other table by UTF-16 code units.
int compareRowKeys(const QString& table, const SyncRowKey& a, const SyncRowKey& b);
// compareRowKeys of one table, its rule looked up once for many keys.
class SyncRowKeyOrder {
public:
    explicit SyncRowKeyOrder(const QString& table);
    int operator()(const SyncRowKey& a, const SyncRowKey& b) const;

private:
    const SyncTableKeyRule* m_rule;
};

// Rows equal column by column, a missing column counting as null.
bool canonicalRowEqual(const Json& a, const Json& b);
// Equal values; for a column ending "_minor" two values of different kinds
// compare as amounts (unreadable ones are unequal).
bool canonicalColumnValueEqual(const QString& column, const Json& x, const Json& y);
// Lists pairwise in order, maps by key whatever the order, else plain JSON
// equality (an integer never equals a text or a boolean).
bool canonicalValueEqual(const Json& x, const Json& y);

// Lenient readers.
// An integer as it is (beyond 64 bits clamped), a finite number truncated
// (std::domain_error for a non-finite one), a text trimmed and parsed
// (decimal or 0x hex, optional sign), else the fallback.
qint64 asInt(const Json& value, qint64 fallback = 0);
// A boolean; an integer other than 0; "true"/"1" and "false"/"0" after
// trimming and lower-casing; else the fallback.
bool asBool(const Json& value, bool fallback = false);
// 0 for null, else decodeMinorJson under the field name "minor" (its
// corruptData failure).
qint64 asMinor(const Json& value);
std::optional<qint64> asNullableMinor(const Json& value);
// None for null; else the text form (an integer in decimal, a boolean as
// "true"/"false", a text as it is, anything else as its compact JSON).
std::optional<QString> asNullableString(const Json& value);

// One table's base rows against the local rows.
class BaseLocalTableDiff {
public:
    using Visitor = std::function<void(const SyncRowKey&, const Json&)>;
    // The same with the key's syncRowKeyHash.
    using HashedVisitor = std::function<void(const SyncRowKey&, size_t, const Json&)>;

    // Every base row once: the unchanged keys (with the local row; keys
    // missing from `localIndex` skipped), then the modified, then the deleted
    // base rows.
    void forEachBaseRow(const SyncRowIndex& localIndex, const Visitor& visitor) const;
    void forEachBaseRow(const SyncRowIndex& localIndex, const HashedVisitor& visitor) const;
    // The base row of a key (the local row for an unchanged key), or none.
    const Json* lookupBaseRow(const SyncRowKey& key, const SyncRowIndex& localIndex) const
    {
        return lookupBaseRow(key, syncRowKeyHash(key), localIndex);
    }
    const Json* lookupBaseRow(const SyncRowKey& key, size_t hash, const SyncRowIndex& localIndex) const;
    // Whether the base snapshot has a row with this key.
    bool containsBaseKey(const SyncRowKey& key) const { return containsBaseKey(key, syncRowKeyHash(key)); }
    bool containsBaseKey(const SyncRowKey& key, size_t hash) const { return m_places.position(key, hash) != npos; }

    const std::vector<SyncRowKey>& unchangedKeys() const { return m_unchangedOrder; }
    const std::vector<std::pair<SyncRowKey, Json>>& modifiedBaseRows() const { return m_modified; }
    const std::vector<std::pair<SyncRowKey, Json>>& deletedBaseRows() const { return m_deleted; }

private:
    friend class BaseLocalDiffBuilder;
    static constexpr size_t npos = SyncKeyTable<int>::npos;
    // Where a base key's rows are: a key with several base rows (a
    // malformed snapshot) can be unchanged and modified at once.
    struct Place {
        bool unchanged = false;
        size_t modified = npos; // in m_modified
        size_t deleted = npos; // in m_deleted
    };
    std::vector<SyncRowKey> m_unchangedOrder;
    std::vector<std::pair<SyncRowKey, Json>> m_modified;
    std::vector<std::pair<SyncRowKey, Json>> m_deleted;
    SyncKeyTable<Place> m_places;
};

struct BaseLocalDiffRepresentation {
    // The 22 tables in sync order.
    std::vector<std::pair<QString, BaseLocalTableDiff>> tableDiffs;
    QMap<QString, QString> baseAttachments;
    QMap<QString, QString> localAttachments;

    // The diff of a table, or none for a name outside the 22.
    const BaseLocalTableDiff* table(const QString& name) const;
};

// The representation of the base snapshot against the local one; the base
// tables are not referenced by the result.
BaseLocalDiffRepresentation buildBaseLocalDiffRepresentation(const QMap<QString, QString>& baseAttachments,
                                                             const Json& baseTables,
                                                             const QMap<QString, QString>& localAttachments,
                                                             const Json& localTables);

} // namespace zm::sync
