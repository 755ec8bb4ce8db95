#include "data/ledger/record_list_sql.h"

#include "data/catalog/reference_migration.h"

#include <QStringList>

#include <algorithm>
#include <charconv>
#include <vector>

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

QString sqlIntegerArrayParam(std::span<const qint64> ids)
{
    std::vector<qint64> sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    // Written as Latin-1 bytes and widened once: a text per number took
    // longer than the statement that reads the array.
    QByteArray out;
    out.reserve(qsizetype(2 + sorted.size() * 21));
    out.append('[');
    char digits[24];
    for (size_t i = 0; i < sorted.size(); ++i) {
        if (i > 0)
            out.append(',');
        const auto end = std::to_chars(digits, digits + sizeof digits, sorted[i]).ptr;
        out.append(digits, qsizetype(end - digits));
    }
    out.append(']');
    return QString::fromLatin1(out);
}

namespace {

// The JSON array of the texts, written directly: each text quoted, with
// '"', '\\' and the control characters escaped. A JSON library took well
// over 100 ms for the ids of a 100,000-record batch.
template <typename Texts>
QString jsonTextArray(const Texts& texts)
{
    QString out;
    // Enough for ids of 36 characters; longer texts grow it.
    out.reserve(2 + texts.size() * 40);
    out.append(QLatin1Char('['));
    bool first = true;
    for (const QString& text : texts) {
        if (!first)
            out.append(QLatin1Char(','));
        first = false;
        out.append(QLatin1Char('"'));
        const auto escaped = [](QChar c) { return c == u'"' || c == u'\\' || c.unicode() < 0x20; };
        if (std::none_of(text.cbegin(), text.cend(), escaped)) {
            out.append(text);
        } else {
            for (const QChar c : text) {
                if (!escaped(c)) {
                    out.append(c);
                } else if (c.unicode() >= 0x20) {
                    out.append(QLatin1Char('\\'));
                    out.append(c);
                } else {
                    static const char hex[] = "0123456789abcdef";
                    out.append(QLatin1String("\\u00"));
                    out.append(QLatin1Char(hex[c.unicode() >> 4]));
                    out.append(QLatin1Char(hex[c.unicode() & 0xF]));
                }
            }
        }
        out.append(QLatin1Char('"'));
    }
    out.append(QLatin1Char(']'));
    return out;
}

} // namespace

QString sqlTextArrayParam(const QSet<QString>& texts) { return jsonTextArray(texts); }

QString sqlTextArrayParam(const QStringList& texts) { return jsonTextArray(texts); }

QString sqlPlaceholders(int first, int count)
{
    QStringList parts;
    parts.reserve(count);
    for (int i = 0; i < count; ++i)
        parts << QStringLiteral("?%1").arg(first + i);
    return parts.join(QStringLiteral(", "));
}

} // namespace zm::ledger
