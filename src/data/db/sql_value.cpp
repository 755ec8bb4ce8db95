#include "data/db/sql_value.h"

#include <stdexcept>

namespace zm::db {

QString sqlValueText(const SqlValue& v)
{
    switch (v.index()) {
    case 0:
        return QStringLiteral("null");
    case 1:
        return QString::number(std::get<qint64>(v));
    case 2:
        return QString::number(std::get<double>(v));
    case 3:
        return std::get<QString>(v);
    default:
        return QStringLiteral("<%1 bytes>").arg(std::get<QByteArray>(v).size());
    }
}

int ResultColumns::indexOf(QStringView name, int hint) const
{
    const int n = static_cast<int>(names.size());
    if (hint >= 0 && hint < n && names[static_cast<size_t>(hint)] == name)
        return hint;
    for (int i = 0; i < n; ++i) {
        if (names[static_cast<size_t>(i)] == name)
            return i;
    }
    return -1;
}

const SqlValue* ResultRow::find(QStringView name, int hint) const
{
    if (!m_columns)
        return nullptr;
    const int i = m_columns->indexOf(name, hint);
    return i < 0 ? nullptr : &m_values[static_cast<size_t>(i)];
}

std::optional<qint64> ResultRow::intValue(QStringView name) const
{
    const SqlValue* v = find(name);
    if (!v)
        throw std::runtime_error("no column " + name.toString().toStdString());
    if (const auto* i = std::get_if<qint64>(v))
        return *i;
    if (const auto* d = std::get_if<double>(v))
        return static_cast<qint64>(*d);
    if (const auto* s = std::get_if<QString>(v))
        return s->toLongLong();
    return std::nullopt;
}

std::optional<QString> ResultRow::textValue(QStringView name) const
{
    const SqlValue* v = find(name);
    if (!v)
        throw std::runtime_error("no column " + name.toString().toStdString());
    if (isNull(*v))
        return std::nullopt;
    if (const auto* b = std::get_if<QByteArray>(v))
        return QString::fromUtf8(*b);
    return sqlValueText(*v);
}

} // namespace zm::db
