#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <boost/multiprecision/cpp_int.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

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
};

// One result row: values addressed by position or by column name (the name
// the statement gave the column, e.g. "r.record_id" for an aliased join).
class ResultRow {
public:
    ResultRow() = default;
    ResultRow(std::shared_ptr<const ResultColumns> columns, std::vector<SqlValue> values)
        : m_columns(std::move(columns)), m_values(std::move(values)) {}

    int size() const { return static_cast<int>(m_values.size()); }
    const SqlValue& at(int i) const { return m_values.at(static_cast<size_t>(i)); }
    // The value under `name`, or nullptr when the result has no such column.
    const SqlValue* find(QStringView name, int hint = 0) const;
    const QString& columnName(int i) const { return m_columns->names.at(static_cast<size_t>(i)); }

    // Typed reads by name; they throw std::runtime_error for a missing column.
    std::optional<qint64> intValue(QStringView name) const;
    std::optional<QString> textValue(QStringView name) const;

private:
    std::shared_ptr<const ResultColumns> m_columns;
    std::vector<SqlValue> m_values;
};

using ResultRows = std::vector<ResultRow>;

} // namespace zm::db
