/*
 * Derives a key for each row of a sync table, decides when two rows count as the same, and
 * condenses a base snapshot to its difference from the local one. A table name leads through
 * ruleOf to a key rule in one static map, which extraction, indexing and ordering share. Indexed
 * rows stay where they are, since the index holds only pointers into the JSON array. The diff
 * looks up each base row's key among the local rows, compares the pair with canonicalRowEqual, and
 * files the base row as unchanged, modified or deleted. Because unchanged rows are kept as keys
 * alone, reading the base back later needs an index of the same local rows.
 */
#include "domain/sync/sync_row_keys.h"

#include "domain/backup/snapshot_values.h"
#include "domain/sync/sync_digest.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string_view>

namespace zm::sync {

// How a row's key is formed. integerId gives a qint64 key, the other three a QString; tagRecord
// and assetBook join two columns with a NUL character.
enum class SyncKeyShape { integerId, textColumn, tagRecord, assetBook };

// `column` is null for tagRecord and assetBook, whose two column names are written in keyByRule,
// so check the shape before using it.
struct SyncTableKeyRule {
    SyncKeyShape shape;
    const char* column;
};

namespace {

using KeyShape = SyncKeyShape;
using TableKeyRule = SyncTableKeyRule;

const QHash<QString, TableKeyRule>& keyRules()
{
    static const QHash<QString, TableKeyRule> rules{
        {QStringLiteral("account_book"), {KeyShape::integerId, "id"}},
        {QStringLiteral("record"), {KeyShape::textColumn, "record_id"}},
        {QStringLiteral("asset"), {KeyShape::integerId, "id"}},
        {QStringLiteral("record_category"), {KeyShape::integerId, "id"}},
        {QStringLiteral("budget"), {KeyShape::integerId, "id"}},
        {QStringLiteral("tag"), {KeyShape::textColumn, "tag_id"}},
        {QStringLiteral("tag_record"), {KeyShape::tagRecord, nullptr}},
        {QStringLiteral("installment"), {KeyShape::integerId, "id"}},
        {QStringLiteral("record_period"), {KeyShape::integerId, "id"}},
        {QStringLiteral("reminder_event"), {KeyShape::integerId, "id"}},
        {QStringLiteral("record_template"), {KeyShape::integerId, "id"}},
        {QStringLiteral("bank_card"), {KeyShape::integerId, "id"}},
        {QStringLiteral("wish"), {KeyShape::textColumn, "id"}},
        {QStringLiteral("remark"), {KeyShape::integerId, "id"}},
        {QStringLiteral("money_save_plan"), {KeyShape::integerId, "id"}},
        {QStringLiteral("money_save_plan_record"), {KeyShape::integerId, "id"}},
        {QStringLiteral("asset_book"), {KeyShape::assetBook, nullptr}},
        {QStringLiteral("stat_story"), {KeyShape::textColumn, "id"}},
        {QStringLiteral("auto_map"), {KeyShape::integerId, "id"}},
        {QStringLiteral("import_platform"), {KeyShape::integerId, "id"}},
        {QStringLiteral("note"), {KeyShape::integerId, "id"}},
        {QStringLiteral("currency"), {KeyShape::textColumn, "code"}},
    };
    return rules;
}

// Throws std::invalid_argument for a table without a rule, so constructing a SyncRowKeyReader or
// SyncRowKeyOrder can throw too. Both keep the address of the result, which stays valid because
// the static map is never changed after it is built.
const TableKeyRule& ruleOf(const QString& table)
{
    const auto& rules = keyRules();
    auto it = rules.constFind(table);
    if (it == rules.constEnd())
        throw std::invalid_argument("Unknown sync table: " + table.toStdString());
    return *it;
}

// A missing column and a row that is no object both read as null. The static null lets the result
// be a reference in those cases as well.
const Json& columnOf(const Json& row, const char* column)
{
    static const Json null;
    if (!row.is_object())
        return null;
    auto it = row.find(column);
    return it == row.end() ? null : *it;
}

QString textForm(const Json& value) { return asNullableString(value).value_or(QString()); }

const QChar kNul(u'\0');

} // namespace

size_t SyncRowKeyHash::operator()(const SyncRowKey& key) const { return syncRowKeyHash(key); }

namespace {

// Values are read leniently, so differently typed ids can meet in one key: in a text column the
// number 5 and the string "5" both give "5". Rows whose integer id is missing all get asInt's
// fallback and therefore share one key.
SyncRowKey keyByRule(const TableKeyRule& rule, const Json& row)
{
    switch (rule.shape) {
    case KeyShape::integerId: return asInt(columnOf(row, rule.column));
    case KeyShape::textColumn: return textForm(columnOf(row, rule.column));
    // The NUL keeps the two parts apart: without it "a" + "bc" and "ab" + "c" would be the same
    // key.
    case KeyShape::tagRecord: return textForm(columnOf(row, "tag_id")) + kNul + textForm(columnOf(row, "record_id"));
    case KeyShape::assetBook:
        return QString::number(asInt(columnOf(row, "asset_id"))) + kNul
            + QString::number(asInt(columnOf(row, "book_id")));
    }
    // Each of the four shapes has returned by now; this only gives the function a value on every
    // path.
    return qint64(0);
}

} // namespace

SyncRowKey extractSyncTableRowKey(const QString& table, const Json& row) { return keyByRule(ruleOf(table), row); }

SyncRowKeyReader::SyncRowKeyReader(const QString& table) : m_rule(&ruleOf(table)) {}

SyncRowKey SyncRowKeyReader::operator()(const Json& row) const { return keyByRule(*m_rule, row); }

QString syncRowKeyText(const SyncRowKey& key)
{
    if (const qint64* n = std::get_if<qint64>(&key))
        return QString::number(*n);
    return std::get<QString>(key);
}

// Cuts at the first NUL, so any later one stays in the second part. The asset_book key of asset 3
// and book 12 gives ("3", "12"); an integer key 7 gives ("7", "").
std::pair<QString, QString> splitCompositeSyncKey(const SyncRowKey& key)
{
    const QString text = syncRowKeyText(key);
    const qsizetype nul = text.indexOf(kNul);
    if (nul < 0)
        return {text, QString()};
    return {text.left(nul), text.mid(nul + 1)};
}

// The index points into `rows`, so that array must outlive it and must not be resized meanwhile.
// Null or non-array rows give an empty index, and the table name is then not checked.
SyncRowIndex indexTableRows(const QString& table, const Json* rows)
{
    SyncRowIndex index;
    if (rows == nullptr || !rows->is_array())
        return index;
    index.m_rows.reserve(rows->size());
    const SyncRowKeyReader readKey(table);
    for (const Json& row : *rows) {
        // When two rows share a key, the later one replaces the pointer, but the key keeps the
        // position of the first.
        auto [at, added] = index.m_rows.tryAppend(readKey(row), &row);
        if (!added)
            index.m_rows.entries()[at].second = &row;
    }
    return index;
}

// Looks the rule up on each call; for many comparisons in one table, construct a SyncRowKeyOrder
// once and reuse it.
int compareRowKeys(const QString& table, const SyncRowKey& a, const SyncRowKey& b)
{
    return SyncRowKeyOrder(table)(a, b);
}

SyncRowKeyOrder::SyncRowKeyOrder(const QString& table) : m_rule(&ruleOf(table)) {}

int SyncRowKeyOrder::operator()(const SyncRowKey& a, const SyncRowKey& b) const
{
    const TableKeyRule& rule = *m_rule;
    // Compares instead of subtracting, as a difference of two qint64 values can overflow.
    const auto cmp = [](qint64 x, qint64 y) { return x < y ? -1 : (x > y ? 1 : 0); };
    // A text key in an integer table is converted through asInt, so 5 and "5" can order as equal
    // although the variants are different keys.
    if (rule.shape == KeyShape::integerId) {
        const qint64 x =
            std::holds_alternative<qint64>(a) ? std::get<qint64>(a) : asInt(Json(syncRowKeyText(a).toStdString()));
        const qint64 y =
            std::holds_alternative<qint64>(b) ? std::get<qint64>(b) : asInt(Json(syncRowKeyText(b).toStdString()));
        return cmp(x, y);
    }
    // Both halves compare as numbers, so asset 9 comes before asset 10; as text "10" would come
    // first. A half that is no number counts as 0, which is what toLongLong returns on failure.
    if (rule.shape == KeyShape::assetBook) {
        const auto [a1, a2] = splitCompositeSyncKey(a);
        const auto [b1, b2] = splitCompositeSyncKey(b);
        const int first = cmp(a1.toLongLong(), b1.toLongLong());
        return first != 0 ? first : cmp(a2.toLongLong(), b2.toLongLong());
    }
    const QString* x = std::get_if<QString>(&a);
    const QString* y = std::get_if<QString>(&b);
    // Text is compared in place when both keys hold it; only a key of the other kind costs a
    // conversion.
    const int c = x && y ? QString::compare(*x, *y, Qt::CaseSensitive)
                         : QString::compare(syncRowKeyText(a), syncRowKeyText(b), Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// ---- equality -----------------------------------------------------------------

namespace {

// canonicalColumnValueEqual on the column's name as the row holds it: the
// name is only read for an "_minor" suffix, so it is not converted.
bool columnValueEqual(std::string_view column, const Json& x, const Json& y)
{
    if (&x == &y)
        return true;
    const bool xNumber = x.is_number_integer() || x.is_number_float();
    const bool yNumber = y.is_number_integer() || y.is_number_float();
    // Shortcut for equal numbers of one kind. Unequal ones fall through, because an integer and a
    // float may still match below.
    if (xNumber && yNumber && x.is_number_float() == y.is_number_float() && x == y)
        return true;
    // Null equals only null. This must come before the minor comparison, so that a missing amount
    // is not matched with 0.
    if (x.is_null() || y.is_null())
        return x.is_null() && y.is_null();
    const bool sameKind = x.type() == y.type() || (x.is_number_integer() && y.is_number_integer());
    // Amounts stored as different JSON types are compared by their decoded value. Two strings are
    // of the same kind and are not decoded, so they must match as text. A value that cannot be
    // decoded makes the pair unequal instead of letting the exception out.
    if (!sameKind && column.ends_with("_minor")) {
        try {
            return asNullableMinor(x) == asNullableMinor(y);
        } catch (const std::exception&) {
            return false;
        }
    }
    return canonicalValueEqual(x, y);
}

} // namespace

// A column that one row lacks counts as null: {id: 1, note: null} equals {id: 1}, because `note`
// is not found on the right and is compared with the static null.
bool canonicalRowEqual(const Json& a, const Json& b)
{
    if (&a == &b)
        return true;
    if (!a.is_object() || !b.is_object())
        return canonicalValueEqual(a, b);
    static const Json null;
    // Rows of one table usually list their columns in one order: a column is
    // first looked for at its own position, then by name.
    using Columns = Json::object_t::Container;
    const Columns& left = a.get_ref<const Json::object_t&>();
    const Columns& right = b.get_ref<const Json::object_t&>();
    // Stays true only if both rows have the same number of columns with the same name at each
    // position. The right row then has no column the loop did not see, and the second pass can be
    // skipped.
    bool aligned = left.size() == right.size();
    for (size_t i = 0; i < left.size(); ++i) {
        const auto& [name, value] = left[i];
        const Json* other = &null;
        if (i < right.size() && right[i].first == name) {
            other = &right[i].second;
        } else {
            aligned = false;
            const auto it = std::find_if(right.begin(), right.end(), [&](const auto& c) { return c.first == name; });
            if (it != right.end())
                other = &it->second;
        }
        if (!columnValueEqual(name, value, *other))
            return false;
    }
    if (aligned)
        return true;
    // Columns found only in the right row still have to be null; those the left row also has were
    // compared above.
    for (const auto& [name, value] : right) {
        if (std::any_of(left.begin(), left.end(), [&](const auto& c) { return c.first == name; }))
            continue;
        if (!columnValueEqual(name, null, value))
            return false;
    }
    return true;
}

bool canonicalColumnValueEqual(const QString& column, const Json& x, const Json& y)
{
    return columnValueEqual(column.toStdString(), x, y);
}

// Objects keep their insertion order in this JSON type, so they are matched by key here, where a
// plain == would depend on that order. Unlike in canonicalRowEqual, an absent key is not null at
// this level: {a: null} and {} differ in size and are unequal.
bool canonicalValueEqual(const Json& x, const Json& y)
{
    if (&x == &y)
        return true;
    if (x.is_array() && y.is_array()) {
        if (x.size() != y.size())
            return false;
        for (size_t i = 0; i < x.size(); ++i) {
            if (!canonicalValueEqual(x[i], y[i]))
                return false;
        }
        return true;
    }
    if (x.is_object() && y.is_object()) {
        if (x.size() != y.size())
            return false;
        for (auto it = x.begin(); it != x.end(); ++it) {
            auto other = y.find(it.key());
            if (other == y.end() || !canonicalValueEqual(it.value(), *other))
                return false;
        }
        return true;
    }
    return x == y;
}

// ---- lenient readers --------------------------------------------------------------

qint64 asInt(const Json& value, qint64 fallback)
{
    // Tested first because is_number_integer is also true for unsigned values, and a value above
    // the qint64 maximum would wrap instead of being capped.
    if (value.is_number_unsigned()) {
        const quint64 u = value.get<quint64>();
        return u > static_cast<quint64>(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                            : static_cast<qint64>(u);
    }
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (!std::isfinite(d))
            throw std::domain_error("non-finite number");
        // The bound is 2^63 as a double. Casting a double outside the qint64 range is undefined,
        // so such values are capped first; the rest lose their fraction towards zero, 2.9 giving 2
        // and -2.9 giving -2.
        if (d >= 9.2233720368547758e18)
            return std::numeric_limits<qint64>::max();
        if (d <= -9.2233720368547758e18)
            return std::numeric_limits<qint64>::min();
        return static_cast<qint64>(std::trunc(d));
    }
    if (value.is_string())
        return backup::parseLenientInteger(jsontext::stringOf(value)).value_or(fallback);
    return fallback;
}

// Floats, null and any other text, such as "yes", give the fallback; only integers are tested
// against zero.
bool asBool(const Json& value, bool fallback)
{
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number_integer())
        return value.is_number_unsigned() ? value.get<quint64>() != 0 : value.get<qint64>() != 0;
    if (value.is_string()) {
        const QString text = jsontext::stringOf(value).trimmed().toLower();
        if (text == QLatin1String("true") || text == QLatin1String("1"))
            return true;
        if (text == QLatin1String("false") || text == QLatin1String("0"))
            return false;
    }
    return fallback;
}

qint64 asMinor(const Json& value)
{
    if (value.is_null())
        return 0;
    return backup::decodeMinorJson(value, QStringLiteral("minor"));
}

// Keeps null apart from 0, which asMinor merges. Failures of the decoder pass through to the
// caller.
std::optional<qint64> asNullableMinor(const Json& value)
{
    if (value.is_null())
        return std::nullopt;
    return asMinor(value);
}

// Only null gives none. Floats, arrays and objects come back as their JSON text, so a text key can
// be formed from any value.
std::optional<QString> asNullableString(const Json& value)
{
    if (value.is_null())
        return std::nullopt;
    if (value.is_string())
        return jsontext::stringOf(value);
    if (value.is_boolean())
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.is_number_unsigned())
        return QString::number(value.get<quint64>());
    if (value.is_number_integer())
        return QString::number(value.get<qint64>());
    return jsontext::dump(value);
}

// ---- the base-local diff ------------------------------------------------------------

void BaseLocalTableDiff::forEachBaseRow(const SyncRowIndex& localIndex, const Visitor& visitor) const
{
    forEachBaseRow(localIndex,
                   HashedVisitor([&visitor](const SyncRowKey& key, size_t, const Json& row) { visitor(key, row); }));
}

// Visits unchanged, then modified, then deleted rows, not the base table's order. For an unchanged
// key the visitor gets the local row, which equals the base row by canonicalRowEqual but may
// differ in column order or null columns. An unchanged key that localIndex lacks is skipped
// silently.
void BaseLocalTableDiff::forEachBaseRow(const SyncRowIndex& localIndex, const HashedVisitor& visitor) const
{
    for (const SyncRowKey& key : m_unchangedOrder) {
        const size_t hash = syncRowKeyHash(key);
        if (const Json* row = localIndex.find(key, hash))
            visitor(key, hash, *row);
    }
    for (const auto& [key, row] : m_modified)
        visitor(key, syncRowKeyHash(key), row);
    for (const auto& [key, row] : m_deleted)
        visitor(key, syncRowKeyHash(key), row);
}

// Null means the base had no row with this key; rows that exist only locally are not recorded. The
// pointer leads either into the rows behind localIndex or into this diff, so both must outlive its
// use.
const Json* BaseLocalTableDiff::lookupBaseRow(const SyncRowKey& key, size_t hash, const SyncRowIndex& localIndex) const
{
    const Place* place = m_places.find(key, hash);
    if (!place)
        return nullptr;
    if (place->unchanged)
        return localIndex.find(key, hash);
    if (place->modified != npos)
        return &m_modified[place->modified].second;
    // A recorded key that is neither unchanged nor modified had no local row, so its `deleted`
    // index was set when the diff was built.
    return &m_deleted[place->deleted].second;
}

const BaseLocalTableDiff* BaseLocalDiffRepresentation::table(const QString& name) const
{
    for (const auto& [tableName, diff] : tableDiffs) {
        if (tableName == name)
            return &diff;
    }
    return nullptr;
}

// Fills a BaseLocalTableDiff in one pass over the base rows. Without a base array the diff stays
// empty, even if there are local rows.
class BaseLocalDiffBuilder {
public:
    static BaseLocalTableDiff build(const QString& table, const Json* baseRows, const Json* localRows)
    {
        BaseLocalTableDiff diff;
        const SyncRowIndex local = indexTableRows(table, localRows);
        if (baseRows == nullptr || !baseRows->is_array())
            return diff;
        diff.m_places.reserve(baseRows->size());
        diff.m_unchangedOrder.reserve(baseRows->size());
        const SyncRowKeyReader readKey(table);
        for (const Json& baseRow : *baseRows) {
            SyncRowKey key = readKey(baseRow);
            const size_t hash = syncRowKeyHash(key);
            const Json* localRow = local.find(key, hash);
            // Gets the key's existing place or adds a blank one. The reference points into the
            // table's entry vector, so it must be fetched anew for each row and not kept across
            // another tryAppend.
            Place& place = diff.m_places.entries()[diff.m_places.tryAppend(key, hash, Place{}).first].second;
            if (localRow != nullptr && canonicalRowEqual(baseRow, *localRow)) {
                // A repeated base key must enter the unchanged list once, or forEachBaseRow would
                // visit it twice.
                if (!place.unchanged) {
                    place.unchanged = true;
                    diff.m_unchangedOrder.push_back(std::move(key));
                }
            } else if (localRow != nullptr) {
                putRow(diff.m_modified, place.modified, std::move(key), baseRow);
            } else {
                putRow(diff.m_deleted, place.deleted, std::move(key), baseRow);
            }
        }
        return diff;
    }

private:
    using Place = BaseLocalTableDiff::Place;
    static constexpr size_t npos = BaseLocalTableDiff::npos;

    // Of two base rows with one key the later wins at the first's position.
    static void putRow(std::vector<std::pair<SyncRowKey, Json>>& rows, size_t& at, SyncRowKey key, const Json& row)
    {
        if (at == npos) {
            // `at` refers to the field inside the key's place, so setting it here is what lets
            // lookupBaseRow, and a later row with the same key, find this entry.
            at = rows.size();
            rows.emplace_back(std::move(key), row);
        } else {
            rows[at].second = row;
        }
    }
};

// Makes one diff for each name in syncTableNames, in that order; other tables in the input are
// ignored, and a table missing from either side is treated as having no rows. Attachments are not
// compared here, both maps are just copied.
BaseLocalDiffRepresentation buildBaseLocalDiffRepresentation(const QMap<QString, QString>& baseAttachments,
                                                             const Json& baseTables,
                                                             const QMap<QString, QString>& localAttachments,
                                                             const Json& localTables)
{
    const auto tableIn = [](const Json& tables, const QString& name) -> const Json* {
        if (!tables.is_object())
            return nullptr;
        auto it = tables.find(name.toStdString());
        return it == tables.end() ? nullptr : &*it;
    };
    BaseLocalDiffRepresentation out;
    out.tableDiffs.reserve(kSyncTableCount);
    for (const QString& name : syncTableNames())
        out.tableDiffs.emplace_back(
            name, BaseLocalDiffBuilder::build(name, tableIn(baseTables, name), tableIn(localTables, name)));
    out.baseAttachments = baseAttachments;
    out.localAttachments = localAttachments;
    return out;
}

} // namespace zm::sync
