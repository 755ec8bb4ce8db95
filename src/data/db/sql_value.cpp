/*
 * Converts SQLite results into Qt values along two paths. RowCursor reads the current row of a
 * running statement directly, while ResultRow holds values already copied out and finds them by
 * name through the ResultColumns its rows share. Those columns also cache resolved position lists
 * behind a mutex.
 */
#include "data/db/sql_value.h"

#include "core/canonical_json.h"

#include <sqlite3.h>

#include <stdexcept>

namespace zm::db {

QString sqlValueText(const SqlValue& v)
{
    // The case numbers follow the order of the alternatives in SqlValue; reordering the variant
    // without this switch would make std::get throw. Reals print with six significant digits, so
    // 1234567.0 gives 1.23457e+06.
    switch (v.index()) {
    case 0: return QStringLiteral("null");
    case 1: return QString::number(std::get<qint64>(v));
    case 2: return QString::number(std::get<double>(v));
    case 3: return std::get<QString>(v);
    default: return QStringLiteral("<%1 bytes>").arg(std::get<QByteArray>(v).size());
    }
}

int ResultColumns::indexOf(QStringView name, int hint) const
{
    const int n = static_cast<int>(names.size());
    // A hint outside the range is ignored. With duplicate names a matching hint wins, otherwise
    // the first match does: for id, name, id, hint 2 gives 2 and hint 0 gives 0.
    if (hint >= 0 && hint < n && names[static_cast<size_t>(hint)] == name)
        return hint;
    for (int i = 0; i < n; ++i) {
        if (names[static_cast<size_t>(i)] == name)
            return i;
    }
    return -1;
}

std::shared_ptr<const std::vector<int>> ResultColumns::positionsOf(const std::vector<QString>& wanted,
                                                                   const QString& prefix) const
{
    // The lock is held through the lookup and the insertion, so two threads cannot both add the
    // same entry.
    std::lock_guard lock(m_resolvedMutex);
    for (const Resolved& r : m_resolved) {
        // Lists are told apart by address, not by content, which is why the list must stay alive
        // and unchanged while this object is used.
        if (r.wanted == &wanted && r.prefix == prefix)
            return r.positions;
    }
    auto positions = std::make_shared<std::vector<int>>();
    positions->reserve(wanted.size());
    for (size_t i = 0; i < wanted.size(); ++i) {
        // The hint hits at once when the result has the wanted columns in the same order from
        // position 0; in a join, later tables fall back to the scan.
        const int hint = static_cast<int>(i);
        positions->push_back(prefix.isEmpty() ? indexOf(wanted[i], hint)
                                              : indexOf(QString(prefix + QLatin1Char('.') + wanted[i]), hint));
    }
    m_resolved.push_back(Resolved{&wanted, prefix, positions});
    return positions;
}

const SqlValue* ResultRow::find(QStringView name, int hint) const
{
    if (!m_columns)
        return nullptr;
    const int i = m_columns->indexOf(name, hint);
    // The pointer leads into this row's own values and is good only while the row lives unchanged.
    // The index is not checked, so a row needs a value for each column name.
    return i < 0 ? nullptr : &m_values[static_cast<size_t>(i)];
}

std::optional<qint64> ResultRow::intValue(QStringView name) const
{
    const SqlValue* v = find(name);
    if (!v)
        throw std::runtime_error("no column " + name.toString().toStdString());
    if (const auto* i = std::get_if<qint64>(v))
        return *i;
    // The cast drops the fraction: 2.9 gives 2 and -2.9 gives -2.
    if (const auto* d = std::get_if<double>(v))
        return static_cast<qint64>(*d);
    // Text that is no integer gives 0, whereas NULL and blobs end in nullopt.
    if (const auto* s = std::get_if<QString>(v))
        return s->toLongLong();
    return std::nullopt;
}

std::optional<QString> ResultRow::textValue(QStringView name) const
{
    const SqlValue* v = find(name);
    if (!v)
        throw std::runtime_error("no column " + name.toString().toStdString());
    // NULL has to be caught before sqlValueText, which would turn it into the word "null".
    if (isNull(*v))
        return std::nullopt;
    if (const auto* b = std::get_if<QByteArray>(v))
        return QString::fromUtf8(*b);
    return sqlValueText(*v);
}

int RowCursor::columnCount() const { return sqlite3_column_count(m_stmt); }

// Ask for the kind before reading the column in another type: SQLite leaves the reported type
// undefined after a conversion.
RowCursor::Kind RowCursor::kind(int i) const
{
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_INTEGER: return Kind::integer;
    case SQLITE_FLOAT: return Kind::real;
    case SQLITE_TEXT: return Kind::text;
    case SQLITE_BLOB: return Kind::blob;
    default: return Kind::null;
    }
}

qint64 RowCursor::integer(int i) const { return sqlite3_column_int64(m_stmt, i); }

double RowCursor::real(int i) const { return sqlite3_column_double(m_stmt, i); }

QByteArrayView RowCursor::utf8(int i) const
{
    // The text call must precede the byte count, since it may convert the value and the count then
    // refers to the converted form. A null pointer gives an empty view.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
    return QByteArrayView(bytes, bytes ? sqlite3_column_bytes(m_stmt, i) : 0);
}

// A lone surrogate is stored in its three-byte form (see the binding in
// connection.cpp) and read back as that code unit.
QString RowCursor::text(int i) const
{
    const QByteArrayView bytes = utf8(i);
    return jsontext::fromGeneralizedUtf8(bytes.data(), bytes.size());
}

SqlValue RowCursor::value(int i) const
{
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_INTEGER: return SqlValue(static_cast<qint64>(sqlite3_column_int64(m_stmt, i)));
    case SQLITE_FLOAT: return SqlValue(sqlite3_column_double(m_stmt, i));
    case SQLITE_TEXT: return SqlValue(text(i));
    case SQLITE_BLOB: {
        const auto* blob = static_cast<const char*>(sqlite3_column_blob(m_stmt, i));
        // The bytes are copied, so the value outlasts the cursor's next step.
        return SqlValue(QByteArray(blob, sqlite3_column_bytes(m_stmt, i)));
    }
    default: return SqlValue();
    }
}

QString RowCursor::name(int i) const { return QString::fromUtf8(sqlite3_column_name(m_stmt, i)); }

} // namespace zm::db
