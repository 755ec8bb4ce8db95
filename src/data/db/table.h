// The table layer: one declaration per table gives its descriptor, its
// immutable row type, its insert/update companion and its schema text.
//
// A table is declared once, as a column list macro handed to
// ZM_DECLARE_TABLE (see src/data/db/tables/preference_table.h):
//
//   #define ZM_PREFERENCES_COLUMNS(C)   (one C(...) per line, each line ending in a backslash)
//       C(key,   "key",   Text, NotNull, NoDefault, PrimaryKey)
//       C(value, "value", Text, NotNull, NoDefault, Plain)
//   ZM_DECLARE_TABLE(Preference, Preferences, "zm_preference", ZM_PREFERENCES_COLUMNS)
//
// Each column: field name (lowerCamelCase), SQL name, storage type
// (Integer, Money, Boolean, Text), NotNull or Nullable, NoDefault or
// Default(constant), and its key role (Plain, PrimaryKey for a table-level
// key column, in key order, or AutoIncrement). That generates
//   - `Preference`: the row type (fields in declaration order, ==, qHash,
//     toString(), toJson(), toCompanion()); toString, toJson and hash are
//     defined once, out of line, by ZM_DEFINE_TABLE(PreferencesTable)
//     in a source file (src/data/db/tables/table_forms.cpp for the schema);
//   - `PreferencesCompanion`: one zm::db::Value per column (absent, present
//     or, for nullable columns, present null), plus `rowid` when the table
//     keeps SQLite's row id beside a non-integer key;
//   - `PreferencesTable`: the descriptor (one Column member per column,
//     map(), validateIntegrity(), createAlias(), schemaText()).
#pragma once

#include "data/db/errors.h"
#include "data/db/sql_value.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <boost/multiprecision/number.hpp>
#include <nlohmann/json_fwd.hpp>

#include <concepts>
#include <iterator>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace zm::db {

// The four storage types of the schema.
enum class StorageType { integer, money, boolean, text };

enum class KeyRole { plain, primaryKey, autoIncrement };

struct DefaultSpec {
    enum class Kind { none, integer, boolean, text };
    Kind kind = Kind::none;
    qint64 integer = 0;
    bool boolean = false;
    const char* text = nullptr;
};

// Static description of one column, as declared.
struct ColumnSpec {
    const char* field;
    const char* sqlName;
    StorageType type;
    bool nullable;
    DefaultSpec defaultValue;
    KeyRole key;
};

// Static description of one table, as declared.
struct TableSpec {
    const char* rowTypeName;
    const char* companionName;
    const char* sqlName;
    const ColumnSpec* columns;
    int columnCount;

    // True when the key is not one integer column, so SQLite's implicit row
    // id stays a separate column that the companion can address as `rowid`.
    constexpr bool hasRowid() const
    {
        int keys = 0;
        bool integerKey = false;
        for (int i = 0; i < columnCount; ++i) {
            if (columns[i].key != KeyRole::plain) {
                ++keys;
                integerKey = columns[i].type == StorageType::integer;
            }
        }
        return !(keys == 1 && integerKey);
    }
};

// Tokens used inside table declarations.
namespace decl {
inline constexpr StorageType Integer = StorageType::integer;
inline constexpr StorageType Money = StorageType::money;
inline constexpr StorageType Boolean = StorageType::boolean;
inline constexpr StorageType Text = StorageType::text;
inline constexpr bool NotNull = false;
inline constexpr bool Nullable = true;
inline constexpr DefaultSpec NoDefault{};
constexpr DefaultSpec Default(int v) { return DefaultSpec{DefaultSpec::Kind::integer, v, false, nullptr}; }
constexpr DefaultSpec Default(long long v) { return DefaultSpec{DefaultSpec::Kind::integer, v, false, nullptr}; }
constexpr DefaultSpec Default(bool v) { return DefaultSpec{DefaultSpec::Kind::boolean, 0, v, nullptr}; }
constexpr DefaultSpec Default(const char* v) { return DefaultSpec{DefaultSpec::Kind::text, 0, false, v}; }
inline constexpr KeyRole Plain = KeyRole::plain;
inline constexpr KeyRole PrimaryKey = KeyRole::primaryKey;
inline constexpr KeyRole AutoIncrement = KeyRole::autoIncrement;
} // namespace decl

template <StorageType S>
struct StorageCpp;
template <>
struct StorageCpp<StorageType::integer> {
    using type = qint64;
};
template <>
struct StorageCpp<StorageType::money> {
    using type = BigInt;
};
template <>
struct StorageCpp<StorageType::boolean> {
    using type = bool;
};
template <>
struct StorageCpp<StorageType::text> {
    using type = QString;
};

// The field type of a column: the storage type's C++ type, optional when nullable.
template <StorageType S, bool Nullable>
using FieldType =
    std::conditional_t<Nullable, std::optional<typename StorageCpp<S>::type>, typename StorageCpp<S>::type>;

namespace detail {

template <typename U>
struct IsOptional : std::false_type {};
template <typename U>
struct IsOptional<std::optional<U>> : std::true_type {};

// An integer type whose every value an integer column holds as is: bool,
// floating point and unsigned 64-bit values are refused.
template <typename S>
concept ExactInteger = std::is_integral_v<S> && !std::is_same_v<S, bool> && requires(S s)
{
    qint64{s};
};

// A multiprecision integer or an expression over such integers.
template <typename S>
concept BigIntegerExpression = (boost::multiprecision::is_number<S>::value
                                || boost::multiprecision::is_number_expression<S>::value)
    && boost::multiprecision::number_category<S>::value == boost::multiprecision::number_kind_integer;

// Whether a companion value of column type T may be built from a U: integer
// and money columns take integers only (no floating point, no text, no bool,
// nothing that narrows), boolean columns only bool, text columns what
// QString takes; a nullable column also takes std::nullopt and optionals of
// what its value type takes.
template <typename T, typename U>
constexpr bool acceptsColumnValue()
{
    using S = std::remove_cvref_t<U>;
    if constexpr (std::is_same_v<S, T>) {
        return true;
    } else if constexpr (IsOptional<T>::value) {
        using Inner = typename T::value_type;
        if constexpr (std::is_same_v<S, std::nullopt_t>)
            return true;
        else if constexpr (IsOptional<S>::value)
            return acceptsColumnValue<Inner, typename S::value_type>();
        else
            return acceptsColumnValue<Inner, U>();
    } else if constexpr (std::is_same_v<T, qint64>) {
        return ExactInteger<S>;
    } else if constexpr (std::is_same_v<T, bool>) {
        return false; // only bool itself, handled above
    } else if constexpr (std::is_same_v<T, BigInt>) {
        return ExactInteger<S> || BigIntegerExpression<S>;
    } else {
        return std::is_constructible_v<T, U&&>;
    }
}

} // namespace detail

// A companion's value for one column: absent (the write leaves the column
// alone) or present. For a nullable column T is std::optional<U>, so a
// present value may hold nothing (writes NULL): `Value<std::optional<QString>>
// v = std::nullopt;` is present-null, `Value<...> v;` is absent. Integer and
// money columns refuse floating point, text, bool and narrowing integers at
// compile time; boolean columns take bool only.
template <typename T>
class Value {
public:
    Value() = default;
    template <typename U>
    requires(!std::is_same_v<std::remove_cvref_t<U>, Value> && detail::acceptsColumnValue<T, U>()
             && std::is_constructible_v<T, U&&>) Value(U&& v)
        : m_value(std::in_place, std::forward<U>(v))
    {}

    static Value absent() { return Value(); }
    bool isPresent() const { return m_value.has_value(); }
    bool isAbsent() const { return !m_value.has_value(); }
    // The present value; must only be called when present.
    const T& get() const { return *m_value; }

    bool operator==(const Value& other) const = default;

private:
    std::optional<T> m_value;
};

struct NoRowid {
    bool operator==(const NoRowid&) const = default;
};
template <bool Has>
using RowidField = std::conditional_t<Has, Value<qint64>, NoRowid>;

// Runtime facts of a column, derived once from its ColumnSpec.
struct ColumnInfo {
    const ColumnSpec* spec;
    QString field;
    QString sqlName;
    QString quotedName; // "name"
    bool requiredOnInsert;
};

// Runtime facts of a table, derived once from its TableSpec.
class TableInfo {
public:
    explicit TableInfo(const TableSpec& spec);

    const TableSpec& spec() const { return *m_spec; }
    const QString& sqlName() const { return m_sqlName; }
    const QString& quotedName() const { return m_quotedName; }
    const QString& rowTypeName() const { return m_rowTypeName; }
    const QString& companionName() const { return m_companionName; }
    const std::vector<ColumnInfo>& columns() const { return m_columns; }
    int columnCount() const { return static_cast<int>(m_columns.size()); }
    const std::vector<int>& keyColumns() const { return m_keyColumns; }
    bool hasRowid() const { return m_hasRowid; }
    // True for the internal tables whose writes are not business writes.
    bool isInternal() const { return m_internal; }
    // CREATE TABLE IF NOT EXISTS ... exactly as the creation step runs it.
    const QString& schemaText() const { return m_schemaText; }
    // The columns' SQL names in declaration order.
    const std::vector<QString>& sqlNames() const { return m_sqlNames; }
    // SELECT "c1", "c2", ... FROM "table": every column, in declaration order.
    const QString& selectAllText() const { return m_selectAllText; }

private:
    const TableSpec* m_spec;
    QString m_sqlName;
    QString m_quotedName;
    QString m_rowTypeName;
    QString m_companionName;
    std::vector<ColumnInfo> m_columns;
    std::vector<int> m_keyColumns;
    bool m_hasRowid;
    bool m_internal;
    QString m_schemaText;
    std::vector<QString> m_sqlNames;
    QString m_selectAllText;
};

// selectAllText() followed by `tailSql` (WHERE / ORDER BY / LIMIT over the table).
QString selectAllSql(const TableInfo& t, const QString& tailSql);

// Builds the schema text of a table (exposed for tests).
QString buildSchemaText(const TableSpec& spec);

// A column of a descriptor, addressed under the descriptor's table name or alias.
class Column {
public:
    Column(const TableInfo& info, int index, QString tableName)
        : m_info(&info), m_index(index), m_tableName(std::move(tableName))
    {}
    const QString& sqlName() const { return m_info->columns()[static_cast<size_t>(m_index)].sqlName; }
    const QString& tableName() const { return m_tableName; }
    const ColumnSpec& spec() const { return *m_info->columns()[static_cast<size_t>(m_index)].spec; }
    int index() const { return m_index; }
    bool nullable() const { return spec().nullable; }
    bool isAutoIncrement() const { return spec().key == KeyRole::autoIncrement; }
    // "table"."column", for use in hand-written SQL.
    QString qualified() const;

private:
    const TableInfo* m_info;
    int m_index;
    QString m_tableName;
};

// Common part of every generated descriptor.
class TableDescriptor {
public:
    TableDescriptor(const TableInfo& info, QString alias) : m_info(&info), m_alias(std::move(alias)) {}

    const TableInfo& tableInfo() const { return *m_info; }
    const QString& actualTableName() const { return m_info->sqlName(); }
    const QString& aliasedName() const { return m_alias.isEmpty() ? m_info->sqlName() : m_alias; }
    const QString& schemaText() const { return m_info->schemaText(); }
    // The key columns' SQL names in key order.
    QStringList primaryKeyNames() const;

protected:
    Column columnAt(int index) const { return Column(*m_info, index, aliasedName()); }

private:
    const TableInfo* m_info;
    QString m_alias;
};

// ---- conversions used by the generated code -------------------------------

namespace detail {

inline SqlValue toSql(qint64 v) { return SqlValue(v); }
inline SqlValue toSql(bool v) { return SqlValue(qint64(v ? 1 : 0)); }
inline SqlValue toSql(const QString& v) { return SqlValue(v); }
// Money: refused later by the integrity check when out of the 64-bit range.
SqlValue toSql(const BigInt& v);
template <typename U>
SqlValue toSql(const std::optional<U>& v)
{
    return v ? toSql(*v) : SqlValue();
}

bool fitsInt64(const BigInt& v);
inline bool sqlValueOk(const qint64&) { return true; }
inline bool sqlValueOk(const bool&) { return true; }
inline bool sqlValueOk(const QString&) { return true; }
inline bool sqlValueOk(const BigInt& v) { return fitsInt64(v); }
template <typename U>
bool sqlValueOk(const std::optional<U>& v)
{
    return !v || sqlValueOk(*v);
}

// Decodes one stored value into a field; `present` is false when the result
// has no such column. Throws InvalidDataError for NULL in a NOT NULL column.
void decodeField(const SqlValue* v, qint64& out, const TableInfo& t, int col);
void decodeField(const SqlValue* v, bool& out, const TableInfo& t, int col);
void decodeField(const SqlValue* v, QString& out, const TableInfo& t, int col);
void decodeField(const SqlValue* v, BigInt& out, const TableInfo& t, int col);
template <typename U>
void decodeField(const SqlValue* v, std::optional<U>& out, const TableInfo& t, int col)
{
    if (!v || isNull(*v)) {
        out.reset();
        return;
    }
    U inner{};
    decodeField(v, inner, t, col);
    out = std::move(inner);
}

// Reads column `pos` of the current row into a field of column `col` of
// table `t`, converting as decodeField does. Throws InvalidDataError for NULL
// in a NOT NULL column.
void readField(const RowCursor& row, int pos, qint64& out, const TableInfo& t, int col);
void readField(const RowCursor& row, int pos, bool& out, const TableInfo& t, int col);
void readField(const RowCursor& row, int pos, QString& out, const TableInfo& t, int col);
void readField(const RowCursor& row, int pos, BigInt& out, const TableInfo& t, int col);
template <typename U>
void readField(const RowCursor& row, int pos, std::optional<U>& out, const TableInfo& t, int col)
{
    if (row.isNull(pos)) {
        out.reset();
        return;
    }
    readField(row, pos, out.emplace(), t, col);
}

template <typename T>
Value<T> toValue(const T& field, bool nullsAbsent)
{
    if constexpr (IsOptional<T>::value) {
        if (!field && nullsAbsent)
            return Value<T>();
    }
    return Value<T>(field);
}

[[noreturn]] void throwMissingColumn(const TableInfo& t, const QString& name);

} // namespace detail

// ---- generic operations over generated types ----------------------------

// Width of the present-column mask: every table declaration asserts that its
// columns, plus the row id where it has one, fit.
inline constexpr size_t kMaxMaskColumns = 64;

// Bit mask of a companion's present values (bit i = column i; the rowid, when
// the table has one, is bit columnCount).
template <typename Companion>
quint64 presentMask(const Companion& c)
{
    quint64 mask = 0;
    c.forEachValue([&](int i, const auto& v) {
        if (v.isPresent())
            mask |= quint64(1) << i;
    });
    return mask;
}

// The present values, in column order (rowid last), as SQL values.
// GCC 12 at -O3 reports the optional behind an absent value as "may be used
// uninitialized" here, although only present values are read.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
template <typename Companion>
void appendPresentArgs(const Companion& c, SqlArgs& out)
{
    c.forEachValue([&](int, const auto& v) {
        if (v.isPresent())
            out.push_back(detail::toSql(v.get()));
    });
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// The integrity check run before every write of a companion: refuses a NULL
// for a NOT NULL column, a money value outside the 64-bit range and, when
// inserting, a missing required column. Throws InvalidDataError naming every
// offending field; returns normally when the companion may be written.
template <typename Companion>
void validateCompanion(const TableInfo& t, const Companion& c, bool isInserting)
{
    QStringList problems;
    c.forEachValue([&](int i, const auto& v) {
        if (i >= t.columnCount())
            return; // rowid
        const ColumnInfo& col = t.columns()[static_cast<size_t>(i)];
        if (v.isPresent()) {
            using T = std::remove_cvref_t<decltype(v.get())>;
            if constexpr (detail::IsOptional<T>::value) {
                if (!v.get() && !col.spec->nullable)
                    problems << col.field + QLatin1String(" must not be null");
            }
            if (!detail::sqlValueOk(v.get()))
                problems << col.field + QLatin1String(" is outside the 64-bit range");
        } else if (isInserting && col.requiredOnInsert) {
            problems << col.field + QLatin1String(" is required");
        }
    });
    if (!problems.isEmpty())
        throw InvalidDataError(t.sqlName() + QLatin1String(": ") + problems.join(QLatin1String("; ")));
}

// Builds a row from one result row; `tablePrefix` "r" reads "r.<column>".
// The columns are found by name once per result and prefix, not per row.
template <typename Row>
Row mapRow(const TableInfo& t, const ResultRow& source, const QString& tablePrefix)
{
    Row row;
    const ResultColumns* columns = source.columns();
    if (!columns) {
        row.forEachFieldMut([&](int i, auto& field) { detail::decodeField(nullptr, field, t, i); });
        return row;
    }
    const std::shared_ptr<const std::vector<int>> positions = columns->positionsOf(t.sqlNames(), tablePrefix);
    row.forEachFieldMut([&](int i, auto& field) {
        const int pos = (*positions)[static_cast<size_t>(i)];
        detail::decodeField(pos < 0 ? nullptr : &source.at(pos), field, t, i);
    });
    return row;
}

// Fills `out` from the current row of a statement whose columns are the
// table's columns in declaration order (as selectAllText() gives them).
// Throws InvalidDataError for NULL in a NOT NULL column.
template <typename Row>
void readRow(const RowCursor& source, Row& out)
{
    const TableInfo& t = Row::tableInfo();
    out.forEachFieldMut([&](int i, auto& field) { detail::readField(source, i, field, t, i); });
}

} // namespace zm::db

// ---- the declaration macros -----------------------------------------------

#define ZM_DB_FIELD_TYPE(type, null) ::zm::db::FieldType<::zm::db::decl::type, ::zm::db::decl::null>
#define ZM_DB_X_SPEC(field, sql, type, null, def, key) \
    ::zm::db::ColumnSpec{                              \
        #field, sql, ::zm::db::decl::type, ::zm::db::decl::null, ::zm::db::decl::def, ::zm::db::decl::key},
#define ZM_DB_X_ROW_FIELD(field, sql, type, null, def, key) ZM_DB_FIELD_TYPE(type, null) field{};
#define ZM_DB_X_VALUE_FIELD(field, sql, type, null, def, key) ::zm::db::Value<ZM_DB_FIELD_TYPE(type, null)> field{};
#define ZM_DB_X_VISIT(field, ...) visit(_index++, field);
#define ZM_DB_X_TO_VALUE(field, ...) _c.field = ::zm::db::detail::toValue(field, nullsAbsent);
#define ZM_DB_X_INDEX(field, ...) k_##field,
#define ZM_DB_X_COLUMN(field, ...) const ::zm::db::Column field{columnAt(k_##field)};

// Declares a table: row type `RowType`, companion `Plural##Companion`,
// descriptor `Plural##Table`, SQL name `sqlName`, columns from COLUMNS(C).
// Used in namespace zm::db; every declared table is defined once with
// ZM_DEFINE_TABLE, which also compiles its generic operations (presentMask,
// appendPresentArgs, validateCompanion, mapRow, readRow): a file that writes
// or reads the table calls them instead of compiling them again.
#define ZM_DECLARE_TABLE(RowType, Plural, sqlName, COLUMNS)                                                         \
    inline constexpr ::zm::db::ColumnSpec k##Plural##ColumnSpecs[] = {COLUMNS(ZM_DB_X_SPEC)};                       \
    inline constexpr ::zm::db::TableSpec k##Plural##TableSpec{#RowType, #Plural "Companion", sqlName,               \
                                                              k##Plural##ColumnSpecs,                               \
                                                              static_cast<int>(std::size(k##Plural##ColumnSpecs))}; \
    static_assert(std::size(k##Plural##ColumnSpecs) + (k##Plural##TableSpec.hasRowid() ? 1 : 0)                     \
                      <= ::zm::db::kMaxMaskColumns,                                                                 \
                  "a table has at most 64 columns, its row id included: the present-column "                        \
                  "mask is 64 bits wide");                                                                          \
    struct Plural##Companion;                                                                                       \
    struct RowType {                                                                                                \
        COLUMNS(ZM_DB_X_ROW_FIELD)                                                                                  \
        using Companion = Plural##Companion;                                                                        \
        static const ::zm::db::TableInfo& tableInfo()                                                               \
        {                                                                                                           \
            static const ::zm::db::TableInfo info(k##Plural##TableSpec);                                            \
            return info;                                                                                            \
        }                                                                                                           \
        template <typename F>                                                                                       \
        void forEachField(F&& visit) const                                                                          \
        {                                                                                                           \
            int _index = 0;                                                                                         \
            COLUMNS(ZM_DB_X_VISIT)                                                                                  \
        }                                                                                                           \
        template <typename F>                                                                                       \
        void forEachFieldMut(F&& visit)                                                                             \
        {                                                                                                           \
            int _index = 0;                                                                                         \
            COLUMNS(ZM_DB_X_VISIT)                                                                                  \
        }                                                                                                           \
        bool operator==(const RowType&) const = default;                                                            \
        /* Text form, JSON form and hash: defined by ZM_DEFINE_TABLE. */                                            \
        QString toString() const;                                                                                   \
        nlohmann::ordered_json toJson() const;                                                                      \
        size_t hash(size_t seed = 0) const;                                                                         \
        /* The row as a companion; nullable fields holding nothing are absent                   \
           unless `nullsAbsent` is false (then they write NULL). */                   \
        Plural##Companion toCompanion(bool nullsAbsent = true) const;                                               \
    };                                                                                                              \
    inline size_t qHash(const RowType& row, size_t seed = 0) { return row.hash(seed); }                             \
    struct Plural##Companion {                                                                                      \
        COLUMNS(ZM_DB_X_VALUE_FIELD)                                                                                \
        [[no_unique_address]] ::zm::db::RowidField<k##Plural##TableSpec.hasRowid()> rowid{};                        \
        using Row = RowType;                                                                                        \
        static const ::zm::db::TableInfo& tableInfo() { return RowType::tableInfo(); }                              \
        template <typename F>                                                                                       \
        void forEachValue(F&& visit) const                                                                          \
        {                                                                                                           \
            int _index = 0;                                                                                         \
            COLUMNS(ZM_DB_X_VISIT)                                                                                  \
            if constexpr (k##Plural##TableSpec.hasRowid())                                                          \
                visit(_index, rowid);                                                                               \
        }                                                                                                           \
        bool operator==(const Plural##Companion&) const = default;                                                  \
        QString toString() const;                                                                                   \
    };                                                                                                              \
    inline Plural##Companion RowType::toCompanion(bool nullsAbsent) const                                           \
    {                                                                                                               \
        Plural##Companion _c;                                                                                       \
        COLUMNS(ZM_DB_X_TO_VALUE)                                                                                   \
        return _c;                                                                                                  \
    }                                                                                                               \
    class Plural##Table : public ::zm::db::TableDescriptor {                                                        \
    public:                                                                                                         \
        using Row = RowType;                                                                                        \
        using Companion = Plural##Companion;                                                                        \
        /* The declaration, for compile-time checks over the columns. */                                            \
        static constexpr const ::zm::db::TableSpec& kSpec = k##Plural##TableSpec;                                   \
        enum ColumnIndex : int { COLUMNS(ZM_DB_X_INDEX) };                                                          \
        explicit Plural##Table(QString alias = QString())                                                           \
            : ::zm::db::TableDescriptor(RowType::tableInfo(), std::move(alias))                                     \
        {}                                                                                                          \
        COLUMNS(ZM_DB_X_COLUMN)                                                                                     \
        /* A copy whose columns are addressed under `alias` (e.g. "excluded"). */                                   \
        Plural##Table createAlias(const QString& alias) const { return Plural##Table(alias); }                      \
        /* The row in `source`; with a prefix "p" the columns are read as "p.<name>". */                            \
        RowType map(const ::zm::db::ResultRow& source, const QString& tablePrefix = QString()) const                \
        {                                                                                                           \
            return ::zm::db::mapRow<RowType>(tableInfo(), source, tablePrefix);                                     \
        }                                                                                                           \
        /* Throws InvalidDataError naming every refused or missing field. */                                        \
        void validateIntegrity(const Companion& c, bool isInserting) const                                          \
        {                                                                                                           \
            ::zm::db::validateCompanion(tableInfo(), c, isInserting);                                               \
        }                                                                                                           \
    };                                                                                                              \
    /* The generic operations over the table, compiled once, by ZM_DEFINE_TABLE. */                                 \
    extern template quint64 presentMask<Plural##Companion>(const Plural##Companion&);                               \
    extern template void appendPresentArgs<Plural##Companion>(const Plural##Companion&, SqlArgs&);                  \
    extern template void validateCompanion<Plural##Companion>(const TableInfo&, const Plural##Companion&, bool);    \
    extern template RowType mapRow<RowType>(const TableInfo&, const ResultRow&, const QString&);                    \
    extern template void readRow<RowType>(const RowCursor&, RowType&);
