#include "data/ledger/record_list_sql.h"

#include "core/json_text.h"
#include "data/catalog/reference_migration.h"

#include <QStringList>

#include <algorithm>

namespace zm::ledger {

QString sqlIntegerList(std::span<const qint64> ids)
{
    QList<qint64> sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    return catalog::idList(sorted);
}

QString sqlIntegerList(const QSet<qint64>& ids)
{
    const QList<qint64> list(ids.begin(), ids.end());
    return sqlIntegerList(std::span<const qint64>(list.constData(), static_cast<size_t>(list.size())));
}

QString sqlTextArrayParam(const QSet<QString>& texts)
{
    jsontext::Json list = jsontext::Json::array();
    for (const QString& text : texts)
        list.push_back(jsontext::toStd(text));
    return jsontext::dump(list);
}

QString sqlPlaceholders(int first, int count)
{
    QStringList parts;
    parts.reserve(count);
    for (int i = 0; i < count; ++i)
        parts << QStringLiteral("?%1").arg(first + i);
    return parts.join(QStringLiteral(", "));
}

} // namespace zm::ledger
