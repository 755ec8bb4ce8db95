// The text form, JSON form and hash of table rows and companions, defined
// once per table in a source file with ZM_DEFINE_TABLE:
//
//   #include "data/db/table_forms.h"
//   namespace zm::db {
//   ZM_DEFINE_TABLE(PreferencesTable)
//   }
//
// Kept out of table.h so that a file reading or writing rows does not compile
// these templates again.
#pragma once

#include "data/db/table.h"

#include <nlohmann/json.hpp>

namespace zm::db {

namespace detail {

QString fieldText(qint64 v);
QString fieldText(bool v);
QString fieldText(const QString& v);
QString fieldText(const BigInt& v);
template <typename U>
QString fieldText(const std::optional<U>& v)
{
    return v ? fieldText(*v) : QStringLiteral("null");
}

nlohmann::ordered_json fieldJson(qint64 v);
nlohmann::ordered_json fieldJson(bool v);
nlohmann::ordered_json fieldJson(const QString& v);
nlohmann::ordered_json fieldJson(const BigInt& v);
template <typename U>
nlohmann::ordered_json fieldJson(const std::optional<U>& v)
{
    return v ? fieldJson(*v) : nlohmann::ordered_json();
}

size_t fieldHash(qint64 v, size_t seed);
size_t fieldHash(bool v, size_t seed);
size_t fieldHash(const QString& v, size_t seed);
size_t fieldHash(const BigInt& v, size_t seed);
template <typename U>
size_t fieldHash(const std::optional<U>& v, size_t seed)
{
    return v ? fieldHash(*v, seed ^ 0x9e37u) : ::qHash(0, seed);
}

template <typename T>
QString valueText(const Value<T>& v)
{
    return v.isPresent() ? QStringLiteral("Value(") + fieldText(v.get()) + QLatin1Char(')')
                         : QStringLiteral("Value.absent()");
}

} // namespace detail

// "Row(field: value, ...)" in declaration order.
template <typename Row>
QString rowText(const Row& row)
{
    const TableInfo& t = Row::tableInfo();
    QString out = t.rowTypeName() + QLatin1Char('(');
    row.forEachField([&](int i, const auto& field) {
        if (i > 0)
            out += QLatin1String(", ");
        out += t.columns()[static_cast<size_t>(i)].field + QLatin1String(": ") + detail::fieldText(field);
    });
    return out + QLatin1Char(')');
}

// An object keyed by the field names in declaration order.
template <typename Row>
nlohmann::ordered_json rowJson(const Row& row)
{
    const TableInfo& t = Row::tableInfo();
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    row.forEachField([&](int i, const auto& field) {
        out[t.columns()[static_cast<size_t>(i)].field.toStdString()] = detail::fieldJson(field);
    });
    return out;
}

// Every field combined in declaration order.
template <typename Row>
size_t rowHash(const Row& row, size_t seed)
{
    size_t h = seed;
    row.forEachField([&](int, const auto& field) { h = detail::fieldHash(field, h * 31u + 7u); });
    return h;
}

// "Companion(field: Value(v) | Value.absent(), ..., rowid: ...)".
template <typename Companion>
QString companionText(const Companion& c)
{
    const TableInfo& t = Companion::tableInfo();
    QString out = t.companionName() + QLatin1Char('(');
    c.forEachValue([&](int i, const auto& v) {
        if (i > 0)
            out += QLatin1String(", ");
        const QString name = i < t.columnCount() ? t.columns()[static_cast<size_t>(i)].field : QStringLiteral("rowid");
        out += name + QLatin1String(": ") + detail::valueText(v);
    });
    return out + QLatin1Char(')');
}

} // namespace zm::db

// Defines toString, toJson and hash of the row type of descriptor
// `Descriptor` and toString of its companion, and compiles the table's
// generic operations of table.h, once per program, inside the namespace of
// the declaration.
#define ZM_DEFINE_TABLE(Descriptor)                                                                               \
    QString Descriptor::Row::toString() const { return ::zm::db::rowText(*this); }                                \
    nlohmann::ordered_json Descriptor::Row::toJson() const { return ::zm::db::rowJson(*this); }                   \
    size_t Descriptor::Row::hash(size_t seed) const { return ::zm::db::rowHash(*this, seed); }                    \
    QString Descriptor::Companion::toString() const { return ::zm::db::companionText(*this); }                    \
    template quint64 presentMask<Descriptor::Companion>(const Descriptor::Companion&);                            \
    template void appendPresentArgs<Descriptor::Companion>(const Descriptor::Companion&, SqlArgs&);               \
    template void validateCompanion<Descriptor::Companion>(const TableInfo&, const Descriptor::Companion&, bool); \
    template Descriptor::Row mapRow<Descriptor::Row>(const TableInfo&, const ResultRow&, const QString&);         \
    template void readRow<Descriptor::Row>(const RowCursor&, Descriptor::Row&);
