/*
 * Turns a table's compile-time declaration into runtime facts and SQL text, and converts single
 * values between C++ fields and SQLite. A row type's tableInfo() builds one TableInfo on first
 * use; descriptors, columns and the header's generic templates then read names, key positions and
 * prepared SQL from it. Writes pass through toSql, while reads take one of two paths: decodeField
 * for values already fetched, readField for cells of the current statement row. Overloads are
 * picked by field type, so a conversion changed on one read path has to change on the other too.
 */
#include "data/db/table.h"

#include "core/canonical_json.h"
#include "core/decimal.h"
#include "data/db/table_forms.h"

#include <sqlite3.h>

#include <limits>

namespace zm::db {

namespace {

// Doubles embedded quotes so the name stays one identifier: a"b becomes "a""b".
QString quoted(const QString& name)
{
    QString out = name;
    out.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

// Money and boolean share INTEGER with plain integers, which is why money has to fit in 64 bits
// and booleans get a CHECK constraint.
QString sqlType(StorageType t) { return t == StorageType::text ? QStringLiteral("TEXT") : QStringLiteral("INTEGER"); }

// Renders a default as an SQL literal; text has its single quotes doubled, so it's becomes
// 'it''s'. Kind none yields an empty string, and buildSchemaText skips the DEFAULT clause for it.
QString defaultText(const DefaultSpec& d)
{
    switch (d.kind) {
    case DefaultSpec::Kind::integer: return QString::number(d.integer);
    case DefaultSpec::Kind::boolean: return d.boolean ? QStringLiteral("1") : QStringLiteral("0");
    case DefaultSpec::Kind::text: {
        QString text = QString::fromUtf8(d.text);
        text.replace(QLatin1Char('\''), QLatin1String("''"));
        return QLatin1Char('\'') + text + QLatin1Char('\'');
    }
    case DefaultSpec::Kind::none: break;
    }
    return {};
}

// Compares in lower case because SQLite table names are case-insensitive.
bool isInternalName(const QString& name)
{
    const QString lower = name.toLower();
    return lower == QLatin1String("zm_preference") || lower == QLatin1String("zm_write_command")
        || lower == QLatin1String("sqlite_sequence");
}

} // namespace

// With the two text columns key (PrimaryKey) and value, table zm_preference gives CREATE TABLE IF
// NOT EXISTS "zm_preference" ("key" TEXT NOT NULL, "value" TEXT NOT NULL, PRIMARY KEY ("key")).
QString buildSchemaText(const TableSpec& spec)
{
    QString out =
        QStringLiteral("CREATE TABLE IF NOT EXISTS ") + quoted(QString::fromUtf8(spec.sqlName)) + QStringLiteral(" (");
    bool anyAutoIncrement = false;
    QStringList keys;
    for (int i = 0; i < spec.columnCount; ++i) {
        const ColumnSpec& c = spec.columns[i];
        const QString name = quoted(QString::fromUtf8(c.sqlName));
        if (i > 0)
            out += QLatin1String(", ");
        out += name + QLatin1Char(' ') + sqlType(c.type);
        out += c.nullable ? QLatin1String(" NULL") : QLatin1String(" NOT NULL");
        if (c.defaultValue.kind != DefaultSpec::Kind::none)
            out += QLatin1String(" DEFAULT ") + defaultText(c.defaultValue);
        // SQLite accepts AUTOINCREMENT only directly after PRIMARY KEY on the column itself, and a
        // table may have just one primary key, so the flag suppresses the table-level clause
        // below.
        if (c.key == KeyRole::autoIncrement) {
            out += QLatin1String(" PRIMARY KEY AUTOINCREMENT");
            anyAutoIncrement = true;
        } else if (c.type == StorageType::boolean) {
            // An INTEGER column would otherwise store 2 or -1 as well. NULL still passes a CHECK,
            // so nullable booleans keep working.
            out += QLatin1String(" CHECK (") + name + QLatin1String(" IN (0, 1))");
        }
        if (c.key == KeyRole::primaryKey)
            keys << name;
    }
    if (!anyAutoIncrement && !keys.isEmpty())
        out += QLatin1String(", PRIMARY KEY (") + keys.join(QLatin1String(", ")) + QLatin1Char(')');
    return out + QLatin1Char(')');
}

// Keeps the address of the spec, which must outlive this object. Members initialize in declaration
// order, so m_sqlName must stay declared before m_quotedName and m_internal, which are computed
// from it.
TableInfo::TableInfo(const TableSpec& spec)
    : m_spec(&spec), m_sqlName(QString::fromUtf8(spec.sqlName)), m_quotedName(quoted(m_sqlName)),
      m_rowTypeName(QString::fromUtf8(spec.rowTypeName)), m_companionName(QString::fromUtf8(spec.companionName)),
      m_hasRowid(spec.hasRowid()), m_internal(isInternalName(m_sqlName)), m_schemaText(buildSchemaText(spec))
{
    // Keys are counted in a separate pass because the single-key test below needs the total before
    // it looks at the first column.
    int keyCount = 0;
    for (int i = 0; i < spec.columnCount; ++i)
        keyCount += spec.columns[i].key != KeyRole::plain ? 1 : 0;
    for (int i = 0; i < spec.columnCount; ++i) {
        const ColumnSpec& c = spec.columns[i];
        // A lone integer key is an alias of SQLite's row id, which SQLite assigns when the insert
        // omits it. With two integer keys neither is an alias, so both stay required unless
        // nullable or defaulted.
        const bool singleIntegerKey = keyCount == 1 && c.key != KeyRole::plain && c.type == StorageType::integer;
        const bool required = !c.nullable && c.defaultValue.kind == DefaultSpec::Kind::none
            && c.key != KeyRole::autoIncrement && !singleIntegerKey;
        const QString sql = QString::fromUtf8(c.sqlName);
        m_columns.push_back(ColumnInfo{&c, QString::fromUtf8(c.field), sql, quoted(sql), required});
        m_sqlNames.push_back(sql);
        if (c.key != KeyRole::plain)
            m_keyColumns.push_back(i);
    }
    QStringList quotedNames;
    for (const ColumnInfo& c : m_columns)
        quotedNames << c.quotedName;
    // readRow reads result position i into field i, so this list must keep declaration order.
    m_selectAllText =
        QStringLiteral("SELECT ") + quotedNames.join(QLatin1String(", ")) + QStringLiteral(" FROM ") + m_quotedName;
}

// The tail is appended verbatim after one space; an empty tail returns the prepared text
// unchanged.
QString selectAllSql(const TableInfo& t, const QString& tailSql)
{
    return tailSql.isEmpty() ? t.selectAllText() : t.selectAllText() + QLatin1Char(' ') + tailSql;
}

// Uses the descriptor's alias if it has one: column value under alias excluded gives
// "excluded"."value".
QString Column::qualified() const
{
    return quoted(m_tableName) + QLatin1Char('.') + m_info->columns()[static_cast<size_t>(m_index)].quotedName;
}

QStringList TableDescriptor::primaryKeyNames() const
{
    QStringList out;
    for (int i : m_info->keyColumns())
        out << m_info->columns()[static_cast<size_t>(i)].sqlName;
    return out;
}

namespace detail {

// Compares as big integers, before any narrowing. Both ends are included: 9223372036854775807
// fits, 9223372036854775808 does not.
bool fitsInt64(const BigInt& v)
{
    return v >= std::numeric_limits<qint64>::min() && v <= std::numeric_limits<qint64>::max();
}

// Throws instead of storing a changed amount. validateCompanion detects the same condition earlier
// and can name the field.
SqlValue toSql(const BigInt& v)
{
    if (!fitsInt64(v))
        throw InvalidDataError(QStringLiteral("money value outside the 64-bit range"));
    return SqlValue(v.convert_to<qint64>());
}

QString fieldText(qint64 v) { return QString::number(v); }
QString fieldText(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
QString fieldText(const QString& v) { return v; }
QString fieldText(const BigInt& v) { return bigIntText(v); }

nlohmann::ordered_json fieldJson(qint64 v) { return v; }
nlohmann::ordered_json fieldJson(bool v) { return v; }
nlohmann::ordered_json fieldJson(const QString& v) { return v.toStdString(); }
// Writes a JSON number within the 64-bit range and a string beyond it, so consumers must accept
// both forms.
nlohmann::ordered_json fieldJson(const BigInt& v)
{
    if (fitsInt64(v))
        return v.convert_to<qint64>();
    return bigIntStdText(v);
}

size_t fieldHash(qint64 v, size_t seed) { return ::qHash(v, seed); }
size_t fieldHash(bool v, size_t seed) { return ::qHash(v ? 1 : 0, seed); }
size_t fieldHash(const QString& v, size_t seed) { return ::qHash(v, seed); }
// The branch depends only on the value, so equal amounts hash equally, as qHash on rows requires.
size_t fieldHash(const BigInt& v, size_t seed)
{
    if (fitsInt64(v))
        return ::qHash(v.convert_to<qint64>(), seed);
    return ::qHash(bigIntText(v), seed);
}

void throwMissingColumn(const TableInfo& t, const QString& name)
{
    throw InvalidDataError(t.sqlName() + QLatin1String(": column ") + name
                           + QLatin1String(" holds NULL or is missing"));
}

namespace {
// A null pointer means the result has no such column; it is reported just like a stored NULL. The
// returned reference is to the caller's value.
const SqlValue& requireValue(const SqlValue* v, const TableInfo& t, int col)
{
    if (!v || isNull(*v))
        throwMissingColumn(t, t.columns()[static_cast<size_t>(col)].sqlName);
    return *v;
}

// Doubles truncate toward zero (2.9 gives 2, -2.9 gives -2). Text that is not entirely a whole
// number gives 0, as does a blob.
qint64 asInt(const SqlValue& v)
{
    if (const auto* i = std::get_if<qint64>(&v))
        return *i;
    if (const auto* d = std::get_if<double>(&v))
        return static_cast<qint64>(*d);
    if (const auto* s = std::get_if<QString>(&v))
        return s->toLongLong();
    return 0;
}
} // namespace

void decodeField(const SqlValue* v, qint64& out, const TableInfo& t, int col) { out = asInt(requireValue(v, t, col)); }

void decodeField(const SqlValue* v, bool& out, const TableInfo& t, int col)
{
    out = asInt(requireValue(v, t, col)) != 0;
}

void decodeField(const SqlValue* v, QString& out, const TableInfo& t, int col)
{
    const SqlValue& value = requireValue(v, t, col);
    if (const auto* s = std::get_if<QString>(&value))
        out = *s;
    else if (const auto* b = std::get_if<QByteArray>(&value))
        out = QString::fromUtf8(*b);
    else
        out = sqlValueText(value);
}

void decodeField(const SqlValue* v, BigInt& out, const TableInfo& t, int col)
{
    const SqlValue& value = requireValue(v, t, col);
    // Text is parsed at full precision; going through asInt would turn a number beyond 64 bits
    // into 0.
    if (const auto* s = std::get_if<QString>(&value))
        out = BigInt(s->toStdString());
    else
        out = BigInt(asInt(value));
}

// The reads straight from a statement convert exactly like the decoders
// above convert the value select() would have made of the same column. They
// call SQLite directly: one type check and one read per column.
namespace {
// Must run before the cell's value is read: after SQLite converts a cell, sqlite3_column_type is
// no longer defined for it. Callers therefore reuse the returned type.
int requireCell(sqlite3_stmt* st, int pos, const TableInfo& t, int col)
{
    const int type = sqlite3_column_type(st, pos);
    if (type == SQLITE_NULL)
        throwMissingColumn(t, t.columns()[static_cast<size_t>(col)].sqlName);
    return type;
}

QString cellText(sqlite3_stmt* st, int pos)
{
    // The text call comes first so that the byte count refers to the UTF-8 form it produced. The
    // buffer belongs to SQLite and lasts only until the next conversion, step or finalize.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(st, pos));
    return jsontext::fromGeneralizedUtf8(bytes, bytes ? sqlite3_column_bytes(st, pos) : 0);
}

// Counterpart of asInt for a live cell, with blobs falling to 0; type must be the one requireCell
// returned.
qint64 cellInt(sqlite3_stmt* st, int pos, int type)
{
    switch (type) {
    case SQLITE_INTEGER: return sqlite3_column_int64(st, pos);
    case SQLITE_FLOAT: return static_cast<qint64>(sqlite3_column_double(st, pos));
    case SQLITE_TEXT: return cellText(st, pos).toLongLong();
    default: return 0;
    }
}
} // namespace

// Nullable fields go through the optional overload in the header, which handles NULL first, so a
// NULL arriving here belongs to a field that cannot hold it and throws.
void readField(const RowCursor& row, int pos, qint64& out, const TableInfo& t, int col)
{
    sqlite3_stmt* st = row.statement();
    out = cellInt(st, pos, requireCell(st, pos, t, col));
}

void readField(const RowCursor& row, int pos, bool& out, const TableInfo& t, int col)
{
    sqlite3_stmt* st = row.statement();
    out = cellInt(st, pos, requireCell(st, pos, t, col)) != 0;
}

void readField(const RowCursor& row, int pos, QString& out, const TableInfo& t, int col)
{
    sqlite3_stmt* st = row.statement();
    const int type = requireCell(st, pos, t, col);
    // Blob bytes are read as text, while numbers go through the same sqlValueText formatting as in
    // decodeField.
    if (type == SQLITE_TEXT || type == SQLITE_BLOB)
        out = cellText(st, pos);
    else
        out = sqlValueText(row.value(pos));
}

void readField(const RowCursor& row, int pos, BigInt& out, const TableInfo& t, int col)
{
    sqlite3_stmt* st = row.statement();
    const int type = requireCell(st, pos, t, col);
    // A stored text such as 12345678901234567890 exceeds 64 bits, so it bypasses cellInt and keeps
    // all its digits.
    if (type == SQLITE_TEXT)
        out = BigInt(cellText(st, pos).toStdString());
    else
        out = BigInt(cellInt(st, pos, type));
}

} // namespace detail

} // namespace zm::db
