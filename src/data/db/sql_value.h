#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <boost/multiprecision/cpp_int.hpp>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

struct sqlite3_stmt;

namespace zm::db {

// Arbitrary-precision integer that money columns read into. Stored values
// stay within the signed 64-bit range; the layer refuses anything wider.
using BigInt = boost::multiprecision::cpp_int;

// One SQL value as SQLite stores it: NULL, integer, real, text or blob.
using SqlValue = std::variant<std::monostate, qint64, double, QString, QByteArray>;

// Arguments of a statement, bound to ?1, ?2, ... in order.
using SqlArgs = std::vector<SqlValue>;

inline bool isNull(const SqlValue& v) { return std::holds_alternative<std::monostate>(v); }

// Readable form of a value, for messages and text forms ("null" for NULL).
QString sqlValueText(const SqlValue& v);

// Column names of a result, shared by all its rows.
struct ResultColumns {
    std::vector<QString> names;
    // Position of `name`, searching from `hint` first; -1 when absent.
    int indexOf(QStringView name, int hint = 0) const;
    // The positions of each of `wanted`, read as "<prefix>.<name>" when a
    // prefix is given (-1 where the result has no such column), worked out on the first call for this `wanted` list and
    // prefix and kept for every later row of the same result. `wanted` must
    // outlive the result (the table layer passes its static column names).
    // Safe to call from several threads.
    std::shared_ptr<const std::vector<int>> positionsOf(const std::vector<QString>& wanted,
                                                        const QString& prefix) const;

private:
    struct Resolved {
        const std::vector<QString>* wanted;
        QString prefix;
        std::shared_ptr<const std::vector<int>> positions;
    };
    mutable std::mutex m_resolvedMutex;
    mutable std::vector<Resolved> m_resolved;
};

// One result row: values addressed by position or by column name (the name
// the statement gave the column, e.g. "r.record_id" for an aliased join).
class ResultRow {
public:
    ResultRow() = default;
    ResultRow(std::shared_ptr<const ResultColumns> columns, std::vector<SqlValue> values)
        : m_columns(std::move(columns)), m_values(std::move(values))
    {}

    int size() const { return static_cast<int>(m_values.size()); }
    const SqlValue& at(int i) const { return m_values.at(static_cast<size_t>(i)); }
    // The value under `name`, or nullptr when the result has no such column.
    const SqlValue* find(QStringView name, int hint = 0) const;
    const QString& columnName(int i) const { return m_columns->names.at(static_cast<size_t>(i)); }
    // The shared column names; nullptr for a default-constructed row.
    const ResultColumns* columns() const { return m_columns.get(); }

    // Typed reads by name; they throw std::runtime_error for a missing column.
    std::optional<qint64> intValue(QStringView name) const;
    std::optional<QString> textValue(QStringView name) const;

private:
    std::shared_ptr<const ResultColumns> m_columns;
    std::vector<SqlValue> m_values;
};

using ResultRows = std::vector<ResultRow>;

// The current row of a running statement, read by column position straight
// from SQLite with no copy in between. Valid only inside the callback that
// received it (see Connection::forEachRow). Positions are 0-based and must be
// below columnCount().
class RowCursor {
public:
    explicit RowCursor(sqlite3_stmt* statement) : m_stmt(statement) {}

    enum class Kind { null, integer, real, text, blob };

    int columnCount() const;
    Kind kind(int i) const;
    bool isNull(int i) const { return kind(i) == Kind::null; }
    // The value as SQLite converts it: NULL gives 0, a real is truncated, a
    // text is read as far as it is a number.
    qint64 integer(int i) const;
    double real(int i) const;
    // The UTF-8 bytes of a text (or blob) without a copy; valid until the
    // cursor moves. Empty for NULL.
    QByteArrayView utf8(int i) const;
    // The text decoded from UTF-8; empty for NULL.
    QString text(int i) const;
    // The value with its stored type, as Connection::select gives it.
    SqlValue value(int i) const;
    // The column's name in the result ("r.record_id" for an aliased column).
    QString name(int i) const;
    // The statement, for readers that call SQLite directly.
    sqlite3_stmt* statement() const { return m_stmt; }

private:
    sqlite3_stmt* m_stmt;
};

} // namespace zm::db
