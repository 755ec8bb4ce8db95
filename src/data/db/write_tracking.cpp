#include "data/db/write_tracking.h"

#include <QRegularExpression>

namespace zm::db {

namespace {

const QRegularExpression& writeKeywordPattern()
{
    // Built and optimized once, on first use; later calls share the one object.
    static const QRegularExpression re = [] {
        QRegularExpression r(QStringLiteral("\\b(?:INSERT|UPDATE|DELETE|REPLACE|ALTER|DROP|CREATE)\\b"),
                             QRegularExpression::CaseInsensitiveOption);
        r.optimize();
        return r;
    }();
    return re;
}

const QRegularExpression& targetTablePattern()
{
    static const QRegularExpression re = [] {
        QRegularExpression r(QStringLiteral("\\b(?:INTO|UPDATE(?:\\s+OR\\s+[A-Z]+)?|FROM)\\s+\"?([a-z0-9_]+)\"?"),
                             QRegularExpression::CaseInsensitiveOption);
        r.optimize();
        return r;
    }();
    return re;
}

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// True when the match at `start` is the UPDATE of an upsert's "DO UPDATE".
bool followsDo(QStringView sql, qsizetype start)
{
    if (sql.mid(start, 6).compare(QLatin1String("UPDATE"), Qt::CaseInsensitive) != 0)
        return false;
    qsizetype i = start;
    while (i > 0 && sql[i - 1].isSpace())
        --i;
    if (i == start || i < 2)
        return false;
    // For "ON CONFLICT(k) DO UPDATE SET v = 1" the walk back over the blank ends right after DO,
    // so the two units before it are compared.
    if (sql.mid(i - 2, 2).compare(QLatin1String("DO"), Qt::CaseInsensitive) != 0)
        return false;
    // A word character before the two letters means they end a longer word, as in "undo update".
    return i - 2 == 0 || !isWordChar(sql[i - 3]);
}

} // namespace

bool isExcludedTableName(QStringView name)
{
    return name.compare(QLatin1String("zm_preference"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("zm_write_command"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("sqlite_sequence"), Qt::CaseInsensitive) == 0;
}

bool isBusinessDirectWriteTable(QStringView sql)
{
    bool anyMatch = false;
    auto it = targetTablePattern().globalMatch(sql);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Without this skip "DO UPDATE SET" would yield a table called SET, and an upsert into
        // zm_preference would count as a business write.
        if (followsDo(sql, m.capturedStart(0)))
            continue;
        anyMatch = true;
        const QStringView table = m.capturedView(1);
        if (!table.isEmpty() && !isExcludedTableName(table))
            return true;
    }
    // No target found, as in "DROP TABLE x", counts as a business write; targets that were all
    // excluded do not.
    return !anyMatch;
}

bool isBusinessCustomOrReturningWrite(QStringView sql)
{
    const QStringView text = sql.trimmed();
    if (text.isEmpty())
        return false;
    if (text.startsWith(QLatin1String("PRAGMA"), Qt::CaseInsensitive)
        || text.startsWith(QLatin1String("EXPLAIN"), Qt::CaseInsensitive))
        return false;
    if (!writeKeywordPattern().match(text).hasMatch())
        return false;
    return isBusinessDirectWriteTable(text);
}

} // namespace zm::db
